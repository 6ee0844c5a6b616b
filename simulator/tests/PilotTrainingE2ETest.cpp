// The pilot's trainings through the real program: a cancelled training gives back the pilot's own start
// place, as does every other way out of one, in the hover training and the torque trainer; the torque
// trainer lifts the aerobatic model on its propeller; an autostart cancelled in a training brings its
// dialog back.
#include "simulator/tests/PilotFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace sim_test;
using namespace sim_ini;

namespace {

// The shipped panorama at its smallest resolution: its first start cuts two tiles, not as many as the
// device allows.
const char* const kTwoTiles = "[Szenerie]\r\nPanoaufloesung=2\r\n";

} // namespace

// The hover training and then the torque trainer, each in a program of its own, in one scenery. The
// panorama's first start cuts its photo into tiles; the second finds them.
void Pilot::CancelledTrainings(bool panorama) {
    struct Case {
        bool panorama, plane;
    };
    for (const Case c : {Case{panorama, false}, Case{panorama, true}}) {
        const std::string where = std::string(c.panorama ? "panorama" : "3D world") + ", " +
                                  (c.plane ? "torque trainer" : "hover training");
        SCOPED_TRACE(where);
        WriteIni(std::string(c.plane ? kPlane : kHeli) + (c.panorama ? kTwoTiles : kWorld));
        Sticks(true, c.plane ? kThrottleClosed : kCentred);
        ASSERT_FALSE(Start(c.panorama).empty()) << Output();
        ASSERT_EQ(c.panorama ? 1 : 0, Now()["panorama"]);
        const std::string kind = c.plane ? "planestart" : "helistart", ext = kind + "ext";
        const std::string caption = c.plane ? "^Torque-Trainer$" : "^Schwebeflugtraining$";
        const double kind0 = Now()[kind], ext0 = Now()[ext];

        // The training's start place is another than the pilot's.
        // "t" marks "Stop" too: the torque trainer is reached by the arrow keys (Stop is disabled).
        KeysTo(main_, c.plane ? "alt+i Down Down Down Return" : "alt+i w");
        ASSERT_FALSE(Front(caption).empty());
        ASSERT_TRUE(FocusOn(c.plane ? 1196 : 1197)) << "the start list cannot be reached";
        for (int i = 0; i < 3 && Now()[kind] == kind0 && Now()[ext] == ext0; ++i) {
            Keys("Down");
            Wait([&](State s) { return s[kind] != kind0 || s[ext] != ext0; }, 10s);
        }
        ASSERT_TRUE(Now()[kind] != kind0 || Now()[ext] != ext0) << "no other start place to train at";

        // A training flight, its end brings the dialog back, and the pilot gives up the training.
        Keys("Return");
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        KeysTo(main_, "Escape");
        ASSERT_FALSE(Front(caption).empty()) << "the training did not go on";
        Keys("Escape");
        ASSERT_TRUE(WaitGone(caption));
        EXPECT_TRUE(Wait([&](State s) { return s[kind] == kind0 && s[ext] == ext0; }, 10s))
            << "start place " << Now()[kind] << ", " << Now()[ext] << " instead of " << kind0 << ", " << ext0;
        ASSERT_EQ(0, Close()) << Output();
        const std::string key = c.plane ? "FLUGZEUGSTART_PANO" : "HELISTART_PANO";
        EXPECT_EQ(std::to_string(static_cast<int>(kind0)), IniValue(Ini(), key));
        EXPECT_EQ(std::to_string(static_cast<int>(ext0)), IniValue(Ini(), key + "_EXT"));
    }
}

TEST_F(Pilot, ACancelledTrainingGivesBackThePilotsStartPlaceInTheWorld) {
    CancelledTrainings(false);
}

TEST_F(Pilot, ACancelledTrainingGivesBackThePilotsStartPlaceInThePanorama) {
    CancelledTrainings(true);
}

// The shipped aerobatic model, chosen in the model selection, in the torque trainer: it hangs on its
// propeller, so full throttle lifts it from its place and idle lets it down again.
TEST_F(Pilot, TheTorqueTrainerLiftsTheAerobaticModelOnItsPropeller) {
    const std::vector<int> full = {1500, 1500, 1500, 1000, 1500, 1500, 1500, 1500}, &idle = kThrottleClosed;
    WriteIni(std::string(kPlane) + kWorld);
    Sticks(true, idle);
    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_LT(Now()["thrustratio"], 1) << "the trainer cannot hang on its propeller";
    // The aeroplanes' list holds the aerobatic model just above the trainer chosen now.
    KeysTo(main_, "F2");
    ASSERT_FALSE(Front("^Modellauswahl", 30s).empty());
    Keys("Up Return");
    ASSERT_TRUE(WaitGone("^Modellauswahl"));
    ASSERT_TRUE(Wait([](State s) { return s["thrustratio"] >= 1.5; }, 30s))
        << "the model selection did not give the aerobatic model: static thrust " << Now()["thrustratio"]
        << " x weight";

    // The training starts with the throttle open: at idle the model would sink onto its tail.
    KeysTo(main_, "alt+i Down Down Down Return");
    ASSERT_FALSE(Front("^Torque-Trainer$").empty());
    Sticks(true, full);
    Keys("Return"); // "Training beginnen"
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    const double start = Now()["height"];
    double top = start;
    EXPECT_TRUE(Wait([&](State s) { return (top = s["height"]) > start + 4; }, 120s))
        << "full throttle did not lift the model: " << start << " m to " << top << " m, throttle "
        << Now()["throttle"] << ", motor " << Now()["engine"];
    Sticks(true, idle);
    EXPECT_TRUE(Wait([&](State s) { return s["height"] < top - 2; }, 120s))
        << "idle did not let the model down from " << top << " m";
    KeysTo(main_, "Escape");
    if (!Front("^Torque-Trainer$").empty()) Keys("Escape");
    ASSERT_TRUE(WaitGone("^Torque-Trainer$"));
    EXPECT_EQ(0, Close()) << Output();
}

TEST_F(Pilot, AnAutostartCancelledInATrainingRunsTheTrainingDialogAgain) {
    WriteIni(std::string(kHeli) + kWorld + "[Allgemein]\r\nAutostart=1\r\n");
    Sticks(false, kCentred);
    ASSERT_FALSE(Start().empty()) << Output();
    const double kind0 = Now()["helistart"], ext0 = Now()["helistartext"];
    KeysTo(main_, "alt+i w");
    ASSERT_FALSE(Front("^Schwebeflugtraining$").empty());
    Keys("Return"); // "Training beginnen"
    ASSERT_FALSE(Front("^TALVER$").empty()) << "no request to switch the transmitter on";
    Keys("Escape");
    EXPECT_FALSE(Front("^Schwebeflugtraining$").empty()) << "the training dialog did not come again";
    Keys("Escape");
    EXPECT_TRUE(WaitGone("^Schwebeflugtraining$"));
    EXPECT_EQ(0, Now()["running"]);
    EXPECT_TRUE(Wait([&](State s) { return s["helistart"] == kind0 && s["helistartext"] == ext0; }, 10s));
    EXPECT_EQ(0, Close()) << Output();
}

// Every way out of a training other than its own Cancel gives back the pilot's start place and ends
// the training: a transmitter request cancelled, the control check cancelled, the program closed in a
// training flight. The settings file keeps the pilot's place. The helicopter's hover training and the
// aeroplane's torque trainer each keep their own place.
void Pilot::EveryWayOutOfATraining(bool plane) {
    // The model's four functions on channels 1 to 4, or, for the control check, one of them on no
    // channel: roll, which the hover training's first phase leaves to the pilot, or the aeroplane's aileron.
    auto settings = [plane](bool oneOnNoChannel) {
        std::string ini = std::string("[Allgemein]\r\n") +
                          (plane ? "Parameterfile=FLUGZEUG\\TRAINER.PAR\r\n" : "") +
                          "Autostart=0\r\nSchwebeflugtraining=0\r\nTorquetraining=0\r\n[Kanalzuordnung]\r\n";
        for (int f = 0; f < 4; ++f)
            ini += "Funktion_0" + std::to_string(plane ? 6 + f : f) + "=" +
                   (oneOnNoChannel && f == (plane ? 0 : 2) ? "255" : std::to_string(f)) + ",0\r\n";
        ini += "[Kalibrierung]\r\nKalibriert=1\r\n";
        if (plane) ini += "[Physikparameter]\r\nINFO=1,6,11,87,97\r\n";
        return ini + kWorld;
    };
    const std::string kind = plane ? "planestart" : "helistart", ext = kind + "ext";
    const std::string key = plane ? "FLUGZEUGSTART_PANO" : "HELISTART_PANO";
    const std::string caption = plane ? "^Torque-Trainer$" : "^Schwebeflugtraining$";
    // The aeroplane's throttle above idle, so that its engine runs through the training flight.
    const std::vector<int> sticks = kCentred;
    enum Way { TransmitterRequestCancelled, ControlCheckCancelled, ProgramClosed };
    for (const Way way : {TransmitterRequestCancelled, ControlCheckCancelled, ProgramClosed}) {
        SCOPED_TRACE(way == TransmitterRequestCancelled ? "transmitter request cancelled"
                     : way == ControlCheckCancelled     ? "control check cancelled"
                                                        : "program closed");
        WriteIni(settings(way == ControlCheckCancelled));
        Sticks(way != TransmitterRequestCancelled, sticks);
        ASSERT_FALSE(Start().empty()) << Output();
        const double kind0 = Now()[kind], ext0 = Now()[ext];
        // "t" marks "Stop" too: the torque trainer is reached by the arrow keys (Stop is disabled).
        KeysTo(main_, plane ? "alt+i Down Down Down Return" : "alt+i w");
        ASSERT_FALSE(Front(caption).empty());
        ASSERT_TRUE(FocusOn(plane ? 1196 : 1197)) << "the start list cannot be reached";
        for (int i = 0; i < 3 && Now()[kind] == kind0 && Now()[ext] == ext0; ++i) {
            Keys("Down");
            Wait([&](State s) { return s[kind] != kind0 || s[ext] != ext0; }, 10s);
        }
        ASSERT_TRUE(Now()[kind] != kind0 || Now()[ext] != ext0) << "no other place to train at";
        Keys("Return"); // "Training beginnen"
        auto placeBack = [&] {
            return Wait([&](State s) { return s[kind] == kind0 && s[ext] == ext0; }, 10s);
        };
        if (way == ProgramClosed) {
            ASSERT_TRUE(WaitValue("running", 1)) << Output();
        } else {
            ASSERT_FALSE(Front("^TALVER$").empty()) << "no question before the flight";
            Keys("Escape");
            ASSERT_TRUE(WaitGone("^TALVER$"));
            EXPECT_TRUE(placeBack()) << "start place " << Now()[kind] << ", " << Now()[ext];
        }
        if (way == TransmitterRequestCancelled) {
            // A plain flight afterwards is no training flight: its end brings no training dialog.
            Sticks(true, sticks);
            KeysTo(main_, "F4");
            ASSERT_TRUE(WaitValue("running", 1)) << Output();
            KeysTo(main_, "Escape");
            ASSERT_TRUE(WaitValue("running", 0));
            EXPECT_TRUE(x_.WaitWindow(caption, 3s).empty()) << "the flight was a training flight";
            if (!x_.WaitWindow(caption, 0s).empty()) Keys("Escape");
        }
        ASSERT_EQ(0, Close()) << Output();
        EXPECT_EQ(std::to_string(static_cast<int>(kind0)), IniValue(Ini(), key));
        EXPECT_EQ(std::to_string(static_cast<int>(ext0)), IniValue(Ini(), key + "_EXT"));
    }
}

TEST_F(Pilot, EveryWayOutOfATrainingGivesBackThePilotsStartPlace) {
    EveryWayOutOfATraining(false);
}

TEST_F(Pilot, EveryWayOutOfATorqueTrainingGivesBackThePilotsStartPlace) {
    EveryWayOutOfATraining(true);
}

// A pilot who leaves the sticks alone in the torque trainer (its fourth phase: he has throttle, elevator
// and rudder): the model crashes, again and again, and the training goes on with each restart. Nothing
// stops it with the message that blames the model and its start place.
TEST_F(Pilot, ATrainingWhoseSticksAreLeftAloneCrashesAndGoesOn) {
    // A short still picture after each crash.
    std::string ini = std::string(kPlane) + kWorld + "[Simulationsparameter]\r\nT_NEUSTART=0.2\r\n";
    ini.insert(ini.find("[Allgemein]\r\n") + 13, "Torquetraining=3\r\n");
    WriteIni(ini);
    Sticks(true, kCentred);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "alt+i Down Down Down Return");
    ASSERT_FALSE(Front("^Torque-Trainer$").empty());
    Keys("Return"); // "Training beginnen"
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    // More crashes in a row than stop a flight that crashes by itself.
    const bool restarted = Wait([](State s) { return s["restarts"] >= 12 || s["running"] != 1; }, 120s);
    const State s = Now();
    EXPECT_TRUE(restarted) << "restarts " << s["restarts"] << " at " << s["simtime"] << " s";
    EXPECT_EQ(1, s["running"]) << "the training was stopped after " << s["restarts"] << " restarts";
    EXPECT_EQ(std::string::npos, ReadFile(dir_ / "texts").find("nach jedem Neustart"));
    KeysTo(main_, "Escape");
    if (!Front("^Torque-Trainer$").empty()) Keys("Escape");
    ASSERT_TRUE(WaitGone("^Torque-Trainer$"));
    if (!x_.WaitWindow("^TALVER$", 0ms).empty()) KeysTo(x_.WaitWindow("^TALVER$", 0ms), "Return");
    EXPECT_EQ(0, Close()) << Output();
}
