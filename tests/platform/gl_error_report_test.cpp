// One pending GL error per call, in the words of the log.
#include <gtest/gtest.h>

#include "platform/render_window.h"

#include "support/session.h"

#include <GL/gl.h>

#include <string>
#include <vector>

using testing_support::ReadLines;
using testing_support::ScratchDirectory;

namespace {
// PROC as Windows declares it: cast through the generic function type, as GCC asks.
template <class F> F Fetch(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// A log of only what the report writes.
std::vector<std::string> ReportOnce(RenderWindow& window) {
    std::remove("Error Log.txt");
    window.LogGLErrors();
    return ReadLines("Error Log.txt");
}
} // namespace

TEST(GLErrorReport, ReportsOneErrorPerCallInOrder) {
    ScratchDirectory scratch;
    RenderWindow window;
    ASSERT_TRUE(window.Create("Lumivane", 640, 480, 32, 32, 0, 0));
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_TRUE(ReportOnce(window).empty());

    // Mesa records only the first error until it is read, so each is raised and reported.
    const struct {
        void (*raise)();
        std::vector<std::string> lines;
    } cases[] = {
        {[] { glEnable(0xFFFF); },
         {"<!> OpenGL Error:", "<!> \tGL_INVALID_ENUM", "<!> \tGLenum Argument out of range."}},
        {[] { glLineWidth(-1.0f); },
         {"<!> OpenGL Error:", "<!> \tGL_INVALID_VALUE", "<!> \tNumeric Argument out of range."}},
        {[] { glEndList(); },
         {"<!> OpenGL Error:", "<!> \tGL_INVALID_OPERATION",
          "<!> \tInvalid Operation in current state."}},
        {[] { glPopAttrib(); },
         {"<!> OpenGL Error:", "<!> \tGL_STACK_UNDERFLOW", "<!> \tStack Underflow."}},
        {[] {
             glMatrixMode(GL_MODELVIEW);
             for (int i = 0; i < 100; ++i)
                 glPushMatrix();
         },
         {"<!> OpenGL Error:", "<!> \tGL_STACK_OVERFLOW", "<!> \tStack Overflow."}},
    };
    for (const auto& c : cases) {
        c.raise();
        EXPECT_EQ(ReportOnce(window), c.lines);
        EXPECT_TRUE(ReportOnce(window).empty());
    }
    window.Destroy();
}

TEST(GLErrorReport, CodeOutsideTheTableGivesOneLine) {
    ScratchDirectory scratch;
    RenderWindow window;
    ASSERT_TRUE(window.Create("Lumivane", 640, 480, 32, 32, 0, 0));
    // GL_INVALID_FRAMEBUFFER_OPERATION (0x0506): clearing an incomplete framebuffer object.
    typedef void (*GenFramebuffers)(GLsizei, GLuint*);
    typedef void (*BindFramebuffer)(GLenum, GLuint);
    auto gen = Fetch<GenFramebuffers>("glGenFramebuffers");
    auto bind = Fetch<BindFramebuffer>("glBindFramebuffer");
    ASSERT_NE(gen, nullptr);
    ASSERT_NE(bind, nullptr);
    GLuint framebuffer = 0;
    gen(1, &framebuffer);
    bind(0x8D40, framebuffer); // GL_FRAMEBUFFER
    while (glGetError() != GL_NO_ERROR) {
    }
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReportOnce(window), std::vector<std::string>{"<!> OpenGL Error:"});
    bind(0x8D40, 0);
    window.Destroy();
}

// The same error frame after frame (a draw the GL refuses every time) is reported once, and
// its count follows once a frame has none; a different error is reported in full.
TEST(GLErrorReport, AnErrorEveryFrameIsReportedOnceThenCounted) {
    ScratchDirectory scratch;
    RenderWindow window;
    ASSERT_TRUE(window.Create("Lumivane", 640, 480, 32, 32, 0, 0));
    while (glGetError() != GL_NO_ERROR) {
    }
    std::remove("Error Log.txt");
    for (int frame = 0; frame < 30; ++frame) {
        glEndList();
        window.LogGLErrors();
    }
    const std::vector<std::string> report = {"<!> OpenGL Error:", "<!> \tGL_INVALID_OPERATION",
                                             "<!> \tInvalid Operation in current state."};
    EXPECT_EQ(ReadLines("Error Log.txt"), report);
    window.LogGLErrors();
    std::vector<std::string> expected = report;
    expected.push_back("<!> (the 3 lines above repeated 29 more times)");
    EXPECT_EQ(ReadLines("Error Log.txt"), expected);
    // Back again after a frame without: written in full.
    glEndList();
    window.LogGLErrors();
    glLineWidth(-1.0f);
    window.LogGLErrors();
    expected.insert(expected.end(), report.begin(), report.end());
    expected.insert(expected.end(), {"<!> OpenGL Error:", "<!> \tGL_INVALID_VALUE",
                                     "<!> \tNumeric Argument out of range."});
    EXPECT_EQ(ReadLines("Error Log.txt"), expected);
    window.Destroy();
}
