// The NV emulation as the rest of the port sees it.
#ifndef LUMIVANE_NVGL_NVGL_H
#define LUMIVANE_NVGL_NVGL_H

#include "nvgl/host/host.h"

namespace nvgl {

// The entry point of an NV function that the emulation offers for the current context,
// or null when the name is not one of its own (the caller then asks the host).
void* GetProcAddress(const char* name);

// Forgets everything the emulation keeps for a context; called before it is destroyed.
void ForgetContext(HostContext context);

} // namespace nvgl

#endif
