#pragma once
// The graphics device: Direct3D 8's object model (a Direct3D object that enumerates adapters and
// modes and creates a device; the device with its states, resources and draw calls), implemented on
// OpenGL 3.3 core (GLDirect3D.h) and as a recording null device for tests (NullDevice.h).
// Objects are reference counted as in COM: created with a count of 1; every Get... that hands out an
// object adds a reference the caller releases.
#include "platform/gfx/D3DTypes.h"

#include <string>

namespace platform {

class Unknown {
public:
    ULONG AddRef() { return ++refs_; }
    ULONG Release();
    ULONG RefCount() const { return refs_; }

protected:
    Unknown() = default;
    virtual ~Unknown();
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

private:
    ULONG refs_ = 1;
};

class Device;

class Resource : public Unknown {
public:
    virtual D3DRESOURCETYPE GetType() const = 0;
    virtual HRESULT GetDevice(Device** device) = 0;
};

// A 2D picture: a level of a texture, the back buffer or a depth-stencil surface.
// Pixels are A8R8G8B8 (bytes B, G, R, A), top row first; depth surfaces cannot be locked.
class Surface : public Resource {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_SURFACE; }
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

class Texture : public Resource {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, Surface** surface) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    // The 256-entry palette of a palettised source (D3DFMT_A8P8/P8 loads), else empty.
    virtual HRESULT GetPalette(PALETTEENTRY* entries, UINT* count) = 0;
};

class VertexBuffer : public Resource {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
    // sizeToLock 0 with offset 0 locks the whole buffer. The range is written back on Unlock.
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IndexBuffer : public Resource {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class Direct3D;

class Device : public Unknown {
public:
    // Device loss does not exist on GL: D3D_OK.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT ResourceManagerDiscardBytes(DWORD bytes) = 0;
    virtual HRESULT GetDirect3D(Direct3D** d3d) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
    // Resizes the back buffer (and depth-stencil) to the new parameters; resources survive.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    // Copies (and scales) the back buffer to the window and swaps. Without a window it only finishes the frame.
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const void* dirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, Surface** backBuffer) = 0;
    // D3DERR_INVALIDCALL when the scan line cannot be read (see D3DCAPS_READ_SCANLINE).
    virtual HRESULT GetRasterStatus(D3DRASTER_STATUS* status) = 0;

    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  Texture** texture) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer) = 0;
    // Only D3DFMT_INDEX16.
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IndexBuffer** buffer) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, Surface** surface) = 0;

    // renderTarget null keeps the current one; depthStencil null renders without depth and stencil.
    // The viewport becomes the whole target.
    virtual HRESULT SetRenderTarget(Surface* renderTarget, Surface* depthStencil) = 0;
    virtual HRESULT GetRenderTarget(Surface** renderTarget) = 0;
    virtual HRESULT GetDepthStencilSurface(Surface** depthStencil) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Writes regardless of COLORWRITEENABLE, ZWRITEENABLE and STENCILWRITEMASK; limited to the viewport
    // and, when given, to the rectangles.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    // Index 0 is drawn (one directional light); the others are kept but not drawn.
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    // The device holds a reference to the bound texture.
    virtual HRESULT SetTexture(DWORD stage, Texture* texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, Texture** texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;

    // The vertex format (an FVF code) of the next draws, as Direct3D 8 sets it.
    virtual HRESULT SetVertexShader(DWORD fvf) = 0;
    virtual HRESULT GetVertexShader(DWORD* fvf) = 0;
    virtual HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT stride) = 0;
    // baseVertexIndex is added to every index of the indexed draws.
    virtual HRESULT SetIndices(IndexBuffer* indices, UINT baseVertexIndex) = 0;

    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                    UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT stride) = 0;
};

// Frame pacing's view of the display: refresh rate, height and, where the driver can tell vblank
// timing, the raster position.
class DisplaySync {
public:
    virtual ~DisplaySync();
    virtual UINT RefreshRate() = 0;   // Hz; 0 when unknown
    virtual UINT DisplayHeight() = 0; // lines
    virtual bool CanReadScanLine() = 0;
    // False (status untouched) when there is no scan-line reading.
    virtual bool GetRasterStatus(D3DRASTER_STATUS* status) = 0;
};

class Direct3D : public Unknown {
public:
    // One adapter.
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) = 0;
    // Display modes are render resolutions; formats A8R8G8B8-like X8R8G8B8 and R5G6B5.
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                    BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE multiSample) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    // A GL context counts as the HAL device; REF answers D3DERR_NOTAVAILABLE.
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    // focusWindow is unused; params->hDeviceWindow is the QWindow* to draw in, or null for an offscreen
    // back buffer (then BackBufferWidth/Height must be given).
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, Device** device) = 0;

    // Not in Direct3D: the name a device type is listed under, which names the renderer that draws
    // ("OpenGL <version>: <renderer>"); empty for a type the adapter does not have.
    virtual std::string GetDeviceName(UINT adapter, D3DDEVTYPE type) = 0;
    // Not in Direct3D: whether the renderer is a software rasteriser (for the shell's warning).
    virtual bool IsSoftwareRenderer() = 0;
    // Not in Direct3D: the display timing used for raster status (never null).
    virtual DisplaySync* GetDisplaySync() = 0;
};

// The names the programs use.
using IDirect3D8 = Direct3D;
using IDirect3DDevice8 = Device;
using IDirect3DTexture8 = Texture;
using IDirect3DSurface8 = Surface;
using IDirect3DVertexBuffer8 = VertexBuffer;
using IDirect3DIndexBuffer8 = IndexBuffer;
using LPDIRECT3DDEVICE8 = Device*;
using LPDIRECT3DTEXTURE8 = Texture*;
using LPDIRECT3DVERTEXBUFFER8 = VertexBuffer*;
using LPDIRECT3DINDEXBUFFER8 = IndexBuffer*;
using LPDIRECT3DSURFACE8 = Surface*;

// Releases and nulls a pointer when set.
template <class T>
void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace platform
