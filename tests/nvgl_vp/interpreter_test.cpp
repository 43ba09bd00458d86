// The interpreter against values computed from the instructions' definitions, and the
// execution model around them (initial registers, relative addressing, state programs).
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/interpreter.h"
#include "nvgl_vp/instruction_cases.h"
#include "nvgl_vp/sample_programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace nvgl::vp {
namespace {

// Assembles short program texts, runs them with Execute over register arrays that each test fills,
// and compares the output or parameter registers with values known beforehand. Parse turns text
// into a Program and records a test failure with the error position if the text does not assemble.
// RunCase builds on it for single instructions, and Near judges the results of the instruction
// tables. The other tests call Execute themselves, because they choose the register contents or
// need more than one output.
Program Parse(const std::string& text, ProgramKind kind = ProgramKind::Vertex) {
    Program p;
    int position = 0;
    EXPECT_TRUE(
        Assemble(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kind, &p, &position))
        << text << " at " << position;
    return p;
}

::testing::AssertionResult Near(float actual, float expected, float tolerance) {
    // An expected NaN accepts a NaN of either sign. Everything else is first tried for equality,
    // which also settles infinities, since Inf - Inf would give NaN in the tolerance test below.
    if (std::isnan(expected) ? std::isnan(actual) : actual == expected) {
        // -0 == +0 holds, so the sign of a zero needs its own check. It counts only for exact
        // cases, those with tolerance 0.
        if (expected == 0 && std::signbit(actual) != std::signbit(expected) && tolerance == 0)
            return ::testing::AssertionFailure()
                   << "sign of zero: " << actual << " vs " << expected;
        return ::testing::AssertionSuccess();
    }
    // The bound is absolute up to magnitude 1 and relative above it: tolerance 0.001 allows 0.001
    // around 0.5 but 0.2 around 200. An infinite expected value has to be kept out, as its bound
    // would be infinite too and accept every finite result.
    if (std::isfinite(expected) && tolerance > 0 &&
        std::fabs(actual - expected) <= tolerance * std::fmax(1.0f, std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

// The operands go into c[0], v[1] and c[2], and the result is read from o[TEX0], so the prologue
// and instruction together must use those registers. All other inputs are zero.
void RunCase(const std::string& prologue, const char* instruction, const float c0[4],
             const float c1[4], const float c2[4], float result[4]) {
    Program p = Parse(prologue + instruction + "\nEND");
    float attribs[kAttribCount][4] = {};
    float params[kParamCount][4] = {};
    // The size is taken from the destination row, 16 bytes; c0 is a pointer here, so its own
    // sizeof would be wrong.
    std::memcpy(params[0], c0, sizeof params[0]);
    std::memcpy(attribs[1], c1, sizeof attribs[1]);
    std::memcpy(params[2], c2, sizeof params[2]);
    float out[kOutputCount][4];
    Execute(p, attribs, params, out);
    std::memcpy(result, out[kTEX0], sizeof out[kTEX0]);
}

TEST(Interpreter, ComputesEveryInstructionAsDefined) {
    struct Table {
        const char* prologue;
        const nvgl_vp_cases::InstructionCase* begin;
        const nvgl_vp_cases::InstructionCase* end;
    } const tables[] = {
        {nvgl_vp_cases::kPrologue, std::begin(nvgl_vp_cases::kInstructionCases),
         std::end(nvgl_vp_cases::kInstructionCases)},
        {nvgl_vp_cases::kPrologue11, std::begin(nvgl_vp_cases::kVersion11Cases),
         std::end(nvgl_vp_cases::kVersion11Cases)},
    };
    for (const Table& t : tables) {
        for (const nvgl_vp_cases::InstructionCase* c = t.begin; c != t.end; ++c) {
            float r[4];
            RunCase(t.prologue, c->instruction, c->c0, c->c1, c->c2, r);
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(Near(r[i], c->expected[i], c->tolerance))
                    << c->instruction << " [" << i << "]";
            }
        }
    }
    // These are compared exactly and without Near, so the expected values have to be ordinary
    // numbers: a NaN never equals itself.
    for (const nvgl_vp_cases::NaNSignCase& c : nvgl_vp_cases::kNaNSignCases) {
        const float zero[4] = {};
        float r[4];
        RunCase(nvgl_vp_cases::kPrologue, c.instruction, c.c0, c.c1, zero, r);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r[i], c.extension[i]) << c.instruction << " [" << i << "]";
    }
}

TEST(Interpreter, NaNsMadeByComputationsArePositive) {
    // 0 x Inf and Inf - Inf make NaNs; as +NaN they compare above +Inf and above -NaN.
    const float c0[4] = {0, nvgl_vp_cases::kInf, 0, 0}, c1[4] = {nvgl_vp_cases::kInf, 0, 0, 0},
                zero[4] = {};
    float r[4];
    // R1 becomes (0 x Inf, Inf x Inf, 0 x 0, Inf x 0) = (NaN, Inf, 0, NaN), compared with (-Inf,
    // -Inf, -NaN, -NaN). All four are "greater or equal" only if the computed NaNs are positive.
    RunCase(nvgl_vp_cases::kPrologue, "MUL R1, c[0].xyxy, v[1].xxyy;\nSGE o[TEX0], R1, -R1.yyxx;",
            c0, c1, zero, r);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i], 1.0f) << i;
    const float inf[4] = {nvgl_vp_cases::kInf, 0, 0, 0};
    RunCase(nvgl_vp_cases::kPrologue, "ADD R1, c[0].x, -c[0].x;\nSLT o[TEX0], c[0].x, R1;", inf,
            zero, zero, r);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_FALSE(std::signbit(r[0]));
}

TEST(Interpreter, StartsFromTheDefinedRegisters) {
    // Temporaries start at 0, results at (0,0,0,1), whatever ran before.
    Program p = Parse("!!VP1.0\nMOV o[HPOS], R3;\nMOV o[COL0].x, v[0];\nEND");
    float attribs[kAttribCount][4] = {{7, 7, 7, 7}};
    float params[kParamCount][4] = {};
    float out[kOutputCount][4];
    // Filled with a pattern first, so that an output Execute fails to initialise shows up.
    std::memset(out, 0x7f, sizeof out);
    Execute(p, attribs, params, out);
    // HPOS is written whole from R3, so even its w becomes 0. COL0 gets only x and keeps the
    // initial 0, 0, 1, and TEX5 is never written.
    const float hpos[4] = {0, 0, 0, 0}, col0[4] = {7, 0, 0, 1}, tex5[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[kHPOS][i], hpos[i]);
        EXPECT_EQ(out[kCOL0][i], col0[i]);
        EXPECT_EQ(out[kTEX0 + 5][i], tex5[i]);
    }
}

TEST(Interpreter, RelativeAddressingFloorsAndReadsZeroOutOfRange) {
    Program p =
        Parse("!!VP1.0\nARL A0.x, v[1].x;\nMOV o[HPOS], c[A0.x + 2];\nMOV o[COL0], c[A0.x - 3];\n"
              "MOV o[TEX0], c[A0.x];\nEND");
    float params[kParamCount][4];
    for (int i = 0; i < kParamCount; ++i) {
        // No component is zero and no two are equal, so a wrong register cannot pass for the right
        // one or for an out-of-range read: c[5] holds 51, 52, 53, 54.
        for (int c = 0; c < 4; ++c)
            params[i][c] = static_cast<float>(i * 10 + c + 1);
    }
    // The address is floored before the offset is added: -0.5 becomes -1, so c[A0.x + 2] reads
    // c[1], where truncation would read c[2]. With 94 the same operand asks for c[96], one past
    // the last, and gives zeros.
    struct {
        float address;
        int hpos, col0, tex0; // parameter read, -1 for zeros
    } const cases[] = {
        {3.0f, 5, 0, 3},     {2.9f, 4, -1, 2},    {-0.5f, 1, -1, -1},   {93.2f, 95, 90, 93},
        {94.0f, -1, 91, 94}, {1e20f, -1, -1, -1}, {-1e20f, -1, -1, -1},
    };
    for (const auto& c : cases) {
        float attribs[kAttribCount][4] = {};
        attribs[1][0] = c.address;
        float out[kOutputCount][4];
        Execute(p, attribs, params, out);
        const int reads[3] = {c.hpos, c.col0, c.tex0};
        const int outputs[3] = {kHPOS, kCOL0, kTEX0};
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 4; ++i) {
                float expected = reads[k] < 0 ? 0.0f : params[reads[k]][i];
                EXPECT_EQ(out[outputs[k]][i], expected) << c.address << " output " << k;
            }
        }
    }
}

TEST(Interpreter, StateProgramWritesParametersThroughItsMask) {
    Program p = Parse(nvgl_vp_samples::kStateProgram, ProgramKind::State);
    float attribs[kAttribCount][4] = {{1, 2, 3, 4}};
    float params[kParamCount][4] = {};
    const float v[4] = {3, 0, 4, 9};
    std::memcpy(params[10], v, sizeof v);
    // The program's MUL writes c[11].xyz only, so this w must survive.
    params[11][3] = 42;
    // A state program's results are in params, which Execute changes in place; this one writes no
    // outputs, so none are passed. DP3 gives 9 + 0 + 16 = 25, RSQ 0.2, and c[11].xyz becomes (0.6,
    // 0, 0.8).
    Execute(p, attribs, params, nullptr);
    EXPECT_FLOAT_EQ(params[11][0], 0.6f);
    EXPECT_FLOAT_EQ(params[11][1], 0.0f);
    EXPECT_FLOAT_EQ(params[11][2], 0.8f);
    EXPECT_EQ(params[11][3], 42); // masked out
    // v[0] - c[10] = (1 - 3, 2 - 0, 3 - 4, 4 - 9).
    const float diff[4] = {-2, 2, -1, -5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(params[12][i], diff[i]);
}

} // namespace
} // namespace nvgl::vp
