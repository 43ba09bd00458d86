// The current context as the port sees it, and the wgl calls the emulation extends. The port
// follows wglMakeCurrent itself, as on Linux, so that every interposed call does not cost a
// call into the system's DLL.
#include "common/trace.h"
#include "nvgl/host/windows/system_gl.h"
#include "nvgl/host/windows/wgl_calls.h"

#include <cstdlib>
#include <cstring>

namespace nvgl {
namespace {

// The system's own of each wgl function defined here, and its current context.
struct SystemWGL {
#define NVGL_WGL_FIELD(ret, name, params) ret(WINAPI* name) params;
    NVGL_WGL_CALLS(NVGL_WGL_FIELD)
#undef NVGL_WGL_FIELD
    HGLRC(WINAPI* GetCurrentContext)();
};

template <class F> void Resolve(F& slot, const char* name) {
    void* p = SystemSymbol(name);
    if (p == nullptr) {
        port::Report(port::Layer::nvgl, "the system's opengl32.dll has no %s", name);
        std::abort();
    }
    slot = reinterpret_cast<F>(p);
}

const SystemWGL& Wgl() {
    static const SystemWGL wgl = [] {
        SystemWGL w{};
#define NVGL_WGL_RESOLVE(ret, name, params) Resolve(w.name, "wgl" #name);
        NVGL_WGL_CALLS(NVGL_WGL_RESOLVE)
#undef NVGL_WGL_RESOLVE
        Resolve(w.GetCurrentContext, "wglGetCurrentContext");
        return w;
    }();
    return wgl;
}

// wglCreateContextAttribsARB as the system's wglGetProcAddress last answered it: a program
// reaches it only through wglGetProcAddress, which hands out the port's own in its place.
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
CreateContextAttribs systemCreateContextAttribs = nullptr;

HGLRC WINAPI CreateContextAttribsARB(HDC dc, HGLRC share, const int* attributes) {
    const auto create = reinterpret_cast<CreateContextAttribs>(InterlockedCompareExchangePointer(
        reinterpret_cast<void**>(&systemCreateContextAttribs), nullptr, nullptr));
    if (create == nullptr)
        return nullptr;
    const HGLRC created = create(dc, share, attributes);
    if (created != nullptr && share != nullptr)
        ContextsShare(share, created);
    return created;
}

} // namespace

HostContext AskHostContext() {
    return Wgl().GetCurrentContext();
}

HostContext CurrentHostContext() {
    return CurrentHostContext(thisThread);
}

// Every WGL context renders in the program's own process.
bool CurrentContextDirect() {
    return true;
}

} // namespace nvgl

extern "C" {

// Declared from the list, so that a row and its definition cannot differ in type.
#define NVGL_WGL_DECLARE(ret, name, params) ret WINAPI wgl##name params;
NVGL_WGL_CALLS(NVGL_WGL_DECLARE)
#undef NVGL_WGL_DECLARE

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context) {
    const HGLRC previous = nvgl::CurrentHostContext();
    if (!nvgl::MayMakeCurrent(context)) {
        SetLastError(ERROR_BUSY); // as the system answers for a context busy elsewhere
        return FALSE;
    }
    const BOOL ok = nvgl::Wgl().MakeCurrent(dc, context);
    if (ok) {
        nvgl::ThreadRecord& t = nvgl::thisThread;
        t.followed = true;
        t.followedContext = context;
        nvgl::ContextMadeCurrent(previous, context);
    } else {
        nvgl::MakeCurrentFailed(previous, context);
    }
    return ok;
}

// The system refuses to delete a context current on another thread, and releases this
// thread's own before deleting it; the port's state goes only once the context has.
BOOL WINAPI wglDeleteContext(HGLRC context) {
    const HGLRC previous = nvgl::CurrentHostContext();
    const BOOL ok = nvgl::Wgl().DeleteContext(context);
    if (!ok)
        return ok;
    if (previous == context) {
        if (nvgl::thisThread.followed)
            nvgl::thisThread.followedContext = nullptr;
        nvgl::ContextMadeCurrent(context, nullptr);
    }
    nvgl::ForgetContext(context);
    return ok;
}

// The system's sharing, followed by the port's objects; the system refuses a joining context
// that already has objects of its own, and then nothing changes.
BOOL WINAPI wglShareLists(HGLRC existing, HGLRC joining) {
    const BOOL ok = nvgl::Wgl().ShareLists(existing, joining);
    if (ok)
        nvgl::ContextsShare(existing, joining);
    return ok;
}

// The emulation's NV entry points where the context runs it; otherwise the driver's, but for
// wglCreateContextAttribsARB, whose sharing the port follows.
PROC WINAPI wglGetProcAddress(LPCSTR name) {
    if (void* emulated = nvgl::GetProcAddress(name))
        return reinterpret_cast<PROC>(emulated);
    const PROC system = nvgl::Wgl().GetProcAddress(name);
    if (system != nullptr && name != nullptr &&
        std::strcmp(name, "wglCreateContextAttribsARB") == 0) {
        InterlockedExchangePointer(reinterpret_cast<void**>(&nvgl::systemCreateContextAttribs),
                                   reinterpret_cast<void*>(system));
        return reinterpret_cast<PROC>(reinterpret_cast<void*>(&nvgl::CreateContextAttribsARB));
    }
    return system;
}

} // extern "C"
