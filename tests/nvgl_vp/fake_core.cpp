/*
 * Gives the vertex program code the nvgl functions it links against, with host entry points that
 * are real and everything else held in function-local statics. Host and Procs each fill a table
 * once, through glXGetProcAddressARB, and hand out that same table afterwards. RaiseError appends
 * to the vector TakeErrors empties, and RecordInList fills the list Replay runs, so a test sees
 * both as plain data. Current creates the single vertex program state on first use, and ResetState
 * destroys it so that the next call builds another.
 */
#include "fake_core.h"

#include "nvgl/core/core.h"
#include "nvgl/vertex_program/hooks.h"

#include <GL/glx.h>

namespace fake_core {
namespace {
std::vector<GLenum>& Errors() {
    static std::vector<GLenum> errors;
    return errors;
}
} // namespace

std::vector<GLenum> TakeErrors() {
    std::vector<GLenum> e;
    e.swap(Errors());
    return e;
}

List& CurrentList() {
    static List list;
    return list;
}

void Replay() {
    // Works on a copy: a command that records into the list again would otherwise grow the vector
    // while the loop walks it.
    std::vector<std::function<void()>> commands = CurrentList().commands;
    for (auto& c : commands)
        c();
}

bool& InsideBeginEnd() {
    static bool inside = false;
    return inside;
}

} // namespace fake_core

namespace nvgl {
namespace {
// Without the port in this program, the host's dispatcher has every function.
template <class F> void Resolve(F& slot, const char* name) {
    slot = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
} // namespace

const HostGL& Host() {
    static const HostGL host = [] {
        HostGL h{};
#define NVGL_LOOK_UP(where, port, ret, name, params) NVGL_IF_##where(Resolve(h.name, "gl" #name);)
        NVGL_INTERPOSED_CALLS(NVGL_LOOK_UP)
#undef NVGL_LOOK_UP
        return h;
    }();
    return host;
}

const HostProcs& Procs() {
    static const HostProcs procs = [] {
        HostProcs table{};
#define NVGL_LOOK_UP(where, port, ret, name, params)                                               \
    NVGL_IF_NOT_##where(Resolve(table.name, "gl" #name);)
        NVGL_INTERPOSED_CALLS(NVGL_LOOK_UP)
#undef NVGL_LOOK_UP
#define NVGL_LOOK_UP(need, type, name) Resolve(table.name, "gl" #name);
        NVGL_LOOKED_UP_CALLS(NVGL_LOOK_UP)
#undef NVGL_LOOK_UP
        return table;
    }();
    return procs;
}

HostContext CurrentHostContext() {
    return glXGetCurrentContext();
}

void RaiseError(GLenum error) {
    fake_core::Errors().push_back(error);
}
bool EmulatingVertexProgram() {
    return true;
}
bool EmulatingRegisterCombiners() {
    return true;
}

bool CompilingList() {
    return fake_core::CurrentList().compiling;
}

bool InsideBeginEnd() {
    return fake_core::InsideBeginEnd();
}
bool RefusedInsideBeginEnd() {
    if (!InsideBeginEnd())
        return false;
    RaiseError(GL_INVALID_OPERATION);
    return true;
}

bool RecordInList(std::function<void()> replay) {
    fake_core::List& list = fake_core::CurrentList();
    if (!list.compiling)
        return false;
    list.commands.push_back(std::move(replay));
    // True means the command was stored and must not run now; compile-and-execute stores it too
    // but answers false, so the caller goes on to run it.
    return !list.execute;
}

} // namespace nvgl

namespace {
nvgl::vp::State*& TheState() {
    static nvgl::vp::State* state = nullptr;
    return state;
}
} // namespace

void fake_core::ResetState() {
    nvgl::vp::DestroyState(TheState());
    TheState() = nullptr;
    CurrentList() = List();
    // Called for its side effect: it empties the error list, including what destroying the state
    // may have raised.
    TakeErrors();
}

// One context at a time in these tests: each fixture starts from a fresh state.
nvgl::vp::State& nvgl::vp::Current() {
    State*& state = TheState();
    if (state == nullptr)
        state = CreateState(true);
    return *state;
}
