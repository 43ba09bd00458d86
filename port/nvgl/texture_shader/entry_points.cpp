// The texture shaders' part of the interposed GL, behind the hooks the core's entry points
// call: TexEnv and GetTexEnv with target TEXTURE_SHADER_NV (and the texture environment's
// NONE), the new formats at every texture image command, and the queries that answer the
// application's format rather than the host's.
#include "common/trace.h"
#include "nvgl/texture_shader/state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace nvgl::ts {
namespace {

// The texture object an image or texture target names: its binding on the active unit (0 for
// proxies).
GLuint BoundTexture(GLenum target) {
    GLenum binding = 0;
    switch (target) {
    case GL_TEXTURE_1D:
        binding = GL_TEXTURE_BINDING_1D;
        break;
    case GL_TEXTURE_2D:
        binding = GL_TEXTURE_BINDING_2D;
        break;
    case GL_TEXTURE_3D:
        binding = GL_TEXTURE_BINDING_3D;
        break;
    case GL_TEXTURE_RECTANGLE_NV:
        binding = GL_TEXTURE_BINDING_RECTANGLE_NV;
        break;
    case GL_TEXTURE_CUBE_MAP_ARB:
        binding = GL_TEXTURE_BINDING_CUBE_MAP_ARB;
        break;
    default:
        if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB &&
            target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB) {
            binding = GL_TEXTURE_BINDING_CUBE_MAP_ARB;
        }
        break;
    }
    if (binding == 0)
        return 0;
    GLint name = 0;
    Host().GetIntegerv(binding, &name);
    return GLuint(name);
}

using Lock = std::lock_guard<Mutex>;

// The record of the image bound there, copied into `copy` (another context sharing the records
// may change them once the lock is let go); null when the image is not converted.
const ImageFormat* FindImage(const State& s, GLenum target, GLint level, ImageFormat& copy) {
    const ImageId id{BoundTexture(target), target, level};
    Lock lock(s.shared->mutex);
    const auto& records = ImageRecords(s);
    const auto it = records.find(id);
    if (it == records.end())
        return nullptr;
    copy = it->second;
    return &copy;
}

// The target a texture object of this image target is bound to: a cube face's is the cube
// map's; 0 for proxies and names that are no image target.
GLenum TextureTarget(GLenum image) {
    switch (image) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_RECTANGLE_NV:
        return image;
    default:
        return image >= GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB &&
                       image <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB
                   ? GLenum(GL_TEXTURE_CUBE_MAP_ARB)
                   : 0;
    }
}

// The lowest level of a texture object's converted images (any face of a cube map), whose
// format its border takes; null when none is converted. With the lock held.
const ImageFormat* BaseImage(const State& s, const TextureId& texture) {
    const auto& images = ImageRecords(s);
    const ImageFormat* found = nullptr;
    GLint lowest = 0;
    for (auto it = images.lower_bound(ImageId{texture.first, 0, 0});
         it != images.end() && std::get<0>(it->first) == texture.first; ++it) {
        const GLint level = std::get<2>(it->first);
        if (TextureTarget(std::get<1>(it->first)) == texture.second &&
            it->second.internalFormat != 0 && (found == nullptr || level < lowest)) {
            found = &it->second;
            lowest = level;
        }
    }
    return found;
}

bool WithinUnit(const BorderValues& b) {
    for (float v : b.v) {
        if (!(v >= 0 && v <= 1))
            return false;
    }
    return true;
}

// The flag of every context sharing the records follows whether any texture's border values
// are kept; with the lock held.
void NoteBorders(State& s) {
    const bool any = !Textures(s).borders.empty();
    for (CoreFlags* member : s.shared->members)
        member->bordersKept = any;
}

// Gives the host the border of the texture bound to `target` (a texture target) as it must
// hold it now. While the texture has converted images, the port keeps the application's values
// (from the host's copy as the first is converted, unless they were kept already) and the host
// holds them stored as the images are. Otherwise the host holds the application's values as
// given, and the port keeps only those outside [0, 1], which not every host gives back.
void SyncBorder(State& s, GLenum target) {
    const TextureId texture{BoundTexture(target), target};
    BorderValues values;
    bool kept = false;
    ImageFormat base;
    {
        Lock lock(s.shared->mutex);
        auto& borders = Textures(s).borders;
        const auto it = borders.find(texture);
        const ImageFormat* image = BaseImage(s, texture);
        if (it != borders.end()) {
            values = it->second;
            kept = true;
        }
        if (image == nullptr) {
            if (kept && WithinUnit(values)) {
                borders.erase(it);
                NoteBorders(s);
            }
        } else {
            base = *image;
        }
    }
    if (base.internalFormat == 0) {
        if (kept)
            Host().TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, values.v);
        return;
    }
    if (!kept) {
        Host().GetTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, values.v);
        bool noted = false;
        {
            Lock lock(s.shared->mutex);
            try {
                // Another context sharing the texture may have kept them meanwhile.
                values = Textures(s).borders.emplace(texture, values).first->second;
                NoteBorders(s);
                noted = true;
            } catch (const std::bad_alloc&) {
            }
        }
        if (!noted) {
            RaiseError(GL_OUT_OF_MEMORY); // the host keeps them as given
            return;
        }
    }
    float host[4];
    HostBorder(InternalFormatInfo(base.internalFormat), values.v, host);
    Host().TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, host);
}

// The host's pixel state that must not touch the port's own 16-bit uploads and float reads:
// set to the defaults while the port transfers, and put back after.
class NeutralPixels {
  public:
    NeutralPixels(bool pack, bool threeD) : pack_(pack), threeD_(threeD) {
        const HostGL& h = Host();
        for (int i = 0; i < kStore; ++i)
            h.GetIntegerv(Store(i), &store_[i]);
        for (int i = 0; i < 8; ++i)
            h.GetFloatv(kTransfer[i], &transfer_[i]);
        GLboolean map = GL_FALSE;
        h.GetBooleanv(GL_MAP_COLOR, &map);
        mapColour_ = map == GL_FALSE ? 0 : 1;
        for (int i = 0; i < kStore; ++i) {
            const GLint want = i == 0 ? 1 : 0; // alignment 1, the rest 0
            if (store_[i] != want)
                glPixelStorei(Store(i), want);
        }
        for (int i = 0; i < 8; ++i) {
            const float want = i < 4 ? 1.0f : 0.0f;
            if (transfer_[i] != want)
                Host().PixelTransferf(kTransfer[i], want);
        }
        if (mapColour_)
            Host().PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    }
    ~NeutralPixels() {
        for (int i = 0; i < kStore; ++i) {
            const GLint want = i == 0 ? 1 : 0;
            if (store_[i] != want)
                glPixelStorei(Store(i), store_[i]);
        }
        for (int i = 0; i < 8; ++i) {
            const float want = i < 4 ? 1.0f : 0.0f;
            if (transfer_[i] != want)
                Host().PixelTransferf(kTransfer[i], transfer_[i]);
        }
        if (mapColour_)
            Host().PixelTransferi(GL_MAP_COLOR, GL_TRUE);
    }
    NeutralPixels(const NeutralPixels&) = delete;
    NeutralPixels& operator=(const NeutralPixels&) = delete;

  private:
    static constexpr int kStore = 7;
    GLenum Store(int i) const {
        static const GLenum unpack[kStore] = {GL_UNPACK_ALIGNMENT,  GL_UNPACK_ROW_LENGTH,
                                              GL_UNPACK_SKIP_ROWS,  GL_UNPACK_SKIP_PIXELS,
                                              GL_UNPACK_SWAP_BYTES, GL_UNPACK_IMAGE_HEIGHT,
                                              GL_UNPACK_SKIP_IMAGES};
        static const GLenum packs[kStore] = {
            GL_PACK_ALIGNMENT,  GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,  GL_PACK_SKIP_PIXELS,
            GL_PACK_SWAP_BYTES, GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES};
        // The 3D ones only where the host has 3D images (a GL 1.1 host refuses the names).
        return i >= 5 && !threeD_ ? (pack_ ? packs[0] : unpack[0]) : (pack_ ? packs : unpack)[i];
    }
    static constexpr GLenum kTransfer[8] = {GL_RED_SCALE,   GL_GREEN_SCALE, GL_BLUE_SCALE,
                                            GL_ALPHA_SCALE, GL_RED_BIAS,    GL_GREEN_BIAS,
                                            GL_BLUE_BIAS,   GL_ALPHA_BIAS};
    bool pack_, threeD_;
    GLint store_[kStore] = {};
    float transfer_[8] = {};
    int mapColour_ = 0;
};

// A pixel buffer object bound for unpacking or packing: the application's pointer is an
// offset into it, which the port does not read through.
bool PixelBufferBound(const State& s, bool pack) {
    if (!s.hostPixelBuffers)
        return false;
    GLint bound = 0;
    Host().GetIntegerv(pack ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING,
                       &bound);
    if (bound == 0)
        return false;
    port::Trace(port::Layer::nvgl, "texture shader formats through a pixel buffer object are "
                                   "not carried out");
    return true;
}

// Runs a host command and takes its error: the application's pending errors are kept in
// order, and the command's own is the application's too. True when the host accepted it.
template <class F> bool HostAccepts(F command) {
    DrainHostErrors();
    command();
    const GLenum error = Host().GetError();
    if (error == GL_NO_ERROR)
        return true;
    RaiseError(error);
    DrainHostErrors();
    return false;
}

// The flag of every context sharing the records follows whether any image is kept converted;
// with the lock held.
void NoteImages(State& s) {
    const bool any = !ImageRecords(s).empty();
    for (CoreFlags* member : s.shared->members)
        member->imagesConverted = any;
}

// An image is no longer converted: the texture's border goes back to the application's values
// when it has no converted image left.
void Forget(State& s, GLuint name, GLenum image, GLint level) {
    {
        Lock lock(s.shared->mutex);
        if (ImageRecords(s).erase(ImageId{name, image, level}) == 0)
            return;
        NoteImages(s);
    }
    if (const GLenum target = TextureTarget(image))
        SyncBorder(s, target);
}

// Room for the record of an image before the host is changed, so that the two agree.
void Placeholder(State& s, const ImageId& id) {
    Lock lock(s.shared->mutex);
    ImageRecords(s).emplace(id, ImageFormat{});
}

// After the host took (or refused) a converted image in place of the placeholder record made
// before it was asked: the record, and the texture's border stored as the image is.
void Defined(State& s, const ImageId& id, bool accepted, const ImageFormat& record) {
    if (!accepted) {
        Forget(s, std::get<0>(id), std::get<1>(id), std::get<2>(id));
        return;
    }
    {
        Lock lock(s.shared->mutex);
        ImageRecords(s)[id] = record;
        NoteImages(s);
    }
    if (const GLenum target = TextureTarget(std::get<1>(id)))
        SyncBorder(s, target);
}

bool Is3D(int dims) {
    return dims == 3;
}

// Whether an image of this size may be asked of the host at all: the GL's largest for the
// target, so that the port never reads or converts more than a valid image holds.
bool WithinLimits(GLenum target, int dims, GLsizei width, GLsizei height, GLsizei depth,
                  GLint border) {
    if (width < 0 || height < 0 || depth < 0 || border < 0 || border > 1)
        return false;
    GLenum limit = GL_MAX_TEXTURE_SIZE;
    if (dims == 3) {
        limit = GL_MAX_3D_TEXTURE_SIZE;
    } else if (target == GL_TEXTURE_RECTANGLE_NV || target == GL_PROXY_TEXTURE_RECTANGLE_NV) {
        limit = GL_MAX_RECTANGLE_TEXTURE_SIZE_NV;
    } else if ((target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB &&
                target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB) ||
               target == GL_PROXY_TEXTURE_CUBE_MAP_ARB) {
        limit = GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB;
    }
    GLint max = 0;
    Host().GetIntegerv(limit, &max);
    const GLsizei most = GLsizei(max) + 2 * border;
    return width <= most && (dims < 2 || height <= most) && (dims < 3 || depth <= most);
}

// glTexImage{1,2,3}D of a texture shader format, now (not compiled).
void DefineImage(State& s, int dims, GLenum target, GLint level, GLint internalFormat,
                 GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format,
                 GLenum type, const void* pixels) {
    if (InsideBeginEnd()) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    const GLenum error = UploadError(s, internalFormat, format, type);
    if (error != GL_NO_ERROR) {
        RaiseError(error);
        return;
    }
    const FormatInfo info = InternalFormatInfo(internalFormat);
    if (Is3D(dims) && s.level < kShader2) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    if (level < 0 || !WithinLimits(target, dims, width, height, depth, border)) {
        RaiseError(GL_INVALID_VALUE);
        return;
    }
    if (pixels != nullptr && PixelBufferBound(s, false)) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    std::vector<uint16_t> data;
    if (!ConvertUpload(s, info, width, height, depth, format, type, pixels, data))
        return;
    const void* hostPixels = data.empty() ? nullptr : data.data();
    const ImageId id{BoundTexture(target), target, level};
    const ImageFormat record{internalFormat, width, dims >= 2 ? height : 1, dims >= 3 ? depth : 1,
                             border};
    Placeholder(s, id);
    const NeutralPixels neutral(false, s.hostVersion12);
    const bool accepted = HostAccepts([&] {
        const HostGL& h = Host();
        switch (dims) {
        case 1:
            h.TexImage1D(target, level, GLint(info.hostInternal), width, border, info.hostFormat,
                         GL_UNSIGNED_SHORT, hostPixels);
            break;
        case 2:
            h.TexImage2D(target, level, GLint(info.hostInternal), width, height, border,
                         info.hostFormat, GL_UNSIGNED_SHORT, hostPixels);
            break;
        default:
            if (Procs().TexImage3D != nullptr) {
                Procs().TexImage3D(target, level, GLint(info.hostInternal), width, height, depth,
                                   border, info.hostFormat, GL_UNSIGNED_SHORT, hostPixels);
            }
            break;
        }
    });
    Defined(s, id, accepted, record);
    TexturesChanged(s);
}

// glTexSubImage{1,2,3}D of groups already unpacked (`roles`, see UnpackRoles): into an image
// the port converted, stored as it stores that image; into any other, as RGBA floats, unless
// the groups are HILO or offset groups, which only their own formats take.
void SubImageRoles(State& s, int dims, GLenum target, GLint level, GLint x, GLint y, GLint z,
                   GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                   bool valid, const std::vector<float>& roles) {
    if (InsideBeginEnd()) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    ImageFormat found;
    const ImageFormat* image =
        s.flags->imagesConverted ? FindImage(s, target, level, found) : nullptr;
    GLenum error = FormatTypeError(format, type);
    if (image == nullptr) {
        if (IsShaderExternalFormat(format) || IsShaderType(type))
            error = error != GL_NO_ERROR ? error : GL_INVALID_OPERATION;
    } else {
        const GLenum required = RequiredFormat(InternalFormatInfo(image->internalFormat).base);
        if (required != 0 ? format != required : IsShaderExternalFormat(format))
            error = GL_INVALID_OPERATION;
    }
    if (error == GL_NO_ERROR && (!valid || width < 0 || height < 0 || depth < 0))
        error = GL_INVALID_VALUE;
    if (error != GL_NO_ERROR) {
        RaiseError(error);
        return;
    }
    std::vector<uint16_t> stored;
    std::vector<float> rgba;
    GLenum hostFormat = GL_RGBA, hostType = GL_FLOAT;
    const void* hostPixels = nullptr;
    if (image != nullptr) {
        const FormatInfo info = InternalFormatInfo(image->internalFormat);
        if (!roles.empty())
            StoreRoles(info, roles, stored);
        hostFormat = info.hostFormat;
        hostType = GL_UNSIGNED_SHORT;
        hostPixels = stored.empty() ? nullptr : stored.data();
    } else {
        RolesToRGBA(roles, rgba);
        hostPixels = rgba.empty() ? nullptr : rgba.data();
    }
    const NeutralPixels neutral(false, s.hostVersion12);
    const HostGL& h = Host();
    switch (dims) {
    case 1:
        h.TexSubImage1D(target, level, x, width, hostFormat, hostType, hostPixels);
        break;
    case 2:
        h.TexSubImage2D(target, level, x, y, width, height, hostFormat, hostType, hostPixels);
        break;
    default:
        if (Procs().TexSubImage3D != nullptr) {
            Procs().TexSubImage3D(target, level, x, y, z, width, height, depth, hostFormat,
                                  hostType, hostPixels);
        }
        break;
    }
}

// glTexSubImage{1,2,3}D now: true when handled here (a converted image, or a format only the
// texture shaders know).
bool SubImage(State& s, int dims, GLenum target, GLint level, GLint x, GLint y, GLint z,
              GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
              const void* pixels) {
    ImageFormat found;
    const ImageFormat* image =
        s.flags->imagesConverted ? FindImage(s, target, level, found) : nullptr;
    if (image == nullptr && !IsShaderExternalFormat(format) && !IsShaderType(type))
        return false;
    std::vector<float> roles;
    const bool valid = FormatTypeError(format, type) == GL_NO_ERROR;
    // No more than the image holds is read; the host checks the offsets.
    const bool fits = image != nullptr && width <= image->width && height <= image->height &&
                      depth <= image->depth;
    if (!fits) {
        RaiseError(!valid             ? FormatTypeError(format, type)
                   : image != nullptr ? GL_INVALID_VALUE
                                      : GL_INVALID_OPERATION);
        return true;
    }
    if (valid && pixels != nullptr && PixelBufferBound(s, false)) {
        RaiseError(GL_INVALID_OPERATION);
        return true;
    }
    if (valid && !InsideBeginEnd() && width >= 0 && height >= 0 && depth >= 0)
        UnpackRoles(s, width, height, depth, format, type, pixels, roles);
    SubImageRoles(s, dims, target, level, x, y, z, width, height, depth, format, type, true, roles);
    return true;
}

// The frame buffer's colours of a rectangle, as glCopyTexImage reads them (with the pixel
// transfer the host applies to a read).
bool ReadColours(const State& s, GLint x, GLint y, GLsizei width, GLsizei height,
                 std::vector<float>& rgba) {
    if (width <= 0 || height <= 0)
        return true;
    if (PixelBufferBound(s, true)) {
        RaiseError(GL_INVALID_OPERATION);
        return false;
    }
    rgba.resize(size_t(width) * size_t(height) * 4);
    GLint store[4];
    const GLenum names[4] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                             GL_PACK_SKIP_PIXELS};
    for (int i = 0; i < 4; ++i) {
        Host().GetIntegerv(names[i], &store[i]);
        glPixelStorei(names[i], i == 0 ? 1 : 0);
    }
    Host().ReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, rgba.data());
    for (int i = 0; i < 4; ++i)
        glPixelStorei(names[i], store[i]);
    return true;
}

bool IsOffsetOrHilo(const FormatInfo& info) {
    return RequiredFormat(info.base) != 0;
}

// A conventional image command in place of whatever image (target, level) of the bound texture
// holds: its record is forgotten now, or, compiled into a list while images are kept converted,
// when the list runs (a port command just before the host's, which the list keeps as it is).
void ConventionalImage(State& s, GLenum target, GLint level) {
    if (!s.flags->imagesConverted)
        return;
    if (CompilingList()) {
        RecordInList([=] {
            State* now = Current();
            if (now != nullptr && now->flags->imagesConverted && !InsideBeginEnd()) {
                Forget(*now, BoundTexture(target), target, level);
                TexturesChanged(*now);
            }
        });
        return;
    }
    if (!InsideBeginEnd())
        Forget(s, BoundTexture(target), target, level);
}

// glCopyTexImage{1,2}D into a texture shader format: true when handled here.
bool CopyImage(State& s, int dims, GLenum target, GLint level, GLenum internalFormat, GLint x,
               GLint y, GLsizei width, GLsizei height, GLint border) {
    const FormatInfo info = InternalFormatInfo(GLint(internalFormat));
    if (info.base == ShaderBase::Conventional) {
        ConventionalImage(s, target, level);
        return false;
    }
    if (InsideBeginEnd() || IsOffsetOrHilo(info)) {
        RaiseError(GL_INVALID_OPERATION);
        return true;
    }
    if (info.level > s.level) {
        RaiseError(GL_INVALID_ENUM);
        return true;
    }
    if (level < 0 || !WithinLimits(target, dims, width, height, 1, border)) {
        RaiseError(GL_INVALID_VALUE);
        return true;
    }
    std::vector<float> rgba;
    if (!ReadColours(s, x, y, width, height, rgba))
        return true;
    std::vector<uint16_t> data;
    ConvertColours(info, size_t(width) * size_t(height), rgba.data(), data);
    const ImageId id{BoundTexture(target), target, level};
    Placeholder(s, id);
    const NeutralPixels neutral(false, s.hostVersion12);
    const void* hostPixels = data.empty() ? nullptr : data.data();
    const bool accepted = HostAccepts([&] {
        if (dims == 1) {
            Host().TexImage1D(target, level, GLint(info.hostInternal), width, border,
                              info.hostFormat, GL_UNSIGNED_SHORT, hostPixels);
        } else {
            Host().TexImage2D(target, level, GLint(info.hostInternal), width, height, border,
                              info.hostFormat, GL_UNSIGNED_SHORT, hostPixels);
        }
    });
    Defined(s, id, accepted,
            ImageFormat{GLint(internalFormat), width, dims == 2 ? height : 1, 1, border});
    TexturesChanged(s);
    return true;
}

// glCopyTexSubImage* into a converted image: true when handled here.
bool CopySubImage(State& s, int dims, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                  GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height) {
    ImageFormat found;
    const ImageFormat* image =
        s.flags->imagesConverted ? FindImage(s, target, level, found) : nullptr;
    if (image == nullptr)
        return false;
    const FormatInfo info = InternalFormatInfo(image->internalFormat);
    if (InsideBeginEnd() || IsOffsetOrHilo(info)) {
        RaiseError(GL_INVALID_OPERATION);
        return true;
    }
    if (width < 0 || height < 0 || width > image->width || height > image->height) {
        RaiseError(GL_INVALID_VALUE);
        return true;
    }
    std::vector<float> rgba;
    if (!ReadColours(s, x, y, width, height, rgba))
        return true;
    std::vector<uint16_t> data;
    ConvertColours(info, size_t(width) * size_t(height), rgba.data(), data);
    const void* hostPixels = data.empty() ? nullptr : data.data();
    const NeutralPixels neutral(false, s.hostVersion12);
    if (dims == 1) {
        Host().TexSubImage1D(target, level, xoffset, width, info.hostFormat, GL_UNSIGNED_SHORT,
                             hostPixels);
    } else if (dims == 2) {
        Host().TexSubImage2D(target, level, xoffset, yoffset, width, height, info.hostFormat,
                             GL_UNSIGNED_SHORT, hostPixels);
    } else if (Procs().TexSubImage3D != nullptr) {
        Procs().TexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, 1,
                              info.hostFormat, GL_UNSIGNED_SHORT, hostPixels);
    }
    return true;
}

// Copies of a command's values for a compiled list.
template <class T> struct Values {
    T v[4] = {};
    bool given = false;
    const T* get() const { return given ? v : nullptr; }
};
template <class T> Values<T> Copy(const T* params, int count) {
    Values<T> p;
    if (params != nullptr) {
        std::memcpy(p.v, params, sizeof(T) * size_t(count));
        p.given = true;
    }
    return p;
}

template <class T> void TexEnvCall(State& s, GLenum pname, const T* params, int count) {
    if (CompilingList()) {
        const auto values = Copy(params, count);
        try {
            RecordInList([pname, values, count] {
                if (State* now = Current())
                    TexEnvCall(*now, pname, values.get(), count);
            });
        } catch (const std::bad_alloc&) {
            RaiseError(GL_OUT_OF_MEMORY);
        }
        return;
    }
    if (InsideBeginEnd()) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    if (params == nullptr)
        return;
    double v[4] = {};
    for (int i = 0; i < count; ++i)
        v[i] = double(params[i]);
    const GLenum error = SetTexEnv(s, ActiveTextureUnit(), pname, v, count);
    if (error != GL_NO_ERROR)
        RaiseError(error);
}

// After the host answered TEXTURE_ENV_MODE: NONE where the application set it.
template <class T>
void AnswerEnvironmentNoneCall(State& s, GLenum target, GLenum pname, T* params) {
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE || params == nullptr)
        return;
    if (InsideBeginEnd())
        return;
    const int unit = ActiveTextureUnit();
    if (unit >= 0 && unit < s.units && s.envNone[unit])
        params[0] = T(GL_NONE);
}

template <class T> void GetTexEnvCall(State& s, GLenum pname, T* params) {
    if (InsideBeginEnd()) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    double v[4] = {};
    int count = 0;
    bool isEnum = false;
    const GLenum error = GetTexEnv(s, ActiveTextureUnit(), pname, v, &count, &isEnum);
    if (error != GL_NO_ERROR) {
        RaiseError(error);
        return;
    }
    if (params == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        if (std::is_integral<T>::value && !isEnum) {
            const double r = v[i] >= 0 ? v[i] + 0.5 : v[i] - 0.5;
            params[i] = r >= 2147483647.0    ? T(2147483647)
                        : r <= -2147483648.0 ? T(-2147483647 - 1)
                                             : T(GLint(r));
        } else {
            params[i] = T(v[i]);
        }
    }
}

// What glGetTexLevelParameter answers for a converted image; false: the host's answer.
bool LevelParameter(const ImageFormat* image, GLenum pname, GLint* value) {
    const bool sizeQuery = pname >= GL_TEXTURE_HI_SIZE_NV && pname <= GL_TEXTURE_MAG_SIZE_NV;
    if (image == nullptr) {
        if (!sizeQuery)
            return false;
        *value = 0;
        return true;
    }
    const FormatInfo info = InternalFormatInfo(image->internalFormat);
    switch (pname) {
    case GL_TEXTURE_INTERNAL_FORMAT:
        *value = image->internalFormat;
        return true;
    case GL_TEXTURE_RED_SIZE:
        *value = info.sizes[0];
        return true;
    case GL_TEXTURE_GREEN_SIZE:
        *value = info.sizes[1];
        return true;
    case GL_TEXTURE_BLUE_SIZE:
        *value = info.sizes[2];
        return true;
    case GL_TEXTURE_ALPHA_SIZE:
        *value = info.sizes[3];
        return true;
    case GL_TEXTURE_LUMINANCE_SIZE:
        *value = info.sizes[4];
        return true;
    case GL_TEXTURE_INTENSITY_SIZE:
        *value = info.sizes[5];
        return true;
    default:
        if (sizeQuery) {
            *value = info.sizes[6 + (pname - GL_TEXTURE_HI_SIZE_NV)];
            return true;
        }
        return false;
    }
}

template <class T>
bool TexLevelParameterCall(State& s, GLenum target, GLint level, GLenum pname, T* params,
                           void(APIENTRY* host)(GLenum, GLint, GLenum, T*)) {
    ImageFormat found;
    const ImageFormat* image =
        s.flags->imagesConverted ? FindImage(s, target, level, found) : nullptr;
    GLint value = 0;
    if (!LevelParameter(image, pname, &value))
        return false;
    // The host checks target and level as for any query, and raises what applies.
    T check{};
    if (!HostAccepts([&] { host(target, level, GL_TEXTURE_WIDTH, &check); }))
        return true;
    if (params != nullptr)
        *params = T(value);
    return true;
}

void GetImage(State& s, GLenum target, GLint level, GLenum format, GLenum type, void* pixels) {
    ImageFormat found;
    const ImageFormat* image =
        s.flags->imagesConverted ? FindImage(s, target, level, found) : nullptr;
    if (InsideBeginEnd()) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    if (image == nullptr) {
        // A conventional image has no HILO or offset groups to give.
        const GLenum error = FormatTypeError(format, type);
        RaiseError(error != GL_NO_ERROR ? error : GL_INVALID_OPERATION);
        return;
    }
    const FormatInfo info = InternalFormatInfo(image->internalFormat);
    const GLenum error = DownloadError(info, format, type);
    if (error != GL_NO_ERROR) {
        RaiseError(error);
        return;
    }
    if (pixels != nullptr && PixelBufferBound(s, true)) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    const size_t texels = size_t(image->width) * size_t(image->height) * size_t(image->depth);
    std::vector<uint16_t> host(texels * size_t(info.hostComponents));
    {
        const NeutralPixels neutral(true, s.hostVersion12);
        Host().GetTexImage(target, level, info.hostFormat, GL_UNSIGNED_SHORT, host.data());
    }
    ConvertDownload(info, image->width, image->height, image->depth, format, type, host.data(),
                    pixels);
}

// A list being compiled keeps a texture shader format's image converted now, under the pixel
// state of now, as the GL unpacks a list's images when it compiles them.
void RecordImage(State& s, int dims, GLenum target, GLint level, GLint internalFormat,
                 GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format,
                 GLenum type, const void* pixels) {
    std::vector<uint16_t> data;
    const FormatInfo info = InternalFormatInfo(internalFormat);
    const bool valid = UploadError(s, internalFormat, format, type) == GL_NO_ERROR &&
                       WithinLimits(target, dims, width, height, depth, border) &&
                       !(dims == 3 && s.level < kShader2);
    if (valid && pixels != nullptr && !PixelBufferBound(s, false))
        ConvertUpload(s, info, width, height, depth, format, type, pixels, data);
    // Replayed as an upload of the host storage: the same format, in the port's own words.
    const GLenum replayFormat = valid ? info.hostFormat : format;
    const GLenum replayType = valid ? GLenum(GL_UNSIGNED_SHORT) : type;
    RecordInList([=, data = std::move(data)] {
        State* now = Current();
        if (now == nullptr)
            return;
        if (!valid) {
            DefineImage(*now, dims, target, level, internalFormat, width, height, depth, border,
                        format, type, nullptr);
            return;
        }
        // Already converted: upload as is, under neutral pixel state, and record the format.
        State& st = *now;
        const ImageId id{BoundTexture(target), target, level};
        Placeholder(st, id);
        const NeutralPixels neutral(false, st.hostVersion12);
        const void* p = data.empty() ? nullptr : data.data();
        const bool accepted = HostAccepts([&] {
            if (dims == 1) {
                Host().TexImage1D(target, level, GLint(info.hostInternal), width, border,
                                  replayFormat, replayType, p);
            } else if (dims == 2) {
                Host().TexImage2D(target, level, GLint(info.hostInternal), width, height, border,
                                  replayFormat, replayType, p);
            } else if (Procs().TexImage3D != nullptr) {
                Procs().TexImage3D(target, level, GLint(info.hostInternal), width, height, depth,
                                   border, replayFormat, replayType, p);
            }
        });
        Defined(st, id, accepted,
                ImageFormat{internalFormat, width, dims >= 2 ? height : 1, dims >= 3 ? depth : 1,
                            border});
        TexturesChanged(st);
    });
}

// glTexImage*: true when the texture shaders took the call.
bool TexImage(State& s, int dims, GLenum target, GLint level, GLint internalFormat, GLsizei width,
              GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
              const void* pixels) {
    try {
        if (!TouchesShaderFormats(internalFormat, format, type)) {
            ConventionalImage(s, target, level);
            return false;
        }
        if (CompilingList()) {
            RecordImage(s, dims, target, level, internalFormat, width, height, depth, border,
                        format, type, pixels);
        } else {
            DefineImage(s, dims, target, level, internalFormat, width, height, depth, border,
                        format, type, pixels);
        }
    } catch (const std::bad_alloc&) {
        RaiseError(GL_OUT_OF_MEMORY);
    }
    return true;
}

// A texture target whose objects have border values; 0 for any other name.
GLenum BorderTarget(const State& s, GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP_ARB:
        return target;
    case GL_TEXTURE_3D:
        return s.hostVersion12 ? target : 0;
    case GL_TEXTURE_RECTANGLE_NV:
        return s.hostRectangle ? target : 0;
    default:
        return 0;
    }
}

// Integer border values convert as signed integers do (2c + 1) / (2^32 - 1), and back.
float FromInteger(GLint c) {
    return float((2.0 * double(c) + 1) / 4294967295.0);
}
GLint ToInteger(float v) {
    const double c = std::round((double(v) * 4294967295.0 - 1) / 2);
    return !(c == c)            ? 0
           : c <= -2147483648.0 ? INT32_MIN
           : c >= 2147483647.0  ? INT32_MAX
                                : GLint(c);
}

// glTexParameter{fv,iv} of a border, now: BORDER_COLOR's clamped as GL 1.1 clamps them (a
// later host keeps them as given), BORDER_VALUES' as given. A texture with converted images
// has them kept here and stored on the host as its images are; any other has them on the host
// as given, and kept here too when outside [0, 1]. False: the host's (an error it raises).
template <class T> bool SetBorder(State& s, GLenum target, GLenum pname, const T* params) {
    const GLenum texture = BorderTarget(s, target);
    if (texture == 0 || params == nullptr)
        return false;
    T given[4];
    for (int k = 0; k < 4; ++k) {
        given[k] = params[k];
        if (pname != GL_TEXTURE_BORDER_COLOR)
            continue;
        if constexpr (std::is_same_v<T, GLint>) {
            given[k] = std::max(given[k], 0); // (2c + 1) / (2^32 - 1) is below 1 for every c
        } else {
            given[k] = !(given[k] == given[k]) ? 0 : std::clamp(given[k], 0.0f, 1.0f);
        }
    }
    BorderValues values;
    for (int k = 0; k < 4; ++k) {
        if constexpr (std::is_same_v<T, GLint>) {
            values.v[k] = FromInteger(given[k]);
        } else {
            values.v[k] = given[k];
        }
    }
    // The common case, a colour texture's border colour, costs the flag tests.
    if (s.flags->imagesConverted || s.flags->bordersKept || !WithinUnit(values)) {
        const TextureId id{BoundTexture(texture), texture};
        bool keep = false;
        {
            Lock lock(s.shared->mutex);
            auto& borders = Textures(s).borders;
            if (!WithinUnit(values) || BaseImage(s, id) != nullptr) {
                borders[id] = values;
                NoteBorders(s);
                keep = true;
            } else if (borders.erase(id) != 0) {
                NoteBorders(s);
            }
        }
        if (keep) {
            SyncBorder(s, texture);
            return true;
        }
    }
    if constexpr (std::is_same_v<T, GLint>) {
        Host().TexParameteriv(texture, GL_TEXTURE_BORDER_COLOR, given);
    } else {
        Host().TexParameterfv(texture, GL_TEXTURE_BORDER_COLOR, given);
    }
    return true;
}

template <class T> bool TexParameterCall(State& s, GLenum target, GLenum pname, const T* params) {
    if (pname != GL_TEXTURE_BORDER_COLOR && pname != GL_TEXTURE_BORDER_VALUES_NV)
        return false;
    try {
        return SetBorder(s, target, pname, params);
    } catch (const std::bad_alloc&) {
        RaiseError(GL_OUT_OF_MEMORY); // nothing kept, the host's values as they were
        return true;
    }
}

template <class T>
bool GetTexParameterCall(State& s, GLenum target, GLenum pname, T* params,
                         void(APIENTRY* host)(GLenum, GLenum, T*)) {
    if (pname != GL_TEXTURE_BORDER_COLOR && pname != GL_TEXTURE_BORDER_VALUES_NV)
        return false;
    const GLenum texture = BorderTarget(s, target);
    if (texture == 0 || InsideBeginEnd())
        return false;
    // The host answers for the target first, raising what applies.
    T answer[4] = {};
    if (!HostAccepts([&] { host(target, GL_TEXTURE_BORDER_COLOR, answer); }))
        return true;
    // The values kept; the host holds any others as given.
    const TextureId id{BoundTexture(texture), texture};
    BorderValues values;
    bool kept = false;
    {
        Lock lock(s.shared->mutex);
        const auto& borders = Textures(s).borders;
        const auto it = borders.find(id);
        if (it != borders.end()) {
            values = it->second;
            kept = true;
        }
    }
    if (kept) {
        for (int k = 0; k < 4; ++k) {
            if constexpr (std::is_same_v<T, GLint>) {
                answer[k] = ToInteger(values.v[k]);
            } else {
                answer[k] = T(values.v[k]);
            }
        }
    }
    if (params != nullptr)
        std::copy(answer, answer + 4, params);
    return true;
}

} // namespace

bool TexParameterHook(State& state, GLenum target, GLenum pname, const GLfloat* params) {
    return TexParameterCall(state, target, pname, params);
}
bool TexParameterHook(State& state, GLenum target, GLenum pname, const GLint* params) {
    return TexParameterCall(state, target, pname, params);
}
bool GetTexParameterHook(State& state, GLenum target, GLenum pname, GLfloat* params) {
    return GetTexParameterCall(state, target, pname, params, Host().GetTexParameterfv);
}
bool GetTexParameterHook(State& state, GLenum target, GLenum pname, GLint* params) {
    return GetTexParameterCall(state, target, pname, params, Host().GetTexParameteriv);
}

namespace {

constexpr GLenum kCombineName[kCombineNames] = {
    GL_COMBINE_RGB_ARB,  GL_COMBINE_ALPHA_ARB,  GL_SOURCE0_RGB_ARB, GL_SOURCE0_ALPHA_ARB,
    GL_OPERAND0_RGB_ARB, GL_OPERAND0_ALPHA_ARB, GL_RGB_SCALE_ARB,   GL_ALPHA_SCALE};
// COMBINE passing the previous colour through unchanged: NONE.
constexpr GLfloat kPassThrough[kCombineNames] = {
    GL_REPLACE, GL_REPLACE, GL_PREVIOUS_ARB, GL_PREVIOUS_ARB, GL_SRC_COLOR, GL_SRC_ALPHA, 1, 1};

int CombineIndex(GLenum pname) {
    for (int i = 0; i < kCombineNames; ++i) {
        if (kCombineName[i] == pname)
            return i;
    }
    return -1;
}

// The active unit becomes NONE on the host: the application's combine values kept, the
// pass-through set.
void PassThrough(State& s, int unit) {
    const HostGL& h = Host();
    for (int i = 0; i < kCombineNames; ++i)
        h.GetTexEnvfv(GL_TEXTURE_ENV, kCombineName[i], &s.combineKept[unit][i]);
    h.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    for (int i = 0; i < kCombineNames; ++i)
        h.TexEnvf(GL_TEXTURE_ENV, kCombineName[i], kPassThrough[i]);
}

// The active unit's own combine values back on the host.
void RestoreCombine(const State& s, int unit) {
    for (int i = 0; i < kCombineNames; ++i)
        Host().TexEnvf(GL_TEXTURE_ENV, kCombineName[i], s.combineKept[unit][i]);
}

bool CombineHeld(const State& s, int unit) {
    return s.hostCombine && unit >= 0 && unit < s.units && s.envNone[unit];
}

template <class T> void AnswerCombineCall(State& s, GLenum pname, T* params) {
    const int unit = ActiveTextureUnit();
    const int i = CombineIndex(pname);
    if (params == nullptr || i < 0 || InsideBeginEnd() || !CombineHeld(s, unit))
        return;
    params[0] = T(s.combineKept[unit][i]);
}

} // namespace

bool CombineParameter(State& state, int activeUnit, GLenum pname, GLfloat value) {
    const int i = CombineIndex(pname);
    if (i < 0 || !CombineHeld(state, activeUnit))
        return false;
    // The host checks the value as it would the application's, then takes the pass-through
    // again.
    if (HostAccepts([&] { Host().TexEnvf(GL_TEXTURE_ENV, pname, value); }))
        Host().GetTexEnvfv(GL_TEXTURE_ENV, pname, &state.combineKept[activeUnit][i]);
    Host().TexEnvf(GL_TEXTURE_ENV, pname, kPassThrough[i]);
    return true;
}

void AnswerCombine(State& state, GLenum pname, GLfloat* params) {
    AnswerCombineCall(state, pname, params);
}
void AnswerCombine(State& state, GLenum pname, GLint* params) {
    AnswerCombineCall(state, pname, params);
}

void NoteEnvironmentNone(State& state) {
    bool any = false;
    for (int u = 0; u < state.units; ++u)
        any = any || state.envNone[u];
    state.flags->environmentNone = any && state.hostCombine;
}

void SetEnvironmentNone(State& state, int unit, bool none) {
    if (state.envNone[unit] == none)
        return;
    state.envNone[unit] = none;
    NoteEnvironmentNone(state);
    TexturesChanged(state);
}

namespace {

// Runs f(target) with each unit active in turn for each texture target the host has, then
// makes the active unit the one it was.
template <class F> void ForEachUnitTarget(const State& s, F f) {
    const auto activeTexture = Procs().ActiveTexture;
    const int active = ActiveTextureUnit();
    const GLenum targets[State::kBorderTargets] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                                                   GL_TEXTURE_CUBE_MAP_ARB,
                                                   GL_TEXTURE_RECTANGLE_NV};
    const int units = activeTexture != nullptr ? s.units : 1;
    for (int u = 0; u < units; ++u) {
        if (activeTexture != nullptr)
            activeTexture(GL_TEXTURE0_ARB + GLenum(u));
        for (GLenum target : targets) {
            if (BorderTarget(s, target) != 0)
                f(target);
        }
    }
    if (activeTexture != nullptr)
        activeTexture(GL_TEXTURE0_ARB + GLenum(active));
}

} // namespace

void SaveBorders(State& state, State::Saved& saved) {
    auto& stack = state.borderStack;
    if (stack.capacity() == stack.size())
        stack.reserve(std::max<size_t>(state.stack.capacity(), 2 * stack.size()));
    stack.emplace_back();
    State::SavedBorders& taken = stack.back();
    saved.bordersSaved = true;
    ForEachUnitTarget(state, [&](GLenum target) {
        if (taken.count >= kMaxUnits * State::kBorderTargets)
            return;
        State::SavedBorder& b = taken.at[taken.count++];
        b.texture = TextureId{BoundTexture(target), target};
        Lock lock(state.shared->mutex);
        const auto& borders = Textures(state).borders;
        const auto it = borders.find(b.texture);
        b.kept = it != borders.end();
        b.values = b.kept ? it->second : BorderValues{};
    });
}

void RestoreBorders(State& state, const State::Saved& saved) {
    // The textures bound now are the ones bound at the push, which the host's pop bound again
    // (in the same order of units and targets); one deleted since is left as it is.
    const State::SavedBorders* taken = saved.bordersSaved ? &state.borderStack.back() : nullptr;
    int next = 0;
    ForEachUnitTarget(state, [&](GLenum target) {
        const TextureId texture{BoundTexture(target), target};
        const int at = next++;
        if (taken != nullptr && (at >= taken->count || !(taken->at[at].texture == texture)))
            return;
        bool refused = false;
        {
            Lock lock(state.shared->mutex);
            auto& borders = Textures(state).borders;
            if (taken != nullptr && taken->at[at].kept) {
                try {
                    borders[texture] = taken->at[at].values;
                } catch (const std::bad_alloc&) {
                    refused = true;
                }
            } else {
                // None kept at the push: the host gave back the application's own values.
                borders.erase(texture);
            }
            NoteBorders(state);
        }
        if (refused)
            RaiseError(GL_OUT_OF_MEMORY);
        SyncBorder(state, target);
    });
}

void TexEnv(State& state, GLenum pname, const GLfloat* params, int count) {
    TexEnvCall(state, pname, params, count);
}
void TexEnv(State& state, GLenum pname, const GLint* params, int count) {
    TexEnvCall(state, pname, params, count);
}
bool EnvironmentMode(State& state, int activeUnit, GLenum mode) {
    if (activeUnit < 0 || activeUnit >= state.units)
        return false;
    const bool none = mode == GL_NONE;
    bool done = none;
    if (state.hostCombine && none && !state.envNone[activeUnit]) {
        PassThrough(state, activeUnit);
    } else if (state.hostCombine && !none && state.envNone[activeUnit]) {
        // The application's combine values back, then its mode, which the host checks: one
        // it refuses leaves the unit NONE.
        RestoreCombine(state, activeUnit);
        done = true;
        if (!HostAccepts(
                [&] { Host().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode)); })) {
            PassThrough(state, activeUnit);
            return true;
        }
    }
    SetEnvironmentNone(state, activeUnit, none);
    TexturesChanged(state); // the combiners-off program applies the unit's mode
    return done;
}
void GetTexEnv(State& state, GLenum pname, GLfloat* params) {
    GetTexEnvCall(state, pname, params);
}
void GetTexEnv(State& state, GLenum pname, GLint* params) {
    GetTexEnvCall(state, pname, params);
}
void AnswerEnvironmentNone(State& state, GLenum target, GLenum pname, GLfloat* params) {
    AnswerEnvironmentNoneCall(state, target, pname, params);
}
void AnswerEnvironmentNone(State& state, GLenum target, GLenum pname, GLint* params) {
    AnswerEnvironmentNoneCall(state, target, pname, params);
}

bool TexLevelParameter(State& state, GLenum target, GLint level, GLenum pname, GLint* params) {
    return TexLevelParameterCall(state, target, level, pname, params,
                                 Host().GetTexLevelParameteriv);
}
bool TexLevelParameter(State& state, GLenum target, GLint level, GLenum pname, GLfloat* params) {
    return TexLevelParameterCall(state, target, level, pname, params,
                                 Host().GetTexLevelParameterfv);
}

bool TexImageHook(State& state, int dims, GLenum target, GLint level, GLint internalFormat,
                  GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format,
                  GLenum type, const void* pixels) {
    return TexImage(state, dims, target, level, internalFormat, width, height, depth, border,
                    format, type, pixels);
}

bool CopyTexImageHook(State& state, int dims, GLenum target, GLint level, GLenum internalFormat,
                      GLint x, GLint y, GLsizei width, GLsizei height, GLint border) {
    if (!state.flags->imagesConverted &&
        InternalFormatInfo(GLint(internalFormat)).base == ShaderBase::Conventional) {
        return false;
    }
    if (CompilingList()) {
        // Lists keep copies as the host does; a shader format is copied when the list runs.
        try {
            if (InternalFormatInfo(GLint(internalFormat)).base == ShaderBase::Conventional) {
                ConventionalImage(state, target, level);
                return false;
            }
            RecordInList([=] {
                if (State* now = Current())
                    CopyImage(*now, dims, target, level, internalFormat, x, y, width, height,
                              border);
            });
        } catch (const std::bad_alloc&) {
            RaiseError(GL_OUT_OF_MEMORY);
        }
        return true;
    }
    try {
        return CopyImage(state, dims, target, level, internalFormat, x, y, width, height, border);
    } catch (const std::bad_alloc&) {
        RaiseError(GL_OUT_OF_MEMORY);
        return true;
    }
}

bool SubImageHook(State& state, int dims, GLenum target, GLint level, GLint x, GLint y, GLint z,
                  GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                  const void* pixels) {
    try {
        if (CompilingList()) {
            if (!IsShaderExternalFormat(format) && !IsShaderType(type) &&
                !state.flags->imagesConverted) {
                return false;
            }
            // Unpacked now, under the pixel state of now; stored into whatever image the
            // target names when the list runs.
            std::vector<float> roles;
            const bool valid = FormatTypeError(format, type) == GL_NO_ERROR &&
                               WithinLimits(target, dims, width, height, depth, 0);
            if (valid && pixels != nullptr && !PixelBufferBound(state, false))
                UnpackRoles(state, width, height, depth, format, type, pixels, roles);
            RecordInList([=, roles = std::move(roles)] {
                State* now = Current();
                if (now == nullptr)
                    return;
                SubImageRoles(*now, dims, target, level, x, y, z, width, height, depth, format,
                              type, valid, roles);
            });
            return true;
        }
        if (CompilingOnly())
            return false;
        return SubImage(state, dims, target, level, x, y, z, width, height, depth, format, type,
                        pixels);
    } catch (const std::bad_alloc&) {
        RaiseError(GL_OUT_OF_MEMORY);
        return true;
    }
}

bool CopySubImageHook(State& state, int dims, GLenum target, GLint level, GLint xoffset,
                      GLint yoffset, GLint zoffset, GLint x, GLint y, GLsizei width,
                      GLsizei height) {
    if (!state.flags->imagesConverted)
        return false;
    try {
        if (CompilingList()) {
            RecordInList([=] {
                State* now = Current();
                if (now != nullptr && !CopySubImage(*now, dims, target, level, xoffset, yoffset,
                                                    zoffset, x, y, width, height)) {
                    if (dims == 1) {
                        Host().CopyTexSubImage1D(target, level, xoffset, x, y, width);
                    } else if (dims == 2) {
                        Host().CopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width,
                                                 height);
                    } else if (Procs().CopyTexSubImage3D != nullptr) {
                        Procs().CopyTexSubImage3D(target, level, xoffset, yoffset, zoffset, x, y,
                                                  width, height);
                    }
                }
            });
            return true;
        }
        if (CompilingOnly())
            return false;
        return CopySubImage(state, dims, target, level, xoffset, yoffset, zoffset, x, y, width,
                            height);
    } catch (const std::bad_alloc&) {
        RaiseError(GL_OUT_OF_MEMORY);
        return true;
    }
}

bool GetTexImageHook(State& state, GLenum target, GLint level, GLenum format, GLenum type,
                     void* pixels) {
    ImageFormat found;
    const ImageFormat* image =
        state.flags->imagesConverted ? FindImage(state, target, level, found) : nullptr;
    if (image == nullptr && !TouchesShaderFormats(0, format, type))
        return false;
    try {
        GetImage(state, target, level, format, type, pixels);
    } catch (const std::bad_alloc&) {
        RaiseError(GL_OUT_OF_MEMORY);
    }
    return true;
}

void RefusePixels(State&, bool listed) {
    if (listed && CompilingList()) {
        // Refused when the list runs, as the host would refuse its own enums.
        try {
            RecordInList([] { RaiseError(GL_INVALID_ENUM); });
        } catch (const std::bad_alloc&) {
            RaiseError(GL_OUT_OF_MEMORY);
        }
        return;
    }
    RaiseError(InsideBeginEnd() ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
}

void HostListRan(State& s) {
    if (!s.flags->imagesConverted || InsideBeginEnd())
        return;
    // The records as they are now: the host is asked without the lock, which another context
    // sharing them may take meanwhile.
    std::vector<std::pair<ImageId, ImageFormat>> records;
    try {
        Lock lock(s.shared->mutex);
        const auto& images = ImageRecords(s);
        records.assign(images.begin(), images.end());
    } catch (const std::bad_alloc&) {
        return; // asked again after the next list
    }
    const HostGL& h = Host();
    bool forgotAny = false;
    for (size_t i = 0; i < records.size();) {
        const GLuint name = std::get<0>(records[i].first);
        const GLenum target = TextureTarget(std::get<1>(records[i].first));
        if (target == 0) {
            ++i; // proxies: no list defines them
            continue;
        }
        // Each texture once, bound on the active unit for its queries, then put back.
        const GLuint bound = BoundTexture(target);
        bool forgot = false;
        if (bound != name)
            h.BindTexture(target, name);
        for (; i < records.size() && std::get<0>(records[i].first) == name &&
               TextureTarget(std::get<1>(records[i].first)) == target;
             ++i) {
            const ImageId& id = records[i].first;
            const ImageFormat& record = records[i].second;
            GLint format = 0, width = 0;
            h.GetTexLevelParameteriv(std::get<1>(id), std::get<2>(id), GL_TEXTURE_INTERNAL_FORMAT,
                                     &format);
            h.GetTexLevelParameteriv(std::get<1>(id), std::get<2>(id), GL_TEXTURE_WIDTH, &width);
            // A host that drops border texels holds the image without them.
            const bool same =
                GLenum(format) == InternalFormatInfo(record.internalFormat).hostInternal &&
                (width == record.width || width == record.width - 2 * record.border);
            if (!same) {
                Lock lock(s.shared->mutex);
                ImageRecords(s).erase(id);
                NoteImages(s);
                forgot = true;
            }
        }
        if (forgot)
            SyncBorder(s, target);
        if (bound != name)
            h.BindTexture(target, bound);
        forgotAny = forgotAny || forgot;
    }
    if (forgotAny)
        TexturesChanged(s);
}

void TexturesDeleted(State& s, GLsizei n, const GLuint* textures) {
    if ((!s.flags->imagesConverted && !s.flags->bordersKept) || n <= 0 || textures == nullptr)
        return;
    Lock lock(s.shared->mutex);
    auto& records = Textures(s);
    for (GLsizei i = 0; i < n; ++i) {
        if (textures[i] == 0)
            continue;
        auto it = records.images.lower_bound(ImageId{textures[i], 0, 0});
        while (it != records.images.end() && std::get<0>(it->first) == textures[i])
            it = records.images.erase(it);
        auto border = records.borders.lower_bound(TextureId{textures[i], 0});
        while (border != records.borders.end() && border->first.first == textures[i])
            border = records.borders.erase(border);
    }
    NoteImages(s);
    NoteBorders(s);
}

} // namespace nvgl::ts
