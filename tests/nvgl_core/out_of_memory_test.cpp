// The range, its allocator and the fences when memory runs out: GL_OUT_OF_MEMORY (or a null
// block from the allocator, which raises nothing) and the state as it was, whichever
// allocation fails.
#include "support/failing_allocation.h"
#include "support/nvgl_context.h"

#include <functional>

namespace nvgl_test {
namespace {

using testing_support::AllocationFailed;
using testing_support::FailAllocation;

using Allocate = void* (*)(GLsizei, GLfloat, GLfloat, GLfloat);
using Free = void (*)(GLvoid*);

class OutOfMemoryGL : public GLTest {
  protected:
    // Runs `call` with the nth allocation failing, n = 1, 2, ... until a run allocates
    // without failing; `failed` judges each failed run, `done` the run that got through.
    static void EachAllocationFails(const std::function<void()>& call,
                                    const std::function<void(int)>& failed,
                                    const std::function<void()>& done) {
        int refused = 0;
        for (int n = 1;; ++n) {
            FailAllocation(n);
            call();
            const bool allocationFailed = AllocationFailed();
            FailAllocation(0);
            if (!allocationFailed) {
                done();
                break;
            }
            ++refused;
            failed(n);
            ASSERT_LT(n, 1000) << "the call never got through";
        }
        EXPECT_GT(refused, 0) << "the call allocates nothing: the test proves nothing";
    }
};

TEST_F(OutOfMemoryGL, FencesThatRunOutAreNotMade) {
    const auto gen = Proc<PFNGLGENFENCESNVPROC>("glGenFencesNV");
    const auto set = Proc<PFNGLSETFENCENVPROC>("glSetFenceNV");
    const auto is = Proc<PFNGLISFENCENVPROC>("glIsFenceNV");
    ASSERT_TRUE(gen && set && is);
    GLuint names[3] = {};
    EachAllocationFails([&] { gen(3, names); },
                        [&](int n) {
                            EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_OUT_OF_MEMORY)))
                                << n;
                            EXPECT_EQ(names[0], 0u) << n << ": names written";
                        },
                        [&] {
                            EXPECT_THAT(Errors(), ::testing::IsEmpty());
                            // None of the failed runs kept a name: the first are still unused.
                            EXPECT_EQ(names[0], 1u);
                            EXPECT_EQ(names[2], 3u);
                        });
    EachAllocationFails([&] { set(40, GL_ALL_COMPLETED_NV); },
                        [&](int n) {
                            EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_OUT_OF_MEMORY)))
                                << n;
                            EXPECT_EQ(is(40), GL_FALSE) << n;
                        },
                        [&] { EXPECT_EQ(is(40), GL_TRUE); });
    // Kept in a list: running out there is said too.
    const GLuint list = glGenLists(1);
    EachAllocationFails(
        [&] {
            glNewList(list, GL_COMPILE);
            set(41, GL_ALL_COMPLETED_NV);
            glEndList();
        },
        [&](int n) {
            // The list itself may be what ran out (then glEndList has no list to end).
            EXPECT_THAT(Errors(), ::testing::Contains(GLenum(GL_OUT_OF_MEMORY))) << n;
        },
        [&] {
            EXPECT_THAT(Errors(), ::testing::IsEmpty());
            glCallList(list);
            EXPECT_EQ(is(41), GL_TRUE);
        });
    glDeleteLists(list, 1);
}

TEST_F(OutOfMemoryGL, APushThatRunsOutLeavesTheRangeAndTheStacksAsTheyWere) {
    const auto range = Proc<PFNGLVERTEXARRAYRANGENVPROC>("glVertexArrayRangeNV");
    ASSERT_NE(range, nullptr);
    alignas(32) static GLubyte memory[64];
    range(64, memory);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    auto depth = [] {
        GLint d = -1;
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &d);
        return d;
    };
    EachAllocationFails([&] { glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT); },
                        [&](int n) {
                            EXPECT_THAT(Errors(), ::testing::ElementsAre(GLenum(GL_OUT_OF_MEMORY)))
                                << n;
                            EXPECT_EQ(depth(), 0) << n;
                        },
                        [&] { EXPECT_EQ(depth(), 1); });
    range(32, memory);
    glPopClientAttrib();
    GLint length = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_RANGE_LENGTH_NV, &length);
    EXPECT_EQ(length, 64);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(OutOfMemoryGL, TheAllocatorGivesNullAndNoError) {
    const auto allocate = Proc<Allocate>("wglAllocateMemoryNV");
    const auto release = Proc<Free>("wglFreeMemoryNV");
    ASSERT_TRUE(allocate && release);
    void* block = nullptr;
    EachAllocationFails([&] { block = allocate(256, 0, 0, 1); },
                        [&](int n) {
                            EXPECT_EQ(block, nullptr) << n;
                            EXPECT_THAT(Errors(), ::testing::IsEmpty()) << n;
                        },
                        [&] { EXPECT_NE(block, nullptr); });
    release(block);
}

} // namespace
} // namespace nvgl_test
