/*
 * Collects a mesh group's vertices and counted faces in GroupData and hands them to a mesh in one
 * Commit. Cuts an axis-aligned rectangle around holes and traces the holes' boundary, and emits
 * flat rectangles and shadow receiver polygons. CutRectangle and HoleOutline both start from the
 * same cell grid built by MakeGrid, so a hole is seen identically by the cut and by its outline.
 */
#include "scenery/MeshParts.h"

#include "engine/DXMesh.h"
#include "engine/DXShadow.h"

#include <algorithm>

// Returns the new vertex's index, which is what Face expects as a corner.
int GroupData::Add(const MeshVertex& v) {
    vertices.push_back(v);
    return static_cast<int>(vertices.size()) - 1;
}

int GroupData::Add(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return Add(MeshVertex{x, y, z, nx, ny, nz, u, v});
}

void GroupData::Face(std::initializer_list<int> corners) {
    Face(std::span<const int>(corners.begin(), corners.size()));
}

// Stores the corner count first, then the corners, so faces of different sizes can share one flat
// array; faceCount must match the number of such records for AddGroup.
void GroupData::Face(std::span<const int> corners) {
    faces.push_back(static_cast<int>(corners.size()));
    faces.insert(faces.end(), corners.begin(), corners.end());
    ++faceCount;
}

// Returns -1 for a null mesh or when AddGroup refuses; vertices are uploaded only when there are
// any, into the group index AddGroup reported.
int GroupData::Commit(CDXMesh* mesh) const {
    if (!mesh) return -1;
    int index = -1;
    if (!mesh->AddGroup(static_cast<unsigned>(vertices.size()), faceCount, 0, faces.data(),
                        static_cast<int>(faces.size()), &index, nullptr))
        return -1;
    if (!vertices.empty())
        mesh->SetGroupVertices(index, 0, static_cast<unsigned>(vertices.size()), vertices.data());
    return index;
}

namespace {
// The grid of every rectangle edge, with a flag per cell: inside a hole.
struct CellGrid {
    // Sorted, duplicate-free cell edges: outer's edges plus every hole edge lying strictly inside
    // outer.
    std::vector<float> xs, zs;
    std::vector<char> hole; // (xs.size() - 1) * (zs.size() - 1), row by row in z
    int nx() const { return static_cast<int>(xs.size()) - 1; }
    int nz() const { return static_cast<int>(zs.size()) - 1; }
    // Out-of-grid cells read as free, so outer's own border never looks like a hole boundary.
    bool Hole(int i, int j) const {
        if (i < 0 || j < 0 || i >= nx() || j >= nz()) return false;
        return hole[static_cast<std::size_t>(j) * nx() + i] != 0;
    }
    bool Inside(int i, int j) const { return i >= 0 && j >= 0 && i < nx() && j < nz(); }
};

// Hole edges outside outer are dropped, which clamps a hole that overhangs outer to outer's
// border. A cell is a hole when its centre lies strictly inside any hole. Example: outer 0..10 by
// 0..10 with hole x 2..4, z 3..6 gives xs {0,2,4,10}, zs {0,3,6,10} and only cell (1,1), centre
// (3, 4.5), as a hole.
CellGrid MakeGrid(const Rect& outer, std::span<const Rect> holes) {
    CellGrid g;
    g.xs = {outer.x0, outer.x1};
    g.zs = {outer.z0, outer.z1};
    for (const Rect& h : holes) {
        for (float x : {h.x0, h.x1})
            if (x > outer.x0 && x < outer.x1) g.xs.push_back(x);
        for (float z : {h.z0, h.z1})
            if (z > outer.z0 && z < outer.z1) g.zs.push_back(z);
    }
    for (auto* v : {&g.xs, &g.zs}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    g.hole.assign(static_cast<std::size_t>(g.nx()) * g.nz(), 0);
    for (int j = 0; j < g.nz(); ++j)
        for (int i = 0; i < g.nx(); ++i) {
            float cx = 0.5f * (g.xs[i] + g.xs[i + 1]), cz = 0.5f * (g.zs[j] + g.zs[j + 1]);
            for (const Rect& h : holes)
                if (cx > h.x0 && cx < h.x1 && cz > h.z0 && cz < h.z1)
                    g.hole[static_cast<std::size_t>(j) * g.nx() + i] = 1;
        }
    return g;
}
} // namespace

// Each free cell falls in exactly one row run, so the rectangles never overlap. In the grid
// example, row 0 gives run 0..3. Row 1 gives runs 0..1 and 2..3; those do not match it, so it
// closes. Row 2 starts a new 0..3 run, for four rectangles in all. No holes yield outer itself.
std::vector<Rect> CutRectangle(const Rect& outer, std::span<const Rect> holes) {
    CellGrid g = MakeGrid(outer, holes);
    // Runs of free cells per row, then equal runs of following rows joined.
    struct Run {
        int i0, i1, j0, j1;
    };
    std::vector<Run> open, done;
    for (int j = 0; j < g.nz(); ++j) {
        std::vector<Run> row;
        for (int i = 0; i < g.nx();) {
            if (g.Hole(i, j)) {
                ++i;
                continue;
            }
            int s = i;
            while (i < g.nx() && !g.Hole(i, j))
                ++i;
            row.push_back({s, i, j, j + 1});
        }
        std::vector<Run> next;
        for (Run& r : row) {
            // A run extends the open run above only when both cover exactly the same columns;
            // otherwise it starts at this row.
            auto it = std::find_if(open.begin(), open.end(),
                                   [&](const Run& o) { return o.i0 == r.i0 && o.i1 == r.i1; });
            if (it != open.end()) {
                r.j0 = it->j0;
                open.erase(it);
            }
            next.push_back(r);
        }
        // Open runs that no run of this row continued end at the previous row.
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    std::vector<Rect> out;
    out.reserve(done.size());
    for (const Run& r : done)
        out.push_back({g.xs[r.i0], g.xs[r.i1], g.zs[r.j0], g.zs[r.j1]});
    return out;
}

// Each edge joins consecutive cells with the same kind, so a straight side of a hole is one edge,
// not one per cell.
std::vector<HoleEdge> HoleOutline(const Rect& outer, std::span<const Rect> holes) {
    CellGrid g = MakeGrid(outer, holes);
    std::vector<HoleEdge> edges;
    // Vertical edges (constant x) between a free cell and a hole cell, joined along z.
    for (int i = 0; i <= g.nx(); ++i) {
        for (int j = 0; j < g.nz();) {
            auto kind = [&](int jj) {
                bool left = g.Inside(i - 1, jj) && !g.Hole(i - 1, jj),
                     right = g.Inside(i, jj) && !g.Hole(i, jj);
                // Normal +1 along x: free on the left, hole on the right, pointing into the hole.
                if (left && g.Hole(i, jj)) return 1;       // hole to the right
                if (right && g.Hole(i - 1, jj)) return -1; // hole to the left
                return 0;
            };
            int k = kind(j);
            if (!k) {
                ++j;
                continue;
            }
            int s = j;
            while (j < g.nz() && kind(j) == k)
                ++j;
            edges.push_back({g.xs[i], g.zs[s], g.xs[i], g.zs[j], static_cast<float>(k), 0});
        }
    }
    for (int j = 0; j <= g.nz(); ++j) {
        for (int i = 0; i < g.nx();) {
            auto kind = [&](int ii) {
                bool below = g.Inside(ii, j - 1) && !g.Hole(ii, j - 1),
                     above = g.Inside(ii, j) && !g.Hole(ii, j);
                if (below && g.Hole(ii, j)) return 1;
                if (above && g.Hole(ii, j - 1)) return -1;
                return 0;
            };
            int k = kind(i);
            if (!k) {
                ++i;
                continue;
            }
            int s = i;
            while (i < g.nx() && kind(i) == k)
                ++i;
            edges.push_back({g.xs[s], g.zs[j], g.xs[i], g.zs[j], 0, static_cast<float>(k)});
        }
    }
    return edges;
}

// Adds four new vertices per call, none shared with earlier rectangles, all with an upward normal.
void AddFlatRect(GroupData& g, const Rect& r, float y, float uv) {
    int a = g.Add(r.x0, y, r.z1, 0, 1, 0, r.x0 * uv, r.z1 * uv);
    int b = g.Add(r.x1, y, r.z1, 0, 1, 0, r.x1 * uv, r.z1 * uv);
    int c = g.Add(r.x1, y, r.z0, 0, 1, 0, r.x1 * uv, r.z0 * uv);
    int d = g.Add(r.x0, y, r.z0, 0, 1, 0, r.x0 * uv, r.z0 * uv);
    g.Face({a, b, c, d});
}

void AddRectReceiver(CDXShadowTarget* target, const Rect& r, float y) {
    if (!target) return;
    Vector3 c[4] = {{r.x0, y, r.z1}, {r.x1, y, r.z1}, {r.x1, y, r.z0}, {r.x0, y, r.z0}};
    target->AddPolygon(0, &c[0], &c[1], &c[2], &c[3]);
}

void AddPolygonReceiver(CDXShadowTarget* target, std::span<const Vector3> c) {
    if (!target || c.size() < 3) return;
    // Fan pieces sharing the first corner: c0, ci .. ci+6.
    for (std::size_t i = 1; i + 1 < c.size(); i += 6) {
        const Vector3* p[8] = {};
        p[0] = &c[0];
        std::size_t n = 1;
        for (std::size_t k = i; k < c.size() && n < 8; ++k)
            p[n++] = &c[k];
        if (n < 3) break;
        target->AddPolygon(0, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
}
