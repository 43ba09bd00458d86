// Writes a seed corpus for the structure-aware fuzzers into the directory argv[1]: inputs of
// a few sizes made the way the seeded tests make theirs, so the fuzzers start from cases of
// every kind rather than from the all-zero choices.
#include "fuzz_choices.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 1;
    }
    const size_t sizes[] = {16, 64, 256, 1024, 4096};
    for (uint32_t seed = 0; seed < 40; ++seed) {
        const std::vector<uint8_t> bytes = fuzz::SeedBytes(seed, sizes[seed % 5]);
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(seed);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            std::perror(path.c_str());
            return 1;
        }
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
