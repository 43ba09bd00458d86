// WGL rendering contexts over GLX contexts, and buffer swaps.
#include "wgl/context.h"

#include "common/trace.h"
#include "nvgl/nvgl.h"
#include "win32/window.h"
#include "win32/x11_display.h"

#include <memory>
#include <new>
#include <vector>

// Carries the WGL context calls over to GLX, with the address of a record in one process-wide list
// serving as the HGLRC. Calls that are given a handle look it up in that list before they use the
// GLX context behind it. SetPixelFormat has to come first, because creation takes its
// configuration from the device context and making current needs the GLX window. What is current
// is kept per thread, set by wglMakeCurrent and cleared when the context is released, deleted or
// loses its drawable.
struct HGLRC__ {
    GLXContext context = nullptr;
    int pixelFormat = 0;
    GLXFBConfig config = nullptr;
    // Made current at least once: from then on it may hold objects of its own, and GLX shares
    // only as a context is created.
    bool beenCurrent = false;
};

namespace port {
namespace {
// Each record is allocated on its own, so its address, which is the handle, stays the same when
// the vector grows or an entry is erased.
std::vector<std::unique_ptr<HGLRC__>> contexts;
// As in Win32, what is current is each thread's own.
thread_local HGLRC currentContext = nullptr;
// Set and cleared together with currentContext, so that ForgetDrawable can tell whether the
// context draws to a device context that is going away.
thread_local HDC__* currentDC = nullptr;

// Compares addresses without reading through the handle, so a value that matches no record gives
// null instead of a bad read.
HGLRC__* FindContext(HGLRC context) {
    if (context == nullptr)
        return nullptr;
    for (const auto& record : contexts) {
        if (record.get() == context)
            return record.get();
    }
    return nullptr;
}

// After the display is lost nothing is said to the server: the context is simply dropped.
void ReleaseCurrent() {
    if (currentContext == nullptr)
        return;
    if (Display* display = XDisplay())
        glXMakeContextCurrent(display, None, None, nullptr);
    currentContext = nullptr;
    currentDC = nullptr;
}
} // namespace

// ReleaseDrawable calls this before it destroys the GLX window, so the calling thread's context is
// detached while that window still exists.
void ForgetDrawable(HDC__* dc) {
    if (dc != nullptr && dc == currentDC)
        ReleaseCurrent();
}

} // namespace port

HGLRC WINAPI wglCreateContext(HDC handle) {
    HDC__* dc = port::FindDC(handle);
    Display* display = port::XDisplay();
    if (dc == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglCreateContext: %p is no device context",
                            static_cast<void*>(handle));
    }
    if (display == nullptr)
        return port::Refuse(port::Layer::wgl, "wglCreateContext: no X display");
    // SetPixelFormat sets the number and the configuration together, so 0 here also means there is
    // no configuration to create from.
    if (dc->pixelFormat == 0) {
        return port::Refuse(port::Layer::wgl,
                            "wglCreateContext: the device context has no pixel format yet");
    }
    // The record first: once the GLX context exists nothing may fail for want of memory.
    std::unique_ptr<HGLRC__> record;
    try {
        record = std::make_unique<HGLRC__>();
        // With room reserved, the push_back after the GLX context is made neither reallocates nor
        // throws.
        port::contexts.reserve(port::contexts.size() + 1);
    } catch (const std::bad_alloc&) {
        return port::Refuse(port::Layer::wgl, "wglCreateContext: no memory");
    }
    port::XErrorTrap trap(display);
    GLXContext context = glXCreateNewContext(display, dc->config, GLX_RGBA_TYPE, nullptr, True);
    // GLX can report failure by an X error as well as by a null result, so both are checked; a
    // context returned despite an error is destroyed, unless the display is lost.
    if (trap.Failed() || context == nullptr) {
        const char* reason = context == nullptr ? "no GLX context" : trap.Reason();
        if (context != nullptr && !port::DisplayLost())
            glXDestroyContext(display, context);
        return port::Refuse(port::Layer::wgl, "wglCreateContext: pixel format %d: %s",
                            dc->pixelFormat, reason);
    }
    record->context = context;
    record->pixelFormat = dc->pixelFormat;
    record->config = dc->config;
    // Taken before the move, which leaves `record` empty.
    HGLRC result = record.get();
    port::contexts.push_back(std::move(record));
    return result;
}

BOOL WINAPI wglMakeCurrent(HDC handle, HGLRC context) {
    // The device context is not looked at here, so releasing works with any value of `handle`.
    if (context == nullptr) {
        // Releasing: always possible, also with nothing current.
        port::ReleaseCurrent();
        return TRUE;
    }
    HGLRC__* record = port::FindContext(context);
    HDC__* dc = port::FindDC(handle);
    Display* display = port::XDisplay();
    if (record == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglMakeCurrent: %p is no context",
                            static_cast<void*>(context));
    }
    if (dc == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglMakeCurrent: %p is no device context",
                            static_cast<void*>(handle));
    }
    if (display == nullptr)
        return port::Refuse(port::Layer::wgl, "wglMakeCurrent: no X display");
    // As on Windows, the context only draws to device contexts of its own pixel format.
    if (dc->pixelFormat != record->pixelFormat) {
        // A context of format 3 is refused on a device context of format 5, and also on one still
        // at 0, since a context's own format is never 0. Past this check the device context
        // therefore has its GLX window.
        return port::Refuse(port::Layer::wgl,
                            "wglMakeCurrent: a context of pixel format %d, a device context "
                            "of %d",
                            record->pixelFormat, dc->pixelFormat);
    }
    port::XErrorTrap trap(display);
    if (!glXMakeContextCurrent(display, dc->glxWindow, dc->glxWindow, record->context) ||
        trap.Failed()) {
        return port::Refuse(port::Layer::wgl, "wglMakeCurrent: GLX refused: %s", trap.Reason());
    }
    // Recorded only once GLX has accepted, so a refusal leaves the thread's earlier context and
    // device context on record.
    port::currentContext = context;
    port::currentDC = dc;
    // From here on wglShareLists refuses to remake this context as the joining one.
    record->beenCurrent = true;
    return TRUE;
}

HGLRC WINAPI wglGetCurrentContext() {
    return port::currentContext;
}

HDC WINAPI wglGetCurrentDC() {
    return port::currentDC;
}

// GLX shares objects only between contexts made to share them, so `joining` is made again,
// sharing with `existing`'s; as on Windows, only while it can hold no objects of its own.
BOOL WINAPI wglShareLists(HGLRC existing, HGLRC joining) {
    HGLRC__* source = port::FindContext(existing);
    HGLRC__* target = port::FindContext(joining);
    Display* display = port::XDisplay();
    if (source == nullptr || target == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglShareLists: %p is no context",
                            static_cast<void*>(source == nullptr ? existing : joining));
    }
    // Tested before beenCurrent, so sharing a context with itself succeeds even after it has been
    // current.
    if (source == target)
        return TRUE;
    if (target->beenCurrent) {
        return port::Refuse(port::Layer::wgl,
                            "wglShareLists: %p has been current, and may have objects of its own",
                            static_cast<void*>(joining));
    }
    if (display == nullptr)
        return port::Refuse(port::Layer::wgl, "wglShareLists: no X display");
    port::XErrorTrap trap(display);
    // Made from the target's stored configuration, as no device context is passed in. The old GLX
    // context stays in place until this one exists, so a failure leaves the target usable as it
    // was.
    GLXContext context =
        glXCreateNewContext(display, target->config, GLX_RGBA_TYPE, source->context, True);
    if (trap.Failed() || context == nullptr) {
        const char* reason = context == nullptr ? "no GLX context" : trap.Reason();
        if (context != nullptr && !port::DisplayLost())
            glXDestroyContext(display, context);
        return port::Refuse(port::Layer::wgl, "wglShareLists: GLX refused: %s", reason);
    }
    // nvgl is told while the old GLX context still exists. Only the GLX context is replaced; the
    // record and so the caller's HGLRC stay the same.
    nvgl::ForgetContext(target->context);
    glXDestroyContext(display, target->context);
    target->context = context;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    HGLRC__* record = port::FindContext(context);
    if (record == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglDeleteContext: %p is no context",
                            static_cast<void*>(context));
    }
    // Released first because GLX puts off destroying a context for as long as it is current.
    if (port::currentContext == context)
        port::ReleaseCurrent();
    nvgl::ForgetContext(record->context);
    if (Display* display = port::XDisplay())
        glXDestroyContext(display, record->context);
    for (auto it = port::contexts.begin(); it != port::contexts.end(); ++it) {
        if (it->get() == record) {
            // Frees the record, so nothing may read it afterwards; the loop ends here because
            // erasing invalidates the iterator.
            port::contexts.erase(it);
            break;
        }
    }
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC handle) {
    HDC__* dc = port::FindDC(handle);
    Display* display = port::XDisplay();
    if (dc == nullptr) {
        return port::Refuse(port::Layer::wgl, "SwapBuffers: %p is no device context",
                            static_cast<void*>(handle));
    }
    if (display == nullptr)
        return port::Refuse(port::Layer::wgl, "SwapBuffers: no X display");
    // The GLX window is made by SetPixelFormat and is 0 until then.
    if (dc->glxWindow == 0) {
        return port::Refuse(port::Layer::wgl,
                            "SwapBuffers: the device context has no pixel format yet");
    }
    // A window another client destroyed has nothing left to present to.
    const HWND__* window = port::FindWindowRecord(dc->window);
    if (window == nullptr || window->gone || dc->glWindowGone) {
        return port::Refuse(port::Layer::wgl, "SwapBuffers: another client destroyed the window");
    }
    glXSwapBuffers(display, dc->glxWindow);
    // glXSwapBuffers returns no result, so a connection lost during the swap can only be noticed
    // by asking afterwards.
    if (port::DisplayLost())
        return port::Refuse(port::Layer::wgl, "SwapBuffers: the X server went away");
    return TRUE;
}
