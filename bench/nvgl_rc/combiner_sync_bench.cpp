// What the register combiners cost per draw: the sync when nothing changed, the sync after the
// attribute stack made the port forget the host's enables, the program cache lookup, the
// texture commands the texture shaders follow, and list calls. Run under X (scripts/with-xvfb
// build/bench/nvgl_rc/nvgl_rc_bench).
#include <benchmark/benchmark.h>

#include "bench/pbuffer_context.h"
#include "nvgl/combiners/combiners.h"
#include "nvgl/core/context.h"
#include "nvgl/nvgl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

namespace {

template <class F> F Proc(const char* name) {
    return reinterpret_cast<F>(nvgl::GetProcAddress(name));
}

// The demo's lighting-pass state: four units enabled, the combiners on, two stages.
void DemoState() {
    static bool done = false;
    if (done)
        return;
    done = true;
    auto parameteri = Proc<PFNGLCOMBINERPARAMETERINVPROC>("glCombinerParameteriNV");
    auto input = Proc<PFNGLCOMBINERINPUTNVPROC>("glCombinerInputNV");
    auto output = Proc<PFNGLCOMBINEROUTPUTNVPROC>("glCombinerOutputNV");
    auto finalInput = Proc<PFNGLFINALCOMBINERINPUTNVPROC>("glFinalCombinerInputNV");
    parameteri(GL_NUM_GENERAL_COMBINERS_NV, 2);
    input(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV,
          GL_RGB);
    input(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE1_ARB, GL_UNSIGNED_IDENTITY_NV,
          GL_RGB);
    input(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE2_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    input(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE3_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    output(GL_COMBINER1_NV, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
           GL_TRUE, GL_FALSE, GL_FALSE);
    finalInput(GL_VARIABLE_C_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    finalInput(GL_VARIABLE_E_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    finalInput(GL_VARIABLE_F_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    const GLenum targets[] = {GL_TEXTURE_2D, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB};
    for (int u = 0; u < 4; ++u) {
        glActiveTexture(GL_TEXTURE0_ARB + GLenum(u));
        glEnable(targets[u]);
    }
    glActiveTexture(GL_TEXTURE0_ARB);
    glEnable(GL_REGISTER_COMBINERS_NV);
}

void BM_PrepareDrawUnchanged(benchmark::State& state) {
    DemoState();
    nvgl::Context* c = nvgl::CurrentContext();
    nvgl::PrepareDraw(*c);
    for (auto _ : state)
        benchmark::DoNotOptimize(nvgl::PrepareDraw(*nvgl::CurrentContext()));
}
BENCHMARK(BM_PrepareDrawUnchanged);

// The interposed draw of nothing against the host's own: the port's whole per-draw overhead.
void BM_InterposedEmptyDraw(benchmark::State& state) {
    DemoState();
    for (auto _ : state)
        glDrawArrays(GL_POINTS, 0, 0);
}
BENCHMARK(BM_InterposedEmptyDraw);

void BM_HostEmptyDraw(benchmark::State& state) {
    DemoState();
    glDrawArrays(GL_POINTS, 0, 0); // synced once, so the host runs the same program
    for (auto _ : state)
        nvgl::Host().DrawArrays(GL_POINTS, 0, 0);
}
BENCHMARK(BM_HostEmptyDraw);

// The per-call cost every entry point pays to find its context: one compare while the
// thread's current context has not changed.
void BM_CurrentContextLookup(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(nvgl::CurrentContext());
}
BENCHMARK(BM_CurrentContextLookup);

// A whole NV command that only stores: a vertex program parameter, as the demo sets its own.
void BM_ProgramParameterCall(benchmark::State& state) {
    auto parameter = Proc<PFNGLPROGRAMPARAMETER4FVNVPROC>("glProgramParameter4fvNV");
    const GLfloat v[4] = {1, 2, 3, 4};
    for (auto _ : state)
        parameter(GL_VERTEX_PROGRAM_NV, 10, v);
}
BENCHMARK(BM_ProgramParameterCall);

// glCallList of a host list the port compiled (known to change nothing it follows: nothing is
// forgotten) and of a list holding a port command between two host segments, as the demo's
// overlay calls its font lists.
void BM_CallList(benchmark::State& state) {
    DemoState();
    static GLuint lists = 0;
    if (lists == 0) {
        auto parameteri = Proc<PFNGLCOMBINERPARAMETERINVPROC>("glCombinerParameteriNV");
        lists = glGenLists(2);
        glNewList(lists, GL_COMPILE);
        glColor3f(1, 1, 1);
        glEndList();
        glNewList(lists + 1, GL_COMPILE);
        glColor3f(1, 1, 1);
        parameteri(GL_NUM_GENERAL_COMBINERS_NV, 2);
        glColor3f(1, 1, 1);
        glEndList();
    }
    const GLuint list = lists + GLuint(state.range(0));
    for (auto _ : state)
        glCallList(list);
}
BENCHMARK(BM_CallList)->Arg(0)->Arg(1);

// After glPopAttrib the texture enables are asked of the host again and the key is remade;
// the program comes from the cache. Once per frame in the demo.
void BM_SyncAfterForgettingTheHost(benchmark::State& state) {
    DemoState();
    nvgl::Context* c = nvgl::CurrentContext();
    const uint64_t before = nvgl::rc::ProgramsCompiled();
    nvgl::PrepareDraw(*c);
    for (auto _ : state) {
        nvgl::rc::HostListRan(*c->rc);
        benchmark::DoNotOptimize(nvgl::PrepareDraw(*c));
    }
    if (nvgl::rc::ProgramsCompiled() > before + 1)
        state.SkipWithError("compiled in the loop");
}
BENCHMARK(BM_SyncAfterForgettingTheHost);

// The cache alone: make the key and find it among `range(0)` programs.
void BM_ProgramCacheLookup(benchmark::State& state) {
    nvgl::rc::ProgramCache cache;
    nvgl::rc::State s = nvgl::rc::DefaultState();
    const uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {nvgl::rc::kTex2D, nvgl::rc::kTex1D,
                                                             nvgl::rc::kTex2D, nvgl::rc::kTexCube};
    nvgl::rc::ProgramKey key;
    for (int i = 0; i < state.range(0); ++i) {
        s.constant[0][0] = 0; // not in the key
        s.stage[0].portion[0].in[0].mapping = uint8_t(i % 8);
        s.stage[0].portion[1].in[1].reg = uint8_t(i / 8 % 8);
        s.numGeneral = 1 + i / 64 % 8;
        nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &key);
        cache.Insert(key, GLuint(i + 1));
    }
    s = nvgl::rc::DefaultState();
    s.numGeneral = 2;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &key);
    cache.Insert(key, 9999);
    nvgl::rc::ProgramKey other = key;
    other.stage[1].portion[0].in[2].mapping = 7;
    cache.Insert(other, 9998);
    bool flip = false;
    for (auto _ : state) {
        // Alternate two states so the last-hit shortcut does not answer every time.
        s.stage[1].portion[0].in[2].mapping = flip ? 7 : 0;
        flip = !flip;
        nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &key);
        benchmark::DoNotOptimize(cache.Find(key));
    }
}
BENCHMARK(BM_ProgramCacheLookup)->Arg(4)->Arg(64)->Arg(500);

// The demo binds its textures every pass: a bind of a colour texture and the draw after it,
// against the host's bind alone. Until a depth texture is met the bind marks nothing.
void BindAndDraw(benchmark::State& state, void(APIENTRY* bind)(GLenum, GLuint)) {
    DemoState();
    static GLuint texture = 0;
    if (texture == 0) {
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, texture);
        const GLubyte texel[4] = {1, 2, 3, 4};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    nvgl::Context* c = nvgl::CurrentContext();
    const uint64_t before = nvgl::rc::ProgramsCompiled();
    nvgl::PrepareDraw(*c);
    for (auto _ : state) {
        bind(GL_TEXTURE_2D, texture);
        benchmark::DoNotOptimize(nvgl::PrepareDraw(*c));
    }
    if (nvgl::rc::ProgramsCompiled() > before + 1)
        state.SkipWithError("compiled in the loop");
}
void BM_HostBindAndDraw(benchmark::State& state) {
    BindAndDraw(state, nvgl::Host().BindTexture);
}
BENCHMARK(BM_HostBindAndDraw);
void BM_BindAndDraw(benchmark::State& state) {
    BindAndDraw(state, &glBindTexture);
}
BENCHMARK(BM_BindAndDraw);

// Texture commands in a context that emulates the texture shaders but has not used them: the
// port's entry point compares the formats and tests a flag before the host's call. A sub-image
// of a colour texture, and the texture environment's mode (which the texture shaders follow for
// their NONE), each against the host's own.
using SubImageCall = void(APIENTRY*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                     const GLvoid*);
void SubImage(benchmark::State& state, SubImageCall sub) {
    static GLuint texture = 0;
    const GLubyte texel[4] = {1, 2, 3, 4};
    if (texture == 0) {
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    for (auto _ : state)
        sub(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("the sub-image failed");
}
void BM_HostTexSubImage(benchmark::State& state) {
    SubImage(state, nvgl::Host().TexSubImage2D);
}
BENCHMARK(BM_HostTexSubImage);
void BM_TexSubImage(benchmark::State& state) {
    SubImage(state, &glTexSubImage2D);
}
BENCHMARK(BM_TexSubImage);

void EnvironmentMode(benchmark::State& state, void(APIENTRY* env)(GLenum, GLenum, GLint)) {
    for (auto _ : state)
        env(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
void BM_HostTexEnvMode(benchmark::State& state) {
    EnvironmentMode(state, nvgl::Host().TexEnvi);
}
BENCHMARK(BM_HostTexEnvMode);
void BM_TexEnvMode(benchmark::State& state) {
    EnvironmentMode(state, &glTexEnvi);
}
BENCHMARK(BM_TexEnvMode);

// A combine parameter, which a unit's NONE holds on the host, and a texture's border colour,
// which the texture shaders keep per texture: each against the host's own.
void CombineParameter(benchmark::State& state, void(APIENTRY* env)(GLenum, GLenum, GLint)) {
    for (auto _ : state)
        env(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
}
void BM_HostTexEnvCombine(benchmark::State& state) {
    CombineParameter(state, nvgl::Host().TexEnvi);
}
BENCHMARK(BM_HostTexEnvCombine);
void BM_TexEnvCombine(benchmark::State& state) {
    CombineParameter(state, &glTexEnvi);
}
BENCHMARK(BM_TexEnvCombine);

void BorderColour(benchmark::State& state,
                  void(APIENTRY* parameter)(GLenum, GLenum, const GLfloat*)) {
    static GLuint texture = 0;
    if (texture == 0) {
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    const GLfloat colour[4] = {0.25f, 0.5f, 0.75f, 1};
    for (auto _ : state)
        parameter(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
}
void BM_HostBorderColour(benchmark::State& state) {
    BorderColour(state, nvgl::Host().TexParameterfv);
}
BENCHMARK(BM_HostBorderColour);
void BM_BorderColour(benchmark::State& state) {
    BorderColour(state, &glTexParameterfv);
}
BENCHMARK(BM_BorderColour);

// Once any depth texture has been met (for the rest of the process, so this runs last), each
// bind makes the next draw ask the host for the read units' enables and texture kinds.
void BM_BindAndDrawOnceDepthTexturesMet(benchmark::State& state) {
    nvgl::rc::NoteDepthTextures();
    BindAndDraw(state, &glBindTexture);
}
BENCHMARK(BM_BindAndDrawOnceDepthTexturesMet);

} // namespace

int main(int argc, char** argv) {
    if (!bench::MakePbufferContext()) {
        std::fprintf(stderr, "nvgl_rc_bench: no GLX context (is DISPLAY set?)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
