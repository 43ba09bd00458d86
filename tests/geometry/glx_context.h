// A current GL context on a pbuffer of the X display, for tests that read GL state back.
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
        // A pbuffer: its pixels are the GL's own, so reading them back is defined, where the
        // pixels of a window nobody mapped are not (some drivers refuse to read them at all).
        // Double-buffered, since softpipe reads a single-buffered pbuffer as black.
        int attributes[] = {GLX_DRAWABLE_TYPE,
                            GLX_PBUFFER_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_DOUBLEBUFFER,
                            True,
                            None};
        int count = 0;
        GLXFBConfig* configs =
            glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (configs == nullptr)
            return;
        GLXFBConfig config = configs[0];
        XFree(configs);
        int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        pbuffer = glXCreatePbuffer(display, config, size);
        context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        if (pbuffer == 0 || context == nullptr)
            return;
        current = glXMakeContextCurrent(display, pbuffer, pbuffer, context);
    }
    ~GlxContext() {
        if (display == nullptr)
            return;
        if (context != nullptr) {
            glXMakeContextCurrent(display, None, None, nullptr);
            glXDestroyContext(display, context);
        }
        if (pbuffer != 0)
            glXDestroyPbuffer(display, pbuffer);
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
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    bool current = false;
};

#endif
