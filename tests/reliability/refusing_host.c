/* Preloaded into the program to stand for a host that refuses the ARB programs the port
 * generates (as a driver does with one over its native limits): with
 * LUMIVANE_REFUSE_PROGRAMS=fragment or =vertex, every glProgramStringARB for that target
 * reaches the host as a text it rejects, so the refusal, its error position and its error
 * are the host's own. The port finds glProgramStringARB through glXGetProcAddressARB. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

static PFNGLPROGRAMSTRINGARBPROC hostProgramString;

static void Refusing(GLenum target, GLenum format, GLsizei length, const void* text) {
    const char* which = getenv("LUMIVANE_REFUSE_PROGRAMS");
    const int refuse =
        which != NULL && ((strcmp(which, "fragment") == 0 && target == GL_FRAGMENT_PROGRAM_ARB) ||
                          (strcmp(which, "vertex") == 0 && target == GL_VERTEX_PROGRAM_ARB));
    if (refuse) {
        static const char fragment[] = "!!ARBfp1.0\nTEMP over;\nMOV over, limits;\nEND\n";
        static const char vertex[] = "!!ARBvp1.0\nTEMP over;\nMOV over, limits;\nEND\n";
        const char* bad = target == GL_FRAGMENT_PROGRAM_ARB ? fragment : vertex;
        hostProgramString(target, format, (GLsizei)strlen(bad), bad);
        return;
    }
    hostProgramString(target, format, length, text);
}

typedef __GLXextFuncPtr (*GetProc)(const GLubyte*);

static __GLXextFuncPtr Lookup(const char* which, const GLubyte* name) {
    GetProc next = (GetProc)dlsym(RTLD_NEXT, which);
    __GLXextFuncPtr found = next != NULL ? next(name) : NULL;
    if (found != NULL && strcmp((const char*)name, "glProgramStringARB") == 0) {
        hostProgramString = (PFNGLPROGRAMSTRINGARBPROC)found;
        return (__GLXextFuncPtr)Refusing;
    }
    return found;
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    return Lookup("glXGetProcAddressARB", name);
}
__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
    return Lookup("glXGetProcAddress", name);
}
