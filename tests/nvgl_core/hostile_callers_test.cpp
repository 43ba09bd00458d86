// Every NV entry point with the arguments a careless or hostile caller passes: null pointers,
// negative and huge counts, names never made, enums of nothing. Each call of the table gives
// the error the extension names (or none) and changes nothing: neither the context's state nor
// what the caller's pointers point at. The same table runs alone, between glBegin and glEnd,
// compiled into a list, with no context current and after the context was destroyed.
#include "support/nvgl_context.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace nvgl_test {
namespace {

// The entry points by name and type, each fetched as the program fetches it.
#define NV_ATTRIB_CALLS(X, T, S, s)                                                                \
    X(PFNGLVERTEXATTRIB1##S##NVPROC, VertexAttrib1##s, "glVertexAttrib1" #s "NV")                  \
    X(PFNGLVERTEXATTRIB2##S##NVPROC, VertexAttrib2##s, "glVertexAttrib2" #s "NV")                  \
    X(PFNGLVERTEXATTRIB3##S##NVPROC, VertexAttrib3##s, "glVertexAttrib3" #s "NV")                  \
    X(PFNGLVERTEXATTRIB4##S##NVPROC, VertexAttrib4##s, "glVertexAttrib4" #s "NV")                  \
    X(PFNGLVERTEXATTRIB1##S##VNVPROC, VertexAttrib1##s##v, "glVertexAttrib1" #s "vNV")             \
    X(PFNGLVERTEXATTRIB2##S##VNVPROC, VertexAttrib2##s##v, "glVertexAttrib2" #s "vNV")             \
    X(PFNGLVERTEXATTRIB3##S##VNVPROC, VertexAttrib3##s##v, "glVertexAttrib3" #s "vNV")             \
    X(PFNGLVERTEXATTRIB4##S##VNVPROC, VertexAttrib4##s##v, "glVertexAttrib4" #s "vNV")             \
    X(PFNGLVERTEXATTRIBS1##S##VNVPROC, VertexAttribs1##s##v, "glVertexAttribs1" #s "vNV")          \
    X(PFNGLVERTEXATTRIBS2##S##VNVPROC, VertexAttribs2##s##v, "glVertexAttribs2" #s "vNV")          \
    X(PFNGLVERTEXATTRIBS3##S##VNVPROC, VertexAttribs3##s##v, "glVertexAttribs3" #s "vNV")          \
    X(PFNGLVERTEXATTRIBS4##S##VNVPROC, VertexAttribs4##s##v, "glVertexAttribs4" #s "vNV")

// One row per entry point: its pointer type, the field of Api that holds it and the name it is
// fetched by. Api expands the list twice, once to declare the fields and once to load them, so a
// row added here is declared and fetched together. A nested row set such as NV_ATTRIB_CALLS(X,
// GLshort, S, s) adds twelve more, the first being VertexAttrib1s fetched as "glVertexAttrib1sNV".
#define NV_CALLS(X)                                                                                \
    X(PFNGLCOMBINERPARAMETERFVNVPROC, CombinerParameterfv, "glCombinerParameterfvNV")              \
    X(PFNGLCOMBINERPARAMETERIVNVPROC, CombinerParameteriv, "glCombinerParameterivNV")              \
    X(PFNGLCOMBINERPARAMETERFNVPROC, CombinerParameterf, "glCombinerParameterfNV")                 \
    X(PFNGLCOMBINERPARAMETERINVPROC, CombinerParameteri, "glCombinerParameteriNV")                 \
    X(PFNGLCOMBINERINPUTNVPROC, CombinerInput, "glCombinerInputNV")                                \
    X(PFNGLCOMBINEROUTPUTNVPROC, CombinerOutput, "glCombinerOutputNV")                             \
    X(PFNGLFINALCOMBINERINPUTNVPROC, FinalCombinerInput, "glFinalCombinerInputNV")                 \
    X(PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC, GetCombinerInputfv,                                  \
      "glGetCombinerInputParameterfvNV")                                                           \
    X(PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC, GetCombinerInputiv,                                  \
      "glGetCombinerInputParameterivNV")                                                           \
    X(PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC, GetCombinerOutputfv,                                \
      "glGetCombinerOutputParameterfvNV")                                                          \
    X(PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC, GetCombinerOutputiv,                                \
      "glGetCombinerOutputParameterivNV")                                                          \
    X(PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC, GetFinalCombinerInputfv,                        \
      "glGetFinalCombinerInputParameterfvNV")                                                      \
    X(PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC, GetFinalCombinerInputiv,                        \
      "glGetFinalCombinerInputParameterivNV")                                                      \
    X(PFNGLCOMBINERSTAGEPARAMETERFVNVPROC, CombinerStageParameterfv,                               \
      "glCombinerStageParameterfvNV")                                                              \
    X(PFNGLGETCOMBINERSTAGEPARAMETERFVNVPROC, GetCombinerStageParameterfv,                         \
      "glGetCombinerStageParameterfvNV")                                                           \
    X(PFNGLAREPROGRAMSRESIDENTNVPROC, AreProgramsResident, "glAreProgramsResidentNV")              \
    X(PFNGLBINDPROGRAMNVPROC, BindProgram, "glBindProgramNV")                                      \
    X(PFNGLDELETEPROGRAMSNVPROC, DeletePrograms, "glDeleteProgramsNV")                             \
    X(PFNGLEXECUTEPROGRAMNVPROC, ExecuteProgram, "glExecuteProgramNV")                             \
    X(PFNGLGENPROGRAMSNVPROC, GenPrograms, "glGenProgramsNV")                                      \
    X(PFNGLGETPROGRAMPARAMETERDVNVPROC, GetProgramParameterdv, "glGetProgramParameterdvNV")        \
    X(PFNGLGETPROGRAMPARAMETERFVNVPROC, GetProgramParameterfv, "glGetProgramParameterfvNV")        \
    X(PFNGLGETPROGRAMIVNVPROC, GetProgramiv, "glGetProgramivNV")                                   \
    X(PFNGLGETPROGRAMSTRINGNVPROC, GetProgramString, "glGetProgramStringNV")                       \
    X(PFNGLGETTRACKMATRIXIVNVPROC, GetTrackMatrixiv, "glGetTrackMatrixivNV")                       \
    X(PFNGLGETVERTEXATTRIBDVNVPROC, GetVertexAttribdv, "glGetVertexAttribdvNV")                    \
    X(PFNGLGETVERTEXATTRIBFVNVPROC, GetVertexAttribfv, "glGetVertexAttribfvNV")                    \
    X(PFNGLGETVERTEXATTRIBIVNVPROC, GetVertexAttribiv, "glGetVertexAttribivNV")                    \
    X(PFNGLGETVERTEXATTRIBPOINTERVNVPROC, GetVertexAttribPointerv, "glGetVertexAttribPointervNV")  \
    X(PFNGLISPROGRAMNVPROC, IsProgram, "glIsProgramNV")                                            \
    X(PFNGLLOADPROGRAMNVPROC, LoadProgram, "glLoadProgramNV")                                      \
    X(PFNGLPROGRAMPARAMETER4DNVPROC, ProgramParameter4d, "glProgramParameter4dNV")                 \
    X(PFNGLPROGRAMPARAMETER4DVNVPROC, ProgramParameter4dv, "glProgramParameter4dvNV")              \
    X(PFNGLPROGRAMPARAMETER4FNVPROC, ProgramParameter4f, "glProgramParameter4fNV")                 \
    X(PFNGLPROGRAMPARAMETER4FVNVPROC, ProgramParameter4fv, "glProgramParameter4fvNV")              \
    X(PFNGLPROGRAMPARAMETERS4DVNVPROC, ProgramParameters4dv, "glProgramParameters4dvNV")           \
    X(PFNGLPROGRAMPARAMETERS4FVNVPROC, ProgramParameters4fv, "glProgramParameters4fvNV")           \
    X(PFNGLREQUESTRESIDENTPROGRAMSNVPROC, RequestResidentPrograms, "glRequestResidentProgramsNV")  \
    X(PFNGLTRACKMATRIXNVPROC, TrackMatrix, "glTrackMatrixNV")                                      \
    X(PFNGLVERTEXATTRIBPOINTERNVPROC, VertexAttribPointer, "glVertexAttribPointerNV")              \
    NV_ATTRIB_CALLS(X, GLshort, S, s)                                                              \
    NV_ATTRIB_CALLS(X, GLfloat, F, f)                                                              \
    NV_ATTRIB_CALLS(X, GLdouble, D, d)                                                             \
    X(PFNGLVERTEXATTRIB4UBNVPROC, VertexAttrib4ub, "glVertexAttrib4ubNV")                          \
    X(PFNGLVERTEXATTRIB4UBVNVPROC, VertexAttrib4ubv, "glVertexAttrib4ubvNV")                       \
    X(PFNGLVERTEXATTRIBS4UBVNVPROC, VertexAttribs4ubv, "glVertexAttribs4ubvNV")                    \
    X(PFNGLSECONDARYCOLOR3FVEXTPROC, SecondaryColor3fv, "glSecondaryColor3fvEXT")                  \
    X(PFNGLFOGCOORDFVEXTPROC, FogCoordfv, "glFogCoordfvEXT")                                       \
    X(PFNGLVERTEXARRAYRANGENVPROC, VertexArrayRange, "glVertexArrayRangeNV")                       \
    X(PFNGLFLUSHVERTEXARRAYRANGENVPROC, FlushVertexArrayRange, "glFlushVertexArrayRangeNV")        \
    X(PFNGLXALLOCATEMEMORYNVPROC, AllocateMemory, "wglAllocateMemoryNV")                           \
    X(PFNGLXFREEMEMORYNVPROC, FreeMemory, "wglFreeMemoryNV")                                       \
    X(PFNGLGENFENCESNVPROC, GenFences, "glGenFencesNV")                                            \
    X(PFNGLDELETEFENCESNVPROC, DeleteFences, "glDeleteFencesNV")                                   \
    X(PFNGLSETFENCENVPROC, SetFence, "glSetFenceNV")                                               \
    X(PFNGLTESTFENCENVPROC, TestFence, "glTestFenceNV")                                            \
    X(PFNGLFINISHFENCENVPROC, FinishFence, "glFinishFenceNV")                                      \
    X(PFNGLISFENCENVPROC, IsFence, "glIsFenceNV")                                                  \
    X(PFNGLGETFENCEIVNVPROC, GetFenceiv, "glGetFenceivNV")

// The fetched pointers of one context. The fields stay null until Load succeeds, and the cases
// call through them without checking, so a test must see Load return null before it runs a case.
// The tables take an Api as an argument, which lets the destroyed-context test run the same cases
// through pointers fetched from another context.
struct Api {
#define NV_FIELD(type, field, name) type field = nullptr;
    NV_CALLS(NV_FIELD)
#undef NV_FIELD

    // The name of the first entry point the context does not offer, or null.
    const char* Load() {
// The `return` leaves Load itself, not just the macro: the first name that cannot be fetched ends
// the loading, and the fields of the rows after it stay null. The reinterpret_cast gives the
// generic address its real signature, so the type in the row has to match the command.
#define NV_LOAD(type, field, name)                                                                 \
    field = reinterpret_cast<type>(nvgl::GetProcAddress(name));                                    \
    if (field == nullptr)                                                                          \
        return name;
        NV_CALLS(NV_LOAD)
#undef NV_LOAD
        return nullptr;
    }
};

// Everything a call may write through its pointers, filled with a pattern before each call.
struct Out {
    // The arrays are larger than the answers the cases ask for. A vector query returns up to four
    // values and the largest request for names is three, so a command that writes a few elements
    // too many still lands in this struct, where the comparison finds it.
    GLfloat f[8];
    GLdouble d[8];
    GLint i[8];
    GLuint ids[8];
    // Room for the program text that the string query of ValidCases asks for: kStateText is 28
    // bytes long without its terminator.
    GLubyte text[256];
    GLboolean residences[8];
    GLvoid* pointer[2];

    // Fills the object byte by byte, whatever the member types are. The pattern is neither zero
    // nor a plausible answer, so a command that stores 0 or GL_FALSE is noticed just as one that
    // stores a real value.
    void Fill() { std::memset(this, 0xA5, sizeof *this); }
    // Compares the raw bytes with a freshly filled object, so one changed byte in any member is
    // enough. It has meaning only after Fill: an Out that was declared and not filled holds
    // indeterminate bytes.
    bool Untouched() const {
        Out pattern;
        pattern.Fill();
        return std::memcmp(this, &pattern, sizeof *this) == 0;
    }
};

// How a list being compiled takes the command: kept for the call (its errors then), or run
// at once (the commands lists never hold, and the queries).
enum class InList { kept, immediate };
// Whether the command may come between glBegin and glEnd (the vertex attribute commands).
enum class InBeginEnd { refused, allowed };

// One row of the table. The error is the one expected when the call is made alone in the test's
// context; the other tests derive their own expectation from it and from `list` and `inside`. Rows
// are built as aggregates, so the order of the members matters, and a row that leaves out the last
// one is refused between glBegin and glEnd.
struct Case {
    std::string what;
    // Takes the Api and the Out at the time of the call, so one row can run many times, against
    // different contexts and with fresh output memory each time. A row outlives the function that
    // built it; what it captures has to be a value or a pointer to static data.
    std::function<GLint(const Api&, Out&)> call; // what a call returns, or 0
    GLenum error;
    InList list;
    InBeginEnd inside = InBeginEnd::refused;
};

constexpr GLuint kVertexProgram = 1; // loaded, bound
constexpr GLuint kStateProgram = 2;  // loaded; writes c[0], which is tracked
// Relies on the names handed out by glGenProgramsNV: after 1 and 2 are taken by loading, the next
// free one is expected to be 3. SetState checks that, because the rows for a generated but
// unloaded program use this constant and not the name returned.
constexpr GLuint kGenerated = 3;     // generated, never loaded
// This name and the next are also used in kNeverIds, so neither may be created by SetState.
// Snapshot looks up both as fences, which shows whether a refused call made one.
constexpr GLuint kNever = 4242;      // never generated
constexpr GLenum kNoEnum = 0x7FFF;
// The four leading values are set and the rest are zero. The 64 elements cover each accepted count
// in the tables, the longest being three groups of four; a huge count that was not refused first
// would read far past the end.
const GLfloat kFloats[64] = {0.5f, 0.25f, 0.125f, 1.0f};
const GLdouble kDoubles[64] = {0.5, 0.25, 0.125, 1.0};
const GLshort kShorts[64] = {1, 2, 3, 4};
const GLubyte kBytes[64] = {10, 20, 30, 40};
const GLuint kNeverIds[2] = {kNever, kNever + 1};
// Set by its number without being generated first, and then finished, so its status is settled
// before any snapshot is taken. Rows that need a valid fence, to test a bad condition, name or
// pointer, use this one.
constexpr GLuint kFence = 9;      // set and finished
constexpr GLuint kUnsetFence = 1; // generated, never set
// Length in bytes of the range SetState declares. The buffer is twice as long: the first half is
// the range of the tests, the second half serves the call in ValidCases that would move the range,
// so such a move shows as a different pointer.
constexpr GLsizei kRangeLength = 64;
alignas(32) GLubyte rangeMemory[2 * kRangeLength]; // the range, enabled

// Loads pass `sizeof - 1` as the length, which leaves out the terminating zero. The text is well
// formed, so a refused load in the table is refused for its target, name, length or pointer and
// not for its syntax.
constexpr char kVertexText[] = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[4];\nEND";
// The one instruction writes c[0]. SetState tracks a matrix in c[0] to c[3], so running this
// program is an error until the tracking is switched off.
constexpr char kStateText[] = "!!VSP1.0\nMOV c[0], v[0];\nEND";

// The program commands take unsigned bytes while string literals are plain char; the cast changes
// the type and leaves the bytes alone.
const GLubyte* Text(const char* s) {
    return reinterpret_cast<const GLubyte*>(s);
}

// The vertex attribute commands' rows, for one component type.
template <class T, class Fns>
void AttribCases(std::vector<Case>& cases, const char* type, Fns fns, const T* values) {
    const std::string t = type;
    // Adapts a command without a result to the signature of Case by returning 0. The rows it adds
    // are run at once inside a list and are allowed between glBegin and glEnd, so their own error
    // is expected there and not the general GL_INVALID_OPERATION.
    auto add = [&](std::string what, std::function<void(const Api&)> call, GLenum error) {
        cases.push_back({std::move(what),
                         [call](const Api& a, Out&) {
                             call(a);
                             return 0;
                         },
                         error, InList::immediate, InBeginEnd::allowed});
    };
    // Eleven rows for each component count, so 44 for each type. The lambdas copy `fns`, `n` and
    // the pointer `values`; the arrays passed in are static, so the pointers are still good when
    // the rows run.
    for (int n = 1; n <= 4; ++n) {
        const std::string size = std::to_string(n);
        // The attributes are numbered 0 to 15, so 16 is the first index refused. The scalar form
        // has no pointer to get wrong, which leaves the index as its one bad argument.
        add(
            "glVertexAttrib" + size + t + "NV index 16",
            [=](const Api& a) { fns.scalar(a, n, 16, values); }, GL_INVALID_VALUE);
        add(
            "glVertexAttrib" + size + t + "NV index UINT_MAX",
            [=](const Api& a) { fns.scalar(a, n, UINT_MAX, values); }, GL_INVALID_VALUE);
        add(
            "glVertexAttrib" + size + t + "vNV index 16",
            [=](const Api& a) { fns.vector(a, n, 16, values); }, GL_INVALID_VALUE);
        // The `{}` becomes a null `const T*`. The index is valid here, so the error can come only
        // from the pointer.
        add(
            "glVertexAttrib" + size + t + "vNV null",
            [=](const Api& a) { fns.vector(a, n, 1, {}); }, GL_INVALID_VALUE);
        add(
            "glVertexAttribs" + size + t + "vNV count -1",
            [=](const Api& a) { fns.many(a, n, 1, -1, values); }, GL_INVALID_VALUE);
        add(
            "glVertexAttribs" + size + t + "vNV count INT_MIN",
            [=](const Api& a) { fns.many(a, n, 1, INT_MIN, values); }, GL_INVALID_VALUE);
        // Index 15 is valid by itself, but two attributes from there would reach 16. The check has
        // to look at the end of the run: 15 + 2 = 17, more than the 16 there are.
        add(
            "glVertexAttribs" + size + t + "vNV past index 15",
            [=](const Api& a) { fns.many(a, n, 15, 2, values); }, GL_INVALID_VALUE);
        // The index is 0 and the pointer is good, so the count alone has to be refused, and before
        // the loop over the values starts: the arrays hold 64 elements.
        add(
            "glVertexAttribs" + size + t + "vNV count INT_MAX",
            [=](const Api& a) { fns.many(a, n, 0, INT_MAX, values); }, GL_INVALID_VALUE);
        // With a count of 1 the sum of index and count wraps to 0 in 32-bit unsigned arithmetic. A
        // range check on the sum alone would let this through, so the index has to be checked by
        // itself as well.
        add(
            "glVertexAttribs" + size + t + "vNV index UINT_MAX",
            [=](const Api& a) { fns.many(a, n, UINT_MAX, 1, values); }, GL_INVALID_VALUE);
        add(
            "glVertexAttribs" + size + t + "vNV null",
            [=](const Api& a) { fns.many(a, n, 1, 1, {}); }, GL_INVALID_VALUE);
        // The counterpart of the row before: with a count of zero there is nothing to read, so the
        // null pointer is no error. A null check made before looking at the count would break this
        // row.
        add(
            "glVertexAttribs" + size + t + "vNV none, null",
            [=](const Api& a) { fns.many(a, n, 1, 0, {}); }, GL_NO_ERROR);
    }
}

// Calls the attribute command of n components of one type.
#define NV_ATTRIB_FNS(T, s, Name)                                                                  \
    struct Name {                                                                                  \
        void scalar(const Api& a, int n, GLuint i, const T* v) const {                             \
            if (n == 1)                                                                            \
                a.VertexAttrib1##s(i, v[0]);                                                       \
            if (n == 2)                                                                            \
                a.VertexAttrib2##s(i, v[0], v[1]);                                                 \
            if (n == 3)                                                                            \
                a.VertexAttrib3##s(i, v[0], v[1], v[2]);                                           \
            if (n == 4)                                                                            \
                a.VertexAttrib4##s(i, v[0], v[1], v[2], v[3]);                                     \
        }                                                                                          \
        void vector(const Api& a, int n, GLuint i, const T* v) const {                             \
            (n == 1   ? a.VertexAttrib1##s##v                                                      \
             : n == 2 ? a.VertexAttrib2##s##v                                                      \
             : n == 3 ? a.VertexAttrib3##s##v                                                      \
                      : a.VertexAttrib4##s##v)(i, v);                                              \
        }                                                                                          \
        void many(const Api& a, int n, GLuint i, GLsizei count, const T* v) const {                \
            (n == 1   ? a.VertexAttribs1##s##v                                                     \
             : n == 2 ? a.VertexAttribs2##s##v                                                     \
             : n == 3 ? a.VertexAttribs3##s##v                                                     \
                      : a.VertexAttribs4##s##v)(i, count, v);                                      \
        }                                                                                          \
    };
// One caller per component type, with the same three methods, so AttribCases can be written once.
// The unsigned byte commands exist here with four components only and get rows of their own
// further down.
NV_ATTRIB_FNS(GLshort, s, ShortAttribs)
NV_ATTRIB_FNS(GLfloat, f, FloatAttribs)
NV_ATTRIB_FNS(GLdouble, d, DoubleAttribs)
#undef NV_ATTRIB_FNS

std::vector<Case> Cases() {
    using L = InList;
    // The order of the rows has no meaning for the results: each one is expected to leave the
    // state as it found it, and ForEachCase sets the context up again after a row that did not.
    std::vector<Case> c;
    // A row for a command that returns nothing.
    auto add = [&c](std::string what, std::function<void(const Api&, Out&)> call, GLenum error,
                    InList list) {
        // The inner lambda drops into the `call` slot of Case and returns 0, so the tests can
        // require a result of 0 from every row, whether the command returns something or not.
        // `inside` is left at its default, refused.
        c.push_back({std::move(what),
                     [call](const Api& a, Out& o) {
                         call(a, o);
                         return 0;
                     },
                     error, list});
    };
    // A stage count or an enum passed as a float has to be checked before it is converted:
    // converting a NaN, an infinity or 1e30 to an integer type is undefined in C++.
    const GLfloat nan = std::numeric_limits<float>::quiet_NaN();
    const GLfloat inf = std::numeric_limits<float>::infinity();

    // ---- GL_NV_register_combiners ----
    for (GLfloat v : {0.0f, 9.0f, -1.0f, nan, inf, -inf, 1e30f}) {
        // The accepted counts run from 1 to 8, so 0 and 9 are the nearest values on either side.
        // The command gets the address of the closure's own copy of `v`, which lives as long as
        // the row does.
        add(
            "glCombinerParameterfvNV stages " + std::to_string(v),
            [v](const Api& a, Out&) { a.CombinerParameterfv(GL_NUM_GENERAL_COMBINERS_NV, &v); },
            GL_INVALID_VALUE, L::kept);
        add(
            "glCombinerParameterfNV stages " + std::to_string(v),
            [v](const Api& a, Out&) { a.CombinerParameterf(GL_NUM_GENERAL_COMBINERS_NV, v); },
            GL_INVALID_VALUE, L::kept);
    }
    // The same limits through the integer forms, with the two extremes of the type added. SetState
    // sets the count to 3, so a value that slipped through, even if clamped to 1 or 8, would show
    // in the snapshot.
    for (GLint v : {0, 9, -1, INT_MIN, INT_MAX}) {
        add(
            "glCombinerParameterivNV stages " + std::to_string(v),
            [v](const Api& a, Out&) { a.CombinerParameteriv(GL_NUM_GENERAL_COMBINERS_NV, &v); },
            GL_INVALID_VALUE, L::kept);
        add(
            "glCombinerParameteriNV stages " + std::to_string(v),
            [v](const Api& a, Out&) { a.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, v); },
            GL_INVALID_VALUE, L::kept);
    }
    add(
        "glCombinerParameterfvNV no such name",
        [](const Api& a, Out&) { a.CombinerParameterfv(kNoEnum, kFloats); }, GL_INVALID_ENUM,
        L::kept);
    // GL_COMBINER0_NV is a real enum of the extension, but it names a stage and not a parameter.
    // The row shows that being known somewhere is not enough.
    add(
        "glCombinerParameterivNV no such name",
        [](const Api& a, Out&) {
            // Four values, so a command that took the name for a colour would still read memory
            // that is there. The array lives only for the duration of the call, which matters when
            // the row is compiled into a list and the list is called later.
            const GLint v[4] = {1, 1, 1, 1};
            a.CombinerParameteriv(GL_COMBINER0_NV, v);
        },
        GL_INVALID_ENUM, L::kept);
    // A colour needs four values, and the scalar forms carry one. The name is valid for the vector
    // forms, so this has to be refused by the form of the command and not by the name alone.
    add(
        "glCombinerParameterfNV a colour",
        [](const Api& a, Out&) { a.CombinerParameterf(GL_CONSTANT_COLOR0_NV, 1); }, GL_INVALID_ENUM,
        L::kept);
    add(
        "glCombinerParameteriNV a colour",
        [](const Api& a, Out&) { a.CombinerParameteri(GL_CONSTANT_COLOR1_NV, 1); }, GL_INVALID_ENUM,
        L::kept);
    // For the combiner commands a null pointer is no error: the call is dropped and the colour set
    // by SetState stays. The vertex program commands below answer the same mistake with
    // GL_INVALID_VALUE.
    add(
        "glCombinerParameterfvNV null",
        [](const Api& a, Out&) { a.CombinerParameterfv(GL_CONSTANT_COLOR0_NV, nullptr); },
        GL_NO_ERROR, L::kept);
    add(
        "glCombinerParameterivNV null",
        [](const Api& a, Out&) { a.CombinerParameteriv(GL_NUM_GENERAL_COMBINERS_NV, nullptr); },
        GL_NO_ERROR, L::kept);

    struct Input {
        const char* what;
        // These are all GLenum and the rows are filled by position, so two values in the wrong
        // order would still compile. The order is that of the command's own arguments, with the
        // expected error last.
        GLenum stage, portion, variable, input, mapping, usage, error;
    };
    // The rows fall into two groups. Values the argument can never take give GL_INVALID_ENUM, such
    // as stage 8, one past the last of the eight. Values that are valid alone but not together
    // give GL_INVALID_OPERATION, such as the usage GL_RGB in the alpha portion. GL_ZERO with the
    // unsigned identity mapping serves as the harmless filler for the arguments a row does not
    // test.
    const Input inputs[] = {
        {"stage 8", GL_COMBINER0_NV + 8, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV,
         GL_RGB, GL_INVALID_ENUM},
        {"no stage", 0, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB,
         GL_INVALID_ENUM},
        {"portion BLUE", GL_COMBINER0_NV, GL_BLUE, GL_VARIABLE_A_NV, GL_ZERO,
         GL_UNSIGNED_IDENTITY_NV, GL_BLUE, GL_INVALID_ENUM},
        {"variable E", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_E_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV,
         GL_RGB, GL_INVALID_ENUM},
        {"input E_TIMES_F", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_E_TIMES_F_NV,
         GL_UNSIGNED_IDENTITY_NV, GL_RGB, GL_INVALID_ENUM},
        {"input TEXTURE31", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE31_ARB,
         GL_UNSIGNED_IDENTITY_NV, GL_RGB, GL_INVALID_ENUM},
        {"input DISCARD", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_DISCARD_NV,
         GL_UNSIGNED_IDENTITY_NV, GL_RGB, GL_INVALID_ENUM},
        {"mapping past the last", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO,
         GL_SIGNED_NEGATE_NV + 1, GL_RGB, GL_INVALID_ENUM},
        {"usage NONE", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV,
         GL_NONE, GL_INVALID_ENUM},
        {"RGB of the alpha portion", GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_ZERO,
         GL_UNSIGNED_IDENTITY_NV, GL_RGB, GL_INVALID_OPERATION},
        {"BLUE of the RGB portion", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO,
         GL_UNSIGNED_IDENTITY_NV, GL_BLUE, GL_INVALID_OPERATION},
        {"alpha of FOG", GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV,
         GL_ALPHA, GL_INVALID_OPERATION},
    };
    // The row is captured by value because `inputs` is a local array of Cases, gone by the time
    // the tests make the calls. The loops over the other local tables below copy their rows for
    // the same reason.
    for (const Input& in : inputs) {
        add(
            std::string("glCombinerInputNV ") + in.what,
            [in](const Api& a, Out&) {
                a.CombinerInput(in.stage, in.portion, in.variable, in.input, in.mapping, in.usage);
            },
            in.error, L::kept);
    }

    struct Output {
        const char* what;
        GLenum stage, portion, ab, cd, sum, scale, bias;
        // These are GLboolean and not enums, so any nonzero value counts as true. One row passes 7
        // for `cdDot` and expects the same error as GL_TRUE gives for AB.
        GLboolean abDot, cdDot;
        GLenum error;
    };
    // GL_DISCARD_NV may appear more than once, as the filler rows show, but a real register may be
    // the target of just one of the three outputs: GL_SPARE1_NV for both AB and CD is refused.
    // Scale and bias are each valid in the two "biased" rows, and only the pair is refused;
    // SetState uses a scale by two with the same bias, which is accepted.
    const Output outputs[] = {
        {"stage 8", GL_COMBINER0_NV + 8, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
         GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_INVALID_ENUM},
        {"portion BLUE", GL_COMBINER0_NV, GL_BLUE, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
         GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_INVALID_ENUM},
        {"output ZERO", GL_COMBINER0_NV, GL_RGB, GL_ZERO, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
         GL_NONE, GL_FALSE, GL_FALSE, GL_INVALID_ENUM},
        {"output CONSTANT_COLOR0", GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_CONSTANT_COLOR0_NV,
         GL_SPARE0_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_INVALID_ENUM},
        {"scale of nothing", GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
         kNoEnum, GL_NONE, GL_FALSE, GL_FALSE, GL_INVALID_ENUM},
        {"bias of nothing", GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
         GL_NONE, kNoEnum, GL_FALSE, GL_FALSE, GL_INVALID_ENUM},
        {"dot product of alphas", GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV,
         GL_DISCARD_NV, GL_NONE, GL_NONE, GL_TRUE, GL_FALSE, GL_INVALID_VALUE},
        {"dot product of alphas, CD", GL_COMBINER0_NV, GL_ALPHA, GL_DISCARD_NV, GL_SPARE1_NV,
         GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE, 7, GL_INVALID_VALUE},
        {"halved and biased", GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
         GL_SCALE_BY_ONE_HALF_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE,
         GL_INVALID_OPERATION},
        {"quadrupled and biased", GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV,
         GL_SPARE0_NV, GL_SCALE_BY_FOUR_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE,
         GL_INVALID_OPERATION},
        {"AB and CD to one register", GL_COMBINER0_NV, GL_RGB, GL_SPARE1_NV, GL_SPARE1_NV,
         GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_INVALID_OPERATION},
        {"CD and the sum to one register", GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_SPARE0_NV,
         GL_SPARE0_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_INVALID_OPERATION},
    };
    for (const Output& out : outputs) {
        add(
            std::string("glCombinerOutputNV ") + out.what,
            [out](const Api& a, Out&) {
                // The last argument, the mux flag, is GL_FALSE in every row, so it plays no part
                // in the errors expected here.
                a.CombinerOutput(out.stage, out.portion, out.ab, out.cd, out.sum, out.scale,
                                 out.bias, out.abDot, out.cdDot, GL_FALSE);
            },
            out.error, L::kept);
    }

    struct Final {
        const char* what;
        GLenum variable, input, mapping, usage, error;
    };
    // What is accepted depends on the variable. GL_RGB is fine for A but refused for G, GL_BLUE is
    // fine for G but refused for B, and GL_E_TIMES_F_NV is accepted for B, as SetState does, but
    // refused for E. Those combinations give GL_INVALID_OPERATION; a signed mapping is accepted
    // for none of the final variables and gives GL_INVALID_ENUM.
    const Final finals[] = {
        {"variable past G", GL_VARIABLE_G_NV + 1, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB,
         GL_INVALID_ENUM},
        {"a signed mapping", GL_VARIABLE_A_NV, GL_ZERO, GL_SIGNED_IDENTITY_NV, GL_RGB,
         GL_INVALID_ENUM},
        {"input of nothing", GL_VARIABLE_A_NV, kNoEnum, GL_UNSIGNED_IDENTITY_NV, GL_RGB,
         GL_INVALID_ENUM},
        {"E from E_TIMES_F", GL_VARIABLE_E_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB,
         GL_INVALID_OPERATION},
        {"G from the sum", GL_VARIABLE_G_NV, GL_SPARE0_PLUS_SECONDARY_COLOR_NV,
         GL_UNSIGNED_IDENTITY_NV, GL_BLUE, GL_INVALID_OPERATION},
        {"A from the sum", GL_VARIABLE_A_NV, GL_SPARE0_PLUS_SECONDARY_COLOR_NV,
         GL_UNSIGNED_IDENTITY_NV, GL_RGB, GL_INVALID_OPERATION},
        {"RGB of G", GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB,
         GL_INVALID_OPERATION},
        {"BLUE of B", GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_BLUE,
         GL_INVALID_OPERATION},
        {"alpha of E_TIMES_F", GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA,
         GL_INVALID_OPERATION},
    };
    for (const Final& f : finals) {
        add(
            std::string("glFinalCombinerInputNV ") + f.what,
            [f](const Api& a, Out&) {
                a.FinalCombinerInput(f.variable, f.input, f.mapping, f.usage);
            },
            f.error, L::kept);
    }

    // The queries: bad names, and null for the answer (no error, nothing written).
    add(
        "glGetCombinerInputParameterfvNV stage 8",
        [](const Api& a, Out& o) {
            // The stage is wrong but the pointer is good. A query that stored a default answer
            // before or after raising its error would disturb the pattern in `o.f`.
            a.GetCombinerInputfv(GL_COMBINER0_NV + 8, GL_RGB, GL_VARIABLE_A_NV,
                                 GL_COMBINER_INPUT_NV, o.f);
        },
        GL_INVALID_ENUM, L::immediate);
    // Variable E belongs to the final combiner. The general stages have A to D, so its enum is
    // refused here although the final combiner's query accepts it.
    add(
        "glGetCombinerInputParameterivNV variable E",
        [](const Api& a, Out& o) {
            a.GetCombinerInputiv(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_E_NV, GL_COMBINER_INPUT_NV,
                                 o.i);
        },
        GL_INVALID_ENUM, L::immediate);
    // GL_COMBINER_SCALE_NV is a parameter of a stage's output. The input query has to refuse it,
    // and the output query refuses GL_COMBINER_INPUT_NV in the same way.
    add(
        "glGetCombinerInputParameterivNV no such name",
        [](const Api& a, Out& o) {
            a.GetCombinerInputiv(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_COMBINER_SCALE_NV,
                                 o.i);
        },
        GL_INVALID_ENUM, L::immediate);
    // Every argument but the pointer is valid, so the query gets as far as having an answer and
    // must then drop it without an error.
    add(
        "glGetCombinerInputParameterfvNV null",
        [](const Api& a, Out&) {
            a.GetCombinerInputfv(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV,
                                 nullptr);
        },
        GL_NO_ERROR, L::immediate);
    add(
        "glGetCombinerOutputParameterfvNV no such name",
        [](const Api& a, Out& o) {
            a.GetCombinerOutputfv(GL_COMBINER0_NV, GL_RGB, GL_COMBINER_INPUT_NV, o.f);
        },
        GL_INVALID_ENUM, L::immediate);
    add(
        "glGetCombinerOutputParameterivNV portion BLUE",
        [](const Api& a, Out& o) {
            a.GetCombinerOutputiv(GL_COMBINER0_NV, GL_BLUE, GL_COMBINER_SCALE_NV, o.i);
        },
        GL_INVALID_ENUM, L::immediate);
    add(
        "glGetCombinerOutputParameterivNV null",
        [](const Api& a, Out&) {
            a.GetCombinerOutputiv(GL_COMBINER0_NV, GL_RGB, GL_COMBINER_SCALE_NV, nullptr);
        },
        GL_NO_ERROR, L::immediate);
    add(
        "glGetFinalCombinerInputParameterfvNV variable past G",
        [](const Api& a, Out& o) {
            a.GetFinalCombinerInputfv(GL_VARIABLE_G_NV + 1, GL_COMBINER_INPUT_NV, o.f);
        },
        GL_INVALID_ENUM, L::immediate);
    // An output parameter asked of the final combiner, which has inputs only. The name is valid
    // for the output query of the general stages, so a shared list of accepted names would not
    // catch it.
    add(
        "glGetFinalCombinerInputParameterivNV no such name",
        [](const Api& a, Out& o) {
            a.GetFinalCombinerInputiv(GL_VARIABLE_A_NV, GL_COMBINER_AB_OUTPUT_NV, o.i);
        },
        GL_INVALID_ENUM, L::immediate);
    add(
        "glGetFinalCombinerInputParameterivNV null",
        [](const Api& a, Out&) {
            a.GetFinalCombinerInputiv(GL_VARIABLE_G_NV, GL_COMBINER_INPUT_NV, nullptr);
        },
        GL_NO_ERROR, L::immediate);

    // ---- GL_NV_register_combiners2 ----
    add(
        "glCombinerStageParameterfvNV stage 8",
        [](const Api& a, Out&) {
            a.CombinerStageParameterfv(GL_COMBINER0_NV + 8, GL_CONSTANT_COLOR0_NV, kFloats);
        },
        GL_INVALID_ENUM, L::kept);
    // GL_NUM_GENERAL_COMBINERS_NV is a name that glCombinerParameterfvNV takes. The stage command
    // holds the two constant colours and nothing else.
    add(
        "glCombinerStageParameterfvNV no such name",
        [](const Api& a, Out&) {
            a.CombinerStageParameterfv(GL_COMBINER0_NV, GL_NUM_GENERAL_COMBINERS_NV, kFloats);
        },
        GL_INVALID_ENUM, L::kept);
    add(
        "glCombinerStageParameterfvNV null",
        [](const Api& a, Out&) {
            a.CombinerStageParameterfv(GL_COMBINER0_NV, GL_CONSTANT_COLOR1_NV, nullptr);
        },
        GL_NO_ERROR, L::kept);
    add(
        "glGetCombinerStageParameterfvNV stage 8",
        [](const Api& a, Out& o) {
            a.GetCombinerStageParameterfv(GL_COMBINER0_NV + 8, GL_CONSTANT_COLOR0_NV, o.f);
        },
        GL_INVALID_ENUM, L::immediate);
    // The query side of the same rule: a name that belongs to a stage's inputs is no per-stage
    // constant, and `o.f` must keep its pattern.
    add(
        "glGetCombinerStageParameterfvNV no such name",
        [](const Api& a, Out& o) {
            a.GetCombinerStageParameterfv(GL_COMBINER0_NV, GL_COMBINER_INPUT_NV, o.f);
        },
        GL_INVALID_ENUM, L::immediate);
    add(
        "glGetCombinerStageParameterfvNV null",
        [](const Api& a, Out&) {
            a.GetCombinerStageParameterfv(GL_COMBINER1_NV, GL_CONSTANT_COLOR0_NV, nullptr);
        },
        GL_NO_ERROR, L::immediate);

    // ---- GL_NV_vertex_program: program objects ----
    add(
        "glGenProgramsNV count -1", [](const Api& a, Out& o) { a.GenPrograms(-1, o.ids); },
        GL_INVALID_VALUE, L::immediate);
    add(
        "glGenProgramsNV count INT_MIN",
        [](const Api& a, Out& o) { a.GenPrograms(INT_MIN, o.ids); }, GL_INVALID_VALUE,
        L::immediate);
    // A count of 2 promises room for two names, so a null pointer is an error here. Nothing may be
    // reserved either, or later names would shift.
    add(
        "glGenProgramsNV null", [](const Api& a, Out&) { a.GenPrograms(2, nullptr); },
        GL_INVALID_VALUE, L::immediate);
    // Zero names need no room, so null is accepted. The pair with the row before fixes the order:
    // the count decides whether the pointer is looked at.
    add(
        "glGenProgramsNV none, null", [](const Api& a, Out&) { a.GenPrograms(0, nullptr); },
        GL_NO_ERROR, L::immediate);
    add(
        "glDeleteProgramsNV count -1", [](const Api& a, Out&) { a.DeletePrograms(-1, kNeverIds); },
        GL_INVALID_VALUE, L::immediate);
    add(
        "glDeleteProgramsNV null", [](const Api& a, Out&) { a.DeletePrograms(1, nullptr); },
        GL_INVALID_VALUE, L::immediate);
    // Deleting skips the name 0 and names that do not exist, with no error. UINT_MAX is included
    // as the largest name a lookup can be given.
    add(
        "glDeleteProgramsNV zero and names never made",
        [](const Api& a, Out&) {
            const GLuint ids[3] = {0, kNever, UINT_MAX};
            a.DeletePrograms(3, ids);
        },
        GL_NO_ERROR, L::immediate);
    // Added directly and not through `add`, because here the returned value is part of the
    // expectation: the tests require 0, which is GL_FALSE. No error goes with it, as asking about
    // an unknown name is allowed.
    c.push_back({"glIsProgramNV 0", [](const Api& a, Out&) { return GLint(a.IsProgram(0)); },
                 GL_NO_ERROR, L::immediate});
    // Generating a name reserves it but makes no program. It becomes one when something is loaded
    // or bound under it, so the answer has to be no.
    c.push_back({"glIsProgramNV generated, never loaded",
                 [](const Api& a, Out&) { return GLint(a.IsProgram(kGenerated)); }, GL_NO_ERROR,
                 L::immediate});
    c.push_back({"glIsProgramNV never made",
                 [](const Api& a, Out&) { return GLint(a.IsProgram(UINT_MAX)); }, GL_NO_ERROR,
                 L::immediate});
    struct Resident {
        const char* what;
        GLsizei n;
        // Only the pointer is stored in the row, so the array it points at must be static or null.
        // An array local to Cases would be gone when the call is made.
        const GLuint* ids;
        GLenum error;
    };
    static const GLuint kZero[1] = {0};
    static const GLuint kLoadedThenNever[2] = {kVertexProgram, kNever};
    static const GLuint kGeneratedOnly[1] = {kGenerated};
    // The row with two names begins with a loaded program. Its residence must not be written
    // before the second name is found to be unknown, as the output is expected untouched on any
    // error. The returned value is expected to be GL_FALSE throughout.
    const Resident residents[] = {
        {"count -1", -1, kNeverIds, GL_INVALID_VALUE},
        {"null", 1, nullptr, GL_INVALID_VALUE},
        {"id 0", 1, kZero, GL_INVALID_VALUE},
        {"a name never made after a program", 2, kLoadedThenNever, GL_INVALID_VALUE},
        {"generated, never loaded", 1, kGeneratedOnly, GL_INVALID_VALUE},
        // Refused at the first unknown name, before the count runs past the array.
        {"count INT_MAX", INT_MAX, kNeverIds, GL_INVALID_VALUE},
    };
    for (const Resident& r : residents) {
        c.push_back({std::string("glAreProgramsResidentNV ") + r.what,
                     [r](const Api& a, Out& o) {
                         return GLint(a.AreProgramsResident(r.n, r.ids, o.residences));
                     },
                     r.error, L::immediate});
    }
    add(
        "glRequestResidentProgramsNV count -1",
        [](const Api& a, Out&) { a.RequestResidentPrograms(-1, kNeverIds); }, GL_INVALID_VALUE,
        L::kept);
    add(
        "glRequestResidentProgramsNV null",
        [](const Api& a, Out&) { a.RequestResidentPrograms(1, nullptr); }, GL_INVALID_VALUE,
        L::kept);
    // Requesting residence for unknown names is accepted in silence, whereas
    // glAreProgramsResidentNV refuses the same names with GL_INVALID_VALUE.
    add(
        "glRequestResidentProgramsNV names never made",
        [](const Api& a, Out&) { a.RequestResidentPrograms(2, kNeverIds); }, GL_NO_ERROR, L::kept);
    // The target is a real one, but state programs are executed and not bound, so the bind command
    // does not accept it.
    add(
        "glBindProgramNV the state program target",
        [](const Api& a, Out&) { a.BindProgram(GL_VERTEX_STATE_PROGRAM_NV, kVertexProgram); },
        GL_INVALID_ENUM, L::kept);
    // Here the target is right and the program is of the other kind. The snapshot holds the
    // binding, so it would show if the state program had replaced kVertexProgram.
    add(
        "glBindProgramNV a state program",
        [](const Api& a, Out&) { a.BindProgram(GL_VERTEX_PROGRAM_NV, kStateProgram); },
        GL_INVALID_OPERATION, L::kept);
    add(
        "glLoadProgramNV no such target",
        [](const Api& a, Out&) {
            // The program named is loaded and bound and the text is valid. If the bad target were
            // taken for the vertex program target, the load would succeed and no error would come
            // back.
            a.LoadProgram(kNoEnum, kVertexProgram, GLsizei(sizeof kVertexText - 1),
                          Text(kVertexText));
        },
        GL_INVALID_ENUM, L::kept);
    add(
        "glLoadProgramNV id 0",
        [](const Api& a, Out&) {
            a.LoadProgram(GL_VERTEX_PROGRAM_NV, 0, GLsizei(sizeof kVertexText - 1),
                          Text(kVertexText));
        },
        GL_INVALID_VALUE, L::kept);
    // A negative length must be refused before it is turned into an unsigned size, where -1 would
    // become the largest value there is. The name is unused, so no existing program is at risk of
    // being confused with the result.
    for (GLsizei len : {-1, INT_MIN}) {
        add(
            "glLoadProgramNV length " + std::to_string(len),
            [len](const Api& a, Out&) {
                a.LoadProgram(GL_VERTEX_PROGRAM_NV, kNever, len, Text(kVertexText));
            },
            GL_INVALID_VALUE, L::kept);
    }
    // The length promises 40 bytes, so the pointer has to be checked before the text is read or
    // copied. In a compiled list this is still expected to be kept and to raise its error when the
    // list is called.
    add(
        "glLoadProgramNV null",
        [](const Api& a, Out&) { a.LoadProgram(GL_VERTEX_PROGRAM_NV, kNever, 40, nullptr); },
        GL_INVALID_VALUE, L::kept);
    // A name keeps the kind of program first loaded under it. The text is valid for the target
    // given, so what is refused is the change of kind, and the snapshot, which reads target,
    // length and text, shows that the old program is intact.
    add(
        "glLoadProgramNV a vertex program into a state program's name",
        [](const Api& a, Out&) {
            a.LoadProgram(GL_VERTEX_PROGRAM_NV, kStateProgram, GLsizei(sizeof kVertexText - 1),
                          Text(kVertexText));
        },
        GL_INVALID_OPERATION, L::kept);
    // The reverse direction, and on the program that is currently bound. Its text also has to
    // survive, byte for byte.
    add(
        "glLoadProgramNV a state program into a vertex program's name",
        [](const Api& a, Out&) {
            a.LoadProgram(GL_VERTEX_STATE_PROGRAM_NV, kVertexProgram,
                          GLsizei(sizeof kStateText - 1), Text(kStateText));
        },
        GL_INVALID_OPERATION, L::kept);
    struct Execute {
        const char* what;
        GLenum target;
        GLuint id;
        // Points at the four values that the program sees as v[0], or is null. The pointer is
        // stored as it is, so it has to refer to static data.
        const GLfloat* params;
        GLenum error;
    };
    // Two rows run the same state program and differ in the pointer. With good values the write to
    // the tracked c[0] gives GL_INVALID_OPERATION, with null the answer is GL_INVALID_VALUE: the
    // pointer is checked before the tracked registers. The unknown target gives GL_INVALID_ENUM,
    // while the vertex program target, which is known, gives GL_INVALID_OPERATION.
    const Execute executes[] = {
        {"no such target", kNoEnum, kStateProgram, kFloats, GL_INVALID_ENUM},
        {"the vertex program target", GL_VERTEX_PROGRAM_NV, kStateProgram, kFloats,
         GL_INVALID_OPERATION},
        {"a vertex program", GL_VERTEX_STATE_PROGRAM_NV, kVertexProgram, kFloats,
         GL_INVALID_OPERATION},
        {"id 0", GL_VERTEX_STATE_PROGRAM_NV, 0, kFloats, GL_INVALID_OPERATION},
        {"generated, never loaded", GL_VERTEX_STATE_PROGRAM_NV, kGenerated, kFloats,
         GL_INVALID_OPERATION},
        {"a name never made", GL_VERTEX_STATE_PROGRAM_NV, kNever, kFloats, GL_INVALID_OPERATION},
        {"writing tracked parameters", GL_VERTEX_STATE_PROGRAM_NV, kStateProgram, kFloats,
         GL_INVALID_OPERATION},
        {"null", GL_VERTEX_STATE_PROGRAM_NV, kStateProgram, nullptr, GL_INVALID_VALUE},
    };
    for (const Execute& e : executes) {
        add(
            std::string("glExecuteProgramNV ") + e.what,
            [e](const Api& a, Out&) { a.ExecuteProgram(e.target, e.id, e.params); }, e.error,
            L::kept);
    }

    // ---- parameters and tracking ----
    struct Parameter {
        const char* what;
        GLenum target;
        GLuint index;
        GLenum error;
    };
    // The registers are c[0] to c[95], so 96 is the first one refused. Index 2 lies in the four
    // registers, 0 to 3, that SetState tracks a matrix in; those follow the matrix and cannot be
    // written by hand.
    const Parameter parameters[] = {
        {"no such target", GL_VERTEX_STATE_PROGRAM_NV, 10, GL_INVALID_ENUM},
        {"index 96", GL_VERTEX_PROGRAM_NV, 96, GL_INVALID_VALUE},
        {"index UINT_MAX", GL_VERTEX_PROGRAM_NV, UINT_MAX, GL_INVALID_VALUE},
        {"a tracked index", GL_VERTEX_PROGRAM_NV, 2, GL_INVALID_OPERATION},
    };
    for (const Parameter& p : parameters) {
        // Each row goes through the four ways of writing one register, by value and by pointer, in
        // float and double. The values differ from what SetState stored, so a write that got
        // through shows in the snapshot.
        add(
            std::string("glProgramParameter4fNV ") + p.what,
            [p](const Api& a, Out&) { a.ProgramParameter4f(p.target, p.index, 1, 2, 3, 4); },
            p.error, L::kept);
        add(
            std::string("glProgramParameter4dNV ") + p.what,
            [p](const Api& a, Out&) { a.ProgramParameter4d(p.target, p.index, 1, 2, 3, 4); },
            p.error, L::kept);
        add(
            std::string("glProgramParameter4fvNV ") + p.what,
            [p](const Api& a, Out&) { a.ProgramParameter4fv(p.target, p.index, kFloats); }, p.error,
            L::kept);
        add(
            std::string("glProgramParameter4dvNV ") + p.what,
            [p](const Api& a, Out&) { a.ProgramParameter4dv(p.target, p.index, kDoubles); },
            p.error, L::kept);
        // The row for the tracked index ends here. Its two queries would succeed and write an
        // answer, which would contradict the error in the row.
        if (p.error == GL_INVALID_OPERATION)
            continue; // reading a tracked parameter is fine
        // The bad target and bad indices are also tried with the queries. The pointer is good, so
        // the pattern in `o.f` shows whether anything was read out before the arguments were
        // refused.
        add(
            std::string("glGetProgramParameterfvNV ") + p.what,
            [p](const Api& a, Out& o) {
                a.GetProgramParameterfv(p.target, p.index, GL_PROGRAM_PARAMETER_NV, o.f);
            },
            p.error, L::immediate);
        add(
            std::string("glGetProgramParameterdvNV ") + p.what,
            [p](const Api& a, Out& o) {
                a.GetProgramParameterdv(p.target, p.index, GL_PROGRAM_PARAMETER_NV, o.d);
            },
            p.error, L::immediate);
    }
    add(
        "glGetProgramParameterfvNV no such name",
        [](const Api& a, Out& o) { a.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 10, 0, o.f); },
        GL_INVALID_ENUM, L::immediate);
    add(
        "glGetProgramParameterdvNV no such name",
        [](const Api& a, Out& o) {
            a.GetProgramParameterdv(GL_VERTEX_PROGRAM_NV, 10, kNoEnum, o.d);
        },
        GL_INVALID_ENUM, L::immediate);
    // Register 10 lies in the second tracked group, 8 to 11, so both the pointer and the register
    // are unfit here. The expected GL_INVALID_VALUE means that null is looked at before the
    // tracking.
    add(
        "glProgramParameter4fvNV null",
        [](const Api& a, Out&) { a.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 10, nullptr); },
        GL_INVALID_VALUE, L::kept);
    add(
        "glProgramParameter4dvNV null",
        [](const Api& a, Out&) { a.ProgramParameter4dv(GL_VERTEX_PROGRAM_NV, 10, nullptr); },
        GL_INVALID_VALUE, L::kept);
    // The opposite of the combiner queries: the vertex program extension's queries answer a null
    // pointer with an error.
    add(
        "glGetProgramParameterfvNV null",
        [](const Api& a, Out&) {
            a.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 10, GL_PROGRAM_PARAMETER_NV, nullptr);
        },
        GL_INVALID_VALUE, L::immediate);
    struct Parameters {
        const char* what;
        GLenum target;
        GLuint index;
        GLsizei count;
        // When true, the call gets a null pointer in place of the array. A flag is used because
        // the same row serves the float and the double command, whose pointers have different
        // types.
        bool null;
        GLenum error;
    };
    // Range checks as for the attributes: 95 + 2 = 97 is past the 96 registers, and UINT_MAX + 1
    // would wrap to 0. The run from 2 for four registers covers 2 to 5, of which 2 and 3 are
    // tracked, so touching one tracked register is enough to refuse the whole run. With a count of
    // zero neither the null pointer nor the tracked register 10 matters.
    const Parameters ranges[] = {
        {"no such target", 0, 10, 2, false, GL_INVALID_ENUM},
        {"count -1", GL_VERTEX_PROGRAM_NV, 10, -1, false, GL_INVALID_VALUE},
        {"count INT_MIN", GL_VERTEX_PROGRAM_NV, 10, INT_MIN, false, GL_INVALID_VALUE},
        {"past index 95", GL_VERTEX_PROGRAM_NV, 95, 2, false, GL_INVALID_VALUE},
        {"count INT_MAX", GL_VERTEX_PROGRAM_NV, 0, INT_MAX, false, GL_INVALID_VALUE},
        {"index UINT_MAX", GL_VERTEX_PROGRAM_NV, UINT_MAX, 1, false, GL_INVALID_VALUE},
        {"over tracked ones", GL_VERTEX_PROGRAM_NV, 2, 4, false, GL_INVALID_OPERATION},
        {"null", GL_VERTEX_PROGRAM_NV, 10, 2, true, GL_INVALID_VALUE},
        {"none, null", GL_VERTEX_PROGRAM_NV, 10, 0, true, GL_NO_ERROR},
    };
    // Nothing may be stored for a run that is refused part of the way. For the run over tracked
    // registers, c[4] and c[5] hold values from SetState that differ from kFloats and kDoubles, so
    // a partial write would be found.
    for (const Parameters& p : ranges) {
        add(
            std::string("glProgramParameters4fvNV ") + p.what,
            [p](const Api& a, Out&) {
                a.ProgramParameters4fv(p.target, p.index, p.count, p.null ? nullptr : kFloats);
            },
            p.error, L::kept);
        add(
            std::string("glProgramParameters4dvNV ") + p.what,
            [p](const Api& a, Out&) {
                a.ProgramParameters4dv(p.target, p.index, p.count, p.null ? nullptr : kDoubles);
            },
            p.error, L::kept);
    }
    struct Track {
        const char* what;
        GLenum target;
        GLuint address;
        GLenum matrix, transform, error;
    };
    // A matrix fills four registers, so an address has to be a multiple of 4 below 96. Address 2
    // fails the first rule and 96 the second; UINT_MAX - 3 is a multiple of 4 whose end, four
    // registers on, wraps to 0. The rows with a bad matrix or transform use address 8, which is
    // already tracked, so a call that got through would replace a setting the snapshot knows.
    const Track tracks[] = {
        {"no such target", GL_VERTEX_STATE_PROGRAM_NV, 8, GL_MODELVIEW, GL_IDENTITY_NV,
         GL_INVALID_ENUM},
        {"address 2", GL_VERTEX_PROGRAM_NV, 2, GL_MODELVIEW, GL_IDENTITY_NV, GL_INVALID_VALUE},
        {"address 96", GL_VERTEX_PROGRAM_NV, 96, GL_MODELVIEW, GL_IDENTITY_NV, GL_INVALID_VALUE},
        {"address UINT_MAX - 3", GL_VERTEX_PROGRAM_NV, UINT_MAX - 3, GL_MODELVIEW, GL_IDENTITY_NV,
         GL_INVALID_VALUE},
        {"no such matrix", GL_VERTEX_PROGRAM_NV, 8, kNoEnum, GL_IDENTITY_NV, GL_INVALID_ENUM},
        {"matrix 8", GL_VERTEX_PROGRAM_NV, 8, GL_MATRIX7_NV + 1, GL_IDENTITY_NV, GL_INVALID_ENUM},
        {"texture 31", GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE31_ARB, GL_IDENTITY_NV, GL_INVALID_ENUM},
        {"no such transform", GL_VERTEX_PROGRAM_NV, 8, GL_MODELVIEW, kNoEnum, GL_INVALID_ENUM},
    };
    for (const Track& t : tracks) {
        add(
            std::string("glTrackMatrixNV ") + t.what,
            [t](const Api& a, Out&) { a.TrackMatrix(t.target, t.address, t.matrix, t.transform); },
            t.error, L::kept);
    }
    struct TrackQuery {
        const char* what;
        GLenum target;
        GLuint address;
        GLenum pname;
        bool null;
        GLenum error;
    };
    // The same address rules apply to the query, with 1 as the unaligned address.
    // GL_PROGRAM_PARAMETER_NV is a name of the register query and not of this one.
    const TrackQuery trackQueries[] = {
        {"no such target", 0, 0, GL_TRACK_MATRIX_NV, false, GL_INVALID_ENUM},
        {"address 1", GL_VERTEX_PROGRAM_NV, 1, GL_TRACK_MATRIX_NV, false, GL_INVALID_VALUE},
        {"address 96", GL_VERTEX_PROGRAM_NV, 96, GL_TRACK_MATRIX_NV, false, GL_INVALID_VALUE},
        {"no such name", GL_VERTEX_PROGRAM_NV, 0, GL_PROGRAM_PARAMETER_NV, false, GL_INVALID_ENUM},
        {"null", GL_VERTEX_PROGRAM_NV, 0, GL_TRACK_MATRIX_TRANSFORM_NV, true, GL_INVALID_VALUE},
    };
    for (const TrackQuery& q : trackQueries) {
        add(
            std::string("glGetTrackMatrixivNV ") + q.what,
            [q](const Api& a, Out& o) {
                a.GetTrackMatrixiv(q.target, q.address, q.pname, q.null ? nullptr : o.i);
            },
            q.error, L::immediate);
    }

    // ---- program queries ----
    struct ProgramQuery {
        const char* what;
        GLuint id;
        GLenum pname;
        bool null;
        GLenum error;
    };
    // A name that is no loaded program gives GL_INVALID_OPERATION, whatever is asked of it; this
    // includes 0 and the generated name. For a loaded program the parameter name and then the
    // pointer are what can be wrong. GL_PROGRAM_STRING_NV is refused because the text has a query
    // of its own.
    const ProgramQuery programQueries[] = {
        {"id 0", 0, GL_PROGRAM_LENGTH_NV, false, GL_INVALID_OPERATION},
        {"generated, never loaded", kGenerated, GL_PROGRAM_TARGET_NV, false, GL_INVALID_OPERATION},
        {"a name never made", kNever, GL_PROGRAM_RESIDENT_NV, false, GL_INVALID_OPERATION},
        {"no such name", kVertexProgram, GL_PROGRAM_STRING_NV, false, GL_INVALID_ENUM},
        {"null", kVertexProgram, GL_PROGRAM_LENGTH_NV, true, GL_INVALID_VALUE},
    };
    for (const ProgramQuery& q : programQueries) {
        add(
            std::string("glGetProgramivNV ") + q.what,
            [q](const Api& a, Out& o) { a.GetProgramiv(q.id, q.pname, q.null ? nullptr : o.i); },
            q.error, L::immediate);
    }
    // The mirror image of the integer queries, using the same row type: here the string is the
    // accepted name and the length is the wrong one. The null row asks for a program that does
    // have text, so there would be something to copy.
    const ProgramQuery stringQueries[] = {
        {"id 0", 0, GL_PROGRAM_STRING_NV, false, GL_INVALID_OPERATION},
        {"generated, never loaded", kGenerated, GL_PROGRAM_STRING_NV, false, GL_INVALID_OPERATION},
        {"no such name", kVertexProgram, GL_PROGRAM_LENGTH_NV, false, GL_INVALID_ENUM},
        {"null", kStateProgram, GL_PROGRAM_STRING_NV, true, GL_INVALID_VALUE},
    };
    for (const ProgramQuery& q : stringQueries) {
        add(
            std::string("glGetProgramStringNV ") + q.what,
            [q](const Api& a, Out& o) {
                // The command takes no buffer size. A caller has to ask for GL_PROGRAM_LENGTH_NV
                // first or, as here, supply more room than the texts need.
                a.GetProgramString(q.id, q.pname, q.null ? nullptr : o.text);
            },
            q.error, L::immediate);
    }

    // ---- vertex attribute arrays and queries ----
    struct Pointer {
        const char* what;
        GLuint index;
        GLint size;
        GLenum type;
        GLsizei stride;
        GLenum error;
    };
    // Each row breaks one argument of an otherwise valid array. Sizes run from 1 to 4, and the
    // last row shows a limit on a pair: unsigned bytes are taken in fours, so three of them are
    // refused with GL_INVALID_OPERATION although both values are known. The rows with a valid
    // index use attribute 1, whose array SetState leaves alone.
    const Pointer pointers[] = {
        {"index 16", 16, 4, GL_FLOAT, 0, GL_INVALID_VALUE},
        {"index UINT_MAX", UINT_MAX, 4, GL_FLOAT, 0, GL_INVALID_VALUE},
        {"size 0", 1, 0, GL_FLOAT, 0, GL_INVALID_VALUE},
        {"size 5", 1, 5, GL_FLOAT, 0, GL_INVALID_VALUE},
        {"size INT_MIN", 1, INT_MIN, GL_FLOAT, 0, GL_INVALID_VALUE},
        {"stride -1", 1, 4, GL_FLOAT, -1, GL_INVALID_VALUE},
        {"type INT", 1, 4, GL_INT, 0, GL_INVALID_ENUM},
        {"three unsigned bytes", 1, 3, GL_UNSIGNED_BYTE, 0, GL_INVALID_OPERATION},
    };
    // Array pointers are client state, which display lists do not hold, so these rows run at once
    // even while a list is being compiled.
    for (const Pointer& p : pointers) {
        add(
            std::string("glVertexAttribPointerNV ") + p.what,
            [p](const Api& a, Out&) {
                a.VertexAttribPointer(p.index, p.size, p.type, p.stride, kFloats);
            },
            p.error, L::immediate);
    }
    struct AttribQuery {
        const char* what;
        GLuint index;
        GLenum pname;
        bool null;
        GLenum error;
    };
    // Attribute 0 is the vertex position, which has no current value to ask for, so the third row
    // is an error although index and name are both valid; Take leaves that query out for the same
    // reason. The array pointer is refused as a name because it has its own query.
    const AttribQuery attribQueries[] = {
        {"index 16", 16, GL_ATTRIB_ARRAY_SIZE_NV, false, GL_INVALID_VALUE},
        {"index UINT_MAX", UINT_MAX, GL_CURRENT_ATTRIB_NV, false, GL_INVALID_VALUE},
        {"the current position", 0, GL_CURRENT_ATTRIB_NV, false, GL_INVALID_VALUE},
        {"no such name", 1, GL_ATTRIB_ARRAY_POINTER_NV, false, GL_INVALID_ENUM},
        {"null", 3, GL_CURRENT_ATTRIB_NV, true, GL_INVALID_VALUE},
    };
    // The three queries differ in the type of the answer, and each writes into its own array of
    // Out. Their rules are the same, so they share the rows.
    for (const AttribQuery& q : attribQueries) {
        add(
            std::string("glGetVertexAttribdvNV ") + q.what,
            [q](const Api& a, Out& o) {
                a.GetVertexAttribdv(q.index, q.pname, q.null ? nullptr : o.d);
            },
            q.error, L::immediate);
        add(
            std::string("glGetVertexAttribfvNV ") + q.what,
            [q](const Api& a, Out& o) {
                a.GetVertexAttribfv(q.index, q.pname, q.null ? nullptr : o.f);
            },
            q.error, L::immediate);
        add(
            std::string("glGetVertexAttribivNV ") + q.what,
            [q](const Api& a, Out& o) {
                a.GetVertexAttribiv(q.index, q.pname, q.null ? nullptr : o.i);
            },
            q.error, L::immediate);
    }
    // Here the two names change places: the pointer is what this query returns, and the array size
    // is refused. The row type is shared with the queries above.
    const AttribQuery pointerQueries[] = {
        {"index 16", 16, GL_ATTRIB_ARRAY_POINTER_NV, false, GL_INVALID_VALUE},
        {"no such name", 1, GL_ATTRIB_ARRAY_SIZE_NV, false, GL_INVALID_ENUM},
        {"null", 3, GL_ATTRIB_ARRAY_POINTER_NV, true, GL_INVALID_VALUE},
    };
    for (const AttribQuery& q : pointerQueries) {
        add(
            std::string("glGetVertexAttribPointervNV ") + q.what,
            [q](const Api& a, Out& o) {
                a.GetVertexAttribPointerv(q.index, q.pname, q.null ? nullptr : o.pointer);
            },
            q.error, L::immediate);
    }

    // ---- vertex attributes: every form ----
    AttribCases(c, "s", ShortAttribs{}, kShorts);
    // The letter becomes part of the row's name and nothing else; which commands are called
    // depends on the second argument. The two have to be kept in step for the failure messages to
    // be right.
    AttribCases(c, "f", FloatAttribs{}, kFloats);
    AttribCases(c, "d", DoubleAttribs{}, kDoubles);
    // The same adapter as in AttribCases, for the commands that do not come in all the forms that
    // function expects.
    auto attrib = [&c](std::string what, std::function<void(const Api&)> call, GLenum error) {
        c.push_back({std::move(what),
                     [call](const Api& a, Out&) {
                         call(a);
                         return 0;
                     },
                     error, InList::immediate, InBeginEnd::allowed});
    };
    attrib(
        "glVertexAttrib4ubNV index 16", [](const Api& a) { a.VertexAttrib4ub(16, 1, 2, 3, 4); },
        GL_INVALID_VALUE);
    attrib(
        "glVertexAttrib4ubvNV index 16", [](const Api& a) { a.VertexAttrib4ubv(16, kBytes); },
        GL_INVALID_VALUE);
    attrib(
        "glVertexAttrib4ubvNV null", [](const Api& a) { a.VertexAttrib4ubv(1, nullptr); },
        GL_INVALID_VALUE);
    attrib(
        "glVertexAttribs4ubvNV count -1", [](const Api& a) { a.VertexAttribs4ubv(1, -1, kBytes); },
        GL_INVALID_VALUE);
    // Three attributes from index 14 would be 14, 15 and 16, one more than there are. None of the
    // first two may be set before the run is refused.
    attrib(
        "glVertexAttribs4ubvNV past index 15",
        [](const Api& a) { a.VertexAttribs4ubv(14, 3, kBytes); }, GL_INVALID_VALUE);
    // Starts at index 1, so the sum of index and count exceeds INT_MAX. In signed arithmetic that
    // sum would overflow, in unsigned arithmetic it is 2147483648 and is refused.
    attrib(
        "glVertexAttribs4ubvNV count INT_MAX",
        [](const Api& a) { a.VertexAttribs4ubv(1, INT_MAX, kBytes); }, GL_INVALID_VALUE);
    attrib(
        "glVertexAttribs4ubvNV null", [](const Api& a) { a.VertexAttribs4ubv(1, 2, nullptr); },
        GL_INVALID_VALUE);
    // The conventional forms the emulation offers beside them.
    attrib(
        "glSecondaryColor3fvEXT null", [](const Api& a) { a.SecondaryColor3fv(nullptr); },
        GL_INVALID_VALUE);
    attrib(
        "glFogCoordfvEXT null", [](const Api& a) { a.FogCoordfv(nullptr); }, GL_INVALID_VALUE);

    // ---- GL_NV_texture_shader: the interposed GL commands with its names ----
    add(
        "glTexEnviv TEXTURE_SHADER_NV null",
        [](const Api&, Out&) { glTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, nullptr); },
        GL_NO_ERROR, L::kept);
    // The vector form of a parameter with four values and no array to read them from. It is
    // dropped without an error, as the combiner commands do with null.
    add(
        "glTexEnvfv TEXTURE_SHADER_NV cull modes null",
        [](const Api&, Out&) { glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, nullptr); },
        GL_NO_ERROR, L::kept);
    // These rows ignore the Api and call the GL functions by their ordinary names. The target
    // GL_TEXTURE_SHADER_NV is what takes the call to the extension's rules.
    add(
        "glTexEnvi TEXTURE_SHADER_NV no such name",
        [](const Api&, Out&) { glTexEnvi(GL_TEXTURE_SHADER_NV, kNoEnum, GL_NONE); },
        GL_INVALID_ENUM, L::kept);
    add(
        "glTexEnvi SHADER_OPERATION_NV no such operation",
        [](const Api&, Out&) {
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(kNoEnum));
        },
        GL_INVALID_ENUM, L::kept);
    // An enum given as a float. None of these values is the number of a shader operation, and for
    // NaN, the infinities and 1e30 that has to be found out without converting them to an integer
    // first.
    for (GLfloat v : {nan, inf, -inf, -1.0f, 1e30f}) {
        add(
            "glTexEnvf SHADER_OPERATION_NV " + std::to_string(v),
            [v](const Api&, Out&) { glTexEnvf(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, v); },
            GL_INVALID_ENUM, L::kept);
    }
    // A negative number passed where a texture unit's enum belongs. Computing a unit number from
    // it by subtraction before checking could overflow.
    add(
        "glTexEnvi PREVIOUS_TEXTURE_INPUT_NV INT_MIN",
        [](const Api&, Out&) {
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, INT_MIN);
        },
        GL_INVALID_ENUM, L::kept);
    add(
        "glTexEnviv CULL_MODES_NV no such mode",
        [](const Api&, Out&) {
            // The third of the four modes is wrong and the first two are good. They may not be
            // stored one at a time as they are checked: the snapshot reads all four back and
            // expects the old ones.
            const GLint modes[4] = {GL_LESS, GL_LESS, GLint(kNoEnum), GL_LESS};
            glTexEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, modes);
        },
        GL_INVALID_ENUM, L::kept);
    add(
        "glGetTexEnviv TEXTURE_SHADER_NV null",
        [](const Api&, Out&) {
            glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, nullptr);
        },
        GL_NO_ERROR, L::immediate);
    add(
        "glGetTexEnvfv TEXTURE_SHADER_NV no such name",
        [](const Api&, Out& o) { glGetTexEnvfv(GL_TEXTURE_SHADER_NV, kNoEnum, o.f); },
        GL_INVALID_ENUM, L::immediate);
    // The width times the height times the four bytes of a texel is far beyond 32 bits, and beyond
    // what a 64-bit signed size can hold as well. The dimensions have to be refused before any
    // size is computed from them or any texel is read from kShorts.
    add(
        "glTexImage2D HILO16_NV INT_MAX square",
        [](const Api&, Out&) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_HILO16_NV, INT_MAX, INT_MAX, 0, GL_HILO_NV,
                         GL_UNSIGNED_SHORT, kShorts);
        },
        GL_INVALID_VALUE, L::kept);
    add(
        "glTexImage2D SIGNED_RGBA8_NV width -1",
        [](const Api&, Out&) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA8_NV, -1, 1, 0, GL_RGBA, GL_BYTE, kBytes);
        },
        GL_INVALID_VALUE, L::kept);
    // A border is 0 or 1 texels wide. The rest of the call is valid, down to the format and type
    // that belong to the internal format.
    add(
        "glTexImage2D DSDT8_NV border 2",
        [](const Api&, Out&) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DSDT8_NV, 1, 1, 2, GL_DSDT_NV, GL_BYTE, kBytes);
        },
        GL_INVALID_VALUE, L::kept);
    // Format and internal format are each valid. A HILO texture takes its texels from HILO data
    // only, so the pair is refused and the unit's image stays as it was.
    add(
        "glTexImage2D HILO16_NV from RGBA",
        [](const Api&, Out&) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_HILO16_NV, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         kBytes);
        },
        GL_INVALID_OPERATION, L::kept);
    // SetState gives no unit an image, so there is nothing here that HILO texels could be written
    // into. The same holds for the row that reads such an image back.
    add(
        "glTexSubImage2D HILO_NV into no converted image",
        [](const Api&, Out&) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_HILO_NV, GL_SHORT, kShorts);
        },
        GL_INVALID_OPERATION, L::kept);
    // The framebuffer holds colours, which cannot serve as HILO texels, so copying from it is
    // refused where loading from memory would be accepted.
    add(
        "glCopyTexImage2D into HILO16_NV",
        [](const Api&, Out&) { glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_HILO16_NV, 0, 0, 1, 1, 0); },
        GL_INVALID_OPERATION, L::kept);
    add(
        "glGetTexImage HILO_NV of no converted image",
        [](const Api&, Out& o) { glGetTexImage(GL_TEXTURE_2D, 0, GL_HILO_NV, GL_SHORT, o.i); },
        GL_INVALID_OPERATION, L::immediate);
    // The name is one the extension adds to a command of core GL. Null is dropped here in the same
    // way as in the other texture shader queries.
    add(
        "glGetTexLevelParameteriv TEXTURE_HI_SIZE_NV null",
        [](const Api&, Out&) {
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HI_SIZE_NV, nullptr);
        },
        GL_NO_ERROR, L::immediate);
    add(
        "glGetTexLevelParameteriv TEXTURE_DS_SIZE_NV no such target",
        [](const Api&, Out& o) {
            glGetTexLevelParameteriv(kNoEnum, 0, GL_TEXTURE_DS_SIZE_NV, o.i);
        },
        GL_INVALID_ENUM, L::immediate);
    // HILO is a format for texture images. Drawing pixels in it, or reading pixels in one of the
    // DSDT formats as the next row does, is refused by the format alone.
    add(
        "glDrawPixels HILO_NV",
        [](const Api&, Out&) { glDrawPixels(1, 1, GL_HILO_NV, GL_UNSIGNED_SHORT, kShorts); },
        GL_INVALID_ENUM, L::kept);
    add(
        "glReadPixels DSDT_MAG_VIB_NV",
        [](const Api&, Out& o) {
            glReadPixels(0, 0, 1, 1, GL_DSDT_MAG_VIB_NV, GL_UNSIGNED_INT_S8_S8_8_8_NV, o.i);
        },
        GL_INVALID_ENUM, L::immediate);
    // ---- GL_NV_vertex_array_range, its allocator, GL_NV_fence ----
    for (GLsizei length : {-1, INT_MIN}) {
        // The address is that of the range already declared, so the length is the one thing wrong.
        // If the call got through, the length in the snapshot would change.
        add(
            "glVertexArrayRangeNV length " + std::to_string(length),
            [length](const Api& a, Out&) { a.VertexArrayRange(length, rangeMemory); },
            GL_INVALID_VALUE, L::immediate);
    }
    // Flushing takes no argument that could be wrong, and the range is enabled. The row is here
    // for the other tests: between glBegin and glEnd it is expected to give GL_INVALID_OPERATION.
    add(
        "glFlushVertexArrayRangeNV", [](const Api& a, Out&) { a.FlushVertexArrayRange(); },
        GL_NO_ERROR, L::immediate);
    // Not GL commands: taken anywhere, with no error.
    for (GLsizei size : {0, -1, INT_MIN}) {
        c.push_back({"wglAllocateMemoryNV size " + std::to_string(size),
                     [size](const Api& a, Out&) {
                         // The pointer is reduced to whether there is one, since the tests expect
                         // 0 from every row: no memory is given for a size of zero or less.
                         return GLint(a.AllocateMemory(size, 0, 0, 1) != nullptr);
                     },
                     GL_NO_ERROR, L::immediate, InBeginEnd::allowed});
    }
    // Null, a static array that was never allocated, and the memory of the range in use. Each has
    // to be ignored, which means the allocator must recognise its own blocks and may not pass an
    // unknown pointer on to be freed. The casts give the list one common element type.
    for (const GLvoid* p :
         {static_cast<const GLvoid*>(nullptr), static_cast<const GLvoid*>(kFloats),
          static_cast<const GLvoid*>(rangeMemory)}) {
        c.push_back({"wglFreeMemoryNV a pointer it never gave",
                     [p](const Api& a, Out&) {
                         a.FreeMemory(const_cast<GLvoid*>(p));
                         return 0;
                     },
                     GL_NO_ERROR, L::immediate, InBeginEnd::allowed});
    }
    for (GLsizei n : {-1, INT_MIN}) {
        add(
            "glGenFencesNV count " + std::to_string(n),
            [n](const Api& a, Out& o) { a.GenFences(n, o.ids); }, GL_INVALID_VALUE, L::immediate);
        // The array holds the name of a fence that exists. If the negative count were taken for a
        // positive one, that fence would be gone from the snapshot.
        add(
            "glDeleteFencesNV count " + std::to_string(n),
            [n](const Api& a, Out&) { a.DeleteFences(n, &kFence); }, GL_INVALID_VALUE,
            L::immediate);
    }
    add(
        "glGenFencesNV null", [](const Api& a, Out&) { a.GenFences(2, nullptr); }, GL_INVALID_VALUE,
        L::immediate);
    add(
        "glGenFencesNV none, null", [](const Api& a, Out&) { a.GenFences(0, nullptr); },
        GL_NO_ERROR, L::immediate);
    add(
        "glDeleteFencesNV null", [](const Api& a, Out&) { a.DeleteFences(1, nullptr); },
        GL_INVALID_VALUE, L::immediate);
    add(
        "glDeleteFencesNV names never made",
        [](const Api& a, Out&) { a.DeleteFences(2, kNeverIds); }, GL_NO_ERROR, L::immediate);
    // GL_ALL_COMPLETED_NV is the condition the extension knows. GL_FENCE_STATUS_NV is a name for
    // the fence query, and none of the three may disturb the fence, whose condition and status are
    // in the snapshot.
    for (GLenum condition : {GLenum(GL_NONE), GLenum(GL_FENCE_STATUS_NV), kNoEnum}) {
        add(
            "glSetFenceNV condition " + std::to_string(condition),
            [condition](const Api& a, Out&) { a.SetFence(kFence, condition); }, GL_INVALID_ENUM,
            L::kept);
    }
    // Four names that are no fence that was set. kUnsetFence is the subtle one: generating a name
    // does not make it a fence, so testing, finishing and querying it fail just as they do for a
    // name that was never handed out.
    for (GLuint fence : {kNever, kUnsetFence, GLuint(0), UINT_MAX}) {
        const std::string f = " fence " + std::to_string(fence);
        // The answer of the command is dropped, as it carries no meaning once the error is raised;
        // what counts is the error and the unchanged state.
        add(
            "glTestFenceNV" + f, [fence](const Api& a, Out&) { a.TestFence(fence); },
            GL_INVALID_OPERATION, L::immediate);
        // Waiting on a fence that was never set must return at once with an error. There is
        // nothing that could ever complete.
        add(
            "glFinishFenceNV" + f, [fence](const Api& a, Out&) { a.FinishFence(fence); },
            GL_INVALID_OPERATION, L::immediate);
        add(
            "glGetFenceivNV" + f,
            [fence](const Api& a, Out& o) { a.GetFenceiv(fence, GL_FENCE_STATUS_NV, o.i); },
            GL_INVALID_OPERATION, L::immediate);
        // Asking whether a name is a fence is never an error, and the answer is expected to be no
        // for all four names, the generated one included.
        c.push_back({"glIsFenceNV" + f,
                     [fence](const Api& a, Out&) { return GLint(a.IsFence(fence)); }, GL_NO_ERROR,
                     L::immediate});
    }
    add(
        "glGetFenceivNV no such name",
        [](const Api& a, Out& o) { a.GetFenceiv(kFence, kNoEnum, o.i); }, GL_INVALID_ENUM,
        L::immediate);
    // The fence and the parameter name are valid, so the pointer is the reason. The fence
    // extension treats null as the vertex program extension does.
    add(
        "glGetFenceivNV null",
        [](const Api& a, Out&) { a.GetFenceiv(kFence, GL_FENCE_CONDITION_NV, nullptr); },
        GL_INVALID_VALUE, L::immediate);
    return c;
}

// Calls that succeed in the context of the tests (writing their answers, or changing its
// state): with no context current they must do nothing at all.
std::vector<Case> ValidCases() {
    std::vector<Case> c;
    auto add = [&c](std::string what, std::function<GLint(const Api&, Out&)> call) {
        // The error is always GL_NO_ERROR and the list kind is a filler: these rows are used by
        // the two tests that have no current context, which look at neither.
        c.push_back({std::move(what), std::move(call), GL_NO_ERROR, InList::immediate});
    };
    // Lets most of the rows below be written as commands without a result. The ones that do return
    // something, such as glIsProgramNV, are passed as they are, so that a true answer given
    // without a context is caught.
    auto none = [](std::function<void(const Api&, Out&)> call) {
        return [call](const Api& a, Out& o) {
            call(a, o);
            return 0;
        };
    };
    // Seven, where SetState chose three. As far as possible the rows pick values other than those
    // of SetState, so a call that reached the test's context by mistake would show in its
    // snapshot.
    add("glCombinerParameteriNV",
        none([](const Api& a, Out&) { a.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 7); }));
    add("glTexEnvf TEXTURE_SHADER_NV", none([](const Api&, Out&) {
            glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, 3);
        }));
    add("glPixelTransferf HI_BIAS_NV",
        none([](const Api&, Out&) { glPixelTransferf(GL_HI_BIAS_NV, 0.5f); }));
    // A real one-texel image. If it were stored after all, the internal format of the 2D image on
    // unit 0 would differ in the snapshot.
    add("glTexImage2D HILO16_NV", none([](const Api&, Out&) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_HILO16_NV, 1, 1, 0, GL_HILO_NV, GL_UNSIGNED_SHORT,
                         kShorts);
        }));
    add("glGetTexEnviv TEXTURE_SHADER_NV", none([](const Api&, Out& o) {
            glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, o.i);
        }));
    add("glCombinerInputNV", none([](const Api& a, Out&) {
            a.CombinerInput(GL_COMBINER5_NV, GL_RGB, GL_VARIABLE_C_NV, GL_SPARE1_NV,
                            GL_SIGNED_NEGATE_NV, GL_RGB);
        }));
    add("glCombinerStageParameterfvNV", none([](const Api& a, Out&) {
            a.CombinerStageParameterfv(GL_COMBINER4_NV, GL_CONSTANT_COLOR0_NV, kFloats);
        }));
    add("glGetCombinerInputParameterivNV", none([](const Api& a, Out& o) {
            a.GetCombinerInputiv(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV,
                                 o.i);
        }));
    add("glGetCombinerOutputParameterfvNV", none([](const Api& a, Out& o) {
            a.GetCombinerOutputfv(GL_COMBINER0_NV, GL_RGB, GL_COMBINER_SCALE_NV, o.f);
        }));
    add("glGetFinalCombinerInputParameterfvNV", none([](const Api& a, Out& o) {
            a.GetFinalCombinerInputfv(GL_VARIABLE_B_NV, GL_COMBINER_MAPPING_NV, o.f);
        }));
    add("glGetCombinerStageParameterfvNV", none([](const Api& a, Out& o) {
            a.GetCombinerStageParameterfv(GL_COMBINER2_NV, GL_CONSTANT_COLOR1_NV, o.f);
        }));
    add("glGenProgramsNV", none([](const Api& a, Out& o) { a.GenPrograms(3, o.ids); }));
    // Deletes both programs of the tests. With no context this has to leave them alone, and later
    // rows and the snapshot still count on them.
    add("glDeleteProgramsNV", none([](const Api& a, Out&) {
            const GLuint ids[2] = {kVertexProgram, kStateProgram};
            a.DeletePrograms(2, ids);
        }));
    add("glIsProgramNV", [](const Api& a, Out&) { return GLint(a.IsProgram(kVertexProgram)); });
    add("glAreProgramsResidentNV", [](const Api& a, Out& o) {
        const GLuint ids[1] = {kStateProgram};
        return GLint(a.AreProgramsResident(1, ids, o.residences));
    });
    // The name does not exist. With a context, binding it would be allowed and would change the
    // binding, so this row would be noticed if it took effect.
    add("glBindProgramNV",
        none([](const Api& a, Out&) { a.BindProgram(GL_VERTEX_PROGRAM_NV, kNever); }));
    add("glLoadProgramNV", none([](const Api& a, Out&) {
            a.LoadProgram(GL_VERTEX_PROGRAM_NV, kVertexProgram, GLsizei(sizeof kVertexText - 1),
                          Text(kVertexText));
        }));
    add("glExecuteProgramNV", none([](const Api& a, Out&) {
            // The tracking of c[0] to c[3] has to go first, because kStateProgram writes c[0] and
            // would be refused otherwise. This is the one row made of two commands, and with no
            // context neither may have an effect.
            a.TrackMatrix(GL_VERTEX_PROGRAM_NV, 0, GL_NONE, GL_IDENTITY_NV);
            a.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, kStateProgram, kFloats);
        }));
    // Registers 20 to 22, which no matrix is tracked in, so the call is valid in the state
    // SetState leaves.
    add("glProgramParameters4dvNV", none([](const Api& a, Out&) {
            a.ProgramParameters4dv(GL_VERTEX_PROGRAM_NV, 20, 3, kDoubles);
        }));
    add("glGetProgramParameterdvNV", none([](const Api& a, Out& o) {
            a.GetProgramParameterdv(GL_VERTEX_PROGRAM_NV, 4, GL_PROGRAM_PARAMETER_NV, o.d);
        }));
    add("glGetTrackMatrixivNV", none([](const Api& a, Out& o) {
            a.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 8, GL_TRACK_MATRIX_TRANSFORM_NV, o.i);
        }));
    add("glGetProgramivNV", none([](const Api& a, Out& o) {
            a.GetProgramiv(kVertexProgram, GL_PROGRAM_LENGTH_NV, o.i);
        }));
    add("glGetProgramStringNV", none([](const Api& a, Out& o) {
            a.GetProgramString(kStateProgram, GL_PROGRAM_STRING_NV, o.text);
        }));
    add("glVertexAttribPointerNV",
        none([](const Api& a, Out&) { a.VertexAttribPointer(9, 3, GL_FLOAT, 0, kFloats); }));
    add("glGetVertexAttribivNV",
        none([](const Api& a, Out& o) { a.GetVertexAttribiv(3, GL_ATTRIB_ARRAY_TYPE_NV, o.i); }));
    add("glGetVertexAttribfvNV",
        none([](const Api& a, Out& o) { a.GetVertexAttribfv(1, GL_CURRENT_ATTRIB_NV, o.f); }));
    add("glGetVertexAttribPointervNV", none([](const Api& a, Out& o) {
            a.GetVertexAttribPointerv(3, GL_ATTRIB_ARRAY_POINTER_NV, o.pointer);
        }));
    add("glVertexAttribs4fvNV",
        none([](const Api& a, Out&) { a.VertexAttribs4fv(1, 2, kFloats); }));
    add("glSecondaryColor3fvEXT", none([](const Api& a, Out&) { a.SecondaryColor3fv(kFloats); }));
    // Moves the range to the second half of the buffer. The length stays the same, so it is the
    // pointer in the snapshot that would tell.
    add("glVertexArrayRangeNV", none([](const Api& a, Out&) {
            a.VertexArrayRange(kRangeLength, rangeMemory + kRangeLength);
        }));
    add("glGenFencesNV", none([](const Api& a, Out& o) { a.GenFences(3, o.ids); }));
    add("glSetFenceNV",
        none([](const Api& a, Out&) { a.SetFence(kUnsetFence, GL_ALL_COMPLETED_NV); }));
    // Names the fence that the next rows use. That works because the rows run where no call may
    // take effect; in a live context their order would matter.
    add("glDeleteFencesNV", none([](const Api& a, Out&) { a.DeleteFences(1, &kFence); }));
    add("glTestFenceNV", none([](const Api& a, Out&) { a.TestFence(kFence); }));
    add("glFinishFenceNV", none([](const Api& a, Out&) { a.FinishFence(kFence); }));
    add("glIsFenceNV", [](const Api& a, Out&) { return GLint(a.IsFence(kFence)); });
    add("glGetFenceivNV",
        none([](const Api& a, Out& o) { a.GetFenceiv(kFence, GL_FENCE_CONDITION_NV, o.i); }));
    return c;
}

// Everything the NV commands keep, as read through the extensions' own queries.
struct Snapshot {
    // Two parallel lists: entry i of `names` tells what entry i of `values` is. Everything is
    // stored as a double, which holds each GLint, GLenum and GLfloat exactly, so the comparison
    // needs no tolerance.
    std::vector<double> values;
    std::vector<std::string> names;

    void Add(const std::string& name, double v) {
        values.push_back(v);
        names.push_back(name);
    }
    // The first value that differs, or empty.
    std::string Difference(const Snapshot& other) const {
        // Compares by position, up to the end of the shorter list. Take reads in a fixed order,
        // and where it skips values it first records the answer that made it skip, so a deleted
        // program is reported as "program 1 exists" going from 1 to 0 and not as a shifted list.
        for (size_t i = 0; i < values.size() && i < other.values.size(); ++i) {
            // A NaN is not equal to itself, so without the second test a register that held one
            // would count as changed in every snapshot.
            const bool same = values[i] == other.values[i] ||
                              (std::isnan(values[i]) && std::isnan(other.values[i]));
            if (!same) {
                return names[i] + ": " + std::to_string(values[i]) + " became " +
                       std::to_string(other.values[i]);
            }
        }
        // Reached when the common part agrees. A difference in length alone still has to be
        // reported, or added values would go unnoticed.
        return values.size() == other.values.size() ? "" : "a different number of values";
    }
};

// Reads the state of the current context through the queries, in an order that must be the same
// each time. Each query is a valid one, since Expect requires that the snapshot itself raises no
// error. It selects texture units as it goes and ends on unit 0, the unit SetState also leaves
// selected.
Snapshot Take(const Api& a) {
    Snapshot s;
    auto i = [](GLenum pname) {
        GLint v = 0;
        glGetIntegerv(pname, &v);
        return double(v);
    };
    s.Add("TEXTURE_SHADER_NV", i(GL_TEXTURE_SHADER_NV));
    s.Add("HI_SCALE_NV", i(GL_HI_SCALE_NV));
    // The texture shader state belongs to a unit, so each of the four is selected in turn. This
    // catches a stray write to a unit other than the one that was active.
    for (GLenum unit = GL_TEXTURE0; unit < GL_TEXTURE4; ++unit) {
        glActiveTexture(unit);
        const std::string u = "shader unit " + std::to_string(unit - GL_TEXTURE0);
        for (GLenum pname :
             {GL_SHADER_OPERATION_NV, GL_CULL_MODES_NV, GL_PREVIOUS_TEXTURE_INPUT_NV,
              GL_OFFSET_TEXTURE_MATRIX_NV, GL_OFFSET_TEXTURE_SCALE_NV, GL_CONST_EYE_NV}) {
            // Zeroed first because some of these names answer with one value and some with four.
            // The elements a query leaves alone are then 0 in both snapshots and compare equal.
            GLfloat v[4] = {};
            glGetTexEnvfv(GL_TEXTURE_SHADER_NV, pname, v);
            for (int k = 0; k < 4; ++k)
                s.Add(u + " " + std::to_string(pname), v[k]);
        }
        GLint level = 0;
        // Reads level 0 of the 2D image, which shows whether one of the refused image commands has
        // defined an image after all.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &level);
        s.Add(u + " 2D image", level);
    }
    glActiveTexture(GL_TEXTURE0);
    s.Add("NUM_GENERAL_COMBINERS", i(GL_NUM_GENERAL_COMBINERS_NV));
    s.Add("COLOR_SUM_CLAMP", i(GL_COLOR_SUM_CLAMP_NV));
    s.Add("VERTEX_PROGRAM_BINDING", i(GL_VERTEX_PROGRAM_BINDING_NV));
    // A load that is refused for its arguments must not touch this, so it belongs to the state
    // like the bindings do.
    s.Add("PROGRAM_ERROR_POSITION", i(GL_PROGRAM_ERROR_POSITION_NV));
    for (GLenum cap : {GL_REGISTER_COMBINERS_NV, GL_PER_STAGE_CONSTANTS_NV, GL_VERTEX_PROGRAM_NV,
                       GL_VERTEX_PROGRAM_POINT_SIZE_NV, GL_VERTEX_PROGRAM_TWO_SIDE_NV}) {
        s.Add("enable " + std::to_string(cap), glIsEnabled(cap));
    }
    for (GLenum colour : {GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV}) {
        GLfloat v[4] = {};
        glGetFloatv(colour, v);
        for (int k = 0; k < 4; ++k)
            s.Add("constant colour " + std::to_string(colour) + "[" + std::to_string(k) + "]",
                  v[k]);
    }
    // All eight stages are read, though SetState makes three active: the settings of an inactive
    // stage are kept as well, and a stray write to one would otherwise stay hidden.
    for (GLenum stage = GL_COMBINER0_NV; stage < GL_COMBINER0_NV + 8; ++stage) {
        const std::string st = "stage " + std::to_string(stage - GL_COMBINER0_NV);
        for (GLenum portion : {GL_RGB, GL_ALPHA}) {
            const std::string por = st + (portion == GL_RGB ? " RGB" : " alpha");
            // Steps through the variables by number, from A to D here and from A to G for the
            // final combiner further down. This needs their enums to be consecutive, as the
            // extension defines them.
            for (GLenum var = GL_VARIABLE_A_NV; var <= GL_VARIABLE_D_NV; ++var) {
                for (GLenum pname : {GL_COMBINER_INPUT_NV, GL_COMBINER_MAPPING_NV,
                                     GL_COMBINER_COMPONENT_USAGE_NV}) {
                    GLint v = 0;
                    a.GetCombinerInputiv(stage, portion, var, pname, &v);
                    s.Add(por + " input " + std::to_string(pname), v);
                }
            }
            for (GLenum pname :
                 {GL_COMBINER_AB_DOT_PRODUCT_NV, GL_COMBINER_CD_DOT_PRODUCT_NV,
                  GL_COMBINER_MUX_SUM_NV, GL_COMBINER_SCALE_NV, GL_COMBINER_BIAS_NV,
                  GL_COMBINER_AB_OUTPUT_NV, GL_COMBINER_CD_OUTPUT_NV, GL_COMBINER_SUM_OUTPUT_NV}) {
                GLint v = 0;
                a.GetCombinerOutputiv(stage, portion, pname, &v);
                s.Add(por + " output " + std::to_string(pname), v);
            }
        }
        for (GLenum colour : {GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV}) {
            GLfloat v[4] = {};
            a.GetCombinerStageParameterfv(stage, colour, v);
            for (int k = 0; k < 4; ++k)
                s.Add(st + " constant " + std::to_string(colour), v[k]);
        }
    }
    for (GLenum var = GL_VARIABLE_A_NV; var <= GL_VARIABLE_G_NV; ++var) {
        for (GLenum pname :
             {GL_COMBINER_INPUT_NV, GL_COMBINER_MAPPING_NV, GL_COMBINER_COMPONENT_USAGE_NV}) {
            GLint v = 0;
            a.GetFinalCombinerInputiv(var, pname, &v);
            s.Add("final " + std::to_string(var) + " " + std::to_string(pname), v);
        }
    }
    // Covers 0, the two loaded programs, the generated name and the two names after it. A program
    // made by mistake under one of these shows as existing.
    for (GLuint id = 0; id <= 5; ++id) {
        const std::string p = "program " + std::to_string(id);
        s.Add(p + " exists", a.IsProgram(id));
        // The queries below are an error for a name that is no program, and such an error would be
        // taken for one raised by the case under test.
        if (!a.IsProgram(id))
            continue;
        GLint target = 0, length = 0;
        a.GetProgramiv(id, GL_PROGRAM_TARGET_NV, &target);
        a.GetProgramiv(id, GL_PROGRAM_LENGTH_NV, &length);
        s.Add(p + " target", target);
        s.Add(p + " length", length);
        // Exactly as long as the program says its text is, so the string query has to write that
        // many bytes and no terminator. A length below zero is taken as zero, so that the size
        // does not turn into a huge unsigned number.
        std::vector<GLubyte> text(size_t(length > 0 ? length : 0));
        a.GetProgramString(id, GL_PROGRAM_STRING_NV, text.data());
        for (size_t k = 0; k < text.size(); ++k)
            s.Add(p + " text", text[k]);
    }
    // Includes the tracked registers, whose values come from the matrices. Nothing in the tables
    // changes a matrix, so those values are as steady as the others.
    for (GLuint index = 0; index < 96; ++index) {
        GLfloat v[4] = {};
        a.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, index, GL_PROGRAM_PARAMETER_NV, v);
        for (int k = 0; k < 4; ++k)
            s.Add("c[" + std::to_string(index) + "]", v[k]);
    }
    // One step for each group of four registers, as the query refuses an address that is no
    // multiple of 4: 24 groups in all.
    for (GLuint address = 0; address < 96; address += 4) {
        for (GLenum pname : {GL_TRACK_MATRIX_NV, GL_TRACK_MATRIX_TRANSFORM_NV}) {
            GLint v = 0;
            a.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, address, pname, &v);
            s.Add("tracking " + std::to_string(address), v);
        }
    }
    for (GLuint index = 0; index < 16; ++index) {
        const std::string v = "v[" + std::to_string(index) + "]";
        for (GLenum pname :
             {GL_ATTRIB_ARRAY_SIZE_NV, GL_ATTRIB_ARRAY_STRIDE_NV, GL_ATTRIB_ARRAY_TYPE_NV}) {
            GLint value = 0;
            a.GetVertexAttribiv(index, pname, &value);
            s.Add(v + " array " + std::to_string(pname), value);
        }
        GLvoid* pointer = nullptr;
        a.GetVertexAttribPointerv(index, GL_ATTRIB_ARRAY_POINTER_NV, &pointer);
        // The address is compared as a number. A double holds integers exactly up to 2 to the
        // power of 53.
        s.Add(v + " pointer", double(reinterpret_cast<uintptr_t>(pointer)));
        s.Add(v + " array enabled", glIsEnabled(GL_VERTEX_ATTRIB_ARRAY0_NV + index));
        // The current value of attribute 0 cannot be asked for; the table has a row that expects
        // GL_INVALID_VALUE for it.
        if (index == 0)
            continue;
        GLfloat current[4] = {};
        a.GetVertexAttribfv(index, GL_CURRENT_ATTRIB_NV, current);
        for (int k = 0; k < 4; ++k)
            s.Add(v + " current", current[k]);
    }
    s.Add("range enabled", glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
    s.Add("range length", i(GL_VERTEX_ARRAY_RANGE_LENGTH_NV));
    GLvoid* range = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_RANGE_POINTER_NV, &range);
    s.Add("range pointer", double(reinterpret_cast<uintptr_t>(range)));
    // Fence 0 and the two names never made are looked up to show that no refused call created
    // them. The other two are the fences SetState knows.
    for (GLuint fence : {GLuint(0), kUnsetFence, kFence, kNever, kNever + 1}) {
        const std::string f = "fence " + std::to_string(fence);
        s.Add(f + " exists", a.IsFence(fence));
        // Status and condition can be asked only of a fence that was set; for the others the query
        // is an error. kUnsetFence therefore adds a single value to the snapshot, for as long as
        // it stays unset.
        if (!a.IsFence(fence))
            continue;
        GLint status = 0, condition = 0;
        a.GetFenceiv(fence, GL_FENCE_STATUS_NV, &status);
        a.GetFenceiv(fence, GL_FENCE_CONDITION_NV, &condition);
        s.Add(f + " status", status);
        s.Add(f + " condition", condition);
    }
    return s;
}

// The fixture puts the context into a known state, records it and gives the tests two helpers:
// ForEachCase runs the table, and Expect judges one call. Each test chooses the surroundings of
// the call and works out the error to expect in them.
class HostileCallersGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal failure in the base class's SetUp returns from that function only. Without this
        // check the lines below would go on with a context that may not be there.
        if (HasFatalFailure())
            return;
        // FAIL returns from SetUp, so no case runs with a null pointer in the Api. The message
        // names the entry point that was missing.
        if (const char* missing = api_.Load())
            FAIL() << missing << " is not offered";
        SetState(api_);
        // The snapshot is a measure only if every command of SetState took effect. An error here
        // means that part of the state is still at its default, where a stray write could go
        // unseen.
        ASSERT_THAT(Errors(), ::testing::IsEmpty()) << "setting up";
        // Taken once per test and never again. When ForEachCase builds a new context it relies on
        // SetState giving the same state, down to the addresses, which are those of static arrays.
        baseline_ = Take(api_);
    }

    // State unlike the defaults everywhere a stray write could land.
    static void SetState(const Api& a) {
        a.CombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 3);
        a.CombinerParameteri(GL_COLOR_SUM_CLAMP_NV, GL_FALSE);
        const GLfloat colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        a.CombinerParameterfv(GL_CONSTANT_COLOR0_NV, colour);
        // An input that is neither the default register nor the default mapping, in the stage and
        // variable that many of the refused calls name. The next one does the same for the alpha
        // portion of another stage.
        a.CombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB,
                        GL_EXPAND_NORMAL_NV, GL_RGB);
        a.CombinerInput(GL_COMBINER1_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV,
                        GL_HALF_BIAS_NEGATE_NV, GL_BLUE);
        // Scale by two with the bias of minus one half is a pair the extension accepts, unlike the
        // halved and quadrupled ones in the table. It makes scale, bias and the AB dot product all
        // differ from their defaults.
        a.CombinerOutput(GL_COMBINER0_NV, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_TRUE, GL_FALSE,
                         GL_FALSE);
        a.FinalCombinerInput(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_INVERT_NV, GL_RGB);
        const GLfloat stage[4] = {0.125f, 0.375f, 0.625f, 0.875f};
        a.CombinerStageParameterfv(GL_COMBINER2_NV, GL_CONSTANT_COLOR1_NV, stage);
        glEnable(GL_REGISTER_COMBINERS_NV);
        glEnable(GL_PER_STAGE_CONSTANTS_NV);
        // The shader settings go to unit 2, because GL_PREVIOUS_TEXTURE_INPUT_NV names an earlier
        // unit and is given unit 1 here. Unit 0 is selected again afterwards, and the cases with
        // texture commands then act on it.
        glActiveTexture(GL_TEXTURE2);
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_PASS_THROUGH_NV);
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE1_ARB);
        glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, 0.5f);
        glActiveTexture(GL_TEXTURE0);
        glPixelTransferf(GL_HI_SCALE_NV, 2);

        // Loaded under fixed names, with no call to generate them; loading is enough to make a
        // name exist. Both have to be loaded before a name is generated, so that 1 and 2 are no
        // longer free.
        a.LoadProgram(GL_VERTEX_PROGRAM_NV, kVertexProgram, GLsizei(sizeof kVertexText - 1),
                      Text(kVertexText));
        a.LoadProgram(GL_VERTEX_STATE_PROGRAM_NV, kStateProgram, GLsizei(sizeof kStateText - 1),
                      Text(kStateText));
        GLuint generated = 0;
        a.GenPrograms(1, &generated);
        // Not fatal, so the rest of the state is still set up, but if this fails the rows built on
        // kGenerated test something other than what they say.
        EXPECT_EQ(generated, kGenerated);
        a.BindProgram(GL_VERTEX_PROGRAM_NV, kVertexProgram);
        // Tracks the matrix in c[0] to c[3]. Several rows depend on it: writing register 2, the
        // run from 2 to 5, and running kStateProgram, which writes c[0].
        a.TrackMatrix(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW_PROJECTION_NV, GL_IDENTITY_NV);
        // A second group, c[8] to c[11], with another matrix and another transform. The table's
        // bad tracking calls aim at address 8, so this is the setting they would replace.
        a.TrackMatrix(GL_VERTEX_PROGRAM_NV, 8, GL_MODELVIEW, GL_INVERSE_TRANSPOSE_NV);
        const GLfloat params[8] = {1, 2, 3, 4, -5, -6, -7, -8};
        // Fills c[4] and c[5], which lie between the two tracked groups. The last register, c[95],
        // is set as well, so that a write next to either end of the untracked ones can be told
        // from the default.
        a.ProgramParameters4fv(GL_VERTEX_PROGRAM_NV, 4, 2, params);
        a.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 95, 9, 10, 11, 12);
        a.VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, 8, kBytes);
        a.VertexAttribPointer(7, 2, GL_SHORT, 4, kShorts);
        // Attributes 1, 2 and 6 get current values unlike the defaults. The attribute rows use 1
        // as their valid index, so a write before the error would replace these values.
        a.VertexAttrib4f(1, 0.5f, 0.25f, 0.125f, 2.0f);
        a.VertexAttrib4f(6, -1, -2, -3, -4);
        a.VertexAttrib3f(2, 0, 1, 0);
        glEnable(GL_VERTEX_PROGRAM_NV);

        a.VertexArrayRange(kRangeLength, rangeMemory);
        glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
        GLuint unset = 0;
        // Generated before any fence is set, so the first free name, 1, is expected. It is never
        // set, which is what the rows on kUnsetFence need.
        a.GenFences(1, &unset);
        EXPECT_EQ(unset, kUnsetFence);
        a.SetFence(kFence, GL_ALL_COMPLETED_NV);
        // Waits until the fence has completed. Its status would otherwise depend on how far the GL
        // has got, and could change between the baseline and a later snapshot without any case
        // being at fault.
        a.FinishFence(kFence);
    }

    // What a case must leave: its errors (none where `error` is GL_NO_ERROR), the state as it
    // was, and the caller's memory untouched where it failed or did nothing.
    void Expect(const Case& row, const char* how, const std::vector<GLenum>& errors, GLenum error,
                const Out& out, bool wrote) {
        // A failing call must raise exactly one error, the expected one. Comparing whole lists
        // also catches a second error raised along the way.
        std::vector<GLenum> want;
        if (error != GL_NO_ERROR)
            want.push_back(error);
        EXPECT_EQ(errors, want) << row.what << " " << how;
        // `wrote` means that the call was allowed to write, not that it did. Where it is false, a
        // single changed byte in `out` fails the case.
        if (!wrote) {
            EXPECT_TRUE(out.Untouched()) << row.what << " " << how << " wrote through a pointer";
        }
        // The caller has already collected the errors of the call, so this snapshot cannot mix its
        // own with them. Reading the whole state after each call makes a change traceable to the
        // row that made it.
        EXPECT_EQ(baseline_.Difference(Take(api_)), "") << row.what << " " << how;
        // Guards the snapshot itself: a query that fails would leave its zeroed value behind and
        // an error for the next case to be blamed for.
        EXPECT_THAT(Errors(), ::testing::IsEmpty()) << row.what << " " << how << " (state query)";
    }

    // Runs `body` for every case; a case that changed the state leaves it set up afresh, so
    // the cases after it are judged on their own.
    void ForEachCase(const std::function<void(const Case&)>& body) { ForEachCase(false, body); }
    // With `valid`, the calls that succeed as well.
    void ForEachCase(bool valid, const std::function<void(const Case&)>& body) {
        std::vector<Case> cases = Cases();
        // The rows that succeed are meant for calls with no context current. In a live context
        // they would change the state, and Expect would report them.
        if (valid) {
            for (Case& row : ValidCases())
                cases.push_back(std::move(row));
        }
        for (const Case& row : cases) {
            body(row);
            // HasFailure stays true for the rest of the test once anything has failed, so the
            // snapshot is what decides whether this row left damage. Testing the failure first
            // saves that extra snapshot while everything passes.
            if (::testing::Test::HasFailure() && baseline_.Difference(Take(api_)) != "") {
                // The old context is deleted before the new one is made. The pointers in `api_`
                // are kept and used with the new context, and the baseline is kept as well.
                delete context_;
                context_ = new GLContext;
                ASSERT_TRUE(context_->ok());
                SetState(api_);
                // Reads and drops whatever errors the new setup raised, so that the next row
                // starts with none pending.
                Errors();
            }
        }
    }

    Api api_;
    Snapshot baseline_;
};

// The plain run, which gives the meaning of `error` in a row: the call is made alone, with the
// context current and outside glBegin and glEnd.
TEST_F(HostileCallersGL, EachCallGivesItsErrorAndChangesNothing) {
    ForEachCase([&](const Case& row) {
        Out out;
        out.Fill();
        const GLint result = row.call(api_, out);
        EXPECT_EQ(result, 0) << row.what; // no query of the table answers yes
        // Errors() is evaluated before Expect is entered, so the errors are taken before the state
        // is read. A row without an error is allowed to write; a row with one has to leave the
        // pattern whole.
        Expect(row, "alone", Errors(), row.error, out, row.error == GL_NO_ERROR);
    });
}

// Between glBegin and glEnd the general rule goes before the argument checks: a command that may
// not come there gives GL_INVALID_OPERATION whatever its own error would be.
TEST_F(HostileCallersGL, BetweenBeginAndEndOnlyAttributesAreTaken) {
    ForEachCase([&](const Case& row) {
        Out out;
        out.Fill();
        glBegin(GL_POINTS);
        const GLint result = row.call(api_, out);
        // The pair is closed before the errors are read, as glGetError is itself not allowed
        // inside it.
        glEnd();
        EXPECT_EQ(result, 0) << row.what;
        // For example, generating no programs is no error alone but gives GL_INVALID_OPERATION
        // here, while an attribute command with index 16 still gives its own GL_INVALID_VALUE. The
        // allocator's rows are allowed and expect no error.
        const GLenum error = row.inside == InBeginEnd::allowed ? row.error : GL_INVALID_OPERATION;
        Expect(row, "between glBegin and glEnd", Errors(), error, out,
               error == GL_NO_ERROR && row.error == GL_NO_ERROR);
    });
}

// Each row is compiled twice, in either mode, and each list is then called. A kept command raises
// its error each time it runs, an immediate one once, while the list is being compiled, and leaves
// nothing in the list.
TEST_F(HostileCallersGL, CompiledIntoAListEachIsKeptOrRunAsItsExtensionSays) {
    ForEachCase([&](const Case& row) {
        const bool kept = row.list == InList::kept;
        // Only a query or another immediate command that succeeds may write to the caller's
        // memory. For a kept command there is no such case in the table.
        const bool writes = !kept && row.error == GL_NO_ERROR;
        for (GLenum mode : {GL_COMPILE, GL_COMPILE_AND_EXECUTE}) {
            const char* how = mode == GL_COMPILE ? "compiled" : "compiled and executed";
            Out out;
            out.Fill();
            const GLuint list = glGenLists(1);
            glNewList(list, mode);
            row.call(api_, out);
            // Collected while the list is still open; glGetError is run at once and does not go
            // into the list. The errors of compiling are thereby kept apart from those of calling
            // the list.
            const std::vector<GLenum> compiling = Errors();
            glEndList();
            // A kept command runs now only where the list is executed as it is compiled.
            const bool runsNow = !kept || mode == GL_COMPILE_AND_EXECUTE;
            // A kept command with an error is silent under GL_COMPILE, because its arguments are
            // judged when it runs. Under GL_COMPILE_AND_EXECUTE the same error is expected now,
            // and once more from the call below.
            Expect(row, how, compiling, runsNow ? row.error : GL_NO_ERROR, out, writes);
            // Arrays local to a row's call are gone by now, so a kept command can use only what it
            // took in when it was compiled. `out` is still alive, so a late write through a
            // pointer stored in the list would also be found.
            glCallList(list);
            Expect(row, (std::string(how) + ", then called").c_str(), Errors(),
                   kept ? row.error : GL_NO_ERROR, out, writes);
            // The list is deleted before the next mode makes a new one, so lists do not pile up
            // over the whole table.
            glDeleteLists(list, 1);
        }
    });
}

// Runs the calls that would succeed too, since here success would be the mistake: no error, no
// answer, no write and no change to the context that was current before.
TEST_F(HostileCallersGL, WithNoContextCurrentEachDoesNothing) {
    ForEachCase(true, [&](const Case& row) {
        Out out;
        out.Fill();
        // The display is asked for while a context is still current. With None for both drawables
        // and a null context, this releases the current one. A failed assertion returns from the
        // lambda only, so ForEachCase goes on with the next row.
        ASSERT_TRUE(glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, nullptr));
        const GLint result = row.call(api_, out);
        // The context has to be current again before Errors() and the snapshot, which both need
        // one. It also shows whether the call left something behind that takes effect later.
        ASSERT_TRUE(context_->MakeCurrent());
        EXPECT_EQ(result, 0) << row.what;
        // GL_NO_ERROR and no writing are expected for each row, whatever the row says: with no
        // context there is no place to record an error.
        Expect(row, "with no context", Errors(), GL_NO_ERROR, out, false);
    });
}

TEST_F(HostileCallersGL, AfterItsContextWasDestroyedEachDoesNothing) {
    // The entry points of a context destroyed while current, called once it is released and
    // gone; then the context of the test must be as it was.
    auto doomed = std::make_unique<GLContext>();
    ASSERT_TRUE(doomed->ok());
    // A separate Api, loaded while the second context is current. The point of the test is to call
    // these pointers after that context has gone, so those of the fixture would not do.
    Api api;
    ASSERT_EQ(api.Load(), nullptr);
    // Gives the second context programs, fences and a range of its own, under the same names and
    // over the same static memory. The calls below would then have something to act on if any of
    // it outlived the context.
    SetState(api);
    // A context destroyed while it is current lives on in GLX until it is released; the next call
    // releases it. The calls are made after both steps.
    doomed->DestroyContext();
    ASSERT_TRUE(glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, nullptr));
    std::vector<Case> cases = Cases();
    for (Case& row : ValidCases())
        cases.push_back(std::move(row));
    // ForEachCase is not used, because it reads the state between rows and there is no context to
    // read. Results and memory are checked after each call, the state of the test's context once
    // at the end.
    for (const Case& row : cases) {
        Out out;
        out.Fill();
        EXPECT_EQ(row.call(api, out), 0) << row.what;
        EXPECT_TRUE(out.Untouched()) << row.what << " wrote through a pointer";
    }
    // The wrapper object goes before the test's context is made current, so its destructor cannot
    // disturb the context that is then examined.
    doomed.reset();
    ASSERT_TRUE(context_->MakeCurrent());
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
    // Both contexts were set up alike, so this also shows that destroying one took nothing from
    // the other: programs, fences and the range declared over the same memory are all still there.
    EXPECT_EQ(baseline_.Difference(Take(api_)), "");
}

} // namespace
} // namespace nvgl_test
