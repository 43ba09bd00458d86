// The vertex attribute evaluator maps on the host: maps defined and queried through the port,
// evaluated points, grids and meshes drawn by a program that shows v[n], lists that keep the
// evaluations, and the host's own evaluators left alone outside vertex program mode.
#include "fake_core.h"
#include "glx_fixture.h"
#include "nvgl/vertex_program/state.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace nvgl_vp_test {
namespace {

using nvgl::vp::Current;

// The Bernstein form written out, independent of the port's construction.
double Bernstein(int n, int i, double t) {
    // The running product is the binomial coefficient: after step k it equals C(n - i + k, k), so
    // the division leaves no remainder. For n = 3 and i = 2 it goes 1, 2, then 2 * 3 / 2 = 3.
    double c = 1;
    for (int k = 1; k <= i; ++k)
        c = c * (n - i + k) / k;
    // pow(0, 0) is 1, so t = 0 gives the first control point and t = 1 the last. The exponents are
    // whole numbers, so a t outside [0, 1] works too, which the tests rely on.
    return c * std::pow(t, i) * std::pow(1 - t, n - i);
}

// The reference curve the drawn values are compared with. Its order is the degree plus one, and t
// is already normalized: callers map u from the domain to [0, 1] themselves.
struct Curve {
    int order;
    std::vector<float> points; // order x 4
    void At(double t, float out[4]) const {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int i = 0; i < order; ++i)
                sum += Bernstein(order - 1, i, t) * points[size_t(i) * 4 + size_t(c)];
            out[c] = static_cast<float>(sum);
        }
    }
};

// Compares component by component with an absolute tolerance. The test is written as a negated <=
// so that a NaN on either side counts as a mismatch; a tolerance of 0 asks for equality.
bool Close(const float a[4], const float b[4], float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c) {
        if (!(std::fabs(a[c] - b[c]) <= tolerance))
            return false;
    }
    return true;
}

std::string Text(const float v[4]) {
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
           ", " + std::to_string(v[3]) + ")";
}

// One program object serves a whole test: v[0] places the vertex and the register under test goes
// out as TEX0, to be read back from the pixel. Maps and grids are given to the port by direct
// calls, so where the host needs the same state the test sets it there as well. A pixel left
// undrawn after a clear reads -7 in x, which the tests use to tell drawn from undrawn.
class Evaluators : public GlxTest {
  protected:
    void SetUp() override {
        GlxTest::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be noticed here before a program is created without a usable context.
        if (HasFatalFailure() || IsSkipped())
            return;
        program_ = NewBoundProgram();
        Show(6);
    }

    // Reloads the same program object with another source register, so the binding made in SetUp
    // still holds.
    void Show(int reg) {
        Load(program_,
             "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], v[" + std::to_string(reg) + "];\nEND");
    }

    // Attribute 0's 1D map: u = k puts the vertex on pixel (k, row), for u in [0, 63].
    void RowMap(int row) {
        // Two control points make a straight line, so with the domain 0 to kSize - 1 each step of
        // 1 in u moves one pixel to the right.
        const float p[8] = {Ndc(0), Ndc(row), 0, 1, Ndc(kSize - 1), Ndc(row), 0, 1};
        ASSERT_TRUE(nvgl::vp::Map1(Current(), GL_MAP1_VERTEX_ATTRIB0_4_NV, 0, kSize - 1, 4, 2, p));
        Enable(GL_MAP1_VERTEX_ATTRIB0_4_NV, true);
    }

    // Attribute 0's 2D map: (u, v) = (i, j) puts the vertex on pixel (i, j).
    void PlaneMap() {
        // The first two points share u = 0 and differ in v, so a step in u skips two points:
        // ustride 8, vstride 4.
        const double p[16] = {Ndc(0),         Ndc(0), 0, 1, Ndc(0),         Ndc(kSize - 1), 0, 1,
                              Ndc(kSize - 1), Ndc(0), 0, 1, Ndc(kSize - 1), Ndc(kSize - 1), 0, 1};
        ASSERT_TRUE(nvgl::vp::Map2(Current(), GL_MAP2_VERTEX_ATTRIB0_4_NV, 0, kSize - 1, 8, 2, 0,
                                   kSize - 1, 4, 2, p));
        Enable(GL_MAP2_VERTEX_ATTRIB0_4_NV, true);
    }

    void Pixel(int x, int y, float out[4]) { ReadPixel(x, y, out); }

    GLuint program_ = 0;
};

const Curve kCubic = {
    4, {0.1f, 0.9f, 0.3f, 1, 0.8f, -1.5f, 0.2f, 0.5f, -0.4f, 2.5f, 0.6f, 0, 0.7f, 0.2f, 1, 0.25f}};

TEST_F(Evaluators, EvalCoord1FeedsEveryRegisterFromItsMap) {
    // Registers the program reads through generic attributes, the aliased conventional ones
    // (normal, colour, secondary colour, fog, texture coordinates) and an unaliased one.
    const int registers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
    const double u1 = 2, u2 = 10; // the map's domain; evaluated over a wider range
    for (int reg : registers) {
        SCOPED_TRACE(reg);
        Show(reg);
        // Each register also draws on the row of its own number, so a result cannot be mistaken
        // for one left by an earlier register.
        glClear(GL_COLOR_BUFFER_BIT);
        RowMap(reg);
        // Register 3 gets a straight line whose end points lie in [0, 1], so all values inside the
        // domain do too. The cubic would not do over the full range: at u = 0 its y is about 4.1.
        const Curve& curve =
            reg == 3 ? Curve{2, {0.25f, 0.5f, 0.75f, 1, 1, 0, 0.5f, 0.25f}} : kCubic;
        // The sixteen 1D targets are numbered consecutively, so the register number is the offset
        // from attribute 0's.
        const GLenum target = GL_MAP1_VERTEX_ATTRIB0_4_NV + GLenum(reg);
        ASSERT_TRUE(nvgl::vp::Map1(Current(), target, u1, u2, 4, curve.order, curve.points.data()));
        Enable(target, true);
        ASSERT_TRUE(Prepare());
        glBegin(GL_POINTS);
        // k is the column through attribute 0's map, whose domain is 0 to 63, and at the same time
        // the u of the tested map, whose domain is 2 to 10. Both maps are evaluated by the one
        // call.
        for (int k = 0; k <= 12; ++k) {
            if (reg == 3 && (k < 2 || k > 10))
                continue; // colour: only inside, where it stays in [0, 1]
            ASSERT_TRUE(nvgl::vp::EvalCoord(Current(), 1, k, 0));
        }
        glEnd();
        for (int k = 0; k <= 12; ++k) {
            if (reg == 3 && (k < 2 || k > 10))
                continue;
            float got[4], want[4];
            Pixel(k, reg, got);
            // u = 4 gives t = 0.25. u = 0 and u = 12 give -0.25 and 1.25: outside the domain the
            // polynomial is expected to go on, not to stop at the end points.
            curve.At((k - u1) / (u2 - u1), want);
            EXPECT_TRUE(Close(got, want, 1e-4f))
                << "u " << k << ": " << Text(got) << " vs " << Text(want);
        }
        // Turned off so that the next register is fed by its own map alone; attribute 0's map
        // stays on and is redefined by RowMap.
        Enable(target, false);
    }
    // Errors can surface in two places: those raised through the tests' core and those the host
    // itself records. Both must be empty.
    EXPECT_TRUE(fake_core::TakeErrors().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Evaluators, GridsAndMeshesOfBothDimensions) {
    // v[6] from a 2D map of orders 3 x 2 with strides wider than a point.
    const int uorder = 3, vorder = 2, ustride = 11, vstride = 5;
    // Filled with 99 so that a wrong stride shows. Each row of 11 floats holds points at 0 to 3
    // and 5 to 8; slots 4, 9 and 10 keep the filler.
    std::vector<float> points(size_t(uorder) * ustride, 99.0f);
    float control[3][2][4];
    for (int i = 0; i < uorder; ++i)
        for (int j = 0; j < vorder; ++j)
            for (int c = 0; c < 4; ++c) {
                control[i][j][c] =
                    0.1f * float(i + 1) * float(c + 1) - 0.3f * float(j) + 0.05f * float(c);
                // For i = 2, j = 1, c = 3 this is 22 + 5 + 3 = 30. The packed copy in control is
                // what the reference surface reads.
                points[size_t(i * ustride + j * vstride + c)] = control[i][j][c];
            }
    // The tensor product of the two Bernstein bases, with s and t normalized; i goes with u and j
    // with v, as in the strides.
    auto surface = [&](double s, double t, float out[4]) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int i = 0; i < uorder; ++i)
                for (int j = 0; j < vorder; ++j)
                    sum += Bernstein(uorder - 1, i, s) * Bernstein(vorder - 1, j, t) *
                           control[i][j][c];
            out[c] = float(sum);
        }
    };
    PlaneMap();
    // The domain is 0 to 8 both ways, while attribute 0's map spans the frame. Cases that draw
    // past pixel 8 therefore check this map beyond its domain as well.
    ASSERT_TRUE(nvgl::vp::Map2(Current(), GL_MAP2_VERTEX_ATTRIB6_4_NV, 0, 8, ustride, uorder, 0, 8,
                               vstride, vorder, points.data()));
    Enable(GL_MAP2_VERTEX_ATTRIB6_4_NV, true);

    struct Case {
        const char* what;
        std::function<void()> draw;
        int x0, x1, y0, y1; // pixels drawn
    };
    const Case cases[] = {
        {"EvalMesh2 points",
         [&] {
             // The grid is set twice because the port keeps its own copy, which its EvalMesh and
             // EvalPoint read. Eight segments over 0 to 8 put grid point i at u = i, so grid
             // indices are pixel coordinates.
             glMapGrid2f(8, 0, 8, 8, 0, 8);
             nvgl::vp::MapGrid(Current(), 2, 8, 0, 8, 8, 0, 8);
             nvgl::vp::EvalMesh(Current(), 2, GL_POINT, 0, 8, 0, 8);
         },
         0, 8, 0, 8},
        {"EvalPoint2 on a finer grid, inside glBegin",
         [&] {
             // More segments over a wider domain, but the spacing is still 1, so EvalPoint(i, j)
             // lands on pixel (i, j). Index 16 is the last grid point in u.
             glMapGrid2d(16, 0, 16, 32, 0, 32);
             nvgl::vp::MapGrid(Current(), 2, 16, 0, 16, 32, 0, 32);
             glBegin(GL_POINTS);
             for (int j = 20; j <= 24; ++j)
                 for (int i = 10; i <= 16; ++i)
                     nvgl::vp::EvalPoint(Current(), 2, i, j);
             glEnd();
         },
         10, 16, 20, 24},
        {"EvalCoord2 inside glBegin",
         [&] {
             glBegin(GL_POINTS);
             for (int j = 40; j <= 42; ++j)
                 for (int i = 30; i <= 33; ++i)
                     nvgl::vp::EvalCoord(Current(), 2, i, j);
             glEnd();
         },
         30, 33, 40, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(Prepare());
        c.draw();
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x) {
                float got[4], want[4];
                Pixel(x, y, got);
                // Dividing by 8 normalizes to the domain of v[6]'s map. Pixel (33, 42) gives s =
                // 4.125 and t = 5.25, far outside it, where the polynomial still has to match.
                surface(x / 8.0, y / 8.0, want);
                EXPECT_TRUE(Close(got, want, 1e-4f))
                    << x << ", " << y << ": " << Text(got) << " vs " << Text(want);
            }
        // The pixel diagonally past the last corner must still hold the clear value, so a mesh or
        // loop that ran one step too far both ways would be caught.
        float outside[4];
        Pixel(c.x1 + 1, c.y1 + 1, outside);
        EXPECT_EQ(outside[0], -7);
    }

    // A filled mesh of one quad over the whole frame, v[6] linear in u: every pixel centre.
    const float linear[16] = {-1, 0, 0.5f, 1, -1, 0, 0.5f, 1, 3, 1, 0.5f, 0, 3, 1, 0.5f, 0};
    // Each point is repeated for both ends of v, so the value depends on u alone: x runs from -1
    // to 3 over the domain.
    ASSERT_TRUE(nvgl::vp::Map2(Current(), GL_MAP2_VERTEX_ATTRIB6_4_NV, 0, kSize - 1, 8, 2, 0,
                               kSize - 1, 4, 2, linear));
    glClear(GL_COLOR_BUFFER_BIT);
    // One segment from -0.5 to 63.5 puts the quad's corners half a pixel outside the outermost
    // pixel centres. With 0 to 63 those centres would lie on the quad's edge, where coverage is a
    // matter of fill rules.
    glMapGrid2f(1, -0.5f, kSize - 0.5f, 1, -0.5f, kSize - 0.5f);
    nvgl::vp::MapGrid(Current(), 2, 1, -0.5, kSize - 0.5, 1, -0.5, kSize - 0.5);
    ASSERT_TRUE(Prepare());
    ASSERT_TRUE(nvgl::vp::EvalMesh(Current(), 2, GL_FILL, 0, 1, 0, 1));
    for (int x : {0, 17, 40, 63})
        for (int y : {0, 31, 63}) {
            float got[4];
            Pixel(x, y, got);
            // The interpolated value at a pixel's centre is that of u = x, so x = 63 gives s = 1
            // and (3, 1, 0.5, 0), although the vertices themselves were evaluated slightly outside
            // the domain.
            const float s = x / float(kSize - 1);
            const float want[4] = {-1 + 4 * s, s, 0.5f, 1 - s};
            EXPECT_TRUE(Close(got, want, 1e-4f)) << x << ", " << y << ": " << Text(got);
        }

    // The 1D meshes: points and a line strip along row 50.
    Show(6);
    // The 2D maps stay enabled from the cases above; the dimension of the call picks which maps
    // are evaluated.
    RowMap(50);
    ASSERT_TRUE(nvgl::vp::Map1(Current(), GL_MAP1_VERTEX_ATTRIB6_4_NV, 0, kSize - 1, 4,
                               kCubic.order, kCubic.points.data()));
    Enable(GL_MAP1_VERTEX_ATTRIB6_4_NV, true);
    for (GLenum mode : {GLenum(GL_POINT), GLenum(GL_LINE)}) {
        SCOPED_TRACE(mode);
        glClear(GL_COLOR_BUFFER_BIT);
        glMapGrid1f(kSize - 1, 0, kSize - 1);
        nvgl::vp::MapGrid(Current(), 1, kSize - 1, 0, kSize - 1, 1, 0, 1);
        // Values the curve does not give, set as the current v[6]: evaluation must feed the
        // vertices without altering the current attribute, which is compared exactly after the
        // mesh.
        const float current[4] = {9, 8, 7, 6};
        nv_.VertexAttrib4fv(6, current);
        ASSERT_TRUE(Prepare());
        ASSERT_TRUE(nvgl::vp::EvalMesh(Current(), 1, mode, 5, 20, 0, 0));
        float after[4];
        nv_.GetVertexAttribfv(6, GL_CURRENT_ATTRIB_NV, after);
        EXPECT_TRUE(Close(after, current, 0))
            << "the mesh changed the current value: " << Text(after);
        // The mesh runs from 5 to 20, but its two ends are left out: a line strip need not produce
        // the fragment at its last vertex.
        for (int k = 6; k < 20; ++k) {
            float got[4], want[4];
            Pixel(k, 50, got);
            kCubic.At(k / double(kSize - 1), want);
            // A point carries the evaluated value itself. A line's fragments are interpolated
            // between vertices, hence the wider tolerance.
            EXPECT_TRUE(Close(got, want, mode == GL_POINT ? 1e-4f : 2e-2f))
                << k << ": " << Text(got);
        }
        float outside[4];
        Pixel(30, 50, outside);
        EXPECT_EQ(outside[0], -7);
    }
    EXPECT_TRUE(fake_core::TakeErrors().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The grids glEvalPoint reads come back with the evaluator group of the attribute stack, as
// the host's own do, without asking the host.
TEST_F(Evaluators, GridsFollowTheAttributeStack) {
    // The grids live in this state and are read from it directly below, to be compared with what
    // the host answers for its own.
    nvgl::vp::State& s = Current();
    // The first two masks contain the evaluator group. GL_ENABLE_BIT does not, so under it the
    // changed grids must survive the pop.
    for (GLbitfield mask :
         {GLbitfield(GL_EVAL_BIT), GLbitfield(GL_ALL_ATTRIB_BITS), GLbitfield(GL_ENABLE_BIT)}) {
        SCOPED_TRACE(mask);
        glMapGrid1f(4, 1, 2);
        nvgl::vp::MapGrid(s, 1, 4, 1, 2, 1, 0, 1);
        glMapGrid2d(5, 0, 3, 6, -1, 1);
        nvgl::vp::MapGrid(s, 2, 5, 0, 3, 6, -1, 1);
        // Pushes, grid changes and pops are made on the host and on the port in the same order, so
        // the host's stack serves as the reference.
        glPushAttrib(mask);
        nvgl::vp::PushAttrib(s, mask);
        glMapGrid1f(9, 0, 8);
        nvgl::vp::MapGrid(s, 1, 9, 0, 8, 1, 0, 1);
        glMapGrid2d(7, 2, 4, 8, 3, 5);
        nvgl::vp::MapGrid(s, 2, 7, 2, 4, 8, 3, 5);
        glPopAttrib();
        nvgl::vp::PopAttrib(s);
        for (int d = 0; d < 2; ++d) {
            GLint n[2] = {};
            GLdouble domain[4] = {};
            // d is the dimension less one. The 1D queries return one count and two domain ends,
            // the 2D queries two counts and four ends, which sets the bounds of the loops below.
            glGetIntegerv(d == 0 ? GL_MAP1_GRID_SEGMENTS : GL_MAP2_GRID_SEGMENTS, n);
            glGetDoublev(d == 0 ? GL_MAP1_GRID_DOMAIN : GL_MAP2_GRID_DOMAIN, domain);
            for (int k = 0; k < d + 1; ++k)
                EXPECT_EQ(s.grid[d].n[k], n[k]) << d;
            for (int k = 0; k < 2 * (d + 1); ++k)
                EXPECT_EQ(s.grid[d].domain[k], domain[k]) << d;
        }
        // Agreement alone would not show that anything was restored. The segment count must be
        // back at 4 where the group was saved and remain 9 where it was not.
        EXPECT_EQ(s.grid[0].n[0], mask == GL_ENABLE_BIT ? 9 : 4);
    }
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

TEST_F(Evaluators, AutoNormalMakesVertexAttribute2FromTheAttribute0Surface) {
    // A plane tilted in z along u, as (x, y, z, w) scaled by w: the same q = (x/w, y/w, z/w).
    // dq/du = (a, 0, c), dq/dv = (0, b, 0): m = (-b c, 0, a b), not normalized, w 1.
    const double a = (Ndc(kSize - 1) - Ndc(0)) / (kSize - 1.0), b = a, c = 0.25 / (kSize - 1.0);
    // A constant map on attribute 2 that stays enabled throughout: 7s in the result mean the map
    // was used, so the automatic normal has to take precedence over it.
    const float normalMap[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    ASSERT_TRUE(
        nvgl::vp::Map2(Current(), GL_MAP2_VERTEX_ATTRIB2_4_NV, 0, 1, 8, 2, 0, 1, 4, 2, normalMap));
    Enable(GL_MAP2_VERTEX_ATTRIB2_4_NV, true);
    Show(2);
    struct Case {
        float w;
        bool autoNormal;
    };
    // With w at 2 and 0.5 the control points are scaled but describe the same surface, so the
    // normal must not change; leaving out the division by w would show. The last case turns the
    // automatic normal off and expects the map.
    const Case cases[] = {{1, true}, {2, true}, {0.5f, true}, {1, false}};
    int row = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "w " << k.w << (k.autoNormal ? " auto" : " map"));
        const float z1 = 0.25f;
        // Points are ordered with v fastest: the first two are the u = 0 edge at z = 0, the last
        // two the far edge at z1.
        const float plane[16] = {Ndc(0) * k.w,         Ndc(0) * k.w,         0,        k.w,
                                 Ndc(0) * k.w,         Ndc(kSize - 1) * k.w, 0,        k.w,
                                 Ndc(kSize - 1) * k.w, Ndc(0) * k.w,         z1 * k.w, k.w,
                                 Ndc(kSize - 1) * k.w, Ndc(kSize - 1) * k.w, z1 * k.w, k.w};
        ASSERT_TRUE(nvgl::vp::Map2(Current(), GL_MAP2_VERTEX_ATTRIB0_4_NV, 0, kSize - 1, 8, 2, 0,
                                   kSize - 1, 4, 2, plane));
        Enable(GL_MAP2_VERTEX_ATTRIB0_4_NV, true);
        Enable(GL_AUTO_NORMAL, k.autoNormal);
        GLboolean on = GL_FALSE;
        ASSERT_TRUE(nvgl::vp::IsEnabled(Current(), GL_AUTO_NORMAL, &on));
        EXPECT_EQ(on, k.autoNormal ? GL_TRUE : GL_FALSE);
        ASSERT_TRUE(Prepare());
        glBegin(GL_POINTS);
        // Each case draws on its own row, so no clear is needed between them and an undrawn point
        // cannot pass on an earlier result.
        nvgl::vp::EvalCoord(Current(), 2, 10, 20 + row);
        glEnd();
        float got[4];
        Pixel(10, 20 + row, got);
        // The expected components are small: a pixel is 2/64 = 0.03125 wide, so a * b is about
        // 9.8e-4 and b * c about 1.2e-4. That is why the tolerance is 1e-6; a normalized result
        // would have z near 1.
        const float automatic[4] = {float(-b * c), 0, float(a * b), 1};
        EXPECT_TRUE(Close(got, k.autoNormal ? automatic : normalMap, 1e-6f)) << Text(got);
        ++row;
    }
    Enable(GL_AUTO_NORMAL, false);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Evaluators, MapsAnswerTheirQueries) {
    nvgl::vp::State& s = Current();
    // Before any glMap: order 1, domain [0, 1], the point (0, 0, 0, 1).
    for (GLenum target :
         {GLenum(GL_MAP1_VERTEX_ATTRIB3_4_NV), GLenum(GL_MAP2_VERTEX_ATTRIB15_4_NV)}) {
        // The 2D targets are numbered above the 1D ones, so one comparison tells them apart.
        const bool two = target >= GL_MAP2_VERTEX_ATTRIB0_4_NV;
        // Filled with -1 so that entries a 1D query must not write can be seen to be untouched.
        GLint order[2] = {-1, -1};
        GLdouble domain[4] = {-1, -1, -1, -1};
        GLfloat coeff[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(nvgl::vp::GetMap(s, target, GL_ORDER, order));
        ASSERT_TRUE(nvgl::vp::GetMap(s, target, GL_DOMAIN, domain));
        ASSERT_TRUE(nvgl::vp::GetMap(s, target, GL_COEFF, coeff));
        EXPECT_EQ(order[0], 1);
        EXPECT_EQ(order[1], two ? 1 : -1);
        EXPECT_EQ(domain[0], 0);
        EXPECT_EQ(domain[1], 1);
        EXPECT_EQ(domain[2], two ? 0 : -1);
        EXPECT_EQ(domain[3], two ? 1 : -1);
        const float initial[4] = {0, 0, 0, 1};
        EXPECT_TRUE(Close(coeff, initial, 0));
    }
    // Strided control points come back packed, converted to each query's type.
    const double points[2 * 3 * 6] = {0.4, 1.6, -2.5, 7,  0, 0, 1,    2,    3,   4,  0, 0,
                                      5,   6,   7,    8,  0, 0, -1.4, -1.6, 2.5, -7, 0, 0,
                                      -1,  -2,  -3,   -4, 0, 0, -5,   -6,   -7,  -8, 0, 0};
    // Two by three points of six doubles, the last two being padding: ustride 18, vstride 6. The u
    // domain is -1 to 2 and the v domain 3 to 5.
    ASSERT_TRUE(nvgl::vp::Map2(s, GL_MAP2_VERTEX_ATTRIB15_4_NV, -1, 2, 18, 2, 3, 5, 6, 3, points));
    GLint order[2], idomain[4], icoeff[24];
    GLfloat fdomain[4], fcoeff[24];
    nvgl::vp::GetMap(s, GL_MAP2_VERTEX_ATTRIB15_4_NV, GL_ORDER, order);
    nvgl::vp::GetMap(s, GL_MAP2_VERTEX_ATTRIB15_4_NV, GL_DOMAIN, fdomain);
    nvgl::vp::GetMap(s, GL_MAP2_VERTEX_ATTRIB15_4_NV, GL_DOMAIN, idomain);
    nvgl::vp::GetMap(s, GL_MAP2_VERTEX_ATTRIB15_4_NV, GL_COEFF, fcoeff);
    nvgl::vp::GetMap(s, GL_MAP2_VERTEX_ATTRIB15_4_NV, GL_COEFF, icoeff);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(fdomain[0], -1);
    EXPECT_EQ(fdomain[1], 2);
    EXPECT_EQ(fdomain[2], 3);
    EXPECT_EQ(idomain[3], 5);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            for (int c = 0; c < 4; ++c) {
                // Packed order has v fastest and no padding. For i = 1, j = 2, c = 0 the query's
                // index is 20 and the source's is 18 + 12 = 30, which holds -5.
                const int k = (i * 3 + j) * 4 + c;
                const double want = points[i * 18 + j * 6 + c];
                EXPECT_EQ(fcoeff[k], float(want)) << k;
                // Integer queries round to the nearest, halves away from zero: 1.6 gives 2, -1.4
                // gives -1 and -2.5 gives -3. Truncation would fail on the first.
                EXPECT_EQ(icoeff[k], GLint(std::lround(want))) << k;
            }
    // A 1D map from doubles; the conventional targets are not the port's.
    const double line[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A domain that runs backwards is accepted, since only equal ends are refused, and it comes
    // back in the order given.
    ASSERT_TRUE(nvgl::vp::Map1(s, GL_MAP1_VERTEX_ATTRIB0_4_NV, 0.5, 0.25, 4, 2, line));
    GLdouble d[8];
    nvgl::vp::GetMap(s, GL_MAP1_VERTEX_ATTRIB0_4_NV, GL_DOMAIN, d);
    EXPECT_EQ(d[0], 0.5);
    EXPECT_EQ(d[1], 0.25);
    nvgl::vp::GetMap(s, GL_MAP1_VERTEX_ATTRIB0_4_NV, GL_COEFF, d);
    EXPECT_EQ(d[7], 8);
    // False tells the caller the target is for the host. It is not an error, and the check below
    // that none was raised covers these two calls.
    EXPECT_FALSE(nvgl::vp::Map1(s, GL_MAP1_VERTEX_3, 0, 1, 3, 2, line));
    EXPECT_FALSE(nvgl::vp::GetMap(s, GL_MAP2_COLOR_4, GL_ORDER, order));
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

TEST_F(Evaluators, BadArgumentsRaiseTheirErrorAndChangeNothing) {
    nvgl::vp::State& s = Current();
    const float p[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Valid maps go in first, so that a refused call that stored something would be noticed when
    // they are queried afterwards.
    ASSERT_TRUE(nvgl::vp::Map1(s, GL_MAP1_VERTEX_ATTRIB5_4_NV, 0, 1, 4, 2, p));
    ASSERT_TRUE(nvgl::vp::Map2(s, GL_MAP2_VERTEX_ATTRIB5_4_NV, 0, 1, 8, 2, 0, 1, 4, 2, p));
    GLint max = 0;
    glGetIntegerv(GL_MAX_EVAL_ORDER, &max);
    // The valid calls need only order 2, and max + 1 is used as the first order over the limit.
    // With a large limit that order needs more floats than p has, so the refusal has to come
    // before the points are read.
    ASSERT_GE(max, 8);
    GLint order = 0;
    GLfloat out[4];
    struct Case {
        const char* what;
        std::function<void()> call;
        GLenum error;
    };
    const GLenum m1 = GL_MAP1_VERTEX_ATTRIB5_4_NV, m2 = GL_MAP2_VERTEX_ATTRIB5_4_NV;
    const Case cases[] = {
        {"order 0", [&] { nvgl::vp::Map1(s, m1, 0, 1, 4, 0, p); }, GL_INVALID_VALUE},
        {"order above the maximum", [&] { nvgl::vp::Map1(s, m1, 0, 1, 4, max + 1, p); },
         GL_INVALID_VALUE},
        {"u1 == u2", [&] { nvgl::vp::Map1(s, m1, 0.5, 0.5, 4, 2, p); }, GL_INVALID_VALUE},
        {"stride below four", [&] { nvgl::vp::Map1(s, m1, 0, 1, 3, 2, p); }, GL_INVALID_VALUE},
        {"no points",
         [&] { nvgl::vp::Map1(s, m1, 0, 1, 4, 2, static_cast<const float*>(nullptr)); },
         GL_INVALID_VALUE},
        {"2D vorder 0", [&] { nvgl::vp::Map2(s, m2, 0, 1, 8, 2, 0, 1, 4, 0, p); },
         GL_INVALID_VALUE},
        {"2D uorder too big", [&] { nvgl::vp::Map2(s, m2, 0, 1, 8, max + 1, 0, 1, 4, 2, p); },
         GL_INVALID_VALUE},
        {"2D v1 == v2", [&] { nvgl::vp::Map2(s, m2, 0, 1, 8, 2, 1, 1, 4, 2, p); },
         GL_INVALID_VALUE},
        {"2D ustride", [&] { nvgl::vp::Map2(s, m2, 0, 1, 2, 2, 0, 1, 4, 2, p); }, GL_INVALID_VALUE},
        {"2D vstride", [&] { nvgl::vp::Map2(s, m2, 0, 1, 8, 2, 0, 1, 1, 2, p); }, GL_INVALID_VALUE},
        {"query", [&] { nvgl::vp::GetMap(s, m1, GL_MAP1_GRID_DOMAIN, out); }, GL_INVALID_ENUM},
        {"glMap1 inside glBegin",
         [&] {
             // The flag is raised only around the call and lowered in the same lambda, so later
             // cases are unaffected. Order 3 is otherwise valid, so being inside glBegin is the
             // sole reason to refuse, and a map stored regardless would report order 3.
             fake_core::InsideBeginEnd() = true;
             nvgl::vp::Map1(s, m1, 0, 1, 4, 3, p);
             fake_core::InsideBeginEnd() = false;
         },
         GL_INVALID_OPERATION},
        {"glMap2 inside glBegin",
         [&] {
             fake_core::InsideBeginEnd() = true;
             nvgl::vp::Map2(s, m2, 0, 1, 8, 3, 0, 1, 4, 2, p);
             fake_core::InsideBeginEnd() = false;
         },
         GL_INVALID_OPERATION},
        {"glGetMap inside glBegin",
         [&] {
             fake_core::InsideBeginEnd() = true;
             nvgl::vp::GetMap(s, m1, GL_ORDER, &order);
             fake_core::InsideBeginEnd() = false;
         },
         GL_INVALID_OPERATION},
    };
    for (const Case& c : cases) {
        c.call();
        // The whole list is compared, so a second error from one call fails as well as a missing
        // or different one.
        EXPECT_EQ(fake_core::TakeErrors(), std::vector<GLenum>{c.error}) << c.what;
    }
    GLint orders[2];
    GLfloat coeff[16];
    nvgl::vp::GetMap(s, m1, GL_ORDER, orders);
    nvgl::vp::GetMap(s, m1, GL_COEFF, coeff);
    // Still the first definition: order 2, and 8 as the last component of its second point.
    EXPECT_EQ(orders[0], 2);
    EXPECT_EQ(coeff[7], 8);
    nvgl::vp::GetMap(s, m2, GL_ORDER, orders);
    EXPECT_EQ(orders[0], 2);
    EXPECT_EQ(orders[1], 2);

    // Meshes: refused only when the port would draw them; otherwise the host decides.
    Enable(GL_MAP1_VERTEX_ATTRIB5_4_NV, true);
    // With both maps and program mode on, the port takes the meshes itself and has to judge their
    // arguments.
    Enable(GL_MAP2_VERTEX_ATTRIB5_4_NV, true);
    const Case meshes[] = {
        {"mesh1 fill", [&] { nvgl::vp::EvalMesh(s, 1, GL_FILL, 0, 1, 0, 0); }, GL_INVALID_ENUM},
        {"mesh2 mode", [&] { nvgl::vp::EvalMesh(s, 2, GL_TRIANGLES, 0, 1, 0, 1); },
         GL_INVALID_ENUM},
        {"mesh inside glBegin",
         [&] {
             fake_core::InsideBeginEnd() = true;
             nvgl::vp::EvalMesh(s, 2, GL_FILL, 0, 1, 0, 1);
             fake_core::InsideBeginEnd() = false;
         },
         GL_INVALID_OPERATION},
    };
    ASSERT_TRUE(Prepare());
    for (const Case& c : meshes) {
        c.call();
        EXPECT_EQ(fake_core::TakeErrors(), std::vector<GLenum>{c.error}) << c.what;
    }
    // The same bad fill mode as before, but now the port declines with false and raises nothing,
    // leaving the error to the host.
    Enable(GL_VERTEX_PROGRAM_NV, false);
    EXPECT_FALSE(nvgl::vp::EvalMesh(s, 1, GL_FILL, 0, 1, 0, 0));
    EXPECT_TRUE(fake_core::TakeErrors().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Evaluators, ListsDecideWhenTheyRun) {
    // Compiled while the map is off; the list runs after it is on, and the map is used.
    RowMap(3);
    ASSERT_TRUE(nvgl::vp::Map1(Current(), GL_MAP1_VERTEX_ATTRIB6_4_NV, 0, kSize - 1, 4,
                               kCubic.order, kCubic.points.data()));
    fake_core::List& list = fake_core::CurrentList();
    list.commands.clear();
    // Compile without execute: the calls below are to be stored and draw nothing yet.
    list.compiling = true;
    list.execute = false;
    // Attribute 6's map is still off, yet the call returns true: while compiling, the port stores
    // it, and which maps apply is settled when the command runs.
    EXPECT_TRUE(nvgl::vp::EvalCoord(Current(), 1, 4, 0));
    EXPECT_TRUE(nvgl::vp::EvalPoint(Current(), 1, 9, 0));
    EXPECT_TRUE(nvgl::vp::EvalMesh(Current(), 1, GL_POINT, 20, 22, 0, 0));
    // Not kept: glMap runs at once.
    const float other[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(nvgl::vp::Map1(Current(), GL_MAP1_VERTEX_ATTRIB7_4_NV, 0, 1, 4, 2, other));
    list.compiling = false;
    // Three evaluations and no fourth entry for Map1, whose effect is instead visible at once in
    // the order query below, 2 where an undefined map answers 1.
    EXPECT_EQ(list.commands.size(), 3u);
    float untouched[4];
    Pixel(4, 3, untouched);
    EXPECT_EQ(untouched[0], -7);
    GLint order = 0;
    nvgl::vp::GetMap(Current(), GL_MAP1_VERTEX_ATTRIB7_4_NV, GL_ORDER, &order);
    EXPECT_EQ(order, 2);

    Enable(GL_MAP1_VERTEX_ATTRIB6_4_NV, true);
    // The grid is set after the point and mesh were compiled, so both must read it when they run.
    // 63 segments over 0 to 63 make index 9 mean u = 9.
    glMapGrid1f(kSize - 1, 0, kSize - 1);
    nvgl::vp::MapGrid(Current(), 1, kSize - 1, 0, kSize - 1, 1, 0, 1);
    ASSERT_TRUE(Prepare());
    glBegin(GL_POINTS);
    // The coordinate and the point only emit vertices and so run inside glBegin. The mesh makes
    // its own primitives and is an error there, so it runs after glEnd.
    list.commands[0]();
    list.commands[1]();
    glEnd();
    list.commands[2]();
    for (int k : {4, 9, 20, 21, 22}) {
        float got[4], want[4];
        Pixel(k, 3, got);
        kCubic.At(k / double(kSize - 1), want);
        EXPECT_TRUE(Close(got, want, 1e-4f)) << k << ": " << Text(got);
    }

    // Compiled and executed: drawn now and kept.
    glClear(GL_COLOR_BUFFER_BIT);
    list.commands.clear();
    list.compiling = true;
    // Now the call must do both: leave one command in the list and put the vertex on the pixel.
    list.execute = true;
    glBegin(GL_POINTS);
    EXPECT_TRUE(nvgl::vp::EvalCoord(Current(), 1, 30, 0));
    glEnd();
    list.compiling = false;
    EXPECT_EQ(list.commands.size(), 1u);
    float got[4], want[4];
    Pixel(30, 3, got);
    kCubic.At(30 / double(kSize - 1), want);
    EXPECT_TRUE(Close(got, want, 1e-4f)) << Text(got);
    // The list is reached through a shared accessor, so it is left empty of commands that belong
    // to this test.
    list.commands.clear();
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

TEST_F(Evaluators, TheHostEvaluatesWhenTheAttributeMapsAreNotInUse) {
    // The host's conventional maps: a vertex map along row 12 and a texture coordinate map.
    const float vertex[6] = {Ndc(0), Ndc(12), 0, Ndc(kSize - 1), Ndc(12), 0};
    // A ramp with opposite slopes in x and z and a falling w, so swapped or constant components
    // would show.
    const float texture[8] = {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0};
    glMap1f(GL_MAP1_VERTEX_3, 0, kSize - 1, 3, 2, vertex);
    glMap1f(GL_MAP1_TEXTURE_COORD_4, 0, kSize - 1, 4, 2, texture);
    glEnable(GL_MAP1_VERTEX_3);
    glEnable(GL_MAP1_TEXTURE_COORD_4);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // A constant 5, outside the ramp's range. Attribute 8 aliases the first texture coordinate, so
    // if its map were wrongly used in fixed function mode, 5s would replace the ramp.
    const float six[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    ASSERT_TRUE(nvgl::vp::Map1(Current(), GL_MAP1_VERTEX_ATTRIB6_4_NV, 0, kSize - 1, 4, 2, six));
    ASSERT_TRUE(nvgl::vp::Map1(Current(), GL_MAP1_VERTEX_ATTRIB8_4_NV, 0, kSize - 1, 4, 2, six));
    Enable(GL_MAP1_VERTEX_ATTRIB8_4_NV, true);

    // Fixed function: the attribute maps are ignored, the host draws the conventional ones.
    Enable(GL_VERTEX_PROGRAM_NV, false);
    ASSERT_TRUE(Prepare());
    glBegin(GL_POINTS);
    for (int k = 0; k < 4; ++k) {
        // The protocol for callers: false means the port did nothing and the host's own call must
        // follow. Here that is expected for every point.
        if (!nvgl::vp::EvalCoord(Current(), 1, 10 * k, 0))
            glEvalCoord1f(float(10 * k));
    }
    glEnd();
    for (int k = 0; k < 4; ++k) {
        float got[4];
        Pixel(10 * k, 12, got);
        // For k = 3, u is 30 and s is 30/63, about 0.476, so x should read about 0.488.
        const float s = 10.0f * k / (kSize - 1);
        const float want[4] = {0.25f + 0.5f * s, 0.5f, 0.75f - 0.5f * s, 1 - s};
        EXPECT_TRUE(Close(got, want, 1e-4f)) << k << ": " << Text(got);
    }
    EXPECT_FALSE(nvgl::vp::EvalPoint(Current(), 1, 3, 0));
    EXPECT_FALSE(nvgl::vp::EvalMesh(Current(), 1, GL_POINT, 0, 1, 0, 0));

    // Program mode with no attribute map of that dimension enabled: all the host's.
    Enable(GL_VERTEX_PROGRAM_NV, true);
    // Only a 1D map is enabled, so a 2D evaluation is still left to the host even with program
    // mode on.
    EXPECT_FALSE(nvgl::vp::EvalCoord(Current(), 2, 0, 0));

    // Program mode, v[6]'s map on, attribute 0's off: the host's vertex map places the
    // vertex; v[6] comes from its map, and the texture coordinate map (aliased by attribute 8,
    // also on) is not read by this program.
    Enable(GL_MAP1_VERTEX_ATTRIB8_4_NV, false);
    Enable(GL_MAP1_VERTEX_ATTRIB6_4_NV, true);
    // Goes from (0, 1, 2, 3) to (-1, -2, -3, -4), so the components fall by 1, 3, 5 and 7: the
    // factors of s in the expected value.
    const float ramp[8] = {0, 1, 2, 3, -1, -2, -3, -4};
    ASSERT_TRUE(nvgl::vp::Map1(Current(), GL_MAP1_VERTEX_ATTRIB6_4_NV, 0, kSize - 1, 4, 2, ramp));
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(Prepare());
    glBegin(GL_POINTS);
    // True although the host's map gives the position: one enabled attribute map of this dimension
    // is enough for the port to take the call.
    EXPECT_TRUE(nvgl::vp::EvalCoord(Current(), 1, 21, 0));
    glEnd();
    float got[4];
    Pixel(21, 12, got);
    const float s = 21.0f / (kSize - 1);
    const float want[4] = {-s, 1 - 3 * s, 2 - 5 * s, 3 - 7 * s};
    EXPECT_TRUE(Close(got, want, 1e-4f)) << Text(got);
    // These were enabled directly on the host, so they are disabled there too.
    glDisable(GL_MAP1_VERTEX_3);
    glDisable(GL_MAP1_TEXTURE_COORD_4);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
} // namespace nvgl_vp_test
