// The port's side of the attribute stacks. Every push and pop of a context passes through the
// port (a list keeps them as port commands), so the depths are the port's own count against
// the host's limits; each stage pushes and pops its own groups beside the core's (the list
// base), after the host's push or pop succeeded.
#include "nvgl/core/context.h"

#include <new>

namespace nvgl {
namespace {

// One entry of every stack; false, with nothing pushed, without memory.
bool PushEntry(Context& c, GLbitfield mask) {
    try {
        c.attribStack.push_back({mask, c.listBaseKnown, c.listBase});
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (c.emulateRC && !rc::PushAttrib(*c.rc, mask)) {
        c.attribStack.pop_back();
        return false;
    }
    if (c.emulateVP && !vp::PushAttrib(*c.vp, mask)) {
        // The combiners' entry restores what they hold now: nothing changed since the push.
        if (c.emulateRC)
            rc::PopAttrib(*c.rc);
        c.attribStack.pop_back();
        return false;
    }
    if (c.ts != nullptr && !ts::PushAttrib(*c.ts, mask)) {
        if (c.emulateVP)
            vp::PopAttrib(*c.vp);
        if (c.emulateRC)
            rc::PopAttrib(*c.rc);
        c.attribStack.pop_back();
        return false;
    }
    return true;
}

// After the host popped: each stage's entry, and the copies of what the host restored.
void PopEntry(Context& c) {
    const Context::Saved& saved = c.attribStack.back();
    if (saved.mask & GL_LIST_BIT) {
        c.listBaseKnown = saved.listBaseKnown;
        c.listBase = saved.listBase;
    }
    c.attribStack.pop_back();
    if (c.emulateRC)
        rc::PopAttrib(*c.rc);
    if (c.emulateVP)
        vp::PopAttrib(*c.vp);
    if (c.ts != nullptr)
        ts::PopAttrib(*c.ts);
}

} // namespace

void AfterHostPushAttrib(Context& c, GLbitfield mask) {
    const HostGL& h = Host();
    // The host pushed unless the stack was full (GL_STACK_OVERFLOW), or, after a list that
    // may have left it inside glBegin, unless it is there: then its depth tells (inside, the
    // query fails too, with the push's own error, and leaves the depth as it was).
    GLint depth = GLint(c.attribStack.size()) + 1;
    if (c.stackUnsure) {
        depth = GLint(c.attribStack.size());
        h.GetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    } else if (depth > c.maxAttribDepth) {
        return;
    }
    while (GLint(c.attribStack.size()) < depth) {
        if (!PushEntry(c, mask)) {
            // No room for the port's copy: the push is undone, so the stacks stay in step.
            h.PopAttrib();
            RaiseError(GL_OUT_OF_MEMORY);
            return;
        }
    }
}

void AfterHostPopAttrib(Context& c) {
    GLint depth = GLint(c.attribStack.size()) - 1; // nothing popped on GL_STACK_UNDERFLOW
    if (c.stackUnsure) {
        depth = GLint(c.attribStack.size());
        Host().GetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    }
    while (GLint(c.attribStack.size()) > depth && !c.attribStack.empty())
        PopEntry(c);
}

// Only the vertex program keeps client state of its own.
// One entry of the stages' client attribute stacks; false, with nothing pushed, without memory.
static bool PushPortClientAttrib(Context& c, GLbitfield mask) {
    if (c.emulateVP && !vp::PushClientAttrib(*c.vp, mask))
        return false;
    if (c.emulateVAR && !var::PushClientAttrib(*c.var, mask)) {
        if (c.emulateVP)
            vp::PopClientAttrib(*c.vp);
        return false;
    }
    return true;
}

void AfterHostPushClientAttrib(Context& c, GLbitfield mask) {
    const HostGL& h = Host();
    GLint depth = c.clientDepth + 1;
    if (c.stackUnsure) {
        depth = c.clientDepth;
        h.GetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    } else if (depth > c.maxClientDepth) {
        return; // GL_STACK_OVERFLOW
    }
    for (; c.clientDepth < depth; ++c.clientDepth) {
        if (!PushPortClientAttrib(c, mask)) {
            h.PopClientAttrib();
            RaiseError(GL_OUT_OF_MEMORY);
            return;
        }
    }
}

void AfterHostPopClientAttrib(Context& c) {
    GLint depth = c.clientDepth - 1; // nothing popped on GL_STACK_UNDERFLOW
    if (c.stackUnsure) {
        depth = c.clientDepth;
        Host().GetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    }
    for (; c.clientDepth > depth && c.clientDepth > 0; --c.clientDepth) {
        if (c.emulateVP)
            vp::PopClientAttrib(*c.vp);
        if (c.emulateVAR)
            var::PopClientAttrib(*c.var);
    }
}

} // namespace nvgl
