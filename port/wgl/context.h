// WGL rendering contexts over GLX contexts.
#ifndef LUMIVANE_PORT_WGL_CONTEXT_H
#define LUMIVANE_PORT_WGL_CONTEXT_H

#include <windows.h>

namespace port {

// Releases the current context if it draws to this device context, which is going away.
void ForgetDrawable(HDC__* dc);

} // namespace port

#endif
