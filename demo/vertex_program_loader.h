// Reads a GL_NV_vertex_program text file whole and hands it to the driver.
#ifndef LUMIVANE_DEMO_VERTEX_PROGRAM_LOADER_H
#define LUMIVANE_DEMO_VERTEX_PROGRAM_LOADER_H

#include <windows.h>

#include <GL/gl.h>

// programName must already be generated and bound to GL_VERTEX_PROGRAM_NV. True when the
// driver accepted the program; a program error is logged with the driver's byte position,
// a file that cannot be read is reported on standard output only.
bool LoadVertexProgramFile(const char* path, GLuint programName);

#endif
