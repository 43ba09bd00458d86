// Assembly plus translation of the demo's kind of program, and PrepareDraw with unchanged
// state (it runs before every draw, so it must cost next to nothing).
#include <benchmark/benchmark.h>

#include "fake_core.h"
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/hooks.h"
#include "nvgl/vertex_program/translator.h"
#include "nvgl_vp/sample_programs.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

void AssembleAndTranslate(benchmark::State& state) {
    const char* text = nvgl_vp_samples::kDemoProgram;
    size_t length = std::strlen(text);
    nvgl::vp::TranslationKey key;
    key.track[0] = nvgl::vp::kTrackModelviewProjection;
    key.track[1] = nvgl::vp::kTrackTexture0;
    for (auto _ : state) {
        nvgl::vp::Program program;
        int position = 0;
        bool ok = nvgl::vp::Assemble(reinterpret_cast<const uint8_t*>(text), length,
                                     nvgl::vp::ProgramKind::Vertex, &program, &position);
        std::string arb = nvgl::vp::Translate(program, key, nullptr);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(arb.data());
    }
}
BENCHMARK(AssembleAndTranslate);

// A current GLX context on a small pbuffer, made once.
bool MakeContext() {
    static bool made = [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        int attribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attribs, &n);
        if (!configs || n == 0) return false;
        int pb[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], pb);
        GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        return context && glXMakeContextCurrent(display, pbuffer, pbuffer, context);
    }();
    return made;
}

template <class F>
F Entry(const char* name) {
    return reinterpret_cast<F>(nvgl::vp::GetProcAddress(name));
}

void PrepareDrawUnchanged(benchmark::State& state) {
    if (!MakeContext()) {
        state.SkipWithError("no GLX context");
        return;
    }
    nvgl::vp::State& vp = nvgl::vp::Current();
    GLuint id = 0;
    Entry<PFNGLGENPROGRAMSNVPROC>("glGenProgramsNV")(1, &id);
    Entry<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV")(GL_VERTEX_PROGRAM_NV, id);
    Entry<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV")(
        GL_VERTEX_PROGRAM_NV, id, static_cast<GLsizei>(std::strlen(nvgl_vp_samples::kDemoProgram)),
        reinterpret_cast<const GLubyte*>(nvgl_vp_samples::kDemoProgram));
    auto track = Entry<PFNGLTRACKMATRIXNVPROC>("glTrackMatrixNV");
    track(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW_PROJECTION_NV, GL_IDENTITY_NV);
    track(GL_VERTEX_PROGRAM_NV, 4, GL_TEXTURE, GL_IDENTITY_NV);
    nvgl::vp::SetEnable(vp, GL_VERTEX_PROGRAM_NV, true);
    if (!nvgl::vp::PrepareDraw(vp)) {
        state.SkipWithError("program refused");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(nvgl::vp::PrepareDraw(vp));
}
BENCHMARK(PrepareDrawUnchanged);

// The demo's per-pass change: the light position, then the draw's preparation.
void PrepareDrawAfterParameter(benchmark::State& state) {
    if (!MakeContext()) {
        state.SkipWithError("no GLX context");
        return;
    }
    nvgl::vp::State& vp = nvgl::vp::Current();
    auto parameter = Entry<PFNGLPROGRAMPARAMETER4FNVPROC>("glProgramParameter4fNV");
    float x = 0;
    for (auto _ : state) {
        parameter(GL_VERTEX_PROGRAM_NV, 8, x, 1, 2, 1);
        x += 1;
        benchmark::DoNotOptimize(nvgl::vp::PrepareDraw(vp));
    }
}
BENCHMARK(PrepareDrawAfterParameter);

}  // namespace

BENCHMARK_MAIN();
