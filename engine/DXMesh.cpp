/*
 * Implements meshes as lists of owned groups, where each group keeps CPU copies of its vertices
 * and 16-bit triangle indices and mirrors them into managed device buffers. A group's vertex
 * format is fixed by its first SetVertices call (32-byte vertices) or SetPositions call (12-byte
 * positions), and Upload pushes changed ranges to the device. Groups draw opaque, faded, or as a
 * plain silhouette. BuildSilhouetteBuffers can instead pack the unflagged triangles of flagged
 * groups into one shared position-only buffer, which AppendSilhouette fills and Upload keeps in
 * step. Merge concatenates compatible groups and renumbers SimModel group entries, and Pick tests
 * a ray against every triangle.
 */
#include "engine/DXMesh.h"

#include "engine/DX.h"
#include "engine/SimModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {
// Constructed minus destroyed meshes and groups, reported by LiveMeshes and LiveGroups.
int liveMeshes = 0;
int liveGroups = 0;

// May return null; each drawing entry point checks the result before it reaches Draw.
Device* Dev() { return Renderer.Device(); }

// Opaque white diffuse and ambient colours; specular, emissive and power stay zero.
D3DMATERIAL8 WhiteMaterial() {
    D3DMATERIAL8 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    return m;
}

// Locks just the byte range and copies size bytes into it. A null buffer, zero size or failed lock
// leaves the device copy unchanged, while the CPU copy still holds the data.
void FillBuffer(VertexBuffer* vb, unsigned offset, unsigned size, const void* src) {
    if (!vb || size == 0) return;
    BYTE* p = nullptr;
    if (SUCCEEDED(vb->Lock(offset, size, &p, 0)) && p) {
        std::memcpy(p, src, size);
        vb->Unlock();
    }
}
void FillBuffer(IndexBuffer* ib, unsigned offset, unsigned size, const void* src) {
    if (!ib || size == 0) return;
    BYTE* p = nullptr;
    if (SUCCEEDED(ib->Lock(offset, size, &p, 0)) && p) {
        std::memcpy(p, src, size);
        ib->Unlock();
    }
}

// Stage 0 for a group: its texture modulated, or no texture stage at all.
void BindTexture(Device* dev, GfxTexture* texture, DWORD anisotropy) {
    // Without a texture only the colour op is disabled; the alpha op keeps whatever state was set
    // earlier.
    if (!texture) {
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        return;
    }
    dev->SetTexture(0, texture);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, anisotropy);
}

} // namespace

int CDXMesh::LiveMeshes() { return liveMeshes; }
int CDXMesh::LiveGroups() { return liveGroups; }

// ---------------------------------------------------------------------------------------------- group

CDXMeshGroup::CDXMeshGroup(unsigned vCount, unsigned tCount, std::vector<std::uint16_t> indices, CDXMesh* owner,
                           const std::uint8_t* triangleFlags)
    : mesh(owner), indexData(std::move(indices)), vertexCount(vCount), triangleCount(tCount) {
    ++liveGroups;
    // A new group draws black at full alpha until SetColor is called.
    material.Diffuse = {0, 0, 0, 1};
    material.Ambient = {1, 1, 1, 1};
    silMaterial = WhiteMaterial();
    if (Device* dev = Dev()) {
        // Index buffer bytes are triangles × 3 indices × 2 bytes, so 10 triangles need 60 bytes.
        if (SUCCEEDED(dev->CreateIndexBuffer(triangleCount * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                             indexBuffer.Put())))
            FillBuffer(indexBuffer, 0, triangleCount * 6, indexData.data());
    }
    // Flags are kept only when the owning mesh's Kind is neither 1 nor 2. Each vertex used by a
    // zero-flag triangle gets a compact silhouette number in first-use order. For example, with
    // (0,1,2) unflagged, (2,3,4) flagged and (4,5,2) unflagged, remap maps 0→0, 1→1, 2→2, 4→3 and
    // 5→4, giving 5 silhouette vertices and 6 indices.
    if (triangleFlags && mesh->Kind() != 1 && mesh->Kind() != 2) {
        hasFlags = true;
        flags.assign(triangleFlags, triangleFlags + triangleCount);
        remap.assign(vertexCount, -1);
        for (unsigned t = 0; t < triangleCount; ++t) {
            if (flags[t]) continue;
            for (int k = 0; k < 3; ++k) {
                unsigned v = indexData[3 * t + k];
                if (v < vertexCount && remap[v] < 0) remap[v] = silVertexCount++;
            }
            silIndexCount += 3;
        }
    }
}

CDXMeshGroup::~CDXMeshGroup() {
    ReleaseBuffers();
    --liveGroups;
}

// Only the device buffers are dropped; vertexData and indexData remain, so CreateBuffers can
// rebuild from them.
void CDXMeshGroup::ReleaseBuffers() {
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
}

void CDXMeshGroup::EnsureVertexBuffer(int format) {
    // The format is fixed by the first call. A later call with another format changes nothing, and
    // SetVertices or SetPositions then return without copying. The vertex buffer is created empty,
    // and the zero-filled data waits for Upload.
    if (vertexFormat == 0) {
        vertexFormat = format;
        vertexData.assign(static_cast<std::size_t>(vertexCount) * Stride(), 0);
        if (Device* dev = Dev())
            dev->CreateVertexBuffer(vertexCount * Stride(), D3DUSAGE_WRITEONLY, vertexFormat, D3DPOOL_MANAGED,
                                    vertexBuffer.Put());
    }
}

void CDXMeshGroup::CreateBuffers() {
    // Without a device both buffers stay null, and every draw path then skips this group.
    ReleaseBuffers();
    Device* dev = Dev();
    if (!dev) return;
    if (vertexFormat != 0 &&
        SUCCEEDED(dev->CreateVertexBuffer(vertexCount * Stride(), D3DUSAGE_WRITEONLY, vertexFormat, D3DPOOL_MANAGED,
                                          vertexBuffer.Put())))
        FillBuffer(vertexBuffer, 0, vertexCount * Stride(), vertexData.data());
    if (SUCCEEDED(dev->CreateIndexBuffer(triangleCount * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         indexBuffer.Put())))
        FillBuffer(indexBuffer, 0, triangleCount * 6, indexData.data());
}

// Expects 32-byte vertices. The count is clipped to the group: start 8 and count 5 with 10
// vertices copies 2, and a start past the end does nothing.
void CDXMeshGroup::SetVertices(unsigned start, unsigned count, const void* data) {
    EnsureVertexBuffer(FVF_MESH);
    if (vertexFormat != FVF_MESH || start >= vertexCount) return;
    count = std::min(count, vertexCount - start);
    std::memcpy(vertexData.data() + start * 32, data, count * 32);
    Upload(start, count);
}

// Works the same way as SetVertices, but for 12-byte position-only vertices.
void CDXMeshGroup::SetPositions(unsigned start, unsigned count, const void* data) {
    EnsureVertexBuffer(FVF_POSITION);
    if (vertexFormat != FVF_POSITION || start >= vertexCount) return;
    count = std::min(count, vertexCount - start);
    std::memcpy(vertexData.data() + start * 12, data, count * 12);
    Upload(start, count);
}

// Both formats begin with the x, y, z position, so only the first 12 bytes are read; callers keep
// v below vertexCount.
Vector3 CDXMeshGroup::Position(unsigned v) const {
    Vector3 p{};
    std::memcpy(&p, vertexData.data() + static_cast<std::size_t>(v) * Stride(), 12);
    return p;
}

void CDXMeshGroup::Upload(unsigned start, unsigned count) {
    if (vertexData.empty()) return;
    FillBuffer(vertexBuffer, start * Stride(), count * Stride(), vertexData.data() + start * Stride());
    // Set once AppendSilhouette has placed this group in the mesh's shared silhouette buffer.
    // Positions of remapped vertices are copied to slot silBaseVertex + remap[v], and then the
    // group's whole slice is re-sent.
    if (silBaseVertex >= 0) {
        std::vector<float>& pos = mesh->silPositions_;
        for (unsigned v = start; v < start + count && v < remap.size(); ++v) {
            if (remap[v] < 0) continue;
            std::size_t at = static_cast<std::size_t>(silBaseVertex + remap[v]) * 3;
            if (at + 3 > pos.size()) continue;
            std::memcpy(&pos[at], vertexData.data() + static_cast<std::size_t>(v) * Stride(), 12);
        }
        mesh->UpdateSilhouette(silBaseVertex, silVertexCount);
    }
}

// Scales each stored position component by component, then uploads every vertex, which also
// refreshes the silhouette slice.
void CDXMeshGroup::Scale(float x, float y, float z) {
    for (unsigned v = 0; v < vertexCount && !vertexData.empty(); ++v) {
        float* p = reinterpret_cast<float*>(vertexData.data() + static_cast<std::size_t>(v) * Stride());
        float q[3];
        std::memcpy(q, p, 12);
        q[0] *= x, q[1] *= y, q[2] *= z;
        std::memcpy(p, q, 12);
    }
    Upload(0, vertexCount);
}

void CDXMeshGroup::SetColor(float r, float g, float b, float a) {
    material.Diffuse = {r, g, b, a};
    material.Ambient = {r, g, b, a};
    // The silhouette material stays white and only follows the group's alpha.
    silMaterial.Diffuse.a = a;
    silMaterial.Ambient.a = a;
}

void CDXMeshGroup::SetColorValue(D3DCOLOR c) {
    // D3DCOLOR packs ARGB from the high byte down, so 0x80FF0000 gives r 1, g 0, b 0 and a 128/255
    // ≈ 0.50.
    SetColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, ((c >> 24) & 0xFF) / 255.0f);
}

// Gathers the fields passed to GroupsMergeable. Power is included, and DrawOpaque may already have
// raised it to the glare power.
GroupMergeKey CDXMeshGroup::MergeKey() const {
    GroupMergeKey k;
    k.vertexFormat = vertexFormat;
    k.kind = kind;
    k.texture = texture;
    k.anisotropy = anisotropy;
    k.hasTriangleFlags = hasFlags;
    k.r = material.Diffuse.r, k.g = material.Diffuse.g, k.b = material.Diffuse.b, k.a = material.Diffuse.a;
    k.power = material.Power;
    return k;
}

void CDXMeshGroup::Draw() {
    // Has no null checks, because callers test the device and both buffers first. All triangles
    // are drawn from base vertex 0.
    Device* dev = Dev();
    dev->SetStreamSource(0, vertexBuffer, Stride());
    dev->SetIndices(indexBuffer, 0);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, triangleCount);
}

void CDXMeshGroup::DrawOpaque() {
    Device* dev = Dev();
    if (!dev || !vertexBuffer || !indexBuffer) return;
    BindTexture(dev, texture, anisotropy);
    // Specular is enabled only for shininess above 1. In that case the material's Power is stored
    // as at least Renderer.glarePower, and the change persists in the group.
    if (shininess <= 1.0f) {
        dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    } else {
        dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        material.Power = std::max(shininess, Renderer.glarePower);
    }
    dev->SetRenderState(D3DRS_WRAP0, wrap);
    dev->SetVertexShader(vertexFormat);
    dev->SetMaterial(&material);
    Draw();
}

void CDXMeshGroup::DrawWithAlpha(float a, float c) {
    Device* dev = Dev();
    if (!dev || !vertexBuffer || !indexBuffer) return;
    dev->SetRenderState(D3DRS_WRAP0, wrap);
    dev->SetVertexShader(vertexFormat);
    BindTexture(dev, texture, anisotropy);
    bool highlight = false;
    // a scales alpha and c scales colour; when both are about 1, the stored material is used
    // unchanged.
    if (a > 0.99f && c > 0.99f) {
        dev->SetMaterial(&material);
    } else {
        D3DMATERIAL8 copy = material;
        copy.Diffuse.a *= a;
        copy.Ambient.a *= a;
        copy.Diffuse.r *= c, copy.Diffuse.g *= c, copy.Diffuse.b *= c;
        copy.Ambient.r *= c, copy.Ambient.g *= c, copy.Ambient.b *= c;
        // Kind 2 groups are drawn twice: first faded without specular, then with specular 10·a at
        // power 50, ambient 0x101010 and MAX blending on source colour.
        if (kind == 2) {
            dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
            dev->SetMaterial(&copy);
            Draw();
            copy.Specular = {10 * a, 10 * a, 10 * a, copy.Specular.a};
            copy.Power = 50;
            dev->SetRenderState(D3DRS_AMBIENT, 0x101010);
            dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
            dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
            dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
            highlight = true;
        }
        dev->SetMaterial(&copy);
    }
    // Uses the group's own Power, not the copy's, to decide specular for the final draw.
    dev->SetRenderState(D3DRS_SPECULARENABLE, material.Power > 1.0f ? TRUE : FALSE);
    Draw();
    if (highlight) {
        // Sets additive alpha blending and Renderer.scaledAmbientValue again after the highlight
        // pass.
        dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        dev->SetRenderState(D3DRS_AMBIENT, Renderer.scaledAmbientValue);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
}

void CDXMeshGroup::DrawSimple() {
    Device* dev = Dev();
    if (!dev || !vertexBuffer || !indexBuffer) return;
    // Skips position-only groups, kind 2 groups and meshes at or below 0.05 opacity.
    if (vertexFormat != FVF_MESH || kind == 2 || mesh->Opacity() <= 0.05f) return;
    // Alpha is scaled only for this draw and restored at the end, so repeated calls do not
    // compound the fade; opacity 0.5 halves alpha once.
    const float keepD = silMaterial.Diffuse.a, keepA = silMaterial.Ambient.a;
    bool textured = false;
    if (mesh->Opacity() <= 0.99f) {
        silMaterial.Diffuse.a *= mesh->Opacity();
        silMaterial.Ambient.a *= mesh->Opacity();
        // The texture is bound only for meshes of Kind 2 and unbound afterwards; other cases draw
        // with whatever stage 0 already holds.
        if (texture && mesh->Kind() == 2) {
            dev->SetTexture(0, texture);
            dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            dev->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 0);
            textured = true;
        }
    }
    dev->SetMaterial(&silMaterial);
    dev->SetVertexShader(vertexFormat);
    Draw();
    if (textured) {
        dev->SetTexture(0, nullptr);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    silMaterial.Diffuse.a = keepD;
    silMaterial.Ambient.a = keepA;
}

void CDXMeshGroup::AppendSilhouette(int& vCursor, int& iCursor) {
    // Proceeds only for groups that meet the same conditions BuildSilhouetteBuffers counted, so
    // the cursor advances match the sizes it allocated.
    if (silVertexCount < 3 || silIndexCount < 3 || !hasFlags) return;
    // The cursors give this group's slot in the shared arrays; they start at zero and advance in
    // group order.
    silBaseVertex = vCursor;
    silBaseIndex = iCursor;
    std::vector<float>& pos = mesh->silPositions_;
    std::vector<std::uint16_t>& idx = mesh->silIndices_;
    for (unsigned v = 0; v < vertexCount && v < remap.size(); ++v) {
        if (remap[v] < 0) continue;
        std::size_t at = static_cast<std::size_t>(silBaseVertex + remap[v]) * 3;
        if (!vertexData.empty()) std::memcpy(&pos[at], vertexData.data() + static_cast<std::size_t>(v) * Stride(), 12);
    }
    int w = iCursor;
    for (unsigned t = 0; t < triangleCount; ++t) {
        if (flags[t]) continue;
        // Indices are rebased into the shared buffer: with silBaseVertex 4, a vertex remapped to 2
        // becomes 6.
        for (int k = 0; k < 3; ++k) idx[w++] = static_cast<std::uint16_t>(remap[indexData[3 * t + k]] + silBaseVertex);
    }
    FillBuffer(mesh->silVertexBuffer_, silBaseVertex * 12, silVertexCount * 12, &pos[silBaseVertex * 3]);
    FillBuffer(mesh->silIndexBuffer_, silBaseIndex * 2, silIndexCount * 2, &idx[silBaseIndex]);
    vCursor += silVertexCount;
    iCursor += silIndexCount;
    // Flags are cleared and their memory freed once the slice is written; remap and silBaseVertex
    // stay for Upload.
    flags.clear();
    flags.shrink_to_fit();
}

void CDXMeshGroup::Pick(float& nearest, const Vector3& origin, const Vector3& direction) const {
    // Uses the CPU vertex copy. Triangles with out-of-range indices are skipped, and nearest only
    // ever decreases.
    if (vertexData.empty()) return;
    for (unsigned t = 0; t < triangleCount; ++t) {
        unsigned i0 = indexData[3 * t], i1 = indexData[3 * t + 1], i2 = indexData[3 * t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        float d;
        if (IntersectTriangle(origin, direction, Position(i0), Position(i1), Position(i2), &d) && d < nearest)
            nearest = d;
    }
}

// ----------------------------------------------------------------------------------------------- mesh

CDXMesh::CDXMesh() {
    ++liveMeshes;
    groups_.reserve(80);
    silMaterial_ = WhiteMaterial();
}

CDXMesh::~CDXMesh() {
    // The mesh owns its groups and deletes them.
    for (CDXMeshGroup* g : groups_) delete g;
    --liveMeshes;
}

int CDXMesh::Release() {
    int r = --refs_;
    if (r == 0) delete this;
    return r;
}

bool CDXMesh::AddGroup(unsigned vertexCount, int faceCount, int cornersPerFace, const int* faceData,
                       int faceDataLength, int* outIndex, const std::uint8_t* triangleFlags) {
    // 16-bit indices can address at most 65536 vertices.
    if (vertexCount > 65536 || faceDataLength < 0) return false;
    std::vector<std::uint16_t> indices;
    int triangles =
        TriangulateFaces(faceCount, cornersPerFace, std::span<const int>(faceData, faceDataLength), indices);
    if (triangles < 0) return false;
    // Any index past the vertex count rejects the whole group before it is created, leaving the
    // mesh unchanged.
    for (std::uint16_t i : indices)
        if (i >= vertexCount) return false;
    auto* g = new CDXMeshGroup(vertexCount, triangles, std::move(indices), this, triangleFlags);
    // A group's index is its position in groups_; Merge renumbers groups to keep this true after
    // removals.
    g->index = static_cast<int>(groups_.size());
    groups_.push_back(g);
    if (outIndex) *outIndex = g->index;
    return true;
}

// Declares g for the group, or returns silently when the number is out of range.
#define GROUP_OR_RETURN(i)                                                                                             \
    if ((i) < 0 || (i) >= static_cast<int>(groups_.size())) return;                                                   \
    CDXMeshGroup* g = groups_[i]

void CDXMesh::SetGroupVertices(int group, unsigned start, unsigned count, const void* data) {
    GROUP_OR_RETURN(group);
    g->SetVertices(start, count, data);
}
void CDXMesh::SetGroupColor(int group, float r, float gg, float b, float a) {
    GROUP_OR_RETURN(group);
    g->SetColor(r, gg, b, a);
}
void CDXMesh::SetGroupShininess(int group, float power) {
    GROUP_OR_RETURN(group);
    g->material.Power = power;
    g->shininess = power;
    float a = g->material.Diffuse.a;
    // Specular strength is 1.2/√alpha of the current diffuse alpha: alpha 0.25 gives 2.4, and
    // alpha below 0.01 gives 1.2. The colour therefore has to be set before the shininess.
    float s = a < 0.01f ? 1.2f : 1.2f / std::sqrt(a);
    g->material.Specular.r = g->material.Specular.g = g->material.Specular.b = s;
}
void CDXMesh::SetGroupTexture(int group, Texture* texture, int anisotropy) {
    GROUP_OR_RETURN(group);
    g->texture = texture;
    int maxA = static_cast<int>(Renderer.caps.MaxAnisotropy);
    // Clamped to the device maximum, with a negative maximum counted as 0; requesting 16 with a
    // maximum of 8 stores 8.
    g->anisotropy = std::min(anisotropy, std::max(maxA, 0));
}
void CDXMesh::SetGroupWrap(int group, int wrap) {
    GROUP_OR_RETURN(group);
    g->wrap = wrap;
}
void CDXMesh::SetGroupKind(int group, int kind) {
    GROUP_OR_RETURN(group);
    g->kind = kind;
}
#undef GROUP_OR_RETURN

void CDXMesh::ScaleGroups(float x, float y, float z) {
    for (CDXMeshGroup* g : groups_) g->Scale(x, y, z);
}

void CDXMesh::DrawOpaqueGroups() {
    // The split compares mesh opacity times group alpha against 0.99. Opacity 1 with alpha 0.5
    // gives 0.5, so that group goes to the transparent pass. Position-only groups are drawn by
    // neither pass.
    for (CDXMeshGroup* g : groups_)
        if (g->vertexFormat == FVF_MESH && opacity_ * g->material.Diffuse.a > 0.99f) g->DrawOpaque();
}
void CDXMesh::DrawTransparentGroups() {
    for (CDXMeshGroup* g : groups_)
        if (g->vertexFormat == FVF_MESH && opacity_ * g->material.Diffuse.a <= 0.99f) g->DrawWithAlpha(opacity_, 1.0f);
}
void CDXMesh::DrawAllGroups() {
    // Draws every group opaque, regardless of its format or alpha.
    for (CDXMeshGroup* g : groups_) g->DrawOpaque();
}
void CDXMesh::DrawAllGroupsWithAlpha(float a, float c) {
    for (CDXMeshGroup* g : groups_) g->DrawWithAlpha(a, c);
}

void CDXMesh::DrawSilhouette() {
    Device* dev = Dev();
    if (!dev) return;
    // The shared buffer is drawn in one call when it has been built and separately_ is not set;
    // otherwise each group draws its own simple silhouette.
    if (!separately_ && silTriangleCount_ > 0 && silVertexBuffer_ && silIndexBuffer_) {
        dev->SetMaterial(&silMaterial_);
        dev->SetVertexShader(FVF_POSITION);
        dev->SetStreamSource(0, silVertexBuffer_, 12);
        dev->SetIndices(silIndexBuffer_, 0);
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, silVertexCount_, 0, silTriangleCount_);
        return;
    }
    for (CDXMeshGroup* g : groups_) g->DrawSimple();
}

void CDXMesh::UpdateSilhouette(int baseVertex, int count) {
    if (baseVertex < 0 || count <= 0) return;
    // Re-sends count positions from silPositions_, starting at baseVertex.
    FillBuffer(silVertexBuffer_, baseVertex * 12, count * 12, &silPositions_[static_cast<std::size_t>(baseVertex) * 3]);
}

void CDXMesh::BuildSilhouetteBuffers() {
    int vCount = 0, iCount = 0;
    for (CDXMeshGroup* g : groups_)
        if (g->hasFlags && g->silVertexCount >= 3 && g->silIndexCount >= 3) {
            vCount += g->silVertexCount;
            iCount += g->silIndexCount;
        }
    // The totals must form at least one triangle and fit 16-bit indices; otherwise the earlier
    // silhouette state is kept.
    if (vCount < 3 || iCount < 3 || vCount > 65536) return;
    silVertexCount_ = vCount;
    silIndexCount_ = iCount;
    silTriangleCount_ = iCount / 3;
    silPositions_.assign(static_cast<std::size_t>(vCount) * 3, 0.0f);
    silIndices_.assign(iCount, 0);
    // Old buffers are dropped and new ones created at the full size; each qualifying group then
    // writes its slice from cursor zero.
    silVertexBuffer_ = nullptr;
    silIndexBuffer_ = nullptr;
    if (Device* dev = Dev()) {
        dev->CreateVertexBuffer(vCount * 12, D3DUSAGE_WRITEONLY, FVF_POSITION, D3DPOOL_MANAGED, silVertexBuffer_.Put());
        dev->CreateIndexBuffer(iCount * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, silIndexBuffer_.Put());
    }
    int vc = 0, ic = 0;
    for (CDXMeshGroup* g : groups_) g->AppendSilhouette(vc, ic);
    silMaterial_ = WhiteMaterial();
}

void CDXMesh::Merge(bool flagged, SimModel* model) {
    // Groups before ti are final; each pass pulls every later compatible group into groups_[ti].
    for (std::size_t ti = 0; ti < groups_.size(); ++ti) {
        CDXMeshGroup* t = groups_[ti];
        std::vector<CDXMeshGroup*> absorbed;
        std::vector<int> absorbedOldIndex;
        unsigned vertexSum = t->vertexCount;
        for (std::size_t ci = ti + 1; ci < groups_.size();) {
            CDXMeshGroup* c = groups_[ci];
            // A group holds at most 65536 vertices (16-bit indices): a merge beyond that is refused.
            if (c->vertexFormat == t->vertexFormat && t->vertexFormat != 0 &&
                GroupsMergeable(t->MergeKey(), c->MergeKey(), flagged) && vertexSum + c->vertexCount <= 65536) {
                vertexSum += c->vertexCount;
                absorbed.push_back(c);
                absorbedOldIndex.push_back(c->index);
                // Erasing shifts later groups down, so ci is not advanced; the old index was saved
                // for the SimModel lookup.
                groups_.erase(groups_.begin() + ci);
            } else {
                ++ci;
            }
        }
        if (absorbed.empty()) {
            // Earlier absorptions may have moved this group, so the model entry that points at its
            // old index is renumbered to ti.
            if (t->index != static_cast<int>(ti)) {
                if (flagged && model) {
                    for (int k = 0; k < model->nxt_group_info_indx; ++k)
                        if (model->groupInfos[k].mesh == this && model->groupInfos[k].group == t->index) {
                            model->groupInfos[k].group = static_cast<int>(ti);
                            break;
                        }
                }
                t->index = static_cast<int>(ti);
            }
            continue;
        }
        const int stride = t->Stride();
        std::vector<std::uint8_t> vdata = t->vertexData;
        std::vector<std::uint16_t> idata = t->indexData;
        std::vector<std::uint8_t> fl = t->flags;
        std::vector<int> rm = t->remap;
        int silV = t->silVertexCount, silI = t->silIndexCount;
        unsigned triSum = t->triangleCount;
        unsigned copied = t->vertexCount;
        for (std::size_t k = 0; k < absorbed.size(); ++k) {
            CDXMeshGroup* c = absorbed[k];
            if (flagged && model) {
                for (int e = 0; e < model->nxt_group_info_indx; ++e) {
                    GroupInfo& gi = model->groupInfos[e];
                    if (gi.mesh == this && gi.group == absorbedOldIndex[k]) {
                        gi.group = static_cast<int>(ti);
                        // firstUpload becomes the absorbed group's first vertex inside the merged
                        // group.
                        gi.firstUpload = static_cast<int>(copied);
                        break;
                    }
                }
            }
            vdata.insert(vdata.end(), c->vertexData.begin(), c->vertexData.end());
            if (c->vertexData.size() < static_cast<std::size_t>(c->vertexCount) * stride)
                vdata.resize(vdata.size() + static_cast<std::size_t>(c->vertexCount) * stride - c->vertexData.size());
            // Indices shift by the number of vertices already copied: with a 100-vertex target,
            // index 5 of the first absorbed group becomes 105.
            for (std::uint16_t i : c->indexData) idata.push_back(static_cast<std::uint16_t>(i + copied));
            if (flagged) {
                if (t->hasFlags) fl.insert(fl.end(), c->flags.begin(), c->flags.end());
                // Silhouette numbers shift by the silhouette vertices already counted; unused
                // vertices stay -1.
                for (int r : c->remap) rm.push_back(r >= 0 ? r + silV : -1);
                silV += c->silVertexCount;
                silI += c->silIndexCount;
            }
            copied += c->vertexCount;
            triSum += c->triangleCount;
            c->ReleaseBuffers();
        }
        t->vertexData = std::move(vdata);
        t->indexData = std::move(idata);
        t->vertexCount = copied;
        t->triangleCount = triSum;
        if (flagged) {
            t->flags = std::move(fl);
            t->remap = std::move(rm);
            t->silVertexCount = silV;
            t->silIndexCount = silI;
        }
        // Absorbed groups are deleted only after their data has been copied.
        for (CDXMeshGroup* c : absorbed) delete c;
        if (flagged && model && t->index != static_cast<int>(ti)) {
            for (int k = 0; k < model->nxt_group_info_indx; ++k)
                if (model->groupInfos[k].mesh == this && model->groupInfos[k].group == t->index) {
                    model->groupInfos[k].group = static_cast<int>(ti);
                    break;
                }
        }
        t->index = static_cast<int>(ti);
        // Rebuilds the device buffers at the merged size from the concatenated CPU copies.
        t->CreateBuffers();
    }
    // Renumber the rest (absorbed groups moved later ones down).
    for (std::size_t i = 0; i < groups_.size(); ++i) groups_[i]->index = static_cast<int>(i);
}

void CDXMesh::Pick(float& nearest, const Vector3& origin, const Vector3& direction) const {
    // Covers all groups, including position-only ones.
    for (const CDXMeshGroup* g : groups_) g->Pick(nearest, origin, direction);
}

void CDXMesh::FindRadialExtremes(float& outerRadius, float& outerZ, float& innerRadius, float& innerZ) const {
    // Collects positions from mesh-format groups only, then passes them to FindRadialExtremesOf.
    std::vector<Vector3> pts;
    for (const CDXMeshGroup* g : groups_) {
        if (g->vertexFormat != FVF_MESH) continue;
        for (unsigned v = 0; v < g->vertexCount; ++v) pts.push_back(g->Position(v));
    }
    FindRadialExtremesOf(pts, outerRadius, outerZ, innerRadius, innerZ);
}
