/*
 * Checks generated fragment programs by drawing a quad with them on the host's OpenGL and
 * comparing the pixels with a software reference. A case's stages become a program key, the key
 * becomes program text, and the same stages go to the reference evaluator. Upload has to run
 * before either side is used, because it rewrites the case's texels to the values the host can
 * store. Draw leaves its result in the bound frame buffer and Compare reads it from there, so each
 * comparison must follow its own draw. Mismatches are appended to the caller's report string,
 * while the integers returned count pixels compared, not pixels that passed.
 */
#include "nvgl_ts/shader_fixture.h"

#include "nvgl/combiners/state.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

namespace nvgl_test {
namespace {

using nvgl::ts::BaseFormat;
using nvgl::ts::Op;
using nvgl::ts::Storage;

constexpr int kPixels = kSize * kSize;
constexpr Vec4 kClear{0.2f, 0.9f, 0.1f, 0.3f}; // what a culled fragment leaves
constexpr Vec4 kPrimary{0.8f, 0.6f, 0.4f, 0.7f};
constexpr Vec4 kSecondary{0.1f, 0.2f, 0.3f, 0.0f};
// One colour per unit, given both to the host in Draw and to the reference in CheckEnvironment;
// the two sides agree only while they share this array.
constexpr Vec4 kEnvColour[kShaderUnits] = {{0.3f, 0.5f, 0.7f, 0.9f},
                                           {0.9f, 0.1f, 0.4f, 0.2f},
                                           {0.5f, 0.5f, 0.1f, 0.6f},
                                           {0.2f, 0.8f, 0.6f, 0.4f}};

// Asks nvgl first, so a function it provides is taken before the host's function of the same name.
// The name has to match the type F, since the cast checks nothing.
template <class F> F Proc(const char* name) {
    void* p = nvgl::GetProcAddress(name);
    if (p == nullptr)
        p = reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    return reinterpret_cast<F>(p);
}

// Holds plain texture targets as well as shader operations, because ConventionalKeyFor looks up a
// texture's target here while KeyFor looks up a stage's operation.
const struct {
    GLenum gl;
    Op op;
} kOps[] = {
    {GL_TEXTURE_1D, Op::Texture1D},
    {GL_TEXTURE_2D, Op::Texture2D},
    {GL_TEXTURE_RECTANGLE_NV, Op::TextureRectangle},
    {GL_TEXTURE_CUBE_MAP_ARB, Op::TextureCube},
    {GL_TEXTURE_3D, Op::Texture3D},
    {GL_PASS_THROUGH_NV, Op::PassThrough},
    {GL_CULL_FRAGMENT_NV, Op::CullFragment},
    {GL_OFFSET_TEXTURE_2D_NV, Op::Offset2D},
    {GL_OFFSET_TEXTURE_2D_SCALE_NV, Op::Offset2DScale},
    {GL_OFFSET_TEXTURE_RECTANGLE_NV, Op::OffsetRectangle},
    {GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV, Op::OffsetRectangleScale},
    {GL_DEPENDENT_AR_TEXTURE_2D_NV, Op::DependentAR},
    {GL_DEPENDENT_GB_TEXTURE_2D_NV, Op::DependentGB},
    {GL_DOT_PRODUCT_NV, Op::DotProduct},
    {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, Op::DotProductDepthReplace},
    {GL_DOT_PRODUCT_TEXTURE_2D_NV, Op::DotProduct2D},
    {GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, Op::DotProductRectangle},
    {GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, Op::DotProductCube},
    {GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, Op::DotProductDiffuseCube},
    {GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, Op::DotProductReflectCube},
    {GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, Op::DotProductConstEyeReflectCube},
    {GL_DOT_PRODUCT_TEXTURE_3D_NV, Op::DotProduct3D},
    {GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, Op::OffsetProjective2D},
    {GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, Op::OffsetProjective2DScale},
    {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV, Op::OffsetProjectiveRectangle},
    {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV, Op::OffsetProjectiveRectangleScale},
    {GL_OFFSET_HILO_TEXTURE_2D_NV, Op::OffsetHilo2D},
    {GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV, Op::OffsetHiloRectangle},
    {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, Op::OffsetHiloProjective2D},
    {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV, Op::OffsetHiloProjectiveRectangle},
    {GL_DEPENDENT_HILO_TEXTURE_2D_NV, Op::DependentHilo2D},
    {GL_DEPENDENT_RGB_TEXTURE_3D_NV, Op::DependentRGB3D},
    {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, Op::DependentRGBCube},
    {GL_DOT_PRODUCT_PASS_THROUGH_NV, Op::DotProductPassThrough},
    {GL_DOT_PRODUCT_TEXTURE_1D_NV, Op::DotProduct1D},
    {GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, Op::DotProductAffineDepthReplace},
};

Op OpOf(GLenum gl) {
    for (const auto& o : kOps) {
        if (o.gl == gl)
            return o.op;
    }
    // Reached for any enum missing from the table, so an operation left out of kOps turns into a
    // stage that does nothing rather than an error.
    return Op{}; // NONE
}

// How the host stores a format, per the table the state's uploads follow.
struct HostStorage {
    Storage storage;
    // Bit k set means sampled component k holds (v + 1) / 2 and must be expanded again. It is
    // nonzero just for Storage::Signed; the HILO and offset kinds leave it 0 and are told apart by
    // their storage value.
    uint8_t signedMask;
    BaseFormat base;
    GLenum hostFormat;   // internal format on the host
    GLenum externalBase; // the external format of the stored components
};

BaseFormat BaseOf(GLenum base) {
    switch (base) {
    case GL_RGB:
        return BaseFormat::Rgb;
    case GL_ALPHA:
        return BaseFormat::Alpha;
    case GL_LUMINANCE:
        return BaseFormat::Luminance;
    case GL_LUMINANCE_ALPHA:
        return BaseFormat::LuminanceAlpha;
    case GL_INTENSITY:
        return BaseFormat::Intensity;
    default:
        return BaseFormat::Rgba;
    }
}

// Both key builders and Upload call this, which keeps the decoding in the program in step with the
// way the texels were stored. Unsigned RGBA-type formats pass through unchanged; the rest go into
// 16-bit unsigned host formats.
HostStorage StorageOf(GLenum internalFormat) {
    const FormatInfo f = Describe(internalFormat);
    switch (f.type) {
    case FormatType::Hilo:
        // The sign of the first component decides for both. The pair travels as luminance and
        // alpha, a two-component host format with 16 bits each.
        return {f.signedAt[0] ? Storage::SignedHilo : Storage::Hilo, 0, BaseFormat::Rgba,
                GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA};
    case FormatType::Offset:
        if (f.base == GL_DSDT_NV)
            return {Storage::Dsdt, 0, BaseFormat::Rgba, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA};
        if (f.base == GL_DSDT_MAG_NV)
            return {Storage::DsdtMag, 0, BaseFormat::Rgba, GL_RGB16, GL_RGB};
        return {Storage::DsdtMagIntensity, 0, BaseFormat::Rgba, GL_RGBA16, GL_RGBA};
    case FormatType::Rgba:
        break;
    }
    const BaseFormat base = BaseOf(f.base);
    // GL accepts no GL_INTENSITY as an external format, so the single component is sent as
    // luminance, from which an intensity texture takes its value.
    const GLenum external = f.base == GL_INTENSITY ? GL_LUMINANCE : f.base;
    bool anySigned = false;
    for (bool s : f.signedAt)
        anySigned = anySigned || s;
    if (!anySigned)
        return {Storage::Conventional, 0, base, internalFormat, external};
    // The sampled components to decode: luminance lands in r, g, b; intensity in all four.
    uint8_t mask = 0;
    // signedAt counts the format's own components, but the mask counts sampled ones. Alpha is
    // component 0 of its format yet is sampled in a, hence 8; luminance is sampled in r, g and b,
    // hence 7.
    switch (f.base) {
    case GL_ALPHA:
        mask = 8;
        break;
    case GL_LUMINANCE:
        mask = 7;
        break;
    case GL_LUMINANCE_ALPHA:
        mask = 0xF;
        break;
    case GL_INTENSITY:
        mask = 0xF;
        break;
    default:
        // For RGB and RGBA the two numberings agree. Signed r, g and b beside an unsigned alpha
        // give 1 | 2 | 4 = 7.
        for (int k = 0; k < 4; ++k)
            mask = uint8_t(mask | (f.signedAt[k] ? 1 << k : 0));
        break;
    }
    // Indexed by the numeric value of BaseFormat, so the order here must follow that enum's order.
    const GLenum host[] = {
        GL_RGBA16, GL_RGB16, GL_ALPHA16, GL_LUMINANCE16, GL_LUMINANCE16_ALPHA16, GL_INTENSITY16};
    return {Storage::Signed, mask, base, host[int(base)], external};
}

// The number of two-dimensional images in the texel list. Apart from cube maps it is the depth, so
// a 1D, 2D or rectangle texture needs depth 1 to get exactly one image.
int Faces(const ShaderTexture& t) {
    return t.target == GL_TEXTURE_CUBE_MAP_ARB ? 6 : t.depth;
}

} // namespace

// Builds the key for a case drawn with the shaders enabled. Each stage records its own texture's
// storage and that of the stage it takes its input from, since a dependent lookup must decode the
// earlier result.
nvgl::ts::ProgramKey KeyFor(const ShaderStage stages[kShaderUnits]) {
    nvgl::ts::ProgramKey key;
    key.enabled = true;
    for (int i = 0; i < kShaderUnits; ++i) {
        const ShaderStage& s = stages[i];
        nvgl::ts::StageKey& k = key.stages[i];
        k.op = OpOf(s.operation);
        const HostStorage h = StorageOf(s.texture.internalFormat);
        k.storage = h.storage;
        k.signedMask = h.signedMask;
        k.base = h.base;
        k.previous = uint8_t(s.previous);
        // One bit per coordinate: set for GL_GEQUAL, clear for any other mode. GL_GEQUAL on s and
        // r alone gives 1 | 4 = 5.
        for (int c = 0; c < 4; ++c)
            k.cullModes = uint8_t(k.cullModes | (s.cullModes[c] == GL_GEQUAL ? 1 << c : 0));
        k.expandNormal = s.mapping == GL_EXPAND_NORMAL_NV;
        k.forceBlueToOne = s.mapping == GL_FORCE_BLUE_TO_ONE_NV;
        // Runs for all stages, whatever their operation, so s.previous must be a valid index into
        // stages even where the operation reads no earlier result.
        const HostStorage p = StorageOf(stages[s.previous].texture.internalFormat);
        k.previousStorage = p.storage;
        k.previousSignedMask = p.signedMask;
    }
    return key;
}

// Builds the key for a case drawn with the shaders off, taking the operation from the texture's
// target instead of the stage's operation. With combiners true, units whose format the host stores
// directly are left out, because the combiner program samples those itself.
nvgl::ts::ProgramKey ConventionalKeyFor(const ShaderStage stages[kShaderUnits], bool combiners) {
    nvgl::ts::ProgramKey key;
    key.conventional = true;
    for (int i = 0; i < kShaderUnits; ++i) {
        const ShaderTexture& t = stages[i].texture;
        const HostStorage h = StorageOf(t.internalFormat);
        // Skipping leaves the stage at its default key, the same as a unit with no texture.
        if (t.target == 0 || (combiners && h.storage == Storage::Conventional))
            continue;
        nvgl::ts::StageKey& k = key.stages[i];
        k.op = OpOf(t.target);
        k.storage = h.storage;
        k.signedMask = h.signedMask;
        k.base = h.base;
    }
    return key;
}

// Fills a texture with repeatable values that depend only on position, component and seed. Texels
// are appended with x running fastest, then y, then the slice or cube face, which is the order
// Upload hands them to GL.
ShaderTexture Pattern(GLenum target, GLenum format, int width, int height, int depth, int seed) {
    ShaderTexture t;
    t.target = target;
    t.internalFormat = format;
    t.width = width;
    t.height = height;
    t.depth = depth;
    const FormatInfo f = Describe(format);
    const int faces = Faces(t);
    for (int z = 0; z < faces; ++z) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Vec4 v{0, 0, 0, 0};
                for (int k = 0; k < f.components; ++k) {
                    // Spread over the range and irregular, so that lookups made with these
                    // values seldom fall on an edge.
                    const int h = x * 7 + y * 13 + z * 5 + k * 11 + seed * 3;
                    // Takes the fraction of a multiple of the golden ratio's fractional part,
                    // which scatters neighbouring texels. With h = 0, g is 0.1 and u is 0.02 +
                    // 0.096 = 0.116; with h = 7, g is about 4.426 and u about 0.429. A signed
                    // component maps 0.116 to -0.768, so values stay clear of the ends of either
                    // range.
                    const double g = double(h) * 0.6180339887 + 0.1;
                    const float u = float(0.02 + 0.96 * (g - std::floor(g)));
                    v[size_t(k)] = f.signedAt[k] ? 2 * u - 1 : u;
                }
                t.texels.push_back(v);
            }
        }
    }
    return t;
}

bool ShaderHost::HasExtension(const char* extension) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Spaces are put round both the list and the name so that only whole names match; otherwise a
    // name that is the beginning of a longer one would be found inside it.
    return all != nullptr && std::string(" ").append(all).append(" ").find(
                                 std::string(" ") + extension + " ") != std::string::npos;
}

// Returns a host the caller must delete, or null with the reason in *why. Until the final release
// the unique_ptr owns it, so each early return runs the destructor on a partly built object.
ShaderHost* ShaderHost::Open(std::string* why) {
    std::unique_ptr<ShaderHost> host(new ShaderHost);
    host->context_ = new GLContext;
    if (!host->context_->ok()) {
        *why = host->context_->why();
        return nullptr;
    }
    // A depth buffer beside the colour, for the depth replacing operations.
    auto genFramebuffers = Proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto bindFramebuffer = Proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    auto genRenderbuffers = Proc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    auto bindRenderbuffer = Proc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    auto storage = Proc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    auto attach = Proc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    // All six pointers are tested before the first is called, since calling a null one would crash
    // instead of giving a reason.
    if (!(genFramebuffers && bindFramebuffer && genRenderbuffers && bindRenderbuffer && storage &&
          attach)) {
        *why = "no frame buffer objects";
        return nullptr;
    }
    genFramebuffers(1, &host->framebuffer_);
    // Stays bound from here on. Draw and Compare bind no frame buffer themselves and rely on this
    // one being current.
    bindFramebuffer(GL_FRAMEBUFFER, host->framebuffer_);
    genRenderbuffers(1, &host->colour_);
    bindRenderbuffer(GL_RENDERBUFFER, host->colour_);
    // Eight bits a channel means results come back in steps of 1/255, the unit in which Compare
    // measures its tolerance.
    storage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, host->colour_);
    genRenderbuffers(1, &host->depth_);
    bindRenderbuffer(GL_RENDERBUFFER, host->depth_);
    storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
    attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, host->depth_);
    // Makes the quad cover the buffer with one fragment per pixel, which FragmentAt assumes when
    // it works out coordinates from pixel positions.
    glViewport(0, 0, kSize, kSize);
    if (glGetError() != GL_NO_ERROR) {
        *why = "the frame buffer could not be made";
        return nullptr;
    }
    // These first names are placeholders: Upload deletes and remakes the one for each unit it
    // fills, and Draw does the same with the program.
    glGenTextures(kShaderUnits, host->textures_);
    Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB")(1, &host->program_);
    return host.release();
}

ShaderHost::~ShaderHost() {
    // Open can destroy a host whose context failed, and GL must not be called then. Otherwise the
    // objects are deleted before the context they live in.
    if (context_ != nullptr && context_->ok()) {
        glDeleteTextures(kShaderUnits, textures_);
        Proc<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB")(1, &program_);
    }
    delete context_;
}

// Rounds the texels of c in place as well as sending them, so the caller's case changes; the Check
// methods take their case by value for that reason. Stops at the first texture the host refuses
// and returns false.
bool ShaderHost::Upload(ShaderCase& c, std::string* report) {
    auto activeTexture = Proc<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    auto texImage3D = Proc<PFNGLTEXIMAGE3DPROC>("glTexImage3D");
    for (int u = 0; u < kShaderUnits; ++u) {
        ShaderTexture& t = c.stages[u].texture;
        if (t.target == 0)
            continue;
        const FormatInfo f = Describe(t.internalFormat);
        const HostStorage h = StorageOf(t.internalFormat);
        // What the host holds: 8 bits for a conventional format, else 16, signed components
        // as (v + 1) / 2. The reference sees the value the stored one stands for.
        const bool wide = h.storage != Storage::Conventional;
        const float steps = wide ? 65535.0f : 255.0f;
        // Tightly packed, with just the format's components for each texel, unlike the texels
        // themselves, which hold four.
        std::vector<float> stored;
        for (Vec4& v : t.texels) {
            for (int k = 0; k < f.components; ++k) {
                const bool sig = f.signedAt[k];
                float s = sig ? (v[size_t(k)] + 1) / 2 : v[size_t(k)];
                // Clamps, then rounds to the nearest step the host can hold. A signed -0.25
                // becomes 0.375, then 24576 / 65535, and is written back as about -0.249989.
                // Without this the reference would differ from the host by the rounding error,
                // which dependent lookups can magnify.
                s = std::round(std::fmin(std::fmax(s, 0.0f), 1.0f) * steps) / steps;
                v[size_t(k)] = sig ? 2 * s - 1 : s;
                stored.push_back(s);
            }
        }
        // A name of its own: a name keeps the target it was first bound to.
        glDeleteTextures(1, &textures_[u]);
        glGenTextures(1, &textures_[u]);
        activeTexture(GL_TEXTURE0_ARB + GLenum(u));
        glBindTexture(t.target, textures_[u]);
        const GLint filter = t.linear ? GL_LINEAR : GL_NEAREST;
        // Only level 0 is uploaded. GL's default minifying filter wants mipmaps, which would leave
        // a 2D, 3D or cube texture incomplete and unusable.
        glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, filter);
        // Keeps linear filtering from mixing in the border colour or the opposite edge when a
        // coordinate falls near or past the rim.
        glTexParameteri(t.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(t.target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(t.target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        const GLenum format = h.externalBase;
        const GLint internal = GLint(h.hostFormat);
        // Floats in one image, used to step between cube faces: a 4 by 4 RGB face takes 48, so
        // face 2 starts at float 96.
        const size_t face = size_t(t.width * t.height * f.components);
        switch (t.target) {
        case GL_TEXTURE_1D:
            glTexImage1D(t.target, 0, internal, t.width, 0, format, GL_FLOAT, stored.data());
            break;
        case GL_TEXTURE_3D:
            texImage3D(t.target, 0, internal, t.width, t.height, t.depth, 0, format, GL_FLOAT,
                       stored.data());
            break;
        case GL_TEXTURE_CUBE_MAP_ARB:
            // The six face enums are consecutive from positive X, so the slice number used in
            // Pattern is also the offset of the face.
            for (GLenum k = 0; k < 6; ++k) {
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + k, 0, internal, t.width, t.height,
                             0, format, GL_FLOAT, stored.data() + face * k);
            }
            break;
        default:
            glTexImage2D(t.target, 0, internal, t.width, t.height, 0, format, GL_FLOAT,
                         stored.data());
            break;
        }
        if (glGetError() != GL_NO_ERROR) {
            *report += c.name + ": unit " + std::to_string(u) + "'s texture was refused\n";
            return false;
        }
    }
    activeTexture(GL_TEXTURE0_ARB);
    return true;
}

// Gives the reference the inputs the rasteriser gives the host at the same pixel. GL samples at
// pixel centres, hence the half; without it the coordinates would be off by half a pixel.
ShaderFragment ShaderHost::FragmentAt(const ShaderCase& c, int x, int y) const {
    ShaderFragment f;
    const float u = (float(x) + 0.5f) / kSize, v = (float(y) + 0.5f) / kSize;
    for (int i = 0; i < kShaderUnits; ++i) {
        for (int k = 0; k < 4; ++k) {
            const CoordPlane& p = c.coords[i];
            f.texCoord[i][size_t(k)] =
                p.base[size_t(k)] + p.du[size_t(k)] * u + p.dv[size_t(k)] * v;
        }
    }
    f.nearValue = c.nearValue;
    f.farValue = c.farValue;
    return f;
}

// Compiles the text, sets the state it reads and draws one quad over the whole buffer. A false
// return means the host refused the program or raised an error, and the report has been told why.
bool ShaderHost::Draw(const std::string& text, const ShaderCase& c, std::string* report) {
    auto bindProgram = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    auto programString = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    auto local = Proc<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>("glProgramLocalParameter4fvARB");
    auto multiTexCoord = Proc<PFNGLMULTITEXCOORD4FVARBPROC>("glMultiTexCoord4fvARB");
    auto secondary = Proc<PFNGLSECONDARYCOLOR3FVEXTPROC>("glSecondaryColor3fvEXT");
    auto activeTexture = Proc<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    // A program object per text: Mesa reads freed memory at the next draw after a bound
    // program's text is replaced by one with other samplers.
    Proc<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB")(1, &program_);
    Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB")(1, &program_);
    bindProgram(GL_FRAGMENT_PROGRAM_ARB, program_);
    programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
                  text.data());
    // GL sets this position to -1 when the program was accepted, and to the offset of the trouble
    // otherwise.
    GLint errorAt = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    if (errorAt != -1) {
        *report += c.name + ": the host refused the program at " + std::to_string(errorAt) + ": " +
                   reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)) + "\n" +
                   text;
        return false;
    }
    // The scale and the bias of the value * 0.5 + 0.5 that CheckResults expects back. Local
    // parameters belong to the program object, and this one is new, so they must be set again for
    // each draw.
    const GLfloat half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    local(GL_FRAGMENT_PROGRAM_ARB, 0, half);
    local(GL_FRAGMENT_PROGRAM_ARB, 1, half);
    for (int u = 0; u < kShaderUnits; ++u) {
        nvgl::ts::UnitConstants k;
        const ShaderStage& s = c.stages[u];
        std::memcpy(k.offsetMatrix, s.offsetMatrix, sizeof k.offsetMatrix);
        k.offsetScale = s.offsetScale;
        k.offsetBias = s.offsetBias;
        std::memcpy(k.constEye, s.constEye, sizeof k.constEye);
        // Must come after the program is bound, because the values go to the bound program.
        nvgl::ts::UploadConstants(local, u, k);
        activeTexture(GL_TEXTURE0_ARB + GLenum(u));
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kEnvColour[u].data());
    }
    activeTexture(GL_TEXTURE0_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    // GL writes depth only while the depth test is on, so it is enabled with a function that
    // passes everything.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    // The same near and far values reach the reference through FragmentAt, so depths on both sides
    // are in the same range.
    glDepthRange(c.nearValue, c.farValue);
    auto fogCoord = Proc<PFNGLFOGCOORDFEXTPROC>("glFogCoordfEXT");
    // A case without fog still needs a valid mode here: passing 0 would raise a GL error, and the
    // check at the end would fail the draw.
    glFogi(GL_FOG_MODE, GLint(c.fog != 0 ? c.fog : GL_EXP));
    // With start 0 and end 1 the linear factor (end - z) / (end - start) is simply 1 - z, the form
    // CheckEnvironment uses.
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 1);
    glFogf(GL_FOG_DENSITY, kFogDensity);
    glFogfv(GL_FOG_COLOR, kFogColour.data());
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    // The clear colour and depth 1 are what remains where a fragment is killed, and the Check
    // methods expect just those values there.
    glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glColor4fv(kPrimary.data());
    secondary(kSecondary.data());
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
        for (int i = 0; i < kShaderUnits; ++i) {
            Vec4 tc;
            // The coordinate plane at this corner. The vertices all have w = 1, so interpolation
            // across the quad is linear and meets the formula in FragmentAt at each pixel centre.
            for (int k = 0; k < 4; ++k) {
                const CoordPlane& p = c.coords[i];
                tc[size_t(k)] =
                    p.base[size_t(k)] + p.du[size_t(k)] * corner[0] + p.dv[size_t(k)] * corner[1];
            }
            multiTexCoord(GL_TEXTURE0_ARB + GLenum(i), tc.data());
        }
        // Runs from 0 at the left edge to 1 at the right, so a pixel's fog coordinate is (x + 0.5)
        // / kSize. Like the texture coordinates it must be set before glVertex2f, which emits the
        // vertex with the current attributes.
        fogCoord(corner[0]);
        glVertex2f(corner[0] * 2 - 1, corner[1] * 2 - 1);
    }
    glEnd();
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        *report += c.name + ": the draw raised " + std::to_string(error) + "\n";
    return error == GL_NO_ERROR;
}

namespace {

// Compares the drawn pixels with what `want` says of each; returns how many were compared.
int Compare(const std::string& what, const std::function<bool(int, int, Vec4*, float*)>& want,
            float tolerance, bool depth, std::string* report) {
    std::vector<GLubyte> pixels(size_t(kPixels) * 4);
    std::vector<GLfloat> depths(static_cast<size_t>(kPixels));
    // Rows come back from the bottom up, so y here counts the same way as v in FragmentAt.
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    int compared = 0, failures = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Vec4 colour;
            float z = 0;
            // False means the reference has no firm answer for this pixel. It is then neither
            // checked nor counted.
            if (!want(x, y, &colour, &z))
                continue;
            ++compared;
            const size_t at = size_t(y * kSize + x);
            for (int k = 0; k < 4; ++k) {
                // Clamped as the frame buffer clamps, but not rounded, so the tolerance must also
                // cover the host's rounding: 0.3 gives 76.5 here, while the host can only store 76
                // or 77.
                const float expect = std::fmin(std::fmax(colour[size_t(k)], 0.0f), 1.0f) * 255;
                const float got = pixels[at * 4 + size_t(k)];
                // The count goes up only on a mismatch, and only the first eight are written out,
                // colour and depth together. The report text is the only sign of failure, as the
                // return value leaves it out.
                if (std::fabs(got - expect) > tolerance && failures++ < 8) {
                    std::ostringstream o;
                    o << what << ": pixel (" << x << ", " << y << ") channel " << k << " is " << got
                      << ", the reference " << expect << "\n";
                    *report += o.str();
                }
            }
            // Depth has a fixed limit of its own in units of the 0 to 1 range; the tolerance
            // argument applies to colour only.
            if (depth && std::fabs(depths[at] - z) > 1e-3f && failures++ < 8) {
                std::ostringstream o;
                o << what << ": pixel (" << x << ", " << y << ") depth is " << depths[at]
                  << ", the reference " << z << "\n";
                *report += o.str();
            }
        }
    }
    return compared;
}

nvgl::rc::State ShowUnit(int unit) {
    using namespace nvgl::rc;
    State s = DefaultState();
    s.enabled = true;
    const GLint one = 1;
    SetParameteri(s, GL_NUM_GENERAL_COMBINERS_NV, &one, false);
    const GLenum tex = GL_TEXTURE0_ARB + GLenum(unit);
    for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
        const GLenum usage = portion;
        // Signed identity lets negative texture values through; an unsigned mapping would clamp
        // them to 0 before the bias is added.
        SetInput(s, 8, GL_COMBINER0_NV, portion, GL_VARIABLE_A_NV, tex, GL_SIGNED_IDENTITY_NV,
                 usage);
        SetInput(s, 8, GL_COMBINER0_NV, portion, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV,
                 GL_UNSIGNED_IDENTITY_NV, usage);
        SetInput(s, 8, GL_COMBINER0_NV, portion, GL_VARIABLE_C_NV, GL_CONSTANT_COLOR1_NV,
                 GL_UNSIGNED_IDENTITY_NV, usage);
        // Zero under the inverting mapping is 1, so C * D is just the constant 0.5.
        SetInput(s, 8, GL_COMBINER0_NV, portion, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV,
                 usage);
        // The separate products are dropped and their sum goes to spare 0, with no scale or bias.
        SetOutput(s, 8, GL_COMBINER0_NV, portion, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                  GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
    // The final combiner computes A * B + (1 - A) * C + D. With the first three zero it passes D
    // through, and G supplies alpha.
    for (GLenum v : {GLenum(GL_VARIABLE_A_NV), GLenum(GL_VARIABLE_B_NV), GLenum(GL_VARIABLE_C_NV)})
        SetFinalInput(s, 8, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    SetFinalInput(s, 8, GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    SetFinalInput(s, 8, GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    return s;
}

// A texture target as a combiners' texture register names it.
uint8_t RegisterTarget(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
        return nvgl::rc::kTex1D;
    case GL_TEXTURE_2D:
        return nvgl::rc::kTex2D;
    case GL_TEXTURE_3D:
        return nvgl::rc::kTex3D;
    case GL_TEXTURE_CUBE_MAP_ARB:
        return nvgl::rc::kTexCube;
    case GL_TEXTURE_RECTANGLE_NV:
        return nvgl::rc::kTexRect;
    default:
        return nvgl::rc::kNoTexture;
    }
}

} // namespace

// Checks the raw result of each unit, one draw per unit, because the combiners show a single unit
// at a time. Returns the pixels compared over all units: 0 if a texture was refused, or the count
// so far if a draw fails.
int ShaderHost::CheckResults(ShaderCase c, float tolerance, bool requireHalf, std::string* report) {
    if (!Upload(c, report))
        return 0;
    int total = 0;
    const nvgl::ts::ProgramKey shader =
        c.conventional ? ConventionalKeyFor(c.stages, true) : KeyFor(c.stages);
    const auto evaluate = c.conventional ? EvaluateConventional : EvaluateShaders;
    // Depth is compared only if some stage replaces it.
    bool depth = false;
    for (const ShaderStage& s : c.stages) {
        depth = depth || s.operation == GL_DOT_PRODUCT_DEPTH_REPLACE_NV ||
                s.operation == GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV;
    }
    for (int u = 0; u < kShaderUnits; ++u) {
        const nvgl::rc::State rc = ShowUnit(u);
        // With the shaders off the combiners look up the host's own formats themselves.
        uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {};
        // Only the unit on show is named, since it is the only texture register ShowUnit reads.
        // With the shaders on all entries stay 0 and the shader key describes the lookups.
        if (c.conventional)
            targets[u] = RegisterTarget(c.stages[u].texture.target);
        nvgl::rc::ProgramKey key;
        nvgl::rc::MakeKey(rc, targets, nvgl::rc::kFogOne, &key, nullptr, 0, &shader);
        const std::string text = nvgl::rc::GenerateProgram(key);
        if (!Draw(text, c, report))
            return total;
        int ambiguous = 0;
        const int compared = Compare(
            c.name + ", unit " + std::to_string(u),
            [&](int x, int y, Vec4* colour, float* z) {
                const ShaderOutcome o = evaluate(c.stages, FragmentAt(c, x, y));
                // Counted separately so the message below can say how many pixels were dropped.
                if (o.ambiguous) {
                    ++ambiguous;
                    return false;
                }
                if (o.killed) {
                    *colour = kClear;
                    *z = 1;
                } else {
                    // Applies the same scale and bias as the combiners, so that both sides are
                    // compared in the squeezed range.
                    for (int k = 0; k < 4; ++k)
                        (*colour)[size_t(k)] = o.rgba[u][size_t(k)] * 0.5f + 0.5f;
                    *z = o.depth;
                }
                return true;
            },
            tolerance, depth, report);
        // Judged for each unit alone, not on the total. It keeps a case from passing when nearly
        // all its pixels were skipped.
        if (requireHalf && compared < kPixels / 2) {
            *report +=
                c.name + ": too many pixels at an edge (" + std::to_string(ambiguous) + ")\n";
        }
        total += compared;
    }
    return total;
}

// Checks the final colour after the texture environments, the colour sum and fog, in a single draw
// with no combiners. Returns the number of pixels compared, or 0 if the upload or the draw failed.
int ShaderHost::CheckEnvironment(ShaderCase c, const GLenum modes[kShaderUnits], bool colourSum,
                                 float tolerance, std::string* report) {
    if (!Upload(c, report))
        return 0;
    // Passes false for combiners because nothing else samples the textures here, so units with
    // directly stored formats must be in the key too.
    nvgl::ts::ProgramKey shader =
        c.conventional ? ConventionalKeyFor(c.stages, false) : KeyFor(c.stages);
    const auto evaluate = c.conventional ? EvaluateConventional : EvaluateShaders;
    for (int u = 0; u < kShaderUnits; ++u) {
        // Also the result for any mode the switch doesn't list, GL_MODULATE among them.
        nvgl::ts::EnvMode m = nvgl::ts::EnvMode::Modulate;
        switch (modes[u]) {
        case GL_REPLACE:
            m = nvgl::ts::EnvMode::Replace;
            break;
        case GL_DECAL:
            m = nvgl::ts::EnvMode::Decal;
            break;
        case GL_BLEND:
            m = nvgl::ts::EnvMode::Blend;
            break;
        case GL_ADD:
            m = nvgl::ts::EnvMode::Add;
            break;
        case GL_NONE:
            m = nvgl::ts::EnvMode(5); // NONE (Xlib's macro hides the name here)
            break;
        default:
            break;
        }
        shader.stages[u].envMode = m;
    }
    shader.colourSum = colourSum;
    nvgl::rc::ProgramKey key;
    // A case with fog 0 gets the constant factor, matching the factor 1 the reference uses below.
    const nvgl::rc::FogFactor fog = c.fog == GL_LINEAR ? nvgl::rc::kFogLinear
                                    : c.fog == GL_EXP  ? nvgl::rc::kFogExp
                                    : c.fog == GL_EXP2 ? nvgl::rc::kFogExp2
                                                       : nvgl::rc::kFogOne;
    nvgl::rc::MakeEnvironmentKey(shader, fog, &key);
    const std::string text = nvgl::rc::GenerateProgram(key);
    if (!Draw(text, c, report))
        return 0;
    const int compared = Compare(
        c.name,
        [&](int x, int y, Vec4* colour, float*) {
            const ShaderOutcome o = evaluate(c.stages, FragmentAt(c, x, y));
            if (o.ambiguous)
                return false;
            // Returns before the fog step: the clear colour was never produced by the program, so
            // no fog has touched it.
            if (o.killed) {
                *colour = kClear;
                return true;
            }
            *colour = EvaluateEnvironment(c.stages, o, modes, kEnvColour, kPrimary, kSecondary,
                                          colourSum);
            // Fog blends the colour with fog's by the factor of the fog coordinate.
            const double z = (x + 0.5) / kSize, d = kFogDensity * z;
            // At z = 0.25 linear fog gives 0.75, keeping three quarters of the colour. Neither z
            // nor d is negative and z stays below 1, so each formula lands between 0 and 1 without
            // a clamp.
            const double f = c.fog == GL_LINEAR ? 1 - z
                             : c.fog == GL_EXP  ? std::exp(-d)
                             : c.fog == GL_EXP2 ? std::exp(-d * d)
                                                : 1;
            // Fog changes red, green and blue only; alpha is left as the environments made it.
            for (int k = 0; k < 3; ++k) {
                (*colour)[size_t(k)] =
                    float(f * (*colour)[size_t(k)] + (1 - f) * kFogColour[size_t(k)]);
            }
            return true;
        },
        tolerance, false, report);
    // Unlike in CheckResults, this demand can't be turned off by the caller.
    if (compared < kPixels / 2)
        *report += c.name + ": too many pixels at an edge\n";
    return compared;
}

} // namespace nvgl_test
