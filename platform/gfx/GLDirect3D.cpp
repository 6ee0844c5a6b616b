// The Direct3D object on GL: one adapter (the GL renderer), display modes as render resolutions from
// the screens, the HAL device type for a GL context.
#include "platform/gfx/GLDirect3D.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/GLInternal.h"

namespace platform {

namespace {

// Desktop mode without any screen (headless tools and tests).
constexpr D3DDISPLAYMODE kHeadlessDesktop{1280, 720, 0, D3DFMT_X8R8G8B8};

// The screen of the device's window, else the primary screen.
QScreen* ScreenOf(QWindow* window) {
    // Without a QGuiApplication there is no screen, and DesktopMode then falls back to
    // kHeadlessDesktop.
    if (!QGuiApplication::instance()) return nullptr;
    if (window && window->screen()) return window->screen();
    return QGuiApplication::primaryScreen();
}

// Screen geometry is in device-independent pixels, and multiplying by devicePixelRatio gives
// render pixels. For example, 1440x900 at a ratio of 2 gives 2880x1800, and a refresh rate of
// 59.94 rounds to 60.
D3DDISPLAYMODE DesktopMode(QWindow* window = nullptr) {
    QScreen* s = ScreenOf(window);
    if (!s) return kHeadlessDesktop;
    const qreal dpr = s->devicePixelRatio();
    D3DDISPLAYMODE m;
    m.Width = static_cast<UINT>(std::lround(s->geometry().width() * dpr));
    m.Height = static_cast<UINT>(std::lround(s->geometry().height() * dpr));
    m.RefreshRate = static_cast<UINT>(std::lround(s->refreshRate()));
    m.Format = D3DFMT_X8R8G8B8;
    // A screen that reports a zero size is treated as no screen.
    if (m.Width == 0 || m.Height == 0) return kHeadlessDesktop;
    return m;
}

// Lists every fixed size that fits inside the desktop, all with the desktop's refresh rate and
// format, then adds the desktop size itself if the list lacks it. For example, a 2880x1800 desktop
// gives 17 fixed sizes (all but 3840x2160) plus 2880x1800, so 18 modes. The list is rebuilt on
// each call.
std::vector<D3DDISPLAYMODE> Modes() {
    static const UINT sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                    {1280, 800},  {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},
                                    {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
                                    {2560, 1440}, {2560, 1600}, {3840, 2160}};
    const D3DDISPLAYMODE desk = DesktopMode();
    std::vector<D3DDISPLAYMODE> out;
    for (const auto& s : sizes)
        if (s[0] <= desk.Width && s[1] <= desk.Height) out.push_back({s[0], s[1], desk.RefreshRate, desk.Format});
    if (std::none_of(out.begin(), out.end(),
                     [&](const D3DDISPLAYMODE& m) { return m.Width == desk.Width && m.Height == desk.Height; }))
        out.push_back(desk);
    return out;
}

// The only depth-stencil formats that device creation and the format checks accept.
bool IsDepthFormat(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D16; }

} // namespace

// Answers refresh-rate and height queries from the screen of the active device's window, else the
// primary screen. Scan-line questions go to the active device.
class GLDisplaySync final : public DisplaySync {
public:
    explicit GLDisplaySync(GLDirect3D* d3d) : d3d_(d3d) {}
    UINT RefreshRate() override { return DesktopMode(Window()).RefreshRate; }
    UINT DisplayHeight() override { return DesktopMode(Window()).Height; }
    bool CanReadScanLine() override {
        Device* dev = d3d_->ActiveDevice();
        if (!dev) return false;
        D3DCAPS8 caps;
        // False without an active device, or when the device's caps do not set
        // D3DCAPS_READ_SCANLINE.
        return SUCCEEDED(dev->GetDeviceCaps(&caps)) && (caps.Caps & D3DCAPS_READ_SCANLINE);
    }
    bool GetRasterStatus(D3DRASTER_STATUS* status) override {
        Device* dev = d3d_->ActiveDevice();
        D3DRASTER_STATUS s;
        // The result is written to status only when the device call succeeds, so on failure status
        // is left untouched.
        if (!status || !dev || FAILED(dev->GetRasterStatus(&s))) return false;
        *status = s;
        return true;
    }

private:
    QWindow* Window() const { return d3d_->ActiveDevice() ? GLDeviceWindow(d3d_->ActiveDevice()) : nullptr; }
    GLDirect3D* d3d_;
};

GLDirect3D::GLDirect3D() : sync_(std::make_unique<GLDisplaySync>(this)) {}
GLDirect3D::~GLDirect3D() = default;

// Opens a throwaway context only to read the GL version and renderer, then drops it. Under a Qt
// platform other than offscreen, a Qt offscreen context is tried first; otherwise, or if that
// fails, an EGL surfaceless one is tried. why keeps the reason given by the last attempt.
bool GLDirect3D::Init(std::string* error) {
    std::string why;
    std::unique_ptr<GLContext> probe;
    if (QGuiApplication::instance() && QGuiApplication::platformName() != "offscreen")
        probe = CreateQtOffscreenContext(&why);
    if (!probe) probe = CreateEglSurfacelessContext(&why);
    if (!probe) {
        if (error) *error = why;
        return false;
    }
    info_ = QueryGLInfo();
    probe.reset();
    return true;
}

HRESULT GLDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    *id = D3DADAPTER_IDENTIFIER8{};
    // snprintf truncates to the fixed field sizes and always terminates the string.
    std::snprintf(id->Driver, sizeof id->Driver, "OpenGL %s", info_.version.c_str());
    std::snprintf(id->Description, sizeof id->Description, "%s", info_.renderer.c_str());
    return D3D_OK;
}

std::string GLDirect3D::GetDeviceName(UINT adapter, D3DDEVTYPE type) {
    // An empty name means no such device.
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return {};
    return "OpenGL " + info_.version + ": " + info_.renderer;
}

UINT GLDirect3D::GetAdapterModeCount(UINT adapter) { return adapter == 0 ? static_cast<UINT>(Modes().size()) : 0; }

HRESULT GLDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
    if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
    const auto modes = Modes();
    if (mode >= modes.size()) return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
}

HRESULT GLDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
    if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
    *out = DesktopMode();
    return D3D_OK;
}

HRESULT GLDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT bb, BOOL) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    if (display != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
    // Only an X8R8G8B8 display is accepted, with an X8R8G8B8, A8R8G8B8 or unspecified back buffer.
    return (bb == D3DFMT_X8R8G8B8 || bb == D3DFMT_A8R8G8B8 || bb == D3DFMT_UNKNOWN) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE rtype,
                                      D3DFORMAT f) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Depth-stencil usage is decided by format alone, before the resource-type check.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return IsDepthFormat(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (rtype != D3DRTYPE_TEXTURE && rtype != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
    return (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                               D3DMULTISAMPLE_TYPE ms) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    return ms == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, D3DFORMAT ds) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    return IsDepthFormat(ds) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // With an active device its own caps are returned, which can include scan-line reading.
    // Without one, that capability is reported as absent.
    if (activeDevice_) return activeDevice_->GetDeviceCaps(caps);
    FillGLCaps(info_, false, caps);
    return D3D_OK;
}

HRESULT GLDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS* pp,
                                 Device** out) {
    if (!out || !pp || adapter != 0) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    if (pp->EnableAutoDepthStencil && !IsDepthFormat(pp->AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    // A device with no window has nothing to take its size from, so both back-buffer dimensions
    // are required.
    if (!pp->hDeviceWindow && (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0)) return D3DERR_INVALIDCALL;
    return CreateGLDevice(this, pp, out);
}

DisplaySync* GLDirect3D::GetDisplaySync() { return sync_.get(); }

Direct3D* CreateGLDirect3D(std::string* error) {
    auto* d3d = new GLDirect3D();
    if (!d3d->Init(error)) {
        // The object is destroyed through Release, not delete, once Init fails.
        d3d->Release();
        return nullptr;
    }
    return d3d;
}

} // namespace platform
