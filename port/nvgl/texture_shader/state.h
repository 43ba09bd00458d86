// What the texture shader extensions keep per context, shared by the hooks, the entry points,
// the format conversions and the consistency rules.
#ifndef LUMIVANE_NVGL_TEXTURE_SHADER_STATE_H
#define LUMIVANE_NVGL_TEXTURE_SHADER_STATE_H

#include "nvgl/core/core.h"
#include "nvgl/texture_shader/hooks.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace nvgl::ts {

// The most texture units a context has (the combiners' texture registers).
constexpr int kMaxUnits = 8;

// One unit's shader state as TexEnv sets it, with the texts' initial values.
struct UnitState {
    GLenum operation = GL_NONE;
    GLenum cullModes[4] = {GL_GEQUAL, GL_GEQUAL, GL_GEQUAL, GL_GEQUAL};
    GLenum dotMapping = GL_UNSIGNED_IDENTITY_NV; // RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV
    GLenum previous = GL_TEXTURE0_ARB;           // PREVIOUS_TEXTURE_INPUT_NV
    UnitConstants constants;                     // offset matrix, scale, bias, const eye
};

// The HILO and DSDT pixel transfer scales and biases, in the order hi, lo, ds, dt, mag, vib.
enum TransferComponent { kHi, kLo, kDs, kDt, kMag, kVib, kTransferComponents };
struct PixelTransferState {
    float scale[kTransferComponents] = {1, 1, 1, 1, 1, 1};
    float bias[kTransferComponents] = {0, 0, 0, 0, 0, 0};
};

// The application's format of one texture image the port stores converted: what the queries
// answer and what the program decodes. Images of conventional formats are not recorded.
struct ImageFormat {
    GLint internalFormat = 0; // as the application gave it
    GLsizei width = 0, height = 0, depth = 0;
    GLint border = 0;
};
// (texture name, image target (a cube face's own), level)
using ImageId = std::tuple<GLuint, GLenum, GLint>;

struct State {
    Level level = kNone;
    int units = 0;        // texture units of the context
    bool enabled = false; // TEXTURE_SHADER_NV
    bool everEnabled = false;
    UnitState unit[kMaxUnits];
    PixelTransferState transfer;

    struct Saved {
        GLbitfield mask;
        bool enabled;
        UnitState unit[kMaxUnits];
        PixelTransferState transfer;
    };
    std::vector<Saved> stack; // reserved deeper than any host's stack: pushes never allocate

    // Converted images, by texture object and image.
    std::map<ImageId, ImageFormat> images;

    // Draw-time work: the key is made again, the constants are sent again.
    bool keyDirty = true;
    uint32_t constantsDirty = ~0u; // bit per unit
    GLuint constantsFor = 0;       // program whose locals hold the units' constants
    ProgramKey lastKey{};
    // SHADER_CONSISTENT_NV per unit, as the last key found it (or asked for).
    bool consistent[kMaxUnits] = {true, true, true, true, true, true, true, true};
};

// The state of the current context, or null when it does not emulate the texture shaders.
State* Current();

// --- formats.cpp ---

// What the application's internal format is, when it is one of the texture shaders' formats.
enum class BaseFormat : uint8_t {
    Conventional, // not one of the texture shaders' own
    Alpha,
    Luminance,
    LuminanceAlpha,
    Intensity,
    RGB,
    RGBA,
    Hilo,
    Dsdt,
    DsdtMag,
    DsdtMagIntensity,
};
struct FormatInfo {
    BaseFormat base = BaseFormat::Conventional;
    Storage storage = Storage::Conventional;
    uint8_t signedMask = 0;  // signed components, by sampled register (r, g, b, a)
    bool signedHilo = false; // for Hilo
    GLenum hostInternal = 0; // the host's internal format
    GLenum hostFormat = 0;   // and the external format the port uploads it in
    int hostComponents = 0;
    Level level = kShader1; // the extension that adds it
    // Sizes the queries answer: r, g, b, a, l, i, hi, lo, ds, dt, mag.
    uint8_t sizes[11] = {};
};
// The texture shaders' internal formats (signed colour, HILO, DSDT); base Conventional
// otherwise.
FormatInfo InternalFormatInfo(GLint internalFormat);
// A format or type only the texture shaders accept (HILO_NV ... DSDT_MAG_VIB_NV, the S8 types).
bool IsShaderExternalFormat(GLenum format);
bool IsShaderType(GLenum type);

// Whether an upload names anything of the texture shaders': the one compare the core makes
// before passing an upload on. Ranges: the internal formats and external formats lie in
// 0x86DA..0x870D and 0x885E..0x885F, the types at 0x86DA and 0x86DB.
inline bool TouchesShaderFormats(GLint internalFormat, GLenum format, GLenum type) {
    return GLuint(internalFormat - 0x86DA) <= 0x870D - 0x86DA ||
           GLuint(internalFormat - 0x885E) <= 1 || GLuint(format - 0x86F4) <= 3 ||
           GLuint(type - 0x86DA) <= 1;
}

// Converts the application's pixels (format, type, under the host's unpack state) to the
// host storage of `info`: hostComponents 16-bit values per texel, width * height * depth
// texels. False with the error raised when the combination is refused; pixels null leaves
// `out` empty. Throws std::bad_alloc when memory runs out.
bool ConvertUpload(const State& state, const FormatInfo& info, GLsizei width, GLsizei height,
                   GLsizei depth, GLenum format, GLenum type, const void* pixels,
                   std::vector<uint16_t>& out);
// The reverse, for glGetTexImage: host texels (hostComponents floats each) back into the
// application's format and type under the host's pack state.
bool ConvertDownload(const FormatInfo& info, GLsizei width, GLsizei height, GLsizei depth,
                     GLenum format, GLenum type, const float* texels, void* pixels);
// The error an upload of format and type into internalFormat raises (GL_NO_ERROR if none),
// by the texts' rules on HILO / DSDT formats and the packed S8 types.
GLenum UploadError(const State& state, GLint internalFormat, GLenum format, GLenum type);

// --- consistency.cpp ---

// The shader stages after the consistency rules, from the state and the textures bound.
void Consistency(Context& c, State& state, ProgramKey* key);

} // namespace nvgl::ts

#endif
