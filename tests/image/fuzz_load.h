// One fuzz input is one picture file: written under a name with the target's ending into a
// private temporary directory, which is also the working directory so the log lands there.
#ifndef LUMIVANE_TESTS_IMAGE_FUZZ_LOAD_H
#define LUMIVANE_TESTS_IMAGE_FUZZ_LOAD_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/image.h"
#include "platform/error_log.h"

namespace fuzzload {

inline std::string& Directory() {
    static std::string directory;
    return directory;
}

inline void RemoveDirectory() {
    const std::string& dir = Directory();
    for (const char* name : {"/input.bmp", "/input.pcx", "/input.tga", "/Error Log.txt"}) {
        std::remove((dir + name).c_str());
    }
    rmdir(dir.c_str());
}

inline void Prepare() {
    char pattern[] = "/tmp/lumivane-image-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0)
        std::abort();
    Directory() = pattern;
    std::atexit(RemoveDirectory);
    // Error lines are echoed to standard output; libFuzzer reports on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
}

inline int LoadInput(const std::uint8_t* data, std::size_t size, const char* name) {
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    // The log would otherwise grow with every input.
    errorLog.Reset("Error Log.txt");
    Image image;
    if (image.Load(name) && image.pixels == nullptr)
        std::abort();
    if (!image.Load(name) && image.pixels != nullptr)
        std::abort();
    return 0;
}

} // namespace fuzzload

#endif
