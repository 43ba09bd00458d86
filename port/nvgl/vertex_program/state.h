// What GL_NV_vertex_program keeps per context, shared by the hooks and the entry points.
#ifndef LUMIVANE_NVGL_VERTEX_PROGRAM_STATE_H
#define LUMIVANE_NVGL_VERTEX_PROGRAM_STATE_H

#include "nvgl/core/core.h"
#include "nvgl/vertex_program/hooks.h"
#include "nvgl/vertex_program/program.h"
#include "nvgl/vertex_program/translator.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nvgl::vp {

// One host translation of a program for one context: the program parameters it was given
// are that context's, so no other context draws with it.
struct Variant {
    TranslationKey key;
    GLuint arb = 0;
    bool ok = false;
    uint32_t uploadedSlots = 0;
    uint64_t paramVersion = 0; // parameters last uploaded to this host program
};

struct ProgramObject {
    using Variant = vp::Variant;
    GLenum target = 0;
    bool valid = false;
    std::string text;
    Program program;
    uint64_t load = 0; // which load made it, among all of its Objects'
};

// The program objects, shared by the contexts that share display lists; `mutex` guards all of
// it, as those contexts may be current on different threads.
struct Objects {
    Mutex mutex;
    std::map<GLuint, ProgramObject> programs; // existent program objects
    std::set<GLuint> usedNames;               // generated or bound, not yet loaded
    uint64_t loads = 0;
};

struct AttribArray {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};

struct Tracking {
    GLenum matrix = GL_NONE; // TEXTUREi_ARB, never TEXTURE
    GLenum transform = GL_IDENTITY_NV;
};

struct EnableBits {
    bool program = false;
    bool pointSize = false;
    bool twoSide = false;
    uint16_t map1 = 0;
    uint16_t map2 = 0;
    bool autoNormal =
        false;              // GL_AUTO_NORMAL, the host's too; its normal is v[NRML] in program mode
    uint8_t clipPlanes = 0; // as the application set them; off on the host in program mode
};

// Deeper than any host's attribute stacks (the GL asks for 16): pushes never allocate.
constexpr size_t kStackReserve = 32;

// One MAPn_VERTEX_ATTRIBi_4_NV map: four components per control point, u (then v) order.
struct EvalMap {
    GLint order[2] = {1, 1};
    double domain[4] = {0, 1, 0, 1}; // u1, u2, v1, v2
    std::vector<float> points = {0, 0, 0, 1};
};

// A glMapGrid1 or glMapGrid2 grid as last seen: segments, then first and last parameter, per
// direction.
struct EvalGrid {
    GLint n[2] = {1, 1};
    double domain[4] = {0, 1, 0, 1};
};

struct State {
    Objects* objects = nullptr;
    bool ownsObjects = false; // made with the state, for a context that shares them with none
    // This context's translations of each program, for the load they were made from.
    struct Variants {
        uint64_t load = 0;
        std::deque<Variant> list; // references stay valid as variants are added
    };
    std::map<GLuint, Variants> variants;
    GLuint bound = 0;
    EnableBits enables;
    float params[kParamCount][4] = {};
    Tracking tracking[kTrackSlots];
    GLint errorPosition = -1;
    AttribArray arrays[kAttribCount];
    // The conventional normal, secondary colour and fog coordinate arrays (bits 2, 4, 5, as
    // the registers they feed); read from the host again when not known.
    uint16_t conventionalArrays = 0;
    bool conventionalKnown = false;

    EvalMap map1[kAttribCount], map2[kAttribCount];
    EvalGrid grid[2]; // glMapGrid1's, glMapGrid2's

    // What a push keeps: the application's state, and what the host's own stack restores on
    // the pop, as the port knew it then (so the pop need not make the host state unknown).
    struct SavedAttrib {
        GLbitfield mask;
        EnableBits enables;
        EvalGrid grid[2];
        bool hostStateKnown;
        bool hostActive;
        bool hostClipOff;
    };
    struct SavedClient {
        GLbitfield mask;
        std::array<AttribArray, kAttribCount> arrays;
        bool hostStateKnown;
        uint16_t hostGenericArrays;
    };
    // Reserved to kStackReserve entries when the state is made.
    std::vector<SavedAttrib> attribStack;
    std::vector<SavedClient> clientStack;

    // Draw-time bookkeeping: PrepareDraw does nothing while both flags are false. drawDirty:
    // anything that may change the host program or its inputs; paramsDirty: only parameter
    // values, in [dirtyLow, dirtyHigh], which go to the current host program alone.
    bool drawDirty = true;
    bool paramsDirty = false;
    int dirtyLow = kParamCount, dirtyHigh = -1;
    uint64_t paramVersion = 1;
    uint64_t paramChangedAt[kParamCount] = {}; // the version each parameter last changed in
    ProgramObject::Variant* current = nullptr; // valid while drawDirty is false
    bool hostActive = false;                   // the host's ARB vertex program is ours and enabled
    bool hostStateKnown = false;               // false after a pop: re-send everything
    GLuint hostBound = 0;
    uint16_t hostGenericArrays = 0;        // generic arrays we enabled on the host
    bool hostClipOff = false;              // the application's clip planes are off on the host
    uint64_t fragmentReads = ~uint64_t(0); // what the current host program was made for
    uint64_t unwritten = 0;                // Unwritten(), valid while drawDirty is false
};

constexpr int kTrackMatrices = 8; // GL_MATRIX0_NV .. 7

inline bool InRange(GLenum e, GLenum first, int count) {
    return e >= first && e < first + static_cast<GLenum>(count);
}

// The host's result for the enables the two extensions share an enum with.
void SetHostEnable(GLenum cap, bool on);

// The register bit of a conventional array that stands for a narrow alias (normal, secondary
// colour, fog coordinate), or 0.
uint16_t ConventionalArrayBit(GLenum cap);

// Where a parameter lives or what it tracks.
int TrackSlotOf(int index);
bool IsTracked(const State& s, int index);
// The current value of a tracked group: rows of the transformed matrix into out[4][4].
void TrackedValue(const State& s, int slot, float out[4][4]);
// The parameters as a program sees them now: tracked groups filled in.
void CurrentParams(const State& s, float out[kParamCount][4]);
void ParamsChanged(State& s, int first, int count);
// Deletes this context's translations of program `id`.
void ForgetVariants(State& s, GLuint id);

// The registers whose conventional command keeps fewer than four components (normal,
// secondary colour, fog coordinate). Their values live in the host's generic attributes,
// which the port writes along with the conventional value.
// Sets register index as glVertexAttrib4fNV does (0 provokes a vertex).
void SetAttribute(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
// The current value of register index (1..15), read from the host; not between glBegin and
// glEnd.
void CurrentAttribute(GLuint index, GLfloat out[4]);

constexpr uint16_t kNarrowAliases = (1u << 2) | (1u << 4) | (1u << 5);

} // namespace nvgl::vp

#endif
