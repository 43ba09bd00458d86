// The first 12 bytes of the three kinds of TGA file the readers accept.
#ifndef LUMIVANE_IMAGE_TGA_SIGNATURES_H
#define LUMIVANE_IMAGE_TGA_SIGNATURES_H

const unsigned tgaSignatureLength = 12;
// Uncompressed true colour (image type 2), no image ID, no colour map, origin 0, 0.
const unsigned char tgaUncompressedSignature[tgaSignatureLength] = {0, 0, 2, 0, 0, 0,
                                                                    0, 0, 0, 0, 0, 0};
// Run-length true colour (image type 10).
const unsigned char tgaCompressedSignature[tgaSignatureLength] = {0, 0, 10, 0, 0, 0,
                                                                  0, 0, 0,  0, 0, 0};
// Colour-mapped (type 1) with 256 entries of 24 bits.
const unsigned char tgaColourMappedSignature[tgaSignatureLength] = {0, 1,  1, 0, 0, 0,
                                                                    1, 24, 0, 0, 0, 0};

#endif
