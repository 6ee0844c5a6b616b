// The simulator's dialogs as a user reaches them, on an X server of the test's own: each opens from
// its key or menu command and closes again, in German without an English word; a flight is recorded,
// named and played back under the playback control window. Then in English: the language switched
// from the menu, every dialog and message without a German word, the choice kept for the next start
// and switched back.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/ProgramState.h"
#include "simulator/tests/SimProgramDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/ui/tests/LanguageCheck.h"

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;
using namespace std::chrono_literals;

using sim_test::ProgramState;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The simulator's texts in German that its English pack does not give as well.
const std::set<std::string>& GermanTexts() {
    static const std::set<std::string> texts = [] {
        std::set<std::string> german =
            GermanOnlyTexts(TALVER_SOURCE_DIR, {"simulator", "flight", "transmitter", "scenery", "engine", "platform/ui"},
                            std::string(TALVER_BUILT_DATA) + "/SPRACHEN/english.lng");
        // The shipped model's name and the list's entry for the built-in models are names, not texts.
        german.erase("TRAINER");
        german.erase("(TALVER)");
        return german;
    }();
    return texts;
}
std::string NotEnglish(const WindowTextList& texts, const std::string& caption) {
    return NotEnglishTexts(texts, caption, GermanTexts());
}

class SimulatorDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        XSetErrorHandler(&IgnoreXErrors);
        ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start";
        display_ = XOpenDisplay(xvfb_.Display().c_str());
        ASSERT_NE(display_, nullptr);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        Sticks(true);
        // A calibrated transmitter with the helicopter's four functions on channels 1 to 4: no
        // start-up calibration, and a flight starts without asking; the 3D world, whose scenery
        // dialog is among the cases.
        fs::create_directories(home_);
        std::ofstream(home_ / "TALVER.INI", std::ios::binary)
            << "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
               "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n"
               "[Allgemein]\r\nSprache=deutsch\r\n";
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }
    // The first channels as given, the others centred.
    void Sticks(bool on, std::vector<int> channels = {}) {
        channels.resize(8, 1500);
        std::ofstream out(tmp_.Path() / "sticks.tmp");
        out << (on ? "on" : "off");
        for (int us : channels)
            out << ' ' << us;
        out << '\n';
        out.close();
        fs::rename(tmp_.Path() / "sticks.tmp", tmp_.Path() / "sticks");
    }
    // `box`: the fake interface box answers (its sticks file), else the real search finds none.
    pid_t Start(bool box = true) {
        pid_ = Spawn({TALVER_E2E_HOST},
                     {"DISPLAY=" + xvfb_.Display(), "QT_QPA_PLATFORM=xcb", "TALVER_HOME=" + home_.string(),
                      "TALVER_SHARE=" + std::string(TALVER_BUILT_DATA),
                      "XDG_RUNTIME_DIR=" + runtime_.string(),
                      "TALVER_E2E_STICKS=" + (box ? (tmp_.Path() / "sticks").string() : std::string()),
                      "TALVER_E2E_STATE=" + (tmp_.Path() / "state").string(),
                      "TALVER_E2E_TEXTS=" + (tmp_.Path() / "texts").string(), "LIBGL_ALWAYS_SOFTWARE=1",
                      "ASAN_OPTIONS=detect_leaks=0"});
        return pid_;
    }
    // The texts of the windows shown, once the window `caption` is among them.
    WindowTextList WaitTexts(const std::string& caption, std::chrono::milliseconds timeout = 60s) const {
        const auto end = Clock::now() + timeout;
        for (;;) {
            WindowTextList texts = ReadWindowTexts((tmp_.Path() / "texts").string());
            if (HasWindow(texts, caption) || Clock::now() >= end) return texts;
            std::this_thread::sleep_for(25ms);
        }
    }
    // The window's rectangle on the screen.
    QRect ScreenRect(Window w) const {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a)) return {};
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return QRect(x, y, a.width, a.height);
    }
    // A dialog opens centred on the main window, unless it is too large to be centred there and stay
    // on the screen. (Without a window manager Qt places a dialog up to 40 pixels higher, allowing for
    // a title bar it guesses.) Touching a screen edge exempts nothing: an unplaced dialog lands in a
    // corner.
    void ExpectCentred(Window dialog, Window main) const {
        const QRect d = ScreenRect(dialog), m = ScreenRect(main);
        const QRect screen(0, 0, DisplayWidth(display_, 0), DisplayHeight(display_, 0));
        QRect centred(QPoint(0, 0), d.size());
        centred.moveCenter(m.center());
        if (!screen.contains(centred.adjusted(0, -45, 0, 0))) return;
        EXPECT_LE(std::abs(d.center().x() - m.center().x()), 30)
            << "dialog " << d.x() << "," << d.y() << " " << d.width() << "x" << d.height();
        EXPECT_LE(std::abs(d.center().y() - m.center().y()), 45)
            << "dialog " << d.x() << "," << d.y() << " " << d.width() << "x" << d.height();
    }
    // The window `caption` shows no word of the other language; its picture is kept for review.
    void ExpectLanguage(const std::string& caption, Shown shown, Window w, const std::string& picture) const {
        const WindowTextList texts = WaitTexts(caption);
        std::string captions;
        for (const WindowText& entry : texts)
            if (entry.text.empty()) captions += "'" + entry.caption + "' ";
        ASSERT_TRUE(HasWindow(texts, caption)) << caption << " is not among the windows shown: " << captions;
        EXPECT_EQ(shown == Shown::English ? NotEnglish(texts, caption) : ForeignTexts(texts, caption, shown), "")
            << (shown == Shown::English ? "German" : "English") << " in " << caption;
        EXPECT_EQ(CutTexts(texts, caption), "") << "texts cut in " << caption;
        if (w && std::getenv("TALVER_TEST_PICTURES"))
            SavePicture(Grab(display_, w), picture + "-" + std::to_string(++pictures_) + ".png");
    }
    ProgramState State() const { return sim_test::ReadProgramState(tmp_.Path() / "state"); }
    void Xdo(const std::string& args) const {
        const std::string command = "DISPLAY=" + xvfb_.Display() + " xdotool " + args + " >/dev/null 2>&1";
        if (FILE* p = ::popen(command.c_str(), "r")) ::pclose(p);
    }
    // Until the program has taken in the keys sent so far (see sim_test::Settle); before its state
    // shows that it can tell, `fallback`.
    bool Settled(std::chrono::milliseconds fallback) const {
        return sim_test::Settle(xvfb_.Display(), tmp_.Path() / "state", fallback, pid_);
    }
    // Keys to a window: focused first, then each of the space-separated keys once the program has
    // taken in the one before.
    void Key(Window w, const std::string& keys) const {
        Xdo("windowfocus --sync " + std::to_string(w));
        Settled(200ms);
        std::istringstream each(keys);
        std::string k;
        each >> k;
        while (!k.empty()) {
            std::string next;
            each >> next;
            // A menu opened by its Alt key takes the next key only once it shows: a loaded machine
            // may take longer than the pause.
            const bool opensMenu = k.rfind("alt+", 0) == 0 && !next.empty();
            const int popups = opensMenu ? ViewablePopups(display_) : 0;
            Xdo("key " + k);
            Settled(700ms);
            if (opensMenu) Until([&] { return ViewablePopups(display_) > popups; }, 30s);
            k = next;
        }
    }
    // The texts of the windows `caption` once one of them shows `marker` (all of them after the timeout).
    std::string WaitShown(const std::string& caption, const std::string& marker,
                          std::chrono::milliseconds timeout = 60s) const {
        const auto end = Clock::now() + timeout;
        for (;;) {
            std::string all;
            for (const std::string& t : TextsOf(WaitTexts(caption, 0ms), caption))
                all += t + "\n";
            if (all.find(marker) != std::string::npos || Clock::now() >= end) return all;
            std::this_thread::sleep_for(25ms);
        }
    }
    // The topmost viewable window named exactly `name` (a message above the dialog it belongs to).
    Window Topmost(const std::string& name) const { return FindTopmostWindow(display_, name + "$"); }
    Window WaitWindow(const std::string& prefix, std::chrono::milliseconds timeout = 60s) const {
        const auto end = Clock::now() + timeout;
        for (;;) {
            if (Window w = FindWindow(display_, prefix)) return w;
            if (Clock::now() >= end) return 0;
            std::this_thread::sleep_for(25ms);
        }
    }
    bool WaitGone(const std::string& prefix, std::chrono::milliseconds timeout = 60s) const {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (!FindWindow(display_, prefix)) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
    template <class Pred> bool Until(Pred pred, std::chrono::milliseconds timeout = 60s) const {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
    template <class Pred> bool WaitState(Pred pred, std::chrono::milliseconds timeout = 60s) const {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (pred(State())) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
    // The names of the viewable top-level windows.
    std::vector<std::pair<Window, std::string>> Windows() const {
        std::vector<std::pair<Window, std::string>> out;
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
                out.emplace_back(children[i], WindowName(display_, children[i]));
        }
        if (children) XFree(children);
        return out;
    }
    std::string WindowList() const {
        std::string list;
        for (const auto& w : Windows())
            list += "'" + w.second + "' ";
        return list;
    }
    // Answers what the start asks (the software renderer's note, and in case a calibration or
    // channel assignment) until the main window stands.
    Window WaitStarted() {
        const auto end = Clock::now() + 120s;
        while (Clock::now() < end) {
            if (State()["started"] == 1)
                if (Window main = WaitWindow("TALVER Modellflugsimulation", 100ms)) return main;
            for (const auto& [w, name] : Windows()) {
                if (name == "Nullstellung kalibrieren" || name == "TALVER") Key(w, "Return");
                if (name == "Ergebnis der Kalibrierung" || name == "Kanalzuordnung einstellen")
                    Key(w, "Escape");
            }
            std::this_thread::sleep_for(200ms);
        }
        return 0;
    }

    // The neutral calibration from its menu keys: the prompt's OK, then its progress window, checked
    // while it shows `measuring`; the result closed with Escape.
    void CalibrationProgress(Window main, const std::string& keys, const std::string& caption,
                             const std::string& measuring, const std::string& result, Shown shown) {
        SCOPED_TRACE("the calibration's progress");
        Key(main, keys);
        const Window prompt = WaitWindow(caption);
        ASSERT_NE(prompt, 0u) << "no calibration from " << keys;
        Key(prompt, "Return");
        ASSERT_TRUE(Until([&] {
            for (const WindowText& t : ReadWindowTexts((tmp_.Path() / "texts").string()))
                if (t.caption == caption && t.text == measuring) return true;
            return false;
        })) << "no progress window";
        ExpectLanguage(caption, shown, WaitWindow(caption, 1s), "calibration-progress");
        const Window done = WaitWindow(result, 180s);
        ASSERT_NE(done, 0u) << "no result";
        Key(done, "Escape");
        EXPECT_TRUE(WaitGone(result));
    }

    // Each dialog opens from its command and closes with Escape, no flight running.
    void OpenAndCloseEach(Window main) {
        struct Case {
            const char* keys; // to the main window
            const char* caption;
        };
        const Case cases[] = {
            {"F2", "Modellauswahl"},
            {"F3", "Szenerie auswählen"},
            {"F5", "Modellparameter Helicopter"},
            {"F11", "Physikparameter - "},
            {"F6", "Simulationsparameter"},
            {"shift+F3", "Szenerie ändern"},
            {"F7", "Kanalzuordnung einstellen"},
            {"F8", "Kanalanzeige"},
            {"F9", "Flüge auswählen"},
            {"alt+f l", "Kanalzuordnung lesen"},
            {"alt+f s", "Kanalzuordnung speichern"},
            {"alt+f n", "Nullstellung kalibrieren"},
            {"alt+m s", "Modell speichern"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption);
            Key(main, c.keys);
            const Window dialog = WaitWindow(c.caption);
            ASSERT_NE(dialog, 0u) << "did not open from " << c.keys;
            ExpectLanguage(c.caption, Shown::German, dialog, std::string("sim-de-") + c.keys);
            ExpectCentred(dialog, main);
            Key(dialog, "Escape");
            EXPECT_TRUE(WaitGone(c.caption)) << "did not close";
            EXPECT_EQ(State()["running"], 0);
        }
        CalibrationProgress(main, "alt+f n", "Nullstellung kalibrieren", "Kalibrierung läuft ...",
                            "Ergebnis der Kalibrierung", Shown::German);
    }

    // A recorded flight: Ctrl+F9 starts it, the collective full up makes the model climb, Escape stops
    // it and asks for its name. `heights` are the heights the recording holds, `top` the highest.
    void RecordAClimb(Window main, std::vector<float>& heights, float& top) {
        Sticks(true, {1500, 1500, 1500, 2000});
        Key(main, "ctrl+F9");
        ASSERT_TRUE(WaitState([](auto s) { return s["running"] == 1; }))
            << "the recorded flight did not start; windows: " << WindowList();
        EXPECT_TRUE(fs::exists(home_ / "DEMO" / "TMPDEMO")) << "no temporary recording while recording";
        ASSERT_TRUE(WaitState([](auto s) { return s["height"] > 2.5; }, 120s))
            << "the recorded flight did not climb";
        Key(main, "Escape");
        Sticks(true);
        const Window save = WaitWindow("Flug speichern");
        ASSERT_NE(save, 0u);
        ExpectLanguage("Flug speichern", Shown::German, save, "sim-de-save-flight");
        Xdo("windowfocus --sync " + std::to_string(save));
        Xdo("type Testflug");
        Settled(500ms);
        Key(save, "Return");
        ASSERT_TRUE(WaitGone("Flug speichern"));
        const fs::path flight = home_ / "DEMO" / "Testflug.dmo";
        ASSERT_TRUE(fs::exists(flight));
        EXPECT_GT(fs::file_size(flight), 2048u + 10 * 132u);
        EXPECT_FALSE(fs::exists(home_ / "DEMO" / "TMPDEMO"));

        // The heights the recording holds: it starts on the ground, climbs and ends up high.
        {
            std::ifstream in(flight, std::ios::binary);
            std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            auto number = [&](std::size_t at) {
                std::uint32_t v = 0;
                for (int k = 3; k >= 0; --k)
                    v = v << 8 | bytes[at + static_cast<std::size_t>(k)];
                float f;
                std::memcpy(&f, &v, sizeof f);
                return f;
            };
            for (std::size_t at = 2048; at + 132 <= bytes.size(); at += 132)
                heights.push_back(number(at + 11 * 4)); // field 11: the position's y
        }
        ASSERT_GT(heights.size(), 10u);
        top = *std::max_element(heights.begin(), heights.end());
        EXPECT_LT(heights.front(), 1.0f);
        EXPECT_GT(top, 2.5f);
    }

    // Every flight played: the playback control window comes with it. With the collective held fully
    // down, where a live flight stays on the ground, the model climbs as recorded, and at the
    // recording's end it holds its last place under the control window; closing the window ends the
    // flight. The shipped flights are put aside, so
    // this flight is the only one (a list of several goes on from each flight's end to the next).
    void PlayTheRecording(Window main, const std::vector<float>& heights, float top) {
        for (const auto& e : fs::directory_iterator(home_ / "DEMO"))
            if (e.path().filename() != "Testflug.dmo") fs::remove(e.path());
        Sticks(true, {1500, 1500, 1500, 1000});
        Key(main, "alt+r l");
        const Window demo = WaitWindow("Demo");
        ASSERT_NE(demo, 0u) << "no playback control window";
        ExpectLanguage("Demo", Shown::German, demo, "sim-de-demo");
        EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 1; })) << "the playback did not start";
        double highest = -1e9, lowest = 1e9, recorder = 3;
        EXPECT_TRUE(WaitState(
            [&](auto s) {
                if (s["running"] != 1) return false;
                if (s["recorder"] != 3) recorder = s["recorder"];
                highest = std::max(highest, s["height"]);
                lowest = std::min(lowest, s["height"]);
                return s["height"] > top - 0.2;
            },
            120s))
            << "the playback did not climb as recorded: up to " << highest << " m of " << top;
        // Seen in its lower half at least; the program notes the lowest height of the playback from its
        // first moments on, which a test that looks late (a loaded machine, a fast build) has missed.
        lowest = std::min(lowest, State()["playbacklowest"]);
        EXPECT_LT(lowest, (heights.front() + top) / 2)
            << "the playback did not climb from where the recording began";
        EXPECT_EQ(recorder, 3) << "not the playback running";
        // Held: two seconds at the last recorded height, still the playback running.
        auto heldSince = Clock::now();
        bool held = false;
        EXPECT_TRUE(WaitState(
            [&](auto s) {
                const bool there =
                    s["running"] == 1 && s["recorder"] == 3 && std::abs(s["height"] - heights.back()) < 0.05;
                if (there && !held) heldSince = Clock::now();
                held = there;
                return held && Clock::now() - heldSince > 2s;
            },
            120s))
            << "the playback does not hold at the recording's end (" << heights.back() << " m)";
        Key(demo, "Escape");
        EXPECT_TRUE(WaitGone("Demo"));
        EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 0; })) << "the playback did not stop";
        Sticks(true);
    }

    // Steps of the English journey: each dialog opened from the English menu and closed again.
    // Dialogs it does not open, and why:
    // - the language choice (186): asked only at a start with no language saved and none of the
    //   user's; the journey switches from the menu. Its texts come from the pack the source scan checks.
    // - the calibration under way (136) and its result (135): only a never-calibrated transmitter's
    //   start, or the neutral calibration's OK, shows them; the German journey's flight dialogs
    //   (FlightJourneys.AFlightGoesOnAfterEveryDialog) confirm the calibration.
    // - the model parameters of an aeroplane: the helicopter's dialog with the aeroplane's title id;
    //   the journey flies the helicopter.
    // - the torque training: the hover training's dialog with another id and phase count.
    // - the flight's information (210): opened from the flight list's edit command on a flight whose
    //   header may be edited; the shipped flights' may not.
    // - the tile cutting (the scenery's "TALVER" progress dialog): only the first start in a panorama
    //   cuts tiles; Journeys.TheFirstStartInThePanoramaShowsEachStepOfCuttingItsTiles watches
    //   it in German.
    // - the interface search: stands a moment while a start searches; the English start without the
    //   box checks the interface error that follows it.
    // - the request to switch the transmitter on (177): a flight started with the transmitter off;
    //   the journey's transmitter is on.
    void EveryDialogInEnglish(Window main) {
        struct Case {
            const char* keys;    // to the main window
            const char* caption; // of the dialog, which Escape closes
        };
        const Case cases[] = {
            {"F2", "Select model"},
            {"F3", "Select scenery"},
            {"F5", "Helicopter model parameters"},
            {"F11", "Physics parameters - "},
            {"F6", "Simulation parameters"},
            {"shift+F3", "Scenery options"},
            {"F7", "Channel assignment"},
            {"F8", "Channel monitor"},
            {"F9", "Select flights"},
            {"alt+t n", "Calibrate neutral position"},
            {"alt+t s", "Save channel assignment"},
            {"alt+m v", "Save model"},
            {"alt+f o", "Open simulation"},
            {"alt+f Down Down Return", "Choose graphics card"},
            {"alt+f Down Down Down Return", "Choose graphics driver"},
            {"alt+i v", "Hover training"},
            {"alt+question a", "About TALVER"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption);
            Key(main, c.keys);
            const Window dialog = WaitWindow(c.caption);
            ASSERT_NE(dialog, 0u) << "did not open from " << c.keys << "; windows: " << WindowList();
            ExpectLanguage(c.caption, Shown::English, dialog, std::string("sim-en-") + c.caption);
            Key(dialog, "Escape");
            EXPECT_TRUE(WaitGone(c.caption)) << "did not close";
        }
        CalibrationProgress(main, "alt+t n", "Calibrate neutral position", "Calibrating ...",
                            "Calibration result", Shown::English);
    }
    void FileQuestionsInEnglish(Window main) {
        // The file dialog's questions: a file that is not there, and one that is.
        Key(main, "alt+t l");
        Window files = WaitWindow("Load channel assignment");
        ASSERT_NE(files, 0u);
        ExpectLanguage("Load channel assignment", Shown::English, files, "sim-en-open-file");
        Xdo("windowfocus --sync " + std::to_string(files));
        Xdo("type --delay 30 missing.fnc");
        Key(files, "Return");
        std::string all = WaitShown("Load channel assignment", "File not found");
        EXPECT_NE(all.find("File not found"), std::string::npos) << all;
        EXPECT_EQ(NotEnglish(WaitTexts("Load channel assignment"), "Load channel assignment"), "");
        Key(Topmost("Load channel assignment"), "Return"); // the message
        EXPECT_TRUE(Until([&] {
            return WaitShown("Load channel assignment", "File not found", 0ms).find("File not found") ==
                   std::string::npos;
        })) << "the message did not close";
        Key(files, "Escape");
        EXPECT_TRUE(WaitGone("Load channel assignment"));

        Key(main, "alt+t s");
        files = WaitWindow("Save channel assignment");
        ASSERT_NE(files, 0u);
        Xdo("windowfocus --sync " + std::to_string(files));
        Xdo("type --delay 30 TALVER.INI");
        Key(files, "Return");
        all = WaitShown("Save channel assignment", "already exists");
        EXPECT_NE(all.find("already exists"), std::string::npos) << all;
        EXPECT_EQ(NotEnglish(WaitTexts("Save channel assignment"), "Save channel assignment"), "");
        Key(Topmost("Save channel assignment"), "Escape"); // No: the dialog comes back
        EXPECT_TRUE(Until([&] {
            return WaitShown("Save channel assignment", "already exists", 0ms).find("already exists") ==
                   std::string::npos;
        })) << "the question did not close";
        Key(files, "Escape");
        EXPECT_TRUE(WaitGone("Save channel assignment"));
    }
    void RecordedFlightInEnglish(Window main) {
        // A recorded flight named and played; while it runs, the status bar shows the frame rate uncut.
        Key(main, "ctrl+F9");
        ASSERT_TRUE(WaitState([](auto s) { return s["running"] == 1; }))
            << "the recorded flight did not start; windows: " << WindowList();
        auto showsRate = [&] {
            for (const std::string& t : TextsOf(WaitTexts("TALVER model"), "TALVER model"))
                if (t.find("fps") != std::string::npos) return true;
            return false;
        };
        const auto rate = Clock::now() + 30s;
        while (Clock::now() < rate && !showsRate())
            std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(showsRate()) << "no frame rate in the status bar";
        ExpectLanguage("TALVER model flight simulator", Shown::English, main, "sim-en-flying");
        Key(main, "Escape");
        const Window save = WaitWindow("Save flight");
        ASSERT_NE(save, 0u);
        ExpectLanguage("Save flight", Shown::English, save, "sim-en-save-flight");
        Xdo("windowfocus --sync " + std::to_string(save));
        Xdo("type --delay 30 Testflight");
        Key(save, "Return");
        ASSERT_TRUE(WaitGone("Save flight"));
        Key(main, "F9"); // the flight listed, its columns not cut
        const Window list = WaitWindow("Select flights");
        ASSERT_NE(list, 0u);
        ExpectLanguage("Select flights", Shown::English, list, "sim-en-flight-list");
        Key(list, "Escape");
        ASSERT_TRUE(WaitGone("Select flights"));
        Key(main, "alt+r l");
        const Window demo = WaitWindow("Demo");
        ASSERT_NE(demo, 0u) << "no playback control window";
        ExpectLanguage("Demo", Shown::English, demo, "sim-en-demo");
        Key(demo, "Escape");
        EXPECT_TRUE(WaitGone("Demo"));
        EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 0; }));
    }
    void ExitInEnglishKeepsTheChoice(Window main, pid_t pid) {
        // "File > Exit" with the transmitter on: the request to switch it off, which closes by itself.
        Key(main, "alt+f x");
        const Window off = WaitWindow("TALVER$");
        ASSERT_NE(off, 0u);
        ExpectLanguage("TALVER$", Shown::English, off, "sim-en-transmitter-off");
        Sticks(false);
        int status = 0;
        ASSERT_TRUE(WaitExit(pid, status, 30)) << "the simulator did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_NE(ReadText(home_ / "TALVER.INI").find("Sprache=english"), std::string::npos);
    }
    // The messages of a start without the box answered until the main window is there.
    void WaitEnglishStart(Window& main) {
        const auto end = Clock::now() + 120s;
        main = 0;
        while (!main && Clock::now() < end) {
            for (const auto& [w, name] : Windows()) {
                if (name != "TALVER") continue;
                const WindowTextList shown = WaitTexts("TALVER$");
                ExpectLanguage("TALVER$", Shown::English, w, "sim-en-start-message");
                std::string words;
                for (const std::string& t : TextsOf(shown, "TALVER$"))
                    words += t + "\n";
                // The interface error offers Retry: cancel it; the renderer's note is confirmed.
                Key(w, words.find("Retry") != std::string::npos ? "Escape" : "Return");
            }
            if (State()["started"] == 1) main = WaitWindow("TALVER model flight simulator", 100ms);
            std::this_thread::sleep_for(200ms);
        }
    }
    void BackToGerman(Window main, pid_t pid) {
        // "Language" > "deutsch": German again, the sheets' buttons included.
        Key(main, "alt+e Return");
        main = WaitWindow("TALVER Modellflugsimulation");
        ASSERT_NE(main, 0u) << "no German title; windows: " << WindowList();
        ExpectLanguage("TALVER Modellflugsimulation", Shown::German, main, "sim-de-main-again");
        Key(main, "F6");
        const Window sheet = WaitWindow("Simulationsparameter");
        ASSERT_NE(sheet, 0u);
        ExpectLanguage("Simulationsparameter", Shown::German, sheet, "sim-de-sheet-again");
        Key(sheet, "Escape");
        ASSERT_TRUE(WaitGone("Simulationsparameter"));
        int status = 0;
        bool ended = false;
        for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
            Key(main, "alt+d b");
            ended = WaitExit(pid, status, 10);
        }
        std::string shown;
        for (const WindowText& t : ReadWindowTexts((tmp_.Path() / "texts").string()))
            shown += t.caption + ": " + t.text + "\n";
        ASSERT_TRUE(ended) << "the simulator did not end; windows: " << WindowList() << "\n" << shown;
        EXPECT_NE(ReadText(home_ / "TALVER.INI").find("Sprache=deutsch"), std::string::npos);
    }

    testing_support::TempDir tmp_;
    fs::path home_ = tmp_.Path() / "home", runtime_ = tmp_.Path() / "run";
    Xvfb xvfb_;
    Display* display_ = nullptr;
    pid_t pid_ = -1; // the program started last
    mutable int pictures_ = 0;
};

TEST_F(SimulatorDialogs, EachOpensFromItsCommandAndCloses) {
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ProcessGuard guard{pid};
    const Window main = WaitStarted();
    ASSERT_NE(main, 0u) << "the simulator did not start; windows: " << WindowList();
    ExpectLanguage("TALVER Modellflugsimulation", Shown::German, main, "sim-de-main");

    ASSERT_NO_FATAL_FAILURE(OpenAndCloseEach(main));

    std::vector<float> heights;
    float top = 0;
    ASSERT_NO_FATAL_FAILURE(RecordAClimb(main, heights, top));

    ASSERT_NO_FATAL_FAILURE(PlayTheRecording(main, heights, top));

    // "Datei > Beenden"; the transmitter off first, so the close does not wait for it.
    Sticks(false);
    int status = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        Key(main, "alt+d b");
        ended = WaitExit(pid, status, 10);
    }
    ASSERT_TRUE(ended) << "the simulator did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// English from the language menu: every dialog and message in English, the choice kept for the next
// start, and German again from the menu.
TEST_F(SimulatorDialogs, EnglishFromTheMenuEverywhereKeptAndSwitchedBack) {
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ProcessGuard guard{pid};
    Window main = WaitStarted();
    ASSERT_NE(main, 0u) << "the simulator did not start; windows: " << WindowList();

    // "Sprache" > "english" (the second pack, below "deutsch").
    Key(main, "alt+e Down Return");
    main = WaitWindow("TALVER model flight simulator");
    ASSERT_NE(main, 0u) << "no English title; windows: " << WindowList();
    ExpectLanguage("TALVER model flight simulator", Shown::English, main, "sim-en-main");

    ASSERT_NO_FATAL_FAILURE(EveryDialogInEnglish(main));
    ASSERT_NO_FATAL_FAILURE(FileQuestionsInEnglish(main));
    ASSERT_NO_FATAL_FAILURE(RecordedFlightInEnglish(main));
    ASSERT_NO_FATAL_FAILURE(ExitInEnglishKeepsTheChoice(main, pid));

    // The next start, without the box, speaks English from the start: the interface error first.
    fs::remove(tmp_.Path() / "state");
    fs::remove(tmp_.Path() / "texts");
    pid = Start(false);
    ASSERT_GT(pid, 0);
    ProcessGuard again{pid};
    ASSERT_NO_FATAL_FAILURE(WaitEnglishStart(main));
    ASSERT_NE(main, 0u) << "the second start is not in English; windows: " << WindowList();

    ASSERT_NO_FATAL_FAILURE(BackToGerman(main, pid));
}

} // namespace
