// The four point lights: colour, orbit and attenuation radius, animated once per frame.
#ifndef LUMIVANE_DEMO_LIGHTS_H
#define LUMIVANE_DEMO_LIGHTS_H

#include "demo/light_table.h"
#include "geometry/vec3.h"

// Eighteen floats; the vectors start at zero, the other fields as static storage leaves them.
class Light {
  public:
    float colour[3];
    Vec3 centre;
    Vec3 axis;        // orbit axis, any length
    Vec3 startOffset; // offset from the centre at angle 0
    float phase;      // added to the animation time before scaling
    float speed;      // degrees per unit of animation time
    Vec3 position;    // written by AnimateLights
    float radius;     // attenuation radius in world units
};

static_assert(sizeof(Light) == 18 * sizeof(float), "Light is eighteen floats");

const int lightCount = lightTableRows;

// Program-wide, defined with the other program-wide objects (demo/program_objects.cpp).
extern Light lights[lightCount];
// Light 0 is always on; the keys 1 to 3 switch the others.
extern bool enabled[lightCount];

// Writes the fixed table of the four lights (positions are left to the animation).
void FillLightTable();

// Moves every light, enabled or not, to where it stands elapsedMs after the animation started.
void AnimateLights(float elapsedMs);

#endif
