// Runs a parsed program on the CPU: glExecuteProgramNV's state programs, and the reference
// the tests hold the host translation to. Pure: no GL calls.
#ifndef LUMIVANE_NVGL_VERTEX_PROGRAM_INTERPRETER_H
#define LUMIVANE_NVGL_VERTEX_PROGRAM_INTERPRETER_H

#include "nvgl/vertex_program/program.h"

namespace nvgl::vp {

// attribs: the 16 v[] registers. params: c[0..95], written by state programs.
// outputs: the 15 o[] registers (may be null for state programs); each starts at (0,0,0,1).
void Execute(const Program& program, const float (*attribs)[4], float (*params)[4],
             float (*outputs)[4]);

// The instructions whose definitions need more than one line, as the interpreter computes
// them (the tests compare the host against these).
void ExpOf(float t, float out[4]);
void LogOf(float t, float out[4]);
void LitOf(const float t[4], float out[4]);

} // namespace nvgl::vp

#endif
