// Every texture shader operation drawn by the host through the generated program, over the
// storage formats it reads and on different units, against the CPU reference.
#include "nvgl_ts/shader_fixture.h"
#include "nvgl_ts/shader_generator.h"

#include "nvgl/combiners/state.h"

#include <set>

namespace nvgl_test {
namespace {

// Texture coordinates that sweep a texture's [0, 1] square (a little past it, where the
// edge clamps), q from 1 to 2 across when projective.
CoordPlane Sweep(bool projective = false) {
    CoordPlane p;
    // With u and v each running from 0 to 1 over the quad, s and t start at -0.1 and end at -0.1 +
    // 1.2 + 0.1 = 1.2, so both edges of the texture are passed. The small cross terms tilt the
    // sweep so that s and t both change along every row and column.
    p.base = {-0.1f, -0.1f, 0.3f, 1};
    // The plane holds the coordinates before any division: a projective lookup divides by q
    // itself. Halfway across the first row, s is 0.5 and q is 1.5, which reads the texture at
    // about 0.33.
    p.du = {1.2f, 0.1f, 0.2f, projective ? 1.0f : 0.0f};
    p.dv = {0.1f, 1.2f, -0.2f, projective ? 0.5f : 0.0f};
    return p;
}

// The same over a rectangle texture's texels.
CoordPlane SweepTexels(int width, int height, bool projective = false) {
    CoordPlane p = Sweep(projective);
    // Base and both steps must be scaled together, or the plane would no longer cover the same
    // part of the texture. For 5 x 3 texels, s starts at -0.5 and grows by 6 across. The r and q
    // components stay as they are, so the projective division is unchanged.
    for (Vec4* v : {&p.base, &p.du, &p.dv}) {
        (*v)[0] *= float(width);
        (*v)[1] *= float(height);
    }
    return p;
}

// Directions over the faces of a cube.
CoordPlane Directions() {
    CoordPlane p;
    // The largest component decides the face, and it changes over the quad: the first corner (-1,
    // 0.7, -0.8) falls on -x, one step along u gives (1, -0.2, -0.2) on +x, and one step along v
    // gives (-0.7, -0.4, 1.1) on +z.
    p.base = {-1.0f, 0.7f, -0.8f, 1};
    p.du = {2.0f, -0.9f, 0.6f, 0};
    p.dv = {0.3f, -1.1f, 1.9f, 0};
    return p;
}

// (s, t, r) for a dot product, and q for a reflection's eye.
CoordPlane DotCoords(float s, float t, float r, float q = 1) {
    CoordPlane p;
    // The arguments give the value at the first corner, and the steps are the same for every
    // caller. They are small, so the chosen vector dominates: s stays between s - 0.1 and s + 0.3
    // over the quad.
    p.base = {s, t, r, q};
    p.du = {0.3f, -0.2f, 0.1f, 0.2f};
    p.dv = {-0.1f, 0.25f, 0.15f, -0.3f};
    return p;
}

// Sets only what most stages need and leaves the rest at the defaults of ShaderStage. Matrix,
// mapping, cull modes, eye and filtering must therefore be assigned after the stage is stored,
// because assigning a new Stage to the unit puts them back. The previous unit matters only to
// operations that read an earlier result.
ShaderStage Stage(GLenum op, ShaderTexture texture = {}, int previous = 0) {
    ShaderStage s;
    s.operation = op;
    s.texture = std::move(texture);
    s.previous = previous;
    return s;
}

// Callers pass different seeds for the textures of one case, such as n for the one that is read
// first and n + 3 for the one it perturbs.
ShaderTexture Tex2D(GLenum format, int seed) {
    return Pattern(GL_TEXTURE_2D, format, 4, 4, 1, seed);
}

// Storages whose texels are colours, signed and unsigned. The first test joins this list to the
// next one, so a format added to either is looked up there without further changes.
const GLenum kColourFormats[] = {
    GL_RGBA8,
    GL_RGB8,
    GL_ALPHA8,
    GL_LUMINANCE8,
    GL_LUMINANCE8_ALPHA8,
    GL_INTENSITY8,
    GL_SIGNED_RGBA8_NV,
    GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV,
    GL_SIGNED_RGB8_NV,
    GL_SIGNED_ALPHA8_NV,
    GL_SIGNED_LUMINANCE8_NV,
    GL_SIGNED_LUMINANCE8_ALPHA8_NV,
    GL_SIGNED_INTENSITY8_NV,
};
// Storages whose texels are not plain colours: HILO pairs and the DSDT offset groups.
const GLenum kOtherFormats[] = {
    GL_HILO16_NV,     GL_SIGNED_HILO16_NV,        GL_HILO8_NV, GL_SIGNED_HILO8_NV, GL_DSDT8_NV,
    GL_DSDT8_MAG8_NV, GL_DSDT8_MAG8_INTENSITY8_NV};

// The conventional lookups: every storage on 2D, on a unit that moves with the format.
TEST_F(ShaderRender, TextureLookupsDecodeEveryStorage) {
    int n = 0;
    std::vector<GLenum> formats(std::begin(kColourFormats), std::end(kColourFormats));
    formats.insert(formats.end(), std::begin(kOtherFormats), std::end(kOtherFormats));
    for (GLenum format : formats) {
        ShaderCase c;
        // The counter runs on over both lists, so neighbouring formats land on different units:
        // GL_RGBA8 on unit 0, GL_RGB8 on unit 1, and GL_HILO16_NV, the fourteenth, on unit 13 % 4
        // = 1. Inserting a format moves all those after it.
        const int unit = n++ % kShaderUnits;
        c.name =
            "TEXTURE_2D, format 0x" + std::to_string(format) + ", unit " + std::to_string(unit);
        c.stages[unit] = Stage(GL_TEXTURE_2D, Tex2D(format, unit + 1));
        // A q other than 1 makes the lookup's own division by q part of what is compared.
        c.coords[unit] = Sweep(true);
        ExpectResults(c);
    }
}

// The host filters what it stores: a signed component stored biased filters as the value,
// so a linear lookup decodes to the filtered value, and an offset or a dot product made of
// filtered values is made of the filtered values.
TEST_F(ShaderRender, LinearFilteringFiltersTheValues) {
    const GLenum kFormats[] = {GL_SIGNED_RGBA8_NV, GL_SIGNED_LUMINANCE8_ALPHA8_NV,
                               GL_SIGNED_HILO16_NV, GL_DSDT8_MAG8_NV};
    int n = 0;
    for (GLenum format : kFormats) {
        ShaderCase c;
        ++n;
        c.name = "linear 0x" + std::to_string(format);
        // Unit 0 is compared as a lookup in its own right and is also the input of unit 1, so one
        // case covers both the filtered value and what is computed from it.
        c.stages[0] = Stage(GL_TEXTURE_2D, Tex2D(format, n));
        c.stages[0].texture.linear = true;
        c.coords[0] = Sweep();
        const FormatInfo f = Describe(format);
        // The second stage has to suit what the first one delivers. An offset group can feed only
        // an offset operation, while the signed colours and the HILO pair can go through a dot
        // product. GL_DSDT8_MAG8_NV is the one format here that takes this branch, and its
        // magnitude is what the scaling operation needs.
        if (f.type == FormatType::Offset) {
            c.stages[1] = Stage(GL_OFFSET_TEXTURE_2D_SCALE_NV, Tex2D(GL_RGBA8, n + 1), 0);
            c.stages[1].texture.linear = true;
            // With ds and dt in [-1, 1] these entries move a coordinate by at most 0.1 + 0.3 = 0.4
            // of the texture, which is 1.6 of its 4 texels.
            const float m[4] = {0.2f, 0.1f, -0.1f, 0.3f};
            std::copy(m, m + 4, c.stages[1].offsetMatrix);
            c.coords[1] = Sweep();
        } else {
            // Passing the dot product through needs no texture, so the default one is left in
            // place and the number itself becomes the result.
            c.stages[1] = Stage(GL_DOT_PRODUCT_PASS_THROUGH_NV, {}, 0);
            c.coords[1] = DotCoords(0.4f, 0.3f, 0.5f);
        }
        ExpectResults(c, 3.0f);
    }
}

TEST_F(ShaderRender, TextureTargetsAndPassThrough) {
    // Either extension will do, since both use the same value for the rectangle target.
    const bool rect =
        HasExtension("GL_ARB_texture_rectangle") || HasExtension("GL_NV_texture_rectangle");
    ShaderCase c;
    c.name = "1D, rectangle, cube map and pass through";
    c.stages[0] = Stage(GL_TEXTURE_1D, Pattern(GL_TEXTURE_1D, GL_SIGNED_RGBA8_NV, 4, 1, 1, 2));
    c.coords[0] = Sweep(true);
    // Without rectangle textures unit 1 keeps its default operation, GL_NONE, and the other three
    // units are still compared.
    if (rect) {
        c.stages[1] =
            Stage(GL_TEXTURE_RECTANGLE_NV, Pattern(GL_TEXTURE_RECTANGLE_NV, GL_RGBA8, 5, 3, 1, 3));
        // The coordinates are in texels and must be given the same 5 x 3 size as the texture
        // above.
        c.coords[1] = SweepTexels(5, 3, true);
    }
    c.stages[2] = Stage(GL_TEXTURE_CUBE_MAP_ARB,
                        Pattern(GL_TEXTURE_CUBE_MAP_ARB, GL_SIGNED_RGB8_NV, 2, 2, 1, 4));
    c.coords[2] = Directions();
    c.stages[3] = Stage(GL_PASS_THROUGH_NV);
    // Some coordinates leave [0, 1] on purpose, as s does from -0.2 to 1.3 across the first row,
    // because a pass-through result is clamped to that range and the clamp has to show.
    c.coords[3] = {{-0.2f, 0.4f, 1.3f, 0.5f}, {1.5f, 0.2f, -1.0f, 0.3f}, {0.2f, 0.6f, -0.5f, 1}};
    ExpectResults(c);

    // The first case can fill all four units, so the 3D lookup gets a case of its own. Its three
    // sizes are not all equal, 2 x 3 x 2, so that mixing up height with another axis would change
    // the result.
    ShaderCase three;
    three.name = "3D";
    three.stages[1] =
        Stage(GL_TEXTURE_3D, Pattern(GL_TEXTURE_3D, GL_LUMINANCE8_ALPHA8, 2, 3, 2, 5));
    three.coords[1] = Sweep(true);
    ExpectResults(three);
}

TEST_F(ShaderRender, CullFragmentComparesEachCoordinateWithZero) {
    // GL_GEQUAL keeps a coordinate that is zero or more and GL_LESS one below zero, and a fragment
    // survives only if all four pass. At the first corner (-0.5, 0.4, -0.3, -0.45) the second row
    // accepts s, t and r but culls on q.
    const GLenum modes[][4] = {{GL_GEQUAL, GL_GEQUAL, GL_GEQUAL, GL_GEQUAL},
                               {GL_LESS, GL_GEQUAL, GL_LESS, GL_GEQUAL},
                               {GL_LESS, GL_LESS, GL_LESS, GL_LESS}};
    // Counts the rows of modes and is also the unit that culls, so the three rows run on units 0,
    // 1 and 2. A fifth row would need a modulo here to stay within the units.
    int unit = 0;
    for (const auto& m : modes) {
        ShaderCase c;
        c.name = "CULL_FRAGMENT, modes " + std::to_string(unit);
        c.stages[unit] = Stage(GL_CULL_FRAGMENT_NV);
        std::copy(std::begin(m), std::end(m), c.stages[unit].cullModes);
        // Each coordinate crosses zero somewhere over the quad.
        c.coords[unit] = {
            {-0.5f, 0.4f, -0.3f, -0.45f}, {1, -0.8f, 0.2f, 0.3f}, {0.1f, 0, 0.5f, 0.6f}};
        // Another unit shows what survives.
        const int shown = (unit + 1) % kShaderUnits;
        // A culling unit's own colour is zero, so an ordinary lookup on the next unit is needed to
        // tell a surviving fragment from a culled one.
        c.stages[shown] = Stage(GL_TEXTURE_2D, Tex2D(GL_RGBA8, 7));
        c.coords[shown] = Sweep();
        ExpectResults(c);
        ++unit;
    }
}

// The offset family: (ds, dt) of a texture offset texture (or the signed HILO one's
// (hi, lo)) through the matrix, projective or not, scaled by the magnitude or not.
TEST_F(ShaderRender, OffsetTexturesPerturbTheCoordinates) {
    const bool rect =
        HasExtension("GL_ARB_texture_rectangle") || HasExtension("GL_NV_texture_rectangle");
    // The format must suit the operation: the scaling ones need a magnitude in the previous texel
    // and the HILO ones a signed pair. The two flags choose the texture's target and whether q
    // varies.
    const struct {
        GLenum op, previousFormat;
        bool rectangle, projective;
    } kCases[] = {
        {GL_OFFSET_TEXTURE_2D_NV, GL_DSDT8_NV, false, false},
        {GL_OFFSET_TEXTURE_2D_NV, GL_DSDT8_MAG8_INTENSITY8_NV, false, false},
        {GL_OFFSET_TEXTURE_2D_SCALE_NV, GL_DSDT8_MAG8_NV, false, false},
        {GL_OFFSET_TEXTURE_RECTANGLE_NV, GL_DSDT8_MAG8_NV, true, false},
        {GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV, GL_DSDT8_MAG8_INTENSITY8_NV, true, false},
        {GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, GL_DSDT8_NV, false, true},
        {GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, GL_DSDT8_MAG8_NV, false, true},
        {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV, GL_DSDT8_NV, true, true},
        {GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV, GL_DSDT8_MAG8_NV, true, true},
        {GL_OFFSET_HILO_TEXTURE_2D_NV, GL_SIGNED_HILO16_NV, false, false},
        {GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV, GL_SIGNED_HILO16_NV, true, false},
        {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, GL_SIGNED_HILO16_NV, false, true},
        {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV, GL_SIGNED_HILO16_NV, true, true},
        {GL_OFFSET_HILO_TEXTURE_2D_NV, GL_SIGNED_HILO8_NV, false, false},
        {GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, GL_SIGNED_HILO8_NV, false, true},
        {GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, GL_DSDT8_MAG8_INTENSITY8_NV, false, true},
    };
    int n = 0;
    for (const auto& k : kCases) {
        // Skipping happens before the counter moves, so on a host without rectangle textures the
        // later cases get other units and seeds than on a host that has them.
        if (k.rectangle && !rect)
            continue;
        ShaderCase c;
        // Both units come from the counter before it is raised. An even n gives previous 0 and
        // stage 1, an odd n gives previous 1 and stage 3, so the previous result is not always the
        // neighbouring unit's.
        const int p = n % 2, i = p + 1 + n % 2; // previous 0 or 1, the stage 1 to 3
        ++n;
        c.name = "offset 0x" + std::to_string(k.op) + " reading 0x" +
                 std::to_string(k.previousFormat) + " on unit " + std::to_string(i);
        c.stages[p] = Stage(GL_TEXTURE_2D, Tex2D(k.previousFormat, n));
        c.coords[p] = Sweep();
        const GLenum target = k.rectangle ? GL_TEXTURE_RECTANGLE_NV : GL_TEXTURE_2D;
        const int w = k.rectangle ? 5 : 4, h = k.rectangle ? 6 : 4;
        c.stages[i] = Stage(k.op, Pattern(target, GL_RGBA8, w, h, 1, n + 3), p);
        ShaderStage& s = c.stages[i];
        // The offset is added in the units of the coordinates: texels for a rectangle, fractions
        // of the texture for 2D. The first entry is thus 0.6 * 3 = 1.8 texels in one case and 0.6
        // * 0.4 = 0.24, or about one of 4 texels, in the other.
        const float size = k.rectangle ? 3.0f : 0.4f; // offsets of a few texels
        const float m[4] = {0.6f * size, -0.2f * size, 0.3f * size, 0.5f * size};
        std::copy(m, m + 4, s.offsetMatrix);
        // Set for every case but read only by the scaling operations. A magnitude of 0.5 gives 1.5
        // * 0.5 - 0.2 = 0.55, while 0 gives -0.2 and 1 gives 1.3, so the factor can pass both ends
        // of [0, 1].
        s.offsetScale = 1.5f;
        s.offsetBias = -0.2f;
        c.coords[i] = k.rectangle ? SweepTexels(w, h, k.projective) : Sweep(k.projective);
        ExpectResults(c);
    }
}

// Each case looks up one texture with the coordinates and uses its result, instead of coordinates
// of its own, to look up a second one. That is why the dependent stage is given no coordinates.
TEST_F(ShaderRender, DependentLookupsReadThePreviousResult) {
    const struct {
        GLenum op, previousFormat, target;
        int mapping; // 0 none
    } kCases[] = {
        {GL_DEPENDENT_AR_TEXTURE_2D_NV, GL_RGBA8, GL_TEXTURE_2D, 0},
        {GL_DEPENDENT_GB_TEXTURE_2D_NV, GL_RGB8, GL_TEXTURE_2D, 0},
        {GL_DEPENDENT_AR_TEXTURE_2D_NV, GL_ALPHA8, GL_TEXTURE_2D, 0},
        {GL_DEPENDENT_HILO_TEXTURE_2D_NV, GL_HILO16_NV, GL_TEXTURE_2D, 0},
        {GL_DEPENDENT_HILO_TEXTURE_2D_NV, GL_HILO8_NV, GL_TEXTURE_2D, 0},
        {GL_DEPENDENT_RGB_TEXTURE_3D_NV, GL_RGBA8, GL_TEXTURE_3D, 0},
        {GL_DEPENDENT_RGB_TEXTURE_3D_NV, GL_LUMINANCE8, GL_TEXTURE_3D, 0},
        {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, GL_SIGNED_RGB8_NV, GL_TEXTURE_CUBE_MAP_ARB, 0},
        {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, GL_RGB8, GL_TEXTURE_CUBE_MAP_ARB, 0},
        {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, GL_SIGNED_RGBA8_NV, GL_TEXTURE_CUBE_MAP_ARB, 0},
        {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV,
         GL_TEXTURE_CUBE_MAP_ARB, 0},
    };
    int n = 0;
    for (const auto& k : kCases) {
        ShaderCase c;
        // The stage always comes after its previous unit and never passes unit 3, since the last
        // term is at most 2 - p. The first cases give 0 then 1, 1 then 3, 2 then 3, and the fifth
        // gives 1 then 2.
        const int p = n % 3, i = p + 1 + n % (3 - p);
        ++n;
        c.name =
            "dependent 0x" + std::to_string(k.op) + " on 0x" + std::to_string(k.previousFormat);
        c.stages[p] = Stage(GL_TEXTURE_2D, Tex2D(k.previousFormat, n));
        c.coords[p] = Sweep();
        // Cube faces are square, so one size serves as width and height for every target; only the
        // 3D texture has a depth above 1.
        const int w = k.target == GL_TEXTURE_CUBE_MAP_ARB ? 2 : 4;
        c.stages[i] = Stage(
            k.op, Pattern(k.target, GL_SIGNED_RGBA8_NV, w, w, k.target == GL_TEXTURE_3D ? 3 : 1, n),
            p);
        ExpectResults(c);
    }
}

// The dot products with each kind of previous result and mapping, and the stages built on
// them.
TEST_F(ShaderRender, DotProductsRemapThePreviousResult) {
    const struct {
        GLenum format, mapping;
    } kInputs[] = {
        {GL_RGBA8, GL_UNSIGNED_IDENTITY_NV},
        {GL_RGB8, GL_EXPAND_NORMAL_NV},
        {GL_RGBA8, GL_FORCE_BLUE_TO_ONE_NV},
        {GL_LUMINANCE8, GL_FORCE_BLUE_TO_ONE_NV},
        {GL_SIGNED_RGB8_NV, GL_FORCE_BLUE_TO_ONE_NV}, // signed: the mapping does not apply
        {GL_HILO8_NV, GL_FORCE_BLUE_TO_ONE_NV},       // nor to HILO
        {GL_SIGNED_HILO8_NV, GL_EXPAND_NORMAL_NV},
        {GL_SIGNED_RGBA8_NV, GL_EXPAND_NORMAL_NV}, // signed: the mapping does not apply
        {GL_SIGNED_LUMINANCE8_NV, GL_UNSIGNED_IDENTITY_NV},
        {GL_HILO16_NV, GL_UNSIGNED_IDENTITY_NV},
        {GL_SIGNED_HILO16_NV, GL_UNSIGNED_IDENTITY_NV},
    };
    // A 2D lookup needs two dot products, one for s and one for t, while the other two operations
    // need just their own. This decides how many stages are set up below.
    const GLenum kUsers[] = {GL_DOT_PRODUCT_TEXTURE_2D_NV, GL_DOT_PRODUCT_PASS_THROUGH_NV,
                             GL_DOT_PRODUCT_TEXTURE_1D_NV};
    int n = 0;
    for (const auto& in : kInputs) {
        for (GLenum user : kUsers) {
            ShaderCase c;
            ++n;
            c.name = "dot product of 0x" + std::to_string(in.format) + ", mapping 0x" +
                     std::to_string(in.mapping) + ", into 0x" + std::to_string(user);
            c.stages[0] = Stage(GL_TEXTURE_2D, Tex2D(in.format, n));
            c.coords[0] = Sweep();
            // The 2D lookup sits on unit 2 because unit 1 has to supply its first dot product.
            // Since n grows by one per user and there are three users, the pass-through always
            // gets 1 + 2 = 3 and the 1D lookup 1 + 0 = 1. Adding a user changes that pattern.
            const int i = user == GL_DOT_PRODUCT_TEXTURE_2D_NV ? 2 : 1 + n % 3;
            if (user == GL_DOT_PRODUCT_TEXTURE_2D_NV) {
                c.stages[1] = Stage(GL_DOT_PRODUCT_NV, {}, 0);
                // The mapping belongs to the stage that reads the previous result, not to the
                // texture, so each dot product of the pair needs it.
                c.stages[1].mapping = in.mapping;
                c.coords[1] = DotCoords(0.3f, 0.2f, 0.1f);
            }
            const GLenum target =
                user == GL_DOT_PRODUCT_TEXTURE_1D_NV ? GL_TEXTURE_1D : GL_TEXTURE_2D;
            // Previous is 0 here even on unit 2 or 3: every dot product reads the lookup on unit
            // 0, not the stage before it. The pass-through gets a 2D texture as well, though it
            // does not look it up.
            c.stages[i] =
                Stage(user, Pattern(target, GL_RGBA8, 4, target == GL_TEXTURE_1D ? 1 : 4, 1, n), 0);
            c.stages[i].mapping = in.mapping;
            c.coords[i] = DotCoords(0.4f, 0.1f, 0.3f);
            ExpectResults(c);
        }
    }
}

// Three consecutive dot products of the same normal map, on units 1, 2 and 3, form a vector, and
// the last stage looks it up directly or reflects an eye vector about it first.
TEST_F(ShaderRender, DotProductCubeMapsAndTheThreeDTexture) {
    const struct {
        GLenum last, middle;
    } kCases[] = {
        {GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, GL_DOT_PRODUCT_NV},
        {GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, GL_DOT_PRODUCT_NV},
        {GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, GL_DOT_PRODUCT_NV},
        {GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV},
        {GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV},
        {GL_DOT_PRODUCT_TEXTURE_3D_NV, GL_DOT_PRODUCT_NV},
    };
    int n = 0;
    for (const auto& k : kCases) {
        ShaderCase c;
        ++n;
        c.name = "0x" + std::to_string(k.middle) + " then 0x" + std::to_string(k.last);
        // A normal map on unit 0; three dot products of it make the normal.
        c.stages[0] = Stage(GL_TEXTURE_2D, Tex2D(n % 2 ? GL_SIGNED_RGB8_NV : GL_RGB8, n));
        c.coords[0] = Sweep();
        // Must follow the same parity as the normal map's format. The signed map already holds
        // negative components, while the unsigned one has to be expanded from [0, 1] to [-1, 1],
        // which turns 0.25 into -0.5.
        const GLenum mapping = n % 2 ? GL_UNSIGNED_IDENTITY_NV : GL_EXPAND_NORMAL_NV;
        c.stages[1] = Stage(GL_DOT_PRODUCT_NV, {}, 0);
        // The q values of the three stages together are the eye of the reflection that takes it
        // from the coordinates, (0.4, -0.6, 0.7) at the first corner.
        c.coords[1] = DotCoords(0.9f, 0.2f, -0.3f, 0.4f);
        const GLenum middleTarget = GL_TEXTURE_CUBE_MAP_ARB;
        // A plain dot product looks nothing up and gets an empty texture. The diffuse operation
        // reads a cube map with the whole normal, including the dot product of unit 3, so its
        // result depends on a later stage.
        c.stages[2] =
            Stage(k.middle,
                  k.middle == GL_DOT_PRODUCT_NV ? ShaderTexture{}
                                                : Pattern(middleTarget, GL_RGBA8, 2, 2, 1, n + 1),
                  0);
        c.coords[2] = DotCoords(-0.2f, 0.8f, 0.4f, -0.6f);
        const GLenum target =
            k.last == GL_DOT_PRODUCT_TEXTURE_3D_NV ? GL_TEXTURE_3D : GL_TEXTURE_CUBE_MAP_ARB;
        c.stages[3] = Stage(k.last, Pattern(target, GL_SIGNED_RGBA8_NV, 2, 2, 2, n + 2), 0);
        c.coords[3] = DotCoords(0.1f, -0.3f, 0.9f, 0.7f);
        // Replaces the coordinates set above and so has to come after them. All three stages then
        // compute the same dot product, and the lookup moves along the diagonal of the 3D texture.
        if (k.last == GL_DOT_PRODUCT_TEXTURE_3D_NV) // coordinates inside the texture
            c.coords[1] = c.coords[2] = c.coords[3] = DotCoords(0.5f, 0.3f, 0.2f);
        // Given to every case, but only the constant-eye reflection reads it.
        const float eye[3] = {0.3f, -0.5f, -0.8f};
        std::copy(eye, eye + 3, c.stages[3].constEye);
        // Done last because building a stage resets its mapping; all three dot products must read
        // the normal map in the same way.
        for (int i = 1; i < 4; ++i)
            c.stages[i].mapping = mapping;
        ExpectResults(c);
    }
}

// The first operation replaces the depth by the quotient of two dot products and the affine one by
// a single dot product. A fragment whose new depth is outside the depth range is rejected. The
// second and fourth cases have near above far, so the range must be taken as the values between
// the two.
TEST_F(ShaderRender, DepthReplaceWritesTheDepthOrRejects) {
    const struct {
        GLenum op;
        float nearValue, farValue;
    } kCases[] = {
        {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, 0, 1},
        {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, 0.8f, 0.2f},
        {GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, 0.1f, 0.9f},
        {GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, 0.7f, 0.3f},
    };
    int n = 0;
    for (const auto& k : kCases) {
        ShaderCase c;
        ++n;
        c.name = "0x" + std::to_string(k.op) + " in [" + std::to_string(k.nearValue) + ", " +
                 std::to_string(k.farValue) + "]";
        c.nearValue = k.nearValue;
        c.farValue = k.farValue;
        c.stages[0] = Stage(GL_TEXTURE_2D, Tex2D(GL_HILO16_NV, n));
        c.coords[0] = Sweep();
        // The quotient needs the stage before it as its numerator, so it sits on unit 2 with a
        // plain dot product on unit 1. The affine form needs only itself and moves up to unit 1.
        const int i = k.op == GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV ? 1 : 2;
        if (i == 2) {
            c.stages[1] = Stage(GL_DOT_PRODUCT_NV, {}, 0);
            c.coords[1] = DotCoords(0.3f, 0.2f, 0.3f); // dotP, about 0.3 to 1
        }
        // With dotP at 0.3 and dotC at 1.6 the depth is about 0.19, which passes in [0, 1] but not
        // between 0.2 and 0.8. With 0.6 and 1.2 it is 0.5, which passes in both.
        c.stages[i] = Stage(k.op, {}, 0);
        c.coords[i] = k.op == GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV
                          ? DotCoords(0.2f, 0.3f, 0.3f)
                          : DotCoords(0.4f, 0.3f, 0.9f); // dotC, about 0.9 to 1.6
        // A colour to show which fragments survive.
        c.stages[3] = Stage(GL_TEXTURE_2D, Tex2D(GL_RGBA8, n + 4));
        c.coords[3] = Sweep();
        ExpectResults(c);
    }
}

// The combiners-off program: every GL 1.1 function on every base format, the results of
// signed formats included.
TEST_F(ShaderRender, TextureEnvironmentAppliesToTheResults) {
    const GLenum kModes[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD, GL_NONE};
    const GLenum kFormats[] = {GL_RGBA8,
                               GL_RGB8,
                               GL_ALPHA8,
                               GL_LUMINANCE8,
                               GL_LUMINANCE8_ALPHA8,
                               GL_INTENSITY8,
                               GL_SIGNED_RGBA8_NV,
                               GL_SIGNED_INTENSITY8_NV,
                               GL_DSDT8_MAG8_INTENSITY8_NV,
                               GL_HILO16_NV};
    int n = 0;
    for (GLenum mode : kModes) {
        for (GLenum format : kFormats) {
            ShaderCase c;
            ++n;
            c.name = "environment 0x" + std::to_string(mode) + " on 0x" + std::to_string(format);
            // Unit and fog both follow n modulo 4, so each unit is always paired with the same
            // fog: unit 0 with none, unit 1 with GL_LINEAR, and so on. Over the sixty combinations
            // every unit and fog gets its turn.
            const int u = n % kShaderUnits;
            c.stages[u] = Stage(GL_TEXTURE_2D, Tex2D(format, n));
            c.coords[u] = Sweep();
            // A second unit modulates by a pass-through colour, a third does nothing.
            const int v = (u + 1) % kShaderUnits;
            c.stages[v] = Stage(GL_PASS_THROUGH_NV);
            // These planes stay inside [0, 1] over the whole quad, s between 0.6 and 0.9 for
            // example, so no clamping interferes with the modulation.
            c.coords[v] = {{0.9f, 0.5f, 0.7f, 0.8f}, {-0.3f, 0.4f, 0, 0.2f}, {0, -0.4f, 0.3f, 0}};
            GLenum modes[kShaderUnits] = {GL_MODULATE, GL_MODULATE, GL_MODULATE, GL_MODULATE};
            // The units without an operation keep GL_MODULATE; only the unit with the format being
            // tried changes its function.
            modes[u] = mode;
            const GLenum fogs[] = {0, GL_LINEAR, GL_EXP, GL_EXP2};
            c.fog = fogs[n % 4];
            ExpectEnvironment(c, modes, n % 3 == 0);
        }
    }
}

// TEXTURE_SHADER_NV off: each storage looked up conventionally, read by the combiners as the
// application's values and taken by every texture environment function, beside a signed cube
// map and a host-stored 1D texture on other units.
TEST_F(ShaderRender, ShadersOffLookupsReadTheApplicationsValues) {
    const GLenum kFormats[] = {GL_RGBA8,
                               GL_ALPHA8,
                               GL_SIGNED_RGBA8_NV,
                               GL_SIGNED_RGB8_UNSIGNED_ALPHA8_NV,
                               GL_SIGNED_ALPHA8_NV,
                               GL_SIGNED_LUMINANCE8_NV,
                               GL_SIGNED_LUMINANCE8_ALPHA8_NV,
                               GL_SIGNED_INTENSITY8_NV,
                               GL_HILO16_NV,
                               GL_SIGNED_HILO16_NV,
                               GL_DSDT8_NV,
                               GL_DSDT8_MAG8_NV,
                               GL_DSDT8_MAG8_INTENSITY8_NV};
    const GLenum kModes[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD, GL_NONE};
    int n = 0;
    for (GLenum format : kFormats) {
        ShaderCase c;
        c.conventional = true;
        // Three different units for any n, and the fourth keeps its defaults. They are chosen
        // before the counter is raised, while seeds and fog below use the raised value.
        const int u = n % kShaderUnits, cube = (u + 1) % kShaderUnits,
                  line = (u + 2) % kShaderUnits;
        ++n;
        c.name =
            "shaders off, format 0x" + std::to_string(format) + " on unit " + std::to_string(u);
        c.stages[u] = Stage(GL_TEXTURE_2D, Tex2D(format, n));
        c.coords[u] = Sweep(true);
        c.stages[cube] =
            Stage(GL_TEXTURE_CUBE_MAP_ARB,
                  Pattern(GL_TEXTURE_CUBE_MAP_ARB, GL_SIGNED_RGB8_NV, 2, 2, 1, n + 20));
        c.coords[cube] = Directions();
        // The seeds are kept apart: with 13 formats, n is 1 to 13, the cube map takes 21 to 33 and
        // this texture 41 to 53.
        c.stages[line] = Stage(GL_TEXTURE_1D, Pattern(GL_TEXTURE_1D, GL_RGBA8, 4, 1, 1, n + 40));
        c.coords[line] = Sweep();
        ExpectResults(c);
        for (GLenum mode : kModes) {
            GLenum modes[kShaderUnits] = {GL_MODULATE, GL_MODULATE, GL_MODULATE, GL_MODULATE};
            modes[u] = mode;
            // The modulo is 5, not 6, which leaves out the final GL_NONE, so the cube map always
            // takes part in the environment. For the first format n is 1 and the function is
            // GL_DECAL. It stays the same over all modes of one format.
            modes[cube] = kModes[(n + 1) % 5];
            // A copy for each mode, so that the suffix is added to the plain name and not to that
            // of the mode before.
            ShaderCase e = c;
            e.name += ", environment 0x" + std::to_string(mode);
            const GLenum fogs[] = {0, GL_LINEAR, GL_EXP, GL_EXP2};
            e.fog = fogs[n % 4];
            ExpectEnvironment(e, modes, n % 3 == 0);
        }
        // One failing format is enough to look into; stopping here keeps the remaining formats
        // from flooding the log.
        if (HasFailure())
            break;
    }
}

// Seeded configurations of every kind the rules allow, drawn and compared with the reference.
TEST_F(ShaderRender, SeededConfigurationsMatchTheReference) {
    HostTargets host;
    // Tells the generator which targets it may use, so that no seed asks for a texture this host
    // lacks.
    host.rectangle =
        HasExtension("GL_ARB_texture_rectangle") || HasExtension("GL_NV_texture_rectangle");
    host.threeD = true; // GL 1.2
    // Counting the cases actually drawn, and not assuming 100, keeps the lower bound after the
    // loop in proportion when a failure ends it early.
    int compared = 0, cases = 0;
    std::set<GLenum> operations;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        // The bytes stay in a named vector because the choices are handed only a pointer and a
        // size. The seed in the case's name is all that is needed to build a failing case again.
        const std::vector<uint8_t> bytes = fuzz::SeedBytes(seed);
        fuzz::Choices choices(bytes.data(), bytes.size());
        ShaderCase c = GenerateShaderCase(choices, host);
        c.name = "seed " + std::to_string(seed);
        // Collects the operations of all four stages, unused ones included, so GL_NONE can count
        // as one of the operations checked after the loop. If a failure ends the loop early, that
        // check may fail as well.
        for (const ShaderStage& st : c.stages)
            operations.insert(st.operation);
        compared += ExpectResults(c, 2.0f, false);
        ++cases;
        if (HasFailure())
            break;
    }
    // Most pixels say something: few lookups land on an edge.
    EXPECT_GE(compared, cases * kShaderUnits * kSize * kSize / 2);
    // And they reach nearly every operation (the rarest chains are the tables' above).
    EXPECT_GE(operations.size(), 30u);
}

// Whatever the key, the program is one the host takes: every operation on every unit over
// every storage, after stages of every storage, with the combiners and without.
TEST(ShaderPrograms, TheHostTakesEveryOperationOnEveryUnit) {
    // This test draws nothing and does not use the fixture, so it makes its own context, which has
    // to exist before the extension and the programs are asked for.
    GLContext context;
    ASSERT_TRUE(context.ok()) << context.why();
    auto proc = [](const char* name) {
        return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
    };
    auto gen = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(proc("glGenProgramsARB"));
    auto bind = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(proc("glBindProgramARB"));
    auto string = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(proc("glProgramStringARB"));
    auto del = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(proc("glDeleteProgramsARB"));
    const bool rect = ShaderRender::HasExtension("GL_ARB_texture_rectangle");
    using nvgl::ts::Op;
    using nvgl::ts::Storage;
    int refused = 0;
    // Runs through the numeric values of the enumerations, so an operation or storage placed after
    // the named last one would not be covered until the bound is moved.
    for (int op = 0; op <= int(Op::Texture3D); ++op) {
        for (int storage = 0; storage <= int(Storage::DsdtMagIntensity); ++storage) {
            for (int unit = 0; unit < kShaderUnits; ++unit) {
                nvgl::ts::ProgramKey shader;
                shader.enabled = true;
                // Gives the later units something to read, with a storage that varies: op 3,
                // storage 4 and unit 2 give (3 + 2 + 4) % 7 = 2. When unit is 0 the stage under
                // test overwrites this operation and storage below.
                shader.stages[0].op = Op::Texture2D;
                shader.stages[0].storage = Storage((op + unit + storage) % 7);
                shader.stages[0].signedMask = uint8_t(op % 16);
                // Fills the units between the lookup and the stage under test, so that an
                // operation built on earlier dot products finds them: two for unit 3, one for unit
                // 2, none below that.
                for (int i = 1; i < unit; ++i)
                    shader.stages[i].op = Op::DotProduct;
                nvgl::ts::StageKey& s = shader.stages[unit];
                s.op = Op(op);
                s.storage = Storage(storage);
                // The masks and modes are derived from the loop counters to vary the keys without
                // adding more loops. Modulo 16 covers four bits, one for each component or
                // coordinate.
                s.signedMask = uint8_t((op + storage) % 16);
                s.base = nvgl::ts::BaseFormat(storage % 6);
                s.cullModes = uint8_t(op % 16);
                s.expandNormal = unit % 2 == 1;
                s.forceBlueToOne = unit == 2;
                s.envMode = nvgl::ts::EnvMode(op % 6);
                // Gives an operation that also needs the following unit's dot product a stage to
                // take it from. The last unit has no follower, and writing one would run past the
                // array.
                if (unit + 1 < kShaderUnits)
                    shader.stages[unit + 1].op = Op::DotProductReflectCube;
                shader.colourSum = unit % 2 == 0;
                std::string text = "";
                for (int variant = 0; variant < 2; ++variant) {
                    nvgl::rc::ProgramKey key;
                    if (variant == 0) {
                        nvgl::rc::State rc = nvgl::rc::DefaultState();
                        // Puts the unit's texture register into the final combiner, so that the
                        // generated program has a use for the result of the stage under test.
                        nvgl::rc::SetFinalInput(rc, 8, GL_VARIABLE_D_NV,
                                                GL_TEXTURE0_ARB + GLenum(unit),
                                                GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                        const uint8_t targets[nvgl::rc::kMaxTextureRegisters] = {};
                        nvgl::rc::MakeKey(rc, targets, nvgl::rc::kFogExp2, &key, nullptr, 0,
                                          &shader);
                    } else {
                        nvgl::rc::MakeEnvironmentKey(shader, nvgl::rc::kFogLinear, &key);
                    }
                    text = nvgl::rc::GenerateProgram(key);
                    // Decided from the text itself, so no list of rectangle operations has to be
                    // kept here. Only this variant is skipped, and nothing has been created yet
                    // that would need deleting.
                    if (!rect && text.find("RECT") != std::string::npos)
                        continue;
                    GLuint program = 0;
                    gen(1, &program);
                    bind(GL_FRAGMENT_PROGRAM_ARB, program);
                    // The length is passed explicitly, as the call does not look for a terminating
                    // zero.
                    string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           GLsizei(text.size()), text.data());
                    GLint errorAt = -1;
                    // The position is -1 when the string was accepted and otherwise the offset of
                    // the error. The loop after it clears the GL errors a refused string raises,
                    // so they do not linger into the next program.
                    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
                    while (glGetError() != GL_NO_ERROR) {
                    }
                    // The counter goes up only for a refused program, because the second operand
                    // is not evaluated otherwise. All refusals are counted but only the first four
                    // are printed with their text, and the check at the end reports the total.
                    if (errorAt != -1 && refused++ < 4) {
                        ADD_FAILURE() << "op " << op << ", storage " << storage << ", unit " << unit
                                      << ": refused at " << errorAt << ": "
                                      << glGetString(GL_PROGRAM_ERROR_STRING_ARB) << "\n"
                                      << text;
                    }
                    // Deleting the bound program also unbinds it, so each round starts from a
                    // fresh one.
                    del(1, &program);
                }
            }
        }
    }
    EXPECT_EQ(refused, 0);
}

} // namespace
} // namespace nvgl_test
