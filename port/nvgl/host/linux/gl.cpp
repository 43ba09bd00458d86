// The host's own entry points on Linux. Those the port defines itself come from the host's
// libraries by name: glXGetProcAddress could hand back the port's own definitions, and dlsym
// on a library's handle cannot (it searches that library and what it depends on).
#include "nvgl/host/host.h"

#include <dlfcn.h>

namespace nvgl {
namespace {

// libGL carries GL and GLX; where only the split libraries exist, they do.
constexpr const char* kLibraries[] = {"libGL.so.1", "libOpenGL.so.0", "libGLX.so.0"};
constexpr int kLibraryCount = int(sizeof(kLibraries) / sizeof(kLibraries[0]));

void* Library(int i) {
    static void* const handles[kLibraryCount] = {
        dlopen(kLibraries[0], RTLD_LAZY | RTLD_LOCAL),
        dlopen(kLibraries[1], RTLD_LAZY | RTLD_LOCAL),
        dlopen(kLibraries[2], RTLD_LAZY | RTLD_LOCAL),
    };
    return handles[i];
}

} // namespace

void* HostSymbol(const char* name) {
    for (int i = 0; i < kLibraryCount; ++i) {
        if (void* lib = Library(i)) {
            if (void* p = dlsym(lib, name))
                return p;
        }
    }
    return dlsym(RTLD_NEXT, name);
}

// The host's dispatcher answers from its own tables, never with the port's definitions. The
// port defines glXGetProcAddressARB itself, so the host's is the next definition after the
// port's (a library preloaded in front of the host's GL among them), or the GL library's own.
void* HostProcAddress(const char* name) {
    using GetProc = void (*(*)(const GLubyte*))();
    static const auto host = [] {
        void* next = dlsym(RTLD_NEXT, "glXGetProcAddressARB");
        if (next == nullptr || next == reinterpret_cast<void*>(&::glXGetProcAddressARB))
            next = HostSymbol("glXGetProcAddressARB");
        return reinterpret_cast<GetProc>(next);
    }();
    if (host == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(host(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace nvgl
