// A decoded picture: one block of pixel bytes ready for glTexImage2D or glTexImage1D, with
// the width, height and GL pixel format that go with it, and the readers that fill it.
#ifndef LUMIVANE_IMAGE_IMAGE_H
#define LUMIVANE_IMAGE_IMAGE_H

#include <windows.h>

#include <GL/gl.h>

#include <cstdint>

class Image {
  public:
    // The decoded pixels (owned); null when the record holds no picture.
    unsigned char* pixels = nullptr;
    // 24 for BMP and PCX pictures; the file's own depth (8, 24 or 32) for TGA pictures.
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // GL_RGB or GL_RGBA; 0 in an empty record.
    GLenum format = 0;

    Image() = default;
    ~Image();
    // The record owns its block: a copy would release it twice.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Clears the record and picks a reader from the last three characters of path.
    bool Load(const char* path);
    // Look into a file's header and hand it to the matching reader.
    bool LoadBmpFile(const char* path);
    bool LoadTgaFile(const char* path);

    bool Load24bitBMP(const char* path);
    bool Load8bitBMP(const char* path);
    bool LoadPCX(const char* path);
    bool LoadUncompressedTGA(const char* path);
    bool LoadCompressedTGA(const char* path);
    bool LoadUncompressed8BitTGA(const char* path);

  private:
    void ReleasePixels();
};

#endif
