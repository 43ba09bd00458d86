// Choices read from bytes: the fuzzers' inputs, or a seeded generator's, decoded the same
// way so that a seeded case and a fuzzed one share every line of the generators.
#ifndef LUMIVANE_TESTS_FUZZ_CHOICES_H
#define LUMIVANE_TESTS_FUZZ_CHOICES_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace fuzz {

class Choices {
  public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // 0 .. count - 1; once the bytes run out, always 0 (the simplest choice).
    uint32_t Pick(uint32_t count) {
        if (count <= 1)
            return 0;
        uint32_t v = Byte();
        if (count > 256)
            v = v << 8 | Byte();
        return v % count;
    }
    bool Chance(uint32_t oneIn) { return Pick(oneIn) == 0; }
    bool Flag() { return Pick(2) == 1; }
    uint32_t Bits32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return v;
    }
    bool Exhausted() const { return at_ >= size_; }

  private:
    uint32_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The bytes a seed stands for: plenty for any one case.
inline std::vector<uint8_t> SeedBytes(uint32_t seed, size_t size = 8192) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

} // namespace fuzz

#endif
