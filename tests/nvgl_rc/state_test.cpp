// The register combiners' state as its queries report it: defaults, what the setters store,
// and the errors they raise instead.
#include "support/nvgl_context.h"

#include <cmath>
#include <functional>
#include <vector>

namespace nvgl_test {
namespace {

using ::testing::ElementsAre;
using CombinerState = GLTest;

// The tests step through these names by adding one, so they rely on A to G being consecutive
// values. A general stage takes A to D and the final combiner A to G, which makes E the refused
// variable in a general stage and `kG + 1` the first one past the final combiner's.
constexpr GLenum kA = GL_VARIABLE_A_NV, kB = GL_VARIABLE_B_NV, kC = GL_VARIABLE_C_NV,
                 kD = GL_VARIABLE_D_NV, kE = GL_VARIABLE_E_NV, kF = GL_VARIABLE_F_NV,
                 kG = GL_VARIABLE_G_NV;
// Of the mappings, the final combiner takes these two, while the general stages also take the
// signed and expanding ones.
constexpr GLenum kId = GL_UNSIGNED_IDENTITY_NV, kInv = GL_UNSIGNED_INVERT_NV;

// The fields are GLint because the integer queries fill them in, although they hold enum values.
struct InputState {
    GLint input, mapping, usage;
};

// Makes one query per field. The struct starts at zero, so a query that writes nothing leaves 0.
// For the input that equals GL_ZERO, but no mapping or usage is 0, so those two fields still give
// it away.
InputState General(const Combiners& rc, GLenum stage, GLenum portion, GLenum variable) {
    InputState s{};
    rc.GetInputivNV(stage, portion, variable, GL_COMBINER_INPUT_NV, &s.input);
    rc.GetInputivNV(stage, portion, variable, GL_COMBINER_MAPPING_NV, &s.mapping);
    rc.GetInputivNV(stage, portion, variable, GL_COMBINER_COMPONENT_USAGE_NV, &s.usage);
    return s;
}

InputState Final(const Combiners& rc, GLenum variable) {
    InputState s{};
    rc.GetFinalInputivNV(variable, GL_COMBINER_INPUT_NV, &s.input);
    rc.GetFinalInputivNV(variable, GL_COMBINER_MAPPING_NV, &s.mapping);
    rc.GetFinalInputivNV(variable, GL_COMBINER_COMPONENT_USAGE_NV, &s.usage);
    return s;
}

// The order of `pnames` is the order of the returned vector, and the ElementsAre lists below
// depend on it: AB, CD and sum outputs, scale, bias, AB dot, CD dot, mux. Element 0 is therefore
// the AB output.
std::vector<GLint> Output(const Combiners& rc, GLenum stage, GLenum portion) {
    const GLenum pnames[] = {GL_COMBINER_AB_OUTPUT_NV,      GL_COMBINER_CD_OUTPUT_NV,
                             GL_COMBINER_SUM_OUTPUT_NV,     GL_COMBINER_SCALE_NV,
                             GL_COMBINER_BIAS_NV,           GL_COMBINER_AB_DOT_PRODUCT_NV,
                             GL_COMBINER_CD_DOT_PRODUCT_NV, GL_COMBINER_MUX_SUM_NV};
    std::vector<GLint> out;
    for (GLenum p : pnames) {
        // No enum or boolean is -1, so a query that stores nothing cannot pass for GL_NONE or
        // GL_FALSE, which are both 0.
        GLint v = -1;
        rc.GetOutputivNV(stage, portion, p, &v);
        out.push_back(v);
    }
    return out;
}

// Uses non-fatal checks, so one failure still reports the other two fields.
void ExpectInput(const InputState& s, GLenum input, GLenum mapping, GLenum usage) {
    EXPECT_EQ(s.input, GLint(input));
    EXPECT_EQ(s.mapping, GLint(mapping));
    EXPECT_EQ(s.usage, GLint(usage));
}

// Variables are loaded with something other than the expected answer before they are queried, so a
// query that writes nothing fails instead of passing by chance.
TEST_F(CombinerState, Defaults) {
    EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    GLint n = 0;
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
    EXPECT_EQ(n, 1);
    glGetIntegerv(GL_MAX_GENERAL_COMBINERS_NV, &n);
    EXPECT_EQ(n, 8);
    GLboolean clamp = GL_FALSE;
    glGetBooleanv(GL_COLOR_SUM_CLAMP_NV, &clamp);
    EXPECT_TRUE(clamp);
    for (GLenum cc : {GLenum(GL_CONSTANT_COLOR0_NV), GLenum(GL_CONSTANT_COLOR1_NV)}) {
        GLfloat c[4] = {1, 1, 1, 1};
        glGetFloatv(cc, c);
        EXPECT_THAT(c, ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // The stage names are consecutive too, so this covers all eight stages of the maximum checked
    // above. The trace prints the enum in decimal: stage 0 shows as 34128, which is 0x8550.
    for (GLenum stage = GL_COMBINER0_NV; stage <= GL_COMBINER7_NV; ++stage) {
        SCOPED_TRACE(stage);
        for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
            const GLenum usage = portion == GL_RGB ? GL_RGB : GL_ALPHA;
            // Together these defaults make a stage pass the primary colour through: A * B is
            // primary * (1 - 0), because the invert mapping turns zero into one, C * D is 0, and
            // the sum goes to spare 0.
            ExpectInput(General(rc, stage, portion, kA), GL_PRIMARY_COLOR_NV, kId, usage);
            ExpectInput(General(rc, stage, portion, kB), GL_ZERO, kInv, usage);
            ExpectInput(General(rc, stage, portion, kC), GL_ZERO, kId, usage);
            ExpectInput(General(rc, stage, portion, kD), GL_ZERO, kId, usage);
            EXPECT_THAT(Output(rc, stage, portion),
                        ElementsAre(GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                                    GL_FALSE, GL_FALSE, GL_FALSE));
        }
    }
    // The final combiner computes A * B + (1 - A) * C + D and takes its alpha from G. With these
    // defaults that is ordinary fog: the fog factor blends spare 0 plus secondary with the fog
    // colour, and alpha comes from spare 0.
    ExpectInput(Final(rc, kA), GL_FOG, kId, GL_ALPHA);
    ExpectInput(Final(rc, kB), GL_SPARE0_PLUS_SECONDARY_COLOR_NV, kId, GL_RGB);
    ExpectInput(Final(rc, kC), GL_FOG, kId, GL_RGB);
    ExpectInput(Final(rc, kD), GL_ZERO, kId, GL_RGB);
    ExpectInput(Final(rc, kE), GL_ZERO, kId, GL_RGB);
    ExpectInput(Final(rc, kF), GL_ZERO, kId, GL_RGB);
    ExpectInput(Final(rc, kG), GL_SPARE0_NV, kId, GL_ALPHA);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerState, SettersStoreWhatQueriesReturnInEveryType) {
    // Uses the last stage and the alpha portion, with three values that all differ from the
    // defaults. BLUE is a legal usage here, but it is refused in the RGB portion.
    rc.InputNV(GL_COMBINER7_NV, GL_ALPHA, kC, GL_TEXTURE3_ARB, GL_HALF_BIAS_NEGATE_NV, GL_BLUE);
    ExpectInput(General(rc, GL_COMBINER7_NV, GL_ALPHA, kC), GL_TEXTURE3_ARB, GL_HALF_BIAS_NEGATE_NV,
                GL_BLUE);
    // The float queries return the enum's number converted to float. These enums are far below
    // 2^24, so the conversion is exact and EXPECT_EQ is enough.
    GLfloat f = 0;
    rc.GetInputfvNV(GL_COMBINER7_NV, GL_ALPHA, kC, GL_COMBINER_MAPPING_NV, &f);
    EXPECT_EQ(f, GLfloat(GL_HALF_BIAS_NEGATE_NV));
    // The flags run true, false, true, so swapping two neighbours would show. Scale by two is a
    // scale that may go with the bias; one half and four are refused with it in the table below.
    rc.OutputNV(GL_COMBINER3_NV, GL_RGB, GL_TEXTURE1_ARB, GL_SECONDARY_COLOR_NV, GL_DISCARD_NV,
                GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_TRUE, GL_FALSE, GL_TRUE);
    EXPECT_THAT(Output(rc, GL_COMBINER3_NV, GL_RGB),
                ElementsAre(GL_TEXTURE1_ARB, GL_SECONDARY_COLOR_NV, GL_DISCARD_NV,
                            GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_TRUE, GL_FALSE,
                            GL_TRUE));
    rc.GetOutputfvNV(GL_COMBINER3_NV, GL_RGB, GL_COMBINER_SCALE_NV, &f);
    EXPECT_EQ(f, GLfloat(GL_SCALE_BY_TWO_NV));
    // The other portion and stages are untouched.
    EXPECT_EQ(Output(rc, GL_COMBINER3_NV, GL_ALPHA)[0], GLint(GL_DISCARD_NV));
    // G supplies a single alpha value, so it takes BLUE or ALPHA usage and refuses RGB.
    rc.FinalInputNV(kG, GL_TEXTURE2_ARB, kInv, GL_BLUE);
    ExpectInput(Final(rc, kG), GL_TEXTURE2_ARB, kInv, GL_BLUE);
    rc.GetFinalInputfvNV(kG, GL_COMBINER_COMPONENT_USAGE_NV, &f);
    EXPECT_EQ(f, GLfloat(GL_BLUE));

    // glGet* of the extension's values in each type.
    rc.ParameterfNV(GL_NUM_GENERAL_COMBINERS_NV, 3.0f);
    rc.ParameteriNV(GL_COLOR_SUM_CLAMP_NV, 0);
    const GLfloat color[] = {0.5f, 1.5f, -0.25f, 0.25f}; // clamped to [0, 1]
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, color);
    glEnable(GL_REGISTER_COMBINERS_NV);
    GLint i[4] = {};
    GLfloat fl[4] = {};
    GLdouble d[4] = {};
    GLboolean b[4] = {};
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, i);
    EXPECT_EQ(i[0], 3);
    glGetDoublev(GL_NUM_GENERAL_COMBINERS_NV, d);
    EXPECT_EQ(d[0], 3.0);
    glGetBooleanv(GL_COLOR_SUM_CLAMP_NV, b);
    EXPECT_FALSE(b[0]);
    glGetIntegerv(GL_REGISTER_COMBINERS_NV, i);
    EXPECT_EQ(i[0], 1);
    glGetFloatv(GL_CONSTANT_COLOR0_NV, fl);
    EXPECT_THAT(fl, ElementsAre(0.5f, 1.0f, 0.0f, 0.25f));
    glGetDoublev(GL_CONSTANT_COLOR0_NV, d);
    EXPECT_EQ(d[3], 0.25);
    // Any nonzero component reads as true. The third is false only because -0.25 was clamped to 0
    // when it was stored; the unclamped value would read as true.
    glGetBooleanv(GL_CONSTANT_COLOR0_NV, b);
    EXPECT_THAT(b, ElementsAre(GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE));
    // Colours read as integers are scaled to the full signed range, not rounded: the component set
    // to 1.5 was clamped to 1.0 and reads as 0x7FFFFFFF.
    glGetIntegerv(GL_CONSTANT_COLOR0_NV, i);
    EXPECT_EQ(i[1], 0x7FFFFFFF);
    EXPECT_EQ(i[2], 0);
    // The GL maps a signed integer c to (2c + 1) / (2^32 - 1). So 0x7FFFFFFF gives 1, 0 gives
    // about 2.3e-10 and 0x3FFFFFFF gives just under 0.5, hence the tolerances below. -5 comes out
    // negative and is clamped to exactly 0, so that one is compared exactly.
    const GLint ints[] = {0x7FFFFFFF, 0, -5, 0x3FFFFFFF};
    rc.ParameterivNV(GL_CONSTANT_COLOR1_NV, ints);
    glGetFloatv(GL_CONSTANT_COLOR1_NV, fl);
    EXPECT_FLOAT_EQ(fl[0], 1.0f);
    EXPECT_NEAR(fl[1], 0.0f, 1e-6);
    EXPECT_EQ(fl[2], 0.0f);
    EXPECT_NEAR(fl[3], 0.5f, 1e-6);
    EXPECT_TRUE(Errors().empty());
}

// One call of each kind the extension rejects; the state must not change.
struct BadCall {
    // Used as the trace label, so it is what identifies the row when a check fails.
    const char* what;
    GLenum error;
    // A plain function pointer, which only lambdas without captures convert to. That is why the
    // context's entry points arrive as a parameter and why rows build their arrays inside the
    // lambda.
    void (*call)(const Combiners&);
};

// The rows run in order on one context and are compared with one snapshot. A row can only reveal a
// stored value if that value differs from the current one, which is why variable A is given
// GL_ZERO here: its default is the primary colour.
const BadCall kBadCalls[] = {
    {"stage past the last", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // Eight past stage 0 is one past GL_COMBINER7_NV, the last stage.
         rc.InputNV(GL_COMBINER0_NV + 8, GL_RGB, kA, GL_ZERO, kId, GL_RGB);
     }},
    {"portion", GL_INVALID_ENUM,
     [](const Combiners& rc) { rc.InputNV(GL_COMBINER0_NV, GL_BLUE, kA, GL_ZERO, kId, GL_BLUE); }},
    {"general variable E", GL_INVALID_ENUM,
     [](const Combiners& rc) { rc.InputNV(GL_COMBINER0_NV, GL_RGB, kE, GL_ZERO, kId, GL_RGB); }},
    {"general input E_TIMES_F", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // The product E * F exists only in the final combiner, so a general stage has no such
         // register to read.
         rc.InputNV(GL_COMBINER0_NV, GL_RGB, kA, GL_E_TIMES_F_NV, kId, GL_RGB);
     }},
    {"texture past the units", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // The number of units depends on the host, so it is asked for at run time. With 4 units
         // the name passed is GL_TEXTURE4_ARB, the first one out of range.
         GLint units = 0;
         glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
         rc.InputNV(GL_COMBINER0_NV, GL_RGB, kA, GL_TEXTURE0_ARB + GLenum(units), kId, GL_RGB);
     }},
    {"mapping", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // GL_SIGNED_NEGATE_NV is the last of the consecutive mapping names. The value after it is
         // GL_SCALE_BY_TWO_NV, a real enum of another kind, so a check that is off by one would
         // let it in.
         rc.InputNV(GL_COMBINER0_NV, GL_RGB, kA, GL_ZERO, GL_SIGNED_NEGATE_NV + 1, GL_RGB);
     }},
    {"usage", GL_INVALID_ENUM,
     [](const Combiners& rc) { rc.InputNV(GL_COMBINER0_NV, GL_RGB, kA, GL_ZERO, kId, GL_RED); }},
    {"alpha portion, RGB usage", GL_INVALID_OPERATION,
     [](const Combiners& rc) { rc.InputNV(GL_COMBINER0_NV, GL_ALPHA, kA, GL_ZERO, kId, GL_RGB); }},
    {"RGB portion, BLUE usage", GL_INVALID_OPERATION,
     [](const Combiners& rc) { rc.InputNV(GL_COMBINER0_NV, GL_RGB, kA, GL_ZERO, kId, GL_BLUE); }},
    {"fog alpha in a general stage", GL_INVALID_OPERATION,
     [](const Combiners& rc) { rc.InputNV(GL_COMBINER0_NV, GL_RGB, kA, GL_FOG, kId, GL_ALPHA); }},
    {"output to a read-only register", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // Stages may read the constant colours but not write them.
         rc.OutputNV(GL_COMBINER0_NV, GL_RGB, GL_CONSTANT_COLOR0_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                     GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
     }},
    {"scale", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // A bias name in the scale's place, and in the next row a scale name in the bias's place:
         // both are valid enums, but not for that argument.
         rc.OutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                     GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
     }},
    {"bias", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         rc.OutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                     GL_SCALE_BY_TWO_NV, GL_FALSE, GL_FALSE, GL_FALSE);
     }},
    {"dot product in the alpha portion", GL_INVALID_VALUE,
     [](const Combiners& rc) {
         // Only the CD dot product flag is set. A dot product yields an RGB result, so the alpha
         // portion refuses either flag.
         rc.OutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE,
                     GL_NONE, GL_FALSE, GL_TRUE, GL_FALSE);
     }},
    {"bias with scale by one half", GL_INVALID_OPERATION,
     [](const Combiners& rc) {
         // Scale and bias are each legal alone and only the pair is refused, which is why the
         // error is GL_INVALID_OPERATION and not GL_INVALID_ENUM.
         rc.OutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                     GL_SCALE_BY_ONE_HALF_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE,
                     GL_FALSE);
     }},
    {"bias with scale by four", GL_INVALID_OPERATION,
     [](const Combiners& rc) {
         rc.OutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                     GL_SCALE_BY_FOUR_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE,
                     GL_FALSE);
     }},
    {"two outputs to one register", GL_INVALID_OPERATION,
     [](const Combiners& rc) {
         // AB and the sum both name spare 1. GL_DISCARD_NV is exempt from this rule and may be
         // repeated, as BoundaryValuesAreAccepted does with all three outputs.
         rc.OutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE,
                     GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
     }},
    {"final variable past G", GL_INVALID_ENUM,
     [](const Combiners& rc) { rc.FinalInputNV(kG + 1, GL_ZERO, kId, GL_RGB); }},
    {"final mapping other than unsigned", GL_INVALID_ENUM,
     [](const Combiners& rc) { rc.FinalInputNV(kA, GL_ZERO, GL_EXPAND_NORMAL_NV, GL_RGB); }},
    {"final E from E_TIMES_F", GL_INVALID_OPERATION,
     [](const Combiners& rc) { rc.FinalInputNV(kE, GL_E_TIMES_F_NV, kId, GL_RGB); }},
    {"final G from spare 0 plus secondary", GL_INVALID_OPERATION,
     [](const Combiners& rc) {
         // The sum of spare 0 and secondary is an RGB value for B, C or D. G needs a single
         // component and A, in the next row, is not among its readers.
         rc.FinalInputNV(kG, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, kId, GL_ALPHA);
     }},
    {"final A from spare 0 plus secondary", GL_INVALID_OPERATION,
     [](const Combiners& rc) {
         rc.FinalInputNV(kA, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, kId, GL_RGB);
     }},
    {"final G with RGB usage", GL_INVALID_OPERATION,
     [](const Combiners& rc) { rc.FinalInputNV(kG, GL_ZERO, kId, GL_RGB); }},
    {"final B with BLUE usage", GL_INVALID_OPERATION,
     [](const Combiners& rc) { rc.FinalInputNV(kB, GL_ZERO, kId, GL_BLUE); }},
    {"final pseudo-register with ALPHA usage", GL_INVALID_OPERATION,
     [](const Combiners& rc) { rc.FinalInputNV(kC, GL_E_TIMES_F_NV, kId, GL_ALPHA); }},
    {"no general stage", GL_INVALID_VALUE,
     [](const Combiners& rc) { rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 0); }},
    {"more stages than the maximum", GL_INVALID_VALUE,
     [](const Combiners& rc) { rc.ParameterfNV(GL_NUM_GENERAL_COMBINERS_NV, 9.0f); }},
    {"constant colour through the scalar setter", GL_INVALID_ENUM,
     [](const Combiners& rc) { rc.ParameterfNV(GL_CONSTANT_COLOR0_NV, 1.0f); }},
    {"parameter name", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // The maximum can be queried but not set, so it is an unknown name to the setters.
         const GLint v[4] = {1, 1, 1, 1};
         rc.ParameterivNV(GL_MAX_GENERAL_COMBINERS_NV, v);
     }},
    {"query pname", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // This name belongs to the input queries; the output query must not accept it.
         GLint v = 0;
         rc.GetOutputivNV(GL_COMBINER0_NV, GL_RGB, GL_COMBINER_INPUT_NV, &v);
     }},
    {"query stage", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         GLfloat v = 0;
         rc.GetInputfvNV(GL_COMBINER0_NV + 8, GL_RGB, kA, GL_COMBINER_INPUT_NV, &v);
     }},
    {"final query variable", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         GLint v = 0;
         rc.GetFinalInputivNV(GL_ZERO, GL_COMBINER_INPUT_NV, &v);
     }},
    {"stage constant of a stage past the last", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // Ones, not the default zeros, so a value stored by mistake would show in the snapshot.
         const GLfloat c[4] = {1, 1, 1, 1};
         rc.StageParameterfvNV(GL_COMBINER0_NV + 8, GL_CONSTANT_COLOR0_NV, c);
     }},
    {"stage constant of the final combiner", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // Per-stage constants belong to the general stages; a final combiner variable is not a
         // stage name.
         const GLfloat c[4] = {1, 1, 1, 1};
         rc.StageParameterfvNV(GL_VARIABLE_A_NV, GL_CONSTANT_COLOR1_NV, c);
     }},
    {"stage parameter other than a constant colour", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // The name is valid for the global setters and 2 is a legal count, so if this call were
         // passed on to them the count would change from 1 to 2 and the snapshot would differ.
         const GLfloat c[4] = {2, 2, 2, 2};
         rc.StageParameterfvNV(GL_COMBINER1_NV, GL_NUM_GENERAL_COMBINERS_NV, c);
     }},
    {"stage constant query pname", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         GLfloat c[4] = {};
         rc.GetStageParameterfvNV(GL_COMBINER0_NV, GL_COLOR_SUM_CLAMP_NV, c);
     }},
    {"stage constant query stage", GL_INVALID_ENUM,
     [](const Combiners& rc) {
         // One below stage 0, which tests the lower bound where other rows test the upper one.
         GLfloat c[4] = {};
         rc.GetStageParameterfvNV(GL_COMBINER0_NV - 1, GL_CONSTANT_COLOR0_NV, c);
     }},
};

// Every piece of state, as the queries report it, to see that a refused call changed nothing.
std::vector<GLint> Snapshot(const Combiners& rc) {
    // Yields 411 numbers: 8 stages * 2 portions * (4 inputs * 3 + 8 outputs) = 320, then 21 for
    // the final inputs, 5 for the count and constant colour 0, 1 for the enable and 64 for the
    // stage colours. Call it outside glBegin and glEnd, where the queries are allowed.
    std::vector<GLint> out;
    for (GLenum stage = GL_COMBINER0_NV; stage <= GL_COMBINER7_NV; ++stage) {
        for (GLenum portion : {GLenum(GL_RGB), GLenum(GL_ALPHA)}) {
            for (GLenum v = kA; v <= kD; ++v) {
                const InputState s = General(rc, stage, portion, v);
                out.insert(out.end(), {s.input, s.mapping, s.usage});
            }
            const auto o = Output(rc, stage, portion);
            out.insert(out.end(), o.begin(), o.end());
        }
    }
    for (GLenum v = kA; v <= kG; ++v) {
        const InputState s = Final(rc, v);
        out.insert(out.end(), {s.input, s.mapping, s.usage});
    }
    // The count fills element 0 and the colour's four components fill elements 1 to 4.
    GLint n[5] = {};
    glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, n);
    glGetIntegerv(GL_CONSTANT_COLOR0_NV, n + 1);
    out.insert(out.end(), n, n + 5);
    out.push_back(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    for (GLenum stage = GL_COMBINER0_NV; stage <= GL_COMBINER7_NV; ++stage) {
        for (GLenum cc : {GLenum(GL_CONSTANT_COLOR0_NV), GLenum(GL_CONSTANT_COLOR1_NV)}) {
            GLfloat c[4] = {};
            rc.GetStageParameterfvNV(stage, cc, c);
            // Kept in thousandths so that everything fits one integer vector: 0.5 becomes 500.
            for (GLfloat v : c)
                out.push_back(GLint(v * 1000.0f));
        }
    }
    return out;
}

TEST_F(CombinerState, EveryRefusedCallRaisesItsErrorAndChangesNothing) {
    // Taken once for the whole table, so a row that does change state also makes the rows after it
    // fail; look at the first failing trace.
    const auto before = Snapshot(rc);
    for (const BadCall& c : kBadCalls) {
        SCOPED_TRACE(c.what);
        c.call(rc);
        // Exactly one error per row. Reading the errors here also keeps one row's error from being
        // counted against the next.
        EXPECT_THAT(Errors(), ElementsAre(c.error));
        EXPECT_EQ(Snapshot(rc), before);
    }
}

TEST_F(CombinerState, IntegerColourQueriesInvertTheIntegerConversion) {
    // Set as floats, read as integers: the GL's signed-integer conversion backwards.
    const struct {
        // The inverse conversion is ((2^32 - 1) * f - 1) / 2 with the fraction dropped. For 0.5
        // that is 1073741823.25, so 0x3FFFFFFF; for 0.25 it is 536870911.375, so 0x1FFFFFFF; for 0
        // it is -0.5, so 0.
        GLfloat set;
        GLint get;
    } cases[] = {{0.0f, 0}, {1.0f, 0x7FFFFFFF}, {0.5f, 0x3FFFFFFF}, {0.25f, 0x1FFFFFFF}};
    for (const auto& c : cases) {
        const GLfloat color[] = {c.set, c.set, c.set, c.set};
        rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, color);
        GLint got[4] = {};
        glGetIntegerv(GL_CONSTANT_COLOR1_NV, got);
        EXPECT_EQ(got[0], c.get) << c.set;
    }
    // Set as integers, read as integers: the same values, to a float's precision.
    const GLint ints[] = {0x7FFFFFFF, 0x3FFFFFFF, 0, 123456789};
    // The values pass through floats. Between 0.5 and 1 neighbouring floats are 2^-24 apart, which
    // over a range of 2^31 is a step of 128, hence the tolerance below.
    rc.ParameterivNV(GL_CONSTANT_COLOR0_NV, ints);
    GLint got[4] = {};
    glGetIntegerv(GL_CONSTANT_COLOR0_NV, got);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(double(got[i]), double(ints[i]), 128.0) << i;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerState, PerStageConstantsStartOffAtZeroAndClampWhenSet) {
    EXPECT_FALSE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    GLboolean b = GL_TRUE;
    glGetBooleanv(GL_PER_STAGE_CONSTANTS_NV, &b);
    EXPECT_FALSE(b);
    for (GLenum stage = GL_COMBINER0_NV; stage <= GL_COMBINER7_NV; ++stage) {
        for (GLenum cc : {GLenum(GL_CONSTANT_COLOR0_NV), GLenum(GL_CONSTANT_COLOR1_NV)}) {
            GLfloat c[4] = {1, 1, 1, 1};
            rc.GetStageParameterfvNV(stage, cc, c);
            EXPECT_THAT(c, ElementsAre(0.0f, 0.0f, 0.0f, 0.0f)) << stage << " " << cc;
        }
    }
    // NaN fails every ordered comparison, so a clamp made only of "below 0" and "above 1" tests
    // would let it through. It has to be stored as 0.
    const GLfloat set[] = {0.5f, 1.5f, -0.25f, std::nanf("")};
    rc.StageParameterfvNV(GL_COMBINER5_NV, GL_CONSTANT_COLOR1_NV, set);
    GLfloat got[4] = {};
    rc.GetStageParameterfvNV(GL_COMBINER5_NV, GL_CONSTANT_COLOR1_NV, got);
    EXPECT_THAT(got, ElementsAre(0.5f, 1.0f, 0.0f, 0.0f));
    // The neighbours and the global colours are apart from it.
    rc.GetStageParameterfvNV(GL_COMBINER5_NV, GL_CONSTANT_COLOR0_NV, got);
    EXPECT_THAT(got, ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
    rc.GetStageParameterfvNV(GL_COMBINER4_NV, GL_CONSTANT_COLOR1_NV, got);
    EXPECT_THAT(got, ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
    // Independence is checked both ways: the stage's colour has not reached the global one, and
    // setting the global one next must leave the stage's colour alone.
    glGetFloatv(GL_CONSTANT_COLOR1_NV, got);
    EXPECT_THAT(got, ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
    const GLfloat global[] = {0.25f, 0.25f, 0.25f, 0.25f};
    rc.ParameterfvNV(GL_CONSTANT_COLOR1_NV, global);
    rc.GetStageParameterfvNV(GL_COMBINER5_NV, GL_CONSTANT_COLOR1_NV, got);
    EXPECT_THAT(got, ElementsAre(0.5f, 1.0f, 0.0f, 0.0f));

    // From here on the enable is read as a plain number, which must be 1 in each numeric type.
    glEnable(GL_PER_STAGE_CONSTANTS_NV);
    EXPECT_TRUE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    GLint i = 0;
    GLfloat f = 0;
    GLdouble d = 0;
    glGetIntegerv(GL_PER_STAGE_CONSTANTS_NV, &i);
    glGetFloatv(GL_PER_STAGE_CONSTANTS_NV, &f);
    glGetDoublev(GL_PER_STAGE_CONSTANTS_NV, &d);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 1.0);
    glDisable(GL_PER_STAGE_CONSTANTS_NV);
    EXPECT_FALSE(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerState, PerStageEnableIsInBothGroupsAndItsColoursInTheTextureGroup) {
    const GLfloat red[] = {1, 0, 0, 1}, blue[] = {0, 0, 1, 1};
    // Returns a vector because two C arrays compared with == would compare addresses, not
    // components.
    auto stage2 = [this] {
        GLfloat c[4] = {};
        rc.GetStageParameterfvNV(GL_COMBINER2_NV, GL_CONSTANT_COLOR0_NV, c);
        return std::vector<GLfloat>(c, c + 4);
    };
    rc.StageParameterfvNV(GL_COMBINER2_NV, GL_CONSTANT_COLOR0_NV, red);
    struct Case {
        GLbitfield mask;
        // Whether glPopAttrib brings back the enable and the colour, given the groups in `mask`.
        bool enableBack, colourBack;
    };
    // The enable bit restores the enable but leaves the colour blue, the texture bit restores
    // both, and the current bit, which holds neither, leaves both as they were changed after the
    // push.
    const Case cases[] = {{GL_ENABLE_BIT, true, false},
                          {GL_TEXTURE_BIT, true, true},
                          {GL_TEXTURE_BIT | GL_ENABLE_BIT, true, true},
                          {GL_CURRENT_BIT, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        glPushAttrib(c.mask);
        glEnable(GL_PER_STAGE_CONSTANTS_NV);
        rc.StageParameterfvNV(GL_COMBINER2_NV, GL_CONSTANT_COLOR0_NV, blue);
        glPopAttrib();
        // The enable was off when it was pushed, so a restored enable reads GL_FALSE and one left
        // alone reads GL_TRUE.
        EXPECT_EQ(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV), c.enableBack ? GL_FALSE : GL_TRUE);
        const GLfloat* want = c.colourBack ? red : blue;
        EXPECT_EQ(stage2(), std::vector<GLfloat>(want, want + 4));
        // Some masks leave the enable on and the colour blue. The next case must push "off" and
        // "red" again, or its expectations would not hold.
        glDisable(GL_PER_STAGE_CONSTANTS_NV);
        rc.StageParameterfvNV(GL_COMBINER2_NV, GL_CONSTANT_COLOR0_NV, red);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerState, PerStageCallsBetweenBeginAndEndAreRefused) {
    const auto before = Snapshot(rc);
    const GLfloat c[4] = {1, 1, 1, 1};
    // Sevens cannot come from a clamped colour, so they show that the refused query left the
    // caller's array untouched.
    GLfloat out[4] = {7, 7, 7, 7};
    // These lambdas capture local arrays, so they need std::function where the table of bad calls
    // manages with a function pointer.
    const std::function<void()> calls[] = {
        [&] { rc.StageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR0_NV, c); },
        [&] { rc.GetStageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR0_NV, out); },
        [] { glEnable(GL_PER_STAGE_CONSTANTS_NV); },
        [] { glIsEnabled(GL_PER_STAGE_CONSTANTS_NV); },
    };
    for (const auto& call : calls) {
        // One pair per call, because the GL keeps an error until it is read and several refused
        // calls in one pair would report as one. The errors are read after glEnd, since glGetError
        // is itself not allowed inside the pair.
        glBegin(GL_TRIANGLES);
        call();
        glEnd();
        EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_OPERATION)));
    }
    EXPECT_THAT(out, ElementsAre(7.0f, 7.0f, 7.0f, 7.0f));
    EXPECT_EQ(Snapshot(rc), before);
}

TEST_F(CombinerState, NullColourPointersChangeNothingAtOnceOrFromAList) {
    // Not zero, so that a null pointer treated as a black colour would be noticed.
    const GLfloat set[] = {0.5f, 0.5f, 0.5f, 0.5f};
    rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, set);
    rc.StageParameterfvNV(GL_COMBINER3_NV, GL_CONSTANT_COLOR1_NV, set);
    const auto before = Snapshot(rc);
    const std::function<void()> calls[] = {
        [&] { rc.ParameterfvNV(GL_CONSTANT_COLOR0_NV, nullptr); },
        [&] { rc.ParameterivNV(GL_CONSTANT_COLOR0_NV, nullptr); },
        [&] { rc.StageParameterfvNV(GL_COMBINER3_NV, GL_CONSTANT_COLOR1_NV, nullptr); },
    };
    const GLuint list = glGenLists(1);
    for (const auto& call : calls) {
        call();
        // GL_COMPILE records without executing, so a null pointer has to be harmless both while
        // recording and again when glCallList replays it. Reusing the name replaces the previous
        // contents.
        glNewList(list, GL_COMPILE);
        call();
        glEndList();
        glCallList(list);
        EXPECT_EQ(Snapshot(rc), before);
    }
    glDeleteLists(list, 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerState, BoundaryValuesAreAccepted) {
    // 8 and 1 are the two ends of the legal range; the table of bad calls has 9 and 0 just outside
    // it.
    rc.ParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 8);
    rc.ParameterfNV(GL_NUM_GENERAL_COMBINERS_NV, 1.0f);
    // All three outputs may be discarded at once, and the mux is allowed in the alpha portion
    // although dot products are not.
    rc.OutputNV(GL_COMBINER7_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE, GL_TRUE);
    // Dot products may feed the sum (allowed since the extension's version 1.6).
    rc.OutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE1_NV, GL_TEXTURE0_ARB, GL_SPARE0_NV, GL_NONE,
                GL_NONE, GL_TRUE, GL_TRUE, GL_FALSE);
    // A general stage may read the fog colour, here its blue, but not the fog alpha.
    rc.InputNV(GL_COMBINER0_NV, GL_ALPHA, kA, GL_FOG, kId, GL_BLUE);
    rc.FinalInputNV(kA, GL_FOG, kId, GL_ALPHA); // the fog factor, in the final combiner
    // D may take the spare 0 plus secondary sum, inverted as well, and A may take E * F. What both
    // require is RGB usage.
    rc.FinalInputNV(kD, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, kInv, GL_RGB);
    rc.FinalInputNV(kA, GL_E_TIMES_F_NV, kId, GL_RGB);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CombinerState, CombinerCommandsBetweenBeginAndEndAreRefused) {
    const auto before = Snapshot(rc);
    glBegin(GL_TRIANGLES);
    // Would change A from the primary colour to zero if it took effect, which the snapshot below
    // would show.
    rc.InputNV(GL_COMBINER0_NV, GL_RGB, kA, GL_ZERO, kId, GL_RGB);
    GLint v = 0;
    rc.GetFinalInputivNV(kA, GL_COMBINER_INPUT_NV, &v);
    glEnd();
    // Two refused calls but one error: the GL holds the first until it is read, and nothing reads
    // it before glEnd.
    EXPECT_THAT(Errors(), ElementsAre(GLenum(GL_INVALID_OPERATION)));
    EXPECT_EQ(Snapshot(rc), before);
}

} // namespace
} // namespace nvgl_test
