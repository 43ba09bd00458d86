#include "geometry/torus.h"

#include <new>

#include "platform/error_log.h"

namespace {

const double tubeRadius = 1.5;
const double centreRadius = 4.0;
const int steps = 48;           // 7.5 degrees around the tube and around the centre circle
const int ringSize = steps + 1; // the seam vertices repeat the first ones with s = 2 or t = 1

} // namespace

Torus::Torus() {
    Build();
}

Torus::~Torus() {
    Release();
}

void Torus::Release() {
    if (indices != nullptr) {
        delete[] indices;
        indices = nullptr;
    }
    if (vertices != nullptr) {
        delete[] vertices;
        vertices = nullptr;
    }
}

bool Torus::Build() {
    Release(); // a rebuild must not leak the arrays of an earlier one
    vertexCount = ringSize * ringSize;
    indexCount = steps * steps * 6;

    vertices = new (std::nothrow) TorusVertex[size_t(vertexCount)];
    if (vertices == nullptr) {
        errorLog.WriteError("Unable to allocate memory for torus vertices");
        return false;
    }
    indices = new (std::nothrow) uint32_t[size_t(indexCount)];
    if (indices == nullptr) {
        errorLog.WriteError("Unable to allocate memory for torus indices");
        return false;
    }

    // Ring 0 lies in the XY plane around (4, 0, 0); k = 0 is the outer equator.
    for (int k = 0; k < ringSize; ++k) {
        double a = double(k) * 360.0 / steps;
        TorusVertex& v = vertices[k];
        v.position = Vec3(float(tubeRadius), 0.0f, 0.0f)
                         .RotatedAboutZ(a)
                         .Add(Vec3(float(centreRadius), 0.0f, 0.0f));
        v.s = 0.0f;
        v.t = float(double(k) / steps);
        v.sTangent = Vec3(0.0f, 0.0f, -1.0f);
        v.tTangent = Vec3(0.0f, -1.0f, 0.0f).RotatedAboutZ(a);
        v.normal = v.tTangent.Cross(v.sTangent);
    }

    // Every other ring is ring 0 turned about Y, from +X toward -Z.
    for (int j = 1; j < ringSize; ++j) {
        double b = double(j) * 360.0 / steps;
        float s = float(2.0 * j / steps);
        for (int k = 0; k < ringSize; ++k) {
            const TorusVertex& from = vertices[k];
            TorusVertex& v = vertices[ringSize * j + k];
            v.position = from.position.RotatedAboutY(b);
            v.s = s;
            v.t = from.t;
            v.sTangent = from.sTangent.RotatedAboutY(b);
            v.tTangent = from.tTangent.RotatedAboutY(b);
            v.normal = from.normal.RotatedAboutY(b);
        }
    }

    // Two counter-clockwise triangles per quadrilateral, seen from outside.
    uint32_t* out = indices;
    for (int j = 0; j < steps; ++j) {
        for (int k = 0; k < steps; ++k) {
            uint32_t v00 = uint32_t(ringSize * j + k);
            uint32_t v10 = uint32_t(ringSize * (j + 1) + k);
            uint32_t v01 = v00 + 1;
            uint32_t v11 = v10 + 1;
            *out++ = v00;
            *out++ = v10;
            *out++ = v01;
            *out++ = v01;
            *out++ = v10;
            *out++ = v11;
        }
    }
    return true;
}
