// Start to first presented frame of the real program, from a working folder that is already set up,
// in the shipped panorama and in the 3D world, on a bare X server and then with a window manager
// (openbox) framing the window. The starts of the two sceneries take turns, so a change of the machine's
// load falls on both alike; the minimum is the figure to compare, the spread says how busy the machine
// was.
#include "simulator/tests/SimProgramDriver.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The scenery of the next start: the panorama the first start wrote (the shipped default) or the 3D
// world ("Pano=" empty).
bool ChooseScenery(const fs::path& ini, bool panorama) {
    static std::string shipped;
    std::string text = ReadFile(ini);
    const std::size_t at = text.find("\nPano=");
    if (at == std::string::npos) return false;
    const std::size_t end = text.find('\r', at + 1);
    if (shipped.empty()) shipped = text.substr(at + 1, end - at - 1);
    text.replace(at + 1, end - at - 1, panorama ? shipped : "Pano=");
    std::ofstream(ini, std::ios::binary) << text;
    return shipped.size() > 5;
}

// One start: wall time to the first presented frame, the process's CPU time (all threads) and its page
// faults by then.
struct Figures {
    double ms = -1, cpuMs = 0, faults = 0;
};

struct Run {
    const XServer& x;
    fs::path dir;

    pid_t Start() {
        WriteSticks(dir / "sticks", true, kCentred);
        return StartSimulator(TALVER_BENCH_HOST, x, dir, dir / "home", {"LIBGL_ALWAYS_SOFTWARE=1"});
    }
    ProgramState State() const { return ReadState(dir / "state"); }
    // Until the program has presented a frame; a fresh folder's questions answered as a user would.
    bool WaitPresented(bool answerDialogs) {
        const auto end = std::chrono::steady_clock::now() + (answerDialogs ? 600s : 60s);
        while (std::chrono::steady_clock::now() < end) {
            auto s = State();
            if (s["started"] == 1 && s["first"] > 0) return true;
            if (answerDialogs) AnswerStartQuestions(x, {}, ShippedPanoramaTiles(dir / "home") != 0);
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // One start (its time negative when it failed); the program is ended afterwards.
    Figures TimedStart() {
        const long long t0 = SteadyNs();
        const pid_t pid = Start();
        Figures r;
        if (pid > 0 && WaitPresented(false)) {
            ProgramState s = State();
            r.ms = (s["first"] - static_cast<double>(t0)) / 1e6;
            r.cpuMs = s["firstcpu"] / 1e6;
            r.faults = s["firstfaults"];
        }
        if (pid > 0) {
            kill(pid, SIGTERM);
            WaitExitCode(pid, 10);
        }
        return r;
    }
};

// A window manager (openbox) on the server, once it announces itself on the root window; -1 when it does
// not come.
pid_t StartWindowManager(const XServer& x, const fs::path& dir) {
    fs::create_directories(dir / "wmhome");
    const pid_t wm = program_test::Spawn({"/usr/bin/openbox", "--sm-disable"},
                                         {"DISPLAY=" + x.Name(), "HOME=" + (dir / "wmhome").string()},
                                         (dir / "openbox.txt").string());
    ::Display* d = wm > 0 ? XOpenDisplay(x.Name().c_str()) : nullptr;
    if (!d) return -1;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool there = false;
    for (int i = 0; i < 300 && !there; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        there = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                   &n, &after, &data) == Success &&
                type != 0;
        if (data) XFree(data);
        if (!there) std::this_thread::sleep_for(100ms);
    }
    XCloseDisplay(d);
    return there ? wm : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Report(const char* what, const std::vector<Figures>& starts) {
    std::vector<double> ms, cpu, faults;
    for (const Figures& s : starts)
        ms.push_back(s.ms), cpu.push_back(s.cpuMs), faults.push_back(s.faults);
    std::printf("%s, %zu starts: to first presented frame min %.0f ms, median %.0f ms, max %.0f ms; "
                "CPU (all threads) median %.0f ms; page faults median %.0f\n",
                what, ms.size(), *std::min_element(ms.begin(), ms.end()), Median(ms),
                *std::max_element(ms.begin(), ms.end()), Median(cpu), Median(faults));
}

} // namespace

// Arguments: the number of timed starts of each scenery (default 10); a folder to set up and keep
// (for a profiler's runs of the host), else a temporary one that is removed.
int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    XServer x("1280x800x24");
    if (!x.Ok()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    fs::path dir;
    if (argc > 2) {
        dir = argv[2];
        fs::create_directories(dir);
    } else {
        char tmpl[] = "/tmp/talver-startbench-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    Run run{x, dir};
    const fs::path ini = dir / "home" / "TALVER.INI";
    int rc = 0;

    // Setting up: the first start copies the shipped data, cuts the panorama into tiles and writes the
    // settings; then one start in each scenery, so whatever a scenery's first start makes is there.
    pid_t pid = run.Start();
    if (pid <= 0 || !run.WaitPresented(true)) {
        std::fprintf(stderr, "the first start failed:\n%s\n", ReadFile(dir / "output.txt").c_str());
        rc = 1;
    }
    if (pid > 0) CloseByMenu(x, pid, x.WaitWindow("^TALVER Modellflugsimulation", 5s), dir / "sticks");
    if (rc == 0 && !MarkAssignedAndCalibrated(ini)) {
        std::fprintf(stderr, "the settings file lacks the channel keys\n");
        rc = 1;
    }
    for (bool panorama : {false, true})
        if (rc == 0 && (!ChooseScenery(ini, panorama) || run.TimedStart().ms < 0)) {
            std::fprintf(stderr, "a start to set up failed:\n%s\n", ReadFile(dir / "output.txt").c_str());
            rc = 1;
        }

    // The timed starts, first on the bare server, then with the window manager.
    pid_t wm = -1;
    for (const bool framed : {false, true}) {
        if (rc == 0 && framed && (wm = StartWindowManager(x, dir)) <= 0) {
            std::fprintf(stderr, "openbox did not start\n");
            rc = 1;
        }
        std::vector<Figures> world, pano;
        for (int i = 0; rc == 0 && i < starts; ++i)
            for (bool panorama : {false, true}) {
                ChooseScenery(ini, panorama);
                const Figures s = run.TimedStart();
                if (s.ms < 0) {
                    std::fprintf(stderr, "a start failed:\n%s\n", ReadFile(dir / "output.txt").c_str());
                    rc = 1;
                    break;
                }
                (panorama ? pano : world).push_back(s);
            }
        if (rc == 0) {
            Report(framed ? "3D world, openbox" : "3D world", world);
            Report(framed ? "panorama, openbox" : "panorama", pano);
        }
    }
    if (wm > 0) program_test::KillGroup(wm);
    if (argc <= 2) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return rc;
}
