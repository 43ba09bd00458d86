// Consistent texture shader configurations made from choices (seeded, or a fuzzer's bytes):
// each stage an operation its unit and the stages before it allow, over textures of the
// formats it may read, with coordinates and constants of its own.
#ifndef LUMIVANE_TESTS_NVGL_TS_SHADER_GENERATOR_H
#define LUMIVANE_TESTS_NVGL_TS_SHADER_GENERATOR_H

#include "fuzz_choices.h"
#include "nvgl_ts/shader_fixture.h"

namespace nvgl_test {

struct HostTargets {
    bool rectangle = false;
    bool threeD = false;
};

ShaderCase GenerateShaderCase(fuzz::Choices& choices, const HostTargets& host);

} // namespace nvgl_test

#endif
