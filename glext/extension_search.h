// Whole-token search of the GL extension string.
#ifndef LUMIVANE_GLEXT_EXTENSION_SEARCH_H
#define LUMIVANE_GLEXT_EXTENSION_SEARCH_H

// True when name is one of the space-separated tokens of extensions. A token that merely
// begins with name (GL_NV_vertex_program1_1 for GL_NV_vertex_program) does not count.
// A null list holds no token.
bool IsExtensionInString(const char* extensions, const char* name);

// The same search in the extension string of the current GL context.
bool IsExtensionSupported(const char* name);

#endif
