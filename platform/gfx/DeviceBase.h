#pragma once
// The state half of a device, shared by the GL and the null device: render and texture-stage states
// with Direct3D 8's defaults, transforms, viewport, material, lights, bindings, and an optional
// log of every call (so tests can check what the engine asked for on either device).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"

namespace platform {

struct RecordedCall {
    std::string name;         // "SetRenderState", "DrawIndexedPrimitive", ...
    std::vector<double> args; // numbers as passed; floats as floats, objects by their serial (0 = null)
    std::string Text() const; // "SetRenderState(137,1)"
    bool operator==(const RecordedCall&) const = default;
};

struct DeviceState {
    DWORD renderStates[kRenderStateCount] = {};
    DWORD stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
    Texture* textures[kMaxTextureStages] = {};
    D3DMATRIX world{}, view{}, projection{};
    D3DMATRIX textureTransforms[8]{};
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    std::vector<D3DLIGHT8> lights;
    std::vector<BOOL> lightEnabled;
    DWORD fvf = 0;
    VertexBuffer* stream = nullptr;
    UINT streamStride = 0;
    IndexBuffer* indices = nullptr;
    UINT baseVertex = 0;
    bool inScene = false;

    DWORD rs(D3DRENDERSTATETYPE s) const { return renderStates[s]; }
    DWORD tss(DWORD stage, D3DTEXTURESTAGESTATETYPE t) const { return stageStates[stage][t]; }
    float rsFloat(D3DRENDERSTATETYPE s) const;
};

// Direct3D 8's state of a fresh device (ZENABLE follows the auto depth buffer).
void SetDefaultDeviceState(DeviceState& state, bool autoDepthStencil);

// Vertices (or indices) a draw of `count` primitives reads; 0 for an unknown type.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT count);

// Serial numbers identify resources in call logs.
class SerialNumbered {
public:
    SerialNumbered();
    std::uint64_t Serial() const { return serial_; }

private:
    std::uint64_t serial_;
};

class DeviceBase : public Device {
public:
    const DeviceState& State() const { return state_; }

    void SetCallLogging(bool on) { logging_ = on; }
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    std::size_t CountCalls(const std::string& name) const;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, Texture* texture) override;
    HRESULT GetTexture(DWORD stage, Texture** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT GetVertexShader(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT stride) override;
    HRESULT SetIndices(IndexBuffer* indices, UINT baseVertexIndex) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetRenderTarget(Surface** out) override;
    HRESULT GetDepthStencilSurface(Surface** out) override;

protected:
    DeviceBase() = default;
    ~DeviceBase() override;
    // Drops the device's references to bound textures and buffers.
    void ReleaseBindings();
    // Checks a draw from the bound stream (and index buffer when indexed) against the buffers' sizes,
    // the vertex format and the stride; every index plus the base vertex must address a vertex.
    HRESULT CheckStreamDraw(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) const;
    HRESULT CheckIndexedDraw(D3DPRIMITIVETYPE type, UINT startIndex, UINT primitiveCount);
    // The same for draws from the caller's memory; the indexed one gives the largest index, and every index
    // must lie below minIndex + numVertices, the range the caller vouches for.
    HRESULT CheckUserDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) const;
    HRESULT CheckIndexedUserDraw(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                 UINT stride, std::uint32_t* maxIndex = nullptr) const;
    // Largest index among `count` indices of the bound index buffer from `start`; a device may cache it.
    virtual std::uint32_t MaxBoundIndex(UINT start, UINT count);
    void Log(const char* name, std::initializer_list<double> args);
    // The common end of SetRenderTarget once the surfaces are checked: a null `rt` keeps the current
    // target, `ds` replaces the depth surface; the viewport becomes the whole target.
    HRESULT AttachTargets(Surface* rt, Surface* ds);
    static double Id(const void* object); // serial of a resource, 0 for null
    bool logging() const { return logging_; }

    DeviceState state_;
    Surface* renderTarget_ = nullptr; // the device's own references
    Surface* depth_ = nullptr;

private:
    bool logging_ = false;
    std::vector<RecordedCall> calls_;
};

} // namespace platform
