#include "demo/renderer.h"

#include "demo/keys.h"
#include "demo/program_objects.h"
#include "demo/vertex_program_loader.h"
#include "geometry/matrix4.h"
#include "geometry/normalization_cube_map.h"
#include "glext/entry_points.h"
#include "platform/error_log.h"

#include <cstdint>

namespace {

// A picture that failed to load still gets its texture, made from what the reader left in the
// record. Pixels are handed over only when the record holds them (then they match its size);
// without pixels the GL is given a null pointer, which allocates without reading, and only for
// a size the GL can hold: a record that describes a size it cannot, or none, is not uploaded.
bool SizeIsSane(GLint width, GLint height) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return width >= 1 && height >= 1 && width <= maxSize && height <= maxSize;
}

// The TGA readers store rows back to back, while the GL reads rows padded to 4 bytes: for a
// row whose length is no multiple of 4 that would read past the end of the block, so such a
// picture is read with rows packed. BMP rows are stored padded, just as the GL reads them.
void Upload2D(const Image& image, bool rowsPaddedToFour) {
    if (image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu)
        return;
    const GLint width = GLint(image.width);
    const GLint height = GLint(image.height);
    if (image.pixels == nullptr && !SizeIsSane(width, height))
        return;
    const std::uint64_t bytesPerPixel = image.format == GL_RGBA ? 4 : 3;
    const bool packed = !rowsPaddedToFour && (bytesPerPixel * image.width) % 4 != 0;
    if (packed)
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, image.format, GL_UNSIGNED_BYTE,
                 image.pixels);
    if (packed)
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Only the first stored row is used; the picture's height is not.
void Upload1D(const Image& image) {
    if (image.width > 0x7FFFFFFFu)
        return;
    const GLint width = GLint(image.width);
    if (image.pixels == nullptr && !SizeIsSane(width, 1))
        return;
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, width, 0, image.format, GL_UNSIGNED_BYTE,
                 image.pixels);
}

void SetFiltersAndWrap(GLenum target, GLint wrap) {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    if (target != GL_TEXTURE_1D)
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

void MakePictureTexture2D(Image& image, const char* path, GLuint& name, GLint wrap,
                          bool rowsPaddedToFour) {
    image.Load(path);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    Upload2D(image, rowsPaddedToFour);
    SetFiltersAndWrap(GL_TEXTURE_2D, wrap);
}

bool TorusIsBuilt() {
    return torus.vertices != nullptr && torus.indices != nullptr;
}

void SetUpVertexArrays() {
    const GLsizei stride = GLsizei(sizeof(TorusVertex));
    const TorusVertex* vertices = torus.vertices;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &vertices[0].position);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, &vertices[0].normal);

    // Unit 0 is the client-active unit here: (s, t).
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].s);

    glActiveTextureARB(GL_TEXTURE1_ARB);
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, stride, &vertices[0].sTangent);

    glActiveTextureARB(GL_TEXTURE2_ARB);
    glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, stride, &vertices[0].tTangent);

    glActiveTextureARB(GL_TEXTURE0_ARB);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);

    // Locked for the whole run: the torus never changes.
    glLockArraysEXT(0, torus.vertexCount);
}

// attenuation x clamped N.L x light colour:
//   spare0 = tex0 + tex1 (the squared distance over the squared radius),
//   spare1 = expand(normal map) . expand(cube map),
//   final  = (1 - min(1, spare0)) x max(0, spare1) x constant colour 0.
void SetUpCombiners() {
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);

    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB,
                      GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV,
                      GL_RGB);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE1_ARB,
                      GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV,
                      GL_RGB);
    glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE,
                       GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);

    glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE2_ARB,
                      GL_EXPAND_NORMAL_NV, GL_RGB);
    glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE3_ARB,
                      GL_EXPAND_NORMAL_NV, GL_RGB);
    glCombinerOutputNV(GL_COMBINER1_NV, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE,
                       GL_NONE, GL_TRUE, GL_FALSE, GL_FALSE);

    glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV,
                           GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
}

void DrawLightingPass(const Light& light) {
    const GLfloat colour[4] = {light.colour[0], light.colour[1], light.colour[2], 0.0f};
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, colour);
    const Vec3& p = light.position;
    glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 8, p.x, p.y, p.z, 1.0f);

    // The light's sphere onto the unit cube [0,1]^3.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.5f);
    glScalef(0.5f, 0.5f, 0.5f);
    const float inverseRadius = 1.0f / light.radius;
    glScalef(inverseRadius, inverseRadius, inverseRadius);
    glTranslatef(-p.x, -p.y, -p.z);
    glMatrixMode(GL_MODELVIEW);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atten2dTexture);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, atten1dTexture);
    glActiveTextureARB(GL_TEXTURE2_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, normalMapTexture);
    glActiveTextureARB(GL_TEXTURE3_ARB);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, normalizationCubeMap);
    glActiveTextureARB(GL_TEXTURE0_ARB);

    // Without a mesh there is nothing to draw (and no array to give the GL).
    if (TorusIsBuilt()) {
        glDrawElements(GL_TRIANGLES, torus.indexCount, GL_UNSIGNED_INT, torus.indices);
    }
}

void DrawWireSpheres() {
    if (quadric == nullptr)
        return;
    for (int i = 0; i < lightCount; ++i) {
        if (!enabled[i])
            continue;
        const Light& light = lights[i];
        glPushMatrix();
        glTranslatef(light.position.x, light.position.y, light.position.z);
        glColor3f(light.colour[0], light.colour[1], light.colour[2]);
        gluSphere(quadric, light.radius, 24, 12);
        glPopMatrix();
    }
}

// Camera-facing squares of side 1, depth-tested, the sprite modulated by the light's colour.
void DrawLightSprites() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, lightTexture);
    glEnable(GL_TEXTURE_2D);

    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.elements);
    const Vec3 right(m.elements[0], m.elements[4], m.elements[8]);
    const Vec3 up(m.elements[1], m.elements[5], m.elements[9]);
    const Vec3 corner00 = right.Add(up).Scale(-0.5f);
    const Vec3 corner10 = right.Subtract(up).Scale(0.5f);
    const Vec3 corner11 = right.Add(up).Scale(0.5f);
    const Vec3 corner01 = right.Subtract(up).Scale(-0.5f);

    for (int i = 0; i < lightCount; ++i) {
        if (!enabled[i])
            continue;
        const Light& light = lights[i];
        glPushMatrix();
        glTranslatef(light.position.x, light.position.y, light.position.z);
        glColor3f(light.colour[0], light.colour[1], light.colour[2]);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3fv(&corner00.x);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3fv(&corner10.x);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3fv(&corner11.x);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3fv(&corner01.x);
        glEnd();
        glPopMatrix();
    }
    glPopAttrib();
}

} // namespace

void SetUpTextures() {
    MakePictureTexture2D(atten2dImage, "atten2d.tga", atten2dTexture, GL_CLAMP_TO_EDGE, false);

    atten1dImage.Load("atten1d.tga");
    glGenTextures(1, &atten1dTexture);
    glBindTexture(GL_TEXTURE_1D, atten1dTexture);
    Upload1D(atten1dImage);
    SetFiltersAndWrap(GL_TEXTURE_1D, GL_CLAMP_TO_EDGE);

    MakePictureTexture2D(normalMapImage, "normal map.bmp", normalMapTexture, GL_REPEAT, true);
    MakePictureTexture2D(lightImage, "light.tga", lightTexture, GL_CLAMP_TO_EDGE, false);

    glGenTextures(1, &normalizationCubeMap);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, normalizationCubeMap);
    BuildNormalizationCubeMap();
    SetFiltersAndWrap(GL_TEXTURE_CUBE_MAP_ARB, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

bool InitGLState() {
    const GLsizei width = window.width;
    const GLsizei height = window.height == 0 ? 1 : window.height;
    glViewport(0, 0, width, height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, GLdouble(width) / GLdouble(height), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    // A torus that could not be built was reported only before the log was emptied; say it
    // again here, and leave the arrays unset rather than point the GL at nothing.
    if (TorusIsBuilt()) {
        SetUpVertexArrays();
    } else {
        errorLog.WriteError("The torus mesh could not be built; it is not drawn");
    }

    SetUpCombiners();

    glGenProgramsNV(1, &vertexProgram);
    glBindProgramNV(GL_VERTEX_PROGRAM_NV, vertexProgram);
    LoadVertexProgramFile("vertex program.txt", vertexProgram);

    glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW_PROJECTION_NV, GL_IDENTITY_NV);
    glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_TEXTURE0_ARB, GL_IDENTITY_NV);
    return true;
}

void DrawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    gluLookAt(0.0, 10.0, 10.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

    glEnable(GL_REGISTER_COMBINERS_NV);
    glEnable(GL_VERTEX_PROGRAM_NV);
    glBindProgramNV(GL_VERTEX_PROGRAM_NV, vertexProgram);
    glBlendFunc(GL_ONE, GL_ONE);

    // The first pass lays the frame down; every later one adds to it.
    for (int i = 0; i < lightCount; ++i) {
        if (i > 0)
            glEnable(GL_BLEND);
        if (!enabled[i])
            continue;
        DrawLightingPass(lights[i]);
    }

    // Combiners, program, blending and the texture targets go off again; unit 0 is active.
    glPopAttrib();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    if (wireSpheres)
        DrawWireSpheres();
    DrawLightSprites();

    frameRateCounter.Tick();
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    window.BeginOverlayText();
    window.PrintText(0, 28, "FPS: %.2f", double(frameRateCounter.fps));
    window.EndOverlayText();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    if (window.keys[screenshotKey]) {
        window.CaptureScreenshot();
        window.keys[screenshotKey] = false;
    }

    window.Present();
    window.LogGLErrors();

    // Escape's flag stays set: holding it ends the run after this frame.
    if (window.keys[quitKey])
        PostQuitMessage(0);
}
