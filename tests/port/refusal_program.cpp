// Makes the port refuse one call, named by the first argument, and exits 0 when the call
// was refused as it should be. Whatever the port says about it goes to standard error.
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace {
// A step before the refusal that did not work: said, so that a failing test shows which.
bool Failed(const char* step) {
    std::fprintf(stderr, "refusal program: %s failed\n", step);
    return false;
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

bool Register(LPCSTR name) {
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.lpszClassName = name;
    return RegisterClass(&windowClass) != 0;
}

HWND TopLevelWindow() {
    if (!Register("Refusals"))
        return nullptr;
    return CreateWindowEx(0, "Refusals", "Refusals", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr,
                          GetModuleHandle(nullptr), nullptr);
}

PIXELFORMATDESCRIPTOR Request(BYTE pixelType) {
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = pixelType;
    request.cColorBits = 24;
    return request;
}

bool ChildWindow() {
    return Register("Refusals") &&
           CreateWindowEx(0, "Refusals", "", WS_CHILD, 0, 0, 32, 32, nullptr, nullptr,
                          GetModuleHandle(nullptr), nullptr) == nullptr;
}

// A class named by an atom, as MAKEINTATOM makes it.
bool AtomClassName() {
    return !Register(reinterpret_cast<LPCSTR>(uintptr_t(0xC001)));
}

bool ColourIndexFormat() {
    HWND window = TopLevelWindow();
    if (window == nullptr)
        return Failed("CreateWindowEx");
    const PIXELFORMATDESCRIPTOR request = Request(PFD_TYPE_COLORINDEX);
    return ChoosePixelFormat(GetDC(window), &request) == 0;
}

bool ContextWithoutFormat() {
    HWND window = TopLevelWindow();
    if (window == nullptr)
        return Failed("CreateWindowEx");
    return wglCreateContext(GetDC(window)) == nullptr;
}

// glBindProgramNV with a target that is not the vertex program's.
bool WrongProgramTarget() {
    HWND window = TopLevelWindow();
    if (window == nullptr)
        return false;
    HDC dc = GetDC(window);
    const PIXELFORMATDESCRIPTOR request = Request(PFD_TYPE_RGBA);
    const int format = ChoosePixelFormat(dc, &request);
    if (format == 0 || !SetPixelFormat(dc, format, &request))
        return false;
    HGLRC context = wglCreateContext(dc);
    if (context == nullptr || !wglMakeCurrent(dc, context))
        return false;
    using BindProgram = void(APIENTRY*)(GLenum, GLuint);
    const auto bind = reinterpret_cast<BindProgram>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("glBindProgramNV")));
    if (bind == nullptr)
        return false;
    bind(GL_TEXTURE_2D, 1);
    return glGetError() == GL_INVALID_ENUM;
}

const struct {
    const char* name;
    bool (*run)();
} cases[] = {
    {"child-window", ChildWindow},
    {"atom-class-name", AtomClassName},
    {"colour-index-format", ColourIndexFormat},
    {"context-without-format", ContextWithoutFormat},
    {"wrong-program-target", WrongProgramTarget},
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    for (const auto& c : cases) {
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run() ? 0 : 1;
    }
    return 2;
}
