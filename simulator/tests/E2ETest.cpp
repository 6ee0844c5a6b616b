// The program end to end under an X server of the test's own: start on an empty working folder,
// the first frame, a flight by keys with scripted sticks, a changed model file, the close.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
// Settings that choose the 3D world instead of the shipped panorama.
const char* const kWorldScenery = "[Szenerie]\r\nPano=\r\n";

struct Band {
    double r = 0, g = 0, b = 0;
    double Brightness() const { return r + g + b; }
};
Band Mean(const QImage& image, int y0, int y1) {
    Band m;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            m.r += qRed(p), m.g += qGreen(p), m.b += qBlue(p);
            ++n;
        }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}

class Simulator : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.Ok()) << "Xvfb could not be started";
        dir_ = tmp_.Path();
        home_ = dir_ / "home";
        SetSticks(true, kCentred);
    }
    void TearDown() override {
        for (pid_t pid : running_) // a failed check left it running
            WaitExitCode(pid, 0);
        if (const char* keep = std::getenv("TALVER_TEST_PICTURES")) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            for (const auto& e : fs::directory_iterator(dir_, ec))
                if (e.path().extension() == ".png")
                    fs::copy_file(e.path(), fs::path(keep) / e.path().filename(),
                                  fs::copy_options::overwrite_existing, ec);
        }
    }
    void SetSticks(bool on, const std::vector<int>& us) { WriteSticks(dir_ / "sticks", on, us); }
    pid_t Start() {
        const pid_t pid = StartSimulator(TALVER_E2E_HOST, x_, dir_, home_);
        if (pid > 0) running_.push_back(pid);
        return pid;
    }
    ProgramState State() { return ReadState(dir_ / "state"); }
    // Answers the start-up questions until the program runs; its main window.
    std::string WaitStarted() {
        const auto end = std::chrono::steady_clock::now() + 180s;
        while (std::chrono::steady_clock::now() < end) {
            if (State()["started"] == 1) return x_.WaitWindow("^TALVER Modellflugsimulation", 60s);
            AnswerStartQuestions(x_, dir_ / "texts", true);
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    template <class Pred> bool WaitState(Pred pred, std::chrono::milliseconds timeout = 60s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (pred(State())) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    int Close(pid_t pid, const std::string& main) {
        running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
        return CloseByMenu(x_, pid, main, dir_ / "sticks");
    }
    std::string Output() { return ReadFile(dir_ / "output.txt"); }
    std::string Ini() { return ReadFile(home_ / "TALVER.INI"); }
    // The render view's picture once `ready` holds for it (a loaded machine draws its first frames
    // late), else the last one grabbed: a grab that fails on a busy display does not take its place.
    template <class Ready> QImage GrabViewWhen(const std::string& name, Ready ready) {
        QImage frame;
        const auto end = std::chrono::steady_clock::now() + 120s;
        do {
            QImage grabbed = GrabView(name);
            if (!grabbed.isNull()) frame = std::move(grabbed);
            if (!frame.isNull() && ready(frame)) break;
            std::this_thread::sleep_for(250ms);
        } while (std::chrono::steady_clock::now() < end);
        return frame;
    }
    // The render view's picture, kept as `name`.png for a look by eye.
    QImage GrabView(const std::string& name) {
        const std::string view = x_.WaitWindow("^TalverView$", 30s);
        if (view.empty()) return {};
        QImage frame = x_.Grab(view);
        if (!frame.isNull()) frame.save(QString::fromStdString((dir_ / (name + ".png")).string()));
        return frame;
    }
    // A working folder whose settings name only the transmitter's set-up (functions 0 to 3 on
    // channels 1 to 4, calibrated) and the 3D world; everything else keeps the program's defaults.
    void PrepareCalibratedFolder() {
        fs::create_directories(home_);
        std::ofstream(home_ / "TALVER.INI", std::ios::binary)
            << "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
               "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n"
            << kWorldScenery;
        SetSticks(true, kCentred);
    }
    // Until the first start has cut the panorama's photo into tiles. The splitting dialog is titled
    // like the start's notice, so nothing is answered while it may stand.
    bool WaitPanoramaTiles(std::chrono::seconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (ShippedPanoramaTiles(home_) != 0) return true;
            AnswerStartQuestions(x_, dir_ / "texts", false);
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    XServer x_;
    testing_support::TempDir tmp_;
    fs::path dir_, home_;
    std::vector<pid_t> running_;
};

TEST_F(Simulator, StartsInTheWorldFliesAndCloses) {
    // First run: a working folder whose settings only choose the 3D world; the world shows; the window
    // closes and the settings stay.
    fs::create_directories(home_);
    std::ofstream(home_ / "TALVER.INI", std::ios::binary) << kWorldScenery;
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    EXPECT_EQ(1, State()["interface"]) << "the fake box is found";
    const QImage frame = GrabViewWhen("simulator_first_frame", [](const QImage& f) {
        return Mean(f, 0, f.height() / 5).Brightness() +
                   Mean(f, f.height() * 4 / 5, f.height()).Brightness() >
               60;
    });
    ASSERT_FALSE(frame.isNull());
    const Band top = Mean(frame, 0, frame.height() / 5),
               bottom = Mean(frame, frame.height() * 4 / 5, frame.height());
    EXPECT_GT(top.Brightness() + bottom.Brightness(), 60.0) << "the first frame is black";
    EXPECT_GT(top.b, top.r) << "no sky at the top";
    EXPECT_GT(top.b - top.r, bottom.b - bottom.r) << "the sky is not above the ground";
    EXPECT_EQ(0, Close(pid, main)) << Output();
    const std::string ini = Ini();
    for (const char* key :
         {"[Allgemein]", "Version=4017", "Hauptfenster=", "Extern=2", "IO-Adr=1", "[Szenerie]",
          "Himmel=sonnig", "[Kanalzuordnung]", "Funktion_11=-1,0", "[Kalibrierung]",
          "Kanal_7=", "[Simulationsparameter]", "[Physikparameter]", "MOD_NAME=TRAINER"})
        EXPECT_NE(std::string::npos, ini.find(key)) << key << " missing in\n" << ini;

    // Second run: the transmitter assigned (channels 1 to 4) and calibrated.
    ASSERT_TRUE(MarkAssignedAndCalibrated(home_ / "TALVER.INI"));
    SetSticks(true, kCentred);
    pid = Start();
    ASSERT_GT(pid, 0);
    main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    // The rotor discs' texture files are a cache that every model build makes again: written, never
    // synced to disk. Nothing else in a start from a set-up folder asks for a sync.
    EXPECT_TRUE(fs::is_regular_file(home_ / "tmp0.dds"));
    EXPECT_EQ(0, State()["disksyncs"]) << "a start synced files to disk";
    // Collective full up: the helicopter climbs.
    SetSticks(true, {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500});
    x_.Key(main, "F4");
    EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 1; })) << Output();
    EXPECT_TRUE(WaitState([](auto s) { return s["maxheight"] > 3.0; }, 90s)) << "the model did not climb";
    x_.Key(main, "Escape");
    EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 0; }));
    // A model file written anew (as the editor does) is read again once it stands still: the reads
    // are counted, not the watch seeing the file's new time.
    const fs::path model = home_ / "HELI" / "TRAINER.MOD";
    const double reads = State()["modelreads"];
    fs::last_write_time(model, fs::last_write_time(model) + 5s);
    EXPECT_TRUE(WaitState([&](auto s) { return s["modelreads"] > reads; })) << "the model was not read again";
    EXPECT_EQ(0, State()["disksyncs"]) << "the model's new build synced its caches";
    EXPECT_EQ(0, Close(pid, main)) << Output();
    EXPECT_NE(std::string::npos, Ini().find("Funktion_03=3,0"));
}

// The still picture at the helicopter's start place in front of the pilot: the model with the field
// around it and the sky above the horizon.
TEST_F(Simulator, StillPictureShowsTheModelTheFieldAndTheSky) {
    fs::create_directories(home_);
    std::ofstream(home_ / "TALVER.INI", std::ios::binary)
        << "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
           "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n"
        << kWorldScenery << "[Simulationsparameter]\r\nHELISTART=3\r\n";
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    ASSERT_TRUE(WaitState([](auto s) { return s["modelright"] > 0 && s["viewwidth"] > 0; })) << Output();
    // About 6 m in front of the pilot, the camera turned toward it.
    auto s = State();
    EXPECT_NEAR(std::hypot(s["modelx"] - s["camx"], s["modelz"] - s["camz"]), 6.3, 0.5);
    std::this_thread::sleep_for(1s);
    const QImage frame = GrabView("simulator_still_picture");
    ASSERT_FALSE(frame.isNull());
    s = State();
    const double width = s["modelright"] - s["modelleft"], height = s["modelbottom"] - s["modeltop"];
    EXPECT_GT(width, 0.02) << "the model is in the picture";
    EXPECT_LT(width, 1.0 / 3) << "the model fills the picture's width";
    EXPECT_LT(height, 1.0 / 3) << "the model fills the picture's height";
    EXPECT_LT(width * height, 1.0 / 9);
    // Sky in the top rows: bright and blue, where the field is green.
    const Band sky = Mean(frame, 0, frame.height() / 20);
    const Band field = Mean(frame, frame.height() * 19 / 20, frame.height());
    EXPECT_GT(sky.b, sky.g) << "no sky in the top rows";
    EXPECT_GT(sky.b, sky.r + 20) << "no sky in the top rows";
    EXPECT_GT(field.g, field.b) << "no field at the bottom";
    EXPECT_EQ(0, Close(pid, main)) << Output();
}

TEST_F(Simulator, RightClickOpensTheMenuOfWhatLiesUnderThePointer) {
    PrepareCalibratedFolder();
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    const std::string view = x_.WaitWindow("^TalverView$", 30s);
    ASSERT_FALSE(view.empty());
    ASSERT_TRUE(WaitState([](auto s) { return s["viewwidth"] > 0; }));
    const int w = static_cast<int>(State()["viewwidth"]), h = static_cast<int>(State()["viewheight"]);
    // The menu the click opened, once it is the one expected (a loaded program opens it late).
    auto rightClick = [&](int x, int y, int expected) {
        x_.Xdo("mousemove --window " + view + " " + std::to_string(x) + " " + std::to_string(y) + " click 3");
        WaitState([&](auto s) { return s["menu"] == expected; }, 15s);
        const int menu = static_cast<int>(State()["menu"]);
        x_.Xdo("key Escape"); // the menu goes
        std::this_thread::sleep_for(300ms);
        return menu;
    };
    // The still picture looks at the helicopter in the middle of the view.
    int menu = 0;
    for (int dx : {0, -4, 4, -8, 8})
        if ((menu = rightClick(w / 2 + dx, h / 2, 171)) == 171) break;
    EXPECT_EQ(171, menu) << "the helicopter's menu";
    EXPECT_EQ(170, rightClick(w / 2, h / 10, 170)) << "the sky opens the scenery's menu";
    EXPECT_EQ(170, rightClick(w / 10, h - h / 10, 170)) << "the ground opens the scenery's menu";
    EXPECT_EQ(0, State()["running"]);
    EXPECT_EQ(0, Close(pid, main)) << Output();
}

TEST_F(Simulator, FliesInFullScreenAndComesBackToTheWindow) {
    PrepareCalibratedFolder();
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    ASSERT_TRUE(WaitState([](auto s) { return s["viewwidth"] > 0; }));
    const double windowWidth = State()["viewwidth"], windowHeight = State()["viewheight"];
    ASSERT_LT(windowWidth, 1024);
    // Simulation > Bildmodus während der Simulation > Vollbild in aktueller Auflösung, by its keys.
    // Each key once its menu shows; the state once the program has taken the last.
    const int popups = x_.Popups();
    x_.Key(main, "alt+i");
    x_.WaitPopup(popups, 5s);
    x_.Xdo("key b");
    x_.WaitPopup(popups + 1, 5s);
    x_.Xdo("key v");
    Settle(x_.Name(), dir_ / "state", 500ms, pid);
    EXPECT_EQ(0, State()["fullscreen"]) << "the choice alone changes nothing yet";

    x_.Key(main, "F4");
    ASSERT_TRUE(WaitState([](auto s) { return s["running"] == 1 && s["fullscreen"] == 1; })) << Output();
    ASSERT_TRUE(WaitState([](auto s) { return s["viewwidth"] == 1024 && s["viewheight"] == 768; }))
        << "the view covers the screen";
    auto s = State();
    EXPECT_EQ(0, s["menubar"]);
    EXPECT_EQ(1024, s["renderwidth"]);
    EXPECT_EQ(768, s["renderheight"]);
    const QImage frame = GrabViewWhen("simulator_full_screen", [](const QImage& f) {
        return Mean(f, 0, f.height() / 5).Brightness() > 60;
    });
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(1024, frame.width());
    EXPECT_GT(Mean(frame, 0, frame.height() / 5).Brightness(), 60.0) << "the full-screen flight is black";

    // Escape ends the flight and the window comes back as it was.
    x_.Key(main, "Escape");
    EXPECT_TRUE(
        WaitState([](auto s) { return s["running"] == 0 && s["fullscreen"] == 0 && s["menubar"] == 1; }));
    // The view's rectangle follows once the window's resize has arrived.
    EXPECT_TRUE(WaitState([&](auto s) {
        return s["viewwidth"] == windowWidth && s["viewheight"] == windowHeight &&
               s["renderwidth"] == windowWidth;
    })) << State()["viewwidth"]
        << " x " << State()["viewheight"] << ", drawn " << State()["renderwidth"];

    // A right click on the full-screen picture ends the flight too.
    x_.Key(main, "F4");
    ASSERT_TRUE(WaitState([](auto s) { return s["running"] == 1 && s["fullscreen"] == 1; })) << Output();
    std::this_thread::sleep_for(500ms);
    x_.Xdo("mousemove 500 400 click 3");
    EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 0 && s["fullscreen"] == 0; }));

    EXPECT_EQ(0, Close(pid, main)) << Output();
    EXPECT_NE(std::string::npos, Ini().find("Vollbild=1"));
    EXPECT_NE(std::string::npos, Ini().find("Bildmodus=-1"));
}

// The device's back buffer is made once at the start, at the view's size, however often the window
// system reports that size; a real change of the window's size resets it to the new one.
TEST_F(Simulator, TheDeviceIsResetOnlyWhenTheViewChangesSize) {
    PrepareCalibratedFolder();
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    ASSERT_TRUE(WaitState([](auto s) { return s["viewwidth"] > 0 && s["backwidth"] > 0; }));
    auto s = State();
    EXPECT_EQ(0, s["viewresets"]) << "the start reset the device at the size it was made at";
    EXPECT_EQ(s["viewwidth"], s["backwidth"]);
    EXPECT_EQ(s["viewheight"], s["backheight"]);

    const int width = static_cast<int>(s["viewwidth"]);
    x_.Xdo("windowsize --sync " + main + " 640 480");
    EXPECT_TRUE(WaitState([&](auto s) {
        return s["viewwidth"] != width && s["backwidth"] == s["viewwidth"] &&
               s["backheight"] == s["viewheight"] && s["renderwidth"] == s["viewwidth"];
    })) << "view "
        << State()["viewwidth"] << " x " << State()["viewheight"] << ", back buffer " << State()["backwidth"]
        << " x " << State()["backheight"];
    EXPECT_GE(State()["viewresets"], 1);
    // The picture is drawn again at the new size.
    const QImage frame = GrabViewWhen(
        "simulator_resized", [](const QImage& f) { return Mean(f, 0, f.height() / 5).Brightness() > 60; });
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(State()["viewwidth"], frame.width());
    EXPECT_GT(Mean(frame, 0, frame.height() / 5).Brightness(), 60.0) << "the resized view shows no sky";
    EXPECT_EQ(0, Close(pid, main)) << Output();
}

TEST_F(Simulator, StartsInTheShippedPanorama) {
    // First run on an empty working folder: the shipped panorama is the default scenery; its photo is
    // cut into as many tiles as the device's texture memory allows, and the picture shows.
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitPanoramaTiles(300s)) << Output();
    std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    const int tiles = ShippedPanoramaTiles(home_);
    const QImage frame = GrabViewWhen("simulator_panorama", [](const QImage& f) {
        const Band b = Mean(f, f.height() * 4 / 5, f.height());
        return b.g > b.b + 20 && b.g > b.r + 20;
    });
    ASSERT_FALSE(frame.isNull());
    // The view narrows onto the helicopter standing 5 m in front of the camera: the photo's field
    // around it (and the runway's asphalt beyond it at the top).
    const Band bottom = Mean(frame, frame.height() * 4 / 5, frame.height());
    EXPECT_GT(bottom.Brightness(), 60.0) << "the first frame is black";
    EXPECT_GT(bottom.g, bottom.b + 20) << "no field at the bottom";
    EXPECT_GT(bottom.g, bottom.r + 20) << "no field at the bottom";
    EXPECT_EQ(0, Close(pid, main)) << Output();
    std::string ini = Ini();
    EXPECT_NE(std::string::npos, ini.find("Pano=UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp")) << ini;
    EXPECT_NE(std::string::npos, ini.find("Panoaufloesung=" + std::to_string(tiles))) << ini;

    // Second run, calibrated: the tiles are reused, and a helicopter flies from the field.
    std::map<std::string, fs::file_time_type> times;
    for (const auto& e : fs::directory_iterator(home_ / "UMWELT" / "Wlp" / "Modellflugplatz"))
        if (e.path().extension() == ".dds") times[e.path().filename().string()] = e.last_write_time();
    ASSERT_GE(times.size(), static_cast<std::size_t>(tiles)) << "the tiles to watch are not there";
    ASSERT_TRUE(MarkAssignedAndCalibrated(home_ / "TALVER.INI"));
    SetSticks(true, kCentred);
    pid = Start();
    ASSERT_GT(pid, 0);
    main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    for (const auto& [name, time] : times)
        EXPECT_EQ(time, fs::last_write_time(home_ / "UMWELT" / "Wlp" / "Modellflugplatz" / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(home_ / "tmp0.dds"));
    EXPECT_EQ(0, State()["disksyncs"]) << "a start in the panorama synced files to disk";
    SetSticks(true, {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500});
    x_.Key(main, "F4");
    EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 1; })) << Output();
    EXPECT_TRUE(WaitState([](auto s) { return s["maxheight"] > 3.0; }, 90s)) << "the model did not climb";
    x_.Key(main, "Escape");
    EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 0; }));
    EXPECT_EQ(0, Close(pid, main)) << Output();
    ini = Ini();
    EXPECT_NE(std::string::npos, ini.find("Pano=UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp")) << ini;
}

} // namespace

// Closing writes the settings file once, as one replace, and keeps what other programs stored in it
// (a section of their own with its own line ends, a key the simulator does not know) byte for byte.
TEST_F(Simulator, ClosingWritesTheSettingsOnceAndKeepsForeignKeys) {
    PrepareCalibratedFolder();
    const std::string foreign = "[Fremd]\nSchluessel = Wert mit Leerzeichen \n; Kommentar\n\n";
    std::ofstream(home_ / "TALVER.INI", std::ios::binary | std::ios::app)
        << foreign << "[Allgemein]\r\nunbekannt=1\r\n";
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    const std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The temporary files' closes keep two replaces in a row from merging into one event.
    ASSERT_GE(inotify_add_watch(watch, home_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    EXPECT_EQ(0, Close(pid, main)) << Output();
    int replaced = 0;
    alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && std::string(e->name) == "TALVER.INI" && (e->mask & IN_MOVED_TO)) ++replaced;
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_EQ(1, replaced) << "the settings are written in one replace";
    const std::string ini = Ini();
    EXPECT_NE(std::string::npos, ini.find(foreign)) << ini;
    EXPECT_NE(std::string::npos, ini.find("unbekannt=1\r\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("Funktion_03=3,0")) << ini;
}
