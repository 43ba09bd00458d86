// ZSoft PCX version 5: 8-bit run-length encoded indices and a 256-colour palette at the end.
#include <cinttypes>
#include <cstring>

#include "image/image.h"
#include "image/reader_io.h"
#include "platform/error_log.h"

namespace {

const unsigned headerSize = 128;
const unsigned paletteSize = 768;
const int paletteMarker = 12;

// The most indices that bytes of run-length data can deliver: a run is two bytes for at
// most 63 indices, a single byte one index.
std::uint64_t MostIndicesFrom(std::uint64_t bytes) {
    if (bytes == UINT64_MAX)
        return UINT64_MAX;
    return bytes / 2 * 63 + bytes % 2;
}

// Decodes count indices from the read position; false when the stream ends first.
bool DecodeIndices(FILE* stream, unsigned char* indices, std::uint64_t count) {
    std::uint64_t p = 0;
    while (p < count) {
        int b = std::getc(stream);
        if (b == EOF)
            return false;
        if (b >= 192) {
            int v = std::getc(stream);
            if (v == EOF)
                return false;
            // A run that would reach past the end is cut there.
            std::uint64_t n = static_cast<std::uint64_t>(b & 63);
            if (n > count - p)
                n = count - p;
            std::memset(indices + p, v, static_cast<std::size_t>(n));
            p += n;
        } else {
            indices[p++] = static_cast<unsigned char>(b);
        }
    }
    return true;
}

} // namespace

bool Image::LoadPCX(const char* path) {
    errorLog.WriteSuccess("Loading %s in LoadPCX()", path);
    bitsPerPixel = 24;
    format = GL_RGB;

    InputFile file(path);
    if (!file.IsOpen()) {
        errorLog.WriteError("Unable to open %s", path);
        return false;
    }
    // Manufacturer, version, encoding, bits per pixel, then the window: x and y minimum,
    // x and y maximum.
    unsigned char header[12];
    if (!file.ReadAll(header, sizeof header) || header[0] != 10 || header[1] != 5) {
        errorLog.WriteError("%s is not a legal .PCX file", path);
        return false;
    }
    const std::uint32_t xMin = LittleEndian16(header + 4);
    const std::uint32_t yMin = LittleEndian16(header + 6);
    const std::uint32_t xMax = LittleEndian16(header + 8);
    const std::uint32_t yMax = LittleEndian16(header + 10);
    if (xMax < xMin || yMax < yMin) {
        errorLog.WriteError(
            "%s is not a legal .PCX file - its window's maximum is below its minimum", path);
        return false;
    }
    width = xMax - xMin + 1;
    height = yMax - yMin + 1;

    const std::uint64_t count = std::uint64_t{width} * height;
    if (count > SIZE_MAX) {
        errorLog.WriteError("Unable to allocate %" PRIu64 " bytes for the image data of %s", count,
                            path);
        return false;
    }
    // Refused before allocating: data too short for the picture cannot fill it anyway.
    const std::int64_t fileSize = file.Size();
    if (fileSize >= 0 &&
        count > MostIndicesFrom(fileSize > headerSize ? fileSize - headerSize : 0)) {
        errorLog.WriteError("Could not read %s image data", path);
        return false;
    }
    ScratchBlock indices;
    if (!indices.Allocate(count)) {
        errorLog.WriteError("Unable to allocate %" PRIu64 " bytes for the image data of %s", count,
                            path);
        return false;
    }
    if (!file.SeekTo(headerSize) || !DecodeIndices(file.Stream(), indices.Bytes(), count)) {
        errorLog.WriteError("Could not read %s image data", path);
        return false;
    }

    // A file too short to hold the trailer has no marker: it shows as -1.
    int marker = EOF;
    if ((fileSize < 0 || fileSize >= paletteSize + 1) &&
        std::fseek(file.Stream(), -static_cast<long>(paletteSize + 1), SEEK_END) == 0) {
        marker = std::getc(file.Stream());
    }
    if (marker != paletteMarker) {
        errorLog.WriteError(
            "%s is not a legal .PCX file - the palette data has an illegal header, %d", path,
            marker);
        return false;
    }
    // The marker sits 768 bytes before the end, so the palette is whole; zeros guard the
    // case of a file that shrinks while it is read.
    unsigned char palette[paletteSize] = {};
    static_cast<void>(std::fread(palette, 1, sizeof palette, file.Stream()));
    file.Close();

    unsigned char* block = AllocateBlock(MultiplySizes(count, 3));
    if (block == nullptr) {
        errorLog.WriteError("Unable to allocate memory for the expanded data of %s", path);
        return false;
    }
    // Stored rows run top down; the block starts with the bottom row.
    for (std::uint64_t r = 0; r < height; ++r) {
        const unsigned char* source = indices.Bytes() + (height - 1 - r) * width;
        unsigned char* out = block + r * width * 3;
        for (std::uint64_t x = 0; x < width; ++x) {
            const unsigned char* entry = palette + 3u * source[x];
            out[3 * x + 0] = entry[0];
            out[3 * x + 1] = entry[1];
            out[3 * x + 2] = entry[2];
        }
    }
    pixels = block;
    errorLog.WriteSuccess("Loaded %s correctly.", path);
    return true;
}
