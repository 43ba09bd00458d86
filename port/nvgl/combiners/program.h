// The ARB fragment program that computes what the register combiners compute: its key (every
// piece of state the program text depends on, as bytes), its text, and the cache of compiled
// programs by key. The constant colours are program locals 0 and 1 (and, with per-stage
// constants, 2 + 2 * stage + k for stage's colour k), so they are not in the key.
#ifndef LUMIVANE_NVGL_COMBINERS_PROGRAM_H
#define LUMIVANE_NVGL_COMBINERS_PROGRAM_H

#include "nvgl/combiners/state.h"
#include "nvgl/texture_shader/program.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace nvgl::rc {

// What a texture register holds: the unit's enabled target, by the GL's precedence.
enum TextureTarget : uint8_t { kNoTexture, kTex1D, kTex2D, kTex3D, kTexCube, kTexRect };
// How a unit's texel becomes the register's value. Bits: a depth texture; compared (r, r, r, r)
// instead of (0, 0, 0, D); the host's sample holds the value in w, not x (its depth texture
// mode is ALPHA); sampled through the host's SHADOW target. Zero: a colour texture, as sampled.
enum TextureKind : uint8_t {
    kColour = 0,
    kDepth = 1,
    kCompared = 2,
    kDepthInAlpha = 4,
    kShadowTarget = 8,
};
// What the fog register's alpha holds, when the program reads it.
enum FogFactor : uint8_t { kFogOne, kFogLinear, kFogExp, kFogExp2 };

// What the vertex stage is known to deliver whatever the vertex: an NV vertex program's
// results it never writes keep their initial (0, 0, 0, 1). Bits of a VertexDelivery mask;
// 0 (the fixed-function vertex stage) promises nothing.
enum VertexDelivery : uint32_t {
    kPrimaryRGBZero = 1u << 0,  // primary colour's r, g, b are 0
    kPrimaryAlphaOne = 1u << 1, // primary colour's alpha is 1
    kSecondaryRGBZero = 1u << 2,
    kSecondaryAlphaOne = 1u << 3,
    kTexCoordQOne = 1u << 8, // << unit: that unit's q is 1
};

struct ProgramKey { // bytes only, so memcmp and hashing see every field and no padding
    uint8_t numGeneral;
    uint8_t colorSumClamp;
    uint8_t fog;
    uint8_t perStageConstants;
    uint8_t texture[kMaxTextureRegisters];
    uint8_t textureKind[kMaxTextureRegisters]; // TextureKind bits
    Stage stage[kMaxGeneralCombiners];         // stages past numGeneral are zero
    Input final[7];
    uint8_t colours;      // the colour bits of the VertexDelivery
    uint8_t texCoordQOne; // bit per unit read: its q is 1, so no division
    // 1: no combiners; the texture shaders' results go through each unit's texture
    // environment, then colour sum and fog, as the fixed path does.
    uint8_t combinersOff;
    // Enabled: the texture registers are the shader stages' results (texture, textureKind
    // and texCoordQOne are then zero).
    // Conventional: the units it names are looked up and decoded by the stages' part, which
    // the texture registers read in place of the units' own lookups.
    ts::ProgramKey shader;
    uint8_t unused[5]; // zero: the key hashes in whole words
};
static_assert(sizeof(ProgramKey) == 4 + 2 * kMaxTextureRegisters + kMaxGeneralCombiners * 40 + 21 +
                                        3 + sizeof(ts::ProgramKey) + 5,
              "the key must have no padding");

// The program local holding general stage `stage`'s constant colour k under per-stage constants.
constexpr int StageConstantLocal(int stage, int k) {
    return 2 + 2 * stage + k;
}

// targets[i]: unit i's texture target, kinds[i] its TextureKind (null: every one a colour
// texture); only units the state reads matter. delivered: what the vertex stage promises (a
// VertexDelivery mask).
// shader: the texture shaders' key (null or disabled: conventional texturing).
void MakeKey(const State& s, const uint8_t targets[kMaxTextureRegisters], FogFactor fog,
             ProgramKey* key, const uint8_t* kinds = nullptr, uint32_t delivered = 0,
             const ts::ProgramKey* shader = nullptr);

// The key of the program for texture shaders without the combiners: shader must be enabled;
// fog is the fixed path's fog.
void MakeEnvironmentKey(const ts::ProgramKey& shader, FogFactor fog, ProgramKey* key);

// What a generated program reads of the vertex stage's results (GenerateProgram's
// vertexReads): four bits (x, y, z, w) per interpolated input, at these shifts (the order of
// the vertex program's results).
enum VertexResultShift : int {
    kReadPrimary = 4 * 1,
    kReadSecondary = 4 * 2,
    kReadFog = 4 * 5,
    kReadTexCoord0 = 4 * 7, // + 4 * unit
};

// The program text for a key ("!!ARBfp1.0" ... "END"): only what the final combiner reads,
// with constants folded and clamps that cannot change a value left out.
// vertexReads (when given) becomes what the program reads of the vertex results, as it was
// written.
std::string GenerateProgram(const ProgramKey& key, uint64_t* vertexReads = nullptr);

struct ProgramKeyHash {
    size_t operator()(const ProgramKey& k) const;
};
bool operator==(const ProgramKey& a, const ProgramKey& b);

// Compiled programs by key; the last hit is checked first, so a repeated state costs one
// compare.
class ProgramCache {
  public:
    GLuint Find(const ProgramKey& key); // 0 when absent
    void Insert(const ProgramKey& key, GLuint program);
    size_t Size() const { return programs_.size(); }
    // Forgets every program, handing each to release (which may delete it on the host).
    template <class F> void Clear(F release) {
        for (auto& entry : programs_)
            release(entry.second);
        programs_.clear();
        lastProgram_ = 0;
    }

  private:
    std::unordered_map<ProgramKey, GLuint, ProgramKeyHash> programs_;
    ProgramKey lastKey_{};
    GLuint lastProgram_ = 0;
};

// How many combiner programs this process has generated and compiled (for tests).
uint64_t ProgramsCompiled();
void CountProgramCompiled();

} // namespace nvgl::rc

#endif
