// What a pilot keeps and meets around a flight, through the real program on an X server of the test's
// own with the fake box: a cancelled training gives back the pilot's own start place, an autostart
// cancelled in a training brings its dialog back, the channel monitor and the demo control keep the
// cursor while a flight hides it elsewhere, the monitor opens twelve times a run, the flight header
// editor's help, a parameter list keeps its lines under a drag and its menu edits the line clicked, a
// scenery that failed to load offers no web link, the main window keeps its place from start to start,
// the view's keys work in a flight wherever in the main window the focus is, a new flight after a crash
// starts with a working rotor, the channel assignment opens centred over the main window, an unreadable
// world ends the program, and every way out of a training gives back the pilot's start place.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

using namespace sim_ini;
// The shipped panorama at its smallest resolution: its first start cuts two tiles, not as many as the
// device allows.
const char* const kTwoTiles = "[Szenerie]\r\nPanoaufloesung=2\r\n";

class Pilot : public SimProgramFixture {
  protected:
    // A desktop opener that notes what it is given in opened.txt; the environment that puts it first.
    std::string FakeOpener() {
        const fs::path bin = dir_ / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-open")
            << "#!/bin/sh\necho \"$1\" >> \"" << (dir_ / "opened.txt").string() << "\"\nexit 0\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        return "PATH=" + bin.string() + ":/usr/bin:/bin";
    }

    void EveryWayOutOfATraining(bool plane);
    void BackFromFullScreen(bool wm);
};

// Asks the window manager to maximise the window, or to make it normal again.
void Maximise(const std::string& display, const std::string& window, bool on) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(window);
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    XCloseDisplay(d);
}

// Whether the window manager has the window maximised.
bool Maximised(const std::string& display, const std::string& window) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom vert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool on = false;
    if (XGetWindowProperty(d, std::stoul(window), state, 0, 32, False, XA_ATOM, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        for (unsigned long i = 0; i < n; ++i)
            on = on || reinterpret_cast<Atom*>(data)[i] == vert;
        XFree(data);
    }
    XCloseDisplay(d);
    return on;
}

// The window's own size, without its frame.
std::pair<int, int> ClientSize(const std::string& display, const std::string& window) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return {0, 0};
    XWindowAttributes a{};
    XGetWindowAttributes(d, std::stoul(window), &a);
    XCloseDisplay(d);
    return {a.width, a.height};
}

TEST_F(Pilot, ACancelledTrainingGivesBackThePilotsStartPlace) {
    struct Case {
        bool panorama, plane;
    };
    // The panorama's first start cuts its photo into tiles; the second finds them.
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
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

TEST_F(Pilot, TheFlightHeaderEditorsHelpOpensTheHelpIndex) {
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start(false, {FakeOpener()}).empty()) << Output();
    KeysTo(main_, "F9");
    ASSERT_FALSE(Front("^Flüge auswählen$").empty());
    // Alt and a right double click on the first flight of a list open its header.
    ASSERT_TRUE(Wait([](State s) { return s["flightitemx"] > 0; }, 30s));
    const State s = Now();
    x_.Xdo("mousemove " + std::to_string(static_cast<int>(s["flightitemx"])) + " " +
           std::to_string(static_cast<int>(s["flightitemy"])));
    x_.Xdo("keydown alt click --repeat 2 --delay 100 3 keyup alt");
    ASSERT_FALSE(Front("^TALVER$").empty()) << "the header editor did not open";
    Keys("alt+h");
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ReadFile(dir_ / "opened.txt").empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    const std::string opened = ReadFile(dir_ / "opened.txt");
    EXPECT_NE(std::string::npos, opened.find("deutsch.hlp/index.htm")) << "opened: " << opened;
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    KeysTo(x_.WaitWindow("^Flüge auswählen$", 10s), "Escape");
    ASSERT_TRUE(WaitGone("^Flüge auswählen$"));
    EXPECT_EQ(0, Close()) << Output();
}

// A desktop whose opener takes long to fail (no browser installed): F1 in a flight, a dialog's Help
// button, the model's web link, and F1 in English. The program goes on meanwhile, the flight too, and
// the failure is told when it comes: what could not be opened, the opener's exit status, and for a help
// page where the page lies.
TEST_F(Pilot, AnOpenerThatFailsLateIsToldOnEveryPathInBothLanguages) {
    WriteIni(std::string(kHeli) + kWorld);
    fs::create_directories(home_ / "HELI");
    std::ofstream(home_ / "HELI" / "Trainer im Netz.url", std::ios::binary)
        << "[InternetShortcut]\r\nURL=https://example.org/trainer\r\n";
    // Five seconds at least, and until the test lets it go: then "no program for it".
    const fs::path bin = dir_ / "bin", opened = dir_ / "opened.txt", release = dir_ / "release";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << opened.string() << "\"\nsleep 5\n"
                                    << "while [ ! -e \"" << release.string()
                                    << "\" ]; do sleep 0.1; done\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ASSERT_FALSE(Start(false, {"PATH=" + bin.string() + ":/usr/bin:/bin"}).empty()) << Output();
    auto lines = [&] {
        const std::string all = ReadFile(opened);
        return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        std::vector<std::string> told; // in the message, in this order
    };
    const Case cases[] = {
        {"F1 in a flight",
         [&] {
             KeysTo(main_, "F4");
             ASSERT_TRUE(WaitValue("running", 1)) << Output();
             KeysTo(main_, "F1");
         },
         {"Fehler beim Aufruf der Hilfeseite.", "endete mit dem Status 3.",
          "Es ließ sich kein Browser starten.", (home_ / "deutsch.hlp" / "index.htm").string()}},
        {"the calibration's Help button",
         [&] {
             KeysTo(main_, "alt+f n");
             ASSERT_FALSE(Front("^Nullstellung kalibrieren$").empty());
             Keys("alt+h");
         },
         {"Fehler beim Aufruf der Hilfeseite.", "endete mit dem Status 3.",
          (home_ / "deutsch.hlp" / "ixkalibr.htm").string()}},
        {"the model's web link",
         [&] {
             KeysTo(main_, "alt+m");
             Keys("Up Return");
         },
         {"Fehler beim Aufruf der Homepage.", "endete mit dem Status 3."}},
        {"F1 in English",
         [&] {
             KeysTo(main_, "alt+e Down Return"); // "Sprache" > "english"
             ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
             KeysTo(main_, "F1");
         },
         {"Error opening the help page.", "ended with exit status 3.", "No web browser could be started.",
          (home_ / "english.hlp" / "index.htm").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(release);
        const int before = lines();
        c.open();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Wait([&](State) { return lines() > before; }, 30s)) << "the opener was not started";
        // Nothing waits for the opener: the program answers, and a flight flies on.
        const State s = Now();
        if (s["running"] == 1) {
            EXPECT_TRUE(Wait([&](State n) { return n["simtime"] > s["simtime"] + 1; }, 60s))
                << "the flight stood";
        }
        EXPECT_TRUE(x_.WaitWindow("^TALVER$", 0ms).empty()) << "told before the opener failed";
        std::ofstream(release) << "\n";
        const std::string box = Front("^TALVER$", 60s);
        ASSERT_FALSE(box.empty()) << "the late failure was not told";
        std::string shown;
        ASSERT_TRUE(Wait(
            [&](State) {
                shown = ReadFile(dir_ / "texts");
                std::size_t at = 0;
                for (const std::string& part : c.told)
                    if ((at = shown.find(part, at)) == std::string::npos) return false;
                return true;
            },
            20s))
            << shown;
        Keys("Return");
        ASSERT_TRUE(WaitGone("^TALVER$"));
        if (Now()["running"] == 1) KeysTo(main_, "Escape");
        if (!x_.WaitWindow("^Nullstellung kalibrieren$", 0ms).empty())
            KeysTo(x_.WaitWindow("^Nullstellung kalibrieren$", 0ms), "Escape");
        ASSERT_TRUE(WaitValue("running", 0));
    }
    // "File > Exit", in English now.
    Sticks(false, kCentred);
    KeysTo(main_, "alt+f x");
    EXPECT_EQ(0, WaitExitCode(pid_, 60)) << Output();
    pid_ = -1;
}

TEST_F(Pilot, AParameterListKeepsItsLinesWhenLinesAreDraggedWithTheMouse) {
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$").empty());
    ASSERT_TRUE(FocusOn(1121));
    ASSERT_TRUE(Wait([](State s) { return s["edit3endx"] > 0; }, 10s));
    State s = Now();
    const double lines = s["editlines"];
    ASSERT_GE(lines, 4);
    auto at = [&](const char* x, const char* y) {
        return std::to_string(static_cast<int>(s[x])) + " " + std::to_string(static_cast<int>(s[y]));
    };
    // The mouse selects from the end of line 1 up to the start of line 0 ...
    x_.Xdo("mousemove " + at("edit1endx", "edit1starty"));
    x_.Xdo("mousedown 1");
    std::this_thread::sleep_for(200ms);
    x_.Xdo("mousemove " + at("edit0startx", "edit0starty"));
    std::this_thread::sleep_for(200ms);
    x_.Xdo("mouseup 1");
    std::this_thread::sleep_for(500ms);
    // ... and drags the two lines to the end of line 3.
    x_.Xdo("mousemove " + at("edit0figurex", "edit0starty"));
    x_.Xdo("mousedown 1");
    std::this_thread::sleep_for(200ms);
    for (int step = 1; step <= 5; ++step) {
        const int x = static_cast<int>(s["edit0figurex"] + (s["edit3endx"] - s["edit0figurex"]) * step / 5);
        const int y = static_cast<int>(s["edit0starty"] + (s["edit3starty"] - s["edit0starty"]) * step / 5);
        x_.Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(150ms);
    }
    x_.Xdo("mouseup 1");
    // The drop is undone at once: every line stays where it was.
    ASSERT_TRUE(Wait([](State n) { return n["edit0startx"] > 0; }, 10s));
    EXPECT_FALSE(Wait([&](State n) { return n["editlines"] != lines; }, 3s))
        << "lines " << Now()["editlines"] << " instead of " << lines;
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));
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

TEST_F(Pilot, APanoramaThatFailedToLoadOffersNoSceneryLink) {
    // The shipped panorama's description in a folder of its own, without its photo, and a web link
    // beside it.
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    const fs::path broken = home_ / "UMWELT" / "Wlp" / "Ohne Foto";
    fs::create_directories(broken);
    fs::copy_file(home_ / "UMWELT" / "Wlp" / "Modellflugplatz" / "Modellflugplatz.wlp",
                  broken / "Ohne Foto.wlp");
    std::ofstream(broken / "Platz im Netz.url", std::ios::binary)
        << "[InternetShortcut]\r\nURL=https://example.org/platz\r\n";
    std::ofstream(home_ / "Ohne Foto.SIM", std::ios::binary)
        << "[Szenerie]\r\nPano=UMWELT\\Wlp\\Ohne Foto\\Ohne Foto.wlp\r\n";
    const double items = Now()["scenerymenu"];

    KeysTo(main_, "alt+d Return"); // "Simulation öffnen ...", the menu's first item
    ASSERT_FALSE(Front("^Simulation lesen$").empty());
    x_.Xdo("type --delay 60 'Ohne Foto.SIM'");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulation lesen$"));
    // The panorama cannot be read: its message, then the program goes on.
    const std::string box = Front("^TALVER$", 60s);
    ASSERT_FALSE(box.empty()) << "no message about the panorama";
    for (std::string b = box; !b.empty(); b = Front("^TALVER$", 3s))
        Keys("Return");
    // A sheet opens once the scenery's build is over.
    KeysTo(main_, "F6");
    ASSERT_TRUE(Wait([](State s) { return s["sheetpage"] >= 0; }, 60s));
    EXPECT_EQ(items, Now()["scenerymenu"]) << "the failed panorama's link is offered";
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));
    EXPECT_EQ(0, Close()) << Output();
}

// Maximised, closed, started again and made normal: the window has the size it had before.
TEST_F(Pilot, TheMainWindowComesBackFromAMaximisedStartAtItsSize) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_EQ(0, Close()) << Output();
    const std::string normal = IniValue(Ini(), "Hauptfenster");
    ASSERT_FALSE(Start().empty()) << Output();
    // The size the placement gave, once the frame has come.
    std::this_thread::sleep_for(1s);
    const auto size = ClientSize(x_.Name(), main_);
    Maximise(x_.Name(), main_, true);
    ASSERT_TRUE(Wait([&](State) { return Maximised(x_.Name(), main_); }, 30s));
    ASSERT_TRUE(Wait([&](State) { return ClientSize(x_.Name(), main_) != size; }, 30s));
    ASSERT_EQ(0, Close()) << Output();
    const std::string maximised = IniValue(Ini(), "Hauptfenster");
    EXPECT_EQ(normal.substr(normal.find(',', normal.find(',') + 1)),
              maximised.substr(maximised.find(',', maximised.find(',') + 1)).replace(1, 1, "1"))
        << "the maximised window's normal place changed";

    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_TRUE(Wait([&](State) { return Maximised(x_.Name(), main_); }, 30s)) << "not shown maximised";
    Maximise(x_.Name(), main_, false);
    ASSERT_TRUE(Wait([&](State) { return !Maximised(x_.Name(), main_); }, 30s));
    EXPECT_TRUE(Wait([&](State) { return ClientSize(x_.Name(), main_) == size; }, 30s))
        << "came back at " << ClientSize(x_.Name(), main_).first << " x " << ClientSize(x_.Name(), main_).second
        << " instead of " << size.first << " x " << size.second;
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ(normal, IniValue(Ini(), "Hauptfenster"));
}

TEST_F(Pilot, TheMainWindowKeepsItsPlaceFromStartToStart) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    // A window that grew or moved by its frame at a start shows at the next; four starts also put a
    // placement that was itself restored back again.
    std::string first;
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_FALSE(Start().empty()) << Output();
        ASSERT_EQ(0, Close()) << Output();
        const std::string placement = IniValue(Ini(), "Hauptfenster");
        ASSERT_FALSE(placement.empty());
        if (start == 1)
            first = placement;
        else
            ASSERT_EQ(first, placement);
    }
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

// Under a window manager the channel assignment opens centred over the main window: where the
// settings put that at the start (its first opening, the main window away from the screen's middle and
// tall enough to hold it), moved elsewhere, and near the screen's top, where only the screen's edge may
// hold it back.
TEST_F(Pilot, TheChannelAssignmentOpensCentredOverTheMainWindow) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld +
             "[Allgemein]\r\nHauptfenster=44,0,1, -1,-1, -1,-1, 0,60,860,760\r\n");
    ASSERT_FALSE(Start().empty()) << Output();
    enum Place { AtStart, Moved, AtTheTop };
    for (const Place place : {AtStart, Moved, AtTheTop}) {
        SCOPED_TRACE(place == AtStart ? "main window where the settings put it"
                     : place == Moved ? "main window moved"
                                      : "main window at the screen's top");
        if (place != AtStart) {
            x_.Xdo("windowsize --sync " + main_ + " 500 400");
            x_.Xdo("windowmove --sync " + main_ + " 300 " + (place == Moved ? "200" : "0"));
            ASSERT_TRUE(Wait([&](State) { return ScreenRect(x_.Name(), main_)[2] == 500; }, 30s));
            ASSERT_TRUE(Wait(
                [&](State) { return (ScreenRect(x_.Name(), main_)[1] > 100) == (place == Moved); }, 30s));
        }
        KeysTo(main_, "F7");
        const std::string dialog = Front("^Kanalzuordnung einstellen$");
        ASSERT_FALSE(dialog.empty()) << "the channel assignment did not open";
        const auto m = ScreenRect(x_.Name(), main_);
        auto placed = [&] {
            const auto d = ScreenRect(x_.Name(), dialog);
            return std::to_string(d[0]) + "," + std::to_string(d[1]) + " " + std::to_string(d[2]) + "x" +
                   std::to_string(d[3]) + " over the main window at " + std::to_string(m[0]) + "," +
                   std::to_string(m[1]) + " " + std::to_string(m[2]) + "x" + std::to_string(m[3]);
        };
        // Only at the screen's top would the centred dialog reach above the screen.
        ASSERT_EQ(place == AtTheTop, m[1] + m[3] / 2 - ScreenRect(x_.Name(), dialog)[3] / 2 < 30)
            << "not the place meant: " << placed();
        // Centred, across and up and down; a dialog that would reach above the screen stands below its
        // top with room for the title bar. The window manager may move it a moment after it maps.
        EXPECT_TRUE(Wait(
            [&](State) {
                const auto d = ScreenRect(x_.Name(), dialog);
                const int top = m[1] + m[3] / 2 - d[3] / 2;
                const bool across = std::abs((d[0] + d[2] / 2) - (m[0] + m[2] / 2)) <= 4;
                const bool down = top < 30 ? d[1] >= 0 && d[1] <= 30 : std::abs(d[1] - top) <= 4;
                return across && down;
            },
            10s))
            << placed();
        Keys("Escape");
        ASSERT_TRUE(WaitGone("^Kanalzuordnung einstellen$"));
    }
    EXPECT_EQ(0, Close()) << Output();
}

// The share of pixels that differ clearly between two pictures of the same size; 1 when the sizes differ.
double ChangedShare(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) >
                 60;
        }
    return static_cast<double>(n) / (a.width() * a.height());
}

// Back from a full-screen flight, the window shows at once the picture a resize would draw: the back
// buffer has the view's size as soon as the window is back, and the picture is drawn at it.
void Pilot::BackFromFullScreen(bool wm) {
    if (wm) {
        ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    }
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["viewwidth"] > 0 && s["backwidth"] == s["viewwidth"]; }));
    const double width = Now()["viewwidth"], height = Now()["viewheight"];
    ASSERT_LT(width, 1024);
    const auto frame = ClientSize(x_.Name(), main_);
    // Simulation > Bildmodus während der Simulation > Vollbild in aktueller Auflösung (again when a busy
    // machine's menu missed a key).
    for (int attempt = 0; attempt < 3 && Now()["simfullscreen"] != 1; ++attempt) {
        KeysTo(main_, "Escape Escape alt+i b v");
        Wait([](State s) { return s["simfullscreen"] == 1; }, 10s);
    }
    ASSERT_EQ(1, Now()["simfullscreen"]) << "full screen could not be chosen";
    KeysTo(main_, "F4");
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["fullscreen"] == 1; })) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["backwidth"] == 1024 && s["backheight"] == 768; }));
    KeysTo(main_, "Escape");
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 0 && s["fullscreen"] == 0 && s["menubar"] == 1; }));
    auto windowed = [&](State s) {
        return s["viewwidth"] == width && s["viewheight"] == height && s["backwidth"] == width &&
               s["backheight"] == height && s["renderwidth"] == width;
    };
    EXPECT_TRUE(Wait(windowed)) << "view " << Now()["viewwidth"] << " x " << Now()["viewheight"]
                                << ", back buffer " << Now()["backwidth"] << " x " << Now()["backheight"];
    const std::string view = x_.WaitWindow("^TalverView$", 30s);
    ASSERT_FALSE(view.empty());
    // Nothing happens after the return: the picture is the one it drew (or failed to draw) then.
    std::this_thread::sleep_for(1s);
    const QImage back = x_.Grab(view);
    program_test::SavePicture(back, wm ? "fullscreen_back_wm.png" : "fullscreen_back.png");
    // The same window resized there and back draws its picture anew.
    const double resets = Now()["viewresets"];
    x_.Xdo("windowsize --sync " + main_ + " " + std::to_string(frame.first + 40) + " " +
           std::to_string(frame.second + 30));
    ASSERT_TRUE(Wait([&](State s) { return s["viewwidth"] != width && s["backwidth"] == s["viewwidth"]; }));
    x_.Xdo("windowsize --sync " + main_ + " " + std::to_string(frame.first) + " " + std::to_string(frame.second));
    ASSERT_TRUE(Wait([&](State s) { return windowed(s) && s["viewresets"] >= resets + 2; }));
    std::this_thread::sleep_for(1s);
    const QImage resized = x_.Grab(view);
    program_test::SavePicture(resized, wm ? "fullscreen_resized_wm.png" : "fullscreen_resized.png");
    EXPECT_LT(ChangedShare(back, resized), 0.02) << "back from full screen the window shows another picture";
    ASSERT_EQ(0, Close()) << Output();
}

TEST_F(Pilot, BackFromFullScreenTheWindowShowsTheWholePicture) {
    BackFromFullScreen(false);
}

TEST_F(Pilot, BackFromFullScreenUnderAWindowManagerTheWindowShowsTheWholePicture) {
    BackFromFullScreen(true);
}

// Under a window manager the window is framed after it shows, which may change the view's size: the
// device is made at the size the view keeps, so a start resets it no more than a start without one.
TEST_F(Pilot, UnderAWindowManagerTheStartMakesTheBackBufferOnce) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_FALSE(Start().empty()) << Output();
        ASSERT_TRUE(Wait([](State s) { return s["viewwidth"] > 0 && s["backwidth"] == s["viewwidth"]; }));
        // The frame's late looks are over by then (the window placement watches it for 10 s).
        std::this_thread::sleep_for(11s);
        const State s = Now();
        EXPECT_EQ(0, s["viewresets"]) << "the start reset the device";
        EXPECT_EQ(s["viewwidth"], s["backwidth"]);
        EXPECT_EQ(s["viewheight"], s["backheight"]);
        ASSERT_EQ(0, Close()) << Output();
    }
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

// A parameter list under a window manager: the list the sheet opens with takes the keys at once, its
// context menu cuts and pastes in the line clicked (a right click alone chooses the line too), and a
// value dragged onto another line is copied there, its own line kept. Every parameter of the page is checked
// after OK.
TEST_F(Pilot, AParameterListsMenuAndDragChangeOnlyTheLineTheyLandIn) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    // The sheet opens on "Sonstige", the lines of these slots.
    const int listed[] = {1, 2, 13, 11, 12, 17, 21, 24, 31};
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$").empty());
    ASSERT_TRUE(
        Wait([](State s) { return s["sheetpage"] == 2 && s["listlines"] == 9 && s["list8y"] > 0; }, 30s));
    EXPECT_TRUE(WaitValue("focus", 1121, 30s)) << "the list that shows a selection does not have the keys";
    // The window manager may still be placing the sheet: its lines must stand still before a click.
    State before = Now();
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(500ms);
        const State now = Now();
        const bool still = now["list0x"] == before["list0x"] && now["list0y"] == before["list0y"] &&
                           now["list8y"] == before["list8y"];
        before = now;
        if (still) break;
    }
    auto clamp = [&](int slot, double v) {
        return std::min(std::max(v, before["simmin" + std::to_string(slot)]),
                        before["simmax" + std::to_string(slot)]);
    };
    auto was = [&](int slot) { return before["sim" + std::to_string(slot)]; };
    auto at = [&](int line) {
        return std::to_string(static_cast<int>(before["list" + std::to_string(line) + "x"])) + " " +
               std::to_string(static_cast<int>(before["list" + std::to_string(line) + "y"]));
    };
    auto click = [&](int line, int button) {
        x_.Xdo("mousemove " + at(line));
        std::this_thread::sleep_for(200ms);
        x_.Xdo("click " + std::to_string(button));
        std::this_thread::sleep_for(500ms);
    };
    auto menu = [&](const std::string& item) {
        ASSERT_TRUE(Wait([&](State s) { return s["menu" + item + "x"] > 0; }, 10s))
            << "no " << item << " item";
        const State s = Now();
        x_.Xdo("mousemove " + std::to_string(static_cast<int>(s["menu" + item + "x"])) + " " +
               std::to_string(static_cast<int>(s["menu" + item + "y"])));
        std::this_thread::sleep_for(200ms);
        x_.Xdo("click 1");
        ASSERT_TRUE(Wait([&](State n) { return n["menu" + item + "x"] < 0; }, 10s));
    };

    // A digit typed at once replaces the selected first line.
    const int typed = was(1) == 2 ? 3 : 2;
    Keys(std::to_string(typed));
    // Cut on the waiting time (line 7), paste on the frame-rate limit (line 8).
    click(7, 1);
    click(7, 3);
    menu("cut");
    click(8, 1);
    click(8, 3);
    menu("paste");
    // The back-light's value (line 5) dragged onto the promenade's line (6).
    click(5, 1);
    x_.Xdo("mousemove " + at(5));
    x_.Xdo("mousedown 1");
    std::this_thread::sleep_for(200ms);
    const double x5 = before["list5x"], y5 = before["list5y"], x6 = before["list6x"], y6 = before["list6y"];
    for (int step = 1; step <= 5; ++step) {
        x_.Xdo("mousemove " + std::to_string(static_cast<int>(x5 + (x6 - x5) * step / 5)) + " " +
               std::to_string(static_cast<int>(y5 + (y6 - y5) * step / 5)));
        std::this_thread::sleep_for(150ms);
    }
    x_.Xdo("mouseup 1");
    std::this_thread::sleep_for(500ms);
    // A right click alone on the tail rotor's failure line (4): the paste goes there.
    click(4, 3);
    menu("paste");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));

    std::map<int, double> expected;
    for (int slot : listed)
        expected[slot] = was(slot);
    expected[1] = clamp(1, typed);
    expected[24] = before["simmin24"];
    expected[31] = clamp(31, was(24));
    expected[12] = clamp(12, was(24));
    // The values are committed once the sheet's command goes on: the state file may show them a moment later.
    auto committed = [&](State n) {
        for (int slot : listed)
            if (slot != 21 && std::abs(expected[slot] - n["sim" + std::to_string(slot)]) > 1e-4) return false;
        return true;
    };
    Wait(committed, 10s);
    const State after = Now();
    for (int slot : listed)
        if (slot != 21) {
            EXPECT_NEAR(expected[slot], after["sim" + std::to_string(slot)], 1e-4) << "slot " << slot;
        }
    // The drop landed in the promenade's line: its value grew by the dropped figures.
    EXPECT_GT(after["sim21"], std::min(was(21), before["simmax21"] - 1e-3))
        << "nothing landed in the promenade";
    EXPECT_EQ(0, Close()) << Output();
}

} // namespace
