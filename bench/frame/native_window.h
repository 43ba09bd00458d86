// A plain Xlib window with a GLX context, for drawing the scene with no port in the way.
#ifndef LUMIVANE_BENCH_FRAME_NATIVE_WINDOW_H
#define LUMIVANE_BENCH_FRAME_NATIVE_WINDOW_H

namespace bench {

// Opens the display, a double-buffered RGBA window of this client size with a depth buffer,
// and makes its context current. False, with the reason on standard error, on failure.
bool OpenNativeWindow(int width, int height, const char* caption);
// Takes every queued event without waiting, as the program's message pump does.
void PumpNativeEvents();
void PresentNativeWindow();
// Display lists for the character codes 32 to 127 of the program's font, rendered with
// FreeType as the program's own lists are (native_font.cpp); the name of the list of code
// 32, or 0 when no font is found.
unsigned BuildNativeFont();
// The host GL's entry point of that name, or null.
void* NativeProcAddress(const char* name);

} // namespace bench

#endif
