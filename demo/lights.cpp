#include "demo/lights.h"

void FillLightTable() {
    for (int i = 0; i < lightCount; ++i) {
        const LightTableRow& row = lightTable[i];
        Light& light = lights[i];
        for (int c = 0; c < 3; ++c)
            light.colour[c] = row.colour[c];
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
