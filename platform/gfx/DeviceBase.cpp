/*
 * Holds the device state and bookkeeping that the concrete devices share: COM-style reference
 * counting, serial numbers for objects, a log of recorded calls, Direct3D 8's default states, and
 * the set/get pairs for transforms, viewport, material, lights, render and stage states and
 * bindings. Each setter stores into `state_` and, when `logging_` is on, appends a `RecordedCall`
 * that tests read back with `CountCalls`. Texture, stream and index bindings each hold a reference
 * that `ReleaseBindings` drops. Before a draw, the Check... helpers turn a primitive count into a
 * vertex count with `VerticesForPrimitives` and test it against the bound buffers' sizes or the
 * caller's indices.
 */
#include "platform/gfx/DeviceBase.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/gfx/D3DX.h"
#include "platform/gfx/Resources.h"

namespace platform {

ULONG Unknown::Release() {
    // The count is kept in a local because `refs_` cannot be read once `delete this` has run.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}
Unknown::~Unknown() = default;
DisplaySync::~DisplaySync() = default;

namespace {
// Serials start at 1 because `Id` reports a null object as 0, so 0 never names a live object in
// the log; the counter is atomic, so objects can be created on any thread.
std::atomic<std::uint64_t> nextSerial{1};
} // namespace

SerialNumbered::SerialNumbered() : serial_(nextSerial++) {}

// Renders a call as its name and comma-separated arguments. For example, name "SetRenderState"
// with args {7, 1} gives "SetRenderState(7,1)", and 0.5 prints as "0.5"; nine significant digits
// are enough to tell any two floats apart.
std::string RecordedCall::Text() const {
    std::string s = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.9g", args[i]);
        if (i) s += ",";
        s += buf;
    }
    return s + ")";
}

// Reads back a state that was stored with FloatToDword, such as D3DRS_FOGEND or D3DRS_POINTSIZE.
float DeviceState::rsFloat(D3DRENDERSTATETYPE s) const { return DwordToFloat(renderStates[s]); }

// Every render state is zeroed first, so any state not listed below starts at 0. Only
// D3DRS_ZENABLE depends on whether the device was made with an automatic depth-stencil surface.
void SetDefaultDeviceState(DeviceState& st, bool autoDepthStencil) {
    for (auto& v : st.renderStates) v = 0;
    auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) { st.renderStates[s] = v; };
    rs(D3DRS_ZENABLE, autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
    rs(D3DRS_LASTPIXEL, TRUE);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAREF, 0);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_DITHERENABLE, FALSE);
    rs(D3DRS_ALPHABLENDENABLE, FALSE);
    rs(D3DRS_FOGENABLE, FALSE);
    rs(D3DRS_SPECULARENABLE, FALSE);
    rs(D3DRS_FOGCOLOR, 0);
    rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    rs(D3DRS_FOGSTART, FloatToDword(0.0f));
    rs(D3DRS_FOGEND, FloatToDword(1.0f));
    rs(D3DRS_FOGDENSITY, FloatToDword(1.0f));
    rs(D3DRS_RANGEFOGENABLE, FALSE);
    rs(D3DRS_STENCILENABLE, FALSE);
    rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILREF, 0);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    rs(D3DRS_CLIPPING, TRUE);
    rs(D3DRS_LIGHTING, TRUE);
    rs(D3DRS_AMBIENT, 0);
    rs(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    rs(D3DRS_COLORVERTEX, TRUE);
    rs(D3DRS_LOCALVIEWER, TRUE);
    rs(D3DRS_NORMALIZENORMALS, FALSE);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_POINTSIZE, FloatToDword(1.0f));
    rs(D3DRS_POINTSIZE_MIN, FloatToDword(0.0f));
    rs(D3DRS_POINTSIZE_MAX, FloatToDword(64.0f));
    rs(D3DRS_POINTSCALE_A, FloatToDword(1.0f));
    rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu);
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);

    // Stage 0 modulates the texture with the current colour and takes the texture's alpha. Every
    // later stage is disabled, which ends the stage chain after stage 0. Stage s reads texture
    // coordinate set s.
    for (DWORD s = 0; s < kMaxTextureStages; ++s) {
        DWORD* t = st.stageStates[s];
        for (DWORD i = 0; i < kTextureStageStateCount; ++i) t[i] = 0;
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = s;
        t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MIPMAPLODBIAS] = FloatToDword(0.0f);
        t[D3DTSS_MAXANISOTROPY] = 1;
    }
    // All transforms start as identity. Lights are cleared, so GetLight and GetLightEnable fail
    // until SetLight or LightEnable creates an entry.
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    st.world = st.view = st.projection = id;
    for (auto& m : st.textureTransforms) m = id;
    st.material = D3DMATERIAL8{};
    st.lights.clear();
    st.lightEnabled.clear();
    st.fvf = 0;
}

// Worked counts: 2 triangles as a list need 6 vertices, as a strip or fan 4, and 3 lines as a
// strip need 4. A strip of 0 primitives gives 0 rather than 2, and an unknown type also gives 0,
// which every Check... helper refuses.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT n) {
    std::uint64_t v = 0;
    switch (type) {
    case D3DPT_POINTLIST: v = n; break;
    case D3DPT_LINELIST: v = std::uint64_t(n) * 2; break;
    case D3DPT_LINESTRIP: v = n ? std::uint64_t(n) + 1 : 0; break;
    case D3DPT_TRIANGLELIST: v = std::uint64_t(n) * 3; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: v = n ? std::uint64_t(n) + 2 : 0; break;
    }
    // A count that does not fit is no draw at all, rather than one cut modulo 2^32.
    return v <= 0xFFFFFFFFu ? static_cast<UINT>(v) : 0;
}

DeviceBase::~DeviceBase() = default;

// The last vertex starts at (start+n-1)*streamStride and needs only the FVF's size, not a whole
// stream stride. Example: start 2, a 3-vertex triangle, streamStride 32 and a 24-byte FVF give
// 4*32+24 = 152, so a 152-byte buffer passes. A stream stride below the FVF size is refused.
HRESULT DeviceBase::CheckStreamDraw(D3DPRIMITIVETYPE type, UINT start, UINT prims) const {
    UINT n = VerticesForPrimitives(type, prims);
    UINT stride = FvfStride(state_.fvf);
    if (n == 0 || stride == 0 || !state_.stream || state_.streamStride < stride) return D3DERR_INVALIDCALL;
    D3DVERTEXBUFFER_DESC d;
    state_.stream->GetDesc(&d);
    std::uint64_t end = (std::uint64_t(start) + n - 1) * state_.streamStride + stride;
    return end <= d.Size ? D3D_OK : D3DERR_INVALIDCALL;
}

// Indices are 16-bit, so indices startIndex..startIndex+n-1 must fit in Size bytes at 2 bytes
// each; for example, startIndex 3 with 6 indices needs 18 bytes. Only after that check is it safe
// to read them through MaxBoundIndex.
HRESULT DeviceBase::CheckIndexedDraw(D3DPRIMITIVETYPE type, UINT startIndex, UINT prims) {
    UINT n = VerticesForPrimitives(type, prims);
    UINT stride = FvfStride(state_.fvf);
    if (n == 0 || stride == 0 || !state_.stream || !state_.indices || state_.streamStride < stride)
        return D3DERR_INVALIDCALL;
    D3DINDEXBUFFER_DESC id;
    state_.indices->GetDesc(&id);
    if ((std::uint64_t(startIndex) + n) * 2 > id.Size) return D3DERR_INVALIDCALL;
    D3DVERTEXBUFFER_DESC vd;
    state_.stream->GetDesc(&vd);
    // The sum and product are 64-bit, so a large base vertex cannot wrap around to a small end. An
    // index buffer that is not a MemoryIndexBuffer yields 0xFFFFFFFF, which no vertex buffer size
    // reaches, so such a draw is refused.
    const std::uint64_t maxIndex = MaxBoundIndex(startIndex, n);
    std::uint64_t end = (maxIndex + state_.baseVertex) * state_.streamStride + stride;
    return end <= vd.Size ? D3D_OK : D3DERR_INVALIDCALL;
}

// Reads `count` little-endian 16-bit indices from `start` and returns the largest; for example,
// bytes 0x05,0x01 are index 261. There is no bounds check here, so the caller must first check
// that the range lies inside the buffer, as CheckIndexedDraw does. A count of 0 gives 0.
std::uint32_t DeviceBase::MaxBoundIndex(UINT start, UINT count) {
    // Read from the memory copy without a lock: a draw from a buffer the caller holds locked still checks.
    const auto* ib = dynamic_cast<const MemoryIndexBuffer*>(state_.indices);
    if (!ib) return 0xFFFFFFFFu;
    std::uint32_t maxIndex = 0;
    for (UINT i = 0; i < count; ++i) {
        const std::size_t at = (std::size_t(start) + i) * 2;
        const std::uint32_t v = ib->data[at] | (std::uint32_t(ib->data[at + 1]) << 8);
        if (v > maxIndex) maxIndex = v;
    }
    return maxIndex;
}

// The size of the caller's memory is unknown, so only the pointer, the primitive count and the
// stride against the FVF size are checked.
HRESULT DeviceBase::CheckUserDraw(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) const {
    const UINT vertexStride = FvfStride(state_.fvf);
    if (!data || VerticesForPrimitives(type, prims) == 0 || vertexStride == 0 || stride < vertexStride)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Only 16-bit indices are accepted. The first n indices are scanned, and their maximum must lie
// below minIndex+numVertices: with minIndex 0, numVertices 4 and indices {0,1,2,2,1,3}, the
// maximum 3 passes, while an index of 4 would fail. The maximum is handed back through maxIndexOut
// when it is given.
HRESULT DeviceBase::CheckIndexedUserDraw(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT prims,
                                         const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                         UINT stride, std::uint32_t* maxIndexOut) const {
    const UINT n = VerticesForPrimitives(type, prims);
    const UINT vertexStride = FvfStride(state_.fvf);
    if (!indexData || !vertexData || indexFormat != D3DFMT_INDEX16 || n == 0 || vertexStride == 0 ||
        stride < vertexStride)
        return D3DERR_INVALIDCALL;
    const auto* idx = static_cast<const std::uint16_t*>(indexData);
    std::uint32_t maxIndex = 0;
    for (UINT i = 0; i < n; ++i)
        maxIndex = std::max<std::uint32_t>(maxIndex, idx[i]);
    if (maxIndex >= std::uint64_t(minIndex) + numVertices) return D3DERR_INVALIDCALL;
    if (maxIndexOut) *maxIndexOut = maxIndex;
    return D3D_OK;
}

// The new surface gets its reference before the old one is released, so passing the current target
// again cannot drop it to zero. A null `rt` keeps the current target, but a null `ds` detaches
// depth. The viewport's size then comes from `renderTarget_`, which must already be set.
HRESULT DeviceBase::AttachTargets(Surface* rt, Surface* ds) {
    if (rt) {
        rt->AddRef();
        renderTarget_->Release();
        renderTarget_ = rt;
    }
    if (ds) ds->AddRef();
    SafeRelease(depth_);
    depth_ = ds;
    D3DSURFACE_DESC d;
    renderTarget_->GetDesc(&d);
    state_.viewport = D3DVIEWPORT8{0, 0, d.Width, d.Height, 0.0f, 1.0f};
    Log("SetRenderTarget", {Id(rt), Id(ds)});
    return D3D_OK;
}

// `*out` is written before the null test, so a caller that gets D3DERR_NOTFOUND also sees null.
HRESULT DeviceBase::GetRenderTarget(Surface** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = renderTarget_;
    if (!renderTarget_) return D3DERR_NOTFOUND;
    renderTarget_->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::GetDepthStencilSurface(Surface** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = depth_;
    if (!depth_) return D3DERR_NOTFOUND;
    depth_->AddRef();
    return D3D_OK;
}

// Drops the references taken by SetTexture, SetStreamSource and SetIndices. The render target and
// depth surface are not released here.
void DeviceBase::ReleaseBindings() {
    for (auto& t : state_.textures) SafeRelease(t);
    SafeRelease(state_.stream);
    SafeRelease(state_.indices);
}

std::size_t DeviceBase::CountCalls(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& c : calls_)
        if (c.name == name) ++n;
    return n;
}

// Does nothing unless `logging_` is set, so devices that do not record pay only this test.
void DeviceBase::Log(const char* name, std::initializer_list<double> args) {
    if (!logging_) return;
    calls_.push_back(RecordedCall{name, std::vector<double>(args)});
}

// The pointer must point to an Unknown, because a void pointer is converted with a static cast.
// The result is 0 for null, -1 for an object without a serial, and the serial otherwise.
double DeviceBase::Id(const void* object) {
    if (!object) return 0;
    auto* u = static_cast<const Unknown*>(object);
    auto* s = dynamic_cast<const SerialNumbered*>(u);
    return s ? static_cast<double>(s->Serial()) : -1;
}

namespace {
// A null result for a transform type that has no slot turns into D3DERR_INVALIDCALL in the
// callers.
D3DMATRIX* TransformSlot(DeviceState& st, D3DTRANSFORMSTATETYPE t) {
    switch (t) {
    case D3DTS_WORLD: return &st.world;
    case D3DTS_VIEW: return &st.view;
    case D3DTS_PROJECTION: return &st.projection;
    default:
        if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return &st.textureTransforms[t - D3DTS_TEXTURE0];
        return nullptr;
    }
}
} // namespace

// The log entry is the type followed by the 16 elements row by row, so tests can compare whole
// matrices.
HRESULT DeviceBase::SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
    D3DMATRIX* slot = TransformSlot(state_, t);
    if (!slot || !m) return D3DERR_INVALIDCALL;
    *slot = *m;
    if (logging_) {
        std::vector<double> a{static_cast<double>(t)};
        for (int i = 0; i < 16; ++i) a.push_back(m->m[i / 4][i % 4]);
        calls_.push_back(RecordedCall{"SetTransform", std::move(a)});
    }
    return D3D_OK;
}

HRESULT DeviceBase::GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* m) {
    D3DMATRIX* slot = TransformSlot(state_, t);
    if (!slot || !m) return D3DERR_INVALIDCALL;
    *m = *slot;
    return D3D_OK;
}

// The result is m times the current matrix, which applies m before the existing transform for row
// vectors. It is stored through SetTransform, so it is logged as a SetTransform carrying the
// product.
HRESULT DeviceBase::MultiplyTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
    D3DMATRIX* slot = TransformSlot(state_, t);
    if (!slot || !m) return D3DERR_INVALIDCALL;
    D3DXMATRIX a(*m), cur(*slot), r;
    D3DXMatrixMultiply(&r, &a, &cur);
    return SetTransform(t, &r);
}

// The viewport is stored as given, without a check against the render target's size.
HRESULT DeviceBase::SetViewport(const D3DVIEWPORT8* vp) {
    if (!vp) return D3DERR_INVALIDCALL;
    state_.viewport = *vp;
    Log("SetViewport", {double(vp->X), double(vp->Y), double(vp->Width), double(vp->Height), vp->MinZ, vp->MaxZ});
    return D3D_OK;
}

HRESULT DeviceBase::GetViewport(D3DVIEWPORT8* vp) {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = state_.viewport;
    return D3D_OK;
}

HRESULT DeviceBase::SetMaterial(const D3DMATERIAL8* m) {
    if (!m) return D3DERR_INVALIDCALL;
    state_.material = *m;
    Log("SetMaterial", {m->Diffuse.r, m->Diffuse.g, m->Diffuse.b, m->Diffuse.a, m->Ambient.r, m->Ambient.g,
                        m->Ambient.b, m->Ambient.a, m->Specular.r, m->Specular.g, m->Specular.b, m->Specular.a,
                        m->Emissive.r, m->Emissive.g, m->Emissive.b, m->Emissive.a, m->Power});
    return D3D_OK;
}

HRESULT DeviceBase::GetMaterial(D3DMATERIAL8* m) {
    if (!m) return D3DERR_INVALIDCALL;
    *m = state_.material;
    return D3D_OK;
}

namespace {
// Caps the light index so that a stray index cannot make the light vectors grow to billions of
// entries.
constexpr DWORD kMaxLightIndex = 1u << 16;
// A white directional light pointing along +z fills every slot below a newly set index.
D3DLIGHT8 DefaultLight() {
    D3DLIGHT8 l;
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
    return l;
}
} // namespace

// Types outside D3DLIGHT_POINT..D3DLIGHT_DIRECTIONAL are refused. Setting index 3 on an empty list
// creates entries 0 to 2 as default, disabled lights. The enabled flag of an index that already
// exists is left as it was.
HRESULT DeviceBase::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (!light || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
    if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    if (state_.lights.size() <= index) {
        state_.lights.resize(index + 1, DefaultLight());
        state_.lightEnabled.resize(index + 1, FALSE);
    }
    state_.lights[index] = *light;
    const D3DLIGHT8& l = *light;
    Log("SetLight", {double(index), double(l.Type), l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a, l.Specular.r,
                     l.Specular.g, l.Specular.b, l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Direction.x, l.Direction.y,
                     l.Direction.z});
    return D3D_OK;
}

// Fails for any index that neither SetLight nor LightEnable has reached.
HRESULT DeviceBase::GetLight(DWORD index, D3DLIGHT8* light) {
    if (!light || index >= state_.lights.size()) return D3DERR_INVALIDCALL;
    *light = state_.lights[index];
    return D3D_OK;
}

// Enabling an index that was never set creates it with the default light, so LightEnable(0, TRUE)
// alone gives a white directional light.
HRESULT DeviceBase::LightEnable(DWORD index, BOOL enable) {
    if (index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
    if (state_.lights.size() <= index) {
        state_.lights.resize(index + 1, DefaultLight());
        state_.lightEnabled.resize(index + 1, FALSE);
    }
    state_.lightEnabled[index] = enable ? TRUE : FALSE;
    Log("LightEnable", {double(index), double(enable ? 1 : 0)});
    return D3D_OK;
}

HRESULT DeviceBase::GetLightEnable(DWORD index, BOOL* enable) {
    if (!enable || index >= state_.lights.size()) return D3DERR_INVALIDCALL;
    *enable = state_.lightEnabled[index];
    return D3D_OK;
}

// The value is stored without checking it against the state's meaning; only the state index is
// bounded.
HRESULT DeviceBase::SetRenderState(D3DRENDERSTATETYPE s, DWORD v) {
    if (s >= kRenderStateCount) return D3DERR_INVALIDCALL;
    state_.renderStates[s] = v;
    Log("SetRenderState", {double(s), double(v)});
    return D3D_OK;
}

HRESULT DeviceBase::GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) {
    if (s >= kRenderStateCount || !v) return D3DERR_INVALIDCALL;
    *v = state_.renderStates[s];
    return D3D_OK;
}

// The reference is added before the old texture is released, for the same reason as in
// AttachTargets.
HRESULT DeviceBase::SetTexture(DWORD stage, Texture* t) {
    if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
    if (t) t->AddRef();
    SafeRelease(state_.textures[stage]);
    state_.textures[stage] = t;
    Log("SetTexture", {double(stage), Id(t)});
    return D3D_OK;
}

// An empty stage gives null with D3D_OK, unlike GetRenderTarget, which returns D3DERR_NOTFOUND.
HRESULT DeviceBase::GetTexture(DWORD stage, Texture** t) {
    if (stage >= kMaxTextureStages || !t) return D3DERR_INVALIDCALL;
    *t = state_.textures[stage];
    if (*t) (*t)->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD v) {
    if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
    state_.stageStates[stage][type] = v;
    Log("SetTextureStageState", {double(stage), double(type), double(v)});
    return D3D_OK;
}

HRESULT DeviceBase::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* v) {
    if (stage >= kMaxTextureStages || type >= kTextureStageStateCount || !v) return D3DERR_INVALIDCALL;
    *v = state_.stageStates[stage][type];
    return D3D_OK;
}

// The FVF is not checked here. A code whose stride is 0 makes every later draw check fail.
HRESULT DeviceBase::SetVertexShader(DWORD fvf) {
    state_.fvf = fvf;
    Log("SetVertexShader", {double(fvf)});
    return D3D_OK;
}

HRESULT DeviceBase::GetVertexShader(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

// Only stream 0 exists. The stride is stored even when the buffer is null.
HRESULT DeviceBase::SetStreamSource(UINT stream, VertexBuffer* b, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    if (b) b->AddRef();
    SafeRelease(state_.stream);
    state_.stream = b;
    state_.streamStride = stride;
    Log("SetStreamSource", {double(stream), Id(b), double(stride)});
    return D3D_OK;
}

// `base` is stored for CheckIndexedDraw, which adds it to the largest index.
HRESULT DeviceBase::SetIndices(IndexBuffer* b, UINT base) {
    if (b) b->AddRef();
    SafeRelease(state_.indices);
    state_.indices = b;
    state_.baseVertex = base;
    Log("SetIndices", {Id(b), double(base)});
    return D3D_OK;
}

// Only the inScene flag is kept, so a second BeginScene without EndScene is refused, and so is
// EndScene outside a scene.
HRESULT DeviceBase::BeginScene() {
    if (state_.inScene) return D3DERR_INVALIDCALL;
    state_.inScene = true;
    Log("BeginScene", {});
    return D3D_OK;
}

HRESULT DeviceBase::EndScene() {
    if (!state_.inScene) return D3DERR_INVALIDCALL;
    state_.inScene = false;
    Log("EndScene", {});
    return D3D_OK;
}

} // namespace platform
