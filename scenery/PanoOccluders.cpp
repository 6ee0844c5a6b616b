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

// Where an occluder's photo region lies on its overlay tile.
void MapRegionToOverlay(const PanoOccluderRecord& r, int tiles, int overlays, PanoOccluderMap& m) {
    OverlayPlacement(tiles, overlays, r.overlayIndex, m.xOffset, m.yOffset, m.scale);
    m.regionLeft = r.region[0], m.regionTop = r.region[1];
    m.overlayLeft = r.overlay[0], m.overlayTop = r.overlay[1];
    const float ow = static_cast<float>(r.overlay[2]), oh = static_cast<float>(r.overlay[3]);
    m.hScale = (r.mode == 1 ? ow / 2 : ow) / static_cast<float>(r.region[2]);
    m.vScale = (r.mode == 2 ? oh / 2 : oh) / static_cast<float>(r.region[3]);
    m.hHalf = r.mode == 1 ? ow / 2 : 0;
    m.vHalf = r.mode == 2 ? oh / 2 : 0;
}

// One bit per texel whose alpha is at least 128; tiles of another size get no mask.
void BuildAlphaMask(const platform::Image& im, std::vector<std::uint8_t>& mask) {
    if (im.width != kMaskSide || im.height != kMaskSide) return;
    mask.assign(static_cast<std::size_t>(kMaskRow) * kMaskSide, 0);
    for (int y = 0; y < kMaskSide; ++y)
        for (int x = 0; x < kMaskSide; ++x)
            if (im.Pixel(x, y)[3] >= 128)
                mask[static_cast<std::size_t>(y) * kMaskRow + x / 8] |=
                    static_cast<std::uint8_t>(128 >> (x % 8));
}

// The polygons of the given type that face the centre, relative to it; their triangles go to `own` and
// all their corners to `rel`.
std::vector<std::vector<Vector3>> CollectFacingPolygons(const WlpFile& file, int type, const Vector3& centre,
                                                        std::vector<Vector3>& own,
                                                        std::vector<Vector3>& rel) {
    const auto& verts = file.vertices;
    auto relative = [&](const Vector3& p) {
        return Vector3{-(p.x - centre.x), p.y - centre.y, p.z - centre.z};
    };
    std::vector<std::vector<Vector3>> polys;
    for (const SceneryPolygon& p : file.polygons) {
        if (p.type != type) continue;
        std::vector<Vector3> c(p.count);
        for (int k = 0; k < p.count; ++k)
            c[k] = relative(verts[p.corners[k]]);
        if (!FacesTheCentre(c.data(), p.count)) continue;
        for (int k = 1; k + 1 < p.count; ++k)
            for (int q : {0, k, k + 1})
                own.push_back(Vector3{-verts[p.corners[q]].x, verts[p.corners[q]].y, verts[p.corners[q]].z});
        rel.insert(rel.end(), c.begin(), c.end());
        polys.push_back(std::move(c));
    }
    return polys;
}

struct DomeTriangle {
    const PanoDomeVertex* dv[3];
    Vector3 tri[3]; // directions from the centre
};

struct PieceContext {
    const Vector3& centre;
    const PanoImageRecord& record;
    const PanoOccluderMap& map;
};

bool OverlapsAny(const DomeTriangle& d, const std::vector<std::vector<Vector3>>& polys) {
    for (const auto& poly : polys)
        if (Overlaps(d.tri, poly.data(), static_cast<int>(poly.size()))) return true;
    return false;
}

// With a stencil: the whole dome triangle, with overlay coordinates.
void AddStencilPiece(const DomeTriangle& d, const PieceContext& c, std::vector<PanoPieceVertex>& out) {
    for (int q = 0; q < 3; ++q) {
        const PanoDomeVertex* v = d.dv[q];
        PanoPieceVertex pv{v->x, v->y, v->z, v->u, v->v, 0, 0};
        PanoTextureCoords(d.tri[q], c.record.headingOffset, c.record.fov, c.map, false, pv.u1, pv.v1);
        out.push_back(pv);
    }
}

// Cuts the dome triangle to a polygon's outline; returns the number of corners left in `a`.
int ClipToPolygon(const DomeTriangle& d, const std::vector<Vector3>& poly, ClipVertex* a) {
    const int n = static_cast<int>(poly.size());
    ClipVertex b[kMaxClipCorners];
    for (int q = 0; q < 3; ++q)
        a[q] = {d.tri[q], d.dv[q]->u, d.dv[q]->v};
    int corners = 3;
    Vector3 planes[8];
    EdgePlanes(poly.data(), n, planes);
    for (int e = 0; e < n && corners >= 3; ++e) {
        corners = ClipByPlane(a, corners, planes[e], b);
        std::copy(b, b + corners, a);
    }
    return corners;
}

// Without a stencil: the dome triangle cut to each polygon it overlaps and laid onto that polygon.
void AddClippedPieces(const DomeTriangle& d, const std::vector<std::vector<Vector3>>& polys,
                      const PieceContext& c, std::vector<PanoPieceVertex>& out,
                      std::vector<Vector3>& clippedRel) {
    for (const auto& poly : polys) {
        if (!Overlaps(d.tri, poly.data(), static_cast<int>(poly.size()))) continue;
        ClipVertex a[kMaxClipCorners];
        const int corners = ClipToPolygon(d, poly, a);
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
            pv[q] = {r.x - c.centre.x, r.y + c.centre.y, r.z + c.centre.z, a[q].u, a[q].v, 0, 0};
            PanoTextureCoords(a[q].p, c.record.headingOffset, c.record.fov, c.map, false, pv[q].u1, pv[q].v1);
        }
        if (!onPlane) continue;
        for (int q = 1; q + 1 < corners; ++q)
            out.insert(out.end(), {pv[0], pv[q], pv[q + 1]});
    }
}

// The pieces from the dome triangles of the tile row the overlay lies on.
void BuildPieces(const PanoDome& dome, const std::vector<std::vector<Vector3>>& polys, bool stencil,
                 const PieceContext& c, PanoOccluder& o, std::vector<Vector3>& clippedRel) {
    const int row = dome.TileRow(o.slot);
    const int first = dome.rowFirstIndex[row], count = dome.rowIndexCount[row];
    for (int t = row * dome.tilesAcross; t < (row + 1) * dome.tilesAcross; ++t) {
        const int base = dome.tileBaseVertex[t];
        for (int k = first; k + 2 < first + count; k += 3) {
            DomeTriangle d{{&dome.vertices[base + dome.indices[k]],
                            &dome.vertices[base + dome.indices[k + 1]],
                            &dome.vertices[base + dome.indices[k + 2]]},
                           {}};
            // Dome positions hold the heading offset already: they are directions from the centre.
            for (int q = 0; q < 3; ++q)
                d.tri[q] = Vector3{d.dv[q]->x, d.dv[q]->y, d.dv[q]->z};
            if (!stencil)
                AddClippedPieces(d, polys, c, o.pieces[t], clippedRel);
            else if (OverlapsAny(d, polys))
                AddStencilPiece(d, c, o.pieces[t]);
        }
    }
}

} // namespace

void CDXPano::BuildOccluders(bool stencil) {
    occluderData.clear();
    shadowSlots.clear();
    for (auto& m : masks)
        m.clear();
    if (file.overlayCount <= 0 || file.occluders.empty() || dome.vertices.empty()) return;
    const int tiles = tileCount, overlays = file.overlayCount;
    for (int i = 0; i < static_cast<int>(file.occluders.size()); ++i) {
        const PanoOccluderRecord& r = file.occluders[i];
        occluderData.emplace_back();
        PanoOccluder& o = occluderData.back();
        const int w = OverlayTile(tiles, overlays, r.overlayIndex);
        if (w < 0) continue;
        o.slot = (tiles < 5 ? tiles - 1 : 3) - w;
        MapRegionToOverlay(r, tiles, overlays, o.map);
        if (masks[o.slot].empty() && o.slot < static_cast<int>(tileImages.size()))
            BuildAlphaMask(tileImages[o.slot], masks[o.slot]);

        std::vector<Vector3> rel;
        const auto polys = CollectFacingPolygons(file, i + 2, centre, o.own, rel);
        if (polys.empty()) continue;
        o.sector = SectorOfPoints(rel);
        // Without a stencil the pieces are cut to the polygons and laid onto them, so that the depth test
        // against the model decides; their sector is that of the cut pieces.
        std::vector<Vector3> clippedRel;
        BuildPieces(dome, polys, stencil, PieceContext{centre, record, o.map}, o, clippedRel);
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
