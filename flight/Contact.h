#pragma once
// Ground contact: contact slots, the contact pass over the model's points and the contact
// response (spring and damper along the normal in series with the surface, plus friction).
#include "flight/Attitude.h"
#include "flight/SimBody.h"
#include "flight/Terrain.h"

constexpr int CONTACT_SLOTS = 31;

struct ContactSlot {
    int point = -1;
    float clearance = 0;
    const GroundSurface* surface = nullptr;
    Vector3 anchor{0, 0, 0};
    float loadLength = 0;
    unsigned char flags = 0; // bit 0 sticking, bit 1 gear leg bent
    bool processed = false;
    Vector3 normal{0, 1, 0};
    int refresh = 0;
    // The leg's turn of the last response: first turn (cos, -sin), bend, last turn (cos, sin).
    float firstCos = 1, firstSin = 0;
    RotationZX bend{{0, 0, 1, 1, 0, 1, 0, 0}};
    float lastCos = 1, lastSin = 0;
    RotationZX loadBend{{0, 0, 1, 1, 0, 1, 0, 0}}; // the bend of the load alone
};

extern ContactSlot ContactSlots[CONTACT_SLOTS];

void ClearContactSlots(SimBody& model);
void AddContactSlot(int index, SimBodyPoint& point, const Vector3& n, float c, const GroundSurface* surface,
                    ContactSlot* slots, int& code);
bool CanTakeContact(const SimBodyPoint& p, const ContactSlot* slots);
bool CanTakeContactPair(const SimBodyPoint& a, const SimBodyPoint& b, const ContactSlot* slots);
// A panorama scenery's ground, obstacles, camera place and start places as the flight asks them (scenery
// coordinates, y up); installed while a panorama is active, null in the 3D world.
class PanoramaGround {
  public:
    virtual ~PanoramaGround() = default;
    virtual void UpdateGroundRoughness(const Vector3& velocity) = 0;
    // The ground height below the model's reference point, the nearest polygon's distance and the worst
    // amount by which the point lies outside a polygon in reach (negative); per octant of the model's axes
    // the distance a point must lie from the reference point to reach a polygon in reach.
    virtual void GroundBelow(const Vector3& p, const Basis& axes, float extentRadius, float& height,
                             float& nearest, float& worstExcess, float octantThreshold[8]) = 0;
    // Point `index` moving from p0 to p1 with its radius along the normal: its penetration (negative below
    // the ground) or 0.1 when it touches nothing; `contact` is where it rests, just above the surface. A
    // wheel rolls over the surface's bumps.
    virtual float PointContact(int index, const Vector3& p0, const Vector3& p1, float radius, bool wheel,
                               Vector3& normal, const GroundSurface*& surface, Vector3& contact) = 0;
    // Scenery edges (a table's rim, a roof's ridge) that model edges can hit; in reach when their first
    // contact polygon was in reach of the last ground query.
    virtual int SceneryEdgeCount() const = 0;
    virtual bool SceneryEdgeInReach(int edge) const = 0;
    // The model edge from b to a (a - b: d1 now, d0 one sub-step earlier; b at b1 now, b0 before) against
    // scenery edge `edge`: whether it touches (a search only counts a new crossing), where, how deep
    // (negative) and the normal that pushes it out, with the touched surface.
    virtual bool EdgeContact(const Vector3& b1, const Vector3& b0, const Vector3& d1, const Vector3& d0,
                             int edge, bool search, Vector3& position, float& depth, Vector3& normal,
                             const GroundSurface*& surface) = 0;
    // A model edge's end point that left a scenery edge: when it lies on one of the edge's polygons, its
    // next sweep starts just in front of it.
    virtual void LeaveSceneryEdge(int edge, const Vector3& point, Vector3& sweepStart) = 0;
    // Marks a rotor whose disc a scenery edge in reach cuts as struck (in-use -1, its engine stopped).
    virtual void CheckRotorStrike(SimBody& model) = 0;
    virtual float CrashFloor() const = 0;
    // How deep the model lies behind an obstacle (negative), else 1.
    virtual float ClipBehindObstacle(const Vector3& position) = 0;
    virtual Vector3 CameraPlace() const = 0;
    // How far down from the zenith the photo reaches, degrees: the view's lower edge stays on it.
    virtual float ViewLimit() const = 0;
    // The start place for the model type (0 helicopter, 1 aeroplane) with the wind direction (degrees):
    // position, ground normal, heading (degrees, the flight's convention) and kind (0 to 2 runways); false
    // without start places.
    virtual bool StartPlace(int modelType, float windDirection, Vector3& position, Vector3& normal,
                            float& heading, int& kind) = 0;
};
extern PanoramaGround* ActivePanoramaGround;

// The contact pass of one sub-step, on the 3D world's terrain or the active panorama's ground;
// `edgeContacts`: model edges against the panorama's scenery edges too (collision detection on, in flight).
void ComputeGroundContact(SimBody& model, int& code, ContactSlot* slots, float steering = 0,
                          bool edgeContacts = false);
float PlaceModelOnGround(SimBody& model, float headingDeg, float pitchFactor);
// How far below the centre a wheel touches: its tyre radius, less as it leans over (the contact runs
// round the tyre's elliptic outline), never less than its width.
float WheelContactRadius(const SimBody& model, const SimBodyWheel& w);

struct ContactParams {
    float MASSE = 1;
    float HAUPT_CT_X = 400, HAUPT_CT_Z = 400, HAUPT_CR = 4000, HAUPT_D = 60;
    float SPORN_CT_XZ = 300, SPORN_CR = 2000, SPORN_D = 30;
    float U0_X = 0.5f, U_X = 0.4f, U0_Z = 0.6f, U_Z = 0.5f;
    float q1 = 0, q2 = 0, q3 = 0, q4 = 0; // friction constants of the reset
    float toeIn = 0;
    bool panorama = false;
    float modelSize = 1e30f; // slot 12: the rotor's diameter or the wing's span (m)
    // The step's pitch, yaw and roll inertias (kg m^2); none given leaves the ground's force unbounded.
    Vector3 inertia{0, 0, 0};
    void DeriveFriction();
};

struct ContactInputs {
    Vector3 bodyVelocity;
    float pitchRate, yawRate, rollRate;
    float steering;
    float accelSq, accelLimitSq;
    float dt = 0;
    bool lastSubStep = false; // the last sub-step before a visual frame
    bool playback = false;    // a played flight: the legs never bend for good
    // The torque trainer holds the model nose up: it sets down on its tail, which no knock dents.
    bool heldOnItsTail = false;
};

// Turns every used slot into force and moment sums in body axes.
// How fast the contact forces grow against the motion, for the sub-step to take them implicitly:
// about the body's pitch, yaw and roll axes (N m s, N m per radian) and along the world's axes (N s/m, N/m).
struct ContactSlopes {
    Vector3 angularDamping{0, 0, 0}, angularStiffness{0, 0, 0};
    Vector3 linearDamping{0, 0, 0}, linearStiffness{0, 0, 0};
};
void ContactResponse(SimBody& model, ContactSlot* slots, int code, const ContactParams& p,
                     const ContactInputs& in, Vector3& forceSum, Vector3& momentSum,
                     ContactSlopes* slopes = nullptr);
