#pragma once
// A current-able OpenGL 3.3 core context: EGL surfaceless (no window) or a QWindow's QOpenGLContext.
#include <memory>
#include <string>

class QWindow;

namespace platform {

class GLContext {
public:
    virtual ~GLContext();
    virtual bool MakeCurrent() = 0;
    // Whether this context is current on the calling thread (someone else may have switched contexts).
    virtual bool IsCurrent() const = 0;
    virtual void SwapBuffers() = 0;
    virtual bool HasWindow() const = 0;
    // The window's framebuffer object (0 for a plain window) and its size in pixels.
    virtual unsigned DefaultFramebuffer() = 0;
    virtual void WindowPixelSize(int& width, int& height) = 0;
    // 0: present at once; 1: wait for the vertical blank.
    virtual void SetSwapInterval(int interval) = 0;
    virtual QWindow* Window() const { return nullptr; }
    // The time (CLOCK_MONOTONIC seconds) of the last vertical blank, where the driver can tell.
    virtual bool LastVblankTime(double& /*seconds*/) { return false; }
};

// Swap interval on whichever window-system binding (EGL or GLX) the current context uses.
void ApplySwapInterval(int interval);

std::unique_ptr<GLContext> CreateEglSurfacelessContext(std::string* error);
// A context on a QOffscreenSurface (needs a QGuiApplication); for queries before a device exists.
std::unique_ptr<GLContext> CreateQtOffscreenContext(std::string* error);
// The window must have the OpenGL surface type (set here when it is not yet created).
std::unique_ptr<GLContext> CreateQtWindowContext(QWindow* window, int swapInterval, std::string* error);

} // namespace platform

namespace platform {
// GLX_OML_sync_control: the time (CLOCK_MONOTONIC seconds) of the last vertical blank of the current
// GLX drawable. False when the current context is not GLX or the driver cannot tell.
bool GlxLastVblankTime(double& seconds);
} // namespace platform
