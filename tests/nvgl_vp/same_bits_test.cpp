// The vertex program interpreter computes the same bits in every build of the emulation:
// this Linux build, and the Windows builds (the DLL's i686 and x86_64) under Wine.
#include <gtest/gtest.h>

#include "support/wine.h"

#include <filesystem>
#include <string>
#include <vector>

using testing_support::Outcome;
using testing_support::Quoted;
using testing_support::RunBounded;

TEST(SameBits, EveryBuildOfTheInterpreterComputesTheSame) {
    const Outcome native = RunBounded(Quoted(LUMIVANE_LINUX_BITS), 120);
    ASSERT_TRUE(native.ended && native.status == 0) << "the Linux build's program failed";
    ASSERT_GT(native.lines.size(), 1000u);

    const std::vector<std::string> programs = testing_support::ListItems(LUMIVANE_WINDOWS_BITS);
    ASSERT_FALSE(programs.empty());
    for (const std::string& program : programs)
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " was not built";
    testing_support::WinePrefix wine("lumivane-wine-bits", false);
    ASSERT_TRUE(wine.Ready()) << "the Wine prefix could not be made";
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const Outcome windows = RunBounded(wine.Environment() + "wine " + Quoted(program), 300);
        ASSERT_TRUE(windows.ended) << "did not end in time under Wine";
        EXPECT_EQ(windows.status, 0);
        EXPECT_EQ(windows.lines.size(), native.lines.size());
        // Lines are "program i j" and the four results' bits.
        int differences = 0;
        for (size_t i = 0; i < native.lines.size() && i < windows.lines.size(); ++i) {
            if (windows.lines[i] == native.lines[i])
                continue;
            if (++differences <= 20)
                ADD_FAILURE() << "Linux:   " << native.lines[i]
                              << "\nWindows: " << windows.lines[i];
        }
        EXPECT_EQ(differences, 0) << "results that differ in their bits";
    }
}
