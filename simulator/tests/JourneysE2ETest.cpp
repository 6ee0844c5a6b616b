// The simulator as a pilot meets it, on an X server of the test's own with the fake transmitter box:
// the engine sound a flight makes (OpenAL Soft's wave-file backend writes what the program plays), the
// screen saver held off on a private session bus, the traffic circuits on the space key, the desktop's
// openers for web links and the help, the shipped demonstration flights, one instance per display and
// working folder, and the tile-cutting dialog of a first start in the panorama.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"
#include "simulator/tests/WaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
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

// The strongest frequency between 20 Hz and 5 kHz: power spectra of Hann-windowed blocks, summed.
double MainFrequency(const std::vector<float>& x, int rate) {
    constexpr std::size_t n = 8192;
    std::vector<double> power(n / 2);
    for (std::size_t start = 0; start + n <= x.size(); start += n / 2) {
        std::vector<std::complex<double>> a(n);
        for (std::size_t i = 0; i < n; ++i)
            a[i] = x[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1)));
        for (std::size_t i = 1, j = 0; i < n; ++i) { // iterative radix-2 FFT
            std::size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j) std::swap(a[i], a[j]);
        }
        for (std::size_t len = 2; len <= n; len <<= 1) {
            const std::complex<double> w = std::polar(1.0, -2 * M_PI / len);
            for (std::size_t i = 0; i < n; i += len) {
                std::complex<double> wk = 1;
                for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                    const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                }
            }
        }
        for (std::size_t k = 0; k < n / 2; ++k)
            power[k] += std::norm(a[k]);
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double f = static_cast<double>(k) * rate / n;
        if (f >= 20 && f <= 5000 && (best == 0 || power[k] > power[best])) best = k;
    }
    return static_cast<double>(best) * rate / n;
}

std::vector<std::string> Split(const std::string& words) {
    std::vector<std::string> out;
    std::istringstream in(words);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// --- the program under test ------------------------------------------------------------------------------

class Journeys : public SimProgramFolder {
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
    }
    // Settings with the helicopter's four functions and the throttle (function 9, channel 5) assigned and
    // the transmitter calibrated, plus `more` (whole sections).
    void Settings(const std::string& more) {
        std::ofstream(home_ / "TALVER.INI", std::ios::binary)
            << "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\nFunktion_03=3,"
               "0\r\n"
               "Funktion_09=4,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n"
            << more;
    }
    // OpenAL Soft writing what it plays into `wave`; a path that cannot be written means no device.
    std::string SoundTo(const fs::path& wave) { return sim_test::SoundTo(wave, dir_ / "alsoft.conf"); }
    pid_t Start(const std::vector<std::string>& env = {}) {
        return StartSimulator(TALVER_E2E_HOST, x_, dir_, home_, env);
    }
    ProgramState State() { return ReadState(dir_ / "state"); }
    template <class Pred> bool WaitState(Pred pred, std::chrono::milliseconds timeout = 60s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (pred(State())) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    std::string WaitStarted() {
        const auto end = std::chrono::steady_clock::now() + 240s;
        while (std::chrono::steady_clock::now() < end) {
            if (State()["started"] == 1) return x_.WaitWindow("^TALVER Modellflugsimulation", 60s);
            AnswerStartQuestions(x_, dir_ / "texts", true);
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    std::string Output() { return ReadFile(dir_ / "output.txt"); }
    int Close(pid_t pid, const std::string& main) { return CloseByMenu(x_, pid, main, dir_ / "sticks"); }
    std::vector<fs::path> ShippedFlights();
    bool PlayAllFast(const std::string& main);
    QImage GrabView(const std::string& name) {
        const std::string view = x_.WaitWindow("^TalverView$", 30s);
        QImage frame = view.empty() ? QImage() : x_.Grab(view);
        if (!frame.isNull()) frame.save(QString::fromStdString((dir_ / (name + ".png")).string()));
        return frame;
    }
};

// Whether top-level window `a` stands above `b` on the display (no window manager: root's children are
// the windows themselves, bottom first).
bool InFrontOf(const std::string& display, const std::string& a, const std::string& b) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    ::Window root, parent, *children = nullptr;
    unsigned n = 0;
    int ia = -1, ib = -1;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            if (std::to_string(children[i]) == a) ia = static_cast<int>(i);
            if (std::to_string(children[i]) == b) ib = static_cast<int>(i);
        }
        XFree(children);
    }
    XCloseDisplay(d);
    return ia >= 0 && ib >= 0 && ia > ib;
}

// Pixels that differ clearly between two pictures of the same size.
int Changed(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q)) >
                 60;
        }
    return n;
}

TEST_F(Journeys, AFlightSoundsHoldsOffTheScreenSaverAndTheSpaceKeyShowsTheCircuits) {
    // The 3D world with no circuits shown; the helicopter on its skids with the collective down and the
    // throttle low, its governor off so the throttle sets the engine's speed.
    Settings("[Szenerie]\r\nPano=\r\nPlatzrundenanzeige=0\r\n[Physikparameter]\r\nDREHZAHLREGELUNG=0\r\n");
    const fs::path wave = dir_ / "sound.wav", bus = dir_ / "screensaver.log";
    WriteSticks(dir_ / "sticks", true, {1500, 1500, 1500, 1000, 1700, 1500, 1500, 1500});
    // A private session bus with the stand-in screen saver, the program on it.
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    std::vector<std::string> env = {SoundTo(wave)};
    const pid_t pid = program_test::Spawn(
        {"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c", "\"$0\" \"$1\" & exec \"$2\"",
         TALVER_SCREENSAVER_STANDIN, bus.string(), TALVER_E2E_HOST},
        {"DISPLAY=" + x_.Name(), "QT_QPA_PLATFORM=xcb", "TALVER_HOME=" + home_.string(),
         "TALVER_SHARE=" TALVER_BUILT_DATA, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
         "TALVER_E2E_STICKS=" + (dir_ / "sticks").string(), "TALVER_E2E_STATE=" + (dir_ / "state").string(),
         "TALVER_E2E_TEXTS=" + (dir_ / "texts").string(),
         // A German user, as StartSimulator's: the start speaks German.
         "LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=", "ASAN_OPTIONS=detect_leaks=0", env[0]},
        (dir_ / "output.txt").string());
    ASSERT_GT(pid, 0);
    program_test::ProcessGuard guard{pid};
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    EXPECT_EQ(1, State()["sound"]) << "the wave-file device is a sound device";
    const Wave w = ReadWaveHeader(wave);
    ASSERT_GT(w.dataStart, 0u) << "no wave file";
    ASSERT_EQ(2, w.channels);

    // Space cycles the circuits: none, the asphalt runway's, the grass runway's, both, none. Each key
    // draws the still picture anew; the view then widens (keypad minus) to take in the ribbons.
    const std::string view = x_.WaitWindow("^TalverView$", 10s);
    auto widened = [&](const std::string& name) {
        for (int i = 0; i < 6; ++i) {
            x_.Xdo("key KP_Subtract");
            Settled(300ms, pid);
        }
        // The still picture once the keys have been taken: two looks in a row alike.
        QImage last = GrabView(name);
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(500ms);
            QImage now = GrabView(name);
            if (!now.isNull() && Changed(last, now) == 0) return now;
            last = now;
        }
        return last;
    };
    x_.Xdo("windowfocus --sync " + view);
    const QImage none = widened("circuits_0");
    std::vector<int> changed;
    for (int k = 1; k <= 4; ++k) {
        x_.Key(view, "space");
        changed.push_back(Changed(none, widened("circuits_" + std::to_string(k))));
    }
    EXPECT_GT(*std::max_element(changed.begin(), changed.begin() + 3), 300) << "no circuit ribbon appeared";
    EXPECT_LT(changed[3], 100) << "the fourth press hides them again";

    // Before the flight: silence.
    auto [q0, q1] = Listen(wave, 1.0, w.rate);
    EXPECT_LT(Rms(Samples(wave, w, q0, q1)), 1e-4);
    // The rotor's speed once it has settled: the same within 1 % over a second of the program's own
    // time (a starved program's flight runs slower than the clock).
    auto settledRotor = [&] {
        ProgramState last = State();
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(100ms);
            ProgramState st = State();
            if (st["simtime"] < last["simtime"] + 1) continue;
            const double now = st["helirotor"];
            if (now > 1 && std::fabs(now - last["helirotor"]) < 0.01 * now) return now;
            last = st;
        }
        return -1.0;
    };
    auto flight = [&] {
        ProgramState st = State();
        return "running " + std::to_string(st["running"]) + ", interface " + std::to_string(st["interface"]) +
               ", engine " + std::to_string(st["heliengine"]) +
               ", rotor " + std::to_string(st["helirotor"]) + " rad/s, throttle " + std::to_string(st["throttle"]);
    };
    x_.Key(main, "F4");
    ASSERT_TRUE(WaitState([](auto s) { return s["running"] == 1; })) << Output();
    const double idle = settledRotor();
    ASSERT_GT(idle, 0) << "the idling rotor did not settle: " << flight();
    auto [a0, a1] = Listen(wave, 2.0, w.rate);
    const std::vector<float> low = Samples(wave, w, a0, a1);
    // Throttle up: the engine runs faster and sounds higher.
    WriteSticks(dir_ / "sticks", true, {1500, 1500, 1500, 1000, 1000, 1500, 1500, 1500});
    ASSERT_TRUE(WaitState([&](auto s) { return s["helirotor"] > idle * 1.1; })) << flight() << "\n" << Output();
    ASSERT_GT(settledRotor(), idle * 1.1) << "the rotor did not settle at full throttle: " << flight();
    auto [b0, b1] = Listen(wave, 2.0, w.rate);
    const std::vector<float> high = Samples(wave, w, b0, b1);
    EXPECT_GT(Rms(low), 1e-3) << "the idling engine is silent";
    EXPECT_GT(Rms(high), 1e-3) << "the engine at full throttle is silent: " << flight();
    const double fLow = MainFrequency(low, w.rate), fHigh = MainFrequency(high, w.rate);
    EXPECT_GT(fHigh, fLow * 1.1) << "the pitch does not rise with the throttle: " << fLow << " Hz, then "
                                 << fHigh << "; " << flight();
    EXPECT_NE(std::string::npos, ReadFile(bus).find("inhibit 41 TALVER")) << ReadFile(bus);

    // The stop: silence, and the screen saver is free again.
    x_.Key(main, "Escape");
    ASSERT_TRUE(WaitState([](auto s) { return s["running"] == 0; }));
    std::this_thread::sleep_for(1s);
    auto [c0, c1] = Listen(wave, 2.0, w.rate);
    EXPECT_LT(Rms(Samples(wave, w, c0, c1)), 1e-4) << "sound after the stop";
    const auto gone = std::chrono::steady_clock::now() + 10s;
    while (ReadFile(bus).find("uninhibit 41") == std::string::npos && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ("inhibit 41 TALVER\nuninhibit 41\n", ReadFile(bus));

    EXPECT_EQ(0, Close(pid, main)) << Output();
    EXPECT_NE(std::string::npos, ReadFile(home_ / "TALVER.INI").find("SIM_SOUND=1"));
}

TEST_F(Journeys, WithoutASoundDeviceTheDesktopsOpenersTheSkyAndVSync) {
    // No sound device (the wave file cannot be written); a sky that is not there; a web link beside
    // the model; a desktop opener that notes what it is given and fails while "fail" exists.
    Settings("[Szenerie]\r\nPano=\r\nHimmel=gibt es nicht\r\n[Simulationsparameter]\r\nSIM_SOUND=1\r\n");
    fs::create_directories(home_ / "HELI");
    std::ofstream(home_ / "HELI" / "Trainer im Netz.url", std::ios::binary)
        << "[InternetShortcut]\r\nURL=https://example.org/trainer\r\n";
    const fs::path bin = dir_ / "bin", opened = dir_ / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << opened.string() << "\"\n[ -e \""
                                    << (dir_ / "fail").string() << "\" ] && exit 3\nexit 0\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const pid_t pid =
        Start({SoundTo(dir_ / "no such folder" / "sound.wav"), "PATH=" + bin.string() + ":/usr/bin:/bin"});
    ASSERT_GT(pid, 0);
    program_test::ProcessGuard guard{pid};
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    EXPECT_EQ(0, State()["sound"]);

    // The default sky lights the world.
    std::this_thread::sleep_for(1s);
    const QImage frame = GrabView("missing_sky");
    ASSERT_FALSE(frame.isNull());
    long r = 0, b = 0, n = 0;
    for (int y = 0; y < frame.height() / 5; ++y)
        for (int x = 0; x < frame.width(); ++x, ++n)
            r += qRed(frame.pixel(x, y)), b += qBlue(frame.pixel(x, y));
    EXPECT_GT(b / n, 120) << "the sky is dark";
    EXPECT_GT(b, r) << "the sky is not blue";

    // "Sound ausgeben" is greyed on the sheet's last page (the scenery's context menu, third item).
    const std::string view = x_.WaitWindow("^TalverView$", 10s);
    const int w = static_cast<int>(State()["viewwidth"]), h = static_cast<int>(State()["viewheight"]);
    const int popups = x_.Popups();
    x_.Xdo("mousemove --window " + view + " " + std::to_string(w / 2) + " " + std::to_string(h / 10) +
           " click 3");
    x_.WaitPopup(popups, 5s); // the menu takes the keys once it shows
    x_.Xdo("key Down Down Down Return");
    EXPECT_TRUE(WaitState([](auto s) { return s["soundoption"] == 0; }, 20s)) << State()["soundoption"];
    x_.Xdo("key Escape");
    EXPECT_TRUE(WaitState([](auto s) { return s["soundoption"] == -1; }, 20s));

    // The V-Sync item: this display gives no raster position, so it is disabled.
    MenuLetter(main, "alt+i", "b");
    // The item is greyed when its menu opens; on a busy machine that can take a while.
    EXPECT_TRUE(WaitState([](auto s) { return s["vsyncitem"] == 0; }, 20s)) << State()["vsyncitem"];
    x_.Xdo("key Escape Escape Escape");
    Settled(500ms, pid);

    // Modell > the link's name (the last item): the desktop gets the address.
    auto openedLines = [&] { return ReadFile(opened); };
    MenuLetter(main, "alt+m", "Up Return");
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (openedLines().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ("https://example.org/trainer\n", openedLines());

    // ? > the home page: there is no web site; the help's start page opens, and it exists.
    MenuLetter(main, "alt+question", "p");
    auto openedCount = [&] {
        const std::string all = openedLines();
        return std::count(all.begin(), all.end(), '\n');
    };
    const auto opens = std::chrono::steady_clock::now() + 20s;
    while (openedCount() < 2 && std::chrono::steady_clock::now() < opens)
        std::this_thread::sleep_for(100ms);
    const std::string lines = openedLines();
    const std::size_t second = lines.find('\n') + 1;
    const std::string page = lines.substr(second, lines.find('\n', second) - second);
    EXPECT_NE(std::string::npos, page.find("deutsch.hlp/index.htm")) << lines;
    EXPECT_TRUE(fs::is_regular_file(page)) << page;

    // The desktop finds no browser: message 61319.
    std::ofstream(dir_ / "fail") << "\n";
    MenuLetter(main, "alt+m", "Up Return");
    const std::string box = x_.WaitWindow("^TALVER$", 20s);
    ASSERT_FALSE(box.empty()) << "no message that the page could not be opened";
    x_.Key(box, "Return");
    Settled(500ms, pid);

    EXPECT_EQ(0, Close(pid, main)) << Output();
    EXPECT_NE(std::string::npos, ReadFile(home_ / "TALVER.INI").find("SIM_SOUND=0"));
}

// The file's bytes replaced in one rename, so the player never reads half a file.
void ReplaceFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file.string() + ".tmp", std::ios::binary) << bytes;
    fs::rename(file.string() + ".tmp", file);
}

// A flight's header with its model path replaced, so the player finds no model for it.
void WithoutModel(const fs::path& file) {
    std::string bytes = ReadFile(file);
    for (std::size_t i = 176; i < 176 + 512; ++i)
        bytes[i] = 0;
    const std::u16string path = u"HELI\\FEHLT.MOD";
    std::memcpy(bytes.data() + 176, path.data(), path.size() * 2);
    ReplaceFile(file, bytes);
}

// The shipped flights a fresh working folder has.
std::vector<fs::path> Journeys::ShippedFlights() {
    std::vector<fs::path> demos;
    for (const auto& e : fs::directory_iterator(home_ / "DEMO"))
        if (e.path().extension() == ".DMO") demos.push_back(e.path());
    return demos;
}

// Flugrecorder > Alle Flüge vorführen; the control window's speed slider is wound to its fastest as
// soon as the window shows. False when it does not show.
bool Journeys::PlayAllFast(const std::string& main) {
    MenuLetter(main, "alt+r", "l");
    const std::string demo = x_.WaitWindow("^Demo$", 60s);
    if (demo.empty()) return false;
    x_.Key(demo, "End");
    return true;
}

// The loop through the shipped flights, in the order of the file search, each with its title (the
// shipped flights' localised names). Played at the fastest the control allows the four take most of a
// minute, so the loop is followed in three pieces that run side by side, each flight played whole in one
// of them: flights made unplayable before the loop starts are passed over, and the last piece gives the
// first flight its model back while the last plays, so the loop comes round to it again.
struct LoopPiece {
    const char* name;
    std::vector<std::string> withoutModel; // file names
    std::vector<std::string> titles;       // in the order they are played
    bool restoreFirst;                     // the first flight's model back once the first title shows
};

const LoopPiece kLoopPieces[] = {
    {"FromTheFirst", {}, {"Kunstflugtraining", "Rundflug bei Windstille"}, false},
    {"PastAFlightWithoutModel",
     {"Kunstflugtraining.DMO"},
     {"Rundflug bei Windstille", "Schwebeflugübungen", "Vorbildähnliches Fliegen"},
     false},
    {"RoundToTheFirstAgain",
     {"Kunstflugtraining.DMO", "Rundflug bei Windstille.DMO", "Schwebefluguebungen.DMO"},
     {"Vorbildähnliches Fliegen", "Kunstflugtraining"},
     true},
};

class DemoLoop : public Journeys, public ::testing::WithParamInterface<LoopPiece> {};

TEST_P(DemoLoop, TheShippedDemonstrationFlightsPlayInALoop) {
    const LoopPiece& piece = GetParam();
    Settings("[Szenerie]\r\nPano=\r\n");
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    program_test::ProcessGuard guard{pid};
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    ASSERT_EQ(4u, ShippedFlights().size());
    const fs::path first = home_ / "DEMO" / "Kunstflugtraining.DMO";
    const std::string firstBytes = ReadFile(first);
    for (const std::string& name : piece.withoutModel)
        WithoutModel(home_ / "DEMO" / name);
    ASSERT_TRUE(PlayAllFast(main)) << "no control window\n" << Output();
    for (const std::string& title : piece.titles) {
        SCOPED_TRACE(title);
        const std::string shown = x_.WaitWindow("^TALVER Modellflugsimulation - " + title + "$", 180s);
        ASSERT_FALSE(shown.empty()) << "not played: " << title << "\n" << Output();
        EXPECT_TRUE(WaitState([&](auto s) { return s["recorder"] == 3; }, 20s)) << State()["recorder"];
        if (piece.restoreFirst && &title == &piece.titles.front()) ReplaceFile(first, firstBytes);
    }
    EXPECT_EQ(0, Close(pid, main)) << Output();
}

INSTANTIATE_TEST_SUITE_P(Journeys, DemoLoop, ::testing::ValuesIn(kLoopPieces),
                         [](const ::testing::TestParamInfo<LoopPiece>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Journeys, ALoopOfFlightsEndsWhenNoFlightFindsItsModel) {
    Settings("[Szenerie]\r\nPano=\r\n");
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    program_test::ProcessGuard guard{pid};
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    const std::vector<fs::path> demos = ShippedFlights();
    ASSERT_EQ(4u, demos.size());
    ASSERT_TRUE(PlayAllFast(main)) << "no control window\n" << Output();
    ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation - Kunstflugtraining$", 180s).empty())
        << Output();
    EXPECT_TRUE(WaitState([&](auto s) { return s["recorder"] == 3; }, 20s)) << State()["recorder"];
    // Now no flight finds its model any more: the loop ends after this one, and the flown model's
    // title returns.
    for (const fs::path& d : demos)
        WithoutModel(d);
    EXPECT_TRUE(WaitState([](auto s) { return s["recorder"] == 0 && s["running"] == 0; }, 180s));
    EXPECT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation - TRAINER.PAR$", 30s).empty());
    EXPECT_EQ(0, Close(pid, main)) << Output();
}

TEST_F(Journeys, OneInstancePerDisplayAndWorkingFolder) {
    Settings("[Szenerie]\r\nPano=\r\n");
    const pid_t first = Start();
    ASSERT_GT(first, 0);
    program_test::ProcessGuard guard{first};
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();

    // Another working folder on the same display: a program of its own.
    const fs::path other = dir_ / "other";
    fs::create_directories(other / "home");
    fs::copy_file(home_ / "TALVER.INI", other / "home" / "TALVER.INI");
    WriteSticks(other / "sticks", true, kCentred);
    // All of them as one user starts them: one runtime folder, where the instances' sockets lie.
    const std::string runtime = "XDG_RUNTIME_DIR=" + (dir_ / "run").string();
    const pid_t second = StartSimulator(TALVER_E2E_HOST, x_, other, other / "home", {runtime});
    program_test::ProcessGuard secondGuard{second};
    // The same folder on another display: one more.
    XServer display2;
    ASSERT_TRUE(display2.Ok());
    const fs::path third = dir_ / "third";
    fs::create_directories(third);
    WriteSticks(third / "sticks", true, kCentred);
    const pid_t thirdPid = StartSimulator(TALVER_E2E_HOST, display2, third, home_, {runtime});
    program_test::ProcessGuard thirdGuard{thirdPid};
    auto started = [](const XServer& x, const fs::path& d) {
        const auto end = std::chrono::steady_clock::now() + 240s;
        while (std::chrono::steady_clock::now() < end) {
            if (ReadState(d / "state")["started"] == 1) return true;
            AnswerStartQuestions(x, d / "texts", true);
            std::this_thread::sleep_for(200ms);
        }
        return false;
    };
    EXPECT_TRUE(started(x_, other)) << ReadFile(other / "output.txt");
    EXPECT_TRUE(started(display2, third)) << ReadFile(third / "output.txt");

    // The other folder's window stands over the first one; the same display and folder again: it gives
    // way, says so, and the first window comes to the front.
    std::string otherMain;
    for (const std::string& id : Split(x_.Xdo("search --onlyvisible --name '^TALVER Modellflugsimulation'")))
        if (id != main) otherMain = id;
    ASSERT_FALSE(otherMain.empty());
    x_.Xdo("windowraise " + otherMain);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(InFrontOf(x_.Name(), otherMain, main));
    const fs::path fourth = dir_ / "fourth";
    fs::create_directories(fourth);
    const pid_t again = StartSimulator(TALVER_E2E_HOST, x_, fourth, home_, {runtime});
    EXPECT_EQ(0, WaitExitCode(again, 120));
    EXPECT_NE(std::string::npos, ReadFile(fourth / "output.txt").find("läuft bereits"))
        << ReadFile(fourth / "output.txt");
    EXPECT_FALSE(fs::exists(fourth / "state")) << "it started a program of its own";
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!InFrontOf(x_.Name(), main, otherMain) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(InFrontOf(x_.Name(), main, otherMain)) << "the first window is not in front";

    EXPECT_EQ(0, CloseByMenu(display2, thirdPid, display2.WaitWindow("^TALVER Modellflugsimulation", 30s),
                             third / "sticks"));
    EXPECT_EQ(0, CloseByMenu(x_, second, otherMain, other / "sticks"));
    EXPECT_EQ(0, Close(first, main)) << Output();
}

TEST_F(Journeys, TheFirstStartInThePanoramaShowsEachStepOfCuttingItsTiles) {
    // The shipped panorama at its smallest resolution: two tiles to cut.
    Settings("[Szenerie]\r\nPanoaufloesung=2\r\n");
    // The worker waits after each step until the dialog has shown it: a fast build would otherwise cut
    // both tiles before the dialog's first look.
    const pid_t pid = Start({"TALVER_E2E_HOLD_TILES=1"});
    ASSERT_GT(pid, 0);
    program_test::ProcessGuard guard{pid};
    // The dialog is titled like the start's notice: nothing is answered until both tiles are there.
    auto tiles = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(home_ / "UMWELT" / "Wlp" / "Modellflugplatz", ec)) {
            const std::string name = e.path().filename().string();
            n += name.size() > 3 && name.substr(name.size() - 4) == ".dds" && e.file_size(ec) > 128;
        }
        return n;
    };
    const auto end = std::chrono::steady_clock::now() + 300s;
    while (tiles() < 2 && std::chrono::steady_clock::now() < end) {
        AnswerStartQuestions(x_, dir_ / "texts", false);
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_EQ(2, tiles()) << Output();
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    EXPECT_GE(State()["splitstep"], 61337) << "the dialog showed no step of its work";
    // Reading the photo, then filtering and writing each tile.
    EXPECT_EQ(0b11111, State()["splitsteps"]) << "the dialog did not show each step of its work";
    EXPECT_EQ(0, Close(pid, main)) << Output();
}

} // namespace

namespace {

// A language pack from a forum whose texts hold other conversions than the built-in ones: "%s" where a
// number is filled in, a "%n", more conversions than there are numbers.
const char* const kHostilePack =
    "[Strings]\n8=%s %s\n61296=%n\n61319=%s\n901=%d %n\n904=%n\n13=%s\n15=%d %d %d %s\n16=%s %s\n"
    "61333=%s %s %s %s %s %s\n61334=%n %n\n61335=%s\n61338=%s\n61339=%n\n61340=%s %s\n61342=%s\n"
    "61343=%n\n61344=%d %d %d %d %d\n61355=%n\n61356=%d\n";

} // namespace

TEST_F(Journeys, AMissingPanoramaPhotoIsNamedAndAHostilePackIsNoFormat) {
    // The shipped panorama's scenery file in a folder without its photo.
    fs::create_directories(home_ / "UMWELT" / "Wlp" / "Fehlt");
    fs::copy_file(fs::path(TALVER_BUILT_DATA) / "UMWELT" / "Wlp" / "Modellflugplatz" / "Modellflugplatz.wlp",
                  home_ / "UMWELT" / "Wlp" / "Fehlt" / "Fehlt.wlp");
    fs::create_directories(home_ / "SPRACHEN");
    std::ofstream(home_ / "SPRACHEN" / "feindlich.lng", std::ios::binary) << kHostilePack;
    Settings("[Szenerie]\r\nPano=UMWELT\\Wlp\\Fehlt\\Fehlt.wlp\r\n[Allgemein]\r\nSprache=feindlich\r\n");
    const fs::path texts = dir_ / "texts";
    const pid_t pid = Start({"TALVER_E2E_TEXTS=" + texts.string()});
    ASSERT_GT(pid, 0);
    // Each message the start shows is answered once the probe has written its texts.
    std::string named;
    std::string main;
    // A message box's own lines ("TALVER<TAB>text", after its class line), not the main window's, nor
    // those of the tile-cutting dialog: titled alike, it goes by itself and takes no Return, and a Return
    // meant for it lands in the box that follows it, which is then answered unread.
    auto readBox = [&] {
        const std::string shown = ReadFile(texts);
        std::string box;
        if (shown.find("TALVER\t\x01QMessageBox\n") == std::string::npos) return box;
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("TALVER\t", 0) == 0) box += line.substr(7) + "\n";
        return box;
    };
    const auto end = std::chrono::steady_clock::now() + 240s;
    // The panorama is read after the main window shows, so the loop goes on until its message was seen.
    while ((main.empty() || named.empty()) && std::chrono::steady_clock::now() < end) {
        if (main.empty() && State()["started"] == 1) main = x_.WaitWindow("^TALVER Modellflugsimulation", 60s);
        // The window is looked up once the probe shows a message box: then it is that box.
        const std::string boxTexts = readBox();
        const std::string box = boxTexts.empty() ? std::string() : x_.WaitWindow("^TALVER$", 20s);
        if (box.empty()) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        if (boxTexts.find("Umweltdaten") != std::string::npos) named = boxTexts;
        x_.Key(box, "Return");
        // The next box is read only once this one has gone and the probe has written since: a starved
        // probe would otherwise still show this box's lines for the next, and the next would be
        // answered unread.
        const auto gone = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < gone && x_.WaitWindow("^TALVER$", 0ms) == box)
            std::this_thread::sleep_for(100ms);
        while (std::chrono::steady_clock::now() < gone && readBox() == boxTexts)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(main.empty()) << Output();
    // The "!" stays on its word's line: a blank that does not break stands before it.
    EXPECT_NE(std::string::npos, named.find("Fehler beim Lesen der Umweltdaten\u00a0!")) << named;
    // The photo the pilot has to supply, not the name the scenery file keeps for it.
    EXPECT_NE(std::string::npos, named.find("(Modellflugplatz.jpg)")) << named;
    EXPECT_EQ(std::string::npos, named.find("Auflösung")) << named;
    // The frames since have filled in the built-in texts, not the pack's.
    EXPECT_TRUE(WaitState([](auto s) { return s["started"] == 1; }));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(0, Close(pid, main)) << Output();
}
