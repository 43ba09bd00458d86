// A CPU evaluation of the register combiners' formulas, made from the state as the
// extension's own queries report it: what a fragment should come out as.
#ifndef LUMIVANE_TESTS_NVGL_RC_COMBINER_REFERENCE_H
#define LUMIVANE_TESTS_NVGL_RC_COMBINER_REFERENCE_H

#include "support/nvgl_context.h"

#include <array>

namespace nvgl_test {

using Color = std::array<float, 4>;

// What the registers start with for the fragment.
struct Scene {
    Color primary;
    Color secondary;
    Color fogColor;
    float fogFactor;  // the fog register's alpha: 1 when fog is off
    Color texture[8]; // units 0..7; zero where the unit has no texture enabled
    bool textureEnabled[8];
};

// The final combiner's output colour for the current context's combiner state.
// muxMargin, if given, receives how far spare 0's alpha was from 0.5 at the closest mux
// (infinity without a mux): nearer than the host's rounding, either side may be taken.
Color EvaluateCombiners(const Combiners& rc, const Scene& scene, float* muxMargin = nullptr);

} // namespace nvgl_test

#endif
