// Instruction results from the extension's definitions: the interpreter and the host
// translation are both held to this table. Sources come from c[0], v[1], R0; the result
// is o[TEX0]. "tolerance" is relative (absolute below 1), for the approximated results;
// 0 means exact.
#ifndef LUMIVANE_TESTS_NVGL_VP_INSTRUCTION_CASES_H
#define LUMIVANE_TESTS_NVGL_VP_INSTRUCTION_CASES_H

#include <cmath>
#include <limits>

namespace nvgl_vp_cases {

// RCP and RSQ of a zero must give this value exactly, and it also serves as an input: RCP of kInf
// gives 0, and EXP of -kInf gives {0, 0, 0, 1}.
constexpr float kInf = std::numeric_limits<float>::infinity();
// A NaN is unequal to itself, so a check against an expected kNaN has to test for a NaN instead of
// using ==. In comparisons it ranks above kInf: SLT of 1 and kNaN gives 1, SLT of kNaN and 1 gives
// 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(); // +NaN
// Negating the quiet NaN sets its sign bit. Only kNaNSignCases uses this constant, because there
// the interpreter and the host translation expect different results, which the shared tables have
// no room for.
const float kNegNaN = -std::numeric_limits<float>::quiet_NaN();

// Text to put in front of a case's instruction; it has no END, which must follow the instruction.
// An instruction may read only one parameter register, so c[2] is copied to R0 here and a
// three-source MAD can take c[0], v[1] and R0. R0 therefore holds the case's c2 values, while
// cases that need a scratch register or an unwritten temporary use R1, R2 and R3.
inline const char kPrologue[] = "!!VP1.0\nMOV o[HPOS], v[0];\nMOV R0, c[2];\n";
// Same set-up under the 1.1 header, which DPH, RCC, SUB, ABS and a leading + on a source need. RCC
// is RCP with its magnitude held between 2^-64 (5.421011e-20) and 2^64 (1.8446744e19), so a zero
// input gives 1.8446744e19 with the zero's sign rather than an infinity.
inline const char kPrologue11[] = "!!VP1.1\nMOV o[HPOS], v[0];\nMOV R0, c[2];\n";

// One row: the input registers, the program text and the result both implementations owe. Rows are
// aggregate-initialised in field order, so a new field must go at the end or every row shifts. An
// empty {} fills a register with +0, never -0; a row that needs a negative zero has to spell
// -0.0f.
struct InstructionCase {
    // May hold several statements separated by newlines, each with its own semicolon; the last one
    // writes the result. The earlier ones leave a value in R1 so that the last can expose
    // something about it, such as the sign of a zero. With a write mask, expected must give the
    // unwritten components their initial values: MOV to .y from {5, 6, 7, 8} expects {0, 6, 0, 1}.
    const char* instruction; // writes o[TEX0]
    // The second array is loaded into v[1], not c[1], and the third reaches the instruction
    // through R0. For the MAD row, {1, 2, 3, 4} times {2, 2, 2, 2} plus {1, -1, 0, 0.5} gives {3,
    // 3, 6, 8.5}.
    float c0[4], c1[4], c2[4];
    // Scalar results such as those of RCP or DP3 are repeated in all four components. With == a -0
    // equals +0, so rows about the sign of a zero mostly pass it on to SLT, SGE or RCP, which turn
    // it into a 0 or 1 or into the sign of an infinity.
    float expected[4];
    // For EXP of 2.5 the third component, 5.656854, may be off by 5.656854 / 2048, about 0.0028.
    // For LOG of 0.99999994 the expected -8.6e-8 is below 1, so the full 2^-11 applies; a relative
    // bound there would ask far more than the approximation gives. Rows that expect an infinity
    // use 0, since scaling a tolerance by infinity would accept anything finite.
    float tolerance;
};

// 2^-11, the accuracy EXP, LOG and LIT owe; 2^-22 for RCP and RSQ.
constexpr float kApprox = 1.0f / 2048.0f;
// Used for RCC as well. For an expected 0.25 the bound is absolute, 2^-22, which is eight float
// steps above 0.25. Rows for the reciprocal of 1, of zeros and of infinities use 0 instead,
// because those results must be exact.
constexpr float kRecip = 1.0f / 4194304.0f;

// Being inline, the table can be included from several sources and stay one object. Some rows
// traced: DST gives (1, y*y, z of the first, w of the second), so {9, 4, 4, 9} and {9, 0.5, 9,
// 0.5} give {1, 2, 4, 0.5}. EXP of -1.25 splits into floor -2 and fraction 0.75, giving 2^-2 =
// 0.25, 0.75 and 2^-1.25. LOG takes the magnitude, so -6 = -(1.5 * 2^2) gives 2, 1.5 and log2(6).
// LIT of {0.5, 0.25, 9, 2} gives 0.25^2 = 0.0625 in z, and 0 there once x is negative.
inline const InstructionCase kInstructionCases[] = {
    {"MOV o[TEX0], c[0];", {1, -2, 3.5f, -0.0f}, {}, {}, {1, -2, 3.5f, -0.0f}, 0},
    {"MOV o[TEX0], -c[0].wzyx;", {1, 2, 3, 4}, {}, {}, {-4, -3, -2, -1}, 0},
    {"MOV o[TEX0], c[0].y;", {1, 2, 3, 4}, {}, {}, {2, 2, 2, 2}, 0},
    {"MOV o[TEX0].xw, c[0];", {5, 6, 7, 8}, {}, {}, {5, 0, 0, 8}, 0}, // others keep (0,0,0,1)
    {"MOV o[TEX0].y, c[0];", {5, 6, 7, 8}, {}, {}, {0, 6, 0, 1}, 0},
    {"MUL o[TEX0], c[0], v[1];", {1, 2, -3, 0}, {4, 0.5f, 2, 1e30f}, {}, {4, 1, -6, 0}, 0},
    {"MUL o[TEX0], c[0], v[1];",
     {1e-39f, -1e-39f, 1e-30f, 3e-39f},
     {1e30f, 1e30f, 1e-9f, 1},
     {},
     {0, 0, 0, 0},
     0}, // denormals are 0
    {"ADD o[TEX0], c[0], -v[1];", {1, 2, 3, 4}, {0.5f, 2, 4, -4}, {}, {0.5f, 0, -1, 8}, 0},
    {"MAD o[TEX0], c[0], v[1], R0;",
     {1, 2, 3, 4},
     {2, 2, 2, 2},
     {1, -1, 0, 0.5f},
     {3, 3, 6, 8.5f},
     0},
    {"RCP o[TEX0], c[0].x;", {1, 0, 0, 0}, {}, {}, {1, 1, 1, 1}, 0},
    {"RCP o[TEX0], c[0].y;", {1, 4, 0, 0}, {}, {}, {0.25f, 0.25f, 0.25f, 0.25f}, kRecip},
    {"RCP o[TEX0], c[0].z;", {1, 4, 0, 0}, {}, {}, {kInf, kInf, kInf, kInf}, 0},
    {"RCP o[TEX0], -c[0].z;", {1, 4, 0, 0}, {}, {}, {-kInf, -kInf, -kInf, -kInf}, 0},
    {"RCP o[TEX0], c[0].w;", {1, 4, 0, kInf}, {}, {}, {0, 0, 0, 0}, 0},
    {"RSQ o[TEX0], c[0].x;", {4, 0, 0, 0}, {}, {}, {0.5f, 0.5f, 0.5f, 0.5f}, kRecip},
    {"RSQ o[TEX0], c[0].x;", {-16, 0, 0, 0}, {}, {}, {0.25f, 0.25f, 0.25f, 0.25f}, kRecip},
    {"RSQ o[TEX0], c[0].y;", {4, 0, 0, 0}, {}, {}, {kInf, kInf, kInf, kInf}, 0},
    {"RSQ o[TEX0], c[0].w;", {4, 0, 0, kInf}, {}, {}, {0, 0, 0, 0}, 0},
    {"DP3 o[TEX0], c[0], v[1];", {1, 2, 3, 100}, {4, 5, 6, 100}, {}, {32, 32, 32, 32}, 0},
    {"DP4 o[TEX0], c[0], v[1];", {1, 2, 3, 4}, {4, 5, 6, -1}, {}, {28, 28, 28, 28}, 0},
    {"DST o[TEX0], c[0], v[1];", {9, 4, 4, 9}, {9, 0.5f, 9, 0.5f}, {}, {1, 2, 4, 0.5f}, 0},
    {"MIN o[TEX0], c[0], v[1];", {1, -2, 3, -0.0f}, {0, 5, 3, 7}, {}, {0, -2, 3, -0.0f}, 0},
    {"MAX o[TEX0], c[0], v[1];", {1, -2, 3, -5}, {0, 5, 3, -kInf}, {}, {1, 5, 3, -5}, 0},
    {"SLT o[TEX0], c[0], v[1];", {1, 2, 3, -kInf}, {2, 2, 1, 0}, {}, {1, 0, 0, 1}, 0},
    {"SGE o[TEX0], c[0], v[1];", {1, 2, 3, kInf}, {2, 2, 1, kInf}, {}, {0, 1, 1, 1}, 0},
    {"SLT o[TEX0].xyw, c[0], v[1];", {1, 2, 3, -kInf}, {2, 2, 1, 0}, {}, {1, 0, 0, 1}, 0},
    // -0 is below +0, and a NaN above +Inf.
    {"SLT o[TEX0], c[0], v[1];", {-0.0f, 0, -0.0f, 0}, {0, -0.0f, -0.0f, 0}, {}, {1, 0, 0, 0}, 0},
    {"SGE o[TEX0], c[0], v[1];", {-0.0f, 0, -0.0f, 0}, {0, -0.0f, -0.0f, 0}, {}, {0, 1, 1, 1}, 0},
    {"SLT o[TEX0], -c[0], c[0];", {0, 0, 1, -1}, {}, {}, {1, 1, 1, 0}, 0},
    {"SLT o[TEX0], c[0], v[1];",
     {kNaN, 1, kNaN, -kInf},
     {1, kNaN, kNaN, kNaN},
     {},
     {0, 1, 0, 1},
     0},
    {"SGE o[TEX0], c[0], v[1];", {kNaN, 1, kNaN, kInf}, {1, kNaN, kNaN, kNaN}, {}, {1, 0, 1, 0}, 0},
    {"SGE o[TEX0].yz, c[0], v[1];",
     {kNaN, kInf, kNaN, kInf},
     {1, kNaN, 7, kNaN},
     {},
     {0, 0, 1, 1},
     0},
    {"SLT o[TEX0], c[0].x, v[1];",
     {1e-30f, 0, 0, 0},
     {1e-30f, 1e30f, 0, -kInf},
     {},
     {0, 1, 0, 0},
     0},
    // Zero times anything finite is +0, so these differ from their operands' negations...
    {"MUL R1, c[0], v[1];\nSLT o[TEX0], R1, -R1;",
     {-3, 0, -0.0f, 2},
     {0, -5, 4, 0},
     {},
     {0, 0, 0, 0},
     0},
    {"MUL R1, c[0], v[1];\nSGE o[TEX0], R1, -R1;",
     {-3, 0, -0.0f, 2},
     {0, -5, 4, 0},
     {},
     {1, 1, 1, 1},
     0},
    {"DP3 R1, c[0], v[1];\nSLT o[TEX0], R1, -R1;",
     {-1, -1, -1, 0},
     {0, 0, 0, 0},
     {},
     {0, 0, 0, 0},
     0},
    {"DP4 R1.xz, c[0], v[1];\nSLT o[TEX0], R1, -R1;",
     {-1, -1, -1, -1},
     {0, 0, 0, 0},
     {},
     {0, 0, 0, 0},
     0},
    {"DST R1, c[0], v[1];\nSLT o[TEX0], R1, -R1;",
     {0, -2, -0.0f, 0},
     {0, 0, 0, 1},
     {},
     {0, 0, 1, 0},
     0},
    // ... and MAD's product too; the sum of zeros is IEEE's (-0 only from two -0).
    {"MAD R1, c[0], v[1], -R0;\nSLT o[TEX0], R1, R0;",
     {-3, 3, 0, -0.0f},
     {0, 0, -2, 5},
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     0},
    {"MAD R1, c[0], v[1], R0;\nSGE o[TEX0], R1, -R0;",
     {-3, 3, 0, -0.0f},
     {0, 0, -2, 5},
     {0, 0, 0, 0},
     {1, 1, 1, 1},
     0},
    {"ADD R1, -c[0], -R0;\nSLT o[TEX0], R1, R0;", {0, 0, 1, -1}, {}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0},
    // Of two zeros MAX takes the first and MIN the second, whatever their signs; the
    // reciprocal of a product of zero is +Inf.
    {"MAX R1, c[0], v[1];\nSLT o[TEX0], R1, -R1;",
     {0, -0.0f, 0, -0.0f},
     {0, 0, -0.0f, -0.0f},
     {},
     {0, 1, 0, 1},
     0},
    {"MIN R1, c[0], v[1];\nSGE o[TEX0], R1, -R1;",
     {0, -0.0f, 0, -0.0f},
     {0, 0, -0.0f, -0.0f},
     {},
     {1, 1, 0, 0},
     0},
    {"MIN R1.yw, c[0], -v[1];\nSLT o[TEX0], R1, -R1;",
     {1, kInf, 0, -5},
     {2, -kInf, 0, 5},
     {},
     {0, 0, 0, 1},
     0},
    {"MUL R1, c[0], v[1];\nRCP o[TEX0], R1.x;",
     {-3, 0, 0, 0},
     {0, 0, 0, 0},
     {},
     {kInf, kInf, kInf, kInf},
     0},
    {"MAX R1, c[0], -v[1];\nRCP o[TEX0], R1.y;",
     {0, -3, 0, 0},
     {0, 0, 0, 0},
     {},
     {-kInf, -kInf, -kInf, -kInf},
     0},
    // An unwritten temporary is +0, and its negation -0, where the host sees them too.
    {"ADD R1, -R2, R3;\nRCP o[TEX0], R1.x;", {}, {}, {}, {kInf, kInf, kInf, kInf}, 0},
    {"MOV R1, -R2;\nSLT o[TEX0], R1, R2;", {}, {}, {}, {1, 1, 1, 1}, 0},
    {"MAD R1.y, R2.x, c[0].x, -R3.y;\nRCP o[TEX0], -R1.y;",
     {-2, 0, 0, 0},
     {},
     {},
     {-kInf, -kInf, -kInf, -kInf},
     0},
    {"EXP o[TEX0], c[0].x;", {2.5f, 0, 0, 0}, {}, {}, {4, 0.5f, 5.656854f, 1}, kApprox},
    {"EXP o[TEX0], c[0].x;", {-1.25f, 0, 0, 0}, {}, {}, {0.25f, 0.75f, 0.4204482f, 1}, kApprox},
    {"EXP o[TEX0], c[0].x;", {kInf, 0, 0, 0}, {}, {}, {kInf, 0, kInf, 1}, 0},
    {"EXP o[TEX0], -c[0].x;", {kInf, 0, 0, 0}, {}, {}, {0, 0, 0, 1}, 0},
    {"EXP o[TEX0], c[0].x;", {128.5f, 0, 0, 0}, {}, {}, {kInf, 0, kInf, 1}, 0}, // overflows
    {"EXP o[TEX0], c[0].x;", {-130.5f, 0, 0, 0}, {}, {}, {0, 0, 0, 1}, 0},      // underflows
    {"EXP o[TEX0], c[0].x;",
     {127.5f, 0, 0, 0},
     {},
     {},
     {1.7014118e38f, 0.5f, 2.4061596e38f, 1},
     kApprox},
    {"LOG o[TEX0], c[0].x;", {8, 0, 0, 0}, {}, {}, {3, 1, 3, 1}, kApprox},
    {"LOG o[TEX0], c[0].x;", {-6, 0, 0, 0}, {}, {}, {2, 1.5f, 2.5849625f, 1}, kApprox},
    {"LOG o[TEX0], c[0].x;",
     {0.99999994f, 0, 0, 0},
     {},
     {},
     {-1, 1.9999999f, -8.6e-8f, 1},
     kApprox},
    {"LOG o[TEX0], c[0].x;", {3.0e38f, 0, 0, 0}, {}, {}, {127, 1.7632415f, 127.81822f, 1}, kApprox},
    {"LOG o[TEX0], c[0].x;",
     {1.5e-38f, 0, 0, 0},
     {},
     {},
     {-126, 1.2760589f, -125.64830f, 1},
     kApprox},
    {"LOG o[TEX0], c[0].x;", {0, 0, 0, 0}, {}, {}, {-kInf, 1, -kInf, 1}, 0},
    // A NaN stays one through the expansions' clamps.
    {"EXP o[TEX0], c[0].x;", {kNaN, 0, 0, 0}, {}, {}, {kNaN, kNaN, kNaN, 1}, 0},
    {"LOG o[TEX0], -c[0].x;", {kNaN, 0, 0, 0}, {}, {}, {kNaN, kNaN, kNaN, 1}, 0},
    {"LOG o[TEX0], c[0].x;", {-kInf, 0, 0, 0}, {}, {}, {kInf, 1, kInf, 1}, 0},
    {"LIT o[TEX0], c[0];", {0.5f, 0.25f, 9, 2}, {}, {}, {1, 0.5f, 0.0625f, 1}, kApprox},
    {"LIT o[TEX0], c[0];", {-0.5f, 0.25f, 9, 2}, {}, {}, {1, 0, 0, 1}, 0},
    {"LIT o[TEX0], c[0];", {0.5f, 0, 9, 0}, {}, {}, {1, 0.5f, 1, 1}, 0},     // 0^0 = 1
    {"LIT o[TEX0], c[0];", {0.5f, -1, 9, 3}, {}, {}, {1, 0.5f, 0, 1}, 0},    // y clamps to 0
    {"LIT o[TEX0], c[0];", {0.5f, 0, 9, -3}, {}, {}, {1, 0.5f, kInf, 1}, 0}, // 0^-3
    {"LIT o[TEX0], c[0];",
     {1, 2, 9, 200},
     {},
     {},
     {1, 1, std::exp2(127.99609375f), 1},
     kApprox}, // w clamps
    {"LIT o[TEX0], c[0];",
     {1, 0.5f, 9, -200},
     {},
     {},
     {1, 1, std::exp2(127.99609375f), 1},
     kApprox},
    {"LIT o[TEX0], -c[0];", {-1, -0.5f, 9, -1}, {}, {}, {1, 1, 0.5f, 1}, kApprox},
};

// Version 1.1 instructions, after kPrologue11; the sources are as above.
inline const InstructionCase kVersion11Cases[] = {
    {"MAX R1, -R2.x, -R2;\nRCC o[TEX0], R1.x;",
     {},
     {},
     {},
     {-1.8446744e19f, -1.8446744e19f, -1.8446744e19f, -1.8446744e19f},
     0},
    {"DPH o[TEX0], c[0], v[1];", {1, 2, 3, 100}, {4, 5, 6, 7}, {}, {39, 39, 39, 39}, 0},
    {"DPH o[TEX0].zw, -c[0].zyxw, +v[1];", {1, 2, 3, 100}, {4, 5, 6, -7}, {}, {0, 0, -35, -35}, 0},
    {"SUB o[TEX0], c[0], v[1];", {1, 2, 3, 4}, {0.5f, 2, 4, -4}, {}, {0.5f, 0, -1, 8}, 0},
    {"SUB o[TEX0], -c[0], -v[1].x;",
     {1, 2, 3, 4},
     {0.5f, 2, 4, -4},
     {},
     {-0.5f, -1.5f, -2.5f, -3.5f},
     0},
    {"ABS o[TEX0], c[0];", {-1, 2, -0.5f, -kInf}, {}, {}, {1, 2, 0.5f, kInf}, 0},
    {"ABS o[TEX0], -v[1].wzyx;", {}, {3, -2, 0.25f, 1e30f}, {}, {1e30f, 0.25f, 2, 3}, 0},
    {"ADD o[TEX0], +c[0], +v[1];", {1, 2, 3, 4}, {1, 1, 1, -1}, {}, {2, 3, 4, 3}, 0},
    {"RCC o[TEX0], c[0].x;", {1, 0, 0, 0}, {}, {}, {1, 1, 1, 1}, 0},
    {"RCC o[TEX0], c[0].y;", {1, 4, 0, 0}, {}, {}, {0.25f, 0.25f, 0.25f, 0.25f}, kRecip},
    {"RCC o[TEX0], -c[0].w;", {1, 4, 0, 2}, {}, {}, {-0.5f, -0.5f, -0.5f, -0.5f}, kRecip},
    {"RCC o[TEX0], c[0].z;",
     {1, 4, 0, 0},
     {},
     {},
     {1.8446744e19f, 1.8446744e19f, 1.8446744e19f, 1.8446744e19f},
     0},
    {"RCC o[TEX0], -c[0].z;",
     {1, 4, 0, 0},
     {},
     {},
     {-1.8446744e19f, -1.8446744e19f, -1.8446744e19f, -1.8446744e19f},
     0},
    {"RCC o[TEX0], c[0].x;",
     {kInf, 0, 0, 0},
     {},
     {},
     {5.421011e-20f, 5.421011e-20f, 5.421011e-20f, 5.421011e-20f},
     0},
    {"RCC o[TEX0], -c[0].x;",
     {kInf, 0, 0, 0},
     {},
     {},
     {-5.421011e-20f, -5.421011e-20f, -5.421011e-20f, -5.421011e-20f},
     0},
    {"RCC o[TEX0], c[0].x;",
     {1e-30f, 0, 0, 0},
     {},
     {},
     {1.8446744e19f, 1.8446744e19f, 1.8446744e19f, 1.8446744e19f},
     0},
    {"RCC o[TEX0], c[0].x;",
     {-1e30f, 0, 0, 0},
     {},
     {},
     {-5.421011e-20f, -5.421011e-20f, -5.421011e-20f, -5.421011e-20f},
     0},
    {"RCC o[TEX0], c[0].x;", {kNaN, 0, 0, 0}, {}, {}, {kNaN, kNaN, kNaN, kNaN}, 0},
    // ABS keeps a -0 (t >= 0 ? t : -t), which a comparison then tells from +0.
    {"ABS R1, -c[0];\nSLT o[TEX0], R1, c[0];", {0, 0, 1, -1}, {}, {}, {1, 1, 0, 0}, 0},
    {"DPH R1, c[0], v[1];\nSLT o[TEX0], R1, -R1;",
     {-1, -1, -1, 0},
     {0, 0, 0, 0},
     {},
     {0, 0, 0, 0},
     0},
    {"SUB R1, c[0], c[0];\nSGE o[TEX0], R1, -R1;", {-1, 0, 5, kInf}, {}, {}, {1, 1, 1, 1}, 0},
};

// Comparisons of a NaN's sign: the extension orders -NaN below -Inf; the host's arithmetic
// cannot see the sign of a NaN, so the translation takes every NaN as +NaN.
struct NaNSignCase {
    // A single version 1.0 comparison of c[0] with v[1], or of c[0] with its own negation. R0 is
    // not read, so there is no third input array.
    const char* instruction;
    // The first goes to c[0] and the second to v[1]. A sign on the source flips a NaN's sign too:
    // with c[0].x = kNaN, -c[0].x is a -NaN.
    float c0[4], c1[4];
    // The order here is -NaN, -Inf, the finite values with -0 below +0, +Inf, +NaN. First row:
    // -NaN < -Inf gives 1, -Inf < -NaN gives 0, equal NaNs give 0, and 1 < -NaN gives 0.
    float extension[4]; // the interpreter
    // The same first row with each NaN read as +NaN: NaN < -Inf gives 0, -Inf < NaN gives 1, two
    // NaNs count as equal and give 0, and 1 < NaN gives 1.
    float host[4];
};

// Each row has at least one component where the two columns differ, and others where they agree.
// In the last row only x differs: -NaN < +NaN holds for the interpreter, but the host sees two
// equal NaNs. The other components compare -0 with +0 and give 1 in both. There is no tolerance,
// as SLT and SGE yield only 0 or 1.
inline const NaNSignCase kNaNSignCases[] = {
    {"SLT o[TEX0], c[0], v[1];",
     {kNegNaN, -kInf, kNegNaN, 1},
     {-kInf, kNegNaN, kNegNaN, kNegNaN},
     {1, 0, 0, 0},
     {0, 1, 0, 1}},
    {"SGE o[TEX0], c[0], v[1];",
     {kNegNaN, -kInf, kNaN, 1},
     {-kInf, kNegNaN, kNegNaN, kNaN},
     {0, 1, 1, 0},
     {1, 0, 1, 0}},
    {"SLT o[TEX0], -c[0], c[0];", {kNaN, 0, 0, 0}, {}, {1, 1, 1, 1}, {0, 1, 1, 1}},
};

} // namespace nvgl_vp_cases

#endif
