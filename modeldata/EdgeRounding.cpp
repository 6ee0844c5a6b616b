/*
 * Keeps a table of face pairs whose shared edge is either rounded or sharp. The state is stored in
 * the order of the two group indices: second below first means rounded (1), otherwise sharp (0),
 * and SetRoundingState swaps them to change it. Lookups accept either order. Mirror faces across x
 * = 0 are found by matching corner positions, and MirrorRoundingState copies a pair's state to the
 * mirrored pair, adding that pair when needed. RemoveRoundingPairsOfGroup keeps the stored indices
 * in step when a group is deleted.
 */
#include "modeldata/EdgeRounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"

using namespace ModelBox;

namespace {

bool ValidGroup(const ModelRecord& m, int g) {
    return g >= 0 && g < m.groupCount;
}

Vector3 PointPos(const ModelPoint& p) {
    return {p.x, p.y, p.z};
}

// Gives the point index of corner k, read from the shared pool starting at the face's corner
// offset.
int StoredCorner(const ModelRecord& m, const ModelGroup& g, int k) {
    return m.pool.data[g.g.f.corners.Index() + k];
}

// Sets the state of every other face that shares a corner with face f, and mirrors each one. If
// the table fills up, -1 is returned and the neighbours handled so far keep their new state.
int SetFaceEdges(ModelRecord& m, int f, int state) {
    if (!ValidGroup(m, f)) return 0;
    for (int h = 0; h < m.groupCount; ++h) {
        if (h == f || m.groups[h].GroupType != GROUP_FACE || !GroupsShareCorner(m, f, h)) continue;
        int pair = FindRoundingPair(m, f, h);
        if (pair < 0) {
            // The new pair is stored as (h, f), and SetRoundingState then reorders it. With h = 2,
            // f = 5 and state 1, the stored (2, 5) becomes (5, 2).
            if (!AppendRoundingPair(m, h, f, MODEL_MAX_EDGES + 1)) return -1;
            pair = m.roundingCount - 1;
        }
        SetRoundingState(m, pair, state);
        MirrorRoundingState(m, pair);
    }
    return 0;
}

} // namespace

bool AppendRoundingPair(ModelRecord& m, int first, int second, int limit) {
    // The pair must fit under both the caller's limit and MODEL_EDGE_ROOM.
    if (m.roundingCount >= limit || m.roundingCount >= MODEL_EDGE_ROOM) return false;
    m.rounding[m.roundingCount++] = {first, second};
    return true;
}

bool PointsAreMirrored(const Vector3& p, const ModelPoint& q) {
    // Two points are mirrored when the x values are opposite and y and z match, each within
    // 0.0001.
    return std::fabs(p.x + q.x) < 0.0001f && std::fabs(p.y - q.y) < 0.0001f && std::fabs(p.z - q.z) < 0.0001f;
}

bool GroupsShareCorner(const ModelRecord& m, int a, int b) {
    if (a == b || !ValidGroup(m, a) || !ValidGroup(m, b)) return false;
    const ModelGroup& ga = m.groups[a];
    const ModelGroup& gb = m.groups[b];
    // Only two different face-type groups can share a corner, and sharing means having a stored
    // point index in common.
    if (!IsFaceType(ga.GroupType) || !IsFaceType(gb.GroupType)) return false;
    for (int i = 0; i < ga.g.f.count; ++i)
        for (int j = 0; j < gb.g.f.count; ++j)
            if (StoredCorner(m, ga, i) == StoredCorner(m, gb, j)) return true;
    return false;
}

int FindRoundingPair(const ModelRecord& m, int a, int b) {
    for (int i = 0; i < m.roundingCount; ++i) {
        const ModelRoundingPair& p = m.rounding[i];
        // Returns the first pair naming a and b in either order, or -1.
        if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return i;
    }
    return -1;
}

std::vector<int> FirstRoundingPairs(const ModelRecord& m) {
    std::vector<int> first(static_cast<std::size_t>(std::max(m.roundingCount, 0)));
    std::unordered_map<std::uint64_t, int> seen;
    seen.reserve(first.size());
    for (int i = 0; i < m.roundingCount; ++i) {
        const ModelRoundingPair& p = m.rounding[i];
        const auto lo = static_cast<std::uint32_t>(std::min(p.first, p.second));
        const auto hi = static_cast<std::uint32_t>(std::max(p.first, p.second));
        // The key packs the smaller index into the high 32 bits and the larger into the low 32
        // bits, and try_emplace keeps the first index seen. Pairs (3,7), (7,3), (1,2) give [0, 0,
        // 2].
        first[static_cast<std::size_t>(i)] = seen.try_emplace(std::uint64_t{lo} << 32 | hi, i).first->second;
    }
    return first;
}

int GetRoundingState(const ModelRecord& m, int pair) {
    // A pair (5,2) reads as 1 and a pair (2,5) reads as 0. A pair naming the same group twice
    // always reads as 0.
    return m.rounding[pair].second < m.rounding[pair].first ? 1 : 0;
}

void SetRoundingState(ModelRecord& m, int pair, int state) {
    if (GetRoundingState(m, pair) != (state ? 1 : 0))
        std::swap(m.rounding[pair].first, m.rounding[pair].second);
}

bool IsCreaseEdge(const ModelRecord& m, int a, int b) {
    Vector3 na = GetFaceNormal(m, m.groups[a]);
    Vector3 nb = GetFaceNormal(m, m.groups[b]);
    // An edge is a crease when the dot product of the two face normals is below cos(m.crease).
    return VecDot(&na, &nb) < std::cos(m.crease);
}

// Takes a non-const record because it may add a pair. When both groups are in one object whose
// defaultEdge is 0, a missing pair is added as sharp. Without a pair, a crease gives 0 and
// anything else gives m.EDEF.
int GetEdgeRounding(ModelRecord& m, int a, int b) {
    int pair = FindRoundingPair(m, a, b);
    int oa = FindObjectOfGroup(m, a);
    if (pair < 0 && oa >= 0 && oa == FindObjectOfGroup(m, b) && m.objects[oa].defaultEdge == 0 && a != b &&
        AppendRoundingPair(m, a, b, MODEL_MAX_EDGES)) {
        pair = m.roundingCount - 1;
        SetRoundingState(m, pair, 0);
    }
    if (pair >= 0) return GetRoundingState(m, pair);
    if (a != b && ValidGroup(m, a) && ValidGroup(m, b) && IsCreaseEdge(m, a, b)) return 0;
    return m.EDEF;
}

// Mirrors each corner once, then looks for a group of the same type with the same corner count. In
// that group it searches for the corner at mirrored corner 0 and checks the rest in reverse order.
// Returns -1 when there is none.
int FindMirrorGroup(const ModelRecord& m, int group) {
    if (!ValidGroup(m, group)) return -1;
    const ModelGroup& g = m.groups[group];
    if (!IsFaceType(g.GroupType)) return -1;
    int n = g.g.f.count;
    if (n < 1) return -1;
    // The corners' mirror positions once; the scan over every group is the hot loop of the
    // mirror completion.
    Vector3 mirrored[MAX_POLYECKEN];
    for (int k = 0; k < n && k < MAX_POLYECKEN; ++k) {
        mirrored[k] = PointPos(m.points[StoredCorner(m, g, k)]);
        mirrored[k].x = -mirrored[k].x;
    }
    auto near = [](const Vector3& a, const ModelPoint& q) {
        return std::fabs(a.x - q.x) < 0.0001f && std::fabs(a.y - q.y) < 0.0001f &&
               std::fabs(a.z - q.z) < 0.0001f;
    };
    for (int h = 0; h < m.groupCount; ++h) {
        const ModelGroup& gh = m.groups[h];
        if (gh.GroupType != g.GroupType || gh.g.f.count != n) continue;
        const int* corners = &m.pool.data[gh.g.f.corners.Index()];
        int j = -1;
        for (int k = 0; k < n && j < 0; ++k)
            if (near(mirrored[0], m.points[corners[k]])) j = k;
        if (j < 0) continue;
        bool all = true;
        for (int k = 1; k < n && all; ++k) {
            // With n = 4 and j = 2, corners k = 1, 2, 3 are matched against corners 1, 0 and 3 of
            // the candidate.
            int hk = ((j - k) % n + n) % n; // mirroring reverses the corner order
            all = near(mirrored[k], m.points[corners[hk]]);
        }
        if (all) return h;
    }
    return -1;
}

int MirrorRoundingState(ModelRecord& m, int pair) {
    int a = m.rounding[pair].first, b = m.rounding[pair].second;
    int c = FindMirrorGroup(m, a), d = FindMirrorGroup(m, b);
    // Nothing is done when either face has no mirror, or when the mirror pair is this same pair
    // with its two faces swapped.
    if (c < 0 || d < 0 || (c == b && d == a)) return 0;
    int mirror = FindRoundingPair(m, c, d);
    if (mirror < 0) {
        if (!AppendRoundingPair(m, c, d, MODEL_MAX_EDGES + 1)) return -1;
        mirror = m.roundingCount - 1;
    }
    SetRoundingState(m, mirror, GetRoundingState(m, pair));
    return 0;
}

// Compacts the table in place: pairs naming the group are dropped and indices above it drop by
// one. Removing group 3 turns (1,5) into (1,4) and drops (3,6); the freed tail is zeroed.
void RemoveRoundingPairsOfGroup(ModelRecord& m, int group) {
    int out = 0;
    for (int i = 0; i < m.roundingCount; ++i) {
        ModelRoundingPair p = m.rounding[i];
        if (p.first == group || p.second == group) continue;
        if (p.first > group) --p.first;
        if (p.second > group) --p.second;
        m.rounding[out++] = p;
    }
    for (int i = out; i < m.roundingCount; ++i)
        m.rounding[i] = {0, 0};
    m.roundingCount = out;
}

bool SpansSymmetryPlane(const ModelRecord& m, int group) {
    if (!ValidGroup(m, group) || !IsFaceType(m.groups[group].GroupType)) return false;
    const ModelGroup& g = m.groups[group];
    bool left = false, right = false;
    for (int k = 0; k < g.g.f.count; ++k) {
        float x = m.points[StoredCorner(m, g, k)].x;
        if (x > 0.0001f)
            right = true;
        else if (x < -0.0001f)
            left = true;
    }
    // Corners at x -1, 0 and 1 give true, as do corners all at 0. Corners at 0.5 and 1 give false.
    return left == right; // both sides, or wholly in the plane
}

int SetFaceEdgesSharp(ModelRecord& m, int face) {
    return SetFaceEdges(m, face, 0);
}
int SetFaceEdgesRounded(ModelRecord& m, int face) {
    return SetFaceEdges(m, face, 1);
}

void ReportRoundingTableFull() {
    Services().Message(61409,
                       ModelText(61409, "Es können keine weiteren Abrundungs- \r\ndaten gespeichert werden."),
                       MB_OK | MB_ICONSTOP);
}
