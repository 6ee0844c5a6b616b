#include "flight/Contact.h"

#include <algorithm>
#include <cmath>

using namespace simv;

ContactSlot ContactSlots[CONTACT_SLOTS];

void SimBody::ComputeRadii() {
    float best = 0;
    for (SimBodyPoint& p : points) {
        float d = Dot(p.model, p.model);
        if (d > best) best = d;
        p.distance = (p.special & SF_GEAR_LOWEST) ? 10000.0f : std::sqrt(d);
    }
    contactRadius = 1.1f * std::sqrt(best);
}

void ClearContactSlots(SimBody& model) {
    for (int i = 0; i < CONTACT_SLOTS; ++i)
        ContactSlots[i] = ContactSlot{};
    for (SimBodyPoint& p : model.points) {
        p.slot = SIM_NO_CONTACT_SLOT;
        p.special |= SF_SLOT_MASK;
    }
}

void AddContactSlot(int index, SimBodyPoint& point, const Vector3& n, float c, const GroundSurface* surface,
                    ContactSlot* slots, int& code) {
    if (!surface) return;
    int s = point.slot;
    if (!HasContactSlot(point)) {
        s = -1;
        for (int k = 0; k < CONTACT_SLOTS; ++k)
            if (slots[k].point == -1) {
                s = k;
                break;
            }
        if (s < 0) return;
        ContactSlot& slot = slots[s];
        slot = ContactSlot{};
        slot.point = index;
        slot.clearance = c;
        slot.normal = n;
        slot.surface = surface;
        point.slot = s;
    } else {
        ContactSlot& slot = slots[s];
        if (slot.refresh == 1) {
            slot.clearance = c;
            slot.normal = n;
            slot.refresh = 0;
        } else {
            Vector3 v = Add(Scale(c, n), Scale(slot.clearance, slot.normal));
            float len = Length(v);
            if (len > 1e-9f) {
                slot.clearance = -len;
                slot.normal = Scale(1.0f / -len, v);
            } else
                slot.clearance = 0; // contacts cancel: keep the previous normal
        }
        slot.surface = surface;
    }
    if (code < s) code = s;
}

bool CanTakeContact(const SimBodyPoint& p, const ContactSlot* slots) {
    if (HasContactSlot(p)) return true;
    for (int k = 0; k < CONTACT_SLOTS; ++k)
        if (slots[k].point == -1) return true;
    return false;
}

bool CanTakeContactPair(const SimBodyPoint& a, const SimBodyPoint& b, const ContactSlot* slots) {
    int lacking = (HasContactSlot(a) ? 0 : 1) + (HasContactSlot(b) ? 0 : 1);
    for (int k = 0; k < CONTACT_SLOTS && lacking > 0; ++k)
        if (slots[k].point == -1) --lacking;
    return lacking <= 0;
}

namespace {
// Marks of the gear animation on a leg's reference point: the leg turns (steering or retraction), it
// also bends and twists (retraction), and its row of the animation in the low bits.
enum : unsigned char { MARK_TURNS = 0x40, MARK_BENDS = 0x80, MARK_ROW_MASK = 3 };

// One row of the gear animation: the turn about y, the bend, the twist.
struct GearRow {
    float cy = 1, sy = 0;
    RotationZX zx{};
    float ct = 1, st = 0;
};
} // namespace

PanoramaGround* ActivePanoramaGround = nullptr;

namespace {
void EdgeContacts(SimBody& model, PanoramaGround& pano, ContactSlot* slots, int& code);
} // namespace

namespace {
// The ground under the model: the panorama's (with the bounds that say whether anything is in reach) or
// the 3D world's height.
void MeasureGround(SimBody& model, PanoramaGround* pano, float& nearestBound, float& excessBound) {
    const Vector3& pos = model.position;
    if (pano) {
        for (SimBodyPoint& p : model.points)
            p.previous = p.sweepStart;
        pano->GroundBelow(pos, model.attitude, model.contactRadius, model.groundHeight, nearestBound,
                          excessBound, model.octantThreshold);
    } else {
        model.groundHeight = TerrainHeight(-pos.x, pos.z);
    }
    model.heightAboveGround = pos.y - model.groundHeight;
}

// Gear animation: retraction moves the legs, steering turns the nose or tail gear. Marks the legs'
// reference points and fills their rows; true when anything turns this pass.
bool AnimateGear(SimBody& model, float steering, GearRow rows[3]) {
    const int count = static_cast<int>(model.points.size());
    if (model.marks.size() != model.points.size())
        model.marks.assign(model.points.size(), 0);
    else
        std::fill(model.marks.begin(), model.marks.end(), 0);
    bool animate = false;
    if (std::fabs(model.gearPosition - model.lastGearPosition) > 0.0025f) {
        for (int k = 0; k < 3; ++k) {
            const SimBodyGearLeg& g = model.gearLegs[k];
            if (g.point <= 0 || g.point >= count) continue;
            float gp = model.gearPosition;
            rows[k].cy = std::cos(gp * g.ry);
            rows[k].sy = std::sin(gp * g.ry);
            PrepareRotationZX(gp * g.rx, gp * g.rz, &rows[k].zx);
            rows[k].ct = std::cos(gp * g.twist);
            rows[k].st = std::sin(gp * g.twist);
            model.marks[g.point] = static_cast<unsigned char>(k | MARK_TURNS | MARK_BENDS);
            int fsl = model.points[g.point].frameSlot;
            if (fsl >= 0 && fsl < SIM_BODY_FRAME_SLOTS)
                model.legTurns[fsl] = SimBodyLegTurn{gp * g.rx, gp * g.ry, gp * g.rz, gp * g.twist};
            animate = true;
        }
        model.lastGearPosition = model.gearPosition;
    } else if (model.steeringPoint >= 0 && model.steeringPoint < count &&
               std::fabs(steering - model.lastSteering) > 0.0025f && model.gearPosition < 0.02f &&
               !model.gearBent) {
        rows[0].cy = std::cos(steering);
        rows[0].sy = std::sin(steering);
        model.marks[model.steeringPoint] = MARK_TURNS;
        int fsl = model.points[model.steeringPoint].frameSlot;
        if (fsl >= 0 && fsl < SIM_BODY_FRAME_SLOTS) model.legTurns[fsl].firstTurn = steering;
        model.lastSteering = steering;
        animate = true;
    }
    return animate;
}

// A gear point follows its turning leg; a leg's pivot turns its frame (for drawing).
void MoveWithGear(SimBody& model, SimBodyPoint& p, std::size_t i, const GearRow rows[3]) {
    const int count = static_cast<int>(model.points.size());
    if ((p.special & SF_GEAR_MASK) && p.reference >= 0 && p.reference < count &&
        (model.marks[p.reference] & MARK_TURNS)) {
        unsigned char mark = model.marks[p.reference];
        const GearRow& row = rows[mark & MARK_ROW_MASK];
        const Vector3& o = p.rest;
        Vector3 S = V(o.x * row.cy + o.z * row.sy, o.y, o.z * row.cy - o.x * row.sy);
        if (mark & MARK_BENDS) {
            RotateZX(&S, &row.zx);
            RotateXZByCosSin(&S, row.ct, row.st);
        }
        p.model = Add(model.points[p.reference].model, S);
        p.distance = (p.special & SF_GEAR_LOWEST) ? 10000.0f : Length(p.model);
    } else if (!(p.special & SF_GEAR_MASK) && p.reference == SIM_REF_OWN_FRAME &&
               (model.marks[i] & MARK_TURNS)) {
        unsigned char mark = model.marks[i];
        const GearRow& row = rows[mark & MARK_ROW_MASK];
        Vector3 dir = V(row.sy, 0, row.cy), up = V(0, 1, 0);
        if (mark & MARK_BENDS)
            for (Vector3* v : {&dir, &up}) {
                RotateZX(v, &row.zx);
                RotateXZByCosSin(v, row.ct, row.st);
            }
        p.frameDir = dir;
        p.frameUp = up;
        p.frameTurned = true;
    }
}

// The point's clearance above what it would touch (negative: below), with the surface and its normal.
// `face`: the pass's last ground face of the 3D world (Terrain.h).
float PointClearance(SimBody& model, SimBodyPoint& p, std::size_t i, PanoramaGround* pano, bool near,
                     const Vector3& previous, Vector3& normal, const GroundSurface*& surface,
                     const GroundFace*& face) {
    float c;
    if (pano) {
        c = model.heightAboveGround;
        // Only points far enough out in their octant can reach a polygon in reach.
        const int octant = (p.model.x >= 0 ? 1 : 0) | (p.model.y >= 0 ? 2 : 0) | (p.model.z >= 0 ? 4 : 0);
        if ((near && p.distance >= model.octantThreshold[octant]) || c < 0) {
            // A wheel touches with its tyre, the radius along the normal less as it leans over.
            float radius = 0.0025f;
            bool wheel = false;
            if (p.special & SF_GEAR_LOWEST)
                for (const SimBodyWheel& w : model.wheels)
                    if (w.centre == static_cast<int>(i)) {
                        radius = std::fmax(radius, WheelContactRadius(model, w));
                        wheel = true;
                    }
            Vector3 contact;
            c = pano->PointContact(static_cast<int>(i), previous, p.world, radius, wheel, normal, surface,
                                   contact);
            // The next pass moves the point from just above the surface it rests on.
            if (c < 0.1f) p.sweepStart = contact;
        }
    } else if (near) {
        c = ContactClearance(p.world, p.special, surface, face);
        if (surface == &DefaultGroundSurface)
            TerrainNormal(normal, -p.world.x, p.world.z), normal.x = -normal.x;
        else {
            normal = face ? face->normal : V(0, 1, 0);
            if (normal.y < 0) // a face listed upside down must still push up
                normal = Scale(-1, normal);
        }
    } else
        c = model.heightAboveGround;
    if ((p.special & SF_GEAR_LOWEST) && !pano) {
        // A wheel on this point touches with its tyre, less when it leans over.
        for (const SimBodyWheel& w : model.wheels)
            if (w.centre == static_cast<int>(i)) c -= WheelContactRadius(model, w);
    }
    return c;
}

// What the clearance means for the point: a free point gives up its slot (a wheel keeps it for a
// fresh start), a rotor rim below the ground strikes its rotor, any other point below books a contact.
void BookContact(SimBody& model, SimBodyPoint& p, std::size_t i, float c, const Vector3& normal,
                 const GroundSurface* surface, ContactSlot* slots, int& code) {
    const int count = static_cast<int>(model.points.size());
    int gear = p.special & SF_GEAR_MASK;
    if (gear == SF_GEAR_COMPONENT && !(p.special & SF_GEAR_TAKES_CONTACT)) return;
    if (p.special & SF_ROTOR_MASK) return;
    bool rimPoint = gear == 0 && p.reference >= 0 && p.reference <= 3;
    if (c >= 0) {
        if (HasContactSlot(p)) {
            ContactSlot& s = slots[p.slot];
            if (p.special & SF_GEAR_LOWEST) {
                s.flags &= ~2;
                s.refresh = 1;
            } else {
                s.point = -1;
                p.slot = SIM_NO_CONTACT_SLOT;
            }
        }
    } else if (rimPoint) {
        if (c < -0.03f) {
            SimBodyRotor& r = model.rotors[p.reference];
            r.inUse = -1;
            if (r.engine) r.engineRunning = 0;
        }
    } else {
        // A gear component's contact is its leg's: booked on the wheel point.
        int taker = static_cast<int>(i);
        if (gear == SF_GEAR_COMPONENT && p.wheelPoint >= 0 && p.wheelPoint < count &&
            (model.points[p.wheelPoint].special & SF_GEAR_LOWEST))
            taker = p.wheelPoint;
        AddContactSlot(taker, model.points[taker], normal, c, surface, slots, code);
    }
    if (!rimPoint) p.special = (p.special & ~SF_SLOT_MASK) | SF_SLOT_MASK;
}
} // namespace

void ComputeGroundContact(SimBody& model, int& code, ContactSlot* slots, float steering, bool edgeContacts) {
    PanoramaGround* pano = ActivePanoramaGround;
    float nearestBound = 1000, excessBound = -1000;
    MeasureGround(model, pano, nearestBound, excessBound);
    code = -1;
    // Each pass measures the depth anew: contacts of one pass add up, passes don't.
    for (int k = 0; k < CONTACT_SLOTS; ++k)
        if (slots[k].point != -1) slots[k].clearance = 0;
    GearRow rows[3];
    const bool animate = AnimateGear(model, steering, rows);
    bool near = model.heightAboveGround < model.contactRadius || nearestBound < model.contactRadius ||
                excessBound > -model.contactRadius;
    // The world's ground faces as they are now: a face found in an earlier pass may be gone with its list.
    const GroundFace* face = GroundFaceList;
    // Far above the ground with nothing turning, a plain point (no gear, no slot) cannot touch and its
    // world position is read by no one before a pass near the ground works it out again.
    const bool farAndStill = !near && !animate;
    for (size_t i = 0; i < model.points.size(); ++i) {
        SimBodyPoint& p = model.points[i];
        if (p.kind == 0) continue;
        if (farAndStill && !HasContactSlot(p) && (p.special & (SF_GEAR_MASK | SF_SLOT_MASK)) == SF_SLOT_MASK)
            continue;
        if (animate) MoveWithGear(model, p, i, rows);
        const Vector3 previous = p.sweepStart;
        p.world = Add(ToWorld(p.model, model.attitude), model.position);
        p.sweepStart = p.world;
        if (p.kind == 1) continue;
        const GroundSurface* surface = &DefaultGroundSurface;
        Vector3 normal{0, 1, 0};
        const float c = PointClearance(model, p, i, pano, near, previous, normal, surface, face);
        BookContact(model, p, i, c, normal, surface, slots, code);
    }
    if (pano && edgeContacts) EdgeContacts(model, *pano, slots, code);
}

namespace {
bool ValidPoint(const SimBody& m, int i) {
    return i >= 0 && i < static_cast<int>(m.points.size());
}

void FreeSlot(SimBodyPoint& p, ContactSlot* slots) {
    if (HasContactSlot(p) && p.slot < CONTACT_SLOTS) slots[p.slot].point = -1;
    p.slot = SIM_NO_CONTACT_SLOT;
}

// An edge point stands where the model edge touches: its model position follows the contact.
void PlaceEdgePoint(SimBody& m, SimBodyPoint& p, const Vector3& contact) {
    p.model = ToBody(Sub(contact, m.position), m.attitude);
    p.world = p.sweepStart = contact;
}

// With both gear anchors the contact goes to the legs, split by where along the edge it lies.
void SplitOnAnchors(SimBody& m, const SimBodyContactEdge& e, const Vector3& contact, const Vector3& n,
                    float depth, const GroundSurface* surface, ContactSlot* slots, int& code) {
    const float len = e.length > 1e-6f ? e.length : 1e-6f;
    const float t = std::clamp(Length(Sub(contact, m.points[e.anchor1].world)) / len, 0.0f, 1.0f);
    AddContactSlot(e.anchor1, m.points[e.anchor1], n, (1 - t) * depth, surface, slots, code);
    AddContactSlot(e.anchor2, m.points[e.anchor2], n, t * depth, surface, slots, code);
}

// Near one of its ends (the first or last tenth) a model edge's push leans toward those of the model edges
// that share that end and touch the same scenery edge, the more the nearer the end: where one edge hands
// the contact on to the next the normal turns smoothly.
Vector3 BlendWithNeighbours(const SimBody& m, std::size_t index, int scenery, const Vector3& at,
                            const Vector3& n, PanoramaGround& pano) {
    const SimBodyContactEdge& e = m.contactEdges[index];
    const Vector3 d = Sub(m.points[e.a].world, m.points[e.b].world);
    const float len2 = Dot(d, d);
    if (len2 < 1e-12f) return n;
    const float t = Dot(Sub(at, m.points[e.b].world), d) / len2;
    int shared;
    float weight;
    if (t < 0.1f)
        shared = e.b, weight = 1 - 10 * t;
    else if (t > 0.9f)
        shared = e.a, weight = 10 * (t - 0.9f);
    else
        return n;
    Vector3 sum = n;
    for (std::size_t k = 0; k < m.contactEdges.size(); ++k) {
        const SimBodyContactEdge& o = m.contactEdges[k];
        if (k == index || (o.a != shared && o.b != shared) || !ValidPoint(m, o.a) || !ValidPoint(m, o.b))
            continue;
        const SimBodyPoint &A = m.points[o.a], &B = m.points[o.b];
        Vector3 at2, n2;
        float depth2 = 0;
        const GroundSurface* surface2 = nullptr;
        if (pano.EdgeContact(B.world, B.previous, Sub(A.world, B.world), Sub(A.previous, B.previous), scenery,
                             false, at2, depth2, n2, surface2))
            sum = Add(sum, Scale(weight, n2));
    }
    return Length(sum) > 1e-7f ? Normalize(sum) : n;
}

// Model edges against the scenery edges: the edges' points keep tracking the scenery edge they hit until
// they leave it; while one is free, every scenery edge in reach is tried.
void EdgeContacts(SimBody& m, PanoramaGround& pano, ContactSlot* slots, int& code) {
    const int sceneryEdges = pano.SceneryEdgeCount();
    for (std::size_t index = 0; index < m.contactEdges.size(); ++index) {
        SimBodyContactEdge& e = m.contactEdges[index];
        if (!ValidPoint(m, e.a) || !ValidPoint(m, e.b)) continue;
        bool valid = true;
        for (int k = 0; k < 4; ++k)
            valid = valid && ValidPoint(m, e.edgePoints[k]);
        if (!valid) continue;
        SimBodyPoint& A = m.points[e.a];
        SimBodyPoint& B = m.points[e.b];
        const Vector3 d1 = Sub(A.world, B.world), d0 = Sub(A.previous, B.previous);
        const float l1 = Length(d1);
        if (l1 > 1e-7f) e.direction = Scale(1 / l1, d1);
        const bool anchored = ValidPoint(m, e.anchor1) && ValidPoint(m, e.anchor2);
        Vector3 at, n;
        float depth = 0;
        const GroundSurface* surface = nullptr;
        for (int k = 0; k < 4; ++k) {
            SimBodyPoint& p = m.points[e.edgePoints[k]];
            if (p.trackedEdge < 0) continue;
            if (p.trackedEdge >= sceneryEdges ||
                !pano.EdgeContact(B.world, B.previous, d1, d0, p.trackedEdge, false, at, depth, n, surface)) {
                if (p.trackedEdge < sceneryEdges) {
                    pano.LeaveSceneryEdge(p.trackedEdge, A.world, A.sweepStart);
                    pano.LeaveSceneryEdge(p.trackedEdge, B.world, B.sweepStart);
                }
                p.trackedEdge = -1;
                if (!anchored) FreeSlot(p, slots);
                continue;
            }
            n = BlendWithNeighbours(m, index, p.trackedEdge, at, n, pano);
            if (!anchored) {
                PlaceEdgePoint(m, p, at);
                AddContactSlot(e.edgePoints[k], p, n, depth, surface, slots, code);
            } else {
                SplitOnAnchors(m, e, at, n, depth, surface, slots, code);
            }
        }
        int free = -1;
        for (int k = 0; k < 4 && free < 0; ++k)
            if (m.points[e.edgePoints[k]].trackedEdge < 0) free = k;
        for (int s = 0; s < sceneryEdges && free >= 0; ++s) {
            if (!pano.SceneryEdgeInReach(s)) continue;
            bool tracked = false;
            for (int k = 0; k < 4; ++k)
                tracked = tracked || m.points[e.edgePoints[k]].trackedEdge == s;
            if (tracked) continue;
            if (!pano.EdgeContact(B.world, B.previous, d1, d0, s, true, at, depth, n, surface)) continue;
            n = BlendWithNeighbours(m, index, s, at, n, pano);
            SimBodyPoint& p = m.points[e.edgePoints[free]];
            if (!anchored) {
                if (!CanTakeContact(p, slots) || !(depth < -1e-7f)) continue;
                PlaceEdgePoint(m, p, at);
                AddContactSlot(e.edgePoints[free], p, n, depth, surface, slots, code);
            } else {
                if (!CanTakeContactPair(m.points[e.anchor1], m.points[e.anchor2], slots)) continue;
                SplitOnAnchors(m, e, at, n, depth, surface, slots, code);
            }
            p.trackedEdge = s;
            free = -1;
            for (int k = 0; k < 4 && free < 0; ++k)
                if (m.points[e.edgePoints[k]].trackedEdge < 0) free = k;
        }
    }
}
} // namespace

float WheelContactRadius(const SimBody& model, const SimBodyWheel& w) {
    const float R = w.radius, W = std::fabs(w.width);
    float s = 0;
    const int n = static_cast<int>(model.points.size());
    if (W > 1e-4f && w.inner >= 0 && w.inner < n && w.outer >= 0 && w.outer < n) {
        const float hi = ToWorld(model.points[w.inner].model, model.attitude).y;
        const float ho = ToWorld(model.points[w.outer].model, model.attitude).y;
        s = (hi - ho) / W;
        s *= s;
    }
    float V = R - s * (4 * R - 2 * W);
    V = std::fmin(V, R);
    return std::fmax(V, W);
}

float PlaceModelOnGround(SimBody& model, float headingDeg, float pitchFactor) {
    int M = -1, T = -1;
    float zMax = -1e30f, zMin = 1e30f;
    for (size_t i = 0; i < model.points.size(); ++i) {
        int g = model.points[i].special & SF_GEAR_MASK;
        if (g == SF_GEAR_MAIN) {
            M = static_cast<int>(i);
            zMax = std::fmax(zMax, model.points[i].model.z);
            zMin = std::fmin(zMin, model.points[i].model.z);
        } else if (g == SF_GEAR_NOSE)
            T = static_cast<int>(i);
    }
    float b = 0, result = 0;
    if (M >= 0 && T >= 0 && (zMax < 0 || (zMin > 0 && zMax - zMin < 0.01f))) {
        float yM = model.points[M].model.y, zM = model.points[M].model.z;
        float yT = model.points[T].model.y, zT = model.points[T].model.z;
        // On wheels the tyre's bottom stands on the ground, not the wheel's centre.
        bool tyreM = false, tyreT = false;
        for (auto w = model.wheels.rbegin(); w != model.wheels.rend(); ++w) {
            if (w->centre == M && !tyreM) yM -= w->radius, tyreM = true;
            if (w->centre == T && !tyreT) yT -= w->radius, tyreT = true;
        }
        b = std::fabs(zM - zT) > 0.001f ? pitchFactor * std::atan((yT - yM) / (zM - zT)) : 0;
        if (std::fabs(yM) > 1e-6f) {
            float a = std::atan(zM / yM);
            result = (1 - std::cos(b - a) / std::cos(a)) * std::fabs(yM);
        }
    }
    Basis& att = model.attitude;
    att = Basis{{V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}};
    float h = headingDeg * kRadPerDeg + kPi;
    for (Vector3& v : att.axis) {
        RotateAboutX(&v, b);
        RotateAboutY(&v, h);
    }
    return result;
}

void ContactParams::DeriveFriction() {
    q1 = 1.25f * U_X / U0_X;
    q2 = 1.25f - q1;
    q3 = 0.3f * U_X + 0.7f * U0_X;
    q4 = 0.3f * U_Z + 0.7f * U0_Z;
}

namespace {
// The load's bend of the slot's leg. The points already stand where retraction and steering
// turned them, so a leg measured between them is not turned by those again.
void TurnLikeLeg(const ContactSlot& slot, Vector3& v) {
    RotateZX(&v, &slot.loadBend);
}

// Gear points hanging on a leg whose upper point touches follow that leg's load. On the last
// sub-step before a frame their vertices move too; a bent leg keeps the point where it is.
void FollowLoadedLegs(SimBody& model, const ContactSlot* slots, bool lastSubStep) {
    const Basis& att = model.attitude;
    const int count = static_cast<int>(model.points.size());
    for (int i = 0; i < count; ++i) {
        SimBodyPoint& p = model.points[i];
        int gear = p.special & SF_GEAR_MASK;
        if (!IsMainGear(gear) || p.reference < 0 || p.reference >= count || p.reference == i) continue;
        const SimBodyPoint& ref = model.points[p.reference];
        int k = ref.special & SF_SLOT_MASK;
        if (k >= SF_SLOT_MASK || slots[k].point != p.reference) continue;
        const ContactSlot& slot = slots[k];
        Vector3 L = Sub(ref.model, p.model);
        float len = Length(L);
        if (!(len > 1e-6f)) continue;
        Vector3 Lp = Scale((slot.loadLength - len) / len, L);
        TurnLikeLeg(slot, Lp);
        Vector3 loaded = Add(ref.model, Lp);
        if (lastSubStep) {
            bool bent = (slot.flags & 2) != 0;
            model.movedPoints.push_back(SimBodyMovedPoint{i, loaded, bent});
            if (bent) {
                p.rest = Lp;
                p.model = loaded;
                p.bent = true;
            }
        }
        Vector3 world = Add(ToWorld(loaded, att), model.position);
        p.sweepStart = Add(p.sweepStart, Sub(world, p.world));
        p.world = world;
    }
}
// A leg bent for good: its loaded state becomes its rest state.
void SettleBentLegs(SimBody& model) {
    const int count = static_cast<int>(model.points.size());
    for (int s = 1; s < SIM_BODY_FRAME_SLOTS; ++s) {
        SimBodyLegRecord& leg = model.legRecords[s];
        if (leg.pendingPoint < 0) continue;
        if (leg.pendingPoint < count) {
            SimBodyPoint& p = model.points[leg.pendingPoint];
            p.rest = leg.loadedLeg;
            p.model = leg.loadedPoint;
            p.bent = true;
        }
        leg.pendingPoint = -1;
        leg.bendX = leg.bendZ = 0;
        leg.anchor = leg.computedPoint;
        leg.restA = leg.axisA;
        leg.restB = leg.axisB;
    }
}
} // namespace

namespace {
// Stiffness of what touches: bending about x and z, spring and damping along the leg.
struct LegStiffness {
    float kx, kz, spring, damping;
};

LegStiffness StiffnessOf(int gear, const ContactParams& P) {
    if (IsMainGear(gear)) return {P.HAUPT_CT_X, P.HAUPT_CT_Z, P.HAUPT_CR, P.HAUPT_D};
    if (gear == SF_GEAR_NOSE) return {P.SPORN_CT_XZ, P.SPORN_CT_XZ, P.SPORN_CR, P.SPORN_D};
    return {600, 600, 1000, 1.0f}; // the airframe itself
}

// A hard impact pushes a free point inwards once and stops the engines.
void DentOnImpact(SimBody& model, SimBodyPoint& pt, const ContactSlot& slot, const Vector3& n,
                  const ContactInputs& in) {
    if (!(in.accelSq > 0.5f * in.accelLimitSq) || pt.reference <= SIM_REF_OWN_FRAME ||
        (pt.special & SF_EDGE_POINT) || in.heldOnItsTail)
        return;
    model.partBroken = 1;
    Vector3 J = Scale(-10 * slot.clearance, n);
    float jl = Length(J);
    if (jl > 0.1f) J = Scale(0.1f / jl, J);
    pt.model = Add(pt.model, J);
    pt.reference = SIM_REF_DENTED;
    for (SimBodyRotor& rr : model.rotors)
        if (rr.engine) rr.engineRunning = 0;
}

// The force along the normal: the leg (or airframe) spring and damper in series with the
// surface, whose second stage takes over above the first stage's limit. K is the leg's stiffness.
float NormalForce(const GroundSurface& s, float clearance, float K, float D, float W) {
    float s6 = std::fmax(s.Stiffness(), 1.0f); // a surface without stiffness would divide by zero
    float F = (-(s6 * clearance * K) - (s6 * D + s.Damping() * K) * W) / (s6 + K);
    if (F / s6 > s.FirstStageLimit()) {
        float s7 = std::fmax(s.SecondStiffness(), 1.0f);
        F = s.FirstStageLimit() * s6 +
            ((F / s6 - s.FirstStageLimit()) * s7 * K - (s7 * D + s.Damping() * K) * W) / (s7 + K);
    }
    return F;
}

// Sliding friction, or the pull of the anchor a sticking point holds on to. A far point (`farPoint`, see
// FarPointMass) slides on its lever at hundreds of metres a second while its anchor barely stretches:
// its damper counts within what its normal force carries, or the ground would spin the model by it.
Vector3 FrictionForce(SimBody& model, ContactSlot& slot, const SimBodyPoint& pt, const ContactParams& P,
                      const Vector3& vt, float F, float K, bool gearPoint, bool farPoint) {
    const GroundSurface& s = *slot.surface;
    if (!(slot.flags & 1)) {
        float sp = Length(vt);
        Vector3 gv{0, 0, 0};
        if (sp > 0.0001f) gv = Scale((1.1f - std::exp(-4 * sp)) / sp, vt);
        float mx, m, a;
        if (!gearPoint) {
            mx = 0.32f;
            m = 0.35f;
            a = 2 * gv.x;
        } else {
            mx = 2 * P.U0_X;
            m = P.U_Z;
            float e = vt.z / 2;
            a = ((1.25f - P.q1) * std::exp(-e * e) + P.q1) * gv.x;
        }
        m += s.FrictionAddend();
        float f = (P.panorama && !model.hasWheelGroups) ? s.PanoramaFriction() : s.FrictionFactor();
        if (sp < 0.04f) {
            slot.flags |= 1;
            slot.anchor = pt.world;
        }
        return V(-(mx + s.FrictionAddend()) * f * a * F, -m * F * gv.y, -m * F * gv.z);
    }
    Vector3 d = ToBody(Sub(slot.anchor, pt.world), model.attitude);
    const Vector3 Fs = Scale(K, d);
    const Vector3 damped = V(Fs.x - 2 * vt.x, Fs.y - 2 * vt.y, Fs.z - 2 * vt.z);
    const Vector3& held = farPoint ? damped : Fs;
    float lx, lz;
    if (!P.panorama) {
        lx = (P.U0_X + s.FrictionAddend()) * F;
        lz = (P.U0_Z + s.FrictionAddend()) * F;
    } else {
        float cc = s.FrictionFactor() * s.FrictionAddend();
        lx = (cc + P.q3) * F;
        lz = (P.q4 + cc) * F;
    }
    if (std::fabs(held.x) <= lx && std::fabs(held.y) <= lx && std::fabs(held.z) <= lz) return damped;
    slot.flags &= ~1;
    return V(0, 0, 0);
}

// The leg under the load T: its deflection, and whether it bends for good (more than 0.6 rad of
// bend, or compressed by more than half its length). The contact point rides up its leg by the
// deflection, turned like the leg.
void LoadLeg(SimBody& model, ContactSlot& slot, SimBodyPoint& pt, SimBodyLegRecord& leg, int frameSlot,
             const LegStiffness& k, const Vector3& r, const Vector3& L, float len, const Vector3& T,
             bool onLeg, bool playback) {
    const Basis& att = model.attitude;
    Vector3 ub = Cross(L, T);
    float bx = ub.x / k.kx, bz = ub.z / k.kz;
    // A leg bent for good bends at least that far under any load.
    if (std::fabs(leg.bendX) >= 0.001f)
        bx = leg.bendX > 0 ? std::fmax(bx, leg.bendX) : std::fmin(bx, leg.bendX);
    if (std::fabs(leg.bendZ) >= 0.001f)
        bz = leg.bendZ > 0 ? std::fmax(bz, leg.bendZ) : std::fmin(bz, leg.bendZ);
    float cmp = Dot(T, L) / (len * k.spring);
    slot.loadLength = cmp;
    const SimBodyLegTurn& turn = model.legTurns[frameSlot];
    PrepareRotationZX(bx + turn.staticX, bz + turn.staticZ, &slot.bend);
    PrepareRotationZX(bx, bz, &slot.loadBend);
    slot.firstCos = std::cos(turn.firstTurn);
    slot.firstSin = -std::sin(turn.firstTurn);
    slot.lastCos = std::cos(turn.lastTurn);
    slot.lastSin = std::sin(turn.lastTurn);
    // A played flight shows what was flown: it bends nothing for good.
    bool straight =
        playback || (std::fabs(bz) < 0.6f && std::fabs(bx) < 0.6f && std::fabs(cmp / len - 1) >= 0.5f);
    // The leg's upper end rides up by as much as the contact point.
    Vector3 Lc = Scale((cmp - len) / len, L);
    Vector3 L3 = Scale(cmp / len, L);
    TurnLikeLeg(slot, Lc);
    TurnLikeLeg(slot, L3);
    Vector3 anchor = Add(r, L);
    Vector3 loaded = Add(anchor, Lc);
    if (model.hasWheelGroups && onLeg) {
        // The leg's frame: the rest axes turned by the first turn, the bend and the last turn.
        Vector3 axes[2] = {leg.restA, leg.restB};
        for (Vector3& a : axes) {
            RotateXZByCosSin(&a, slot.firstCos, slot.firstSin);
            RotateZX(&a, &slot.bend);
            RotateXZByCosSin(&a, slot.lastCos, slot.lastSin);
        }
        leg.axisA = axes[0];
        leg.axisB = axes[1];
        leg.loadedLeg = Lc;
        leg.loadedPoint = loaded;
        leg.computedPoint = Add(anchor, L3);
        leg.placed = true;
    }
    if (straight || (slot.flags & 2)) {
        if (!model.hasWheelGroups && straight) slot.flags &= ~2;
    } else {
        slot.flags |= 2;
        if (model.hasWheelGroups && onLeg) {
            leg.bendX = bx;
            leg.bendZ = bz;
            leg.pendingPoint = slot.point;
            // The leg no longer retracts.
            for (SimBodyGearLeg& g : model.gearLegs)
                if (g.point == pt.reference) g.point = 0;
        }
        model.gearBent = 1;
    }
    Vector3 world = Add(ToWorld(loaded, att), model.position);
    pt.sweepStart = Add(pt.sweepStart, Sub(world, pt.world));
    pt.world = world;
}

// A wheel that touches rolls with the point's forward speed.
void SpinWheel(SimBody& model, int point, float forwardSpeed) {
    if (point >= static_cast<int>(model.wheelLinks.size())) return;
    SimBodyWheelLink& w = model.wheelLinks[point];
    if (w.meshSlot == -1) return;
    bool listed = false;
    for (int e : model.spinList)
        listed = listed || e == point;
    for (int& e : model.spinList)
        if (!listed && e == -1) {
            e = point;
            listed = true;
        }
    w.spinRate = forwardSpeed;
}

// One touching slot's force in body axes, and the point it acts on (before a dent moved it).
// Adds the slopes of a force along the unit body direction u at r: c (N s/m) against the point's speed
// along u and k (N/m) against its travel along u.
void AddSlopes(ContactSlopes& out, const Basis& att, const Vector3& r, const Vector3& u, float c, float k) {
    if (!(c >= 0) || !(k >= 0)) return;
    const Vector3 axes[3] = {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)};
    float* d = &out.angularDamping.x;
    float* s = &out.angularStiffness.x;
    for (int e = 0; e < 3; ++e) {
        const float l = Dot(Cross(r, axes[e]), u);
        d[e] += c * l * l;
        s[e] += k * l * l;
    }
    const Vector3 w = ToWorld(u, att);
    float* ld = &out.linearDamping.x;
    float* ls = &out.linearStiffness.x;
    for (int j = 0; j < 3; ++j) {
        const float share = (&w.x)[j] * (&w.x)[j];
        ld[j] += c * share;
        ls[j] += k * share;
    }
}

// A gear leg longer than the model itself is no leg a model flies on: it would bend further than any
// turn under the least load. Its point touches as the airframe does.
bool RigidLeg(const SimBody& model, const SimBodyPoint& pt, const ContactParams& P) {
    if (!(pt.special & SF_GEAR_MASK) || pt.reference < 0 ||
        pt.reference >= static_cast<int>(model.points.size()))
        return false;
    return !(Length(Sub(model.points[pt.reference].model, pt.model)) <= P.modelSize);
}

// The mass a point at r moves with along the unit body direction u: the model's own and its axes'
// inertias through the lever. 0 when the inertias are not given.
float EffectiveMass(const ContactParams& P, const Vector3& r, const Vector3& u) {
    if (!(P.MASSE > 0) || !(P.inertia.x > 0) || !(P.inertia.y > 0) || !(P.inertia.z > 0)) return 0;
    const Vector3 l = Cross(u, r);
    const float m =
        1.0f / (1.0f / P.MASSE + l.x * l.x / P.inertia.x + l.y * l.y / P.inertia.y + l.z * l.z / P.inertia.z);
    return std::isfinite(m) ? m : 0.0f;
}

// The stiffest springs the ground gives a point: on a gear leg, and per kilogram of the third of the model's
// mass any other point presses with.
constexpr float kStiffestLeg = 8000.0f, kStiffestPerKg = 1000.0f;

// The mass a point further out than the model's size moves with along n through its lever, when that lever
// dominates so far that the stiffest spring the ground gives a point of its kind swings it faster than the
// sub-step resolves (sqrt(k / m) dt > 2, where the step's semi-implicit Euler turns unstable); 0 for any
// other point, which takes the ground's law as it is. Such a point moves on a lever its inertias were never
// given for: at a kilometre it weighs micrograms, and one sub-step of the body's ordinary turn carries it
// metres into the ground. A gear point of a model whose size is set below its gear's span is no such point.
float FarPointMass(const ContactParams& P, const Vector3& r, const Vector3& n, float dt, bool gearPoint) {
    if (!(dt > 0) || Length(r) <= P.modelSize) return 0;
    const float m = EffectiveMass(P, r, n);
    const float stiffest = gearPoint ? kStiffestLeg : P.MASSE / 3 * kStiffestPerKg;
    return stiffest * dt * dt > 4 * m ? m : 0;
}

// Whatever its spring and damper say, the ground's normal force on a far point lies between none and the
// force that brings the point onto the surface within the sub-step: it neither throws the point past the
// surface nor pulls it back short of it. (A damper's pull held only in size drove a rising point back in,
// deeper every other sub-step.)
void HoldToSurface(float m, float clearance, float vn, float dt, float& F) {
    const float onto = m * (-clearance / dt - vn) / dt;
    F = std::fmax(std::fmin(0.0f, onto), std::fmin(std::fmax(0.0f, onto), F));
}

Vector3 SlotForce(SimBody& model, ContactSlot& slot, int k, const ContactParams& P, const ContactInputs& in,
                  Vector3& r, ContactSlopes* slopes) {
    const Basis& att = model.attitude;
    SimBodyPoint& pt = model.points[slot.point];
    r = pt.model;
    const Vector3 v = Add(Cross(r, V(in.pitchRate, in.yawRate, in.rollRate)), in.bodyVelocity);
    const Vector3 n = ToBody(slot.normal, att);
    const int gear = RigidLeg(model, pt, P) ? 0 : pt.special & SF_GEAR_MASK;
    const bool gearPoint = gear != 0;
    DentOnImpact(model, pt, slot, n, in);
    if (slot.processed || !(slot.clearance < -0.0000001f)) return V(0, 0, 0);

    LegStiffness stiff = StiffnessOf(gear, P);
    // A gear point moves with its leg's frame (its own when it is the pivot).
    const int fsl = pt.frameSlot >= 0 && pt.frameSlot < SIM_BODY_FRAME_SLOTS ? pt.frameSlot : 0;
    SimBodyLegRecord& leg = model.legRecords[fsl];
    Vector3 L;
    const bool onLeg = gearPoint && pt.reference >= 0 && pt.reference < static_cast<int>(model.points.size());
    if (onLeg) {
        if (!(slot.flags & 2)) leg.anchor = model.points[pt.reference].model;
        L = Sub(leg.anchor, r);
    } else
        L = Scale(-1, r);
    float len = Length(L) + 0.0001f;
    // Trial bend: the leg under the normal load.
    Vector3 u = Cross(L, n);
    Vector3 Ls = Scale((Dot(L, n) / (len * stiff.spring) - len) / len, L);
    RotationZX trial;
    PrepareRotationZX(u.x / stiff.kx, u.z / stiff.kz, &trial);
    RotateZX(&Ls, &trial);
    float q = Dot(Add(L, Ls), n);
    float K;
    if (gearPoint)
        K = q <= 0.000125f ? kStiffestLeg : 1.0f / q;
    else
        K = q <= 0.001f ? P.MASSE / 3 * kStiffestPerKg : P.MASSE / 3 * (1.0f / q);
    float vn = Dot(v, n);
    float W = std::fabs(vn) * vn;
    float D = stiff.damping;
    if (!gearPoint) {
        D = (1.0f / (0.08f * std::fabs(vn) + 0.001f) + D) * P.MASSE / 3;
        if (std::fabs(vn) > 12) W = 144 * Sign(vn);
    } else if (vn > 2)
        W = 4;
    float F = NormalForce(*slot.surface, slot.clearance, K, D, W);
    slot.processed = true;
    const float farMass = FarPointMass(P, r, n, in.dt, gearPoint);
    if (farMass > 0) HoldToSurface(farMass, slot.clearance, vn, in.dt, F);
    // A far point's forces stay within what the sub-step resolves on its true inertias, so the step takes
    // them as they are: their slopes through its lever would make the axes weigh many times what they do
    // (its held friction's thousands of times), and the hold, reckoned with their true weight, falls short.
    if (slopes && !(farMass > 0)) {
        // The slopes of the spring and damper in series with the surface (its stage in force), and of the
        // friction: a held point's anchor spring, or the sliding friction's rise with speed.
        const GroundSurface& g = *slot.surface;
        const float s6 = std::fmax(g.Stiffness(), 1.0f);
        const float st = F / s6 > g.FirstStageLimit() ? std::fmax(g.SecondStiffness(), 1.0f) : s6;
        const float kn = st * K / (st + K);
        const float cn = 2 * std::fabs(vn) * (st * D + g.Damping() * K) / (st + K);
        AddSlopes(*slopes, att, r, n, cn, kn);
        const float mu = std::fmax(2 * P.U0_X, std::fmax(P.U_Z, P.U0_Z)) + std::fabs(g.FrictionAddend());
        const bool held = (slot.flags & 1) != 0;
        const float kt = held ? K : 0.0f, ct = held ? 2.0f : 4.4f * mu * std::fabs(F);
        Vector3 t1 = Cross(n, std::fabs(n.x) < 0.9f ? V(1, 0, 0) : V(0, 1, 0));
        if (Length(t1) > 1e-6f) {
            t1 = Normalize(t1);
            AddSlopes(*slopes, att, r, t1, ct, kt);
            AddSlopes(*slopes, att, r, Cross(n, t1), ct, kt);
        }
    }

    // Friction along the ground, turned with the steering or the toe-in.
    Vector3 vt = Cross(Cross(n, v), n);
    if (gear == SF_GEAR_NOSE && !model.gearBent)
        RotateXZByCosSin(&vt, std::cos(in.steering), std::sin(in.steering));
    else if (IsMainGear(gear)) {
        float toe = r.x > 0 ? -P.toeIn : P.toeIn;
        RotateXZByCosSin(&vt, std::cos(toe), std::sin(toe));
    }
    Vector3 T = Add(Scale(F, n), FrictionForce(model, slot, pt, P, vt, F, K, gearPoint, farMass > 0));
    if (gearPoint) LoadLeg(model, slot, pt, leg, fsl, stiff, r, L, len, T, onLeg, in.playback);
    pt.special = (pt.special & ~SF_SLOT_MASK) | k;
    if (model.hasWheelGroups && gearPoint) SpinWheel(model, slot.point, v.z);
    return T;
}
} // namespace

void ContactResponse(SimBody& model, ContactSlot* slots, int code, const ContactParams& P,
                     const ContactInputs& in, Vector3& forceSum, Vector3& momentSum, ContactSlopes* slopes) {
    for (int k = 0; k <= code && k < CONTACT_SLOTS; ++k)
        slots[k].processed = false;
    for (int k = 0; k <= code && k < CONTACT_SLOTS; ++k) {
        ContactSlot& slot = slots[k];
        // A wheel slot kept for refresh holds a stale clearance from before the point rose clear.
        if (slot.point < 0 || slot.point >= static_cast<int>(model.points.size()) || !slot.surface ||
            slot.refresh)
            continue;
        Vector3 r;
        Vector3 T = SlotForce(model, slot, k, P, in, r, slopes);
        forceSum = Add(forceSum, T);
        momentSum = Add(momentSum, Cross(T, r));
    }
    if (!model.hasWheelGroups)
        FollowLoadedLegs(model, slots, in.lastSubStep);
    else
        SettleBentLegs(model);
    for (int e : model.spinList) {
        if (e < 0 || e >= static_cast<int>(model.wheelLinks.size())) continue;
        SimBodyWheelLink& w = model.wheelLinks[e];
        if (w.radius > 1e-4f) w.turnAngle += in.dt * w.spinRate / w.radius;
    }
}
