// The current context as the port sees it. The host's glXGetCurrentContext costs a system
// call on this host (the dispatcher checks for a fork on every call), far too much for every
// GL call the port interposes, so the port follows glXMakeCurrent itself.
#include "common/trace.h"
#include "nvgl/host/host.h"

#include <cstdlib>

namespace nvgl {
namespace {

struct HostGLX {
    Bool (*MakeCurrent)(Display*, GLXDrawable, GLXContext);
    Bool (*MakeContextCurrent)(Display*, GLXDrawable, GLXDrawable, GLXContext);
    void (*DestroyContext)(Display*, GLXContext);
    GLXContext (*CreateContext)(Display*, XVisualInfo*, GLXContext, Bool);
    GLXContext (*CreateNewContext)(Display*, GLXFBConfig, int, GLXContext, Bool);
};

template <class F> void Resolve(F& slot, const char* name, F ours) {
    void* p = HostSymbol(name);
    if (p == nullptr || p == reinterpret_cast<void*>(ours)) {
        port::Report(port::Layer::nvgl, "the host has no usable %s", name);
        std::abort();
    }
    slot = reinterpret_cast<F>(p);
}

const HostGLX& Glx() {
    static const HostGLX glx = [] {
        HostGLX h{};
        Resolve(h.MakeCurrent, "glXMakeCurrent", &::glXMakeCurrent);
        Resolve(h.MakeContextCurrent, "glXMakeContextCurrent", &::glXMakeContextCurrent);
        Resolve(h.DestroyContext, "glXDestroyContext", &::glXDestroyContext);
        Resolve(h.CreateContext, "glXCreateContext", &::glXCreateContext);
        Resolve(h.CreateNewContext, "glXCreateNewContext", &::glXCreateNewContext);
        return h;
    }();
    return glx;
}

// After the host was asked to make `next` current on this thread in place of `previous`.
void Follow(Bool ok, GLXContext previous, GLXContext next) {
    if (!ok) {
        MakeCurrentFailed(previous, next);
        return;
    }
    ThreadRecord& t = thisThread;
    t.followed = true;
    t.followedContext = next;
    ContextMadeCurrent(previous, next);
}

// GLX answers BadAccess; the host need not, and two threads in one context break both.
Bool RefuseElsewhere(const char* call, GLXContext context) {
    port::Trace(port::Layer::nvgl, "%s: context %p is current on another thread", call,
                static_cast<void*>(context));
    return False;
}

} // namespace

GLXContext ReportSharing(GLXContext existing, GLXContext created) {
    if (created != nullptr && existing != nullptr)
        ContextsShare(existing, created);
    return created;
}

HostContext AskHostContext() {
    return glXGetCurrentContext();
}

HostContext CurrentHostContext() {
    return CurrentHostContext(thisThread);
}

bool CurrentContextDirect() {
    const GLXContext context = CurrentHostContext();
    Display* display = glXGetCurrentDisplay();
    return context == nullptr || display == nullptr || glXIsDirect(display, context);
}

} // namespace nvgl

extern "C" {

Bool glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
    const GLXContext previous = nvgl::CurrentHostContext();
    if (!nvgl::MayMakeCurrent(context))
        return nvgl::RefuseElsewhere("glXMakeCurrent", context);
    const Bool ok = nvgl::Glx().MakeCurrent(display, drawable, context);
    nvgl::Follow(ok, previous, context);
    return ok;
}

Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                           GLXContext context) {
    const GLXContext previous = nvgl::CurrentHostContext();
    if (!nvgl::MayMakeCurrent(context))
        return nvgl::RefuseElsewhere("glXMakeContextCurrent", context);
    const Bool ok = nvgl::Glx().MakeContextCurrent(display, draw, read, context);
    nvgl::Follow(ok, previous, context);
    return ok;
}

// A context made sharing with another shares the port's objects with it too.
GLXContext glXCreateContext(Display* display, XVisualInfo* visual, GLXContext share, Bool direct) {
    return nvgl::ReportSharing(share, nvgl::Glx().CreateContext(display, visual, share, direct));
}

GLXContext glXCreateNewContext(Display* display, GLXFBConfig config, int renderType,
                               GLXContext share, Bool direct) {
    return nvgl::ReportSharing(
        share, nvgl::Glx().CreateNewContext(display, config, renderType, share, direct));
}

// GLX destroys a context current on some thread only once it is released there; the port's
// state for it waits as long (ForgetContext).
void glXDestroyContext(Display* display, GLXContext context) {
    nvgl::ForgetContext(context);
    nvgl::Glx().DestroyContext(display, context);
}

} // extern "C"
