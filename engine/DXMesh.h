#pragma once
// Meshes and their groups: runs of triangles sharing material, texture and vertex format, each with its
// own vertex and 16-bit index buffer (managed pool) and a system copy for partial re-uploads; merging of
// groups with equal state; the merged position-only silhouette the shadow draws.
#include "engine/MeshLogic.h"
#include "platform/gfx/Device.h"

#include <cstdint>
#include <vector>

class CDXMesh;
struct SimModel;

constexpr int FVF_MESH = 274;    // XYZ | NORMAL | TEX1, 32 bytes
constexpr int FVF_POSITION = 2;  // XYZ, 12 bytes

class CDXMeshGroup {
  public:
    CDXMeshGroup(unsigned vertexCount, unsigned triangleCount, std::vector<std::uint16_t> indices, CDXMesh* mesh,
                 const std::uint8_t* flags);
    virtual ~CDXMeshGroup();
    CDXMeshGroup(const CDXMeshGroup&) = delete;
    CDXMeshGroup& operator=(const CDXMeshGroup&) = delete;

    void SetVertices(unsigned start, unsigned count, const void* data);
    void SetPositions(unsigned start, unsigned count, const void* data);
    void Upload(unsigned start, unsigned count);
    void Scale(float x, float y, float z);
    void SetColor(float r, float g, float b, float a);
    void SetColorValue(platform::D3DCOLOR colour);
    void DrawOpaque();
    void DrawWithAlpha(float alpha, float colour);
    void DrawSimple();
    void AppendSilhouette(int& vertexCursor, int& indexCursor);
    void Pick(float& nearest, const Vector3& origin, const Vector3& direction) const;
    int Stride() const { return vertexFormat == FVF_POSITION ? 12 : 32; }
    Vector3 Position(unsigned vertex) const;
    GroupMergeKey MergeKey() const;
    void CreateBuffers(); // (re)creates both device buffers from the system copies
    void ReleaseBuffers();

    int kind = 0;
    int silVertexCount = 0;
    int silIndexCount = 0;
    std::vector<int> remap;
    int silBaseVertex = -1;
    int silBaseIndex = -1;
    std::vector<std::uint8_t> flags;
    bool hasFlags = false;
    CDXMesh* mesh = nullptr;
    platform::D3DMATERIAL8 material{};
    float shininess = 0;
    platform::D3DMATERIAL8 silMaterial{};
    platform::Texture* texture = nullptr; // not owned
    platform::RefPtr<platform::VertexBuffer> vertexBuffer;
    platform::RefPtr<platform::IndexBuffer> indexBuffer;
    std::vector<std::uint8_t> vertexData;
    std::vector<std::uint16_t> indexData;
    unsigned vertexCount = 0;
    unsigned triangleCount = 0;
    int vertexFormat = 0;
    int wrap = 0;
    int anisotropy = 0;
    int index = 0;

  private:
    void EnsureVertexBuffer(int format);
    void Draw();
};

class CDXMesh {
  public:
    CDXMesh();
    virtual ~CDXMesh();
    CDXMesh(const CDXMesh&) = delete;
    CDXMesh& operator=(const CDXMesh&) = delete;

    int AddRef() { return ++refs_; }
    int Release();
    int RefCount() const { return refs_; }

    // False (nothing added) for a malformed face list or more than 65536 vertices.
    bool AddGroup(unsigned vertexCount, int faceCount, int cornersPerFace, const int* faceData, int faceDataLength,
                  int* outIndex, const std::uint8_t* triangleFlags);
    void SetGroupVertices(int group, unsigned start, unsigned count, const void* data);
    void SetGroupColor(int group, float r, float g, float b, float a);
    void SetGroupShininess(int group, float power);
    void SetGroupTexture(int group, platform::Texture* texture, int anisotropy);
    void SetGroupWrap(int group, int wrap);
    void SetGroupKind(int group, int kind);
    void SetKind(int kind) { kind_ = kind; }
    int Kind() const { return kind_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float Opacity() const { return opacity_; }
    void SetDrawGroupsSeparately(int flag) { separately_ = flag; }
    int DrawGroupsSeparately() const { return separately_; }
    void ScaleGroups(float x, float y, float z);

    void DrawOpaqueGroups();
    void DrawTransparentGroups();
    void DrawAllGroups();
    void DrawAllGroupsWithAlpha(float alpha, float colour);
    void DrawSilhouette();

    void BuildSilhouetteBuffers();
    void MergeGroups() { Merge(false, nullptr); }
    // `model`: the record being built, whose group-info entries follow the moved groups (may be null).
    void MergeFlaggedGroups(SimModel* model) { Merge(true, model); }
    void Pick(float& nearest, const Vector3& origin, const Vector3& direction) const;
    void FindRadialExtremes(float& outerRadius, float& outerZ, float& innerRadius, float& innerZ) const;

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    CDXMeshGroup* Group(int i) { return groups_[i]; }
    const CDXMeshGroup* Group(int i) const { return groups_[i]; }
    int SilhouetteTriangles() const { return silTriangleCount_; }
    const std::vector<float>& SilhouettePositions() const { return silPositions_; }

    // Writes the silhouette positions of a group's range into the merged buffer.
    void UpdateSilhouette(int baseVertex, int count);

    // Live meshes and groups (tests check that loads and releases leave none behind).
    static int LiveMeshes();
    static int LiveGroups();

  private:
    friend class CDXMeshGroup;
    void Merge(bool flagged, SimModel* model);

    int separately_ = 0;
    std::vector<CDXMeshGroup*> groups_;
    int silVertexCount_ = 0;
    int silIndexCount_ = 0;
    int silTriangleCount_ = 0;
    platform::RefPtr<platform::VertexBuffer> silVertexBuffer_;
    platform::RefPtr<platform::IndexBuffer> silIndexBuffer_;
    std::vector<std::uint16_t> silIndices_;
    std::vector<float> silPositions_;
    platform::D3DMATERIAL8 silMaterial_{};
    int kind_ = 0;
    float opacity_ = 1.0f;
    int refs_ = 1;
};
