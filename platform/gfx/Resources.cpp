/*
 * Memory-backed buffers, textures and surfaces behind the device resource interfaces. Every lock
 * hands out a pointer into a vector the object owns, and every writing unlock bumps a version
 * counter and calls a virtual hook that a device subclass can override to mirror the change.
 * Buffers share their lock bookkeeping through BufferBase. Textures keep one TextureLevel per mip,
 * whose pixels are owned, or read in place from their producer until the first lock, or not yet
 * made. A texture allows one locked level at a time. TextureSurface forwards every call to one
 * level of its texture and keeps that texture referenced.
 */
#include "platform/gfx/Resources.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Memory.h"

namespace platform {

namespace {
HRESULT HandOutDevice(Device* device, Device** out) {
    // *out is written even when device is null, so a caller always sees nullptr on that failure
    // rather than a stale pointer.
    if (!out) return D3DERR_INVALIDCALL;
    *out = device;
    if (device) device->AddRef();
    return device ? D3D_OK : D3DERR_INVALIDCALL;
}
} // namespace

// Counts levels by halving each side, clamped at 1, until both reach 1: 7x3 goes to 3x1 and then
// 1x1, so 3 levels; 4x4 also gives 3.
UINT FullMipCount(UINT width, UINT height) {
    UINT n = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++n;
    }
    return n;
}

HRESULT BufferBase::LockRange(UINT offset, UINT size, BYTE** out, DWORD flags) {
    if (!out || locked) return D3DERR_INVALIDCALL;
    // Offset 0 with size 0 means the whole buffer.
    if (offset == 0 && size == 0) size = static_cast<UINT>(data.size());
    // Compared as size > data.size() - offset so offset + size cannot overflow: with 100 bytes,
    // offset 90 and size 20 are refused because 20 > 10.
    if (offset > data.size() || size > data.size() - offset) return D3DERR_INVALIDCALL;
    locked = true;
    lockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    lockOffset = offset;
    lockSize = size;
    *out = data.data() + offset;
    return D3D_OK;
}

HRESULT BufferBase::UnlockRange() {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    // A read-only lock changes nothing, so the version stays and the device is not asked to mirror
    // anything.
    if (!lockReadOnly) {
        ++version;
        OnUnlock(lockOffset, lockSize);
    }
    return D3D_OK;
}

MemoryVertexBuffer::MemoryVertexBuffer(Device* device, UINT length, DWORD usage_, DWORD fvf_, D3DPOOL pool_)
    : fvf(fvf_), device_(device) {
    data.assign(length, 0);
    usage = usage_;
    pool = pool_;
}
MemoryVertexBuffer::~MemoryVertexBuffer() = default;
HRESULT MemoryVertexBuffer::GetDevice(Device** device) { return HandOutDevice(device_, device); }
HRESULT MemoryVertexBuffer::Lock(UINT offset, UINT size, BYTE** out, DWORD flags) { return LockRange(offset, size, out, flags); }
HRESULT MemoryVertexBuffer::Unlock() { return UnlockRange(); }
HRESULT MemoryVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = static_cast<UINT>(data.size());
    desc->FVF = fvf;
    return D3D_OK;
}

MemoryIndexBuffer::MemoryIndexBuffer(Device* device, UINT length, DWORD usage_, D3DPOOL pool_) : device_(device) {
    data.assign(length, 0);
    usage = usage_;
    pool = pool_;
}
MemoryIndexBuffer::~MemoryIndexBuffer() = default;
HRESULT MemoryIndexBuffer::GetDevice(Device** device) { return HandOutDevice(device_, device); }
HRESULT MemoryIndexBuffer::Lock(UINT offset, UINT size, BYTE** out, DWORD flags) { return LockRange(offset, size, out, flags); }
HRESULT MemoryIndexBuffer::Unlock() { return UnlockRange(); }
HRESULT MemoryIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_INDEX16;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = static_cast<UINT>(data.size());
    return D3D_OK;
}

MemoryTexture::MemoryTexture(Device* device, UINT width, UINT height, UINT levelCount, DWORD usage_,
                             D3DFORMAT format_, D3DPOOL pool_)
    : usage(usage_), format(format_), pool(pool_), device_(device) {
    UINT full = FullMipCount(width, height);
    // 0, or more levels than halving allows, gives the full chain: 8x2 with levels 0 makes 8x2,
    // 4x1, 2x1 and 1x1.
    if (levelCount == 0 || levelCount > full) levelCount = full;
    levels.resize(levelCount);
    for (UINT i = 0; i < levelCount; ++i) {
        levels[i].width = width;
        levels[i].height = height;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
}
MemoryTexture::~MemoryTexture() = default;
HRESULT MemoryTexture::GetDevice(Device** device) { return HandOutDevice(device_, device); }

HRESULT MemoryTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels.size()) return D3DERR_INVALIDCALL;
    desc->Format = format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage;
    desc->Pool = pool;
    // Always 4 bytes per texel, whatever the format.
    desc->Size = levels[level].width * levels[level].height * 4;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = levels[level].width;
    desc->Height = levels[level].height;
    return D3D_OK;
}

// Precondition: level < levels.size(), which is not checked here. A shared level is copied into
// bgra and the shared reference is dropped, so the caller gets pixels it may write without
// touching the producer's buffer.
std::uint8_t* MemoryTexture::LevelPixels(UINT level) {
    TextureLevel& l = levels[level];
    if (l.shared) {
        ResizeLarge(l.bgra, l.shared->size());
        std::memcpy(l.bgra.data(), l.shared->data(), l.shared->size());
        l.shared.reset();
    }
    if (l.bgra.empty()) ResizeLarge(l.bgra, static_cast<std::size_t>(l.width) * l.height * 4);
    return l.bgra.data();
}

bool MemoryTexture::AdoptLevel(UINT level, std::vector<std::uint8_t>&& pixels) {
    // Any locked level blocks this, because a lock pointer could still be writing into the vector
    // that would be replaced.
    if (level >= levels.size() || lockedLevel >= 0 ||
        pixels.size() != static_cast<std::size_t>(levels[level].width) * levels[level].height * 4)
        return false;
    levels[level].bgra = std::move(pixels);
    levels[level].shared.reset();
    ++version;
    // Same effect as a writing unlock: the version moves and the device hook can upload the new
    // content.
    OnUnlock(level);
    return true;
}

bool MemoryTexture::ShareLevel(UINT level, std::shared_ptr<const std::vector<std::uint8_t>> pixels) {
    if (level >= levels.size() || lockedLevel >= 0 || !pixels ||
        pixels->size() != static_cast<std::size_t>(levels[level].width) * levels[level].height * 4)
        return false;
    // The own copy is emptied so LevelPixels does not keep stale pixels beside the shared ones.
    levels[level].bgra = {};
    levels[level].shared = std::move(pixels);
    ++version;
    OnUnlock(level);
    return true;
}

const std::uint8_t* MemoryTexture::LevelData(UINT level) {
    const TextureLevel& l = levels[level];
    // Shared pixels are read where they are, with no copy; otherwise this goes through LevelPixels
    // and may allocate.
    return l.shared ? l.shared->data() : LevelPixels(level);
}

HRESULT MemoryTexture::GetSurfaceLevel(UINT level, Surface** surface) {
    if (!surface || level >= levels.size()) return D3DERR_INVALIDCALL;
    *surface = new TextureSurface(this, level);
    return D3D_OK;
}

HRESULT MemoryTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || level >= levels.size() || lockedLevel >= 0) return D3DERR_INVALIDCALL;
    TextureLevel& l = levels[level];
    LONG x = 0, y = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(l.width) ||
            rect->bottom > static_cast<LONG>(l.height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        x = rect->left;
        y = rect->top;
    }
    // Done before OnLock so that a shared level is already an owned buffer when a device hook
    // fetches content into it.
    std::uint8_t* pixels = LevelPixels(level);
    OnLock(level);
    lockedLevel = static_cast<int>(level);
    lockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<int>(l.width * 4);
    // Pitch stays the full row, and pBits points at the rect's top-left: on an 8-wide level, left
    // 2 and top 1 start (1*8+2)*4 = 40 bytes in.
    locked->pBits = pixels + (static_cast<std::size_t>(y) * l.width + x) * 4;
    return D3D_OK;
}

HRESULT MemoryTexture::UnlockRect(UINT level) {
    // Only the level that is locked can be unlocked; any other level, or no lock, is refused.
    if (lockedLevel != static_cast<int>(level)) return D3DERR_INVALIDCALL;
    lockedLevel = -1;
    if (!lockReadOnly) {
        ++version;
        OnUnlock(level);
    }
    return D3D_OK;
}

HRESULT MemoryTexture::GetPalette(PALETTEENTRY* entries, UINT* count) {
    if (!count) return D3DERR_INVALIDCALL;
    if (entries)
        std::copy_n(palette.begin(), std::min<std::size_t>(*count ? *count : palette.size(), palette.size()),
                    entries);
    *count = static_cast<UINT>(palette.size());
    return D3D_OK;
}

TextureSurface::TextureSurface(MemoryTexture* t, UINT l) : texture(t), level(l) { texture->AddRef(); }
TextureSurface::~TextureSurface() { texture->Release(); }

MemorySurface::MemorySurface(Device* device, UINT w, UINT h, D3DFORMAT f, DWORD u)
    : width(w), height(h), format(f), usage(u), device_(device) {
    // Depth-stencil surfaces get no pixel storage, so their desc reports Size 0 and LockRect
    // refuses them.
    if (!IsDepth()) ResizeLarge(bgra, static_cast<std::size_t>(w) * h * 4);
}
HRESULT MemorySurface::GetDevice(Device** device) { return HandOutDevice(device_, device); }
HRESULT MemorySurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{};
    desc->Format = format;
    desc->Usage = usage;
    desc->Size = static_cast<UINT>(bgra.size());
    desc->Width = width;
    desc->Height = height;
    return D3D_OK;
}
HRESULT MemorySurface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD) {
    if (!out || IsDepth() || locked) return D3DERR_INVALIDCALL;
    LONG x = 0, y = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width) ||
            rect->bottom > static_cast<LONG>(height) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        x = rect->left;
        y = rect->top;
    }
    OnLock();
    locked = true;
    out->Pitch = static_cast<int>(width * 4);
    out->pBits = bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return D3D_OK;
}
HRESULT MemorySurface::UnlockRect() {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    // There is no read-only tracking here, so every unlock reaches the hook.
    OnUnlock();
    return D3D_OK;
}

} // namespace platform
