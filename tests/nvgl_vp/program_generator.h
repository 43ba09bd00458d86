// Valid vertex programs and vertex state programs with their inputs, made from choices:
// every instruction of the program's version, swizzles, write masks, negation, attribute
// names, relative addressing within and past the parameters, and values that include
// zeros of both signs, infinities, NaNs, denormals and large magnitudes.
#ifndef LUMIVANE_TESTS_NVGL_VP_PROGRAM_GENERATOR_H
#define LUMIVANE_TESTS_NVGL_VP_PROGRAM_GENERATOR_H

#include "fuzz_choices.h"
#include "nvgl/vertex_program/program.h"

#include <string>

namespace nvgl_vp_gen {

enum class Header { VP10, VP11, VP11PositionInvariant, VSP10 };

struct GeneratedProgram {
    Header header = Header::VP10;
    nvgl::vp::ProgramKind kind = nvgl::vp::ProgramKind::Vertex;
    std::string text;
    // v[0] of a vertex program is the vertex's position, which the runner places; the
    // program may read it like any other attribute.
    float attribs[nvgl::vp::kAttribCount][4] = {};
    float params[nvgl::vp::kParamCount][4] = {};
};

// A vertex program ends by moving v[0] to o[HPOS] (unless its position is invariant), so
// that each case's point lands where the runner put it whatever the body computed.
GeneratedProgram Generate(fuzz::Choices& choices);

// One value from the pool the generator draws inputs from.
float Value(fuzz::Choices& choices);

} // namespace nvgl_vp_gen

#endif
