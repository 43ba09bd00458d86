// A window-filling quad over known textures and colours, drawn with the register combiners
// and read back, beside the CPU evaluation of the same state.
#ifndef LUMIVANE_TESTS_NVGL_RC_RENDER_FIXTURE_H
#define LUMIVANE_TESTS_NVGL_RC_RENDER_FIXTURE_H

#include "nvgl_rc/combiner_reference.h"

#include <cmath>
#include <string>

namespace nvgl_test {

constexpr GLubyte kTexture0[4] = {77, 51, 26, 102};   // 2D on unit 0
constexpr GLubyte kTexture1[4] = {51, 77, 102, 179};  // 1D on unit 1
constexpr GLubyte kTexture2[4] = {200, 100, 30, 255}; // 2D on unit 2 (a "normal")
constexpr GLubyte kTexture3[4] = {220, 150, 60, 128}; // cube map on unit 3 (a "direction")
constexpr GLubyte kPrimary[4] = {77, 128, 179, 230};
constexpr GLubyte kSecondary[3] = {51, 26, 102};
constexpr GLfloat kFogColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};

inline Color FromBytes(const GLubyte* b, int n = 4) {
    Color c{0, 0, 0, 0};
    for (int i = 0; i < n; ++i)
        c[i] = b[i] / 255.0f;
    return c;
}

class RenderGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        multiTexCoord_ = reinterpret_cast<PFNGLMULTITEXCOORD4FARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glMultiTexCoord4fARB")));
        secondaryColor_ = reinterpret_cast<PFNGLSECONDARYCOLOR3UBEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glSecondaryColor3ubEXT")));
        ASSERT_NE(multiTexCoord_, nullptr);
        ASSERT_NE(secondaryColor_, nullptr);
        glGenTextures(kTextures, textures_);
        Texture(0, GL_TEXTURE_2D, textures_[0], kTexture0);
        Texture(1, GL_TEXTURE_1D, textures_[1], kTexture1);
        Texture(2, GL_TEXTURE_2D, textures_[2], kTexture2);
        Texture(3, GL_TEXTURE_CUBE_MAP_ARB, textures_[3], kTexture3);
        glActiveTexture(GL_TEXTURE0_ARB);
        glFogfv(GL_FOG_COLOR, kFogColor);
        glEnable(GL_REGISTER_COMBINERS_NV);
        scene_.primary = FromBytes(kPrimary);
        scene_.secondary = FromBytes(kSecondary, 3);
        scene_.secondary[3] = 1.0f; // the interpolated secondary alpha, which the host makes 1
        scene_.fogColor = {kFogColor[0], kFogColor[1], kFogColor[2], kFogColor[3]};
        scene_.fogFactor = 1.0f;
        const GLubyte* texels[4] = {kTexture0, kTexture1, kTexture2, kTexture3};
        for (int u = 0; u < 4; ++u) {
            scene_.texture[u] = FromBytes(texels[u]);
            scene_.textureEnabled[u] = true;
        }
    }

    // A 1x1 texture of one texel on `unit`, bound and enabled there.
    static void Texture(int unit, GLenum target, GLuint name, const GLubyte* texel) {
        glActiveTexture(GL_TEXTURE0_ARB + GLenum(unit));
        glBindTexture(target, name);
        const GLenum nearest = GL_NEAREST;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(nearest));
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(nearest));
        if (target == GL_TEXTURE_1D) {
            glTexImage1D(target, 0, GL_RGBA8, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        } else if (target == GL_TEXTURE_CUBE_MAP_ARB) {
            for (GLenum face = 0; face < 6; ++face) {
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, 1, 1, 0,
                             GL_RGBA, GL_UNSIGNED_BYTE, texel);
            }
        } else {
            glTexImage2D(target, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
        glEnable(target);
    }

    void Draw() const {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        Quad(-1, -1, 1, 1);
    }

    // A rectangle in clip coordinates, drawn over what is there.
    void Quad(float x0, float y0, float x1, float y1) const {
        glColor4ubv(kPrimary);
        secondaryColor_(kSecondary[0], kSecondary[1], kSecondary[2]);
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        glBegin(GL_QUADS);
        for (const auto& corner : corners) {
            for (int u = 0; u < 4; ++u) {
                // Any coordinate reads the one texel; the cube map's points at +X.
                multiTexCoord_(GL_TEXTURE0_ARB + GLenum(u), 1.0f, 0.25f, 0.125f, 1.0f);
            }
            glVertex2f(corner[0], corner[1]);
        }
        glEnd();
    }

    static Color Read(int x = kSize / 2, int y = kSize / 2) {
        GLubyte p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return FromBytes(p);
    }

    // Draws and compares the centre and a corner with the CPU evaluation.
    void ExpectMatchesReference(const std::string& what) {
        const Color want = EvaluateCombiners(rc, scene_);
        Draw();
        for (const Color& got : {Read(), Read(0, 0)}) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(got[i] * 255.0f, Clamp01(want[i]) * 255.0f, 1.5f)
                    << what << ", channel " << i;
            }
        }
    }

    static float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

    // The pixel at (x, y) against a colour the formulas gave, within `tolerance` of 255.
    static void ExpectPixel(int x, int y, const Color& want, float tolerance,
                            const std::string& what) {
        const Color got = Read(x, y);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i] * 255.0f, Clamp01(want[i]) * 255.0f, tolerance)
                << what << ", pixel (" << x << ", " << y << "), channel " << i;
        }
    }

    void TearDown() override {
        if (textures_[0] != 0)
            glDeleteTextures(kTextures, textures_);
        GLTest::TearDown();
    }

    Scene scene_{};
    static constexpr int kTextures = 9;
    GLuint textures_[kTextures] = {};
    PFNGLMULTITEXCOORD4FARBPROC multiTexCoord_ = nullptr;
    PFNGLSECONDARYCOLOR3UBEXTPROC secondaryColor_ = nullptr;
};

} // namespace nvgl_test

#endif
