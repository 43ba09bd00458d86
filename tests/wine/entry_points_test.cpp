// The Windows builds' opengl32.dll under Wine offers the range, its allocator and the fences
// through wglGetProcAddress, lists them, and each works once; contexts made to share lists
// (wglShareLists, wglCreateContextAttribsARB) run each other's lists whole
// (entry_points_probe.cpp).
#include <gtest/gtest.h>

#include "support/wine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::Outcome;
using testing_support::Quoted;
using testing_support::RunBounded;

TEST(WineEntryPoints, TheDllOffersTheRangeAndTheFences) {
    // The macro holds the probes' paths separated by '|': "a|b" gives two programs.
    const std::vector<std::string> programs = testing_support::ListItems(LUMIVANE_WINDOWS_PROBES);
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(programs.empty());
    // `true` makes Wine prefer the opengl32.dll beside the probe to its own. All programs share
    // this one prefix, which is removed on every way out of the test, a failed ASSERT included.
    const testing_support::WinePrefix wine("lumivane-wine-probe", true);
    ASSERT_FALSE(wine.Directory().empty());
    ASSERT_TRUE(wine.Ready()) << "the Wine prefix could not be made";
    // Everything the probe prints, in its order; a missing or an extra line fails the comparison.
    const std::vector<std::string> expected = {
        "extension GL_NV_vertex_array_range yes",
        "extension GL_NV_vertex_array_range2 yes",
        "extension GL_NV_fence yes",
        "entry point wglAllocateMemoryNV yes",
        "entry point wglFreeMemoryNV yes",
        "entry point glVertexArrayRangeNV yes",
        "entry point glFlushVertexArrayRangeNV yes",
        "entry point glGenFencesNV yes",
        "entry point glDeleteFencesNV yes",
        "entry point glSetFenceNV yes",
        "entry point glTestFenceNV yes",
        "entry point glFinishFenceNV yes",
        "entry point glIsFenceNV yes",
        "entry point glGetFenceivNV yes",
        "memory aligned yes",
        "memory of size 0 null",
        "range length 4096 valid yes",
        "range pointer the memory",
        "fence 1 complete yes",
        "errors 0x0000",
        "wglShareLists yes",
        "after wglShareLists: stages 3 red 0.50",
        "wglCreateContextAttribsARB yes",
        "made sharing: stages 3 red 0.50",
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        // A missing program ends the whole test, so those after it are not run.
        ASSERT_TRUE(std::filesystem::exists(program)) << "not built";
        // Environment() begins with env and ends in a space, so the timeout put in front of it
        // gets a command to run.
        const Outcome run = RunBounded(wine.Environment() + "wine " + Quoted(program), 120);
        EXPECT_TRUE(run.ended && run.status == 0);
        // EXPECT lets the remaining programs run after a mismatch.
        EXPECT_EQ(run.lines, expected);
    }
}

} // namespace
