// The shipped panorama scenery "Modellflugplatz": a mown model airfield with an asphalt strip, a club hut
// behind the strip, hedges and trees around the field, fields, woods and hills on the horizon under a sky
// with fair-weather clouds. The photo is rendered by inverting the direction-to-pixel mapping (column ->
// azimuth, row -> elevation) and casting each pixel's ray from the camera at 1.7 m into that landscape, so
// the contact polygons of the .wlp and the picture agree. The hut stands in front of what flies behind
// it: it is the scenery's occluder, its overlay bitmap marks its pixels.
// Usage: talver_panorama <share dir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Paths.h"
#include "platform/image/Image.h"
#include "scenery/PanoFile.h"

namespace {

constexpr double kGenPi = 3.14159265358979;
constexpr float kCamera = 1.7f;   // eye height of a standing pilot, m
constexpr float kHalfField = 300; // half side of the flyable ground square, m
// The asphalt strip: 120 m x 12 m along x, 8 m in front of the pilot (a typical model airfield strip).
constexpr float kRunwayX = 60, kRunwayZ0 = 8, kRunwayZ1 = 20;
// The club hut: a 6 m x 4 m wooden shed with a gable roof (eaves 2.5 m, ridge 3.4 m), behind the strip to
// the pilot's right (negative x is to the right of a pilot looking along +z).
constexpr float kHutX0 = -14, kHutX1 = -8, kHutZ0 = 24, kHutZ1 = 28, kHutEaves = 2.5f, kHutRidge = 3.4f;
// The sun of a summer afternoon behind the pilot's left shoulder: azimuth and elevation as the image record
// keeps them (radians).
constexpr float kSunAzimuth = 5.17f, kSunElevation = 0.6f;

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(double s, Vec a) {
    return {s * a.x, s * a.y, s * a.z};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Unit(Vec a) {
    double l = std::sqrt(Dot(a, a));
    return l > 0 ? (1 / l) * a : a;
}

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}

float Hash(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
// Smooth value noise and its sum over octaves, 0..1.
float Noise(double x, double y) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
    const double a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
    return static_cast<float>(a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty);
}
float Fbm(double x, double y, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x, y);
        norm += amp;
        x = x * 2.03 + 17.1, y = y * 2.03 + 5.3;
        amp *= 0.5f;
    }
    return sum / norm;
}

// The direction toward the sun in scenery axes, as the panorama's load derives it from the image record
// (its light position with x negated).
Vec SunToward() {
    const double a = kSunAzimuth - kGenPi / 2, e = kSunElevation;
    return Unit({-std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)});
}

// A flat convex polygon of the landscape (the hut's faces), in scenery axes.
struct Face {
    std::vector<Vec> corners;
    Vec normal; // outward
    Rgb colour;
    bool roof = false;
};

std::vector<Face> HutFaces() {
    const double x0 = kHutX0, x1 = kHutX1, z0 = kHutZ0, z1 = kHutZ1, e = kHutEaves, r = kHutRidge;
    const double zm = (z0 + z1) / 2;
    const Rgb wood{0.55f, 0.36f, 0.22f}, roof{0.42f, 0.16f, 0.13f};
    std::vector<Face> f = {
        {{{x0, 0, z0}, {x1, 0, z0}, {x1, e, z0}, {x0, e, z0}}, {}, wood}, // front, toward the pilot
        {{{x0, 0, z1}, {x1, 0, z1}, {x1, e, z1}, {x0, e, z1}}, {}, wood}, // back
        {{{x0, 0, z0}, {x0, 0, z1}, {x0, e, z1}, {x0, r, zm}, {x0, e, z0}}, {}, wood}, // gable
        {{{x1, 0, z0}, {x1, 0, z1}, {x1, e, z1}, {x1, r, zm}, {x1, e, z0}}, {}, wood}, // gable
        {{{x0, e, z0}, {x1, e, z0}, {x1, r, zm}, {x0, r, zm}}, {}, roof, true},
        {{{x0, e, z1}, {x1, e, z1}, {x1, r, zm}, {x0, r, zm}}, {}, roof, true},
    };
    const Vec centre{(x0 + x1) / 2, e / 2, zm};
    for (Face& face : f) {
        Vec n = Unit(Cross(face.corners[1] - face.corners[0], face.corners[2] - face.corners[1]));
        if (Dot(n, face.corners[0] - centre) < 0) n = -1 * n;
        face.normal = n;
    }
    return f;
}

// Where a ray from `o` along `d` meets a face (distance along the ray), or a negative value.
double HitFace(const Face& f, Vec o, Vec d) {
    const double dn = Dot(d, f.normal);
    if (std::fabs(dn) < 1e-9) return -1;
    const double t = Dot(f.corners[0] - o, f.normal) / dn;
    if (t <= 1e-6) return -1;
    const Vec p = o + t * d;
    const std::size_t n = f.corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vec edge = f.corners[(k + 1) % n] - f.corners[k];
        // Inside when p lies on the inner side of every edge (corners run either way round).
        const double s = Dot(Cross(edge, p - f.corners[k]), f.normal);
        const double s0 = Dot(Cross(edge, f.corners[(k + 2) % n] - f.corners[k]), f.normal);
        if (s * s0 < 0) return -1;
    }
    return t;
}

// Trees: a crown (a sphere of leaves) on a trunk; hedges along the field's sides are rows of them.
struct Tree {
    Vec crown;
    double radius;
    float tone;
};

std::vector<Tree> Trees() {
    std::vector<Tree> t;
    // Hedges and tree rows along the field's far side and its left and right (70 to 140 m out).
    for (int i = 0; i < 46; ++i) {
        double x = -230 + i * 10 + (Hash(i, 1) - 0.5) * 6, z = 140 + (Hash(i, 2) - 0.5) * 10;
        double r = 3 + Hash(i, 3) * 3;
        t.push_back({{x, r + 1.5, z}, r, Hash(i, 4)});
    }
    for (int side : {-1, 1})
        for (int i = 0; i < 20; ++i) {
            double z = -60 + i * 10 + (Hash(i, 5 + side) - 0.5) * 6, x = side * (95 + (Hash(i, 9) - 0.5) * 8);
            double r = 2.5 + Hash(i, 11 + side) * 2.5;
            t.push_back({{x, r + 1.2, z}, r, Hash(i, 13 + side)});
        }
    // Two solitary trees behind the hut and one on the left.
    t.push_back({{-19, 6.5, 36}, 4.5, 0.3f});
    t.push_back({{-5, 5.0, 45}, 3.5, 0.7f});
    t.push_back({{34, 5.5, 30}, 4.0, 0.5f});
    return t;
}

// The lobes of a crown: its middle and six around it, placed by the tree's own hash.
std::array<Vec, 7> Lobes(const Tree& tr) {
    std::array<Vec, 7> l;
    l[0] = tr.crown;
    for (int k = 1; k < 7; ++k) {
        const double a = k * 1.047 + tr.tone * 6.28,
                     up = (k % 2 ? 0.35 : -0.1) + 0.2 * Hash(k, static_cast<int>(tr.tone * 1000));
        l[k] = tr.crown + (tr.radius * 0.5) * Vec{std::cos(a), up, std::sin(a)};
    }
    return l;
}

double HitSphere(Vec c, double r, Vec o, Vec d) {
    const Vec oc = o - c;
    const double b = Dot(oc, d), cc = Dot(oc, oc) - r * r, disc = b * b - cc;
    if (disc < 0) return -1;
    const double t = -b - std::sqrt(disc);
    return t > 1e-6 ? t : -1;
}

class Landscape {
  public:
    Landscape() : sun_(SunToward()), hut_(HutFaces()), trees_(Trees()) {}

    // What a photo column can see: the trees and whether the hut lie in its azimuth.
    struct Column {
        std::vector<int> trees;
        bool hut = false;
    };
    Column Candidates(double azimuth) const {
        Column c;
        auto within = [&](Vec p, double radius) {
            const double dist = std::hypot(p.x, p.z);
            const double half = dist > radius ? std::asin(radius / dist) + 0.002 : kGenPi;
            double diff = std::fabs(std::remainder(std::atan2(p.z, p.x) - azimuth, 2 * kGenPi));
            return diff <= half;
        };
        for (int i = 0; i < static_cast<int>(trees_.size()); ++i)
            if (within(trees_[i].crown, trees_[i].radius * 1.05)) c.trees.push_back(i);
        c.hut = within({(kHutX0 + kHutX1) / 2, 0, (kHutZ0 + kHutZ1) / 2}, 4.0);
        return c;
    }

    // Colour seen along direction d from the camera; `hut` tells whether the hut is what is seen.
    Rgb Shade(Vec d, const Column& column, bool* hut) const {
        const Vec eye{0, kCamera, 0};
        *hut = false;
        double best = 1e30;
        const Face* face = nullptr;
        if (column.hut)
            for (const Face& f : hut_) {
                double t = HitFace(f, eye, d);
                if (t > 0 && t < best) best = t, face = &f;
            }
        const Tree* tree = nullptr;
        for (int i : column.trees) {
            const Tree& tr = trees_[i];
            // A crown is a cluster of leafy lobes around its middle.
            double t = -1;
            for (const Vec& lobe : Lobes(tr)) {
                const double tl = HitSphere(lobe, tr.radius * (lobe.y == tr.crown.y ? 0.72 : 0.46), eye, d);
                if (tl > 0 && (t < 0 || tl < t)) t = tl;
            }
            if (t > 0 && t < best) best = t, tree = &tr, face = nullptr;
        }
        if (face) {
            *hut = true;
            return ShadeFace(*face, eye + best * d);
        }
        if (tree) return ShadeTree(*tree, eye + best * d, best);
        // Trunks below the crowns, thin dark posts.
        const double horizontal = std::sqrt(d.x * d.x + d.z * d.z);
        for (int i : column.trees) {
            const Tree& tr = trees_[i];
            if (horizontal < 1e-6) break;
            const Vec c{tr.crown.x, 0, tr.crown.z};
            const double t = Dot(c - eye, {d.x / horizontal, 0, d.z / horizontal}) / horizontal;
            if (t <= 0 || t >= best) continue;
            const Vec p = eye + t * d;
            if (std::hypot(p.x - c.x, p.z - c.z) < tr.radius * 0.12 && p.y > 0 &&
                p.y < tr.crown.y - tr.radius * 0.5)
                return Haze(Rgb{0.24f, 0.19f, 0.14f}, t);
        }
        if (d.y < 0) {
            const double t = kCamera / -d.y;
            const Vec p = eye + t * d;
            return Haze(Scale(Ground(p.x, p.z), InShadow(p) ? 0.62f : 1.0f), t);
        }
        return Sky(d);
    }

    // The hut's corners as the .wlp needs them.
    const std::vector<Face>& Hut() const { return hut_; }

  private:
    bool InShadow(Vec p) const {
        // Only what stands near enough can shade a point: shadows here are at most 1.5 times as long as
        // what casts them is high.
        if (p.x > kHutX0 - 6 && p.x < kHutX1 + 6 && p.z > kHutZ0 - 6 && p.z < kHutZ1 + 6)
            for (const Face& f : hut_)
                if (HitFace(f, p, sun_) > 0) return true;
        for (const Tree& tr : trees_)
            if (std::hypot(p.x - tr.crown.x, p.z - tr.crown.z) < tr.crown.y * 1.6 + tr.radius &&
                HitSphere(tr.crown, tr.radius * 0.9, p, sun_) > 0)
                return true;
        return false;
    }
    Rgb Lit(Rgb base, Vec n, Vec p) const {
        const float sun = InShadow(p + 0.01 * n) ? 0 : static_cast<float>(std::max(0.0, Dot(n, sun_)));
        const float light = 0.45f + 0.75f * sun;
        return Scale(base, light);
    }
    Rgb ShadeFace(const Face& f, Vec p) const {
        Rgb c = f.colour;
        if (f.roof) {
            // Roof tiles: courses along the ridge.
            double along = (p.y - kHutEaves) * 6;
            if (along - std::floor(along) < 0.12) c = Scale(c, 0.75f);
        } else {
            // Vertical boards, a door in the front and a window in each gable.
            double across = std::fabs(f.normal.z) > 0.5 ? p.x : p.z;
            if ((across * 5) - std::floor(across * 5) < 0.08) c = Scale(c, 0.7f);
            if (f.normal.z < -0.5 && p.x > -12.2 && p.x < -11.1 && p.y < 2.0) c = {0.33f, 0.2f, 0.12f};
            if (std::fabs(f.normal.x) > 0.5 && std::fabs(p.z - 26) < 0.6 && p.y > 1.1 && p.y < 1.9)
                c = {0.16f, 0.2f, 0.26f};
        }
        return Haze(Lit(c, f.normal, p), std::sqrt(Dot(p - Vec{0, kCamera, 0}, p - Vec{0, kCamera, 0})));
    }
    Rgb ShadeTree(const Tree& tr, Vec p, double distance) const {
        const Vec n = Unit(p - tr.crown);
        const float leaves = Fbm(p.x * 1.3, p.y * 1.3 + p.z * 0.7, 3);
        Rgb c = Mix({0.13f, 0.25f, 0.09f}, {0.25f, 0.36f, 0.13f}, tr.tone * 0.6f + leaves * 0.4f);
        const float sun = static_cast<float>(std::max(0.0, Dot(n, sun_)));
        c = Scale(c, 0.55f + 0.7f * sun * (0.6f + 0.4f * leaves));
        return Haze(c, distance);
    }
    // Colour of the ground at (x, z), metres.
    Rgb Ground(double x, double z) const {
        if (std::fabs(x) <= kRunwayX && z >= kRunwayZ0 && z <= kRunwayZ1) {
            const bool mark =
                std::fabs(z - (kRunwayZ0 + kRunwayZ1) / 2) < 0.15 && std::fmod(std::fabs(x), 6.0) < 3;
            const bool edge = std::fabs(z - kRunwayZ0) < 0.15 || std::fabs(z - kRunwayZ1) < 0.15;
            if (mark || edge) return {0.86f, 0.86f, 0.84f};
            const float grain = Noise(x * 3, z * 3) * 0.05f + Fbm(x * 0.1, z * 0.1, 3) * 0.06f;
            return {0.30f + grain, 0.30f + grain, 0.31f + grain};
        }
        if (std::fabs(x) <= kHalfField && std::fabs(z) <= kHalfField) {
            // Mown grass in stripes across the field, worn light in front of the pilot.
            const bool stripe = static_cast<int>(std::floor((z + 3.5) / 7 + 1000)) % 2 == 0;
            const float tuft = Noise(x * 4, z * 4) * 0.04f + Fbm(x * 0.05, z * 0.05, 4) * 0.10f;
            Rgb c = stripe ? Rgb{0.29f, 0.50f, 0.19f} : Rgb{0.25f, 0.44f, 0.16f};
            c = {c.r + tuft - 0.05f, c.g + tuft - 0.05f, c.b + tuft * 0.5f - 0.02f};
            const double worn = std::exp(-(x * x + (z - 3) * (z - 3)) / 18);
            return Mix(c, {0.45f, 0.48f, 0.28f}, static_cast<float>(worn * 0.5));
        }
        // Fields beyond: patches of crops, meadow and ploughed land with furrows.
        const int px = static_cast<int>(std::floor(x / 140)), pz = static_cast<int>(std::floor(z / 100));
        const float k = Hash(px, pz), n = Fbm(x * 0.02, z * 0.02, 3) * 0.08f;
        if (k < 0.3f) return {0.68f + n, 0.60f + n, 0.32f};
        if (k < 0.45f) return {0.42f + n, 0.32f + n, 0.22f};
        if (k < 0.75f) return {0.30f + n, 0.48f + n, 0.20f};
        return {0.38f + n, 0.45f + n, 0.24f};
    }
    // Air between the camera and what it sees at `distance` metres.
    static Rgb Haze(Rgb c, double distance) {
        const float haze = static_cast<float>(1 - std::exp(-distance / 2200));
        return Mix(c, {0.72f, 0.78f, 0.86f}, haze);
    }
    Rgb Sky(Vec d) const {
        const double horizontal = std::sqrt(d.x * d.x + d.z * d.z);
        const double e = std::atan2(d.y, horizontal), a = std::atan2(d.z, d.x);
        // Hills and woods on the horizon, a few tenths of a degree to two degrees high.
        const double hill = 0.010 + 0.007 * std::sin(3 * a + 0.4) + 0.005 * std::sin(7 * a + 1.3) +
                            0.003 * std::sin(17 * a) + 0.002 * Fbm(a * 20 + 40, 0.5, 3);
        const double wood = hill + 0.0035 * Fbm(a * 90 + 3, 1.5, 4) * (0.6 + 0.4 * std::sin(5 * a + 2));
        if (e < hill) return Mix({0.36f, 0.46f, 0.40f}, {0.64f, 0.71f, 0.79f}, 0.55f);
        if (e < wood) return Mix({0.20f, 0.30f, 0.22f}, {0.64f, 0.71f, 0.79f}, 0.45f);
        // Blue overhead, pale at the horizon, brighter toward the sun.
        const float up = static_cast<float>(std::min(1.0, std::max(0.0, e) * 1.4));
        Rgb c = Mix({0.74f, 0.82f, 0.92f}, {0.28f, 0.47f, 0.82f}, std::sqrt(up));
        const float glow = static_cast<float>(std::pow(std::max(0.0, Dot(d, sun_)), 8));
        c = Mix(c, {0.97f, 0.96f, 0.90f}, glow * 0.6f);
        // Fair-weather cumulus on a layer 1500 m up, thinning toward the horizon.
        if (d.y > 0.015) {
            const double t = 1500 / d.y;
            const double cx = d.x * t / 900, cz = d.z * t / 900;
            float cloud = Fbm(cx + 11.3, cz - 4.1, 5);
            cloud = std::clamp((cloud - 0.52f) * 4.0f, 0.0f, 1.0f);
            const float shade = Fbm(cx * 2 + 3, cz * 2 + 9, 3);
            const Rgb white = Mix({0.98f, 0.98f, 0.97f}, {0.72f, 0.75f, 0.80f}, shade * 0.7f);
            c = Mix(c, white, cloud * static_cast<float>(std::min(1.0, (d.y - 0.015) * 8)));
        }
        return c;
    }

    Vec sun_;
    std::vector<Face> hut_;
    std::vector<Tree> trees_;
};

SceneryPolygon Polygon(const std::vector<int>& corners, int surface, int type, int flags) {
    SceneryPolygon p;
    p.count = static_cast<int>(corners.size());
    for (int k = 0; k < p.count; ++k)
        p.corners[k] = corners[k];
    p.surface = surface;
    p.type = type;
    p.flags = flags;
    return p;
}

// The direction of a photo pixel's centre in scenery axes: the inverse of the direction-to-pixel mapping
// (column -> azimuth after the heading offset and the added pi, row -> elevation). The mapping takes
// engine axes (x mirrored): (-cos a cos e, sin e, sin a cos e) there is (cos a cos e, sin e, sin a cos e)
// in the scenery's axes.
Vec PixelDirection(double column, double row, double fovRad, double headingDeg) {
    const double a = column / kPanoImageWidth * 2 * kGenPi - headingDeg * kGenPi / 180 - kGenPi;
    const double e = kGenPi / 2 - row * fovRad / kPanoImageHeight;
    return {std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)};
}
// And the photo pixel of a scenery-axis direction.
void DirectionPixel(Vec d, double fovRad, double headingDeg, double& column, double& row) {
    const double len = std::sqrt(Dot(d, d));
    const double e = std::asin(std::clamp(d.y / len, -1.0, 1.0));
    double a = std::atan2(d.z, d.x) + headingDeg * kGenPi / 180 + kGenPi;
    a = std::fmod(a, 2 * kGenPi);
    if (a < 0) a += 2 * kGenPi;
    column = a / (2 * kGenPi) * kPanoImageWidth;
    row = (kGenPi / 2 - e) * kPanoImageHeight / fovRad;
}

WlpFile Scenery(const Landscape& land, const PanoOccluderRecord& hutRegion) {
    WlpFile f;
    f.sceneryName = "Modellflugplatz";
    PanoImage im;
    im.name = "Modellflugplatz.bmp";
    im.record.cameraHeight = kCamera;
    im.record.fov = 135;
    im.record.rowStep = 2;
    im.record.headingOffset = 0;
    im.record.sunAzimuth = kSunAzimuth;
    im.record.sunElevation = kSunElevation;
    im.record.beaufort = 2;
    im.record.windDirection = 270;
    f.images.push_back(im);
    const float h = kHalfField;
    f.vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    // The ground: its file normal points up.
    f.polygons.push_back(Polygon({0, 1, 2, 3}, 0, 0, 1));
    // The hut: its faces are occluder 0's polygons, receive the shadow and are walls and a roof the model
    // can touch (surface 1). Corners run so that each file normal points out of the hut.
    for (const Face& face : land.Hut()) {
        std::vector<int> corners;
        for (const Vec& c : face.corners) {
            corners.push_back(static_cast<int>(f.vertices.size()));
            f.vertices.push_back({static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)});
        }
        const Vec fileNormal =
            Unit(Cross(face.corners[2] - face.corners[1], face.corners[1] - face.corners[0]));
        if (Dot(fileNormal, face.normal) < 0) std::reverse(corners.begin(), corners.end());
        f.polygons.push_back(Polygon(corners, 1, 2, 1));
    }
    // Lighting of a clear afternoon: warm sun, blue-grey ambient, soft shadow, no fog.
    PanoLighting& l = f.lighting;
    l.sun[0] = 1.0f, l.sun[1] = 0.96f, l.sun[2] = 0.88f;
    l.ambient[0] = 0.45f, l.ambient[1] = 0.47f, l.ambient[2] = 0.52f;
    l.shadow[0] = 0.1f, l.shadow[1] = 0.12f, l.shadow[2] = 0.1f, l.shadow[3] = 0.5f;
    // Mown grass: the contact values of the 3D world's default surface (bumps, friction, stiffness).
    PanoSurface grass;
    const float values[13] = {0.5f,     0.001f, 0.5f,   0.001f, 0.0f,  1.0f, 20000.0f,
                              80000.0f, 0.05f,  100.0f, 0,      0.02f, 1.0f};
    for (int i = 0; i < 13; ++i)
        grass.SetFloat(i, values[i]);
    // The hut's boards: as hard as the grass, without bumps or grass height.
    PanoSurface boards = grass;
    boards.SetFloat(1, 0), boards.SetFloat(3, 0), boards.SetFloat(11, 0);
    f.surfaces = {grass, boards};
    auto start = [&](int kind, int heading10, Vector3 p, float heading) {
        StartPosition s;
        s.kind = kind, s.heading10 = heading10, s.position = p, s.heading = heading;
        f.starts.push_back(s);
    };
    start(1, 9, {-45, 0, 14}, 90);
    start(1, 27, {45, 0, 14}, 270);
    start(3, 0, {0, 0, 5}, 0);
    start(5, 0, {12, 0, 6}, 0);
    // The hut's photo region and its overlay, pixel for pixel from the overlay's top left corner.
    f.occluders.push_back(hutRegion);
    f.overlayCount = 1;
    return f;
}

// The panorama pixels the hut covers, with a margin of two pixels.
PanoOccluderRecord HutRegion(const Landscape& land, double fov) {
    double c0 = 1e9, c1 = -1e9, r0 = 1e9, r1 = -1e9;
    for (const Face& face : land.Hut())
        for (const Vec& c : face.corners) {
            double col = 0, row = 0;
            DirectionPixel(c - Vec{0, kCamera, 0}, fov, 0, col, row);
            c0 = std::min(c0, col), c1 = std::max(c1, col), r0 = std::min(r0, row), r1 = std::max(r1, row);
        }
    PanoOccluderRecord o;
    o.region[0] = static_cast<int>(std::floor(c0)) - 2;
    o.region[1] = static_cast<int>(std::floor(r0)) - 2;
    o.region[2] = static_cast<int>(std::ceil(c1)) + 2 - o.region[0];
    o.region[3] = static_cast<int>(std::ceil(r1)) + 2 - o.region[1];
    o.overlay[0] = 0, o.overlay[1] = 0, o.overlay[2] = o.region[2], o.overlay[3] = o.region[3];
    o.overlayIndex = 0;
    o.mode = 0;
    return o;
}

std::uint8_t Byte(float v, float dither) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255 + dither), 0L, 255L));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: talver_panorama <share dir>\n");
        return 2;
    }
    std::filesystem::path dir = std::filesystem::path(argv[1]) / "UMWELT" / "Wlp" / "Modellflugplatz";
    std::filesystem::create_directories(dir);
    const Landscape land;
    const double fov = 135 * kGenPi / 180;
    const PanoOccluderRecord hut = HutRegion(land, fov);
    const WlpFile f = Scenery(land, hut);
    const int W = kPanoImageWidth, H = kPanoImageHeight;
    platform::Image im;
    im.width = W;
    im.height = H;
    im.bgra.resize(static_cast<std::size_t>(W) * H * 4);
    // The overlay: 2048 x 2048, the hut's region from its top left corner, 255 where the hut is seen.
    constexpr int kOverlay = 2048;
    platform::Image overlay;
    overlay.width = overlay.height = kOverlay;
    overlay.bgra.assign(static_cast<std::size_t>(kOverlay) * kOverlay * 4, 0);
    overlay.indices.assign(static_cast<std::size_t>(kOverlay) * kOverlay, 0);
    for (int i = 0; i < 256; ++i)
        overlay.palette.push_back(static_cast<std::uint32_t>(i) * 0x010101u);

    // Rows are independent: split them across the machine's threads (deterministic either way).
    std::vector<Landscape::Column> columns(W);
    for (int c = 0; c < W; ++c) {
        const Vec d = PixelDirection(c + 0.5, H / 2.0, fov, 0);
        columns[c] = land.Candidates(std::atan2(d.z, d.x));
    }
    auto rows = [&](int first, int step) {
        for (int r = first; r < H; r += step)
            for (int c = 0; c < W; ++c) {
                const bool inHut = c >= hut.region[0] && c < hut.region[0] + hut.region[2] &&
                                   r >= hut.region[1] && r < hut.region[1] + hut.region[3];
                // Four samples where the hut's edges are, so that the photo and the overlay agree smoothly.
                const int n = inHut ? 2 : 1;
                Rgb sum{0, 0, 0};
                int covered = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) {
                        bool isHut = false;
                        const Vec d = PixelDirection(c + (sx + 0.5) / n, r + (sy + 0.5) / n, fov, 0);
                        const Rgb s = land.Shade(d, columns[c], &isHut);
                        sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b};
                        covered += isHut;
                    }
                sum = Scale(sum, 1.0f / (n * n));
                // A little dither keeps the sky's gradient free of bands after the JPEG.
                const float dither = Hash(c, r + 7919) - 0.5f;
                std::uint8_t* p = im.Pixel(c, r);
                p[0] = Byte(sum.b, dither), p[1] = Byte(sum.g, dither), p[2] = Byte(sum.r, dither),
                p[3] = 255;
                if (inHut && covered > 0) {
                    const int ox = c - hut.region[0], oy = r - hut.region[1];
                    if (ox < kOverlay && oy < kOverlay)
                        overlay.indices[static_cast<std::size_t>(oy) * kOverlay + ox] =
                            static_cast<std::uint8_t>(covered * 255 / (n * n));
                }
            }
    };
    const int threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(rows, t, threads);
    for (std::thread& t : pool)
        t.join();

    std::vector<std::uint8_t> jpeg, bmp;
    std::string error;
    if (!platform::EncodeJpeg(im, 90, jpeg, &error) || !platform::EncodeBmp(overlay, 8, bmp, &error)) {
        std::fprintf(stderr, "talver_panorama: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> wlp = WriteWlp(f);
    if (!platform::WriteFileAtomic((dir / "modellflugplatz.jpg").string(), jpeg, &error) ||
        !platform::WriteFileAtomic((dir / "MODELLFLUGPLATZ_1a.bmp").string(), bmp, &error) ||
        !platform::WriteFileAtomic((dir / "Modellflugplatz.wlp").string(), wlp, &error)) {
        std::fprintf(stderr, "talver_panorama: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
