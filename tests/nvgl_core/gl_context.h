// A real GLX context for the NV emulation's tests: a small pbuffer on the X display, made
// current for the life of the fixture, forgotten by the emulation when it goes.
#ifndef LUMIVANE_TESTS_NVGL_CORE_GL_CONTEXT_H
#define LUMIVANE_TESTS_NVGL_CORE_GL_CONTEXT_H

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nvgl/nvgl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

namespace nvgl_test {

// Side in pixels of the pbuffer, the renderbuffer and the viewport, which have to agree for
// drawing to cover the whole target.
constexpr int kSize = 16;

// The first pbuffer configuration with 8-bit RGB and at least `depthBits` of depth, or null.
inline GLXFBConfig PbufferConfig(Display* display, int depthBits) {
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
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    GLXFBConfig chosen = configs != nullptr && count > 0 ? configs[0] : nullptr;
    if (configs != nullptr)
        XFree(configs);
    return chosen;
}

// Draws the current context into a frame buffer object of its own, `size` pixels square:
// RGBA8 whatever the configuration, read back alike on every driver (softpipe reads a
// single-buffered pbuffer as black) and with no X round trips.
inline bool UseFramebuffer(int size) {
    auto proc = [](const char* name) {
        return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
    };
    auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(proc("glGenFramebuffers"));
    auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(proc("glBindFramebuffer"));
    auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(proc("glGenRenderbuffers"));
    auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(proc("glBindRenderbuffer"));
    auto renderbufferStorage =
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(proc("glRenderbufferStorage"));
    auto framebufferRenderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(proc("glFramebufferRenderbuffer"));
    if (genFramebuffers == nullptr || bindFramebuffer == nullptr || genRenderbuffers == nullptr ||
        bindRenderbuffer == nullptr || renderbufferStorage == nullptr ||
        framebufferRenderbuffer == nullptr) {
        return false;
    }
    GLuint framebuffer = 0, colour = 0;
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    genRenderbuffers(1, &colour);
    bindRenderbuffer(GL_RENDERBUFFER, colour);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, size, size);
    return glGetError() == GL_NO_ERROR;
}

class GLContext {
  public:
    GLContext() {
        display_ = SharedDisplay();
        if (display_ == nullptr) {
            why_ = "no X display";
            return;
        }
        const GLXFBConfig config = PbufferConfig(display_, 16);
        if (config == nullptr) {
            why_ = "no frame buffer configuration";
            return;
        }
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, kSize, GLX_PBUFFER_HEIGHT, kSize, None};
        pbuffer_ = glXCreatePbuffer(display_, config, pbufferAttributes);
        context_ = glXCreateNewContext(display_, config, GLX_RGBA_TYPE, nullptr, True);
        if (context_ == nullptr) {
            why_ = "glXCreateNewContext failed";
            return;
        }
        ok_ = glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_) == True;
        if (!ok_) {
            why_ = "glXMakeContextCurrent failed";
            return;
        }
        if (!UseFramebuffer(kSize)) {
            ok_ = false;
            why_ = "no frame buffer object";
        }
    }
    ~GLContext() {
        if (display_ == nullptr)
            return;
        if (context_ != nullptr) {
            nvgl::ForgetContext(context_);
            glXMakeContextCurrent(display_, None, None, nullptr);
            glXDestroyContext(display_, context_);
        }
        if (pbuffer_ != 0)
            glXDestroyPbuffer(display_, pbuffer_);
        XSync(display_, False);
    }
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool ok() const { return ok_; }
    // Destroys the context now: current, it lives on until it is released.
    void DestroyContext() {
        glXDestroyContext(display_, context_);
        context_ = nullptr;
    }
    bool MakeCurrent() const {
        return glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_) == True;
    }
    const char* why() const { return why_; }

  private:
    // One connection for the whole run: reconnecting for every test is slow and gains nothing.
    static Display* SharedDisplay() {
        // Opened on the first call and kept, including a null result: if the display cannot be
        // opened once, every later context reports the same reason without trying again.
        static Display* const display = XOpenDisplay(nullptr);
        return display;
    }

    Display* display_ = nullptr;
    GLXPbuffer pbuffer_ = 0;
    GLXContext context_ = nullptr;
    bool ok_ = false;
    // Points at string literals only, so there is nothing to free. It stays empty on success.
    const char* why_ = "";
};

// The register combiners' entry points, as the program fetches them.
struct Combiners {
    PFNGLCOMBINERPARAMETERFVNVPROC ParameterfvNV;
    PFNGLCOMBINERPARAMETERIVNVPROC ParameterivNV;
    PFNGLCOMBINERPARAMETERFNVPROC ParameterfNV;
    PFNGLCOMBINERPARAMETERINVPROC ParameteriNV;
    PFNGLCOMBINERINPUTNVPROC InputNV;
    PFNGLCOMBINEROUTPUTNVPROC OutputNV;
    PFNGLFINALCOMBINERINPUTNVPROC FinalInputNV;
    PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC GetInputfvNV;
    PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC GetInputivNV;
    PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC GetOutputfvNV;
    PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC GetOutputivNV;
    PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC GetFinalInputfvNV;
    PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC GetFinalInputivNV;
    // GL_NV_register_combiners2
    PFNGLCOMBINERSTAGEPARAMETERFVNVPROC StageParameterfvNV;
    PFNGLGETCOMBINERSTAGEPARAMETERFVNVPROC GetStageParameterfvNV;

    // False when any is missing.
    bool Load() {
        // Goes through the emulation's own lookup, so the tests call the port's functions.
        auto get = [](const char* name) { return nvgl::GetProcAddress(name); };
        // The order here is tied to the indices in the casts below. The table holds untyped
        // pointers, so a swapped pair would compile and then call the wrong function; a new entry
        // point needs the array size, the name and the cast changed together.
        void* p[15] = {get("glCombinerParameterfvNV"),
                       get("glCombinerParameterivNV"),
                       get("glCombinerParameterfNV"),
                       get("glCombinerParameteriNV"),
                       get("glCombinerInputNV"),
                       get("glCombinerOutputNV"),
                       get("glFinalCombinerInputNV"),
                       get("glGetCombinerInputParameterfvNV"),
                       get("glGetCombinerInputParameterivNV"),
                       get("glGetCombinerOutputParameterfvNV"),
                       get("glGetCombinerOutputParameterivNV"),
                       get("glGetFinalCombinerInputParameterfvNV"),
                       get("glGetFinalCombinerInputParameterivNV"),
                       get("glCombinerStageParameterfvNV"),
                       get("glGetCombinerStageParameterfvNV")};
        // Checked before anything is assigned, so a false return leaves the members as they were.
        for (void* q : p) {
            if (q == nullptr)
                return false;
        }
        ParameterfvNV = reinterpret_cast<PFNGLCOMBINERPARAMETERFVNVPROC>(p[0]);
        ParameterivNV = reinterpret_cast<PFNGLCOMBINERPARAMETERIVNVPROC>(p[1]);
        ParameterfNV = reinterpret_cast<PFNGLCOMBINERPARAMETERFNVPROC>(p[2]);
        ParameteriNV = reinterpret_cast<PFNGLCOMBINERPARAMETERINVPROC>(p[3]);
        InputNV = reinterpret_cast<PFNGLCOMBINERINPUTNVPROC>(p[4]);
        OutputNV = reinterpret_cast<PFNGLCOMBINEROUTPUTNVPROC>(p[5]);
        FinalInputNV = reinterpret_cast<PFNGLFINALCOMBINERINPUTNVPROC>(p[6]);
        GetInputfvNV = reinterpret_cast<PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC>(p[7]);
        GetInputivNV = reinterpret_cast<PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC>(p[8]);
        GetOutputfvNV = reinterpret_cast<PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC>(p[9]);
        GetOutputivNV = reinterpret_cast<PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC>(p[10]);
        GetFinalInputfvNV = reinterpret_cast<PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC>(p[11]);
        GetFinalInputivNV = reinterpret_cast<PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC>(p[12]);
        StageParameterfvNV = reinterpret_cast<PFNGLCOMBINERSTAGEPARAMETERFVNVPROC>(p[13]);
        GetStageParameterfvNV = reinterpret_cast<PFNGLGETCOMBINERSTAGEPARAMETERFVNVPROC>(p[14]);
        return true;
    }
};

// A fixture with a fresh context per test, so no test sees another's state.
class GLTest : public ::testing::Test {
  protected:
    // The context comes first because Load needs one that works. A fatal assertion here makes
    // GoogleTest skip the test body but still run TearDown, which frees even a context that failed
    // halfway.
    void SetUp() override {
        context_ = new GLContext;
        ASSERT_TRUE(context_->ok()) << context_->why();
        ASSERT_TRUE(rc.Load()) << "the register combiners are not offered";
    }
    void TearDown() override { delete context_; }

    // F must be the exact function pointer type, as the cast checks nothing. A test should check
    // the result for null before calling it.
    template <class F> static F Proc(const char* name) {
        return reinterpret_cast<F>(nvgl::GetProcAddress(name));
    }

    // Every error glGetError has, in order.
    static std::vector<GLenum> Errors() {
        // Reading an error clears it, so a second call straight after returns an empty list. The
        // limit of 16 ends the loop should glGetError keep on reporting errors, as it may without
        // a usable context.
        std::vector<GLenum> out;
        for (GLenum e = glGetError(); e != GL_NO_ERROR && out.size() < 16; e = glGetError()) {
            out.push_back(e);
        }
        return out;
    }

    // The host's renderer string begins with `name` ("zink", "softpipe", "llvmpipe").
    static bool RendererIs(const char* name) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return renderer != nullptr && std::string(renderer).rfind(name, 0) == 0;
    }

    // A called display list that draws makes lavapipe read memory zink has freed, which
    // AddressSanitizer stops at; such tests skip there with this reason.
    static bool SanitizerStopsAtZinksListDraws() {
        return LUMIVANE_TEST_ASAN && RendererIs("zink");
    }
    static constexpr const char* kZinksListDraws =
        "zink frees memory that lavapipe reads later when a called display list draws; "
        "AddressSanitizer reports it (port/README.md, drivers)";

    // Whether Mesa's glthread runs the context: asked for by mesa_glthread, or zink's default.
    // It answers some queries from its own record, which does not follow lists' pushes and
    // pops (port/README.md, drivers).
    static bool UnderGlthread() {
        const char* asked = std::getenv("mesa_glthread");
        if (asked != nullptr && *asked != '\0') {
            const std::string a = asked;
            return a == "true" || a == "1" || a == "yes" || a == "on";
        }
        return RendererIs("zink");
    }

    GLContext* context_ = nullptr;
    // The braces set every pointer to null until Load succeeds.
    Combiners rc{};
};

} // namespace nvgl_test

#endif
