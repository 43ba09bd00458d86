// The host's own entry points behind the ones the port exports. They come from the host's
// libGL by name: glXGetProcAddress could hand back the port's own definitions, and dlsym on the
// library's handle cannot (it searches that library and what it depends on).
#include "nvgl/core/context.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace nvgl {
namespace {

void* HostLibrary() {
    static void* const library = [] {
        void* h = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (h == nullptr) h = dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_LOCAL);
        return h;
    }();
    return library;
}

// `ours` is the port's definition of the same name: the host's must differ from it, or the
// port would call itself for ever.
template <class F>
void Resolve(F& slot, const char* name, F ours = nullptr) {
    void* p = nullptr;
    if (void* lib = HostLibrary()) p = dlsym(lib, name);
    if (p == nullptr) p = dlsym(RTLD_NEXT, name);
    if (p == nullptr || (ours != nullptr && p == reinterpret_cast<void*>(ours))) {
        std::fprintf(stderr, "nvgl: the host GL has no usable %s\n", name);
        std::abort();
    }
    slot = reinterpret_cast<F>(p);
}

// ARB program functions are not exported by the port, so the host's dispatcher is safe.
template <class F>
void ResolveExtension(F& slot, const char* name) {
    slot = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

const HostGL& Host() {
    static const HostGL host = [] {
        HostGL h{};
        Resolve(h.Enable, "glEnable", &::glEnable);
        Resolve(h.Disable, "glDisable", &::glDisable);
        Resolve(h.IsEnabled, "glIsEnabled", &::glIsEnabled);
        Resolve(h.EnableClientState, "glEnableClientState", &::glEnableClientState);
        Resolve(h.DisableClientState, "glDisableClientState", &::glDisableClientState);
        Resolve(h.GetBooleanv, "glGetBooleanv", &::glGetBooleanv);
        Resolve(h.GetIntegerv, "glGetIntegerv", &::glGetIntegerv);
        Resolve(h.GetFloatv, "glGetFloatv", &::glGetFloatv);
        Resolve(h.GetDoublev, "glGetDoublev", &::glGetDoublev);
        Resolve(h.GetError, "glGetError", &::glGetError);
        Resolve(h.GetString, "glGetString", &::glGetString);
        Resolve(h.PushAttrib, "glPushAttrib", &::glPushAttrib);
        Resolve(h.PopAttrib, "glPopAttrib", &::glPopAttrib);
        Resolve(h.PushClientAttrib, "glPushClientAttrib", &::glPushClientAttrib);
        Resolve(h.PopClientAttrib, "glPopClientAttrib", &::glPopClientAttrib);
        Resolve(h.MatrixMode, "glMatrixMode", &::glMatrixMode);
        Resolve(h.NewList, "glNewList", &::glNewList);
        Resolve(h.EndList, "glEndList", &::glEndList);
        Resolve(h.CallList, "glCallList", &::glCallList);
        Resolve(h.CallLists, "glCallLists", &::glCallLists);
        Resolve(h.DeleteLists, "glDeleteLists", &::glDeleteLists);
        Resolve(h.Begin, "glBegin", &::glBegin);
        Resolve(h.End, "glEnd", &::glEnd);
        Resolve(h.DrawArrays, "glDrawArrays", &::glDrawArrays);
        Resolve(h.DrawElements, "glDrawElements", &::glDrawElements);
        Resolve(h.DrawRangeElements, "glDrawRangeElements", &::glDrawRangeElements);
        Resolve(h.Bitmap, "glBitmap", &::glBitmap);
        Resolve(h.DrawPixels, "glDrawPixels", &::glDrawPixels);
        return h;
    }();
    return host;
}

const HostExtra& Extra() {
    static const HostExtra extra = [] {
        HostExtra h{};
        Resolve(h.ActiveTexture, "glActiveTexture", &::glActiveTexture);
        Resolve(h.ActiveTextureARB, "glActiveTextureARB");
        Resolve(h.Rectd, "glRectd", &::glRectd);
        Resolve(h.Rectf, "glRectf", &::glRectf);
        Resolve(h.Recti, "glRecti", &::glRecti);
        Resolve(h.Rects, "glRects", &::glRects);
        Resolve(h.Rectdv, "glRectdv", &::glRectdv);
        Resolve(h.Rectfv, "glRectfv", &::glRectfv);
        Resolve(h.Rectiv, "glRectiv", &::glRectiv);
        Resolve(h.Rectsv, "glRectsv", &::glRectsv);
        Resolve(h.CopyPixels, "glCopyPixels", &::glCopyPixels);
        Resolve(h.Fogf, "glFogf", &::glFogf);
        Resolve(h.Fogi, "glFogi", &::glFogi);
        Resolve(h.Fogfv, "glFogfv", &::glFogfv);
        Resolve(h.Fogiv, "glFogiv", &::glFogiv);
        ResolveExtension(h.GenProgramsARB, "glGenProgramsARB");
        ResolveExtension(h.DeleteProgramsARB, "glDeleteProgramsARB");
        ResolveExtension(h.BindProgramARB, "glBindProgramARB");
        ResolveExtension(h.ProgramStringARB, "glProgramStringARB");
        ResolveExtension(h.ProgramLocalParameter4fvARB, "glProgramLocalParameter4fvARB");
        ResolveExtension(h.GetProgramivARB, "glGetProgramivARB");
        return h;
    }();
    return extra;
}

}  // namespace nvgl
