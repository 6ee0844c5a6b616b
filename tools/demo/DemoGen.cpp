// Records the shipped demonstration flights "DEMO\*.DMO" of the given data folder: the shipped helicopter
// and aeroplane, read from the shipped model and parameter files, flown headless in the 3D world by the
// autopilots the flight tests use, recorded by the flight recorder exactly as a pilot's flight is.
//
//   talver_demogen <hand-written data folder> <assembled data folder>
//
// The models and their parameters are whatever is shipped, so each flight is checked: it must end on the
// ground, upright and standing, without a crash. A flight that fails is flown again more gently; when no
// try lands the generator fails, and with it the build. Deterministic: a fixed frame time, a fixed seed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "flight/ParamTable.h"
#include "flight/Recorder.h"
#include "flight/Sim.h"
#include "flight/SimModelLink.h"
#include "flight/Terrain.h"
#include "flight/tests/Autopilot.h"
#include "platform/base/Clock.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/NullDevice.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrameTime = 0.02f; // s: a steady 50 frames a second

// The step's outside world: a clock that moves by the frame time, and the autopilot on the sticks.
struct GenServices : SimServices {
    platform::FakeClock clock;
    std::function<void(FunctionValues&)> pilot;
    GenServices() { platform::SetCurrentClock(&clock); }
    ~GenServices() override { platform::SetCurrentClock(nullptr); }
    float GetFrameStep(int restart) override {
        if (restart) return 0.0001f;
        clock.Advance(kFrameTime);
        return kFrameTime;
    }
    void WaitSeconds(float s) override { clock.Advance(s); }
    void ReadFunctions(FunctionValues& fv) override {
        if (pilot) pilot(fv);
    }
};

Vector3 Flat(const Vector3& v) {
    return simv::Normalize(Vector3{v.x, 0, v.z});
}

// The heading the helicopter's autopilot holds to point the nose along `d` (horizontal).
float HeadingAlong(const Vector3& d) {
    Basis b;
    b.axis[2] = Flat(d);
    b.axis[1] = Vector3{0, 1, 0};
    b.axis[0] = simv::Cross(b.axis[1], b.axis[2]); // the model's x axis points to its left
    return ModelHeading(b);
}

// A path for the helicopter's target: points with the speed to move to each, and how long to stay.
struct Leg {
    Vector3 to;          // from the take-off place, m
    float speed;         // m/s along the leg; 0 jumps
    float hold;          // s at the end
    bool turnNose;       // the nose follows the direction of travel
    float pirouette = 0; // radians turned on the spot during the hold
};

struct Try {
    float speedScale = 1;
    float tilt = 0.3f;
};

// One flight in the world: the globals set up for the model type, the body read from the shipped
// model, the recorder on, the world's start place.
class Flight {
  public:
    // `par`: the model's own parameter file over the default one (it names the model), or null.
    Flight(int modelType, const std::vector<StartPlace>& starts, int startKind, const char* par) {
        sim.services = &services;
        sim.useTables = true;
        sim.recorder = &recorder;
        sim.startPlaces = starts;
        PhysikParamTable[0].info.modelType = modelType;
        if (!LoadDefaultParameters(PhysikParamTable, modelType).ok) return;
        if (par && !ReadParFileAt(par, PhysikParamTable)) return;
        // Calm air, no thermals, no failures: demonstrations of flying, not of weather.
        for (int slot :
             {SimSlot::V_WIND, SimSlot::V_WIND_TOL, SimSlot::WINDRICHTG_TOL, SimSlot::WINDRICHTUNG,
              SimSlot::AUFWIND, SimSlot::THERM_AUFWIND, SimSlot::MOTORAUSFALLW, SimSlot::HR_AUSFALLW})
            SimParamTable[slot].value = 0;
        SimParamTable[SimSlot::ZEITDEHNUNG].value = 1;
        LoadedModelPath.clear();
        if (LoadModelIfChanged() != 0) return;
        BodyFromModel(*CurrentModel, sim.model);
        if (modelType == 1)
            sim.sp.FLUGZEUGSTART = startKind;
        else
            sim.sp.HELISTART = startKind;
        ok = true;
    }
    bool ok = false;
    GenServices services;
    CFlugrecorder recorder;
    Sim sim;

    void Start() {
        sim.PrepareModel();
        sim.ResetSimulation();
        sim.simRunning = 1;
    }
    // Steps until `seconds` passed or `done` says so; false when the flight crashed.
    bool Run(float seconds, const std::function<bool()>& done = {}) {
        const float end = sim.fs.simTime + seconds;
        const int restarts = sim.restarts;
        for (long guard = 0; sim.fs.simTime < end && guard < 5000000; ++guard) {
            sim.SimulationStep();
            if (sim.restarts != restarts || sim.fs.contactCode == -2) {
                Report("crashed");
                return false;
            }
            if (done && done()) return true;
        }
        return true;
    }
    void Report(const char* what) const {
        const Vector3& p = sim.model.position;
        std::fprintf(
            stderr, "demogen:   %s at %.1f s: position %.1f %.1f %.1f, speed %.1f m/s, up %.2f, contact %d\n",
            what, sim.fs.simTime, p.x, p.y, p.z, Speed(), sim.model.attitude.axis[1].y, sim.fs.contactCode);
    }
    bool Upright() const { return sim.model.attitude.axis[1].y > 0.95f; }
    bool OnTheGround() const { return sim.fs.contactCode >= 0; }
    float Speed() const { return simv::Length(sim.fs.worldVelocity); }
};

// Lift-off, the legs of `path` at their speeds, and a landing on the place it lifted off from.
bool FlyHelicopter(Flight& f, const std::vector<Leg>& path, const Try& t) {
    TestAutopilot ap;
    ap.maxTilt = t.tilt;
    bool flying = false;
    f.services.pilot = [&](FunctionValues& fv) {
        if (flying) {
            ap.Fly(f.sim, fv);
            return;
        }
        for (int i = 0; i < 4; ++i)
            fv.assigned[i] = true, fv.value[i] = 0;
        fv.value[3] = -1; // collective down while the rotor runs up
    };
    f.Start();
    if (!f.recorder.StartRecording()) return false;
    if (!f.Run(3)) return false;
    const Vector3 pad = f.sim.model.position;
    ap.heading = ModelHeading(f.sim.model.attitude);
    ap.target = pad;
    flying = true;
    // The lift-off: up to 1.5 m above the pad in two seconds.
    const float ground = pad.y;
    for (float h = 0; h <= 1.5f; h += 0.05f) {
        ap.target.y = ground + h;
        if (!f.Run(2.0f / 30)) return false;
    }
    if (!f.Run(3)) return false;
    for (const Leg& leg : path) {
        const Vector3 from = ap.target;
        const Vector3 to = simv::Add(pad, leg.to); // the legs are given from the pad
        const Vector3 d = simv::Sub(to, from);
        const float length = simv::Length(d);
        if (leg.turnNose && std::hypot(d.x, d.z) > 0.5f) ap.heading = HeadingAlong(d);
        const float speed = leg.speed * t.speedScale;
        const float time = speed > 0 ? length / speed : 0;
        const int steps = std::max(1, static_cast<int>(time / 0.1f));
        for (int k = 1; k <= steps; ++k) {
            ap.target = simv::Add(from, simv::Scale(static_cast<float>(k) / steps, d));
            if (!f.Run(time / steps)) return false;
        }
        const int turnSteps = std::max(1, static_cast<int>(leg.hold / 0.1f));
        for (int k = 0; k < turnSteps; ++k) {
            ap.heading += leg.pirouette / turnSteps;
            if (!f.Run(leg.hold / turnSteps)) return false;
        }
    }
    // Down onto the pad, then the collective down.
    ap.target = simv::Add(pad, Vector3{0, 1.0f, 0});
    if (!f.Run(4)) return false;
    ap.target.y = ground - 0.5f;
    if (!f.Run(10, [&] { return f.OnTheGround() && f.Speed() < 0.05f; })) return false;
    if (!f.Run(2)) return false;
    flying = false;
    if (!f.Run(3)) return false;
    const Vector3 off = simv::Sub(f.sim.model.position, pad);
    f.Report("ended");
    return f.OnTheGround() && f.Upright() && f.Speed() < 0.2f && std::hypot(off.x, off.z) < 3;
}

// Starts the flight and the recording with the circuit's four waypoints, each metres along the runway
// and beside it from the start. The model has no brakes and rolls out some 150 m: it touches down on
// the field short of the runway and rolls out onto it, clear of the trees that stand from 135 m around
// the pilot on.
bool StartCircuit(Flight& f, PlaneAutopilot& ap, const std::array<std::array<float, 2>, 4>& waypoints) {
    f.Start();
    ap.Begin(f.sim);
    for (std::size_t i = 0; i < waypoints.size(); ++i)
        ap.waypoints[i] = simv::Add(ap.start, simv::Add(simv::Scale(waypoints[i][0], ap.runway),
                                                        simv::Scale(waypoints[i][1], ap.right)));
    ap.touchdownDistance = -110;
    ap.rolloutOnLine = true;
    return f.recorder.StartRecording();
}

// Take-off from the runway, a circuit, the landing back on the runway.
bool FlyAeroplane(Flight& f, const Try& t) {
    PlaneAutopilot ap;
    ap.speed *= t.speedScale;
    f.services.pilot = [&](FunctionValues& fv) { ap.Fly(f.sim, fv); };
    if (!StartCircuit(f, ap, {{{200, 0}, {250, 120}, {-220, 120}, {-330, 0}}})) return false;
    if (!f.Run(300, [&] { return ap.phase == PlaneAutopilot::Rollout && f.Speed() < 1.0f; })) return false;
    const Vector3 d = simv::Sub(f.sim.model.position, ap.start);
    f.Report("ended");
    std::fprintf(stderr,
                 "demogen:   phase %d, %.1f m along the runway, %.1f m beside it, %.1f m from the pilot\n",
                 ap.phase, simv::Dot(d, ap.runway), simv::Dot(d, ap.right), f.sim.fs.pilotDistance);
    return ap.phase == PlaneAutopilot::Rollout && f.OnTheGround() && f.Upright() && f.Speed() < 1.0f &&
           std::fabs(simv::Dot(d, ap.right)) < 20 && simv::Dot(d, ap.runway) > -150 &&
           simv::Dot(d, ap.runway) < 90;
}

// The aerobatic model: take-off from the runway, and on the leg back past the field a loop, an axial
// roll and a pull to the vertical, where it hangs on its propeller; then it pushes out and lands as
// the circuit does. Controls: 6 aileron (+ rolls right), 7 elevator (+ nose up), 8 rudder, 9 throttle
// (-1 full, +1 idle).
bool FlyAerobatics(Flight& f, const Try& t) {
    PlaneAutopilot ap;
    ap.speed = 11 * t.speedScale; // slow, for tight turns: the figures are flown close to the pilot
    ap.cruise = 30;
    ap.approachSpeed = 10;
    enum Figure { Waiting, Loop, Settle, Roll, Pause, PullUp, Hang, PushOut, Done } figure = Waiting;
    float figureStart = 0, rolled = 0, wingHeading = 0, hangHeight = 0, iThrottle = 0;
    bool inverted = false;
    auto clip = [](float v, float lo = -1, float hi = 1) { return std::max(lo, std::min(hi, v)); };
    f.services.pilot = [&](FunctionValues& fv) {
        ap.Fly(f.sim, fv);
        const Sim& s = f.sim;
        const Basis& b = s.model.attitude;
        const float pitch = std::asin(clip(b.axis[2].y)), bank = std::asin(clip(b.axis[0].y));
        const float now = s.fs.simTime, height = s.model.position.y - ap.start.y;
        const float along = simv::Dot(simv::Sub(s.model.position, ap.start), ap.runway);
        auto next = [&](Figure to) {
            figure = to;
            figureStart = now;
        };
        // Wings level while upright; only the roll damped otherwise.
        const float levelWings = b.axis[1].y > 0.5f ? 2.5f * (0 - bank) : 0.0f;
        switch (figure) {
        case Waiting:
            // On the leg back past the field, level at the circuit's height.
            if (ap.phase == PlaneAutopilot::Circuit && ap.next == 2 && along < 60 && std::fabs(bank) < 0.1f &&
                height > ap.cruise - 3)
                next(Loop);
            return;
        case Loop:
            inverted = inverted || b.axis[1].y < -0.5f;
            fv.value[9] = -1;
            fv.value[7] = 0.35f;
            fv.value[6] = clip(levelWings + 0.25f * s.fs.roll.rate);
            fv.value[8] = 0;
            if (inverted && b.axis[1].y > 0.8f && std::fabs(pitch) < 0.2f) next(Settle);
            return;
        case Settle:
            if (now - figureStart > 3) {
                rolled = 0;
                next(Roll);
            }
            return;
        case Roll:
            rolled += s.fs.roll.rate * s.fs.dt;
            fv.value[6] = 1;
            fv.value[7] = 0.05f;
            fv.value[8] = 0;
            if (std::fabs(rolled) > 6.0f) next(Pause);
            return;
        case Pause:
            if (now - figureStart > 3) next(PullUp);
            return;
        case PullUp:
            fv.value[9] = -1;
            fv.value[7] = 0.8f;
            fv.value[6] = clip(levelWings + 0.25f * s.fs.roll.rate);
            fv.value[8] = 0;
            if (b.axis[2].y > 0.9f) {
                wingHeading = AxisHeading(b);
                hangHeight = height + 3;
                iThrottle = 0;
                next(Hang);
            }
            return;
        case Hang: {
            // The throttle holds a height, elevator and rudder the nose straight up, the ailerons
            // the wings against the propeller's torque.
            const float dt = s.fs.dt, e = hangHeight - height;
            iThrottle = clip(iThrottle + 0.3f * e * dt, -0.5f, 0.5f);
            fv.value[9] = clip(-(iThrottle + 0.5f * e - 0.4f * s.fs.worldVelocity.y));
            const Vector3& v = s.fs.worldVelocity;
            auto lean = [&](const Vector3& axis) {
                const Vector3 h = simv::Normalize(Vector3{axis.x, 0, axis.z});
                return clip(0.08f * simv::Dot(v, h), -0.15f, 0.15f);
            };
            fv.value[7] = clip(3 * (b.axis[1].y - lean(b.axis[1])) - 0.4f * s.fs.pitch.rate);
            fv.value[8] = clip(-3 * (b.axis[0].y - lean(b.axis[0])) - 0.4f * s.fs.yaw.rate);
            float eh = wingHeading - AxisHeading(b);
            while (eh > 3.14159265f)
                eh -= 6.2831853f;
            while (eh < -3.14159265f)
                eh += 6.2831853f;
            fv.value[6] = clip(2 * eh - 0.3f * s.fs.roll.rate);
            if (now - figureStart > 6) next(PushOut);
            return;
        }
        case PushOut:
            fv.value[9] = -1;
            fv.value[7] = clip(3 * (0 - pitch) - 0.4f * s.fs.pitch.rate);
            fv.value[6] = clip(levelWings + 0.25f * s.fs.roll.rate);
            fv.value[8] = 0;
            if (std::fabs(pitch) < 0.15f && b.axis[1].y > 0.9f) next(Done);
            return;
        case Done:
            return;
        }
    };
    // A narrow circuit, its leg back 50 m beside the runway, and the long final of the trainer's circuit.
    if (!StartCircuit(f, ap, {{{100, 0}, {160, 50}, {-200, 60}, {-330, 0}}})) return false;
    int lastFigure = -1;
    if (!f.Run(300, [&] {
            if (figure != lastFigure) {
                lastFigure = figure;
                f.Report(("figure " + std::to_string(figure)).c_str());
            }
            return ap.phase == PlaneAutopilot::Rollout && f.Speed() < 1.0f;
        }))
        return false;
    const Vector3 d = simv::Sub(f.sim.model.position, ap.start);
    f.Report("ended");
    std::fprintf(stderr,
                 "demogen:   phase %d, figure %d, %.1f m along the runway, %.1f m beside it, %.1f m from the "
                 "pilot\n",
                 ap.phase, figure, simv::Dot(d, ap.runway), simv::Dot(d, ap.right), f.sim.fs.pilotDistance);
    return figure == Done && ap.phase == PlaneAutopilot::Rollout && f.OnTheGround() && f.Upright() &&
           f.Speed() < 1.0f && std::fabs(simv::Dot(d, ap.right)) < 20 && simv::Dot(d, ap.runway) > -150 &&
           simv::Dot(d, ap.runway) < 90;
}

struct DemoFlight {
    const char* name; // file title and description (the shipped titles' names)
    int modelType;
    const char* par; // the model's parameter file, null for the default model of the type
    int startKind;
    std::function<bool(Flight&, const Try&)> fly;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <assembled data folder>\n", argv[0]);
        return 2;
    }
    const fs::path source = fs::absolute(argv[1]), shipped = fs::absolute(argv[2]);
    // A working folder of its own: the hand-written data with the generated models and sounds.
    const fs::path work = fs::temp_directory_path() / ("talver_demogen_" + std::to_string(::getpid()));
    std::string error;
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!platform::CopyMissingFiles(source, work, &error) ||
        !platform::CopyMissingFiles(shipped, work, &error)) {
        std::fprintf(stderr, "demogen: %s\n", error.c_str());
        return 1;
    }
    fs::remove_all(work / "DEMO", ec);
    fs::create_directories(work / "DEMO");
    fs::current_path(work);

    auto device = platform::RefPtr<platform::DeviceBase>::Adopt(platform::CreateNullDevice(320, 240));
    Renderer.SetDevice(device);
    device->GetDeviceCaps(&Renderer.caps);
    TableModelParamSource params;
    SetModelParamSource(&params);
    CreateModelRecords();
    int result = 0;
    std::vector<StartPlace> starts;
    std::vector<GroundFace> faces;
    if (!ReadSimParaIni().ok || ReadModelText(*WorldModel, "UMWELT\\WELT-01.WLT") != 0) {
        std::fprintf(stderr, "demogen: the simulation parameters or the 3D world cannot be read\n");
        result = 1;
    } else {
        WorldFromModel(*WorldModel, starts, faces);
        GroundFaceList = faces.data();
        SetTerrainParameters(0, 0, 0, 0);
        BuildTerrainPlanes();
    }

    // The helicopter starts on the helipad (start kind 5), the aeroplane on the grass runway (0).
    const std::vector<Leg> hoverExercises = {{{0, 1.5f, 4}, 0.8f, 2, false},
                                             {{-4, 1.5f, 4}, 0.8f, 2, false},
                                             {{-4, 1.5f, 0}, 0.8f, 2, false},
                                             {{0, 1.5f, 0}, 0.8f, 3, false, 6.2831853f},
                                             {{0, 2.5f, 0}, 0.5f, 2, false}};
    const std::vector<Leg> circuit = {{{0, 6, 0}, 1.0f, 2, false},    {{0, 8, 25}, 3.0f, 1, true},
                                      {{-25, 8, 35}, 3.0f, 1, true},  {{-45, 8, 15}, 3.0f, 1, true},
                                      {{-30, 8, -15}, 3.0f, 1, true}, {{0, 6, -10}, 3.0f, 1, true},
                                      {{0, 3, 0}, 1.5f, 3, true}};
    const DemoFlight flights[] = {
        {"Schwebefluguebungen", 0, nullptr, 5,
         [&](Flight& f, const Try& t) { return FlyHelicopter(f, hoverExercises, t); }},
        {"Vorbildaehnliches Fliegen", 0, nullptr, 5,
         [&](Flight& f, const Try& t) { return FlyHelicopter(f, circuit, t); }},
        {"Rundflug bei Windstille", 1, nullptr, 0,
         [](Flight& f, const Try& t) { return FlyAeroplane(f, t); }},
        {"Kunstflugtraining", 1, "FLUGZEUG\\AKRO.PAR", 0,
         [](Flight& f, const Try& t) { return FlyAerobatics(f, t); }},
    };
    const Try tries[] = {{1.0f, 0.3f}, {0.7f, 0.2f}, {1.2f, 0.3f}, {0.5f, 0.15f}};
    for (const DemoFlight& demo : flights) {
        if (result != 0) break;
        bool landed = false;
        for (const Try& t : tries) {
            Flight f(demo.modelType, starts, demo.startKind, demo.par);
            if (!f.ok) break;
            landed = demo.fly(f, t);
            if (!landed || !f.recorder.FinishRecording()) {
                f.recorder.Discard();
                landed = false;
                continue;
            }
            std::string model;
            ModelFilePath(model);
            DemoHeader h = RecordingHeader(PhysikParamTable, model, "");
            h.description = demo.name;
            h.pilot = "Autopilot";
            if (f.recorder.Save(demo.name, h, true) != CFlugrecorder::SaveResult::Saved) {
                landed = false;
                break;
            }
            std::printf(
                "demogen: %s: %.1f s, %ld records\n", demo.name, f.sim.fs.simTime,
                static_cast<long>((fs::file_size(work / "DEMO" / (std::string(demo.name) + ".dmo"), ec) -
                                   DEMO_HEADER_SIZE) /
                                  DEMO_RECORD_SIZE));
            break;
        }
        if (!landed) {
            std::fprintf(stderr,
                         "demogen: \"%s\" did not land in any try: the shipped model cannot be flown\n",
                         demo.name);
            result = 1;
        }
    }
    if (result == 0) {
        fs::create_directories(shipped / "DEMO", ec);
        for (const DemoFlight& demo : flights) {
            const fs::path from = work / "DEMO" / (std::string(demo.name) + ".dmo");
            const fs::path to = shipped / "DEMO" / (std::string(demo.name) + ".DMO");
            const fs::path tmp = to.string() + ".tmp";
            fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
            if (!ec) fs::rename(tmp, to, ec);
            if (ec) {
                std::fprintf(stderr, "demogen: cannot write %s: %s\n", to.c_str(), ec.message().c_str());
                result = 1;
            }
        }
    }
    GroundFaceList = nullptr;
    DestroyModelRecords();
    SetModelParamSource(nullptr);
    Renderer.SetDevice(nullptr);
    device = nullptr;
    fs::current_path(shipped, ec);
    fs::remove_all(work, ec);
    return result;
}
