// What the interposition layer asks of the vertex array range emulation
// (GL_NV_vertex_array_range and GL_NV_vertex_array_range2). The arrays stay in client memory
// and the host reads them there as ordinary arrays; the stage keeps the range, answers its
// queries and checks draws against it while it is enabled and valid. The core calls these only
// where the current context emulates the extension, with the context's own State.
#ifndef LUMIVANE_NVGL_VERTEX_ARRAY_RANGE_HOOKS_H
#define LUMIVANE_NVGL_VERTEX_ARRAY_RANGE_HOOKS_H

#include <GL/gl.h>

#include <vector>

namespace nvgl::var {

// The largest element index a range may be drawn with.
constexpr GLint kMaxElement = 1048575;

// Everything the range keeps per context. The core tests `enabled` before each draw, so a
// draw costs that test alone while the range is off.
struct State {
    bool enabled = false; // GL_VERTEX_ARRAY_RANGE_NV
    GLvoid* pointer = nullptr;
    GLsizei length = 0;
    bool second = false; // GL_NV_vertex_array_range2: the enable without a flush
    bool direct = true;  // an indirect context's range is never valid
    bool hostBuffers =
        false;            // arrays may come from buffer objects (GL 1.5, ARB_vertex_buffer_object)
    int textureUnits = 1; // texture coordinate arrays, one per unit
    // Pushed with GL_CLIENT_VERTEX_ARRAY_BIT: the enable, the pointer and the length.
    struct Saved {
        bool kept;
        bool enabled;
        GLvoid* pointer;
        GLsizei length;
    };
    std::vector<Saved> stack;
};

// When the core first meets a context that emulates the range (already current, so the host
// can be asked). second: it offers GL_NV_vertex_array_range2 too; direct: it renders directly.
// Null when memory runs out (the context then goes without the extension).
State* CreateState(bool second, bool direct);
void DestroyState(State* state);

// The current context's state, or null when it does not emulate the range. The core
// implements this.
State* Current();

// glEnableClientState / glDisableClientState: true when cap is the range's.
bool SetClientEnable(State& state, GLenum cap, bool on);
// glIsEnabled: true when cap is the range's, with the answer written.
bool IsEnabled(State& state, GLenum cap, GLboolean* result);
// glGet*: true when pname is the range's, with the value written.
bool GetBooleanv(State& state, GLenum pname, GLboolean* values);
bool GetIntegerv(State& state, GLenum pname, GLint* values);
bool GetFloatv(State& state, GLenum pname, GLfloat* values);
bool GetDoublev(State& state, GLenum pname, GLdouble* values);
bool GetPointerv(State& state, GLenum pname, GLvoid** values);

// The client attribute stack, after the host pushed or popped. False, with nothing pushed,
// when memory runs out.
bool PushClientAttrib(State& state, GLbitfield mask);
void PopClientAttrib(State& state);

// Before a draw reaches the host while the range is enabled: false when the range is valid
// and the draw would pull a vertex from outside it or past the largest element
// (GL_INVALID_OPERATION is raised, and nothing is drawn).
bool CheckDrawArrays(State& state, GLint first, GLsizei count);
bool CheckDrawElements(State& state, GLsizei count, GLenum type, const GLvoid* indices);
// The multi-draws: each of the draws they make, checked alike (all or nothing is drawn).
bool CheckMultiDrawArrays(State& state, const GLint* first, const GLsizei* count, GLsizei draws);
bool CheckMultiDrawElements(State& state, const GLsizei* count, GLenum type,
                            const GLvoid* const* indices, GLsizei draws);

// The extension's entry points by name, with the window system's allocator
// (wglAllocateMemoryNV, glXAllocateMemoryNV and their frees); null for other names.
void* GetProcAddress(const char* name);

} // namespace nvgl::var

#endif
