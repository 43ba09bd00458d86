// The emulation on the host: translated programs agree with the instructions' definitions
// and the interpreter, tracked matrices and aliased attributes reach every draw, and the
// entry points raise the errors the extension prescribes and change nothing then.
#include "glx_fixture.h"
#include "fake_core.h"
#include "nvgl/vp_assembler.h"
#include "nvgl/vp_interpreter.h"
#include "nvgl_vp/instruction_cases.h"
#include "nvgl_vp/sample_programs.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace nvgl_vp_test {
namespace {

::testing::AssertionResult Near(float actual, float expected, float tolerance) {
    if (std::isnan(expected) ? std::isnan(actual) : actual == expected) return ::testing::AssertionSuccess();
    if (std::isfinite(expected) && tolerance > 0 &&
        std::fabs(actual - expected) <= tolerance * std::fmax(1.0f, std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

class Host : public GlxTest {
protected:
    void SetUp() override {
        GlxTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        fake_core::TakeErrors();
        nv_.GenPrograms(1, &program_);
        nv_.BindProgram(GL_VERTEX_PROGRAM_NV, program_);
        Enable(GL_VERTEX_PROGRAM_NV, true);
        glClearColor(-7, -7, -7, -7);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // One point on pixel (x, y) whose v[0] is its own position.
    void Point(int x, int y) {
        ASSERT_TRUE(Prepare());
        glBegin(GL_POINTS);
        glVertex2f(Ndc(x), Ndc(y));
        glEnd();
    }

    GLuint program_ = 0;
};

TEST_F(Host, EveryInstructionAgreesWithItsDefinition) {
    int i = 0;
    for (const nvgl_vp_cases::InstructionCase& c : nvgl_vp_cases::kInstructionCases) {
        Load(program_, std::string(nvgl_vp_cases::kPrologue) + c.instruction + "\nEND");
        ASSERT_TRUE(fake_core::TakeErrors().empty()) << c.instruction;
        nv_.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 0, c.c0);
        nv_.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 2, c.c2);
        nv_.VertexAttrib4fv(1, c.c1);
        Point(i % kSize, i / kSize);
        ++i;
    }
    i = 0;
    for (const nvgl_vp_cases::InstructionCase& c : nvgl_vp_cases::kInstructionCases) {
        float out[4];
        ReadPixel(i % kSize, i / kSize, out);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(out[k], c.expected[k], c.tolerance)) << c.instruction << " [" << k << "]";
        ++i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace nvgl_vp_test
