#pragma once
// The simulator's in-memory model: one fixed-size record filled by the model text reader, with the
// bookkeeping that ties model points to engine vertices, and the engine frames and meshes built from it.
// Two instances live as long as the program: the flown model and the 3D world (model type 4).
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/GfxFwd.h"
#include "geometry/Trans.h"
#include "modeldata/ModelLimits.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDXShadow;
class CDXShadowTarget;

constexpr int SIM_MAX_MODEL_P = SimLimits::MAX_MODEL_P; // points of a model (wheel points included)
constexpr int SIM_POINT_ROOM = 3700;      // room behind them for generated contact-edge points
constexpr int SIM_MAX_MODEL_G = MAX_MODEL_G;
constexpr int SIM_MAX_POLYECKEN = MAX_POLYECKEN;
constexpr int SIM_MAX_TEXTURES = 250;
constexpr int SIM_COLOUR_SLOTS = 257;
constexpr int SIM_MAX_RUDDERS = 16;
constexpr int SIM_MAX_ROTORS = 4;
constexpr int SIM_GEAR_LEGS = 3;
constexpr int SIM_FRAME_SLOTS = 80;
constexpr int SIM_POOL_SIZE = MODEL_POOL_SIZE;
constexpr int SIM_MAX_STARTS = 10;
constexpr int SIM_MAX_VERTICES = 10250;
constexpr int SIM_MAX_LINKS = 10250;
constexpr int SIM_MAX_GROUP_INFOS = 3000;
constexpr int SIM_MAX_ROUNDING_PAIRS = 15000;
constexpr int SIM_MAX_CONTACT_EDGES = 400;
constexpr int SIM_MAX_EDGE_CANDIDATES = 10000;

using FrameRef = platform::RefPtr<CDXFrame>;
using MeshRef = platform::RefPtr<CDXMesh>;

// Model types
constexpr int kModelHeli = 0;
constexpr int kModelPlane = 1;
constexpr int kModelWorld = 4;

// Group types
constexpr int kGroupTube = 0;
constexpr int kGroupFace = 1;
constexpr int kGroupThickFace = 2;
constexpr int kGroupCylinder = 3;
constexpr int kGroupWheel = 6;

struct SimPoint {
    float x = 0, y = 0, z = 0; // model position
    Vector3 world{};
    Vector3 rest{};        // rest offset (from the reference point for gear points)
    int firstLink = -1;    // head of the point's VertexLink chain
    int frameSlot = 0;
    int special = 0;       // SpecialFunction with the simulator's further bits
    int ref = SIM_REF_NONE;
    int wheelPoint = 0;
    int contactSlot = 255;
    int kind = 0;          // 2 contact point, 1 positioned only, 0 hidden / rotor geometry
    int trackedPolygon = -1;
    Vector3 previousWorld{};
    Vector3 sweepStart{};
    float distance = 0;    // from the model origin; 10000 for points with bit 32
    int octant = 0;
    int bent = 0;          // 1 once a leg bent for good moved it (until the model is read again)
};

struct SimGroup {
    int type = 7;
    int list = 0;          // pool offset: corner list (faces, tubes), wheel block (wheels)
    int uList = -1;        // pool offsets of the texture coordinate lists of faces (floats), -1 none
    int vList = -1;
    int uBack = -1;        // thick faces: the back side's lists
    int vBack = -1;
    int p1 = 0, p2 = 0;    // cylinder end points
    int count = 0;         // corners of a face, points of a tube
    float radius = 0;      // cylinders, tubes; tyre radius of wheels
    float rimRadius = 0;   // wheels
    float width = 0;       // wheels
    int lid1 = -1, lid2 = -1;
    int steps = 5;
    float share = 0;       // face: share of the second colour 0..1
    float thickness = 0;   // thick face, metres
    int rimColour = 0;     // wheels
    int secondColour = -1; // faces
    int texSource = 0;     // front texture source (1-based; 0 untextured); wheels: their texture
    int backTexSource = 0; // thick faces
    int colour = 0;
    int hidden = 0;
};

struct SimColour {
    int r = 0, g = 0, b = 0; // 0 to the colour scale
    float alpha = 1.0f;
    float material = -1.0f; // specular power, -1 none
    int defined = 0;
};

struct SimTexture {
    GfxTextureRef texture;
    int transparent = 0;
    int keyR = 0, keyG = 0, keyB = 0;
    int width = 0, height = 0;             // as stored in the file
    int paddedWidth = 256, paddedHeight = 256; // divisors of texture coordinates
    int byteSize = 0;
};

struct SimRotor {
    Vector3 axis1{}, axis2{}, axis3{}; // axis3 = axis1 x axis2 is the shaft
    float discBaseHeight = 0;
    float geometryRadius = 0;
    float innerHeight = 0;
    float innerRadius = 0;
    float savedAxes[9] = {};
    float radius = 0;
    float coneValue = 0;
    float shownCone = 0;
    float rimHalfHeight = 0;
    float speed = 0;
    float bladeAngle = 0;
    int centrePoint = 0;
    int firstRimPoint = 0;
    int inUse = 0; // 1 used, -1 struck by an obstacle
    int spare1 = 0, spare2 = 0;
    int colour = 0, secondColour = 0;
    int type = 0;
    FrameRef frame;
    MeshRef meshA; // blades at standstill
    MeshRef meshB; // always visible
    MeshRef meshC; // blurred disc
    MeshRef meshD; // blades while rotating
    int attachedA = 0, attachedB = 0, attachedC = 0;
    float engineRunning = 1.0f;
    int engineFlag = 0;
    GfxTextureRef outerTexture;
    GfxTextureRef innerTexture;
    int innerGroupFirst = -1; // first group of the inner disc in mesh C, -1 none
};

struct SimRudder {
    int inUse = 0;
    int hinge1 = 0, hinge2 = 0, trailing = 0;
    Vector3 axis{}, normal{}, third{};
};

struct SimGearLeg {
    float rx = 0, ry = 0, rz = 0; // retract rotation, radians
    int point = 0;
    float twist = 0;
};

// The gear leg hanging on a frame slot: its permanent bend, its upper end, where the load put the
// point and the leg's axes, the rest axes, and the static turn of retraction and steering.
struct SimGearLegState {
    float bendX = 0, bendZ = 0;     // permanent bend, radians (0 = straight)
    Vector3 anchor{};               // the leg's upper end, body axes
    Vector3 computedPoint{};
    Vector3 axisA{0, 0, 1}, axisB{0, 1, 0};
    Vector3 restA{0, 0, 1}, restB{0, 1, 0};
    Vector3 loadedLeg{};
    Vector3 loadedPoint{};
    int pendingPoint = -1;          // the point whose rest data is to be replaced, -1 none
    float staticX = 0, firstTurn = 0, staticZ = 0, lastTurn = 0;
};

struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 32);

struct VertexLink {
    int groupInfo = 0;
    int vertex = 0;
    float ox = 0, oy = 0, oz = 0;
    int next = -1;
};

struct GroupInfo {
    CDXMesh* mesh = nullptr;
    int group = 0;
    int firstUpload = 0;
    int vertexCount = 0;
    int firstVertex = 0;
    int touched = 0;
    int texSource = 0;
};

struct RoundingPair {
    int first = 0, second = 0; // rounded when second < first
};

struct WheelLink {
    int meshSlot = -1; // -1 none
    int frameSlot = 0;
    float spinRate = 0;
    float turnAngle = 0;
    float tyreRadius = 0;
};

struct ContactEdge {
    int a = 0, b = 0; // a = -1: removed while merging
    float length = 0;
    int edgePoints[4] = {};
    Vector3 direction{};
    int anchor1 = -1, anchor2 = -1;
};

// The 3D world reaches this far from its centre, in metres (the terrain's outer ring); its start places lie
// within it, in each axis.
constexpr float WORLD_RADIUS = 630.0f;

struct WorldStartRecord {
    int kind = 0;
    int textId = 0; // string-table id of the display name
    float x = 0, y = 0, z = 0, heading = 0;
    std::u16string name;
};

// A texture of a model or of the world that cannot be used: left out (drawn untextured), named to the pilot.
struct RefusedTexture {
    std::string file;     // the texture file, or for a texture embedded in a model file that file
    int line = 0;         // an embedded texture's line in the model file, else 0
    std::string sizeText; // a file larger than a texture may be: "<size> Bytes, höchstens <ceiling>"
};
// A texture kept smaller than its picture, as the editor keeps its copy: its file, the sizes, and whether the
// room the model's other textures leave brought it down (else the largest picture).
struct ReducedTexture {
    std::string file; // the texture file, or for a texture embedded in a model file that file
    int fromWidth = 0, fromHeight = 0, toWidth = 0, toHeight = 0;
    bool room = false;
    int line = 0; // an embedded texture's line in the model file, else 0
};

struct WorldObstacle {
    float height = 0;
    Vector3 base{};
    int inUse = 0;
};

// A tree of the 3D world: its top in world axes (y = terrain height + height), kind 0 to 3, sizes in metres.
struct TreeRecord {
    float x = 0, top = 0, z = 0;
    int kind = 0;
    float shadowRadius = 0, width = 0, height = 0;
};

// A ground face of the 3D world (FBODEN): group, first and third corner, plane, surface values.
struct WorldGroundFace {
    int group = 0;
    Vector3 corner0{}, corner2{};
    Plane plane{};
    float surface[14] = {};
};

struct SimModel {
    // Attitude of the flown model: its x, y and z axes in world coordinates.
    Basis attitude{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    CDXShadow* shadow = nullptr;
    std::array<SimRotor, SIM_MAX_ROTORS> rotors{};
    std::array<MeshVertex, 192> discVertices{};
    std::array<MeshVertex, 48> rimBandVertices{};

    float gearBlock[4] = {}; // gear position, -, -, retract duration
    std::array<SimGearLeg, SIM_GEAR_LEGS> gearLegs{};
    int gearLegCount = 0;
    Vector3 smokePoint{};
    int noseGearRef = -1;
    int gearFlag = 1;
    int EDEF = 0;
    int flightFlag = 0;
    int reloadFlags[3] = {};
    int handLaunch = 0;

    std::array<VertexLink, SIM_MAX_LINKS> links{};
    std::array<GroupInfo, SIM_MAX_GROUP_INFOS> groupInfos{};
    std::array<MeshVertex, SIM_MAX_VERTICES> vertexPool{};
    std::array<MeshVertex, SIM_MAX_VERTICES> restPool{};

    std::array<RoundingPair, SIM_MAX_ROUNDING_PAIRS + 1> roundingPairs{};
    int roundingCount = 0;
    std::array<SimRudder, SIM_MAX_RUDDERS> rudders{};
    float crease = -0.173648f;
    float colourScale = 63.0f;
    // The lowest point of the last main wheel read (file units; >= 1000: none): an aeroplane's
    // centre of gravity is given over it.
    float mainGearContactZ = 1001.0f, mainGearContactY = 1001.0f;

    // Contact data
    int contactEdgeCount = 0;
    std::array<ContactEdge, SIM_MAX_CONTACT_EDGES> contactEdges{};
    float contactRadius = 0;
    float heightOffset = 0; // model height offset used by the shadow

    // World members (WorldModel only)
    int rememberedGroundFace = 0;
    CDXShadowTarget* shadowTarget = nullptr;
    float groundSurface[14] = {};
    float heightBound = 0.1f;
    std::vector<WorldGroundFace> groundFaces;
    std::array<WorldObstacle, 3> obstacles{};
    FrameRef sceneryRoot;
    FrameRef placementFrame;
    MeshRef skyMesh;
    MeshRef airfieldMesh;
    MeshRef treeMesh;
    FrameRef windsockFrame;
    MeshRef windsockMesh;
    std::array<GfxTextureRef, 10> worldTextures{};
    // The two traffic-circuit ribbons: mesh, texture, and whether the mesh hangs in the scenery root frame.
    std::array<MeshRef, 2> circuitMeshes{};
    std::array<GfxTextureRef, 2> circuitTextures{};
    std::array<int, 2> circuitAttached{};
    std::vector<TreeRecord> trees;
    int startCount = 0;
    std::array<WorldStartRecord, SIM_MAX_STARTS> starts{};
    // START lines of the world file left out, kept to be named: the place lies outside the world, or there
    // is no room for another.
    struct StartLeftOut {
        WorldStartRecord start;
        bool noRoom = false;
    };
    std::vector<StartLeftOut> startsLeftOut;
    // Textures that cannot be used: the model reader adds the model's (a read starts it afresh), the world
    // build the world's; the scenery build names them.
    std::vector<RefusedTexture> texturesRefused;
    std::vector<ReducedTexture> texturesReduced;

    // Counts
    int pointCount = 0;
    int groupCount = 0;
    int textureCount = 0;
    float lowestY = 0;
    int modelType = 0;

    std::array<SimGroup, SIM_MAX_MODEL_G> groups{};
    std::array<SimTexture, SIM_MAX_TEXTURES> textures{};
    int poolCount = 0;
    std::array<int, SIM_POOL_SIZE> pool{};
    std::array<SimPoint, SIM_POINT_ROOM> points{};

    int nextFreeFrame = 1;
    // Slot 0 holds the world's placement frame (a reference of its own), slot s >= 1 a frame of the model.
    std::array<FrameRef, SIM_FRAME_SLOTS> frames{};
    std::array<MeshRef, SIM_FRAME_SLOTS> meshes{};
    std::array<WheelLink, SIM_MAX_MODEL_P> wheelLinks{};
    std::array<SimGearLegState, SIM_FRAME_SLOTS> gearLegStates{};
    std::array<SimColour, SIM_COLOUR_SLOTS> colours{};

    int nxt_find_vertex_indx = 0;
    int nxt_group_info_indx = 0;
    int nxt_vertices_indx = 0;

    int lastWheelGroup = -1;
    float texelOffset = 0.5f;
    std::string linkName, linkUrl;
};

// The two global records and the pointers every subsystem reads them through.
extern SimModel* CurrentModel;
extern SimModel* WorldModel;
// Creates both records (zeroed) once; safe to call again.
void CreateModelRecords();
void DestroyModelRecords();

// Special-function bits
constexpr int kGearBits = 96;
constexpr int kRotorBits = 0xF000;
constexpr int kRudderBits = 0x0F00;
inline bool HasGearBits(int special) { return (special & kGearBits) != 0; }
