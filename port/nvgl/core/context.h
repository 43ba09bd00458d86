// What the emulation keeps per GL context, and the core's internal operations on it.
#ifndef LUMIVANE_NVGL_CORE_CONTEXT_H
#define LUMIVANE_NVGL_CORE_CONTEXT_H

#include "nvgl/combiners/program.h"
#include "nvgl/combiners/state.h"
#include "nvgl/core/core.h"
#include "nvgl/fence/hooks.h"
#include "nvgl/vertex_array_range/hooks.h"
#include "nvgl/vertex_program/hooks.h"

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace nvgl {

// Every component of every vertex result: what an unknown fragment stage may read.
constexpr uint64_t kAllVertexResults = ~uint64_t(0);

// One list being compiled: the user's list split into host segments and port commands.
struct ListEntry {
    GLuint segment; // host list to call, or 0 for a port command
    std::function<void()> command;
};

struct Context {
    HostContext host = nullptr;
    HostArb arb{}; // the host's entry points for this context
    bool emulateRC = false;
    bool emulateRC2 = false; // GL_NV_register_combiners2 on top of emulateRC
    bool emulateVP = false;
    bool emulateVAR = false;  // GL_NV_vertex_array_range
    bool emulateVAR2 = false; // GL_NV_vertex_array_range2 on top of emulateVAR
    bool emulateFence = false;
    bool hostSync = false;     // fences ride on the host's sync objects, else on glFinish
    bool hostDirect = true;    // direct rendering: an indirect context gets no valid range
    bool rangeEnabled = false; // GL_VERTEX_ARRAY_RANGE_NV: the only per-draw test it costs
    std::string extensions;
    vp::State* vp = nullptr;
    var::State* var = nullptr;
    fence::State* fences = nullptr;
    int textureUnits = 0;            // TEXTUREi_ARB registers offered
    bool hostRectangle = false;      // the host has rectangle textures (a fifth texture target)
    bool hostVersion12 = false;      // GL 1.2 or later: TEXTURE_BASE_LEVEL
    bool hostDepthTextures = false;  // GL_ARB_depth_texture or GL_SGIX_depth_texture
    bool hostShadow = false;         // GL_ARB_shadow: TEXTURE_COMPARE_MODE_ARB
    bool hostShadowSGIX = false;     // GL_SGIX_shadow: TEXTURE_COMPARE_SGIX
    bool hostDepthMode = false;      // DEPTH_TEXTURE_MODE_ARB (GL_ARB_depth_texture)
    bool hostShadowPrograms = false; // GL_ARB_fragment_program_shadow: the SHADOW targets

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
    std::map<GLuint, std::vector<ListEntry>> lists; // lists with port content
    // What the host lists compiled here (segments, and lists without port content) do to the
    // host state the port shadows. A list not in here may do anything.
    struct HostListEffect {
        bool quiet = true; // changes no texture unit, active unit, fog, fragment program binding
        bool setsBase = false; // calls glListBase: the last base it sets is `base`
        GLuint base = 0;
        bool balanced = true;   // leaves no glBegin open and ends none it did not begin
        bool rasterPos = false; // sets the raster position
    };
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
    HostListEffect segmentEffect; // of the host segment being compiled
    int segmentBegins = 0;        // glBegin without its glEnd yet in that segment
    // A host list may have left the host between glBegin and glEnd, where pushes and pops fail
    // unseen by the port: until the next glEnd, their depths are asked of the host.
    bool stackUnsure = false;
    bool listBaseKnown = false;
    GLuint listBase = 0;

    // Register combiners and what the generated program depends on.
    rc::State rc = rc::DefaultState();
    bool appFragmentProgram = false; // GL_FRAGMENT_PROGRAM_ARB as the application set it
    // A push keeps the application's state and the shadow of the host state that the host's
    // pop restores (valid where it was known at the push).
    struct Saved {
        GLbitfield mask;
        rc::State rc;
        bool appFragmentProgram;
        uint8_t texTargets[rc::kMaxTextureRegisters];
        uint8_t texKinds[rc::kMaxTextureRegisters];
        uint32_t texKnown;
        bool activeKnown;
        int activeUnit;
        bool fogKnown;
        bool fogEnabled;
        GLint fogMode;
        int hostFPEnabled;
        bool listBaseKnown;
        GLuint listBase;
    };
    std::vector<Saved> attribStack;

    // Shadow of host state the program depends on; bits are valid where `known` says so.
    uint8_t texTargets[rc::kMaxTextureRegisters] = {}; // bit 0 1D, 1 2D, 2 3D, 3 cube, 4 rect
    uint8_t texKinds[rc::kMaxTextureRegisters] = {};   // rc::TextureKind of the enabled target
    uint32_t texKnown = 0;                             // units whose targets (and kinds) are known
    bool activeKnown = false;
    int activeUnit = 0;
    bool fogKnown = false;
    bool fogEnabled = false;
    GLint fogMode = GL_EXP;

    rc::ProgramCache programs;
    std::unordered_map<GLuint, uint64_t> programReads; // what each reads of the vertex results
    GLuint currentProgram = 0;                         // the program for the current key
    // The last key whose program the host refused: not offered to it again.
    bool hasRefusedKey = false;
    rc::ProgramKey refusedKey{};
    uint64_t currentReads = kAllVertexResults; // of the vertex results, by currentProgram
    uint32_t vertexDelivery = 0;    // what the vertex stage promises (rc::VertexDelivery bits)
    bool vertexDraw = false;        // the draw being prepared sends its vertices through it
    bool rasterPosition = false;    // it sets the raster position, which keeps every result
    bool syncNeeded = true;         // anything the draw-time work depends on changed
    bool keyDirty = true;           // the program key must be made again
    bool constantsDirty = true;     // constant colours to upload
    int hostFPEnabled = -1;         // GL_FRAGMENT_PROGRAM_ARB on the host: -1 unknown
    bool oursBound = false;         // the host's binding is ours; the application's is saved
    GLuint boundOurs = 0;           // which of ours (0: none, e.g. after the cache was emptied)
    GLint appProgram = 0;           // the application's fragment program binding
    bool appProgramKnown = false;   // appProgram is the host's binding when ours is not bound
    float constantsSent[2][4] = {}; // the constant colours constantsFor holds
    GLuint constantsFor = 0;        // program whose local parameters hold the constants
    int clientDepth = 0;            // the port's copy of GL_CLIENT_ATTRIB_STACK_DEPTH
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
// Fills the table through the host's GetProcAddress, for the current context.
void LookUpArb(HostArb& arb);

// Moves the host's pending errors into the port's queue, keeping their order.
void DrainHostErrors(Context& c);
// The next error for glGetError.
GLenum TakeError(Context& c);

// Splits the list being compiled around a port command (see RecordInList).
void RecordCommand(Context& c, std::function<void()> command);

// Before anything that draws: brings the host's programs in line. False refuses the draw.
// rasterPos: the draw may set the raster position, which keeps every vertex result.
bool PrepareDraw(Context& c, bool rasterPos = false);

// After a host list has run: what it may have changed is no longer known.
void ForgetHostShadow(Context& c);
// As the context is first met: the host's texture enables, active unit and fog (combiner
// side), so that pushes save them known.
void LearnHostShadow(Context& c);
// While a list is compiled, the host segment gets a command that changes shadowed state.
void NoteSegmentChanges(Context& c);
// GL_LIST_BASE, from the shadow (asking the host only when unknown).
GLuint ListBase(Context& c);

// Whether any context of the process has met a depth texture or a comparison (textures may be
// shared between contexts). Until then binding or defining a texture cannot change a key.
bool DepthTexturesSeen();
bool IsDepthFormat(GLint internalFormat);
void NoteDepthTextures();

// Draw-time register combiner work (combiner_sync.cpp). False refuses the draw: there was no
// memory for the state's program (GL_OUT_OF_MEMORY is raised).
bool SyncCombiners(Context& c);

// The combiner-side answers of the interposed queries and enables (combiner_entry_points.cpp).
bool CombinerSetEnable(Context& c, GLenum cap, bool on);
bool CombinerIsEnabled(Context& c, GLenum cap, GLboolean* result);
bool CombinerGet(Context& c, GLenum pname, rc::GetType type, void* values);
void* CombinerProcAddress(const char* name);
void* InterposedProcAddress(const char* name);
void* ExtensionDrawProcAddress(const Context& c, const char* name); // extension_draws.cpp
void* FragmentProgramProcAddress(const char* name);                 // fragment_program_calls.cpp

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
