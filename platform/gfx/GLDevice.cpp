// The device on OpenGL 3.3 core. The back buffer and render targets are framebuffer objects whose GL
// row 0 holds Direct3D's top row, so read-backs and textures need no flipping; Present flips once
// when it blits to the window.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/gfx/D3DX.h"
#include "platform/gfx/GLInternal.h"
#include "platform/gfx/GLShaders.h"
#include "platform/gfx/Resources.h"

namespace platform {

namespace {

class GLDevice;

// A resource that owns GL names: forgets them when its context goes away and re-creates them from its
// system copy on next use.
class GLOwned {
public:
    virtual ~GLOwned() = default;
    virtual void DeleteGL() = 0; // context current
    virtual void ForgetGL() = 0; // context gone: names are invalid
    virtual void Orphan() = 0;   // the device is gone
    virtual bool Managed() const { return false; }
};

GLenum CompareFunc(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum StencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum BlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum AddressMode(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

bool HasAlphaChannel(D3DFORMAT f) { return f != D3DFMT_X8R8G8B8 && f != D3DFMT_R5G6B5 && f != D3DFMT_R8G8B8 && f != D3DFMT_X1R5G5B5; }

// ---------------------------------------------------------------------------------------------- resources

class GLVertexBuffer final : public MemoryVertexBuffer, public GLOwned {
public:
    GLVertexBuffer(GLDevice* dev, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~GLVertexBuffer() override;
    void OnUnlock(UINT offset, UINT size) override {
        dirtyLo = std::min(dirtyLo, offset);
        dirtyHi = std::max(dirtyHi, offset + size);
    }
    GLuint Bind(); // uploads what changed
    bool Managed() const override { return pool == D3DPOOL_MANAGED; }
    void DeleteGL() override;
    void ForgetGL() override { name = 0; }
    void Orphan() override { owner = nullptr, device_ = nullptr; }
    GLDevice* owner;
    GLuint name = 0;
    UINT dirtyLo = 0xFFFFFFFFu, dirtyHi = 0;
};

class GLIndexBuffer final : public MemoryIndexBuffer, public GLOwned {
public:
    GLIndexBuffer(GLDevice* dev, UINT length, DWORD usage, D3DPOOL pool);
    ~GLIndexBuffer() override;
    void OnUnlock(UINT offset, UINT size) override {
        dirtyLo = std::min(dirtyLo, offset);
        dirtyHi = std::max(dirtyHi, offset + size);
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
        dirtyLevels |= 1u << level;
    }
    GLuint Name(); // created and uploaded as needed
    bool Managed() const override { return pool == D3DPOOL_MANAGED && !IsRenderTarget(); }
    void DeleteGL() override;
    void ForgetGL() override { name = 0; }
    void Orphan() override { owner = nullptr, device_ = nullptr; }
    GLDevice* owner;
    GLuint name = 0;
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

struct Program {
    GLuint name = 0;
    GLint worldView, proj, normalMat, rhwViewport, pixelShift, matDiffuse, matAmbient, matSpecular, matEmissive,
        matPower, globalAmbient, lightDiffuse, lightSpecular, lightAmbient, lightDir, fog, tfactor, fogColor, alphaRef;
};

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
        std::uint64_t ib, ibVersion, vb, vbVersion;
        UINT start, count, base, stride, fvf, wrap, type;
        bool operator==(const WrapKey&) const = default;
    };
    struct WrapKeyHash {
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
    std::unordered_map<WrapKey, WrapEntry, WrapKeyHash> wrapCache_;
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
    GLuint samplers_[kDrawnTextureStages] = {};
    SamplerKey samplerKeys_[kDrawnTextureStages] = {};
    bool samplerValid_[kDrawnTextureStages] = {};
    GLuint streamVb_ = 0, streamIb_ = 0;
    GLsizeiptr streamVbSize_ = 0, streamIbSize_ = 0;
    std::vector<std::uint8_t> scratch_;
    int scanLineState_ = -1; // -1 unknown, 0 no, 1 yes
};

// -------------------------------------------------------------------------------------------- resources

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
void GLVertexBuffer::DeleteGL() {
    if (name && owner && owner->MakeCurrent()) glDeleteBuffers(1, &name);
    name = 0;
}
GLuint GLVertexBuffer::Bind() {
    if (!name) {
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(),
                     (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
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
        owner->ForgetFramebuffers(name, 0);
        glDeleteTextures(1, &name);
    }
    name = 0;
}
void GLTexture::OnLock(UINT level) {
    if (IsRenderTarget() && rtWritten && name && owner && owner->MakeCurrent()) {
        owner->ReadColor(true, name, level, levels[level].width, levels[level].height, levels[level].bgra.data());
        rtWritten = false;
    }
}
GLuint GLTexture::Name() {
    bool fresh = false;
    if (!name) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        if (!HasAlphaChannel(format)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        dirtyLevels = 0xFFFFFFFFu;
        fresh = true;
        rtWritten = false;
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    if (dirtyLevels) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (!(dirtyLevels & (1u << std::min<std::size_t>(i, 31)))) continue;
            const TextureLevel& l = levels[i];
            if (fresh)
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, l.width, l.height, 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, l.bgra.data());
            else
                glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, l.width, l.height, GL_BGRA,
                                GL_UNSIGNED_BYTE, l.bgra.data());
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
        glRenderbufferStorage(GL_RENDERBUFFER, IsDepth() ? GL_DEPTH24_STENCIL8 : GL_RGBA8, width, height);
    }
    return name;
}
void GLRenderbufferSurface::OnLock() {
    if (!IsDepth() && owner && owner->MakeCurrent()) owner->ReadColor(false, Name(), 0, width, height, bgra.data());
}
void GLRenderbufferSurface::OnUnlock() {
    // Writes into the back buffer through a lock are not sent back (Direct3D's back buffer isn't lockable).
}

// ----------------------------------------------------------------------------------------------- device

GLDevice::GLDevice(GLDirect3D* d3d, std::unique_ptr<GLContext> context, const D3DPRESENT_PARAMETERS& pp)
    : d3d_(d3d), context_(std::move(context)), params_(pp) {
    d3d_->AddRef();
}

bool GLDevice::MakeCurrent() {
    if (!context_) return false;
    return context_->IsCurrent() || context_->MakeCurrent();
}

HRESULT GLDevice::InitGL() {
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    if (epoxy_gl_version() < 33) return D3DERR_NOTAVAILABLE;
    info_ = QueryGLInfo();
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenSamplers(kDrawnTextureStages, samplers_);
    for (int i = 0; i < kDrawnTextureStages; ++i) {
        glBindSampler(i, samplers_[i]);
        samplerValid_[i] = false;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (context_->HasWindow()) {
        const UINT interval = params_.FullScreen_PresentationInterval;
        context_->SetSwapInterval(interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }
    return D3D_OK;
}

bool GLDevice::Init(std::string* error) {
    if (FAILED(InitGL())) {
        if (error) *error = "OpenGL 3.3 core is not available";
        return false;
    }
    if (!MakeBackBuffer(params_.BackBufferWidth, params_.BackBufferHeight, params_.BackBufferFormat,
                        params_.EnableAutoDepthStencil != 0, params_.AutoDepthStencilFormat)) {
        if (error) *error = "the back buffer cannot be made";
        return false;
    }
    SetDefaultDeviceState(state_, params_.EnableAutoDepthStencil != 0);
    state_.viewport = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    d3d_->SetActiveDevice(this);
    return true;
}

void GLDevice::DestroyGLObjects(bool alive) {
    if (alive && MakeCurrent()) {
        for (auto& [k, fbo] : fbos_) glDeleteFramebuffers(1, &fbo);
        fbos_.clear();
        for (auto& [k, p] : programs_) glDeleteProgram(p.name);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        glDeleteSamplers(kDrawnTextureStages, samplers_);
        if (streamVb_) glDeleteBuffers(1, &streamVb_);
        if (streamIb_) glDeleteBuffers(1, &streamIb_);
        ClearWrapCache(true);
        for (GLOwned* r : owned_) r->DeleteGL();
    } else {
        for (GLOwned* r : owned_) r->ForgetGL();
    }
    wrapCache_.clear();
    fbos_.clear();
    programs_.clear();
    vao_ = 0;
    std::fill(std::begin(samplers_), std::end(samplers_), 0u);
    std::fill(std::begin(samplerValid_), std::end(samplerValid_), false);
    streamVb_ = streamIb_ = 0;
    streamVbSize_ = streamIbSize_ = 0;
}

GLDevice::~GLDevice() {
    ReleaseBindings();
    SafeRelease(renderTarget_);
    SafeRelease(depth_);
    SafeRelease(backColor_);
    SafeRelease(backDepth_);
    DestroyGLObjects(true);
    for (GLOwned* r : owned_) r->Orphan();
    owned_.clear();
    context_.reset();
    if (d3d_->ActiveDevice() == this) d3d_->SetActiveDevice(nullptr);
    d3d_->Release();
}

bool GLDevice::RecreateContext(HWND window) {
    DestroyGLObjects(true);
    context_.reset();
    std::string error;
    if (window) {
        const UINT interval = params_.FullScreen_PresentationInterval;
        context_ = CreateQtWindowContext(static_cast<QWindow*>(window),
                                         interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1, &error);
    } else {
        context_ = CreateEglSurfacelessContext(&error);
    }
    if (!context_) return false;
    scanLineState_ = -1;
    return SUCCEEDED(InitGL());
}

bool GLDevice::MakeBackBuffer(UINT w, UINT h, D3DFORMAT format, bool depth, D3DFORMAT depthFormat) {
    if (w == 0 || h == 0 || w > static_cast<UINT>(info_.maxTextureSize) || h > static_cast<UINT>(info_.maxTextureSize))
        return false;
    SafeRelease(renderTarget_);
    SafeRelease(depth_);
    SafeRelease(backColor_);
    SafeRelease(backDepth_);
    backColor_ = new GLRenderbufferSurface(this, w, h, format == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : format,
                                           D3DUSAGE_RENDERTARGET);
    renderTarget_ = backColor_;
    renderTarget_->AddRef();
    if (depth) {
        backDepth_ = new GLRenderbufferSurface(this, w, h, depthFormat, D3DUSAGE_DEPTHSTENCIL);
        depth_ = backDepth_;
        depth_->AddRef();
    }
    if (!MakeCurrent()) return false;
    backColor_->Name();
    if (backDepth_) backDepth_->Name();
    return glGetError() == GL_NO_ERROR;
}

void GLDevice::ForgetFramebuffers(GLuint colorName, GLuint depthName) {
    for (auto it = fbos_.begin(); it != fbos_.end();) {
        const auto& [isTex, cName, level, dName] = it->first;
        (void)isTex, (void)level;
        if ((colorName && cName == colorName) || (depthName && dName == depthName)) {
            glDeleteFramebuffers(1, &it->second);
            it = fbos_.erase(it);
        } else {
            ++it;
        }
    }
}

GLuint GLDevice::FramebufferFor(Surface* color, Surface* depth, bool* hasDepth) {
    bool isTex = false;
    GLuint cName = 0, dName = 0;
    UINT level = 0;
    if (auto* ts = dynamic_cast<TextureSurface*>(color)) {
        auto* t = static_cast<GLTexture*>(ts->texture);
        isTex = true;
        cName = t->Name();
        level = ts->level;
        t->rtWritten = true;
    } else if (auto* rs = dynamic_cast<GLRenderbufferSurface*>(color)) {
        cName = rs->Name();
    }
    if (auto* ds = dynamic_cast<GLRenderbufferSurface*>(depth)) dName = ds->Name();
    *hasDepth = dName != 0;
    auto key = std::make_tuple(isTex, cName, level, dName);
    auto it = fbos_.find(key);
    if (it != fbos_.end()) return it->second;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (isTex)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cName, static_cast<GLint>(level));
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, cName);
    if (dName) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, dName);
    fbos_[key] = fbo;
    return fbo;
}

bool GLDevice::BindTarget() {
    bool hasDepth = false;
    GLuint fbo = FramebufferFor(renderTarget_, depth_, &hasDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const D3DVIEWPORT8& vp = state_.viewport;
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    return hasDepth;
}

void GLDevice::ReadColor(bool isTexture, GLuint name, UINT level, UINT w, UINT h, std::uint8_t* out) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    if (isTexture)
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, static_cast<GLint>(level));
    else
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
}

HRESULT GLDevice::ResourceManagerDiscardBytes(DWORD bytes) {
    Log("ResourceManagerDiscardBytes", {double(bytes)});
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    ClearWrapCache(true);
    for (GLOwned* r : owned_)
        if (r->Managed()) r->DeleteGL();
    return D3D_OK;
}

UINT GLDevice::GetAvailableTextureMem() { return info_.textureMemory ? info_.textureMemory : kDefaultTextureMemory; }

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* pp) {
    if (!pp) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS np = *pp;
    if (np.hDeviceWindow != params_.hDeviceWindow) {
        params_.hDeviceWindow = np.hDeviceWindow;
        params_.FullScreen_PresentationInterval = np.FullScreen_PresentationInterval;
        if (!RecreateContext(np.hDeviceWindow)) return D3DERR_NOTAVAILABLE;
    }
    if (np.BackBufferWidth == 0 || np.BackBufferHeight == 0) {
        int w = 0, h = 0;
        if (context_->HasWindow()) context_->WindowPixelSize(w, h);
        if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
        if (np.BackBufferWidth == 0) np.BackBufferWidth = static_cast<UINT>(w);
        if (np.BackBufferHeight == 0) np.BackBufferHeight = static_cast<UINT>(h);
    }
    if (np.BackBufferFormat == D3DFMT_UNKNOWN) np.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    ReleaseBindings();
    if (!MakeBackBuffer(np.BackBufferWidth, np.BackBufferHeight, np.BackBufferFormat, np.EnableAutoDepthStencil != 0,
                        np.AutoDepthStencilFormat)) {
        // Keep a usable device at the old size.
        MakeBackBuffer(params_.BackBufferWidth, params_.BackBufferHeight, params_.BackBufferFormat,
                       params_.EnableAutoDepthStencil != 0, params_.AutoDepthStencilFormat);
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (context_->HasWindow())
        context_->SetSwapInterval(np.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    *pp = np;
    params_ = np;
    SetDefaultDeviceState(state_, np.EnableAutoDepthStencil != 0);
    state_.viewport = D3DVIEWPORT8{0, 0, np.BackBufferWidth, np.BackBufferHeight, 0.0f, 1.0f};
    Log("Reset", {double(np.BackBufferWidth), double(np.BackBufferHeight)});
    return D3D_OK;
}

HRESULT GLDevice::Present(const RECT* src, const RECT* dst, HWND, const void*) {
    if (state_.inScene) return D3DERR_INVALIDCALL;
    Log("Present", {});
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    if (!context_->HasWindow()) {
        glFlush();
        return D3D_OK;
    }
    int ww = 0, wh = 0;
    context_->WindowPixelSize(ww, wh);
    if (ww <= 0 || wh <= 0) return D3D_OK;
    const BlitRects r = PresentBlit(src, dst, backColor_->width, backColor_->height, ww, wh);
    bool hasDepth = false;
    GLuint fbo = FramebufferFor(backColor_, nullptr, &hasDepth);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_->DefaultFramebuffer());
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (dst) { // outside the destination the window keeps black, not stale pictures
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(r.sx0, r.sy0, r.sx1, r.sy1, r.dx0, r.dy0, r.dx1, r.dy1, GL_COLOR_BUFFER_BIT,
                      r.stretched ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context_->SwapBuffers();
    return D3D_OK;
}

bool GLDevice::CanReadScanLine() {
    if (scanLineState_ < 0) {
        double t = 0;
        scanLineState_ = (MakeCurrent() && context_->LastVblankTime(t)) ? 1 : 0;
    }
    return scanLineState_ == 1;
}

HRESULT GLDevice::GetRasterStatus(D3DRASTER_STATUS* status) {
    if (!status || !CanReadScanLine()) return D3DERR_INVALIDCALL;
    double last = 0;
    if (!MakeCurrent() || !context_->LastVblankTime(last)) return D3DERR_INVALIDCALL;
    DisplaySync* sync = d3d_->GetDisplaySync();
    const UINT rate = sync->RefreshRate();
    const UINT lines = sync->DisplayHeight();
    if (rate == 0 || lines == 0) return D3DERR_INVALIDCALL;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double now = ts.tv_sec + ts.tv_nsec * 1e-9;
    // Blanking is about 4 % of a frame's lines on common timings.
    const unsigned total = lines + std::max(1u, lines / 24);
    return EstimateRasterStatus(now, last, 1.0 / rate, lines, total, status) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GLDevice::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                Texture** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const UINT maxSize = static_cast<UINT>(info_.maxTextureSize);
    if (w == 0 || h == 0 || w > maxSize || h > maxSize) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_RENDERTARGET) {
        if (pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
        levels = 1;
    }
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    *out = new GLTexture(this, w, h, levels, usage, format, pool);
    Log("CreateTexture", {double(w), double(h), double(levels), double(usage), double(format), double(pool)});
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** out) {
    if (!out || length == 0) return D3DERR_INVALIDCALL;
    *out = new GLVertexBuffer(this, length, usage, fvf, pool);
    Log("CreateVertexBuffer", {double(length), double(usage), double(fvf), double(pool)});
    return D3D_OK;
}

HRESULT GLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IndexBuffer** out) {
    if (!out || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    *out = new GLIndexBuffer(this, length, usage, pool);
    Log("CreateIndexBuffer", {double(length), double(usage), double(format), double(pool)});
    return D3D_OK;
}

HRESULT GLDevice::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                            Surface** out) {
    if (!out || w == 0 || h == 0 || ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (w > static_cast<UINT>(info_.maxTextureSize) || h > static_cast<UINT>(info_.maxTextureSize))
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    auto* s = new GLRenderbufferSurface(this, w, h, format, D3DUSAGE_DEPTHSTENCIL);
    s->Name();
    *out = s;
    return D3D_OK;
}

HRESULT GLDevice::SetRenderTarget(Surface* rt, Surface* ds) {
    if (rt) {
        D3DSURFACE_DESC d;
        rt->GetDesc(&d);
        if (!(d.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
        if (!dynamic_cast<TextureSurface*>(rt) && !dynamic_cast<GLRenderbufferSurface*>(rt))
            return D3DERR_INVALIDCALL;
    }
    if (ds) {
        auto* gs = dynamic_cast<GLRenderbufferSurface*>(ds);
        if (!gs || !gs->IsDepth()) return D3DERR_INVALIDCALL;
    }
    return AttachTargets(rt, ds);
}

HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    Log("Clear", {double(count), double(flags), double(color), z, double(stencil)});
    if (count == 0 && rects) return D3D_OK; // rectangles, none of them counted: nothing to clear
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    const bool hasDepth = BindTarget();
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth) return D3DERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     TargetHasAlpha() ? ((color >> 24) & 0xFF) / 255.0f : 1.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    if (!mask) return D3D_OK;
    const D3DVIEWPORT8& vp = state_.viewport;
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max<LONG>(x1, vp.X), y1 = std::max<LONG>(y1, vp.Y);
        x2 = std::min<LONG>(x2, vp.X + vp.Width), y2 = std::min<LONG>(y2, vp.Y + vp.Height);
        if (x2 <= x1 || y2 <= y1) return;
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    };
    if (!rects) // a count without rectangles clears the whole viewport
        clearRect(vp.X, vp.Y, vp.X + vp.Width, vp.Y + vp.Height);
    else
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    glDisable(GL_SCISSOR_TEST);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------- drawing

Program* GLDevice::ProgramFor(const ShaderKey& key) {
    auto it = programs_.find(key);
    if (it != programs_.end()) return &it->second;
    auto compile = [](GLenum type, const std::string& src) {
        GLuint sh = glCreateShader(type);
        const char* p = src.c_str();
        glShaderSource(sh, 1, &p, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(sh, sizeof log, nullptr, log);
            std::fprintf(stderr, "gfx: shader does not compile: %s\n%s\n", log, src.c_str());
            glDeleteShader(sh);
            return 0u;
        }
        return sh;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, VertexShaderSource(key));
    GLuint fs = compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return nullptr;
    }
    Program p;
    p.name = glCreateProgram();
    glAttachShader(p.name, vs);
    glAttachShader(p.name, fs);
    glLinkProgram(p.name);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.name, sizeof log, nullptr, log);
        std::fprintf(stderr, "gfx: shader program does not link: %s\n", log);
        glDeleteProgram(p.name);
        return nullptr;
    }
    auto loc = [&](const char* n) { return glGetUniformLocation(p.name, n); };
    p.worldView = loc("uWorldView"), p.proj = loc("uProj"), p.normalMat = loc("uNormalMat");
    p.rhwViewport = loc("uRhwViewport"), p.pixelShift = loc("uPixelShift");
    p.matDiffuse = loc("uMatDiffuse"), p.matAmbient = loc("uMatAmbient"), p.matSpecular = loc("uMatSpecular");
    p.matEmissive = loc("uMatEmissive"), p.matPower = loc("uMatPower"), p.globalAmbient = loc("uGlobalAmbient");
    p.lightDiffuse = loc("uLightDiffuse"), p.lightSpecular = loc("uLightSpecular");
    p.lightAmbient = loc("uLightAmbient"), p.lightDir = loc("uLightDir"), p.fog = loc("uFog");
    p.tfactor = loc("uTFactor"), p.fogColor = loc("uFogColor"), p.alphaRef = loc("uAlphaRef");
    glUseProgram(p.name);
    for (int i = 0; i < kDrawnTextureStages; ++i) {
        GLint l = loc(("uTex" + std::to_string(i)).c_str());
        if (l >= 0) glUniform1i(l, i);
    }
    return &(programs_[key] = p);
}

void ColorUniform(GLint loc, D3DCOLOR c) {
    if (loc >= 0)
        glUniform4f(loc, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                    ((c >> 24) & 0xFF) / 255.0f);
}
void ColorValueUniform(GLint loc, const D3DCOLORVALUE& c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

void GLDevice::ApplyUniforms(Program& p) {
    D3DXMATRIX world(state_.world), view(state_.view), wv;
    D3DXMatrixMultiply(&wv, &world, &view);
    if (p.worldView >= 0) glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &wv.m[0][0]);
    if (p.proj >= 0) glUniformMatrix4fv(p.proj, 1, GL_FALSE, &state_.projection.m[0][0]);
    if (p.normalMat >= 0) {
        // Normals go through the inverse transpose of the world-view matrix.
        D3DXMATRIX m3 = wv;
        m3._41 = m3._42 = m3._43 = 0;
        m3._14 = m3._24 = m3._34 = 0;
        m3._44 = 1;
        D3DXMATRIX inv;
        float n[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (D3DXMatrixInverse(&inv, nullptr, &m3)) {
            // Row-major (inverse)^T uploaded as-is: GLSL reads it transposed, i.e. the inverse itself
            // acting on column vectors, which is n * inverse^T for Direct3D's row vectors.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) n[r * 3 + c] = inv.m[c][r];
        }
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, n);
    }
    const D3DVIEWPORT8& vp = state_.viewport;
    const float vw = vp.Width ? float(vp.Width) : 1.0f, vh = vp.Height ? float(vp.Height) : 1.0f;
    if (p.rhwViewport >= 0) glUniform4f(p.rhwViewport, float(vp.X), float(vp.Y), vw, vh);
    if (p.pixelShift >= 0) glUniform2f(p.pixelShift, 1.0f / vw, 1.0f / vh);
    const D3DMATERIAL8& m = state_.material;
    ColorValueUniform(p.matDiffuse, m.Diffuse);
    ColorValueUniform(p.matAmbient, m.Ambient);
    ColorValueUniform(p.matSpecular, m.Specular);
    ColorValueUniform(p.matEmissive, m.Emissive);
    if (p.matPower >= 0) glUniform1f(p.matPower, m.Power);
    ColorUniform(p.globalAmbient, state_.rs(D3DRS_AMBIENT));
    if (!state_.lights.empty()) {
        const D3DLIGHT8& l = state_.lights[0];
        ColorValueUniform(p.lightDiffuse, l.Diffuse);
        ColorValueUniform(p.lightSpecular, l.Specular);
        ColorValueUniform(p.lightAmbient, l.Ambient);
        if (p.lightDir >= 0) {
            D3DXVECTOR3 dir(l.Direction), dv;
            D3DXMATRIX v(state_.view);
            D3DXVec3TransformNormal(&dv, &dir, &v);
            D3DXVec3Normalize(&dv, &dv);
            glUniform3f(p.lightDir, -dv.x, -dv.y, -dv.z);
        }
    }
    if (p.fog >= 0)
        glUniform3f(p.fog, state_.rsFloat(D3DRS_FOGSTART), state_.rsFloat(D3DRS_FOGEND),
                    state_.rsFloat(D3DRS_FOGDENSITY));
    ColorUniform(p.tfactor, state_.rs(D3DRS_TEXTUREFACTOR));
    ColorUniform(p.fogColor, state_.rs(D3DRS_FOGCOLOR));
    if (p.alphaRef >= 0) glUniform1f(p.alphaRef, float(state_.rs(D3DRS_ALPHAREF) & 0xFF));
}

void GLDevice::ApplyState(bool hasDepth) {
    const DeviceState& s = state_;
    switch (s.rs(D3DRS_CULLMODE)) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
    default:
        // Rows run top-down here, which mirrors the winding: Direct3D's counter-clockwise is GL's clockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    }
    const bool depthTest = hasDepth && s.rs(D3DRS_ZENABLE) != D3DZB_FALSE;
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(s.rs(D3DRS_ZFUNC)));
        glDepthMask(s.rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Without a depth test a pre-transformed vertex's z outside 0..1 is clamped, not clipped (skies,
    // overlays).
    if (!depthTest && (s.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW)
        glEnable(GL_DEPTH_CLAMP);
    else
        glDisable(GL_DEPTH_CLAMP);
    if (hasDepth && s.rs(D3DRS_STENCILENABLE)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(s.rs(D3DRS_STENCILFUNC)), static_cast<GLint>(s.rs(D3DRS_STENCILREF) & 0xFF),
                      s.rs(D3DRS_STENCILMASK));
        glStencilOp(StencilOp(s.rs(D3DRS_STENCILFAIL)), StencilOp(s.rs(D3DRS_STENCILZFAIL)),
                    StencilOp(s.rs(D3DRS_STENCILPASS)));
        glStencilMask(s.rs(D3DRS_STENCILWRITEMASK));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    if (s.rs(D3DRS_ALPHABLENDENABLE)) {
        glEnable(GL_BLEND);
        DWORD src = s.rs(D3DRS_SRCBLEND), dst = s.rs(D3DRS_DESTBLEND);
        if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
        if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
        glBlendFunc(BlendFactor(src), BlendFactor(dst));
        glBlendEquation(BlendEquation(s.rs(D3DRS_BLENDOP)));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD cw = s.rs(D3DRS_COLORWRITEENABLE);
    // A target without alpha (X8R8G8B8) keeps alpha 1, so DESTALPHA blending reads 1 as on Direct3D.
    glColorMask((cw & D3DCOLORWRITEENABLE_RED) != 0, (cw & D3DCOLORWRITEENABLE_GREEN) != 0,
                (cw & D3DCOLORWRITEENABLE_BLUE) != 0, (cw & D3DCOLORWRITEENABLE_ALPHA) != 0 && TargetHasAlpha());
    switch (s.rs(D3DRS_FILLMODE)) {
    case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
}

unsigned GLDevice::BindTextures() {
    unsigned bound = 0;
    for (int st = 0; st < kDrawnTextureStages; ++st) {
        const DWORD* t = state_.stageStates[st];
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        glActiveTexture(GL_TEXTURE0 + st);
        auto* tex = static_cast<GLTexture*>(dynamic_cast<MemoryTexture*>(state_.textures[st]));
        if (!tex) {
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        tex->Name();
        bound |= 1u << st;
        SamplerKey k{t[D3DTSS_MINFILTER], t[D3DTSS_MAGFILTER], t[D3DTSS_MIPFILTER], t[D3DTSS_ADDRESSU],
                     t[D3DTSS_ADDRESSV],  t[D3DTSS_MAXANISOTROPY], t[D3DTSS_MIPMAPLODBIAS], t[D3DTSS_BORDERCOLOR]};
        if (samplerValid_[st] && samplerKeys_[st] == k) continue;
        samplerKeys_[st] = k;
        samplerValid_[st] = true;
        GLuint sm = samplers_[st];
        const bool minLinear = k.minf == D3DTEXF_LINEAR || k.minf == D3DTEXF_ANISOTROPIC || k.minf > D3DTEXF_ANISOTROPIC;
        GLenum minf;
        if (k.mipf == D3DTEXF_NONE)
            minf = minLinear ? GL_LINEAR : GL_NEAREST;
        else if (k.mipf == D3DTEXF_POINT)
            minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else
            minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minf));
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER,
                            (k.magf == D3DTEXF_POINT || k.magf == D3DTEXF_NONE) ? GL_NEAREST : GL_LINEAR);
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(k.u)));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(k.v)));
        const D3DCOLOR b = k.border;
        const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                                 ((b >> 24) & 0xFF) / 255.0f};
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, DwordToFloat(k.bias));
        if (info_.maxAnisotropy > 1.0f) {
            float a = 1.0f;
            if (k.minf == D3DTEXF_ANISOTROPIC || k.magf == D3DTEXF_ANISOTROPIC)
                a = std::clamp(static_cast<float>(k.aniso), 1.0f, info_.maxAnisotropy);
            glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
        }
    }
    return bound;
}

void GLDevice::SetupAttributes(DWORD fvf, UINT stride, std::size_t base) {
    std::size_t off = base;
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(off));
    off += rhw ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), reinterpret_cast<const void*>(off));
        off += 12;
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib3f(1, 0, 0, 0);
    }
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        glEnableVertexAttribArray(2);
        // D3DCOLOR is B, G, R, A in memory.
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(off));
        off += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 1, 1, 1, 1);
    }
    if (fvf & D3DFVF_SPECULAR) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(off));
        off += 4;
    } else {
        glDisableVertexAttribArray(3);
        glVertexAttrib4f(3, 0, 0, 0, 0);
    }
    const int texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (int i = 0; i < 8; ++i) {
        if (i < texCount) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribPointer(4 + i, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(off));
            off += 8;
        } else {
            glDisableVertexAttribArray(4 + i);
        }
    }
}

HRESULT GLDevice::DrawSetup(bool* hasDepth) {
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    if (FvfStride(state_.fvf) == 0) return D3DERR_INVALIDCALL;
    *hasDepth = BindTarget();
    ApplyState(*hasDepth);
    const unsigned bound = BindTextures();
    Program* p = ProgramFor(MakeShaderKey(state_, bound));
    if (!p) return D3DERR_INVALIDCALL;
    glUseProgram(p->name);
    ApplyUniforms(*p);
    glBindVertexArray(vao_);
    return D3D_OK;
}

GLuint GLDevice::Stream(GLenum target, GLuint& buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr size) {
    if (!buffer) glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    if (size > capacity) {
        capacity = std::max<GLsizeiptr>(size, capacity * 2);
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW); // orphan
    }
    glBufferSubData(target, 0, size, data);
    return buffer;
}

bool WrapActive(const DeviceState& s, D3DPRIMITIVETYPE type) {
    const DWORD texCount = (s.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    return (s.rs(D3DRS_WRAP0) & (D3DWRAP_U | D3DWRAP_V)) && texCount > 0 &&
           (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN);
}

std::size_t Tex0Offset(DWORD fvf) {
    std::size_t off = ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) off += 12;
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) off += 4;
    if (fvf & D3DFVF_SPECULAR) off += 4;
    return off;
}

// Triangle i's corners, as positions in the vertex sequence, for list, strip and fan.
void TriangleCorners(D3DPRIMITIVETYPE type, UINT i, UINT c[3]) {
    if (type == D3DPT_TRIANGLESTRIP) {
        c[0] = i, c[1] = i + 1, c[2] = i + 2;
        if (i & 1) std::swap(c[0], c[1]);
    } else if (type == D3DPT_TRIANGLEFAN) {
        c[0] = 0, c[1] = i + 1, c[2] = i + 2;
    } else {
        c[0] = 3 * i, c[1] = 3 * i + 1, c[2] = 3 * i + 2;
    }
}

// WRAP0: each triangle gets its own copies of its corners with u (and v) moved by whole units so that
// they interpolate the short way round the cylinder.
UINT GLDevice::ExpandWrapped(D3DPRIMITIVETYPE type, const std::uint8_t* vertices, UINT stride,
                             const std::uint16_t* indices, UINT indexCount, UINT vertexCount, int baseVertex) {
    const UINT seq = indices ? indexCount : vertexCount;
    const UINT tris = type == D3DPT_TRIANGLELIST ? seq / 3 : (seq >= 3 ? seq - 2 : 0);
    const DWORD wrap = state_.rs(D3DRS_WRAP0);
    const std::size_t t0 = Tex0Offset(state_.fvf);
    scratch_.resize(static_cast<std::size_t>(tris) * 3 * stride);
    for (UINT t = 0; t < tris; ++t) {
        UINT c[3];
        TriangleCorners(type, t, c);
        float uv[3][2];
        for (int k = 0; k < 3; ++k) {
            const UINT v = indices ? UINT(indices[c[k]] + baseVertex) : c[k];
            std::uint8_t* dst = scratch_.data() + (static_cast<std::size_t>(t) * 3 + k) * stride;
            std::memcpy(dst, vertices + static_cast<std::size_t>(v) * stride, stride);
            std::memcpy(uv[k], dst + t0, 8);
        }
        for (int axis = 0; axis < 2; ++axis) {
            if (!(wrap & (axis == 0 ? D3DWRAP_U : D3DWRAP_V))) continue;
            const float ref = uv[0][axis];
            for (int k = 1; k < 3; ++k) {
                float& x = uv[k][axis];
                x -= std::round(x - ref);
            }
        }
        for (int k = 0; k < 3; ++k)
            std::memcpy(scratch_.data() + (static_cast<std::size_t>(t) * 3 + k) * stride + t0, uv[k], 8);
    }
    return tris;
}

void GLDevice::ClearWrapCache(bool deleteBuffers) {
    if (deleteBuffers)
        for (auto& [k, e] : wrapCache_) glDeleteBuffers(1, &e.buffer);
    wrapCache_.clear();
}

HRESULT GLDevice::DrawWrapped(D3DPRIMITIVETYPE type, const std::uint8_t* vertices, UINT stride,
                              const std::uint16_t* indices, UINT indexCount, UINT vertexCount, int baseVertex) {
    const UINT tris = ExpandWrapped(type, vertices, stride, indices, indexCount, vertexCount, baseVertex);
    if (tris == 0) return D3D_OK;
    Stream(GL_ARRAY_BUFFER, streamVb_, streamVbSize_, scratch_.data(), static_cast<GLsizeiptr>(scratch_.size()));
    SetupAttributes(state_.fvf, stride, 0);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tris * 3));
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) {
    Log("DrawPrimitive", {double(type), double(start), double(prims)});
    if (HRESULT hr = CheckStreamDraw(type, start, prims); FAILED(hr)) return hr;
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    auto* vb = static_cast<GLVertexBuffer*>(dynamic_cast<MemoryVertexBuffer*>(state_.stream));
    const UINT n = VerticesForPrimitives(type, prims);
    if (WrapActive(state_, type))
        return DrawWrapped(type, vb->data.data() + static_cast<std::size_t>(start) * state_.streamStride,
                           state_.streamStride, nullptr, 0, n, 0);
    vb->Bind();
    SetupAttributes(state_.fvf, state_.streamStride, 0);
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(start), static_cast<GLsizei>(n));
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                       UINT prims) {
    Log("DrawIndexedPrimitive",
        {double(type), double(minIndex), double(numVertices), double(startIndex), double(prims)});
    if (HRESULT hr = CheckIndexedDraw(type, startIndex, prims); FAILED(hr)) return hr;
    const UINT n = VerticesForPrimitives(type, prims);
    auto* vb = static_cast<GLVertexBuffer*>(dynamic_cast<MemoryVertexBuffer*>(state_.stream));
    auto* ib = static_cast<GLIndexBuffer*>(dynamic_cast<MemoryIndexBuffer*>(state_.indices));
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    if (WrapActive(state_, type)) {
        const WrapKey key{ib->Serial(), ib->version, vb->Serial(), vb->version, startIndex, n, state_.baseVertex,
                          state_.streamStride, state_.fvf, state_.rs(D3DRS_WRAP0), UINT(type)};
        auto it = wrapCache_.find(key);
        if (it == wrapCache_.end()) {
            if (wrapCache_.size() >= 512) ClearWrapCache(true);
            const UINT tris = ExpandWrapped(type, vb->data.data(), state_.streamStride,
                                            reinterpret_cast<const std::uint16_t*>(ib->data.data()) + startIndex, n, 0,
                                            static_cast<int>(state_.baseVertex));
            WrapEntry e;
            e.vertices = static_cast<GLsizei>(tris * 3);
            glGenBuffers(1, &e.buffer);
            glBindBuffer(GL_ARRAY_BUFFER, e.buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size()), scratch_.data(), GL_STATIC_DRAW);
            it = wrapCache_.emplace(key, e).first;
        }
        glBindBuffer(GL_ARRAY_BUFFER, it->second.buffer);
        SetupAttributes(state_.fvf, state_.streamStride, 0);
        if (it->second.vertices) glDrawArrays(GL_TRIANGLES, 0, it->second.vertices);
        return D3D_OK;
    }
    vb->Bind();
    SetupAttributes(state_.fvf, state_.streamStride, 0);
    ib->Bind();
    glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::size_t>(startIndex) * 2),
                             static_cast<GLint>(state_.baseVertex));
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) {
    Log("DrawPrimitiveUP", {double(type), double(prims), double(stride)});
    if (HRESULT hr = CheckUserDraw(type, prims, data, stride); FAILED(hr)) return hr;
    const UINT n = VerticesForPrimitives(type, prims);
    SafeRelease(state_.stream);
    state_.streamStride = 0;
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    if (WrapActive(state_, type))
        return DrawWrapped(type, static_cast<const std::uint8_t*>(data), stride, nullptr, 0, n, 0);
    Stream(GL_ARRAY_BUFFER, streamVb_, streamVbSize_, data, static_cast<GLsizeiptr>(n) * stride);
    SetupAttributes(state_.fvf, stride, 0);
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT prims,
                                         const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                         UINT stride) {
    Log("DrawIndexedPrimitiveUP", {double(type), double(minIndex), double(numVertices), double(prims),
                                   double(indexFormat), double(stride)});
    std::uint32_t maxIndex = 0;
    if (HRESULT hr = CheckIndexedUserDraw(type, minIndex, numVertices, prims, indexData, indexFormat,
                                          vertexData, stride, &maxIndex);
        FAILED(hr))
        return hr;
    const UINT n = VerticesForPrimitives(type, prims);
    const auto* idx = static_cast<const std::uint16_t*>(indexData);
    SafeRelease(state_.stream);
    SafeRelease(state_.indices);
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    if (WrapActive(state_, type))
        return DrawWrapped(type, static_cast<const std::uint8_t*>(vertexData), stride, idx, n, 0, 0);
    Stream(GL_ARRAY_BUFFER, streamVb_, streamVbSize_, vertexData, static_cast<GLsizeiptr>(maxIndex + 1) * stride);
    SetupAttributes(state_.fvf, stride, 0);
    Stream(GL_ELEMENT_ARRAY_BUFFER, streamIb_, streamIbSize_, indexData, static_cast<GLsizeiptr>(n) * 2);
    glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT, nullptr);
    return D3D_OK;
}

} // namespace

HRESULT CreateGLDevice(GLDirect3D* d3d, D3DPRESENT_PARAMETERS* pp, Device** out) {
    std::string error;
    std::unique_ptr<GLContext> ctx;
    const int interval = pp->FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
    if (pp->hDeviceWindow)
        ctx = CreateQtWindowContext(static_cast<QWindow*>(pp->hDeviceWindow), interval, &error);
    else
        ctx = CreateEglSurfacelessContext(&error);
    if (!ctx) {
        std::fprintf(stderr, "gfx: %s\n", error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
        int w = 0, h = 0;
        ctx->WindowPixelSize(w, h);
        if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
        if (pp->BackBufferWidth == 0) pp->BackBufferWidth = static_cast<UINT>(w);
        if (pp->BackBufferHeight == 0) pp->BackBufferHeight = static_cast<UINT>(h);
    }
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
    auto* dev = new GLDevice(d3d, std::move(ctx), *pp);
    if (!dev->Init(&error)) {
        std::fprintf(stderr, "gfx: %s\n", error.c_str());
        dev->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = dev;
    return D3D_OK;
}

QWindow* GLDeviceWindow(Device* device) {
    auto* d = dynamic_cast<GLDevice*>(device);
    return d ? static_cast<QWindow*>(d->Window()) : nullptr;
}

// Test hook: forget the context (as if it were lost) and make a new one; managed resources come back.
bool RecreateGLDeviceContext(Device* device) {
    auto* d = dynamic_cast<GLDevice*>(device);
    if (!d) return false;
    return d->RecreateContext(d->Window());
}

} // namespace platform
