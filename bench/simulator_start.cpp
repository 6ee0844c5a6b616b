// The simulator program under an X server of its own: start to first presented frame, then a flight
// at a 1024x600 render view with the frames per second and the process CPU time per frame.
#include "simulator/tests/SimProgramDriver.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

// Eight channel values, each 1500, written to the sticks file before every start.
const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

// Nanoseconds on the steady clock; start times subtract them from the host's "first" value, so
// both processes must read the same steady clock.
long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Keeps a reference to the X server, so it must not outlive it; the sticks, state, output and home
// folder all lie under dir_.
class Bench {
  public:
    Bench(const XServer& x, fs::path dir) : x_(x), dir_(std::move(dir)) {
        WriteSticks(dir_ / "sticks", true, kCentred);
    }
    pid_t Start() {
        // Every start rewrites the sticks file, so each one begins from the centred values
        // whatever an earlier run left there.
        WriteSticks(dir_ / "sticks", true, kCentred);
        return StartSimulator(TALVER_BENCH_HOST, x_, dir_, dir_ / "home", {"LIBGL_ALWAYS_SOFTWARE=1"});
    }
    sim_test::ProgramState State() const { return ReadState(dir_ / "state"); }
    // Until the program runs and has presented a frame; the first run's calibration and channel
    // dialogs are answered as a user would.
    bool WaitStarted(bool answerDialogs) {
        // Polls every 10 ms for up to 60 s; a positive "first" in the state file means a frame has
        // been presented.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            auto s = State();
            if (s["started"] == 1 && s["first"] > 0) return true;
            // Only the first start answers dialogs; the timed starts rely on the settings that
            // MarkCalibrated writes.
            if (answerDialogs) AnswerStartQuestions(x_, {}, false);
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    int Close(pid_t pid) {
        // Looks up the main window by its title for up to 5 s, then closes the program through its
        // menu.
        return CloseByMenu(x_, pid, x_.WaitWindow("^TALVER Modellflugsimulation", 5s), dir_ / "sticks");
    }
    bool MarkCalibrated() { return MarkAssignedAndCalibrated(dir_ / "home" / "TALVER.INI"); }
    std::string Output() const { return ReadFile(dir_ / "output.txt"); }

  private:
    const XServer& x_;
    fs::path dir_;
};

} // namespace

int main(int argc, char** argv) {
    // Non-numeric arguments give 0 from atoi or atof and are raised to the minimum of 1; the
    // defaults are 5 starts, 5 s of flight and 10 s of idling.
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double flightSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 5.0;
    const double idleSeconds = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 10.0;
    XServer x("1280x800x24");
    if (!x.Ok()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    char tmpl[] = "/tmp/talver-simbench-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    Bench bench(x, dir);
    int rc = 0;

    // First start on an empty working folder: it writes the settings; not timed.
    pid_t pid = bench.Start();
    if (pid <= 0 || !bench.WaitStarted(true)) {
        std::fprintf(stderr, "the first start failed:\n%s\n", bench.Output().c_str());
        rc = 1;
    }
    // The program is closed even when the wait failed, because a started process may still be
    // running.
    if (pid > 0) bench.Close(pid);
    if (rc == 0 && !bench.MarkCalibrated()) {
        std::fprintf(stderr, "the settings file lacks the channel keys\n");
        rc = 1;
    }

    std::vector<double> startMs;
    for (int i = 0; rc == 0 && i < starts; ++i) {
        const long long t0 = SteadyNs();
        pid = bench.Start();
        if (pid <= 0 || !bench.WaitStarted(false)) {
            std::fprintf(stderr, "start %d failed:\n%s\n", i + 1, bench.Output().c_str());
            rc = 1;
            if (pid > 0) WaitExitCode(pid, 0);
            break;
        }
        // Start time in ms: if "first" is t0 + 850000000 ns, this gives 850 ms.
        startMs.push_back((bench.State()["first"] - static_cast<double>(t0)) / 1e6);
        // The last start keeps running for the idle and flight measurements below.
        if (i + 1 < starts) {
            kill(pid, SIGTERM);
            WaitExitCode(pid, 5);
        }
    }
    if (rc == 0) {
        std::vector<double> sorted = startMs;
        std::sort(sorted.begin(), sorted.end());
        // The median is sorted[size/2], the upper middle for an even count, so with 4 starts it is
        // index 2.
        std::printf(
            "start to first presented frame over %zu starts: min %.0f ms, median %.0f ms, max %.0f ms\n",
            sorted.size(), sorted.front(), sorted[sorted.size() / 2], sorted.back());

        // Idling in the still picture (the shipped panorama, the default scenery): CPU per
        // second with nothing changed, then after the model file was written anew (read again).
        auto idle = [&](const char* what) {
            // Waits 1 s before the first sample. CPU ms per wall second divided by 10 gives
            // percent of one core: 25 ms a second prints 2.5 %.
            std::this_thread::sleep_for(1s);
            auto a = bench.State();
            std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
            auto b = bench.State();
            const double seconds = (b["now"] - a["now"]) / 1e9, cpuMs = (b["cpu"] - a["cpu"]) / 1e6;
            std::printf("idle %s for %.1f s: CPU %.1f ms a second (%.2f %% of one core)\n", what, seconds,
                        cpuMs / seconds, cpuMs / 10.0 / seconds);
        };
        idle("with nothing changed");
        const fs::path model = dir / "home" / "HELI" / "TRAINER.MOD";
        const double before = bench.State()["modeltime"];
        const long long t0 = SteadyNs();
        // Moves the model file's write time 2 s later, then waits up to 10 s for the host's
        // modeltime to change. On timeout the printed delay is about 10000 ms.
        fs::last_write_time(model, fs::last_write_time(model) + 2s);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (bench.State()["modeltime"] == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        std::printf("model file changed: read again after %.0f ms\n", (SteadyNs() - t0) / 1e6);
        idle("after the model was read again");

        // A flight at a 1024x600 render view, started by its key.
        const std::string main = x.WaitWindow("^TALVER Modellflugsimulation", 5s);
        std::this_thread::sleep_for(1s);
        // Presses F4 and waits up to 10 s for the host to report running as 1.
        x.Key(main, "F4");
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (bench.State()["running"] != 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        auto a = bench.State();
        if (a["running"] != 1) {
            std::fprintf(stderr, "the flight did not start:\n%s\n", bench.Output().c_str());
            rc = 1;
        } else {
            // Frames come from the host's count of swap calls. CPU per frame is 0 when no frame
            // was counted, which avoids a division by zero.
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
        // Ends the one start left running; earlier starts were ended in the loop.
        kill(pid, SIGTERM);
        WaitExitCode(pid, 5);
    }
    std::error_code ec;
    // Uses the error_code overload so a failed removal does not throw and the exit code stays rc.
    fs::remove_all(dir, ec);
    return rc;
}
