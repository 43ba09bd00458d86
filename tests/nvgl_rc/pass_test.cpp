// Combiner set-ups as applications use them: compiled into display lists and replayed as
// passes that blend into the frame buffer, each pass relying on the state the passes before
// it left, with attribute pushes and refused calls among them.
#include "nvgl_rc/render_fixture.h"

#include <functional>
#include <vector>

namespace nvgl_test {
namespace {

using ::testing::ElementsAre;

constexpr GLenum kStage0 = GL_COMBINER0_NV, kStage1 = GL_COMBINER1_NV;
constexpr GLenum kA = GL_VARIABLE_A_NV, kB = GL_VARIABLE_B_NV, kC = GL_VARIABLE_C_NV,
                 kD = GL_VARIABLE_D_NV, kG = GL_VARIABLE_G_NV;
constexpr GLenum kId = GL_UNSIGNED_IDENTITY_NV, kInv = GL_UNSIGNED_INVERT_NV;

// State changes, then a draw over rect (clip coordinates x0, y0, x1, y1).
struct Pass {
    const char* name;
    std::function<void(const Combiners&)> setup;
    float rect[4];
};

struct Probe {
    int x, y;
};

const std::vector<Probe> kProbes = {{2, 2}, {kSize - 3, 2}, {kSize - 3, kSize - 3}, {2, kSize - 3}};

bool Covers(const float* rect, const Probe& p) {
    const float x = (p.x + 0.5f) / kSize * 2 - 1, y = (p.y + 0.5f) / kSize * 2 - 1;
    return x > rect[0] && x < rect[2] && y > rect[1] && y < rect[3];
}

void Additive() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

class CombinerPasses : public RenderGL {
  protected:
    // What each probe should show after `rounds` runs of the passes from a cleared frame
    // buffer: the same state changes made at once, the formulas evaluated before each draw,
    // blended as the pass's blend enable says (the passes blend only by adding). The state is
    // put back afterwards, so the lists start from where the simulation did.
    std::vector<Color> Expected(const std::vector<Pass>& passes, int rounds) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        std::vector<Color> fb;
        for (int r = 0; r < rounds; ++r) {
            fb.assign(kProbes.size(), Color{0, 0, 0, 0});
            for (const Pass& pass : passes) {
                pass.setup(rc);
                const Color src = EvaluateCombiners(rc, scene_);
                const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
                for (size_t i = 0; i < kProbes.size(); ++i) {
                    if (!Covers(pass.rect, kProbes[i]))
                        continue;
                    for (int k = 0; k < 4; ++k) {
                        const float s = Clamp01(src[k]);
                        fb[i][k] = blend ? std::min(1.0f, fb[i][k] + s) : s;
                    }
                }
            }
        }
        glPopAttrib();
        EXPECT_TRUE(Errors().empty()) << "the passes themselves are valid";
        return fb;
    }

    void Compile(GLuint list, GLenum mode, const Pass& pass) const {
        glNewList(list, mode);
        pass.setup(rc);
        Quad(pass.rect[0], pass.rect[1], pass.rect[2], pass.rect[3]);
        glEndList();
    }

    // Each pass rounds to 8 bits before the next adds to it.
    void ExpectProbes(const std::vector<Color>& want, size_t passes, const std::string& what) {
        const float tolerance = 1.0f + 0.5f * float(passes);
        for (size_t i = 0; i < kProbes.size(); ++i) {
            ExpectPixel(kProbes[i].x, kProbes[i].y, want[i], tolerance, what);
        }
    }

    static void Clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// A per-pixel lighting engine's frame: a base pass sets the whole combiner state up; each
// light adds a pass that changes only the light's colour (a per-stage constant) and what the
// base left differently; the last pass goes back to the global constant the base set.
std::vector<Pass> LightingPasses() {
    return {
        {"base: texture 0 times primary times the ambient colour",
         [](const Combiners& rc) {
             glDisable(GL_BLEND);
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE0_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kB, GL_PRIMARY_COLOR_NV, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kA, GL_SPARE0_NV, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kB, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
             const GLfloat ambient[] = {0.5f, 0.6f, 0.7f, 1.0f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, ambient);
             rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
             rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
             rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
             rc.FinalInputNV(kD, GL_SPARE0_NV, kId, GL_RGB);
             rc.FinalInputNV(kG, GL_CONSTANT_COLOR0_NV, kInv, GL_ALPHA); // 0: alpha stays
         },
         {-1, -1, 1, 1}},
        {"light 1: N.L, times its colour as stage 1's own constant, added",
         [](const Combiners& rc) {
             Additive();
             glEnable(GL_PER_STAGE_CONSTANTS_NV);
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE2_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kB, GL_TEXTURE3_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
             rc.OutputNV(kStage0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_TRUE, GL_FALSE, GL_FALSE);
             const GLfloat light[] = {0.4f, 0.3f, 0.1f, 0.0f};
             rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, light);
         },
         {-1, -1, 1, 1}},
        {"light 2: only its colour changes",
         [](const Combiners& rc) {
             const GLfloat light[] = {0.1f, 0.2f, 0.35f, 0.0f};
             rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, light);
         },
         {0, -1, 1, 1}},
        {"glow: texture 1 under a pushed texture state, with the global constant again",
         [](const Combiners& rc) {
             glPushAttrib(GL_TEXTURE_BIT);
             glDisable(GL_PER_STAGE_CONSTANTS_NV);
             rc.OutputNV(kStage0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE1_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
         },
         {-1, 0, 1, 1}},
        {"light 3 after the pop: light 2's colour and light 1's dot product are back",
         [](const Combiners&) { glPopAttrib(); },
         {-1, -1, 0, 0}},
    };
}

TEST_F(CombinerPasses, LightingFrameFromNestedListsMatchesTheFormulasEveryTime) {
    if (SanitizerStopsAtZinksListDraws())
        GTEST_SKIP() << kZinksListDraws;
    const std::vector<Pass> passes = LightingPasses();
    const std::vector<Color> once = Expected(passes, 1), twice = Expected(passes, 2);
    ASSERT_FALSE(HasFailure());
    // One list per pass, called from a frame list through a list base, as engines do.
    const GLuint base = glGenLists(GLsizei(passes.size()) + 1);
    const GLuint frame = base + GLuint(passes.size());
    for (size_t i = 0; i < passes.size(); ++i)
        Compile(base + GLuint(i), GL_COMPILE, passes[i]);
    glNewList(frame, GL_COMPILE);
    Clear();
    glListBase(base);
    const GLubyte order[] = {0, 1, 2, 3, 4};
    glCallLists(GLsizei(passes.size()), GL_UNSIGNED_BYTE, order);
    glListBase(0);
    glEndList();
    ASSERT_TRUE(Errors().empty());
    // Compiling changed nothing: the base's ambient colour is not set yet.
    GLfloat c0[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CONSTANT_COLOR0_NV, c0);
    EXPECT_THAT(c0, ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));

    glCallList(frame);
    ExpectProbes(once, passes.size(), "first frame");
    // The second frame starts from what the first left: the per-stage enable is still on, so
    // the base pass's stage 1 reads light 2's colour instead of the ambient one.
    glCallList(frame);
    ExpectProbes(twice, passes.size(), "second frame");
    EXPECT_TRUE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    GLint input = 0;
    rc.GetInputivNV(kStage0, GL_RGB, kA, GL_COMBINER_INPUT_NV, &input);
    EXPECT_EQ(input, GLint(GL_TEXTURE2_ARB)) << "the pop put light 1's input back";
    glDeleteLists(base, GLsizei(passes.size()) + 1);
    EXPECT_TRUE(Errors().empty());
}

// Several draws in one list with the state changed between them, the per-stage constants
// switched and set, an attribute push around some of them.
std::vector<Pass> OneListPasses() {
    return {
        {"left: stage constants 0 and 1 of two stages",
         [](const Combiners& rc) {
             glEnable(GL_PER_STAGE_CONSTANTS_NV);
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
             rc.InputNV(kStage0, GL_RGB, kA, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kC, GL_CONSTANT_COLOR1_NV, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kD, GL_TEXTURE0_ARB, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kA, GL_SPARE0_NV, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kC, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kD, GL_CONSTANT_COLOR1_NV, kId, GL_ALPHA);
             const GLfloat a[] = {0.2f, 0.1f, 0.3f, 0.5f}, b[] = {0.9f, 0.5f, 0.1f, 0.25f};
             const GLfloat c[] = {0.1f, 0.3f, 0.2f, 0.0f}, d[] = {0.6f, 0.4f, 0.2f, 0.5f};
             rc.StageParameterfvNV(kStage0, GL_CONSTANT_COLOR0_NV, a);
             rc.StageParameterfvNV(kStage0, GL_CONSTANT_COLOR1_NV, b);
             rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, c);
             rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR1_NV, d);
             const GLfloat global[] = {0.05f, 0.05f, 0.05f, 0.75f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, global);
             rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
             rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
             rc.FinalInputNV(kC, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
             rc.FinalInputNV(kD, GL_SPARE0_NV, kId, GL_RGB);
             rc.FinalInputNV(kG, GL_CONSTANT_COLOR0_NV, kId, GL_ALPHA);
         },
         {-1, -1, 0, 1}},
        {"right, under a pushed texture state: stage 1's constant changed, a third stage",
         [](const Combiners& rc) {
             glPushAttrib(GL_TEXTURE_BIT);
             const GLfloat c[] = {0.5f, 0.0f, 0.4f, 1.0f};
             rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, c);
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
             rc.InputNV(GL_COMBINER2_NV, GL_RGB, kA, GL_SPARE0_NV, GL_HALF_BIAS_NORMAL_NV, GL_RGB);
             rc.InputNV(GL_COMBINER2_NV, GL_RGB, kB, GL_CONSTANT_COLOR1_NV, GL_EXPAND_NORMAL_NV,
                        GL_RGB);
             rc.OutputNV(GL_COMBINER2_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_SCALE_BY_TWO_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             const GLfloat e[] = {0.9f, 0.1f, 0.7f, 0.0f};
             rc.StageParameterfvNV(GL_COMBINER2_NV, GL_CONSTANT_COLOR1_NV, e);
         },
         {0, -1, 1, 1}},
        {"top, added, after the pop and with the per-stage enable pushed and off",
         [](const Combiners&) {
             glPopAttrib();
             glPushAttrib(GL_ENABLE_BIT);
             glDisable(GL_PER_STAGE_CONSTANTS_NV);
             Additive();
         },
         {-1, 0, 1, 1}},
        {"bottom right, added: the enable popped back on",
         [](const Combiners& rc) {
             glPopAttrib(); // the blend enable goes with it
             Additive();
             rc.FinalInputNV(kD, GL_SPARE0_NV, kInv, GL_RGB);
         },
         {0, -1, 1, 0}},
    };
}

TEST_F(CombinerPasses, StateChangedBetweenDrawsInsideOneList) {
    if (SanitizerStopsAtZinksListDraws())
        GTEST_SKIP() << kZinksListDraws;
    const std::vector<Pass> passes = OneListPasses();
    const std::vector<Color> want = Expected(passes, 1);
    ASSERT_FALSE(HasFailure());
    for (GLenum mode : {GLenum(GL_COMPILE), GLenum(GL_COMPILE_AND_EXECUTE)}) {
        SCOPED_TRACE(mode == GL_COMPILE ? "GL_COMPILE" : "GL_COMPILE_AND_EXECUTE");
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        const GLuint list = glGenLists(1);
        Clear();
        glNewList(list, mode);
        for (const Pass& pass : passes) {
            pass.setup(rc);
            Quad(pass.rect[0], pass.rect[1], pass.rect[2], pass.rect[3]);
        }
        glEndList();
        if (mode == GL_COMPILE_AND_EXECUTE)
            ExpectProbes(want, passes.size(), "while compiled");
        glPopAttrib();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        Clear();
        glCallList(list);
        ExpectProbes(want, passes.size(), "called");
        glPopAttrib();
        glDeleteLists(list, 1);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerPasses, RefusedCallsInAListRaiseTheirErrorsWhenItRuns) {
    const GLfloat red[] = {1, 0, 0, 1}, green[] = {0, 1, 0, 1};
    auto stage1 = [this] {
        GLfloat c[4] = {};
        rc.GetStageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, c);
        return Color{c[0], c[1], c[2], c[3]};
    };
    rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, red);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    rc.StageParameterfvNV(GL_COMBINER0_NV + 8, GL_CONSTANT_COLOR0_NV, green); // no such stage
    rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, green);
    rc.InputNV(kStage1, GL_ALPHA, kA, GL_ZERO, kId, GL_RGB); // RGB usage in the alpha portion
    glEnable(GL_PER_STAGE_CONSTANTS_NV);
    // Queries are answered at once and kept out of the list.
    EXPECT_EQ(stage1(), (Color{1, 0, 0, 1}));
    EXPECT_FALSE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    glEndList();
    EXPECT_TRUE(Errors().empty()) << "compiling raises nothing";
    EXPECT_EQ(stage1(), (Color{1, 0, 0, 1}));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        glDisable(GL_PER_STAGE_CONSTANTS_NV);
        rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, red);
        glCallList(list);
        EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_ENUM), GLenum(GL_INVALID_OPERATION)));
        EXPECT_EQ(stage1(), (Color{0, 1, 0, 1}));
        EXPECT_TRUE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    }
    glDeleteLists(list, 1);
}

} // namespace
} // namespace nvgl_test
