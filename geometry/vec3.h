// Three consecutive floats: positions, directions, tangents and normals. The layout is handed to
// GL calls that take a pointer to three floats, and records of Vec3 serve as GL vertex arrays.
#ifndef LUMIVANE_GEOMETRY_VEC3_H
#define LUMIVANE_GEOMETRY_VEC3_H

class Vec3 {
  public:
    Vec3() = default;
    Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    // Arithmetic is done in double precision on the float inputs; each result component is
    // rounded to float once.
    Vec3 Add(const Vec3& other) const;
    Vec3 Subtract(const Vec3& other) const;
    Vec3 Scale(float factor) const;
    // Right-handed: (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    Vec3 Cross(const Vec3& other) const;

    // Rescales to unit length; a vector whose rounded length is exactly 1 or 0 is left alone.
    void Normalize();
    Vec3 Normalized() const;

    // Right-handed rotations by an angle in degrees; an angle equal to 0 returns an exact copy.
    Vec3 RotatedAboutY(double angle) const;
    Vec3 RotatedAboutZ(double angle) const;
    // The axis may have any length (a zero axis scales the vector by the angle's cosine).
    Vec3 RotatedAboutAxis(double angle, const Vec3& axis) const;

    // The normalised vector with each component v mapped to 0.5 v + 0.5, ready for colour bytes.
    Vec3 PackedToUnitRange() const;
    void PackToUnitRange();

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

static_assert(sizeof(Vec3) == 12, "Vec3 must be three consecutive floats");

#endif
