// The five extensions the demo requires: one initialiser each, which looks for the extension,
// logs the outcome and fetches its entry points (glext/entry_points.h).
#ifndef LUMIVANE_GLEXT_EXTENSION_INIT_H
#define LUMIVANE_GLEXT_EXTENSION_INIT_H

// Set by the initialisers when the extension is found; never reset.
extern bool multitextureSupported;
extern bool compiledVertexArraySupported;
extern bool textureEdgeClampSupported;
extern bool registerCombinersSupported;
extern bool vertexProgramSupported;

// Each needs the GL context current and returns its flag.
bool InitMultitextureExt();
bool InitCompiledVertexArrayExt();
bool InitTextureEdgeClampExt();
bool InitRegisterCombinersExt();
bool InitVertexProgramExt();

#endif
