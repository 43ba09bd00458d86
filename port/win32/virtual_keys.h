// Windows virtual-key codes for X key symbols.
#ifndef LUMIVANE_PORT_WIN32_VIRTUAL_KEYS_H
#define LUMIVANE_PORT_WIN32_VIRTUAL_KEYS_H

#include <X11/Xlib.h>

namespace port {

// The virtual-key code of a key symbol, or 0 for a key Windows has no code for.
int VirtualKeyFromKeysym(KeySym keysym);

// The key symbols whose keys make up a virtual key (both Shift keys for VK_SHIFT, ...).
// Writes at most `capacity` symbols and returns how many it wrote.
int KeysymsOfVirtualKey(int virtualKey, KeySym* keysyms, int capacity);

// True for the keys that Windows marks "extended" in bit 24 of a key message.
bool IsExtendedKey(KeySym keysym);

} // namespace port

#endif
