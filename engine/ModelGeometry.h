#pragma once
// Procedural model geometry (cylinders, tubes, lids, wheels, rotor hub disc and ring) and the vertex
// functions that keep engine vertices tied to model points.
#include <cstdint>
#include <unordered_map>

#include "engine/SimModel.h"

class CDXMesh;

struct TouchedGroups {
    int count = 0;
    int groupInfo[SIM_MAX_GROUP_INFOS];
};

void SetGroupMaterialFromColour(CDXMesh* mesh, int group, int colour, const SimModel& model);
void VertexToFrameLocal(MeshVertex& vertex, const CDXMesh* mesh, const SimModel& model);
// -1 when the link table is full.
int AddVertexLink(int groupInfo, int vertex, const Vector3& offset, int point, SimModel& model);
void SetPointPosition(int point, SimModel& model);
void SetPointPositionBatch(int point, const Vector3& position, TouchedGroups& touched, SimModel& model,
                           MeshVertex* second = nullptr);
Vector3 FaceNormal(int group, const SimModel& model);
Vector3 FaceNormalEngine(int group, const SimModel& model);
// The rounding pairs by the two groups they name, in either order: of each two groups the first pair in
// the table (-1 when none names them), looked up without a scan of the table.
class RoundingPairIndex {
  public:
    explicit RoundingPairIndex(const SimModel& model);
    int Find(int g, int h) const; // -1: none

  private:
    std::unordered_map<std::uint64_t, int> first_;
};
int EdgeIsSmooth(int g, int h, const SimModel& model, const RoundingPairIndex& pairs);
void SetRoundingPair(int pair, SimModel& model, int state);
inline bool IsPairRounded(const RoundingPair& p) { return p.second < p.first; }
// Nine floats each followed by ", " and a tenth followed by "; \r\n".
void ReadTenFloats(float* out, const char*& cursor, bool& error);

// Builders; false when the model's vertex, link or group-info tables are full.
bool BuildCylinder(int group, CDXMesh* mesh, SimModel& model);
bool BuildTube(int group, CDXMesh* mesh, SimModel& model);
bool BuildWheel(int group, CDXMesh* mesh, SimModel& model);
void BuildHubDisc(CDXMesh* mesh, float radius, float height, float step, float texOffset, float r, float g, float b,
                  float a, float power);
// Writes the ring's vertices to `vertices` (2 n entries) when given.
void BuildHubRing(CDXMesh* mesh, MeshVertex* vertices, float radius, float height, float halfHeight, float step,
                  float texOffset, float r, float g, float b, float a, float power);

// Shared by the mesh build: a new group info (mesh, group to come) at the end of the vertex pool; -1 when full.
int NewGroupInfo(SimModel& model, CDXMesh* mesh, int texSource);
// Appends a vertex of model position `pos` and model normal `normal` (converted to the engine form and
// frame-local) to the pool of group info `gi`, linked to `point`; the vertex's index within the group, or -1.
int AppendLinkedVertex(SimModel& model, int gi, const Vector3& pos, const Vector3& normal, float u, float v, int point);
// Adds the group info's vertices as one engine group with the given count-prefixed faces; false when refused.
bool AddInfoGroup(SimModel& model, int gi, const std::vector<int>& faces, int faceCount, int hidden, int colour,
                  GfxTexture* texture);
