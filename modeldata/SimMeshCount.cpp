/*
 * Predicts how many group infos, vertices and links a simulator mesh build would need for a set of
 * point groups, and which limit is exceeded first and by which group, without building the mesh.
 * Counter::Run validates each group, gives it a frame slot and loads the explicit smoothing
 * choices for face pairs. It then counts faces in Faces, using smoothed corner normals and vertex
 * sharing within a batch. After the faces it counts thick faces, cylinders and tubes, and wheels
 * last. Counting goes on past a limit, but only the first failure is stored.
 */
#include "modeldata/SimMeshCount.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// The build's own vector arithmetic, operation for operation, so that both programs decide every
// shared vertex alike.
struct V3 {
    float x, y, z;
};
V3 operator-(const V3& a, const V3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator+(const V3& a, const V3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(float s, const V3& v) {
    return {s * v.x, s * v.y, s * v.z};
}
float Dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The length is clamped to 1e-10, so a zero vector yields a zero vector instead of NaN.
V3 Normalized(const V3& v) {
    float l = std::sqrt(Dot(v, v));
    if (l < 1e-10f) l = 1e-10f;
    return (1.0f / l) * v;
}

// One Counter serves one Run over one input. The input is held by reference and must outlive it,
// and the counts, slots and pair table fill during Run.
class Counter {
  public:
    explicit Counter(const SimMeshInput& in) : in_(in) {}
    SimMeshCount Run();

  private:
    bool Valid(const SimMeshGroup& g) const;
    int Slot(const SimMeshGroup& g) const;
    V3 Pos(int point) const { return {in_.points[point].x, in_.points[point].y, in_.points[point].z}; }
    V3 FaceNormal(int g) const;
    bool EdgeIsSmooth(int g, int h) const;
    void CornerUV(const SimMeshGroup& g, int k, float& u, float& v) const;
    void NewInfo(int group);
    void AddVertices(int group, int n);
    void Faces();
    void Fail(SimMeshCount::Limit limit, int group);

    const SimMeshInput& in_;
    SimMeshCount c_;
    std::vector<int> slots_;
    std::unordered_map<std::uint64_t, bool> pairs_; // the first pair of two groups, by the pair
};

// Faces and thick faces need three points, and tubes need two. Cylinders use two points and wheels
// one. Every used index must name an existing point, and unknown types are invalid.
bool Counter::Valid(const SimMeshGroup& g) const {
    const int n = static_cast<int>(in_.points.size());
    int used = 0;
    switch (g.type) {
    case SIM_MESH_FACE:
    case SIM_MESH_THICK_FACE:
        if (g.count < 3) return false;
        used = g.count;
        break;
    case SIM_MESH_TUBE:
        if (g.count < 2) return false;
        used = g.count;
        break;
    case SIM_MESH_CYLINDER:
        used = 2;
        break;
    case SIM_MESH_WHEEL:
        used = 1;
        break;
    default:
        return false;
    }
    if (used > static_cast<int>(g.points.size())) return false;
    for (int k = 0; k < used; ++k)
        if (g.points[k] < 0 || g.points[k] >= n) return false;
    return true;
}

// The last used point with a frame of 0 or more decides the slot, and a group without one gets 0.
// Point frames -1, 3 and 5 give slot 5. Valid groups therefore never get the -1 that marks invalid
// ones.
int Counter::Slot(const SimMeshGroup& g) const {
    int slot = 0;
    const int used = g.type == SIM_MESH_CYLINDER ? 2 : g.type == SIM_MESH_WHEEL ? 1 : g.count;
    for (int k = 0; k < used; ++k)
        if (in_.points[g.points[k]].frame >= 0) slot = in_.points[g.points[k]].frame;
    return slot;
}

V3 Counter::FaceNormal(int g) const {
    const SimMeshGroup& gr = in_.groups[g];
    // The normal comes from the first three corners only, from edge c0→c1 crossed with edge c1→c2.
    V3 c0 = Pos(gr.points[0]), c1 = Pos(gr.points[1]), c2 = Pos(gr.points[2]);
    return Normalized(Cross(c1 - c0, c2 - c1));
}

// The smaller index goes in the high half, so (7, 3) and (3, 7) give the same key.
std::uint64_t PairKey(int g, int h) {
    const auto a = static_cast<std::uint32_t>(std::min(g, h)), b = static_cast<std::uint32_t>(std::max(g, h));
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// An explicit rounding entry decides first. Otherwise a normal dot below the crease value is
// sharp, and above it edef decides.
bool Counter::EdgeIsSmooth(int g, int h) const {
    auto it = pairs_.find(PairKey(g, h));
    if (it != pairs_.end()) return it->second;
    if (Dot(FaceNormal(g), FaceNormal(h)) < in_.crease) return false;
    return in_.edef != 0;
}

void Counter::CornerUV(const SimMeshGroup& g, int k, float& u, float& v) const {
    // Texture sources are 1-based, and 0 or below gives (0, 0). A source beyond the list, or a
    // zero size, divides by 1. For example, u 32 with an offset of 0.5 on width 64 gives about
    // 0.508.
    if (g.texSource <= 0) {
        u = v = 0;
        return;
    }
    float w = 1, h = 1;
    if (g.texSource <= static_cast<int>(in_.textureSizes.size())) {
        const auto& size = in_.textureSizes[g.texSource - 1];
        w = size[0] > 0 ? static_cast<float>(size[0]) : 1.0f;
        h = size[1] > 0 ? static_cast<float>(size[1]) : 1.0f;
    }
    u = (g.u[k] + in_.texelOffset) / w;
    v = (g.v[k] + in_.texelOffset) / h;
}

void Counter::Fail(SimMeshCount::Limit limit, int group) {
    // Only the first failure is kept; later ones are ignored.
    if (c_.exceeded != SimMeshCount::None) return;
    c_.exceeded = limit;
    c_.failedGroup = group;
}

void Counter::NewInfo(int group) {
    // The check comes before the increment, so the info that would pass the limit is the one
    // reported.
    if (c_.groupInfos >= SIM_MESH_MAX_GROUP_INFOS) Fail(SimMeshCount::GroupInfos, group);
    ++c_.groupInfos;
}

void Counter::AddVertices(int group, int n) {
    for (int i = 0; i < n; ++i) {
        // Each vertex also costs one link, and the vertex limit is checked first. The counts go on
        // rising after a failure.
        if (c_.vertices >= SIM_MESH_MAX_VERTICES)
            Fail(SimMeshCount::Vertices, group);
        else if (c_.links >= SIM_MESH_MAX_LINKS)
            Fail(SimMeshCount::Links, group);
        ++c_.vertices;
        ++c_.links;
    }
}

void Counter::Faces() {
    const int groups = static_cast<int>(in_.groups.size());
    struct Corners {
        V3 normal{0, 0, 0};
        V3 corner[15];
        int count[15];
    };
    std::vector<Corners> work(groups);
    std::vector<std::vector<int>> facesOfPoint(in_.points.size());
    auto isFace = [&](int g) { return in_.groups[g].type == SIM_MESH_FACE && slots_[g] >= 0; };
    for (int g = 0; g < groups; ++g) {
        if (!isFace(g)) continue;
        const SimMeshGroup& gr = in_.groups[g];
        const V3 n = FaceNormal(g);
        work[g].normal = {n.x, -n.y, -n.z}; // the engine's form, seen from the other side
        for (int k = 0; k < gr.count; ++k) {
            work[g].corner[k] = work[g].normal;
            work[g].count[k] = 1;
            std::vector<int>& list = facesOfPoint[gr.points[k]];
            // A face is appended to a point's list only once, even if it uses that point twice in
            // a row.
            if (list.empty() || list.back() != g) list.push_back(g);
        }
    }
    // Each corner sums its face's normal with the normals of the other faces at the same point
    // that EdgeIsSmooth accepts. A corner with more than one contribution is averaged and
    // normalized.
    for (int g = 0; g < groups; ++g) {
        if (!isFace(g)) continue;
        const SimMeshGroup& gr = in_.groups[g];
        Corners& w = work[g];
        for (int k = 0; k < gr.count; ++k)
            for (int h : facesOfPoint[gr.points[k]])
                if (h != g && EdgeIsSmooth(g, h)) {
                    w.corner[k] = w.corner[k] + work[h].normal;
                    ++w.count[k];
                }
        for (int k = 0; k < gr.count; ++k)
            if (w.count[k] > 1) w.corner[k] = Normalized((1.0f / w.count[k]) * w.corner[k]);
    }
    // Batches of equal colour, frame and texture; a corner shares a vertex of its point in the batch
    // whose normal and texture coordinates agree.
    struct Shared {
        V3 normal;
        float u, v;
    };
    std::vector<std::vector<Shared>> atPoint(in_.points.size());
    std::vector<int> touched;
    std::vector<char> batched(groups, 0);
    // The first unbatched face opens a batch with a new info. Each later face with the same
    // colour, slot and texture source joins it.
    for (int g = 0; g < groups; ++g) {
        if (!isFace(g) || batched[g]) continue;
        const SimMeshGroup& first = in_.groups[g];
        NewInfo(g);
        for (int h = g; h < groups; ++h) {
            const SimMeshGroup& gr = in_.groups[h];
            if (!isFace(h) || batched[h] || gr.colour != first.colour || slots_[h] != slots_[g] ||
                gr.texSource != first.texSource)
                continue;
            batched[h] = 1;
            for (int k = 0; k < gr.count; ++k) {
                const int p = gr.points[k];
                float u, v;
                CornerUV(gr, k, u, v);
                const V3 n = work[h].corner[k];
                bool found = false;
                // A corner reuses a vertex already made at its point in this batch when the
                // normals agree to a dot above 0.9999 and u and v each lie within 0.002.
                for (const Shared& s : atPoint[p])
                    if (Dot(s.normal, n) > 0.9999f && std::fabs(s.u - u) <= 0.002f &&
                        std::fabs(s.v - v) <= 0.002f) {
                        found = true;
                        break;
                    }
                if (found) continue;
                AddVertices(h, 1);
                if (atPoint[p].empty()) touched.push_back(p);
                atPoint[p].push_back({n, u, v});
            }
            if (gr.secondColour >= 0) AddVertices(h, gr.count); // the inner polygon's ring
        }
        // The sharing lists are cleared after each batch, so vertices are never shared between
        // batches.
        for (int p : touched)
            atPoint[p].clear();
        touched.clear();
    }
    // Each face with a second colour also gets its own info and another ring of count vertices.
    for (int h = 0; h < groups; ++h)
        if (isFace(h) && in_.groups[h].secondColour >= 0) {
            NewInfo(h);
            AddVertices(h, in_.groups[h].count);
        }
}

SimMeshCount Counter::Run() {
    const int groups = static_cast<int>(in_.groups.size());
    slots_.assign(groups, -1);
    for (int g = 0; g < groups; ++g)
        if (Valid(in_.groups[g])) slots_[g] = Slot(in_.groups[g]);
    for (const SimMeshRounding& r : in_.rounding)
        pairs_.emplace(PairKey(r.first, r.second), r.rounded);
    Faces();
    for (int g = 0; g < groups; ++g) {
        const SimMeshGroup& gr = in_.groups[g];
        if (slots_[g] < 0) continue;
        // Steps are clamped to 3..15; each lid set adds an info and steps vertices.
        const int steps = std::clamp(gr.steps, 3, 15);
        auto lids = [&] {
            if (gr.lid1 != -1) NewInfo(g), AddVertices(g, steps);
            if (gr.lid2 != -1) NewInfo(g), AddVertices(g, steps);
        };
        if (gr.type == SIM_MESH_THICK_FACE) {
            NewInfo(g);
            AddVertices(g, 3 * gr.count);
        } else if (gr.type == SIM_MESH_CYLINDER && gr.points[0] != gr.points[1]) {
            NewInfo(g);
            AddVertices(g, 2 * steps);
            lids();
        } else if (gr.type == SIM_MESH_TUBE) {
            // Each tube segment with distinct ends gets its own info and 2 × steps vertices, while
            // lids count once. Four points with 8 steps give 3 infos and 48 vertices before lids.
            for (int k = 0; k + 1 < gr.count; ++k)
                if (gr.points[k] != gr.points[k + 1]) NewInfo(g), AddVertices(g, 2 * steps);
            lids();
        }
    }
    for (int g = 0; g < groups; ++g)
        if (slots_[g] >= 0 && in_.groups[g].type == SIM_MESH_WHEEL) {
            NewInfo(g), AddVertices(g, 72); // tyre: 12 steps of six profile points
            NewInfo(g), AddVertices(g, 24); // rim: both openings
        }
    return c_;
}

} // namespace

// The Counter is temporary, so the input only has to live for this call.
SimMeshCount CountSimMesh(const SimMeshInput& in) {
    return Counter(in).Run();
}
