// The pieces of the program's start-up that are its own work: the torus mesh, the
// normalisation cube map (generated and uploaded to the host GL), and each of its four
// pictures read from the run directory (the current directory).
#include <windows.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/frame/native_window.h"
#include "geometry/normalization_cube_map.h"
#include "geometry/torus.h"
#include "image/image.h"
#include "platform/error_log.h"

namespace {

void TorusBuild(benchmark::State& state) {
    for (auto _ : state) {
        Torus torus;  // builds
        benchmark::DoNotOptimize(torus.vertices);
    }
}
BENCHMARK(TorusBuild)->Unit(benchmark::kMicrosecond);

bool OpenContext() {
    static const bool open = bench::OpenNativeWindow(64, 64, "cube map");
    return open;
}

void NormalizationCubeMapBuild(benchmark::State& state) {
    if (!OpenContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildNormalizationCubeMap());
    }
    glFinish();
    glDeleteTextures(1, &texture);
}
BENCHMARK(NormalizationCubeMapBuild)->Unit(benchmark::kMicrosecond);

void PictureLoad(benchmark::State& state, const char* name) {
    if (access(name, R_OK) != 0) {
        state.SkipWithError("the picture is not in the current directory");
        return;
    }
    for (auto _ : state) {
        Image image;
        benchmark::DoNotOptimize(image.Load(name));
    }
}
BENCHMARK_CAPTURE(PictureLoad, atten2d, "atten2d.tga")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PictureLoad, atten1d, "atten1d.tga")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PictureLoad, normal_map, "normal map.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PictureLoad, light, "light.tga")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A failed read logs here, as in the program; the run directory's own log stays untouched.
    errorLog.Reset("Error Log.txt");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
