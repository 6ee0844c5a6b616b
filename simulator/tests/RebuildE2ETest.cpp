// The commands that build the world again (the language, the panorama's resolution, the scenery, the
// smoke of the simulation sheet, full screen) and those that stop a training flight to open a window of
// their own (the About box, the flight list, a recording's name, the homepage's opener), through the real
// program with the fake box and OpenAL Soft's wave-file backend: no flight runs under the command's window,
// and whatever the training's dialog is answered, the flight, the training and the engine's sound agree
// afterwards. An opener's late failure holds a flight under its message instead, and it flies on.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"
#include "simulator/tests/SimIniTexts.h"
#include "simulator/tests/WaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

using namespace sim_ini;
// The shipped panorama at its smallest resolution: its first start cuts two tiles.
const char* const kTwoTiles = "[Szenerie]\r\nPanoaufloesung=2\r\n";
// The hover training's dialog in either language.
const char* const kTraining = "^(Schwebeflugtraining|Hover training)$";

// A hover training flight in the real program, its sound written to a wave file.
class TrainingFlight : public SimProgramFixture {
  protected:
    // Starts the program and a hover training flight ("Training beginnen").
    void StartTraining(bool panorama, std::vector<std::string> env = {}) {
        WriteIni(std::string(kHeli) + (panorama ? kTwoTiles : kWorld));
        wave_ = dir_ / "sound.wav";
        env.push_back(SoundTo(wave_, dir_ / "alsoft.conf"));
        ASSERT_FALSE(Start(panorama, env).empty()) << Output();
        ASSERT_EQ(1, Now()["sound"]) << "the wave-file device is a sound device";
        ASSERT_GT(ReadWaveHeader(wave_).dataStart, 0u) << "no wave file";
        // Simulation > Schwebeflugtraining, "Training beginnen".
        KeysTo(main_, "alt+i w");
        ASSERT_NO_FATAL_FAILURE(AnswerTraining(true));
        ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "the training flight"));
    }
    // The flight, the training and the sound agree: a flight runs on with its training and sounds; without
    // one the training is over, no dialog asks for it, and nothing sounds.
    void ExpectAgree(bool flying, const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(Wait([&](State s) { return s["running"] == flying && s["training"] == flying; }))
            << "running " << Now()["running"] << ", training " << Now()["training"];
        EXPECT_TRUE(x_.WaitWindow(kTraining, 0s).empty()) << "the training's dialog stands";
        ExpectSound(flying);
    }
    void ExpectSound(bool flying) {
        std::this_thread::sleep_for(500ms); // what the mixer had queued at a stop
        const double loudness = LoudnessAhead(wave_, 1.5);
        if (flying)
            EXPECT_GT(loudness, 1e-3) << "a flight without its engine's sound";
        else
            EXPECT_LT(loudness, 1e-4) << "the engine sounds with no flight";
    }
    // The window a command opened stands in front over a stopped flight: no training's dialog before it,
    // no flight and no sound under it.
    void ExpectStoppedUnder(const std::string& caption) {
        SCOPED_TRACE(caption);
        ASSERT_FALSE(Front(caption).empty()) << "the command's window did not come";
        EXPECT_TRUE(Wait([](State s) { return s["running"] == 0; }, 5s)) << "a flight runs under it";
        EXPECT_TRUE(x_.WaitWindow(kTraining, 0s).empty()) << "the training's dialog came first";
        ExpectSound(false);
        x_.Xdo("windowfocus --sync " + x_.WaitWindow(caption, 0s));
    }
    // The training's dialog in front, answered.
    void AnswerTraining(bool begin) {
        ASSERT_FALSE(Front(kTraining).empty()) << "the training's dialog did not come";
        Keys(begin ? "Return" : "Escape"); // "Training beginnen" or "Abbrechen"
        ASSERT_TRUE(WaitGone(kTraining));
    }
    // The flight's own stop asks the training's dialog; "Abbrechen" ends the training.
    void EndTraining() {
        KeysTo(main_, "Escape");
        ASSERT_NO_FATAL_FAILURE(AnswerTraining(false));
        ASSERT_NO_FATAL_FAILURE(ExpectAgree(false, "given up"));
    }

    fs::path wave_;
};

enum class Command { Language, Resolution, Scenery, Smoke, FullScreen };
struct RebuildCase {
    const char* name;
    Command command;
    // The language's stop asks the training's dialog again: answered "Training beginnen" (else
    // "Abbrechen"). The other commands go on with the training flight.
    bool begin;
};

class TrainingRebuild : public TrainingFlight, public ::testing::WithParamInterface<RebuildCase> {
  protected:
    void RunCommand(Command command) {
        switch (command) {
        case Command::Language: // Sprache > english
            KeysTo(main_, "alt+e Down Return");
            break;
        case Command::Resolution: // Szenerie > Panorama Auflösung > 6120 x 2048
            KeysTo(main_, "alt+s Down Right Down Return");
            ASSERT_TRUE(WaitValue("panores", 3, 300s)) << Output();
            break;
        case Command::Scenery: // F3, the scenery in force taken again
            KeysTo(main_, "F3");
            ASSERT_FALSE(Front("^Szenerie auswählen").empty());
            Keys("Return");
            break;
        case Command::Smoke: // F6, "Abgaswolke simulieren" switched
            KeysTo(main_, "F6");
            ASSERT_FALSE(Front("^Simulationsparameter$").empty());
            ASSERT_TRUE(SheetPage(2));
            ASSERT_TRUE(FocusOn(1149));
            Keys("space Return");
            break;
        case Command::FullScreen: // Simulation > Bildmodus ... > Vollbild in aktueller Auflösung
            // Again when a busy machine's menu missed a key.
            for (int attempt = 0; attempt < 3 && Now()["simfullscreen"] != 1; ++attempt) {
                if (attempt > 0) Keys("Escape Escape");
                KeysTo(main_, "alt+i b v");
                WaitValue("simfullscreen", 1, 10s);
            }
            ASSERT_EQ(1, Now()["simfullscreen"]) << "full screen could not be chosen";
            ASSERT_TRUE(WaitValue("fullscreen", 1)) << "the flight did not go on in full screen";
            break;
        }
    }
};

TEST_P(TrainingRebuild, LeavesTheFlightTheTrainingAndTheSoundInAgreement) {
    const RebuildCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartTraining(c.command == Command::Resolution));

    ASSERT_NO_FATAL_FAILURE(RunCommand(c.command));
    if (c.command == Command::Language) {
        ASSERT_NO_FATAL_FAILURE(AnswerTraining(c.begin));
    }
    const bool flying = c.command != Command::Language || c.begin;
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(flying, "after the command"));

    // The flight's own stop then asks the training's dialog: each answer, until the training is over.
    if (flying) {
        KeysTo(main_, "Escape");
        ASSERT_NO_FATAL_FAILURE(AnswerTraining(true));
        ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "begun again"));
        KeysTo(main_, "Escape");
        ASSERT_NO_FATAL_FAILURE(AnswerTraining(false));
        ASSERT_NO_FATAL_FAILURE(ExpectAgree(false, "given up"));
    }
    if (c.command == Command::Language) { // Language > deutsch: the close goes by the German menu's keys
        KeysTo(main_, "alt+e Return");
        ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation", 60s).empty());
    }
    ASSERT_EQ(0, Close()) << Output();
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, TrainingRebuild,
    ::testing::Values(RebuildCase{"LanguageTrainingBegun", Command::Language, true},
                      RebuildCase{"LanguageTrainingGivenUp", Command::Language, false},
                      RebuildCase{"PanoramaResolution", Command::Resolution, true},
                      RebuildCase{"ScenerySelection", Command::Scenery, true},
                      RebuildCase{"SmokeInTheSimulationSheet", Command::Smoke, true},
                      RebuildCase{"FullScreen", Command::FullScreen, true}),
    [](const ::testing::TestParamInfo<RebuildCase>& i) { return std::string(i.param.name); });

using TrainingCommands = TrainingFlight;

// "? > Info über Talver": the box stands over the stopped flight, and the training flight goes on after it.
TEST_F(TrainingCommands, TheAboutBoxStandsOverAStoppedFlightAndTheTrainingFliesOnAfterIt) {
    ASSERT_NO_FATAL_FAILURE(StartTraining(false));
    KeysTo(main_, "alt+question i");
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedUnder("^Info über TALVER$"));
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Info über TALVER$"));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "after the box"));
    ASSERT_NO_FATAL_FAILURE(EndTraining());
    ASSERT_EQ(0, Close()) << Output();
}

// F9: the flight list over the stopped flight. Cancelled, the training's dialog asks; a flight played from
// the list is no training flight, and none asks after it.
TEST_F(TrainingCommands, TheFlightListAsksTheTrainingAfterItAndAPlayedFlightEndsTheTraining) {
    ASSERT_NO_FATAL_FAILURE(StartTraining(false));
    KeysTo(main_, "F9");
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedUnder("^Flüge auswählen$"));
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Flüge auswählen$"));
    ASSERT_NO_FATAL_FAILURE(AnswerTraining(true));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "begun after the list"));

    KeysTo(main_, "F9");
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedUnder("^Flüge auswählen$"));
    ASSERT_TRUE(Wait([](State s) { return s["flightitemx"] > 0; }, 30s));
    const State s = Now();
    x_.Xdo("mousemove " + std::to_string(static_cast<int>(s["flightitemx"])) + " " +
           std::to_string(static_cast<int>(s["flightitemy"])) + " click --repeat 2 --delay 100 1");
    ASSERT_TRUE(Wait([](State n) { return n["running"] == 1 && n["recorder"] == 3; }))
        << "the flight did not play: running " << Now()["running"] << ", recorder " << Now()["recorder"];
    EXPECT_EQ(0, Now()["training"]) << "a played flight flies with the training's holds";
    KeysTo(main_, "Escape");
    ASSERT_TRUE(Wait([](State n) { return n["running"] == 0 && n["recorder"] == 0; }));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(false, "after the played flight"));
    ASSERT_EQ(0, Close()) << Output();
}

// Ctrl+F9 records the training flight; its stop names the recording over the stopped flight, saves it, and
// only then asks the training's dialog.
TEST_F(TrainingCommands, ARecordedTrainingFlightIsNamedAndSavedBeforeTheTrainingGoesOn) {
    ASSERT_NO_FATAL_FAILURE(StartTraining(false));
    KeysTo(main_, "ctrl+F9");
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["recorder"] == 2; }));
    const double started = Now()["simtime"];
    ASSERT_TRUE(Wait([&](State s) { return s["simtime"] > started + 1; })) << "the recorded flight stood";
    KeysTo(main_, "Escape");
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedUnder("^Flug speichern$"));
    Type("Trainingsflug");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Flug speichern$"));
    ASSERT_NO_FATAL_FAILURE(AnswerTraining(true));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "begun after the save"));
    EXPECT_EQ(0, Now()["recorder"]) << "the new training flight is recorded";
    EXPECT_TRUE(fs::exists(home_ / "DEMO" / "Trainingsflug.dmo")) << "the recording was not saved";
    ASSERT_NO_FATAL_FAILURE(EndTraining());
    ASSERT_EQ(0, Close()) << Output();
}

// A torque-training flight (the aeroplane at idle on the runway) and a desktop whose opener fails late.
// "? > TALVER-Homepage" stops the flight for the opener, and the training's dialog asks after it; F1 does
// not stop it. Either opener's failure, told during a flight, holds the flight still under its message,
// silent, and the flight flies on after it with its training and its sound.
TEST_F(TrainingCommands, AnOpenersLateFailureHoldsTheFlightUnderItsMessage) {
    // The opener started n-th fails once the file release<n> is there.
    const fs::path bin = dir_ / "bin", opened = dir_ / "opened.txt", release = dir_ / "release";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << opened.string() << "\"\n"
                                    << "n=$(wc -l < \"" << opened.string() << "\")\n"
                                    << "while [ ! -e \"" << release.string()
                                    << "$n\" ]; do sleep 0.1; done\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    auto openers = [&] {
        const std::string all = ReadFile(opened);
        return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
    };
    WriteIni(std::string(kPlane) + kWorld);
    Sticks(true, kThrottleClosed);
    wave_ = dir_ / "sound.wav";
    ASSERT_FALSE(
        Start(false, {SoundTo(wave_, dir_ / "alsoft.conf"), "PATH=" + bin.string() + ":/usr/bin:/bin"})
            .empty())
        << Output();
    const char* const torque = "^Torque-Trainer$";
    KeysTo(main_, "alt+i Down Down Down Return"); // Simulation > Torque-Training
    ASSERT_FALSE(Front(torque).empty());
    Keys("Return"); // "Training beginnen"
    ASSERT_TRUE(WaitGone(torque));
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["training"] == 1; }));
    // Opener n fails: its message stands over the held flight, which flies on after it.
    auto heldUnderItsMessage = [&](int n) {
        std::ofstream(release.string() + std::to_string(n)) << "\n";
        ASSERT_FALSE(Front("^TALVER$").empty()) << "the failure was not told";
        {
            SCOPED_TRACE("under the message");
            const double held = Now()["simtime"];
            ExpectSound(false);
            const State s = Now();
            EXPECT_EQ(1, s["running"]) << "the flight was stopped";
            EXPECT_EQ(1, s["training"]) << "the training was ended";
            EXPECT_NEAR(held, s["simtime"], 0.05) << "the flight went on under the message";
            EXPECT_TRUE(x_.WaitWindow(torque, 0s).empty()) << "the training's dialog stands";
        }
        x_.Xdo("windowfocus --sync " + x_.WaitWindow("^TALVER$", 0s));
        Keys("Return");
        ASSERT_TRUE(WaitGone("^TALVER$"));
        const double after = Now()["simtime"];
        EXPECT_TRUE(Wait([&](State s) { return s["simtime"] > after + 1; })) << "the flight stands";
        const State s = Now();
        EXPECT_EQ(1, s["running"]);
        EXPECT_EQ(1, s["training"]);
        EXPECT_EQ(0, s["restarts"]);
        ExpectSound(true);
    };
    {
        SCOPED_TRACE("the homepage");
        KeysTo(main_, "alt+question p");
        ASSERT_TRUE(Wait([&](State) { return openers() == 1; }, 30s)) << "the opener was not started";
        ASSERT_FALSE(Front(torque).empty()) << "the training's dialog did not ask after the stop";
        Keys("Return");
        ASSERT_TRUE(WaitGone(torque));
        ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["training"] == 1; }));
        ASSERT_NO_FATAL_FAILURE(heldUnderItsMessage(1));
    }
    {
        SCOPED_TRACE("F1");
        KeysTo(main_, "F1");
        ASSERT_TRUE(Wait([&](State) { return openers() == 2; }, 30s)) << "the opener was not started";
        EXPECT_EQ(1, Now()["running"]) << "the help stopped the flight";
        ASSERT_NO_FATAL_FAILURE(heldUnderItsMessage(2));
    }
    // Escape ends the flight; "Abbrechen" the training.
    KeysTo(main_, "Escape");
    ASSERT_FALSE(Front(torque).empty()) << "the training did not go on";
    Keys("Escape");
    ASSERT_TRUE(WaitGone(torque));
    ASSERT_EQ(0, Close()) << Output();
}

// F8 in a full-screen training flight: the flight stops for the channel monitor, which stands alone; the
// training's dialog asks once it is closed, and the training flies on in full screen.
TEST_F(TrainingCommands, TheChannelMonitorOfAFullScreenFlightStandsAloneAndTheTrainingAsksAfterIt) {
    ASSERT_NO_FATAL_FAILURE(StartTraining(false));
    // Simulation > Bildmodus ... > Vollbild in aktueller Auflösung (again when a busy machine's menu missed a
    // key).
    for (int attempt = 0; attempt < 3 && Now()["simfullscreen"] != 1; ++attempt) {
        if (attempt > 0) Keys("Escape Escape");
        KeysTo(main_, "alt+i b v");
        WaitValue("simfullscreen", 1, 10s);
    }
    ASSERT_TRUE(WaitValue("fullscreen", 1)) << "the flight did not go on in full screen";
    KeysTo(main_, "F8");
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedUnder("^Kanalanzeige$"));
    EXPECT_TRUE(x_.WaitWindow(kTraining, 0s).empty()) << "the training's dialog stands over the monitor";
    KeysTo(x_.WaitWindow("^Kanalanzeige$", 0s), "Escape");
    ASSERT_TRUE(WaitValue("monitor", 0, 30s));
    ASSERT_NO_FATAL_FAILURE(AnswerTraining(true));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "begun after the monitor"));
    EXPECT_TRUE(WaitValue("fullscreen", 1)) << "the training flies on in the window";
    ASSERT_NO_FATAL_FAILURE(EndTraining());
    ASSERT_EQ(0, Close()) << Output();
}

// F12 starts the model editor beside the program. Missing, its message stands over the stopped flight and
// the training's dialog asks after it; there, the training's dialog asks once it is started.
TEST_F(TrainingCommands, TheModelEditorsStartLeavesNoFlightUnderItsMessage) {
    const fs::path bin = dir_ / "bin", started = dir_ / "editor.txt";
    fs::create_directories(bin);
    std::error_code ec;
    fs::create_hard_link(TALVER_E2E_HOST, bin / "talver", ec);
    if (ec) fs::copy_file(TALVER_E2E_HOST, bin / "talver");
    program_ = (bin / "talver").string();
    ASSERT_NO_FATAL_FAILURE(StartTraining(false));
    KeysTo(main_, "F12");
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedUnder("^TALVER$"));
    EXPECT_NE(ReadFile(dir_ / "texts").find((bin / "toq").string()), std::string::npos) << "not the editor's message";
    Keys("Return");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    ASSERT_NO_FATAL_FAILURE(AnswerTraining(true));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "begun after the message"));

    std::ofstream(bin / "toq") << "#!/bin/sh\necho \"$1\" > \"" << started.string() << "\"\n";
    fs::permissions(bin / "toq", fs::perms::owner_all);
    KeysTo(main_, "F12");
    ASSERT_TRUE(Wait([&](State) { return !ReadFile(started).empty(); }, 30s)) << "the editor was not started";
    ASSERT_NO_FATAL_FAILURE(AnswerTraining(false));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(false, "given up after the editor's start"));
    ASSERT_EQ(0, Close()) << Output();
}

} // namespace
