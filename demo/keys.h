// The virtual-key codes of the keys the demo answers to.
#ifndef LUMIVANE_DEMO_KEYS_H
#define LUMIVANE_DEMO_KEYS_H

const int quitKey = 0x1B;       // Escape
const int screenshotKey = 0x70; // F1
const int wireSphereKey = 0x20; // space
// Keys 1, 2 and 3 switch lights 1, 2 and 3.
const int firstLightKey = 0x31;

#endif
