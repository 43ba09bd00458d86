// The per-pixel attenuation renderer: its textures, its GL state and the drawing of a frame.
#ifndef LUMIVANE_DEMO_RENDERER_H
#define LUMIVANE_DEMO_RENDERER_H

// Loads the four pictures and makes the five textures (the cube map is generated).
void SetUpTextures();

// Viewport, projection, vertex arrays, combiners, the vertex program; always true.
bool InitGLState();

// One frame: a lighting pass per enabled light, wire spheres, sprites, the frame rate, the
// screenshot on F1, the swap, the GL error report, and the quit message on Escape.
void DrawScene();

#endif
