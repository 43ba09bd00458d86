// What the emulation keeps per GL context, and the core's internal operations on it.
#ifndef LUMIVANE_NVGL_CORE_CONTEXT_H
#define LUMIVANE_NVGL_CORE_CONTEXT_H

#include "nvgl/combiners/hooks.h"
#include "nvgl/core/core.h"
#include "nvgl/fence/hooks.h"
#include "nvgl/texture_shader/hooks.h"
#include "nvgl/vertex_array_range/hooks.h"
#include "nvgl/vertex_program/hooks.h"

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nvgl {

// What the host lists compiled here (segments, and lists without port content) do to the host
// state the port shadows. A list not known may do anything.
struct HostListEffect {
    bool quiet = true;     // changes no texture unit, active unit, fog, fragment program binding
    bool setsBase = false; // calls glListBase: the last base it sets is `base`
    GLuint base = 0;
    bool balanced = true;   // leaves no glBegin open and ends none it did not begin
    bool rasterPos = false; // sets the raster position
    // Changes the colour sum, lighting or the specular colour control, which the texture
    // shaders' key holds.
    bool shaderKey = false;
};

// One list being compiled: the user's list split into host segments and port commands.
struct ListEntry {
    GLuint segment; // host list to call, or 0 for a port command
    std::function<void()> command;
    // A segment's effect, as hostLists had it when the list was compiled: the segments are
    // the port's own and change only with the record, so a call need not look them up.
    HostListEffect effect;
    bool effectKnown;
};

// A list's entries once compiled: held by whoever runs them, so that a context of the same
// share group redefining or deleting the list meanwhile frees nothing in use.
using ListRecord = std::shared_ptr<const std::vector<ListEntry>>;

// What contexts sharing display lists share of the port's: the lists' records, and the stages'
// objects the GL shares with them (the vertex programs, the texture shaders' records of
// converted images). One per group of contexts, referenced by each member (and by a context
// known to join it before the core first meets it); it goes with the last of them. Members may
// be current on different threads at once: `mutex` guards everything below it.
struct ShareGroup {
    int references = 0; // under the core's context map lock
    // The stages' shared objects, each the stage's own and guarded by it.
    vp::Objects* vp = nullptr;
    ts::Images* ts = nullptr;
    Mutex mutex;
    std::map<GLuint, ListRecord> lists; // lists with port content
    // Records redefined or deleted while a member ran them: their hidden segments are deleted
    // once none runs them any more.
    std::vector<ListRecord> retired;
    std::map<GLuint, HostListEffect> hostLists;
    // The lists last looked up there, by the low bits of their names: the same few run every
    // frame, and the map's nodes lie far apart in memory.
    struct HostListSlot {
        GLuint list = 0;
        bool filled = false;
        bool known = false; // in hostLists, with this effect
        HostListEffect effect;
    };
    static constexpr size_t kHostListSlots = 64;
    HostListSlot hostListSlots[kHostListSlots];
};

struct Context {
    HostContext host = nullptr;
    HostProcs procs{}; // the host's entry points looked up for this context
    bool emulateRC = false;
    bool emulateRC2 = false; // GL_NV_register_combiners2 on top of emulateRC
    bool emulateVP = false;
    bool emulateVAR = false;  // GL_NV_vertex_array_range
    bool emulateVAR2 = false; // GL_NV_vertex_array_range2 on top of emulateVAR
    bool emulateFence = false;
    std::string extensions;
    // The stages' own state, made as the context is first met (rc only where it is emulated).
    rc::Combiners* rc = nullptr;
    vp::State* vp = nullptr;
    // GL_NV_texture_shader (and 2, 3 as its level says) on top of the combiners; null otherwise.
    ts::State* ts = nullptr;
    // What is tested before the texture shaders are called: whether they keep converted images
    // here, and whether TEXTURE_SHADER_NV has ever been enabled here.
    ts::CoreFlags tsFlags;
    var::State* var = nullptr;
    fence::State* fences = nullptr;

    // Errors raised by the port, in order, ahead of the host's pending ones.
    GLenum errors[8] = {};
    int errorCount = 0;

    bool inBeginEnd = false;
    bool beginRefused = false; // the draw hook refused the last glBegin

    // Display-list compilation.
    bool compiling = false;
    GLenum compileMode = 0;
    GLuint compileList = 0;
    bool compileHasPortContent = false;
    std::vector<ListEntry> compileEntries;
    int executing = 0; // >0 while port commands of a list are replayed
    int callDepth = 0;
    // The lists, shared with the contexts that share them; never null once the context is met.
    ShareGroup* group = nullptr;
    HostListEffect segmentEffect; // of the host segment being compiled
    int segmentBegins = 0;        // glBegin without its glEnd yet in that segment
    // A host list may have left the host between glBegin and glEnd, where pushes and pops fail
    // unseen by the port: until the next glEnd, their depths are asked of the host.
    bool stackUnsure = false;
    bool listBaseKnown = false;
    GLuint listBase = 0;

    // The core's own part of each attribute stack entry: the list group.
    struct Saved {
        GLbitfield mask;
        bool listBaseKnown;
        GLuint listBase;
    };
    std::vector<Saved> attribStack;
    // What the draw being prepared is (draw_sync.cpp).
    bool vertexDraw = false;     // it sends its vertices through the vertex stage
    bool rasterPosition = false; // it sets the raster position, which keeps every result
    int clientDepth = 0;         // the port's copy of GL_CLIENT_ATTRIB_STACK_DEPTH
    // The host's stack limits. Every push and pop of this context passes through the port
    // (a list keeps them as port commands), so the depths are known without asking the host.
    GLint maxAttribDepth = 16;
    GLint maxClientDepth = 16;
    bool segmentOpen = false; // a host segment of the compiled list is open

    bool Recording() const { return compiling && executing == 0; }
    bool CompileOnly() const { return Recording() && compileMode == GL_COMPILE; }
    bool Active() const { return emulateRC || emulateVP; }
};

// The current context's state; null when no context is current.
Context* CurrentContext();
// The current context's vertex program state where it emulates the extension, else null.
vp::State* EmulatedVertexProgram();
// Whether a space-separated list (an extension string) holds `name` as one of its words.
bool HasToken(const char* list, const char* name);
// Fills the table through the host's GetProcAddress, for the current context.
void LookUpProcs(HostProcs& procs);

// Moves the host's pending errors into the port's queue, keeping their order.
void DrainHostErrors(Context& c);
// The next error for glGetError.
GLenum TakeError(Context& c);

// Splits the list being compiled around a port command (see RecordInList).
void RecordCommand(Context& c, std::function<void()> command);

// Bringing the host in line before a draw (draw_sync.cpp). What a command that draws is:
// vertices it sends through the vertex stage, anything else (pixels, a raster position of its
// own or in a list, draws the vertex stage need promise nothing for), or a raster position.
enum class DrawKind { vertices, other, rasterPos };
// Before a command of that kind: false refuses it (the error raised); true lets it reach the
// host. *emulated (when given) becomes the context that emulates something, or null where
// the command passes straight through.
bool ReadyToDraw(DrawKind kind, Context** emulated = nullptr);
// The same for a context known to emulate. rasterPos: the draw may set the raster position,
// which keeps every vertex result.
bool PrepareDraw(Context& c, bool rasterPos = false);

// After a host list has run: what it may have changed is no longer known.
void ForgetHostShadow(Context& c);
// While a list is compiled, the host segment gets a command that changes shadowed state.
void NoteSegmentChanges(Context& c);
// GL_LIST_BASE, from the shadow (asking the host only when unknown).
GLuint ListBase(Context& c);

// The attribute stacks after the host's own push or pop (attrib_stacks.cpp): each stage
// pushes and pops its own groups, in step with the host's depth.
void AfterHostPushAttrib(Context& c, GLbitfield mask);
void AfterHostPopAttrib(Context& c);
void AfterHostPushClientAttrib(Context& c, GLbitfield mask);
void AfterHostPopClientAttrib(Context& c);

// ActiveTextureUnit() for a context known.
int ActiveTextureUnit(Context& c);
// The texture shaders' state when a texture image command is theirs to handle: one of their
// formats or types, or any image once the context keeps converted ones; else null. A compare
// and a flag test otherwise (texture_commands.cpp).
ts::State* TexImageShaders(GLint internalFormat, GLenum format, GLenum type);
// glTexParameter{fv,iv} and glGetTexParameter{fv,iv}: the pname for the host. Where the
// context emulates the texture shaders, TEXTURE_BORDER_VALUES_NV is the host's
// TEXTURE_BORDER_COLOR; a compare otherwise (texture_commands.cpp).
GLenum TextureParameterName(GLenum pname);

// The interposed entry points by name (interposed_names.cpp); null for other names.
void* InterposedProcAddress(const char* name);
// The port's glActiveTextureARB, offered only by name (the `local` row of calls.h).
void APIENTRY ActiveTextureARB(GLenum texture);
void* ExtensionDrawProcAddress(const Context& c, const char* name); // extension_draws.cpp

// Lists (display_lists.cpp).
void BeginCompile(Context& c, GLuint list, GLenum mode);
void EndCompile(Context& c);
bool PrepareDrawWhileCompiling(Context& c, bool (*prepare)(Context&));
void ExecuteList(Context& c, GLuint list);
void ExecuteLists(Context& c, GLsizei n, GLenum type, const GLvoid* lists);
std::vector<GLuint> CopyNames(GLsizei n, GLenum type, const GLvoid* lists);
bool ValidCallLists(GLsizei n, GLenum type);
void DeleteListRecords(Context& c, GLuint list, GLsizei range);

} // namespace nvgl

#endif
