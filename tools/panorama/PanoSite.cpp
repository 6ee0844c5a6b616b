#include "PanoSite.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "PanoPhoto.h"
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "flight/ParamTable.h"
#include "flight/Terrain.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/base/Rand.h"
#include "platform/image/Image.h"
#include "scenery/PanoFile.h"
#include "scenery/SceneryValues.h"
#include "scenery/SkyFile.h"
#include "scenery/Trees.h"
#include "scenery/WorldBuilder.h"

namespace pano {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kEyeHeight = 1.7; // a standing pilot's eye, as the 3D world's camera height
constexpr int kOverlaySide = 2048;
// The world's trees this near the pilot stand in front of what flies behind them (and stop it); farther
// ones are a few pixels in the photo.
constexpr double kNearTreeReach = 170;
// The soft shadow's shading values: base softness, blur per metre of height above the ground, fade per
// metre away from the model.
constexpr float kShadowSoftness = 0.3f, kShadowBlurPerMetre = 0.02f, kShadowFadePerMetre = 0.02f;

// Ground surfaces of the scenery file: the contact values of the 3D world's ground (its default ground and
// the faces of UMWELT\WELT-01.WLT): bump frequency and amplitude (rolling, then speed-dependent), friction
// addend and factor, stiffness, second-stage stiffness, first-stage limit, damping; then the surface height
// offset, the largest bump height and the friction of models without wheels.
enum Surface { kTallGrass, kAsphalt, kConcrete, kMown, kBoards, kWood, kSurfaceCount };

PanoSurface MakeSurface(std::initializer_list<float> values) {
    PanoSurface s;
    int i = 0;
    for (float v : values)
        s.SetFloat(i++, v);
    return s;
}

std::vector<PanoSurface> Surfaces() {
    std::vector<PanoSurface> s(kSurfaceCount);
    s[kTallGrass] = MakeSurface({0.5f, 0.001f, 0.5f, 0.001f, 0, 1, 20000, 80000, 0.05f, 100, 0, 0.02f, 1});
    s[kAsphalt] =
        MakeSurface({0.3f, 0.0005f, 0.5f, 0.0005f, 0, 1.1f, 60000, 200000, 0.02f, 150, 0, 0.01f, 1.1f});
    s[kConcrete] = s[kAsphalt];
    s[kMown] = MakeSurface({0.4f, 0.001f, 0.5f, 0.001f, 0, 1, 30000, 100000, 0.03f, 120, 0, 0.02f, 1});
    // Boards and planks: as hard as the asphalt, without bumps.
    s[kBoards] = MakeSurface({0.3f, 0, 0.5f, 0, 0, 1, 60000, 200000, 0.02f, 150, 0, 0, 1});
    s[kWood] = s[kBoards];
    return s;
}

Surface SurfaceOf(Material m) {
    return m == Material::Table ? kWood : kBoards;
}

// The scenery file being made: vertices shared by position, polygons oriented by the file's rule.
class SceneryBuilder {
  public:
    explicit SceneryBuilder(V3 origin) : origin_(origin) {}
    WlpFile file;

    // The index of a world-axis point (scenery axes: relative to the pilot's ground point).
    int Vertex(V3 p) {
        const V3 s = p - origin_;
        const auto key =
            std::make_tuple(std::lround(s.x * 1000), std::lround(s.y * 1000), std::lround(s.z * 1000));
        auto it = index_.find(key);
        if (it != index_.end()) return it->second;
        const int i = static_cast<int>(file.vertices.size());
        file.vertices.push_back({static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.z)});
        index_[key] = i;
        return i;
    }
    // A polygon whose normal, as the file computes it (normalize(edge1 x edge0)), points along `toward`.
    void Polygon(const std::vector<V3>& corners, V3 toward, int surface, int type, int flags) {
        std::vector<int> idx;
        for (const V3& c : corners)
            idx.push_back(Vertex(c));
        auto at = [&](int k) {
            const Vector3& v = file.vertices[idx[k]];
            return V3{v.x, v.y, v.z};
        };
        const V3 e0 = Unit(at(1) - at(0)), e1 = Unit(at(2) - at(1));
        if (Dot(Cross(e1, e0), toward) < 0) std::reverse(idx.begin(), idx.end());
        SceneryPolygon p;
        p.count = static_cast<int>(idx.size());
        for (int k = 0; k < p.count; ++k)
            p.corners[k] = idx[k];
        p.surface = surface, p.type = type, p.flags = flags;
        file.polygons.push_back(p);
    }

  private:
    V3 origin_;
    std::map<std::tuple<long, long, long>, int> index_;
};

V3 World(const Vector3& engine) {
    return {-engine.x, engine.y, engine.z};
}

// Triangles of a simple polygon in the x-z plane (ear clipping).
std::vector<std::array<V3, 3>> EarClip(std::vector<V3> p) {
    std::vector<std::array<V3, 3>> out;
    auto cross = [](const V3& a, const V3& b, const V3& c) {
        return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    };
    double area = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        area += p[i].x * p[(i + 1) % p.size()].z - p[(i + 1) % p.size()].x * p[i].z;
    const double sense = area > 0 ? 1 : -1;
    while (p.size() > 3) {
        const std::size_t n = p.size();
        bool cut = false;
        for (std::size_t i = 0; i < n && !cut; ++i) {
            const V3 &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
            if (cross(a, b, c) * sense <= 1e-9) continue;
            bool empty = true;
            for (std::size_t j = 0; j < n && empty; ++j) {
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                const V3& q = p[j];
                empty = !(cross(a, b, q) * sense >= 0 && cross(b, c, q) * sense >= 0 &&
                          cross(c, a, q) * sense >= 0);
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut) break; // degenerate: what is left stays out
    }
    if (p.size() == 3) out.push_back({p[0], p[1], p[2]});
    return out;
}

// The ground of the 3D world as contact polygons: the airfield's surfaces, the terrain grid and the fillers
// between them, all drawn into the depth buffer (type 0) and receiving the model's shadow.
void AddGround(SceneryBuilder& b, float hills) {
    const V3 up{0, 1, 0};
    auto rect = [&](const Rect& r, int surface) {
        // Engine x by z into world axes.
        b.Polygon({{-r.x0, 0, r.z0}, {-r.x1, 0, r.z0}, {-r.x1, 0, r.z1}, {-r.x0, 0, r.z1}}, up, surface, 0,
                  1);
    };
    rect(kRunway, kAsphalt);
    rect(kHelipadOuter, kConcrete);
    for (const Rect& r : kMownRects)
        rect(r, kMown);
    std::vector<Rect> holes{kHelipadOuter, kRunway};
    holes.insert(holes.end(), std::begin(kMownRects), std::end(kMownRects));
    for (const Rect& r : CutRectangle(kAirfield, holes))
        rect(r, kTallGrass);

    const TerrainMesh t = BuildTerrainGroup(hills);
    const auto& v = t.group.vertices;
    const auto& f = t.group.faces;
    for (std::size_t i = 0; i < f.size(); i += f[i] + 1) {
        std::vector<V3> c;
        for (int k = 1; k <= f[i]; ++k)
            c.push_back(World({v[f[i + k]].x, v[f[i + k]].y, v[f[i + k]].z}));
        if (c.size() == 3) {
            b.Polygon(c, up, kTallGrass, 0, 1);
            continue;
        }
        // The fillers between the airfield's rectangle and the first ring lie flat: cut into triangles.
        for (const auto& tri : EarClip(c))
            b.Polygon({tri[0], tri[1], tri[2]}, up, kTallGrass, 0, 1);
    }
}

// ---------------------------------------------------------------- foreground objects

// A foreground object's outline: where it lies in the photo and where its mask lies in the overlays.
struct Occluder {
    int left = 0, top = 0, width = 0, height = 0; // photo region
    std::vector<std::uint8_t> mask;
    int overlay = 0, overlayLeft = 0, overlayTop = 0;
};

// The photo region of everything in `props` seen from `eye`, with a margin of two pixels.
bool Region(const PhotoLayout& l, const std::vector<Prop>& props, V3 eye, Occluder& o) {
    std::vector<V3> points;
    for (const Prop& p : props) {
        if (p.kind == Prop::Kind::Tree) {
            for (const V3& c : TreeQuad(p, eye))
                points.push_back(c);
        } else {
            for (const Face& f : p.faces)
                points.insert(points.end(), f.corners.begin(), f.corners.end());
        }
    }
    if (points.empty()) return false;
    V3 centre{0, 0, 0};
    for (const V3& p : points)
        centre = centre + p;
    centre = (1.0 / points.size()) * centre;
    double c0 = 0, r0 = 0;
    PhotoPosition(l, centre - eye, c0, r0);
    double cmin = 1e9, cmax = -1e9, rmin = 1e9, rmax = -1e9;
    for (const V3& p : points) {
        double c = 0, r = 0;
        PhotoPosition(l, p - eye, c, r);
        c -= std::round((c - c0) / l.width) * l.width; // unwrapped round the centre's column
        cmin = std::min(cmin, c), cmax = std::max(cmax, c), rmin = std::min(rmin, r),
        rmax = std::max(rmax, r);
    }
    // Edges between the corners can bulge past them in the photo (straight lines become curves): a little
    // more margin for wide objects.
    const double spare = 2 + 0.01 * (cmax - cmin);
    o.left = static_cast<int>(std::floor(cmin - spare));
    o.width = static_cast<int>(std::ceil(cmax + spare)) - o.left;
    o.top = std::max(0, static_cast<int>(std::floor(rmin - spare)));
    o.height = std::min(l.height, static_cast<int>(std::ceil(rmax + spare))) - o.top;
    o.left = ((o.left % l.width) + l.width) % l.width;
    return o.width > 0 && o.height > 0;
}

// Packs the masks into overlay bitmaps of 2048 x 2048 (at most two, so that every tile count gives each
// its own tile), shelf by shelf; false when they do not fit.
bool PackOverlays(std::vector<Occluder>& occ, int& overlays) {
    std::vector<Occluder*> order;
    for (Occluder& o : occ)
        order.push_back(&o);
    std::stable_sort(order.begin(), order.end(),
                     [](const Occluder* a, const Occluder* b) { return a->height > b->height; });
    int sheet = 0, x = 0, y = 0, shelf = 0;
    for (Occluder* o : order) {
        if (o->width > kOverlaySide || o->height > kOverlaySide) return false;
        if (x + o->width > kOverlaySide) x = 0, y += shelf, shelf = 0;
        if (y + o->height > kOverlaySide) {
            if (++sheet >= 2) return false;
            x = y = shelf = 0;
        }
        o->overlay = sheet, o->overlayLeft = x, o->overlayTop = y;
        x += o->width;
        shelf = std::max(shelf, o->height);
    }
    overlays = sheet + 1;
    return true;
}

// A vertical quad across the middle of what `props` occupy, along their longer side: where a model that flies
// into a fence section is stopped.
std::vector<V3> MiddleQuad(const std::vector<Prop>& props) {
    V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (const Prop& p : props)
        lo = {std::min(lo.x, p.lo.x), std::min(lo.y, p.lo.y), std::min(lo.z, p.lo.z)},
        hi = {std::max(hi.x, p.hi.x), std::max(hi.y, p.hi.y), std::max(hi.z, p.hi.z)};
    const V3 m = 0.5 * (lo + hi);
    if (hi.x - lo.x < hi.z - lo.z)
        return {{m.x, lo.y, lo.z}, {m.x, lo.y, hi.z}, {m.x, hi.y, hi.z}, {m.x, hi.y, lo.z}};
    return {{lo.x, lo.y, m.z}, {hi.x, lo.y, m.z}, {hi.x, hi.y, m.z}, {lo.x, hi.y, m.z}};
}

// The part of a tree's billboard that a model cannot pass through: the trunk and the crown's core.
std::vector<V3> TreeCore(const Prop& tree, V3 eye) {
    const std::array<V3, 4> q = TreeQuad(tree, eye);
    const V3 across = q[0] - q[3], up = q[2] - q[3];
    const V3 a = q[3] + 0.2 * across, b = q[3] + 0.8 * across;
    return {a, b, b + 0.85 * up, a + 0.85 * up};
}

std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

} // namespace

WorldLook PanoramaWorld() {
    return WorldLook{};
}

std::vector<Site> Sites() {
    // The 3D world's pilot place (KAMERA_X, KAMERA_Z) on a sunny day, and the helicopter pilots' place on the
    // mown grass beside the helipad, between the runways, on a day of a few clouds.
    return {{"Modellflugplatz", "sonnig", 0, 0, 0, {6, 0, 2}},
            {"Am Helipad", "schwach bewoelkt", 12, -26.5, 150, {7, 0, -33}}};
}

namespace {

// A foreground object of the photo: its props, the props' outline mask and where the mask lies.
struct Foreground {
    PropGroup group;
    Occluder occluder;
};

// The trees of the world near the eye, as props (they are photographed with the world's tree mesh).
std::vector<PropGroup> NearWorldTrees(V3 eye, double reach) {
    std::vector<PropGroup> out;
    if (!WorldModel) return out;
    int n = 0;
    for (const TreeRecord& t : WorldModel->trees) {
        const V3 foot{t.x, t.top - t.height, t.z};
        if (std::hypot(foot.x - eye.x, foot.z - eye.z) > reach) continue;
        PropGroup g;
        g.name = "Waldbaum " + std::to_string(++n);
        Prop p;
        p.kind = Prop::Kind::Tree;
        p.treeKind = t.kind;
        p.foot = foot;
        p.width = t.width;
        p.height = t.height;
        g.props.push_back(p);
        g.obstacle = true;
        out.push_back(g);
    }
    return out;
}

// Start places in world axes; headings in the panoramas' compass, a quarter turn from the flight's: a
// model started with heading 90 faces the world's +z (along the runways from their south ends), one with
// heading 270 faces -z, as the 3D world's starts with heading 0 do.
struct Start {
    int kind, heading10;
    V3 at;
    float heading;
};

std::vector<Start> Starts(const Site& site) {
    return {
        {1, 9, {-3, 0, -38}, 90},      {1, 27, {-3, 0, 8}, 270},  // the asphalt runway from either end
        {0, 9, {21, 0, -42}, 90},      {0, 27, {21, 0, 22}, 270}, // the grass runway
        {3, 0, site.front, 270},                                  // in front of the pilot
        {5, 0, {7, 0, -33}, 270},                                 // the helipad's H
        {6, 0, {2.6, 0.76, 5.5}, 270},                            // the table
    };
}

} // namespace

namespace {

void SetSimValue(int slot, float v) {
    ParamSlot& s = SimParamTable[slot];
    s.isFloat = 1;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
    s.value = s.base = v;
}

// The world as the simulator builds it with the shipped settings and the site's sky, with hills on the
// horizon and the windsock in the sceneries' wind.
void BuildWorld(const Site& site, const WorldLook& look) {
    ReleaseWorldObjects();
    ResetSceneryValues();
    Himmel = site.sky;
    SetSimValue(SimSlot::GRASHOEHE, look.grassHeight);
    SetSimValue(SimSlot::VEGETATIONSDICHTE, look.vegetation);
    SetSimValue(SimSlot::GELAENDEERHEBUNGEN, look.hills);
    SetSimValue(SimSlot::GELAENDEPARAMETER1, 0);
    SetSimValue(SimSlot::GELAENDEPARAMETER2, 0);
    SetSimValue(SimSlot::V_WIND, look.windSpeed);
    SetSimValue(SimSlot::WINDRICHTUNG, look.windDirectionWorld);
    platform::Srand(look.treeSeed);
    BuildWorld3D();
}

// The time of each step of a site, for the build's log.
class StepTimes {
  public:
    void Done(const char* what) {
        const auto now = std::chrono::steady_clock::now();
        char text[64];
        std::snprintf(text, sizeof text, "%s%s %.1f s", text_.empty() ? "" : ", ", what,
                      std::chrono::duration<double>(now - t0_).count());
        text_ += text;
        t0_ = now;
    }
    const std::string& Text() const { return text_; }

  private:
    std::chrono::steady_clock::time_point t0_ = std::chrono::steady_clock::now();
    std::string text_;
};

// What the steps of one site share: the site and where its files go, where the pilot stands, the photo's
// geometry and the log of times.
struct SiteShot {
    SiteShot(const Site& s, platform::Device* d, const std::filesystem::path& sh, int t)
        : site(s), device(d), share(sh), threads(t) {
        layout.headingDeg = site.headingDeg;
    }
    const Site& site;
    platform::Device* device;
    const std::filesystem::path& share;
    int threads;
    WorldLook look = PanoramaWorld();
    V3 origin, eye;
    PhotoLayout layout;
    StepTimes times;
};

// The photo's foreground objects and their outlines placed on the overlay bitmaps, in the same order.
struct ForegroundSet {
    std::vector<Foreground> objects;
    std::vector<Occluder> outlines;
    int overlays = 0;
};

// Builds the site's world, stands the pilot on its ground and puts the airfield's props into the scene;
// returns the props for their outlines.
std::vector<PropGroup> SetTheScene(SiteShot& s) {
    BuildWorld(s.site, s.look);
    s.times.Done("world");
    const double ground = TerrainHeight(static_cast<float>(-s.site.x), static_cast<float>(s.site.z));
    s.origin = {s.site.x, ground, s.site.z};
    s.eye = {s.site.x, ground + kEyeHeight, s.site.z};
    PilotPosition = {static_cast<float>(s.eye.x), static_cast<float>(s.eye.y), static_cast<float>(s.eye.z)};
    UpdateTreeBillboards();
    const V3 sun{SunDirection.x, SunDirection.y, SunDirection.z};
    std::vector<PropGroup> props = AirfieldProps();
    BuildPropMeshes(props, sun, s.eye);
    CloseSkyOverZenith();
    return props;
}

// Renders the cube faces from the eye and resamples them into the photo. The props' meshes are released
// once rendered, the faces on return: the outlines need neither.
bool TakePhoto(SiteShot& s, platform::Image& photo, std::string* error) {
    std::array<CubeFace, 6> faces;
    const bool rendered = RenderCube(s.device, kCubeFaceSize, {-s.eye.x, s.eye.y, s.eye.z}, faces);
    ReleaseProps();
    s.times.Done("faces");
    if (!rendered) {
        *error = "the cube faces could not be rendered";
        return false;
    }
    photo = ResamplePhoto(faces, s.layout, kPhotoSamples, s.threads);
    s.times.Done("photo");
    return true;
}

// The object's outline mask in the photo; false when it covers no pixel.
bool Outline(const SiteShot& s, const TreeImages& treeImages, Foreground& f) {
    if (!Region(s.layout, f.group.props, s.eye, f.occluder)) return false;
    const std::vector<Prop>& ps = f.group.props;
    const V3 eye = s.eye;
    f.occluder.mask = CoverageMask(
        s.layout, f.occluder.left, f.occluder.top, f.occluder.width, f.occluder.height, kOverlaySamples,
        [&](V3 d) {
            for (const Prop& p : ps)
                if (HitProp(p, eye, d, eye, treeImages) > 0) return true;
            return false;
        },
        s.threads);
    return std::any_of(f.occluder.mask.begin(), f.occluder.mask.end(), [](std::uint8_t v) { return v != 0; });
}

// The foreground objects: the airfield's props and the world's trees near the pilot that show in the
// photo, at most as many as the format holds, their outlines packed into the overlays.
bool OutlineForeground(SiteShot& s, std::vector<PropGroup> groups, ForegroundSet& fg, std::string* error) {
    TreeImages treeImages;
    if (!treeImages.Load()) {
        *error = "the tree bitmaps cannot be read";
        return false;
    }
    for (PropGroup& g : NearWorldTrees(s.eye, kNearTreeReach))
        groups.push_back(std::move(g));
    for (PropGroup& g : groups) {
        Foreground f;
        f.group = std::move(g);
        if (!Outline(s, treeImages, f)) continue;
        fg.objects.push_back(std::move(f));
        if (fg.objects.size() >= static_cast<std::size_t>(kPanoMaxOccluders)) break;
    }
    s.times.Done("outlines");
    for (const Foreground& f : fg.objects)
        fg.outlines.push_back(f.occluder);
    if (!PackOverlays(fg.outlines, fg.overlays)) {
        *error = "the foreground objects do not fit two overlay bitmaps";
        return false;
    }
    return true;
}

bool ReadSky(SkyFile& sky, std::string* error) {
    std::string text;
    const std::string path = "UMWELT\\" + Himmel + ".sky";
    switch (platform::ReadFileBounded(path, text, platform::kMaxSkyFileBytes)) {
    case platform::ReadStatus::Ok:
        break;
    case platform::ReadStatus::CannotRead:
        *error = "the sky file cannot be read";
        return false;
    case platform::ReadStatus::TooLarge:
        *error =
            "the sky file is too large (" + platform::SizeOverCeiling(path, platform::kMaxSkyFileBytes) + ")";
        return false;
    }
    sky = ParseSkyFile(text);
    if (!sky.readable) {
        *error = "the sky file holds a number that is not finite";
        return false;
    }
    return true;
}

// The photo's record: the camera, the sun and the weather the panorama is flown in.
PanoImage PhotoRecord(const SiteShot& s, const SkyFile& sky) {
    PanoImage image;
    image.name = s.site.name + ".bmp";
    PanoImageRecord& r = image.record;
    r.cameraHeight = static_cast<float>(kEyeHeight);
    r.fov = static_cast<float>(s.layout.fovDeg);
    r.rowStep = 2;
    r.headingOffset = static_cast<float>(s.layout.headingDeg);
    // The sky file's sun: the panorama's azimuth is measured a quarter turn on from the world's.
    r.sunAzimuth = static_cast<float>(std::fmod(sky.azimuth * kPi / 180 + kPi / 2, 2 * kPi));
    r.sunElevation = static_cast<float>(sky.elevation * kPi / 180);
    r.beaufort = 2;
    r.windDirection = s.look.panoramaWindDirection;
    r.thermalLift = 1.5f; // the simulation's default thermal lift
    return image;
}

PanoOccluderRecord OccluderRecord(const Occluder& o) {
    PanoOccluderRecord rec;
    rec.region[0] = o.left, rec.region[1] = o.top, rec.region[2] = o.width, rec.region[3] = o.height;
    rec.overlay[0] = o.overlayLeft, rec.overlay[1] = o.overlayTop, rec.overlay[2] = o.width,
    rec.overlay[3] = o.height;
    rec.overlayIndex = o.overlay;
    rec.mode = 0;
    return rec;
}

// The polygons of a foreground object's props, of polygon type `type`, and the rims models rest on.
void AddPropFaces(SceneryBuilder& b, const PropGroup& g, int type, V3 eye) {
    for (const Prop& p : g.props) {
        if (p.kind == Prop::Kind::Tree) {
            const std::array<V3, 4> q = TreeQuad(p, eye);
            b.Polygon({q[0], q[1], q[2], q[3]}, eye - p.foot, -1, type, 0);
            if (g.obstacle) b.Polygon(TreeCore(p, eye), eye - p.foot, -1, 1, 0);
            continue;
        }
        if (p.name == "Tuer und Fenster") continue; // painted on the boards
        for (const Face& face : p.faces) {
            // What a model touches: every face but the undersides; and it takes the model's shadow. Of
            // what it cannot touch only the faces toward the pilot hide what flies behind.
            const bool ground = g.touchable && face.outward.y > -0.5;
            if (!ground && Dot(face.outward, eye - face.corners[0]) <= 0) continue;
            b.Polygon(face.corners, face.outward, ground ? SurfaceOf(face.material) : -1, type,
                      ground ? 1 : 0);
        }
        // The rims of the table's top and the benches' seats: model edges rest on them and strike them.
        if (p.name == "Tischplatte" || p.name == "Bank") {
            const V3 c[4] = {{p.lo.x, p.hi.y, p.lo.z},
                             {p.hi.x, p.hi.y, p.lo.z},
                             {p.hi.x, p.hi.y, p.hi.z},
                             {p.lo.x, p.hi.y, p.hi.z}};
            for (int k = 0; k < 4; ++k)
                b.file.edges.push_back({b.Vertex(c[k]), b.Vertex(c[(k + 1) % 4])});
        }
    }
}

// Where a model that flies into a built obstacle is stopped (trees have their cores already).
void AddObstacleWalls(SceneryBuilder& b, const PropGroup& g, V3 eye) {
    if (!g.obstacle || g.props.empty() || g.props[0].kind == Prop::Kind::Tree) return;
    if (g.touchable) {
        // The hut: its walls stop what flies into them.
        for (const Face& face : g.props[0].faces)
            if (std::fabs(face.outward.y) < 0.1) b.Polygon(face.corners, face.outward, -1, 1, 0);
    } else {
        const std::vector<V3> q = MiddleQuad(g.props);
        b.Polygon(q, eye - 0.5 * (q[0] + q[2]), -1, 1, 0);
    }
}

// Each foreground object: its record, and its polygons of type 2 + its index.
void AddForeground(SceneryBuilder& b, const ForegroundSet& fg, V3 eye) {
    for (int i = 0; i < static_cast<int>(fg.objects.size()); ++i) {
        b.file.occluders.push_back(OccluderRecord(fg.outlines[i]));
        AddPropFaces(b, fg.objects[i].group, 2 + i, eye);
        AddObstacleWalls(b, fg.objects[i].group, eye);
    }
    b.file.overlayCount = fg.overlays;
}

void AddStarts(WlpFile& f, const Site& site, V3 origin) {
    for (const Start& st : Starts(site)) {
        StartPosition sp;
        sp.kind = st.kind;
        sp.heading10 = st.heading10;
        const V3 at = st.at - origin;
        sp.position = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
        sp.heading = st.heading;
        sp.normal = {0, 1, 0};
        f.starts.push_back(sp);
    }
}

// The world's light; the model's shadow soft at its edge, softer the higher it flies and fading with
// distance from it.
void SetLighting(PanoLighting& l, const SkyFile& sky) {
    for (int k = 0; k < 3; ++k)
        l.sun[k] = sky.sun[k], l.ambient[k] = sky.ambient[k], l.fog[k] = sky.fog[k];
    l.shadow[0] = 0.05f, l.shadow[1] = 0.07f, l.shadow[2] = 0.12f, l.shadow[3] = 0.55f;
    l.fogStart = sky.fogStart, l.fogEnd = sky.fogEnd, l.fogDensity = 0.1f;
    l.fogMode = 1;
    l.lightScaleOffset = sky.lightScaleOffset;
    l.shading[0] = FloatBits(kShadowSoftness), l.shading[1] = FloatBits(kShadowBlurPerMetre),
    l.shading[2] = FloatBits(kShadowFadePerMetre);
}

// The scenery file of the site. The order of the steps numbers the vertices: ground first.
bool DescribeScenery(const SiteShot& s, const ForegroundSet& fg, WlpFile& file, std::string* error) {
    SkyFile sky;
    if (!ReadSky(sky, error)) return false;
    SceneryBuilder b(s.origin);
    WlpFile& f = b.file;
    f.sceneryName = s.site.name;
    f.images.push_back(PhotoRecord(s, sky));
    f.surfaces = Surfaces();
    AddGround(b, s.look.hills);
    AddForeground(b, fg, s.eye);
    AddStarts(f, s.site, s.origin);
    SetLighting(f.lighting, sky);
    if (f.vertices.size() > static_cast<std::size_t>(kPanoMaxVertices) ||
        f.polygons.size() > static_cast<std::size_t>(kPanoMaxPolygons) ||
        f.edges.size() > static_cast<std::size_t>(kPanoMaxEdges)) {
        *error = "the scenery holds more than the format has room for";
        return false;
    }
    file = std::move(f);
    return true;
}

// An overlay bitmap: 8-bit grey, the masks of the outlines placed on it.
platform::Image OverlayBitmap(const std::vector<Occluder>& outlines, int sheet) {
    platform::Image mask;
    mask.width = mask.height = kOverlaySide;
    mask.bgra.assign(static_cast<std::size_t>(kOverlaySide) * kOverlaySide * 4, 0);
    mask.indices.assign(static_cast<std::size_t>(kOverlaySide) * kOverlaySide, 0);
    for (int i = 0; i < 256; ++i)
        mask.palette.push_back(static_cast<std::uint32_t>(i) * 0x010101u);
    for (const Occluder& o : outlines) {
        if (o.overlay != sheet) continue;
        for (int y = 0; y < o.height; ++y)
            std::copy_n(
                &o.mask[static_cast<std::size_t>(y) * o.width], o.width,
                &mask.indices[static_cast<std::size_t>(o.overlayTop + y) * kOverlaySide + o.overlayLeft]);
    }
    return mask;
}

// The site's folder, made afresh: the photo, the overlays and the scenery file.
bool WriteSiteFiles(const SiteShot& s, const platform::Image& photo, const ForegroundSet& fg,
                    const WlpFile& f, std::string* error) {
    std::vector<std::uint8_t> jpeg;
    if (!platform::EncodeJpeg(photo, 92, jpeg, error)) return false;
    const std::string& name = s.site.name;
    const std::filesystem::path dir = s.share / "UMWELT" / "Wlp" / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::string lower = name, upper = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    for (int sheet = 0; sheet < fg.overlays; ++sheet) {
        std::vector<std::uint8_t> bmp;
        if (!platform::EncodeBmp(OverlayBitmap(fg.outlines, sheet), 8, bmp, error)) return false;
        const std::string file = upper + "_1" + static_cast<char>('a' + sheet) + ".bmp";
        if (!platform::WriteFileAtomic((dir / file).string(), bmp, error)) return false;
    }
    return platform::WriteFileAtomic((dir / (lower + ".jpg")).string(), jpeg, error) &&
           platform::WriteFileAtomic((dir / (name + ".wlp")).string(), WriteWlp(f), error);
}

} // namespace

bool MakePanorama(const Site& site, platform::Device* device, const std::filesystem::path& share, int threads,
                  std::string* error) {
    SiteShot s(site, device, share, threads);
    std::vector<PropGroup> props = SetTheScene(s);
    platform::Image photo;
    if (!TakePhoto(s, photo, error)) return false;
    ForegroundSet fg;
    if (!OutlineForeground(s, std::move(props), fg, error)) return false;
    WlpFile f;
    if (!DescribeScenery(s, fg, f, error)) return false;
    if (!WriteSiteFiles(s, photo, fg, f, error)) return false;
    s.times.Done("files");
    std::printf("talver_panorama: %s: %s; %zu polygons, %zu foreground objects, %zu edges\n",
                site.name.c_str(), s.times.Text().c_str(), f.polygons.size(), f.occluders.size(),
                f.edges.size());
    return true;
}

} // namespace pano
