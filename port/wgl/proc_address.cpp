// wglGetProcAddress: an entry point only when the current context really offers it.
#include "common/trace.h"
#include "nvgl/nvgl.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {
struct EntryPoint {
    const char* name;
    const char* definedBy; // "GL_VERSION_x_y" or an extension name
};

const EntryPoint entryPoints[] = {
#include "gl_entry_points.inc"
};

bool HasExtension(const char* extensions, const char* name) {
    if (extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = extensions; *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (size_t(end - p) == length && std::strncmp(p, name, length) == 0)
            return true;
        p = end;
    }
    return false;
}

bool HasVersion(const char* version, const char* definedBy) {
    int wantMajor = 0, wantMinor = 0, major = 0, minor = 0;
    if (std::sscanf(definedBy, "GL_VERSION_%d_%d", &wantMajor, &wantMinor) != 2)
        return false;
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

// The context offers a name when a version it supports or an extension it lists defines it.
bool Offered(const char* name) {
    const auto less = [](const EntryPoint& entry, const char* key) {
        return std::strcmp(entry.name, key) < 0;
    };
    const EntryPoint* first =
        std::lower_bound(std::begin(entryPoints), std::end(entryPoints), name, less);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (const EntryPoint* entry = first;
         entry != std::end(entryPoints) && std::strcmp(entry->name, name) == 0; ++entry) {
        if (std::strncmp(entry->definedBy, "GL_VERSION_", 11) == 0) {
            if (HasVersion(version, entry->definedBy))
                return true;
        } else if (HasExtension(extensions, entry->definedBy)) {
            return true;
        }
    }
    return false;
}
} // namespace

// The host's glXGetProcAddress answers any name with a stub, so the name is checked against
// what the context supports first. OpenGL 1.1 functions are not served, as on Windows, where
// opengl32 exports them directly.
PROC WINAPI wglGetProcAddress(LPCSTR name) {
    if (name == nullptr)
        return port::Refuse(port::Layer::wgl, "wglGetProcAddress: no name");
    if (glXGetCurrentContext() == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglGetProcAddress(\"%s\"): no current context",
                            name);
    }
    if (void* emulated = nvgl::GetProcAddress(name))
        return reinterpret_cast<PROC>(emulated);
    if (!Offered(name)) {
        return port::Refuse(port::Layer::wgl,
                            "wglGetProcAddress(\"%s\"): not offered by the context's GL "
                            "version or extensions",
                            name);
    }
    return reinterpret_cast<PROC>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
