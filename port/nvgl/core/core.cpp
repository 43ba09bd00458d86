// Per-context state, the extension string, errors in order with the host's, and the names the
// emulation offers.
#include "common/trace.h"
#include "nvgl/core/context.h"
#include "nvgl/host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace nvgl {
namespace {

// What the core knows of a host context: its state (made when a call first meets the context
// current), on how many threads the port made it current, and whether it was destroyed. The
// host destroys a context only once it is current nowhere, and so does the port its state.
struct Known {
    Context* context = nullptr;
    int currentOn = 0;
    bool destroyed = false;
    // The share group of a context known to share before it is first met; it joins it then.
    ShareGroup* group = nullptr;
};

// A share group's references are taken and dropped under contextsMutex.
void Hold(ShareGroup* g) {
    ++g->references;
}

void Release(ShareGroup* g) {
    if (g != nullptr && --g->references == 0) {
        vp::DestroyObjects(g->vp);
        ts::DestroyImages(g->ts);
        delete g;
    }
}

// A group with the stages' parts, held once; null without memory.
ShareGroup* NewGroup() {
    ShareGroup* g = new (std::nothrow) ShareGroup;
    if (g == nullptr)
        return nullptr;
    g->vp = vp::CreateObjects();
    g->ts = ts::CreateImages();
    if (g->vp == nullptr || g->ts == nullptr) {
        vp::DestroyObjects(g->vp);
        ts::DestroyImages(g->ts);
        delete g;
        return nullptr;
    }
    Hold(g);
    return g;
}

Mutex contextsMutex;
std::unordered_map<HostContext, Known>& Contexts() {
    static auto* contexts = new std::unordered_map<HostContext, Known>;
    return *contexts;
}

// This thread's record (host.h) holds the last lookup: most calls cost one compare. It is
// emptied whenever this thread makes a context current, so it only ever holds the context
// current here, whose state lives at least until this thread lets it go. Beside it, what this
// thread's last make-current through the port made current: a context first met here then
// counts as current here, and its release will be seen.

// Which thread each context is current on, as far as the port made it so: GLX lets a context
// be current on one thread at a time. A fixed table, so that making current allocates nothing;
// past its size contexts go unchecked.
struct Held {
    HostContext context;
    const void* thread;
};
constexpr int kHeldSlots = 64;
Held held[kHeldSlots] = {};

// The address of this thread's record tells the threads apart.
const void* ThreadMark() {
    return &thisThread;
}

// With contextsMutex held.
Held* HeldSlot(HostContext context) {
    for (Held& h : held) {
        if (h.context == context)
            return &h;
    }
    return nullptr;
}

// With contextsMutex held.
void FreeContext(Context* c) {
    if (c == nullptr)
        return;
    // Host objects (programs, hidden lists) go with the context itself.
    if (c->rc != nullptr)
        rc::DestroyState(c->rc);
    if (c->vp != nullptr)
        vp::DestroyState(c->vp);
    if (c->ts != nullptr)
        ts::DestroyState(c->ts);
    var::DestroyState(c->var);
    fence::DestroyState(c->fences);
    Release(c->group);
    delete c;
}

// With contextsMutex held: drops the entry once nothing keeps it, freeing its state. An entry
// without state or a group to join has nothing to keep.
void DropIfUnused(std::unordered_map<HostContext, Known>::iterator it) {
    Context* c = it->second.context;
    ShareGroup* joins = it->second.group;
    if ((c != nullptr || joins != nullptr) && (it->second.currentOn > 0 || !it->second.destroyed))
        return;
    Contexts().erase(it);
    Release(joins);
    FreeContext(c);
}

// Whether the space-separated list holds `name` after `prefix` as one of its words.
bool HasWord(const char* list, const char* name, const char* prefix = "") {
    if (list == nullptr)
        return false;
    const size_t n = std::strlen(name), m = std::strlen(prefix);
    for (const char* p = list; *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (size_t(end - p) == m + n && std::strncmp(p, prefix, m) == 0 &&
            std::strncmp(p + m, name, n) == 0) {
            return true;
        }
        p = end;
    }
    return false;
}

// Mesa's own override variable: "-NAME" takes NAME out of the extension string.
bool OverriddenOff(const char* name) {
    return HasWord(std::getenv("MESA_EXTENSION_OVERRIDE"), name, "-");
}

// Says why the context goes without an extension the port could emulate. `lacking` is the
// first thing the emulation needs that the host lacks (its ARB extension or an entry point),
// or null.
void TraceEmulation(const char* extension, bool emulated, const char* lacking, const char* host) {
    if (emulated) {
        port::Trace(port::Layer::nvgl, "emulating %s", extension);
    } else if (HasToken(host, extension)) {
        port::Trace(port::Layer::nvgl, "not emulating %s: the host has its own", extension);
    } else if (lacking != nullptr) {
        port::Trace(port::Layer::nvgl, "not emulating %s: the host lacks %s", extension, lacking);
    } else {
        port::Trace(port::Layer::nvgl, "not emulating %s: MESA_EXTENSION_OVERRIDE takes it out",
                    extension);
    }
}

const char* ErrorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "a GL error";
    }
}

// Which of the texture shader extensions the context emulates, and the trace of why not. They
// are stages of the combiners' program, so they ride on the combiners' emulation; the host
// must also give what the texts need: a rectangle target, the program locals the per-unit
// constants take, and 3D textures for the second.
ts::Level TextureShaderLevel(Context& c, const char* names) {
    const char* name = "GL_NV_texture_shader";
    const char* lacks = nullptr;
    if (HasToken(names, name)) {
        port::Trace(port::Layer::nvgl, "not emulating %s: the host has its own", name);
        return ts::kNone;
    }
    if (c.rc == nullptr) {
        lacks = "the register combiners' emulation";
    } else if (!rc::HostShadow(*c.rc).hostRectangle) {
        lacks = "rectangle textures";
    } else {
        GLint locals = 0;
        c.procs.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB,
                                &locals);
        if (locals < ts::kLocalsNeeded)
            lacks = "enough fragment program local parameters";
    }
    if (lacks != nullptr) {
        port::Trace(port::Layer::nvgl, "not emulating %s: the host lacks %s", name, lacks);
        return ts::kNone;
    }
    if (OverriddenOff(name)) {
        port::Trace(port::Layer::nvgl, "not emulating %s: MESA_EXTENSION_OVERRIDE takes it out",
                    name);
        return ts::kNone;
    }
    port::Trace(port::Layer::nvgl, "emulating %s", name);
    ts::Level level = ts::kShader1;
    const bool threeD = HostVersionAtLeast(1, 2) || HasToken(names, "GL_EXT_texture3D");
    const auto next = [&](ts::Level candidate, const char* extension, bool built) {
        if (level + 1 != candidate)
            return;
        if (HasToken(names, extension)) {
            port::Trace(port::Layer::nvgl, "not emulating %s: the host has its own", extension);
        } else if (!built) {
            port::Trace(port::Layer::nvgl, "not emulating %s: not all its operations are built",
                        extension);
        } else if (candidate == ts::kShader2 && !threeD) {
            port::Trace(port::Layer::nvgl, "not emulating %s: the host lacks 3D textures",
                        extension);
        } else if (OverriddenOff(extension)) {
            port::Trace(port::Layer::nvgl, "not emulating %s: MESA_EXTENSION_OVERRIDE takes it out",
                        extension);
        } else {
            port::Trace(port::Layer::nvgl, "emulating %s", extension);
            level = candidate;
        }
    };
    next(ts::kShader2, "GL_NV_texture_shader2", ts::kBuiltLevel >= ts::kShader2);
    next(ts::kShader3, "GL_NV_texture_shader3", ts::kBuiltLevel >= ts::kShader3);
    return level;
}

// Fills in a context's state as the emulation first meets it. The context is already this
// thread's current one, so what runs here (the vertex program side's start among it) finds it.
// False when memory runs out: the context then goes without the emulation.
bool InitContext(Context* c, HostContext host) try {
    c->host = host;
    LookUpProcs(c->procs);
    const char* names = reinterpret_cast<const char*>(Host().GetString(GL_EXTENSIONS));
    // Each extension rides on its own kind of ARB program, and on the entry points calls.h
    // marks as needed; a host with only one kind gets only the extension it can carry.
    const char* lackRC =
        HasToken(names, "GL_ARB_fragment_program") ? nullptr : "GL_ARB_fragment_program";
    const char* lackVP =
        HasToken(names, "GL_ARB_vertex_program") ? nullptr : "GL_ARB_vertex_program";
    const auto lacks = [](const char*& first, bool missing, const char* name) {
        if (missing && first == nullptr)
            first = name;
    };
#define NVGL_NEEDS_required(missing, name)                                                         \
    lacks(lackRC, missing, name);                                                                  \
    lacks(lackVP, missing, name);
#define NVGL_NEEDS_vertex(missing, name) lacks(lackVP, missing, name);
#define NVGL_NEEDS_optional(missing, name)
#define NVGL_NEEDS(need, type, name) NVGL_NEEDS_##need(c->procs.name == nullptr, "gl" #name)
    NVGL_LOOKED_UP_CALLS(NVGL_NEEDS)
#undef NVGL_NEEDS
#undef NVGL_NEEDS_optional
#undef NVGL_NEEDS_vertex
#undef NVGL_NEEDS_required
    c->emulateRC = lackRC == nullptr && !HasToken(names, "GL_NV_register_combiners") &&
                   !OverriddenOff("GL_NV_register_combiners");
    c->emulateRC2 = c->emulateRC && !OverriddenOff("GL_NV_register_combiners2");
    c->emulateVP = lackVP == nullptr && !HasToken(names, "GL_NV_vertex_program") &&
                   !OverriddenOff("GL_NV_vertex_program");
    c->extensions = names != nullptr ? names : "";
    while (!c->extensions.empty() && c->extensions.back() == ' ')
        c->extensions.pop_back();
    if (c->emulateRC)
        c->extensions += " GL_NV_register_combiners";
    if (c->emulateRC2)
        c->extensions += " GL_NV_register_combiners2";
    if (c->emulateVP)
        c->extensions += " GL_NV_vertex_program GL_NV_vertex_program1_1";
    // The range and the fences need nothing of the host's, but ride on the interposition that
    // the program emulations turn on (errors in order, lists, client attribute stacks).
    const bool interposing = c->emulateRC || c->emulateVP;
    c->emulateVAR = interposing && !HasToken(names, "GL_NV_vertex_array_range") &&
                    !OverriddenOff("GL_NV_vertex_array_range");
    c->emulateVAR2 = c->emulateVAR && !HasToken(names, "GL_NV_vertex_array_range2") &&
                     !OverriddenOff("GL_NV_vertex_array_range2");
    c->emulateFence =
        interposing && !HasToken(names, "GL_NV_fence") && !OverriddenOff("GL_NV_fence");
    const bool hostSync = (HostVersionAtLeast(3, 2) || HasToken(names, "GL_ARB_sync")) &&
                          c->procs.FenceSync != nullptr && c->procs.ClientWaitSync != nullptr &&
                          c->procs.DeleteSync != nullptr;
    const bool direct = CurrentContextDirect();
    if (c->emulateVAR) {
        c->var = var::CreateState(c->emulateVAR2, direct);
        c->emulateVAR = c->var != nullptr;
        c->emulateVAR2 = c->emulateVAR2 && c->emulateVAR;
    }
    if (c->emulateFence) {
        c->fences = fence::CreateState(hostSync);
        c->emulateFence = c->fences != nullptr;
    }
    if (c->emulateVAR)
        c->extensions += " GL_NV_vertex_array_range";
    if (c->emulateVAR2)
        c->extensions += " GL_NV_vertex_array_range2";
    if (c->emulateFence)
        c->extensions += " GL_NV_fence";
    TraceEmulation("GL_NV_register_combiners", c->emulateRC, lackRC, names);
    TraceEmulation("GL_NV_vertex_program", c->emulateVP, lackVP, names);
    const char* interposition = "GL_ARB_vertex_program or GL_ARB_fragment_program";
    TraceEmulation("GL_NV_vertex_array_range", c->emulateVAR, interposing ? nullptr : interposition,
                   names);
    if (c->emulateVAR) {
        TraceEmulation("GL_NV_vertex_array_range2", c->emulateVAR2, nullptr, names);
    } else {
        port::Trace(port::Layer::nvgl, "not emulating GL_NV_vertex_array_range2: it goes with "
                                       "GL_NV_vertex_array_range");
    }
    TraceEmulation("GL_NV_fence", c->emulateFence, interposing ? nullptr : interposition, names);
    if (c->emulateFence) {
        port::Trace(port::Layer::nvgl, "fences %s",
                    hostSync ? "over the host's sync objects"
                             : "over glFinish: the host has no sync objects");
    }
    if (c->emulateVAR && !direct)
        port::Trace(port::Layer::nvgl, "an indirect context: no vertex array range is ever valid");
    Host().GetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &c->maxAttribDepth);
    Host().GetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &c->maxClientDepth);
    // Deeper than any host's attribute stack (the GL asks for 16): a push never allocates.
    c->attribStack.reserve(32);
    c->vp = vp::CreateState(c->emulateVP, c->group->vp);
    if (c->emulateRC)
        c->rc = rc::CreateState(c->emulateRC2);
    const ts::Level shaders = TextureShaderLevel(*c, names);
    if (shaders != ts::kNone) {
        c->ts = ts::CreateState(shaders, *c->rc, c->tsFlags, c->group->ts);
        if (c->ts == nullptr)
            return false;
        c->extensions += " GL_NV_texture_shader";
        if (shaders >= ts::kShader2)
            c->extensions += " GL_NV_texture_shader2";
        if (shaders >= ts::kShader3)
            c->extensions += " GL_NV_texture_shader3";
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void Enqueue(Context& c, GLenum error) {
    // Like the GL's error flags: a code already pending is not recorded twice.
    for (int i = 0; i < c.errorCount; ++i) {
        if (c.errors[i] == error)
            return;
    }
    if (c.errorCount < int(sizeof(c.errors) / sizeof(c.errors[0])))
        c.errors[c.errorCount++] = error;
}

} // namespace

bool HasToken(const char* list, const char* name) {
    return HasWord(list, name);
}

__thread ThreadRecord thisThread;

namespace {

// CurrentContext once the context is not the one this thread last looked up. Apart, so that
// the call that finds its context at once makes no room for this.
[[gnu::noinline]] Context* LookUpContext(ThreadRecord& t, HostContext host) {
    Context* c = nullptr;
    bool fresh = false;
    if (host != nullptr) {
        std::lock_guard<Mutex> lock(contextsMutex);
        try {
            auto it = Contexts().try_emplace(host).first;
            if (it->second.context == nullptr) {
                // Into the group it was made to share, or one of its own.
                ShareGroup* group = it->second.group;
                if (group == nullptr)
                    group = NewGroup();
                Context* made = group != nullptr ? new (std::nothrow) Context : nullptr;
                if (made != nullptr) {
                    made->group = group;
                    it->second.group = nullptr;
                } else if (it->second.group == nullptr) {
                    Release(group);
                }
                it->second.context = made;
                it->second.currentOn = host == t.madeCurrent ? 1 : 0;
                fresh = made != nullptr;
            }
            c = it->second.context;
            if (c == nullptr)
                DropIfUnused(it);
        } catch (const std::bad_alloc&) {
            c = nullptr;
        }
    }
    t.cachedHost = host;
    t.cachedContext = c;
    if (fresh && !InitContext(c, host)) {
        // Dropped again: the context goes without the emulation, and the host's extension
        // string is its own (with whatever stage state was made before memory ran out).
        std::lock_guard<Mutex> lock(contextsMutex);
        auto it = Contexts().find(host);
        if (it != Contexts().end()) {
            it->second.context = nullptr;
            DropIfUnused(it);
        }
        FreeContext(c);
        c = nullptr;
        t.cachedContext = nullptr;
    }
    if (c == nullptr && host != nullptr) {
        port::Refuse(port::Layer::nvgl,
                     "no memory for the state of context %p: the context goes "
                     "without the emulation",
                     static_cast<void*>(host));
    }
    return c;
}

} // namespace

Context* CurrentContext() {
    ThreadRecord& t = thisThread;
    const HostContext host = CurrentHostContext(t);
    if (host == t.cachedHost)
        return t.cachedContext;
    return LookUpContext(t, host);
}

void RaiseError(GLenum error) {
    Context* c = CurrentContext();
    if (c == nullptr)
        return;
    port::Trace(port::Layer::nvgl, "a call refused with %s (0x%04X)", ErrorName(error),
                unsigned(error));
    DrainHostErrors(*c);
    Enqueue(*c, error);
}

void DrainHostErrors(Context& c) {
    // The host's glGetError is itself an error between glBegin and glEnd.
    if (c.inBeginEnd)
        return;
    for (int i = 0; i < 16; ++i) {
        const GLenum pending = Host().GetError();
        if (pending == GL_NO_ERROR)
            break;
        Enqueue(c, pending);
    }
}

GLenum TakeError(Context& c) {
    if (c.errorCount == 0 || c.inBeginEnd)
        return Host().GetError();
    const GLenum e = c.errors[0];
    std::memmove(c.errors, c.errors + 1, sizeof(GLenum) * size_t(c.errorCount - 1));
    --c.errorCount;
    return e;
}

const HostProcs& Procs() {
    if (Context* c = CurrentContext())
        return c->procs;
    static const HostProcs withoutContext = [] {
        HostProcs procs{};
        LookUpProcs(procs);
        return procs;
    }();
    return withoutContext;
}

void DrainHostErrors() {
    if (Context* c = CurrentContext())
        DrainHostErrors(*c);
}

void NoteSegmentChanges() {
    if (Context* c = CurrentContext())
        NoteSegmentChanges(*c);
}

bool HostHasExtension(const char* extension) {
    return HasToken(reinterpret_cast<const char*>(Host().GetString(GL_EXTENSIONS)), extension);
}

bool HostVersionAtLeast(int major, int minor) {
    const auto* version = reinterpret_cast<const char*>(Host().GetString(GL_VERSION));
    int have[2] = {0, 0};
    if (version == nullptr || std::sscanf(version, "%d.%d", &have[0], &have[1]) != 2)
        return false;
    return have[0] > major || (have[0] == major && have[1] >= minor);
}

vp::State* EmulatedVertexProgram() {
    Context* c = CurrentContext();
    return c != nullptr && c->emulateVP ? c->vp : nullptr;
}

bool EmulatingVertexProgram() {
    Context* c = CurrentContext();
    return c != nullptr && c->emulateVP;
}

bool EmulatingRegisterCombiners() {
    Context* c = CurrentContext();
    return c != nullptr && c->emulateRC;
}

bool InsideBeginEnd() {
    Context* c = CurrentContext();
    return c != nullptr && c->inBeginEnd;
}

bool RefusedInsideBeginEnd() {
    if (!InsideBeginEnd())
        return false;
    RaiseError(GL_INVALID_OPERATION);
    return true;
}

bool CompilingList() {
    Context* c = CurrentContext();
    return c != nullptr && c->Recording();
}

bool CompilingOnly() {
    Context* c = CurrentContext();
    return c != nullptr && c->CompileOnly();
}

int ActiveTextureUnit(Context& c) {
    if (c.emulateRC) {
        // The combiners follow the active unit (glthread answers it wrongly after some lists).
        const rc::HostCopy copy = rc::HostShadow(*c.rc);
        if (copy.activeUnitKnown)
            return copy.activeUnit;
    }
    GLint active = GL_TEXTURE0_ARB;
    Host().GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    return int(active - GL_TEXTURE0_ARB);
}

int ActiveTextureUnit() {
    Context* c = CurrentContext();
    if (c == nullptr) {
        GLint active = GL_TEXTURE0_ARB;
        Host().GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        return int(active - GL_TEXTURE0_ARB);
    }
    return ActiveTextureUnit(*c);
}

bool RecordInList(std::function<void()> replay) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Recording())
        return false;
    RecordCommand(*c, std::move(replay));
    return true;
}

void* GetProcAddress(const char* name) {
    Context* c = CurrentContext();
    if (c == nullptr || name == nullptr)
        return nullptr;
    if (c->emulateRC) {
        if (void* p = rc::GetProcAddress(name))
            return p;
    }
    if (c->emulateVP) {
        if (void* p = vp::GetProcAddress(name))
            return p;
    }
    if (!c->Active())
        return nullptr;
    if (c->emulateVAR) {
        if (void* p = var::GetProcAddress(name))
            return p;
    }
    if (c->emulateFence) {
        if (void* p = fence::GetProcAddress(name))
            return p;
    }
    if (void* p = ExtensionDrawProcAddress(*c, name))
        return p;
    return InterposedProcAddress(name);
}

void ForgetContext(HostContext context) try {
    std::lock_guard<Mutex> lock(contextsMutex);
    auto it = Contexts().find(context);
    if (it == Contexts().end())
        return;
    it->second.destroyed = true;
    if (it->second.currentOn > 0)
        return; // still current on some thread: its state goes when that thread lets it go
    if (ThreadRecord& t = thisThread; t.cachedHost == context) {
        t.cachedHost = nullptr;
        t.cachedContext = nullptr;
    }
    DropIfUnused(it);
} catch (const std::bad_alloc&) {
    // No room even for the empty map: no context has state to forget.
}

void ContextsShare(HostContext existing, HostContext joining) try {
    if (existing == nullptr || joining == nullptr || existing == joining)
        return;
    std::lock_guard<Mutex> lock(contextsMutex);
    auto& contexts = Contexts();
    // The existing context's group: its own once met, else the one it is to join, else a new
    // one it will join.
    auto e = contexts.try_emplace(existing).first;
    ShareGroup* group = e->second.context != nullptr ? e->second.context->group : e->second.group;
    if (group == nullptr) {
        group = NewGroup();
        if (group == nullptr) {
            DropIfUnused(e);
            return;
        }
        e->second.group = group;
    }
    auto j = contexts.try_emplace(joining).first;
    Known& k = j->second;
    ShareGroup*& slot = k.context != nullptr ? k.context->group : k.group;
    if (slot == group)
        return;
    // A context already met joins now: the host shares only a context with no objects yet, so
    // nothing of its old group is lost.
    Hold(group);
    if (k.context != nullptr && k.context->vp != nullptr)
        vp::UseObjects(*k.context->vp, group->vp);
    if (k.context != nullptr && k.context->ts != nullptr)
        ts::UseImages(*k.context->ts, group->ts);
    Release(slot);
    slot = group;
} catch (const std::bad_alloc&) {
    // No room to remember the relation: each keeps its own records.
}

bool MayMakeCurrent(HostContext next) {
    if (next == nullptr)
        return true;
    std::lock_guard<Mutex> lock(contextsMutex);
    if (Held* h = HeldSlot(next))
        return h->thread == ThreadMark();
    if (Held* free = HeldSlot(nullptr))
        *free = {next, ThreadMark()}; // claimed until the make-current is over
    return true;
}

void MakeCurrentFailed(HostContext previous, HostContext next) {
    if (next == nullptr || next == previous)
        return;
    std::lock_guard<Mutex> lock(contextsMutex);
    if (Held* h = HeldSlot(next); h != nullptr && h->thread == ThreadMark())
        *h = {};
}

void ContextMadeCurrent(HostContext previous, HostContext next) {
    // Looked up again on this thread's next call, also when a new context has the address of
    // one destroyed since.
    ThreadRecord& t = thisThread;
    t.cachedHost = nullptr;
    t.cachedContext = nullptr;
    t.madeCurrent = next;
    if (previous == next)
        return;
    std::lock_guard<Mutex> lock(contextsMutex);
    if (previous != nullptr) {
        if (Held* h = HeldSlot(previous); h != nullptr && h->thread == ThreadMark())
            *h = {};
    }
    // Only contexts with state are counted; one first met later is counted then.
    try {
        if (next != nullptr) {
            auto it = Contexts().find(next);
            if (it != Contexts().end())
                ++it->second.currentOn;
        }
        if (previous != nullptr) {
            auto it = Contexts().find(previous);
            if (it != Contexts().end()) {
                if (it->second.currentOn > 0)
                    --it->second.currentOn;
                DropIfUnused(it);
            }
        }
    } catch (const std::bad_alloc&) {
        // No room even for the empty map: no context has state to count.
    }
}

} // namespace nvgl

nvgl::vp::State& nvgl::vp::Current() {
    nvgl::Context* c = nvgl::CurrentContext();
    if (c != nullptr && c->vp != nullptr)
        return *c->vp;
    // No context: a state of its own, so callers never see null.
    static State* const none = CreateState(false);
    return *none;
}

nvgl::rc::Combiners* nvgl::rc::Current() {
    nvgl::Context* c = nvgl::CurrentContext();
    return c != nullptr && c->emulateRC ? c->rc : nullptr;
}

nvgl::ts::State* nvgl::ts::Current() {
    nvgl::Context* c = nvgl::CurrentContext();
    return c != nullptr ? c->ts : nullptr;
}

nvgl::var::State* nvgl::var::Current() {
    nvgl::Context* c = nvgl::CurrentContext();
    return c != nullptr && c->emulateVAR ? c->var : nullptr;
}

nvgl::fence::State* nvgl::fence::Current() {
    nvgl::Context* c = nvgl::CurrentContext();
    return c != nullptr && c->emulateFence ? c->fences : nullptr;
}
