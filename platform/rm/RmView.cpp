// Viewports: the camera transforms, ray picks, and drawing the scene through the graphics device.
#include <algorithm>
#include <cmath>

#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/Device.h"
#include "platform/rm/Rm.h"

namespace platform::rm {

namespace {

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Returns the zero vector when the length is at or below 1e-20 instead of dividing by it; PickRay
// relies on this to reject a zero direction.
Vec3 Unit(const Vec3& v) {
    float l = std::sqrt(Dot(v, v));
    return l > 1e-20f ? v * (1.0f / l) : Vec3(0, 0, 0);
}

// Ray against a box (slab test); true when the ray meets it at t >= 0.
bool RayHitsBox(const Vec3& o, const Vec3& d, const Vec3& mn, const Vec3& mx) {
    // t0 starts at 0 so that box crossings behind the ray's origin don't count, and t1 = 1e30
    // stands for an unbounded ray.
    float t0 = 0, t1 = 1e30f;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
    for (int k = 0; k < 3; ++k) {
        // The ray runs parallel to this axis's slab, so it never crosses it. It can only meet the
        // box if its origin already lies between the two planes, allowing 1e-6 of slack.
        if (std::fabs(ds[k]) < 1e-12f) {
            if (os[k] < lo[k] - 1e-6f || os[k] > hi[k] + 1e-6f) return false;
            continue;
        }
        // These are the entry and exit parameters along one axis, swapped when the direction is
        // negative. Example: o.x = -5, d.x = 1, lo = -1, hi = 1 gives a = 4, b = 6.
        float a = (lo[k] - os[k]) / ds[k], b = (hi[k] - os[k]) / ds[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // The relative and absolute slack keeps rays from being lost to rounding when they graze
        // an edge or hit a flat box. For a square at z = 0 the z slab gives a == b, so the
        // interval shrinks to a single point.
        if (t0 > t1 * (1 + 1e-6f) + 1e-6f) return false;
    }
    return true;
}

// Moves the world ray into each frame's local space with the inverse world matrix, so triangles
// are tested against raw vertex positions. Each hit point is mapped back through the world matrix.
// If the matrix cannot be inverted, this frame's visuals are skipped but its children are still
// searched.
void PickFrame(RmFrame* frame, const Vec3& origin, const Vec3& dir, std::vector<RmPick>& hits) {
    D3DXMATRIX world = frame->World(), inv;
    if (!frame->Visuals().empty() && D3DXMatrixInverse(&inv, nullptr, &world)) {
        Vec3 o, d;
        D3DXVec3TransformCoord(&o, &origin, &inv);
        // TransformNormal drops translation, and d is not renormalised after the transform. tl is
        // therefore in scaled local units, which is why distance is measured later from the
        // world-space hit point rather than taken from tl.
        D3DXVec3TransformNormal(&d, &dir, &inv);
        for (RmVisual* visual : frame->Visuals()) {
            if (visual->VisualKind() != RmVisual::Kind::Mesh) continue;
            auto* mesh = static_cast<RmMesh*>(visual);
            // Boxes are rebuilt lazily, and only for groups marked invalid.
            mesh->UpdateBoxes();
            for (int gi = 0; gi < mesh->GroupCount(); ++gi) {
                const RmMeshGroup& g = *mesh->Group(gi);
                if (g.triangles.empty() || !RayHitsBox(o, d, g.boxMin, g.boxMax)) continue;
                // triangleFace's length is used as the triangle count. Three indices per triangle
                // are read from triangles, and triangleFace maps each triangle back to the face
                // that produced it.
                for (std::size_t t = 0; t < g.triangleFace.size(); ++t) {
                    const RmVertex& v0 = g.vertices[g.triangles[3 * t]];
                    const RmVertex& v1 = g.vertices[g.triangles[3 * t + 1]];
                    const RmVertex& v2 = g.vertices[g.triangles[3 * t + 2]];
                    // Möller–Trumbore, both sides.
                    Vec3 e1 = v1.position - v0.position, e2 = v2.position - v0.position;
                    Vec3 p = Cross(d, e2);
                    float det = Dot(e1, p);
                    // A near-zero determinant means the ray is parallel to the triangle's plane.
                    // The sign of det is never checked, so triangles are hit from either side.
                    if (std::fabs(det) < 1e-14f) continue;
                    float invDet = 1.0f / det;
                    Vec3 s = o - v0.position;
                    float u = Dot(s, p) * invDet;
                    // u and v are barycentric weights of v1 and v2; a hit needs u, v >= 0 and u +
                    // v <= 1.
                    if (u < 0 || u > 1) continue;
                    Vec3 q = Cross(s, e1);
                    float v = Dot(d, q) * invDet;
                    if (v < 0 || u + v > 1) continue;
                    float tl = Dot(e2, q) * invDet;
                    // Negative tl lies behind the ray's origin.
                    if (tl < 0) continue;
                    RmPick hit;
                    hit.frame = frame;
                    hit.visual = visual;
                    hit.group = gi;
                    hit.face = g.triangleFace[t];
                    // w is v0's weight, and the texture coordinates are interpolated from it.
                    // Example from the tests: corners with tu = (x+1)/2 hit at x = 0.5 give tu =
                    // 0.75.
                    float w = 1 - u - v;
                    hit.tu = w * v0.tu + u * v1.tu + v * v2.tu;
                    hit.tv = w * v0.tv + u * v1.tv + v * v2.tv;
                    Vec3 local = o + d * tl;
                    D3DXVec3TransformCoord(&hit.position, &local, &world);
                    Vec3 diff = hit.position - origin;
                    hit.distance = std::sqrt(Dot(diff, diff));
                    hits.push_back(hit);
                }
            }
        }
    }
    // Children are visited even when this frame has no visuals or a singular matrix.
    for (RmFrame* child : frame->Children())
        PickFrame(child, origin, dir, hits);
}

} // namespace

// Computes each group's axis-aligned box in local space, skipping groups whose boxValid is still
// set. A group with no vertices gets a degenerate box at the origin.
void RmMesh::UpdateBoxes() {
    for (RmMeshGroup& g : groups_) {
        if (g.boxValid) continue;
        g.boxMin = g.boxMax = g.vertices.empty() ? Vec3(0, 0, 0) : g.vertices[0].position;
        for (const RmVertex& v : g.vertices) {
            g.boxMin = Vec3(std::min(g.boxMin.x, v.position.x), std::min(g.boxMin.y, v.position.y),
                            std::min(g.boxMin.z, v.position.z));
            g.boxMax = Vec3(std::max(g.boxMax.x, v.position.x), std::max(g.boxMax.y, v.position.y),
                            std::max(g.boxMax.z, v.position.z));
        }
        g.boxValid = true;
    }
}

// Returns every triangle hit, not just the first. A null root or zero-length direction yields an
// empty list. The stable sort puts the nearest hit first and keeps traversal order (frame, visual,
// group, triangle) for ties.
std::vector<RmPick> PickRay(RmFrame* root, const Vec3& origin, const Vec3& direction) {
    std::vector<RmPick> hits;
    Vec3 dir = Unit(direction);
    if (!root || Dot(dir, dir) == 0) return hits;
    PickFrame(root, origin, dir, hits);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RmPick& a, const RmPick& b) { return a.distance < b.distance; });
    return hits;
}

// ---- device ----

RmDevice::RmDevice(Device* device, int width, int height) : device_(device), width_(width), height_(height) {
    // The reference taken here is dropped in the destructor.
    if (device_) device_->AddRef();
}
RmDevice::~RmDevice() {
    ForgetTextures();
    if (device_) device_->Release();
}
// Releases both references each entry holds: the device texture, and the reference DeviceTexture
// took on the source. source is never null, because DeviceTexture returns early for a null
// texture.
void RmDevice::ForgetTextures() {
    for (Cached& c : textures_) {
        if (c.texture) c.texture->Release();
        c.source->Release();
    }
    textures_.clear();
}

namespace {
// A texture larger than the device takes is shrunk to fit: unmade, its faces would show untextured.
// One drawn as it is reads the texture's own pixels instead of a copy of them.
Texture* MakeDeviceTexture(Device* device, const RmTexture* texture) {
    // When the caps query fails or reports a zero size, capsKnown is false and every texture
    // counts as fitting.
    D3DCAPS8 caps{};
    const bool capsKnown =
        SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth != 0 && caps.MaxTextureHeight != 0;
    // The limit is the smaller of the device's maximum and kMaxImageDimension.
    const int maxW = capsKnown ? static_cast<int>(std::min<DWORD>(caps.MaxTextureWidth, kMaxImageDimension)) : 0,
              maxH = capsKnown ? static_cast<int>(std::min<DWORD>(caps.MaxTextureHeight, kMaxImageDimension)) : 0;
    const bool fits = !capsKnown || (texture->Width() <= maxW && texture->Height() <= maxH);
    Texture* made = nullptr;
    // Only a texture that fits and has no decal transparency shares the source image. Every other
    // case builds the device texture from a copy of the texels.
    if (fits && !texture->DecalTransparency()) {
        CreateTextureSharingImage(device, texture->SharedSource(), D3DPOOL_MANAGED, &made);
        return made;
    }
    Image texels = texture->Texels();
    // The area limit is computed in long long so maxW * maxH cannot overflow int.
    if (!fits) texels = ScaledToFit(texels, ImageLimit{maxW, maxH, static_cast<long long>(maxW) * maxH});
    CreateTextureFromImage(device, std::move(texels), 0, 0, D3DPOOL_MANAGED, &made);
    return made;
}
} // namespace

// Looks up the cache by source pointer. A matching Version returns the stored device texture; a
// changed Version rebuilds it.
Texture* RmDevice::DeviceTexture(RmTexture* texture) {
    if (!device_ || !texture) return nullptr;
    for (Cached& c : textures_) {
        if (c.source != texture) continue;
        if (c.version == texture->Version()) return c.texture;
        // The old texture is released before rebuilding. If MakeDeviceTexture fails, the entry
        // keeps the new version with a null texture, so no retry happens until the version changes
        // again.
        if (c.texture) c.texture->Release();
        c.texture = nullptr;
        c.version = texture->Version();
        c.texture = MakeDeviceTexture(device_, texture);
        return c.texture;
    }
    // Textures no longer used by anyone but this cache are dropped on the way.
    std::erase_if(textures_, [](Cached& c) {
        if (c.source->RefCount() > 1) return false;
        if (c.texture) c.texture->Release();
        c.source->Release();
        return true;
    });
    Cached c{texture, texture->Version(), nullptr};
    // This reference keeps the source alive while cached; ForgetTextures or the sweep releases it.
    texture->AddRef();
    c.texture = MakeDeviceTexture(device_, texture);
    textures_.push_back(c);
    return c.texture;
}

// ---- viewport ----

RmViewport::RmViewport(RmDevice* device, RmFrame* camera, int x, int y, int width, int height)
    : device_(device), camera_(camera), x_(x), y_(y), width_(std::max(1, width)),
      height_(std::max(1, height)) {
    // Width and height are clamped to at least 1 in the initialiser, so Projection's aspect and
    // Transform's half sizes never divide by zero.
    if (device_) device_->AddRef();
    if (camera_) camera_->AddRef();
}
RmViewport::~RmViewport() {
    if (camera_) camera_->Release();
    if (device_) device_->Release();
}

// The view is the inverse of the camera frame's world matrix, or the identity when there is no
// camera.
D3DXMATRIX RmViewport::View() const {
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    if (camera_) {
        D3DXMATRIX w = camera_->World();
        D3DXMatrixInverse(&view, nullptr, &w);
    }
    return view;
}

// field_ is treated as the horizontal angle, clamped to [1e-4, 3.1] radians, and converted to a
// vertical one. Example: field 1.0 with aspect 2 gives 2·atan(tan(0.5)/2) ≈ 0.533. The far plane
// is forced just past the near plane so the two never coincide.
D3DXMATRIX RmViewport::Projection() const {
    const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    const float fovy = 2.0f * std::atan(std::tan(std::clamp(field_, 1e-4f, 3.1f) * 0.5f) / aspect);
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, fovy, aspect, front_, std::max(back_, front_ * 1.001f));
    return proj;
}

// Returns homogeneous screen coordinates: dividing x and y by w gives pixels, and y is flipped so
// +y is up. Example: the world origin seen from a camera at z = -5 gives c.x = 0, c.w = 5, so x/w
// = 100 in a 200-wide viewport.
D3DXVECTOR4 RmViewport::Transform(const Vec3& world) const {
    D3DXMATRIX vp = View() * Projection();
    D3DXVECTOR4 c;
    D3DXVec3Transform(&c, &world, &vp);
    const float hw = width_ * 0.5f, hh = height_ * 0.5f;
    return D3DXVECTOR4(c.x * hw + c.w * (hw + x_), -c.y * hh + c.w * (hh + y_), c.z, c.w);
}

// Undoes Transform: divides by w (0 is treated as 1), maps pixels back to normalised device
// coordinates, and keeps z as depth in [0,1]. It then unprojects through the inverse of
// view·projection, returning the origin if that inverse doesn't exist.
Vec3 RmViewport::InverseTransform(const D3DXVECTOR4& s) const {
    const float hw = width_ * 0.5f, hh = height_ * 0.5f;
    const float w = s.w != 0 ? s.w : 1.0f;
    const float px = s.x / w, py = s.y / w, pz = s.z / w;
    const float nx = (px - x_ - hw) / hw, ny = -(py - y_ - hh) / hh;
    D3DXMATRIX vp = View() * Projection(), inv;
    if (!D3DXMatrixInverse(&inv, nullptr, &vp)) return Vec3(0, 0, 0);
    Vec3 ndc(nx, ny, pz), out;
    D3DXVec3TransformCoord(&out, &ndc, &inv);
    return out;
}

// Unprojects the pixel at depth 0 and depth 1. The ray starts on the near plane and points toward
// the far one.
std::vector<RmPick> RmViewport::Pick(RmFrame* root, float x, float y) const {
    Vec3 nearP = InverseTransform(D3DXVECTOR4(x, y, 0, 1));
    Vec3 farP = InverseTransform(D3DXVECTOR4(x, y, 1, 1));
    return PickRay(root, nearP, farP - nearP);
}

namespace {

// decal is set only for decal items, and then mesh stays null and group stays -1.
struct DrawItem {
    D3DXMATRIX world;
    RmMesh* mesh = nullptr;
    int group = -1;
    RmTexture* decal = nullptr;
    float depth = 0; // view-space z of the group's centre (transparent ones are drawn far to near)
};

struct GfxVertex {
    float x, y, z, nx, ny, nz, u, v;
};
// The flags must match GfxVertex's layout: position, normal, then one texture-coordinate pair.
constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Color is packed as ARGB. scale affects only red, green and blue. Example: 0x800000FF gives (0,
// 0, 1) with alpha 128/255 ≈ 0.5.
D3DCOLORVALUE Colour(Color c, float scale = 1.0f) {
    return {((c >> 16) & 0xFF) / 255.0f * scale, ((c >> 8) & 0xFF) / 255.0f * scale,
            (c & 0xFF) / 255.0f * scale, (c >> 24) / 255.0f};
}

// Walks the frame tree depth-first. Ambient light colours are summed, and only the first
// non-ambient light found becomes the sun, whatever its type. Decals and mesh groups with alpha
// below 255 go to the blended list with a view-space depth; other non-empty groups go to the
// opaque list.
void Collect(RmFrame* frame, const D3DXMATRIX& view, std::vector<DrawItem>& opaque,
             std::vector<DrawItem>& blended, D3DCOLORVALUE& ambient, D3DLIGHT8& sun, bool& haveSun) {
    D3DXMATRIX world = frame->World();
    for (RmLight* l : frame->Lights()) {
        if (l->type == RmLight::Type::Ambient) {
            ambient.r += l->color.x;
            ambient.g += l->color.y;
            ambient.b += l->color.z;
        } else if (!haveSun) {
            haveSun = true;
            sun.Type = D3DLIGHT_DIRECTIONAL;
            sun.Diffuse = {l->color.x, l->color.y, l->color.z, 1};
            sun.Specular = sun.Diffuse;
            // The sun shines along the light's frame's world z axis, the matrix's third row.
            sun.Direction = Vec3(world._31, world._32, world._33);
        }
    }
    for (RmVisual* visual : frame->Visuals()) {
        DrawItem item;
        item.world = world;
        if (visual->VisualKind() == RmVisual::Kind::Decal) {
            item.decal = static_cast<RmTexture*>(visual);
            blended.push_back(item);
            D3DXVECTOR4 c;
            Vec3 o(world._41, world._42, world._43);
            D3DXVec3Transform(&c, &o, &view);
            blended.back().depth = c.z;
            continue;
        }
        auto* mesh = static_cast<RmMesh*>(visual);
        // Refreshes the boxes because a blended group's depth is taken at its box centre.
        mesh->UpdateBoxes();
        for (int g = 0; g < mesh->GroupCount(); ++g) {
            const RmMeshGroup& grp = *mesh->Group(g);
            if (grp.triangles.empty()) continue;
            item.mesh = mesh;
            item.group = g;
            if ((grp.color >> 24) < 255) {
                Vec3 centre = (grp.boxMin + grp.boxMax) * 0.5f;
                D3DXMATRIX wv = world * view;
                D3DXVECTOR4 c;
                D3DXVec3Transform(&c, &centre, &wv);
                item.depth = c.z;
                blended.push_back(item);
            } else {
                opaque.push_back(item);
            }
        }
    }
    for (RmFrame* child : frame->Children())
        Collect(child, view, opaque, blended, ambient, sun, haveSun);
}

// The states every group starts from: the scene's ambient light and sun, lit and depth-tested, the
// texture modulating the material's colour.
void SetSceneStates(Device* dev, const D3DCOLORVALUE& ambient, const D3DLIGHT8& sun, bool haveSun) {
    // Maps a float to 0..255 with rounding; summed ambient above 1 saturates. Example: 0.5 becomes
    // 128.
    auto byte = [](float v) { return static_cast<DWORD>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    dev->SetRenderState(D3DRS_AMBIENT,
                        0xFF000000u | byte(ambient.r) << 16 | byte(ambient.g) << 8 | byte(ambient.b));
    if (haveSun) dev->SetLight(0, &sun);
    dev->LightEnable(0, haveSun ? TRUE : FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Counter-clockwise triangles are culled, so faces must wind clockwise as seen from the
    // camera.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // With alpha testing enabled (only for textured groups and decals), fragments with alpha of
    // 127 or less are discarded.
    dev->SetRenderState(D3DRS_ALPHAREF, 127);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    dev->SetVertexShader(kVertexFvf);
}

// A lit group uses its colour as diffuse and ambient. An unlit group shows its colour as emissive
// but keeps its alpha in diffuse, so blending still sees it. Specular and emissive from the
// material apply only when lit.
void DrawGroup(Device* dev, RmDevice& rm, const DrawItem& item, bool blend, std::vector<GfxVertex>& verts) {
    const RmMeshGroup& g = *item.mesh->Group(item.group);
    dev->SetTransform(D3DTS_WORLD, &item.world);
    D3DMATERIAL8 mat{};
    const bool lit = (g.quality & kQualityLightMask) == kQualityLightOn;
    if (lit) {
        mat.Diffuse = mat.Ambient = Colour(g.color);
    } else {
        mat.Emissive = Colour(g.color);
        mat.Diffuse = D3DCOLORVALUE{0, 0, 0, mat.Emissive.a};
    }
    if (g.material && lit) {
        mat.Specular = {g.material->specular.x, g.material->specular.y, g.material->specular.z, 1};
        mat.Emissive = {g.material->emissive.x, g.material->emissive.y, g.material->emissive.z, 1};
        mat.Power = g.material->power;
    }
    dev->SetMaterial(&mat);
    dev->SetRenderState(D3DRS_SPECULARENABLE, g.material && lit ? TRUE : FALSE);
    // These are the numeric fill modes: 2 for wireframe, 3 for solid.
    dev->SetRenderState(D3DRS_FILLMODE, (g.quality & kQualityFillMask) == kQualityWireframe ? 2 : 3);
    Texture* tex = rm.DeviceTexture(g.texture);
    dev->SetTexture(0, tex);
    // Without a texture, colour and alpha come from the material alone through SELECTARG2, and
    // alpha testing is off.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, tex ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, tex ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, tex ? TRUE : FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    // Blended groups are depth-tested but don't write depth, so translucent groups behind one
    // another still show through.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, blend ? FALSE : TRUE);
    if (blend) {
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    // verts is reused across calls to avoid reallocating. The index data is passed to the device
    // as 16-bit indices.
    verts.resize(g.vertices.size());
    for (std::size_t i = 0; i < g.vertices.size(); ++i) {
        const RmVertex& v = g.vertices[i];
        verts[i] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.tu, v.tv};
    }
    dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(verts.size()),
                                static_cast<UINT>(g.triangles.size() / 3), g.triangles.data(), D3DFMT_INDEX16,
                                verts.data(), sizeof(GfxVertex));
}

// A decal is a square facing the camera, drawn unlit at its frame's origin.
void DrawDecal(Device* dev, RmDevice& rm, const RmFrame* camera, const DrawItem& item) {
    // Builds the quad in world space from the camera's right and up rows, scaled to half of decalW
    // and decalH. The world transform is therefore reset to identity, and the normal points back
    // toward the camera.
    RmTexture* t = item.decal;
    D3DXMATRIX camWorld = camera ? camera->World() : D3DXMATRIX();
    Vec3 right = Unit(Vec3(camWorld._11, camWorld._12, camWorld._13)) * (t->decalW * 0.5f);
    Vec3 up = Unit(Vec3(camWorld._21, camWorld._22, camWorld._23)) * (t->decalH * 0.5f);
    Vec3 back = Unit(Vec3(-camWorld._31, -camWorld._32, -camWorld._33));
    Vec3 o(item.world._41, item.world._42, item.world._43);
    Vec3 c[4] = {o - right + up, o + right + up, o + right - up, o - right - up};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GfxVertex q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = {c[k].x, c[k].y, c[k].z, back.x, back.y, back.z, uv[k][0], uv[k][1]};
    const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    dev->SetTransform(D3DTS_WORLD, &id);
    D3DMATERIAL8 mat{};
    // The white emissive material with black diffuse makes the texture show at its own colours
    // whatever the lights are.
    mat.Emissive = {1, 1, 1, 1};
    mat.Diffuse = {0, 0, 0, 1};
    dev->SetMaterial(&mat);
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Culling is turned off so the corner winding doesn't matter. It is restored after the draw
    // because later groups expect the CCW setting from SetSceneStates.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTexture(0, rm.DeviceTexture(t));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Decals are sorted with the blended items but only alpha-tested, so they write depth like
    // opaque geometry.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, q, sizeof(GfxVertex));
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

} // namespace

// Draws opaque items first with depth writes, then blended items far to near. The stable sort
// keeps traversal order among equal depths. drawn_ counts every item even when there is no
// graphics backend. Returns false only when there is no RmDevice.
bool RmViewport::Render(RmFrame* root) {
    if (!device_) return false;
    std::vector<DrawItem> opaque, blended;
    D3DCOLORVALUE ambient{0, 0, 0, 1};
    D3DLIGHT8 sun{};
    bool haveSun = false;
    const D3DXMATRIX view = View();
    if (root) Collect(root, view, opaque, blended, ambient, sun, haveSun);
    std::stable_sort(blended.begin(), blended.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    device_->drawn_ = static_cast<int>(opaque.size() + blended.size());
    Device* dev = device_->Gfx();
    if (!dev) return true; // the null backend draws nothing

    D3DVIEWPORT8 vp;
    // The viewport origin is clamped to 0 because the device's fields are unsigned.
    vp.X = static_cast<DWORD>(std::max(0, x_));
    vp.Y = static_cast<DWORD>(std::max(0, y_));
    vp.Width = static_cast<DWORD>(width_);
    vp.Height = static_cast<DWORD>(height_);
    dev->SetViewport(&vp);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background_, 1.0f, 0);
    dev->BeginScene();
    const D3DXMATRIX proj = Projection();
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    SetSceneStates(dev, ambient, sun, haveSun);

    std::vector<GfxVertex> verts;
    for (const DrawItem& item : opaque)
        DrawGroup(dev, *device_, item, false, verts);
    for (const DrawItem& item : blended) {
        if (item.decal)
            DrawDecal(dev, *device_, camera_, item);
        else
            DrawGroup(dev, *device_, item, true, verts);
    }
    // Clears the texture and the blend states a blended group may have left, so the next scene
    // starts from defaults.
    dev->SetTexture(0, nullptr);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->EndScene();
    return true;
}

} // namespace platform::rm
