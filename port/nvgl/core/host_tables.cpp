// The host tables, filled from the lists in calls.h.
#include "common/trace.h"
#include "nvgl/core/context.h"

#include <cstdlib>

namespace nvgl {
namespace {

// `ours` is the port's definition of the same name: the host's must differ from it, or the
// port would call itself for ever.
template <class F> void FromLibrary(F& slot, const char* name, void* ours) {
    void* p = HostSymbol(name);
    if (p == nullptr || p == ours) {
        port::Report(port::Layer::nvgl, "the host GL has no usable %s", name);
        std::abort();
    }
    slot = reinterpret_cast<F>(p);
}

template <class F> void FromProcAddress(F& slot, const char* name) {
    slot = reinterpret_cast<F>(HostProcAddress(name));
}

} // namespace

const HostGL& Host() {
    static const HostGL host = [] {
        HostGL h{};
#define NVGL_LOOK_UP(where, port, ret, name, params)                                               \
    NVGL_IF_##where(FromLibrary(h.name, "gl" #name, reinterpret_cast<void*>(&::gl##name));)
        NVGL_INTERPOSED_CALLS(NVGL_LOOK_UP)
#undef NVGL_LOOK_UP
        return h;
    }();
    return host;
}

void LookUpProcs(HostProcs& a) {
#define NVGL_LOOK_UP(where, port, ret, name, params)                                               \
    NVGL_IF_NOT_##where(FromProcAddress(a.name, "gl" #name);)
    NVGL_INTERPOSED_CALLS(NVGL_LOOK_UP)
#undef NVGL_LOOK_UP
#define NVGL_LOOK_UP(need, type, name) FromProcAddress(a.name, "gl" #name);
    NVGL_LOOKED_UP_CALLS(NVGL_LOOK_UP)
#undef NVGL_LOOK_UP
}

} // namespace nvgl
