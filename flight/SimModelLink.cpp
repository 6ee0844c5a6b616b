/*
 * Converts between the engine's model record (SimModel) and the flight physics' SimBody, and
 * supplies the engine-side services the simulator calls. BodyFromModel rebuilds the body from a
 * freshly read record, checking every index it reads. ModelFromBody writes the flown state back
 * (attitude, turned frames, dented and bent points, leg records, rotors) before a frame is drawn
 * or obstacles are tested. Axes change between body form and engine form by negating x in both
 * directions. RenderFrame also places the root frame, spins wheels, and moves displaced vertices
 * for one frame before restoring the rest pool; reload flags carry damage forward to the next
 * read.
 */
#include "flight/SimModelLink.h"

#include "engine/RotorDiscs.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelContact.h"
#include "engine/ModelFiles.h"
#include "engine/ModelGeometry.h"
#include "flight/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The point count is clamped to 0..SIM_POINT_ROOM, and every index taken from the record is
// checked against it: rotor centres, gear pivots, the nose gear, pending points, wheel points and
// edge anchors. An index out of range becomes -1 or a default. Position, speed and the damage
// counters of the body are left as they were.
void BodyFromModel(const SimModel& m, SimBody& b) {
    b.attitude = m.attitude;
    b.points.clear();
    int n = m.pointCount;
    if (n < 0) n = 0;
    if (n > SIM_POINT_ROOM) n = SIM_POINT_ROOM;
    b.points.reserve(n);
    for (int i = 0; i < n; ++i) {
        const SimPoint& s = m.points[i];
        SimBodyPoint p;
        p.model = Vector3{s.x, s.y, s.z};
        p.rest = s.rest;
        // ORing in SF_SLOT_MASK sets the low five bits to 31, meaning no slot reference yet; the
        // contact slot itself stays at its default.
        p.special = s.special | SF_SLOT_MASK;
        p.reference = s.ref;
        p.kind = s.kind;
        p.wheelPoint = s.wheelPoint;
        p.distance = s.distance;
        p.frameSlot = s.frameSlot;
        p.bent = s.bent != 0;
        b.points.push_back(p);
    }
    for (int r = 0; r < 4; ++r) {
        const SimRotor& s = m.rotors[r];
        SimBodyRotor& d = b.rotors[r];
        d.inUse = s.inUse;
        d.engine = s.engineFlag;
        d.engineRunning = s.engineRunning;
        d.axes = Basis{{s.axis1, s.axis2, s.axis3}};
        const float* a = s.savedAxes;
        bool saved = false;
        // Rest axes come from the saved block only if any of its nine values is nonzero; otherwise
        // the current axes serve as the rest axes.
        for (int k = 0; k < 9; ++k)
            saved = saved || a[k] != 0;
        d.restAxes = saved ? Basis{{{a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]}}} : d.axes;
        d.radius = s.radius;
        d.centre =
            (s.centrePoint >= 0 && s.centrePoint < n) ? b.points[s.centrePoint].model : Vector3{0, 0, 0};
    }
    b.lowestY = m.lowestY;
    b.smokePoint = m.smokePoint;
    b.handLaunch = m.handLaunch != 0 ? 1 : 0;
    // This flag sizes wheelLinks below and, in ModelFromBody, enables copying bent-leg points back
    // to the record.
    b.hasWheelGroups = m.lastWheelGroup >= 0;
    for (int k = 0; k < 3; ++k) {
        const SimGearLeg& g = m.gearLegs[k];
        // A leg counts only within gearLegCount and with a pivot in 1..n-1; pivot 0 is the unused
        // marker SimBodyGearLeg also uses.
        bool used = k < m.gearLegCount && g.point > 0 && g.point < n;
        b.gearLegs[k] = used ? SimBodyGearLeg{g.rx, g.ry, g.rz, g.twist, g.point} : SimBodyGearLeg{};
    }
    // Current and last gear positions start equal, both taken from the record's first gear value.
    b.gearPosition = b.lastGearPosition = m.gearBlock[0];
    b.retractTime = m.gearBlock[3];
    b.lastSteering = 0;
    // There is one link per point only for models with wheel groups; otherwise the vector is
    // empty. Spin rate and turn angle start at zero.
    b.wheelLinks.assign(b.hasWheelGroups ? n : 0, SimBodyWheelLink{});
    for (int i = 0; i < static_cast<int>(b.wheelLinks.size()) && i < SIM_MAX_MODEL_P; ++i) {
        const WheelLink& w = m.wheelLinks[i];
        b.wheelLinks[i] = SimBodyWheelLink{w.meshSlot, w.frameSlot, 0, 0, w.tyreRadius};
    }
    for (int& e : b.spinList)
        e = -1;
    b.steeringPoint = m.noseGearRef >= 0 && m.noseGearRef < n ? m.noseGearRef : -1;
    // Gear legs per frame slot; the record keeps its axes in engine form (x negated).
    for (int s = 0; s < SIM_FRAME_SLOTS && s < SIM_BODY_FRAME_SLOTS; ++s) {
        const SimGearLegState& g = m.gearLegStates[s];
        auto body = [](const Vector3& v) { return Vector3{-v.x, v.y, v.z}; };
        SimBodyLegRecord& d = b.legRecords[s];
        // Resetting the whole record first leaves placed false until the load places the leg
        // again.
        d = SimBodyLegRecord{};
        d.bendX = g.bendX;
        d.bendZ = g.bendZ;
        d.anchor = g.anchor;
        d.computedPoint = g.computedPoint;
        d.axisA = body(g.axisA);
        d.axisB = body(g.axisB);
        d.restA = body(g.restA);
        d.restB = body(g.restB);
        d.loadedLeg = g.loadedLeg;
        d.loadedPoint = g.loadedPoint;
        d.pendingPoint = g.pendingPoint >= 0 && g.pendingPoint < n ? g.pendingPoint : -1;
        b.legTurns[s] = SimBodyLegTurn{g.staticX, g.firstTurn, g.staticZ, g.lastTurn};
    }
    b.wheels.clear();
    // Walks backwards from lastWheelGroup for as long as the groups are wheel groups. With
    // lastWheelGroup 5, wheel groups at 5 and 4 and another type at 3, the list gets group 5 then
    // group 4.
    for (int g = m.lastWheelGroup; g >= 0 && g < m.groupCount && m.groups[g].type == kGroupWheel; --g) {
        const SimGroup& grp = m.groups[g];
        // Pool entries list+0, +3 and +4 are read, so list+4 must lie inside the pool. They give
        // the outer, centre and inner points.
        if (grp.list < 0 || grp.list + 4 >= SIM_POOL_SIZE) continue;
        auto point = [&](int k) {
            int v = m.pool[grp.list + k];
            return v >= 0 && v < n ? v : -1;
        };
        b.wheels.push_back(SimBodyWheel{point(3), point(4), point(0), grp.radius, grp.width});
    }
    // The contact edges and their generated edge points, which lie behind the model's points.
    b.contactEdges.clear();
    // An edge whose end points fall outside the model's points is skipped.
    for (int e = 0; e < m.contactEdgeCount && e < SIM_MAX_CONTACT_EDGES; ++e) {
        const ContactEdge& ce = m.contactEdges[e];
        if (ce.a < 0 || ce.a >= n || ce.b < 0 || ce.b >= n) continue;
        SimBodyContactEdge be;
        be.a = ce.a;
        be.b = ce.b;
        be.length = ce.length;
        be.direction = ce.direction;
        be.anchor1 = ce.anchor1 >= 0 && ce.anchor1 < n ? ce.anchor1 : -1;
        be.anchor2 = ce.anchor2 >= 0 && ce.anchor2 < n ? ce.anchor2 : -1;
        bool room = true;
        // Each of the four edge points must lie between n and SIM_POINT_ROOM-1, behind the model's
        // own points; points grows to reach it. A point is reset to a non-contact edge point with
        // no slot reference. If one index fails, the edge is dropped, but edge points already
        // written for it stay in points.
        for (int k = 0; k < 4 && room; ++k) {
            const int pi = ce.edgePoints[k];
            room = pi >= n && pi < SIM_POINT_ROOM;
            if (!room) break;
            if (static_cast<int>(b.points.size()) <= pi) b.points.resize(pi + 1, SimBodyPoint{});
            SimBodyPoint& p = b.points[pi];
            p = SimBodyPoint{};
            p.special = SF_EDGE_POINT | SF_SLOT_MASK;
            p.kind = 0;
            be.edgePoints[k] = pi;
        }
        if (room) b.contactEdges.push_back(be);
    }
    // Filler between edge points (none in a well-formed record) takes no part in anything.
    for (int i = n; i < static_cast<int>(b.points.size()); ++i)
        if (!(b.points[i].special & SF_EDGE_POINT)) b.points[i].kind = 0;
    // Radii are computed only after the edge points exist. The record's contact radius can raise
    // the computed one but never lower it.
    b.ComputeRadii();
    if (m.contactRadius > b.contactRadius) b.contactRadius = m.contactRadius;
}

// Damage means a struck rotor (inUse -1), a dented point, or a bent point.
bool CarriesDamage(const SimBody& b) {
    for (const SimBodyRotor& r : b.rotors)
        if (r.inUse == -1) return true;
    for (const SimBodyPoint& p : b.points)
        if (p.reference == SIM_REF_DENTED || p.bent) return true;
    return false;
}

// The same test on the record, bounded by both pointCount and SIM_POINT_ROOM.
bool CarriesDamage(const SimModel& m) {
    for (const SimRotor& r : m.rotors)
        if (r.inUse == -1) return true;
    for (int i = 0; i < m.pointCount && i < SIM_POINT_ROOM; ++i)
        if (m.points[i].ref == SIM_REF_DENTED || m.points[i].bent) return true;
    return false;
}

namespace {
// A dented, bent or struck model is read again at the next restart; flags set elsewhere stay. The flags
// of the flight tell of damage only until a reset clears them: the damage itself decides as well.
void MarkForReload(const SimBody& b, SimModel& m) {
    // The flags are only ever set here; ClearReloadFlags clears them. Flag 0 is any damage, flag 1
    // a bent gear, flag 2 a broken rotor.
    m.reloadFlags[0] |= b.partBroken != 0 || CarriesDamage(b) || CarriesDamage(m);
    m.reloadFlags[1] |= b.gearBent != 0;
    m.reloadFlags[2] |= b.rotorBroken != 0;
}
// Frame step before the render: the gear points the contact response displaced take their
// vertices along; a bent leg's point keeps its new place in the rest pool too.
void MoveDisplacedVertices(const SimBody& b, SimModel& m, TouchedGroups& touched) {
    // The touched list collects the groups whose vertices moved; each call starts it empty.
    touched.count = 0;
    int count = std::min(m.pointCount, static_cast<int>(b.points.size()));
    for (const SimBodyMovedPoint& mp : b.movedPoints) {
        if (mp.point < 0 || mp.point >= count) continue;
        // A permanent move writes the point into the record, marks it bent and passes the rest
        // pool, so its new place outlives the frame. Otherwise only the drawn vertices move.
        if (mp.permanent) {
            SimPoint& d = m.points[mp.point];
            d.x = mp.position.x;
            d.y = mp.position.y;
            d.z = mp.position.z;
            d.rest = b.points[mp.point].rest;
            d.bent = 1;
            UpdatePointRadius(m, mp.point);
        }
        SetPointPositionBatch(mp.point, mp.position, touched, m, mp.permanent ? m.restPool.data() : nullptr);
    }
}

// Called twice per frame: first from the vertex pool, clearing the touched marks, then from the
// rest pool to put unbent vertices back. Groups whose vertex range leaves the vertex table are not
// uploaded.
void UploadTouchedGroups(SimModel& m, const TouchedGroups& touched, const MeshVertex* pool, bool clearMarks) {
    for (int i = 0; i < touched.count; ++i) {
        GroupInfo& gi = m.groupInfos[touched.groupInfo[i]];
        if (gi.mesh && gi.firstVertex >= 0 && gi.vertexCount > 0 &&
            gi.firstVertex + gi.vertexCount <= SIM_MAX_VERTICES)
            gi.mesh->SetGroupVertices(gi.group, gi.firstUpload, gi.vertexCount, &pool[gi.firstVertex]);
        if (clearMarks) gi.touched = 0;
    }
}
} // namespace

namespace {
void RotorsFromBody(const SimBody& b, SimModel& m);
}

// Order matters: attitude, then the reload marks (which read the record's dents before they are
// written below), then per-point frame turns and dents.
void ModelFromBody(const SimBody& b, SimModel& m) {
    m.attitude = b.attitude;
    MarkForReload(b, m);
    int count = std::min(m.pointCount, static_cast<int>(b.points.size()));
    for (int i = 0; i < count; ++i) {
        const SimBodyPoint& s = b.points[i];
        SimPoint& d = m.points[i];
        // A retracted or steered leg turns its frame (engine axes: x negated).
        if (s.frameTurned && s.frameSlot > 0 && s.frameSlot < SIM_FRAME_SLOTS && m.frames[s.frameSlot])
            m.frames[s.frameSlot]->SetOrientation(m.frames[0], -s.frameDir.x, s.frameDir.y, s.frameDir.z,
                                                  -s.frameUp.x, s.frameUp.y, s.frameUp.z);
        // A point dented by a hard impact takes its vertices along (once: it is then marked dented).
        if (s.reference != SIM_REF_DENTED || d.ref == SIM_REF_DENTED) continue;
        // Dented points already marked dented in the record are skipped by the test above, so
        // their vertices move only once.
        d.x = s.model.x;
        d.y = s.model.y;
        d.z = s.model.z;
        d.ref = SIM_REF_DENTED;
        UpdatePointRadius(m, i);
        SetPointPosition(i, m);
    }
    // With wheel groups, any non-dented point whose body position differs exactly from the record
    // counts as a bent leg. It is written back with its rest offset and marked bent.
    if (b.hasWheelGroups) {
        // Legs bent for good keep their points where the load left them.
        for (int i = 0; i < count; ++i) {
            const SimBodyPoint& s = b.points[i];
            SimPoint& d = m.points[i];
            if (s.reference == SIM_REF_DENTED || (s.model.x == d.x && s.model.y == d.y && s.model.z == d.z))
                continue;
            d.x = s.model.x;
            d.y = s.model.y;
            d.z = s.model.z;
            d.rest = s.rest;
            d.bent = 1;
            UpdatePointRadius(m, i);
        }
        // A gear leg whose pivot the body cleared to 0 loses its pivot in the record too.
        for (int k = 0; k < 3; ++k)
            if (b.gearLegs[k].point == 0 && m.gearLegs[k].point > 0 && m.gearLegs[k].point < count)
                m.gearLegs[k].point = 0;
    }
    // Gear legs per frame slot: the record, and the frames the load placed (engine axes: x negated).
    for (int s = 0; s < SIM_FRAME_SLOTS && s < SIM_BODY_FRAME_SLOTS; ++s) {
        const SimBodyLegRecord& g = b.legRecords[s];
        auto engine = [](const Vector3& v) { return Vector3{-v.x, v.y, v.z}; };
        SimGearLegState& d = m.gearLegStates[s];
        d.bendX = g.bendX;
        d.bendZ = g.bendZ;
        d.anchor = g.anchor;
        d.computedPoint = g.computedPoint;
        d.axisA = engine(g.axisA);
        d.axisB = engine(g.axisB);
        d.restA = engine(g.restA);
        d.restB = engine(g.restB);
        d.loadedLeg = g.loadedLeg;
        d.loadedPoint = g.loadedPoint;
        d.pendingPoint = g.pendingPoint;
        const SimBodyLegTurn& t = b.legTurns[s];
        d.staticX = t.staticX;
        d.firstTurn = t.firstTurn;
        d.staticZ = t.staticZ;
        d.lastTurn = t.lastTurn;
        // Slot 0 is the root frame and is never placed here. Other frames are placed only once the
        // load has set placed. The position's x is negated here; the axes in d are already in
        // engine form.
        if (s == 0 || !g.placed || !m.frames[s]) continue;
        m.frames[s]->SetPosition(m.frames[0], -g.computedPoint.x, g.computedPoint.y, g.computedPoint.z);
        m.frames[s]->SetOrientation(m.frames[0], d.axisA.x, d.axisA.y, d.axisA.z, d.axisB.x, d.axisB.y,
                                    d.axisB.z);
    }
    // Rotors come last; the same copy also feeds UpdateRotorVisuals.
    RotorsFromBody(b, m);
}

namespace {
// The flown rotors' state into the record the rotor visuals read.
void RotorsFromBody(const SimBody& b, SimModel& m) {
    for (int r = 0; r < 4; ++r) {
        SimRotor& d = m.rotors[r];
        const SimBodyRotor& s = b.rotors[r];
        // A rotor the record has as unused is never switched on from the body; a struck state (-1)
        // is copied over.
        if (d.inUse == 0) continue;
        d.inUse = s.inUse;
        d.engineRunning = s.engineRunning;
        d.speed = s.speed;
        d.coneValue = s.cone;
        d.axis1 = s.axes.axis[0];
        d.axis2 = s.axes.axis[1];
        d.axis3 = s.axes.axis[2];
    }
}
} // namespace

// Does nothing without a current model; otherwise copies rotor state before the discs are updated
// at n and dt.
void EngineSimServices::UpdateRotorVisuals(const SimBody& body, float n, float dt) {
    if (!CurrentModel) return;
    RotorsFromBody(body, *CurrentModel);
    UpdateRotorDiscs(*CurrentModel, n, dt);
}

void EngineSimServices::MoveControlSurfaces(const ControlDeflections& c) {
    if (CurrentModel) FluMoveParts(*CurrentModel, c);
}

// Start places are bounded by both startCount and SIM_MAX_STARTS.
void WorldFromModel(const SimModel& w, std::vector<StartPlace>& starts, std::vector<GroundFace>& faces) {
    starts.clear();
    for (int i = 0; i < w.startCount && i < SIM_MAX_STARTS; ++i) {
        const WorldStartRecord& s = w.starts[i];
        // The reader already turned x from the world file's engine axes into world axes.
        starts.push_back(StartPlace{s.kind, Vector3{s.x, s.y, s.z}, s.heading});
    }
    faces.clear();
    faces.reserve(w.groundFaces.size());
    for (const WorldGroundFace& f : w.groundFaces) {
        GroundFace g{};
        g.x0 = f.corner0.x;
        g.z0 = f.corner0.z;
        g.x2 = f.corner2.x;
        g.z2 = f.corner2.z;
        for (int k = 0; k < 13; ++k)
            g.surface.s[k] = f.surface[k];
        // The plane's side follows the file's corner order; ground pushes up whatever that order.
        g.normal = Vector3{-f.plane.nx, f.plane.ny, f.plane.nz};
        if (g.normal.y < 0) g.normal = Vector3{-g.normal.x, -g.normal.y, -g.normal.z};
        faces.push_back(g);
    }
    // The faces are chained through pointers into the vector, which stay valid only while faces is
    // not resized. The reserve above covers every push.
    for (size_t i = 0; i + 1 < faces.size(); ++i)
        faces[i].next = &faces[i + 1];
    // A world without BODEN keeps the built-in grass.
    bool any = false;
    // The built-in surface is replaced only if some value of the world's is nonzero.
    for (float v : w.groundSurface)
        any = any || v != 0;
    if (any)
        for (int k = 0; k < 13; ++k)
            DefaultGroundSurface.s[k] = w.groundSurface[k];
}

ModelBuildParams TableModelParamSource::Get() {
    ModelBuildParams p;
    const ParamSlot* t = PhysikParamTable;
    // The model is built within the slots' limits, as the flight takes them: whatever a parameter file,
    // the settings or a demo's header holds, the model's size and centre of gravity are the flight's.
    auto f = [&](int slot) { return LimitedSlotNumber(t[slot]); };
    p.modelType = t[0].info.modelType;
    p.size = f(12);
    // The negated test also replaces a NaN size with 0.01.
    if (!(p.size > 0.01f)) p.size = 0.01f;
    // Model type 0 reads the helicopter slots; any other type reads the plane slots.
    if (p.modelType == 0) {
        p.heliName = SlotName(t[HelSlot::MOD_NAME]);
        p.tailRotorDiameter = f(HelSlot::ROTORDURCHM_H);
        p.cgY = f(HelSlot::D_SCHWERP_Y);
        p.cgZ = f(HelSlot::D_SCHWERP_Z);
        p.rotationDirection = t[HelSlot::DREHRICHTUNG].intValue;
        p.bladeDepth = f(HelSlot::ROTORBLATTIEFE);
        p.tailBladeDepth = f(HelSlot::ROTORBLATTIEFE_H);
        p.smokeDensity = f(HelSlot::HELI_RAUCHDICHTE);
    } else {
        p.planeName = SlotName(t[FluSlot::MOD_NAME]);
        p.smokeDensity = f(FluSlot::ACRO_RAUCHDICHTE);
    }
    p.cgFwY = LimitedCentreOfGravity(t[ParSlot::CG_FW_Y]);
    p.cgFwZ = LimitedCentreOfGravity(t[ParSlot::CG_FW_Z]);
    p.smokeSwitch = SimParamTable[SimSlot::SIM_SMOKE].intValue != 0;
    p.grassHeight = LimitedSlotNumber(SimParamTable[SimSlot::GRASHOEHE]);
    return p;
}

// Writing both value and base makes the new centre of gravity the slot's starting value as well.
void TableModelParamSource::SetPlaneCentreOfGravity(bool zAxis, float value) {
    ParamSlot& s = PhysikParamTable[zAxis ? ParSlot::CG_FW_Z : ParSlot::CG_FW_Y];
    s.value = value;
    s.base = value;
}

bool EngineSimServices::DeviceReady() {
    return ::DeviceReady != 0 && Renderer.Device() != nullptr;
}

void EngineSimServices::RenderFrame(const SimBody& b, const FlightState& fs) {
    if (!CurrentModel) return;
    // The body is written into the record first, so frames, dents and rotors match this step
    // before anything is drawn.
    ModelFromBody(b, *CurrentModel);
    ::FlownModelPosition = b.position;
    if (sim) {
        ::PilotPosition = sim->pilotPosition;
        if (sim->smoke.on) UploadSmoke(sim->smoke);
    }
    // The engine's axes have x negated.
    if (CDXFrame* root = CurrentModel->frames[0]) {
        const Basis& a = b.attitude;
        root->SetPosition(nullptr, -b.position.x, b.position.y, b.position.z);
        root->SetOrientation(nullptr, -a.axis[2].x, a.axis[2].y, a.axis[2].z, -a.axis[1].x, a.axis[1].y,
                             a.axis[1].z);
    }
    // Spinning wheels turn on their frames.
    for (int e : b.spinList) {
        if (e < 0 || e >= static_cast<int>(b.wheelLinks.size())) continue;
        const SimBodyWheelLink& w = b.wheelLinks[e];
        if (w.frameSlot <= 0 || w.frameSlot >= SIM_FRAME_SLOTS || !CurrentModel->frames[w.frameSlot])
            continue;
        CDXFrame* f = CurrentModel->frames[w.frameSlot];
        // Turns the wheel frame about its own x axis relative to its parent. At turnAngle 0,
        // direction is (0,0,1) and up is (0,1,0); at pi/2, direction is (0,-1,0) and up is
        // (0,0,1).
        float c = std::cos(w.turnAngle), s = std::sin(w.turnAngle);
        f->SetOrientation(f->Parent(), 0, -s, c, 0, c, s);
    }
    // Displaced gear points are drawn where they are for this frame only, then the rest pool
    // goes back (it holds the bent ones' new places as well).
    static TouchedGroups touched;
    MoveDisplacedVertices(b, *CurrentModel, touched);
    UploadTouchedGroups(*CurrentModel, touched, CurrentModel->vertexPool.data(), true);
    // Without a pacing display the frame is rendered directly, and the rest pool is uploaded
    // straight afterwards.
    if (!display) {
        Renderer.RenderFrame(1);
        UploadTouchedGroups(*CurrentModel, touched, CurrentModel->restPool.data(), false);
        return;
    }
    struct Sink : FrameSink {
        void RenderFrame() override { Renderer.RenderFrame(0); }
        void Present() override {
            if (Renderer.Device()) Renderer.Device()->Present(nullptr, nullptr, nullptr, nullptr);
        }
    } sink;
    PacingFrame frame;
    frame.fullScreen = fullScreen;
    frame.vsync = vsync && *vsync;
    frame.simTime = fs.simTime;
    frame.cameraDir = PacingVec{fs.lastCameraDirection.x, fs.lastCameraDirection.y, fs.lastCameraDirection.z};
    // Whole steps times dt: n = 2.3 at dt = 0.005 gives 3 × 0.005 = 0.015.
    frame.stepsTimesDt = std::ceil(fs.n) * fs.dt;
    frame.viewBottom = viewBottom;
    PaceFrame(pacing, frame, *display, sink);
    // After pacing, the rest pool goes back, so the displaced places last for this frame only.
    UploadTouchedGroups(*CurrentModel, touched, CurrentModel->restPool.data(), false);
}

// Needs a display; the frame rate cap comes from MAX_FPS.
void EngineSimServices::ResetPacing(const SimParams& sp) {
    if (!display) return;
    PacingSettings settings;
    settings.vsync = vsync;
    settings.vsyncMenuEnabled = vsyncMenuEnabled;
    settings.maxFps = sp.MAX_FPS;
    SetupPacing(pacing, *display, settings);
}

void EngineSimServices::SetCameraPosition(const Vector3& p) {
    Renderer.SetCameraPosition(p.x, p.y, p.z);
}

void EngineSimServices::SetCameraOrientation(const Vector3& d, const Vector3& u) {
    Renderer.SetCameraOrientation(d.x, d.y, d.z, u.x, u.y, u.z);
}

void EngineSimServices::SetFieldOfView(float fov) {
    Renderer.SetFov(fov);
}

float EngineSimServices::VerticalFieldOfView(float fov) {
    return VerticalFovFor(fov, ViewAspect(RenderViewRect.width, RenderViewRect.height, Renderer.aspect));
}

// The current damage is marked before the loader runs. When the loader returns 0 and the record
// has points, the body is rebuilt, but its position is kept.
void EngineSimServices::LoadModelIfChanged() {
    if (sim && CurrentModel) MarkForReload(sim->model, *CurrentModel);
    if (::LoadModelIfChanged() == 0 && sim && CurrentModel && CurrentModel->pointCount > 0) {
        Vector3 position = sim->model.position;
        BodyFromModel(*CurrentModel, sim->model);
        sim->model.position = position;
    }
}

void EngineSimServices::ClearReloadFlags() {
    if (CurrentModel)
        CurrentModel->reloadFlags[0] = CurrentModel->reloadFlags[1] = CurrentModel->reloadFlags[2] = 0;
}

// Writes the body back first so the test sees the current pose. The size comes from the same slot
// 12 that Get uses for the model.
bool EngineSimServices::HitsObstacle(const SimBody& b) {
    if (!CurrentModel || !WorldModel) return false;
    ModelFromBody(b, *CurrentModel);
    float size = LimitedSlotNumber(PhysikParamTable[12]);
    return HitsFixedObstacle(*CurrentModel, *WorldModel, b.position, size) ||
           HitsTree(*WorldModel, b.position, size);
}

void InstallEngineHooks(Sim& sim) {
    // The hook captures sim by reference, so sim must outlive the hook.
    ModelHooks().smokePuffsReset = [&sim] {
        sim.smoke.PrepareForMesh();
        sim.smoke.on = true;
    };
}

// Each puff has 12 vertices of 24 bytes, copied field by field into the locked buffer. Nothing is
// written if the lock fails.
void UploadSmoke(const SmokeTrail& smoke) {
    if (!SmokeVertexBuffer) return;
    platform::BYTE* data = nullptr;
    if (SmokeVertexBuffer->Lock(0, 0, &data, 0) >= 0 && data) {
        // Field by field: x, y, z, ARGB colour, u, v (24 bytes a vertex).
        for (int i = 0; i < SMOKE_PUFFS * 12; ++i) {
            const SmokeVertex& v = smoke.staging[i];
            platform::BYTE* d = data + 24 * i;
            std::memcpy(d, &v.x, 4);
            std::memcpy(d + 4, &v.y, 4);
            std::memcpy(d + 8, &v.z, 4);
            std::memcpy(d + 12, &v.colour, 4);
            std::memcpy(d + 16, &v.tu, 4);
            std::memcpy(d + 20, &v.tv, 4);
        }
        SmokeVertexBuffer->Unlock();
    }
}

// The engine's global sun direction, returned as is.
Vector3 EngineSimServices::SunDirection() {
    return ::SunDirection;
}
void EngineSimServices::SetLightScale(float s) {
    Renderer.SetLightScale(s);
}
