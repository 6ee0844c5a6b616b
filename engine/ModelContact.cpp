#include "engine/ModelContact.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelParams.h"
#include "engine/VecOps.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace eng;

namespace {

Vector3 Pos(const SimPoint& p) { return {p.x, p.y, p.z}; }

bool ValidPoint(const SimModel& m, int i) { return i >= 0 && i < m.pointCount; }

// Takes the next free frame slot for point `owner`: a frame under slot 0 at the point (engine form)
// and a mesh. False when no slot is left.
bool TakeFrameSlot(SimModel& m, int owner) {
    if (m.nextFreeFrame >= SIM_FRAME_SLOTS) return false;
    int s = m.nextFreeFrame;
    const SimPoint& p = m.points[owner];
    Renderer.CreateFrame(m.frames[0], &m.frames[s]);
    if (m.frames[s]) m.frames[s]->SetPosition(m.frames[0], -p.x, p.y, p.z);
    m.gearLegStates[s] = SimGearLegState{};
    m.gearLegStates[s].anchor = m.gearLegStates[s].computedPoint = Pos(p);
    Renderer.CreateMesh(&m.meshes[s]);
    m.points[owner].frameSlot = s;
    ++m.nextFreeFrame;
    return true;
}

void SetOctant(SimPoint& p) {
    p.octant = (p.x >= 0 ? 1 : 0) | (p.y >= 0 ? 2 : 0) | (p.z >= 0 ? 4 : 0);
}

} // namespace

bool IsLowReferencePoint(int point, const SimModel& model) {
    const SimPoint& p = model.points[point];
    return (p.ref == 0 || p.ref == 1) && (p.special & 32) == 0 && (p.special & 64) == 0;
}

namespace {

// Moves the points so the origin lies at the centre of gravity: a helicopter's below its rotor by
// the parameters, an aeroplane's at the parameters' distance from its main wheel. Distances still
// unset take the file's own, which moves nothing, and are written back for the sheet to offer.
void ShiftToCentreOfGravity(SimModel& m, float size) {
    ModelParamSource& params = ModelParams();
    ModelBuildParams bp = params.Get();
    if (bp.keepUnshifted) return;
    float dy = 0, dz = 0;
    if (m.modelType == kModelHeli) {
        float rotorY = 0;
        if (m.rotors[0].inUse != 0 && ValidPoint(m, m.rotors[0].centrePoint))
            rotorY = m.points[m.rotors[0].centrePoint].y;
        dy = (bp.cgY - rotorY) / size;
        dz = -bp.cgZ / size;
    } else {
        if (m.mainGearContactY < 1000.0f) {
            if (bp.cgFwY > 1000.0f) {
                bp.cgFwY = -(size * m.mainGearContactY);
                params.SetPlaneCentreOfGravity(false, bp.cgFwY);
            }
            dy = -m.mainGearContactY - bp.cgFwY / size;
        }
        if (m.mainGearContactZ < 1000.0f) {
            if (bp.cgFwZ > 1000.0f) {
                bp.cgFwZ = -(size * m.mainGearContactZ);
                params.SetPlaneCentreOfGravity(true, bp.cgFwZ);
            }
            dz = -m.mainGearContactZ - bp.cgFwZ / size;
        }
    }
    if (dy * dy + dz * dz > 0.0001f) {
        for (int i = 0; i < m.pointCount; ++i) {
            m.points[i].y += dy;
            m.points[i].z += dz;
        }
        m.lowestY += dy;
        m.smokePoint.y += dy;
        m.smokePoint.z += dz;
    }
}

// File units to metres; a rotor's low reference points keep their values.
void ScalePointsToMetres(SimModel& m, float size) {
    for (int i = 0; i < m.pointCount; ++i) {
        SimPoint& p = m.points[i];
        p.frameSlot = 0;
        p.firstLink = -1;
        if (!IsLowReferencePoint(i, m)) {
            p.x *= size;
            p.y *= size;
            p.z *= size;
        }
    }
}

void CreateRootFrame(SimModel& m) {
    if (WorldModel && !WorldModel->placementFrame) Renderer.CreateFrame(nullptr, &WorldModel->placementFrame);
    if (!m.frames[0] && WorldModel) m.frames[0] = WorldModel->placementFrame;
    if (!m.meshes[0]) Renderer.CreateMesh(&m.meshes[0]);
}

// A gear point's leg pivot gets a frame of its own; the point keeps its offset from the pivot.
bool TakeGearFrame(SimModel& m, int i) {
    SimPoint& p = m.points[i];
    if (!ValidPoint(m, p.ref)) return true;
    SimPoint& r = m.points[p.ref];
    p.rest = Pos(p) - Pos(r);
    r.ref = SIM_REF_OWN_FRAME;
    r.kind = 2;
    if (p.special & 32) r.wheelPoint = i;
    return r.frameSlot != 0 || TakeFrameSlot(m, p.ref);
}

// A control surface's hinge point gets a frame turned into the surface's hinge axes.
bool TakeRudderFrame(SimModel& m, int i) {
    const SimPoint& p = m.points[i];
    const int sf = p.special;
    if (!ValidPoint(m, p.ref)) return true;
    int refIndex = p.ref;
    if (m.points[refIndex].frameSlot != 0) return true;
    if (!TakeFrameSlot(m, refIndex)) return false;
    int s = m.points[refIndex].frameSlot;
    for (SimRudder& rd : m.rudders) {
        if (!rd.inUse || !ValidPoint(m, rd.hinge1) || !ValidPoint(m, rd.hinge2) ||
            !ValidPoint(m, rd.trailing))
            continue;
        if (m.points[rd.hinge1].special != sf) continue;
        Vector3 h1 = Pos(m.points[rd.hinge1]), h2 = Pos(m.points[rd.hinge2]);
        Vector3 te = Pos(m.points[rd.trailing]);
        Vector3 axis = Normalized(h2 - h1);
        Vector3 n = Normalized(Cross(axis, te - h2));
        rd.axis = axis;
        rd.normal = n;
        rd.third = Cross(axis, n);
        if (m.frames[s]) m.frames[s]->SetOrientation(m.frames[0], -axis.x, axis.y, axis.z, -n.x, n.y, n.z);
        break;
    }
    return true;
}

// A rotor point's reference gets the rotor's frame and one of its meshes (shown at standstill,
// while turning, or always, by the visibility bits).
bool TakeRotorFrame(SimModel& m, int i) {
    const SimPoint& p = m.points[i];
    const int sf = p.special;
    if (!ValidPoint(m, p.ref)) return true;
    int refIndex = p.ref;
    if (m.points[refIndex].frameSlot != 0) return true;
    if (m.nextFreeFrame >= SIM_FRAME_SLOTS) return false;
    int s = m.nextFreeFrame++;
    m.points[refIndex].frameSlot = s;
    SimRotor& rot = m.rotors[(sf >> 12) & 3];
    if (!rot.frame) {
        Renderer.CreateFrame(m.frames[0], &rot.frame);
        if (rot.frame) {
            // At the rotor's centre when it has one, so the rotor's own geometry lies about the shaft.
            const SimPoint& at =
                (rot.inUse != 0 && ValidPoint(m, rot.centrePoint)) ? m.points[rot.centrePoint] : p;
            rot.frame->SetPosition(m.frames[0], -at.x, at.y, at.z);
            rot.frame->SetOrientation(m.frames[0], -rot.axis3.x, rot.axis3.y, rot.axis3.z, -rot.axis2.x,
                                      rot.axis2.y, rot.axis2.z);
        }
    }
    m.frames[s] = rot.frame;
    Renderer.CreateMesh(&m.meshes[s]);
    if (const MeshRef& mesh = m.meshes[s]) {
        switch ((sf >> 14) & 3) {
        case 1:
            if (!rot.meshA) {
                rot.meshA = mesh;
                mesh->SetKind(1);
            }
            break;
        case 2:
            if (!rot.meshD) rot.meshD = mesh;
            break;
        case 3:
            if (!rot.meshB) {
                rot.meshB = mesh;
                mesh->SetKind(3);
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// Frames of the moving parts: gear legs, control surfaces and rotors.
bool BuildMovingPartFrames(SimModel& m) {
    for (int i = 0; i < m.pointCount; ++i) {
        SimPoint& p = m.points[i];
        p.rest = Pos(p);
        const int sf = p.special;
        bool ok = true;
        if (sf & kGearBits)
            ok = TakeGearFrame(m, i);
        else if (sf & kRudderBits)
            ok = TakeRudderFrame(m, i);
        else if (sf & kRotorBits)
            ok = TakeRotorFrame(m, i);
        if (!ok) return false;
    }
    return true;
}

// Moving points take their reference point's frame slot.
void InheritFrameSlots(SimModel& m) {
    for (int i = 0; i < m.pointCount; ++i) {
        SimPoint& p = m.points[i];
        if ((p.special & (kGearBits | kRudderBits | kRotorBits)) && ValidPoint(m, p.ref)) {
            p.frameSlot = m.points[p.ref].frameSlot;
            if ((p.special & kGearBits) == 64) p.wheelPoint = m.points[p.ref].wheelPoint;
        }
    }
}

// Tubes, cylinders, thick faces, wheels and rotors to metres, with the lowest point and the smoke
// outlet.
void ScaleSizesToMetres(SimModel& m, float size) {
    for (int g = 0; g < m.groupCount; ++g) {
        SimGroup& gr = m.groups[g];
        switch (gr.type) {
        case kGroupTube:
        case kGroupCylinder:
            gr.radius *= size;
            break;
        case kGroupThickFace:
            gr.thickness *= size;
            break;
        case kGroupWheel:
            gr.rimRadius *= size;
            gr.radius *= size;
            gr.width *= size;
            break;
        default:
            break;
        }
    }
    for (SimRotor& r : m.rotors) {
        if (r.inUse == 0) break;
        r.radius *= size;
    }
    m.lowestY *= size;
    m.smokePoint = size * m.smokePoint;
}

// The model as flown keeps to the coordinates a model may have: no size or centre of gravity carries its
// points, its sizes or its smoke outlet beyond them (the file's own values were checked as it was read).
bool WithinCoordinates(const SimModel& m, float size) {
    auto ok = [](std::initializer_list<float> values) {
        return std::all_of(values.begin(), values.end(), ModelCoordinateOk);
    };
    if (!ok({size, m.lowestY, m.smokePoint.x, m.smokePoint.y, m.smokePoint.z})) return false;
    for (int i = 0; i < m.pointCount; ++i)
        if (!ok({m.points[i].x, m.points[i].y, m.points[i].z})) return false;
    for (int g = 0; g < m.groupCount; ++g) {
        const SimGroup& gr = m.groups[g];
        if (!ok({gr.radius, gr.thickness, gr.rimRadius, gr.width})) return false;
    }
    for (const SimRotor& r : m.rotors)
        if (!ok({r.radius})) return false;
    return true;
}

} // namespace

bool ApplyCentreOfGravity(SimModel& m, float size) {
    if (!(size > 0)) size = 1.0f;
    ShiftToCentreOfGravity(m, size);
    ScalePointsToMetres(m, size);
    CreateRootFrame(m);
    if (!BuildMovingPartFrames(m)) return false;
    InheritFrameSlots(m);
    ScaleSizesToMetres(m, size);
    return WithinCoordinates(m, size);
}

void UpdatePointRadius(SimModel& m, int i) {
    SimPoint& p = m.points[i];
    p.distance = (p.special & 32) ? 10000.0f : std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    SetOctant(p);
}

void ComputePointRadii(SimModel& m) {
    float largest = 0;
    for (int i = 0; i < m.pointCount; ++i) {
        UpdatePointRadius(m, i);
        const SimPoint& p = m.points[i];
        largest = std::max(largest, p.x * p.x + p.y * p.y + p.z * p.z);
    }
    m.contactRadius = 1.1f * std::sqrt(largest);
}

void AddEdgeCandidate(int a, int b, EdgeCandidates& c) {
    if (a > b) std::swap(a, b);
    for (int k = 0; k < c.count; ++k)
        if (c.first[k] == a && c.second[k] == b) return;
    if (c.count >= SIM_MAX_EDGE_CANDIDATES) return;
    c.first[c.count] = a;
    c.second[c.count] = b;
    c.selected[c.count] = 0;
    ++c.count;
}

int MarkLowestCrossingEdge(const SimModel& m, const Plane& slice, const Plane& reference, EdgeCandidates& c) {
    const Vector3 n{slice.nx, slice.ny, slice.nz};
    int best = -1;
    float bestValue = 1000000.0f;
    for (int k = 0; k < c.count; ++k) {
        Vector3 a = Pos(m.points[c.first[k]]), b = Pos(m.points[c.second[k]]);
        float da = Dot(n, a) - slice.d, db = Dot(n, b) - slice.d;
        bool crosses = (da < 0 && db >= 0) || (db < 0 && da >= 0);
        if (!crosses) continue;
        if (std::fabs(Dot(n, Normalized(b - a))) <= 0.1f) continue;
        Vector3 x;
        IntersectSegmentPlane(&x, &a, &slice, &b);
        float value = PlaneDistance(&x, &reference);
        if (value < bestValue) {
            bestValue = value;
            best = k;
        }
    }
    if (best >= 0) c.selected[best] = 1;
    return best;
}

namespace {

// What the slice passes need of each candidate, the same in every pass: its ends and its direction.
struct CandidateGeometry {
    std::vector<Vector3> a, b, unit;
    CandidateGeometry(const SimModel& m, const EdgeCandidates& c) : a(c.count), b(c.count), unit(c.count) {
        for (int k = 0; k < c.count; ++k) {
            a[k] = Pos(m.points[c.first[k]]);
            b[k] = Pos(m.points[c.second[k]]);
            unit[k] = Normalized(b[k] - a[k]);
        }
    }
};

void MarkSilhouetteSlices(const SimModel& m, const Vector3& direction, const Vector3& axis, EdgeCandidates& c,
                          const CandidateGeometry& geo) {
    if (m.pointCount <= 0) return;
    Vector3 n = Normalized(Cross(direction, axis));
    float lo = 0, hi = 0;
    int start = 0;
    for (int i = 0; i < m.pointCount; ++i) {
        float v = Dot(n, Pos(m.points[i]));
        if (i == 0 || v < lo) {
            start = i;
            lo = v;
        }
        if (i == 0 || v > hi) hi = v;
    }
    Vector3 d = Normalized(direction);
    const Plane reference{d.x, d.y, d.z, 0};
    const Vector3 s = Pos(m.points[start]);
    constexpr int kSlices = 101;
    float sliceD[kSlices]; // the slices' planes share the normal n
    float best[kSlices];
    int winner[kSlices];
    for (int j = 0; j < kSlices; ++j) {
        Vector3 through = s + (j * 0.01f * (hi - lo)) * n;
        sliceD[j] = Dot(n, through);
        best[j] = 1000000.0f;
        winner[j] = -1;
    }
    const float step = (sliceD[kSlices - 1] - sliceD[0]) / (kSlices - 1);
    const float perStep = step > 0 ? 1.0f / step : 0.0f; // only for a first guess, settled exactly below
    // Per candidate, only the slices between its two ends can be crossed: the same choice as testing
    // every candidate against every slice (MarkLowestCrossingEdge), without the slices x candidates cost.
    for (int k = 0; k < c.count; ++k) {
        if (std::fabs(Dot(n, geo.unit[k])) <= 0.1f) continue;
        const Vector3& a = geo.a[k];
        const Vector3& b = geo.b[k];
        const float na = Dot(n, a), nb = Dot(n, b);
        const float mn = std::min(na, nb), mx = std::max(na, nb);
        // The slices ascend; start a little below the lower end (rounding of the slice distances). They are
        // evenly spaced, so the first is found by arithmetic and then settled exactly as lower_bound would.
        const float from = mn - 0.001f * std::max(1.0f, std::fabs(mn)) - 1e-6f;
        int first = 0;
        if (step > 0) {
            const float guess = (from - sliceD[0]) * perStep;
            first = !(guess > 0) ? 0 : (guess >= kSlices ? kSlices : static_cast<int>(guess)); // NaN too
        }
        while (first > 0 && !(sliceD[first - 1] < from))
            --first;
        while (first < kSlices && sliceD[first] < from)
            ++first;
        // IntersectSegmentPlane and PlaneDistance step by step, with what every slice shares (the normal)
        // worked out once per edge: the same operations in the same order, so the same values.
        Vector3 ab;
        VecSub(&ab, &b, &a);
        const float naSlice = n.x * a.x + n.y * a.y + n.z * a.z;
        const float nab = n.x * ab.x + n.y * ab.y + n.z * ab.z;
        const float to = 0.001f * std::max(1.0f, std::fabs(mx)) + 1e-6f;
        for (int j = first; j < kSlices; ++j) {
            const float sd = sliceD[j];
            if (sd - mx > to) break;
            float da = na - sd, db = nb - sd;
            bool crosses = (da < 0 && db >= 0) || (db < 0 && da >= 0);
            if (!crosses) continue;
            const float t = (sd - naSlice) / nab;
            const Vector3 x{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z};
            const float value = reference.nx * x.x + reference.ny * x.y + reference.nz * x.z - reference.d;
            if (value < best[j]) {
                best[j] = value;
                winner[j] = k;
            }
        }
    }
    for (int j = 0; j < kSlices; ++j)
        if (winner[j] >= 0) c.selected[winner[j]] = 1;
}

} // namespace

void SelectSilhouetteEdges(const SimModel& m, const Vector3& direction, const Vector3& axis,
                           EdgeCandidates& c) {
    MarkSilhouetteSlices(m, direction, axis, c, CandidateGeometry(m, c));
}

namespace {

void JoinAnchor(ContactEdge& e, int anchor) {
    if (anchor < 0 || anchor == e.anchor1 || anchor == e.anchor2) return;
    if (e.anchor1 == -1) e.anchor1 = anchor;
    else if (e.anchor2 == -1) e.anchor2 = anchor;
}

void Redirect(SimModel& m, ContactEdge& e) {
    Vector3 d = Pos(m.points[e.b]) - Pos(m.points[e.a]);
    e.direction = Normalized(d);
}

} // namespace

bool MergeContactEdges(SimModel& m, int i, int j) {
    ContactEdge& ei = m.contactEdges[i];
    ContactEdge& ej = m.contactEdges[j];
    if (ei.a < 0 || ej.a < 0) return false;
    float d = Dot(ei.direction, ej.direction);
    if (ei.b == ej.a && d > 0.98f) ei.b = ej.b;
    else if (ei.a == ej.b && d > 0.98f) ei.a = ej.a;
    else if (ei.b == ej.b && d < -0.98f) ei.b = ej.a;
    else if (ei.a == ej.a && d < -0.98f) ei.a = ej.b;
    else return false;
    ej.a = -1;
    Redirect(m, ei);
    JoinAnchor(ei, ej.anchor1);
    JoinAnchor(ei, ej.anchor2);
    return true;
}

namespace {

// Candidate edges: face, thick-face and tube sides and cylinder axes, each pair of points once,
// none touching a rotor point.
void CollectEdgeCandidates(const SimModel& m, EdgeCandidates& c) {
    std::unordered_set<std::uint64_t> known; // AddEdgeCandidate's duplicate test without its linear search
    auto rotorPoint = [&](int i) { return (m.points[i].special & kRotorBits) != 0; };
    auto add = [&](int a, int b) {
        if (!ValidPoint(m, a) || !ValidPoint(m, b) || a == b) return;
        if (rotorPoint(a) || rotorPoint(b)) return;
        if (a > b) std::swap(a, b);
        if (c.count >= SIM_MAX_EDGE_CANDIDATES) return;
        if (!known.insert((static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b)).second) return;
        c.first[c.count] = a;
        c.second[c.count] = b;
        c.selected[c.count] = 0;
        ++c.count;
    };
    for (int g = 0; g < m.groupCount; ++g) {
        const SimGroup& gr = m.groups[g];
        if (gr.type == kGroupFace || gr.type == kGroupThickFace) {
            int n = gr.count;
            if (n < 3) continue;
            const int* k = &m.pool[gr.list];
            if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;
            for (int e = 0; e < n; ++e) add(k[e], k[(e + 1) % n]);
        } else if (gr.type == kGroupTube) {
            int n = gr.count;
            if (gr.radius <= 0.002f || n < 2) continue;
            const int* k = &m.pool[gr.list];
            if (n >= 3 && (k[0] == k[1] || k[1] == k[2] || k[0] == k[2])) continue;
            for (int e = 0; e + 1 < n; ++e) add(k[e], k[e + 1]);
        } else if (gr.type == kGroupCylinder) {
            if (gr.radius > 0.002f && gr.p1 != gr.p2) add(gr.p1, gr.p2);
        }
    }
}

// Selection by slices, seen from all round for a helicopter, from the usual views for an aeroplane.
void SelectOutlineCandidates(const SimModel& m, EdgeCandidates& c) {
    const CandidateGeometry geo(m, c);
    auto select = [&](const Vector3& direction, const Vector3& axis) {
        MarkSilhouetteSlices(m, direction, axis, c, geo);
    };
    if (m.modelType == kModelHeli) {
        const Vector3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
        for (int k = 0; k < 8; ++k) {
            float s = std::sin(k * 0.7853982f), co = std::cos(k * 0.7853982f);
            select({0.01f, s, co}, X);
            select({s, 0.01f, co}, Y);
            select({s, co, 0.01f}, Z);
            select({-0.01f, s, co}, X);
            select({s, -0.01f, co}, Y);
            select({s, co, -0.01f}, Z);
        }
    } else {
        const Vector3 X{1, 0, 0}, Y{0, 1, 0};
        const float xs[3] = {1, 0, -1};
        for (float x : xs) {
            select({x, 0.1f, -1}, X);
            select({x, -0.1f, -1}, X);
        }
        for (float x : xs) {
            select({x, 0.4f, -1}, Y);
            select({x, -0.3f, -1}, Y);
        }
    }
}

// The selected candidates become contact edges, anchored to the gear references of their ends.
void MakeContactEdges(SimModel& m, const EdgeCandidates& c) {
    m.contactEdgeCount = 0;
    for (int k = 0; k < c.count && m.contactEdgeCount < SIM_MAX_CONTACT_EDGES; ++k) {
        if (!c.selected[k]) continue;
        ContactEdge& e = m.contactEdges[m.contactEdgeCount++];
        e = ContactEdge{};
        e.a = c.first[k];
        e.b = c.second[k];
        if (HasGearBits(m.points[e.a].special)) e.anchor1 = m.points[e.a].ref;
        if (HasGearBits(m.points[e.b].special)) {
            int r = m.points[e.b].ref;
            if (e.anchor1 == -1) e.anchor1 = r;
            else if (r != e.anchor1) e.anchor2 = r;
        }
        Vector3 d = Pos(m.points[e.b]) - Pos(m.points[e.a]);
        e.direction = Normalized(d);
        e.length = Length(d);
    }
}

// Merging until a pass changes nothing, then squeezing out the merged edges.
void MergeAndSqueezeEdges(SimModel& m) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < m.contactEdgeCount; ++i)
            for (int j = i + 1; j < m.contactEdgeCount; ++j)
                if (m.contactEdges[i].a >= 0 && MergeContactEdges(m, i, j)) changed = true;
    }
    int live = 0;
    for (int i = 0; i < m.contactEdgeCount; ++i)
        if (m.contactEdges[i].a >= 0) m.contactEdges[live++] = m.contactEdges[i];
    m.contactEdgeCount = live;
    // The generated edge points must fit behind the model's points.
    int room = (SIM_POINT_ROOM - m.pointCount) / 4;
    if (m.contactEdgeCount > room) m.contactEdgeCount = std::max(room, 0);
}

// Wheel points replace their reference points as anchors.
void AnchorEdgesToWheels(SimModel& m) {
    for (int i = 0; i < m.pointCount; ++i) {
        if (!(m.points[i].special & 32)) continue;
        int r = m.points[i].ref;
        for (int e = 0; e < m.contactEdgeCount; ++e) {
            if (m.contactEdges[e].anchor1 == r) m.contactEdges[e].anchor1 = i;
            if (m.contactEdges[e].anchor2 == r) m.contactEdges[e].anchor2 = i;
        }
    }
}

// Anchor order, the ends marked as contact points, the length and the four generated edge points.
void FinishContactEdge(SimModel& m, int e) {
    ContactEdge& ed = m.contactEdges[e];
    if (ed.a == ed.anchor2 || ed.b == ed.anchor1) std::swap(ed.anchor1, ed.anchor2);
    if (ed.anchor1 == ed.a && ed.anchor2 != ed.b) {
        if ((m.points[ed.b].special & kGearBits) == 64) m.points[ed.b].special |= 131072;
    } else if (ed.anchor2 == ed.b && ed.anchor1 != ed.a) {
        if ((m.points[ed.a].special & kGearBits) == 64) m.points[ed.a].special |= 131072;
    }
    m.points[ed.a].kind = 2;
    m.points[ed.b].kind = 2;
    ed.length = Length(Pos(m.points[ed.b]) - Pos(m.points[ed.a]));
    for (int k = 0; k < 4; ++k) {
        int pi = m.pointCount + 4 * e + k;
        ed.edgePoints[k] = pi;
        SimPoint& p = m.points[pi];
        p = SimPoint{};
        p.special = 65536;
        p.ref = SIM_REF_NONE;
        p.kind = 0;
        p.trackedPolygon = -1;
        p.contactSlot = SIM_NO_CONTACT_SLOT;
    }
}

} // namespace

void BuildContactData(SimModel& m) {
    auto cand = std::make_unique<EdgeCandidates>();
    CollectEdgeCandidates(m, *cand);
    SelectOutlineCandidates(m, *cand);
    MakeContactEdges(m, *cand);
    MergeAndSqueezeEdges(m);
    AnchorEdgesToWheels(m);
    for (int e = 0; e < m.contactEdgeCount; ++e) FinishContactEdge(m, e);
}

bool HitsFixedObstacle(const SimModel& m, const SimModel& world, const Vector3& modelPosition, float size) {
    Vector3 centre, axis;
    float radius;
    if (m.modelType == kModelHeli) {
        const SimRotor& r = m.rotors[0];
        centre = ValidPoint(m, r.centrePoint) ? m.points[r.centrePoint].world : modelPosition;
        axis = r.axis3;
        radius = r.radius;
    } else {
        centre = modelPosition;
        axis = m.attitude.axis[1];
        radius = 0.5f * size;
    }
    if (std::fabs(axis.y) <= 0.0001f) return false;
    for (const WorldObstacle& o : world.obstacles) {
        if (!o.inUse) break;
        float c = Dot(axis, centre - o.base) / axis.y;
        Vector3 P = o.base + Vector3{0, c, 0};
        if (c <= o.height && Length(P - centre) < radius) return true;
    }
    return false;
}

bool HitsTree(const SimModel& world, const Vector3& p, float size) {
    float R = 0.5f * size + 1.65f;
    for (const TreeRecord& t : world.trees) {
        float dx = p.x - t.x, dz = p.z - t.z;
        if (dx * dx + dz * dz < R * R && p.y < t.top) return true;
    }
    return false;
}
