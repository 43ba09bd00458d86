// A Windows program for the test under Wine: makes a GL context on a hidden window through
// the opengl32.dll beside it and prints what the context offers of the texture shaders, one
// fact a line: the extension string's words, then the enable as the GL reports it.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

} // namespace

int main() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "probe";
    if (RegisterClassA(&windowClass) == 0)
        return 2;
    HWND window = CreateWindowA("probe", "probe", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    if (dc == nullptr)
        return 3;
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 16;
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format))
        return 4;
    HGLRC context = wglCreateContext(dc);
    if (context == nullptr || !wglMakeCurrent(dc, context))
        return 5;
    const char* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (names == nullptr)
        return 6;
    // One word a line, so the test finds whole names.
    for (const char* p = names; *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (end > p)
            std::printf("extension %.*s\n", int(end - p), p);
        p = end;
    }
    glEnable(GL_TEXTURE_SHADER_NV);
    std::printf("enabled %d error 0x%04x\n", int(glIsEnabled(GL_TEXTURE_SHADER_NV)),
                unsigned(glGetError()));
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_NV);
    std::printf("unit 0 dot product error 0x%04x\n", unsigned(glGetError()));
    std::fflush(stdout);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return 0;
}
