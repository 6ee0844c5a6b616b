// What the settings file holds and when, through the real program on an X server of its own with the
// fake box: every phase of both trainings starts from the view and attitude it offers and gives the
// pilot's own start place back on every way out (a transmitter request cancelled, a saved simulation
// during the flight, Escape, a simulation opened, the program closed), and TALVER.INI and the saved
// simulation hold that place; a settings or simulation file that cannot be read changes nothing and is
// never written over, and a save that cannot write the settings leaves no copy.
#include "platform/base/FileRead.h"
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The model's four functions on channels 1 to 4, the transmitter calibrated, the 3D world.
std::string Settings(bool plane) {
    std::string ini = std::string("[Allgemein]\r\n") +
                      (plane ? "Parameterfile=FLUGZEUG\\TRAINER.PAR\r\n" : "") +
                      "Autostart=0\r\nSchwebeflugtraining=0\r\nTorquetraining=0\r\n[Kanalzuordnung]\r\n";
    for (int f = 0; f < 4; ++f)
        ini += "Funktion_0" + std::to_string(plane ? 6 + f : f) + "=" + std::to_string(f) + ",0\r\n";
    ini += "[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n";
    if (plane) ini += "[Physikparameter]\r\nINFO=1,6,11,87,97\r\n";
    return ini;
}

// A settings file as the program writes it, grown past the ceiling by comments.
std::string OverTheCeiling(const std::string& settings) {
    std::string text = settings;
    while (text.size() <= platform::kMaxSettingsFileBytes)
        text += "; " + std::string(200, 'x') + "\r\n";
    return text;
}

class SettingsJourney : public SimProgramFixture {
  protected:
    // The texts of every message box the program showed so far (the probe's file keeps them).
    std::vector<std::string> Boxes() {
        return program_test::MessageBoxTexts(ReadFile(dir_ / "texts"));
    }
    // Waits for a message box that says `phrase` and answers it with Return; its texts ("" when none).
    std::string Answer(const std::string& phrase, std::chrono::seconds timeout = 60s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& b : Boxes())
                if (b.find(phrase) != std::string::npos) {
                    const std::string box = Front("^TALVER$", 10s);
                    if (box.empty()) break;
                    Keys("Return");
                    WaitGone("^TALVER$");
                    return b;
                }
            std::this_thread::sleep_for(200ms);
        }
        return {};
    }
    // Starts the program and answers what a start asks; the texts of every message box it showed.
    std::vector<std::string> StartCollecting() {
        pid_ = StartSimulator(TALVER_E2E_HOST, x_, dir_, home_);
        std::vector<std::string> said;
        if (pid_ <= 0) return said;
        const auto end = std::chrono::steady_clock::now() + 180s;
        while (std::chrono::steady_clock::now() < end) {
            if (Now()["started"] == 1) {
                main_ = x_.WaitWindow("^TALVER Modellflugsimulation", 60s);
                break;
            }
            if (std::string text = AnswerStartQuestions(x_, dir_ / "texts", true); !text.empty())
                said.push_back(text);
            std::this_thread::sleep_for(200ms);
        }
        return said;
    }
    // A settings file the start refuses: it says so, naming the file; the close, which cannot save, has
    // nothing more to say and leaves the file as it was.
    void RefusedAtStartAndKept(const std::string& file) {
        WriteIni(file);
        const std::vector<std::string> said = StartCollecting();
        ASSERT_FALSE(main_.empty()) << Output();
        bool named = false;
        for (const std::string& s : said)
            named = named ||
                    (s.find("TALVER.INI") != std::string::npos && s.find("zu groß") != std::string::npos);
        EXPECT_TRUE(named) << "no message naming the refused settings file";
        ASSERT_EQ(0, Close()) << Output();
        EXPECT_TRUE(Ini() == file) << "the refused settings file was written over";
    }
    // The item `letter` of the "Datei" menu, until the window `caption` it opens is in front; false when
    // it does not come (a menu opened on a busy machine may miss the letter).
    bool FileMenu(const std::string& letter, const std::string& caption) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int popups = x_.Popups();
            KeysTo(main_, "alt+d");
            x_.WaitPopup(popups, 5s);
            x_.Xdo("key " + letter);
            if (!Front(caption, 15s).empty()) return true;
            if (!x_.WaitWindow("^(Schwebeflugtraining|Torque-Trainer)$", 0s).empty()) return false;
            x_.Xdo("key Escape"); // a menu still open
        }
        return false;
    }
    // The training's dialog in front, from the menu.
    bool OpenTraining(bool plane) {
        // "t" marks "Stop" too: the torque trainer is reached by the arrow keys (Stop is disabled).
        KeysTo(main_, plane ? "alt+i Down Down Down Return" : "alt+i w");
        return !Front(Caption(plane)).empty();
    }
    static std::string Caption(bool plane) { return plane ? "^Torque-Trainer$" : "^Schwebeflugtraining$"; }
    // The phases `first` to `last` (counted from 1) of a training; the last part of the table goes
    // with the training's last phase.
    void TrainingTable(bool plane, int first, int last);
};

// Every phase of a training, each with another of its views (hover: every other one inverted): the still
// frame behind the dialog shows them; then each way out gives the pilot's own start place back, and the
// settings file and a simulation saved during the training flight hold it. The phases share no state, so
// the table runs as two programs side by side.
void SettingsJourney::TrainingTable(bool plane, int first, int last) {
    WriteIni(Settings(plane));
    Sticks(true, kCentred);
    ASSERT_FALSE(Start().empty()) << Output();
    const std::string kind = plane ? "planestart" : "helistart", ext = kind + "ext";
    const std::string key = plane ? "FLUGZEUGSTART_PANO" : "HELISTART_PANO";
    const std::string caption = Caption(plane);
    const double kind0 = Now()[kind], ext0 = Now()[ext];
    auto placeBack = [&](double k, double e) {
        return Wait([&](State s) { return s[kind] == k && s[ext] == e && s["training"] == 0; }, 30s);
    };
    auto fileHolds = [&](const fs::path& file, double k, double e) {
        const std::string text = ReadFile(file);
        return IniValue(text, key) == std::to_string(static_cast<int>(k)) &&
               IniValue(text, key + "_EXT") == std::to_string(static_cast<int>(e));
    };
    for (int phase = first - 1; phase < last; ++phase) {
        const int view = 8 + phase % 4;
        const int inverted = plane ? 0 : phase % 2;
        SCOPED_TRACE("phase " + std::to_string(phase + 1) + ", view " + std::to_string(view) +
                     (inverted ? ", inverted" : ""));
        ASSERT_TRUE(OpenTraining(plane));
        Keys("alt+" + std::to_string(phase + 1));
        const std::string phaseKey = plane ? "torquephase" : "hoverphase",
                          startKey = plane ? "torquestart" : "hoverstart";
        ASSERT_TRUE(WaitValue(phaseKey, phase, 10s)) << "the phase cannot be chosen";
        ASSERT_TRUE(FocusOn(plane ? 1196 : 1197)) << "the start list cannot be reached";
        for (int i = 0; i < 8 && Now()[startKey] != view; ++i) {
            // One line per key: wait for the line it moved to, not for the view still keys away.
            const double before = Now()[startKey];
            Keys(before < view ? "Down" : "Up");
            Wait([&](State s) { return s[startKey] != before; }, 3s);
        }
        ASSERT_EQ(view, Now()[startKey]);
        if (!plane && Now()["hoverinverted"] != inverted) {
            Keys("Tab space"); // "Rückenlage", after the start list
            ASSERT_TRUE(WaitValue("hoverinverted", inverted, 10s));
        }
        ASSERT_TRUE(WaitValue("training", 1, 10s));
        if (!plane) {
            // Seen from behind the nose points away from the pilot, from the front toward him, from
            // either side across his line of sight (the training turns it by up to 25 degrees).
            const State s = Now();
            const double along = s["nosealong"];
            const bool seen = view == 8 ? along > 0.85 : view == 9 ? along < -0.85 : std::abs(along) < 0.5;
            EXPECT_TRUE(seen) << "the nose along the pilot's line of sight: " << along;
            EXPECT_GT(s["modelupy"] * (inverted ? -1 : 1), 0.9) << "up axis " << s["modelupy"];
        }

        // The transmitter request cancelled: the training is over, the pilot's place back.
        // The box's reports reach the program a moment after the switch.
        Sticks(false, kCentred);
        ASSERT_TRUE(WaitValue("transmitter", 0, 10s));
        Keys("Return"); // "Training beginnen"
        ASSERT_FALSE(Front("^TALVER$").empty()) << "no request to switch the transmitter on";
        Keys("Escape");
        ASSERT_TRUE(WaitGone("^TALVER$"));
        EXPECT_TRUE(placeBack(kind0, ext0))
            << "transmitter request: start place " << Now()[kind] << ", " << Now()[ext];
        EXPECT_TRUE(x_.WaitWindow(caption, 0s).empty());

        // A training flight saved as a simulation: the save goes on with the flight, not with the
        // training's dialog, and both files hold the pilot's place. Escape then brings the training's
        // dialog, and its Cancel the pilot's place.
        Sticks(true, kCentred);
        ASSERT_TRUE(WaitValue("transmitter", 1, 10s));
        ASSERT_TRUE(OpenTraining(plane));
        Keys("Return");
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        const std::string sim = "Phase" + std::to_string(phase + 1) + ".SIM";
        ASSERT_TRUE(FileMenu("s", "^Simulation speichern$")) << "the training's dialog came first";
        Type(sim);
        Keys("Return");
        ASSERT_TRUE(WaitGone("^Simulation speichern$"));
        EXPECT_TRUE(WaitValue("running", 1)) << "the training flight did not go on";
        EXPECT_EQ(1, Now()["training"]);
        EXPECT_TRUE(x_.WaitWindow(caption, 0s).empty()) << "the training's dialog over the flight";
        EXPECT_TRUE(fileHolds(home_ / sim, kind0, ext0)) << IniValue(ReadFile(home_ / sim), key);
        EXPECT_TRUE(fileHolds(home_ / "TALVER.INI", kind0, ext0));
        KeysTo(main_, "Escape");
        ASSERT_FALSE(Front(caption).empty()) << "the training did not go on after Escape";
        Keys("Escape");
        ASSERT_TRUE(WaitGone(caption));
        EXPECT_TRUE(placeBack(kind0, ext0)) << "Escape: start place " << Now()[kind] << ", " << Now()[ext];
    }
    if (last < (plane ? 5 : 8)) {
        ASSERT_EQ(0, Close()) << Output();
        return;
    }

    // A simulation opened during a training flight ends the training first: its start place is the
    // pilot's from then on, and stays his when the program closes.
    const int simKind = plane ? 2 : 5, simExt = 9;
    std::ofstream(home_ / "Platz.SIM", std::ios::binary) << Settings(plane) << "[Simulationsparameter]\r\n"
                                                         << key << "=" << simKind << "\r\n"
                                                         << key << "_EXT=" << simExt << "\r\n";
    ASSERT_TRUE(OpenTraining(plane));
    Keys("Return");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_TRUE(FileMenu("Return", "^Simulation lesen$")) << "the training's dialog came first";
    Type("Platz.SIM");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulation lesen$"));
    EXPECT_TRUE(placeBack(simKind, simExt)) << "opened: start place " << Now()[kind] << ", " << Now()[ext];
    EXPECT_EQ(0, Now()["running"]);
    EXPECT_TRUE(x_.WaitWindow(caption, 0s).empty());

    // The program closed in a training flight.
    ASSERT_TRUE(OpenTraining(plane));
    Keys("Return");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_TRUE(fileHolds(home_ / "TALVER.INI", simKind, simExt))
        << IniValue(Ini(), key) << ", " << IniValue(Ini(), key + "_EXT");
}

TEST_F(SettingsJourney, HoverTrainingPhasesOneToFourOnEveryWayOut) {
    TrainingTable(false, 1, 4);
}

TEST_F(SettingsJourney, HoverTrainingPhasesFiveToEightOnEveryWayOut) {
    TrainingTable(false, 5, 8);
}

TEST_F(SettingsJourney, TorqueTrainerPhasesOneToThreeOnEveryWayOut) {
    TrainingTable(true, 1, 3);
}

TEST_F(SettingsJourney, TorqueTrainerPhasesFourAndFiveOnEveryWayOut) {
    TrainingTable(true, 4, 5);
}

// A settings file too large to be one refused at start, said so and never written over; a saved
// simulation too large refused with nothing changed; a save whose settings cannot be written leaves no
// simulation behind; and what the pilot had is what the settings file holds at the end.
TEST_F(SettingsJourney, ARefusedSettingsOrSimulationFileChangesNothing) {
    const std::string big =
        OverTheCeiling(Settings(false) + "[Simulationsparameter]\r\nEXP_NICK=20.000000\r\n");
    RefusedAtStartAndKept(big);
    if (HasFatalFailure()) return;

    // The pilot's own settings, and a saved simulation from elsewhere too large to be one.
    const std::string own =
        Settings(false) + "[Simulationsparameter]\r\nHELISTART_PANO=6\r\nHELISTART_PANO_EXT=0\r\n";
    WriteIni(own);
    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_EQ(6, Now()["helistart"]);
    ASSERT_EQ(0, Now()["panorama"]);
    std::ofstream(home_ / "Gross.SIM", std::ios::binary)
        << OverTheCeiling("[Kalibrierung]\r\nKalibriert=0\r\n[Szenerie]\r\nPanoaufloesung=2\r\n");
    ASSERT_TRUE(FileMenu("Return", "^Simulation lesen$"));
    Type("Gross.SIM");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulation lesen$"));
    const std::string refused = Answer("Gross.SIM");
    EXPECT_NE(std::string::npos, refused.find("zu groß")) << refused;
    EXPECT_NE(std::string::npos, refused.find("keine Einstellung")) << refused;
    EXPECT_EQ(6, Now()["helistart"]);
    EXPECT_EQ(0, Now()["panorama"]);

    // The settings file cannot be written (a folder stands in its place): the save says so and leaves
    // no simulation.
    fs::remove(home_ / "TALVER.INI");
    fs::create_directory(home_ / "TALVER.INI");
    ASSERT_TRUE(FileMenu("s", "^Simulation speichern$"));
    Type("Neu.SIM");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulation speichern$"));
    EXPECT_FALSE(Answer("INI").empty()) << "no message about the settings file";
    EXPECT_FALSE(fs::exists(home_ / "Neu.SIM")) << "a saved simulation of settings that were not saved";

    // Back in place, the file holds what the pilot had.
    fs::remove(home_ / "TALVER.INI");
    WriteIni(own);
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ("1", IniValue(Ini(), "Kalibriert"));
    EXPECT_EQ("6", IniValue(Ini(), "HELISTART_PANO"));
    EXPECT_EQ("", IniValue(Ini(), "Pano"));
}

// A settings file within 4 KB of the ceiling: read, it could never be written back, for the close's
// save needs more room than that. It is refused at the start as one over the ceiling is, and kept.
TEST_F(SettingsJourney, ASettingsFileWithoutRoomForItsSaveIsRefusedAndKept) {
    std::string near = Settings(false) + "[Simulationsparameter]\r\nEXP_NICK=20.000000\r\n";
    while (near.size() + 4096 + 204 <= platform::kMaxSettingsFileBytes)
        near += "; " + std::string(200, 'x') + "\r\n";
    RefusedAtStartAndKept(near);
}

} // namespace
