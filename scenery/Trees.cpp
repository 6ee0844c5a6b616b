/*
 * Places the tree billboards of the 3D world and turns them toward the pilot. BuildTrees resets
 * the shared placement state, draws 52 random clusters and sends each candidate point through
 * PlaceTrees. PlaceTrees rolls the density chance, stores a TreeRecord in the world model and,
 * near the centre, appends a nine-point shadow fan to a file-local vertex list. BuildTrees then
 * makes one mesh with four billboard groups, one per kind, plus a shadow group.
 * UpdateTreeBillboards recomputes the billboard quads from the records and PilotPosition on each
 * call.
 */
#include "scenery/Trees.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelFiles.h"
#include "flight/Terrain.h"
#include "scenery/MeshParts.h"

#include <array>
#include <cmath>

// Billboard sizes: a broadleaf tree of about 7 to 8 m and firs of 6 to 7 m, as seen beside a model field.
const TreeKind kTreeKinds[4] = {{"UMWELT\\baum2.bmp", 0, 0, 255, 5.0f, 4.5f, 1.0f},
                                {"UMWELT\\baum1.bmp", 0, 0, 255, 6.0f, 5.0f, 2.0f},
                                {"UMWELT\\tanne2.bmp", 0, 0, 255, 5.0f, 3.0f, 1.8f},
                                {"UMWELT\\tanne1.bmp", 0, 0, 225, 4.5f, 3.0f, 1.8f}};
// One entry per record in WorldModel->trees, in the same order, holding the cluster counter at the
// moment of placement.
std::vector<int> TreeClusterOfRecord;

namespace {
// Four vertices per billboard, so at most 801 trees of each kind.
constexpr int kBillboardRoom = 3204; // vertices per kind
// Nine vertices per fan, so at most 800 fans.
constexpr int kShadowRoom = 7208;
std::vector<MeshVertex> shadowVertices;
// BuildTrees resets this counter, and its cluster lambda advances it once per cluster.
int currentCluster = 0;
// Group kinds that keep the four billboard groups apart when the scenery merges equal groups.
constexpr int kBillboardGroupKind = 10;
} // namespace

void PlaceTrees(int kind, float x, float z, float density, TreeBuildStats& stats) {
    ++stats.candidates;
    // The random draw comes before every other test, so each candidate uses one draw even when it
    // is refused later; density 40 keeps about 40 in 100 candidates.
    if (!(RandomRange(0, 100) < density)) return;
    if (kind < 0 || kind > 3 || !WorldModel) return;
    if (stats.billboards[kind] + 4 > kBillboardRoom) return;
    const TreeKind& k = kTreeKinds[kind];
    const float g = TerrainHeight(x, z);
    TreeRecord t;
    t.kind = kind;
    // The record holds x mirrored, and the crown top is the terrain height plus 1.4 times the
    // kind's height; UpdateTreeBillboards mirrors x back. Example: kind 1, with factor 6.0, stands
    // 8.4 m tall.
    t.x = -x, t.top = g + 1.4f * k.height, t.z = z;
    t.shadowRadius = 1.4f * k.shadow;
    t.width = 1.4f * k.width;
    t.height = 1.4f * k.height;
    WorldModel->trees.push_back(t);
    TreeClusterOfRecord.push_back(currentCluster);
    stats.billboards[kind] += 4;
    // Fans are made only within 400 m of the origin and while room remains; their vertices keep
    // the unmirrored x.
    if (std::sqrt(x * x + z * z) < 400 && static_cast<int>(shadowVertices.size()) + 9 <= kShadowRoom) {
        Vector3 n;
        TerrainNormal(n, x, z);
        // a and b are the x and z axes crossed with n, so both lie in the ground's tangent plane;
        // on flat ground they are (0,0,1) and (-1,0,0).
        Vector3 a{0, -n.z, n.y}, b{-n.y, n.x, 0}, t1, t2;
        VecNormalize(&t1, &a);
        VecNormalize(&t2, &b);
        const float r = 1.4f * k.shadow;
        for (int i = 0; i < 9; ++i) {
            // Nine steps of 40 degrees close the circle of radius 1.4 times the shadow factor;
            // each point rises a random 0 to 0.25 m along the normal.
            const float ang = i * 0.69813174f;
            const float e = RandomRange(0, 0.25f);
            const float s = std::sin(ang), c = std::cos(ang);
            shadowVertices.push_back(
                MeshVertex{x + r * (s * t1.x + c * t2.x) + e * n.x, g + r * (s * t1.y + c * t2.y) + e * n.y,
                           z + r * (s * t1.z + c * t2.z) + e * n.z, -n.x, n.y, n.z, 0, 0});
        }
        ++stats.shadowFans;
    }
}

TreeBuildStats BuildTrees(float density) {
    TreeBuildStats stats;
    SimModel& w = *WorldModel;
    for (int k = 0; k < 4; ++k)
        LoadColourKeyTexture(kTreeKinds[k].texture, &w.worldTextures[6 + k], kTreeKinds[k].keyR,
                             kTreeKinds[k].keyG, kTreeKinds[k].keyB, 3, &w.texturesRefused);
    w.trees.clear();
    TreeClusterOfRecord.clear();
    shadowVertices.clear();
    currentCluster = 0;
    // One cluster: an anchor R metres out at a random angle f, and a parallelogram spanned by U
    // (components 30 to 70 m) and V, which is perpendicular to U in the ground plane with a length
    // of vLo to vHi. Each tree lands at anchor + a·U + b·V, with a and b between 0 and 1.
    auto cluster = [&](float rLo, float rHi, float vLo, float vHi, float kLo, float kHi) {
        const float R = RandomRange(rLo, rHi), f = RandomRange(0, 12.566371f);
        const float z1 = RandomRange(30, 70);
        const float x1 = RandomRange(30, 70);
        const Vector3 U{x1, 0, z1};
        Vector3 v0{U.z, 0, -U.x}, V;
        VecSetLength(&V, &v0, RandomRange(vLo, vHi));
        const float n = RandomRange(3, 6);
        // i runs up to the truncated n, so there are at least four candidates; n = 4.7 gives i = 0
        // to 4, which is five.
        for (int i = 0; static_cast<float>(i) <= n; ++i) {
            // Truncation maps 2 to 3.9999 onto kinds 2 and 3, and 0 to 1.9999 onto kinds 0 and 1.
            const int kind = static_cast<int>(RandomRange(kLo, kHi));
            const float a = RandomRange(0, 1);
            const float b = RandomRange(0, 1);
            PlaceTrees(kind, R * std::sin(f) + a * U.x + b * V.x, R * std::cos(f) + a * U.z + b * V.z,
                       density, stats);
        }
        // The counter advances even when no tree of the cluster was placed.
        ++currentCluster;
    };
    // 26 clusters of kinds 2 and 3 spread from 135 to 500 m, then 26 of kinds 0 and 1 closer in,
    // from 135 to 200 m; the order of the draws fixes the layout for a given rand seed.
    for (int i = 0; i < 26; ++i)
        cluster(135, 500, 10, 50, 2.0f, 3.9999f);
    for (int i = 0; i < 26; ++i)
        cluster(135, 200, 30, 80, 0, 1.9999f);

    // UpdateTreeBillboards addresses the billboard groups as 0 to 3 in kind order, so they must be
    // the first four groups added to this new mesh.
    Renderer.CreateMesh(&w.treeMesh);
    CDXMesh* mesh = w.treeMesh;
    for (int k = 0; k < 4; ++k) {
        std::vector<int> faces(stats.billboards[k]);
        for (int i = 0; i < stats.billboards[k]; ++i)
            faces[i] = i;
        int g = -1;
        // Each group gets billboards[k] vertices in quads of 4; its vertices are filled by
        // UpdateTreeBillboards just below.
        mesh->AddGroup(stats.billboards[k], stats.billboards[k] / 4, 4, faces.data(),
                       static_cast<int>(faces.size()), &g, nullptr);
        mesh->SetGroupColor(g, 1, 1, 1, 1);
        mesh->SetGroupKind(g, kBillboardGroupKind + k);
        if (w.worldTextures[6 + k]) mesh->SetGroupTexture(g, w.worldTextures[6 + k], 1);
    }
    UpdateTreeBillboards();
    const int sv = static_cast<int>(shadowVertices.size());
    std::vector<int> faces(sv);
    for (int i = 0; i < sv; ++i)
        faces[i] = i;
    int g = -1;
    // Shadow fans of nine vertices each, drawn black at alpha 0.3; with no fans the group is added
    // empty and no vertices are uploaded.
    mesh->AddGroup(sv, sv / 9, 9, faces.data(), sv, &g, nullptr);
    if (sv) mesh->SetGroupVertices(g, 0, sv, shadowVertices.data());
    mesh->SetGroupColor(g, 0, 0, 0, 0.3f);
    w.sceneryRoot->AddMesh(mesh);
    return stats;
}

void UpdateTreeBillboards() {
    // Nothing is done before a tree mesh exists or when no tree was placed.
    if (!WorldModel || !WorldModel->treeMesh || WorldModel->trees.empty()) return;
    // Kept across calls so that each rebuild reuses the buffers' capacity.
    static std::array<std::vector<MeshVertex>, 4> lists;
    for (auto& l : lists)
        l.clear();
    for (const TreeRecord& t : WorldModel->trees) {
        if (t.kind < 0 || t.kind > 3) continue;
        // The foot is the trunk base: the stored top minus the height.
        const Vector3 foot{t.x, t.top - t.height, t.z};
        Vector3 d{PilotPosition.x - foot.x, PilotPosition.y - foot.y, PilotPosition.z - foot.z}, v, s;
        VecNormalize(&v, &d);
        // across is horizontal and perpendicular to the view direction, so each quad turns only
        // about the vertical.
        Vector3 across{-v.z, 0, v.x};
        VecNormalize(&s, &across);
        const float k = 0.5f * t.width;
        auto vert = [&](float sign, float lift, float u, float vv) {
            // World axes into engine coordinates: x negated.
            return MeshVertex{-(foot.x + sign * k * s.x),
                              foot.y + sign * k * s.y + lift,
                              foot.z + sign * k * s.z,
                              0,
                              1,
                              0,
                              u,
                              vv};
        };
        auto& l = lists[t.kind];
        // Corners go bottom right, top right, top left, bottom left, with v = 0 along the top
        // edge.
        l.push_back(vert(1, 0, 1, 1));
        l.push_back(vert(1, t.height, 1, 0));
        l.push_back(vert(-1, t.height, 0, 0));
        l.push_back(vert(-1, 0, 0, 1));
    }
    // A kind with no trees keeps whatever its group already holds.
    for (int k = 0; k < 4; ++k)
        if (!lists[k].empty())
            WorldModel->treeMesh->SetGroupVertices(k, 0, static_cast<unsigned>(lists[k].size()),
                                                   lists[k].data());
}
