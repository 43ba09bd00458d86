/*
 * Turns register-combiner calls made with GL enums into compact state, and answers queries by
 * turning that state back into enums. A setter parses its arguments to small register, usage and
 * index codes, with -1 for a bad one, checks the combination, and writes to the State only once
 * the checks have passed, so a call that returns an error changes nothing. The getters use the
 * same parsers and rely on the setters having stored valid codes. State starts from DefaultState,
 * and two scans report which texture units and whether the fog alpha the current state reads.
 */
#include "nvgl/combiners/state.h"

#include <GL/glext.h>

#include <cmath>

namespace nvgl::rc {
namespace {

// Indexed by the stored scale code: SetOutput searches it and keeps the position, GetOutput looks
// the position up. The order must therefore match the kScale constants.
constexpr GLenum kScaleEnums[] = {GL_NONE, GL_SCALE_BY_TWO_NV, GL_SCALE_BY_FOUR_NV,
                                  GL_SCALE_BY_ONE_HALF_NV};
// Indexed by the stored usage code, so the order must match kUseRGB, kUseAlpha and kUseBlue.
constexpr GLenum kUsageEnums[] = {GL_RGB, GL_ALPHA, GL_BLUE};

// A readable register (or, for the final combiner, a pseudo-register); -1 when invalid.
int ParseInput(GLenum e, int textureUnits, bool final) {
    // The two pseudo-registers parse only when final is true. Textures are bounded by the caller's
    // unit count: GL_TEXTURE2_ARB gives kTexture0 + 2 with four units, but -1 with two.
    switch (e) {
    case GL_ZERO:
        return kZero;
    case GL_CONSTANT_COLOR0_NV:
        return kConstant0;
    case GL_CONSTANT_COLOR1_NV:
        return kConstant1;
    case GL_FOG:
        return kFog;
    case GL_PRIMARY_COLOR_NV:
        return kPrimary;
    case GL_SECONDARY_COLOR_NV:
        return kSecondary;
    case GL_SPARE0_NV:
        return kSpare0;
    case GL_SPARE1_NV:
        return kSpare1;
    case GL_E_TIMES_F_NV:
        return final ? kETimesF : -1;
    case GL_SPARE0_PLUS_SECONDARY_COLOR_NV:
        return final ? kSpare0PlusSecondary : -1;
    default:
        if (e >= GL_TEXTURE0_ARB && e < GL_TEXTURE0_ARB + GLenum(textureUnits)) {
            return kTexture0 + int(e - GL_TEXTURE0_ARB);
        }
        return -1;
    }
}

// A register a general stage may write, or DISCARD_NV; -1 when invalid.
int ParseOutput(GLenum e, int textureUnits) {
    // Zero, the constant colours and fog are read-only for a general stage, so they have no case
    // here and fall through to -1.
    switch (e) {
    case GL_DISCARD_NV:
        return kDiscard;
    case GL_PRIMARY_COLOR_NV:
        return kPrimary;
    case GL_SECONDARY_COLOR_NV:
        return kSecondary;
    case GL_SPARE0_NV:
        return kSpare0;
    case GL_SPARE1_NV:
        return kSpare1;
    default:
        if (e >= GL_TEXTURE0_ARB && e < GL_TEXTURE0_ARB + GLenum(textureUnits)) {
            return kTexture0 + int(e - GL_TEXTURE0_ARB);
        }
        return -1;
    }
}

int ParseUsage(GLenum e) {
    switch (e) {
    case GL_RGB:
        return kUseRGB;
    case GL_ALPHA:
        return kUseAlpha;
    case GL_BLUE:
        return kUseBlue;
    default:
        return -1;
    }
}

int ParseStage(GLenum e) {
    if (e >= GL_COMBINER0_NV && e < GL_COMBINER0_NV + kMaxGeneralCombiners) {
        return int(e - GL_COMBINER0_NV);
    }
    return -1;
}

int ParsePortion(GLenum e) {
    // 0 and 1 index Stage::portion; the setters' por == 1 tests depend on alpha being 1.
    return e == GL_RGB ? 0 : e == GL_ALPHA ? 1 : -1;
}

int ParseVariable(GLenum e, int count) {
    // count is 4 for a general stage's A to D and 7 for the final combiner's A to G.
    if (e >= GL_VARIABLE_A_NV && e < GL_VARIABLE_A_NV + GLenum(count)) {
        return int(e - GL_VARIABLE_A_NV);
    }
    return -1;
}

// NaN is taken as 0, so a bad colour cannot reach the program.
float Clamp01(float v) {
    // The negated test is what catches NaN, since every comparison with it is false; v <= 0.0f
    // would let it through to the last arm.
    return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v;
}

bool IsConstantName(GLenum pname) {
    return pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV;
}

GLenum InputQuery(const Input& in, GLenum pname, GLint* value) {
    // The mapping is stored as an offset from GL_UNSIGNED_IDENTITY_NV, so adding the base back
    // restores the enum. An unknown pname leaves *value untouched.
    switch (pname) {
    case GL_COMBINER_INPUT_NV:
        *value = GLint(RegisterEnum(in.reg));
        return GL_NO_ERROR;
    case GL_COMBINER_MAPPING_NV:
        *value = GLint(GL_UNSIGNED_IDENTITY_NV + in.mapping);
        return GL_NO_ERROR;
    case GL_COMBINER_COMPONENT_USAGE_NV:
        *value = GLint(kUsageEnums[in.usage]);
        return GL_NO_ERROR;
    default:
        return GL_INVALID_ENUM;
    }
}

// Stores the integer-valued parameters shared by the float and integer setters.
GLenum SetScalar(State& s, GLenum pname, double value) {
    if (pname == GL_NUM_GENERAL_COMBINERS_NV) {
        // Float input is rounded before the range check: in the default rounding mode 0.6 becomes
        // 1 and is accepted, while 0.5 becomes 0 and is refused. The negated check also refuses
        // NaN, and it comes before the cast so that int(n) cannot overflow.
        const double n = std::nearbyint(value);
        if (!(n >= 1.0 && n <= kMaxGeneralCombiners))
            return GL_INVALID_VALUE;
        s.numGeneral = int(n);
        return GL_NO_ERROR;
    }
    // Any other pname lands here, so callers must pass only the two scalar names, as both setters'
    // switches do.
    s.colorSumClamp = value != 0.0;
    return GL_NO_ERROR;
}

} // namespace

GLenum RegisterEnum(uint8_t reg) {
    switch (reg) {
    case kZero:
        return GL_ZERO;
    case kConstant0:
        return GL_CONSTANT_COLOR0_NV;
    case kConstant1:
        return GL_CONSTANT_COLOR1_NV;
    case kFog:
        return GL_FOG;
    case kPrimary:
        return GL_PRIMARY_COLOR_NV;
    case kSecondary:
        return GL_SECONDARY_COLOR_NV;
    case kSpare0:
        return GL_SPARE0_NV;
    case kSpare1:
        return GL_SPARE1_NV;
    case kDiscard:
        return GL_DISCARD_NV;
    case kETimesF:
        return GL_E_TIMES_F_NV;
    case kSpare0PlusSecondary:
        return GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
    default:
        // Every code without a case above is taken for a texture register, so only codes produced
        // by the parsers or DefaultState may be passed in.
        return GL_TEXTURE0_ARB + (reg - kTexture0);
    }
}

State DefaultState() {
    // The braces initialise what is not assigned below, such as the dot-product and mux flags and
    // the constant colours.
    State s{};
    s.enabled = false;
    s.colorSumClamp = true;
    s.perStageConstants = false;
    s.numGeneral = 1;
    // Stages beyond numGeneral are filled in too, so raising the count later exposes stages with
    // valid defaults.
    for (Stage& st : s.stage) {
        for (int p = 0; p < 2; ++p) {
            const uint8_t usage = p == 0 ? kUseRGB : kUseAlpha;
            Portion& por = st.portion[p];
            // A is the primary colour and B is zero inverted, that is 1, while C and D are 0. A
            // primary of 0.5 gives 0.5 * 1 + 0 * 0 = 0.5 in spare 0, so the default stage passes
            // the primary colour through.
            por.in[0] = {kPrimary, kUnsignedIdentity, usage};
            por.in[1] = {kZero, kUnsignedInvert, usage};
            por.in[2] = {kZero, kUnsignedIdentity, usage};
            por.in[3] = {kZero, kUnsignedIdentity, usage};
            por.abOutput = kDiscard;
            por.cdOutput = kDiscard;
            por.sumOutput = kSpare0;
            por.scale = kScaleOne;
            por.bias = kBiasNone;
        }
    }
    // The final combiner computes A * B + (1 - A) * C + D, so these defaults blend towards the fog
    // colour by the fog alpha: at 0.25 the result is a quarter of spare 0 plus secondary and three
    // quarters fog colour. G takes the output alpha from spare 0.
    s.final[0] = {kFog, kUnsignedIdentity, kUseAlpha};
    s.final[1] = {kSpare0PlusSecondary, kUnsignedIdentity, kUseRGB};
    s.final[2] = {kFog, kUnsignedIdentity, kUseRGB};
    for (int v = 3; v < 6; ++v)
        s.final[v] = {kZero, kUnsignedIdentity, kUseRGB};
    s.final[6] = {kSpare0, kUnsignedIdentity, kUseAlpha};
    return s;
}

uint32_t TextureUnitsRead(const State& s) {
    uint32_t units = 1; // texture 0's alpha seeds spare 0
    auto add = [&units](const Input& in) {
        // Texture registers are the codes from kTexture0 up to, but not including, kDiscard.
        // Reading kTexture0 + 2 sets bit 2, which with the seed bit makes a mask of 5.
        if (in.reg >= kTexture0 && in.reg < kDiscard)
            units |= 1u << (in.reg - kTexture0);
    };
    // Inputs of stages past numGeneral are ignored. Within the active ones a texture register
    // counts even if an earlier stage overwrote it or its term is multiplied by zero, so the mask
    // may name more units than the result depends on.
    for (int i = 0; i < s.numGeneral; ++i) {
        for (const Portion& p : s.stage[i].portion) {
            for (const Input& in : p.in)
                add(in);
        }
    }
    for (const Input& in : s.final)
        add(in);
    return units;
}

bool ReadsFogAlpha(const State& s) {
    // Scanning the final inputs is enough, because SetInput refuses fog alpha in a general stage.
    for (const Input& in : s.final) {
        if (in.reg == kFog && in.usage == kUseAlpha)
            return true;
    }
    return false;
}

GLenum SetParameterf(State& s, GLenum pname, const GLfloat* params, bool vector) {
    switch (pname) {
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV: {
        // A colour needs four values, so the single-value entry points are refused before
        // params[1] could be read.
        if (!vector)
            return GL_INVALID_ENUM;
        // Indexing by the difference works because the two constant-colour enums are consecutive;
        // the stage constants rely on this too.
        float* c = s.constant[pname - GL_CONSTANT_COLOR0_NV];
        for (int i = 0; i < 4; ++i)
            c[i] = Clamp01(params[i]);
        return GL_NO_ERROR;
    }
    case GL_NUM_GENERAL_COMBINERS_NV:
    case GL_COLOR_SUM_CLAMP_NV:
        return SetScalar(s, pname, params[0]);
    default:
        return GL_INVALID_ENUM;
    }
}

GLenum SetParameteri(State& s, GLenum pname, const GLint* params, bool vector) {
    switch (pname) {
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV: {
        if (!vector)
            return GL_INVALID_ENUM;
        float* c = s.constant[pname - GL_CONSTANT_COLOR0_NV];
        // Signed integers map linearly onto [-1, 1]: (2i + 1) / (2^32 - 1).
        for (int i = 0; i < 4; ++i) {
            // The 2.0 makes the arithmetic double, so doubling a large integer cannot overflow.
            // 2147483647 gives exactly 1, 0 gives about 2.3e-10 rather than 0, and negative values
            // clamp to 0.
            c[i] = Clamp01(float((2.0 * params[i] + 1.0) / 4294967295.0));
        }
        return GL_NO_ERROR;
    }
    case GL_NUM_GENERAL_COMBINERS_NV:
    case GL_COLOR_SUM_CLAMP_NV:
        return SetScalar(s, pname, params[0]);
    default:
        return GL_INVALID_ENUM;
    }
}

GLenum SetInput(State& s, int textureUnits, GLenum stage, GLenum portion, GLenum variable,
                GLenum input, GLenum mapping, GLenum componentUsage) {
    const int st = ParseStage(stage), por = ParsePortion(portion);
    const int var = ParseVariable(variable, 4), reg = ParseInput(input, textureUnits, false);
    const int usage = ParseUsage(componentUsage);
    // The mapping enums are contiguous, so a range test covers them and the offset can be stored
    // in a byte.
    const bool mappingOk = mapping >= GL_UNSIGNED_IDENTITY_NV && mapping <= GL_SIGNED_NEGATE_NV;
    // Enum errors are reported ahead of the combination errors below, so a call with both kinds
    // returns GL_INVALID_ENUM.
    if (st < 0 || por < 0 || var < 0 || reg < 0 || usage < 0 || !mappingOk) {
        return GL_INVALID_ENUM;
    }
    // The RGB portion accepts RGB or alpha usage, the alpha portion alpha or blue.
    if (por == 1 && usage == kUseRGB)
        return GL_INVALID_OPERATION;
    if (por == 0 && usage == kUseBlue)
        return GL_INVALID_OPERATION;
    // Fog alpha is available only to the final combiner; ReadsFogAlpha depends on this refusal.
    if (usage == kUseAlpha && reg == kFog)
        return GL_INVALID_OPERATION;
    s.stage[st].portion[por].in[var] = {uint8_t(reg), uint8_t(mapping - GL_UNSIGNED_IDENTITY_NV),
                                        uint8_t(usage)};
    return GL_NO_ERROR;
}

GLenum SetOutput(State& s, int textureUnits, GLenum stage, GLenum portion, GLenum abOutput,
                 GLenum cdOutput, GLenum sumOutput, GLenum scale, GLenum bias,
                 GLboolean abDotProduct, GLboolean cdDotProduct, GLboolean muxSum) {
    const int st = ParseStage(stage), por = ParsePortion(portion);
    const int ab = ParseOutput(abOutput, textureUnits), cd = ParseOutput(cdOutput, textureUnits);
    const int sum = ParseOutput(sumOutput, textureUnits);
    int sc = -1;
    // Stores the table position as the scale code; sc stays -1 when nothing matches.
    for (int i = 0; i < 4; ++i) {
        if (scale == kScaleEnums[i])
            sc = i;
    }
    const int bi = bias == GL_NONE                           ? kBiasNone
                   : bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? kBiasMinusHalf
                                                             : -1;
    if (st < 0 || por < 0 || ab < 0 || cd < 0 || sum < 0 || sc < 0 || bi < 0) {
        return GL_INVALID_ENUM;
    }
    // A dot product sums over r, g and b, so the single-component alpha portion cannot have one.
    if (por == 1 && (abDotProduct || cdDotProduct))
        return GL_INVALID_VALUE;
    // The minus-half bias is allowed only with a scale of one or two.
    if ((sc == kScaleHalf || sc == kScaleFour) && bi == kBiasMinusHalf) {
        return GL_INVALID_OPERATION;
    }
    // Two results may not go to the same register, though any number may be discarded. AB and sum
    // both to spare 0 is refused; all three to kDiscard passes.
    if ((ab != kDiscard && (ab == cd || ab == sum)) || (cd != kDiscard && cd == sum)) {
        return GL_INVALID_OPERATION;
    }
    Portion& p = s.stage[st].portion[por];
    p.abOutput = uint8_t(ab);
    p.cdOutput = uint8_t(cd);
    p.sumOutput = uint8_t(sum);
    p.scale = uint8_t(sc);
    p.bias = uint8_t(bi);
    // Flags are reduced to 0 or 1 because Stage is part of ProgramKey, which is compared as bytes:
    // two different non-zero GLbooleans would otherwise make two keys for one program.
    p.abDot = abDotProduct ? 1 : 0;
    p.cdDot = cdDotProduct ? 1 : 0;
    p.muxSum = muxSum ? 1 : 0;
    return GL_NO_ERROR;
}

GLenum SetFinalInput(State& s, int textureUnits, GLenum variable, GLenum input, GLenum mapping,
                     GLenum componentUsage) {
    const int var = ParseVariable(variable, 7), reg = ParseInput(input, textureUnits, true);
    const int usage = ParseUsage(componentUsage);
    // Unlike a general stage, the final combiner takes only the two unsigned mappings.
    const bool mappingOk = mapping == GL_UNSIGNED_IDENTITY_NV || mapping == GL_UNSIGNED_INVERT_NV;
    if (var < 0 || reg < 0 || usage < 0 || !mappingOk)
        return GL_INVALID_ENUM;
    const bool pseudo = reg == kETimesF || reg == kSpare0PlusSecondary;
    const bool isG = var == 6;
    // E and F feed the E times F product, so letting them read it would be circular.
    if (var >= 4 && pseudo)
        return GL_INVALID_OPERATION; // E, F, G
    // A may still read E times F; only the spare 0 plus secondary sum is barred from it.
    if (var == 0 && reg == kSpare0PlusSecondary)
        return GL_INVALID_OPERATION;
    // G supplies the output alpha and needs one component, alpha or blue; A to F take RGB or
    // alpha.
    if (isG && usage == kUseRGB)
        return GL_INVALID_OPERATION;
    if (!isG && usage == kUseBlue)
        return GL_INVALID_OPERATION;
    // The pseudo-registers have no alpha to select.
    if (pseudo && usage != kUseRGB)
        return GL_INVALID_OPERATION;
    s.final[var] = {uint8_t(reg), uint8_t(mapping - GL_UNSIGNED_IDENTITY_NV), uint8_t(usage)};
    return GL_NO_ERROR;
}

GLenum SetStageParameter(State& s, GLenum stage, GLenum pname, const GLfloat* params) {
    const int st = ParseStage(stage);
    // The stage is checked against the maximum, not numGeneral, and perStageConstants is not
    // consulted, so constants can be loaded before either is set up.
    if (st < 0 || !IsConstantName(pname))
        return GL_INVALID_ENUM;
    float* c = s.stageConstant[st][pname - GL_CONSTANT_COLOR0_NV];
    for (int i = 0; i < 4; ++i)
        c[i] = Clamp01(params[i]);
    return GL_NO_ERROR;
}

GLenum GetInput(const State& s, GLenum stage, GLenum portion, GLenum variable, GLenum pname,
                GLint* value) {
    const int st = ParseStage(stage), por = ParsePortion(portion);
    const int var = ParseVariable(variable, 4);
    if (st < 0 || por < 0 || var < 0)
        return GL_INVALID_ENUM;
    return InputQuery(s.stage[st].portion[por].in[var], pname, value);
}

GLenum GetOutput(const State& s, GLenum stage, GLenum portion, GLenum pname, GLint* value) {
    const int st = ParseStage(stage), por = ParsePortion(portion);
    if (st < 0 || por < 0)
        return GL_INVALID_ENUM;
    const Portion& p = s.stage[st].portion[por];
    switch (pname) {
    case GL_COMBINER_AB_DOT_PRODUCT_NV:
        *value = p.abDot;
        break;
    case GL_COMBINER_CD_DOT_PRODUCT_NV:
        *value = p.cdDot;
        break;
    case GL_COMBINER_MUX_SUM_NV:
        *value = p.muxSum;
        break;
    // The lookup stays in bounds because SetOutput and DefaultState store only valid table
    // positions.
    case GL_COMBINER_SCALE_NV:
        *value = GLint(kScaleEnums[p.scale]);
        break;
    case GL_COMBINER_BIAS_NV:
        *value = GLint(p.bias == kBiasNone ? GL_NONE : GL_BIAS_BY_NEGATIVE_ONE_HALF_NV);
        break;
    case GL_COMBINER_AB_OUTPUT_NV:
        *value = GLint(RegisterEnum(p.abOutput));
        break;
    case GL_COMBINER_CD_OUTPUT_NV:
        *value = GLint(RegisterEnum(p.cdOutput));
        break;
    case GL_COMBINER_SUM_OUTPUT_NV:
        *value = GLint(RegisterEnum(p.sumOutput));
        break;
    default:
        return GL_INVALID_ENUM;
    }
    return GL_NO_ERROR;
}

GLenum GetFinalInput(const State& s, GLenum variable, GLenum pname, GLint* value) {
    const int var = ParseVariable(variable, 7);
    if (var < 0)
        return GL_INVALID_ENUM;
    return InputQuery(s.final[var], pname, value);
}

GLenum GetStageParameter(const State& s, GLenum stage, GLenum pname, GLfloat* values) {
    const int st = ParseStage(stage);
    if (st < 0 || !IsConstantName(pname))
        return GL_INVALID_ENUM;
    // These are the clamped values: a component set to 2.0 reads back as 1.0.
    for (int i = 0; i < 4; ++i)
        values[i] = s.stageConstant[st][pname - GL_CONSTANT_COLOR0_NV][i];
    return GL_NO_ERROR;
}

bool GetState(const State& s, GLenum pname, GetType type, void* values) {
    // Each value is gathered as a double, which holds the flags, counts and float colours exactly,
    // and is converted to the requested type in one place below.
    double v[4] = {0, 0, 0, 0};
    int count = 1;
    bool color = false;
    switch (pname) {
    case GL_REGISTER_COMBINERS_NV:
        v[0] = s.enabled;
        break;
    case GL_PER_STAGE_CONSTANTS_NV:
        v[0] = s.perStageConstants;
        break;
    case GL_NUM_GENERAL_COMBINERS_NV:
        v[0] = s.numGeneral;
        break;
    case GL_MAX_GENERAL_COMBINERS_NV:
        v[0] = kMaxGeneralCombiners;
        break;
    case GL_COLOR_SUM_CLAMP_NV:
        v[0] = s.colorSumClamp;
        break;
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV:
        for (int i = 0; i < 4; ++i)
            v[i] = s.constant[pname - GL_CONSTANT_COLOR0_NV][i];
        count = 4;
        color = true;
        break;
    default:
        // False means the pname is not combiner state, and values has not been written.
        return false;
    }
    // The caller's buffer must hold four elements for a constant colour and one for anything else.
    for (int i = 0; i < count; ++i) {
        switch (type) {
        case GetType::Boolean:
            static_cast<GLboolean*>(values)[i] = v[i] != 0.0 ? GL_TRUE : GL_FALSE;
            break;
        // Only colours are scaled; numGeneral of 2 reads back as 2. A colour component of 0.5
        // gives (2147483647.5 - 1) / 2 = 1073741823.25, which rounds to 1073741823.
        case GetType::Integer:
            // Colours go back through the signed-integer conversion the setter used,
            // (2i + 1) / (2^32 - 1): 1 is the largest integer, 0 is 0 (-1/2, to even).
            static_cast<GLint*>(values)[i] =
                color ? GLint(std::nearbyint((4294967295.0 * v[i] - 1.0) / 2.0)) : GLint(v[i]);
            break;
        case GetType::Float:
            static_cast<GLfloat*>(values)[i] = GLfloat(v[i]);
            break;
        case GetType::Double:
            static_cast<GLdouble*>(values)[i] = v[i];
            break;
        }
    }
    return true;
}

} // namespace nvgl::rc
