/*
 * Turns a sequence of choices into a texture shader configuration, stage by stage, in which no
 * stage reads a result its operation can't take. For each stage it sorts the earlier ones by what
 * they produce, lists the operations those allow, picks one with its input, and records what this
 * stage produces for those after it. Formats, texture contents, constants and coordinates are then
 * drawn from the same sequence. The outcome is fixed by the choices and the host's targets, so
 * adding, removing or reordering a draw changes the case that a given input decodes to.
 */
#include "nvgl_ts/shader_generator.h"

#include <iterator>
#include <string>
#include <vector>

namespace nvgl_test {
namespace {

// What a stage hands the stages after it, for the rules of what may read it.
enum class Gives {
    // Has to stay first, with value zero: the generator's array of results is zero-initialised,
    // and stages with no readable result (no operation, culling, depth replacement) are never
    // assigned another value.
    Nothing,
    UnsignedRgba,
    SignedRgba,
    MixedRgba,
    UnsignedHilo,
    SignedHilo,
    Dsdt,
    DsdtMag,
    DsdtMagIntensity,
    // Has to stay last, since the generator sizes its per-kind lists as this value plus one. It is
    // kept apart from the colours so that no later stage picks a bare dot product as its previous
    // input; the operations that need one look at the preceding stages' operations instead.
    Dot
};

// The draws from this list and the signed one below use a literal 6, so a format added to either
// is not reached until those bounds change too.
const GLenum kUnsignedColour[] = {
    GL_RGBA8, GL_RGB8, GL_ALPHA8, GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_INTENSITY8};
const GLenum kSignedColour[] = {GL_SIGNED_RGBA8_NV,
                                GL_SIGNED_RGB8_NV,
                                GL_SIGNED_ALPHA8_NV,
                                GL_SIGNED_LUMINANCE8_NV,
                                GL_SIGNED_LUMINANCE8_ALPHA8_NV,
                                GL_SIGNED_INTENSITY8_NV};
// Formats with mixed signs or with components that are not colours. The draw takes its bound from
// the array, but a format added here also needs a case in GivesOf, or it counts as unsigned RGBA.
const GLenum kOther[] = {GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV,
                         GL_HILO16_NV,
                         GL_SIGNED_HILO16_NV,
                         GL_HILO8_NV,
                         GL_SIGNED_HILO8_NV,
                         GL_DSDT8_NV,
                         GL_DSDT8_MAG8_NV,
                         GL_DSDT8_MAG8_INTENSITY8_NV};

// Classifies by component meaning and sign, not by size: the 8-bit and 16-bit HILO formats give
// the same result. The colour formats are told apart by searching the signed list, and whatever
// matches nothing is taken as unsigned RGBA.
Gives GivesOf(GLenum format) {
    switch (format) {
    case GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV:
        return Gives::MixedRgba;
    case GL_HILO16_NV:
    case GL_HILO8_NV:
        return Gives::UnsignedHilo;
    case GL_SIGNED_HILO16_NV:
    case GL_SIGNED_HILO8_NV:
        return Gives::SignedHilo;
    case GL_DSDT8_NV:
        return Gives::Dsdt;
    case GL_DSDT8_MAG8_NV:
        return Gives::DsdtMag;
    case GL_DSDT8_MAG8_INTENSITY8_NV:
        return Gives::DsdtMagIntensity;
    default:
        for (GLenum f : kSignedColour) {
            if (f == format)
                return Gives::SignedRgba;
        }
        return Gives::UnsignedRgba;
    }
}

// Picks the group first and the format second, so the eight formats of the last group share one
// pick in three instead of outweighing the two colour groups of six.
GLenum AnyFormat(fuzz::Choices& c) {
    const uint32_t n = c.Pick(3);
    if (n == 0)
        return kUnsignedColour[c.Pick(6)];
    if (n == 1)
        return kSignedColour[c.Pick(6)];
    return kOther[c.Pick(uint32_t(std::size(kOther)))];
}

// Steps through 1001 evenly spaced values, both ends included: from -0.4 to 0.4, a pick of 0 gives
// -0.4, 500 gives 0 and 1000 gives 0.4.
float Between(fuzz::Choices& c, float lo, float hi) {
    return lo + (hi - lo) * float(c.Pick(1001)) / 1000.0f;
}

// Sizes are a few texels each way, with sides that differ for rectangles (5 by 3), so swapped axes
// would show. The last pick is the pattern's seed, 0 to 49.
ShaderTexture TextureFor(fuzz::Choices& c, GLenum target, GLenum format) {
    switch (target) {
    case GL_TEXTURE_1D:
        return Pattern(target, format, 4, 1, 1, int(c.Pick(50)));
    case GL_TEXTURE_RECTANGLE_NV:
        return Pattern(target, format, 5, 3, 1, int(c.Pick(50)));
    case GL_TEXTURE_CUBE_MAP_ARB:
        return Pattern(target, format, 3, 3, 1, int(c.Pick(50)));
    case GL_TEXTURE_3D:
        return Pattern(target, format, 3, 3, 2, int(c.Pick(50)));
    default:
        return Pattern(target, format, 4, 4, 1, int(c.Pick(50)));
    }
}

// Signed RGB with unsigned alpha is left out, although it is an RGBA result that the dependent
// cube map lookup accepts.
bool ColourForDot(Gives g) {
    return g == Gives::UnsignedRgba || g == Gives::SignedRgba || g == Gives::UnsignedHilo ||
           g == Gives::SignedHilo;
}

} // namespace

ShaderCase GenerateShaderCase(fuzz::Choices& c, const HostTargets& host) {
    // The name, the conventional flag and the fog keep their defaults here; the caller names the
    // case.
    ShaderCase out;
    Gives gives[kShaderUnits] = {};
    bool depthReplaced = false;
    const GLenum rect = GL_TEXTURE_RECTANGLE_NV;
    for (int i = 0; i < kShaderUnits; ++i) {
        // The earlier stages each kind of operation may read.
        std::vector<int> prevs[int(Gives::Dot) + 1];
        // Each earlier stage lands in exactly one list, in ascending order. The lists live for one
        // pass of the loop, and the candidates below point into them, so they have to be complete
        // before a pick is made and must not outlive the pass.
        for (int p = 0; p < i; ++p)
            prevs[int(gives[p])].push_back(p);
        std::vector<int> forDot, rgbaAny, offsets, scaleInputs;
        for (int p = 0; p < i; ++p) {
            if (ColourForDot(gives[p]))
                forDot.push_back(p);
            if (gives[p] == Gives::UnsignedRgba || gives[p] == Gives::SignedRgba ||
                gives[p] == Gives::MixedRgba)
                rgbaAny.push_back(p);
            if (gives[p] == Gives::Dsdt || gives[p] == Gives::DsdtMag ||
                gives[p] == Gives::DsdtMagIntensity)
                offsets.push_back(p);
            if (gives[p] == Gives::DsdtMag || gives[p] == Gives::DsdtMagIntensity)
                scaleInputs.push_back(p);
        }
        const bool dotBefore = i >= 1 && out.stages[i - 1].operation == GL_DOT_PRODUCT_NV;
        const bool dotsBefore =
            dotBefore && i >= 2 && out.stages[i - 2].operation == GL_DOT_PRODUCT_NV;
        // The operation and what it reads.
        struct Candidate {
            GLenum op, target;
            // Doubles as a tag: the coordinate step further down compares this address with the
            // dot product lists to tell whether the picked operation is a dot product.
            const std::vector<int>* previous; // null: reads none
        };
        std::vector<Candidate> options = {
            {GL_NONE, 0, nullptr},
            {GL_TEXTURE_2D, GL_TEXTURE_2D, nullptr},
            {GL_TEXTURE_1D, GL_TEXTURE_1D, nullptr},
            {GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_CUBE_MAP_ARB, nullptr},
            {GL_PASS_THROUGH_NV, 0, nullptr},
            {GL_CULL_FRAGMENT_NV, 0, nullptr},
        };
        if (host.rectangle)
            options.push_back({GL_TEXTURE_RECTANGLE_NV, rect, nullptr});
        if (host.threeD)
            options.push_back({GL_TEXTURE_3D, GL_TEXTURE_3D, nullptr});
        const std::vector<int>& unsignedRgba = prevs[int(Gives::UnsignedRgba)];
        // An operation is offered only when its list has an entry, because the input is later
        // picked with the list's size as the bound.
        if (!offsets.empty()) {
            options.push_back({GL_OFFSET_TEXTURE_2D_NV, GL_TEXTURE_2D, &offsets});
            options.push_back({GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, GL_TEXTURE_2D, &offsets});
            if (host.rectangle) {
                options.push_back({GL_OFFSET_TEXTURE_RECTANGLE_NV, rect, &offsets});
                options.push_back({GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV, rect, &offsets});
            }
        }
        // Narrower than the offsets above: the scaled forms also need a magnitude component, so
        // plain DSDT results are not offered to them.
        if (!scaleInputs.empty()) {
            options.push_back({GL_OFFSET_TEXTURE_2D_SCALE_NV, GL_TEXTURE_2D, &scaleInputs});
            options.push_back(
                {GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, GL_TEXTURE_2D, &scaleInputs});
            if (host.rectangle) {
                options.push_back({GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV, rect, &scaleInputs});
                options.push_back(
                    {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV, rect, &scaleInputs});
            }
        }
        const std::vector<int>& signedHilo = prevs[int(Gives::SignedHilo)];
        if (!signedHilo.empty()) {
            options.push_back({GL_OFFSET_HILO_TEXTURE_2D_NV, GL_TEXTURE_2D, &signedHilo});
            options.push_back(
                {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, GL_TEXTURE_2D, &signedHilo});
            if (host.rectangle) {
                options.push_back({GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV, rect, &signedHilo});
                options.push_back(
                    {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV, rect, &signedHilo});
            }
        }
        if (!unsignedRgba.empty()) {
            options.push_back({GL_DEPENDENT_AR_TEXTURE_2D_NV, GL_TEXTURE_2D, &unsignedRgba});
            options.push_back({GL_DEPENDENT_GB_TEXTURE_2D_NV, GL_TEXTURE_2D, &unsignedRgba});
            if (host.threeD) {
                options.push_back({GL_DEPENDENT_RGB_TEXTURE_3D_NV, GL_TEXTURE_3D, &unsignedRgba});
            }
        }
        if (!prevs[int(Gives::UnsignedHilo)].empty()) {
            options.push_back(
                {GL_DEPENDENT_HILO_TEXTURE_2D_NV, GL_TEXTURE_2D, &prevs[int(Gives::UnsignedHilo)]});
        }
        // Takes signed, unsigned and mixed RGBA alike, unlike the dependent 2D and 3D lookups
        // above, which are offered unsigned RGBA alone.
        if (!rgbaAny.empty()) {
            options.push_back(
                {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, GL_TEXTURE_CUBE_MAP_ARB, &rgbaAny});
        }
        // A plain dot product is not offered on the last unit, where no stage is left to use it.
        // The four entries raise its odds, as the longer operations need one or two of them in a
        // row: with four units, stage 0 a texture, stages 1 and 2 dot products, stage 3 a cube map
        // lookup.
        if (!forDot.empty()) {
            // Often, so that the operations built on dot products come up.
            for (int k = 0; k < 4 && i < kShaderUnits - 1; ++k)
                options.push_back({GL_DOT_PRODUCT_NV, 0, &forDot});
            options.push_back({GL_DOT_PRODUCT_PASS_THROUGH_NV, 0, &forDot});
            options.push_back({GL_DOT_PRODUCT_TEXTURE_1D_NV, GL_TEXTURE_1D, &forDot});
            // At most one stage replaces the depth; once one does, neither form is offered again.
            if (!depthReplaced)
                options.push_back({GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, 0, &forDot});
            if (dotBefore) {
                options.push_back({GL_DOT_PRODUCT_TEXTURE_2D_NV, GL_TEXTURE_2D, &forDot});
                if (host.rectangle)
                    options.push_back({GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, rect, &forDot});
                if (!depthReplaced)
                    options.push_back({GL_DOT_PRODUCT_DEPTH_REPLACE_NV, 0, &forDot});
            }
            if (dotsBefore) {
                options.push_back(
                    {GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, GL_TEXTURE_CUBE_MAP_ARB, &forDot});
                if (host.threeD)
                    options.push_back({GL_DOT_PRODUCT_TEXTURE_3D_NV, GL_TEXTURE_3D, &forDot});
            }
        }
        // The reflections read no earlier than i - 3 (their previous may not be i - 1 or
        // i - 2), and may follow a diffuse stage.
        std::vector<int> forReflect;
        // With four units this leaves only stage 0, as seen from stage 3: stages 1 and 2 supply
        // the other two dot products.
        for (int p : forDot) {
            if (p < i - 2)
                forReflect.push_back(p);
        }
        const bool diffuseBefore =
            i >= 2 && out.stages[i - 1].operation == GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV &&
            out.stages[i - 2].operation == GL_DOT_PRODUCT_NV;
        if (!forReflect.empty() && (dotsBefore || diffuseBefore)) {
            options.push_back(
                {GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, GL_TEXTURE_CUBE_MAP_ARB, &forReflect});
            options.push_back({GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV,
                               GL_TEXTURE_CUBE_MAP_ARB, &forReflect});
        }
        // A diffuse stage needs a dot product before it and a reflection after it, whose
        // previous input is before the dot product.
        std::vector<int> forDiffuse;
        for (int p : forDot) {
            if (p < i - 1)
                forDiffuse.push_back(p);
        }
        // Only the last unit but one qualifies, so the reflection falls on the last. With four
        // units the chain is a colour or HILO result at 0, a dot product at 1, the diffuse lookup
        // at 2 and the reflection at 3.
        if (dotBefore && i == kShaderUnits - 2 && !forDiffuse.empty())
            options.push_back(
                {GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, GL_TEXTURE_CUBE_MAP_ARB, &forDiffuse});
        // A diffuse stage is followed by its reflection, always.
        if (i >= 1 && out.stages[i - 1].operation == GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV) {
            // The list of inputs can't be empty here: the diffuse stage was offered only if a
            // stage before its dot product was readable, and that same stage passes the
            // reflection's test.
            options.clear();
            options.push_back({c.Flag() ? GLenum(GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV)
                                        : GLenum(GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV),
                               GL_TEXTURE_CUBE_MAP_ARB, &forReflect});
        }
        // The operations that need dot products before them, when they can be had, half the
        // time.
        std::vector<Candidate> chained;
        // Without this they would be rare. On a host with neither rectangles nor 3D, at stage 2
        // after an RGBA8 texture and a dot product, 19 entries are on offer and only 3 of them are
        // of this kind.
        for (const Candidate& o : options) {
            if (o.op == GL_DOT_PRODUCT_TEXTURE_2D_NV ||
                o.op == GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV ||
                o.op == GL_DOT_PRODUCT_DEPTH_REPLACE_NV ||
                o.op == GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV ||
                o.op == GL_DOT_PRODUCT_TEXTURE_3D_NV ||
                o.op == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ||
                o.op == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV ||
                o.op == GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV)
                chained.push_back(o);
        }
        // The flag is drawn only when there is something chained to choose. After a diffuse stage
        // both lists hold just the reflection, so either outcome keeps the chain whole.
        const std::vector<Candidate>& from = !chained.empty() && c.Flag() ? chained : options;
        const Candidate pick = from[c.Pick(uint32_t(from.size()))];
        ShaderStage& s = out.stages[i];
        s.operation = pick.op;
        if (pick.previous != nullptr)
            s.previous = (*pick.previous)[c.Pick(uint32_t(pick.previous->size()))];
        // The texture: any format, but unsigned RGBA where scaled.
        if (pick.target != 0) {
            // The scaled forms multiply the fetched colour by a scale, and are defined for
            // unsigned RGBA textures only.
            const bool scaled = pick.op == GL_OFFSET_TEXTURE_2D_SCALE_NV ||
                                pick.op == GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV ||
                                pick.op == GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV ||
                                pick.op == GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV;
            const GLenum format = scaled ? kUnsignedColour[c.Pick(6)] : AnyFormat(c);
            s.texture = TextureFor(c, pick.target, format);
            gives[i] = scaled ? Gives::UnsignedRgba : GivesOf(format);
        } else if (pick.op == GL_PASS_THROUGH_NV || pick.op == GL_DOT_PRODUCT_PASS_THROUGH_NV) {
            gives[i] = Gives::UnsignedRgba;
        } else if (pick.op == GL_DOT_PRODUCT_NV) {
            gives[i] = Gives::Dot;
        }
        if (pick.op == GL_DOT_PRODUCT_DEPTH_REPLACE_NV ||
            pick.op == GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV)
            depthReplaced = true;
        const GLenum mappings[] = {GL_UNSIGNED_IDENTITY_NV, GL_EXPAND_NORMAL_NV,
                                   GL_FORCE_BLUE_TO_ONE_NV};
        // The mapping, cull modes, matrix, scale, bias and eye are drawn for every stage, whether
        // or not its operation reads them.
        s.mapping = mappings[c.Pick(3)];
        for (GLenum& m : s.cullModes)
            m = c.Flag() ? GL_LESS : GL_GEQUAL;
        const bool rectangle = pick.target == rect;
        // Offsets on a rectangle are in texels, so they reach up to 3 texels; elsewhere they are
        // fractions of the texture.
        const float reach = rectangle ? 3.0f : 0.4f;
        for (float& a : s.offsetMatrix)
            a = Between(c, -reach, reach);
        s.offsetScale = Between(c, 0, 2);
        s.offsetBias = Between(c, -0.5f, 0.5f);
        for (float& e : s.constEye)
            e = Between(c, -1, 1);
        // Coordinates: over the texture (or its texels), q kept away from zero.
        CoordPlane& p = out.coords[i];
        // Rectangle coordinates are not normalised, so s and t are multiplied by the texture's
        // size. On a 5 by 3 texture the base s runs from -1.5 to 2.5 and the base t from -0.9 to
        // 1.5.
        const float sizes[2] = {rectangle ? float(s.texture.width) : 1.0f,
                                rectangle ? float(s.texture.height) : 1.0f};
        const bool dot = pick.previous == &forDot || pick.previous == &forReflect ||
                         pick.previous == &forDiffuse;
        for (int k = 0; k < 4; ++k) {
            const float size = k < 2 ? sizes[k] : 1.0f;
            // A dot product sums several coordinates weighted by the previous result, so each
            // varies half as much: before any scaling by size, at most 0.5 + 0.6 + 0.6 = 1.7
            // instead of 0.5 + 1.2 + 1.2 = 2.9.
            const float spread = dot ? 0.6f : 1.2f;
            // The fourth component is q, a divisor in projective lookups. At its lowest it is 0.7
            // - 0.3 - 0.3 = 0.1 in a corner of the quad, so it stays positive throughout; widening
            // any of the three ranges has to preserve that.
            p.base[size_t(k)] = k == 3 ? Between(c, 0.7f, 1.4f) : Between(c, -0.3f, 0.5f) * size;
            p.du[size_t(k)] = k == 3 ? Between(c, -0.3f, 0.3f) : Between(c, -spread, spread) * size;
            p.dv[size_t(k)] = k == 3 ? Between(c, -0.3f, 0.3f) : Between(c, -spread, spread) * size;
        }
    }
    // The two ranges don't meet, so the depth range spans at least 0.2 and never collapses; the
    // swap then covers reversed ranges.
    out.nearValue = Between(c, 0, 0.4f);
    out.farValue = Between(c, 0.6f, 1);
    if (c.Flag())
        std::swap(out.nearValue, out.farValue);
    return out;
}

} // namespace nvgl_test
