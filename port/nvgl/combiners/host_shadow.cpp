// The host state the combiners' program depends on and that they follow instead of asking at
// every draw: each unit's enabled texture target and kind, the active unit, fog, and what the
// attribute stack restores of them. Also the combiners' life with the context.
#include "nvgl/combiners/combiners.h"

#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>

namespace nvgl::rc {
namespace {

// Textures: whether a unit holds a colour or a depth texture, and its comparison, is part of
// the program key. Until a depth texture is met, no texture call can change a key, so the
// frame of a program without them pays nothing here.
std::atomic<bool> depthTexturesSeen{false};

GLenum TargetEnum(uint8_t target) {
    switch (target) {
    case kTex1D:
        return GL_TEXTURE_1D;
    case kTex2D:
        return GL_TEXTURE_2D;
    case kTex3D:
        return GL_TEXTURE_3D;
    case kTexCube:
        return GL_TEXTURE_CUBE_MAP_ARB;
    default:
        return GL_TEXTURE_RECTANGLE_ARB;
    }
}

// The kind of the texture bound to the active unit's enabled target. The texture queries are
// not interposed: the host's own, called directly.
uint8_t QueryKind(const Combiners& s, uint8_t target) {
    if (target == kNoTexture || !s.hostDepthTextures || !DepthTexturesSeen())
        return kColour;
    const GLenum name = TargetEnum(target);
    GLint base = 0;
    if (s.hostVersion12)
        glGetTexParameteriv(name, GL_TEXTURE_BASE_LEVEL, &base);
    const GLenum level = target == kTexCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB : name;
    // The depth size is GL_ARB_depth_texture's query; an SGIX host answers with the format.
    GLint depth = 0;
    if (s.hostDepthMode) {
        glGetTexLevelParameteriv(level, base, GL_TEXTURE_DEPTH_SIZE, &depth);
    } else {
        glGetTexLevelParameteriv(level, base, GL_TEXTURE_INTERNAL_FORMAT, &depth);
        depth = IsDepthFormat(depth) ? 1 : 0;
    }
    if (depth <= 0)
        return kColour;
    uint8_t kind = kDepth;
    GLint value = 0;
    bool comparedARB = false;
    if (s.hostShadow) {
        glGetTexParameteriv(name, GL_TEXTURE_COMPARE_MODE_ARB, &value);
        comparedARB = value == GL_COMPARE_R_TO_TEXTURE_ARB;
    }
    value = 0;
    if (s.hostShadowSGIX)
        glGetTexParameteriv(name, GL_TEXTURE_COMPARE_SGIX, &value);
    if (comparedARB || value != 0)
        kind |= kCompared;
    // The host's programs compare only through their SHADOW targets (none for cube maps).
    if (comparedARB && s.hostShadowPrograms &&
        (target == kTex1D || target == kTex2D || target == kTexRect)) {
        kind |= kShadowTarget;
    }
    value = GL_LUMINANCE;
    if (s.hostDepthMode)
        glGetTexParameteriv(name, GL_DEPTH_TEXTURE_MODE_ARB, &value);
    if (value == GL_ALPHA)
        kind |= kDepthInAlpha;
    return kind;
}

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

bool DepthTexturesSeen() {
    return depthTexturesSeen.load(std::memory_order_relaxed);
}
void NoteDepthTextures() {
    depthTexturesSeen.store(true, std::memory_order_relaxed);
}

bool IsDepthFormat(GLint format) {
    switch (format) {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16_ARB:
    case GL_DEPTH_COMPONENT24_ARB:
    case GL_DEPTH_COMPONENT32_ARB:
    case GL_DEPTH_COMPONENT32F:
    case GL_DEPTH_STENCIL:
    case GL_DEPTH24_STENCIL8:
    case GL_DEPTH32F_STENCIL8:
        return true;
    default:
        return false;
    }
}

void RefreshTextures(Combiners& s, uint32_t units) {
    HostShadowCopy& copy = s.host;
    const uint32_t missing = units & ~copy.texKnown;
    if (missing == 0)
        return;
    const HostGL& h = Host();
    const HostProcs& procs = Procs();
    // The unit the port knows is not asked for: glthread answers it wrongly after some lists.
    GLint active = GL_TEXTURE0 + copy.activeUnit;
    if (!copy.activeKnown)
        h.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < s.textureUnits; ++u) {
        if (!((missing >> u) & 1))
            continue;
        procs.ActiveTexture(GL_TEXTURE0 + GLenum(u));
        const bool rect = s.hostRectangle && h.IsEnabled(GL_TEXTURE_RECTANGLE_ARB);
        copy.texTargets[u] =
            uint8_t((h.IsEnabled(GL_TEXTURE_1D) ? 1 : 0) | (h.IsEnabled(GL_TEXTURE_2D) ? 2 : 0) |
                    (h.IsEnabled(GL_TEXTURE_3D) ? 4 : 0) |
                    (h.IsEnabled(GL_TEXTURE_CUBE_MAP_ARB) ? 8 : 0) | (rect ? 16 : 0));
        copy.texKinds[u] = QueryKind(s, ResolveTarget(copy.texTargets[u]));
    }
    procs.ActiveTexture(GLenum(active));
    copy.activeUnit = active - GL_TEXTURE0;
    copy.activeKnown = copy.activeUnit >= 0 && copy.activeUnit < s.textureUnits;
    copy.texKnown |= missing;
}

FogFactor CurrentFog(Combiners& s) {
    HostShadowCopy& copy = s.host;
    if (!copy.fogKnown) {
        const HostGL& h = Host();
        copy.fogEnabled = h.IsEnabled(GL_FOG) == GL_TRUE;
        h.GetIntegerv(GL_FOG_MODE, &copy.fogMode);
        copy.fogKnown = true;
    }
    if (!copy.fogEnabled)
        return kFogOne;
    switch (copy.fogMode) {
    case GL_LINEAR:
        return kFogLinear;
    case GL_EXP2:
        return kFogExp2;
    default:
        return kFogExp;
    }
}

Combiners* CreateState(bool second) {
    auto* s = new Combiners;
    s->second = second;
    GLint units = 0;
    Host().GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    s->textureUnits = units < 0 ? 0 : units > kMaxTextureRegisters ? kMaxTextureRegisters : units;
    s->hostRectangle = HostHasExtension("GL_ARB_texture_rectangle") ||
                       HostHasExtension("GL_NV_texture_rectangle") ||
                       HostHasExtension("GL_EXT_texture_rectangle");
    s->hostDepthTextures =
        HostHasExtension("GL_ARB_depth_texture") || HostHasExtension("GL_SGIX_depth_texture");
    s->hostVersion12 = HostVersionAtLeast(1, 2);
    s->hostShadow = HostHasExtension("GL_ARB_shadow");
    s->hostShadowSGIX = HostHasExtension("GL_SGIX_shadow");
    s->hostDepthMode = HostHasExtension("GL_ARB_depth_texture");
    s->hostShadowPrograms = HostHasExtension("GL_ARB_fragment_program_shadow");
    try {
        // Deeper than any host's attribute stack (the GL asks for 16): a push never allocates.
        s->attribStack.reserve(32);
    } catch (const std::bad_alloc&) {
        delete s;
        throw;
    }
    RefreshTextures(*s, (1u << s->textureUnits) - 1);
    CurrentFog(*s);
    return s;
}

void DestroyState(Combiners* s) {
    // Host objects (programs) go with the context itself.
    delete s;
}

bool SetEnable(Combiners& s, GLenum cap, bool on) {
    if (cap == GL_REGISTER_COMBINERS_NV || cap == GL_FRAGMENT_PROGRAM_ARB) {
        if (RefusedInsideBeginEnd())
            return true;
        bool& flag = cap == GL_REGISTER_COMBINERS_NV ? s.state.enabled : s.appFragmentProgram;
        if (flag != on) {
            flag = on;
            s.syncNeeded = true;
        }
        return true;
    }
    if (cap == GL_PER_STAGE_CONSTANTS_NV && s.second) {
        if (!RefusedInsideBeginEnd() && s.state.perStageConstants != on) {
            s.state.perStageConstants = on; // which locals the program reads: a new key
            s.constantsDirty = true;
            s.Changed();
        }
        return true;
    }
    const HostGL& h = Host();
    HostShadowCopy& copy = s.host;
    if (const uint8_t bit = TargetBit(cap)) {
        if (on) {
            h.Enable(cap);
        } else {
            h.Disable(cap);
        }
        if (InsideBeginEnd() || !copy.activeKnown) {
            copy.texKnown = 0; // which unit changed is not known
            return true;
        }
        const int u = copy.activeUnit;
        if (copy.texKnown & (1u << u)) {
            const uint8_t before = copy.texTargets[u];
            copy.texTargets[u] = on ? uint8_t(before | bit) : uint8_t(before & ~bit);
            if (copy.texTargets[u] != before)
                s.Changed();
        }
        return true;
    }
    if (cap == GL_FOG) {
        if (on) {
            h.Enable(cap);
        } else {
            h.Disable(cap);
        }
        if (copy.fogKnown && !InsideBeginEnd() && copy.fogEnabled != on) {
            copy.fogEnabled = on;
            s.Changed();
        }
        return true;
    }
    return false;
}

void ActiveTextureChanged(Combiners& s, GLenum texture) {
    const GLuint unit = texture - GL_TEXTURE0;
    s.host.activeKnown = texture >= GL_TEXTURE0 && unit < GLuint(s.textureUnits);
    s.host.activeUnit = int(unit);
}

void FogModeChanged(Combiners& s) {
    s.host.fogKnown = false;
    s.Changed();
}

void TexturesChanged(Combiners& s, bool activeUnitOnly) {
    if (!DepthTexturesSeen())
        return;
    if (activeUnitOnly && s.host.activeKnown) {
        s.host.texKnown &= ~(1u << s.host.activeUnit);
    } else {
        s.host.texKnown = 0;
    }
    s.Changed();
}

void NoteTextureFormat(GLint internalFormat) {
    if (IsDepthFormat(internalFormat))
        NoteDepthTextures();
}

bool NoteTextureParameter(GLenum pname) {
    if (pname == GL_TEXTURE_COMPARE_MODE_ARB || pname == GL_TEXTURE_COMPARE_SGIX ||
        pname == GL_DEPTH_TEXTURE_MODE_ARB) {
        NoteDepthTextures();
    }
    return pname == GL_TEXTURE_COMPARE_MODE_ARB || pname == GL_TEXTURE_COMPARE_SGIX ||
           pname == GL_DEPTH_TEXTURE_MODE_ARB || pname == GL_TEXTURE_BASE_LEVEL;
}

void AttachShaders(Combiners& s, ts::State* shaders) {
    s.shaders = shaders;
}

void ShadersChanged(Combiners& s) {
    s.Changed();
}

void ShaderConstantsChanged(Combiners& s) {
    s.syncNeeded = true;
}

void HostListRan(Combiners& s) {
    // A list may have bound a fragment program of the application's: bind ours again.
    s.ourBoundProgram = 0;
    s.appProgramKnown = false;
    s.host.texKnown = 0;
    s.host.activeKnown = false;
    s.host.fogKnown = false;
    s.Changed();
}

bool PushAttrib(Combiners& s, GLbitfield mask) {
    try {
        s.attribStack.push_back({mask, s.state, s.appFragmentProgram, s.host, s.hostFPEnabled});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// After the host popped: the combiners' entry, and the copy of what the host restored.
void PopAttrib(Combiners& s) {
    const Combiners::Saved& saved = s.attribStack.back();
    HostShadowCopy& copy = s.host;
    if (saved.mask & GL_TEXTURE_BIT) {
        const bool enabled = s.state.enabled, perStage = s.state.perStageConstants;
        s.state = saved.state;
        s.state.enabled = enabled;
        s.state.perStageConstants = perStage;
        s.constantsDirty = true;
    }
    // Both enables belong to the texture and the enable groups.
    if (saved.mask & (GL_TEXTURE_BIT | GL_ENABLE_BIT)) {
        s.state.enabled = saved.state.enabled;
        s.state.perStageConstants = saved.state.perStageConstants;
        // The texture enables are back as they were. A unit's kind also depends on its
        // texture's images, which no pop restores: once depth textures exist, read it again.
        if (DepthTexturesSeen()) {
            copy.texKnown = 0;
        } else {
            std::copy(std::begin(saved.host.texTargets), std::end(saved.host.texTargets),
                      copy.texTargets);
            std::copy(std::begin(saved.host.texKinds), std::end(saved.host.texKinds),
                      copy.texKinds);
            copy.texKnown = saved.host.texKnown;
        }
    }
    if (saved.mask & GL_TEXTURE_BIT) { // GL_ACTIVE_TEXTURE is in the texture group
        copy.activeKnown = saved.host.activeKnown;
        copy.activeUnit = saved.host.activeUnit;
    }
    if (saved.mask & GL_FOG_BIT) { // the fog group holds the fog enable and mode
        copy.fogKnown = saved.host.fogKnown;
        copy.fogEnabled = saved.host.fogEnabled;
        copy.fogMode = saved.host.fogMode;
    } else if (saved.mask & GL_ENABLE_BIT) {
        if (saved.host.fogKnown)
            copy.fogEnabled = saved.host.fogEnabled;
        else
            copy.fogKnown = false;
    }
    if (saved.mask & GL_ENABLE_BIT) {
        s.appFragmentProgram = saved.appFragmentProgram;
        s.hostFPEnabled = saved.hostFPEnabled; // the host's GL_FRAGMENT_PROGRAM_ARB enable
    }
    s.attribStack.pop_back();
    s.Changed();
}

static_assert(sizeof(HostCopy::targets) == kMaxTextureRegisters, "a target per texture register");

HostCopy HostShadow(const Combiners& s) {
    HostCopy h{};
    h.textureUnits = s.textureUnits;
    h.hostRectangle = s.hostRectangle;
    h.targetsKnown = s.host.texKnown;
    std::copy(std::begin(s.host.texTargets), std::end(s.host.texTargets), h.targets);
    h.activeUnitKnown = s.host.activeKnown;
    h.activeUnit = s.host.activeUnit;
    h.fogKnown = s.host.fogKnown;
    h.fogEnabled = s.host.fogEnabled;
    h.fogMode = s.host.fogMode;
    h.appBindingKnown = s.appProgramKnown && !s.hostBindsOurs;
    h.appBinding = s.appProgram;
    return h;
}

} // namespace nvgl::rc
