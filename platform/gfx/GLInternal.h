#pragma once
// Shared between the GL Direct3D object and its device.
#include <memory>
#include <string>

#include "platform/gfx/DeviceBase.h"
#include "platform/gfx/GLContext.h"

namespace platform {

// What the GL context tells about itself (queried once per context).
struct GLInfo {
    std::string vendor, renderer, version;
    int maxTextureSize = 2048;
    int maxTextureUnits = 16;
    float maxAnisotropy = 1.0f; // 1 without the anisotropic filtering extension
    unsigned textureMemory = 0; // bytes; 0 when the driver does not say
    bool software = false;
};

// Reads GLInfo from the current context.
GLInfo QueryGLInfo();
// Fills Direct3D caps from what the context can do.
void FillGLCaps(const GLInfo& info, bool canReadScanLine, D3DCAPS8* caps);
// Texture memory reported when the driver has no query for it.
constexpr unsigned kDefaultTextureMemory = 256u * 1024u * 1024u;

// Raster position from vblank timing: the time of the last vblank, the refresh period and the
// visible and total line counts. False when the timing is unusable.
bool EstimateRasterStatus(double nowSeconds, double lastVblankSeconds, double periodSeconds, unsigned visibleLines,
                          unsigned totalLines, D3DRASTER_STATUS* status);

// Present's blit from the back buffer (our row 0 at the top) to the window (GL row 0 at the bottom):
// the whole back buffer, or the source rectangle, stretched over the whole window or the destination
// rectangle, flipped vertically.
struct BlitRects {
    int sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1;
    bool stretched;
};
BlitRects PresentBlit(const RECT* source, const RECT* dest, UINT backWidth, UINT backHeight, int windowWidth,
                      int windowHeight);

class GLDirect3D;

// Creates the GL device on a new context (window or surfaceless).
HRESULT CreateGLDevice(GLDirect3D* d3d, D3DPRESENT_PARAMETERS* params, Device** device);
// The window a GL device presents to (null offscreen).
QWindow* GLDeviceWindow(Device* device);
// Tests: drop the device's context and make a new one, as after a lost context.
bool RecreateGLDeviceContext(Device* device);

} // namespace platform

namespace platform {

class GLDisplaySync;

class GLDirect3D final : public Direct3D {
public:
    GLDirect3D();
    ~GLDirect3D() override;
    bool Init(std::string* error);

    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, Device** device) override;
    std::string GetDeviceName(UINT adapter, D3DDEVTYPE type) override;
    bool IsSoftwareRenderer() override { return info_.software; }
    DisplaySync* GetDisplaySync() override;

    // The device whose context answers raster-status questions (null when none).
    void SetActiveDevice(Device* device) { activeDevice_ = device; }
    Device* ActiveDevice() const { return activeDevice_; }

private:
    GLInfo info_;
    std::unique_ptr<GLDisplaySync> sync_;
    Device* activeDevice_ = nullptr;
};

} // namespace platform
