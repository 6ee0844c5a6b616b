// Every value the parameter descriptors allow, one slot at a time at its lowest and at its highest, flown by
// the simulation step with the shipped models as the simulator's reader builds them: the flight stays a
// number and does not crash by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "flight/SimModelLink.h"
#include "flight/tests/Harness.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/NullDevice.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The shipped descriptors with the shipped parameter files, the shipped simulation settings and the
// shipped models as read, once: the helicopter (0), the trainer aeroplane (1), the aerobatic aeroplane
// with its own parameter file (2), and the helicopter with its four skid ends as plain points of the
// airframe, without their gear flag (3).
constexpr int kAkro = 2, kPlainSkids = 3;
struct Shipped {
    ParamSlot physik[4][PHYSIK_PARAM_SLOTS];
    ParamSlot sim[SIM_PARAM_SLOTS];
    SimBody body[4];
    bool ok = false;
};

int Type(int which) {
    return which == 0 || which == kPlainSkids ? 0 : 1;
}

// The helicopter's model text with its skid ends' gear flag cleared ("P x,y,z,32,strut" becomes
// "P x,y,z,0").
bool PlainSkidEnds(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    int cleared = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(",32,");
        if (line.rfind("P ", 0) == 0 && line.find("skid end") != std::string::npos &&
            at != std::string::npos) {
            line = line.substr(0, at) + ",0" + line.substr(line.find(' ', at));
            ++cleared;
        }
        out << line << '\n';
    }
    return cleared == 4 && out.good();
}

const Shipped& Models() {
    static const Shipped shipped = [] {
        Shipped r;
        const fs::path old = fs::current_path();
        const fs::path work = fs::temp_directory_path() / ("talver_limits_" + std::to_string(::getpid()));
        fs::remove_all(work);
        std::string error;
        if (!platform::CopyMissingFiles(TALVER_BUILT_DATA, work, &error)) return r;
        fs::current_path(work);
        platform::DeviceBase* device = platform::CreateNullDevice(320, 240);
        Renderer.SetDevice(device);
        device->GetDeviceCaps(&Renderer.caps);
        TableModelParamSource params;
        SetModelParamSource(&params);
        CreateModelRecords();
        r.ok = ReadSimParaIni().ok;
        std::copy(std::begin(SimParamTable), std::end(SimParamTable), r.sim);
        r.ok = r.ok && PlainSkidEnds(work / "HELI" / "TRAINER.MOD", work / "HELI" / "SKIDS.MOD");
        const char* files[4][2] = {{"HELI\\TRAINER.MOD", nullptr},
                                   {"FLUGZEUG\\TRAINER.MOD", nullptr},
                                   {"FLUGZEUG\\AKRO.MOD", "FLUGZEUG\\AKRO.PAR"},
                                   {"HELI\\SKIDS.MOD", nullptr}};
        for (int which : {0, 1, kAkro, kPlainSkids}) {
            r.ok = r.ok && LoadDefaultParameters(PhysikParamTable, Type(which)).ok;
            if (files[which][1]) r.ok = r.ok && ReadParFileAt(files[which][1], PhysikParamTable);
            std::copy(std::begin(PhysikParamTable), std::end(PhysikParamTable), r.physik[which]);
            r.ok = r.ok && ReadModelText(*CurrentModel, files[which][0]) == 0;
            BodyFromModel(*CurrentModel, r.body[which]);
        }
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        device->Release();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(work, ec);
        return r;
    }();
    return shipped;
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool StateIsNumber(const Sim& s) {
    const Basis& a = s.model.attitude;
    return Finite(s.model.position) && Finite(s.fs.worldVelocity) && Finite(a.axis[0]) && Finite(a.axis[1]) &&
           Finite(a.axis[2]) && std::isfinite(s.fs.pitch.rate) && std::isfinite(s.fs.yaw.rate) &&
           std::isfinite(s.fs.roll.rate);
}

struct Outcome {
    bool finite = true;
    int restarts = 0;
    float highest = 0;     // the most the model rose above the ground (m)
    float fastestDisc = 0; // the helicopter's rotor disc: its fastest swing (rad/s)
    float lowestUp = 1;    // the least upright the model was (its up axis' height)
    float hardestPull = 0; // the largest acceleration in the air, in g (what A_MAX limits)
    float highestAt = 0;   // the flight's time when it was highest (s)
    double clock = 0;      // the clock's time the flight took (s)
    float firstPull = 0;   // the acceleration of the flight's first sub-step, in g
    float firstGround = 0; // the ground's share of the force behind it
    bool dented = false;   // an impact pushed a point of the airframe in
};

// A model that stood where it was set down: never restarted, never off the ground, never tipped.
void ExpectStood(const Outcome& o) {
    EXPECT_TRUE(o.finite);
    EXPECT_EQ(0, o.restarts) << "crashed by itself";
    EXPECT_LT(o.highest, 0.05f);
    EXPECT_GT(o.lowestUp, 0.9f);
}

// The pilot who holds the sticks centred, the helicopter's collective down and the aeroplane's throttle
// closed: the model stays where it stands.
void HandsOff(FunctionValues& fv) {
    for (int i = 0; i < 12; ++i)
        fv.assigned[i] = true, fv.value[i] = 0;
    fv.value[3] = -1; // collective
    fv.value[9] = 1;  // throttle
}

// The shipped model `which` with its tables, `set` applied to the physics table, started on the flat
// field and flown `seconds` at `frame` seconds a frame by `pilot` (given the flight's time); `watch` sees
// the flight after every sub-step.
template <class Set, class Pilot = void (*)(FunctionValues&, float)>
Outcome Fly(
    int which, float frame, float seconds, Set set,
    Pilot pilot = [](FunctionValues& fv, float) { HandsOff(fv); },
    const std::function<void(const Sim&)>& watch = {}) {
    const int type = Type(which);
    Harness h(frame);
    std::copy(std::begin(Models().physik[which]), std::end(Models().physik[which]), PhysikParamTable);
    std::copy(std::begin(Models().sim), std::end(Models().sim), SimParamTable);
    // The pilot stands well aside.
    SimParamTable[SimSlot::KAMERA_X].value = 100;
    SimParamTable[SimSlot::KAMERA_Z].value = -100;
    set(PhysikParamTable);
    h.sim.model = Models().body[which];
    h.sim.useTables = true;
    const Sim* sim = &h.sim;
    h.services.pilot = [sim, pilot](FunctionValues& fv) { pilot(fv, sim->fs.simTime); };
    h.Start();
    Outcome o;
    o.finite = StateIsNumber(h.sim);
    const double clockStart = h.services.clock.Seconds();
    const float end = h.sim.fs.simTime + seconds;
    for (long guard = 0; guard < 2000000 && h.sim.fs.simTime < end && h.sim.restarts == 0; ++guard) {
        h.sim.SimulationStep();
        if (watch) watch(h.sim);
        if (guard == 0) {
            const Vector3 ground = h.sim.fs.contactForce;
            const Vector3 own = simv::ToWorld(simv::Sub(h.sim.fs.bodyForce, ground), h.sim.model.attitude);
            o.firstPull = std::sqrt(h.sim.fs.accelSq) / 9.81f;
            o.firstGround = simv::Length(ground) / simv::Length(simv::Add(own, h.sim.fs.weight));
        }
        o.dented = o.dented || h.sim.model.partBroken;
        o.finite = o.finite && StateIsNumber(h.sim);
        const float height = h.sim.model.heightAboveGround + h.sim.model.lowestY;
        if (height > o.highest) o.highestAt = h.sim.fs.simTime;
        o.highest = std::fmax(o.highest, height);
        o.lowestUp = std::fmin(o.lowestUp, h.sim.model.attitude.axis[1].y);
        if (h.sim.fs.contactCode == -1)
            o.hardestPull = std::fmax(o.hardestPull, std::sqrt(h.sim.fs.accelSq) / 9.81f);
        if (type == 0)
            o.fastestDisc = std::fmax(o.fastestDisc, std::fmax(std::fabs(h.sim.hel.s.discPitch.rate),
                                                               std::fabs(h.sim.hel.s.discRoll.rate)));
    }
    o.restarts = h.sim.restarts;
    o.clock = h.services.clock.Seconds() - clockStart;
    return o;
}

// Combinations no model flies whatever the integration: a main rotor of 0.3 m or a tail rotor of 1 m on
// the 600-size helicopter (its tail thrust, scaled to the rotor, tips it over on its skids).
bool Unflyable(int type, int slot, bool high) {
    if (type != 0) return false;
    return (slot == HelSlot::ROTORDURCHMESSER && !high) || (slot == HelSlot::ROTORDURCHM_H && high);
}

// The slots of one model type from `first` to before `end`, flown at frames of `frame` seconds.
struct SlotBlock {
    int type;
    float frame;
    int first, end;
};

std::vector<SlotBlock> SlotBlocks() {
    std::vector<SlotBlock> blocks;
    for (int type : {0, 1})
        for (float frame : {0.02f, 0.15f}) {
            // A block takes a few seconds: the short frames fly several times the sub-steps of the long.
            const int size = frame < 0.1f ? 15 : 58;
            for (int first = 1; first < PHYSIK_PARAM_SLOTS; first += size)
                blocks.push_back({type, frame, first, std::min(first + size, PHYSIK_PARAM_SLOTS)});
        }
    return blocks;
}

} // namespace

// Each slot of the model type's descriptor at its lowest and at its highest, at the shortest frames and at
// the longest (the longest sub-steps), flown five seconds: a number throughout, and no crash of its own.
// The table runs in blocks, side by side.
class EverySlot : public ::testing::TestWithParam<SlotBlock> {};

TEST_P(EverySlot, AtItsLimitsFliesWithoutCrashingByItself) {
    ASSERT_TRUE(Models().ok);
    const SlotBlock b = GetParam();
    for (int slot = b.first; slot < b.end; ++slot) {
        const ParamSlot& s = Models().physik[b.type][slot];
        const bool range = s.isFloat ? s.min < s.max : s.intMin < s.intMax;
        if (!range || !PhysikParamKey(b.type, slot)) continue;
        for (bool high : {false, true}) {
            if (Unflyable(b.type, slot, high)) continue;
            SCOPED_TRACE(std::string(PhysikParamKey(b.type, slot)) + (high ? " highest" : " lowest"));
            const Outcome o = Fly(b.type, b.frame, 5.0f, [&](ParamSlot* t) {
                ParamSlot& p = t[slot];
                if (!p.isFloat)
                    p.intValue = high ? p.intMax : p.intMin;
                else if (p.link > 0 && slot < 5)
                    SetPercentageSlot({t, PHYSIK_PARAM_SLOTS}, slot, high ? p.max : p.min);
                else
                    p.value = high ? p.max : p.min;
            });
            EXPECT_TRUE(o.finite);
            EXPECT_EQ(0, o.restarts) << "crashed by itself";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SlotLimits, EverySlot, ::testing::ValuesIn(SlotBlocks()),
                         [](const ::testing::TestParamInfo<SlotBlock>& info) {
                             const SlotBlock& b = info.param;
                             return std::string(b.type == 0 ? "Helicopter" : "Aeroplane") + "Slots" +
                                    std::to_string(b.first) + "To" + std::to_string(b.end - 1) + "FramesOf" +
                                    std::to_string(static_cast<int>(b.frame * 1000 + 0.5f)) + "ms";
                         });

// The values last seen to crash at every start: the aeroplane whose roll inertia is at its lowest flies; the
// helicopter with seven values at their highest or its collective's lowest at its highest stays a number, no
// longer hops and tumbles within a second, and, as its engine cannot keep a rotor of 3 m turning at that
// pitch and the slowed rotor strikes the ground, crashes by itself at every start: the step stops it.
TEST(SlotLimits, TheValuesThatCrashedAtEveryStartFlyOrAreStopped) {
    ASSERT_TRUE(Models().ok);
    for (float frame : {0.02f, 0.05f, 0.15f}) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        const Outcome plane = Fly(1, frame, 6.0f, [](ParamSlot* t) { t[FluSlot::J_ROLL].value = 0.005f; });
        EXPECT_TRUE(plane.finite);
        EXPECT_EQ(0, plane.restarts);

        Harness h(frame);
        std::copy(std::begin(Models().physik[0]), std::end(Models().physik[0]), PhysikParamTable);
        std::copy(std::begin(Models().sim), std::end(Models().sim), SimParamTable);
        PhysikParamTable[HelSlot::MASSE].value = 20;
        PhysikParamTable[HelSlot::ROTORDURCHMESSER].value = 3;
        PhysikParamTable[HelSlot::ROTORDAEMPFUNG].value = 20;
        PhysikParamTable[HelSlot::ROTOREXP].value = 3;
        PhysikParamTable[HelSlot::ROTORHAERTE].value = 500;
        PhysikParamTable[HelSlot::AUFBAEUMNEIG].value = 1;
        PhysikParamTable[HelSlot::MIN_PITCH].value = 10;
        h.sim.model = Models().body[0];
        h.sim.useTables = true;
        h.services.pilot = [](FunctionValues& fv) {
            for (int i = 0; i < 12; ++i)
                fv.assigned[i] = true, fv.value[i] = 0;
        };
        h.Start();
        bool finite = true;
        float r = -1, firstCrash = -1;
        for (long guard = 0; guard < 2000000 && r > -2; ++guard) {
            const float t = h.sim.fs.simTime;
            const int restarts = h.sim.restarts;
            r = h.sim.SimulationStep();
            finite = finite && StateIsNumber(h.sim);
            if (firstCrash < 0 && h.sim.restarts != restarts) firstCrash = t;
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(firstCrash, 1.5f) << "it hops and tumbles at once";
        EXPECT_TRUE(h.sim.stoppedRestarting) << "restarted for ever";
    }
}

// The guards of the rotor disc and the collective, each shown by the flight it keeps flyable.
// The stiffest damping the disc may have (ROTORDAEMPFUNG 20 at ROTOREXP 3) under the strongest mast, at the
// longest sub-steps, swung by a fifth of the cyclic fore and then sideways: the disc turns within what a
// sub-step carries and follows the stick at a few rad/s; taken explicitly its damping would reverse its
// swing further every sub-step until the model crashes.
TEST(SlotLimits, TheDiscsStiffestDampingSettlesItsSwing) {
    ASSERT_TRUE(Models().ok);
    const Outcome o = Fly(
        0, 0.15f, 4.0f,
        [](ParamSlot* t) {
            t[HelSlot::ROTORDAEMPFUNG].value = 20;
            t[HelSlot::ROTOREXP].value = 3;
            t[HelSlot::M_MAST].value = 50;
        },
        [](FunctionValues& fv, float t) {
            HandsOff(fv);
            if (t > 1 && t < 2) fv.value[1] = 0.2f;
            if (t > 2 && t < 3) fv.value[2] = -0.2f;
        });
    EXPECT_TRUE(o.finite);
    EXPECT_EQ(0, o.restarts);
    EXPECT_LT(o.fastestDisc, 10.0f);
    EXPECT_GT(o.lowestUp, 0.7f);
}

// The collective's low end is the pitch the stick gives when it is down, whatever its value within its
// limits: the shipped helicopter with its low end at 5 or 10 degrees climbs with the stick down as with the
// stick where the shipped low end gives that pitch. A low end that lifted the model used to be lowered to
// the pitch that carries its weight.
TEST(SlotLimits, TheCollectivesLowEndIsThePilotsValue) {
    ASSERT_TRUE(Models().ok);
    const float shippedLow = Models().physik[0][HelSlot::MIN_PITCH].value;
    const float high = Models().physik[0][HelSlot::MAX_PITCH].value;
    for (float low : {5.0f, 10.0f}) {
        SCOPED_TRACE("MIN_PITCH " + std::to_string(low));
        auto fly = [](float minPitch, float collective) {
            return Fly(
                0, 0.02f, 4.0f, [&](ParamSlot* t) { t[HelSlot::MIN_PITCH].value = minPitch; },
                [&](FunctionValues& fv, float) {
                    HandsOff(fv);
                    fv.value[3] = collective;
                    fv.value[9] = -1; // the governor holds the rotor's speed
                });
        };
        const Outcome down = fly(low, -1);
        const Outcome stick = fly(shippedLow, (2 * low - shippedLow - high) / (high - shippedLow));
        EXPECT_EQ(0, down.restarts);
        EXPECT_GT(stick.highest, 1.0f);
        EXPECT_NEAR(stick.highest, down.highest, 0.03f * stick.highest);
    }
}

// A disc swinging far faster than any disc turns (as a state gone wild would) keeps its damping's power
// within a float: its moment, its rate and the model's moments stay numbers.
TEST(SlotLimits, AWildDiscSwingStaysANumber) {
    ASSERT_TRUE(Models().ok);
    ScopedGlobal<ParamSlot[PHYSIK_PARAM_SLOTS]> table{PhysikParamTable};
    std::copy(std::begin(Models().physik[0]), std::end(Models().physik[0]), PhysikParamTable);
    PhysikParamTable[HelSlot::ROTORDAEMPFUNG].value = 20;
    PhysikParamTable[HelSlot::ROTOREXP].value = 3;
    SimBody body = Models().body[0];
    FunctionValues fv;
    HandsOff(fv);
    HelModel hel;
    hel.p = HelParams::FromTable(PhysikParamTable);
    hel.Prepare(body, fv);
    hel.s.discPitch.rate = hel.s.discRoll.rate = 1e13f;
    AxisState yaw, pitch, roll;
    AxisInit(yaw, 0.2f);
    AxisInit(pitch, 0.2f);
    AxisInit(roll, 0.1f);
    Vector3 force{0, 0, 0};
    ForceInputs in;
    in.functions = &fv;
    in.dt = 0.15f / 19;
    hel.Forces(yaw, pitch, roll, force, in);
    EXPECT_TRUE(std::isfinite(hel.s.discPitch.moment) && std::isfinite(hel.s.discRoll.moment));
    EXPECT_TRUE(std::isfinite(hel.s.discPitch.rate) && std::isfinite(hel.s.discRoll.rate));
    EXPECT_TRUE(std::isfinite(pitch.moment) && std::isfinite(roll.moment) && Finite(force));
}

// Every shipped model standing on its gear with the collective or the throttle down stands, at every frame
// time the program meets (the sub-step grows with the frame time).
TEST(SlotLimits, EveryShippedModelStandsWithItsCollectiveOrThrottleDown) {
    ASSERT_TRUE(Models().ok);
    for (int which : {0, 1, kAkro})
        for (float frame : kEveryFrameTime) {
            SCOPED_TRACE("model " + std::to_string(which) + ", frames of " + std::to_string(frame) + " s");
            ExpectStood(Fly(which, frame, 3.0f, [](ParamSlot*) {}));
        }
}

// Fast motion (ZEITDEHNUNG below 1) takes more sub-steps a frame, each no longer than in real time: every
// shipped model standing on its gear with the collective or the throttle down stands at a tenth, a fifth
// and half of its time, at every frame time the program meets up to the longest. Sub-steps grown with the
// stretch threw the helicopter off its skids and broke both aeroplanes at a tenth.
class FastMotion : public ::testing::TestWithParam<float> {};

TEST_P(FastMotion, EveryShippedModelStandsWithItsCollectiveOrThrottleDown) {
    ASSERT_TRUE(Models().ok);
    const float stretch = GetParam();
    std::vector<float> frames(std::begin(kEveryFrameTime), std::end(kEveryFrameTime));
    frames.push_back(0.15f);
    for (int which : {0, 1, kAkro})
        for (float frame : frames) {
            SCOPED_TRACE("model " + std::to_string(which) + ", frames of " + std::to_string(frame) + " s");
            ExpectStood(Fly(which, frame, 3.0f,
                            [&](ParamSlot*) { SimParamTable[SimSlot::ZEITDEHNUNG].value = stretch; }));
        }
}

INSTANTIATE_TEST_SUITE_P(SlotLimits, FastMotion, ::testing::Values(0.1f, 0.2f, 0.5f), [](const auto& info) {
    return "ZEITDEHNUNG" + std::to_string(static_cast<int>(info.param * 10 + 0.5f)) + "Tenths";
});

// A hop in fast motion is the hop of real time, flown in a tenth of the clock's time: the shipped
// helicopter lifted by its collective for half a second, in still air, rises as high, as soon in its own
// time, and lands whole.
TEST(SlotLimits, AHopAtATenthOfItsTimeIsTheHopOfRealTimeInATenthOfTheClocksTime) {
    ASSERT_TRUE(Models().ok);
    for (float frame : {0.02f, 0.05f}) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        auto hop = [&](float stretch) {
            return Fly(
                0, frame, 4.0f,
                [&](ParamSlot*) {
                    SimParamTable[SimSlot::ZEITDEHNUNG].value = stretch;
                    for (int slot : {SimSlot::V_WIND, SimSlot::V_WIND_TOL, SimSlot::WINDRICHTG_TOL,
                                     SimSlot::THERM_AUFWIND})
                        SimParamTable[slot].value = 0; // still air: no gust differs
                },
                [](FunctionValues& fv, float t) {
                    HandsOff(fv);
                    fv.value[9] = -1; // the governor holds the rotor's speed
                    if (t > 1 && t < 1.5f) fv.value[3] = 0.3f;
                });
        };
        const Outcome real = hop(1), fast = hop(0.1f);
        ASSERT_EQ(0, real.restarts);
        ASSERT_GT(real.highest, 0.3f);
        EXPECT_EQ(0, fast.restarts);
        EXPECT_NEAR(real.highest, fast.highest, 0.02f * real.highest);
        EXPECT_NEAR(real.highestAt, fast.highestAt, 0.02f);
        EXPECT_NEAR(real.clock / 10, fast.clock, frame);
    }
}

// The lightest helicopter standing on its skids with the collective down stands at every frame time the
// program meets, at the shipped low end of its collective and pressed onto the skids by the lowest ones.
// Set down pressed into the ground, its springs held many times its weight: at the longest sub-steps
// they threw it off at the start, and it broke when it came down; its skids' dampers, taken explicitly,
// threw it off within a second of every start.
TEST(SlotLimits, TheLightestHelicopterStandsWithItsCollectiveDown) {
    ASSERT_TRUE(Models().ok);
    for (float minPitch : {-3.0f, -10.0f, -20.0f})
        for (float frame : kEveryFrameTime) {
            SCOPED_TRACE("MIN_PITCH " + std::to_string(minPitch) + ", frames of " + std::to_string(frame) +
                         " s");
            ExpectStood(Fly(
                0, frame, 3.0f,
                [&](ParamSlot* t) {
                    t[HelSlot::MASSE].value = 0.2f;
                    t[HelSlot::MIN_PITCH].value = minPitch;
                },
                [](FunctionValues& fv, float) {
                    HandsOff(fv);
                    fv.value[9] = -1; // the governor holds the rotor's speed
                }));
        }
}

// What the pilot's collective then does is the flight law's: the lightest helicopter under the shipped
// 600-size rotor, its collective centred, climbs at many times its weight; full up, the rotor pulls it off
// the ground harder than the 60 g it bears and it breaks there. A high end held down for it used to keep
// it whole and climbing slowly.
TEST(SlotLimits, TheLightestHelicopterClimbsAsItsCollectiveGives) {
    ASSERT_TRUE(Models().ok);
    auto fly = [](float collective) {
        return Fly(
            0, 0.02f, 3.0f, [](ParamSlot* t) { t[HelSlot::MASSE].value = 0.2f; },
            [=](FunctionValues& fv, float) {
                HandsOff(fv);
                fv.value[3] = collective;
                fv.value[9] = -1;
            });
    };
    const Outcome centred = fly(0);
    EXPECT_TRUE(centred.finite);
    EXPECT_EQ(0, centred.restarts);
    EXPECT_GT(centred.highest, 12.0f);
    EXPECT_GT(centred.lowestUp, 0.9f);
    const Outcome full = fly(1);
    EXPECT_TRUE(full.finite);
    EXPECT_EQ(1, full.restarts) << "climbed to " << full.highest << " m";
}

// A_MAX is the acceleration that breaks the model and nothing more: at every collective the shipped
// helicopter with a lower limit climbs as it does with its own 60 g, until its climb pulls harder than the
// limit (full collective lifts it off at more than 3 g, which breaks a model built for 2 or 3 g). A low
// limit used to lower the collective's high end with it.
TEST(SlotLimits, TheCrashLimitLeavesTheCollectiveAsItIs) {
    ASSERT_TRUE(Models().ok);
    auto climb = [](float aMax, float collective) {
        return Fly(
            0, 0.02f, 4.0f, [&](ParamSlot* t) { t[HelSlot::A_MAX].value = aMax; },
            [&](FunctionValues& fv, float) {
                HandsOff(fv);
                fv.value[3] = collective;
                fv.value[9] = -1; // the governor holds the rotor's speed
            });
    };
    // Centred (1500 us), three quarters (1750 us) and full (2000 us).
    for (float collective : {0.0f, 0.5f, 1.0f}) {
        const Outcome shipped = climb(60, collective);
        ASSERT_EQ(0, shipped.restarts);
        ASSERT_GT(shipped.highest, 0.5f);
        for (float aMax : {2.0f, 3.0f, 4.0f, 6.0f, 40.0f}) {
            SCOPED_TRACE("collective " + std::to_string(collective) + ", A_MAX " + std::to_string(aMax));
            const Outcome o = climb(aMax, collective);
            if (shipped.hardestPull > aMax) {
                EXPECT_EQ(1, o.restarts) << "pulled " << shipped.hardestPull << " g and held";
                continue;
            }
            EXPECT_EQ(0, o.restarts);
            EXPECT_NEAR(shipped.highest, o.highest, 0.03f * shipped.highest);
        }
    }
}

// The lightest helicopter on its skid ends as plain points of the airframe, its collective's low end at its
// lowest, breaks by the crash rules at every start at 100 and 50 frames a second, and it is its rotor that
// breaks it: at -20 degrees the governed rotor pushes the 0.2 kg model down at about 130 g. An airframe
// point's spring is weighed to the model's mass (a third of it times 1000 N/m at most), so against the
// rotor's 256 N the four skid ends hold about 1 N after the first sub-step and 14 to 27 N after the
// second: the acceleration the rules see is the rotor's push, not the integration's. Beyond half the
// crash limit (42 g) it dents the skid ends, which hang on nothing; they rise clear, and in the air
// anything above 1000 m/s^2 (102 g) breaks the model. At longer frames the ground has taken more of the
// push by the third sub-step, under 102 g, and the dented model lies on its cabin. Flagged skids (springs
// of up to 8000 N/m on their struts, which do not dent) stand, and so does the lightest at its
// collective's shipped low end; the shipped mass under the lowest does not break.
TEST(SlotLimits, TheLightestHelicopterOnPlainSkidEndsBreaksUnderItsOwnRotorsPush) {
    ASSERT_TRUE(Models().ok);
    auto fly = [](float frame, float mass, float minPitch) {
        return Fly(
            kPlainSkids, frame, 3.0f,
            [&](ParamSlot* t) {
                t[HelSlot::MASSE].value = mass;
                t[HelSlot::MIN_PITCH].value = minPitch;
            },
            [](FunctionValues& fv, float) {
                HandsOff(fv);
                fv.value[9] = -1; // the governor holds the rotor's speed
            });
    };
    for (float frame : {0.01f, 0.02f}) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        const Outcome o = fly(frame, 0.2f, -20);
        EXPECT_EQ(1, o.restarts);
        EXPECT_TRUE(o.dented);
        EXPECT_GT(o.firstPull, 1000 / 9.81f);
        EXPECT_LT(o.firstGround, 0.02f);
    }
    for (float frame : kEveryFrameTime) {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        ExpectStood(fly(frame, 0.2f, -3));
        // Pushed at 7 g onto springs weighed to its mass, the shipped one sinks in and tips, whole.
        const Outcome pressed = fly(frame, 3.6f, -20);
        EXPECT_TRUE(pressed.finite);
        EXPECT_EQ(0, pressed.restarts);
    }
}

// The lightest helicopter at long frames, lifted off by its collective and let down again. Set down at its
// start, it stands on springs far stiffer than its mass carries within a sub-step, which take it at the
// mass whose swing the sub-step resolves (dt^2 k): its first sub-step moves it by the force over that.
// Once it has left the ground the gear is the ground's law on the model's own mass: every touchdown after
// (no damper yet, so only the springs' 0.3 dt^2 k can bound it) moves it by the force over its mass,
// also where dt^2 k is above it. Whether the landing then goes better or worse does not decide this.
TEST(SlotLimits, AfterItFirstLeavesTheGroundTheLightestHelicopterTouchesDownOnItsOwnMass) {
    ASSERT_TRUE(Models().ok);
    const float mass = 0.2f;
    struct Case {
        float frame, collective; // the collective held for half a second, then down
    };
    // It comes down on all four skids, or on two.
    for (const Case c : {Case{0.1f, -0.6f}, Case{0.15f, -0.4f}}) {
        const float frame = c.frame, collective = c.collective;
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s, collective " + std::to_string(collective));
        int sub = 0, previous = -1, decisive = 0;
        bool left = false;
        Fly(
            0, frame, 1.5f, [&](ParamSlot* t) { t[HelSlot::MASSE].value = mass; },
            [=](FunctionValues& fv, float time) {
                HandsOff(fv);
                fv.value[3] = time < 0.5f ? collective : -1.0f;
                fv.value[9] = -1; // the governor holds the rotor's speed
            },
            [&](const Sim& s) {
                const FlightState& f = s.fs;
                if (s.restarts != 0) return;
                const bool touchdown = f.contactCode != -1 && previous == -1;
                previous = f.contactCode;
                const float k = f.contactSlopes.linearStiffness.y, resolved = f.dt * f.dt * k;
                const float step = f.worldVelocity.y - f.prevWorldVelocity.y, push = f.dt * f.worldForce.y;
                if (sub++ == 0) {
                    ASSERT_TRUE(touchdown);
                    ASSERT_GT(resolved, 1.2f * mass);
                    EXPECT_NEAR(push / resolved, step, 1e-4f * std::fabs(step)) << "the first sub-step";
                }
                left = left || f.contactCode == -1;
                if (!left || !touchdown || 0.3f * resolved >= mass) return;
                EXPECT_NEAR(push / mass, step, 1e-4f * std::fabs(step))
                    << "touchdown at " << f.simTime << " s, dt^2 k " << resolved << " kg";
                decisive += resolved > mass;
            });
        EXPECT_TRUE(left);
        EXPECT_GT(decisive, 0) << "no touchdown on springs the sub-step does not resolve";
    }
}
