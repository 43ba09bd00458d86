// A real GLX context for the NV emulation's tests: a small pbuffer on the X display, made
// current for the life of the fixture, forgotten by the emulation when it goes.
#ifndef LUMIVANE_TESTS_SUPPORT_NVGL_CONTEXT_H
#define LUMIVANE_TESTS_SUPPORT_NVGL_CONTEXT_H

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nvgl/nvgl.h"
#include "support/gl_framebuffer.h"
#include "support/glx_pbuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace nvgl_test {

using testing_support::PbufferConfig;
using testing_support::RendererIs;
using testing_support::UseFramebuffer;

constexpr int kSize = 16;

class GLContext {
  public:
    GLContext() : surface_(testing_support::SharedDisplay(), Config(), kSize) {
        if (surface_.display() == nullptr) {
            why_ = "no X display";
            return;
        }
        if (Config() == nullptr) {
            why_ = "no frame buffer configuration";
            return;
        }
        if (surface_.context() == nullptr) {
            why_ = "glXCreateNewContext failed";
            return;
        }
        ok_ = surface_.MakeCurrent();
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
        if (surface_.context() != nullptr) {
            nvgl::ForgetContext(surface_.context());
            surface_.Release();
        }
    }
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool ok() const { return ok_; }
    // Destroys the context now: current, it lives on until it is released.
    void DestroyContext() { surface_.DestroyContext(); }
    bool MakeCurrent() const { return surface_.MakeCurrent(); }
    const char* why() const { return why_; }

  private:
    static GLXFBConfig Config() {
        static const GLXFBConfig config = PbufferConfig(testing_support::SharedDisplay(), 16);
        return config;
    }

    testing_support::PbufferContext surface_;
    bool ok_ = false;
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
        auto get = [](const char* name) { return nvgl::GetProcAddress(name); };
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
    void SetUp() override {
        context_ = new GLContext;
        ASSERT_TRUE(context_->ok()) << context_->why();
        ASSERT_TRUE(rc.Load()) << "the register combiners are not offered";
    }
    void TearDown() override { delete context_; }

    template <class F> static F Proc(const char* name) {
        return reinterpret_cast<F>(nvgl::GetProcAddress(name));
    }

    // How many general combiners are enabled.
    static GLint Stages() {
        GLint n = 0;
        glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
        return n;
    }

    // Every error glGetError has, in order.
    static std::vector<GLenum> Errors() {
        std::vector<GLenum> out;
        for (GLenum e = glGetError(); e != GL_NO_ERROR && out.size() < 16; e = glGetError()) {
            out.push_back(e);
        }
        return out;
    }

    static bool RendererIs(const char* name) { return testing_support::RendererIs(name); }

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
    Combiners rc{};
};

} // namespace nvgl_test

#endif
