// The demonstration's start-up, per-frame update and shutdown.
#ifndef LUMIVANE_DEMO_DEMO_H
#define LUMIVANE_DEMO_DEMO_H

// Window, extensions, texture units, textures, lights, quadric, timer; false (logged) when
// the window, an extension or the texture units are missing.
bool InitDemo();

// Mouse poll, light animation, the keys 1, 2, 3 and space.
void UpdateScene();

// Tears the window and its GL context down.
void ShutdownDemo();

#endif
