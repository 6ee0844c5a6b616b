/*
 * Implements a reference-counted scene-graph node that lists child frames and meshes and builds
 * its world matrix from a local position, direction and up basis multiplied by its parent's cached
 * world matrix. Each render pass sets this node's world transform, draws its meshes and then
 * recurses into the children. RenderOpaque recomputes the matrix only when the cached flag is
 * clear, and RenderTransparent reuses it and then clears the flag, so the opaque pass must run
 * before the transparent one in each frame.
 */
#include "engine/DXFrame.h"

#include "engine/DX.h"
#include "engine/DXMesh.h"
#include "engine/VecOps.h"

#include <algorithm>
#include <cassert>

using namespace platform;
using namespace eng;

namespace {
// Constructed minus destroyed frames, as reported by LiveFrames.
int liveFrames = 0;

template <class T>
void RemoveFirst(std::vector<T*>& list, T* item) {
    // Removes only the first match, and does nothing when the item is absent; the removed item is
    // neither released nor detached.
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
} // namespace

int CDXFrame::LiveFrames() { return liveFrames; }

CDXFrame::CDXFrame() {
    D3DXMatrixIdentity(&world_);
    ++liveFrames;
}

// Destroying empties both lists without releasing their members; the owner detaches first.
CDXFrame::~CDXFrame() { --liveFrames; }

// The frame deletes itself when the count reaches zero; the returned local copy stays valid after
// the deletion.
int CDXFrame::Release() {
    int r = --refs_;
    if (r == 0) delete this;
    return r;
}

void CDXFrame::AddMesh(CDXMesh* mesh) {
    assert(mesh != nullptr && "mesh!= NULL");
    if (mesh) meshes_.push_back(mesh);
}
void CDXFrame::DeleteMesh(CDXMesh* mesh) { RemoveFirst(meshes_, mesh); }
void CDXFrame::AddChild(CDXFrame* child) {
    if (!child) return;
    children_.push_back(child);
    child->parent_ = this;
}
void CDXFrame::DeleteChild(CDXFrame* child) { RemoveFirst(children_, child); }

void CDXFrame::SetPosition(CDXFrame* reference, float x, float y, float z) {
    Vector3 p{x, y, z};
    // For a reference other than the parent, each ancestor's position from the parent up to, but
    // not including, the reference is subtracted. For example, a parent at (1,0,0) with the
    // grandparent as reference turns (5,5,5) into (4,5,5). Ancestor rotations are not undone.
    if (reference != parent_)
        for (const CDXFrame* f = parent_; f && f != reference; f = f->parent_) p = p - f->position;
    position = p;
}

void CDXFrame::GetPosition(CDXFrame* reference, Vector3* out) const {
    Vector3 p = position;
    for (const CDXFrame* f = parent_; f && f != reference; f = f->parent_) p = p + f->position;
    *out = p;
}

void CDXFrame::SetOrientation(CDXFrame* reference, float dx, float dy, float dz, float ux, float uy, float uz) {
    // Any reference other than the parent is silently ignored, both here and in GetOrientation.
    if (reference != parent_) return;
    direction = {dx, dy, dz};
    up = {ux, uy, uz};
}

void CDXFrame::GetOrientation(CDXFrame* reference, Vector3* dir, Vector3* u) const {
    if (reference != parent_) return;
    *dir = direction;
    *u = up;
}

D3DXMATRIX CDXFrame::LocalMatrix() const {
    // Uses a row-vector layout: right = up × direction, then up, direction and translation. The
    // result is a rigid transform only when direction and up are unit length and perpendicular.
    Vector3 r = Cross(up, direction);
    D3DXMATRIX m;
    m._11 = r.x, m._12 = r.y, m._13 = r.z, m._14 = 0;
    m._21 = up.x, m._22 = up.y, m._23 = up.z, m._24 = 0;
    m._31 = direction.x, m._32 = direction.y, m._33 = direction.z, m._34 = 0;
    m._41 = position.x, m._42 = position.y, m._43 = position.z, m._44 = 1;
    return m;
}

void CDXFrame::ComputeWorldMatrix() {
    D3DXMATRIX local = LocalMatrix();
    // Reads the parent's cached world_, so a parent must be computed before its children, as the
    // recursive passes do.
    if (parent_) D3DXMatrixMultiply(&world_, &local, &parent_->world_);
    else world_ = local;
}

void CDXFrame::RenderOpaque() {
    Device* dev = Renderer.Device();
    if (dev) dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (!worldValid_) {
        ComputeWorldMatrix();
        worldValid_ = 1;
    }
    if (dev) dev->SetTransform(D3DTS_WORLD, &world_);
    for (CDXMesh* m : meshes_) m->DrawOpaqueGroups();
    for (CDXFrame* c : children_) c->RenderOpaque();
}

void CDXFrame::RenderTransparent() {
    Device* dev = Renderer.Device();
    if (dev) dev->SetTransform(D3DTS_WORLD, &world_);
    for (CDXMesh* m : meshes_) m->DrawTransparentGroups();
    for (CDXFrame* c : children_) c->RenderTransparent();
    // Makes the next opaque pass recompute the matrix.
    worldValid_ = 0;
}

void CDXFrame::RenderSilhouette() {
    ComputeWorldMatrix();
    worldValid_ = 1;
    if (Device* dev = Renderer.Device()) dev->SetTransform(D3DTS_WORLD, &world_);
    for (CDXMesh* m : meshes_) m->DrawSilhouette();
    for (CDXFrame* c : children_) c->RenderSilhouette();
}

void CDXFrame::DrawMeshes() {
    for (CDXMesh* m : meshes_) m->DrawAllGroups();
}

void CDXFrame::BuildSilhouetteBuffers() {
    for (CDXMesh* m : meshes_) m->BuildSilhouetteBuffers();
    for (CDXFrame* c : children_) c->BuildSilhouetteBuffers();
}
void CDXFrame::MergeMeshGroups() {
    for (CDXMesh* m : meshes_) m->MergeGroups();
    for (CDXFrame* c : children_) c->MergeMeshGroups();
}
void CDXFrame::MergeFlaggedMeshGroups(SimModel* model) {
    for (CDXMesh* m : meshes_) m->MergeFlaggedGroups(model);
    for (CDXFrame* c : children_) c->MergeFlaggedMeshGroups(model);
}

void CDXFrame::Pick(float& nearest, float x, float y) {
    ComputeWorldMatrix();
    const RenderRect& rc = RenderViewRect;
    const D3DXMATRIX& P = Renderer.projectionMatrix;
    // Guards the divisions below against a zero viewport size or a zero projection scale.
    if (rc.width <= 0 || rc.height <= 0 || P._11 == 0 || P._22 == 0) return;
    // Converts the pixel to a view-space slope; the centre pixel gives vx = vy = 0, which is a ray
    // straight along view z.
    float vx = (2.0f * x / rc.width - 1.0f) / P._11;
    float vy = -(2.0f * y / rc.height - 1.0f) / P._22;
    D3DXMATRIX wv, q;
    D3DXMatrixMultiply(&wv, &world_, &Renderer.viewMatrix);
    // Inverting world×view moves the ray into model space: the inverse's translation row is the
    // camera position, and (vx, vy, 1) passed through its 3×3 part is the direction.
    if (!D3DXMatrixInverse(&q, nullptr, &wv)) return;
    Vector3 dir{vx * q._11 + vy * q._21 + q._31, vx * q._12 + vy * q._22 + q._32, vx * q._13 + vy * q._23 + q._33};
    Vector3 origin{q._41, q._42, q._43};
    for (CDXMesh* m : meshes_) m->Pick(nearest, origin, dir);
    for (CDXFrame* c : children_) c->Pick(nearest, x, y);
}
