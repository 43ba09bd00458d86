// A screenshot the program saved, and what its pixels show.
#ifndef LUMIVANE_TESTS_DEMO_SCREENSHOT_H
#define LUMIVANE_TESTS_DEMO_SCREENSHOT_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
constexpr std::uintmax_t screenshotBytes = 18 + 640 * 480 * 4;

struct Pixel {
    int r = 0, g = 0, b = 0;
};

// A saved screenshot: 32-bit TGA, blue, green, red, alpha, bottom row first.
struct Screenshot {
    std::string bytes;

    bool Load(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return bytes.size() == screenshotBytes;
    }
    // x from the left, y from the top, as on the screen.
    Pixel At(int x, int y) const {
        const std::size_t row = std::size_t(screenHeight - 1 - y);
        const std::size_t at = 18 + (row * screenWidth + std::size_t(x)) * 4;
        auto byte = [&](std::size_t i) { return int(static_cast<unsigned char>(bytes[i])); };
        return {byte(at + 2), byte(at + 1), byte(at)};
    }
};

inline bool InFrameRateText(int x, int y) {
    return x < 160 && y < 36;
}

inline int Count(const Screenshot& shot, bool (*wanted)(Pixel)) {
    int n = 0;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (!InFrameRateText(x, y) && wanted(shot.At(x, y)))
                ++n;
        }
    }
    return n;
}

inline bool PureGreen(Pixel p) {
    return p.g > 0 && p.r == 0 && p.b == 0;
}
inline bool AnyBlue(Pixel p) {
    return p.b > 0;
}
inline bool AnyGreen(Pixel p) {
    return p.g > 0;
}
inline bool AnyRed(Pixel p) {
    return p.r > 0;
}
// Red and green together away from the right edge, where the red sprite lies over lines.
inline bool Yellowish(Pixel p) {
    return p.r > 0 && p.g > 0;
}

#endif
