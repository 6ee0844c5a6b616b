// The flight on a panorama's ground: the shipped helicopter starts from the shipped panorama's start
// place, hovers and lands on its field, headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"
#include "scenery/PanoScenery.h"
#include "scenery/SceneryValues.h"
#include "scenery/tests/PanoFixture.h"

namespace {
// The shipped panorama in a fresh working folder, loaded headless.
struct ShippedPanorama {
    testing_support::TempDir dir;
    ShippedPanorama() {
        const std::filesystem::path from =
            std::filesystem::path(TALVER_BUILT_DATA) / "UMWELT/Wlp/Modellflugplatz";
        std::filesystem::create_directories(dir.Path() / "UMWELT/Wlp");
        std::filesystem::copy(from, dir.Path() / "UMWELT/Wlp/Modellflugplatz");
        Panoaufloesung = 4;
        ok = PanoramaBranch().Load("UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp") == 0;
    }
    ~ShippedPanorama() { PanoramaBranch().Release(); }
    bool ok = false;
};
} // namespace

TEST(PanoFlight, HelicopterHoversAndLandsOnTheShippedField) {
    ShippedPanorama pano;
    ASSERT_TRUE(pano.ok);
    ASSERT_NE(ActivePanoramaGround, nullptr);
    Harness h;
    ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
    TestAutopilot ap;
    h.services.pilot = [&](FunctionValues& fv) { ap.Fly(h.sim, fv); };
    h.Start();
    // The start place in front of the pilot, standing on the field; the pilot at the camera's place.
    const Vector3 start = h.sim.model.position;
    EXPECT_NEAR(start.x, 0, 0.01f);
    EXPECT_NEAR(start.z, 5, 0.01f);
    EXPECT_NEAR(h.sim.pilotPosition.y, 1.7f, 0.01f);
    ap.heading = ModelHeading(h.sim.model.attitude);
    ap.target = Vector3{start.x, start.y - 0.3f, start.z}; // collective down: stays on the ground
    h.Run(1);
    EXPECT_GE(h.sim.fs.contactCode, 0) << "standing on the ground";
    EXPECT_NEAR(h.sim.model.position.y, start.y, 0.05f);
    // Up to a hover at 1.5 m, then down again.
    ap.target = Vector3{start.x, 1.5f, start.z};
    h.Run(5);
    EXPECT_EQ(h.sim.fs.contactCode, -1) << "hovering";
    EXPECT_NEAR(h.sim.model.position.y, 1.5f, 0.3f);
    ap.target.y = start.y - 0.3f;
    h.Run(6);
    EXPECT_GE(h.sim.fs.contactCode, 0) << "landed";
    EXPECT_NEAR(h.sim.model.position.y, start.y, 0.08f);
    EXPECT_EQ(0, h.restarts());
}

// Off the edge of the field there is no ground: the model falls below the scenery's floor and crashes.
TEST(PanoFlight, BeyondTheGroundTheModelFallsAndCrashes) {
    CDXPano* made = nullptr;
    {
        ShippedPanorama pano;
        ASSERT_TRUE(pano.ok);
        made = ActivePano;
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        h.Start();
        EXPECT_LT(ActivePano->crashFloor, -1.9f);
        h.sim.model.position = Vector3{400, 1, 400};
        for (SimBodyPoint& p : h.sim.model.points)
            p.sweepStart = p.world =
                simv::Add(simv::ToWorld(p.model, h.sim.model.attitude), h.sim.model.position);
        h.Run(3);
        EXPECT_GE(h.restarts(), 1);
    }
    EXPECT_EQ(ActivePano, nullptr);
    EXPECT_EQ(ActivePanoramaGround, nullptr);
    (void)made;
}

// The start wish of the settings picks the place: the helipad, and the place in front of the pilot for a
// kind the scenery lacks.
TEST(PanoFlight, TheStartWishChoosesThePlace) {
    ShippedPanorama pano;
    ASSERT_TRUE(pano.ok);
    const PanoStartWish saved = PanoStart;
    struct Case {
        int kind, x, z;
    };
    for (const Case c : {Case{5, 12, 6}, Case{6, 0, 5}, Case{77, 0, 5}}) {
        PanoStart.heliKind = c.kind;
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        h.Start();
        EXPECT_NEAR(h.sim.model.position.x, c.x, 0.01f) << c.kind;
        EXPECT_NEAR(h.sim.model.position.z, c.z, 0.01f) << c.kind;
    }
    PanoStart = saved;
}
