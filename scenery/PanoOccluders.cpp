// The occluders: photo regions in front of the scenery (trees, posts, buildings), each made of scenery
// polygons and an overlay whose alpha marks the photo's foreground. Each gets its own mesh (for the
// stencil) and the dome triangles that overlap it, textured with the photo and the overlay.
#include <algorithm>
#include <cmath>

#include "geometry/SimVec.h"
#include "scenery/Pano.h"

using namespace simv;

namespace {

constexpr int kMaskSide = 2048;
constexpr int kMaskRow = kMaskSide / 8;

// Inside normals of the planes through the centre and each edge of a convex outline.
void EdgePlanes(const Vector3* p, int n, Vector3* normals) {
    Vector3 centroid{0, 0, 0};
    for (int k = 0; k < n; ++k)
        centroid = Add(centroid, p[k]);
    for (int k = 0; k < n; ++k) {
        Vector3 m = Cross(p[k], p[(k + 1) % n]);
        normals[k] = Dot(m, centroid) < 0 ? Scale(-1, m) : m;
    }
}

bool AllOutside(const Vector3& normal, const Vector3* p, int n) {
    for (int k = 0; k < n; ++k)
        if (Dot(normal, p[k]) >= 0) return false;
    return true;
}

// Whether a dome triangle and a polygon overlap as seen from the centre.
bool Overlaps(const Vector3 tri[3], const Vector3* poly, int n) {
    bool ahead = false;
    for (int k = 0; k < n && !ahead; ++k)
        ahead = Dot(poly[k], tri[0]) > 0;
    if (!ahead) return false;
    Vector3 pn[8], tn[3];
    EdgePlanes(poly, n, pn);
    for (int k = 0; k < n; ++k)
        if (AllOutside(pn[k], tri, 3)) return false;
    EdgePlanes(tri, 3, tn);
    for (int k = 0; k < 3; ++k)
        if (AllOutside(tn[k], poly, n)) return false;
    return true;
}

// A polygon takes part when it is convex as seen from the centre (its triple products keep one sign).
bool ConvexFromCentre(const Vector3* p, int n) {
    int positive = 0, negative = 0;
    for (int k = 0; k < n; ++k) {
        float t = Dot(p[(k + 2) % n], Cross(p[k], p[(k + 1) % n]));
        if (t > 0) ++positive;
        if (t < 0) ++negative;
    }
    return positive == 0 || negative == 0;
}

} // namespace

void CDXPano::BuildOccluders() {
    occluderData.clear();
    shadowSlots.clear();
    for (auto& m : masks)
        m.clear();
    if (file.overlayCount <= 0 || file.occluders.empty() || dome.vertices.empty()) return;
    const int tiles = tileCount, overlays = file.overlayCount;
    const auto& verts = file.vertices;
    auto relative = [&](const Vector3& p) {
        return Vector3{-(p.x - centre.x), p.y - centre.y, p.z - centre.z};
    };
    for (int i = 0; i < static_cast<int>(file.occluders.size()); ++i) {
        const PanoOccluderRecord& r = file.occluders[i];
        occluderData.emplace_back();
        PanoOccluder& o = occluderData.back();
        const int w = OverlayTile(tiles, overlays, r.overlayIndex);
        if (w < 0) continue;
        o.slot = (tiles < 5 ? tiles - 1 : 3) - w;
        PanoOccluderMap& m = o.map;
        OverlayPlacement(tiles, overlays, r.overlayIndex, m.xOffset, m.yOffset, m.scale);
        m.regionLeft = r.region[0], m.regionTop = r.region[1];
        m.overlayLeft = r.overlay[0], m.overlayTop = r.overlay[1];
        const float ow = static_cast<float>(r.overlay[2]), oh = static_cast<float>(r.overlay[3]);
        m.hScale = (r.mode == 1 ? ow / 2 : ow) / static_cast<float>(r.region[2]);
        m.vScale = (r.mode == 2 ? oh / 2 : oh) / static_cast<float>(r.region[3]);
        m.hHalf = r.mode == 1 ? ow / 2 : 0;
        m.vHalf = r.mode == 2 ? oh / 2 : 0;

        if (masks[o.slot].empty() && o.slot < static_cast<int>(tileImages.size())) {
            const platform::Image& im = tileImages[o.slot];
            if (im.width == kMaskSide && im.height == kMaskSide) {
                masks[o.slot].assign(static_cast<std::size_t>(kMaskRow) * kMaskSide, 0);
                for (int y = 0; y < kMaskSide; ++y)
                    for (int x = 0; x < kMaskSide; ++x)
                        if (im.Pixel(x, y)[3] >= 128)
                            masks[o.slot][static_cast<std::size_t>(y) * kMaskRow + x / 8] |=
                                static_cast<std::uint8_t>(128 >> (x % 8));
            }
        }

        // Its polygons, relative to the centre, and its own mesh.
        std::vector<std::vector<Vector3>> polys;
        std::vector<Vector3> rel;
        for (const SceneryPolygon& p : file.polygons) {
            if (p.type != i + 2) continue;
            std::vector<Vector3> c(p.count);
            for (int k = 0; k < p.count; ++k)
                c[k] = relative(verts[p.corners[k]]);
            if (!ConvexFromCentre(c.data(), p.count)) continue;
            for (int k = 1; k + 1 < p.count; ++k)
                for (int q : {0, k, k + 1})
                    o.own.push_back(
                        Vector3{-verts[p.corners[q]].x, verts[p.corners[q]].y, verts[p.corners[q]].z});
            rel.insert(rel.end(), c.begin(), c.end());
            polys.push_back(std::move(c));
        }
        if (polys.empty()) continue;
        o.sector = SectorOfPoints(rel);

        // The dome triangles of the tile row the overlay lies on.
        const int row = dome.TileRow(o.slot);
        const int first = dome.rowFirstIndex[row], count = dome.rowIndexCount[row];
        for (int t = row * dome.tilesAcross; t < (row + 1) * dome.tilesAcross; ++t) {
            const int base = dome.tileBaseVertex[t];
            for (int k = first; k + 2 < first + count; k += 3) {
                const PanoDomeVertex* dv[3] = {&dome.vertices[base + dome.indices[k]],
                                               &dome.vertices[base + dome.indices[k + 1]],
                                               &dome.vertices[base + dome.indices[k + 2]]};
                // Dome positions hold the heading offset already: they are directions from the centre.
                Vector3 tri[3];
                for (int q = 0; q < 3; ++q)
                    tri[q] = Vector3{dv[q]->x, dv[q]->y, dv[q]->z};
                bool hit = false;
                for (const auto& poly : polys)
                    if (Overlaps(tri, poly.data(), static_cast<int>(poly.size()))) {
                        hit = true;
                        break;
                    }
                if (!hit) continue;
                for (int q = 0; q < 3; ++q) {
                    PanoPieceVertex pv{dv[q]->x, dv[q]->y, dv[q]->z, dv[q]->u, dv[q]->v, 0, 0};
                    PanoTextureCoords(tri[q], record.headingOffset, record.fov, m, false, pv.u1, pv.v1);
                    o.pieces[t].push_back(pv);
                }
            }
        }
    }
    shadowSlots.assign(occluderData.size(), ShadowOccluderSlot{});
}

bool CDXPano::OccluderOpaqueAt(int occluder, const Vector3& p) const {
    if (occluder < 0 || occluder >= static_cast<int>(occluderData.size())) return true;
    const PanoOccluder& o = occluderData[occluder];
    if (o.slot < 0 || o.slot > 3 || masks[o.slot].empty()) return true;
    float u = 0, v = 0;
    PanoTextureCoords(Vector3{-(p.x - centre.x), p.y - centre.y, p.z - centre.z}, record.headingOffset,
                      record.fov, o.map, false, u, v);
    const int x = static_cast<int>(std::floor(u * kMaskSide)),
              y = static_cast<int>(std::floor(v * kMaskSide));
    if (x < 0 || y < 0 || x >= kMaskSide || y >= kMaskSide) return false;
    return (masks[o.slot][static_cast<std::size_t>(y) * kMaskRow + x / 8] & (128 >> (x % 8))) != 0;
}
