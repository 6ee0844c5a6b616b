#pragma once
// Headless harness: a scripted frame clock, scripted control functions, the flat world and a
// helicopter built in code (or from the shipped parameter file).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "platform/base/Clock.h"
#include "platform/base/tests/ScopedGlobal.h"

class HarnessServices : public SimServices {
  public:
    platform::FakeClock clock;
    float frameTime = 0.02f; // what every visual frame takes
    std::function<void(FunctionValues&)> pilot;
    int waits = 0;

    HarnessServices() { platform::SetCurrentClock(&clock); }
    ~HarnessServices() override { platform::SetCurrentClock(nullptr); }
    float GetFrameStep(int restart) override {
        if (restart) return 0.0001f;
        clock.Advance(frameTime);
        float dt = frameTime;
        return dt > 0.15f ? 0.15f : (dt < 0.001f ? 0.001f : dt);
    }
    void WaitSeconds(float s) override {
        clock.Advance(s);
        ++waits;
    }
    void ReadFunctions(FunctionValues& fv) override {
        if (pilot) pilot(fv);
    }
};

// A 600-class helicopter on skids: four skid points hanging from their struts, a fuselage,
// rim points of the main rotor disc and the tail rotor at the end of the boom.
inline SimBody MakeTrainerBody(float rotorRadius = 0.675f) {
    SimBody b;
    auto add = [&](float x, float y, float z, int special, int reference) {
        SimBodyPoint p;
        p.model = Vector3{x, y, z};
        p.special = special | 31;
        p.reference = reference;
        b.points.push_back(p);
        return static_cast<int>(b.points.size()) - 1;
    };
    int strut[4];
    const float sx[4] = {0.13f, -0.13f, 0.13f, -0.13f}, sz[4] = {0.18f, 0.18f, -0.16f, -0.16f};
    for (int i = 0; i < 4; ++i)
        strut[i] = add(sx[i] * 0.8f, -0.12f, sz[i] * 0.9f, 0, 3000);
    for (int i = 0; i < 4; ++i)
        add(sx[i], -0.30f, sz[i], 32, strut[i]);
    add(0, -0.05f, 0.45f, 0, 3001);   // nose
    add(0, 0.12f, 0.05f, 0, 3001);    // canopy top
    add(0, 0.06f, -1.05f, 0, 3001);   // boom end
    add(0.06f, 0.0f, 0.0f, 0, 3001);  // left side
    add(-0.06f, 0.0f, 0.0f, 0, 3001); // right side
    for (int i = 0; i < 4; ++i) {
        float a = i * 1.5707963f;
        add(rotorRadius * std::cos(a), 0.30f, rotorRadius * std::sin(a), 0, 0);
    }
    b.rotors[0].inUse = 1;
    b.rotors[0].centre = Vector3{0, 0.30f, 0};
    b.rotors[1].inUse = 1;
    b.rotors[1].centre = Vector3{0.05f, 0.08f, -1.05f};
    b.lowestY = -0.30f;
    b.smokePoint = Vector3{0, -0.1f, -0.2f};
    b.ComputeRadii();
    return b;
}

// A 1.6 m high-wing trainer on a tricycle gear: nose wheel and two main wheels on their legs,
// wing tips, tail and the propeller (rotor record 0) at the nose. Origin at the centre of gravity.
inline SimBody MakeTrainerPlaneBody() {
    SimBody b;
    auto add = [&](float x, float y, float z, int special, int reference) {
        SimBodyPoint p;
        p.model = Vector3{x, y, z};
        p.special = special | 31;
        p.reference = reference;
        b.points.push_back(p);
        return static_cast<int>(b.points.size()) - 1;
    };
    int noseLeg = add(0, -0.06f, 0.38f, 0, 3000);
    add(0, -0.24f, 0.38f, 96, noseLeg);
    int leftLeg = add(0.06f, -0.08f, -0.04f, 0, 3000), rightLeg = add(-0.06f, -0.08f, -0.04f, 0, 3000);
    add(0.21f, -0.24f, -0.12f, 32, leftLeg);
    add(-0.21f, -0.24f, -0.12f, 32, rightLeg);
    add(0.8f, 0.14f, 0, 0, 3001);   // left wing tip
    add(-0.8f, 0.14f, 0, 0, 3001);  // right wing tip
    add(0, 0.12f, -0.95f, 0, 3001); // fin top
    add(0, -0.02f, -1.0f, 0, 3001); // tail
    add(0, 0.0f, 0.45f, 0, 3001);   // spinner
    add(0.14f, 0, 0.45f, 0, 0);     // propeller tips
    add(-0.14f, 0, 0.45f, 0, 0);
    b.rotors[0].inUse = 1;
    b.rotors[0].engine = 1;
    b.rotors[0].centre = Vector3{0, 0, 0.45f};
    b.rotors[0].radius = 0.14f;
    b.lowestY = -0.24f;
    // The nose wheel steers with the rudder, as a read model's does: the gear points keep their
    // offsets from their legs, which the steering turns.
    b.steeringPoint = noseLeg;
    for (SimBodyPoint& p : b.points)
        if ((p.special & 32) && p.reference >= 0 && p.reference < static_cast<int>(b.points.size()))
            p.rest = simv::Sub(p.model, b.points[p.reference].model);
    b.smokePoint = Vector3{0, -0.05f, 0.3f};
    b.ComputeRadii();
    return b;
}

// The shipped aeroplane: FLUGZEUG\FLUGZEUG.INI and FLUGZEUG\TRAINER.PAR through the parameter table.
inline bool LoadShippedAeroplane(FluParams& p) {
    std::error_code ec;
    auto old = std::filesystem::current_path(ec);
    std::filesystem::current_path(TALVER_SHIPPED_DATA, ec);
    ParamReadResult r = LoadDefaultParameters(PhysikParamTable, 1);
    std::filesystem::current_path(old, ec);
    if (!r.ok) return false;
    p = FluParams::FromTable(PhysikParamTable);
    return true;
}

// The shipped helicopter: HELI\HELI.INI and HELI\TRAINER.PAR through the parameter table.
inline bool LoadShippedHelicopter(HelParams& p) {
    std::error_code ec;
    auto old = std::filesystem::current_path(ec);
    std::filesystem::current_path(TALVER_SHIPPED_DATA, ec);
    ParamReadResult r = LoadDefaultParameters(PhysikParamTable, 0);
    std::filesystem::current_path(old, ec);
    if (!r.ok) return false;
    p = HelParams::FromTable(PhysikParamTable);
    return true;
}

// Frame times the program meets, from the shortest to the longest (whose sub-steps are the longest).
inline constexpr float kEveryFrameTime[] = {0.01f, 0.02f, 0.033f, 0.05f, 0.07f, 0.1f};
// A table test's name for its frame time, e.g. "FramesOf20ms".
inline std::string FramesOf(float frameTime) {
    return "FramesOf" + std::to_string(static_cast<int>(frameTime * 1000 + 0.5f)) + "ms";
}

struct Harness {
    // The globals a flight changes, put back when the test ends.
    ScopedGlobal<TrainingHolds> training{Training};
    ScopedGlobal<const GroundFace*> faces{GroundFaceList};
    ScopedGlobal<TerrainSettings> terrain{Terrain};
    ScopedGlobal<TerrainPlane[MAX_TERRAIN_PLANE]> planes{TerrainPlanes};
    ScopedGlobal<ParamSlot[PHYSIK_PARAM_SLOTS]> physik{PhysikParamTable};
    ScopedGlobal<ParamSlot[SIM_PARAM_SLOTS]> simTable{SimParamTable};
    HarnessServices services;
    Sim sim;

    explicit Harness(float frameTime = 0.02f) {
        services.frameTime = frameTime;
        sim.services = &services;
        sim.model = MakeTrainerBody();
        sim.startPlaces.push_back(StartPlace{0, Vector3{0, 0, 10}, 0});
        sim.sp.KAMERA_X = 0;
        sim.sp.KAMERA_Z = -10;
        SetTerrainParameters(0, 0, 0, 0);
        BuildTerrainPlanes();
        GroundFaceList = nullptr;
        Training.Clear();
    }
    int restarts() const { return sim.restarts; }
    void Start() {
        sim.PrepareModel();
        sim.ResetSimulation();
        sim.simRunning = 1;
    }
    // Runs `seconds` and keeps the highest the model rose above the ground and the most it rolled (the
    // largest |x axis . y|).
    void RunWatchingStance(float seconds, float& highest, float& tilt) {
        highest = tilt = 0;
        Run(seconds, [&] {
            highest = std::fmax(highest, sim.model.heightAboveGround);
            tilt = std::fmax(tilt, std::fabs(sim.model.attitude.axis[0].y));
        });
    }
    // Runs the step until the simulated time has advanced by `seconds`.
    void Run(float seconds, const std::function<void()>& each = {}) {
        float end = sim.fs.simTime + seconds;
        int restarts = sim.restarts;
        // A crash restarts the flight: stop there so a failing test ends.
        for (long guard = 0; sim.fs.simTime < end && guard < 2000000 && sim.restarts == restarts; ++guard) {
            sim.SimulationStep();
            if (each) each();
        }
    }
};
