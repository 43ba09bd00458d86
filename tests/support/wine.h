// What the tests that run the Windows builds under Wine share: a command run to a time limit
// with its output as lines, a Wine prefix of the test's own, and the lists of builds CMake
// hands a test.
#ifndef LUMIVANE_TESTS_SUPPORT_WINE_H
#define LUMIVANE_TESTS_SUPPORT_WINE_H

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace testing_support {

struct Outcome {
    bool ended = false; // ran to its end within its time
    int status = -1;    // its exit status, -1 when it did not exit
    std::vector<std::string> lines;
};

// Runs a shell command bounded by `seconds` (killed 10 s after that if it will not end) and
// takes its standard output as lines, without the carriage returns a Windows console adds.
inline Outcome RunBounded(const std::string& command, int seconds) {
    Outcome run;
    const std::string bounded = "timeout -k 10 " + std::to_string(seconds) + " " + command;
    FILE* output = popen(bounded.c_str(), "r");
    if (output == nullptr)
        return run;
    std::string text;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        text.append(buffer, got);
    const int status = pclose(output);
    // timeout exits with 124 when it stopped the command, 137 when it had to kill it.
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

// `text` as one word of a shell command, whatever it holds.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''"; // ends the quote, an escaped quote, quotes again
        else
            quoted += c;
    }
    return quoted + "'";
}

// The items of a '|'-separated list: CMake's lists reach a test that way, as ';' would end a
// shell command.
inline std::vector<std::string> ListItems(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, '|');)
        items.push_back(item);
    return items;
}

// A fresh Wine prefix in a directory of its own, made once by wineboot and, at the end, its
// wineserver killed and the directory removed.
class WinePrefix {
  public:
    // `name` names the directory under the temporary one; `nativeOpenGL` makes the programs
    // take the opengl32.dll beside them before the system's.
    WinePrefix(const std::string& name, bool nativeOpenGL) {
        std::error_code error;
        std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error)
            temporary = "/tmp";
        std::string pattern = (temporary / (name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root = pattern;
        // Mono and Gecko overridden to nothing: no installer dialogs while the prefix is made.
        const std::string overrides =
            std::string(nativeOpenGL ? "opengl32=n,b;" : "") + "mscoree,mshtml=";
        environment = "env WINEPREFIX=" + Quoted(root + "/prefix") +
                      " WINEDEBUG=-all WINEDLLOVERRIDES=" + Quoted(overrides) + " ";
        const std::string boot = environment + "timeout 300 wineboot -i >/dev/null 2>&1 && " +
                                 environment + "timeout 120 wineserver -w";
        ready = std::system(boot.c_str()) == 0;
    }
    ~WinePrefix() {
        if (root.empty())
            return;
        std::system((environment + "timeout 60 wineserver -k >/dev/null 2>&1").c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // The prefix's directory; empty when it could not be made.
    const std::string& Directory() const { return root; }
    // Whether wineboot made the prefix.
    bool Ready() const { return ready; }
    // "env WINEPREFIX=... ", to put before wine and the program in a command.
    const std::string& Environment() const { return environment; }

  private:
    std::string root;
    std::string environment;
    bool ready = false;
};

} // namespace testing_support

#endif
