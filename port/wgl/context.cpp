// WGL rendering contexts over GLX contexts, and buffer swaps.
#include "wgl/context.h"

#include "nvgl/nvgl.h"
#include "win32/window.h"
#include "win32/x11_display.h"

#include <memory>
#include <vector>

struct HGLRC__ {
    GLXContext context = nullptr;
    int pixelFormat = 0;
};

namespace port {
namespace {
std::vector<std::unique_ptr<HGLRC__>> contexts;
HGLRC currentContext = nullptr;
HDC__* currentDC = nullptr;

HGLRC__* FindContext(HGLRC context) {
    if (context == nullptr) return nullptr;
    for (const auto& record : contexts) {
        if (record.get() == context) return record.get();
    }
    return nullptr;
}

// After the display is lost nothing is said to the server: the context is simply dropped.
void ReleaseCurrent() {
    if (currentContext == nullptr) return;
    if (Display* display = XDisplay()) glXMakeContextCurrent(display, None, None, nullptr);
    currentContext = nullptr;
    currentDC = nullptr;
}
}  // namespace

void ForgetDrawable(HDC__* dc) {
    if (dc != nullptr && dc == currentDC) ReleaseCurrent();
}

}  // namespace port

HGLRC WINAPI wglCreateContext(HDC handle) {
    HDC__* dc = port::FindDC(handle);
    Display* display = port::XDisplay();
    if (dc == nullptr || display == nullptr || dc->pixelFormat == 0) return nullptr;
    port::XErrorTrap trap(display);
    GLXContext context = glXCreateNewContext(display, dc->config, GLX_RGBA_TYPE, nullptr, True);
    if (trap.Failed() || context == nullptr) {
        if (context != nullptr && !port::DisplayLost()) glXDestroyContext(display, context);
        return nullptr;
    }
    auto record = std::make_unique<HGLRC__>();
    record->context = context;
    record->pixelFormat = dc->pixelFormat;
    HGLRC result = record.get();
    port::contexts.push_back(std::move(record));
    return result;
}

BOOL WINAPI wglMakeCurrent(HDC handle, HGLRC context) {
    if (context == nullptr) {
        // Releasing: always possible, also with nothing current.
        port::ReleaseCurrent();
        return TRUE;
    }
    HGLRC__* record = port::FindContext(context);
    HDC__* dc = port::FindDC(handle);
    Display* display = port::XDisplay();
    if (record == nullptr || dc == nullptr || display == nullptr) return FALSE;
    // As on Windows, the context only draws to device contexts of its own pixel format.
    if (dc->pixelFormat != record->pixelFormat) return FALSE;
    port::XErrorTrap trap(display);
    if (!glXMakeContextCurrent(display, dc->glxWindow, dc->glxWindow, record->context) ||
        trap.Failed()) {
        return FALSE;
    }
    port::currentContext = context;
    port::currentDC = dc;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    HGLRC__* record = port::FindContext(context);
    if (record == nullptr) return FALSE;
    if (port::currentContext == context) port::ReleaseCurrent();
    nvgl::ForgetContext(record->context);
    if (Display* display = port::XDisplay()) glXDestroyContext(display, record->context);
    for (auto it = port::contexts.begin(); it != port::contexts.end(); ++it) {
        if (it->get() == record) {
            port::contexts.erase(it);
            break;
        }
    }
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC handle) {
    HDC__* dc = port::FindDC(handle);
    Display* display = port::XDisplay();
    if (dc == nullptr || display == nullptr || dc->glxWindow == 0) return FALSE;
    glXSwapBuffers(display, dc->glxWindow);
    return port::DisplayLost() ? FALSE : TRUE;
}
