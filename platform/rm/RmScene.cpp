/*
 * Implements the CPU side of the retained-mode scene: reference counting, texture colour-key
 * versions, mesh groups with fan triangulation, the mesh builder's normals and meshes, and the
 * frame tree's transforms. Objects hold each other through AddRef and Release, and Hold swaps a
 * group's held material or texture. A frame's placement is stored as rotation rows and a position
 * in its parent's axes. World multiplies these up the parent chain, and every Set or Get relative
 * to another frame converts through that frame's world matrix and the inverse of the parent's. The
 * builder is filled with vertices and faces before GenerateNormals and CreateMesh.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Memory.h"
#include "platform/rm/Rm.h"

namespace platform::rm {

// Destroys the object when the count reaches zero; the returned count is read from a local, not
// from the freed object.
unsigned RmObject::Release() {
    unsigned left = --refs_;
    if (left == 0) delete this;
    return left;
}

namespace {

// AddRef comes before Release, so setting the slot to the object it already holds never drops its
// count to zero in between.
template <class T> void Hold(T*& slot, T* object) {
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    Vec3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const Vec3& v) {
    return std::sqrt(Dot(v, v));
}
Vec3 Unit(const Vec3& v) {
    float l = Length(v);
    // Vectors shorter than 1e-20 become zero rather than huge or NaN; callers test for a zero
    // length to choose a fallback.
    return l > 1e-20f ? v * (1.0f / l) : Vec3(0, 0, 0);
}

} // namespace

// ---- textures ----

void RmTexture::SetDecalTransparency(bool on) {
    // The version only grows on a real change, so a renderer uploads again only when the drawn
    // texels differ.
    if (on != transparent_) ++version_;
    transparent_ = on;
}
void RmTexture::SetDecalTransparentColor(Color argb) {
    // Only the RGB part is compared, since the key applied in Texels ignores alpha: going from
    // 0x0000FF00 to 0xFF00FF00 keeps the version.
    if ((argb & 0xFFFFFFu) != (key_ & 0xFFFFFFu)) ++version_;
    key_ = argb;
}
Image RmTexture::Texels() const {
    // The pixels as block copies: a vector's copy goes through the sanitizers' memmove, a byte at a time.
    auto copy = [](const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to) {
        to.clear();
        ResizeLarge(to, from.size());
        if (!from.empty()) std::memcpy(to.data(), from.data(), from.size());
    };
    Image out;
    out.width = image_->width;
    out.height = image_->height;
    copy(image_->bgra, out.bgra);
    out.hasAlpha = image_->hasAlpha;
    out.palette = image_->palette;
    copy(image_->indices, out.indices);
    out.sourceBitsPerPixel = image_->sourceBitsPerPixel;
    // The key is applied to the copy, so the shared source image stays unchanged.
    if (transparent_) ApplyColourKey(out, key_ & 0xFFFFFFu);
    return out;
}

// ---- meshes ----

RmMesh::~RmMesh() {
    // Each group holds one reference to its material and one to its texture, both taken by Hold.
    for (RmMeshGroup& g : groups_) {
        if (g.material) g.material->Release();
        if (g.texture) g.texture->Release();
    }
}

RmMeshGroup* RmMesh::G(int group) {
    return group >= 0 && group < static_cast<int>(groups_.size()) ? &groups_[group] : nullptr;
}
const RmMeshGroup* RmMesh::Group(int group) const {
    return group >= 0 && group < static_cast<int>(groups_.size()) ? &groups_[group] : nullptr;
}

int RmMesh::AddGroup(unsigned vertexCount, unsigned faceCount, unsigned verticesPerFace,
                     const unsigned* data) {
    // The 65535 limit lets every vertex index fit the 16-bit triangle list built below.
    if (vertexCount > 65535 || (faceCount && !data)) return -1;
    RmMeshGroup g;
    g.vertices.resize(vertexCount);
    std::size_t at = 0;
    // faceCount bounds how many faces are read; with counted faces, a count of 0 can end the list
    // earlier.
    for (unsigned f = 0; f < faceCount; ++f) {
        unsigned n = verticesPerFace;
        if (n == 0) {
            n = data[at++];
            if (n == 0) break;
        }
        // Returning -1 discards the half-built group, so groups_ never gains an unusable entry.
        if (n < 3) return -1;
        RmFace face{static_cast<std::uint32_t>(g.indices.size()), n};
        for (unsigned k = 0; k < n; ++k) {
            unsigned v = data[at++];
            if (v >= vertexCount) return -1;
            g.indices.push_back(v);
        }
        // A face of n corners becomes n - 2 triangles fanned from its first corner. Data {4,
        // 0,1,2,3, 0} gives (0,1,2) and (0,2,3), and triangleFace maps both to face 0.
        for (unsigned k = 1; k + 1 < n; ++k) {
            g.triangles.push_back(static_cast<std::uint16_t>(g.indices[face.first]));
            g.triangles.push_back(static_cast<std::uint16_t>(g.indices[face.first + k]));
            g.triangles.push_back(static_cast<std::uint16_t>(g.indices[face.first + k + 1]));
            g.triangleFace.push_back(static_cast<int>(g.faces.size()));
        }
        g.faces.push_back(face);
    }
    groups_.push_back(std::move(g));
    return static_cast<int>(groups_.size()) - 1;
}

bool RmMesh::SetVertices(int group, unsigned first, unsigned count, const RmVertex* vertices) {
    RmMeshGroup* g = G(group);
    // Checked as count > size - first rather than first + count > size, so a huge count cannot
    // wrap. With size 10, first 8 and count 3 the call fails, since 3 > 2.
    if (!g || first > g->vertices.size() || count > g->vertices.size() - first) return false;
    std::copy(vertices, vertices + count, g->vertices.begin() + first);
    // Invalidated so UpdateBoxes recomputes the box from the new positions.
    g->boxValid = false;
    return true;
}

bool RmMesh::GetVertices(int group, unsigned first, unsigned count, RmVertex* out) const {
    const RmMeshGroup* g = Group(group);
    if (!g || first > g->vertices.size() || count > g->vertices.size() - first) return false;
    std::copy(g->vertices.begin() + first, g->vertices.begin() + first + count, out);
    return true;
}

void RmMesh::SetGroupColor(int group, Color argb) {
    if (RmMeshGroup* g = G(group)) g->color = argb;
}
void RmMesh::SetGroupColorRGB(int group, float r, float g, float b) {
    // Each channel is clamped to 0..1 and rounded: 0.5 gives 127.5 + 0.5 = 128, so (0.5, 0, 0)
    // becomes 0xFF800000.
    auto byte = [](float v) { return static_cast<Color>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SetGroupColor(group, 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b));
}
Color RmMesh::GetGroupColor(int group) const {
    const RmMeshGroup* g = Group(group);
    return g ? g->color : 0;
}
void RmMesh::SetGroupMaterial(int group, RmMaterial* material) {
    if (RmMeshGroup* g = G(group)) Hold(g->material, material);
}
RmMaterial* RmMesh::GetGroupMaterial(int group) const {
    const RmMeshGroup* g = Group(group);
    return g ? g->material : nullptr;
}
void RmMesh::SetGroupTexture(int group, RmTexture* texture) {
    if (RmMeshGroup* g = G(group)) Hold(g->texture, texture);
}
RmTexture* RmMesh::GetGroupTexture(int group) const {
    const RmMeshGroup* g = Group(group);
    return g ? g->texture : nullptr;
}
void RmMesh::SetGroupQuality(int group, std::uint32_t quality) {
    if (RmMeshGroup* g = G(group)) g->quality = quality;
}
void RmMesh::SetGroupMapping(int group, std::uint32_t mapping) {
    if (RmMeshGroup* g = G(group)) g->mapping = mapping;
}
void RmMesh::Scale(float sx, float sy, float sz) {
    for (RmMeshGroup& g : groups_) {
        for (RmVertex& v : g.vertices) {
            v.position = Vec3(v.position.x * sx, v.position.y * sy, v.position.z * sz);
            // Normals transform by the inverse scale; a zero scale leaves them as they are.
            Vec3 n(sx ? v.normal.x / sx : v.normal.x, sy ? v.normal.y / sy : v.normal.y,
                   sz ? v.normal.z / sz : v.normal.z);
            // Renormalised because dividing by the scale changes the length: scaling x by 2 turns
            // the unit normal (0.71, 0.71, 0) into (0.35, 0.71, 0) before this line.
            v.normal = Unit(n);
        }
        // The positions moved, so the box must be recomputed.
        g.boxValid = false;
    }
}

// ---- mesh builder ----

unsigned RmMeshBuilder::AddVertex(const Vec3& v) {
    vertices_.push_back(v);
    return static_cast<unsigned>(vertices_.size() - 1);
}

void RmMeshBuilder::AddFaces(const unsigned* data) {
    for (std::size_t at = 0;;) {
        // The list must end with a 0 count; reading goes on until it finds one.
        unsigned n = data[at++];
        if (n == 0) break;
        Face f;
        for (unsigned k = 0; k < n; ++k) {
            unsigned v = data[at++];
            // Corners past the vertex count are dropped, and the face is kept only if at least
            // three valid corners remain.
            if (v < vertices_.size()) f.corners.push_back(v);
        }
        if (f.corners.size() >= 3) faces_.push_back(std::move(f));
    }
}

void RmMeshBuilder::Scale(float sx, float sy, float sz) {
    for (Vec3& v : vertices_)
        v = Vec3(v.x * sx, v.y * sy, v.z * sz);
}

void RmMeshBuilder::GenerateNormals(float crease) {
    std::vector<Vec3> faceNormal(faces_.size());
    for (std::size_t f = 0; f < faces_.size(); ++f) {
        const auto& c = faces_[f].corners;
        Vec3 n(0, 0, 0);
        // Newell's normal, for non-planar faces too; left-handed: clockwise corners face the viewer.
        for (std::size_t k = 0; k < c.size(); ++k) {
            const Vec3& a = vertices_[c[k]];
            const Vec3& b = vertices_[c[(k + 1) % c.size()]];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        faceNormal[f] = Unit(n);
    }
    // Lists, for each vertex, the faces that use it, so each corner can find its neighbouring
    // faces.
    std::vector<std::vector<int>> facesAt(vertices_.size());
    for (std::size_t f = 0; f < faces_.size(); ++f)
        for (unsigned v : faces_[f].corners)
            facesAt[v].push_back(static_cast<int>(f));
    // With crease π/4 the cosine is about 0.71. Cube faces meet at 90°, have a dot of 0 and stay
    // flat; faces 30° apart have a dot of 0.87 and are averaged.
    const float cosCrease = std::cos(crease);
    normals_.clear();
    for (std::size_t f = 0; f < faces_.size(); ++f) {
        faces_[f].normals.clear();
        for (unsigned v : faces_[f].corners) {
            Vec3 sum(0, 0, 0);
            // Only faces within the crease angle of this face contribute, so a vertex on a sharp
            // edge gets a different normal in each face.
            for (int g : facesAt[v])
                if (Dot(faceNormal[f], faceNormal[g]) >= cosCrease) sum = sum + faceNormal[g];
            Vec3 n = Unit(sum);
            // A zero sum falls back to the face normal, which is itself zero for a degenerate
            // face.
            if (Length(n) == 0) n = faceNormal[f];
            // Each corner of each face gets its own entry, so normals_ ends with one normal per
            // corner.
            normals_.push_back(n);
            faces_[f].normals.push_back(static_cast<unsigned>(normals_.size() - 1));
        }
    }
}

void RmMeshBuilder::SetColorRGB(float r, float g, float b) {
    auto byte = [](float v) { return static_cast<Color>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SetColor(0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b));
}
void RmMeshBuilder::SetColor(Color argb) {
    // Only the faces present now are coloured; faces added later keep the default white.
    for (Face& f : faces_)
        f.color = argb;
}

RmMesh* RmMeshBuilder::CreateMesh() const {
    RmMesh* mesh = new RmMesh;
    std::vector<Color> colours;
    // Collects the distinct colours in first-seen order, one group each.
    for (const Face& f : faces_)
        if (std::find(colours.begin(), colours.end(), f.color) == colours.end()) colours.push_back(f.color);
    for (Color c : colours) {
        std::vector<RmVertex> verts;
        std::vector<unsigned> data;
        unsigned faceCount = 0;
        for (const Face& f : faces_) {
            if (f.color != c) continue;
            data.push_back(static_cast<unsigned>(f.corners.size()));
            // Each corner becomes its own vertex, so the per-corner normals from GenerateNormals
            // are kept even where faces share a position.
            for (std::size_t k = 0; k < f.corners.size(); ++k) {
                RmVertex v;
                v.position = vertices_[f.corners[k]];
                // Faces added after GenerateNormals have no normals and get zero ones.
                v.normal = k < f.normals.size() ? normals_[f.normals[k]] : Vec3(0, 0, 0);
                data.push_back(static_cast<unsigned>(verts.size()));
                verts.push_back(v);
            }
            ++faceCount;
        }
        data.push_back(0);
        int g = mesh->AddGroup(static_cast<unsigned>(verts.size()), faceCount, 0, data.data());
        // A colour whose group AddGroup rejects, for example one with more than 65535 corners, is
        // left out of the mesh.
        if (g < 0) continue;
        mesh->SetVertices(g, 0, static_cast<unsigned>(verts.size()), verts.data());
        mesh->SetGroupColor(g, c);
        // Each group takes its own reference to the builder's material through Hold.
        mesh->SetGroupMaterial(g, material_);
        mesh->SetGroupQuality(g, quality_);
    }
    // The caller owns the mesh, which starts with a count of 1.
    return mesh;
}

// ---- frames ----

RmFrame::RmFrame(RmFrame* parent) {
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
        // The extra reference belongs to the parent, so a new child starts with a count of 2: one
        // for the caller and one for the tree.
        AddRef();
    }
}

RmFrame::~RmFrame() {
    for (RmFrame* c : children_) {
        // Children are detached before they are released. Any child the caller still holds becomes
        // a root, and its local placement is then read as world.
        c->parent_ = nullptr;
        c->Release();
    }
    for (RmVisual* v : visuals_)
        v->Release();
    for (RmLight* l : lights_)
        l->Release();
}

bool RmFrame::AddChild(RmFrame* child) {
    if (!child || child == this) return false;
    // Walking up from this frame stops an ancestor from becoming its own descendant.
    for (const RmFrame* p = this; p; p = p->parent_)
        if (p == child) return false; // no cycles
    // The world matrix is taken before the move so the placement can be restored under the new
    // parent.
    D3DXMATRIX world = child->World();
    // Referenced before DeleteChild releases the old parent's reference, so the child cannot be
    // destroyed mid-move, even when it moves within the same parent.
    child->AddRef();
    if (child->parent_) child->parent_->DeleteChild(child);
    child->parent_ = this;
    children_.push_back(child);
    // Keep the world placement.
    Vec3 pos(world._41, world._42, world._43);
    D3DXMATRIX inv;
    D3DXMATRIX parentWorld = World();
    // If the new parent's world cannot be inverted, the child keeps its old local values.
    if (D3DXMatrixInverse(&inv, nullptr, &parentWorld)) {
        // The child's old world rows times the new parent's inverse give its new local position
        // and axes.
        D3DXVec3TransformCoord(&child->position_, &pos, &inv);
        for (int k = 0; k < 3; ++k) {
            Vec3 a(world.m[k][0], world.m[k][1], world.m[k][2]);
            D3DXVec3TransformNormal(&child->axis_[k], &a, &inv);
        }
    }
    return true;
}

bool RmFrame::DeleteChild(RmFrame* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    children_.erase(it);
    child->parent_ = nullptr;
    child->Release();
    return true;
}

bool RmFrame::AddVisual(RmVisual* visual) {
    if (!visual) return false;
    visual->AddRef();
    visuals_.push_back(visual);
    return true;
}
bool RmFrame::DeleteVisual(RmVisual* visual) {
    auto it = std::find(visuals_.begin(), visuals_.end(), visual);
    if (it == visuals_.end()) return false;
    visuals_.erase(it);
    visual->Release();
    return true;
}
bool RmFrame::AddLight(RmLight* light) {
    if (!light) return false;
    light->AddRef();
    lights_.push_back(light);
    return true;
}

D3DXMATRIX RmFrame::World() const {
    D3DXMATRIX local(axis_[0].x, axis_[0].y, axis_[0].z, 0, axis_[1].x, axis_[1].y, axis_[1].z, 0, axis_[2].x,
                     axis_[2].y, axis_[2].z, 0, position_.x, position_.y, position_.z, 1);
    // With row vectors the local matrix applies first, then each parent's. A parent at (0,0,5)
    // with a child at (1,0,0) and unrotated axes puts the child at (1,0,5).
    if (!parent_) return local;
    return local * parent_->World();
}

D3DXMATRIX RmFrame::RelativeTo(const RmFrame* reference) const {
    D3DXMATRIX w = World();
    if (!reference) return w;
    D3DXMATRIX refWorld = reference->World(), inv;
    // A reference whose world cannot be inverted falls back to the plain world matrix.
    if (!D3DXMatrixInverse(&inv, nullptr, &refWorld)) return w;
    return w * inv;
}

namespace {
// The reference's matrix, or the parent's when no reference is given.
D3DXMATRIX ReferenceWorld(const RmFrame* self, const RmFrame* reference) {
    // A root frame given no reference uses the identity, so its values are world values.
    const RmFrame* r = reference ? reference : self->Parent();
    if (!r) {
        D3DXMATRIX id;
        D3DXMatrixIdentity(&id);
        return id;
    }
    return r->World();
}
D3DXMATRIX ParentInverse(const RmFrame* self) {
    D3DXMATRIX out;
    D3DXMatrixIdentity(&out);
    if (self->Parent()) {
        D3DXMATRIX pw = self->Parent()->World();
        D3DXMatrixInverse(&out, nullptr, &pw);
    }
    return out;
}
} // namespace

void RmFrame::SetPosition(const RmFrame* reference, const Vec3& position) {
    // The position goes from the reference's space to world, then into the parent's space. With
    // the reference at (10,0,0), the parent at the origin and position (1,0,0), position_ becomes
    // (11,0,0).
    D3DXMATRIX ref = ReferenceWorld(this, reference);
    Vec3 world, local;
    D3DXVec3TransformCoord(&world, &position, &ref);
    D3DXMATRIX inv = ParentInverse(this);
    D3DXVec3TransformCoord(&local, &world, &inv);
    position_ = local;
}

Vec3 RmFrame::GetPosition(const RmFrame* reference) const {
    D3DXMATRIX m = RelativeTo(reference);
    return Vec3(m._41, m._42, m._43);
}

void RmFrame::SetOrientation(const RmFrame* reference, const Vec3& dirIn, const Vec3& upIn) {
    D3DXMATRIX ref = ReferenceWorld(this, reference);
    D3DXMATRIX inv = ParentInverse(this);
    // Transforms directions only, so translations are ignored.
    auto toParent = [&](const Vec3& v) {
        Vec3 w, p;
        D3DXVec3TransformNormal(&w, &v, &ref);
        D3DXVec3TransformNormal(&p, &w, &inv);
        return p;
    };
    Vec3 z = Unit(toParent(dirIn));
    if (Length(z) == 0) z = Unit(axis_[2]);
    if (Length(z) == 0) z = Vec3(0, 0, 1);
    Vec3 up = toParent(upIn);
    // Removes up's component along z: dir (0,0,1) with up (0,1,1) gives y = (0,1,0).
    Vec3 y = up - z * Dot(up, z);
    if (Length(y) < 1e-6f * std::max(1.0f, Length(up))) {
        // Parallel or zero up: take the axis least aligned with z.
        Vec3 alt = std::fabs(z.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        y = alt - z * Dot(alt, z);
    }
    y = Unit(y);
    axis_[2] = z;
    axis_[1] = y;
    // x is y × z: for y (0,1,0) and z (0,0,1) this gives (1,0,0), the unrotated axes.
    axis_[0] = Cross(y, z);
}

void RmFrame::GetOrientation(const RmFrame* reference, Vec3& dir, Vec3& up) const {
    D3DXMATRIX m = RelativeTo(reference);
    // The third and second rows of the relative matrix are the z and y axes, returned normalised.
    dir = Unit(Vec3(m._31, m._32, m._33));
    up = Unit(Vec3(m._21, m._22, m._23));
}

void RmFrame::LookAt(const RmFrame* target, const RmFrame* reference) {
    if (!target) return;
    // Both positions are in world. A target at the same place gives a zero direction, and
    // SetOrientation then keeps the present z.
    Vec3 from = GetPosition(nullptr), to = target->GetPosition(nullptr);
    D3DXMATRIX ref = ReferenceWorld(this, reference);
    // The reference's y row in world; with no reference and no parent this is (0,1,0).
    Vec3 up(ref._21, ref._22, ref._23);
    // SetOrientation(nullptr, ...) is relative to the parent: express the world vectors there.
    D3DXMATRIX inv = ParentInverse(this);
    Vec3 d, u, wd = to - from;
    D3DXVec3TransformNormal(&d, &wd, &inv);
    D3DXVec3TransformNormal(&u, &up, &inv);
    SetOrientation(nullptr, d, u);
}

RmTexture* LoadTexture(const std::string& windowsPath, std::string* error, const ImageLimit& limit) {
    Image image;
    // On failure the error comes from LoadImageFile and no texture is made; on success the caller
    // holds the only reference.
    if (!LoadImageFile(windowsPath, image, error, limit)) return nullptr;
    return new RmTexture(std::move(image));
}

} // namespace platform::rm
