// glLoadProgramNV when memory runs out: GL_OUT_OF_MEMORY, and the program that was loaded
// before stays as it was, whichever allocation of the load fails.
#include "fake_core.h"
#include "glx_fixture.h"
#include "support/failing_allocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace nvgl_vp_test {
namespace {

using OutOfMemory = GlxTest;
using testing_support::AllocationFailed;
using testing_support::FailAllocation;

// Asks for the length first to size the buffer. A length of 0 gives an empty string and skips the
// second query, so no pointer into an empty buffer is passed.
std::string ProgramString(NV& nv, GLuint id) {
    GLint length = 0;
    nv.GetProgramiv(id, GL_PROGRAM_LENGTH_NV, &length);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        nv.GetProgramString(id, GL_PROGRAM_STRING_NV, reinterpret_cast<GLubyte*>(&text[0]));
    return text;
}

// The two programs differ in text, so reading the string back shows which one the name holds.
TEST_F(OutOfMemory, ALoadThatRunsOutLeavesTheEarlierProgram) {
    const std::string first = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND";
    const std::string second = "!!VP1.0\nDP4 o[HPOS].x, c[0], v[OPOS];\nMOV o[COL0], v[COL0];\nEND";
    GLuint id = 0;
    nv_.GenPrograms(1, &id);
    nv_.LoadProgram(GL_VERTEX_PROGRAM_NV, id, GLsizei(first.size()),
                    reinterpret_cast<const GLubyte*>(first.data()));
    ASSERT_TRUE(fake_core::TakeErrors().empty());

    int refused = 0;
    // Fails the first allocation, then the second, and so on. If a load made three, n = 1 to 3
    // would be refused and n = 4 would go through and end the loop.
    for (int n = 1;; ++n) {
        FailAllocation(n);
        nv_.LoadProgram(GL_VERTEX_PROGRAM_NV, id, GLsizei(second.size()),
                        reinterpret_cast<const GLubyte*>(second.data()));
        // Read the outcome, then stop failing, before anything else: the error vector, the strings
        // and the assertions allocate too.
        const bool allocationFailed = AllocationFailed();
        FailAllocation(0);
        const std::vector<GLenum> errors = fake_core::TakeErrors();
        if (!allocationFailed) {
            // Every allocation of the load succeeded: the new program is in place.
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(ProgramString(nv_, id), second);
            break;
        }
        ++refused;
        ASSERT_EQ(errors, std::vector<GLenum>{GL_OUT_OF_MEMORY}) << "allocation " << n;
        EXPECT_EQ(ProgramString(nv_, id), first) << "allocation " << n;
        EXPECT_EQ(nv_.IsProgram(id), GL_TRUE) << "allocation " << n;
        // Running out of memory is not a syntax error, so the position must not point into the
        // text.
        GLint position = 0;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_NV, &position);
        EXPECT_EQ(position, -1) << "allocation " << n;
        ASSERT_LT(n, 10000) << "the load never got through";
    }
    // Without a refusal the loop ends on its first pass and never checks the earlier program.
    EXPECT_GT(refused, 0) << "the load allocates nothing: the test proves nothing";
}

// A name that held nothing still holds nothing after a load that ran out.
TEST_F(OutOfMemory, ALoadThatRunsOutMakesNoProgram) {
    const std::string text = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND";
    for (int n = 1;; ++n) {
        // A fresh name each round, since this case needs one that never held a program. It is
        // generated before the failure is set, so n counts only the allocations after that.
        GLuint id = 0;
        nv_.GenPrograms(1, &id);
        FailAllocation(n);
        nv_.LoadProgram(GL_VERTEX_PROGRAM_NV, id, GLsizei(text.size()),
                        reinterpret_cast<const GLubyte*>(text.data()));
        const bool allocationFailed = AllocationFailed();
        FailAllocation(0);
        const std::vector<GLenum> errors = fake_core::TakeErrors();
        if (!allocationFailed) {
            EXPECT_EQ(nv_.IsProgram(id), GL_TRUE);
            break;
        }
        ASSERT_EQ(errors, std::vector<GLenum>{GL_OUT_OF_MEMORY}) << "allocation " << n;
        // GenPrograms only reserves the name; a load has to succeed before it counts as a program.
        EXPECT_EQ(nv_.IsProgram(id), GL_FALSE) << "allocation " << n;
        ASSERT_LT(n, 10000) << "the load never got through";
    }
}

} // namespace
} // namespace nvgl_vp_test
