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

// A polygon takes part when, seen from the centre, its corners run the way of a face turned toward the
// centre: no triple product r . (p x q) of three consecutive corners is negative in the scenery's axes.
// The corners here are in engine axes (x mirrored), which turns the sign.
bool FacesTheCentre(const Vector3* p, int n) {
    for (int k = 0; k < n; ++k)
        if (Dot(p[(k + 2) % n], Cross(p[k], p[(k + 1) % n])) > 0) return false;
    return true;
}

struct ClipVertex {
    Vector3 p;
    float u, v;
};
constexpr int kMaxClipCorners = 16;

// Keeps the part of a convex polygon on the inner side (normal . p >= 0) of a plane through the centre.
int ClipByPlane(const ClipVertex* in, int n, const Vector3& normal, ClipVertex* out) {
    int m = 0;
    for (int k = 0; k < n && m < kMaxClipCorners; ++k) {
        const ClipVertex& a = in[k];
        const ClipVertex& b = in[(k + 1) % n];
        const float da = Dot(normal, a.p), db = Dot(normal, b.p);
        if (da >= 0) out[m++] = a;
        if ((da >= 0) != (db >= 0) && m < kMaxClipCorners) {
            const float s = -da / Dot(normal, Sub(b.p, a.p));
            out[m++] = {Add(a.p, Scale(s, Sub(b.p, a.p))), a.u + s * (b.u - a.u), a.v + s * (b.v - a.v)};
        }
    }
    return m;
}

} // namespace

void CDXPano::BuildOccluders(bool stencil) {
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
            if (!FacesTheCentre(c.data(), p.count)) continue;
            for (int k = 1; k + 1 < p.count; ++k)
                for (int q : {0, k, k + 1})
                    o.own.push_back(
                        Vector3{-verts[p.corners[q]].x, verts[p.corners[q]].y, verts[p.corners[q]].z});
            rel.insert(rel.end(), c.begin(), c.end());
            polys.push_back(std::move(c));
        }
        if (polys.empty()) continue;
        o.sector = SectorOfPoints(rel);
        // Without a stencil the pieces are cut to the polygons and laid onto them, so that the depth test
        // against the model decides; their sector is that of the cut pieces.
        std::vector<Vector3> clippedRel;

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
                if (stencil) {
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
                    continue;
                }
                for (const auto& poly : polys) {
                    const int n = static_cast<int>(poly.size());
                    if (!Overlaps(tri, poly.data(), n)) continue;
                    ClipVertex a[kMaxClipCorners], b[kMaxClipCorners];
                    for (int q = 0; q < 3; ++q)
                        a[q] = {tri[q], dv[q]->u, dv[q]->v};
                    int corners = 3;
                    Vector3 planes[8];
                    EdgePlanes(poly.data(), n, planes);
                    for (int e = 0; e < n && corners >= 3; ++e) {
                        corners = ClipByPlane(a, corners, planes[e], b);
                        std::copy(b, b + corners, a);
                    }
                    if (corners < 3) continue;
                    // Along each corner's ray onto the polygon's plane.
                    const Vector3 normal = Cross(Sub(poly[1], poly[0]), Sub(poly[2], poly[1]));
                    const float distance = Dot(normal, poly[0]);
                    PanoPieceVertex pv[kMaxClipCorners];
                    bool onPlane = true;
                    for (int q = 0; q < corners && onPlane; ++q) {
                        const float along = Dot(normal, a[q].p);
                        onPlane = std::fabs(along) > 1e-9f;
                        if (!onPlane) break;
                        const Vector3 r = Scale(distance / along, a[q].p);
                        clippedRel.push_back(r);
                        pv[q] = {r.x - centre.x, r.y + centre.y, r.z + centre.z, a[q].u, a[q].v, 0, 0};
                        PanoTextureCoords(a[q].p, record.headingOffset, record.fov, m, false, pv[q].u1,
                                          pv[q].v1);
                    }
                    if (!onPlane) continue;
                    for (int q = 1; q + 1 < corners; ++q)
                        o.pieces[t].insert(o.pieces[t].end(), {pv[0], pv[q], pv[q + 1]});
                }
            }
        }
        if (!stencil) o.sector = clippedRel.empty() ? PanoSector{} : SectorOfPoints(clippedRel);
    }
    stencilMethod = stencil;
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
