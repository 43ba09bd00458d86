// What the vertex array range costs a draw: nothing while it is off (one flag), and the
// checks of the arrays and the indices while it is on and valid.
// Run under X (scripts/with-xvfb build/bench/vertex_array_range/nvgl_var_bench).
#include <benchmark/benchmark.h>

#include "bench/pbuffer_context.h"
#include "nvgl/core/core.h"
#include "nvgl/nvgl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

namespace {

// A triangle, as a torus of the demo's kind would be drawn: positions, normals, two sets of
// texture coordinates, in memory from the range's allocator.
GLubyte* SetUpArrays() {
    static GLubyte* memory = nullptr;
    if (memory != nullptr)
        return memory;
    using Allocate = void* (*)(GLsizei, GLfloat, GLfloat, GLfloat);
    const auto allocate = reinterpret_cast<Allocate>(nvgl::GetProcAddress("wglAllocateMemoryNV"));
    memory = static_cast<GLubyte*>(allocate(4096, 0, 0.5f, 1));
    std::memset(memory, 0, 4096);
    const GLsizei stride = 14 * sizeof(GLfloat);
    glVertexPointer(3, GL_FLOAT, stride, memory);
    glNormalPointer(GL_FLOAT, stride, memory + 3 * sizeof(GLfloat));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (int unit = 0; unit < 2; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glTexCoordPointer(4, GL_FLOAT, stride, memory + (6 + 4 * unit) * sizeof(GLfloat));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    return memory;
}

const GLushort kIndices[3] = {0, 1, 2};

void Range(bool on) {
    GLubyte* memory = SetUpArrays();
    const auto range =
        reinterpret_cast<PFNGLVERTEXARRAYRANGENVPROC>(nvgl::GetProcAddress("glVertexArrayRangeNV"));
    range(4096, memory);
    if (on)
        glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    else
        glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
}

void BM_HostDrawElements(benchmark::State& state) {
    Range(false);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, kIndices);
    for (auto _ : state)
        nvgl::Host().DrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, kIndices);
}
BENCHMARK(BM_HostDrawElements);

void BM_DrawElementsRangeOff(benchmark::State& state) {
    Range(false);
    for (auto _ : state)
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, kIndices);
}
BENCHMARK(BM_DrawElementsRangeOff);

void BM_DrawElementsRangeOnAndValid(benchmark::State& state) {
    Range(true);
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_VERTEX_ARRAY_RANGE_VALID_NV, &valid);
    if (!valid)
        state.SkipWithError("the range is not valid");
    for (auto _ : state)
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, kIndices);
    Range(false);
}
BENCHMARK(BM_DrawElementsRangeOnAndValid);

// The empty draw: the interposed path alone, with the range off and on.
void BM_EmptyDrawArrays(benchmark::State& state) {
    Range(state.range(0) != 0);
    for (auto _ : state)
        glDrawArrays(GL_POINTS, 0, 0);
    Range(false);
}
BENCHMARK(BM_EmptyDrawArrays)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    if (!bench::MakePbufferContext()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
