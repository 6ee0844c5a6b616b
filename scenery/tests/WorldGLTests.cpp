// One frame of the 3D world on a GL device (EGL surfaceless): the shipped helicopter standing on the
// mown field, the pilot's view toward the windsock, probed by pixels and kept as a picture for review.
#include "GLPictureFixture.h"

#include "engine/DXMesh.h"
#include "engine/DXShadow.h"
#include "scenery/Windsock.h"

#include <cmath>

using namespace platform;

namespace {

class WorldPicture : public GLPictureFixture {
  protected:
    WorldPicture() : GLPictureFixture(960, 540) {}
    void Look(const Vector3& eye, const Vector3& at) {
        Vector3 d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
        Renderer.SetCameraPosition(eye.x, eye.y, eye.z);
        Renderer.SetCameraOrientation(d.x, d.y, d.z, 0, 1, 0);
        Renderer.SetFov(1.2f);
    }
};

} // namespace

TEST_F(WorldPicture, ModelAirfieldUnderTheSunnySky) {
    InitWorld(device_);
    ASSERT_GT(CurrentModel->pointCount, 0);
    ASSERT_NE(nullptr, WorldModel->treeMesh);
    // On the mown field beside the runway; the pilot looks past it toward the windsock.
    PlaceModel(6, -15);
    PilotPosition = {-3, 1.7f, -2};
    Look({3, 1.7f, -2}, {-6.5f, 0.8f, -30});
    const std::vector<std::uint8_t> frame = Frame();
    Keep(frame, "world_sonnig.png");

    // Sky above the horizon, ground below.
    const Px sky = At(frame, kW / 2, kH / 20);
    EXPECT_GT(sky.b, sky.r + 30);
    EXPECT_GT(Luma(sky), 120);
    int gx = 0, gy = 0;
    ASSERT_TRUE(Project({-2, 0, -10}, &gx, &gy)); // tall grass between the runway and the mown field
    EXPECT_GT(gy, static_cast<int>(kH) / 2);
    const Px ground = At(frame, gx, gy);
    EXPECT_GT(ground.g, ground.b + 20);
    EXPECT_GT(ground.g, ground.r);

    // The model's shadow: the frame without it is lighter only near the model.
    int mx = 0, my = 0;
    ASSERT_TRUE(Project({-6, 0, -15}, &mx, &my));
    ASSERT_NE(nullptr, CurrentModel->shadow);
    EXPECT_EQ(1, CurrentModel->shadow->hasReceivers);
    CDXShadow* shadow = CurrentModel->shadow;
    CurrentModel->shadow = nullptr;
    const std::vector<std::uint8_t> noShadow = Frame();
    CurrentModel->shadow = shadow;
    int darkNear = 0, darkFar = 0;
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            const int d = Luma(At(noShadow, x, y)) - Luma(At(frame, x, y));
            if (d < 15) continue;
            const int dx = static_cast<int>(x) - mx, dy = static_cast<int>(y) - my;
            (dx * dx + dy * dy < 150 * 150 ? darkNear : darkFar)++;
        }
    EXPECT_GT(darkNear, 50);
    EXPECT_EQ(0, darkFar);

    // The windsock: red where it hangs.
    int wx = 0, wy = 0;
    const Vector3& s = Windsock.chain[2];
    ASSERT_TRUE(Project({-7 + s.x, s.y + 0.05f, -51 + s.z}, &wx, &wy));
    int red = 0;
    for (int y = wy - 6; y <= wy + 6; ++y)
        for (int x = wx - 6; x <= wx + 6; ++x) {
            const Px p = At(frame, x, y);
            red += p.r > p.g + 60 && p.r > p.b + 60;
        }
    EXPECT_GT(red, 3);

    // A tree where it stands: the nearest one in view covers the sky behind its crown.
    int tx = -1, ty = -1;
    float best = 1e9f;
    for (const TreeRecord& t : WorldModel->trees) {
        int x = 0, y = 0;
        const float d = std::hypot(t.x + 3, t.z + 2);
        if (d < best && Project({-t.x, t.top - 0.35f * t.height, t.z}, &x, &y) && x > 20 && x < int(kW) - 20)
            best = d, tx = x, ty = y;
    }
    ASSERT_GE(tx, 0) << "no tree in view";
    const Px crown = At(frame, tx, ty);
    EXPECT_GT(crown.g, crown.b) << "at " << tx << "," << ty;
    EXPECT_LT(Luma(crown), Luma(sky));
}

TEST_F(WorldPicture, EverySkyLightsTheField) {
    struct Sky {
        const char* title;
        const char* picture;
    };
    const Sky skies[] = {{"sonnig", "sky_sonnig.png"}, {"schwach bewoelkt", "sky_schwach_bewoelkt.png"},
                         {"wolkig", "sky_wolkig.png"}, {"regnerisch", "sky_regnerisch.png"},
                         {"nebel", "sky_nebel.png"},   {"sonnenuntergang", "sky_sonnenuntergang.png"}};
    Platzrundenanzeige = 3;                       // both traffic circuits shown
    SetSimValue(SimSlot::GRASHOEHE, 0.2f);        // tall grass with its walls and shadow band
    SetSimValue(SimSlot::GELAENDEERHEBUNGEN, 10); // and hills
    PilotPosition = {-3, 1.7f, -2};
    int previousTop = -1;
    for (const Sky& s : skies) {
        Himmel = s.title;
        SceneryRebuild = 1;
        if (!WorldModel)
            InitWorld(device_);
        else
            ASSERT_EQ(kSceneryOk, BuildScenery());
        PlaceModel(6, -15);
        Look({3, 2.5f, 12}, {-8, 6, -40});
        const std::vector<std::uint8_t> f = Frame();
        Keep(f, s.picture);
        const Px top = At(f, kW / 2, 8), bottom = At(f, kW / 2, kH - 8);
        EXPECT_GT(Luma(top), 30) << s.title; // the sunset sky is dark
        EXPECT_NE(Luma(top), Luma(bottom)) << s.title;
        EXPECT_NE(previousTop, top.r * 65536 + top.g * 256 + top.b) << s.title;
        previousTop = top.r * 65536 + top.g * 256 + top.b;
    }
}
