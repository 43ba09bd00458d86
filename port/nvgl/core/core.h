// The emulation's core: the host's own entry points behind the ones the port interposes,
// errors in order with the host's, display-list recording of NV commands, per-context state.
// The register combiners and the interposition layer implement this; the vertex program
// side uses it.
#ifndef LUMIVANE_NVGL_CORE_CORE_H
#define LUMIVANE_NVGL_CORE_CORE_H

#include <GL/gl.h>
#include <GL/glx.h>

#include <functional>

namespace nvgl {

// The host's implementations of the core GL entry points that the port exports itself.
// Anything not listed here is not interposed: call it directly or fetch it from the host
// with glXGetProcAddressARB.
struct HostGL {
    void (*Enable)(GLenum);
    void (*Disable)(GLenum);
    GLboolean (*IsEnabled)(GLenum);
    void (*EnableClientState)(GLenum);
    void (*DisableClientState)(GLenum);
    void (*GetBooleanv)(GLenum, GLboolean*);
    void (*GetIntegerv)(GLenum, GLint*);
    void (*GetFloatv)(GLenum, GLfloat*);
    void (*GetDoublev)(GLenum, GLdouble*);
    GLenum (*GetError)();
    const GLubyte* (*GetString)(GLenum);
    void (*PushAttrib)(GLbitfield);
    void (*PopAttrib)();
    void (*PushClientAttrib)(GLbitfield);
    void (*PopClientAttrib)();
    void (*MatrixMode)(GLenum);
    void (*NewList)(GLuint, GLenum);
    void (*EndList)();
    void (*CallList)(GLuint);
    void (*CallLists)(GLsizei, GLenum, const GLvoid*);
    void (*DeleteLists)(GLuint, GLsizei);
    void (*Begin)(GLenum);
    void (*End)();
    void (*DrawArrays)(GLenum, GLint, GLsizei);
    void (*DrawElements)(GLenum, GLsizei, GLenum, const GLvoid*);
    void (*DrawRangeElements)(GLenum, GLuint, GLuint, GLsizei, GLenum, const GLvoid*);
    void (*Bitmap)(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*);
    void (*DrawPixels)(GLsizei, GLsizei, GLenum, GLenum, const GLvoid*);
};

// Resolved on first use; valid in any context.
const HostGL& Host();

// Raises a GL error the way the driver would: glGetError returns it after any error the host
// had already raised, and before any it raises later.
void RaiseError(GLenum error);

// True when the current context runs the emulation (the host lacks the NV extensions);
// false when the host has them itself and everything passes straight through.
bool EmulatingVertexProgram();
bool EmulatingRegisterCombiners();

// An NV command that a display list must keep. Called while a list is being compiled, it is
// recorded into that list at this point of the list's command stream, and replayed when the
// list is called. Returns true when the caller must not execute it itself: it was recorded
// (and, under GL_COMPILE_AND_EXECUTE, already run once through `replay`, with no host list
// open, so that the host calls it makes do not land in the list as well); false when no list
// is being compiled and the caller runs it now. The replay calls the same entry point again
// outside any compile, so it validates and raises its errors then.
bool RecordInList(std::function<void()> replay);

// True between glBegin and glEnd, where only vertex attribute commands are allowed.
bool InsideBeginEnd();

// True while RecordInList would record: a list is being compiled. Lets a caller on a hot path
// skip building the replay when there is nothing to record it into.
bool CompilingList();

}  // namespace nvgl

#endif
