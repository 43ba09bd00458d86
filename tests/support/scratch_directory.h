// A fresh temporary working directory for one test, removed again afterwards, and reading
// back what the code under test wrote there.
#ifndef LUMIVANE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H
#define LUMIVANE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace testing_support {

// The working directory while the object lives. A directory that cannot be made or entered
// fails the test, and Path() is empty then.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::error_code error;
        previous_ = std::filesystem::current_path(error);
        std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error)
            temporary = "/tmp";
        std::string pattern = (temporary / "lumivane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
            return;
        }
        std::filesystem::current_path(pattern, error);
        if (error) {
            ADD_FAILURE() << "cannot enter " << pattern << ": " << error.message();
            std::filesystem::remove(pattern, error);
            return;
        }
        path_ = pattern;
    }
    // Never throws: the test may be unwinding.
    ~ScratchDirectory() {
        std::error_code error;
        if (!previous_.empty())
            std::filesystem::current_path(previous_, error);
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    std::filesystem::path previous_;
};

// The whole file as bytes; empty when it does not exist.
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text file, without their line ends; empty when it cannot be read.
inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace testing_support

#endif
