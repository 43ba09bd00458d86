/*
 * Works out in plain arithmetic what four-component colour, kill and depth results a fragment gets
 * from a chain of texture stages. Describe classifies a texture's format, Lookup finds a raw
 * texel, and FromTexel turns that into both the unit's colour and the typed result which later
 * stages read. EvaluateShaders runs the stages in ascending order over those results, while
 * EvaluateConventional picks each lookup by the texture's target alone. EvaluateEnvironment then
 * folds either outcome's colours into one fragment colour. Wherever rounding could tip a choice of
 * texel, face or test, the outcome's ambiguous flag is set, and nothing here clears it again.
 */
#include "nvgl_ts/shader_reference.h"

#include <algorithm>
#include <cmath>

namespace nvgl_test {
namespace {

// How close to a texel's edge (in texels) or to a threshold a value may come and still say
// which side it is on.
constexpr double kEdge = 0.02;
// An absolute distance for the cull and depth tests, but a fraction of the major axis when a cube
// face is picked.
constexpr double kThreshold = 1e-3;

// NaN (a coordinate divided by zero) clamps to `lo`, so that no NaN becomes an index.
double Clamp(double v, double lo, double hi) {
    // The negated test matters: every comparison with NaN is false, so `v < lo` would let NaN fall
    // through to the last branch and be returned.
    return !(v >= lo) ? lo : v > hi ? hi : v;
}

// The texel index along one axis for NEAREST, CLAMP_TO_EDGE; `scaled` is the coordinate in
// texels.
int Nearest(double scaled, int size, bool* ambiguous) {
    // Infinity needs no special case below: its fraction is NaN, which fails both edge tests, and
    // the clamp then gives the first or last texel.
    if (!std::isfinite(scaled))
        *ambiguous = true; // the GL leaves the texel undefined
    const double f = scaled - std::floor(scaled);
    // Only edges between two texels count. With size 4, 1.99 could round into texel 1 or 2 and is
    // flagged, while 0.01 gives texel 0 whichever side of the image's edge it falls on, because of
    // the clamp.
    if (scaled > kEdge && scaled < size - kEdge && (f < kEdge || f > 1 - kEdge))
        *ambiguous = true;
    // The floor comes before the clamp, so for size 4 a coordinate of exactly 4.0 gives texel 3
    // and -0.3 gives texel 0.
    return int(Clamp(std::floor(scaled), 0, size - 1));
}

// The texel's components as read (the format's order), padded with zeros.
Vec4 Texel(const ShaderTexture& t, int x, int y, int z) {
    // Rows follow one another within a slice, and slices within the image. For a cube map z is the
    // face number, so the six faces are stored as six slices.
    const size_t at = (size_t(z) * size_t(t.height) + size_t(y)) * size_t(t.width) + size_t(x);
    // A texel list shorter than the image reads as zeros past its end.
    return at < t.texels.size() ? t.texels[at] : Vec4{0, 0, 0, 0};
}

// The four texels around (x, y) (in texels) weighed by their nearness, clamped to the edge.
Vec4 Bilinear(const ShaderTexture& tex, double x, double y) {
    // Texel centres lie at half-integers, so the shift makes whole numbers mean centres. At x =
    // 2.0, u is 1.5, i0 is 1 and a is 0.5, which weighs texels 1 and 2 equally.
    const double u = x - 0.5, v = y - 0.5;
    const double i0 = std::floor(u), j0 = std::floor(v);
    const double a = u - i0, b = v - j0;
    auto at = [&](double i, double j) {
        // Each neighbour is clamped by itself, after the weights are fixed. At x = 0.2 the columns
        // are -1 and 0; both become 0, so the edge texel gets the whole weight.
        return Texel(tex, int(Clamp(i, 0, tex.width - 1)), int(Clamp(j, 0, tex.height - 1)), 0);
    };
    const Vec4 t00 = at(i0, j0), t10 = at(i0 + 1, j0), t01 = at(i0, j0 + 1),
               t11 = at(i0 + 1, j0 + 1);
    Vec4 out;
    for (size_t k = 0; k < 4; ++k) {
        out[k] = float((1 - a) * (1 - b) * t00[k] + a * (1 - b) * t10[k] + (1 - a) * b * t01[k] +
                       a * b * t11[k]);
    }
    return out;
}

// The texel the border values make for the texture's format, each component clamped to its
// range: a colour's as table 3.15 takes an RGBA colour (luminance and intensity from red).
Vec4 BorderTexel(const ShaderTexture& tex) {
    // This runs opposite to FromTexel: it packs an RGBA colour into the format's own component
    // order, so that the result can pass through FromTexel like a texel that was read.
    const FormatInfo f = Describe(tex.internalFormat);
    const Vec4& b = tex.borderValues;
    Vec4 texel = b;
    switch (f.base) {
    case GL_LUMINANCE:
    case GL_INTENSITY:
        texel = {b[0], 0, 0, 0};
        break;
    case GL_ALPHA:
        texel = {b[3], 0, 0, 0};
        break;
    case GL_LUMINANCE_ALPHA:
        texel = {b[0], b[3], 0, 0};
        break;
    // RGB, RGBA, HILO and offset formats take the border values in the order given.
    default:
        break;
    }
    for (int k = 0; k < 4; ++k) {
        // Signedness is looked up by the packed position, not by the RGBA channel: a signed alpha
        // format tests signedAt[0] for the value that came from b[3]. Positions past the format's
        // components are held to [0, 1].
        const bool isSigned = k < f.components && f.signedAt[k];
        texel[size_t(k)] = float(Clamp(texel[size_t(k)], isSigned ? -1 : 0, 1));
    }
    return texel;
}

// NEAREST with CLAMP_TO_BORDER on a 2D texture: the texel, or the border's outside the image.
Vec4 NearestOrBorder(const ShaderTexture& tex, double s, double t, bool* ambiguous) {
    const double x = s * tex.width, y = t * tex.height;
    const auto nearEdge = [](double v, int size) {
        // Unlike with clamping to the edge, the image's outer edges matter here, since the two
        // sides give the border's values and a texel's. The edges inside the image are left to
        // Nearest.
        return std::fabs(v) < kEdge || std::fabs(v - size) < kEdge;
    };
    if (nearEdge(x, tex.width) || nearEdge(y, tex.height))
        *ambiguous = true;
    // NaN fails all four comparisons and goes on to Nearest, which flags it.
    if (x < 0 || x >= tex.width || y < 0 || y >= tex.height)
        return BorderTexel(tex);
    return Texel(tex, Nearest(x, tex.width, ambiguous), Nearest(y, tex.height, ambiguous), 0);
}

// The raw texel the target's lookup at (s, t, r) finds.
Vec4 Lookup(const ShaderTexture& tex, double s, double t, double r, bool* ambiguous) {
    // Filtering applies to 2D and rectangle textures alone; for other targets the linear flag has
    // no effect. It is tested before the border, so a linear 2D texture clamps to its edge. No
    // ambiguity is noted, as the weights change smoothly across texel edges.
    if (tex.linear && tex.target == GL_TEXTURE_2D)
        return Bilinear(tex, s * tex.width, t * tex.height);
    if (tex.linear && tex.target == GL_TEXTURE_RECTANGLE_NV)
        return Bilinear(tex, s, t);
    switch (tex.target) {
    case GL_TEXTURE_1D:
        return Texel(tex, Nearest(s * tex.width, tex.width, ambiguous), 0, 0);
    case GL_TEXTURE_RECTANGLE_NV:
        // Rectangle coordinates are already in texels, so they are not multiplied by the size.
        return Texel(tex, Nearest(s, tex.width, ambiguous), Nearest(t, tex.height, ambiguous), 0);
    case GL_TEXTURE_3D:
        return Texel(tex, Nearest(s * tex.width, tex.width, ambiguous),
                     Nearest(t * tex.height, tex.height, ambiguous),
                     Nearest(r * tex.depth, tex.depth, ambiguous));
    case GL_TEXTURE_CUBE_MAP_ARB: {
        // The major axis picks the face (+X, -X, +Y, -Y, +Z, -Z), as the cube map text's
        // table does.
        const double a[3] = {std::fabs(s), std::fabs(t), std::fabs(r)};
        // Ties go to the first axis in the order X, Y, Z.
        int axis = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[2] ? 1 : 2;
        const double m = a[axis];
        double second = 0;
        for (int k = 0; k < 3; ++k) {
            if (k != axis)
                second = std::max(second, a[k]);
        }
        // The gap to the second largest axis is compared relative to m, since scaling the
        // direction does not change the face. The lower limit on m keeps the tolerance above zero,
        // so that a zero vector is flagged too.
        if (m - second < kThreshold * std::max(m, 1e-6))
            *ambiguous = true;
        double sc, tc;
        int face;
        if (axis == 0) {
            face = s >= 0 ? 0 : 1;
            sc = s >= 0 ? -r : r;
            tc = -t;
        } else if (axis == 1) {
            face = t >= 0 ? 2 : 3;
            sc = s;
            tc = t >= 0 ? r : -r;
        } else {
            face = r >= 0 ? 4 : 5;
            sc = r >= 0 ? s : -s;
            tc = -t;
        }
        // Maps [-1, 1] on the face to [0, 1]. The direction (2, 0.5, -1) picks face 0 with sc = 1
        // and tc = -0.5, so u = 0.75 and v = 0.375; on a face 2 texels wide that is column 1, row
        // 0.
        const double u = (sc / m + 1) / 2, v = (tc / m + 1) / 2;
        return Texel(tex, Nearest(u * tex.width, tex.width, ambiguous),
                     Nearest(v * tex.height, tex.height, ambiguous), face);
    }
    default: // 2D
        if (tex.border)
            return NearestOrBorder(tex, s, t, ambiguous);
        return Texel(tex, Nearest(s * tex.width, tex.width, ambiguous),
                     Nearest(t * tex.height, tex.height, ambiguous), 0);
    }
}

// What a stage hands on.
enum class Kind { Invalid, Rgba, Hilo, Offset, Float };
// The meaning of v depends on kind. Both allSigned and allUnsigned are false for a texel that
// mixes the two, such as signed RGB with unsigned alpha. The defaults suit a result made without a
// texture, whose values are clamped to [0, 1].
struct Result {
    Kind kind = Kind::Invalid;
    Vec4 v{0, 0, 0, 0}; // RGBA; (hi, lo); (ds, dt, mag, vib)
    bool allSigned = false, allUnsigned = true, rgbSigned = false;
    double dot = 0;
};

// A fetched texel as the shader result (table 3.E for the colour formats) and the unit's
// RGBA result.
Result FromTexel(const ShaderTexture& tex, const Vec4& raw, Vec4* rgba) {
    const FormatInfo f = Describe(tex.internalFormat);
    Result out;
    bool anySigned = false, anyUnsigned = false;
    // Only the components the format has are counted, so the false entries after them do not make
    // a signed format look mixed.
    for (int k = 0; k < f.components; ++k)
        (f.signedAt[k] ? anySigned : anyUnsigned) = true;
    out.allSigned = anySigned && !anyUnsigned;
    out.allUnsigned = !anySigned;
    *rgba = {0, 0, 0, 0};
    switch (f.type) {
    case FormatType::Hilo:
        out.kind = Kind::Hilo;
        // The unit's colour stays zero for HILO; the pair reaches later stages through v alone.
        out.v = {raw[0], raw[1], 0, 0};
        return out;
    case FormatType::Offset:
        out.kind = Kind::Offset;
        out.v = raw;
        if (f.base == GL_DSDT_MAG_INTENSITY_NV)
            *rgba = {raw[3], raw[3], raw[3], raw[3]}; // vibrance is the intensity
        return out;
    case FormatType::Rgba:
        break;
    }
    out.kind = Kind::Rgba;
    switch (f.base) {
    case GL_ALPHA:
        // The shaders see an alpha texture as white. EvaluateConventional replaces this with
        // black.
        out.v = {1, 1, 1, raw[0]};
        break;
    case GL_LUMINANCE:
        out.v = {raw[0], raw[0], raw[0], 1};
        break;
    case GL_LUMINANCE_ALPHA:
        out.v = {raw[0], raw[0], raw[0], raw[1]};
        break;
    case GL_INTENSITY:
        out.v = {raw[0], raw[0], raw[0], raw[0]};
        break;
    case GL_RGB:
        out.v = {raw[0], raw[1], raw[2], 1};
        break;
    default:
        out.v = raw;
        break;
    }
    // For an alpha texture signedAt[0] describes alpha, while its colour is the constant 1, so it
    // must not count as signed. The dependent cube map lookup relies on this to decide whether to
    // expand the colour.
    out.rgbSigned = f.base == GL_ALPHA ? false : f.signedAt[0];
    *rgba = out.v;
    return out;
}

// The dot product of (s, t, r) with the previous input's remapped result.
double DotProduct(const ShaderStage& st, const Result& prev, const Vec4& tc) {
    double v[3];
    if (prev.kind == Kind::Hilo) {
        v[0] = prev.v[0];
        v[1] = prev.v[1];
        if (prev.allSigned) {
            // The third component completes a unit vector: (0.6, 0) gives 0.8. The max keeps the
            // root real for pairs longer than 1, where (0.9, 0.9) gives 0.
            v[2] = std::sqrt(
                std::max(0.0, 1.0 - double(prev.v[0]) * prev.v[0] - double(prev.v[1]) * prev.v[1]));
        } else {
            v[2] = 1;
        }
    } else if (prev.allUnsigned && st.mapping == GL_EXPAND_NORMAL_NV) {
        // Expands [0, 1] to [-1, 1]: 0 becomes -1, 0.5 becomes 0 and 1 stays 1.
        for (int k = 0; k < 3; ++k)
            v[k] = 2.0 * prev.v[k] - 1.0;
    } else if (prev.allUnsigned && st.mapping == GL_FORCE_BLUE_TO_ONE_NV) {
        v[0] = prev.v[0];
        v[1] = prev.v[1];
        v[2] = 1;
    } else {
        // Signed and mixed results come here whatever the mapping says, as the mappings apply only
        // when every component is unsigned.
        for (int k = 0; k < 3; ++k)
            v[k] = prev.v[k];
    }
    // q takes no part; the reflect operation uses it for the eye vector instead.
    return tc[0] * v[0] + tc[1] * v[1] + tc[2] * v[2];
}

// Operations that divide s and t by q before the offset is added, so the offset itself is not
// divided.
bool Projective(GLenum op) {
    return op == GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV ||
           op == GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV ||
           op == GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV ||
           op == GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV ||
           op == GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV ||
           op == GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV;
}

// Operations that also scale the fetched colour by the previous result's third component.
bool Scaled(GLenum op) {
    return op == GL_OFFSET_TEXTURE_2D_SCALE_NV || op == GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV ||
           op == GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV ||
           op == GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV;
}

// All operations that displace s and t by the previous result. The HILO ones share the path
// because hi and lo sit in v[0] and v[1], just where ds and dt do.
bool Offsets(GLenum op) {
    return op == GL_OFFSET_TEXTURE_2D_NV || op == GL_OFFSET_TEXTURE_RECTANGLE_NV ||
           op == GL_OFFSET_HILO_TEXTURE_2D_NV || op == GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV ||
           Projective(op) || Scaled(op);
}

// The depth replace: rejected outside the depth range.
void ReplaceDepth(double depth, const ShaderFragment& f, ShaderOutcome* out) {
    // The near value may be the larger one, so the range is put in order first.
    const double lo = std::min(f.nearValue, f.farValue), hi = std::max(f.nearValue, f.farValue);
    if (std::fabs(depth - lo) < kThreshold || std::fabs(depth - hi) < kThreshold)
        out->ambiguous = true;
    if (depth < lo || depth > hi)
        out->killed = true;
    // The depth is recorded even when the fragment is killed.
    out->depthReplaced = true;
    out->depth = float(depth);
}

} // namespace

// Gives the base format, the kind of shader result, the number of components and which of them are
// signed, in the order the texel stores them. Empty braces mean that all are unsigned.
FormatInfo Describe(GLenum f) {
    switch (f) {
    case GL_RGB8:
    case GL_RGB:
        return {GL_RGB, FormatType::Rgba, 3, {}};
    case GL_ALPHA8:
    case GL_ALPHA:
        return {GL_ALPHA, FormatType::Rgba, 1, {}};
    case GL_LUMINANCE8:
    case GL_LUMINANCE:
        return {GL_LUMINANCE, FormatType::Rgba, 1, {}};
    case GL_LUMINANCE8_ALPHA8:
    case GL_LUMINANCE_ALPHA:
        return {GL_LUMINANCE_ALPHA, FormatType::Rgba, 2, {}};
    case GL_INTENSITY8:
    case GL_INTENSITY:
        return {GL_INTENSITY, FormatType::Rgba, 1, {}};
    case GL_SIGNED_RGBA8_NV:
        return {GL_RGBA, FormatType::Rgba, 4, {true, true, true, true}};
    case GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV:
        return {GL_RGBA, FormatType::Rgba, 4, {true, true, true, false}};
    case GL_SIGNED_RGB8_NV:
        return {GL_RGB, FormatType::Rgba, 3, {true, true, true}};
    case GL_SIGNED_ALPHA8_NV:
        return {GL_ALPHA, FormatType::Rgba, 1, {true}};
    case GL_SIGNED_LUMINANCE8_NV:
        return {GL_LUMINANCE, FormatType::Rgba, 1, {true}};
    case GL_SIGNED_LUMINANCE8_ALPHA8_NV:
        return {GL_LUMINANCE_ALPHA, FormatType::Rgba, 2, {true, true}};
    case GL_SIGNED_INTENSITY8_NV:
        return {GL_INTENSITY, FormatType::Rgba, 1, {true}};
    case GL_HILO16_NV:
    case GL_HILO8_NV: // filtered as the 16-bit one is
        return {GL_HILO_NV, FormatType::Hilo, 2, {}};
    case GL_SIGNED_HILO16_NV:
    case GL_SIGNED_HILO8_NV:
        return {GL_HILO_NV, FormatType::Hilo, 2, {true, true}};
    case GL_DSDT8_NV:
        return {GL_DSDT_NV, FormatType::Offset, 2, {true, true}};
    // Only ds and dt are signed; the magnitude is unsigned, so such a result is neither all signed
    // nor all unsigned.
    case GL_DSDT8_MAG8_NV:
        return {GL_DSDT_MAG_NV, FormatType::Offset, 3, {true, true}};
    case GL_DSDT8_MAG8_INTENSITY8_NV:
        return {GL_DSDT_MAG_INTENSITY_NV, FormatType::Offset, 4, {true, true}};
    default:
        // Any format not listed is treated as unsigned RGBA.
        return {GL_RGBA, FormatType::Rgba, 4, {}};
    }
}

// Each stage reads res[previous], so previous must name a unit already evaluated for its result to
// be there. Operations that span several units also need those neighbours to exist: dot(i - 2)
// requires i to be at least 2.
ShaderOutcome EvaluateShaders(const ShaderStage stages[kShaderUnits], const ShaderFragment& f) {
    ShaderOutcome out;
    Result res[kShaderUnits];
    double dots[kShaderUnits] = {};
    bool dotKnown[kShaderUnits] = {};
    // Computes a unit's dot product on first request and keeps it, so a stage may ask for its
    // neighbours' in either direction. The result that unit i takes as its previous must be final
    // by the first request.
    auto dot = [&](int i) {
        if (!dotKnown[i]) {
            dots[i] = DotProduct(stages[i], res[stages[i].previous], f.texCoord[i]);
            dotKnown[i] = true;
        }
        return dots[i];
    };
    for (int i = 0; i < kShaderUnits; ++i) {
        const ShaderStage& st = stages[i];
        const Vec4& tc = f.texCoord[i];
        const Result& prev = res[st.previous];
        const GLenum op = st.operation;
        Vec4& rgba = out.rgba[i];
        // Fills both outputs of the stage at once: the typed result for later stages and the
        // colour in the outcome.
        auto fetch = [&](double s, double t, double r) {
            const Vec4 raw = Lookup(st.texture, s, t, r, &out.ambiguous);
            res[i] = FromTexel(st.texture, raw, &rgba);
        };
        if (op == GL_TEXTURE_1D) {
            fetch(tc[0] / tc[3], 0, 0);
        } else if (op == GL_TEXTURE_2D || op == GL_TEXTURE_RECTANGLE_NV) {
            fetch(tc[0] / tc[3], tc[1] / tc[3], 0);
        } else if (op == GL_TEXTURE_3D) {
            fetch(tc[0] / tc[3], tc[1] / tc[3], tc[2] / tc[3]);
        } else if (op == GL_TEXTURE_CUBE_MAP_ARB) {
            // A cube map takes a direction, whose length does not matter, so there is no division
            // by q.
            fetch(tc[0], tc[1], tc[2]);
        } else if (op == GL_PASS_THROUGH_NV) {
            for (int k = 0; k < 4; ++k)
                rgba[k] = float(Clamp(tc[k], 0, 1));
            res[i].kind = Kind::Rgba;
            res[i].v = rgba;
        } else if (op == GL_CULL_FRAGMENT_NV) {
            for (int k = 0; k < 4; ++k) {
                if (std::fabs(tc[k]) < kThreshold)
                    out.ambiguous = true;
                // All four coordinates must pass. GL_LESS passes below zero; any other mode passes
                // at zero and above.
                const bool pass = st.cullModes[k] == GL_LESS ? tc[k] < 0 : tc[k] >= 0;
                if (!pass)
                    out.killed = true;
            }
        } else if (Offsets(op)) {
            // (ds, dt) of a texture offset result, or (hi, lo) of a signed HILO one.
            double s = tc[0], t = tc[1];
            if (Projective(op)) {
                s /= tc[3];
                t /= tc[3];
            }
            const double ds = prev.v[0], dt = prev.v[1];
            const float* a = st.offsetMatrix;
            // The matrix is stored by columns. With a = {0.5, 0.1, 0, 0.25}, ds = 0.4 and dt =
            // -0.2, s grows by 0.2 and t changes by 0.04 - 0.05 = -0.01. For a rectangle texture
            // these are texels.
            fetch(s + a[0] * ds + a[2] * dt, t + a[1] * ds + a[3] * dt, 0);
            if (Scaled(op)) {
                // With scale 2 and bias 0, a magnitude of 0.25 halves the colour, while 0.75 would
                // give 1.5 and is held to 1.
                const double scale = Clamp(st.offsetBias + st.offsetScale * prev.v[2], 0, 1);
                // This has to follow the fetch, which overwrites rgba. Alpha is not scaled, and
                // res[i].v keeps the unscaled texel.
                for (int k = 0; k < 3; ++k)
                    rgba[k] = float(scale * rgba[k]);
            }
        } else if (op == GL_DEPENDENT_AR_TEXTURE_2D_NV) {
            // Alpha serves as s and red as t.
            fetch(prev.v[3], prev.v[0], 0);
        } else if (op == GL_DEPENDENT_GB_TEXTURE_2D_NV) {
            fetch(prev.v[1], prev.v[2], 0);
        } else if (op == GL_DEPENDENT_HILO_TEXTURE_2D_NV) {
            fetch(prev.v[0], prev.v[1], 0);
        } else if (op == GL_DEPENDENT_RGB_TEXTURE_3D_NV) {
            fetch(prev.v[0], prev.v[1], prev.v[2]);
        } else if (op == GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV) {
            if (prev.rgbSigned) {
                fetch(prev.v[0], prev.v[1], prev.v[2]);
            } else {
                // An unsigned colour cannot point in a negative direction, so it is expanded: (1,
                // 0.5, 0.5) becomes (1, 0, 0), the +X face.
                fetch(2 * (prev.v[0] - 0.5), 2 * (prev.v[1] - 0.5), 2 * (prev.v[2] - 0.5));
            }
        } else if (op == GL_DOT_PRODUCT_NV) {
            res[i].kind = Kind::Float;
            res[i].dot = dot(i);
        } else if (op == GL_DOT_PRODUCT_DEPTH_REPLACE_NV) {
            // The earlier stage gives the numerator and this one the denominator: 0.3 and 0.6 give
            // a depth of 0.5.
            ReplaceDepth(dot(i - 1) / dot(i), f, &out);
        } else if (op == GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV) {
            ReplaceDepth(dot(i), f, &out);
        } else if (op == GL_DOT_PRODUCT_PASS_THROUGH_NV) {
            const float x = float(Clamp(dot(i), 0, 1));
            rgba = {x, x, x, x};
            res[i].kind = Kind::Rgba;
            res[i].v = rgba;
        } else if (op == GL_DOT_PRODUCT_TEXTURE_1D_NV) {
            fetch(dot(i), 0, 0);
        } else if (op == GL_DOT_PRODUCT_TEXTURE_2D_NV ||
                   op == GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV) {
            fetch(dot(i - 1), dot(i), 0);
        } else if (op == GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV || op == GL_DOT_PRODUCT_TEXTURE_3D_NV) {
            fetch(dot(i - 2), dot(i - 1), dot(i));
        } else if (op == GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV) {
            // The diffuse lookup sits in the middle of three units and needs the next one's dot
            // product early. It is computed from that unit's own coordinates, mapping and previous
            // result, then reused when the loop gets there.
            fetch(dot(i - 1), dot(i), dot(i + 1));
        } else if (op == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ||
                   op == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV) {
            const double n[3] = {dot(i - 2), dot(i - 1), dot(i)};
            double e[3];
            for (int k = 0; k < 3; ++k) {
                // The eye vector is made of the q coordinates of the three units, or is the
                // stage's constant.
                e[k] = op == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ? f.texCoord[i - 2 + k][3]
                                                                : st.constEye[k];
            }
            const double ne = n[0] * e[0] + n[1] * e[1] + n[2] * e[2];
            const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            double r[3];
            // Dividing by nn means the normal need not have unit length. With n = (0, 0, 2) and e
            // = (1, 0, 1), ne is 2 and nn is 4, so r = (0, 0, 2) - e = (-1, 0, 1). A zero normal
            // gives NaN, which Nearest flags in the cube lookup.
            for (int k = 0; k < 3; ++k)
                r[k] = 2 * ne / nn * n[k] - e[k];
            fetch(r[0], r[1], r[2]);
        }
        // Scaled offsets: the shader result is the texel before scaling.
        if (Scaled(op))
            res[i].allUnsigned = true;
    }
    return out;
}

// The stages' operations are ignored here, and no unit depends on another, kills the fragment or
// replaces its depth.
ShaderOutcome EvaluateConventional(const ShaderStage stages[kShaderUnits],
                                   const ShaderFragment& f) {
    ShaderOutcome out;
    for (int i = 0; i < kShaderUnits; ++i) {
        const ShaderTexture& tex = stages[i].texture;
        const Vec4& tc = f.texCoord[i];
        Vec4 raw;
        if (tex.target == GL_TEXTURE_1D) {
            raw = Lookup(tex, tc[0] / tc[3], 0, 0, &out.ambiguous);
        } else if (tex.target == GL_TEXTURE_2D || tex.target == GL_TEXTURE_RECTANGLE_NV) {
            raw = Lookup(tex, tc[0] / tc[3], tc[1] / tc[3], 0, &out.ambiguous);
        } else if (tex.target == GL_TEXTURE_3D) {
            raw = Lookup(tex, tc[0] / tc[3], tc[1] / tc[3], tc[2] / tc[3], &out.ambiguous);
        } else if (tex.target == GL_TEXTURE_CUBE_MAP_ARB) {
            raw = Lookup(tex, tc[0], tc[1], tc[2], &out.ambiguous);
        } else {
            continue; // no texture: the unit's RGBA is (0, 0, 0, 0), its function NONE
        }
        // The filtered values, signed ones in [-1, 1], expanded to RGBA as table 3.15 has it
        // (an alpha texture's colour black); HILO and offset groups as the shaders give them
        // to the combiners.
        FromTexel(tex, raw, &out.rgba[i]);
        // raw[0] is the alpha, the only component such a format stores.
        if (Describe(tex.internalFormat).base == GL_ALPHA)
            out.rgba[i] = {0, 0, 0, raw[0]};
    }
    return out;
}

// Runs the units' texture environments in order, each taking the colour the one before it left,
// starting from the primary colour. The operations still decide which units take part, so they
// must match the way the outcome was made.
Vec4 EvaluateEnvironment(const ShaderStage stages[kShaderUnits], const ShaderOutcome& outcome,
                         const GLenum modes[kShaderUnits], const Vec4 envColours[kShaderUnits],
                         const Vec4& primary, const Vec4& secondary, bool colourSum) {
    Vec4 c = primary;
    for (int u = 0; u < kShaderUnits; ++u) {
        const GLenum op = stages[u].operation;
        if (op == GL_NONE || op == GL_CULL_FRAGMENT_NV || op == GL_DOT_PRODUCT_NV ||
            op == GL_DOT_PRODUCT_DEPTH_REPLACE_NV || op == GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV)
            continue; // the NONE function
        // The pass-through operations read no texture, so their four values count as RGBA whatever
        // texture the stage holds.
        GLenum base = GL_RGBA;
        if (op != GL_PASS_THROUGH_NV && op != GL_DOT_PRODUCT_PASS_THROUGH_NV) {
            base = Describe(stages[u].texture.internalFormat).base;
            // These formats give no colour, so the incoming one passes unchanged. The variant with
            // intensity does take part, as FromTexel has put its vibrance in all four channels.
            if (base == GL_HILO_NV || base == GL_DSDT_NV || base == GL_DSDT_MAG_NV)
                continue;
            if (base == GL_DSDT_MAG_INTENSITY_NV)
                base = GL_INTENSITY;
        }
        const Vec4& t = outcome.rgba[u];
        const Vec4& cc = envColours[u];
        const bool hasAlpha = base == GL_ALPHA || base == GL_LUMINANCE_ALPHA ||
                              base == GL_INTENSITY || base == GL_RGBA;
        const bool hasColour = base != GL_ALPHA;
        // Lt and It are the red; Ct the colour.
        Vec4 ct = t;
        if (base == GL_LUMINANCE || base == GL_LUMINANCE_ALPHA || base == GL_INTENSITY)
            ct = {t[0], t[0], t[0], t[0]};
        const float at = base == GL_INTENSITY ? t[0] : t[3];
        // Starting from the incoming colour means that whatever a mode does not write, such as the
        // colour under an alpha texture, passes through.
        Vec4 v = c;
        switch (modes[u]) {
        case GL_REPLACE:
            if (hasColour) {
                for (int k = 0; k < 3; ++k)
                    v[k] = ct[k];
            }
            if (hasAlpha)
                v[3] = at;
            break;
        case GL_MODULATE:
            if (hasColour) {
                for (int k = 0; k < 3; ++k)
                    v[k] = c[k] * ct[k];
            }
            if (hasAlpha)
                v[3] = c[3] * at;
            break;
        case GL_DECAL:
            // Decal changes the colour for RGB and RGBA alone; other base formats leave everything
            // as it was, and alpha is kept in each case.
            if (base == GL_RGB) {
                for (int k = 0; k < 3; ++k)
                    v[k] = t[k];
            } else if (base == GL_RGBA) {
                // A signed texture's alpha can be negative, and the max stops it from pushing the
                // blend beyond the incoming colour. With c = 0.2, t = 0.8 and w = 0.25 the result
                // is 0.15 + 0.2 = 0.35.
                const float w = std::max(0.0f, t[3]);
                for (int k = 0; k < 3; ++k)
                    v[k] = c[k] * (1 - w) + t[k] * w;
            }
            break;
        case GL_BLEND:
            if (hasColour) {
                for (int k = 0; k < 3; ++k) {
                    // The texture's colour is the weight here, channel by channel, between the
                    // incoming colour and the environment's.
                    const float w = std::max(0.0f, ct[k]);
                    v[k] = c[k] * (1 - w) + cc[k] * w;
                }
            }
            // Intensity blends alpha as it does the colour, while other formats with alpha
            // multiply it.
            if (base == GL_INTENSITY) {
                const float w = std::max(0.0f, at);
                v[3] = c[3] * (1 - w) + cc[3] * w;
            } else if (hasAlpha) {
                v[3] = c[3] * at;
            }
            break;
        case GL_ADD:
            if (hasColour) {
                // The lower limit is -1, so a negative sum survives for the next unit; the clamp
                // to [0, 1] waits until after the last one.
                for (int k = 0; k < 3; ++k)
                    v[k] = float(Clamp(c[k] + ct[k], -1, 1));
            }
            if (base == GL_INTENSITY)
                v[3] = float(Clamp(c[3] + at, -1, 1));
            else if (hasAlpha)
                v[3] = c[3] * at;
            break;
        default: // NONE
            break;
        }
        c = v;
    }
    // Colour sum: both colours clamped to [0, 1], the sum clamped again.
    for (int k = 0; k < 4; ++k) {
        // The order shows when a unit leaves a negative value: -0.5 with a secondary of 0.3 gives
        // 0 + 0.3 = 0.3, not 0. The secondary's alpha is not added.
        c[k] = float(Clamp(c[k], 0, 1));
        if (colourSum && k < 3)
            c[k] = float(Clamp(c[k] + Clamp(secondary[k], 0, 1), 0, 1));
    }
    return c;
}

} // namespace nvgl_test
