// The texture shaders' formats: signed colour, HILO and DSDT images stored in the host's 16-bit
// formats, each signed component v as (v + 1) / 2, so that filtering the stored value filters
// the value. The application's pixels are unpacked here, as the GL would (pixel store, types,
// scale and bias, clamping), and the stored texels packed back for glGetTexImage.
#include "nvgl/texture_shader/state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace nvgl::ts {
namespace {

// The components a pixel group can carry, in the order of a group of each format.
enum Role : uint8_t { kR, kG, kB, kA, kL, kHiRole, kLoRole, kDsRole, kDtRole, kMagRole, kVibRole };
// Roles index the scale, bias and texel arrays below, and kRoles is also the stride between texels
// in a roles vector, so a role added to the enum must change kRoles too. kR to kA must stay 0 to
// 3, since RolesToRGBA and ColourTransfer treat them as a plain RGBA vector.
static_assert(kVibRole + 1 == kRoles, "one value per role");

// An ordered list of the roles a group holds. A count of 0 marks a format with no layout here,
// which FormatTypeError turns into a GL error.
struct Layout {
    int count = 0;
    Role roles[4] = {};
    bool colour = false; // an RGBA group (the conventional colour formats)
};

Layout ExternalLayout(GLenum format) {
    switch (format) {
    case GL_RED:
        return {1, {kR}, true};
    case GL_GREEN:
        return {1, {kG}, true};
    case GL_BLUE:
        return {1, {kB}, true};
    case GL_ALPHA:
        return {1, {kA}, true};
    case GL_RGB:
        return {3, {kR, kG, kB}, true};
    // The order in memory is expressed by the roles themselves, so BGR and BGRA need no swizzle
    // step later: element 0 simply lands in kB.
    case GL_BGR:
        return {3, {kB, kG, kR}, true};
    case GL_RGBA:
        return {4, {kR, kG, kB, kA}, true};
    case GL_BGRA:
        return {4, {kB, kG, kR, kA}, true};
    case GL_LUMINANCE:
        return {1, {kL}, true};
    case GL_LUMINANCE_ALPHA:
        return {2, {kL, kA}, true};
    case GL_HILO_NV:
        return {2, {kHiRole, kLoRole}, false};
    case GL_DSDT_NV:
        return {2, {kDsRole, kDtRole}, false};
    case GL_DSDT_MAG_NV:
        return {3, {kDsRole, kDtRole, kMagRole}, false};
    case GL_DSDT_MAG_VIB_NV:
        return {4, {kDsRole, kDtRole, kMagRole, kVibRole}, false};
    default:
        return {};
    }
}

// The host components of each base format, by role.
Layout HostLayout(ShaderBase base) {
    switch (base) {
    case ShaderBase::Alpha:
        return {1, {kA}, true};
    case ShaderBase::Luminance:
    case ShaderBase::Intensity:
        // Unpack copies a luminance element to red, green and blue, so red alone is enough to
        // store for luminance and intensity.
        return {1, {kR}, true};
    case ShaderBase::LuminanceAlpha:
        return {2, {kR, kA}, true};
    case ShaderBase::RGB:
        return {3, {kR, kG, kB}, true};
    case ShaderBase::RGBA:
        return {4, {kR, kG, kB, kA}, true};
    case ShaderBase::Hilo:
        return {2, {kHiRole, kLoRole}, false};
    case ShaderBase::Dsdt:
        return {2, {kDsRole, kDtRole}, false};
    case ShaderBase::DsdtMag:
        return {3, {kDsRole, kDtRole, kMagRole}, false};
    // Order matters here: entry i is host channel i, so vib goes to the fourth channel, the alpha
    // of the RGBA16 storage.
    case ShaderBase::DsdtMagIntensity:
        return {4, {kDsRole, kDtRole, kMagRole, kVibRole}, false};
    default:
        return {};
    }
}

// A pixel type: the size of one element, and for packed types the fields of a group.
struct TypeInfo {
    int bytes = 0;         // of one element (a component, or a packed group)
    bool isSigned = false; // component types
    bool isFloat = false;
    int packedCount = 0;   // >0: a packed group of this many fields
    uint8_t bits[4] = {};  // field widths, first component first
    bool reversed = false; // the first component in the low bits
    uint8_t signedFields = 0;
};

// Bytes of 0 in the default result mean an unknown type. FormatTypeError rejects that before any
// pixel is converted.
TypeInfo Type(GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return {1};
    case GL_BYTE:
        return {1, true};
    case GL_UNSIGNED_SHORT:
        return {2};
    case GL_SHORT:
        return {2, true};
    case GL_UNSIGNED_INT:
        return {4};
    case GL_INT:
        return {4, true};
    case GL_FLOAT:
        // Both flags are set for floats, so ToFloat and FromFloat must test isFloat before
        // isSigned.
        return {4, true, true};
    case GL_UNSIGNED_BYTE_3_3_2:
        return {1, false, false, 3, {3, 3, 2}};
    case GL_UNSIGNED_BYTE_2_3_3_REV:
        // The widths are listed first component first for the reversed types as well. Only the
        // flag differs, and the bit position is worked out from it in UnpackFields and PackFields.
        return {1, false, false, 3, {3, 3, 2}, true};
    case GL_UNSIGNED_SHORT_5_6_5:
        return {2, false, false, 3, {5, 6, 5}};
    case GL_UNSIGNED_SHORT_5_6_5_REV:
        return {2, false, false, 3, {5, 6, 5}, true};
    case GL_UNSIGNED_SHORT_4_4_4_4:
        return {2, false, false, 4, {4, 4, 4, 4}};
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
        return {2, false, false, 4, {4, 4, 4, 4}, true};
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return {2, false, false, 4, {5, 5, 5, 1}};
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
        return {2, false, false, 4, {5, 5, 5, 1}, true};
    case GL_UNSIGNED_INT_8_8_8_8:
        return {4, false, false, 4, {8, 8, 8, 8}};
    case GL_UNSIGNED_INT_8_8_8_8_REV:
        return {4, false, false, 4, {8, 8, 8, 8}, true};
    case GL_UNSIGNED_INT_10_10_10_2:
        return {4, false, false, 4, {10, 10, 10, 2}};
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return {4, false, false, 4, {10, 10, 10, 2}, true};
    case GL_UNSIGNED_INT_S8_S8_8_8_NV:
        // The mask 3 sets bits 0 and 1, so the first two fields, ds and dt, are signed while mag
        // and vib are unsigned.
        return {4, false, false, 4, {8, 8, 8, 8}, false, 3};
    case GL_UNSIGNED_INT_8_8_S8_S8_REV_NV:
        return {4, false, false, 4, {8, 8, 8, 8}, true, 3};
    default:
        return {};
    }
}

// Whether a packed type may carry groups of this format.
bool PackedMatches(GLenum type, GLenum format, int count) {
    // These two types have four 8-bit fields like the ordinary 8_8_8_8 ones, so the field count
    // cannot tell them apart and they are matched by name first.
    if (type == GL_UNSIGNED_INT_S8_S8_8_8_NV || type == GL_UNSIGNED_INT_8_8_S8_S8_REV_NV)
        return format == GL_DSDT_MAG_VIB_NV;
    if (count == 3)
        return format == GL_RGB || format == GL_BGR;
    return format == GL_RGBA || format == GL_BGRA;
}

// The host's pixel store, for the application's side of a transfer.
struct PixelStore {
    GLint swapBytes = 0, rowLength = 0, skipRows = 0, skipPixels = 0, alignment = 4;
    GLint imageHeight = 0, skipImages = 0;
};

PixelStore ReadStore(bool pack, bool threeD) {
    PixelStore s;
    const auto& h = Host();
    h.GetIntegerv(pack ? GL_PACK_SWAP_BYTES : GL_UNPACK_SWAP_BYTES, &s.swapBytes);
    h.GetIntegerv(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, &s.rowLength);
    h.GetIntegerv(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, &s.skipRows);
    h.GetIntegerv(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, &s.skipPixels);
    h.GetIntegerv(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, &s.alignment);
    // With threeD false both values stay zero, and Address then takes the image's own height as
    // the rows per image and adds no image skip.
    if (threeD) {
        h.GetIntegerv(pack ? GL_PACK_IMAGE_HEIGHT : GL_UNPACK_IMAGE_HEIGHT, &s.imageHeight);
        h.GetIntegerv(pack ? GL_PACK_SKIP_IMAGES : GL_UNPACK_SKIP_IMAGES, &s.skipImages);
    }
    // Address divides by the alignment, so it must be at least 1.
    if (s.alignment <= 0)
        s.alignment = 1;
    return s;
}

// Where each group of a width x height x depth image lies in the application's memory.
struct Addressing {
    size_t groupBytes, rowBytes, imageBytes, start;
    int elements; // per group
    int elementBytes;
};

// Turns the pixel store into byte strides that both directions share. Group (x, y, z) then lies at
// start + z * imageBytes + y * rowBytes + x * groupBytes. A packed group counts as one element,
// whatever number of components it carries.
Addressing Address(const PixelStore& s, const TypeInfo& t, int components, GLsizei width,
                   GLsizei height) {
    Addressing a{};
    a.elements = t.packedCount > 0 ? 1 : components;
    a.elementBytes = t.bytes;
    a.groupBytes = size_t(a.elements) * size_t(t.bytes);
    // A row length of 0 means the rows are as wide as the image. A larger one lets the image be a
    // window into a wider picture.
    const size_t l = size_t(s.rowLength > 0 ? s.rowLength : width);
    const size_t align = size_t(s.alignment);
    const size_t raw = l * a.groupBytes;
    // Rows are padded up to the alignment: 3 RGB pixels of bytes take 9 bytes, and with alignment
    // 4 the row stride is (9 + 3) / 4 * 4 = 12. Elements as large as the alignment need no
    // padding, because the raw size is already a multiple of it.
    a.rowBytes = size_t(t.bytes) >= align ? raw : (raw + align - 1) / align * align;
    const size_t rows = size_t(s.imageHeight > 0 ? s.imageHeight : height);
    a.imageBytes = a.rowBytes * rows;
    // With 12-byte rows and 3-byte groups, skipping 2 rows and 1 pixel starts the image at 2 * 12
    // + 3 = 27 bytes.
    a.start = size_t(s.skipImages) * a.imageBytes + size_t(s.skipRows) * a.rowBytes +
              size_t(s.skipPixels) * a.groupBytes;
    return a;
}

// Reads 1, 2 or 4 bytes in the machine's byte order. Copying with memcpy matters because the
// application's pointer and row strides need not be aligned for the type.
uint32_t ReadElement(const unsigned char* p, int bytes, bool swap) {
    unsigned char b[4] = {};
    std::memcpy(b, p, size_t(bytes));
    // The swap covers one whole element, so a packed group is swapped as a unit before its fields
    // are taken out.
    if (swap)
        std::reverse(b, b + bytes);
    if (bytes == 1)
        return b[0];
    uint32_t v = 0;
    if (bytes == 2) {
        uint16_t w;
        std::memcpy(&w, b, 2);
        v = w;
    } else {
        std::memcpy(&v, b, 4);
    }
    return v;
}

// Keeps just the low bytes of v, which is what a negative component needs: -128 arrives from
// FromFloat as 0xFFFFFF80 and is written as the byte 0x80.
void WriteElement(unsigned char* p, int bytes, bool swap, uint32_t v) {
    unsigned char b[4] = {};
    if (bytes == 1) {
        b[0] = uint8_t(v);
    } else if (bytes == 2) {
        const uint16_t w = uint16_t(v);
        std::memcpy(b, &w, 2);
    } else {
        std::memcpy(b, &v, 4);
    }
    if (swap)
        std::reverse(b, b + bytes);
    std::memcpy(p, b, size_t(bytes));
}

// An element as the GL converts it to floating point.
float ToFloat(uint32_t raw, const TypeInfo& t) {
    // Float elements pass through as they are, with no scaling or clamping. An upload clamps them
    // later, in StoreComponent, after scale and bias.
    if (t.isFloat) {
        float f;
        std::memcpy(&f, &raw, 4);
        return f;
    }
    const int bits = t.bytes * 8;
    const double max = std::ldexp(1.0, bits) - 1;
    if (t.isSigned) {
        // The narrowing cast restores the sign that ReadElement's zero-extended result lost. For
        // bytes, (2c + 1) / 255 maps -128 to -1 and 127 to 1. Zero has no exact code: c = 0 gives
        // 1/255 and c = -1 gives -1/255.
        const int64_t c = bits == 8 ? int8_t(raw) : bits == 16 ? int16_t(raw) : int32_t(raw);
        return float((2.0 * double(c) + 1) / max);
    }
    return float(double(raw) / max);
}

// The inverse of ToFloat. Integer types clamp to their range first, so the rounded result fits the
// element, while floats keep values outside it.
uint32_t FromFloat(float f, const TypeInfo& t) {
    if (t.isFloat) {
        uint32_t raw;
        std::memcpy(&raw, &f, 4);
        return raw;
    }
    const int bits = t.bytes * 8;
    const double max = std::ldexp(1.0, bits) - 1;
    if (t.isSigned) {
        const double v = std::clamp(double(f), -1.0, 1.0);
        // For bytes, 1 gives (255 - 1) / 2 = 127 and -1 gives -128. Zero gives -0.5, which llround
        // takes away from zero to -1.
        const int64_t c = std::llround((max * v - 1) / 2);
        return uint32_t(c);
    }
    return uint32_t(std::llround(std::clamp(double(f), 0.0, 1.0) * max));
}

// Fields of a packed group; signed fields as the texts convert them, (2c + 1) / (2^N - 1).
void UnpackFields(uint32_t raw, const TypeInfo& t, float* out) {
    // Counts the bits used by the fields before this one. The same count gives the position from
    // the low end in a reversed type and from the high end otherwise.
    int shift = 0;
    int total = t.bytes * 8;
    for (int i = 0; i < t.packedCount; ++i) {
        const int bits = t.bits[i];
        int at;
        if (t.reversed) {
            at = shift;
        } else {
            // For 5_6_5 the fields start at bits 16 - 0 - 5 = 11, 16 - 5 - 6 = 5 and 16 - 11 - 5 =
            // 0. The reversed type puts them at 0, 5 and 11.
            at = total - shift - bits;
        }
        shift += bits;
        const uint32_t field = (raw >> at) & ((1u << bits) - 1);
        const double max = double((1u << bits) - 1);
        if ((t.signedFields >> i) & 1) {
            // Moves the field's sign bit to bit 31 and shifts back to extend it. An 8-bit field of
            // 0xFF becomes -1 and so converts to -1/255.
            const int32_t c = int32_t(field << (32 - bits)) >> (32 - bits);
            out[i] = float((2.0 * c + 1) / max);
        } else {
            out[i] = float(field / max);
        }
    }
}

// The inverse of UnpackFields, with the same bit positions. Each field is clamped before rounding
// so that it cannot spill into its neighbours.
uint32_t PackFields(const float* in, const TypeInfo& t) {
    uint32_t raw = 0;
    int shift = 0;
    const int total = t.bytes * 8;
    for (int i = 0; i < t.packedCount; ++i) {
        const int bits = t.bits[i];
        const int at = t.reversed ? shift : total - shift - bits;
        shift += bits;
        const double max = double((1u << bits) - 1);
        uint32_t field;
        if ((t.signedFields >> i) & 1) {
            const double v = std::clamp(double(in[i]), -1.0, 1.0);
            // The mask drops the sign extension of a negative value, which would otherwise set
            // bits of other fields when it is ORed in: -1 in 8 bits gives -128, kept as 0x80.
            field = uint32_t(int32_t(std::llround((max * v - 1) / 2))) & ((1u << bits) - 1);
        } else {
            field = uint32_t(std::llround(std::clamp(double(in[i]), 0.0, 1.0) * max));
        }
        raw |= field << at;
    }
    return raw;
}

// Here i counts host components in HostLayout's order, not roles or RGBA channels. For
// luminance-alpha, component 1 is the alpha.
bool SignedHostComponent(const FormatInfo& info, int i) {
    return (info.hostSignedMask >> i) & 1;
}

// The host's RGBA scales and biases (GL_RED_SCALE ...), which an RGBA group's unpacking takes.
void ColourTransfer(float scale[4], float bias[4]) {
    // In the order of kR to kA, so the results can be written straight to the front of Unpack's
    // role arrays.
    const GLenum scales[4] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE};
    const GLenum biases[4] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS};
    for (int i = 0; i < 4; ++i) {
        Host().GetFloatv(scales[i], &scale[i]);
        Host().GetFloatv(biases[i], &bias[i]);
    }
}

constexpr uint16_t Quantize(double v) {
    // Rounds to the nearest of 65536 steps. The ends are handled before the conversion to int, so
    // values out of range give 0 or 65535.
    return uint16_t(v <= 0 ? 0 : v >= 1 ? 65535 : int(v * 65535 + 0.5));
}

// One component clamped as its signedness asks and stored as the host keeps it.
uint16_t StoreComponent(const FormatInfo& info, int i, double c) {
    // False for NaN alone, which float pixels can carry. It would pass through clamp and the
    // comparisons in Quantize, and converting it to int is undefined.
    if (!(c == c))
        c = 0;
    // A signed component maps -1 to 0, 0 to 32768 and 1 to 65535. An unsigned one uses the full
    // range for 0 to 1.
    return Quantize(SignedHostComponent(info, i) ? (std::clamp(c, -1.0, 1.0) + 1) / 2
                                                 : std::clamp(c, 0.0, 1.0));
}

} // namespace

// Describes how an internal format is kept on the host. A value not listed returns FormatInfo with
// its defaults, and UploadError compares the base with Conventional to tell the two apart.
FormatInfo InternalFormatInfo(GLint internalFormat) {
    FormatInfo f;
    // Takes two sign masks because they count different things: signedMask has a bit for each of
    // R, G, B and A, hostSignedMask one for each stored component. Signed alpha is therefore 0x8
    // in the first and 0x1 in the second.
    const auto colour = [&f](ShaderBase base, uint8_t mask, uint8_t hostMask, GLenum hostInternal,
                             GLenum hostFormat, int n) {
        f.base = base;
        f.storage = Storage::Signed;
        f.signedMask = mask;
        f.hostSignedMask = hostMask;
        f.hostInternal = hostInternal;
        f.hostFormat = hostFormat;
        f.hostComponents = n;
    };
    // HILO and offset groups have no RGBA meaning, so signedMask is left at its default and the
    // signs are recorded for the stored components alone.
    const auto offset = [&f](ShaderBase base, Storage storage, GLenum hostInternal,
                             GLenum hostFormat, int n, uint8_t hostMask) {
        f.base = base;
        f.storage = storage;
        f.hostInternal = hostInternal;
        f.hostFormat = hostFormat;
        f.hostComponents = n;
        f.hostSignedMask = hostMask;
    };
    // sizes: r, g, b, a, l, i, hi, lo, ds, dt, mag
    switch (internalFormat) {
    case GL_SIGNED_RGBA_NV:
    case GL_SIGNED_RGBA8_NV:
        colour(ShaderBase::RGBA, 0xF, 0xF, GL_RGBA16, GL_RGBA, 4);
        f.sizes[0] = f.sizes[1] = f.sizes[2] = f.sizes[3] = 8;
        break;
    case GL_SIGNED_RGB_UNSIGNED_ALPHA_NV:
    case GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV:
        // Alpha's bit is clear in both masks, so it is clamped to 0 to 1 and stored without the
        // shift that the signed colours get.
        colour(ShaderBase::RGBA, 0x7, 0x7, GL_RGBA16, GL_RGBA, 4);
        f.sizes[0] = f.sizes[1] = f.sizes[2] = f.sizes[3] = 8;
        break;
    case GL_SIGNED_RGB_NV:
    case GL_SIGNED_RGB8_NV:
        colour(ShaderBase::RGB, 0x7, 0x7, GL_RGB16, GL_RGB, 3);
        f.sizes[0] = f.sizes[1] = f.sizes[2] = 8;
        break;
    case GL_SIGNED_LUMINANCE_NV:
    case GL_SIGNED_LUMINANCE8_NV:
        colour(ShaderBase::Luminance, 0x7, 0x1, GL_LUMINANCE16, GL_LUMINANCE, 1);
        f.sizes[4] = 8;
        break;
    case GL_SIGNED_LUMINANCE_ALPHA_NV:
    case GL_SIGNED_LUMINANCE8_ALPHA8_NV:
        colour(ShaderBase::LuminanceAlpha, 0xF, 0x3, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, 2);
        f.sizes[3] = f.sizes[4] = 8;
        break;
    case GL_SIGNED_ALPHA_NV:
    case GL_SIGNED_ALPHA8_NV:
        colour(ShaderBase::Alpha, 0x8, 0x1, GL_ALPHA16, GL_ALPHA, 1);
        f.sizes[3] = 8;
        break;
    case GL_SIGNED_INTENSITY_NV:
    case GL_SIGNED_INTENSITY8_NV:
        // The GL has no intensity pixel format, so the single component is transferred as
        // luminance into intensity storage. The mask is 0xF since intensity supplies all four
        // channels.
        colour(ShaderBase::Intensity, 0xF, 0x1, GL_INTENSITY16, GL_LUMINANCE, 1);
        f.sizes[5] = 8;
        break;
    case GL_HILO_NV:
    case GL_HILO16_NV:
    case GL_HILO8_NV:
        offset(ShaderBase::Hilo, Storage::Hilo, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, 2, 0);
        // The 8-bit variants report smaller sizes and need a higher shader level, but are stored
        // in the same 16-bit host format as the others.
        f.sizes[6] = f.sizes[7] = internalFormat == GL_HILO8_NV ? 8 : 16;
        f.level = internalFormat == GL_HILO8_NV ? kShader3 : kShader1;
        break;
    case GL_SIGNED_HILO_NV:
    case GL_SIGNED_HILO16_NV:
    case GL_SIGNED_HILO8_NV:
        offset(ShaderBase::Hilo, Storage::SignedHilo, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, 2,
               0x3);
        f.signedHilo = true;
        f.sizes[6] = f.sizes[7] = internalFormat == GL_SIGNED_HILO8_NV ? 8 : 16;
        f.level = internalFormat == GL_SIGNED_HILO8_NV ? kShader3 : kShader1;
        break;
    case GL_DSDT_NV:
    case GL_DSDT8_NV:
        offset(ShaderBase::Dsdt, Storage::Dsdt, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, 2, 0x3);
        f.sizes[8] = f.sizes[9] = 8;
        break;
    case GL_DSDT_MAG_NV:
    case GL_DSDT8_MAG8_NV:
        // Mask 0x3 covers ds and dt in red and green. The magnitude in blue is unsigned.
        offset(ShaderBase::DsdtMag, Storage::DsdtMag, GL_RGB16, GL_RGB, 3, 0x3);
        f.sizes[8] = f.sizes[9] = f.sizes[10] = 8;
        break;
    case GL_DSDT_MAG_INTENSITY_NV:
    case GL_DSDT8_MAG8_INTENSITY8_NV:
        offset(ShaderBase::DsdtMagIntensity, Storage::DsdtMagIntensity, GL_RGBA16, GL_RGBA, 4, 0x3);
        f.sizes[5] = f.sizes[8] = f.sizes[9] = f.sizes[10] = 8;
        break;
    default:
        break;
    }
    return f;
}

// Puts a border colour through the same clamping and (v + 1) / 2 shift as the texels, so that
// filtering across the edge mixes values in one encoding. The result stays in floating point, not
// quantised to 16 bits.
void HostBorder(const FormatInfo& info, const float values[4], float host[4]) {
    const Layout layout = HostLayout(info.base);
    // Channels with no stored component are cleared, so host is fully defined whatever the base
    // format.
    for (int k = 0; k < 4; ++k)
        host[k] = 0;
    for (int i = 0; i < layout.count; ++i) {
        // The border vector's component each role takes: colour as RGBA, HILO as (hi, lo),
        // offset groups as (ds, dt, mag, vib).
        const Role role = layout.roles[i];
        const int from = role <= kA                           ? int(role)
                         : role == kHiRole || role == kDsRole ? 0
                         : role == kLoRole || role == kDtRole ? 1
                         : role == kMagRole                   ? 2
                                                              : 3;
        // The host channel that holds component i: luminance and intensity read the red.
        const int to = info.hostFormat == GL_ALPHA                       ? 3
                       : info.hostFormat == GL_LUMINANCE_ALPHA && i == 1 ? 3
                                                                         : i;
        double c = values[from];
        if (!(c == c))
            c = 0;
        host[to] = float(SignedHostComponent(info, i) ? (std::clamp(c, -1.0, 1.0) + 1) / 2
                                                      : std::clamp(c, 0.0, 1.0));
    }
}

bool IsShaderExternalFormat(GLenum format) {
    // The four formats have consecutive enum values, so a range test covers them.
    return format >= GL_HILO_NV && format <= GL_DSDT_MAG_VIB_NV;
}

bool IsShaderType(GLenum type) {
    return type == GL_UNSIGNED_INT_S8_S8_8_8_NV || type == GL_UNSIGNED_INT_8_8_S8_S8_REV_NV;
}

GLenum FormatTypeError(GLenum format, GLenum type) {
    const Layout layout = ExternalLayout(format);
    // GL_COLOR_INDEX is a real GL format that these conversions do not handle, so it is an invalid
    // operation here and not an unknown enum.
    if (layout.count == 0)
        return format == GL_COLOR_INDEX ? GL_INVALID_OPERATION : GL_INVALID_ENUM;
    const TypeInfo t = Type(type);
    if (t.bytes == 0)
        return GL_INVALID_ENUM;
    // A packed type fixes both the number and the kind of components: GL_RGB with 4_4_4_4 fails on
    // the count, and GL_DSDT_MAG_VIB_NV with 8_8_8_8 fails in PackedMatches.
    if (t.packedCount > 0 &&
        (t.packedCount != layout.count || !PackedMatches(type, format, layout.count))) {
        return GL_INVALID_OPERATION;
    }
    if (t.packedCount == 0 && IsShaderType(type))
        return GL_INVALID_OPERATION;
    return GL_NO_ERROR;
}

// The external format each offset and HILO base format takes, and only it.
GLenum RequiredFormat(ShaderBase base) {
    switch (base) {
    case ShaderBase::Hilo:
        return GL_HILO_NV;
    case ShaderBase::Dsdt:
        return GL_DSDT_NV;
    case ShaderBase::DsdtMag:
        return GL_DSDT_MAG_NV;
    case ShaderBase::DsdtMagIntensity:
        return GL_DSDT_MAG_VIB_NV;
    default:
        // Zero stands for no required format. It equals none of the shader formats, so UploadError
        // refuses a HILO or offset group for such a base.
        return 0;
    }
}

GLenum UploadError(const State& state, GLint internalFormat, GLenum format, GLenum type) {
    const FormatInfo info = InternalFormatInfo(internalFormat);
    // A format above the state's shader level is reported as an unknown enum, before its pixel
    // format is looked at.
    if (info.base != ShaderBase::Conventional && info.level > state.level)
        return GL_INVALID_ENUM;
    const GLenum required = RequiredFormat(info.base);
    if (required != 0 && format != required)
        return GL_INVALID_OPERATION;
    // A HILO or offset group only goes into the base format made for it.
    if (IsShaderExternalFormat(format) && format != required)
        return GL_INVALID_OPERATION;
    return FormatTypeError(format, type);
}

namespace {

// Each texel's groups unpacked (see UnpackRoles), into `roles`, or stored at once as the host
// storage of `info` into `stored` (no image-sized array of floats then).
void Unpack(const State& state, GLsizei width, GLsizei height, GLsizei depth, GLenum format,
            GLenum type, const void* pixels, const FormatInfo* info, std::vector<float>* roles,
            std::vector<uint16_t>* stored) {
    // Leaves the output vector untouched. UnpackRoles and ConvertUpload clear theirs first, so
    // they end up empty in this case.
    if (pixels == nullptr || width <= 0 || height <= 0 || depth <= 0)
        return;
    const Layout in = ExternalLayout(format);
    const TypeInfo t = Type(type);
    const PixelStore store = ReadStore(false, depth > 1);
    const Addressing a = Address(store, t, in.count, width, height);
    float scale[kRoles], bias[kRoles];
    for (int i = 0; i < kRoles; ++i) {
        scale[i] = 1;
        bias[i] = 0;
    }
    // Colour groups take the host's RGBA scale and bias. Groups of HILO and offset formats take
    // the ones held in state, set below.
    if (in.colour) {
        ColourTransfer(scale, bias);
        scale[kL] = scale[kR];
        bias[kL] = bias[kR];
    }
    // The entries in state.transfer follow the role order from kHiRole on, so reordering either
    // one would apply the wrong scale.
    for (int i = 0; i < kTransferComponents; ++i) {
        scale[kHiRole + i] = state.transfer.scale[i];
        bias[kHiRole + i] = state.transfer.bias[i];
    }
    const size_t texels = size_t(width) * size_t(height) * size_t(depth);
    Layout host;
    if (info != nullptr) {
        host = HostLayout(info->base);
        // Sized by hostComponents, while the loop writes host.count values per texel. The two must
        // agree for each base format, or the writes would drift from their texels or run past the
        // end.
        stored->resize(texels * size_t(info->hostComponents));
    } else {
        roles->resize(texels * kRoles);
    }
    const auto* base = static_cast<const unsigned char*>(pixels) + a.start;
    // Exactly one of dst and out is set, depending on info, and the loop picks its output by
    // testing out.
    float* dst = roles != nullptr && info == nullptr ? roles->data() : nullptr;
    uint16_t* out = info != nullptr ? stored->data() : nullptr;
    float texel[kRoles];
    for (GLsizei z = 0; z < depth; ++z) {
        for (GLsizei y = 0; y < height; ++y) {
            const unsigned char* row = base + size_t(z) * a.imageBytes + size_t(y) * a.rowBytes;
            for (GLsizei x = 0; x < width; ++x) {
                const unsigned char* group = row + size_t(x) * a.groupBytes;
                float v[4] = {};
                if (t.packedCount > 0) {
                    UnpackFields(ReadElement(group, t.bytes, store.swapBytes != 0), t, v);
                } else {
                    for (int i = 0; i < in.count; ++i) {
                        v[i] = ToFloat(
                            ReadElement(group + i * t.bytes, t.bytes, store.swapBytes != 0), t);
                    }
                }
                // By role, with the final expansion of an RGBA group.
                const float initial[kRoles] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
                // Components absent from the group take these values: alpha 1, the others 0. An
                // RGB upload to an RGBA base therefore comes out opaque.
                std::memcpy(texel, initial, sizeof initial);
                for (int i = 0; i < in.count; ++i) {
                    const Role r = in.roles[i];
                    // Not clamped here, so scale and bias can move unsigned data into the signed
                    // range. A byte of 128 with scale 2 and bias -1 gives about 0.0039, which a
                    // signed component stores as 32896.
                    const float c = v[i] * scale[r] + bias[r];
                    if (r == kL) {
                        texel[kR] = texel[kG] = texel[kB] = c;
                    } else {
                        texel[r] = c;
                    }
                }
                if (out != nullptr) {
                    for (int i = 0; i < host.count; ++i)
                        *out++ = StoreComponent(*info, i, texel[host.roles[i]]);
                } else {
                    std::memcpy(dst, texel, sizeof texel);
                    dst += kRoles;
                }
            }
        }
    }
}

} // namespace

// Gives kRoles floats per texel, scaled and biased but not clamped. StoreRoles can turn them into
// host storage later, with the same result as a direct ConvertUpload.
void UnpackRoles(const State& state, GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                 GLenum type, const void* pixels, std::vector<float>& roles) {
    roles.clear();
    Unpack(state, width, height, depth, format, type, pixels, nullptr, &roles, nullptr);
}

// The texel count comes from the vector's size, so an empty vector gives an empty output.
void StoreRoles(const FormatInfo& info, const std::vector<float>& roles,
                std::vector<uint16_t>& out) {
    const Layout host = HostLayout(info.base);
    const size_t texels = roles.size() / kRoles;
    out.resize(texels * size_t(info.hostComponents));
    uint16_t* dst = out.data();
    for (size_t t = 0; t < texels; ++t) {
        for (int i = 0; i < host.count; ++i)
            *dst++ = StoreComponent(info, i, roles[t * kRoles + host.roles[i]]);
    }
}

void RolesToRGBA(const std::vector<float>& roles, std::vector<float>& rgba) {
    const size_t texels = roles.size() / kRoles;
    rgba.resize(texels * 4);
    // Copies the first four roles in one go, which relies on kR to kA being 0 to 3.
    for (size_t t = 0; t < texels; ++t)
        std::memcpy(&rgba[4 * t], &roles[t * kRoles], 4 * sizeof(float));
}

// Does not check format or type, so UploadError has to accept them first. The result is true even
// when there are no pixels; an empty out shows that case.
bool ConvertUpload(const State& state, const FormatInfo& info, GLsizei width, GLsizei height,
                   GLsizei depth, GLenum format, GLenum type, const void* pixels,
                   std::vector<uint16_t>& out) {
    out.clear();
    Unpack(state, width, height, depth, format, type, pixels, &info, nullptr, &out);
    return true;
}

// Just for colour bases: their roles lie within 0 to 3 and index the four floats of a texel. A
// HILO or offset role would read beyond them.
void ConvertColours(const FormatInfo& info, size_t texels, const float* rgba,
                    std::vector<uint16_t>& out) {
    const Layout host = HostLayout(info.base);
    out.resize(texels * size_t(info.hostComponents));
    uint16_t* dst = out.data();
    for (size_t t = 0; t < texels; ++t) {
        for (int i = 0; i < host.count; ++i)
            *dst++ = StoreComponent(info, i, rgba[4 * t + host.roles[i]]);
    }
}

GLenum DownloadError(const FormatInfo& info, GLenum format, GLenum type) {
    const Layout out = ExternalLayout(format);
    if (out.count == 0)
        return GL_INVALID_ENUM;
    const bool rgbaType = HostLayout(info.base).colour;
    // Colour and offset data do not convert into each other, so the requested group must be of the
    // same kind as the texture.
    if (out.colour != rgbaType)
        return GL_INVALID_OPERATION;
    if (!out.colour && format != RequiredFormat(info.base))
        return GL_INVALID_OPERATION;
    return FormatTypeError(format, type);
}

// Reverses ConvertUpload: stored texels are decoded into roles, picked in the order of the
// requested format and written through the pack pixel store. Row padding and skipped areas in the
// application's memory are not written.
bool ConvertDownload(const FormatInfo& info, GLsizei width, GLsizei height, GLsizei depth,
                     GLenum format, GLenum type, const uint16_t* texels, void* pixels) {
    if (pixels == nullptr || width <= 0 || height <= 0 || depth <= 0)
        return true;
    const Layout outLayout = ExternalLayout(format);
    const Layout host = HostLayout(info.base);
    const TypeInfo t = Type(type);
    const PixelStore store = ReadStore(true, depth > 1);
    const Addressing a = Address(store, t, outLayout.count, width, height);
    auto* base = static_cast<unsigned char*>(pixels) + a.start;
    const uint16_t* src = texels;
    for (GLsizei z = 0; z < depth; ++z) {
        for (GLsizei y = 0; y < height; ++y) {
            unsigned char* row = base + size_t(z) * a.imageBytes + size_t(y) * a.rowBytes;
            for (GLsizei x = 0; x < width; ++x) {
                // Alpha starts at 1, so reading an RGB texture as RGBA returns opaque texels.
                float role[kRoles] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
                for (int i = 0; i < host.count; ++i) {
                    const float s = float(src[i]) / 65535;
                    // Undoes the storage shift: 0 becomes -1 and 65535 becomes 1. A stored zero,
                    // 32768, reads back as 1/65535, since the middle of the range falls between
                    // two codes.
                    role[host.roles[i]] = SignedHostComponent(info, i) ? 2 * s - 1 : s;
                }
                src += info.hostComponents;
                // The GL defines luminance read back as the sum of red, green and blue. Luminance
                // and intensity textures fill red alone, so they get their own value back. A grey
                // of 0.5 in RGB sums to 1.5, which FromFloat clamps to 1 for integer types and
                // keeps for floats.
                role[kL] = role[kR] + role[kG] + role[kB];
                float v[4];
                for (int i = 0; i < outLayout.count; ++i)
                    v[i] = role[outLayout.roles[i]];
                unsigned char* group = row + size_t(x) * a.groupBytes;
                if (t.packedCount > 0) {
                    WriteElement(group, t.bytes, store.swapBytes != 0, PackFields(v, t));
                } else {
                    for (int i = 0; i < outLayout.count; ++i) {
                        WriteElement(group + i * t.bytes, t.bytes, store.swapBytes != 0,
                                     FromFloat(v[i], t));
                    }
                }
            }
        }
    }
    return true;
}

} // namespace nvgl::ts
