// The emulation's core: the host's own entry points behind the ones the port interposes,
// errors in order with the host's, display-list recording of NV commands, per-context state.
// The register combiners and the interposition layer implement this; the vertex program
// side uses it.
#ifndef LUMIVANE_NVGL_CORE_CORE_H
#define LUMIVANE_NVGL_CORE_CORE_H

#include "nvgl/core/calls.h"
#include "nvgl/host/host.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <new>

namespace nvgl {

// The host's implementations of the GL 1.1 entry points that the port defines itself (the
// `sym` rows of NVGL_INTERPOSED_CALLS). Anything not listed there is not interposed: call it
// directly.
struct HostGL {
    NVGL_INTERPOSED_CALLS(NVGL_SYM_FIELD)
};

// Resolved on first use; valid in any context.
const HostGL& Host();

// What the host offers only through its GetProcAddress, looked up at run time: the
// interposed entry points beyond GL 1.1 (the `proc` rows) and the ARB, EXT and later
// functions the emulation runs on (NVGL_LOOKED_UP_CALLS). Looked up once per context, as the
// context is first met (a Windows driver's pointers may differ between pixel formats).
struct HostProcs {
    NVGL_INTERPOSED_CALLS(NVGL_PROC_FIELD)
    NVGL_LOOKED_UP_CALLS(NVGL_LOOKED_UP_FIELD)
};

// The current context's table (a table looked up without one when none is current).
const HostProcs& Procs();

// Raises a GL error the way the driver would: glGetError returns it after any error the host
// had already raised, and before any it raises later.
[[gnu::cold]] void RaiseError(GLenum error);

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

// An entry point of the emulation behind a guard: memory that runs out inside it is the GL's
// GL_OUT_OF_MEMORY, and no exception crosses the application's C call.
template <auto F> struct OutOfMemoryGuard;
template <class R, class... A, R(APIENTRY* F)(A...)> struct OutOfMemoryGuard<F> {
    static R APIENTRY Call(A... a) noexcept {
        try {
            return F(a...);
        } catch (const std::bad_alloc&) {
            RaiseError(GL_OUT_OF_MEMORY);
            return R();
        }
    }
};

} // namespace nvgl

#endif
