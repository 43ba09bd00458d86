// Assembly plus translation of the demo's kind of program, PrepareDraw with unchanged state
// (it runs before every draw, so it must cost next to nothing), and evaluator maps.
#include <benchmark/benchmark.h>

#include "bench/pbuffer_context.h"
#include "fake_core.h"
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/hooks.h"
#include "nvgl/vertex_program/translator.h"
#include "nvgl_vp/sample_programs.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

namespace {

// The first benchmark turns program text into a host program with no GL at all; the others drive
// the port's current state on one shared context and time the work done per draw or per vertex.
// That state outlives each benchmark: PrepareDrawAfterParameter loads no program itself and uses
// the one PrepareDrawUnchanged left bound, so the order of registration matters. Set-up stays
// outside the timed loops.
void AssembleAndTranslate(benchmark::State& state) {
    const char* text = nvgl_vp_samples::kDemoProgram;
    size_t length = std::strlen(text);
    nvgl::vp::TranslationKey key;
    // Each slot stands for four parameter registers, so slots 0 and 1 match the matrices tracked
    // at addresses 0 and 4 in PrepareDrawUnchanged.
    key.track[0] = nvgl::vp::kTrackModelviewProjection;
    key.track[1] = nvgl::vp::kTrackTexture0;
    for (auto _ : state) {
        // A new Program each time, so no iteration starts from the result of the one before.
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

// The pbuffer context, made once.
bool MakeContext() {
    static const bool made = bench::MakePbufferContext();
    return made;
}

// The cast is unchecked, so F must be the exact function type belonging to name.
template <class F> F Entry(const char* name) {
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
    // This call takes in the new program and tracking before the clock starts, so the loop sees
    // only unchanged state. It also shows whether the program was accepted.
    if (!nvgl::vp::PrepareDraw(vp)) {
        state.SkipWithError("program refused");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(nvgl::vp::PrepareDraw(vp));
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
        // Register 8 lies just past registers 0 to 7, which the two tracked matrices fill. x
        // changes each time so that a new value is sent; as a float it stops growing at 2^24 =
        // 16777216.
        parameter(GL_VERTEX_PROGRAM_NV, 8, x, 1, 2, 1);
        x += 1;
        benchmark::DoNotOptimize(nvgl::vp::PrepareDraw(vp));
    }
}
BENCHMARK(PrepareDrawAfterParameter);

// One glEvalCoord2 on bicubic attribute maps (v[0] and two more) evaluated by the port and
// sent to the host, per evaluated vertex; and the same call with no attribute map enabled,
// which goes to the host untouched.
void EvalCoord2Bicubic(benchmark::State& state) {
    if (!MakeContext()) {
        state.SkipWithError("no GLX context");
        return;
    }
    nvgl::vp::State& vp = nvgl::vp::Current();
    const bool maps = state.range(0) != 0;
    // Sixteen control points, 4 by 4, of four components each.
    float points[4 * 4 * 4];
    for (int i = 0; i < 64; ++i)
        points[i] = 0.01f * float(i % 7) - 0.02f * float(i % 3);
    for (GLenum target : {GLenum(GL_MAP2_VERTEX_ATTRIB0_4_NV), GLenum(GL_MAP2_VERTEX_ATTRIB6_4_NV),
                          GLenum(GL_MAP2_VERTEX_ATTRIB9_4_NV)}) {
        // The strides are in floats: 16 from one u row to the next and 4 between points in a row.
        // Point (2, 3) starts at 2 * 16 + 3 * 4 = 44, and the last one ends at 63.
        nvgl::vp::Map2(vp, target, 0, 1, 16, 4, 0, 1, 4, 4, points);
        // Run with 0, this also switches off the maps that the run with 1 left enabled.
        nvgl::vp::SetEnable(vp, target, maps);
    }
    nvgl::vp::SetEnable(vp, GL_VERTEX_PROGRAM_NV, true);
    // Done ahead of glBegin, since GL accepts little besides per-vertex calls until glEnd.
    nvgl::vp::PrepareDraw(vp);
    constexpr int kBatch = 256;
    for (auto _ : state) {
        glBegin(GL_POINTS);
        for (int k = 0; k < kBatch; ++k) {
            // u goes from 0 to 255/256 while v falls from 1 to 1/256, so the points follow a
            // diagonal of the patch and stay within both ranges.
            const double u = k / double(kBatch);
            // False means the port did not evaluate the point itself, and the host's own call is
            // made instead.
            if (!nvgl::vp::EvalCoord(vp, 2, u, 1 - u))
                glEvalCoord2d(u, 1 - u);
        }
        glEnd();
    }
    glFinish();
    // Counted per vertex, so the cost of glBegin and glEnd is spread over 256 of them.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(EvalCoord2Bicubic)->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
