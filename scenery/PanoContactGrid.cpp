#include "scenery/PanoContactGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "scenery/Pano.h"

namespace {

using Box = PanoContactGrid::Box;

// A point's radius beyond this (or not a number) makes the search try every polygon in reach.
constexpr double kMaxRadius = 10;
// A path whose box spans more cells than this does the same.
constexpr int kMaxQueryCells = 64;
// A polygon whose room spans more cells than this is tried by every search.
constexpr int kMaxPolygonCells = 256;
// The grid's sides, in cells at most.
constexpr int kMaxSide = 256;
// The plane coordinates the rooms are cut from; a room that reaches half of it counts as unbounded.
constexpr double kClipSide = 1e7;

struct Plane2 {
    double a, b, r; // a u + b v >= r
};

// A convex polygon in the plane; each cut adds at most a corner, so a few more than 4 + 8 do.
struct Flat {
    std::array<std::array<double, 2>, 32> at;
    int n = 0;
};

// The convex part of the plane square that every constraint keeps (Sutherland-Hodgman); false when none is
// left, or when rounding made more corners than a convex polygon can have.
bool Clip(const Plane2* planes, int count, Flat& poly) {
    poly.at[0] = {-kClipSide, -kClipSide}, poly.at[1] = {kClipSide, -kClipSide};
    poly.at[2] = {kClipSide, kClipSide}, poly.at[3] = {-kClipSide, kClipSide};
    poly.n = 4;
    Flat next;
    for (int k = 0; k < count; ++k) {
        const Plane2& p = planes[k];
        next.n = 0;
        for (int i = 0; i < poly.n; ++i) {
            const auto& s = poly.at[i];
            const auto& e = poly.at[(i + 1) % poly.n];
            const double fs = p.a * s[0] + p.b * s[1] - p.r, fe = p.a * e[0] + p.b * e[1] - p.r;
            if (next.n + 2 > static_cast<int>(next.at.size())) return false;
            if (fs >= 0) next.at[next.n++] = s;
            if ((fs >= 0) != (fe >= 0)) {
                const double t = fs / (fs - fe);
                next.at[next.n++] = {s[0] + t * (e[0] - s[0]), s[1] + t * (e[1] - s[1])};
            }
        }
        poly = next;
        if (poly.n == 0) return false;
    }
    return true;
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Where in x and z a point can lie whose test passes on the polygon: its crossing X lies at the point's
// radius from the plane and inside every edge by the edge's margin (the corner planes and the occluder mask
// only take more away). The room is cut in the plane from the edges loosened by what the float test may
// round, and by what the crossing's height over the plane moves an edge plane that is not quite upright;
// the search's box is widened by the radius. False when the room is unbounded, empty or not a number.
bool RoomOf(const ContactPolygon& c, Box& box) {
    if (c.count < 1 || c.count > 8 || !Finite(c.normal) || !std::isfinite(c.distance)) return false;
    const double nx = c.normal.x, ny = c.normal.y, nz = c.normal.z;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (std::fabs(len - 1) > 1e-3) return false;
    const double n[3] = {nx / len, ny / len, nz / len};
    // Two unit axes in the plane.
    const int least = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0
                      : std::fabs(n[1]) <= std::fabs(n[2])                                     ? 1
                                                                                               : 2;
    double axis[3] = {0, 0, 0};
    axis[least] = 1;
    double u[3] = {n[1] * axis[2] - n[2] * axis[1], n[2] * axis[0] - n[0] * axis[2],
                   n[0] * axis[1] - n[1] * axis[0]};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& x : u)
        x /= ul;
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    const double height = c.distance / len; // the plane's origin is height x n
    const double reach = 1.01 * kMaxRadius + 1;
    auto constraints = [&](double loose, Plane2* planes) {
        int count = 0;
        for (int k = 0; k < c.count; ++k) {
            const Vector3& e = c.edgeNormal[k];
            // An edge not a number lets no point pass; leaving it and the rest out only widens the room.
            if (!Finite(e) || !std::isfinite(c.edgeDistance[k]) || !std::isfinite(c.margin[k])) return count;
            const double a = e.x * u[0] + e.y * u[1] + e.z * u[2], b = e.x * v[0] + e.y * v[1] + e.z * v[2];
            const double h = e.x * n[0] + e.y * n[1] + e.z * n[2];
            if (a * a + b * b < 1e-6) continue; // (almost) no edge: it narrows nothing worth the rounding
            const double d = c.edgeDistance[k];
            planes[count++] = {
                a, b, d + c.margin[k] - height * h - std::fabs(h) * reach - loose * (1 + std::fabs(d))};
        }
        return count;
    };
    auto cut = [&](double loose, double& most, Box& out) {
        Plane2 planes[8];
        const int count = constraints(loose, planes);
        Flat room;
        if (count < 3 || !Clip(planes, count, room)) return false;
        most = std::fabs(height);
        out = {1e300, -1e300, 1e300, -1e300};
        for (int i = 0; i < room.n; ++i) {
            const auto& p = room.at[i];
            if (std::fabs(p[0]) > kClipSide / 2 || std::fabs(p[1]) > kClipSide / 2) return false;
            most = std::max({most, std::fabs(p[0]), std::fabs(p[1])});
            const double x = height * n[0] + p[0] * u[0] + p[1] * v[0];
            const double z = height * n[2] + p[0] * u[2] + p[1] * v[2];
            out.x0 = std::min(out.x0, x), out.x1 = std::max(out.x1, x);
            out.z0 = std::min(out.z0, z), out.z1 = std::max(out.z1, z);
        }
        return true;
    };
    // First the room as it stands, for the size of the coordinates the test rounds; then loosened by that.
    double most = 0, widest = 0;
    Box first;
    if (!cut(0, most, first) || most > 1e6) return false;
    if (!cut(1e-6 * (12 + 3 * most), widest, box) || widest > 2 * most + 1) return false;
    const double pad = 1e-3 + 1e-5 * widest;
    box.x0 -= pad, box.x1 += pad, box.z0 -= pad, box.z1 += pad;
    return true;
}

} // namespace

void PanoContactGrid::Clear() {
    nx = nz = 0;
    cells.clear();
    held.clear();
    everywhere.clear();
    found.clear();
    marks.clear();
    always.clear();
}

void PanoContactGrid::Build(const std::vector<ContactPolygon>& contacts) {
    Clear();
    const int count = static_cast<int>(contacts.size());
    std::vector<Box> rooms(contacts.size());
    std::vector<char> placed(contacts.size(), 0);
    std::vector<double> sizes;
    Box all{1e300, -1e300, 1e300, -1e300};
    for (int i = 0; i < count; ++i) {
        if (!RoomOf(contacts[i], rooms[i])) continue;
        placed[i] = 1;
        const Box& b = rooms[i];
        sizes.push_back(std::max(b.x1 - b.x0, b.z1 - b.z0));
        all = {std::min(all.x0, b.x0), std::max(all.x1, b.x1), std::min(all.z0, b.z0),
               std::max(all.z1, b.z1)};
    }
    found.reserve(contacts.size());
    marks.assign((contacts.size() + 63) / 64, 0);
    if (!sizes.empty()) Lay(rooms, sizes, all, placed);
    for (int i = 0; i < count; ++i)
        if (!placed[i]) everywhere.push_back(i);
    always.assign(marks.size(), 0);
    for (const int i : everywhere)
        always[i >> 6] |= std::uint64_t{1} << (i & 63);
}

// The cells over the placed polygons' rooms, and each cell's polygons; a polygon that would take too many
// cells is placed nowhere after all.
void PanoContactGrid::Lay(const std::vector<Box>& rooms, std::vector<double>& sizes, const Box& all,
                          std::vector<char>& placed) {
    // Cells half as wide as a middling polygon's room, so that a point's cell holds few more polygons than
    // reach over it.
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    cell = std::max(
        {sizes[sizes.size() / 2] / 2, (all.x1 - all.x0) / kMaxSide, (all.z1 - all.z0) / kMaxSide, 1e-3});
    x0 = all.x0, z0 = all.z0;
    nx = static_cast<int>((all.x1 - x0) / cell) + 1; // at most kMaxSide + 1
    nz = static_cast<int>((all.z1 - z0) / cell) + 1;
    auto span = [&](double lo, double hi, double origin, int side, int& from, int& to) {
        from = std::clamp(static_cast<int>(std::floor((lo - origin) / cell)), 0, side - 1);
        to = std::clamp(static_cast<int>(std::floor((hi - origin) / cell)), 0, side - 1);
    };
    // Count, then fill: each cell's polygons in order.
    std::vector<int> fill(static_cast<std::size_t>(nx) * nz + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            if (!placed[i]) continue;
            int ix0, ix1, iz0, iz1;
            span(rooms[i].x0, rooms[i].x1, x0, nx, ix0, ix1);
            span(rooms[i].z0, rooms[i].z1, z0, nz, iz0, iz1);
            if ((ix1 - ix0 + 1) * (iz1 - iz0 + 1) > kMaxPolygonCells) {
                placed[i] = 0;
                continue;
            }
            for (int iz = iz0; iz <= iz1; ++iz)
                for (int ix = ix0; ix <= ix1; ++ix) {
                    const int at = iz * nx + ix;
                    if (pass == 0)
                        ++fill[at + 1];
                    else
                        held[fill[at]++] = static_cast<int>(i);
                }
        }
        if (pass == 0) {
            for (std::size_t k = 1; k < fill.size(); ++k)
                fill[k] += fill[k - 1];
            cells = fill;
            held.assign(static_cast<std::size_t>(fill.back()), -1);
        }
    }
}

const std::vector<int>* PanoContactGrid::Near(const Vector3& p0, const Vector3& p1, float radius) {
    if (cells.empty() && everywhere.empty()) return nullptr;
    if (!(std::fabs(radius) <= kMaxRadius) || !Finite(p0) || !Finite(p1)) return nullptr;
    const double most = std::max({std::fabs(p0.x), std::fabs(p0.z), std::fabs(p1.x), std::fabs(p1.z),
                                  std::fabs(p0.y), std::fabs(p1.y)});
    // The crossing lies on the path (give or take its rounding); the room was cut where the crossing stood
    // on the plane, the point's radius off it.
    const double wide = 1.01 * std::fabs(radius) + 1e-3 + 1e-5 * most;
    // The polygons of the cells around the path, with those every search takes, marked by their bits and
    // read out in order.
    std::copy(always.begin(), always.end(), marks.begin());
    if (!cells.empty()) {
        const double lx = std::min(p0.x, p1.x) - wide, hx = std::max(p0.x, p1.x) + wide;
        const double lz = std::min(p0.z, p1.z) - wide, hz = std::max(p0.z, p1.z) + wide;
        const double fx0 = std::floor((lx - x0) / cell), fx1 = std::floor((hx - x0) / cell);
        const double fz0 = std::floor((lz - z0) / cell), fz1 = std::floor((hz - z0) / cell);
        if (fx1 >= 0 && fx0 < nx && fz1 >= 0 && fz0 < nz) {
            const int ix0 = static_cast<int>(std::max(fx0, 0.0)),
                      ix1 = static_cast<int>(std::min(fx1, nx - 1.0));
            const int iz0 = static_cast<int>(std::max(fz0, 0.0)),
                      iz1 = static_cast<int>(std::min(fz1, nz - 1.0));
            if ((ix1 - ix0 + 1) * (iz1 - iz0 + 1) > kMaxQueryCells) return nullptr;
            for (int iz = iz0; iz <= iz1; ++iz)
                for (int ix = ix0; ix <= ix1; ++ix) {
                    const int at = iz * nx + ix;
                    for (int k = cells[at]; k < cells[at + 1]; ++k)
                        marks[held[k] >> 6] |= std::uint64_t{1} << (held[k] & 63);
                }
        }
    }
    found.clear();
    for (std::size_t w = 0; w < marks.size(); ++w)
        for (std::uint64_t bits = marks[w]; bits; bits &= bits - 1)
            found.push_back(static_cast<int>(64 * w) + std::countr_zero(bits));
    return &found;
}
