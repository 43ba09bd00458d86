// GL_NV_fence. A fence set in the command stream is one of the host's sync objects where the
// host has them; without them the status is learnt through glFinish, which completes
// everything before it.
#include "nvgl/core/context.h"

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
};

State* CreateState() {
    return new (std::nothrow) State;
}

void DestroyState(State* state) {
    delete state;
}

namespace {

// The context whose fences a command works on, or null (nothing to do). Between glBegin and
// glEnd every command of the extension is refused.
Context* FenceContext() {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateFence || c->fences == nullptr)
        return nullptr;
    if (c->inBeginEnd) {
        RaiseError(GL_INVALID_OPERATION);
        return nullptr;
    }
    return c;
}

void Forget(const Context& c, Fence& f) {
    if (f.sync != nullptr && c.procs.DeleteSync != nullptr)
        c.procs.DeleteSync(f.sync);
    f.sync = nullptr;
}

// Whether the fence has completed, waiting up to `timeout` nanoseconds for it. Commands are
// flushed so that a fence polled in a loop completes in finite time.
bool Complete(const Context& c, Fence& f, GLuint64 timeout) {
    if (f.status)
        return true;
    if (f.sync != nullptr) {
        const GLenum r = c.procs.ClientWaitSync(f.sync, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
        if (r == GL_TIMEOUT_EXPIRED)
            return false;
        if (r == GL_WAIT_FAILED)
            glFinish();
    } else {
        glFinish();
    }
    Forget(c, f);
    f.status = true;
    return true;
}

Fence* Find(State& s, GLuint name) {
    auto it = s.fences.find(name);
    return it == s.fences.end() ? nullptr : &it->second;
}

void APIENTRY GenFences(GLsizei n, GLuint* names) {
    Context* c = FenceContext();
    if (c == nullptr)
        return;
    if (n < 0 || (n > 0 && names == nullptr)) {
        RaiseError(GL_INVALID_VALUE);
        return;
    }
    State& s = *c->fences;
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
    Context* c = FenceContext();
    if (c == nullptr)
        return;
    if (n < 0 || (n > 0 && names == nullptr)) {
        RaiseError(GL_INVALID_VALUE);
        return;
    }
    State& s = *c->fences;
    for (GLsizei i = 0; i < n; ++i) {
        // A fence command still pending is forgotten with its fence.
        if (Fence* f = Find(s, names[i])) {
            Forget(*c, *f);
            s.fences.erase(names[i]);
        }
        s.used.erase(names[i]);
    }
}

void APIENTRY SetFence(GLuint name, GLenum condition) {
    if (RecordInList([name, condition] { SetFence(name, condition); }))
        return;
    Context* c = FenceContext();
    if (c == nullptr)
        return;
    if (condition != GL_ALL_COMPLETED_NV) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    Fence& f = c->fences->fences[name];
    Forget(*c, f); // a fence set again ignores its earlier command
    f.condition = condition;
    f.status = false;
    if (c->hostSync)
        f.sync = c->procs.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

GLboolean APIENTRY TestFence(GLuint name) {
    Context* c = FenceContext();
    if (c == nullptr)
        return GL_TRUE;
    Fence* f = Find(*c->fences, name);
    if (f == nullptr) {
        RaiseError(GL_INVALID_OPERATION);
        return GL_TRUE; // as the extension answers for a name that holds no fence
    }
    return Complete(*c, *f, 0) ? GL_TRUE : GL_FALSE;
}

void APIENTRY FinishFence(GLuint name) {
    Context* c = FenceContext();
    if (c == nullptr)
        return;
    Fence* f = Find(*c->fences, name);
    if (f == nullptr) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    // A second at a time; a fence that outlasts it is finished the blunt way.
    if (!Complete(*c, *f, 1000000000u)) {
        glFinish();
        Forget(*c, *f);
        f->status = true;
    }
}

GLboolean APIENTRY IsFence(GLuint name) {
    Context* c = FenceContext();
    if (c == nullptr)
        return GL_FALSE;
    return Find(*c->fences, name) != nullptr ? GL_TRUE : GL_FALSE;
}

void APIENTRY GetFenceiv(GLuint name, GLenum pname, GLint* params) {
    Context* c = FenceContext();
    if (c == nullptr)
        return;
    Fence* f = Find(*c->fences, name);
    if (f == nullptr) {
        RaiseError(GL_INVALID_OPERATION);
        return;
    }
    if (pname != GL_FENCE_STATUS_NV && pname != GL_FENCE_CONDITION_NV) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    if (params == nullptr) {
        RaiseError(GL_INVALID_VALUE);
        return;
    }
    if (pname == GL_FENCE_STATUS_NV)
        *params = Complete(*c, *f, 0) ? GL_TRUE : GL_FALSE;
    else
        *params = GLint(f->condition);
}

} // namespace

void* GetProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
    static const Entry kEntries[] = {
        {"glGenFencesNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&GenFences>::Call)},
        {"glDeleteFencesNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&DeleteFences>::Call)},
        {"glSetFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&SetFence>::Call)},
        {"glTestFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&TestFence>::Call)},
        {"glFinishFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&FinishFence>::Call)},
        {"glIsFenceNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&IsFence>::Call)},
        {"glGetFenceivNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&GetFenceiv>::Call)},
    };
    for (const Entry& e : kEntries) {
        if (std::strcmp(e.name, name) == 0)
            return e.function;
    }
    return nullptr;
}

} // namespace nvgl::fence
