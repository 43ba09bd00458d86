// Every host entry point the emulation calls, each named once. The host tables, their
// lookups, the port's table of interposed names and the tests all expand these lists.
#ifndef LUMIVANE_NVGL_CALLS_H
#define LUMIVANE_NVGL_CALLS_H

// The core GL entry points the port interposes, one line each:
//  - how the host offers it: `sym`, by name from its GL library (GL 1.1, which every
//    opengl32.dll exports), or `proc`, only through its GetProcAddress;
//  - the port's definition: `gl`, under the GL's own name with C linkage, or `local`, reached
//    only through GetProcAddress (the program names its own pointer glActiveTextureARB, so the
//    port must not export that symbol);
//  - return type, name without "gl", parameter types.
#define NVGL_INTERPOSED_CALLS(X)                                                                   \
    X(sym, gl, void, Enable, (GLenum))                                                             \
    X(sym, gl, void, Disable, (GLenum))                                                            \
    X(sym, gl, GLboolean, IsEnabled, (GLenum))                                                     \
    X(sym, gl, void, EnableClientState, (GLenum))                                                  \
    X(sym, gl, void, DisableClientState, (GLenum))                                                 \
    X(sym, gl, void, GetBooleanv, (GLenum, GLboolean*))                                            \
    X(sym, gl, void, GetIntegerv, (GLenum, GLint*))                                                \
    X(sym, gl, void, GetFloatv, (GLenum, GLfloat*))                                                \
    X(sym, gl, void, GetDoublev, (GLenum, GLdouble*))                                              \
    X(sym, gl, void, GetPointerv, (GLenum, GLvoid**))                                              \
    X(sym, gl, GLenum, GetError, ())                                                               \
    X(sym, gl, const GLubyte*, GetString, (GLenum))                                                \
    X(sym, gl, void, PushAttrib, (GLbitfield))                                                     \
    X(sym, gl, void, PopAttrib, ())                                                                \
    X(sym, gl, void, PushClientAttrib, (GLbitfield))                                               \
    X(sym, gl, void, PopClientAttrib, ())                                                          \
    X(sym, gl, void, MatrixMode, (GLenum))                                                         \
    X(sym, gl, void, NewList, (GLuint, GLenum))                                                    \
    X(sym, gl, void, EndList, ())                                                                  \
    X(sym, gl, void, CallList, (GLuint))                                                           \
    X(sym, gl, void, CallLists, (GLsizei, GLenum, const GLvoid*))                                  \
    X(sym, gl, void, ListBase, (GLuint))                                                           \
    X(sym, gl, void, DeleteLists, (GLuint, GLsizei))                                               \
    X(sym, gl, void, Begin, (GLenum))                                                              \
    X(sym, gl, void, End, ())                                                                      \
    X(sym, gl, void, DrawArrays, (GLenum, GLint, GLsizei))                                         \
    X(sym, gl, void, DrawElements, (GLenum, GLsizei, GLenum, const GLvoid*))                       \
    X(proc, gl, void, DrawRangeElements, (GLenum, GLuint, GLuint, GLsizei, GLenum, const GLvoid*)) \
    X(sym, gl, void, Bitmap,                                                                       \
      (GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*))                      \
    X(sym, gl, void, DrawPixels, (GLsizei, GLsizei, GLenum, GLenum, const GLvoid*))                \
    X(sym, gl, void, CopyPixels, (GLint, GLint, GLsizei, GLsizei, GLenum))                         \
    X(sym, gl, void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*))        \
    X(sym, gl, void, Rectd, (GLdouble, GLdouble, GLdouble, GLdouble))                              \
    X(sym, gl, void, Rectf, (GLfloat, GLfloat, GLfloat, GLfloat))                                  \
    X(sym, gl, void, Recti, (GLint, GLint, GLint, GLint))                                          \
    X(sym, gl, void, Rects, (GLshort, GLshort, GLshort, GLshort))                                  \
    X(sym, gl, void, Rectdv, (const GLdouble*, const GLdouble*))                                   \
    X(sym, gl, void, Rectfv, (const GLfloat*, const GLfloat*))                                     \
    X(sym, gl, void, Rectiv, (const GLint*, const GLint*))                                         \
    X(sym, gl, void, Rectsv, (const GLshort*, const GLshort*))                                     \
    X(proc, gl, void, ActiveTexture, (GLenum))                                                     \
    X(proc, local, void, ActiveTextureARB, (GLenum))                                               \
    X(sym, gl, void, BindTexture, (GLenum, GLuint))                                                \
    X(sym, gl, void, DeleteTextures, (GLsizei, const GLuint*))                                     \
    X(sym, gl, void, TexImage1D,                                                                   \
      (GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const GLvoid*))                       \
    X(sym, gl, void, TexImage2D,                                                                   \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*))              \
    X(proc, gl, void, TexImage3D,                                                                  \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*))     \
    X(sym, gl, void, CopyTexImage1D, (GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLint))        \
    X(sym, gl, void, CopyTexImage2D,                                                               \
      (GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint))                              \
    X(sym, gl, void, TexSubImage1D,                                                                \
      (GLenum, GLint, GLint, GLsizei, GLenum, GLenum, const GLvoid*))                              \
    X(sym, gl, void, TexSubImage2D,                                                                \
      (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const GLvoid*))              \
    X(proc, gl, void, TexSubImage3D,                                                               \
      (GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum,              \
       const GLvoid*))                                                                             \
    X(sym, gl, void, CopyTexSubImage1D, (GLenum, GLint, GLint, GLint, GLint, GLsizei))             \
    X(sym, gl, void, CopyTexSubImage2D,                                                            \
      (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))                               \
    X(proc, gl, void, CopyTexSubImage3D,                                                           \
      (GLenum, GLint, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))                        \
    X(sym, gl, void, GetTexImage, (GLenum, GLint, GLenum, GLenum, GLvoid*))                        \
    X(sym, gl, void, GetTexParameteriv, (GLenum, GLenum, GLint*))                                  \
    X(sym, gl, void, GetTexParameterfv, (GLenum, GLenum, GLfloat*))                                \
    X(sym, gl, void, GetTexLevelParameteriv, (GLenum, GLint, GLenum, GLint*))                      \
    X(sym, gl, void, GetTexLevelParameterfv, (GLenum, GLint, GLenum, GLfloat*))                    \
    X(sym, gl, void, TexEnvf, (GLenum, GLenum, GLfloat))                                           \
    X(sym, gl, void, TexEnvi, (GLenum, GLenum, GLint))                                             \
    X(sym, gl, void, TexEnvfv, (GLenum, GLenum, const GLfloat*))                                   \
    X(sym, gl, void, TexEnviv, (GLenum, GLenum, const GLint*))                                     \
    X(sym, gl, void, GetTexEnvfv, (GLenum, GLenum, GLfloat*))                                      \
    X(sym, gl, void, GetTexEnviv, (GLenum, GLenum, GLint*))                                        \
    X(sym, gl, void, PixelTransferf, (GLenum, GLfloat))                                            \
    X(sym, gl, void, LightModelf, (GLenum, GLfloat))                                               \
    X(sym, gl, void, LightModeli, (GLenum, GLint))                                                 \
    X(sym, gl, void, LightModelfv, (GLenum, const GLfloat*))                                       \
    X(sym, gl, void, LightModeliv, (GLenum, const GLint*))                                         \
    X(sym, gl, void, PixelTransferi, (GLenum, GLint))                                              \
    X(sym, gl, void, TexParameterf, (GLenum, GLenum, GLfloat))                                     \
    X(sym, gl, void, TexParameteri, (GLenum, GLenum, GLint))                                       \
    X(sym, gl, void, TexParameterfv, (GLenum, GLenum, const GLfloat*))                             \
    X(sym, gl, void, TexParameteriv, (GLenum, GLenum, const GLint*))                               \
    X(sym, gl, void, Fogf, (GLenum, GLfloat))                                                      \
    X(sym, gl, void, Fogi, (GLenum, GLint))                                                        \
    X(sym, gl, void, Fogfv, (GLenum, const GLfloat*))                                              \
    X(sym, gl, void, Fogiv, (GLenum, const GLint*))                                                \
    X(sym, gl, void, Normal3b, (GLbyte, GLbyte, GLbyte))                                           \
    X(sym, gl, void, Normal3bv, (const GLbyte*))                                                   \
    X(sym, gl, void, Normal3s, (GLshort, GLshort, GLshort))                                        \
    X(sym, gl, void, Normal3sv, (const GLshort*))                                                  \
    X(sym, gl, void, Normal3i, (GLint, GLint, GLint))                                              \
    X(sym, gl, void, Normal3iv, (const GLint*))                                                    \
    X(sym, gl, void, Normal3f, (GLfloat, GLfloat, GLfloat))                                        \
    X(sym, gl, void, Normal3fv, (const GLfloat*))                                                  \
    X(sym, gl, void, Normal3d, (GLdouble, GLdouble, GLdouble))                                     \
    X(sym, gl, void, Normal3dv, (const GLdouble*))                                                 \
    X(sym, gl, void, RasterPos2s, (GLshort, GLshort))                                              \
    X(sym, gl, void, RasterPos2sv, (const GLshort*))                                               \
    X(sym, gl, void, RasterPos3s, (GLshort, GLshort, GLshort))                                     \
    X(sym, gl, void, RasterPos3sv, (const GLshort*))                                               \
    X(sym, gl, void, RasterPos4s, (GLshort, GLshort, GLshort, GLshort))                            \
    X(sym, gl, void, RasterPos4sv, (const GLshort*))                                               \
    X(sym, gl, void, RasterPos2i, (GLint, GLint))                                                  \
    X(sym, gl, void, RasterPos2iv, (const GLint*))                                                 \
    X(sym, gl, void, RasterPos3i, (GLint, GLint, GLint))                                           \
    X(sym, gl, void, RasterPos3iv, (const GLint*))                                                 \
    X(sym, gl, void, RasterPos4i, (GLint, GLint, GLint, GLint))                                    \
    X(sym, gl, void, RasterPos4iv, (const GLint*))                                                 \
    X(sym, gl, void, RasterPos2f, (GLfloat, GLfloat))                                              \
    X(sym, gl, void, RasterPos2fv, (const GLfloat*))                                               \
    X(sym, gl, void, RasterPos3f, (GLfloat, GLfloat, GLfloat))                                     \
    X(sym, gl, void, RasterPos3fv, (const GLfloat*))                                               \
    X(sym, gl, void, RasterPos4f, (GLfloat, GLfloat, GLfloat, GLfloat))                            \
    X(sym, gl, void, RasterPos4fv, (const GLfloat*))                                               \
    X(sym, gl, void, RasterPos2d, (GLdouble, GLdouble))                                            \
    X(sym, gl, void, RasterPos2dv, (const GLdouble*))                                              \
    X(sym, gl, void, RasterPos3d, (GLdouble, GLdouble, GLdouble))                                  \
    X(sym, gl, void, RasterPos3dv, (const GLdouble*))                                              \
    X(sym, gl, void, RasterPos4d, (GLdouble, GLdouble, GLdouble, GLdouble))                        \
    X(sym, gl, void, RasterPos4dv, (const GLdouble*))                                              \
    X(sym, gl, void, Map1f, (GLenum, GLfloat, GLfloat, GLint, GLint, const GLfloat*))              \
    X(sym, gl, void, Map1d, (GLenum, GLdouble, GLdouble, GLint, GLint, const GLdouble*))           \
    X(sym, gl, void, Map2f,                                                                        \
      (GLenum, GLfloat, GLfloat, GLint, GLint, GLfloat, GLfloat, GLint, GLint, const GLfloat*))    \
    X(sym, gl, void, Map2d,                                                                        \
      (GLenum, GLdouble, GLdouble, GLint, GLint, GLdouble, GLdouble, GLint, GLint,                 \
       const GLdouble*))                                                                           \
    X(sym, gl, void, GetMapiv, (GLenum, GLenum, GLint*))                                           \
    X(sym, gl, void, GetMapfv, (GLenum, GLenum, GLfloat*))                                         \
    X(sym, gl, void, GetMapdv, (GLenum, GLenum, GLdouble*))                                        \
    X(sym, gl, void, MapGrid1f, (GLint, GLfloat, GLfloat))                                         \
    X(sym, gl, void, MapGrid1d, (GLint, GLdouble, GLdouble))                                       \
    X(sym, gl, void, MapGrid2f, (GLint, GLfloat, GLfloat, GLint, GLfloat, GLfloat))                \
    X(sym, gl, void, MapGrid2d, (GLint, GLdouble, GLdouble, GLint, GLdouble, GLdouble))            \
    X(sym, gl, void, EvalCoord1f, (GLfloat))                                                       \
    X(sym, gl, void, EvalCoord1fv, (const GLfloat*))                                               \
    X(sym, gl, void, EvalCoord1d, (GLdouble))                                                      \
    X(sym, gl, void, EvalCoord1dv, (const GLdouble*))                                              \
    X(sym, gl, void, EvalCoord2f, (GLfloat, GLfloat))                                              \
    X(sym, gl, void, EvalCoord2fv, (const GLfloat*))                                               \
    X(sym, gl, void, EvalCoord2d, (GLdouble, GLdouble))                                            \
    X(sym, gl, void, EvalCoord2dv, (const GLdouble*))                                              \
    X(sym, gl, void, EvalPoint1, (GLint))                                                          \
    X(sym, gl, void, EvalPoint2, (GLint, GLint))                                                   \
    X(sym, gl, void, EvalMesh1, (GLenum, GLint, GLint))                                            \
    X(sym, gl, void, EvalMesh2, (GLenum, GLint, GLint, GLint, GLint))                              \
    X(sym, gl, void, InterleavedArrays, (GLenum, GLsizei, const GLvoid*))

// The host's entry points the emulation reaches only through the host's GetProcAddress (the
// ARB programs it runs on, and the draws programs fetch by name, which the port hands out
// wrapped): whether the host must have it (`required` for either extension's emulation, the
// calls both kinds of ARB program share; `vertex` for the vertex program's only; `optional`),
// pointer type, name without "gl". A context whose host lacks one goes without the emulation
// that needs it.
#define NVGL_LOOKED_UP_CALLS(X)                                                                    \
    X(required, PFNGLGENPROGRAMSARBPROC, GenProgramsARB)                                           \
    X(required, PFNGLDELETEPROGRAMSARBPROC, DeleteProgramsARB)                                     \
    X(required, PFNGLBINDPROGRAMARBPROC, BindProgramARB)                                           \
    X(required, PFNGLPROGRAMSTRINGARBPROC, ProgramStringARB)                                       \
    X(required, PFNGLPROGRAMLOCALPARAMETER4FARBPROC, ProgramLocalParameter4fARB)                   \
    X(required, PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, ProgramLocalParameter4fvARB)                 \
    X(required, PFNGLPROGRAMLOCALPARAMETER4DARBPROC, ProgramLocalParameter4dARB)                   \
    X(required, PFNGLPROGRAMLOCALPARAMETER4DVARBPROC, ProgramLocalParameter4dvARB)                 \
    X(optional, PFNGLPROGRAMLOCALPARAMETERS4FVEXTPROC, ProgramLocalParameters4fvEXT)               \
    X(required, PFNGLGETPROGRAMIVARBPROC, GetProgramivARB)                                         \
    X(required, PFNGLGETPROGRAMSTRINGARBPROC, GetProgramStringARB)                                 \
    X(required, PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC, GetProgramLocalParameterfvARB)             \
    X(required, PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC, GetProgramLocalParameterdvARB)             \
    X(vertex, PFNGLVERTEXATTRIB4FARBPROC, VertexAttrib4fARB)                                       \
    X(vertex, PFNGLVERTEXATTRIBPOINTERARBPROC, VertexAttribPointerARB)                             \
    X(vertex, PFNGLENABLEVERTEXATTRIBARRAYARBPROC, EnableVertexAttribArrayARB)                     \
    X(vertex, PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, DisableVertexAttribArrayARB)                   \
    X(vertex, PFNGLGETVERTEXATTRIBFVARBPROC, GetVertexAttribfvARB)                                 \
    X(vertex, PFNGLMULTITEXCOORD4FARBPROC, MultiTexCoord4fARB)                                     \
    X(vertex, PFNGLSECONDARYCOLOR3FEXTPROC, SecondaryColor3fEXT)                                   \
    X(vertex, PFNGLFOGCOORDFEXTPROC, FogCoordfEXT)                                                 \
    X(optional, PFNGLDRAWARRAYSEXTPROC, DrawArraysEXT)                                             \
    X(optional, PFNGLDRAWRANGEELEMENTSEXTPROC, DrawRangeElementsEXT)                               \
    X(optional, PFNGLMULTIDRAWARRAYSPROC, MultiDrawArrays)                                         \
    X(optional, PFNGLMULTIDRAWARRAYSEXTPROC, MultiDrawArraysEXT)                                   \
    X(optional, PFNGLMULTIDRAWELEMENTSPROC, MultiDrawElements)                                     \
    X(optional, PFNGLMULTIDRAWELEMENTSEXTPROC, MultiDrawElementsEXT)                               \
    X(optional, PFNGLCLIENTACTIVETEXTUREARBPROC, ClientActiveTextureARB)                           \
    X(optional, PFNGLFENCESYNCPROC, FenceSync)                                                     \
    X(optional, PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                                           \
    X(optional, PFNGLDELETESYNCPROC, DeleteSync)

// Selecting rows by their first column: NVGL_IF_sym(text) keeps text only on `sym` rows.
#define NVGL_IF_sym(...) __VA_ARGS__
// The `proc` half of the pair swallows its arguments, so a row such as DrawRangeElements leaves
// nothing behind, not even a semicolon. The choice is made by token pasting: a user writes
// NVGL_IF_##host(text), and the row's first word completes the macro's name. The word must
// therefore reach the paste exactly as the list spells it, and a new word in that column needs its
// own NVGL_IF_ and NVGL_IF_NOT_ macros. Without them the pasted name is no macro, stays in the
// output as a plain identifier and breaks the build.
#define NVGL_IF_proc(...)
// The NOT forms are the exact complement: for either word, one of NVGL_IF_ and NVGL_IF_NOT_ keeps
// the text and the other drops it. The preprocessor can't negate a pasted word, so the opposite
// answer has to be spelled out per word. A change to one of the four must keep that pairing, or a
// row would turn up in both kinds of table or in neither.
#define NVGL_IF_NOT_sym(...)
// Variadic, so that text with commas outside parentheses still arrives whole; __VA_ARGS__ puts the
// commas back. The parameter lists in the rows carry their own parentheses, which protect their
// commas in any case. With two words in the column, "not sym" selects the same rows as naming
// `proc` would, but a third word whose NOT_sym form kept its text would also land in whatever is
// built on NVGL_IF_NOT_sym.
#define NVGL_IF_NOT_proc(...) __VA_ARGS__

// The host table fields a row yields.
#define NVGL_SYM_FIELD(host, port, ret, name, params) NVGL_IF_##host(ret(APIENTRY* name) params;)
// Expanded over the same list as NVGL_SYM_FIELD, this yields the fields that one leaves out, so
// each interposed row gives a field through exactly one of the two. The DrawRangeElements row
// becomes `void(APIENTRY* DrawRangeElements) (GLenum, GLuint, GLuint, GLsizei, GLenum, const
// GLvoid*);`, while the Enable row becomes nothing here. `port` is ignored: ActiveTexture (`gl`)
// and ActiveTextureARB (`local`) both get a field, since how the port exposes a name has no
// bearing on reaching the host's. The semicolon sits inside the selected text because the list
// puts no separator between its rows.
#define NVGL_PROC_FIELD(host, port, ret, name, params)                                             \
    NVGL_IF_NOT_##host(ret(APIENTRY* name) params;)
// `need` is dropped, so an `optional` row gets a field just like a `required` one: X(optional,
// PFNGLFENCESYNCPROC, FenceSync) becomes `PFNGLFENCESYNCPROC FenceSync;`. The declaration
// therefore doesn't show that the host may lack the call, and code using an optional entry has to
// test for that itself. No signature is built here as in the two macros above. The type is the
// typedef from the GL extension headers, which must be included before the list is expanded with
// this macro. Names have to stay unique within a table, as each becomes a member; the suffix keeps
// MultiDrawArrays and MultiDrawArraysEXT apart.
#define NVGL_LOOKED_UP_FIELD(need, type, name) type name;

#endif
