/*
 * Opens one fixed-size X11 window with a double-buffered GL context and serves it for the rest of
 * the run. OpenNativeWindow must succeed before the other functions are used, since they rely on
 * the connection, window and current context it sets up. A frame then drains the event queue,
 * draws, and swaps the buffers.
 */
#include "bench/frame/native_window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace bench {
namespace {

Display* display = nullptr;
Window window = 0;
GLXContext context = nullptr;

} // namespace

bool OpenNativeWindow(int width, int height, const char* caption) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "native: cannot open the display\n");
        return false;
    }
    // The sizes are minimums, the flags without a number are booleans, and None ends the list.
    int attributes[] = {GLX_RGBA,
                        GLX_DOUBLEBUFFER,
                        GLX_RED_SIZE,
                        8,
                        GLX_GREEN_SIZE,
                        8,
                        GLX_BLUE_SIZE,
                        8,
                        GLX_ALPHA_SIZE,
                        8,
                        GLX_DEPTH_SIZE,
                        24,
                        None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr) {
        std::fprintf(stderr, "native: no RGBA double-buffered visual with depth\n");
        return false;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes set{};
    // The chosen visual may differ from the root window's, and X refuses such a window unless it
    // has a colormap made for that visual.
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    // StructureNotifyMask is what delivers the MapNotify awaited below; without it that loop would
    // never end.
    set.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask;
    window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, visual->depth, InputOutput,
                           visual->visual, CWColormap | CWEventMask, &set);
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    // Equal minimum and maximum sizes ask the window manager not to resize the window, whose
    // viewport the scene sets only once.
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, caption);
    XMapWindow(display, window);
    for (;;) { // draw only once the window is on the screen
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == window)
            break;
    }
    context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (context == nullptr || !glXMakeCurrent(display, window, context)) {
        std::fprintf(stderr, "native: cannot make a GL context current\n");
        return false;
    }
    return true;
}

// Reads and drops the queued events so that the queue does not grow. XPending is checked first
// because XNextEvent blocks on an empty queue.
void PumpNativeEvents() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

void PresentNativeWindow() {
    glXSwapBuffers(display, window);
}

void* NativeProcAddress(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace bench
