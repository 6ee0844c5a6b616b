// The pilot's view and the start on a panorama's ground, headless: the field of view by distance, the
// shipped camera values' picture sizes, the camera that keeps its picture on a panorama's photo, the
// start on a sloped place and the smoke's floor.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flight/tests/FakePanorama.h"
#include "flight/tests/Harness.h"
#include "flight/tests/ViewFigures.h"

using namespace simv;

namespace {

constexpr float kDeg = 3.14159265f / 180;

// Keeps what the step gives the engine's camera.
struct CameraServices : HarnessServices {
    Vector3 direction{0, 0, 0};
    float fov = 0;
    bool DeviceReady() override { return true; } // the frame places the camera
    void SetCameraOrientation(const Vector3& dir, const Vector3&) override {
        direction = V(-dir.x, dir.y, dir.z); // back from engine axes
    }
    void SetFieldOfView(float f) override { fov = f; }
};

} // namespace

// Near the pilot the view is the angle set, far away it narrows to 2 atan(0.5 / 2.7472527) = 20.6
// degrees, faster for a larger zoom factor; an angle below 20.6 degrees stays as it is everywhere.
TEST(PilotView, FieldOfViewByDistance) {
    const float far = 2 * std::atan(0.5f / 2.7472527f);
    struct Case {
        float objektiv, zoom;
    };
    for (const Case c : {Case{45, 0.5f}, Case{60, 0.03f}, Case{90, 1}, Case{30, 0}, Case{15, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.objektiv << " degrees, zoom " << c.zoom);
        Harness h;
        h.sim.sp.OBJEKTIV = c.objektiv;
        h.sim.sp.ZOOMFAKTOR = c.zoom;
        h.Start();
        EXPECT_NEAR(h.sim.FieldOfView(0) / kDeg, c.objektiv, 0.01f);
        if (c.objektiv > 20.6f && c.zoom > 0) {
            EXPECT_NEAR(h.sim.FieldOfView(1e5f), far, 1e-3f);
            float last = h.sim.FieldOfView(0);
            for (float d : {2.0f, 6.0f, 20.0f, 50.0f, 150.0f}) {
                const float f = h.sim.FieldOfView(d);
                EXPECT_LE(f, last) << d << " m";
                EXPECT_GE(f, far - 1e-6f) << d << " m";
                last = f;
            }
        } else {
            // Without zoom, or with the lens narrower than the far limit, the view keeps its angle.
            for (float d : {6.0f, 150.0f, 1e5f})
                EXPECT_NEAR(h.sim.FieldOfView(d) / kDeg, c.objektiv, 0.05f) << d << " m";
        }
    }
    // A larger zoom factor narrows sooner.
    Harness a, b;
    a.sim.sp.OBJEKTIV = b.sim.sp.OBJEKTIV = 60;
    a.sim.sp.ZOOMFAKTOR = 0.03f;
    b.sim.sp.ZOOMFAKTOR = 0.3f;
    a.Start();
    b.Start();
    EXPECT_GT(a.sim.FieldOfView(30), b.sim.FieldOfView(30));
}

// The shipped camera values: at every start place of the 3D world the model shows with room around it
// and the horizon in the picture, and a model 150 m away is still a shape, not a dot.
TEST(PilotView, ShippedCameraValuesShowTheModelAndTheHorizon) {
    Harness h;
    ASSERT_TRUE(StartOnShippedParameters(h));
    const ShippedModelSizes sizes = ReadShippedModelSizes();
    ASSERT_GT(sizes.rotor, 0);
    ASSERT_GT(sizes.span, 0);
    std::ifstream world(std::string(TALVER_SHIPPED_DATA) + "/UMWELT/WELT-01.WLT");
    ASSERT_TRUE(world.good());
    const Vector3 eye{h.sim.sp.KAMERA_X, h.sim.sp.KAMERAHOEHE, h.sim.sp.KAMERA_Z};
    int places = 0;
    for (std::string line; std::getline(world, line);) {
        if (line.rfind("START ", 0) != 0) continue;
        std::istringstream in(line.substr(6));
        float kind, x, y, z;
        char comma;
        in >> kind >> comma >> x >> comma >> y >> comma >> z;
        ++places;
        ExpectModelAndHorizonInView(h.sim, eye, V(-x, y + 0.3f, z), sizes, line);
    }
    EXPECT_GE(places, 6);
    for (float size : {sizes.span}) {
        const ViewFigures v = PictureOf(h.sim, eye, V(0, 20, eye.z + 150), size, 1024, 768);
        EXPECT_GE(v.modelPixels, 25) << "the aeroplane at 150 m: " << v.Describe();
    }
}

// In a panorama the view's lower edge stays on the photo: a model low in front of the pilot is seen
// at the photo's lower edge, in its direction, and the smoothed direction keeps its length.
TEST(PilotView, PanoramaCameraKeepsThePictureOnThePhoto) {
    FakePanorama pano;
    pano.place = V(1, 0, 4);
    PanoramaShown shown(&pano);
    CameraServices camera;
    Harness h;
    h.sim.services = &camera;
    h.sim.sp.OBJEKTIV = 45;
    h.sim.sp.K_TRAEGHEIT = 0; // follows the model at once
    h.Start();
    h.Run(0.1f);
    const float vertical = camera.fov; // headless the picture is square
    ASSERT_GT(vertical, 0);
    const float c = std::cos(pano.viewLimit * kDeg - vertical / 2);
    const Vector3 toModel = Sub(h.sim.model.position, h.sim.pilotPosition);
    ASSERT_LT(Normalize(toModel).y, c) << "the model lies below the photo's edge";
    EXPECT_NEAR(camera.direction.y, c, 1e-4f);
    EXPECT_NEAR(Length(camera.direction), 1, 1e-4f);
    // Still toward the model, seen from above.
    EXPECT_NEAR(camera.direction.x / camera.direction.z, toModel.x / toModel.z, 1e-3f);
    EXPECT_GT(camera.direction.z, 0);
    EXPECT_NEAR(Length(h.sim.fs.trackSmoothed), Length(toModel), 0.05f);
    // Above the photo's edge, and in the 3D world, the camera looks straight at the model.
    pano.viewLimit = 150;
    h.Start();
    h.Run(0.1f);
    EXPECT_NEAR(Dot(camera.direction, Normalize(Sub(h.sim.model.position, h.sim.pilotPosition))), 1, 1e-4f);
    ActivePanoramaGround = nullptr;
    h.Start();
    h.Run(0.1f);
    EXPECT_NEAR(Dot(camera.direction, Normalize(Sub(h.sim.model.position, h.sim.pilotPosition))), 1, 1e-4f);
}

// A panorama's start place on a slope: the model stands on the slope, its up axis along the place's
// normal, and its points sweep in from just above the ground along that normal.
TEST(PanoramaStart, ModelStandsOnASlopedPlace) {
    for (const Vector3 normal : {V(0, 1, 0), Normalize(V(0.3f, 1, 0)), Normalize(V(-0.2f, 1, 0.25f))}) {
        SCOPED_TRACE(testing::Message() << normal.x << ", " << normal.y << ", " << normal.z);
        FakePanorama pano;
        pano.place = V(2, 0.5f, 6);
        pano.normal = normal;
        PanoramaShown shown(&pano);
        Harness h;
        h.Start();
        const SimBody& m = h.sim.model;
        EXPECT_NEAR(Dot(m.attitude.axis[1], normal), 1, 1e-4f);
        EXPECT_NEAR(Dot(m.attitude.axis[0], m.attitude.axis[2]), 0, 1e-4f);
        // The skids' lowest points lie on the sloped ground, the origin its height above it.
        int skids = 0;
        for (const SimBodyPoint& p : m.points) {
            if ((p.special & SF_GEAR_MASK) != 32) continue;
            ++skids;
            EXPECT_NEAR(Dot(Sub(p.world, pano.place), normal), 0, 0.005f);
            EXPECT_NEAR(Dot(Sub(p.sweepStart, p.world), normal), 0.05f, 1e-4f);
        }
        EXPECT_EQ(4, skids);
        EXPECT_NEAR(Dot(Sub(m.position, pano.place), normal), -m.lowestY, 0.005f);
    }
}

// A training's start in a panorama faces by the place, not by the 3D world's pilot place, which the
// pilot cannot see there: two world pilot places give the same attitude; at a runway in the air and
// hanging on the propeller the place's heading, on the ground the place's heading through its frame.
TEST(PanoramaStart, TrainingHeadingIgnoresTheWorldsPilotPlace) {
    struct Case {
        const char* what;
        bool torque;
        float height;
        float heading; // expected, degrees
    } cases[] = {
        {"hover training in the air", false, 2, 40},
        {"hover training on the ground", false, 0, 40},
        {"torque training", true, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePanorama pano;
        pano.heading = 40;
        pano.kind = 1;
        PanoramaShown shown(&pano);
        Basis attitude[2];
        for (int k = 0; k < 2; ++k) {
            Harness h;
            h.sim.sp.KAMERA_X = k == 0 ? 0 : 60;
            h.sim.sp.KAMERA_Z = k == 0 ? -10 : 45;
            h.sim.sp.STARTHOEHE = c.height;
            h.sim.sp.Schwebeflugtraining_Start = 9;
            h.sim.sp.Torquetraining_Start = 9;
            if (c.torque)
                Training.torqueActive = true;
            else
                Training.hoverTail = true;
            h.Start();
            attitude[k] = h.sim.model.attitude;
            // The same model placed by hand with the expected heading.
            SimBody placed = h.sim.model;
            PlaceModelOnGround(placed, c.heading, 0);
            const Vector3 up = c.torque ? Scale(-1, placed.attitude.axis[2]) : placed.attitude.axis[2];
            const Vector3 nose = c.torque ? h.sim.model.attitude.axis[1] : h.sim.model.attitude.axis[2];
            // Compared level: a ground start may pitch the nose.
            const float a = std::atan2(nose.z, nose.x), b = std::atan2(up.z, up.x);
            EXPECT_NEAR(0, std::remainder(a - b, 2 * 3.14159265f), 1e-3f) << "world pilot place " << k;
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(attitude[0].axis[a].x, attitude[1].axis[a].x, 1e-5f);
            EXPECT_NEAR(attitude[0].axis[a].z, attitude[1].axis[a].z, 1e-5f);
        }
    }
}

// On the ground a panorama's start faces the place's heading, through the place's frame, whether the
// pilot flies or trains there: an ordinary start, the hover training (held on the ground or lifted by its
// collective hold) and the inverted hover training stand the same way round, level or on a slope.
TEST(PanoramaStart, AGroundStartFacesThePlacesHeadingInEveryMode) {
    struct Mode {
        const char* what;
        int hoverPhase; // -1 none
        bool inverted;
    } modes[] = {
        {"ordinary start", -1, false},
        {"hover training, collective held", 0, false},
        {"hover training, collective free", 1, false},
        {"inverted hover training", 1, true},
    };
    for (const float heading : {40.0f, 180.0f, 360.0f})
        for (const Vector3 normal : {V(0, 1, 0), Normalize(V(0.3f, 1, -0.2f))})
            for (const Mode& mode : modes) {
                SCOPED_TRACE(testing::Message() << mode.what << ", heading " << heading << ", normal "
                                                << normal.x << ", " << normal.y << ", " << normal.z);
                FakePanorama pano;
                pano.heading = heading;
                pano.normal = normal;
                PanoramaShown shown(&pano);
                Harness h;
                h.sim.sp.STARTHOEHE = 0;
                h.sim.sp.Schwebeflugtraining_Ruecken = mode.inverted ? 1 : 0;
                if (mode.hoverPhase >= 0) Training.SetHoverPhase(mode.hoverPhase);
                h.Start();
                // The place's heading as the flight's starts take it, laid onto the slope.
                SimBody placed = h.sim.model;
                PlaceModelOnGround(placed, heading, 0);
                const Vector3 want = Normalize(Sub(placed.attitude.axis[2], Scale(Dot(placed.attitude.axis[2], normal), normal)));
                const Vector3 z = h.sim.model.attitude.axis[2];
                const Vector3 nose = Normalize(Sub(z, Scale(Dot(z, normal), normal)));
                EXPECT_GT(Dot(nose, want), 0.999f);
            }
}

// Smoke sinks to the ground; in the 3D world into the grass (its height below the ground), in a
// panorama only to the ground, which has no grass height.
TEST(SimSmoke, FloorIsTheGroundLessTheGrassOnlyInTheWorld) {
    struct PanoramaServices : HarnessServices {
        bool panorama = false;
        bool PanoramaShown() override { return panorama; }
    };
    for (bool panorama : {false, true}) {
        SCOPED_TRACE(panorama ? "panorama" : "3D world");
        PanoramaServices services;
        services.panorama = panorama;
        Harness h;
        h.sim.services = &services;
        h.sim.sp.GRASHOEHE = 0.5f;
        h.Start();
        h.sim.smoke.on = true;
        const float ground = h.sim.model.groundHeight;
        SmokePuff& p = h.sim.smoke.puffs[0];
        p.intensity = 1;
        p.position = V(1, ground - 0.3f, 12);
        h.sim.smoke.velocity[0] = V(0, -0.5f, 0);
        h.Run(0.03f);
        if (panorama)
            EXPECT_NEAR(p.position.y, ground, 0.005f) << "put back on the ground";
        else
            EXPECT_LT(p.position.y, ground - 0.3f) << "still sinking into the grass";
    }
}
