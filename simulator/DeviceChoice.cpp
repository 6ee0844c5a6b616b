/*
 * Lists what the graphics adapters can render, chooses a device, and creates and resets it.
 * Enumerate fills `adapters`, each with up to two device types and their usable display modes. It
 * makes the first device that can render in a window both active and selected, and then a device
 * found by name replaces only the selected one. CreateWindowedDevice creates the device from the
 * active choice, and FullScreenPresentParams builds full-screen parameters from the selected one.
 * The reset functions keep `presentParams` for the next reset and `lastGoodParams` as the fallback
 * when a reset fails.
 */
#include "simulator/DeviceChoice.h"

#include <algorithm>

using namespace platform;

// Modes sort by format value, highest first; within a format they sort by width and then height,
// smallest first.
bool CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    if (a.Format != b.Format) return a.Format > b.Format;
    if (a.Width != b.Width) return a.Width < b.Width;
    return a.Height < b.Height;
}

// 100,000,000 bytes gives 4; 40,000,000 bytes or less gives 2.
int PanoResolutionForTextureMemory(unsigned bytes) {
    if (bytes > 130000000u) return 8;
    if (bytes > 70000000u) return 4;
    if (bytes > 40000000u) return 3;
    return 2;
}

bool DeviceChoice::ChooseDepthStencilFormat(Direct3D& d3d, unsigned adapter, D3DDEVTYPE type,
                                            D3DFORMAT format, D3DFORMAT* out) const {
    // Only depth formats with at least the minimum depth and stencil bits are tried, in the
    // table's order. For a 16-bit depth and no stencil, D24S8 is tried first.
    const int dm = minDepthBits, sm = minStencilBits;
    const struct {
        D3DFORMAT f;
        bool ok;
    } candidates[] = {
        {D3DFMT_D24S8, dm <= 24 && sm <= 8},   {D3DFMT_D24X8, dm <= 24 && sm == 0},
        {D3DFMT_D24X4S4, dm <= 24 && sm <= 4}, {D3DFMT_D16, dm <= 16 && sm == 0},
        {D3DFMT_D32, dm <= 32 && sm == 0},     {D3DFMT_D15S1, dm <= 15 && sm <= 1},
    };
    for (const auto& c : candidates) {
        if (!c.ok) continue;
        if (FAILED(
                d3d.CheckDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, c.f)))
            continue;
        // The depth format must work as a depth surface and must also match this render-target
        // format; either failure moves on to the next candidate.
        if (FAILED(d3d.CheckDepthStencilMatch(adapter, type, format, format, c.f))) continue;
        *out = c.f;
        return true;
    }
    return false;
}

HRESULT DeviceChoice::Enumerate(Direct3D& d3d, const std::string& adapterName,
                                const std::string& deviceName) {
    adapters.clear();
    halFound = 0;
    const UINT count = d3d.GetAdapterCount();
    // The loop stops once 10 adapters with a usable device are kept.
    for (UINT a = 0; a < count && adapters.size() < 10; ++a) {
        D3DAdapterEntry entry;
        d3d.GetAdapterIdentifier(a, D3DENUM_NO_WHQL_LEVEL, &entry.identifier);
        d3d.GetAdapterDisplayMode(a, &entry.desktopMode);
        std::vector<D3DDISPLAYMODE> modes;
        // The desktop format comes first, so `use[0]` below describes it.
        std::vector<D3DFORMAT> formats{entry.desktopMode.Format};
        const UINT modeCount = d3d.GetAdapterModeCount(a);
        for (UINT m = 0; m < modeCount; ++m) {
            D3DDISPLAYMODE mode;
            if (FAILED(d3d.EnumAdapterModes(a, m, &mode))) continue;
            // Modes smaller than 640 x 400 are not offered.
            if (mode.Width < 640 || mode.Height < 400) continue;
            auto same = std::find_if(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& x) {
                return x.Width == mode.Width && x.Height == mode.Height && x.Format == mode.Format;
            });
            // A repeated size and format keeps one entry with the highest refresh rate up to 75.
            // For rates 60, 85 and 75 that is 75, but a first rate above 75 stays as it is.
            if (same != modes.end()) {
                if (mode.RefreshRate > same->RefreshRate && mode.RefreshRate <= 75)
                    same->RefreshRate = mode.RefreshRate;
                continue;
            }
            // At most 100 modes and 20 formats are kept. A mode whose format found no room is
            // skipped later because its format is not in the list.
            if (modes.size() >= 100) continue;
            modes.push_back(mode);
            if (std::find(formats.begin(), formats.end(), mode.Format) == formats.end() &&
                formats.size() < 20)
                formats.push_back(mode.Format);
        }
        std::sort(modes.begin(), modes.end(), CompareDisplayModes);
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            D3DDeviceEntry dev;
            dev.deviceType = type;
            if (FAILED(d3d.GetDeviceCaps(a, type, &dev.caps))) continue;
            dev.name = d3d.GetDeviceName(a, type);
            struct FormatUse {
                bool usable = false;
                DWORD behavior = 0;
                D3DFORMAT depth = D3DFMT_UNKNOWN;
            };
            std::vector<FormatUse> use(formats.size());
            for (std::size_t i = 0; i < formats.size(); ++i) {
                const D3DFORMAT f = formats[i];
                // The format must work for both display and back buffer in full screen; otherwise
                // its modes are left out for this device type.
                if (FAILED(d3d.CheckDeviceType(a, type, f, f, FALSE))) continue;
                FormatUse u;
                u.usable = true;
                // Hardware vertex processing needs transform and lighting caps; a pure device is
                // added only when the caps allow it.
                if (dev.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                    u.behavior = (dev.caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
                                     ? (D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING)
                                     : D3DCREATE_HARDWARE_VERTEXPROCESSING;
                else
                    u.behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
                // A format without a matching depth format makes all its modes unusable.
                if (!ChooseDepthStencilFormat(d3d, a, type, f, &u.depth)) u.usable = false;
                use[i] = u;
            }
            for (const D3DDISPLAYMODE& mode : modes) {
                auto it = std::find(formats.begin(), formats.end(), mode.Format);
                if (it == formats.end()) continue;
                const FormatUse& u = use[static_cast<std::size_t>(it - formats.begin())];
                if (!u.usable || dev.modes.size() >= 150) continue;
                D3DModeEntry e;
                e.width = mode.Width;
                e.height = mode.Height;
                e.format = mode.Format;
                e.behavior = u.behavior;
                e.depthFormat = u.depth;
                e.refreshRate = mode.RefreshRate;
                // Two samples are used only when both the colour format and the depth format
                // support them in that window mode.
                auto ms = [&](BOOL windowed) {
                    return SUCCEEDED(d3d.CheckDeviceMultiSampleType(a, type, mode.Format, windowed,
                                                                    D3DMULTISAMPLE_2_SAMPLES)) &&
                                   SUCCEEDED(d3d.CheckDeviceMultiSampleType(a, type, u.depth, windowed,
                                                                            D3DMULTISAMPLE_2_SAMPLES))
                               ? D3DMULTISAMPLE_2_SAMPLES
                               : D3DMULTISAMPLE_NONE;
                };
                e.multiSampleFullScreen = ms(FALSE);
                e.multiSampleWindowed = ms(TRUE);
                // The mode equal to the desktop becomes the default for both full screen and
                // windowed use.
                if (mode.Width == entry.desktopMode.Width && mode.Height == entry.desktopMode.Height &&
                    mode.Format == entry.desktopMode.Format) {
                    dev.fullScreenMode = dev.windowedMode = static_cast<unsigned>(dev.modes.size());
                }
                if (type == D3DDEVTYPE_HAL) halFound = 1;
                dev.modes.push_back(e);
            }
            const FormatUse& desktop = use[0];
            // Windowed rendering needs the desktop format to be usable and the device caps to
            // allow it.
            dev.canRenderWindowed = desktop.usable && (dev.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) ? 1 : 0;
            // A device with no usable mode is dropped, and at most 5 devices are kept per adapter.
            if (!dev.modes.empty() && entry.devices.size() < 5) entry.devices.push_back(std::move(dev));
        }
        if (!entry.devices.empty()) adapters.push_back(std::move(entry));
    }
    if (adapters.empty()) return kNoUsableDevice;
    bool windowed = false;
    // The first adapter and device that can render in a window become both active and selected.
    for (unsigned a = 0; a < adapters.size() && !windowed; ++a)
        for (unsigned d = 0; d < adapters[a].devices.size(); ++d)
            if (adapters[a].devices[d].canRenderWindowed) {
                activeAdapter = selectedAdapter = a;
                adapters[a].activeDevice = adapters[a].selectedDevice = d;
                windowed = true;
                break;
            }
    // Only the selected device follows the saved names; the active one stays windowed-capable. A
    // match returns 0 even when no device can render in a window.
    if (!adapterName.empty() && !deviceName.empty()) {
        for (unsigned a = 0; a < adapters.size(); ++a) {
            if (adapterName != adapters[a].identifier.Description) continue;
            for (unsigned d = 0; d < adapters[a].devices.size(); ++d)
                if (deviceName == adapters[a].devices[d].name) {
                    selectedAdapter = a;
                    adapters[a].selectedDevice = d;
                    return 0;
                }
            // Only the first adapter with that description is searched.
            break;
        }
    }
    return windowed ? 0 : kNoWindowedDevice;
}

const D3DAdapterEntry* DeviceChoice::SelectedAdapter() const {
    // An index out of range gives null, as do the three accessors below.
    return selectedAdapter < adapters.size() ? &adapters[selectedAdapter] : nullptr;
}
const D3DDeviceEntry* DeviceChoice::SelectedDevice() const {
    const D3DAdapterEntry* a = SelectedAdapter();
    return a && a->selectedDevice < a->devices.size() ? &a->devices[a->selectedDevice] : nullptr;
}
const D3DAdapterEntry* DeviceChoice::ActiveAdapter() const {
    return activeAdapter < adapters.size() ? &adapters[activeAdapter] : nullptr;
}
const D3DDeviceEntry* DeviceChoice::ActiveDevice() const {
    const D3DAdapterEntry* a = ActiveAdapter();
    return a && a->activeDevice < a->devices.size() ? &a->devices[a->activeDevice] : nullptr;
}

bool DeviceChoice::DesktopModeAvailable() const {
    const D3DAdapterEntry* a = SelectedAdapter();
    const D3DDeviceEntry* d = SelectedDevice();
    if (!a || !d) return false;
    // Only width and height are compared; the mode's format does not count.
    return std::any_of(d->modes.begin(), d->modes.end(), [&](const D3DModeEntry& m) {
        return m.width == a->desktopMode.Width && m.height == a->desktopMode.Height;
    });
}

HRESULT DeviceChoice::CreateWindowedDevice(Direct3D& d3d, HWND window, int viewWidth, int viewHeight,
                                           Device** device) {
    *device = nullptr;
    // The selected device becomes active only if it can render in a window; otherwise the active
    // one from Enumerate is used.
    if (const D3DDeviceEntry* sel = SelectedDevice(); sel && sel->canRenderWindowed) {
        activeAdapter = selectedAdapter;
        adapters[activeAdapter].activeDevice = adapters[activeAdapter].selectedDevice;
    }
    const D3DDeviceEntry* dev = ActiveDevice();
    if (!dev || dev->modes.empty()) return kNoWindowedDevice;
    // The windowed mode index is clamped to the last mode.
    const D3DModeEntry& mode = dev->modes[std::min<std::size_t>(dev->windowedMode, dev->modes.size() - 1)];
    presentParams = D3DPRESENT_PARAMETERS{};
    presentParams.Windowed = TRUE;
    presentParams.BackBufferCount = 1;
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.MultiSampleType = mode.multiSampleWindowed;
    presentParams.EnableAutoDepthStencil = TRUE;
    presentParams.AutoDepthStencilFormat = mode.depthFormat;
    presentParams.hDeviceWindow = window;
    presentParams.BackBufferFormat = mode.format;
    // The device fills in the size it took for 0 x 0; the kept parameters leave it open, so a later reset
    // takes the view's size then.
    auto create = [&] {
        D3DPRESENT_PARAMETERS taken = presentParams;
        return d3d.CreateDevice(activeAdapter, dev->deviceType, window, mode.behavior, &taken, device);
    };
    HRESULT hr = create();
    // Each retry shrinks the requested back buffer by a tenth of the view and writes that size
    // into `presentParams`. For a 1000 x 800 view it tries 900 x 720 first and 200 x 160 last.
    for (int i = 1; FAILED(hr) && i <= 8; ++i) {
        presentParams.BackBufferWidth = static_cast<UINT>((1.0 - 0.1 * i) * viewWidth);
        presentParams.BackBufferHeight = static_cast<UINT>((1.0 - 0.1 * i) * viewHeight);
        hr = create();
    }
    if (FAILED(hr)) return hr;
    // The fallback set records the view's size, not the size the device was created with.
    lastGoodParams = presentParams;
    lastGoodParams.BackBufferWidth = static_cast<UINT>(std::max(viewWidth, 0));
    lastGoodParams.BackBufferHeight = static_cast<UINT>(std::max(viewHeight, 0));
    return 0;
}

bool FullScreenPresentParams(const DeviceChoice& choice, int modeIndex, HWND window,
                             D3DPRESENT_PARAMETERS* out) {
    const D3DDeviceEntry* dev = choice.SelectedDevice();
    // -1 asks for the desktop mode; any value below -1 is refused.
    if (!dev || dev->modes.empty() || modeIndex < -1) return false;
    const std::size_t index = modeIndex < 0 ? dev->fullScreenMode : static_cast<std::size_t>(modeIndex);
    if (index >= dev->modes.size()) return false;
    const D3DModeEntry& mode = dev->modes[index];
    *out = D3DPRESENT_PARAMETERS{};
    out->BackBufferWidth = mode.width;
    out->BackBufferHeight = mode.height;
    out->BackBufferFormat = mode.format;
    // Full screen uses two back buffers, while the windowed device uses one.
    out->BackBufferCount = 2;
    out->MultiSampleType = mode.multiSampleFullScreen;
    out->SwapEffect = D3DSWAPEFFECT_DISCARD;
    out->hDeviceWindow = window;
    out->Windowed = FALSE;
    out->EnableAutoDepthStencil = TRUE;
    out->AutoDepthStencilFormat = mode.depthFormat;
    out->FullScreen_RefreshRateInHz = mode.refreshRate;
    out->FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return true;
}

HRESULT ResetLostDevice(Direct3D& d3d, Device& device, DeviceChoice& choice, bool keepMode,
                        const std::function<void()>& refreshView) {
    // Unless the mode is kept, the adapter's current desktop mode and its format are read first,
    // so a windowed back buffer follows a desktop that changed meanwhile.
    if (!keepMode) {
        D3DDISPLAYMODE mode;
        if (choice.activeAdapter < choice.adapters.size() &&
            SUCCEEDED(d3d.GetAdapterDisplayMode(choice.activeAdapter, &mode))) {
            choice.adapters[choice.activeAdapter].desktopMode = mode;
            choice.presentParams.BackBufferFormat = mode.Format;
        }
        if (refreshView) refreshView();
    }
    D3DPRESENT_PARAMETERS pp = choice.presentParams; // left open as it is (see CreateWindowedDevice)
    return device.Reset(&pp);
}

HRESULT ResetForView(Device& device, DeviceChoice& choice, int viewWidth, int viewHeight) {
    D3DPRESENT_PARAMETERS pp = choice.presentParams;
    // On success, the view's size goes into the fallback set for the next failure.
    if (FAILED(device.Reset(&pp))) {
        // The failed set is not kept for the next resize or lost-device reset. The size stays as the
        // parameters keep it: the one in the last good set was the view's then, and taken over it would
        // hold the back buffer at that size through every later resize.
        const UINT width = choice.presentParams.BackBufferWidth,
                   height = choice.presentParams.BackBufferHeight;
        pp = choice.lastGoodParams;
        // The second reset's result is returned, so a failed first reset still reports success
        // when the fallback works.
        const HRESULT hr = device.Reset(&pp);
        choice.presentParams = choice.lastGoodParams;
        choice.presentParams.BackBufferWidth = width;
        choice.presentParams.BackBufferHeight = height;
        return hr;
    }
    choice.lastGoodParams = pp;
    choice.lastGoodParams.BackBufferWidth = static_cast<UINT>(std::max(viewWidth, 0));
    choice.lastGoodParams.BackBufferHeight = static_cast<UINT>(std::max(viewHeight, 0));
    return D3D_OK;
}

HRESULT ResetToWindow(Device& device, DeviceChoice& choice, const D3DPRESENT_PARAMETERS& windowed,
                      int viewWidth, int viewHeight) {
    // The windowed set replaces the kept one before the reset; if that reset fails, its size stays
    // for later resets.
    choice.presentParams = windowed;
    return ResetForView(device, choice, viewWidth, viewHeight);
}

bool ResetChangesNothing(Device& device, const D3DPRESENT_PARAMETERS& pp, int viewWidth, int viewHeight) {
    // A device that is lost or not yet reset never counts as unchanged.
    if (device.TestCooperativeLevel() != D3D_OK) return false;
    // A size of 0 means the device took the view's size, so the view's size is compared.
    const UINT w = pp.BackBufferWidth ? pp.BackBufferWidth : static_cast<UINT>(std::max(viewWidth, 0));
    const UINT h = pp.BackBufferHeight ? pp.BackBufferHeight : static_cast<UINT>(std::max(viewHeight, 0));
    RefPtr<Surface> back;
    D3DSURFACE_DESC d{};
    if (FAILED(device.GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Put())) || !back ||
        FAILED(back->GetDesc(&d)))
        return false;
    if (d.Width != w || d.Height != h) return false;
    // An unknown format accepts whatever format the back buffer has.
    if (pp.BackBufferFormat != D3DFMT_UNKNOWN && d.Format != pp.BackBufferFormat) return false;
    RefPtr<Surface> depth;
    const bool hasDepth = SUCCEEDED(device.GetDepthStencilSurface(depth.Put())) && depth;
    // Without an automatic depth surface, the device must have none at all.
    if (!pp.EnableAutoDepthStencil) return !hasDepth;
    D3DSURFACE_DESC dd{};
    return hasDepth && SUCCEEDED(depth->GetDesc(&dd)) && dd.Format == pp.AutoDepthStencilFormat &&
           dd.Width == w && dd.Height == h;
}
