// A fresh temporary working directory for one test, removed again afterwards.
#ifndef LUMIVANE_TESTS_PLATFORM_CORE_SCRATCH_DIRECTORY_H
#define LUMIVANE_TESTS_PLATFORM_CORE_SCRATCH_DIRECTORY_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// Works on the process-wide current directory, so nested instances must end in reverse order of
// creation.
class ScratchDirectory {
  public:
    ScratchDirectory() : previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure path
        // stays empty and the working directory is unchanged.
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        path = pattern;
        std::filesystem::current_path(path);
    }
    ~ScratchDirectory() {
        // Leaves the directory before it is deleted, so the process is not left in a removed one.
        std::filesystem::current_path(previous);
        // An empty path means nothing was created.
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::filesystem::path path;

  private:
    std::filesystem::path previous;
};

// The whole file as bytes; empty when it does not exist.
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#endif
