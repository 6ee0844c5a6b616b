// What a pilot meets in and around a flight, through the real program: the channel monitor and the demo
// control keep the cursor a flight hides elsewhere and the monitor opens twelve times a run, the view's
// keys work in a flight wherever the focus is, a new flight after a crash starts with a working rotor,
// a damaged model's selection cancelled brings back the model before, and a world file that cannot be read
// ends the program; the flight list opens with no flight shown as chosen.
#include "simulator/tests/PilotFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;
using namespace sim_ini;

TEST_F(Pilot, TheMonitorAndTheDemoControlKeepTheCursorAndTheMonitorOpensTwelveTimes) {
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    const std::string view = x_.WaitWindow("^TalverView$", 30s);
    ASSERT_FALSE(view.empty());

    // A flight hides the cursor over the picture, but not over the channel monitor in front of it.
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    KeysTo(main_, "F8");
    const std::string monitor = x_.WaitWindow("^Kanalanzeige$", 30s);
    ASSERT_FALSE(monitor.empty());
    x_.Xdo("mousemove --window " + view + " 5 5");
    EXPECT_TRUE(WaitValue("cursor", 0, 30s)) << "the flight does not hide the cursor over the picture";
    x_.Xdo("mousemove --window " + monitor + " 10 10");
    ASSERT_TRUE(WaitValue("cursor", 1, 30s));
    ASSERT_TRUE(Wait([](State s) { return s["cursorstill"] >= 2000; }, 30s));
    EXPECT_EQ(1, Now()["cursor"]) << "the cursor went from the channel monitor";
    EXPECT_EQ(1, Now()["running"]);
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));

    // The same over the demo control window while the shipped flights play.
    KeysTo(main_, "alt+r l");
    const std::string demo = x_.WaitWindow("^Demo$", 60s);
    ASSERT_FALSE(demo.empty());
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["recorder"] == 3; }));
    x_.Xdo("mousemove --window " + view + " 5 5");
    EXPECT_TRUE(WaitValue("cursor", 0, 30s)) << "the playback does not hide the cursor over the picture";
    x_.Xdo("mousemove --window " + demo + " 5 5");
    ASSERT_TRUE(WaitValue("cursor", 1, 30s));
    ASSERT_TRUE(Wait([](State s) { return s["cursorstill"] >= 2000; }, 30s));
    EXPECT_EQ(1, Now()["cursor"]) << "the cursor went from the demo control";
    KeysTo(main_, "Escape");
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 0 && s["recorder"] == 0; }));
    ASSERT_TRUE(WaitGone("^Demo$"));

    // Twelve openings a run; then F8 does nothing and the menu item stays disabled.
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE("opening " + std::to_string(i));
        if (Now()["monitor"] != 1) KeysTo(main_, "F8");
        ASSERT_TRUE(WaitValue("monitor", 1, 30s));
        const std::string w = x_.WaitWindow("^Kanalanzeige$", 30s);
        ASSERT_FALSE(w.empty());
        KeysTo(w, "Escape");
        ASSERT_TRUE(WaitValue("monitor", 0, 30s));
    }
    KeysTo(main_, "F8");
    // The menu opens after the key was handled: its item is disabled, and no monitor came.
    KeysTo(main_, "alt+f");
    EXPECT_TRUE(WaitValue("monitoritem", 0, 30s)) << "the channel monitor's item is enabled";
    EXPECT_EQ(0, Now()["monitor"]) << "a thirteenth channel monitor opened";
    Keys("Escape Escape");
    EXPECT_EQ(0, Close()) << Output();
}

// Each simulation key of the view during a flight: F4 and Delete restart it, the arrows and Home move
// the pilot, Page Up and Page Down his eye, Space the circuit displays, Escape ends the flight. F4 is
// also the start's key, which a running flight has disabled: the key still reaches the view. The keys
// work with the focus on the picture and on the main window around it.
TEST_F(Pilot, EverySimulationKeyOfTheViewDoesItsWorkDuringAFlight) {
    // The helicopter on its skids with the collective down: nothing but the keys restarts it.
    WriteIni(std::string(kHeli) + kWorld);
    Sticks(true, {1500, 1500, 1500, 1000, 1500, 1500, 1500, 1500});
    ASSERT_FALSE(Start().empty()) << Output();
    // The keys go to the picture, a window of its own; and to the main window around it, once a click on
    // the status bar has taken the focus off the picture.
    const std::string view = x_.WaitWindow("^TalverView$", 30s);
    ASSERT_FALSE(view.empty());
    for (const bool onPicture : {true, false}) {
        SCOPED_TRACE(onPicture ? "focus on the picture" : "focus on the main window");
        const std::string target = onPicture ? view : main_;
        KeysTo(target, "F4");
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        if (!onPicture) {
            const auto m = ScreenRect(x_.Name(), main_);
            x_.Xdo("mousemove --sync " + std::to_string(m[0] + 40) + " " + std::to_string(m[1] + m[3] - 6) +
                   " click 1");
        }
        struct Case {
            const char* key;
            std::vector<const char*> probes; // one of them changes
        };
        // Home brings the pilot to 7 m from the model; the keys before it may have left him there or a
        // hair away, so he first steps in well short of it.
        const Case cases[] = {{"F4", {"restarts"}},
                              {"Delete", {"restarts"}},
                              {"Up", {"camx", "camz", "pilotdistance"}},
                              {"Down", {"camx", "camz", "pilotdistance"}},
                              {"Left", {"camx", "camz"}},
                              {"Right", {"camx", "camz"}},
                              {"Home", {"pilotdistance"}},
                              {"Prior", {"camy"}},
                              {"Next", {"camy"}},
                              {"space", {"circuits"}},
                              {"Escape", {"running"}}};
        const double home = 7;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            const bool toHome = std::string(c.key) == "Home";
            for (int step = 0; toHome && step < 20 && !(std::abs(Now()["pilotdistance"] - home) > 1);
                 ++step) {
                const double was = Now()["pilotdistance"];
                KeysTo(target, "Up");
                Wait([&](State s) { return s["pilotdistance"] != was; }, 30s);
            }
            const State before = Now();
            if (toHome) {
                ASSERT_GT(std::abs(before["pilotdistance"] - home), 1) << "the pilot did not step in";
            }
            for (const char* p : c.probes)
                ASSERT_FALSE(std::isnan(before[p])) << "no probe " << p;
            KeysTo(target, c.key);
            EXPECT_TRUE(Wait(
                [&](State s) {
                    // Within half a metre: the model may slide a little on its skids meanwhile.
                    if (toHome) return std::abs(s["pilotdistance"] - home) < 0.5;
                    for (const char* p : c.probes)
                        if (s[p] != before[p]) return true;
                    return false;
                },
                30s))
                << "the key did nothing: pilot " << Now()["pilotdistance"] << " m from the model at "
                << Now()["modelx"] << ", " << Now()["modelz"] << ", was " << before["pilotdistance"]
                << " m from it at " << before["modelx"] << ", " << before["modelz"];
            if (std::string(c.key) != "Escape") {
                EXPECT_EQ(1, Now()["running"]) << "the flight ended";
            }
        }
        ASSERT_TRUE(WaitValue("running", 0));
    }
    EXPECT_EQ(0, Close()) << Output();
}

// The helicopter rolled over on its skids until its rotor strikes the ground, the flight stopped while
// it lies there (before the restart after a crash): the next flight starts with its rotor whole and
// running, not with a rotor that runs down at once.
TEST_F(Pilot, ANewFlightAfterACrashStartsWithAWorkingEngine) {
    WriteIni(std::string(kHeli) + kWorld + "[Simulationsparameter]\r\nT_NEUSTART=15\r\n");
    ASSERT_FALSE(Start().empty()) << Output();
    auto flight = [&] {
        State s = Now();
        return "engine " + std::to_string(s["engine"]) + ", rotor " + std::to_string(s["helirotor"]) +
               " rad/s, height " + std::to_string(s["height"]) + ", time " + std::to_string(s["simtime"]) +
               ", restarts " + std::to_string(s["restarts"]);
    };
    // Full roll on the ground.
    Sticks(true, {1500, 1500, 2000, 1500, 1500, 1500, 1500, 1500});
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["engine"] == 0 && s["helirotor"] < 1; }, 120s))
        << "no rotor strike: " << flight();
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    Sticks(true, kCentred);
    const State stopped = Now();
    ASSERT_LT(stopped["helirotor"], 1) << "stopped only after the restart that follows a crash";
    KeysTo(main_, "F4");
    ASSERT_TRUE(Wait([&](State s) { return s["running"] == 1 && s["flights"] > stopped["flights"]; }))
        << Output();
    // Two seconds into the new flight, before any restart: a struck rotor runs down in less than one.
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 2; }, 120s)) << flight();
    const State s = Now();
    EXPECT_EQ(stopped["restarts"], s["restarts"]) << flight();
    EXPECT_EQ(1, s["heliengine"]) << flight();
    EXPECT_GT(s["helirotor"], 10) << flight();
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

// A damaged model chosen in the model selection: its message, the model's parameters, the message
// again and the selection; cancelling that brings back the model that flew before.
TEST_F(Pilot, CancellingTheSelectionAfterADamagedModelGoesBackToTheModelBefore) {
    WriteIni(std::string(kPlane) + kWorld);
    Sticks(true, kThrottleClosed);
    const fs::path texts = dir_ / "texts";
    ASSERT_FALSE(Start(false, {"TALVER_E2E_TEXTS=" + texts.string()}).empty()) << Output();
    const double thrust = Now()["thrustratio"];
    ASSERT_LT(thrust, 1) << "not the trainer";
    // The aerobatic model, just above the trainer in the list, with a colour number out of range.
    const fs::path model = home_ / "FLUGZEUG" / "AKRO.MOD";
    std::string text = ReadFile(model);
    const std::size_t eol = text.find('\n');
    ASSERT_NE(eol, std::string::npos);
    text.insert(eol + 1, "RGBAM 999,1,1,1,1,0\n");
    std::ofstream(model, std::ios::binary) << text;

    KeysTo(main_, "F2");
    ASSERT_FALSE(Front("^Modellauswahl", 30s).empty());
    Keys("Up Return");
    ASSERT_FALSE(Front("^TALVER$", 60s).empty()) << "the damaged model was not reported";
    // The message names the file and the line the reading stopped at.
    EXPECT_TRUE(Wait([&](State) { return ReadFile(texts).find("(Datei FLUGZEUG\\AKRO.MOD, Zeile 2)") !=
                                         std::string::npos; },
                     20s))
        << ReadFile(texts);
    Keys("Return");
    ASSERT_FALSE(Front("^Modellparameter Flugzeug$", 60s).empty());
    Keys("Escape");
    // Told once: the selection comes next, with no second message before it.
    ASSERT_FALSE(Front("^Modellauswahl|^TALVER$", 60s).empty());
    ASSERT_TRUE(x_.WaitWindow("^TALVER$", 0ms).empty()) << "the damaged model is told twice";
    ASSERT_FALSE(Front("^Modellauswahl", 60s).empty()) << "the selection was not offered again";
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Modellauswahl"));
    EXPECT_TRUE(Wait([&](State s) { return s["thrustratio"] == thrust; }, 60s))
        << "the trainer did not come back: static thrust " << Now()["thrustratio"] << " x weight";
    EXPECT_TRUE(x_.WaitWindow("^TALVER$", 0ms).empty()) << "the damaged model is reported again";
    // The trainer flies.
    KeysTo(main_, "F4");
    EXPECT_TRUE(WaitValue("running", 1)) << Output();
    KeysTo(main_, "Escape");
    EXPECT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

// F9's flight list opens with the keyboard in its list and no flight chosen: no row shows as chosen,
// and OK then plays nothing.
TEST_F(Pilot, TheFlightListOpensWithNoFlightShownAsChosenAndOkPlaysNothing) {
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "F9");
    ASSERT_FALSE(Front("^Flüge auswählen$").empty());
    ASSERT_TRUE(Wait([](State s) { return s["flightitemx"] > 0; }, 30s)) << "no flight listed";
    Keys("Tab"); // into the aeroplanes' list
    EXPECT_EQ(Now()["listsmarked"], 0) << "a flight shows as chosen though none is";
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Flüge auswählen$"));
    EXPECT_FALSE(Wait([](State s) { return s["recorder"] == 3; }, 3s)) << "a flight nobody chose plays";
    EXPECT_EQ(0, Close()) << Output();
}

// A world file that cannot be read: its message, then the program ends with code 1 before it runs.
TEST_F(Pilot, AWorldFileThatCannotBeReadEndsTheProgram) {
    // The shipped tree without the world file, so the fresh working folder gets none.
    const fs::path shipped = TALVER_BUILT_DATA, share = dir_ / "share";
    for (const auto& e : fs::recursive_directory_iterator(shipped)) {
        const fs::path to = share / fs::relative(e.path(), shipped);
        std::string name = e.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        if (e.is_directory())
            fs::create_directories(to);
        else if (name != "welt-01.wlt")
            fs::create_symlink(e.path(), to);
    }
    WriteIni(std::string(kHeli) + kWorld);
    pid_ = StartSimulator(TALVER_E2E_HOST, x_, dir_, home_, {"TALVER_SHARE=" + share.string()});
    ASSERT_GT(pid_, 0);
    bool told = false;
    int code = -1, status = 0;
    const auto end = std::chrono::steady_clock::now() + 180s;
    while (std::chrono::steady_clock::now() < end && Now()["started"] != 1) {
        if (program_test::WaitExit(pid_, status, 0.2)) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            break;
        }
        // The message is answered only once the probe has shown it, with what it said.
        told = told ||
               AnswerStartQuestions(x_, dir_ / "texts", true).find("Fehler beim Lesen der Umweltdaten") !=
                   std::string::npos;
    }
    EXPECT_TRUE(told) << "no message about the world file";
    EXPECT_EQ(1, code) << "the program went on without its world: " << Output();
    if (code >= 0) pid_ = -1;
    EXPECT_FALSE(IniValue(Ini(), "Hauptfenster").empty()) << "the settings were not saved";
}
