// Small picture files built in code, for the tests, the fuzz seeds and the benchmarks.
#ifndef LUMIVANE_TESTS_IMAGE_IMAGE_FIXTURES_H
#define LUMIVANE_TESTS_IMAGE_IMAGE_FIXTURES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// File header and a 40-byte info header; the pixel data offset defaults to just after the
// colour table that follows.
inline Bytes BmpHeaders(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                        std::uint32_t pixelOffset) {
    Bytes out = {'B', 'M'};
    Put32(out, 0); // file size, never read
    Put32(out, 0);
    Put32(out, pixelOffset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, bitCount);
    out.resize(14 + 40, 0);
    return out;
}

inline Bytes Bmp24(std::int32_t width, std::int32_t height, const Bytes& data) {
    return Join(BmpHeaders(width, height, 24, 54), data);
}

// An 8-bit bitmap with a full 1024-byte colour table.
inline Bytes Bmp8(std::int32_t width, std::int32_t height, const Bytes& table, const Bytes& data) {
    Bytes t = table;
    t.resize(1024, 0);
    return Join(Join(BmpHeaders(width, height, 8, 54 + 1024), t), data);
}

// 128-byte header, the run-length stream, the marker and a 768-byte palette.
inline Bytes Pcx(std::uint16_t xMin, std::uint16_t yMin, std::uint16_t xMax, std::uint16_t yMax,
                 const Bytes& stream, const Bytes& palette, unsigned char marker = 12,
                 unsigned char version = 5) {
    Bytes out = {10, version, 1, 8};
    Put16(out, xMin);
    Put16(out, yMin);
    Put16(out, xMax);
    Put16(out, yMax);
    out.resize(128, 0);
    out = Join(out, stream);
    out.push_back(marker);
    Bytes p = palette;
    p.resize(768, 0);
    return Join(out, p);
}

inline const Bytes tgaUncompressed = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline const Bytes tgaCompressed = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline const Bytes tgaColourMapped = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0};

inline Bytes Tga(const Bytes& signature, std::uint16_t width, std::uint16_t height,
                 unsigned char depth, const Bytes& data) {
    Bytes out = signature;
    Put16(out, width);
    Put16(out, height);
    out.push_back(depth);
    out.push_back(0);
    return Join(out, data);
}

// A colour map of 256 distinct entries (blue, green, red) for index k: k, 255 - k, k ^ 0x55.
inline Bytes TgaMap() {
    Bytes map;
    for (unsigned k = 0; k < 256; ++k) {
        map.push_back(static_cast<unsigned char>(k));
        map.push_back(static_cast<unsigned char>(255 - k));
        map.push_back(static_cast<unsigned char>(k ^ 0x55));
    }
    return map;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// One small valid file of every kind the readers accept, with a file name of its kind.
struct Sample {
    const char* name;
    Bytes bytes;
};

inline std::vector<Sample> Samples() {
    Bytes rgb;
    for (unsigned i = 0; i < 64; ++i)
        rgb.push_back(static_cast<unsigned char>(i * 7));
    Bytes bmpTable;
    for (unsigned k = 0; k < 256; ++k) {
        bmpTable.insert(bmpTable.end(),
                        {static_cast<unsigned char>(k), static_cast<unsigned char>(k / 2),
                         static_cast<unsigned char>(255 - k), 0});
    }
    return {
        {"rgb24.bmp", Bmp24(3, 2, Bytes(rgb.begin(), rgb.begin() + 24))},
        {"indexed.bmp",
         Bmp8(5, 2, bmpTable, {1, 2, 3, 4, 5, 0, 0, 0, 250, 251, 252, 253, 254, 0, 0, 0})},
        {"runs.pcx", Pcx(0, 0, 3, 1, {0xC3, 5, 7, 0xC1, 200, 1, 2, 0xC2, 9}, rgb)},
        {"rgb24.tga", Tga(tgaUncompressed, 2, 2, 24, Bytes(rgb.begin(), rgb.begin() + 12))},
        {"rgba32.tga", Tga(tgaUncompressed, 2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"rle24.tga", Tga(tgaCompressed, 3, 2, 24, {0x81, 1, 2, 3, 0x00, 4, 5, 6, 0x82, 7, 8, 9})},
        {"rle32.tga",
         Tga(tgaCompressed, 2, 2, 32, {0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0x81, 9, 10, 11, 12})},
        {"mapped.tga", Join(Tga(tgaColourMapped, 2, 2, 8, TgaMap()), {0, 1, 254, 255})},
    };
}

} // namespace fixtures

#endif
