/*
 * Builds and queries the collision scenery of a loaded panorama, and maps directions and start
 * positions onto it. Assign takes the file, then BuildGeometry turns its polygons into contact
 * polygons and obstacle planes, links folded neighbours and tightens the margins at scenery edges,
 * both found through one sorted DirectedEdges table. Each step GroundBelow first sets every
 * contact polygon's skip flag and the inReach list; PointContact, SceneryEdgeInReach and
 * RotorStrike then read them, so they see only what the last GroundBelow left. The rest covers
 * speed-dependent ground bumps, clipping behind obstacles, start positions with their names, and
 * the direction-to-pixel mapping.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <tuple>

#include "geometry/SimVec.h"
#include "scenery/Pano.h"
#include "scenery/PanoTexts.h"

using namespace simv;

namespace {
constexpr float kPanoPi = 3.14159265f;
// So few polygons in reach that a point tries them all rather than ask the grid.
constexpr std::size_t kFewInReach = 8;

// Unit vector from corner k to the next corner, wrapping so that the last corner's edge runs back
// to corner 0.
Vector3 UnitEdge(const std::vector<Vector3>& v, const SceneryPolygon& p, int k) {
    return Normalize(Sub(v[p.corners[(k + 1) % p.count]], v[p.corners[k]]));
}

} // namespace

// Which contact polygons hold each directed edge (a corner to the next): in the polygons' order, each with
// the first of its edges that runs so. Sorted once, so that the neighbours and the scenery edges find their
// polygons without a pass over every polygon.
struct DirectedEdges {
    // One directed edge of a contact polygon: contact indexes contacts (not file.polygons) and
    // edge is the edge's number within that polygon.
    struct Holder {
        std::uint64_t key = 0;
        int contact = -1, edge = -1;
    };
    std::vector<Holder> holders;

    // Packs a into the high 32 bits and b into the low 32 bits; the cast through uint32 keeps a
    // negative b from spreading into the high half. Order matters: Key(2, 5) and Key(5, 2) differ,
    // so each direction of an edge has its own run.
    static std::uint64_t Key(int a, int b) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 |
               static_cast<std::uint32_t>(b);
    }
    DirectedEdges(const std::vector<ContactPolygon>& contacts, const std::vector<SceneryPolygon>& polygons) {
        for (int i = 0; i < static_cast<int>(contacts.size()); ++i) {
            const SceneryPolygon& p = polygons[contacts[i].polygon];
            for (int k = 0; k < p.count; ++k)
                holders.push_back({Key(p.corners[k], p.corners[(k + 1) % p.count]), i, k});
        }
        // Sorting by key, then contact, then edge groups each directed edge into one run, ordered
        // by contact, with a contact's lowest edge number first.
        std::sort(holders.begin(), holders.end(), [](const Holder& x, const Holder& y) {
            return std::tie(x.key, x.contact, x.edge) < std::tie(y.key, y.contact, y.edge);
        });
        // A polygon that runs along the same edge twice holds it with the first.
        holders.erase(std::unique(holders.begin(), holders.end(),
                                  [](const Holder& x, const Holder& y) {
                                      // std::unique keeps the first of neighbouring entries with
                                      // equal key and contact. For example, if contact 2 holds (3,
                                      // 4) as edges 1 and 5, only edge 1 stays.
                                      return x.key == y.key && x.contact == y.contact;
                                  }),
                      holders.end());
    }
    // Binary search comparing keys only, so the result is the whole run for a to b in contact
    // order, or an empty span. The span points into holders and stays valid while the table lives.
    std::span<const Holder> Find(int a, int b) const {
        const std::uint64_t key = Key(a, b);
        const auto [from, to] =
            std::equal_range(holders.begin(), holders.end(), Holder{key},
                             [](const Holder& x, const Holder& y) { return x.key < y.key; });
        return {from, to};
    }
};

// The file is taken only after the image path resolves; on failure nothing changes and the message
// is written only when error is non-null. at(0) throws std::out_of_range when the file has no
// images.
bool CDXPano::Assign(const std::string& wlpPath, WlpFile&& wlp, std::string* error) {
    std::string path = PanoImagePath(wlpPath, wlp.images.at(0));
    if (path.empty()) {
        if (error) *error = "image path outside the working folder";
        return false;
    }
    file = std::move(wlp);
    // Only the first image is kept.
    file.images.resize(1);
    record = file.images[0].record;
    imagePath = path;
    surfaces.clear();
    for (const PanoSurface& s : file.surfaces) {
        GroundSurface g{};
        for (int i = 0; i < 13; ++i)
            g.s[i] = s.Float(i);
        surfaces.push_back(g);
    }
    BuildGeometry();
    return true;
}

// Every result is rebuilt from file in order: planes first, because the edge table and both
// linking passes index contacts; the grid last, once BuildSceneryEdges has set the margins.
void CDXPano::BuildGeometry() {
    contacts.clear();
    edges.clear();
    obstacles.clear();
    // lowest starts at 1000, so vertices at y -3 and 5 give a crashFloor of -5, and a file with no
    // vertex lower than 1000 gives 998.
    float lowest = 1000;
    for (const Vector3& p : file.vertices)
        lowest = std::min(lowest, p.y);
    crashFloor = lowest - 2;
    BuildPlanes();
    inReach.clear();
    // Until the first GroundBelow, a point query tries every contact polygon.
    for (int i = 0; i < static_cast<int>(contacts.size()); ++i)
        inReach.push_back(i);
    // held is local, so its spans are only used by the two passes below.
    const DirectedEdges held(contacts, file.polygons);
    LinkNeighbours(held);
    BuildSceneryEdges(held);
    contactGrid.Build(contacts); // after the margins are final
}

// Every polygon's plane; obstacles get their edge planes, ground polygons become contact polygons.
void CDXPano::BuildPlanes() {
    const auto& v = file.vertices;
    for (int pi = 0; pi < static_cast<int>(file.polygons.size()); ++pi) {
        SceneryPolygon& p = file.polygons[pi];
        // The file's normal and distance are never trusted.
        Vector3 e0 = UnitEdge(v, p, 0), e1 = UnitEdge(v, p, 1);
        // Cross(e1, e0) sets which side is the front. The distance makes Dot(normal, p) - distance
        // the signed distance of p from the plane.
        p.normal = Normalize(Cross(e1, e0));
        p.distance = Dot(p.normal, v[p.corners[0]]);
        // Type 1 polygons become obstacles only and are never contact polygons.
        if (p.type == 1) {
            ObstaclePlane o;
            o.count = p.count;
            o.normal = p.normal;
            o.distance = p.distance;
            for (int k = 0; k < p.count; ++k) {
                // A point is inside an edge where Dot(edgeNormal, x) - edgeDistance >= 0, which is
                // how GroundBelow and ClipBehindObstacle test it.
                o.edgeNormal[k] = Normalize(Cross(UnitEdge(v, p, k), p.normal));
                o.edgeDistance[k] = Dot(o.edgeNormal[k], v[p.corners[k]]);
            }
            obstacles.push_back(o);
            continue;
        }
        // A non-obstacle polygon with a negative surface index is neither obstacle nor contact.
        if (p.surface < 0) continue;
        ContactPolygon c;
        c.count = p.count;
        c.normal = p.normal;
        c.distance = p.distance;
        for (int k = 0; k < p.count; ++k) {
            Vector3 ek = UnitEdge(v, p, k), eprev = UnitEdge(v, p, (k + p.count - 1) % p.count);
            c.edgeNormal[k] = Normalize(Cross(ek, p.normal));
            c.edgeDistance[k] = Dot(c.edgeNormal[k], v[p.corners[k]]);
            // The difference of the next and previous unit edges gives each corner its own plane.
            // cornerDistance equals Dot(cornerNormal, corner) - 0.05, so PointContact accepts
            // points up to 0.05 past the corner along that normal.
            c.cornerNormal[k] = Normalize(Sub(ek, eprev));
            c.cornerDistance[k] =
                Dot(c.cornerNormal[k], Sub(v[p.corners[k]], Scale(0.05f, c.cornerNormal[k])));
            // By default a hit may lie up to 0.05 outside an edge; BuildSceneryEdges tightens the
            // edges that carry a scenery edge to 0.003.
            c.margin[k] = -0.05f;
        }
        c.surfaceIndex = p.surface;
        // For a unit normal, y < 0.5 means more than 60 degrees from vertical. Walls never set
        // groundBelow.
        c.wall = (p.flags & 2) || p.normal.y < 0.5f;
        c.twoSided = (p.flags & 4) ? 1 : 0;
        c.polygon = pi;
        // Type t >= 2 belongs to occluder t - 2, the same numbering BuildOccluders uses when it
        // collects type i + 2 for occluder i.
        c.occluder = p.type >= 2 ? p.type - 2 : -1;
        contacts.push_back(c);
    }
}

// Neighbours across shared edges that fold by more than a few degrees: for each edge the first contact
// polygon in order that holds it the other way round and folds away.
void CDXPano::LinkNeighbours(const DirectedEdges& held) {
    const auto& v = file.vertices;
    for (int i = 0; i < static_cast<int>(contacts.size()); ++i) {
        const SceneryPolygon& pa = file.polygons[contacts[i].polygon];
        for (int k = 0; k < pa.count; ++k) {
            // Set already by an earlier polygon's link from the other side.
            if (contacts[i].neighbour[k] >= 0) continue;
            int a = pa.corners[k], b = pa.corners[(k + 1) % pa.count];
            Vector3 next = v[pa.corners[(k + 2) % pa.count]];
            // A neighbour must hold the same edge reversed, b to a, as polygons of one consistent
            // winding do.
            for (const DirectedEdges::Holder& h : held.Find(b, a)) {
                const int j = h.contact;
                if (j == i) continue;
                // next is pa's corner after the edge. It must lie more than 0.0001 on the front of
                // j's plane, and the normals must differ by more than about 11.5 degrees (cosine
                // 0.98). The first qualifying j in contact order is linked both ways.
                if (Dot(contacts[j].normal, next) - contacts[j].distance > 0.0001f &&
                    Dot(contacts[i].normal, contacts[j].normal) < 0.98f) {
                    contacts[i].neighbour[k] = j;
                    contacts[j].neighbour[h.edge] = i;
                    break;
                }
            }
        }
    }
}

// Scenery edges: those of the edge list that lie on a contact polygon; their polygon edges get the tight
// margin.
void CDXPano::BuildSceneryEdges(const DirectedEdges& held) {
    const auto& v = file.vertices;
    for (const auto& e : file.edges) {
        // Edges beyond kPanoMaxEdges are dropped.
        if (static_cast<int>(edges.size()) >= kPanoMaxEdges) break;
        SceneryEdge se;
        se.a = e[0];
        se.b = e[1];
        // The polygons that hold the edge either way, in order; one that holds it both ways counts its
        // edge from a to b.
        const auto forward = held.Find(se.a, se.b), backward = held.Find(se.b, se.a);
        auto f = forward.begin(), r = backward.begin();
        // Merges the two runs by contact. For example, forward {1, 4} and backward {1, 2} give 1
        // (its forward edge), 2, then 4: all three get the tight margin, first is 1, second is 2,
        // and 4 is not recorded.
        while (f != forward.end() || r != backward.end()) {
            DirectedEdges::Holder h;
            if (r == backward.end() || (f != forward.end() && f->contact <= r->contact)) {
                h = *f;
                if (r != backward.end() && r->contact == f->contact) ++r;
                ++f;
            } else {
                h = *r++;
            }
            contacts[h.contact].margin[h.edge] = -0.003f;
            if (se.first < 0)
                se.first = h.contact;
            else if (se.second < 0)
                se.second = h.contact;
        }
        // An edge held by no contact polygon gives no scenery edge.
        if (se.first < 0) continue;
        se.vector = Sub(v[se.b], v[se.a]);
        se.length = Length(se.vector);
        if (se.length < 1e-6f) continue; // a zero-length edge has no direction to touch along
        se.direction = Scale(1 / se.length, se.vector);
        // Taken from the lowest-numbered holder, before the swap below.
        se.surfaceIndex = contacts[se.first].surfaceIndex;
        // Out of the solid: between the two polygons' normals, or for one polygon (or two folded back onto
        // each other) leaning away from it across the edge.
        const ContactPolygon& p1 = contacts[se.first];
        Vector3 sum = p1.normal;
        if (se.second >= 0) sum = Add(sum, contacts[se.second].normal);
        // away is perpendicular to both the edge and the normal. It is flipped when the first
        // corner off the edge lies on its side, so it leans off the polygon. With one polygon,
        // normal plus away leans 45 degrees outward; with two opposing normals, away is used
        // alone.
        if (se.second < 0 || Length(sum) < 0.0001f) {
            const SceneryPolygon& sp = file.polygons[p1.polygon];
            Vector3 away = Normalize(Cross(se.direction, p1.normal));
            for (int k = 0; k < sp.count; ++k) {
                const int c = sp.corners[k];
                if (c == se.a || c == se.b) continue;
                if (Dot(away, Sub(v[c], v[se.a])) > 0) away = Scale(-1, away);
                break;
            }
            sum = se.second < 0 ? Add(p1.normal, away) : away;
        }
        se.surfaceNormal = Normalize(sum);
        se.surfaceDistance = Dot(se.surfaceNormal, v[se.a]);
        // The side plane holds the edge and is perpendicular to surfaceNormal; EdgeContact and
        // LeaveSceneryEdge test which side of it a point lies on.
        se.sideNormal = Normalize(Cross(se.vector, se.surfaceNormal));
        se.sideDistance = Dot(se.sideNormal, v[se.a]);
        // When the first polygon's normal points against the side normal, the two swap, which can
        // leave first at -1 and second holding the only polygon.
        if (Dot(p1.normal, se.sideNormal) < 0) std::swap(se.first, se.second);
        edges.push_back(se);
    }
}

float CDXPano::GroundBelow(const Vector3& p, float extentRadius, int& nearest, float& height,
                           float& worstExcess, const Basis* axes, float* octantThreshold) {
    // r is 1.15 times the extent radius: a radius of 2 gives r = 2.3. Polygons farther than r from
    // p along their normal are skipped, but can still be the ground below.
    const float r = 1.15f * extentRadius;
    if (octantThreshold)
        for (int o = 0; o < 8; ++o)
            octantThreshold[o] = 1000;
    float best = 1000, nearestDist = r + 0.001f;
    nearest = -1;
    worstExcess = -r;
    inReach.clear();
    for (int i = 0; i < static_cast<int>(contacts.size()); ++i) {
        ContactPolygon& c = contacts[i];
        float d = Dot(c.normal, p) - c.distance;
        bool inside = true;
        if (d <= -r || d >= r) {
            c.skip = 1;
            // A non-wall plane above p, nearer than best, whose outline holds p counts as ground.
            // groundBelow is the plane's height straight below p: a flat plane at y = 0 and p.y =
            // 5 give d = 5 and groundBelow 0.
            if (d > 0 && !c.wall && d < best) {
                for (int k = 0; k < c.count && inside; ++k)
                    inside = Dot(c.edgeNormal[k], p) - c.edgeDistance[k] >= 0;
                if (inside) {
                    best = d;
                    groundBelow = p.y - d / c.normal.y;
                }
            }
            continue;
        }
        c.skip = 0;
        for (int k = 0; k < c.count; ++k) {
            float e = Dot(c.edgeNormal[k], p) - c.edgeDistance[k];
            if (e < 0) {
                inside = false;
                // worstExcess keeps the least negative edge excess among the near polygons p lies
                // outside of, starting at -r.
                worstExcess = std::max(worstExcess, e);
                // A polygon more than r outside any edge is out of reach.
                if (e < -r) c.skip = 1;
            }
        }
        if (c.skip) continue;
        inReach.push_back(i);
        if (axes && octantThreshold) {
            // The plane's nearest reach from P in each octant: along the steepest direction toward it
            // that the octant holds.
            const float side = d >= 0 ? 1.0f : -1.0f;
            // The normal's components along the three axes, signed so that moving along -m brings
            // p toward the plane.
            const float m[3] = {side * Dot(c.normal, axes->axis[0]), side * Dot(c.normal, axes->axis[1]),
                                side * Dot(c.normal, axes->axis[2])};
            for (int o = 0; o < 8; ++o) {
                float steep = 0;
                for (int i = 0; i < 3; ++i) {
                    const float sign = (o >> i) & 1 ? 1.0f : -1.0f;
                    // steep sums the squared components along which the octant's direction nears
                    // the plane. The nearest point of the plane in the octant is |d| / sqrt(steep)
                    // away. For m = (0.6, 0.8, 0) and d = 3, an octant nearing along both axes
                    // gets 3, one nearing along axis 0 only gets 5.
                    if (-m[i] * sign > 0) steep += m[i] * m[i];
                }
                // A plane no nearer along its normal than the threshold is no nearer along a slant: no
                // root to take (steep <= 1 makes the quotient at least |d|, to the bit).
                if (steep > 1e-12f && !(std::fabs(d) >= octantThreshold[o] && steep <= 1))
                    octantThreshold[o] = std::min(octantThreshold[o], std::fabs(d) / std::sqrt(steep));
            }
        }
        // Only polygons whose outline holds p can be ground or nearest.
        if (!inside) continue;
        if (!c.wall && std::fabs(d) < best) {
            best = std::fabs(d);
            groundBelow = p.y - d / c.normal.y;
        }
        // nearest is the smallest signed distance, so a plane p lies behind beats one it lies in
        // front of.
        if (d < nearestDist) {
            nearestDist = d;
            nearest = i;
        }
    }
    // groundBelow is a member, so without a ground candidate the value from an earlier call is
    // returned.
    height = groundBelow;
    if (octantThreshold)
        for (int o = 0; o < 8; ++o)
            octantThreshold[o] -= 0.06f;
    // r + 0.001 when no polygon in reach holds p.
    return nearestDist;
}

bool CDXPano::SceneryEdgeInReach(int edge) const {
    if (edge < 0 || edge >= static_cast<int>(edges.size())) return false;
    const int poly = edges[edge].ReachPolygon();
    // Depends on the skip flags from the last GroundBelow.
    return poly >= 0 && poly < static_cast<int>(contacts.size()) && !contacts[poly].skip;
}

namespace {
// The closest points of the model edge b + t d (t clamped to 0..1) and the scenery edge's line: t, the
// parameter u along the scenery edge and the vector from the scenery edge to the model edge. False when
// the two are parallel.
bool ClosestToEdge(const SceneryEdge& e, const Vector3& a, const Vector3& b, const Vector3& d, float& t,
                   float& u, Vector3& w) {
    // The scenery edge is taken as the infinite line a + u e with unit e. Setting both derivatives
    // of |r + t d - u e|² to zero gives u = er + t de and t = (de er - dr) / (dd - de²).
    const Vector3 r = Sub(b, a);
    const float dd = Dot(d, d), de = Dot(d, e.direction), dr = Dot(d, r), er = Dot(e.direction, r);
    const float denom = dd - de * de;
    // denom is dd times the squared sine of the angle between the lines, so this rejects lines
    // within about 0.18 degrees of parallel.
    if (dd < 1e-12f || denom < 1e-5f * dd) return false;
    t = std::clamp((de * er - dr) / denom, 0.0f, 1.0f);
    const Vector3 q = Add(b, Scale(t, d));
    // u and w are found again from the clamped t, so w runs from the line to the clamped point and
    // is perpendicular to the line.
    u = Dot(e.direction, Sub(q, a));
    w = Sub(q, Add(a, Scale(u, e.direction)));
    return true;
}
} // namespace

// b1 + t d1 is the model edge after the step and b0 + t d0 before it.
bool CDXPano::EdgeContact(const Vector3& b1, const Vector3& b0, const Vector3& d1, const Vector3& d0,
                          int edge, bool search, Vector3& position, float& depth, Vector3& normal) const {
    if (edge < 0 || edge >= static_cast<int>(edges.size())) return false;
    const SceneryEdge& e = edges[edge];
    const Vector3& a = file.vertices[e.a];
    float t1, u1, t0, u0;
    Vector3 w1, w0;
    if (!ClosestToEdge(e, a, b1, d1, t1, u1, w1)) return false;
    // Between the end planes, and inside the solid: below the surface plane.
    if (u1 < 0 || u1 > e.length || Dot(e.surfaceNormal, w1) >= 0) return false;
    if (search) {
        // Only a model edge that came across the side plane during the step, from outside.
        if (!ClosestToEdge(e, a, b0, d0, t0, u0, w0)) return false;
        const float s0 = Dot(e.sideNormal, w0), s1 = Dot(e.sideNormal, w1);
        if ((s0 > 0) == (s1 > 0) && s0 != 0 && s1 != 0) return false;
    }
    // The depth is minus the distance to the line, and the normal points from the model edge
    // toward it. For w1 = (0, -0.02, 0), depth is -0.02 and the normal is (0, 1, 0).
    position = Add(b1, Scale(t1, d1));
    const float len = Length(w1);
    if (len < 1e-7f) {
        depth = 0;
        normal = e.surfaceNormal;
    } else {
        depth = -len;
        normal = Scale(-1 / len, w1);
    }
    return true;
}

void CDXPano::LeaveSceneryEdge(int edge, const Vector3& point, Vector3& sweepStart) const {
    if (edge < 0 || edge >= static_cast<int>(edges.size())) return;
    const SceneryEdge& e = edges[edge];
    const bool behind = Dot(e.sideNormal, point) - e.sideDistance < 0;
    // The second polygon is used when the point lies behind the side plane and a second exists, or
    // when first is -1.
    const int poly = e.first < 0 || (e.second >= 0 && behind) ? e.second : e.first;
    if (poly < 0 || poly >= static_cast<int>(contacts.size())) return;
    const ContactPolygon& c = contacts[poly];
    // Within 0.005 of the plane (or behind it), sweepStart is moved along the normal to 0.01 in
    // front of it. A start at 0.002 moves by 0.008.
    if (Dot(c.normal, point) - c.distance < 0.005f)
        sweepStart = Add(sweepStart, Scale(0.01f - (Dot(c.normal, sweepStart) - c.distance), c.normal));
}

bool CDXPano::RotorStrike(const Vector3& centre, const Vector3& shaft, float radius) const {
    for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
        if (!SceneryEdgeInReach(i)) continue;
        const SceneryEdge& e = edges[i];
        // s is where the plane through centre perpendicular to shaft crosses the edge. An edge
        // nearly parallel to that plane (across near zero) is skipped, and so is a crossing
        // outside the edge's ends.
        const float across = Dot(shaft, e.vector);
        if (std::fabs(across) < 0.00001f) continue;
        const Vector3& a = file.vertices[e.a];
        const float s = Dot(shaft, Sub(centre, a)) / across;
        if (s < 0 || s > 1) continue;
        if (Length(Sub(Add(a, Scale(s, e.vector)), centre)) < radius) return true;
    }
    return false;
}

void CDXPano::UpdateGroundRoughness(const Vector3& vel) {
    float s = Length(vel);
    // At 4 or below, speedBump keeps its earlier values.
    if (s <= 4) return;
    // f rises from 0 at speed 4 toward 1: at speed 14, f = 1 - e^-1 ≈ 0.63. Since w² lies in 0..1,
    // each bump is at most amplitude times f and never above MaxBump.
    float f = 1 - std::exp(-0.1f * (s - 4));
    for (std::size_t i = 0; i < file.surfaces.size() && i < kPanoMaxSurfaces; ++i) {
        const PanoSurface& g = file.surfaces[i];
        float w = std::sin(g.BumpFrequency2() * std::sqrt(vel.z * vel.z + vel.y * vel.y) * 5.3f) *
                  std::cos(g.BumpFrequency2() * std::sqrt(vel.x * vel.x + vel.y * vel.y) * 5.5f);
        speedBump[i] = std::min(g.BumpAmplitude2() * f * w * w, g.MaxBump());
    }
}

float CDXPano::PointContact(PanoContactPoint& pt, Vector3& normal, const GroundSurface*& surface) {
    Vector3 depthVec{0, 0, 0};
    auto test = [&](int gi) -> bool {
        const ContactPolygon& c = contacts[gi];
        // Distances are taken to the plane moved out by the radius, from the start p0 and the end
        // p1.
        float d0 = Dot(c.normal, pt.p0) - c.distance - pt.radius;
        float d1 = Dot(c.normal, pt.p1) - c.distance - pt.radius;
        if (c.twoSided) {
            // A two-sided plane takes a crossing either way, or an end that touches it. A
            // one-sided plane takes only a move from the front or on it to behind.
            if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0)) return false;
        } else if (!(d0 >= 0 && d1 < 0)) {
            return false;
        }
        // Both distances 0: the point lies on the plane; take the start point.
        float t = (d0 - d1) != 0 ? d0 / (d0 - d1) : 0;
        Vector3 x = Add(pt.p0, Scale(t, Sub(pt.p1, pt.p0)));
        int nearEdge = -1;
        float nearDist = 0.1f;
        // An occluder's polygon is solid only where its photo stands in front.
        if (c.occluder >= 0 && !OccluderOpaqueAt(c.occluder, x)) return false;
        for (int k = 0; k < c.count; ++k) {
            float e = Dot(c.edgeNormal[k], x) - c.edgeDistance[k];
            if (e < c.margin[k]) return false;
            // A corner plane rejects points more than 0.05 past the corner, which cuts off the
            // tips that the edge margins leave.
            if (Dot(c.cornerNormal[k], x) - c.cornerDistance[k] < 0) return false;
            if (e < nearDist) {
                nearDist = e;
                nearEdge = k;
            }
        }
        // d1 is negative here, so depthVec points out along the normal by the penetration.
        depthVec = Scale(-d1, c.normal);
        if (nearEdge >= 0) {
            // Near an edge, d1 times the edge normal pushes outward across it. The weight is 1 at
            // or outside the edge and e^-5 ≈ 0.007 at 1 mm inside, so the push fades a few
            // millimetres in.
            depthVec =
                Add(depthVec, Scale(d1 * std::exp(-5000 * std::max(nearDist, 0.0f)), c.edgeNormal[nearEdge]));
            int n = c.neighbour[nearEdge];
            if (n >= 0) {
                const ContactPolygon& nb = contacts[n];
                float dn = Dot(nb.normal, pt.p1) - nb.distance - pt.radius;
                if (dn < 0) {
                    depthVec = Add(depthVec, Scale(-dn, nb.normal));
                    // A deeper penetration of the neighbour makes it the first candidate for the
                    // next call.
                    if (dn < d1) pt.cache = n;
                }
            }
        }
        return true;
    };
    const int count = static_cast<int>(contacts.size());
    // A cache beyond the current contacts, as after a rebuild, is dropped.
    if (pt.cache >= count) pt.cache = -1;
    int found = -1;
    if (pt.cache >= 0) {
        int before = pt.cache;
        // The cached polygon is tried without its skip flag.
        if (test(before))
            found = before;
        else
            pt.cache = -1;
    }
    if (found < 0) {
        // Those around the point, when the grid narrows them below those in reach: the others cannot pass
        // the test, so the first that passes is the same.
        const std::vector<int>* order = &inReach;
        if (inReach.size() > kFewInReach)
            if (const std::vector<int>* near = contactGrid.Near(pt.p0, pt.p1, pt.radius);
                near && near->size() < inReach.size())
                order = near;
        for (const int i : *order) {
            ++pointSearchVisits;
            if (i < 0 || i >= count || contacts[i].skip) continue;
            if (test(i)) {
                found = i;
                // test may already have set the cache to a neighbour, which is then kept.
                if (pt.cache < 0) pt.cache = i;
                break;
            }
        }
    }
    float c = Length(depthVec);
    if (found < 0 || c < 1e-8f) {
        pt.cache = -1;
        // No contact, or zero depth: 0.1 is returned and normal, surface and contact are left as
        // they were.
        return 0.1f;
    }
    const ContactPolygon& poly = contacts[found];
    surface = &surfaces[poly.surfaceIndex];
    const PanoSurface& ps = file.surfaces[poly.surfaceIndex];
    normal = Scale(1 / c, depthVec);
    float bump = speedBump[poly.surfaceIndex];
    float offset = ps.HeightOffset();
    if (pt.rolling) {
        // A wheel rides on the bumps: the surface through the bumped points at P1 and 2 mm beside it.
        const Vector3 side = Normalize(std::fabs(normal.x) < 0.9f ? Cross(normal, Vector3{1, 0, 0})
                                                                  : Cross(normal, Vector3{0, 0, 1}));
        const Vector3 across = Cross(normal, side);
        auto bumped = [&](const Vector3& p) { return Add(p, Scale(RollingBumpHeight(ps, p), normal)); };
        const Vector3 p0 = bumped(pt.p1), p1 = bumped(Add(pt.p1, Scale(0.002f, side))),
                      p2 = bumped(Add(pt.p1, Scale(0.002f, across)));
        Vector3 n = Normalize(Cross(Sub(p1, p0), Sub(p2, p0)));
        // The bumped normal is kept on the same side as the contact normal.
        if (Dot(n, normal) < 0) n = Scale(-1, n);
        normal = n;
        bump = RollingBumpHeight(ps, pt.p1);
    }
    pt.contact = Add(pt.p1, Scale(bump + offset + c + 0.05f, normal));
    // Negative when the penetration exceeds bump plus offset: c = 0.03, bump 0.01 and offset 0
    // give -0.02.
    return -(c - bump - offset);
}

float RollingBumpHeight(const PanoSurface& g, const Vector3& p) {
    // xy and zy are distances from the z and x axes. The second ripple and the MaxBump cap apply
    // only where xy > 4, with the same ramp as UpdateGroundRoughness.
    const float xy = std::sqrt(p.x * p.x + p.y * p.y), zy = std::sqrt(p.z * p.z + p.y * p.y);
    const float f1 = g.BumpFrequency1(), f2 = g.BumpFrequency2();
    const float w1 = std::sin(f1 * xy * 5.3f) * std::cos(f1 * zy * 5.5f);
    float h = g.BumpAmplitude1() * w1 * w1;
    if (xy > 4) {
        const float w2 = std::sin(f2 * zy * 5.3f) * std::cos(f2 * xy * 5.5f);
        h += g.BumpAmplitude2() * (1 - std::exp(-0.1f * (xy - 4))) * w2 * w2;
        h = std::min(h, g.MaxBump());
    }
    return h;
}

float CDXPano::ClipBehindObstacle(const Vector3& t, Vector3& d) {
    fade = 0;
    for (const ObstaclePlane& o : obstacles) {
        // d must lie on or in front of the plane and t behind it; x is where the segment from d to
        // t crosses it.
        float dd = Dot(o.normal, d) - o.distance, dt = Dot(o.normal, t) - o.distance;
        if (dd < 0 || dt >= 0) continue;
        float s = dd / (dd - dt);
        Vector3 x = Add(d, Scale(s, Sub(t, d)));
        bool inside = true;
        for (int k = 0; k < o.count && inside; ++k)
            inside = Dot(o.edgeNormal[k], x) - o.edgeDistance[k] >= 0;
        if (!inside) continue;
        // The first obstacle in file order that holds x wins, not the nearest. d moves to 0.01 in
        // front of it, and fade grows with the depth of t: dt = -2.4 gives 0.2, and any dt below
        // -3.6 gives the cap of 0.3.
        d = Add(x, Scale(0.01f, o.normal));
        fade = std::clamp(-dt / 12, 0.0f, 0.3f);
        return dt;
    }
    // No obstacle in the way: d goes to t, fade stays 0 and 1 is returned.
    d = t;
    return 1;
}

std::u16string StartPositionName(int kind, int heading10) {
    // Text ids come from 61214 and 61342 upward.
    if (kind == 100) return PanoText(61341);
    // Kinds 8 to 11 are the views of the trainings; the ids above them hold other texts. Other kinds
    // of a third-party panorama are named by their number, so they can be told apart and chosen.
    if (kind < 0 || kind > 11) {
        std::u16string f = PanoText(61214);
        const std::string number = std::to_string(kind);
        if (auto at = f.find(u"%d"); at != std::u16string::npos)
            f.replace(at, 2, std::u16string(number.begin(), number.end()));
        return f;
    }
    // Kinds 3 to 11 use their text as it stands. For kinds 0 to 2, the text up to its first % (all
    // of it when there is none) is followed by heading10 with at least two digits: 7 gives "07".
    std::u16string f = PanoText(61342 + kind);
    if (kind > 2) return f;
    char num[16];
    std::snprintf(num, sizeof num, "%02d", heading10);
    std::u16string out = f.substr(0, f.find(u'%'));
    for (const char* c = num; *c; ++c)
        out += static_cast<char16_t>(*c);
    return out;
}

int CDXPano::FindStartPosition(int& kind, int& heading10) const {
    const auto& s = file.starts;
    if (s.empty()) return -1;
    int best = -1;
    // For kinds 0 to 2, the start of that kind whose heading10 lies nearest on a circle of 36
    // steps is chosen. 35 and 1 give 34, which becomes 2. heading10 is set to the start's own
    // value.
    if (kind >= 0 && kind <= 2) {
        int bestDiff = 1000;
        for (int i = 0; i < static_cast<int>(s.size()); ++i) {
            if (s[i].kind != kind) continue;
            int diff = std::abs(heading10 - s[i].heading10);
            if (diff > 18) diff = 36 - diff;
            if (diff < bestDiff) {
                bestDiff = diff;
                best = i;
            }
        }
        if (best >= 0) {
            heading10 = s[best].heading10;
            return best;
        }
    } else {
        // For other kinds the first start of that kind is taken, and heading10 is left unchanged.
        for (int i = 0; i < static_cast<int>(s.size()); ++i)
            if (s[i].kind == kind) return i;
    }
    // Fallback: the first start of kind 3, else the first start. kind and heading10 are
    // overwritten with its values.
    best = 0;
    for (int i = 0; i < static_cast<int>(s.size()); ++i)
        if (s[i].kind == 3) {
            best = i;
            break;
        }
    kind = s[best].kind;
    heading10 = s[best].heading10;
    return best;
}

int CDXPano::StartPositionFor(int kind, int heading10, float windDirection) const {
    const auto& s = file.starts;
    if (s.empty()) return -1;
    // kind and heading10 are copies here, so the caller's values stay unchanged.
    if (kind != 100) return FindStartPosition(kind, heading10);
    // The runway whose heading lies nearest the wind, else the place in front of the pilot.
    int index = -1;
    float best = 1000;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        if (s[i].kind < 0 || s[i].kind > 2) continue;
        // The heading difference is folded to 0..180 degrees: wind 350 and heading 10 give 340,
        // then 20.
        float d = std::fabs(std::fmod(windDirection - s[i].heading, 360.0f));
        if (d > 180) d = 360 - d;
        if (d < best) best = d, index = i;
    }
    for (int i = 0; i < static_cast<int>(s.size()) && index < 0; ++i)
        if (s[i].kind == 3) index = i;
    // 0 when nothing matches.
    return index < 0 ? 0 : index;
}

std::u16string CDXPano::GetStartPositionName(int index) const {
    if (index < 0 || index >= static_cast<int>(file.starts.size())) return {};
    return StartPositionName(file.starts[index].kind, file.starts[index].heading10);
}

// Names are rebuilt and compared; the first match in file order wins. With no match or an empty
// name, kind and heading10 stay unchanged, and a match on the kind-100 name leaves heading10 as it
// was.
void CDXPano::FindStartPositionByName(const std::u16string& name, int& kind, int& heading10) const {
    if (name.empty()) return;
    if (name == StartPositionName(100, 0)) {
        kind = 100;
        return;
    }
    for (const StartPosition& s : file.starts)
        if (StartPositionName(s.kind, s.heading10) == name) {
            kind = s.kind;
            heading10 = s.heading10;
            return;
        }
}

void PanoDirectionToPixel(const Vector3& d, float headingOffset, float fov, float& column, float& row) {
    float len = Length(d);
    float sy = len > 1e-10f ? d.y / len : 0;
    float e = std::asin(std::clamp(sy, -1.0f, 1.0f));
    // The azimuth is forced to 0 straight up or down, where atan2 has no meaningful angle.
    float a = std::fabs(e) >= kPanoPi / 2 - 1e-6f ? 0 : std::atan2(d.z, -d.x);
    const float twoPi = 2 * kPanoPi;
    a = std::fmod(a, twoPi);
    if (a < 0) a += twoPi;
    // The heading offset is in degrees (0.01745329 radians each) and half a turn is added before
    // wrapping back into 0..2π.
    a = a + headingOffset * 0.01745329f + kPanoPi;
    a = std::fmod(a, twoPi);
    if (a < 0) a += twoPi;
    // 0.15915494 is 1 / 2π, so a full turn spans 8160 columns: d = (-1, 0, 0) with offset 0 gives
    // a = π and column 4080.
    column = a * 0.15915494f * 8160;
    // The row grows down from straight up, with fov degrees spanning 3060 rows. A horizontal
    // direction with fov 180 gives row 1530.
    row = (kPanoPi / 2 - e) * 3060 / (fov * 0.01745329f);
}
