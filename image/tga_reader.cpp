// Truevision TGA: uncompressed and run-length true colour of 24 or 32 bits, and uncompressed
// 8-bit colour-mapped pictures with a 256-entry 24-bit map.
#include <algorithm>
#include <cstring>

#include "image/image.h"
#include "image/reader_io.h"
#include "image/tga_signatures.h"
#include "platform/error_log.h"

namespace {

const unsigned tgaHeaderSize = 18;
const unsigned colourMapSize = 256 * 3;

// The 12-byte block must be the reader's own signature; then the 6 bytes of width, height,
// depth and descriptor follow.
bool ReadHeader(InputFile& file, const char* path, const unsigned char* signature,
                unsigned char (&sizes)[6]) {
    unsigned char block[tgaSignatureLength];
    if (!file.ReadAll(block, sizeof block) || std::memcmp(block, signature, sizeof block) != 0 ||
        !file.ReadAll(sizes, sizeof sizes)) {
        file.Close();
        errorLog.WriteError("Could not load %s correctly, general failure.", path);
        return false;
    }
    return true;
}

// The header steps every TGA reader takes once its loading line is written: the file must be
// open, the 12-byte block its own signature; width, height and depth are stored as soon as
// the 6-byte block has been read.
bool ReadFields(Image& image, InputFile& file, const char* path, const unsigned char* signature) {
    if (!file.IsOpen()) {
        errorLog.WriteError("%s does not exist.", path);
        return false;
    }
    unsigned char sizes[6];
    if (!ReadHeader(file, path, signature, sizes))
        return false;
    image.width = LittleEndian16(sizes + 0);
    image.height = LittleEndian16(sizes + 2);
    image.bitsPerPixel = sizes[4];
    return true;
}

// The size and depth test of the true-colour readers; on success the format is set and b is
// the bytes per pixel.
bool AcceptTrueColour(Image& image, InputFile& file, const char* path, unsigned& b) {
    if (image.width == 0 || image.height == 0 ||
        (image.bitsPerPixel != 24 && image.bitsPerPixel != 32)) {
        file.Close();
        errorLog.WriteError(
            "%s's height or width is less than zero, or the TGA is not 24 or 32 bpp.", path);
        return false;
    }
    image.format = image.bitsPerPixel == 24 ? GL_RGB : GL_RGBA;
    b = image.bitsPerPixel / 8;
    return true;
}

// The most pixels that bytes of packets can deliver: a run packet of 1 + b bytes holds at
// most 128, and no packet does better per byte.
std::uint64_t MostPixelsFrom(std::uint64_t bytes, unsigned b) {
    if (bytes == UINT64_MAX)
        return UINT64_MAX;
    return (bytes / (1 + b) + 1) * 128;
}

// Decodes total pixels of b bytes into out, red first; with out null the packets are only
// walked (to find where a stream that cannot be long enough gives out). Logs its failure.
bool DecodePackets(FILE* stream, unsigned char* out, std::uint64_t total, unsigned b,
                   const char* path) {
    unsigned char scratch[4];
    std::uint64_t stored = 0;
    while (stored < total) {
        int h = std::getc(stream);
        if (h == EOF) {
            errorLog.WriteError("Could not read RLE chunk header");
            return false;
        }
        const bool run = h >= 128;
        const unsigned count = run ? static_cast<unsigned>(h) - 127 : static_cast<unsigned>(h) + 1;
        for (unsigned i = 0; i < count; ++i) {
            // A raw packet reads every pixel, a run packet its one value.
            if ((!run || i == 0) && std::fread(scratch, 1, b, stream) != b) {
                errorLog.WriteError("Unable to read %s image data", path);
                return false;
            }
            if (stored == total) {
                errorLog.WriteError("Too many pixels read");
                return false;
            }
            if (out != nullptr) {
                unsigned char* pixel = out + stored * b;
                pixel[0] = scratch[2];
                pixel[1] = scratch[1];
                pixel[2] = scratch[0];
                if (b == 4)
                    pixel[3] = scratch[3];
            }
            ++stored;
        }
    }
    return true;
}

} // namespace

bool Image::LoadUncompressedTGA(const char* path) {
    errorLog.WriteSuccess("Loading %s in LoadUncompressedTGA()", path);
    InputFile file(path);
    unsigned b = 0;
    if (!ReadFields(*this, file, path, tgaUncompressedSignature) ||
        !AcceptTrueColour(*this, file, path, b))
        return false;
    const std::uint64_t size = std::uint64_t{width} * height * b;
    unsigned char* block =
        ReadPixelBlock(file, path, size, "Unable to allocate memory for %s image");
    if (block == nullptr)
        return false;
    file.Close();
    for (std::uint64_t o = 0; o < size; o += b)
        std::swap(block[o], block[o + 2]);
    pixels = block;
    errorLog.WriteSuccess("Loaded %s correctly.", path);
    return true;
}

bool Image::LoadCompressedTGA(const char* path) {
    errorLog.WriteSuccess("Loading %s in LoadCompressedTGA()", path);
    InputFile file(path);
    unsigned b = 0;
    if (!ReadFields(*this, file, path, tgaCompressedSignature) ||
        !AcceptTrueColour(*this, file, path, b))
        return false;
    const std::uint64_t total = std::uint64_t{width} * height;
    const std::uint64_t size = total * b;
    if (size > SIZE_MAX) {
        errorLog.WriteError("Unable to allocate memory for %s image", path);
        return false;
    }
    // Packets too few for the picture are walked without a block, so a short file with a
    // huge header reports how its data ends instead of reserving memory it cannot fill.
    if (total > MostPixelsFrom(file.BytesLeft(), b)) {
        if (!DecodePackets(file.Stream(), nullptr, total, b, path))
            return false;
        if (!file.SeekTo(tgaHeaderSize)) {
            errorLog.WriteError("Unable to read %s image data", path);
            return false;
        }
    }
    unsigned char* block = AllocateBlock(size);
    if (block == nullptr) {
        errorLog.WriteError("Unable to allocate memory for %s image", path);
        return false;
    }
    if (!DecodePackets(file.Stream(), block, total, b, path)) {
        ReleaseBlock(block);
        return false;
    }
    file.Close();
    pixels = block;
    errorLog.WriteSuccess("Loaded %s correctly.", path);
    return true;
}

bool Image::LoadUncompressed8BitTGA(const char* path) {
    errorLog.WriteSuccess("Loading %s in LoadUncompressed8BitTGA()", path);
    InputFile file(path);
    if (!ReadFields(*this, file, path, tgaColourMappedSignature))
        return false;

    if (width == 0 || height == 0 || bitsPerPixel != 8) {
        file.Close();
        errorLog.WriteError("%s's height or width is less than zero, or the TGA is not 8 bpp.",
                            path);
        return false;
    }
    format = GL_RGB;

    ScratchBlock map;
    if (!map.Allocate(colourMapSize)) {
        errorLog.WriteError("Unable to allocate memory for palette");
        return false;
    }
    // A file that ends inside its map or its indices is refused rather than guessed at.
    if (!file.ReadAll(map.Bytes(), colourMapSize)) {
        errorLog.WriteError("Could not read %s image data", path);
        return false;
    }
    const std::uint64_t count = std::uint64_t{width} * height;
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

    unsigned char* block = AllocateBlock(MultiplySizes(count, 3));
    if (block == nullptr) {
        errorLog.WriteError("Unable to allocate memory for %s", path);
        return false;
    }
    const unsigned char* colours = map.Bytes();
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* entry = colours + 3u * indices.Bytes()[i];
        block[3 * i + 0] = entry[2];
        block[3 * i + 1] = entry[1];
        block[3 * i + 2] = entry[0];
    }
    pixels = block;
    errorLog.WriteSuccess("Loaded %s correctly.", path);
    return true;
}
