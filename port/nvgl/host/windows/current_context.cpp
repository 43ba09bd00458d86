// The current context as the port sees it, and the wgl calls the emulation extends. The port
// follows wglMakeCurrent itself, as on Linux, so that every interposed call does not cost a
// call into the system's DLL.
#include "common/trace.h"
#include "nvgl/host/windows/system_gl.h"
#include "nvgl/nvgl.h"

#include <cstdlib>

namespace nvgl {
namespace {

struct SystemWGL {
    BOOL(WINAPI* MakeCurrent)(HDC, HGLRC);
    BOOL(WINAPI* DeleteContext)(HGLRC);
    HGLRC(WINAPI* GetCurrentContext)();
    PROC(WINAPI* GetProcAddress)(LPCSTR);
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
        Resolve(w.MakeCurrent, "wglMakeCurrent");
        Resolve(w.DeleteContext, "wglDeleteContext");
        Resolve(w.GetCurrentContext, "wglGetCurrentContext");
        Resolve(w.GetProcAddress, "wglGetProcAddress");
        return w;
    }();
    return wgl;
}

} // namespace

HostContext AskHostContext() {
    return Wgl().GetCurrentContext();
}

HostContext CurrentHostContext() {
    return CurrentHostContext(thisThread);
}

} // namespace nvgl

extern "C" {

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

// The emulation's NV entry points where the context runs it; otherwise the driver's.
PROC WINAPI wglGetProcAddress(LPCSTR name) {
    if (void* emulated = nvgl::GetProcAddress(name))
        return reinterpret_cast<PROC>(emulated);
    return nvgl::Wgl().GetProcAddress(name);
}

} // extern "C"
