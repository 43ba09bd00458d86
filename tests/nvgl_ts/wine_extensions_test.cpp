// The Windows builds' opengl32.dll under Wine offers the texture shaders: a program beside the
// DLL (extensions_probe.cpp) makes a context and reports the extension string and the enable.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    bool ended = false; // ran to its end within its time
    int status = -1;
    std::vector<std::string> lines;
};

// A shell command bounded by `seconds`, its standard output as lines without the carriage
// returns a Windows console adds.
Outcome RunBounded(const std::string& command, int seconds) {
    Outcome run;
    FILE* output = popen(("timeout -k 10 " + std::to_string(seconds) + " " + command).c_str(), "r");
    if (output == nullptr)
        return run;
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        text.append(buffer, got);
    const int status = pclose(output);
    run.ended = WIFEXITED(status) && WEXITSTATUS(status) != 124 && WEXITSTATUS(status) != 137;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        run.lines.push_back(line);
    }
    return run;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(TextureShadersUnderWine, TheDllOffersThemAndCarriesThemOut) {
    std::vector<std::string> builds;
    std::stringstream list(LUMIVANE_WINDOWS_BUILDS_LIST);
    for (std::string build; std::getline(list, build, '|');)
        builds.push_back(build);
    ASSERT_FALSE(builds.empty());
    std::string root =
        (std::filesystem::temp_directory_path() / "lumivane-wine-ts-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    // The DLL beside the program is taken before the system's.
    const std::string environment =
        "env WINEPREFIX=" + Quoted(root + "/prefix") +
        " WINEDEBUG=-all WINEDLLOVERRIDES='opengl32=n,b;mscoree,mshtml=' ";
    const bool ready = std::system((environment + "timeout 300 wineboot -i >/dev/null 2>&1 && " +
                                    environment + "timeout 120 wineserver -w")
                                       .c_str()) == 0;
    EXPECT_TRUE(ready) << "the Wine prefix could not be made";
    for (const std::string& build : builds) {
        if (!ready)
            break;
        SCOPED_TRACE(build);
        const std::string program = build + "/run/nvgl_ts_extensions_probe.exe";
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " was not built";
        ASSERT_TRUE(std::filesystem::exists(build + "/run/opengl32.dll"));
        const Outcome run = RunBounded(environment + "wine " + Quoted(program), 300);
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
    std::system((environment + "timeout 60 wineserver -k >/dev/null 2>&1").c_str());
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

} // namespace
