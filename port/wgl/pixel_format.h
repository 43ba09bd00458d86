// The pixel formats of the display: its double-buffer-capable GLX framebuffer configurations
// as Windows pixel-format descriptors, numbered from 1.
#ifndef LUMIVANE_PORT_WGL_PIXEL_FORMAT_H
#define LUMIVANE_PORT_WGL_PIXEL_FORMAT_H

#include <windows.h>

#include <GL/glx.h>

#include <vector>

namespace port {

struct PixelFormat {
    GLXFBConfig config;
    // The rest is read from the host when the format is first looked at.
    bool described;
    PIXELFORMATDESCRIPTOR descriptor;
    int samples;
    bool slow;
    bool sRGB;
};

// Empty when the display has no GLX 1.3 or no window-capable RGBA configuration.
std::vector<PixelFormat>& PixelFormats(Display* display);

// Format number `format` (from 1), described; null when there is no such format.
const PixelFormat* DescribedFormat(Display* display, std::vector<PixelFormat>& formats, int format);

// The number of the closest format to the request, or 0 when none can serve it.
int ClosestPixelFormat(Display* display, std::vector<PixelFormat>& formats,
                       const PIXELFORMATDESCRIPTOR& request);

} // namespace port

#endif
