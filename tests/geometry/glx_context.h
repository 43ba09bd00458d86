// The startup bench's name for the tests' shared context (tests/support).
#ifndef LUMIVANE_TESTS_GEOMETRY_GLX_CONTEXT_H
#define LUMIVANE_TESTS_GEOMETRY_GLX_CONTEXT_H

#include "support/glx_pbuffer.h"

using testing_support::GlxContext;

#endif
