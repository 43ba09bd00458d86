// What the generated combiner program computes, read from its text: only what the final
// combiner reads, at the length of a hand-written equivalent.
#include "nvgl/combiners/program.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nvgl_test {
namespace {

using namespace nvgl::rc;

constexpr uint8_t kTargets[kMaxTextureRegisters] = {kTex2D, kTex2D, kTex2D, kTexCube,
                                                    kTex2D, kTex2D, kTex2D, kTex2D};

// The demo's state: spare0 = tex0 + tex1, spare1 = expand(tex2) . expand(tex3), and
// (1 - spare0) * spare1 * constant colour 0.
State DemoState() {
    State s = DefaultState();
    s.enabled = true;
    s.numGeneral = 2;
    Portion& sum = s.stage[0].portion[0];
    sum.in[0] = {kTexture0, kUnsignedIdentity, kUseRGB};
    sum.in[1] = {kZero, kUnsignedInvert, kUseRGB};
    sum.in[2] = {kTexture0 + 1, kUnsignedIdentity, kUseRGB};
    sum.in[3] = {kZero, kUnsignedInvert, kUseRGB};
    Portion& dot = s.stage[1].portion[0];
    dot.in[0] = {kTexture0 + 2, kExpandNormal, kUseRGB};
    dot.in[1] = {kTexture0 + 3, kExpandNormal, kUseRGB};
    dot.abOutput = kSpare1;
    dot.sumOutput = kDiscard;
    dot.abDot = 1;
    s.final[0] = {kSpare0, kUnsignedIdentity, kUseRGB};
    s.final[1] = {kZero, kUnsignedIdentity, kUseRGB};
    s.final[2] = {kETimesF, kUnsignedIdentity, kUseRGB};
    s.final[3] = {kZero, kUnsignedIdentity, kUseRGB};
    s.final[4] = {kSpare1, kUnsignedIdentity, kUseRGB};
    s.final[5] = {kConstant0, kUnsignedIdentity, kUseRGB};
    return s;
}

std::string Program(const State& s) {
    ProgramKey key;
    MakeKey(s, kTargets, kFogOne, &key);
    return GenerateProgram(key);
}

int Instructions(const std::string& text) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        const bool declaration = line.rfind("!!", 0) == 0 || line.rfind("PARAM", 0) == 0 ||
                                 line.rfind("TEMP", 0) == 0 || line == "END";
        if (!declaration)
            ++n;
    }
    return n;
}

TEST(CombinerProgramText, DemoCostsNoMoreThanItsHandWrittenEquivalent) {
    // Four samples, the sum, two expansions, the dot product, the light colour, the final
    // blend and the alpha: the emulated frame runs as many instructions as a native one.
    const std::string text = Program(DemoState());
    EXPECT_LE(Instructions(text), 11) << text;
}

TEST(CombinerProgramText, WorkNobodyReadsGeneratesNothing) {
    const std::string demo = Program(DemoState());
    // Stage 0's alpha is overwritten by stage 1's before anything reads it; stage 1 writes
    // its CD product to a texture register nobody reads afterwards; final E, F read nothing
    // once C no longer reads E times F.
    State s = DemoState();
    s.stage[0].portion[1].in[0] = {kTexture0 + 5, kExpandNormal, kUseAlpha};
    s.stage[0].portion[1].in[2] = {kTexture0 + 6, kSignedNegate, kUseBlue};
    s.stage[0].portion[1].scale = kScaleFour;
    Portion& dot = s.stage[1].portion[0];
    dot.in[2] = {kTexture0 + 7, kHalfBiasNegate, kUseRGB};
    dot.in[3] = {kFog, kSignedIdentity, kUseRGB};
    dot.cdOutput = kTexture0 + 4;
    EXPECT_EQ(Program(s), demo);
    for (const char* unit : {"texture[4]", "texture[5]", "texture[6]", "texture[7]"}) {
        EXPECT_EQ(Program(s).find(unit), std::string::npos) << unit;
    }

    s.final[2] = {kZero, kUnsignedInvert, kUseRGB}; // C = 1: no light, no texture 2 or 3
    const std::string lit = Program(s);
    EXPECT_EQ(lit.find("texture[2]"), std::string::npos) << lit;
    EXPECT_EQ(lit.find("texture[3]"), std::string::npos) << lit;
}

TEST(CombinerProgramText, PerStageConstantsAreReadOnlyByTheStagesThatHaveThem) {
    // The demo's stages read no constant (its final combiner reads the global one): the text
    // is the same with per-stage constants on.
    State s = DemoState();
    const std::string demo = Program(s);
    s.perStageConstants = true;
    EXPECT_EQ(Program(s), demo);
    // Stage 1 reading constant 1 reads its own; the final combiner still the global 0.
    s.stage[1].portion[0].in[2] = {kConstant1, kUnsignedIdentity, kUseRGB};
    s.stage[1].portion[0].in[3] = {kZero, kUnsignedInvert, kUseRGB};
    s.stage[1].portion[0].sumOutput = kSpare0;
    const std::string own = Program(s);
    EXPECT_NE(own.find("program.local[5]"), std::string::npos) << own;
    EXPECT_NE(own.find("c0"), std::string::npos) << own;
    for (const char* other : {"program.local[2]", "program.local[3]", "program.local[4]", "c1"}) {
        EXPECT_EQ(own.find(std::string(other) + ";"), std::string::npos) << other << "\n" << own;
        EXPECT_EQ(own.find(std::string(other) + ","), std::string::npos) << other << "\n" << own;
    }
    s.perStageConstants = false;
    const std::string global = Program(s);
    EXPECT_EQ(global.find("program.local[5]"), std::string::npos) << global;
    EXPECT_NE(global.find("c1"), std::string::npos) << global;
}

} // namespace
} // namespace nvgl_test

namespace nvgl_test {
namespace {

using namespace nvgl::rc;

// What the vertex stage delivers as constants is not read, and what a program reads of the
// vertex results is what it samples and mentions.
TEST(CombinerProgramText, ConstantsTheVertexStageDeliversAreNotRead) {
    State s = DemoState(); // its final alpha is the primary colour's
    ProgramKey key;
    MakeKey(s, kTargets, kFogOne, &key);
    uint64_t fixedReads = 0, deliveredReads = 0;
    const std::string fixed = GenerateProgram(key, &fixedReads);
    MakeKey(s, kTargets, kFogOne, &key, nullptr,
            kPrimaryRGBZero | kPrimaryAlphaOne | (kTexCoordQOne << 0) | (kTexCoordQOne << 1));
    const std::string delivered = GenerateProgram(key, &deliveredReads);

    const struct {
        const std::string& text;
        uint64_t reads;
        uint64_t primary, unit0, unit1, unit2, unit3;
    } kCases[] = {
        {fixed, fixedReads, 0xF, 0xB, 0xB, 0xB, 0x7},         // TXP reads q; a cube map never
        {delivered, deliveredReads, 0x0, 0x3, 0x3, 0xB, 0x7}, // unit 2's q was not promised
    };
    for (const auto& c : kCases) {
        const uint64_t reads = c.reads;
        EXPECT_EQ((reads >> kReadPrimary) & 0xF, c.primary) << c.text;
        const uint64_t units[] = {c.unit0, c.unit1, c.unit2, c.unit3};
        for (int u = 0; u < 4; ++u) {
            EXPECT_EQ((reads >> (kReadTexCoord0 + 4 * u)) & 0xF, units[u]) << u << c.text;
        }
        EXPECT_EQ(reads >> (kReadTexCoord0 + 16), 0u) << c.text;
        EXPECT_EQ((reads >> kReadSecondary) & 0xF, 0u) << c.text;
    }
    EXPECT_EQ(Instructions(delivered), Instructions(fixed)) << delivered;
}

// The reads noted as the program is written are exactly the inputs its text names: a result the
// vertex program leaves out is one nothing samples. A lookup through a target whose coordinates
// are not the plain 1D to CUBE ones (rectangle, shadow) takes the whole coordinate.
TEST(CombinerProgramText, TheReadsNotedAreTheInputsTheTextNames) {
    struct Case {
        const char* name;
        uint8_t target0, kind0;
        FogFactor fog;
        uint64_t fogReads, secondary, unit0, unit1;
    };
    const Case kCases[] = {
        {"2D, fog and the secondary colour", kTex2D, kColour, kFogLinear, 0x1, 0xF, 0xB, 0x0},
        {"rectangle", kTexRect, kColour, kFogOne, 0x0, 0xF, 0xF, 0x0},
        {"compared depth through SHADOW2D", kTex2D, kDepth | kCompared | kShadowTarget, kFogOne,
         0x0, 0xF, 0xF, 0x0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        State s = DefaultState();
        s.enabled = true;
        s.numGeneral = 1;
        // Unit 1 is read by a stage whose products go nowhere: not sampled.
        s.stage[0].portion[0].in[0] = {kTexture0 + 1, kUnsignedIdentity, kUseRGB};
        s.final[0] = {kTexture0, kUnsignedIdentity, kUseRGB};
        s.final[1] = {kSecondary, kUnsignedIdentity, kUseRGB};
        s.final[6] = {kFog, kUnsignedIdentity, kUseAlpha};
        uint8_t targets[kMaxTextureRegisters] = {c.target0, kTex2D};
        uint8_t kinds[kMaxTextureRegisters] = {c.kind0};
        ProgramKey key;
        MakeKey(s, targets, c.fog, &key, kinds);
        uint64_t reads = 0;
        const std::string text = GenerateProgram(key, &reads);
        EXPECT_EQ((reads >> kReadFog) & 0xF, c.fogReads) << text;
        EXPECT_EQ((reads >> kReadSecondary) & 0xF, c.secondary) << text;
        EXPECT_EQ((reads >> kReadPrimary) & 0xF, 0u) << text;
        EXPECT_EQ((reads >> kReadTexCoord0) & 0xF, c.unit0) << text;
        EXPECT_EQ((reads >> (kReadTexCoord0 + 4)) & 0xF, c.unit1) << text;
        EXPECT_EQ(reads >> (kReadTexCoord0 + 8), 0u) << text;
        const struct {
            const char* input;
            uint64_t bits;
        } kNamed[] = {{"fragment.fogcoord", (reads >> kReadFog) & 0xF},
                      {"fragment.color.secondary", (reads >> kReadSecondary) & 0xF},
                      {"fragment.texcoord[0]", (reads >> kReadTexCoord0) & 0xF},
                      {"fragment.texcoord[1]", (reads >> (kReadTexCoord0 + 4)) & 0xF}};
        for (const auto& n : kNamed)
            EXPECT_EQ(text.find(n.input) != std::string::npos, n.bits != 0) << n.input << text;
    }
}

} // namespace
} // namespace nvgl_test
