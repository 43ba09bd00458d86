// Depth textures read as combiner texture registers: (0, 0, 0, D) as they are, (r, r, r, r)
// compared, whatever the texture's depth mode; bound directly or through a list.
#include "nvgl_rc/render_fixture.h"

#include <cstring>
#include <string>

namespace nvgl_test {
namespace {

constexpr GLenum kId = GL_UNSIGNED_IDENTITY_NV;
// It lies between the two r values the comparisons use, 0.3 and 0.9, so each comparison passes for
// one of them and fails for the other.
constexpr GLfloat kDepth = 0.6f;

class DepthTextureGL : public RenderGL {
  protected:
    void SetUp() override {
        RenderGL::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before any more GL work is done.
        if (HasFatalFailure())
            return;
        // The final combiner shows texture 0's register as it is.
        rc.FinalInputNV(GL_VARIABLE_A_NV, GL_ZERO, kId, GL_RGB);
        rc.FinalInputNV(GL_VARIABLE_B_NV, GL_ZERO, kId, GL_RGB);
        rc.FinalInputNV(GL_VARIABLE_C_NV, GL_ZERO, kId, GL_RGB);
        // The final combiner's colour is A*B + (1-A)*C + D, so with A, B and C zero it is D alone.
        rc.FinalInputNV(GL_VARIABLE_D_NV, GL_TEXTURE0_ARB, kId, GL_RGB);
        // Alpha comes from G and not from that sum, so the register's alpha has to be routed here
        // to show (0, 0, 0, D) in full.
        rc.FinalInputNV(GL_VARIABLE_G_NV, GL_TEXTURE0_ARB, kId, GL_ALPHA);
        const char* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        shadowPrograms_ =
            names != nullptr && std::strstr(names, "GL_ARB_fragment_program_shadow") != nullptr;
        glGenTextures(1, &depth_);
        glActiveTexture(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, depth_);
        // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
        // incomplete. Nearest filtering also returns the one texel's depth unblended.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24_ARB, 1, 1, 0, GL_DEPTH_COMPONENT,
                     GL_FLOAT, &kDepth);
        // Tests start with the colour texture on unit 0, so the first depth bind is a real change
        // of texture kind.
        glBindTexture(GL_TEXTURE_2D, textures_[0]);
    }
    void TearDown() override {
        // The name is still 0 if SetUp returned early, and 0 again once a test has deleted the
        // texture itself.
        if (depth_ != 0)
            glDeleteTextures(1, &depth_);
        RenderGL::TearDown();
    }

    // Binds the depth texture on unit 0 with this comparison and depth mode.
    void BindDepth(GLenum func, GLenum mode) const {
        // The bind comes first because the parameters belong to the texture object and stay with
        // it. A func of 0, which is no GL comparison, turns comparing off and leaves the old
        // function in place. Between glNewList and glEndList the same calls are recorded instead
        // of run.
        glBindTexture(GL_TEXTURE_2D, depth_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB,
                        func == 0 ? GL_NONE : GL_COMPARE_R_TO_TEXTURE_ARB);
        if (func != 0)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GLint(func));
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GLint(mode));
    }

    // A window-filling quad whose unit 0 coordinate has this r.
    void DrawWithR(float r) const {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4ubv(kPrimary);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        glBegin(GL_QUADS);
        for (const auto& corner : corners) {
            // All corners share r and q is 1, so r is constant over the quad. The 0.5 coordinates
            // hit the centre of a one-texel image, whether they are normalized or, for a rectangle
            // texture, counted in texels.
            multiTexCoord_(GL_TEXTURE0_ARB, 0.5f, 0.5f, r, 1.0f);
            glVertex2f(corner[0], corner[1]);
        }
        glEnd();
    }

    // Shows that sampling goes back to plain colour after a depth texture. It leaves the colour
    // texture bound, which the check of a list not yet run relies on.
    void ExpectColourTexture(const std::string& what) const {
        glBindTexture(GL_TEXTURE_2D, textures_[0]);
        DrawWithR(0.5f);
        ExpectPixel(kSize / 2, kSize / 2, FromBytes(kTexture0), 1.0f, what + ", colour texture");
    }

    GLuint depth_ = 0;
    bool shadowPrograms_ = false;
};

TEST_F(DepthTextureGL, RegisterHoldsDepthInAlphaOrComparisonEverywhereWhateverTheMode) {
    struct Case {
        GLenum func; // 0: no comparison
        float r;
        float compared; // the comparison's result
    };
    // LEQUAL passes when r <= depth: 0.3 <= 0.6 gives 1, 0.9 <= 0.6 gives 0. GEQUAL gives the
    // opposite. The first row's result is not read, as nothing is compared.
    const Case cases[] = {{0, 0.3f, 0},
                          {GL_LEQUAL, 0.3f, 1},
                          {GL_LEQUAL, 0.9f, 0},
                          {GL_GEQUAL, 0.3f, 0},
                          {GL_GEQUAL, 0.9f, 1}};
    // In fixed-function texturing these modes spread the depth over different channels. Here the
    // expected colour does not depend on them.
    const GLenum modes[] = {GL_LUMINANCE, GL_INTENSITY, GL_ALPHA};
    const GLuint list = glGenLists(1);
    for (const bool throughList : {false, true}) {
        for (const GLenum mode : modes) {
            for (const Case& c : cases) {
                // Without the shadow extension just the uncompared row runs, still in each mode
                // and both ways of binding.
                if (c.func != 0 && !shadowPrograms_)
                    continue;
                const std::string what = std::string(throughList ? "list" : "immediate") +
                                         ", mode 0x" + std::to_string(mode) + ", func 0x" +
                                         std::to_string(c.func) + ", r " + std::to_string(c.r);
                // Puts a colour texture between cases, so no case can pass on what the previous
                // depth bind left.
                ExpectColourTexture(what + ", before");
                if (throughList) {
                    glNewList(list, GL_COMPILE);
                    BindDepth(c.func, mode);
                    glEndList();
                    DrawWithR(c.r); // compiled only: still the colour texture
                    ExpectPixel(kSize / 2, kSize / 2, FromBytes(kTexture0), 1.0f,
                                what + ", list not yet run");
                    glCallList(list);
                } else {
                    BindDepth(c.func, mode);
                }
                DrawWithR(c.r);
                // Uncompared, the depth 0.6 appears in alpha alone; compared, the result fills all
                // four channels.
                const Color want = c.func == 0
                                       ? Color{0, 0, 0, kDepth}
                                       : Color{c.compared, c.compared, c.compared, c.compared};
                ExpectPixel(kSize / 2, kSize / 2, want, 1.5f, what);
                // With r constant over the quad, the corner must agree with the centre.
                ExpectPixel(0, 0, want, 1.5f, what + ", corner");
            }
        }
    }
    glDeleteLists(list, 1);
    ExpectColourTexture("after all");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DepthTextureGL, OneDimensionalAndRectangleDepthTexturesAreComparedToo) {
    if (!shadowPrograms_)
        GTEST_SKIP() << "the host has no GL_ARB_fragment_program_shadow";
    struct Case {
        GLenum func;
        Color want;
    };
    const Case cases[] = {
        {0, {0, 0, 0, kDepth}}, {GL_LEQUAL, {1, 1, 1, 1}}, {GL_GEQUAL, {0, 0, 0, 0}}};
    GLuint names[2] = {};
    glGenTextures(2, names);
    const GLenum targets[2] = {GL_TEXTURE_1D, GL_TEXTURE_RECTANGLE_ARB};
    // An enabled 2D target takes precedence over 1D on the same unit and would hide the first
    // texture tested.
    glDisable(GL_TEXTURE_2D);
    for (int t = 0; t < 2; ++t) {
        const GLenum target = targets[t];
        glBindTexture(target, names[t]);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (target == GL_TEXTURE_1D) {
            glTexImage1D(target, 0, GL_DEPTH_COMPONENT24_ARB, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                         &kDepth);
        } else {
            glTexImage2D(target, 0, GL_DEPTH_COMPONENT24_ARB, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                         &kDepth);
        }
        glEnable(target);
        for (const Case& c : cases) {
            // The depth mode is left at its default here, so only the comparison varies.
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE_ARB,
                            c.func == 0 ? GL_NONE : GL_COMPARE_R_TO_TEXTURE_ARB);
            if (c.func != 0)
                glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC_ARB, GLint(c.func));
            // With r 0.3 against depth 0.6, LEQUAL gives 1 and GEQUAL gives 0.
            DrawWithR(0.3f);
            ExpectPixel(kSize / 2, kSize / 2, c.want, 1.5f,
                        "target 0x" + std::to_string(target) + ", func 0x" +
                            std::to_string(c.func));
        }
        // Leaves the next target as the only one enabled on the unit.
        glDisable(target);
    }
    glDeleteTextures(2, names);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DepthTextureGL, ComparisonAndModeChangedOnTheBoundTextureAreFollowed) {
    if (!shadowPrograms_)
        GTEST_SKIP() << "the host has no GL_ARB_fragment_program_shadow";
    BindDepth(0, GL_LUMINANCE);
    DrawWithR(0.3f);
    ExpectPixel(kSize / 2, kSize / 2, Color{0, 0, 0, kDepth}, 1.5f, "plain");
    // No bind follows this change, so a result remembered from bind time would still show the
    // plain depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
    DrawWithR(0.3f);
    ExpectPixel(kSize / 2, kSize / 2, Color{1, 1, 1, 1}, 1.5f, "compared");
    // Applied as in fixed-function texturing, alpha mode would zero the colour; the register must
    // keep 1 in all channels.
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_ALPHA);
    DrawWithR(0.3f);
    ExpectPixel(kSize / 2, kSize / 2, Color{1, 1, 1, 1}, 1.5f, "compared, alpha mode");
    // Redefined as a colour texture while bound.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexture0);
    // The comparison mode is still set on the object, but it has no effect on a colour format.
    DrawWithR(0.3f);
    ExpectPixel(kSize / 2, kSize / 2, FromBytes(kTexture0), 1.0f, "redefined as colour");
    // Here the comparison is set while the image is still a colour one; the depth image that
    // follows must pick it up.
    BindDepth(GL_LEQUAL, GL_LUMINANCE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24_ARB, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &kDepth);
    DrawWithR(0.3f);
    ExpectPixel(kSize / 2, kSize / 2, Color{1, 1, 1, 1}, 1.5f, "a depth texture again");
    // Deleted while bound, as a list is compiled (deletion is never compiled): unit 0 falls
    // back to the default texture, an incomplete colour one.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glDeleteTextures(1, &depth_);
    glEndList();
    glDeleteLists(list, 1);
    // Keeps TearDown from deleting the name a second time.
    depth_ = 0;
    DrawWithR(0.3f);
    // A program sampling an incomplete texture reads (0, 0, 0, 1), so alpha is 1 here and not the
    // cleared 0.
    ExpectPixel(kSize / 2, kSize / 2, Color{0, 0, 0, 1}, 1.0f, "deleted");
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace nvgl_test
