// Per-context state, the extension string, errors in order with the host's, and the names the
// emulation offers.
#include "common/trace.h"
#include "nvgl/core/context.h"
#include "nvgl/nvgl.h"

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
};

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

void FreeContext(Context* c) {
    if (c == nullptr)
        return;
    // Host objects (programs, hidden lists) go with the context itself.
    if (c->vp != nullptr)
        vp::DestroyState(c->vp);
    delete c;
}

// With contextsMutex held: drops the entry once nothing keeps it, freeing its state. An entry
// without state has nothing to keep.
void DropIfUnused(std::unordered_map<HostContext, Known>::iterator it) {
    Context* c = it->second.context;
    if (c != nullptr && (it->second.currentOn > 0 || !it->second.destroyed))
        return;
    Contexts().erase(it);
    FreeContext(c);
}

bool HasToken(const char* list, const char* name) {
    if (list == nullptr)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (size_t(end - p) == n && std::strncmp(p, name, n) == 0)
            return true;
        p = end;
    }
    return false;
}

// Mesa's own override variable: "-NAME" takes NAME out of the extension string.
bool OverriddenOff(const char* name) {
    const char* env = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (env == nullptr)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = env; *p != '\0';) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (*p == '-' && size_t(end - p - 1) == n && std::strncmp(p + 1, name, n) == 0) {
            return true;
        }
        p = end;
    }
    return false;
}

// Says why the context goes without an extension the port could emulate.
void TraceEmulation(const char* extension, bool emulated, bool carry, const char* needed,
                    const char* host) {
    if (emulated) {
        port::Trace(port::Layer::nvgl, "emulating %s", extension);
    } else if (HasToken(host, extension)) {
        port::Trace(port::Layer::nvgl, "not emulating %s: the host has its own", extension);
    } else if (!carry) {
        port::Trace(port::Layer::nvgl, "not emulating %s: the host lacks %s", extension, needed);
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

// Fills in a context's state as the emulation first meets it. The context is already this
// thread's current one, so what runs here (the vertex program side's start among it) finds it.
// False when memory runs out: the context then goes without the emulation.
bool InitContext(Context* c, HostContext host) try {
    c->host = host;
    LookUpArb(c->arb);
    const char* names = reinterpret_cast<const char*>(Host().GetString(GL_EXTENSIONS));
    // Each extension rides on its own kind of ARB program; a host with only one kind gets
    // only the extension it can carry.
    const bool carryRC = HasToken(names, "GL_ARB_fragment_program");
    const bool carryVP = HasToken(names, "GL_ARB_vertex_program");
    c->emulateRC = carryRC && !HasToken(names, "GL_NV_register_combiners") &&
                   !OverriddenOff("GL_NV_register_combiners");
    c->emulateRC2 = c->emulateRC && !OverriddenOff("GL_NV_register_combiners2");
    c->emulateVP = carryVP && !HasToken(names, "GL_NV_vertex_program") &&
                   !OverriddenOff("GL_NV_vertex_program");
    c->hostRectangle = HasToken(names, "GL_ARB_texture_rectangle") ||
                       HasToken(names, "GL_NV_texture_rectangle") ||
                       HasToken(names, "GL_EXT_texture_rectangle");
    c->hostDepthTextures =
        HasToken(names, "GL_ARB_depth_texture") || HasToken(names, "GL_SGIX_depth_texture");
    const char* version = reinterpret_cast<const char*>(Host().GetString(GL_VERSION));
    int major = 0, minor = 0;
    if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2) {
        c->hostVersion12 = major > 1 || (major == 1 && minor >= 2);
    }
    c->hostShadow = HasToken(names, "GL_ARB_shadow");
    c->hostShadowSGIX = HasToken(names, "GL_SGIX_shadow");
    c->hostDepthMode = HasToken(names, "GL_ARB_depth_texture");
    c->hostShadowPrograms = HasToken(names, "GL_ARB_fragment_program_shadow");
    c->extensions = names != nullptr ? names : "";
    while (!c->extensions.empty() && c->extensions.back() == ' ')
        c->extensions.pop_back();
    if (c->emulateRC)
        c->extensions += " GL_NV_register_combiners";
    if (c->emulateRC2)
        c->extensions += " GL_NV_register_combiners2";
    if (c->emulateVP)
        c->extensions += " GL_NV_vertex_program GL_NV_vertex_program1_1";
    TraceEmulation("GL_NV_register_combiners", c->emulateRC, carryRC, "GL_ARB_fragment_program",
                   names);
    TraceEmulation("GL_NV_vertex_program", c->emulateVP, carryVP, "GL_ARB_vertex_program", names);
    GLint units = 0;
    Host().GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    c->textureUnits = units < 0                          ? 0
                      : units > rc::kMaxTextureRegisters ? rc::kMaxTextureRegisters
                                                         : units;
    Host().GetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &c->maxAttribDepth);
    Host().GetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &c->maxClientDepth);
    // Deeper than any host's attribute stack (the GL asks for 16): a push never allocates.
    c->attribStack.reserve(32);
    c->vp = vp::CreateState(c->emulateVP);
    if (c->emulateRC)
        LearnHostShadow(*c);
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
                it->second.context = new (std::nothrow) Context;
                it->second.currentOn = host == t.madeCurrent ? 1 : 0;
                fresh = it->second.context != nullptr;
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
        // string is its own (its vertex program state was the last thing made, so there is none).
        {
            std::lock_guard<Mutex> lock(contextsMutex);
            auto it = Contexts().find(host);
            if (it != Contexts().end()) {
                it->second.context = nullptr;
                DropIfUnused(it);
            }
        }
        delete c;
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

const HostArb& Arb() {
    if (Context* c = CurrentContext())
        return c->arb;
    static const HostArb none = [] {
        HostArb a{};
        LookUpArb(a);
        return a;
    }();
    return none;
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

bool CompilingList() {
    Context* c = CurrentContext();
    return c != nullptr && c->Recording();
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
        if (void* p = CombinerProcAddress(name))
            return p;
        if (void* p = FragmentProgramProcAddress(name))
            return p;
    }
    if (c->emulateVP) {
        if (void* p = vp::GetProcAddress(name))
            return p;
    }
    if (!c->Active())
        return nullptr;
    if (void* p = ExtensionDrawProcAddress(*c, name))
        return p;
    return InterposedProcAddress(name);
    return nullptr;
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
