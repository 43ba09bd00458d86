// The native path's window on Windows: a plain Win32 window with a WGL context on the
// system's opengl32.dll (Wine's own, under Wine), made as the program makes its own, and the
// frame-rate text's glyphs from GDI as the program gets them. It logs each step as the program
// does: under Wine each line's open of the log is a few round trips to the server, which would
// otherwise be counted against the port.
#include "bench/frame/native_window.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>

#include "platform/error_log.h"

namespace bench {
namespace {

const char kClassName[] = "LumivaneNative";
constexpr int kGlyphs = 96; // character codes 32 to 127

HWND window = nullptr;
HDC dc = nullptr;
HGLRC context = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool Fail(const char* what) {
    std::fprintf(stderr, "native: %s (error %lu)\n", what, GetLastError());
    return false;
}

} // namespace

bool OpenNativeWindow(int width, int height, const char* caption) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    // As the program's class: under Wine loading each is a run of server requests.
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WINLOGO));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass))
        return Fail("cannot register the window class");
    errorLog.WriteSuccess("Window Class Registered");
    const DWORD exStyle = WS_EX_CLIENTEDGE;
    const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    window = CreateWindowExA(exStyle, kClassName, caption, style, 0, 0, rect.right - rect.left,
                             rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return Fail("cannot create the window");
    errorLog.WriteSuccess("Window Created.");
    dc = GetDC(window);
    if (dc != nullptr)
        errorLog.WriteSuccess("DC Created");
    PIXELFORMATDESCRIPTOR requested = {};
    requested.nSize = sizeof requested;
    requested.nVersion = 1;
    requested.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    requested.iPixelType = PFD_TYPE_RGBA;
    requested.cColorBits = 32;
    requested.cAlphaBits = 8;
    requested.cDepthBits = 32;
    requested.iLayerType = PFD_MAIN_PLANE;
    const int format = dc != nullptr ? ChoosePixelFormat(dc, &requested) : 0;
    if (format != 0)
        errorLog.WriteSuccess("Pixel Format Found.");
    if (format == 0 || !SetPixelFormat(dc, format, &requested))
        return Fail("no RGBA double-buffered pixel format with depth");
    errorLog.WriteSuccess("Pixel Format set.");
    context = wglCreateContext(dc);
    if (context != nullptr)
        errorLog.WriteSuccess("GL Rendering Context Created.");
    if (context == nullptr || !wglMakeCurrent(dc, context))
        return Fail("cannot make a GL context current");
    errorLog.WriteSuccess("GL Rendering Context Activated.");
    PIXELFORMATDESCRIPTOR obtained = {};
    DescribePixelFormat(dc, format, sizeof obtained, &obtained);
    errorLog.WriteBlankLine();
    errorLog.WriteSuccess("Window Size: (%d, %d)", width, height);
    errorLog.WriteSuccess("Color Buffer Bits (R, G, B, A): (%d, %d, %d, %d)", obtained.cRedBits,
                          obtained.cGreenBits, obtained.cBlueBits, obtained.cAlphaBits);
    errorLog.WriteSuccess("Depth Buffer Bits: %d", obtained.cDepthBits);
    errorLog.WriteSuccess("Stencil Buffer Bits: %d", obtained.cStencilBits);
    errorLog.WriteBlankLine();
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    errorLog.WriteSuccess("Window Created!");
    errorLog.WriteBlankLine();
    return true;
}

void PumpNativeEvents() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The program reads the pointer every frame; under Wine that asks the X server. On Linux
    // the port answers from the events already taken, so the native path there reads nothing.
    POINT pointer;
    GetCursorPos(&pointer);
}

void PresentNativeWindow() {
    SwapBuffers(dc);
}

unsigned BuildNativeFont() {
    const GLuint base = glGenLists(kGlyphs);
    const HFONT font = CreateFontA(-18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                   OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, "Courier New");
    if (base == 0 || font == nullptr)
        return 0;
    SelectObject(dc, font);
    if (!wglUseFontBitmapsA(dc, 32, kGlyphs, base)) {
        std::fprintf(stderr, "native: wglUseFontBitmaps failed\n");
        return 0;
    }
    errorLog.WriteSuccess("Font created successfully.");
    return base;
}

void* NativeProcAddress(const char* name) {
    return reinterpret_cast<void*>(wglGetProcAddress(name));
}

} // namespace bench
