// What the interposition layer asks of the vertex program emulation. The vertex program side
// implements these; the core calls them from the interposed GL entry points, only when
// EmulatingVertexProgram() is true, with the context's own State.
#ifndef LUMIVANE_NVGL_VERTEX_PROGRAM_HOOKS_H
#define LUMIVANE_NVGL_VERTEX_PROGRAM_HOOKS_H

#include <GL/gl.h>

#include <cstdint>

namespace nvgl::vp {

struct State;   // everything GL_NV_vertex_program keeps per context
struct Objects; // its program objects, which contexts that share display lists share

constexpr int kClipPlanes = 8; // GL_CLIP_PLANE0 .. 7

// When the core first meets a context. With `emulating` (the context runs the emulation) the
// host's generic attributes behind v[NRML], v[COL1], v[FOGC] take the conventional values and
// the clip plane enables are read; otherwise the host is left alone.
// `objects` are the context's share group's (CreateObjects); null makes it objects of its own.
State* CreateState(bool emulating, Objects* objects = nullptr);
void DestroyState(State* state);
// A share group's program objects: made as the group is, destroyed with it once no state of
// its members is left. Null without memory.
Objects* CreateObjects();
void DestroyObjects(Objects* objects);
// The context joined another's share group, which it may only while it has no program objects
// of its own: from now on it uses `objects`.
void UseObjects(State& state, Objects* objects);

// The current context's state. The core implements this: it keeps one State per context,
// made with CreateState when it first meets the context.
State& Current();

// glEnable / glDisable / glIsEnabled: GL_VERTEX_PROGRAM_NV, GL_VERTEX_PROGRAM_POINT_SIZE_NV,
// GL_VERTEX_PROGRAM_TWO_SIDE_NV, GL_MAP1_VERTEX_ATTRIBi_4_NV, GL_MAP2_VERTEX_ATTRIBi_4_NV,
// GL_AUTO_NORMAL (kept here as well as on the host), and
// GL_CLIP_PLANEi, which program mode holds off on the host.
// True when cap is the vertex program's (then the core does nothing more).
bool SetEnable(State& state, GLenum cap, bool on);
bool IsEnabled(State& state, GLenum cap, GLboolean* result);

// glEnableClientState / glDisableClientState with GL_VERTEX_ATTRIB_ARRAYi_NV (true), or with
// a conventional array the program may read in its place (noted; false, the host gets it).
bool SetClientEnable(State& state, GLenum cap, bool on);

// glInterleavedArrays: the conventional arrays it enables or disables are read again.
void ConventionalArraysChanged(State& state);

// glNormal3*, after the host's normal was set to (x, y, z): v[NRML] becomes (x, y, z, 1).
void Normal(State& state, GLfloat x, GLfloat y, GLfloat z);

// glGet*: true when pname is the vertex program's, with the values written.
bool GetBooleanv(State& state, GLenum pname, GLboolean* values);
bool GetIntegerv(State& state, GLenum pname, GLint* values);
bool GetFloatv(State& state, GLenum pname, GLfloat* values);
bool GetDoublev(State& state, GLenum pname, GLdouble* values);

// glMatrixMode with GL_MATRIXi_NV; true when handled.
bool MatrixMode(State& state, GLenum mode);

// The attribute stacks, called after the host has pushed or popped successfully, with the
// mask the push was given. The core keeps these in step with GL_ATTRIB_STACK_DEPTH. A push
// is false, with nothing pushed, when memory runs out.
bool PushAttrib(State& state, GLbitfield mask);
void PopAttrib(State& state);
bool PushClientAttrib(State& state, GLbitfield mask);
void PopClientAttrib(State& state);

// Before anything that sends vertices (glBegin, glDraw*, glCallList(s), glBitmap, ...):
// brings the host's vertex program state in line. False refuses the draw: the vertex
// program side has raised the error the extension prescribes, and the core must not let the
// command reach the host. fragmentReads: the components of the results the fragment stage
// reads, four bits (x, y, z, w) per result in the order of the extension's table (primary and
// secondary colour standing for the back colours too); the others need not be written.
bool PrepareDraw(State& state, uint64_t fragmentReads = ~uint64_t(0));

// The components of the results that the program in effect never writes, so that every
// vertex has them at their initial (0, 0, 0, 1); the same four bits per result, a colour's
// bits set only where its back colour is unwritten too when that is in use. 0 when no
// vertex program is in effect.
uint64_t Unwritten(State& state);

// Evaluators (evaluators.cpp). glMap1/2{f,d} and glGetMap{iv,fv,dv} with a
// MAPn_VERTEX_ATTRIBi_4_NV target: true when handled (other targets go to the host).
bool Map1(State& state, GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
          const GLfloat* points);
bool Map1(State& state, GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
          const GLdouble* points);
bool Map2(State& state, GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
          GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const GLfloat* points);
bool Map2(State& state, GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
          GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const GLdouble* points);
bool GetMap(State& state, GLenum target, GLenum query, GLint* values);
bool GetMap(State& state, GLenum target, GLenum query, GLfloat* values);
bool GetMap(State& state, GLenum target, GLenum query, GLdouble* values);
// glMapGrid*, after the host's: the grid glEvalPoint uses between glBegin and glEnd.
void MapGrid(State& state, int dimension, GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1,
             GLdouble v2);
// glEvalCoord*, glEvalPoint*, glEvalMesh*: true when the vertex program side evaluated (or,
// while a list is compiled, recorded) the command; false sends it to the host unchanged.
bool EvalCoord(State& state, int dimension, GLdouble u, GLdouble v);
bool EvalPoint(State& state, int dimension, GLint i, GLint j);
bool EvalMesh(State& state, int dimension, GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2);

// The extension's entry points by name ("glBindProgramNV", ...); null for other names.
void* GetProcAddress(const char* name);

} // namespace nvgl::vp

#endif
