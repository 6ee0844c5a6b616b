#pragma once
// The adapter, device-type and display-mode records of the graphics layer, the choice of the one to
// run on, and the windowed device's creation with smaller back buffers as the fall-back.
#include "platform/gfx/Device.h"

#include <functional>
#include <string>
#include <vector>

struct D3DModeEntry {
    unsigned width = 0, height = 0;
    platform::D3DFORMAT format = platform::D3DFMT_UNKNOWN;
    platform::DWORD behavior = 0;
    platform::D3DFORMAT depthFormat = platform::D3DFMT_UNKNOWN;
    unsigned refreshRate = 0;
    platform::D3DMULTISAMPLE_TYPE multiSampleWindowed = platform::D3DMULTISAMPLE_NONE;
    platform::D3DMULTISAMPLE_TYPE multiSampleFullScreen = platform::D3DMULTISAMPLE_NONE;
};

struct D3DDeviceEntry {
    platform::D3DDEVTYPE deviceType = platform::D3DDEVTYPE_HAL;
    platform::D3DCAPS8 caps{};
    std::string name; // from the graphics layer: the GL version and renderer
    int canRenderWindowed = 0;
    std::vector<D3DModeEntry> modes; // at most 150
    unsigned fullScreenMode = 0, windowedMode = 0;
};

struct D3DAdapterEntry {
    platform::D3DADAPTER_IDENTIFIER8 identifier{};
    platform::D3DDISPLAYMODE desktopMode{};
    std::vector<D3DDeviceEntry> devices; // at most 5
    unsigned activeDevice = 0, selectedDevice = 0;
};

constexpr platform::HRESULT kNoUsableDevice = static_cast<platform::HRESULT>(0x82000003u);
constexpr platform::HRESULT kNoWindowedDevice = static_cast<platform::HRESULT>(0x82000004u);

class DeviceChoice {
  public:
    std::vector<D3DAdapterEntry> adapters; // at most 10
    unsigned activeAdapter = 0, selectedAdapter = 0;
    int halFound = 0;
    int minDepthBits = 15, minStencilBits = 0;
    platform::D3DPRESENT_PARAMETERS presentParams{};
    platform::D3DPRESENT_PARAMETERS lastGoodParams{};

    // Fills the records and chooses; 0, kNoUsableDevice or kNoWindowedDevice. `adapterName` and
    // `deviceName` are the settings' choice (empty: the first that renders in a window).
    platform::HRESULT Enumerate(platform::Direct3D& d3d, const std::string& adapterName,
                                const std::string& deviceName);
    bool ChooseDepthStencilFormat(platform::Direct3D& d3d, unsigned adapter, platform::D3DDEVTYPE type,
                                  platform::D3DFORMAT format, platform::D3DFORMAT* out) const;

    const D3DAdapterEntry* SelectedAdapter() const;
    const D3DDeviceEntry* SelectedDevice() const;
    const D3DAdapterEntry* ActiveAdapter() const;
    const D3DDeviceEntry* ActiveDevice() const;

    // Creates the windowed device on `window` (view size for the smaller back buffers); 0 or the
    // last failure. `device` receives the device.
    platform::HRESULT CreateWindowedDevice(platform::Direct3D& d3d, platform::HWND window, int viewWidth,
                                           int viewHeight, platform::Device** device);

    // A mode of the selected device has the desktop's width and height.
    bool DesktopModeAvailable() const;
};

// Present parameters of the full-screen flight on the selected device: its mode `modeIndex`, or for -1
// the desktop's mode; two back buffers, not windowed. False when the device has no such mode.
bool FullScreenPresentParams(const DeviceChoice& choice, int modeIndex, platform::HWND window,
                             platform::D3DPRESENT_PARAMETERS* out);

// The reset of a device that reports itself not reset: unless `keepMode` (a full-screen flight), the
// active adapter's current display mode is read into its record and its format into the present
// parameters; then `refreshView` updates the view's rectangle, and the device is reset with the
// present parameters.
platform::HRESULT ResetLostDevice(platform::Direct3D& d3d, platform::Device& device, DeviceChoice& choice,
                                  bool keepMode, const std::function<void()>& refreshView);

// The reset of the windowed device after the view took `viewWidth` x `viewHeight` pixels: with the present
// parameters or, when that fails, again with the last set that worked, which the present parameters then
// take over (all but their back-buffer size). On success the present parameters become the last set that
// worked, with the view's size. The result of the last reset.
platform::HRESULT ResetForView(platform::Device& device, DeviceChoice& choice, int viewWidth, int viewHeight);

// The reset of the device a full-screen flight ran on, back to the window: the windowed present parameters
// kept before the flight (`windowed`) are in force again, and the device is reset to them as after a resize
// (ResetForView), so that a set that fails is not kept for the next resize or lost-device reset.
platform::HRESULT ResetToWindow(platform::Device& device, DeviceChoice& choice,
                                const platform::D3DPRESENT_PARAMETERS& windowed, int viewWidth,
                                int viewHeight);

// Whether a reset with `pp` for a view of `viewWidth` x `viewHeight` pixels would give the device what it
// already has: it is not waiting for a reset, and its back buffer and depth buffer have the size (the
// view's where `pp` leaves it open) and the formats `pp` asks for.
bool ResetChangesNothing(platform::Device& device, const platform::D3DPRESENT_PARAMETERS& pp, int viewWidth,
                         int viewHeight);

// Sort order of display modes: format descending, then width, then height ascending.
bool CompareDisplayModes(const platform::D3DDISPLAYMODE& a, const platform::D3DDISPLAYMODE& b);
// The panorama tile count chosen from the texture memory when the setting leaves it open.
int PanoResolutionForTextureMemory(unsigned bytes);
