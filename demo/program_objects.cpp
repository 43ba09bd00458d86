#include "demo/program_objects.h"

// Construction follows the order of these definitions, destruction the reverse: the timer is
// started first, then the lights are constructed and the torus built; at exit the torus arrays
// go first, then the pictures' pixels. The log (platform/error_log.cpp) has no constructor
// work, so it is usable from the first of these, and its destructor only closes a stream that
// no call leaves open, so lines written from any destructor here still reach the file.
Timer animationTimer;
FrameRateCounter frameRateCounter;
RenderWindow window;

Image atten2dImage;
Image atten1dImage;
Image normalMapImage;
Image lightImage;

Light lights[lightCount];
bool enabled[lightCount] = {true, true, true, true};

Torus torus;

bool wireSpheres = false;

GLuint atten2dTexture = 0;
GLuint atten1dTexture = 0;
GLuint normalMapTexture = 0;
GLuint lightTexture = 0;
GLuint normalizationCubeMap = 0;
GLuint vertexProgram = 0;
GLUquadric* quadric = nullptr;
