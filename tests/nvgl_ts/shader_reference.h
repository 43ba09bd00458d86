// The texture shader operations evaluated on the CPU from their published definitions, one
// fragment at a time: what each unit's RGBA result is, whether the fragment is culled, what
// its depth becomes, and the texture environment applied to the results.
#ifndef LUMIVANE_TESTS_NVGL_TS_SHADER_REFERENCE_H
#define LUMIVANE_TESTS_NVGL_TS_SHADER_REFERENCE_H

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <vector>

namespace nvgl_test {

using Vec4 = std::array<float, 4>;
constexpr int kShaderUnits = 4;

// A texture as the application specified it: its internal format (a conventional one or one
// of the texts') and its texels, each holding the format's own components in their order
// (r g b a; l a; i; a; hi lo; ds dt mag vib). Sampled with CLAMP_TO_EDGE.
struct ShaderTexture {
    GLenum target = 0; // GL_TEXTURE_1D, _2D, _3D, _RECTANGLE_NV or _CUBE_MAP_ARB
    GLenum internalFormat = GL_RGBA8;
    int width = 1, height = 1, depth = 1; // a cube map has 6 faces of width x height
    std::vector<Vec4> texels;             // x fastest, then y, then z (or the face)
    bool linear = false;                  // LINEAR instead of NEAREST (2D and rectangle textures)
    // CLAMP_TO_BORDER instead of CLAMP_TO_EDGE, with these TEXTURE_BORDER_VALUES_NV (an RGBA
    // colour, (hi, lo), or (ds, dt, mag, vib) as the format has it); NEAREST 2D textures.
    bool border = false;
    Vec4 borderValues{0, 0, 0, 0};
};

// What the texts say of an internal format.
enum class FormatType { Rgba, Hilo, Offset };
struct FormatInfo {
    GLenum base;      // GL_RGBA, GL_RGB, GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA,
                      // GL_INTENSITY, GL_HILO_NV, GL_DSDT_NV, GL_DSDT_MAG_NV,
                      // GL_DSDT_MAG_INTENSITY_NV
    FormatType type;  // DSDT_MAG_INTENSITY counts as Offset here
    int components;   // how many a texel holds
    bool signedAt[4]; // per component, in the texel's order
};
FormatInfo Describe(GLenum internalFormat);

struct ShaderStage {
    GLenum operation = GL_NONE;
    GLenum cullModes[4] = {GL_GEQUAL, GL_GEQUAL, GL_GEQUAL, GL_GEQUAL};
    GLenum mapping = GL_UNSIGNED_IDENTITY_NV; // RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV
    int previous = 0;                         // PREVIOUS_TEXTURE_INPUT_NV as a unit
    float offsetMatrix[4] = {1, 0, 0, 1};     // a1 a2 a3 a4
    float offsetScale = 1, offsetBias = 0;
    float constEye[3] = {0, 0, -1};
    ShaderTexture texture; // the unit's texture on the target the operation reads
};

struct ShaderFragment {
    Vec4 texCoord[kShaderUnits] = {};
    float depth = 0.5f;
    float nearValue = 0, farValue = 1; // the depth range
};

struct ShaderOutcome {
    Vec4 rgba[kShaderUnits] = {}; // each unit's texture unit RGBA result
    bool killed = false;
    bool depthReplaced = false;
    float depth = 0;
    // A lookup at a texel's or a face's edge, or a comparison at its threshold: a host may
    // fall either way, so the fragment proves nothing.
    bool ambiguous = false;
};

// The stages of a consistent configuration, on one fragment.
ShaderOutcome EvaluateShaders(const ShaderStage stages[kShaderUnits], const ShaderFragment& f);

// TEXTURE_SHADER_NV disabled: each unit's conventional lookup of its stage's texture, on the
// texture's target, as the texture environment and the combiners' texture registers take it
// (signed components in [-1, 1]; HILO, DSDT and DSDT_MAG groups (0, 0, 0, 0); the vibrance of
// DSDT_MAG_INTENSITY as an intensity). The stages' operations are not read.
ShaderOutcome EvaluateConventional(const ShaderStage stages[kShaderUnits], const ShaderFragment& f);

// The texture environment (GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD or GL_NONE per
// unit) on the shaders' results, then colour sum (the primary and, when on, the secondary
// colour) as the fixed path does it.
Vec4 EvaluateEnvironment(const ShaderStage stages[kShaderUnits], const ShaderOutcome& outcome,
                         const GLenum modes[kShaderUnits], const Vec4 envColours[kShaderUnits],
                         const Vec4& primary, const Vec4& secondary, bool colourSum);

} // namespace nvgl_test

#endif
