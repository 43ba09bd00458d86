/*
 * Makes a scratch copy of the directory that holds the executable, under the current directory,
 * for a test to alter and inspect by file name. An empty path means the copy could not be set up:
 * a failed constructor leaves or makes it empty, and the destructor then removes nothing. The log
 * is split into lines here, filtered by prefix, and joined again, shortened, for failure messages.
 */
#include "reliability/run_directory.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

std::string ProgramUnderTest() {
    const char* path = std::getenv("LUMIVANE_EXECUTABLE");
    return path != nullptr ? path : "";
}

RunDirectory::RunDirectory(const std::string& executable) {
    std::error_code error;
    fs::path source = fs::path(executable).parent_path();
    std::string pattern = (fs::current_path() / "run-XXXXXX").string();
    // The empty name is tested first, so no directory is made for it. mkdtemp overwrites the six
    // X's in place, which is why path is taken from pattern only afterwards.
    if (executable.empty() || mkdtemp(pattern.data()) == nullptr)
        return;
    path = pattern;
    for (const auto& entry : fs::directory_iterator(source, error)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        if (entry.path() == fs::path(executable) || name == "Error Log.txt" ||
            (name.rfind("screen", 0) == 0 && entry.path().extension() == ".tga"))
            continue;
        fs::copy_file(entry.path(), path / name, error);
        if (error) {
            path.clear();
            return;
        }
    }
}

RunDirectory::~RunDirectory() {
    std::error_code error;
    if (!path.empty() && !keep)
        fs::remove_all(path, error);
}

std::string RunDirectory::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RunDirectory::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> RunDirectory::LogLines() const {
    const std::string text = Read("Error Log.txt");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A closing newline adds no empty line: "a\n" stops with start at 2, the text's size, while
    // "a\n\nb" gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // The Windows build writes CR LF; the test reads either.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool RunDirectory::LogEndsWithNewline() const {
    const std::string text = Read("Error Log.txt");
    return !text.empty() && text.back() == '\n';
}

std::vector<std::string> ErrorLines(const std::vector<std::string>& log) {
    std::vector<std::string> errors;
    for (const auto& line : log)
        if (line.rfind("<!> ", 0) == 0)
            errors.push_back(line);
    return errors;
}

std::string Joined(const std::vector<std::string>& log) {
    // A flooded log is shown by its head and its tail.
    const std::size_t head = 60, tail = 20;
    std::string all;
    for (std::size_t i = 0; i < log.size(); ++i) {
        // With 100 lines, i reaches 60, the gap line reports 20, and i jumps to 80, so entries 80
        // to 99 follow. Up to 80 lines are shown whole.
        if (log.size() > head + tail && i == head) {
            all += "  | ... " + std::to_string(log.size() - head - tail) + " more lines ...\n";
            i = log.size() - tail;
        }
        all += "  | " + log[i] + "\n";
    }
    return all;
}

std::string RandomBytes(std::size_t count, std::uint32_t seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every run.
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::string Head(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    return text.substr(0, bytes) + "... (" + std::to_string(text.size()) + " bytes in all)";
}
