/*
 * Builds a whole TGA or BMP file in memory, header first and then the pixel rows, and writes it in
 * one go. Both formats share the little-endian helpers and the row writer, and differ in header
 * and row padding.
 */
#include "picture_writers.h"

#include <cstdio>

// Starts all black.
RgbPicture::RgbPicture(int width, int height)
    : width(width), height(height), rgb(std::size_t(width) * std::size_t(height) * 3, 0) {}

// No bounds check: x equal to width would land in the next row. At width 128, (2, 1) starts at
// byte 390.
void RgbPicture::Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    rgb[at] = r;
    rgb[at + 1] = g;
    rgb[at + 2] = b;
}

namespace {

// Low byte first: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Rows of blue, green, red, each followed by zeros up to a multiple of rowAlign bytes.
void PutBgrRows(std::vector<std::uint8_t>& out, const RgbPicture& picture, int rowAlign) {
    const std::size_t rowBytes = std::size_t(picture.width) * 3;
    // The outer remainder turns a full rowAlign into none: at alignment 4, 6 bytes get 2 more and
    // 12 get 0.
    const std::size_t padding = (rowAlign - rowBytes % rowAlign) % rowAlign;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = &picture.rgb[std::size_t(y) * rowBytes];
        for (int x = 0; x < picture.width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        out.insert(out.end(), padding, 0);
    }
}

bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first so that it happens even after a short write; it can also reveal a failed
    // flush.
    return std::fclose(file) == 0 && written;
}

} // namespace

bool WriteTga24(const std::string& path, const RgbPicture& picture) {
    // With the six bytes added below this makes the 18-byte header; the 2 means uncompressed true
    // colour.
    std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, std::uint32_t(picture.width));
    Put16(out, std::uint32_t(picture.height));
    out.push_back(24);
    out.push_back(0); // bottom-left origin, no alpha bits
    PutBgrRows(out, picture, 1);
    return WriteAll(path, out);
}

bool WriteBmp24(const std::string& path, const RgbPicture& picture) {
    // Must agree with the padding PutBgrRows adds: width 2 gives 6 bytes, rounded up to 8.
    const std::uint32_t rowBytes = (std::uint32_t(picture.width) * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = rowBytes * std::uint32_t(picture.height);
    const std::uint32_t dataOffset = 14 + 40;
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, dataOffset + imageBytes);
    Put32(out, 0);
    Put32(out, dataOffset);
    Put32(out, 40);
    Put32(out, std::uint32_t(picture.width));
    Put32(out, std::uint32_t(picture.height)); // positive: bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, imageBytes);
    Put32(out, 2835); // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    PutBgrRows(out, picture, 4);
    return WriteAll(path, out);
}
