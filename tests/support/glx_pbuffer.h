// A GL context of a test's own: a pbuffer on the X display with a context for it, made current
// by whichever thread asks, and what a test needs to know of the driver underneath.
#ifndef LUMIVANE_TESTS_SUPPORT_GLX_PBUFFER_H
#define LUMIVANE_TESTS_SUPPORT_GLX_PBUFFER_H

#include <GL/gl.h>
#include <X11/Xlib.h>
// Where gl.h is kept at 1.1 (the program's libraries), glx.h must not pull in the GLX
// extension prototypes, which need the newer GL types.
#if defined(GL_GLEXT_LEGACY) && !defined(GLX_GLXEXT_LEGACY)
#define GLX_GLXEXT_LEGACY
#endif
#include <GL/glx.h>

#include <string>

// Whether this build has AddressSanitizer, which sees zink's own use of freed memory.
#if defined(__SANITIZE_ADDRESS__)
#define LUMIVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVANE_TEST_ASAN 1
#endif
#endif
#ifndef LUMIVANE_TEST_ASAN
#define LUMIVANE_TEST_ASAN 0
#endif

namespace testing_support {

// One connection for the whole run, never closed: reconnecting for every test is slow and gains
// nothing, and closing the last one unloads the GL driver, whose own leftovers would then be
// reported from an unknown module. Null without a display.
inline Display* SharedDisplay() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

// The first pbuffer configuration with 8-bit RGB and at least `depthBits` of depth, or null.
// `doubleBuffer` True where a test reads the pbuffer's own pixels: softpipe reads a
// single-buffered pbuffer as black.
inline GLXFBConfig PbufferConfig(Display* display, int depthBits,
                                 int doubleBuffer = GLX_DONT_CARE) {
    if (display == nullptr)
        return nullptr;
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              depthBits,
                              GLX_DOUBLEBUFFER,
                              doubleBuffer,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    GLXFBConfig chosen = configs != nullptr && count > 0 ? configs[0] : nullptr;
    if (configs != nullptr)
        XFree(configs);
    return chosen;
}

// A pbuffer `size` pixels square and a context of the configuration for it. A pbuffer's pixels
// are the GL's own, so reading them back is defined, where those of a window nobody mapped are
// not. The owner releases the context (on the thread that has it current) before it goes.
class PbufferContext {
  public:
    // How the context is made, sharing its objects with `share` where that is one.
    enum class Creation { newContext, visual, attributes };
    PbufferContext(Display* display, GLXFBConfig config, int size, GLXContext share = nullptr,
                   Creation creation = Creation::newContext)
        : display_(display) {
        if (display_ == nullptr || config == nullptr)
            return;
        const int attributes[] = {GLX_PBUFFER_WIDTH, size, GLX_PBUFFER_HEIGHT, size, None};
        pbuffer_ = glXCreatePbuffer(display_, config, attributes);
        switch (creation) {
        case Creation::newContext:
            context_ = glXCreateNewContext(display_, config, GLX_RGBA_TYPE, share, True);
            break;
        case Creation::visual:
            if (XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config)) {
                context_ = glXCreateContext(display_, visual, share, True);
                XFree(visual);
            }
            break;
        case Creation::attributes: {
            // Reached as programs reach it, through glXGetProcAddress.
            using Create = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
            const auto create = reinterpret_cast<Create>(glXGetProcAddressARB(
                reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
            const int none[] = {None};
            if (create != nullptr)
                context_ = create(display_, config, share, True, none);
            break;
        }
        }
    }
    ~PbufferContext() {
        if (display_ == nullptr)
            return;
        if (context_ != nullptr)
            glXDestroyContext(display_, context_);
        if (pbuffer_ != 0)
            glXDestroyPbuffer(display_, pbuffer_);
        XSync(display_, False);
    }
    PbufferContext(const PbufferContext&) = delete;
    PbufferContext& operator=(const PbufferContext&) = delete;

    bool ok() const { return pbuffer_ != 0 && context_ != nullptr; }
    Display* display() const { return display_; }
    GLXContext context() const { return context_; }
    bool MakeCurrent() const {
        return display_ != nullptr &&
               glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_) == True;
    }
    // Destroys the context now; where it is current it lives on until it is released.
    void DestroyContext() {
        if (context_ != nullptr)
            glXDestroyContext(display_, context_);
        context_ = nullptr;
    }
    // No context current on this thread.
    bool Release() const {
        return display_ != nullptr && glXMakeContextCurrent(display_, None, None, nullptr) == True;
    }

  private:
    Display* display_ = nullptr;
    GLXPbuffer pbuffer_ = 0;
    GLXContext context_ = nullptr;
};

// A context current for the whole test program, never destroyed (see SharedDisplay), for tests
// that read GL state back: 16 pixels square, double-buffered so its pixels can be read.
class GlxContext {
  public:
    static GlxContext& Shared() {
        static GlxContext* shared = new GlxContext;
        return *shared;
    }
    bool IsCurrent() const { return current_; }

  private:
    GlxContext() : surface_(SharedDisplay(), PbufferConfig(SharedDisplay(), 0, True), 16) {
        current_ = surface_.ok() && surface_.MakeCurrent();
    }
    PbufferContext surface_;
    bool current_ = false;
};

// The host's renderer string begins with `name` ("zink", "softpipe", "llvmpipe").
inline bool RendererIs(const char* name) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer != nullptr && std::string(renderer).rfind(name, 0) == 0;
}

} // namespace testing_support

#endif
