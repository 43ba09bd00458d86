// The wgl functions this opengl32.dll defines itself (current_context.cpp), one line each:
// return type, name without "wgl", parameter types. Every other wgl export is the system's,
// behind a generated stub; port/opengl32/exports.py reads these rows and calls.h's `gl` rows
// for the DLL's own exports. A row without its definition, or a definition without its row,
// does not link (an export of nothing, or a stub of the same name).
#ifndef LUMIVANE_NVGL_HOST_WINDOWS_WGL_CALLS_H
#define LUMIVANE_NVGL_HOST_WINDOWS_WGL_CALLS_H

#define NVGL_WGL_CALLS(X)                                                                          \
    X(BOOL, MakeCurrent, (HDC, HGLRC))                                                             \
    X(BOOL, DeleteContext, (HGLRC))                                                                \
    X(BOOL, ShareLists, (HGLRC, HGLRC))                                                            \
    X(PROC, GetProcAddress, (LPCSTR))

#endif
