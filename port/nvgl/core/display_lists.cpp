// Display lists that hold port commands. While a list is compiled, a command the port must
// keep closes the host list being built (a "segment"), is kept as a port command, and a new
// hidden host list continues the user's list. The user's own list name holds the first
// segment. Calling the list runs the segments and commands in order.
#include "nvgl/core/context.h"

#include <cstring>
#include <new>

namespace nvgl {
namespace {

constexpr int kMaxNesting = 64; // the GL's minimum GL_MAX_LIST_NESTING

// Room for n more entries of the list being compiled; false (with GL_OUT_OF_MEMORY raised)
// when there is none.
bool RoomForEntries(Context& c, size_t n) {
    try {
        c.compileEntries.reserve(c.compileEntries.size() + n);
        return true;
    } catch (const std::bad_alloc&) {
        RaiseError(GL_OUT_OF_MEMORY);
        return false;
    }
}

void OpenSegment(Context& c) {
    const GLuint segment = RoomForEntries(c, 1) ? glGenLists(1) : 0;
    if (segment == 0) {
        // Out of names or memory: what follows runs at once instead of being kept; say so.
        c.segmentOpen = false;
        RaiseError(GL_OUT_OF_MEMORY);
        return;
    }
    Host().NewList(segment, c.compileMode);
    c.compileEntries.push_back({segment, {}});
    c.segmentOpen = true;
    c.segmentEffect = {};
    c.segmentBegins = 0;
}

Context::HostListSlot& HostListSlotOf(Context& c, GLuint list) {
    return c.hostListSlots[list % Context::kHostListSlots];
}

// Before hostLists changes at `list`.
void ForgetHostListSlot(Context& c, GLuint list) {
    Context::HostListSlot& slot = HostListSlotOf(c, list);
    if (slot.list == list)
        slot.filled = false;
}

void CloseSegment(Context& c) {
    if (!c.segmentOpen)
        return;
    Host().EndList();
    c.segmentOpen = false;
    if (c.segmentBegins != 0)
        c.segmentEffect.balanced = false;
    // The open segment is the last entry: commands are added only after it is closed.
    const GLuint segment = c.compileEntries.back().segment;
    ForgetHostListSlot(c, segment);
    try {
        c.hostLists[segment] = c.segmentEffect;
    } catch (const std::bad_alloc&) {
        c.hostLists.erase(segment); // unknown: calling it forgets the shadow
    }
}

void FreeRecord(Context& c, GLuint list, const std::vector<ListEntry>& entries) {
    for (const ListEntry& e : entries) {
        if (e.segment != 0 && e.segment != list) {
            Host().DeleteLists(e.segment, 1);
            ForgetHostListSlot(c, e.segment);
            c.hostLists.erase(e.segment);
        }
    }
}

// Bytes per name of glCallLists' types; 0 for an invalid type.
int NameSize(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_2_BYTES:
        return 2;
    case GL_3_BYTES:
        return 3;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_4_BYTES:
        return 4;
    default:
        return 0;
    }
}

// The i-th offset of glCallLists' array, as an unsigned value added to the list base
// (wrapping like the GL's own arithmetic).
GLuint NameAt(GLenum type, const GLvoid* lists, GLsizei i) {
    const auto* b = static_cast<const unsigned char*>(lists);
    switch (type) {
    case GL_BYTE:
        return GLuint(GLint(static_cast<const GLbyte*>(lists)[i]));
    case GL_UNSIGNED_BYTE:
        return b[i];
    case GL_SHORT:
        return GLuint(GLint(static_cast<const GLshort*>(lists)[i]));
    case GL_UNSIGNED_SHORT:
        return static_cast<const GLushort*>(lists)[i];
    case GL_INT:
        return GLuint(static_cast<const GLint*>(lists)[i]);
    case GL_UNSIGNED_INT:
        return static_cast<const GLuint*>(lists)[i];
    case GL_FLOAT:
        return GLuint(GLint(static_cast<const GLfloat*>(lists)[i]));
    case GL_2_BYTES:
        return GLuint(b[2 * i]) * 256u + b[2 * i + 1];
    case GL_3_BYTES:
        return (GLuint(b[3 * i]) * 256u + b[3 * i + 1]) * 256u + b[3 * i + 2];
    default:
        return ((GLuint(b[4 * i]) * 256u + b[4 * i + 1]) * 256u + b[4 * i + 2]) * 256u +
               b[4 * i + 3];
    }
}

// What calling a host list does, as far as the port knows; null when it does not know the list.
// The effect stays valid until the next lookup.
const Context::HostListEffect* HostListEffectOf(Context& c, GLuint list) {
    Context::HostListSlot& slot = HostListSlotOf(c, list);
    if (!slot.filled || slot.list != list) {
        auto it = c.hostLists.find(list);
        slot.list = list;
        slot.filled = true;
        slot.known = it != c.hostLists.end();
        slot.effect = slot.known ? it->second : Context::HostListEffect{};
    }
    return slot.known ? &slot.effect : nullptr;
}

void AfterHostList(Context& c, const Context::HostListEffect* effect) {
    if (effect == nullptr || !effect->quiet)
        ForgetHostShadow(c);
    if ((effect == nullptr || effect->shaderKey) && c.tsFlags.everEnabled)
        ts::TexturesChanged(*c.ts);
    // It may have put conventional images in place of converted ones.
    if ((effect == nullptr || !effect->quiet) && c.tsFlags.imagesConverted)
        ts::HostListRan(*c.ts);
    if (effect == nullptr || !effect->balanced)
        c.stackUnsure = true;
    if (effect == nullptr) {
        c.listBaseKnown = false;
    } else if (effect->setsBase) {
        c.listBase = effect->base;
        c.listBaseKnown = true;
    }
}

// Runs one host list: a list that may set the raster position is prepared as one.
void CallHostList(Context& c, GLuint list) {
    const Context::HostListEffect* effect = HostListEffectOf(c, list);
    if (!PrepareDraw(c, effect == nullptr || effect->rasterPos))
        return;
    // Under a list base, Mesa's glthread merges calls of glCallList in a row into one
    // glCallLists and adds the base to them; the same list by its offset is right on any host.
    if (c.listBaseKnown && c.listBase != 0) {
        const GLuint offset = list - c.listBase;
        Host().CallLists(1, GL_UNSIGNED_INT, &offset);
    } else {
        Host().CallList(list);
    }
    AfterHostList(c, effect);
}

} // namespace

void RecordCommand(Context& c, std::function<void()> command) {
    // The command and the segment after it; without room the command is not kept, and the
    // error says so.
    if (!RoomForEntries(c, 2))
        return;
    CloseSegment(c);
    c.compileHasPortContent = true;
    c.compileEntries.push_back({0, std::move(command)});
    const std::function<void()>& kept = c.compileEntries.back().command;
    // The command runs now with no host list open, so nothing it does lands in the list twice.
    if (c.compileMode == GL_COMPILE_AND_EXECUTE) {
        ++c.executing;
        kept();
        --c.executing;
    }
    OpenSegment(c);
}

void BeginCompile(Context& c, GLuint list, GLenum mode) {
    c.compileEntries.clear();
    if (!RoomForEntries(c, 2))
        return; // no list is begun
    Host().NewList(list, mode);
    c.compiling = true;
    c.compileMode = mode;
    c.compileList = list;
    c.compileHasPortContent = false;
    c.compileEntries.clear();
    c.compileEntries.push_back({list, {}});
    c.segmentOpen = true;
    c.segmentEffect = {};
    c.segmentBegins = 0;
}

void EndCompile(Context& c) {
    CloseSegment(c);
    c.compiling = false;
    const GLuint list = c.compileList;
    auto old = c.lists.find(list);
    if (old != c.lists.end()) {
        FreeRecord(c, list, old->second);
        c.lists.erase(old);
    }
    if (c.compileHasPortContent) {
        try {
            c.lists[list] = std::move(c.compileEntries);
        } catch (const std::bad_alloc&) {
            // The port's part of the list cannot be kept: the list is left as the host has it.
            FreeRecord(c, list, c.compileEntries);
            RaiseError(GL_OUT_OF_MEMORY);
        }
    }
    c.compileEntries.clear();
}

// Split around a draw of a GL_COMPILE_AND_EXECUTE list: the draw-time host calls of the port
// must run now and not be kept in the list.
bool PrepareDrawWhileCompiling(Context& c, bool (*prepare)(Context&)) {
    CloseSegment(c);
    c.compileHasPortContent = true;
    ++c.executing;
    const bool ok = prepare(c);
    --c.executing;
    OpenSegment(c);
    return ok;
}

void ExecuteList(Context& c, GLuint list) {
    if (c.callDepth >= kMaxNesting)
        return;
    auto it = c.lists.find(list);
    if (it == c.lists.end()) {
        CallHostList(c, list);
        return;
    }
    ++c.callDepth;
    ++c.executing;
    // Entries are not changed while a list runs: lists are only redefined or deleted by
    // commands that never enter a list.
    const std::vector<ListEntry>& entries = it->second;
    for (const ListEntry& e : entries) {
        if (e.segment == 0) {
            e.command();
        } else {
            CallHostList(c, e.segment);
        }
    }
    --c.executing;
    --c.callDepth;
}

void ExecuteLists(Context& c, GLsizei n, GLenum type, const GLvoid* lists) {
    const HostGL& h = Host();
    if (n <= 0 || NameSize(type) == 0 || lists == nullptr) {
        if (!PrepareDraw(c))
            return;
        h.CallLists(n, type, lists);
        ForgetHostShadow(c);
        c.listBaseKnown = false;
        return;
    }
    const GLuint base = ListBase(c);
    // Lists with port content among the names: looked for one by one only when there are
    // any between the lowest and the highest name.
    GLuint lowest = ~GLuint(0), highest = 0;
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = base + NameAt(type, lists, i);
        lowest = name < lowest ? name : lowest;
        highest = name > highest ? name : highest;
    }
    const auto firstOurs = c.lists.lower_bound(lowest);
    bool anyOurs = false;
    for (GLsizei i = 0;
         i < n && !anyOurs && firstOurs != c.lists.end() && firstOurs->first <= highest; ++i) {
        anyOurs = c.lists.count(base + NameAt(type, lists, i)) != 0;
    }
    if (!anyOurs) {
        // Each of the host's lists as it is known; a base set among them leaves it unknown
        // (whether the later names already use it is the host's business), and so are the
        // lists after it.
        bool quiet = true, baseChanged = false, balanced = true, rasterPos = false,
             shaderKey = false;
        for (GLsizei i = 0; i < n; ++i) {
            const Context::HostListEffect* e = HostListEffectOf(c, base + NameAt(type, lists, i));
            quiet = quiet && e != nullptr && e->quiet;
            balanced = balanced && e != nullptr && e->balanced;
            shaderKey = shaderKey || e == nullptr || e->shaderKey;
            rasterPos = rasterPos || baseChanged || e == nullptr || e->rasterPos;
            baseChanged = baseChanged || e == nullptr || e->setsBase;
        }
        if (!PrepareDraw(c, rasterPos))
            return;
        h.CallLists(n, type, lists);
        if (!quiet)
            ForgetHostShadow(c);
        if (shaderKey && c.tsFlags.everEnabled)
            ts::TexturesChanged(*c.ts);
        if (!quiet && c.tsFlags.imagesConverted)
            ts::HostListRan(*c.ts);
        if (baseChanged)
            c.listBaseKnown = false;
        if (!balanced)
            c.stackUnsure = true;
        return;
    }
    for (GLsizei i = 0; i < n; ++i)
        ExecuteList(c, base + NameAt(type, lists, i));
}

void ForgetHostShadow(Context& c) {
    if (c.emulateRC)
        rc::HostListRan(*c.rc);
}

void NoteSegmentChanges(Context& c) {
    if (c.Recording())
        c.segmentEffect.quiet = false;
}

GLuint ListBase(Context& c) {
    if (!c.listBaseKnown) {
        GLint base = 0;
        Host().GetIntegerv(GL_LIST_BASE, &base);
        c.listBase = GLuint(base);
        c.listBaseKnown = true;
    }
    return c.listBase;
}

std::vector<GLuint> CopyNames(GLsizei n, GLenum type, const GLvoid* lists) {
    std::vector<GLuint> names;
    if (n <= 0 || NameSize(type) == 0 || lists == nullptr)
        return names;
    names.resize(size_t(n));
    for (GLsizei i = 0; i < n; ++i)
        names[size_t(i)] = NameAt(type, lists, i);
    return names;
}

bool ValidCallLists(GLsizei n, GLenum type) {
    return n >= 0 && NameSize(type) != 0;
}

void DeleteListRecords(Context& c, GLuint list, GLsizei range) {
    if (range <= 0)
        return;
    const uint64_t end = uint64_t(list) + uint64_t(range);
    for (auto it = c.lists.lower_bound(list); it != c.lists.end() && it->first < end;) {
        FreeRecord(c, it->first, it->second);
        it = c.lists.erase(it);
    }
    for (auto it = c.hostLists.lower_bound(list); it != c.hostLists.end() && it->first < end;) {
        ForgetHostListSlot(c, it->first);
        it = c.hostLists.erase(it);
    }
}

} // namespace nvgl
