// The device on OpenGL 3.3 core. The back buffer and render targets are framebuffer objects whose GL
// row 0 holds Direct3D's top row, so read-backs and textures need no flipping; Present flips once
// when it blits to the window.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/gfx/D3DX.h"
#include "platform/gfx/GLDeviceImpl.h"

namespace platform::gldev {

// The device holds a reference on the Direct3D object for its whole life; the destructor releases
// it.
GLDevice::GLDevice(GLDirect3D* d3d, std::unique_ptr<GLContext> context, const D3DPRESENT_PARAMETERS& pp)
    : d3d_(d3d), context_(std::move(context)), params_(pp) {
    d3d_->AddRef();
}

bool GLDevice::MakeCurrent() {
    if (!context_) return false;
    // The switch is skipped when the context is already current; this is checked on every call
    // because another context may have been made current on this thread.
    return context_->IsCurrent() || context_->MakeCurrent();
}

// Creates the objects that belong to the context: one vertex array that stays bound, and one
// sampler bound to each drawn stage's unit with its valid flag cleared. RecreateContext calls this
// again for a new context.
HRESULT GLDevice::InitGL() {
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    // epoxy reports the version times ten, so 3.3 is 33.
    if (epoxy_gl_version() < 33) return D3DERR_NOTAVAILABLE;
    info_ = QueryGLInfo();
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenSamplers(kDrawnTextureStages, samplers_);
    for (int i = 0; i < kDrawnTextureStages; ++i) {
        glBindSampler(i, samplers_[i]);
        samplerValid_[i] = false;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (context_->HasWindow()) {
        const UINT interval = params_.FullScreen_PresentationInterval;
        // D3DPRESENT_INTERVAL_IMMEDIATE maps to interval 0, and every other presentation interval
        // waits for the vertical blank.
        context_->SetSwapInterval(interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }
    return D3D_OK;
}

bool GLDevice::Init(std::string* error) {
    if (FAILED(InitGL())) {
        if (error) *error = "OpenGL 3.3 core is not available";
        return false;
    }
    // InitGL must run first, because MakeBackBuffer checks sizes against info_.maxTextureSize.
    if (!MakeBackBuffer(params_.BackBufferWidth, params_.BackBufferHeight, params_.BackBufferFormat,
                        params_.EnableAutoDepthStencil != 0, params_.AutoDepthStencilFormat)) {
        if (error) *error = "the back buffer cannot be made";
        return false;
    }
    SetDefaultDeviceState(state_, params_.EnableAutoDepthStencil != 0);
    // The viewport covers the whole back buffer with a depth range of 0 to 1.
    state_.viewport = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    d3d_->SetActiveDevice(this);
    return true;
}

// When alive and current, GL names are deleted and owned resources are asked to DeleteGL;
// otherwise they only ForgetGL, with no GL calls. In both cases the bookkeeping is zeroed so that
// a later InitGL starts from nothing.
void GLDevice::DestroyGLObjects(bool alive) {
    if (alive && MakeCurrent()) {
        for (auto& [k, fbo] : fbos_) glDeleteFramebuffers(1, &fbo);
        fbos_.clear();
        for (auto& [k, p] : programs_) glDeleteProgram(p.name);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        glDeleteSamplers(kDrawnTextureStages, samplers_);
        if (streamVb_) glDeleteBuffers(1, &streamVb_);
        if (streamIb_) glDeleteBuffers(1, &streamIb_);
        ClearWrapCache(true);
        for (GLOwned* r : owned_) r->DeleteGL();
    } else {
        for (GLOwned* r : owned_) r->ForgetGL();
    }
    wrapCache_.clear();
    fbos_.clear();
    programs_.clear();
    vao_ = 0;
    std::fill(std::begin(samplers_), std::end(samplers_), 0u);
    std::fill(std::begin(samplerValid_), std::end(samplerValid_), false);
    streamVb_ = streamIb_ = 0;
    streamVbSize_ = streamIbSize_ = 0;
}

// Surfaces and bindings are released while the context still exists, then GL objects are deleted.
// Only after that are owned resources orphaned and the context dropped.
GLDevice::~GLDevice() {
    ReleaseBindings();
    SafeRelease(renderTarget_);
    SafeRelease(depth_);
    SafeRelease(backColor_);
    SafeRelease(backDepth_);
    DestroyGLObjects(true);
    for (GLOwned* r : owned_) r->Orphan();
    owned_.clear();
    context_.reset();
    // The active device is cleared only if it is still this device.
    if (d3d_->ActiveDevice() == this) d3d_->SetActiveDevice(nullptr);
    d3d_->Release();
}

// Tears everything down while the old context is usable, then builds a window context or a
// surfaceless one and reruns InitGL.
bool GLDevice::RecreateContext(HWND window) {
    DestroyGLObjects(true);
    context_.reset();
    std::string error;
    if (window) {
        const UINT interval = params_.FullScreen_PresentationInterval;
        context_ = CreateQtWindowContext(static_cast<QWindow*>(window),
                                         interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1, &error);
    } else {
        context_ = CreateEglSurfacelessContext(&error);
    }
    if (!context_) return false;
    // The vertical-blank support is probed again for the new context.
    scanLineState_ = -1;
    return SUCCEEDED(InitGL());
}

bool GLDevice::MakeBackBuffer(UINT w, UINT h, D3DFORMAT format, bool depth, D3DFORMAT depthFormat) {
    // A size of zero, or one above the GL texture limit, is rejected before the current surfaces
    // are touched, so the old buffers stay in place.
    if (w == 0 || h == 0 || w > static_cast<UINT>(info_.maxTextureSize) || h > static_cast<UINT>(info_.maxTextureSize))
        return false;
    SafeRelease(renderTarget_);
    SafeRelease(depth_);
    SafeRelease(backColor_);
    SafeRelease(backDepth_);
    // The render target and the depth surface take their own references, separate from the
    // back-buffer pointers.
    backColor_ = new GLRenderbufferSurface(this, w, h, format == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : format,
                                           D3DUSAGE_RENDERTARGET);
    renderTarget_ = backColor_;
    renderTarget_->AddRef();
    if (depth) {
        backDepth_ = new GLRenderbufferSurface(this, w, h, depthFormat, D3DUSAGE_DEPTHSTENCIL);
        depth_ = backDepth_;
        depth_->AddRef();
    }
    if (!MakeCurrent()) return false;
    // Name() is called on each surface while the context is current; a GL error raised here makes
    // the call fail.
    backColor_->Name();
    if (backDepth_) backDepth_->Name();
    return glGetError() == GL_NO_ERROR;
}

// Deletes every cached framebuffer that uses either name; a name of 0 matches nothing.
void GLDevice::ForgetFramebuffers(GLuint colorName, GLuint depthName) {
    for (auto it = fbos_.begin(); it != fbos_.end();) {
        const auto& [isTex, cName, level, dName] = it->first;
        (void)isTex, (void)level;
        if ((colorName && cName == colorName) || (depthName && dName == depthName)) {
            glDeleteFramebuffers(1, &it->second);
            it = fbos_.erase(it);
        } else {
            ++it;
        }
    }
}

// Framebuffers are cached by the key (is texture, color name, mip level, depth name), so two
// levels of one texture get separate framebuffers. A depth surface that is not a GL renderbuffer
// counts as no depth.
GLuint GLDevice::FramebufferFor(Surface* color, Surface* depth, bool* hasDepth) {
    bool isTex = false;
    GLuint cName = 0, dName = 0;
    UINT level = 0;
    if (auto* ts = dynamic_cast<TextureSurface*>(color)) {
        auto* t = static_cast<GLTexture*>(ts->texture);
        isTex = true;
        cName = t->Name();
        level = ts->level;
        // The texture is marked as written through a render target.
        t->rtWritten = true;
    } else if (auto* rs = dynamic_cast<GLRenderbufferSurface*>(color)) {
        cName = rs->Name();
    }
    if (auto* ds = dynamic_cast<GLRenderbufferSurface*>(depth)) dName = ds->Name();
    *hasDepth = dName != 0;
    auto key = std::make_tuple(isTex, cName, level, dName);
    auto it = fbos_.find(key);
    if (it != fbos_.end()) return it->second;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // The new framebuffer is left bound to GL_FRAMEBUFFER; callers rebind what they need.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (isTex)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cName, static_cast<GLint>(level));
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, cName);
    if (dName) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, dName);
    fbos_[key] = fbo;
    return fbo;
}

bool GLDevice::BindTarget() {
    bool hasDepth = false;
    GLuint fbo = FramebufferFor(renderTarget_, depth_, &hasDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const D3DVIEWPORT8& vp = state_.viewport;
    // The viewport's Y is used as GL y without flipping, because GL row 0 holds Direct3D's top
    // row.
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    return hasDepth;
}

// Each read uses a temporary framebuffer. Rows come back as 4-byte BGRA pixels, w × 4 bytes each,
// top row first, and the read binding is reset to 0 afterwards.
void GLDevice::ReadColor(bool isTexture, GLuint name, UINT level, UINT w, UINT h, std::uint8_t* out) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    if (isTexture)
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, static_cast<GLint>(level));
    else
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
}

HRESULT GLDevice::ResourceManagerDiscardBytes(DWORD bytes) {
    // The call is logged before the context check, so the log records it even when it fails.
    Log("ResourceManagerDiscardBytes", {double(bytes)});
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    ClearWrapCache(true);
    for (GLOwned* r : owned_)
        if (r->Managed()) r->DeleteGL();
    return D3D_OK;
}

UINT GLDevice::GetAvailableTextureMem() { return info_.textureMemory ? info_.textureMemory : kDefaultTextureMemory; }

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* pp) {
    if (!pp) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS np = *pp;
    // A new window needs a new context first, because the back buffer below is made in that
    // context.
    if (np.hDeviceWindow != params_.hDeviceWindow) {
        params_.hDeviceWindow = np.hDeviceWindow;
        params_.FullScreen_PresentationInterval = np.FullScreen_PresentationInterval;
        if (!RecreateContext(np.hDeviceWindow)) return D3DERR_NOTAVAILABLE;
    }
    // A zero width or height is taken from the window's pixel size; a surfaceless context has no
    // window, so the call fails.
    if (np.BackBufferWidth == 0 || np.BackBufferHeight == 0) {
        int w = 0, h = 0;
        if (context_->HasWindow()) context_->WindowPixelSize(w, h);
        if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
        if (np.BackBufferWidth == 0) np.BackBufferWidth = static_cast<UINT>(w);
        if (np.BackBufferHeight == 0) np.BackBufferHeight = static_cast<UINT>(h);
    }
    if (np.BackBufferFormat == D3DFMT_UNKNOWN) np.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    ReleaseBindings();
    if (!MakeBackBuffer(np.BackBufferWidth, np.BackBufferHeight, np.BackBufferFormat, np.EnableAutoDepthStencil != 0,
                        np.AutoDepthStencilFormat)) {
        // Keep a usable device at the old size.
        MakeBackBuffer(params_.BackBufferWidth, params_.BackBufferHeight, params_.BackBufferFormat,
                       params_.EnableAutoDepthStencil != 0, params_.AutoDepthStencilFormat);
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (context_->HasWindow())
        context_->SetSwapInterval(np.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    *pp = np;
    params_ = np;
    // As on a new device, every state returns to its default.
    SetDefaultDeviceState(state_, np.EnableAutoDepthStencil != 0);
    state_.viewport = D3DVIEWPORT8{0, 0, np.BackBufferWidth, np.BackBufferHeight, 0.0f, 1.0f};
    Log("Reset", {double(np.BackBufferWidth), double(np.BackBufferHeight)});
    return D3D_OK;
}

HRESULT GLDevice::Present(const RECT* src, const RECT* dst, HWND, const void*) {
    // Presenting between BeginScene and EndScene is refused.
    if (state_.inScene) return D3DERR_INVALIDCALL;
    Log("Present", {});
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    if (!context_->HasWindow()) {
        // Without a window, presenting only flushes the GL commands.
        glFlush();
        return D3D_OK;
    }
    int ww = 0, wh = 0;
    context_->WindowPixelSize(ww, wh);
    // A window of zero size, such as a minimized one, gets nothing drawn and still succeeds.
    if (ww <= 0 || wh <= 0) return D3D_OK;
    // The blit always reads the back buffer, not the current render target.
    const BlitRects r = PresentBlit(src, dst, backColor_->width, backColor_->height, ww, wh);
    bool hasDepth = false;
    GLuint fbo = FramebufferFor(backColor_, nullptr, &hasDepth);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_->DefaultFramebuffer());
    // The scissor test and the color mask left over from drawing must not cut down the clear or
    // the blit.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (dst) { // outside the destination the window keeps black, not stale pictures
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(r.sx0, r.sy0, r.sx1, r.sy1, r.dx0, r.dy0, r.dx1, r.dy1, GL_COLOR_BUFFER_BIT,
                      r.stretched ? GL_LINEAR : GL_NEAREST);
    // GL_FRAMEBUFFER is reset to 0, so the next BindTarget rebinds its own framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context_->SwapBuffers();
    return D3D_OK;
}

bool GLDevice::CanReadScanLine() {
    // -1 means not probed yet; the probe runs once per context, and its result is stored as 1 or
    // 0.
    if (scanLineState_ < 0) {
        double t = 0;
        scanLineState_ = (MakeCurrent() && context_->LastVblankTime(t)) ? 1 : 0;
    }
    return scanLineState_ == 1;
}

HRESULT GLDevice::GetRasterStatus(D3DRASTER_STATUS* status) {
    if (!status || !CanReadScanLine()) return D3DERR_INVALIDCALL;
    double last = 0;
    if (!MakeCurrent() || !context_->LastVblankTime(last)) return D3DERR_INVALIDCALL;
    DisplaySync* sync = d3d_->GetDisplaySync();
    const UINT rate = sync->RefreshRate();
    const UINT lines = sync->DisplayHeight();
    if (rate == 0 || lines == 0) return D3DERR_INVALIDCALL;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double now = ts.tv_sec + ts.tv_nsec * 1e-9;
    // Blanking is about 4 % of a frame's lines on common timings.
    const unsigned total = lines + std::max(1u, lines / 24);
    return EstimateRasterStatus(now, last, 1.0 / rate, lines, total, status) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GLDevice::SetRenderTarget(Surface* rt, Surface* ds) {
    // Only surfaces with render-target usage that are texture levels or GL renderbuffers are
    // accepted; depth must be a GL renderbuffer with a depth format.
    if (rt) {
        D3DSURFACE_DESC d;
        rt->GetDesc(&d);
        if (!(d.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
        if (!dynamic_cast<TextureSurface*>(rt) && !dynamic_cast<GLRenderbufferSurface*>(rt))
            return D3DERR_INVALIDCALL;
    }
    if (ds) {
        auto* gs = dynamic_cast<GLRenderbufferSurface*>(ds);
        if (!gs || !gs->IsDepth()) return D3DERR_INVALIDCALL;
    }
    return AttachTargets(rt, ds);
}

HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    Log("Clear", {double(count), double(flags), double(color), z, double(stencil)});
    // A null rects pointer with any count clears the whole viewport; a rects pointer with count 0
    // clears nothing.
    if (count == 0 && rects) return D3D_OK; // rectangles, none of them counted: nothing to clear
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    const bool hasDepth = BindTarget();
    // The target is bound first, so the depth check applies to the surfaces actually attached.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth) return D3DERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // D3DCOLOR is ARGB: 0x80FF0000 gives red 1.0, and alpha 0.5 only when the target has
        // alpha, otherwise 1.0.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     TargetHasAlpha() ? ((color >> 24) & 0xFF) / 255.0f : 1.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        // Only the low 8 bits of the stencil value are kept.
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    if (!mask) return D3D_OK;
    const D3DVIEWPORT8& vp = state_.viewport;
    // Each rectangle is clipped to the viewport and used as the scissor, with no flip: viewport
    // (0,0,640,480) and rect (600,400,700,500) give scissor (600,400,40,80).
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max<LONG>(x1, vp.X), y1 = std::max<LONG>(y1, vp.Y);
        x2 = std::min<LONG>(x2, vp.X + vp.Width), y2 = std::min<LONG>(y2, vp.Y + vp.Height);
        if (x2 <= x1 || y2 <= y1) return;
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    };
    if (!rects) // a count without rectangles clears the whole viewport
        clearRect(vp.X, vp.Y, vp.X + vp.Width, vp.Y + vp.Height);
    else
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    // The scissor test is switched off again, since draws elsewhere do not expect it.
    glDisable(GL_SCISSOR_TEST);
    return D3D_OK;
}

} // namespace platform::gldev

namespace platform {

using gldev::GLDevice;

HRESULT CreateGLDevice(GLDirect3D* d3d, D3DPRESENT_PARAMETERS* pp, Device** out) {
    std::string error;
    std::unique_ptr<GLContext> ctx;
    // D3DPRESENT_INTERVAL_IMMEDIATE maps to 0, and everything else maps to 1.
    const int interval = pp->FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
    // A window handle is treated as a QWindow; without one, the device renders surfaceless.
    if (pp->hDeviceWindow)
        ctx = CreateQtWindowContext(static_cast<QWindow*>(pp->hDeviceWindow), interval, &error);
    else
        ctx = CreateEglSurfacelessContext(&error);
    if (!ctx) {
        std::fprintf(stderr, "gfx: %s\n", error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    // A zero width or height takes the window's size, which is written back into *pp; a
    // surfaceless context reports 0, so the call fails.
    if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
        int w = 0, h = 0;
        ctx->WindowPixelSize(w, h);
        if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
        if (pp->BackBufferWidth == 0) pp->BackBufferWidth = static_cast<UINT>(w);
        if (pp->BackBufferHeight == 0) pp->BackBufferHeight = static_cast<UINT>(h);
    }
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
    auto* dev = new GLDevice(d3d, std::move(ctx), *pp);
    // On failure the device is released, and *out is left unchanged.
    if (!dev->Init(&error)) {
        std::fprintf(stderr, "gfx: %s\n", error.c_str());
        dev->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = dev;
    return D3D_OK;
}

QWindow* GLDeviceWindow(Device* device) {
    auto* d = dynamic_cast<GLDevice*>(device);
    // Returns null for a device that is not a GL device.
    return d ? static_cast<QWindow*>(d->Window()) : nullptr;
}

// Test hook: forget the context (as if it were lost) and make a new one; managed resources come back.
bool RecreateGLDeviceContext(Device* device) {
    auto* d = dynamic_cast<GLDevice*>(device);
    if (!d) return false;
    // The device's own window is passed back in, so a window device gets a new window context.
    return d->RecreateContext(d->Window());
}

} // namespace platform
