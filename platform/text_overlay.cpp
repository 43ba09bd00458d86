#include "platform/render_window.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>

void RenderWindow::BeginOverlayText() {
    if (overlayList == 0) {
        // Recorded once; the window size never changes during a run.
        overlayList = glGenLists(1);
        glNewList(overlayList, GL_COMPILE);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glListBase(fontBase - 32);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glBlendFunc(GL_ONE, GL_ONE);
        glEndList();
    }
    glCallList(overlayList);
}

void RenderWindow::PrintText(int x, int y, const char* fmt, ...) {
    if (fmt == nullptr)
        return;
    char text[256];
    va_list args;
    va_start(args, fmt);
    const int formatted = std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (formatted < 0)
        return;
    // A longer text is cut to what the buffer holds.
    const int length = formatted < int(sizeof(text)) ? formatted : int(sizeof(text)) - 1;
    // Only codes 32 to 127 have glyph lists; any other would run an unrelated list.
    for (int i = 0; i < length; ++i) {
        const unsigned char code = static_cast<unsigned char>(text[i]);
        if (code < 32 || code > 127)
            text[i] = '?';
    }
    glRasterPos2i(x, y);
    glCallLists(length, GL_UNSIGNED_BYTE, text);
}

void RenderWindow::EndOverlayText() {
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
