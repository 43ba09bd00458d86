// The port's copy of host state it does not ask for at every draw (texture enables, active
// unit, fog, the application's fragment program binding, the list base) stays either unknown
// or equal to the host's, through lists, the attribute stack and program calls.
#include "nvgl_core/gl_context.h"

#include "nvgl/combiners/hooks.h"
#include "nvgl/core/context.h" // the core's own copy of the list base

#include <functional>
#include <string>

namespace nvgl_test {
namespace {

// Compares the port's record of host state with the host itself after steps that could make the
// two drift apart. SetUp turns the combiners on with inputs that involve four texture units and
// fog, so a draw makes the port consult its record. The tests then change state directly, through
// lists, through attribute pushes and pops or through program calls, and ExpectShadowMatchesHost
// asks the host for the truth. A part marked unknown passes, while a part marked known must be
// equal. State carries over from step to step, so their order matters.
class HostShadowGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        // The final combiner reads units 0 to 3: every draw brings their shadow up to date.
        rc.FinalInputNV(GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        rc.FinalInputNV(GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        rc.FinalInputNV(GL_VARIABLE_C_NV, GL_TEXTURE2_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        rc.FinalInputNV(GL_VARIABLE_D_NV, GL_TEXTURE3_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        // Variable G takes the fog factor, which is in the alpha of GL_FOG, so the fog enable and
        // mode matter to a draw as well.
        rc.FinalInputNV(GL_VARIABLE_G_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
        glEnable(GL_REGISTER_COMBINERS_NV);
    }

    static void Draw() {
        glBegin(GL_TRIANGLES);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(0, 1);
        glEnd();
    }

    // Every part of the shadow the port holds as known is what the host has.
    static void ExpectShadowMatchesHost(const std::string& step) {
        // Names the step in each failure below, since all steps share these checks.
        SCOPED_TRACE(step);
        const nvgl::rc::Combiners* combiners = nvgl::rc::Current();
        ASSERT_NE(combiners, nullptr);
        // The record is taken before the host is asked anything, so the queries below cannot
        // affect what is compared.
        const nvgl::rc::HostCopy copy = nvgl::rc::HostShadow(*combiners);
        const nvgl::HostGL& h = nvgl::Host();
        const nvgl::HostProcs& procs = nvgl::Procs();
        GLint active = 0;
        // Read first because the loop moves the active unit; the host's own value is put back
        // after it. Left on another unit, the host would differ from the port's record through
        // this check alone.
        h.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
        if (copy.activeUnitKnown) {
            EXPECT_EQ(GLint(GL_TEXTURE0) + copy.activeUnit, active);
        }
        for (int u = 0; u < copy.textureUnits; ++u) {
            // One bit per unit: with targetsKnown at binary 0101, units 0 and 2 are compared and 1
            // and 3 are skipped.
            if (!(copy.targetsKnown >> u & 1))
                continue;
            procs.ActiveTexture(GL_TEXTURE0 + GLenum(u));
            // Asked only where the host has rectangle textures, since glIsEnabled with a target it
            // does not know would raise an error and spoil the final check of Errors().
            const int rect = copy.hostRectangle && h.IsEnabled(GL_TEXTURE_RECTANGLE_ARB) ? 16 : 0;
            // Each target has its own bit because several may be enabled on one unit: 1D and 2D
            // together give 3, and 2D with rectangle gives 18.
            const int bits = (h.IsEnabled(GL_TEXTURE_1D) ? 1 : 0) |
                             (h.IsEnabled(GL_TEXTURE_2D) ? 2 : 0) |
                             (h.IsEnabled(GL_TEXTURE_3D) ? 4 : 0) |
                             (h.IsEnabled(GL_TEXTURE_CUBE_MAP_ARB) ? 8 : 0) | rect;
            EXPECT_EQ(int(copy.targets[u]), bits) << "unit " << u;
        }
        procs.ActiveTexture(GLenum(active));
        if (copy.fogKnown) {
            GLint mode = 0;
            h.GetIntegerv(GL_FOG_MODE, &mode);
            EXPECT_EQ(copy.fogEnabled, h.IsEnabled(GL_FOG) == GL_TRUE);
            EXPECT_EQ(copy.fogMode, mode);
        }
        const nvgl::Context* c = nvgl::CurrentContext();
        ASSERT_NE(c, nullptr);
        if (c->listBaseKnown) {
            GLint base = 0;
            h.GetIntegerv(GL_LIST_BASE, &base);
            EXPECT_EQ(GLint(c->listBase), base);
        }
        if (copy.appBindingKnown) {
            // No program binding is -1, so a query that writes nothing cannot pass for a match.
            GLint bound = -1;
            procs.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
            EXPECT_EQ(copy.appBinding, bound);
        }
    }

    static GLuint Compile(GLenum mode, const std::function<void()>& body) {
        // Gives each list a new name and runs the body while the list is open, so its GL calls are
        // recorded. The caller owns the name; the lists not deleted last as long as the context.
        const GLuint list = glGenLists(1);
        glNewList(list, mode);
        body();
        glEndList();
        return list;
    }
};

TEST_F(HostShadowGL, ListsAndTheAttributeStackLeaveTheShadowRight) {
    if (UnderGlthread()) {
        GTEST_SKIP() << "glthread answers GL_ACTIVE_TEXTURE wrongly after a list that pushes, "
                        "sets and pops it, so the host cannot be compared with";
    }
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // The steps below and the inputs set in SetUp reach up to unit 3.
    ASSERT_GE(units, 4);
    // Offset 1 tells which base is in force: from `targets` it runs targets + 1 and gives 3
    // stages, from targets + 2 it runs targets + 3 and gives 6.
    const GLuint targets = glGenLists(4); // two plain lists, two with port content
    glNewList(targets, GL_COMPILE);
    glColor3f(0.25f, 0, 0);
    glEndList();
    glNewList(targets + 1, GL_COMPILE);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    glEndList();
    glNewList(targets + 2, GL_COMPILE);
    glColor3f(0.5f, 0, 0);
    glEndList();
    glNewList(targets + 3, GL_COMPILE);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
    glEndList();
    auto stages = [] {
        GLint n = 0;
        glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
        return n;
    };

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps build on each other. The list that selects unit 2 leaves it active, so the
    // GL_TEXTURE_1D enabled next lands on unit 2; a record still at unit 0 would note it on the
    // wrong one.
    const Step steps[] = {
        {"units set directly",
         [] {
             glActiveTexture(GL_TEXTURE1);
             glEnable(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"a quiet list", [&] { glCallList(Compile(GL_COMPILE, [] { glColor3f(1, 0, 0); })); }},
        {"a list that changes the unit",
         [&] { glCallList(Compile(GL_COMPILE, [] { glActiveTexture(GL_TEXTURE2); })); }},
        {"enabling a target after it", [] { glEnable(GL_TEXTURE_1D); }},
        {"lists run by glCallLists, the last of them changing the unit",
         [&] {
             const GLuint two = glGenLists(2);
             glNewList(two, GL_COMPILE);
             glColor3f(0, 1, 0);
             glEndList();
             glNewList(two + 1, GL_COMPILE);
             glActiveTexture(GL_TEXTURE1);
             glEndList();
             // The list base is still 0 here, so the offsets are the full list names.
             const GLuint offsets[] = {two, two + 1};
             glCallLists(2, GL_UNSIGNED_INT, offsets);
         }},
        {"enabling a target after those", [] { glEnable(GL_TEXTURE_3D); }},
        {"a list that enables fog",
         [&] { glCallList(Compile(GL_COMPILE, [] { glEnable(GL_FOG); })); }},
        {"a list that sets the fog mode",
         [&] { glCallList(Compile(GL_COMPILE, [] { glFogi(GL_FOG_MODE, GL_LINEAR); })); }},
        {"a list compiled and executed that changes the unit",
         [&] {
             const GLuint l = Compile(GL_COMPILE_AND_EXECUTE, [] { glActiveTexture(GL_TEXTURE3); });
             // Moves away from unit 3, which compiling has already selected, so that the call has
             // a change to make.
             glActiveTexture(GL_TEXTURE0);
             glCallList(l);
         }},
        {"the texture bit",
         [] {
             // This bit saves both the active unit and the enables. The draw before the pop lets
             // the port learn the inner values, which the pop then makes out of date.
             glPushAttrib(GL_TEXTURE_BIT);
             glActiveTexture(GL_TEXTURE3);
             glEnable(GL_TEXTURE_CUBE_MAP_ARB);
             Draw();
             glPopAttrib();
         }},
        {"the enable bit",
         [] {
             // The enables come back at the pop but the active unit does not: it stays at 1,
             // though it was 3 at the push.
             glPushAttrib(GL_ENABLE_BIT);
             glActiveTexture(GL_TEXTURE1);
             glDisable(GL_TEXTURE_2D);
             glDisable(GL_FOG);
             Draw();
             glPopAttrib();
         }},
        {"the fog bit",
         [] {
             // The pop brings back both the linear mode and the fog enable that the earlier lists
             // set.
             glPushAttrib(GL_FOG_BIT);
             glFogi(GL_FOG_MODE, GL_EXP2);
             glDisable(GL_FOG);
             Draw();
             glPopAttrib();
         }},
        {"a bit that restores none of it",
         [] {
             // Neither the unit nor the enable belongs to this bit, so after the pop unit 2 is
             // still active with GL_TEXTURE_3D on.
             glPushAttrib(GL_COLOR_BUFFER_BIT);
             glActiveTexture(GL_TEXTURE2);
             glEnable(GL_TEXTURE_3D);
             glPopAttrib();
         }},
        {"the list bit", [&] {
             // The pop takes the base from targets + 2 back to `targets`, where the calls after
             // the loop expect it.
             glListBase(targets);
             glPushAttrib(GL_LIST_BIT);
             glListBase(targets + 2);
             glPopAttrib();
         }}};
    for (const Step& s : steps) {
        s.run();
        // Checked before the draw too, because a draw may refresh the record and so hide a wrong
        // value left by the step.
        ExpectShadowMatchesHost(std::string(s.name) + ", before a draw");
        Draw();
        ExpectShadowMatchesHost(std::string(s.name) + ", after a draw");
    }

    // The list base, set directly, by lists and by the pop, picks the lists glCallLists runs.
    const GLubyte offsets[] = {1};
    // Starts from 1 so that the 3 below can come only from the list that is called.
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    glCallLists(1, GL_UNSIGNED_BYTE, offsets); // base `targets`, from the pop
    EXPECT_EQ(stages(), 3);
    glCallList(Compile(GL_COMPILE, [&] { glListBase(targets + 2); }));
    ExpectShadowMatchesHost("a list that sets the base");
    glCallLists(1, GL_UNSIGNED_BYTE, offsets);
    EXPECT_EQ(stages(), 6);
    // The push is left open when the list ends, so its state and its stack entry last until the
    // glPopAttrib below.
    const GLuint pushes = Compile(GL_COMPILE, [&] {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glListBase(targets);
        glActiveTexture(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
    });
    glCallList(pushes);
    ExpectShadowMatchesHost("a list that pushes");
    glCallLists(1, GL_UNSIGNED_BYTE, offsets);
    EXPECT_EQ(stages(), 3);
    glPopAttrib(); // outside the list: base targets + 2 again
    ExpectShadowMatchesHost("the pop of the list's push");
    glCallLists(1, GL_UNSIGNED_BYTE, offsets);
    EXPECT_EQ(stages(), 6);
    // The base changes while the list is being made; the list itself is never called.
    Compile(GL_COMPILE_AND_EXECUTE, [&] { glListBase(targets); });
    ExpectShadowMatchesHost("a base compiled and executed");
    glCallLists(1, GL_UNSIGNED_BYTE, offsets);
    EXPECT_EQ(stages(), 3);
    // A list made again under the same name, deleted first or not, is known by what it holds
    // now, though it ran before.
    for (const bool deleted : {true, false}) {
        const std::string how = deleted ? "deleted and made again" : "made again";
        const GLuint quiet = Compile(GL_COMPILE, [] {});
        // Run once while empty, so that anything remembered about this name says it changes
        // nothing.
        glCallList(quiet);
        if (deleted)
            glDeleteLists(quiet, 1);
        glNewList(quiet, GL_COMPILE);
        glActiveTexture(GL_TEXTURE2);
        glEndList();
        // Selecting unit 0 and drawing gives the record a unit that the list then changes to 2. If
        // the old empty body were still believed, the record would stay at 0.
        glActiveTexture(GL_TEXTURE0);
        Draw();
        glCallList(quiet);
        ExpectShadowMatchesHost("a list " + how);
        glEnable(GL_TEXTURE_1D); // on unit 2
        Draw();
        ExpectShadowMatchesHost("an enable after a list " + how);
    }
    glListBase(0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(HostShadowGL, TheApplicationsFragmentProgramBindingComesBack) {
    auto bind = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    // The port wraps the calls that act on the binding; the others are the host's own.
    auto gen = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGenProgramsARB")));
    auto del = Proc<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
    auto string = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    auto get = Proc<PFNGLGETPROGRAMIVARBPROC>("glGetProgramivARB");
    ASSERT_TRUE(bind && gen && del && string && get);
    // Asks through the port, as the application would, so it must show the application's program
    // and not the one the combiners use.
    auto binding = [get] {
        GLint b = -1;
        get(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &b);
        return b;
    };
    GLuint mine = 0;
    gen(1, &mine);
    // The second round begins with what the first left behind in the port, and with the program
    // its list bound as `mine`.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Draw(); // the combiners' program is bound on the host
        bind(GL_FRAGMENT_PROGRAM_ARB, mine);
        const std::string text = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
        string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
               text.data());
        Draw();
        // With the combiners off, the next draw must find the application's program bound on the
        // host again.
        glDisable(GL_REGISTER_COMBINERS_NV);
        Draw();
        ExpectShadowMatchesHost("given back");
        EXPECT_EQ(binding(), GLint(mine));
        glEnable(GL_REGISTER_COMBINERS_NV);
        Draw();
        // Deleting the application's bound program binds 0.
        del(1, &mine);
        Draw();
        glDisable(GL_REGISTER_COMBINERS_NV);
        Draw();
        ExpectShadowMatchesHost("after the delete");
        EXPECT_EQ(binding(), 0);
        glEnable(GL_REGISTER_COMBINERS_NV);
        // A list that binds one is not quiet.
        gen(1, &mine);
        const GLuint list = Compile(GL_COMPILE, [&] { bind(GL_FRAGMENT_PROGRAM_ARB, mine); });
        Draw(); // the port learns the binding (0) again, and gives it back
        glDisable(GL_REGISTER_COMBINERS_NV);
        Draw();
        // The host's binding goes from 0 to `mine` inside the list. If the port still believed in
        // the 0 it has just learnt, it would give back 0 after the next combiner draw.
        glCallList(list);
        glEnable(GL_REGISTER_COMBINERS_NV);
        Draw();
        glDisable(GL_REGISTER_COMBINERS_NV);
        Draw();
        ExpectShadowMatchesHost("bound by a list");
        EXPECT_EQ(binding(), GLint(mine));
        glEnable(GL_REGISTER_COMBINERS_NV);
        // Puts the binding back to 0, so the next round starts as the first did.
        bind(GL_FRAGMENT_PROGRAM_ARB, 0);
        glDeleteLists(list, 1);
    }
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace nvgl_test
