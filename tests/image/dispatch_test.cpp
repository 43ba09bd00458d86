// Image::Load's choice of reader by the name's ending, the two header probes and the record's
// state around a load.
#include "image/image_test_support.h"

namespace {

using fixtures::Bmp24;
using fixtures::Tga;

// These smallest loadable pictures, each 1 x 1, are shared by the tests below, which copy them
// before changing a byte. The bitmap's single row is three colour bytes and one filler, since rows
// are stored in multiples of 4.
const Bytes bmp = Bmp24(1, 1, {1, 2, 3, 0});
const Bytes pcx = fixtures::Pcx(0, 0, 0, 0, {7}, {});
// The signature is an inline constant defined earlier, in the included header, so it is
// initialised before this copy is taken.
const Bytes tga = Tga(fixtures::tgaUncompressed, 1, 1, 24, {1, 2, 3});

TEST_F(ImageTest, EndingChoosesTheReaderExactlyAndCaseSensitively) {
    struct Case {
        const char* name;
        const Bytes* bytes;
        const char* firstLine; // null: refused for its ending
    };
    // clang-format off
    const Case cases[] = {
        {"a.bmp", &bmp, "<-> Loading a.bmp in Load24bitBMP()"},
        {"a.BMP", &bmp, "<-> Loading a.BMP in Load24bitBMP()"},
        {"a.pcx", &pcx, "<-> Loading a.pcx in LoadPCX()"},
        {"a.PCX", &pcx, "<-> Loading a.PCX in LoadPCX()"},
        {"a.tga", &tga, "<-> Loading a.tga in LoadUncompressedTGA()"},
        {"a.TGA", &tga, "<-> Loading a.TGA in LoadUncompressedTGA()"},
        // No full stop is needed before the ending.
        {"atga", &tga, "<-> Loading atga in LoadUncompressedTGA()"},
        {"bmp", &bmp, "<-> Loading bmp in Load24bitBMP()"},
        // Mixed case and other endings match nothing, whatever the file holds.
        {"a.Bmp", &bmp, nullptr},
        {"a.tgA", &tga, nullptr},
        {"a.pCx", &pcx, nullptr},
        {"a.png", &tga, nullptr},
        {"a.tga ", &tga, nullptr},
        // Shorter than an ending: nothing before the name is looked at.
        {"mp", &bmp, nullptr},
        {"a", &bmp, nullptr},
        {"", nullptr, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one test directory and one log, so the log is restarted for each; the
        // exact line counts below depend on it.
        ASSERT_TRUE(errorLog.Reset("Error Log.txt"));
        // The empty name cannot be opened for writing, so its case carries no bytes.
        if (c.bytes != nullptr)
            Write(c.name, *c.bytes);
        Image image;
        bool loaded = image.Load(c.name);
        std::vector<std::string> lines = LogLines();
        if (c.firstLine != nullptr) {
            EXPECT_TRUE(loaded);
            EXPECT_NE(image.pixels, nullptr);
            // ASSERT stops the test here on a wrong count, because the next two checks index the
            // lines directly.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], c.firstLine);
            EXPECT_EQ(lines[1], std::string("<-> Loaded ") + c.name + " correctly.");
        } else {
            EXPECT_FALSE(loaded);
            ExpectEmpty(image);
            // A single line, with no "Loading" line before it, shows that no reader was started.
            EXPECT_EQ(lines,
                      std::vector<std::string>{std::string("<!> ") + c.name +
                                               " does not end in \".tga\", \".bmp\" or \"pcx\""});
        }
        std::remove(c.name);
    }
}

TEST_F(ImageTest, ProbesHandEachKindToItsReader) {
    // A colour-mapped file holds its 768-byte map straight after the 18-byte header, then one
    // index per pixel; here the only pixel is index 0.
    Bytes mapped = fixtures::Join(Tga(fixtures::tgaColourMapped, 1, 1, 8, fixtures::TgaMap()), {0});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reader;
    };
    // clang-format off
    const Case cases[] = {
        {"rgb.bmp", bmp, "Load24bitBMP"},
        {"indexed.bmp", fixtures::Bmp8(1, 1, {}, {0, 0, 0, 0}), "Load8bitBMP"},
        {"rgb.tga", tga, "LoadUncompressedTGA"},
        {"rle.tga", Tga(fixtures::tgaCompressed, 1, 1, 24, {0x80, 1, 2, 3}), "LoadCompressedTGA"},
        {"mapped.tga", mapped, "LoadUncompressed8BitTGA"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(errorLog.Reset("Error Log.txt"));
        Write(c.name, c.bytes);
        Image image;
        EXPECT_TRUE(image.Load(c.name));
        // The ending alone cannot separate two bitmaps or three TGAs, so the reader's name in the
        // log is what proves the header was consulted: 24 against 8 bits for bitmaps, the leading
        // bytes for TGAs.
        EXPECT_EQ(LogLines(), (std::vector<std::string>{
                                  std::string("<-> Loading ") + c.name + " in " + c.reader + "()",
                                  std::string("<-> Loaded ") + c.name + " correctly."}));
    }
}

// Every refusal of a probe leaves the record wholly empty, even one that held a picture.
TEST_F(ImageTest, ProbeRefusalsLeaveTheRecordEmpty) {
    // Each copy differs from the loadable picture in one byte of its first 12, so that byte alone
    // accounts for the refusal.
    Bytes origin = tga;
    origin[8] = 1; // X origin 1
    Bytes withId = tga;
    withId[0] = 1; // an image-ID field
    Bytes grey = tga;
    grey[2] = 3; // grey scale
    // The cut files stop one byte early: 53 of the 54 bytes of bitmap headers, and 11 of the 12
    // signature bytes. The error text omits the "<!> " prefix, which is added when the log is
    // compared.
    struct Case {
        const char* name;
        Bytes bytes; // none written when empty
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"missing.bmp", {}, "Unable to open missing.bmp"},
        {"text.bmp", {'X', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "text.bmp is not a legal .BMP"},
        {"tiny.bmp", {'B'}, "tiny.bmp is not a legal .BMP"},
        {"headless.bmp", Bytes(bmp.begin(), bmp.begin() + 53), "headless.bmp is not a legal .BMP"},
        {"deep.bmp", fixtures::BmpHeaders(1, 1, 32, 54), "deep.bmp has an unknown bpp"},
        {"nibbles.bmp", fixtures::BmpHeaders(1, 1, 4, 54), "nibbles.bmp has an unknown bpp"},
        {"missing.tga", {}, "missing.tga does not exist"},
        {"grey.tga", grey, "grey.tga is not a recognised type of TGA"},
        {"id.tga", withId, "id.tga is not a recognised type of TGA"},
        {"origin.tga", origin, "origin.tga is not a recognised type of TGA"},
        {"short.tga", Bytes(tga.begin(), tga.begin() + 11), "short.tga is not a recognised type of TGA"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty())
            Write(c.name, c.bytes);
        Write("held.bmp", bmp);
        // A picture is loaded first because a new record is already empty and would pass the check
        // without being cleared.
        Image image;
        ASSERT_TRUE(image.Load("held.bmp"));
        // Restarted after the first load, so that load's own two lines stay out of the comparison.
        ASSERT_TRUE(errorLog.Reset("Error Log.txt"));
        EXPECT_FALSE(image.Load(c.name));
        ExpectEmpty(image);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"<!> " + c.error});
    }
}

// LoadPCX sets the depth and format before it opens the file, so they outlive the failure.
TEST_F(ImageTest, MissingPcxKeepsOnlyDepthAndFormat) {
    // The held picture gives width and height a value of 1, so the zeros below show they were
    // cleared. The log's "Loading" line shows that a PCX name reaches its reader even when the
    // file is missing, unlike the probed kinds.
    Write("held.tga", tga);
    Image image;
    ASSERT_TRUE(image.Load("held.tga"));
    ASSERT_TRUE(errorLog.Reset("Error Log.txt"));
    EXPECT_FALSE(image.Load("missing.pcx"));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.bitsPerPixel, 24u);
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_RGB));
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"<-> Loading missing.pcx in LoadPCX()",
                                                    "<!> Unable to open missing.pcx"}));
}

TEST_F(ImageTest, ReloadReplacesThePicture) {
    // The second picture differs in width, depth and format, so a value left over from the first
    // would show.
    Write("a.bmp", Bmp24(2, 1, {1, 2, 3, 4, 5, 6, 0, 0}));
    Write("b.tga", Tga(fixtures::tgaUncompressed, 1, 1, 32, {9, 8, 7, 6}));
    Image image;
    ASSERT_TRUE(image.Load("a.bmp"));
    ASSERT_TRUE(image.Load("b.tga"));
    EXPECT_EQ(image.bitsPerPixel, 32u);
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_RGBA));
    // Stored as blue 9, green 8, red 7, alpha 6: the first and third bytes change places and alpha
    // stays last.
    EXPECT_EQ(PixelsOf(image, 4), (Bytes{7, 8, 9, 6}));
}

// A plain TEST, since nothing is loaded and no directory or log is needed.
TEST(ImageRecord, StartsEmpty) {
    Image image;
    EXPECT_EQ(image.pixels, nullptr);
    // The OR is 0 only if all four fields are 0, though a failure does not tell which one was set.
    EXPECT_EQ(image.bitsPerPixel | image.width | image.height | image.format, 0u);
}

} // namespace
