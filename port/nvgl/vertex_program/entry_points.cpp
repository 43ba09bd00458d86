// The 64 entry points of GL_NV_vertex_program, reached through vp::GetProcAddress.
// Every command validates everything before it changes anything; commands that display
// lists keep are recorded through RecordInList.
#include "common/trace.h"
#include "nvgl/core/core.h"
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/interpreter.h"
#include "nvgl/vertex_program/state.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace nvgl::vp {
namespace {

// Raises e; false, for a check that refuses the call.
bool RefusedWith(GLenum e) {
    // Entry points that return nothing wrap this in void(...) to raise the error and leave in one
    // statement; SetParams hands the false on to its caller.
    RaiseError(e);
    return false;
}

// With the objects' lock held, as wherever they are read or changed; another context of the
// share group may change them on another thread.
ProgramObject* Find(State& s, GLuint id) {
    // Null also covers names that are merely reserved: GenPrograms and BindProgram put those in
    // usedNames, and LoadProgram is what creates an entry here. The pointer leads into the shared
    // map, so use it only while the lock is held.
    auto it = s.objects->programs.find(id);
    return it == s.objects->programs.end() ? nullptr : &it->second;
}

using Lock = std::lock_guard<Mutex>;

// ---- Program objects -------------------------------------------------------------------

void APIENTRY GenPrograms(GLsizei n, GLuint* ids) {
    if (RefusedInsideBeginEnd())
        return;
    if (n < 0 || (n > 0 && !ids))
        return void(RefusedWith(GL_INVALID_VALUE));
    State& s = Current();
    Objects& o = *s.objects;
    Lock lock(o.mutex);
    // Numbering starts at 1 because 0 means no program. The counter carries on across the loop, so
    // the names come out in ascending order without rescanning. With programs 1 and 3 loaded and 2
    // reserved, a request for two names yields 4 and 5.
    GLuint next = 1;
    for (GLsizei i = 0; i < n; ++i) {
        while (o.programs.count(next) || o.usedNames.count(next))
            ++next;
        // The name is reserved at once, so a later call cannot hand it out again before
        // LoadProgram gives it an object. Until then IsProgram answers GL_FALSE for it.
        o.usedNames.insert(next);
        ids[i] = next++;
    }
}

void APIENTRY DeletePrograms(GLsizei n, const GLuint* ids) {
    if (RefusedInsideBeginEnd())
        return;
    if (n < 0 || (n > 0 && !ids))
        return void(RefusedWith(GL_INVALID_VALUE));
    State& s = Current();
    Lock lock(s.objects->mutex);
    for (GLsizei i = 0; i < n; ++i) {
        // Unknown and repeated names need no test, as erasing an absent key does nothing. Zero is
        // skipped without an error.
        GLuint id = ids[i];
        if (id == 0)
            continue;
        // The other contexts' translations go when they next find the program gone.
        ForgetVariants(s, id);
        s.objects->programs.erase(id);
        s.objects->usedNames.erase(id);
        // Only the calling context is unbound. Another context of the share group that has this
        // name bound keeps the number in its own state.
        if (s.bound == id)
            s.bound = 0;
        // The host program in use may have been one of the translations just dropped, so what is
        // remembered about the host can no longer be relied on and the next draw must set it up
        // again.
        s.hostStateKnown = false;
        s.drawDirty = true;
    }
}

GLboolean APIENTRY IsProgram(GLuint id) {
    if (RefusedInsideBeginEnd())
        return GL_FALSE;
    State& s = Current();
    Lock lock(s.objects->mutex);
    // A name that was generated or bound but not loaded has no object yet, so it is not a program
    // here.
    return id != 0 && Find(s, id) ? GL_TRUE : GL_FALSE;
}

void APIENTRY BindProgram(GLenum target, GLuint id) {
    // The closure holds its arguments by value and calls this same function again, so the checks
    // below are made when the recorded command runs, against the state of that moment.
    if (RecordInList([=] { BindProgram(target, id); }))
        return;
    if (RefusedInsideBeginEnd())
        return;
    if (target != GL_VERTEX_PROGRAM_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    State& s = Current();
    Lock lock(s.objects->mutex);
    ProgramObject* p = Find(s, id);
    // A vertex state program can only be run through ExecuteProgram, so it cannot be bound. A
    // program that failed to assemble can be, because just the target is tested here.
    if (p && p->target != GL_VERTEX_PROGRAM_NV)
        return void(RefusedWith(GL_INVALID_OPERATION));
    // Binding a name that has no object reserves it, which keeps GenPrograms from giving it to
    // someone else. Zero passes through both tests, as LoadProgram refuses it as a name, and so
    // simply unbinds.
    if (id != 0 && !p)
        s.objects->usedNames.insert(id);
    s.bound = id;
    s.drawDirty = true;
}

GLboolean APIENTRY AreProgramsResident(GLsizei n, const GLuint* ids, GLboolean* residences) {
    if (RefusedInsideBeginEnd())
        return GL_FALSE;
    if (n < 0 || (n > 0 && !ids)) {
        RefusedWith(GL_INVALID_VALUE);
        return GL_FALSE;
    }
    State& s = Current();
    Lock lock(s.objects->mutex);
    // One zero or unknown name fails the whole query, while an empty list falls through to
    // GL_TRUE. Callers that get GL_TRUE must not expect the residences array to have been written.
    for (GLsizei i = 0; i < n; ++i) {
        if (ids[i] == 0 || !Find(s, ids[i])) {
            RefusedWith(GL_INVALID_VALUE);
            return GL_FALSE;
        }
    }
    (void)residences; // every program is resident: left unchanged
    return GL_TRUE;
}

void APIENTRY RequestResidentPrograms(GLsizei n, const GLuint* ids) {
    // The names are not copied for the list: the function tests the pointer for null and does not
    // read through it, so a stale address does no harm on replay.
    if (RecordInList([=] { RequestResidentPrograms(n, n >= 0 && ids ? ids : nullptr); }))
        return;
    if (RefusedInsideBeginEnd())
        return;
    if (n < 0 || (n > 0 && !ids))
        return void(RefusedWith(GL_INVALID_VALUE));
    // Every program is always resident.
}

void APIENTRY LoadProgram(GLenum target, GLuint id, GLsizei len, const GLubyte* program) {
    {
        // The caller may reuse its buffer once this call returns, so a recorded load needs its own
        // copy of the text. The surrounding block frees the local copy before assembling starts.
        std::vector<GLubyte> copy;
        if (len > 0 && program)
            copy.assign(program, program + len);
        // False just for a null text with a positive length. That case is replayed with a null
        // pointer so that it raises GL_INVALID_VALUE then; a negative length passes as it is and
        // is refused by its own check.
        bool ok = len <= 0 || program;
        if (RecordInList([=] { LoadProgram(target, id, len, ok ? copy.data() : nullptr); }))
            return;
    }
    if (RefusedInsideBeginEnd())
        return;
    if (target != GL_VERTEX_PROGRAM_NV && target != GL_VERTEX_STATE_PROGRAM_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    if (id == 0 || len < 0 || (len > 0 && !program))
        return void(RefusedWith(GL_INVALID_VALUE));
    State& s = Current();
    Lock lock(s.objects->mutex);
    // An object keeps its target for as long as it lives. To reuse the name for the other kind of
    // program, it has to be deleted first.
    ProgramObject* existing = Find(s, id);
    if (existing && existing->target != target)
        return void(RefusedWith(GL_INVALID_OPERATION));
    // All that allocates comes first: without memory (GL_OUT_OF_MEMORY, raised by the entry
    // point's guard) the named program stays as it was.
    static const GLubyte kNothing = 0;
    // A null text is legal when the length is zero, so kNothing lends a readable address for zero
    // bytes to both the string and the assembler.
    std::string text(reinterpret_cast<const char*>(program ? program : &kNothing),
                     static_cast<size_t>(len));
    // Parsing goes into a local because the assembler leaves its output in no particular state on
    // failure. The shared object is not touched until the outcome is known.
    Program parsed;
    int position = -1;
    bool ok = Assemble(program ? program : &kNothing, static_cast<size_t>(len),
                       target == GL_VERTEX_PROGRAM_NV ? ProgramKind::Vertex : ProgramKind::State,
                       &parsed, &position);
    // For a new name this creates the object and may allocate, so it comes before the first change
    // to the context or the object. If it throws, nothing has been altered yet.
    ProgramObject& p = s.objects->programs[id];
    // Success stores -1 here, which clears the position of an earlier failure. Calls refused by
    // the checks above leave the old position in place.
    s.errorPosition = position;
    // A name is in usedNames or in programs, not in both: loading moves it from the first to the
    // second.
    s.objects->usedNames.erase(id);
    ForgetVariants(s, id);
    s.hostStateKnown = false; // the host program we had bound may be gone
    // The counter is shared by the whole share group and goes up on failed loads too, so two loads
    // of one name can be told apart by their number.
    p.load = ++s.objects->loads;
    p.target = target;
    // Swapping takes over the text without allocating, which keeps this run of assignments from
    // stopping halfway.
    p.text.swap(text);
    p.valid = ok;
    // A failed load still replaces the object: the new text can be queried, but the program is
    // empty and marked invalid, so the previous program under this name is gone and ExecuteProgram
    // refuses it.
    p.program = ok ? std::move(parsed) : Program();
    s.drawDirty = true;
    if (!ok) {
        port::Trace(port::Layer::nvgl, "glLoadProgramNV: program %u does not assemble at %d", id,
                    position);
        // This error comes after the object has been replaced, unlike the refusals above, which
        // leave it as it was.
        RefusedWith(GL_INVALID_OPERATION);
    }
}

void APIENTRY ExecuteProgram(GLenum target, GLuint id, const GLfloat* params) {
    {
        // Four floats are kept for the list. An empty copy records that the caller passed null,
        // and replays as null so that GL_INVALID_VALUE is raised when the command runs.
        std::vector<GLfloat> copy;
        if (params)
            copy.assign(params, params + 4);
        if (RecordInList([=] { ExecuteProgram(target, id, copy.empty() ? nullptr : copy.data()); }))
            return;
    }
    if (RefusedInsideBeginEnd())
        return;
    if (target != GL_VERTEX_PROGRAM_NV && target != GL_VERTEX_STATE_PROGRAM_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    if (!params)
        return void(RefusedWith(GL_INVALID_VALUE));
    State& s = Current();
    Lock lock(s.objects->mutex);
    ProgramObject* p = Find(s, id);
    // The vertex target is a valid enum, so it passed the first check, but such a program is run
    // by drawing and not by this call. It therefore ends as GL_INVALID_OPERATION, the same as an
    // unknown or invalid program.
    if (target != GL_VERTEX_STATE_PROGRAM_NV || !p || !p->valid ||
        p->target != GL_VERTEX_STATE_PROGRAM_NV)
        return void(RefusedWith(GL_INVALID_OPERATION));
    // A tracked register takes its value from a matrix, so a program that writes one is refused
    // before it runs. Registers the program merely reads are not tested here, so tracking them is
    // no obstacle.
    for (int i = 0; i < kParamCount; ++i) {
        if (p->program.paramsWritten.test(static_cast<size_t>(i)) && IsTracked(s, i))
            return void(RefusedWith(GL_INVALID_OPERATION));
    }
    // A state program gets a single input: the caller's four values go into attribute 0, and the
    // other attributes read as zero.
    float attribs[kAttribCount][4] = {};
    std::memcpy(attribs[0], params, sizeof attribs[0]);
    // The program runs on a copy of the registers, so the context's own stay untouched until it
    // has finished.
    float current[kParamCount][4];
    CurrentParams(s, current);
    Execute(p->program, attribs, current, nullptr);
    // Copying back just the registers the program writes keeps everything else in the copy from
    // overwriting stored parameters.
    for (int i = 0; i < kParamCount; ++i) {
        if (p->program.paramsWritten.test(static_cast<size_t>(i)))
            std::memcpy(s.params[i], current[i], sizeof s.params[i]);
    }
    ParamsChanged(s, 0, kParamCount);
}

// ---- Parameters and tracking ----------------------------------------------------------

bool SetParams(GLenum target, GLuint index, GLsizei count, const double* values) {
    // The common end of the parameter setters. The values arrive as four doubles per register,
    // with null standing for unreadable input.
    if (RefusedInsideBeginEnd())
        return false;
    if (target != GL_VERTEX_PROGRAM_NV)
        return RefusedWith(GL_INVALID_ENUM);
    // The sum is taken in 64 bits so that a huge count cannot wrap around and pass. The index
    // needs its own test, because index == kParamCount with count 0 would satisfy the sum. The
    // last register with count 2 gives kParamCount + 1 and is refused.
    if (count < 0 || index >= kParamCount ||
        static_cast<uint64_t>(index) + static_cast<uint64_t>(count) > kParamCount ||
        (count > 0 && !values))
        return RefusedWith(GL_INVALID_VALUE);
    // Parameters and tracking belong to the context and not to the share group, so the objects'
    // lock is not taken.
    State& s = Current();
    // The whole range is checked before the first write: one tracked register anywhere in it
    // refuses the call, and no part of the range is set.
    for (GLsizei i = 0; i < count; ++i) {
        if (IsTracked(s, static_cast<int>(index) + i))
            return RefusedWith(GL_INVALID_OPERATION);
    }
    // Register index + i takes values[4i] to values[4i + 3]. With index 8 and count 2, values 4 to
    // 7 go to register 9.
    for (GLsizei i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c)
            s.params[index + static_cast<GLuint>(i)][c] = static_cast<float>(values[i * 4 + c]);
    }
    if (count > 0)
        ParamsChanged(s, static_cast<int>(index), count);
    return true;
}

// Floats and doubles share one path through double. A float widens exactly and SetParams narrows
// it back, so float callers lose nothing on the way.
template <class T> void ParametersV(GLenum target, GLuint index, GLsizei count, const T* v) {
    // Outside list compilation (every frame of a program that sets its parameters directly)
    // the values go straight in, with no copy or replay allocated.
    if (!CompilingList()) {
        // The array has room for the whole register file, so a call within the limit fits on the
        // stack. It is filled only when the count is in range and the pointer is not null.
        double values[kParamCount * 4];
        const bool readable = v && count > 0 && count <= kParamCount;
        if (readable) {
            for (GLsizei i = 0; i < count * 4; ++i)
                values[i] = static_cast<double>(v[i]);
        }
        // The error is left to SetParams, which checks the target first, so the order of errors
        // stays the same. A count that is too large becomes kParamCount + 1, which still fails,
        // and a negative one passes unchanged. A null pointer with a positive count arrives as
        // null values.
        SetParams(target, index, count > kParamCount ? kParamCount + 1 : count,
                  readable ? values : nullptr);
        return;
    }
    std::vector<double> copy;
    if (v && count > 0 && count <= kParamCount)
        copy.assign(v, v + count * 4);
    // A zero or negative count counts as usable, since nothing has to be read for it and SetParams
    // judges it by itself.
    bool usable = !(count > 0 && (!v || count > kParamCount));
    auto run = [=] {
        // Unusable input is turned into a count that SetParams is bound to refuse. A null pointer
        // with count 2 becomes kParamCount + 1, so the recorded command raises GL_INVALID_VALUE
        // when it runs.
        SetParams(target, index, usable ? count : (count < 0 ? count : kParamCount + 1),
                  copy.data());
    };
    if (RecordInList(run))
        return;
    run();
}

void APIENTRY ProgramParameter4f(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                 GLfloat w) {
    GLfloat v[4] = {x, y, z, w};
    ParametersV(target, index, 1, v);
}
void APIENTRY ProgramParameter4d(GLenum target, GLuint index, GLdouble x, GLdouble y, GLdouble z,
                                 GLdouble w) {
    GLdouble v[4] = {x, y, z, w};
    ParametersV(target, index, 1, v);
}
void APIENTRY ProgramParameter4fv(GLenum target, GLuint index, const GLfloat* v) {
    ParametersV(target, index, 1, v);
}
void APIENTRY ProgramParameter4dv(GLenum target, GLuint index, const GLdouble* v) {
    ParametersV(target, index, 1, v);
}
void APIENTRY ProgramParameters4fv(GLenum target, GLuint index, GLsizei n, const GLfloat* v) {
    ParametersV(target, index, n, v);
}
void APIENTRY ProgramParameters4dv(GLenum target, GLuint index, GLsizei n, const GLdouble* v) {
    ParametersV(target, index, n, v);
}

template <class T> void GetParameter(GLenum target, GLuint index, GLenum pname, T* out) {
    if (RefusedInsideBeginEnd())
        return;
    if (target != GL_VERTEX_PROGRAM_NV || pname != GL_PROGRAM_PARAMETER_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    if (index >= kParamCount || !out)
        return void(RefusedWith(GL_INVALID_VALUE));
    State& s = Current();
    float v[4];
    // A tracked register is answered with the matrix as it is now, since s.params does not follow
    // the matrix while tracking is on. Index 6 lies in the group that starts at register 4, so it
    // is row 2 of that group's matrix.
    if (IsTracked(s, static_cast<int>(index))) {
        float rows[4][4];
        TrackedValue(s, TrackSlotOf(static_cast<int>(index)), rows);
        std::memcpy(v, rows[index % 4], sizeof v);
    } else {
        std::memcpy(v, s.params[index], sizeof v);
    }
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<T>(v[c]);
}
void APIENTRY GetProgramParameterfv(GLenum t, GLuint i, GLenum p, GLfloat* o) {
    GetParameter(t, i, p, o);
}
void APIENTRY GetProgramParameterdv(GLenum t, GLuint i, GLenum p, GLdouble* o) {
    GetParameter(t, i, p, o);
}

GLint TextureUnits() {
    // One unit is assumed if the host leaves the variable alone. The upper limit is 8 because
    // attributes 8 to 15 stand for the texture coordinates of units 0 to 7.
    GLint n = 1;
    Host().GetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &n);
    return n < 1 ? 1 : (n > 8 ? 8 : n);
}

void APIENTRY TrackMatrix(GLenum target, GLuint address, GLenum matrix, GLenum transform) {
    if (RecordInList([=] { TrackMatrix(target, address, matrix, transform); }))
        return;
    if (RefusedInsideBeginEnd())
        return;
    if (target != GL_VERTEX_PROGRAM_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    // Tracking works on groups of four registers, one matrix each, so the address must be the
    // first register of a group.
    if (address % 4 != 0 || address >= kParamCount)
        return void(RefusedWith(GL_INVALID_VALUE));
    // GL_TEXTURE means the unit active when the command runs, which for a list is the time of
    // replay. The unit found is what gets stored: with unit 2 active the group tracks GL_TEXTURE2,
    // and later changes of the active unit do not move it. Queries return that resolved name.
    GLenum resolved = matrix;
    if (matrix == GL_TEXTURE) {
        GLint active = GL_TEXTURE0_ARB;
        Host().GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        resolved = static_cast<GLenum>(active);
    }
    // Texture units are limited to those the host has: with four units, GL_TEXTURE0 to GL_TEXTURE3
    // pass. This also refuses GL_TEXTURE while a unit beyond that range is active.
    bool known = resolved == GL_NONE || resolved == GL_MODELVIEW || resolved == GL_PROJECTION ||
                 resolved == GL_MODELVIEW_PROJECTION_NV ||
                 (resolved >= GL_TEXTURE0_ARB &&
                  resolved < GL_TEXTURE0_ARB + static_cast<GLenum>(TextureUnits())) ||
                 (resolved >= GL_MATRIX0_NV && resolved <= GL_MATRIX7_NV);
    // GL_COLOR is refused: the host has no imaging subset.
    if (!known)
        return void(RefusedWith(GL_INVALID_ENUM));
    // The transform must be valid even when the matrix is GL_NONE and tracking is being switched
    // off.
    if (transform != GL_IDENTITY_NV && transform != GL_INVERSE_NV && transform != GL_TRANSPOSE_NV &&
        transform != GL_INVERSE_TRANSPOSE_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    State& s = Current();
    int slot = static_cast<int>(address / 4);
    if (resolved == GL_NONE && s.tracking[slot].matrix != GL_NONE) {
        // Untracked registers keep the last tracked values.
        float rows[4][4];
        // This has to happen before the slot is overwritten below, as the value depends on the
        // matrix and transform still stored there. For slot 2 the four rows go into registers 8 to
        // 11.
        TrackedValue(s, slot, rows);
        std::memcpy(&s.params[slot * 4], rows, sizeof rows);
        ParamsChanged(s, slot * 4, 4);
    }
    s.tracking[slot].matrix = resolved;
    s.tracking[slot].transform = transform;
    s.drawDirty = true;
}

void APIENTRY GetTrackMatrixiv(GLenum target, GLuint address, GLenum pname, GLint* params) {
    if (RefusedInsideBeginEnd())
        return;
    if (target != GL_VERTEX_PROGRAM_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    if (address % 4 != 0 || address >= kParamCount)
        return void(RefusedWith(GL_INVALID_VALUE));
    if (pname != GL_TRACK_MATRIX_NV && pname != GL_TRACK_MATRIX_TRANSFORM_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    if (!params)
        return void(RefusedWith(GL_INVALID_VALUE));
    // The address was checked to be a multiple of four, so dividing by four gives the same slot
    // that TrackMatrix writes.
    const Tracking& t = Current().tracking[address / 4];
    *params = static_cast<GLint>(pname == GL_TRACK_MATRIX_NV ? t.matrix : t.transform);
}

// ---- Program queries ------------------------------------------------------------------

void APIENTRY GetProgramiv(GLuint id, GLenum pname, GLint* params) {
    if (RefusedInsideBeginEnd())
        return;
    // The enum is tested before the name, so a bad pname with an unknown program gives
    // GL_INVALID_ENUM. Reserved names without an object count as unknown.
    if (pname != GL_PROGRAM_TARGET_NV && pname != GL_PROGRAM_LENGTH_NV &&
        pname != GL_PROGRAM_RESIDENT_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    State& s = Current();
    Lock lock(s.objects->mutex);
    ProgramObject* p = Find(s, id);
    if (!p)
        return void(RefusedWith(GL_INVALID_OPERATION));
    if (!params)
        return void(RefusedWith(GL_INVALID_VALUE));
    if (pname == GL_PROGRAM_TARGET_NV)
        *params = static_cast<GLint>(p->target);
    else if (pname == GL_PROGRAM_LENGTH_NV)
        *params = static_cast<GLint>(p->text.size());
    else
        *params = GL_TRUE;
}

void APIENTRY GetProgramString(GLuint id, GLenum pname, GLubyte* program) {
    if (RefusedInsideBeginEnd())
        return;
    if (pname != GL_PROGRAM_STRING_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    State& s = Current();
    Lock lock(s.objects->mutex);
    ProgramObject* p = Find(s, id);
    if (!p)
        return void(RefusedWith(GL_INVALID_OPERATION));
    // A null buffer is accepted when the stored text is empty, because there is nothing to copy.
    if (!program) {
        if (!p->text.empty())
            RefusedWith(GL_INVALID_VALUE);
        return;
    }
    // Exactly the stored bytes are written, with no terminating zero. The caller must provide at
    // least GL_PROGRAM_LENGTH_NV bytes.
    std::memcpy(program, p->text.data(), p->text.size());
}

// ---- Vertex attributes ----------------------------------------------------------------

// The current value of v[index] (index 1..15). Normal, secondary colour and fog coordinate
// are read from their generic attributes, which hold all four components.
void CurrentAttrib(GLuint index, float out[4]) {
    const HostGL& h = Host();
    // The default (0, 0, 0, 1) is what the caller sees if a host query below writes nothing.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (index == 3) {
        h.GetFloatv(GL_CURRENT_COLOR, out);
    } else if (index >= 8) {
        // The host reports texture coordinates for the active unit only, so the unit is switched
        // and then put back. Attribute 10, for example, is read from unit 2. Leaving out the last
        // step would redirect the application's own texture calls.
        GLint active = GL_TEXTURE0_ARB;
        h.GetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        Procs().ActiveTextureARB(GL_TEXTURE0_ARB + (index - 8));
        h.GetFloatv(GL_CURRENT_TEXTURE_COORDS, out);
        Procs().ActiveTextureARB(static_cast<GLenum>(active));
    } else {
        Procs().GetVertexAttribfvARB(index, GL_CURRENT_VERTEX_ATTRIB_ARB, out);
    }
}

template <class T> void GetAttrib(GLuint index, GLenum pname, T* params) {
    if (RefusedInsideBeginEnd())
        return;
    if (index >= kAttribCount)
        return void(RefusedWith(GL_INVALID_VALUE));
    if (pname != GL_ATTRIB_ARRAY_SIZE_NV && pname != GL_ATTRIB_ARRAY_STRIDE_NV &&
        pname != GL_ATTRIB_ARRAY_TYPE_NV && pname != GL_CURRENT_ATTRIB_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    // Attribute 0 has no current value to return, because setting it emits a vertex. Its array
    // state can still be queried.
    if ((pname == GL_CURRENT_ATTRIB_NV && index == 0) || !params)
        return void(RefusedWith(GL_INVALID_VALUE));
    // The array queries write a single element, whereas the current value writes four, so the
    // caller's buffer must match the pname.
    const AttribArray& a = Current().arrays[index];
    if (pname == GL_ATTRIB_ARRAY_SIZE_NV)
        params[0] = static_cast<T>(a.size);
    else if (pname == GL_ATTRIB_ARRAY_STRIDE_NV)
        params[0] = static_cast<T>(a.stride);
    else if (pname == GL_ATTRIB_ARRAY_TYPE_NV)
        params[0] = static_cast<T>(a.type);
    else {
        float v[4];
        CurrentAttrib(index, v);
        for (int c = 0; c < 4; ++c)
            params[c] = static_cast<T>(v[c]);
    }
}
void APIENTRY GetVertexAttribdv(GLuint i, GLenum p, GLdouble* o) {
    GetAttrib(i, p, o);
}
void APIENTRY GetVertexAttribfv(GLuint i, GLenum p, GLfloat* o) {
    GetAttrib(i, p, o);
}
void APIENTRY GetVertexAttribiv(GLuint i, GLenum p, GLint* o) {
    GetAttrib(i, p, o);
}

void APIENTRY GetVertexAttribPointerv(GLuint index, GLenum pname, GLvoid** pointer) {
    if (RefusedInsideBeginEnd())
        return;
    if (index >= kAttribCount)
        return void(RefusedWith(GL_INVALID_VALUE));
    if (pname != GL_ATTRIB_ARRAY_POINTER_NV)
        return void(RefusedWith(GL_INVALID_ENUM));
    if (!pointer)
        return void(RefusedWith(GL_INVALID_VALUE));
    *pointer = const_cast<void*>(Current().arrays[index].pointer);
}

void APIENTRY VertexAttribPointer(GLuint index, GLint size, GLenum type, GLsizei stride,
                                  const GLvoid* pointer) {
    // Array pointers are client state, which display lists do not keep, so the call takes effect
    // at once and is not offered to RecordInList.
    if (RefusedInsideBeginEnd())
        return;
    if (index >= kAttribCount || size < 1 || size > 4 || stride < 0)
        return void(RefusedWith(GL_INVALID_VALUE));
    if (type != GL_SHORT && type != GL_FLOAT && type != GL_DOUBLE && type != GL_UNSIGNED_BYTE)
        return void(RefusedWith(GL_INVALID_ENUM));
    // Unsigned bytes are accepted in fours only. The size is otherwise legal by this point, hence
    // a different error from the range check above.
    if (type == GL_UNSIGNED_BYTE && size != 4)
        return void(RefusedWith(GL_INVALID_OPERATION));
    State& s = Current();
    AttribArray& a = s.arrays[index];
    a.size = size;
    a.type = type;
    a.stride = stride;
    a.pointer = pointer;
    s.drawDirty = true;
}

// One attribute set, already converted. The aliased ones set the conventional current
// values, so that the host records them in display lists like any other vertex call; the
// three whose conventional value is narrower keep all four components in their generic
// attribute as well.
void SetAttrib(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    if (index >= kAttribCount)
        return void(RefusedWith(GL_INVALID_VALUE));
    const HostProcs& procs = Procs();
    switch (index) {
    case 0:
        glVertex4f(x, y, z, w);
        break; // provokes the vertex
    case 2:
        // The order matters: the generic write must come second, or the w of 1 would replace the
        // caller's.
        glNormal3f(x, y, z); // the port's own sets the register's w to 1 first
        procs.VertexAttrib4fARB(2, x, y, z, w);
        break;
    case 3:
        // The colour already holds four components, so it needs no generic copy, and CurrentAttrib
        // reads it back from the conventional value.
        glColor4f(x, y, z, w);
        break;
    case 4:
        procs.SecondaryColor3fEXT(x, y, z);
        procs.VertexAttrib4fARB(4, x, y, z, w);
        break;
    case 5:
        procs.FogCoordfEXT(x);
        procs.VertexAttrib4fARB(5, x, y, z, w);
        break;
    default:
        // Attributes 8 to 15 go to texture units 0 to 7, so 10 sets unit 2. The rest of this
        // branch, 1, 6 and 7, have no conventional counterpart here and live in their generic
        // attribute alone.
        if (index >= 8)
            procs.MultiTexCoord4fARB(GL_TEXTURE0_ARB + (index - 8), x, y, z, w);
        else
            procs.VertexAttrib4fARB(index, x, y, z, w);
        break;
    }
}

template <int N, class T> void AttribV(GLuint index, const T* v) {
    if (index >= kAttribCount || !v)
        return void(RefusedWith(GL_INVALID_VALUE));
    // Components that are not given take 0, 0 and 1. A two-component call with 5 and 7 sets (5, 7,
    // 0, 1); shorts are converted by value and are not scaled.
    float f[4] = {0, 0, 0, 1};
    for (int i = 0; i < N; ++i)
        f[i] = static_cast<float>(v[i]);
    SetAttrib(index, f[0], f[1], f[2], f[3]);
}

void AttribUb(GLuint index, const GLubyte* v) {
    if (index >= kAttribCount || !v)
        return void(RefusedWith(GL_INVALID_VALUE));
    // Unlike the other types, bytes are scaled to the range 0 to 1: 255 becomes 1 and 51 becomes
    // 0.2.
    SetAttrib(index, v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
}

template <int N, class T> void AttribsV(GLuint index, GLsizei n, const T* v) {
    // The range is checked as a whole, in 64 bits against wrapping, so a bad call sets none of its
    // attributes.
    if (n < 0 || index >= kAttribCount ||
        static_cast<uint64_t>(index) + static_cast<uint64_t>(n) > kAttribCount || (n > 0 && !v))
        return void(RefusedWith(GL_INVALID_VALUE));
    // The loop runs downwards because attribute 0 emits the vertex and must come after the others.
    // Index 0 with n = 3 sets 2, 1 and then 0; going upwards, the vertex would go out with the old
    // values of 1 and 2. With n = 0 the body does not run.
    for (GLsizei i = n - 1; i >= 0; --i)
        AttribV<N>(index + static_cast<GLuint>(i), v + i * N);
}

void APIENTRY AttribsUbv(GLuint index, GLsizei n, const GLubyte* v) {
    if (n < 0 || index >= kAttribCount ||
        static_cast<uint64_t>(index) + static_cast<uint64_t>(n) > kAttribCount || (n > 0 && !v))
        return void(RefusedWith(GL_INVALID_VALUE));
    // Downwards for the same reason as in AttribsV, with four bytes per attribute.
    for (GLsizei i = n - 1; i >= 0; --i)
        AttribUb(index + static_cast<GLuint>(i), v + i * 4);
}

// Defines the twelve entry points of one component type: one to four scalars, one to four from a
// pointer, and the same four sizes for a run of attributes. The scalar forms pack their arguments
// into an array, so each form ends in AttribV or AttribsV and gets its checks there.
#define NVGL_ATTRIB_TYPE(T, suffix)                                                                \
    void APIENTRY Attrib1##suffix(GLuint i, T x) {                                                 \
        T v[1] = {x};                                                                              \
        AttribV<1>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attrib2##suffix(GLuint i, T x, T y) {                                            \
        T v[2] = {x, y};                                                                           \
        AttribV<2>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attrib3##suffix(GLuint i, T x, T y, T z) {                                       \
        T v[3] = {x, y, z};                                                                        \
        AttribV<3>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attrib4##suffix(GLuint i, T x, T y, T z, T w) {                                  \
        T v[4] = {x, y, z, w};                                                                     \
        AttribV<4>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attrib1##suffix##v(GLuint i, const T* v) {                                       \
        AttribV<1>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attrib2##suffix##v(GLuint i, const T* v) {                                       \
        AttribV<2>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attrib3##suffix##v(GLuint i, const T* v) {                                       \
        AttribV<3>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attrib4##suffix##v(GLuint i, const T* v) {                                       \
        AttribV<4>(i, v);                                                                          \
    }                                                                                              \
    void APIENTRY Attribs1##suffix##v(GLuint i, GLsizei n, const T* v) {                           \
        AttribsV<1>(i, n, v);                                                                      \
    }                                                                                              \
    void APIENTRY Attribs2##suffix##v(GLuint i, GLsizei n, const T* v) {                           \
        AttribsV<2>(i, n, v);                                                                      \
    }                                                                                              \
    void APIENTRY Attribs3##suffix##v(GLuint i, GLsizei n, const T* v) {                           \
        AttribsV<3>(i, n, v);                                                                      \
    }                                                                                              \
    void APIENTRY Attribs4##suffix##v(GLuint i, GLsizei n, const T* v) {                           \
        AttribsV<4>(i, n, v);                                                                      \
    }

NVGL_ATTRIB_TYPE(GLshort, s)
NVGL_ATTRIB_TYPE(GLfloat, f)
NVGL_ATTRIB_TYPE(GLdouble, d)
#undef NVGL_ATTRIB_TYPE

void APIENTRY Attrib4ub(GLuint i, GLubyte x, GLubyte y, GLubyte z, GLubyte w) {
    // The byte forms stay outside the macro because they exist with four components only and are
    // scaled.
    GLubyte v[4] = {x, y, z, w};
    AttribUb(i, v);
}
void APIENTRY Attrib4ubv(GLuint i, const GLubyte* v) {
    AttribUb(i, v);
}

// ---- Conventional commands of the narrow aliases -----------------------------------------
// They fill the whole register as the aliasing table says: (x, y, z, 1), (r, g, b, 1),
// (f, 0, 0, 1). Integer forms convert as the GL does for colours and normals (Signed is the
// core's, shared with glNormal3*).

template <class T> float Unsigned(T c) {
    // The largest value of the type maps to 1 and zero to 0, so a GLubyte of 51 gives 0.2.
    return static_cast<float>(c) / static_cast<float>(std::numeric_limits<T>::max());
}
// A plain overload is preferred to the template for GLuint. It divides in double because a float
// cannot hold 4294967295 exactly.
inline float Unsigned(GLuint c) {
    return static_cast<float>(c / 4294967295.0);
}

void SecondaryColor(GLfloat r, GLfloat g, GLfloat b) {
    // The conventional value feeds the host's own secondary colour, and the generic one is where
    // CurrentAttrib looks for attribute 4. Both must be written, or the two would disagree.
    Procs().SecondaryColor3fEXT(r, g, b);
    Procs().VertexAttrib4fARB(4, r, g, b, 1);
}
void FogCoord(GLfloat f) {
    Procs().FogCoordfEXT(f);
    Procs().VertexAttrib4fARB(5, f, 0, 0, 1);
}

// The conversion is a parameter so that a single body serves the eight types. Only the pointer
// form can be handed null, so only that one checks for it.
#define NVGL_SECONDARY(suffix, T, conv)                                                            \
    void APIENTRY SecondaryColor3##suffix(T r, T g, T b) {                                         \
        SecondaryColor(conv(r), conv(g), conv(b));                                                 \
    }                                                                                              \
    void APIENTRY SecondaryColor3##suffix##v(const T* v) {                                         \
        if (!v)                                                                                    \
            return void(RefusedWith(GL_INVALID_VALUE));                                            \
        SecondaryColor(conv(v[0]), conv(v[1]), conv(v[2]));                                        \
    }
// Floats and doubles pass through without scaling or clamping. These two exist just to give the
// macro a conversion to name.
inline float Same(GLfloat v) {
    return v;
}
inline float Narrow(GLdouble v) {
    return static_cast<float>(v);
}
NVGL_SECONDARY(b, GLbyte, Signed)
NVGL_SECONDARY(s, GLshort, Signed)
NVGL_SECONDARY(i, GLint, Signed)
NVGL_SECONDARY(ub, GLubyte, Unsigned)
NVGL_SECONDARY(us, GLushort, Unsigned)
NVGL_SECONDARY(ui, GLuint, Unsigned)
NVGL_SECONDARY(f, GLfloat, Same)
NVGL_SECONDARY(d, GLdouble, Narrow)
#undef NVGL_SECONDARY

void APIENTRY FogCoordfFn(GLfloat f) {
    FogCoord(f);
}
void APIENTRY FogCoordfvFn(const GLfloat* f) {
    if (!f)
        return void(RefusedWith(GL_INVALID_VALUE));
    FogCoord(f[0]);
}
void APIENTRY FogCoorddFn(GLdouble f) {
    FogCoord(static_cast<float>(f));
}
void APIENTRY FogCoorddvFn(const GLdouble* f) {
    if (!f)
        return void(RefusedWith(GL_INVALID_VALUE));
    FogCoord(static_cast<float>(f[0]));
}

// An entry point as the table offers it: nothing at all where no context runs the emulation
// (none current, or one whose host has the extension itself), as the GL does with no context.
template <auto F> struct Offered;
// The partial specialisation takes the return and argument types from the function itself, so the
// wrapper has exactly the signature the application calls through.
template <class R, class... A, R(APIENTRY* F)(A...)> struct Offered<F> {
    static R APIENTRY Call(A... a) noexcept {
        // The test is made on each call and not when the address is looked up, since a pointer may
        // be kept and used after another context becomes current. R() gives GL_FALSE for a
        // GLboolean and nothing for void.
        if (!EmulatingVertexProgram())
            return R();
        return OutOfMemoryGuard<F>::Call(a...);
    }
};

// The wrapper's address goes into the table and not the function's own, so calls from outside pass
// the context test and the memory guard first.
#define NVGL_ENTRY(name, fn)                                                                       \
    { name, reinterpret_cast<void*>(&Offered<&fn>::Call) }
// The names are built from the type suffix and must match the functions of NVGL_ATTRIB_TYPE: s
// gives glVertexAttrib1sNV and, for the pointer form, glVertexAttrib1svNV.
#define NVGL_ATTRIB_ENTRIES(suffix)                                                                \
    NVGL_ENTRY("glVertexAttrib1" #suffix "NV", Attrib1##suffix),                                   \
        NVGL_ENTRY("glVertexAttrib2" #suffix "NV", Attrib2##suffix),                               \
        NVGL_ENTRY("glVertexAttrib3" #suffix "NV", Attrib3##suffix),                               \
        NVGL_ENTRY("glVertexAttrib4" #suffix "NV", Attrib4##suffix),                               \
        NVGL_ENTRY("glVertexAttrib1" #suffix "vNV", Attrib1##suffix##v),                           \
        NVGL_ENTRY("glVertexAttrib2" #suffix "vNV", Attrib2##suffix##v),                           \
        NVGL_ENTRY("glVertexAttrib3" #suffix "vNV", Attrib3##suffix##v),                           \
        NVGL_ENTRY("glVertexAttrib4" #suffix "vNV", Attrib4##suffix##v),                           \
        NVGL_ENTRY("glVertexAttribs1" #suffix "vNV", Attribs1##suffix##v),                         \
        NVGL_ENTRY("glVertexAttribs2" #suffix "vNV", Attribs2##suffix##v),                         \
        NVGL_ENTRY("glVertexAttribs3" #suffix "vNV", Attribs3##suffix##v),                         \
        NVGL_ENTRY("glVertexAttribs4" #suffix "vNV", Attribs4##suffix##v)

// An entry point can be reached only if it is listed here. The secondary colour and fog functions
// appear twice, under the EXT name and the core name, and both lead to the same code.
const ProcEntry kEntries[] = {
    NVGL_ENTRY("glBindProgramNV", BindProgram),
    NVGL_ENTRY("glDeleteProgramsNV", DeletePrograms),
    NVGL_ENTRY("glExecuteProgramNV", ExecuteProgram),
    NVGL_ENTRY("glGenProgramsNV", GenPrograms),
    NVGL_ENTRY("glAreProgramsResidentNV", AreProgramsResident),
    NVGL_ENTRY("glRequestResidentProgramsNV", RequestResidentPrograms),
    NVGL_ENTRY("glGetProgramParameterfvNV", GetProgramParameterfv),
    NVGL_ENTRY("glGetProgramParameterdvNV", GetProgramParameterdv),
    NVGL_ENTRY("glGetProgramivNV", GetProgramiv),
    NVGL_ENTRY("glGetProgramStringNV", GetProgramString),
    NVGL_ENTRY("glGetTrackMatrixivNV", GetTrackMatrixiv),
    NVGL_ENTRY("glGetVertexAttribdvNV", GetVertexAttribdv),
    NVGL_ENTRY("glGetVertexAttribfvNV", GetVertexAttribfv),
    NVGL_ENTRY("glGetVertexAttribivNV", GetVertexAttribiv),
    NVGL_ENTRY("glGetVertexAttribPointervNV", GetVertexAttribPointerv),
    NVGL_ENTRY("glIsProgramNV", IsProgram),
    NVGL_ENTRY("glLoadProgramNV", LoadProgram),
    NVGL_ENTRY("glProgramParameter4fNV", ProgramParameter4f),
    NVGL_ENTRY("glProgramParameter4dNV", ProgramParameter4d),
    NVGL_ENTRY("glProgramParameter4fvNV", ProgramParameter4fv),
    NVGL_ENTRY("glProgramParameter4dvNV", ProgramParameter4dv),
    NVGL_ENTRY("glProgramParameters4fvNV", ProgramParameters4fv),
    NVGL_ENTRY("glProgramParameters4dvNV", ProgramParameters4dv),
    NVGL_ENTRY("glTrackMatrixNV", TrackMatrix),
    NVGL_ENTRY("glVertexAttribPointerNV", VertexAttribPointer),
    NVGL_ATTRIB_ENTRIES(s),
    NVGL_ATTRIB_ENTRIES(f),
    NVGL_ATTRIB_ENTRIES(d),
    NVGL_ENTRY("glVertexAttrib4ubNV", Attrib4ub),
    NVGL_ENTRY("glVertexAttrib4ubvNV", Attrib4ubv),
    NVGL_ENTRY("glVertexAttribs4ubvNV", AttribsUbv),
#define NVGL_SECONDARY_ENTRIES(suffix)                                                             \
    NVGL_ENTRY("glSecondaryColor3" #suffix "EXT", SecondaryColor3##suffix),                        \
        NVGL_ENTRY("glSecondaryColor3" #suffix "vEXT", SecondaryColor3##suffix##v),                \
        NVGL_ENTRY("glSecondaryColor3" #suffix, SecondaryColor3##suffix),                          \
        NVGL_ENTRY("glSecondaryColor3" #suffix "v", SecondaryColor3##suffix##v)
    NVGL_SECONDARY_ENTRIES(b),
    NVGL_SECONDARY_ENTRIES(s),
    NVGL_SECONDARY_ENTRIES(i),
    NVGL_SECONDARY_ENTRIES(ub),
    NVGL_SECONDARY_ENTRIES(us),
    NVGL_SECONDARY_ENTRIES(ui),
    NVGL_SECONDARY_ENTRIES(f),
    NVGL_SECONDARY_ENTRIES(d),
#undef NVGL_SECONDARY_ENTRIES
    NVGL_ENTRY("glFogCoordfEXT", FogCoordfFn),
    NVGL_ENTRY("glFogCoordfvEXT", FogCoordfvFn),
    NVGL_ENTRY("glFogCoorddEXT", FogCoorddFn),
    NVGL_ENTRY("glFogCoorddvEXT", FogCoorddvFn),
    NVGL_ENTRY("glFogCoordf", FogCoordfFn),
    NVGL_ENTRY("glFogCoordfv", FogCoordfvFn),
    NVGL_ENTRY("glFogCoordd", FogCoorddFn),
    NVGL_ENTRY("glFogCoorddv", FogCoorddvFn),
};

} // namespace

void Normal(State&, GLfloat x, GLfloat y, GLfloat z) {
    // Fills the register of attribute 2 as (x, y, z, 1), as SecondaryColor and FogCoord do for
    // theirs, but leaves the host's conventional normal to the caller.
    Procs().VertexAttrib4fARB(2, x, y, z, 1);
}

void SetAttribute(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    // Index 0 emits a vertex here too, so a caller that sets several attributes must leave it
    // until last.
    SetAttrib(index, x, y, z, w);
}

void CurrentAttribute(GLuint index, GLfloat out[4]) {
    // The index must be 1 to 15, as for CurrentAttrib, which does not check it; out has to hold
    // four floats.
    CurrentAttrib(index, out);
}

void* GetProcAddress(const char* name) {
    // Qualified: the stage's own Find (a program by id) hides the core's.
    return nvgl::Find(kEntries, name);
}

} // namespace nvgl::vp
