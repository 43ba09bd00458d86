#include "geometry/normalization_cube_map.h"

#include <windows.h>
// After windows.h, which the Windows gl.h needs first.
#include <GL/gl.h>

#include <cstddef>
#include <new>

#include "geometry/vec3.h"
#include "glext/gl_extensions.h"
#include "platform/error_log.h"

namespace {

const int faceSize = 32;
const float halfFace = 16.0f;
const size_t texelBytes = 3;
const size_t bufferSize = size_t(faceSize) * faceSize * texelBytes;

// Offset of texel centre n from the middle of the face, -15.5 to 15.5.
float Offset(int n) {
    return float(n) + 0.5f - halfFace;
}

// The direction of texel (row i, column j) of a face, before normalisation.
Vec3 Direction(GLenum face, int i, int j) {
    float ai = Offset(i);
    float aj = Offset(j);
    switch (face) {
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB:
        return Vec3(halfFace, -ai, -aj);
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB:
        return Vec3(-halfFace, -ai, aj);
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB:
        return Vec3(aj, halfFace, ai);
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB:
        return Vec3(aj, -halfFace, -ai);
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB:
        return Vec3(aj, -ai, halfFace);
    default:
        return Vec3(-aj, -ai, -halfFace); // negative Z
    }
}

// Truncated, not rounded: a packed component is below 1, so the byte never reaches 255.
GLubyte ToByte(float v) {
    return GLubyte(double(v) * 255.0);
}

} // namespace

bool BuildNormalizationCubeMap() {
    GLubyte* buffer = new (std::nothrow) GLubyte[bufferSize];
    if (buffer == nullptr) {
        errorLog.WriteError("Unable to allocate memory for texture data for cube map");
        return false;
    }

    const GLenum faces[] = {
        GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
        GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB,
        GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB,
    };
    for (GLenum face : faces) {
        GLubyte* texel = buffer;
        for (int i = 0; i < faceSize; ++i) {
            for (int j = 0; j < faceSize; ++j) {
                Vec3 d = Direction(face, i, j);
                d.Normalize();
                d.PackToUnitRange();
                *texel++ = ToByte(d.x);
                *texel++ = ToByte(d.y);
                *texel++ = ToByte(d.z);
            }
        }
        // Rows of 96 bytes suit the default unpack alignment of 4.
        glTexImage2D(face, 0, GL_RGBA8, faceSize, faceSize, 0, GL_RGB, GL_UNSIGNED_BYTE, buffer);
    }

    delete[] buffer;
    return true;
}
