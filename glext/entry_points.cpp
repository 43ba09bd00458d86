/*
 * Defines each extension function pointer once, null until it is fetched.
 */
#include "glext/entry_points.h"

namespace glext {
#define LUMIVANE_DEFINE_ENTRY_POINT(type, name) type name = nullptr;
LUMIVANE_ALL_ENTRY_POINTS(LUMIVANE_DEFINE_ENTRY_POINT)
#undef LUMIVANE_DEFINE_ENTRY_POINT
} // namespace glext
