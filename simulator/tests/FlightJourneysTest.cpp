// Journeys of a pilot through the real program, on an X server of the test's own with the fake box:
// a model changed on disk shows in the still picture while the program idles quietly; the start lists
// offer the world's and the panorama's start places and a flight starts where one was chosen; the
// walk-about view walks; a flight goes on after every dialog that stopped it.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

using State = ProgramState;

const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
// The aeroplane's throttle (channel 4, 2 ms: idle) closed, everything else centred: it stands on
// the runway.
const std::vector<int> kThrottleClosed = {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500};

// CPU seconds each thread of the process has used: the scheduler's exact count where the kernel keeps
// it (the tick-sampled figures of /proc/<pid>/stat overcharge a thread that wakes often on a busy
// machine), else the process's user and system time as one entry.
std::map<std::string, double> ThreadCpu(pid_t pid) {
    std::map<std::string, double> threads;
    std::error_code ec;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(t.path() / "schedstat");
        double ns = 0;
        if (in >> ns) threads[t.path().filename().string()] = ns / 1e9;
    }
    if (!threads.empty()) return threads;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return threads;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n == 14 || n == 15) ticks += std::stod(field);
    threads["process"] = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    return threads;
}

// CPU seconds used between two looks; a thread that came meanwhile counts whole.
double CpuBetween(const std::map<std::string, double>& before, const std::map<std::string, double>& after) {
    double used = 0;
    for (const auto& [thread, seconds] : after) {
        const auto b = before.find(thread);
        used += b == before.end() ? seconds : std::max(0.0, seconds - b->second);
    }
    return used;
}

// Pixels of the helicopter's red body colour.
int RedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 120 && qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p);
        }
    return n;
}

struct Band {
    double r = 0, g = 0, b = 0;
};
// The mean colour of rows y0 to y1.
Band Mean(const QImage& image, int y0, int y1) {
    Band m;
    long n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = 0; x < image.width(); ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            m.r += qRed(p), m.g += qGreen(p), m.b += qBlue(p);
        }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}

namespace {
struct DialogCase {
    const char* keys;    // to the main window
    const char* caption; // of the dialog
    const char* name;    // typed into a file dialog before OK
};
} // namespace

class FlightJourneys : public SimProgramFixture {
  protected:
    void TearDown() override {
        if (const char* keep = std::getenv("TALVER_TEST_PICTURES")) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            for (const auto& e : fs::directory_iterator(dir_, ec))
                if (e.path().extension() == ".png")
                    fs::copy_file(e.path(), fs::path(keep) / e.path().filename(),
                                  fs::copy_options::overwrite_existing, ec);
        }
        if (pid_ > 0) WaitExitCode(pid_, 0);
    }
    void Sticks(const std::vector<int>& us) { WriteSticks(dir_ / "sticks", true, us); }
    QImage View(const std::string& name) {
        const std::string view = x_.WaitWindow("^TalverView$", 30s);
        QImage frame = view.empty() ? QImage() : x_.Grab(view);
        if (!frame.isNull()) frame.save(QString::fromStdString((dir_ / (name + ".png")).string()));
        return frame;
    }
    // The helicopter's red colour changed to blue on disk, as the editor's export writes it.
    void RecolourModel() {
        const fs::path model = home_ / "HELI" / "TRAINER.MOD";
        std::string text = ReadFile(model);
        const std::size_t at = text.find("RGBAM 2,56,8,6,");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 15, "RGBAM 2,6,8,56,");
        const auto before = fs::last_write_time(model);
        std::ofstream(model.string() + ".tmp", std::ios::binary) << text;
        fs::rename(model.string() + ".tmp", model);
        fs::last_write_time(model, before + 5s); // a later second, however fast this runs
    }
    // A model changed on disk while the program idles is read again, and the still picture shows
    // its new colour.
    void ReloadsTheChangedModel(const std::string& picture) {
        // The camera looks at the model: the middle of the picture holds it (and not the red windsock).
        const auto middle = [](const QImage& i) {
            return i.copy(i.width() / 3, i.height() / 3, i.width() / 3, i.height() / 3);
        };
        // The still picture stands once its red helicopter does (a loaded machine draws late). At the
        // grass runway's end, 45 m away, the helicopter is a small shape.
        int red = 0;
        for (int i = 0; i < 120 && red <= 8; ++i) {
            std::this_thread::sleep_for(250ms);
            red = RedPixels(middle(View(picture + "_before")));
        }
        ASSERT_GT(red, 8) << "the red helicopter is not in the still picture";
        const double reads = Now()["modelreads"];
        ASSERT_FALSE(std::isnan(reads)) << "the program writes no count of model reads";
        RecolourModel();
        const auto changed = std::chrono::steady_clock::now();
        // The wait is generous for a loaded machine; the time it took is shown (the watch looks
        // every 250 ms and reads a file that has stood still for half a second).
        const bool read = Wait([&](State s) { return s["modelreads"] > reads; }, 60s);
        EXPECT_TRUE(read) << "the model was not read again";
        if (read)
            std::cout << "[ reload   ] the changed model was read after "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - changed)
                             .count()
                      << " ms\n";
        bool shown = false;
        for (int i = 0; i < 120 && !shown; ++i) {
            std::this_thread::sleep_for(250ms);
            shown = RedPixels(middle(View(picture + "_after"))) < red / 4;
        }
        EXPECT_TRUE(shown) << "the changed colour did not show (" << red << " red pixels before)";
    }
    // The still picture shows the new colour; then ten seconds of idling cost little CPU.
    void ReloadsAndIdlesQuietly(const std::string& picture) {
        ASSERT_NO_FATAL_FAILURE(ReloadsTheChangedModel(picture));
        std::this_thread::sleep_for(1s);
        const auto cpu0 = ThreadCpu(pid_);
        std::this_thread::sleep_for(10s);
        const double cpu = CpuBetween(cpu0, ThreadCpu(pid_));
        std::cout << "[ idle     ] " << cpu << " CPU seconds in 10 s\n";
        // A busy idle loop costs 7 s and more here; the sanitizer build's timers cost some tenths,
        // more on a loaded machine.
        EXPECT_LT(cpu, 1.5) << "idling with nothing changed keeps a core busy";
    }
    // A start list of the dialog `caption`: another entry chosen by key moves the model there at once;
    // then `confirm` closes the dialog and a flight (started by `start`) begins where the model stood.
    void ChooseStartAndFly(const std::string& caption, int list, const std::string& key,
                           const std::string& confirm, const std::string& start) {
        const double x0 = Now()["modelx"], z0 = Now()["modelz"];
        ASSERT_TRUE(FocusOn(list)) << "the start list cannot be reached";
        Keys(key);
        ASSERT_TRUE(Wait([&](State s) { return std::hypot(s["modelx"] - x0, s["modelz"] - z0) > 3; }, 60s))
            << "the model did not move to the chosen start place";
        const double x1 = Now()["modelx"], z1 = Now()["modelz"];
        Keys(confirm);
        ASSERT_TRUE(WaitGone(caption));
        if (!start.empty()) KeysTo(main_, start);
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        EXPECT_LT(std::hypot(Now()["modelx"] - x1, Now()["modelz"] - z1), 2.0)
            << "the flight started elsewhere";
    }
    // After a failed step: the dialogs in front closed, the flight stopped.
    void Recover() {
        const std::string dialogs = "^(Simulationsparameter|Schwebeflugtraining)$";
        for (int i = 0; i < 6; ++i) {
            const std::string dialog = x_.WaitWindow(dialogs, 500ms);
            if (!dialog.empty()) {
                KeysTo(dialog, "Escape");
                // Until it is gone (another may take its place).
                const auto end = std::chrono::steady_clock::now() + 10s;
                while (x_.WaitWindow(dialogs, 0ms) == dialog && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(100ms);
            } else if (Now()["running"] == 1) {
                const bool training = Now()["training"] == 1;
                KeysTo(main_, "Escape");
                WaitValue("running", 0, 10s);
                if (training) x_.WaitWindow(dialogs, 30s); // the training's dialog comes back
            } else {
                return;
            }
        }
    }
    int Close() { return CloseByMenu(x_, pid_, main_, dir_ / "sticks"); }


    // The steps of the journey through every dialog of a running flight.
    // The aeroplane with its four functions on channels 1 to 4; a centre of gravity over the main
    // wheels, so the landing gear page lists it, also after the model selection has read the
    // parameter file; the same assignment as a file whose elevator's reverse byte is 2.
    void PrepareAeroplane() {
        WriteIni(
            "[Allgemein]\r\nParameterfile=FLUGZEUG\\TRAINER.PAR\r\n[Kanalzuordnung]\r\nFunktion_06=0,0\r\n"
            "Funktion_07=1,0\r\nFunktion_08=2,0\r\nFunktion_09=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n"
            "[Szenerie]\r\nPano=\r\n[Physikparameter]\r\nINFO=1,6,11,87,97\r\n"
            "CG_FW_Y=0.05,0.05\r\nCG_FW_Z=0.02,0.02\r\n");
        std::string par = ReadFile(fs::path(TALVER_BUILT_DATA) / "FLUGZEUG" / "TRAINER.PAR");
        for (const auto& [key, value] : {std::pair{"CG_FW_Y=", "0.05"}, std::pair{"CG_FW_Z=", "0.02"}}) {
            const std::size_t at = par.find(key);
            ASSERT_NE(at, std::string::npos);
            par.replace(at + std::strlen(key), par.find_first_of("\r\n", at) - at - std::strlen(key), value);
        }
        fs::create_directories(home_ / "FLUGZEUG");
        std::ofstream(home_ / "FLUGZEUG" / "TRAINER.PAR", std::ios::binary) << par;
        std::string fnc(48, '\0');
        for (int f = 0; f < 12; ++f)
            fnc[4 * f + 2] = static_cast<char>(f >= 6 && f <= 9 ? f - 6 : 255);
        fnc[4 * 7 + 3] = 2;
        std::ofstream(home_ / "Reversed.FNC", std::ios::binary) << fnc;
    }

    // One dialog opened from a running flight and closed with OK or Cancel: the flight goes on.
    // `reads` keeps the model reads before the landing gear page's OK.
    void OpenAndClose(const DialogCase& c, bool ok, int& reads) {
        SCOPED_TRACE(std::string(c.caption) + (ok ? " OK" : " Cancel"));
        if (Now()["running"] != 1) { // an earlier case failed: go on from a running flight
            KeysTo(main_, "F4");
            ASSERT_TRUE(WaitValue("running", 1));
        }
        const bool calibration = std::string(c.keys) == "alt+f n";
        // The neutral calibration measures the sticks as they stand: all centred for it.
        if (calibration && ok) Sticks(kCentred);
        KeysTo(main_, c.keys);
        const std::string dialog = Front(c.caption);
        ASSERT_FALSE(dialog.empty()) << "did not open from " << c.keys;
        // The state file follows within a poll.
        EXPECT_TRUE(WaitValue("running", 0, 10s)) << "the flight goes on behind the dialog";
        const bool f6 = std::string(c.keys) == "F6", f11 = std::string(c.keys) == "F11";
        if ((f6 || f11) && !ok) {
            // Opens on the page last shown: the default first (the other page for F6, the first
            // for F11), later the page the OK below left.
            EXPECT_TRUE(WaitValue("sheetpage", f6 ? 2 : 0, 60s)) << "opened on page " << Now()["sheetpage"];
        }
        if (f6 && !ok) {
            // Select all and type: the key is dropped, every line stays.
            ASSERT_TRUE(FocusOn(1121));
            const double lines = Now()["editlines"];
            Keys("ctrl+a 5");
            EXPECT_EQ(lines, Now()["editlines"]) << "typing over all lines took them away";
        }
        if (!ok) {
            Keys("Escape");
        } else if (c.name) {
            Type(c.name);
            Keys("Return");
        } else if (f6) {
            ASSERT_TRUE(SheetPage(1));
            Keys("Return");
        } else if (f11) {
            // The landing gear page: a new centre of gravity over the main wheels reads the model
            // again.
            ASSERT_TRUE(SheetPage(5));
            ASSERT_TRUE(FocusOn(1121));
            EXPECT_EQ(16, Now()["editlines"]) << "the centre-of-gravity lines are not listed";
            reads = static_cast<int>(Now()["modelreads"]);
            for (int i = 0; i < 14; ++i) // to CG_FW_Z
                Keys("Down");
            Type("0.123");
            Keys("Return");
        } else {
            Keys("Return");
            if (calibration) {
                const std::string result = x_.WaitWindow("^Ergebnis der Kalibrierung$", 60s);
                ASSERT_FALSE(result.empty());
                KeysTo(result, "Return");
            }
        }
        EXPECT_TRUE(WaitValue("running", 1, 30s)) << "the flight was not resumed";
        if (f11 && ok) {
            EXPECT_GT(Now()["modelreads"], reads) << "the model was not read again";
        }
        if (calibration && ok) Sticks(kThrottleClosed);
    }

    // F6 and F11 reopen on the page the OK left.
    void ReopenOnTheLastPage() {
        for (const auto& [keys, caption, page] :
             {std::tuple{"F6", "^Simulationsparameter$", 1}, std::tuple{"F11", "^Physikparameter - ", 5}}) {
            SCOPED_TRACE(keys);
            KeysTo(main_, keys);
            ASSERT_FALSE(Front(caption, 30s).empty());
            EXPECT_TRUE(WaitValue("sheetpage", page, 60s)) << "opened on page " << Now()["sheetpage"];
            Keys("Escape");
            EXPECT_TRUE(WaitValue("running", 1, 30s));
        }
    }

    // A model without landing gear (thrown at the start) chosen in the model selection: the notice.
    void ThrownModelShowsItsNotice() {
        const fs::path model = home_ / "FLUGZEUG" / "TRAINER.MOD";
        std::string text = ReadFile(model);
        const std::size_t eol = text.find('\n');
        ASSERT_NE(eol, std::string::npos);
        text.insert(eol + 1, text.compare(eol - 1, 1, "\r") == 0 ? "WURFSTART\r\n" : "WURFSTART\n");
        const int reads = static_cast<int>(Now()["modelreads"]);
        const auto before = fs::last_write_time(model);
        std::ofstream(model, std::ios::binary) << text;
        fs::last_write_time(model, before + 5s);
        EXPECT_TRUE(Wait([&](State s) { return s["modelreads"] > reads; }, 30s))
            << "the changed model was not read";
        KeysTo(main_, "F2");
        ASSERT_FALSE(Front("^Modellauswahl", 30s).empty());
        Keys("Return");
        const std::string notice = x_.WaitWindow("^TALVER$", 30s);
        ASSERT_FALSE(notice.empty()) << "no notice of the missing landing gear";
        const QImage box = x_.Grab(notice);
        if (!box.isNull()) box.save(QString::fromStdString((dir_ / "no_gear_notice.png").string()));
        KeysTo(notice, "Return");
    }
};

const char* const kCalibrated =
    "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
    "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n";

TEST_F(FlightJourneys, TheWorldOffersItsStartPlacesWalksAboutAndReloadsItsModel) {
    WriteIni(std::string(kCalibrated) +
             "[Szenerie]\r\nPano=\r\n[Simulationsparameter]\r\nW_PROMENADE=30\r\n");
    ASSERT_FALSE(Start().empty()) << Output();

    // The simulation sheet lists the world's start places; another choice moves the model at once,
    // and the flight starts there.
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$", 30s).empty());
    ASSERT_TRUE(SheetPage(2));
    EXPECT_EQ(4, Now()["combo1162"]) << "grass and asphalt runway, in front of the pilot, helipad";
    EXPECT_EQ(Now()["combo1162"], Now()["combo1163"]);
    EXPECT_NO_FATAL_FAILURE(ChooseStartAndFly("^Simulationsparameter$", 1162, "Up", "Return", "F4"));
    Recover();

    // Simulation > Promenade with 30 degrees a second: the pilot walks around the model.
    KeysTo(main_, "alt+i p");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    const double cx = Now()["camx"], cz = Now()["camz"];
    EXPECT_TRUE(Wait([&](State s) { return std::hypot(s["camx"] - cx, s["camz"] - cz) > 1.0; }, 60s))
        << "the camera stood still";
    View("world_promenade");
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));

    ReloadsAndIdlesQuietly("world_reload");
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

TEST_F(FlightJourneys, AModelChangedWhileIdlingBeforeAnyFlightShowsItsNewColour) {
    // The user's case: start, idle, change the model in the editor; no flight has read it since.
    WriteIni(std::string(kCalibrated) + "[Szenerie]\r\nPano=\r\n");
    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_EQ(0, Now()["flights"]);
    ReloadsTheChangedModel("idle_reload");
    EXPECT_EQ(0, Now()["flights"]) << "the reload was seen only after a flight";
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

TEST_F(FlightJourneys, AModelFileThatGoesMissingAndComesBackIsReadAgain) {
    WriteIni(std::string(kCalibrated) + "[Szenerie]\r\nPano=\r\n");
    ASSERT_FALSE(Start().empty()) << Output();
    const fs::path model = home_ / "HELI" / "TRAINER.MOD", away = dir_ / "TRAINER.MOD";
    ASSERT_TRUE(fs::exists(model));
    const auto time = fs::last_write_time(model);
    fs::rename(model, away);
    // The watch says the model is gone.
    const std::string box = Front("^TALVER$", 60s);
    ASSERT_FALSE(box.empty()) << "the missing model was not reported";
    KeysTo(box, "Return");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    const double reads = Now()["modelreads"];
    ASSERT_FALSE(std::isnan(reads));
    // Back, as an editor's export writes it: a later time.
    fs::rename(away, model);
    fs::last_write_time(model, time + 5s);
    EXPECT_TRUE(Wait([&](State s) { return s["modelreads"] > reads; }, 60s)) << "the model was not read again";
    EXPECT_TRUE(x_.WaitWindow("^TALVER$", 0ms).empty()) << "still reported missing";
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

TEST_F(FlightJourneys, AFlightGoesOnAfterEveryDialog) {
    // The aeroplane, throttle closed: it stands on the runway through all the dialogs.
    ASSERT_NO_FATAL_FAILURE(PrepareAeroplane());
    Sticks(kThrottleClosed);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();

    const DialogCase cases[] = {
        {"F2", "^Modellauswahl", nullptr},
        {"F5", "^Modellparameter", nullptr},
        {"F11", "^Physikparameter - ", nullptr},
        {"F6", "^Simulationsparameter$", nullptr},
        {"shift+F3", "^Szenerie ändern", nullptr},
        {"F7", "^Kanalzuordnung einstellen$", nullptr},
        {"alt+f s", "^Kanalzuordnung speichern$", "Saved.FNC"},
        {"alt+f l", "^Kanalzuordnung lesen$", "Reversed.FNC"},
        {"alt+m s", "^Modell speichern$", "Probe.PAR"},
        {"alt+f n", "^Nullstellung kalibrieren$", nullptr},
    };
    int reads = 0;
    for (const DialogCase& c : cases)
        for (bool ok : {false, true})
            ASSERT_NO_FATAL_FAILURE(OpenAndClose(c, ok, reads));
    ASSERT_NO_FATAL_FAILURE(ReopenOnTheLastPage());
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    const std::string ini = ReadFile(home_ / "TALVER.INI");
    EXPECT_NE(std::string::npos, ini.find("Funktion_07=1,1")) << "the reverse byte 2 was not taken as reversed";
    EXPECT_TRUE(fs::exists(home_ / "FLUGZEUG" / "Probe.PAR"));

    ASSERT_NO_FATAL_FAILURE(ThrownModelShowsItsNotice());
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

TEST_F(FlightJourneys, ThePanoramaKeepsItsPhotoInViewOffersItsStartPlacesAndReloadsItsModel) {
    WriteIni(kCalibrated); // the shipped panorama is the default scenery
    ASSERT_FALSE(Start(true).empty()) << Output();
    ASSERT_EQ(1, Now()["panorama"]) << "not in the panorama";
    std::this_thread::sleep_for(1s);

    // Dragging the view far down stops where the view's lower edge meets the photo's, 45 degrees
    // below the horizon (the shipped photo reaches 135 degrees down from the zenith).
    const std::string view = x_.WaitWindow("^TalverView$", 30s);
    ASSERT_FALSE(view.empty());
    const int w = static_cast<int>(Now()["viewwidth"]), h = static_cast<int>(Now()["viewheight"]);
    x_.Xdo("mousemove --window " + view + " " + std::to_string(w / 2) + " " + std::to_string(h / 4) +
           " mousedown 1");
    for (int i = 0; i < 10; ++i) {
        x_.Xdo("mousemove_relative 0 60");
        std::this_thread::sleep_for(150ms);
    }
    x_.Xdo("mouseup 1");
    EXPECT_TRUE(Wait([](State s) { return s["pitch"] < -20; }, 60s)) << "the drag did not turn the view down";
    View("pano_looking_down");
    EXPECT_GE(Now()["pitch"] - Now()["vfov"] / 2, -45.5)
        << "the view went below the photo: pitch " << Now()["pitch"] << ", vertical field " << Now()["vfov"];

    // The hover training offers the scenery's start places; training starts at the one chosen, and
    // its dialog comes again when the flight ends.
    KeysTo(main_, "alt+i w");
    ASSERT_FALSE(Front("^Schwebeflugtraining$", 30s).empty());
    EXPECT_EQ(7, Now()["combo1197"]) << "four runway ends, in front of the pilot, helipad, table";
    EXPECT_NO_FATAL_FAILURE(ChooseStartAndFly("^Schwebeflugtraining$", 1197, "Down", "Return", ""));
    if (Now()["running"] == 1) {
        KeysTo(main_, "Escape");
        EXPECT_FALSE(x_.WaitWindow("^Schwebeflugtraining$", 30s).empty()) << "the training did not go on";
    }
    Recover();

    // The simulation sheet lists them too (and the runway into the wind); the flight starts at the
    // one chosen.
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$", 30s).empty());
    ASSERT_TRUE(SheetPage(2));
    EXPECT_EQ(8, Now()["combo1162"])
        << "four runway ends, in front of the pilot, helipad, table, into the wind";
    EXPECT_EQ(1, Now()["combo1162enabled"]);
    EXPECT_NO_FATAL_FAILURE(ChooseStartAndFly("^Simulationsparameter$", 1162, "Up", "Return", "F4"));
    Recover();

    // A saved simulation without the tile count: the panorama comes back with the count chosen as at
    // start, and a flight flies in front of its photo.
    std::ofstream(home_ / "Ohne.SIM", std::ios::binary)
        << "[Szenerie]\r\nPano=UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp\r\n";
    KeysTo(main_, "alt+d Return"); // "Simulation öffnen ...", the menu's first item
    ASSERT_FALSE(Front("^Simulation lesen$", 30s).empty());
    Type("Ohne.SIM");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulation lesen$"));
    EXPECT_TRUE(Wait([](State s) { return s["panores"] > 0; }, 60s)) << "no tile count";
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    // The photo's tiles come back with the first frames; a loaded machine draws them late.
    Band field;
    bool photo = false;
    for (int i = 0; i < 60 && !photo; ++i) {
        std::this_thread::sleep_for(500ms);
        const QImage flight = View("pano_sim_opened");
        if (flight.isNull()) continue;
        field = Mean(flight, flight.height() * 4 / 5, flight.height());
        photo = field.g > field.b + 20 && field.g > field.r + 20;
    }
    EXPECT_TRUE(photo) << "no photo behind the flight: " << field.r << ", " << field.g << ", " << field.b;
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));

    ReloadsAndIdlesQuietly("pano_reload");
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

} // namespace
