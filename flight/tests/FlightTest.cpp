// The step on the headless harness: scripted frame times and controls, the flat world, the
// helicopter built in code with the shipped parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "flight/FlightTexts.h"
#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"
#include "transmitter/Funktion.h"

namespace {

void ZeroForces(Sim& sim) {
    sim.fs.CurrentForceFunction = [](AxisState& y, AxisState& p, AxisState& r, Vector3& f,
                                     const ForceInputs&) {
        y.moment = p.moment = r.moment = 0;
        f = Vector3{0, 0, 0};
    };
}

HelParams ShippedParams() {
    HelParams p;
    EXPECT_TRUE(LoadShippedHelicopter(p));
    return p;
}

struct Flight : Harness {
    TestAutopilot ap;
    explicit Flight(float frameTime = 0.02f) : Harness(frameTime) {
        sim.hel.p = ShippedParams();
        services.pilot = [this](FunctionValues& fv) { ap.Fly(sim, fv); };
    }
    void Start() {
        Harness::Start();
        ap.heading = ModelHeading(sim.model.attitude);
        ap.target = sim.model.position;
        ap.target.y = 1.5f;
    }
};

} // namespace

TEST(SimStep, EscapeStopsBeforeAnyPhysics) {
    Harness h;
    h.Start();
    h.Run(0.2f);
    Vector3 before = h.sim.model.position;
    float t = h.sim.fs.simTime;
    h.sim.pendingKey = 27;
    EXPECT_EQ(-2.5f, h.sim.SimulationStep());
    EXPECT_EQ(0, h.sim.pendingKey);
    EXPECT_EQ(t, h.sim.fs.simTime);
    EXPECT_EQ(0, std::memcmp(&before, &h.sim.model.position, sizeof before));
    // Another key stays pending and makes every call a visual frame.
    h.sim.pendingKey = 'Q';
    int frames = h.sim.fs.frameCounter;
    h.sim.SimulationStep();
    h.sim.SimulationStep();
    EXPECT_EQ('Q', h.sim.pendingKey);
    EXPECT_EQ(h.sim.fs.frameCounter, frames + 2);
}

TEST(SimStep, SubStepCountAndLength) {
    EXPECT_EQ(6.0f, std::ceil(SubStepCount(0.0022f)));
    EXPECT_EQ(6.0f, std::ceil(SubStepCount(0.001f)));
    EXPECT_EQ(19.0f, std::ceil(SubStepCount(0.15f)));
    EXPECT_NEAR(SubStepCount(0.01f), 6.29f, 0.01f);

    // Over one frame the sub-steps add up to frame time / ZEITDEHNUNG, with ceil(n) calls a frame.
    for (float stretch : {1.0f, 2.0f}) {
        Harness h(0.04f);
        h.sim.sp.ZEITDEHNUNG = stretch;
        ZeroForces(h.sim);
        h.Start();
        ZeroForces(h.sim);
        h.sim.SimulationStep(); // the first call after a reset is a frame
        int calls = 0;
        float sum = 0;
        int frames = h.sim.fs.frameCounter;
        while (h.sim.fs.frameCounter == frames) {
            float t = h.sim.fs.simTime;
            h.sim.SimulationStep();
            sum += h.sim.fs.simTime - t;
            ++calls;
        }
        // The frame's own call already uses the new length; count the calls of one whole frame.
        float dt = h.sim.fs.dt;
        EXPECT_NEAR(0.04f / stretch, sum, 1e-5f) << stretch;
        EXPECT_EQ(std::ceil(SubStepCount(0.04f)), static_cast<float>(calls));
        EXPECT_NEAR(dt * std::ceil(SubStepCount(0.04f)), 0.04f / stretch, 1e-6f);
    }
}

// Fast motion: a frame takes as many sub-steps as keep each no longer than at ZEITDEHNUNG 1, and they still
// add up to the frame time / ZEITDEHNUNG.
TEST(SimStep, FastMotionTakesMoreSubStepsNoLongerThanInRealTime) {
    for (float stretch : {0.1f, 0.2f, 0.3f, 0.5f, 0.7f})
        for (float frame : {0.004f, 0.04f, 0.15f}) {
            SCOPED_TRACE("ZEITDEHNUNG " + std::to_string(stretch) + ", frames of " + std::to_string(frame));
            Harness h(frame);
            h.sim.sp.ZEITDEHNUNG = stretch;
            h.Start();
            ZeroForces(h.sim);
            h.sim.SimulationStep(); // the first call after a reset is a frame
            int calls = 0;
            float sum = 0;
            const int frames = h.sim.fs.frameCounter;
            while (h.sim.fs.frameCounter == frames) {
                const float t = h.sim.fs.simTime;
                h.sim.SimulationStep();
                sum += h.sim.fs.simTime - t;
                ++calls;
            }
            const float realTime = frame / std::ceil(SubStepCount(frame)); // the sub-step at 1
            EXPECT_NEAR(frame / stretch, sum, 1e-4f * frame / stretch);
            EXPECT_LE(h.sim.fs.dt, realTime);
            EXPECT_GT(frame / stretch / static_cast<float>(calls - 1), realTime)
                << "more sub-steps than needed";
        }
}

// In real time and slow motion the frame's sub-steps are its own: n and the sub-step's length are those of
// the frame time at every frame, bit for bit, whatever the frame times.
TEST(SimStep, RealTimeAndSlowMotionKeepTheFramesOwnSubSteps) {
    const float frames[] = {0.0005f, 0.004f, 0.017f, 0.033f, 0.07f, 0.15f, 0.4f};
    for (float stretch : {1.0f, 2.0f, 10.0f}) {
        SCOPED_TRACE("ZEITDEHNUNG " + std::to_string(stretch));
        Harness h;
        h.sim.sp.ZEITDEHNUNG = stretch;
        h.Start();
        ZeroForces(h.sim);
        int checked = 0;
        for (int i = 0; i < 20000 && h.restarts() == 0; ++i) {
            h.services.frameTime = frames[(i / 37) % std::size(frames)];
            h.sim.SimulationStep();
            if (h.sim.fs.subStepCounter != 1) continue;
            const float frame = h.sim.fs.frameTime;
            ASSERT_EQ(SubStepCount(frame), h.sim.fs.n);
            ASSERT_EQ(frame / (std::ceil(SubStepCount(frame)) * stretch), h.sim.fs.dt);
            ++checked;
        }
        EXPECT_GT(checked, 500);
    }
}

TEST(SimStep, IntegrationRuleFollowsContactHistory) {
    Harness h;
    h.sim.sp.STARTHOEHE = 0;
    h.Start();
    ZeroForces(h.sim);
    h.Run(0.3f);
    ASSERT_GE(h.sim.fs.contactCode, 0);
    EXPECT_FALSE(h.sim.fs.lastRuleTrapezoid);
    // Lift it clear: the first airborne sub-step still uses Euler, the second the trapezoid.
    h.sim.model.position.y += 2;
    h.sim.SimulationStep();
    EXPECT_EQ(-1, h.sim.fs.contactCode);
    EXPECT_FALSE(h.sim.fs.lastRuleTrapezoid);
    h.sim.SimulationStep();
    EXPECT_TRUE(h.sim.fs.lastRuleTrapezoid);
}

TEST(SimStep, FrameRateOnlyAfterThreeQuartersOfASecond) {
    Harness h(0.02f);
    h.Start();
    ZeroForces(h.sim);
    h.sim.sp.STARTHOEHE = 0;
    float firstRate = -1, firstTime = 0;
    while (h.sim.fs.simTime < 1.5f && firstRate < 0) {
        float r = h.sim.SimulationStep();
        if (r > 0) {
            firstRate = r;
            firstTime = h.sim.fs.simTime;
        } else
            EXPECT_EQ(-1.0f, r);
    }
    EXPECT_GT(firstTime, 0.75f);
    EXPECT_NEAR(firstRate, 50.0f, 1.0f);
}

TEST(SimPhysics, FreeFallFollowsHalfGTSquared) {
    Harness h;
    h.sim.sp.STARTHOEHE = 50;
    h.Start();
    ZeroForces(h.sim);
    h.Run(0.05f); // past the reset's first sub-step
    float y0 = h.sim.model.position.y, v0 = h.sim.fs.worldVelocity.y, t0 = h.sim.fs.simTime;
    h.Run(1.0f);
    float t = h.sim.fs.simTime - t0;
    EXPECT_NEAR(h.sim.model.position.y - y0 - v0 * t, -0.5f * 9.81f * t * t, 0.01f);
    EXPECT_NEAR(h.sim.fs.worldVelocity.y - v0, -9.81f * t, 0.001f);
    EXPECT_EQ(0, h.sim.restarts);
}

TEST(SimFlight, GovernorAndHoverThrust) {
    Flight f;
    f.Start();
    f.Run(8.0f);
    ASSERT_EQ(0, f.restarts());
    float sumT = 0, minRpm = 1e9f, maxRpm = 0;
    int n = 0;
    f.Run(4.0f, [&] {
        sumT += f.sim.hel.s.lastThrust;
        ++n;
        minRpm = std::min(minRpm, f.sim.hel.s.rotorSpeed);
        maxRpm = std::max(maxRpm, f.sim.hel.s.rotorSpeed);
    });
    float W = f.sim.hel.k.W;
    EXPECT_NEAR(sumT / n, W, 0.05f * W);
    float nominal = f.sim.hel.k.nominalRotorSpeed;
    EXPECT_GT(minRpm, 0.95f * nominal);
    EXPECT_LT(maxRpm, 1.05f * nominal);
}

TEST(SimFlight, AutopilotHoldsAHoverAndLands) {
    Flight f;
    f.Start();
    f.Run(6.0f); // lift off and settle
    ASSERT_EQ(0, f.restarts());
    float worst = 0;
    f.Run(20.0f, [&] {
        Vector3 d = simv::Sub(f.sim.model.position, f.ap.target);
        worst = std::max({worst, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    });
    EXPECT_EQ(0, f.restarts());
    EXPECT_LT(worst, 0.5f); // inside a 1 m box
    EXPECT_GT(f.sim.model.attitude.axis[1].y, 0.98f);

    // Landing: descend slowly onto the skids.
    f.ap.target.y = -0.5f;
    f.Run(12.0f);
    EXPECT_EQ(0, f.restarts());
    EXPECT_GE(f.sim.fs.contactCode, 0);
    EXPECT_LT(f.sim.model.heightAboveGround, 0.35f);
    EXPECT_GT(f.sim.model.attitude.axis[1].y, 0.99f);
}

TEST(SimGround, GroundStartComesToRestAndDoesNotCreep) {
    Harness h;
    h.sim.hel.p = ShippedParams();
    h.Start();
    ZeroForces(h.sim);
    // The skids' damping grows with the square of the speed, so the last millimetres of bounce
    // die away slowly: below 2 cm/s after 3 s, below 1 cm/s after 6 s.
    float late = 0;
    h.Run(2.0f);
    h.Run(1.0f, [&] { late = std::max(late, simv::Length(h.sim.fs.worldVelocity)); });
    EXPECT_LT(late, 0.02f);
    h.Run(2.0f);
    late = 0;
    h.Run(1.0f, [&] { late = std::max(late, simv::Length(h.sim.fs.worldVelocity)); });
    EXPECT_LT(late, 0.01f);
    Vector3 p0 = h.sim.model.position;
    h.Run(30.0f);
    EXPECT_LT(std::hypot(h.sim.model.position.x - p0.x, h.sim.model.position.z - p0.z), 0.005f);
    EXPECT_EQ(0, h.sim.restarts);
}

TEST(SimGround, HalfMetreDropBouncesLowerEachTime) {
    Harness h;
    h.sim.hel.p = ShippedParams();
    h.sim.sp.STARTHOEHE = 0.5f;
    h.Start();
    ZeroForces(h.sim);
    float minY = 10, prevVy = 0;
    std::vector<float> peaks;
    h.Run(3.0f, [&] {
        float y = h.sim.model.position.y, vy = h.sim.fs.worldVelocity.y;
        minY = std::min(minY, y);
        if (prevVy > 0 && vy <= 0) peaks.push_back(y);
        prevVy = vy;
    });
    EXPECT_EQ(0, h.sim.restarts);
    ASSERT_GE(peaks.size(), 2u);
    EXPECT_LT(peaks[1], peaks[0]);
    EXPECT_LT(peaks[0], 0.3f + 0.1f); // well below the drop height
    EXPECT_GT(minY, 0.3f - 0.03f);    // the skids give way by centimetres
}

// A skid hung far out on its strut, far longer than the rotor: the strut takes the load as the airframe
// does, and the skid, on a lever that makes it weigh micrograms, neither throws the helicopter off the
// ground nor crashes it: with the collective down it stands level, at every frame time the program meets
// (the longer the frame, the longer the sub-step that carries the skid into the ground).
class FarSkid : public ::testing::TestWithParam<float> {};

TEST_P(FarSkid, ASkidKilometresOutStandsLevel) {
    for (const float out : {300.0f, 1000.0f, 2000.0f, 6100.0f}) {
        SCOPED_TRACE("skid " + std::to_string(out) + " m out");
        Harness h(GetParam());
        h.sim.hel.p = ShippedParams();
        SimBodyPoint& skid = h.sim.model.points[4];
        skid.model.x = out;
        skid.rest = simv::Sub(skid.model, h.sim.model.points[skid.reference].model);
        h.sim.model.ComputeRadii();
        h.services.pilot = [](FunctionValues& fv) {
            for (int i = 0; i < 12; ++i)
                fv.assigned[i] = true, fv.value[i] = 0;
            fv.value[3] = -1; // collective down
            fv.value[9] = -1; // the governor holds the head speed
        };
        h.Start();
        float highest, tilt;
        h.RunWatchingStance(10, highest, tilt);
        EXPECT_EQ(0, h.restarts());
        EXPECT_LT(highest, 0.5f);
        EXPECT_LT(tilt, 0.01f);
        EXPECT_GT(h.sim.model.attitude.axis[1].y, 0.999f);
    }
}

INSTANTIATE_TEST_SUITE_P(SimGround, FarSkid, ::testing::ValuesIn(kEveryFrameTime),
                         [](const auto& info) { return FramesOf(info.param); });

TEST(SimGround, HardCrashRestarts) {
    Harness h;
    h.sim.hel.p = ShippedParams();
    h.sim.sp.STARTHOEHE = 15;
    h.Start();
    ZeroForces(h.sim);
    h.Run(4.0f);
    EXPECT_EQ(1, h.sim.restarts);
    EXPECT_EQ(1, h.services.waits); // the still picture before the restart
}

TEST(SimDeterminism, SameInputsSameFlight) {
    auto fly = [](float frameTime) {
        Flight f(frameTime);
        f.Start();
        f.Run(10.0f);
        return std::make_pair(f.sim.model.position, f.restarts());
    };
    auto a = fly(0.02f), b = fly(0.02f);
    EXPECT_EQ(0, std::memcmp(&a.first, &b.first, sizeof a.first));
}

// The integration, not a controller, keeps the flight the same at 30 and at 100 frames per second:
// fixed controls, no autopilot, from a start in the air.
TEST(SimDeterminism, FrameRateDoesNotChangeTheFlight) {
    auto fly = [](float frameTime) {
        Harness h(frameTime);
        h.sim.hel.p = ShippedParams();
        h.sim.sp.STARTHOEHE = 20;
        h.services.pilot = [](FunctionValues& fv) {
            for (int i = 0; i < 4; ++i)
                fv.assigned[i] = true;
            fv.value[0] = fv.value[2] = 0;
            fv.value[1] = 0.2f; // some forward cyclic
            fv.value[3] = 0.1f; // a little above hover
        };
        h.Start();
        const Vector3 start = h.sim.model.position;
        h.Run(2.0f);
        EXPECT_EQ(0, h.restarts()) << frameTime;
        return std::make_pair(simv::Sub(h.sim.model.position, start), h.sim.fs.simTime);
    };
    auto slow = fly(1.0f / 30), fast = fly(1.0f / 100);
    const float moved = simv::Length(fast.first);
    EXPECT_GT(moved, 1.0f); // the flight goes somewhere
    EXPECT_LT(simv::Length(simv::Sub(slow.first, fast.first)), 0.05f * moved)
        << slow.first.x << " " << slow.first.y << " " << slow.first.z << " / " << fast.first.x << " "
        << fast.first.y << " " << fast.first.z;
}

// The shipped parameter file stays inside the descriptor's limits, and those limits keep every
// value the helicopter model divides by positive.
TEST(SimData, ShippedHelicopterWithinLimits) {
    HelParams p;
    ASSERT_TRUE(LoadShippedHelicopter(p));
    EXPECT_EQ("TRAINER", SlotName(PhysikParamTable[HelSlot::MOD_NAME])); // names the model file
    for (int slot = 11; slot <= HelSlot::LAST; ++slot) {
        const ParamSlot& s = PhysikParamTable[slot];
        if (s.isFloat) {
            EXPECT_TRUE(s.value >= s.min && s.value <= s.max) << PhysikParamKey(0, slot) << " " << s.value;
        }
    }
    for (int slot :
         {HelSlot::MASSE, HelSlot::ROTORDURCHMESSER, HelSlot::J_ROLL, HelSlot::J_NICK, HelSlot::J_GIER,
          HelSlot::MOTORDREHZAHL, HelSlot::HAUPTROTORUEBERS, HelSlot::GETRIEBEWIRKUNGSGR,
          HelSlot::ROTORDREHZAHL, HelSlot::J_ROTOR, HelSlot::ROTORDURCHM_H, HelSlot::ROTORDREHZAHL_H,
          HelSlot::V_HRSERVO, HelSlot::HAUPT_CR, HelSlot::SPORN_CR, HelSlot::A_MAX})
        EXPECT_GT(PhysikParamTable[slot].min, 0.0f) << PhysikParamKey(0, slot);
    // Out-of-range values reach the model clamped to the slot's limits; the markers of the
    // extras stay as they are.
    PhysikParamTable[HelSlot::MASSE].value = -3;
    PhysikParamTable[HelSlot::ROTORDREHZAHL].value = 0;
    HelParams q = HelParams::FromTable(PhysikParamTable);
    EXPECT_EQ(PhysikParamTable[HelSlot::MASSE].min, q.MASSE);
    EXPECT_EQ(PhysikParamTable[HelSlot::ROTORDREHZAHL].min, q.ROTORDREHZAHL);
    EXPECT_EQ(1001.0f, PhysikParamTable[ParSlot::CG_FW_Y].value);
}

// Each shipped aeroplane's parameter file stays inside the descriptor's limits (a value outside would
// reach the model clamped, not as written) and names a model file and an engine sound that are shipped.
TEST(SimData, ShippedAeroplanesWithinLimits) {
    struct Case {
        const char* par;
        const char* model;
        const char* sound;
    } cases[] = {{"FLUGZEUG\\TRAINER.PAR", "TRAINER", "viertakt"}, {"FLUGZEUG\\AKRO.PAR", "AKRO", "elektro"}};
    ScopedGlobal<ParamSlot[PHYSIK_PARAM_SLOTS]> physik{PhysikParamTable};
    const std::filesystem::path built = TALVER_BUILT_DATA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.par);
        std::error_code ec;
        const auto old = std::filesystem::current_path(ec);
        std::filesystem::current_path(TALVER_SHIPPED_DATA, ec);
        const bool read =
            LoadDefaultParameters(PhysikParamTable, 1).ok && ReadParFileAt(c.par, PhysikParamTable);
        std::filesystem::current_path(old, ec);
        ASSERT_TRUE(read);
        EXPECT_EQ(c.model, SlotName(PhysikParamTable[FluSlot::MOD_NAME]));
        EXPECT_EQ(c.sound, SlotName(PhysikParamTable[FluSlot::ACRO_SND_NAME]));
        EXPECT_TRUE(std::filesystem::exists(built / "FLUGZEUG" / (std::string(c.model) + ".MOD")));
        for (const char* suffix : {".wav", "_.wav"})
            EXPECT_TRUE(std::filesystem::exists(built / "FLUGZEUG" / (std::string(c.sound) + suffix)));
        for (int slot = 1; slot <= FluSlot::LAST; ++slot) {
            const ParamSlot& s = PhysikParamTable[slot];
            if (s.isFloat)
                EXPECT_TRUE(s.value >= s.min && s.value <= s.max)
                    << PhysikParamKey(1, slot) << " " << s.value;
            else
                EXPECT_TRUE(s.intValue >= s.intMin && s.intValue <= s.intMax)
                    << PhysikParamKey(1, slot) << " " << s.intValue;
        }
    }
}

TEST(SimWind, GustsTurbulenceAndTolerance) {
    // Segment lengths of the speed gusts: 1.5 / (V_WIND + 1) plus up to 0.1 s.
    for (float wind : {0.0f, 10.0f}) {
        Harness h;
        h.sim.sp.V_WIND = wind;
        h.sim.sp.V_WIND_TOL = wind > 0 ? 3 : 0;
        h.sim.sp.WINDRICHTG_TOL = 20;
        h.Start();
        GustGenerator& g = h.sim.fs.windSpeed;
        float base = 1.5f / (wind + 1);
        h.sim.fs.simTime = 0.01f;
        h.sim.GustStep(g); // the first step after a reset starts a segment
        EXPECT_FLOAT_EQ(0.001f, g.segStart);
        for (int i = 0; i < 50; ++i) {
            h.sim.fs.simTime = g.segEnd + 0.0001f;
            float out = h.sim.GustStep(g);
            EXPECT_GE(g.duration, base - 1e-4f);
            EXPECT_LE(g.duration, base + 0.1f + 1e-4f);
            EXPECT_GE(out, g.min - 1e-4f);
            EXPECT_LE(out, g.max + 1e-4f);
        }
    }
    // Three in ten turbulence segments are pauses of 0.2 to 1.7 s; the others last 0.03 to 0.28 s.
    Harness h;
    h.sim.sp.V_WIND = 5;
    h.sim.sp.V_WIND_TOL = 2;
    h.Start();
    float value = 0, next = 0, zero = 0, total = 0;
    for (int i = 0; i < 4000; ++i) {
        h.sim.fs.simTime = next + 0.0001f;
        float start = h.sim.fs.simTime;
        h.sim.ThermalStep(value, next);
        float span = next - start;
        if (value == 0) {
            ++zero;
            EXPECT_TRUE(span >= 0.2f && span <= 1.7001f) << span;
        } else {
            EXPECT_TRUE(span >= 0.03f && span <= 0.2801f) << span;
            EXPECT_TRUE(value >= -2 && value <= 2.4f) << value;
        }
        ++total;
    }
    EXPECT_NEAR(zero / total, 0.3f, 0.03f);
    // A tolerance above the mean wind is cut to it, in the simulation table as well.
    Harness t;
    t.sim.sp.V_WIND = 1;
    t.sim.sp.V_WIND_TOL = 4;
    t.Start();
    EXPECT_EQ(1.0f, t.sim.sp.V_WIND_TOL);
}

TEST(SimSmoke, ExhaustTrailsBehindAHoveringModel) {
    for (int on : {0, 1}) {
        Flight f;
        f.sim.sp.SIM_SMOKE = on;
        f.sim.hel.p.HELI_RAUCHDICHTE = 50;
        f.Start();
        f.Run(6.0f);
        int live = 0;
        for (const SmokePuff& p : f.sim.smoke.puffs) {
            if (p.intensity <= 0.0001f) continue;
            ++live;
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
            EXPECT_GE(p.position.y, f.sim.model.groundHeight - 1e-4f);
            EXPECT_LT(simv::Length(simv::Sub(p.position, f.sim.model.position)), 10.0f);
        }
        if (on) {
            EXPECT_GT(live, 10);
            EXPECT_NE(0u, f.sim.smoke.staging[0].colour >> 24); // drawn with some alpha
        } else
            EXPECT_EQ(0, live);
    }
}

// Hover training phase 0: the trainer holds collective, pitch axis and tail; the pilot holds the
// position with the roll stick only. The model floats at its start height.
TEST(SimTraining, TrainerHoldsTheModelInPlace) {
    Harness h;
    h.sim.hel.p = ShippedParams();
    Training.SetHoverPhase(0);
    TestAutopilot ap;
    h.services.pilot = [&](FunctionValues& fv) {
        FunctionValues all;
        ap.Fly(h.sim, all);
        fv.assigned[2] = true;
        fv.value[2] = all.value[2];
    };
    h.Start();
    ap.target = h.sim.fs.startPosition;
    float startY = h.sim.model.position.y;
    EXPECT_GT(startY, 0.3f + 0.5f);
    float heading = ModelHeading(h.sim.model.attitude);
    h.Run(5.0f);
    EXPECT_EQ(0, h.sim.restarts);
    EXPECT_NEAR(h.sim.model.position.y, startY, 0.01f);
    // Only the roll axis is the pilot's: some drift, far inside the 17 m limit.
    EXPECT_LT(std::hypot(h.sim.model.position.x - h.sim.fs.startPosition.x,
                         h.sim.model.position.z - h.sim.fs.startPosition.z),
              3.0f);
    float e = ModelHeading(h.sim.model.attitude) - heading + kPi;
    WrapAngle2Pi(&e);
    e -= kPi;
    EXPECT_LT(std::fabs(e), 0.2f);
    // Climbing above 4 m with a hold set but the collective free ends the flight.
    Training.SetHoverPhase(1);
    h.Start();
    h.sim.model.position.y = 4.5f;
    h.sim.SimulationStep();
    EXPECT_EQ(1, h.sim.restarts);
    Training.Clear();
}

// Every hover phase starts from the view and attitude the dialog offers, the last one (which holds no
// control) too: seen from behind the nose points away from the pilot, from the front toward him, from
// the left or the right across his line of sight; inverted the model is upside down.
TEST(SimTraining, EveryHoverPhaseStartsWithItsViewAndAttitude) {
    struct View {
        int kind;
        float along, across; // the nose along and across the pilot's line of sight: +1, -1 or 0 (any)
    } views[] = {{8, 1, 0}, {9, -1, 0}, {10, 0, 1}, {11, 0, -1}};
    for (int phase = 0; phase < 8; ++phase)
        for (const View& v : views)
            for (int inverted = 0; inverted < 2; ++inverted) {
                SCOPED_TRACE("phase " + std::to_string(phase + 1) + ", view " + std::to_string(v.kind) +
                             (inverted ? ", inverted" : ""));
                Harness h;
                h.sim.hel.p = ShippedParams();
                h.sim.sp.Schwebeflugtraining_Start = v.kind;
                h.sim.sp.Schwebeflugtraining_Ruecken = inverted;
                Training.SetHoverPhase(phase);
                h.Start();
                const Basis& a = h.sim.model.attitude;
                const float sx = h.sim.model.position.x - h.sim.sp.KAMERA_X,
                            sz = h.sim.model.position.z - h.sim.sp.KAMERA_Z;
                const float sight = std::hypot(sx, sz), nose = std::hypot(a.axis[2].x, a.axis[2].z);
                ASSERT_GT(sight, 1.0f);
                ASSERT_GT(nose, 0.5f);
                const float along = (a.axis[2].x * sx + a.axis[2].z * sz) / (sight * nose);
                const float across = (a.axis[2].x * sz - a.axis[2].z * sx) / (sight * nose);
                // The training turns the model by up to 25 degrees either way.
                if (v.along != 0) {
                    EXPECT_GT(along * v.along, 0.85f) << along;
                }
                if (v.across != 0) {
                    EXPECT_GT(across * v.across, 0.85f) << across;
                }
                EXPECT_GT(a.axis[1].y * (inverted ? -1 : 1), 0.9f) << "up axis " << a.axis[1].y;
            }
    Training.Clear();
}

TEST(SimFailures, EngineAndTailDriveFailAtTheirRate) {
    struct Case {
        float engine, tail;
        int rotor; // which rotor record's drive must have stopped
    } cases[] = {{100, 0, 0}, {0, 100, 1}};
    for (const Case& c : cases) {
        Flight f;
        f.sim.sp.MOTORAUSFALLW = c.engine;
        f.sim.sp.HR_AUSFALLW = c.tail;
        f.Start();
        f.Run(3.0f);
        EXPECT_EQ(0.0f, f.sim.model.rotors[c.rotor].engineRunning) << c.rotor;
        EXPECT_EQ(1.0f, f.sim.model.rotors[1 - c.rotor].engineRunning) << c.rotor;
    }
}

TEST(SimReset, StartPlacementTable) {
    struct Case {
        const char* what;
        float starthoehe;
        bool handLaunch, torque;
        float minY;    // origin height above the place at least
        float noseUp;  // body z axis' y at least
        float forward; // forward body speed
    } cases[] = {
        {"ground", 0, false, false, 0.29f, -0.01f, 0},
        {"air", 5, false, false, 5.0f, -0.01f, 3},
        {"hand launch", 0, true, false, 2.0f, -0.01f, 3},
        {"torque training", 0, false, true, 1.5f * 1.35f, 0.99f, 0},
    };
    for (const Case& c : cases) {
        Harness h;
        h.sim.hel.p = ShippedParams();
        h.sim.sp.STARTHOEHE = c.starthoehe;
        h.sim.sp.V_START = 3;
        h.sim.model.handLaunch = c.handLaunch;
        if (c.torque) Training.SetTorquePhase(0);
        h.Start();
        Training.Clear();
        EXPECT_GE(h.sim.model.position.y, c.minY) << c.what;
        EXPECT_GE(h.sim.model.attitude.axis[2].y, c.noseUp) << c.what;
        EXPECT_NEAR(simv::Dot(h.sim.fs.worldVelocity, h.sim.model.attitude.axis[2]), c.forward, 1e-4f)
            << c.what;
        // The attitude stays a right-handed unit basis.
        const Basis& a = h.sim.model.attitude;
        EXPECT_NEAR(simv::Dot(simv::Cross(a.axis[0], a.axis[1]), a.axis[2]), 1.0f, 1e-4f) << c.what;
    }
}

TEST(SimStep, StatusLineWithFlightData) {
    Flight f;
    f.sim.sp.DATENANZEIGE = 1;
    f.Start();
    f.Run(3.0f);
    // Run to just after a frame that is not the first of a quarter-second measurement.
    std::string line;
    for (int i = 0; i < 200 && line.empty(); ++i) {
        f.sim.SimulationStep();
        line = f.sim.statusLine;
    }
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(0u, line.find("  h="));
    EXPECT_NE(std::string::npos, line.find("m/s    vc="));
    EXPECT_NE(std::string::npos, line.find("rpm=")); // the rotor text of the helicopter
    f.sim.sp.DATENANZEIGE = 0;
    for (int i = 0; i < 30; ++i)
        f.sim.SimulationStep();
    EXPECT_TRUE(f.sim.statusLine.empty());
}

TEST(FlightTexts, LanguagePackReplacesTextsWithTheSameConversions) {
    std::map<int, std::string> pack = {
        {FlightText::StatusLine, "alt %6.2f hdg %3.0f v %5.1f vc %5.1f"},
        {FlightText::HoverTraining, "Hover training: you fly "},
        {FlightText::HoverTail, "tail, "},
        {FlightText::Ready, "Ready."},
        // Other conversions than the German text's: never used as a format.
        {FlightText::StatusLineRotor, "%s %n %f %f %f %f"},
        {FlightText::RotorData, "rpm=%4.0f pit=%3.0f"},
    };
    ScopedFlightStringSource source([&](int id) { return pack.count(id) ? pack[id] : std::string(); });
    EXPECT_EQ("alt   1.50 hdg  90 v   2.0 vc  -1.0",
              FormatFlightText(FlightText::StatusLine, 1.5, 90.0, 2.0, -1.0));
    EXPECT_EQ("  h=  1.5 m    K= 90°    v=  2.0 m/s    vc= -1.0 m/s    x",
              FormatFlightText(FlightText::StatusLineRotor, 1.5, 90.0, 2.0, -1.0, "x"));
    EXPECT_EQ("rpm=1700    pit=  5°/ -3°", FormatFlightText(FlightText::RotorData, 1700.0, 5.0, -3.0));

    TrainingHolds h;
    h.SetHoverPhase(6);
    EXPECT_EQ("Hover training: you fly Nick, Roll, tail. ", HoverTrainingStatus(h, 6));
    EXPECT_EQ("Ready.", HoverTrainingStatus(h, 7));

    // The step's status line takes the pack's text too.
    Harness f;
    f.sim.sp.DATENANZEIGE = 1;
    f.Start();
    f.sim.hel.env.dataDisplay = false; // no rotor text: the plain status line
    f.Run(0.5f);
    EXPECT_EQ(0u, f.sim.statusLine.find("alt ")) << f.sim.statusLine;
}

// The pilot's keys: the camera goes along, the slots' limits hold, and the next flight starts there.
TEST(SimStep, WalkedPilotTakesTheCameraAndStaysForTheNextFlight) {
    struct CameraServices : HarnessServices {
        Vector3 camera{0, 0, 0};
        void SetCameraPosition(const Vector3& p) override { camera = p; }
    } cam;
    Harness h;
    h.sim.hel.p = ShippedParams();
    std::error_code ec;
    auto old = std::filesystem::current_path(ec);
    std::filesystem::current_path(TALVER_SHIPPED_DATA, ec);
    ASSERT_TRUE(ReadSimParaIni().ok);
    std::filesystem::current_path(old, ec);
    SimParamTable[SimSlot::KAMERA_Z].min = -30;
    h.sim.useTables = true;
    h.sim.services = &cam;
    h.Start();
    for (int i = 0; i < 40; ++i) {
        h.sim.pendingKey = 33; // Page Up
        h.sim.SimulationStep();
    }
    EXPECT_FLOAT_EQ(SimParamTable[SimSlot::KAMERAHOEHE].max, h.sim.sp.KAMERAHOEHE);
    for (int i = 0; i < 100; ++i) {
        h.sim.pendingKey = 40; // Down: away from the model
        h.sim.SimulationStep();
    }
    const Vector3 walked = h.sim.pilotPosition;
    EXPECT_FLOAT_EQ(-30.0f, walked.z);
    EXPECT_FLOAT_EQ(-walked.x, cam.camera.x); // engine axes: x negated
    EXPECT_FLOAT_EQ(walked.y, cam.camera.y);
    EXPECT_FLOAT_EQ(walked.z, cam.camera.z);
    EXPECT_FLOAT_EQ(walked.x, SimParamTable[SimSlot::KAMERA_X].value);
    EXPECT_FLOAT_EQ(walked.z, SimParamTable[SimSlot::KAMERA_Z].value);
    h.sim.pendingKey = 46; // restart
    h.sim.SimulationStep();
    EXPECT_FLOAT_EQ(walked.x, h.sim.pilotPosition.x);
    EXPECT_FLOAT_EQ(walked.z, h.sim.pilotPosition.z);
}

TEST(SimReset, HeldCollectiveStartsAboveTheGround) {
    Harness h;
    h.sim.hel.p = ShippedParams();
    Training.SetHoverPhase(0);
    h.Start();
    EXPECT_NEAR(h.sim.model.position.y - h.sim.fs.startPosition.y, 1.1f * h.sim.model.contactRadius, 1e-5f);
}

// A hand-launched model that came down and stands still starts again.
TEST(SimStep, HandLaunchedModelStandingStillRestarts) {
    for (bool handLaunch : {false, true}) {
        Harness h;
        h.sim.model.handLaunch = handLaunch;
        h.sim.sp.T_NEUSTART = 1;
        h.Start();
        ZeroForces(h.sim);
        for (int i = 0; i < 20000 && h.sim.fs.simTime < 5 && h.sim.restarts == 0; ++i)
            h.sim.SimulationStep();
        EXPECT_EQ(handLaunch ? 1 : 0, h.sim.restarts) << handLaunch;
    }
}

// A hand-launched model left alone lands whole and starts again, as often as it lands: a landing is no
// crash and never stops the flight. Come down broken, it crashed, and a row of those is stopped.
TEST(SimStep, LandingsAreNoCrashesThatStopTheFlight) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken" : "whole");
        Harness h;
        h.sim.model.handLaunch = true;
        h.sim.sp.T_NEUSTART = 1;
        h.Start();
        ZeroForces(h.sim);
        int restarts = 0;
        float r = 0;
        for (long i = 0; i < 200000 && h.sim.restarts < 12 && r > -2; ++i) {
            if (broken && h.sim.model.heightAboveGround < 0.5f) h.sim.model.partBroken = 1;
            r = h.sim.SimulationStep();
            if (h.sim.restarts != restarts) ZeroForces(h.sim); // the reset put the model's forces back
            restarts = h.sim.restarts;
        }
        EXPECT_EQ(broken, h.sim.stoppedRestarting);
        EXPECT_EQ(broken ? 9 : 12, h.sim.restarts);
    }
}

// The panorama's seam: its crash floor and obstacles end the flight, its rotor-strike test runs
// instead of the world's obstacle tests, and the pilot keys do nothing there.
TEST(SimStep, PanoramaQueriesTakeOverFromTheWorld) {
    struct PanoramaServices : HarnessServices {
        float clip = 0;
        int strikeTests = 0, worldTests = 0;
        bool PanoramaShown() override { return true; }
        float ClipBehindObstacle(const SimBody&) override { return clip; }
        void CheckRotorStrike(SimBody&) override { ++strikeTests; }
        std::vector<float> waited;
        void WaitSeconds(float s) override {
            waited.push_back(s);
            HarnessServices::WaitSeconds(s);
        }
        bool HitsObstacle(const SimBody&) override {
            ++worldTests;
            return false;
        }
    } pano;
    Harness h;
    h.sim.services = &pano;
    h.sim.sp.KOLLISIONSERKENNUNG = 1;
    h.Start();
    const Vector3 pilot = h.sim.pilotPosition;
    h.sim.pendingKey = 38; // Up
    h.sim.SimulationStep();
    EXPECT_EQ(0, h.sim.pendingKey);
    EXPECT_FLOAT_EQ(pilot.z, h.sim.pilotPosition.z);
    h.Run(0.5f);
    EXPECT_GT(pano.strikeTests, 0);
    EXPECT_EQ(0, pano.worldTests);
    EXPECT_EQ(0, h.restarts());
    // Low and deep behind an obstacle: a still picture of 1.5 s, then the crash's restart.
    pano.clip = -4;
    h.Run(0.5f);
    EXPECT_GE(h.restarts(), 1);
    ASSERT_FALSE(pano.waited.empty());
    EXPECT_EQ(1.5f, pano.waited[0]);
}

// A value that rounds to nothing at its field's precision shows as zero, not as "-0.0", in every
// text of the data line; a small negative value its precision shows keeps its sign.
TEST(FlightTexts, NoFieldShowsANegativeZero) {
    EXPECT_EQ("  h=  0.0 m    K=  0°    v=  0.0 m/s    vc=  0.0 m/s    x",
              FormatFlightText(FlightText::StatusLineRotor, -0.04, -0.4, -0.0, -1e-7, "x"));
    EXPECT_EQ("  h=   0.00 m       K=   0°       v=   0.0 m/s       vc=  -0.1 m/s",
              FormatFlightText(FlightText::StatusLine, -0.004, 0.0, -0.049, -0.06));
    EXPECT_EQ("  h=  -0.04 m       K= 359°       v=  -1.5 m/s       vc=   0.0 m/s",
              FormatFlightText(FlightText::StatusLine, -0.04, 359.0, -1.5, -0.0));
    EXPECT_EQ("rpm=   0    pit=  0°/  0°", FormatFlightText(FlightText::RotorData, -0.2, -0.3, -0.0));
    // A language pack's text of other precisions gets the same.
    ScopedFlightStringSource source([](int id) {
        return id == FlightText::StatusLine ? std::string("alt %6.3f hdg %3.0f v %5.2f vc %5.2f") : std::string();
    });
    EXPECT_EQ("alt  0.000 hdg   0 v  0.00 vc -0.01",
              FormatFlightText(FlightText::StatusLine, -0.0004, -0.2, -0.004, -0.006));
}

// The data line's heading in whole degrees from 0 to 359: just under a full turn shows 0, not 360, in
// the 3D world and in a panorama (whose north lies a quarter turn away).
TEST(FlightTexts, TheDataLinesHeadingRunsFromZeroTo359) {
    struct Case {
        float degrees; // the model's heading in the 3D world
        bool panorama;
        int shown;
    } cases[] = {
        {0.2f, false, 0}, {359.4f, false, 359}, {359.6f, false, 0}, {359.99f, false, 0}, {180.6f, false, 181},
        {90.2f, true, 0}, {89.6f, true, 0},     {89.4f, true, 359}, {270.0f, true, 180},
    };
    for (const Case& c : cases) {
        // A level model turned to the heading: its nose (z axis) ModelHeading reads back.
        const float a = c.degrees * kRadPerDeg - 1.5707963f;
        Basis b;
        b.axis[2] = Vector3{std::cos(a), 0, std::sin(a)};
        b.axis[1] = Vector3{0, 1, 0};
        b.axis[0] = simv::Cross(b.axis[1], b.axis[2]);
        ASSERT_NEAR(ModelHeading(b) * kDegPerRad, c.degrees, 0.01f) << c.degrees;
        EXPECT_EQ(c.shown, DataLineHeading(b, c.panorama)) << c.degrees << (c.panorama ? " panorama" : "");
    }
}
