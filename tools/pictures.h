// The four pictures the demonstration reads, drawn from their formulas.
#ifndef LUMIVANE_TOOLS_PICTURES_H
#define LUMIVANE_TOOLS_PICTURES_H

#include "picture_writers.h"

// (2s-1)^2 + (2t-1)^2, clamped to 1, at the texel centres; added to the 1D map it gives the
// squared distance from the light over the squared radius.
RgbPicture Attenuation2D();
// (2r-1)^2 at the texel centres, one row.
RgbPicture Attenuation1D();
// Rounded bumps in the torus's tangent frame: red along the s-tangent, green along the
// t-tangent (which points the way t decreases), blue along the normal.
RgbPicture BumpNormalMap();
// A soft round glow, white in the middle and black at and beyond the rim.
RgbPicture LightGlow();

#endif
