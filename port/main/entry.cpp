#include <windows.h>

#include "win32/end_request.h"

#include <malloc.h>

#include <string>

namespace {
// The command line WinMain sees: the arguments after the program's name, joined by spaces,
// an argument with a space or nothing in it quoted as Windows would pass it.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        const std::string argument = argv[i];
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
    return line;
}
// glibc's thresholds are fixed once, before anything allocates. Left dynamic, the mmap
// threshold rises to the size of the first large block freed (a screenshot's 1.2 MB buffer),
// after which such blocks come from the heap and the heap's top is kept or trimmed at random,
// so resident memory wanders by megabytes. A fixed mmap threshold alone would bring back the
// default trim threshold and with it dozens of brk calls a frame inside the driver, so the
// heap is also padded and trimmed only past 64 MiB.
void TuneAllocator() {
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}
} // namespace

// Windows starts a GUI program at WinMain; here main hands over to it, and its result is
// the exit code.
int main(int argc, char** argv) {
    TuneAllocator();
    port::CatchEndRequests();
    std::string commandLine = CommandLine(argc, argv);
    return WinMain(GetModuleHandle(nullptr), nullptr, &commandLine[0], SW_SHOWDEFAULT);
}
