// What the interposition layer asks of the register combiner emulation. The combiners
// implement these; the core calls them from the interposed GL entry points only when the
// current context emulates GL_NV_register_combiners, with the context's own Combiners.
#ifndef LUMIVANE_NVGL_COMBINERS_HOOKS_H
#define LUMIVANE_NVGL_COMBINERS_HOOKS_H

#include <GL/gl.h>

#include <cstdint>

namespace nvgl::ts {
struct State;
}

namespace nvgl::rc {

struct Combiners; // everything GL_NV_register_combiners keeps per context

// When the core first meets a context that emulates the combiners (already current, so the
// host can be asked): reads the host's texture units and texture features, and learns the
// host's texture enables, active unit and fog, so that a push saves them known. second: the
// context offers GL_NV_register_combiners2 as well.
Combiners* CreateState(bool second);
void DestroyState(Combiners* state);

// The current context's state, or null when it does not emulate the combiners. The core
// implements this.
Combiners* Current();

// glEnable / glDisable: GL_REGISTER_COMBINERS_NV, GL_PER_STAGE_CONSTANTS_NV (with the second
// extension), GL_FRAGMENT_PROGRAM_ARB (the application's, kept here), and the texture targets
// and GL_FOG, which go to the host and are followed. True when handled (the core does nothing
// more). Not called for a command a list only compiles.
bool SetEnable(Combiners& state, GLenum cap, bool on);
// glIsEnabled of the combiners' own caps; true when handled, with *result written.
bool IsEnabled(Combiners& state, GLenum cap, GLboolean* result);
// glGet* of the combiners' pnames (and GL_FRAGMENT_PROGRAM_ARB): true with the values written.
bool GetBooleanv(Combiners& state, GLenum pname, GLboolean* values);
bool GetIntegerv(Combiners& state, GLenum pname, GLint* values);
bool GetFloatv(Combiners& state, GLenum pname, GLfloat* values);
bool GetDoublev(Combiners& state, GLenum pname, GLdouble* values);

// glActiveTexture(ARB), after the host's, when it takes effect now (not in a list only
// compiled, not between glBegin and glEnd).
void ActiveTextureChanged(Combiners& state, GLenum texture);
// glFog* with GL_FOG_MODE, after the host's; also while a list is compiled (the mode is then
// asked again).
void FogModeChanged(Combiners& state);
// A texture binding or definition changed, when it takes effect now: the active unit's only,
// or any unit's. Costs nothing until the process has met a depth texture.
void TexturesChanged(Combiners& state, bool activeUnitOnly);
// Process-wide notes, whatever the context: glTexImage* and glCopyTexImage* with this
// internal format, and glTexParameter* with this pname. The latter is true when the
// parameter can change what a unit's texture is to the combiners (then TexturesChanged).
void NoteTextureFormat(GLint internalFormat);
bool NoteTextureParameter(GLenum pname);

// After a host list ran that may have changed the texture units, the active unit, fog or the
// fragment program binding: the combiners' copies of those are no longer known.
void HostListRan(Combiners& state);

// The attribute stack, called after the host has pushed or popped successfully, with the mask
// the push was given. The core keeps these in step with GL_ATTRIB_STACK_DEPTH. A push is
// false, with nothing pushed, when memory runs out.
bool PushAttrib(Combiners& state, GLbitfield mask);
void PopAttrib(Combiners& state);

// Before a draw, once the vertex stage's part is known: brings the host's fragment program in
// line with the combiner state (the combiners' generated program, the application's own, or
// none). unwritten: the vertex results the vertex stage leaves at (0, 0, 0, 1) for this draw
// (four bits per result, as vp::Unwritten; 0 when it promises nothing). *reads becomes what
// the combiners' program reads of the vertex results when one is in use, and is left alone
// otherwise. False refuses the draw: there was no memory for the state's program
// (GL_OUT_OF_MEMORY is raised).
bool PrepareDraw(Combiners& state, uint64_t unwritten, uint64_t* reads);

// The texture shader stage, whose stages are the first of the combiners' program: made for
// these combiners (ts::CreateState), whose draws ask it for its key and constants from then on.
void AttachShaders(Combiners& state, ts::State* shaders);
// The stage's part of the program key changed: the key is made again at the next draw.
void ShadersChanged(Combiners& state);
// The stage's constants changed: the next draw sends them (the key stays).
void ShaderConstantsChanged(Combiners& state);

// The combiners' entry points (and the application's fragment program calls they wrap) by
// name; null for other names.
void* GetProcAddress(const char* name);

// What the combiners hold as the host's state, each part valid where its flag says (for tests
// that hold it against the host).
struct HostCopy {
    int textureUnits;
    bool hostRectangle;    // the host has rectangle textures
    uint32_t targetsKnown; // units whose enabled targets are known
    uint8_t targets[8];    // bit 0 1D, 1 2D, 2 3D, 3 cube, 4 rect
    bool activeUnitKnown;
    int activeUnit;
    bool fogKnown;
    bool fogEnabled;
    GLint fogMode;
    bool appBindingKnown; // the host's fragment program binding is the application's
    GLint appBinding;
};
HostCopy HostShadow(const Combiners& state);

} // namespace nvgl::rc

#endif
