#pragma once
// The active panorama scenery: what its .wlp file holds, the contact geometry derived from it and the
// queries the flight asks every step (ground below the model, point contacts, the obstacle test, start
// positions), plus the direction-to-pixel mapping that ties 3D points to photo pixels.
#include <string>
#include <vector>

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/DXShadow.h"
#include "flight/Terrain.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scenery/PanoContactGrid.h"
#include "scenery/PanoDome.h"
#include "scenery/PanoFile.h"
#include "scenery/PanoTiles.h"

class CDXShadowTarget;
struct DirectedEdges;

// What the panorama load needs from the program: the splitting progress dialog, messages and the status
// line. The default waits silently (headless).
class PanoHost {
  public:
    virtual ~PanoHost() = default;
    // Shows the progress while the worker runs; false when the user cancelled. Returns at the latest when
    // the worker has set its result (the caller joins the worker after it).
    virtual bool WaitForSplit(PanoSplitProgress& progress, int tiles);
    // A load's failure.
    virtual void ShowMessage(int /*id*/, const std::u16string& /*text*/) {}
    // What a load that succeeded left out or could not renew (start places, stale tiles). `subject` names
    // what it is about in no language (the file and what of it), so that a host can tell it once.
    virtual void ShowNotice(int id, const std::u16string& text, const std::string& /*subject*/) {
        ShowMessage(id, text);
    }
    virtual void SetStatus(const std::u16string& /*text*/) {}
};

struct ContactPolygon {
    int count = 0;
    Vector3 normal{0, 1, 0};
    float distance = 0;
    Vector3 edgeNormal[8]{};
    float edgeDistance[8]{};
    Vector3 cornerNormal[8]{};
    float cornerDistance[8]{};
    float margin[8]{};
    int surfaceIndex = -1;
    int skip = 0;
    int wall = 0;
    int twoSided = 0;
    int neighbour[8]{-1, -1, -1, -1, -1, -1, -1, -1};
    int polygon = -1;
    int occluder = -1; // owning occluder, -1 none
};

struct SceneryEdge {
    int a = 0, b = 0;
    Vector3 vector{0, 0, 0};
    float length = 0;
    // The side plane holds the edge and the surface normal; the surface plane's normal points out of the
    // solid around the edge (between its polygons' normals). Both pass through a.
    Vector3 sideNormal{0, 0, 0};
    float sideDistance = 0;
    Vector3 surfaceNormal{0, 1, 0};
    float surfaceDistance = 0;
    Vector3 direction{0, 0, 0};  // unit, a to b
    int surfaceIndex = -1;       // the ground surface of the first polygon found with the edge
    int first = -1, second = -1; // contact polygons that have the edge
    // The polygon whose reach decides the edge's.
    int ReachPolygon() const { return first >= 0 ? first : second; }
};

struct ObstaclePlane {
    int count = 0;
    Vector3 normal{0, 1, 0};
    float distance = 0;
    Vector3 edgeNormal[8]{};
    float edgeDistance[8]{};
};

// One model point as the point contact sees it: previous and current position, its cached polygon and
// the contact position the query writes.
struct PanoContactPoint {
    Vector3 p0{0, 0, 0}, p1{0, 0, 0};
    int cache = -1;
    float radius = 0.0025f;
    bool rolling = false; // a wheel: it rides on the surface's bumps
    Vector3 contact{0, 0, 0};
};

// The height of a surface's bumps at a scenery point, as a rolling wheel feels them.
float RollingBumpHeight(const PanoSurface& s, const Vector3& p);

// A textured piece of an occluder: position and two texture coordinate sets (the photo's, the overlay's).
struct PanoPieceVertex {
    float x, y, z, u0, v0, u1, v1;
};

// A photo region that stands in front of the scenery and is drawn again over the model.
struct PanoOccluder {
    PanoOccluderMap map;
    int slot = -1; // texture slot of its overlay, -1: no overlay placement
    PanoSector sector;
    std::vector<Vector3> own;               // its polygons as triangles, engine axes
    std::vector<PanoPieceVertex> pieces[8]; // per photo texture slot, triangles
    platform::RefPtr<platform::VertexBuffer> ownBuffer;
    platform::RefPtr<platform::VertexBuffer> pieceBuffer[8];
    int drawnThisFrame = 0;
};

class CDXPano : public PanoramaPass {
  public:
    CDXPano();
    ~CDXPano() override;
    CDXPano(const CDXPano&) = delete;
    CDXPano& operator=(const CDXPano&) = delete;

    WlpFile file;                        // what the .wlp holds (only the first image is kept)
    PanoImageRecord record;              // image 1's record
    std::string imagePath;               // image 1's path after the path rule
    std::vector<GroundSurface> surfaces; // the contact physics' view of each ground surface
    std::vector<ContactPolygon> contacts;
    // The contact polygons a point may touch, in order: every one after the build, then those the last
    // ground query left in reach (not skipped). A point's search runs over these, or over those of them
    // the grid places around the point when that is fewer (an empty grid places nothing).
    std::vector<int> inReach;
    PanoContactGrid contactGrid;
    std::uint64_t pointSearchVisits = 0; // polygons the points' searches have tried, for the bench and tests
    std::vector<SceneryEdge> edges;
    std::vector<ObstaclePlane> obstacles;
    float groundBelow = -1000;
    float crashFloor = -2;
    float fade = 0;
    float speedBump[kPanoMaxSurfaces] = {};

    // Reads the .wlp file and prepares the panorama with `tiles` tiles; 0 on success, -1 on failure (then
    // nothing of the file is kept).
    int Load(const std::string& wlpPath, int tiles, PanoHost& host);
    // Makes the missing tiles and loads them; -1 when they cannot be made, are cancelled or do not load.
    int LoadPanorama(int tiles, PanoHost& host);

    int tileCount = 0;
    std::vector<platform::Image> tileImages; // by texture slot
    Vector3 sunPosition{0, 0, 0};
    Vector3 sunDirection{0, 1, 0}; // unit, x negated for the engine

    // Takes a parsed file (image 1 must have a usable path) and builds the contact geometry.
    bool Assign(const std::string& wlpPath, WlpFile&& wlp, std::string* error = nullptr);
    void BuildGeometry();

    // Ground below the reference point P with the model's extent radius; returns the nearest distance.
    // With the model's axes, per octant of them (bit 0 x >= 0, bit 1 y >= 0, bit 2 z >= 0) how far from P a
    // point must lie to reach one of the polygons in reach (less a margin of 0.06 m).
    float GroundBelow(const Vector3& p, float extentRadius, int& nearest, float& height, float& worstExcess,
                      const Basis* axes = nullptr, float* octantThreshold = nullptr);
    bool SceneryEdgeInReach(int edge) const;
    // A model edge (b1 + t d1, t in 0..1, one sub-step earlier b0 + t d0) against scenery edge `edge`:
    // touching while the model edge lies inside the solid around the edge, between its ends; a search
    // counts only a model edge that crossed the edge's side plane during the step. Depth negative, the
    // normal pushes the model edge out, `position` is the touching point of the model edge.
    bool EdgeContact(const Vector3& b1, const Vector3& b0, const Vector3& d1, const Vector3& d0, int edge,
                     bool search, Vector3& position, float& depth, Vector3& normal) const;
    // An end point of a model edge that left the edge: lying on one of its polygons, its sweep start moves
    // 0.01 m in front of it.
    void LeaveSceneryEdge(int edge, const Vector3& point, Vector3& sweepStart) const;
    // Whether a scenery edge in reach cuts the rotor disc (centre, unit shaft, radius).
    bool RotorStrike(const Vector3& centre, const Vector3& shaft, float radius) const;
    void UpdateGroundRoughness(const Vector3& velocity);
    // Penetration of one point (negative below the ground), 0.1 when it touches nothing.
    float PointContact(PanoContactPoint& point, Vector3& normal, const GroundSurface*& surface);
    // Moves the drawn position in front of the first obstacle between it and the true position.
    float ClipBehindObstacle(const Vector3& truePos, Vector3& drawn);

    // Start positions; -1 (and nothing changed) for a scenery without any.
    int FindStartPosition(int& kind, int& heading10) const;
    // The position a flight starts from for the wanted kind and runway heading (tens of degrees); kind
    // 100 takes the runway nearest the wind direction (degrees). -1 without start positions.
    int StartPositionFor(int kind, int heading10, float windDirection) const;
    std::u16string GetStartPositionName(int index) const;
    void FindStartPositionByName(const std::u16string& name, int& kind, int& heading10) const;

    // Drawing (engine axes). The dome and occluder pieces are built by the load; the device objects by
    // CreateDeviceObjects, released by the destructor.
    PanoDome dome;
    std::vector<PanoOccluder> occluderData;
    std::vector<std::uint8_t> masks[4]; // 1 bit per texel of slots 0..3, alpha >= 128
    Vector3 centre{0, 1.7f, 0};         // the camera place in scenery coordinates
    // The receiver triangles the flown model's shadow built on each occluder this frame (the shadow writes
    // them, the foreground pass reads them).
    std::vector<ShadowOccluderSlot> shadowSlots;
    // Builds the occluders' own meshes, their textured pieces and the masks of their slots. With a stencil
    // the pieces are the dome triangles over the occluders (drawn where the stencil marks the occluder in
    // front); without one they are cut to the occluders' polygons and laid onto them (the depth test
    // decides).
    void BuildOccluders(bool stencil = true);
    bool stencilMethod = true;
    // Hands the occluders to the flown model's shadow, so that it builds receivers on them; undone when
    // the panorama's device objects go.
    void LinkShadow();
    // Whether the mask of the occluder's overlay is opaque at a scenery point (true without a mask).
    bool OccluderOpaqueAt(int occluder, const Vector3& point) const;
    // Tile textures, dome, obstacle overlay, occluder buffers and the depth-only ground mesh in the world
    // model's scenery frame with the shadow receivers; frees the decoded tiles. False when the device
    // cannot make them.
    bool CreateDeviceObjects(platform::Device* device);
    void ReleaseDeviceObjects();

    void DrawPanorama() override;
    void DrawObstacleOverlay() override;
    void DrawForeground() override;
    int ForegroundOccluderCount() const override;
    float ObstacleFade() const override { return fade; }

    bool Drawable(const PanoOccluder& o) const;
    void SetPhotoStages(int overlaySlot);
    void DrawShadowOnOccluder(CDXShadow& shadow, int occluder, int overlaySlot);
    void RestoreAfterForeground();

    platform::Device* device = nullptr;
    platform::RefPtr<platform::Texture> tileTextures[8];
    platform::RefPtr<platform::VertexBuffer> domeVertices;
    platform::RefPtr<platform::IndexBuffer> domeIndices;
    platform::RefPtr<platform::VertexBuffer> obstacleVertices;
    platform::RefPtr<platform::IndexBuffer> obstacleIndices;
    platform::RefPtr<platform::Texture> obstaclePattern;
    platform::D3DMATERIAL8 obstacleMaterial{};
    int obstacleTriangles = 0, obstacleVertexCount = 0;
    platform::RefPtr<CDXMesh> groundMesh;
    platform::RefPtr<CDXFrame> groundFrame; // the world's scenery root while the ground mesh hangs in it

  private:
    // The build's steps.
    void BuildPlanes();
    void LinkNeighbours(const DirectedEdges& held);
    void BuildSceneryEdges(const DirectedEdges& held);
};

std::u16string StartPositionName(int kind, int heading10);
// The photo pixel of a view direction in engine axes (x mirrored) for a heading offset (degrees) and vertical
// field of view (degrees).
void PanoDirectionToPixel(const Vector3& d, float headingOffset, float fov, float& column, float& row);
