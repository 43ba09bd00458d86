#include <cmath>
#include <cstddef>
#include <limits>

#include <gtest/gtest.h>

#include "bits.h"
#include "geometry/matrix4.h"
#include "geometry/vec3.h"

namespace {

TEST(Vec3, LayoutAndConstruction) {
    static_assert(sizeof(Vec3) == 12);
    static_assert(offsetof(Vec3, x) == 0 && offsetof(Vec3, y) == 4 && offsetof(Vec3, z) == 8);
    EXPECT_TRUE(SameBits(Vec3(), Vec3(0.0f, 0.0f, 0.0f)));
    Vec3 v(1.5f, -2.0f, 3.25f);
    EXPECT_EQ(&v.y, &v.x + 1);
    EXPECT_EQ(&v.z, &v.x + 2);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);
}

TEST(Vec3, ArithmeticLeavesOperandsAlone) {
    const Vec3 a(1.0f, 2.0f, 3.0f);
    const Vec3 b(0.5f, -4.0f, 8.0f);
    EXPECT_TRUE(SameBits(a.Add(b), Vec3(1.5f, -2.0f, 11.0f)));
    EXPECT_TRUE(SameBits(a.Subtract(b), Vec3(0.5f, 6.0f, -5.0f)));
    EXPECT_TRUE(SameBits(a.Scale(-0.5f), Vec3(-0.5f, -1.0f, -1.5f)));
    EXPECT_TRUE(SameBits(a, Vec3(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(SameBits(b, Vec3(0.5f, -4.0f, 8.0f)));
}

TEST(Vec3, CrossIsRightHanded) {
    const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_TRUE(SameBits(x.Cross(y), z));
    EXPECT_TRUE(SameBits(y.Cross(z), x));
    EXPECT_TRUE(SameBits(z.Cross(x), y));
    EXPECT_TRUE(SameBits(y.Cross(x), Vec3(0, 0, -1)));
    EXPECT_TRUE(SameBits(Vec3(1, 2, 3).Cross(Vec3(4, 5, 6)), Vec3(-3, 6, -3)));
}

TEST(Vec3, CrossRoundsOnlyTheDifference) {
    // (1 + 2^-12)^2 - 1 = 2^-11 + 2^-24: the products rounded to float first would lose 2^-24.
    const float e = 1.0f + 0x1p-12f;
    Vec3 c = Vec3(0, e, 1).Cross(Vec3(0, 1, e));
    EXPECT_EQ(Bits(c.x), Bits(0x1.0008p-11f));
}

TEST(Vec3, Normalize) {
    struct Case {
        Vec3 input;
        Vec3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       // never divides by zero
        {{3, 4, 0}, {0.6f, 0.8f, 0}}, // the floats nearest 0.6 and 0.8
        {{0.001f, 0, 0}, {1, 0, 0}},
        {{0, -2, 0}, {0, -1, 0}},
        // Multiplied by the rounded 1 / L, not divided by L (division gives 0x1.f9089ep-1).
        {{1, 6, 0}, {0x1.50b06ap-3f, 0x1.f908ap-1f, 0}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.input;
        v.Normalize();
        EXPECT_TRUE(SameBits(v, c.expected)) << c.input.x << ", " << c.input.y << ", " << c.input.z;
        EXPECT_TRUE(SameBits(c.input.Normalized(), c.expected));
    }
}

TEST(Vec3, NormalizeLeavesLengthOneAlone) {
    // Each rounds to the length 1.0 exactly, though only the first two are exact unit vectors.
    const Vec3 cases[] = {{1, 0, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}, {1, 1e-4f, 0}, {-0.0f, 1, 0}};
    for (const Vec3& c : cases) {
        EXPECT_TRUE(SameBits(c.Normalized(), c));
    }
}

TEST(Vec3, ZeroAngleReturnsExactCopy) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 v(-0.0f, 0x1p-140f, -0.0f); // any arithmetic would turn some -0 into +0
    for (double angle : {0.0, -0.0}) {
        EXPECT_TRUE(SameBits(v.RotatedAboutY(angle), v));
        EXPECT_TRUE(SameBits(v.RotatedAboutZ(angle), v));
        EXPECT_TRUE(SameBits(v.RotatedAboutAxis(angle, Vec3(1, 1, 0)), v));
        // The axis is not even normalised: a NaN axis would spoil every component.
        EXPECT_TRUE(
            SameBits(Vec3(1, 2, 3).RotatedAboutAxis(angle, Vec3(nan, 0, 0)), Vec3(1, 2, 3)));
    }
}

TEST(Vec3, RotationsAreRightHanded) {
    const Vec3 v(1, 2, 3);
    EXPECT_TRUE(SameBits(v.RotatedAboutZ(90), Vec3(-2, 1, 3)));
    EXPECT_TRUE(SameBits(v.RotatedAboutY(90), Vec3(3, 2, -1)));
    // The float cosine of 90 degrees is not zero; the axis is normalised first.
    const float cos90 = float(std::cos(3.141592653589793 / 2));
    EXPECT_NE(cos90, 0.0f);
    EXPECT_TRUE(SameBits(Vec3(1, 0, 0).RotatedAboutAxis(90, Vec3(0, 0, 5)), Vec3(cos90, 1, 0)));
    EXPECT_TRUE(SameBits(Vec3(1, 0, 0).RotatedAboutZ(-90), Vec3(cos90, -1, 0)));
    EXPECT_TRUE(SameBits(Vec3(0, 0, 1).RotatedAboutY(90), Vec3(1, 0, cos90)));
    EXPECT_TRUE(SameBits(Vec3(0, 0, 1).RotatedAboutAxis(90, Vec3(1, 0, 0)), Vec3(0, -1, cos90)));
}

TEST(Vec3, RotationsRoundSineAndCosineToFloat) {
    // sinA and cosA are rounded to float before they multiply: with the double sine and cosine
    // the Z rotation's y would come out one float step higher (0x1.5eb998p+2).
    const Vec3 v(-0.25f, 7.5f, 0.125f);
    EXPECT_TRUE(SameBits(v.RotatedAboutZ(-45), Vec3(0x1.4818f8p+2f, 0x1.5eb996p+2f, 0.125f)));
    EXPECT_TRUE(SameBits(v.RotatedAboutY(30), Vec3(-0x1.3b67aep-3f, 7.5f, 0x1.ddb3d8p-3f)));
    EXPECT_TRUE(SameBits(v.RotatedAboutAxis(50, Vec3(1, 2, 3)),
                         Vec3(-0x1.152088p+2f, 0x1.5a7868p+2f, 0x1.701fd2p+1f)));
}

TEST(Vec3, FullTurnIsNotReduced) {
    // sin(2 pi) in doubles is about -2.4e-16, so a full turn leaves a tiny y behind.
    Vec3 r = Vec3(1, 0, 0).RotatedAboutZ(360);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(Bits(r.y), Bits(float(std::sin(2 * 3.141592653589793))));
    EXPECT_LT(r.y, 0.0f);
}

TEST(Vec3, AxisRotationAgreesWithAxisAlignedOnes) {
    const Vec3 vectors[] = {{1, 2, 3}, {-0.25f, 7.5f, 0.125f}, {5.5f, 0, 0}};
    for (double angle : {7.5, 30.0, 90.0, 123.4, 360.0, -45.0}) {
        for (const Vec3& v : vectors) {
            EXPECT_TRUE(SameBits(v.RotatedAboutAxis(angle, Vec3(0, 0, 2)), v.RotatedAboutZ(angle)))
                << angle;
            EXPECT_TRUE(
                SameBits(v.RotatedAboutAxis(angle, Vec3(0, 0.5f, 0)), v.RotatedAboutY(angle)))
                << angle;
        }
    }
}

TEST(Vec3, RotationAboutZeroAxisScalesByCosine) {
    const float c = float(std::cos(30 * 3.141592653589793 / 180));
    Vec3 r = Vec3(1, 2, 3).RotatedAboutAxis(30, Vec3(0, 0, 0));
    EXPECT_TRUE(SameBits(r, Vec3(c, float(2.0 * c), float(3.0 * c))));
}

TEST(Vec3, RotationKeepsLength) {
    const Vec3 v(1, -2, 0.5f);
    const Vec3 axis(1, 2, 3);
    for (double angle = -720; angle <= 720; angle += 37.5) {
        Vec3 r = v.RotatedAboutAxis(angle, axis);
        double length = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
        EXPECT_NEAR(length, std::sqrt(5.25), 1e-5) << angle;
        // Points on the axis do not move.
        Vec3 onAxis = axis.RotatedAboutAxis(angle, axis);
        EXPECT_NEAR(onAxis.x, 1, 1e-5);
        EXPECT_NEAR(onAxis.y, 2, 1e-5);
        EXPECT_NEAR(onAxis.z, 3, 1e-5);
    }
}

TEST(Vec3, PackToUnitRange) {
    struct Case {
        Vec3 input;
        Vec3 expected;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.8f, 0.9f, 0.5f}},
        {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {{0, -2, 0}, {0.5f, 0, 0.5f}},
        {{-1, 0, 0}, {0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameBits(c.input.PackedToUnitRange(), c.expected));
        Vec3 v = c.input;
        v.PackToUnitRange();
        EXPECT_TRUE(SameBits(v, c.expected));
    }
}

TEST(Matrix4, IsIdentityInColumnMajorOrder) {
    static_assert(sizeof(Matrix4) == 16 * sizeof(float));
    Matrix4 m;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(Bits(m.elements[4 * column + row]), Bits(row == column ? 1.0f : 0.0f));
        }
    }
}

} // namespace
