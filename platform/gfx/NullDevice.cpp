/*
 * Provides a Direct3D 8 style adapter and device that render nothing. NullDirect3D reports one HAL
 * adapter with a single display mode and caps taken from a NullDeviceConfig, and creates
 * NullDevice objects. NullDevice keeps its pipeline state in DeviceBase's state_, checks and logs
 * each call, and backs textures, buffers and surfaces with in-memory objects. It owns a back
 * buffer and an optional auto depth surface that Reset rebuilds. The free functions at the end
 * create either object, and let callers force a cooperative level or a number of failing resets on
 * a NullDevice through a dynamic cast.
 */
#include "platform/gfx/NullDevice.h"

#include <cstring>

#include "platform/gfx/Resources.h"

namespace platform {

// Zeroes the whole structure first, so any field not set below reads zero. The adapter's and the
// device's GetDeviceCaps both call this, so they report identical caps.
void FillNullCaps(D3DCAPS8* c) {
    *c = D3DCAPS8{};
    c->DeviceType = D3DDEVTYPE_HAL;
    c->Caps = 0;
    c->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE;
    c->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
    c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                 D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX;
    c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                           D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP;
    c->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                    D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE |
                    D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG |
                    D3DPRASTERCAPS_COLORPERSPECTIVE;
    c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
    c->SrcBlendCaps = c->DestBlendCaps = 0x1FFF;
    c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    c->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                           D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                           D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    c->LineCaps = D3DLINECAPS_TEXTURE;
    c->MaxTextureWidth = c->MaxTextureHeight = 8192;
    c->MaxTextureRepeat = 8192;
    c->MaxTextureAspectRatio = 8192;
    c->MaxAnisotropy = 16;
    c->MaxVertexW = 1e10f;
    c->StencilCaps = 0xFF;
    c->FVFCaps = 8;
    c->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                       D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;
    // Six stages and one active light agree with kDrawnTextureStages and the single directional
    // light that MakeShaderKey models.
    c->MaxTextureBlendStages = 6;
    c->MaxSimultaneousTextures = 6;
    c->VertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c->MaxActiveLights = 1;
    c->MaxPointSize = 1;
    c->MaxPrimitiveCount = 0xFFFFF;
    c->MaxVertexIndex = 0xFFFF;
    c->MaxStreams = 1;
    c->MaxStreamStride = 256;
}

namespace {

class NullDirect3D;

class NullDevice final : public DeviceBase {
public:
    NullDevice(NullDirect3D* d3d, const D3DPRESENT_PARAMETERS& pp, UINT textureMemory);
    ~NullDevice() override;

    // This returns whatever SetNullDeviceCooperativeLevel stored. Reset clears the stored value
    // only when it is D3DERR_DEVICENOTRESET.
    HRESULT TestCooperativeLevel() override { return cooperativeLevel; }
    HRESULT cooperativeLevel = D3D_OK;
    int failingResets = 0; // resets still to fail, as one that cannot make its back buffer
    UINT GetAvailableTextureMem() override { return textureMemory_; }
    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override {
        Log("ResourceManagerDiscardBytes", {double(bytes)});
        return D3D_OK;
    }
    HRESULT GetDirect3D(Direct3D** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
        if (!caps) return D3DERR_INVALIDCALL;
        FillNullCaps(caps);
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
        // Presenting while a scene is open (state_.inScene) fails; otherwise the call is only
        // logged.
        if (state_.inScene) return D3DERR_INVALIDCALL;
        Log("Present", {});
        return D3D_OK;
    }
    // Only index 0 exists. The caller receives its own reference and must release it.
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, Surface** out) override {
        if (!out || index != 0) return D3DERR_INVALIDCALL;
        *out = backBuffer_;
        backBuffer_->AddRef();
        return D3D_OK;
    }
    // Always fails, like NullSync::GetRasterStatus, so no scan-line timing is ever available.
    HRESULT GetRasterStatus(D3DRASTER_STATUS*) override { return D3DERR_INVALIDCALL; }

    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          Texture** out) override {
        // The 8192 limit matches MaxTextureWidth and MaxTextureHeight in FillNullCaps.
        // Render-target textures must live in the default pool and always get a single level,
        // whatever count was asked for.
        if (!out || w == 0 || h == 0 || w > 8192 || h > 8192) return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
        if (usage & D3DUSAGE_RENDERTARGET) levels = 1;
        *out = new MemoryTexture(this, w, h, levels, usage, format, pool);
        Log("CreateTexture", {double(w), double(h), double(levels), double(usage), double(format), double(pool)});
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** out) override {
        if (!out || length == 0) return D3DERR_INVALIDCALL;
        *out = new MemoryVertexBuffer(this, length, usage, fvf, pool);
        Log("CreateVertexBuffer", {double(length), double(usage), double(fvf), double(pool)});
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IndexBuffer** out) override {
        // Only 16-bit indices are accepted, matching MaxVertexIndex in the caps.
        if (!out || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
        *out = new MemoryIndexBuffer(this, length, usage, pool);
        Log("CreateIndexBuffer", {double(length), double(usage), double(format), double(pool)});
        return D3D_OK;
    }
    HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                      Surface** out) override {
        if (!out || w == 0 || h == 0) return D3DERR_INVALIDCALL;
        *out = new MemorySurface(this, w, h, format, D3DUSAGE_DEPTHSTENCIL);
        return D3D_OK;
    }

    // A depth-stencil surface cannot be a colour target; every other combination goes on to
    // DeviceBase's AttachTargets.
    HRESULT SetRenderTarget(Surface* rt, Surface* ds) override {
        if (rt) {
            D3DSURFACE_DESC d;
            rt->GetDesc(&d);
            if (d.Usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
        }
        return AttachTargets(rt, ds);
    }
    HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        // Clearing depth or stencil needs a depth surface bound, whether it is the auto one or one
        // set through SetRenderTarget.
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
        Log("Clear", {double(count), double(flags), double(color), z, double(stencil)});
        return D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) override {
        // The call is logged before it is checked, so rejected draws still appear in the call log.
        Log("DrawPrimitive", {double(type), double(start), double(prims)});
        return CheckStreamDraw(type, start, prims);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT prims) override {
        Log("DrawIndexedPrimitive", {double(type), double(minIndex), double(numVertices), double(startIndex),
                                     double(prims)});
        return CheckIndexedDraw(type, startIndex, prims);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) override {
        Log("DrawPrimitiveUP", {double(type), double(prims), double(stride)});
        if (HRESULT hr = CheckUserDraw(type, prims, data, stride); FAILED(hr)) return hr;
        // Direct3D unbinds the stream after a user-pointer draw.
        SafeRelease(state_.stream);
        // The stride is reset together with the released stream, so no later draw sees a stride
        // without a stream.
        state_.streamStride = 0;
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT prims,
                                   const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                   UINT stride) override {
        Log("DrawIndexedPrimitiveUP", {double(type), double(minIndex), double(numVertices), double(prims),
                                       double(indexFormat), double(stride)});
        if (HRESULT hr = CheckIndexedUserDraw(type, minIndex, numVertices, prims, indexData, indexFormat,
                                              vertexData, stride);
            FAILED(hr))
            return hr;
        // An indexed user-pointer draw drops both the stream and the index bindings.
        SafeRelease(state_.stream);
        SafeRelease(state_.indices);
        return D3D_OK;
    }

private:
    void MakeSurfaces(const D3DPRESENT_PARAMETERS& pp);

    NullDirect3D* d3d_;
    D3DPRESENT_PARAMETERS params_;
    UINT textureMemory_;
    // Holds its own reference. When the back buffer is the current target, renderTarget_ holds a
    // second one, and the destructor releases each.
    MemorySurface* backBuffer_ = nullptr;
};

// Reports display timing from the config, with the refresh rate and height as given; scan-line
// reading is never offered.
class NullSync final : public DisplaySync {
public:
    explicit NullSync(const NullDeviceConfig& c) : c_(c) {}
    UINT RefreshRate() override { return c_.refreshRate; }
    UINT DisplayHeight() override { return c_.height; }
    bool CanReadScanLine() override { return false; }
    bool GetRasterStatus(D3DRASTER_STATUS*) override { return false; }

private:
    NullDeviceConfig c_;
};

class NullDirect3D final : public Direct3D {
public:
    explicit NullDirect3D(const NullDeviceConfig& c) : config_(c), sync_(c) {}
    UINT GetAdapterCount() override { return 1; }
    // Fills fixed driver and description strings after zeroing the rest of the identifier.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override {
        if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
        *id = D3DADAPTER_IDENTIFIER8{};
        std::strcpy(id->Driver, "null");
        std::strcpy(id->Description, "Null device");
        return D3D_OK;
    }
    // Adapter 0 has exactly one mode, the configured size and refresh rate in X8R8G8B8.
    UINT GetAdapterModeCount(UINT adapter) override { return adapter == 0 ? 1 : 0; }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* m) override {
        if (adapter != 0 || mode != 0 || !m) return D3DERR_INVALIDCALL;
        return GetAdapterDisplayMode(adapter, m);
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* m) override {
        if (adapter != 0 || !m) return D3DERR_INVALIDCALL;
        *m = D3DDISPLAYMODE{config_.width, config_.height, config_.refreshRate, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    // Only a HAL device accepts this: an X8R8G8B8 display with an X8R8G8B8 or A8R8G8B8 back
    // buffer, for windowed and full-screen alike.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT bb, BOOL) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        return (display == D3DFMT_X8R8G8B8 && (bb == D3DFMT_X8R8G8B8 || bb == D3DFMT_A8R8G8B8))
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT f) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // Depth-stencil usage accepts D24S8 and D24X8; every other usage accepts only the two
        // 32-bit colour formats.
        if (usage & D3DUSAGE_DEPTHSTENCIL) return (f == D3DFMT_D24S8 || f == D3DFMT_D24X8) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE t) override {
        return t == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Rechecks the depth format with depth-stencil usage, so only D24S8 or D24X8 match any target.
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, D3DFORMAT ds) override {
        return CheckDeviceFormat(adapter, type, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, ds);
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        FillNullCaps(caps);
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS* pp,
                         Device** out) override {
        if (!out || !pp || adapter != 0) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // Zero sizes and an unknown format are filled in from the config and written back into the
        // caller's parameters.
        if (pp->BackBufferWidth == 0) pp->BackBufferWidth = config_.width;
        if (pp->BackBufferHeight == 0) pp->BackBufferHeight = config_.height;
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
        *out = new NullDevice(this, *pp, config_.textureMemory);
        return D3D_OK;
    }
    std::string GetDeviceName(UINT adapter, D3DDEVTYPE type) override {
        return adapter == 0 && type == D3DDEVTYPE_HAL ? "Null device" : "";
    }
    bool IsSoftwareRenderer() override { return config_.software; }
    DisplaySync* GetDisplaySync() override { return &sync_; }
    const NullDeviceConfig& Config() const { return config_; }

private:
    NullDeviceConfig config_;
    NullSync sync_;
};

// Takes a reference on the adapter, which the destructor gives back. Devices made by
// CreateNullDevice have no adapter.
NullDevice::NullDevice(NullDirect3D* d3d, const D3DPRESENT_PARAMETERS& pp, UINT textureMemory)
    : d3d_(d3d), params_(pp), textureMemory_(textureMemory) {
    if (d3d_) d3d_->AddRef();
    // State defaults come before MakeSurfaces, so the viewport that MakeSurfaces writes is the one
    // that stands.
    SetDefaultDeviceState(state_, pp.EnableAutoDepthStencil != 0);
    MakeSurfaces(pp);
    SetCallLogging(true);
}

NullDevice::~NullDevice() {
    // Bindings held in the state are released before the device's own surfaces.
    ReleaseBindings();
    SafeRelease(renderTarget_);
    SafeRelease(depth_);
    SafeRelease(backBuffer_);
    if (d3d_) d3d_->Release();
}

// Drops the old surfaces, then builds a back buffer that is also the render target, plus a depth
// surface only when auto depth-stencil is on. The viewport then covers the back buffer with depth
// 0..1.
void NullDevice::MakeSurfaces(const D3DPRESENT_PARAMETERS& pp) {
    SafeRelease(renderTarget_);
    SafeRelease(depth_);
    SafeRelease(backBuffer_);
    // An unknown format becomes X8R8G8B8 here, because Reset does not fill the format the way
    // CreateDevice does.
    backBuffer_ = new MemorySurface(this, pp.BackBufferWidth, pp.BackBufferHeight,
                                    pp.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : pp.BackBufferFormat,
                                    D3DUSAGE_RENDERTARGET);
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
    if (pp.EnableAutoDepthStencil)
        depth_ = new MemorySurface(this, pp.BackBufferWidth, pp.BackBufferHeight, pp.AutoDepthStencilFormat,
                                   D3DUSAGE_DEPTHSTENCIL);
    state_.viewport = D3DVIEWPORT8{0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.0f, 1.0f};
}

HRESULT NullDevice::GetDirect3D(Direct3D** out) {
    if (!out || !d3d_) return D3DERR_INVALIDCALL;
    *out = d3d_;
    d3d_->AddRef();
    return D3D_OK;
}

HRESULT NullDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
    if (!mode) return D3DERR_INVALIDCALL;
    // Asks the adapter when there is one. A device without an adapter reports its back buffer size
    // at 60 Hz.
    if (d3d_) return d3d_->GetAdapterDisplayMode(0, mode);
    *mode = D3DDISPLAYMODE{params_.BackBufferWidth, params_.BackBufferHeight, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT NullDevice::Reset(D3DPRESENT_PARAMETERS* pp) {
    // A pending not-reset level clears before any check, so it stays cleared even when this reset
    // fails. Other levels are left as they are.
    if (cooperativeLevel == D3DERR_DEVICENOTRESET) cooperativeLevel = D3D_OK;
    if (!pp) return D3DERR_INVALIDCALL;
    // While failingResets is positive, each call uses up one failure and returns at once, leaving
    // the parameters, state and surfaces untouched.
    if (failingResets > 0) {
        --failingResets;
        Log("Reset", {double(pp->BackBufferWidth), double(pp->BackBufferHeight)});
        return D3DERR_OUTOFVIDEOMEMORY; // the device stays as it was
    }
    // Zero sizes come from the adapter config or, without an adapter, from the previous
    // parameters.
    if (pp->BackBufferWidth == 0) pp->BackBufferWidth = d3d_ ? d3d_->Config().width : params_.BackBufferWidth;
    if (pp->BackBufferHeight == 0) pp->BackBufferHeight = d3d_ ? d3d_->Config().height : params_.BackBufferHeight;
    Log("Reset", {double(pp->BackBufferWidth), double(pp->BackBufferHeight)});
    params_ = *pp;
    // Bindings are released and the state reset before the surfaces are rebuilt, matching the
    // order in the constructor.
    ReleaseBindings();
    SetDefaultDeviceState(state_, pp->EnableAutoDepthStencil != 0);
    MakeSurfaces(*pp);
    return D3D_OK;
}

} // namespace

Direct3D* CreateNullDirect3D(const NullDeviceConfig& config) { return new NullDirect3D(config); }

// Builds a device with no adapter, so GetDirect3D fails and Reset falls back to the previous
// sizes. It reports 256 MiB of texture memory.
DeviceBase* CreateNullDevice(UINT width, UINT height, bool autoDepthStencil) {
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = autoDepthStencil;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return new NullDevice(nullptr, pp, 256u * 1024u * 1024u);
}

void SetNullDeviceCooperativeLevel(Device* device, HRESULT level) {
    // The dynamic cast makes this do nothing for devices that are not NullDevice, and for null.
    if (auto* d = dynamic_cast<NullDevice*>(device)) d->cooperativeLevel = level;
}

void FailNullDeviceResets(Device* device, int count) {
    // The count is used up one failed Reset at a time; zero or a negative count lets resets
    // succeed.
    if (auto* d = dynamic_cast<NullDevice*>(device)) d->failingResets = count;
}

} // namespace platform
