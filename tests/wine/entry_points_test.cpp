// The Windows builds' opengl32.dll under Wine offers the range, its allocator and the fences
// through wglGetProcAddress, lists them, and each works once (entry_points_probe.cpp).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// The output lines of a command bounded by `seconds` (carriage returns taken off), or none
// when it did not end well.
bool RunBounded(const std::string& command, int seconds, std::vector<std::string>* lines) {
    FILE* output = popen(("timeout -k 10 " + std::to_string(seconds) + " " + command).c_str(), "r");
    if (output == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        text.append(buffer, got);
    const int status = pclose(output);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WineEntryPoints, TheDllOffersTheRangeAndTheFences) {
    std::vector<std::string> programs;
    std::stringstream list(LUMIVANE_WINDOWS_PROBES);
    for (std::string program; std::getline(list, program, '|');)
        programs.push_back(program);
    ASSERT_FALSE(programs.empty());
    std::string root =
        (std::filesystem::temp_directory_path() / "lumivane-wine-probe-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    const std::string wine = "env WINEPREFIX=" + Quoted(root + "/prefix") +
                             " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;opengl32=n,b' ";
    std::vector<std::string> ignored;
    ASSERT_TRUE(RunBounded(wine + "wineboot -i", 300, &ignored))
        << "the Wine prefix could not be made";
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
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        ASSERT_TRUE(std::filesystem::exists(program)) << "not built";
        std::vector<std::string> lines;
        EXPECT_TRUE(RunBounded(wine + "wine " + Quoted(program), 120, &lines));
        EXPECT_EQ(lines, expected);
    }
    RunBounded(wine + "wineserver -k", 60, &ignored);
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

} // namespace
