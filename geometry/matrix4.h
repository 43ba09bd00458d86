// A 4 x 4 matrix as the GL stores it: element 4 * column + row.
#ifndef LUMIVANE_GEOMETRY_MATRIX4_H
#define LUMIVANE_GEOMETRY_MATRIX4_H

class Matrix4 {
  public:
    Matrix4() {
        for (int i = 0; i < 16; ++i)
            elements[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }

    float elements[16];
};

static_assert(sizeof(Matrix4) == 64, "Matrix4 must be sixteen consecutive floats");

#endif
