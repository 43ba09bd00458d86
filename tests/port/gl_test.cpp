// Pixel formats, contexts, entry points, bitmap fonts and display modes of the port.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/session.h"

#include <GL/gl.h>
#include <GL/glext.h>
// The program libraries keep gl.h at 1.1, which glxext.h cannot do without.
#define GLX_GLXEXT_LEGACY
#include <GL/glx.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

namespace {
// The tests need a window to draw in, not its messages, so everything gets the default treatment.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// Value initialisation leaves the fields not set here at zero, accumulation bits included. Callers
// can still change a field afterwards, as the colour-index check does with iPixelType.
PIXELFORMATDESCRIPTOR Request(BYTE colour, BYTE alpha, BYTE depth, BYTE stencil) {
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = colour;
    request.cAlphaBits = alpha;
    request.cDepthBits = depth;
    request.cStencilBits = stencil;
    return request;
}

// What a format lacks of a request's colour, alpha, depth and stencil bits.
using Bits = std::array<int, 4>;
Bits Lacks(const Bits& have, const Bits& want) {
    Bits lacks{};
    for (size_t k = 0; k < 4; ++k)
        lacks[k] = have[k] < want[k] ? want[k] - have[k] : 0;
    return lacks;
}

// The colour, alpha, depth and stencil bits of every double-buffered RGBA configuration the
// server offers for windows.
std::vector<Bits> ServerFormats(Display* display) {
    std::vector<Bits> formats;
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    for (int i = 0; i < count; ++i) {
        const auto get = [&](int attribute) {
            int value = 0;
            glXGetFBConfigAttrib(display, configs[i], attribute, &value);
            return value;
        };
        if ((get(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) && (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT) &&
            get(GLX_DOUBLEBUFFER) && get(GLX_X_RENDERABLE)) {
            formats.push_back(Bits{get(GLX_BUFFER_SIZE), get(GLX_ALPHA_SIZE), get(GLX_DEPTH_SIZE),
                                   get(GLX_STENCIL_SIZE)});
        }
    }
    if (configs != nullptr)
        XFree(configs);
    return formats;
}

// PROC as Windows declares it: cast through the generic function type, as GCC asks.
template <class F> F Fetch(const char* name) {
    // A null result stays null through both casts, so callers can test the returned pointer.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// Gives each test a window and its device context, but no rendering context. MakeCurrent is a
// separate step because some tests first check what happens with no context current, and because a
// window's pixel format can be set just once.
class PortGL : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASS windowClass{};
        // The window keeps one device context of its own for its whole life, so the pixel format
        // and the selected font stay with it.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = PlainProc;
        windowClass.hInstance = GetModuleHandle(nullptr);
        windowClass.lpszClassName = "PortGL";
        ASSERT_NE(RegisterClass(&windowClass), 0);
        // A popup has no frame, so the drawing area is the full 64 by 48 pixels that the
        // projection in the font test assumes.
        window = CreateWindowEx(0, "PortGL", "Port GL", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48,
                                nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override {
        // Releases whichever context a test left current, so the deletion below works on one that
        // is not in use.
        wglMakeCurrent(nullptr, nullptr);
        // Null when the test never called MakeCurrent or has already deleted the context itself.
        if (context != nullptr)
            wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        // Must follow DestroyWindow, since a class with a live window cannot be unregistered. The
        // next test registers the same name again.
        UnregisterClass("PortGL", GetModuleHandle(nullptr));
    }
    // A current context on the format closest to 32 colour, 8 alpha, 24 depth bits.
    void MakeCurrent() {
        const PIXELFORMATDESCRIPTOR request = Request(32, 8, 24, 0);
        const int format = ChoosePixelFormat(dc, &request);
        ASSERT_GT(format, 0);
        ASSERT_TRUE(SetPixelFormat(dc, format, &request));
        context = wglCreateContext(dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, context));
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
};
} // namespace

TEST_F(PortGL, ChoosesTheClosestDoubleBufferedRGBAFormat) {
    const struct {
        BYTE colour, alpha, depth, stencil;
    } requests[] = {{32, 8, 32, 0}, {32, 8, 24, 8}, {24, 0, 24, 0}, {16, 0, 16, 0}, {32, 8, 0, 0}};
    // What is closest depends on what this server has (32 depth bits, say, or only 24).
    testing_support::TestInput screen;
    ASSERT_TRUE(screen.Ready());
    const std::vector<Bits> server = ServerFormats(screen.XDisplay());
    ASSERT_FALSE(server.empty());
    for (const auto& r : requests) {
        SCOPED_TRACE(testing::Message() << int(r.colour) << "/" << int(r.alpha) << "/"
                                        << int(r.depth) << "/" << int(r.stencil));
        const PIXELFORMATDESCRIPTOR request = Request(r.colour, r.alpha, r.depth, r.stencil);
        const int format = ChoosePixelFormat(dc, &request);
        ASSERT_GT(format, 0);
        PIXELFORMATDESCRIPTOR got{};
        const int count = DescribePixelFormat(dc, format, sizeof(got), &got);
        EXPECT_GE(count, format);
        EXPECT_EQ(got.nSize, sizeof(PIXELFORMATDESCRIPTOR));
        EXPECT_EQ(got.iPixelType, PFD_TYPE_RGBA);
        EXPECT_TRUE(got.dwFlags & PFD_DOUBLEBUFFER);
        EXPECT_TRUE(got.dwFlags & PFD_SUPPORT_OPENGL);
        // Short of the request by no more than the server's closest format, colour first,
        // and, where the server has the alpha and stencil bits asked for, no more of those.
        const Bits want{r.colour, r.alpha, r.depth, r.stencil};
        Bits closest = Lacks(server.front(), want);
        for (const Bits& f : server)
            closest = std::min(closest, Lacks(f, want));
        bool exact = false;
        for (const Bits& f : server) {
            exact = exact || (Lacks(f, want) == closest && f[1] == r.alpha && f[3] == r.stencil);
        }
        EXPECT_EQ(
            Lacks(Bits{got.cColorBits, got.cAlphaBits, got.cDepthBits, got.cStencilBits}, want),
            closest);
        if (exact) {
            EXPECT_EQ(got.cAlphaBits, r.alpha);
            EXPECT_EQ(got.cStencilBits, r.stencil);
        }
        EXPECT_EQ(got.cAccumBits, 0);
        EXPECT_EQ(got.cRedBits + got.cGreenBits + got.cBlueBits + got.cAlphaBits, got.cColorBits);
    }
    PIXELFORMATDESCRIPTOR colourIndex = Request(8, 0, 16, 0);
    colourIndex.iPixelType = PFD_TYPE_COLORINDEX;
    EXPECT_EQ(ChoosePixelFormat(dc, &colourIndex), 0);
    PIXELFORMATDESCRIPTOR unused{};
    EXPECT_EQ(DescribePixelFormat(dc, 0, sizeof(unused), &unused), 0);
    EXPECT_GT(DescribePixelFormat(dc, 1, 0, nullptr), 0);
}

TEST_F(PortGL, ContextDrawsToTheWindowAndSwapPresentsTheBackBuffer) {
    MakeCurrent();
    const PIXELFORMATDESCRIPTOR request = Request(32, 8, 24, 0);
    const int format = ChoosePixelFormat(dc, &request);
    EXPECT_TRUE(SetPixelFormat(dc, format, &request));               // the same again is fine
    EXPECT_FALSE(SetPixelFormat(dc, format == 1 ? 2 : 1, &request)); // set once only

    // After the swap the window on the screen shows the cleared back buffer.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(dc));
    glFinish();
    testing_support::TestInput screen;
    ASSERT_TRUE(screen.Ready());
    XSync(screen.XDisplay(), False);
    const Window top = screen.FindWindow("Port GL");
    ASSERT_NE(top, 0u);
    // Some drivers present after the swap returns, glFinish or not: the picture is waited for.
    const auto red = [&](unsigned long* pixel) {
        XImage* image = XGetImage(screen.XDisplay(), top, 10, 10, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        *pixel = XGetPixel(image, 0, 0);
        const bool is = (*pixel & image->red_mask) == image->red_mask &&
                        (*pixel & (image->green_mask | image->blue_mask)) == 0;
        XDestroyImage(image);
        return is;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    unsigned long pixel = 0;
    while (!red(&pixel) && std::chrono::steady_clock::now() < deadline)
        testing_support::Pause(10);
    EXPECT_TRUE(red(&pixel)) << "the window shows " << std::hex << pixel << ", not red";

    // Releasing works also with nothing current; a deleted context is gone.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(wglDeleteContext(context)); // current: released first
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglDeleteContext(context));
    EXPECT_FALSE(wglMakeCurrent(dc, context));
    context = nullptr;
}

TEST_F(PortGL, EntryPointsOnlyForWhatTheContextOffers) {
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr); // no context yet
    MakeCurrent();
    const struct {
        const char* name;
        bool offered;
    } names[] = {
        {"glActiveTextureARB", true},           // GL_ARB_multitexture
        {"glLockArraysEXT", true},              // GL_EXT_compiled_vertex_array
        {"glGenFramebuffers", true},            // OpenGL 3.0
        {"glCombinerInputNV", true},            // GL_NV_register_combiners, emulated
        {"glCombinerStageParameterfvNV", true}, // GL_NV_register_combiners2, emulated
        {"glGetCombinerStageParameterfvNV", true},
        {"glClear", false},                 // OpenGL 1.1: opengl32 exports it instead
        {"glGenFencesNV", true},            // GL_NV_fence, emulated
        {"glVertexArrayRangeNV", true},     // GL_NV_vertex_array_range, emulated
        {"wglAllocateMemoryNV", true},      // its allocator
        {"glXAllocateMemoryNV", true},      // the same, as GLX names it
        {"glGenOcclusionQueriesNV", false}, // GL_NV_occlusion_query, which this driver lacks
        {"glBeginConditionalRenderNVX", false},
        {"glNoSuchFunctionEXT", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name != nullptr ? n.name : "(null)");
        EXPECT_EQ(wglGetProcAddress(n.name) != nullptr, n.offered);
    }
    // What comes back is the real function.
    typedef void (*ActiveTexture)(GLenum);
    const auto activeTexture = Fetch<ActiveTexture>("glActiveTextureARB");
    ASSERT_NE(activeTexture, nullptr);
    activeTexture(GL_TEXTURE0 + 1);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0 + 1);
    activeTexture(GL_TEXTURE0);
}

TEST_F(PortGL, FontBitmapsOfAFixedPitchBoldFaceKeepThePixelStore) {
    // A negative height asks for the character height, 18 pixels, not the height of the whole
    // cell.
    HFONT font = CreateFont(-18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            "Courier New");
    ASSERT_NE(font, nullptr);
    // Kept so that the font can be swapped out again at the end, which has to happen before it can
    // be deleted.
    HGDIOBJ stock = SelectObject(dc, font);
    EXPECT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(dc, font), font);
    // Display lists belong to a context, so there is nowhere to put the glyphs yet.
    EXPECT_FALSE(wglUseFontBitmaps(dc, 32, 96, 1)); // no context current
    MakeCurrent();

    const GLuint base = glGenLists(96);
    const GLenum store[] = {GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                            GL_UNPACK_SKIP_PIXELS, GL_UNPACK_LSB_FIRST,  GL_UNPACK_SWAP_BYTES};
    // Each value differs from the GL default (4 for the alignment, 0 or false for the others). A
    // call that reset the pixel store to defaults instead of restoring it would therefore be
    // caught.
    const GLint callers[] = {8, 7, 2, 3, GL_TRUE, GL_TRUE};
    for (size_t i = 0; i < 6; ++i)
        glPixelStorei(store[i], callers[i]);
    ASSERT_TRUE(wglUseFontBitmaps(dc, 32, 96, base));
    for (size_t i = 0; i < 6; ++i) {
        GLint value = -1;
        glGetIntegerv(store[i], &value);
        EXPECT_EQ(value, callers[i]) << i;
    }
    for (GLuint i = 0; i < 96; ++i)
        EXPECT_TRUE(glIsList(base + i)) << i;

    // Each list advances by the glyph's width: the same for every glyph of a fixed pitch, and
    // 11 pixels for an 18-pixel face with Courier New's metrics.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel of the 64 by 48 window, so the raster position read below is in
    // pixels.
    glOrtho(0, 64, 0, 48, -1, 1);
    for (const char c : {'M', 'i', '.', ' '}) {
        SCOPED_TRACE(c);
        glRasterPos2i(0, 10);
        // List base holds character 32, the first one converted. 'M' is 77, so its list is base +
        // 45.
        glCallList(base + GLuint(c - 32));
        GLfloat position[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        EXPECT_FLOAT_EQ(position[0], 11.0f);
        EXPECT_FLOAT_EQ(position[1], 10.0f);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteLists(base, 96);

    EXPECT_FALSE(DeleteObject(font)); // still selected
    // Selecting the old font back returns the one it replaces, which is then free to be deleted.
    EXPECT_EQ(SelectObject(dc, stock), font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
}

TEST_F(PortGL, DisplayModeChangesOnlyToWhatTheScreenShows) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Takes the size from the X server, so the expected results below hold on a screen of any
    // size.
    const DWORD width = DWORD(DisplayWidth(display, DefaultScreen(display)));
    const DWORD height = DWORD(DisplayHeight(display, DefaultScreen(display)));
    XCloseDisplay(display);
    const struct {
        DWORD width, height, bits;
        LONG result;
    } modes[] = {
        {width, height, 32, DISP_CHANGE_SUCCESSFUL},
        {640, 480, 32,
         width == 640 && height == 480 ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE},
        {width, height, 16, DISP_CHANGE_BADMODE},
        {width + 1, height, 32, DISP_CHANGE_BADMODE},
    };
    for (const auto& m : modes) {
        // The table holds the screen's own mode, a fixed 640x480 that passes just when the screen
        // has that size, a wrong colour depth, and a width one pixel too large.
        SCOPED_TRACE(testing::Message() << m.width << "x" << m.height << "x" << m.bits);
        DEVMODE mode{};
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = m.width;
        mode.dmPelsHeight = m.height;
        mode.dmBitsPerPel = m.bits;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        EXPECT_EQ(ChangeDisplaySettings(&mode, CDS_FULLSCREEN), m.result);
    }
    // A null mode asks for the default display mode back.
    EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

// Each context's host programs get the program parameters as that context last set them,
// whether set directly, by a list, or while no program ran, across context switches.
TEST_F(PortGL, ProgramParametersReachTheHostInEveryContext) {
    MakeCurrent();
    // Created on the same device context, so it uses the pixel format that MakeCurrent has already
    // set.
    HGLRC other = wglCreateContext(dc);
    ASSERT_NE(other, nullptr);
    auto gen = Fetch<PFNGLGENPROGRAMSNVPROC>("glGenProgramsNV");
    auto bind = Fetch<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV");
    auto load = Fetch<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV");
    auto parameter = Fetch<PFNGLPROGRAMPARAMETER4FNVPROC>("glProgramParameter4fNV");
    ASSERT_TRUE(gen && bind && load && parameter);
    // Passes the position through untransformed and takes the colour from parameter 5, so the
    // drawn colour shows which value the program received.
    const char text[] = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[5];\nEND";
    // Program names and enables are per context, so each context gets its own copy of the program.
    // The loop ends with the second context current, hence the explicit switch before the first
    // draw.
    for (HGLRC c : {context, other}) {
        ASSERT_TRUE(wglMakeCurrent(dc, c));
        GLuint program = 0;
        gen(1, &program);
        bind(GL_VERTEX_PROGRAM_NV, program);
        // The length leaves out the terminating zero of the literal.
        load(GL_VERTEX_PROGRAM_NV, program, GLsizei(sizeof text - 1),
             reinterpret_cast<const GLubyte*>(text));
        glEnable(GL_VERTEX_PROGRAM_NV);
    }
    // The colour a quad over the window gets: c[5], as red, green, blue bits.
    auto drawn = [] {
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // With the position passed through, the corners at -1 and 1 cover the whole viewport, so
        // the pixel read below lies inside the quad.
        glRectf(-1, -1, 1, 1);
        GLubyte rgba[4] = {};
        glReadPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Red counts 1, green 2 and blue 4, so a parameter of (1, 0, 1, 1) reads back as 5.
        return (rgba[0] > 127 ? 1 : 0) | (rgba[1] > 127 ? 2 : 0) | (rgba[2] > 127 ? 4 : 0);
    };
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    parameter(GL_VERTEX_PROGRAM_NV, 5, 1, 0, 0, 1);
    EXPECT_EQ(drawn(), 1);
    ASSERT_TRUE(wglMakeCurrent(dc, other));
    parameter(GL_VERTEX_PROGRAM_NV, 5, 0, 1, 0, 1);
    EXPECT_EQ(drawn(), 2);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    // Back in the first context the colour is still red: the green set in the other one has not
    // leaked across.
    EXPECT_EQ(drawn(), 1);
    const GLuint list = glGenLists(1);
    // GL_COMPILE records the parameter call without running it, so the colour changes to blue only
    // at glCallList.
    glNewList(list, GL_COMPILE);
    parameter(GL_VERTEX_PROGRAM_NV, 5, 0, 0, 1, 1);
    glEndList();
    EXPECT_EQ(drawn(), 1); // compiled, not run
    glCallList(list);
    EXPECT_EQ(drawn(), 4);
    ASSERT_TRUE(wglMakeCurrent(dc, other));
    // The list ran in the first context, so this one keeps its green.
    EXPECT_EQ(drawn(), 2);
    glDisable(GL_VERTEX_PROGRAM_NV);
    // Draws once with the program off and ignores the colour. The parameter is then changed in
    // that state and must still reach the program when it is enabled again: red 1 plus green 2
    // gives 3.
    drawn();
    parameter(GL_VERTEX_PROGRAM_NV, 5, 1, 1, 0, 1);
    glEnable(GL_VERTEX_PROGRAM_NV);
    EXPECT_EQ(drawn(), 3);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    // The value set by the list has survived the switch away and back.
    EXPECT_EQ(drawn(), 4);
    parameter(GL_VERTEX_PROGRAM_NV, 5, 1, 0, 1, 1);
    EXPECT_EQ(drawn(), 5);
    // Deleted while the context that created it is current, since the two contexts do not share
    // lists.
    glDeleteLists(list, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The fixture knows just its own context, so the test has to delete this one.
    EXPECT_TRUE(wglDeleteContext(other));
}

// wglShareLists before the joining context is first current: both see the lists and textures
// either makes; once a context has been current it keeps its own.
TEST_F(PortGL, ShareListsJoinsAContextNotYetCurrent) {
    MakeCurrent();
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    EXPECT_GT(GetPixelFormat(dc), 0);
    HGLRC joining = wglCreateContext(dc);
    HGLRC apart = wglCreateContext(dc);
    ASSERT_TRUE(joining != nullptr && apart != nullptr);
    EXPECT_TRUE(wglShareLists(context, joining));
    EXPECT_TRUE(wglShareLists(context, context));
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(0, 1, 0);
    glEndList();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLubyte texel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glFinish();
    ASSERT_TRUE(wglMakeCurrent(dc, joining));
    EXPECT_EQ(wglGetCurrentContext(), joining);
    EXPECT_TRUE(glIsList(list));
    EXPECT_TRUE(glIsTexture(texture));
    glCallList(list);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 1.0f);
    ASSERT_TRUE(wglMakeCurrent(dc, apart));
    EXPECT_FALSE(glIsList(list));
    // Refused: a context already current once, and handles that are no contexts.
    struct Case {
        HGLRC existing, joining;
    } refused[] = {{context, apart},
                   {context, reinterpret_cast<HGLRC>(&colour)},
                   {reinterpret_cast<HGLRC>(&colour), apart},
                   {nullptr, apart}};
    for (const Case& c : refused)
        EXPECT_FALSE(wglShareLists(c.existing, c.joining));
    ASSERT_TRUE(wglMakeCurrent(dc, apart));
    EXPECT_FALSE(glIsList(list)); // the refusals left it as it was
    EXPECT_EQ(GetPixelFormat(nullptr), 0);
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_TRUE(wglDeleteContext(joining));
    EXPECT_TRUE(wglDeleteContext(apart));
}
