// The host's own entry points on Windows: the system's opengl32.dll, loaded by its full path
// (by its bare name Windows would find this DLL itself, which the program's folder holds).
#include "common/trace.h"
#include "nvgl/host/windows/system_gl.h"

#include <cstdlib>

namespace nvgl {

HMODULE SystemGL() {
    static const HMODULE module = [] {
        wchar_t path[MAX_PATH];
        const UINT n = GetSystemDirectoryW(path, MAX_PATH);
        const wchar_t kName[] = L"\\opengl32.dll";
        HMODULE m = nullptr;
        if (n > 0 && n + sizeof(kName) / sizeof(kName[0]) <= MAX_PATH) {
            for (UINT i = 0; i < sizeof(kName) / sizeof(kName[0]); ++i)
                path[n + i] = kName[i];
            m = LoadLibraryW(path);
        }
        if (m == nullptr) {
            port::Report(port::Layer::nvgl, "the system's opengl32.dll cannot be loaded");
            std::abort();
        }
        return m;
    }();
    return module;
}

void* SystemSymbol(const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(SystemGL(), name));
}

void* HostSymbol(const char* name) {
    return SystemSymbol(name);
}

void* HostProcAddress(const char* name) {
    using GetProc = PROC(WINAPI*)(LPCSTR);
    static const auto get = reinterpret_cast<GetProc>(SystemSymbol("wglGetProcAddress"));
    return get != nullptr ? reinterpret_cast<void*>(get(name)) : nullptr;
}

} // namespace nvgl

// What the generated forwarding stubs call on their first use: the system's function of the
// same name, which from then on they jump to directly.
extern "C" const char* const nvgl_forward_names[];
extern "C" void* nvgl_forward_table[];

extern "C" void* nvgl_forward_resolve(unsigned index) {
    const char* name = nvgl_forward_names[index];
    void* p = nvgl::SystemSymbol(name);
    if (p == nullptr) {
        port::Report(port::Layer::nvgl, "the system's opengl32.dll has no %s", name);
        std::abort();
    }
    InterlockedExchangePointer(&nvgl_forward_table[index], p);
    return p;
}
