// The program-wide objects of the demonstration, each a single static instance. They are
// defined together in program_objects.cpp so that their order of construction (and so the
// reverse order of destruction) is the one written there.
#ifndef LUMIVANE_DEMO_PROGRAM_OBJECTS_H
#define LUMIVANE_DEMO_PROGRAM_OBJECTS_H

#include <windows.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "demo/lights.h"
#include "geometry/torus.h"
#include "image/image.h"
#include "platform/frame_rate_counter.h"
#include "platform/render_window.h"
#include "platform/timer.h"

extern Timer animationTimer;
extern FrameRateCounter frameRateCounter;
extern RenderWindow window;

extern Image atten2dImage;
extern Image atten1dImage;
extern Image normalMapImage;
extern Image lightImage;

extern Torus torus;

// The space bar's switch for the wire spheres of the lights' radii.
extern bool wireSpheres;

// GL names made at start-up; they live as long as the context.
extern GLuint atten2dTexture;
extern GLuint atten1dTexture;
extern GLuint normalMapTexture;
extern GLuint lightTexture;
extern GLuint normalizationCubeMap;
extern GLuint vertexProgram;
extern GLUquadric* quadric;

#endif
