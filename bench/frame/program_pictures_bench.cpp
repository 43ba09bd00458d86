// Each of the program's four pictures read as start-up reads it, from the run directory (the
// current directory), log lines included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "image/image.h"
#include "platform/error_log.h"

namespace {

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

} // namespace

int main(int argc, char** argv) {
    // The readers log each load, as in the program: into a log of this run's own.
    errorLog.Reset("Error Log.txt");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
