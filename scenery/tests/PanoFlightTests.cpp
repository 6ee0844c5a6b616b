// Flights on the shipped panoramas, headless: the helicopter hovers and lands on the helipad, the
// aeroplane rolls down the asphalt runway and feels its bumps, the fence stops what flies into it, the
// bench's rims hold a model set on them, and beyond the ground the model falls and crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"
#include "flight/tests/ViewFigures.h"
#include "platform/base/Paths.h"
#include "scenery/PanoGround.h"
#include "scenery/PanoScenery.h"
#include "scenery/SceneryValues.h"
#include "scenery/tests/PanoFixture.h"
#include "scenery/tests/ShippedSites.h"

using namespace simv;

namespace {
// Places of the airfield below are given in the 3D world's axes, as the sites are; in a panorama they
// lie relative to its site.
using Site = ShippedSite;
// The airfield (as the panoramas' generator builds it).
constexpr Vector3 kHelipadH{7, 0, -33};        // the helipad's H
constexpr Vector3 kRunwaySouthEnd{-3, 0, -38}; // the asphalt runway's start from the south
constexpr Vector3 kRunwayNorthEnd{-3, 0, 8};   // and from the north
constexpr Vector3 kTable{2.6f, 0.76f, 5.5f};   // the table's top
constexpr Vector3 kInFrontOfThePilot{6, 0, 2}; // the 3D world's start in front of the pilot
constexpr float kFenceX = -8, kBenchX = 1.84f, kBenchZ = 5.5f, kBenchTop = 0.46f;
constexpr int kAsphalt = 1, kConcrete = 2; // ground surfaces of the shipped .wlp

Vector3 Local(const Site& s, const Vector3& world) {
    return Sub(world, s.at);
}

// The shipped panoramas, copied once per test program into a working folder of its own: the tiles that
// the first load of a panorama cuts serve its later loads.
const std::filesystem::path& ShippedFolder() {
    static struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string tmpl = (std::filesystem::temp_directory_path() / "talver-pano-XXXXXX").string();
            if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder for the panoramas");
            path = tmpl;
            std::filesystem::create_directories(path / "UMWELT/Wlp");
            for (const Site& site : {kFlugplatz, kHelipad})
                std::filesystem::copy(std::filesystem::path(TALVER_BUILT_DATA) / "UMWELT/Wlp" / site.name,
                                      path / "UMWELT/Wlp" / site.name);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

// A shipped panorama loaded headless, in the shipped folder as the working folder.
struct ShippedPanorama {
    std::filesystem::path old = std::filesystem::current_path();
    int oldResolution = Panoaufloesung;
    explicit ShippedPanorama(const Site& site) {
        std::filesystem::current_path(ShippedFolder());
        Panoaufloesung = 8;
        const std::string name = site.name;
        ok = PanoramaBranch().Load("UMWELT\\Wlp\\" + name + "\\" + name + ".wlp") == 0;
    }
    ~ShippedPanorama() {
        PanoramaBranch().Release();
        Panoaufloesung = oldResolution;
        std::error_code ec;
        std::filesystem::current_path(old, ec);
    }
    bool ok = false;
};

// The start wishes of the settings, put back at the end.
struct StartWish {
    PanoStartWish saved = PanoStart;
    ~StartWish() { PanoStart = saved; }
};

// Moves the flown model to `p` with its points, as a start there would.
void MoveTo(Sim& sim, const Vector3& p) {
    sim.model.position = p;
    sim.fs.worldVelocity = sim.fs.bodyVelocity = Vector3{0, 0, 0};
    for (SimBodyPoint& q : sim.model.points)
        q.previous = q.sweepStart = q.world = Add(ToWorld(q.model, sim.model.attitude), p);
}

const GroundSurface* SurfaceUnder() {
    for (const ContactSlot& s : ContactSlots)
        if (s.point >= 0 && s.surface) return s.surface;
    return nullptr;
}
} // namespace

TEST(PanoFlight, HelicopterHoversAndLandsOnTheHelipad) {
    for (const Site& site : {kFlugplatz, kHelipad}) {
        SCOPED_TRACE(site.name);
        ShippedPanorama pano(site);
        ASSERT_TRUE(pano.ok);
        StartWish wish;
        PanoStart.heliKind = 5;
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        TestAutopilot ap;
        h.services.pilot = [&](FunctionValues& fv) { ap.Fly(h.sim, fv); };
        h.Start();
        // On the H, the pilot at the camera's place.
        const Vector3 start = h.sim.model.position, pad = Local(site, kHelipadH);
        EXPECT_NEAR(start.x, pad.x, 0.01f);
        EXPECT_NEAR(start.z, pad.z, 0.01f);
        EXPECT_NEAR(h.sim.pilotPosition.y, 1.7f, 0.01f);
        ap.heading = ModelHeading(h.sim.model.attitude);
        ap.target = Vector3{start.x, start.y - 0.3f, start.z}; // collective down: stays on the ground
        h.Run(1);
        EXPECT_GE(h.sim.fs.contactCode, 0) << "standing on the helipad";
        EXPECT_EQ(SurfaceUnder(), &ActivePano->surfaces[kConcrete]);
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
        EXPECT_NEAR(h.sim.model.position.x, pad.x, 1.0f);
        EXPECT_NEAR(h.sim.model.position.z, pad.z, 1.0f);
        EXPECT_EQ(SurfaceUnder(), &ActivePano->surfaces[kConcrete]) << "back on the helipad";
        EXPECT_EQ(0, h.restarts());
    }
}

// The start wish of the settings picks the place: the helipad, the table, a runway by its heading, and
// the place in front of the pilot for a kind the scenery lacks.
TEST(PanoFlight, TheStartWishChoosesThePlace) {
    ShippedPanorama pano(kFlugplatz);
    ASSERT_TRUE(pano.ok);
    StartWish wish;
    struct Case {
        int kind, heading10;
        Vector3 at;
    };
    for (const Case c : {Case{5, 0, kHelipadH}, Case{6, 0, kTable}, Case{77, 0, kInFrontOfThePilot},
                         Case{1, 27, kRunwayNorthEnd}, Case{1, 9, kRunwaySouthEnd}}) {
        PanoStart.heliKind = c.kind;
        PanoStart.heliExt = c.heading10;
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        h.Start();
        EXPECT_NEAR(h.sim.model.position.x, c.at.x, 0.01f) << c.kind;
        EXPECT_NEAR(h.sim.model.position.z, c.at.z, 0.01f) << c.kind;
        EXPECT_GT(h.sim.model.position.y, c.at.y) << c.kind;
        EXPECT_LT(h.sim.model.position.y, c.at.y + 0.6f) << c.kind;
    }
}

// The aeroplane on its wheels rolls down the asphalt runway at about 8 m/s. The runway's bumps (its
// rolling bump frequency and amplitude) repeat every pi / (5.5 f) metres along it: the model's vertical
// acceleration (over 40 ms, as a pilot would feel it), analysed along the way, has a clear line at that
// wavelength, which is gone when the same runway has no bumps.
TEST(PanoFlight, AnAeroplaneRollsOnTheRunwayAndFeelsItsBumps) {
    struct Sample {
        float z, a;
    };
    auto roll = [](bool bumps, float wavelength) {
        std::vector<Sample> samples;
        ShippedPanorama pano(kFlugplatz);
        EXPECT_TRUE(pano.ok);
        if (!bumps) {
            ActivePano->file.surfaces[kAsphalt].SetFloat(1, 0);
            ActivePano->file.surfaces[kAsphalt].SetFloat(3, 0);
        }
        StartWish wish;
        PanoStart.planeKind = 1;
        PanoStart.planeExt = 9;
        Harness h;
        h.sim.model = MakeTrainerPlaneBody();
        // Wheels of 5 cm radius on the gear's lowest points (nose 1, main 4 and 5).
        for (int centre : {1, 4, 5})
            h.sim.model.wheels.push_back(SimBodyWheel{centre, -1, -1, 0.05f, 0.02f});
        h.sim.modelType = 1;
        EXPECT_TRUE(LoadShippedAeroplane(h.sim.flu.p));
        // Without the propeller's torque and side pull it rolls straight with the rudder centred.
        h.sim.flu.p.M_PROP = 0;
        h.sim.flu.p.MOTORSEITENZUG = 0;
        h.services.pilot = [&](FunctionValues& fv) {
            const Sim& s = h.sim;
            for (int i = 6; i <= 10; ++i) {
                fv.assigned[i] = true;
                fv.value[i] = 0;
            }
            fv.value[9] = 1 - 2 * std::clamp(0.2f + 0.5f * (8 - s.fs.bodyVelocity.z), 0.0f, 1.0f);
            fv.value[7] = -0.15f; // a little down elevator keeps the nose wheel on the runway
            const float bank = std::asin(std::clamp(s.model.attitude.axis[0].y, -1.0f, 1.0f));
            fv.value[6] = std::clamp(-2.5f * bank + 0.25f * s.fs.roll.rate, -1.0f, 1.0f);
        };
        h.Start();
        const Vector3 start = h.sim.model.position, south = Local(kFlugplatz, kRunwaySouthEnd);
        EXPECT_NEAR(start.x, south.x, 0.01f);
        EXPECT_NEAR(start.z, south.z, 0.01f);
        // The acceleration over each 40 ms while it rolls at 6.5 to 9.5 m/s on the runway, once it has
        // settled from the start.
        float binStart = -1, binVy = 0, binZ = 0, lowest = 1e9f, highest = -1e9f, aside = 0;
        int binSteps = 0, steps = 0, airborne = 0;
        h.Run(12, [&] {
            const Sim& s = h.sim;
            if (s.fs.simTime < 2.5f || std::fabs(s.fs.bodyVelocity.z - 8) > 1.5f || s.model.position.z > 12) {
                binStart = -1;
                return;
            }
            ++steps;
            airborne += s.fs.contactCode < 0;
            lowest = std::fmin(lowest, s.model.position.y), highest = std::fmax(highest, s.model.position.y);
            aside = std::fmax(aside, std::fabs(s.model.position.x - start.x));
            if (binStart < 0) binStart = s.fs.simTime, binVy = s.fs.worldVelocity.y, binZ = 0, binSteps = 0;
            binZ += s.model.position.z, ++binSteps;
            if (s.fs.simTime - binStart >= 0.04f) {
                samples.push_back(
                    {binZ / binSteps, (s.fs.worldVelocity.y - binVy) / (s.fs.simTime - binStart)});
                binStart = s.fs.simTime, binVy = s.fs.worldVelocity.y, binZ = 0, binSteps = 0;
            }
        });
        EXPECT_EQ(0, h.restarts());
        EXPECT_LT(airborne, steps / 50) << "it keeps its wheels on the runway";
        EXPECT_LT(highest - lowest, 0.02f) << "no hops";
        EXPECT_LT(aside, 2.5f) << "along the runway";
        EXPECT_GT(samples.size(), 40u);
        if (!samples.empty()) {
            EXPECT_GT(samples.back().z - samples.front().z, 8 * wavelength);
        }
        return samples;
    };
    // The line of the acceleration along the way at one wavelength, per metre of roll.
    auto line = [](const std::vector<Sample>& s, float wavelength) {
        std::complex<double> sum = 0;
        for (std::size_t i = 1; i < s.size(); ++i)
            sum += std::polar<double>(s[i].a * (s[i].z - s[i - 1].z), -2 * 3.14159265 * s[i].z / wavelength);
        return std::abs(sum) / (s.back().z - s.front().z);
    };
    float wavelength = 0;
    {
        ShippedPanorama pano(kFlugplatz);
        ASSERT_TRUE(pano.ok);
        const PanoSurface& asphalt = ActivePano->file.surfaces[kAsphalt];
        ASSERT_GT(asphalt.BumpFrequency1(), 0);
        ASSERT_GT(asphalt.BumpAmplitude1(), 0);
        wavelength = 3.14159265f / (5.5f * asphalt.BumpFrequency1());
    }
    const std::vector<Sample> bumpy = roll(true, wavelength), smooth = roll(false, wavelength);
    ASSERT_GT(bumpy.size(), 1u);
    ASSERT_GT(smooth.size(), 1u);
    const double felt = line(bumpy, wavelength), none = line(smooth, wavelength);
    EXPECT_GT(felt, 5 * none) << "bumps " << felt << ", none " << none;
    for (float other : {0.5f, 0.7f, 1.4f, 2.0f})
        EXPECT_GT(felt, 3 * line(bumpy, other * wavelength)) << "at " << other << " times the wavelength";
}

// The helicopter flies from in front of the pilot across the asphalt runway toward the hut: 1 m high it
// flies into the fence beyond the runway and crashes; 3 m high it passes over the fence.
TEST(PanoFlight, AModelFlownIntoTheFenceCrashes) {
    for (float height : {1.0f, 3.0f}) {
        ShippedPanorama pano(kFlugplatz);
        ASSERT_TRUE(pano.ok);
        StartWish wish;
        PanoStart.heliKind = 3;
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        TestAutopilot ap;
        ap.maxTilt = 0.2f;
        h.services.pilot = [&](FunctionValues& fv) { ap.Fly(h.sim, fv); };
        h.Start();
        const Vector3 start = h.sim.model.position;
        ap.heading = ModelHeading(h.sim.model.attitude);
        ap.target = Vector3{start.x, height, start.z};
        h.Run(4);
        ASSERT_EQ(0, h.restarts());
        float fade = 0, lowest = 100;
        ap.target = Vector3{kFenceX - 8, height, start.z};
        h.Run(20, [&] {
            fade = std::fmax(fade, ActivePano->fade);
            if (h.sim.model.position.x < kFenceX + 1) lowest = std::fmin(lowest, h.sim.model.position.y);
        });
        if (height < 2) {
            EXPECT_EQ(1, h.restarts()) << "flown into the fence";
            EXPECT_GT(fade, 0.2f) << "drawn against the fence, striped";
            EXPECT_LT(lowest, 1.15f);
        } else {
            EXPECT_EQ(0, h.restarts()) << "over the fence";
            EXPECT_LT(h.sim.model.position.x, kFenceX - 5);
            EXPECT_GT(lowest, 1.5f);
        }
    }
}

// The helicopter set across a bench, its skids at right angles to the seat: the skids' ends hang over both
// sides of the 28 cm seat, so it rests on the seat's two rims (model edges on scenery edges). Set down
// beside the bench it falls to the ground.
TEST(PanoFlight, AModelSetOnTheBenchRestsOnItsRims) {
    for (float beside : {0.0f, 1.2f}) {
        ShippedPanorama pano(kFlugplatz);
        ASSERT_TRUE(pano.ok);
        ASSERT_GE(ActivePano->edges.size(), 12u) << "the rims of the table and the benches";
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        h.sim.sp.KOLLISIONSERKENNUNG = 1;
        // The skid tubes: from each front skid point to the back one on its side, held by both.
        SimBody& b = h.sim.model;
        for (int side = 0; side < 2; ++side) {
            SimBodyContactEdge e;
            e.a = 4 + side, e.b = 6 + side;
            e.anchor1 = e.a, e.anchor2 = e.b;
            e.length = Length(Sub(b.points[e.a].model, b.points[e.b].model));
            for (int k = 0; k < 4; ++k) {
                SimBodyPoint p;
                p.special = SF_EDGE_POINT | SF_SLOT_MASK;
                p.reference = SIM_REF_NONE;
                p.kind = 0;
                e.edgePoints[k] = static_cast<int>(b.points.size());
                b.points.push_back(p);
            }
            b.contactEdges.push_back(e);
        }
        for (int p : {4, 5, 6, 7})
            b.points[p].kind = 2;
        h.services.pilot = [](FunctionValues& fv) {
            for (int i = 0; i < 4; ++i)
                fv.assigned[i] = true, fv.value[i] = 0;
            fv.value[3] = -1; // collective right down
        };
        h.Start();
        // Skids along the world's x, across the seat; 2 cm above its top.
        b.attitude = Basis{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
        const Vector3 seat = Local(kFlugplatz, {kBenchX, kBenchTop, kBenchZ + beside});
        MoveTo(h.sim, {seat.x - 0.01f, seat.y + 0.02f - b.lowestY, seat.z});
        h.Run(3);
        EXPECT_EQ(0, h.restarts());
        const float skids = h.sim.model.position.y + b.lowestY;
        if (beside == 0) {
            EXPECT_NEAR(skids, seat.y, 0.03f) << "resting on the seat's rims";
            int held = 0;
            for (const SimBodyContactEdge& e : b.contactEdges)
                for (int p : e.edgePoints)
                    held += b.points[p].trackedEdge >= 0;
            EXPECT_GE(held, 2) << "the skids lie on the rims";
        } else {
            EXPECT_NEAR(skids, 0, 0.05f) << "beside the bench: on the ground";
        }
    }
}

// Off the ground (beyond the terrain's last ring) there is nothing: the model falls below the scenery's
// floor and crashes.
TEST(PanoFlight, BeyondTheGroundTheModelFallsAndCrashes) {
    {
        ShippedPanorama pano(kFlugplatz);
        ASSERT_TRUE(pano.ok);
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        h.Start();
        EXPECT_LT(ActivePano->crashFloor, -1.9f);
        MoveTo(h.sim, {700, 1, 700});
        h.Run(15);
        EXPECT_GE(h.restarts(), 1);
    }
    EXPECT_EQ(ActivePano, nullptr);
    EXPECT_EQ(ActivePanoramaGround, nullptr);
}

// The shipped camera values in both panoramas: from the photo's camera place each start place shows the
// model with room around it and the photo's horizon in the picture.
TEST(PanoFlight, ShippedCameraValuesShowTheModelAndTheHorizon) {
    for (const Site& site : {kFlugplatz, kHelipad}) {
        SCOPED_TRACE(site.name);
        ShippedPanorama pano(site);
        ASSERT_TRUE(pano.ok);
        Harness h;
        ASSERT_TRUE(StartOnShippedParameters(h));
        const ShippedModelSizes sizes = ReadShippedModelSizes();
        const Vector3 eye = ActivePanoramaGround->CameraPlace();
        ASSERT_FALSE(ActivePano->file.starts.empty());
        for (const StartPosition& s : ActivePano->file.starts)
            ExpectModelAndHorizonInView(h.sim, eye, Add(s.position, Vector3{0, 0.3f, 0}), sizes,
                                        "start kind " + std::to_string(s.kind), ActivePano->record.fov);
    }
}

// A start place's heading of any size, read from the scenery file and flown: the model stands on the
// ground facing the heading within one turn, as long as it likes. Unbounded, a heading of 3e38 degrees
// overflowed into the model's attitude and restarted every flight at once, for ever.
TEST(PanoFlight, AStartHeadingOfAnySizeStartsAFlightThatStaysOnTheGround) {
    StartWish wish;
    PanoStart.heliKind = 3; // in front of the pilot
    for (const float heading : {3e38f, -3e38f, 1e10f, 270.0f}) {
        SCOPED_TRACE(heading);
        WlpFile f = MakeTestWlp();
        f.starts[2].heading = heading;
        WlpFile read;
        ASSERT_TRUE(ReadWlp(WriteWlp(f), read));
        CDXPano pano;
        ASSERT_TRUE(pano.Assign("Umwelt\\Wlp\\Test\\Test.wlp", std::move(read)));
        PanoGround ground;
        ground.pano = &pano;
        ScopedGlobal<PanoramaGround*> active{ActivePanoramaGround, &ground};
        Harness h;
        ASSERT_TRUE(LoadShippedHelicopter(h.sim.hel.p));
        h.services.pilot = [](FunctionValues& fv) {
            for (int i = 0; i < 4; ++i)
                fv.assigned[i] = true, fv.value[i] = 0;
            fv.value[3] = -1; // collective down
        };
        h.Start();
        EXPECT_NEAR(h.sim.model.position.z, -5, 0.01f);
        h.Run(3);
        EXPECT_EQ(0, h.restarts());
        EXPECT_TRUE(std::isfinite(h.sim.model.attitude.axis[2].x));
        EXPECT_GE(h.sim.fs.contactCode, 0) << "on the ground";
    }
}
