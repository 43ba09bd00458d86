// The texture commands: the bindings, the images (glTexImage*, glCopyTexImage*, the sub-image
// and copy commands, glGetTexImage), the parameters and their queries, and those whose meaning
// the texture shaders extend: TexEnv and GetTexEnv with target TEXTURE_SHADER_NV (and the
// texture environment's NONE), the HILO / DSDT pixel transfer, and the queries that answer the
// application's format rather than the host's. What the combiners follow of them (the units'
// textures, formats and parameters) goes to them here too. Each asks the texture shaders
// through their hooks only where the context emulates them (after a flag test or a compare on
// the common paths), and ends in the host's function of the same name when the call is not
// theirs. The pixel draws are interpose.cpp's.
#include "nvgl/core/context.h"

#include <algorithm>
#include <array>
#include <new>

namespace nvgl {
namespace {

// The texture shaders' state where the current context keeps converted images, else null:
// a flag test.
ts::State* ShadersWithImages() {
    // Where `imagesConverted` is set, `ts` must be set too: callers take a non-null result as
    // leave to call the hooks.
    const Context* c = CurrentContext();
    return c != nullptr && c->tsFlags.imagesConverted ? c->ts : nullptr;
}

// glTexEnv*(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, ...): true when the texture shaders took it
// (their NONE, or kept in a list, where the flag follows the list's modes); false: the host's.
template <class T> bool EnvironmentMode(const T* params) {
    Context* c = CurrentContext();
    if (c == nullptr || c->ts == nullptr)
        return false;
    if (c->Recording()) {
        // With no values to read there is nothing to keep, so the host receives the null pointer
        // as it would have without the port.
        if (params == nullptr)
            return false;
        // Both the float and the integer forms are kept as one GLint. Mode names are small
        // integers that a float holds exactly, so GL_MODULATE arriving as 8448.0f becomes 8448
        // again.
        const GLint mode = GLint(params[0]);
        try {
            RecordCommand(*c, [mode] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); });
        } catch (const std::bad_alloc&) {
            RaiseError(GL_OUT_OF_MEMORY);
        }
        // True even after the failed allocation: the error stands for the command, and passing the
        // mode to the host's list instead would lose it for the shaders.
        return true;
    }
    if (params == nullptr || c->inBeginEnd)
        return false;
    // The unit is the one active now. A kept mode arrives here through glTexEnvi when its list
    // runs, and so applies to whichever unit is active then.
    return ts::EnvironmentMode(*c->ts, ActiveTextureUnit(*c), GLenum(params[0]));
}

// A texture binding or definition changed: the active unit's only, or any unit's. A command
// a list compiles without executing changes nothing now (calling the list forgets every unit
// anyway); `immediate` ones are never compiled.
void TexturesChanged(bool activeUnitOnly, bool immediate = false) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateRC)
        return;
    // Kept in a list, it may change what a unit holds when the list runs.
    if (!immediate)
        NoteSegmentChanges(*c);
    // Two traces: a glBindTexture under GL_COMPILE notes the segment above and stops here. A
    // glDeleteTextures under GL_COMPILE passes `immediate`, leaves the segment alone and still
    // goes on, because the GL executes it at once. Inside glBegin the host has refused both.
    if ((c->CompileOnly() && !immediate) || c->inBeginEnd)
        return;
    rc::TexturesChanged(*c->rc, activeUnitOnly);
    // The texture shaders' consistency depends on the textures bound and their images.
    if (ts::KeyFollowsTextures(c->tsFlags))
        ts::TexturesChanged(*c->ts);
}

// Called after the host has defined an image. The format is noted first, and then the units are
// looked at again: all of them rather than the active one, since one texture may be bound to
// several units.
void TextureDefined(GLint format) {
    rc::NoteTextureFormat(format);
    TexturesChanged(false);
}

// NoteTextureParameter decides whether the combiners care about this parameter at all; the others
// cost no second look at the units. Any unit may be affected, because parameters belong to the
// texture and not to the unit it was set through.
void TextureParameter(GLenum pname) {
    if (rc::NoteTextureParameter(pname))
        TexturesChanged(false);
}

bool IsBorderName(GLenum pname) {
    return pname == GL_TEXTURE_BORDER_COLOR || pname == GL_TEXTURE_BORDER_VALUES_NV;
}

// These two overloads let BorderParameter, a template, choose the entry point by value type. They
// call the port's exported function, not the host's, so a replayed border meets BorderParameter
// again, now with recording off and the texture of that moment bound.
void TexParameterv(GLenum target, GLenum pname, const GLfloat* params) {
    glTexParameterfv(target, pname, params);
}
void TexParameterv(GLenum target, GLenum pname, const GLint* params) {
    glTexParameteriv(target, pname, params);
}

// glTexParameter{fv,iv} of a border: true when the texture shaders took it (kept in a list, so
// that the texture bound when it runs gets the values as it stores its images).
template <class T> bool BorderParameter(GLenum target, GLenum pname, const T* params) {
    if (!IsBorderName(pname))
        return false;
    Context* c = CurrentContext();
    if (c == nullptr || c->ts == nullptr || params == nullptr)
        return false;
    if (c->Recording()) {
        // A border is four values, read from the program's memory, which may change after the
        // call. The array is captured by value, so the list owns its copy. `params` must therefore
        // point to at least four values.
        std::array<T, 4> values;
        std::copy(params, params + 4, values.begin());
        try {
            RecordCommand(*c,
                          [target, pname, values] { TexParameterv(target, pname, values.data()); });
        } catch (const std::bad_alloc&) {
            RaiseError(GL_OUT_OF_MEMORY);
        }
        return true;
    }
    // Inside glBegin, or when the hook returns false, the caller passes the border on to the host.
    return !c->inBeginEnd && ts::TexParameterHook(*c->ts, target, pname, params);
}

// glGetTexParameter{fv,iv} of a border: true when the texture shaders answered.
template <class T> bool BorderQuery(GLenum target, GLenum pname, T* params) {
    // The shaders are asked only if they have converted images or kept borders; until then the
    // host's stored border is the right answer. False sends the query on to the host.
    if (!IsBorderName(pname))
        return false;
    const Context* c = CurrentContext();
    return c != nullptr && c->ts != nullptr &&
           (c->tsFlags.imagesConverted || c->tsFlags.bordersKept) &&
           ts::GetTexParameterHook(*c->ts, target, pname, params);
}

// glTexEnv*(GL_TEXTURE_ENV, pname, ...) with a combine parameter that a unit's NONE holds on the
// host: true when the texture shaders took it (kept in a list, or the unit's mode is NONE).
template <class T> bool CombineParameter(GLenum pname, const T* params) {
    // Cheap tests first: a parameter that is not a combine one leaves before the context is looked
    // up.
    if (!ts::IsCombineName(pname))
        return false;
    Context* c = CurrentContext();
    if (c == nullptr || c->ts == nullptr || params == nullptr)
        return false;
    // Kept even if no unit is at NONE now, because the unit's mode when the list runs is not known
    // yet.
    if (c->Recording()) {
        // One float serves both forms: the combine names fit a float exactly, and the scales are
        // plain numbers such as 2.0. The replay goes through the port's glTexEnvf and is judged
        // again there.
        const GLfloat value = GLfloat(params[0]);
        try {
            RecordCommand(*c, [pname, value] { glTexEnvf(GL_TEXTURE_ENV, pname, value); });
        } catch (const std::bad_alloc&) {
            RaiseError(GL_OUT_OF_MEMORY);
        }
        return true;
    }
    // `environmentNone` spares the common case the hook call: while it is clear, no unit's combine
    // parameter is held back and the host can take the value directly.
    return c->tsFlags.environmentNone && !c->inBeginEnd &&
           ts::CombineParameter(*c->ts, ActiveTextureUnit(*c), pname, GLfloat(params[0]));
}

// glTexEnv* with `count` values: true when the texture shaders took it (target
// TEXTURE_SHADER_NV, their NONE, a combine parameter a NONE unit holds); false: the host's.
template <class T> bool ShadersTookTexEnv(GLenum target, GLenum pname, const T* params, int count) {
    // `count` says how many values `params` may be read for, and only this target uses it. Neither
    // recording nor glBegin is tested here, so ts::TexEnv receives the call in either state.
    // Without the shaders, the target fails the next test and the host answers for it.
    if (target == GL_TEXTURE_SHADER_NV) {
        if (ts::State* s = ts::Current()) {
            ts::TexEnv(*s, pname, params, count);
            return true;
        }
    }
    if (target != GL_TEXTURE_ENV)
        return false;
    if (pname == GL_TEXTURE_ENV_MODE && EnvironmentMode(params))
        return true;
    return CombineParameter(pname, params);
}

// A range test over twelve consecutive names: the six scales (HI, LO, DS, DT, magnitude,
// vibrance), then the six biases in the same order.
bool IsTransferName(GLenum pname) {
    return pname >= GL_HI_SCALE_NV && pname <= GL_VIBRANCE_BIAS_NV;
}

// glLightModel*: the separate specular colour is the fixed path's colour sum, which the
// texture shaders' combiners-off program carries out: a change makes their key again.
void ColourControlChanged(GLenum pname) {
    if (pname != GL_LIGHT_MODEL_COLOR_CONTROL)
        return;
    Context* c = CurrentContext();
    if (c != nullptr && c->Recording())
        c->segmentEffect.shaderKey = true; // the key is made again when the list runs
    // For a list compiled and executed at once, both this and the note above apply. Under
    // GL_COMPILE only the note does, since the light model has not changed yet.
    if (c != nullptr && c->ts != nullptr && ts::KeyFollowsTextures(c->tsFlags) &&
        !c->CompileOnly() && !c->inBeginEnd) {
        ts::TexturesChanged(*c->ts);
    }
}

// Five consecutive names: the HI, LO, DS, DT and magnitude component sizes, which belong to the
// texture shaders' formats.
bool IsLevelSizeQuery(GLenum pname) {
    return pname >= GL_TEXTURE_HI_SIZE_NV && pname <= GL_TEXTURE_MAG_SIZE_NV;
}

template <class T>
void TexLevelParameter(GLenum target, GLint level, GLenum pname, T* params,
                       void(APIENTRY* host)(GLenum, GLint, GLenum, T*)) {
    // The size queries go to the shaders even before any image has been converted, as they are
    // names of the emulated extension. Other queries go there only once a converted image may
    // exist, because then the host's format and sizes can differ from what the program asked for.
    // A false from the hook leaves the query to the host.
    Context* c = CurrentContext();
    if (c != nullptr && c->ts != nullptr &&
        (c->tsFlags.imagesConverted || IsLevelSizeQuery(pname)) && !c->inBeginEnd &&
        ts::TexLevelParameter(*c->ts, target, level, pname, params)) {
        return;
    }
    host(target, level, pname, params);
}

} // namespace

// Gives the shaders' state in two cases: the call itself names one of their formats or types, or
// converted images exist, so that even a plain GL_RGBA call may meet one. Null means the host can
// take the call unseen. Callers pass 0 for what their command lacks: sub-images have no internal
// format, copies no pixel format or type.
ts::State* TexImageShaders(GLint internalFormat, GLenum format, GLenum type) {
    if (ts::TouchesShaderFormats(internalFormat, format, type))
        return ts::Current();
    const Context* c = CurrentContext();
    return c != nullptr && c->tsFlags.imagesConverted ? c->ts : nullptr;
}

// The NV name and the core name stand for the same four border values, so where the port provides
// the extension the host is given the name it is sure to know. Without the shaders the name stays
// as it is, and the host judges it.
GLenum TextureParameterName(GLenum pname) {
    if (pname != GL_TEXTURE_BORDER_VALUES_NV || ts::Current() == nullptr)
        return pname;
    return GL_TEXTURE_BORDER_COLOR;
}

} // namespace nvgl

using nvgl::Context;
using nvgl::CurrentContext;
using nvgl::Host;

extern "C" {

// The scalar forms pass the address of their argument with a count of 1, so they share one path
// with the vector forms and no more than that single value may be read.
void APIENTRY glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
    if (!nvgl::ShadersTookTexEnv(target, pname, &param, 1))
        Host().TexEnvf(target, pname, param);
}

void APIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param) {
    if (!nvgl::ShadersTookTexEnv(target, pname, &param, 1))
        Host().TexEnvi(target, pname, param);
}

// The vector form carries no length, so the number of values is derived from the parameter name.
void APIENTRY glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
    if (!nvgl::ShadersTookTexEnv(target, pname, params, nvgl::ts::TexEnvValueCount(pname)))
        Host().TexEnvfv(target, pname, params);
}

void APIENTRY glTexEnviv(GLenum target, GLenum pname, const GLint* params) {
    if (!nvgl::ShadersTookTexEnv(target, pname, params, nvgl::ts::TexEnvValueCount(pname)))
        Host().TexEnviv(target, pname, params);
}

void APIENTRY glGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params) {
    if (target == GL_TEXTURE_SHADER_NV) {
        if (nvgl::ts::State* s = nvgl::ts::Current()) {
            nvgl::ts::GetTexEnv(*s, pname, params);
            return;
        }
    }
    // The host answers first and the shaders then correct `params`. The other way round, the host
    // would overwrite the corrected value with what it holds in place of a unit's NONE.
    Host().GetTexEnvfv(target, pname, params);
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE) {
        if (nvgl::ts::State* s = nvgl::ts::Current())
            nvgl::ts::AnswerEnvironmentNone(*s, target, pname, params);
    } else if (target == GL_TEXTURE_ENV && nvgl::ts::IsCombineName(pname)) {
        // Combine parameters need correcting only while some unit is at NONE, since only then may
        // the host hold something other than what the program set.
        const Context* c = CurrentContext();
        if (c != nullptr && c->ts != nullptr && c->tsFlags.environmentNone)
            nvgl::ts::AnswerCombine(*c->ts, pname, params);
    }
}

void APIENTRY glGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    if (target == GL_TEXTURE_SHADER_NV) {
        if (nvgl::ts::State* s = nvgl::ts::Current()) {
            nvgl::ts::GetTexEnv(*s, pname, params);
            return;
        }
    }
    // Same order as in glGetTexEnvfv: the host's answer first, then the correction, here in
    // integers.
    Host().GetTexEnviv(target, pname, params);
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE) {
        if (nvgl::ts::State* s = nvgl::ts::Current())
            nvgl::ts::AnswerEnvironmentNone(*s, target, pname, params);
    } else if (target == GL_TEXTURE_ENV && nvgl::ts::IsCombineName(pname)) {
        const Context* c = CurrentContext();
        if (c != nullptr && c->ts != nullptr && c->tsFlags.environmentNone)
            nvgl::ts::AnswerCombine(*c->ts, pname, params);
    }
}

void APIENTRY glPixelTransferf(GLenum pname, GLfloat param) {
    Context* c = CurrentContext();
    if (c != nullptr && c->ts != nullptr && nvgl::IsTransferName(pname)) {
        // Recording is tested before glBegin, so a call compiled into a list is kept in any case
        // and its errors come up when the list runs.
        if (c->Recording()) {
            try {
                nvgl::RecordCommand(*c, [pname, param] { glPixelTransferf(pname, param); });
            } catch (const std::bad_alloc&) {
                nvgl::RaiseError(GL_OUT_OF_MEMORY);
            }
        } else if (c->inBeginEnd) {
            // The host never sees these names, so the port has to raise the error that the GL
            // gives for a call inside glBegin.
            nvgl::RaiseError(GL_INVALID_OPERATION);
        } else {
            nvgl::ts::PixelTransfer(*c->ts, pname, param);
        }
        return;
    }
    Host().PixelTransferf(pname, param);
}

void APIENTRY glPixelTransferi(GLenum pname, GLint param) {
    if (nvgl::IsTransferName(pname) && nvgl::ts::Current() != nullptr) {
        // Integers take the float path, so recording and errors are handled in one place: a scale
        // of 2 is kept and applied as 2.0.
        glPixelTransferf(pname, GLfloat(param));
        return;
    }
    Host().PixelTransferi(pname, param);
}

// All four forms set the host's state first, then report just the parameter's name; the shaders'
// key is made again without being handed the value.
void APIENTRY glLightModelf(GLenum pname, GLfloat param) {
    Host().LightModelf(pname, param);
    nvgl::ColourControlChanged(pname);
}
void APIENTRY glLightModeli(GLenum pname, GLint param) {
    Host().LightModeli(pname, param);
    nvgl::ColourControlChanged(pname);
}
void APIENTRY glLightModelfv(GLenum pname, const GLfloat* params) {
    Host().LightModelfv(pname, params);
    nvgl::ColourControlChanged(pname);
}
void APIENTRY glLightModeliv(GLenum pname, const GLint* params) {
    Host().LightModeliv(pname, params);
    nvgl::ColourControlChanged(pname);
}

void APIENTRY glTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLsizei width,
                              GLenum format, GLenum type, const GLvoid* pixels) {
    nvgl::ts::State* s = nvgl::TexImageShaders(0, format, type);
    // The hook has one signature for all dimensions, so the unused offsets are 0 and the unused
    // sizes 1. A true means that it dealt with the call. Nothing is reported to the combiners
    // afterwards, as a sub-image changes neither the texture's format nor any binding.
    if (s == nullptr || !nvgl::ts::SubImageHook(*s, 1, target, level, xoffset, 0, 0, width, 1, 1,
                                                format, type, pixels)) {
        Host().TexSubImage1D(target, level, xoffset, width, format, type, pixels);
    }
}

void APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                              GLsizei width, GLsizei height, GLenum format, GLenum type,
                              const GLvoid* pixels) {
    nvgl::ts::State* s = nvgl::TexImageShaders(0, format, type);
    if (s == nullptr || !nvgl::ts::SubImageHook(*s, 2, target, level, xoffset, yoffset, 0, width,
                                                height, 1, format, type, pixels)) {
        Host().TexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
    }
}

void APIENTRY glTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                              GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                              GLenum format, GLenum type, const GLvoid* pixels) {
    // Looked up first, so that on a host without 3D textures the hook does not run either and the
    // shaders' records cannot get ahead of the host.
    const auto host = nvgl::Procs().TexSubImage3D;
    if (host == nullptr)
        return;
    nvgl::ts::State* s = nvgl::TexImageShaders(0, format, type);
    if (s == nullptr || !nvgl::ts::SubImageHook(*s, 3, target, level, xoffset, yoffset, zoffset,
                                                width, height, depth, format, type, pixels)) {
        host(target, level, xoffset, yoffset, zoffset, width, height, depth, format, type, pixels);
    }
}

void APIENTRY glCopyTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLint x, GLint y,
                                  GLsizei width) {
    // The pixels come from the framebuffer and the call names no format, so the only question is
    // whether the texture written to may be a converted one.
    nvgl::ts::State* s = nvgl::ShadersWithImages();
    if (s == nullptr ||
        !nvgl::ts::CopySubImageHook(*s, 1, target, level, xoffset, 0, 0, x, y, width, 1)) {
        Host().CopyTexSubImage1D(target, level, xoffset, x, y, width);
    }
}

void APIENTRY glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                  GLint y, GLsizei width, GLsizei height) {
    nvgl::ts::State* s = nvgl::ShadersWithImages();
    if (s == nullptr || !nvgl::ts::CopySubImageHook(*s, 2, target, level, xoffset, yoffset, 0, x, y,
                                                    width, height)) {
        Host().CopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    }
}

void APIENTRY glCopyTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                  GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height) {
    const auto host = nvgl::Procs().CopyTexSubImage3D;
    if (host == nullptr)
        return;
    nvgl::ts::State* s = nvgl::ShadersWithImages();
    // Width and height suffice even in three dimensions, because a framebuffer copy fills a single
    // slice, the one at `zoffset`.
    if (s == nullptr || !nvgl::ts::CopySubImageHook(*s, 3, target, level, xoffset, yoffset, zoffset,
                                                    x, y, width, height)) {
        host(target, level, xoffset, yoffset, zoffset, x, y, width, height);
    }
}

void APIENTRY glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type,
                            GLvoid* pixels) {
    // Both reasons to ask apply here: the program may request one of the shaders' formats, or read
    // in a plain format a texture that the host stores converted.
    nvgl::ts::State* s = nvgl::TexImageShaders(0, format, type);
    if (s != nullptr && nvgl::ts::GetTexImageHook(*s, target, level, format, type, pixels))
        return;
    Host().GetTexImage(target, level, format, type, pixels);
}

void APIENTRY glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params) {
    // The shaders answer first, with the border as the program gave it. Only when they do not is
    // the name translated and the host asked.
    if (nvgl::BorderQuery(target, pname, params))
        return;
    Host().GetTexParameterfv(target, nvgl::TextureParameterName(pname), params);
}

void APIENTRY glGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    if (nvgl::BorderQuery(target, pname, params))
        return;
    Host().GetTexParameteriv(target, nvgl::TextureParameterName(pname), params);
}

// The host's function of the same value type goes along as the fallback, and with `params` it
// settles which T the template uses.
void APIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    nvgl::TexLevelParameter(target, level, pname, params, Host().GetTexLevelParameteriv);
}

void APIENTRY glGetTexLevelParameterfv(GLenum target, GLint level, GLenum pname, GLfloat* params) {
    nvgl::TexLevelParameter(target, level, pname, params, Host().GetTexLevelParameterfv);
}

void APIENTRY glBindTexture(GLenum target, GLuint texture) {
    Host().BindTexture(target, texture);
    // Binding acts on the active unit alone, so the other units need not be looked at again.
    nvgl::TexturesChanged(true);
}

void APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
    // The host deletes first, so the second look at the units finds them as the deletion left
    // them. All units count, since a deleted texture may have been bound to any of them.
    Host().DeleteTextures(n, textures);
    nvgl::TexturesChanged(false, true); // bound ones fall back to the default textures
    Context* c = CurrentContext();
    // What the shaders keep for these textures must go with them, because the GL may hand the same
    // names out again. Inside glBegin the host has deleted nothing, so nothing is dropped.
    if (c != nullptr && (c->tsFlags.imagesConverted || c->tsFlags.bordersKept) && !c->inBeginEnd)
        nvgl::ts::TexturesDeleted(*c->ts, n, textures);
}

void APIENTRY glTexImage1D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                           GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    nvgl::ts::State* s = nvgl::TexImageShaders(internalformat, format, type);
    // When the hook takes the image, both the host call and TextureDefined are skipped. When it
    // declines, as it may for an ordinary image in a context that also has converted ones, the
    // host defines the image and the combiners learn the program's format.
    if (s != nullptr && nvgl::ts::TexImageHook(*s, 1, target, level, internalformat, width, 1, 1,
                                               border, format, type, pixels)) {
        return;
    }
    Host().TexImage1D(target, level, internalformat, width, border, format, type, pixels);
    nvgl::TextureDefined(internalformat);
}

void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                           GLsizei height, GLint border, GLenum format, GLenum type,
                           const GLvoid* pixels) {
    nvgl::ts::State* s = nvgl::TexImageShaders(internalformat, format, type);
    if (s != nullptr && nvgl::ts::TexImageHook(*s, 2, target, level, internalformat, width, height,
                                               1, border, format, type, pixels)) {
        return;
    }
    Host().TexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
    nvgl::TextureDefined(internalformat);
}

void APIENTRY glTexImage3D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                           GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                           const GLvoid* pixels) {
    // Checked before the hook, as in glTexSubImage3D: without the host's function the call is
    // ignored as a whole.
    const auto host = nvgl::Procs().TexImage3D;
    if (host == nullptr)
        return;
    nvgl::ts::State* s = nvgl::TexImageShaders(internalformat, format, type);
    if (s != nullptr && nvgl::ts::TexImageHook(*s, 3, target, level, internalformat, width, height,
                                               depth, border, format, type, pixels)) {
        return;
    }
    host(target, level, internalformat, width, height, depth, border, format, type, pixels);
    nvgl::TextureDefined(internalformat);
}

void APIENTRY glCopyTexImage1D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                               GLsizei width, GLint border) {
    // A copy has an internal format but no client pixels, so format and type are 0 here. The casts
    // are needed because this command takes the format as a GLenum, while the shared helpers use
    // the GLint of glTexImage.
    nvgl::ts::State* s = nvgl::TexImageShaders(GLint(internalformat), 0, 0);
    if (s != nullptr &&
        nvgl::ts::CopyTexImageHook(*s, 1, target, level, internalformat, x, y, width, 1, border)) {
        return;
    }
    Host().CopyTexImage1D(target, level, internalformat, x, y, width, border);
    nvgl::TextureDefined(GLint(internalformat));
}

void APIENTRY glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                               GLsizei width, GLsizei height, GLint border) {
    nvgl::ts::State* s = nvgl::TexImageShaders(GLint(internalformat), 0, 0);
    if (s != nullptr && nvgl::ts::CopyTexImageHook(*s, 2, target, level, internalformat, x, y,
                                                   width, height, border)) {
        return;
    }
    Host().CopyTexImage2D(target, level, internalformat, x, y, width, height, border);
    nvgl::TextureDefined(GLint(internalformat));
}

// The scalar forms have no border step: a border is four values, which the GL accepts only through
// the vector forms.
void APIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    Host().TexParameterf(target, pname, param);
    nvgl::TextureParameter(pname);
}
void APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    Host().TexParameteri(target, pname, param);
    nvgl::TextureParameter(pname);
}
void APIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
    if (nvgl::BorderParameter(target, pname, params))
        return;
    // Translated once and reused, so the combiners are told the same name that the host was given,
    // not the NV one.
    pname = nvgl::TextureParameterName(pname);
    Host().TexParameterfv(target, pname, params);
    nvgl::TextureParameter(pname);
}
void APIENTRY glTexParameteriv(GLenum target, GLenum pname, const GLint* params) {
    // A kept integer border stays four integers and is replayed through this same function, so the
    // GL's conversion of integer colours, where the largest integer means 1.0, still applies when
    // the list runs.
    if (nvgl::BorderParameter(target, pname, params))
        return;
    pname = nvgl::TextureParameterName(pname);
    Host().TexParameteriv(target, pname, params);
    nvgl::TextureParameter(pname);
}

} // extern "C"
