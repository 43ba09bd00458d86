// The interposed entry points by name, for GetProcAddress: a program that fetches one gets
// the port's, which brings the host in line as the exported one does.
#include "nvgl/core/context.h"

// The port's own definitions beyond GL 1.1 (interpose.cpp), which not every system's
// <GL/gl.h> declares.
#define NVGL_DECLARE_gl(ret, name, params) extern "C" ret APIENTRY gl##name params;
#define NVGL_DECLARE_local(ret, name, params)
#define NVGL_DECLARE(where, port, ret, name, params)                                               \
    NVGL_IF_NOT_##where(NVGL_DECLARE_##port(ret, name, params))
NVGL_INTERPOSED_CALLS(NVGL_DECLARE)
#undef NVGL_DECLARE
#undef NVGL_DECLARE_local
#undef NVGL_DECLARE_gl

void* nvgl::InterposedProcAddress(const char* name) {
#define NVGL_PORT_gl(name) &::gl##name
#define NVGL_PORT_local(name) &nvgl::name
#define NVGL_ENTRY(where, port, ret, name, params)                                                 \
    {"gl" #name, reinterpret_cast<void*>(NVGL_PORT_##port(name))},
    static const ProcEntry kEntries[] = {NVGL_INTERPOSED_CALLS(NVGL_ENTRY)};
#undef NVGL_ENTRY
#undef NVGL_PORT_local
#undef NVGL_PORT_gl
    return Find(kEntries, name);
}
