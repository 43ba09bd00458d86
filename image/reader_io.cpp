/*
 * Gives the picture readers their memory blocks, little-endian fields and file access. Sizes
 * travel as 64-bit values and are checked before they are narrowed for the C library. An unknown
 * file length shows as -1 from Size and as UINT64_MAX from BytesLeft, so length checks then pass
 * and the read itself decides. The methods that use the stream need it open.
 */
#include "image/reader_io.h"

#include "platform/error_log.h"

#include <climits>
#include <cstdlib>

unsigned char* AllocateBlock(std::uint64_t size) {
    if (size > SIZE_MAX)
        return nullptr;
    // malloc(0) may give null; one byte keeps null meaning failure only.
    return static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size)));
}

void ReleaseBlock(unsigned char* block) {
    std::free(block);
}

std::uint64_t MultiplySizes(std::uint64_t a, std::uint64_t b) {
    // Dividing finds the overflow before it happens: with both sizes 2^32 the limit is 2^32 - 1,
    // so the result saturates.
    if (a != 0 && b > UINT64_MAX / a)
        return UINT64_MAX;
    return a * b;
}

std::uint16_t LittleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    // Without the casts, a top byte of 128 or more would be shifted into the sign bit of an int.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

InputFile::InputFile(const char* path)
    : stream(path != nullptr ? std::fopen(path, "rb") : nullptr) {}

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    if (stream != nullptr) {
        std::fclose(stream);
        // Readers close early and the destructor closes again; null makes the second call do
        // nothing.
        stream = nullptr;
    }
}

bool InputFile::ReadAll(void* into, std::uint64_t count) {
    if (count > SIZE_MAX)
        return false;
    std::size_t wanted = static_cast<std::size_t>(count);
    return std::fread(into, 1, wanted, stream) == wanted;
}

std::int64_t InputFile::Size() {
    long here = std::ftell(stream);
    if (here < 0)
        return -1;
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(stream);
    // Puts the read position back, which BytesLeft and the readers rely on.
    if (std::fseek(stream, here, SEEK_SET) != 0)
        return -1;
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

std::uint64_t InputFile::BytesLeft() {
    long here = std::ftell(stream);
    std::int64_t size = Size();
    if (here < 0 || size < 0)
        return UINT64_MAX;
    return size > here ? static_cast<std::uint64_t>(size - here) : 0;
}

bool InputFile::SeekTo(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(LONG_MAX))
        return false;
    // fseek may accept an offset past the end, so success does not prove that data is there.
    return std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

unsigned char* ReadPixelBlock(InputFile& file, const char* path, std::uint64_t size,
                              const char* allocationFailure) {
    // Tested before the length, so a size beyond the address space is logged as an allocation
    // failure.
    if (size > SIZE_MAX) {
        errorLog.WriteError(allocationFailure, path);
        return nullptr;
    }
    if (size > file.BytesLeft()) {
        errorLog.WriteError("Could not read %s image data", path);
        return nullptr;
    }
    unsigned char* block = AllocateBlock(size);
    if (block == nullptr) {
        errorLog.WriteError(allocationFailure, path);
        return nullptr;
    }
    if (!file.ReadAll(block, size)) {
        ReleaseBlock(block);
        errorLog.WriteError("Could not read %s image data", path);
        return nullptr;
    }
    // The caller now owns the block and must release it or store it in pixels.
    return block;
}
