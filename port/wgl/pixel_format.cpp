#include "wgl/pixel_format.h"

#include "common/trace.h"
#include "wgl/context.h"
#include "win32/window.h"
#include "win32/x11_display.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace port {
namespace {
const int glxFramebufferSRGBCapable = 0x20B2; // GLX_ARB_framebuffer_sRGB

// What SetPixelFormat made of a device context, undone as its window goes.
void ReleaseDrawable(HDC__* dc) {
    ForgetDrawable(dc);
    if (Display* display = XDisplay()) {
        XErrorTrap trap(display);
        if (dc->glxWindow != 0)
            glXDestroyWindow(display, dc->glxWindow);
        if (dc->glWindow != 0 && !dc->glWindowGone)
            XDestroyWindow(display, dc->glWindow);
        if (dc->glColormap != 0)
            XFreeColormap(display, dc->glColormap);
    }
}

int Attribute(Display* display, GLXFBConfig config, int attribute) {
    int value = 0;
    if (glXGetFBConfigAttrib(display, config, attribute, &value) != Success)
        return 0;
    return value;
}

bool HasVisual(Display* display, GLXFBConfig config) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr)
        return false;
    XFree(visual);
    return true;
}

BYTE Shift(unsigned long mask) {
    if (mask == 0)
        return 0;
    BYTE shift = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// glXChooseFBConfig has already kept only window-capable RGBA configurations at level 0;
// of the rest, a pixel format needs an X visual of a true or direct colour class. Each
// attribute read costs the host a search of its configurations, so only these are read for
// every configuration, and the full description waits until a format is looked at.
bool Usable(Display* display, GLXFBConfig config) {
    if (!Attribute(display, config, GLX_X_RENDERABLE))
        return false;
    const int visualType = Attribute(display, config, GLX_X_VISUAL_TYPE);
    if (visualType != GLX_TRUE_COLOR && visualType != GLX_DIRECT_COLOR)
        return false;
    return HasVisual(display, config);
}

// The configurations of `criteria` (None-terminated) added to `out`.
void AddChosenConfigs(Display* display, const int* criteria, std::vector<GLXFBConfig>& out) {
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), criteria, &count);
    if (configs == nullptr)
        return;
    try {
        out.insert(out.end(), configs, configs + (count > 0 ? count : 0));
    } catch (...) {
        XFree(configs);
        throw;
    }
    XFree(configs);
}

bool Among(const std::vector<GLXFBConfig>& sorted, GLXFBConfig config) {
    return std::binary_search(sorted.begin(), sorted.end(), config);
}

// What the host says of one configuration, each attribute asked for at most once.
class Answers {
  public:
    Answers(Display* display, GLXFBConfig config) : display(display), config(config) {}
    int operator()(int attribute) {
        for (int i = 0; i < used; ++i) {
            if (attributes[i] == attribute)
                return values[i];
        }
        const int value = Attribute(display, config, attribute);
        if (used < capacity) {
            attributes[used] = attribute;
            values[used] = value;
            ++used;
        }
        return value;
    }

  private:
    static const int capacity = 16;
    Display* display;
    GLXFBConfig config;
    int attributes[capacity] = {};
    int values[capacity] = {};
    int used = 0;
};

BYTE AccumBits(Answers& have) {
    return BYTE(BYTE(have(GLX_ACCUM_RED_SIZE)) + BYTE(have(GLX_ACCUM_GREEN_SIZE)) +
                BYTE(have(GLX_ACCUM_BLUE_SIZE)) + BYTE(have(GLX_ACCUM_ALPHA_SIZE)));
}

bool Describe(Display* display, GLXFBConfig config, PixelFormat& format) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr)
        return false;

    PIXELFORMATDESCRIPTOR& d = format.descriptor;
    std::memset(&d, 0, sizeof(d));
    d.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    d.nVersion = 1;
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (Attribute(display, config, GLX_DOUBLEBUFFER))
        d.dwFlags |= PFD_DOUBLEBUFFER;
    if (Attribute(display, config, GLX_STEREO))
        d.dwFlags |= PFD_STEREO;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = BYTE(Attribute(display, config, GLX_BUFFER_SIZE));
    d.cRedBits = BYTE(Attribute(display, config, GLX_RED_SIZE));
    d.cGreenBits = BYTE(Attribute(display, config, GLX_GREEN_SIZE));
    d.cBlueBits = BYTE(Attribute(display, config, GLX_BLUE_SIZE));
    d.cAlphaBits = BYTE(Attribute(display, config, GLX_ALPHA_SIZE));
    d.cRedShift = Shift(visual->red_mask);
    d.cGreenShift = Shift(visual->green_mask);
    d.cBlueShift = Shift(visual->blue_mask);
    if (d.cAlphaBits > 0) {
        // Alpha takes the bits of the pixel that the colour masks leave.
        const unsigned long colour = visual->red_mask | visual->green_mask | visual->blue_mask;
        const unsigned long pixel = d.cColorBits >= 64 ? ~0ul : ((1ul << d.cColorBits) - 1);
        d.cAlphaShift = Shift(pixel & ~colour);
    }
    XFree(visual);
    d.cAccumRedBits = BYTE(Attribute(display, config, GLX_ACCUM_RED_SIZE));
    d.cAccumGreenBits = BYTE(Attribute(display, config, GLX_ACCUM_GREEN_SIZE));
    d.cAccumBlueBits = BYTE(Attribute(display, config, GLX_ACCUM_BLUE_SIZE));
    d.cAccumAlphaBits = BYTE(Attribute(display, config, GLX_ACCUM_ALPHA_SIZE));
    d.cAccumBits = BYTE(d.cAccumRedBits + d.cAccumGreenBits + d.cAccumBlueBits + d.cAccumAlphaBits);
    d.cDepthBits = BYTE(Attribute(display, config, GLX_DEPTH_SIZE));
    d.cStencilBits = BYTE(Attribute(display, config, GLX_STENCIL_SIZE));
    d.cAuxBuffers = BYTE(Attribute(display, config, GLX_AUX_BUFFERS));
    d.iLayerType = PFD_MAIN_PLANE;
    format.samples = Attribute(display, config, GLX_SAMPLES);
    format.slow = Attribute(display, config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
    format.sRGB = Attribute(display, config, glxFramebufferSRGBCapable) != 0;
    format.described = true;
    return true;
}

// How far a count falls short of the request, and how far it goes beyond it.
int Shortfall(int have, int want) {
    return have < want ? want - have : 0;
}
int Excess(int have, int want) {
    return have > want ? have - want : 0;
}
} // namespace

std::vector<PixelFormat>& PixelFormats(Display* display) {
    static Display* describedDisplay = nullptr;
    static std::vector<PixelFormat> formats;
    if (display == describedDisplay)
        return formats;
    describedDisplay = display;
    formats.clear();
    if (display == nullptr)
        return formats;
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase) ||
        !glXQueryVersion(display, &major, &minor) || (major == 1 && minor < 3)) {
        return formats;
    }
    const int wanted[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    // Which of them X renders to through a true or direct colour visual: the host's own
    // choice with those criteria added, one call for each class, instead of two attribute
    // reads and a visual for each of hundreds of configurations. GLX gives every
    // window-capable configuration its X visual; the visual is fetched when a format is
    // described or set.
    std::vector<GLXFBConfig> renderable;
    bool hostSorted = false;
    try {
        formats.reserve(size_t(count > 0 ? count : 0));
        for (const int visualType : {GLX_TRUE_COLOR, GLX_DIRECT_COLOR}) {
            const int criteria[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,   GLX_RENDER_TYPE,
                                    GLX_RGBA_BIT,      GLX_X_RENDERABLE, True,
                                    GLX_X_VISUAL_TYPE, visualType,       None};
            AddChosenConfigs(display, criteria, renderable);
        }
        std::sort(renderable.begin(), renderable.end());
        // Handles the host hands out anew on each call would match nothing: then each
        // configuration is asked instead.
        for (int i = 0; i < count && !hostSorted; ++i)
            hostSorted = Among(renderable, configs[i]);
    } catch (const std::bad_alloc&) {
        // No formats this time (and no half list that would number them otherwise); the next
        // call asks again.
        describedDisplay = nullptr;
        count = 0;
    }
    for (int i = 0; i < count; ++i) {
        const bool usable =
            hostSorted ? Among(renderable, configs[i]) : Usable(display, configs[i]);
        if (!usable)
            continue;
        PixelFormat format{};
        format.config = configs[i];
        formats.push_back(format);
    }
    if (configs != nullptr)
        XFree(configs);
    return formats;
}

const PixelFormat* DescribedFormat(Display* display, std::vector<PixelFormat>& formats,
                                   int format) {
    if (format < 1 || size_t(format) > formats.size())
        return nullptr;
    PixelFormat& f = formats[size_t(format) - 1];
    if (!f.described && !Describe(display, f.config, f))
        return nullptr;
    return &f;
}

int ClosestPixelFormat(Display* display, std::vector<PixelFormat>& formats,
                       const PIXELFORMATDESCRIPTOR& request) {
    if (request.iPixelType != PFD_TYPE_RGBA)
        return 0; // no colour-index formats here
    const bool wantDouble = request.dwFlags & PFD_DOUBLEBUFFER;
    const bool doubleDontCare = request.dwFlags & PFD_DOUBLEBUFFER_DONTCARE;
    const bool wantStereo = request.dwFlags & PFD_STEREO;
    const bool stereoDontCare = request.dwFlags & PFD_STEREO_DONTCARE;
    const bool depthDontCare = request.dwFlags & PFD_DEPTH_DONTCARE;
    const bool needDouble = wantDouble && !doubleDontCare;
    const bool needStereo = wantStereo && !stereoDontCare;
    const int wantDepth = depthDontCare ? 0 : request.cDepthBits;

    // The score's first four places are what is missing of colour, alpha, depth and stencil.
    // The formats that miss nothing are the host's choice for those minimums, in one call;
    // only when there is none is every format read for them, and the closest kept.
    std::vector<size_t> closest;
    {
        const int criteria[] = {GLX_DRAWABLE_TYPE,
                                GLX_WINDOW_BIT,
                                GLX_RENDER_TYPE,
                                GLX_RGBA_BIT,
                                GLX_BUFFER_SIZE,
                                request.cColorBits,
                                GLX_ALPHA_SIZE,
                                request.cAlphaBits,
                                GLX_DEPTH_SIZE,
                                wantDepth,
                                GLX_STENCIL_SIZE,
                                request.cStencilBits,
                                GLX_DOUBLEBUFFER,
                                needDouble ? True : int(GLX_DONT_CARE),
                                GLX_STEREO,
                                needStereo ? True : int(GLX_DONT_CARE),
                                None};
        std::vector<GLXFBConfig> complete;
        AddChosenConfigs(display, criteria, complete);
        std::sort(complete.begin(), complete.end());
        for (size_t i = 0; i < formats.size(); ++i) {
            if (Among(complete, formats[i].config))
                closest.push_back(i);
        }
    }
    if (closest.empty()) {
        const auto missing = [display](GLXFBConfig config, int attribute, int want) {
            return want == 0 ? 0 : Shortfall(BYTE(Attribute(display, config, attribute)), want);
        };
        std::array<int, 4> closestMissing{};
        for (size_t i = 0; i < formats.size(); ++i) {
            const GLXFBConfig config = formats[i].config;
            if (needDouble && !Attribute(display, config, GLX_DOUBLEBUFFER))
                continue;
            if (needStereo && !Attribute(display, config, GLX_STEREO))
                continue;
            const std::array<int, 4> lacks = {
                missing(config, GLX_BUFFER_SIZE, request.cColorBits),
                missing(config, GLX_ALPHA_SIZE, request.cAlphaBits),
                missing(config, GLX_DEPTH_SIZE, wantDepth),
                missing(config, GLX_STENCIL_SIZE, request.cStencilBits)};
            if (closest.empty() || lacks < closestMissing) {
                closest.clear();
                closestMissing = lacks;
            }
            if (lacks == closestMissing)
                closest.push_back(i);
        }
    }

    // The rest of the score, compared in this order: what else is missing, then what is
    // superfluous, then the kind of format; lower is closer. Each place is read only for
    // the formats still tied on the places before it, and each attribute once.
    const auto place = [&](int k, Answers& have) -> int {
        switch (k) {
        case 0:
            return request.cAccumBits == 0 ? 0 : Shortfall(AccumBits(have), request.cAccumBits);
        case 1:
            return request.cAuxBuffers == 0
                       ? 0
                       : Shortfall(BYTE(have(GLX_AUX_BUFFERS)), request.cAuxBuffers);
        case 2: // a double buffer that is needed was among the criteria above
            return doubleDontCare || needDouble ? 0 : have(GLX_DOUBLEBUFFER) != 0 ? 1 : 0;
        case 3:
            return stereoDontCare || needStereo ? 0 : have(GLX_STEREO) != 0 ? 1 : 0;
        case 4:
            return have(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG ? 1 : 0;
        case 5:
            return Excess(BYTE(have(GLX_BUFFER_SIZE)), request.cColorBits) +
                   Excess(BYTE(have(GLX_ALPHA_SIZE)), request.cAlphaBits);
        case 6:
            return depthDontCare ? 0 : Excess(BYTE(have(GLX_DEPTH_SIZE)), wantDepth);
        case 7:
            return Excess(BYTE(have(GLX_STENCIL_SIZE)), request.cStencilBits);
        case 8:
            return Excess(AccumBits(have), request.cAccumBits) +
                   Excess(BYTE(have(GLX_AUX_BUFFERS)), request.cAuxBuffers);
        default:
            return have(GLX_SAMPLES) * 2 + (have(glxFramebufferSRGBCapable) != 0 ? 1 : 0);
        }
    };
    const int places = 10;
    std::vector<Answers> answers;
    answers.reserve(closest.size());
    for (const size_t i : closest)
        answers.emplace_back(display, formats[i].config);
    std::vector<size_t> tied; // positions in `closest`, in the order of the formats
    tied.reserve(closest.size());
    std::vector<bool> dropped(closest.size(), false);
    for (;;) {
        tied.clear();
        for (size_t n = 0; n < closest.size(); ++n) {
            if (!dropped[n])
                tied.push_back(n);
        }
        if (tied.empty())
            return 0;
        for (int k = 0; k < places && tied.size() > 1; ++k) {
            int lowest = INT_MAX;
            size_t kept = 0;
            for (const size_t n : tied) {
                const int value = place(k, answers[n]);
                if (value < lowest) {
                    lowest = value;
                    kept = 0;
                }
                if (value == lowest)
                    tied[kept++] = n;
            }
            tied.resize(kept);
        }
        // The first of the closest, if it can be described; otherwise the closest of the rest.
        const size_t n = tied.front();
        if (DescribedFormat(display, formats, int(closest[n]) + 1) != nullptr)
            return int(closest[n]) + 1;
        dropped[n] = true;
    }
}

} // namespace port

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (port::FindDC(dc) == nullptr) {
        return port::Refuse(port::Layer::wgl, "ChoosePixelFormat: %p is no device context",
                            static_cast<void*>(dc));
    }
    if (descriptor == nullptr)
        return port::Refuse(port::Layer::wgl, "ChoosePixelFormat: no descriptor");
    Display* display = port::XDisplay();
    std::vector<port::PixelFormat>& formats = port::PixelFormats(display);
    int format = 0;
    try {
        format = port::ClosestPixelFormat(display, formats, *descriptor);
    } catch (const std::bad_alloc&) {
        return port::Refuse(port::Layer::wgl,
                            "ChoosePixelFormat: no memory to compare the formats");
    }
    if (format != 0)
        return format;
    if (formats.empty()) {
        return port::Refuse(port::Layer::wgl,
                            "ChoosePixelFormat: the display has no GLX 1.3 window-capable "
                            "RGBA configuration");
    }
    if (descriptor->iPixelType != PFD_TYPE_RGBA) {
        return port::Refuse(port::Layer::wgl,
                            "ChoosePixelFormat: colour-index formats are not supported");
    }
    return port::Refuse(port::Layer::wgl,
                        "ChoosePixelFormat: no format has the double buffering or stereo "
                        "asked for (flags %#lx)",
                        (unsigned long)descriptor->dwFlags);
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor) {
    if (port::FindDC(dc) == nullptr) {
        return port::Refuse(port::Layer::wgl, "DescribePixelFormat: %p is no device context",
                            static_cast<void*>(dc));
    }
    Display* display = port::XDisplay();
    std::vector<port::PixelFormat>& formats = port::PixelFormats(display);
    if (descriptor != nullptr) {
        const port::PixelFormat* described = port::DescribedFormat(display, formats, format);
        if (described == nullptr) {
            return port::Refuse(port::Layer::wgl,
                                "DescribePixelFormat: no format %d (there are %d)", format,
                                int(formats.size()));
        }
        const size_t size =
            bytes < sizeof(PIXELFORMATDESCRIPTOR) ? bytes : sizeof(PIXELFORMATDESCRIPTOR);
        std::memcpy(descriptor, &described->descriptor, size);
    }
    return int(formats.size());
}

int WINAPI GetPixelFormat(HDC handle) {
    const HDC__* dc = port::FindDC(handle);
    if (dc == nullptr) {
        return port::Refuse(port::Layer::wgl, "GetPixelFormat: %p is no device context",
                            static_cast<void*>(handle));
    }
    return dc->pixelFormat; // 0 until SetPixelFormat, as on Windows
}

// The X window of a window keeps the visual it was made with, so the format's visual gets a
// child window of its own that covers the client area and takes no input. Its structure
// events are followed: its DestroyNotify is how the port learns that another client destroyed
// it, as drawing need not meet an X error for it.
BOOL WINAPI SetPixelFormat(HDC handle, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    (void)descriptor;
    HDC__* dc = port::FindDC(handle);
    Display* display = port::XDisplay();
    if (dc == nullptr) {
        return port::Refuse(port::Layer::wgl, "SetPixelFormat: %p is no device context",
                            static_cast<void*>(handle));
    }
    if (display == nullptr)
        return port::Refuse(port::Layer::wgl, "SetPixelFormat: no X display");
    const std::vector<port::PixelFormat>& formats = port::PixelFormats(display);
    if (format < 1 || size_t(format) > formats.size()) {
        return port::Refuse(port::Layer::wgl, "SetPixelFormat: no format %d (there are %d)", format,
                            int(formats.size()));
    }
    if (dc->pixelFormat != 0) { // set once only
        if (dc->pixelFormat == format)
            return TRUE;
        return port::Refuse(port::Layer::wgl,
                            "SetPixelFormat: the device context already has format %d",
                            dc->pixelFormat);
    }
    HWND__* window = port::FindWindowRecord(dc->window);
    if (window == nullptr)
        return port::Refuse(port::Layer::wgl, "SetPixelFormat: the window is gone");

    const GLXFBConfig config = formats[size_t(format) - 1].config;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr) {
        return port::Refuse(port::Layer::wgl, "SetPixelFormat: format %d has no X visual", format);
    }
    port::XErrorTrap trap(display);
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, window->xWindow, visual->visual, AllocNone);
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = StructureNotifyMask;
    const Window child = XCreateWindow(
        display, window->xWindow, window->clientX, window->clientY, unsigned(window->clientWidth),
        unsigned(window->clientHeight), 0, visual->depth, InputOutput, visual->visual,
        CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    XMapWindow(display, child);
    const GLXWindow glxWindow =
        trap.Failed() ? 0 : glXCreateWindow(display, config, child, nullptr);
    if (trap.Failed() || glxWindow == 0) {
        const char* reason = trap.Failed() ? trap.Reason() : "no GLX window";
        if (!port::DisplayLost()) {
            XDestroyWindow(display, child);
            XFreeColormap(display, attributes.colormap);
        }
        return port::Refuse(port::Layer::wgl, "SetPixelFormat: format %d: %s", format, reason);
    }
    dc->pixelFormat = format;
    dc->config = config;
    dc->glWindow = child;
    dc->glColormap = attributes.colormap;
    dc->glxWindow = glxWindow;
    dc->releaseDrawable = port::ReleaseDrawable;
    return TRUE;
}
