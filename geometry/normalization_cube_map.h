// The cube map whose texels hold, packed into bytes, the unit vector toward each texel centre.
#ifndef LUMIVANE_GEOMETRY_NORMALIZATION_CUBE_MAP_H
#define LUMIVANE_GEOMETRY_NORMALIZATION_CUBE_MAP_H

// Fills and uploads the six 32 x 32 faces of the cube-map texture bound to the active texture
// unit; false (logged) when the staging buffer cannot be allocated, and then nothing is uploaded.
bool BuildNormalizationCubeMap();

#endif
