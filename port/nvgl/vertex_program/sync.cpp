// Draw-time work of the vertex program: the ARB variant of the program in effect for what the
// fragment side reads, bound with its parameters, the tracked matrices current, and the host's
// clip planes and generic arrays as program mode needs them. A draw with nothing changed
// costs a flag test.
#include "nvgl/vertex_program/state.h"

#include "common/trace.h"
#include "nvgl/core/core.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace nvgl::vp {
namespace {

uint8_t TrackCodeOf(GLenum matrix) {
    if (matrix == GL_MODELVIEW)
        return kTrackModelview;
    if (matrix == GL_PROJECTION)
        return kTrackProjection;
    if (matrix == GL_MODELVIEW_PROJECTION_NV)
        return kTrackModelviewProjection;
    if (InRange(matrix, GL_TEXTURE0_ARB, 8))
        return static_cast<uint8_t>(kTrackTexture0 + (matrix - GL_TEXTURE0_ARB));
    if (InRange(matrix, GL_MATRIX0_NV, kTrackMatrices))
        return static_cast<uint8_t>(kTrackProgram0 + (matrix - GL_MATRIX0_NV));
    return kTrackNone;
}

// Client-defined clip planes are treated as disabled in program mode.
void SetHostClipPlanes(State& s, bool programMode) {
    if (s.hostStateKnown && s.hostClipOff == programMode)
        return;
    for (int i = 0; i < kClipPlanes; ++i) {
        bool on = !programMode && (s.enables.clipPlanes >> i & 1);
        if (on || (s.enables.clipPlanes >> i & 1) || !s.hostStateKnown)
            SetHostEnable(GL_CLIP_PLANE0 + static_cast<GLenum>(i), on);
    }
    s.hostClipOff = programMode;
}

void ReleaseHost(State& s) {
    SetHostClipPlanes(s, false);
    if (!s.hostStateKnown || s.hostActive)
        Host().Disable(GL_VERTEX_PROGRAM_ARB);
    for (int i = 0; i < kAttribCount; ++i) {
        if (!s.hostStateKnown || (s.hostGenericArrays >> i & 1))
            Procs().DisableVertexAttribArrayARB(i);
    }
    s.hostGenericArrays = 0;
    s.hostActive = false;
    s.hostStateKnown = true;
}

void DeleteVariants(std::deque<Variant>& list) {
    for (Variant& v : list) {
        if (v.arb)
            Procs().DeleteProgramsARB(1, &v.arb);
    }
    list.clear();
}

// This context's translation of program `id` (p, loaded as it is now) for `key`, made if need
// be; with the objects' lock held.
ProgramObject::Variant* VariantFor(State& s, GLuint id, const ProgramObject& p,
                                   const TranslationKey& key) {
    State::Variants& set = s.variants[id];
    if (set.load != p.load) {
        // Loaded again since, here or in a context that shares it.
        DeleteVariants(set.list);
        set.load = p.load;
        s.hostStateKnown = false;
    }
    for (ProgramObject::Variant& v : set.list) {
        if (v.key == key)
            return &v;
    }
    // A program whose tracking keeps changing would otherwise collect host programs.
    constexpr size_t kMaxVariants = 16;
    if (set.list.size() >= kMaxVariants) {
        DeleteVariants(set.list);
        s.hostStateKnown = false; // the name bound on the host may come back for another program
    }
    ProgramObject::Variant v;
    v.key = key;
    std::string text = Translate(p.program, key, &v.uploadedSlots);
    const HostProcs& procs = Procs();
    procs.GenProgramsARB(1, &v.arb);
    procs.BindProgramARB(GL_VERTEX_PROGRAM_ARB, v.arb);
    procs.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           static_cast<GLsizei>(text.size()), text.data());
    GLint position = -1;
    Host().GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    v.ok = position == -1;
    if (!v.ok) {
        // Our own translation failed on the host: a fault of ours, said once per variant.
        const GLubyte* why = Host().GetString(GL_PROGRAM_ERROR_STRING_ARB);
        port::Report(port::Layer::nvgl, "the host refused a translated vertex program at %d: %s",
                     position, why != nullptr ? reinterpret_cast<const char*>(why) : "");
        while (Host().GetError() != GL_NO_ERROR) {
        }
    }
    try {
        set.list.push_back(v);
    } catch (const std::bad_alloc&) {
        procs.DeleteProgramsARB(1, &v.arb);
        s.hostStateKnown = false; // the name just bound is gone
        throw;
    }
    return &set.list.back();
}

} // namespace

namespace {

// The parameters changed since v's host program last had them (all of them for a new one).
void UploadChanged(State& s, ProgramObject::Variant* v) {
    int low = 0, high = kParamCount - 1;
    if (v->paramVersion != 0) {
        while (low < kParamCount && s.paramChangedAt[low] <= v->paramVersion)
            ++low;
        while (high >= low && s.paramChangedAt[high] <= v->paramVersion)
            --high;
    }
    const HostProcs& procs = Procs();
    if (low > high) {
    } else if (procs.ProgramLocalParameters4fvEXT) {
        procs.ProgramLocalParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(low),
                                           high - low + 1, &s.params[low][0]);
    } else {
        for (int i = low; i <= high; ++i)
            procs.ProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(i),
                                              s.params[i]);
    }
    v->paramVersion = s.paramVersion;
}

void ParamsUploaded(State& s) {
    s.paramsDirty = false;
    s.dirtyLow = kParamCount;
    s.dirtyHigh = -1;
}

constexpr int Shift(int output) {
    return 4 * output;
}

uint64_t Components(uint64_t mask, int output) {
    return (mask >> Shift(output)) & 0xF;
}

// The program that draws with the current state, or null; with the objects' lock held.
ProgramObject* ProgramInEffect(State& s) {
    if (!s.enables.program)
        return nullptr;
    auto it = s.objects->programs.find(s.bound);
    if (it == s.objects->programs.end() || !it->second.valid ||
        it->second.target != GL_VERTEX_PROGRAM_NV)
        return nullptr;
    return &it->second;
}

uint64_t ComputeUnwritten(State& s) {
    std::lock_guard<Mutex> lock(s.objects->mutex);
    const ProgramObject* p = ProgramInEffect(s);
    if (p == nullptr)
        return 0;
    uint64_t unwritten = ~p->program.resultComponentsWritten;
    if (s.enables.twoSide) { // back faces take the back colours
        const uint64_t colours = Components(unwritten, kBFC0) << Shift(kCOL0) |
                                 Components(unwritten, kBFC1) << Shift(kCOL1);
        unwritten &= colours | ~(uint64_t(0xFF) << Shift(kCOL0));
    }
    return unwritten;
}

// The results the fragment stage reads, the back colours standing in for the front ones on
// back faces when two-sided colouring is on.
uint64_t ResultsRead(const State& s, uint64_t fragmentReads) {
    uint64_t reads = fragmentReads | 0xF;
    if (s.enables.twoSide) {
        reads |= Components(reads, kCOL0) << Shift(kBFC0) | Components(reads, kCOL1)
                                                                << Shift(kBFC1);
    }
    return reads;
}

} // namespace

uint64_t Unwritten(State& s) {
    if (s.drawDirty)
        return ComputeUnwritten(s);
    return s.unwritten;
}

bool PrepareDraw(State& s, uint64_t fragmentReads) {
    if (fragmentReads != s.fragmentReads) {
        s.fragmentReads = fragmentReads;
        s.drawDirty = true;
    }
    if (!s.drawDirty) {
        if (!s.paramsDirty || !s.current)
            return true;
        // Only values changed: send the changed range to the program in use.
        const HostProcs& procs = Procs();
        if (procs.ProgramLocalParameters4fvEXT) {
            procs.ProgramLocalParameters4fvEXT(
                GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(s.dirtyLow),
                s.dirtyHigh - s.dirtyLow + 1, &s.params[s.dirtyLow][0]);
        } else {
            for (int i = s.dirtyLow; i <= s.dirtyHigh; ++i)
                procs.ProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(i),
                                                  s.params[i]);
        }
        s.current->paramVersion = s.paramVersion;
        ParamsUploaded(s);
        return true;
    }
    s.current = nullptr;
    s.unwritten = ComputeUnwritten(s);
    if (!s.enables.program) {
        // A pop may have brought back program-mode clip planes or generic arrays alone.
        if (s.hostActive || s.hostClipOff || s.hostGenericArrays != 0 || !s.hostStateKnown)
            ReleaseHost(s);
        s.drawDirty = false;
        ParamsUploaded(s); // each host program catches up by its version when used again
        return true;
    }
    std::unique_lock<Mutex> lock(s.objects->mutex);
    auto& programs = s.objects->programs;
    auto it = programs.find(s.bound);
    if (it == programs.end() || !it->second.valid || it->second.target != GL_VERTEX_PROGRAM_NV) {
        const char* why = it == programs.end() ? "does not exist"
                          : !it->second.valid  ? "holds no valid program"
                                               : "is a vertex state program";
        if (it == programs.end())
            ForgetVariants(s, s.bound); // deleted in a context that shares it
        lock.unlock();
        port::Trace(port::Layer::nvgl, "a draw refused: vertex program %u is bound, and it %s",
                    s.bound, why);
        RaiseError(GL_INVALID_OPERATION);
        return false; // stays dirty: every such draw is refused
    }
    const ProgramObject& p = it->second;
    TranslationKey key;
    for (int slot = 0; slot < kTrackSlots; ++slot) {
        key.track[slot] = TrackCodeOf(s.tracking[slot].matrix);
        GLenum t = s.tracking[slot].transform;
        key.transform[slot] =
            static_cast<uint8_t>(t == GL_INVERSE_NV             ? kInverse
                                 : t == GL_TRANSPOSE_NV         ? kTranspose
                                 : t == GL_INVERSE_TRANSPOSE_NV ? kInverseTranspose
                                                                : kIdentity);
    }
    uint16_t generic = 0;
    for (int i = 0; i < kAttribCount; ++i) {
        if (s.arrays[i].enabled)
            generic |= static_cast<uint16_t>(1u << i);
    }
    if (!s.conventionalKnown) {
        s.conventionalArrays = 0;
        for (GLenum cap :
             {GL_NORMAL_ARRAY, GL_SECONDARY_COLOR_ARRAY_EXT, GL_FOG_COORDINATE_ARRAY_EXT}) {
            if (Host().IsEnabled(cap))
                s.conventionalArrays |= ConventionalArrayBit(cap);
        }
        s.conventionalKnown = true;
    }
    // Normal, secondary colour and fog coordinate come from their generic attributes, which
    // hold all four components, unless only their conventional array is enabled.
    uint16_t narrow = kNarrowAliases & ~(s.conventionalArrays & ~generic);
    key.genericArrays = (generic | narrow) & p.program.attribsRead;
    key.initialised = ResultsRead(s, fragmentReads) & ~p.program.resultComponentsWritten;
    key.pointSize =
        s.enables.pointSize && (p.program.resultComponentsWritten >> (4 * kPSIZ) & 0xF) != 0;
    ProgramObject::Variant* v = nullptr;
    try {
        v = VariantFor(s, s.bound, p, key);
    } catch (const std::bad_alloc&) {
        lock.unlock();
        RaiseError(GL_OUT_OF_MEMORY);
        return false; // stays dirty: the next draw tries again
    }
    lock.unlock();
    if (!v->ok) {
        // The application's program is valid; the host could not take our translation of it.
        RaiseError(GL_OUT_OF_MEMORY);
        return false;
    }
    const HostProcs& procs = Procs();
    if (!s.hostStateKnown || s.hostBound != v->arb) {
        procs.BindProgramARB(GL_VERTEX_PROGRAM_ARB, v->arb);
        s.hostBound = v->arb;
    }
    if (!s.hostStateKnown || !s.hostActive)
        Host().Enable(GL_VERTEX_PROGRAM_ARB);
    SetHostClipPlanes(s, true);
    if (v->paramVersion != s.paramVersion)
        UploadChanged(s, v);
    ParamsUploaded(s);
    for (int slot = 0; slot < kTrackSlots; ++slot) {
        if (!(v->uploadedSlots >> slot & 1))
            continue;
        float rows[4][4];
        TrackedValue(s, slot, rows);
        for (int r = 0; r < 4; ++r)
            procs.ProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, slot * 4 + r, rows[r]);
    }
    // Generic arrays take the place of the conventional ones they alias.
    for (int i = 0; i < kAttribCount; ++i) {
        bool want = s.arrays[i].enabled;
        if (want) {
            const AttribArray& a = s.arrays[i];
            procs.VertexAttribPointerARB(i, a.size, a.type,
                                         a.type == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE, a.stride,
                                         a.pointer);
        }
        bool have = s.hostGenericArrays >> i & 1;
        if (want && (!have || !s.hostStateKnown))
            procs.EnableVertexAttribArrayARB(i);
        if (!want && (have || !s.hostStateKnown))
            procs.DisableVertexAttribArrayARB(i);
    }
    s.hostGenericArrays = generic;
    s.hostActive = true;
    s.hostStateKnown = true;
    // Matrices served from locals must be read again at every draw.
    s.drawDirty = v->uploadedSlots != 0;
    s.current = v;
    return true;
}

} // namespace nvgl::vp
