// Ground values from a world file as the flight uses them, and the flight's own guard against a state
// that is no longer a number.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "flight/SimModelLink.h"
#include "flight/tests/Harness.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool StateFinite(const Sim& s) {
    const Basis& a = s.model.attitude;
    return Finite(s.model.position) && Finite(s.fs.worldVelocity) && Finite(a.axis[0]) && Finite(a.axis[1]) &&
           Finite(a.axis[2]) && std::isfinite(s.fs.pitch.rate) && std::isfinite(s.fs.yaw.rate) &&
           std::isfinite(s.fs.roll.rate);
}

// The helicopter standing on its skids with the collective down.
void OnTheGround(Harness& h) {
    h.services.pilot = [](FunctionValues& fv) {
        for (int i = 0; i < 4; ++i)
            fv.assigned[i] = true, fv.value[i] = 0;
        fv.value[3] = -1;
    };
}

// A working folder of its own holding the world file the test writes, read by the simulator's reader.
class WorldGround : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        work_ = fs::temp_directory_path() / ("talver_ground_" + std::to_string(::getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_ / "UMWELT");
        fs::current_path(work_);
        SetModelParamSource(&params_);
        CreateModelRecords();
    }
    void TearDown() override {
        DestroyModelRecords();
        SetModelParamSource(nullptr);
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(work_, ec);
    }
    int ReadWorld(const std::string& text) {
        std::ofstream("UMWELT/TEST.WLT", std::ios::binary) << text;
        return ReadModelText(*WorldModel, "UMWELT\\TEST.WLT");
    }

    fs::path old_, work_;
    DefaultModelParamSource params_;
    ScopedGlobal<GroundSurface> grass_{DefaultGroundSurface};
};

} // namespace

// Friction and stiffness far beyond any ground, in the default ground and in a ground face: the values are
// bounded as the file is read and the model stands on that ground as on any other.
TEST_F(WorldGround, ValuesBeyondAnyGroundAreBoundedAndTheModelStandsOnThem) {
    const std::string face = "RGBAM 1,30,30,32,1,-1\n"
                             "P -10,0,-10,0\nP -10,0,10,0\nP 10,0,10,0\nP 10,0,-10,0\n";
    const std::string starts = "START 0,0,0,0,0,1\nSTART 1,0,0,0,0,1\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"BODEN", "BODEN 0.5,0.001,0.5,0.001,1e20,1e20,20000,80000,0.05,100\n" + starts},
        {"FBODEN",
         face + "FBODEN 4,0,1,2,3,1,-1,0.5,0.001,0.5,0.001,-1e30,1e30,20000,80000,0.05,100\n" + starts},
        {"FBODEN huge",
         face + "FBODEN 4,0,1,2,3,1,-1,1e30,1e30,1e30,1e30,1e30,1e30,1e38,1e38,1e30,1e38\n" + starts},
        {"FBODEN negative",
         face + "FBODEN 4,0,1,2,3,1,-1,-1e30,-1e30,-1e30,-1e30,-1e30,-1e30,-1e38,-1e38,-1e30,-1e38\n" +
             starts},
    };
    // A number beyond a float is none: the world file is refused at its line.
    EXPECT_EQ(1, ReadWorld("BODEN 0.5,0.001,0.5,0.001,0,1e39,20000,80000,0.05,100\n" + starts));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, ReadWorld(c.text));
        Harness h;
        std::vector<GroundFace> faces;
        WorldFromModel(*WorldModel, h.sim.startPlaces, faces);
        ASSERT_EQ(2u, h.sim.startPlaces.size());
        GroundFaceList = faces.empty() ? nullptr : faces.data();
        const GroundSurface& touched = faces.empty() ? DefaultGroundSurface : faces[0].surface;
        for (int k = 0; k < 10; ++k)
            EXPECT_TRUE(std::isfinite(touched.s[k]) && std::fabs(touched.s[k]) < 1e8f) << "value " << k;
        EXPECT_LE(touched.FrictionAddend(), 1.0f);
        EXPECT_LE(touched.FrictionFactor(), 2.0f);
        OnTheGround(h);
        h.Start();
        bool finite = true;
        h.Run(3.0f, [&] { finite = finite && StateFinite(h.sim); });
        EXPECT_TRUE(finite);
        EXPECT_EQ(0, h.restarts());
        EXPECT_GE(h.sim.fs.contactCode, 0) << "on the ground";
        EXPECT_LT(std::fabs(h.sim.model.position.y - 0.30f), 0.2f);
        GroundFaceList = nullptr;
    }
}

// A world file's start places lie in the world (630 m from its centre in each axis) and their headings
// within one turn. A START line that puts its place elsewhere is left out (and kept to be named), the rest
// of the world read: x = 3e38 flew the model out of sight, a height of -3e38 restarted every flight at
// once. A heading of 3e38 degrees starts the flight facing the same heading within one turn, and it stays
// on the ground.
TEST_F(WorldGround, StartPlacesLieInTheWorldAndTheirHeadingsWithinOneTurn) {
    for (const char* line : {"START 0,3e38,0,0,0,1\n", "START 0,0,-3e38,20,0,1\n", "START 0,0,0,631,0,1\n",
                             "START 0,-700,0,0,0,1\n"}) {
        EXPECT_EQ(0, ReadWorld(std::string(line) + "START 0,0,0,10,0,1\n")) << line;
        EXPECT_EQ(1, WorldModel->startCount) << line;
        EXPECT_EQ(1u, WorldModel->startsLeftOut.size()) << line;
    }
    ASSERT_EQ(0, ReadWorld("START 0,0,0,10,3e38,1\nSTART 0,630,0,-630,-90,1\nSTART 0,0,0,20,-3e38,1\n"));
    Harness h;
    std::vector<GroundFace> faces;
    WorldFromModel(*WorldModel, h.sim.startPlaces, faces);
    ASSERT_EQ(3u, h.sim.startPlaces.size());
    for (const StartPlace& p : h.sim.startPlaces) {
        EXPECT_GE(p.heading, 0.0f);
        EXPECT_LT(p.heading, 360.0f);
    }
    EXPECT_FLOAT_EQ(270, h.sim.startPlaces[1].heading);
    for (int place : {0, 2}) {
        SCOPED_TRACE(place);
        h.sim.startPlaces = {h.sim.startPlaces[place]};
        OnTheGround(h);
        h.Start();
        h.Run(3.0f);
        EXPECT_EQ(0, h.restarts());
        EXPECT_TRUE(StateFinite(h.sim));
        EXPECT_GE(h.sim.fs.contactCode, 0) << "on the ground";
        WorldFromModel(*WorldModel, h.sim.startPlaces, faces);
    }
}

// The program's restart reads a damaged model again; here the body as built stands in for the model file.
struct ReloadingServices : HarnessServices {
    Sim* sim = nullptr;
    SimBody built;
    int reloads = 0;
    void LoadModelIfChanged() override {
        if (!sim->model.partBroken && !sim->model.gearBent && !sim->model.rotorBroken) return;
        const Vector3 position = sim->model.position;
        sim->model = built;
        sim->model.position = position;
        ++reloads;
    }
};

// Whatever makes the flight's state stop being a number, the step treats it as a crash: the model starts
// again from its start place, and flies on from there. A state that is not a number never reaches the
// ground; a ground that gives a force that is not a number may have carried it into the model's points,
// and the restart reads the model again.
TEST(FlightGuard, AStateThatIsNotANumberIsACrash) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    static GroundFace face{};
    struct Case {
        const char* what;
        std::function<void(Sim&)> spoil;
        int reloads;
    } cases[] = {
        {"velocity", [&](Sim& s) { s.fs.worldVelocity.y = nan; }, 0},
        {"position", [&](Sim& s) { s.model.position.x = inf; }, 0},
        {"attitude", [&](Sim& s) { s.model.attitude.axis[2].z = nan; }, 0},
        {"rate", [&](Sim& s) { s.fs.roll.rate = nan; }, 0},
        {"ground",
         [&](Sim&) {
             face = GroundFace{-100, -100, 100, 100, DefaultGroundSurface, {0, 1, 0}, nullptr};
             face.surface.s[5] = nan;
             face.surface.s[6] = nan;
             GroundFaceList = &face;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        ReloadingServices services;
        services.sim = &h.sim;
        services.built = h.sim.model;
        services.pilot = [](FunctionValues& fv) {
            for (int i = 0; i < 4; ++i)
                fv.assigned[i] = true, fv.value[i] = 0;
            fv.value[3] = -1;
        };
        h.sim.services = &services;
        h.Start();
        h.Run(1.0f);
        ASSERT_EQ(0, h.restarts());
        c.spoil(h.sim);
        h.Run(2.0f);
        // The ground stays what it is until the test takes it away: its restart may crash once more.
        const int restarts = h.restarts();
        EXPECT_GE(restarts, 1) << "a crash";
        EXPECT_EQ(c.reloads > 0, services.reloads > 0);
        GroundFaceList = nullptr;
        // The flight started again: a number again, and standing on the ground from then on.
        bool finite = true;
        h.Run(2.0f, [&] { finite = finite && StateFinite(h.sim); });
        EXPECT_TRUE(finite);
        EXPECT_EQ(restarts, h.restarts());
        EXPECT_GE(h.sim.fs.contactCode, 0);
        EXPECT_LT(std::fabs(h.sim.model.position.y - 0.30f), 0.05f);
    }
}

// A flight that crashes by itself after every restart (here below the crash floor of a panorama without
// any ground, whose floor lies at 998 m) would restart for ever: after ten such crashes in a row the step
// stops it and says why, however long each flight lasted. A pilot who crashes now and then goes on
// restarting, and the pilot's own restarts count none.
TEST(FlightGuard, AFlightThatCrashesAtEveryStartIsStoppedNotRestartedForEver) {
    struct Floor : HarnessServices {
        std::function<float()> floor;
        bool PanoramaShown() override { return true; }
        float PanoramaCrashFloor() override { return floor(); }
        float ClipBehindObstacle(const SimBody&) override { return 1; }
    };
    auto runUntilStop = [](Harness& h, int maxRestarts) {
        float r = -1;
        for (long step = 0; step < 200000 && r > -2 && h.restarts() < maxRestarts; ++step)
            r = h.sim.SimulationStep();
        return r;
    };
    {
        Harness h;
        Floor services;
        services.floor = [] { return 998.0f; };
        h.sim.services = &services;
        OnTheGround(h);
        services.pilot = h.services.pilot;
        h.Start();
        EXPECT_EQ(-2.5f, runUntilStop(h, 1000));
        EXPECT_TRUE(h.sim.stoppedRestarting);
        EXPECT_EQ(9, h.restarts()) << "the tenth crash stops the flight";
        // A new flight starts afresh.
        h.sim.stoppedRestarting = false;
        h.Start();
        EXPECT_EQ(-2.5f, runUntilStop(h, 1000));
        EXPECT_EQ(18, h.restarts());
    }
    // Every flight lasts a while before it crashes: a pilot at the sticks goes on restarting it, however
    // often he crashes; a flight that crashes by itself, the sticks untouched, is stopped whatever its length.
    for (float length : {1.5f, 4.0f, 12.0f})
        for (bool pilot : {true, false}) {
            SCOPED_TRACE(std::to_string(length) + " s, " + (pilot ? "flown" : "hands off"));
            Harness h;
            Floor services;
            Sim& sim = h.sim;
            services.floor = [&sim, length] { return sim.fs.simTime > length ? 998.0f : -1e30f; };
            h.sim.services = &services;
            OnTheGround(h);
            services.pilot = [&sim, pilot, base = h.services.pilot](FunctionValues& fv) {
                base(fv);
                // A touch of roll in the second half second of each flight.
                if (pilot && sim.fs.simTime > 0.5f && sim.fs.simTime < 1.0f) fv.value[2] = 0.3f;
                // The transmitter's jitter is no pilot.
                fv.value[1] = 0.02f * std::sin(sim.fs.simTime * 50);
            };
            h.Start();
            const float r = runUntilStop(h, 15);
            EXPECT_EQ(!pilot, h.sim.stoppedRestarting);
            EXPECT_EQ(pilot ? -1.0f : -2.5f, r);
            if (!pilot) {
                EXPECT_EQ(9, h.restarts()) << "the tenth crash stops the flight";
            }
        }
    {
        // The pilot restarts a flight that crashed at once, again and again: his restarts are no crashes.
        Harness h;
        Floor services;
        services.floor = [] { return 998.0f; };
        h.sim.services = &services;
        h.Start();
        for (int i = 0; i < 5; ++i) {
            EXPECT_GT(runUntilStop(h, h.restarts() + 8), -2.0f);
            h.sim.pendingKey = 115; // F4
        }
        EXPECT_FALSE(h.sim.stoppedRestarting);
    }
}
