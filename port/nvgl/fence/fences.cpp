// GL_NV_fence. A fence set in the command stream is one of the host's sync objects where the
// host has them; without them the status is learnt through glFinish, which completes
// everything before it.
#include "nvgl/core/core.h"
#include "nvgl/fence/hooks.h"

#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

namespace nvgl::fence {

struct Fence {
    GLenum condition = GL_ALL_COMPLETED_NV;
    bool status = true;
    GLsync sync = nullptr; // pending on the host; null once the status is known or without sync
};

struct State {
    std::set<GLuint> used;                    // generated and not deleted, or set
    std::unordered_map<GLuint, Fence> fences; // the fences that exist: set at least once
    GLuint next = 1;                          // where GenFencesNV looks first
    bool hostSync = false;
};

State* CreateState(bool hostSync) {
    State* s = new (std::nothrow) State;
    if (s != nullptr)
        s->hostSync = hostSync;
    return s;
}

void DestroyState(State* state) {
    delete state;
}

namespace {

// The fences a command works on, or null (nothing to do). Between glBegin and glEnd every
// command of the extension is refused.
State* Fences() {
    State* s = Current();
    return s == nullptr || RefusedInsideBeginEnd() ? nullptr : s;
}

// The fences for glGenFencesNV and glDeleteFencesNV's `n` names, or null: a negative count or
// no array for the names is GL_INVALID_VALUE.
State* FencesFor(GLsizei n, const GLuint* names) {
    State* s = Fences();
    if (s != nullptr && (n < 0 || (n > 0 && names == nullptr))) {
        RaiseError(GL_INVALID_VALUE);
        return nullptr;
    }
    return s;
}

void Forget(Fence& f) {
    if (f.sync != nullptr && Procs().DeleteSync != nullptr)
        Procs().DeleteSync(f.sync);
    f.sync = nullptr;
}

// Whether the fence has completed, waiting up to `timeout` nanoseconds for it. Commands are
// flushed so that a fence polled in a loop completes in finite time.
bool Complete(Fence& f, GLuint64 timeout) {
    if (f.status)
        return true;
    if (f.sync != nullptr) {
        const GLenum r = Procs().ClientWaitSync(f.sync, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
        if (r == GL_TIMEOUT_EXPIRED)
            return false;
        if (r == GL_WAIT_FAILED)
            glFinish();
    } else {
        glFinish();
    }
    Forget(f);
    f.status = true;
    return true;
}

Fence* Find(State& s, GLuint name) {
    auto it = s.fences.find(name);
    return it == s.fences.end() ? nullptr : &it->second;
}

// The fence `name` holds for a command that needs one, or null: nothing to do, or a name that
// holds no fence, which is GL_INVALID_OPERATION.
Fence* Existing(GLuint name) {
    State* fences = Fences();
    if (fences == nullptr)
        return nullptr;
    Fence* f = Find(*fences, name);
    if (f == nullptr)
        RaiseError(GL_INVALID_OPERATION);
    return f;
}

void APIENTRY GenFences(GLsizei n, GLuint* names) {
    State* fences = FencesFor(n, names);
    if (fences == nullptr)
        return;
    State& s = *fences;
    std::vector<GLuint> made;
    made.reserve(size_t(n));
    GLuint candidate = s.next;
    while (GLsizei(made.size()) < n) {
        if (candidate == 0)
            candidate = 1; // 0 names no fence GenFencesNV hands out
        if (s.used.count(candidate) == 0 && s.fences.count(candidate) == 0)
            made.push_back(candidate);
        ++candidate;
    }
    try {
        for (GLuint name : made)
            s.used.insert(name);
    } catch (...) {
        for (GLuint name : made)
            s.used.erase(name);
        throw;
    }
    s.next = candidate;
    if (n > 0)
        std::memcpy(names, made.data(), sizeof(GLuint) * size_t(n));
}

void APIENTRY DeleteFences(GLsizei n, const GLuint* names) {
    State* fences = FencesFor(n, names);
    if (fences == nullptr)
        return;
    State& s = *fences;
    for (GLsizei i = 0; i < n; ++i) {
        // A fence command still pending is forgotten with its fence.
        if (Fence* f = Find(s, names[i])) {
            Forget(*f);
            s.fences.erase(names[i]);
        }
        s.used.erase(names[i]);
    }
}

void APIENTRY SetFence(GLuint name, GLenum condition) {
    if (RecordInList([name, condition] { SetFence(name, condition); }))
        return;
    State* fences = Fences();
    if (fences == nullptr)
        return;
    if (condition != GL_ALL_COMPLETED_NV) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    Fence& f = fences->fences[name];
    Forget(f); // a fence set again ignores its earlier command
    f.condition = condition;
    f.status = false;
    if (fences->hostSync)
        f.sync = Procs().FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

GLboolean APIENTRY TestFence(GLuint name) {
    Fence* f = Existing(name);
    if (f == nullptr)
        return GL_TRUE; // as the extension answers for a name that holds no fence
    return Complete(*f, 0) ? GL_TRUE : GL_FALSE;
}

void APIENTRY FinishFence(GLuint name) {
    Fence* f = Existing(name);
    if (f == nullptr)
        return;
    // A second at a time; a fence that outlasts it is finished the blunt way.
    if (!Complete(*f, 1000000000u)) {
        glFinish();
        Forget(*f);
        f->status = true;
    }
}

GLboolean APIENTRY IsFence(GLuint name) {
    State* fences = Fences();
    if (fences == nullptr)
        return GL_FALSE;
    return Find(*fences, name) != nullptr ? GL_TRUE : GL_FALSE;
}

void APIENTRY GetFenceiv(GLuint name, GLenum pname, GLint* params) {
    Fence* f = Existing(name);
    if (f == nullptr)
        return;
    if (pname != GL_FENCE_STATUS_NV && pname != GL_FENCE_CONDITION_NV) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    if (params == nullptr) {
        RaiseError(GL_INVALID_VALUE);
        return;
    }
    if (pname == GL_FENCE_STATUS_NV)
        *params = Complete(*f, 0) ? GL_TRUE : GL_FALSE;
    else
        *params = GLint(f->condition);
}

} // namespace

void* GetProcAddress(const char* name) {
    static const ProcEntry kEntries[] = {
        {"glGenFencesNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&GenFences>::Call)},
        {"glDeleteFencesNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&DeleteFences>::Call)},
        {"glSetFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&SetFence>::Call)},
        {"glTestFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&TestFence>::Call)},
        {"glFinishFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&FinishFence>::Call)},
        {"glIsFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&IsFence>::Call)},
        {"glGetFenceivNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&GetFenceiv>::Call)},
    };
    return Find(kEntries, name);
}

} // namespace nvgl::fence
