// The lit torus: one interleaved vertex array with its tangent frame and a triangle list.
#ifndef LUMIVANE_GEOMETRY_TORUS_H
#define LUMIVANE_GEOMETRY_TORUS_H

#include <cstddef>
#include <cstdint>

#include "geometry/vec3.h"

// The record the renderer hands to the GL as interleaved vertex arrays, stride 56 bytes.
class TorusVertex {
  public:
    Vec3 position;
    float s = 0.0f; // around the centre circle, 0 to 2
    float t = 0.0f; // around the tube, 0 to 1
    Vec3 sTangent;  // the way s increases
    Vec3 tTangent;  // the way t decreases
    Vec3 normal;    // outward, tTangent x sTangent
};

static_assert(sizeof(TorusVertex) == 56, "TorusVertex is fourteen consecutive floats");
static_assert(offsetof(TorusVertex, position) == 0, "TorusVertex layout");
static_assert(offsetof(TorusVertex, s) == 12, "TorusVertex layout");
static_assert(offsetof(TorusVertex, t) == 16, "TorusVertex layout");
static_assert(offsetof(TorusVertex, sTangent) == 20, "TorusVertex layout");
static_assert(offsetof(TorusVertex, tTangent) == 32, "TorusVertex layout");
static_assert(offsetof(TorusVertex, normal) == 44, "TorusVertex layout");

class Torus {
  public:
    // Builds the mesh; a failure is in the log and leaves the failed array null.
    Torus();
    ~Torus();
    Torus(const Torus&) = delete;
    Torus& operator=(const Torus&) = delete;

    // Allocates and fills both arrays; false (logged) when an allocation fails.
    bool Build();

    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    uint32_t* indices = nullptr;
    TorusVertex* vertices = nullptr;

  private:
    void Release();
};

#endif
