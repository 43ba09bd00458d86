// The PCX reader: the window, the run-length stream and its limits, the rows turned bottom
// first, the palette, and every refusal with the fields it leaves behind.
#include "image/image_test_support.h"

namespace {

using fixtures::Join;
using fixtures::Pcx;

// Palette entry k is red k, green 255 - k, blue k ^ 0xAA, so a pixel shows its index.
Bytes Palette() {
    Bytes palette;
    for (unsigned k = 0; k < 256; ++k)
        palette.insert(palette.end(),
                       {static_cast<unsigned char>(k), static_cast<unsigned char>(255 - k),
                        static_cast<unsigned char>(k ^ 0xAA)});
    return palette;
}

Bytes Expanded(const Bytes& indices) {
    Bytes out;
    for (unsigned char k : indices)
        out.insert(out.end(),
                   {k, static_cast<unsigned char>(255 - k), static_cast<unsigned char>(k ^ 0xAA)});
    return out;
}

TEST_F(ImageTest, PcxDecodesRunsAndTurnsRowsBottomFirst) {
    struct Case {
        const char* what;
        std::uint16_t xMin, yMin, xMax, yMax;
        Bytes stream;
        Bytes blockIndices; // in the block's order: bottom row first
    };
    // clang-format off
    const Case cases[] = {
        {"a run then a single index", 0, 0, 3, 0, {0xC3, 5, 7}, {5, 5, 5, 7}},
        {"a count of 0 stores nothing", 0, 0, 3, 0, {0xC0, 9, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"indices of 192 and above come from runs", 0, 0, 2, 0, {0xC1, 200, 0xC2, 255}, {200, 255, 255}},
        {"a run past the end is cut there", 0, 0, 3, 0, {1, 0xFF, 7}, {1, 7, 7, 7}},
        {"the top stored row becomes the last", 0, 0, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"a run may cross a row", 0, 0, 1, 1, {0xC3, 9, 4}, {9, 4, 9, 9}},
        {"the window need not start at 0", 10, 20, 11, 20, {6, 7}, {6, 7}},
        // Odd rows stored with a filler byte each: the stream is taken as width x height
        // indices, so each later row is shifted by the fillers before it.
        {"fillers are not skipped", 0, 0, 2, 1, {1, 2, 3, 0, 4, 5, 6, 0}, {0, 4, 5, 1, 2, 3}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("p.pcx", Pcx(c.xMin, c.yMin, c.xMax, c.yMax, c.stream, Palette()));
        Image image;
        ASSERT_TRUE(image.Load("p.pcx"));
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(c.xMax - c.xMin + 1));
        EXPECT_EQ(image.height, static_cast<std::uint32_t>(c.yMax - c.yMin + 1));
        EXPECT_EQ(image.bitsPerPixel, 24u);
        EXPECT_EQ(image.format, static_cast<GLenum>(GL_RGB));
        EXPECT_EQ(PixelsOf(image, c.blockIndices.size() * 3), Expanded(c.blockIndices));
    }
}

// The palette is already red, green, blue; the encoding and depth bytes are not tested.
TEST_F(ImageTest, PcxPaletteIsRedGreenBlue) {
    Bytes palette(768, 0);
    palette[3 * 4 + 0] = 0x0A;
    palette[3 * 4 + 1] = 0x0B;
    palette[3 * 4 + 2] = 0x0C;
    Bytes file = Pcx(0, 0, 0, 0, {4}, palette);
    file[2] = 0x77;
    file[3] = 0x77;
    Write("p.pcx", file);
    Image image;
    ASSERT_TRUE(image.Load("p.pcx"));
    EXPECT_EQ(PixelsOf(image, 3), (Bytes{0x0A, 0x0B, 0x0C}));
}

TEST_F(ImageTest, PcxRefusals) {
    const Reader load = &Image::Load;
    Bytes version3 = Pcx(0, 0, 0, 0, {1}, {}, 12, 3);
    Bytes maker = Pcx(0, 0, 0, 0, {1}, {});
    maker[0] = 11;
    Bytes noTrailer = Bytes(128, 0);
    noTrailer[0] = 10;
    noTrailer[1] = 5;
    noTrailer[8] = 3; // 4 x 1
    noTrailer.insert(noTrailer.end(), {1, 2, 3, 4});
    // clang-format off
    const std::vector<Refusal> cases = {
        {"v3.pcx", version3, load, {"<-> Loading v3.pcx in LoadPCX()", "<!> v3.pcx is not a legal .PCX file"}, 24, 0, 0, GL_RGB},
        {"maker.pcx", maker, load, {"<-> Loading maker.pcx in LoadPCX()", "<!> maker.pcx is not a legal .PCX file"}, 24, 0, 0, GL_RGB},
        // Files that end inside the first 4 bytes or the window.
        {"cut.pcx", {10}, load, {"<-> Loading cut.pcx in LoadPCX()", "<!> cut.pcx is not a legal .PCX file"}, 24, 0, 0, GL_RGB},
        {"cut.pcx", Bytes(maker.begin() + 0, maker.begin() + 11), &Image::LoadPCX, {"<-> Loading cut.pcx in LoadPCX()", "<!> cut.pcx is not a legal .PCX file"}, 24, 0, 0, GL_RGB},
        // A window whose maximum is below its minimum, in either direction.
        {"x.pcx", Pcx(5, 0, 4, 0, {1}, {}), load, {"<-> Loading x.pcx in LoadPCX()", "<!> x.pcx is not a legal .PCX file - its window's maximum is below its minimum"}, 24, 0, 0, GL_RGB},
        {"y.pcx", Pcx(0, 1, 0, 0, {1}, {}), load, {"<-> Loading y.pcx in LoadPCX()", "<!> y.pcx is not a legal .PCX file - its window's maximum is below its minimum"}, 24, 0, 0, GL_RGB},
        // Streams that end before width x height indices: at a byte, at a run's value, and
        // far too short for a huge window.
        {"end.pcx", Join(Bytes(noTrailer.begin(), noTrailer.begin() + 128), {0xC2, 1}), load, {"<-> Loading end.pcx in LoadPCX()", "<!> Could not read end.pcx image data"}, 24, 4, 1, GL_RGB},
        {"end.pcx", Join(Bytes(noTrailer.begin(), noTrailer.begin() + 128), {1, 2, 0xC2}), load, {"<-> Loading end.pcx in LoadPCX()", "<!> Could not read end.pcx image data"}, 24, 4, 1, GL_RGB},
        {"vast.pcx", Pcx(0, 0, 0xFFFF, 0xFFFF, {0xFF, 1}, {}), load, {"<-> Loading vast.pcx in LoadPCX()", "<!> Could not read vast.pcx image data"}, 24, 65536, 65536, GL_RGB},
        // A wrong marker shows its value; a file too short for the trailer shows -1.
        {"mark.pcx", Pcx(0, 0, 3, 0, {1, 2, 3, 4}, {}, 10), load, {"<-> Loading mark.pcx in LoadPCX()", "<!> mark.pcx is not a legal .PCX file - the palette data has an illegal header, 10"}, 24, 4, 1, GL_RGB},
        {"trail.pcx", noTrailer, load, {"<-> Loading trail.pcx in LoadPCX()", "<!> trail.pcx is not a legal .PCX file - the palette data has an illegal header, -1"}, 24, 4, 1, GL_RGB},
    };
    // clang-format on
    ExpectRefusals(cases);
}

} // namespace
