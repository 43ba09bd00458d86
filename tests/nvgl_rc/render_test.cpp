// Combiner configurations drawn by the host through the generated program, compared with the
// CPU evaluation of the extension's formulas.
#include "nvgl_rc/render_fixture.h"

#include "nvgl/core/core.h"

#include <GL/glu.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace nvgl_test {
namespace {

// Loops below reach stage s as kStage0 + s, which works because the eight GL_COMBINERn_NV enums
// are consecutive.
constexpr GLenum kStage0 = GL_COMBINER0_NV, kStage1 = GL_COMBINER1_NV;
// RandomConfiguration steps from kA to kD for the general stages and from kA to kG for the final
// combiner, so it depends on these seven enums being consecutive and in this order.
constexpr GLenum kA = GL_VARIABLE_A_NV, kB = GL_VARIABLE_B_NV, kC = GL_VARIABLE_C_NV,
                 kD = GL_VARIABLE_D_NV, kE = GL_VARIABLE_E_NV, kF = GL_VARIABLE_F_NV,
                 kG = GL_VARIABLE_G_NV;
// Identity clamps negatives to 0 and invert gives 1 minus the clamped value. GL_ZERO read through
// kInv is therefore the constant 1, used throughout as the second factor when a product should
// pass its first factor unchanged.
constexpr GLenum kId = GL_UNSIGNED_IDENTITY_NV, kInv = GL_UNSIGNED_INVERT_NV;

// One combiner configuration to draw and compare. `setup` makes the GL calls and receives a copy
// of the fixture's scene, which it edits only where GL state outside the combiners changes an
// input of the CPU evaluation, as the linear fog case does.
struct Case {
    // Names the case in the trace and in each mismatch message, so it should say which rule the
    // case exercises.
    std::string name;
    std::function<void(const Combiners&, Scene&)> setup;
};

// Final combiner that shows spare 0 as it is: D = spare0 (RGB), G = spare0 alpha.
void ShowSpare0(const Combiners& rc) {
    // The final combiner computes A * B + (1 - A) * C + D. With A and C zero only D is left, and B
    // no longer matters. The unsigned mappings on D and G mean that a negative spare 0 shows as 0.
    // Cases that change A, C or G must do so after calling this.
    rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_SPARE0_NV, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_SPARE0_NV, kId, GL_ALPHA);
}

// The demo's own configuration: (1 - min(1, tex0 + tex1)) * max(0, N.L) * constant colour 0.
void DemoConfiguration(const Combiners& rc) {
    // Two stages are needed because the attenuation sum and the dot product each take the RGB
    // portion of one. For the fixture's texels tex0 + tex1 is 128/255 in every channel, about
    // 0.502, and N.L is about 0.779, so red ends as (1 - 0.502) * 0.779 * 1.0 = 0.388, or 99 of
    // 255.
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE0_ARB, kId, GL_RGB);
    rc.InputNV(kStage0, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
    rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE1_ARB, kId, GL_RGB);
    rc.InputNV(kStage0, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
    // Only the sum AB + CD is kept. With B and D at 1 it is tex0 + tex1.
    rc.OutputNV(kStage0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                GL_FALSE, GL_FALSE, GL_FALSE);
    // Expanding maps a texel from [0, 1] to [-1, 1] as 2x - 1, so 200/255 becomes about 0.569 and
    // 100/255 about -0.216. Vectors stored as colours get their signs back before the dot product.
    rc.InputNV(kStage1, GL_RGB, kA, GL_TEXTURE2_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    rc.InputNV(kStage1, GL_RGB, kB, GL_TEXTURE3_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    // The first GL_TRUE turns AB into a dot product, and its one value lands in all three channels
    // of spare 1. The sum is discarded, so spare 0 still holds stage 0's attenuation when the
    // final combiner reads it.
    rc.OutputNV(kStage1, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                GL_TRUE, GL_FALSE, GL_FALSE);
    // E reads spare 1 through the unsigned identity, which is where max(0, N.L) happens: a
    // negative dot product becomes 0 before it is multiplied by the light colour in F.
    rc.FinalInputNV(kE, GL_SPARE1_NV, kId, GL_RGB);
    rc.FinalInputNV(kF, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
    rc.FinalInputNV(kA, GL_SPARE0_NV, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    // B and D are zero, so what remains of the final formula is (1 - A) * C, that is (1 - spare0)
    // * E * F.
    rc.FinalInputNV(kC, GL_E_TIMES_F_NV, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_ZERO, kId, GL_RGB);
    const GLfloat light[] = {1.0f, 0.5f, 0.25f, 0.0f};
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, light);
}

// Three stages, each adding its constant colour 0 to spare 0 and setting spare 0's alpha to
// its constant colour 1's; the final combiner shows spare 0 plus (global) constant 1, and the
// global constant 0's alpha. Stages past the third have constants nobody may read.
constexpr GLfloat kStageC0[3][4] = {
    {0.1f, 0.2f, 0.05f, 0}, {0.2f, 0.1f, 0.05f, 0}, {0.05f, 0.1f, 0.3f, 0}};
// Only the alphas are non-zero, since the stages read constant 1 in their alpha portion alone.
// After three stages spare 0's alpha is 0.9, far from the global 0.4 that the final combiner
// should show.
constexpr GLfloat kStageC1[3][4] = {{0, 0, 0, 0.3f}, {0, 0, 0, 0.6f}, {0, 0, 0, 0.9f}};
// Chosen to differ from every stage constant, so a stage that reads the global value, or a final
// combiner that reads a stage's, moves the pixel by much more than the tolerance.
constexpr GLfloat kGlobalC0[4] = {0.7f, 0.7f, 0.7f, 0.4f}, kGlobalC1[4] = {0.1f, 0.1f, 0.1f, 0.5f};

void StagesAddTheirConstants(const Combiners& rc) {
    glEnable(GL_PER_STAGE_CONSTANTS_NV);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    for (GLenum s = 0; s < 3; ++s) {
        // Stage 0 starts from zero because nothing has written spare 0's colour yet; the later
        // stages carry on the running sum.
        rc.InputNV(kStage0 + s, GL_RGB, kA, s == 0 ? GL_ZERO : GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV,
                   GL_RGB);
        rc.InputNV(kStage0 + s, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
        rc.InputNV(kStage0 + s, GL_RGB, kC, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
        rc.InputNV(kStage0 + s, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
        // The alpha portion copies constant 1's alpha through AB. C and D keep their defaults,
        // which contribute nothing.
        rc.InputNV(kStage0 + s, GL_ALPHA, kA, GL_CONSTANT_COLOR1_NV, kId, GL_ALPHA);
        rc.InputNV(kStage0 + s, GL_ALPHA, kB, GL_ZERO, kInv, GL_ALPHA);
        rc.StageParameterfvNV(kStage0 + s, GL_CONSTANT_COLOR0_NV, kStageC0[s]);
        rc.StageParameterfvNV(kStage0 + s, GL_CONSTANT_COLOR1_NV, kStageC1[s]);
    }
    // At 1 in each channel, one of these added to the sum would saturate the pixel, so a program
    // that walks past the active stage count cannot go unnoticed.
    const GLfloat unread[] = {1, 1, 1, 1};
    for (GLenum s = 3; s < 8; ++s) {
        rc.StageParameterfvNV(kStage0 + s, GL_CONSTANT_COLOR0_NV, unread);
    }
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, kGlobalC0);
    rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, kGlobalC1);
    rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    // A is zero, so C passes whole and the result is constant 1 plus spare 0 from D. Both
    // constants read in the final combiner are the global ones, even while per-stage constants are
    // enabled.
    rc.FinalInputNV(kC, GL_CONSTANT_COLOR1_NV, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_SPARE0_NV, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_CONSTANT_COLOR0_NV, kId, GL_ALPHA);
}

// Builds the hand-written cases first, then one case for each input mapping and one for each
// listed scale and bias pair. Each setup states only what differs from the extension's initial
// state and the fixture's, so the caller has to restore that state between cases. In the initial
// state one general stage passes the primary colour to spare 0.
std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"defaults", [](const Combiners&, Scene&) {}},
        {"demo, light in front", [](const Combiners& rc, Scene&) { DemoConfiguration(rc); }},
        {"demo, light behind (N.L < 0 adds nothing)",
         [](const Combiners& rc, Scene&) {
             DemoConfiguration(rc);
             // Only B changes. The negated expansion flips the sign of the dot product from 0.779
             // to -0.779, E clamps it to 0, and the pixel is black.
             rc.InputNV(kStage1, GL_RGB, kB, GL_TEXTURE3_ARB, GL_EXPAND_NEGATE_NV, GL_RGB);
         }},
        {"demo, attenuation sum at or over 1 adds nothing",
         [](const Combiners& rc, Scene&) {
             DemoConfiguration(rc);
             // Texture 2 in place of texture 1 makes the red sum 277/255, which leaves 1 - 1 = 0
             // of the light. Green at 151/255 and blue at 56/255 stay under 1 and keep part of it,
             // so one pixel shows both sides of the limit.
             rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE2_ARB, kId, GL_RGB);
         }},
        {"spare 0 alpha starts as texture 0's alpha",
         [](const Combiners& rc, Scene&) {
             // Discarding all three alpha outputs keeps stage 0 from overwriting spare 0's alpha,
             // so the value it started with, 102/255 from texture 0, reaches G.
             rc.OutputNV(kStage0, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE,
                         GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             ShowSpare0(rc);
         }},
        {"mux picks AB while spare 0 alpha < 0.5",
         [](const Combiners& rc, Scene&) {
             // The mux tests spare 0's alpha as it stands on entry to the stage. Here that is
             // texture 0's 102/255 = 0.4, under 0.5, so AB wins and texture 1 shows in colour and
             // alpha. CD holds texture 2 values that differ clearly in each channel.
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE1_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE2_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage0, GL_ALPHA, kA, GL_TEXTURE1_ARB, kId, GL_ALPHA);
             rc.InputNV(kStage0, GL_ALPHA, kC, GL_TEXTURE2_ARB, kId, GL_BLUE);
             rc.InputNV(kStage0, GL_ALPHA, kD, GL_ZERO, kInv, GL_ALPHA);
             // The last argument turns the sum into the mux. RGB and alpha have separate flags, so
             // both portions ask for it.
             rc.OutputNV(kStage0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_FALSE, GL_FALSE, GL_TRUE);
             rc.OutputNV(kStage0, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_FALSE, GL_FALSE, GL_TRUE);
             ShowSpare0(rc);
         }},
        {"mux picks CD once a stage made spare 0 alpha >= 0.5",
         [](const Combiners& rc, Scene&) {
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
             rc.InputNV(kStage0, GL_ALPHA, kA, GL_ZERO, kInv, GL_ALPHA); // spare0.a = 1
             // Stage 0 has set the alpha to 1 * 1 = 1, so this mux picks CD: texture 2's colour
             // and texture 3's alpha. The select value has to come from an earlier stage, because
             // a stage's own writes show only in the next one.
             rc.InputNV(kStage1, GL_RGB, kA, GL_TEXTURE1_ARB, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kC, GL_TEXTURE2_ARB, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage1, GL_ALPHA, kA, GL_TEXTURE1_ARB, kId, GL_ALPHA);
             rc.InputNV(kStage1, GL_ALPHA, kC, GL_TEXTURE3_ARB, kId, GL_ALPHA);
             rc.InputNV(kStage1, GL_ALPHA, kD, GL_ZERO, kInv, GL_ALPHA);
             rc.OutputNV(kStage1, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_FALSE, GL_FALSE, GL_TRUE);
             rc.OutputNV(kStage1, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_FALSE, GL_FALSE, GL_TRUE);
             ShowSpare0(rc);
         }},
        {"dot products, summed, and the three outputs at once",
         [](const Combiners& rc, Scene&) {
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE0_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kB, GL_TEXTURE1_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kC, GL_PRIMARY_COLOR_NV, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kD, GL_CONSTANT_COLOR1_NV, kId, GL_RGB);
             rc.OutputNV(kStage0, GL_RGB, GL_SPARE1_NV, GL_TEXTURE1_ARB, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_TRUE, GL_TRUE, GL_FALSE);
             // Stage 1 shows all three: spare0 + spare1 * 0 + texture 1 * primary.
             rc.InputNV(kStage1, GL_RGB, kA, GL_SPARE1_NV, GL_SIGNED_IDENTITY_NV, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kB, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kC, GL_TEXTURE1_ARB, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kD, GL_SPARE0_NV, kId, GL_RGB);
             rc.OutputNV(kStage1, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_SCALE_BY_ONE_HALF_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             const GLfloat c0[] = {0.5f, 0.25f, 1.0f, 1.0f}, c1[] = {0.5f, 0.5f, 0.5f, 0.5f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, c0);
             rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, c1);
             ShowSpare0(rc);
         }},
        {"writes to primary, secondary and texture registers feed later stages",
         [](const Combiners& rc, Scene&) {
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
             // AB is texture 2, CD is texture 0's alpha (0.4) in all three channels, and the sum
             // is both added and clamped to 1. All three go to registers that held inputs, so
             // stage 1 must see the new values and not the interpolated or sampled ones.
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE2_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE0_ARB, kId, GL_ALPHA);
             rc.InputNV(kStage0, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
             rc.OutputNV(kStage0, GL_RGB, GL_PRIMARY_COLOR_NV, GL_SECONDARY_COLOR_NV,
                         GL_TEXTURE3_ARB, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             rc.InputNV(kStage1, GL_RGB, kA, GL_PRIMARY_COLOR_NV, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kB, GL_SECONDARY_COLOR_NV, kId, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kC, GL_TEXTURE3_ARB, GL_HALF_BIAS_NORMAL_NV, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
             // Blue traced through: the primary holds 30/255 = 0.118, the secondary 0.4 and
             // texture 3 their sum 0.518. Stage 1 gives 0.118 * 0.4 + (0.518 - 0.5) = 0.065,
             // doubled to 0.129, or 33 of 255.
             rc.OutputNV(kStage1, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_SCALE_BY_TWO_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             ShowSpare0(rc);
         }},
        {"component usage: alpha across RGB, blue into alpha, blue into G",
         [](const Combiners& rc, Scene&) {
             // Alpha usage in an RGB portion spreads one value over three channels: spare 0
             // becomes 179/255 = 0.702 in red, green and blue.
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE1_ARB, kId, GL_ALPHA);
             rc.InputNV(kStage0, GL_ALPHA, kA, GL_TEXTURE2_ARB, kId, GL_BLUE);
             ShowSpare0(rc);
             // These replace the A, C and G that ShowSpare0 set, so they have to follow it. A is
             // constant 1's alpha, 0.6, and leaves 0.4 of the fog colour on top of spare 0: red is
             // 0.4 * 0.25 + 0.702 = 0.802. G is the inverted blue, 1 - 0.3 = 0.7.
             rc.FinalInputNV(kC, GL_FOG, kId, GL_RGB);
             rc.FinalInputNV(kA, GL_CONSTANT_COLOR1_NV, kId, GL_ALPHA);
             rc.FinalInputNV(kG, GL_CONSTANT_COLOR1_NV, kInv, GL_BLUE);
             const GLfloat c1[] = {0.1f, 0.2f, 0.3f, 0.6f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, c1);
         }},
        {"final combiner: E times F under invert, A times B plus (1 - A) times C plus D",
         [](const Combiners& rc, Scene&) {
             rc.FinalInputNV(kE, GL_TEXTURE0_ARB, kId, GL_RGB);
             rc.FinalInputNV(kF, GL_TEXTURE1_ARB, kInv, GL_ALPHA);
             // The invert applies to the finished product E * F. In green E * F is 0.2 * (1 -
             // 0.702) = 0.06, so A is 0.94 and the result is 0.94 * 0.392 + 0.06 * 0.502 + 0.502,
             // about 0.90.
             rc.FinalInputNV(kA, GL_E_TIMES_F_NV, kInv, GL_RGB);
             rc.FinalInputNV(kB, GL_TEXTURE2_ARB, kId, GL_RGB);
             rc.FinalInputNV(kC, GL_PRIMARY_COLOR_NV, kId, GL_RGB);
             rc.FinalInputNV(kD, GL_TEXTURE3_ARB, kId, GL_ALPHA);
             rc.FinalInputNV(kG, GL_TEXTURE3_ARB, kInv, GL_ALPHA);
         }},
        {"spare 0 plus secondary, colour-sum clamp off",
         [](const Combiners& rc, Scene&) {
             rc.ParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_FALSE);
             rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE2_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kD, GL_ZERO, kInv, GL_RGB); // spare0 = pri + tex2
             rc.FinalInputNV(kA, GL_CONSTANT_COLOR1_NV, kId, GL_RGB);
             rc.FinalInputNV(kB, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, kId, GL_RGB);
             rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
             // Halving brings a sum above 1 back into the displayable range, where the clamp can
             // be seen. Red in spare 0 is clamped to 1 and the secondary adds 0.2: unclamped this
             // shows 1.2 * 0.5 = 0.6, while the clamped case after this one shows 0.5.
             const GLfloat half[] = {0.5f, 0.5f, 0.5f, 0.5f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, half);
         }},
        {"spare 0 plus secondary, colour-sum clamp on",
         [](const Combiners& rc, Scene&) {
             // The same configuration with the colour-sum clamp left at its initial value, on. Red
             // and blue exceed 1 and fall to 0.5; green reaches only 254/255 and is the same in
             // both cases.
             rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE2_ARB, kId, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
             rc.FinalInputNV(kA, GL_CONSTANT_COLOR1_NV, kId, GL_RGB);
             rc.FinalInputNV(kB, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, kId, GL_RGB);
             rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
             const GLfloat half[] = {0.5f, 0.5f, 0.5f, 0.5f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, half);
         }},
        {"fog register with fog off: colour, and alpha 1",
         [](const Combiners& rc, Scene&) {
             rc.FinalInputNV(kA, GL_FOG, kInv, GL_ALPHA); // 1 - 1 = 0: all of C
             rc.FinalInputNV(kC, GL_FOG, kId, GL_RGB);
             rc.FinalInputNV(kG, GL_FOG, kId, GL_ALPHA);
         }},
        {"fog register with linear fog: alpha is the fog factor",
         [](const Combiners& rc, Scene& scene) {
             glFogi(GL_FOG_MODE, GL_LINEAR);
             glFogf(GL_FOG_START, -1.0f);
             glFogf(GL_FOG_END, 1.0f); // the quad lies at eye depth 0: factor 0.5
             glEnable(GL_FOG);
             // The CPU evaluation takes the fog factor from the scene, not from GL's fog settings,
             // so it must be told the value these settings give: (1 - 0) / (1 - -1) = 0.5.
             scene.fogFactor = 0.5f;
             rc.FinalInputNV(kG, GL_FOG, kId, GL_ALPHA);
             rc.FinalInputNV(kD, GL_FOG, kId, GL_ALPHA);
         }},
        {"constant colours set as integers",
         [](const Combiners& rc, Scene&) {
             // Integers map linearly, with the largest positive one becoming 1. The four values
             // stand for about 1, 0.5, 0 and -1. The negative alpha clamps to 0, so the inverted
             // read in G shows 1.
             const GLint c0[] = {0x7FFFFFFF, 0x3FFFFFFF, 0, -0x7FFFFFFF};
             rc.ParameterivNV(GL_CONSTANT_COLOR0_NV, c0);
             rc.FinalInputNV(kD, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
             rc.FinalInputNV(kG, GL_CONSTANT_COLOR0_NV, kInv, GL_ALPHA);
         }},
        {"eight stages in a chain",
         [](const Combiners& rc, Scene&) {
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 8);
             for (GLenum s = 0; s < 8; ++s) {
                 // spare0 = spare0 + constant 1, rising from zero; stage 0 starts from
                 // texture 0.
                 rc.InputNV(kStage0 + s, GL_RGB, kA, s == 0 ? GL_TEXTURE0_ARB : GL_SPARE0_NV,
                            GL_SIGNED_IDENTITY_NV, GL_RGB);
                 rc.InputNV(kStage0 + s, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
                 rc.InputNV(kStage0 + s, GL_RGB, kC, GL_CONSTANT_COLOR1_NV, kId, GL_RGB);
                 rc.InputNV(kStage0 + s, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
             }
             // Small enough that eight additions stay in range: red ends at 0.302 + 8 * 0.05 =
             // 0.702 and blue at 0.102 + 8 * 0.02 = 0.262, while green just reaches 0.2 + 0.8 = 1.
             // A skipped or repeated stage shifts red by 0.05, about 13 of 255.
             const GLfloat step[] = {0.05f, 0.1f, 0.02f, 0.0f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, step);
             ShowSpare0(rc);
         }},
        {"signed results clamp to [-1, 1] before the next mapping",
         [](const Combiners& rc, Scene&) {
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE2_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE3_ARB, GL_EXPAND_NEGATE_NV, GL_RGB);
             rc.InputNV(kStage0, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage0, GL_ALPHA, kA, GL_TEXTURE1_ARB, GL_EXPAND_NEGATE_NV, GL_ALPHA);
             rc.InputNV(kStage0, GL_ALPHA, kB, GL_ZERO, kInv, GL_ALPHA);
             // In green the two inputs are about -0.216 and -0.176. Their sum of -0.392 times 4 is
             // -1.57, which must be stored as -1.
             rc.OutputNV(kStage0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV,
                         GL_SCALE_BY_FOUR_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             // The bias is added before the scale. Alpha is -0.404 - 0.5 = -0.904, doubled to
             // -1.81 and clamped to -1, which the signed negate in stage 1 turns into 1.
             rc.OutputNV(kStage0, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV,
                         GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE,
                         GL_FALSE);
             // This mapping raises negatives to 0 before it computes 0.5 - x. All three channels
             // of spare 1 are negative, so each of them shows 0.5.
             rc.InputNV(kStage1, GL_RGB, kA, GL_SPARE1_NV, GL_HALF_BIAS_NEGATE_NV, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage1, GL_ALPHA, kA, GL_SPARE1_NV, GL_SIGNED_NEGATE_NV, GL_ALPHA);
             rc.InputNV(kStage1, GL_ALPHA, kB, GL_ZERO, kInv, GL_ALPHA);
             ShowSpare0(rc);
         }},
        {"per-stage constants: each stage adds its own, the final combiner reads the global",
         [](const Combiners& rc, Scene&) { StagesAddTheirConstants(rc); }},
        {"per-stage constants set but disabled: every stage reads the global ones",
         [](const Combiners& rc, Scene&) {
             // The shared setup enables per-stage constants, so the disable has to come after it.
             // The stage values stay set but unread: three times 0.7 saturates spare 0, colour
             // shows 1 and alpha is the global 0.4.
             StagesAddTheirConstants(rc);
             glDisable(GL_PER_STAGE_CONSTANTS_NV);
         }},
        {"per-stage constants on, no stage reads a constant",
         [](const Combiners& rc, Scene&) {
             glEnable(GL_PER_STAGE_CONSTANTS_NV);
             // A decoy for stage 0 that no stage reads. The final combiner must use the global
             // constant instead: red is 0.5 * 0.3 + 0.2 = 0.35, where the decoy would give 0.6 *
             // 0.9 + 0.2 = 0.74.
             const GLfloat c[] = {0.9f, 0.8f, 0.7f, 0.6f};
             rc.StageParameterfvNV(kStage0, GL_CONSTANT_COLOR0_NV, c);
             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE1_ARB, kId, GL_RGB);
             ShowSpare0(rc);
             rc.FinalInputNV(kA, GL_CONSTANT_COLOR0_NV, kId, GL_ALPHA);
             rc.FinalInputNV(kB, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
             const GLfloat global[] = {0.3f, 0.4f, 0.5f, 0.5f};
             rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, global);
         }},
        {"per-stage constants read as alpha and blue, in the mux's select",
         [](const Combiners& rc, Scene&) {
             glEnable(GL_PER_STAGE_CONSTANTS_NV);
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
             // Stage 0: spare0 alpha from its constant 1's blue (over 0.5); stage 1 muxes.
             rc.InputNV(kStage0, GL_ALPHA, kA, GL_CONSTANT_COLOR1_NV, kId, GL_BLUE);
             // AB would put 0.4 in every channel. Stage 0 left 0.75 in spare 0's alpha, so the mux
             // takes CD: constant 1 expanded to (0.8, 0.2, 0.1) times texture 0, which gives red
             // 0.8 * 0.302 = 0.24.
             rc.InputNV(kStage1, GL_RGB, kA, GL_CONSTANT_COLOR0_NV, kId, GL_ALPHA);
             rc.InputNV(kStage1, GL_RGB, kB, GL_ZERO, kInv, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kC, GL_CONSTANT_COLOR1_NV, GL_EXPAND_NORMAL_NV, GL_RGB);
             rc.InputNV(kStage1, GL_RGB, kD, GL_TEXTURE0_ARB, kId, GL_RGB);
             rc.OutputNV(kStage1, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                         GL_NONE, GL_FALSE, GL_FALSE, GL_TRUE);
             // Each array fills only the components its reader should use, so reading the wrong
             // component gives 0 and changes the result.
             const GLfloat s0c1[] = {0, 0, 0.75f, 0}, s1c0[] = {0, 0, 0, 0.4f},
                           s1c1[] = {0.9f, 0.6f, 0.55f, 0};
             rc.StageParameterfvNV(kStage0, GL_CONSTANT_COLOR1_NV, s0c1);
             rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR0_NV, s1c0);
             rc.StageParameterfvNV(kStage1, GL_CONSTANT_COLOR1_NV, s1c1);
             ShowSpare0(rc);
         }},
    };
    // Every input mapping, on signed values that a stage wrote to spare 1.
    const GLenum mappings[] = {GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_INVERT_NV,
                               GL_EXPAND_NORMAL_NV,     GL_EXPAND_NEGATE_NV,
                               GL_HALF_BIAS_NORMAL_NV,  GL_HALF_BIAS_NEGATE_NV,
                               GL_SIGNED_IDENTITY_NV,   GL_SIGNED_NEGATE_NV};
    // The lambda captures m by value because it runs long after this loop has ended.
    for (GLenum m : mappings) {
        cases.push_back(
            {"mapping " + std::to_string(m), [m](const Combiners& rc, Scene&) {
                 rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
                 // Gives the mapping under test both signs to work on: spare 1 is about (0.569,
                 // -0.216, -0.765) with alpha 0.702 - 0.5 = 0.202. Texels alone are never negative
                 // and would not show how a mapping treats values below zero.
                 rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE2_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
                 rc.InputNV(kStage0, GL_ALPHA, kA, GL_TEXTURE1_ARB, GL_HALF_BIAS_NORMAL_NV,
                            GL_ALPHA);
                 rc.OutputNV(kStage0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE,
                             GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
                 rc.OutputNV(kStage0, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE,
                             GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
                 // B stays at its default of 1, so spare 0 is the mapped value itself. The final
                 // combiner clamps what is negative: under the signed negate red shows 0 and green
                 // shows 0.216.
                 rc.InputNV(kStage1, GL_RGB, kA, GL_SPARE1_NV, m, GL_RGB);
                 rc.InputNV(kStage1, GL_ALPHA, kA, GL_SPARE1_NV, m, GL_ALPHA);
                 ShowSpare0(rc);
             }});
    }
    // Every legal scale and bias.
    const GLenum scales[][2] = {{GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
                                {GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
                                {GL_SCALE_BY_FOUR_NV, GL_NONE},
                                {GL_SCALE_BY_ONE_HALF_NV, GL_NONE}};
    // Pairs not listed here are either used by the cases above or refused by the extension, which
    // allows the bias only with no scale or with a scale of two.
    for (const auto& sb : scales) {
        const GLenum scale = sb[0], bias = sb[1];
        cases.push_back({"scale " + std::to_string(scale) + " bias " + std::to_string(bias),
                         [scale, bias](const Combiners& rc, Scene&) {
                             // Texture 0 plus texture 1 is 128/255 = 0.502 in all three channels,
                             // and texture 3's alpha is 128/255 too. The bias alone gives 0.002,
                             // bias and doubling 0.004, a scale of four saturates at 1 and one
                             // half gives 0.251.
                             rc.InputNV(kStage0, GL_RGB, kA, GL_TEXTURE0_ARB, kId, GL_RGB);
                             rc.InputNV(kStage0, GL_RGB, kC, GL_TEXTURE1_ARB, kId, GL_RGB);
                             rc.InputNV(kStage0, GL_RGB, kD, GL_ZERO, kInv, GL_RGB);
                             rc.InputNV(kStage0, GL_ALPHA, kA, GL_TEXTURE3_ARB, kId, GL_ALPHA);
                             rc.OutputNV(kStage0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV,
                                         GL_SPARE0_NV, scale, bias, GL_FALSE, GL_FALSE, GL_FALSE);
                             rc.OutputNV(kStage0, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV,
                                         GL_SPARE0_NV, scale, bias, GL_FALSE, GL_FALSE, GL_FALSE);
                             ShowSpare0(rc);
                         }});
    }
    return cases;
}

using CombinerRender = RenderGL;

// Runs every case on one context. The attribute stack brings the GL state back between cases, and
// swapping scenes does the same for the inputs of the CPU evaluation.
TEST_F(CombinerRender, EveryConfigurationMatchesTheFormulas) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // ExpectMatchesReference reads the member scene_, so the case edits a copy that is swapped
        // in for the comparison and swapped out again afterwards. One case's fog factor therefore
        // never reaches the next.
        Scene scene = scene_;
        c.setup(rc, scene);
        std::swap(scene, scene_);
        // Checked before the comparison because that would not reveal a refused call: the
        // evaluation is handed no description of the case, and both sides would agree on the state
        // left without it.
        ASSERT_TRUE(Errors().empty());
        ExpectMatchesReference(c.name);
        std::swap(scene, scene_);
        glPopAttrib();
    }
    EXPECT_TRUE(Errors().empty());
}

// Random configurations over every register, mapping, usage, output and option; calls the
// extension refuses are simply refused (and leave the state as it was).
void RandomConfiguration(const Combiners& rc, std::mt19937& random) {
    // Picks one entry with equal chance, so listing a value twice doubles its weight. The list
    // must not be empty, or size() - 1 wraps around.
    auto pick = [&random](std::initializer_list<GLenum> from) {
        std::uniform_int_distribution<size_t> d(0, from.size() - 1);
        return *(from.begin() + d(random));
    };
    // The registers a general stage may read. E times F and spare 0 plus secondary are left out
    // because they exist only in the final combiner, where they are added below.
    const std::initializer_list<GLenum> inputs = {
        GL_ZERO,         GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV,
        GL_FOG,          GL_PRIMARY_COLOR_NV,   GL_SECONDARY_COLOR_NV,
        GL_SPARE0_NV,    GL_SPARE1_NV,          GL_TEXTURE0_ARB,
        GL_TEXTURE1_ARB, GL_TEXTURE2_ARB,       GL_TEXTURE3_ARB};
    // Discard stands here twice, for 2 chances in 10. Three outputs drawn independently often name
    // the same register, and the extension refuses such a call as a whole, so more discards let
    // more calls through.
    const std::initializer_list<GLenum> outputs = {
        GL_DISCARD_NV,   GL_DISCARD_NV,  GL_PRIMARY_COLOR_NV, GL_SECONDARY_COLOR_NV,
        GL_SPARE0_NV,    GL_SPARE1_NV,   GL_TEXTURE0_ARB,     GL_TEXTURE1_ARB,
        GL_TEXTURE2_ARB, GL_TEXTURE3_ARB};
    std::uniform_int_distribution<int> stagesD(1, 8);
    const int stages = stagesD(random);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, stages);
    for (int s = 0; s < stages; ++s) {
        for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
            const bool rgb = portion == GL_RGB;
            for (GLenum v = kA; v <= kD; ++v) {
                // The eight input mappings are consecutive enums beginning at the unsigned
                // identity, so adding 0 to 7 reaches each one. An RGB portion takes RGB or alpha,
                // weighted two to one, and an alpha portion takes alpha or blue.
                rc.InputNV(kStage0 + GLenum(s), portion, v, pick(inputs),
                           GL_UNSIGNED_IDENTITY_NV + GLenum(random() % 8),
                           rgb ? pick({GL_RGB, GL_RGB, GL_ALPHA}) : pick({GL_ALPHA, GL_BLUE}));
            }
            // Dot products exist only in the RGB portion, so the alpha portion passes false
            // without drawing a number. Changing how many numbers are drawn anywhere in this
            // function changes every later configuration of the same seed.
            rc.OutputNV(
                kStage0 + GLenum(s), portion, pick(outputs), pick(outputs), pick(outputs),
                pick({GL_NONE, GL_SCALE_BY_TWO_NV, GL_SCALE_BY_FOUR_NV, GL_SCALE_BY_ONE_HALF_NV}),
                pick({GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV}), rgb && random() % 3 == 0,
                rgb && random() % 3 == 0, random() % 3 == 0);
        }
    }
    // E and F cannot read E times F or spare 0 plus secondary. Such draws are refused and the
    // variable keeps its previous input.
    for (GLenum v = kA; v <= kG; ++v) {
        const GLenum input = random() % 4 == 0
                                 ? pick({GL_E_TIMES_F_NV, GL_SPARE0_PLUS_SECONDARY_COLOR_NV})
                                 : pick(inputs);
        // The final combiner accepts just the two unsigned mappings, and G, being a single alpha
        // value, takes alpha or blue.
        rc.FinalInputNV(v, input, pick({kId, kInv}),
                        v == kG ? pick({GL_ALPHA, GL_BLUE}) : pick({GL_RGB, GL_RGB, GL_ALPHA}));
    }
    rc.ParameteriNV(GL_COLOR_SUM_CLAMP_NV, random() % 2);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (GLenum cc : {GLenum(GL_CONSTANT_COLOR0_NV), GLenum(GL_CONSTANT_COLOR1_NV)}) {
        const GLfloat c[] = {unit(random), unit(random), unit(random), unit(random)};
        rc.ParameterfvNV(cc, c);
    }
}

TEST_F(CombinerRender, RandomConfigurationsMatchTheFormulas) {
    std::mt19937 random(20001);    // fixed: the same configurations every run
    for (int i = 0; i < 40; ++i) { // each compiles a program: about 70 ms on llvmpipe
        // The combiner state belongs to the texture attribute group, so this one bit is enough to
        // restore everything RandomConfiguration changes.
        glPushAttrib(GL_TEXTURE_BIT);
        RandomConfiguration(rc, random);
        // Reading the errors also clears them, so refusals made here are not reported by a later
        // check.
        Errors(); // refused calls are part of the game
        ExpectMatchesReference("random configuration " + std::to_string(i));
        glPopAttrib();
        if (HasFailure())
            break; // one configuration's report is enough
    }
}

TEST_F(CombinerRender, RandomConfigurationsWithPerStageConstantsMatchTheFormulas) {
    std::mt19937 random(20002);
    // About a third of the values fall outside [0, 1]. The constants must be clamped when they are
    // stored, so 1.25 has to behave as 1 and -0.25 as 0.
    std::uniform_real_distribution<float> unit(-0.25f, 1.25f); // some clamp when set
    for (int i = 0; i < 20; ++i) {
        glPushAttrib(GL_TEXTURE_BIT);
        RandomConfiguration(rc, random);
        glEnable(GL_PER_STAGE_CONSTANTS_NV);
        // All eight stages get constants, also those past the random stage count, whose values
        // must not affect the pixel.
        for (GLenum s = 0; s < 8; ++s) {
            for (GLenum cc : {GLenum(GL_CONSTANT_COLOR0_NV), GLenum(GL_CONSTANT_COLOR1_NV)}) {
                const GLfloat c[] = {unit(random), unit(random), unit(random), unit(random)};
                rc.StageParameterfvNV(kStage0 + s, cc, c);
            }
        }
        Errors();
        ExpectMatchesReference("random configuration " + std::to_string(i));
        glPopAttrib();
        // The per-stage enable was set inside the push, so popping the texture group has to turn
        // it off as well. Otherwise the next round would begin with it on.
        EXPECT_FALSE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
        if (HasFailure())
            break;
    }
}

// Compares with numbers worked out here instead of the CPU evaluation, so an error that the
// evaluation and the generated program have in common would still show.
TEST_F(CombinerRender, PerStageConstantsGiveTheSumTheirStagesSay) {
    StagesAddTheirConstants(rc);
    ASSERT_TRUE(Errors().empty());
    Draw();
    // By hand: spare 0 = the three stage constants 0; plus global constant 1; alpha global.
    Color want{};
    for (int i = 0; i < 3; ++i) {
        want[i] = kStageC0[0][i] + kStageC0[1][i] + kStageC0[2][i] + kGlobalC1[i];
    }
    want[3] = kGlobalC0[3];
    ExpectPixel(kSize / 2, kSize / 2, want, 1.5f, "per stage");
    // Off again: every stage adds the global constant 0 (clamped at 1 on the way).
    glDisable(GL_PER_STAGE_CONSTANTS_NV);
    Draw();
    // Spare 0 saturates at 1 since 3 * 0.7 = 2.1, and the global constant 1 brings the colour to
    // 1.1, which ExpectPixel clamps to 1. Alpha is not recomputed: it came from the global
    // constant 0 before as well.
    for (int i = 0; i < 3; ++i)
        want[i] = std::min(1.0f, 3 * kGlobalC0[i]) + kGlobalC1[i];
    ExpectPixel(kSize / 2, kSize / 2, want, 1.5f, "global");
    EXPECT_TRUE(Errors().empty());
}

// A fragment program the application enables replaces the combiners even while they are enabled.
// The test draws before, during and after to see that the switch works in both directions.
TEST_F(CombinerRender, ApplicationsFragmentProgramTakesPrecedenceOverTheCombiners) {
    auto genPrograms = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    auto bindProgram = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    auto programString = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    // When Proc gives no address for this function, the name is looked up through
    // glXGetProcAddressARB.
    if (genPrograms == nullptr) {
        genPrograms = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGenProgramsARB")));
    }
    ASSERT_NE(bindProgram, nullptr);
    ASSERT_NE(programString, nullptr);
    GLuint own = 0;
    genPrograms(1, &own);
    bindProgram(GL_FRAGMENT_PROGRAM_ARB, own);
    // Writes one fixed colour and reads no input, so the pixel tells at once which of the two
    // produced it.
    const char text[] = "!!ARBfp1.0\nMOV result.color, {0.25, 0.5, 0.75, 1};\nEND\n";
    programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(sizeof(text) - 1),
                  text);
    // The application's program is bound but not enabled, and a binding alone must not displace
    // the combiners.
    ExpectMatchesReference("combiners alone");
    glEnable(GL_FRAGMENT_PROGRAM_ARB); // the combiners stay enabled
    Draw();
    ExpectPixel(kSize / 2, kSize / 2, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, "both enabled");
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    ExpectMatchesReference("combiners again");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerRender, SecondaryColourAlphaIsTheInterpolatedOne) {
    // A vertex program writes the whole secondary colour, alpha included; the register holds
    // all four components.
    auto load = Proc<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV");
    auto bind = Proc<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV");
    auto parameter = Proc<PFNGLPROGRAMPARAMETER4FNVPROC>("glProgramParameter4fNV");
    ASSERT_NE(load, nullptr);
    ASSERT_NE(bind, nullptr);
    ASSERT_NE(parameter, nullptr);
    // Passes the position through unchanged, since the quad is already in clip coordinates, and
    // takes the secondary colour from parameter 0. The count handed over below leaves out the
    // terminating zero.
    const char text[] =
        "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], v[COL0];\nMOV o[COL1], c[0];\n"
        "MOV o[TEX0], v[TEX0];\nEND";
    load(GL_VERTEX_PROGRAM_NV, 1, GLsizei(sizeof(text) - 1),
         reinterpret_cast<const GLubyte*>(text));
    bind(GL_VERTEX_PROGRAM_NV, 1);
    // Alpha 0.3 is unlike the 1 that the fixture's scene assumes for the secondary colour. For
    // that reason the checks below use ExpectPixel with explicit values and not the CPU
    // evaluation.
    parameter(GL_VERTEX_PROGRAM_NV, 0, 0.2f, 0.4f, 0.6f, 0.3f);
    glEnable(GL_VERTEX_PROGRAM_NV);
    ASSERT_TRUE(Errors().empty());
    rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_SECONDARY_COLOR_NV, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_SECONDARY_COLOR_NV, kId, GL_ALPHA);
    Draw();
    ExpectPixel(kSize / 2, kSize / 2, {0.2f, 0.4f, 0.6f, 0.3f}, 1.0f, "secondary");
    // Through a general stage as well: alpha of secondary across RGB.
    rc.InputNV(kStage0, GL_RGB, kA, GL_SECONDARY_COLOR_NV, kId, GL_ALPHA);
    rc.FinalInputNV(kD, GL_SPARE0_NV, kId, GL_RGB);
    Draw();
    ExpectPixel(kSize / 2, kSize / 2, {0.3f, 0.3f, 0.3f, 0.3f}, 1.0f, "secondary alpha in RGB");
    glDisable(GL_VERTEX_PROGRAM_NV);
    EXPECT_TRUE(Errors().empty());
}

// Repeats the demo's formula in plain arithmetic, without the CPU evaluation. In front of the
// light the pixel should come to about 99, 49 and 25 of 255.
TEST_F(CombinerRender, DemoLightBehindIsBlackAndInFrontIsTheFormula) {
    DemoConfiguration(rc);
    Draw();
    const Color front = Read();
    // By hand: spare0 = tex0 + tex1; N.L from the expanded texels; times the light colour.
    const Color t0 = FromBytes(kTexture0), t1 = FromBytes(kTexture1);
    const Color t2 = FromBytes(kTexture2), t3 = FromBytes(kTexture3);
    // For the fixture's texels the three products are about 0.413, -0.038 and 0.405, and sum to
    // 0.779.
    float nl = 0;
    for (int i = 0; i < 3; ++i)
        nl += (2 * t2[i] - 1) * (2 * t3[i] - 1);
    const float light[3] = {1.0f, 0.5f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        const float want = (1 - std::min(1.0f, t0[i] + t1[i])) * std::max(0.0f, nl) * light[i];
        EXPECT_NEAR(front[i] * 255, want * 255, 1.5f) << i;
    }
    // Everything else stays as DemoConfiguration left it. The dot product turns to -0.779 and is
    // clamped, so the comparison below can ask for exactly 0.
    rc.InputNV(kStage1, GL_RGB, kB, GL_TEXTURE3_ARB, GL_EXPAND_NEGATE_NV, GL_RGB);
    Draw();
    const Color behind = Read();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(behind[i], 0.0f) << i;
}

// Texture 0 shows as it is, so the pixel says which target the register read.
class TextureTargetGL : public RenderGL {
  protected:
    // Gives unit 0 one texture for each of five targets, each with its own texel colour, then
    // turns all the targets off. Tests pick the enabled ones with SetTargets and tell from the
    // colour which target the register read.
    void SetUp() override {
        RenderGL::SetUp();
        if (HasFatalFailure())
            return;
        // B needs no value here, because it is multiplied by A, which is zero.
        rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
        rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
        rc.FinalInputNV(kD, GL_TEXTURE0_ARB, kId, GL_RGB);
        rc.FinalInputNV(kG, GL_TEXTURE0_ARB, kId, GL_ALPHA);
        glActiveTexture(GL_TEXTURE0_ARB);
        glDisable(GL_TEXTURE_2D);
        Texture(0, GL_TEXTURE_1D, textures_[4], k1D);
        Texture(0, GL_TEXTURE_3D, textures_[5], k3D);
        Texture(0, GL_TEXTURE_CUBE_MAP_ARB, textures_[6], kCube);
        Texture(0, GL_TEXTURE_2D, textures_[7], k2D);
        Texture(0, GL_TEXTURE_RECTANGLE_ARB, textures_[8], kRect);
        // Uploading through the fixture also enables the target, so the enables are cleared once
        // all the textures exist.
        SetTargets(0);
    }
    // Bit i switches targets[i]: 1 is 1D, 2 is 2D, 4 is 3D, 8 the cube map and 16 the rectangle.
    // The enables apply to the active texture unit, so unit 0 must be active when this is called.
    static void SetTargets(int bits) {
        const GLenum targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                                  GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_RECTANGLE_ARB};
        for (int i = 0; i < 5; ++i) {
            if (bits & (1 << i)) {
                glEnable(targets[i]);
            } else {
                glDisable(targets[i]);
            }
        }
    }
    // Hides the fixture's function of the same name to add 3D textures, whose upload call has to
    // be fetched by name. Unlike the other targets, the 3D one is not enabled here; that is left
    // to SetTargets.
    static void Texture(int unit, GLenum target, GLuint name, const GLubyte* texel) {
        if (target != GL_TEXTURE_3D) {
            RenderGL::Texture(unit, target, name, texel);
            return;
        }
        glActiveTexture(GL_TEXTURE0_ARB + GLenum(unit));
        glBindTexture(target, name);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        auto texImage3D = reinterpret_cast<PFNGLTEXIMAGE3DPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glTexImage3D")));
        texImage3D(target, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    // A null texel stands for no enabled target, where the register reads zero in all four
    // components, alpha included.
    void ExpectShows(const GLubyte* texel, const char* what) {
        Draw();
        const Color got = Read();
        const Color want = texel != nullptr ? FromBytes(texel) : Color{0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i] * 255, want[i] * 255, 1.0f) << what;
    }
    static constexpr GLubyte k1D[4] = {10, 20, 30, 40};
    static constexpr GLubyte k2D[4] = {50, 60, 70, 80};
    static constexpr GLubyte k3D[4] = {90, 100, 110, 120};
    static constexpr GLubyte kCube[4] = {130, 140, 150, 160};
    static constexpr GLubyte kRect[4] = {170, 180, 190, 200};
};

TEST_F(TextureTargetGL, CubeOverRectangleOver3DOver2DOver1DAndNoneReadsZero) {
    struct Case {
        int bits; // 1D, 2D, 3D, cube, rectangle
        const GLubyte* shows;
    };
    // The order matters, since each row starts from the enables of the row before. Going from 3 to
    // 2 drops 1D while 2D stays visible, and the rows of 0 and the later 16 check that a stronger
    // target lets go once disabled. For example 23 is 1D, 2D, 3D and rectangle, and the rectangle
    // wins.
    const Case cases[] = {{0, nullptr}, {1, k1D},    {3, k2D},    {2, k2D},    {7, k3D},
                          {5, k3D},     {15, kCube}, {9, kCube},  {8, kCube},  {0, nullptr},
                          {16, kRect},  {23, kRect}, {31, kCube}, {24, kCube}, {16, kRect}};
    for (const Case& c : cases) {
        SetTargets(c.bits);
        ExpectShows(c.shows, std::to_string(c.bits).c_str());
    }
    EXPECT_TRUE(Errors().empty());
}

// Which target is enabled decides which texture the register reads, so that knowledge must follow
// each way an enable can change: another active unit, the attribute stack, and display lists
// compiled now and run later.
TEST_F(TextureTargetGL, ShadowFollowsUnitsAttributeStackAndLists) {
    SetTargets(2);
    ExpectShows(k2D, "2D");
    // Enables made on another unit do not touch unit 0.
    glActiveTexture(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_1D);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0_ARB);
    ExpectShows(k2D, "after unit 1 changed");
    // The host restores the enables on pop.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    ExpectShows(nullptr, "disabled inside push");
    glPopAttrib();
    ExpectShows(k2D, "restored by pop");
    // Enables compiled into a list take effect when it runs.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    glEndList();
    ExpectShows(k2D, "list compiled, not run");
    glCallList(list);
    ExpectShows(kCube, "list run");
    glDeleteLists(list, 1);
    // A list that draws after changing the enable draws with the new target.
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glNewList(list, GL_COMPILE);
    glEnable(GL_TEXTURE_3D);
    glEndList();
    glCallList(list);
    ExpectShows(k3D, "3D from a list");
    glDeleteLists(list, 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerRender, ListsThatSetStateAndDrawDrawWithThatState) {
    // The final combiner shows constant colour 0 (the first list makes D read it); the lists
    // set the colour and draw.
    rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_CONSTANT_COLOR1_NV, kId, GL_RGB); // until the first list runs
    rc.FinalInputNV(kG, GL_CONSTANT_COLOR0_NV, kId, GL_ALPHA);
    const GLfloat red[] = {1.0f, 0.0f, 0.0f, 1.0f}, green[] = {0.0f, 1.0f, 0.0f, 0.5f};
    // Compares the centre pixel directly with the colour a list should have set; nothing else in
    // the scene contributes to it.
    auto expect = [](const GLfloat* want, const char* what) {
        const Color got = Read();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1.0f / 255) << what << " " << i;
    };
    const GLuint lists = glGenLists(2);
    // Compile only: D, the constant and the drawing are recorded, and none of them takes effect
    // until the list is called.
    glNewList(lists, GL_COMPILE);
    rc.FinalInputNV(kD, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, red);
    Draw();
    glEndList();
    // This list also runs while it is being compiled. The first list has not run yet, so D still
    // reads constant 1, which is why the list sets both constants to green. Alpha comes from
    // constant 0 and is 0.5.
    glNewList(lists + 1, GL_COMPILE_AND_EXECUTE);
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, green);
    rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, green);
    Draw();
    glEndList();
    expect(green, "compiled and executed");
    // Only now does D switch to constant 0, which the same list sets to red before it draws. That
    // switch stays in force for the call after it.
    glCallList(lists);
    expect(red, "compiled list");
    glCallList(lists + 1);
    expect(green, "compiled-and-executed list, called");
    glDeleteLists(lists, 2);
    EXPECT_TRUE(Errors().empty());
}

// GLU issues its own drawing calls from inside its library. The test checks that these too draw
// with the combiner state as it stands at that moment.
TEST_F(CombinerRender, GluDrawsReachThePort) {
    rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_CONSTANT_COLOR0_NV, kId, GL_ALPHA);
    const GLfloat first[] = {0.2f, 0.4f, 0.6f, 0.8f};
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, first);
    Draw();
    // Only GLU draws after this change: were its glBegin not the port's, the host would
    // still hold the first colour.
    const GLfloat second[] = {0.9f, 0.1f, 0.3f, 0.5f};
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, second);
    glClear(GL_COLOR_BUFFER_BIT);
    GLUquadric* quadric = gluNewQuadric();
    ASSERT_NE(quadric, nullptr);
    // A disk of radius 2 around the origin covers the whole window, whose corners are about 1.41
    // away. The final combiner reads only the constant, so GLU need not supply colours or texture
    // coordinates.
    gluDisk(quadric, 0.0, 2.0, 16, 1);
    gluDeleteQuadric(quadric);
    const Color got = Read();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], second[i], 1.0f / 255) << i;
}

TEST_F(CombinerRender, DrawsFetchedByNameDrawWithTheCurrentState) {
    // Engines of the time fetch the EXT draws and the multi-draws through wglGetProcAddress;
    // each must draw with the state as it is, not as the last linked draw left the host.
    rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_CONSTANT_COLOR0_NV, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_CONSTANT_COLOR0_NV, kId, GL_ALPHA);
    // Static because glVertexPointer stores the address and the vertices are fetched at each later
    // draw.
    static const GLfloat kCorners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    static const GLushort kIndices[] = {0, 1, 2, 3};
    glVertexPointer(2, GL_FLOAT, 0, kCorners);
    glEnableClientState(GL_VERTEX_ARRAY);
    const GLint first[] = {0};
    const GLsizei count[] = {4};
    const void* const indices[] = {kIndices};
    // Gives six functions with different signatures one calling form. Each lambda casts the
    // untyped pointer to its function's real type, uses the arguments it needs and draws the same
    // full-window quad.
    struct DrawCase {
        const char* name;
        void (*draw)(void* function, const GLint* first, const GLsizei* count,
                     const void* const* indices);
    };
    const DrawCase cases[] = {
        {"glDrawArraysEXT",
         [](void* f, const GLint*, const GLsizei*, const void* const*) {
             reinterpret_cast<PFNGLDRAWARRAYSEXTPROC>(f)(GL_QUADS, 0, 4);
         }},
        {"glDrawRangeElementsEXT",
         [](void* f, const GLint*, const GLsizei*, const void* const* i) {
             reinterpret_cast<PFNGLDRAWRANGEELEMENTSEXTPROC>(f)(GL_QUADS, 0, 3, 4,
                                                                GL_UNSIGNED_SHORT, i[0]);
         }},
        {"glMultiDrawArrays",
         [](void* f, const GLint* fi, const GLsizei* c, const void* const*) {
             reinterpret_cast<PFNGLMULTIDRAWARRAYSPROC>(f)(GL_QUADS, fi, c, 1);
         }},
        {"glMultiDrawArraysEXT",
         [](void* f, const GLint* fi, const GLsizei* c, const void* const*) {
             reinterpret_cast<PFNGLMULTIDRAWARRAYSEXTPROC>(f)(GL_QUADS, fi, c, 1);
         }},
        {"glMultiDrawElements",
         [](void* f, const GLint*, const GLsizei* c, const void* const* i) {
             reinterpret_cast<PFNGLMULTIDRAWELEMENTSPROC>(f)(GL_QUADS, c, GL_UNSIGNED_SHORT, i, 1);
         }},
        {"glMultiDrawElementsEXT",
         [](void* f, const GLint*, const GLsizei* c, const void* const* i) {
             reinterpret_cast<PFNGLMULTIDRAWELEMENTSEXTPROC>(f)(GL_QUADS, c, GL_UNSIGNED_SHORT, i,
                                                                1);
         }},
    };
    float shade = 0.1f;
    for (const DrawCase& d : cases) {
        SCOPED_TRACE(d.name);
        // As wglGetProcAddress answers: the emulation's entry point, else the host's.
        void* function = nvgl::GetProcAddress(d.name);
        if (function == nullptr) {
            function = reinterpret_cast<void*>(
                glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(d.name)));
        }
        ASSERT_NE(function, nullptr);
        Draw(); // a linked draw: the host holds the colour before
        // Runs from 0.2 for the first function to 0.7 for the sixth. Each step moves three
        // channels by about 25 of 255 against a tolerance of 1, so a draw that still uses the
        // previous colour fails.
        shade += 0.1f;
        const GLfloat colour[] = {shade, 1.0f - shade, 0.5f, shade};
        rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, colour);
        // Removes the quad drawn just before, so a function that draws nothing leaves 0 and not an
        // old colour.
        glClear(GL_COLOR_BUFFER_BIT);
        d.draw(function, first, count, indices);
        ExpectPixel(kSize / 2, kSize / 2, {colour[0], colour[1], colour[2], colour[3]}, 1.0f,
                    d.name);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerRender, ApplicationsOwnFragmentProgramStaysItsOwn) {
    // The program fetches the ARB calls as it fetches every extension's.
    auto genPrograms = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGenProgramsARB")));
    auto bindProgram = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    auto programString = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    auto localParameter = Proc<PFNGLPROGRAMLOCALPARAMETER4FARBPROC>("glProgramLocalParameter4fARB");
    ASSERT_NE(bindProgram, nullptr);
    ASSERT_NE(programString, nullptr);
    ASSERT_NE(localParameter, nullptr);
    ExpectMatchesReference("combiners before");
    // While the combiners' program is bound on the host, the application makes its own.
    GLuint own = 0;
    genPrograms(1, &own);
    bindProgram(GL_FRAGMENT_PROGRAM_ARB, own);
    // The colour comes from local parameter 3 of whichever program is current, so the final pixel
    // shows whether the application's parameter reached its own program and stayed there.
    const char text[] = "!!ARBfp1.0\nMOV result.color, program.local[3];\nEND\n";
    programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(sizeof(text) - 1),
                  text);
    localParameter(GL_FRAGMENT_PROGRAM_ARB, 3, 0.25f, 0.5f, 0.75f, 1.0f);
    ASSERT_TRUE(Errors().empty());
    // The application's bind and parameter calls came after a combiner draw. They must have
    // changed neither the combiners' program nor its constants.
    ExpectMatchesReference("combiners while the application has its own");
    // With the combiners off and the application's program on, the pixel must show the value given
    // to parameter 3, although a combiner draw took place in between.
    glDisable(GL_REGISTER_COMBINERS_NV);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    Draw();
    const Color got = Read();
    const float want[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1.0f / 255) << i;
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_REGISTER_COMBINERS_NV);
    ExpectMatchesReference("combiners after");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerRender, ApplicationsOwnFragmentProgramEnableIsItsOwn) {
    // The port drives the host's GL_FRAGMENT_PROGRAM_ARB for the combiners; the application
    // still sees what it set, and with the combiners off the host gets that back.
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    Draw();
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    glDisable(GL_REGISTER_COMBINERS_NV);
    // The draw comes before the query below because the host's enable may be brought up to date
    // only when something is drawn.
    Draw();
    // Asks the host directly, while glIsEnabled in the lines around gives the application's view.
    EXPECT_FALSE(nvgl::Host().IsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    GLboolean b = GL_FALSE;
    glGetBooleanv(GL_FRAGMENT_PROGRAM_ARB, &b);
    EXPECT_TRUE(b);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    // Fixed-function drawing again: texture environment modulate of unit 0 .. 3.
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_1D);
    glActiveTexture(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE3_ARB);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glActiveTexture(GL_TEXTURE0_ARB);
    Draw();
    const Color got = Read();
    const Color primary = FromBytes(kPrimary);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i] * 255, primary[i] * 255, 1.0f) << i;
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace nvgl_test

namespace nvgl_test {
namespace {

// An NV vertex program's unwritten results are (0, 0, 0, 1) at every vertex, and the
// combiner program may count on that: but only for what the program delivers. A colour it
// never writes reads as black with alpha 1, pixels keep their own colour, and a written q
// still divides.
TEST_F(CombinerRender, WhatTheVertexProgramLeavesUnwrittenIsItsInitialValue) {
    // The first two programs cover the primary colour, with bitmaps, pixels and raster positions
    // as further ways for it to reach the combiners. The last two cover texture coordinate q.
    auto genPrograms = Proc<PFNGLGENPROGRAMSNVPROC>("glGenProgramsNV");
    auto loadProgram = Proc<PFNGLLOADPROGRAMNVPROC>("glLoadProgramNV");
    auto bindProgram = Proc<PFNGLBINDPROGRAMNVPROC>("glBindProgramNV");
    auto parameter = Proc<PFNGLPROGRAMPARAMETER4FNVPROC>("glProgramParameter4fNV");
    ASSERT_NE(genPrograms, nullptr);
    ASSERT_NE(loadProgram, nullptr);
    ASSERT_NE(bindProgram, nullptr);
    ASSERT_NE(parameter, nullptr);
    // Index 0 writes only the position and index 1 also the primary colour. Index 2 writes all of
    // texture coordinate 0, and index 3 only its x and y.
    const char* const kTexts[] = {
        "!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND",
        "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], v[COL0];\nEND",
        "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[TEX0], c[0];\nEND",    // q written: 0.5
        "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[TEX0].xy, c[1];\nEND", // q left at 1
    };
    GLuint programs[4] = {};
    genPrograms(4, programs);
    for (int i = 0; i < 4; ++i) {
        loadProgram(GL_VERTEX_PROGRAM_NV, programs[i], GLsizei(std::strlen(kTexts[i])),
                    reinterpret_cast<const GLubyte*>(kTexts[i]));
    }
    ASSERT_TRUE(Errors().empty());
    const auto pixel = [](const GLubyte* want, const char* what) {
        GLubyte got[4] = {};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1) << what << ", channel " << i;
    };

    // The primary colour, shown as it is.
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    rc.FinalInputNV(kA, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kB, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kC, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kD, GL_PRIMARY_COLOR_NV, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_PRIMARY_COLOR_NV, kId, GL_ALPHA);
    glEnable(GL_VERTEX_PROGRAM_NV);
    bindProgram(GL_VERTEX_PROGRAM_NV, programs[0]);
    Draw();
    const GLubyte black[4] = {0, 0, 0, 255};
    pixel(black, "colour never written");
    // The program sets the raster position, and its colour: black, alpha 1.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2f(-1.0f, -1.0f);
    // Every bit is set, so the bitmap covers the whole window. Each row has one 4-byte word, which
    // holds 32 bits and so suits a kSize of up to 32.
    const std::vector<GLubyte> bits(size_t(kSize) * 4, 0xFF); // rows padded to 4 bytes
    glBitmap(kSize, kSize, 0, 0, 0, 0, bits.data());
    pixel(black, "a bitmap at a raster position that program set");
    std::vector<GLubyte> block(size_t(kSize) * kSize * 4);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = kPrimary[i % 4];
    // The fragments' primary colour now comes from the pixel data, not from the vertex program. A
    // combiner program that takes the primary as constant black must not be used for this call.
    glDrawPixels(kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    pixel(kPrimary, "pixels drawn while that program is bound");
    // The raster position keeps every result, whatever the combiners read when it was set.
    glColor4ubv(kPrimary);
    rc.FinalInputNV(kD, GL_ZERO, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_ZERO, kId, GL_ALPHA);
    const GLuint list = glGenLists(1);
    // Records nothing but the raster position. When the list runs, the vertex program bound at
    // that time computes the colour.
    glNewList(list, GL_COMPILE);
    glRasterPos2f(-1.0f, -1.0f);
    glEndList();
    // Both passes set the raster position while the final combiner reads zero and switch to the
    // primary colour only afterwards. A vertex program trimmed to what the combiners read at that
    // moment would have lost the colour the bitmap needs.
    for (const bool fromList : {false, true}) {
        rc.FinalInputNV(kD, GL_ZERO, kId, GL_RGB);
        rc.FinalInputNV(kG, GL_ZERO, kId, GL_ALPHA);
        if (fromList) {
            glCallList(list);
        } else {
            glRasterPos2f(-1.0f, -1.0f);
        }
        rc.FinalInputNV(kD, GL_PRIMARY_COLOR_NV, kId, GL_RGB);
        rc.FinalInputNV(kG, GL_PRIMARY_COLOR_NV, kId, GL_ALPHA);
        glClear(GL_COLOR_BUFFER_BIT);
        glBitmap(kSize, kSize, 0, 0, 0, 0, bits.data());
        pixel(black, fromList ? "a bitmap at a raster position a list set while nothing read"
                              : "a bitmap at a raster position set while nothing read");
    }
    glDeleteLists(list, 1);
    bindProgram(GL_VERTEX_PROGRAM_NV, programs[1]);
    Draw();
    pixel(kPrimary, "colour written");

    // Texture 0 shown, from a 2 x 1 texture: s = 0.75 reads its second texel.
    const GLubyte texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    glActiveTexture(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, textures_[4]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    rc.FinalInputNV(kD, GL_TEXTURE0_ARB, kId, GL_RGB);
    rc.FinalInputNV(kG, GL_TEXTURE0_ARB, kId, GL_ALPHA);
    // Program 2 writes q = 0.5, so the lookup uses 0.375 / 0.5 = 0.75 and finds green. Without the
    // division 0.375 would find red.
    parameter(GL_VERTEX_PROGRAM_NV, 0, 0.375f, 0.5f, 0.0f, 0.5f);
    // Program 3 copies only x and y, so this 0.25 must never act as q. With q at its initial 1, s
    // stays 0.75 and finds green; dividing by 0.25 would give 3, which wraps to 0 and finds red.
    parameter(GL_VERTEX_PROGRAM_NV, 1, 0.75f, 0.5f, 0.0f, 0.25f);
    for (int i : {2, 3}) {
        bindProgram(GL_VERTEX_PROGRAM_NV, programs[i]);
        Draw();
        pixel(texels + 4, i == 2 ? "q written" : "q left at its initial value");
    }
    glDisable(GL_VERTEX_PROGRAM_NV);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace nvgl_test
