/*
 * Decodes fuzz choices into valid register combiner set-ups, draws a batch of them through the GL
 * at one pixel each, and compares the frame with a CPU evaluation. Generate touches no GL state;
 * it needs the unit count of the run that will draw its result. Open makes the context, loads the
 * combiner entry points and creates the textures that Check then reuses for every set-up. For each
 * set-up Check sets the GL state, fills a matching Scene for the evaluator and draws a quad, then
 * reads the frame back once after the last one. State that affects a colour has to reach both the
 * GL and the evaluator, or the two disagree.
 */
#include "nvgl_rc/combiner_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace nvgl_rc_gen {
namespace {

// General combiner inputs draw from all eight; the final combiner's inputs use only the first two.
constexpr GLenum kMappings[] = {
    GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_INVERT_NV,  GL_EXPAND_NORMAL_NV,   GL_EXPAND_NEGATE_NV,
    GL_HALF_BIAS_NORMAL_NV,  GL_HALF_BIAS_NEGATE_NV, GL_SIGNED_IDENTITY_NV, GL_SIGNED_NEGATE_NV};
constexpr GLenum kScales[] = {GL_NONE, GL_SCALE_BY_TWO_NV, GL_SCALE_BY_FOUR_NV,
                              GL_SCALE_BY_ONE_HALF_NV};
// Indexed by a texture's kind, so the order must follow the kind enumerators. Several kinds share
// GL_TEXTURE_2D, but each has a texture name of its own in textures_.
const GLenum kTargets[kKinds] = {0,
                                 GL_TEXTURE_1D,
                                 GL_TEXTURE_2D,
                                 GL_TEXTURE_3D,
                                 GL_TEXTURE_CUBE_MAP_ARB,
                                 GL_TEXTURE_RECTANGLE_ARB,
                                 GL_TEXTURE_2D,
                                 GL_TEXTURE_2D};
// GL_NEVER has no case of its own in Texture, where it falls to the default and fails.
constexpr GLenum kCompares[] = {GL_LEQUAL, GL_GEQUAL,   GL_LESS,   GL_GREATER,
                                GL_EQUAL,  GL_NOTEQUAL, GL_ALWAYS, GL_NEVER};

// A register a variable may read: the eight of every stage and the unit's textures.
GLenum Register(fuzz::Choices& c, int units) {
    static const GLenum kRegisters[] = {GL_ZERO,      GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV,
                                        GL_FOG,       GL_PRIMARY_COLOR_NV,   GL_SECONDARY_COLOR_NV,
                                        GL_SPARE0_NV, GL_SPARE1_NV};
    // Picks past the table are textures: with 4 units the range is 0 to 11, and 10 gives
    // GL_TEXTURE0_ARB + 2.
    const uint32_t i = c.Pick(8 + uint32_t(units));
    return i < 8 ? kRegisters[i] : GL_TEXTURE0_ARB + GLenum(i - 8);
}

// A register an output may name, or GL_DISCARD_NV.
GLenum Output(fuzz::Choices& c, int units) {
    // GL_DISCARD_NV stands twice to double its weight: with 4 units it comes up for 2 picks in 10.
    static const GLenum kOutputs[] = {GL_DISCARD_NV,         GL_DISCARD_NV, GL_PRIMARY_COLOR_NV,
                                      GL_SECONDARY_COLOR_NV, GL_SPARE0_NV,  GL_SPARE1_NV};
    const uint32_t i = c.Pick(6 + uint32_t(units));
    return i < 6 ? kOutputs[i] : GL_TEXTURE0_ARB + GLenum(i - 6);
}

// Picks 0 to 320 map to -32/256 to 288/256, that is -0.125 to 1.125.
float Unit(fuzz::Choices& c) {
    // Constants are clamped to [0, 1] when set; some lie outside.
    return float(int(c.Pick(321)) - 32) / 256.0f;
}

} // namespace

// The order of the draws is the input format: adding, dropping or moving one changes what the same
// bytes decode to.
Setup Generate(fuzz::Choices& c, int units) {
    Setup s;
    s.stages = 1 + int(c.Pick(8));
    for (int st = 0; st < s.stages; ++st) {
        for (int p = 0; p < 2; ++p) {
            // Portion 0 is RGB and portion 1 alpha, the order Check relies on when it names them
            // to the GL.
            PortionSetup& por = s.portion[st][p];
            const bool rgb = p == 0;
            // RGB portions read GL_RGB or GL_ALPHA, alpha portions GL_BLUE or GL_ALPHA. Fog is
            // held to GL_RGB and GL_BLUE, since the GL refuses its alpha in a general stage.
            for (InputSetup& in : por.in) {
                in.input = Register(c, units);
                in.mapping = kMappings[c.Pick(8)];
                // The fog register's alpha is the final combiner's alone.
                if (rgb)
                    in.usage = in.input != GL_FOG && c.Chance(3) ? GL_ALPHA : GL_RGB;
                else
                    in.usage = in.input == GL_FOG || c.Flag() ? GL_BLUE : GL_ALPHA;
            }
            por.ab = Output(c, units);
            por.cd = Output(c, units);
            por.sum = Output(c, units);
            // Outputs name distinct registers.
            if (por.cd == por.ab)
                por.cd = GL_DISCARD_NV;
            // Runs after cd is settled. If all three drew GL_SPARE0_NV, cd was discarded for
            // matching ab, and sum is now discarded for the same reason. Several GL_DISCARD_NV
            // outputs are allowed.
            if (por.sum == por.ab || por.sum == por.cd)
                por.sum = GL_DISCARD_NV;
            por.scale = kScales[c.Pick(4)];
            // The flag is drawn even when the scale then forces the bias off, so the scale does
            // not shift the choices that follow.
            por.bias = c.Flag() ? GL_BIAS_BY_NEGATIVE_ONE_HALF_NV : GLenum(GL_NONE);
            if (por.scale == GL_SCALE_BY_FOUR_NV || por.scale == GL_SCALE_BY_ONE_HALF_NV)
                por.bias = GL_NONE; // no bias with these scales
            // Dot products exist in the RGB portion only. The short circuit means that an alpha
            // portion uses up no choice here.
            por.abDot = rgb && c.Chance(3);
            por.cdDot = rgb && c.Chance(3);
            por.mux = c.Chance(3);
        }
    }
    // The seven final variables A to G in order, so 0 is A and 6 is G.
    for (int v = 0; v < 7; ++v) {
        InputSetup& in = s.final[v];
        // Only A to D may read the two pseudo registers; E and F are themselves the factors of one
        // of them.
        const bool pseudo = v < 4 && c.Chance(4);
        if (pseudo) // A may take E * F, not the colour sum
            in.input = v == 0 || c.Flag() ? GL_E_TIMES_F_NV : GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
        else
            in.input = Register(c, units);
        // The final combiner accepts just these two mappings.
        in.mapping = c.Flag() ? GL_UNSIGNED_INVERT_NV : GL_UNSIGNED_IDENTITY_NV;
        // G is a scalar, so it takes blue or alpha and never GL_RGB. Fog needs no special case
        // here because the final combiner may read its alpha.
        if (v == 6)
            in.usage = c.Flag() ? GL_BLUE : GL_ALPHA;
        else
            in.usage = !pseudo && c.Chance(3) ? GL_ALPHA : GL_RGB;
    }
    s.colorSumClamp = c.Flag();
    s.perStageConstants = c.Chance(3);
    for (auto& k : s.constant) {
        for (float& v : k)
            v = Unit(c);
    }
    // The condition sits in the loop header, so without per-stage constants no choices are used.
    // With them all eight stages are filled, though Check sends only the first s.stages.
    for (int st = 0; st < 8 && s.perStageConstants; ++st) {
        for (auto& k : s.stageConstant[st]) {
            for (float& v : k)
                v = Unit(c);
        }
    }
    for (GLubyte& b : s.primary)
        b = GLubyte(c.Pick(256));
    for (GLubyte& b : s.secondary)
        b = GLubyte(c.Pick(256));
    s.fog = c.Chance(3);
    if (s.fog) {
        static const GLenum kModes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
        s.fogMode = kModes[c.Pick(3)];
        s.fogStart = float(c.Pick(16)) / 8.0f;
        // The end lies at least 0.125 past the start, so the linear fog division in Check cannot
        // be by zero.
        s.fogEnd = s.fogStart + float(1 + c.Pick(32)) / 8.0f;
        s.fogDensity = float(c.Pick(64)) / 32.0f;
        s.fogCoord = float(c.Pick(64)) / 16.0f;
        for (float& v : s.fogColor)
            v = float(c.Pick(256)) / 255.0f;
    }
    for (int u = 0; u < units; ++u) {
        TextureSetup& t = s.texture[u];
        t.kind = int(c.Pick(kKinds));
        for (GLubyte& b : t.texel)
            b = GLubyte(c.Pick(256));
        // Depths and references apart, so that 24 bits of depth cannot tip a comparison.
        t.depth = float(64 + c.Pick(128)) / 255.0f;
        static const GLenum kDepthModes[] = {GL_LUMINANCE, GL_INTENSITY, GL_ALPHA};
        t.depthMode = kDepthModes[c.Pick(3)];
        t.compare = kCompares[c.Pick(8)];
        // Depth runs from 64/255 to 191/255, about 0.251 to 0.749, so the reference stays within
        // 0.126 to 0.874 and is never clamped. The two always differ: GL_EQUAL fails and
        // GL_NOTEQUAL passes.
        t.r = t.depth + (c.Flag() ? 0.125f : -0.125f);
    }
    return s;
}

// Returns a run that the caller must delete, or null with the reason in *why.
HostRun* HostRun::Open(std::string* why) {
    auto* context = new nvgl_test::GLContext;
    if (!context->ok()) {
        *why = context->why();
        // No run owns the context yet, so it is deleted by hand.
        delete context;
        return nullptr;
    }
    HostRun* run = new HostRun;
    run->context_ = context;
    if (!run->rc_.Load()) {
        *why = "the register combiners are not offered";
        // The run already holds the context, and its destructor deletes it.
        delete run;
        return nullptr;
    }
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // At most 8 units are used, even where the host offers more.
    run->units_ = std::min(8, int(units));
    // One name per kind and unit: a name once bound to a target cannot be bound to another, and
    // set-ups change kinds freely.
    for (int u = 0; u < run->units_; ++u)
        glGenTextures(kKinds, run->textures_[u]);
    // Stays on for the life of the run; Check does not touch it.
    glEnable(GL_REGISTER_COMBINERS_NV);
    return run;
}

HostRun::~HostRun() {
    delete context_;
}

namespace {

nvgl_test::Color Bytes(const GLubyte* b) {
    return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
}

auto Proc(const char* name) {
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

// Sets unit u's texture for the set-up and says what its register holds.
void Texture(int u, const TextureSetup& t, GLuint name, nvgl_test::Scene& scene) {
    // By their symbols, which the port interposes: it follows the active unit and the
    // texture images.
    glActiveTexture(GL_TEXTURE0_ARB + GLenum(u));
    // With several targets enabled on a unit the GL uses one by a fixed precedence, so one left on
    // by the previous set-up could hide this one's.
    for (GLenum target : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_3D),
                          GLenum(GL_TEXTURE_CUBE_MAP_ARB), GLenum(GL_TEXTURE_RECTANGLE_ARB)})
        glDisable(target);
    scene.textureEnabled[u] = t.kind != kNone;
    scene.texture[u] = {0, 0, 0, 0};
    if (t.kind == kNone)
        return;
    const GLenum target = kTargets[t.kind];
    glBindTexture(target, name);
    // Only level 0 is supplied. The usual default minifying filter wants mipmaps and would leave
    // the texture incomplete, as if disabled.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    switch (t.kind) {
    case k1D:
        glTexImage1D(target, 0, GL_RGBA8, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.texel);
        break;
    case k3D:
        glTexImage3D(target, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.texel);
        break;
    case kCube:
        // All six faces are needed for a complete cube map; each gets the same texel.
        for (GLenum face = 0; face < 6; ++face) {
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, t.texel);
        }
        break;
    case kDepth:
    case kDepthCompared:
        glTexImage2D(target, 0, GL_DEPTH_COMPONENT24_ARB, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                     &t.depth);
        // The mode goes to the GL but takes no part in the expected value below: plain depth is
        // expected as (0, 0, 0, depth), a compared one as 0 or 1 in all four channels.
        glTexParameteri(target, GL_DEPTH_TEXTURE_MODE_ARB, GLint(t.depthMode));
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE_ARB,
                        t.kind == kDepthCompared ? GL_COMPARE_R_TO_TEXTURE_ARB : GL_NONE);
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC_ARB, GLint(t.compare));
        break;
    default:
        glTexImage2D(target, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.texel);
        break;
    }
    glEnable(target);
    if (t.kind == kDepth) {
        scene.texture[u] = {0, 0, 0, t.depth};
    } else if (t.kind == kDepthCompared) {
        // For example, depth 128/255 (about 0.502) with r 0.125 lower (0.377) passes GL_LESS and
        // gives 1 in each channel, while GL_GEQUAL gives 0.
        const float r = t.r, d = t.depth;
        bool pass = false;
        switch (t.compare) {
        case GL_LEQUAL:
            pass = r <= d;
            break;
        case GL_GEQUAL:
            pass = r >= d;
            break;
        case GL_LESS:
            pass = r < d;
            break;
        case GL_GREATER:
            pass = r > d;
            break;
        case GL_EQUAL:
            pass = r == d;
            break;
        case GL_NOTEQUAL:
            pass = r != d;
            break;
        case GL_ALWAYS:
            pass = true;
            break;
        default:
            break;
        }
        const float v = pass ? 1.0f : 0.0f;
        scene.texture[u] = {v, v, v, v};
    } else {
        scene.texture[u] = Bytes(t.texel);
    }
}

} // namespace

// Returns an empty string when every compared pixel agrees, otherwise a readable report. The
// set-ups must have been generated for at least units_ units.
std::string HostRun::Check(const std::vector<Setup>& setups) {
    using nvgl_test::kSize;
    // Looked up once and kept across contexts, as GLX entry points do not depend on the context.
    static auto multiTexCoord =
        reinterpret_cast<PFNGLMULTITEXCOORD4FARBPROC>(Proc("glMultiTexCoord4fARB"));
    static auto secondaryColor =
        reinterpret_cast<PFNGLSECONDARYCOLOR3UBEXTPROC>(Proc("glSecondaryColor3ubEXT"));
    static auto fogCoord = reinterpret_cast<PFNGLFOGCOORDFEXTPROC>(Proc("glFogCoordfEXT"));
    std::ostringstream report;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // One pixel per set-up: those past kSize * kSize are not drawn or checked.
    const int n = std::min(int(setups.size()), kSize * kSize);
    std::vector<nvgl_test::Color> want(static_cast<size_t>(n));
    std::vector<bool> open(static_cast<size_t>(n));
    const nvgl_test::Combiners& rc = rc_;
    for (int i = 0; i < n; ++i) {
        const Setup& s = setups[size_t(i)];
        rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, s.stages);
        for (int st = 0; st < s.stages; ++st) {
            for (int p = 0; p < 2; ++p) {
                const PortionSetup& por = s.portion[st][p];
                const GLenum stage = GL_COMBINER0_NV + GLenum(st);
                const GLenum portion = p == 0 ? GL_RGB : GL_ALPHA;
                for (int v = 0; v < 4; ++v) {
                    rc.InputNV(stage, portion, GL_VARIABLE_A_NV + GLenum(v), por.in[v].input,
                               por.in[v].mapping, por.in[v].usage);
                }
                rc.OutputNV(stage, portion, por.ab, por.cd, por.sum, por.scale, por.bias, por.abDot,
                            por.cdDot, por.mux);
            }
            if (s.perStageConstants) {
                rc.StageParameterfvNV(GL_COMBINER0_NV + GLenum(st), GL_CONSTANT_COLOR0_NV,
                                      s.stageConstant[st][0]);
                rc.StageParameterfvNV(GL_COMBINER0_NV + GLenum(st), GL_CONSTANT_COLOR1_NV,
                                      s.stageConstant[st][1]);
            }
        }
        for (int v = 0; v < 7; ++v) {
            rc.FinalInputNV(GL_VARIABLE_A_NV + GLenum(v), s.final[v].input, s.final[v].mapping,
                            s.final[v].usage);
        }
        rc.ParameteriNV(GL_COLOR_SUM_CLAMP_NV, s.colorSumClamp);
        rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, s.constant[0]);
        rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, s.constant[1]);
        if (s.perStageConstants)
            glEnable(GL_PER_STAGE_CONSTANTS_NV);
        else
            glDisable(GL_PER_STAGE_CONSTANTS_NV);
        nvgl_test::Scene scene{};
        scene.primary = Bytes(s.primary);
        // The call that sets the secondary colour takes three components, so the reference gets an
        // alpha of 1 and the fourth byte is not used.
        scene.secondary = {s.secondary[0] / 255.0f, s.secondary[1] / 255.0f,
                           s.secondary[2] / 255.0f, 1.0f};
        scene.fogColor = {s.fogColor[0], s.fogColor[1], s.fogColor[2], s.fogColor[3]};
        scene.fogFactor = 1;
        if (s.fog) {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, GLint(s.fogMode));
            glFogf(GL_FOG_START, s.fogStart);
            glFogf(GL_FOG_END, s.fogEnd);
            glFogf(GL_FOG_DENSITY, s.fogDensity);
            glFogfv(GL_FOG_COLOR, s.fogColor);
            // Fog then follows the coordinate given with the quad instead of the eye distance, so
            // the factor is constant over the pixel and can be computed here.
            glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
            const double z = s.fogCoord;
            const double f = s.fogMode == GL_LINEAR ? (s.fogEnd - z) / (s.fogEnd - s.fogStart)
                             : s.fogMode == GL_EXP  ? std::exp(-s.fogDensity * z)
                                                    : std::exp(-std::pow(s.fogDensity * z, 2));
            // With start 1, end 2 and coordinate 0.5 the linear formula gives 1.5, which clamps to
            // 1.
            scene.fogFactor = float(std::min(std::max(f, 0.0), 1.0));
        } else {
            glDisable(GL_FOG);
            // The combiners can read the fog colour with fog disabled, so it is set here too, to
            // match scene.fogColor.
            glFogfv(GL_FOG_COLOR, s.fogColor);
        }
        for (int u = 0; u < units_; ++u)
            Texture(u, s.texture[u], textures_[u][s.texture[u].kind], scene);
        // Errors are collected before glBegin, as glGetError is not allowed inside a primitive.
        // The limit of 8 ends the loop should the GL keep returning errors. Any error ends the
        // whole batch, with no pixels compared.
        const std::vector<GLenum> refused = [] {
            std::vector<GLenum> e;
            for (GLenum x = glGetError(); x != GL_NO_ERROR && e.size() < 8; x = glGetError())
                e.push_back(x);
            return e;
        }();
        if (!refused.empty()) {
            report << "set-up " << i << ": the GL raised 0x" << std::hex << refused[0] << std::dec
                   << "\n";
            return report.str();
        }
        float margin = 0;
        // Has to follow the combiner calls and Texture, which complete the state and the scene it
        // evaluates.
        want[size_t(i)] = nvgl_test::EvaluateCombiners(rc, scene, &margin);
        // A margin under 1e-4 leaves the set-up open: it is still drawn, but its pixel is not
        // compared.
        open[size_t(i)] = margin < 1e-4f;
        // A quad over pixel i alone.
        const float x0 = 2.0f * float(i % kSize) / kSize - 1,
                    y0 = 2.0f * float(i / kSize) / kSize - 1;
        // Pixel i is column i % kSize of row i / kSize. If kSize were 16, i = 17 would span -0.875
        // to -0.75 on both axes.
        const float x1 = x0 + 2.0f / kSize, y1 = y0 + 2.0f / kSize;
        glColor4ubv(s.primary);
        secondaryColor(s.secondary[0], s.secondary[1], s.secondary[2]);
        fogCoord(s.fogCoord);
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        glBegin(GL_QUADS);
        for (const auto& corner : corners) {
            for (int u = 0; u < units_; ++u) {
                // The third coordinate doubles as the reference of a depth comparison, and a
                // fourth of 1 keeps it from being scaled.
                const TextureSetup& t = s.texture[u];
                // Any coordinate reads the one texel; the cube map's points at +X.
                multiTexCoord(GL_TEXTURE0_ARB + GLenum(u), t.kind == kCube ? 1.0f : 0.5f,
                              t.kind == kCube ? 0.25f : 0.5f,
                              t.kind == kDepthCompared ? t.r : 0.125f, 1.0f);
            }
            // The vertex call captures the current texture coordinates, so it comes after them.
            glVertex2f(corner[0], corner[1]);
        }
        glEnd();
    }
    std::vector<GLubyte> pixels(size_t(kSize) * kSize * 4);
    // Rows come back bottom first, matching the quads' layout, so set-up i is at byte 4 * i.
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        report << "the GL raised 0x" << std::hex << error << std::dec << " drawing\n";
    for (int i = 0; i < n; ++i) {
        if (open[size_t(i)])
            continue;
        for (int k = 0; k < 4; ++k) {
            const float got = pixels[size_t(i) * 4 + size_t(k)];
            // Clamped as the frame buffer does: -0.2 becomes 0 and 1.3 becomes 255. A NaN passes
            // through the clamp, and the negated test below then reports it.
            const float w = std::min(std::max(want[size_t(i)][size_t(k)], 0.0f), 1.0f) * 255.0f;
            // The frame buffer's 8 bits, rounded either way, and the host's float rounding.
            if (!(std::fabs(got - w) <= 1.5f)) {
                report << "set-up " << i << ": channel " << k << " is " << got
                       << " on the host, the reference's " << w << " (of 255)\n";
                const Setup& s = setups[size_t(i)];
                report << "stages " << s.stages << ", colour sum clamp " << s.colorSumClamp
                       << ", per-stage constants " << s.perStageConstants << ", fog " << s.fog
                       << "\n";
                char line[200];
                for (int st = 0; st < s.stages; ++st) {
                    for (int p = 0; p < 2; ++p) {
                        const PortionSetup& por = s.portion[st][p];
                        report << "stage " << st << (p ? " alpha:" : " rgb:  ");
                        for (const InputSetup& in : por.in) {
                            std::snprintf(line, sizeof line, " (0x%x 0x%x 0x%x)", in.input,
                                          in.mapping, in.usage);
                            report << line;
                        }
                        std::snprintf(line, sizeof line,
                                      " -> 0x%x 0x%x 0x%x scale 0x%x bias 0x%x dot %d %d mux %d\n",
                                      por.ab, por.cd, por.sum, por.scale, por.bias, por.abDot,
                                      por.cdDot, por.mux);
                        report << line;
                    }
                }
                report << "final:";
                for (const InputSetup& in : s.final) {
                    std::snprintf(line, sizeof line, " (0x%x 0x%x 0x%x)", in.input, in.mapping,
                                  in.usage);
                    report << line;
                }
                report << "\ntextures:";
                for (int u = 0; u < units_; ++u)
                    report << " " << s.texture[u].kind;
                report << "\n";
                // One differing channel is enough to describe a set-up; the outer loop goes on to
                // the next.
                break;
            }
        }
    }
    return report.str();
}

} // namespace nvgl_rc_gen
