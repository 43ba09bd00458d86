/*
 * Makes one of the two array allocations in Torus's constructor fail and checks what the object
 * then holds and logs. The vertex array is requested first and the index array second, so the
 * number given to FailNothrowArrayAllocation picks the one that fails.
 */
#include <gtest/gtest.h>

#include "geometry/torus.h"
#include "support/failing_allocation.h"
#include "support/scratch_directory.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDirectory;

using testing_support::FailNothrowArrayAllocation;

TEST(TorusAllocation, FailedVertexArrayLogsOnceAndLeavesBothNull) {
    ScratchDirectory scratch;
    FailNothrowArrayAllocation(1);
    Torus torus;
    FailNothrowArrayAllocation(0);
    // The counts describe the full mesh even when the arrays are null, so they do not tell whether
    // there is data to read.
    EXPECT_EQ(torus.vertexCount, 2401);
    EXPECT_EQ(torus.indexCount, 13824);
    EXPECT_EQ(torus.vertices, nullptr);
    EXPECT_EQ(torus.indices, nullptr);
    EXPECT_EQ(ReadFile("Error Log.txt"), "<!> Unable to allocate memory for torus vertices\n");
}

TEST(TorusAllocation, FailedIndexArrayLogsOnceAndKeepsTheVertexArray) {
    ScratchDirectory scratch;
    FailNothrowArrayAllocation(2);
    Torus torus;
    FailNothrowArrayAllocation(0);
    ASSERT_NE(torus.vertices, nullptr); // owned, freed by the destructor
    EXPECT_EQ(torus.indices, nullptr);
    // Constructed but not filled: zero vectors rather than leftover memory.
    for (int i : {0, 1200, 2400}) {
        const TorusVertex& v = torus.vertices[i];
        EXPECT_EQ(v.position.x, 0.0f);
        EXPECT_EQ(v.normal.y, 0.0f);
        EXPECT_EQ(v.tTangent.z, 0.0f);
    }
    EXPECT_EQ(ReadFile("Error Log.txt"), "<!> Unable to allocate memory for torus indices\n");
}

TEST(TorusAllocation, BuildAfterAFailureSucceeds) {
    ScratchDirectory scratch;
    FailNothrowArrayAllocation(1);
    Torus torus;
    EXPECT_EQ(torus.vertices, nullptr);
    // The single failure was used up in the constructor, so both allocations succeed here without
    // a reset.
    EXPECT_TRUE(torus.Build());
    EXPECT_NE(torus.vertices, nullptr);
    EXPECT_NE(torus.indices, nullptr);
    EXPECT_EQ(torus.indices[13823], 2400u);
}

} // namespace
