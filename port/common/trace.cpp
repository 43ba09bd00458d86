/*
 * Turns a comma list from the environment into a bit mask of layers and writes formatted lines to
 * standard error. Trace and Refuse ask Traced for their layer's bit before they format anything,
 * while Report skips that test; all three end in Write. The mask is parsed on first use and then
 * kept in a function-local static, so a later change of the environment has no effect.
 */
#include "common/trace.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace port {
namespace {
// Indexed by the value of Layer, and ParseTracedLayers turns an index back into a Layer, so the
// order must follow the enum.
const char* const layerNames[] = {"win32", "wgl", "nvgl"};

unsigned Bit(Layer layer) {
    return 1u << unsigned(layer);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only the text in [begin, end) is lowered, so name must already be lower case. The final test
// refuses a mere prefix: "wg" matches two letters of "wgl", but name is not at its end.
bool SameName(const char* name, const char* begin, const char* end) {
    for (; begin != end; ++begin, ++name) {
        if (*name == '\0' || Lower(*begin) != *name)
            return false;
    }
    return *name == '\0';
}

unsigned TracedLayers() {
    static const unsigned layers = [] {
        const char* value = std::getenv("LUMIVANE_PORT_DEBUG");
        int unknown = 0;
        const unsigned parsed = ParseTracedLayers(value, &unknown);
        if (unknown > 0) {
            std::fprintf(stderr,
                         "lumivane-port: LUMIVANE_PORT_DEBUG=%s names something other than "
                         "win32, wgl, nvgl or all\n",
                         value);
        }
        return parsed;
    }();
    return layers;
}

void Write(Layer layer, const char* format, va_list arguments) {
    char text[1024];
    // A longer message is cut to 1023 characters and stays terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    // One call per line, so that lines of two threads do not mix.
    std::fprintf(stderr, "lumivane-port[%s]: %s\n", layerNames[int(layer)], text);
}
} // namespace

unsigned ParseTracedLayers(const char* value, int* unknown) {
    unsigned layers = 0;
    if (unknown != nullptr)
        *unknown = 0;
    if (value == nullptr)
        return 0;
    for (const char* p = value; *p != '\0';) {
        const char* end = std::strchr(p, ',');
        if (end == nullptr)
            end = p + std::strlen(p);
        // Taken before end moves back over trailing spaces; afterwards the comma could no longer
        // be found from end.
        const char* next = *end == ',' ? end + 1 : end;
        while (p < end && *p == ' ')
            ++p;
        while (end > p && end[-1] == ' ')
            --end;
        // Empty items, as in "wgl,,nvgl", are skipped and not counted as unknown.
        if (p != end) {
            bool known = false;
            if (SameName("all", p, end)) {
                layers |= Bit(Layer::win32) | Bit(Layer::wgl) | Bit(Layer::nvgl);
                known = true;
            }
            for (int i = 0; i < 3 && !known; ++i) {
                if (SameName(layerNames[i], p, end)) {
                    layers |= Bit(Layer(i));
                    known = true;
                }
            }
            if (!known && unknown != nullptr)
                ++*unknown;
        }
        p = next;
    }
    return layers;
}

bool Traced(Layer layer) {
    return (TracedLayers() & Bit(layer)) != 0;
}

void Trace(Layer layer, const char* format, ...) {
    if (!Traced(layer))
        return;
    va_list arguments;
    va_start(arguments, format);
    Write(layer, format, arguments);
    va_end(arguments);
}

void Report(Layer layer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Write(layer, format, arguments);
    va_end(arguments);
}

Refusal Refuse(Layer layer, const char* format, ...) {
    if (Traced(layer)) {
        va_list arguments;
        va_start(arguments, format);
        Write(layer, format, arguments);
        va_end(arguments);
    }
    return Refusal();
}

} // namespace port
