// A throw-away copy of the program's run directory (the four pictures and the vertex program
// beside the executable), and what a test reads back from it.
#ifndef LUMIVANE_TESTS_RELIABILITY_RUN_DIRECTORY_H
#define LUMIVANE_TESTS_RELIABILITY_RUN_DIRECTORY_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The executable under test: $LUMIVANE_EXECUTABLE, set by CTest to the one of this build tree
// (so the sanitizer build tests its own sanitized program).
std::string ProgramUnderTest();

class RunDirectory {
  public:
    // Copies every file of the executable's directory except the executable, an old log and
    // old screenshots.
    explicit RunDirectory(const std::string& executable);
    ~RunDirectory();
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    bool Ready() const { return !path.empty(); }
    std::filesystem::path File(const std::string& name) const { return path / name; }
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;
    // "Error Log.txt" split at its newlines; a last line without one is kept (and flagged by
    // LogEndsWithNewline).
    std::vector<std::string> LogLines() const;
    bool LogEndsWithNewline() const;
    // Keeps the directory when a test failed, so its log can be read.
    void Keep() { keep = true; }

    std::filesystem::path path;

  private:
    bool keep = false;
};

// The error lines ("<!> ...") of a log.
std::vector<std::string> ErrorLines(const std::vector<std::string>& log);
// The log in one string for failure messages (a long one cut in the middle).
std::string Joined(const std::vector<std::string>& log);

// The start of a long text, for failure messages.
std::string Head(const std::string& text, std::size_t bytes = 600);

// Deterministic noise for the hostile files.
std::string RandomBytes(std::size_t count, std::uint32_t seed);

#endif
