// The shipped models with their shipped parameter files, flown headless through the simulation step
// in calm air: the figures a pilot judges them by, each held within its band. Every figure is
// printed as it is measured, so a retuned parameter set shows where it stands; for trying values
// without editing the files, TALVER_FLIGHT_TRY="KEY=value;KEY=value" overrides slots of the
// shipped parameter sets before the flights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "flight/SimModelLink.h"
#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/NullDevice.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr float kDeg = 57.29578f;

float Clip(float v, float lo = -1, float hi = 1) {
    return std::max(lo, std::min(hi, v));
}

float WrapAngle(float a) {
    while (a > 3.14159265f)
        a -= 6.2831853f;
    while (a < -3.14159265f)
        a += 6.2831853f;
    return a;
}

// A figure and the band it must lie in.
struct Figure {
    std::string what;
    float value, lo, hi;
};

void ExpectInBands(const char* title, const std::vector<Figure>& figures) {
    std::printf("%s\n", title);
    for (const Figure& f : figures) {
        std::printf("  %-58s %9.3f   [%g, %g]\n", f.what.c_str(), f.value, f.lo, f.hi);
        EXPECT_GE(f.value, f.lo) << f.what;
        EXPECT_LE(f.value, f.hi) << f.what;
    }
}

// Overrides of slots by key, "KEY=value;KEY=value", for trying values.
void ApplyTrials(int modelType) {
    const char* text = std::getenv("TALVER_FLIGHT_TRY");
    if (!text) return;
    const std::string all = text;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        const std::string kv = all.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;
        for (int slot = 1; slot < PHYSIK_PARAM_SLOTS; ++slot) {
            const char* key = PhysikParamKey(modelType, slot);
            if (!key || kv.substr(0, eq) != key) continue;
            const float v = std::strtof(kv.c_str() + eq + 1, nullptr);
            PhysikParamTable[slot].value = v;
            PhysikParamTable[slot].intValue = static_cast<int>(v);
            std::printf("trying %s\n", kv.c_str());
        }
    }
}

// The shipped data tree as the working folder, a null device, and both shipped models read by the
// simulator's reader into the physics' view of them, with their parameter files and the shipped
// simulation settings.
class ShippedFlight : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const fs::path old = fs::current_path();
        const fs::path work = fs::temp_directory_path() / ("talver_flight_" + std::to_string(::getpid()));
        fs::remove_all(work);
        std::string error;
        ASSERT_TRUE(platform::CopyMissingFiles(TALVER_BUILT_DATA, work, &error)) << error;
        fs::current_path(work);
        platform::DeviceBase* device = platform::CreateNullDevice(320, 240);
        Renderer.SetDevice(device);
        device->GetDeviceCaps(&Renderer.caps);
        TableModelParamSource params;
        SetModelParamSource(&params);
        CreateModelRecords();
        ParamSlot physik[PHYSIK_PARAM_SLOTS], simTable[SIM_PARAM_SLOTS];
        std::copy(std::begin(PhysikParamTable), std::end(PhysikParamTable), physik);
        std::copy(std::begin(SimParamTable), std::end(SimParamTable), simTable);
        ASSERT_TRUE(ReadSimParaIni().ok);
        smokeSwitch_ = SimParamTable[SimSlot::SIM_SMOKE].intValue;
        for (int type : {0, 1}) {
            ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, type).ok);
            ApplyTrials(type);
            if (type == 0)
                heli_ = HelParams::FromTable(PhysikParamTable);
            else
                plane_ = FluParams::FromTable(PhysikParamTable);
            ASSERT_EQ(
                0, ReadModelText(*CurrentModel, type == 0 ? "HELI\\TRAINER.MOD" : "FLUGZEUG\\TRAINER.MOD"));
            BodyFromModel(*CurrentModel, type == 0 ? heliBody_ : planeBody_);
        }
        // The aerobatic model as the model selection loads it: its parameter file over the descriptor.
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 1).ok);
        ASSERT_TRUE(ReadParFileAt("FLUGZEUG\\AKRO.PAR", PhysikParamTable));
        EXPECT_EQ("AKRO", SlotName(PhysikParamTable[FluSlot::MOD_NAME]));
        EXPECT_EQ("elektro", SlotName(PhysikParamTable[FluSlot::ACRO_SND_NAME]));
        ApplyTrials(1);
        akro_ = FluParams::FromTable(PhysikParamTable);
        ASSERT_EQ(0, ReadModelText(*CurrentModel, "FLUGZEUG\\AKRO.MOD"));
        BodyFromModel(*CurrentModel, akroBody_);
        std::copy(std::begin(physik), std::end(physik), PhysikParamTable);
        std::copy(std::begin(simTable), std::end(simTable), SimParamTable);
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        device->Release();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    static HelParams heli_;
    static FluParams plane_, akro_;
    static SimBody heliBody_, planeBody_, akroBody_;
    static int smokeSwitch_;
};
HelParams ShippedFlight::heli_;
FluParams ShippedFlight::plane_, ShippedFlight::akro_;
SimBody ShippedFlight::heliBody_, ShippedFlight::planeBody_, ShippedFlight::akroBody_;
int ShippedFlight::smokeSwitch_ = 0;

// ---- helicopter ----

// The shipped helicopter started in the air at `height` over a flat field, hovering there with
// the test autopilot until a test takes controls over.
struct HeliFlight : Harness {
    TestAutopilot ap;
    // What a test sets on top of the autopilot (called after it).
    std::function<void(FunctionValues&)> override;
    bool autopilot = true;

    HeliFlight(const SimBody& body, const HelParams& p, float height, int smoke = 0) {
        sim.model = body;
        sim.hel.p = p;
        sim.sp.STARTHOEHE = height;
        sim.sp.SIM_SMOKE = smoke;
        sim.sp.T_NEUSTART = 0; // a landed model stays where it landed
        services.pilot = [this](FunctionValues& fv) {
            if (autopilot) ap.Fly(sim, fv);
            if (override) override(fv);
        };
        Start();
        ap.heading = ModelHeading(sim.model.attitude);
        ap.target = sim.model.position;
    }
    float Rpm() const { return sim.hel.s.rotorSpeed / kRadPerSecPerRpm; }
    float NoseDown() const { return -std::asin(Clip(sim.model.attitude.axis[2].y)); }
    float RollRight() const { return std::asin(Clip(sim.model.attitude.axis[0].y)); }
    // Velocity over the ground along the nose and to the left (m/s).
    float Forward() const {
        const Vector3& z = sim.model.attitude.axis[2];
        return simv::Dot(sim.fs.worldVelocity, simv::Normalize(Vector3{z.x, 0, z.z}));
    }
    float Leftward() const {
        const Vector3& x = sim.model.attitude.axis[0];
        return simv::Dot(sim.fs.worldVelocity, simv::Normalize(Vector3{x.x, 0, x.z}));
    }
    // Height of the skids above the flat field (m).
    float Height() const {
        float low = 1e9f;
        for (const SimBodyPoint& p : sim.model.points)
            if (p.special & 32) low = std::min(low, p.world.y);
        return low - sim.model.groundHeight;
    }
    // Power at the engine's output shaft (W): the model gives the torque through the gear train
    // after the train's losses, so they are taken back.
    float ShaftPower() const {
        const HelModel& h = sim.hel;
        return h.EngineTorque(h.s.engineSpeed, h.s.throttle) * h.s.engineSpeed * 100 / h.p.GETRIEBEWIRKUNGSGR;
    }
    // Thrust (N) and power (W) of the main rotor at this moment, from a copy of the model.
    void MainRotor(float& thrust, float& power) const {
        HelModel copy = sim.hel;
        const Vector3& a = sim.fs.bodyVelocity;
        float Q = 0;
        thrust = copy.MainRotorForce(sim.hel.s.theta, a.y, std::sqrt(a.x * a.x + a.z * a.z),
                                     sim.model.heightAboveGround, Q);
        power = -Q * sim.hel.s.rotorSpeed;
    }
};

struct HoverFigures {
    float collective = 0, rpm = 0, shaftPower = 0, mainPower = 0, figureOfMerit = 0;
};

// A steady hover out of ground effect.
HoverFigures Hover(const SimBody& body, const HelParams& p) {
    HeliFlight f(body, p, 30);
    f.Run(8);
    HoverFigures r;
    int n = 0;
    float thrust = 0;
    f.Run(4, [&] {
        float t, pw;
        f.MainRotor(t, pw);
        r.collective += f.sim.hel.s.theta;
        r.rpm += f.Rpm();
        r.shaftPower += f.ShaftPower();
        r.mainPower += pw;
        thrust += t;
        ++n;
    });
    EXPECT_EQ(0, f.restarts());
    r.collective /= n;
    r.rpm /= n;
    r.shaftPower /= n;
    r.mainPower /= n;
    thrust /= n;
    // Momentum theory's ideal power in the model's air (1.2 kg/m^3) over the rotor's.
    const float R = 0.5f * p.ROTORDURCHMESSER, area = 3.14159265f * R * R;
    r.figureOfMerit = thrust * std::sqrt(thrust / (2 * 1.2f * area)) / r.mainPower;
    return r;
}

struct StepFigures {
    float rate = 0, timeConstant = 0; // deg/s at full stick; s to 63 % of it
};

// Full cyclic on one axis (function 1 pitch, 2 roll) from the hover, the other controls held by
// the autopilot.
StepFigures CyclicStep(const SimBody& body, const HelParams& p, int function) {
    HeliFlight f(body, p, 30);
    f.Run(8);
    f.override = [&](FunctionValues& fv) {
        fv.value[1] = fv.value[2] = 0;
        fv.value[function] = 1;
    };
    const AxisState& axis = function == 1 ? f.sim.fs.pitch : f.sim.fs.roll;
    std::vector<std::pair<float, float>> rates;
    const float t0 = f.sim.fs.simTime;
    f.Run(0.8f, [&] { rates.emplace_back(f.sim.fs.simTime - t0, std::fabs(axis.rate) * kDeg); });
    StepFigures r;
    for (const auto& s : rates)
        r.rate = std::max(r.rate, s.second);
    for (const auto& s : rates)
        if (s.second >= 0.632f * r.rate) {
            r.timeConstant = s.first;
            break;
        }
    return r;
}

// The yaw rate's RMS in a calm hover with the tail stick centred (deg/s).
float HoverYawRms(const SimBody& body, const HelParams& p) {
    HeliFlight f(body, p, 30);
    f.override = [](FunctionValues& fv) { fv.value[0] = 0; };
    f.Run(6);
    double sum = 0, time = 0;
    f.Run(4, [&] {
        sum += f.sim.fs.yaw.rate * f.sim.fs.yaw.rate * f.sim.fs.dt;
        time += f.sim.fs.dt;
    });
    return static_cast<float>(std::sqrt(sum / time)) * kDeg;
}

struct AutorotationFigures {
    float sink = 0, forward = 0, rpmLow = 1e9f, rpmHigh = 0, cyclic = 0, touchdownSink = 0;
    bool landed = false, upright = false, crashed = false;
};

// The throttle cut by the autorotation switch from a hover at `height`, the collective down, the
// cyclic holding the attitude for 7.5 m/s forward; a flare at 5 m, then the collective cushions the
// touchdown. The descent is measured from `settle` seconds after the cut down to 6 m.
AutorotationFigures Autorotation(const SimBody& body, const HelParams& p, float height, float settle) {
    HeliFlight f(body, p, height);
    f.Run(6);
    const float heading = ModelHeading(f.sim.model.attitude), speed = 7.5f;
    enum { Glide, Flare, Cushion } phase = Glide;
    float iSpeed = 0;
    f.autopilot = false;
    f.services.pilot = [&](FunctionValues& fv) {
        const Sim& s = f.sim;
        for (int i = 0; i <= 4; ++i)
            fv.assigned[i] = true;
        fv.value[4] = 1; // throttle hold
        const float forward = f.Forward(), height = f.Height();
        if (phase == Glide && height < 5) phase = Flare;
        if (phase == Flare && (forward < 2 || height < 1.2f)) phase = Cushion;
        float wantNoseDown = 0, collective = -1;
        if (phase == Glide) {
            if (std::fabs(speed - forward) < 2)
                iSpeed = Clip(iSpeed + (speed - forward) * s.fs.dt * 0.01f, -0.2f, 0.2f);
            wantNoseDown = Clip(0.02f * (speed - forward) + iSpeed, -0.2f, 0.2f);
        } else if (phase == Flare) {
            wantNoseDown = -0.35f; // nose up to trade the speed for lift
            collective = -0.5f;
        } else {
            collective = Clip(0.2f - 0.4f * (s.fs.worldVelocity.y + 0.8f)); // settle at 0.8 m/s
        }
        fv.value[1] = Clip(1.5f * (wantNoseDown - f.NoseDown()));
        fv.value[2] = Clip(1.5f * (Clip(0.12f * f.Leftward(), -0.2f, 0.2f) - f.RollRight()));
        fv.value[0] = Clip(0.5f * WrapAngle(heading - ModelHeading(s.model.attitude)));
        fv.value[3] = collective;
    };
    AutorotationFigures r;
    const float cut = f.sim.fs.simTime;
    double sinkSum = 0, forwardSum = 0, time = 0;
    f.Run(height / 2, [&] {
        const Sim& s = f.sim;
        if (phase == Glide && s.fs.simTime - cut > settle && f.Height() > 6) {
            sinkSum += -s.fs.worldVelocity.y * s.fs.dt;
            forwardSum += f.Forward() * s.fs.dt;
            time += s.fs.dt;
        }
        if (phase == Glide && s.fs.simTime - cut > 0.5f) {
            r.rpmLow = std::min(r.rpmLow, f.Rpm());
            r.rpmHigh = std::max(r.rpmHigh, f.Rpm());
            r.cyclic = std::max({r.cyclic, std::fabs(s.functions.value[1]), std::fabs(s.functions.value[2])});
        }
        if (!r.landed && s.fs.contactCode >= 0) {
            r.landed = true;
            r.touchdownSink = -s.fs.worldVelocity.y;
        }
    });
    r.crashed = f.restarts() != 0; // a crash restarts the flight and ends the run
    r.upright = f.sim.model.attitude.axis[1].y > 0.9f;
    if (time > 0) {
        r.sink = static_cast<float>(sinkSum / time);
        r.forward = static_cast<float>(forwardSum / time);
    }
    return r;
}

// ---- aeroplane ----

// The shipped aeroplane started in the air at `height` and `speed`, flown by a small pilot: the
// ailerons hold a bank, the elevator a pitch that an outer loop sets from a wanted airspeed or
// height, the rudder works against the slip. Controls: 6 aileron (+ right), 7 elevator (+ up),
// 8 rudder, 9 throttle (-1 full, 0 mid, +1 idle), 10 flaps.
struct PlaneFlight : Harness {
    enum Hold { Speed, Height };
    Hold hold = Height;
    float wantSpeed = 15, wantHeight = 0, wantBank = 0, throttle = 0;
    float iPitch = 0;
    bool handsOff = false;
    std::function<void(FunctionValues&)> override;

    PlaneFlight(const SimBody& body, const FluParams& p, float height, float speed, int smoke = 0) {
        sim.model = body;
        sim.modelType = 1;
        sim.flu.p = p;
        sim.startPlaces.assign(1, StartPlace{0, Vector3{0, 0, 0}, 0});
        sim.sp.STARTHOEHE = height;
        sim.sp.V_START = speed;
        sim.sp.SIM_SMOKE = smoke;
        sim.sp.T_NEUSTART = 0;
        services.pilot = [this](FunctionValues& fv) { Fly(fv); };
        Start();
        wantHeight = sim.model.position.y;
    }
    float Airspeed() const { return simv::Length(sim.fs.bodyVelocity); }
    float Bank() const { return std::asin(Clip(sim.model.attitude.axis[0].y)) * kDeg; }
    float Pitch() const { return std::asin(Clip(sim.model.attitude.axis[2].y)); }
    float Energy() const {
        const Vector3& v = sim.fs.worldVelocity;
        return sim.flu.p.MASSE * (0.5f * simv::Dot(v, v) + 9.81f * sim.model.position.y);
    }
    void StopEngine() { sim.model.rotors[0].engineRunning = 0; }
    void Fly(FunctionValues& fv) {
        const Sim& s = sim;
        for (int i = 6; i <= 10; ++i) {
            fv.assigned[i] = true;
            fv.value[i] = 0;
        }
        fv.value[9] = throttle;
        if (!handsOff) {
            const float dt = s.fs.dt, v = Airspeed();
            float wantPitch = 0;
            if (hold == Speed) {
                iPitch = Clip(iPitch + 0.02f * (v - wantSpeed) * dt, -0.4f, 0.4f);
                wantPitch = Clip(0.04f * (v - wantSpeed) + iPitch, -0.5f, 0.5f);
            } else {
                const float e = wantHeight - s.model.position.y;
                iPitch = Clip(iPitch + 0.01f * e * dt, -0.3f, 0.3f);
                wantPitch = Clip(0.04f * e - 0.08f * s.fs.worldVelocity.y + iPitch, -0.3f, 0.4f);
            }
            fv.value[6] = Clip(2.5f * (wantBank - Bank() / kDeg) + 0.25f * s.fs.roll.rate);
            fv.value[7] = Clip(3.0f * (wantPitch - Pitch()) - 0.4f * s.fs.pitch.rate);
            fv.value[8] = Clip(-0.3f * s.fs.bodyVelocity.x);
        }
        if (override) override(fv);
    }
};

// Level flight holding the height at mid throttle: the airspeed it settles at (m/s).
float LevelSpeed(const SimBody& body, const FluParams& p) {
    PlaneFlight f(body, p, 60, 16);
    f.Run(25);
    float v = 0;
    int n = 0;
    f.Run(5, [&] {
        v += f.Airspeed();
        ++n;
    });
    EXPECT_EQ(0, f.restarts());
    return v / n;
}

// The best climb at full throttle over a few airspeeds (m/s).
float BestClimb(const SimBody& body, const FluParams& p) {
    float best = -1e9f;
    for (float speed : {11.0f, 13.0f, 15.0f, 17.0f}) {
        PlaneFlight f(body, p, 60, speed);
        f.hold = PlaneFlight::Speed;
        f.wantSpeed = speed;
        f.throttle = -1;
        f.Run(12);
        const float h0 = f.sim.model.position.y, t0 = f.sim.fs.simTime;
        f.Run(6);
        best = std::max(best, (f.sim.model.position.y - h0) / (f.sim.fs.simTime - t0));
    }
    return best;
}

// Wings level at idle, the wanted airspeed falling by 0.5 m/s each second until the wing no longer
// carries the weight: the lowest airspeed at which the lift (smoothed over 0.3 s) still held at
// least 95 % of the weight (m/s).
float StallSpeed(const SimBody& body, const FluParams& p) {
    PlaneFlight f(body, p, 100, 15);
    f.hold = PlaneFlight::Speed;
    f.throttle = 1;
    float lowest = 1e9f, load = 1;
    const float t0 = f.sim.fs.simTime, weight = p.MASSE * 9.81f;
    f.Run(25, [&] {
        f.wantSpeed = std::max(4.0f, 15 - 0.5f * (f.sim.fs.simTime - t0));
        load += (f.sim.fs.bodyForce.y / weight - load) * f.sim.fs.dt / 0.3f;
        if (load >= 0.95f) lowest = std::min(lowest, f.Airspeed());
    });
    EXPECT_EQ(0, f.restarts());
    return lowest;
}

// Full aileron from level flight at mid throttle: the highest roll rate within a second (deg/s).
float RollRate(const SimBody& body, const FluParams& p, float stick) {
    PlaneFlight f(body, p, 80, 18);
    f.Run(8);
    f.override = [stick](FunctionValues& fv) { fv.value[6] = stick; };
    float rate = 0;
    f.Run(1, [&] { rate = std::max(rate, std::fabs(f.sim.fs.roll.rate) * kDeg); });
    return rate;
}

struct GlideFigures {
    float bestRatio = 0, sinkAtBest = 0, speedAtBest = 0, ratioAt20 = 0;
};

// The engine stopped, the airspeed held: the glide ratio over a range of airspeeds.
GlideFigures Glide(const SimBody& body, const FluParams& p) {
    GlideFigures r;
    for (float speed : {9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 20.0f}) {
        PlaneFlight f(body, p, 150, speed);
        f.StopEngine();
        f.hold = PlaneFlight::Speed;
        f.wantSpeed = speed;
        f.throttle = 1;
        f.Run(12);
        const Vector3 p0 = f.sim.model.position;
        const float t0 = f.sim.fs.simTime;
        f.Run(8);
        const Vector3 d = simv::Sub(f.sim.model.position, p0);
        const float sink = -d.y / (f.sim.fs.simTime - t0);
        const float ratio = std::sqrt(d.x * d.x + d.z * d.z) / std::max(-d.y, 1e-3f);
        EXPECT_EQ(0, f.restarts());
        if (speed == 20.0f)
            r.ratioAt20 = ratio;
        else if (ratio > r.bestRatio) {
            r.bestRatio = ratio;
            r.sinkAtBest = sink;
            r.speedAtBest = speed;
        }
    }
    return r;
}

struct HandsOffFigures {
    float bank = 0, worstBank = 0, climb = 0, speed = 0, turn = 0;
};

// Everything centred at mid throttle for 30 s from level flight at 18 m/s.
HandsOffFigures HandsOff(const SimBody& body, const FluParams& p) {
    PlaneFlight f(body, p, 100, 18);
    f.handsOff = true;
    const float heading0 = ModelHeading(f.sim.model.attitude), h0 = f.sim.model.position.y;
    HandsOffFigures r;
    f.Run(30, [&] { r.worstBank = std::max(r.worstBank, std::fabs(f.Bank())); });
    r.bank = f.Bank();
    r.climb = (f.sim.model.position.y - h0) / 30;
    r.speed = f.Airspeed();
    r.turn = WrapAngle(ModelHeading(f.sim.model.attitude) - heading0) * kDeg;
    EXPECT_EQ(0, f.restarts());
    return r;
}

// Hands off with the engine stopped: the largest gain of energy over any second (J).
float GlideEnergyGain(const SimBody& body, const FluParams& p) {
    PlaneFlight f(body, p, 80, 16);
    f.StopEngine();
    f.handsOff = true;
    f.throttle = 1;
    f.Run(1); // the propeller runs down
    std::vector<std::pair<float, float>> energy;
    f.Run(20, [&] { energy.emplace_back(f.sim.fs.simTime, f.Energy()); });
    float worst = -1e9f;
    std::size_t back = 0;
    for (std::size_t i = 0; i < energy.size(); ++i) {
        while (energy[back].first < energy[i].first - 1)
            ++back;
        if (energy[i].first - energy[back].first >= 0.99f)
            worst = std::max(worst, energy[i].second - energy[back].second);
    }
    EXPECT_EQ(0, f.restarts());
    return worst;
}

// Puffs alive and drawn: their number, and whether any staged vertex has a visible alpha.
int LivePuffs(const SmokeTrail& smoke, bool& visible) {
    int n = 0;
    visible = false;
    for (int i = 0; i < SMOKE_PUFFS; ++i) {
        if (smoke.puffs[i].intensity <= 0.0001f) continue;
        ++n;
        for (int k = 0; k < 12; ++k)
            visible = visible || (smoke.staging[i * 12 + k].colour >> 24) > 0;
    }
    return n;
}

// ---- torque trainer ----

// The shipped aerobatic model in the torque trainer: hanging on its propeller, nose up, over the
// start place, in the given phase. Its pilot works the throttle to hold `wantHeight` above the start
// and the controls the trainer leaves free to keep the nose up over the start place and the wings at
// the heading they started with. Controls: 6 aileron, 7 elevator, 8 rudder, 9 throttle (-1 full).
struct TorqueFlight : Harness {
    float wantHeight = 3, iThrottle = 0, wingHeading = 0;
    float throttle = -2; // a fixed throttle from -1 (full) to +1 (idle); below -1 the pilot holds the height
    bool free[3] = {};   // the pilot controls aileron, elevator, rudder

    TorqueFlight(const SimBody& body, const FluParams& p, int phase) {
        sim.model = body;
        sim.modelType = 1;
        sim.flu.p = p;
        sim.startPlaces.assign(1, StartPlace{0, Vector3{0, 0, 0}, 0});
        sim.sp.T_NEUSTART = 0;
        Training.SetTorquePhase(phase);
        free[0] = !Training.torqueAileron;
        free[1] = !Training.torqueElevator;
        free[2] = !Training.torqueRudder;
        services.pilot = [this](FunctionValues& fv) { Fly(fv); };
        Start();
        wingHeading = AxisHeading(sim.model.attitude);
    }
    float Height() const { return sim.model.position.y - sim.fs.startPosition.y; }
    float Away() const {
        const Vector3 d = simv::Sub(sim.model.position, sim.fs.startPosition);
        return std::hypot(d.x, d.z);
    }
    void Fly(FunctionValues& fv) {
        const Sim& s = sim;
        const Basis& b = s.model.attitude;
        const float dt = s.fs.dt;
        for (int i = 6; i <= 10; ++i) {
            fv.assigned[i] = true;
            fv.value[i] = 0;
        }
        if (throttle >= -1) {
            fv.value[9] = throttle;
        } else {
            const float e = wantHeight - Height();
            iThrottle = Clip(iThrottle + 0.3f * e * dt, -0.5f, 0.5f);
            fv.value[9] = Clip(-(iThrottle + 0.5f * e - 0.4f * s.fs.worldVelocity.y));
        }
        // Back over the start: the nose leans toward it along the model's y and x axes.
        const Vector3 d = simv::Sub(s.fs.startPosition, s.model.position), &v = s.fs.worldVelocity;
        auto lean = [&](const Vector3& axis) {
            const Vector3 h = simv::Normalize(Vector3{axis.x, 0, axis.z});
            return -Clip(0.04f * simv::Dot(d, h) - 0.08f * simv::Dot(v, h), -0.15f, 0.15f);
        };
        if (free[1]) fv.value[7] = Clip(3 * (b.axis[1].y - lean(b.axis[1])) - 0.4f * s.fs.pitch.rate);
        if (free[2]) fv.value[8] = Clip(-3 * (b.axis[0].y - lean(b.axis[0])) - 0.4f * s.fs.yaw.rate);
        if (free[0]) fv.value[6] = Clip(2 * WrapAngle(wingHeading - AxisHeading(b)) - 0.3f * s.fs.roll.rate);
    }
};

} // namespace

// Before the autorotation was made to work, these flights measured a hover at 4.79 degrees and
// 1700 rpm with 537 W at the engine's shaft (figure of merit 0.28), full cyclic at 107.8 deg/s reached
// in 0.122 s (roll) and 105.8 deg/s in 0.176 s (pitch), and a yaw-rate RMS of 0.345 deg/s: their bands
// keep them within 10 %.
TEST_F(ShippedFlight, HelicopterFigures) {
    const HoverFigures hover = Hover(heliBody_, heli_);
    const StepFigures roll = CyclicStep(heliBody_, heli_, 2), pitch = CyclicStep(heliBody_, heli_, 1);
    const float yaw = HoverYawRms(heliBody_, heli_);
    const AutorotationFigures fromHover = Autorotation(heliBody_, heli_, 30, 1.5f);
    const AutorotationFigures steady = Autorotation(heliBody_, heli_, 100, 12);
    std::printf(
        "helicopter: main rotor %.0f W in the hover; autorotation from 30 m at %.1f m/s forward, from "
        "100 m at %.1f m/s\n",
        hover.mainPower, fromHover.forward, steady.forward);
    ExpectInBands("helicopter",
                  {
                      {"hover collective (deg)", hover.collective, 4.31f, 5.27f},
                      {"hover rotor speed (rpm)", hover.rpm, 1530, 1870},
                      {"hover power at the engine shaft (W)", hover.shaftPower, 350, 600},
                      // About 0.3 for this rotor at this head speed and collective: its blades'
                      // profile power outweighs the induced power.
                      {"figure of merit in the hover", hover.figureOfMerit, 0.25f, 0.6f},
                      {"full roll cyclic: rate (deg/s)", roll.rate, 97, 118.6f},
                      {"full roll cyclic: time constant (s)", roll.timeConstant, 0.11f, 0.134f},
                      {"full pitch cyclic: rate (deg/s)", pitch.rate, 95.2f, 116.4f},
                      {"full pitch cyclic: time constant (s)", pitch.timeConstant, 0.158f, 0.194f},
                      {"yaw rate RMS in a calm hover (deg/s)", yaw, 0, 0.38f},
                      {"autorotation from 30 m: sink (m/s)", fromHover.sink, 5, 9},
                      {"autorotation from 30 m: lowest rotor speed (rpm)", fromHover.rpmLow, 1100, 1700},
                      {"autorotation from 30 m: highest rotor speed (rpm)", fromHover.rpmHigh, 1100, 1700},
                      {"autorotation from 30 m: cyclic used (of full travel)", fromHover.cyclic, 0, 0.5f},
                      {"autorotation from 30 m: sink at touchdown (m/s)", fromHover.touchdownSink, 0, 2},
                      {"steady autorotation, 5 to 10 m/s forward: sink (m/s)", steady.sink, 5, 9},
                      {"steady autorotation: lowest rotor speed (rpm)", steady.rpmLow, 1100, 1700},
                      {"steady autorotation: highest rotor speed (rpm)", steady.rpmHigh, 1100, 1700},
                      {"steady autorotation: cyclic used (of full travel)", steady.cyclic, 0, 0.5f},
                      {"steady autorotation: sink at touchdown (m/s)", steady.touchdownSink, 0, 2},
                  });
    for (const AutorotationFigures* a : {&fromHover, &steady})
        EXPECT_TRUE(a->landed && a->upright && !a->crashed) << "a touchdown on the skids";
    EXPECT_GT(steady.forward, 5);
    EXPECT_LT(steady.forward, 10);
}

TEST_F(ShippedFlight, AeroplaneFigures) {
    const float level = LevelSpeed(planeBody_, plane_), climb = BestClimb(planeBody_, plane_);
    const float stall = StallSpeed(planeBody_, plane_);
    const float rollRight = RollRate(planeBody_, plane_, 1), rollLeft = RollRate(planeBody_, plane_, -1);
    const GlideFigures glide = Glide(planeBody_, plane_);
    const HandsOffFigures off = HandsOff(planeBody_, plane_);
    const float gain = GlideEnergyGain(planeBody_, plane_);
    std::printf(
        "aeroplane: level at mid throttle %.1f m/s, best climb at full %.1f m/s, best glide at %.0f m/s, "
        "glide ratio at 20 m/s %.1f; hands off: worst bank %.0f deg, climb %.2f m/s, airspeed %.1f m/s, "
        "turned %.0f deg\n",
        level, climb, glide.speedAtBest, glide.ratioAt20, off.worstBank, off.climb, off.speed, off.turn);
    ExpectInBands("aeroplane",
                  {
                      {"stall speed, wings level at idle (m/s)", stall, 8.5f, 9.5f},
                      {"full-aileron roll rate to the right (deg/s)", rollRight, 100, 160},
                      {"full-aileron roll rate to the left (deg/s)", rollLeft, 100, 160},
                      {"best glide ratio, engine off", glide.bestRatio, 7, 1e9f},
                      {"sink at the best glide ratio (m/s)", glide.sinkAtBest, 0, 1.5f},
                      {"hands off at mid throttle: bank after 30 s (deg)", std::fabs(off.bank), 0, 15},
                      {"unpowered glide: largest energy gain over a second (J)", gain, -1e9f, 0},
                  });
}

// The smoke switch is on in the shipped settings and both shipped models smoke: a flight leaves
// puffs that are drawn with some opacity.
TEST_F(ShippedFlight, BothModelsSmokeWithTheShippedSettings) {
    EXPECT_EQ(1, smokeSwitch_);
    EXPECT_GT(heli_.HELI_RAUCHDICHTE, 0);
    EXPECT_GT(plane_.ACRO_RAUCHDICHTE, 0);
    bool visible = false;
    HeliFlight heli(heliBody_, heli_, 10, smokeSwitch_);
    heli.Run(2);
    EXPECT_TRUE(heli.sim.smoke.on);
    EXPECT_GT(LivePuffs(heli.sim.smoke, visible), 10) << "helicopter";
    EXPECT_TRUE(visible) << "helicopter";
    PlaneFlight plane(planeBody_, plane_, 30, 16, smokeSwitch_);
    plane.Run(2);
    EXPECT_TRUE(plane.sim.smoke.on);
    EXPECT_GT(LivePuffs(plane.sim.smoke, visible), 10) << "aeroplane";
    EXPECT_TRUE(visible) << "aeroplane";
}

namespace {
// A model on its own gear takes off, flies the test pilot's circuit (tuned by `tune`) and lands back
// on the runway, its wings within `upright` of level.
void ExpectCircuitOnOwnGear(const SimBody& body, const FluParams& p, float upright,
                            const std::function<void(PlaneAutopilot&)>& tune = {}) {
    Harness f;
    f.sim.model = body;
    f.sim.modelType = 1;
    f.sim.flu.p = p;
    f.sim.startPlaces.assign(1, StartPlace{0, Vector3{0, 0, 0}, 0});
    PlaneAutopilot ap;
    f.services.pilot = [&](FunctionValues& fv) { ap.Fly(f.sim, fv); };
    f.Start();
    ap.Begin(f.sim);
    if (tune) tune(ap);
    float airborne = 0;
    f.Run(150, [&] { airborne += f.sim.fs.contactCode < 0 ? f.sim.fs.dt : 0; });
    EXPECT_EQ(0, f.restarts());
    EXPECT_EQ(PlaneAutopilot::Rollout, ap.phase);
    EXPECT_GT(airborne, 40);
    const Vector3 d = simv::Sub(f.sim.model.position, ap.start);
    EXPECT_NEAR(0, simv::Dot(d, ap.right), 15);
    EXPECT_GT(simv::Dot(d, ap.runway), 0);
    EXPECT_LT(simv::Dot(d, ap.runway), 350);
    EXPECT_GT(f.sim.model.attitude.axis[1].y, upright);
    EXPECT_LT(f.sim.fs.bodyVelocity.z, 1.0f);
}
} // namespace

// The shipped aeroplane on its own gear (the nose wheel steering with the rudder) takes off, flies
// the test pilot's circuit and lands back on the runway.
TEST_F(ShippedFlight, TheAeroplaneFliesACircuitOnItsOwnGear) {
    ExpectCircuitOnOwnGear(planeBody_, plane_, 0.95f);
}

// The aerobatic model's figures, as the trainer's: it flies slower, rolls faster and climbs steeper.
// Hands off it wanders, as a model without dihedral and with neutral pitch does: that is printed only.
TEST_F(ShippedFlight, AerobaticFigures) {
    const float level = LevelSpeed(akroBody_, akro_), climb = BestClimb(akroBody_, akro_);
    const float stall = StallSpeed(akroBody_, akro_);
    const float rollRight = RollRate(akroBody_, akro_, 1), rollLeft = RollRate(akroBody_, akro_, -1);
    const GlideFigures glide = Glide(akroBody_, akro_);
    const HandsOffFigures off = HandsOff(akroBody_, akro_);
    const float gain = GlideEnergyGain(akroBody_, akro_);
    std::printf("aerobatic: level at mid throttle %.1f m/s, best glide at %.0f m/s, glide ratio at 20 m/s "
                "%.1f; hands "
                "off: worst bank %.0f deg, climb %.2f m/s, airspeed %.1f m/s, turned %.0f deg\n",
                level, glide.speedAtBest, glide.ratioAt20, off.worstBank, off.climb, off.speed, off.turn);
    ExpectInBands("aerobatic", {
                                   {"stall speed, wings level at idle (m/s)", stall, 6.5f, 8.5f},
                                   {"full-aileron roll rate to the right (deg/s)", rollRight, 350, 650},
                                   {"full-aileron roll rate to the left (deg/s)", rollLeft, 350, 650},
                                   {"best climb at full throttle, 11 to 17 m/s (m/s)", climb, 5, 1e9f},
                                   {"best glide ratio, engine off", glide.bestRatio, 5, 1e9f},
                                   {"unpowered glide: largest energy gain over a second (J)", gain, -1e9f, 0},
                               });
}

// The aerobatic model takes off from the runway on its tail-wheel gear, flies the test pilot's circuit
// and lands back on the runway.
TEST_F(ShippedFlight, TheAerobaticModelFliesACircuitOnItsOwnGear) {
    // It glides flat and slow: a longer final at a lower speed, and the rudder keeps it on the line.
    ExpectCircuitOnOwnGear(akroBody_, akro_, 0.9f, [](PlaneAutopilot& ap) {
        ap.approachSpeed = 10;
        ap.rolloutOnLine = true;
        ap.waypoints[2] =
            simv::Add(ap.start, simv::Add(simv::Scale(-220, ap.runway), simv::Scale(120, ap.right)));
        ap.waypoints[3] = simv::Add(ap.start, simv::Scale(-330, ap.runway));
    });
}

// In the torque trainer the aerobatic model hangs on its propeller: with the trainer holding elevator,
// rudder and aileron, full throttle lifts it straight up, faster than it falls from rest, and low
// throttle lets it down again.
TEST_F(ShippedFlight, TheTorqueTrainerLiftsTheAerobaticModelOnItsPropeller) {
    TorqueFlight f(akroBody_, akro_, 0);
    EXPECT_TRUE(f.sim.holds->torqueActive);
    EXPECT_GT(f.sim.model.attitude.axis[2].y, 0.99f) << "the nose points up";
    f.throttle = -1;
    float thrustOverWeight = 0, before = 0;
    f.Run(2, [&] {
        // Thrust over weight at about 1 m/s climb, from the acceleration (the drag is negligible).
        const float vy = f.sim.fs.worldVelocity.y;
        if (thrustOverWeight == 0 && before < 1 && vy >= 1)
            thrustOverWeight = 1 + (vy - before) / f.sim.fs.dt / 9.81f;
        before = vy;
    });
    const float climbed = f.Height();
    f.throttle = 0.6f;
    float top = 0;
    f.Run(3, [&] { top = std::max(top, f.Height()); });
    const float sink = f.sim.fs.worldVelocity.y;
    std::printf(
        "torque trainer: thrust %.2f x weight, %.1f m up in 2 s at full throttle, %.1f m/s down at low\n",
        thrustOverWeight, climbed, -sink);
    EXPECT_EQ(0, f.restarts());
    EXPECT_GE(thrustOverWeight, 1.5f);
    EXPECT_GT(climbed, 4) << "full throttle lifts the model";
    EXPECT_LT(sink, -1) << "low throttle lets it down";
    EXPECT_LT(f.Height(), top - 2);
    EXPECT_LT(f.Away(), 0.01f) << "the trainer holds the model over the start";
    EXPECT_GT(f.sim.model.attitude.axis[2].y, 0.99f);
}

// Every phase of the torque trainer with the aerobatic model: the pilot holds it 3 m above the start
// with the throttle and works the controls the trainer hands over, for half a minute; without those
// controls it is lost.
TEST_F(ShippedFlight, EveryTorqueTrainerPhaseCanBeFlownWithTheAerobaticModel) {
    for (int phase = 0; phase <= 4; ++phase) {
        SCOPED_TRACE(phase);
        TorqueFlight f(akroBody_, akro_, phase);
        f.Run(10);
        float low = 1e9f, high = -1e9f, away = 0, tilt = 1;
        f.Run(20, [&] {
            low = std::min(low, f.Height());
            high = std::max(high, f.Height());
            away = std::max(away, f.Away());
            tilt = std::min(tilt, f.sim.model.attitude.axis[2].y);
        });
        std::printf("torque trainer phase %d: height %.2f to %.2f m, %.2f m from the start, nose up %.3f\n",
                    phase, low, high, away, tilt);
        EXPECT_EQ(0, f.restarts());
        EXPECT_GT(low, 2.5f);
        EXPECT_LT(high, 3.5f);
        EXPECT_LT(away, 3);
        EXPECT_GT(tilt, 0.9f);
        // The trainer really lets go: a pilot who leaves the handed-over controls centred loses the
        // model (it tips over and the training flight ends), except in the first phase.
        TorqueFlight idle(akroBody_, akro_, phase);
        idle.free[0] = idle.free[1] = idle.free[2] = false;
        idle.Run(30);
        EXPECT_EQ(phase == 0 ? 0 : 1, idle.restarts());
    }
}
