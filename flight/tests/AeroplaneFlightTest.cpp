// The aeroplane and the recorder on the headless harness: the shipped parameters, a trainer body
// built in code, a test pilot flying a circuit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"
#include "platform/base/tests/TempDir.h"

namespace {

struct PlaneFlight : Harness {
    PlaneAutopilot ap;
    explicit PlaneFlight(float frameTime = 0.02f) : Harness(frameTime) {
        sim.model = MakeTrainerPlaneBody();
        sim.modelType = 1;
        EXPECT_TRUE(LoadShippedAeroplane(sim.flu.p));
        sim.startPlaces.clear();
        sim.startPlaces.push_back(StartPlace{0, Vector3{0, 0, 0}, 0});
        sim.sp.KAMERA_X = -20;
        sim.sp.KAMERA_Z = 0;
    }
    void FlyCircuit() {
        services.pilot = [this](FunctionValues& fv) { ap.Fly(sim, fv); };
        Start();
        ap.Begin(sim);
    }
    float Energy() const {
        const Vector3& v = sim.fs.worldVelocity;
        return sim.flu.p.MASSE * (0.5f * simv::Dot(v, v) + 9.81f * sim.model.position.y);
    }
    // Controls centred; the throttle as given (-1 full, +1 idle).
    void HandsOff(float throttle) {
        services.pilot = [throttle](FunctionValues& fv) {
            for (int i = 6; i <= 10; ++i) {
                fv.assigned[i] = true;
                fv.value[i] = 0;
            }
            fv.value[9] = throttle;
        };
    }
};

} // namespace

TEST(AeroplaneFlight, TakesOffFliesALevelCircuitAndLands) {
    PlaneFlight f;
    f.FlyCircuit();
    float lowest = 1e9f, highest = -1e9f, airborne = 0;
    f.Run(150, [&] {
        const float h = f.sim.model.position.y - f.ap.start.y;
        if (f.ap.phase == PlaneAutopilot::Circuit && f.ap.next >= 1) {
            lowest = std::fmin(lowest, h);
            highest = std::fmax(highest, h);
        }
        if (f.sim.fs.contactCode < 0) airborne += f.sim.fs.dt;
    });
    EXPECT_EQ(0, f.restarts());
    EXPECT_EQ(PlaneAutopilot::Rollout, f.ap.phase);
    EXPECT_GT(airborne, 40);
    // Level: the circuit holds its height within a few metres.
    EXPECT_GT(lowest, f.ap.cruise - 4);
    EXPECT_LT(highest, f.ap.cruise + 4);
    // Down on the runway, upright and rolled out.
    const Vector3 d = simv::Sub(f.sim.model.position, f.ap.start);
    EXPECT_NEAR(0, simv::Dot(d, f.ap.right), 15);
    EXPECT_GT(simv::Dot(d, f.ap.runway), 0);
    EXPECT_LT(simv::Dot(d, f.ap.runway), 350);
    EXPECT_LT(f.sim.model.position.y - f.ap.start.y, 0.5f);
    EXPECT_GT(f.sim.model.attitude.axis[1].y, 0.95f);
    EXPECT_LT(f.sim.fs.bodyVelocity.z, 1.0f);
}

TEST(AeroplaneFlight, AnUnpoweredGlideInCalmAirNeverGainsEnergy) {
    PlaneFlight f;
    f.sim.flu.p.SCHUB_MASSE = 0;
    f.sim.model.rotors[0].inUse = 0;
    f.sim.sp.STARTHOEHE = 80;
    f.sim.sp.V_START = 16;
    f.HandsOff(1);
    f.Start();
    ASSERT_EQ(0, f.sim.flu.s.engineCount);
    float last = f.Energy();
    const float start = last;
    float worst = 0;
    f.Run(20, [&] {
        if (f.sim.fs.contactCode >= 0) return;
        const float e = f.Energy();
        worst = std::fmax(worst, e - last);
        last = e;
    });
    EXPECT_EQ(0, f.restarts());
    // Each sub-step may gain at most the trapezoid rule's error, far below the drag's loss.
    EXPECT_LT(worst, 1e-3f * start);
    EXPECT_LT(last, start - 50);
}

TEST(AeroplaneFlight, ASymmetricModelInSymmetricFlightNeitherRollsNorYaws) {
    PlaneFlight f;
    FluParams& p = f.sim.flu.p;
    p.M_PROP = 0;
    p.MOTORSEITENZUG = 0;
    p.SCHWERP_RECHTS = 0;
    p.QUER_RUDERSPIEL = p.SEITE_RUDERSPIEL = p.HOEHE_RUDERSPIEL = 0;
    f.sim.sp.STARTHOEHE = 60;
    f.sim.sp.V_START = 14;
    f.HandsOff(0.5f);
    f.Start();
    float maxRoll = 0, maxYaw = 0;
    f.Run(10, [&] {
        maxRoll = std::fmax(maxRoll, std::fabs(f.sim.fs.roll.rate));
        maxYaw = std::fmax(maxYaw, std::fabs(f.sim.fs.yaw.rate));
    });
    EXPECT_EQ(0, f.restarts());
    EXPECT_LT(maxRoll, 1e-3f);
    EXPECT_LT(maxYaw, 1e-3f);
    EXPECT_NEAR(0, f.sim.model.attitude.axis[0].y, 1e-3f);
    // With the propeller's torque back the same flight rolls.
    PlaneFlight g;
    g.sim.sp.STARTHOEHE = 60;
    g.sim.sp.V_START = 14;
    g.HandsOff(0.5f);
    g.Start();
    g.Run(10);
    EXPECT_GT(std::fabs(g.sim.model.attitude.axis[0].y), 0.01f);
}

TEST(AeroplaneFlight, AStoppedEngineRestartsAtIdleOnTheGround) {
    PlaneFlight f;
    float throttle = -1;
    f.services.pilot = [&](FunctionValues& fv) {
        for (int i = 6; i <= 10; ++i)
            fv.assigned[i] = true;
        fv.value[9] = throttle;
    };
    f.Start();
    f.sim.model.rotors[0].engineRunning = 0; // the engine failure of the step
    f.Run(2);
    EXPECT_EQ(0, f.sim.model.rotors[0].engineRunning);
    EXPECT_LT(f.sim.flu.s.engines[0].speed, 28); // no thrust left
    throttle = 1;                                // idle
    f.Run(0.5f);
    EXPECT_EQ(1, f.sim.model.rotors[0].engineRunning);
    f.Run(3);
    EXPECT_NEAR(36, f.sim.flu.s.engines[0].speed, 3);
}

// A main wheel hung far out on its leg, far longer than the model: the leg takes the load as the airframe
// does instead of bending by many turns under it, and the wheel, on a lever that makes it weigh micrograms,
// neither throws the model off the ground nor crashes it: the model stands level at idle, at every frame
// time the program meets.
class FarWheel : public ::testing::TestWithParam<float> {};

TEST_P(FarWheel, AWheelKilometresOutStandsLevel) {
    for (const float out : {300.0f, 1000.0f, 2000.0f, 6100.0f}) {
        SCOPED_TRACE("wheel " + std::to_string(out) + " m out");
        PlaneFlight f(GetParam());
        SimBodyPoint& wheel = f.sim.model.points[4];
        wheel.model.x = out;
        wheel.rest = simv::Sub(wheel.model, f.sim.model.points[wheel.reference].model);
        f.sim.model.ComputeRadii();
        f.HandsOff(1);
        f.Start();
        float highest, tilt;
        f.RunWatchingStance(10, highest, tilt);
        EXPECT_EQ(0, f.restarts());
        EXPECT_FALSE(f.sim.model.gearBent);
        EXPECT_LT(highest, 0.5f);
        EXPECT_LT(tilt, 0.01f);
        EXPECT_GT(f.sim.model.attitude.axis[1].y, 0.999f);
    }
}

INSTANTIATE_TEST_SUITE_P(AeroplaneFlight, FarWheel, ::testing::ValuesIn(kEveryFrameTime),
                         [](const auto& info) { return FramesOf(info.param); });

namespace {

struct Sample {
    float t;
    Vector3 p;
};

// Flies the trainer's circuit at `stretch` while recording it into DEMO\`name`; the positions at their
// recorded times.
std::vector<Sample> RecordCircuit(float stretch, const std::string& name) {
    std::vector<Sample> flown;
    PlaneFlight f;
    f.sim.sp.ZEITDEHNUNG = stretch;
    CFlugrecorder rec;
    f.sim.recorder = &rec;
    EXPECT_TRUE(rec.StartRecording());
    f.FlyCircuit();
    f.Run(25, [&] { flown.push_back({f.sim.fs.recordTime, f.sim.model.position}); });
    EXPECT_EQ(0, f.restarts());
    EXPECT_TRUE(rec.FinishRecording());
    DemoHeader h;
    h.modelType = 1;
    h.modelPath = "FLUGZEUG\\TRAINER.MOD";
    EXPECT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save(name, h, true));
    return flown;
}

struct Replayed {
    float result = 0;  // the last step's return
    int compared = 0;  // sub-steps within the recorded flight's time
    float worst = 0;   // the farthest the model was from where it flew then (m)
    int frames = 0;    // frames played
    int recordedType = -1;
};

// Plays DEMO\`name` at `stretch`, comparing each sub-step's position with the flight's at that time;
// `frameStarts` sees the step at the first sub-step of each frame.
Replayed PlayBack(const std::vector<Sample>& flown, const std::string& name, float stretch,
                  const std::function<void(const Sim&)>& frameStarts = {}) {
    Replayed r;
    PlaneFlight g;
    g.sim.sp.ZEITDEHNUNG = stretch;
    CFlugrecorder play;
    EXPECT_EQ(DemoError::None, play.OpenPlayback("demo\\" + name + ".dmo"));
    r.recordedType = play.header.modelType;
    g.sim.recorder = &play;
    g.HandsOff(0);
    g.Start();
    std::size_t k = 0;
    for (int guard = 0; guard < 100000 && r.result != -2.5f; ++guard) {
        r.result = g.sim.SimulationStep();
        if (r.result == -2.5f) break;
        if (g.sim.fs.subStepCounter == 1) {
            if (frameStarts) frameStarts(g.sim);
            ++r.frames;
        }
        const float t = g.sim.fs.simTime;
        while (k + 1 < flown.size() && flown[k + 1].t < t)
            ++k;
        if (k + 1 >= flown.size() || flown[k].t > t) continue;
        const float u = (t - flown[k].t) / (flown[k + 1].t - flown[k].t);
        const Vector3 want = simv::Add(flown[k].p, simv::Scale(u, simv::Sub(flown[k + 1].p, flown[k].p)));
        r.worst = std::fmax(r.worst, simv::Length(simv::Sub(want, g.sim.model.position)));
        ++r.compared;
    }
    EXPECT_EQ(RECORDER_DEMO_ENDED, play.RecorderState);
    return r;
}

} // namespace

// A recorded headless flight replayed through the step puts the model where it was.
TEST(RecorderReplay, AFlightRecordedHeadlessPlaysBackTheSamePositions) {
    testing_support::TempDir dir;
    const std::vector<Sample> flown = RecordCircuit(1, "circuit");
    const Replayed r = PlayBack(flown, "circuit", 1);
    EXPECT_EQ(1, r.recordedType);
    EXPECT_EQ(-2.5f, r.result);
    EXPECT_GT(r.compared, 1000);
    EXPECT_LT(r.worst, 0.02f);
}

// A flight recorded in fast motion holds its own time as any recording: played back it puts the model
// where it was at that time. The playback steps the frame's own sub-steps, the pilot's fast motion set or
// not: its records, not the ground's springs, move the model.
TEST(RecorderReplay, AFlightRecordedInFastMotionPlaysBackTheSamePositions) {
    testing_support::TempDir dir;
    const std::vector<Sample> flown = RecordCircuit(0.1f, "fast");
    for (float stretch : {1.0f, 0.5f}) {
        SCOPED_TRACE("played at ZEITDEHNUNG " + std::to_string(stretch));
        const Replayed r = PlayBack(flown, "fast", stretch, [stretch](const Sim& sim) {
            const float frame = sim.fs.frameTime;
            EXPECT_EQ(SubStepCount(frame), sim.fs.n);
            EXPECT_EQ(frame / (std::ceil(SubStepCount(frame)) * stretch), sim.fs.dt);
        });
        EXPECT_EQ(-2.5f, r.result);
        EXPECT_GT(r.frames, 300);
        // Played faster the picture lags its flight by a sub-step at its speed.
        if (stretch == 1.0f) {
            EXPECT_GT(r.compared, 1000);
            EXPECT_LT(r.worst, 0.02f);
        }
    }
}

namespace {

// A buffer that keeps what it was last told; the step's sound output without a device.
struct NoteBuffer : platform::sound::SoundBuffer3D {
    int frequency = 0, volume = platform::sound::VOLUME_SILENT;
    void Play(bool) override {}
    void Stop() override {}
    bool IsPlaying() const override { return true; }
    void SetVolume(int v) override { volume = v; }
    void SetFrequency(int hz) override { frequency = hz; }
    int Frequency() const override { return frequency; }
    int Volume() const override { return volume; }
    void SetPosition(const platform::sound::Vec3&) override {}
    void SetVelocity(const platform::sound::Vec3&) override {}
    void SetMinDistance(float) override {}
    void SetMaxDistance(float) override {}
};

// Engine sounds of rotor record 0 on two noting buffers, switched on for the flight.
struct NotedSounds {
    EngineSounds sounds;
    NoteBuffer* full = new NoteBuffer;
    NoteBuffer* idle = new NoteBuffer;
    explicit NotedSounds(Sim& sim) {
        sounds.rotors[0].buffer[0].reset(full);
        sounds.rotors[0].buffer[1].reset(idle);
        sim.sounds = &sounds;
        sim.sp.SimSound = 1;
    }
};

struct SoundSample {
    float t;
    int frequency, volume;
};

// Plays `path` on `h` and checks the full-power loop against what the flight sounded like around
// the same time (the sound is updated only every few sub-steps). Returns the audible samples
// compared; `outside` counts those whose pitch the flight did not have within 0.1 s and 2 %.
int CompareReplayedSound(Harness& h, const std::string& path, const std::vector<SoundSample>& flown,
                         int& outside) {
    CFlugrecorder play;
    EXPECT_EQ(DemoError::None, play.OpenPlayback(path));
    h.sim.recorder = &play;
    NotedSounds noted(h.sim);
    h.Start();
    int compared = 0;
    outside = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        if (h.sim.SimulationStep() == -2.5f) break;
        const float t = h.sim.fs.simTime;
        if (noted.full->volume <= platform::sound::VOLUME_SILENT || t < flown.front().t + 0.1f ||
            t > flown.back().t - 0.1f)
            continue;
        float lo = 1e9f, hi = 0;
        auto from = std::lower_bound(flown.begin(), flown.end(), t - 0.1f,
                                     [](const SoundSample& s, float at) { return s.t < at; });
        for (auto it = from; it != flown.end() && it->t <= t + 0.1f; ++it)
            if (const SoundSample& s = *it; s.volume > platform::sound::VOLUME_SILENT) {
                lo = std::fmin(lo, static_cast<float>(s.frequency));
                hi = std::fmax(hi, static_cast<float>(s.frequency));
            }
        if (hi == 0) continue;
        ++compared;
        const float f = static_cast<float>(noted.full->frequency);
        if (f < lo / 1.02f || f > hi * 1.02f) ++outside;
    }
    h.sim.sounds = nullptr;
    h.sim.recorder = nullptr;
    return compared;
}

} // namespace

// The engines of a played-back flight sound as they did in the flight.
TEST(RecorderReplay, TheAeroplanesEngineSoundsInPlayback) {
    testing_support::TempDir dir;
    std::vector<SoundSample> flown;
    {
        PlaneFlight f;
        NotedSounds noted(f.sim);
        CFlugrecorder rec;
        f.sim.recorder = &rec;
        ASSERT_TRUE(rec.StartRecording());
        f.FlyCircuit();
        f.Run(20, [&] { flown.push_back({f.sim.fs.simTime, noted.full->frequency, noted.full->volume}); });
        ASSERT_TRUE(rec.FinishRecording());
        DemoHeader h;
        h.modelType = 1;
        h.modelPath = "FLUGZEUG\\TRAINER.MOD";
        ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("sound", h, true));
        f.sim.sounds = nullptr;
    }
    PlaneFlight g;
    int outside = 0;
    EXPECT_GT(CompareReplayedSound(g, "demo\\sound.dmo", flown, outside), 1000);
    EXPECT_EQ(0, outside);
}

TEST(RecorderReplay, TheHelicoptersEngineSoundsInPlayback) {
    testing_support::TempDir dir;
    std::vector<SoundSample> flown;
    {
        Harness f; // on the ground at low pitch, the engine running up the rotor
        f.services.pilot = [](FunctionValues& fv) {
            fv.assigned[3] = fv.assigned[9] = true;
            fv.value[3] = -1;
            fv.value[9] = -0.5f;
        };
        NotedSounds noted(f.sim);
        CFlugrecorder rec;
        f.sim.recorder = &rec;
        ASSERT_TRUE(rec.StartRecording());
        f.Start();
        f.Run(6, [&] { flown.push_back({f.sim.fs.simTime, noted.full->frequency, noted.full->volume}); });
        ASSERT_EQ(0, f.restarts());
        ASSERT_TRUE(rec.FinishRecording());
        DemoHeader h;
        h.modelPath = "HELI\\TRAINER.MOD";
        ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("heli", h, true));
        f.sim.sounds = nullptr;
    }
    ASSERT_NE(flown.front().frequency, flown.back().frequency); // the tone rises with the rotor
    Harness g;
    int outside = 0;
    EXPECT_GT(CompareReplayedSound(g, "demo\\heli.dmo", flown, outside), 500);
    EXPECT_EQ(0, outside);
}

namespace {

// The demo control window as the player sees it: open, at normal speed, and whether a flight follows.
struct ControlStub : DemoControl {
    bool open = true, goesOn = false;
    int pauses = 0;
    bool IsOpen() const override { return open; }
    int Speed() const override { return 23; }
    void Pause() override { ++pauses; }
    bool TakeRewindRequest() override { return false; }
    bool SeriesGoesOn() const override { return goesOn; }
};

} // namespace

// A twin: its second engine stopped in the flight stays slow in playback, the first runs on.
TEST(RecorderReplay, BothEnginesOfATwinKeepTheirOwnSpeedInPlayback) {
    testing_support::TempDir dir;
    auto twin = [](PlaneFlight& f) {
        f.sim.model.rotors[1] = f.sim.model.rotors[0];
        f.sim.model.rotors[0].centre = Vector3{0.3f, 0, 0.2f};
        f.sim.model.rotors[1].centre = Vector3{-0.3f, 0, 0.2f};
    };
    {
        PlaneFlight f;
        twin(f);
        CFlugrecorder rec;
        f.sim.recorder = &rec;
        ASSERT_TRUE(rec.StartRecording());
        f.HandsOff(-1);
        f.Start();
        f.sim.model.rotors[1].engineRunning = 0;
        f.Run(3);
        ASSERT_GT(f.sim.flu.s.engines[0].speed, f.sim.flu.s.engines[1].speed + 20);
        ASSERT_TRUE(rec.FinishRecording());
        DemoHeader h;
        h.modelType = 1;
        h.modelPath = "FLUGZEUG\\TRAINER.MOD";
        ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("twin", h, true));
    }
    PlaneFlight g;
    twin(g);
    CFlugrecorder play;
    ASSERT_EQ(DemoError::None, play.OpenPlayback("demo\\twin.dmo"));
    g.sim.recorder = &play;
    g.HandsOff(0);
    g.Start();
    for (int i = 0; i < 200; ++i)
        g.sim.SimulationStep();
    EXPECT_NEAR(play.playback.v[DemoField::ROTOR1_SPEED], g.sim.flu.s.engines[1].speed, 1e-3f);
    EXPECT_NEAR(play.playback.v[DemoField::ROTOR0_SPEED], g.sim.flu.s.engines[0].speed, 1e-3f);
    EXPECT_GT(g.sim.flu.s.engines[0].speed, g.sim.flu.s.engines[1].speed + 20);
}

// At the end of a flight in a play list the last picture stands a second and the next follows; a
// flight played alone under the control window is held at its end.
TEST(RecorderReplay, TheEndOfAFlightInAPlayListStandsASecond) {
    testing_support::TempDir dir;
    {
        PlaneFlight f;
        CFlugrecorder rec;
        f.sim.recorder = &rec;
        ASSERT_TRUE(rec.StartRecording());
        f.HandsOff(0);
        f.Start();
        f.Run(2);
        ASSERT_TRUE(rec.FinishRecording());
        DemoHeader h;
        h.modelType = 1;
        h.modelPath = "FLUGZEUG\\TRAINER.MOD";
        ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("short", h, true));
    }
    for (bool goesOn : {true, false}) {
        PlaneFlight g;
        CFlugrecorder play;
        ASSERT_EQ(DemoError::None, play.OpenPlayback("demo\\short.dmo"));
        ControlStub control;
        control.goesOn = goesOn;
        g.sim.recorder = &play;
        g.sim.demoControl = &control;
        g.HandsOff(0);
        g.Start();
        float r = 0;
        for (int i = 0; i < 20000 && r != -2.5f; ++i)
            r = g.sim.SimulationStep();
        const int waitsBefore = g.services.waits;
        if (goesOn) {
            EXPECT_EQ(-2.5f, r);
            EXPECT_EQ(RECORDER_DEMO_ENDED, play.RecorderState);
            EXPECT_EQ(1, waitsBefore);
        } else {
            EXPECT_NE(-2.5f, r);
            EXPECT_EQ(RECORDER_PLAYBACK, play.RecorderState);
            EXPECT_GT(control.pauses, 0);
            EXPECT_EQ(0, waitsBefore);
        }
    }
}

