// What a draw brings in line first, in one place and in this order. The stages are made for
// each other: the fragment side leaves out what the vertex program delivers as constants (the
// results it never writes), and the vertex program writes only what the fragment side reads.
// So the steps run vertex-unwritten, fragment side, vertex variant; a stage with nothing
// changed costs a flag test.
#include "nvgl/core/context.h"

namespace nvgl {
namespace {

bool BringStagesInLine(Context& c) {
    // A list called between glBegin and glEnd: programs cannot change there.
    if (c.inBeginEnd)
        return true;
    // 1. What the vertex program leaves at (0, 0, 0, 1) for this draw. Pixel draws and lists
    //    (which may hold them) take their colour from elsewhere: for them it promises nothing.
    const uint64_t unwritten = c.emulateVP && c.vertexDraw ? vp::Unwritten(*c.vp) : 0;
    // 2. The fragment side: the combiners' program, and what it reads of the vertex results.
    uint64_t reads = kAllVertexResults;
    if (c.emulateRC && !rc::PrepareDraw(*c.rc, unwritten, &reads))
        return false;
    // 3. The vertex program's variant for what the fragment side reads. A raster position
    //    keeps all the results, for pixels drawn there under any later state.
    return !c.emulateVP || vp::PrepareDraw(*c.vp, c.rasterPosition ? kAllVertexResults : reads);
}

} // namespace

bool PrepareDraw(Context& c, bool rasterPos) {
    if (c.Recording() && c.compileMode == GL_COMPILE) {
        c.segmentEffect.rasterPos |= rasterPos; // the list sets it when it runs
        return true;                            // nothing is drawn now
    }
    c.rasterPosition = rasterPos;
    const bool ok =
        c.Recording() ? PrepareDrawWhileCompiling(c, &BringStagesInLine) : BringStagesInLine(c);
    c.rasterPosition = false;
    if (c.Recording())
        c.segmentEffect.rasterPos |= rasterPos; // in the segment opened after the draw's work
    return ok;
}

bool ReadyToDraw(DrawKind kind, Context** emulated) {
    Context* c = CurrentContext();
    if (c == nullptr || !c->Active()) {
        if (emulated != nullptr)
            *emulated = nullptr;
        return true;
    }
    if (emulated != nullptr)
        *emulated = c;
    c->vertexDraw = kind == DrawKind::vertices;
    const bool ok = PrepareDraw(*c, kind == DrawKind::rasterPos);
    c->vertexDraw = false;
    return ok;
}

} // namespace nvgl
