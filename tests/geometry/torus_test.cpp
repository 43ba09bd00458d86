/*
 * Checks the mesh that Torus builds in its constructor: a grid of 49 by 49 vertices, where vertex
 * 49 * j + k lies j steps around the ring and k steps around the tube. Positions, texture
 * coordinates and tangent frames are compared with listed values and with the closed form, and the
 * index list is checked for range and winding. The helpers work in doubles so that their own
 * rounding hardly adds to the error being measured.
 */
#include <cmath>
#include <cstddef>

#include <gtest/gtest.h>

#include "bits.h"
#include "geometry/torus.h"
#include "support/scratch_directory.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDirectory;

const double pi = 3.141592653589793;

double Dot(const Vec3& a, const Vec3& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// Forms the products and differences in doubles and rounds once at the end, so the checks do not
// depend on Vec3's own Cross.
Vec3 CrossD(const Vec3& a, const Vec3& b) {
    return Vec3(float(double(a.y) * b.z - double(a.z) * b.y),
                float(double(a.z) * b.x - double(a.x) * b.z),
                float(double(a.x) * b.y - double(a.y) * b.x));
}

// Uses EXPECT, so all three components are reported; callers that loop over vertices check
// HasFailure themselves to stop.
void ExpectNear(const Vec3& actual, const Vec3& expected, double tolerance, int vertex) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "vertex " << vertex;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "vertex " << vertex;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "vertex " << vertex;
}

class TorusTest : public ::testing::Test {
  protected:
    // Has to be declared before torus: members are constructed in order, and the Torus constructor
    // can already write to the log.
    ScratchDirectory scratch; // the log stays out of the build tree
    Torus torus;
};

TEST_F(TorusTest, BuildsTheFullMesh) {
    // Fourteen floats: position, s and t, then sTangent, tTangent and normal, which puts normal at
    // 12 + 8 + 24 = 44.
    static_assert(sizeof(TorusVertex) == 56);
    static_assert(offsetof(TorusVertex, s) == 12 && offsetof(TorusVertex, normal) == 44);
    static_assert(offsetof(Torus, vertexCount) < offsetof(Torus, indexCount));
    static_assert(offsetof(Torus, indexCount) < offsetof(Torus, indices));
    static_assert(offsetof(Torus, indices) < offsetof(Torus, vertices));
    EXPECT_EQ(torus.vertexCount, 2401);
    EXPECT_EQ(torus.indexCount, 13824);
    ASSERT_NE(torus.vertices, nullptr);
    ASSERT_NE(torus.indices, nullptr);
    EXPECT_EQ(ReadFile("Error Log.txt"), "");
}

TEST_F(TorusTest, ListedVertices) {
    ASSERT_NE(torus.vertices, nullptr);
    const TorusVertex* v = torus.vertices;

    // Both angles are zero at vertex 0, so the values are exact and compared by bits; 5.5 is the
    // ring radius 4 plus the tube radius 1.5.
    EXPECT_TRUE(SameBits(v[0].position, Vec3(5.5f, 0, 0)));
    EXPECT_EQ(Bits(v[0].s), Bits(0.0f));
    EXPECT_EQ(Bits(v[0].t), Bits(0.0f));
    EXPECT_TRUE(SameBits(v[0].sTangent, Vec3(0, 0, -1)));
    EXPECT_TRUE(SameBits(v[0].tTangent, Vec3(0, -1, 0)));
    EXPECT_TRUE(SameBits(v[0].normal, Vec3(1, 0, 0)));

    // Vertex 12 is a quarter turn around the tube. A tolerance of 1e-15 is far below a float's
    // step near 1, so nonzero components must match exactly, while a zero may keep the roughly
    // 6e-17 that a double cosine of 90 degrees leaves.
    ExpectNear(v[12].position, Vec3(4, 1.5f, 0), 1e-15, 12);
    EXPECT_EQ(v[12].t, 0.25f);
    ExpectNear(v[12].tTangent, Vec3(1, 0, 0), 1e-15, 12);
    ExpectNear(v[12].normal, Vec3(0, 1, 0), 1e-15, 12);

    ExpectNear(v[24].position, Vec3(2.5f, 0, 0), 1e-15, 24);
    EXPECT_EQ(v[24].t, 0.5f);
    ExpectNear(v[24].tTangent, Vec3(0, 1, 0), 1e-15, 24);
    ExpectNear(v[24].normal, Vec3(-1, 0, 0), 1e-15, 24);

    EXPECT_EQ(Bits(v[49].s), Bits(float(1.0 / 24)));
    EXPECT_EQ(Bits(v[49].t), Bits(0.0f));

    // 588 = 49 * 12 is a quarter turn around the ring, which leads towards negative z.
    ExpectNear(v[588].position, Vec3(0, 0, -5.5f), 1e-15, 588);
    EXPECT_EQ(v[588].position.z, -5.5f);
    EXPECT_EQ(v[588].s, 0.5f);
    ExpectNear(v[588].sTangent, Vec3(-1, 0, 0), 1e-15, 588);
    ExpectNear(v[588].normal, Vec3(0, 0, -1), 1e-15, 588);

    // The last ring repeats the first in position but has s = 2 instead of 0, so the seam needs
    // vertices of its own. The full turn is computed and may differ slightly, hence the wider
    // tolerance.
    EXPECT_EQ(v[2352].s, 2.0f);
    ExpectNear(v[2352].position, v[0].position, 1e-5, 2352);
    EXPECT_EQ(v[2400].s, 2.0f);
    EXPECT_EQ(v[2400].t, 1.0f);
}

TEST_F(TorusTest, TextureCoordinatesAreNearestFloats) {
    ASSERT_NE(torus.vertices, nullptr);
    for (int j = 0; j <= 48; ++j) {
        for (int k = 0; k <= 48; ++k) {
            const TorusVertex& v = torus.vertices[49 * j + k];
            // The quotient is formed in doubles and rounded once; adding up a float step instead
            // would drift away from these bits.
            ASSERT_EQ(Bits(v.s), Bits(float(j / 24.0))) << j << ", " << k;
            ASSERT_EQ(Bits(v.t), Bits(float(k / 48.0))) << j << ", " << k;
        }
    }
    const float quarters[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int q = 0; q < 5; ++q)
        EXPECT_EQ(torus.vertices[12 * q].t, quarters[q]);
}

TEST_F(TorusTest, GeometryFollowsTheClosedForm) {
    ASSERT_NE(torus.vertices, nullptr);
    for (int j = 0; j <= 48; ++j) {
        // 48 steps of 7.5 degrees make a full turn.
        double b = 7.5 * j * pi / 180;
        for (int k = 0; k <= 48; ++k) {
            double a = 7.5 * k * pi / 180;
            int i = 49 * j + k;
            const TorusVertex& v = torus.vertices[i];
            double r = 4 + 1.5 * std::cos(a);
            // 5e-6 is about ten float steps at the largest coordinate, 5.5; the unit vectors below
            // get a tighter limit.
            ExpectNear(
                v.position,
                Vec3(float(r * std::cos(b)), float(1.5 * std::sin(a)), float(-r * std::sin(b))),
                5e-6, i);
            ExpectNear(v.sTangent, Vec3(float(-std::sin(b)), 0, float(-std::cos(b))), 1e-6, i);
            ExpectNear(v.tTangent,
                       Vec3(float(std::sin(a) * std::cos(b)), float(-std::cos(a)),
                            float(-std::sin(a) * std::sin(b))),
                       1e-6, i);
            ExpectNear(v.normal,
                       Vec3(float(std::cos(a) * std::cos(b)), float(std::sin(a)),
                            float(-std::cos(a) * std::sin(b))),
                       1e-6, i);
            // Stops at the first bad vertex, since one mistake in the build could otherwise be
            // reported for all 2401.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST_F(TorusTest, FrameIsOrthonormalWithNormalTTangentCrossSTangent) {
    ASSERT_NE(torus.vertices, nullptr);
    for (int i = 0; i < torus.vertexCount; ++i) {
        const TorusVertex& v = torus.vertices[i];
        EXPECT_NEAR(Dot(v.sTangent, v.sTangent), 1, 1e-6) << i;
        EXPECT_NEAR(Dot(v.tTangent, v.tTangent), 1, 1e-6) << i;
        EXPECT_NEAR(Dot(v.normal, v.normal), 1, 1e-6) << i;
        EXPECT_NEAR(Dot(v.sTangent, v.tTangent), 0, 1e-6) << i;
        EXPECT_NEAR(Dot(v.sTangent, v.normal), 0, 1e-6) << i;
        EXPECT_NEAR(Dot(v.tTangent, v.normal), 0, 1e-6) << i;
        // The dot products cannot tell a left-handed frame from a right-handed one, but this can:
        // at vertex 0, (0, -1, 0) cross (0, 0, -1) is (1, 0, 0).
        ExpectNear(CrossD(v.tTangent, v.sTangent), v.normal, 1e-6, i);
        // The normal points away from the tube's centre circle.
        Vec3 centre(v.position.x, 0, v.position.z);
        // Moves the vertex's projection onto the ring of radius 4. The projection is at least 2.5
        // long, so the division is defined. At vertex 24, (2.5, 0, 0) gives the centre (4, 0, 0),
        // and the offset (-1.5, 0, 0) along the normal (-1, 0, 0) is 1.5.
        centre = centre.Scale(float(4.0 / std::sqrt(Dot(centre, centre))));
        EXPECT_GT(Dot(v.position.Subtract(centre), v.normal), 1.49) << i;
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST_F(TorusTest, IndexListEndsAndRange) {
    ASSERT_NE(torus.indices, nullptr);
    // Each grid cell gives two triangles, (0, 49, 1) and (1, 49, 50) for the first, so 48 * 48
    // cells give 13824 indices. The cells advance around the tube first.
    const uint32_t begin[] = {0, 49, 1, 1, 49, 50, 1, 50, 2, 2, 50, 51};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(torus.indices[i], begin[i]) << i;
    const uint32_t end[] = {2350, 2399, 2351, 2351, 2399, 2400};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(torus.indices[13824 - 6 + i], end[i]) << i;
    // An index above 2400 would read past the vertex array; reaching both ends shows that the
    // first and last vertices are used.
    uint32_t smallest = torus.indices[0], largest = torus.indices[0];
    for (int i = 0; i < torus.indexCount; ++i) {
        if (torus.indices[i] < smallest)
            smallest = torus.indices[i];
        if (torus.indices[i] > largest)
            largest = torus.indices[i];
    }
    EXPECT_EQ(smallest, 0u);
    EXPECT_EQ(largest, 2400u);
}

TEST_F(TorusTest, EveryTriangleIsCounterClockwiseFromOutside) {
    ASSERT_NE(torus.indices, nullptr);
    ASSERT_NE(torus.vertices, nullptr);
    for (int i = 0; i < torus.indexCount; i += 3) {
        const TorusVertex& a = torus.vertices[torus.indices[i]];
        const TorusVertex& b = torus.vertices[torus.indices[i + 1]];
        const TorusVertex& c = torus.vertices[torus.indices[i + 2]];
        // For corners that run counter-clockwise seen from outside, this product points outwards.
        // Triangle 0 has edges towards -z and +y, which give +x, as its normals do.
        Vec3 face = CrossD(b.position.Subtract(a.position), c.position.Subtract(a.position));
        double area = std::sqrt(Dot(face, face));
        // Rules out triangles collapsed to a line or point, and keeps the division below away from
        // zero.
        ASSERT_GT(area, 1e-3) << "triangle " << i / 3;
        Vec3 normals = a.normal.Add(b.normal).Add(c.normal);
        // Agreement, not just the sign: the face normal is within a few degrees of the vertex
        // normals.
        double cosine = Dot(face, normals) / (area * std::sqrt(Dot(normals, normals)));
        ASSERT_GT(cosine, 0.99) << "triangle " << i / 3;
    }
}

TEST_F(TorusTest, RebuildKeepsTheSameMesh) {
    ASSERT_NE(torus.vertices, nullptr);
    // Copied by value, so the comparison holds whether or not Build replaces the array.
    TorusVertex before = torus.vertices[1234];
    EXPECT_TRUE(torus.Build());
    EXPECT_EQ(torus.vertexCount, 2401);
    EXPECT_EQ(torus.indexCount, 13824);
    ASSERT_NE(torus.vertices, nullptr);
    EXPECT_TRUE(SameBits(torus.vertices[1234].normal, before.normal));
    EXPECT_TRUE(SameBits(torus.vertices[1234].position, before.position));
}

} // namespace
