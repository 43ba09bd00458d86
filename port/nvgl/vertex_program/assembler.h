// The assembler for "!!VP1.0" and "!!VP1.1" vertex programs and "!!VSP1.0" vertex state
// programs.
// Pure: no GL calls, so the fuzzer and the unit tests run without a context.
#ifndef LUMIVANE_NVGL_VERTEX_PROGRAM_ASSEMBLER_H
#define LUMIVANE_NVGL_VERTEX_PROGRAM_ASSEMBLER_H

#include "nvgl/vertex_program/program.h"

#include <cstddef>
#include <cstdint>

namespace nvgl::vp {

// Parses text[0, length) (not zero-terminated; never read past length). On success fills
// *program and returns true with *errorPosition = -1. On failure returns false, leaves
// *program in no particular state and sets *errorPosition to the byte offset of the first
// error, or to length for a restriction only known at the end (no HPOS write, no parameter
// write).
bool Assemble(const uint8_t* text, size_t length, ProgramKind kind, Program* program,
              int* errorPosition);

} // namespace nvgl::vp

#endif
