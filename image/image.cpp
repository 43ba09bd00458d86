/*
 * Chooses the reader for a picture file and releases the decoded block. Load empties the record,
 * then goes by the end of the path; BMP and TGA paths take a second step that reads the header and
 * closes the file before a reader opens the same path afresh. The readers set pixels last, so a
 * failed Load leaves it null even where width or height is already filled in.
 */
#include "image/image.h"

#include <cstring>

#include "image/reader_io.h"
#include "image/tga_signatures.h"
#include "platform/error_log.h"

Image::~Image() {
    ReleasePixels();
}

void Image::ReleasePixels() {
    ReleaseBlock(pixels);
    // Null here lets a later Load or the destructor release again without freeing the block twice.
    pixels = nullptr;
}

bool Image::Load(const char* path) {
    // The readers overwrite pixels without releasing it, so the old block has to go first.
    ReleasePixels();
    bitsPerPixel = 0;
    width = 0;
    height = 0;
    format = 0;

    if (path == nullptr)
        path = "";
    // Only the three characters before the terminating zero count; a shorter name matches
    // nothing and nothing before its start is looked at.
    std::size_t length = std::strlen(path);
    // No dot is needed: "xbmp" ends in "bmp" and matches, while "x.Bmp" does not, as mixed case is
    // never compared.
    const char* ending = length >= 3 ? path + length - 3 : nullptr;
    if (ending != nullptr) {
        if (std::strcmp(ending, "BMP") == 0 || std::strcmp(ending, "bmp") == 0)
            return LoadBmpFile(path);
        if (std::strcmp(ending, "PCX") == 0 || std::strcmp(ending, "pcx") == 0)
            return LoadPCX(path);
        if (std::strcmp(ending, "TGA") == 0 || std::strcmp(ending, "tga") == 0)
            return LoadTgaFile(path);
    }
    errorLog.WriteError("%s does not end in \".tga\", \".bmp\" or \"pcx\"", path);
    return false;
}

bool Image::LoadBmpFile(const char* path) {
    InputFile file(path);
    if (!file.IsOpen()) {
        errorLog.WriteError("Unable to open %s", path);
        return false;
    }
    // A file too short for both headers is no bitmap either.
    unsigned char headers[14 + 40];
    bool complete = file.ReadAll(headers, sizeof headers);
    file.Close();
    if (!complete || headers[0] != 'B' || headers[1] != 'M') {
        errorLog.WriteError("%s is not a legal .BMP", path);
        return false;
    }
    // The depth sits 14 bytes into the info header, at byte 28 of the file: 24 then 0 gives 24.
    switch (LittleEndian16(headers + 14 + 14)) {
    case 24:
        return Load24bitBMP(path);
    case 8:
        return Load8bitBMP(path);
    default:
        errorLog.WriteError("%s has an unknown bpp", path);
        return false;
    }
}

bool Image::LoadTgaFile(const char* path) {
    InputFile file(path);
    if (!file.IsOpen()) {
        errorLog.WriteError("%s does not exist", path);
        return false;
    }
    unsigned char header[tgaSignatureLength];
    bool complete = file.ReadAll(header, sizeof header);
    file.Close();
    // A short file equals no signature; the readers refuse it again on their own.
    if (complete) {
        if (std::memcmp(header, tgaUncompressedSignature, sizeof header) == 0)
            return LoadUncompressedTGA(path);
        if (std::memcmp(header, tgaCompressedSignature, sizeof header) == 0)
            return LoadCompressedTGA(path);
        if (std::memcmp(header, tgaColourMappedSignature, sizeof header) == 0)
            return LoadUncompressed8BitTGA(path);
    }
    errorLog.WriteError("%s is not a recognised type of TGA", path);
    return false;
}
