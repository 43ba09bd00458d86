#include "win32/cursor_and_icon.h"

#include "common/trace.h"
#include "win32/x11_display.h"

#include <X11/cursorfont.h>

#include <cstdint>
#include <initializer_list>
#include <new>

struct HICON__ {
    int id;
};
struct HCURSOR__ {
    int id;
    unsigned int shape; // X cursor font glyph
};

namespace port {
namespace {
HICON__ applicationIcon{32512};
HICON__ windowsLogoIcon{32517};
HCURSOR__ arrowCursor{32512, XC_left_ptr};
// The cursor is hidden only below zero: two hides from 0 give -2, and two shows are needed to
// bring it back.
int cursorShowCount = 0;
// Zero means not created yet. The ids belong to the display connection that created them.
Cursor arrowXCursor = 0;
Cursor hiddenXCursor = 0;

// The single zero bit serves as both picture and mask; a clear mask bit draws nothing, so the
// colour is irrelevant. The server allows the pixmap to be freed once the cursor exists.
Cursor HiddenCursor(Display* display) {
    if (hiddenXCursor == 0) {
        const char empty[1] = {0};
        Pixmap blank = XCreateBitmapFromData(display, DefaultRootWindow(display), empty, 1, 1);
        XColor black{};
        hiddenXCursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
        XFreePixmap(display, blank);
    }
    return hiddenXCursor;
}

// Windows passes numeric names as pointer values up to 0xFFFF. A real string gives -1, which
// matches no stock number, and is not read.
int ResourceId(LPCSTR name) {
    return uintptr_t(name) <= 0xFFFF ? int(uintptr_t(name)) : -1;
}

// The stock icons are drawn here, as shapes in a unit square: a colour where the point is
// covered, or no colour (zero alpha).
struct Colour {
    double a, r, g, b;
};

bool Inside(double u, double v, double left, double top, double right, double bottom) {
    return u >= left && u < right && v >= top && v < bottom;
}

// An application: a window with a blue title bar and a white client area.
Colour ApplicationIconAt(double u, double v) {
    // The outer box is tested before the inner one, so the ring between them, 0.04 wide, becomes
    // the outline.
    if (!Inside(u, v, 0.06, 0.12, 0.94, 0.88))
        return {0, 0, 0, 0};
    if (!Inside(u, v, 0.1, 0.16, 0.9, 0.84))
        return {1, 0.2, 0.2, 0.25}; // outline
    if (v < 0.3)
        return {1, 0.1, 0.3, 0.75}; // title bar
    return {1, 0.97, 0.97, 0.97};
}

// The system's logo: four coloured panes.
Colour LogoIconAt(double u, double v) {
    const double gap = 0.06, edge = 0.08;
    const bool left = u < 0.5, top = v < 0.5;
    const double inU = left ? u - edge : u - 0.5 - gap / 2;
    const double inV = top ? v - edge : v - 0.5 - gap / 2;
    // Each pane is 0.5 - 0.08 - 0.03 = 0.39 wide: the left ones span 0.08 to 0.47, the right ones
    // 0.53 to 0.92.
    const double size = 0.5 - edge - gap / 2;
    if (inU < 0 || inV < 0 || inU >= size || inV >= size)
        return {0, 0, 0, 0};
    if (top && left)
        return {1, 0.9, 0.25, 0.15};
    if (top)
        return {1, 0.3, 0.7, 0.2};
    if (left)
        return {1, 0.15, 0.45, 0.9};
    return {1, 0.98, 0.75, 0.1};
}

// A stock icon's shape, and where along each axis its colour may change (the shape is the
// same on both sides of no other place).
struct IconShape {
    Colour (*at)(double u, double v);
    std::initializer_list<double> uEdges, vEdges;
};

const IconShape applicationShape{
    ApplicationIconAt, {0.06, 0.1, 0.9, 0.94}, {0.12, 0.16, 0.3, 0.84, 0.88}};
const IconShape logoShape{LogoIconAt, {0.08, 0.47, 0.5, 0.53, 0.92}, {0.08, 0.47, 0.5, 0.53, 0.92}};

// Whether an edge lies in [from, to], give or take the rounding of the shapes' arithmetic.
bool EdgeWithin(std::initializer_list<double> edges, double from, double to) {
    const double slack = 1e-9;
    for (double e : edges) {
        if (e >= from - slack && e <= to + slack)
            return true;
    }
    return false;
}

const int kSamples = 4; // a pixel's samples along each axis

// A pixel from its samples' colours (at(sx, sy)), as non-premultiplied ARGB.
template <class SampleAt> uint32_t Pixel(SampleAt at) {
    Colour sum{0, 0, 0, 0};
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const Colour c = at(sx, sy);
            sum.a += c.a;
            sum.r += c.r * c.a;
            sum.g += c.g * c.a;
            sum.b += c.b * c.a;
        }
    }
    if (!(sum.a > 0))
        return 0;
    auto byte = [](double value) { return uint32_t(value * 255.0 + 0.5) & 0xFF; };
    return byte(sum.a / (kSamples * kSamples)) << 24 | byte(sum.r / sum.a) << 16 |
           byte(sum.g / sum.a) << 8 | byte(sum.b / sum.a);
}

// The pixels of one colour at every sample, of the few colours a shape has.
class SolidPixels {
  public:
    uint32_t operator()(const Colour& c) {
        for (int i = 0; i < used_; ++i) {
            const Colour& k = known_[i].colour;
            if (k.a == c.a && k.r == c.r && k.g == c.g && k.b == c.b)
                return known_[i].pixel;
        }
        const uint32_t pixel = Pixel([&c](int, int) { return c; });
        if (used_ < kCapacity)
            known_[used_++] = {c, pixel};
        return pixel;
    }

  private:
    static const int kCapacity = 8;
    struct Known {
        Colour colour;
        uint32_t pixel;
    };
    Known known_[kCapacity] = {};
    int used_ = 0;
};

// One square picture of the icon, sampled 4 x 4 times a pixel for smooth edges. A pixel no
// edge crosses has one colour at every sample: it is looked up once, and its pixel is that of
// the colour's every sample (the same sums), made once a colour.
void AppendIcon(std::vector<unsigned long>& out, const IconShape& shape, int size,
                bool everySample) {
    out.push_back(static_cast<unsigned long>(size));
    out.push_back(static_cast<unsigned long>(size));
    SolidPixels solid;
    for (int y = 0; y < size; ++y) {
        const bool rowCrossed =
            everySample || EdgeWithin(shape.vEdges, double(y) / size, double(y + 1) / size);
        for (int x = 0; x < size; ++x) {
            const bool crossed =
                rowCrossed || EdgeWithin(shape.uEdges, double(x) / size, double(x + 1) / size);
            if (!crossed) {
                out.push_back(
                    solid(shape.at((x + 0.5 / kSamples) / size, (y + 0.5 / kSamples) / size)));
                continue;
            }
            out.push_back(Pixel([&](int sx, int sy) {
                return shape.at((x + (sx + 0.5) / kSamples) / size,
                                (y + (sy + 0.5) / kSamples) / size);
            }));
        }
    }
}

} // namespace

std::vector<unsigned long> IconProperty(HICON icon, bool everySample) {
    const IconShape* shape = nullptr;
    if (icon == &applicationIcon)
        shape = &applicationShape;
    if (icon == &windowsLogoIcon)
        shape = &logoShape;
    std::vector<unsigned long> property;
    if (shape == nullptr)
        return property;
    try {
        property.reserve(3 * 2 + 16 * 16 + 32 * 32 + 48 * 48);
        for (int size : {16, 32, 48})
            AppendIcon(property, *shape, size, everySample);
    } catch (const std::bad_alloc&) {
        property.clear(); // no memory for the pictures: the window goes without an icon
    }
    return property;
}

void ApplyCursor(Window xWindow, HCURSOR cursor) {
    Display* display = XDisplay();
    if (display == nullptr || xWindow == 0)
        return;
    if (cursorShowCount < 0) {
        XDefineCursor(display, xWindow, HiddenCursor(display));
    } else if (cursor == &arrowCursor) {
        if (arrowXCursor == 0)
            arrowXCursor = XCreateFontCursor(display, arrowCursor.shape);
        XDefineCursor(display, xWindow, arrowXCursor);
    } else {
        // Any other handle, null included, leaves the window with its parent's cursor.
        XUndefineCursor(display, xWindow);
    }
}

int ChangeCursorShowCount(bool show) {
    cursorShowCount += show ? 1 : -1;
    return cursorShowCount;
}

} // namespace port

// Only the system's stock icons and cursors exist: the program has no resources of its own.
HICON WINAPI LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr)
        return port::Refuse(port::Layer::win32, "LoadIcon: only stock icons, no module's own");
    switch (port::ResourceId(name)) {
    case 32512:
        return &port::applicationIcon;
    case 32517:
        return &port::windowsLogoIcon;
    default:
        return port::Refuse(port::Layer::win32, "LoadIcon: no stock icon %d",
                            port::ResourceId(name));
    }
}

HCURSOR WINAPI LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr) {
        return port::Refuse(port::Layer::win32, "LoadCursor: only stock cursors, no module's own");
    }
    if (port::ResourceId(name) != 32512) {
        return port::Refuse(port::Layer::win32, "LoadCursor: no stock cursor %d but the arrow",
                            port::ResourceId(name));
    }
    return &port::arrowCursor;
}
