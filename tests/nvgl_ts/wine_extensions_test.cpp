// The Windows builds' opengl32.dll under Wine offers the texture shaders: a program beside the
// DLL (extensions_probe.cpp) makes a context and reports the extension string and the enable.
#include <gtest/gtest.h>

#include "support/wine.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::Outcome;
using testing_support::Quoted;
using testing_support::RunBounded;

TEST(TextureShadersUnderWine, TheDllOffersThemAndCarriesThemOut) {
    const std::vector<std::string> builds =
        testing_support::ListItems(LUMIVANE_WINDOWS_BUILDS_LIST);
    ASSERT_FALSE(builds.empty());
    // The DLL beside the program is taken before the system's.
    const testing_support::WinePrefix wine("lumivane-wine-ts", true);
    ASSERT_FALSE(wine.Directory().empty());
    const bool ready = wine.Ready();
    EXPECT_TRUE(ready) << "the Wine prefix could not be made";
    for (const std::string& build : builds) {
        if (!ready)
            break;
        SCOPED_TRACE(build);
        const std::string program = build + "/run/nvgl_ts_extensions_probe.exe";
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " was not built";
        ASSERT_TRUE(std::filesystem::exists(build + "/run/opengl32.dll"));
        const Outcome run = RunBounded(wine.Environment() + "wine " + Quoted(program), 300);
        ASSERT_TRUE(run.ended) << "did not end in time under Wine";
        EXPECT_EQ(run.status, 0);
        const auto has = [&run](const std::string& line) {
            return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
        };
        EXPECT_TRUE(has("extension GL_NV_register_combiners"));
        EXPECT_TRUE(has("extension GL_NV_texture_shader"));
        EXPECT_TRUE(has("extension GL_NV_texture_shader2"));
        EXPECT_TRUE(has("extension GL_NV_texture_shader3"));
        EXPECT_TRUE(has("enabled 1 error 0x0000"));
        // The emulation's own rule, not the host's unknown enum.
        EXPECT_TRUE(has("unit 0 dot product error 0x0502"));
    }
}

} // namespace
