// Prints, as bits, what the vertex program interpreter computes for a fixed set of state
// programs and vertex programs over values that test the arithmetic's edges: denormals,
// the largest and smallest magnitudes, infinities, NaNs, signed zeros. Every build of the
// emulation (Linux, and the Windows DLL's i686 and x86_64 builds) must print the same.
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/interpreter.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {
using namespace nvgl::vp;

float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

unsigned Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return unsigned(bits);
}

const float inf = std::numeric_limits<float>::infinity();

// Written as bits where the decimal spelling would leave the value to the compiler.
const float values[] = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    0.5f,
    3.0f,
    -6.0f,
    FromBits(0x3EAAAAABu), // 1/3
    FromBits(0x3DCCCCCDu), // 0.1
    FromBits(0x40490FDBu), // pi
    FromBits(0xC02DF854u), // -e
    FromBits(0x3F7FFFFFu), // just below 1
    FromBits(0x3F800001u), // just above 1
    FromBits(0x00000001u), // the smallest denormal
    FromBits(0x807FFFFFu), // the largest negative denormal
    FLT_MIN,
    -FLT_MIN,
    FromBits(0x00C00000u), // 1.5 * 2^-126
    FLT_MAX,
    -FLT_MAX,
    FromBits(0x7149F2CAu), // 1e30
    FromBits(0x0DA24260u), // 1e-30
    FromBits(0x42FFFE00u), // 127.99609375, LIT's largest power
    FromBits(0x43008000u), // 128.5
    FromBits(0xC2FD0000u), // -126.5
    FromBits(0x4B800001u), // 2^24 + 2
    FromBits(0x4640E6B7u), // 12345.678
    FromBits(0x42280000u), // 42
    inf,
    -inf,
    FromBits(0x7FC00000u), // NaN
    FromBits(0xFFC00000u), // -NaN
};
const int valueCount = int(sizeof values / sizeof values[0]);

// State programs find c[0], c[1], c[2] in R0, R1, R2 (an instruction reads one parameter at
// most) and write c[3]; the 1.1 vertex programs read c[0], v[1], c[2] and write o[TEX0].
const char* const stateProgramPrologue = "!!VSP1.0\nMOV R0, c[0];\nMOV R1, c[1];\nMOV R2, c[2];\n";
const char* const statePrograms[] = {
    "MOV c[3], -R0.wzyx;",
    "MUL c[3], R0, R1;",
    "ADD c[3], R0, -R1;",
    "MAD c[3], R0, R1, R2;",
    "MAD c[3], R0.xxyy, -R1.zwzw, R0;",
    "RCP c[3], R0.x;",
    "RCP c[3], R1.y;",
    "RSQ c[3], R0.x;",
    "RSQ c[3], R1.z;",
    "DP3 c[3], R0, R1;",
    "DP4 c[3], R0, R1;",
    "DST c[3], R0, R1;",
    "MIN c[3], R0, R1;",
    "MAX c[3], R0, R1;",
    "SLT c[3], R0, R1;",
    "SGE c[3], R0, R1;",
    "EXP c[3], R0.x;",
    "EXP c[3], R1.w;",
    "LOG c[3], R0.x;",
    "LOG c[3], R1.w;",
    "LIT c[3], R0;",
    "LIT c[3], R1.yxzw;",
    "ARL A0.x, R0.x; MOV c[3], c[A0.x + 5];",
    // One program in two literals.
    ("MUL R3, R0, R1; MAD R4, R3, R2, -R0; DP4 R5, R4, R1; RCP R6, R5.x;"
     " LOG R7, R4.y; EXP R8, R7.z; MAD c[3], R8, R6, R5;"),
};
const char* const version11Programs[] = {
    "DPH o[TEX0], c[0], v[1];", "RCC o[TEX0], c[0].x;", "RCC o[TEX0], v[1].y;",
    "SUB o[TEX0], c[0], v[1];", "ABS o[TEX0], -c[0];",
};

bool Parse(const std::string& text, ProgramKind kind, Program& program) {
    int position = -1;
    if (!Assemble(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kind, &program,
                  &position)) {
        std::printf("does not assemble at %d: %s\n", position, text.c_str());
        return false;
    }
    return true;
}

// Four registers of inputs from two values, each component a different mix of them.
void Inputs(int i, int j, float (*params)[4], float (*attribs)[4]) {
    const int n = valueCount;
    const float c0[4] = {values[i], values[j], values[(i + j + 1) % n],
                         values[(2 * i + j + 3) % n]};
    const float c1[4] = {values[j], values[i], values[(3 * i + j) % n],
                         values[(i + 5 * j + 2) % n]};
    const float c2[4] = {values[(i + 2) % n], values[(j + 7) % n], values[(i * j) % n],
                         values[(i + j) % n]};
    std::memcpy(params[0], c0, sizeof c0);
    std::memcpy(params[1], c1, sizeof c1);
    std::memcpy(params[2], c2, sizeof c2);
    std::memcpy(attribs[1], c1, sizeof c1);
    // What relative reads around c[5] find.
    for (int k = 4; k < 12; ++k)
        for (int c = 0; c < 4; ++c)
            params[k][c] = values[(i + j + 4 * k + c) % n];
}

void PrintResult(int program, int i, int j, const float result[4]) {
    std::printf("%d %d %d %08x %08x %08x %08x\n", program, i, j, Bits(result[0]), Bits(result[1]),
                Bits(result[2]), Bits(result[3]));
}

// Each body between `prologue` and END, run on every pair of values by `run`, which leaves in
// `result` the register to print. Programs are numbered on from `number` in order, those that
// assemble only; gives how many did not.
template <std::size_t N, class Run>
int PrintAll(const char* const (&bodies)[N], const char* prologue, ProgramKind kind, int& number,
             Run run) {
    int failures = 0;
    for (const char* body : bodies) {
        Program program;
        if (!Parse(std::string(prologue) + body + "\nEND", kind, program)) {
            ++failures;
            continue;
        }
        for (int i = 0; i < valueCount; ++i) {
            for (int j = 0; j < valueCount; ++j) {
                float params[kParamCount][4] = {};
                float attribs[kAttribCount][4] = {};
                Inputs(i, j, params, attribs);
                float result[4] = {};
                run(program, params, attribs, result);
                PrintResult(number, i, j, result);
            }
        }
        ++number;
    }
    return failures;
}
} // namespace

int main() {
    int number = 0;
    int failures = PrintAll(
        statePrograms, stateProgramPrologue, ProgramKind::State, number,
        [](const Program& program, float(*params)[4], float(*attribs)[4], float result[4]) {
            // A state program sees v[0] as the 4 values glExecuteProgramNV
            // is given.
            std::memcpy(attribs[0], params[2], sizeof attribs[0]);
            Execute(program, attribs, params, nullptr);
            std::memcpy(result, params[3], sizeof params[3]);
        });
    failures += PrintAll(
        version11Programs, "!!VP1.1\nMOV o[HPOS], v[0];\n", ProgramKind::Vertex, number,
        [](const Program& program, float(*params)[4], float(*attribs)[4], float result[4]) {
            float outputs[kOutputCount][4] = {};
            Execute(program, attribs, params, outputs);
            std::memcpy(result, outputs[kTEX0], sizeof outputs[kTEX0]);
        });
    return failures == 0 ? 0 : 1;
}
