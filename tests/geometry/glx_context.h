// A current GL context on a hidden window of the X display, for tests that read GL state back.
#ifndef LUMIVANE_TESTS_GEOMETRY_GLX_CONTEXT_H
#define LUMIVANE_TESTS_GEOMETRY_GLX_CONTEXT_H

#include <GL/gl.h>
#include <X11/Xlib.h>
// The program keeps gl.h at 1.1, so glx.h must not pull in the GLX extension prototypes.
#ifndef GLX_GLXEXT_LEGACY
#define GLX_GLXEXT_LEGACY
#endif
#include <GL/glx.h>

class GlxContext {
  public:
    GlxContext() {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (visual == nullptr)
            return;
        Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes windowAttributes{};
        windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        colormap = windowAttributes.colormap;
        // Never mapped: the context only needs a drawable of the right visual.
        window = XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput,
                               visual->visual, CWColormap, &windowAttributes);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (context == nullptr)
            return;
        current = glXMakeCurrent(display, window, context);
    }
    ~GlxContext() {
        if (display == nullptr)
            return;
        if (context != nullptr) {
            glXMakeCurrent(display, None, nullptr);
            glXDestroyContext(display, context);
        }
        if (window != 0)
            XDestroyWindow(display, window);
        if (colormap != 0)
            XFreeColormap(display, colormap);
        XCloseDisplay(display);
    }
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    bool IsCurrent() const { return current; }

    // One context for the whole test program, never closed: closing the display unloads the
    // GL driver, and the driver's own leftovers would then be reported from an unknown module.
    static GlxContext& Shared() {
        static GlxContext* shared = new GlxContext;
        return *shared;
    }

  private:
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    bool current = false;
};

#endif
