// The thirteen entry points of GL_NV_register_combiners, and the combiners' part of the
// interposed enables and queries.
#include "nvgl/core/context.h"

#include <array>
#include <cstring>

namespace nvgl {
namespace {

// The context for a combiner command, or null after raising the error that applies.
Context* CommandContext() {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateRC) return nullptr;
    if (c->inBeginEnd) {
        RaiseError(GL_INVALID_OPERATION);
        return nullptr;
    }
    return c;
}

void Changed(Context& c, GLenum error, bool constants) {
    if (error != GL_NO_ERROR) {
        RaiseError(error);
        return;
    }
    c.syncNeeded = true;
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
int ParameterCount(GLenum pname) { return IsConstant(pname) ? 4 : 1; }

template <class T>
std::array<T, 4> CopyParameters(GLenum pname, const T* params) {
    std::array<T, 4> v{};
    if (params != nullptr) std::memcpy(v.data(), params, sizeof(T) * size_t(ParameterCount(pname)));
    return v;
}

void APIENTRY CombinerParameterfvNV(GLenum pname, const GLfloat* params) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        const auto v = CopyParameters(pname, params);
        RecordCommand(*c, [pname, v] { CombinerParameterfvNV(pname, v.data()); });
        return;
    }
    if ((c = CommandContext()) == nullptr || params == nullptr) return;
    Changed(*c, rc::SetParameterf(c->rc, pname, params, true), IsConstant(pname));
}

void APIENTRY CombinerParameterivNV(GLenum pname, const GLint* params) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        const auto v = CopyParameters(pname, params);
        RecordCommand(*c, [pname, v] { CombinerParameterivNV(pname, v.data()); });
        return;
    }
    if ((c = CommandContext()) == nullptr || params == nullptr) return;
    Changed(*c, rc::SetParameteri(c->rc, pname, params, true), IsConstant(pname));
}

void APIENTRY CombinerParameterfNV(GLenum pname, GLfloat param) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [pname, param] { CombinerParameterfNV(pname, param); });
        return;
    }
    if ((c = CommandContext()) == nullptr) return;
    Changed(*c, rc::SetParameterf(c->rc, pname, &param, false), false);
}

void APIENTRY CombinerParameteriNV(GLenum pname, GLint param) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [pname, param] { CombinerParameteriNV(pname, param); });
        return;
    }
    if ((c = CommandContext()) == nullptr) return;
    Changed(*c, rc::SetParameteri(c->rc, pname, &param, false), false);
}

void APIENTRY CombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                                GLenum mapping, GLenum componentUsage) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [=] {
            CombinerInputNV(stage, portion, variable, input, mapping, componentUsage);
        });
        return;
    }
    if ((c = CommandContext()) == nullptr) return;
    Changed(*c, rc::SetInput(c->rc, c->textureUnits, stage, portion, variable, input, mapping,
                             componentUsage),
            false);
}

void APIENTRY CombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                                 GLenum sumOutput, GLenum scale, GLenum bias,
                                 GLboolean abDotProduct, GLboolean cdDotProduct,
                                 GLboolean muxSum) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [=] {
            CombinerOutputNV(stage, portion, abOutput, cdOutput, sumOutput, scale, bias,
                             abDotProduct, cdDotProduct, muxSum);
        });
        return;
    }
    if ((c = CommandContext()) == nullptr) return;
    Changed(*c, rc::SetOutput(c->rc, c->textureUnits, stage, portion, abOutput, cdOutput,
                              sumOutput, scale, bias, abDotProduct, cdDotProduct, muxSum),
            false);
}

void APIENTRY FinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                     GLenum componentUsage) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateRC && c->Recording()) {
        RecordCommand(*c, [=] { FinalCombinerInputNV(variable, input, mapping, componentUsage); });
        return;
    }
    if ((c = CommandContext()) == nullptr) return;
    Changed(*c, rc::SetFinalInput(c->rc, c->textureUnits, variable, input, mapping,
                                  componentUsage),
            false);
}

// Queries run at once, even while a list is compiled.
template <class T>
void Answer(GLenum error, GLint value, T* params) {
    if (error != GL_NO_ERROR) {
        RaiseError(error);
    } else if (params != nullptr) {
        *params = T(value);
    }
}

void APIENTRY GetCombinerInputParameterfvNV(GLenum stage, GLenum portion, GLenum variable,
                                              GLenum pname, GLfloat* params) {
    Context* c = CommandContext();
    if (c == nullptr) return;
    GLint v = 0;
    const GLenum error = rc::GetInput(c->rc, stage, portion, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerInputParameterivNV(GLenum stage, GLenum portion, GLenum variable,
                                              GLenum pname, GLint* params) {
    Context* c = CommandContext();
    if (c == nullptr) return;
    GLint v = 0;
    const GLenum error = rc::GetInput(c->rc, stage, portion, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerOutputParameterfvNV(GLenum stage, GLenum portion, GLenum pname,
                                               GLfloat* params) {
    Context* c = CommandContext();
    if (c == nullptr) return;
    GLint v = 0;
    const GLenum error = rc::GetOutput(c->rc, stage, portion, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetCombinerOutputParameterivNV(GLenum stage, GLenum portion, GLenum pname,
                                               GLint* params) {
    Context* c = CommandContext();
    if (c == nullptr) return;
    GLint v = 0;
    const GLenum error = rc::GetOutput(c->rc, stage, portion, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetFinalCombinerInputParameterfvNV(GLenum variable, GLenum pname,
                                                   GLfloat* params) {
    Context* c = CommandContext();
    if (c == nullptr) return;
    GLint v = 0;
    const GLenum error = rc::GetFinalInput(c->rc, variable, pname, &v);
    Answer(error, v, params);
}

void APIENTRY GetFinalCombinerInputParameterivNV(GLenum variable, GLenum pname,
                                                   GLint* params) {
    Context* c = CommandContext();
    if (c == nullptr) return;
    GLint v = 0;
    const GLenum error = rc::GetFinalInput(c->rc, variable, pname, &v);
    Answer(error, v, params);
}

uint8_t TargetBit(GLenum cap) {
    switch (cap) {
        case GL_TEXTURE_1D: return 1;
        case GL_TEXTURE_2D: return 2;
        case GL_TEXTURE_3D: return 4;
        case GL_TEXTURE_CUBE_MAP_ARB: return 8;
        default: return 0;
    }
}

}  // namespace

bool CombinerSetEnable(Context& c, GLenum cap, bool on) {
    if (cap == GL_REGISTER_COMBINERS_NV || cap == GL_FRAGMENT_PROGRAM_ARB) {
        if (c.inBeginEnd) {
            RaiseError(GL_INVALID_OPERATION);
            return true;
        }
        bool& flag = cap == GL_REGISTER_COMBINERS_NV ? c.rc.enabled : c.appFragmentProgram;
        if (flag != on) {
            flag = on;
            c.syncNeeded = true;
        }
        return true;
    }
    const HostGL& h = Host();
    if (const uint8_t bit = TargetBit(cap)) {
        if (on) {
            h.Enable(cap);
        } else {
            h.Disable(cap);
        }
        if (c.inBeginEnd || !c.activeKnown) {
            c.texKnown = 0;  // which unit changed is not known
            return true;
        }
        const int u = c.activeUnit;
        if (c.texKnown & (1u << u)) {
            const uint8_t before = c.texTargets[u];
            c.texTargets[u] = on ? uint8_t(before | bit) : uint8_t(before & ~bit);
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
        if (c.fogKnown && !c.inBeginEnd && c.fogEnabled != on) {
            c.fogEnabled = on;
            c.keyDirty = true;
            c.syncNeeded = true;
        }
        return true;
    }
    return false;
}

bool CombinerIsEnabled(Context& c, GLenum cap, GLboolean* result) {
    if (cap != GL_REGISTER_COMBINERS_NV && cap != GL_FRAGMENT_PROGRAM_ARB) return false;
    if (c.inBeginEnd) {
        RaiseError(GL_INVALID_OPERATION);
        *result = GL_FALSE;
        return true;
    }
    const bool on = cap == GL_REGISTER_COMBINERS_NV ? c.rc.enabled : c.appFragmentProgram;
    *result = on ? GL_TRUE : GL_FALSE;
    return true;
}

bool CombinerGet(Context& c, GLenum pname, rc::GetType type, void* values) {
    switch (pname) {
        case GL_REGISTER_COMBINERS_NV:
        case GL_NUM_GENERAL_COMBINERS_NV:
        case GL_MAX_GENERAL_COMBINERS_NV:
        case GL_COLOR_SUM_CLAMP_NV:
        case GL_CONSTANT_COLOR0_NV:
        case GL_CONSTANT_COLOR1_NV:
        case GL_FRAGMENT_PROGRAM_ARB: break;
        default: return false;
    }
    if (c.inBeginEnd) {
        RaiseError(GL_INVALID_OPERATION);
        return true;
    }
    if (pname == GL_FRAGMENT_PROGRAM_ARB) {
        // The application's own enable, through the same conversions.
        rc::State probe = c.rc;
        probe.enabled = c.appFragmentProgram;
        rc::GetState(probe, GL_REGISTER_COMBINERS_NV, type, values);
    } else {
        rc::GetState(c.rc, pname, type, values);
    }
    return true;
}

void* CombinerProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
    static const Entry kEntries[] = {
        {"glCombinerParameterfvNV", reinterpret_cast<void*>(&CombinerParameterfvNV)},
        {"glCombinerParameterivNV", reinterpret_cast<void*>(&CombinerParameterivNV)},
        {"glCombinerParameterfNV", reinterpret_cast<void*>(&CombinerParameterfNV)},
        {"glCombinerParameteriNV", reinterpret_cast<void*>(&CombinerParameteriNV)},
        {"glCombinerInputNV", reinterpret_cast<void*>(&CombinerInputNV)},
        {"glCombinerOutputNV", reinterpret_cast<void*>(&CombinerOutputNV)},
        {"glFinalCombinerInputNV", reinterpret_cast<void*>(&FinalCombinerInputNV)},
        {"glGetCombinerInputParameterfvNV",
         reinterpret_cast<void*>(&GetCombinerInputParameterfvNV)},
        {"glGetCombinerInputParameterivNV",
         reinterpret_cast<void*>(&GetCombinerInputParameterivNV)},
        {"glGetCombinerOutputParameterfvNV",
         reinterpret_cast<void*>(&GetCombinerOutputParameterfvNV)},
        {"glGetCombinerOutputParameterivNV",
         reinterpret_cast<void*>(&GetCombinerOutputParameterivNV)},
        {"glGetFinalCombinerInputParameterfvNV",
         reinterpret_cast<void*>(&GetFinalCombinerInputParameterfvNV)},
        {"glGetFinalCombinerInputParameterivNV",
         reinterpret_cast<void*>(&GetFinalCombinerInputParameterivNV)},
    };
    for (const Entry& e : kEntries) {
        if (std::strcmp(e.name, name) == 0) return e.function;
    }
    return nullptr;
}

}  // namespace nvgl
