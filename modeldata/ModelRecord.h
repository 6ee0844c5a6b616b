#pragma once
// The editor's model record: one fixed-size, trivially copyable record of element tables and
// counts. Every padding byte is an explicit member, so a record cleared to zero and changed
// field by field can be copied and compared as a whole (the 3D refresh does exactly that).
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "geometry/Trans.h"
#include "modeldata/ModelLimits.h"

// The editor's 3D build keeps its retained-mode objects in the record (platform/rm/Rm.h).
namespace platform::rm {
class RmObject;
class RmFrame;
class RmMesh;
class RmMaterial;
class RmTexture;
} // namespace platform::rm

using EditorLimits::MAX_MODEL_P;

// Any implicit padding below is a compile error: the records are compared as whole bytes.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wpadded"

// A position in the index pool; zero is the null pointer of the record.
struct PoolRef {
    std::int32_t raw; // pool index + 1, 0 = null
    bool IsSet() const { return raw != 0; }
    int Index() const { return raw - 1; }
    static PoolRef At(int index) { return PoolRef{index + 1}; }
    static PoolRef Null() { return PoolRef{0}; }
    bool operator==(const PoolRef&) const = default;
};

enum GroupType : std::int32_t {
    GROUP_TUBE = 0,
    GROUP_FACE = 1,
    GROUP_THICK_FACE = 2,
    GROUP_CYLINDER = 3,
    GROUP_WHEEL = 6,
    GROUP_DELETED = 7,
    // 9 to 13: a group the running 3D build leaves out (kind + 9, a wheel 13)
    GROUP_SKIPPED_FIRST = 9,
    GROUP_SKIPPED_LAST = 13,
};

enum SpecialFunction : std::int32_t {
    SF_NONE = 0,
    SF_MAIN_GEAR_LOWEST = 32,
    SF_GEAR_PART = 64,
    SF_NOSE_GEAR_LOWEST = 96,
};

inline constexpr int REF_NONE = 2001;             // a point's reference point: none
inline constexpr int REF_GEAR = 2000;             // marks a gear reference point
inline constexpr int GEAR_POINT_NONE = 2001;      // a gear leg without point
inline constexpr std::uint8_t COLOUR_NONE = 0xFF; // lid or second colour -1
inline constexpr int TEXSRC_MAIN = 0x100;         // any bit of 0xFF00: the multi-view bitmap

struct ModelPoint {
    float x, y, z;
    std::uint8_t reserved[24];
    float localX, localY, localZ;
    std::int32_t marker;
    std::int32_t frameSlot;
    std::uint8_t hidden;
    std::uint8_t pad[3];
    std::int32_t SpecialFunction;
    std::int32_t reference;
    std::int32_t pickIndex;
    std::uint8_t spare[8]; // once a build pointer; the record keeps its 80-byte layout
};

struct FaceData {
    PoolRef corners, tu, tv;
    std::uint8_t count, pad0[3];
    float ratio;
    std::uint8_t secondColour, pad1[3];
    std::int32_t texture;
    std::int32_t unused[3];
};

struct ThickFaceData {
    PoolRef corners, tu, tv;
    std::uint8_t count, pad0[3];
    float thickness;
    std::int32_t frontTexture;
    std::int32_t backTexture;
    float thicknessAsRead;
    std::int32_t unused[2];
};

struct CylinderData {
    float radius;
    std::uint8_t lid1, lid2, segments, pad0;
    std::int32_t end1, end2, unused0;
    float radiusAsRead;
    std::int32_t unused[4];
};

struct TubeData {
    float radius;
    std::uint8_t lid1, lid2, segments, pad0;
    PoolRef points;
    std::uint8_t count, pad1[3];
    std::int32_t unused0;
    float radiusAsRead;
    std::int32_t unused[4];
};

struct WheelData {
    PoolRef block; // 10 ints: [3] centre, [7] [8] texture centre u v, [9] texture radius (1/50 px)
    float rimRadius, radius, width;
    std::uint8_t rimColour, pad0[3];
    std::int32_t texture;
    std::int32_t unused0;
    float rimRadiusAsRead, radiusAsRead, widthAsRead;
};

struct ModelGroup {
    std::int32_t GroupType;
    union {
        FaceData f;
        ThickFaceData b;
        CylinderData c;
        TubeData y;
        WheelData w;
    } g;
    std::uint8_t colour;
    std::uint8_t hidden;
    std::uint8_t pad[2];
    std::int32_t spare;
};

struct ModelColour {
    std::uint8_t r, g, b, pad;
    float alpha;
    float material;
    std::int32_t textureSlot;
    std::int32_t imported;
};

struct ModelRotor {
    platform::rm::RmFrame* frame;
    platform::rm::RmMesh* currentVisual; // one of the visual sets
    platform::rm::RmMesh* visualSets[3]; // standstill, turning, always
    platform::rm::RmObject* extraObject; // slot 0 only
    std::int32_t centre;
    std::int32_t type; // 0 main, 1 tail, 2 propeller, 3 of an imported object
    float radius;
    std::uint8_t colour, secondColour, pad0[2];
    std::int32_t inUse;
    float sideTilt, camber; // degrees
    Vector3 axes[3];
    Vector3 baseAxes[3];
    std::uint8_t further[32];
    float radiusAsRead;
    float testSpeed;
    std::int32_t words[2];
    std::int32_t pad1;
};

struct ModelGear {
    float rotX, rotY, rotZ, twist; // radians
    std::int32_t point;            // 2001 none
    std::int32_t retractFunction;  // -1 unused, 0 none, 1..8 presets, 99 user defined
};

struct ModelRudder {
    std::int32_t defined;
    std::int32_t hinge1, hinge2, trailing;
    Vector3 third, normal, hinge;
};

struct ModelObject {
    std::int32_t reference;
    Vector3 scale;
    Vector3 rotation;
    std::int32_t firstPoint, pointCount;
    std::int32_t firstGroup, groupCount;
    std::int32_t firstColour, colourCount;
    char fileName[316];
    std::int32_t defaultEdge;
};

struct ModelTexture {
    std::int32_t inUse;
    std::int32_t transparent;
    std::int32_t keyR, keyG, keyB;
    std::int32_t width, height;
    std::int32_t texelU, texelV;
    std::int32_t fileSize;
    platform::rm::RmTexture* texture; // null when not loaded
};

struct ModelRoundingPair {
    std::int32_t first, second;
};

struct ModelIndexPool {
    std::int32_t count;
    std::int32_t data[MODEL_POOL_SIZE];
};

struct ModelMeshSet {
    std::int32_t nextFreeSlot;
    std::int32_t buildFlag;
    platform::rm::RmFrame* frames[80];
    platform::rm::RmMesh* visuals[80];
    platform::rm::RmMesh* pointMarkers;
    platform::rm::RmMesh* viewOverlay;
    platform::rm::RmMesh* faceEdges;
    platform::rm::RmMaterial* rotorMaterial;
    platform::rm::RmMesh* kosMesh;        // the coordinate axes
    platform::rm::RmFrame* kosLabels[3]; // their X, Y, Z labels
    platform::rm::RmMaterial* materials[MODEL_COLOUR_SLOTS];
};

struct ModelRecord {
    Basis viewBasis;
    float viewExtra[3];
    ModelRotor rotors[MODEL_ROTORS];
    float gearPosition;
    std::int32_t gearWords[2];
    float retractDuration;
    ModelGear gears[MODEL_GEARS];
    Vector3 lengthVector;
    std::int32_t EDEF;
    std::int32_t handLaunch;
    std::int32_t nxt_vertices_indx, nxt_find_vertex_indx, nxt_group_info_indx;
    std::int32_t roundingCount;
    ModelRoundingPair rounding[MODEL_EDGE_ROOM];
    ModelRudder rudders[MODEL_RUDDERS];
    char bitmapName[272];
    std::int32_t bitmapWindowWords[2];
    std::int32_t bitmapWidth, bitmapHeight;
    std::int32_t pad0;
    platform::rm::RmTexture* bitmapTexture; // the multi-view bitmap
    float crease; // radians
    std::int32_t smokePoint;
    std::int32_t transparentColour;
    std::int32_t texMinU, texMinV, texMaxU, texMaxV;
    std::int32_t pointCount, groupCount, furtherCount, objectCount, textureCount, colourCount;
    std::int32_t modelType; // 0 helicopter, 1 aeroplane
    ModelGroup groups[MAX_MODEL_G];
    ModelObject objects[MODEL_MAX_OBJECTS];
    ModelTexture textures[MODEL_MAX_TEXTURES];
    std::int64_t textureTimes[MODEL_MAX_TEXTURES];
    ModelIndexPool pool;
    std::int32_t pad2;
    ModelPoint points[MAX_MODEL_P];
    ModelMeshSet meshSet;
    ModelColour colours[MODEL_COLOUR_SLOTS];
    float lowestHeight;
    float half; // 0.5 at reset
    std::int32_t pad1;
    float* triangleBuffer; // the optimiser's capture buffer
    std::int32_t triangleCount;
    std::int32_t pad3;
};

#pragma GCC diagnostic pop

static_assert(std::is_trivially_copyable_v<ModelRecord>);
static_assert(sizeof(PoolRef) == 4 && sizeof(FaceData) == 40 && sizeof(ThickFaceData) == 40 &&
              sizeof(CylinderData) == 40 && sizeof(TubeData) == 40 && sizeof(WheelData) == 40);
static_assert(sizeof(ModelGroup) == 52 && sizeof(ModelColour) == 20 && sizeof(ModelRudder) == 52 &&
              sizeof(ModelObject) == 372 && sizeof(ModelGear) == 24 && sizeof(ModelRoundingPair) == 8);
static_assert(sizeof(ModelPoint) == 80 && sizeof(ModelTexture) == 48 && sizeof(ModelRotor) == 200);

// The two records of the editor.
extern ModelRecord model;
extern ModelRecord modelSnapshot;
// 0 while the record is set up or a project is read: the 3D refresh and drawing then do nothing.
extern int ModelReady;
// Program-wide texts kept with the model record: the scratch text string-table texts are loaded
// into, and the names of the editor's language menu.
extern std::string scratchText;
extern std::string languageNames[10];

// Whether the 3D scene must be rebuilt: compares the parts the scene is built from (points,
// colours, groups, control surfaces, pool, objects, rotors, gear, counts, textures). A snapshot
// whose point count is 0 or less always differs. The display switches belong to the caller.
bool ModelDiffersFromSnapshot(const ModelRecord& current, const ModelRecord& snapshot);

// Sets a record cleared to zero to a new model.
void InitModel(ModelRecord& record);
// Clears a record to zero and sets it up as a new model.
void ClearModel(ModelRecord& record);

// Helpers on group kinds.
inline bool IsFaceType(int type) {
    return type == GROUP_FACE || type == GROUP_THICK_FACE;
}
inline bool HasMainTexture(int source) {
    return (source & 0xFF00) != 0;
}

// Releases every retained-mode object the 3D build keeps in the record.
void ReleaseModel3D(ModelRecord& record);
void ReleaseRotorVisuals(ModelRotor& rotor);
// Gives a record read over a copy of the live one the live record's scene handles (the 3D build's
// objects, rotor frames, bitmap and buffer handles). A read copies the live record first, so after
// the live scene is released its handles in the copy would point at released objects.
void TakeSceneHandles(const ModelRecord& live, ModelRecord& read);
