// What the interposition layer asks of the texture shader emulation. The texture shader side
// implements these; the core calls them from the interposed GL entry points (in
// core/texture_commands.cpp and core/interpose.cpp), only when the context emulates
// GL_NV_texture_shader, with the context's own State.
#ifndef LUMIVANE_NVGL_TEXTURE_SHADER_HOOKS_H
#define LUMIVANE_NVGL_TEXTURE_SHADER_HOOKS_H

#include <GL/gl.h>

#include <atomic>

#include "nvgl/texture_shader/program.h"

#include <cstdint>

namespace nvgl::rc {
struct Combiners;
}

namespace nvgl::ts {

struct State;  // everything the texture shader extensions keep per context
struct Images; // the records of converted images, shared by contexts that share textures

// What the core tests before it calls the stage at all, kept in its own per-context state so
// that a texture command costs a flag test while the texture shaders have not mattered yet.
struct CoreFlags {
    // The stage keeps converted images: any texture image command may concern it. The stage
    // keeps this up to date, for every context that shares the images (on its own thread).
    std::atomic<bool> imagesConverted{false};
    // The stage keeps the border values of some textures (those with converted images, and
    // values outside [0, 1]): their queries and glDeleteTextures concern it. The stage keeps
    // this up to date, for every context that shares the textures.
    std::atomic<bool> bordersKept{false};
    // Some unit's mode is NONE on the host's COMBINE: the combine parameters concern the stage.
    // The stage keeps this up to date.
    bool environmentNone = false;
    // TEXTURE_SHADER_NV has been enabled: from then on texture, lighting and colour sum changes
    // make its key again. The core sets this as the enable passes.
    bool everEnabled = false;
    // A key has decoded the conventional lookups of converted textures: from then on the same
    // changes, and the texture targets' enables, make the key again. The stage sets this.
    bool conventionalKeyed = false;
};

// Whether texture, enable, lighting and colour sum changes concern the stages' key.
inline bool KeyFollowsTextures(const CoreFlags& flags) {
    return flags.everEnabled || flags.conventionalKeyed ||
           flags.imagesConverted.load(std::memory_order_relaxed);
}

// Which of the three extensions the context offers (GL_NV_texture_shader2 and 3 build on the
// first): the operations, formats and values each one adds are refused without it.
enum Level : uint8_t { kNone = 0, kShader1 = 1, kShader2 = 2, kShader3 = 3 };
// The extensions whose every operation the program generator carries out: only those are
// offered.
constexpr Level kBuiltLevel = kShader3;

// When the core first meets a context that emulates the combiners, whose program the stages
// are part of (the shader stages are the first kStages of its texture units): the combiners
// ask the stages for their key at a draw from then on. `flags` lives as long as the state, in
// the core's context. Null when memory runs out.
// `images` are the context's share group's (CreateImages); null makes it records of its own.
State* CreateState(Level level, rc::Combiners& combiners, CoreFlags& flags,
                   Images* images = nullptr);
void DestroyState(State* state);
// A share group's records of converted images: made as the group is, destroyed with it once no
// state of its members is left. Null without memory.
Images* CreateImages();
void DestroyImages(Images* images);
// The context joined another's share group, which it may only while it has no textures of its
// own: from now on it uses `images`.
void UseImages(State& state, Images* images);

// The current context's state, or null when it does not emulate the texture shaders (a list's
// replay asks it again as it runs). The core implements this.
State* Current();

// glEnable / glDisable / glIsEnabled with GL_TEXTURE_SHADER_NV: true when cap is the texture
// shaders' (then the core does nothing more).
bool SetEnable(State& state, GLenum cap, bool on);
bool IsEnabled(const State& state, GLenum cap, GLboolean* result);

// glGet*: GL_TEXTURE_SHADER_NV and the HILO / DSDT pixel transfer scales and biases; true
// when pname is the texture shaders', with the values written.
bool GetBooleanv(const State& state, GLenum pname, GLboolean* values);
bool GetIntegerv(const State& state, GLenum pname, GLint* values);
bool GetFloatv(const State& state, GLenum pname, GLfloat* values);
bool GetDoublev(const State& state, GLenum pname, GLdouble* values);

// glPixelTransfer* with the HILO / DSDT scales and biases (GL_HI_SCALE_NV ..
// GL_VIBRANCE_BIAS_NV), when it takes effect now (the core records it in a list and refuses it
// between glBegin and glEnd): true when handled.
bool PixelTransfer(State& state, GLenum pname, GLfloat value);

// glTexEnv* with target TEXTURE_SHADER_NV, `count` values (1 for the scalar forms, else
// TexEnvValueCount): recorded in a list being compiled, refused between glBegin and glEnd, else
// set on the active unit with the error the texts give raised. The host never sees it.
void TexEnv(State& state, GLenum pname, const GLfloat* params, int count);
void TexEnv(State& state, GLenum pname, const GLint* params, int count);
// How many values pname takes in the vector forms.
int TexEnvValueCount(GLenum pname);
// glTexEnv*(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode) when it takes effect now, outside
// glBegin / glEnd (the core keeps it in a list as a port command, so that the NONE flag
// follows the list's modes): NONE is the texture shaders', which the host does not know; where
// the host has ARB_texture_env_combine, it runs NONE as COMBINE passing the previous colour
// through. True when done here (NONE, or a mode in place of NONE, the host's error raised);
// false: the host's, after the stage noted the unit's mode is not NONE.
bool EnvironmentMode(State& state, int activeUnit, GLenum mode);
// The texture environment's combine parameters NONE's pass-through sets on the host.
inline bool IsCombineName(GLenum pname) {
    if (pname - GL_COMBINE_RGB_ARB > GL_OPERAND0_ALPHA_ARB - GL_COMBINE_RGB_ARB)
        return pname == GL_ALPHA_SCALE; // the rest lie in 0x8571 .. 0x8598
    return pname <= GL_RGB_SCALE_ARB || pname == GL_SOURCE0_RGB_ARB ||
           pname == GL_SOURCE0_ALPHA_ARB || pname == GL_OPERAND0_RGB_ARB ||
           pname == GL_OPERAND0_ALPHA_ARB;
}
// glTexEnv*(GL_TEXTURE_ENV, pname, value) with IsCombineName(pname), when it takes effect now
// outside glBegin / glEnd and environmentNone (the core keeps it in a list as a port command,
// whatever the flag): true when the unit's
// mode is NONE on the host's COMBINE, where the value (checked by the host, raising its error)
// is kept for when the mode is no longer NONE; false: the host's.
bool CombineParameter(State& state, int activeUnit, GLenum pname, GLfloat value);
// After the host answered glGetTexEnv*(GL_TEXTURE_ENV, pname) with IsCombineName(pname), when
// environmentNone: the
// application's value where the unit's mode is NONE on the host's COMBINE.
void AnswerCombine(State& state, GLenum pname, GLfloat* params);
void AnswerCombine(State& state, GLenum pname, GLint* params);
// glGetTexEnv* with target TEXTURE_SHADER_NV: the active unit's value written, or the error
// raised. The host never sees it.
void GetTexEnv(State& state, GLenum pname, GLfloat* params);
void GetTexEnv(State& state, GLenum pname, GLint* params);
// After the host answered glGetTexEnv*: TEXTURE_ENV_MODE becomes NONE where the application
// set it; anything else is left as the host wrote it.
void AnswerEnvironmentNone(State& state, GLenum target, GLenum pname, GLfloat* params);
void AnswerEnvironmentNone(State& state, GLenum target, GLenum pname, GLint* params);

// The attribute stacks, called after the host has pushed or popped successfully, with the
// mask the push was given: TEXTURE_SHADER_NV is in the texture and enable groups, the unit
// state in the texture group, the scales and biases in the pixel group. A push is false,
// with nothing pushed, when memory runs out.
bool PushAttrib(State& state, GLbitfield mask);
void PopAttrib(State& state);

// TEXTURE_SHADER_NV.
bool Enabled(const State& state);

// True once TEXTURE_SHADER_NV has been enabled in this context: until then a draw costs
// nothing here, and the program key is all defaults.
bool EverEnabled(const State& state);

// The stage keeps converted images (CoreFlags::imagesConverted): with TEXTURE_SHADER_NV off,
// the units that hold them are still the stages' to decode.
bool ImagesConverted(const State& state);

// At a draw whose program key is being made again: the shader stages' key, after the
// consistency rules, from the state and the textures bound on the host (asked only here,
// leaving the host's active unit as it was). With TEXTURE_SHADER_NV off and images converted,
// the units' conventional lookups where one of them samples a converted texture (and, with
// the combiners off, the program can carry out every unit's texturing), else all defaults.
// activeUnit: the host's active unit where the caller knows it, else -1; combiners: the
// register combiners are enabled (the key then holds no texture environments).
void MakeKey(State& state, int activeUnit, bool combiners, ProgramKey* key);

// The per-unit constants changed since they were last sent to `program` (the bound combiner
// program), or `fresh` (the program's locals hold none of them): sends them through `send`.
// Costs a compare when nothing changed.
void SendConstants(State& state, GLuint program, bool fresh,
                   PFNGLPROGRAMLOCALPARAMETER4FVARBPROC send);

// The units whose texture, enables or images a texture call may have changed: the key is
// made again at the next draw (a flag; the consistency is asked of the host then), once
// TEXTURE_SHADER_NV has been enabled or images are kept converted.
void TexturesChanged(State& state);

// Whether an upload names anything of the texture shaders': the compare the core makes before
// passing an upload on. Their internal and external formats lie in 0x86DA..0x870D and
// 0x885E..0x885F, their types at 0x86DA and 0x86DB.
inline bool TouchesShaderFormats(GLint internalFormat, GLenum format, GLenum type) {
    return GLuint(internalFormat) - 0x86DAu <= 0x870Du - 0x86DAu ||
           GLuint(internalFormat) - 0x885Eu <= 1u || format - 0x86F4u <= 3u || type - 0x86DAu <= 1u;
}

// glTexImage{1,2,3}D (dims), asked when TouchesShaderFormats or imagesConverted: true when
// the texture shaders took the call (one of their formats, or an image in place of one the
// port converted), recorded in a list or run; false: the host's, unchanged.
bool TexImageHook(State& state, int dims, GLenum target, GLint level, GLint internalFormat,
                  GLsizei width, GLsizei height, GLsizei depth, GLint border, GLenum format,
                  GLenum type, const void* pixels);
// glCopyTexImage{1,2}D: the same.
bool CopyTexImageHook(State& state, int dims, GLenum target, GLint level, GLenum internalFormat,
                      GLint x, GLint y, GLsizei width, GLsizei height, GLint border);
// glTexSubImage{1,2,3}D, asked when TouchesShaderFormats(0, format, type) or imagesConverted:
// true when handled here (into a converted image, or in a format only the texture shaders
// know); false: the host's.
bool SubImageHook(State& state, int dims, GLenum target, GLint level, GLint x, GLint y, GLint z,
                  GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                  const void* pixels);
// glCopyTexSubImage{1,2,3}D, asked when imagesConverted: true when handled here (into a
// converted image); false: the host's.
bool CopySubImageHook(State& state, int dims, GLenum target, GLint level, GLint xoffset,
                      GLint yoffset, GLint zoffset, GLint x, GLint y, GLsizei width,
                      GLsizei height);
// glGetTexImage, asked when TouchesShaderFormats(0, format, type) or imagesConverted: true when
// the stage answered (a converted image, given back in the application's format) or raised
// the error; false: the host's.
bool GetTexImageHook(State& state, GLenum target, GLint level, GLenum format, GLenum type,
                     void* pixels);
// glGetTexLevelParameter{iv,fv} outside glBegin / glEnd, asked when imagesConverted or pname
// is one of TEXTURE_HI_SIZE_NV .. TEXTURE_MAG_SIZE_NV: true when the stage answered (the
// application's format and sizes of a converted image, 0 for those sizes of any other) after
// the host checked target and level (raising what applies); false: the host's.
bool TexLevelParameter(State& state, GLenum target, GLint level, GLenum pname, GLint* params);
bool TexLevelParameter(State& state, GLenum target, GLint level, GLenum pname, GLfloat* params);
// glDrawPixels (listed: a list keeps it), glReadPixels, asked when TouchesShaderFormats(0,
// format, type): the texture shaders' formats and types are for texture images only, refused
// with GL_INVALID_ENUM (GL_INVALID_OPERATION between glBegin and glEnd; when the list runs, for
// one compiled).
void RefusePixels(State& state, bool listed);
// glTexParameter{fv,iv} with TEXTURE_BORDER_COLOR or TEXTURE_BORDER_VALUES_NV when it takes
// effect now, outside glBegin / glEnd (the core keeps it in a list as a port command, so that
// the values reach the host as the texture bound when the list runs stores its images): true
// when the stage took it (BORDER_COLOR's values clamped to [0, 1], and those of a texture with
// converted images, or outside [0, 1], kept and given to the host stored as its images are);
// false: the host's, with
// BORDER_VALUES as its BORDER_COLOR, to raise its error.
bool TexParameterHook(State& state, GLenum target, GLenum pname, const GLfloat* params);
bool TexParameterHook(State& state, GLenum target, GLenum pname, const GLint* params);
// glGetTexParameter{fv,iv} of those names, asked when imagesConverted or bordersKept: true when
// the stage answered (the application's values where it keeps them, the host's otherwise,
// after it checked the target); false: the host's.
bool GetTexParameterHook(State& state, GLenum target, GLenum pname, GLfloat* params);
bool GetTexParameterHook(State& state, GLenum target, GLenum pname, GLint* params);
// After a host list ran that may have changed textures (a compiled list's host part, or one the
// port knows nothing of), asked when imagesConverted: the records of images the host no longer
// stores as the port converted them (an image the list defined in their place) are forgotten.
// Lists compiled while images are kept converted say so themselves, as they run; this is for
// those compiled before.
void HostListRan(State& state);
// glDeleteTextures, after the host's and outside glBegin / glEnd, asked when imagesConverted
// or bordersKept: the converted images and border values of those textures are forgotten.
void TexturesDeleted(State& state, GLsizei n, const GLuint* textures);

} // namespace nvgl::ts

#endif
