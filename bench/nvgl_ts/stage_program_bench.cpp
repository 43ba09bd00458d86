// What the texture shaders add to the combiners' program: generating the text of a key with
// four stages (done once per new state), and finding the program of a state in the cache
// (done whenever the state changed), beside the same for the combiners alone.
#include <benchmark/benchmark.h>

#include "nvgl/combiners/program.h"

namespace {

using nvgl::ts::Op;
using nvgl::ts::Storage;

// Bump-mapped reflection: a signed normal map, three dot products, the reflection's lookup.
nvgl::ts::ProgramKey Reflection() {
    nvgl::ts::ProgramKey k;
    k.enabled = true;
    k.stages[0].op = Op::Texture2D;
    k.stages[0].storage = Storage::Signed;
    k.stages[0].signedMask = 7;
    k.stages[0].base = nvgl::ts::BaseFormat::Rgb;
    k.stages[1].op = Op::DotProduct;
    k.stages[2].op = Op::DotProduct;
    k.stages[3].op = Op::DotProductReflectCube;
    return k;
}

nvgl::rc::ProgramKey Key(bool shaders) {
    nvgl::rc::State s = nvgl::rc::DefaultState();
    s.enabled = true;
    nvgl::rc::SetFinalInput(s, 8, GL_VARIABLE_A_NV, GL_TEXTURE3_ARB, GL_UNSIGNED_IDENTITY_NV,
                            GL_RGB);
    nvgl::rc::SetFinalInput(s, 8, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV,
                            GL_RGB);
    const uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {nvgl::rc::kTex2D, nvgl::rc::kTex2D,
                                                             nvgl::rc::kTex2D, nvgl::rc::kTexCube};
    const nvgl::ts::ProgramKey shader = Reflection();
    nvgl::rc::ProgramKey key;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &key, nullptr, 0, shaders ? &shader : nullptr);
    return key;
}

void BM_Generate(benchmark::State& state) {
    const nvgl::rc::ProgramKey key = Key(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(nvgl::rc::GenerateProgram(key));
}
BENCHMARK(BM_Generate)->Arg(0)->Arg(1)->ArgName("shaders");

void BM_GenerateEnvironment(benchmark::State& state) {
    nvgl::rc::ProgramKey key;
    nvgl::rc::MakeEnvironmentKey(Reflection(), nvgl::rc::kFogLinear, &key);
    for (auto _ : state)
        benchmark::DoNotOptimize(nvgl::rc::GenerateProgram(key));
}
BENCHMARK(BM_GenerateEnvironment);

// A cache of a few hundred states, looked up by a state not the last one found.
void BM_CacheFind(benchmark::State& state) {
    nvgl::rc::ProgramCache cache;
    nvgl::rc::ProgramKey key = Key(state.range(0) != 0);
    for (GLuint i = 1; i <= 300; ++i) {
        key.final[6].reg = uint8_t(i % 8);
        key.final[1].mapping = uint8_t(i / 8 % 8);
        cache.Insert(key, i);
    }
    nvgl::rc::ProgramKey a = key, b = key;
    a.final[6].reg = 1;
    a.final[1].mapping = 0;
    b.final[6].reg = 2;
    b.final[1].mapping = 0;
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Find(flip ? a : b));
        flip = !flip;
    }
}
BENCHMARK(BM_CacheFind)->Arg(0)->Arg(1)->ArgName("shaders");

} // namespace

BENCHMARK_MAIN();
