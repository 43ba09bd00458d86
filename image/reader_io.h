// What the picture readers share: the file they read, their scratch blocks, and the checked
// size arithmetic that keeps a hostile header from wrapping a size or asking for the impossible.
#ifndef LUMIVANE_IMAGE_READER_IO_H
#define LUMIVANE_IMAGE_READER_IO_H

#include <cstdint>
#include <cstdio>

// Null when size does not fit the address space or the allocator has nothing to give;
// a size of 0 still yields a block, so null always means failure.
unsigned char* AllocateBlock(std::uint64_t size);
void ReleaseBlock(unsigned char* block);

// Product of two sizes, saturated at UINT64_MAX so an overflow can only look too large.
std::uint64_t MultiplySizes(std::uint64_t a, std::uint64_t b);

std::uint16_t LittleEndian16(const unsigned char* bytes);
std::uint32_t LittleEndian32(const unsigned char* bytes);

// A file opened for binary reading, closed when it goes out of scope at the latest.
class InputFile {
  public:
    explicit InputFile(const char* path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return stream != nullptr; }
    FILE* Stream() const { return stream; }
    void Close();
    // Reads up to count bytes; true only when all of them arrived.
    bool ReadAll(void* into, std::uint64_t count);
    // Bytes between the read position and the end of the file; UINT64_MAX when the
    // stream cannot tell (for example a file too large for the C library's offsets).
    std::uint64_t BytesLeft();
    // Bytes in the whole file, or -1 when unknown.
    std::int64_t Size();
    // Seeks to an absolute offset; false when it cannot be reached.
    bool SeekTo(std::uint64_t offset);

  private:
    FILE* stream;
};

// The whole pixel block of size bytes, read from the file's current position into a new
// block; null after a logged failure. A size that cannot be allocated is logged with
// allocationFailure (a format taking the path); a file too short for the block, which is
// refused before anything is allocated, with "Could not read %s image data".
unsigned char* ReadPixelBlock(InputFile& file, const char* path, std::uint64_t size,
                              const char* allocationFailure);

// A reader's own working block, released however the reader leaves.
class ScratchBlock {
  public:
    ScratchBlock() = default;
    ~ScratchBlock() { ReleaseBlock(bytes); }
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;

    // False when the block could not be had.
    bool Allocate(std::uint64_t size) {
        bytes = AllocateBlock(size);
        return bytes != nullptr;
    }
    unsigned char* Bytes() const { return bytes; }

  private:
    unsigned char* bytes = nullptr;
};

#endif
