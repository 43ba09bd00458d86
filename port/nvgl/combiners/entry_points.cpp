// The thirteen entry points of GL_NV_register_combiners, the two of GL_NV_register_combiners2,
// and the combiners' part of the interposed enables and queries.
#include "nvgl/combiners/combiners.h"

#include <array>
#include <cstring>

namespace nvgl::rc {
namespace {

// The combiners for a command, or null after raising the error that applies.
Combiners* CommandState(bool second = false) {
    // Fetched afresh for each command, so it acts on whichever context is current at the time of
    // the call.
    Combiners* s = Current();
    // Both cases here return null without an error: a context that does not emulate the combiners,
    // and a command of the second extension in a context that lacks it.
    if (s == nullptr || (second && !s->second))
        return nullptr;
    // Tested after the context, so the refusal concerns only contexts that have the command.
    // Callers can return on null without raising anything themselves.
    if (RefusedInsideBeginEnd())
        return nullptr;
    return s;
}

// While a list is compiled, a command of the combiners is kept in it.
bool Recording(bool second = false) {
    const Combiners* s = Current();
    // The same two conditions as in CommandState, so a command the context lacks is not kept in a
    // list; it falls through to CommandState and is dropped there. Being between glBegin and glEnd
    // is not tested here: that is judged when the list runs and the command is called again.
    return s != nullptr && (!second || s->second) && CompilingList();
}

// Common end of the commands that set state. The setter has already run as an argument, and its
// error code decides: on an error it is raised and no flag is set, so the next draw has nothing
// new to bring in line.
void Changed(Combiners& s, GLenum error, bool constants) {
    if (error != GL_NO_ERROR) {
        RaiseError(error);
        return;
    }
    s.syncNeeded = true;
    // A constant colour is a value sent to the program, so its change leaves the program key
    // alone. Any other change can alter the program itself and marks the key. Marking a colour as
    // a key change would have the key made again for nothing.
    if (constants) {
        s.constantsDirty = true;
    } else {
        s.keyDirty = true;
    }
}

// Decides two things for the vector calls: how many values are copied into a list, and whether a
// change marks the constants or the key.
bool IsConstant(GLenum pname) {
    return pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV;
}

// How many values a parameter takes, so a compiled list keeps exactly those.
int ParameterCount(GLenum pname) {
    // An unknown pname counts as one value, and its error is left to the setter when the list
    // runs. For GL_CONSTANT_COLOR0_NV four floats, 16 bytes, are read from the caller; for
    // GL_NUM_GENERAL_COMBINERS_NV only one, and the other three elements stay zero.
    return IsConstant(pname) ? 4 : 1;
}

// The values a compiled list keeps; a null pointer stays null, so the list does what the
// call would have done at once.
template <class T> struct Parameters {
    // Held in place, not by pointer, so a lambda that captures the struct owns the values and the
    // caller may reuse its memory as soon as the call returns.
    std::array<T, 4> v{};
    // Tells a null pointer from a pointer to zeros, which the array alone could not.
    bool given = false;
    const T* get() const { return given ? v.data() : nullptr; }
};

// The count must not exceed 4, the size of the array, as the copy does not check it. With a count
// of 0 and a pointer that is not null nothing is read, yet get() gives a pointer to zeros, so the
// replayed call still reaches the setter and its error.
template <class T> Parameters<T> CopyParameters(int count, const T* params) {
    Parameters<T> p;
    if (params != nullptr) {
        std::memcpy(p.v.data(), params, sizeof(T) * size_t(count));
        p.given = true;
    }
    return p;
}

void APIENTRY CombinerParameterfvNV(GLenum pname, const GLfloat* params) {
    // Asked before CommandState, so a compiled command is neither checked nor applied here. The
    // lambda calls this same function when the list runs, and with no list being compiled then, it
    // takes the path below.
    if (Recording()) {
        const auto v = CopyParameters(ParameterCount(pname), params);
        RecordInList([pname, v] { CombinerParameterfvNV(pname, v.get()); });
        return;
    }
    Combiners* s = CommandState();
    // A null pointer ends the call without an error and before pname is looked at, in a replayed
    // list as well.
    if (s == nullptr || params == nullptr)
        return;
    // The setter's last argument is true from the two vector forms and false from the two scalar
    // ones, whose pointer covers a single value.
    Changed(*s, SetParameterf(s->state, pname, params, true), IsConstant(pname));
}

void APIENTRY CombinerParameterivNV(GLenum pname, const GLint* params) {
    if (Recording()) {
        const auto v = CopyParameters(ParameterCount(pname), params);
        RecordInList([pname, v] { CombinerParameterivNV(pname, v.get()); });
        return;
    }
    Combiners* s = CommandState();
    if (s == nullptr || params == nullptr)
        return;
    Changed(*s, SetParameteri(s->state, pname, params, true), IsConstant(pname));
}

void APIENTRY CombinerParameterfNV(GLenum pname, GLfloat param) {
    if (Recording()) {
        RecordInList([pname, param] { CombinerParameterfNV(pname, param); });
        return;
    }
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    // A scalar call carries one value where a constant colour needs four, so a successful change
    // is marked against the key without asking IsConstant.
    Changed(*s, SetParameterf(s->state, pname, &param, false), false);
}

void APIENTRY CombinerParameteriNV(GLenum pname, GLint param) {
    if (Recording()) {
        RecordInList([pname, param] { CombinerParameteriNV(pname, param); });
        return;
    }
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    Changed(*s, SetParameteri(s->state, pname, &param, false), false);
}

void APIENTRY CombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                              GLenum mapping, GLenum componentUsage) {
    if (Recording()) {
        // All arguments are plain values, so capturing by copy is enough and no Parameters are
        // needed.
        RecordInList(
            [=] { CombinerInputNV(stage, portion, variable, input, mapping, componentUsage); });
        return;
    }
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    // The unit count passed along is the one CreateState limited to kMaxTextureRegisters, which is
    // 8: a host that reports 32 units gives 8 here, and a negative answer gives 0.
    Changed(*s,
            SetInput(s->state, s->textureUnits, stage, portion, variable, input, mapping,
                     componentUsage),
            false);
}

void APIENTRY CombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                               GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                               GLboolean cdDotProduct, GLboolean muxSum) {
    if (Recording()) {
        RecordInList([=] {
            CombinerOutputNV(stage, portion, abOutput, cdOutput, sumOutput, scale, bias,
                             abDotProduct, cdDotProduct, muxSum);
        });
        return;
    }
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    // The wiring, scale, bias and the dot product and mux flags shape the program, so any accepted
    // call marks the key.
    Changed(*s,
            SetOutput(s->state, s->textureUnits, stage, portion, abOutput, cdOutput, sumOutput,
                      scale, bias, abDotProduct, cdDotProduct, muxSum),
            false);
}

void APIENTRY FinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                   GLenum componentUsage) {
    if (Recording()) {
        RecordInList([=] { FinalCombinerInputNV(variable, input, mapping, componentUsage); });
        return;
    }
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    Changed(*s, SetFinalInput(s->state, s->textureUnits, variable, input, mapping, componentUsage),
            false);
}

void APIENTRY CombinerStageParameterfvNV(GLenum stage, GLenum pname, const GLfloat* params) {
    // Without the second extension this is false even while a list is compiled, and
    // CommandState(true) then returns null, so the call has no effect.
    if (Recording(true)) {
        // Only the two colours take values; anything else is refused when the list runs.
        const auto v = CopyParameters(IsConstant(pname) ? 4 : 0, params);
        RecordInList([stage, pname, v] { CombinerStageParameterfvNV(stage, pname, v.get()); });
        return;
    }
    Combiners* s = CommandState(true);
    if (s == nullptr || params == nullptr)
        return;
    // Marked as constants whatever the pname, since Changed looks at the error first and only the
    // two colours take values.
    Changed(*s, SetStageParameter(s->state, stage, pname, params), true);
}

// Queries run at once, even while a list is compiled.
template <class T> void Answer(GLenum error, GLint value, T* params) {
    // On an error the caller's memory is left as it was, and a null pointer with no error is
    // passed over silently. The conversion to T is exact for GL enums even as GLfloat, because
    // they lie well below 2^24.
    if (error != GL_NO_ERROR) {
        RaiseError(error);
    } else if (params != nullptr) {
        *params = T(value);
    }
}

void APIENTRY GetCombinerInputParameterfvNV(GLenum stage, GLenum portion, GLenum variable,
                                            GLenum pname, GLfloat* params) {
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    GLint v = 0;
    // Both the float and the integer form read into a GLint first, so they differ only in the type
    // Answer converts to.
    const GLenum error = GetInput(s->state, stage, portion, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerInputParameterivNV(GLenum stage, GLenum portion, GLenum variable,
                                            GLenum pname, GLint* params) {
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    GLint v = 0;
    const GLenum error = GetInput(s->state, stage, portion, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerOutputParameterfvNV(GLenum stage, GLenum portion, GLenum pname,
                                             GLfloat* params) {
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    GLint v = 0;
    const GLenum error = GetOutput(s->state, stage, portion, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerOutputParameterivNV(GLenum stage, GLenum portion, GLenum pname,
                                             GLint* params) {
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    GLint v = 0;
    const GLenum error = GetOutput(s->state, stage, portion, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetFinalCombinerInputParameterfvNV(GLenum variable, GLenum pname, GLfloat* params) {
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    GLint v = 0;
    const GLenum error = GetFinalInput(s->state, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetFinalCombinerInputParameterivNV(GLenum variable, GLenum pname, GLint* params) {
    Combiners* s = CommandState();
    if (s == nullptr)
        return;
    GLint v = 0;
    const GLenum error = GetFinalInput(s->state, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerStageParameterfvNV(GLenum stage, GLenum pname, GLfloat* params) {
    Combiners* s = CommandState(true);
    if (s == nullptr)
        return;
    // Filled locally so that a refused query writes nothing to the caller; the array has no
    // initial values and is read only when there was no error.
    GLfloat v[4];
    const GLenum error = GetStageParameter(s->state, stage, pname, v);
    if (error != GL_NO_ERROR) {
        RaiseError(error);
    } else if (params != nullptr) {
        std::memcpy(params, v, sizeof(v));
    }
}

} // namespace

bool IsEnabled(Combiners& s, GLenum cap, GLboolean* result) {
    // Without the second extension this cap counts as unknown, and the false returned below leaves
    // it to the core.
    const bool perStage = cap == GL_PER_STAGE_CONSTANTS_NV && s.second;
    if (cap != GL_REGISTER_COMBINERS_NV && cap != GL_FRAGMENT_PROGRAM_ARB && !perStage) {
        return false;
    }
    // Still reported as handled, with a result written, so the core does not go on to ask about
    // the same cap.
    if (RefusedInsideBeginEnd()) {
        *result = GL_FALSE;
        return true;
    }
    // The fragment program enable is answered from the application's own flag, because the host's
    // enable is tracked apart from it, in hostFPEnabled, and may differ while the combiners draw.
    const bool on = perStage                          ? s.state.perStageConstants
                    : cap == GL_REGISTER_COMBINERS_NV ? s.state.enabled
                                                      : s.appFragmentProgram;
    *result = on ? GL_TRUE : GL_FALSE;
    return true;
}

namespace {

// One body for the four typed queries. The type must match what values points at, since the void
// pointer no longer tells it. False means the pname is not the combiners' and nothing was written.
bool Get(Combiners& s, GLenum pname, GetType type, void* values) {
    switch (pname) {
    case GL_REGISTER_COMBINERS_NV:
    case GL_NUM_GENERAL_COMBINERS_NV:
    case GL_MAX_GENERAL_COMBINERS_NV:
    case GL_COLOR_SUM_CLAMP_NV:
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV:
    case GL_FRAGMENT_PROGRAM_ARB:
        break;
    case GL_PER_STAGE_CONSTANTS_NV:
        if (!s.second)
            return false;
        break;
    default:
        return false;
    }
    // True with values left unwritten: the query was refused, and the core must not repeat it.
    if (RefusedInsideBeginEnd())
        return true;
    if (pname == GL_FRAGMENT_PROGRAM_ARB) {
        // The application's own enable, through the same conversions.
        State probe = s.state;
        // Only the copy is altered, so the combiners' real enable stays as it is. With the
        // combiners off and the application's program on, the probe reads as enabled and the query
        // answers as for an enabled combiner flag.
        probe.enabled = s.appFragmentProgram;
        GetState(probe, GL_REGISTER_COMBINERS_NV, type, values);
    } else {
        GetState(s.state, pname, type, values);
    }
    return true;
}

} // namespace

bool GetBooleanv(Combiners& s, GLenum pname, GLboolean* values) {
    return Get(s, pname, GetType::Boolean, values);
}
bool GetIntegerv(Combiners& s, GLenum pname, GLint* values) {
    return Get(s, pname, GetType::Integer, values);
}
bool GetFloatv(Combiners& s, GLenum pname, GLfloat* values) {
    return Get(s, pname, GetType::Float, values);
}
bool GetDoublev(Combiners& s, GLenum pname, GLdouble* values) {
    return Get(s, pname, GetType::Double, values);
}

void* CombinerProcAddress(const Combiners& s, const char* name) {
    // The pointers handed out are the guard's Call functions, whereas the lambdas kept in lists
    // call the bare functions. A new entry point needs a row here, or in the second table if it
    // asks for the second extension.
    static const ProcEntry kEntries[] = {
        {"glCombinerParameterfvNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerParameterfvNV>::Call)},
        {"glCombinerParameterivNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerParameterivNV>::Call)},
        {"glCombinerParameterfNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerParameterfNV>::Call)},
        {"glCombinerParameteriNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerParameteriNV>::Call)},
        {"glCombinerInputNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerInputNV>::Call)},
        {"glCombinerOutputNV", reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerOutputNV>::Call)},
        {"glFinalCombinerInputNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&FinalCombinerInputNV>::Call)},
        {"glGetCombinerInputParameterfvNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&GetCombinerInputParameterfvNV>::Call)},
        {"glGetCombinerInputParameterivNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&GetCombinerInputParameterivNV>::Call)},
        {"glGetCombinerOutputParameterfvNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&GetCombinerOutputParameterfvNV>::Call)},
        {"glGetCombinerOutputParameterivNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&GetCombinerOutputParameterivNV>::Call)},
        {"glGetFinalCombinerInputParameterfvNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&GetFinalCombinerInputParameterfvNV>::Call)},
        {"glGetFinalCombinerInputParameterivNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&GetFinalCombinerInputParameterivNV>::Call)},
    };
    // Offered only where the context has the second extension.
    static const ProcEntry kSecondEntries[] = {
        {"glCombinerStageParameterfvNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerStageParameterfvNV>::Call)},
        {"glGetCombinerStageParameterfvNV",
         reinterpret_cast<void*>(&OutOfMemoryGuard<&GetCombinerStageParameterfvNV>::Call)},
    };
    if (void* function = Find(kEntries, name))
        return function;
    // The second table is searched only when the context has that extension; otherwise its names
    // give null like unknown ones.
    return s.second ? Find(kSecondEntries, name) : nullptr;
}

void* GetProcAddress(const char* name) {
    const Combiners* s = Current();
    // Without combiners in the current context even the fragment program names give null, as their
    // wrappers serve only to hand the host's binding back from the combiners.
    if (s == nullptr)
        return nullptr;
    if (void* p = CombinerProcAddress(*s, name))
        return p;
    return FragmentProgramProcAddress(name);
}

} // namespace nvgl::rc
