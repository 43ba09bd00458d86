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
#include <utility>
#include <vector>

namespace nvgl::ts {

// The most texture units a context has (the combiners' texture registers).
constexpr int kMaxUnits = 8;

// The combine parameters a unit's NONE takes on the host (COMBINE_RGB, COMBINE_ALPHA,
// SOURCE0_RGB, SOURCE0_ALPHA, OPERAND0_RGB, OPERAND0_ALPHA, RGB_SCALE, ALPHA_SCALE).
constexpr int kCombineNames = 8;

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
// (texture name, the target it is bound to: GL_TEXTURE_1D, _2D, _3D, _CUBE_MAP_ARB or
// _RECTANGLE_NV); each target has a default texture of its own under name 0.
using TextureId = std::pair<GLuint, GLenum>;

// The application's TEXTURE_BORDER_VALUES_NV of a texture object with converted images or
// values outside [0, 1], as it gave them (TEXTURE_BORDER_COLOR's clamped to [0, 1]): what the
// queries answer. The host holds them as it stores the texture's images (any other texture's
// as given).
struct BorderValues {
    float v[4] = {0, 0, 0, 0};
};

// What the stage keeps per texture object, in one place: the application's format of each
// image stored converted, and the border values of each texture with such images (or values
// outside [0, 1]).
struct TextureRecords {
    std::map<ImageId, ImageFormat> images;
    std::map<TextureId, BorderValues> borders;
};

// The texture records of the contexts that share texture objects, and those contexts' flags,
// which follow whether any image or border is kept; `mutex` guards both, as the contexts may be
// current on different threads.
struct Images {
    Mutex mutex;
    TextureRecords textures;
    std::vector<CoreFlags*> members;
};

struct State {
    rc::Combiners* combiners = nullptr; // whose program holds the stages
    CoreFlags* flags = nullptr;         // the core's copy of what it tests first
    Level level = kNone;
    int units = 0; // texture units of the context
    // What the host offers, read as the context is first met.
    bool hostRectangle = false;
    bool hostVersion12 = false;    // TEXTURE_BASE_LEVEL, 3D images, their pixel store
    bool hostPixelBuffers = false; // GL 2.1: pixel buffer objects may hold pixels
    bool enabled = false;          // TEXTURE_SHADER_NV
    bool everEnabled = false;
    UnitState unit[kMaxUnits];
    PixelTransferState transfer;

    // A texture bound at a push of the texture group, with its border values then: the host's
    // pop gives the texture its values of then.
    struct SavedBorder {
        TextureId texture{0, 0};
        bool kept = false; // these values were kept; else the host's own
        BorderValues values;
    };
    static constexpr int kBorderTargets = 5; // 1D, 2D, 3D, cube map, rectangle
    struct SavedBorders {
        int count = 0;
        SavedBorder at[kMaxUnits * kBorderTargets];
    };
    struct Saved {
        GLbitfield mask;
        bool enabled;
        UnitState unit[kMaxUnits];
        bool envNone[kMaxUnits];
        float combineKept[kMaxUnits][kCombineNames];
        PixelTransferState transfer;
        // The borders of the push are borderStack's last (taken only while images or border
        // values are kept; none kept at the push otherwise).
        bool bordersSaved = false;
    };
    std::vector<Saved> stack; // reserved deeper than any host's stack: pushes never allocate
    std::vector<SavedBorders> borderStack; // reserved as deep once first needed

    // Converted images and border values, by texture object: reached through Textures and
    // ImageRecords alone.
    Images* shared = nullptr;
    bool ownsImages = false; // made with the state, for a context that shares them with none

    // Draw-time work: the key is made again, the constants are sent again.
    bool keyDirty = true;
    uint32_t constantsDirty = ~0u; // bit per unit
    GLuint constantsFor = 0;       // program whose locals hold the units' constants
    ProgramKey lastKey{};
    // TEXTURE_ENV_MODE NONE, which the host does not know. Where the host has
    // ARB_texture_env_combine, it runs such a unit's environment as COMBINE replacing the colour
    // with the previous one, which is NONE where its own environment applies (neither the
    // combiners nor the texture shaders on); the application's values of the combine parameters
    // that takes are kept meanwhile. Elsewhere the host keeps its last mode.
    bool envNone[kMaxUnits] = {};
    bool hostCombine = false;
    float combineKept[kMaxUnits][kCombineNames] = {};
    // SHADER_CONSISTENT_NV per unit, as the last key found it (or asked for).
    bool consistent[kMaxUnits] = {true, true, true, true, true, true, true, true};
};

// The texture records, which other contexts may share: with shared->mutex held.
inline TextureRecords& Textures(State& s) {
    return s.shared->textures;
}
inline const TextureRecords& Textures(const State& s) {
    return s.shared->textures;
}
inline std::map<ImageId, ImageFormat>& ImageRecords(State& s) {
    return s.shared->textures.images;
}
inline const std::map<ImageId, ImageFormat>& ImageRecords(const State& s) {
    return s.shared->textures.images;
}

// --- formats.cpp ---

// What the application's internal format is, when it is one of the texture shaders' formats.
enum class ShaderBase : uint8_t {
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
    ShaderBase base = ShaderBase::Conventional;
    Storage storage = Storage::Conventional;
    uint8_t signedMask = 0;     // signed components, by sampled register (r, g, b, a)
    uint8_t hostSignedMask = 0; // the same by host component, in the host format's order
    bool signedHilo = false;    // for Hilo
    GLenum hostInternal = 0;    // the host's internal format
    GLenum hostFormat = 0;      // and the external format the port uploads it in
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

// An image's pixel groups unpacked as the GL does before it stores them (pixel store, type,
// scale and bias, the expansion of RGBA groups): kRoles floats per texel, in the order r, g,
// b, a, l, hi, lo, ds, dt, mag, vib. Empty for null pixels.
constexpr int kRoles = 11;
void UnpackRoles(const State& state, GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                 GLenum type, const void* pixels, std::vector<float>& roles);
// Unpacked groups, clamped and stored as the host storage of `info`.
void StoreRoles(const FormatInfo& info, const std::vector<float>& roles,
                std::vector<uint16_t>& out);
// Their r, g, b, a, for a conventional image.
void RolesToRGBA(const std::vector<float>& roles, std::vector<float>& rgba);

// Converts the application's pixels (format, type, under the host's unpack state) to the
// host storage of `info`: hostComponents 16-bit values per texel, width * height * depth
// texels. False with the error raised when the combination is refused; pixels null leaves
// `out` empty. Throws std::bad_alloc when memory runs out.
bool ConvertUpload(const State& state, const FormatInfo& info, GLsizei width, GLsizei height,
                   GLsizei depth, GLenum format, GLenum type, const void* pixels,
                   std::vector<uint16_t>& out);
// The reverse, for glGetTexImage: host texels (hostComponents 16-bit values each) back into
// the application's format and type under the host's pack state.
bool ConvertDownload(const FormatInfo& info, GLsizei width, GLsizei height, GLsizei depth,
                     GLenum format, GLenum type, const uint16_t* texels, void* pixels);
// RGBA groups (from the frame buffer, for glCopyTexImage) into the host storage of `info`.
void ConvertColours(const FormatInfo& info, size_t texels, const float* rgba,
                    std::vector<uint16_t>& out);
// The error an upload of format and type into internalFormat raises (GL_NO_ERROR if none),
// by the texts' rules on HILO / DSDT formats and the packed S8 types.
GLenum UploadError(const State& state, GLint internalFormat, GLenum format, GLenum type);
// The error of format and type alone (unknown ones, packed types that do not match).
GLenum FormatTypeError(GLenum format, GLenum type);
// The border values as the host must hold them for a texture whose images are stored as
// `info`: each component clamped to its range (signed ones to [-1, 1]) and stored as the
// image's components are, in the host format's channels (hi and lo, ds and dt in luminance
// and alpha, ...).
void HostBorder(const FormatInfo& info, const float values[4], float host[4]);
// The error glGetTexImage of a converted image raises for format and type.
GLenum DownloadError(const FormatInfo& info, GLenum format, GLenum type);
// The one external format a HILO or offset base format takes (0 for the colour ones).
GLenum RequiredFormat(ShaderBase base);

// --- state.cpp: TexEnv and GetTexEnv with target TEXTURE_SHADER_NV ---

// Sets pname of the active unit from `count` values (1 for the scalar forms); the error the
// texts give, GL_NO_ERROR when it was set.
GLenum SetTexEnv(State& state, int activeUnit, GLenum pname, const double* values, int count);
// pname of the active unit into values (up to four); isEnum: the values are enums, which
// GetTexEnvfv answers as they are and GetTexEnviv too.
GLenum GetTexEnv(State& state, int activeUnit, GLenum pname, double* values, int* count,
                 bool* isEnum);

// --- entry_points.cpp ---

// A unit's texture environment mode is (or is no longer) NONE.
void SetEnvironmentNone(State& state, int unit, bool none);
// The core's flag follows whether any unit's NONE is on the host's COMBINE.
void NoteEnvironmentNone(State& state);
// At a push of the texture group, while images or border values are kept: the border values of the
// textures bound on every unit. After the host's pop, which gave each texture bound again its
// host copy of the push: the port's values of the push back, and the host's copy stored as
// the texture's images are now.
// SaveBorders throws std::bad_alloc, with nothing taken, when memory runs out.
void SaveBorders(State& state, State::Saved& saved);
void RestoreBorders(State& state, const State::Saved& saved);

// --- consistency.cpp ---

// The shader stages after the consistency rules, from the state and the textures bound.
// activeUnit: the host's active unit where known (-1: asked), which it leaves as it was.
// combiners: the register combiners are enabled (else the texture environments apply).
void Consistency(State& state, int activeUnit, bool combiners, ProgramKey* key);

} // namespace nvgl::ts

#endif
