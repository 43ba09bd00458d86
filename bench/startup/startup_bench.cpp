// Run with DISPLAY set (e.g. scripts/with-xvfb) for the cube map, which uploads through GL.
#include <benchmark/benchmark.h>

#include "geometry/normalization_cube_map.h"
#include "geometry/torus.h"
#include "glext/gl_extensions.h"
#include "support/glx_pbuffer.h" // the tests' hidden GLX context (tests/support)

namespace {

void TorusBuild(benchmark::State& state) {
    // Declared outside the loop, so each pass after the first rebuilds an object that has already
    // been built once.
    Torus torus;
    for (auto _ : state) {
        bool built = torus.Build();
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(torus.vertices);
    }
    // The counts are read after the loop, so they come from the last build.
    state.SetBytesProcessed(
        int64_t(state.iterations()) *
        int64_t(torus.vertexCount * sizeof(TorusVertex) + torus.indexCount * sizeof(uint32_t)));
}
BENCHMARK(TorusBuild)->Unit(benchmark::kMicrosecond);

void NormalizationCubeMapBuild(benchmark::State& state) {
    // Returning here keeps the GL calls below from running without a current context.
    if (!testing_support::GlxContext::Shared().IsCurrent()) {
        state.SkipWithError("needs an X display with GLX");
        return;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // The builder takes no texture argument, so its uploads land in whatever cube map is bound
    // here.
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture);
    for (auto _ : state) {
        bool built = BuildNormalizationCubeMap();
        benchmark::DoNotOptimize(built);
    }
    // Outside the timed loop, so waiting for queued GL work is not measured.
    glFinish();
    glDeleteTextures(1, &texture);
    // One item is a texel: 6 faces of 32 by 32 give 6144 per build.
    state.SetItemsProcessed(int64_t(state.iterations()) * 6 * 32 * 32);
}
BENCHMARK(NormalizationCubeMapBuild)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
