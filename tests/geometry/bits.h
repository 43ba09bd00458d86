// Exact comparison of floats by their bit patterns (distinguishes -0 from 0, keeps NaN payloads).
#ifndef LUMIVANE_TESTS_GEOMETRY_BITS_H
#define LUMIVANE_TESTS_GEOMETRY_BITS_H

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "geometry/vec3.h"

// Copies a float's bytes into an integer so values can be compared exactly, and builds on that a
// vector check whose failure message prints hexadecimal floats, so a difference in the last bit is
// visible.
inline uint32_t Bits(float f) {
    uint32_t b;
    // memcpy is well defined here; reading the float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&b, &f, sizeof b);
    return b;
}

inline ::testing::AssertionResult SameBits(const Vec3& actual, const Vec3& expected) {
    if (Bits(actual.x) == Bits(expected.x) && Bits(actual.y) == Bits(expected.y) &&
        Bits(actual.z) == Bits(expected.z)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << std::hexfloat << actual.x << ", " << actual.y << ", " << actual.z
           << "), expected (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

#endif
