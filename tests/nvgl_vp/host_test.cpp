// The emulation on the host: translated programs agree with the instructions' definitions
// and the interpreter, tracked matrices and aliased attributes reach every draw, and the
// entry points raise the errors the extension prescribes and change nothing then.
#include "fake_core.h"
#include "glx_fixture.h"
#include "nvgl/vertex_program/assembler.h"
#include "nvgl/vertex_program/interpreter.h"
#include "nvgl_vp/instruction_cases.h"
#include "nvgl_vp/sample_programs.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace nvgl_vp_test {
namespace {

::testing::AssertionResult Near(float actual, float expected, float tolerance) {
    // The exact comparison comes first so that equal infinities pass, and an expected NaN accepts
    // a NaN of either sign. Only then does the tolerance count: it is absolute up to magnitude 1
    // and relative above, so 1e-5 allows 1e-3 around an expected 100. A NaN result against a
    // finite value fails both tests.
    if (std::isnan(expected) ? std::isnan(actual) : actual == expected)
        return ::testing::AssertionSuccess();
    if (std::isfinite(expected) && tolerance > 0 &&
        std::fabs(actual - expected) <= tolerance * std::fmax(1.0f, std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

// Adds a bound and enabled program name to the context. The name has no text yet: a test must Load
// one before its first draw, or Prepare refuses it.
class Host : public GlxTest {
  protected:
    void SetUp() override {
        GlxTest::SetUp();
        // A skip or a failed ASSERT in the base only returns from the base's SetUp, so without
        // this check the code below would call GL with no context.
        if (HasFatalFailure() || IsSkipped())
            return;
        program_ = NewBoundProgram();
    }

    // One point on pixel (x, y) whose v[0] is its own position.
    void Point(int x, int y) {
        // Prepare runs for each point, so parameters, attributes and enables changed since the
        // last one take effect. A failure here returns from Point alone; the calling test goes on
        // and fails again at its pixel.
        ASSERT_TRUE(Prepare());
        glBegin(GL_POINTS);
        // A two-component vertex gives v[0] = (x, y, 0, 1), so a program that copies v[0] to
        // o[HPOS] puts the point on the centre of the pixel.
        glVertex2f(Ndc(x), Ndc(y));
        glEnd();
    }

    // Left at 0 when SetUp returned early.
    GLuint program_ = 0;
};

// Collects the three case tables into one list, draws one point per case with that case's program
// and operands, and reads the pixels back in a second pass. A difference names the program text
// and the component.
TEST_F(Host, EveryInstructionAgreesWithItsDefinition) {
    struct Case {
        std::string text;
        // These point into the case tables, or at kZero, which have to outlive the list; only the
        // text is owned, because it is put together here.
        const float *c0, *c1, *c2, *expected;
        float tolerance;
    };
    std::vector<Case> cases;
    // Stands in for the third operand, which the NaN sign cases do not have. Static, so the
    // pointers stored in the cases stay good.
    static const float kZero[4] = {};
    for (const nvgl_vp_cases::InstructionCase& c : nvgl_vp_cases::kInstructionCases)
        cases.push_back({std::string(nvgl_vp_cases::kPrologue) + c.instruction + "\nEND", c.c0,
                         c.c1, c.c2, c.expected, c.tolerance});
    // These instructions come with a prologue of their own, as they need the later program
    // version.
    for (const nvgl_vp_cases::InstructionCase& c : nvgl_vp_cases::kVersion11Cases)
        cases.push_back({std::string(nvgl_vp_cases::kPrologue11) + c.instruction + "\nEND", c.c0,
                         c.c1, c.c2, c.expected, c.tolerance});
    // The expected values here are those in the host column, compared with tolerance 0. Near still
    // lets any NaN match an expected NaN.
    for (const nvgl_vp_cases::NaNSignCase& c : nvgl_vp_cases::kNaNSignCases)
        cases.push_back({std::string(nvgl_vp_cases::kPrologue) + c.instruction + "\nEND", c.c0,
                         c.c1, kZero, c.host, 0});
    // The case number picks the pixel, row by row: case 70 goes to (70 % 64, 70 / 64) = (6, 1).
    // The 64 x 64 buffer thus has room for 4096 cases.
    int i = 0;
    for (const Case& c : cases) {
        Load(program_, c.text);
        // Stops at the first program that does not assemble; the draws after it would have no
        // valid program.
        ASSERT_TRUE(fake_core::TakeErrors().empty()) << c.text;
        // The operands arrive as c[0], v[1] and c[2], so both parameters and an attribute are
        // exercised as sources. The prologues must read them from these places.
        nv_.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 0, c.c0);
        nv_.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 2, c.c2);
        nv_.VertexAttrib4fv(1, c.c1);
        Point(i % kSize, i / kSize);
        ++i;
    }
    // The second pass must walk the cases in the same order, since the pixel is worked out from
    // the position in the list. Reading late also shows that a point keeps the operands it was
    // drawn with, although they changed for the next.
    i = 0;
    for (const Case& c : cases) {
        float out[4];
        ReadPixel(i % kSize, i / kSize, out);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(Near(out[k], c.expected[k], c.tolerance)) << c.text << " [" << k << "]";
        ++i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Runs a program on the interpreter with the parameters as the entry points report them.
void Interpret(const NV& nv, const std::string& text, const float (*attribs)[4], float (*out)[4]) {
    // Assembles the text afresh and does not touch the program object on the host side. The ASSERT
    // returns from this function only, in which case out is left unwritten.
    nvgl::vp::Program p;
    int position = 0;
    ASSERT_TRUE(nvgl::vp::Assemble(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                   nvgl::vp::ProgramKind::Vertex, &p, &position));
    // Reading all 96 parameters through the query brings in tracked matrices as they stand at this
    // moment, so matrices must be set before the call.
    float params[96][4];
    for (GLuint i = 0; i < 96; ++i)
        nv.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, i, GL_PROGRAM_PARAMETER_NV, params[i]);
    // out must have room for 15 registers of four floats; callers index it with kHPOS and kTEX0.
    nvgl::vp::Execute(p, attribs, params, out);
}

// The pixel a point at clip position clip / w lights; false when it is too near a pixel edge
// for the GL to say which (drivers break that tie differently).
bool PixelOf(float clip, float w, int* pixel) {
    // Maps clip / w from -1..1 to 0..64, the width of the fixture's buffer, so w must not be 0.
    // With w = 1, a clip of 0.51 gives 1.51 * 32 = 48.32, which is pixel 48, while 0.5 gives
    // exactly 48 and is turned down as lying on an edge.
    float window = (clip / w + 1.0f) * 0.5f * 64;
    *pixel = static_cast<int>(std::floor(window));
    // The distance from the pixel's lower edge; 0.05 of a pixel on either side is refused. The
    // pixel has been written even when the answer is false.
    float fraction = window - std::floor(window);
    return fraction > 0.05f && fraction < 0.95f;
}

// A few vertices of the demo's kind, in the conventional arrays.
struct DemoMesh {
    // The other arrays and the callers' result arrays are sized by this count, and the draws use
    // it as their vertex count.
    static constexpr int kCount = 5;
    float position[kCount][3] = {{0, 0, 0},
                                 {0.5f, 0.2f, -0.3f},
                                 {-0.7f, 0.4f, 0.1f},
                                 {0.3f, -0.6f, 0.5f},
                                 {-0.2f, -0.3f, -0.8f}};
    float normal[kCount][3] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, 1, 0}, {-0.6f, 0.8f, 0}, {0, 0, -1}};
    float st[kCount][2] = {{0, 0}, {0.25f, 0.5f}, {1, 0.75f}, {0.125f, 1}, {0.5f, 0.5f}};
    // Together with tTangent these go through the texture coordinate arrays of units 1 and 2, so a
    // program finds them in v[9] and v[10].
    float sTangent[kCount][3] = {
        {1, 0, 0}, {0.8f, 0, -0.6f}, {1, 0, 0}, {0.8f, 0.6f, 0}, {-1, 0, 0}};
    float tTangent[kCount][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}};

    // Builds for one vertex the registers that Bind makes the host fetch from the arrays, so the
    // two must stay in step: position in v[0], normal in v[2], and texture sets 0 to 2 in v[8] to
    // v[10].
    void Attribs(int v, float (*a)[4]) const {
        // a is a pointer here, so the size is spelled out as 16 registers of four floats.
        std::memset(a, 0, sizeof(float) * 16 * 4);
        for (int k = 0; k < 3; ++k) {
            a[0][k] = position[v][k];
            a[2][k] = normal[v][k];
            a[9][k] = sTangent[v][k];
            a[10][k] = tTangent[v][k];
        }
        a[8][0] = st[v][0], a[8][1] = st[v][1];
        // Components an array does not supply read as 0, and w as 1. Registers not filled here
        // stay zero altogether, unlike the host's current colour, which starts as white; a program
        // to be compared should read just these five.
        a[0][3] = a[2][3] = a[8][3] = a[9][3] = a[10][3] = 1;
    }

    // Hands the host pointers into this object, so the mesh must stay in place for as long as
    // anything is drawn from it. A stride of 0 means tightly packed, which these arrays are.
    void Bind(const NV& nv) const {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, position);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normal);
        const void* sets[3] = {st, sTangent, tTangent};
        for (int u = 0; u < 3; ++u) {
            // The texture coordinate pointer and enable apply to the active client unit, so the
            // unit has to be selected first.
            nv.ClientActiveTexture(GL_TEXTURE0_ARB + u);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Set 0 has two components per vertex and the tangents three; a wrong size would also
            // change the packed stride.
            glTexCoordPointer(u == 0 ? 2 : 3, GL_FLOAT, 0, sets[u]);
        }
        // Back to unit 0, where later texture coordinate calls are expected to land.
        nv.ClientActiveTexture(GL_TEXTURE0_ARB);
    }
};

// Loads the demo program with the inputs it needs: c[0] to c[3] follow the modelview-projection
// matrix, c[4] to c[7] the texture matrix, c[8] is a plain parameter, and the vertices come from
// mesh_. Tests then change matrices and compare draws with the interpreter.
class Demo : public Host {
  protected:
    void SetUp() override {
        Host::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Load(program_, nvgl_vp_samples::kDemoProgram);
        // Tracking is set up before the matrices below are loaded, so the parameters must follow
        // later changes and not just copy the matrix of this moment.
        nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW_PROJECTION_NV, GL_IDENTITY_NV);
        nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 4, GL_TEXTURE, GL_IDENTITY_NV);
        nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 8, 2, 3, -1, 1);
        mesh_.Bind(nv_);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Shifted by 0.11 and 0.75 of a pixel, so that no vertex of the checks below lies
        // near a pixel's edge.
        glOrtho(-1.5 - 0.11 * 3 / 64, 1.5 - 0.11 * 3 / 64, -1.2 - 0.75 * 2.4 / 64,
                1.2 - 0.75 * 2.4 / 64, -3, 3);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        // GL multiplies on the right, so a coordinate is scaled first and then shifted: s = 1
        // becomes 0.25 + 0.5 = 0.75.
        glTranslatef(0.5f, 0.5f, 0.5f);
        glScalef(0.25f, 0.5f, 0.125f);
        // Leaves modelview as the current mode; the tests call glTranslatef and the like without
        // choosing one.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(30, 0.3f, 1, 0.2f);
    }

    // Draws with draw() once per output set and compares every vertex with the interpreter.
    void CheckAgainstInterpreter(const std::function<void()>& draw) {
        // Worked out once, before the first draw, from the parameters as they are on entry. The
        // matrices must therefore already be what draw() will use.
        float expected[DemoMesh::kCount][15][4];
        for (int v = 0; v < DemoMesh::kCount; ++v) {
            float a[16][4];
            mesh_.Attribs(v, a);
            Interpret(nv_, nvgl_vp_samples::kDemoProgram, a, expected[v]);
        }
        // The fragment program shows a single texture coordinate set, so the same vertices are
        // drawn four times and a different output is read each time.
        for (int unit = 0; unit < 4; ++unit) {
            ShowTexCoord(unit);
            // Without the clear, a vertex that was not drawn could pass on the value from the unit
            // before.
            glClear(GL_COLOR_BUFFER_BIT);
            draw();
            for (int v = 0; v < DemoMesh::kCount; ++v) {
                // The interpreter's clip position says which pixel to read, so a wrongly placed
                // vertex on the host shows up as a wrong colour there.
                const float* hpos = expected[v][nvgl::vp::kHPOS];
                int x = 0, y = 0;
                ASSERT_TRUE(PixelOf(hpos[0], hpos[3], &x) && PixelOf(hpos[1], hpos[3], &y))
                    << "vertex " << v << " lies on a pixel edge";
                // Guards the read: a vertex outside the buffer would be clipped, and glReadPixels
                // would return undefined values.
                ASSERT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << v;
                float got[4];
                ReadPixel(x, y, got);
                for (int k = 0; k < 4; ++k) {
                    // The host and the interpreter round matrix products differently, so a small
                    // tolerance is allowed here.
                    EXPECT_TRUE(Near(got[k], expected[v][nvgl::vp::kTEX0 + unit][k], 1e-5f))
                        << "vertex " << v << " TEX" << unit << " [" << k << "]";
                }
            }
        }
        // Two places collect errors: the host's own through glGetError, and the emulation's
        // through fake_core.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(fake_core::TakeErrors().empty());
    }

    // Draws the whole mesh from the arrays bound in SetUp, after bringing the host up to date.
    void DrawArrays() {
        ASSERT_TRUE(Prepare());
        glDrawArrays(GL_POINTS, 0, DemoMesh::kCount);
    }

    DemoMesh mesh_;
};

// Compares c[0] to c[3] with projection times modelview worked out here from the host's own
// matrices, and checks what the tracking query reports for the texture matrix.
TEST_F(Demo, TrackedParametersReadBackAsTheHostMatrices) {
    float mv[16], p[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    for (int r = 0; r < 4; ++r) {
        float row[4];
        nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, static_cast<GLuint>(r),
                                  GL_PROGRAM_PARAMETER_NV, row);
        for (int c = 0; c < 4; ++c) {
            // GL stores matrices by column, so row r, column c is at [c * 4 + r], while c[r] holds
            // a row. The sum runs over row r of the projection and column c of the modelview, in
            // double so that the reference adds little rounding of its own.
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(p[k * 4 + r]) * mv[c * 4 + k];
            EXPECT_NEAR(row[c], sum, 1e-6) << r << "," << c;
        }
    }
    GLint matrix = 0;
    nv_.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 4, GL_TRACK_MATRIX_NV, &matrix);
    EXPECT_EQ(matrix, GL_TEXTURE0_ARB); // TEXTURE resolves to the active unit's
}

// Goes through direct changes to both tracked matrices, a changed plain parameter, and a push and
// pop, checking the draws after each. Expected values are recomputed in each call, so nothing
// carries over from one stage to the next.
TEST_F(Demo, DrawsMatchTheInterpreterAfterEveryMatrixChange) {
    CheckAgainstInterpreter([&] { DrawArrays(); });
    glTranslatef(0.1f, -0.2f, 0.3f);
    // The texture matrix feeds c[4] to c[7]; the mode goes back to modelview for the stages that
    // follow.
    glMatrixMode(GL_TEXTURE);
    glRotatef(45, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    CheckAgainstInterpreter([&] { DrawArrays(); });
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 8, -4, 0.5f, 2, 1);
    // The pushed copy is scaled for one comparison and then dropped, so the last stage has to see
    // the matrix from before the push.
    glPushMatrix();
    glScalef(0.5f, 0.75f, 1.5f);
    CheckAgainstInterpreter([&] { DrawArrays(); });
    glPopMatrix();
    // Draws vertex by vertex from the arrays, with no Prepare call. The popped matrix must thus
    // reach the program through what earlier calls already set up on the host.
    CheckAgainstInterpreter([&] {
        glBegin(GL_POINTS);
        for (int v = 0; v < DemoMesh::kCount; ++v)
            glArrayElement(v);
        glEnd();
    });
}

// The list is a real one on the host: it moves the modelview matrix, draws, and moves it back.
// Nothing can be updated between the move and the draw, so the program has to read the host's
// matrix itself.
TEST_F(Demo, MatricesChangedInsideADisplayListAreCurrentAtItsDraws) {
    if (LUMIVANE_TEST_ASAN && RendererIs("zink")) {
        GTEST_SKIP()
            << "zink frees memory that lavapipe reads later when a called display list draws; "
               "AddressSanitizer reports it (port/README.md, drivers)";
    }
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glTranslatef(-0.3f, 0.2f, 0.1f);
    // The host takes the vertices out of the arrays while compiling, so calling the list later
    // does not read the mesh again.
    glDrawArrays(GL_POINTS, 0, DemoMesh::kCount);
    // Undoes the translation, so calling the list leaves the matrix as it was but for rounding.
    glTranslatef(0.3f, -0.2f, -0.1f);
    glEndList();
    // Leaves two matrices on the stack: the plain one below, and above it the one the list will
    // have at its draw. CheckAgainstInterpreter starts by reading the upper one.
    glPushMatrix();
    glTranslatef(-0.3f, 0.2f, 0.1f);
    float expectedMv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, expectedMv);
    // The interpreter sees the matrix the list sets before its draw.
    auto draw = [&] {
        // Takes off the translated matrix, since the list applies the translation itself. Keeping
        // it would move the vertices twice.
        glPopMatrix();
        ASSERT_TRUE(Prepare());
        glCallList(list);
        // Restores the two-level stack for the next unit's draw, which begins with a pop. The
        // saved matrix is loaded as read, not built again, so that it stays the same bit for bit.
        glPushMatrix();
        glLoadMatrixf(expectedMv);
    };
    CheckAgainstInterpreter(draw);
    // Removes the level left by the last draw.
    glPopMatrix();
    glDeleteLists(list, 1);
}

// Reads c[A0.x + 2] and c[A0.x - 3] for addresses inside, at and far beyond both ends of the 96
// parameters, and expects what the interpreter returns for each.
TEST_F(Host, RelativeAddressingReadsZeroOutOfRange) {
    const std::string text = "!!VP1.0\nARL A0.x, v[1].x;\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[A0.x "
                             "+ 2];\nMOV o[TEX1], c[A0.x - 3];\nEND";
    Load(program_, text);
    float params[96][4];
    for (int i = 0; i < 96; ++i) {
        // Parameter i holds 10i + 1 to 10i + 4, so c[4] is (41, 42, 43, 44). No component is 0,
        // which keeps an out-of-range read distinct from a real one.
        for (int c = 0; c < 4; ++c)
            params[i][c] = static_cast<float>(i * 10 + c + 1);
    }
    nv_.ProgramParameters4fv(GL_VERTEX_PROGRAM_NV, 0, 96, &params[0][0]);
    // ARL rounds down: 2.9 becomes 2 and reads c[4], -0.5 becomes -1 and reads c[1]. With the + 2
    // offset, 93.2 reaches c[95], the last one, and 94 is just past it; with the - 3 offset, 98
    // reaches c[95]. The values of 1e20 do not fit an integer at all.
    const float addresses[] = {3.0f,  2.9f,  -0.5f,  -2.0f,   93.2f, 94.0f,
                               98.0f, 1e20f, -1e20f, -100.0f, 150.0f};
    const int n = sizeof addresses / sizeof addresses[0];
    // Unit 0 shows the read with + 2 and unit 1 the one with - 3. Both reuse the pixels of row 0,
    // which is fine because each unit's points are read before the next are drawn.
    for (int unit = 0; unit < 2; ++unit) {
        ShowTexCoord(unit);
        for (int i = 0; i < n; ++i) {
            const float a[4] = {addresses[i], 0, 0, 1};
            nv_.VertexAttrib4fv(1, a);
            Point(i, 0);
        }
        for (int i = 0; i < n; ++i) {
            // v[0] stays zero for the interpreter, although the host's points have positions; only
            // the texture outputs are compared.
            float attribs[16][4] = {};
            attribs[1][0] = addresses[i];
            float out[15][4];
            Interpret(nv_, text, attribs, out);
            float got[4];
            ReadPixel(i, 0, got);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(got[k], out[nvgl::vp::kTEX0 + unit][k])
                    << addresses[i] << " unit " << unit;
        }
    }
}

TEST_F(Host, RelativeReadsOfAMatrixTrackedTwiceFollowTheMatrix) {
    // The host may not bind one matrix twice in a relatively addressed array; the second
    // group is then fed from locals at each draw, and must still follow the matrix.
    Load(program_, "!!VP1.0\nARL A0.x, v[1].x;\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[A0.x + 4];\nMOV "
                   "o[TEX1], c[A0.x];\nEND");
    // c[0] to c[3] and c[4] to c[7] now hold the same matrix. The first output reads the second
    // group and the second output the first.
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW, GL_IDENTITY_NV);
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 4, GL_MODELVIEW, GL_IDENTITY_NV);
    // An address of 3 selects c[7] for o[TEX0] and c[3] for o[TEX1], the last rows of the two
    // groups.
    const float a[4] = {3, 0, 0, 1}; // row 3: the translation
    nv_.VertexAttrib4fv(1, a);
    glMatrixMode(GL_MODELVIEW);
    for (int step = 0; step < 3; ++step) {
        // A different translation in each step, so a group filled once and not refreshed would
        // give itself away in row 0 from the second step on.
        glLoadIdentity();
        glTranslatef(static_cast<float>(step), 2.0f * step, -1.0f * step);
        // v[0] goes through unchanged, so the point stays where it is placed.
        for (int unit = 0; unit < 2; ++unit) {
            ShowTexCoord(unit);
            // Step and unit both move the point, so no two draws share a pixel and no clear is
            // needed.
            Point(20 + step, 20 + unit);
            float got[4];
            ReadPixel(20 + step, 20 + unit, got);
            // Row 3 of the modelview matrix is (0, 0, 0, 1) for a translation.
            const float expected[4] = {0, 0, 0, 1};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(got[k], expected[k]) << step << " " << unit;
        }
        // An address of 0 makes o[TEX0] read c[4], row 0 of the second group, whose w is the x
        // translation and differs from step to step.
        const float row0[4] = {0, 0, 0, 1};
        nv_.VertexAttrib4fv(1, row0);
        ShowTexCoord(0);
        Point(30 + step, 20);
        float got[4];
        ReadPixel(30 + step, 20, got);
        const float expected[4] = {1, 0, 0, static_cast<float>(step)}; // row 0 of the translation
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], expected[k]) << step;
        // Puts the address back to 3 for the next step's first two draws.
        nv_.VertexAttrib4fv(1, a);
    }
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

TEST_F(Host, UnwrittenFogCoordinateLeavesLinearFogOff) {
    // With fog on and o[FOGC] never written, the fragment keeps its colour.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[COL0], c[0];\nEND");
    // The colour the program writes, and so the one expected back.
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 0, 0.25f, 0.5f, 0.75f, 1);
    // A fragment program would take the place of fixed-function fog, so it is switched off for
    // this draw.
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // The linear factor is (end - f) / (end - start). With these values f = 0 gives (-2 - 0) / 8 =
    // -0.25, clamped to 0, which means nothing but fog colour.
    glFogf(GL_FOG_START, -10); // a fog coordinate of 0 would be all fog
    glFogf(GL_FOG_END, -2);
    // Differs from the program's colour in each of the three components, so even a partial mix
    // would show.
    const float fogColour[4] = {1, 0, 1, 1};
    glFogfv(GL_FOG_COLOR, fogColour);
    Point(40, 40);
    float got[4];
    ReadPixel(40, 40, got);
    glDisable(GL_FOG);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    // Fixed-function colour may pass through lower precision than the parameters have, hence the
    // tolerance.
    EXPECT_NEAR(got[0], 0.25f, 1e-3);
    EXPECT_NEAR(got[1], 0.5f, 1e-3);
    EXPECT_NEAR(got[2], 0.75f, 1e-3);
}

TEST_F(Host, GenericArraysTakePrecedenceOverTheConventionalOnes) {
    // Copies v[3] (the colour), v[6] and v[8] (texture set 0) to three outputs, so one program
    // watches a conventional array and two generic ones.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], v[COL0];\nMOV o[TEX1], v[6];\nMOV "
                   "o[TEX2], v[TEX0];\nEND");
    // Two vertices on pixels (1, 1) and (2, 1); check() relies on this when it reads pixel 1 +
    // vertex.
    const float pos[2][2] = {{Ndc(1), Ndc(1)}, {Ndc(2), Ndc(1)}};
    const float color[2][4] = {{0.25f, 0.5f, 0.75f, 1}, {0.125f, 0.25f, 0.375f, 0.5f}};
    const float generic[2][4] = {{9, 8, 7, 6}, {-1, -2, -3, -4}};
    // Chosen for exact fractions of 255: 51, 102, 153 and 204 become 0.2, 0.4, 0.6 and 0.8.
    const GLubyte bytes[2][4] = {{255, 0, 51, 102}, {0, 255, 204, 153}};
    const GLshort texShort[2][3] = {{3, -4, 5}, {-6, 7, 8}};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, pos);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, color);
    nv_.VertexAttribPointer(6, 4, GL_UNSIGNED_BYTE, 0, bytes);
    // The enables of generic arrays are kept by the port, so they are set through its own
    // function, while the conventional arrays above are enabled on the host.
    nvgl::vp::SetClientEnable(nvgl::vp::Current(), GL_VERTEX_ATTRIB_ARRAY6_NV, true);
    nv_.VertexAttribPointer(8, 3, GL_SHORT, 0, texShort);
    nvgl::vp::SetClientEnable(nvgl::vp::Current(), GL_VERTEX_ATTRIB_ARRAY8_NV, true);
    struct Expect {
        int unit, vertex;
        float v[4];
    };
    // Draws both vertices once for each of the three units and compares the rows that name that
    // unit. A unit without a row is drawn but not compared.
    auto check = [&](const std::vector<Expect>& expects) {
        for (int unit = 0; unit < 3; ++unit) {
            ShowTexCoord(unit);
            glClear(GL_COLOR_BUFFER_BIT);
            ASSERT_TRUE(Prepare());
            glDrawArrays(GL_POINTS, 0, 2);
            for (const Expect& e : expects) {
                if (e.unit != unit)
                    continue;
                float got[4];
                ReadPixel(1 + e.vertex, 1, got);
                for (int k = 0; k < 4; ++k)
                    EXPECT_FLOAT_EQ(got[k], e.v[k]) << "unit " << unit << " vertex " << e.vertex;
            }
        }
    };
    // The colour array feeds v[COL0]; unsigned bytes are normalised; shorts are not, and
    // a three-component array gets w = 1.
    check({{0, 0, {0.25f, 0.5f, 0.75f, 1}},
           {0, 1, {0.125f, 0.25f, 0.375f, 0.5f}},
           {1, 0, {1, 0, 0.2f, 0.4f}},
           {1, 1, {0, 1, 0.8f, 0.6f}},
           {2, 0, {3, -4, 5, 1}},
           {2, 1, {-6, 7, 8, 1}}});
    // Register 3 now has two sources: this generic array and the colour array, which stays
    // enabled. The generic one has to win.
    nv_.VertexAttribPointer(3, 4, GL_FLOAT, 0, generic);
    nvgl::vp::SetClientEnable(nvgl::vp::Current(), GL_VERTEX_ATTRIB_ARRAY3_NV, true);
    check({{0, 0, {9, 8, 7, 6}}, {0, 1, {-1, -2, -3, -4}}});
    // With the generic array off again the colour array, which was not touched, must feed the
    // register once more.
    nvgl::vp::SetClientEnable(nvgl::vp::Current(), GL_VERTEX_ATTRIB_ARRAY3_NV, false);
    check({{0, 0, {0.25f, 0.5f, 0.75f, 1}}});
    GLvoid* pointer = nullptr;
    // The query returns the application's pointer as it was given.
    nv_.GetVertexAttribPointerv(6, GL_ATTRIB_ARRAY_POINTER_NV, &pointer);
    EXPECT_EQ(pointer, static_cast<const void*>(bytes));
    GLint type = 0, size = 0;
    nv_.GetVertexAttribiv(8, GL_ATTRIB_ARRAY_TYPE_NV, &type);
    nv_.GetVertexAttribiv(8, GL_ATTRIB_ARRAY_SIZE_NV, &size);
    EXPECT_EQ(type, GL_SHORT);
    EXPECT_EQ(size, 3);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Sets registers through the NV commands and reads them back in three ways: from the host's
// conventional state, from the NV query, and in a draw.
TEST_F(Host, GenericAttributesSetTheConventionalCurrentValues) {
    const float c[4] = {0.5f, 0.25f, 0.125f, 0.75f};
    nv_.VertexAttrib4fv(3, c);
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(color[k], c[k]);
    // Unsigned bytes are normalised by 255, so 51 reads as 0.2.
    nv_.VertexAttrib4ub(3, 255, 0, 51, 255);
    float got[4];
    nv_.GetVertexAttribfv(3, GL_CURRENT_ATTRIB_NV, got);
    const float ub[4] = {1, 0, 0.2f, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(got[k], ub[k]);
    const float two[6] = {1, 2, 3, 4, 5, 6};
    // Starts at register 9 with two registers of three floats: v[9] becomes (1, 2, 3, 1) and v[10]
    // becomes (4, 5, 6, 1).
    nv_.VertexAttribs3fv(9, 2, two); // texture sets 1 and 2
    nv_.GetVertexAttribfv(10, GL_CURRENT_ATTRIB_NV, got);
    const float set2[4] = {4, 5, 6, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(got[k], set2[k]);
    // The host's query answers for the active texture unit, so unit 1, which shares v[9], is
    // selected for it and unit 0 afterwards.
    nv_.ActiveTexture(GL_TEXTURE1_ARB);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, got);
    nv_.ActiveTexture(GL_TEXTURE0_ARB);
    const float set1[4] = {1, 2, 3, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(got[k], set1[k]);
    nv_.VertexAttrib2f(2, 0.5f, -0.5f); // normal: z = 0
    glGetFloatv(GL_CURRENT_NORMAL, got);
    EXPECT_EQ(got[0], 0.5f);
    EXPECT_EQ(got[1], -0.5f);
    EXPECT_EQ(got[2], 0.0f);
    // And the program sees them.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], v[COL0];\nEND");
    // The colour set by the byte command above is still current, so the point should show those
    // values.
    Point(5, 5);
    ReadPixel(5, 5, got);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(got[k], ub[k]);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Every attribute register as a program reads it: o[TEX0] = v[n], one point per case.
class Attributes : public Host {
  protected:
    // For n = 5 the program copies v[5] to o[TEX0]. Position comes from v[0], so that register
    // cannot serve for test values.
    std::string ReadRegister(int n) {
        return "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], v[" + std::to_string(n) + "];\nEND";
    }

    // Loads over the same program name each time, so a test that shows many registers also goes
    // through many reloads.
    void Show(int n, int x, int y) {
        Load(program_, ReadRegister(n));
        Point(x, y);
    }

    // Reads a pixel drawn earlier with Show; what names the case in the message.
    void Expect(int x, int y, const float expected[4], const std::string& what) {
        float got[4];
        ReadPixel(x, y, got);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(got[k], expected[k]) << what << " [" << k << "]";
    }

    // The other view of the same register: the NV query, as opposed to what a program reads in a
    // draw.
    void ExpectCurrent(int n, const float expected[4], const std::string& what) {
        float current[4];
        nv_.GetVertexAttribfv(static_cast<GLuint>(n), GL_CURRENT_ATTRIB_NV, current);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(current[k], expected[k]) << what << " current [" << k << "]";
    }
};

// Issues 14 forms of the command on registers 1 to 15, with all four components checked after
// each, first by the query and later in the pixels.
TEST_F(Attributes, ImmediateCommandsOfEverySizeAndTypeFillTheWholeRegister) {
    struct Set {
        std::string what;
        // Components the command leaves out are expected as 0, and w as 1, whatever the register
        // held before.
        float expected[4];
        std::function<void(GLuint)> call;
    };
    const std::vector<Set> sets = {
        {"1s",
         {-3, 0, 0, 1},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB1SNVPROC>("glVertexAttrib1sNV")(i, -3); }},
        {"2s",
         {4, -5, 0, 1},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB2SNVPROC>("glVertexAttrib2sNV")(i, 4, -5); }},
        {"3s",
         {6, 7, -8, 1},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB3SNVPROC>("glVertexAttrib3sNV")(i, 6, 7, -8); }},
        {"4s",
         {1, 2, 3, -4},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB4SNVPROC>("glVertexAttrib4sNV")(i, 1, 2, 3, -4); }},
        {"1f",
         {0.5f, 0, 0, 1},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB1FNVPROC>("glVertexAttrib1fNV")(i, 0.5f); }},
        {"2fv",
         {0.25f, -2, 0, 1},
         [](GLuint i) {
             // The pointer forms get local arrays, so the values must be taken during the call.
             const float v[2] = {0.25f, -2};
             Proc<PFNGLVERTEXATTRIB2FVNVPROC>("glVertexAttrib2fvNV")(i, v);
         }},
        {"3f",
         {9, 8, 7, 1},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB3FNVPROC>("glVertexAttrib3fNV")(i, 9, 8, 7); }},
        {"4f",
         {0.125f, -0.5f, 3, 5.5f},
         [](GLuint i) {
             Proc<PFNGLVERTEXATTRIB4FNVPROC>("glVertexAttrib4fNV")(i, 0.125f, -0.5f, 3, 5.5f);
         }},
        {"1d",
         {-1.5f, 0, 0, 1},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB1DNVPROC>("glVertexAttrib1dNV")(i, -1.5); }},
        {"3dv",
         {1, -1, 2, 1},
         [](GLuint i) {
             // Three doubles: w is not supplied and must come out as 1. The four-component form
             // after this passes w = 0, which must not be replaced by 1.
             const double v[3] = {1, -1, 2};
             Proc<PFNGLVERTEXATTRIB3DVNVPROC>("glVertexAttrib3dvNV")(i, v);
         }},
        {"4d",
         {2, 4, 6, 0},
         [](GLuint i) { Proc<PFNGLVERTEXATTRIB4DNVPROC>("glVertexAttrib4dNV")(i, 2, 4, 6, 0); }},
        {"4ub",
         {1, 0, 0.2f, 0.4f},
         [](GLuint i) {
             Proc<PFNGLVERTEXATTRIB4UBNVPROC>("glVertexAttrib4ubNV")(i, 255, 0, 51, 102);
         }},
        {"Attribs4fv",
         {-7, 6, -5, 4},
         [](GLuint i) {
             const float v[4] = {-7, 6, -5, 4};
             Proc<PFNGLVERTEXATTRIBS4FVNVPROC>("glVertexAttribs4fvNV")(i, 1, v);
         }},
        {"Attribs2sv",
         {11, 12, 0, 1},
         [](GLuint i) {
             const GLshort v[2] = {11, 12};
             Proc<PFNGLVERTEXATTRIBS2SVNVPROC>("glVertexAttribs2svNV")(i, 1, v);
         }},
    };
    int point = 0;
    // Remembers where a point went and what it should show. The pointer goes into sets, which is
    // const and so does not move its elements.
    struct Drawn {
        int n, point;
        const Set* set;
    };
    std::vector<Drawn> drawn;
    // Starts at 1, since writing attribute 0 stands for a vertex and leaves no current value to
    // query.
    for (int n = 1; n < 16; ++n) {
        for (const Set& set : sets) {
            set.call(static_cast<GLuint>(n));
            ExpectCurrent(n, set.expected, "v[" + std::to_string(n) + "] " + set.what);
            // 15 registers times 14 commands make 210 points; the last, number 209, lands on (209
            // % 64, 209 / 64) = (17, 3).
            Show(n, point % kSize, point / kSize);
            drawn.push_back({n, point++, &set});
        }
    }
    // Read back after the last draw, so a later command or reload that disturbed an earlier point
    // would show too.
    for (const Drawn& d : drawn)
        Expect(d.point % kSize, d.point / kSize, d.set->expected,
               "v[" + std::to_string(d.n) + "] " + d.set->what);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Walks through a table of steps on the normal, the secondary colour and the fog coordinate, v[2],
// v[4] and v[5], whose conventional commands carry fewer than four components.
TEST_F(Attributes, ConventionalCommandsFillTheirRegistersAsTheAliasingTableSays) {
    auto secondary = Proc<PFNGLSECONDARYCOLOR3FEXTPROC>("glSecondaryColor3fEXT");
    auto secondaryUb = Proc<PFNGLSECONDARYCOLOR3UBVEXTPROC>("glSecondaryColor3ubvEXT");
    auto fog = Proc<PFNGLFOGCOORDFEXTPROC>("glFogCoordfEXT");
    auto fogD = Proc<PFNGLFOGCOORDDVEXTPROC>("glFogCoorddvEXT");
    auto set4 = Proc<PFNGLVERTEXATTRIB4FNVPROC>("glVertexAttrib4fNV");
    // The steps depend on their order: the first three need untouched initial values, and the
    // conventional commands must overwrite what the generic ones left, above all in w.
    struct Step {
        const char* what;
        int n;
        std::function<void()> call;
        float expected[4];
    };
    const GLubyte ub[3] = {255, 0, 51};
    const double fogValue = -2.5;
    const Step steps[] = {
        // The initial values: the current normal (0, 0, 1).
        {"initial normal", 2, [] {}, {0, 0, 1, 1}},
        {"initial secondary colour", 4, [] {}, {0, 0, 0, 1}},
        {"initial fog coordinate", 5, [] {}, {0, 0, 0, 1}},
        // Four components through the generic command, all kept...
        {"normal 4f", 2, [&] { set4(2, 1, 2, 3, 4); }, {1, 2, 3, 4}},
        {"secondary 4f", 4, [&] { set4(4, 0.5f, 0.25f, 2, -1); }, {0.5f, 0.25f, 2, -1}},
        {"fog 4f", 5, [&] { set4(5, 7, 8, 9, 10); }, {7, 8, 9, 10}},
        // ... until the conventional command writes the register as its table row says.
        {"glNormal3f",
         2,
         [] {
             // glNormal3f goes straight to the host in this program, so the port is told about it
             // with a second call. Both must get the same values.
             glNormal3f(-1, 0.5f, 2);
             nvgl::vp::Normal(nvgl::vp::Current(), -1, 0.5f, 2);
         },
         {-1, 0.5f, 2, 1}},
        {"glSecondaryColor3fEXT",
         4,
         [&] { secondary(0.75f, 0.5f, 0.25f); },
         {0.75f, 0.5f, 0.25f, 1}},
        {"glSecondaryColor3ubvEXT", 4, [&] { secondaryUb(ub); }, {1, 0, 0.2f, 1}},
        {"glFogCoordfEXT", 5, [&] { fog(3.5f); }, {3.5f, 0, 0, 1}},
        {"glFogCoorddvEXT", 5, [&] { fogD(&fogValue); }, {-2.5f, 0, 0, 1}},
        {"normal 2f",
         2,
         [] { Proc<PFNGLVERTEXATTRIB2FNVPROC>("glVertexAttrib2fNV")(2, 6, 5); },
         {6, 5, 0, 1}},
    };
    int x = 0;
    for (const Step& step : steps) {
        // Each step is run, queried, drawn and read before the next, because the next may write
        // the same register.
        step.call();
        ExpectCurrent(step.n, step.expected, step.what);
        Show(step.n, x, 0);
        Expect(x, 0, step.expected, step.what);
        ++x;
    }
    // The conventional state follows too, so fixed-function drawing sees the same values.
    float normal[4], colour[4], coordinate = 0;
    // The last writes count here: (6, 5, 0) from the two-component normal, 0.2 = 51 / 255 in blue
    // from the byte colour, and -2.5 from the fog pointer form.
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    glGetFloatv(GL_CURRENT_SECONDARY_COLOR_EXT, colour);
    glGetFloatv(GL_CURRENT_FOG_COORDINATE_EXT, &coordinate);
    EXPECT_EQ(normal[0], 6);
    EXPECT_EQ(normal[2], 0);
    EXPECT_FLOAT_EQ(colour[2], 0.2f);
    EXPECT_EQ(coordinate, -2.5f);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

TEST_F(Attributes, ArraysOfEverySizeFeedEveryRegister) {
    // Two points a draw; v[0] from the conventional vertex array.
    const float pos[2][2] = {{Ndc(0), Ndc(0)}, {Ndc(1), Ndc(0)}};
    // The position array is set once and stays enabled throughout; just the generic array under
    // test changes.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, pos);
    const float f[2][4] = {{1.5f, -2, 3, -4}, {5, 6.25f, -7, 8}};
    const double d[2][4] = {{-1, 2, -3, 0.5}, {0.25, -0.5, 9, 10}};
    const GLshort sh[2][4] = {{100, -200, 300, -400}, {-1, 2, -3, 4}};
    const GLubyte ub[2][4] = {{0, 51, 102, 255}, {255, 204, 153, 0}};
    // One source array, with a reference reading of its own to compare the host's fetch with.
    struct Array {
        GLenum type;
        const void* data;
        int stride; // bytes between vertices: each keeps all four values, the array reads size
        // Gives the value a program should see: doubles are narrowed to float, shorts converted as
        // they are, and bytes divided by 255, so 204 gives 0.8.
        float value(int vertex, int k) const {
            switch (type) {
            case GL_FLOAT:
                return static_cast<const float(*)[4]>(data)[vertex][k];
            case GL_DOUBLE:
                return static_cast<float>(static_cast<const double(*)[4]>(data)[vertex][k]);
            case GL_SHORT:
                return static_cast<const GLshort(*)[4]>(data)[vertex][k];
            default:
                return static_cast<const GLubyte(*)[4]>(data)[vertex][k] / 255.0f;
            }
        }
    };
    const Array arrays[] = {
        {GL_FLOAT, f, 16}, {GL_DOUBLE, d, 32}, {GL_SHORT, sh, 8}, {GL_UNSIGNED_BYTE, ub, 4}};
    // The reference stays valid for the whole test, as nothing here resets the state.
    nvgl::vp::State& s = nvgl::vp::Current();
    // For each of 15 registers there are 13 draws: four sizes of float, double and short, and one
    // of bytes.
    for (int n = 1; n < 16; ++n) {
        Load(program_, ReadRegister(n));
        for (const Array& a : arrays) {
            for (int size = 1; size <= 4; ++size) {
                // Unsigned bytes are accepted in fours only; other sizes raise
                // GL_INVALID_OPERATION and would leave the array before in place.
                if (a.type == GL_UNSIGNED_BYTE && size != 4)
                    continue;
                // The stride is that of the full four values even for smaller sizes. With size 1
                // the second vertex must read f[1][0] = 5; treating the array as packed would give
                // f[0][1] = -2.
                nv_.VertexAttribPointer(static_cast<GLuint>(n), size, a.type, a.stride, a.data);
                // The enables of the 16 arrays are consecutive values, so array n is the first
                // plus n.
                nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY0_NV + static_cast<GLenum>(n),
                                          true);
                glClear(GL_COLOR_BUFFER_BIT);
                ASSERT_TRUE(Prepare());
                glDrawArrays(GL_POINTS, 0, 2);
                for (int v = 0; v < 2; ++v) {
                    // What components beyond the array's size must read as; the loop then
                    // overwrites the first size of them.
                    float expected[4] = {0, 0, 0, 1};
                    for (int k = 0; k < size; ++k)
                        expected[k] = a.value(v, k);
                    Expect(v, 0, expected,
                           "v[" + std::to_string(n) + "] size " + std::to_string(size) + " type " +
                               std::to_string(a.type) + " vertex " + std::to_string(v));
                }
            }
        }
        // Turned off before the next register, so that the arrays do not pile up from one register
        // to the next.
        nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY0_NV + static_cast<GLenum>(n), false);
    }
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Takes the normal and the fog coordinate through their conventional arrays, a generic array on
// top, neither array, and the client attribute stack, checking v[2] or v[5] in a draw after each
// change.
TEST_F(Attributes, ConventionalArraysFeedTheNarrowRegistersUnlessTheGenericArrayIsOn) {
    const float pos[2][2] = {{Ndc(3), Ndc(3)}, {Ndc(4), Ndc(3)}};
    const float normals[2][3] = {{0.5f, -1, 2}, {3, 0, -4}};
    const float fogs[2] = {1.5f, -6};
    const float generic[2][4] = {{9, 8, 7, 6}, {5, 4, 3, 2}};
    nvgl::vp::State& s = nvgl::vp::Current();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, pos);
    glNormalPointer(GL_FLOAT, 0, normals);
    Proc<PFNGLFOGCOORDPOINTEREXTPROC>("glFogCoordPointerEXT")(GL_FLOAT, 0, fogs);
    // Loads a program that reads register n, draws the two vertices on pixels (3, 3) and (4, 3),
    // and compares both.
    auto draw = [&](int n, const float(*expected)[4], const char* what) {
        Load(program_, ReadRegister(n));
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(Prepare());
        glDrawArrays(GL_POINTS, 0, 2);
        for (int v = 0; v < 2; ++v)
            Expect(3 + v, 3, expected[v], std::string(what) + " vertex " + std::to_string(v));
    };
    for (GLenum cap : {GL_NORMAL_ARRAY, GL_FOG_COORDINATE_ARRAY_EXT}) {
        glEnableClientState(cap);
        EXPECT_FALSE(nvgl::vp::SetClientEnable(s, cap, true)); // noted, and left to the host
    }
    // The arrays have three components and one; the rest must be filled as 0 and w as 1.
    const float conventionalNormals[2][4] = {{0.5f, -1, 2, 1}, {3, 0, -4, 1}};
    const float conventionalFog[2][4] = {{1.5f, 0, 0, 1}, {-6, 0, 0, 1}};
    draw(2, conventionalNormals, "normal array");
    draw(5, conventionalFog, "fog coordinate array");
    nv_.VertexAttribPointer(2, 4, GL_FLOAT, 0, generic);
    // The normal array is still enabled, so the two compete for v[2].
    nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY2_NV, true);
    draw(2, generic, "generic array over the normal array");
    nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY2_NV, false);
    // Both off: the current value, all four components of it.
    glDisableClientState(GL_NORMAL_ARRAY);
    nvgl::vp::SetClientEnable(s, GL_NORMAL_ARRAY, false);
    // w = 4 matters here: the host's current normal has three components, so the fourth has to
    // come from elsewhere.
    Proc<PFNGLVERTEXATTRIB4FNVPROC>("glVertexAttrib4fNV")(2, 1, 2, 3, 4);
    const float current[2][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}};
    draw(2, current, "current value");
    // A client attribute pop brings the normal array back, and the port reads that again.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // The host and the port keep a stack each, so they are pushed and popped in pairs. The outer
    // level saves the normal array as off and the inner one as on; the two pops must bring these
    // back in reverse order.
    nvgl::vp::PushClientAttrib(s, GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_NORMAL_ARRAY);
    nvgl::vp::SetClientEnable(s, GL_NORMAL_ARRAY, true);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    nvgl::vp::PushClientAttrib(s, GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    nvgl::vp::SetClientEnable(s, GL_NORMAL_ARRAY, false);
    // The array is off at this depth, so both vertices show the current value set before the
    // pushes.
    draw(2, current, "normal array off");
    glPopClientAttrib();
    nvgl::vp::PopClientAttrib(s);
    // The pointer was not set again, so its return relies on the host's stack, and the use of the
    // array on the port's.
    draw(2, conventionalNormals, "normal array back after the pop");
    glPopClientAttrib();
    nvgl::vp::PopClientAttrib(s);
    draw(2, current, "normal array off after the second pop");
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Checks that four components survive where the host's normal and fog coordinate hold fewer: in a
// host display list, across glPushAttrib, and between the vertices of one Begin and End.
TEST_F(Attributes, DisplayListsAndTheAttributeStackKeepAllFourComponents) {
    auto set4 = Proc<PFNGLVERTEXATTRIB4FNVPROC>("glVertexAttrib4fNV");
    GLuint list = glGenLists(1);
    // A real list on the host. fake_core's list is not compiling, so the commands reach the host
    // and are recorded there.
    glNewList(list, GL_COMPILE);
    set4(2, 1, 2, 3, 4);
    set4(4, 5, 6, 7, 8);
    set4(5, 9, 10, 11, 12);
    glEndList();
    const float expected[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const int registers[3] = {2, 4, 5};
    for (int r = 0; r < 3; ++r) {
        // Overwrites the register first, so the values found afterwards can only have come from
        // the list.
        set4(static_cast<GLuint>(registers[r]), -1, -1, -1, -1);
        glCallList(list);
        ExpectCurrent(registers[r], expected[r], "after the list");
        Show(registers[r], 10 + r, 10);
        Expect(10 + r, 10, expected[r], "after the list");
    }
    // GL_CURRENT_BIT keeps them; a value set inside the push is gone after the pop.
    glPushAttrib(GL_CURRENT_BIT);
    // The port is not told of this push, so the values that come back must have been kept in the
    // host's own current state.
    set4(2, 0, 0, 0, 0);
    set4(5, 0, 0, 0, 0);
    glPopAttrib();
    ExpectCurrent(2, expected[0], "after the pop");
    ExpectCurrent(5, expected[2], "after the pop");
    // Inside glBegin/glEnd, per vertex.
    Load(program_, ReadRegister(4));
    ASSERT_TRUE(Prepare());
    // fake_core's Begin flag stays off: what matters here is the real glBegin, within which the
    // values must change from one vertex to the next with no Prepare between them.
    glBegin(GL_POINTS);
    set4(4, 0.5f, 1.5f, 2.5f, 3.5f);
    glVertex2f(Ndc(20), Ndc(10));
    set4(4, -0.5f, -1.5f, -2.5f, -3.5f);
    glVertex2f(Ndc(21), Ndc(10));
    glEnd();
    const float first[4] = {0.5f, 1.5f, 2.5f, 3.5f}, second[4] = {-0.5f, -1.5f, -2.5f, -3.5f};
    Expect(20, 10, first, "first vertex");
    Expect(21, 10, second, "second vertex");
    glDeleteLists(list, 1);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Uses one of the program matrices, MATRIX2, to check the matrix mode and its queries, then the
// three transforms of a tracked matrix, first by the parameter query and then in draws.
TEST_F(Host, ProgramMatricesAndTransformsTrackTheHostMatrices) {
    nvgl::vp::State& state = nvgl::vp::Current();
    // True means the port took the mode and selected the matching matrix on the host, so that the
    // plain glLoadMatrixf below loads it.
    ASSERT_TRUE(nvgl::vp::MatrixMode(state, GL_MATRIX2_NV));
    // Stored by column: the diagonal scales by 2, 4 and 8, and the last column, (1, 2, 3, 1),
    // translates.
    const float m[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1}; // scale, then translate
    glLoadMatrixf(m);
    GLint mode = 0;
    // Asked of the port and not of the host, since the answer has to be the NV name of the mode
    // that was set.
    ASSERT_TRUE(nvgl::vp::GetIntegerv(state, GL_MATRIX_MODE, &mode));
    EXPECT_EQ(mode, GL_MATRIX2_NV);
    // The current-matrix queries share their values with the host's program matrices.
    glPushMatrix();
    GLint depth = 0, maxDepth = 0, count = 0;
    glGetIntegerv(GL_CURRENT_MATRIX_STACK_DEPTH_NV, &depth);
    // The stack starts at depth 1, so a single push makes 2.
    EXPECT_EQ(depth, 2);
    glPopMatrix();
    float current[16];
    glGetFloatv(GL_CURRENT_MATRIX_NV, current);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(current[k], m[k]);
    glGetIntegerv(GL_MAX_TRACK_MATRIX_STACK_DEPTH_NV, &maxDepth);
    EXPECT_GE(maxDepth, 1);
    ASSERT_TRUE(nvgl::vp::GetIntegerv(state, GL_MAX_TRACK_MATRICES_NV, &count));
    EXPECT_EQ(count, 8);
    glMatrixMode(GL_MODELVIEW);
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 12, GL_MATRIX2_NV, GL_TRANSPOSE_NV);
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 16, GL_MATRIX2_NV, GL_INVERSE_NV);
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 20, GL_MATRIX2_NV, GL_INVERSE_TRANSPOSE_NV);
    // Worked out by hand. x' = 2x + 1 gives x = 0.5x' - 0.5, y' = 4y + 2 gives y = 0.25y' - 0.5,
    // and z' = 8z + 3 gives z = 0.125z' - 0.375. These are binary fractions, exact in a float.
    const float inverse[4][4] = {
        {0.5f, 0, 0, -0.5f}, {0, 0.25f, 0, -0.5f}, {0, 0, 0.125f, -0.375f}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        float t[4], inv[4], invT[4];
        nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, static_cast<GLuint>(12 + r),
                                  GL_PROGRAM_PARAMETER_NV, t);
        nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, static_cast<GLuint>(16 + r),
                                  GL_PROGRAM_PARAMETER_NV, inv);
        nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, static_cast<GLuint>(20 + r),
                                  GL_PROGRAM_PARAMETER_NV, invT);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(t[c], m[r * 4 + c]); // row r of the transpose is column r
            EXPECT_FLOAT_EQ(inv[c], inverse[r][c]);
            // The inverse transpose is compared with the same table, with row and column swapped.
            EXPECT_FLOAT_EQ(invT[c], inverse[c][r]);
        }
    }
    // The same through a draw: o[TEX0] = row 0 of the inverse, as the program reads it.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[16];\nMOV o[TEX1], c[12];\nEND");
    // Unit 0 is still shown from SetUp, so this pixel holds o[TEX0].
    Point(3, 3);
    float got[4];
    ReadPixel(3, 3, got);
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(got[c], inverse[0][c]);
    ShowTexCoord(1);
    Point(4, 3);
    ReadPixel(4, 3, got);
    // c[12] is row 0 of the transpose, hence column 0 of the matrix, which is what m[0] to m[3]
    // hold: (2, 0, 0, 0).
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(got[c], m[c]);
    // Untracking keeps the last tracked values.
    nvgl::vp::MatrixMode(state, GL_MATRIX2_NV);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 16, GL_MATRIX2_NV, GL_IDENTITY_NV);
    glMatrixMode(GL_MODELVIEW);
    nvgl::vp::MatrixMode(state, GL_MATRIX2_NV);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 16, GL_NONE, GL_IDENTITY_NV);
    nvgl::vp::MatrixMode(state, GL_MATRIX2_NV);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    float row[4];
    nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 19, GL_PROGRAM_PARAMETER_NV, row);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(row[c], m[c * 4 + 3]);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Follows the error position and the answer of Prepare through a good load, a bad one, program
// mode switched off, an empty text and an unbound program.
TEST_F(Host, FailedLoadsLeaveNoValidProgramAndRefuseDraws) {
    nvgl::vp::State& state = nvgl::vp::Current();
    GLint position = 0;
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nEND");
    // -1 stands for no error.
    ASSERT_TRUE(nvgl::vp::GetIntegerv(state, GL_PROGRAM_ERROR_POSITION_NV, &position));
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(Prepare());
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[99];\nEND");
    nvgl::vp::GetIntegerv(state, GL_PROGRAM_ERROR_POSITION_NV, &position);
    // The offset in bytes from the start: the first line takes 8, "MOV o[HPOS], " another 13, and
    // "v[" two, so the register number 99 begins at 23.
    EXPECT_EQ(position, 23);
    EXPECT_EQ(fake_core::TakeErrors(), std::vector<GLenum>{GL_INVALID_OPERATION});
    // The bad load took the place of the good program, so there is nothing to draw with. Asked
    // twice, since the refusal has to be repeated with an error for each attempt.
    EXPECT_FALSE(Prepare());
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(fake_core::TakeErrors(),
              (std::vector<GLenum>{GL_INVALID_OPERATION, GL_INVALID_OPERATION}));
    Enable(GL_VERTEX_PROGRAM_NV, false);
    // With program mode off the broken program does not matter, and conventional drawing goes
    // ahead.
    EXPECT_TRUE(Prepare());
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB)); // the host is left as it was
    Enable(GL_VERTEX_PROGRAM_NV, true);
    Load(program_, std::string()); // an empty text
    nvgl::vp::GetIntegerv(state, GL_PROGRAM_ERROR_POSITION_NV, &position);
    EXPECT_EQ(position, 0);
    nv_.BindProgram(GL_VERTEX_PROGRAM_NV, 0);
    EXPECT_FALSE(Prepare());
    // One error from loading the empty text and one from Prepare with nothing bound.
    EXPECT_EQ(fake_core::TakeErrors(),
              (std::vector<GLenum>{GL_INVALID_OPERATION, GL_INVALID_OPERATION}));
}

// Runs a state program, which has no vertices and writes parameters, and looks at its results by
// query and in a draw.
TEST_F(Host, StateProgramsWriteParameters) {
    GLuint id = 0;
    nv_.GenPrograms(1, &id);
    Load(id, nvgl_vp_samples::kStateProgram, GL_VERTEX_STATE_PROGRAM_NV);
    // (3, 0, 4) has length 5, which is where the 0.6 and 0.8 expected in c[11] come from.
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 10, 3, 0, 4, 9);
    const float v0[4] = {1, 2, 3, 4};
    // The vector passed here is the state program's v[0]; current attributes are not used for it.
    nv_.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, id, v0);
    float p11[4], p12[4];
    nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 11, GL_PROGRAM_PARAMETER_NV, p11);
    nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 12, GL_PROGRAM_PARAMETER_NV, p12);
    EXPECT_FLOAT_EQ(p11[0], 0.6f);
    EXPECT_FLOAT_EQ(p11[2], 0.8f);
    EXPECT_EQ(p12[0], -2);
    EXPECT_EQ(p12[3], -5);
    // Writing a tracked parameter makes the program unusable while tracking lasts.
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 12, GL_MODELVIEW, GL_IDENTITY_NV);
    nv_.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, id, v0);
    EXPECT_EQ(fake_core::TakeErrors(), std::vector<GLenum>{GL_INVALID_OPERATION});
    EXPECT_EQ(p11[0], 0.6f);
    // A draw sees the parameters the state program wrote.
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 12, GL_NONE, GL_IDENTITY_NV);
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[11];\nEND");
    Point(7, 7);
    float got[4];
    ReadPixel(7, 7, got);
    EXPECT_FLOAT_EQ(got[0], 0.6f);
    EXPECT_FLOAT_EQ(got[2], 0.8f);
}

// Programs at the limits: 128 instructions (124 position-invariant) reading all 96
// parameters, translated within the host's native limits and agreeing with the interpreter.
std::string LongProgram(const char* header, bool positionInvariant, int instructions) {
    // Builds a text of exactly the given number of instructions, counted in n. It has a prologue,
    // one instruction for each of the 96 parameters, filler up to eight short of the total, and
    // eight moves to the texture outputs.
    std::string t = std::string(header) + "\n";
    int n = 0;
    if (positionInvariant) {
        // An option is not an instruction, so n stays 0. Such a program may not write o[HPOS], and
        // R11 is left at its initial zero.
        t += "OPTION NV_position_invariant;\n";
    } else {
        // The relative read of c[A0.x + 3] forces the parameters into an addressable array on the
        // host, and its result in R11 feeds the MAD form below.
        t += "MOV o[HPOS], v[0];\nARL A0.x, v[1].x;\nMOV R11, c[A0.x + 3];\n";
        n += 3;
    }
    // Varied opcodes, swizzles and operand orders, with one parameter in each form, so a
    // translator has little to merge or leave out.
    static const char* const kForms[] = {"ADD R%d, R%d, c[%d];",      "SLT R%d, R%d, c[%d];",
                                         "MAD R%d, R%d, c[%d], R11;", "SGE R%d, c[%d].yzwx, R%d;",
                                         "MIN R%d, R%d, c[%d];",      "SUB R%d, c[%d], R%d;",
                                         "MAX R%d, R%d, c[%d].w;",    "DPH R%d, R%d, c[%d];",
                                         "MUL R%d, R%d, c[%d].zxyw;", "DP3 R%d, R%d, c[%d];"};
    for (int i = 0; i < 96; ++i) {
        char line[64];
        // Spreads the registers: k runs over 1 to 10 and j over 1 to 11. For i = 13 they are 4 and
        // 1 + 94 % 11 = 7, and the form is the SGE one.
        int k = 1 + i % 10, j = 1 + (i * 7 + 3) % 11;
        const char* form = kForms[i % 10];
        // Forms that name the parameter before the temporary.
        if (i % 10 == 3 || i % 10 == 5)
            std::snprintf(line, sizeof line, form, k, i, j);
        else
            std::snprintf(line, sizeof line, form, k, j, i);
        t += line;
        t += '\n';
        ++n;
    }
    const int outputs = 8;
    // With 128 instructions, n starts at 3 + 96 = 99 and the loop adds 21 to reach 120. The
    // position-invariant text of 124 starts at 96 and gets 20.
    for (int i = 0; n < instructions - outputs; ++i, ++n) {
        char line[64];
        static const char* const kTail[] = {"SGE R%d, R%d, R%d;", "ABS R%d, -R%d;",
                                            "ADD R%d, R%d, R%d;", "SLT R%d, R%d, -R%d;",
                                            "RCC R%d, R%d.x;",    "MIN R%d, R%d, R%d;"};
        // The three registers take values from 1 to 11, so the filler keeps all eleven temporaries
        // in use.
        int k = 1 + i % 11, a = 1 + (i + 4) % 11, b = 1 + (i + 9) % 11;
        // ABS and RCC name two registers and the others three; snprintf ignores the argument left
        // over.
        std::snprintf(line, sizeof line, kTail[i % 6], k, a, b);
        t += line;
        t += '\n';
    }
    for (int o = 0; o < outputs; ++o)
        t += "MOV o[TEX" + std::to_string(o) + "], R" + std::to_string(o + 1) + ";\n";
    return t + "END\n";
}

// Loads three programs at the instruction limit, compares eight outputs of each with the
// interpreter, and asks the host whether its translated program still fits the native limits.
TEST_F(Host, ProgramsAtTheInstructionAndParameterLimitsStayWithinTheHostsLimits) {
    auto getProgramiv = Proc<PFNGLGETPROGRAMIVARBPROC>("glGetProgramivARB");
    struct Case {
        std::string text;
        float tolerance;
    };
    std::string logs = "!!VP1.0\nMOV o[HPOS], v[0];\n";
    // With the position move before and the eight output moves after, 119 instructions make 128.
    for (int i = 0; i < 119; ++i) {
        // LIT takes a whole vector, LOG and EXP a single component. For i = 4 the line is "EXP R5,
        // c[4].y;".
        logs += (i % 3 == 0   ? "LOG R"
                 : i % 3 == 1 ? "EXP R"
                              : "LIT R") +
                std::to_string(1 + i % 8) + ", c[" + std::to_string(i % 96) +
                (i % 3 == 2 ? "];\n" : "].y;\n");
    }
    for (int o = 0; o < 8; ++o)
        logs += "MOV o[TEX" + std::to_string(o) + "], R" + std::to_string(o + 1) + ";\n";
    logs += "END\n";
    // LOG, EXP and LIT may give partly approximate results, so the third program is compared to
    // 1/2048 and the others to 1e-6.
    const Case cases[] = {
        {LongProgram("!!VP1.1", false, 128), 1e-6f},
        {LongProgram("!!VP1.1", true, 124), 1e-6f},
        {logs, 1.0f / 2048},
    };
    float params[96][4];
    // Small values of both signs, with zeros among them: x from -3 to 3, y from 0 to 2, z from
    // -1.5 to 0.5, and w from -12 to 11.75.
    for (int i = 0; i < 96; ++i) {
        params[i][0] = static_cast<float>(i % 7) - 3;
        params[i][1] = static_cast<float>(i % 5) * 0.5f;
        params[i][2] = static_cast<float>(i % 3) - 1.5f;
        params[i][3] = static_cast<float>(i) * 0.25f - 12;
    }
    nv_.ProgramParameters4fv(GL_VERTEX_PROGRAM_NV, 0, 96, &params[0][0]);
    GLint maxNative = 0, maxNativeParams = 0, maxNativeTemps = 0;
    getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &maxNative);
    getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB, &maxNativeParams);
    getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB, &maxNativeTemps);
    for (const Case& c : cases) {
        Load(program_, c.text);
        ASSERT_TRUE(fake_core::TakeErrors().empty()) << c.text;
        float attribs[16][4] = {};
        // ARL turns 2.5 into 2, so the prologue's c[A0.x + 3] reads c[5]. The host gets the same
        // v[1] as the interpreter.
        attribs[1][0] = 2.5f;
        nv_.VertexAttrib4fv(1, attribs[1]);
        float expected[15][4];
        // The same v[0] that Point(50, 50) passes to the host, in case a result depends on it.
        attribs[0][0] = Ndc(50), attribs[0][1] = Ndc(50), attribs[0][3] = 1;
        Interpret(nv_, c.text, attribs, expected);
        // The position-invariant program is placed by the host's matrices, so both must be the
        // identity for the point to land on pixel (50, 50).
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        for (int unit = 0; unit < 8; ++unit) {
            ShowTexCoord(unit);
            glClear(GL_COLOR_BUFFER_BIT);
            // Point must come before the queries: its Prepare binds the translated program, and
            // the queries below answer for whichever program is bound.
            Point(50, 50);
            GLint native = 0, under = 0, nativeParams = 0, nativeTemps = 0;
            getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &native);
            getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &under);
            getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_NATIVE_PARAMETERS_ARB, &nativeParams);
            getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_NATIVE_TEMPORARIES_ARB, &nativeTemps);
            // The overall answer covers the host's native limits together; the three comparisons
            // after it tell which count is too high.
            EXPECT_EQ(under, 1);
            EXPECT_LE(native, maxNative);
            EXPECT_LE(nativeParams, maxNativeParams);
            EXPECT_LE(nativeTemps, maxNativeTemps);
            float got[4];
            ReadPixel(50, 50, got);
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(Near(got[k], expected[nvgl::vp::kTEX0 + unit][k], c.tolerance))
                    << c.text << "TEX" << unit << " [" << k << "]";
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Host, PositionInvariantProgramsPlaceVerticesAsFixedFunctionDoes) {
    // The program never writes o[HPOS]; the host transforms v[0] with the current matrices.
    Load(program_,
         "!!VP1.1\nOPTION NV_position_invariant;\nMOV o[TEX0], v[0];\nMOV o[TEX1], c[0];\nEND");
    ASSERT_TRUE(fake_core::TakeErrors().empty());
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 0, 1, 2, 3, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Makes one unit of eye space one pixel.
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The vertex is scaled first and then moved: x is 2 * 5.75 + 10 = 21.5 and y is 7.5 + 20 =
    // 27.5.
    glTranslatef(10, 20, 0);
    glScalef(2, 1, 1);
    const float object[2] = {5.75f, 7.5f}; // lands on the centre of pixel (21, 27)
    for (int unit = 0; unit < 2; ++unit) {
        ShowTexCoord(unit);
        glClear(GL_COLOR_BUFFER_BIT);
        // Does without Point, whose clip coordinates would be transformed again by the matrices
        // set above.
        ASSERT_TRUE(Prepare());
        glBegin(GL_POINTS);
        glVertex2fv(object);
        glEnd();
        float got[4];
        ReadPixel(21, 27, got);
        // o[TEX0] shows v[0] as the application sent it, before the transform, filled up with z =
        // 0 and w = 1.
        const float expected[2][4] = {{5.75f, 7.5f, 0, 1}, {1, 2, 3, 4}};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], expected[unit][k]) << unit << " [" << k << "]";
    }
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Host, StateProgramsRunBetweenDrawsChangeWhatTheNextDrawReads) {
    // A state program steps c[20] by c[21] and normalises c[22] into c[23]; the draws after
    // each run read the new values, also when the run is replayed from a display list.
    GLuint step = 0;
    nv_.GenPrograms(1, &step);
    // v[0].w goes into c[23].w, so the vector given to ExecuteProgram also leaves a mark in the
    // results.
    Load(step,
         "!!VSP1.0\nMOV R1, c[21];\nADD c[20], c[20], R1;\nDP3 R0.x, c[22], c[22];\nRSQ R0.x, "
         "R0.x;\n"
         "MUL c[23].xyz, c[22], R0.x;\nMOV c[23].w, v[0].w;\nEND",
         GL_VERTEX_STATE_PROGRAM_NV);
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[20];\nMOV o[TEX1], c[23];\nEND");
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 20, 0, 0, 0, 0);
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 21, 1, 0.5f, -1, 2);
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 22, 0, 3, 4, 0);
    const float v0[4] = {0, 0, 0, 7};
    for (int run = 1; run <= 4; ++run) {
        if (run == 4) {
            fake_core::List& list = fake_core::CurrentList();
            // Compiles by hand in fake_core's list. execute is false by default, so the run is
            // stored and does not happen yet.
            list.compiling = true;
            nv_.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, step, v0);
            // Compiling must be off before Replay, or the replayed command would record itself
            // again instead of running.
            list.compiling = false;
            fake_core::Replay();
            list.commands.clear();
        } else {
            nv_.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, step, v0);
        }
        for (int unit = 0; unit < 2; ++unit) {
            ShowTexCoord(unit);
            // Column run, with row 30 for the counter and 31 for the normalised vector; distinct
            // pixels let the reading wait until the runs are over.
            Point(run, 30 + unit);
        }
    }
    for (int run = 1; run <= 4; ++run) {
        float got[4];
        ReadPixel(run, 30, got);
        // c[20] grows by c[21] with each run, so run 3 shows (3, 1.5, -3, 6). In run 4 the replay
        // must count exactly once. The steps are exact in binary, hence the exact comparison.
        const float counter[4] = {1.0f * run, 0.5f * run, -1.0f * run, 2.0f * run};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], counter[k]) << "run " << run;
        ReadPixel(run, 31, got);
        // (0, 3, 4) divided by its length 5, with w = 7 from v0. RSQ may round, so these are
        // compared with a tolerance.
        const float unit[4] = {0, 0.6f, 0.8f, 7};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], unit[k], 1e-6) << "run " << run;
    }
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Enables a plane that rejects everything and watches in both modes whether a point appears, while
// the enable the application sees must stay as the application set it.
TEST_F(Host, ClientClipPlanesAreOffInProgramModeOnly) {
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[0];\nEND");
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 0, 1, 2, 3, 4);
    const GLdouble everything[4] = {0, 0, 0, -1}; // clips every point
    glClipPlane(GL_CLIP_PLANE3, everything);
    nvgl::vp::State& s = nvgl::vp::Current();
    // The program writes 1 in red, and a clipped point leaves the clear value. Conventional
    // drawing writes no -7 either, so the same test serves both modes.
    auto drawn = [&](int x) {
        glClear(GL_COLOR_BUFFER_BIT);
        Point(x, 40);
        float got[4];
        ReadPixel(x, 40, got);
        return got[0] != -7;
    };
    // Asks the port, since in program mode the host's own enable is expected to differ from the
    // application's.
    auto enabled = [&] {
        GLboolean on = GL_FALSE;
        EXPECT_TRUE(nvgl::vp::IsEnabled(s, GL_CLIP_PLANE3, &on));
        return on == GL_TRUE;
    };
    Enable(GL_CLIP_PLANE3, true);
    EXPECT_TRUE(drawn(1)) << "program mode ignores the plane";
    EXPECT_TRUE(enabled());
    Enable(GL_VERTEX_PROGRAM_NV, false);
    EXPECT_FALSE(drawn(2)) << "conventional mode clips";
    // Leaving program mode must have handed the enable back to the host.
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE3));
    Enable(GL_VERTEX_PROGRAM_NV, true);
    EXPECT_TRUE(drawn(3));
    // The transform bit of the attribute stack keeps the application's enable.
    glPushAttrib(GL_TRANSFORM_BIT);
    // Host and port are pushed together and later popped together, so their stacks stay level.
    nvgl::vp::PushAttrib(s, GL_TRANSFORM_BIT);
    Enable(GL_CLIP_PLANE3, false);
    EXPECT_FALSE(enabled());
    glPopAttrib();
    nvgl::vp::PopAttrib(s);
    // The disable made inside the push has been undone by the pop.
    EXPECT_TRUE(enabled());
    EXPECT_TRUE(drawn(4));
    Enable(GL_VERTEX_PROGRAM_NV, false);
    // Shows in conventional mode that the restored enable also reached the host; the disable after
    // it must do so as well.
    EXPECT_FALSE(drawn(5));
    Enable(GL_CLIP_PLANE3, false);
    EXPECT_TRUE(drawn(6));
    Enable(GL_VERTEX_PROGRAM_NV, true);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// The port follows its own host enables through the host's stacks instead of sending them
// all again after a pop: what the host restores must be what the port then believes.
TEST_F(Host, HostEnablesStayRightAcrossTheAttributeStacks) {
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[0];\nEND");
    nvgl::vp::State& s = nvgl::vp::Current();
    const GLdouble everything[4] = {0, 0, 0, -1};
    glClipPlane(GL_CLIP_PLANE3, everything);
    // The plane stays enabled for the application during the first half, which makes the host's
    // own enable the opposite of program mode.
    Enable(GL_CLIP_PLANE3, true);
    auto getAttrib = Proc<PFNGLGETVERTEXATTRIBFVARBPROC>("glGetVertexAttribfvARB");
    auto hostArray = [getAttrib](GLuint i) {
        // Starts at -1 so that a query which writes nothing would count as on and not pass as off.
        GLfloat on = -1;
        getAttrib(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &on);
        return on != 0;
    };
    struct Case {
        GLbitfield mask;
        bool programAtPush;
    };
    const Case cases[] = {
        {GL_ENABLE_BIT, true},     {GL_ENABLE_BIT, false},     {GL_TRANSFORM_BIT, true},
        {GL_TRANSFORM_BIT, false}, {GL_ALL_ATTRIB_BITS, true}, {GL_ALL_ATTRIB_BITS, false},
        {GL_CURRENT_BIT, true},    {GL_CURRENT_BIT, false},
    };
    // For each mask, the mode is switched inside a push, with a Prepare on both sides so that the
    // host's enables really change. After the pop, what the port believes is tested by two more
    // switches.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.programAtPush);
        Enable(GL_VERTEX_PROGRAM_NV, c.programAtPush);
        ASSERT_TRUE(Prepare());
        glPushAttrib(c.mask);
        nvgl::vp::PushAttrib(s, c.mask);
        Enable(GL_VERTEX_PROGRAM_NV, !c.programAtPush);
        ASSERT_TRUE(Prepare());
        glPopAttrib();
        nvgl::vp::PopAttrib(s);
        // Masks that include the enable bit, GL_ALL_ATTRIB_BITS among them, bring back the mode
        // from the push. The transform and current masks leave the one set inside.
        const bool program = (c.mask & GL_ENABLE_BIT) ? c.programAtPush : !c.programAtPush;
        // The restored mode comes first, when the port may see nothing to do; a wrong belief about
        // the host would leave the host's enables wrong. The opposite mode then needs a real
        // change.
        for (bool then : {program, !program}) {
            Enable(GL_VERTEX_PROGRAM_NV, then);
            ASSERT_TRUE(Prepare());
            EXPECT_EQ(glIsEnabled(GL_VERTEX_PROGRAM_ARB), then ? GL_TRUE : GL_FALSE) << then;
            // The host's plane is off while the program runs and on otherwise.
            EXPECT_EQ(glIsEnabled(GL_CLIP_PLANE3), then ? GL_FALSE : GL_TRUE) << then;
        }
    }
    Enable(GL_CLIP_PLANE3, false);
    ASSERT_TRUE(Prepare());
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE3));

    // Generic arrays: the client stack restores the host's, which the port enabled.
    const float data[4] = {1, 2, 3, 4};
    nv_.VertexAttribPointer(1, 4, GL_FLOAT, 0, data);
    // The vertex array mask restores array enables at the pop, and the pixel store mask does not,
    // so the same steps must end differently.
    for (GLbitfield mask :
         {GLbitfield(GL_CLIENT_VERTEX_ARRAY_BIT), GLbitfield(GL_CLIENT_PIXEL_STORE_BIT)}) {
        SCOPED_TRACE(mask);
        Enable(GL_VERTEX_PROGRAM_NV, true);
        nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY1_NV, true);
        ASSERT_TRUE(Prepare());
        EXPECT_TRUE(hostArray(1));
        glPushClientAttrib(mask);
        nvgl::vp::PushClientAttrib(s, mask);
        nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY1_NV, false);
        // Prepare sends the disable to the host, so that the host and the pushed state differ at
        // the pop.
        ASSERT_TRUE(Prepare());
        EXPECT_FALSE(hostArray(1));
        glPopClientAttrib();
        nvgl::vp::PopClientAttrib(s);
        // Leaving program mode takes the port's generic arrays off the host, the ones the pop
        // gave back among them.
        Enable(GL_VERTEX_PROGRAM_NV, false);
        ASSERT_TRUE(Prepare());
        EXPECT_FALSE(hostArray(1));
        // Decides what a return to program mode must show: the array is on again if the pop
        // restored it, or still off.
        const bool restored = mask == GL_CLIENT_VERTEX_ARRAY_BIT;
        Enable(GL_VERTEX_PROGRAM_NV, true);
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(hostArray(1), restored);
        Enable(GL_VERTEX_PROGRAM_NV, false);
        ASSERT_TRUE(Prepare());
        EXPECT_FALSE(hostArray(1));
        nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY1_NV, false);
    }
    Enable(GL_VERTEX_PROGRAM_NV, true);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Each host program is sent the parameters changed since it last had them, whichever program
// was in use, or none, when they changed.
TEST_F(Host, ParametersChangedWhileAnotherProgramRunsReachEveryProgram) {
    GLuint other = 0;
    nv_.GenPrograms(1, &other);
    // This program reads c[2] and c[90], far apart, while the other reads c[40] between them, so a
    // change to one program's parameters is invisible in the other's draw.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV R0, c[2];\nADD o[TEX0], R0, c[90];\nEND");
    Load(other, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[40];\nEND");
    // Binds and draws, and returns the red component; the callers give each draw its own x.
    auto drawn = [&](GLuint program, int x) {
        nv_.BindProgram(GL_VERTEX_PROGRAM_NV, program);
        Point(x, 7);
        float got[4];
        ReadPixel(x, 7, got);
        return got[0];
    };
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 2, 1, 0, 0, 0);
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 40, 5, 0, 0, 0);
    EXPECT_EQ(drawn(program_, 1), 1);
    EXPECT_EQ(drawn(other, 2), 5);
    // Changed while the other program is in use: both ends of the range.
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 2, 10, 0, 0, 0);
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 90, 20, 0, 0, 0);
    EXPECT_EQ(drawn(other, 3), 5);
    // Expects 10 + 20: both changes were made while the other program was in use, and one draw
    // with that program lay between.
    EXPECT_EQ(drawn(program_, 4), 30);
    // Changed while no program is in effect.
    Enable(GL_VERTEX_PROGRAM_NV, false);
    ASSERT_TRUE(Prepare());
    // Changed after a Prepare in conventional mode, when no host program was there to receive it.
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 40, 7, 0, 0, 0);
    Enable(GL_VERTEX_PROGRAM_NV, true);
    EXPECT_EQ(drawn(other, 5), 7);
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 90, 0, 0, 0, 0);
    EXPECT_EQ(drawn(other, 6), 7);
    // c[2] is still 10 and c[90] has gone back to 0. The draw of the other program must not have
    // used up that change.
    EXPECT_EQ(drawn(program_, 7), 10);
    // A program loaded again starts from nothing on the host and gets every parameter.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV R0, c[2];\nADD o[TEX0], R0, c[40];\nEND");
    // c[2] = 10 plus c[40] = 7, both set before this text was loaded.
    EXPECT_EQ(drawn(program_, 8), 17);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

TEST_F(Host, OnlyVertexAttributesAreAllowedBetweenBeginAndEnd) {
    GLuint state = 0;
    nv_.GenPrograms(1, &state);
    Load(state, nvgl_vp_samples::kStateProgram, GL_VERTEX_STATE_PROGRAM_NV);
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nEND");
    ASSERT_TRUE(fake_core::TakeErrors().empty());
    const float v[4] = {1, 2, 3, 4};
    GLuint id = 0;
    GLint value = 0;
    float f[4] = {};
    const std::string text = "!!VP1.0\nMOV o[HPOS], v[1];\nEND";
    // Calls that must be refused inside Begin and End, queries included. Their outputs id, value
    // and f start at zero, so a write would be noticed below.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"GenPrograms", [&] { nv_.GenPrograms(1, &id); }},
        {"DeletePrograms", [&] { nv_.DeletePrograms(1, &program_); }},
        {"IsProgram", [&] { EXPECT_FALSE(nv_.IsProgram(program_)); }},
        {"BindProgram", [&] { nv_.BindProgram(GL_VERTEX_PROGRAM_NV, 0); }},
        {"LoadProgram", [&] { Load(program_, text); }},
        {"ExecuteProgram", [&] { nv_.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, state, v); }},
        {"ProgramParameter4fv", [&] { nv_.ProgramParameter4fv(GL_VERTEX_PROGRAM_NV, 3, v); }},
        {"GetProgramParameterfv",
         [&] { nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 3, GL_PROGRAM_PARAMETER_NV, f); }},
        {"TrackMatrix",
         [&] { nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW, GL_IDENTITY_NV); }},
        {"GetTrackMatrixiv",
         [&] { nv_.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 0, GL_TRACK_MATRIX_NV, &value); }},
        {"GetProgramiv", [&] { nv_.GetProgramiv(program_, GL_PROGRAM_LENGTH_NV, &value); }},
        {"GetVertexAttribfv", [&] { nv_.GetVertexAttribfv(1, GL_CURRENT_ATTRIB_NV, f); }},
    };
    for (const auto& call : calls) {
        // Only fake_core's flag is raised and no real glBegin is open, so the check depends on
        // what the port asks its core. The flag is lowered before the errors are read.
        fake_core::InsideBeginEnd() = true;
        call.second();
        fake_core::InsideBeginEnd() = false;
        // Comparing the whole vector also rules out a second error from the same call.
        EXPECT_EQ(fake_core::TakeErrors(), std::vector<GLenum>{GL_INVALID_OPERATION}) << call.first;
    }
    // Nothing changed, nothing was written.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(f[0], 0);
    EXPECT_TRUE(nv_.IsProgram(program_));
    // Queried with the flag down. The refused calls would have changed c[3], the binding and the
    // tracking of c[0], and all three must still hold what they held.
    float p3[4];
    nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 3, GL_PROGRAM_PARAMETER_NV, p3);
    EXPECT_EQ(p3[0], 0);
    GLint binding = 0, matrix = -1;
    nvgl::vp::GetIntegerv(nvgl::vp::Current(), GL_VERTEX_PROGRAM_BINDING_NV, &binding);
    nv_.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 0, GL_TRACK_MATRIX_NV, &matrix);
    EXPECT_EQ(binding, static_cast<GLint>(program_));
    EXPECT_EQ(matrix, GL_NONE);
    EXPECT_TRUE(Prepare()); // the loaded program still stands
    // Vertex attributes are what Begin and End are for.
    fake_core::InsideBeginEnd() = true;
    nv_.VertexAttrib4fv(6, v);
    fake_core::InsideBeginEnd() = false;
    nv_.GetVertexAttribfv(6, GL_CURRENT_ATTRIB_NV, f);
    EXPECT_EQ(f[3], 4);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

TEST_F(Host, BadArgumentsRaiseTheirErrorAndChangeNothing) {
    // fresh is generated and then left without a text, to show that a name alone is not yet a
    // program.
    GLuint state = 0, fresh = 0;
    nv_.GenPrograms(1, &state);
    nv_.GenPrograms(1, &fresh);
    Load(state, nvgl_vp_samples::kStateProgram, GL_VERTEX_STATE_PROGRAM_NV);
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nEND");
    // Sets up what the cases run into: c[4] to c[7] are tracked and so closed to writing, and c[9]
    // has known values to compare at the end.
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 4, GL_MODELVIEW, GL_IDENTITY_NV);
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 9, 1, 2, 3, 4);
    ASSERT_TRUE(fake_core::TakeErrors().empty());
    // Exactly 30 characters without the terminator, the length the load cases pass, so those loads
    // fail for the reason named and not for their text.
    const GLubyte text[] = "!!VP1.0\nMOV o[HPOS], v[0];\nEND";
    const float v[16 * 4] = {};
    float out[4];
    GLint iout = 0;
    GLuint ids[2] = {};
    GLvoid* pointer = nullptr;
    // A name GenPrograms is not expected to have handed out here.
    GLuint unknown = 4242;
    const NV& nv = nv_;
    const GLuint vp = program_;
    // One bad argument per case, with the other arguments good, so the error can be put down to
    // that argument.
    struct Case {
        const char* name;
        std::function<void()> call;
        GLenum error;
    } const cases[] = {
        {"bind to a state target", [&] { nv.BindProgram(GL_VERTEX_STATE_PROGRAM_NV, vp); },
         GL_INVALID_ENUM},
        {"bind a state program", [&] { nv.BindProgram(GL_VERTEX_PROGRAM_NV, state); },
         GL_INVALID_OPERATION},
        {"negative gen", [&] { nv.GenPrograms(-1, ids); }, GL_INVALID_VALUE},
        {"negative delete", [&] { nv.DeletePrograms(-1, ids); }, GL_INVALID_VALUE},
        {"load to another target", [&] { nv.LoadProgram(GL_TEXTURE_2D, vp, 30, text); },
         GL_INVALID_ENUM},
        {"load program zero", [&] { nv.LoadProgram(GL_VERTEX_PROGRAM_NV, 0, 30, text); },
         GL_INVALID_VALUE},
        {"negative length", [&] { nv.LoadProgram(GL_VERTEX_PROGRAM_NV, vp, -1, text); },
         GL_INVALID_VALUE},
        {"null text", [&] { nv.LoadProgram(GL_VERTEX_PROGRAM_NV, vp, 30, nullptr); },
         GL_INVALID_VALUE},
        {"load over another kind",
         [&] { nv.LoadProgram(GL_VERTEX_STATE_PROGRAM_NV, vp, 30, text); }, GL_INVALID_OPERATION},
        {"parameter target",
         [&] { nv.ProgramParameter4f(GL_VERTEX_STATE_PROGRAM_NV, 9, 0, 0, 0, 0); },
         GL_INVALID_ENUM},
        {"parameter 96", [&] { nv.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 96, 0, 0, 0, 0); },
         GL_INVALID_VALUE},
        {"tracked parameter", [&] { nv.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 6, 0, 0, 0, 0); },
         GL_INVALID_OPERATION},
        {"parameters past 95", [&] { nv.ProgramParameters4fv(GL_VERTEX_PROGRAM_NV, 94, 3, v); },
         GL_INVALID_VALUE},
        {"negative parameter count",
         [&] { nv.ProgramParameters4fv(GL_VERTEX_PROGRAM_NV, 9, -1, v); }, GL_INVALID_VALUE},
        {"parameters over a tracked one",
         [&] { nv.ProgramParameters4fv(GL_VERTEX_PROGRAM_NV, 2, 3, v); }, GL_INVALID_OPERATION},
        {"query pname",
         [&] { nv.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 9, GL_TRACK_MATRIX_NV, out); },
         GL_INVALID_ENUM},
        {"query 96",
         [&] { nv.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 96, GL_PROGRAM_PARAMETER_NV, out); },
         GL_INVALID_VALUE},
        {"track unaligned",
         [&] { nv.TrackMatrix(GL_VERTEX_PROGRAM_NV, 2, GL_MODELVIEW, GL_IDENTITY_NV); },
         GL_INVALID_VALUE},
        {"track past 95",
         [&] { nv.TrackMatrix(GL_VERTEX_PROGRAM_NV, 96, GL_MODELVIEW, GL_IDENTITY_NV); },
         GL_INVALID_VALUE},
        {"track target",
         [&] { nv.TrackMatrix(GL_VERTEX_STATE_PROGRAM_NV, 8, GL_MODELVIEW, GL_IDENTITY_NV); },
         GL_INVALID_ENUM},
        {"track colour matrix",
         [&] { nv.TrackMatrix(GL_VERTEX_PROGRAM_NV, 8, GL_COLOR, GL_IDENTITY_NV); },
         GL_INVALID_ENUM},
        {"track matrix 8",
         [&] { nv.TrackMatrix(GL_VERTEX_PROGRAM_NV, 8, GL_MATRIX7_NV + 1, GL_IDENTITY_NV); },
         GL_INVALID_ENUM},
        {"track transform", [&] { nv.TrackMatrix(GL_VERTEX_PROGRAM_NV, 8, GL_MODELVIEW, GL_NONE); },
         GL_INVALID_ENUM},
        {"track query address",
         [&] { nv.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 3, GL_TRACK_MATRIX_NV, &iout); },
         GL_INVALID_VALUE},
        {"track query pname",
         [&] { nv.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 4, GL_PROGRAM_LENGTH_NV, &iout); },
         GL_INVALID_ENUM},
        {"program query of nothing", [&] { nv.GetProgramiv(unknown, GL_PROGRAM_LENGTH_NV, &iout); },
         GL_INVALID_OPERATION},
        {"program query of a generated name",
         [&] { nv.GetProgramiv(fresh, GL_PROGRAM_LENGTH_NV, &iout); }, GL_INVALID_OPERATION},
        {"program query pname", [&] { nv.GetProgramiv(vp, GL_TRACK_MATRIX_NV, &iout); },
         GL_INVALID_ENUM},
        {"string of nothing", [&] { nv.GetProgramString(unknown, GL_PROGRAM_STRING_NV, nullptr); },
         GL_INVALID_OPERATION},
        {"string pname", [&] { nv.GetProgramString(vp, GL_PROGRAM_LENGTH_NV, nullptr); },
         GL_INVALID_ENUM},
        {"attribute 16", [&] { nv.VertexAttrib4fv(16, v); }, GL_INVALID_VALUE},
        {"attributes past 15", [&] { nv.VertexAttribs3fv(15, 2, v); }, GL_INVALID_VALUE},
        {"negative attribute count", [&] { nv.VertexAttribs3fv(1, -1, v); }, GL_INVALID_VALUE},
        {"array 16", [&] { nv.VertexAttribPointer(16, 4, GL_FLOAT, 0, v); }, GL_INVALID_VALUE},
        {"array size 5", [&] { nv.VertexAttribPointer(1, 5, GL_FLOAT, 0, v); }, GL_INVALID_VALUE},
        {"array stride", [&] { nv.VertexAttribPointer(1, 4, GL_FLOAT, -4, v); }, GL_INVALID_VALUE},
        {"array type", [&] { nv.VertexAttribPointer(1, 4, GL_INT, 0, v); }, GL_INVALID_ENUM},
        {"bytes not in fours", [&] { nv.VertexAttribPointer(1, 3, GL_UNSIGNED_BYTE, 0, v); },
         GL_INVALID_OPERATION},
        {"current attribute 0", [&] { nv.GetVertexAttribfv(0, GL_CURRENT_ATTRIB_NV, out); },
         GL_INVALID_VALUE},
        {"attribute query 16", [&] { nv.GetVertexAttribfv(16, GL_ATTRIB_ARRAY_SIZE_NV, out); },
         GL_INVALID_VALUE},
        {"attribute query pname", [&] { nv.GetVertexAttribfv(1, GL_PROGRAM_LENGTH_NV, out); },
         GL_INVALID_ENUM},
        {"pointer query 16",
         [&] { nv.GetVertexAttribPointerv(16, GL_ATTRIB_ARRAY_POINTER_NV, &pointer); },
         GL_INVALID_VALUE},
        {"pointer query pname",
         [&] { nv.GetVertexAttribPointerv(1, GL_ATTRIB_ARRAY_SIZE_NV, &pointer); },
         GL_INVALID_ENUM},
        {"residency of nothing",
         [&] { EXPECT_FALSE(nv.AreProgramsResident(1, &unknown, nullptr)); }, GL_INVALID_VALUE},
        {"execute target", [&] { nv.ExecuteProgram(GL_TEXTURE_2D, state, v); }, GL_INVALID_ENUM},
        {"execute a vertex program", [&] { nv.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, vp, v); },
         GL_INVALID_OPERATION},
        {"execute nothing", [&] { nv.ExecuteProgram(GL_VERTEX_STATE_PROGRAM_NV, unknown, v); },
         GL_INVALID_OPERATION},
    };
    // The cases run in order on one state. Each must raise its one error; a second or a missing
    // one fails with the case's name.
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(fake_core::TakeErrors(), std::vector<GLenum>{c.error}) << c.name;
    }
    // Nothing changed.
    float p9[4];
    nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 9, GL_PROGRAM_PARAMETER_NV, p9);
    EXPECT_EQ(p9[0], 1);
    EXPECT_EQ(p9[3], 4);
    // Several cases tried to track at c[8] with a wrong argument, and none may have stuck.
    nv_.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 8, GL_TRACK_MATRIX_NV, &iout);
    EXPECT_EQ(iout, GL_NONE);
    nv_.GetVertexAttribiv(1, GL_ATTRIB_ARRAY_SIZE_NV, &iout);
    // 4 is the initial size; the refused VertexAttribPointer calls on this register passed 3, 4
    // and 5.
    EXPECT_EQ(iout, 4);
    nvgl::vp::GetIntegerv(nvgl::vp::Current(), GL_VERTEX_PROGRAM_BINDING_NV, &iout);
    EXPECT_EQ(iout, static_cast<GLint>(vp));
    nv_.GetProgramiv(vp, GL_PROGRAM_TARGET_NV, &iout);
    EXPECT_EQ(iout, GL_VERTEX_PROGRAM_NV);
    GLboolean resident = GL_FALSE;
    // With every program resident the answer is true, whereas the unknown name above got an error
    // and false.
    EXPECT_TRUE(nv_.AreProgramsResident(1, &vp, &resident));
    EXPECT_TRUE(nv_.IsProgram(vp));
    EXPECT_FALSE(nv_.IsProgram(fresh)); // generated, never loaded
    EXPECT_TRUE(Prepare());
    EXPECT_TRUE(fake_core::TakeErrors().empty());
}

// Uses fake_core's list and not the host's. Commands issued while it compiles must have no effect
// until Replay, apart from those the extension keeps out of lists.
TEST_F(Host, DisplayListsKeepTheCommandsTheyCompile) {
    fake_core::List& list = fake_core::CurrentList();
    list.commands.clear();
    list.compiling = true;
    list.execute = false;
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 5, 1, 2, 3, 4);
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 8, GL_PROJECTION, GL_IDENTITY_NV);
    // The string made for this call is gone when the statement ends, so the recorded command must
    // hold a copy of the text for the replay.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], c[5];\nEND");
    GLuint id = 0;
    nv_.GenPrograms(1, &id); // not compiled: runs now
    list.compiling = false;
    // The parameter, the tracking and the load. GenPrograms is missing from the count because it
    // ran at once, as the name in id shows.
    EXPECT_EQ(list.commands.size(), 3u);
    EXPECT_NE(id, 0u);
    float p5[4];
    nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 5, GL_PROGRAM_PARAMETER_NV, p5);
    EXPECT_EQ(p5[0], 0);
    // The load is recorded but has not run, so the name is still without a program.
    EXPECT_FALSE(nv_.IsProgram(program_));
    // Runs with compiling off, so the commands take effect and are not recorded anew.
    fake_core::Replay();
    nv_.GetProgramParameterfv(GL_VERTEX_PROGRAM_NV, 5, GL_PROGRAM_PARAMETER_NV, p5);
    EXPECT_EQ(p5[3], 4);
    GLint matrix = 0;
    nv_.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 8, GL_TRACK_MATRIX_NV, &matrix);
    EXPECT_EQ(matrix, GL_PROJECTION);
    Point(9, 9);
    float got[4];
    ReadPixel(9, 9, got);
    // The second component of c[5], so both the replayed load and the replayed parameter reached
    // the draw.
    EXPECT_EQ(got[1], 2);
    EXPECT_TRUE(fake_core::TakeErrors().empty());
    list.commands.clear();
}

TEST_F(Host, EnablesFollowTheAttributeStack) {
    nvgl::vp::State& s = nvgl::vp::Current();
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nEND");
    Enable(GL_VERTEX_PROGRAM_POINT_SIZE_NV, true);
    // No Prepare comes before this: the point size enable goes to the host at once.
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE_ARB));
    glPushAttrib(GL_ENABLE_BIT);
    nvgl::vp::PushAttrib(s, GL_ENABLE_BIT);
    Enable(GL_VERTEX_PROGRAM_NV, false);
    Enable(GL_VERTEX_PROGRAM_POINT_SIZE_NV, false);
    // An evaluator enable is turned on inside the push, so the pop has to work in this direction
    // as well as restore the two turned off.
    Enable(GL_MAP1_VERTEX_ATTRIB3_4_NV, true);
    // Lets the host really leave program mode before the pop, so the draw at the end has to bring
    // it back.
    ASSERT_TRUE(Prepare());
    GLboolean on = GL_TRUE;
    nvgl::vp::IsEnabled(s, GL_VERTEX_PROGRAM_NV, &on);
    EXPECT_FALSE(on);
    glPopAttrib();
    nvgl::vp::PopAttrib(s);
    nvgl::vp::IsEnabled(s, GL_VERTEX_PROGRAM_NV, &on);
    EXPECT_TRUE(on);
    nvgl::vp::IsEnabled(s, GL_MAP1_VERTEX_ATTRIB3_4_NV, &on);
    EXPECT_FALSE(on);
    nvgl::vp::IsEnabled(s, GL_VERTEX_PROGRAM_POINT_SIZE_NV, &on);
    EXPECT_TRUE(on);
    // The host's stack has restored its own enable; both views must agree.
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE_ARB));
    // The draw after the pop runs the program again.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], v[0].y;\nEND");
    // A single-component source is repeated into all four components, so red shows v[0].y, which
    // for pixel 12 is 25 / 64 - 1 = -0.609375.
    Point(11, 12);
    float got[4];
    ReadPixel(11, 12, got);
    EXPECT_FLOAT_EQ(got[0], Ndc(12));
}

TEST_F(Host, ClientAttributeStackKeepsTheAttributeArrays) {
    nvgl::vp::State& s = nvgl::vp::Current();
    const float data[4] = {1, 2, 3, 4};
    // No draw uses this array, so the type, size and stride are simply values to recognise after
    // the pop.
    nv_.VertexAttribPointer(5, 2, GL_DOUBLE, 16, data);
    nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY5_NV, true);
    // Only the port's stack is pushed; what is queried below is state the port keeps.
    nvgl::vp::PushClientAttrib(s, GL_CLIENT_VERTEX_ARRAY_BIT);
    // Changes each of the five things saved: size, type, stride and pointer here, the enable in
    // the next call.
    nv_.VertexAttribPointer(5, 4, GL_FLOAT, 0, nullptr);
    nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY5_NV, false);
    nvgl::vp::PopClientAttrib(s);
    GLint size = 0, type = 0, stride = 0;
    nv_.GetVertexAttribiv(5, GL_ATTRIB_ARRAY_SIZE_NV, &size);
    nv_.GetVertexAttribiv(5, GL_ATTRIB_ARRAY_TYPE_NV, &type);
    nv_.GetVertexAttribiv(5, GL_ATTRIB_ARRAY_STRIDE_NV, &stride);
    GLvoid* pointer = nullptr;
    nv_.GetVertexAttribPointerv(5, GL_ATTRIB_ARRAY_POINTER_NV, &pointer);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(type, GL_DOUBLE);
    EXPECT_EQ(stride, 16);
    EXPECT_EQ(pointer, static_cast<const void*>(data));
    GLboolean on = GL_FALSE;
    ASSERT_TRUE(nvgl::vp::IsEnabled(s, GL_VERTEX_ATTRIB_ARRAY5_NV, &on));
    EXPECT_TRUE(on);
    // A push without the vertex array bit leaves them alone at the pop.
    nvgl::vp::PushClientAttrib(s, GL_CLIENT_PIXEL_STORE_BIT);
    // Changed inside the push and expected to stay changed, since the mask did not cover the
    // arrays.
    nvgl::vp::SetClientEnable(s, GL_VERTEX_ATTRIB_ARRAY5_NV, false);
    nvgl::vp::PopClientAttrib(s);
    nvgl::vp::IsEnabled(s, GL_VERTEX_ATTRIB_ARRAY5_NV, &on);
    EXPECT_FALSE(on);
}

TEST_F(Host, ProgramObjectsAnswerTheirQueries) {
    // The comment and the carriage return do nothing for the program, so they show whether the
    // stored text is the one given.
    const std::string text = "!!VP1.0\n# kept byte for byte\r\nMOV o[HPOS], v[0];\nEND";
    Load(program_, text);
    GLint length = 0, target = 0, resident = 0;
    nv_.GetProgramiv(program_, GL_PROGRAM_LENGTH_NV, &length);
    nv_.GetProgramiv(program_, GL_PROGRAM_TARGET_NV, &target);
    nv_.GetProgramiv(program_, GL_PROGRAM_RESIDENT_NV, &resident);
    EXPECT_EQ(length, static_cast<GLint>(text.size()));
    EXPECT_EQ(target, GL_VERTEX_PROGRAM_NV);
    EXPECT_EQ(resident, GL_TRUE);
    // Exactly the text's length with no room for a terminator, as the string query is expected to
    // write none.
    std::string back(text.size(), '?');
    nv_.GetProgramString(program_, GL_PROGRAM_STRING_NV, reinterpret_cast<GLubyte*>(&back[0]));
    EXPECT_EQ(back, text);
    // c[92] to c[95] are the last group of four that can be tracked.
    nv_.TrackMatrix(GL_VERTEX_PROGRAM_NV, 92, GL_PROJECTION, GL_INVERSE_TRANSPOSE_NV);
    GLint transform = 0;
    nv_.GetTrackMatrixiv(GL_VERTEX_PROGRAM_NV, 92, GL_TRACK_MATRIX_TRANSFORM_NV, &transform);
    EXPECT_EQ(transform, GL_INVERSE_TRANSPOSE_NV);
    // New names skip the ones in use; deleting the bound program unbinds it.
    GLuint more[3] = {};
    nv_.GenPrograms(3, more);
    for (GLuint id : more)
        EXPECT_NE(id, program_);
    EXPECT_NE(more[0], more[1]);
    EXPECT_NE(more[1], more[2]);
    nv_.DeletePrograms(1, &program_);
    EXPECT_FALSE(nv_.IsProgram(program_));
    GLint binding = -1;
    // Deleting the bound program must leave 0 as the binding, while program mode itself stays
    // enabled.
    nvgl::vp::GetIntegerv(nvgl::vp::Current(), GL_VERTEX_PROGRAM_BINDING_NV, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_FALSE(Prepare()); // enabled with nothing bound
    EXPECT_EQ(fake_core::TakeErrors(), std::vector<GLenum>{GL_INVALID_OPERATION});
}

TEST_F(Host, TwoSidedColourPicksTheBackColoursOfBackFaces) {
    if (RendererIs("zink")) {
        GTEST_SKIP() << "zink misses GL_VERTEX_PROGRAM_TWO_SIDE_ARB changed after a draw until "
                        "other state changes (port/README.md, drivers)";
    }
    // The front colour comes from c[0], red, and the back colour from c[1], green.
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[COL0], c[0];\nMOV o[BFC0], c[1];\nEND");
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 0, 1, 0, 0, 1);
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 1, 0, 1, 0, 1);
    // The chosen colour then reaches the frame buffer directly; the fixture's fragment programs
    // would show a texture coordinate instead.
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    // The back colour is expected in one case of four: two-sided colour on and a triangle facing
    // away.
    struct {
        bool twoSide, clockwise;
        float red, green;
    } const cases[] = {
        {false, false, 1, 0}, {false, true, 1, 0}, {true, false, 1, 0}, {true, true, 0, 1}};
    for (const auto& c : cases) {
        Enable(GL_VERTEX_PROGRAM_TWO_SIDE_NV, c.twoSide);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(Prepare());
        glBegin(GL_TRIANGLES);
        // Counterclockwise is the front by default. The two orders below cover the same lower left
        // half of the window, pixel (5, 5) included, and differ only in facing.
        glVertex2f(-1, -1);
        if (c.clockwise) {
            glVertex2f(-1, 1);
            glVertex2f(1, -1);
        } else {
            glVertex2f(1, -1);
            glVertex2f(-1, 1);
        }
        glEnd();
        float got[4];
        ReadPixel(5, 5, got);
        EXPECT_EQ(got[0], c.red) << c.twoSide << c.clockwise;
        EXPECT_EQ(got[1], c.green) << c.twoSide << c.clockwise;
    }
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

// The program asks for a point size of 4 in both rounds; it may count only with the enable on.
TEST_F(Host, ProgramPointSizeNeedsItsEnable) {
    Load(program_, "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[PSIZ].x, c[0].x;\nMOV o[TEX0], c[0];\nEND");
    nv_.ProgramParameter4f(GL_VERTEX_PROGRAM_NV, 0, 4, 1, 1, 1);
    for (bool on : {false, true}) {
        Enable(GL_VERTEX_PROGRAM_POINT_SIZE_NV, on);
        glClear(GL_COLOR_BUFFER_BIT);
        Point(32, 32);
        float pixels[kSize * kSize * 4];
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, pixels);
        // The program writes 1 in alpha and the clear left -7, so alpha tells covered pixels from
        // untouched ones.
        int covered = 0;
        for (int i = 0; i < kSize * kSize; ++i)
            covered += pixels[i * 4 + 3] == 1;
        // A size of 4 covers 4 x 4 = 16 pixels, and the default size of 1 covers one.
        EXPECT_EQ(covered, on ? 16 : 1) << on;
    }
}

} // namespace
} // namespace nvgl_vp_test
