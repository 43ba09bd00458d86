// The combiner state rides on the attribute stack, in step with the host's own depth, also
// when the push or the pop sits in a display list.
#include "support/nvgl_context.h"

namespace nvgl_test {
namespace {

using ::testing::ElementsAre;

class AttribStackGL : public GLTest {
  protected:
    static GLint Depth() {
        GLint d = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &d);
        return d;
    }
};

TEST_F(AttribStackGL, MaskDecidesWhatIsRestored) {
    struct Case {
        GLbitfield mask;
        bool stateBack, enableBack;
    };
    const Case cases[] = {
        {GL_TEXTURE_BIT, true, true}, // the enable is in both groups
        {GL_ENABLE_BIT, false, true},
        {GL_COLOR_BUFFER_BIT, false, false},
        {GL_ALL_ATTRIB_BITS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
        rc.FinalInputNV(GL_VARIABLE_D_NV, GL_TEXTURE1_ARB, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
        const GLfloat color[] = {0.25f, 0.5f, 0.75f, 1.0f};
        rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, color);
        glEnable(GL_REGISTER_COMBINERS_NV);
        glPushAttrib(c.mask);
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 5);
        rc.FinalInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        const GLfloat other[] = {0, 0, 0, 0};
        rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, other);
        glDisable(GL_REGISTER_COMBINERS_NV);
        glPopAttrib();
        GLint input = 0;
        rc.GetFinalInputivNV(GL_VARIABLE_D_NV, GL_COMBINER_INPUT_NV, &input);
        GLfloat got[4] = {};
        glGetFloatv(GL_CONSTANT_COLOR1_NV, got);
        EXPECT_EQ(Stages(), c.stateBack ? 2 : 5);
        EXPECT_EQ(input, c.stateBack ? GLint(GL_TEXTURE1_ARB) : GLint(GL_ZERO));
        EXPECT_FLOAT_EQ(got[1], c.stateBack ? 0.5f : 0.0f);
        EXPECT_EQ(glIsEnabled(GL_REGISTER_COMBINERS_NV), c.enableBack ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(Depth(), 0);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AttribStackGL, OverflowAndUnderflowLeaveThePortsStackInStepWithTheHosts) {
    GLint max = 0;
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &max);
    ASSERT_GT(max, 0);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    for (GLint i = 0; i < max; ++i)
        glPushAttrib(GL_TEXTURE_BIT);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 5);
    glPushAttrib(GL_TEXTURE_BIT); // overflows: nothing saved
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_STACK_OVERFLOW)));
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 7);
    glPopAttrib();
    EXPECT_EQ(Stages(), 2); // the last push that happened, not the one that overflowed
    for (GLint i = 1; i < max; ++i)
        glPopAttrib();
    EXPECT_EQ(Depth(), 0);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    glPopAttrib(); // underflows: nothing restored
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_STACK_UNDERFLOW)));
    EXPECT_EQ(Stages(), 3);
    // And the stacks still work together afterwards.
    glPushAttrib(GL_TEXTURE_BIT);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 4);
    glPopAttrib();
    EXPECT_EQ(Stages(), 3);
    EXPECT_TRUE(Errors().empty());
}

// A list may leave the host inside glBegin, where a push fails without the port seeing why:
// the port's stack must not take the push the host refused.
TEST_F(AttribStackGL, APushInsideAListsGlBeginIsRefusedOnBothStacks) {
    if (UnderGlthread()) {
        GTEST_SKIP() << "glthread counts a push refused inside a glBegin a list left open in "
                        "GL_ATTRIB_STACK_DEPTH, the one answer the port has there";
    }
    const GLuint lists = glGenLists(2);
    glNewList(lists, GL_COMPILE);
    glBegin(GL_POINTS);
    glEndList();
    glNewList(lists + 1, GL_COMPILE);
    glEnd();
    glEndList();
    for (bool fromList : {false, true}) {
        SCOPED_TRACE(fromList);
        const GLuint pushes = glGenLists(1);
        glNewList(pushes, GL_COMPILE);
        glCallList(lists);
        glPushAttrib(GL_TEXTURE_BIT);
        glEndList();
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
        if (fromList) {
            glCallList(pushes);
        } else {
            glCallList(lists);
            glPushAttrib(GL_TEXTURE_BIT);
        }
        glCallList(lists + 1);
        EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_OPERATION)));
        EXPECT_EQ(Depth(), 0);
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 5);
        glPopAttrib(); // underflows: nothing restored
        EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_STACK_UNDERFLOW)));
        EXPECT_EQ(Stages(), 5);
        // And in step again afterwards.
        glPushAttrib(GL_TEXTURE_BIT);
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 4);
        glPopAttrib();
        EXPECT_EQ(Stages(), 5);
        glDeleteLists(pushes, 1);
    }
    glDeleteLists(lists, 2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AttribStackGL, PushInAListPoppedOutsideIt) {
    // The text overlay's pattern: the push is compiled into a list, the pop is not.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_REGISTER_COMBINERS_NV);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
    glEndList();
    EXPECT_EQ(Depth(), 0); // compiled, not run
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    glEnable(GL_REGISTER_COMBINERS_NV);
    for (int frame = 0; frame < 3; ++frame) {
        glCallList(list);
        EXPECT_EQ(Depth(), 1);
        EXPECT_EQ(Stages(), 6);
        EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
        glPopAttrib();
        EXPECT_EQ(Depth(), 0);
        EXPECT_EQ(Stages(), 2);
        EXPECT_TRUE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    }
    // The reverse: pushed outside, popped by a list.
    glNewList(list, GL_COMPILE);
    glPopAttrib();
    glEndList();
    glPushAttrib(GL_TEXTURE_BIT);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 8);
    glCallList(list);
    EXPECT_EQ(Stages(), 2);
    EXPECT_EQ(Depth(), 0);
    glDeleteLists(list, 1);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace nvgl_test
