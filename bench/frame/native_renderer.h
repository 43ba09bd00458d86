// The demonstration's scene drawn straight on the host GL: the same torus, pictures, cube map,
// matrices, lights, sprites and frame-rate text, with the per-pixel lighting of each pass done
// by hand-written ARB vertex and fragment programs instead of the emulated NV extensions.
#ifndef LUMIVANE_BENCH_FRAME_NATIVE_RENDERER_H
#define LUMIVANE_BENCH_FRAME_NATIVE_RENDERER_H

namespace bench {

// Textures, GL state, programs and light table, with the window's context current. Lights
// 0 .. lights-1 are on. fontBase is the list of character code 32 (0: no text). A program
// text given replaces the hand-written one (null: the hand-written one); such a vertex
// program finds the light's position in local parameter 8 as well as in env parameter 8,
// as the port's translation expects, and a fragment program the colour in local 0.
bool InitNativeScene(int width, int height, int lights, unsigned fontBase,
                     const char* vertexProgramText, const char* fragmentProgramText);
// Animates the lights from the clock started at the end of InitNativeScene.
void UpdateNativeScene();
// Everything the program's DrawScene draws, up to but not including the buffer swap.
void DrawNativeScene();

} // namespace bench

#endif
