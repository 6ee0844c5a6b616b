// Where and how a flight starts, headless, case by case: the 3D world's place, a panorama's runway, a
// panorama's other place and a panorama without places, on the ground and in the air, thrown by hand,
// in the torque trainer and in the hover training.
#include <gtest/gtest.h>

#include <cmath>

#include "flight/tests/FakePanorama.h"
#include "flight/tests/Harness.h"

using namespace simv;

namespace {

constexpr float kDeg = 3.14159265f / 180;
constexpr float kVStart = 4;
// The heading a hover or torque training in the 3D world takes seen from behind (its start 8): the pilot
// looks along the place's bearing from him, the model's tail toward him, give or take 25 degrees.
constexpr float kFromBehind = 1000;
constexpr float kNoHeading = -180; // no particular heading: the body axes as built

enum class Ground { World, Runway, Place, None };

// The nose of a model set up for heading `heading` (degrees), level.
Vector3 NoseOf(SimBody body, float heading) {
    PlaceModelOnGround(body, heading, 0);
    return body.attitude.axis[2];
}

float AngleBetween(const Vector3& a, const Vector3& b) {
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(Normalize(a), Normalize(b))))) / kDeg;
}

} // namespace

// Every case of the start: position (the place, its origin height and start height, then what the case
// lifts it by and how far it is set back along its nose), heading (for a ground start at a panorama
// place the place's frame turns the model to the place's heading) and forward speed. The world's place
// faces 30 degrees, the panorama's 130 (the flight's convention).
TEST(SimReset, EveryStartByPlaceHeightLaunchAndTraining) {
    struct Case {
        const char* what;
        bool plane;
        Ground ground;
        float height;
        bool thrown, torque;
        int hoverPhase; // -1 none
        bool inverted;
        // expected
        float lift, sizes, radii; // metres, model sizes and contact radii above the place's start point
        float back;               // metres set back along the nose
        float heading;            // degrees
        float speed;              // forward, m/s
    } cases[] = {
        {"world, ground", false, Ground::World, 0, false, false, -1, false, 0, 0, 0, 0, 30, 0},
        {"world, air", false, Ground::World, 5, false, false, -1, false, 0, 0, 0, 7.5f, 30, kVStart},
        {"world, air, aeroplane", true, Ground::World, 5, false, false, -1, false, 0, 0, 0, 22.5f, 30,
         kVStart},
        {"world, thrown", true, Ground::World, 0, true, false, -1, false, 2, 0, 0, 0, 30, kVStart},
        {"world, thrown from a height", true, Ground::World, 5, true, false, -1, false, 0, 0, 0, 0, 30,
         kVStart},
        {"world, torque", true, Ground::World, 0, false, true, -1, false, 0, 1.5f, 0, 0, kFromBehind, 0},
        {"world, hover held", false, Ground::World, 0, false, false, 0, false, 0, 0, 1.1f, 0, kFromBehind, 0},
        {"world, hover in the air", false, Ground::World, 5, false, false, 1, false, 0, 0, 0, 7.5f,
         kFromBehind, kVStart},
        {"runway, ground", false, Ground::Runway, 0, false, false, -1, false, 0, 0, 0, 0, 130, 0},
        {"runway, air", false, Ground::Runway, 5, false, false, -1, false, 0, 0, 0, 7.5f, 130, kVStart},
        {"runway, air, aeroplane", true, Ground::Runway, 5, false, false, -1, false, 0, 0, 0, 22.5f, 130,
         kVStart},
        {"runway, thrown", true, Ground::Runway, 0, true, false, -1, false, 2, 0, 0, 0, 130, kVStart},
        {"runway, torque", true, Ground::Runway, 0, false, true, -1, false, 0, 1.5f, 0, 0, 130, 0},
        {"runway, hover held", false, Ground::Runway, 0, false, false, 0, false, 0, 0, 1.1f, 0, 130, 0},
        {"place, ground", false, Ground::Place, 0, false, false, -1, false, 0, 0, 0, 0, 130, 0},
        {"place, air", false, Ground::Place, 5, false, false, -1, false, 0, 0, 0, 0, kNoHeading, kVStart},
        {"place, air, aeroplane", true, Ground::Place, 5, false, false, -1, false, 0, 0, 0, 0, kNoHeading,
         kVStart},
        {"place, thrown", true, Ground::Place, 0, true, false, -1, false, 2, 0, 0, 0, 130, kVStart},
        {"place, thrown from a height", true, Ground::Place, 5, true, false, -1, false, 0, 0, 0, 0,
         kNoHeading, kVStart},
        {"place, torque", true, Ground::Place, 0, false, true, -1, false, 0, 1.5f, 0, 0, 130, 0},
        {"place, torque from a height", true, Ground::Place, 5, false, true, -1, false, 0, 1.5f, 0, 0, 130,
         0},
        {"place, hover held in the air", false, Ground::Place, 5, false, false, 0, false, 0, 0, 1.1f, 0,
         kNoHeading, kVStart},
        {"place, inverted hover", false, Ground::Place, 0, false, false, 1, true, 1.4f, 0, 0, 0, 130, 0},
        {"place, inverted hover held", false, Ground::Place, 0, false, false, 0, true, 0, 0, 1.1f, 0, 130, 0},
        {"no places, ground", false, Ground::None, 0, false, false, -1, false, 0, 0, 0, 0, kNoHeading,
         kVStart},
        {"no places, air", false, Ground::None, 5, false, false, -1, false, 0, 0, 0, 0, kNoHeading, kVStart},
        {"no places, thrown", true, Ground::None, 0, true, false, -1, false, 0, 0, 0, 0, kNoHeading, kVStart},
        {"no places, torque", true, Ground::None, 0, false, true, -1, false, 0, 0, 0, 0, kNoHeading, 0},
        {"no places, hover held", false, Ground::None, 0, false, false, 0, false, 0, 0, 1.1f, 0, kNoHeading,
         kVStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePanorama pano;
        pano.place = V(3, 0.5f, 8);
        pano.heading = 130;
        pano.kind = c.ground == Ground::Runway ? 1 : 3;
        pano.places = c.ground != Ground::None;
        PanoramaShown shown(c.ground == Ground::World ? nullptr : &pano);
        Harness h;
        if (c.plane) {
            h.sim.model = MakeTrainerPlaneBody();
            h.sim.modelType = 1;
        }
        h.sim.startPlaces[0].heading = 30;
        h.sim.sp.STARTHOEHE = c.height;
        h.sim.sp.V_START = kVStart;
        h.sim.sp.Schwebeflugtraining_Ruecken = c.inverted ? 1 : 0;
        h.sim.model.handLaunch = c.thrown;
        if (c.torque) Training.SetTorquePhase(0);
        if (c.hoverPhase >= 0) Training.SetHoverPhase(c.hoverPhase);
        h.Start();

        const SimBody& m = h.sim.model;
        const Basis& a = m.attitude;
        // Hanging on the propeller the nose points up and the heading lies along the turned body y axis.
        const Vector3 nose = c.torque ? Scale(-1, a.axis[1]) : a.axis[2];
        const Vector3 place = c.ground == Ground::World ? h.sim.startPlaces[0].point : pano.place;
        Vector3 want = c.ground == Ground::None ? V(2, 5, 0) : Add(place, V(0, c.height - m.lowestY, 0));
        want.y += c.lift + c.sizes * h.sim.ModelSize() + c.radii * m.contactRadius;
        Vector3 wantNose;
        if (c.heading == kFromBehind) {
            const Vector3 behind = NoseOf(m, 180);
            EXPECT_LT(AngleBetween(V(nose.x, 0, nose.z), behind), 25.01f);
            wantNose = Normalize(V(nose.x, 0, nose.z));
        } else {
            wantNose = NoseOf(m, c.heading);
            EXPECT_LT(AngleBetween(V(nose.x, 0, nose.z), wantNose), 0.05f)
                << "nose " << nose.x << ", " << nose.z << ", wanted " << wantNose.x << ", " << wantNose.z;
        }
        want = Sub(want, Scale(c.back, wantNose));
        EXPECT_NEAR(m.position.x, want.x, 1e-3f);
        EXPECT_NEAR(m.position.y, want.y, 1e-3f);
        EXPECT_NEAR(m.position.z, want.z, 1e-3f);
        if (c.torque) {
            EXPECT_GT(a.axis[2].y, 0.999f) << "not nose up";
        }
        EXPECT_NEAR(a.axis[1].y, c.torque ? 0 : (c.inverted ? -1 : 1), 1e-3f);
        EXPECT_NEAR(Dot(h.sim.fs.worldVelocity, a.axis[2]), c.speed, 1e-4f);
        EXPECT_NEAR(Length(h.sim.fs.worldVelocity), c.speed, 1e-4f) << "moving other than forward";
    }
}
