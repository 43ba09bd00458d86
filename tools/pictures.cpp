#include "pictures.h"

#include <algorithm>
#include <cmath>

namespace {

const int attenuationSize = 128;
const int normalMapSize = 256;
const int glowSize = 128;

std::uint8_t Byte(double unit) {
    return std::uint8_t(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

double Centred(int texel, int size) {
    return 2.0 * (texel + 0.5) / size - 1.0;
}

// The outermost texels hold 1 exactly. The maps are clamped to their edges, so whatever lies
// beyond the light's cube reads an edge texel: with it at 1 nothing there is lit.
bool IsEdge(int texel, int size) {
    return texel == 0 || texel == size - 1;
}

} // namespace

RgbPicture Attenuation2D() {
    RgbPicture picture(attenuationSize, attenuationSize);
    for (int y = 0; y < attenuationSize; ++y) {
        for (int x = 0; x < attenuationSize; ++x) {
            const double u = Centred(x, attenuationSize);
            const double v = Centred(y, attenuationSize);
            double value = std::min(1.0, u * u + v * v);
            if (IsEdge(x, attenuationSize) || IsEdge(y, attenuationSize))
                value = 1.0;
            const std::uint8_t b = Byte(value);
            picture.Set(x, y, b, b, b);
        }
    }
    return picture;
}

RgbPicture Attenuation1D() {
    RgbPicture picture(attenuationSize, 1);
    for (int x = 0; x < attenuationSize; ++x) {
        const double u = Centred(x, attenuationSize);
        const double value = IsEdge(x, attenuationSize) ? 1.0 : u * u;
        const std::uint8_t b = Byte(value);
        picture.Set(x, 0, b, b, b);
    }
    return picture;
}

RgbPicture BumpNormalMap() {
    // One tile spans s from 0 to 1 (half the ring, 4 pi units along the tube's centre
    // circle) and t from 0 to 1 (the whole tube, 3 pi units round): 8 by 6 cells are square.
    const double pi = 3.141592653589793;
    const int cellsAcross = 8;
    const int cellsDown = 6;
    const double cellWidth = 4.0 * pi / cellsAcross;
    const double cellHeight = 3.0 * pi / cellsDown;
    const double bumpRadius = 0.62;
    const double bumpHeight = 0.3;

    RgbPicture picture(normalMapSize, normalMapSize);
    for (int y = 0; y < normalMapSize; ++y) {
        for (int x = 0; x < normalMapSize; ++x) {
            // Position within the cell, in surface units, from the cell's middle.
            const double across = (x + 0.5) * cellsAcross / normalMapSize;
            const double down = (y + 0.5) * cellsDown / normalMapSize;
            const double u = (across - std::floor(across) - 0.5) * cellWidth;
            const double v = (down - std::floor(down) - 0.5) * cellHeight;
            // Height bumpHeight * (1 - r^2)^2 inside the bump's circle, flat outside.
            const double r2 = (u * u + v * v) / (bumpRadius * bumpRadius);
            double dhdu = 0.0;
            double dhdv = 0.0;
            if (r2 < 1.0) {
                const double k = -4.0 * bumpHeight * (1.0 - r2) / (bumpRadius * bumpRadius);
                dhdu = k * u;
                dhdv = k * v;
            }
            // u grows along the s-tangent, v along t, that is against the t-tangent.
            double nx = -dhdu;
            double ny = dhdv;
            double nz = 1.0;
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length;
            ny /= length;
            nz /= length;
            picture.Set(x, y, Byte(0.5 * nx + 0.5), Byte(0.5 * ny + 0.5), Byte(0.5 * nz + 0.5));
        }
    }
    return picture;
}

RgbPicture LightGlow() {
    RgbPicture picture(glowSize, glowSize);
    for (int y = 0; y < glowSize; ++y) {
        for (int x = 0; x < glowSize; ++x) {
            const double u = Centred(x, glowSize);
            const double v = Centred(y, glowSize);
            const double r2 = u * u + v * v;
            const double fall = r2 < 1.0 ? 1.0 - r2 : 0.0;
            const std::uint8_t b = Byte(fall * fall * fall);
            picture.Set(x, y, b, b, b);
        }
    }
    return picture;
}
