// GL_NV_register_combiners and GL_NV_register_combiners2 as plain data: the whole state with
// its defaults, the checks and stores of its setters, and its queries. Nothing here talks to
// the host GL.
#ifndef LUMIVANE_NVGL_COMBINERS_STATE_H
#define LUMIVANE_NVGL_COMBINERS_STATE_H

#include <GL/gl.h>

#include <cstdint>

namespace nvgl::rc {

constexpr int kMaxGeneralCombiners = 8;
constexpr int kMaxTextureRegisters = 8;

// Register set entries, as compact indices (the program key is made of these bytes).
enum Register : uint8_t {
    kZero,
    kConstant0,
    kConstant1,
    kFog,
    kPrimary,
    kSecondary,
    kSpare0,
    kSpare1,
    kTexture0, // kTexture0 + i for unit i
    kDiscard = kTexture0 + kMaxTextureRegisters,
    kETimesF,
    kSpare0PlusSecondary,
};

enum Usage : uint8_t { kUseRGB, kUseAlpha, kUseBlue };
enum Mapping : uint8_t { // in the order of the enum values 0x8536..0x853D
    kUnsignedIdentity,
    kUnsignedInvert,
    kExpandNormal,
    kExpandNegate,
    kHalfBiasNormal,
    kHalfBiasNegate,
    kSignedIdentity,
    kSignedNegate,
};
enum Scale : uint8_t { kScaleOne, kScaleTwo, kScaleFour, kScaleHalf };
enum Bias : uint8_t { kBiasNone, kBiasMinusHalf };

struct Input {
    uint8_t reg;
    uint8_t mapping;
    uint8_t usage;
};

struct Portion { // the RGB or the alpha half of a general stage
    Input in[4]; // A, B, C, D
    uint8_t abOutput, cdOutput, sumOutput;
    uint8_t scale, bias;
    uint8_t abDot, cdDot, muxSum;
};

struct Stage {
    Portion portion[2]; // 0: RGB, 1: alpha
};

struct State {
    bool enabled;
    bool colorSumClamp;
    bool perStageConstants; // general stages read stageConstant instead of constant
    int numGeneral;
    float constant[2][4];
    float stageConstant[kMaxGeneralCombiners][2][4];
    Stage stage[kMaxGeneralCombiners];
    Input final[7]; // A .. G
};

// The extension's initial state.
State DefaultState();

// The texture units whose texture registers the current state reads (bit i = unit i), and
// whether it reads the fog register's alpha (the fog factor).
uint32_t TextureUnitsRead(const State& s);
bool ReadsFogAlpha(const State& s);

// The setters. Each checks its arguments in the extension's terms and returns the GL error
// to raise (GL_NO_ERROR when the state was changed). textureUnits is how many TEXTUREi_ARB
// registers the context has.
GLenum SetParameterf(State& s, GLenum pname, const GLfloat* params, bool vector);
GLenum SetParameteri(State& s, GLenum pname, const GLint* params, bool vector);
GLenum SetInput(State& s, int textureUnits, GLenum stage, GLenum portion, GLenum variable,
                GLenum input, GLenum mapping, GLenum componentUsage);
GLenum SetOutput(State& s, int textureUnits, GLenum stage, GLenum portion, GLenum abOutput,
                 GLenum cdOutput, GLenum sumOutput, GLenum scale, GLenum bias,
                 GLboolean abDotProduct, GLboolean cdDotProduct, GLboolean muxSum);
GLenum SetFinalInput(State& s, int textureUnits, GLenum variable, GLenum input, GLenum mapping,
                     GLenum componentUsage);
GLenum SetStageParameter(State& s, GLenum stage, GLenum pname, const GLfloat* params);

// The queries: the value as an integer (enums and booleans) or GL_INVALID_ENUM.
GLenum GetInput(const State& s, GLenum stage, GLenum portion, GLenum variable, GLenum pname,
                GLint* value);
GLenum GetOutput(const State& s, GLenum stage, GLenum portion, GLenum pname, GLint* value);
GLenum GetFinalInput(const State& s, GLenum variable, GLenum pname, GLint* value);
GLenum GetStageParameter(const State& s, GLenum stage, GLenum pname, GLfloat* values);

// glGet* of the extension's own pnames. Returns false for other pnames.
enum class GetType { Boolean, Integer, Float, Double };
bool GetState(const State& s, GLenum pname, GetType type, void* values);

// Enum <-> index conversions, shared with the program generator's tests.
GLenum RegisterEnum(uint8_t reg);

} // namespace nvgl::rc

#endif
