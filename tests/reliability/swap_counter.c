/* Preloaded into the program by scripts/memcheck to count its frames from outside: every
 * glXSwapBuffers is counted, and the count is written as text at the start of the file
 * named by $LUMIVANE_SWAP_COUNT_FILE. The program itself is unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*SwapBuffers)(void* display, unsigned long drawable);

void glXSwapBuffers(void* display, unsigned long drawable) {
    static SwapBuffers next;
    static unsigned long frames;
    static int out = -2;
    if (next == NULL)
        next = (SwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (next != NULL)
        next(display, drawable);
    ++frames;
    if (out == -2) {
        const char* path = getenv("LUMIVANE_SWAP_COUNT_FILE");
        out = path != NULL ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (out >= 0) {
        char text[32];
        int length = snprintf(text, sizeof text, "%20lu\n", frames);
        if (length > 0 && pwrite(out, text, (size_t)length, 0) < 0)
            out = -1;
    }
}
