// Uncompressed 24-bit bitmaps and 8-bit bitmaps with a 256-entry colour table.
#include <algorithm>
#include <cstring>

#include "image/image.h"
#include "image/reader_io.h"
#include "platform/error_log.h"

namespace {

const unsigned fileHeaderSize = 14;
const unsigned infoHeaderSize = 40;
const unsigned colourTableSize = 256 * 4;

// What the two headers say, once they have been read and found usable.
struct BmpLayout {
    std::uint32_t pixelOffset;
    std::uint32_t width;
    std::uint32_t rows;
    // A negative height marks a bitmap stored top row first.
    bool topDown;
};

// Opens nothing: reads both headers from the open file and logs the reason for a refusal.
bool ReadHeaders(InputFile& file, const char* path, BmpLayout& layout) {
    unsigned char fileHeader[fileHeaderSize];
    unsigned char infoHeader[infoHeaderSize];
    if (!file.ReadAll(fileHeader, sizeof fileHeader) || fileHeader[0] != 'B' ||
        fileHeader[1] != 'M' || !file.ReadAll(infoHeader, sizeof infoHeader)) {
        errorLog.WriteError("%s is not a legal .BMP", path);
        return false;
    }
    std::int32_t width = static_cast<std::int32_t>(LittleEndian32(infoHeader + 4));
    std::int32_t height = static_cast<std::int32_t>(LittleEndian32(infoHeader + 8));
    if (width <= 0 || height == 0) {
        errorLog.WriteError("%s has an illegal width or height", path);
        return false;
    }
    layout.pixelOffset = LittleEndian32(fileHeader + 10);
    layout.width = static_cast<std::uint32_t>(width);
    layout.topDown = height < 0;
    layout.rows = layout.topDown ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))
                                 : static_cast<std::uint32_t>(height);
    return true;
}

// Seeks to the pixel data; an offset past the end of the file is refused.
bool SeekToPixels(InputFile& file, const char* path, std::uint32_t offset) {
    std::int64_t size = file.Size();
    if ((size >= 0 && offset > static_cast<std::uint64_t>(size)) || !file.SeekTo(offset)) {
        errorLog.WriteError("%s has its pixel data beyond the end of the file", path);
        return false;
    }
    return true;
}

} // namespace

bool Image::Load24bitBMP(const char* path) {
    errorLog.WriteSuccess("Loading %s in Load24bitBMP()", path);
    bitsPerPixel = 24;
    format = GL_RGB;

    InputFile file(path);
    if (!file.IsOpen()) {
        errorLog.WriteError("Unable to open %s", path);
        return false;
    }
    BmpLayout layout;
    if (!ReadHeaders(file, path, layout))
        return false;
    width = layout.width;
    height = layout.rows;

    // Each stored row is filled up to a multiple of 4 bytes.
    const std::uint64_t rowLength = std::uint64_t{width} * (bitsPerPixel / 8) + width % 4;
    if (!SeekToPixels(file, path, layout.pixelOffset))
        return false;

    const std::uint64_t size = MultiplySizes(rowLength, height);
    unsigned char* block = ReadPixelBlock(file, path, size, "Unable to allocate memory for %s");
    if (block == nullptr)
        return false;
    file.Close();

    const std::uint64_t pixelBytes = std::uint64_t{width} * 3;
    for (std::uint64_t row = 0; row < height; ++row) {
        unsigned char* line = block + row * rowLength;
        for (std::uint64_t o = 0; o < pixelBytes; o += 3)
            std::swap(line[o], line[o + 2]);
    }
    // A top-down bitmap is turned so that, like any other, its block starts with the bottom row.
    if (layout.topDown) {
        for (std::uint64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(block + top * rowLength, block + (top + 1) * rowLength,
                             block + bottom * rowLength);
        }
    }
    pixels = block;
    errorLog.WriteSuccess("Loaded %s correctly.", path);
    return true;
}

bool Image::Load8bitBMP(const char* path) {
    errorLog.WriteSuccess("Loading %s in Load8bitBMP()", path);
    bitsPerPixel = 24;
    format = GL_RGB;

    InputFile file(path);
    if (!file.IsOpen()) {
        errorLog.WriteError("Unable to open %s", path);
        return false;
    }
    BmpLayout layout;
    if (!ReadHeaders(file, path, layout))
        return false;
    width = layout.width;
    height = layout.rows;

    ScratchBlock table;
    if (!table.Allocate(colourTableSize)) {
        errorLog.WriteError("Unable to alllocate memory for palette");
        return false;
    }
    // The table is always taken from directly after the info header. A small file may end
    // inside it: the entries it does not reach are black.
    std::memset(table.Bytes(), 0, colourTableSize);
    static_cast<void>(std::fread(table.Bytes(), 1, colourTableSize, file.Stream()));
    if (!SeekToPixels(file, path, layout.pixelOffset))
        return false;

    // Stored rows of indices are filled up to a multiple of 4; the fillers are converted too.
    const std::uint64_t stride = (std::uint64_t{width} + 3) / 4 * 4;
    const std::uint64_t count = MultiplySizes(stride, height);
    if (count > SIZE_MAX) {
        errorLog.WriteError("Unable to allocate memory for indices");
        return false;
    }
    if (count > file.BytesLeft()) {
        errorLog.WriteError("Could not read %s image data", path);
        return false;
    }
    ScratchBlock indices;
    if (!indices.Allocate(count)) {
        errorLog.WriteError("Unable to allocate memory for indices");
        return false;
    }
    if (!file.ReadAll(indices.Bytes(), count)) {
        errorLog.WriteError("Could not read %s image data", path);
        return false;
    }
    file.Close();

    unsigned char* block = AllocateBlock(MultiplySizes(count, bitsPerPixel / 8));
    if (block == nullptr) {
        errorLog.WriteError("Unable to allocate memory for %s", path);
        return false;
    }
    const unsigned char* colours = table.Bytes();
    for (std::uint64_t y = 0; y < height; ++y) {
        // A top-down bitmap is turned so that its block starts with the bottom row.
        const std::uint64_t sourceRow = layout.topDown ? height - 1 - y : y;
        const unsigned char* source = indices.Bytes() + sourceRow * stride;
        unsigned char* out = block + y * stride * 3;
        for (std::uint64_t x = 0; x < stride; ++x) {
            const unsigned char* entry = colours + 4u * source[x];
            out[3 * x + 0] = entry[2];
            out[3 * x + 1] = entry[1];
            out[3 * x + 2] = entry[0];
        }
    }
    pixels = block;
    errorLog.WriteSuccess("Loaded %s correctly.", path);
    return true;
}
