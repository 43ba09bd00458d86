// Errors the port raises come out of glGetError in order with the host's.
#include "support/nvgl_context.h"

#include "nvgl/core/core.h"

namespace nvgl_test {
namespace {

using ::testing::ElementsAre;
using ErrorsGL = GLTest;

TEST_F(ErrorsGL, PortErrorsInterleaveWithHostErrorsInOrder) {
    glEnable(0x7FFF);                                // host: invalid enum
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 0); // port: invalid value
    glEndList();                                     // host: no list open
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_ENUM), GLenum(GL_INVALID_VALUE),
                                      GLenum(GL_INVALID_OPERATION)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ErrorsGL, ACodeAlreadyPendingIsNotRecordedTwice) {
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 99);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, -1);
    nvgl::RaiseError(GL_INVALID_ENUM);
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_VALUE), GLenum(GL_INVALID_ENUM)));
}

TEST_F(ErrorsGL, InsideBeginEndThePortNeitherAsksTheHostNorLetsTheCommandThrough) {
    GLint before = 0;
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &before);
    glBegin(GL_POINTS);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    glEnable(GL_REGISTER_COMBINERS_NV);
    glEnd();
    // One error: asking the host for its errors inside glBegin/glEnd would have added one.
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_OPERATION)));
    GLint after = 0;
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
}

TEST_F(ErrorsGL, ARefusedDrawReachesNeitherTheHostNorItsGlEnd) {
    // A vertex program enabled with no valid program bound: the vertex program side refuses
    // every draw with one error; the host must see neither the glBegin nor its glEnd (which
    // would add an error of its own), nor the draw calls.
    glEnable(GL_VERTEX_PROGRAM_NV);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glEnd();
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_OPERATION)));
    glDrawArrays(GL_TRIANGLES, 0, 0);
    glRectf(0, 0, 1, 1);
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_OPERATION)));
    glDisable(GL_VERTEX_PROGRAM_NV);
    glBegin(GL_TRIANGLES);
    glEnd();
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace nvgl_test
