// The texture shaders' state as the queries report it: the initial values, what TexEnv stores,
// the errors it raises instead, display lists, the attribute stacks and the consistency of
// stages.
#include "support/nvgl_context.h"

#include "nvgl/combiners/combiners.h"
#include "nvgl/core/context.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace nvgl_test {
namespace {

using ShaderState = GLTest;

// Selects the unit that later glTexEnv, glGetTexEnv and glBindTexture calls work on. The choice
// stays in force after the return, so a test that visits several units must select again before it
// reads or writes; Unit(2) selects GL_TEXTURE0 + 2.
void Unit(int u) {
    glActiveTexture(GL_TEXTURE0 + GLenum(u));
}

// n starts at 0, so a query that stores nothing yields 0 units, which the ASSERT_GE on the unit
// count in the first test turns into a failure.
GLint Units() {
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &n);
    return n;
}

// Reads one texture shader parameter of the active unit. count must be at least the number of
// values pname returns, since GL writes them all into the vector unchecked. The -7 fill makes an
// element the query did not write differ from the values the tests expect. An error raised here
// stays pending until Errors() collects it.
std::vector<GLint> EnvIv(GLenum pname, int count) {
    std::vector<GLint> v(size_t(count), -7);
    glGetTexEnviv(GL_TEXTURE_SHADER_NV, pname, v.data());
    return v;
}

// The float form of EnvIv, with the same demand on count. Its results are compared with ==, so the
// tests use values a float holds exactly, such as 0.25 or 2.5.
std::vector<GLfloat> EnvFv(GLenum pname, int count) {
    std::vector<GLfloat> v(size_t(count), -7);
    glGetTexEnvfv(GL_TEXTURE_SHADER_NV, pname, v.data());
    return v;
}

// The operations texture_shader3 adds.
const GLenum kShader3Operations[] = {GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV,
                                     GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV,
                                     GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV,
                                     GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV,
                                     GL_OFFSET_HILO_TEXTURE_2D_NV,
                                     GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV,
                                     GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV,
                                     GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV,
                                     GL_DEPENDENT_HILO_TEXTURE_2D_NV,
                                     GL_DEPENDENT_RGB_TEXTURE_3D_NV,
                                     GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV,
                                     GL_DOT_PRODUCT_PASS_THROUGH_NV,
                                     GL_DOT_PRODUCT_TEXTURE_1D_NV,
                                     GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV};

TEST_F(ShaderState, EveryStateStartsAtTheTextsInitialValue) {
    // The enable, by every query.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), GL_FALSE);
    // Every variable starts at something other than the expected 0 or GL_FALSE, so a query that
    // writes nothing fails its comparison.
    GLboolean b = GL_TRUE;
    GLint i = -1;
    GLfloat f = -1;
    GLdouble d = -1;
    glGetBooleanv(GL_TEXTURE_SHADER_NV, &b);
    glGetIntegerv(GL_TEXTURE_SHADER_NV, &i);
    glGetFloatv(GL_TEXTURE_SHADER_NV, &f);
    glGetDoublev(GL_TEXTURE_SHADER_NV, &d);
    EXPECT_EQ(b, GL_FALSE);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(d, 0);
    // The HILO / DSDT pixel transfer: scales 1, biases 0.
    for (GLenum p = GL_HI_SCALE_NV; p <= GL_VIBRANCE_BIAS_NV; ++p) {
        // The loop and this choice rest on the token values: the scales form one unbroken run that
        // ends at GL_VIBRANCE_SCALE_NV, and the biases follow directly up to GL_VIBRANCE_BIAS_NV.
        const float expected = p <= GL_VIBRANCE_SCALE_NV ? 1 : 0;
        glGetFloatv(p, &f);
        glGetDoublev(p, &d);
        glGetIntegerv(p, &i);
        EXPECT_EQ(f, expected) << std::hex << p;
        EXPECT_EQ(d, expected) << std::hex << p;
        EXPECT_EQ(i, GLint(expected)) << std::hex << p;
    }
    // Each unit's state, through both GetTexEnv forms.
    const GLint units = Units();
    // The tests name units 0 to 3 directly, so fewer than four units ends this test at once rather
    // than looping over too few.
    ASSERT_GE(units, 4);
    for (int u = 0; u < units; ++u) {
        Unit(u);
        SCOPED_TRACE(u);
        EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_NONE});
        // Enums come back through the float query as their plain numeric value, without any
        // scaling to a 0 to 1 range.
        EXPECT_EQ(EnvFv(GL_SHADER_OPERATION_NV, 1), std::vector<GLfloat>{GLfloat(GL_NONE)});
        EXPECT_EQ(EnvIv(GL_CULL_MODES_NV, 4),
                  (std::vector<GLint>{GL_GEQUAL, GL_GEQUAL, GL_GEQUAL, GL_GEQUAL}));
        EXPECT_EQ(EnvIv(GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, 1),
                  std::vector<GLint>{GL_UNSIGNED_IDENTITY_NV});
        EXPECT_EQ(EnvIv(GL_PREVIOUS_TEXTURE_INPUT_NV, 1), std::vector<GLint>{GL_TEXTURE0_ARB});
        EXPECT_EQ(EnvFv(GL_CONST_EYE_NV, 3), (std::vector<GLfloat>{0, 0, -1}));
        EXPECT_EQ(EnvIv(GL_CONST_EYE_NV, 3), (std::vector<GLint>{0, 0, -1}));
        // The matrix starts as the identity, {1, 0, 0, 1}. Both spellings of its name are queried,
        // and both must lead to the same values.
        EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_MATRIX_NV, 4), (std::vector<GLfloat>{1, 0, 0, 1}));
        EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_2D_MATRIX_NV, 4), (std::vector<GLfloat>{1, 0, 0, 1}));
        EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_SCALE_NV, 1), std::vector<GLfloat>{1});
        EXPECT_EQ(EnvIv(GL_OFFSET_TEXTURE_SCALE_NV, 1), std::vector<GLint>{1});
        EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_BIAS_NV, 1), std::vector<GLfloat>{0});
        // With the operation still GL_NONE there is no input or texture that could be lacking, so
        // the stage counts as consistent from the start.
        EXPECT_EQ(EnvIv(GL_SHADER_CONSISTENT_NV, 1), std::vector<GLint>{GL_TRUE});
        EXPECT_EQ(EnvFv(GL_SHADER_CONSISTENT_NV, 1), std::vector<GLfloat>{1});
    }
    // The border values, and the border colour they stand for.
    Unit(0);
    // Name 0 is the default texture of the target. It cannot be deleted, so whatever is set on it
    // here stays until it is set back, which the zero values further down do.
    glBindTexture(GL_TEXTURE_2D, 0);
    GLfloat border[4] = {-1, -1, -1, -1};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, border);
    EXPECT_EQ(std::vector<GLfloat>(border, border + 4), (std::vector<GLfloat>{0, 0, 0, 0}));
    // Written under one name and read back under the other, which shows that the border values and
    // the border colour share one store. Four different numbers also expose swapped components.
    const GLfloat values[4] = {0.25f, 0.5f, 0.75f, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, values);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_EQ(std::vector<GLfloat>(border, border + 4), std::vector<GLfloat>(values, values + 4));
    // An integer query of a colour maps 1.0 to the largest GLint, 2^31 - 1 = 2147483647. The
    // fourth value is exactly 1, so it is the one compared; the other three map to fractions of
    // that range.
    GLint whole[4] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, whole);
    EXPECT_EQ(whole[3], 2147483647);
    const GLfloat zero[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_VALUES_NV, zero);
    // The sizes of the new components, of a conventional texture.
    for (GLenum p = GL_TEXTURE_HI_SIZE_NV; p <= GL_TEXTURE_MAG_SIZE_NV; ++p) {
        // Reset on every pass, so that a query that stores nothing leaves -1 and cannot pass on
        // the 0 of the pass before. The size tokens, too, must be consecutive for this loop.
        i = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, p, &i);
        EXPECT_EQ(i, 0) << std::hex << p;
    }
    // Errors are collected once for the whole test, so a single refused query anywhere above shows
    // up here.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ShaderState, TexEnvStoresWhatItIsGivenPerUnit) {
    // Unit 2 has two earlier units, so GL_TEXTURE1_ARB is a legal previous input below. On unit 1
    // only unit 0 would be, and that is the initial value, which would not show that anything was
    // stored.
    Unit(2);
    // The one GEQUAL sits in the second place, so an implementation that copies the first mode to
    // all four, or reverses their order, gives a different vector.
    const GLint modes[4] = {GL_LESS, GL_GEQUAL, GL_LESS, GL_LESS};
    glTexEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, modes);
    const GLfloat matrix[4] = {0.5f, -2, 3, 0.25f};
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, matrix);
    glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, 2.5f);
    // A float parameter set through the integer entry point: -3 must be stored as -3.0, not scaled
    // like a colour.
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, -3);
    const GLfloat eye[3] = {0.25f, 1, -0.5f};
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, eye);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE1_ARB);
    // An enum passed as a float. These tokens fit in 16 bits and a float holds integers exactly up
    // to 2^24, so the conversion there and back loses nothing.
    glTexEnvf(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
              GLfloat(GL_EXPAND_NORMAL_NV));
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_NV);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(EnvIv(GL_CULL_MODES_NV, 4), std::vector<GLint>(modes, modes + 4));
    // The float query must return the matrix bit for bit. The integer query after it turns 0.5
    // into 1 and 0.25 into 0, while -2 and 3 are whole already.
    EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_MATRIX_NV, 4), std::vector<GLfloat>(matrix, matrix + 4));
    // Integer queries of floats round to the nearest.
    EXPECT_EQ(EnvIv(GL_OFFSET_TEXTURE_MATRIX_NV, 4), (std::vector<GLint>{1, -2, 3, 0}));
    EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_SCALE_NV, 1), std::vector<GLfloat>{2.5f});
    EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_BIAS_NV, 1), std::vector<GLfloat>{-3});
    EXPECT_EQ(EnvFv(GL_CONST_EYE_NV, 3), std::vector<GLfloat>(eye, eye + 3));
    EXPECT_EQ(EnvIv(GL_PREVIOUS_TEXTURE_INPUT_NV, 1), std::vector<GLint>{GL_TEXTURE1_ARB});
    EXPECT_EQ(EnvIv(GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, 1),
              std::vector<GLint>{GL_EXPAND_NORMAL_NV});
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_DOT_PRODUCT_NV});
    // The other units are untouched.
    for (int u : {0, 1, 3}) {
        // Two parameters stand for the whole state of each other unit: their initial values
        // GL_NONE and 1 differ from the GL_DOT_PRODUCT_NV and 2.5 just stored on unit 2.
        Unit(u);
        EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_NONE}) << u;
        EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_SCALE_NV, 1), std::vector<GLfloat>{1}) << u;
    }
    // The enable and the pixel transfer.
    glEnable(GL_TEXTURE_SHADER_NV);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), GL_TRUE);
    // One value goes in by the float form and one by the integer form; both are read back as
    // floats, so the integer 2 must arrive as 2.0.
    glPixelTransferf(GL_DS_SCALE_NV, 0.5f);
    glPixelTransferi(GL_VIBRANCE_BIAS_NV, 2);
    GLfloat f = 0;
    glGetFloatv(GL_DS_SCALE_NV, &f);
    EXPECT_EQ(f, 0.5f);
    glGetFloatv(GL_VIBRANCE_BIAS_NV, &f);
    EXPECT_EQ(f, 2.0f);
    // The conventional pixel transfer is still the host's.
    glPixelTransferf(GL_RED_SCALE, 0.25f);
    glGetFloatv(GL_RED_SCALE, &f);
    EXPECT_EQ(f, 0.25f);
    // Puts the scale back to its initial 1.
    glPixelTransferf(GL_RED_SCALE, 1);
    EXPECT_TRUE(Errors().empty());
}

// Every error of the texts' TexEnv rules, and the values refused as enums.
TEST_F(ShaderState, TexEnvRefusesWhatTheTextsRefuse) {
    const GLint units = Units();
    // The highest unit depends on the host: 3 with four units, 7 with eight. The cases for it must
    // use this value and not a fixed number.
    const int last = units - 1;
    // One call and what it must raise. unit is made active before call runs, and error is the
    // single error expected, or GL_NO_ERROR if the call must be accepted. what is a bare pointer,
    // so it has to point at text that outlives the table, such as a string literal.
    struct Case {
        const char* what;
        int unit;
        std::function<void()> call;
        GLenum error;
    };
    // Builds a call that sets the given operation. The inner lambda captures operation by value
    // because it runs long after op has returned; a reference to the parameter would dangle by
    // then.
    const auto op = [](GLenum operation) {
        return [operation] {
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(operation));
        };
    };
    std::vector<Case> cases = {
        {"an unknown pname", 1, [] { glTexEnvi(GL_TEXTURE_SHADER_NV, GL_TEXTURE_ENV_MODE, 0); },
         GL_INVALID_ENUM},
        {"consistency is only queried", 1,
         [] { glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, GL_TRUE); },
         GL_INVALID_ENUM},
        {"an operation of nothing", 1, op(GL_TEXTURE_ENV), GL_INVALID_ENUM},
        {"cull modes by a scalar", 1,
         [] { glTexEnvi(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, GL_LESS); }, GL_INVALID_ENUM},
        {"a cull mode other than LESS and GEQUAL", 1,
         [] {
             // Only the second entry is wrong. One bad mode is enough for the whole vector to be
             // refused.
             const GLint m[4] = {GL_LESS, GL_GREATER, GL_LESS, GL_LESS};
             glTexEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, m);
         },
         GL_INVALID_ENUM},
        {"the offset matrix by a scalar", 1,
         [] { glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, 1); }, GL_INVALID_ENUM},
        {"the eye by a scalar", 1, [] { glTexEnvf(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, 1); },
         GL_INVALID_ENUM},
        {"a mapping of nothing", 1,
         [] {
             // A real token, but one that does not belong to this parameter, so the check must be
             // against the list of accepted mappings rather than against known enums.
             glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
                       GL_SIGNED_IDENTITY_NV);
         },
         GL_INVALID_ENUM},
        {"texture_shader3's mapping", 1,
         [] {
             // Accepted, so unit 1 keeps this mapping for the cases after it. That disturbs
             // nothing, as the loop below compares the operation, the previous input and the
             // offset scale.
             glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
                       GL_FORCE_BLUE_TO_ONE_NV);
         },
         GL_NO_ERROR},
        {"a previous input past the units", 1,
         [units] {
             // The first token past the last unit, GL_TEXTURE4_ARB with four units. It names no
             // unit and so is a bad enum, whereas a unit that exists but is not earlier than the
             // active one gives GL_INVALID_OPERATION in the next cases.
             glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV,
                       GLint(GL_TEXTURE0_ARB + GLenum(units)));
         },
         GL_INVALID_ENUM},
        {"a previous input of this unit", 2,
         [] { glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE2_ARB); },
         GL_INVALID_OPERATION},
        {"a previous input of a later unit", 1,
         [] { glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE3_ARB); },
         GL_INVALID_OPERATION},
        {"a previous input on unit 0", 0,
         [] { glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB); },
         GL_INVALID_OPERATION},
        {"between Begin and End", 1,
         [] {
             // glEnd belongs inside the call: glGetError is itself illegal between glBegin and
             // glEnd, so the errors can be collected only after the pair is closed. The value 3
             // differs from the initial scale 1, so a store in spite of the error would be
             // noticed.
             glBegin(GL_POINTS);
             glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, 3);
             glEnd();
         },
         GL_INVALID_OPERATION},
        {"a query between Begin and End", 1,
         [] {
             // Queries are refused inside the pair as well, not only the calls that set state.
             GLint v = 0;
             glBegin(GL_POINTS);
             glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &v);
             glEnd();
         },
         GL_INVALID_OPERATION},
        {"a query of nothing", 1,
         [] {
             // GL_TEXTURE_ENV_COLOR is a valid parameter of the GL_TEXTURE_ENV target, but not of
             // the texture shader target.
             GLint v = 0;
             glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_TEXTURE_ENV_COLOR, &v);
         },
         GL_INVALID_ENUM},
        {"the environment's mode of nothing", 1,
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_TEXTURE_SHADER_NV); },
         GL_INVALID_ENUM},
    };
    // The operations each unit may not take: unit 0 those that need a previous result, unit 1
    // those that need two, unit 2 those that need three, the last unit those that only feed a
    // later one.
    const GLenum unit0[] = {GL_OFFSET_TEXTURE_2D_NV,
                            GL_OFFSET_TEXTURE_2D_SCALE_NV,
                            GL_OFFSET_TEXTURE_RECTANGLE_NV,
                            GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV,
                            GL_DEPENDENT_AR_TEXTURE_2D_NV,
                            GL_DEPENDENT_GB_TEXTURE_2D_NV,
                            GL_DOT_PRODUCT_NV,
                            GL_DOT_PRODUCT_DEPTH_REPLACE_NV,
                            GL_DOT_PRODUCT_TEXTURE_2D_NV,
                            GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV,
                            GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV,
                            GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV,
                            GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
                            GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV,
                            GL_DOT_PRODUCT_TEXTURE_3D_NV};
    // With unit 0 as the only earlier unit there is room for one input, not for the run of dot
    // products these operations complete. GL_DOT_PRODUCT_NV itself is absent because unit 1 may
    // take it.
    const GLenum unit1[] = {
        GL_DOT_PRODUCT_TEXTURE_3D_NV,       GL_DOT_PRODUCT_DEPTH_REPLACE_NV,
        GL_DOT_PRODUCT_TEXTURE_2D_NV,       GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV,
        GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV,
        GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV};
    // A subset of the list for unit 1: operations that use three dot products and therefore first
    // fit on unit 3. Those that need two, such as GL_DOT_PRODUCT_TEXTURE_2D_NV, are left out here.
    const GLenum unit2[] = {GL_DOT_PRODUCT_TEXTURE_3D_NV, GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV,
                            GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
                            GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV};
    // Both need a later stage to use their result. GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV is also
    // refused on units 0 and 1, so with four units it fits on unit 2 alone.
    const GLenum lastUnit[] = {GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV};
    for (GLenum e : unit0)
        cases.push_back({"an operation unit 0 cannot take", 0, op(e), GL_INVALID_OPERATION});
    // texture_shader3's operations each read one previous result: refused on unit 0 alone.
    for (GLenum e : kShader3Operations) {
        // Three cases per operation: the unit without an earlier one, the first that has one, and
        // the last. Acceptance on the last unit sets these apart from GL_DOT_PRODUCT_NV, which is
        // refused there.
        cases.push_back({"texture_shader3's operation on unit 0", 0, op(e), GL_INVALID_OPERATION});
        cases.push_back({"texture_shader3's operation on unit 1", 1, op(e), GL_NO_ERROR});
        cases.push_back({"texture_shader3's operation on the last unit", last, op(e), GL_NO_ERROR});
    }
    // Each refusal is GL_INVALID_OPERATION, not GL_INVALID_ENUM: the operation is known and only
    // its place is wrong.
    for (GLenum e : unit1)
        cases.push_back({"an operation unit 1 cannot take", 1, op(e), GL_INVALID_OPERATION});
    for (GLenum e : unit2)
        cases.push_back({"an operation unit 2 cannot take", 2, op(e), GL_INVALID_OPERATION});
    for (GLenum e : lastUnit)
        cases.push_back(
            {"an operation the last unit cannot take", last, op(e), GL_INVALID_OPERATION});
    // And where each may go: the first unit past the restriction takes it.
    cases.push_back({"DOT_PRODUCT on unit 1", 1, op(GL_DOT_PRODUCT_NV), GL_NO_ERROR});
    // Together with the refusals on unit 1 and on the last unit this pins both ends of the range
    // for this operation. It needs unit 2 not to be the last, so at least four units.
    cases.push_back({"DIFFUSE on unit 2", 2, op(GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV), GL_NO_ERROR});
    cases.push_back({"REFLECT on unit 3", 3, op(GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV), GL_NO_ERROR});
    cases.push_back(
        {"DEPTH_REPLACE on unit 2", 2, op(GL_DOT_PRODUCT_DEPTH_REPLACE_NV), GL_NO_ERROR});
    cases.push_back({"OFFSET_2D on unit 1", 1, op(GL_OFFSET_TEXTURE_2D_NV), GL_NO_ERROR});
    cases.push_back({"texture_shader2's TEXTURE_3D on unit 0", 0, op(GL_TEXTURE_3D), GL_NO_ERROR});
    cases.push_back({"texture_shader2's DOT_PRODUCT_TEXTURE_3D on unit 3", 3,
                     op(GL_DOT_PRODUCT_TEXTURE_3D_NV), GL_NO_ERROR});
    // Runs every case on its own unit. Because the operation goes back to GL_NONE after each one,
    // the order of the cases does not affect whether an operation is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit(c.unit);
        // A refused call changes nothing: the unit's state reads as before.
        const auto before = EnvIv(GL_SHADER_OPERATION_NV, 1);
        // These copies are taken before the call, so the comparisons after a refusal are against
        // what the unit really held and not against assumed initial values.
        const auto previous = EnvIv(GL_PREVIOUS_TEXTURE_INPUT_NV, 1);
        const auto scale = EnvFv(GL_OFFSET_TEXTURE_SCALE_NV, 1);
        c.call();
        const auto errors = Errors();
        if (c.error == GL_NO_ERROR) {
            EXPECT_TRUE(errors.empty());
        } else {
            // Exactly one error: a call that raises a second one, or the right one twice, also
            // fails.
            EXPECT_EQ(errors, std::vector<GLenum>{c.error});
            EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), before);
            EXPECT_EQ(EnvIv(GL_PREVIOUS_TEXTURE_INPUT_NV, 1), previous);
            EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_SCALE_NV, 1), scale);
        }
        // GL_NONE is accepted on every unit, so this undoes an accepted case wherever it ran.
        // Without it, a later refused case could start from the operation of an earlier one.
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
        // Drops whatever is still pending, so that it is not charged to the next case.
        Errors();
    }
}

// texture_shader3's values are stored and answered like the others, per unit.
TEST_F(ShaderState, TheThirdTextsValuesAreStoredAndQueried) {
    for (GLenum e : kShader3Operations) {
        SCOPED_TRACE(e);
        // A middle unit: it has earlier units to read from and later ones after it, so no rule
        // about position can refuse an operation here.
        Unit(2);
        glTexEnvf(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLfloat(e));
        EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GLint(e)});
        EXPECT_EQ(EnvFv(GL_SHADER_OPERATION_NV, 1), std::vector<GLfloat>{GLfloat(e)});
        // The neighbour must still read GL_NONE on each pass, which shows that the operation went
        // to the active unit alone.
        Unit(1);
        EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_NONE});
    }
    Unit(3);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
              GL_FORCE_BLUE_TO_ONE_NV);
    EXPECT_EQ(EnvIv(GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, 1),
              std::vector<GLint>{GL_FORCE_BLUE_TO_ONE_NV});
    EXPECT_EQ(EnvFv(GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, 1),
              std::vector<GLfloat>{GLfloat(GL_FORCE_BLUE_TO_ONE_NV)});
    Unit(2);
    EXPECT_EQ(EnvIv(GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, 1),
              std::vector<GLint>{GL_UNSIGNED_IDENTITY_NV});
    // In the texture attribute group with the rest of the unit's state.
    Unit(3);
    // What is saved for unit 3 is the mapping GL_FORCE_BLUE_TO_ONE_NV and the operation GL_NONE.
    // Both are overwritten before the pop, so reading them again afterwards proves that they were
    // restored and not merely left alone.
    glPushAttrib(GL_TEXTURE_BIT);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_TEXTURE_1D_NV);
    glPopAttrib();
    EXPECT_EQ(EnvIv(GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, 1),
              std::vector<GLint>{GL_FORCE_BLUE_TO_ONE_NV});
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_NONE});
    EXPECT_TRUE(Errors().empty());
}

// A context that hides GL_NV_texture_shader3 keeps the first two and refuses the third's
// operations, mapping and formats as the names of nothing.
TEST_F(ShaderState, WithoutTheThirdTextItsValuesAreNoEnums) {
    // Set for this context alone, whatever the test's outcome.
    struct Override {
        // Mesa looks at this variable while it sets up a context, so it has to be in the
        // environment before the context is created.
        Override() { setenv("MESA_EXTENSION_OVERRIDE", "-GL_NV_texture_shader3", 1); }
        // Running in a destructor, this also happens when the ASSERT below leaves the test early.
        // Otherwise contexts created later in the process would lack the extension too.
        ~Override() { unsetenv("MESA_EXTENSION_OVERRIDE"); }
    };
    {
        // Must be declared before the context. Destruction goes in reverse order, so the variable
        // also outlives the context it was set for.
        const Override hidden;
        GLContext context;
        ASSERT_TRUE(context.ok()) << context.why();
        // The context check above has to come first: without a current context glGetString returns
        // null, and a std::string must not be built from null.
        const std::string names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        EXPECT_NE(names.find("GL_NV_texture_shader2"), std::string::npos);
        EXPECT_EQ(names.find("GL_NV_texture_shader3"), std::string::npos);
        // With the extension present unit 1 accepts all of these operations, as the refusal test
        // shows. On unit 0 the rule about position could give GL_INVALID_OPERATION and blur the
        // result; here the missing name is the only ground for refusal.
        Unit(1);
        for (GLenum e : kShader3Operations) {
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(e));
            EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_ENUM}) << e;
            EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_NONE});
        }
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
                  GL_FORCE_BLUE_TO_ONE_NV);
        EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_ENUM});
        // One HILO texel of two unsigned bytes, high then low. External format, type and size are
        // otherwise in order, so the internal format is what gets refused.
        const GLubyte hilo[2] = {1, 2};
        for (GLint format : {GL_HILO8_NV, GL_SIGNED_HILO8_NV}) {
            glTexImage2D(GL_TEXTURE_2D, 0, format, 1, 1, 0, GL_HILO_NV, GL_UNSIGNED_BYTE, hilo);
            EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_ENUM}) << format;
        }
        // The second text's are still there.
        Unit(3);
        // This operation needs three earlier units, so unit 3 is the first place where it can be
        // accepted.
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_DOT_PRODUCT_TEXTURE_3D_NV);
        EXPECT_TRUE(Errors().empty());
    }
    // The inner context took over as the current one and is gone by now, so the fixture's own
    // context must be made current before anything else calls GL.
    ASSERT_TRUE(context_->MakeCurrent());
}

TEST_F(ShaderState, ListsKeepTheCommandsAndRunThemWhenCalled) {
    const GLuint list = glGenLists(1);
    // Selected outside the list, so the list holds no glActiveTexture command. That is what lets
    // the same list act on another unit later.
    Unit(1);
    glNewList(list, GL_COMPILE);
    glEnable(GL_TEXTURE_SHADER_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_PASS_THROUGH_NV);
    glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, 4);
    const GLfloat eye[3] = {1, 2, 3};
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, eye);
    glPixelTransferf(GL_HI_SCALE_NV, 3);
    // Refused when the list runs, not now.
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE3_ARB);
    // No error may be pending after this, although the last command compiled can never succeed on
    // units 0 to 3: GL_TEXTURE3_ARB is not an earlier unit for any of them.
    glEndList();
    EXPECT_TRUE(Errors().empty());
    // Compiled, not run.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), GL_FALSE);
    // The initial values must still be there: operation GL_NONE here and scale 1 below.
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_NONE});
    GLfloat f = 0;
    glGetFloatv(GL_HI_SCALE_NV, &f);
    EXPECT_EQ(f, 1);
    // The values were copied at compile time.
    Unit(2);
    glCallList(list);
    EXPECT_EQ(Errors(), std::vector<GLenum>{GL_INVALID_OPERATION});
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), GL_TRUE);
    // They apply to the unit active when the list runs.
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_PASS_THROUGH_NV});
    // The float 4 and the eye vector take the same way through the list as the operation does, and
    // likewise land on unit 2.
    EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_SCALE_NV, 1), std::vector<GLfloat>{4});
    EXPECT_EQ(EnvFv(GL_CONST_EYE_NV, 3), (std::vector<GLfloat>{1, 2, 3}));
    // The pixel transfer scale belongs to no unit, so it changes from 1 to 3 whichever unit is
    // active.
    glGetFloatv(GL_HI_SCALE_NV, &f);
    EXPECT_EQ(f, 3);
    // The unit that was active during compilation must not have been touched by the run.
    Unit(1);
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_NONE});
    // Compile and execute: run once now, and again when called.
    glDisable(GL_TEXTURE_SHADER_NV);
    // The enable was switched off just before, so finding it on after glEndList can only come from
    // the commands executed while compiling.
    const GLuint again = glGenLists(1);
    glNewList(again, GL_COMPILE_AND_EXECUTE);
    glEnable(GL_TEXTURE_SHADER_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_CULL_FRAGMENT_NV);
    glEndList();
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), GL_TRUE);
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_CULL_FRAGMENT_NV});
    // Clears the trace of the first run, and unit 3 has no operation yet. Both checks after
    // glCallList therefore depend on the second run.
    glDisable(GL_TEXTURE_SHADER_NV);
    Unit(3);
    glCallList(again);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), GL_TRUE);
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_CULL_FRAGMENT_NV});
    EXPECT_TRUE(Errors().empty());
    glDeleteLists(list, 1);
    glDeleteLists(again, 1);
}

TEST_F(ShaderState, AttributeGroupsRestoreWhatTheyHold) {
    // The flags say what popping mask must bring back. unitState covers the operation, the offset
    // bias and the texture environment mode. GL_CURRENT_BIT is the counter-check: it holds none of
    // these, so every change must survive the pop.
    struct Case {
        GLbitfield mask;
        bool enable, unitState, transfer; // restored by the pop
    } const cases[] = {
        {GL_TEXTURE_BIT, true, true, false},     {GL_ENABLE_BIT, true, false, false},
        {GL_PIXEL_MODE_BIT, false, false, true}, {GL_ALL_ATTRIB_BITS, true, true, true},
        {GL_CURRENT_BIT, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // The starting values are written anew for each case, since a group that does not hold a
        // value leaves the changed one behind for the next pass.
        Unit(1);
        glDisable(GL_TEXTURE_SHADER_NV);
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
        glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glPixelTransferf(GL_LO_BIAS_NV, 0);
        glPushAttrib(c.mask);
        // Every value is changed to something different from the one pushed, so restored and kept
        // can be told apart. For GL_ENABLE_BIT the enable must return to off, while the operation
        // stays GL_PASS_THROUGH_NV, the offset bias 0.5 and the transfer bias 0.75.
        glEnable(GL_TEXTURE_SHADER_NV);
        glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_PASS_THROUGH_NV);
        glTexEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, 0.5f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_NONE);
        glPixelTransferf(GL_LO_BIAS_NV, 0.75f);
        // Another unit: the pop restores every unit's state, not only the active one's.
        Unit(3);
        glPopAttrib();
        // Needed in either case: popping GL_TEXTURE_BIT also brings back the active unit, unit 1,
        // but the other groups may leave unit 3 selected.
        Unit(1);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_SHADER_NV), c.enable ? GL_FALSE : GL_TRUE);
        EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1),
                  std::vector<GLint>{c.unitState ? GL_NONE : GL_PASS_THROUGH_NV});
        EXPECT_EQ(EnvFv(GL_OFFSET_TEXTURE_BIAS_NV, 1),
                  std::vector<GLfloat>{c.unitState ? 0.0f : 0.5f});
        // The mode belongs to the GL_TEXTURE_ENV target, so EnvIv, which queries the shader
        // target, cannot read it.
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, c.unitState ? GL_MODULATE : GL_NONE);
        GLfloat f = -1;
        glGetFloatv(GL_LO_BIAS_NV, &f);
        // The transfer bias follows the pixel mode group and not the texture group, so
        // GL_TEXTURE_BIT leaves it at 0.75.
        EXPECT_EQ(f, c.transfer ? 0.0f : 0.75f);
        EXPECT_TRUE(Errors().empty());
    }
}

// A 2D texture of one texel in `format` on the active unit.
GLuint Texture2D(GLint internalFormat, GLenum format, GLenum type, const void* texel,
                 GLint minFilter = GL_NEAREST) {
    // The texture stays bound on the active unit after the return, and the caller has to delete
    // it.
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // A 1x1 image has a single row, so unpack alignment adds no padding: a texel of three bytes is
    // read as exactly three bytes.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 1, 1, 0, format, type, texel);
    return t;
}

// The same on another target: a texel of a 1D or 3D texture, or of each cube face.
GLuint TextureOn(GLenum target, GLint internalFormat, GLenum format, GLenum type, const void* texel,
                 GLint minFilter) {
    // The 2D case goes to Texture2D, so what remains below is 1D, 3D and cube maps. Any target
    // that is neither 1D nor 3D is treated as a cube map.
    if (target == GL_TEXTURE_2D)
        return Texture2D(internalFormat, format, type, texel, minFilter);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(target, t);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    if (target == GL_TEXTURE_1D) {
        glTexImage1D(target, 0, internalFormat, 1, 0, format, type, texel);
    } else if (target == GL_TEXTURE_3D) {
        glTexImage3D(target, 0, internalFormat, 1, 1, 1, 0, format, type, texel);
    } else {
        // The six face tokens are consecutive from POSITIVE_X. All faces need an image of the same
        // size and format, or the cube map is incomplete and a stage that samples it could not be
        // consistent.
        for (GLenum face = 0; face < 6; ++face) {
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, internalFormat, 1, 1, 0,
                         format, type, texel);
        }
    }
    return t;
}

// Leaves the given unit active as a side effect, so callers select their unit again afterwards.
GLint Consistent(int unit) {
    Unit(unit);
    return EnvIv(GL_SHADER_CONSISTENT_NV, 1)[0];
}

TEST_F(ShaderState, StagesAreConsistentAsTheirInputsAllow) {
    const GLubyte rgba[4] = {10, 20, 30, 40};
    const GLbyte dsdt[2] = {64, -64};
    const GLushort hilo[2] = {1000, 2000};
    // What one unit is given: its operation, its previous input and the texture to bind. texel is
    // only pointed to, so the arrays above must live until the uploads in the loop below. target
    // comes last and has a default, so a brace list can leave it out for a 2D texture.
    struct Stage {
        GLenum op;
        GLint internal; // 0: no texture bound (the default texture, which has no image)
        GLenum format, type;
        const void* texel;
        GLint minFilter;
        GLenum previous;
        GLenum target = GL_TEXTURE_2D; // where the texture goes
    };
    // Both vectors are indexed by unit from 0 to 3 and need four entries; a shorter stages list
    // would be read past its end.
    struct Case {
        const char* what;
        std::vector<Stage> stages;
        std::vector<GLint> consistent;
    };
    // An idle unit. It is consistent by itself, hence the 1 that every unit with this stage has in
    // the expected lists.
    const Stage none{GL_NONE, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE0_ARB};
    const Stage rgba2D{GL_TEXTURE_2D, GL_RGBA8,   GL_RGBA,        GL_UNSIGNED_BYTE,
                       rgba,          GL_NEAREST, GL_TEXTURE0_ARB};
    const Stage dsdt2D{GL_TEXTURE_2D, GL_DSDT8_NV, GL_DSDT_NV,     GL_BYTE,
                       dsdt,          GL_NEAREST,  GL_TEXTURE0_ARB};
    const Stage hilo2D{GL_TEXTURE_2D, GL_HILO16_NV, GL_HILO_NV,     GL_UNSIGNED_SHORT,
                       hilo,          GL_NEAREST,   GL_TEXTURE0_ARB};
    // Samples no texture and reads unit 0, so whether it is consistent depends on the input alone.
    const Stage dot{GL_DOT_PRODUCT_NV, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE0_ARB};
    const GLbyte signedTexel[4] = {64, -64, 32, 100};
    // Three bytes, one each for the two offsets and the magnitude that the scaled offset
    // operations need.
    const GLubyte dsdtMag[3] = {10, 20, 30};
    const Stage dsdtMag2D{GL_TEXTURE_2D, GL_DSDT8_MAG8_NV, GL_DSDT_MAG_NV, GL_UNSIGNED_BYTE,
                          dsdtMag,       GL_NEAREST,       GL_TEXTURE0_ARB};
    // Uses the same two numbers as hilo2D. 1000 and 2000 are below 32768, so they are valid as
    // signed shorts as well, and the two stages differ in signedness but not in data.
    const Stage signedHilo2D{GL_TEXTURE_2D, GL_SIGNED_HILO16_NV, GL_HILO_NV,     GL_SHORT,
                             hilo,          GL_NEAREST,          GL_TEXTURE0_ARB};
    const Stage signedRgba2D{GL_TEXTURE_2D, GL_SIGNED_RGBA8_NV, GL_RGBA,        GL_BYTE,
                             signedTexel,   GL_NEAREST,         GL_TEXTURE0_ARB};
    // Shares the four byte texel with the RGBA stage; an upload as GL_RGB reads the first three
    // bytes.
    const Stage signedRgb2D{GL_TEXTURE_2D, GL_SIGNED_RGB8_NV, GL_RGB,         GL_BYTE,
                            signedTexel,   GL_NEAREST,        GL_TEXTURE0_ARB};
    // The third text's stage on unit 1 reading unit 0, with an RGBA texel on `target` (0:
    // none bound).
    const auto third = [&rgba](GLenum op, GLenum target) {
        // Target 0 gives internal format 0, which makes the loop below skip the upload, so the
        // stage finds no image on its unit.
        if (target == 0)
            return Stage{op, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE0_ARB};
        return Stage{op,   GL_RGBA8,   GL_RGBA,         GL_UNSIGNED_BYTE,
                     rgba, GL_NEAREST, GL_TEXTURE0_ARB, target};
    };
    // Reads unit 0 wherever it is placed. It stands on unit 1 and again on unit 3 to check that a
    // later depth replace becomes inconsistent, even where the first was itself inconsistent.
    const Stage affine = third(GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, 0);
    // In the expected lists {1, 0, 1, 1} means that unit 1 alone is inconsistent. Three things can
    // cause a 0: an input of the wrong kind, no image on the target the operation samples, or an
    // input stage that is itself inconsistent. The last spreads: a dot product of nothing on unit
    // 1 takes the stage on unit 2 with it, giving {1, 0, 0, 1}.
    const std::vector<Case> cases = {
        // texture_shader3's, each with an input it takes and one it does not.
        {"a projective offset after a DSDT texture",
         {dsdt2D, third(GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 1, 1, 1}},
        {"a projective offset after a HILO texture",
         {signedHilo2D, third(GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 0, 1, 1}},
        {"a projective offset without its 2D image",
         {dsdt2D, third(GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV, 0), none, none},
         {1, 0, 1, 1}},
        {"a scaled projective offset after DSDT_MAG",
         {dsdtMag2D, third(GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, GL_TEXTURE_2D), none, none},
         {1, 1, 1, 1}},
        {"a scaled projective offset needs a magnitude",
         {dsdt2D, third(GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV, GL_TEXTURE_2D), none, none},
         {1, 0, 1, 1}},
        {"a HILO offset after a signed HILO texture",
         {signedHilo2D, third(GL_OFFSET_HILO_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 1, 1, 1}},
        {"a projective HILO offset after a signed HILO texture",
         {signedHilo2D, third(GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 1, 1, 1}},
        {"a HILO offset after an unsigned HILO texture",
         {hilo2D, third(GL_OFFSET_HILO_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 0, 1, 1}},
        {"a HILO offset after a DSDT texture",
         {dsdt2D, third(GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 0, 1, 1}},
        {"a dependent HILO read of an unsigned HILO texture",
         {hilo2D, third(GL_DEPENDENT_HILO_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 1, 1, 1}},
        {"a dependent HILO read of a signed HILO texture",
         {signedHilo2D, third(GL_DEPENDENT_HILO_TEXTURE_2D_NV, GL_TEXTURE_2D), none, none},
         {1, 0, 1, 1}},
        {"a dependent 3D read of an unsigned RGBA texture",
         {rgba2D, third(GL_DEPENDENT_RGB_TEXTURE_3D_NV, GL_TEXTURE_3D), none, none},
         {1, 1, 1, 1}},
        {"a dependent 3D read of a signed RGBA texture",
         {signedRgba2D, third(GL_DEPENDENT_RGB_TEXTURE_3D_NV, GL_TEXTURE_3D), none, none},
         {1, 0, 1, 1}},
        {"a dependent 3D read with only a 2D image",
         {rgba2D, third(GL_DEPENDENT_RGB_TEXTURE_3D_NV, GL_TEXTURE_2D), none, none},
         {1, 0, 1, 1}},
        {"a dependent cube map read of a signed RGB texture",
         {signedRgb2D, third(GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, GL_TEXTURE_CUBE_MAP_ARB), none,
          none},
         {1, 1, 1, 1}},
        {"a dependent cube map read of a HILO texture",
         {hilo2D, third(GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, GL_TEXTURE_CUBE_MAP_ARB), none, none},
         {1, 0, 1, 1}},
        {"a dot product pass-through of a HILO texture",
         {hilo2D, third(GL_DOT_PRODUCT_PASS_THROUGH_NV, 0), none, none},
         {1, 1, 1, 1}},
        {"a dot product pass-through of a DSDT texture",
         {dsdt2D, third(GL_DOT_PRODUCT_PASS_THROUGH_NV, 0), none, none},
         {1, 0, 1, 1}},
        {"a dot product pass-through of a dot product",
         {rgba2D,
          dot,
          {GL_DOT_PRODUCT_PASS_THROUGH_NV, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE1_ARB},
          none},
         {1, 1, 0, 1}},
        {"a 1D dot product of a signed RGBA texture",
         {signedRgba2D, third(GL_DOT_PRODUCT_TEXTURE_1D_NV, GL_TEXTURE_1D), none, none},
         {1, 1, 1, 1}},
        {"a 1D dot product without its 1D image",
         {signedRgba2D, third(GL_DOT_PRODUCT_TEXTURE_1D_NV, GL_TEXTURE_2D), none, none},
         {1, 0, 1, 1}},
        {"an affine depth replace of an RGBA texture", {rgba2D, affine, none, none}, {1, 1, 1, 1}},
        {"an affine depth replace of nothing", {none, affine, none, none}, {1, 0, 1, 1}},
        {"a second depth replace after a consistent one",
         {rgba2D, affine, none, affine},
         {1, 1, 1, 0}},
        {"a second depth replace after an inconsistent one",
         {dsdt2D, affine, none, affine},
         {1, 0, 1, 0}},
        {"a depth replace after an affine one",
         {rgba2D,
          affine,
          dot,
          {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE0_ARB}},
         {1, 1, 1, 0}},
        {"a complete 2D texture", {rgba2D, none, none, none}, {1, 1, 1, 1}},
        {"a 2D stage without an image",
         {{GL_TEXTURE_2D, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE0_ARB}, none, none, none},
         {0, 1, 1, 1}},
        {"a mipmapped texture with one level",
         {{GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_LINEAR_MIPMAP_LINEAR,
           GL_TEXTURE0_ARB},
          none,
          none,
          none},
         {1, 1, 1, 1}}, // one texel is a whole pyramid
        {"an offset stage after a DSDT texture",
         {dsdt2D,
          {GL_OFFSET_TEXTURE_2D_NV, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_NEAREST,
           GL_TEXTURE0_ARB},
          none,
          none},
         {1, 1, 1, 1}},
        {"an offset stage after an RGBA texture",
         {rgba2D,
          {GL_OFFSET_TEXTURE_2D_NV, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_NEAREST,
           GL_TEXTURE0_ARB},
          none,
          none},
         {1, 0, 1, 1}},
        {"a scaled offset needs a magnitude",
         {dsdt2D,
          {GL_OFFSET_TEXTURE_2D_SCALE_NV, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_NEAREST,
           GL_TEXTURE0_ARB},
          none,
          none},
         {1, 0, 1, 1}},
        {"a dot product of a HILO texture, into a 2D texture",
         {hilo2D,
          dot,
          {GL_DOT_PRODUCT_TEXTURE_2D_NV, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_NEAREST,
           GL_TEXTURE0_ARB},
          none},
         {1, 1, 1, 1}},
        {"a dot product of a DSDT texture", {dsdt2D, dot, none, none}, {1, 0, 1, 1}},
        {"a dot product of nothing, and what depends on it",
         {none,
          dot,
          {GL_DOT_PRODUCT_TEXTURE_2D_NV, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_NEAREST,
           GL_TEXTURE0_ARB},
          none},
         {1, 0, 0, 1}},
        {"a dependent read needs an unsigned RGBA input",
         {hilo2D,
          {GL_DEPENDENT_AR_TEXTURE_2D_NV, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_NEAREST,
           GL_TEXTURE0_ARB},
          none,
          none},
         {1, 0, 1, 1}},
        {"a dependent read of a pass-through",
         {{GL_PASS_THROUGH_NV, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE0_ARB},
          {GL_DEPENDENT_GB_TEXTURE_2D_NV, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, GL_NEAREST,
           GL_TEXTURE0_ARB},
          none,
          none},
         {1, 1, 1, 1}},
        {"depth replace after a dot product",
         {rgba2D,
          dot,
          {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, 0, 0, 0, nullptr, GL_NEAREST, GL_TEXTURE0_ARB},
          none},
         {1, 1, 1, 1}},
    };
    // Enabled for all the cases, so that the draw in each of them really runs with the stages in
    // effect.
    glEnable(GL_TEXTURE_SHADER_NV);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GLuint> textures;
        for (int u = 0; u < 4; ++u) {
            const Stage& s = c.stages[size_t(u)];
            Unit(u);
            // Puts the default texture back on every target the cases use. After this the only
            // image a unit can have is the one loaded next, so a stage given a 2D image for a 3D
            // operation finds nothing on the 3D target.
            for (GLenum target : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D),
                                  GLenum(GL_TEXTURE_3D), GLenum(GL_TEXTURE_CUBE_MAP_ARB)})
                glBindTexture(target, 0);
            // An internal format of 0 means that nothing is created and the default texture stays
            // bound.
            if (s.internal != 0) {
                textures.push_back(
                    TextureOn(s.target, s.internal, s.format, s.type, s.texel, s.minFilter));
            }
        }
        for (int u = 0; u < 4; ++u) {
            const Stage& s = c.stages[size_t(u)];
            Unit(u);
            // Unit 0 has no earlier unit, and setting any previous input there raises
            // GL_INVALID_OPERATION, which would fail the check on errors below.
            if (u > 0)
                glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GLint(s.previous));
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GLint(s.op));
        }
        EXPECT_TRUE(Errors().empty());
        // Read once all four units are set, since a stage's answer depends on the units it reads
        // from. Collecting the four answers first means that one comparison shows the whole row
        // when it fails.
        std::vector<GLint> got;
        for (int u = 0; u < 4; ++u)
            got.push_back(Consistent(u));
        EXPECT_EQ(got, c.consistent);
        // A draw with the stages in effect raises nothing, whatever their consistency.
        glBegin(GL_POINTS);
        glVertex2f(0, 0);
        glEnd();
        EXPECT_TRUE(Errors().empty());
        // Back to the initial operation and input, from the last unit down, so a stage is cleared
        // before the one it reads from. The next case then starts without leftovers.
        for (int u = 3; u >= 0; --u) {
            Unit(u);
            glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
            if (u > 0)
                glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB);
        }
        // Deleting a bound texture also returns its binding to the default texture. A case without
        // textures passes a count of 0, which does nothing.
        glDeleteTextures(GLsizei(textures.size()), textures.data());
        Errors();
    }
}

// The program carries out the first four units' stages (the texts' hardware had four units):
// a stage set on a later unit is kept and reported, and counts as inconsistent.
TEST_F(ShaderState, StagesPastTheFourthAreKeptButInconsistent) {
    // Unit 4 is the fifth unit, so the host needs at least five for this test to have anything to
    // select.
    if (Units() <= 4)
        GTEST_SKIP() << "the host has no more than four texture units";
    glEnable(GL_TEXTURE_SHADER_NV);
    // A pass-through needs neither a texture nor an earlier stage, so its place is the only thing
    // that can make it inconsistent here. The same operation on unit 3 below must answer GL_TRUE.
    Unit(4);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_PASS_THROUGH_NV);
    EXPECT_EQ(EnvIv(GL_SHADER_OPERATION_NV, 1), std::vector<GLint>{GL_PASS_THROUGH_NV});
    EXPECT_EQ(Consistent(4), GL_FALSE);
    Unit(3);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_PASS_THROUGH_NV);
    EXPECT_EQ(Consistent(3), GL_TRUE);
    // The draw must go through without an error although unit 4 holds a stage that is not carried
    // out.
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
    EXPECT_TRUE(Errors().empty());
}

// What the key depends on makes it again: after each change below the draw takes another
// program than the draw before it, and the same draw again takes the same one, compiling
// nothing.
TEST_F(ShaderState, EachThingTheKeyHoldsMakesItAgain) {
    const GLubyte rgba[4] = {10, 20, 30, 40};
    const GLushort hilo[2] = {1000, 2000};
    const GLuint texture = Texture2D(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glEnable(GL_TEXTURE_SHADER_NV);
    Unit(0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
    // The program is looked at after this, because it is the draw that brings it up to date with
    // the state; changing the state alone is not expected to do so.
    const auto draw = [] {
        glBegin(GL_TRIANGLES);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(0, 1);
        glEnd();
    };
    // Gives the first case a program to compare with; without it, any program at all would count
    // as a change.
    draw();
    // The changes build on one another: each starts from the state the one before left, and some
    // first undo an earlier step. Reordering or removing a case changes what its neighbours
    // compare.
    struct Case {
        const char* what;
        std::function<void()> change;
    } const cases[] = {
        {"the operation",
         [] { glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_PASS_THROUGH_NV); }},
        {"the cull modes",
         [] {
             // The modes matter to a cull stage, so the operation is switched to one first.
             // GL_LESS in the first place differs from the initial GL_GEQUAL.
             glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_CULL_FRAGMENT_NV);
             const GLint modes[4] = {GL_LESS, GL_GEQUAL, GL_GEQUAL, GL_GEQUAL};
             glTexEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, modes);
         }},
        {"the texture environment",
         [] {
             // Leaves the cull stage for a textured one and moves the environment away from its
             // initial GL_MODULATE.
             glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
             glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
         }},
        {"the NONE texture environment",
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_NONE); }},
        {"the colour sum", [] { glEnable(GL_COLOR_SUM); }},
        {"lighting without the colour sum",
         [] {
             // Turns the sum off and lighting on in one step. With the single colour control
             // lighting adds no separate specular colour, so the previous program, which had the
             // sum, no longer fits.
             glDisable(GL_COLOR_SUM);
             glEnable(GL_LIGHTING);
         }},
        {"the separate specular colour",
         [] { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR); }},
        {"the texture's format",
         [&hilo] {
             // Takes back the specular control and lighting, then gives the texture that is still
             // bound a new image in another format. The change has to be noticed although the
             // texture name and the binding stay the same.
             glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
             glDisable(GL_LIGHTING);
             glTexImage2D(GL_TEXTURE_2D, 0, GL_SIGNED_HILO16_NV, 1, 1, 0, GL_HILO_NV, GL_SHORT,
                          hilo);
         }},
        {"a texture bound without an image", [] { glBindTexture(GL_TEXTURE_2D, 0); }},
    };
    // Reads the program name from the current context on each call, so the same lambda serves
    // before and after a draw.
    const auto program = [] { return nvgl::CurrentContext()->rc->currentProgram; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the change, this is the program of the previous case's last draw, or of the
        // first draw above.
        const GLuint previous = program();
        c.change();
        draw();
        const GLuint now = program();
        EXPECT_NE(now, previous);
        EXPECT_NE(now, 0u);
        // The count is read after the first draw, which may well compile something. From here on
        // it must stand still, so an equal count shows that the second draw reused the program.
        const uint64_t compiled = nvgl::rc::ProgramsCompiled();
        draw();
        EXPECT_EQ(program(), now);
        EXPECT_EQ(nvgl::rc::ProgramsCompiled(), compiled);
        EXPECT_TRUE(Errors().empty());
    }
    glDeleteTextures(1, &texture);
}

// The colour sum, lighting and the specular colour control compiled into a list make the key
// again when the list runs, by glCallList or glCallLists, and not while it is only compiled.
TEST_F(ShaderState, KeyInputsInAListMakeItAgainWhenItRuns) {
    const GLubyte rgba[4] = {10, 20, 30, 40};
    const GLuint texture = Texture2D(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glEnable(GL_TEXTURE_SHADER_NV);
    Unit(0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
    const auto draw = [] {
        glBegin(GL_TRIANGLES);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(0, 1);
        glEnd();
    };
    // Run first, then the change alone is compiled.
    struct Case {
        // before runs directly and change is compiled into the list. In the two lighting cases
        // each half has no effect on the sum alone: the specular colour is added separately only
        // when lighting is on and the control is separate, so the half in the list is what tips
        // the result.
        const char* what;
        std::function<void()> before, change;
    } const cases[] = {
        {"the colour sum", [] {}, [] { glEnable(GL_COLOR_SUM); }},
        {"lighting with the separate specular colour",
         [] { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR); },
         [] { glEnable(GL_LIGHTING); }},
        {"the separate specular colour with lighting", [] { glEnable(GL_LIGHTING); },
         [] { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR); }},
    };
    const auto program = [] { return nvgl::CurrentContext()->rc->currentProgram; };
    // Both ways of running a list go through every case, since noticing the change in one of them
    // says nothing about the other.
    for (const bool callLists : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (callLists ? ", glCallLists" : ", glCallList"));
            c.before();
            // Brings the program up to date with what before set, so that the program kept below
            // differs from the later one by the compiled change alone.
            draw();
            const GLuint before = program();
            const GLuint list = glGenLists(1);
            glNewList(list, GL_COMPILE);
            c.change();
            glEndList();
            // Drawn between compiling and running: the recorded command has not taken effect yet,
            // so the program must be the same as before.
            draw();
            EXPECT_EQ(program(), before);
            // list is a GLuint, which is why the type given is GL_UNSIGNED_INT; its address serves
            // as an array of one name.
            if (callLists) {
                glCallLists(1, GL_UNSIGNED_INT, &list);
            } else {
                glCallList(list);
            }
            // This draw has to pick up the state the list changed. The program stays out of date
            // until then.
            draw();
            EXPECT_NE(program(), before);
            EXPECT_NE(program(), 0u);
            glDeleteLists(list, 1);
            // All three inputs are put back, whichever of them the case touched, so the next case
            // and the second round start from the same state without a colour sum.
            glDisable(GL_COLOR_SUM);
            glDisable(GL_LIGHTING);
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            EXPECT_TRUE(Errors().empty());
        }
    }
    glDeleteTextures(1, &texture);
}

} // namespace
} // namespace nvgl_test
