// A frame that repeats the last frame's states generates and compiles no program.
#include "nvgl_rc/render_fixture.h"

#include "nvgl/combiners/program.h"
#include "support/failing_allocation.h"

namespace nvgl_test {
namespace {

using ProgramCacheGL = RenderGL;

TEST_F(ProgramCacheGL, SecondIdenticalFrameCompilesNothing) {
    const GLuint overlay = glGenLists(1);
    auto frame = [&] {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glEnable(GL_REGISTER_COMBINERS_NV);
        for (int light = 0; light < 4; ++light) {
            const GLfloat color[] = {0.25f * float(light), 0.5f, 0.125f, 0.0f};
            rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, color); // a program local: no new key
            glActiveTexture(GL_TEXTURE0_ARB);
            glEnable(GL_TEXTURE_2D);
            Draw();
        }
        rc.FinalInputNV(GL_VARIABLE_D_NV, GL_TEXTURE1_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        Draw();
        glPopAttrib();
        // The overlay's pattern: push inside a list, pop outside.
        glCallList(overlay);
        Draw();
        glPopAttrib();
    };
    glNewList(overlay, GL_COMPILE);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_REGISTER_COMBINERS_NV);
    glEndList();
    frame();
    const uint64_t afterFirst = nvgl::rc::ProgramsCompiled();
    frame();
    // The port's C++ allocations (the host's C code does not use operator new).
    const long before = testing_support::Allocations();
    frame();
    EXPECT_EQ(testing_support::Allocations(), before) << "a repeated frame allocated";
    EXPECT_EQ(nvgl::rc::ProgramsCompiled(), afterFirst);
    // New states compile once each: three stages, with and without the frame's change of D.
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    frame();
    EXPECT_EQ(nvgl::rc::ProgramsCompiled(), afterFirst + 2);
    frame();
    EXPECT_EQ(nvgl::rc::ProgramsCompiled(), afterFirst + 2);
    glDeleteLists(overlay, 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ProgramCacheGL, PerStageConstantsChangeNoProgramButTheirEnableDoes) {
    const uint64_t start = nvgl::rc::ProgramsCompiled();
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    rc.InputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV,
               GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    auto frame = [&] {
        glEnable(GL_PER_STAGE_CONSTANTS_NV);
        for (int light = 0; light < 4; ++light) {
            const GLfloat color[] = {0.25f * float(light), 0.5f, 0.125f, 0.0f};
            rc.StageParameterfvNV(GL_COMBINER1_NV, GL_CONSTANT_COLOR0_NV, color);
            rc.StageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR1_NV, color);
            Draw();
        }
        glDisable(GL_PER_STAGE_CONSTANTS_NV);
        Draw();
    };
    frame();
    const uint64_t afterFirst = nvgl::rc::ProgramsCompiled();
    EXPECT_EQ(afterFirst, start + 2) << "one program with per-stage constants, one without";
    frame();
    // The port's C++ allocations (the host's C code does not use operator new).
    const long before = testing_support::Allocations();
    frame();
    EXPECT_EQ(testing_support::Allocations(), before) << "a repeated frame allocated";
    EXPECT_EQ(nvgl::rc::ProgramsCompiled(), afterFirst);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace nvgl_test
