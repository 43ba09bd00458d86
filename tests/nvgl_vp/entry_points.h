// An entry point as the program fetches it: the vertex program emulation's own, else the host's.
#ifndef LUMIVANE_TESTS_NVGL_VP_ENTRY_POINTS_H
#define LUMIVANE_TESTS_NVGL_VP_ENTRY_POINTS_H

#include "nvgl/vertex_program/hooks.h"
#include "support/glx_pbuffer.h"

namespace nvgl_vp_test {

template <class F> F Proc(const char* name) {
    if (void* p = nvgl::vp::GetProcAddress(name))
        return reinterpret_cast<F>(p);
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace nvgl_vp_test

#endif
