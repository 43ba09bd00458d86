// What the texture shader stages put into the combined program's key and text.
#include "nvgl/combiners/program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nvgl::ts::Op;
using nvgl::ts::Storage;

nvgl::rc::State CombinersReadingUnit(int unit) {
    using namespace nvgl::rc;
    State s = DefaultState();
    s.enabled = true;
    SetFinalInput(s, 8, GL_VARIABLE_D_NV, GL_TEXTURE0_ARB + GLenum(unit), GL_UNSIGNED_IDENTITY_NV,
                  GL_RGB);
    return s;
}

std::string Program(const nvgl::ts::ProgramKey& shader, int unitRead) {
    const uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {nvgl::rc::kTex2D, nvgl::rc::kTex2D,
                                                             nvgl::rc::kTex2D, nvgl::rc::kTex2D};
    nvgl::rc::ProgramKey key;
    nvgl::rc::MakeKey(CombinersReadingUnit(unitRead), targets, nvgl::rc::kFogOne, &key, nullptr, 0,
                      &shader);
    return nvgl::rc::GenerateProgram(key);
}

bool Mentions(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

std::string Local(int index) {
    return "program.local[" + std::to_string(index) + "]";
}

// The shader key is part of the combiners' key: states that differ only there are different
// programs, and with the shaders on the conventional texture targets do not matter.
TEST(ShaderProgramKey, TheCombinersKeyHoldsTheShaderKey) {
    const nvgl::rc::State s = CombinersReadingUnit(1);
    uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {nvgl::rc::kTex2D, nvgl::rc::kTex2D};
    nvgl::ts::ProgramKey shader;
    shader.enabled = true;
    shader.stages[1].op = Op::Texture2D;
    nvgl::rc::ProgramKey plain, shaded, signedKey, otherTargets;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &plain);
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &shaded, nullptr, 0, &shader);
    shader.stages[1].storage = Storage::Signed;
    shader.stages[1].signedMask = 0xF;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &signedKey, nullptr, 0, &shader);
    targets[1] = nvgl::rc::kTexCube;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &otherTargets, nullptr, 0, &shader);
    EXPECT_FALSE(plain == shaded);
    EXPECT_FALSE(shaded == signedKey);
    EXPECT_TRUE(signedKey == otherTargets);

    nvgl::rc::ProgramCache cache;
    cache.Insert(plain, 1);
    cache.Insert(shaded, 2);
    cache.Insert(signedKey, 3);
    EXPECT_EQ(cache.Find(plain), 1u);
    EXPECT_EQ(cache.Find(shaded), 2u);
    EXPECT_EQ(cache.Find(otherTargets), 3u);

    // Disabled, the shader part is ignored whatever else it holds.
    nvgl::rc::ProgramKey off;
    shader.enabled = false;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &off, nullptr, 0, &shader);
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &plain);
    EXPECT_TRUE(off == plain);
}

// With the shaders off, the combiners' key keeps the conventional lookups of the units they
// read alone: one they do not read changes nothing, and with none left the key is the plain
// combiners' one. The unit read is then looked up once, by the stages' part, and decoded.
TEST(ShaderProgramKey, ConventionalLookupsOnlyOfTheUnitsRead) {
    const nvgl::rc::State s = CombinersReadingUnit(1);
    const uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {nvgl::rc::kTex2D, nvgl::rc::kTex2D};
    nvgl::ts::ProgramKey shader;
    shader.conventional = true;
    shader.stages[2].op = Op::Texture2D; // unit 0 is read as spare 0's alpha starts with it
    shader.stages[2].storage = Storage::Hilo;
    nvgl::rc::ProgramKey plain, unread, read, other;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &plain);
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &unread, nullptr, 0, &shader);
    EXPECT_TRUE(unread == plain);
    shader.stages[1].op = Op::Texture2D;
    shader.stages[1].storage = Storage::Signed;
    shader.stages[1].signedMask = 0xF;
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &read, nullptr, 0, &shader);
    shader.stages[2] = {};
    nvgl::rc::MakeKey(s, targets, nvgl::rc::kFogOne, &other, nullptr, 0, &shader);
    EXPECT_FALSE(read == plain);
    EXPECT_TRUE(read == other);

    const std::string text = nvgl::rc::GenerateProgram(read);
    EXPECT_EQ(text.find("texture[2]"), std::string::npos) << text;
    const size_t lookup = text.find("texture[1], 2D");
    ASSERT_NE(lookup, std::string::npos) << text;
    EXPECT_EQ(text.find("texture[1]", lookup + 1), std::string::npos) << text;
    EXPECT_TRUE(Mentions(text, "{2, 2, 2, 2}, {-1, -1, -1, -1}")) << text;
}

// Each stage names only its own unit's constants, at the reserved locals.
TEST(ShaderProgramText, StagesReadTheirUnitsConstants) {
    const struct {
        Op op;
        int unit;
        Storage previous;
        int locals[2];
    } kCases[] = {
        {Op::Offset2D, 1, Storage::Dsdt, {nvgl::ts::OffsetMatrixLocal(1), -1}},
        {Op::Offset2DScale,
         2,
         Storage::DsdtMag,
         {nvgl::ts::OffsetMatrixLocal(2), nvgl::ts::OffsetScaleBiasLocal(2)}},
        {Op::OffsetHiloProjective2D, 3, Storage::SignedHilo, {nvgl::ts::OffsetMatrixLocal(3), -1}},
        {Op::DotProductConstEyeReflectCube,
         3,
         Storage::Conventional,
         {nvgl::ts::ConstEyeLocal(3), -1}},
    };
    for (const auto& c : kCases) {
        nvgl::ts::ProgramKey shader;
        shader.enabled = true;
        shader.stages[0].op = Op::Texture2D;
        shader.stages[0].storage = c.previous;
        if (c.op == Op::DotProductConstEyeReflectCube) {
            shader.stages[1].op = shader.stages[2].op = Op::DotProduct;
        }
        shader.stages[c.unit].op = c.op;
        const std::string text = Program(shader, c.unit);
        for (int local = nvgl::ts::kFirstLocal; local < nvgl::ts::kLocalsNeeded; ++local) {
            const bool wanted = local == c.locals[0] || local == c.locals[1];
            EXPECT_EQ(Mentions(text, Local(local)), wanted)
                << "op " << int(c.op) << ", local " << local << "\n"
                << text;
        }
    }
}

// Only the stages that matter are generated: those the combiners read, the ones they read,
// and those that cull or replace the depth.
TEST(ShaderProgramText, OnlyTheStagesThatMatterAreGenerated) {
    nvgl::ts::ProgramKey shader;
    shader.enabled = true;
    shader.stages[0].op = Op::Texture2D;
    shader.stages[0].storage = Storage::Dsdt;
    shader.stages[1].op = Op::Offset2D; // reads unit 0
    shader.stages[2].op = Op::Texture1D;
    shader.stages[3].op = Op::CullFragment;
    const struct {
        int read;
        bool units[4];
    } kCases[] = {
        {1, {true, true, false, true}},
        {2, {false, false, true, true}},
        {0, {false, false, false, true}}, // unit 0's colour is (0, 0, 0, 0): no lookup
    };
    for (const auto& c : kCases) {
        const std::string text = Program(shader, c.read);
        for (int u = 0; u < 4; ++u) {
            const bool used = u == 3 ? Mentions(text, "KIL")
                                     : Mentions(text, "texture[" + std::to_string(u) + "]");
            EXPECT_EQ(used, c.units[u]) << "reading unit " << c.read << ", unit " << u << "\n"
                                        << text;
        }
    }
    // The combiners-off program reads every unit whose environment is not NONE.
    nvgl::rc::ProgramKey key;
    shader.stages[2].envMode = nvgl::ts::EnvMode::None;
    nvgl::rc::MakeEnvironmentKey(shader, nvgl::rc::kFogOne, &key);
    const std::string text = nvgl::rc::GenerateProgram(key);
    EXPECT_TRUE(Mentions(text, "texture[1]")) << text;
    EXPECT_FALSE(Mentions(text, "texture[2]")) << text;
    EXPECT_TRUE(Mentions(text, "KIL")) << text;
}

// What the program reads of the vertex results follows what the stages look up: the vertex
// program then delivers those.
TEST(ShaderProgramText, TheStagesVertexReadsAreKnown) {
    nvgl::ts::ProgramKey shader;
    shader.enabled = true;
    shader.stages[0].op = Op::TextureCube;
    shader.stages[1].op = Op::Texture2D;
    shader.stages[2].op = Op::DotProduct;
    shader.stages[3].op = Op::DotProductReflectCube; // q of units 1 to 3
    shader.stages[3].previous = 0;
    shader.stages[2].previous = 0;
    shader.stages[1].op = Op::DotProduct;
    shader.stages[1].previous = 0;
    const uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {};
    nvgl::rc::ProgramKey key;
    nvgl::rc::MakeKey(CombinersReadingUnit(3), targets, nvgl::rc::kFogOne, &key, nullptr, 0,
                      &shader);
    uint64_t reads = 0;
    const std::string text = nvgl::rc::GenerateProgram(key, &reads);
    const uint64_t want[] = {0x7, 0xF, 0xF, 0xF}; // a cube map's s, t, r; (s, t, r) and q
    for (int u = 0; u < 4; ++u) {
        EXPECT_EQ((reads >> (nvgl::rc::kReadTexCoord0 + 4 * u)) & 0xF, want[u])
            << "unit " << u << "\n"
            << text;
    }

    // Without the combiners: the primary colour, the secondary for colour sum, fog's
    // coordinate for fog.
    shader.colourSum = true;
    nvgl::rc::MakeEnvironmentKey(shader, nvgl::rc::kFogLinear, &key);
    nvgl::rc::GenerateProgram(key, &reads);
    EXPECT_EQ((reads >> nvgl::rc::kReadPrimary) & 0xF, 0xFu);
    EXPECT_EQ((reads >> nvgl::rc::kReadSecondary) & 0xF, 0xFu);
    EXPECT_EQ((reads >> nvgl::rc::kReadFog) & 0x1, 0x1u);
    EXPECT_EQ((reads >> (nvgl::rc::kReadTexCoord0 + 12)) & 0xF, 0xFu);
}

} // namespace
