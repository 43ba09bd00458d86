// Which shader stages are consistent: each operation's needs of the earlier (and next) stages,
// of the previous texture input's result, and of the texture it samples, which must be
// complete. The textures are asked of the host only here, as the key is made again.
#include "nvgl/texture_shader/state.h"

#include <mutex>

// Xlib's None, from the host layer's headers: here the key's Op::None is meant.
#undef None

namespace nvgl::ts {
namespace {

// Turns the texture shader state and the textures bound on the host into the ProgramKey a shader
// program is picked by. MakeKey takes the full stage rules when texture shaders are on, the
// conventional lookups when they are off but converted images exist, and a default key otherwise.
// Both working paths make units active in turn, have Examine judge the bound texture through
// Level, and then put the active unit back. Consistency first gathers every unit's texture and
// then judges the stages in ascending order, because a stage's verdict rests on the results of
// those before it.
enum Target : uint8_t { kNoTarget, k1D, k2D, k3D, kRect, kCube };

// Ties an operation's GL name to its key Op and the target it samples. With kNoTarget a stage
// looks up no texture of its own, so completeness is not asked of it.
struct OperationInfo {
    GLenum name;
    Op op;
    Target target;
};
// The GL_NONE row must stay first, since Info falls back to it; the other rows may stand in any
// order, being found by name.
constexpr OperationInfo kInfo[] = {
    {GL_NONE, Op::None, kNoTarget},
    {GL_TEXTURE_1D, Op::Texture1D, k1D},
    {GL_TEXTURE_2D, Op::Texture2D, k2D},
    {GL_TEXTURE_RECTANGLE_NV, Op::TextureRectangle, kRect},
    {GL_TEXTURE_CUBE_MAP_ARB, Op::TextureCube, kCube},
    {GL_PASS_THROUGH_NV, Op::PassThrough, kNoTarget},
    {GL_CULL_FRAGMENT_NV, Op::CullFragment, kNoTarget},
    {GL_OFFSET_TEXTURE_2D_NV, Op::Offset2D, k2D},
    {GL_OFFSET_TEXTURE_2D_SCALE_NV, Op::Offset2DScale, k2D},
    {GL_OFFSET_TEXTURE_RECTANGLE_NV, Op::OffsetRectangle, kRect},
    {GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV, Op::OffsetRectangleScale, kRect},
    {GL_DEPENDENT_AR_TEXTURE_2D_NV, Op::DependentAR, k2D},
    {GL_DEPENDENT_GB_TEXTURE_2D_NV, Op::DependentGB, k2D},
    {GL_DOT_PRODUCT_NV, Op::DotProduct, kNoTarget},
    {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, Op::DotProductDepthReplace, kNoTarget},
    {GL_DOT_PRODUCT_TEXTURE_2D_NV, Op::DotProduct2D, k2D},
    {GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, Op::DotProductRectangle, kRect},
    {GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, Op::DotProductCube, kCube},
    {GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, Op::DotProductDiffuseCube, kCube},
    {GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, Op::DotProductReflectCube, kCube},
    {GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, Op::DotProductConstEyeReflectCube, kCube},
    {GL_TEXTURE_3D, Op::Texture3D, k3D},
    {GL_DOT_PRODUCT_TEXTURE_3D_NV, Op::DotProduct3D, k3D},
    {GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, Op::OffsetProjective2D, k2D},
    {GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, Op::OffsetProjective2DScale, k2D},
    {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV, Op::OffsetProjectiveRectangle, kRect},
    {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV, Op::OffsetProjectiveRectangleScale, kRect},
    {GL_OFFSET_HILO_TEXTURE_2D_NV, Op::OffsetHilo2D, k2D},
    {GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV, Op::OffsetHiloRectangle, kRect},
    {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, Op::OffsetHiloProjective2D, k2D},
    {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV, Op::OffsetHiloProjectiveRectangle, kRect},
    {GL_DEPENDENT_HILO_TEXTURE_2D_NV, Op::DependentHilo2D, k2D},
    {GL_DEPENDENT_RGB_TEXTURE_3D_NV, Op::DependentRGB3D, k3D},
    {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, Op::DependentRGBCube, kCube},
    {GL_DOT_PRODUCT_PASS_THROUGH_NV, Op::DotProductPassThrough, kNoTarget},
    {GL_DOT_PRODUCT_TEXTURE_1D_NV, Op::DotProduct1D, k1D},
    {GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, Op::DotProductAffineDepthReplace, kNoTarget},
};

const OperationInfo& Info(GLenum name) {
    for (const OperationInfo& info : kInfo) {
        if (info.name == name)
            return info;
    }
    // A name not in the table is treated as GL_NONE, so callers always get a valid row.
    return kInfo[0];
}

// A stage's result type, as a later stage's previous texture input sees it.
enum class Result : uint8_t {
    // Also the result of a consistent stage that has nothing to hand on, such as a depth replace
    // or CULL_FRAGMENT_NV.
    Invalid,
    Float, // DOT_PRODUCT_NV's
    UnsignedRGBA,
    SignedRGBA,
    MixedRGBA, // SIGNED_RGB_UNSIGNED_ALPHA_NV
    UnsignedHilo,
    SignedHilo,
    Offset, // DSDT formats: neither RGBA nor HILO
};

// The default answers for kCube but would take kNoTarget too, so callers sort that out before they
// examine a texture.
GLenum TargetEnum(Target t) {
    switch (t) {
    case k1D:
        return GL_TEXTURE_1D;
    case k2D:
        return GL_TEXTURE_2D;
    case k3D:
        return GL_TEXTURE_3D;
    case kRect:
        return GL_TEXTURE_RECTANGLE_NV;
    default:
        return GL_TEXTURE_CUBE_MAP_ARB;
    }
}

GLenum BindingEnum(Target t) {
    switch (t) {
    case k1D:
        return GL_TEXTURE_BINDING_1D;
    case k2D:
        return GL_TEXTURE_BINDING_2D;
    case k3D:
        return GL_TEXTURE_BINDING_3D;
    case kRect:
        return GL_TEXTURE_BINDING_RECTANGLE_NV;
    default:
        return GL_TEXTURE_BINDING_CUBE_MAP_ARB;
    }
}

// What the stage's texture is: complete or not, and how it is stored.
struct Texture {
    // Set last in Examine: each early return there leaves it false and the format fields at their
    // defaults.
    bool complete = false;
    FormatInfo format;        // base Conventional for the host's own formats
    GLint internalFormat = 0; // the application's (the host's own for its formats)
};

// The base format of a texture the host stores as it is, for the shaders' mapping of its
// components and the texture environment.
BaseFormat HostBase(GLint format) {
    switch (format) {
    case GL_ALPHA:
    case GL_ALPHA4:
    case GL_ALPHA8:
    case GL_ALPHA12:
    case GL_ALPHA16:
        return BaseFormat::Alpha;
    // GL 1.0's component counts are internal formats as well: 1, 2 and 3 are listed with their
    // base formats, and 4 reaches the default.
    case 1:
    case GL_LUMINANCE:
    case GL_LUMINANCE4:
    case GL_LUMINANCE8:
    case GL_LUMINANCE12:
    case GL_LUMINANCE16:
    // Depth textures read as luminance, which is the initial DEPTH_TEXTURE_MODE.
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
        return BaseFormat::Luminance;
    case 2:
    case GL_LUMINANCE_ALPHA:
    case GL_LUMINANCE4_ALPHA4:
    case GL_LUMINANCE6_ALPHA2:
    case GL_LUMINANCE8_ALPHA8:
    case GL_LUMINANCE12_ALPHA4:
    case GL_LUMINANCE12_ALPHA12:
    case GL_LUMINANCE16_ALPHA16:
        return BaseFormat::LuminanceAlpha;
    case GL_INTENSITY:
    case GL_INTENSITY4:
    case GL_INTENSITY8:
    case GL_INTENSITY12:
    case GL_INTENSITY16:
        return BaseFormat::Intensity;
    case 3:
    case GL_RGB:
    case GL_R3_G3_B2:
    case GL_RGB4:
    case GL_RGB5:
    case GL_RGB8:
    case GL_RGB10:
    case GL_RGB12:
    case GL_RGB16:
        return BaseFormat::Rgb;
    default:
        return BaseFormat::Rgba;
    }
}

// Only a conventional texture needs its internal format looked at; a converted one names its base
// in the format info. Bases without a counterpart here, HILO and DSDT among them, count as Rgba.
BaseFormat ShaderBaseFormat(const Texture& t) {
    switch (t.format.base) {
    case ShaderBase::Conventional:
        return HostBase(t.internalFormat);
    case ShaderBase::Alpha:
        return BaseFormat::Alpha;
    case ShaderBase::Luminance:
        return BaseFormat::Luminance;
    case ShaderBase::LuminanceAlpha:
        return BaseFormat::LuminanceAlpha;
    case ShaderBase::Intensity:
        return BaseFormat::Intensity;
    case ShaderBase::RGB:
        return BaseFormat::Rgb;
    default:
        return BaseFormat::Rgba;
    }
}

// The fallback to Modulate matters in Consistency only: ConventionalKey gives up its whole key
// when the mode is none of these five.
EnvMode ModeOf(GLint mode) {
    switch (mode) {
    case GL_REPLACE:
        return EnvMode::Replace;
    case GL_DECAL:
        return EnvMode::Decal;
    case GL_BLEND:
        return EnvMode::Blend;
    case GL_ADD:
        return EnvMode::Add;
    default:
        return EnvMode::Modulate;
    }
}

// Sizes include the border on both sides, so users subtract 2 * border for the interior. Zero
// sizes mean there is no image, which Examine takes as incomplete.
struct LevelFacts {
    GLint width = 0, height = 0, depth = 0, border = 0, format = 0;
};

// Gives one image's facts from the port's records, or from the host when no record exists. The
// host is asked by target and not by `name`, so the texture must be bound on the active unit when
// this is called.
LevelFacts Level(const State& state, GLuint name, GLenum image, GLint level, bool threeD) {
    LevelFacts f;
    {
        // The block limits the lock to the lookup: the fields are copied out under it, and the
        // host is queried after it is released.
        std::lock_guard<Mutex> lock(state.shared->mutex);
        const auto& records = ImageRecords(state);
        // A record comes before the host's answer because it holds the format the application
        // asked for, where the host would name the one it stores.
        const auto it = records.find(ImageId{name, image, level});
        if (it != records.end()) {
            f.width = it->second.width;
            f.height = it->second.height;
            f.depth = it->second.depth;
            f.border = it->second.border;
            f.format = it->second.internalFormat;
            return f;
        }
    }
    const HostGL& h = Host();
    h.GetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &f.width);
    h.GetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &f.height);
    // For other targets depth stays 0, and Examine compares it only for 3D textures.
    if (threeD)
        h.GetTexLevelParameteriv(image, level, GL_TEXTURE_DEPTH, &f.depth);
    h.GetTexLevelParameteriv(image, level, GL_TEXTURE_BORDER, &f.border);
    h.GetTexLevelParameteriv(image, level, GL_TEXTURE_INTERNAL_FORMAT, &f.format);
    return f;
}

// The texture bound to `target` of the active unit, as the GL's completeness rules find it.
Texture Examine(const State& state, Target target) {
    Texture t;
    const GLenum name = TargetEnum(target);
    GLint bound = 0;
    Host().GetIntegerv(BindingEnum(target), &bound);
    // GL's initial values, kept on a host before 1.2, where these two parameters do not exist and
    // asking for them would raise an error.
    GLint base = 0, max = 1000;
    if (state.hostVersion12) {
        Host().GetTexParameteriv(name, GL_TEXTURE_BASE_LEVEL, &base);
        Host().GetTexParameteriv(name, GL_TEXTURE_MAX_LEVEL, &max);
    }
    GLint minFilter = GL_NEAREST;
    Host().GetTexParameteriv(name, GL_TEXTURE_MIN_FILTER, &minFilter);
    // The other minifying filters read mipmaps and so need the whole chain; with these two the
    // base level is enough.
    const bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    const bool threeD = target == k3D;
    const int faces = target == kCube ? 6 : 1;
    LevelFacts first;
    for (int face = 0; face < faces; ++face) {
        const GLenum image =
            target == kCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + GLenum(face) : name;
        const LevelFacts f = Level(state, GLuint(bound), image, base, threeD);
        // No image at the base level: incomplete whatever the filter.
        if (f.width <= 0 || f.height <= 0 || (threeD && f.depth <= 0))
            return t;
        if (face == 0) {
            first = f;
            // Squareness is tested on the first face alone, as the others must then match its
            // width and height.
            if (target == kCube && f.width != f.height)
                return t;
        } else if (f.width != first.width || f.height != first.height || f.format != first.format ||
                   f.border != first.border) {
            return t;
        }
        if (!mipmapped || base > max)
            continue;
        // The chain halves the interior, not the bordered size: a 66 wide image with border 1 has
        // an interior of 64, so the next level must be 32 + 2 = 34 wide.
        GLint w = f.width - 2 * f.border, hgt = f.height - 2 * f.border,
              d = threeD ? f.depth - 2 * f.border : 1;
        // Each size halves, rounding down, and stays at 1 once there. An 8x2 base needs 4x1, 2x1
        // and 1x1, after which the loop ends; a smaller `max` ends it sooner.
        for (GLint level = base + 1; level <= max && (w > 1 || hgt > 1 || d > 1); ++level) {
            w = w > 1 ? w / 2 : 1;
            hgt = hgt > 1 ? hgt / 2 : 1;
            d = d > 1 ? d / 2 : 1;
            const LevelFacts m = Level(state, GLuint(bound), image, level, threeD);
            // Format and border must match the base level's too, not just the size.
            if (m.width - 2 * m.border != w || m.height - 2 * m.border != hgt ||
                (threeD && m.depth - 2 * m.border != d) || m.format != f.format ||
                m.border != f.border) {
                return t;
            }
        }
    }
    // Reached only when every face has passed. The faces agree on format by now, so the first one
    // speaks for the whole texture.
    t.complete = true;
    t.format = InternalFormatInfo(first.format);
    t.internalFormat = first.format;
    return t;
}

Result TextureResult(const FormatInfo& f) {
    switch (f.storage) {
    case Storage::Conventional:
        return Result::UnsignedRGBA;
    case Storage::Signed: {
        const int n = f.hostComponents;
        // One bit for each host component. Three components give 7, so a signed mask of 7 is fully
        // signed; with four the full mask is 15, and 7 then means signed RGB with an unsigned
        // alpha.
        const uint8_t all = uint8_t((1u << n) - 1);
        return f.hostSignedMask == all ? Result::SignedRGBA : Result::MixedRGBA;
    }
    case Storage::Hilo:
        return Result::UnsignedHilo;
    case Storage::SignedHilo:
        return Result::SignedHilo;
    default:
        return Result::Offset;
    }
}

// The scaling operations need a magnitude beside the offsets, so plain DSDT does not serve them;
// the unscaled ones ignore the magnitude and take all three bases.
bool IsOffsetBase(const FormatInfo& f, bool scaled) {
    if (scaled)
        return f.base == ShaderBase::DsdtMag || f.base == ShaderBase::DsdtMagIntensity;
    return f.base == ShaderBase::Dsdt || f.base == ShaderBase::DsdtMag ||
           f.base == ShaderBase::DsdtMagIntensity;
}

// Turns down Float, mixed-sign, DSDT and Invalid results. As an inconsistent or later stage shows
// up as Invalid, this test also covers the previous input being usable at all.
bool DotProductInput(Result r) {
    return r == Result::UnsignedHilo || r == Result::SignedHilo || r == Result::SignedRGBA ||
           r == Result::UnsignedRGBA;
}

// The first pass of Consistency fills in operation, texture and sampled, the second consistent and
// result. Until a stage is judged its `consistent` is still true, so it says nothing about stages
// further on.
struct StageFacts {
    GLenum operation = GL_NONE;
    bool consistent = true;
    Result result = Result::Invalid;
    Texture texture;
    bool sampled = false;
};

} // namespace

// Writes the key and also state.consistent for each unit. The host's active unit may change on the
// way but is put back before the stages are judged.
void Consistency(State& state, int activeUnit, bool combiners, ProgramKey* key) {
    *key = ProgramKey{};
    key->enabled = state.enabled;
    const int units = state.units;
    StageFacts stage[kMaxUnits];
    // The textures, asked with each unit active in turn; the active unit is put back.
    const HostGL& h = Host();
    GLint active = GL_TEXTURE0_ARB + GLenum(activeUnit);
    // A negative activeUnit means the caller does not know it, so the host is asked what to
    // restore.
    if (activeUnit < 0)
        h.GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    bool switched = false;
    // Without the combiners, each unit's texture environment applies to its result.
    const bool environment = state.enabled && !combiners;
    EnvMode modes[kMaxUnits] = {};
    for (int u = 0; u < units; ++u) {
        stage[u].operation = state.unit[u].operation;
        const OperationInfo& info = Info(stage[u].operation);
        // On a host without rectangle textures such a stage is never sampled, which makes it
        // inconsistent in the second pass.
        const bool sample =
            info.target != kNoTarget && (info.target != kRect || state.hostRectangle);
        // A unit that samples nothing is still visited when its environment mode is needed, since
        // that too is asked of the active unit.
        if (!sample && !(environment && u < kStages))
            continue;
        Procs().ActiveTexture(GL_TEXTURE0_ARB + GLenum(u));
        switched = true;
        if (environment && u < kStages) {
            GLint mode = GL_MODULATE;
            Host().GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            // The port keeps NONE in envNone, and it wins over whatever mode the host reports.
            modes[u] = state.envNone[u] ? EnvMode::None : ModeOf(mode);
        }
        if (!sample)
            continue;
        stage[u].texture = Examine(state, info.target);
        stage[u].sampled = true;
    }
    if (switched)
        Procs().ActiveTexture(GLenum(active));
    // Both lookups accept indices out of range, so the rules below can name u - 1, u - 2 or u + 1
    // freely. For stage 0, op(-1) is 0 and ok(-1) is false, and a rule that needs an earlier dot
    // product fails by itself.
    const auto op = [&](int i) { return i >= 0 && i < units ? stage[i].operation : GLenum(0); };
    const auto ok = [&](int i) { return i >= 0 && i < units && stage[i].consistent; };
    bool depthReplaced = false; // by a consistent stage before this one
    // Must run upward: each stage reads the `consistent` and `result` of earlier ones, which are
    // final by then.
    for (int u = 0; u < units; ++u) {
        StageFacts& s = stage[u];
        const UnitState& unit = state.unit[u];
        const OperationInfo& info = Info(s.operation);
        const int prev = int(unit.previous - GL_TEXTURE0_ARB);
        // Only an earlier, consistent stage can be an input; a stage naming itself or a later one
        // sees Invalid.
        const bool prevOk = prev >= 0 && prev < u && ok(prev);
        const Result prevResult = prevOk ? stage[prev].result : Result::Invalid;
        // Null unless the previous stage looked up a texture itself, so a rule on the texture's
        // format cannot be met by PASS_THROUGH_NV, for instance.
        const FormatInfo* prevTexture =
            prevOk && stage[prev].sampled ? &stage[prev].texture.format : nullptr;
        bool consistent = true;
        // The starting verdict; the cases below only narrow it with &=, so none can rescue a stage
        // whose texture is missing or incomplete.
        if (info.target != kNoTarget)
            consistent = s.sampled && s.texture.complete;
        switch (s.operation) {
        case GL_OFFSET_TEXTURE_2D_NV:
        case GL_OFFSET_TEXTURE_RECTANGLE_NV:
        case GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV:
        case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV:
            consistent &= prevTexture != nullptr && IsOffsetBase(*prevTexture, false);
            break;
        case GL_OFFSET_TEXTURE_2D_SCALE_NV:
        case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV:
        case GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV:
        case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV:
            // The scale is applied to this stage's own lookup, hence the second demand: its
            // texture must be unsigned RGBA, not just the previous one DSDT with magnitude.
            consistent &= prevTexture != nullptr && IsOffsetBase(*prevTexture, true) &&
                          TextureResult(s.texture.format) == Result::UnsignedRGBA;
            break;
        case GL_OFFSET_HILO_TEXTURE_2D_NV:
        case GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV:
        case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV:
        case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV:
            // The offsets are signed: an unsigned HILO texture gives none.
            consistent &= prevTexture != nullptr && prevTexture->base == ShaderBase::Hilo &&
                          prevResult == Result::SignedHilo;
            break;
        case GL_DEPENDENT_HILO_TEXTURE_2D_NV:
            // Coordinates in [0, 1]: the unsigned HILO result only.
            consistent &= prevTexture != nullptr && prevTexture->base == ShaderBase::Hilo &&
                          prevResult == Result::UnsignedHilo;
            break;
        case GL_DEPENDENT_AR_TEXTURE_2D_NV:
        case GL_DEPENDENT_GB_TEXTURE_2D_NV:
            // Tests the result and not the texture, so an unsigned RGBA colour from
            // PASS_THROUGH_NV serves as well as a looked-up one.
            consistent &= prevResult == Result::UnsignedRGBA;
            break;
        case GL_DEPENDENT_RGB_TEXTURE_3D_NV:
            consistent &= prevResult == Result::UnsignedRGBA;
            break;
        case GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV: // signed RGB components are allowed
            consistent &= prevResult == Result::UnsignedRGBA || prevResult == Result::SignedRGBA ||
                          prevResult == Result::MixedRGBA;
            break;
        case GL_DOT_PRODUCT_NV:
        case GL_DOT_PRODUCT_PASS_THROUGH_NV:
        case GL_DOT_PRODUCT_TEXTURE_1D_NV:
            consistent &= DotProductInput(prevResult);
            break;
        case GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV:
            // One depth replace a fragment: not after a consistent one.
            consistent &= DotProductInput(prevResult) && !depthReplaced;
            break;
        case GL_DOT_PRODUCT_TEXTURE_2D_NV:
        case GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV:
            // Two coordinates take two dot products: the one at u - 1 and this stage's own. With
            // this operation in stage 2, stage 1 must be a consistent DOT_PRODUCT_NV.
            consistent &=
                DotProductInput(prevResult) && op(u - 1) == GL_DOT_PRODUCT_NV && ok(u - 1);
            break;
        case GL_DOT_PRODUCT_DEPTH_REPLACE_NV:
            consistent &= DotProductInput(prevResult) && op(u - 1) == GL_DOT_PRODUCT_NV &&
                          ok(u - 1) && !depthReplaced;
            break;
        case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
        case GL_DOT_PRODUCT_TEXTURE_3D_NV:
            // Three coordinates: the dot products of u - 2 and u - 1 come before this stage's own,
            // so this cannot succeed before stage 2.
            consistent &= DotProductInput(prevResult) && op(u - 1) == GL_DOT_PRODUCT_NV &&
                          ok(u - 1) && op(u - 2) == GL_DOT_PRODUCT_NV && ok(u - 2);
            break;
        case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
        case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
            // The middle stage may be a diffuse cube map instead of a plain dot product, as it
            // computes a dot product besides its own lookup.
            consistent &= DotProductInput(prevResult) &&
                          (op(u - 1) == GL_DOT_PRODUCT_NV ||
                           op(u - 1) == GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV) &&
                          ok(u - 1) && op(u - 2) == GL_DOT_PRODUCT_NV && ok(u - 2);
            // Bears on a diffuse cube map at u - 1, whose colour could pass as an input; a
            // DOT_PRODUCT_NV there gives Float, which DotProductInput has already refused.
            if (s.operation == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV)
                consistent &= prev != u - 1;
            break;
        case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
            // The one rule that looks ahead. It tests only the next stage's operation, because
            // that stage has not been judged yet.
            consistent &= DotProductInput(prevResult) && op(u - 1) == GL_DOT_PRODUCT_NV &&
                          ok(u - 1) &&
                          (op(u + 1) == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ||
                           op(u + 1) == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV);
            break;
        default:
            break;
        }
        // Stages past the program's are not carried out: they count as inconsistent.
        if (u >= kStages && s.operation != GL_NONE)
            consistent = false;
        s.consistent = consistent;
        // Only a consistent depth replace counts, so one that failed does not bar a later stage
        // from replacing depth.
        if (consistent && (s.operation == GL_DOT_PRODUCT_DEPTH_REPLACE_NV ||
                           s.operation == GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV))
            depthReplaced = true;
        // The result a later stage sees.
        if (!consistent) {
            s.result = Result::Invalid; // it operates as NONE
        } else {
            switch (s.operation) {
            case GL_NONE:
            case GL_CULL_FRAGMENT_NV:
            case GL_DOT_PRODUCT_DEPTH_REPLACE_NV:
            case GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV:
                s.result = Result::Invalid;
                break;
            case GL_DOT_PRODUCT_NV:
                s.result = Result::Float;
                break;
            case GL_PASS_THROUGH_NV:
            case GL_DOT_PRODUCT_PASS_THROUGH_NV:
            case GL_OFFSET_TEXTURE_2D_SCALE_NV:
            case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV:
            case GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV:
            case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV:
                s.result = Result::UnsignedRGBA;
                break;
            default:
                // What is left is mainly the operations that sample, whose result follows from how
                // their texture is stored.
                s.result = TextureResult(s.texture.format);
                break;
            }
        }
        // Recorded before the skip below, so units past the program's stages get their verdict
        // too, though they have no place in the key.
        state.consistent[u] = consistent;
        if (u >= kStages)
            continue;
        StageKey& k = key->stages[u];
        if (!state.enabled)
            continue;
        k.op = consistent ? info.op : Op::None;
        if (consistent && s.sampled) {
            k.storage = s.texture.format.storage;
            k.signedMask = s.texture.format.signedMask;
        }
        // An input outside the program's stages is stored as 0, which keeps the field a valid
        // stage index.
        k.previous = uint8_t(prev >= 0 && prev < kStages ? prev : 0);
        for (int i = 0; i < 4; ++i) {
            // One bit for each coordinate, set for GEQUAL and clear otherwise: GEQUAL on the first
            // and last gives 1 + 8 = 9.
            if (unit.cullModes[i] == GL_GEQUAL)
                k.cullModes |= uint8_t(1u << i);
        }
        k.expandNormal = unit.dotMapping == GL_EXPAND_NORMAL_NV;
        k.forceBlueToOne = unit.dotMapping == GL_FORCE_BLUE_TO_ONE_NV;
        k.envMode = modes[u];
        if (consistent && s.sampled)
            k.base = ShaderBaseFormat(s.texture);
        // The program has to know how the previous texels are stored to read them back; without a
        // sampled input these fields keep their defaults.
        if (prevTexture != nullptr) {
            k.previousStorage = prevTexture->storage;
            k.previousSignedMask = prevTexture->signedMask;
        }
    }
    // Units the context does not have are reported as consistent, so no stale value is left in the
    // array.
    for (int u = units; u < kMaxUnits; ++u)
        state.consistent[u] = true;
    if (environment && state.hostVersion12) {
        GLint control = GL_SINGLE_COLOR;
        // Separate specular comes from lighting, so with lighting off the colour control has no
        // say and stays at single colour.
        if (Host().IsEnabled(GL_LIGHTING))
            Host().GetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
        key->colourSum =
            Host().IsEnabled(GL_COLOR_SUM) == GL_TRUE || control == GL_SEPARATE_SPECULAR_COLOR;
    }
}

namespace {

// TEXTURE_SHADER_NV off: each unit's conventional lookup, where a unit the program must carry
// out holds a converted texture (else the key is all defaults).
void ConventionalKey(State& state, int activeUnit, bool combiners, ProgramKey* key) {
    *key = ProgramKey{};
    const HostGL& h = Host();
    GLint active = GL_TEXTURE0_ARB + GLenum(activeUnit);
    if (activeUnit < 0)
        h.GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    // Set when at least one complete texture is stored converted; without one the host's fixed
    // function can do the work and the key is dropped.
    bool converted = false;
    // The program stands in for the host's fixed function only where it carries out all of
    // it: the host's own modes past GL 1.1's and units past the program's stay the host's.
    bool foreign = false;
    for (int u = 0; u < state.units && !foreign; ++u) {
        Procs().ActiveTexture(GL_TEXTURE0_ARB + GLenum(u));
        // When several targets are enabled the GL uses the first of cube map, rectangle, 3D, 2D
        // and 1D, so the tests go in that order.
        Target target = kNoTarget;
        if (h.IsEnabled(GL_TEXTURE_CUBE_MAP_ARB))
            target = kCube;
        else if (state.hostRectangle && h.IsEnabled(GL_TEXTURE_RECTANGLE_NV))
            target = kRect;
        else if (state.hostVersion12 && h.IsEnabled(GL_TEXTURE_3D))
            target = k3D;
        else if (h.IsEnabled(GL_TEXTURE_2D))
            target = k2D;
        else if (h.IsEnabled(GL_TEXTURE_1D))
            target = k1D;
        if (target == kNoTarget)
            continue; // the unit passes its colour on
        if (u >= kStages) {
            // Without the combiners an enabled unit out of the program's reach rules the program
            // out altogether. With them it is passed over.
            foreign = !combiners;
            continue;
        }
        // An incomplete texture: as if the unit's texturing were off.
        const Texture t = Examine(state, target);
        if (!t.complete)
            continue;
        converted |= t.format.storage != Storage::Conventional;
        StageKey& k = key->stages[u];
        if (combiners) {
            // The combiners look up the host's own formats themselves.
            if (t.format.storage == Storage::Conventional)
                continue;
        } else if (state.envNone[u]) {
            k.envMode = EnvMode::None;
        } else {
            GLint mode = GL_MODULATE;
            h.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            // The loop stops once this is true. The key may be half filled by then, but it is
            // wiped below.
            foreign = mode != GL_MODULATE && mode != GL_REPLACE && mode != GL_DECAL &&
                      mode != GL_BLEND && mode != GL_ADD;
            k.envMode = ModeOf(mode);
        }
        // Indexed by Target, so the order must follow that enum: kRect is 4 and picks
        // TextureRectangle. The first slot stands for kNoTarget, which has already been skipped.
        const Op ops[] = {Op{},          Op::Texture1D,        Op::Texture2D,
                          Op::Texture3D, Op::TextureRectangle, Op::TextureCube};
        k.op = ops[target];
        k.storage = t.format.storage;
        k.signedMask = t.format.signedMask;
        k.base = ShaderBaseFormat(t);
    }
    // Restored without a test, as this loop makes units active from the first one on.
    Procs().ActiveTexture(GLenum(active));
    // The program is all or nothing: with no converted texture it is not needed, and with a
    // foreign unit or mode it cannot replace the host's work, so the stages filled so far are
    // cleared.
    if (!converted || foreign) {
        *key = ProgramKey{};
        return;
    }
    key->conventional = true;
    // Only ever set here, never cleared, so it tells that such a key has been made at some time
    // and not that one is in use now.
    state.flags->conventionalKeyed = true;
    if (!combiners && state.hostVersion12) {
        GLint control = GL_SINGLE_COLOR;
        if (h.IsEnabled(GL_LIGHTING))
            h.GetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
        key->colourSum =
            h.IsEnabled(GL_COLOR_SUM) == GL_TRUE || control == GL_SEPARATE_SPECULAR_COLOR;
    }
}

} // namespace

// The entry point for making the key. The relaxed load of imagesConverted orders nothing else; the
// image records themselves are read under the shared mutex in Level.
void MakeKey(State& state, int activeUnit, bool combiners, ProgramKey* key) {
    if (state.enabled) {
        Consistency(state, activeUnit, combiners, key);
    } else if (state.flags->imagesConverted.load(std::memory_order_relaxed)) {
        ConventionalKey(state, activeUnit, combiners, key);
    } else {
        *key = ProgramKey{};
        // Leaves keyDirty as it was, unlike the two paths above, so this default key is not marked
        // as settled while imagesConverted may still become true.
        return;
    }
    state.keyDirty = false;
}

} // namespace nvgl::ts
