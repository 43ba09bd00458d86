// The texture shaders' generated programs drawn by the host over known textures and texture
// coordinates, beside the CPU evaluation of the same configuration. The textures are stored
// as the emulation stores them (signed components biased into 16-bit unsigned ones, HILO
// and DSDT in luminance-alpha, ...), the key is what the state would make of the
// configuration, and the program is bound as the application's own, so only the generator
// and the host are under test.
#ifndef LUMIVANE_TESTS_NVGL_TS_SHADER_FIXTURE_H
#define LUMIVANE_TESTS_NVGL_TS_SHADER_FIXTURE_H

#include "nvgl_ts/shader_reference.h"
#include "support/nvgl_context.h"

#include "nvgl/combiners/program.h"

#include <functional>
#include <memory>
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
    // TEXTURE_SHADER_NV off: each unit's texture looked up conventionally on its own target
    // (the operations are not read), the converted ones decoded by the program.
    bool conventional = false;
    // The combiners-off program's fog: 0 (none), GL_LINEAR (from 0 to 1), GL_EXP or GL_EXP2
    // (density kFogDensity), over a fog coordinate that goes from 0 to 1 left to right.
    GLenum fog = 0;
};
constexpr float kFogDensity = 1.5f;
constexpr Vec4 kFogColour{0.1f, 0.6f, 0.9f, 0.5f};

// The state's key for a consistent configuration, following the host storage table.
nvgl::ts::ProgramKey KeyFor(const ShaderStage stages[kShaderUnits]);
// With the shaders off: the units' conventional lookups, those of every textured unit for the
// environment program, those of converted textures only for the combiners.
nvgl::ts::ProgramKey ConventionalKeyFor(const ShaderStage stages[kShaderUnits], bool combiners);

// Fills a texture of `format` on `target` with a pattern of values in its components'
// ranges (seeded, so units differ).
ShaderTexture Pattern(GLenum target, GLenum format, int width, int height, int depth, int seed);

// A context drawing into a frame buffer of its own (colour and depth), with a texture and a
// program object per unit that each case replaces.
class ShaderHost {
  public:
    static ShaderHost* Open(std::string* why); // null, with why, when there is no host
    ~ShaderHost();
    ShaderHost(const ShaderHost&) = delete;
    ShaderHost& operator=(const ShaderHost&) = delete;

    // Uploads each stage's texture (rounding its texels to what the host stores) and sets
    // the per-unit constants; then, per unit, draws the unit's RGBA result through a
    // combiner that shows v as (v + 1) / 2, and compares every pixel with the reference
    // within `tolerance` (of 255), the depth too where a stage replaces it. What differs is
    // appended to report; with requireHalf, a draw where fewer than half the pixels could be
    // compared (the rest at an edge) is too. Returns how many were compared (of 4 x 256).
    int CheckResults(ShaderCase c, float tolerance, bool requireHalf, std::string* report);

    // The same configuration through the combiners-off program: each unit's environment
    // (modes) on the results, colour sum, no fog.
    int CheckEnvironment(ShaderCase c, const GLenum modes[kShaderUnits], bool colourSum,
                         float tolerance, std::string* report);

    // Whether the current context's host offers the extension.
    static bool HasExtension(const char* extension);

  private:
    ShaderHost() = default;
    bool Upload(ShaderCase& c, std::string* report);
    // Compiles text as the application's fragment program and draws the quad with it.
    bool Draw(const std::string& text, const ShaderCase& c, std::string* report);
    ShaderFragment FragmentAt(const ShaderCase& c, int x, int y) const;

    GLContext* context_ = nullptr;
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, program_ = 0;
    GLuint textures_[kShaderUnits] = {};
};

class ShaderRender : public ::testing::Test {
  public:
    static bool HasExtension(const char* extension) { return ShaderHost::HasExtension(extension); }

  protected:
    void SetUp() override {
        std::string why;
        host_.reset(ShaderHost::Open(&why));
        ASSERT_TRUE(host_) << why;
    }
    void TearDown() override { host_.reset(); }

    int ExpectResults(const ShaderCase& c, float tolerance = 2.0f, bool requireHalf = true) {
        std::string report;
        const int compared = host_->CheckResults(c, tolerance, requireHalf, &report);
        EXPECT_EQ(report, "");
        return compared;
    }
    void ExpectEnvironment(const ShaderCase& c, const GLenum modes[kShaderUnits], bool colourSum,
                           float tolerance = 2.0f) {
        std::string report;
        host_->CheckEnvironment(c, modes, colourSum, tolerance, &report);
        EXPECT_EQ(report, "");
    }

  private:
    std::unique_ptr<ShaderHost> host_;
};

} // namespace nvgl_test

#endif
