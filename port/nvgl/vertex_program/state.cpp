// The vertex program side of the interposed core entry points: enables, queries, the
// attribute stacks and the tracked values; sync.cpp brings the host in line at a draw.
#include "nvgl/vertex_program/state.h"

#include "common/trace.h"
#include "nvgl/core/core.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace nvgl::vp {
namespace {

// The first of a run of consecutive enums. Program matrix i is GL_MATRIX0_NV + i to the
// application and kMatrix0Arb + i to the host, so an offset converts one to the other in both
// directions.
constexpr GLenum kMatrix0Arb = 0x88C0; // GL_MATRIX0_ARB

// Column-major host matrix of the given kind.
void HostMatrix(GLenum matrix, double m[16]) {
    // Each single-matrix branch fills f, which the loop at the end widens to double. Anything that
    // is not the modelview, the projection, their product or a texture unit is taken as a
    // GL_MATRIXi_NV, so callers must pass no other value, GL_NONE included.
    const HostGL& h = Host();
    float f[16];
    if (matrix == GL_MODELVIEW) {
        h.GetFloatv(GL_MODELVIEW_MATRIX, f);
    } else if (matrix == GL_PROJECTION) {
        h.GetFloatv(GL_PROJECTION_MATRIX, f);
    } else if (matrix == GL_MODELVIEW_PROJECTION_NV) {
        // The product is projection times modelview, both column-major. For c = 3, r = 1 the sum
        // is p[1]*mv[12] + p[5]*mv[13] + p[9]*mv[14] + p[13]*mv[15], stored in m[13].
        double p[16], mv[16];
        HostMatrix(GL_MODELVIEW, mv);
        HostMatrix(GL_PROJECTION, p);
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += p[k * 4 + r] * mv[c * 4 + k];
                m[c * 4 + r] = static_cast<float>(sum); // as the host computes it, in float
            }
        }
        // f was never filled on this path, so falling through to the copy below would overwrite
        // the product with garbage.
        return;
    } else if (InRange(matrix, GL_TEXTURE0_ARB, 8)) {
        // GL_TEXTURE_MATRIX answers for the active unit, so the wanted unit is made active for the
        // read and the application's is put back afterwards.
        GLint active = GL_TEXTURE0_ARB;
        h.GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        Procs().ActiveTextureARB(matrix);
        h.GetFloatv(GL_TEXTURE_MATRIX, f);
        Procs().ActiveTextureARB(static_cast<GLenum>(active));
    } else {
        // GL_CURRENT_MATRIX_ARB answers for the current matrix mode, so the mode is switched and
        // then restored. GL_MATRIX0_NV + 3, for example, selects 0x88C3 on the host.
        GLint mode = GL_MODELVIEW;
        h.GetIntegerv(GL_MATRIX_MODE, &mode);
        h.MatrixMode(kMatrix0Arb + (matrix - GL_MATRIX0_NV));
        h.GetFloatv(GL_CURRENT_MATRIX_ARB, f);
        h.MatrixMode(static_cast<GLenum>(mode));
    }
    for (int i = 0; i < 16; ++i)
        m[i] = f[i];
}

// Inverts by cofactors: inv holds the adjugate, which is then divided by the determinant.
// Row-major and column-major input both work, since the inverse of a transpose is the transpose of
// the inverse. On false, out is untouched; on true it is written only after m has been read, so
// the two may be the same array.
bool Invert(const double m[16], double out[16]) {
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along m[0..3], reusing the four cofactors already computed. The test is for exact
    // zero, so a nearly singular matrix is still divided and gives large values.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

} // namespace

void SetHostEnable(GLenum cap, bool on) {
    if (on)
        Host().Enable(cap);
    else
        Host().Disable(cap);
}

// Parameters are tracked in aligned groups of four: c[20] to c[23] are slot 5, and c[95] falls in
// slot 23.
int TrackSlotOf(int index) {
    return index / 4;
}

bool IsTracked(const State& s, int index) {
    return s.tracking[TrackSlotOf(index)].matrix != GL_NONE;
}

// Reads the host's matrix at the time of the call, so the result is not cached and follows later
// matrix changes only if asked for again. The slot must be tracked: HostMatrix has no case for
// GL_NONE.
void TrackedValue(const State& s, int slot, float out[4][4]) {
    const Tracking& t = s.tracking[slot];
    double m[16];
    HostMatrix(t.matrix, m);
    // Inversion comes first and transposition is left to the copy below, so
    // GL_INVERSE_TRANSPOSE_NV goes through both steps. A singular matrix has no inverse, and m
    // then stays as it was read.
    if (t.transform == GL_INVERSE_NV || t.transform == GL_INVERSE_TRANSPOSE_NV) {
        double inv[16];
        if (Invert(m, inv))
            std::memcpy(m, inv, sizeof m);
    }
    bool transpose = t.transform == GL_TRANSPOSE_NV || t.transform == GL_INVERSE_TRANSPOSE_NV;
    // Each out[r] is a matrix row, so a DP4 of parameter r of the group with a position gives
    // component r of the product. A translation's x, in m[12], lands in out[0][3], or in out[3][0]
    // when transposed.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] = static_cast<float>(transpose ? m[r * 4 + c] : m[c * 4 + r]);
        }
    }
}

// Tracked groups are laid over a copy, leaving s.params as it was. Slot 2, for instance, replaces
// rows 8 to 11 of out. Each tracked slot costs host queries, so a host context must be current
// when there are any.
void CurrentParams(const State& s, float out[kParamCount][4]) {
    std::memcpy(out, s.params, sizeof s.params);
    for (int slot = 0; slot < kTrackSlots; ++slot) {
        if (s.tracking[slot].matrix != GL_NONE)
            TrackedValue(s, slot, &out[slot * 4]);
    }
}

// The whole range gets one new version number, which can be compared with the version a Variant
// was last uploaded at. The caller must keep first and first + count - 1 within 0..95, as nothing
// is checked here.
void ParamsChanged(State& s, int first, int count) {
    ++s.paramVersion;
    for (int i = first; i < first + count; ++i)
        s.paramChangedAt[i] = s.paramVersion;
    s.paramsDirty = true;
    // The dirty range only grows here. From the empty state (96, -1), changing c[4..7] gives 4..7,
    // and then changing c[20] gives 4..20. Unchanged parameters in between are told apart by
    // paramChangedAt.
    if (first < s.dirtyLow)
        s.dirtyLow = first;
    if (first + count - 1 > s.dirtyHigh)
        s.dirtyHigh = first + count - 1;
}

// Needs this context current on the host, since the deletions go to whichever context is current.
// With no translations of id it returns early and leaves the draw state alone.
void ForgetVariants(State& s, GLuint id) {
    auto it = s.variants.find(id);
    if (it == s.variants.end())
        return;
    for (ProgramObject::Variant& v : it->second.list) {
        // A name of 0 means this variant holds no host program, so there is nothing to delete.
        if (v.arb)
            Procs().DeleteProgramsARB(1, &v.arb);
    }
    // The erase must follow the loop, because the host names live in the erased list. s.current
    // may point into that list too, so it is cleared, and drawDirty makes the next draw choose a
    // variant again.
    s.variants.erase(it);
    s.current = nullptr;
    s.drawDirty = true;
}

// Gives null when memory runs out instead of throwing. The caller owns the result and frees it
// with DestroyObjects once no State uses it.
Objects* CreateObjects() {
    return new (std::nothrow) Objects;
}

void DestroyObjects(Objects* objects) {
    delete objects;
}

// Switches to a shared set that the state borrows and will not delete. An owned set is freed
// first, so objects must not be the one this state already owns. The variants go as well, since
// the same id may name a different program in the new set.
void UseObjects(State& s, Objects* objects) {
    if (s.ownsObjects)
        delete s.objects;
    s.objects = objects;
    s.ownsObjects = false;
    s.variants.clear();
    s.current = nullptr;
    s.drawDirty = true;
}

// A null objects gives the state a private set, which it owns; otherwise the set is borrowed and
// must outlive the state. The caller releases the result with DestroyState.
State* CreateState(bool emulating, Objects* objects) {
    // Held by a smart pointer until the end, so the State is freed if a later allocation throws.
    std::unique_ptr<State> s(new State);
    if (objects == nullptr) {
        objects = new Objects;
        s->ownsObjects = true;
    }
    s->objects = objects;
    // The stacks are as deep as the GL's can be from the start, so a push never allocates.
    s->attribStack.reserve(kStackReserve);
    s->clientStack.reserve(kStackReserve);
    // The generic attributes behind v[NRML], v[COL1] and v[FOGC] start as the conventional
    // values do: the normal (0, 0, 1) becomes (0, 0, 1, 1).
    const HostProcs& procs = Procs();
    // The queries and attribute writes need a current host context and an entry point that exists.
    // Without them the enables keep their defaults, all off.
    if (emulating && CurrentHostContext() && procs.VertexAttrib4fARB) {
        // These initial values stand if a query fails, because a GL query that raises an error
        // writes nothing.
        float n[4] = {0, 0, 1, 1}, c[4] = {0, 0, 0, 1}, f[4] = {0, 0, 0, 1};
        Host().GetFloatv(GL_CURRENT_NORMAL, n);
        Host().GetFloatv(GL_CURRENT_SECONDARY_COLOR_EXT, c);
        Host().GetFloatv(GL_CURRENT_FOG_COORDINATE_EXT, f);
        // Registers 2, 4 and 5 are the ones in kNarrowAliases. The components the conventional
        // commands do not supply are filled in here: w is 1 for all three, and the fog
        // coordinate's y and z are 0.
        procs.VertexAttrib4fARB(2, n[0], n[1], n[2], 1);
        procs.VertexAttrib4fARB(4, c[0], c[1], c[2], 1);
        procs.VertexAttrib4fARB(5, f[0], 0, 0, 1);
        // The host's present enables are read into the state, since IsEnabled answers from the
        // state from now on. Planes 0 and 2 enabled give clipPlanes = 5.
        for (int i = 0; i < kClipPlanes; ++i) {
            if (Host().IsEnabled(GL_CLIP_PLANE0 + static_cast<GLenum>(i)))
                s->enables.clipPlanes |= static_cast<uint8_t>(1u << i);
        }
        s->enables.autoNormal = Host().IsEnabled(GL_AUTO_NORMAL) == GL_TRUE;
    }
    return s.release();
}

void DestroyState(State* state) {
    if (!state)
        return;
    // The host's programs go with the context; only forget them here.
    if (state->ownsObjects)
        delete state->objects;
    delete state;
}

// Returns true when cap is dealt with here, including any host call it needs, and false when it is
// not one of these enables and nothing was changed.
bool SetEnable(State& s, GLenum cap, bool on) {
    if (cap == GL_VERTEX_PROGRAM_NV) {
        // Only noted: the host's own vertex program enable is not touched here but brought in line
        // at the next draw.
        s.enables.program = on;
        s.drawDirty = true;
    } else if (cap == GL_VERTEX_PROGRAM_POINT_SIZE_NV) {
        // Compared before the store, so a redundant enable does not make the next draw redo its
        // checks.
        if (s.enables.pointSize != on)
            s.drawDirty = true; // a program that writes o[PSIZ] takes another variant
        s.enables.pointSize = on;
        SetHostEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB, on);
    } else if (cap == GL_VERTEX_PROGRAM_TWO_SIDE_NV) {
        s.enables.twoSide = on;
        s.drawDirty = true; // which colours the fragments may see
        SetHostEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB, on);
    } else if (InRange(cap, GL_MAP1_VERTEX_ATTRIB0_4_NV, 16)) {
        // One bit per attribute map: GL_MAP1_VERTEX_ATTRIB0_4_NV + 3 is bit 3, value 8. The host
        // is not told, as these maps are kept by the port.
        uint16_t bit = static_cast<uint16_t>(1u << (cap - GL_MAP1_VERTEX_ATTRIB0_4_NV));
        s.enables.map1 = on ? (s.enables.map1 | bit) : (s.enables.map1 & ~bit);
    } else if (InRange(cap, GL_MAP2_VERTEX_ATTRIB0_4_NV, 16)) {
        uint16_t bit = static_cast<uint16_t>(1u << (cap - GL_MAP2_VERTEX_ATTRIB0_4_NV));
        s.enables.map2 = on ? (s.enables.map2 | bit) : (s.enables.map2 & ~bit);
    } else if (cap == GL_AUTO_NORMAL) {
        s.enables.autoNormal = on;
        SetHostEnable(cap, on);
    } else if (InRange(cap, GL_CLIP_PLANE0, kClipPlanes)) {
        uint8_t bit = static_cast<uint8_t>(1u << (cap - GL_CLIP_PLANE0));
        // The application's wish is recorded whether or not the host is told, so it can be sent
        // later and IsEnabled reports it meanwhile. With planes 0 and 2 on, turning plane 2 off
        // gives 5 & ~4 = 1.
        s.enables.clipPlanes =
            static_cast<uint8_t>(on ? (s.enables.clipPlanes | bit) : (s.enables.clipPlanes & ~bit));
        // The host gets it now unless program mode holds the planes off.
        if (!(s.hostStateKnown && s.hostClipOff))
            SetHostEnable(cap, on);
    } else {
        return false;
    }
    return true;
}

// The return value says whether cap is known here; the enable itself goes to result. Clip planes
// must be answered from the state, because in program mode the host has them off while the
// application still has them on.
bool IsEnabled(State& s, GLenum cap, GLboolean* result) {
    bool v = false;
    if (cap == GL_VERTEX_PROGRAM_NV)
        v = s.enables.program;
    else if (cap == GL_VERTEX_PROGRAM_POINT_SIZE_NV)
        v = s.enables.pointSize;
    else if (cap == GL_VERTEX_PROGRAM_TWO_SIDE_NV)
        v = s.enables.twoSide;
    else if (InRange(cap, GL_MAP1_VERTEX_ATTRIB0_4_NV, 16))
        v = s.enables.map1 >> (cap - GL_MAP1_VERTEX_ATTRIB0_4_NV) & 1;
    else if (InRange(cap, GL_MAP2_VERTEX_ATTRIB0_4_NV, 16))
        v = s.enables.map2 >> (cap - GL_MAP2_VERTEX_ATTRIB0_4_NV) & 1;
    else if (cap == GL_AUTO_NORMAL)
        v = s.enables.autoNormal;
    else if (InRange(cap, GL_VERTEX_ATTRIB_ARRAY0_NV, 16))
        v = s.arrays[cap - GL_VERTEX_ATTRIB_ARRAY0_NV].enabled;
    else if (InRange(cap, GL_CLIP_PLANE0, kClipPlanes))
        v = s.enables.clipPlanes >> (cap - GL_CLIP_PLANE0) & 1;
    else
        return false;
    // A null result is allowed, for a caller that only asks whether cap is known.
    if (result)
        *result = v ? GL_TRUE : GL_FALSE;
    return true;
}

uint16_t ConventionalArrayBit(GLenum cap) {
    switch (cap) {
    case GL_NORMAL_ARRAY:
        return 1u << 2;
    case GL_SECONDARY_COLOR_ARRAY_EXT:
        return 1u << 4;
    case GL_FOG_COORDINATE_ARRAY_EXT:
        return 1u << 5;
    default:
        return 0;
    }
}

// For changes that did not come through SetClientEnable: the noted bits can no longer be relied
// on, so they are marked for reading again from the host.
void ConventionalArraysChanged(State& s) {
    s.conventionalKnown = false;
    s.drawDirty = true;
}

// True means the enable was handled entirely here. The conventional arrays are recorded yet still
// return false, so that the caller passes them on to the host.
bool SetClientEnable(State& s, GLenum cap, bool on) {
    if (uint16_t bit = ConventionalArrayBit(cap)) {
        // Noted, and left to the host: these arrays decide where the program reads from.
        s.conventionalArrays = static_cast<uint16_t>(on ? (s.conventionalArrays | bit)
                                                        : (s.conventionalArrays & ~bit));
        s.drawDirty = true;
        return false;
    }
    if (!InRange(cap, GL_VERTEX_ATTRIB_ARRAY0_NV, 16))
        return false;
    s.arrays[cap - GL_VERTEX_ATTRIB_ARRAY0_NV].enabled = on;
    s.drawDirty = true;
    return true;
}

namespace {

// One query in doubles; count values written.
bool Query(State& s, GLenum pname, double* out, int* count) {
    *count = 1;
    // Enables can also be read through the glGet calls, so IsEnabled is tried first and yields 0
    // or 1.
    GLboolean b = GL_FALSE;
    if (IsEnabled(s, pname, &b)) {
        out[0] = b;
        return true;
    }
    // Doubles hold every 32-bit integer exactly, so a program name passes through out unchanged
    // whatever its size.
    switch (pname) {
    case GL_VERTEX_PROGRAM_BINDING_NV:
        out[0] = s.bound;
        return true;
    case GL_PROGRAM_ERROR_POSITION_NV:
        out[0] = s.errorPosition;
        return true;
    case GL_MAX_TRACK_MATRICES_NV:
        out[0] = kTrackMatrices;
        return true;
    case GL_MATRIX_MODE: {
        GLint mode = GL_MODELVIEW;
        // The host knows a program matrix by its ARB enum, since MatrixMode below sets it that
        // way. It is translated back for the application: 0x88C2 is reported as GL_MATRIX0_NV + 2.
        // Other modes are passed through.
        Host().GetIntegerv(GL_MATRIX_MODE, &mode);
        if (InRange(static_cast<GLenum>(mode), kMatrix0Arb, kTrackMatrices))
            mode = static_cast<GLint>(GL_MATRIX0_NV + (mode - kMatrix0Arb));
        out[0] = mode;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// As in the three getters below, false means pname is not answered here and nothing was written. A
// null values still returns true for a known pname, without writing.
bool GetBooleanv(State& s, GLenum pname, GLboolean* values) {
    double v[16];
    int n = 0;
    if (!Query(s, pname, v, &n))
        return false;
    for (int i = 0; values && i < n; ++i)
        values[i] = v[i] != 0 ? GL_TRUE : GL_FALSE;
    return true;
}

// Every value Query produces is a whole number, so the cast drops no fraction.
bool GetIntegerv(State& s, GLenum pname, GLint* values) {
    double v[16];
    int n = 0;
    if (!Query(s, pname, v, &n))
        return false;
    for (int i = 0; values && i < n; ++i)
        values[i] = static_cast<GLint>(v[i]);
    return true;
}

bool GetFloatv(State& s, GLenum pname, GLfloat* values) {
    double v[16];
    int n = 0;
    if (!Query(s, pname, v, &n))
        return false;
    // A float is exact for integers up to 16777216; a larger program name may be rounded.
    for (int i = 0; values && i < n; ++i)
        values[i] = static_cast<GLfloat>(v[i]);
    return true;
}

bool GetDoublev(State& s, GLenum pname, GLdouble* values) {
    double v[16];
    int n = 0;
    if (!Query(s, pname, v, &n))
        return false;
    for (int i = 0; values && i < n; ++i)
        values[i] = v[i];
    return true;
}

// Handles the program matrices alone and returns false for other modes. The mode is not stored in
// the state: the host keeps it, and Query reads it back from there.
bool MatrixMode(State&, GLenum mode) {
    if (!InRange(mode, GL_MATRIX0_NV, kTrackMatrices))
        return false;
    Host().MatrixMode(kMatrix0Arb + (mode - GL_MATRIX0_NV));
    return true;
}

// Everything is saved whatever the mask says; the mask is kept so that PopAttrib can choose what
// to restore. On false the stack is as it was before the call.
bool PushAttrib(State& s, GLbitfield mask) try {
    State::SavedAttrib saved{mask,         s.enables,    {s.grid[0], s.grid[1]}, s.hostStateKnown,
                             s.hostActive, s.hostClipOff};
    s.attribStack.push_back(saved);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void PopAttrib(State& s) {
    if (s.attribStack.empty())
        return;
    // A copy, because pop_back destroys the entry while its fields are still needed below.
    const State::SavedAttrib top = s.attribStack.back();
    s.attribStack.pop_back();
    if (top.mask & GL_ENABLE_BIT) {
        s.enables.program = top.enables.program;
        s.enables.pointSize = top.enables.pointSize;
        s.enables.twoSide = top.enables.twoSide;
    }
    // The evaluator enables belong to both groups, so either bit restores them, while the grids
    // below need GL_EVAL_BIT itself.
    if (top.mask & (GL_ENABLE_BIT | GL_EVAL_BIT)) {
        s.enables.map1 = top.enables.map1;
        s.enables.map2 = top.enables.map2;
        s.enables.autoNormal = top.enables.autoNormal;
    }
    if (top.mask & GL_EVAL_BIT) {
        // The host restored the grids glEvalPoint reads: the ones it had at the push.
        s.grid[0] = top.grid[0];
        s.grid[1] = top.grid[1];
    }
    if (top.mask & (GL_ENABLE_BIT | GL_TRANSFORM_BIT))
        s.enables.clipPlanes = top.enables.clipPlanes;
    // The host restored its own VERTEX_PROGRAM_ARB enable (enable group) and clip plane
    // enables (enable and transform groups) to what they were at the push; the binding and
    // the generic arrays are not in these groups.
    if (top.mask & (GL_ENABLE_BIT | GL_TRANSFORM_BIT)) {
        // If the host's state was unknown at the push, what the host has just restored is unknown
        // too. The flag is only ever lowered here: a known state at the push does not vouch for
        // the parts this pop left alone.
        if (!top.hostStateKnown)
            s.hostStateKnown = false;
        // A pop of the transform group alone leaves the host's program enable as it is, so
        // hostActive must not go back with it.
        if (top.mask & GL_ENABLE_BIT)
            s.hostActive = top.hostActive;
        s.hostClipOff = top.hostClipOff;
    }
    s.drawDirty = true;
}

bool PushClientAttrib(State& s, GLbitfield mask) try {
    State::SavedClient saved{mask, {}, s.hostStateKnown, s.hostGenericArrays};
    // All 16 arrays are copied, but only as descriptions: the pointers are kept, not the vertex
    // data behind them.
    std::copy(s.arrays, s.arrays + kAttribCount, saved.arrays.begin());
    s.clientStack.push_back(saved);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void PopClientAttrib(State& s) {
    if (s.clientStack.empty())
        return;
    // A reference this time, to avoid copying the arrays twice, so the entry must stay on the
    // stack until the last use of top.
    const State::SavedClient& top = s.clientStack.back();
    if (top.mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
        for (int i = 0; i < kAttribCount; ++i)
            s.arrays[i] = top.arrays[static_cast<size_t>(i)];
        // The host's generic array enables are back to what they were at the push.
        if (!top.hostStateKnown)
            s.hostStateKnown = false;
        s.hostGenericArrays = top.hostGenericArrays;
    }
    s.clientStack.pop_back();
    // The host's pop may have changed its normal, secondary colour and fog coordinate arrays, and
    // no copy of those was saved at the push. They are read again whatever the mask was.
    s.conventionalKnown = false;
    s.drawDirty = true;
}

} // namespace nvgl::vp
