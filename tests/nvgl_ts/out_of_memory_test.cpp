// Every allocation the texture shaders make, failed in turn: each failure is the GL's
// GL_OUT_OF_MEMORY, and what the queries then answer is what the host holds.
#include "support/failing_allocation.h"
#include "support/nvgl_context.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace nvgl_test {
namespace {

using ShaderOutOfMemory = GLTest;
using testing_support::AllocationFailed;
using testing_support::FailAllocation;

GLint Level(GLenum pname) {
    GLint v = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &v);
    return v;
}

TEST_F(ShaderOutOfMemory, EachFailedAllocationIsAnErrorAndLosesNothingElse) {
    const GLshort texels[8] = {-32768, -1, 0, 1, 100, -100, 32767, 5};
    bool failedOnce = true;
    int n = 1;
    for (; failedOnce && n < 400; ++n) {
        SCOPED_TRACE(n);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        FailAllocation(n);
        // An upload, its read back, a list that keeps state and an image, a push and a draw.
        // Each step's errors are its own running out of memory, or, once the upload failed,
        // the commands that find no HILO image refusing HILO data, or, once glNewList failed,
        // glEndList with no list begun.
        std::vector<GLenum> errors;
        const auto step = [&errors] {
            for (GLenum e = glGetError(); e != GL_NO_ERROR && errors.size() < 16; e = glGetError())
                errors.push_back(e);
        };
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_HILO16_NV, 2, 2, 0, GL_HILO_NV, GL_SHORT, texels);
        step();
        const bool uploaded = errors.empty();
        const GLfloat border[4] = {-0.5f, 0.25f, 1.5f, -1};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, border);
        GLshort back[8] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_HILO_NV, GL_SHORT, back);
        const GLuint list = glGenLists(1);
        step();
        const size_t before = errors.size();
        glNewList(list, GL_COMPILE);
        step();
        const bool listBegun = errors.size() == before;
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_HILO_NV, GL_SHORT, texels + 6);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, border);
        glEndList();
        glCallList(list);
        glPushAttrib(GL_TEXTURE_BIT);
        glEnable(GL_TEXTURE_SHADER_NV);
        glBegin(GL_POINTS);
        glVertex2f(0, 0);
        glEnd();
        glPopAttrib();
        step();
        failedOnce = AllocationFailed();
        FailAllocation(0);
        for (GLenum e : errors) {
            EXPECT_TRUE(e == GL_OUT_OF_MEMORY ||
                        ((!uploaded || !listBegun) && e == GL_INVALID_OPERATION))
                << std::hex << e;
        }
        // The image is the application's, whole, or not there at all.
        const GLint format = Level(GL_TEXTURE_INTERNAL_FORMAT);
        if (Level(GL_TEXTURE_WIDTH) != 0) {
            EXPECT_EQ(format, GL_SIGNED_HILO16_NV);
            EXPECT_EQ(Level(GL_TEXTURE_HI_SIZE_NV), 16);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_HILO_NV, GL_SHORT, back);
            EXPECT_EQ(back[2], 0);
            EXPECT_EQ(back[5], -100);
        }
        // The border values are the application's, or still the initial ones.
        GLfloat kept[4] = {};
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, kept);
        const bool initial = kept[0] == 0 && kept[1] == 0 && kept[2] == 0 && kept[3] == 0;
        EXPECT_TRUE(initial || std::equal(kept, kept + 4, border))
            << kept[0] << " " << kept[1] << " " << kept[2] << " " << kept[3];
        // The pop restored the enable, whatever failed.
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), GL_FALSE);
        EXPECT_TRUE(Errors().empty());
        glDeleteLists(list, 1);
        glDeleteTextures(1, &texture);
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
    }
    EXPECT_FALSE(failedOnce) << "more allocations than the sweep reaches";
    EXPECT_GT(n, 3);
}

} // namespace
} // namespace nvgl_test
