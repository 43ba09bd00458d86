// NV commands compiled into display lists are kept, in their place among the host's commands,
// and run when the list is called.
#include "support/nvgl_context.h"

namespace nvgl_test {
namespace {

using ::testing::ElementsAre;

// Checks how display lists keep combiner commands among ordinary GL commands. The tests record
// lists, run them with glCallList or glCallLists, and read back the stage count for the port's
// side, the red of the current colour or the attribute stack depth for the host's, and the pending
// errors. The stage count is 1 before a test sets it, so a 1 after compiling or calling a list
// shows that no combiner command took effect.
class DisplayListGL : public GLTest {
  protected:
    static GLfloat Red() { // host state, to check the order of host and port commands
        GLfloat c[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, c);
        return c[0];
    }
    static GLint Depth() {
        GLint d = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &d);
        return d;
    }
};

TEST_F(DisplayListGL, CompileKeepsCommandsForTheCallAndValidatesThemThen) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(0.25f, 0, 0);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 4);
    glEnable(GL_REGISTER_COMBINERS_NV);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 0); // invalid: raised when the list runs
    glColor3f(0.5f, 0, 0);
    glEndList();
    // Under GL_COMPILE nothing has run yet: neither the count of 4, nor the enable, nor the error
    // of the bad count.
    EXPECT_EQ(Stages(), 1);
    EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    EXPECT_TRUE(Errors().empty());
    glCallList(list);
    // The refused 0 leaves the earlier 4 in place, and the colour set after it still arrives, so
    // an error does not cut the list short.
    EXPECT_EQ(Stages(), 4);
    EXPECT_TRUE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    EXPECT_FLOAT_EQ(Red(), 0.5f);
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_VALUE)));
    glDeleteLists(list, 1);
}

TEST_F(DisplayListGL, CompileAndExecuteRunsEachCommandOnceNowAndAgainOnEveryCall) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    glPushAttrib(GL_TEXTURE_BIT);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    glEndList();
    EXPECT_EQ(Depth(), 1); // once, not twice
    EXPECT_EQ(Stages(), 3);
    glPopAttrib();
    // The stage count is saved with GL_TEXTURE_BIT, so the pop takes it from 3 back to 1.
    EXPECT_EQ(Stages(), 1);
    glCallList(list);
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(Stages(), 3);
    glPopAttrib();
    EXPECT_TRUE(Errors().empty());
    glDeleteLists(list, 1);
}

TEST_F(DisplayListGL, NestedCallsFindTheCalleeAsItIsWhenTheyRun) {
    const GLuint base = glGenLists(3);
    const GLuint inner = base, outer = base + 1, plain = base + 2;
    glNewList(inner, GL_COMPILE);
    glColor3f(0.75f, 0, 0);
    glEndList();
    glNewList(plain, GL_COMPILE);
    glColor3f(0.125f, 0, 0);
    glEndList();
    glNewList(outer, GL_COMPILE);
    glCallList(inner);
    glEndList();
    // outer holds only the name of inner, so calling it must run this new body: red 0.375 and 5
    // stages, not the 0.75 recorded first.
    glNewList(inner, GL_COMPILE); // now with port content
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 5);
    glColor3f(0.375f, 0, 0);
    glEndList();
    glCallList(outer);
    EXPECT_EQ(Stages(), 5);
    EXPECT_FLOAT_EQ(Red(), 0.375f);

    // glCallLists with the list base, run directly and from inside a list.
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    glListBase(base);
    const GLubyte offsets[] = {0, 2}; // inner, then plain
    glCallLists(2, GL_UNSIGNED_BYTE, offsets);
    EXPECT_EQ(Stages(), 5);
    EXPECT_FLOAT_EQ(Red(), 0.125f);
    glNewList(outer, GL_COMPILE);
    glCallLists(2, GL_UNSIGNED_BYTE, offsets);
    glEndList();
    // The base in force when outer runs is added to its stored offsets, so it must be set back
    // before the call.
    glListBase(0);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    glListBase(base);
    glCallList(outer);
    EXPECT_EQ(Stages(), 5);
    glListBase(0);
    EXPECT_TRUE(Errors().empty());
    glDeleteLists(base, 3);
}

TEST_F(DisplayListGL, RedefiningOrDeletingAListDropsItsPortCommands) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
    glEndList();
    // The new body has no combiner command; a count of 6 after the call would come from the old
    // one.
    glNewList(list, GL_COMPILE);
    glColor3f(0.625f, 0, 0);
    glEndList();
    glCallList(list);
    EXPECT_EQ(Stages(), 1);
    EXPECT_FLOAT_EQ(Red(), 0.625f);

    glNewList(list, GL_COMPILE);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
    glEndList();
    glDeleteLists(list, 1);
    // Calling a list that does not exist does nothing and raises no error.
    glCallList(list);
    EXPECT_EQ(Stages(), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DisplayListGL, AListThatCallsItselfStops) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    glCallList(list);
    glEndList();
    // GL bounds how deeply lists may nest, which ends the recursion; the count of 2 shows that the
    // body did run.
    glCallList(list);
    EXPECT_EQ(Stages(), 2);
    glDeleteLists(list, 1);
}

} // namespace
} // namespace nvgl_test
