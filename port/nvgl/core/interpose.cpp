// The core GL entry points whose meaning the NV emulation extends. Each is the GL's own
// prototype with C linkage, so the program, GLU and the port itself all reach these first;
// each ends in the host's implementation of the same function. What a stage must see of one
// goes to it through its hooks; what a draw brings in line is draw_sync.cpp's, the attribute
// stacks attrib_stacks.cpp's, the names GetProcAddress offers interposed_names.cpp's, and the
// texture commands texture_commands.cpp's.
#include "nvgl/core/context.h"

#include <cstring>
#include <new>

namespace nvgl {
namespace {

// Besides the NV names this takes in two groups of core caps, GL_AUTO_NORMAL and the clip planes.
// One inclusive range covers both evaluator families, since the sixteen MAP2 names follow directly
// on the sixteen MAP1 names. The clip plane range is half-open: with kClipPlanes at 6 it would end
// at GL_CLIP_PLANE0 + 5.
bool IsVertexProgramCap(GLenum cap) {
    return cap == GL_VERTEX_PROGRAM_NV || cap == GL_VERTEX_PROGRAM_POINT_SIZE_NV ||
           cap == GL_VERTEX_PROGRAM_TWO_SIDE_NV || cap == GL_AUTO_NORMAL ||
           (cap >= GL_MAP1_VERTEX_ATTRIB0_4_NV && cap <= GL_MAP2_VERTEX_ATTRIB15_4_NV) ||
           (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + nvgl::vp::kClipPlanes);
}

// GL_TEXTURE_RECTANGLE_ARB and GL_TEXTURE_RECTANGLE_NV share one value, so this agrees with the
// list in SetCap, which spells it the NV way.
bool IsTextureTarget(GLenum cap) {
    return cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D ||
           cap == GL_TEXTURE_CUBE_MAP_ARB || cap == GL_TEXTURE_RECTANGLE_ARB;
}

// Caps whose enable a compiled list must keep as a port command: the emulation's own, and
// the ones the generated program depends on.
bool IsPortCap(const Context& c, GLenum cap) {
    // Each test is tied to the stage that would act on the cap. Where that stage is not emulated,
    // the enable stays an ordinary host command and the host's own list keeps it.
    if (c.emulateVP && IsVertexProgramCap(cap))
        return true;
    if (c.emulateRC2 && cap == GL_PER_STAGE_CONSTANTS_NV)
        return true;
    if (c.ts != nullptr && cap == GL_TEXTURE_SHADER_NV)
        return true;
    return c.emulateRC && (cap == GL_REGISTER_COMBINERS_NV || cap == GL_FRAGMENT_PROGRAM_ARB ||
                           IsTextureTarget(cap));
}

// Offers an enable to the stages in turn: vertex programs, texture shaders, then combiners. The
// first hook that returns true ends the call, and what none takes goes to the host. Without an
// active context the host gets it directly.
void SetCap(GLenum cap, bool on) {
    Context* c = CurrentContext();
    const HostGL& h = Host();
    if (c != nullptr && c->Active()) {
        // The kept command calls SetCap again, so the hooks below judge the cap by the state of
        // the moment the list runs. Returning here keeps the enable out of the host's list as
        // well.
        if (c->Recording() && IsPortCap(*c, cap)) {
            RecordCommand(*c, [cap, on] { SetCap(cap, on); });
            return;
        }
        if (cap == GL_FOG)
            NoteSegmentChanges(*c);
        // CompileOnly is tested before each hook because an enable that is compiled but not
        // executed must leave the current state alone. It then falls through to the host, which
        // puts it in its own list.
        if (c->emulateVP && !c->CompileOnly() && vp::SetEnable(*c->vp, cap, on))
            return;
        if (c->ts != nullptr && !c->CompileOnly() && ts::SetEnable(*c->ts, cap, on)) {
            // The flag is sticky: `on` is or-ed in, so an enable sets it and a later disable
            // leaves it set.
            c->tsFlags.everEnabled |= on;
            return;
        }
        // The combiners-off program of the texture shaders adds the secondary colour as the
        // fixed path's colour sum does.
        if (cap == GL_COLOR_SUM || cap == GL_LIGHTING) {
            if (c->Recording())
                c->segmentEffect.shaderKey = true;
            // This block does not return. The shaders are told that their key may be stale, and
            // the cap still goes on to the combiners' hook or the host.
            if (ts::KeyFollowsTextures(c->tsFlags))
                ts::TexturesChanged(*c->ts);
        }
        // With the shaders off, the units' enabled targets say which lookups the program
        // decodes, once converted images are about.
        if (cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D ||
            cap == GL_TEXTURE_CUBE_MAP_ARB || cap == GL_TEXTURE_RECTANGLE_NV) {
            // While recording, this is reached only where the combiners are not emulated: with
            // them, IsPortCap has already kept the texture targets as commands above.
            if (c->Recording())
                c->segmentEffect.shaderKey = true;
            if (c->tsFlags.conventionalKeyed || c->tsFlags.imagesConverted)
                ts::TexturesChanged(*c->ts);
        }
        // Asked last, because a true here returns, and the notices to the texture shaders above
        // must have gone out by then.
        if (c->emulateRC && !c->CompileOnly() && rc::SetEnable(*c->rc, cap, on))
            return;
    }
    if (on) {
        h.Enable(cap);
    } else {
        h.Disable(cap);
    }
}

// Runs after the host has taken the new unit. The segment is noted before the CompileOnly test,
// since a list that switches units does so when it runs even though nothing changes now. Inside
// glBegin the host refuses the switch, so the combiners must not follow it.
void UnitChanged(GLenum texture) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateRC)
        return;
    NoteSegmentChanges(*c);
    if (c->CompileOnly() || c->inBeginEnd)
        return;
    rc::ActiveTextureChanged(*c->rc, texture);
}

// Only the fog mode matters to the combiners, so changes of density, range or colour end at the
// first test. The new value is not passed on, just the fact that it changed.
void FogChanged(GLenum pname) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->emulateRC || pname != GL_FOG_MODE)
        return;
    NoteSegmentChanges(*c);
    rc::FogModeChanged(*c->rc);
}

// The texture shaders' state when a glDrawPixels or glReadPixels names their formats or types,
// which they refuse; else null, after a compare.
ts::State* RefusingShaders(GLenum format, GLenum type) {
    return ts::TouchesShaderFormats(0, format, type) ? ts::Current() : nullptr;
}

// Shared body of the four typed glGet functions. Each hook returns true once it has written
// `values`, and the first to do so wins, in the order vertex programs, texture shaders, combiners,
// vertex array range. A hook that returns false must leave the answer to the next one, with the
// host last. The texture shaders are passed over inside glBegin.
template <class T>
void Get(GLenum pname, T* values, bool (*vpGet)(vp::State&, GLenum, T*),
         bool (*rcGet)(rc::Combiners&, GLenum, T*), bool (*tsGet)(const ts::State&, GLenum, T*),
         bool (*varGet)(var::State&, GLenum, T*), void(APIENTRY* host)(GLenum, T*)) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active()) {
        if (c->emulateVP && vpGet(*c->vp, pname, values))
            return;
        if (c->ts != nullptr && !c->inBeginEnd && tsGet(*c->ts, pname, values))
            return;
        if (c->emulateRC && rcGet(*c->rc, pname, values))
            return;
        if (c->emulateVAR && varGet(*c->var, pname, values))
            return;
    }
    host(pname, values);
}

} // namespace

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

// Asks the stages in the same order as Get. `result` counts only when a hook returns true, so its
// initial GL_FALSE is never mistaken for an answer.
GLboolean APIENTRY glIsEnabled(GLenum cap) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active()) {
        GLboolean result = GL_FALSE;
        if (c->emulateVP && nvgl::vp::IsEnabled(*c->vp, cap, &result))
            return result;
        if (c->ts != nullptr && !c->inBeginEnd && nvgl::ts::IsEnabled(*c->ts, cap, &result))
            return result;
        if (c->emulateRC && nvgl::rc::IsEnabled(*c->rc, cap, &result))
            return result;
        // The vertex array range is switched through glEnableClientState but queried here, which
        // is why SetCap has no matching hook for it.
        if (c->emulateVAR && nvgl::var::IsEnabled(*c->var, cap, &result))
            return result;
    }
    return Host().IsEnabled(cap);
}

// Client state is not compiled into display lists: the GL executes it at once even between
// glNewList and glEndList. So there is no recording or CompileOnly test, unlike in SetCap.
void APIENTRY glEnableClientState(GLenum array) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateVP && nvgl::vp::SetClientEnable(*c->vp, array, true))
        return;
    if (c != nullptr && c->emulateVAR && nvgl::var::SetClientEnable(*c->var, array, true))
        return;
    Host().EnableClientState(array);
}

void APIENTRY glDisableClientState(GLenum array) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateVP && nvgl::vp::SetClientEnable(*c->vp, array, false))
        return;
    if (c != nullptr && c->emulateVAR && nvgl::var::SetClientEnable(*c->var, array, false))
        return;
    Host().DisableClientState(array);
}

// The four typed queries differ only in T. Each stage supplies a function per type, so an emulated
// value is converted by the stage that owns it, and the host's pointer of the same type is the
// fallback.
void APIENTRY glGetBooleanv(GLenum pname, GLboolean* params) {
    nvgl::Get(pname, params, &nvgl::vp::GetBooleanv, &nvgl::rc::GetBooleanv, &nvgl::ts::GetBooleanv,
              &nvgl::var::GetBooleanv, Host().GetBooleanv);
}
void APIENTRY glGetIntegerv(GLenum pname, GLint* params) {
    nvgl::Get(pname, params, &nvgl::vp::GetIntegerv, &nvgl::rc::GetIntegerv, &nvgl::ts::GetIntegerv,
              &nvgl::var::GetIntegerv, Host().GetIntegerv);
}
void APIENTRY glGetFloatv(GLenum pname, GLfloat* params) {
    nvgl::Get(pname, params, &nvgl::vp::GetFloatv, &nvgl::rc::GetFloatv, &nvgl::ts::GetFloatv,
              &nvgl::var::GetFloatv, Host().GetFloatv);
}
void APIENTRY glGetDoublev(GLenum pname, GLdouble* params) {
    nvgl::Get(pname, params, &nvgl::vp::GetDoublev, &nvgl::rc::GetDoublev, &nvgl::ts::GetDoublev,
              &nvgl::var::GetDoublev, Host().GetDoublev);
}
void APIENTRY glGetPointerv(GLenum pname, GLvoid** params) {
    Context* c = CurrentContext();
    if (c != nullptr && c->emulateVAR && nvgl::var::GetPointerv(*c->var, pname, params))
        return;
    Host().GetPointerv(pname, params);
}

// The port raises errors of its own through RaiseError, as glCallLists does when memory runs out,
// so with an active context the answer has to come from TakeError rather than straight from the
// host.
GLenum APIENTRY glGetError(void) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active())
        return nvgl::TakeError(*c);
    return Host().GetError();
}

// The pointer leads into the context's own string, so it holds only as long as that string is
// unchanged. Inside glBegin the query goes to the host, which raises the error and returns null.
const GLubyte* APIENTRY glGetString(GLenum name) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active() && name == GL_EXTENSIONS && !c->inBeginEnd) {
        return reinterpret_cast<const GLubyte*>(c->extensions.c_str());
    }
    return Host().GetString(name);
}

void APIENTRY glPushAttrib(GLbitfield mask) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active()) {
        Host().PushAttrib(mask);
        return;
    }
    // The command calls the port's glPushAttrib, not the host's, so the emulated state is pushed
    // together with the host's when the list runs. A push kept by the host alone would leave the
    // two stacks at different depths.
    if (c->Recording()) {
        nvgl::RecordCommand(*c, [mask] { glPushAttrib(mask); });
        return;
    }
    Host().PushAttrib(mask);
    if (!c->inBeginEnd) // else refused by the host
        nvgl::AfterHostPushAttrib(*c, mask);
}

// Mirrors glPushAttrib step by step: kept whole while recording, otherwise the host pops first and
// the port follows. Inside glBegin the host refuses the pop, and following it would take a level
// that the host still has.
void APIENTRY glPopAttrib(void) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active()) {
        Host().PopAttrib();
        return;
    }
    if (c->Recording()) {
        nvgl::RecordCommand(*c, [] { glPopAttrib(); });
        return;
    }
    Host().PopAttrib();
    if (!c->inBeginEnd)
        nvgl::AfterHostPopAttrib(*c);
}

// The GL never compiles the client stack into a list, so this acts at once, even while recording.
// Only the vertex programs and the vertex array range have client state to add to the host's.
void APIENTRY glPushClientAttrib(GLbitfield mask) {
    Context* c = CurrentContext();
    Host().PushClientAttrib(mask);
    // Else nothing to keep, or refused.
    if (c != nullptr && (c->emulateVP || c->emulateVAR) && !c->inBeginEnd)
        nvgl::AfterHostPushClientAttrib(*c, mask);
}

void APIENTRY glPopClientAttrib(void) {
    Context* c = CurrentContext();
    Host().PopClientAttrib();
    if (c != nullptr && (c->emulateVP || c->emulateVAR) && !c->inBeginEnd)
        nvgl::AfterHostPopClientAttrib(*c);
}

// While recording, only the eight NV matrices are kept as commands; other modes go on to the
// host's own list. When executing, the vertex stage is asked about every mode, and a false from it
// passes the mode to the host.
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

// The port takes over only a list that can be opened. A list number of 0, an unknown mode, a list
// already being compiled or an open glBegin all go to the host. For example, glNewList(0,
// GL_COMPILE) makes `valid` false and the host raises GL_INVALID_VALUE.
void APIENTRY glNewList(GLuint list, GLenum mode) {
    Context* c = CurrentContext();
    const bool valid = list != 0 && (mode == GL_COMPILE || mode == GL_COMPILE_AND_EXECUTE);
    if (c == nullptr || !c->Active() || c->compiling || c->inBeginEnd || !valid) {
        Host().NewList(list, mode); // the host raises whatever error applies
        return;
    }
    nvgl::BeginCompile(*c, list, mode);
}

// A glEndList met while a list is running must not close the one being compiled, hence the test of
// `executing`. With nothing being compiled, the host raises the error.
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
    // A list may hold commands kept by RecordCommand, which the host knows nothing of, so it is
    // run by the port rather than by the host's glCallList.
    nvgl::ExecuteList(*c, list);
}

void APIENTRY glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active()) {
        Host().CallLists(n, type, lists);
        return;
    }
    // Bad arguments are not kept as a command: they fall through to the host below, which deals
    // with the error.
    if (c->Recording() && nvgl::ValidCallLists(n, type)) {
        try {
            // The array is the program's and may change once this returns, so the names are copied
            // now and the command holds the copy. Three GL_UNSIGNED_BYTE names 1, 2, 3 are
            // replayed as a glCallLists of 3 with GL_UNSIGNED_INT. The list base is not added
            // here; the one in force at replay applies.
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
        // Both blocks can apply, as in a list that is compiled and executed at once. With
        // GL_COMPILE, glListBase(1000) only notes 1000 as the segment's effect, and `listBase`
        // keeps its value until the list runs.
        c->segmentEffect.setsBase = true;
        c->segmentEffect.base = base;
    }
    if (!c->CompileOnly()) {
        c->listBase = base;
        // Refused inside a glBegin a list left open.
        c->listBaseKnown = !c->stackUnsure;
    }
}

// Inside glBegin the host refuses the deletion, so the port's records must stay too. The range is
// the GL's: list 10 with range 3 means lists 10, 11 and 12.
void APIENTRY glDeleteLists(GLuint list, GLsizei range) {
    Context* c = CurrentContext();
    if (c != nullptr && c->Active() && !c->inBeginEnd)
        nvgl::DeleteListRecords(*c, list, range);
    Host().DeleteLists(list, range);
}

void APIENTRY glBegin(GLenum mode) {
    Context* c = nullptr;
    // ReadyToDraw hands the context back through `c`. When it returns false it must have filled
    // `c` in, because the refusal is marked there for glEnd to find.
    if (!nvgl::ReadyToDraw(nvgl::DrawKind::vertices, &c)) {
        // Refused: its glEnd must not reach the host either (that would be a second error).
        c->beginRefused = true;
        return;
    }
    Host().Begin(mode);
    if (c == nullptr)
        return;
    if (c->Recording())
        ++c->segmentBegins;
    // Only modes from GL_POINTS (0) to GL_POLYGON (9) open a pair. Were the flag set for a mode
    // the host rejects, later commands would be treated as refused until some glEnd.
    if (!c->CompileOnly() && mode <= GL_POLYGON)
        c->inBeginEnd = true;
}

// CompileOnly keeps the two cases apart: a glEnd that is merely compiled belongs to the list, so
// it must not use up the refusal of a glBegin that was really executed.
void APIENTRY glEnd(void) {
    Context* c = CurrentContext();
    if (c != nullptr && c->beginRefused && !c->CompileOnly()) {
        c->beginRefused = false;
        return;
    }
    Host().End();
    if (c != nullptr && c->Active() && c->Recording()) {
        // Pairs glEnd with the glBegins of the same segment. A glBegin takes the count from 0 to 1
        // and its glEnd back to 0. A glEnd met at 0 closes a primitive begun elsewhere, so the
        // segment is marked unbalanced instead of the count going negative.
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

// The order of the tests matters. ReadyToDraw first fills in `c` and brings the host in line, then
// the range check runs, but only where the range is emulated and enabled, so `var` is not touched
// otherwise. A false from either drops the draw.
void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    Context* c = nullptr;
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices, &c) &&
        (c == nullptr || !c->emulateVAR || !c->var->enabled ||
         nvgl::var::CheckDrawArrays(*c->var, first, count))) {
        Host().DrawArrays(mode, first, count);
    }
}

void APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    Context* c = nullptr;
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices, &c) &&
        (c == nullptr || !c->emulateVAR || !c->var->enabled ||
         nvgl::var::CheckDrawElements(*c->var, count, type, indices))) {
        Host().DrawElements(mode, count, type, indices);
    }
}

void APIENTRY glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                  const GLvoid* indices) {
    // Those that only a context offers are missing while none is current, and the GL
    // ignores calls then.
    const auto host = nvgl::Procs().DrawRangeElements;
    Context* c = nullptr;
    // `start` and `end` go to the host untouched; the range check works from the indices
    // themselves, as for glDrawElements.
    if (host != nullptr && nvgl::ReadyToDraw(nvgl::DrawKind::vertices, &c) &&
        (c == nullptr || !c->emulateVAR || !c->var->enabled ||
         nvgl::var::CheckDrawElements(*c->var, count, type, indices))) {
        host(mode, start, end, count, type, indices);
    }
}

// A bitmap has no vertices to process, but its fragments still pass through texturing and the
// combiners, so the host must be brought in line for it too.
void APIENTRY glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                       GLfloat ymove, const GLubyte* bitmap) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::other)) {
        Host().Bitmap(width, height, xorig, yorig, xmove, ymove, bitmap);
    }
}

void APIENTRY glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                           const GLvoid* pixels) {
    // Tested before ReadyToDraw, so a refused format does no work on the host's programs. The flag
    // tells a draw (true) from a read (false).
    if (nvgl::ts::State* s = nvgl::RefusingShaders(format, type)) {
        nvgl::ts::RefusePixels(*s, true);
        return;
    }
    if (nvgl::ReadyToDraw(nvgl::DrawKind::other))
        Host().DrawPixels(width, height, format, type, pixels);
}

void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                           GLenum type, GLvoid* pixels) {
    if (nvgl::ts::State* s = nvgl::RefusingShaders(format, type)) {
        nvgl::ts::RefusePixels(*s, false);
        return;
    }
    // Reading pixels back runs no program, so there is no ReadyToDraw here.
    Host().ReadPixels(x, y, width, height, format, type, pixels);
}

void APIENTRY glCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::other))
        Host().CopyPixels(x, y, width, height, type);
}

// The GL defines a rectangle as a polygon of four vertices, so the eight glRect forms count as
// vertex draws. The host emits those vertices itself, without passing through glBegin above, so
// each form must call ReadyToDraw. They read no arrays and need no range check.
void APIENTRY glRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Rectd(x1, y1, x2, y2);
}
void APIENTRY glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Rectf(x1, y1, x2, y2);
}
void APIENTRY glRecti(GLint x1, GLint y1, GLint x2, GLint y2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Recti(x1, y1, x2, y2);
}
void APIENTRY glRects(GLshort x1, GLshort y1, GLshort x2, GLshort y2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Rects(x1, y1, x2, y2);
}
void APIENTRY glRectdv(const GLdouble* v1, const GLdouble* v2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Rectdv(v1, v2);
}
void APIENTRY glRectfv(const GLfloat* v1, const GLfloat* v2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Rectfv(v1, v2);
}
void APIENTRY glRectiv(const GLint* v1, const GLint* v2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Rectiv(v1, v2);
}
void APIENTRY glRectsv(const GLshort* v1, const GLshort* v2) {
    if (nvgl::ReadyToDraw(nvgl::DrawKind::vertices))
        Host().Rectsv(v1, v2);
}

void APIENTRY glActiveTexture(GLenum texture) {
    const auto host = nvgl::Procs().ActiveTexture;
    if (host == nullptr)
        return;
    host(texture);
    nvgl::UnitChanged(texture);
}

// The host takes the value first in all four fog forms, so the combiners hear of the mode once it
// is already in force.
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

// Reached only through GetProcAddress: the program names its own pointer glActiveTextureARB, as
// it does every extension entry point, so the port must not export that symbol.
void APIENTRY nvgl::ActiveTextureARB(GLenum texture) {
    // Uses the ARB entry's own slot, not that of glActiveTexture, because a host may offer one
    // name without the other.
    const auto host = nvgl::Procs().ActiveTextureARB;
    if (host == nullptr)
        return;
    host(texture);
    nvgl::UnitChanged(texture);
}
