// The NV emulation as the rest of the port sees it.
#ifndef LUMIVANE_NVGL_NVGL_H
#define LUMIVANE_NVGL_NVGL_H

#include "nvgl/host/host.h"

namespace nvgl {

// The entry point of an NV function that the emulation offers for the current context,
// or null when the name is not one of its own (the caller then asks the host).
void* GetProcAddress(const char* name);

// The vertex array range's memory (wglAllocateMemoryNV, glXAllocateMemoryNV): `size` bytes
// aligned for a range, or null (no memory, or a size of 0 or less); the hints are taken as
// hints. No context need be current. FreeMemory frees such a block, and answers false for
// any other pointer, which it leaves alone.
void* AllocateMemory(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency, GLfloat priority);
bool FreeMemory(void* pointer);

// Forgets everything the emulation keeps for a context; called as it is destroyed. As the
// host does with the context, the state lives on while the context is current on any thread,
// and goes when the last of them lets it go.
void ForgetContext(HostContext context);

// Before the host layer asks the host to make `next` current on this thread: false when it
// is current on another thread (which GLX refuses, though not every host checks). A true
// answer holds `next` for this thread until ContextMadeCurrent or MakeCurrentFailed.
bool MayMakeCurrent(HostContext next);
void MakeCurrentFailed(HostContext previous, HostContext next);
// The host layer's report that this thread's make-current succeeded: `previous` was current
// here, `next` is now. Keeps count of where each context is current, and empties this thread's
// cached lookup.
void ContextMadeCurrent(HostContext previous, HostContext next);

} // namespace nvgl

#endif
