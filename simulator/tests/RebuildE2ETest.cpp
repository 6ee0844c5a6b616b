// The commands that build the world again (the language, the panorama's resolution, the scenery, the
// smoke of the simulation sheet, full screen) during a training flight, through the real program with
// the fake box and OpenAL Soft's wave-file backend: whatever the training's dialog is answered, the
// flight, the training and the engine's sound agree afterwards.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"
#include "simulator/tests/WaveFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

// The helicopter's four functions on channels 1 to 4, the transmitter calibrated.
const char* const kHeli = "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
                          "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n";
const char* const kWorld = "[Szenerie]\r\nPano=\r\n";
// The shipped panorama at its smallest resolution: its first start cuts two tiles.
const char* const kTwoTiles = "[Szenerie]\r\nPanoaufloesung=2\r\n";
// The hover training's dialog in either language.
const char* const kTraining = "^(Schwebeflugtraining|Hover training)$";

enum class Command { Language, Resolution, Scenery, Smoke, FullScreen };
struct RebuildCase {
    const char* name;
    Command command;
    // The language's stop asks the training's dialog again: answered "Training beginnen" (else
    // "Abbrechen"). The other commands go on with the training flight.
    bool begin;
};

class TrainingRebuild : public SimProgramFixture, public ::testing::WithParamInterface<RebuildCase> {
  protected:
    // The flight, the training and the sound agree: a flight runs on with its training and sounds; without
    // one the training is over, no dialog asks for it, and nothing sounds.
    void ExpectAgree(bool flying, const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(Wait([&](State s) { return s["running"] == flying && s["training"] == flying; }))
            << "running " << Now()["running"] << ", training " << Now()["training"];
        EXPECT_TRUE(x_.WaitWindow(kTraining, 0s).empty()) << "the training's dialog stands";
        std::this_thread::sleep_for(500ms); // what the mixer had queued at a stop
        const double loudness = LoudnessAhead(wave_, 1.5);
        if (flying)
            EXPECT_GT(loudness, 1e-3) << "a flight without its engine's sound";
        else
            EXPECT_LT(loudness, 1e-4) << "the engine sounds with no flight";
    }
    // The training's dialog in front, answered.
    void AnswerTraining(bool begin) {
        ASSERT_FALSE(Front(kTraining).empty()) << "the training's dialog did not come";
        Keys(begin ? "Return" : "Escape"); // "Training beginnen" or "Abbrechen"
        ASSERT_TRUE(WaitGone(kTraining));
    }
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

    fs::path wave_;
};

TEST_P(TrainingRebuild, LeavesTheFlightTheTrainingAndTheSoundInAgreement) {
    const RebuildCase& c = GetParam();
    const bool panorama = c.command == Command::Resolution;
    WriteIni(std::string(kHeli) + (panorama ? kTwoTiles : kWorld));
    wave_ = dir_ / "sound.wav";
    ASSERT_FALSE(Start(panorama, {SoundTo(wave_, dir_ / "alsoft.conf")}).empty()) << Output();
    ASSERT_EQ(1, Now()["sound"]) << "the wave-file device is a sound device";
    ASSERT_GT(ReadWaveHeader(wave_).dataStart, 0u) << "no wave file";

    // Simulation > Schwebeflugtraining, "Training beginnen".
    KeysTo(main_, "alt+i w");
    ASSERT_NO_FATAL_FAILURE(AnswerTraining(true));
    ASSERT_NO_FATAL_FAILURE(ExpectAgree(true, "the training flight"));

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

} // namespace
