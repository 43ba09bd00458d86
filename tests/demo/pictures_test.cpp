// The pictures in the run directory are the ones the committed generator draws, and they
// say what the renderer reads them as.
#include "image/image.h"
#include "support/scratch_directory.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDirectory;

const char* const pictureNames[] = {"atten2d.tga", "atten1d.tga", "normal map.bmp", "light.tga"};

std::filesystem::path RunFile(const char* name) {
    return std::filesystem::path(LUMIVANE_RUN_DIR) / name;
}

struct Rgb {
    int r, g, b;
};

// Pixel (x, y) of a loaded 24-bit picture; rows of the BMP block are padded to 4 bytes.
Rgb At(const Image& image, unsigned x, unsigned y) {
    const std::size_t row = (std::size_t(image.width) * 3 + 3) / 4 * 4;
    const unsigned char* p = image.pixels + std::size_t(y) * row + std::size_t(x) * 3;
    return {p[0], p[1], p[2]};
}

TEST(Pictures, GeneratorReproducesTheRunDirectory) {
    ScratchDirectory scratch;
    const std::string command =
        std::string("'") + LUMIVANE_PICTURE_GENERATOR + "' '" + scratch.Path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : pictureNames) {
        const std::string built = ReadFile(RunFile(name));
        ASSERT_FALSE(built.empty()) << name << " is missing from the run directory";
        EXPECT_TRUE(built == ReadFile(std::filesystem::path(scratch.Path()) / name))
            << name << " differs";
    }
}

TEST(Pictures, EachLoadsWithAPowerOfTwoSize) {
    ScratchDirectory scratch; // the readers' log lines go here
    for (const char* name : pictureNames) {
        Image image;
        ASSERT_TRUE(image.Load(RunFile(name).string().c_str())) << name;
        EXPECT_EQ(image.format, GLenum(GL_RGB)) << name;
        EXPECT_EQ(image.bitsPerPixel, 24u) << name;
        for (unsigned size : {image.width, image.height}) {
            EXPECT_TRUE(size >= 1 && (size & (size - 1)) == 0) << name << " " << size;
        }
    }
}

// Through the renderer: the 2D map at (s, t) plus the 1D map at r is the squared distance over
// the squared radius, and the outermost texels read as "beyond the radius".
TEST(Pictures, AttenuationMapsSumToSquaredDistanceOverRadius) {
    ScratchDirectory scratch;
    Image flat, line;
    ASSERT_TRUE(flat.Load(RunFile("atten2d.tga").string().c_str()));
    ASSERT_TRUE(line.Load(RunFile("atten1d.tga").string().c_str()));
    ASSERT_EQ(line.width, flat.width);
    const unsigned n = flat.width;
    auto centred = [n](unsigned i) { return 2.0 * (i + 0.5) / n - 1.0; };
    for (unsigned y = 1; y + 1 < n; y += 7) {
        for (unsigned x = 1; x + 1 < n; x += 5) {
            const double expected =
                std::fmin(1.0, centred(x) * centred(x) + centred(y) * centred(y));
            const Rgb p = At(flat, x, y);
            EXPECT_NEAR(p.r / 255.0, expected, 0.5 / 255 + 1e-9) << x << ", " << y;
            EXPECT_TRUE(p.r == p.g && p.g == p.b);
        }
    }
    for (unsigned x = 1; x + 1 < n; ++x) {
        EXPECT_NEAR(At(line, x, 0).r / 255.0, centred(x) * centred(x), 0.5 / 255 + 1e-9) << x;
    }
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_EQ(At(flat, 0, i).r, 255);
        EXPECT_EQ(At(flat, n - 1, i).r, 255);
        EXPECT_EQ(At(flat, i, 0).r, 255);
        EXPECT_EQ(At(flat, i, n - 1).r, 255);
    }
    EXPECT_EQ(At(line, 0, 0).r, 255);
    EXPECT_EQ(At(line, n - 1, 0).r, 255);
}

// Red along the s-tangent, green along the t-tangent (against growing t), blue along the
// normal: on the side of a bump towards growing s the normal leans to +s (red up), on the
// side towards growing t it leans to +t, that is against the t-tangent (green down).
TEST(Pictures, NormalMapIsInTheTangentFrame) {
    ScratchDirectory scratch;
    Image map;
    ASSERT_TRUE(map.Load(RunFile("normal map.bmp").string().c_str()));
    const unsigned w = map.width, h = map.height;
    // The first bump's middle: 8 bumps across a tile, 6 down.
    const unsigned cx = w / 16, cy = h / 12;
    const unsigned dx = w / 64, dy = h / 48;

    const Rgb flat = At(map, 0, 0);
    EXPECT_NEAR(flat.r, 128, 1);
    EXPECT_NEAR(flat.g, 128, 1);
    EXPECT_EQ(flat.b, 255);

    EXPECT_GT(At(map, cx + dx, cy).r, 150);
    EXPECT_LT(At(map, cx - dx, cy).r, 106);
    EXPECT_LT(At(map, cx, cy + dy).g, 106);
    EXPECT_GT(At(map, cx, cy - dy).g, 150);

    // Every texel is a unit vector leaning outwards, to within the byte steps.
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const Rgb p = At(map, x, y);
            const double nx = p.r / 127.5 - 1, ny = p.g / 127.5 - 1, nz = p.b / 127.5 - 1;
            ASSERT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.02) << x << ", " << y;
            ASSERT_GT(nz, 0.5);
        }
    }
}

TEST(Pictures, LightSpriteIsARoundGlow) {
    ScratchDirectory scratch;
    Image glow;
    ASSERT_TRUE(glow.Load(RunFile("light.tga").string().c_str()));
    const unsigned n = glow.width;
    ASSERT_EQ(glow.height, n);
    EXPECT_GT(At(glow, n / 2, n / 2).r, 250);
    // Black at the rim and in the corners, so the square's edges never show.
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_EQ(At(glow, 0, i).r, 0);
        EXPECT_EQ(At(glow, i, 0).r, 0);
    }
    // Falling off with the distance from the middle, the same in every direction.
    for (unsigned r = 1; r < n / 2; ++r) {
        EXPECT_LE(At(glow, n / 2 + r, n / 2).r, At(glow, n / 2 + r - 1, n / 2).r);
        EXPECT_EQ(At(glow, n / 2 + r, n / 2).r, At(glow, n / 2, n / 2 + r).r);
        EXPECT_EQ(At(glow, n / 2 + r, n / 2).r, At(glow, n / 2 - 1 - r, n / 2).r);
    }
}

} // namespace
