/*
 * Does vector arithmetic on floats by widening the components to double, computing there and
 * rounding back to float at chosen points. The three rotations take degrees, share one sine and
 * cosine helper and return the vector untouched at angle zero. Packing a direction builds on
 * normalising, scaling and adding. Normalize and PackToUnitRange change the object itself; the
 * other operations return a new vector.
 */
#include "geometry/vec3.h"

#include <cmath>

namespace {

const double pi = 3.141592653589793;

// The angle's sine and cosine, each rounded to float as the rotations use them.
// The stores go through volatile: GCC 12's straight-line vectoriser at -O2 otherwise feeds
// sincos's doubles on unrounded, which changes the last bit of the rotations.
void SineAndCosine(double angle, float& sinA, float& cosA) {
    double radians = angle * pi / 180.0;
    volatile float s = float(std::sin(radians));
    volatile float c = float(std::cos(radians));
    sinA = s;
    cosA = c;
}

} // namespace

Vec3 Vec3::Add(const Vec3& other) const {
    return Vec3(float(double(x) + double(other.x)), float(double(y) + double(other.y)),
                float(double(z) + double(other.z)));
}

Vec3 Vec3::Subtract(const Vec3& other) const {
    return Vec3(float(double(x) - double(other.x)), float(double(y) - double(other.y)),
                float(double(z) - double(other.z)));
}

Vec3 Vec3::Scale(float factor) const {
    double f = factor;
    return Vec3(float(double(x) * f), float(double(y) * f), float(double(z) * f));
}

Vec3 Vec3::Cross(const Vec3& other) const {
    double ax = x, ay = y, az = z;
    double bx = other.x, by = other.y, bz = other.z;
    return Vec3(float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx));
}

void Vec3::Normalize() {
    // The squared length is rounded to float before the root, so components near 1e-30 give zero
    // and the vector stays as it is.
    float q = float(double(x) * double(x) + double(y) * double(y) + double(z) * double(z));
    float length = float(std::sqrt(double(q)));
    // Exactly unit vectors stay bit for bit as they are, and a zero vector is never divided.
    if (length == 1.0f || length == 0.0f)
        return;
    // One reciprocal, rounded to float, scales all three components: (3, 0, 4) has length 5 and is
    // multiplied by 0.2.
    double f = float(1.0 / double(length));
    x = float(double(x) * f);
    y = float(double(y) * f);
    z = float(double(z) * f);
}

Vec3 Vec3::Normalized() const {
    Vec3 copy = *this;
    copy.Normalize();
    return copy;
}

// A positive angle turns +X toward -Z: (1, 0, 0) at 90 degrees becomes about (0, 0, -1).
Vec3 Vec3::RotatedAboutY(double angle) const {
    if (angle == 0.0)
        return *this;
    float sinA, cosA;
    SineAndCosine(angle, sinA, cosA);
    double s = sinA, c = cosA;
    return Vec3(float(double(x) * c + double(z) * s), y, float(double(z) * c - double(x) * s));
}

// A positive angle turns +X toward +Y.
Vec3 Vec3::RotatedAboutZ(double angle) const {
    if (angle == 0.0)
        return *this;
    float sinA, cosA;
    SineAndCosine(angle, sinA, cosA);
    double s = sinA, c = cosA;
    return Vec3(float(double(x) * c - double(y) * s), float(double(x) * s + double(y) * c), z);
}

Vec3 Vec3::RotatedAboutAxis(double angle, const Vec3& axis) const {
    if (angle == 0.0)
        return *this;
    // The matrix below needs a unit axis, so callers may pass one of any length.
    Vec3 u = axis.Normalized();
    float sinA, cosA;
    SineAndCosine(angle, sinA, cosA);
    double s = sinA, c = cosA;
    double k = float(1.0 - c);
    double ux = u.x, uy = u.y, uz = u.z;

    // Right-handed rotation matrix, applied to a column vector: about +Z at 90 degrees, (4, 0, 0)
    // goes to about (0, 4, 0).
    float m[3][3];
    m[0][0] = float(ux * ux + (1.0 - ux * ux) * c);
    m[0][1] = float(ux * uy * k - uz * s);
    m[0][2] = float(ux * uz * k + uy * s);
    m[1][0] = float(ux * uy * k + uz * s);
    m[1][1] = float(uy * uy + (1.0 - uy * uy) * c);
    m[1][2] = float(uy * uz * k - ux * s);
    m[2][0] = float(ux * uz * k - uy * s);
    m[2][1] = float(uy * uz * k + ux * s);
    m[2][2] = float(uz * uz + (1.0 - uz * uz) * c);

    double vx = x, vy = y, vz = z;
    float result[3];
    for (int r = 0; r < 3; ++r) {
        result[r] = float(double(m[r][0]) * vx + double(m[r][1]) * vy + double(m[r][2]) * vz);
    }
    return Vec3(result[0], result[1], result[2]);
}

// Maps each unit component from -1..1 to 0..1; a zero vector becomes (0.5, 0.5, 0.5).
Vec3 Vec3::PackedToUnitRange() const {
    return Normalized().Scale(0.5f).Add(Vec3(0.5f, 0.5f, 0.5f));
}

void Vec3::PackToUnitRange() {
    *this = PackedToUnitRange();
}
