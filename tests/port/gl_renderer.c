/* Prints the host GL's renderer string for DISPLAY, as glxinfo -B would: scripts/test checks
 * with it that a run meant for a driver really gets that driver. No part of the port is
 * linked; the string is the host's own. */
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "gl_renderer: cannot open the display\n");
        return 1;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == NULL) {
        fprintf(stderr, "gl_renderer: no RGBA visual\n");
        return 1;
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes set = {0};
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    Window window = XCreateWindow(display, root, 0, 0, 8, 8, 0, visual->depth, InputOutput,
                                  visual->visual, CWColormap, &set);
    GLXContext context = glXCreateContext(display, visual, NULL, True);
    int status = 1;
    if (context != NULL && glXMakeCurrent(display, window, context)) {
        const GLubyte* renderer = glGetString(GL_RENDERER);
        const GLubyte* version = glGetString(GL_VERSION);
        printf("OpenGL renderer string: %s\nOpenGL version string: %s\n",
               renderer ? (const char*)renderer : "?", version ? (const char*)version : "?");
        status = renderer != NULL ? 0 : 1;
        glXMakeCurrent(display, None, NULL);
    } else {
        fprintf(stderr, "gl_renderer: no GLX context\n");
    }
    if (context != NULL)
        glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, set.colormap);
    XFree(visual);
    XCloseDisplay(display);
    return status;
}
