// Draw-time work of the register combiners: keep the host's fragment program in step with the
// combiner state, lazily. A draw with nothing changed costs one flag test.
#include "common/trace.h"
#include "nvgl/core/context.h"

#include <cstring>
#include <new>

namespace nvgl {
namespace {

// Past this many programs the cache starts again (a program cycling through unbounded states
// must not grow without limit).
constexpr size_t kMaxCachedPrograms = 512;

uint8_t ResolveTarget(uint8_t bits) {
    if (bits & 8)
        return rc::kTexCube;
    if (bits & 16)
        return rc::kTexRect;
    if (bits & 4)
        return rc::kTex3D;
    if (bits & 2)
        return rc::kTex2D;
    if (bits & 1)
        return rc::kTex1D;
    return rc::kNoTexture;
}

GLenum TargetEnum(uint8_t target) {
    switch (target) {
    case rc::kTex1D:
        return GL_TEXTURE_1D;
    case rc::kTex2D:
        return GL_TEXTURE_2D;
    case rc::kTex3D:
        return GL_TEXTURE_3D;
    case rc::kTexCube:
        return GL_TEXTURE_CUBE_MAP_ARB;
    default:
        return GL_TEXTURE_RECTANGLE_ARB;
    }
}

// The kind of the texture bound to the active unit's enabled target.
uint8_t QueryKind(const Context& c, uint8_t target) {
    if (target == rc::kNoTexture || !c.hostDepthTextures || !DepthTexturesSeen())
        return rc::kColour;
    const GLenum name = TargetEnum(target);
    GLint base = 0;
    if (c.hostVersion12)
        glGetTexParameteriv(name, GL_TEXTURE_BASE_LEVEL, &base);
    const GLenum level = target == rc::kTexCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB : name;
    // The depth size is GL_ARB_depth_texture's query; an SGIX host answers with the format.
    GLint depth = 0;
    if (c.hostDepthMode) {
        Host().GetTexLevelParameteriv(level, base, GL_TEXTURE_DEPTH_SIZE, &depth);
    } else {
        Host().GetTexLevelParameteriv(level, base, GL_TEXTURE_INTERNAL_FORMAT, &depth);
        depth = IsDepthFormat(depth) ? 1 : 0;
    }
    if (depth <= 0)
        return rc::kColour;
    uint8_t kind = rc::kDepth;
    GLint value = 0;
    bool comparedARB = false;
    if (c.hostShadow) {
        glGetTexParameteriv(name, GL_TEXTURE_COMPARE_MODE_ARB, &value);
        comparedARB = value == GL_COMPARE_R_TO_TEXTURE_ARB;
    }
    value = 0;
    if (c.hostShadowSGIX)
        glGetTexParameteriv(name, GL_TEXTURE_COMPARE_SGIX, &value);
    if (comparedARB || value != 0)
        kind |= rc::kCompared;
    // The host's programs compare only through their SHADOW targets (none for cube maps).
    if (comparedARB && c.hostShadowPrograms &&
        (target == rc::kTex1D || target == rc::kTex2D || target == rc::kTexRect)) {
        kind |= rc::kShadowTarget;
    }
    value = GL_LUMINANCE;
    if (c.hostDepthMode)
        glGetTexParameteriv(name, GL_DEPTH_TEXTURE_MODE_ARB, &value);
    if (value == GL_ALPHA)
        kind |= rc::kDepthInAlpha;
    return kind;
}

void RefreshTextures(Context& c, uint32_t units) {
    const uint32_t missing = units & ~c.texKnown;
    if (missing == 0)
        return;
    const HostGL& h = Host();
    const HostArb& x = c.arb;
    // The unit the port knows is not asked for: glthread answers it wrongly after some lists.
    GLint active = GL_TEXTURE0 + c.activeUnit;
    if (!c.activeKnown)
        h.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < c.textureUnits; ++u) {
        if (!((missing >> u) & 1))
            continue;
        x.ActiveTexture(GL_TEXTURE0 + GLenum(u));
        const bool rect = c.hostRectangle && h.IsEnabled(GL_TEXTURE_RECTANGLE_ARB);
        c.texTargets[u] =
            uint8_t((h.IsEnabled(GL_TEXTURE_1D) ? 1 : 0) | (h.IsEnabled(GL_TEXTURE_2D) ? 2 : 0) |
                    (h.IsEnabled(GL_TEXTURE_3D) ? 4 : 0) |
                    (h.IsEnabled(GL_TEXTURE_CUBE_MAP_ARB) ? 8 : 0) | (rect ? 16 : 0));
        c.texKinds[u] = QueryKind(c, ResolveTarget(c.texTargets[u]));
    }
    x.ActiveTexture(GLenum(active));
    c.activeUnit = active - GL_TEXTURE0;
    c.activeKnown = c.activeUnit >= 0 && c.activeUnit < c.textureUnits;
    c.texKnown |= missing;
}

rc::FogFactor CurrentFog(Context& c) {
    if (!c.fogKnown) {
        const HostGL& h = Host();
        c.fogEnabled = h.IsEnabled(GL_FOG) == GL_TRUE;
        h.GetIntegerv(GL_FOG_MODE, &c.fogMode);
        c.fogKnown = true;
    }
    if (!c.fogEnabled)
        return rc::kFogOne;
    switch (c.fogMode) {
    case GL_LINEAR:
        return rc::kFogLinear;
    case GL_EXP2:
        return rc::kFogExp2;
    default:
        return rc::kFogExp;
    }
}

void SetHostFragmentProgram(Context& c, bool on) {
    if (c.hostFPEnabled == int(on))
        return;
    if (on) {
        Host().Enable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
        Host().Disable(GL_FRAGMENT_PROGRAM_ARB);
    }
    c.hostFPEnabled = on;
}

void BindOurs(Context& c, GLuint program) {
    const HostArb& x = c.arb;
    if (!c.oursBound) {
        if (!c.appProgramKnown)
            x.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &c.appProgram);
        c.appProgramKnown = true;
        c.oursBound = true;
    }
    x.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    c.boundOurs = program;
}

GLuint Compile(Context& c, const rc::ProgramKey& key) {
    const HostArb& x = c.arb;
    if (c.programs.Size() >= kMaxCachedPrograms) {
        c.programs.Clear([&x](GLuint p) { x.DeleteProgramsARB(1, &p); });
        c.programReads.clear();
        c.boundOurs = 0;
        c.constantsFor = 0;
    }
    const std::string text = rc::GenerateProgram(key);
    // Keep the application's pending errors; the compile's own are ours to discard.
    DrainHostErrors(c);
    GLuint program = 0;
    x.GenProgramsARB(1, &program);
    BindOurs(c, program);
    x.ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
                       text.data());
    GLint errorAt = -1;
    Host().GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    for (int i = 0; i < 16 && Host().GetError() != GL_NO_ERROR; ++i) {
    }
    if (errorAt != -1) {
        const GLubyte* why = Host().GetString(GL_PROGRAM_ERROR_STRING_ARB);
        port::Report(port::Layer::nvgl, "the host refused a combiner program at %d: %s", errorAt,
                     why != nullptr ? reinterpret_cast<const char*>(why) : "");
        x.DeleteProgramsARB(1, &program);
        c.boundOurs = 0;
        // The state cannot be carried out here: the GL's word for an implementation's
        // resources running out.
        RaiseError(GL_OUT_OF_MEMORY);
        return 0;
    }
    rc::CountProgramCompiled();
    try {
        c.programs.Insert(key, program);
        // What the vertex program must deliver for it: no more, since a raster position is
        // prepared on its own and has every result delivered.
        c.programReads[program] = rc::VertexResultsRead(text);
    } catch (const std::bad_alloc&) {
        x.DeleteProgramsARB(1, &program);
        c.boundOurs = 0;
        throw;
    }
    return program;
}

} // namespace

void LearnHostShadow(Context& c) {
    RefreshTextures(c, (1u << c.textureUnits) - 1);
    CurrentFog(c);
}

bool SyncCombiners(Context& c) {
    if (!c.syncNeeded)
        return true;
    c.syncNeeded = false;
    // An application's own fragment program takes precedence over the combiners and the
    // texture shaders, as on the drivers that offer both.
    const bool shaders = c.ts != nullptr && ts::Enabled(*c.ts);
    if ((!c.rc.enabled && !shaders) || c.appFragmentProgram) {
        if (c.oursBound) {
            c.arb.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(c.appProgram));
            c.oursBound = false;
            c.boundOurs = 0;
        }
        SetHostFragmentProgram(c, c.appFragmentProgram);
        return true;
    }
    if (c.keyDirty || c.currentProgram == 0) {
        ts::ProgramKey shaderKey;
        if (shaders)
            ts::MakeKey(c, *c.ts, &shaderKey);
        rc::ProgramKey key;
        if (!c.rc.enabled) {
            rc::MakeEnvironmentKey(shaderKey, CurrentFog(c), &key);
        } else {
            RefreshTextures(c, rc::TextureUnitsRead(c.rc));
            uint8_t targets[rc::kMaxTextureRegisters];
            for (int u = 0; u < rc::kMaxTextureRegisters; ++u)
                targets[u] = ResolveTarget(c.texTargets[u]);
            rc::MakeKey(c.rc, targets, rc::ReadsFogAlpha(c.rc) ? CurrentFog(c) : rc::kFogOne, &key,
                        c.texKinds, c.vertexDelivery, shaders ? &shaderKey : nullptr);
        }
        GLuint program = c.programs.Find(key);
        const bool refusedBefore = c.hasRefusedKey && key == c.refusedKey;
        try {
            if (program == 0 && !refusedBefore) {
                program = Compile(c, key);
                if (program == 0) {
                    c.refusedKey = key;
                    c.hasRefusedKey = true;
                }
            }
        } catch (const std::bad_alloc&) {
            // No program for this state: the draw is refused, and the next one tries again.
            c.syncNeeded = true;
            RaiseError(GL_OUT_OF_MEMORY);
            return false;
        }
        c.currentProgram = program;
        c.currentReads = program != 0 ? c.programReads[program] : kAllVertexResults;
        c.keyDirty = false;
    }
    if (c.currentProgram == 0) { // the host refused it: draw as if the combiners were off
        SetHostFragmentProgram(c, c.appFragmentProgram);
        return true;
    }
    if (!c.oursBound || c.boundOurs != c.currentProgram)
        BindOurs(c, c.currentProgram);
    SetHostFragmentProgram(c, true);
    if (shaders) {
        ts::SendConstants(*c.ts, c.currentProgram, c.constantsFor != c.currentProgram,
                          c.arb.ProgramLocalParameter4fvARB);
    }
    if (c.constantsDirty || c.constantsFor != c.currentProgram) {
        // A program that has them already is sent only the colours that changed.
        for (int i = 0; i < 2; ++i) {
            if (c.constantsFor == c.currentProgram &&
                std::memcmp(c.constantsSent[i], c.rc.constant[i], sizeof c.constantsSent[i]) == 0)
                continue;
            c.arb.ProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(i), c.rc.constant[i]);
            std::memcpy(c.constantsSent[i], c.rc.constant[i], sizeof c.constantsSent[i]);
        }
        if (c.rc.perStageConstants) {
            for (int i = 0; i < c.rc.numGeneral; ++i) {
                for (int k = 0; k < 2; ++k) {
                    c.arb.ProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB,
                                                      GLuint(rc::StageConstantLocal(i, k)),
                                                      c.rc.stageConstant[i][k]);
                }
            }
        }
        c.constantsFor = c.currentProgram;
        c.constantsDirty = false;
    }
    return true;
}

} // namespace nvgl
