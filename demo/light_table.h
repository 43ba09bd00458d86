// The fixed values of the four lights. Data only: the program and the native frame benchmark
// both compile it, so the two draw the same scene.
#ifndef LUMIVANE_DEMO_LIGHT_TABLE_H
#define LUMIVANE_DEMO_LIGHT_TABLE_H

#include "geometry/vec3.h"

struct LightTableRow {
    float colour[3];
    Vec3 centre;
    Vec3 axis;        // orbit axis, any length
    Vec3 startOffset; // offset from the centre at angle 0
    float phase;      // added to the animation time before scaling
    float speed;      // degrees per unit of animation time
    float radius;     // attenuation radius in world units
};

const int lightTableRows = 4;

extern const LightTableRow lightTable[lightTableRows];

#endif
