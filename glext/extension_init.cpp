/*
 * Turns the names in the entry-point lists into callable pointers, one extension at a time. Each
 * initialiser searches the current context's extension string; if the name is missing it logs an
 * error and returns false, leaving its flag and pointers as they were. Otherwise it sets the flag,
 * logs success and fetches its own list, so no initialiser relies on another having run.
 */
#include "glext/extension_init.h"

#include "glext/entry_points.h"
#include "glext/extension_search.h"
#include "platform/error_log.h"

// These start false, so an extension whose initialiser has not run reads as unsupported.
bool multitextureSupported = false;
bool compiledVertexArraySupported = false;
bool textureEdgeClampSupported = false;
bool registerCombinersSupported = false;
bool vertexProgramSupported = false;

namespace {

// The platform hands out a generic function pointer; each entry point has its own type. Going
// through the plain void(void) function type keeps the conversion free of a cast-type warning.
template <typename Pointer> void Fetch(Pointer& pointer, const char* name) {
    // The platform looks the name up for the current GL context and gives null for one it does not
    // know; that null is stored like an address.
    pointer = reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// For glLockArraysEXT this gives Fetch(glLockArraysEXT, "glLockArraysEXT");, so variable and
// looked-up string cannot differ.
#define LUMIVANE_FETCH_ENTRY_POINT(type, name) Fetch(name, #name);

} // namespace

bool InitMultitextureExt() {
    if (!IsExtensionSupported("GL_ARB_multitexture")) {
        errorLog.WriteError("ARB_multitexture unsupported!");
        return false;
    }
    multitextureSupported = true;
    errorLog.WriteSuccess("ARB_multitexture supported!");
    LUMIVANE_MULTITEXTURE_ENTRY_POINTS(LUMIVANE_FETCH_ENTRY_POINT)
    return true;
}

bool InitCompiledVertexArrayExt() {
    if (!IsExtensionSupported("GL_EXT_compiled_vertex_array")) {
        errorLog.WriteError("EXT_compiled_vertex_array unsupported!");
        return false;
    }
    compiledVertexArraySupported = true;
    errorLog.WriteSuccess("EXT_compiled_vertex_array supported!");
    LUMIVANE_COMPILED_VERTEX_ARRAY_ENTRY_POINTS(LUMIVANE_FETCH_ENTRY_POINT)
    return true;
}

bool InitTextureEdgeClampExt() {
    // Only a wrap mode: nothing to fetch.
    if (!IsExtensionSupported("GL_EXT_texture_edge_clamp")) {
        errorLog.WriteError("EXT_texture_edge_clamp unsupported!");
        return false;
    }
    textureEdgeClampSupported = true;
    errorLog.WriteSuccess("EXT_texture_edge_clamp supported!");
    return true;
}

bool InitRegisterCombinersExt() {
    if (!IsExtensionSupported("GL_NV_register_combiners")) {
        errorLog.WriteError("NV_register_combiners unsupported!");
        return false;
    }
    registerCombinersSupported = true;
    errorLog.WriteSuccess("NV_register_combiners supported!");
    LUMIVANE_REGISTER_COMBINERS_ENTRY_POINTS(LUMIVANE_FETCH_ENTRY_POINT)
    return true;
}

bool InitVertexProgramExt() {
    if (!IsExtensionSupported("GL_NV_vertex_program")) {
        errorLog.WriteError("NV_vertex_program unsupported!");
        return false;
    }
    vertexProgramSupported = true;
    errorLog.WriteSuccess("NV_vertex_program supported!");
    LUMIVANE_VERTEX_PROGRAM_ENTRY_POINTS(LUMIVANE_FETCH_ENTRY_POINT)
    return true;
}
