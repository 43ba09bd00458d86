// Seeded generated programs through the interpreter and the host (the fuzzer's cases, a
// fixed few hundred of them), and what the generator promises to cover.
#include "nvgl_vp/differential.h"

#include "nvgl/vertex_program/assembler.h"
#include "nvgl_vp/program_generator.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Decodes consecutive seeds into programs, then puts them to two uses. The first test runs 120 of
// them on the host and expects an empty report; the second assembles the same 120, from the same
// seeds, and checks that together they reach the opcodes, headers and operand forms it tallies.
// The third generates nothing: it assembles one short program per table row and checks what
// Tolerances grants o[TEX0].x. A seed gives its own case whatever the count, so seed 7 is the
// seventh program in both tests.
std::vector<nvgl_vp_gen::GeneratedProgram> Seeded(uint32_t first, int count) {
    std::vector<nvgl_vp_gen::GeneratedProgram> cases;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> bytes = fuzz::SeedBytes(first + uint32_t(i));
        fuzz::Choices choices(bytes.data(), bytes.size());
        cases.push_back(nvgl_vp_gen::Generate(choices));
    }
    return cases;
}

TEST(VertexProgramDifferential, SeededProgramsAgreeWithTheInterpreter) {
    std::string why;
    std::unique_ptr<nvgl_vp_diff::HostRun> run(nvgl_vp_diff::HostRun::Open(&why));
    // Open returns null where there is no display or no ARB programs, and a machine like that
    // skips the comparison; only disagreement fails it.
    if (!run)
        GTEST_SKIP() << why;
    EXPECT_EQ(run->Check(Seeded(1, 120)), "");
}

TEST(VertexProgramDifferential, GeneratorReachesEveryInstructionHeaderAndAddressing) {
    // bitset::set throws when the index is past the end, so an opcode or header beyond these sizes
    // stops the test.
    std::bitset<21> ops;
    std::bitset<4> headers;
    bool relative = false, negated = false, masked = false, swizzled = false, named = false;
    for (const nvgl_vp_gen::GeneratedProgram& g : Seeded(1, 120)) {
        nvgl::vp::Program p;
        int position = 0;
        ASSERT_TRUE(nvgl::vp::Assemble(reinterpret_cast<const uint8_t*>(g.text.data()),
                                       g.text.size(), g.kind, &p, &position))
            << g.text << "\nat " << position;
        headers.set(size_t(g.header));
        relative |= p.usesRelative;
        named |= g.text.find("v[NRML]") != std::string::npos;
        for (const nvgl::vp::Instruction& ins : p.code) {
            ops.set(size_t(ins.op));
            // 0xF writes all four components, so any other mask is a partial write.
            masked |= ins.dst.mask != 0xF;
            for (int s = 0; s < ins.sourceCount; ++s) {
                negated |= ins.src[s].negate;
                // The identity swizzle is 0, 1, 2, 3. Only its ends are looked at: .yyyy counts
                // through component 0 and a scalar .x through component 3, which is then 0.
                swizzled |= ins.src[s].swizzle[0] != 0 || ins.src[s].swizzle[3] != 3;
            }
        }
    }
    EXPECT_TRUE(ops.all()) << ops;
    EXPECT_TRUE(headers.all()) << headers;
    EXPECT_TRUE(relative && negated && masked && swizzled && named);
}

// What the comparison leaves open or allows, on one instruction each: sources c[0], v[1].
TEST(VertexProgramDifferential, TolerancesFollowTheExtension) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* instruction; // writes o[TEX0]
        float c0[4], v1[4];
        bool any;   // of o[TEX0].x
        bool exact; // no error allowed
    } cases[] = {
        {"MUL o[TEX0], c[0], v[1];", {3, 0, 0, 0}, {5, 0, 0, 0}, false, true},
        {"ADD o[TEX0], c[0], v[1];", {1e30f, 0, 0, 0}, {-1e30f, 0, 0, 0}, false, true},
        {"RCP o[TEX0], c[0].x;", {3, 0, 0, 0}, {}, false, false},
        {"SLT o[TEX0], c[0], v[1];", {-kNaN, 0, 0, 0}, {1, 0, 0, 0}, true, true},
        {"SLT o[TEX0], c[0], v[1];", {kNaN, 0, 0, 0}, {1, 0, 0, 0}, false, true},
        {"MIN o[TEX0], c[0], v[1];", {kNaN, 0, 0, 0}, {1, 0, 0, 0}, true, true},
        {"MUL o[TEX0], c[0], v[1];", {kInf, 0, 0, 0}, {0, 0, 0, 0}, true, true},
        {"MUL o[TEX0], c[0], v[1];", {kInf, 0, 0, 0}, {-2, 0, 0, 0}, false, true},
        // An error carried into a comparison that it can tip; one it cannot.
        {"RCP R0, c[0].x;\nMUL R0, R0, c[0];\nSGE o[TEX0], R0, v[1];",
         {3, 0, 0, 0},
         {1, 0, 0, 0},
         true,
         true},
        {"RCP R0, c[0].x;\nSGE o[TEX0], R0, v[1];", {3, 0, 0, 0}, {1, 0, 0, 0}, false, true},
        // A denormal the host may keep, then made large.
        {"MUL o[TEX0], c[0], v[1];", {1e-39f, 0, 0, 0}, {1e30f, 0, 0, 0}, false, false},
        {"ARL A0.x, c[0].x;\nMOV o[TEX0], c[A0.x + 1];", {kNaN, 0, 0, 0}, {}, true, true},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("!!VP1.0\nMOV o[HPOS], v[0];\n") + c.instruction + "\nEND\n";
        nvgl::vp::Program p;
        int position = 0;
        ASSERT_TRUE(nvgl::vp::Assemble(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                       nvgl::vp::ProgramKind::Vertex, &p, &position))
            << text;
        // Everything but c[0] and v[1] is zero, so the sources a row doesn't give contribute
        // nothing.
        float attribs[16][4] = {}, params[96][4] = {};
        for (int k = 0; k < 4; ++k)
            params[0][k] = c.c0[k], attribs[1][k] = c.v1[k];
        nvgl_vp_diff::Tolerance t[nvgl::vp::kOutputCount][4];
        nvgl_vp_diff::Tolerances(p, attribs, params, t);
        const nvgl_vp_diff::Tolerance& x = t[nvgl::vp::kTEX0][0];
        EXPECT_EQ(x.any, c.any) << text;
        // An open component has no meaningful error bound, so the exact column is not consulted in
        // rows that expect any.
        if (!c.any) {
            // A row that is not exact must get a nonzero allowance. For the denormal, 1e-39 times
            // 1e30 is about 1e-9 if the host keeps it and 0 if it is flushed.
            EXPECT_EQ(x.error == 0, c.exact) << text << " within " << x.error;
        }
    }
}

} // namespace
