// The texture shaders' generated programs drawn by the host over known textures and texture
// coordinates, beside the CPU evaluation of the same configuration. The textures are stored
// as the emulation stores them (signed components biased into 16-bit unsigned ones, HILO
// and DSDT in luminance-alpha, ...), the key is what the state would make of the
// configuration, and the program is bound as the application's own, so only the generator
// and the host are under test.
#ifndef LUMIVANE_TESTS_NVGL_TS_SHADER_FIXTURE_H
#define LUMIVANE_TESTS_NVGL_TS_SHADER_FIXTURE_H

#include "nvgl_core/gl_context.h"
#include "nvgl_ts/shader_reference.h"

#include "nvgl/combiners/program.h"

#include <functional>
#include <string>

namespace nvgl_test {

// A unit's texture coordinates over the quad: base + du * u + dv * v, (u, v) in [0, 1]^2
// from the lower left corner (affine, so the host's interpolation is the reference's).
struct CoordPlane {
    Vec4 base{0, 0, 0, 1}, du{0, 0, 0, 0}, dv{0, 0, 0, 0};
};

struct ShaderCase {
    std::string name;
    ShaderStage stages[kShaderUnits];
    CoordPlane coords[kShaderUnits];
    float nearValue = 0, farValue = 1;
};

// The state's key for a consistent configuration, following the host storage table.
nvgl::ts::ProgramKey KeyFor(const ShaderStage stages[kShaderUnits]);

// Fills a texture of `format` on `target` with a pattern of values in its components'
// ranges (seeded, so units differ).
ShaderTexture Pattern(GLenum target, GLenum format, int width, int height, int depth, int seed);

class ShaderRender : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Uploads each stage's texture (rounding its texels to what the host stores) and sets
    // the per-unit constants; then, per unit with a colour, draws the unit's RGBA result
    // through a combiner that shows v as (v + 1) / 2, and compares every pixel with the
    // reference within `tolerance` (of 255). Depth replacing cases compare the depth too.
    // Returns how many pixels were compared (of 4 x 256); with requireHalf, fewer than half
    // of each draw's (the rest at an edge) is a failure.
    int ExpectResults(ShaderCase c, float tolerance = 2.0f, bool requireHalf = true);

    // The same configuration through the combiners-off program: each unit's environment
    // (modes) on the results, colour sum, no fog.
    void ExpectEnvironment(ShaderCase c, const GLenum modes[kShaderUnits], bool colourSum,
                           float tolerance = 2.0f);

  public:
    // Whether the host offers the extension (the cases that need it are left out otherwise).
    static bool HasExtension(const char* extension);

  protected:
  private:
    void Upload(ShaderCase& c);
    // Compiles text as the application's fragment program and draws the quad with it.
    bool Draw(const std::string& text, const ShaderCase& c);
    ShaderFragment FragmentAt(const ShaderCase& c, int x, int y) const;

    GLContext* context_ = nullptr;
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, program_ = 0;
    GLuint textures_[kShaderUnits] = {};
};

} // namespace nvgl_test

#endif
