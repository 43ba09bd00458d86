// Preloaded in front of the host's GL: its glXGetProcAddressARB answers null for the one name
// the test hides, as a driver without that function would, and the host's answer otherwise.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

typedef void (*Proc)(void);
typedef Proc (*Lookup)(const unsigned char*);

static char hidden[128];

// The test names the function to hide (empty: none).
void lumivane_test_hide_proc(const char* name) {
    strncpy(hidden, name != NULL ? name : "", sizeof hidden - 1);
    hidden[sizeof hidden - 1] = '\0';
}

Proc glXGetProcAddressARB(const unsigned char* name) {
    static Lookup host;
    if (host == NULL)
        host = (Lookup)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
    if (name != NULL && hidden[0] != '\0' && strcmp(hidden, (const char*)name) == 0)
        return NULL;
    return host != NULL ? host(name) : NULL;
}
