// Generated programs run twice: through the interpreter, and through the port's entry points
// on the host GL, whose results are read back from a float frame buffer. Each observed
// result component must agree within what the extension lets an implementation differ by,
// carried through the program (see Tolerances).
#ifndef LUMIVANE_TESTS_NVGL_VP_DIFFERENTIAL_H
#define LUMIVANE_TESTS_NVGL_VP_DIFFERENTIAL_H

#include "nvgl/vertex_program/program.h"
#include "nvgl_vp/program_generator.h"

#include <string>
#include <vector>

namespace nvgl_vp_diff {

// How far the host may be from the interpreter in one component, or that it may be anything.
struct Tolerance {
    double error = 0; // absolute
    bool any = false; // the extension or a documented departure leaves it open
};

// What each result register component of a vertex program may differ by, for these inputs:
// the precision RCP, RSQ, EXP, LOG and LIT owe and the sums the host may fuse or reorder,
// carried through every later instruction; denormals, which the host may keep where the
// extension flushes them; and open outcomes: a comparison, floor or branch that an error
// above could tip, a NaN's sign seen by SLT and SGE (the host takes every NaN as +NaN),
// MIN, MAX and LIT of a NaN, an address from a NaN.
// openAttribs: v[] registers (a bit each) whose values the host is known to lose, so that
// what is made of them is open too.
void Tolerances(const nvgl::vp::Program& program, const float (*attribs)[4],
                const float (*params)[4], Tolerance (*out)[4], uint16_t openAttribs = 0);

// The result registers the host run can observe (texture coordinates, colours, the fog
// coordinate's x), as bits per output.
constexpr uint16_t kObservedOutputs = 0x7F86; // COL0, COL1, TEX0..7; FOGC apart
bool Observed(int output, int component);

// A host GL context (hidden, 64 x 64 float colour buffer) with the vertex program emulation
// over the tests' core; null where there is no display or no ARB programs.
class HostRun {
  public:
    static HostRun* Open(std::string* why);
    ~HostRun();

    // Runs the programs on the host, case i on its own pixel (at most 4096 cases), and
    // checks each against the interpreter. Returns a report of every disagreement, empty
    // when there is none.
    std::string Check(const std::vector<nvgl_vp_gen::GeneratedProgram>& cases);

  private:
    HostRun() = default;
    struct Impl;
    Impl* impl_ = nullptr;
};

} // namespace nvgl_vp_diff

#endif
