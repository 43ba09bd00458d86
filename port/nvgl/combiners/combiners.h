// What GL_NV_register_combiners keeps per context, shared by the hooks, the draw-time sync and
// the entry points: the extension's state, the copies of host state the generated program
// depends on, and the program cache.
#ifndef LUMIVANE_NVGL_COMBINERS_COMBINERS_H
#define LUMIVANE_NVGL_COMBINERS_COMBINERS_H

#include "nvgl/combiners/hooks.h"
#include "nvgl/combiners/program.h"
#include "nvgl/combiners/state.h"
#include "nvgl/core/core.h"
#include "nvgl/texture_shader/hooks.h"

#include <GL/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace nvgl::rc {

// The host state the combiners follow rather than ask for at every draw; each part is valid
// where its `known` says.
struct HostShadowCopy {
    uint8_t texTargets[kMaxTextureRegisters] = {}; // bit 0 1D, 1 2D, 2 3D, 3 cube, 4 rect
    uint8_t texKinds[kMaxTextureRegisters] = {};   // TextureKind of the enabled target
    uint32_t texKnown = 0;                         // units whose targets (and kinds) are known
    bool activeKnown = false;
    int activeUnit = 0;
    bool fogKnown = false;
    bool fogEnabled = false;
    GLint fogMode = GL_EXP;
};

struct Combiners {
    // What every draw looks at first, together.
    bool syncNeeded = true;      // anything the draw-time work depends on changed
    bool keyDirty = true;        // the program key must be made again
    bool constantsDirty = true;  // constant colours to upload
    uint32_t vertexDelivery = 0; // what the vertex stage promises (VertexDelivery bits)
    GLuint currentProgram = 0;   // the program for the current key
    uint64_t currentReads = kAllVertexResults; // of the vertex results, by currentProgram
    bool keyCombiners = false;                 // the combiners were on as the key was made
    // The key made found nothing for a program with the combiners off (the shaders off, no
    // converted texture where the program would look up): the host's fixed function draws.
    bool hostTexturing = false;

    bool second = false; // GL_NV_register_combiners2 on top
    // The texture shader stages the program holds, where the context emulates them.
    ts::State* shaders = nullptr;
    // What the host offers, read as the context is first met.
    int textureUnits = 0;            // TEXTUREi_ARB registers offered
    bool hostRectangle = false;      // rectangle textures (a fifth texture target)
    bool hostVersion12 = false;      // GL 1.2 or later: TEXTURE_BASE_LEVEL
    bool hostDepthTextures = false;  // GL_ARB_depth_texture or GL_SGIX_depth_texture
    bool hostShadow = false;         // GL_ARB_shadow: TEXTURE_COMPARE_MODE_ARB
    bool hostShadowSGIX = false;     // GL_SGIX_shadow: TEXTURE_COMPARE_SGIX
    bool hostDepthMode = false;      // DEPTH_TEXTURE_MODE_ARB (GL_ARB_depth_texture)
    bool hostShadowPrograms = false; // GL_ARB_fragment_program_shadow: the SHADOW targets

    State state = DefaultState();
    bool appFragmentProgram = false; // GL_FRAGMENT_PROGRAM_ARB as the application set it

    HostShadowCopy host;
    int hostFPEnabled = -1;       // GL_FRAGMENT_PROGRAM_ARB on the host: -1 unknown
    bool hostBindsOurs = false;   // the host's binding is one of ours; the application's is saved
    GLuint ourBoundProgram = 0;   // which of ours (0: none known, e.g. after the cache was emptied)
    GLint appProgram = 0;         // the application's fragment program binding
    bool appProgramKnown = false; // appProgram is the host's binding when ours is not bound

    // A push keeps the application's state and the copy of the host state that the host's pop
    // restores (valid where it was known at the push).
    struct Saved {
        GLbitfield mask;
        State state;
        bool appFragmentProgram;
        HostShadowCopy host;
        int hostFPEnabled;
    };
    std::vector<Saved> attribStack;

    ProgramCache programs;
    std::unordered_map<GLuint, uint64_t> programReads; // what each reads of the vertex results
    // The last key whose program the host refused: not offered to it again.
    bool hasRefusedKey = false;
    ProgramKey refusedKey{};
    float constantsSent[2][4] = {}; // the constant colours constantsFor holds
    GLuint constantsFor = 0;        // program whose local parameters hold the constants

    void Changed() {
        keyDirty = true;
        syncNeeded = true;
    }
};

// Whether any context of the process has met a depth texture or a comparison (textures may be
// shared between contexts). Until then binding or defining a texture cannot change a key.
bool DepthTexturesSeen();
void NoteDepthTextures();
bool IsDepthFormat(GLint internalFormat);

// Asks the host for the enabled targets and texture kinds of the units not known among
// `units`, and for the fog when it is not known (host_shadow.cpp).
void RefreshTextures(Combiners& s, uint32_t units);
FogFactor CurrentFog(Combiners& s);

// A unit's texture register follows its enabled targets by the GL's precedence.
inline uint8_t ResolveTarget(uint8_t bits) {
    if (bits & 8)
        return kTexCube;
    if (bits & 16)
        return kTexRect;
    if (bits & 4)
        return kTex3D;
    if (bits & 2)
        return kTex2D;
    if (bits & 1)
        return kTex1D;
    return kNoTexture;
}

// The entry points' tables (entry_points.cpp, fragment_program_calls.cpp).
void* CombinerProcAddress(const Combiners& s, const char* name);
void* FragmentProgramProcAddress(const char* name);

} // namespace nvgl::rc

#endif
