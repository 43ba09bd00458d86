// Valid register combiner set-ups made from choices — 1 to 8 general stages, every input,
// mapping, component usage, output, scale, bias, mux and dot product, per-stage constants,
// the final combiner, fog, and every kind of texture a unit can hold — set through the
// entry points, drawn by the host and compared with the CPU reference.
#ifndef LUMIVANE_TESTS_NVGL_RC_COMBINER_GENERATOR_H
#define LUMIVANE_TESTS_NVGL_RC_COMBINER_GENERATOR_H

#include "fuzz_choices.h"
#include "nvgl_rc/combiner_reference.h"

#include <string>
#include <vector>

namespace nvgl_rc_gen {

// What a texture unit holds.
enum TextureKind { kNone, k1D, k2D, k3D, kCube, kRect, kDepth, kDepthCompared, kKinds };

struct TextureSetup {
    int kind = kNone;
    GLubyte texel[4] = {};
    float depth = 0; // depth kinds
    GLenum depthMode = GL_LUMINANCE;
    GLenum compare = GL_LEQUAL; // kDepthCompared
    float r = 0;                // the coordinate compared with the depth
};

struct InputSetup {
    GLenum input, mapping, usage;
};

struct PortionSetup {
    InputSetup in[4];
    GLenum ab, cd, sum, scale, bias;
    bool abDot, cdDot, mux;
};

struct Setup {
    int stages = 1;
    PortionSetup portion[8][2];
    InputSetup final[7];
    bool colorSumClamp = true;
    bool perStageConstants = false;
    float constant[2][4] = {};
    float stageConstant[8][2][4] = {};
    GLubyte primary[4] = {}, secondary[3] = {};
    bool fog = false;
    GLenum fogMode = GL_LINEAR;
    float fogStart = 0, fogEnd = 1, fogDensity = 1, fogCoord = 0;
    float fogColor[4] = {};
    TextureSetup texture[8];
};

// units: how many texture units the context has (at most 8 are used).
Setup Generate(fuzz::Choices& choices, int units);

// Draws set-ups on the host, one per pixel of a 16 x 16 RGBA8 frame buffer, and compares
// each with the reference.
class HostRun {
  public:
    static HostRun* Open(std::string* why);
    ~HostRun();
    int Units() const { return units_; }
    // A report of every disagreement; empty when there is none.
    std::string Check(const std::vector<Setup>& setups);

  private:
    HostRun() = default;
    nvgl_test::GLContext* context_ = nullptr;
    nvgl_test::Combiners rc_{};
    int units_ = 0;
    GLuint textures_[8][kKinds] = {};
};

} // namespace nvgl_rc_gen

#endif
