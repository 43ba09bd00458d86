// What the interposition layer asks of the texture shader emulation. The texture shader side
// implements these; the core calls them from the interposed GL entry points, only when the
// context emulates GL_NV_texture_shader, with the context's own State.
#ifndef LUMIVANE_NVGL_TEXTURE_SHADER_HOOKS_H
#define LUMIVANE_NVGL_TEXTURE_SHADER_HOOKS_H

#include <GL/gl.h>

#include "nvgl/texture_shader/program.h"

#include <cstdint>

namespace nvgl {
struct Context;
namespace rc {
struct Combiners;
}
} // namespace nvgl

namespace nvgl::ts {

struct State; // everything the texture shader extensions keep per context

// Which of the three extensions the context offers (GL_NV_texture_shader2 and 3 build on the
// first): the operations, formats and values each one adds are refused without it.
enum Level : uint8_t { kNone = 0, kShader1 = 1, kShader2 = 2, kShader3 = 3 };
// The extensions whose every operation the program generator carries out: only those are
// offered.
constexpr Level kBuiltLevel = kShader3;

// When the core first meets a context that emulates the combiners, whose program the stages
// are part of (the shader stages are the first kStages of its texture units): the combiners
// ask the stages for their key at a draw from then on. Null when memory runs out.
State* CreateState(Level level, rc::Combiners& combiners);
void DestroyState(State* state);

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

// glPixelTransfer* with the HILO / DSDT scales and biases: true when handled.
bool PixelTransfer(State& state, GLenum pname, GLfloat value);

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

// At a draw whose program key is being made again: the shader stages' key, after the
// consistency rules, from the state and the textures bound on the host (asked only here,
// leaving the host's active unit as it was).
// activeUnit: the host's active unit where the caller knows it, else -1; combiners: the
// register combiners are enabled (the key then holds no texture environments).
void MakeKey(State& state, int activeUnit, bool combiners, ProgramKey* key);

// The per-unit constants changed since they were last sent to `program` (the bound combiner
// program), or `fresh` (the program's locals hold none of them): sends them through `send`.
// Costs a compare when nothing changed.
void SendConstants(State& state, GLuint program, bool fresh,
                   PFNGLPROGRAMLOCALPARAMETER4FVARBPROC send);

// The units whose texture, enables or images a texture call may have changed: the key is
// made again at the next draw (a flag; the consistency is asked of the host then).
void TexturesChanged(State& state);

// Whether an upload names anything of the texture shaders': the compare the core makes before
// passing an upload on. Their internal and external formats lie in 0x86DA..0x870D and
// 0x885E..0x885F, their types at 0x86DA and 0x86DB.
inline bool TouchesShaderFormats(GLint internalFormat, GLenum format, GLenum type) {
    return GLuint(internalFormat) - 0x86DAu <= 0x870Du - 0x86DAu ||
           GLuint(internalFormat) - 0x885Eu <= 1u || format - 0x86F4u <= 3u || type - 0x86DAu <= 1u;
}

// glTexImage{1,2,3}D (dims): true when the texture shaders took the call (one of their
// formats, or an image in place of one the port converted); false: the host's, unchanged.
// The core asks only when the context emulates them, and the first test is a compare.
bool TexImageHook(int dims, GLenum target, GLint level, GLint internalFormat, GLsizei width,
                  GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                  const void* pixels);
// glCopyTexImage{1,2}D: the same.
bool CopyTexImageHook(int dims, GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                      GLsizei width, GLsizei height, GLint border);
// glDrawPixels (listed: a list keeps it), glReadPixels: the texture shaders' formats and types
// are for texture images only. True, with GL_INVALID_ENUM raised, for those (a compare when
// the format is another).
bool RefusesPixels(GLenum format, GLenum type, bool listed);
// glTexParameter{fv,iv} and glGetTexParameter{fv,iv}: the pname for the host.
// TEXTURE_BORDER_VALUES_NV is the host's TEXTURE_BORDER_COLOR (where the context emulates the
// texture shaders; a compare otherwise).
GLenum TextureParameterName(GLenum pname);
// glDeleteTextures, after the host's: the converted images of those textures are forgotten.
void TexturesDeleted(Context& c, GLsizei n, const GLuint* textures);

} // namespace nvgl::ts

#endif
