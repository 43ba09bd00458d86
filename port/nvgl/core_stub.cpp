// Stand-in for the emulation's core until the interposition layer exists: host entry points,
// errors straight to the host's queue, no display-list recording, one vertex program state
// per context.
#include "nvgl/core.h"
#include "nvgl/nvgl.h"
#include "nvgl/vp_hooks.h"

#include <dlfcn.h>

#include <map>

namespace nvgl {
namespace {
// Builds a table of GL functions by name on first use and hands out a separate vertex program
// state for each GLX context. The table is filled once and then shared by all callers, while the
// state is looked up afresh from the current context on each call. The remaining functions give
// fixed answers or forward to the vp code, so they keep nothing between calls.
template <class F>
void Resolve(F& slot, const char* name) {
    // F is deduced from the slot, so the generic pointer is cast to that member's own signature.
    slot = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
}  // namespace

const HostGL& Host() {
    static const HostGL host = [] {
        // Value-initialised, so a member with no Resolve line below stays null rather than
        // indeterminate.
        HostGL h{};
        Resolve(h.Enable, "glEnable");
        Resolve(h.Disable, "glDisable");
        Resolve(h.IsEnabled, "glIsEnabled");
        Resolve(h.EnableClientState, "glEnableClientState");
        Resolve(h.DisableClientState, "glDisableClientState");
        Resolve(h.GetBooleanv, "glGetBooleanv");
        Resolve(h.GetIntegerv, "glGetIntegerv");
        Resolve(h.GetFloatv, "glGetFloatv");
        Resolve(h.GetDoublev, "glGetDoublev");
        Resolve(h.GetError, "glGetError");
        Resolve(h.GetString, "glGetString");
        Resolve(h.PushAttrib, "glPushAttrib");
        Resolve(h.PopAttrib, "glPopAttrib");
        Resolve(h.PushClientAttrib, "glPushClientAttrib");
        Resolve(h.PopClientAttrib, "glPopClientAttrib");
        Resolve(h.MatrixMode, "glMatrixMode");
        Resolve(h.NewList, "glNewList");
        Resolve(h.EndList, "glEndList");
        Resolve(h.CallList, "glCallList");
        Resolve(h.CallLists, "glCallLists");
        Resolve(h.DeleteLists, "glDeleteLists");
        Resolve(h.Begin, "glBegin");
        Resolve(h.End, "glEnd");
        Resolve(h.DrawArrays, "glDrawArrays");
        Resolve(h.DrawElements, "glDrawElements");
        Resolve(h.DrawRangeElements, "glDrawRangeElements");
        Resolve(h.Bitmap, "glBitmap");
        Resolve(h.DrawPixels, "glDrawPixels");
        return h;
    }();
    return host;
}

void RaiseError(GLenum) {}
bool EmulatingVertexProgram() { return true; }
bool EmulatingRegisterCombiners() { return true; }
// The callback is neither run nor kept.
bool RecordInList(std::function<void()>) { return false; }

void* GetProcAddress(const char* name) { return vp::GetProcAddress(name); }
void ForgetContext(GLXContext) {}

}  // namespace nvgl

nvgl::vp::State& nvgl::vp::Current() {
    static std::map<GLXContext, State*> states;
    // A reference into the map: a first lookup inserts null, and the assignment below then fills
    // that same entry. With no context current the key is null, which gets a state of its own.
    State*& state = states[glXGetCurrentContext()];
    if (state == nullptr) state = CreateState();
    return *state;
}
