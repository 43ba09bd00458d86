// GL_NV_fence over the host's sync objects (GL 3.2 or GL_ARB_sync), or over glFinish where the
// host has none. Fences belong to their context and go with it.
#ifndef LUMIVANE_NVGL_FENCE_HOOKS_H
#define LUMIVANE_NVGL_FENCE_HOOKS_H

namespace nvgl::fence {

struct State; // the context's fence names and objects

// When the core first meets a context that emulates the fences (already current). hostSync:
// the host has sync objects to set them with. Null when memory runs out (the context then
// goes without the extension).
State* CreateState(bool hostSync);
// As the context goes: the host's sync objects go with the host's context, so only the
// port's records are freed here.
void DestroyState(State* state);

// The current context's state, or null when it does not emulate the fences. The core
// implements this.
State* Current();

// The extension's entry points by name; null for other names.
void* GetProcAddress(const char* name);

} // namespace nvgl::fence

#endif
