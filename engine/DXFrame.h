#pragma once
// A node of the engine's scene graph: position and orientation relative to its parent, a cached world
// matrix, child frames and meshes (listed, not owned), reference counted.
#include "geometry/Trans.h"
#include "platform/gfx/D3DX.h"

#include <vector>

class CDXMesh;
struct SimModel;

class CDXFrame {
  public:
    CDXFrame();
    virtual ~CDXFrame();
    CDXFrame(const CDXFrame&) = delete;
    CDXFrame& operator=(const CDXFrame&) = delete;

    int AddRef() { return ++refs_; }
    int Release();
    int RefCount() const { return refs_; }

    void AddMesh(CDXMesh* mesh);
    void DeleteMesh(CDXMesh* mesh);
    void AddChild(CDXFrame* child); // used by CDX::CreateFrame
    void DeleteChild(CDXFrame* child);
    void GetParent(CDXFrame** out) const { *out = parent_; }
    CDXFrame* Parent() const { return parent_; }

    void SetPosition(CDXFrame* reference, float x, float y, float z);
    void GetPosition(CDXFrame* reference, Vector3* out) const;
    void SetOrientation(CDXFrame* reference, float dx, float dy, float dz, float ux, float uy, float uz);
    void GetOrientation(CDXFrame* reference, Vector3* direction, Vector3* up) const;

    void RenderOpaque();
    void RenderTransparent();
    void RenderSilhouette();
    void DrawMeshes();
    void BuildSilhouetteBuffers();
    void MergeMeshGroups();
    void MergeFlaggedMeshGroups(SimModel* model);
    void Pick(float& nearest, float x, float y);

    // local x parent's cached world matrix (local alone for a root)
    void ComputeWorldMatrix();
    platform::D3DXMATRIX LocalMatrix() const;
    const platform::D3DXMATRIX& WorldMatrix() const { return world_; }
    bool WorldMatrixValid() const { return worldValid_ != 0; }

    const std::vector<CDXFrame*>& Children() const { return children_; }
    const std::vector<CDXMesh*>& Meshes() const { return meshes_; }
    Vector3 position{0, 0, 0};
    Vector3 direction{0, 0, 1};
    Vector3 up{0, 1, 0};

    static int LiveFrames();

  private:
    int worldValid_ = 0;
    platform::D3DXMATRIX world_{};
    std::vector<CDXFrame*> children_;
    std::vector<CDXMesh*> meshes_;
    CDXFrame* parent_ = nullptr;
    int refs_ = 1;
};
