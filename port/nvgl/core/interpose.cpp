// The core GL entry points whose meaning the NV emulation extends. Each is the GL's own
// prototype with C linkage, so the program, GLU and the port itself all reach these first;
// each ends in the host's implementation of the same function.
#include "nvgl/core/context.h"

#include <atomic>
#include <cstring>
#include <new>

namespace nvgl {
namespace {

bool IsVertexProgramCap(GLenum cap) {
    return cap == GL_VERTEX_PROGRAM_NV || cap == GL_VERTEX_PROGRAM_POINT_SIZE_NV ||
           cap == GL_VERTEX_PROGRAM_TWO_SIDE_NV || cap == GL_AUTO_NORMAL ||
           (cap >= GL_MAP1_VERTEX_ATTRIB0_4_NV && cap <= GL_MAP2_VERTEX_ATTRIB15_4_NV) ||
           (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + nvgl::vp::kClipPlanes);
}

bool IsTextureTarget(GLenum cap) {
    return cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D ||
           cap == GL_TEXTURE_CUBE_MAP_ARB || cap == GL_TEXTURE_RECTANGLE_ARB;
}

// Caps whose enable a compiled list must keep as a port command: the emulation's own, and
// the ones the generated program depends on.
bool IsPortCap(const Context& c, GLenum cap) {
    if (c.emulateVP && IsVertexProgramCap(cap))
        return true;
    if (c.emulateRC2 && cap == GL_PER_STAGE_CONSTANTS_NV)
        return true;
    return c.emulateRC && (cap == GL_REGISTER_COMBINERS_NV || cap == GL_FRAGMENT_PROGRAM_ARB ||
                           IsTextureTarget(cap));
}

void SetCap(GLenum cap, bool on) {
    Context* c = CurrentContext();
    const HostGL& h = Host();
    if (c != nullptr && c->Active()) {
        if (c->Recording() && IsPortCap(*c, cap)) {
            RecordCommand(*c, [cap, on] { SetCap(cap, on); });
            return;
        }
        if (cap == GL_FOG)
            NoteSegmentChanges(*c);
        if (c->emulateVP && !c->CompileOnly() && vp::SetEnable(*c->vp, cap, on))
            return;
        if (c->emulateRC && !c->CompileOnly() && CombinerSetEnable(*c, cap, on))
            return;
    }
    if (on) {
        h.Enable(cap);
    } else {
        h.Disable(cap);
    }
}

// The two stages are made for each other: the fragment program leaves out what the vertex
// program delivers as constants, and the vertex program writes only what the fragment
// program reads. Pixel draws and lists (which may hold them) take their colour from
// elsewhere, so for them the vertex stage promises nothing.
uint32_t Delivery(uint64_t unwritten) {
    uint32_t d = 0;
    const auto all = [unwritten](int shift, uint64_t bits) {
        return ((unwritten >> shift) & bits) == bits;
    };
    if (all(rc::kReadPrimary, 0x7))
        d |= rc::kPrimaryRGBZero;
    if (all(rc::kReadPrimary, 0x8))
        d |= rc::kPrimaryAlphaOne;
    if (all(rc::kReadSecondary, 0x7))
        d |= rc::kSecondaryRGBZero;
    if (all(rc::kReadSecondary, 0x8))
        d |= rc::kSecondaryAlphaOne;
    for (int u = 0; u < rc::kMaxTextureRegisters; ++u) {
        if (all(rc::kReadTexCoord0 + 4 * u, 0x8))
            d |= rc::kTexCoordQOne << u;
    }
    return d;
}

void NoteVertexDelivery(Context& c) {
    const uint32_t delivered = c.emulateVP && c.vertexDraw ? Delivery(vp::Unwritten(*c.vp)) : 0;
    if (delivered == c.vertexDelivery)
        return;
    c.vertexDelivery = delivered;
    c.keyDirty = true;
    c.syncNeeded = true;
}

bool PrepareDrawNow(Context& c) {
    // A list called between glBegin and glEnd: programs cannot change there.
    if (c.inBeginEnd)
        return true;
    uint64_t reads = kAllVertexResults;
    if (c.emulateRC) {
        if (c.rc.enabled)
            NoteVertexDelivery(c);
        if (!SyncCombiners(c))
            return false;
        if (c.rc.enabled && c.currentProgram != 0)
            reads = c.currentReads;
    }
    // A raster position keeps all the results, for pixels drawn there under any later state.
    return !c.emulateVP || vp::PrepareDraw(*c.vp, c.rasterPosition ? kAllVertexResults : reads);
}

// One entry of the port's client attribute stacks; false, with nothing pushed, without memory.
bool PushPortClientAttrib(Context& c, GLbitfield mask) {
    if (c.emulateVP && !vp::PushClientAttrib(*c.vp, mask))
        return false;
    if (c.emulateVAR && !var::PushClientAttrib(c, mask)) {
        if (c.emulateVP)
            vp::PopClientAttrib(*c.vp);
        return false;
    }
    return true;
}

// One entry of the port's attribute stacks; false, with nothing pushed, without memory.
bool PushPortAttrib(Context& c, GLbitfield mask) {
    try {
        Context::Saved saved{mask,
                             c.rc,
                             c.appFragmentProgram,
                             {},
                             {},
                             c.texKnown,
                             c.activeKnown,
                             c.activeUnit,
                             c.fogKnown,
                             c.fogEnabled,
                             c.fogMode,
                             c.hostFPEnabled,
                             c.listBaseKnown,
                             c.listBase};
        std::memcpy(saved.texTargets, c.texTargets, sizeof c.texTargets);
        std::memcpy(saved.texKinds, c.texKinds, sizeof c.texKinds);
        c.attribStack.push_back(saved);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (c.emulateVP && !vp::PushAttrib(*c.vp, mask)) {
        c.attribStack.pop_back();
        return false;
    }
    return true;
}

// After the host popped: the port's entry, and the shadow of what the host restored.
void PopPortAttrib(Context& c) {
    const Context::Saved& saved = c.attribStack.back();
    if (saved.mask & GL_TEXTURE_BIT) {
        const bool enabled = c.rc.enabled, perStage = c.rc.perStageConstants;
        c.rc = saved.rc;
        c.rc.enabled = enabled;
        c.rc.perStageConstants = perStage;
        c.constantsDirty = true;
    }
    // Both enables belong to the texture and the enable groups.
    if (saved.mask & (GL_TEXTURE_BIT | GL_ENABLE_BIT)) {
        c.rc.enabled = saved.rc.enabled;
        c.rc.perStageConstants = saved.rc.perStageConstants;
        // The texture enables are back as they were. A unit's kind also depends on its
        // texture's images, which no pop restores: once depth textures exist, read it again.
        if (DepthTexturesSeen()) {
            c.texKnown = 0;
        } else {
            std::memcpy(c.texTargets, saved.texTargets, sizeof c.texTargets);
            std::memcpy(c.texKinds, saved.texKinds, sizeof c.texKinds);
            c.texKnown = saved.texKnown;
        }
    }
    if (saved.mask & GL_TEXTURE_BIT) { // GL_ACTIVE_TEXTURE is in the texture group
        c.activeKnown = saved.activeKnown;
        c.activeUnit = saved.activeUnit;
    }
    if (saved.mask & GL_FOG_BIT) { // the fog group holds the fog enable and mode
        c.fogKnown = saved.fogKnown;
        c.fogEnabled = saved.fogEnabled;
        c.fogMode = saved.fogMode;
    } else if (saved.mask & GL_ENABLE_BIT) {
        if (saved.fogKnown)
            c.fogEnabled = saved.fogEnabled;
        else
            c.fogKnown = false;
    }
    if (saved.mask & GL_LIST_BIT) {
        c.listBaseKnown = saved.listBaseKnown;
        c.listBase = saved.listBase;
    }
    if (saved.mask & GL_ENABLE_BIT) {
        c.appFragmentProgram = saved.appFragmentProgram;
        c.hostFPEnabled = saved.hostFPEnabled; // the host's GL_FRAGMENT_PROGRAM_ARB enable
    }
    c.attribStack.pop_back();
    if (c.emulateVP)
        vp::PopAttrib(*c.vp);
    c.keyDirty = true;
    c.syncNeeded = true;
}

// The context for a command that draws, or null when the draw must not reach the host.
// `none` stands for "no emulation here": the command goes straight through. vertices: the
// command's fragments come from vertices it sends (not from pixels or the raster position).
Context none;
Context* DrawContext(bool vertices = true) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active())
        return &none;
    c->vertexDraw = vertices;
    const bool ok = PrepareDraw(*c);
    c->vertexDraw = false;
    return ok ? c : nullptr;
}

void UnitChanged(GLenum texture) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateRC)
        return;
    NoteSegmentChanges(*c);
    if (c->CompileOnly() || c->inBeginEnd)
        return;
    const GLuint unit = texture - GL_TEXTURE0;
    c->activeKnown = texture >= GL_TEXTURE0 && unit < GLuint(c->textureUnits);
    c->activeUnit = int(unit);
}

void FogChanged(GLenum pname) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateRC || pname != GL_FOG_MODE)
        return;
    NoteSegmentChanges(*c);
    c->fogKnown = false;
    c->keyDirty = true;
    c->syncNeeded = true;
}

// Textures: whether a unit holds a colour or a depth texture, and its comparison, is part of
// the program key. Until a depth texture is met, no texture call can change a key, so the
// frame of a program without them pays nothing here.
std::atomic<bool> depthTexturesSeen{false};

bool IsKindParameter(GLenum pname) {
    return pname == GL_TEXTURE_COMPARE_MODE_ARB || pname == GL_TEXTURE_COMPARE_SGIX ||
           pname == GL_DEPTH_TEXTURE_MODE_ARB || pname == GL_TEXTURE_BASE_LEVEL;
}

// A texture binding or definition changed: the active unit's only, or any unit's. A command
// a list compiles without executing changes nothing now (calling the list forgets every unit
// anyway); `immediate` ones are never compiled.
void TexturesChanged(bool activeUnitOnly, bool immediate = false) {
    Context* c = CurrentContext();
    // Kept in a list, it may change a kind when the list runs, once depth textures exist.
    if (c != nullptr && c->emulateRC && !immediate)
        NoteSegmentChanges(*c);
    if (!depthTexturesSeen.load(std::memory_order_relaxed))
        return;
    if (c == nullptr || !c->emulateRC || (c->CompileOnly() && !immediate) || c->inBeginEnd) {
        return;
    }
    if (activeUnitOnly && c->activeKnown) {
        c->texKnown &= ~(1u << c->activeUnit);
    } else {
        c->texKnown = 0;
    }
    c->keyDirty = true;
    c->syncNeeded = true;
}

void TextureDefined(GLint format) {
    if (IsDepthFormat(format))
        NoteDepthTextures();
    TexturesChanged(false);
}

void TextureParameter(GLenum pname) {
    if (pname == GL_TEXTURE_COMPARE_MODE_ARB || pname == GL_TEXTURE_COMPARE_SGIX ||
        pname == GL_DEPTH_TEXTURE_MODE_ARB) {
        NoteDepthTextures();
    }
    if (IsKindParameter(pname))
        TexturesChanged(false);
}

template <class T>
void Get(GLenum pname, T* values, rc::GetType type, bool (*vpGet)(vp::State&, GLenum, T*),
         bool (*varGet)(Context&, GLenum, T*), void(APIENTRY* host)(GLenum, T*)) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active()) {
        if (c->emulateVP && vpGet(*c->vp, pname, values))
            return;
        if (c->emulateRC && CombinerGet(*c, pname, type, values))
            return;
        if (c->emulateVAR && varGet(*c, pname, values))
            return;
    }
    host(pname, values);
}

} // namespace

bool PrepareDraw(Context& c, bool rasterPos) {
    if (c.Recording() && c.compileMode == GL_COMPILE) {
        c.segmentEffect.rasterPos |= rasterPos; // the list sets it when it runs
        return true;                            // nothing is drawn now
    }
    c.rasterPosition = rasterPos;
    const bool ok =
        c.Recording() ? PrepareDrawWhileCompiling(c, &PrepareDrawNow) : PrepareDrawNow(c);
    c.rasterPosition = false;
    if (c.Recording())
        c.segmentEffect.rasterPos |= rasterPos; // in the segment opened after the draw's work
    return ok;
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

bool DepthTexturesSeen() {
    return depthTexturesSeen.load(std::memory_order_relaxed);
}
void NoteDepthTextures() {
    depthTexturesSeen.store(true, std::memory_order_relaxed);
}

void ForgetHostShadow(Context& c) {
    // A list may have bound a fragment program of the application's: bind ours again.
    c.boundOurs = 0;
    c.appProgramKnown = false;
    c.texKnown = 0;
    c.activeKnown = false;
    c.fogKnown = false;
    c.keyDirty = true;
    c.syncNeeded = true;
}

} // namespace nvgl

using nvgl::Context;
using nvgl::CurrentContext;
using nvgl::Host;

extern "C" {

void APIENTRY glEnable(GLenum cap) {
    nvgl::SetCap(cap, true);
}
void APIENTRY glDisable(GLenum cap) {
    nvgl::SetCap(cap, false);
}

GLboolean APIENTRY glIsEnabled(GLenum cap) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active()) {
        GLboolean result = GL_FALSE;
        if (c->emulateVP && nvgl::vp::IsEnabled(*c->vp, cap, &result))
            return result;
        if (c->emulateRC && nvgl::CombinerIsEnabled(*c, cap, &result))
            return result;
        if (c->emulateVAR && nvgl::var::IsEnabled(*c, cap, &result))
            return result;
    }
    return Host().IsEnabled(cap);
}

void APIENTRY glEnableClientState(GLenum array) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateVP && nvgl::vp::SetClientEnable(*c->vp, array, true))
        return;
    if (c != nullptr && c->emulateVAR && nvgl::var::SetClientEnable(*c, array, true))
        return;
    Host().EnableClientState(array);
}

void APIENTRY glDisableClientState(GLenum array) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateVP && nvgl::vp::SetClientEnable(*c->vp, array, false))
        return;
    if (c != nullptr && c->emulateVAR && nvgl::var::SetClientEnable(*c, array, false))
        return;
    Host().DisableClientState(array);
}

void APIENTRY glGetBooleanv(GLenum pname, GLboolean* params) {
    nvgl::Get(pname, params, nvgl::rc::GetType::Boolean, &nvgl::vp::GetBooleanv,
              &nvgl::var::GetBooleanv, Host().GetBooleanv);
}
void APIENTRY glGetIntegerv(GLenum pname, GLint* params) {
    nvgl::Get(pname, params, nvgl::rc::GetType::Integer, &nvgl::vp::GetIntegerv,
              &nvgl::var::GetIntegerv, Host().GetIntegerv);
}
void APIENTRY glGetFloatv(GLenum pname, GLfloat* params) {
    nvgl::Get(pname, params, nvgl::rc::GetType::Float, &nvgl::vp::GetFloatv, &nvgl::var::GetFloatv,
              Host().GetFloatv);
}
void APIENTRY glGetDoublev(GLenum pname, GLdouble* params) {
    nvgl::Get(pname, params, nvgl::rc::GetType::Double, &nvgl::vp::GetDoublev,
              &nvgl::var::GetDoublev, Host().GetDoublev);
}
void APIENTRY glGetPointerv(GLenum pname, GLvoid** params) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateVAR && nvgl::var::GetPointerv(*c, pname, params))
        return;
    Host().GetPointerv(pname, params);
}

GLenum APIENTRY glGetError(void) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active())
        return nvgl::TakeError(*c);
    return Host().GetError();
}

const GLubyte* APIENTRY glGetString(GLenum name) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active() && name == GL_EXTENSIONS && !c->inBeginEnd) {
        return reinterpret_cast<const GLubyte*>(c->extensions.c_str());
    }
    return Host().GetString(name);
}

void APIENTRY glPushAttrib(GLbitfield mask) {
    Context* c = CurrentContext();
    const nvgl::HostGL& h = Host();
    if (c == nullptr || !c->Active()) {
        h.PushAttrib(mask);
        return;
    }
    if (c->Recording()) {
        nvgl::RecordCommand(*c, [mask] { glPushAttrib(mask); });
        return;
    }
    h.PushAttrib(mask);
    if (c->inBeginEnd)
        return; // refused by the host
    // The host pushed unless the stack was full (GL_STACK_OVERFLOW), or, after a list that
    // may have left it inside glBegin, unless it is there: then its depth tells (inside, the
    // query fails too, with the push's own error, and leaves the depth as it was).
    GLint depth = GLint(c->attribStack.size()) + 1;
    if (c->stackUnsure) {
        depth = GLint(c->attribStack.size());
        h.GetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    } else if (depth > c->maxAttribDepth) {
        return;
    }
    while (GLint(c->attribStack.size()) < depth) {
        if (!nvgl::PushPortAttrib(*c, mask)) {
            // No room for the port's copy: the push is undone, so the stacks stay in step.
            h.PopAttrib();
            nvgl::RaiseError(GL_OUT_OF_MEMORY);
            return;
        }
    }
}

void APIENTRY glPopAttrib(void) {
    Context* c = CurrentContext();
    const nvgl::HostGL& h = Host();
    if (c == nullptr || !c->Active()) {
        h.PopAttrib();
        return;
    }
    if (c->Recording()) {
        nvgl::RecordCommand(*c, [] { glPopAttrib(); });
        return;
    }
    h.PopAttrib();
    if (c->inBeginEnd)
        return;
    GLint depth = GLint(c->attribStack.size()) - 1; // nothing popped on GL_STACK_UNDERFLOW
    if (c->stackUnsure) {
        depth = GLint(c->attribStack.size());
        h.GetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    }
    while (GLint(c->attribStack.size()) > depth && !c->attribStack.empty())
        nvgl::PopPortAttrib(*c);
}

void APIENTRY glPushClientAttrib(GLbitfield mask) {
    Context* c = CurrentContext();
    const nvgl::HostGL& h = Host();
    h.PushClientAttrib(mask);
    if (c == nullptr || !(c->emulateVP || c->emulateVAR) || c->inBeginEnd)
        return; // nothing to keep, or refused by the host
    GLint depth = c->clientDepth + 1;
    if (c->stackUnsure) {
        depth = c->clientDepth;
        h.GetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    } else if (depth > c->maxClientDepth) {
        return; // GL_STACK_OVERFLOW
    }
    for (; c->clientDepth < depth; ++c->clientDepth) {
        if (!nvgl::PushPortClientAttrib(*c, mask)) {
            h.PopClientAttrib();
            nvgl::RaiseError(GL_OUT_OF_MEMORY);
            return;
        }
    }
}

void APIENTRY glPopClientAttrib(void) {
    Context* c = CurrentContext();
    const nvgl::HostGL& h = Host();
    h.PopClientAttrib();
    if (c == nullptr || !(c->emulateVP || c->emulateVAR) || c->inBeginEnd)
        return;
    GLint depth = c->clientDepth - 1; // nothing popped on GL_STACK_UNDERFLOW
    if (c->stackUnsure) {
        depth = c->clientDepth;
        h.GetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    }
    for (; c->clientDepth > depth && c->clientDepth > 0; --c->clientDepth) {
        if (c->emulateVP)
            nvgl::vp::PopClientAttrib(*c->vp);
        if (c->emulateVAR)
            nvgl::var::PopClientAttrib(*c);
    }
}

void APIENTRY glMatrixMode(GLenum mode) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateVP) {
        const bool nvMatrix = mode >= GL_MATRIX0_NV && mode <= GL_MATRIX7_NV;
        if (c->Recording() && nvMatrix) {
            nvgl::RecordCommand(*c, [mode] { glMatrixMode(mode); });
            return;
        }
        if (!c->CompileOnly() && nvgl::vp::MatrixMode(*c->vp, mode))
            return;
    }
    Host().MatrixMode(mode);
}

void APIENTRY glNewList(GLuint list, GLenum mode) {
    Context* c = CurrentContext();
    const bool valid = list != 0 && (mode == GL_COMPILE || mode == GL_COMPILE_AND_EXECUTE);
    if (c == nullptr || !c->Active() || c->compiling || c->inBeginEnd || !valid) {
        Host().NewList(list, mode); // the host raises whatever error applies
        return;
    }
    nvgl::BeginCompile(*c, list, mode);
}

void APIENTRY glEndList(void) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active() || !c->compiling || c->executing != 0) {
        Host().EndList();
        return;
    }
    nvgl::EndCompile(*c);
}

void APIENTRY glCallList(GLuint list) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active()) {
        Host().CallList(list);
        return;
    }
    if (c->Recording()) {
        // Kept as a call: the callee is looked up when this list runs.
        nvgl::RecordCommand(*c, [list] { glCallList(list); });
        return;
    }
    nvgl::ExecuteList(*c, list);
}

void APIENTRY glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active()) {
        Host().CallLists(n, type, lists);
        return;
    }
    if (c->Recording() && nvgl::ValidCallLists(n, type)) {
        try {
            auto names = nvgl::CopyNames(n, type, lists);
            nvgl::RecordCommand(
                *c, [names] { glCallLists(GLsizei(names.size()), GL_UNSIGNED_INT, names.data()); });
        } catch (const std::bad_alloc&) {
            nvgl::RaiseError(GL_OUT_OF_MEMORY); // the call is not kept
        }
        return;
    }
    if (c->Recording()) {
        Host().CallLists(n, type, lists);
        return;
    }
    nvgl::ExecuteLists(*c, n, type, lists);
}

void APIENTRY glListBase(GLuint base) {
    Context* c = CurrentContext();
    Host().ListBase(base);
    if (c == nullptr || !c->Active() || c->inBeginEnd)
        return;
    if (c->Recording()) {
        c->segmentEffect.setsBase = true;
        c->segmentEffect.base = base;
    }
    if (!c->CompileOnly()) {
        c->listBase = base;
        // Refused inside a glBegin a list left open.
        c->listBaseKnown = !c->stackUnsure;
    }
}

void APIENTRY glDeleteLists(GLuint list, GLsizei range) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active() && !c->inBeginEnd)
        nvgl::DeleteListRecords(*c, list, range);
    Host().DeleteLists(list, range);
}

void APIENTRY glBegin(GLenum mode) {
    Context* c = nvgl::DrawContext();
    if (c == nullptr) {
        // Refused: its glEnd must not reach the host either (that would be a second error).
        if (Context* current = CurrentContext())
            current->beginRefused = true;
        return;
    }
    Host().Begin(mode);
    if (c->Active() && c->Recording())
        ++c->segmentBegins;
    if (c->Active() && !c->CompileOnly() && mode <= GL_POLYGON)
        c->inBeginEnd = true;
}

void APIENTRY glEnd(void) {
    Context* c = CurrentContext();
    if (c != nullptr && c->beginRefused && !c->CompileOnly()) {
        c->beginRefused = false;
        return;
    }
    Host().End();
    if (c != nullptr && c->Active() && c->Recording()) {
        if (c->segmentBegins > 0)
            --c->segmentBegins;
        else
            c->segmentEffect.balanced = false;
    }
    if (c != nullptr && !c->CompileOnly()) {
        c->inBeginEnd = false;
        c->stackUnsure = false; // the host is outside glBegin now, whatever a list left
    }
}

void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    Context* c = nvgl::DrawContext();
    if (c == nullptr || (c->rangeEnabled && !nvgl::var::CheckDrawArrays(*c, first, count)))
        return;
    Host().DrawArrays(mode, first, count);
}

void APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    Context* c = nvgl::DrawContext();
    if (c == nullptr ||
        (c->rangeEnabled && !nvgl::var::CheckDrawElements(*c, count, type, indices))) {
        return;
    }
    Host().DrawElements(mode, count, type, indices);
}

void APIENTRY glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                  const GLvoid* indices) {
    // Those that only a context offers are missing while none is current, and the GL
    // ignores calls then.
    const auto host = nvgl::Arb().DrawRangeElements;
    if (host == nullptr)
        return;
    Context* c = nvgl::DrawContext();
    if (c == nullptr ||
        (c->rangeEnabled && !nvgl::var::CheckDrawElements(*c, count, type, indices))) {
        return;
    }
    host(mode, start, end, count, type, indices);
}

void APIENTRY glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                       GLfloat ymove, const GLubyte* bitmap) {
    if (nvgl::DrawContext(false) != nullptr) {
        Host().Bitmap(width, height, xorig, yorig, xmove, ymove, bitmap);
    }
}

void APIENTRY glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                           const GLvoid* pixels) {
    if (nvgl::DrawContext(false) != nullptr)
        Host().DrawPixels(width, height, format, type, pixels);
}

void APIENTRY glCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
    if (nvgl::DrawContext(false) != nullptr)
        Host().CopyPixels(x, y, width, height, type);
}

void APIENTRY glRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Rectd(x1, y1, x2, y2);
}
void APIENTRY glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Rectf(x1, y1, x2, y2);
}
void APIENTRY glRecti(GLint x1, GLint y1, GLint x2, GLint y2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Recti(x1, y1, x2, y2);
}
void APIENTRY glRects(GLshort x1, GLshort y1, GLshort x2, GLshort y2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Rects(x1, y1, x2, y2);
}
void APIENTRY glRectdv(const GLdouble* v1, const GLdouble* v2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Rectdv(v1, v2);
}
void APIENTRY glRectfv(const GLfloat* v1, const GLfloat* v2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Rectfv(v1, v2);
}
void APIENTRY glRectiv(const GLint* v1, const GLint* v2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Rectiv(v1, v2);
}
void APIENTRY glRectsv(const GLshort* v1, const GLshort* v2) {
    if (nvgl::DrawContext() != nullptr)
        Host().Rectsv(v1, v2);
}

void APIENTRY glActiveTexture(GLenum texture) {
    const auto host = nvgl::Arb().ActiveTexture;
    if (host == nullptr)
        return;
    host(texture);
    nvgl::UnitChanged(texture);
}

void APIENTRY glBindTexture(GLenum target, GLuint texture) {
    Host().BindTexture(target, texture);
    nvgl::TexturesChanged(true);
}

void APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
    Host().DeleteTextures(n, textures);
    nvgl::TexturesChanged(false, true); // bound ones fall back to the default textures
}

void APIENTRY glTexImage1D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                           GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    Host().TexImage1D(target, level, internalformat, width, border, format, type, pixels);
    nvgl::TextureDefined(internalformat);
}

void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                           GLsizei height, GLint border, GLenum format, GLenum type,
                           const GLvoid* pixels) {
    Host().TexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
    nvgl::TextureDefined(internalformat);
}

void APIENTRY glTexImage3D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                           GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                           const GLvoid* pixels) {
    const auto host = nvgl::Arb().TexImage3D;
    if (host == nullptr)
        return;
    host(target, level, internalformat, width, height, depth, border, format, type, pixels);
    nvgl::TextureDefined(internalformat);
}

void APIENTRY glCopyTexImage1D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                               GLsizei width, GLint border) {
    Host().CopyTexImage1D(target, level, internalformat, x, y, width, border);
    nvgl::TextureDefined(GLint(internalformat));
}

void APIENTRY glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                               GLsizei width, GLsizei height, GLint border) {
    Host().CopyTexImage2D(target, level, internalformat, x, y, width, height, border);
    nvgl::TextureDefined(GLint(internalformat));
}

void APIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    Host().TexParameterf(target, pname, param);
    nvgl::TextureParameter(pname);
}
void APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
    Host().TexParameteri(target, pname, param);
    nvgl::TextureParameter(pname);
}
void APIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
    Host().TexParameterfv(target, pname, params);
    nvgl::TextureParameter(pname);
}
void APIENTRY glTexParameteriv(GLenum target, GLenum pname, const GLint* params) {
    Host().TexParameteriv(target, pname, params);
    nvgl::TextureParameter(pname);
}

void APIENTRY glFogf(GLenum pname, GLfloat param) {
    Host().Fogf(pname, param);
    nvgl::FogChanged(pname);
}
void APIENTRY glFogi(GLenum pname, GLint param) {
    Host().Fogi(pname, param);
    nvgl::FogChanged(pname);
}
void APIENTRY glFogfv(GLenum pname, const GLfloat* params) {
    Host().Fogfv(pname, params);
    nvgl::FogChanged(pname);
}
void APIENTRY glFogiv(GLenum pname, const GLint* params) {
    Host().Fogiv(pname, params);
    nvgl::FogChanged(pname);
}

} // extern "C"

namespace {
// Reached only through GetProcAddress: the program names its own pointer glActiveTextureARB, as
// it does every extension entry point, so the port must not export that symbol.
void APIENTRY ActiveTextureARB(GLenum texture) {
    const auto host = nvgl::Arb().ActiveTextureARB;
    if (host == nullptr)
        return;
    host(texture);
    nvgl::UnitChanged(texture);
}
} // namespace

void* nvgl::InterposedProcAddress(const char* name) {
    struct Entry {
        const char* name;
        void* function;
    };
#define NVGL_PORT_gl(name) &::gl##name
#define NVGL_PORT_local(name) &::name
#define NVGL_ENTRY(where, port, ret, name, params)                                                 \
    {"gl" #name, reinterpret_cast<void*>(NVGL_PORT_##port(name))},
    static const Entry kEntries[] = {NVGL_INTERPOSED_CALLS(NVGL_ENTRY)};
#undef NVGL_ENTRY
#undef NVGL_PORT_local
#undef NVGL_PORT_gl
    for (const Entry& e : kEntries) {
        if (std::strcmp(e.name, name) == 0)
            return e.function;
    }
    return nullptr;
}
