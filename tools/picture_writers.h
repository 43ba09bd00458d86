// Minimal writers for the program's own pictures: uncompressed 24-bit TGA and 24-bit BMP.
#ifndef LUMIVANE_TOOLS_PICTURE_WRITERS_H
#define LUMIVANE_TOOLS_PICTURE_WRITERS_H

#include <cstdint>
#include <string>
#include <vector>

// Pixels as red, green, blue bytes, width per row, row 0 first. Row 0 is stored first in both
// formats, which for bottom-up files is the bottom row: the row the GL takes as t = 0.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    RgbPicture(int width, int height);
    void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

// Both return false when the file cannot be written completely.
bool WriteTga24(const std::string& path, const RgbPicture& picture);
bool WriteBmp24(const std::string& path, const RgbPicture& picture);

#endif
