// GL_NV_fence over the host's sync objects (GL 3.2 or GL_ARB_sync), or over glFinish where the
// host has none. Fences belong to their context and go with it.
#ifndef LUMIVANE_NVGL_FENCE_HOOKS_H
#define LUMIVANE_NVGL_FENCE_HOOKS_H

namespace nvgl {
struct Context;
}

namespace nvgl::fence {

struct State; // the context's fence names and objects

// Null when memory runs out (the context then goes without the extension).
State* CreateState();
// As the context goes: the host's sync objects go with the host's context, so only the
// port's records are freed here.
void DestroyState(State* state);

// The extension's entry points by name; null for other names.
void* GetProcAddress(const char* name);

} // namespace nvgl::fence

#endif
