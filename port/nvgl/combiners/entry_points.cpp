// The thirteen entry points of GL_NV_register_combiners, the two of GL_NV_register_combiners2,
// and the combiners' part of the interposed enables and queries.
#include "nvgl/core/context.h"

#include <array>
#include <cstring>

namespace nvgl {
namespace {

// The context for a combiner command, or null after raising the error that applies.
Context* CommandContext(bool second = false) {
    Context* c = CurrentContext();
    // Without a context, or with the extension not emulated, the command does nothing and raises
    // no error. The second extension needs both flags.
    if (c == nullptr || !c->emulateRC || (second && !c->emulateRC2))
        return nullptr;
    // These commands are illegal between glBegin and glEnd; the caller sees the same null but the
    // error is recorded.
    if (c->inBeginEnd) {
        RaiseError(GL_INVALID_OPERATION);
        return nullptr;
    }
    return c;
}

// Takes the setter's result and marks what has to be brought up to date. On an error no flag is
// touched. Old and new values are not compared, so a repeated call with equal values marks the
// state as changed too.
void Changed(Context& c, GLenum error, bool constants) {
    if (error != GL_NO_ERROR) {
        RaiseError(error);
        return;
    }
    c.syncNeeded = true;
    // Colours are fed to a program as parameters, so a new colour leaves the key alone; other
    // settings may need a different program.
    if (constants) {
        c.constantsDirty = true;
    } else {
        c.keyDirty = true;
    }
}

bool IsConstant(GLenum pname) {
    return pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV;
}

// How many values a parameter takes, so a compiled list keeps exactly those.
int ParameterCount(GLenum pname) {
    // An unknown name counts as one value, the least a caller can have supplied, so the copy does
    // not read beyond the caller's array.
    return IsConstant(pname) ? 4 : 1;
}

// The values a compiled list keeps; a null pointer stays null, so the list does what the
// call would have done at once.
template <class T> struct Parameters {
    std::array<T, 4> v{};
    bool given = false;
    // Points into this object, so the result is valid only as long as the object lives.
    const T* get() const { return given ? v.data() : nullptr; }
};

template <class T> Parameters<T> CopyParameters(int count, const T* params) {
    Parameters<T> p;
    if (params != nullptr) {
        // count may be at most 4, the size of v.
        std::memcpy(p.v.data(), params, sizeof(T) * size_t(count));
        // Set even for a count of 0: the pointer then stays non-null on replay, and the call
        // reaches the setter, which can refuse it.
        p.given = true;
    }
    return p;
}

void APIENTRY CombinerParameterfvNV(GLenum pname, const GLfloat* params) {
    Context* c = CurrentContext();
    // Recording is tested before CommandContext, since a command put in a list is to be checked
    // when it runs, not when it is compiled. The closure calls this same function, which takes the
    // immediate path below once no list is being recorded. The other setters follow this pattern.
    if (c != nullptr && c->emulateRC && c->Recording()) {
        const auto v = CopyParameters(ParameterCount(pname), params);
        RecordCommand(*c, [pname, v] { CombinerParameterfvNV(pname, v.get()); });
        return;
    }
    // The context check comes first, so a call between glBegin and glEnd raises its error even
    // with a null pointer.
    if ((c = CommandContext()) == nullptr || params == nullptr)
        return;
    // The true marks the vector form, the one that may carry a colour's four values. IsConstant
    // then picks the flag that Changed sets.
    Changed(*c, rc::SetParameterf(c->rc, pname, params, true), IsConstant(pname));
}

void APIENTRY CombinerParameterivNV(GLenum pname, const GLint* params) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        const auto v = CopyParameters(ParameterCount(pname), params);
        RecordCommand(*c, [pname, v] { CombinerParameterivNV(pname, v.get()); });
        return;
    }
    if ((c = CommandContext()) == nullptr || params == nullptr)
        return;
    // Integer values go to a setter of their own, since they must not be converted to float here.
    Changed(*c, rc::SetParameteri(c->rc, pname, params, true), IsConstant(pname));
}

void APIENTRY CombinerParameterfNV(GLenum pname, GLfloat param) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [pname, param] { CombinerParameterfNV(pname, param); });
        return;
    }
    if ((c = CommandContext()) == nullptr)
        return;
    // The false marks the scalar form: &param leads to a single float, so a colour must not be
    // read through it. That is also why the constants flag is fixed at false.
    Changed(*c, rc::SetParameterf(c->rc, pname, &param, false), false);
}

void APIENTRY CombinerParameteriNV(GLenum pname, GLint param) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [pname, param] { CombinerParameteriNV(pname, param); });
        return;
    }
    if ((c = CommandContext()) == nullptr)
        return;
    Changed(*c, rc::SetParameteri(c->rc, pname, &param, false), false);
}

void APIENTRY CombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                              GLenum mapping, GLenum componentUsage) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        // The arguments are plain values, so capturing them by copy is all the list needs.
        RecordCommand(
            *c, [=] { CombinerInputNV(stage, portion, variable, input, mapping, componentUsage); });
        return;
    }
    if ((c = CommandContext()) == nullptr)
        return;
    // One call replaces one variable's register, mapping and usage together. All three shape the
    // program text, hence the key and not the constants.
    Changed(*c,
            rc::SetInput(c->rc, c->textureUnits, stage, portion, variable, input, mapping,
                         componentUsage),
            false);
}

void APIENTRY CombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                               GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                               GLboolean cdDotProduct, GLboolean muxSum) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        // All ten arguments are kept unchecked; a bad combination raises its error each time the
        // list is run.
        RecordCommand(*c, [=] {
            CombinerOutputNV(stage, portion, abOutput, cdOutput, sumOutput, scale, bias,
                             abDotProduct, cdDotProduct, muxSum);
        });
        return;
    }
    if ((c = CommandContext()) == nullptr)
        return;
    // The setter receives the complete output side of a portion at once, so it can judge
    // combinations, such as a dot product together with a sum, and report a single error.
    Changed(*c,
            rc::SetOutput(c->rc, c->textureUnits, stage, portion, abOutput, cdOutput, sumOutput,
                          scale, bias, abDotProduct, cdDotProduct, muxSum),
            false);
}

void APIENTRY FinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                   GLenum componentUsage) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [=] { FinalCombinerInputNV(variable, input, mapping, componentUsage); });
        return;
    }
    if ((c = CommandContext()) == nullptr)
        return;
    // The final combiner has one set of variables and no stage or portion, but a change to it
    // alters the program just the same.
    Changed(*c, rc::SetFinalInput(c->rc, c->textureUnits, variable, input, mapping, componentUsage),
            false);
}

void APIENTRY CombinerStageParameterfvNV(GLenum stage, GLenum pname, const GLfloat* params) {
    Context* c = CurrentContext();
    // Needs emulateRC2 rather than emulateRC. Without it the call drops through to
    // CommandContext(true), which returns null, and nothing happens.
    if (c != nullptr && c->emulateRC2 && c->Recording()) {
        // Only the two colours take values; anything else is refused when the list runs.
        const auto v = CopyParameters(IsConstant(pname) ? 4 : 0, params);
        RecordCommand(*c, [stage, pname, v] { CombinerStageParameterfvNV(stage, pname, v.get()); });
        return;
    }
    if ((c = CommandContext(true)) == nullptr || params == nullptr)
        return;
    // A stage holds no parameters but its two colours, so a success always concerns constants.
    Changed(*c, rc::SetStageParameter(c->rc, stage, pname, params), true);
}

// Queries run at once, even while a list is compiled.
template <class T> void Answer(GLenum error, GLint value, T* params) {
    // An error leaves the caller's memory unwritten, and a null pointer is passed over silently.
    // The float queries get the integer converted: enum values are far below 2^24, so a float
    // holds them exactly.
    if (error != GL_NO_ERROR) {
        RaiseError(error);
    } else if (params != nullptr) {
        *params = T(value);
    }
}

void APIENTRY GetCombinerInputParameterfvNV(GLenum stage, GLenum portion, GLenum variable,
                                            GLenum pname, GLfloat* params) {
    // No Recording test here, unlike in the setters: a query must answer now. Each float and
    // integer pair shares one integer getter and differs only in what Answer stores.
    Context* c = CommandContext();
    if (c == nullptr)
        return;
    GLint v = 0;
    const GLenum error = rc::GetInput(c->rc, stage, portion, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerInputParameterivNV(GLenum stage, GLenum portion, GLenum variable,
                                            GLenum pname, GLint* params) {
    Context* c = CommandContext();
    if (c == nullptr)
        return;
    GLint v = 0;
    const GLenum error = rc::GetInput(c->rc, stage, portion, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerOutputParameterfvNV(GLenum stage, GLenum portion, GLenum pname,
                                             GLfloat* params) {
    Context* c = CommandContext();
    if (c == nullptr)
        return;
    GLint v = 0;
    // Flags and enums alike arrive as a GLint, so one variable serves whichever pname is asked
    // for.
    const GLenum error = rc::GetOutput(c->rc, stage, portion, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerOutputParameterivNV(GLenum stage, GLenum portion, GLenum pname,
                                             GLint* params) {
    Context* c = CommandContext();
    if (c == nullptr)
        return;
    GLint v = 0;
    const GLenum error = rc::GetOutput(c->rc, stage, portion, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetFinalCombinerInputParameterfvNV(GLenum variable, GLenum pname, GLfloat* params) {
    Context* c = CommandContext();
    if (c == nullptr)
        return;
    GLint v = 0;
    const GLenum error = rc::GetFinalInput(c->rc, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetFinalCombinerInputParameterivNV(GLenum variable, GLenum pname, GLint* params) {
    Context* c = CommandContext();
    if (c == nullptr)
        return;
    GLint v = 0;
    // The final combiner's getter takes the variable alone, without stage and portion.
    const GLenum error = rc::GetFinalInput(c->rc, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerStageParameterfvNV(GLenum stage, GLenum pname, GLfloat* params) {
    Context* c = CommandContext(true);
    if (c == nullptr)
        return;
    // Filled first and copied only on success, so a refused query cannot leave a half-written
    // colour with the caller. params must have room for four floats.
    GLfloat v[4];
    const GLenum error = rc::GetStageParameter(c->rc, stage, pname, v);
    if (error != GL_NO_ERROR) {
        RaiseError(error);
    } else if (params != nullptr) {
        std::memcpy(params, v, sizeof(v));
    }
}

// One bit per target, so a single byte holds all the enables of a unit: 2D and cube map together
// are 2 | 8 = 10. Zero says that cap is no texture target, which CombinerSetEnable uses as its
// test.
uint8_t TargetBit(GLenum cap) {
    switch (cap) {
    case GL_TEXTURE_1D:
        return 1;
    case GL_TEXTURE_2D:
        return 2;
    case GL_TEXTURE_3D:
        return 4;
    case GL_TEXTURE_CUBE_MAP_ARB:
        return 8;
    case GL_TEXTURE_RECTANGLE_ARB:
        return 16;
    default:
        return 0;
    }
}

} // namespace

// Returns true when the enable has been dealt with here, errors included, and false when the
// caller still has to pass it to the host. Combiner and fragment-program enables are only stored;
// texture and fog enables go to the host and are mirrored as well.
bool CombinerSetEnable(Context& c, GLenum cap, bool on) {
    if (cap == GL_REGISTER_COMBINERS_NV || cap == GL_FRAGMENT_PROGRAM_ARB) {
        if (c.inBeginEnd) {
            RaiseError(GL_INVALID_OPERATION);
            return true;
        }
        // A reference, so the assignment below writes to the chosen field in the context.
        bool& flag = cap == GL_REGISTER_COMBINERS_NV ? c.rc.enabled : c.appFragmentProgram;
        // A redundant enable costs no sync. The key is not marked, because neither flag is among
        // the things MakeKey copies.
        if (flag != on) {
            flag = on;
            c.syncNeeded = true;
        }
        return true;
    }
    // Without emulateRC2 this cap matches none of the tests below either, and ends in the final
    // false.
    if (cap == GL_PER_STAGE_CONSTANTS_NV && c.emulateRC2) {
        if (c.inBeginEnd) {
            RaiseError(GL_INVALID_OPERATION);
        } else if (c.rc.perStageConstants != on) {
            c.rc.perStageConstants = on; // which locals the program reads: a new key
            c.keyDirty = true;
            c.constantsDirty = true;
            c.syncNeeded = true;
        }
        return true;
    }
    const HostGL& h = Host();
    // The host is called first, whatever the mirror knows, so its own state and errors stay as the
    // application expects.
    if (const uint8_t bit = TargetBit(cap)) {
        if (on) {
            h.Enable(cap);
        } else {
            h.Disable(cap);
        }
        if (c.inBeginEnd || !c.activeKnown) {
            // Clears the bit of every unit. From then on texTargets is not updated here until a
            // unit's bit is set again.
            c.texKnown = 0; // which unit changed is not known
            return true;
        }
        const int u = c.activeUnit;
        if (c.texKnown & (1u << u)) {
            const uint8_t before = c.texTargets[u];
            // With 2D on (2), enabling the cube map gives 10; disabling 2D after that leaves 8.
            c.texTargets[u] = on ? uint8_t(before | bit) : uint8_t(before & ~bit);
            // The key depends on the targets, so it is marked only if the byte really changed.
            if (c.texTargets[u] != before) {
                c.keyDirty = true;
                c.syncNeeded = true;
            }
        }
        return true;
    }
    if (cap == GL_FOG) {
        if (on) {
            h.Enable(cap);
        } else {
            h.Disable(cap);
        }
        // Between glBegin and glEnd the host refuses the enable, so the mirror must keep its old
        // value.
        if (c.fogKnown && !c.inBeginEnd && c.fogEnabled != on) {
            c.fogEnabled = on;
            c.keyDirty = true;
            c.syncNeeded = true;
        }
        return true;
    }
    return false;
}

// The returned bool says whether the question was answered here; the answer itself goes to
// *result. On false, *result has not been written.
bool CombinerIsEnabled(Context& c, GLenum cap, GLboolean* result) {
    const bool perStage = cap == GL_PER_STAGE_CONSTANTS_NV && c.emulateRC2;
    if (cap != GL_REGISTER_COMBINERS_NV && cap != GL_FRAGMENT_PROGRAM_ARB && !perStage) {
        return false;
    }
    // The error case still counts as answered, with GL_FALSE as the value, so the caller must not
    // ask the host too.
    if (c.inBeginEnd) {
        RaiseError(GL_INVALID_OPERATION);
        *result = GL_FALSE;
        return true;
    }
    const bool on = perStage                          ? c.rc.perStageConstants
                    : cap == GL_REGISTER_COMBINERS_NV ? c.rc.enabled
                                                      : c.appFragmentProgram;
    *result = on ? GL_TRUE : GL_FALSE;
    return true;
}

// Follows the convention of CombinerSetEnable: false leaves the query to the caller. The switch
// lists what is answered here, so a new parameter has to be added there before GetState can see
// it.
bool CombinerGet(Context& c, GLenum pname, rc::GetType type, void* values) {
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
        if (!c.emulateRC2)
            return false;
        break;
    default:
        return false;
    }
    // values stays unwritten in this case, yet true is returned, since the error has already been
    // raised.
    if (c.inBeginEnd) {
        RaiseError(GL_INVALID_OPERATION);
        return true;
    }
    if (pname == GL_FRAGMENT_PROGRAM_ARB) {
        // The application's own enable, through the same conversions.
        rc::State probe = c.rc;
        // probe is a copy, so borrowing its enabled field does not switch the real combiners on or
        // off.
        probe.enabled = c.appFragmentProgram;
        rc::GetState(probe, GL_REGISTER_COMBINERS_NV, type, values);
    } else {
        rc::GetState(c.rc, pname, type, values);
    }
    return true;
}

// Gives null for a name not known here. The functions of the first extension are found with or
// without a context; the two of the second only while a context that emulates it is current.
void* CombinerProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
    // Each address is that of an OutOfMemoryGuard wrapper and not of the function itself; a new
    // entry needs the same wrapping, as do the two names handled after the table.
    static const Entry kEntries[] = {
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
    for (const Entry& e : kEntries) {
        // The whole name has to match, including case. Nothing about the context is asked, so an
        // early lookup works.
        if (std::strcmp(e.name, name) == 0)
            return e.function;
    }
    // The answer depends on the moment: asked before a context is current, these names yield null,
    // and the application must ask again later.
    if (CurrentContext() == nullptr || !CurrentContext()->emulateRC2)
        return nullptr;
    if (std::strcmp(name, "glCombinerStageParameterfvNV") == 0) {
        return reinterpret_cast<void*>(&OutOfMemoryGuard<&CombinerStageParameterfvNV>::Call);
    }
    if (std::strcmp(name, "glGetCombinerStageParameterfvNV") == 0) {
        return reinterpret_cast<void*>(&OutOfMemoryGuard<&GetCombinerStageParameterfvNV>::Call);
    }
    return nullptr;
}

} // namespace nvgl
