// The texture shaders' formats at the API: every new internal format uploaded and read back,
// the queries answering the application's format, the errors of mismatched formats and types,
// and copies from the frame buffer.
#include "support/nvgl_context.h"

#include "nvgl/core/core.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace nvgl_test {
namespace {

using ShaderFormats = GLTest;

// The value starts at -1, which no check here expects, so a query that writes nothing shows up as
// a mismatch and does not pass for a size of 0. It asks about level 0 of whatever texture is bound
// to the target.
GLint Level(GLenum pname, GLenum target = GL_TEXTURE_2D) {
    GLint v = -1;
    glGetTexLevelParameteriv(target, 0, pname, &v);
    return v;
}

// The texture stays bound when this returns, since the uploads and the queries through Level act
// on the binding and not on a name. The caller deletes it.
GLuint Bound2D() {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    return t;
}

// Sizes as the queries answer them: r, g, b, a, l, i, hi, lo, ds, dt, mag.
using Sizes = std::vector<GLint>;
// Asks the 2D binding for its component sizes in one fixed order. The sizes columns in the tables
// are compared with this vector as a whole, so a name added or moved here must be added or moved
// in each row too.
Sizes AllSizes() {
    const GLenum names[] = {
        GL_TEXTURE_RED_SIZE,   GL_TEXTURE_GREEN_SIZE,     GL_TEXTURE_BLUE_SIZE,
        GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_LUMINANCE_SIZE, GL_TEXTURE_INTENSITY_SIZE,
        GL_TEXTURE_HI_SIZE_NV, GL_TEXTURE_LO_SIZE_NV,     GL_TEXTURE_DS_SIZE_NV,
        GL_TEXTURE_DT_SIZE_NV, GL_TEXTURE_MAG_SIZE_NV};
    Sizes s;
    for (GLenum n : names)
        s.push_back(Level(n));
    return s;
}

// Every new internal format, with pixels of its own kind that must come back as they went in.
TEST_F(ShaderFormats, EveryFormatRoundTripsAndAnswersItsOwnFormat) {
    // The same bytes are cut into texels of one to four components. As RGBA the two alphas are 0
    // and 100, neither below zero, so the format with an unsigned alpha can give them back
    // unchanged. The -128 and 127 cover both ends of the signed range.
    const GLbyte signedBytes[8] = {-128, -64, -1, 0, 1, 63, 127, 100}; // the last, alpha, >= 0
    // As HILO pairs these make the texels (-32768, -1) and (12345, 32767), so both ends of the
    // range must survive exactly.
    const GLshort signedShorts[4] = {-32768, -1, 12345, 32767};
    const GLushort shorts[4] = {0, 1, 40000, 65535};
    // The two packed types read a word from opposite ends. 0x80FF40C0 as S8_S8_8_8 is ds -128, dt
    // -1, mag 64, vib 192; as 8_8_S8_S8_REV it is ds -64, dt 64, mag 255, vib 128.
    const GLuint packed[2] = {0x80FF40C0u, 0x7F01FF00u}; // ds, dt signed; mag, vib unsigned
    // Read as DSDT_MAG the first texel has 200 for its dt. On 127 positive steps that would be
    // 99.6, rounded to 100, and 100/127 of 255 reads back as 201, so the exact comparison needs a
    // finer store than the 8 bits the format names.
    const GLubyte magnitudes[6] = {10, 200, 0, 255, 128, 7};
    struct Case {
        GLint internal;
        GLenum format, type;
        const void* texels; // two texels
        // Size of both texels together, without padding. It has to be even, as the sub-image check
        // halves it to find the second texel.
        size_t bytes;
        // In the order of AllSizes, with 0 for a component the format lacks. HILO16, for example,
        // has 16 in the seventh and eighth places and 0 in the others.
        Sizes sizes;
    } const cases[] = {
        {GL_SIGNED_RGBA_NV, GL_RGBA, GL_BYTE, signedBytes, 8, {8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0}},
        {GL_SIGNED_RGBA8_NV, GL_RGBA, GL_BYTE, signedBytes, 8, {8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0}},
        {GL_SIGNED_RGB8_NV, GL_RGB, GL_BYTE, signedBytes, 6, {8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {GL_SIGNED_RGB_NV, GL_BGR, GL_BYTE, signedBytes, 6, {8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {GL_SIGNED_LUMINANCE8_NV,
         GL_LUMINANCE,
         GL_BYTE,
         signedBytes,
         2,
         {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0}},
        {GL_SIGNED_LUMINANCE8_ALPHA8_NV,
         GL_LUMINANCE_ALPHA,
         GL_BYTE,
         signedBytes,
         4,
         {0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0}},
        {GL_SIGNED_ALPHA8_NV, GL_ALPHA, GL_BYTE, signedBytes, 2, {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
        {GL_SIGNED_INTENSITY8_NV,
         GL_RED,
         GL_BYTE,
         signedBytes,
         2,
         {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0}},
        {GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV,
         GL_RGBA,
         GL_BYTE,
         signedBytes,
         8,
         {8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0}},
        {GL_HILO16_NV,
         GL_HILO_NV,
         GL_UNSIGNED_SHORT,
         shorts,
         8,
         {0, 0, 0, 0, 0, 0, 16, 16, 0, 0, 0}},
        {GL_HILO_NV, GL_HILO_NV, GL_UNSIGNED_SHORT, shorts, 8, {0, 0, 0, 0, 0, 0, 16, 16, 0, 0, 0}},
        {GL_SIGNED_HILO16_NV,
         GL_HILO_NV,
         GL_SHORT,
         signedShorts,
         8,
         {0, 0, 0, 0, 0, 0, 16, 16, 0, 0, 0}},
        // The 8-bit HILO formats keep hi and lo in their order (not swapped).
        {GL_HILO8_NV,
         GL_HILO_NV,
         GL_UNSIGNED_BYTE,
         magnitudes,
         4,
         {0, 0, 0, 0, 0, 0, 8, 8, 0, 0, 0}},
        {GL_SIGNED_HILO8_NV,
         GL_HILO_NV,
         GL_BYTE,
         signedBytes,
         4,
         {0, 0, 0, 0, 0, 0, 8, 8, 0, 0, 0}},
        {GL_DSDT8_NV, GL_DSDT_NV, GL_BYTE, signedBytes, 4, {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 0}},
        {GL_DSDT_NV, GL_DSDT_NV, GL_BYTE, signedBytes, 4, {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 0}},
        {GL_DSDT8_MAG8_NV,
         GL_DSDT_MAG_NV,
         GL_UNSIGNED_BYTE,
         magnitudes,
         6,
         {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8}},
        {GL_DSDT8_MAG8_INTENSITY8_NV,
         GL_DSDT_MAG_VIB_NV,
         GL_UNSIGNED_INT_S8_S8_8_8_NV,
         packed,
         8,
         {0, 0, 0, 0, 0, 8, 0, 0, 8, 8, 8}},
        {GL_DSDT_MAG_INTENSITY_NV,
         GL_DSDT_MAG_VIB_NV,
         GL_UNSIGNED_INT_8_8_S8_S8_REV_NV,
         packed,
         8,
         {0, 0, 0, 0, 0, 8, 0, 0, 8, 8, 8}},
    };
    // Rows here are 2 to 8 bytes long. With an alignment of 1 no row length calls for padding, so
    // c.bytes describes an image fully on the way in and on the way out.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.internal));
        const GLuint t = Bound2D();
        glTexImage2D(GL_TEXTURE_2D, 0, c.internal, 2, 1, 0, c.format, c.type, c.texels);
        EXPECT_TRUE(Errors().empty());
        // The answer has to be the very enum the application passed, including the unsized ones
        // such as GL_HILO_NV, and not the format in which the host stores the image.
        EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), c.internal);
        EXPECT_EQ(Level(GL_TEXTURE_WIDTH), 2);
        EXPECT_EQ(AllSizes(), c.sizes);
        // Four bytes more than the image needs, filled with 0xEE, so that a read that runs too far
        // changes the byte just after the image.
        std::vector<unsigned char> back(c.bytes + 4, 0xEE);
        glGetTexImage(GL_TEXTURE_2D, 0, c.format, c.type, back.data());
        EXPECT_TRUE(Errors().empty());
        // The comparison is made on bytes, whatever the component type, so a value that is off by
        // one step already fails.
        const std::vector<unsigned char> expected(static_cast<const unsigned char*>(c.texels),
                                                  static_cast<const unsigned char*>(c.texels) +
                                                      c.bytes);
        EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + long(c.bytes)), expected);
        // Nothing written past the image.
        EXPECT_EQ(back[c.bytes], 0xEE);
        // A sub-image in the same terms replaces the texel it names.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 0, 1, 1, c.format, c.type, c.texels);
        EXPECT_TRUE(Errors().empty());
        // The sub-image put the first source texel at x = 1, so both halves should now hold that
        // texel. For the HILO16 row, {0, 1, 40000, 65535} becomes {0, 1, 0, 1}.
        glGetTexImage(GL_TEXTURE_2D, 0, c.format, c.type, back.data());
        // One texel of the two, for example 3 bytes of the 6 in an RGB row.
        const size_t half = c.bytes / 2;
        EXPECT_EQ(std::memcmp(back.data() + half, expected.data(), half), 0);
        glDeleteTextures(1, &t);
    }
    // A conventional image in place of a converted one is the host's again.
    const GLuint t = Bound2D();
    // The same level is defined twice, first with a converted format and then with a conventional
    // one. What was remembered about the first image must go, or the queries below would still
    // answer HILO.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_HILO16_NV, 2, 1, 0, GL_HILO_NV, GL_UNSIGNED_SHORT, shorts);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magnitudes);
    EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    // The size was 16 while the HILO image was there; a conventional image has no hi component.
    EXPECT_EQ(Level(GL_TEXTURE_HI_SIZE_NV), 0);
    glDeleteTextures(1, &t);
    EXPECT_TRUE(Errors().empty());
}

// Signed values as floats, through the unpack state and the pixel transfer the texts apply.
TEST_F(ShaderFormats, UploadsFollowThePixelStoreAndTransfer) {
    const GLuint t = Bound2D();
    // Row length 3, one pixel skipped: the texels taken are [1] and [4].
    const GLfloat rows[12] = {9, 9, -0.5f, 0.25f, 9, 9, 9, 9, 1, -1, 9, 9};
    // A row is now three pairs, or six floats. After the skipped pair the first texel is rows[2]
    // and rows[3], and the second is rows[8] and rows[9]. The 9s around them would show up in the
    // result if the store state were ignored.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DSDT_NV, 1, 2, 0, GL_DSDT_NV, GL_FLOAT, rows);
    // Back to the initial values before the uploads further down: with a pixel still skipped, the
    // one-texel arrays there would be read past their end.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLfloat back[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DSDT_NV, GL_FLOAT, back);
    // One step of a 16-bit scale over [-1, 1], about 0.00003. Storing -0.5 on 127 steps would miss
    // by about 0.004, so this tolerance also checks that DSDT keeps more precision than 8 bits.
    const float step = 2.0f / 65535;
    EXPECT_NEAR(back[0], -0.5f, step);
    EXPECT_NEAR(back[1], 0.25f, step);
    EXPECT_NEAR(back[2], 1, step);
    EXPECT_NEAR(back[3], -1, step);
    // Scale and bias of hi and lo, then the clamp of the unsigned HILO format.
    glPixelTransferf(GL_HI_SCALE_NV, 0.5f);
    // The incoming hi becomes 0.5 * 0.5 = 0.25. The lo becomes 0.5 + 0.75 = 1.25, which is above
    // the range of the unsigned format and ends up as 1.
    glPixelTransferf(GL_LO_BIAS_NV, 0.75f);
    const GLfloat hilo[2] = {0.5f, 0.5f};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_HILO16_NV, 1, 1, 0, GL_HILO_NV, GL_FLOAT, hilo);
    // Scale and bias return to their neutral values before the read, so that the values compared
    // are the stored ones and the later uploads are not changed.
    glPixelTransferf(GL_HI_SCALE_NV, 1);
    glPixelTransferf(GL_LO_BIAS_NV, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_HILO_NV, GL_FLOAT, back);
    EXPECT_NEAR(back[0], 0.25f, 1.0f / 65535);
    EXPECT_NEAR(back[1], 1, 1.0f / 65535);
    // The RGBA scale applies to signed colours, and the host's stays as it was.
    glPixelTransferf(GL_RED_SCALE, -2);
    // Red is scaled to 0.25 * -2 = -0.5. The result is negative on purpose: a path that clamped
    // colours to [0, 1] would store 0 instead.
    const GLfloat colour[4] = {0.25f, 0.5f, -0.5f, 1};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA8_NV, 1, 1, 0, GL_RGBA, GL_FLOAT, colour);
    // Starts at 0 so that a query that writes nothing fails. The upload must leave the
    // application's scale at -2, even if it was set aside while the converted data went to the
    // host.
    GLfloat scale = 0;
    glGetFloatv(GL_RED_SCALE, &scale);
    EXPECT_EQ(scale, -2);
    // Pixel transfer applies to glGetTexImage as well. Left at -2, the scale would turn the stored
    // -0.5 into 1 on the way back.
    glPixelTransferf(GL_RED_SCALE, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back);
    EXPECT_NEAR(back[0], -0.5f, step);
    EXPECT_NEAR(back[1], 0.5f, step);
    EXPECT_NEAR(back[2], -0.5f, step);
    EXPECT_NEAR(back[3], 1, step);
    // The application's unpack alignment is its own again.
    GLint alignment = 0;
    // This test does not set the alignment, so the expected 4 is GL's initial value. An upload
    // that changes it for its own data has to put it back.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    glDeleteTextures(1, &t);
    EXPECT_TRUE(Errors().empty());
}

// texture_shader2's 3D images, through the 3D pixel store.
TEST_F(ShaderFormats, ThreeDimensionalImagesRoundTrip) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_3D, t);
    // Two images of one row of two texels, the second image one row further on.
    const GLshort texels[12] = {-32768, 1, 2, 3, 9, 9, 9, 9, 4, 5, 32767, -6};
    // A row is two HILO pairs, or four shorts, and an image is now two rows, or eight shorts. The
    // second image therefore starts at texels[8], and the 9s at [4] to [7] are the unused row
    // between the two.
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 2);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_SIGNED_HILO_NV, 2, 1, 2, 0, GL_HILO_NV, GL_SHORT, texels);
    // Zero means that the image height is taken from the height passed to the call, which the
    // one-texel update below relies on.
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    EXPECT_TRUE(Errors().empty());
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &v);
    EXPECT_EQ(v, GL_SIGNED_HILO_NV);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &v);
    EXPECT_EQ(v, 2);
    // The read packs tightly: two images of one row of two pairs are eight shorts, without the row
    // of 9s.
    GLshort back[8] = {};
    glGetTexImage(GL_TEXTURE_3D, 0, GL_HILO_NV, GL_SHORT, back);
    EXPECT_EQ(std::vector<GLshort>(back, back + 8),
              (std::vector<GLshort>{-32768, 1, 2, 3, 4, 5, 32767, -6}));
    const GLshort one[2] = {7, -7};
    // The offset is x = 1, y = 0, z = 1. In the packed result that is texel 1 * 2 + 1 = 3, whose
    // pair lies at back[6] and back[7].
    glTexSubImage3D(GL_TEXTURE_3D, 0, 1, 0, 1, 1, 1, 1, GL_HILO_NV, GL_SHORT, one);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_HILO_NV, GL_SHORT, back);
    EXPECT_EQ(back[6], 7);
    EXPECT_EQ(back[7], -7);
    // A 3D stage of it is consistent.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // A stage is consistent only if its texture is complete. The initial minifying filter uses
    // mipmaps, and this texture has level 0 alone, so without the nearest filter set just before
    // this the answer would be GL_FALSE.
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_3D);
    glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, &v);
    EXPECT_EQ(v, GL_TRUE);
    // Takes the unit's shader operation back to none before the texture that it refers to is
    // deleted.
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
    glDeleteTextures(1, &t);
    EXPECT_TRUE(Errors().empty());
}

// The first copy defines a signed image from the frame buffer's colours and the second replaces
// one texel of it. Frame buffer colours lie in [0, 1], so they have to come back as the same
// positive values although the image is signed.
TEST_F(ShaderFormats, CopiesFromTheFrameBufferTakeSignedColours) {
    glClearColor(0.5f, 0.25f, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLuint t = Bound2D();
    // Takes the 2 by 2 block at the lower left corner, which the clear has filled with one colour.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA8_NV, 0, 0, 2, 2, 0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_SIGNED_RGBA8_NV);
    GLfloat back[16] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back);
    // Expecting an alpha of 0 needs a frame buffer with an alpha channel, since one without it
    // reads as 1.
    const float expected[4] = {0.5f, 0.25f, 1, 0};
    // Four texels of four components, with i % 4 picking the channel. In an 8-bit buffer 0.5 is
    // stored as 128/255 = 0.502, which is well within the 0.005 allowed.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back[i], expected[i % 4], 1.0f / 200) << i;
    // A second colour that differs from the first in red, green, blue and alpha, so that the texel
    // replaced can be told from those left alone.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Writes one texel at (1, 1), which is texel 1 * 2 + 1 = 3 of the image, so its red is
    // back[12] and its alpha back[15]. The check of back[0] shows that texel (0, 0) kept the first
    // colour.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, 0, 0, 1, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back);
    EXPECT_NEAR(back[12], 0, 1.0f / 200);
    EXPECT_NEAR(back[15], 1, 1.0f / 200);
    EXPECT_NEAR(back[0], 0.5f, 1.0f / 200);
    glDeleteTextures(1, &t);
    EXPECT_TRUE(Errors().empty());
}

// Every error of the texts' Errors sections about formats and types.
TEST_F(ShaderFormats, MismatchedFormatsAndTypesAreRefused) {
    // All zero, and larger than any single texel uploaded here: what matters is whether a call is
    // accepted, not what it carries.
    const GLushort data[16] = {};
    GLubyte out[64];
    struct Case {
        const char* what;
        // Needed by the sub-image, sub-copy and read cases, which act on an image that is already
        // there. With 0 the call meets a texture without images.
        GLint existing; // the image defined first (0: none)
        GLenum existingFormat, existingType;
        // Held back as a closure because the table is built before any texture is bound; the loop
        // runs it once its texture and starting image are ready.
        std::function<void()> call;
        // GL_NO_ERROR marks the calls that must succeed, which stand beside the refused ones to
        // show where the limit lies.
        GLenum error;
    };
    // Returns the upload without running it. The enums are captured by copy because these
    // parameters are gone once the helper returns; data is captured by reference because it
    // outlives the whole table.
    const auto image = [&data](GLint internal, GLenum format, GLenum type) {
        return
            [=, &data] { glTexImage2D(GL_TEXTURE_2D, 0, internal, 1, 1, 0, format, type, data); };
    };
    // Replaces the whole of the one-texel image, so the offsets and sizes are valid and the format
    // or type is the one thing that can be refused.
    const auto sub = [&data](GLenum format, GLenum type) {
        return [=, &data] { glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, format, type, data); };
    };
    // Reads a single texel, far below the 64 bytes of out, so a read that is wrongly accepted
    // still stays inside the buffer.
    const auto get = [&out](GLenum format, GLenum type) {
        return [=, &out] { glGetTexImage(GL_TEXTURE_2D, 0, format, type, out); };
    };
    // The rows follow a pattern. A format or type that exists but does not suit the image gives
    // GL_INVALID_OPERATION; an enum that is no format, type or target at all gives
    // GL_INVALID_ENUM. glDrawPixels and glReadPixels also answer GL_INVALID_ENUM, since the new
    // formats and types are for texture images only.
    const Case cases[] = {
        {"HILO data into a colour format", 0, 0, 0, image(GL_RGBA8, GL_HILO_NV, GL_UNSIGNED_SHORT),
         GL_INVALID_OPERATION},
        {"colour data into HILO", 0, 0, 0,
         image(GL_HILO16_NV, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT), GL_INVALID_OPERATION},
        {"signed HILO from DSDT data", 0, 0, 0, image(GL_SIGNED_HILO_NV, GL_DSDT_NV, GL_SHORT),
         GL_INVALID_OPERATION},
        {"DSDT from DSDT_MAG data", 0, 0, 0, image(GL_DSDT8_NV, GL_DSDT_MAG_NV, GL_BYTE),
         GL_INVALID_OPERATION},
        {"DSDT_MAG from DSDT data", 0, 0, 0, image(GL_DSDT8_MAG8_NV, GL_DSDT_NV, GL_BYTE),
         GL_INVALID_OPERATION},
        {"DSDT_MAG_INTENSITY from DSDT_MAG data", 0, 0, 0,
         image(GL_DSDT_MAG_INTENSITY_NV, GL_DSDT_MAG_NV, GL_BYTE), GL_INVALID_OPERATION},
        {"DSDT_MAG_VIB data into a signed colour format", 0, 0, 0,
         image(GL_SIGNED_RGBA8_NV, GL_DSDT_MAG_VIB_NV, GL_BYTE), GL_INVALID_OPERATION},
        {"the S8 type with RGBA", 0, 0, 0,
         image(GL_SIGNED_RGBA8_NV, GL_RGBA, GL_UNSIGNED_INT_S8_S8_8_8_NV), GL_INVALID_OPERATION},
        {"the S8 type with a conventional format", 0, 0, 0,
         image(GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_S8_S8_REV_NV), GL_INVALID_OPERATION},
        {"a colour packed type with DSDT_MAG_VIB", 0, 0, 0,
         image(GL_DSDT8_MAG8_INTENSITY8_NV, GL_DSDT_MAG_VIB_NV, GL_UNSIGNED_INT_8_8_8_8),
         GL_INVALID_OPERATION},
        {"a three-part packed type with four components", 0, 0, 0,
         image(GL_SIGNED_RGBA8_NV, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5), GL_INVALID_OPERATION},
        {"a type of nothing", 0, 0, 0, image(GL_SIGNED_RGBA8_NV, GL_RGBA, GL_RGBA),
         GL_INVALID_ENUM},
        {"a format of nothing", 0, 0, 0, image(GL_SIGNED_RGBA8_NV, GL_BYTE, GL_BYTE),
         GL_INVALID_ENUM},
        {"HILO8 from colour data", 0, 0, 0, image(GL_HILO8_NV, GL_RGBA, GL_UNSIGNED_BYTE),
         GL_INVALID_OPERATION},
        {"SIGNED_HILO8 from DSDT data", 0, 0, 0, image(GL_SIGNED_HILO8_NV, GL_DSDT_NV, GL_BYTE),
         GL_INVALID_OPERATION},
        {"HILO data into a colour format", 0, 0, 0, image(GL_RGBA8, GL_HILO_NV, GL_UNSIGNED_BYTE),
         GL_INVALID_OPERATION},
        {"a negative width", 0, 0, 0,
         [&data] {
             // Format and type suit each other here, so the width alone is wrong and the error is
             // the one for a bad value.
             glTexImage2D(GL_TEXTURE_2D, 0, GL_HILO_NV, -1, 1, 0, GL_HILO_NV, GL_SHORT, data);
         },
         GL_INVALID_VALUE},
        {"a target of nothing", 0, 0, 0,
         [&data] {
             // GL_TEXTURE_ENV is a real enum, but it names the texture environment and not an
             // image target.
             glTexImage2D(GL_TEXTURE_ENV, 0, GL_HILO_NV, 1, 1, 0, GL_HILO_NV, GL_SHORT, data);
         },
         GL_INVALID_ENUM},
        {"a 3D image of HILO8", 0, 0, 0,
         [&data] {
             // The loop binds 1D and 2D textures, so this image goes to whatever is bound to the
             // 3D target. The check after the call looks at the 2D level, which stays the same
             // although this call succeeds.
             glTexImage3D(GL_TEXTURE_3D, 0, GL_HILO8_NV, 1, 1, 1, 0, GL_HILO_NV, GL_UNSIGNED_BYTE,
                          data);
         },
         GL_NO_ERROR},
        {"a 3D image of SIGNED_HILO8 from colour data", 0, 0, 0,
         [&data] {
             // The counterpart of the row above: the target takes 8-bit HILO images, but not from
             // luminance data.
             glTexImage3D(GL_TEXTURE_3D, 0, GL_SIGNED_HILO8_NV, 1, 1, 1, 0, GL_LUMINANCE, GL_BYTE,
                          data);
         },
         GL_INVALID_OPERATION},
        {"a copy into HILO8", 0, 0, 0,
         [] { glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_HILO8_NV, 0, 0, 1, 1, 0); },
         GL_INVALID_OPERATION},
        {"a 1D copy into SIGNED_HILO8", 0, 0, 0,
         [] { glCopyTexImage1D(GL_TEXTURE_1D, 0, GL_SIGNED_HILO8_NV, 0, 0, 1, 0); },
         GL_INVALID_OPERATION},
        {"a sub-copy into SIGNED_HILO8", GL_SIGNED_HILO8_NV, GL_HILO_NV, GL_BYTE,
         [] { glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1); }, GL_INVALID_OPERATION},
        {"a copy into HILO", 0, 0, 0,
         [] { glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_HILO16_NV, 0, 0, 1, 1, 0); },
         GL_INVALID_OPERATION},
        {"a copy into DSDT_MAG_INTENSITY", 0, 0, 0,
         [] { glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DSDT8_MAG8_INTENSITY8_NV, 0, 0, 1, 1, 0); },
         GL_INVALID_OPERATION},
        {"a 1D copy into DSDT", 0, 0, 0,
         [] { glCopyTexImage1D(GL_TEXTURE_1D, 0, GL_DSDT_NV, 0, 0, 1, 0); }, GL_INVALID_OPERATION},
        {"a sub-copy into HILO", GL_HILO16_NV, GL_HILO_NV, GL_UNSIGNED_SHORT,
         [] { glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1); }, GL_INVALID_OPERATION},
        {"colour data into a HILO image", GL_HILO16_NV, GL_HILO_NV, GL_UNSIGNED_SHORT,
         sub(GL_RGBA, GL_UNSIGNED_BYTE), GL_INVALID_OPERATION},
        {"HILO data into a colour image", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE,
         sub(GL_HILO_NV, GL_UNSIGNED_SHORT), GL_INVALID_OPERATION},
        {"DSDT data into a DSDT_MAG image", GL_DSDT8_MAG8_NV, GL_DSDT_MAG_NV, GL_BYTE,
         sub(GL_DSDT_NV, GL_BYTE), GL_INVALID_OPERATION},
        {"DSDT_MAG data into a DSDT_MAG_INTENSITY image", GL_DSDT_MAG_INTENSITY_NV,
         GL_DSDT_MAG_VIB_NV, GL_UNSIGNED_INT_S8_S8_8_8_NV, sub(GL_DSDT_MAG_NV, GL_BYTE),
         GL_INVALID_OPERATION},
        {"colour data into a signed image", GL_SIGNED_RGBA8_NV, GL_RGBA, GL_BYTE,
         sub(GL_LUMINANCE, GL_BYTE), GL_NO_ERROR},
        {"a colour read of a HILO image", GL_HILO16_NV, GL_HILO_NV, GL_UNSIGNED_SHORT,
         get(GL_RGBA, GL_UNSIGNED_BYTE), GL_INVALID_OPERATION},
        {"a colour read of a DSDT_MAG_INTENSITY image", GL_DSDT_MAG_INTENSITY_NV,
         GL_DSDT_MAG_VIB_NV, GL_UNSIGNED_INT_S8_S8_8_8_NV, get(GL_LUMINANCE, GL_UNSIGNED_BYTE),
         GL_INVALID_OPERATION},
        {"a HILO read of a colour image", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE,
         get(GL_HILO_NV, GL_UNSIGNED_SHORT), GL_INVALID_OPERATION},
        {"a HILO read of a signed colour image", GL_SIGNED_RGBA8_NV, GL_RGBA, GL_BYTE,
         get(GL_HILO_NV, GL_UNSIGNED_SHORT), GL_INVALID_OPERATION},
        {"a DSDT_MAG read of a DSDT image", GL_DSDT8_NV, GL_DSDT_NV, GL_BYTE,
         get(GL_DSDT_MAG_NV, GL_BYTE), GL_INVALID_OPERATION},
        {"a DSDT read of a DSDT_MAG image", GL_DSDT8_MAG8_NV, GL_DSDT_MAG_NV, GL_BYTE,
         get(GL_DSDT_NV, GL_BYTE), GL_INVALID_OPERATION},
        {"a DSDT_MAG_VIB read of a DSDT_MAG image", GL_DSDT8_MAG8_NV, GL_DSDT_MAG_NV, GL_BYTE,
         get(GL_DSDT_MAG_VIB_NV, GL_UNSIGNED_INT_S8_S8_8_8_NV), GL_INVALID_OPERATION},
        {"a read with the S8 type and RGBA", GL_SIGNED_RGBA8_NV, GL_RGBA, GL_BYTE,
         get(GL_RGBA, GL_UNSIGNED_INT_S8_S8_8_8_NV), GL_INVALID_OPERATION},
        {"HILO pixels drawn", 0, 0, 0,
         [&data] { glDrawPixels(1, 1, GL_HILO_NV, GL_UNSIGNED_SHORT, data); }, GL_INVALID_ENUM},
        {"DSDT pixels read", 0, 0, 0,
         [&out] { glReadPixels(0, 0, 1, 1, GL_DSDT_NV, GL_BYTE, out); }, GL_INVALID_ENUM},
        {"S8 pixels read", 0, 0, 0,
         [&out] { glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_INT_S8_S8_8_8_NV, out); },
         GL_INVALID_ENUM},
        {"between Begin and End", 0, 0, 0,
         [&data] {
             // glGetError may not be called between glBegin and glEnd, so the closure ends the
             // primitive itself and the loop collects the error afterwards.
             glBegin(GL_POINTS);
             glTexImage2D(GL_TEXTURE_2D, 0, GL_HILO_NV, 1, 1, 0, GL_HILO_NV, GL_SHORT, data);
             glEnd();
         },
         GL_INVALID_OPERATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GLuint t = Bound2D();
        // The 1D copies need a texture of their own to aim at, so that a copy wrongly accepted
        // does not define an image in the default 1D texture and carry over to later rows.
        GLuint t1 = 0;
        glGenTextures(1, &t1);
        glBindTexture(GL_TEXTURE_1D, t1);
        if (c.existing != 0) {
            glTexImage2D(GL_TEXTURE_2D, 0, c.existing, 1, 1, 0, c.existingFormat, c.existingType,
                         data);
        }
        // Stops here if the preparation failed, because an error left over from it could otherwise
        // be taken for the one the call should raise.
        ASSERT_TRUE(Errors().empty());
        // Without a starting image the level still answers with some value. What it is does not
        // matter, as it is only compared with the answer after the call.
        const GLint before = Level(GL_TEXTURE_INTERNAL_FORMAT);
        c.call();
        // Collected before Level is called again, so that the list holds the errors of the call
        // under test.
        const auto errors = Errors();
        if (c.error == GL_NO_ERROR) {
            EXPECT_TRUE(errors.empty());
        } else {
            // The list must hold exactly one error, so a call that raises the right one together
            // with a second one fails as well.
            EXPECT_EQ(errors, std::vector<GLenum>{c.error});
        }
        // A refused image leaves the level as it was.
        EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), before);
        glDeleteTextures(1, &t);
        glDeleteTextures(1, &t1);
    }
}

// No copy from the frame buffer lands in an 8-bit HILO image, on any target, and the image
// keeps its texels.
TEST_F(ShaderFormats, CopiesIntoTheEightBitHiloImagesAreRefused) {
    // Neither texel matches the colour cleared below, whose red and green are about 128 and 64 in
    // bytes, so a copy that went through would change the bytes read back.
    const GLubyte texel[2] = {200, 7};
    const GLbyte signedTexel[2] = {-100, 90};
    const struct {
        GLenum target;
        GLint internal;
        GLenum type;
        // Two bytes, one hi and one lo. They serve as the upload and later as the expected
        // content.
        const void* data;
    } kCases[] = {
        {GL_TEXTURE_1D, GL_HILO8_NV, GL_UNSIGNED_BYTE, texel},
        {GL_TEXTURE_1D, GL_SIGNED_HILO8_NV, GL_BYTE, signedTexel},
        {GL_TEXTURE_2D, GL_HILO8_NV, GL_UNSIGNED_BYTE, texel},
        {GL_TEXTURE_3D, GL_HILO8_NV, GL_UNSIGNED_BYTE, texel},
        {GL_TEXTURE_3D, GL_SIGNED_HILO8_NV, GL_BYTE, signedTexel},
    };
    // Gives the copies a source with known content, so that an image left unchanged is the result
    // of the refusal and not of copying equal values.
    glClearColor(0.5f, 0.25f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const auto& k : kCases) {
        SCOPED_TRACE(std::to_string(k.target) + " " + std::to_string(k.internal));
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(k.target, t);
        // Each target has its own call with its own number of dimensions. In all three the image
        // is a single texel, so the copy's region of one pixel fits and the format is what remains
        // to refuse.
        if (k.target == GL_TEXTURE_1D) {
            glTexImage1D(k.target, 0, k.internal, 1, 0, GL_HILO_NV, k.type, k.data);
        } else if (k.target == GL_TEXTURE_2D) {
            glTexImage2D(k.target, 0, k.internal, 1, 1, 0, GL_HILO_NV, k.type, k.data);
        } else {
            glTexImage3D(k.target, 0, k.internal, 1, 1, 1, 0, GL_HILO_NV, k.type, k.data);
        }
        // The HILO image itself has to be accepted first; otherwise the error of the copy could
        // come from a missing image.
        ASSERT_TRUE(Errors().empty());
        EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT, k.target), k.internal);
        if (k.target == GL_TEXTURE_1D)
            glCopyTexSubImage1D(k.target, 0, 0, 0, 0, 1);
        else if (k.target == GL_TEXTURE_2D)
            glCopyTexSubImage2D(k.target, 0, 0, 0, 0, 0, 1, 1);
        else
            glCopyTexSubImage3D(k.target, 0, 0, 0, 0, 0, 0, 1, 1);
        EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_OPERATION});
        // Starts as zeros, which differ from both texels, so a read that writes nothing fails the
        // comparison.
        unsigned char back[2] = {};
        glGetTexImage(k.target, 0, GL_HILO_NV, k.type, back);
        EXPECT_EQ(std::memcmp(back, k.data, 2), 0);
        glDeleteTextures(1, &t);
    }
    EXPECT_TRUE(Errors().empty());
}

// Pixel data is taken from the application's memory while the list is compiled, but the texture it
// goes to is the one bound when the list runs. Converted images have to follow both halves of that
// rule, for whole images and for sub-images.
TEST_F(ShaderFormats, ListsKeepImagesAsTheyWereWhenCompiled) {
    const GLuint t = Bound2D();
    GLshort texel[2] = {-32768, 32767};
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // In GL_COMPILE mode this is recorded and not carried out, so the texture still has no image
    // when the list ends.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_HILO16_NV, 1, 1, 0, GL_HILO_NV, GL_SHORT, texel);
    glEndList();
    EXPECT_EQ(Level(GL_TEXTURE_WIDTH), 0); // compiled, not run
    // Overwrites the source after compiling. If the list kept the pointer and not the texels,
    // back[0] would read 0 and not -32768.
    texel[0] = 0;                          // unpacked when compiled
    glCallList(list);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_SIGNED_HILO16_NV);
    GLshort back[2] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_HILO_NV, GL_SHORT, back);
    EXPECT_EQ(back[0], -32768);
    EXPECT_EQ(back[1], 32767);
    // Into another texture when the list runs with it bound.
    const GLuint other = Bound2D();
    // The same list is run a second time, so its stored image must survive the first call and must
    // not be tied to the first texture.
    glCallList(list);
    EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_SIGNED_HILO16_NV);
    // A sub-image, unpacked when compiled, stored as the image it lands in when run.
    const GLshort update[2] = {100, -100};
    const GLuint subList = glGenLists(1);
    glNewList(subList, GL_COMPILE);
    // At this point the list cannot know which image it will meet. The texels are kept, and their
    // conversion has to suit the image bound when the list is called.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_HILO_NV, GL_SHORT, update);
    glEndList();
    glCallList(subList);
    // Reads the second texture, which is still bound. The values 100 and -100 differ from the
    // extremes the first list stored, so they can come only from the update.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_HILO_NV, GL_SHORT, back);
    EXPECT_EQ(back[0], 100);
    EXPECT_EQ(back[1], -100);
    EXPECT_TRUE(Errors().empty());
    glDeleteLists(list, 1);
    glDeleteLists(subList, 1);
    glDeleteTextures(1, &t);
    glDeleteTextures(1, &other);
}

// The centre pixel of a quad drawn with texture 2D `texture` on unit 0, sampled by the texture
// shaders and shown alone by the combiners, in the current context (which gets a frame buffer of
// its own).
std::vector<GLubyte> DrawnTexture(const Combiners& rc, GLuint texture) {
    std::vector<GLubyte> pixel(4, 0);
    GLint framebuffer = 0;
    // A context with no frame buffer object bound gets one here; one that already has it keeps it.
    // If none can be made, the result is empty, and callers check for four bytes before they index
    // it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0 && !UseFramebuffer(kSize))
        return {};
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The textures drawn here have level 0 alone. Under the initial mipmap filter they would be
    // incomplete and the shader stage could not sample them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    // Makes the stage an ordinary 2D lookup, so the texture shaders do the sampling although
    // nothing else about the stage is special.
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_SHADER_NV);
    // The final combiner computes A * B + (1 - A) * C + D. With A, B and C at zero that leaves D,
    // so the pixel is the sampled texture with no vertex colour in it.
    for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV})
        rc.FinalInputNV(v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    rc.FinalInputNV(GL_VARIABLE_D_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glEnable(GL_REGISTER_COMBINERS_NV);
    glBegin(GL_QUADS);
    // Set once before the four vertices, so all of them share it and the whole quad samples the
    // middle of the texture.
    glTexCoord2f(0.5f, 0.5f);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // The enables are switched off again so that whatever the caller does next in this context
    // runs without combiners and shaders.
    glDisable(GL_REGISTER_COMBINERS_NV);
    glDisable(GL_TEXTURE_SHADER_NV);
    glDisable(GL_TEXTURE_2D);
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// A converted image belongs to its texture object, which contexts that share lists share: the
// other context answers its format and samples it as stored, also once the first context is
// gone; a context that shares nothing has no such texture.
TEST_F(ShaderFormats, ContextsSharingTexturesShareTheirConvertedImages) {
    const GLuint texture = Bound2D();
    // Signed zero red and green, stored as halves: sampled undecoded they would show as grey.
    const GLbyte texel[4] = {0, 0, 127, 127};
    // Blue and alpha of 127 stand for 1 and the zeros for 0, so the right colour is pure blue.
    // Stored as (v + 1) / 2, a signed 0 becomes 0.5, which is the grey an undecoded lookup would
    // give.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA_NV, 1, 1, 0, GL_RGBA, GL_BYTE, texel);
    // Border values belong to the texture object too.
    const GLfloat border[4] = {-0.5f, 0.25f, -1, 1};
    // One value is below 0 and differs from what GL_TEXTURE_BORDER_COLOR could hold, so the other
    // context can answer correctly only from the shared record of the application's values.
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, border);
    ASSERT_TRUE(Errors().empty());
    // Serves as the reference: the drawing in the sharing context is later compared with this
    // pixel, byte for byte.
    const std::vector<GLubyte> here = DrawnTexture(rc, texture);
    ASSERT_EQ(here.size(), 4u) << "no frame buffer object";
    // One step of rounding is allowed at each end, while the grey of an undecoded value, near 128,
    // is far outside.
    EXPECT_LE(here[0], 1);
    EXPECT_GE(here[2], 254);

    Display* display = testing_support::SharedDisplay();
    const GLXFBConfig config = PbufferConfig(display, 16);
    // The first context is still current here and is passed as the one to share with. The next
    // context is made without that argument, so it has a set of texture names of its own.
    testing_support::PbufferContext shared(display, config, kSize, glXGetCurrentContext());
    testing_support::PbufferContext alone(display, config, kSize);
    ASSERT_TRUE(shared.ok() && alone.ok());
    ASSERT_TRUE(alone.MakeCurrent());
    // Binding the number in the context that shares nothing creates a new, empty texture there.
    // The converted image must not be found through the number alone.
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_NE(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_SIGNED_RGBA_NV);

    // Twice: with the first context alive, and once it is gone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first context alive" : "the first context gone");
        ASSERT_TRUE(shared.MakeCurrent());
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_SIGNED_RGBA_NV);
        GLbyte back[4] = {};
        // Zero and 127 have to come back exactly, which also shows that this context decodes the
        // stored halves on a read and does not hand them out raw.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_BYTE, back);
        EXPECT_EQ(std::memcmp(back, texel, sizeof texel), 0);
        GLfloat values[4] = {};
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, values);
        EXPECT_EQ(std::memcmp(values, border, sizeof border), 0);
        const std::vector<GLubyte> there = DrawnTexture(rc, texture);
        ASSERT_EQ(there.size(), 4u) << "no frame buffer object";
        EXPECT_EQ(there, here);
        EXPECT_TRUE(Errors().empty());
        if (round == 0) {
            // The first context is made current before it is destroyed, so it goes away in the
            // middle of use, at the switch that starts the second round.
            ASSERT_TRUE(context_->MakeCurrent());
            context_->DestroyContext(); // lives until released: the next make-current does
        }
    }
    // The sharing context is current here, and it is able to delete the texture although another
    // context created it.
    glDeleteTextures(1, &texture);
    shared.Release();
}

// The border values as the application set them, by each query, whatever the texture's format
// (TEXTURE_BORDER_COLOR clamped to [0, 1] when given, TEXTURE_BORDER_VALUES_NV not; integers
// as signed ones convert), and the host holding them as it stores the texture's images.
TEST_F(ShaderFormats, BorderValuesAreTheApplicationsAndTheHostsAreStored) {
    using V = std::array<float, 4>;
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value has no
    // literal of that type.
    const GLint kMin = -2147483647 - 1, kMax = 2147483647;
    struct Case {
        const char* name;
        GLenum internalFormat;
        GLenum pname;
        // The first flag picks whole or values as the source. The second sets the border before
        // the image exists, when the format, and with it the host's form of the border, is not yet
        // known.
        bool integers, beforeImage;
        std::array<GLint, 4> whole; // given as integers
        V values;                   // given as floats
        // Both border queries have to give this, whichever of the two names the values were set
        // under. That includes values set as GL_TEXTURE_BORDER_COLOR, which are already clamped by
        // then.
        V answer;                   // what the queries answer
        // For formats of two components the first is in red and the second in alpha, with green
        // and blue at 0. Signed HILO with hi 0 and lo 1 is therefore {0.5, 0, 0, 1}.
        V host;                     // what the host holds while the image is the texture's
    };
    // A signed component is clamped to [-1, 1] and held as (v + 1) / 2: -0.75 gives 0.125, 0.5
    // gives 0.75, -2 gives 0 and 3 gives 1. Unsigned components are clamped to [0, 1] and not
    // halved, so the unsigned HILO pair -0.5 and 0.25 is held as 0 and 0.25.
    const Case cases[] = {
        {"colour, conventional",
         GL_RGBA8,
         GL_TEXTURE_BORDER_COLOR,
         false,
         false,
         {},
         {-0.5f, 1.5f, 0.25f, 2},
         {0, 1, 0.25f, 1},
         {0, 1, 0.25f, 1}},
        {"signed RGBA, values first",
         GL_SIGNED_RGBA8_NV,
         GL_TEXTURE_BORDER_VALUES_NV,
         false,
         true,
         {},
         {-0.75f, 0.5f, -2, 3},
         {-0.75f, 0.5f, -2, 3},
         {0.125f, 0.75f, 0, 1}},
        {"signed luminance alpha",
         GL_SIGNED_LUMINANCE8_ALPHA8_NV,
         GL_TEXTURE_BORDER_VALUES_NV,
         false,
         false,
         {},
         {-0.5f, 0.9f, 0.1f, 0.5f},
         {-0.5f, 0.9f, 0.1f, 0.5f},
         {0.25f, 0, 0, 0.75f}},
        {"signed HILO, colour as integers",
         GL_SIGNED_HILO16_NV,
         GL_TEXTURE_BORDER_COLOR,
         true,
         false,
         {kMin, kMax, kMax / 2, kMax},
         {},
         {0, 1, 0.5f, 1},
         {0.5f, 0, 0, 1}},
        {"unsigned HILO",
         GL_HILO16_NV,
         GL_TEXTURE_BORDER_VALUES_NV,
         false,
         true,
         {},
         {-0.5f, 0.25f, 0.5f, 0.5f},
         {-0.5f, 0.25f, 0.5f, 0.5f},
         {0, 0, 0, 0.25f}},
        {"DSDT",
         GL_DSDT8_NV,
         GL_TEXTURE_BORDER_VALUES_NV,
         false,
         false,
         {},
         {0.5f, -0.5f, 1, 1},
         {0.5f, -0.5f, 1, 1},
         {0.75f, 0, 0, 0.25f}},
        {"DSDT_MAG_INTENSITY, values as integers",
         GL_DSDT8_MAG8_INTENSITY8_NV,
         GL_TEXTURE_BORDER_VALUES_NV,
         true,
         true,
         {kMin, kMax / 2, kMin, kMax},
         {},
         {-1, 0.5f, -1, 1},
         {0, 0.75f, 0, 1}},
    };
    // The -7 lies outside all expected answers, so a query that leaves the array untouched cannot
    // pass.
    const auto query = [](GLenum pname) {
        V v{-7, -7, -7, -7};
        glGetTexParameterfv(GL_TEXTURE_2D, pname, v.data());
        return v;
    };
    // Goes straight to the host's entry point, past the layer that answers with the application's
    // values, to see what is really held for sampling.
    const auto hostHolds = [] {
        V v{-7, -7, -7, -7};
        nvgl::Host().GetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, v.data());
        return v;
    };
    // The tolerance leaves room for integers that do not convert exactly, such as kMax / 2, which
    // is only nearly 0.5.
    const auto expectNear = [](const V& got, const V& want, const std::string& what) {
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-4) << what << ", component " << k;
    };
    for (const Case& c : cases) {
        const GLuint t = Bound2D();
        // No texels are passed, but the format still has to suit the internal format, as a
        // mismatch is refused whether or not there is data. Formats not named in the chain are the
        // RGBA ones.
        const auto image = [&] {
            const GLenum format =
                c.internalFormat == GL_SIGNED_HILO16_NV || c.internalFormat == GL_HILO16_NV
                    ? GL_HILO_NV
                : c.internalFormat == GL_DSDT8_NV                    ? GL_DSDT_NV
                : c.internalFormat == GL_DSDT8_MAG8_INTENSITY8_NV    ? GL_DSDT_MAG_VIB_NV
                : c.internalFormat == GL_SIGNED_LUMINANCE8_ALPHA8_NV ? GL_LUMINANCE_ALPHA
                                                                     : GL_RGBA;
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(c.internalFormat), 2, 2, 0, format, GL_FLOAT,
                         nullptr);
        };
        const auto set = [&] {
            if (c.integers) {
                glTexParameteriv(GL_TEXTURE_2D, c.pname, c.whole.data());
            } else {
                glTexParameterfv(GL_TEXTURE_2D, c.pname, c.values.data());
            }
        };
        // Both orders must end in the same state. Values set first have to be converted for the
        // host when the image arrives, and values set later have to be converted at once.
        if (c.beforeImage) {
            set();
            image();
        } else {
            image();
            set();
        }
        expectNear(query(GL_TEXTURE_BORDER_COLOR), c.answer, c.name);
        expectNear(query(GL_TEXTURE_BORDER_VALUES_NV), c.answer, c.name);
        expectNear(hostHolds(), c.host, std::string(c.name) + ", the host's");
        GLint whole[4] = {};
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, whole);
        // A float v is returned as the integer (v * (2^32 - 1) - 1) / 2, so 1 gives 2147483647 and
        // -1 gives -2147483648. Stored values beyond that range, such as 3 or -2, stop at the
        // ends. The 1.5 allows for rounding, as 0 comes to -0.5.
        for (size_t k = 0; k < 4; ++k) {
            const double want =
                std::fmin(std::fmax((double(c.answer[k]) * 4294967295.0 - 1) / 2, kMin), kMax);
            EXPECT_NEAR(double(whole[k]), want, 1.5) << c.name << ", as integers, " << k;
        }
        // A conventional image in its place: the host holds the application's values as the
        // host keeps them for any texture, and the queries still answer them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_FLOAT, nullptr);
        // A second texture is given the same values directly through the host. Comparing with what
        // the host makes of them avoids assuming whether it clamps.
        GLuint plain = 0;
        glGenTextures(1, &plain);
        glBindTexture(GL_TEXTURE_2D, plain);
        nvgl::Host().TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c.answer.data());
        const V hostsOwn = hostHolds();
        // Back to the texture under test, which must now hold the plain values again and not the
        // halved ones from its converted image.
        glBindTexture(GL_TEXTURE_2D, t);
        expectNear(hostHolds(), hostsOwn, std::string(c.name) + ", back to conventional");
        expectNear(query(GL_TEXTURE_BORDER_VALUES_NV), c.answer, c.name);
        // Deleted, the name makes a new texture with the initial values.
        glDeleteTextures(1, &t);
        glDeleteTextures(1, &plain);
        // Binding a deleted name makes a new object. Border values remembered by name and not
        // dropped at the deletion would show up here in place of the zeros.
        glBindTexture(GL_TEXTURE_2D, t);
        expectNear(query(GL_TEXTURE_BORDER_VALUES_NV), V{0, 0, 0, 0}, c.name);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &t);
        EXPECT_TRUE(Errors().empty()) << c.name;
    }

    // A signed texture without border values set answers the initial ones, which the host
    // holds as (v + 1) / 2.
    const GLuint t = Bound2D();
    // No border value is ever set on this texture. The host's own initial border of 0 would be
    // decoded as -1, so the conversion has to write 0.5 for the initial 0.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA8_NV, 2, 2, 0, GL_RGBA, GL_FLOAT, nullptr);
    expectNear(query(GL_TEXTURE_BORDER_COLOR), V{0, 0, 0, 0}, "initial");
    expectNear(hostHolds(), V{0.5f, 0.5f, 0.5f, 0.5f}, "initial, the host's");
    // Compiled into a list, the values reach the texture bound when it runs.
    const GLuint list = glGenLists(1);
    const V values{-0.5f, 0.5f, 1, -1};
    glNewList(list, GL_COMPILE);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, values.data());
    glEndList();
    // Still the initial values: a GL_COMPILE list must record the call and leave the texture alone
    // until it runs.
    expectNear(query(GL_TEXTURE_BORDER_VALUES_NV), V{0, 0, 0, 0}, "compiled, not run");
    glCallList(list);
    expectNear(query(GL_TEXTURE_BORDER_VALUES_NV), values, "the list");
    // The list's values in the host's form: -0.5 gives 0.25, 0.5 gives 0.75, 1 stays 1 and -1
    // becomes 0.
    expectNear(hostHolds(), V{0.25f, 0.75f, 1, 0}, "the list, the host's");
    // Refused where the host refuses: an unknown target, and between glBegin and glEnd.
    GLfloat unused[4] = {};
    glGetTexParameterfv(GL_TEXTURE_ENV, GL_TEXTURE_BORDER_VALUES_NV, unused);
    EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_ENUM});
    glTexParameterfv(GL_TEXTURE_ENV, GL_TEXTURE_BORDER_VALUES_NV, values.data());
    EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_ENUM});
    // The error is read after glEnd, as glGetError is itself not allowed inside the pair.
    glBegin(GL_POINTS);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, values.data());
    glEnd();
    EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_OPERATION});
    expectNear(query(GL_TEXTURE_BORDER_VALUES_NV), values, "refused");
    glDeleteLists(list, 1);
    glDeleteTextures(1, &t);
}

// A conventional image that a list puts in place of a converted one leaves the queries
// answering it, whether the list was compiled while images were kept converted (with
// GL_COMPILE or GL_COMPILE_AND_EXECUTE, called directly, from another list or by
// glCallLists) or before any was.
TEST_F(ShaderFormats, ConventionalImagesFromListsReplaceConvertedOnes) {
    // The texel differs from the conventional one in size and content, so the checks can tell
    // which of the two images the level holds.
    const GLshort hilo[2] = {-32768, 32767};
    const GLubyte rgba[4] = {10, 20, 30, 255}; // opaque: whatever alpha the frame buffer has
    // Puts the texture back into the converted state and confirms it. The checks that follow would
    // prove nothing if the level had still been conventional from the run before.
    const auto converted = [&] {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_HILO16_NV, 1, 1, 0, GL_HILO_NV, GL_SHORT, hilo);
        ASSERT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_SIGNED_HILO16_NV);
    };
    // Checks three things that could go stale separately: the format answered, the HILO size, and
    // the path by which the texels are read. The bytes have to be those of rgba, whether they were
    // uploaded or copied.
    const auto expectConventional = [&](const char* what) {
        EXPECT_EQ(Level(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8) << what;
        EXPECT_EQ(Level(GL_TEXTURE_HI_SIZE_NV), 0) << what;
        GLubyte back[4] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
        EXPECT_EQ(std::vector<GLubyte>(back, back + 4), std::vector<GLubyte>(rgba, rgba + 4))
            << what;
        EXPECT_TRUE(Errors().empty()) << what;
    };
    // The conventional image, compiled into a list in one of the ways; run by `call`.
    struct Way {
        const char* name;
        // Leaves out the conversion before compiling. The earlier rounds have deleted their
        // textures by then, so within this test no converted image is left while the list is
        // compiled.
        bool beforeAnyConverted;
        GLenum mode;
        bool copy; // glCopyTexImage2D from the frame buffer instead of glTexImage2D
    };
    const Way ways[] = {
        {"GL_COMPILE", false, GL_COMPILE, false},
        {"GL_COMPILE_AND_EXECUTE", false, GL_COMPILE_AND_EXECUTE, false},
        {"a copy", false, GL_COMPILE, true},
        {"compiled before any image was converted", true, GL_COMPILE, false},
    };
    // The frame buffer gets the same colour as rgba, so the round that copies can be checked
    // against the same bytes as the rounds that upload.
    glClearColor(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const Way& w : ways) {
        const GLuint t = Bound2D();
        if (!w.beforeAnyConverted)
            converted();
        // The two names are consecutive: list holds the image and list + 1 holds a call to it.
        const GLuint list = glGenLists(2);
        glNewList(list, w.mode);
        if (w.copy) {
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 1, 1, 0);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        }
        glEndList();
        // In this mode the image has already been put in place while compiling, so the queries
        // must answer it before any list is called.
        if (w.mode == GL_COMPILE_AND_EXECUTE)
            expectConventional(w.name);
        // The inner call is recorded as a call. The image is therefore replaced two levels down
        // when the outer list runs, and that has to be noticed as well.
        glNewList(list + 1, GL_COMPILE);
        glCallList(list);
        glEndList();
        converted();
        glCallList(list);
        expectConventional(w.name);
        converted();
        glCallList(list + 1);
        expectConventional((std::string(w.name) + ", from another list").c_str());
        converted();
        // glCallLists adds the list base to each entry, so with the base at list an offset of 0
        // names the image's list. The base is put back to 0 straight after.
        const GLuint offset = 0;
        glListBase(list);
        glCallLists(1, GL_UNSIGNED_INT, &offset);
        glListBase(0);
        expectConventional((std::string(w.name) + ", by glCallLists").c_str());
        glDeleteLists(list, 2);
        glDeleteTextures(1, &t);
    }
}

// The texture group's pop gives the textures bound at its push their border values of then,
// whether any were set before the push or not, and the host its copy as the images are stored.
TEST_F(ShaderFormats, ThePopGivesBackTheBorderValuesOfThePush) {
    using V = std::array<float, 4>;
    struct Case {
        const char* name;
        bool setBeforePush;
        bool convertedAtPush; // else converted after it
        // The values given before the push, what the query must answer after the pop, and what the
        // host must hold then. The first goes unused when nothing is set before the push.
        V atPush, answer, host;
    };
    // The textures are converted by the time of the pop, so the host's column is (v + 1) / 2 after
    // clamping to [-1, 1]: -1 gives 0, 0.5 gives 0.75, 0 gives 0.5 and 2 gives 1.
    const Case cases[] = {
        {"set before the push",
         true,
         true,
         {-1, 0.5f, 0, 2},
         {-1, 0.5f, 0, 2},
         {0, 0.75f, 0.5f, 1}},
        {"none set at the push", false, true, {}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"conventional at the push",
         true,
         false,
         {0.5f, -0.5f, 1, 0},
         {0.5f, -0.5f, 1, 0},
         {0.75f, 0.25f, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint t = Bound2D();
        // Defines a signed image without texels; for these checks it matters only that the format
        // makes the host hold the border in its halved form.
        const auto convert = [] {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA8_NV, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
        };
        if (c.convertedAtPush)
            convert();
        if (c.setBeforePush)
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, c.atPush.data());
        glPushAttrib(GL_TEXTURE_BIT);
        // Attribute groups do not save images, so the texture is still converted after the pop.
        // The border saved while it was conventional then has to be written to the host in the
        // signed form.
        if (!c.convertedAtPush)
            convert();
        // Differs from what each row expects after the pop, so values left over from here would be
        // noticed.
        const V later{0.25f, -0.25f, 1, -1};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, later.data());
        glPopAttrib();
        V got{-7, -7, -7, -7}, host{-7, -7, -7, -7};
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, got.data());
        // Asked of the host directly, because the pop could restore the application's values and
        // still leave the host with a border in the wrong form.
        nvgl::Host().GetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, host.data());
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k], c.answer[k], 1e-4) << k;
            EXPECT_NEAR(host[k], c.host[k], 1e-4) << "the host's, " << k;
        }
        EXPECT_TRUE(Errors().empty());
        glDeleteTextures(1, &t);
    }
}

} // namespace
} // namespace nvgl_test
