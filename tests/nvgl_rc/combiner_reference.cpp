/*
 * Computes on the CPU the colour one fragment should get from the register combiner state of the
 * current context. Registers live in a map keyed by their GL enumerant, seeded from the scene and
 * the global constants. General stages run in order, each reading the map its predecessor left and
 * writing a copy, and the final combiner then turns the registers into the output colour. The
 * combiner state is read back through GL queries at the time of the call, so it must already be
 * set up as it will be for the draw.
 */
#include "nvgl_rc/combiner_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace nvgl_test {
namespace {

using Registers = std::map<GLenum, Color>;

// The unsigned and expand mappings see negative input as 0, while the two signed ones use it
// unchanged. Thus -0.5 under GL_EXPAND_NORMAL_NV gives -1, and 0.25 gives -0.5. Only the invert
// also caps its input at 1, so its result can't go below 0.
float Map(float e, GLenum mapping) {
    const float p = std::max(0.0f, e);
    switch (mapping) {
    case GL_UNSIGNED_IDENTITY_NV:
        return p;
    case GL_UNSIGNED_INVERT_NV:
        return 1.0f - std::min(p, 1.0f);
    case GL_EXPAND_NORMAL_NV:
        return 2.0f * p - 1.0f;
    case GL_EXPAND_NEGATE_NV:
        return -2.0f * p + 1.0f;
    case GL_HALF_BIAS_NORMAL_NV:
        return p - 0.5f;
    case GL_HALF_BIAS_NEGATE_NV:
        return -p + 0.5f;
    case GL_SIGNED_IDENTITY_NV:
        return e;
    default:
        return -e; // GL_SIGNED_NEGATE_NV
    }
}

float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

struct Variable {
    GLint input, mapping, usage;
};

// Relies on the stage and variable enumerants being consecutive: v from 0 to 3 selects A to D.
Variable GeneralVariable(const Combiners& rc, int stage, GLenum portion, int v) {
    Variable out{};
    const GLenum st = GL_COMBINER0_NV + GLenum(stage), var = GL_VARIABLE_A_NV + GLenum(v);
    rc.GetInputivNV(st, portion, var, GL_COMBINER_INPUT_NV, &out.input);
    rc.GetInputivNV(st, portion, var, GL_COMBINER_MAPPING_NV, &out.mapping);
    rc.GetInputivNV(st, portion, var, GL_COMBINER_COMPONENT_USAGE_NV, &out.usage);
    return out;
}

// An RGB variable: the register's RGB, or its alpha replicated.
std::array<float, 3> ReadRGB(const Color& reg, const Variable& v) {
    std::array<float, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = Map(v.usage == GL_ALPHA ? reg[3] : reg[i], v.mapping);
    return out;
}

// An alpha variable: the register's alpha, or its blue.
float ReadAlpha(const Color& reg, const Variable& v) {
    return Map(v.usage == GL_BLUE ? reg[2] : reg[3], v.mapping);
}

} // namespace

Color EvaluateCombiners(const Combiners& rc, const Scene& scene, float* muxMargin) {
    float margin = std::numeric_limits<float>::infinity();
    Registers regs;
    Color c0{}, c1{};
    glGetFloatv(GL_CONSTANT_COLOR0_NV, c0.data());
    glGetFloatv(GL_CONSTANT_COLOR1_NV, c1.data());
    regs[GL_ZERO] = {0, 0, 0, 0};
    regs[GL_CONSTANT_COLOR0_NV] = c0;
    regs[GL_CONSTANT_COLOR1_NV] = c1;
    regs[GL_FOG] = {scene.fogColor[0], scene.fogColor[1], scene.fogColor[2], scene.fogFactor};
    regs[GL_PRIMARY_COLOR_NV] = scene.primary;
    regs[GL_SECONDARY_COLOR_NV] = scene.secondary;
    // Spare 0 starts with texture 0's alpha, so a mux in the first stage can already select by it.
    // With unit 0 disabled the alpha is 0 and the mux takes AB.
    regs[GL_SPARE0_NV] = {0, 0, 0, scene.textureEnabled[0] ? scene.texture[0][3] : 0.0f};
    regs[GL_SPARE1_NV] = {0, 0, 0, 0};
    for (int u = 0; u < 8; ++u) {
        regs[GL_TEXTURE0_ARB + GLenum(u)] =
            scene.textureEnabled[u] ? scene.texture[u] : Color{0, 0, 0, 0};
    }

    GLint stages = 0;
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &stages);
    const bool perStage = glIsEnabled(GL_PER_STAGE_CONSTANTS_NV) == GL_TRUE;
    for (int s = 0; s < stages; ++s) {
        const GLenum st = GL_COMBINER0_NV + GLenum(s);
        if (perStage) { // this stage's own pair; the final combiner keeps the global one
            rc.GetStageParameterfvNV(st, GL_CONSTANT_COLOR0_NV, regs[GL_CONSTANT_COLOR0_NV].data());
            rc.GetStageParameterfvNV(st, GL_CONSTANT_COLOR1_NV, regs[GL_CONSTANT_COLOR1_NV].data());
        }
        // Both portions read regs and write next, so the alpha portion sees the registers as they
        // were before this stage's RGB portion wrote its results.
        Registers next = regs;
        for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
            const bool rgb = portion == GL_RGB;
            GLint abOut, cdOut, sumOut, scaleE, biasE, abDot, cdDot, mux;
            rc.GetOutputivNV(st, portion, GL_COMBINER_AB_OUTPUT_NV, &abOut);
            rc.GetOutputivNV(st, portion, GL_COMBINER_CD_OUTPUT_NV, &cdOut);
            rc.GetOutputivNV(st, portion, GL_COMBINER_SUM_OUTPUT_NV, &sumOut);
            rc.GetOutputivNV(st, portion, GL_COMBINER_SCALE_NV, &scaleE);
            rc.GetOutputivNV(st, portion, GL_COMBINER_BIAS_NV, &biasE);
            rc.GetOutputivNV(st, portion, GL_COMBINER_AB_DOT_PRODUCT_NV, &abDot);
            rc.GetOutputivNV(st, portion, GL_COMBINER_CD_DOT_PRODUCT_NV, &cdDot);
            rc.GetOutputivNV(st, portion, GL_COMBINER_MUX_SUM_NV, &mux);
            const float scale = scaleE == GL_SCALE_BY_TWO_NV        ? 2.0f
                                : scaleE == GL_SCALE_BY_FOUR_NV     ? 4.0f
                                : scaleE == GL_SCALE_BY_ONE_HALF_NV ? 0.5f
                                                                    : 1.0f;
            const float bias = biasE == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
            // Bias comes before scale: 0.75 with a bias of -0.5 and a scale of 2 gives 0.5, not 1.
            auto finish = [&](float v) { return Clamp((v + bias) * scale, -1.0f, 1.0f); };
            // The select value is spare 0's alpha on entry to the stage, for both portions.
            // Exactly 0.5 picks CD, with a margin of 0.
            const bool pickCD = regs[GL_SPARE0_NV][3] >= 0.5f;
            if (mux)
                margin = std::min(margin, std::fabs(regs[GL_SPARE0_NV][3] - 0.5f));
            Color ab{}, cd{}, sum{};
            if (rgb) {
                std::array<float, 3> a, b, c, d;
                Variable vars[4];
                for (int v = 0; v < 4; ++v)
                    vars[v] = GeneralVariable(rc, s, portion, v);
                a = ReadRGB(regs[GLenum(vars[0].input)], vars[0]);
                b = ReadRGB(regs[GLenum(vars[1].input)], vars[1]);
                c = ReadRGB(regs[GLenum(vars[2].input)], vars[2]);
                d = ReadRGB(regs[GLenum(vars[3].input)], vars[3]);
                const float abDp = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
                const float cdDp = c[0] * d[0] + c[1] * d[1] + c[2] * d[2];
                for (int i = 0; i < 3; ++i) {
                    // The sum (or mux) takes the AB and CD results, dot products included.
                    const float x = abDot ? abDp : a[i] * b[i];
                    const float y = cdDot ? cdDp : c[i] * d[i];
                    ab[i] = finish(x);
                    cd[i] = finish(y);
                    // The sum is formed from the unclamped products. With dot products of 3 and
                    // -2.5, ab and cd are stored as 1 and -1, but the sum is 0.5.
                    sum[i] = finish(mux ? (pickCD ? y : x) : x + y);
                }
            } else {
                float v4[4];
                for (int v = 0; v < 4; ++v) {
                    const Variable var = GeneralVariable(rc, s, portion, v);
                    v4[v] = ReadAlpha(regs[GLenum(var.input)], var);
                }
                const float x = v4[0] * v4[1], y = v4[2] * v4[3];
                ab[3] = finish(x);
                cd[3] = finish(y);
                sum[3] = finish(mux ? (pickCD ? y : x) : x + y);
            }
            const GLint outs[3] = {abOut, cdOut, sumOut};
            const Color* values[3] = {&ab, &cd, &sum};
            for (int o = 0; o < 3; ++o) {
                if (outs[o] == GL_DISCARD_NV)
                    continue;
                // Only this portion's components are replaced; the others keep their values from
                // before the stage. If two outputs name the same register, the later one wins, in
                // the order AB, CD, sum.
                Color& r = next[GLenum(outs[o])];
                if (rgb) {
                    for (int i = 0; i < 3; ++i)
                        r[i] = (*values[o])[i];
                } else {
                    r[3] = (*values[o])[3];
                }
            }
        }
        regs = next;
    }
    // The stages may have left their own constants here, so the global pair goes back before the
    // final combiner reads it.
    regs[GL_CONSTANT_COLOR0_NV] = c0;
    regs[GL_CONSTANT_COLOR1_NV] = c1;

    auto finalVariable = [&](int v) {
        Variable out{};
        const GLenum var = GL_VARIABLE_A_NV + GLenum(v);
        rc.GetFinalInputivNV(var, GL_COMBINER_INPUT_NV, &out.input);
        rc.GetFinalInputivNV(var, GL_COMBINER_MAPPING_NV, &out.mapping);
        rc.GetFinalInputivNV(var, GL_COMBINER_COMPONENT_USAGE_NV, &out.usage);
        return out;
    };
    // E and F come first because their product is itself a register that the variables read below
    // may name.
    const Variable e = finalVariable(4), f = finalVariable(5);
    const auto ev = ReadRGB(regs[GLenum(e.input)], e), fv = ReadRGB(regs[GLenum(f.input)], f);
    GLboolean clampSum = GL_TRUE;
    glGetBooleanv(GL_COLOR_SUM_CLAMP_NV, &clampSum);
    Color ef{}, sps{};
    for (int i = 0; i < 3; ++i) {
        ef[i] = ev[i] * fv[i];
        // Negative parts count as 0 before adding. 0.75 and 0.5 give 1.25, or 1 with the colour
        // sum clamp enabled.
        const float s =
            std::max(0.0f, regs[GL_SPARE0_NV][i]) + std::max(0.0f, regs[GL_SECONDARY_COLOR_NV][i]);
        sps[i] = clampSum ? Clamp(s, 0.0f, 1.0f) : s;
    }
    regs[GL_E_TIMES_F_NV] = ef;
    regs[GL_SPARE0_PLUS_SECONDARY_COLOR_NV] = sps;
    std::array<float, 3> abcd[4];
    for (int v = 0; v < 4; ++v) {
        const Variable var = finalVariable(v);
        abcd[v] = ReadRGB(regs[GLenum(var.input)], var);
    }
    const Variable g = finalVariable(6);
    Color out{};
    for (int i = 0; i < 3; ++i) {
        const float a = abcd[0][i], b = abcd[1][i], c = abcd[2][i], d = abcd[3][i];
        // A blends between C and B, then D is added: A 0.25, B 1, C 0.4 and D 0.5 make 1.05,
        // capped to 1.
        out[i] = std::min(a * b + (1.0f - a) * c + d, 1.0f);
    }
    out[3] = ReadAlpha(regs[GLenum(g.input)], g);
    if (muxMargin)
        *muxMargin = margin;
    return out;
}

} // namespace nvgl_test
