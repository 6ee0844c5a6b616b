#pragma once
// The editor's 3D scene built from the model record: the build's shared records (vertex array,
// mesh-group records, per-point vertex-use lists), the refresh that decides when to rebuild, and
// the parts of the build (face meshes, element geometry, rotor visuals, moving-part frames).
// Pure logic on the retained-mode scene of platform/rm; no Qt.
#include <string>
#include <string_view>
#include <vector>

#include "editor/GPick.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/Views.h"
#include "platform/rm/Rm.h"

using platform::rm::RmFrame;
using platform::rm::RmMaterial;
using platform::rm::RmMesh;
using platform::rm::RmObject;
using platform::rm::RmTexture;
using platform::rm::RmVertex;

// Releases a scene object the record holds and clears the handle, so it is released once.
template <class T> void ReleaseHandle(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Capacities of the build (the record's arrays in the original layout).
inline constexpr int kMaxVertices = 20 * MAX_MODEL_P;                   // 40,000
inline constexpr int kMaxVertexUses = 20 * MAX_MODEL_P;                 // 40,000
inline constexpr int kMaxGroupInfos = 4 * MAX_MODEL_G;                  // 8,800
inline constexpr int kMaxFaceIndices = 2 * MAX_POLYECKEN * MAX_MODEL_G; // 66,000
inline constexpr int kFrameSlots = 80;
inline constexpr int kMaxCapture = 44000;
inline constexpr int kCaptureValues = 27; // floats of one captured triangle (planes, group, corners)

// Display switches (`ViewFlags`); the bits the views collection reads keep its names.
enum ViewFlagBits : int {
    VF_AXES = VIEWS_COORDS,
    VF_POINTS = VIEWS_POINTS,
    VF_FACE_EDGES = 0x20,
    VF_NO_TEXTURE = 0x40,
    VF_GUIDE_PLANE = 0x80,
    VF_HOVER_INFO = 0x100,
    VF_OPTIMISED = 0x200,
    VF_ALT_COLOURS = VIEWS_ALT_COLOURS,
    VF_PLANE_HELD = 0x800,
};

struct MeshGroupInfo {
    RmMesh* mesh = nullptr;
    int groupId = -1; // the batch number while faces are collected
    int vertexCount = 0;
    int firstVertex = 0;
    int textureSource = 0;
};

struct VertexUse {
    int group = -1; // MeshGroupInfo index
    int offset = 0; // vertex within that group
    Vector3 offsetVector{0, 0, 0};
    int textureSource = 0;
    int next = -1;
};

// The wheel page's table, one entry per point (filled by the build, turned by the preview).
struct WheelFrame {
    int parentSlot = -1; // -1: no wheel centred on this point
    int slot = -1;
    float angle = 0;
};

// What the build needs of the model pages; the pages install their own (null defaults).
enum class ModelPage { None, Colour, Point, Face, Wheel, Rudder, Cylinder, Rotor, Object, Gear };
class PageHooks {
  public:
    virtual ~PageHooks() = default;
    virtual ModelPage ActivePage() { return ModelPage::None; }
    virtual int SelectedRow(ModelPage /*page*/) { return -1; } // a group, rotor or object index
    virtual bool DefiningFace() { return false; }
    // The point page's shown point and its selection flag (a point shown as its own reference).
    virtual int PointPagePoint() { return -1; }
    virtual bool PointPageSelecting() { return false; }
    virtual void CheckRudder(ModelRecord& /*m*/, int /*slot*/) {}
    virtual void ComputeRudderAxis(ModelRecord& /*m*/, int /*slot*/) {}
    virtual void SetRotorDefaults(ModelRecord& m, int slot, int point);
    virtual void ComputeRotorAxes(ModelRecord& /*m*/) {}
    virtual void ApplyObjectTransform(ModelRecord& /*m*/, int /*object*/) {}
    virtual void ApplyGearRetraction(ModelRecord& /*m*/) {}
    virtual void ApplyRudderTest(ModelRecord& /*m*/) {}
    // Before a point moves in the scene: the gear frames extended and the control surfaces at rest,
    // so that the frames hanging on the point follow it from their built place.
    virtual void ResetAnimations(ModelRecord& /*m*/) {}
    // Points moved without a rebuild (a drag, a nudge, a key or the wheel): the point page rewrites
    // their rows and, with face edges shown, rebuilds once the moves pause.
    virtual void PointsMoved(const std::vector<int>& /*points*/) {}
    // The point list's order (column, direction 1 ascending), which the project stores; false
    // without the point page.
    virtual bool PointListOrder(int& /*column*/, int& /*direction*/) { return false; }
    virtual void SetPointListOrder(int /*column*/, int /*direction*/) {}
};
PageHooks& Pages();
// The command set's needs of the pages are in editor/PageCommands.h.
void SetPageHooks(PageHooks* hooks); // nullptr restores the defaults

// The views of the multi-view bitmap as the build sees them: faces and wheels textured from a view
// take their texture coordinates from the view's projection. The photogrammetry views install
// theirs; without them no view exists and nothing is projected.
class SceneViews {
  public:
    virtual ~SceneViews() = default;
    virtual bool ViewExists(int /*viewCode*/) { return false; }
    // In 1/50 bitmap pixel; false when the point cannot be placed in the view.
    virtual bool TexCoord(int /*viewCode*/, const Vector3& /*p*/, int& /*u*/, int& /*v*/) { return false; }
    // As fractions of the bitmap's width and height.
    virtual bool TexCoordUV(int /*viewCode*/, const Vector3& /*p*/, float& /*tu*/, float& /*tv*/) {
        return false;
    }
    // In bitmap pixels.
    virtual bool ProjectPoint(int /*viewCode*/, const Vector3& /*p*/, float& /*x*/, float& /*y*/) {
        return false;
    }
    // The multi-view bitmap window repaints its outline of the main-texture region.
    virtual void InvalidateBitmapWindow() {}
    // The model changed: every view window that draws it repaints.
    virtual void ModelChanged() {}
};
SceneViews& SceneViewSource();
void SetSceneViews(SceneViews* views); // nullptr: no views

// The scene the build hangs its frames under, and the display state it reads.
struct SceneTarget {
    RmFrame* rootFrame = nullptr; // the 3D view's model frame: frame slot 0
    int* viewFlags = nullptr;
    CGPick* pick = nullptr;
    platform::RefPtr<RmTexture> edgeTexture; // the dashed checkerboard of the face edges (made on first use)
    std::vector<std::string>* limitReports = nullptr; // messages of a build beyond its limits
    // The marker size the 3D view last gave the point markers; a build makes new markers
    // without vertices and sets it to 0, so the next drawing pass places them all.
    float markerSize = 0;
    // While the optimiser works: the hidden marks of groups and points it has found so far, which
    // the optimisation view shows in place of the model's own (null: the model's).
    const std::vector<char>* shownGroupHidden = nullptr;
    const std::vector<char>* shownPointHidden = nullptr;
};

// The build's state: its arrays and the per-group scratch of one build.
struct SceneBuild {
    std::vector<RmVertex> vertices;
    std::vector<MeshGroupInfo> groupInfo;
    std::vector<VertexUse> vertexUse;
    int firstUse[MAX_MODEL_P];
    WheelFrame wheelFrames[MAX_MODEL_P];
    // Per group of one build.
    int frameSlot[MAX_MODEL_G];
    Vector3 faceNormal[MAX_MODEL_G];
    Vector3 cornerNormal[MAX_MODEL_G][MAX_POLYECKEN];
    int cornerCount[MAX_MODEL_G][MAX_POLYECKEN];
    int vertexRef[MAX_MODEL_G][2 * MAX_POLYECKEN];
    std::vector<int> batchList;
    // Limits reached in this build (each reported once per build).
    bool overVertices = false, overUses = false, overInfos = false, overIndices = false, overSlots = false,
         overPick = false, overCapture = false;
    bool limitsReported = false; // until a build stays within them
    // A scratch record for overlay groups, which leave no records behind.
    bool overlay = false;
    int lastViewFlags = 0;
    int snapshotPointCount = 0, snapshotGroupCount = 0, snapshotTransparent = -1;

    SceneBuild();
    void Clear();
};

extern SceneBuild theScene;
extern SceneTarget sceneTarget;

// The hidden mark the optimisation view shows for a group or a point.
inline bool ShownHidden(const std::vector<char>* shown, int index, std::uint8_t own) {
    return shown && index < static_cast<int>(shown->size()) ? (*shown)[index] != 0 : own != 0;
}
inline bool GroupHiddenShown(const ModelRecord& m, int group) {
    return ShownHidden(sceneTarget.shownGroupHidden, group, m.groups[group].hidden);
}
inline bool PointHiddenShown(const ModelRecord& m, int point) {
    return ShownHidden(sceneTarget.shownPointHidden, point, m.points[point].hidden);
}

// Rebuilds when the model differs from the snapshot; renders through `render` (the 3D view).
void RefreshModel3D();
// The render callback of the 3D view, installed by it (null: nothing is drawn).
void SetSceneRenderer(void (*render)());
void SetSceneHighlightReset(void (*reset)());
int BuildModelMesh(ModelRecord& m);
// Whether RefreshModel3D would rebuild now.
bool SceneNeedsRebuild(const ModelRecord& m);

// Shared pieces of the build.
void SetGroupColourMaterial(RmMesh* mesh, int groupId, int colour, ModelRecord& m);
void ToFrameLocal(RmVertex& v, RmMesh* mesh, ModelRecord& m);
void AddVertexUse(VertexUse use, int point);
// A new vertex slot at the end of the build's vertex array; false at the limit.
bool ReserveVertices(int count);
// A new MeshGroupInfo (or the scratch one for overlays); -1 at the limit.
int NewGroupInfo(RmMesh* mesh, int count);
void CaptureSceneTriangle(ModelRecord& m, const Vector3& p0, const Vector3& p1, const Vector3& p2, int group);
// The view's helpers (overlay, face edges, axes) that clicks and hovering pass through.
bool IsHelperVisual(const ModelRecord& m, const platform::rm::RmVisual* visual);
Vector3 PointPos(const ModelRecord& m, int point);
// Model axes → retained-mode axes (x negated).
inline platform::rm::Vec3 D3D(const Vector3& v) {
    return platform::rm::Vec3(-v.x, v.y, v.z);
}
void ReportLimit(bool& flag, const char* what);
// The texture of a source (0 none, 1..255 object texture, view code: the multi-view bitmap).
RmTexture* SourceTexture(const ModelRecord& m, int source);
// What a source's texture coordinates (in pixels) are divided by.
void SourceSize(const ModelRecord& m, int source, float& width, float& height);

// Part builders.
void BuildMovingPartFrames(ModelRecord& m, float factor);
Vector3 GetFaceNormalModel(const ModelRecord& m, const ModelGroup& g);
Vector3 GetFaceNormalD3D(const ModelRecord& m, const ModelGroup& g);
void BuildFaceNormals(ModelRecord& m);
void BuildFaceBatches(ModelRecord& m);
void BuildBatchVertices(ModelRecord& m);
void BuildBatchGroups(ModelRecord& m);
void BuildInnerPolygons(ModelRecord& m);
void BuildCylinderMesh(ModelGroup& g, ModelRecord& m, RmMesh* mesh);
void BuildTubeMesh(ModelGroup& g, ModelRecord& m, RmMesh* mesh);
void BuildCylinderSide(const Vector3& p1, const Vector3& p2, const Vector3& a, const Vector3& a1,
                       const Vector3& b1, const Vector3& a2, const Vector3& b2, float& angle,
                       const Vector3& o1, const Vector3& o2, int n, RmMesh* mesh, int colour, ModelRecord& m,
                       int group, int point1, int point2);
void BuildCylinderCap(const Vector3& p, const Vector3& d, const Vector3& u, const Vector3& v, float angle,
                      const Vector3& o, int n, RmMesh* mesh, int colour, ModelRecord& m, int group,
                      int point);
// An overlay cylinder between two positions (no model points, no records).
void BuildCylinderBetween(const Vector3& p1, const Vector3& p2, float radius, int segments, RmMesh* mesh,
                          ModelRecord& m);
void BuildThickFaceMesh(ModelGroup& g, ModelRecord& m, RmMesh* mesh);
void BuildWheelMesh(ModelGroup& g, ModelRecord& m, int parentSlot);
void MovePointVisuals(int point, ModelRecord& m);
// The 3D view's marker update for one moved point.
void SetPointMarkerHook(void (*hook)(int point));
void BuildRotorVisuals(ModelRecord& m);
void OrientRotorFrames(ModelRecord& m);
void AnimateRotors(ModelRecord& m, float dt);
void SwitchRotorVisuals(ModelRecord& m);
bool IsRotorStill(const ModelRecord& m, int slot);
void DetachRotorFrames(ModelRecord& m);
// Blade angles persist across rebuilds.
extern float rotorBladeAngle[MODEL_ROTORS];

// The retained-mode side of the model data's services (ModelServices::Rm...).
void SceneRmRelease(RmObject* object);
void SceneRmDeleteVisual(RmFrame* frame, platform::rm::RmVisual* visual);
void SceneRmDeleteChildFrame(RmFrame* parent, RmFrame* child);
// An object texture read from its file.
bool SceneRmLoadTexture(const std::string& path, bool transparent, std::uint32_t keyColour, RmTexture** texture);
// The same from the file's bytes, already in memory.
bool SceneRmDecodeTexture(std::string_view bytes, bool transparent, std::uint32_t keyColour, RmTexture** texture);
// A texture of pixels already read (the multi-view bitmap's); false for an empty image.
bool SceneRmTexture(platform::Image image, bool transparent, std::uint32_t keyColour, RmTexture** texture);
