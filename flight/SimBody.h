#pragma once
// What the flight physics needs of the flown model: attitude, position, contact points and the
// two rotor records. The engine's model record fills one of these; tests build one in code.
#include <cstdint>
#include <vector>

#include "geometry/SimVec.h"
#include "modeldata/ModelLimits.h"

// Special-function bits of a point as the simulator uses them.
enum : int {
    SF_GEAR_MASK = 96, // 32 lowest main-gear point, 64 gear component, 96 nose or tail point
    SF_GEAR_MAIN = 32,
    SF_GEAR_COMPONENT = 64,
    SF_GEAR_NOSE = 96,
    SF_GEAR_LOWEST = 32,    // the bit of a leg's lowest point, main or nose (the tyre's centre)
    SF_ROTOR_MASK = 0xF000, // bits 12 to 15
    SF_EDGE_POINT = 1 << 16,
    SF_GEAR_TAKES_CONTACT = 1 << 17,
    SF_SLOT_MASK = 31,
};

// Main gear: the lowest point of a main leg or a component hanging on it.
inline bool IsMainGear(int gearBits) {
    return gearBits == SF_GEAR_MAIN || gearBits == SF_GEAR_COMPONENT;
}

struct SimBodyPoint {
    Vector3 model{0, 0, 0}; // body coordinates, metres
    Vector3 world{0, 0, 0};
    Vector3 sweepStart{0, 0, 0};
    Vector3 rest{0, 0, 0}; // offset from the reference point (gear points)
    int special = 31;      // special function; low five bits hold the slot reference (31 = none)
    int reference = SIM_REF_NONE;   // reference point; 0..3 = rotor slot of a rotor rim point
    int slot = SIM_NO_CONTACT_SLOT; // contact slot
    int kind = 2;          // 0 no contact point, 1 positioned only, 2 contact point
    int frameSlot = 0;     // the drawn model's frame the point moves with (0 = the model's own)
    int wheelPoint = -1;   // a gear component's lowest leg point, which takes its contacts
    float distance = 0;    // from the origin, m (10000 for a leg's lowest point)
    // A point carrying a frame of its own (a gear leg's pivot) once retraction or steering turned
    // it: the frame's direction and up relative to the model.
    bool frameTurned = false;
    Vector3 frameDir{0, 0, 1}, frameUp{0, 1, 0};
    Vector3 previous{0, 0, 0}; // the sweep start of the pass before (a panorama's edge contacts)
    int trackedEdge = -1;      // an edge point's scenery edge, -1 none
    bool bent = false;         // a leg bent for good moved it off its read place
};

inline bool HasContactSlot(const SimBodyPoint& p) {
    return p.slot < SIM_NO_CONTACT_SLOT;
}

// A contact edge between two contact points (the silhouette the model touches scenery edges with): its
// four generated edge points, which stand in for it in the contact slots, and its two gear anchors.
struct SimBodyContactEdge {
    int a = 0, b = 0;
    float length = 0;
    int edgePoints[4] = {-1, -1, -1, -1};
    Vector3 direction{0, 0, 1};
    int anchor1 = -1, anchor2 = -1;
};

struct SimBodyRotor {
    int inUse = 0; // 1 in use, -1 struck
    int engine = 0;
    float engineRunning = 1;
    Basis axes{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};     // body axes; the third is the shaft
    Basis restAxes{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}; // as built, before any disc tilt
    Vector3 centre{0, 0, 0};
    float radius = 0;
    float speed = 0; // shown rotor speed
    float cone = 0;
};

// A wheel on a gear contact point: its centre, the generated side points that show its lean,
// tyre radius and width.
struct SimBodyWheel {
    int centre = -1, inner = -1, outer = -1;
    float radius = 0, width = 0;
};

// A wheel drawn on its own frame that spins while it rolls.
struct SimBodyWheelLink {
    int meshSlot = -1; // -1: no wheel
    int frameSlot = 0;
    float spinRate = 0;  // m/s of the tyre surface
    float turnAngle = 0; // radians
    float radius = 0;    // m
};

// A retractable landing-gear leg: its turn when fully retracted, about its pivot point.
struct SimBodyGearLeg {
    float rx = 0, ry = 0, rz = 0, twist = 0;
    int point = 0; // the pivot; 0 = unused
};

// The static turn of a gear leg kept per frame slot: retraction writes its bends and turns, the
// steering the first turn; the contact response turns the loaded leg by them.
struct SimBodyLegTurn {
    float staticX = 0, firstTurn = 0, staticZ = 0, lastTurn = 0;
};

constexpr int SIM_BODY_FRAME_SLOTS = 80;

// The gear leg of a frame slot of a model with wheel groups: permanent bend, upper end, where the
// load puts the point and the leg's axes, and the rest axes the turns start from.
struct SimBodyLegRecord {
    float bendX = 0, bendZ = 0;
    Vector3 anchor{0, 0, 0};
    Vector3 computedPoint{0, 0, 0};
    Vector3 axisA{0, 0, 1}, axisB{0, 1, 0};
    Vector3 restA{0, 0, 1}, restB{0, 1, 0};
    Vector3 loadedLeg{0, 0, 0};
    Vector3 loadedPoint{0, 0, 0};
    int pendingPoint = -1;
    bool placed = false; // the load has placed the leg's frame since the model was read
};

// A point the contact response displaced on the last sub-step before a frame: its vertices move
// there for the frame; `permanent` when the bent leg keeps the point there for good.
struct SimBodyMovedPoint {
    int point = -1;
    Vector3 position{0, 0, 0};
    bool permanent = false;
};

struct SimBody {
    Basis attitude{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Vector3 position{0, 0, 0};
    float heightAboveGround = 0;
    float groundHeight = 0;
    float contactRadius = 1;
    float lowestY = 0; // model y of the lowest point (<= 0)
    float speed = 0;
    std::vector<SimBodyPoint> points;
    SimBodyRotor rotors[4];
    Vector3 smokePoint{0, 0, 0};
    bool hasWheelGroups = false;
    std::vector<SimBodyWheel> wheels;
    SimBodyGearLeg gearLegs[3];
    float gearPosition = 0; // 0 down, 1 retracted
    float retractTime = 0;  // s
    float lastGearPosition = 0, lastSteering = 0;
    int steeringPoint = -1;                   // the nose or tail gear's reference point
    std::vector<unsigned char> marks;         // animation marks of the contact pass, one per point
    std::vector<SimBodyWheelLink> wheelLinks; // per point; empty when the model has none
    int spinList[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}; // points whose wheel spins
    int partBroken = 0, rotorBroken = 0, gearBent = 0, obstacleHit = 0;
    int handLaunch = 0; // thrown into the air at the start
    SimBodyLegTurn legTurns[SIM_BODY_FRAME_SLOTS];
    SimBodyLegRecord legRecords[SIM_BODY_FRAME_SLOTS];
    std::vector<SimBodyMovedPoint> movedPoints; // models without wheel groups; emptied every sub-step
    std::vector<SimBodyContactEdge> contactEdges;
    // Per octant of the model's axes (bit 0 x >= 0, bit 1 y >= 0, bit 2 z >= 0): how far from the origin a
    // point must lie to reach the panorama's ground in reach; written by the ground query.
    float octantThreshold[8] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};

    // Each point's distance from the origin (10000 for a leg's lowest point, always tested) and the
    // contact radius, after the points were set.
    void ComputeRadii();
};
