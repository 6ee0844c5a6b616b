// The program end to end under an X server of the test's own: start on an empty working folder,
// the first frame, a flight by keys with scripted sticks, a changed model file, the close.
#include <gtest/gtest.h>

#include "platform/image/Image.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& output) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [k, v] : env)
        envText.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit status, or -1 when it did not end in time (then it is killed).
int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

class Display {
  public:
    Display() {
        for (int n = 91; n < 160; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            number_ = n;
            pid_ = Spawn({"Xvfb", ":" + std::to_string(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                         {}, "/dev/null");
            for (int i = 0; i < 100 && pid_ > 0; ++i) {
                if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return;
                std::this_thread::sleep_for(50ms);
            }
            Stop();
        }
    }
    ~Display() { Stop(); }
    bool Ok() const { return pid_ > 0; }
    std::string Name() const { return ":" + std::to_string(number_); }
    std::string Xdo(const std::string& args) const {
        return Run("DISPLAY=" + Name() + " xdotool " + args + " 2>/dev/null");
    }
    // The first visible window whose name matches, "" when none appears in time.
    std::string WaitWindow(const std::string& nameRegex, std::chrono::milliseconds timeout = 60s) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream ids(Xdo("search --onlyvisible --name '" + nameRegex + "'"));
            std::string id;
            if (ids >> id) return id;
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    void Key(const std::string& window, const std::string& keys) const {
        Xdo("windowfocus --sync " + window);
        std::this_thread::sleep_for(100ms);
        Xdo("key " + keys);
    }
    // The window's contents (xwd), as an image; empty when it cannot be grabbed.
    platform::Image Grab(const std::string& window, const fs::path& file) const {
        Run("DISPLAY=" + Name() + " xwd -silent -id " + window + " > '" + file.string() + "'");
        return ReadXwd(file);
    }
    static platform::Image ReadXwd(const fs::path& file);

  private:
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    int number_ = 0;
    pid_t pid_ = -1;
};

// X window dumps of a 24-bit TrueColor visual in ZPixmap form, 32 bits a pixel.
platform::Image Display::ReadXwd(const fs::path& file) {
    platform::Image image;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 100) return image;
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]);
    };
    const std::uint32_t header = u32(0), width = u32(16), height = u32(20), byteOrder = u32(28),
                        bpp = u32(44), bytesPerLine = u32(48), colours = u32(76);
    if (bpp != 32 || width == 0 || height == 0 || width > 8192 || height > 8192) return image;
    const std::size_t offset = header + colours * 12;
    if (d.size() < offset + static_cast<std::size_t>(bytesPerLine) * height) return image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &d[offset + y * bytesPerLine + x * 4];
            std::uint8_t* q = image.Pixel(static_cast<int>(x), static_cast<int>(y));
            if (byteOrder == 0) { // LSB first: B G R x
                q[0] = p[0], q[1] = p[1], q[2] = p[2];
            } else {
                q[0] = p[3], q[1] = p[2], q[2] = p[1];
            }
            q[3] = 255;
        }
    return image;
}

struct Band {
    double r = 0, g = 0, b = 0;
    double Brightness() const { return r + g + b; }
};
Band Mean(const platform::Image& image, int y0, int y1) {
    Band m;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            m.b += p[0], m.g += p[1], m.r += p[2];
            ++n;
        }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}

std::map<std::string, double> ReadState(const fs::path& file) {
    std::map<std::string, double> s;
    std::ifstream in(file);
    std::string key;
    double value = 0;
    while (in >> key >> value)
        s[key] = value;
    return s;
}

class Simulator : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << "Xvfb could not be started";
        char tmpl[] = "/tmp/talver-e2e-XXXXXX";
        dir_ = mkdtemp(tmpl);
        home_ = dir_ / "home";
        runtime_ = dir_ / "run";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        SetSticks(true, {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500});
    }
    void TearDown() override {
        if (const char* keep = std::getenv("TALVER_TEST_PICTURES")) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            for (const auto& e : fs::directory_iterator(dir_, ec))
                if (e.path().extension() == ".png")
                    fs::copy_file(e.path(), fs::path(keep) / e.path().filename(),
                                  fs::copy_options::overwrite_existing, ec);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void SetSticks(bool on, std::vector<int> us) {
        std::ofstream out(dir_ / "sticks.tmp");
        out << (on ? "on" : "off");
        for (int v : us)
            out << ' ' << v;
        out << '\n';
        out.close();
        fs::rename(dir_ / "sticks.tmp", dir_ / "sticks");
    }
    pid_t Start() {
        std::error_code ec;
        fs::remove(dir_ / "state", ec);
        return Spawn({TALVER_E2E_HOST},
                     {{"DISPLAY", display_.Name()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"TALVER_HOME", home_.string()},
                      {"TALVER_SHARE", TALVER_BUILT_DATA},
                      {"XDG_RUNTIME_DIR", runtime_.string()},
                      {"TALVER_E2E_STICKS", (dir_ / "sticks").string()},
                      {"TALVER_E2E_STATE", (dir_ / "state").string()},
                      {"ASAN_OPTIONS", "detect_leaks=0"}},
                     (dir_ / "output.txt").string());
    }
    // Answers the start-up messages (the software renderer's warning) until the program runs.
    std::string WaitStarted() {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            if (ReadState(dir_ / "state")["started"] == 1)
                return display_.WaitWindow("^TALVER Modellflugsimulation");
            std::string box = display_.WaitWindow("^TALVER$", 200ms);
            if (!box.empty()) display_.Key(box, "Return");
            // A transmitter never calibrated: the calibration runs and its result is cancelled;
            // the channel assignment that may follow is cancelled too.
            box = display_.WaitWindow("^Nullstellung kalibrieren$", 100ms);
            if (!box.empty()) display_.Key(box, "Return");
            for (const char* title : {"^Ergebnis der Kalibrierung$", "^Kanalzuordnung einstellen$"}) {
                box = display_.WaitWindow(title, 100ms);
                if (!box.empty()) display_.Key(box, "Escape");
            }
        }
        return {};
    }
    template <class Pred> bool WaitState(Pred pred, std::chrono::milliseconds timeout = 60s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (pred(ReadState(dir_ / "state"))) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // "Datei > Beenden" by its keys; the exit status, -1 when the program does not end.
    int CloseAndWait(pid_t pid, const std::string& main) {
        // With the box's transmitter on, the close first asks to switch it off.
        SetSticks(false, {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500});
        for (int attempt = 0; attempt < 3; ++attempt) {
            display_.Key(main, "alt+d");
            std::this_thread::sleep_for(1s);
            display_.Xdo("key b");
            int status = 0;
            for (int i = 0; i < 100; ++i) {
                if (waitpid(pid, &status, WNOHANG) == pid)
                    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                std::this_thread::sleep_for(100ms);
            }
        }
        return WaitExit(pid, 1s);
    }
    std::string Output() {
        std::ifstream in(dir_ / "output.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Ini() {
        std::ifstream in(home_ / "TALVER.INI", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    Display display_;
    fs::path dir_, home_, runtime_;
};

TEST_F(Simulator, StartsOnAnEmptyFolderFliesAndCloses) {
    // First run: an empty working folder; the world shows; the window closes and the settings stay.
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    EXPECT_EQ(1, ReadState(dir_ / "state")["interface"]) << "the fake box is found";
    std::this_thread::sleep_for(1s);
    const std::string view = display_.WaitWindow("^TalverView$");
    ASSERT_FALSE(view.empty());
    platform::Image frame = display_.Grab(view, dir_ / "first.xwd");
    ASSERT_FALSE(frame.Empty());
    std::vector<std::uint8_t> png;
    if (platform::EncodePng(frame, png))
        std::ofstream(dir_ / "simulator_first_frame.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const Band top = Mean(frame, 0, frame.height / 5),
               bottom = Mean(frame, frame.height * 4 / 5, frame.height);
    EXPECT_GT(top.Brightness() + bottom.Brightness(), 60.0) << "the first frame is black";
    EXPECT_GT(top.b, top.r) << "no sky at the top";
    EXPECT_GT(top.b - top.r, bottom.b - bottom.r) << "the sky is not above the ground";
    EXPECT_EQ(0, CloseAndWait(pid, main)) << Output();
    const std::string ini = Ini();
    for (const char* key :
         {"[Allgemein]", "Version=4017", "Hauptfenster=", "Extern=2", "IO-Adr=1", "[Szenerie]",
          "Himmel=sonnig", "[Kanalzuordnung]", "Funktion_11=-1,0", "[Kalibrierung]",
          "Kanal_7=", "[Simulationsparameter]", "[Physikparameter]", "MOD_NAME=TRAINER"})
        EXPECT_NE(std::string::npos, ini.find(key)) << key << " missing in\n" << ini;

    // Second run: the transmitter assigned (channels 1 to 4) and calibrated.
    {
        std::string text = ini;
        auto set = [&](const std::string& key, const std::string& value) {
            const std::size_t at = text.find(key + "=");
            ASSERT_NE(std::string::npos, at) << key;
            text.replace(at, text.find('\r', at) - at, key + "=" + value);
        };
        set("Funktion_00", "0,0");
        set("Funktion_01", "1,0");
        set("Funktion_02", "2,0");
        set("Funktion_03", "3,0");
        set("Kalibriert", "1");
        std::ofstream(home_ / "TALVER.INI", std::ios::binary) << text;
    }
    SetSticks(true, {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500});
    pid = Start();
    ASSERT_GT(pid, 0);
    main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    // Collective full up: the helicopter climbs.
    SetSticks(true, {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500});
    display_.Key(main, "F4");
    EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 1; })) << Output();
    EXPECT_TRUE(WaitState([](auto s) { return s["maxheight"] > 3.0; }, 90s)) << "the model did not climb";
    display_.Key(main, "Escape");
    EXPECT_TRUE(WaitState([](auto s) { return s["running"] == 0; }));
    // A model file written anew (as the editor does) is read again once it stands still.
    const fs::path model = home_ / "HELI" / "TRAINER.MOD";
    fs::last_write_time(model, fs::last_write_time(model) + 5s);
    EXPECT_TRUE(WaitState([](auto s) { return s["reloads"] >= 1; }));
    EXPECT_EQ(0, CloseAndWait(pid, main)) << Output();
    EXPECT_NE(std::string::npos, Ini().find("Funktion_03=3,0"));
}

TEST_F(Simulator, StartsInTheShippedPanorama) {
    // The shipped panorama's file and photo are generated, but the panorama is not drawn yet and the
    // settings do not name it: until then this run would only repeat the 3D-world start.
    GTEST_SKIP() << "the panorama is not drawn yet";
    bool shipped = false;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(TALVER_BUILT_DATA, ec))
        if (e.path().extension() == ".wlp" || e.path().extension() == ".WLP") shipped = true;
    if (!shipped) GTEST_SKIP() << "no panorama scenery is shipped in this build";
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    std::string main = WaitStarted();
    ASSERT_FALSE(main.empty()) << Output();
    const std::string view = display_.WaitWindow("^TalverView$");
    platform::Image frame = display_.Grab(view, dir_ / "pano.xwd");
    ASSERT_FALSE(frame.Empty());
    EXPECT_GT(Mean(frame, 0, frame.height).Brightness(), 60.0);
    EXPECT_EQ(0, CloseAndWait(pid, main)) << Output();
}

} // namespace
