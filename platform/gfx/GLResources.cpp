// The GL device's resources: vertex and index buffers, textures and renderbuffers. Each keeps a system
// copy, so its GL names can be dropped with a lost context and made again on next use.
#include <epoxy/gl.h>

#include <algorithm>
#include "platform/gfx/GLDeviceImpl.h"

namespace platform::gldev {

// Registers with the device; the destructor unregisters only while owner is still set.
GLVertexBuffer::GLVertexBuffer(GLDevice* dev, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : MemoryVertexBuffer(dev, length, usage, fvf, pool), owner(dev) {
    dev->Register(this);
}
GLVertexBuffer::~GLVertexBuffer() {
    if (owner) {
        DeleteGL();
        owner->Unregister(this);
    }
}
// Deleting needs the owner's context current. The name is zeroed either way, so the next Bind
// builds a new buffer from the system copy.
void GLVertexBuffer::DeleteGL() {
    if (name && owner && owner->MakeCurrent()) glDeleteBuffers(1, &name);
    name = 0;
}
// The first Bind after creation or DeleteGL uploads the whole copy. Later Binds send only the
// dirty range [dirtyLo, dirtyHi); writes to bytes 64 to 128, for example, become one 64-byte
// glBufferSubData at offset 64.
GLuint GLVertexBuffer::Bind() {
    if (!name) {
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(),
                     (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        // The maximum-low, zero-high pair marks the range as empty, so the dirtyLo < dirtyHi test
        // fails until a write widens it.
        dirtyLo = 0xFFFFFFFFu, dirtyHi = 0;
        return name;
    }
    glBindBuffer(GL_ARRAY_BUFFER, name);
    if (dirtyLo < dirtyHi) {
        glBufferSubData(GL_ARRAY_BUFFER, dirtyLo, dirtyHi - dirtyLo, data.data() + dirtyLo);
        dirtyLo = 0xFFFFFFFFu, dirtyHi = 0;
    }
    return name;
}

GLIndexBuffer::GLIndexBuffer(GLDevice* dev, UINT length, DWORD usage, D3DPOOL pool)
    : MemoryIndexBuffer(dev, length, usage, pool), owner(dev) {
    dev->Register(this);
}
GLIndexBuffer::~GLIndexBuffer() {
    if (owner) {
        DeleteGL();
        owner->Unregister(this);
    }
}
void GLIndexBuffer::DeleteGL() {
    if (name && owner && owner->MakeCurrent()) glDeleteBuffers(1, &name);
    name = 0;
}
GLuint GLIndexBuffer::Bind() {
    if (!name) {
        glGenBuffers(1, &name);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        // Index buffers always use the static hint, whatever their usage.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
        dirtyLo = 0xFFFFFFFFu, dirtyHi = 0;
        return name;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    if (dirtyLo < dirtyHi) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, dirtyLo, dirtyHi - dirtyLo, data.data() + dirtyLo);
        dirtyLo = 0xFFFFFFFFu, dirtyHi = 0;
    }
    return name;
}
// Reads 16-bit little-endian indices, so bytes 0x34,0x12 give 0x1234, and returns 0 when count is
// 0. The last (start, count) answer is cached and reused while maxIndexValid holds.
std::uint32_t GLIndexBuffer::MaxIndex(UINT start, UINT count) {
    if (maxIndexValid && cachedStart == start && cachedCount == count) return cachedMax;
    std::uint32_t m = 0;
    for (UINT i = 0; i < count; ++i) {
        std::uint32_t v = data[(start + i) * 2] | (std::uint32_t(data[(start + i) * 2 + 1]) << 8);
        m = std::max(m, v);
    }
    maxIndexValid = true, cachedStart = start, cachedCount = count, cachedMax = m;
    return m;
}

GLTexture::GLTexture(GLDevice* dev, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : MemoryTexture(dev, w, h, levels, usage, format, pool), owner(dev) {
    dev->Register(this);
}
GLTexture::~GLTexture() {
    if (owner) {
        DeleteGL();
        owner->Unregister(this);
    }
}
void GLTexture::DeleteGL() {
    if (name && owner && owner->MakeCurrent()) {
        // Framebuffers that use this texture are forgotten first, so none keeps a deleted name
        // attached.
        owner->ForgetFramebuffers(name, 0);
        glDeleteTextures(1, &name);
    }
    name = 0;
}
// A render-target texture drawn to since its last read is copied back into system memory before a
// lock, so the caller sees the rendered pixels. Clearing rtWritten stops repeated locks from
// reading it again.
void GLTexture::OnLock(UINT level) {
    if (IsRenderTarget() && rtWritten && name && owner && owner->MakeCurrent()) {
        owner->ReadColor(true, name, level, levels[level].width, levels[level].height, LevelPixels(level));
        rtWritten = false;
    }
}
GLuint GLTexture::Name() {
    // A new name marks every level dirty and sets fresh, so each level is allocated with
    // glTexImage2D. Later calls update only the dirty levels, with glTexSubImage2D.
    bool fresh = false;
    if (!name) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Limits sampling to the levels that exist, so a chain shorter than a full mip chain still
        // counts as complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        // Formats without alpha sample alpha as one, whatever their padding byte holds.
        if (!HasAlphaChannel(format)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        dirtyLevels = 0xFFFFFFFFu;
        fresh = true;
        rtWritten = false;
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    if (dirtyLevels) {
        // Resets unpack state that other code may have changed, so each level is read as
        // width*4-byte rows.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // Each level has one bit (level 2 tests 4); levels 31 and above share bit 31.
            if (!(dirtyLevels & (1u << std::min<std::size_t>(i, 31)))) continue;
            const TextureLevel& l = levels[i];
            const std::uint8_t* pixels = LevelData(static_cast<UINT>(i));
            if (fresh)
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, l.width, l.height, 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, pixels);
            else
                glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, l.width, l.height, GL_BGRA,
                                GL_UNSIGNED_BYTE, pixels);
        }
        dirtyLevels = 0;
    }
    return name;
}

GLRenderbufferSurface::GLRenderbufferSurface(GLDevice* dev, UINT w, UINT h, D3DFORMAT format, DWORD usage)
    : MemorySurface(dev, w, h, format, usage), owner(dev) {
    dev->Register(this);
}
GLRenderbufferSurface::~GLRenderbufferSurface() {
    if (owner) {
        DeleteGL();
        owner->Unregister(this);
    }
}
void GLRenderbufferSurface::DeleteGL() {
    if (name && owner && owner->MakeCurrent()) {
        // Depth renderbuffers are passed in the second slot and color ones in the first, matching
        // how GLTexture passes its name.
        if (IsDepth())
            owner->ForgetFramebuffers(0, name);
        else
            owner->ForgetFramebuffers(name, 0);
        glDeleteRenderbuffers(1, &name);
    }
    name = 0;
}
GLuint GLRenderbufferSurface::Name() {
    if (!name) {
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        // Storage is chosen only by IsDepth: 24-bit depth with 8-bit stencil, or RGBA8.
        glRenderbufferStorage(GL_RENDERBUFFER, IsDepth() ? GL_DEPTH24_STENCIL8 : GL_RGBA8, width, height);
    }
    return name;
}
void GLRenderbufferSurface::OnLock() {
    // Only color surfaces are read back into bgra, and Name() creates the storage first when
    // needed.
    if (!IsDepth() && owner && owner->MakeCurrent()) owner->ReadColor(false, Name(), 0, width, height, bgra.data());
}
void GLRenderbufferSurface::OnUnlock() {
    // Writes into the back buffer through a lock are not sent back (Direct3D's back buffer isn't lockable).
}

HRESULT GLDevice::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                Texture** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const UINT maxSize = static_cast<UINT>(info_.maxTextureSize);
    // Zero sizes, or sizes above the context's limit, are refused.
    if (w == 0 || h == 0 || w > maxSize || h > maxSize) return D3DERR_INVALIDCALL;
    // Only the two 32-bit formats are accepted, which matches the BGRA byte upload in Name().
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_RENDERTARGET) {
        // Render-target textures must be in the default pool and always get a single level.
        if (pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
        levels = 1;
    }
    // Fails with invalid device when the context cannot be made current; the GL texture itself is
    // created later, by Name().
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    *out = new GLTexture(this, w, h, levels, usage, format, pool);
    Log("CreateTexture", {double(w), double(h), double(levels), double(usage), double(format), double(pool)});
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** out) {
    // Needs no current context, because buffers make no GL calls until Bind.
    if (!out || length == 0) return D3DERR_INVALIDCALL;
    *out = new GLVertexBuffer(this, length, usage, fvf, pool);
    Log("CreateVertexBuffer", {double(length), double(usage), double(fvf), double(pool)});
    return D3D_OK;
}

HRESULT GLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IndexBuffer** out) {
    // Accepts only 16-bit indices, which matches the two-byte reads in MaxIndex.
    if (!out || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    *out = new GLIndexBuffer(this, length, usage, pool);
    Log("CreateIndexBuffer", {double(length), double(usage), double(format), double(pool)});
    return D3D_OK;
}

HRESULT GLDevice::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                            Surface** out) {
    if (!out || w == 0 || h == 0 || ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    // Depth surfaces use the same size limit as textures.
    if (w > static_cast<UINT>(info_.maxTextureSize) || h > static_cast<UINT>(info_.maxTextureSize))
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    auto* s = new GLRenderbufferSurface(this, w, h, format, D3DUSAGE_DEPTHSTENCIL);
    // Calling Name() right away creates the renderbuffer storage at creation time.
    s->Name();
    *out = s;
    return D3D_OK;
}

} // namespace platform::gldev
