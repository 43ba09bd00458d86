/* Loaded with LD_PRELOAD into a harness: counts the X requests the process sends, at the one
 * door they all pass (Xlib hands its requests to xcb in batches; GLX and the rest call xcb
 * directly). The harness reads the count through lumivane_x_requests when it finds it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdint.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

/* Each wrapper here takes the place of the xcb function of the same name, adds to a process-wide
   atomic counter and passes the call on, arguments and result unchanged, to the real function
   found with dlsym. Sends add to one counter and reply waits to another, each read through its own
   accessor. The per-thread depth is shared by sends and waits, so when a real function comes back
   in through a second wrapper, only the outermost call counts. */
static atomic_uint_fast64_t requests;
static _Thread_local int depth; /* a counted call that calls another counted one */

/* The total runs from the loading of the library and is never reset, so an interval is measured as
   the difference of two readings. */
uint64_t lumivane_x_requests(void) {
    return atomic_load(&requests);
}

/* The name serves twice: pasted to _t for the pointer type and quoted for the lookup. RTLD_NEXT
   starts the search after this library; a plain lookup could find the wrapper itself and recurse
   without end. */
#define NEXT(name) ((name##_t)dlsym(RTLD_NEXT, #name))

typedef int (*xcb_writev_t)(xcb_connection_t*, struct iovec*, int, uint64_t);
/* n is the number of requests in the batch, while count is only the number of memory pieces: 3
   pieces holding 12 requests add 12. */
int xcb_writev(xcb_connection_t* c, struct iovec* vector, int count, uint64_t n) {
    static xcb_writev_t next;
    if (next == 0)
        next = NEXT(xcb_writev);
    /* The count is taken before the call, so a batch whose write then fails is still in the total. */
    if (depth++ == 0)
        atomic_fetch_add(&requests, n);
    const int written = next(c, vector, count, n);
    --depth;
    return written;
}

typedef unsigned int (*xcb_send_request_t)(xcb_connection_t*, int, struct iovec*,
                                           const xcb_protocol_request_t*);
unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector,
                              const xcb_protocol_request_t* request) {
    static xcb_send_request_t next;
    if (next == 0)
        next = NEXT(xcb_send_request);
    /* One call is one request, however many pieces the vector has. If the real function goes on
       through the 64-bit wrapper below, depth is already 1 there and nothing more is added. */
    if (depth++ == 0)
        atomic_fetch_add(&requests, 1);
    const unsigned int sequence = next(c, flags, vector, request);
    --depth;
    return sequence;
}

typedef uint64_t (*xcb_send_request64_t)(xcb_connection_t*, int, struct iovec*,
                                         const xcb_protocol_request_t*);
uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector,
                            const xcb_protocol_request_t* request) {
    static xcb_send_request64_t next;
    if (next == 0)
        next = NEXT(xcb_send_request64);
    if (depth++ == 0)
        atomic_fetch_add(&requests, 1);
    const uint64_t sequence = next(c, flags, vector, request);
    /* Every path that raised depth must lower it again; a return before this line would stop all
       further counting on this thread. */
    --depth;
    return sequence;
}

typedef unsigned int (*xcb_send_request_with_fds_t)(xcb_connection_t*, int, struct iovec*,
                                                    const xcb_protocol_request_t*, unsigned int,
                                                    int*);
unsigned int xcb_send_request_with_fds(xcb_connection_t* c, int flags, struct iovec* vector,
                                       const xcb_protocol_request_t* request, unsigned int fdCount,
                                       int* fds) {
    static xcb_send_request_with_fds_t next;
    if (next == 0)
        next = NEXT(xcb_send_request_with_fds);
    if (depth++ == 0)
        atomic_fetch_add(&requests, 1);
    const unsigned int sequence = next(c, flags, vector, request, fdCount, fds);
    /* The descriptors in fds are handed on untouched and don't affect the count. */
    --depth;
    return sequence;
}

typedef uint64_t (*xcb_send_request_with_fds64_t)(xcb_connection_t*, int, struct iovec*,
                                                  const xcb_protocol_request_t*, unsigned int,
                                                  int*);
uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                     const xcb_protocol_request_t* request, unsigned int fdCount,
                                     int* fds) {
    static xcb_send_request_with_fds64_t next;
    if (next == 0)
        next = NEXT(xcb_send_request_with_fds64);
    if (depth++ == 0)
        atomic_fetch_add(&requests, 1);
    const uint64_t sequence = next(c, flags, vector, request, fdCount, fds);
    --depth;
    return sequence;
}

/* Round trips: waits for a reply, once per request (Xlib may wait on one twice). */
static atomic_uint_fast64_t waits;
/* One value for all threads and connections, so only back-to-back waits on the same number are
   merged. */
static _Atomic uint64_t lastWaited;

/* The exchange stores the new number and returns the old one in a single step. Waits on 7, 7, 8
   add 2; waits on 7, 8, 7 add 3. */
static void CountWait(uint64_t request) {
    if (atomic_exchange(&lastWaited, request) != request)
        atomic_fetch_add(&waits, 1);
}

uint64_t lumivane_x_round_trips(void) {
    return atomic_load(&waits);
}

typedef void* (*xcb_wait_for_reply_t)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** error) {
    static xcb_wait_for_reply_t next;
    if (next == 0)
        next = NEXT(xcb_wait_for_reply);
    /* The 32-bit number is widened to 64 bits, so below 2^32 it compares equal to the same request
       waited on through the 64-bit function. */
    if (depth++ == 0)
        CountWait(request);
    void* reply = next(c, request, error);
    --depth;
    return reply;
}

typedef void* (*xcb_wait_for_reply64_t)(xcb_connection_t*, uint64_t, xcb_generic_error_t**);
void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** error) {
    static xcb_wait_for_reply64_t next;
    if (next == 0)
        next = NEXT(xcb_wait_for_reply64);
    if (depth++ == 0)
        CountWait(request);
    void* reply = next(c, request, error);
    --depth;
    return reply;
}
