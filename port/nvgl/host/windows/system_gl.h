// The system's opengl32.dll, behind this one.
#ifndef LUMIVANE_NVGL_HOST_WINDOWS_SYSTEM_GL_H
#define LUMIVANE_NVGL_HOST_WINDOWS_SYSTEM_GL_H

#include "nvgl/host/host.h"

namespace nvgl {

HMODULE SystemGL();
// The system's export of that name; null when it has none.
void* SystemSymbol(const char* name);

} // namespace nvgl

#endif
