// The simulator program under an X server of its own: start to first presented frame, then a flight
// at a 1024x600 render view with the frames per second and the process CPU time per frame.
#include <algorithm>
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

// ":N"; written out so GCC 12 sees no overlapping copy in the concatenation.
std::string DisplayName(int n) {
    std::string name(1, ':');
    name += std::to_string(n);
    return name;
}

class Display {
  public:
    Display() {
        for (int n = 171; n < 240; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            number_ = n;
            pid_ = Spawn({"Xvfb", DisplayName(n), "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {},
                         "/dev/null");
            for (int i = 0; i < 100 && pid_ > 0; ++i) {
                if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return;
                std::this_thread::sleep_for(50ms);
            }
            Stop();
        }
    }
    ~Display() { Stop(); }
    bool Ok() const { return pid_ > 0; }
    std::string Name() const { return DisplayName(number_); }
    std::string Xdo(const std::string& args) const {
        return Run("DISPLAY=" + Name() + " xdotool " + args + " 2>/dev/null");
    }
    std::string WaitWindow(const std::string& nameRegex, std::chrono::milliseconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            std::istringstream ids(Xdo("search --onlyvisible --name '" + nameRegex + "'"));
            std::string id;
            if (ids >> id) return id;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < end);
        return {};
    }
    void Key(const std::string& window, const std::string& keys) const {
        Xdo("windowfocus --sync " + window);
        std::this_thread::sleep_for(100ms);
        Xdo("key " + keys);
    }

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

std::map<std::string, double> ReadState(const fs::path& file) {
    std::map<std::string, double> s;
    std::ifstream in(file);
    std::string key;
    double value = 0;
    while (in >> key >> value)
        s[key] = value;
    return s;
}

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Bench {
  public:
    Bench(const Display& display, fs::path dir) : display_(display), dir_(std::move(dir)) {
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        SetSticks(true);
    }
    void SetSticks(bool on) {
        std::ofstream(dir_ / "sticks.tmp")
            << (on ? "on" : "off") << " 1500 1500 1500 1500 1500 1500 1500 1500\n";
        fs::rename(dir_ / "sticks.tmp", dir_ / "sticks");
    }
    pid_t Start() {
        std::error_code ec;
        fs::remove(dir_ / "state", ec);
        return Spawn({TALVER_BENCH_HOST},
                     {{"DISPLAY", display_.Name()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"},
                      {"TALVER_HOME", (dir_ / "home").string()},
                      {"TALVER_SHARE", TALVER_BUILT_DATA},
                      {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
                      {"TALVER_BENCH_STICKS", (dir_ / "sticks").string()},
                      {"TALVER_BENCH_STATE", (dir_ / "state").string()}},
                     (dir_ / "output.txt").string());
    }
    std::map<std::string, double> State() const { return ReadState(dir_ / "state"); }
    // Until the program runs and has presented a frame; the first run's calibration and channel
    // dialogs are answered as a user would.
    bool WaitStarted(bool answerDialogs) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            auto s = State();
            if (s["started"] == 1 && s["first"] > 0) return true;
            if (answerDialogs) {
                std::string box = display_.WaitWindow("^Nullstellung kalibrieren$", 0ms);
                if (!box.empty()) display_.Key(box, "Return");
                for (const char* title : {"^Ergebnis der Kalibrierung$", "^Kanalzuordnung einstellen$"}) {
                    box = display_.WaitWindow(title, 0ms);
                    if (!box.empty()) display_.Key(box, "Escape");
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    int Close(pid_t pid) {
        SetSticks(false);
        const std::string main = display_.WaitWindow("^TALVER Modellflugsimulation", 5s);
        for (int attempt = 0; attempt < 3 && !main.empty(); ++attempt) {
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
    // The transmitter assigned (channels 1 to 4) and calibrated, so later starts ask nothing.
    bool MarkCalibrated() {
        std::ifstream in(dir_ / "home" / "TALVER.INI", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{{"Funktion_00", "0,0"},
                                                                                  {"Funktion_01", "1,0"},
                                                                                  {"Funktion_02", "2,0"},
                                                                                  {"Funktion_03", "3,0"},
                                                                                  {"Kalibriert", "1"}}) {
            const std::size_t at = text.find(key + "=");
            if (at == std::string::npos) return false;
            text.replace(at, text.find('\r', at) - at, key + "=" + value);
        }
        std::ofstream(dir_ / "home" / "TALVER.INI", std::ios::binary) << text;
        return true;
    }
    std::string Output() const {
        std::ifstream in(dir_ / "output.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    const Display& display_;
    fs::path dir_;
};

} // namespace

int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double flightSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 5.0;
    Display display;
    if (!display.Ok()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    char tmpl[] = "/tmp/talver-simbench-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    Bench bench(display, dir);
    int rc = 0;

    // First start on an empty working folder: it writes the settings; not timed.
    pid_t pid = bench.Start();
    if (pid <= 0 || !bench.WaitStarted(true)) {
        std::fprintf(stderr, "the first start failed:\n%s\n", bench.Output().c_str());
        rc = 1;
    }
    if (pid > 0) bench.Close(pid);
    if (rc == 0 && !bench.MarkCalibrated()) {
        std::fprintf(stderr, "the settings file lacks the channel keys\n");
        rc = 1;
    }

    std::vector<double> startMs;
    for (int i = 0; rc == 0 && i < starts; ++i) {
        bench.SetSticks(true);
        const long long t0 = SteadyNs();
        pid = bench.Start();
        if (pid <= 0 || !bench.WaitStarted(false)) {
            std::fprintf(stderr, "start %d failed:\n%s\n", i + 1, bench.Output().c_str());
            rc = 1;
            if (pid > 0) WaitExit(pid, 0ms);
            break;
        }
        startMs.push_back((bench.State()["first"] - static_cast<double>(t0)) / 1e6);
        if (i + 1 < starts) {
            kill(pid, SIGTERM);
            WaitExit(pid, 5s);
        }
    }
    if (rc == 0) {
        std::vector<double> sorted = startMs;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "start to first presented frame over %zu starts: min %.0f ms, median %.0f ms, max %.0f ms\n",
            sorted.size(), sorted.front(), sorted[sorted.size() / 2], sorted.back());

        // A flight at a 1024x600 render view, started by its key.
        const std::string main = display.WaitWindow("^TALVER Modellflugsimulation", 5s);
        std::this_thread::sleep_for(1s);
        display.Key(main, "F4");
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (bench.State()["running"] != 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        auto a = bench.State();
        if (a["running"] != 1) {
            std::fprintf(stderr, "the flight did not start:\n%s\n", bench.Output().c_str());
            rc = 1;
        } else {
            std::this_thread::sleep_for(1s); // past the flight's first frames
            a = bench.State();
            std::this_thread::sleep_for(std::chrono::duration<double>(flightSeconds));
            auto b = bench.State();
            const double frames = b["frames"] - a["frames"], seconds = (b["now"] - a["now"]) / 1e9,
                         cpuMs = (b["cpu"] - a["cpu"]) / 1e6;
            std::printf("flight at %gx%g for %.1f s: %.0f frames, %.1f frames/s, CPU %.1f ms a frame "
                        "(%.0f %% of one core), still running: %s\n",
                        b["width"], b["height"], seconds, frames, frames / seconds,
                        frames > 0 ? cpuMs / frames : 0.0, cpuMs / 10.0 / seconds,
                        b["running"] == 1 ? "yes" : "no");
        }
        kill(pid, SIGTERM);
        WaitExit(pid, 5s);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}
