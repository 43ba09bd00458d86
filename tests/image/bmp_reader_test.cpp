// The two BMP readers: row layout with fillers, channel order, the colour table, top-down
// bitmaps, and every refusal with the fields it leaves behind.
#include "image/image_test_support.h"

namespace {

using fixtures::Bmp24;
using fixtures::Bmp8;
using fixtures::BmpHeaders;
using fixtures::Join;

Bytes Counting(std::size_t n, unsigned start = 1) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<unsigned char>(start + i));
    return out;
}

// Rows keep their stored length and order; within each the first 3 x width bytes are turned
// from blue, green, red into red, green, blue and the fillers stay as read.
TEST_F(ImageTest, Bmp24RowsKeepTheirFillers) {
    struct Case {
        std::int32_t width, height;
        std::size_t rowLength;
    };
    for (const Case& c :
         {Case{5, 2, 16}, Case{4, 1, 12}, Case{1, 3, 4}, Case{2, 1, 8}, Case{3, 2, 12}}) {
        SCOPED_TRACE(c.width);
        Bytes data = Counting(c.rowLength * c.height);
        Write("p.bmp", Bmp24(c.width, c.height, data));
        Image image;
        ASSERT_TRUE(image.Load("p.bmp"));
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(image.height, static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(image.bitsPerPixel, 24u);
        EXPECT_EQ(image.format, static_cast<GLenum>(GL_RGB));
        Bytes expected = data;
        for (std::size_t row = 0; row < static_cast<std::size_t>(c.height); ++row) {
            for (std::size_t o = 0; o < 3u * c.width; o += 3)
                std::swap(expected[row * c.rowLength + o], expected[row * c.rowLength + o + 2]);
        }
        EXPECT_EQ(PixelsOf(image, data.size()), expected);
    }
}

TEST_F(ImageTest, Bmp24PixelIsTurnedToRedGreenBlue) {
    Write("p.bmp", Bmp24(1, 1, {0x10, 0x20, 0x30, 0xEE}));
    Image image;
    ASSERT_TRUE(image.Load("p.bmp"));
    EXPECT_EQ(PixelsOf(image, 4), (Bytes{0x30, 0x20, 0x10, 0xEE}));
}

// Bytes between the headers and the pixel-data offset are skipped.
TEST_F(ImageTest, Bmp24HonoursThePixelDataOffset) {
    Write("p.bmp", Join(Join(BmpHeaders(1, 1, 24, 60), {9, 9, 9, 9, 9, 9}), {1, 2, 3, 4}));
    Image image;
    ASSERT_TRUE(image.Load("p.bmp"));
    EXPECT_EQ(PixelsOf(image, 4), (Bytes{3, 2, 1, 4}));
}

// Table entry k is blue, green, red, unused for index k.
Bytes Table() {
    Bytes table;
    for (unsigned k = 0; k < 256; ++k)
        table.insert(table.end(), {static_cast<unsigned char>(k), static_cast<unsigned char>(k + 1),
                                   static_cast<unsigned char>(k + 2), 0xAA});
    return table;
}

Bytes Expanded(const Bytes& indices) {
    Bytes out;
    for (unsigned char k : indices)
        out.insert(out.end(),
                   {static_cast<unsigned char>(k + 2), static_cast<unsigned char>(k + 1), k});
    return out;
}

// Every stored index, the row's fillers included, becomes a pixel.
TEST_F(ImageTest, Bmp8ExpandsWholeStoredRows) {
    struct Case {
        std::int32_t width, height;
        std::size_t stride;
    };
    for (const Case& c : {Case{5, 2, 8}, Case{8, 1, 8}, Case{1, 2, 4}, Case{4, 1, 4}}) {
        SCOPED_TRACE(c.width);
        Bytes indices = Counting(c.stride * c.height, 250); // wraps through 255 to 0
        Write("p.bmp", Bmp8(c.width, c.height, Table(), indices));
        Image image;
        ASSERT_TRUE(image.Load("p.bmp"));
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(image.height, static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(image.bitsPerPixel, 24u);
        EXPECT_EQ(image.format, static_cast<GLenum>(GL_RGB));
        EXPECT_EQ(PixelsOf(image, indices.size() * 3), Expanded(indices));
    }
}

TEST_F(ImageTest, Bmp8IndexTakesItsTableEntry) {
    Bytes table(1024, 0);
    table[4 * 7 + 0] = 0x0A;
    table[4 * 7 + 1] = 0x0B;
    table[4 * 7 + 2] = 0x0C;
    Write("p.bmp", Bmp8(1, 1, table, {7, 0, 0, 0}));
    Image image;
    ASSERT_TRUE(image.Load("p.bmp"));
    EXPECT_EQ(PixelsOf(image, 3), (Bytes{0x0C, 0x0B, 0x0A}));
}

// A file with a short table: 1024 bytes are still taken from offset 54, so the entries past
// the real table come from the pixel data, and those past the end of the file are black.
TEST_F(ImageTest, Bmp8ShortTableReadsOnAndEndsBlack) {
    Bytes twoColours = {1, 2, 3, 0, 4, 5, 6, 0};
    Bytes indices = {0, 1, 2, 255};
    Write("p.bmp", Join(Join(BmpHeaders(4, 1, 8, 54 + 8), twoColours), indices));
    Image image;
    ASSERT_TRUE(image.Load("p.bmp"));
    // Entry 2 is the four index bytes themselves: blue 0, green 1, red 2.
    EXPECT_EQ(PixelsOf(image, 12), (Bytes{3, 2, 1, 6, 5, 4, 2, 1, 0, 0, 0, 0}));
}

// A negative height is a bitmap stored top row first: it is loaded with its rows turned,
// so its block starts with the bottom row like any other.
TEST_F(ImageTest, TopDownBitmapsLoadBottomRowFirst) {
    Write("down24.bmp", Bmp24(1, -3, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));
    Write("down8.bmp", Bmp8(2, -2, Table(), {1, 2, 3, 4, 5, 6, 7, 8}));
    Image image;
    ASSERT_TRUE(image.Load("down24.bmp"));
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(PixelsOf(image, 12), (Bytes{9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0}));
    ASSERT_TRUE(image.Load("down8.bmp"));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(PixelsOf(image, 24), Expanded({5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST_F(ImageTest, BmpRefusals) {
    const Reader rgb = &Image::Load24bitBMP;
    const Reader indexed = &Image::Load8bitBMP;
    Bytes pixel24 = Bmp24(2, 2, Bytes(16, 0));
    Bytes pixel8 = Bmp8(2, 2, {}, Bytes(8, 0));
    // clang-format off
    const std::vector<Refusal> cases = {
        {"none.bmp", {}, rgb, {"<-> Loading none.bmp in Load24bitBMP()", "<!> Unable to open none.bmp"}, 24, 0, 0, GL_RGB},
        {"none.bmp", {}, indexed, {"<-> Loading none.bmp in Load8bitBMP()", "<!> Unable to open none.bmp"}, 24, 0, 0, GL_RGB},
        {"bad.bmp", Join({'M', 'B'}, Bytes(60, 0)), rgb, {"<-> Loading bad.bmp in Load24bitBMP()", "<!> bad.bmp is not a legal .BMP"}, 24, 0, 0, GL_RGB},
        // Files that end inside the file header or the info header.
        {"cut.bmp", {'B', 'M', 0}, rgb, {"<-> Loading cut.bmp in Load24bitBMP()", "<!> cut.bmp is not a legal .BMP"}, 24, 0, 0, GL_RGB},
        {"cut.bmp", Bytes(pixel8.begin(), pixel8.begin() + 53), indexed, {"<-> Loading cut.bmp in Load8bitBMP()", "<!> cut.bmp is not a legal .BMP"}, 24, 0, 0, GL_RGB},
        // Sizes that describe no picture.
        {"flat.bmp", BmpHeaders(3, 0, 24, 54), rgb, {"<-> Loading flat.bmp in Load24bitBMP()", "<!> flat.bmp has an illegal width or height"}, 24, 0, 0, GL_RGB},
        {"thin.bmp", BmpHeaders(0, 3, 8, 54), indexed, {"<-> Loading thin.bmp in Load8bitBMP()", "<!> thin.bmp has an illegal width or height"}, 24, 0, 0, GL_RGB},
        {"back.bmp", BmpHeaders(-2, 3, 24, 54), rgb, {"<-> Loading back.bmp in Load24bitBMP()", "<!> back.bmp has an illegal width or height"}, 24, 0, 0, GL_RGB},
        // A pixel-data offset past the end of the file.
        {"far.bmp", Join(BmpHeaders(1, 1, 24, 59), {1, 2, 3, 4}), rgb, {"<-> Loading far.bmp in Load24bitBMP()", "<!> far.bmp has its pixel data beyond the end of the file"}, 24, 1, 1, GL_RGB},
        {"far.bmp", Join(BmpHeaders(1, 1, 8, 0xFFFFFFFF), Bytes(1028, 0)), indexed, {"<-> Loading far.bmp in Load8bitBMP()", "<!> far.bmp has its pixel data beyond the end of the file"}, 24, 1, 1, GL_RGB},
        // Pixel data one byte short, and headers far larger than the file.
        {"short.bmp", Bytes(pixel24.begin(), pixel24.end() - 1), rgb, {"<-> Loading short.bmp in Load24bitBMP()", "<!> Could not read short.bmp image data"}, 24, 2, 2, GL_RGB},
        {"short.bmp", Bytes(pixel8.begin(), pixel8.end() - 1), indexed, {"<-> Loading short.bmp in Load8bitBMP()", "<!> Could not read short.bmp image data"}, 24, 2, 2, GL_RGB},
        {"huge.bmp", BmpHeaders(0x7FFFFFFF, -0x7FFFFFFF - 1, 24, 54), rgb, {"<-> Loading huge.bmp in Load24bitBMP()", "<!> Could not read huge.bmp image data"}, 24, 0x7FFFFFFF, 0x80000000u, GL_RGB},
        {"huge.bmp", Join(BmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 8, 54), Bytes(1030, 0)), indexed, {"<-> Loading huge.bmp in Load8bitBMP()", "<!> Could not read huge.bmp image data"}, 24, 0x7FFFFFFF, 0x7FFFFFFF, GL_RGB},
    };
    // clang-format on
    ExpectRefusals(cases);
}

} // namespace
