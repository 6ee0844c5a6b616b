/*
 * Builds OpenGL 3.3 core contexts that have no window, using EGL's surfaceless platform, and
 * provides two helpers that act on whatever context is current on the calling thread.
 * CreateEglSurfacelessContext goes through the display, initialization, API binding, an optional
 * config choice and context creation. It stops with a message at the first step that fails, and on
 * success returns the context already current. ApplySwapInterval prefers EGL when an EGL context
 * is current and otherwise tries GLX extensions, while GlxLastVblankTime reads the GLX sync
 * counters. The swap, window-size and interval methods of the surfaceless context do nothing,
 * since there is no window to present to.
 */
#include "platform/gfx/GLContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace platform {

GLContext::~GLContext() = default;

void ApplySwapInterval(int interval) {
    // The EGL branch returns even when eglSwapInterval fails, so GLX is tried only when no EGL
    // context is current.
    if (epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        eglSwapInterval(eglGetCurrentDisplay(), interval);
        return;
    }
#ifdef GLX_EXT_swap_control
    // epoxy_has_glx needs a real display: take the current context's.
    if (glXGetCurrentContext()) {
        Display* dpy = glXGetCurrentDisplay();
        if (!dpy || !epoxy_has_glx(dpy)) return;
        // The EXT form sets the interval on the current drawable and the MESA form on the current
        // context; with neither extension the interval is left unchanged.
        if (epoxy_has_glx_extension(dpy, 0, "GLX_EXT_swap_control"))
            glXSwapIntervalEXT(dpy, glXGetCurrentDrawable(), interval);
        else if (epoxy_has_glx_extension(dpy, 0, "GLX_MESA_swap_control"))
            glXSwapIntervalMESA(static_cast<unsigned>(interval));
    }
#endif
}

bool GlxLastVblankTime(double& seconds) {
#ifdef GLX_OML_sync_control
    if (!glXGetCurrentContext()) return false;
    Display* dpy = glXGetCurrentDisplay();
    if (!dpy || !epoxy_has_glx(dpy) || !epoxy_has_glx_extension(dpy, 0, "GLX_OML_sync_control")) return false;
    int64_t ust = 0, msc = 0, sbc = 0;
    // A UST of zero or below is treated the same as a driver that cannot tell.
    if (!glXGetSyncValuesOML(dpy, glXGetCurrentDrawable(), &ust, &msc, &sbc) || ust <= 0) return false;
    // The counter is scaled as microseconds: a UST of 16683000 becomes 16.683 seconds.
    seconds = static_cast<double>(ust) * 1e-6;
    return true;
#else
    (void)seconds;
    return false;
#endif
}

namespace {

class EglContext final : public GLContext {
public:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    ~EglContext() override {
        if (display != EGL_NO_DISPLAY) {
            // The context is released from the calling thread before it is destroyed.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            // The display is shared by every surfaceless context of the process: never terminated here.
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        }
    }
    // No draw or read surface is bound; this works only because creation checked
    // EGL_KHR_surfaceless_context.
    bool MakeCurrent() override { return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE; }
    bool IsCurrent() const override { return eglGetCurrentContext() == context; }
    void SwapBuffers() override {}
    bool HasWindow() const override { return false; }
    unsigned DefaultFramebuffer() override { return 0; }
    void WindowPixelSize(int& w, int& h) override { w = h = 0; }
    void SetSwapInterval(int) override {}
};

} // namespace

std::unique_ptr<GLContext> CreateEglSurfacelessContext(std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::unique_ptr<GLContext>();
    };
    if (!epoxy_has_egl()) return fail("no EGL library");
    // The object exists before the display so that each later failure destroys it, and its
    // destructor frees whatever was already made.
    auto ctx = std::make_unique<EglContext>();
    // Client extensions are queried with EGL_NO_DISPLAY, because no display exists yet.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return fail("no surfaceless EGL platform (EGL_MESA_platform_surfaceless)");
    // The client extension entry works on EGL 1.4 as well; epoxy cannot know the version before a display exists.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base"))
        ctx->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    else
        ctx->display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (ctx->display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display (EGL_MESA_platform_surfaceless)");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(ctx->display, &major, &minor)) {
        // The display is cleared so that the destructor does not call eglMakeCurrent on a display
        // that failed to initialize.
        ctx->display = EGL_NO_DISPLAY;
        return fail("eglInitialize failed");
    }
    if (!epoxy_has_egl_extension(ctx->display, "EGL_KHR_surfaceless_context"))
        return fail("EGL_KHR_surfaceless_context missing");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL has no desktop OpenGL");
    // With either configless extension the config stays null and the context is created without
    // one; otherwise the first config that can render OpenGL is chosen.
    EGLConfig config = nullptr;
    if (!epoxy_has_egl_extension(ctx->display, "EGL_KHR_no_config_context") &&
        !epoxy_has_egl_extension(ctx->display, "EGL_MESA_configless_context")) {
        const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(ctx->display, attrs, &config, 1, &n) || n < 1) return fail("no EGL config for OpenGL");
    }
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // The context shares objects with no other context.
    ctx->context = eglCreateContext(ctx->display, config, EGL_NO_CONTEXT, ctxAttrs);
    if (ctx->context == EGL_NO_CONTEXT) return fail("no OpenGL 3.3 core context from EGL");
    // The context is returned current, so the caller can issue GL calls at once.
    if (!ctx->MakeCurrent()) return fail("eglMakeCurrent without a surface failed");
    return ctx;
}


} // namespace platform
