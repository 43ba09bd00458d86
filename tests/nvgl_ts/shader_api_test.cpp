// The texture shaders through the whole emulation: textures of the texts' formats uploaded
// with glTexImage2D, the stages set with glTexEnv, the combiners or the texture environment
// after them, drawn by the host and compared with the CPU reference.
#include "nvgl_ts/shader_fixture.h"
#include "support/nvgl_context.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace nvgl_test {
namespace {

using ShaderThroughTheApi = GLTest;

// Draw gives this as the vertex colour and the environment tests pass the same constant to the
// reference, so both sides start from one value. The four channels differ, so a swapped channel
// shows up as a mismatch.
constexpr Vec4 kPrimaryColour{0.8f, 0.6f, 0.4f, 0.7f};

// The cast does no checking: a null result from the lookup comes back as a null function pointer,
// which the caller has to test before calling, as Draw does.
template <class F> F Get(const char* name) {
    return reinterpret_cast<F>(nvgl::GetProcAddress(name));
}

// The external format the application gives a texture of `internalFormat` in.
GLenum ExternalFormat(GLenum internalFormat) {
    // The choice rests on the format's base and not on its size, so sized formats that share a
    // base, such as GL_HILO8_NV and GL_SIGNED_HILO16_NV, are uploaded alike.
    const FormatInfo f = Describe(internalFormat);
    switch (f.base) {
    case GL_HILO_NV:
        return GL_HILO_NV;
    case GL_DSDT_NV:
        return GL_DSDT_NV;
    case GL_DSDT_MAG_NV:
        return GL_DSDT_MAG_NV;
    case GL_DSDT_MAG_INTENSITY_NV:
        return GL_DSDT_MAG_VIB_NV;
    // Intensity is no external pixel format. One luminance value per texel becomes red on upload,
    // and red is the component an intensity texture stores.
    case GL_INTENSITY:
        return GL_LUMINANCE;
    default:
        return f.base;
    }
}

// Holds one case's textures for as long as it is drawn. Call Set once per object, since it fills
// names_ without deleting what was there, then Draw as often as needed with the same case. The
// destructor deletes the names, so the context must still be current then. Set also alters the
// case it is given, and the reference has to be evaluated on that altered copy.
class Scene {
  public:
    // Uploads the stages' textures and sets their state through the API; a conventional
    // format's texels are rounded to 8 bits, as the host stores them.
    // With c.conventional the shaders stay off and each unit enables its texture's target alone.
    void Set(ShaderCase& c) {
        if (c.conventional) {
            glDisable(GL_TEXTURE_SHADER_NV);
        } else {
            glEnable(GL_TEXTURE_SHADER_NV);
        }
        // Units without a texture are visited too. The GL state outlives a Scene, so an operation,
        // cull mode or matrix left by the previous case would otherwise still apply to this one.
        for (int u = 0; u < kShaderUnits; ++u) {
            ShaderStage& s = c.stages[u];
            glActiveTexture(GL_TEXTURE0 + GLenum(u));
            // When several targets are enabled on a unit the GL picks one by a fixed precedence,
            // cube map first and 1D last. All four are turned off first, or a cube map left on by
            // an earlier case would hide this case's 2D texture.
            if (c.conventional) {
                for (GLenum t : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D),
                                 GLenum(GL_TEXTURE_3D), GLenum(GL_TEXTURE_CUBE_MAP_ARB)}) {
                    glDisable(t);
                }
                if (s.texture.target != 0)
                    glEnable(s.texture.target);
            }
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(s.operation));
            // A stage may take its input only from a lower unit. Unit 0 has none, and its previous
            // of 0 fails this test, so the call is left out instead of raising a GL error.
            if (s.previous < u) {
                glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV,
                          GLint(GL_TEXTURE0 + GLenum(s.previous)));
            }
            GLint modes[4];
            for (int k = 0; k < 4; ++k)
                modes[k] = GLint(s.cullModes[k]);
            glTexEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, modes);
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
                      GLint(s.mapping));
            glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, s.offsetMatrix);
            glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, s.offsetScale);
            glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, s.offsetBias);
            glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, s.constEye);
            ShaderTexture& t = s.texture;
            // Stages that sample nothing, such as dot products and culling, end here. Their entry
            // in names_ stays 0, which the destructor skips.
            if (t.target == 0)
                continue;
            // This flag describes the texture's format and is separate from c.conventional, which
            // describes the whole case. One signed component is enough to clear it, so
            // GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV is not rounded while GL_RGBA8 is.
            const FormatInfo f = Describe(t.internalFormat);
            bool conventional = f.type == FormatType::Rgba;
            for (bool sig : f.signedAt)
                conventional = conventional && !sig;
            std::vector<float> data;
            // The loop takes texels by reference so that the rounded value goes into the case as
            // well as into the upload, and the reference samples what the host stores. For example
            // 0.5 * 255 is 127.5, which rounds to 128 and is kept as 128 / 255, about 0.502.
            for (Vec4& v : t.texels) {
                for (int k = 0; k < f.components; ++k) {
                    if (conventional)
                        v[size_t(k)] = std::round(v[size_t(k)] * 255) / 255;
                    // Only the format's own components are packed, with no gaps: a 4 x 4 GL_RGB8
                    // image gives 48 floats. Rows of floats are multiples of four bytes, so the
                    // GL's default unpack alignment adds no padding.
                    data.push_back(v[size_t(k)]);
                }
            }
            glBindTexture(t.target, names_[u] = Name());
            // Only level 0 is ever uploaded. The GL's default minifying filter needs mipmaps and
            // would leave the texture incomplete, so a filter without them has to be set.
            glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // Without a border the lookups stop at the edge texels, so border values cannot enter
            // the result. The choice is applied to all three directions, whatever the target uses.
            const GLint wrap = t.border ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
            glTexParameteri(t.target, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(t.target, GL_TEXTURE_WRAP_T, wrap);
            glTexParameteri(t.target, GL_TEXTURE_WRAP_R, wrap);
            // Even units give the signed values before the image, odd ones TEXTURE_BORDER_COLOR
            // (clamped to [0, 1]) as integers after it: the host's copy follows either way.
            const bool borderFirst = u % 2 == 0;
            if (t.border && borderFirst)
                glTexParameterfv(t.target, GL_TEXTURE_BORDER_VALUES_NV, t.borderValues.data());
            const GLenum format = ExternalFormat(t.internalFormat);
            if (t.target == GL_TEXTURE_CUBE_MAP_ARB) {
                // Counts floats, not bytes, since it is added to a float pointer. The six faces
                // lie one after another in data: a 3 x 3 GL_RGBA8 face takes 36 floats, so face 2
                // starts at 72 and the whole cube map needs 216.
                const size_t face = size_t(t.width * t.height * f.components);
                for (GLenum k = 0; k < 6; ++k) {
                    // The six face targets are consecutive enum values, +X, -X, +Y, -Y, +Z, -Z, so
                    // k picks the face and its block of data together.
                    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + k, 0, GLint(t.internalFormat),
                                 t.width, t.height, 0, format, GL_FLOAT, data.data() + face * k);
                }
            } else if (t.target == GL_TEXTURE_1D) {
                glTexImage1D(t.target, 0, GLint(t.internalFormat), t.width, 0, format, GL_FLOAT,
                             data.data());
            } else if (t.target == GL_TEXTURE_3D) {
                glTexImage3D(t.target, 0, GLint(t.internalFormat), t.width, t.height, t.depth, 0,
                             format, GL_FLOAT, data.data());
            } else {
                glTexImage2D(t.target, 0, GLint(t.internalFormat), t.width, t.height, 0, format,
                             GL_FLOAT, data.data());
            }
            if (t.border && !borderFirst) {
                GLint colour[4];
                for (size_t k = 0; k < 4; ++k) {
                    // The clamped value is written back into the case so that the reference reads
                    // the border the texture really has. A component of -1.5 becomes 0 and one of
                    // 2.0 becomes 1.
                    t.borderValues[k] = std::fmin(std::fmax(t.borderValues[k], 0.0f), 1.0f);
                    // The largest GLint stands for 1.0. The double constant matters: as a float it
                    // would round up to 2147483648, and a component of 1.0 would then overflow
                    // GLint.
                    colour[k] = GLint(std::lround(t.borderValues[k] * 2147483647.0));
                }
                glTexParameteriv(t.target, GL_TEXTURE_BORDER_COLOR, colour);
            }
        }
        // The loop leaves the last unit active. Later calls that name no unit, such as a caller's
        // glTexEnvi, would otherwise go there.
        glActiveTexture(GL_TEXTURE0);
    }

    // Draws one quad over the viewport whose texture coordinates follow the case's planes.
    // FragmentAt evaluates the same planes for the reference, so a change to the formula here has
    // to be made there too.
    void Draw(const ShaderCase& c) const {
        auto multiTexCoord = Get<PFNGLMULTITEXCOORD4FVARBPROC>("glMultiTexCoord4fvARB");
        // The emulation is asked first, and the host's own entry point is used only when it
        // returns null.
        if (multiTexCoord == nullptr) {
            multiTexCoord = reinterpret_cast<PFNGLMULTITEXCOORD4FVARBPROC>(
                glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glMultiTexCoord4fvARB")));
        }
        // Culled fragments leave this colour standing, and the tests' lambdas repeat the four
        // numbers as the expected value of a killed pixel. Change them together.
        glClearColor(0.2f, 0.9f, 0.1f, 0.3f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The corners serve twice: as fractions of the planes' du and dv, and, mapped from [0, 1]
        // to [-1, 1], as vertex positions. With w at 1 for every vertex the interpolation is
        // linear over the window, which is what FragmentAt assumes.
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glColor4fv(kPrimaryColour.data());
        glBegin(GL_QUADS);
        for (const auto& corner : corners) {
            for (int i = 0; i < kShaderUnits; ++i) {
                Vec4 tc;
                for (size_t k = 0; k < 4; ++k) {
                    const CoordPlane& p = c.coords[i];
                    tc[k] = p.base[k] + p.du[k] * corner[0] + p.dv[k] * corner[1];
                }
                // glVertex2f emits the vertex with whatever coordinates are current, so all units
                // must have theirs before it is called.
                multiTexCoord(GL_TEXTURE0_ARB + GLenum(i), tc.data());
            }
            glVertex2f(corner[0] * 2 - 1, corner[1] * 2 - 1);
        }
        glEnd();
    }

    ~Scene() {
        // Deleting a texture that is bound puts the default texture back in its place, so the next
        // Scene does not start with this one's images bound.
        for (GLuint n : names_) {
            if (n != 0)
                glDeleteTextures(1, &n);
        }
    }

  private:
    static GLuint Name() {
        GLuint n = 0;
        glGenTextures(1, &n);
        return n;
    }
    // Zero marks a unit for which Set created no texture.
    GLuint names_[kShaderUnits] = {};
};

ShaderFragment FragmentAt(const ShaderCase& c, int x, int y) {
    ShaderFragment f;
    // Samples are taken at pixel centres, so the half is needed to agree with rasterization: pixel
    // 0 lies at 0.5 / kSize, not at 0. Y counts from the bottom, as glReadPixels returns rows.
    const float u = (float(x) + 0.5f) / kSize, v = (float(y) + 0.5f) / kSize;
    for (int i = 0; i < kShaderUnits; ++i) {
        for (size_t k = 0; k < 4; ++k) {
            const CoordPlane& p = c.coords[i];
            f.texCoord[i][k] = p.base[k] + p.du[k] * u + p.dv[k] * v;
        }
    }
    return f;
}

// Every pixel against `want` (null: not compared), within `tolerance` of 255.
void ExpectPixels(const std::string& what, const std::function<bool(int, int, Vec4*)>& want,
                  float tolerance) {
    // Four bytes per pixel keep each row a multiple of four, so the default pack alignment adds
    // nothing and the index below can assume tight rows.
    std::vector<GLubyte> pixels(size_t(kSize * kSize * 4));
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int failures = 0, compared = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Vec4 c;
            // A callback returns false where the reference gives no firm answer. Such a pixel is
            // neither checked nor counted.
            if (!want(x, y, &c))
                continue;
            ++compared;
            for (size_t k = 0; k < 4; ++k) {
                // The frame buffer clamps what is written to it, so the reference is clamped
                // likewise before the comparison: 1.4 is expected as 255 and -0.3 as 0.
                const float expect = std::fmin(std::fmax(c[k], 0.0f), 1.0f) * 255;
                const float got = pixels[size_t(y * kSize + x) * 4 + k];
                // The increment runs for each mismatching channel, but only the first six are
                // reported, which is enough to fail the test without flooding the log.
                if (std::fabs(got - expect) > tolerance && failures++ < 6) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") channel " << k
                                  << " is " << got << ", the reference " << expect;
                }
            }
        }
    }
    // Guards against a test that passes because nearly every pixel was skipped: at least half of
    // them must have been compared.
    EXPECT_GE(compared, kSize * kSize / 2) << what;
}

// Builds a stage from the parts that most cases vary; the rest keeps ShaderStage's defaults until
// the caller sets it. With no texture argument the target stays unset, and Set uploads nothing for
// that stage.
ShaderStage At(GLenum op, ShaderTexture texture = {}, int previous = 0) {
    ShaderStage s;
    s.operation = op;
    s.texture = std::move(texture);
    s.previous = previous;
    return s;
}

// The value at the lower left corner of the quad is base; du and dv are the changes over its full
// width and height, not per pixel.
CoordPlane Plane(Vec4 base, Vec4 du, Vec4 dv) {
    CoordPlane p;
    p.base = base;
    p.du = du;
    p.dv = dv;
    return p;
}

// Configurations of the texts' operations over their formats.
std::vector<ShaderCase> Cases() {
    // Here s = -0.1 + 1.2u + 0.1v, running from -0.1 to 1.2, and t does the same along v. Lookups
    // thus leave the image on both sides, which the border test relies on. The q component runs
    // from 1 to 1.8 and never nears zero, so projective lookups can divide by it.
    const CoordPlane sweep =
        Plane({-0.1f, -0.1f, 0.3f, 1}, {1.2f, 0.1f, 0.2f, 0.5f}, {0.1f, 1.2f, -0.2f, 0.3f});
    const CoordPlane dots =
        Plane({0.4f, 0.1f, 0.3f, 0.8f}, {0.3f, -0.2f, 0.1f, 0.2f}, {-0.1f, 0.25f, 0.15f, -0.3f});
    std::vector<ShaderCase> out;
    // The pointer returned refers into the vector and is good only until the next add, whose
    // emplace_back may move the elements. That is why c is reassigned for each case and no older
    // pointer is kept.
    auto add = [&](std::string name) {
        out.emplace_back();
        out.back().name = std::move(name);
        return &out.back();
    };
    ShaderCase* c = add("signed RGBA on unit 2, signed intensity on unit 1");
    c->stages[2] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_SIGNED_RGBA8_NV, 4, 4, 1, 1));
    c->stages[1] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_SIGNED_INTENSITY8_NV, 4, 4, 1, 2));
    c->coords[1] = c->coords[2] = sweep;

    c = add("HILO through two dot products into a 2D lookup");
    // Two dot products make one lookup: stage 1 computes s and stage 2 computes t and samples.
    // Both read unit 0's HILO pair, each against its own texture coordinates, so stage 1 has to
    // come directly before stage 2.
    c->stages[0] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_SIGNED_HILO16_NV, 4, 4, 1, 3));
    c->stages[1] = At(GL_DOT_PRODUCT_NV, {}, 0);
    c->stages[2] =
        At(GL_DOT_PRODUCT_TEXTURE_2D_NV, Pattern(GL_TEXTURE_2D, GL_RGBA8, 4, 4, 1, 4), 0);
    c->coords[0] = sweep;
    c->coords[1] = c->coords[2] = dots;

    c = add("offset and scale by DSDT_MAG");
    c->stages[0] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_DSDT8_MAG8_NV, 4, 4, 1, 5));
    c->stages[1] =
        At(GL_OFFSET_TEXTURE_2D_SCALE_NV, Pattern(GL_TEXTURE_2D, GL_RGB8, 4, 4, 1, 6), 0);
    // The 2 x 2 matrix turns the fetched ds and dt into an offset on stage 1's own coordinates.
    // The fetched magnitude m then scales the colour by 1.5m - 0.1, so a magnitude of 0.5 gives
    // 0.65.
    const float m[4] = {0.2f, -0.1f, 0.15f, 0.25f};
    std::copy(m, m + 4, c->stages[1].offsetMatrix);
    c->stages[1].offsetScale = 1.5f;
    c->stages[1].offsetBias = -0.1f;
    c->coords[0] = c->coords[1] = sweep;

    c = add("dependent alpha-red, culled where s < 0");
    c->stages[0] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_RGBA8, 4, 4, 1, 7));
    c->stages[1] = At(GL_CULL_FRAGMENT_NV);
    // Here s is u - 0.3, negative over the left three tenths of the quad, while t, r and q stay
    // positive everywhere. Only s can therefore decide whether a fragment is culled.
    c->coords[1] = Plane({-0.3f, 0.1f, 0.2f, 0.3f}, {1, 0, 0, 0}, {0, 0.2f, 0, 0});
    // Reads unit 0 across the cull stage and the unused unit 2, so the input is not simply the
    // stage before it.
    c->stages[3] = At(GL_DEPENDENT_AR_TEXTURE_2D_NV,
                      Pattern(GL_TEXTURE_2D, GL_LUMINANCE8_ALPHA8, 4, 4, 1, 8), 0);
    c->coords[0] = sweep;

    c = add("a signed normal map reflected into a cube map, eye from q");
    c->stages[0] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_SIGNED_RGB8_NV, 4, 4, 1, 9));
    // Stages 1 to 3 each give one component of the transformed normal, so they must be
    // consecutive. Their q coordinates together form the eye vector, (0.4, -0.6, 0.7) at the lower
    // left corner, and their s, t and r rows are near the identity, so the normal is turned only a
    // little.
    c->stages[1] = At(GL_DOT_PRODUCT_NV, {}, 0);
    c->stages[2] = At(GL_DOT_PRODUCT_NV, {}, 0);
    c->stages[3] = At(GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
                      Pattern(GL_TEXTURE_CUBE_MAP_ARB, GL_RGBA8, 3, 3, 1, 10), 0);
    c->coords[0] = sweep;
    c->coords[1] =
        Plane({0.9f, 0.2f, -0.3f, 0.4f}, {0.3f, -0.2f, 0.1f, 0.2f}, {-0.1f, 0.25f, 0.15f, -0.3f});
    c->coords[2] =
        Plane({-0.2f, 0.8f, 0.4f, -0.6f}, {0.2f, 0.1f, -0.2f, 0.3f}, {0.1f, -0.3f, 0.2f, 0.1f});
    c->coords[3] =
        Plane({0.1f, -0.3f, 0.9f, 0.7f}, {-0.2f, 0.2f, 0.1f, -0.2f}, {0.2f, 0.1f, -0.1f, 0.3f});

    // texture_shader3's.
    const float small[4] = {0.3f, -0.1f, 0.2f, 0.25f};
    c = add("signed HILO8 offsets a projective 2D lookup, DSDT_MAG_INTENSITY a scaled one");
    c->stages[0] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_SIGNED_HILO8_NV, 4, 4, 1, 11));
    c->stages[1] = At(GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV,
                      Pattern(GL_TEXTURE_2D, GL_RGBA8, 4, 4, 1, 12), 0);
    std::copy(small, small + 4, c->stages[1].offsetMatrix);
    // Stages 2 and 3 form a second pair, independent of the first: stage 3 names unit 2 as its
    // input, not unit 0.
    c->stages[2] =
        At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_DSDT8_MAG8_INTENSITY8_NV, 4, 4, 1, 13));
    c->stages[3] = At(GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV,
                      Pattern(GL_TEXTURE_2D, GL_RGB8, 4, 4, 1, 14), 2);
    std::copy(small, small + 4, c->stages[3].offsetMatrix);
    c->stages[3].offsetScale = 1.25f;
    c->stages[3].offsetBias = 0.1f;
    for (int u = 0; u < kShaderUnits; ++u)
        c->coords[u] = sweep;

    c = add("HILO8 read as coordinates, and RGB as 3D and cube map coordinates");
    // A chain in which each stage reads the one before it: unit 0 feeds 1, 1 feeds 2 and 2 feeds
    // 3. Only stage 0 uses interpolated coordinates, so the other planes are left alone.
    c->stages[0] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_HILO8_NV, 4, 4, 1, 15));
    c->stages[1] = At(GL_DEPENDENT_HILO_TEXTURE_2D_NV,
                      Pattern(GL_TEXTURE_2D, GL_SIGNED_RGBA8_NV, 4, 4, 1, 16), 0);
    c->stages[2] = At(GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV,
                      Pattern(GL_TEXTURE_CUBE_MAP_ARB, GL_RGBA8, 2, 2, 1, 17), 1);
    c->stages[3] =
        At(GL_DEPENDENT_RGB_TEXTURE_3D_NV, Pattern(GL_TEXTURE_3D, GL_LUMINANCE8, 3, 3, 2, 18), 2);
    c->coords[0] = sweep;

    c = add("dot products with the blue forced to one: passed through, into 1D, as depth");
    c->stages[0] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, GL_RGB8, 4, 4, 1, 19));
    c->stages[1] = At(GL_DOT_PRODUCT_PASS_THROUGH_NV, {}, 0);
    c->stages[2] =
        At(GL_DOT_PRODUCT_TEXTURE_1D_NV, Pattern(GL_TEXTURE_1D, GL_RGBA8, 4, 1, 1, 20), 0);
    c->stages[3] = At(GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, {}, 0);
    // With blue forced to one the dot product becomes s * red + t * green + r, so the r coordinate
    // acts as a plain offset. The loop starts at 1 because unit 0 is an ordinary lookup with no
    // dot product to map.
    for (int u = 1; u < kShaderUnits; ++u)
        c->stages[u].mapping = GL_FORCE_BLUE_TO_ONE_NV;
    c->coords[0] = sweep;
    c->coords[1] = c->coords[2] = dots;
    // About 0.3 to 1.3: the depth range rejects some of the quad.
    c->coords[3] = Plane({0.5f, 0.4f, 0.3f, 0}, {0.6f, 0.1f, 0, 0}, {-0.1f, 0.5f, 0.1f, 0});
    return out;
}

// Each unit's result of each case shown as (v + 1) / 2 by a general combiner, against the
// reference.
void ExpectThroughCombiners(const Combiners& rc, const std::vector<ShaderCase>& cases) {
    // These constants make the general combiner compute A * B + C * D as v * 0.5 + 0.5 * 1, so
    // signed results fit the unsigned frame buffer. A result of -0.5 is drawn as 0.25 and 0 as
    // 0.5.
    const GLfloat half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, half);
    rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, half);
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    glEnable(GL_REGISTER_COMBINERS_NV);
    // Each case is copied because Set rounds texels and clamps border values in it. Set, Draw and
    // the reference must all use this one copy.
    for (ShaderCase c : cases) {
        Scene scene;
        scene.Set(c);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
        // The textures are uploaded once and the quad is drawn again for each unit, with only the
        // combiner input changed, so results of stages that feed later ones are checked too.
        for (int u = 0; u < kShaderUnits; ++u) {
            for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
                rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB + GLenum(u),
                           GL_SIGNED_IDENTITY_NV, portion);
                rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV,
                           GL_UNSIGNED_IDENTITY_NV, portion);
                rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_C_NV, GL_CONSTANT_COLOR1_NV,
                           GL_UNSIGNED_IDENTITY_NV, portion);
                // Zero through the unsigned invert mapping reads as one, which lets C pass
                // unchanged into the sum.
                rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_D_NV, GL_ZERO,
                           GL_UNSIGNED_INVERT_NV, portion);
                // The two products are discarded and only their sum goes to spare 0, with no
                // further scale or bias.
                rc.OutputNV(GL_COMBINER0_NV, portion, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                            GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
            }
            // The final combiner computes A * B + (1 - A) * C + D. With A, B and C at zero only D
            // is left, so spare 0 reaches the frame buffer untouched; G carries its alpha.
            for (GLenum v :
                 {GLenum(GL_VARIABLE_A_NV), GLenum(GL_VARIABLE_B_NV), GLenum(GL_VARIABLE_C_NV)}) {
                rc.FinalInputNV(v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
            }
            rc.FinalInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
            rc.FinalInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
            scene.Draw(c);
            // The reference must follow the same mode Set chose, since without the shaders each
            // unit is a plain lookup of its own texture.
            const auto evaluate = c.conventional ? EvaluateConventional : EvaluateShaders;
            ExpectPixels(
                c.name + ", unit " + std::to_string(u),
                [&](int x, int y, Vec4* colour) {
                    const ShaderOutcome o = evaluate(c.stages, FragmentAt(c, x, y));
                    if (o.ambiguous)
                        return false;
                    if (o.killed) {
                        *colour = {0.2f, 0.9f, 0.1f, 0.3f};
                    } else {
                        // The same mapping as the combiner set up above; the two have to be
                        // changed together.
                        for (size_t k = 0; k < 4; ++k)
                            (*colour)[k] = o.rgba[u][k] * 0.5f + 0.5f;
                    }
                    return true;
                },
                2.5f);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
    }
}

TEST_F(ShaderThroughTheApi, TheCombinersReadTheStagesResults) {
    if (!ShaderHost::HasExtension("GL_NV_texture_shader"))
        GTEST_SKIP() << "the texture shaders are not offered here";
    ExpectThroughCombiners(rc, Cases());
}

// The same configurations with each 2D texture clamped to its border, whose values (signed,
// past the components' ranges) the host must hold as it stores the texture: signed colours,
// HILO and DSDT groups read outside the image, and lookups that depend on them.
TEST_F(ShaderThroughTheApi, LookupsOutsideTheImageReadTheBorderValues) {
    if (!ShaderHost::HasExtension("GL_NV_texture_shader"))
        GTEST_SKIP() << "the texture shaders are not offered here";
    // Indexed by unit. Units 0 and 2 keep these values as they are, while Set clamps those of
    // units 1 and 3, so unit 3's {-0.25, 0.55, 0.65, 2.0} is compared as {0, 0.55, 0.65, 1}.
    const Vec4 kBorders[] = {{-0.6f, 0.7f, 1.4f, -0.3f},
                             {0.45f, -1.5f, 0.3f, 0.8f},
                             {0.9f, 0.2f, -0.4f, 0.6f},
                             {-0.25f, 0.55f, 0.65f, 2.0f}};
    std::vector<ShaderCase> cases = Cases();
    for (ShaderCase& c : cases) {
        c.name += ", clamped to the border";
        for (int u = 0; u < kShaderUnits; ++u) {
            ShaderTexture& t = c.stages[u].texture;
            // Cube map, 1D and 3D textures are left clamped to their edges, so cases that mix
            // targets use both kinds of wrapping.
            if (t.target == GL_TEXTURE_2D) {
                t.border = true;
                t.borderValues = kBorders[u];
            }
        }
    }
    ExpectThroughCombiners(rc, cases);
}

// Without the combiners: each unit's texture environment on its result.
TEST_F(ShaderThroughTheApi, TheTextureEnvironmentTakesTheStagesResults) {
    if (!ShaderHost::HasExtension("GL_NV_texture_shader"))
        GTEST_SKIP() << "the texture shaders are not offered here";
    const GLenum kModes[] = {GL_MODULATE, GL_ADD, GL_REPLACE, GL_DECAL, GL_BLEND};
    const Vec4 envColour{0.3f, 0.5f, 0.7f, 0.9f};
    int n = 0;
    for (ShaderCase c : Cases()) {
        Scene scene;
        scene.Set(c);
        GLenum modes[kShaderUnits];
        Vec4 colours[kShaderUnits];
        for (int u = 0; u < kShaderUnits; ++u) {
            // The modes shift by one unit with each case: the first has MODULATE, ADD, REPLACE and
            // DECAL on units 0 to 3, the second starts at ADD. Over the eight cases each unit
            // meets all five modes.
            modes[u] = kModes[(n + u) % 5];
            colours[u] = envColour;
            glActiveTexture(GL_TEXTURE0 + GLenum(u));
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(modes[u]));
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour.data());
        }
        ++n;
        glActiveTexture(GL_TEXTURE0);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
        scene.Draw(c);
        ExpectPixels(
            c.name,
            [&](int x, int y, Vec4* colour) {
                const ShaderOutcome o = EvaluateShaders(c.stages, FragmentAt(c, x, y));
                if (o.ambiguous)
                    return false;
                *colour = o.killed ? Vec4{0.2f, 0.9f, 0.1f, 0.3f}
                                   : EvaluateEnvironment(c.stages, o, modes, colours,
                                                         kPrimaryColour, Vec4{0, 0, 0, 0}, false);
                return true;
            },
            2.5f);
        EXPECT_TRUE(Errors().empty()) << c.name;
    }
}

// TEXTURE_SHADER_NV off: textures of the texts' formats read as the application's values, by
// the combiners and by each texture environment function in place of the host's own, beside
// a signed cube map and a texture of the host's own on other units; then, the converted images
// deleted, the host's fixed function again.
TEST_F(ShaderThroughTheApi, WithTheShadersOffTexturesReadAsTheApplicationGaveThem) {
    if (!ShaderHost::HasExtension("GL_NV_texture_shader"))
        GTEST_SKIP() << "the texture shaders are not offered here";
    const GLenum kFormats[] = {GL_SIGNED_RGBA8_NV,
                               GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV,
                               GL_SIGNED_ALPHA8_NV,
                               GL_SIGNED_LUMINANCE8_NV,
                               GL_SIGNED_INTENSITY8_NV,
                               GL_HILO16_NV,
                               GL_SIGNED_HILO16_NV,
                               GL_DSDT8_NV,
                               GL_DSDT8_MAG8_NV,
                               GL_DSDT8_MAG8_INTENSITY8_NV,
                               GL_RGBA8}; // the last: nothing converted is left
    const CoordPlane sweep =
        Plane({-0.1f, -0.1f, 0.3f, 1}, {1.2f, 0.1f, 0.2f, 0.5f}, {0.1f, 1.2f, -0.2f, 0.3f});
    // The direction changes its major axis over the quad, from -X at the lower left to +X at the
    // lower right and +Z along the top corners, so several faces are sampled.
    const CoordPlane directions =
        Plane({-1.0f, 0.7f, -0.8f, 1}, {2.0f, -0.9f, 0.6f, 0}, {0.3f, -1.1f, 1.9f, 0});
    std::vector<ShaderCase> cases;
    int n = 0;
    for (GLenum format : kFormats) {
        ShaderCase c;
        c.conventional = true;
        // The last case also gives the cube map an ordinary format, so that no unit holds a
        // converted image any more.
        const bool last = format == GL_RGBA8;
        // Three of the four units get a texture, and the places rotate with n: first 2D on 0, cube
        // map on 1 and 1D on 3, then each one unit further. The unit left over has all its targets
        // off and must pass its incoming colour through.
        const int u = n % kShaderUnits, cube = (u + 1) % kShaderUnits,
                  line = (u + 3) % kShaderUnits;
        ++n;
        c.name = "shaders off, 0x" + std::to_string(format) + " on unit " + std::to_string(u);
        c.stages[u] = At(GL_TEXTURE_2D, Pattern(GL_TEXTURE_2D, format, 4, 4, 1, n));
        c.coords[u] = sweep;
        c.stages[cube] = At(
            GL_TEXTURE_CUBE_MAP_ARB,
            Pattern(GL_TEXTURE_CUBE_MAP_ARB, last ? GL_RGB8 : GL_SIGNED_RGB8_NV, 2, 2, 1, n + 20));
        c.coords[cube] = directions;
        c.stages[line] = At(GL_TEXTURE_1D, Pattern(GL_TEXTURE_1D, GL_RGBA8, 4, 1, 1, n + 40));
        c.coords[line] = sweep;
        cases.push_back(c);
    }

    // Without the combiners first: each unit's texture environment on its lookup.
    const GLenum kModes[] = {GL_MODULATE, GL_ADD, GL_REPLACE, GL_DECAL, GL_BLEND, GL_NONE};
    const Vec4 envColour{0.3f, 0.5f, 0.7f, 0.9f};
    n = 0;
    // Copies again, because the same cases are used a second time for the combiners at the end of
    // the test.
    for (ShaderCase c : cases) {
        Scene scene;
        scene.Set(c);
        GLenum modes[kShaderUnits];
        Vec4 colours[kShaderUnits];
        for (int u = 0; u < kShaderUnits; ++u) {
            modes[u] = kModes[(n + u) % 6];
            colours[u] = envColour;
            glActiveTexture(GL_TEXTURE0 + GLenum(u));
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(modes[u]));
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour.data());
        }
        ++n;
        glActiveTexture(GL_TEXTURE0);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
        scene.Draw(c);
        // No killed branch is needed here, unlike in the test with the shaders on: no stage culls
        // while they are off.
        ExpectPixels(
            c.name,
            [&](int x, int y, Vec4* colour) {
                const ShaderOutcome o = EvaluateConventional(c.stages, FragmentAt(c, x, y));
                if (o.ambiguous)
                    return false;
                *colour = EvaluateEnvironment(c.stages, o, modes, colours, kPrimaryColour,
                                              Vec4{0, 0, 0, 0}, false);
                return true;
            },
            2.5f);
        EXPECT_TRUE(Errors().empty()) << c.name;
    }
    // The loop leaves each unit with the mode of the last case. All are put back to the GL's
    // default before the combiner pass.
    for (int u = 0; u < kShaderUnits; ++u) {
        glActiveTexture(GL_TEXTURE0 + GLenum(u));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glActiveTexture(GL_TEXTURE0);
    ExpectThroughCombiners(rc, cases);
}

// With the shaders off, what the draw must see again after each change: the unit's target
// turned off and on (also from a list), its mode, the shaders turned on and off, the combiners
// turned on and off, and the image replaced by one of the host's own.
TEST_F(ShaderThroughTheApi, WithTheShadersOffChangesReachTheNextDraw) {
    if (!ShaderHost::HasExtension("GL_NV_texture_shader"))
        GTEST_SKIP() << "the texture shaders are not offered here";
    const Vec4 primary{0.8f, 0.6f, 0.4f, 0.7f};
    const GLfloat texel[4] = {-0.5f, 0.5f, 0.25f, 0.6f};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA8_NV, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
    glEnable(GL_TEXTURE_2D);
    // One glTexCoord2f serves all four vertices, since the current coordinate stays set. The
    // texture is a single texel, so the whole quad has one colour and one expected value covers
    // each pixel.
    const auto draw = [&] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4fv(primary.data());
        glBegin(GL_QUADS);
        glTexCoord2f(0.5f, 0.5f);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
    };
    // Worked out: red 0.8 - 0.5 = 0.3, green 0.6 + 0.5 = 1.1 clamped to 1, blue 0.4 + 0.25 = 0.65.
    // ADD multiplies alpha, so it is 0.7 * 0.6 = 0.42.
    const Vec4 added{0.3f, 1.0f, 0.65f, 0.42f}; // ADD: the colour plus the signed texel
    // The texel itself, with its red of -0.5 clamped to 0 by the frame buffer.
    const Vec4 replaced{0.0f, 0.5f, 0.25f, 0.6f};
    const GLuint list = glGenLists(1);
    // GL_COMPILE records the commands without running them, so the target stays enabled until the
    // step that calls the list.
    glNewList(list, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, texture); // a host command: what the port knows of the units
    glDisable(GL_TEXTURE_2D);              // is asked again after it
    glEndList();
    const GLfloat host[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    const GLfloat half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The steps build on each other: each changes one thing and inherits all the state before it,
    // so moving or removing one alters what the later ones should expect. The lambdas run only in
    // the loop below and capture locals by reference.
    const struct {
        const char* what;
        std::function<void()> change;
        Vec4 want;
    } kSteps[] = {
        {"ADD", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); }, added},
        {"the target off", [] { glDisable(GL_TEXTURE_2D); }, primary},
        {"the target on", [] { glEnable(GL_TEXTURE_2D); }, added},
        {"REPLACE", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }, replaced},
        {"the shaders on, the stage NONE", [] { glEnable(GL_TEXTURE_SHADER_NV); }, primary},
        {"the shaders off", [] { glDisable(GL_TEXTURE_SHADER_NV); }, replaced},
        {"the combiners on, texture 0 as (v + 1) / 2",
         [&] {
             // The same (v + 1) / 2 set-up as in ExpectThroughCombiners, here with one constant
             // serving both B and C. The texel's -0.5, 0.5, 0.25 and 0.6 become 0.25, 0.75, 0.625
             // and 0.8.
             rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, half);
             rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
             for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
                 rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB,
                            GL_SIGNED_IDENTITY_NV, portion);
                 rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV,
                            GL_UNSIGNED_IDENTITY_NV, portion);
                 rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_C_NV, GL_CONSTANT_COLOR0_NV,
                            GL_UNSIGNED_IDENTITY_NV, portion);
                 rc.InputNV(GL_COMBINER0_NV, portion, GL_VARIABLE_D_NV, GL_ZERO,
                            GL_UNSIGNED_INVERT_NV, portion);
                 rc.OutputNV(GL_COMBINER0_NV, portion, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                             GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
             }
             for (GLenum v :
                  {GLenum(GL_VARIABLE_A_NV), GLenum(GL_VARIABLE_B_NV), GLenum(GL_VARIABLE_C_NV)}) {
                 rc.FinalInputNV(v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
             }
             rc.FinalInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
             rc.FinalInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
             glEnable(GL_REGISTER_COMBINERS_NV);
         },
         {0.25f, 0.75f, 0.625f, 0.8f}},
        {"the combiners off", [] { glDisable(GL_REGISTER_COMBINERS_NV); }, replaced},
        {"the target off from a list", [&] { glCallList(list); }, primary},
        // The list ran: what the combiners follow of the units is asked again once they are on.
        {"the target on after it", [] { glEnable(GL_TEXTURE_2D); }, replaced},
        {"ADD again", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); }, added},
        {"an image of the host's own",
         [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_FLOAT, host); },
         {0.9f, 0.8f, 0.7f, 0.35f}},
        {"a converted one again",
         [&] {
             // The environment mode is still ADD from an earlier step, hence the same result as in
             // the first step.
             glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_RGBA8_NV, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
         },
         added},
    };
    for (const auto& step : kSteps) {
        // The draw has to follow each change directly, since the point is that the very next draw
        // sees it.
        step.change();
        draw();
        ExpectPixels(
            step.what,
            [&](int, int, Vec4* colour) {
                *colour = step.want;
                return true;
            },
            3.0f);
        EXPECT_TRUE(Errors().empty()) << step.what;
    }
    glDeleteLists(list, 1);
    glDeleteTextures(1, &texture);
}

// NONE with neither the texture shaders nor the combiners on: the unit passes its incoming
// colour through, while the combine values the application gave stay its own, to be queried
// and to apply once its mode is COMBINE again, through errors, the texture group's push and
// pop, and lists.
TEST_F(ShaderThroughTheApi, NoneWithoutShadersOrCombinersPassesTheColourThrough) {
    if (!ShaderHost::HasExtension("GL_NV_texture_shader"))
        GTEST_SKIP() << "the texture shaders are not offered here";
    GLint major = 0, minor = 0;
    // If the string cannot be parsed both numbers stay 0 and the test is skipped. Otherwise 1.3
    // gives 13 and 4.6 gives 46; the combine environment is part of the core from 1.3 on.
    std::sscanf(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "%d.%d", &major, &minor);
    if (major * 10 + minor < 13)
        GTEST_SKIP() << "the host has no combine environment";
    const Vec4 texel{0.2f, 0.4f, 0.6f, 0.8f};
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    for (int u = 0; u < 2; ++u) {
        glActiveTexture(GL_TEXTURE0 + GLenum(u));
        glBindTexture(GL_TEXTURE_2D, textures[u]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_FLOAT, texel.data());
        glEnable(GL_TEXTURE_2D);
    }
    // Unit 0 the application's COMBINE: texture plus colour, the texture's alpha.
    glActiveTexture(GL_TEXTURE0);
    // Only the values that matter are set; the operands stay at their defaults. Alpha uses REPLACE
    // with the texture as source 0, so it is 0.8 in both the sum and the product below.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glActiveTexture(GL_TEXTURE1);
    // Unit 1 has an enabled texture too, so an environment that did not pass the colour through
    // would alter unit 0's result visibly.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_NONE);
    glActiveTexture(GL_TEXTURE0);
    const auto draw = [] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4fv(kPrimaryColour.data());
        // No texture coordinates are given: with a one-texel image any coordinate reads the same
        // value.
        glRectf(-1, -1, 1, 1);
    };
    // The colours add up to exactly one in each channel, while the product is {0.16, 0.24, 0.24}.
    // The sum, the product and the primary colour are far enough apart that one cannot pass for
    // another within the tolerance.
    const Vec4 sum{0.2f + 0.8f, 0.4f + 0.6f, 0.6f + 0.4f, 0.8f};
    const Vec4 product{0.2f * 0.8f, 0.4f * 0.6f, 0.6f * 0.4f, 0.8f};
    const auto expect = [&](const std::string& what, const Vec4& want) {
        draw();
        ExpectPixels(
            what,
            [&](int, int, Vec4* colour) {
                *colour = want;
                return true;
            },
            2.5f);
    };
    // Reads the active unit, which is unit 0 from here on. The -1 remains if the query writes
    // nothing, and matches no combine function.
    const auto combineRgb = [] {
        GLint v = -1;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &v);
        return v;
    };
    expect("unit 0's COMBINE, unit 1 NONE", sum);

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_NONE);
    expect("both NONE", kPrimaryColour);
    EXPECT_EQ(combineRgb(), GL_ADD);
    // Kept while NONE, checked by the host.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    // The scale may only be 1, 2 or 4, so 3 is an error and must leave the old value, which is
    // read back below as 1.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 3);
    EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_VALUE});
    // GL_FOG is no environment mode. The rejected call must leave the mode at NONE, which both the
    // next draw and the query below confirm.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_FOG);
    EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_ENUM});
    expect("NONE, its combine values changed", kPrimaryColour);
    EXPECT_EQ(combineRgb(), GL_MODULATE);
    GLfloat scale = -1;
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
    EXPECT_EQ(scale, 1.0f);
    GLint mode = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_NONE);

    // The texture group pushed while NONE, a list that sets the mode and a combine value.
    glPushAttrib(GL_TEXTURE_BIT);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // The list sets only the mode and the RGB function; the sources are still those given at the
    // start, so running it brings back the sum and not some other blend.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glEndList();
    expect("compiled, not run", kPrimaryColour);
    glCallList(list);
    expect("the list's COMBINE", sum);
    glPopAttrib();
    expect("popped back to NONE", kPrimaryColour);
    // The list had set GL_ADD, so finding GL_MODULATE shows that the pop restored the combine
    // value as well as the mode.
    EXPECT_EQ(combineRgb(), GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    expect("COMBINE again, with the values given while NONE", product);
    EXPECT_TRUE(Errors().empty());
    glDeleteLists(list, 1);
    glDeleteTextures(2, textures);
}

} // namespace
} // namespace nvgl_test
