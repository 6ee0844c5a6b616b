/*
 * Declares the GL-backed resources and the device that draws with them. Each resource keeps a
 * system-memory copy from its Memory* base beside a GL name, and its unlock hooks record dirty
 * byte ranges or mip levels that the next Bind or Name uploads. Through GLOwned, the device
 * reaches every registered resource: it deletes their names while the context is current, forgets
 * them when the context is gone, and orphans them when the device itself goes away. GLDevice
 * caches derived GL objects under state keys: programs by ShaderKey, framebuffers by attachment
 * tuple, sampler parameters per stage, and expanded WRAP0 vertices by WrapKey. Streaming buffers
 * and scratch_ are reused from one user-pointer draw to the next.
 */
#pragma once
// The GL device's classes, shared by its files: the device itself (GLDevice.cpp), its resources
// (GLResources.cpp) and its drawing (GLDraw.cpp). Internal to platform_gfx_gl.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gfx/GLInternal.h"
#include "platform/gfx/GLShaders.h"
#include "platform/gfx/Resources.h"

namespace platform::gldev {

class GLDevice;

// A resource that owns GL names: forgets them when its context goes away and re-creates them from its
// system copy on next use.
class GLOwned {
public:
    virtual ~GLOwned() = default;
    virtual void DeleteGL() = 0; // context current
    virtual void ForgetGL() = 0; // context gone: names are invalid
    virtual void Orphan() = 0;   // the device is gone
    // Stays false for GLRenderbufferSurface. The buffers return true only for D3DPOOL_MANAGED, and
    // textures only when they are also not render targets.
    virtual bool Managed() const { return false; }
};

// The four listed formats carry no alpha bits, and every other format counts as having alpha,
// including A8R8G8B8 and any unlisted one. TargetHasAlpha uses this to decide whether alpha writes
// are allowed.
inline bool HasAlphaChannel(D3DFORMAT f) { return f != D3DFMT_X8R8G8B8 && f != D3DFMT_R5G6B5 && f != D3DFMT_R8G8B8 && f != D3DFMT_X1R5G5B5; }

class GLVertexBuffer final : public MemoryVertexBuffer, public GLOwned {
public:
    GLVertexBuffer(GLDevice* dev, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~GLVertexBuffer() override;
    // Widens one dirty span to cover every span unlocked since the last upload, so gaps between
    // them are uploaded too. For example, unlocks of 64 bytes at 0 and 64 bytes at 256 give [0,
    // 320).
    void OnUnlock(UINT offset, UINT size) override {
        dirtyLo = std::min(dirtyLo, offset);
        dirtyHi = std::max(dirtyHi, offset + size);
    }
    GLuint Bind(); // uploads what changed
    bool Managed() const override { return pool == D3DPOOL_MANAGED; }
    void DeleteGL() override;
    void ForgetGL() override { name = 0; }
    // Clears both this class's owner and the base's device_, so the resource holds no pointer to
    // the destroyed device.
    void Orphan() override { owner = nullptr, device_ = nullptr; }
    GLDevice* owner;
    GLuint name = 0;
    // Lo at the maximum and Hi at 0 is the empty range: the first OnUnlock's min and max replace
    // both.
    UINT dirtyLo = 0xFFFFFFFFu, dirtyHi = 0;
};

class GLIndexBuffer final : public MemoryIndexBuffer, public GLOwned {
public:
    GLIndexBuffer(GLDevice* dev, UINT length, DWORD usage, D3DPOOL pool);
    ~GLIndexBuffer() override;
    void OnUnlock(UINT offset, UINT size) override {
        dirtyLo = std::min(dirtyLo, offset);
        dirtyHi = std::max(dirtyHi, offset + size);
        // The contents may have changed, so the max cached for any range is stale and MaxIndex
        // must rescan.
        maxIndexValid = false;
    }
    GLuint Bind();
    bool Managed() const override { return pool == D3DPOOL_MANAGED; }
    void DeleteGL() override;
    void ForgetGL() override { name = 0; }
    void Orphan() override { owner = nullptr, device_ = nullptr; }
    // Largest index among [start, start + count), cached per range.
    std::uint32_t MaxIndex(UINT start, UINT count);
    GLDevice* owner;
    GLuint name = 0;
    UINT dirtyLo = 0xFFFFFFFFu, dirtyHi = 0;
    // The last range MaxIndex answered and its result. maxIndexValid guards them, so only one
    // range is remembered at a time.
    bool maxIndexValid = false;
    UINT cachedStart = 0, cachedCount = 0;
    std::uint32_t cachedMax = 0;
};

class GLTexture final : public MemoryTexture, public GLOwned {
public:
    GLTexture(GLDevice* dev, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~GLTexture() override;
    void OnLock(UINT level) override;
    void OnUnlock(UINT level) override {
        // Sets the bit for this mip level; Name() uploads the levels whose bits are set.
        dirtyLevels |= 1u << level;
    }
    GLuint Name(); // created and uploaded as needed
    // A render target's current content lives in GL, so its GL copy cannot be rebuilt from the
    // system copy.
    bool Managed() const override { return pool == D3DPOOL_MANAGED && !IsRenderTarget(); }
    void DeleteGL() override;
    void ForgetGL() override { name = 0; }
    void Orphan() override { owner = nullptr, device_ = nullptr; }
    GLDevice* owner;
    GLuint name = 0;
    // Starts with every bit set, so the first Name() uploads every level.
    std::uint32_t dirtyLevels = 0xFFFFFFFFu;
    bool rtWritten = false; // GL holds content newer than the system copy
};

// The back buffer's colour or a depth-stencil surface: a renderbuffer.
class GLRenderbufferSurface final : public MemorySurface, public GLOwned {
public:
    GLRenderbufferSurface(GLDevice* dev, UINT w, UINT h, D3DFORMAT format, DWORD usage);
    ~GLRenderbufferSurface() override;
    void OnLock() override;
    void OnUnlock() override;
    GLuint Name();
    void DeleteGL() override;
    void ForgetGL() override { name = 0; }
    void Orphan() override { owner = nullptr, device_ = nullptr; }
    GLDevice* owner;
    GLuint name = 0;
};

// A linked GL program and its uniform locations, looked up once by ProgramFor. A location is -1
// when the program lacks that uniform, and ApplyUniforms then skips it.
struct Program {
    GLuint name = 0;
    GLint worldView, proj, normalMat, rhwViewport, pixelShift, matDiffuse, matAmbient, matSpecular, matEmissive,
        matPower, globalAmbient, lightDiffuse, lightSpecular, lightAmbient, lightDir, fog, tfactor, fogColor, alphaRef;
};

// The stage states that decide a sampler object's parameters. BindTextures compares it with the
// key last applied to the same stage and skips all glSamplerParameter calls when nothing changed.
struct SamplerKey {
    DWORD minf, magf, mipf, u, v, aniso, bias, border;
    bool operator==(const SamplerKey&) const = default;
};

class GLDevice final : public DeviceBase {
public:
    GLDevice(GLDirect3D* d3d, std::unique_ptr<GLContext> context, const D3DPRESENT_PARAMETERS& pp);
    ~GLDevice() override;
    bool Init(std::string* error);

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    UINT GetAvailableTextureMem() override;
    // Evicts the GL copies of managed resources; they come back from their system copies when used.
    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
    HRESULT GetDirect3D(Direct3D** out) override {
        // The caller receives a new reference and must Release it.
        if (!out) return D3DERR_INVALIDCALL;
        *out = d3d_;
        d3d_->AddRef();
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
        if (!caps) return D3DERR_INVALIDCALL;
        FillGLCaps(info_, CanReadScanLine(), caps);
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return d3d_->GetAdapterDisplayMode(0, mode); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
    HRESULT Present(const RECT* src, const RECT* dst, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, Surface** out) override {
        // Only back buffer 0 exists. The caller gets backColor_ with a reference added.
        if (!out || index != 0) return D3DERR_INVALIDCALL;
        *out = backColor_;
        backColor_->AddRef();
        return D3D_OK;
    }
    HRESULT GetRasterStatus(D3DRASTER_STATUS* status) override;

    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          Texture** out) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** out) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IndexBuffer** out) override;
    HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                      Surface** out) override;
    HRESULT SetRenderTarget(Surface* rt, Surface* ds) override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) override;
    // The dynamic_cast yields null when no index buffer is bound, and the result is then
    // 0xFFFFFFFF. Otherwise the answer comes from the buffer's per-range cache.
    std::uint32_t MaxBoundIndex(UINT start, UINT count) override {
        auto* ib = static_cast<GLIndexBuffer*>(dynamic_cast<MemoryIndexBuffer*>(state_.indices));
        return ib ? ib->MaxIndex(start, count) : 0xFFFFFFFFu;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT prims) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT prims,
                                   const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                   UINT stride) override;

    // Resource bookkeeping.
    void Register(GLOwned* r) { owned_.insert(r); }
    void Unregister(GLOwned* r) { owned_.erase(r); }
    bool MakeCurrent();
    void ForgetFramebuffers(GLuint colorName, GLuint depthName);
    // Reads the pixels of a colour attachment (top row first, BGRA) into `out`.
    void ReadColor(bool isTexture, GLuint name, UINT level, UINT w, UINT h, std::uint8_t* out);
    // Drops the context and makes a new one of the same kind; managed resources come back from their copies.
    bool RecreateContext(HWND window);
    HWND Window() const { return params_.hDeviceWindow; }

private:
    bool CanReadScanLine();
    bool MakeBackBuffer(UINT w, UINT h, D3DFORMAT format, bool depth, D3DFORMAT depthFormat);
    GLuint FramebufferFor(Surface* color, Surface* depth, bool* hasDepth);
    bool BindTarget(); // binds the current target's framebuffer and viewport
    Program* ProgramFor(const ShaderKey& key);
    void ApplyState(bool hasDepth);
    // Reports no alpha when the target's description cannot be read.
    bool TargetHasAlpha() const {
        D3DSURFACE_DESC d;
        return SUCCEEDED(renderTarget_->GetDesc(&d)) && HasAlphaChannel(d.Format);
    }
    void ApplyUniforms(Program& p);
    unsigned BindTextures();
    void SetupAttributes(DWORD fvf, UINT stride, std::size_t baseOffset);
    HRESULT DrawSetup(bool* hasDepth);
    HRESULT DrawWrapped(D3DPRIMITIVETYPE type, const std::uint8_t* vertices, UINT stride, const std::uint16_t* indices,
                        UINT indexCount, UINT vertexCount, int baseVertex);
    // Fills scratch_ with the per-triangle vertices of a WRAP0 draw; returns the triangle count.
    UINT ExpandWrapped(D3DPRIMITIVETYPE type, const std::uint8_t* vertices, UINT stride, const std::uint16_t* indices,
                       UINT indexCount, UINT vertexCount, int baseVertex);
    // Indexed WRAP0 draws from managed buffers keep their expansion until a buffer changes.
    struct WrapKey {
        // The buffers' serials and versions come first, so any change to either buffer gives a new
        // key and a miss. The remaining fields are the draw parameters that shape the expansion.
        std::uint64_t ib, ibVersion, vb, vbVersion;
        UINT start, count, base, stride, fvf, wrap, type;
        bool operator==(const WrapKey&) const = default;
    };
    struct WrapKeyHash {
        // A 64-bit FNV-1a-style mix: starting from the FNV offset basis, each field is xored in as
        // one whole 64-bit word and then multiplied by the FNV prime.
        std::size_t operator()(const WrapKey& k) const {
            std::size_t h = 1469598103934665603ull;
            for (std::uint64_t v : {k.ib, k.ibVersion, k.vb, k.vbVersion, std::uint64_t(k.start), std::uint64_t(k.count),
                                    std::uint64_t(k.base), std::uint64_t(k.stride), std::uint64_t(k.fvf),
                                    std::uint64_t(k.wrap), std::uint64_t(k.type)})
                h = (h ^ v) * 1099511628211ull;
            return h;
        }
    };
    struct WrapEntry {
        GLuint buffer = 0;
        GLsizei vertices = 0;
    };
    // Each entry is a static GL buffer holding an expanded triangle list and its vertex count.
    // DrawIndexedPrimitive empties the cache once it reaches 512 entries.
    std::unordered_map<WrapKey, WrapEntry, WrapKeyHash> wrapCache_;
    // With deleteBuffers false, entries are dropped without calling glDeleteBuffers on their
    // names.
    void ClearWrapCache(bool deleteBuffers);
    GLuint Stream(GLenum target, GLuint& buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr size);
    void DestroyGLObjects(bool contextAlive);
    HRESULT InitGL();

    GLDirect3D* d3d_;
    std::unique_ptr<GLContext> context_;
    D3DPRESENT_PARAMETERS params_;
    GLInfo info_;
    GLRenderbufferSurface* backColor_ = nullptr;
    GLRenderbufferSurface* backDepth_ = nullptr;
    std::unordered_set<GLOwned*> owned_;
    std::map<std::tuple<bool, GLuint, UINT, GLuint>, GLuint> fbos_;
    std::unordered_map<ShaderKey, Program, ShaderKeyHash> programs_;
    GLuint vao_ = 0;
    // Per texture stage: the sampler object, the key last written to it, and whether that key is
    // valid. A false entry forces every parameter to be set again.
    GLuint samplers_[kDrawnTextureStages] = {};
    SamplerKey samplerKeys_[kDrawnTextureStages] = {};
    bool samplerValid_[kDrawnTextureStages] = {};
    // Shared buffers for user-pointer and wrapped draws. Their capacities only grow, at least
    // doubling each time (see Stream).
    GLuint streamVb_ = 0, streamIb_ = 0;
    GLsizeiptr streamVbSize_ = 0, streamIbSize_ = 0;
    // Holds ExpandWrapped's output: three full vertex copies per triangle.
    std::vector<std::uint8_t> scratch_;
    int scanLineState_ = -1; // -1 unknown, 0 no, 1 yes
};

} // namespace platform::gldev
