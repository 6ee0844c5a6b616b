/*
 * Builds the panorama dome's vertices and index lists, one vertex set per photo tile, and maps
 * directions and point sets to photo texture coordinates and angular sectors. BuildPanoDome gets
 * the row elevations from RowBoundaries, which also returns the boundary that splits sky tiles
 * from lower ones when there are two tile rows. Band then stitches each pair of neighbouring rows
 * into triangles. Each tile row writes its index list once, and every tile of that row reuses it
 * from its own base vertex. Sectors made by SectorOfPoints, SectorOfBounds or ModelSector feed
 * SectorsOverlap, which reads an azimuth span of pi or more as a range that wraps past zero.
 */
#include "scenery/PanoDome.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDomePi = 3.14159265358979;

// Row heights from the zenith down, weighted toward the horizon, with one boundary moved onto the
// elevation where the sky tiles end; returns the boundary elevations (n + 1 of them) and that
// boundary's index (0 when no boundary could move).
std::vector<double> RowBoundaries(double fov, int n, int& moved) {
    // Worked example: fov 90 degrees, n 3. The weights 0.5, 1.056 and 1.389 steps are scaled to
    // 15.3, 32.3 and 42.4 degrees, giving boundaries 90, 74.7, 42.4 and 0.
    const double step = fov / n;
    std::vector<double> h(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        double a = kDomePi / 2 - i * step;
        double r = 2 * a / kDomePi;
        // r runs from 1 at the zenith to 0 at the horizon, so a row's weight grows from half a
        // step to one and a half steps as it nears the horizon.
        h[i] = (1.5 - r * r) * step;
        sum += h[i];
    }
    for (double& x : h)
        x *= fov / sum;
    auto boundaries = [&] {
        std::vector<double> b(n + 1);
        b[0] = kDomePi / 2;
        for (int i = 0; i < n; ++i)
            b[i + 1] = b[i] - h[i];
        return b;
    };
    std::vector<double> b = boundaries();
    // The sky tiles end a third of the field of view below the zenith (60 degrees in the example).
    const double c = kDomePi / 2 - fov / 3;
    moved = 0;
    int k = 1;
    while (k <= n && b[k] > c)
        ++k;
    // Only inner boundaries can move: the zenith and the lower edge stay.
    int best = 0;
    // In the example k is 2. Boundary 1 (74.7) lies nearer to 60 than boundary 2 (42.4), so it is
    // the one that moves.
    for (int cand : {k - 1, k})
        if (cand >= 1 && cand <= n - 1 && (best == 0 || std::fabs(b[cand] - c) < std::fabs(b[best] - c)))
            best = cand;
    if (best == 0) return b;
    // The rows above are stretched so that they end exactly at c (15.3 becomes 30 in the example).
    const double above = kDomePi / 2 - b[best];
    for (int i = 0; i < best; ++i)
        h[i] *= (kDomePi / 2 - c) / above;
    // The rows below give back what the rows above gained, shared evenly, so the total stays fov:
    // 14.7 over two rows gives 24.9 and 35.1. If b[best] lay below c, delta is negative.
    const double delta = (b[best] - c) / (n - best);
    for (int i = best; i < n; ++i)
        h[i] -= delta;
    b = boundaries();
    // Both ends are set exactly, so rounding in the sums cannot shift the tile split or the lower
    // edge.
    b[best] = c;
    b[n] = kDomePi / 2 - fov;
    moved = best;
    return b;
}

// A band between two rows of one tile, joined by walking both rows by their fraction of the tile.
void Band(std::vector<std::uint16_t>& idx, int top, int p, int bottom, int q) {
    // Emits (p - 1) + (q - 1) triangles. The row whose next step covers the smaller fraction of
    // the tile advances first. With p = 1 (the zenith) every triangle fans from that single
    // vertex.
    int i = 0, j = 0;
    while (i < p - 1 || j < q - 1) {
        bool advanceBottom = j < q - 1 && (i == p - 1 || static_cast<double>(j + 1) * (p - 1) <=
                                                             static_cast<double>(i + 1) * (q - 1));
        if (advanceBottom) {
            idx.insert(idx.end(),
                       {static_cast<std::uint16_t>(top + i), static_cast<std::uint16_t>(bottom + j),
                        static_cast<std::uint16_t>(bottom + j + 1)});
            ++j;
        } else {
            idx.insert(idx.end(),
                       {static_cast<std::uint16_t>(top + i), static_cast<std::uint16_t>(bottom + j),
                        static_cast<std::uint16_t>(top + i + 1)});
            ++i;
        }
    }
}
} // namespace

bool BuildPanoDome(int tiles, float fovDeg, int rowStep, float headingDeg, PanoDome& out) {
    out = PanoDome{};
    // Only 2, 3, 4 or 8 tiles are accepted. With 8 tiles the dome is 4 tiles across and 2 rows
    // high.
    if ((tiles != 2 && tiles != 3 && tiles != 4 && tiles != 8) || rowStep < 1 || !(fovDeg > 0) ||
        fovDeg > 180 || !std::isfinite(headingDeg))
        return false;
    const int across = tiles == 8 ? 4 : tiles, tileRows = tiles == 8 ? 2 : 1;
    const int n = static_cast<int>(std::floor(fovDeg / rowStep));
    if (n < tileRows) return false;
    const double fov = fovDeg * kDomePi / 180, heading = headingDeg * kDomePi / 180;
    int moved = 0;
    std::vector<double> b = RowBoundaries(fov, n, moved);
    // Two tile rows need a boundary lying exactly on the sky split, or the tiles' texture rows
    // would not meet.
    if (tileRows == 2 && moved == 0) return false;
    const double c = kDomePi / 2 - fov / 3;

    // Vertices per row of a tile: the zenith has one, the others one more than their columns.
    std::vector<int> columns(n + 1, 0);
    // A row gets fewer columns toward the horizon, where the cosine is 1: with rowStep 5 and 4
    // across that is floor(18 x 0.75) = 13, against 18 near the zenith.
    for (int i = 1; i <= n; ++i)
        columns[i] = std::max(
            1, static_cast<int>(std::floor((360.0 / (rowStep * across)) * (1 - 0.25 * std::cos(b[i])))));
    auto rowVertices = [&](int i) { return i <= 0 ? 1 : columns[i] + 1; };

    out.tilesAcross = across;
    out.tileRows = tileRows;
    for (int row = 0; row < tileRows; ++row) {
        // The lower tile row (or the only one) spans from the moved boundary (or the zenith) down.
        int first = 0, last = n;
        bool sky = false;
        // Row 0 holds the lower tiles from the moved boundary down. Row 1 holds the sky tiles from
        // the zenith to that boundary.
        if (tileRows == 2) {
            if (row == 0)
                first = moved;
            else
                last = moved, sky = true;
        }
        int perTile = 0;
        for (int i = first; i <= last; ++i)
            perTile += rowVertices(i);
        // Indices are 16-bit and count from the tile's base vertex, so one tile may hold at most
        // 65535 vertices.
        if (perTile > 65535) {
            out = PanoDome{};
            return false;
        }
        // The index list is built once per tile row. Every tile of that row draws it from its own
        // tileBaseVertex.
        out.rowFirstIndex[row] = static_cast<int>(out.indices.size());
        int offset = 0;
        for (int i = first; i < last; ++i) {
            Band(out.indices, offset, rowVertices(i), offset + rowVertices(i), rowVertices(i + 1));
            offset += rowVertices(i);
        }
        out.rowIndexCount[row] = static_cast<int>(out.indices.size()) - out.rowFirstIndex[row];
        for (int t = 0; t < across; ++t) {
            const int tile = row * across + t;
            out.tileBaseVertex[tile] = static_cast<int>(out.vertices.size());
            out.tileVertexCount[tile] = perTile;
            const double start = t * 2 * kDomePi / across;
            for (int i = first; i <= last; ++i) {
                const double a = b[i];
                const int cols = i == 0 ? 0 : columns[i];
                // Steps across the tile's share of the full turn, one step per column. The zenith
                // row has a single vertex and no step.
                const double colStep = i == 0 ? 0 : 6.2832355 / (cols * across);
                for (int j = 0; j < rowVertices(i); ++j) {
                    const double along = j * colStep; // azimuth from the tile's start
                    const double phi = heading + start + along;
                    PanoDomeVertex v;
                    v.x = static_cast<float>(kPanoDomeRadius * std::cos(phi) * std::cos(a));
                    v.y = static_cast<float>(kPanoDomeRadius * std::sin(a));
                    v.z = static_cast<float>(kPanoDomeRadius * std::sin(phi) * std::cos(a));
                    double u, tv;
                    // Lower tiles measure v from c down over the lower two thirds of the field of
                    // view. A single tile row measures it from the zenith over the whole field.
                    if (!sky) {
                        u = i == 0 ? 0.5 : (along * across * 324.67607 + 4) / 2048;
                        tv = tileRows == 1 ? (kDomePi / 2 - a) / fov
                                           : ((c - a) * 2040 / (fov * 2 / 3) + 8) / 2048;
                    } else {
                        u = i == 0 ? 0.5 : (along * across * 162.33804 + 2) / 1024;
                        // The sky tiles hold the upper third of the photo's rows.
                        tv = (kDomePi / 2 - a) * 1020 / (fov / 3) / 1024;
                    }
                    // u is mirrored, matching the engine's mirrored x.
                    v.u = static_cast<float>(1 - u);
                    v.v = static_cast<float>(tv);
                    out.vertices.push_back(v);
                }
            }
        }
    }
    // Dome tile order: the lower row first (slots 0..3), the sky row after it (slots 4..7).
    return true;
}

void PanoTextureCoords(const Vector3& d, float headingDeg, float fovDeg, const PanoOccluderMap& m,
                       bool halfOffsets, float& u, float& v) {
    const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    const double sy = len > 1e-10 ? d.y / len : 0;
    const double e = std::asin(std::clamp(sy, -1.0, 1.0));
    // Straight up or down the azimuth has no meaning and is taken as 0. atan2 uses -x because
    // engine x is mirrored.
    double a = std::fabs(e) >= kDomePi / 2 - 1e-9 ? 0 : std::atan2(double(d.z), -double(d.x));
    a = std::fmod(a, 2 * kDomePi);
    if (a < 0) a += 2 * kDomePi;
    a = std::fmod(a + headingDeg * 0.01745329 + kDomePi, 2 * kDomePi);
    // A full turn spans 8160 photo columns, and the field of view spans 3060 rows measured from
    // the zenith.
    const double column = a * 0.15915494 * 8160, row = (kDomePi / 2 - e) * 3060 / (fovDeg * 0.01745329);
    // The column difference is brought within 4096 of regionLeft, so a region straddling the
    // photo's seam stays contiguous.
    double dc = column - m.regionLeft;
    if (dc < -4096) dc += 8160;
    if (dc > 4096) dc -= 8160;
    const double dr = row - m.regionTop;
    const double hh = halfOffsets ? m.hHalf : 0, vh = halfOffsets ? m.vHalf : 0;
    u = static_cast<float>(((hh + m.hScale * dc + m.overlayLeft) / m.scale + m.xOffset) / 2048);
    v = static_cast<float>(((dr * m.vScale + m.overlayTop + vh) / m.scale + m.yOffset) / 2048);
}

namespace {
double Azimuth(const Vector3& p) {
    double a = std::atan2(double(p.z), -double(p.x));
    return a < 0 ? a + 2 * kDomePi : a;
}
double Elevation(const Vector3& p, double len) {
    return len > 1e-10 ? std::asin(std::clamp(p.y / len, -1.0, 1.0)) : 0;
}
// The azimuth intervals a sector covers.
int Intervals(const PanoSector& s, double lo[2], double hi[2]) {
    // A span of pi or more is read as a range that wraps past 2 pi. It then covers [0, innerMin]
    // and [innerMax, 2 pi].
    if (s.azMax - s.azMin < kDomePi) {
        lo[0] = s.azMin, hi[0] = s.azMax;
        return 1;
    }
    lo[0] = 0, hi[0] = s.innerMin;
    lo[1] = s.innerMax, hi[1] = 2 * kDomePi;
    return 2;
}
} // namespace

PanoSector SectorOfPoints(const std::vector<Vector3>& pts) {
    PanoSector s;
    if (pts.empty()) return s;
    s.azMin = s.elMin = s.nearest = 1e30f;
    s.azMax = s.elMax = s.farthest = -1e30f;
    s.innerMin = 0;
    s.innerMax = static_cast<float>(2 * kDomePi);
    // Example: azimuths 0.1 and 6.2 give azMin 0.1 and azMax 6.2, innerMin 0.1 and innerMax 6.2.
    // Intervals then yields [0, 0.1] and [6.2, 2 pi].
    for (const Vector3& p : pts) {
        double len = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
        float a = static_cast<float>(Azimuth(p)), e = static_cast<float>(Elevation(p, len));
        s.azMin = std::min(s.azMin, a), s.azMax = std::max(s.azMax, a);
        s.elMin = std::min(s.elMin, e), s.elMax = std::max(s.elMax, e);
        s.nearest = std::min(s.nearest, static_cast<float>(len));
        s.farthest = std::max(s.farthest, static_cast<float>(len));
        // Inner bounds of a range that wraps past 2 pi: the largest azimuth below pi, the smallest above.
        if (a < kDomePi)
            s.innerMin = std::max(s.innerMin, a);
        else
            s.innerMax = std::min(s.innerMax, a);
    }
    return s;
}

PanoSector SectorOfBounds(const AngularBounds& b) {
    PanoSector s;
    s.azMin = b.v[0], s.azMax = b.v[1];
    // Bounds that never saw an azimuth on one side of pi keep their start values: the range cannot wrap.
    s.innerMin = b.v[2] >= 0 && b.v[2] <= kDomePi ? b.v[2] : s.azMin;
    // An inner bound outside its half of the circle falls back to azMin or azMax, which leaves a
    // single interval.
    s.innerMax = b.v[3] >= kDomePi && b.v[3] <= 2 * kDomePi ? b.v[3] : s.azMax;
    s.elMin = b.v[4], s.elMax = b.v[5];
    s.nearest = b.v[6], s.farthest = b.v[7];
    return s;
}

PanoSector ModelSector(const Vector3& p, float radius) {
    PanoSector s;
    double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    double a = Azimuth(p), b = Elevation(p, r);
    // h is the half angle the model's radius subtends from the camera, and widens both azimuth and
    // elevation.
    double h = std::atan(radius / std::max(r, 1e-6));
    double a0 = std::fmod(a - h + 2 * kDomePi, 2 * kDomePi), a1 = std::fmod(a + h, 2 * kDomePi);
    // Example: a = 0.05 and h = 0.1 give a0 = 6.233 and a1 = 0.15. The swap makes the span at
    // least pi, so Intervals reads it as the wrapped pair [0, 0.15] and [6.233, 2 pi].
    if (a0 > a1) std::swap(a0, a1);
    s.azMin = s.innerMin = static_cast<float>(a0);
    s.azMax = s.innerMax = static_cast<float>(a1);
    s.elMin = static_cast<float>(b - h);
    s.elMax = static_cast<float>(b + h);
    s.nearest = static_cast<float>(std::max(0.0, r - radius));
    s.farthest = static_cast<float>(r + radius);
    return s;
}

bool SectorsOverlap(const PanoSector& o, const PanoSector& m, bool withDistance) {
    // An occluder whose nearest point lies beyond the model's farthest stands behind it and cannot
    // cover it.
    if (withDistance && o.nearest > m.farthest) return false;
    if (o.elMax < m.elMin || m.elMax < o.elMin) return false;
    double lo1[2], hi1[2], lo2[2], hi2[2];
    int n1 = Intervals(o, lo1, hi1), n2 = Intervals(m, lo2, hi2);
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j)
            if (lo1[i] <= hi2[j] && lo2[j] <= hi1[i]) return true;
    return false;
}
