// The program-wide entry points of the extensions, one pointer per function, null until the
// extension's initialiser has found the extension and fetched them. The lists give every
// function of each extension in the order its initialiser fetches them.
#ifndef LUMIVANE_GLEXT_ENTRY_POINTS_H
#define LUMIVANE_GLEXT_ENTRY_POINTS_H

#include "glext/gl_extensions.h"

// Each list takes the name of a two-argument macro and applies it to one row per function, so
// declaration, definition, using-declaration and fetch come from the same rows and cannot drift
// apart. With the declaring macro below, the first row becomes extern PFNGLACTIVETEXTUREARBPROC
// glActiveTextureARB;. Nothing stands between the rows, so the applied macro must bring its own
// semicolon. The type has to be the right one for the name, because the fetch casts the address to
// it and the compiler cannot check the match. A row that is followed by another needs its closing
// backslash.
#define LUMIVANE_MULTITEXTURE_ENTRY_POINTS(X)                                                      \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)                                               \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB)                                   \
    X(PFNGLMULTITEXCOORD1DARBPROC, glMultiTexCoord1dARB)                                           \
    X(PFNGLMULTITEXCOORD1DVARBPROC, glMultiTexCoord1dvARB)                                         \
    X(PFNGLMULTITEXCOORD1FARBPROC, glMultiTexCoord1fARB)                                           \
    X(PFNGLMULTITEXCOORD1FVARBPROC, glMultiTexCoord1fvARB)                                         \
    X(PFNGLMULTITEXCOORD1IARBPROC, glMultiTexCoord1iARB)                                           \
    X(PFNGLMULTITEXCOORD1IVARBPROC, glMultiTexCoord1ivARB)                                         \
    X(PFNGLMULTITEXCOORD1SARBPROC, glMultiTexCoord1sARB)                                           \
    X(PFNGLMULTITEXCOORD1SVARBPROC, glMultiTexCoord1svARB)                                         \
    X(PFNGLMULTITEXCOORD2DARBPROC, glMultiTexCoord2dARB)                                           \
    X(PFNGLMULTITEXCOORD2DVARBPROC, glMultiTexCoord2dvARB)                                         \
    X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)                                           \
    X(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fvARB)                                         \
    X(PFNGLMULTITEXCOORD2IARBPROC, glMultiTexCoord2iARB)                                           \
    X(PFNGLMULTITEXCOORD2IVARBPROC, glMultiTexCoord2ivARB)                                         \
    X(PFNGLMULTITEXCOORD2SARBPROC, glMultiTexCoord2sARB)                                           \
    X(PFNGLMULTITEXCOORD2SVARBPROC, glMultiTexCoord2svARB)                                         \
    X(PFNGLMULTITEXCOORD3DARBPROC, glMultiTexCoord3dARB)                                           \
    X(PFNGLMULTITEXCOORD3DVARBPROC, glMultiTexCoord3dvARB)                                         \
    X(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3fARB)                                           \
    X(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fvARB)                                         \
    X(PFNGLMULTITEXCOORD3IARBPROC, glMultiTexCoord3iARB)                                           \
    X(PFNGLMULTITEXCOORD3IVARBPROC, glMultiTexCoord3ivARB)                                         \
    X(PFNGLMULTITEXCOORD3SARBPROC, glMultiTexCoord3sARB)                                           \
    X(PFNGLMULTITEXCOORD3SVARBPROC, glMultiTexCoord3svARB)                                         \
    X(PFNGLMULTITEXCOORD4DARBPROC, glMultiTexCoord4dARB)                                           \
    X(PFNGLMULTITEXCOORD4DVARBPROC, glMultiTexCoord4dvARB)                                         \
    X(PFNGLMULTITEXCOORD4FARBPROC, glMultiTexCoord4fARB)                                           \
    X(PFNGLMULTITEXCOORD4FVARBPROC, glMultiTexCoord4fvARB)                                         \
    X(PFNGLMULTITEXCOORD4IARBPROC, glMultiTexCoord4iARB)                                           \
    X(PFNGLMULTITEXCOORD4IVARBPROC, glMultiTexCoord4ivARB)                                         \
    X(PFNGLMULTITEXCOORD4SARBPROC, glMultiTexCoord4sARB)                                           \
    X(PFNGLMULTITEXCOORD4SVARBPROC, glMultiTexCoord4svARB)

// The two functions work as a pair: glLockArraysEXT names a range of vertices whose array data
// must stay unchanged until glUnlockArraysEXT. A function added to a list is declared, defined and
// fetched with no further edit, provided its pointer type exists in glext/gl_extensions.h.
#define LUMIVANE_COMPILED_VERTEX_ARRAY_ENTRY_POINTS(X)                                             \
    X(PFNGLLOCKARRAYSEXTPROC, glLockArraysEXT)                                                     \
    X(PFNGLUNLOCKARRAYSEXTPROC, glUnlockArraysEXT)

// The first seven rows set combiner state and the last six read it back. In the parameter calls,
// fv and iv take a pointer while f and i take a single value. The spelling of a name counts as
// much as its type, since the fetch turns the name into the string it looks up: a misspelt row
// still compiles on its own, and the lookup then yields null at run time.
#define LUMIVANE_REGISTER_COMBINERS_ENTRY_POINTS(X)                                                \
    X(PFNGLCOMBINERPARAMETERFVNVPROC, glCombinerParameterfvNV)                                     \
    X(PFNGLCOMBINERPARAMETERIVNVPROC, glCombinerParameterivNV)                                     \
    X(PFNGLCOMBINERPARAMETERFNVPROC, glCombinerParameterfNV)                                       \
    X(PFNGLCOMBINERPARAMETERINVPROC, glCombinerParameteriNV)                                       \
    X(PFNGLCOMBINERINPUTNVPROC, glCombinerInputNV)                                                 \
    X(PFNGLCOMBINEROUTPUTNVPROC, glCombinerOutputNV)                                               \
    X(PFNGLFINALCOMBINERINPUTNVPROC, glFinalCombinerInputNV)                                       \
    X(PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC, glGetCombinerInputParameterfvNV)                     \
    X(PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC, glGetCombinerInputParameterivNV)                     \
    X(PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC, glGetCombinerOutputParameterfvNV)                   \
    X(PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC, glGetCombinerOutputParameterivNV)                   \
    X(PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC, glGetFinalCombinerInputParameterfvNV)           \
    X(PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC, glGetFinalCombinerInputParameterivNV)

// The rows run from program management and queries, through the program parameters and matrix
// tracking, to the vertex attributes. In an attribute name the digit is the number of components,
// the letters s, f, d and ub give the type, and a final v means that the values are read through a
// pointer. The plural glVertexAttribs forms set several consecutive attributes in one call. Bytes
// occur only with four components. The order of the rows decides nothing but the order of the
// fetches, and no fetch depends on an earlier one.
#define LUMIVANE_VERTEX_PROGRAM_ENTRY_POINTS(X)                                                    \
    X(PFNGLBINDPROGRAMNVPROC, glBindProgramNV)                                                     \
    X(PFNGLDELETEPROGRAMSNVPROC, glDeleteProgramsNV)                                               \
    X(PFNGLEXECUTEPROGRAMNVPROC, glExecuteProgramNV)                                               \
    X(PFNGLGENPROGRAMSNVPROC, glGenProgramsNV)                                                     \
    X(PFNGLAREPROGRAMSRESIDENTNVPROC, glAreProgramsResidentNV)                                     \
    X(PFNGLREQUESTRESIDENTPROGRAMSNVPROC, glRequestResidentProgramsNV)                             \
    X(PFNGLGETPROGRAMPARAMETERFVNVPROC, glGetProgramParameterfvNV)                                 \
    X(PFNGLGETPROGRAMPARAMETERDVNVPROC, glGetProgramParameterdvNV)                                 \
    X(PFNGLGETPROGRAMIVNVPROC, glGetProgramivNV)                                                   \
    X(PFNGLGETPROGRAMSTRINGNVPROC, glGetProgramStringNV)                                           \
    X(PFNGLGETTRACKMATRIXIVNVPROC, glGetTrackMatrixivNV)                                           \
    X(PFNGLGETVERTEXATTRIBDVNVPROC, glGetVertexAttribdvNV)                                         \
    X(PFNGLGETVERTEXATTRIBFVNVPROC, glGetVertexAttribfvNV)                                         \
    X(PFNGLGETVERTEXATTRIBIVNVPROC, glGetVertexAttribivNV)                                         \
    X(PFNGLGETVERTEXATTRIBPOINTERVNVPROC, glGetVertexAttribPointervNV)                             \
    X(PFNGLISPROGRAMNVPROC, glIsProgramNV)                                                         \
    X(PFNGLLOADPROGRAMNVPROC, glLoadProgramNV)                                                     \
    X(PFNGLPROGRAMPARAMETER4FNVPROC, glProgramParameter4fNV)                                       \
    X(PFNGLPROGRAMPARAMETER4DNVPROC, glProgramParameter4dNV)                                       \
    X(PFNGLPROGRAMPARAMETER4FVNVPROC, glProgramParameter4fvNV)                                     \
    X(PFNGLPROGRAMPARAMETER4DVNVPROC, glProgramParameter4dvNV)                                     \
    X(PFNGLPROGRAMPARAMETERS4FVNVPROC, glProgramParameters4fvNV)                                   \
    X(PFNGLPROGRAMPARAMETERS4DVNVPROC, glProgramParameters4dvNV)                                   \
    X(PFNGLTRACKMATRIXNVPROC, glTrackMatrixNV)                                                     \
    X(PFNGLVERTEXATTRIBPOINTERNVPROC, glVertexAttribPointerNV)                                     \
    X(PFNGLVERTEXATTRIB1SNVPROC, glVertexAttrib1sNV)                                               \
    X(PFNGLVERTEXATTRIB1FNVPROC, glVertexAttrib1fNV)                                               \
    X(PFNGLVERTEXATTRIB1DNVPROC, glVertexAttrib1dNV)                                               \
    X(PFNGLVERTEXATTRIB2SNVPROC, glVertexAttrib2sNV)                                               \
    X(PFNGLVERTEXATTRIB2FNVPROC, glVertexAttrib2fNV)                                               \
    X(PFNGLVERTEXATTRIB2DNVPROC, glVertexAttrib2dNV)                                               \
    X(PFNGLVERTEXATTRIB3SNVPROC, glVertexAttrib3sNV)                                               \
    X(PFNGLVERTEXATTRIB3FNVPROC, glVertexAttrib3fNV)                                               \
    X(PFNGLVERTEXATTRIB3DNVPROC, glVertexAttrib3dNV)                                               \
    X(PFNGLVERTEXATTRIB4SNVPROC, glVertexAttrib4sNV)                                               \
    X(PFNGLVERTEXATTRIB4FNVPROC, glVertexAttrib4fNV)                                               \
    X(PFNGLVERTEXATTRIB4DNVPROC, glVertexAttrib4dNV)                                               \
    X(PFNGLVERTEXATTRIB4UBNVPROC, glVertexAttrib4ubNV)                                             \
    X(PFNGLVERTEXATTRIB1SVNVPROC, glVertexAttrib1svNV)                                             \
    X(PFNGLVERTEXATTRIB1FVNVPROC, glVertexAttrib1fvNV)                                             \
    X(PFNGLVERTEXATTRIB1DVNVPROC, glVertexAttrib1dvNV)                                             \
    X(PFNGLVERTEXATTRIB2SVNVPROC, glVertexAttrib2svNV)                                             \
    X(PFNGLVERTEXATTRIB2FVNVPROC, glVertexAttrib2fvNV)                                             \
    X(PFNGLVERTEXATTRIB2DVNVPROC, glVertexAttrib2dvNV)                                             \
    X(PFNGLVERTEXATTRIB3SVNVPROC, glVertexAttrib3svNV)                                             \
    X(PFNGLVERTEXATTRIB3FVNVPROC, glVertexAttrib3fvNV)                                             \
    X(PFNGLVERTEXATTRIB3DVNVPROC, glVertexAttrib3dvNV)                                             \
    X(PFNGLVERTEXATTRIB4SVNVPROC, glVertexAttrib4svNV)                                             \
    X(PFNGLVERTEXATTRIB4FVNVPROC, glVertexAttrib4fvNV)                                             \
    X(PFNGLVERTEXATTRIB4DVNVPROC, glVertexAttrib4dvNV)                                             \
    X(PFNGLVERTEXATTRIB4UBVNVPROC, glVertexAttrib4ubvNV)                                           \
    X(PFNGLVERTEXATTRIBS1SVNVPROC, glVertexAttribs1svNV)                                           \
    X(PFNGLVERTEXATTRIBS1FVNVPROC, glVertexAttribs1fvNV)                                           \
    X(PFNGLVERTEXATTRIBS1DVNVPROC, glVertexAttribs1dvNV)                                           \
    X(PFNGLVERTEXATTRIBS2SVNVPROC, glVertexAttribs2svNV)                                           \
    X(PFNGLVERTEXATTRIBS2FVNVPROC, glVertexAttribs2fvNV)                                           \
    X(PFNGLVERTEXATTRIBS2DVNVPROC, glVertexAttribs2dvNV)                                           \
    X(PFNGLVERTEXATTRIBS3SVNVPROC, glVertexAttribs3svNV)                                           \
    X(PFNGLVERTEXATTRIBS3FVNVPROC, glVertexAttribs3fvNV)                                           \
    X(PFNGLVERTEXATTRIBS3DVNVPROC, glVertexAttribs3dvNV)                                           \
    X(PFNGLVERTEXATTRIBS4SVNVPROC, glVertexAttribs4svNV)                                           \
    X(PFNGLVERTEXATTRIBS4FVNVPROC, glVertexAttribs4fvNV)                                           \
    X(PFNGLVERTEXATTRIBS4DVNVPROC, glVertexAttribs4dvNV)                                           \
    X(PFNGLVERTEXATTRIBS4UBVNVPROC, glVertexAttribs4ubvNV)

// Joins the four lists for the places that need every pointer whatever its extension: the two
// expansions below and the definitions in glext/entry_points.cpp. The initialisers use the
// separate lists instead, so an absent extension leaves just its own pointers null. Texture edge
// clamping has no list because it adds no function. A new list must be joined here too, or its
// fetch would name undeclared pointers. A function name may appear in one list only, since a
// second row would define the same pointer twice. X passes through unexpanded, because a
// function-like macro name without parentheses is not replaced.
#define LUMIVANE_ALL_ENTRY_POINTS(X)                                                               \
    LUMIVANE_MULTITEXTURE_ENTRY_POINTS(X)                                                          \
    LUMIVANE_COMPILED_VERTEX_ARRAY_ENTRY_POINTS(X)                                                 \
    LUMIVANE_REGISTER_COMBINERS_ENTRY_POINTS(X)                                                    \
    LUMIVANE_VERTEX_PROGRAM_ENTRY_POINTS(X)

// The pointers live in a namespace of their own, so that their link names never meet the
// functions of the same names that a GL library may export; the program still calls them by
// their plain names.
namespace glext {
// The extern makes this a declaration without storage. glext/entry_points.cpp expands the same
// list with an initialiser, so the program holds one copy of each pointer, and an address fetched
// in one source file is seen in the others. Without extern, each source that includes this header
// would define its own set and the link would fail on the duplicates.
#define LUMIVANE_DECLARE_ENTRY_POINT(type, name) extern type name;
// Yields one line per row, such as extern PFNGLLOCKARRAYSEXTPROC glLockArraysEXT;. The pointer
// types must be known by this point, which is why glext/gl_extensions.h is included above. The
// helper macro is undefined straight afterwards, so that its name does not spread into the files
// that include this header.
LUMIVANE_ALL_ENTRY_POINTS(LUMIVANE_DECLARE_ENTRY_POINT)
#undef LUMIVANE_DECLARE_ENTRY_POINT
} // namespace glext

// A using-declaration makes a second name for the same object, not a second pointer: an
// initialiser that assigns to the plain name writes glext::name. The type goes unused here but
// stays a parameter because the rows pass two arguments. A header that declares a global function
// of the same name in the same source file would clash with this line when compiling, which the
// separate namespace does not prevent.
#define LUMIVANE_USE_ENTRY_POINT(type, name) using glext::name;
// From here on glLockArraysEXT(0, 24) reads like an ordinary GL call but goes through the pointer.
// It may therefore be made only after the initialiser of its extension has returned true, since
// before that the pointer is null. The plain names are visible in each file that includes this
// header.
LUMIVANE_ALL_ENTRY_POINTS(LUMIVANE_USE_ENTRY_POINT)
#undef LUMIVANE_USE_ENTRY_POINT

#endif
