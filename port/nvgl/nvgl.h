// The NV emulation as the rest of the port sees it: nvgl::GetProcAddress for the emulated entry
// points and nvgl::ForgetContext as a context is deleted. Both are among the calls the host
// layer makes upward into the core, declared with the others in nvgl/host/host.h.
#ifndef LUMIVANE_NVGL_NVGL_H
#define LUMIVANE_NVGL_NVGL_H

#include "nvgl/host/host.h"

#endif
