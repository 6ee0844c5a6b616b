// The shipped panoramas drawn on a GL device (EGL surfaceless) from the pilot's place: a model behind a
// photographed tree is hidden by it and one in front is not; the obstacle overlay fades in with the depth
// behind the fence; the model's shadow on the ground has a soft, graded edge; and each panorama looks like
// the 3D world it was photographed in, seen from the same place (both kept as pictures for review).
#include "PanoPictureFixture.h"

#include "engine/DXShadow.h"
#include "flight/ParamTable.h"
#include "platform/base/Rand.h"
#include "scenery/PanoScenery.h"
#include "scenery/Trees.h"
#include "scenery/tests/ShippedSites.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// What stands at the shipped sites, in the 3D world's axes (x the engine's negated).
using Site = ShippedSite;
constexpr Vector3 kTreeByTheHut{-18.5f, 5.5f, 31.5f}; // the crown of the big tree behind the hut
constexpr Vector3 kFenceGap{-8, 0.7f, 1.25f};         // between the fence's rails, in front of the pilot

class ShippedPanoramaView : public PanoPictureFixture {
  protected:
    ShippedPanoramaView() : PanoPictureFixture(960, 540) {}
    void Open(const Site& site) {
        Pano = std::string("UMWELT\\Wlp\\") + site.name + "\\" + site.name + ".wlp";
        PanoramaMode = 1;
        Panoaufloesung = 8;
        InitWorld(device_);
        ASSERT_NE(nullptr, ActivePano);
        ASSERT_GT(CurrentModel->pointCount, 0);
    }
    // The camera at the pilot's eye of `site` looking at a world-axis point.
    void LookAt(const Site& site, const Vector3& world, float fov = 1.0f) {
        const Vector3 eye{-site.at.x, site.at.y + 1.7f, site.at.z};
        const Vector3 d{-world.x - eye.x, world.y - eye.y, world.z - eye.z};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Vector3 n{d.x / len, d.y / len, d.z / len};
        const Vector3 up{-n.y * n.x, 1 - n.y * n.y, -n.y * n.z};
        const float ul = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
        Renderer.SetCameraPosition(eye.x, eye.y, eye.z);
        Renderer.SetCameraOrientation(n.x, n.y, n.z, up.x / ul, up.y / ul, up.z / ul);
        Renderer.SetFov(fov);
        PilotPosition = {site.at.x, site.at.y + 1.7f, site.at.z};
    }
    // The helicopter's origin at a point of the panorama (scenery axes: world axes less the site).
    void PlaceOrigin(const Vector3& p) { PlaceModel(p.x, p.z, p.y + CurrentModel->lowestY); }
    bool ProjectWorld(const Vector3& w, int* x, int* y) const { return Project({-w.x, w.y, w.z}, x, y); }
    void TreeHidesTheModelBehindItAndNotInFront();
    void ObstacleOverlayDrawsAtItsFade();
    void SoftShadowHasAGradedEdge();
    // The mean luma difference of two frames in a square around (x, y).
    double Change(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x, int y,
                  int r) const {
        double sum = 0;
        int n = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = std::clamp(x + dx, 0, static_cast<int>(kW) - 1);
                const int py = std::clamp(y + dy, 0, static_cast<int>(kH) - 1);
                sum += std::abs(Luma(At(a, px, py)) - Luma(At(b, px, py)));
                ++n;
            }
        return sum / n;
    }
};

Vector3 Along(const Vector3& from, const Vector3& to, float t) {
    return {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z)};
}

} // namespace

// The tree behind the hut stands 37 m from the pilot. The helicopter 6 m behind it, on the pilot's line of
// sight through its crown, is hidden by the photographed tree (the frame shows what it shows without the
// model); 6 m in front of it the model shows. Without the tree's overlay the model behind would show too.
void ShippedPanoramaView::TreeHidesTheModelBehindItAndNotInFront() {
    const Vector3 eye{0, 1.7f, 0};
    const float toTree =
        std::sqrt(kTreeByTheHut.x * kTreeByTheHut.x + (kTreeByTheHut.y - 1.7f) * (kTreeByTheHut.y - 1.7f) +
                  kTreeByTheHut.z * kTreeByTheHut.z);
    LookAt(kFlugplatz, kTreeByTheHut, 0.5f);
    PlaceOrigin({60, 5, -60}); // far away, out of view
    Frame();                   // the shadow links itself to the occluders during the first frame
    const std::vector<std::uint8_t> bare = Frame();
    int x = 0, y = 0;
    ASSERT_TRUE(ProjectWorld(kTreeByTheHut, &x, &y));
    auto modelAt = [&](float distance) {
        PlaceOrigin(Along(eye, kTreeByTheHut, distance / toTree));
        return Frame();
    };
    const std::vector<std::uint8_t> behind = modelAt(toTree + 6), front = modelAt(toTree - 6);
    Keep(front, "pano_baum_davor.png");
    Keep(behind, "pano_baum_dahinter.png");
    EXPECT_GT(Change(front, bare, x, y, 6), 10) << "the model in front of the tree shows";
    EXPECT_LT(Change(behind, bare, x, y, 6), 3) << "the model behind the tree shows through it";
    // Without the foreground objects the model behind the tree shows.
    std::vector<PanoOccluder> keep;
    keep.swap(ActivePano->occluderData);
    const std::vector<std::uint8_t> through = modelAt(toTree + 6);
    keep.swap(ActivePano->occluderData);
    EXPECT_GT(Change(through, bare, x, y, 6), 10) << "control: without the overlay it shows";
}

// With the model behind the fence, the fence's obstacle polygon is drawn over the photo, striped, as
// opaque as the fade: twice the fade changes the picture twice as much; at 0.01 nothing is drawn.
void ShippedPanoramaView::ObstacleOverlayDrawsAtItsFade() {
    LookAt(kFlugplatz, kFenceGap, 0.6f);
    PlaceOrigin({-12, 1, 1.25f}); // behind the fence
    Frame();
    int x = 0, y = 0;
    ASSERT_TRUE(ProjectWorld(kFenceGap, &x, &y));
    auto at = [&](float fade) {
        ActivePano->fade = fade;
        return Frame();
    };
    const std::vector<std::uint8_t> none = at(0), faint = at(0.01f), half = at(0.15f), full = at(0.3f);
    Keep(full, "pano_zaun_hindernis.png");
    const double c1 = Change(half, none, x, y, 8), c2 = Change(full, none, x, y, 8);
    EXPECT_LT(Change(faint, none, x, y, 8), 0.5) << "at a fade of 0.01 there is no overlay";
    EXPECT_GT(c2, 8) << "at 0.3 the stripes show";
    EXPECT_GT(c2 / c1, 1.6) << c1 << " " << c2;
    EXPECT_LT(c2 / c1, 2.4) << c1 << " " << c2;
    ActivePano->fade = 0;
}

// The helicopter hovering 1.5 m over the mown field: its shadow's edge on the ground is graded (the
// scenery's shading values soften it) where the hard shadow of the 3D world's default has a sharp edge.
void ShippedPanoramaView::SoftShadowHasAGradedEdge() {
    CDXShadow* shadow = CurrentModel->shadow;
    ASSERT_NE(nullptr, shadow);
    const Vector3 model{5, 1.5f - CurrentModel->lowestY, -4};
    LookAt(kFlugplatz, {model.x - 0.8f, 0, model.z + 1}, 0.35f);
    PlaceOrigin(model);
    Frame();
    // The share of the shadow's pixels that lie in its edge (darkened by 20 to 80 % of the core's darkening).
    auto edgeShare = [&](const char* picture) {
        const std::vector<std::uint8_t> lit = Frame();
        Keep(lit, picture);
        CurrentModel->shadow = nullptr;
        const std::vector<std::uint8_t> unshaded = Frame();
        CurrentModel->shadow = shadow;
        std::vector<int> dark;
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x)
                dark.push_back(std::max(0, Luma(At(unshaded, x, y)) - Luma(At(lit, x, y))));
        std::vector<int> shaded;
        for (int d : dark)
            if (d > 2) shaded.push_back(d);
        if (shaded.size() < 50) return -1.0;
        std::sort(shaded.begin(), shaded.end());
        const int core = shaded[shaded.size() * 95 / 100];
        int inCore = 0, inEdge = 0;
        for (int d : shaded) {
            if (d >= 0.8 * core)
                ++inCore;
            else if (d >= 0.2 * core)
                ++inEdge;
        }
        return inCore > 0 ? static_cast<double>(inEdge) / inCore : -1.0;
    };
    const double soft = edgeShare("pano_weicher_schatten.png");
    shadow->SetDefaultColour();
    const double hard = edgeShare("pano_harter_schatten.png");
    ASSERT_GT(soft, 0) << "a shadow on the ground";
    ASSERT_GT(hard, 0) << "a hard shadow on the ground";
    EXPECT_GT(soft, 0.5) << "graded edge";
    EXPECT_GT(soft, 2 * hard) << "soft " << soft << ", hard " << hard;
}

// The three on one load of the shipped panorama.
TEST_F(ShippedPanoramaView, ForegroundObstacleOverlayAndSoftShadowAtThePilotsPlace) {
    Open(kFlugplatz);
    {
        SCOPED_TRACE("the tree by the hut");
        TreeHidesTheModelBehindItAndNotInFront();
    }
    {
        SCOPED_TRACE("the fence's obstacle overlay");
        ObstacleOverlayDrawsAtItsFade();
    }
    {
        SCOPED_TRACE("the model's shadow");
        SoftShadowHasAGradedEdge();
    }
}

// Each panorama from its pilot's place beside the 3D world it was photographed in (its settings: hills of
// 40 m, the site's sky, trees at the shipped density placed from the same seed, the windsock in 2.5 m/s of
// wind), seen from the same place in the same directions: where both show the same place (sky, hills,
// runways, grass, trees) they look alike. Kept as pictures side by side for review.
TEST_F(ShippedPanoramaView, EachLooksLikeTheWorldFromItsPilotsPlace) {
    struct View {
        const char* name;
        Vector3 at; // world axes
    };
    const struct {
        Site site;
        const char* sky;
        View views[2];
    } sites[] = {
        {kFlugplatz, "sonnig", {{"runway", {-3, 0.5f, -25}}, {"field", {12, 1.5f, -8}}}},
        {kHelipad, "schwach bewoelkt", {{"helipad", {7, 0, -33}}, {"hut", {-11, 2, 26}}}},
    };
    for (const auto& s : sites) {
        SCOPED_TRACE(s.site.name);
        std::vector<std::vector<std::uint8_t>> pano, world;
        Open(s.site);
        for (const View& v : s.views) {
            LookAt(s.site, v.at, 1.2f);
            Frame();
            pano.push_back(Frame());
        }
        ReleaseWorld();
        PanoramaMode = 0;
        Himmel = s.sky;
        SetSimValue(SimSlot::GRASHOEHE, 0);
        SetSimValue(SimSlot::VEGETATIONSDICHTE, 50);
        SetSimValue(SimSlot::GELAENDEERHEBUNGEN, 40);
        SetSimValue(SimSlot::V_WIND, 2.5f);
        SetSimValue(SimSlot::WINDRICHTUNG, 0);
        platform::Srand(31);
        InitWorld(device_);
        ASSERT_EQ(nullptr, ActivePano);
        for (const View& v : s.views) {
            LookAt(s.site, v.at, 1.2f);
            UpdateTreeBillboards();
            Frame();
            world.push_back(Frame());
        }
        ReleaseWorld();
        for (std::size_t k = 0; k < pano.size(); ++k) {
            const std::string name = std::string(s.site.name) + "_" + s.views[k].name;
            Keep(pano[k], ("vergleich_pano_" + name + ".png").c_str());
            Keep(world[k], ("vergleich_welt_" + name + ".png").c_str());
            // Pixel by pixel, most of the picture agrees closely.
            std::vector<int> diff;
            for (UINT y = 0; y < kH; ++y)
                for (UINT x = 0; x < kW; ++x) {
                    const Px a = At(pano[k], x, y), b = At(world[k], x, y);
                    diff.push_back(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b));
                }
            std::sort(diff.begin(), diff.end());
            EXPECT_LT(diff[diff.size() / 2], 12) << name << ": the median pixel";
            EXPECT_LT(diff[diff.size() * 8 / 10], 24) << name << ": 80 % of the pixels";
        }
    }
}
