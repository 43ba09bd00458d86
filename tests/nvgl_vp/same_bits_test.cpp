// The vertex program interpreter computes the same bits in every build of the emulation:
// this Linux build, and the Windows builds (the DLL's i686 and x86_64) under Wine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Runs a shell command bounded by `seconds` and takes its standard output as lines, without
// the carriage returns a Windows console adds.
Outcome RunBounded(const std::string& command, int seconds) {
    Outcome run;
    const std::string bounded = "timeout -k 10 " + std::to_string(seconds) + " " + command;
    FILE* output = popen(bounded.c_str(), "r");
    if (output == nullptr)
        return run;
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, output)) > 0)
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

std::vector<std::string> WindowsPrograms() {
    std::vector<std::string> programs;
    std::stringstream list(LUMIVANE_WINDOWS_BITS);
    for (std::string program; std::getline(list, program, '|');)
        programs.push_back(program);
    return programs;
}

// One fresh Wine prefix, made once and removed at the end.
class WinePrefix {
  public:
    WinePrefix() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumivane-wine-bits-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        environment = "env WINEPREFIX=" + Quoted(root + "/prefix") +
                      " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
        // No Mono or Gecko installer dialogs while the prefix is made.
        ready = std::system((environment + "timeout 300 wineboot -i >/dev/null 2>&1 && " +
                             environment + "timeout 120 wineserver -w")
                                .c_str()) == 0;
    }
    ~WinePrefix() {
        if (root.empty())
            return;
        std::system((environment + "timeout 60 wineserver -k >/dev/null 2>&1").c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    bool ready = false;
    std::string environment;

  private:
    std::string root;
};

} // namespace

TEST(SameBits, EveryBuildOfTheInterpreterComputesTheSame) {
    const Outcome native = RunBounded(Quoted(LUMIVANE_LINUX_BITS), 120);
    ASSERT_TRUE(native.ended && native.status == 0) << "the Linux build's program failed";
    ASSERT_GT(native.lines.size(), 1000u);

    const std::vector<std::string> programs = WindowsPrograms();
    ASSERT_FALSE(programs.empty());
    for (const std::string& program : programs)
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " was not built";
    WinePrefix wine;
    ASSERT_TRUE(wine.ready) << "the Wine prefix could not be made";
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const Outcome windows = RunBounded(wine.environment + "wine " + Quoted(program), 300);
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
