#pragma once
// Memory-backed resources shared by the devices: buffers and textures keep a system copy (so nothing
// is lost when a GL context goes away); a device subclass mirrors changes to GL in the hooks.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/DeviceBase.h"

namespace platform {

class BufferBase : public SerialNumbered {
public:
    std::vector<std::uint8_t> data;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    bool locked = false;
    bool lockReadOnly = false;
    UINT lockOffset = 0, lockSize = 0;
    std::uint64_t version = 0; // bumped on every unlock

    HRESULT LockRange(UINT offset, UINT size, BYTE** out, DWORD flags);
    // Ends the lock; a written range goes to OnUnlock (a device mirrors it there).
    HRESULT UnlockRange();

protected:
    virtual void OnUnlock(UINT /*offset*/, UINT /*size*/) {}
};

class MemoryVertexBuffer : public VertexBuffer, public BufferBase {
public:
    MemoryVertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~MemoryVertexBuffer() override;
    HRESULT GetDevice(Device** device) override;
    HRESULT Lock(UINT offset, UINT size, BYTE** out, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    DWORD fvf;

protected:
    Device* device_;
};

class MemoryIndexBuffer : public IndexBuffer, public BufferBase {
public:
    MemoryIndexBuffer(Device* device, UINT length, DWORD usage, D3DPOOL pool);
    ~MemoryIndexBuffer() override;
    HRESULT GetDevice(Device** device) override;
    HRESULT Lock(UINT offset, UINT size, BYTE** out, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

protected:
    Device* device_;
};

struct TextureLevel {
    UINT width = 0, height = 0;
    // width * height * 4, top row first; empty (all zeros) until the level is first locked or adopted, so
    // that pixels handed over whole are never copied into a zeroed copy of their own size.
    std::vector<std::uint8_t> bgra;
    // Pixels read where their owner keeps them (see ShareLevel) until a lock takes a copy of its own.
    std::shared_ptr<const std::vector<std::uint8_t>> shared;
};

class MemoryTexture : public Texture, public SerialNumbered {
public:
    // levels 0: a full chain down to 1x1.
    MemoryTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~MemoryTexture() override;
    HRESULT GetDevice(Device** device) override;
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, Surface** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT GetPalette(PALETTEENTRY* entries, UINT* count) override;

    bool IsRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    // The level's pixels, made as zeros on first use.
    std::uint8_t* LevelPixels(UINT level);
    // Takes `pixels` as the level's content, as a lock, a copy and an unlock would set it; false (and
    // `pixels` untouched) when they are not the level's size or the texture is locked.
    bool AdoptLevel(UINT level, std::vector<std::uint8_t>&& pixels);
    // As AdoptLevel, but the pixels stay their owner's as well and are only read there: a picture drawn
    // as it is decoded needs no second copy of its own. A lock of the level copies them first.
    bool ShareLevel(UINT level, std::shared_ptr<const std::vector<std::uint8_t>> pixels);
    // The level's pixels to read (shared ones where they are).
    const std::uint8_t* LevelData(UINT level);

    std::vector<TextureLevel> levels;
    std::vector<PALETTEENTRY> palette;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    int lockedLevel = -1;
    bool lockReadOnly = false;
    std::uint64_t version = 0;

    // Device hooks: fetch GL content before a lock of a render target, upload after an unlock.
    virtual void OnLock(UINT /*level*/) {}
    virtual void OnUnlock(UINT /*level*/) {}

protected:
    Device* device_;
};

// A surface that is one level of a texture; holds a reference to the texture.
class TextureSurface : public Surface, public SerialNumbered {
public:
    TextureSurface(MemoryTexture* texture, UINT level);
    ~TextureSurface() override;
    HRESULT GetDevice(Device** device) override { return texture->GetDevice(device); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override { return texture->GetLevelDesc(level, desc); }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        return texture->LockRect(level, locked, rect, flags);
    }
    HRESULT UnlockRect() override { return texture->UnlockRect(level); }

    MemoryTexture* texture;
    UINT level;
};

// A free-standing surface: a back buffer or a depth-stencil surface. Depth surfaces don't lock.
class MemorySurface : public Surface, public SerialNumbered {
public:
    MemorySurface(Device* device, UINT width, UINT height, D3DFORMAT format, DWORD usage);
    HRESULT GetDevice(Device** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    bool IsDepth() const { return (usage & D3DUSAGE_DEPTHSTENCIL) != 0; }

    UINT width, height;
    D3DFORMAT format;
    DWORD usage;
    std::vector<std::uint8_t> bgra;
    bool locked = false;

    virtual void OnLock() {}
    virtual void OnUnlock() {}

protected:
    Device* device_; // not referenced: the device owns its back buffer
};

UINT FullMipCount(UINT width, UINT height);

} // namespace platform
