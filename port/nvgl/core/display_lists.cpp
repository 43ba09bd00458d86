// Display lists that hold port commands. While a list is compiled, a command the port must
// keep closes the host list being built (a "segment"), is kept as a port command, and a new
// hidden host list continues the user's list. The user's own list name holds the first
// segment. Calling the list runs the segments and commands in order.
#include "nvgl/core/context.h"

#include <cstring>
#include <memory>
#include <mutex>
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
    c.compileEntries.push_back({segment, {}, {}, false});
    c.segmentOpen = true;
    c.segmentEffect = {};
    c.segmentBegins = 0;
}

// With the group's lock held, here and below where a ShareGroup is taken.
ShareGroup::HostListSlot& HostListSlotOf(ShareGroup& g, GLuint list) {
    return g.hostListSlots[list % ShareGroup::kHostListSlots];
}

// Before hostLists changes at `list`.
void ForgetHostListSlot(ShareGroup& g, GLuint list) {
    ShareGroup::HostListSlot& slot = HostListSlotOf(g, list);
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
    ListEntry& entry = c.compileEntries.back();
    const GLuint segment = entry.segment;
    ShareGroup& g = *c.group;
    std::lock_guard<Mutex> lock(g.mutex);
    ForgetHostListSlot(g, segment);
    try {
        g.hostLists[segment] = c.segmentEffect;
        entry.effect = c.segmentEffect;
        entry.effectKnown = true;
    } catch (const std::bad_alloc&) {
        g.hostLists.erase(segment); // unknown: calling it forgets the shadow
    }
}

// The hidden segments of a list's record go with it.
void FreeRecord(ShareGroup& g, GLuint list, const std::vector<ListEntry>& entries) {
    for (const ListEntry& e : entries) {
        if (e.segment != 0 && e.segment != list) {
            Host().DeleteLists(e.segment, 1);
            ForgetHostListSlot(g, e.segment);
            g.hostLists.erase(e.segment);
        }
    }
}

// A record leaving the map: freed now, or once the members running it are done with it. Its
// hidden segments keep their effects in hostLists until then. The list's own name is the
// application's and is not deleted.
void Retire(ShareGroup& g, GLuint list, ListRecord record) {
    for (auto it = g.retired.begin(); it != g.retired.end();) {
        if (it->use_count() == 1) { // out of the map: nobody can take it again
            FreeRecord(g, (*it)->front().segment, **it);
            it = g.retired.erase(it);
        } else {
            ++it;
        }
    }
    if (record.use_count() > 1) {
        try {
            g.retired.push_back(std::move(record));
            return;
        } catch (const std::bad_alloc&) {
            // No room to wait: freed now, and a member running it calls lists that are gone.
        }
    }
    FreeRecord(g, list, *record);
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

// What calling a host list does, as far as the port knows: false when it does not know the list.
bool HostListEffectOf(ShareGroup& g, GLuint list, HostListEffect& effect) {
    ShareGroup::HostListSlot& slot = HostListSlotOf(g, list);
    if (!slot.filled || slot.list != list) {
        auto it = g.hostLists.find(list);
        slot.list = list;
        slot.filled = true;
        slot.known = it != g.hostLists.end();
        slot.effect = slot.known ? it->second : HostListEffect{};
    }
    effect = slot.effect;
    return slot.known;
}

void AfterHostList(Context& c, const HostListEffect* effect) {
    if (effect == nullptr || !effect->quiet)
        ForgetHostShadow(c);
    if ((effect == nullptr || effect->shaderKey) && ts::KeyFollowsTextures(c.tsFlags))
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

// Runs one host list, whose effect is `effect` (null: unknown): a list that may set the raster
// position is prepared as one.
void RunHostList(Context& c, GLuint list, const HostListEffect* effect) {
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
    c.compileEntries.push_back({0, std::move(command), {}, false});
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
    c.compileEntries.push_back({list, {}, {}, false});
    c.segmentOpen = true;
    c.segmentEffect = {};
    c.segmentBegins = 0;
}

void EndCompile(Context& c) {
    CloseSegment(c);
    c.compiling = false;
    const GLuint list = c.compileList;
    ShareGroup& g = *c.group;
    bool kept = !c.compileHasPortContent;
    {
        std::lock_guard<Mutex> lock(g.mutex);
        auto old = g.lists.find(list);
        if (old != g.lists.end()) {
            ListRecord record = std::move(old->second);
            g.lists.erase(old);
            Retire(g, list, std::move(record));
        }
        if (c.compileHasPortContent) {
            try {
                g.lists[list] =
                    std::make_shared<const std::vector<ListEntry>>(std::move(c.compileEntries));
                kept = true;
            } catch (const std::bad_alloc&) {
                // The port's part of the list cannot be kept: the list is left as the host has it.
                FreeRecord(g, list, c.compileEntries);
            }
        }
    }
    if (!kept)
        RaiseError(GL_OUT_OF_MEMORY);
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
    // One look under the lock: the list's record, or else its effect as a host list.
    ListRecord record;
    HostListEffect known;
    bool isKnown = false;
    {
        ShareGroup& g = *c.group;
        std::lock_guard<Mutex> lock(g.mutex);
        if (!g.lists.empty()) {
            auto it = g.lists.find(list);
            if (it != g.lists.end())
                record = it->second;
        }
        if (record == nullptr)
            isKnown = HostListEffectOf(g, list, known);
    }
    if (record == nullptr) {
        RunHostList(c, list, isKnown ? &known : nullptr);
        return;
    }
    ++c.callDepth;
    ++c.executing;
    // The record is held while it runs: another member may redefine or delete the list.
    for (const ListEntry& e : *record) {
        if (e.segment == 0) {
            e.command();
        } else {
            RunHostList(c, e.segment, e.effectKnown ? &e.effect : nullptr);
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
    ShareGroup& g = *c.group;
    std::unique_lock<Mutex> lock(g.mutex);
    const auto firstOurs = g.lists.lower_bound(lowest);
    bool anyOurs = false;
    for (GLsizei i = 0;
         i < n && !anyOurs && firstOurs != g.lists.end() && firstOurs->first <= highest; ++i) {
        anyOurs = g.lists.count(base + NameAt(type, lists, i)) != 0;
    }
    if (!anyOurs) {
        // Each of the host's lists as it is known; a base set among them leaves it unknown
        // (whether the later names already use it is the host's business), and so are the
        // lists after it.
        bool quiet = true, baseChanged = false, balanced = true, rasterPos = false,
             shaderKey = false;
        for (GLsizei i = 0; i < n; ++i) {
            HostListEffect effect;
            const HostListEffect* e =
                HostListEffectOf(g, base + NameAt(type, lists, i), effect) ? &effect : nullptr;
            quiet = quiet && e != nullptr && e->quiet;
            balanced = balanced && e != nullptr && e->balanced;
            shaderKey = shaderKey || e == nullptr || e->shaderKey;
            rasterPos = rasterPos || baseChanged || e == nullptr || e->rasterPos;
            baseChanged = baseChanged || e == nullptr || e->setsBase;
        }
        lock.unlock();
        if (!PrepareDraw(c, rasterPos))
            return;
        h.CallLists(n, type, lists);
        if (!quiet)
            ForgetHostShadow(c);
        if (shaderKey && ts::KeyFollowsTextures(c.tsFlags))
            ts::TexturesChanged(*c.ts);
        if (!quiet && c.tsFlags.imagesConverted)
            ts::HostListRan(*c.ts);
        if (baseChanged)
            c.listBaseKnown = false;
        if (!balanced)
            c.stackUnsure = true;
        return;
    }
    lock.unlock();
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
    ShareGroup& g = *c.group;
    std::lock_guard<Mutex> lock(g.mutex);
    for (auto it = g.lists.lower_bound(list); it != g.lists.end() && it->first < end;) {
        const GLuint name = it->first;
        ListRecord record = std::move(it->second);
        it = g.lists.erase(it);
        Retire(g, name, std::move(record));
    }
    for (auto it = g.hostLists.lower_bound(list); it != g.hostLists.end() && it->first < end;) {
        ForgetHostListSlot(g, it->first);
        it = g.hostLists.erase(it);
    }
}

} // namespace nvgl
