#include "demo/lights.h"

namespace {

struct LightTableRow {
    float colour[3];
    Vec3 centre;
    Vec3 axis;
    Vec3 startOffset;
    float phase;
    float speed;
    float radius;
};

// Red round (4, 0, 0) in the XY plane; blue in the XZ plane; yellow in the XY plane the other
// way round; green in the YZ plane.
const LightTableRow lightTable[lightCount] = {
    {{1, 0, 0}, Vec3(4, 0, 0), Vec3(0, 0, 1), Vec3(4, 0, 0), 0, 120, 6},
    {{0, 0, 1}, Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(8, 0, 0), 60, 120, 10},
    {{1, 1, 0}, Vec3(0, 0, 0), Vec3(0, 0, -1), Vec3(7.5f, 0, 0), 120, 60, 7},
    {{0, 1, 0}, Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 7, 0), 180, 90, 6},
};

}  // namespace

void FillLightTable() {
    for (int i = 0; i < lightCount; ++i) {
        const LightTableRow& row = lightTable[i];
        Light& light = lights[i];
        for (int c = 0; c < 3; ++c) light.colour[c] = row.colour[c];
        light.centre = row.centre;
        light.axis = row.axis;
        light.startOffset = row.startOffset;
        light.phase = row.phase;
        light.speed = row.speed;
        light.radius = row.radius;
    }
}

void AnimateLights(float elapsedMs) {
    // Animation time in units of 800 ms, held as a float like the clock reading it comes from.
    const float time = float(double(elapsedMs) / 800.0);
    for (int i = 0; i < lightCount; ++i) {
        Light& light = lights[i];
        // The phase is added before the speed scales it; the angle goes on in double.
        const double angle = (double(light.phase) + double(time)) * double(light.speed);
        light.position = light.centre.Add(light.startOffset.RotatedAboutAxis(angle, light.axis));
    }
}
