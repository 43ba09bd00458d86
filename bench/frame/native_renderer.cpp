/*
 * Draws a torus lit per pixel by up to four moving lights, then a camera-facing sprite at each
 * enabled light and a frame-rate line, using two ARB programs alongside fixed-function GL.
 * InitNativeScene must succeed first: it resolves the extension entry points, copies the light
 * table, uploads the textures, sets the lasting GL state and loads the programs. Each frame then
 * calls UpdateNativeScene, which places the lights, before DrawNativeScene, which reads those
 * positions. All state is held in file-level variables, so there is one scene per process and its
 * calls belong on the thread that owns the context. The drawing steps lean on each other's matrix
 * mode and active texture unit, so their order matters.
 */
#include "bench/frame/native_renderer.h"

// The picture record's types come from <windows.h>, which must precede the GL headers.
#include <windows.h>
#ifdef _WIN32
#include <mmsystem.h>
#endif

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench/frame/native_window.h"
#include "demo/light_table.h"
#include "geometry/normalization_cube_map.h"
#include "geometry/torus.h"
#include "geometry/vec3.h"
#include "image/image.h"

namespace bench {
namespace {

// Built during static initialisation, as the program builds its own.
Torus torus;

// One light's table values plus its current place. After InitNativeScene only position changes;
// the orbit is recomputed from the other fields each frame, so they must stay as loaded.
struct NativeLight {
    float colour[3];
    Vec3 centre;
    Vec3 axis;
    Vec3 startOffset;
    float phase;
    float speed;
    // Written by UpdateNativeScene and read by both the lighting passes and the sprites, which
    // keeps each sprite at the point its light shines from.
    Vec3 position;
    float radius;
};

// The program's lights, filled from its own table.
NativeLight lights[lightTableRows];
// Indexed like lights. A disabled light is skipped by both the lighting passes and the sprites,
// though it goes on moving.
bool enabled[4] = {true, true, true, true};

GLuint atten2d = 0, atten1d = 0, normalMap = 0, sprite = 0, cubeMap = 0;
GLuint vertexProgram = 0, fragmentProgram = 0;
// True when the caller supplied the vertex program; each pass then also writes the light's
// position to that program's local parameter 8.
bool localLightPosition = false;
// An overlayList of 0 means the overlay's set-up has not been recorded yet; the first
// DrawFrameRateText call records it.
GLuint fontBase = 0, overlayList = 0;
int windowWidth = 0, windowHeight = 0;
long long startMs = 0;
// Start of the current frame-rate interval, with fpsFrames counting the frames drawn since then.
// The shown fps stays at 0 until the first interval of at least a second has ended.
long long fpsLastMs = 0;
int fpsFrames = 0;
float fps = 0.0f;

// These stay null until InitNativeScene resolves them, so no function that calls through them may
// run before that.
PFNGLACTIVETEXTUREARBPROC ActiveTexture = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
PFNGLLOCKARRAYSEXTPROC LockArrays = nullptr;
PFNGLGENPROGRAMSARBPROC GenPrograms = nullptr;
PFNGLBINDPROGRAMARBPROC BindProgram = nullptr;
PFNGLPROGRAMSTRINGARBPROC ProgramString = nullptr;
PFNGLPROGRAMENVPARAMETER4FARBPROC ProgramEnvParameter = nullptr;
PFNGLPROGRAMLOCALPARAMETER4FARBPROC ProgramLocalParameter = nullptr;

// texcoord0.xy and texcoord1.x: the position in the light's unit cube (texture matrix 0);
// texcoord2: (s, t); texcoord3: the vector to the light in the tangent frame.
const char kVertexProgram[] = "!!ARBvp1.0\n"
                              "PARAM mvp[4] = { state.matrix.mvp };\n"
                              "PARAM lightSpace[4] = { state.matrix.texture[0] };\n"
                              "PARAM light = program.env[8];\n"
                              "ATTRIB position = vertex.position;\n"
                              "TEMP cube, toLight;\n"
                              "DP4 result.position.x, mvp[0], position;\n"
                              "DP4 result.position.y, mvp[1], position;\n"
                              "DP4 result.position.z, mvp[2], position;\n"
                              "DP4 result.position.w, mvp[3], position;\n"
                              "DP4 cube.x, lightSpace[0], position;\n"
                              "DP4 cube.y, lightSpace[1], position;\n"
                              "DP4 cube.z, lightSpace[2], position;\n"
                              "MOV result.texcoord[0].xy, cube;\n"
                              "MOV result.texcoord[1].x, cube.z;\n"
                              "MOV result.texcoord[2], vertex.texcoord[0];\n"
                              "SUB toLight, light, position;\n"
                              "DP3 result.texcoord[3].x, vertex.texcoord[1], toLight;\n"
                              "DP3 result.texcoord[3].y, vertex.texcoord[2], toLight;\n"
                              "DP3 result.texcoord[3].z, vertex.normal, toLight;\n"
                              "END\n";

// (1 - sat(atten2d + atten1d)) * max(0, expand(N) . expand(L)) * colour.
const char kFragmentProgram[] = "!!ARBfp1.0\n"
                                "PARAM colour = program.local[0];\n"
                                "PARAM k = { 2, -1, 1, 0 };\n"
                                "TEMP a, b, n, l, lit;\n"
                                "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
                                "TEX b, fragment.texcoord[1], texture[1], 1D;\n"
                                "TEX n, fragment.texcoord[2], texture[2], 2D;\n"
                                "TEX l, fragment.texcoord[3], texture[3], CUBE;\n"
                                "ADD_SAT a, a, b;\n"
                                "MAD n, n, k.x, k.y;\n"
                                "MAD l, l, k.x, k.y;\n"
                                "DP3_SAT lit, n, l;\n"
                                "MUL lit, lit, colour;\n"
                                "SUB a, k.z, a;\n"
                                "MUL result.color, a, lit;\n"
                                "END\n";

// The program's own clock: on Windows winmm's, which it loads for that.
long long NowMs() {
#ifdef _WIN32
    return static_cast<long long>(timeGetTime());
#else
    // The steady clock's epoch is arbitrary, so only differences between two readings mean
    // anything, and that is how the callers use them.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

// T is deduced from the pointer passed in, so the cast always matches the variable's declared
// type. False lets InitNativeScene stop at the first missing entry point.
template <typename T> bool Resolve(T* out, const char* name) {
    *out = reinterpret_cast<T>(NativeProcAddress(name));
    if (*out == nullptr)
        std::fprintf(stderr, "native: the host lacks %s\n", name);
    return *out != nullptr;
}

// Creates a program object, leaves it bound to target and hands it the text. The caller must have
// resolved the program entry points already.
bool LoadProgram(GLenum target, GLuint* name, const char* text) {
    GenPrograms(1, name);
    BindProgram(target, *name);
    ProgramString(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)),
                  text);
    // GL reports an error position of -1 when it accepts the text; any other value is the offset
    // in the text where loading failed.
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position != -1) {
        std::fprintf(stderr, "native: program error at %d: %s\n", position,
                     reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)));
        return false;
    }
    return true;
}

void Texture2D(GLuint* name, const char* file, GLint wrap) {
    Image image;
    image.Load(file);
    glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    // GL copies the pixels during this call, so the local image need not outlive the function.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                 static_cast<GLsizei>(image.height), 0, image.format, GL_UNSIGNED_BYTE,
                 image.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minification filter needs mipmaps. Only level 0 is uploaded, so without a plain
    // linear filter the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void SetUpTextures() {
    Texture2D(&atten2d, "atten2d.tga", GL_CLAMP_TO_EDGE);
    {
        Image image;
        image.Load("atten1d.tga");
        glGenTextures(1, &atten1d);
        glBindTexture(GL_TEXTURE_1D, atten1d);
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, static_cast<GLsizei>(image.width), 0, image.format,
                     GL_UNSIGNED_BYTE, image.pixels);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Clamping makes a coordinate outside 0 to 1, which is a point beyond the light's radius,
        // take the picture's edge texel instead of wrapping round to the bright middle.
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    }
    // The normal map is the one picture that repeats, so that torus coordinates beyond 1 tile it.
    Texture2D(&normalMap, "normal map.bmp", GL_REPEAT);
    Texture2D(&sprite, "light.tga", GL_CLAMP_TO_EDGE);
    glGenTextures(1, &cubeMap);
    // The cube map must be bound before the build call, which uploads its faces to whichever cube
    // texture is bound.
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cubeMap);
    BuildNormalizationCubeMap();
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

void SetUpState() {
    // A height of 0 becomes 1 so that the aspect ratio below does not divide by zero.
    const int height = windowHeight == 0 ? 1 : windowHeight;
    glViewport(0, 0, windowWidth, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(windowWidth) / height, 1.0, 100.0);
    // Modelview is left as the current matrix mode, which DrawNativeScene relies on when it loads
    // the identity at the start of a frame.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    // The attributes are interleaved in client memory, and GL keeps these addresses, so the torus
    // arrays must stay in place for as long as frames are drawn.
    const GLsizei stride = sizeof(TorusVertex);
    const TorusVertex* v = torus.vertices;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &v->position);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, &v->normal);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, &v->s);
    // Units 1 and 2 carry the two tangent vectors, which the vertex program reads as
    // vertex.texcoord[1] and [2]; together with the normal they turn the light vector into the
    // tangent frame.
    ActiveTexture(GL_TEXTURE1_ARB);
    ClientActiveTexture(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, stride, &v->sTangent);
    ActiveTexture(GL_TEXTURE2_ARB);
    ClientActiveTexture(GL_TEXTURE2_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, stride, &v->tTangent);
    // Unit 0 is made active again because the later texture matrix and binding calls act on the
    // active unit.
    ActiveTexture(GL_TEXTURE0_ARB);
    ClientActiveTexture(GL_TEXTURE0_ARB);
    // Locking promises GL that the vertex data will not change, so it comes after every pointer is
    // set. Changing the vertices later would require unlocking first.
    LockArrays(0, torus.vertexCount);
}

// Draws the torus once per enabled light and sums the results. It leaves programs, blending and
// texture bindings changed, and relies on the caller's glPushAttrib and glPopAttrib to undo them.
void DrawLightingPasses() {
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    BindProgram(GL_VERTEX_PROGRAM_ARB, vertexProgram);
    BindProgram(GL_FRAGMENT_PROGRAM_ARB, fragmentProgram);
    glBlendFunc(GL_ONE, GL_ONE);
    for (int i = 0; i < 4; ++i) {
        // The first pass overwrites and later ones add to it. They redraw the same geometry at
        // equal depth, which passes only because the depth function is GL_LEQUAL.
        if (i > 0)
            glEnable(GL_BLEND);
        if (!enabled[i])
            continue;
        const NativeLight& light = lights[i];
        const Vec3& p = light.position;
        // Local parameters belong to the currently bound program, so the binds above must come
        // first. This colour is what kFragmentProgram reads as program.local[0].
        ProgramLocalParameter(GL_FRAGMENT_PROGRAM_ARB, 0, light.colour[0], light.colour[1],
                              light.colour[2], 0.0f);
        // Environment parameters are shared by all programs of the target; kVertexProgram reads
        // this one as program.env[8].
        ProgramEnvParameter(GL_VERTEX_PROGRAM_ARB, 8, p.x, p.y, p.z, 1.0f);
        if (localLightPosition)
            ProgramLocalParameter(GL_VERTEX_PROGRAM_ARB, 8, p.x, p.y, p.z, 1.0f);
        // Builds the map v to 0.5 + 0.5 * (v - p) / radius, applied from the last call to the
        // first. With radius 4, a vertex 2 units from the light along x gets 0.75, and one 4 units
        // away gets 1, the edge of the attenuation pictures.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0.5f);
        glScalef(0.5f, 0.5f, 0.5f);
        const float inverseRadius = 1.0f / light.radius;
        glScalef(inverseRadius, inverseRadius, inverseRadius);
        glTranslatef(-p.x, -p.y, -p.z);
        glMatrixMode(GL_MODELVIEW);
        // The unit order here must match the fragment program: texture[0] and [1] are the
        // attenuation pictures, [2] the normal map and [3] the cube map.
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, atten2d);
        ActiveTexture(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_1D);
        glBindTexture(GL_TEXTURE_1D, atten1d);
        ActiveTexture(GL_TEXTURE2_ARB);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, normalMap);
        ActiveTexture(GL_TEXTURE3_ARB);
        glEnable(GL_TEXTURE_CUBE_MAP_ARB);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cubeMap);
        // The next pass loads its texture matrix into the active unit, and the vertex program
        // reads unit 0's, so unit 0 must be selected again here.
        ActiveTexture(GL_TEXTURE0_ARB);
        glDrawElements(GL_TRIANGLES, torus.indexCount, GL_UNSIGNED_INT, torus.indices);
    }
}

// Draws a square of side 1 at each enabled light, turned to face the camera. The modelview matrix
// must still hold the view set by DrawNativeScene.
void DrawSprites() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, sprite);
    glEnable(GL_TEXTURE_2D);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // GL stores matrices by column, so elements 0, 4, 8 and 1, 5, 9 are the first two rows of the
    // view rotation: the camera's right and up directions in world space.
    const Vec3 right(m[0], m[4], m[8]);
    const Vec3 up(m[1], m[5], m[9]);
    // The corners run from lower left to lower right, upper right and upper left, in step with the
    // texture coordinates below. They are shared by all the sprites, as only the translation
    // differs.
    const Vec3 corner0 = right.Add(up).Scale(-0.5f);
    const Vec3 corner1 = right.Subtract(up).Scale(0.5f);
    const Vec3 corner2 = right.Add(up).Scale(0.5f);
    const Vec3 corner3 = right.Subtract(up).Scale(-0.5f);
    for (int i = 0; i < 4; ++i) {
        if (!enabled[i])
            continue;
        const NativeLight& light = lights[i];
        glPushMatrix();
        glTranslatef(light.position.x, light.position.y, light.position.z);
        glColor3f(light.colour[0], light.colour[1], light.colour[2]);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        // Passing the address of x relies on Vec3 holding x, y and z as consecutive floats.
        glVertex3fv(&corner0.x);
        glTexCoord2f(1, 0);
        glVertex3fv(&corner1.x);
        glTexCoord2f(1, 1);
        glVertex3fv(&corner2.x);
        glTexCoord2f(0, 1);
        glVertex3fv(&corner3.x);
        glEnd();
        glPopMatrix();
    }
    glPopAttrib();
}

// The program's overlay: its state set-up recorded once in a list, the text in one call.
void DrawFrameRateText() {
    const long long now = NowMs();
    ++fpsFrames;
    // The rate is an average over at least a second, divided by the time that really passed: 61
    // frames in 1017 ms give 59.98.
    if (now - fpsLastMs >= 1000) {
        fps = static_cast<float>(fpsFrames * 1000.0 / static_cast<double>(now - fpsLastMs));
        fpsLastMs = now;
        fpsFrames = 0;
    }
    // Set before glRasterPos2i, because GL fixes a bitmap's colour when the raster position is
    // set.
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    if (overlayList == 0) {
        overlayList = glGenLists(1);
        // GL_COMPILE only records the commands, so the list still has to be called below, in the
        // first frame too. The window size is recorded with it, so a change of size would need a
        // new list.
        glNewList(overlayList, GL_COMPILE);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // Offsets the base so that character codes index the font lists directly: 'F', code 70,
        // calls list fontBase + 38.
        glListBase(fontBase - 32);
        glPushMatrix();
        glLoadIdentity();
        // The list ends in projection mode with both matrices and the attributes still pushed; the
        // pops after the text undo them in reverse order and must stay matched to it.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, windowWidth, windowHeight, 0, -1, 1);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glBlendFunc(GL_ONE, GL_ONE);
        glEndList();
    }
    glCallList(overlayList);
    char text[256];
    const int length = std::snprintf(text, sizeof text, "FPS: %.2f", static_cast<double>(fps));
    // The projection has y running down from the top in pixels, so this puts the text's baseline
    // 28 pixels below the top edge.
    glRasterPos2i(0, 28);
    if (fontBase != 0 && length > 0)
        glCallLists(length, GL_UNSIGNED_BYTE, text);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // The pop brings back the blue that was current when the list pushed the attributes, so white
    // is set again for the next frame.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace

// Returns false as soon as a step fails, leaving what was created so far in place. Entry points
// are resolved before SetUpState and LoadProgram, which call through them.
bool InitNativeScene(int width, int height, int lightCount, unsigned font,
                     const char* vertexProgramText, const char* fragmentProgramText) {
    windowWidth = width;
    windowHeight = height;
    fontBase = font;
    if (torus.vertices == nullptr || torus.indices == nullptr) {
        std::fprintf(stderr, "native: the torus was not built\n");
        return false;
    }
    if (!Resolve(&ActiveTexture, "glActiveTextureARB") ||
        !Resolve(&ClientActiveTexture, "glClientActiveTextureARB") ||
        !Resolve(&LockArrays, "glLockArraysEXT") || !Resolve(&GenPrograms, "glGenProgramsARB") ||
        !Resolve(&BindProgram, "glBindProgramARB") ||
        !Resolve(&ProgramString, "glProgramStringARB") ||
        !Resolve(&ProgramEnvParameter, "glProgramEnvParameter4fARB") ||
        !Resolve(&ProgramLocalParameter, "glProgramLocalParameter4fARB"))
        return false;
    // A lightCount of 2 gives true, true, false, false.
    for (int i = 0; i < 4; ++i)
        enabled[i] = i < lightCount;
    for (int i = 0; i < lightTableRows; ++i) {
        const LightTableRow& row = lightTable[i];
        NativeLight& light = lights[i];
        std::memcpy(light.colour, row.colour, sizeof light.colour);
        light.centre = row.centre;
        light.axis = row.axis;
        light.startOffset = row.startOffset;
        light.phase = row.phase;
        light.speed = row.speed;
        light.radius = row.radius;
    }
    SetUpTextures();
    SetUpState();
    localLightPosition = vertexProgramText != nullptr;
    if (!LoadProgram(GL_VERTEX_PROGRAM_ARB, &vertexProgram,
                     vertexProgramText != nullptr ? vertexProgramText : kVertexProgram) ||
        !LoadProgram(GL_FRAGMENT_PROGRAM_ARB, &fragmentProgram,
                     fragmentProgramText != nullptr ? fragmentProgramText : kFragmentProgram))
        return false;
    // The clock starts last, so time spent loading neither moves the lights nor counts in the
    // first frame-rate interval.
    startMs = NowMs();
    fpsLastMs = startMs;
    return true;
}

void UpdateNativeScene() {
    // Time runs in units of 800 ms: after 1600 ms it is 2, so a light with phase 1 and speed 0.5
    // stands at angle 1.5.
    const float time = static_cast<float>(NowMs() - startMs) / 800.0f;
    for (NativeLight& light : lights) {
        const double angle = static_cast<double>((light.phase + time) * light.speed);
        // Each position is worked out afresh from the starting offset, not from the last frame's,
        // so rounding does not build up and the path does not depend on the frame rate.
        light.position = light.centre.Add(light.startOffset.RotatedAboutAxis(angle, light.axis));
    }
}

void DrawNativeScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // Saves the state the lighting passes change, so that the sprites and text are drawn by fixed
    // function with the programs off. Matrices are not part of it, so the view set next survives
    // the pop.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    gluLookAt(0, 10, 10, 0, 0, 0, 0, 1, 0);
    DrawLightingPasses();
    glPopAttrib();
    // The last light's texture matrix is still loaded in unit 0 and would distort the sprites'
    // texture coordinates, so it is reset before they are drawn.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    DrawSprites();
    DrawFrameRateText();
}

} // namespace bench
