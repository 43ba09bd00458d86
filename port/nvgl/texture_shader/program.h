// The texture shader stages inside the combiners' ARB fragment program: the key (every piece
// of shader state the program text depends on), where the per-unit float state lives among
// the program locals, and the generator of the stages' instructions.
//
// The float state (offset matrix, scale, bias, constant eye) is not in the key: it is in
// program locals, so changing it compiles nothing. Locals belong to a program object, so they
// are sent again whenever the bound combiner program changes, as the constant colours are.
#ifndef LUMIVANE_NVGL_TEXTURE_SHADER_PROGRAM_H
#define LUMIVANE_NVGL_TEXTURE_SHADER_PROGRAM_H

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <string>

// Xlib defines None as a macro; the enumerators below keep the texts' name. A file that has
// Xlib's headers before this one cannot name them; it writes Op{} for Op::None.
#pragma push_macro("None")
#undef None

namespace nvgl::ts {

constexpr int kStages = 4;

enum class Op : uint8_t {
    None,
    Texture1D,
    Texture2D,
    TextureRectangle,
    TextureCube,
    PassThrough,
    CullFragment,
    Offset2D,
    Offset2DScale,
    OffsetRectangle,
    OffsetRectangleScale,
    DependentAR,
    DependentGB,
    DotProduct,
    DotProductDepthReplace,
    DotProduct2D,
    DotProductRectangle,
    DotProductCube,
    DotProductDiffuseCube,
    DotProductReflectCube,
    DotProductConstEyeReflectCube,
    DotProduct3D,       // texture_shader2
    OffsetProjective2D, // texture_shader3 from here on
    OffsetProjective2DScale,
    OffsetProjectiveRectangle,
    OffsetProjectiveRectangleScale,
    OffsetHilo2D,
    OffsetHiloRectangle,
    OffsetHiloProjective2D,
    OffsetHiloProjectiveRectangle,
    DependentHilo2D,
    DependentRGB3D,
    DependentRGBCube,
    DotProductPassThrough,
    DotProduct1D,
    DotProductAffineDepthReplace,
    Texture3D, // texture_shader2 (after the others, so their values stay)
};

// How the host stores the texture a stage samples (see formats.cpp): the program decodes it.
enum class Storage : uint8_t {
    Conventional,
    Signed,           // 16-bit components, the ones in signedMask stored as (v + 1) / 2
    Hilo,             // LUMINANCE16_ALPHA16: hi in luminance, lo in alpha
    SignedHilo,       // the same, both stored as (v + 1) / 2
    Dsdt,             // LUMINANCE16_ALPHA16: ds, dt, both biased
    DsdtMag,          // RGB16: ds, dt biased, mag as is
    DsdtMagIntensity, // RGBA16: ds, dt biased, mag and intensity as is
};

// Bits of StageKey::signedMask and previousSignedMask.
enum SignedComponent : uint8_t { kSignedR = 1, kSignedG = 2, kSignedB = 4, kSignedA = 8 };

// The base internal format of the texture a stage samples, for the colour formats: the
// shaders' mapping of an ALPHA texture is (1, 1, 1, A), not the host's (0, 0, 0, A), whether a
// signed format's components are all signed follows from it, and the texture environment's
// function depends on it. Rgba is also right for anything the host samples as it stores it.
enum class BaseFormat : uint8_t { Rgba, Rgb, Alpha, Luminance, LuminanceAlpha, Intensity };

// TEXTURE_ENV_MODE of a unit: the combiners-off program applies it to the unit's result.
enum class EnvMode : uint8_t { Modulate, Replace, Decal, Blend, Add, None };

struct StageKey {
    Op op = Op::None; // after the consistency rules: an inconsistent stage is None
    Storage storage = Storage::Conventional; // of the texture this stage samples (if any)
    uint8_t signedMask = 0;                  // Storage::Signed: components to decode
    uint8_t previous = 0;                    // PREVIOUS_TEXTURE_INPUT_NV as a stage index
    uint8_t cullModes = 0;     // bit i set: GEQUAL for s, t, r, q (i = 0..3); clear: LESS
    bool expandNormal = false; // RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV is EXPAND_NORMAL_NV
    Storage previousStorage = Storage::Conventional; // of the previous stage's texture
    uint8_t previousSignedMask = 0;
    BaseFormat base = BaseFormat::Rgba;  // of the texture this stage samples
    bool forceBlueToOne = false;         // the mapping is FORCE_BLUE_TO_ONE_NV (texture_shader3)
    EnvMode envMode = EnvMode::Modulate; // the unit's TEXTURE_ENV_MODE (combiners off only)
};

struct ProgramKey {
    bool enabled = false; // TEXTURE_SHADER_NV
    // TEXTURE_SHADER_NV off, with textures of the stages' formats on enabled units: the stages
    // hold the units' conventional lookups (op Texture1D .. TextureCube on the enabled target
    // of highest precedence, None where nothing is looked up), so that the program reads those
    // as the application's values. Neither flag: the key is all defaults.
    bool conventional = false;
    StageKey stages[kStages];
    // Combiners off only: the fixed path's colour sum is on (COLOR_SUM, or lighting with a
    // separate specular colour), so the secondary colour is added after texturing.
    bool colourSum = false;
};
// Bytes only, so the combiners' key can hold it and still hash and compare as bytes.
static_assert(sizeof(StageKey) == 11 && sizeof(ProgramKey) == 3 + 11 * kStages,
              "the key must have no padding");
// Compared as bytes (the project builds as C++17: no defaulted comparisons).
inline bool operator==(const StageKey& a, const StageKey& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator!=(const StageKey& a, const StageKey& b) {
    return !(a == b);
}
inline bool operator==(const ProgramKey& a, const ProgramKey& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator!=(const ProgramKey& a, const ProgramKey& b) {
    return !(a == b);
}

// Program locals for the per-unit float state, after the combiners' own (0 to 17):
//   OffsetMatrixLocal(u)    (a1, a2, a3, a4): OFFSET_TEXTURE_MATRIX_NV as TexEnv takes it,
//                           column-major, so ds' = a1 ds + a3 dt and dt' = a2 ds + a4 dt
//   OffsetScaleBiasLocal(u) (OFFSET_TEXTURE_SCALE_NV, OFFSET_TEXTURE_BIAS_NV, 0, 0)
//   ConstEyeLocal(u)        (CONST_EYE_NV x, y, z, 0)
// A program names only the locals it reads.
constexpr int kFirstLocal = 18;
constexpr int OffsetMatrixLocal(int unit) {
    return kFirstLocal + 3 * unit;
}
constexpr int OffsetScaleBiasLocal(int unit) {
    return kFirstLocal + 3 * unit + 1;
}
constexpr int ConstEyeLocal(int unit) {
    return kFirstLocal + 3 * unit + 2;
}
// The host's GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB for fragment programs must reach this.
constexpr int kLocalsNeeded = kFirstLocal + 3 * kStages;

// One unit's float state, with the texts' initial values.
struct UnitConstants {
    float offsetMatrix[4] = {1, 0, 0, 1}; // a1, a2, a3, a4
    float offsetScale = 1;
    float offsetBias = 0;
    float constEye[3] = {0, 0, -1};
};
inline bool operator==(const UnitConstants& a, const UnitConstants& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator!=(const UnitConstants& a, const UnitConstants& b) {
    return !(a == b);
}

// The stages' part of the combined program.
struct StageCode {
    // Declarations and instructions, placed after the program's options and before the rest
    // of it. Every name they declare begins with "ts".
    std::string text;
    // The temporary holding each unit's RGBA result, or null where that is (0, 0, 0, 0).
    const char* rgba[kStages] = {};
    bool rgbaSigned[kStages] = {}; // the result's components may be below zero
    // How the texture environment takes the unit's result: as a texture of this base format,
    // or (envNone) with the NONE function, passing the fragment's colour through.
    BaseFormat envBase[kStages] = {};
    bool envNone[kStages] = {};
    bool writesDepth = false;
    // What the text reads of the texture coordinates: bits x, y, z, w of unit i at 4 * i.
    uint16_t texCoordsRead = 0;
};

// The stages of an enabled (or conventional) key that matter: those whose RGBA results are read
// (bit i of unitsRead: unit i's), those that cull or replace the depth, and the stages they read.
StageCode GenerateStages(const ProgramKey& key, uint32_t unitsRead = 0xF);

// Sends unit's constants to the fragment program bound on the host (through its
// glProgramLocalParameter4fvARB, `send`).
void UploadConstants(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC send, int unit,
                     const UnitConstants& constants);

} // namespace nvgl::ts

#pragma pop_macro("None")

#endif
