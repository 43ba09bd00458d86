// The emulation's core as the stages see it: the host's own entry points behind the ones the
// port interposes, errors in order with the host's, display-list recording of NV commands,
// what the current context offers. The core implements this; the register combiners, the
// texture shaders and the vertex program reach the core through it alone
// (tests/nvgl_vp/fake_core.cpp stands in for it under the vertex program).
#ifndef LUMIVANE_NVGL_CORE_CORE_H
#define LUMIVANE_NVGL_CORE_CORE_H

#include "nvgl/core/calls.h"
#include "nvgl/host/host.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>

namespace nvgl {

// The host's implementations of the GL 1.1 entry points that the port defines itself (the
// `sym` rows of NVGL_INTERPOSED_CALLS), found by name in its library. Anything not listed
// there is not interposed: call it directly.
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

// Whether the host's own extension string names `extension`, and whether its GL_VERSION is at
// least major.minor; for the current context.
bool HostHasExtension(const char* extension);
bool HostVersionAtLeast(int major, int minor);

// Every component of every vertex result, four bits (x, y, z, w) per result: what a stage that
// cannot tell reads or needs.
constexpr uint64_t kAllVertexResults = ~uint64_t(0);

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

// Moves the host's pending errors into the port's queue, keeping their order, so that what
// the emulation asks of the host next can be checked and its own errors dropped.
void DrainHostErrors();

// While a list is compiled: the host commands going into it change host state a stage follows
// (texture units, fog, the fragment program binding), so calling the list forgets the
// stages' copies of it (HostListRan).
void NoteSegmentChanges();

// True between glBegin and glEnd, where only vertex attribute commands are allowed.
bool InsideBeginEnd();

// For a command refused between glBegin and glEnd: true there, with GL_INVALID_OPERATION
// raised; false elsewhere.
bool RefusedInsideBeginEnd();

// True while RecordInList would record: a list is being compiled. Lets a caller on a hot path
// skip building the replay when there is nothing to record it into.
bool CompilingList();

// True while a list is compiled with GL_COMPILE: what is recorded does not run now, so the
// state it would change stays as it is.
bool CompilingOnly();

// The current context's active texture unit (0 for GL_TEXTURE0), from the combiners' copy of
// it where they know it, else asked of the host (glthread answers it wrongly after some lists).
int ActiveTextureUnit();

// The GL's conversion of signed integer components (normals, colours) to floats; floats pass.
template <class T> float Signed(T c) {
    static_assert(sizeof(T) < sizeof(GLint), "GLint has its own");
    return (2.0f * static_cast<float>(c) + 1.0f) / static_cast<float>((1u << (8 * sizeof(T))) - 1u);
}
inline float Signed(GLint c) {
    return static_cast<float>((2.0 * c + 1.0) / 4294967295.0);
}
inline float Signed(GLfloat c) {
    return c;
}
inline float Signed(GLdouble c) {
    return static_cast<float>(c);
}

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

// An entry point a stage offers by name, for its GetProcAddress.
struct ProcEntry {
    const char* name;
    void* function;
};

// The entry of table whose name is name (any struct with a `name`), or null; a null name
// finds nothing.
template <class Entry, std::size_t N>
const Entry* FindEntry(const Entry (&table)[N], const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const Entry& e : table) {
        if (std::strcmp(e.name, name) == 0)
            return &e;
    }
    return nullptr;
}

// The function table offers as name, or null.
template <std::size_t N> void* Find(const ProcEntry (&table)[N], const char* name) {
    const ProcEntry* e = FindEntry(table, name);
    return e != nullptr ? e->function : nullptr;
}

} // namespace nvgl

#endif
