/*
 * Wraps Qt's OpenGL contexts: one bound to an application window, and one on an offscreen surface
 * for queries made before a device exists. Both request OpenGL 3.3 core with the same settings.
 * Each creator checks for a QGuiApplication and creates the context, then rejects a version below
 * 3.3 and returns the context current, reporting the first failure through the error string. The
 * window context swaps only while the window is exposed and measures the window in device pixels.
 * It forwards swap-interval and vertical-blank queries to the EGL/GLX helpers and remembers the
 * last interval, so a repeated request does nothing. PrepareGLWindow applies the same format to a
 * window before it is created.
 */
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include "platform/gfx/GLContext.h"
#include "platform/gfx/GLDirect3D.h"

namespace platform {

namespace {

class QtContext final : public GLContext {
public:
    QWindow* window = nullptr;
    std::unique_ptr<QOpenGLContext> context;
    // -1 differs from the 0 or 1 the shown callers pass, so the first SetSwapInterval always
    // reaches ApplySwapInterval.
    int interval = -1;
    bool MakeCurrent() override { return context->makeCurrent(window); }
    bool IsCurrent() const override { return QOpenGLContext::currentContext() == context.get(); }
    void SwapBuffers() override {
        // While the window is not exposed, the swap is skipped and the frame is not shown.
        if (window->isExposed()) context->swapBuffers(window);
    }
    bool HasWindow() const override { return true; }
    unsigned DefaultFramebuffer() override { return context->defaultFramebufferObject(); }
    // The logical size times the device pixel ratio is rounded to the nearest pixel: 801 × 1.25 =
    // 1001.25 gives 1001.
    void WindowPixelSize(int& w, int& h) override {
        const qreal dpr = window->devicePixelRatio();
        w = static_cast<int>(window->width() * dpr + 0.5);
        h = static_cast<int>(window->height() * dpr + 0.5);
    }
    void SetSwapInterval(int i) override {
        // ApplySwapInterval acts on the current context, so this takes effect only while this
        // context is current.
        if (i == interval) return;
        interval = i;
        ApplySwapInterval(i);
    }
    QWindow* Window() const override { return window; }
    bool LastVblankTime(double& seconds) override { return GlxLastVblankTime(seconds); }
};

class QtOffscreenContext final : public GLContext {
public:
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    bool MakeCurrent() override { return context->makeCurrent(surface.get()); }
    bool IsCurrent() const override { return QOpenGLContext::currentContext() == context.get(); }
    void SwapBuffers() override {}
    bool HasWindow() const override { return false; }
    unsigned DefaultFramebuffer() override { return 0; }
    void WindowPixelSize(int& w, int& h) override { w = h = 0; }
    void SetSwapInterval(int) override {}
};

// The offscreen surface and its context both use this format, so the surface fits the context.
QSurfaceFormat CoreFormat() {
    QSurfaceFormat fmt;
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    return fmt;
}

} // namespace

void PrepareGLWindow(QWindow* window, bool vsync) {
    // The settings matter only before the native window exists; a null window or an already
    // created one is left alone.
    if (!window || window->handle()) return;
    QSurfaceFormat fmt = CoreFormat();
    fmt.setSwapInterval(vsync ? 1 : 0);
    // Depth and stencil are omitted because the window only receives blits.
    fmt.setDepthBufferSize(0); // the device draws into its own back buffer
    fmt.setStencilBufferSize(0);
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(fmt);
}

std::unique_ptr<GLContext> CreateQtOffscreenContext(std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::unique_ptr<GLContext>();
    };
    if (!QGuiApplication::instance()) return fail("no QGuiApplication");
    auto ctx = std::make_unique<QtOffscreenContext>();
    ctx->surface = std::make_unique<QOffscreenSurface>();
    ctx->surface->setFormat(CoreFormat());
    // The surface is created before the context, because MakeCurrent at the end binds the context
    // to it.
    ctx->surface->create();
    ctx->context = std::make_unique<QOpenGLContext>();
    ctx->context->setFormat(CoreFormat());
    if (!ctx->context->create()) return fail("no OpenGL context");
    const QSurfaceFormat got = ctx->context->format();
    // The check reads the format the context actually got, not the one requested: 3.2 fails, while
    // 3.3 or 4.0 passes.
    if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3))
        return fail("OpenGL is older than 3.3");
    if (!ctx->MakeCurrent()) return fail("the offscreen context cannot be made current");
    return ctx;
}

std::unique_ptr<GLContext> CreateQtWindowContext(QWindow* window, int swapInterval, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::unique_ptr<GLContext>();
    };
    if (!window) return fail("no window");
    if (!QGuiApplication::instance()) return fail("no QGuiApplication");
    // Starting from the window's own format keeps its other settings; only version, profile,
    // interval and buffer sizes are overridden.
    QSurfaceFormat fmt = window->format();
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    fmt.setSwapInterval(swapInterval);
    fmt.setDepthBufferSize(0); // the device draws into its own back buffer
    fmt.setStencilBufferSize(0);
    // Only a window that is not yet created gets the OpenGL surface type and this format; an
    // existing window must already be an OpenGL surface, as checked next.
    if (!window->handle()) {
        window->setSurfaceType(QSurface::OpenGLSurface);
        window->setFormat(fmt);
        window->create();
    }
    if (window->surfaceType() != QSurface::OpenGLSurface) return fail("the window is not an OpenGL surface");
    auto ctx = std::make_unique<QtContext>();
    ctx->window = window;
    ctx->context = std::make_unique<QOpenGLContext>();
    ctx->context->setFormat(fmt);
    if (!ctx->context->create()) return fail("no OpenGL context for the window");
    const QSurfaceFormat got = ctx->context->format();
    if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3))
        return fail("the window's OpenGL is older than 3.3");
    if (!ctx->MakeCurrent()) return fail("the window's context cannot be made current");
    // The interval is set after MakeCurrent because ApplySwapInterval acts on the current context.
    ctx->SetSwapInterval(swapInterval);
    return ctx;
}

} // namespace platform
