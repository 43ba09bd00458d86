// What the interposition layer asks of the vertex array range emulation
// (GL_NV_vertex_array_range and GL_NV_vertex_array_range2). The arrays stay in client memory
// and the host reads them there as ordinary arrays; the port keeps the range's state, answers
// its queries and checks draws against it while it is enabled and valid. The core calls these
// only where the context emulates the extension (Context::emulateVAR).
#ifndef LUMIVANE_NVGL_VERTEX_ARRAY_RANGE_HOOKS_H
#define LUMIVANE_NVGL_VERTEX_ARRAY_RANGE_HOOKS_H

#include <GL/gl.h>

namespace nvgl {
struct Context;
}

namespace nvgl::var {

struct State; // the range, its enable and its pushed copies

// The largest element index a range may be drawn with.
constexpr GLint kMaxElement = 1048575;

// Null when memory runs out (the context then goes without the extension).
State* CreateState();
void DestroyState(State* state);

// glEnableClientState / glDisableClientState: true when cap is the range's.
bool SetClientEnable(Context& c, GLenum cap, bool on);
// glIsEnabled: true when cap is the range's, with the answer written.
bool IsEnabled(Context& c, GLenum cap, GLboolean* result);
// glGet*: true when pname is the range's, with the value written.
bool GetBooleanv(Context& c, GLenum pname, GLboolean* values);
bool GetIntegerv(Context& c, GLenum pname, GLint* values);
bool GetFloatv(Context& c, GLenum pname, GLfloat* values);
bool GetDoublev(Context& c, GLenum pname, GLdouble* values);
bool GetPointerv(Context& c, GLenum pname, GLvoid** values);

// The client attribute stack, after the host pushed or popped. False, with nothing pushed,
// when memory runs out.
bool PushClientAttrib(Context& c, GLbitfield mask);
void PopClientAttrib(Context& c);

// Before a draw reaches the host while the range is enabled (Context::rangeEnabled): false
// when the range is valid and the draw would pull a vertex from outside it or past the
// largest element (GL_INVALID_OPERATION is raised, and nothing is drawn).
bool CheckDrawArrays(Context& c, GLint first, GLsizei count);
bool CheckDrawElements(Context& c, GLsizei count, GLenum type, const GLvoid* indices);
// The multi-draws: each of the draws they make, checked alike (all or nothing is drawn).
bool CheckMultiDrawArrays(Context& c, const GLint* first, const GLsizei* count, GLsizei draws);
bool CheckMultiDrawElements(Context& c, const GLsizei* count, GLenum type,
                            const GLvoid* const* indices, GLsizei draws);

// The extension's entry points by name, with the window system's allocator
// (wglAllocateMemoryNV, glXAllocateMemoryNV and their frees); null for other names.
void* GetProcAddress(const char* name);

} // namespace nvgl::var

#endif
