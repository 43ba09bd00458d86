// glXGetProcAddress as the port's wglGetProcAddress answers: the emulation's entry points
// where the current context runs it, the host's otherwise. GLX programs get the NV functions
// the port emulates, not the host's stubs for them. glXAllocateMemoryNV and glXFreeMemoryNV,
// which GLX declares as functions of their own, are defined here too.
#include "nvgl/host/host.h"
#include "nvgl/nvgl.h"

#include <cstring>

// Defined below, where GLX declares it only with GLX_GLXEXT_PROTOTYPES.
extern "C" GLXContext glXCreateContextAttribsARB(Display* display, GLXFBConfig config,
                                                 GLXContext share, Bool direct,
                                                 const int* attributes);

namespace nvgl {
namespace {

using Proc = void (*)();

Proc ProcAddress(const GLubyte* name) {
    if (name == nullptr)
        return nullptr;
    const char* n = reinterpret_cast<const char*>(name);
    if (std::strcmp(n, "glXCreateContextAttribsARB") == 0)
        return HostProcAddress(n) != nullptr ? reinterpret_cast<Proc>(&::glXCreateContextAttribsARB)
                                             : nullptr;
    if (void* emulated = GetProcAddress(n))
        return reinterpret_cast<Proc>(emulated);
    return reinterpret_cast<Proc>(HostProcAddress(n));
}

} // namespace
} // namespace nvgl

extern "C" {

// glXCreateContextAttribsARB, reached through glXGetProcAddress or by name (libGL exports it):
// the host's, asked of its glXGetProcAddress, and the sharing it made reported.
GLXContext glXCreateContextAttribsARB(Display* display, GLXFBConfig config, GLXContext share,
                                      Bool direct, const int* attributes) {
    using Create = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    static const auto host =
        reinterpret_cast<Create>(nvgl::HostProcAddress("glXCreateContextAttribsARB"));
    if (host == nullptr || host == &glXCreateContextAttribsARB)
        return nullptr;
    return nvgl::ReportSharing(share, host(display, config, share, direct, attributes));
}

void (*glXGetProcAddressARB(const GLubyte* name))() {
    return nvgl::ProcAddress(name);
}

void (*glXGetProcAddress(const GLubyte* name))() {
    return nvgl::ProcAddress(name);
}

// The emulation's allocator where the current context emulates the range or none is current
// (the memory is plain either way); a host that has the extension itself keeps its own.
void* glXAllocateMemoryNV(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency,
                          GLfloat priority) {
    using Allocate = void* (*)(GLsizei, GLfloat, GLfloat, GLfloat);
    if (void* own = nvgl::GetProcAddress("glXAllocateMemoryNV")) {
        return reinterpret_cast<Allocate>(own)(size, readFrequency, writeFrequency, priority);
    }
    if (nvgl::CurrentHostContext() == nullptr)
        return nvgl::AllocateMemory(size, readFrequency, writeFrequency, priority);
    static const auto host = reinterpret_cast<Allocate>(nvgl::HostSymbol("glXAllocateMemoryNV"));
    return host != nullptr && host != &glXAllocateMemoryNV
               ? host(size, readFrequency, writeFrequency, priority)
               : nullptr;
}

// Any other pointer goes to the host only where the host's allocator is the one in use.
void glXFreeMemoryNV(GLvoid* pointer) {
    if (nvgl::FreeMemory(pointer) || nvgl::CurrentHostContext() == nullptr ||
        nvgl::GetProcAddress("glXFreeMemoryNV") != nullptr) {
        return;
    }
    using Free = void (*)(GLvoid*);
    static const auto host = reinterpret_cast<Free>(nvgl::HostSymbol("glXFreeMemoryNV"));
    if (host != nullptr && host != &glXFreeMemoryNV)
        host(pointer);
}

} // extern "C"
