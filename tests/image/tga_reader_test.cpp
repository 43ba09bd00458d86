// The three TGA readers: channel order, run-length packets and their limits, the colour map,
// and every refusal with the fields it leaves behind.
#include "image/image_test_support.h"

namespace {

using fixtures::Join;
using fixtures::Tga;
using fixtures::tgaColourMapped;
using fixtures::tgaCompressed;
using fixtures::tgaUncompressed;

Bytes Repeat(const Bytes& unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

TEST_F(ImageTest, TgaTrueColourLoads) {
    struct Case {
        const char* what;
        Bytes file;
        std::uint32_t depth;
        GLenum format;
        Bytes pixels;
    };
    // clang-format off
    const Case cases[] = {
        {"24-bit", Tga(tgaUncompressed, 2, 1, 24, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}), 24, GL_RGB, {0x30, 0x20, 0x10, 0x60, 0x50, 0x40}},
        {"32-bit keeps alpha last", Tga(tgaUncompressed, 1, 1, 32, {1, 2, 3, 4}), 32, GL_RGBA, {3, 2, 1, 4}},
        // Rows in stored order whatever the descriptor says; bytes after the data are unread.
        {"top-left origin and a footer", Join(Tga(tgaUncompressed, 1, 2, 24, {1, 2, 3, 4, 5, 6}), {9, 9}), 24, GL_RGB, {3, 2, 1, 6, 5, 4}},
        {"a run of 2, then a raw packet of 1", Tga(tgaCompressed, 3, 1, 24, {0x81, 1, 2, 3, 0x00, 4, 5, 6}), 24, GL_RGB, {3, 2, 1, 3, 2, 1, 6, 5, 4}},
        {"32-bit runs keep alpha", Tga(tgaCompressed, 2, 1, 32, {0x80, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}), 32, GL_RGBA, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"a packet crosses rows", Tga(tgaCompressed, 2, 2, 24, {0x00, 1, 2, 3, 0x82, 4, 5, 6}), 24, GL_RGB, {3, 2, 1, 6, 5, 4, 6, 5, 4, 6, 5, 4}},
        {"bytes after the last packet", Join(Tga(tgaCompressed, 1, 1, 24, {0x80, 1, 2, 3}), {0xFF, 0xFF}), 24, GL_RGB, {3, 2, 1}},
        // The packet limits: 0xFF a run of 128, 0x7F a raw packet of 128.
        {"0xFF is a run of 128", Tga(tgaCompressed, 128, 1, 24, {0xFF, 1, 2, 3}), 24, GL_RGB, Repeat({3, 2, 1}, 128)},
        {"0x7F is a raw packet of 128", Tga(tgaCompressed, 64, 2, 24, Join({0x7F}, Repeat({1, 2, 3}, 128))), 24, GL_RGB, Repeat({3, 2, 1}, 128)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.file;
        file[17] = 0x28; // top-left origin and 8 alpha bits: neither is consulted
        Write("p.tga", file);
        Image image;
        ASSERT_TRUE(image.Load("p.tga"));
        EXPECT_EQ(image.bitsPerPixel, c.depth);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(PixelsOf(image, c.pixels.size()), c.pixels);
    }
}

TEST_F(ImageTest, TgaColourMapExpandsIndices) {
    Bytes map = fixtures::TgaMap();
    map[0] = 0x0A;
    map[1] = 0x0B;
    map[2] = 0x0C;
    Write("m.tga", Join(Tga(tgaColourMapped, 3, 1, 8, map), {0, 255, 1}));
    Image image;
    ASSERT_TRUE(image.Load("m.tga"));
    EXPECT_EQ(image.bitsPerPixel, 8u);
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_RGB));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 1u);
    // Entry 255 of the map is blue 255, green 0, red 0xAA; entry 1 blue 1, green 254, red 0x54.
    EXPECT_EQ(PixelsOf(image, 9), (Bytes{0x0C, 0x0B, 0x0A, 0xAA, 0, 255, 0x54, 254, 1}));
}

TEST_F(ImageTest, TgaRefusals) {
    const Reader load = &Image::Load;
    const Reader raw = &Image::LoadUncompressedTGA;
    const Reader rle = &Image::LoadCompressedTGA;
    const Reader mapped = &Image::LoadUncompressed8BitTGA;
    Bytes rgb = Tga(tgaUncompressed, 2, 1, 24, {1, 2, 3, 4, 5, 6});
    Bytes map = Tga(tgaColourMapped, 2, 2, 8, fixtures::TgaMap());
    // clang-format off
    const std::vector<Refusal> cases = {
        // The readers' own open failure has a full stop.
        {"gone.tga", {}, raw, {"<-> Loading gone.tga in LoadUncompressedTGA()", "<!> gone.tga does not exist."}, 0, 0, 0, 0},
        {"gone.tga", {}, rle, {"<-> Loading gone.tga in LoadCompressedTGA()", "<!> gone.tga does not exist."}, 0, 0, 0, 0},
        {"gone.tga", {}, mapped, {"<-> Loading gone.tga in LoadUncompressed8BitTGA()", "<!> gone.tga does not exist."}, 0, 0, 0, 0},
        // Short headers and someone else's signature: general failure.
        {"h.tga", Bytes(rgb.begin(), rgb.begin() + 11), raw, {"<-> Loading h.tga in LoadUncompressedTGA()", "<!> Could not load h.tga correctly, general failure."}, 0, 0, 0, 0},
        {"h.tga", Bytes(rgb.begin(), rgb.begin() + 17), raw, {"<-> Loading h.tga in LoadUncompressedTGA()", "<!> Could not load h.tga correctly, general failure."}, 0, 0, 0, 0},
        {"h.tga", rgb, rle, {"<-> Loading h.tga in LoadCompressedTGA()", "<!> Could not load h.tga correctly, general failure."}, 0, 0, 0, 0},
        {"h.tga", rgb, mapped, {"<-> Loading h.tga in LoadUncompressed8BitTGA()", "<!> Could not load h.tga correctly, general failure."}, 0, 0, 0, 0},
        // Sizes and depths: the fields are stored before the test, the format only after it.
        {"d.tga", Tga(tgaUncompressed, 3, 2, 16, Bytes(12, 0)), load, {"<-> Loading d.tga in LoadUncompressedTGA()", "<!> d.tga's height or width is less than zero, or the TGA is not 24 or 32 bpp."}, 16, 3, 2, 0},
        {"d.tga", Tga(tgaUncompressed, 0, 2, 24, {}), load, {"<-> Loading d.tga in LoadUncompressedTGA()", "<!> d.tga's height or width is less than zero, or the TGA is not 24 or 32 bpp."}, 24, 0, 2, 0},
        {"d.tga", Tga(tgaCompressed, 1, 0, 32, {}), load, {"<-> Loading d.tga in LoadCompressedTGA()", "<!> d.tga's height or width is less than zero, or the TGA is not 24 or 32 bpp."}, 32, 1, 0, 0},
        {"d.tga", Tga(tgaColourMapped, 1, 1, 24, fixtures::TgaMap()), load, {"<-> Loading d.tga in LoadUncompressed8BitTGA()", "<!> d.tga's height or width is less than zero, or the TGA is not 8 bpp."}, 24, 1, 1, 0},
        // Data that ends early.
        {"s.tga", Bytes(rgb.begin(), rgb.end() - 1), load, {"<-> Loading s.tga in LoadUncompressedTGA()", "<!> Could not read s.tga image data"}, 24, 2, 1, GL_RGB},
        {"s.tga", Tga(tgaUncompressed, 0xFFFF, 0xFFFF, 32, {1, 2, 3, 4}), load, {"<-> Loading s.tga in LoadUncompressedTGA()", "<!> Could not read s.tga image data"}, 32, 0xFFFF, 0xFFFF, GL_RGBA},
        {"r.tga", Tga(tgaCompressed, 2, 1, 24, {0x80, 1, 2, 3}), load, {"<-> Loading r.tga in LoadCompressedTGA()", "<!> Could not read RLE chunk header"}, 24, 2, 1, GL_RGB},
        {"r.tga", Tga(tgaCompressed, 2, 1, 24, {0x01, 1, 2, 3, 4, 5}), load, {"<-> Loading r.tga in LoadCompressedTGA()", "<!> Unable to read r.tga image data"}, 24, 2, 1, GL_RGB},
        {"r.tga", Tga(tgaCompressed, 2, 1, 32, {0x81, 1, 2, 3}), load, {"<-> Loading r.tga in LoadCompressedTGA()", "<!> Unable to read r.tga image data"}, 32, 2, 1, GL_RGBA},
        // A huge picture from a few bytes fails the same way, without reserving its block.
        {"r.tga", Tga(tgaCompressed, 0xFFFF, 0xFFFF, 32, {0xFF, 1, 2, 3, 4}), load, {"<-> Loading r.tga in LoadCompressedTGA()", "<!> Could not read RLE chunk header"}, 32, 0xFFFF, 0xFFFF, GL_RGBA},
        {"r.tga", Tga(tgaCompressed, 0xFFFF, 0xFFFF, 24, {0x7F, 1, 2}), load, {"<-> Loading r.tga in LoadCompressedTGA()", "<!> Unable to read r.tga image data"}, 24, 0xFFFF, 0xFFFF, GL_RGB},
        // One pixel too many, from a run and from a raw packet, even with bytes to spare.
        {"t.tga", Tga(tgaCompressed, 127, 1, 24, {0xFF, 1, 2, 3}), load, {"<-> Loading t.tga in LoadCompressedTGA()", "<!> Too many pixels read"}, 24, 127, 1, GL_RGB},
        {"t.tga", Tga(tgaCompressed, 3, 1, 24, {0x80, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 1, 1, 1, 0x80}), load, {"<-> Loading t.tga in LoadCompressedTGA()", "<!> Too many pixels read"}, 24, 3, 1, GL_RGB},
        // A colour-mapped file that ends inside its map or its indices.
        {"m.tga", Bytes(map.begin(), map.end() - 1), load, {"<-> Loading m.tga in LoadUncompressed8BitTGA()", "<!> Could not read m.tga image data"}, 8, 2, 2, GL_RGB},
        {"m.tga", Join(map, {1, 2, 3}), load, {"<-> Loading m.tga in LoadUncompressed8BitTGA()", "<!> Could not read m.tga image data"}, 8, 2, 2, GL_RGB},
        {"m.tga", Join(Tga(tgaColourMapped, 0xFFFF, 0xFFFF, 8, fixtures::TgaMap()), {1}), load, {"<-> Loading m.tga in LoadUncompressed8BitTGA()", "<!> Could not read m.tga image data"}, 8, 0xFFFF, 0xFFFF, GL_RGB},
    };
    // clang-format on
    ExpectRefusals(cases);
}

// The layout the screenshot writer uses reads back as the picture it was made from.
TEST_F(ImageTest, TgaScreenshotLayoutReadsBack) {
    Bytes file = Tga(tgaUncompressed, 2, 2, 32, {});
    file[17] = 0;
    const Bytes bgra = {10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0, 1, 2, 3, 4};
    Write("screen000.tga", Join(file, bgra));
    Image image;
    ASSERT_TRUE(image.Load("screen000.tga"));
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(PixelsOf(image, 16),
              (Bytes{30, 20, 10, 255, 60, 50, 40, 128, 90, 80, 70, 0, 3, 2, 1, 4}));
}

} // namespace
