// How a flight starts, through the real program on an X server of the test's own with the fake box: a
// new flight after a crash flies an undamaged model whatever reset the flight between the stop and the
// start, and the torque trainer started at idle can be flown.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
// The helicopter's full roll (channel 3).
const std::vector<int> kHeliRoll = {1500, 1500, 2000, 1500, 1500, 1500, 1500, 1500};
// The aeroplane's throttle (channel 4) closed: it glides down and lands hard; open, so that the new flight
// climbs away from its start in the air.
const std::vector<int> kPlaneIdle = {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500};
const std::vector<int> kPlaneClimb = {1500, 1500, 1500, 1000, 1500, 1500, 1500, 1500};

// The helicopter's four functions on channels 1 to 4, the transmitter calibrated, in the 3D world.
const char* const kHeli = "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
                          "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n";
// The aeroplane with its four functions on channels 1 to 4.
const char* const kPlane = "[Allgemein]\r\nParameterfile=FLUGZEUG\\TRAINER.PAR\r\n[Kanalzuordnung]\r\n"
                           "Funktion_06=0,0\r\nFunktion_07=1,0\r\nFunktion_08=2,0\r\nFunktion_09=3,0\r\n"
                           "[Kalibrierung]\r\nKalibriert=1\r\n[Physikparameter]\r\nINFO=1,6,11,87,97\r\n"
                           "[Szenerie]\r\nPano=\r\n";
// Started in the air, so that the fall knocks the airframe; the restart after a crash waits long enough
// for the Escape, and no longer: a crash whose knock was not drawn before it is flown again only after it.
const char* const kHighStart = "[Simulationsparameter]\r\nT_NEUSTART=5\r\nSTARTHOEHE=8\r\n";
// The aeroplane dropped from 1.5 m at idle, moving forward at 3 m/s, mostly bends a leg for good and dents
// nothing (dropped at rest from any height, a dent follows the bend within some 50 ms).
const char* const kBendStart = "STARTHOEHE=1.5\r\nV_START=3\r\n";

// The damage a crash must leave for a case to mean something, from the state the program reports.
using Damage = std::function<bool(ProgramState)>;
// The helicopter's rotor struck and its airframe knocked (a dent or a leg bent for good), in the flight
// and in the drawn model.
const Damage kStruckAndKnocked = [](ProgramState s) {
    return s["rotorstruck"] == 1 && s["movedpoints"] > 0 && s["recordmoved"] > 0;
};
// The airframe knocked, whatever the rotor.
const Damage kKnocked = [](ProgramState s) { return s["movedpoints"] > 0 && s["recordmoved"] > 0; };

class FlightStart : public SimProgramFixture {
  protected:
    // A flight that ends with the damage `damaged` asks for, then `reset` between the stop and F4: the new
    // flight flies the model as read. `heli`: the helicopter, whose engine is asked for too.
    void NewFlightAfterACrash(const std::string& what, const std::function<void()>& reset, bool heli,
                              const std::vector<int>& crash, const std::vector<int>& rest,
                              const Damage& damaged);
    std::string Flight() {
        State s = Now();
        return "engine " + std::to_string(s["heliengine"]) + ", rotor " + std::to_string(s["helirotor"]) +
               " rad/s, rotor struck " + std::to_string(s["rotorstruck"]) + ", dents " +
               std::to_string(s["dents"]) + ", points moved " + std::to_string(s["movedpoints"]) +
               " (drawn " + std::to_string(s["recordmoved"]) + "), time " + std::to_string(s["simtime"]) +
               ", restarts " + std::to_string(s["restarts"]);
    }
};

} // namespace

void FlightStart::NewFlightAfterACrash(const std::string& what, const std::function<void()>& reset, bool heli,
                                       const std::vector<int>& crash, const std::vector<int>& rest,
                                       const Damage& damaged) {
    SCOPED_TRACE(what);
    // A flight that ends damaged; a crash's restart before the Escape repairs it, so it is flown again.
    // The rotor's speed is not asked for: a crash that follows the strike holds the flight (T_NEUSTART)
    // with the rotor at whatever speed it had, and whether the strike or the crash comes first depends
    // on the frame times of a loaded machine.
    State stopped;
    for (int attempt = 0; attempt < 10 && !damaged(stopped); ++attempt) {
        Sticks(true, crash);
        const double flights = Now()["flights"];
        KeysTo(main_, "F4");
        ASSERT_TRUE(Wait([&](State s) { return s["running"] == 1 && s["flights"] > flights; })) << Output();
        // The knocks leave a mark on the airframe, a dent or a leg bent for good; the helicopter's rotor
        // strikes the ground.
        ASSERT_TRUE(Wait(damaged, 120s)) << "no damage: " << Flight();
        KeysTo(main_, "Escape");
        ASSERT_TRUE(WaitValue("running", 0));
        Sticks(true, rest);
        stopped = Now();
    }
    ASSERT_TRUE(damaged(stopped)) << "never stopped damaged: " << Flight();
    reset();
    if (HasFatalFailure()) return;
    // Whatever reset the flight, it was reset: its clock starts again.
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] < 0.5; }, 30s)) << Flight();
    KeysTo(main_, "F4");
    ASSERT_TRUE(Wait([&](State s) { return s["running"] == 1 && s["flights"] > stopped["flights"]; }))
        << Output();
    // At once: the model as read, its rotor whole, no point where a knock pushed it.
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 0.2; }, 120s)) << Flight();
    State s = Now();
    EXPECT_EQ(0, s["rotorstruck"]) << Flight();
    EXPECT_EQ(0, s["dents"]) << Flight();
    EXPECT_EQ(0, s["movedpoints"]) << Flight();
    EXPECT_EQ(0, s["recordmoved"]) << Flight();
    // Two and a half seconds into the new flight, with no restart that would have repaired it, the
    // engine runs: a struck rotor runs down in less than one, a dent stops every engine. Only the
    // helicopter is asked: the aeroplane's new flight glides at idle and may touch down within that
    // time on a loaded machine, denting itself anew.
    if (heli) {
        ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 2.5; }, 120s)) << Flight();
        s = Now();
        EXPECT_EQ(stopped["restarts"], s["restarts"]) << Flight();
        EXPECT_EQ(1, s["engine"]) << Flight();
        EXPECT_EQ(1, s["heliengine"]) << Flight();
        EXPECT_GT(s["helirotor"], 10) << Flight();
    }
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
}

// The helicopter rolled over in the air until it lies on the ground, its rotor struck and its airframe
// knocked; the flight stopped while it lies there, then something resets the flight before F4.
TEST_F(FlightStart, ANewFlightAfterACrashFliesAWholeHelicopterWhateverResetTheFlightBeforeIt) {
    WriteIni(std::string(kHeli) + kHighStart);
    ASSERT_FALSE(Start().empty()) << Output();
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"a second Escape", [&] { KeysTo(main_, "Escape"); }},
        {"an arrow key", [&] { KeysTo(main_, "Left"); }},
        {"the simulation parameters cancelled",
         [&] {
             KeysTo(main_, "F6");
             ASSERT_FALSE(Front("^Simulationsparameter$").empty());
             Keys("Escape");
             ASSERT_TRUE(WaitGone("^Simulationsparameter$"));
         }},
    };
    for (const auto& [what, reset] : ways) {
        NewFlightAfterACrash(what, reset, true, kHeliRoll, kCentred, kStruckAndKnocked);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(0, Close()) << Output();
}

// The aeroplane landed hard with its engine at idle: dents and bent legs, no struck propeller; a reset
// between the stop and F4 that runs a whole step (an arrow key) finds no struck rotor to mark it by.
TEST_F(FlightStart, ANewFlightAfterACrashFliesAWholeAeroplaneWhateverResetTheFlightBeforeIt) {
    WriteIni(std::string(kPlane) + kHighStart);
    ASSERT_FALSE(Start().empty()) << Output();
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"a second Escape", [&] { KeysTo(main_, "Escape"); }},
        {"an arrow key", [&] { KeysTo(main_, "Left"); }},
    };
    for (const auto& [what, reset] : ways) {
        NewFlightAfterACrash(what, reset, false, kPlaneIdle, kPlaneClimb, kKnocked);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(0, Close()) << Output();
}

// Damage of one kind alone, so that each is what the repair must see: the helicopter rolled over on the
// ground strikes its rotor without a dent; the aeroplane dropped from a little height bends a leg for good
// without a dent. Escape, Escape, F4: the new flight flies the model as read.
TEST_F(FlightStart, ANewFlightAfterOneKindOfDamageAloneFliesAWholeModel) {
    const auto escape = [&] { KeysTo(main_, "Escape"); };
    {
        SCOPED_TRACE("a rotor struck on the ground, no dent");
        WriteIni(std::string(kHeli) + "[Simulationsparameter]\r\nT_NEUSTART=5\r\n");
        ASSERT_FALSE(Start().empty()) << Output();
        NewFlightAfterACrash("a second Escape", escape, true, kHeliRoll, kCentred, [](State s) {
            return s["rotorstruck"] == 1 && s["dents"] == 0 && s["movedpoints"] == 0;
        });
        if (HasFatalFailure()) return;
        EXPECT_EQ(0, Close()) << Output();
    }
    {
        SCOPED_TRACE("a leg bent, no dent");
        WriteIni(std::string(kPlane) + "[Simulationsparameter]\r\nT_NEUSTART=5\r\n" + kBendStart);
        ASSERT_FALSE(Start().empty()) << Output();
        NewFlightAfterACrash("a second Escape", escape, false, kPlaneIdle, kPlaneClimb, [](State s) {
            return s["dents"] == 0 && s["movedpoints"] > 0 && s["recordmoved"] > 0;
        });
        if (HasFatalFailure()) return;
        EXPECT_EQ(0, Close()) << Output();
    }
}

// The aerobatic model in the torque trainer, started as a pilot starts it, with the throttle at idle: it
// sinks from its start height onto its tail, its engine keeps running there, and full throttle lifts it
// up again. Idle is the end of the stick's calibrated travel (1500 +- 440 us): pulled beyond it, as
// kPlaneIdle's 2000 us are, the idle speed lies below the one an engine dies at, so it stalls and starts
// again every few tenths of a second, and a throttle opened while it is stalled leaves it stopped.
TEST_F(FlightStart, TheTorqueTrainerStartedAtIdleCanBeFlown) {
    const std::vector<int> idle = {1500, 1500, 1500, 1940, 1500, 1500, 1500, 1500};
    const std::vector<int> full = {1500, 1500, 1500, 1000, 1500, 1500, 1500, 1500};
    WriteIni(std::string(kPlane));
    Sticks(true, idle);
    ASSERT_FALSE(Start().empty()) << Output();
    // The aeroplanes' list holds the aerobatic model just above the trainer chosen now.
    KeysTo(main_, "F2");
    ASSERT_FALSE(Front("^Modellauswahl", 30s).empty());
    Keys("Up Return");
    ASSERT_TRUE(WaitGone("^Modellauswahl"));
    ASSERT_TRUE(Wait([](State s) { return s["thrustratio"] >= 1.5; }, 30s)) << "no aerobatic model";
    KeysTo(main_, "alt+i Down Down Down Return");
    ASSERT_FALSE(Front("^Torque-Trainer$").empty());
    Keys("Return"); // "Training beginnen"
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    const double start = Now()["height"];
    auto flight = [&] {
        State s = Now();
        return "height " + std::to_string(s["height"]) + " m (started at " + std::to_string(start) +
               "), motor " + std::to_string(s["engine"]) + " at " + std::to_string(s["enginespeed"]) +
               ", throttle " + std::to_string(s["throttle"]) + ", up axis " + std::to_string(s["modelupy"]) +
               ", propeller struck " + std::to_string(s["rotorstruck"]) + ", dents " +
               std::to_string(s["dents"]) + ", time " + std::to_string(s["simtime"]) + ", restarts " +
               std::to_string(s["restarts"]);
    };
    // Down on its tail, standing there a while, its engine idling steadily (the idle speed is 36).
    ASSERT_TRUE(Wait([&](State s) { return s["height"] < start - 0.5 && s["simtime"] > 3; }, 120s))
        << flight();
    const double standing = Now()["simtime"];
    double slowest = 1000;
    ASSERT_TRUE(Wait(
        [&](State s) {
            slowest = std::min(slowest, s["engine"] == 1 ? s["enginespeed"] : 0.0);
            return s["simtime"] > standing + 2;
        },
        60s));
    EXPECT_GT(slowest, 30) << flight();
    Sticks(true, full);
    EXPECT_TRUE(Wait([&](State s) { return s["height"] > start + 2; }, 120s))
        << "full throttle did not lift the model: " << flight();
    Sticks(true, idle);
    KeysTo(main_, "Escape");
    if (!Front("^Torque-Trainer$").empty()) Keys("Escape");
    ASSERT_TRUE(WaitGone("^Torque-Trainer$"));
    EXPECT_EQ(0, Close()) << Output();
}
