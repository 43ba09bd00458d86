// The overlay's text lands where the window's pixel coordinates say, and leaves no trace in
// the GL state.
#include <gtest/gtest.h>

#include "platform/render_window.h"

#include "support/session.h"

#include <GL/gl.h>

#include <array>
#include <vector>

using testing_support::ScratchDirectory;

namespace {
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1; // rows counted from the top
    bool onlyBlueOrBlack = true;
    int pixels = 0;
};

// Where blue landed in the back buffer, in window pixels from the top-left corner.
Ink FindInk(const RenderWindow& window) {
    std::vector<unsigned char> rgba(size_t(window.width) * size_t(window.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, window.width, window.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Ink ink;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const unsigned char* p = &rgba[(size_t(y) * size_t(window.width) + size_t(x)) * 4];
            const bool blue = p[0] == 0 && p[1] == 0 && p[2] == 255;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (!blue && !black)
                ink.onlyBlueOrBlack = false;
            if (!blue)
                continue;
            const int row = window.height - 1 - y;
            ++ink.pixels;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, row);
            ink.bottom = std::max(ink.bottom, row);
        }
    }
    return ink;
}

void ClearBlack() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void DrawFrameRate(RenderWindow& window, double fps) {
    glColor3f(0, 0, 1);
    window.BeginOverlayText();
    window.PrintText(0, 28, "FPS: %.2f", fps);
    window.EndOverlayText();
}

// The raster position's x after printing `text` from x = 0.
float AdvanceOf(RenderWindow& window, const char* text) {
    window.BeginOverlayText();
    window.PrintText(0, 28, "%s", text);
    GLfloat position[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    window.EndOverlayText();
    return position[0];
}

class TextOverlay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create("Lumivane", 640, 480, 32, 32, 0, 0));
        ClearBlack();
    }
    void TearDown() override { window.Destroy(); }
    ScratchDirectory scratch;
    RenderWindow window;
};
} // namespace

TEST_F(TextOverlay, FrameRateSitsAtTheTopLeftOnItsBaseline) {
    DrawFrameRate(window, 59.94);
    const Ink ink = FindInk(window);
    EXPECT_TRUE(ink.onlyBlueOrBlack);
    ASSERT_GT(ink.pixels, 100);
    // Bold 18-pixel capitals and digits, ten characters of a fixed pitch.
    EXPECT_LE(ink.left, 2);
    EXPECT_GE(ink.right, 90);
    EXPECT_LE(ink.right, 125);
    // Nothing in "FPS: 59.94" descends: the lowest ink is the row just above the baseline
    // (a round glyph may overshoot it by one), the tallest about 13 rows above it.
    EXPECT_GE(ink.bottom, 27);
    EXPECT_LE(ink.bottom, 28);
    EXPECT_GE(ink.top, 28 - 16);
    EXPECT_LE(ink.top, 28 - 10);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextOverlay, RestoresMatricesEnablesBlendAndListBase) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(0.5f, 2.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glListBase(7);
    const GLenum queries[] = {GL_MATRIX_MODE,
                              GL_BLEND_SRC,
                              GL_BLEND_DST,
                              GL_LIST_BASE,
                              GL_ATTRIB_STACK_DEPTH,
                              GL_MODELVIEW_STACK_DEPTH,
                              GL_PROJECTION_STACK_DEPTH};
    auto integers = [&] {
        std::vector<GLint> values;
        for (GLenum query : queries) {
            GLint value = 0;
            glGetIntegerv(query, &value);
            values.push_back(value);
        }
        for (GLenum enable : {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_LIGHTING, GL_BLEND}) {
            values.push_back(glIsEnabled(enable));
        }
        return values;
    };
    auto matrices = [] {
        std::array<GLfloat, 32> values{};
        glGetFloatv(GL_MODELVIEW_MATRIX, values.data());
        glGetFloatv(GL_PROJECTION_MATRIX, values.data() + 16);
        return values;
    };
    const std::vector<GLint> before = integers();
    const std::array<GLfloat, 32> matricesBefore = matrices();

    DrawFrameRate(window, 59.94);
    EXPECT_EQ(integers(), before);
    EXPECT_EQ(matrices(), matricesBefore);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextOverlay, StateListIsRecordedOnceAndReplayed) {
    DrawFrameRate(window, 59.94);
    const GLuint list = window.overlayList;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    const Ink first = FindInk(window);

    // Had the list been recorded again, the projection would follow the new width and the
    // text would come out twice as wide.
    window.width = 320;
    ClearBlack();
    DrawFrameRate(window, 59.94);
    EXPECT_EQ(window.overlayList, list);
    const Ink second = FindInk(window);
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.right, first.right);
    EXPECT_EQ(second.bottom, first.bottom);
    window.width = 640;
}

TEST_F(TextOverlay, LongAndUnusualTextsStayWithinTheGlyphLists) {
    const float one = AdvanceOf(window, "M");
    ASSERT_GT(one, 5.0f);
    // Formatted text beyond 255 characters is cut to 255.
    const std::string longText(300, 'M');
    EXPECT_FLOAT_EQ(AdvanceOf(window, longText.c_str()), 255 * one);
    // Codes without a glyph list draw a stand-in glyph and run no other list (the overlay
    // list among them, whose extra attribute push would show in the stack depth).
    GLint depthBefore = 0, depthAfter = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depthBefore);
    EXPECT_FLOAT_EQ(AdvanceOf(window, "\x01\x80\xA0\xFF"), 4 * one);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    // An empty text only moves the raster position; an absent format does nothing.
    EXPECT_FLOAT_EQ(AdvanceOf(window, ""), 0.0f);
    window.BeginOverlayText();
    window.PrintText(0, 28, nullptr);
    window.EndOverlayText();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextOverlay, SeveralTextsStartAtTheirOwnPositionsAndOffWindowIsSkipped) {
    glColor3f(0, 0, 1);
    window.BeginOverlayText();
    window.PrintText(-5, 28, "hidden"); // invalid raster position: nothing drawn
    window.PrintText(300, 200, "X");
    window.EndOverlayText();
    const Ink ink = FindInk(window);
    ASSERT_GT(ink.pixels, 0);
    EXPECT_GE(ink.left, 300);
    EXPECT_LE(ink.right, 315);
    EXPECT_LE(ink.bottom, 200);
    EXPECT_GE(ink.top, 185);
}
