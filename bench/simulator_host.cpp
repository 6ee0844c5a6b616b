// The simulator as the start-up and frame-rate benchmark runs it: the real program with a fake USB
// interface box (sticks from a text file), message boxes answered as Enter would, the render view held
// at a fixed size, and a state file with the presented frames and the process CPU time.
#include "flight/Sim.h"
#include "platform/ui/MessageService.h"
#include "simulator/AppState.h"
#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"
#include "simulator/SimView.h"
#include "simulator/tests/FileSticks.h"
#include "transmitter/Transmitter.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <sys/resource.h>

namespace {

std::atomic<long long> presented{0};
std::atomic<long long> firstPresentNs{0};
// At the first presented frame: the process's CPU time (all threads) and its page faults, which show
// what the start cost apart from how busy the machine is.
std::atomic<long long> firstCpuNs{0};
std::atomic<long long> firstFaults{0};

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CountPresent() {
    if (presented.fetch_add(1) != 0) return;
    firstPresentNs = SteadyNs();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    firstCpuNs = cpu.tv_sec * 1000000000LL + cpu.tv_nsec;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    firstFaults = usage.ru_minflt + usage.ru_majflt;
}

} // namespace

// Every presented frame of the render view passes through the GL library's swap; this program
// exports its own so it sees them (the plugins resolve the symbol here first).
extern "C" {
void glXSwapBuffers(void* display, unsigned long drawable) {
    using Fn = void (*)(void*, unsigned long);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    CountPresent();
    if (next) next(display, drawable);
}
unsigned eglSwapBuffers(void* display, void* surface) {
    using Fn = unsigned (*)(void*, void*);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    CountPresent();
    return next ? next(display, surface) : 0;
}
}

int main(int argc, char** argv) {
    const char* state = std::getenv("TALVER_E2E_STATE");
    const int viewW = 1024, viewH = 600;
    auto sticks = InstallFileSticks("TALVER_E2E_STICKS");
    // The software renderer's notice would wait for a key: answered as Enter at once.
    platform::ScriptedMessageService messages;
    platform::SetAppMessages(&messages);
    QTimer* poll = nullptr;
    const int code = RunTalver(argc, argv, [&] {
        poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, [&] {
            for (QWindow* w : QGuiApplication::allWindows())
                if (auto* view = dynamic_cast<CSimView*>(w); view && theApp && theApp->Frame()) {
                    const int dw = viewW - view->width(), dh = viewH - view->height();
                    if (dw || dh)
                        theApp->Frame()->resize(theApp->Frame()->width() + dw,
                                                theApp->Frame()->height() + dh);
                }
            if (!state) return;
            timespec cpu{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            int vw = 0, vh = 0;
            for (QWindow* w : QGuiApplication::allWindows())
                if (auto* view = dynamic_cast<CSimView*>(w)) vw = view->width(), vh = view->height();
            std::ostringstream out;
            out << "started 1\nrunning " << SimRunning << "\nframes " << presented.load() << "\nfirst "
                << firstPresentNs.load() << "\nfirstcpu " << firstCpuNs.load() << "\nfirstfaults "
                << firstFaults.load() << "\nnow " << SteadyNs() << "\ncpu "
                << (cpu.tv_sec * 1000000000LL + cpu.tv_nsec) << "\nwidth " << vw << "\nheight " << vh
                << "\nheightm " << Simulation.model.position.y << "\nmodeltime "
                << (theApp ? theApp->modelFileTime : 0) << "\n";
            std::ofstream(std::string(state) + ".tmp") << out.str();
            std::rename((std::string(state) + ".tmp").c_str(), state);
        });
        poll->start(50);
    });
    delete poll;
    platform::SetAppMessages(nullptr);
    SetHidBackend(nullptr);
    return code;
}
