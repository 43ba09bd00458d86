// The pixel formats against their plain definition: every configuration asked for every
// attribute, every format described and scored in full. The port takes short cuts (the host's
// own choice, places read only while formats tie); they must not change the list or the choice.
#include <gtest/gtest.h>

#include <windows.h>

#include "wgl/pixel_format.h"
#include "win32/x11_display.h"

#include <array>
#include <vector>

namespace {
// A failed query counts as 0, so an attribute the host does not know reads as absent.
int Attribute(Display* display, GLXFBConfig config, int attribute) {
    int value = 0;
    return glXGetFBConfigAttrib(display, config, attribute, &value) == Success ? value : 0;
}

// How many bits or buffers are missing: 16 for a wanted 24 gives 8, and 32 for a wanted 24 gives
// 0. Excess is the mirror image, so at most one of the two is above zero for the same pair.
int Shortfall(int have, int want) {
    return have < want ? want - have : 0;
}
int Excess(int have, int want) {
    return have > want ? have - want : 0;
}

// The first format with the lowest score, or 0.
int ClosestByFullScore(Display* display, std::vector<port::PixelFormat>& formats,
                       const PIXELFORMATDESCRIPTOR& r) {
    const bool wantDouble = r.dwFlags & PFD_DOUBLEBUFFER;
    const bool doubleDontCare = r.dwFlags & PFD_DOUBLEBUFFER_DONTCARE;
    const bool wantStereo = r.dwFlags & PFD_STEREO;
    const bool stereoDontCare = r.dwFlags & PFD_STEREO_DONTCARE;
    const bool depthDontCare = r.dwFlags & PFD_DEPTH_DONTCARE;
    // With depth set to don't care the wanted depth is 0, so nothing can be missing. The excess is
    // forced to 0 as well, and depth then has no say in the score.
    const int wantDepth = depthDontCare ? 0 : r.cDepthBits;
    int best = 0;
    std::array<int, 14> bestScore{};
    // Formats are numbered from 1, as Windows numbers them, which leaves 0 free to mean that none
    // was found.
    for (int n = 1; n <= int(formats.size()); ++n) {
        const port::PixelFormat* f = port::DescribedFormat(display, formats, n);
        if (f == nullptr)
            continue;
        const PIXELFORMATDESCRIPTOR& h = f->descriptor;
        const bool isDouble = h.dwFlags & PFD_DOUBLEBUFFER;
        const bool isStereo = h.dwFlags & PFD_STEREO;
        // A wanted back buffer or stereo is a hard condition, and a format without it is out. The
        // other way round is milder: a double-buffered format for a single-buffered request stays
        // in and only pays one point in its place below.
        if ((wantDouble && !doubleDontCare && !isDouble) ||
            (wantStereo && !stereoDontCare && !isStereo))
            continue;
        // Arrays compare place by place, so an earlier place outweighs all later ones together.
        // What is missing comes first, then mismatched modes and slowness, then what is too much.
        // For a wanted depth of 16, a format with 24 scores 0 missing and 8 too much and beats one
        // with 32, which has 16 too much. In the last place 0 samples with sRGB give 1 and 2
        // samples without it give 4, so samples weigh more.
        const std::array<int, 14> score = {
            Shortfall(h.cColorBits, r.cColorBits),
            Shortfall(h.cAlphaBits, r.cAlphaBits),
            Shortfall(h.cDepthBits, wantDepth),
            Shortfall(h.cStencilBits, r.cStencilBits),
            Shortfall(h.cAccumBits, r.cAccumBits),
            Shortfall(h.cAuxBuffers, r.cAuxBuffers),
            (!doubleDontCare && isDouble != wantDouble) ? 1 : 0,
            (!stereoDontCare && isStereo != wantStereo) ? 1 : 0,
            f->slow ? 1 : 0,
            Excess(h.cColorBits, r.cColorBits) + Excess(h.cAlphaBits, r.cAlphaBits),
            depthDontCare ? 0 : Excess(h.cDepthBits, wantDepth),
            Excess(h.cStencilBits, r.cStencilBits),
            Excess(h.cAccumBits, r.cAccumBits) + Excess(h.cAuxBuffers, r.cAuxBuffers),
            f->samples * 2 + (f->sRGB ? 1 : 0),
        };
        // The strict comparison keeps the earlier format on a tie. The test for 0 is needed
        // because bestScore starts as all zeros and no score can be lower than that.
        if (best == 0 || score < bestScore) {
            best = n;
            bestScore = score;
        }
    }
    return best;
}
} // namespace

TEST(PixelFormats, AreTheRenderableConfigurationsWithAVisualInTheHostsOrder) {
    Display* display = port::XDisplay();
    ASSERT_NE(display, nullptr);
    const std::vector<port::PixelFormat>& formats = port::PixelFormats(display);
    const int wanted[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    ASSERT_NE(configs, nullptr);
    std::vector<GLXFBConfig> expected;
    for (int i = 0; i < count; ++i) {
        const int type = Attribute(display, configs[i], GLX_X_VISUAL_TYPE);
        // The request above does not cover these conditions, so they are checked here for each
        // configuration.
        if (!Attribute(display, configs[i], GLX_X_RENDERABLE) ||
            (type != GLX_TRUE_COLOR && type != GLX_DIRECT_COLOR))
            continue;
        // The visual is fetched only to learn whether there is one, and is freed at once.
        if (XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i])) {
            XFree(visual);
            expected.push_back(configs[i]);
        }
    }
    // This frees the array alone. The handles copied into expected are still compared below.
    XFree(configs);
    // Without this check two empty lists would agree and the test would pass having compared
    // nothing.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(formats.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(formats[i].config, expected[i]) << "format " << i + 1;
}

TEST(PixelFormats, TheChoiceIsTheFirstOfTheLowestFullScore) {
    Display* display = port::XDisplay();
    ASSERT_NE(display, nullptr);
    std::vector<port::PixelFormat>& formats = port::PixelFormats(display);
    // The plain 0 asks for single buffering, which is not the same as not caring. PFD_STEREO alone
    // rules out each format without stereo, so on a host without any both sides must answer 0.
    // With its don't-care flag added, it rules out none.
    const DWORD flagSets[] = {PFD_DOUBLEBUFFER,
                              0,
                              PFD_DOUBLEBUFFER_DONTCARE,
                              PFD_DOUBLEBUFFER | PFD_DEPTH_DONTCARE,
                              PFD_STEREO,
                              PFD_STEREO | PFD_STEREO_DONTCARE | PFD_DOUBLEBUFFER};
    // Requests every format meets, some none meets (the closest then misses something), and
    // ties broken by the later places (accumulation, auxiliary buffers, samples).
    const struct {
        BYTE colour, alpha, depth, stencil, accum, aux;
    } requests[] = {{32, 8, 32, 0, 0, 0},   {32, 8, 24, 8, 0, 0},  {24, 0, 24, 0, 0, 0},
                    {16, 0, 16, 0, 0, 0},   {0, 0, 0, 0, 0, 0},    {32, 8, 0, 0, 0, 0},
                    {48, 16, 40, 16, 0, 0}, {32, 8, 24, 8, 64, 1}, {16, 1, 16, 1, 16, 0},
                    {8, 0, 0, 0, 32, 0}};
    int found = 0;
    for (const DWORD flags : flagSets) {
        for (const auto& q : requests) {
            SCOPED_TRACE(testing::Message()
                         << "flags " << flags << ", " << int(q.colour) << "/" << int(q.alpha) << "/"
                         << int(q.depth) << "/" << int(q.stencil) << ", accum " << int(q.accum)
                         << ", aux " << int(q.aux));
            PIXELFORMATDESCRIPTOR r{};
            r.nSize = sizeof r;
            r.nVersion = 1;
            r.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | flags;
            r.iPixelType = PFD_TYPE_RGBA;
            r.cColorBits = q.colour;
            r.cAlphaBits = q.alpha;
            r.cDepthBits = q.depth;
            r.cStencilBits = q.stencil;
            r.cAccumBits = q.accum;
            r.cAuxBuffers = q.aux;
            // The six flag sets and ten requests make 60 comparisons. Both sides work on the same
            // list, so the numbers they return can be compared directly.
            const int expected = ClosestByFullScore(display, formats, r);
            EXPECT_EQ(port::ClosestPixelFormat(display, formats, r), expected);
            found += expected != 0;
        }
    }
    // Two answers of 0 also count as equal, so at least one request must have found a real format
    // for the test to mean something.
    EXPECT_GT(found, 0);
}
