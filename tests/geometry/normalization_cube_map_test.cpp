/*
 * Checks the cube map that BuildNormalizationCubeMap puts into the currently bound texture, by
 * reading it back from a real GL context. The fixture binds a new texture before each test, so a
 * test builds first, then fetches faces with ReadFace and picks texels with At. The contents are
 * compared with listed values, with a formula in doubles and with what the GL draws through the
 * map. The last test makes an allocation fail and expects no upload and one log line.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/normalization_cube_map.h"
#include "glext/gl_extensions.h"
#include "support/failing_allocation.h"
#include "support/glx_pbuffer.h"
#include "support/scratch_directory.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDirectory;

using testing_support::FailNothrowArrayAllocation;

// The order matters: face f lies on axis f / 2 and is the negative one when f is odd, and the
// tables in the tests below list their faces in this same order.
const GLenum faces[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
    GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB,
    GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB,
};

// The components are int rather than GLubyte so that a failed comparison prints numbers; bytes
// would be streamed as characters.
struct Texel {
    int r, g, b;
    bool operator==(const Texel& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Texel& t) {
    return out << "(" << t.r << ", " << t.g << ", " << t.b << ")";
}

class NormalizationCubeMap : public ::testing::Test {
  protected:
    // A failed assertion here skips the test body but not TearDown, which is why texture starts at
    // 0 and is checked before it is deleted.
    void SetUp() override {
        ASSERT_TRUE(testing_support::GlxContext::Shared().IsCurrent())
            << "needs an X display with GLX (run under scripts/with-xvfb)";
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    void TearDown() override {
        if (texture != 0)
            glDeleteTextures(1, &texture);
    }

    // The face as uploaded, 32 rows of 32 RGB texels.
    std::vector<GLubyte> ReadFace(GLenum face) {
        // A row takes 96 bytes, a multiple of the GL's initial pack alignment of 4, so the rows
        // arrive without padding.
        std::vector<GLubyte> bytes(32 * 32 * 3);
        glGetTexImage(face, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
        return bytes;
    }

    // Row i, column j, both from 0 to 31: texel (31, 0) starts at byte 3 * 992 = 2976.
    static Texel At(const std::vector<GLubyte>& face, int i, int j) {
        const GLubyte* p = &face[3 * (32 * i + j)];
        return Texel{p[0], p[1], p[2]};
    }

    ScratchDirectory scratch;
    GLuint texture = 0;
};

TEST_F(NormalizationCubeMap, UploadsSixFacesOfRgba8) {
    EXPECT_TRUE(BuildNormalizationCubeMap());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (GLenum face : faces) {
        GLint width = 0, height = 0, format = 0;
        glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(face, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(face, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 32);
        EXPECT_EQ(format, GL_RGBA8);
        // Starts at -1 so that a query that writes nothing cannot pass; a level that was never
        // uploaded reports width 0.
        GLint level1 = -1;
        glGetTexLevelParameteriv(face, 1, GL_TEXTURE_WIDTH, &level1);
        EXPECT_EQ(level1, 0);
    }
    // The alignment is context state that later uploads would inherit, so the build has to leave
    // it at the GL's initial 4.
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(ReadFile("Error Log.txt"), "");
}

TEST_F(NormalizationCubeMap, ListedTexels) {
    ASSERT_TRUE(BuildNormalizationCubeMap());
    const int positions[5][2] = {{0, 0}, {0, 31}, {31, 0}, {15, 15}, {16, 16}};
    // One row per face, one column per position. Face 0, texel (0, 0) has the direction (16, 15.5,
    // 15.5) of length 27.138; red is (0.5 * 16 / 27.138 + 0.5) * 255 = 202.67, cut to 202, and
    // green and blue are 200.32, cut to 200.
    const Texel expected[6][5] = {
        {{202, 200, 200}, {202, 200, 54}, {202, 54, 200}, {254, 131, 131}, {254, 123, 123}},
        {{52, 200, 54}, {52, 200, 200}, {52, 54, 54}, {0, 131, 123}, {0, 123, 131}},
        {{54, 202, 54}, {200, 202, 54}, {54, 202, 200}, {123, 254, 123}, {131, 254, 131}},
        {{54, 52, 200}, {200, 52, 200}, {54, 52, 54}, {123, 0, 131}, {131, 0, 123}},
        {{54, 200, 202}, {200, 200, 202}, {54, 54, 202}, {123, 131, 254}, {131, 123, 254}},
        {{200, 200, 52}, {54, 200, 52}, {200, 54, 52}, {131, 131, 0}, {123, 123, 0}},
    };
    for (int f = 0; f < 6; ++f) {
        std::vector<GLubyte> face = ReadFace(faces[f]);
        for (int p = 0; p < 5; ++p) {
            EXPECT_EQ(At(face, positions[p][0], positions[p][1]), expected[f][p])
                << "face " << f << " texel (" << positions[p][0] << ", " << positions[p][1] << ")";
        }
    }
}

TEST_F(NormalizationCubeMap, EveryTexelIsItsPackedDirection) {
    ASSERT_TRUE(BuildNormalizationCubeMap());
    int smallest = 255, largest = 0;
    for (int f = 0; f < 6; ++f) {
        std::vector<GLubyte> face = ReadFace(faces[f]);
        for (int i = 0; i < 32; ++i) {
            for (int j = 0; j < 32; ++j) {
                // The texel centre's direction, normalised once in double precision.
                double s = j + 0.5 - 16, t = i + 0.5 - 16;
                // The cube's faces stand 16 units from its centre, and s and t run from -15.5 to
                // 15.5 across them. Each row places s and t on the two other axes with the signs
                // of the GL's face layout; a wrong sign would mirror a face.
                double d[6][3] = {{16, -t, -s}, {-16, -t, s}, {s, 16, t},
                                  {s, -16, -t}, {s, -t, 16},  {-s, -t, -16}};
                double* v = d[f];
                double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                // The conversion to int truncates, as the packed bytes must: at a centre texel the
                // main component gives 254.875, which has to become 254 and not 255.
                Texel want{int((0.5 * v[0] / length + 0.5) * 255),
                           int((0.5 * v[1] / length + 0.5) * 255),
                           int((0.5 * v[2] / length + 0.5) * 255)};
                Texel got = At(face, i, j);
                ASSERT_EQ(got, want) << "face " << f << " texel (" << i << ", " << j << ")";
                for (int c : {got.r, got.g, got.b}) {
                    if (c < smallest)
                        smallest = c;
                    if (c > largest)
                        largest = c;
                }
            }
        }
        // The four centre texels hold 254 or 0 in the face's own axis, never 255.
        int axis = f / 2;
        for (int i : {15, 16}) {
            for (int j : {15, 16}) {
                Texel t = At(face, i, j);
                int c = axis == 0 ? t.r : axis == 1 ? t.g : t.b;
                EXPECT_EQ(c, f % 2 == 0 ? 254 : 0) << "face " << f;
            }
        }
    }
    // A byte of 255 would need a direction exactly along an axis, and with 32 texels to a side no
    // texel centre lies there.
    EXPECT_EQ(smallest, 0);
    EXPECT_EQ(largest, 254);
}

TEST_F(NormalizationCubeMap, LookupsReturnTheirOwnDirectionPacked) {
    // The face table must agree with the GL's own face selection and face coordinates: draw one
    // point per direction, textured by the map, and compare with the direction itself.
    ASSERT_TRUE(BuildNormalizationCubeMap());
    // The initial minifying filter uses mipmaps, and with level 0 alone the texture would be
    // incomplete and not applied at all.
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    glViewport(0, 0, 16, 16);
    // One unit is one pixel, so a point at n % 16 + 0.5, n / 16 + 0.5 falls on a pixel centre and
    // fills its own pixel.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 16, 0, 16, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // 256 directions spread over the sphere (a spiral), one per pixel of the 16 x 16 pbuffer.
    double directions[256][3];
    for (int n = 0; n < 256; ++n) {
        // z runs from 0.996 down to -0.996 in equal steps and never reaches a pole, so r stays
        // above zero.
        double z = 1 - (n + 0.5) / 128;
        double r = std::sqrt(1 - z * z);
        double angle = n * 2.399963229728653;
        directions[n][0] = 3 * r * std::cos(angle); // any length: only the direction counts
        directions[n][1] = 3 * r * std::sin(angle);
        directions[n][2] = 3 * z;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POINTS);
    for (int n = 0; n < 256; ++n) {
        glTexCoord3d(directions[n][0], directions[n][1], directions[n][2]);
        glVertex2f(float(n % 16) + 0.5f, float(n / 16) + 0.5f);
    }
    glEnd();
    // The context is shared between tests, so the enable would otherwise carry over into later
    // ones.
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    std::vector<GLubyte> pixels(16 * 16 * 4);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    for (int n = 0; n < 256; ++n) {
        for (int c = 0; c < 3; ++c) {
            // Within a texel the direction moves by at most about 6 bytes' worth.
            double want = (0.5 * directions[n][c] / 3 + 0.5) * 255;
            // Pixels are read in the order they were drawn: direction 17 went to pixel (1, 1),
            // whose bytes start at 68. The tolerance of 8 covers the movement within a texel and
            // the truncation to bytes.
            EXPECT_NEAR(pixels[size_t(4 * n + c)], want, 8)
                << "direction " << n << " component " << c;
        }
    }
}

TEST_F(NormalizationCubeMap, FailedAllocationUploadsNothingAndLogsOnce) {
    FailNothrowArrayAllocation(1);
    EXPECT_FALSE(BuildNormalizationCubeMap());
    // Disarms the hook even if the build made no such allocation, so that a later test cannot meet
    // the failure.
    FailNothrowArrayAllocation(0);
    for (GLenum face : faces) {
        // Width 0 on a face shows that its level 0 was never defined; -1 would mean that the query
        // wrote nothing.
        GLint width = -1;
        glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 0);
    }
    EXPECT_EQ(ReadFile("Error Log.txt"),
              "<!> Unable to allocate memory for texture data for cube map\n");
}

} // namespace
