// The port's one diagnostics channel. LUMIVANE_PORT_DEBUG names the layers whose lines go to
// standard error: a comma list of win32, wgl and nvgl, or all. Unset, nothing is written.
// It is read once, on the first line any layer has to say. The C library alone (getenv,
// fprintf, stdarg) does the work, so every build of the port can use it.
#ifndef LUMIVANE_PORT_COMMON_TRACE_H
#define LUMIVANE_PORT_COMMON_TRACE_H

#include <cstdio>

#if defined(__MINGW32__)
#define LUMIVANE_PRINTF_LIKE(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define LUMIVANE_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define LUMIVANE_PRINTF_LIKE(f, a)
#endif

namespace port {

enum class Layer { win32, wgl, nvgl };

// The layers a LUMIVANE_PORT_DEBUG value names, as bits 1 << Layer. Names may have spaces
// around them and any case; `unknown` (when given) counts the names that are no layer.
unsigned ParseTracedLayers(const char* value, int* unknown);

// True when the layer's lines are written.
bool Traced(Layer layer);

// One line "lumivane-port[layer]: ..." on standard error, when the layer is traced.
[[gnu::cold]] void Trace(Layer layer, const char* format, ...) LUMIVANE_PRINTF_LIKE(2, 3);

// The same line whatever LUMIVANE_PORT_DEBUG says: for faults of the port itself.
[[gnu::cold]] void Report(Layer layer, const char* format, ...) LUMIVANE_PRINTF_LIKE(2, 3);

// What a refused call returns: null, 0 or FALSE, whichever the call's type is.
struct Refusal {
    template <class T> operator T() const { return T(); }
};

// Traces why a call is refused, and gives the refusal to return:
//     if (parent != nullptr) return port::Refuse(port::Layer::win32, "CreateWindowEx: ...");
Refusal Refuse(Layer layer, const char* format, ...) LUMIVANE_PRINTF_LIKE(2, 3);

} // namespace port

#endif
