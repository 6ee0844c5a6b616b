// The panorama's drawing: the photo on the dome, the depth-only ground mesh with its shadow receivers,
// the striped overlay over an obstacle the model is behind, and the occluders redrawn over the model
// through the stencil.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "platform/gfx/D3DXTexture.h"
#include "scenery/MeshParts.h"
#include "scenery/Pano.h"

using namespace platform;

namespace {

// Vertex layouts: dome vertices carry a position and one texture coordinate, and occluder pieces
// carry two (the photo tile and the overlay tile). Obstacle vertices add a normal because the
// overlay is drawn with lighting on.
constexpr DWORD kFvfDome = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr DWORD kFvfPiece = D3DFVF_XYZ | D3DFVF_TEX2;
constexpr DWORD kFvfObstacle = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Copies the whole vector into a managed, write-only buffer; Lock(0, 0) locks all of it. An empty
// vector, a failed creation or a failed lock all give null, so every caller tests the buffer
// before drawing with it.
template <class T> RefPtr<VertexBuffer> MakeVertexBuffer(Device* dev, const std::vector<T>& v, DWORD fvf) {
    if (v.empty()) return nullptr;
    RefPtr<VertexBuffer> vb;
    const UINT bytes = static_cast<UINT>(v.size() * sizeof(T));
    if (FAILED(dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, vb.Put()))) return nullptr;
    BYTE* p = nullptr;
    if (FAILED(vb->Lock(0, 0, &p, 0))) return nullptr;
    std::memcpy(p, v.data(), bytes);
    vb->Unlock();
    return vb;
}

// Same as MakeVertexBuffer for 16-bit indices: two bytes each, matching D3DFMT_INDEX16.
RefPtr<IndexBuffer> MakeIndexBuffer(Device* dev, const std::vector<std::uint16_t>& v) {
    if (v.empty()) return nullptr;
    RefPtr<IndexBuffer> ib;
    const UINT bytes = static_cast<UINT>(v.size() * 2);
    if (FAILED(dev->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.Put())))
        return nullptr;
    BYTE* p = nullptr;
    if (FAILED(ib->Lock(0, 0, &p, 0))) return nullptr;
    std::memcpy(p, v.data(), bytes);
    ib->Unlock();
    return ib;
}

// Field order matches kFvfObstacle (position, normal, one coordinate pair), and sizeof is the
// stream stride.
struct ObstacleVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Negates x, the same flip the ground mesh and the obstacle overlay apply with -c.x. Here it is
// used for the shadow receiver polygons.
Vector3 Engine(const Vector3& p) {
    return Vector3{-p.x, p.y, p.z};
}

// The panorama whose occluders the flown model's shadow receives on (the shadow's callbacks carry no
// object of their own).
CDXPano* shadowPano = nullptr;

// Called back by the shadow for a point on occluder `occluder`. It gives (0, 0) when no panorama
// is linked or the index is outside occluderData. Otherwise it maps the point's direction from the
// panorama centre with halfOffsets true, not the build's false.
void ShadowTextureCoords(int occluder, const Vector3& point, float* u, float* v) {
    *u = *v = 0;
    if (!shadowPano || occluder < 0 || occluder >= static_cast<int>(shadowPano->occluderData.size())) return;
    const CDXPano& p = *shadowPano;
    // The direction from the centre with x negated. For example, point (3, 1, 2) with centre (1,
    // 0, 0) gives (-2, 1, 2).
    const Vector3 d{-(point.x - p.centre.x), point.y - p.centre.y, point.z - p.centre.z};
    PanoTextureCoords(d, p.record.headingOffset, p.record.fov, p.occluderData[occluder].map, true, *u, *v);
}

// The engine's view window as a sector: its two ends are its inner bounds when it wraps past 2 pi.
PanoSector ViewSector(const AngularBounds& w) {
    // Both azimuth ends are copied into the inner bounds as well, and the elevations come from
    // entries 4 and 5. Distances stay zero, which works because the overlap below is tested
    // without distance.
    PanoSector s;
    s.azMin = s.innerMin = w.v[0];
    s.azMax = s.innerMax = w.v[1];
    s.elMin = w.v[4], s.elMax = w.v[5];
    return s;
}

// The shadow's overlapsView callback: the sector of the receivers' bounds against the engine's
// view window, compared without distance.
bool ShadowOverlapsView(const AngularBounds& bounds) {
    return SectorsOverlap(SectorOfBounds(bounds), ViewSector(Renderer.viewWindow), false);
}

} // namespace

// Points the current model's shadow at this panorama's slots and callbacks. It returns early when
// there is no shadow or the link is already in place, so it costs little to call every frame.
// shadowPano is a single pointer, so the callbacks serve one panorama at a time.
void CDXPano::LinkShadow() {
    CDXShadow* shadow = CurrentModel ? CurrentModel->shadow : nullptr;
    if (!shadow || (shadowPano == this && shadow->panorama.occluders == &shadowSlots)) return;
    shadowPano = this;
    shadow->panorama.occluders = &shadowSlots;
    shadow->panorama.textureCoords = &ShadowTextureCoords;
    shadow->panorama.overlapsView = &ShadowOverlapsView;
}

// White material with zero alpha; DrawObstacleOverlay sets both alphas from fade before each draw.
CDXPano::CDXPano() {
    obstacleMaterial.Diffuse = {1, 1, 1, 0};
    obstacleMaterial.Ambient = {1, 1, 1, 0};
}

CDXPano::~CDXPano() {
    ReleaseDeviceObjects();
}

// The shadow link is cleared only if the shadow still points at this object's slots, so a link
// made by another panorama survives. The ground mesh is taken out of its frame before the pointers
// are dropped. Clearing device last makes every Draw method return at once until
// CreateDeviceObjects runs again.
void CDXPano::ReleaseDeviceObjects() {
    if (shadowPano == this) {
        if (CurrentModel && CurrentModel->shadow && CurrentModel->shadow->panorama.occluders == &shadowSlots)
            CurrentModel->shadow->panorama = ShadowPanoramaLink{};
        shadowPano = nullptr;
    }
    if (groundFrame && groundMesh) groundFrame->DeleteMesh(groundMesh);
    groundFrame = nullptr;
    groundMesh = nullptr;
    for (RefPtr<Texture>& t : tileTextures)
        t = nullptr;
    domeVertices = nullptr;
    domeIndices = nullptr;
    obstacleVertices = nullptr;
    obstacleIndices = nullptr;
    obstaclePattern = nullptr;
    for (PanoOccluder& o : occluderData) {
        o.ownBuffer = nullptr;
        for (RefPtr<VertexBuffer>& b : o.pieceBuffer)
            b = nullptr;
    }
    device = nullptr;
}

// Releases first, so a second call rebuilds everything. It returns false only for a null device or
// for dome buffers that could not be made. Other failures (tile textures, obstacle or occluder
// buffers, the ground mesh) leave that part undrawn and still return true.
bool CDXPano::CreateDeviceObjects(Device* dev) {
    ReleaseDeviceObjects();
    if (!dev) return false;
    device = dev;
    // Asks the resource manager to evict managed resources before this panorama's buffers and
    // textures are created.
    dev->ResourceManagerDiscardBytes(0);
    // The occluders are redrawn through the stencil where the depth buffer has one, else cut to their
    // polygons; the masks need the decoded tiles, so this comes before they are freed.
    bool stencil = false;
    RefPtr<Surface> depth;
    // The stencil method is chosen only for a D24S8 depth surface. Any other format, or no depth
    // surface at all, selects the polygon method.
    if (SUCCEEDED(dev->GetDepthStencilSurface(depth.Put())) && depth) {
        D3DSURFACE_DESC desc{};
        stencil = SUCCEEDED(depth->GetDesc(&desc)) && desc.Format == D3DFMT_D24S8;
    }
    // The occluders are rebuilt only when the chosen method differs from stencilMethod and there
    // are occluders.
    if (stencil != stencilMethod && !occluderData.empty()) BuildOccluders(stencil);
    // At most eight slots are filled, matching the eight tileTextures. Each image is moved into
    // its texture, and a failure leaves that slot null.
    for (std::size_t s = 0; s < tileImages.size() && s < 8; ++s)
        if (!tileImages[s].Empty() &&
            FAILED(CreateTextureFromImage(dev, std::move(tileImages[s]), 1, 0, D3DPOOL_MANAGED,
                                          tileTextures[s].Put())))
            tileTextures[s] = nullptr; // drawn untextured
    // The decoded tiles are large; the textures and the masks hold what the frame needs.
    std::vector<platform::Image>().swap(tileImages);

    // An empty dome gives null buffers without failing; DrawPanorama then returns before drawing
    // anything.
    domeVertices = MakeVertexBuffer(dev, dome.vertices, kFvfDome);
    domeIndices = MakeIndexBuffer(dev, dome.indices);
    if (!dome.vertices.empty() && (!domeVertices || !domeIndices)) return false;

    // Obstacle overlay: every obstacle polygon fanned from its first corner, striped in world space.
    std::vector<ObstacleVertex> ov;
    std::vector<std::uint16_t> oi;
    for (const SceneryPolygon& p : file.polygons) {
        // Type 1 polygons are the obstacles; the ground mesh below takes type 0.
        if (p.type != 1) continue;
        const int base = static_cast<int>(ov.size());
        // Stops at the first obstacle that would push the vertex count past 65535, so the 16-bit
        // indices stay in range; later obstacles are not drawn. For example, base 65530 with 8
        // corners gives 65538, and the loop ends.
        if (base + p.count > 65535) break;
        for (int k = 0; k < p.count; ++k) {
            const Vector3& c = file.vertices[p.corners[k]];
            // The stripe coordinate grows with x + y + z, and wrap addressing repeats the pattern.
            // For example, corner (1, 2, 2) gives uv 1.0 and corner (2, 2, 2) gives 1.2.
            float uv = 0.2f * (c.x + c.y + c.z); // -x of the engine's x
            // The normals are zero, so the lit colour comes from the ambient term, which
            // DrawObstacleOverlay sets to full white.
            ov.push_back({-c.x, c.y, c.z, 0, 0, 0, uv, uv});
        }
        // A fan from corner 0: a 5-corner polygon gives (b, b+1, b+2), (b, b+2, b+3) and (b, b+3,
        // b+4), which is three triangles.
        for (int k = 1; k + 1 < p.count; ++k)
            oi.insert(oi.end(), {static_cast<std::uint16_t>(base), static_cast<std::uint16_t>(base + k),
                                 static_cast<std::uint16_t>(base + k + 1)});
    }
    obstacleVertexCount = static_cast<int>(ov.size());
    obstacleTriangles = static_cast<int>(oi.size() / 3);
    obstacleVertices = MakeVertexBuffer(dev, ov, kFvfObstacle);
    obstacleIndices = MakeIndexBuffer(dev, oi);
    // The stripe pattern is loaded only when there is an obstacle triangle to draw.
    if (obstacleTriangles > 0) LoadDdsResourceTexture(dev, "209", &obstaclePattern);

    // Positions alone go into ownBuffer (12-byte stride in DrawForeground), and two-coordinate
    // pieces go in one buffer per tile slot. Empty lists leave null buffers, which Drawable and
    // the draw loops skip.
    for (PanoOccluder& o : occluderData) {
        o.ownBuffer = MakeVertexBuffer(dev, o.own, D3DFVF_XYZ);
        for (int s = 0; s < 8; ++s)
            o.pieceBuffer[s] = MakeVertexBuffer(dev, o.pieces[s], kFvfPiece);
    }

    // The ground the model stands on is invisible: drawn into the depth buffer only, it hides the parts of
    // the model below it. Shadow receivers take the model's shadow.
    if (WorldModel && WorldModel->sceneryRoot) {
        // The type 0 polygons become one depth-only ground mesh in engine axes: x and the normal's
        // x are negated, and texture coordinates are zero.
        GroupData g;
        const auto& v = file.vertices;
        for (const SceneryPolygon& p : file.polygons) {
            if (p.type != 0) continue;
            // Eight slots are enough because the file reader accepts only 3 to 8 corners per
            // polygon.
            int corners[8];
            for (int k = 0; k < p.count; ++k) {
                const Vector3& c = v[p.corners[k]];
                corners[k] = g.Add(-c.x, c.y, c.z, -p.normal.x, p.normal.y, p.normal.z, 0, 0);
            }
            g.Face(std::span<const int>(corners, p.count));
        }
        // The mesh is made only when there is a face. It hangs on the scenery root, and
        // groundFrame remembers that frame so ReleaseDeviceObjects can take the mesh off it.
        if (g.faceCount > 0) {
            Renderer.CreateMesh(&groundMesh);
            if (groundMesh && g.Commit(groundMesh) >= 0) {
                groundFrame = WorldModel->sceneryRoot;
                groundFrame->AddMesh(groundMesh);
            }
        }
        if (CDXShadowTarget* t = WorldModel->shadowTarget) {
            // The light direction is set before any receiver polygon is added.
            t->SetLightDirection(sunDirection);
            for (const SceneryPolygon& p : file.polygons) {
                // Receivers are non-obstacle polygons with flag bit 1 set. The corner count is
                // checked again because the arrays below hold eight.
                if (p.type == 1 || !(p.flags & 1) || p.count < 3 || p.count > 8) continue;
                Vector3 c[8];
                const Vector3* ptr[8] = {};
                for (int k = 0; k < p.count; ++k) {
                    c[k] = Engine(v[p.corners[k]]);
                    ptr[k] = &c[k];
                }
                // Pointer slots past the polygon's corner count stay null.
                t->AddPolygon(p.type, ptr[0], ptr[1], ptr[2], ptr[3], ptr[4], ptr[5], ptr[6], ptr[7]);
            }
        }
    }
    // Links the shadow now, for a model that is already loaded.
    LinkShadow();
    // The first frame clears the stencil the occluders draw into.
    Renderer.stencilClearRequest = 1;
    return true;
}

void CDXPano::DrawPanorama() {
    if (!device || !domeVertices || !domeIndices) return;
    // A flown model loaded after the panorama gets its shadow linked here, for the frames after this one.
    LinkShadow();
    // The dome surrounds the eye: the photo is the view from the camera's place.
    D3DXMATRIX world;
    // Centred on the camera, the dome moves with the eye, so the photo never comes nearer or
    // slides against the view.
    D3DXMatrixTranslation(&world, Renderer.cameraPosition.x, Renderer.cameraPosition.y,
                          Renderer.cameraPosition.z);
    device->SetTransform(D3DTS_WORLD, &world);
    // Culling is off because the dome is seen from inside.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(kFvfDome);
    device->SetStreamSource(0, domeVertices, sizeof(PanoDomeVertex));
    const int tiles = dome.tilesAcross * dome.tileRows;
    // Each tile sets its own base vertex, so its row's shared index list reaches that tile's
    // vertices. For example, with 4 tiles across, tile 5 is in row 1 and draws rowIndexCount[1] /
    // 3 triangles from rowFirstIndex[1].
    for (int t = 0; t < tiles; ++t) {
        const int row = dome.TileRow(t);
        device->SetTexture(0, tileTextures[t]);
        device->SetIndices(domeIndices, static_cast<UINT>(dome.tileBaseVertex[t]));
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(dome.tileVertexCount[t]),
                                     static_cast<UINT>(dome.rowFirstIndex[row]),
                                     static_cast<UINT>(dome.rowIndexCount[row] / 3));
    }
    // Restores the texture, culling and world matrix the following draws expect.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
}

void CDXPano::DrawObstacleOverlay() {
    // Skipped while fade is 0.01 or less, where the overlay would barely show.
    if (!device || obstacleTriangles <= 0 || fade <= 0.01f || !obstacleVertices || !obstacleIndices) return;
    Device* d = device;
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Full-white ambient lights the zero-normal vertices. The scene's ambient value is put back at
    // the end.
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Alpha modulate multiplies the pattern's alpha by the material's, so fade scales how opaque
    // the stripes are.
    obstacleMaterial.Diffuse.a = fade;
    obstacleMaterial.Ambient.a = fade;
    d->SetMaterial(&obstacleMaterial);
    d->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
    d->SetTexture(0, obstaclePattern);
    d->SetVertexShader(kFvfObstacle);
    d->SetStreamSource(0, obstacleVertices, sizeof(ObstacleVertex));
    d->SetIndices(obstacleIndices, 0);
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(obstacleVertexCount), 0,
                            static_cast<UINT>(obstacleTriangles));
    d->SetTexture(0, nullptr);
    d->SetRenderState(D3DRS_AMBIENT, Renderer.ambientValue);
}

// A negative slot is never drawable. The stencil method needs the occluder's own polygon buffer,
// and the polygon method needs at least one piece buffer.
bool CDXPano::Drawable(const PanoOccluder& o) const {
    if (o.slot < 0) return false;
    if (stencilMethod) return o.ownBuffer != nullptr;
    for (const RefPtr<VertexBuffer>& b : o.pieceBuffer)
        if (b) return true;
    return false;
}

// Counts the occluders that DrawForeground could draw under the current method.
int CDXPano::ForegroundOccluderCount() const {
    int n = 0;
    for (const PanoOccluder& o : occluderData)
        if (Drawable(o)) ++n;
    return n;
}

void CDXPano::DrawForeground() {
    if (!device || occluderData.empty()) return;
    Device* d = device;
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
    // The model's place as the camera sees it.
    const Vector3 eye = Renderer.cameraPosition;
    // The model's position with its x negated, minus the camera position, gives the place the
    // sector is built from.
    const Vector3 rel{-FlownModelPosition.x - eye.x, FlownModelPosition.y - eye.y,
                      FlownModelPosition.z - eye.z};
    // Without a model, or with a contact radius of 0 or less, a radius of 1 is used.
    const float radius = CurrentModel && CurrentModel->contactRadius > 0 ? CurrentModel->contactRadius : 1.0f;
    const PanoSector model = ModelSector(rel, radius);
    // The shadow drawn this frame: on the ground it may lie behind a photographed object, on an occluder
    // it is drawn again over the redrawn photo.
    CDXShadow* shadow = CurrentModel && CurrentModel->shadow && CurrentModel->shadow->hasReceivers &&
                                CurrentModel->shadow->panorama.occluders == &shadowSlots
                            ? CurrentModel->shadow
                            : nullptr;
    // Both the shadow pointer and its sector exist only when the shadow has receivers and is
    // linked to these slots.
    const PanoSector shadowSector = shadow ? SectorOfBounds(shadow->bounds) : PanoSector{};

    if (stencilMethod) {
        d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        d->SetRenderState(D3DRS_STENCILWRITEMASK, 255);
        d->SetRenderState(D3DRS_STENCILMASK, 255);
    }
    for (int i = 0; i < static_cast<int>(occluderData.size()); ++i) {
        PanoOccluder& o = occluderData[i];
        // Reset for every occluder, so skipped ones read 0 after the frame.
        o.drawnThisFrame = 0;
        if (!Drawable(o)) continue;
        // The shadow's triangles on occluder i, taken only when the shadow is in use and i has a
        // slot.
        const int shadowTriangles =
            shadow && i < static_cast<int>(shadowSlots.size()) ? shadowSlots[i].triangleCount : 0;
        // An occluder is skipped only when all four hold: no shadow triangles on it, its sector
        // misses the model, it misses the shadow, and fade is below 0.05. While fade is 0.05 or
        // more, every drawable occluder is drawn.
        if (shadowTriangles <= 0 && !SectorsOverlap(o.sector, model, true) &&
            !(shadow && SectorsOverlap(o.sector, shadowSector, true)) && fade < 0.05f)
            continue;
        o.drawnThisFrame = 1;
        if (!stencilMethod) {
            // The pieces lie on the occluder: where they are nearer than the model they cover it.
            d->SetRenderState(D3DRS_ZENABLE, TRUE);
            d->SetRenderState(D3DRS_LIGHTING, FALSE);
            d->SetRenderState(D3DRS_FOGENABLE, FALSE);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            SetPhotoStages(o.slot);
            d->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
            d->SetVertexShader(kFvfPiece);
            for (int s = 0; s < 8; ++s) {
                if (!o.pieceBuffer[s]) continue;
                d->SetTexture(0, tileTextures[s]);
                d->SetStreamSource(0, o.pieceBuffer[s], sizeof(PanoPieceVertex));
                d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(o.pieces[s].size() / 3));
            }
            // The shadow goes over the pieces just drawn, and the loop moves to the next occluder.
            if (shadowTriangles > 0) DrawShadowOnOccluder(*shadow, i, o.slot);
            continue;
        }
        // Each occluder drawn this way asks for the stencil to be cleared on the next frame.
        Renderer.stencilClearRequest = 1;
        // Mark where the occluder lies in front of what is drawn (the model and the ground's shadow).
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        d->SetRenderState(D3DRS_STENCILREF, static_cast<DWORD>(i & 0xFF));
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetTexture(0, nullptr);
        d->SetTexture(1, nullptr);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
        d->SetVertexShader(D3DFVF_XYZ);
        d->SetStreamSource(0, o.ownBuffer, 12);
        d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(o.own.size() / 3));
        // Redraw the photo there, its alpha from the occluder's overlay.
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetPhotoStages(o.slot);
        // The pieces are dome triangles: around the eye like the dome.
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, eye.x, eye.y, eye.z);
        d->SetTransform(D3DTS_WORLD, &world);
        d->SetVertexShader(kFvfPiece);
        for (int s = 0; s < 8; ++s) {
            if (!o.pieceBuffer[s]) continue;
            d->SetTexture(0, tileTextures[s]);
            d->SetStreamSource(0, o.pieceBuffer[s], sizeof(PanoPieceVertex));
            d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(o.pieces[s].size() / 3));
        }
        // The identity world is restored before the shadow, which is drawn in world coordinates.
        d->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
        if (shadowTriangles > 0) DrawShadowOnOccluder(*shadow, i, o.slot);
    }
    // The stencil is switched off only after the last occluder, then the shared states are reset.
    if (stencilMethod) d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    RestoreAfterForeground();
}

// Stage 0 the photo's colour, stage 1 the overlay's alpha (the alpha of the occluder's tile slot).
void CDXPano::SetPhotoStages(int overlaySlot) {
    // Coordinate set 0 samples the photo tile and set 1 the overlay tile, as in the piece
    // vertices. Clamping keeps the tile edges from wrapping, and mipmaps are not used.
    Device* d = device;
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    // overlaySlot must index one of the eight tile textures.
    d->SetTexture(1, tileTextures[overlaySlot]);
}

// The shadow the model casts on an occluder, over the photo just redrawn there: the shadow's colour and
// alpha, the alpha times the overlay's, so that it darkens only the photographed object; fogged like the
// shadow on the ground.
void CDXPano::DrawShadowOnOccluder(CDXShadow& shadow, int occluder, int overlaySlot) {
    // Stage 0 gives the shadow's colour and alpha. Stage 1 keeps the colour and multiplies the
    // alpha by the overlay's; for example, 0.5 × 0.4 gives 0.2. Fog is on only for this draw, and
    // lighting is left off afterwards.
    Device* d = device;
    d->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    d->SetTexture(1, tileTextures[overlaySlot]);
    shadow.DrawReceiverTriangles(occluder);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
}

// Resets the states that DrawForeground, SetPhotoStages and the shadow pass change: depth test and
// culling back on, both textures cleared, stage 1 disabled, and stage 0 back to texture times
// diffuse.
void CDXPano::RestoreAfterForeground() {
    Device* d = device;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}
