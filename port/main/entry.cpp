#include <windows.h>

#include <string>

namespace {
// The command line WinMain sees: the arguments after the program's name, joined by spaces,
// an argument with a space or nothing in it quoted as Windows would pass it.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        const std::string argument = argv[i];
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
    return line;
}
}  // namespace

// Windows starts a GUI program at WinMain; here main hands over to it, and its result is
// the exit code.
int main(int argc, char** argv) {
    std::string commandLine = CommandLine(argc, argv);
    return WinMain(GetModuleHandle(nullptr), nullptr, &commandLine[0], SW_SHOWDEFAULT);
}
