// The benchmarks' GL context: one small offscreen pbuffer on $DISPLAY, made current for the
// whole run and never released.
#ifndef LUMIVANE_BENCH_PBUFFER_CONTEXT_H
#define LUMIVANE_BENCH_PBUFFER_CONTEXT_H

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace bench {

// False without a display, a pbuffer configuration or a context.
inline bool MakePbufferContext() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0) {
        if (configs != nullptr)
            XFree(configs);
        return false;
    }
    const int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], size);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    return context != nullptr && glXMakeContextCurrent(display, pbuffer, pbuffer, context);
}

} // namespace bench

#endif
