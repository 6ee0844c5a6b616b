// The simulator as the end-to-end test runs it: a fake USB interface box whose sticks follow a text
// file, and a state file the test polls. Everything else is the real program.
#include "engine/DX.h"
#include "flight/Recorder.h"
#include "flight/Sim.h"
#include "platform/ui/tests/TextProbe.h"
#include "scenery/PanoTiles.h"
#include "simulator/AppState.h"
#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"
#include "simulator/SimView.h"
#include "simulator/tests/E2EProbes.h"
#include "simulator/tests/FileSticks.h"
#include "simulator/tests/SettleEcho.h"
#include "transmitter/Transmitter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace {

// Whether the "Sound ausgeben" box of the open simulation sheet is enabled: -1 no sheet is open.
int SoundOption() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        auto* sound = w->findChild<QCheckBox*>("1150");
        if (sound && w->findChild<QCheckBox*>("1149")) return sound->isEnabled() ? 1 : 0;
    }
    return -1;
}

// Whether the V-Sync item of the menu is enabled (as its update handler left it when the menu opened).
int VSyncItem(CMainFrame* frame) {
    if (!frame) return -1;
    for (QAction* a : frame->menuBar()->findChildren<QAction*>())
        if (a->text() == "V-Sync") return a->isEnabled() ? 1 : 0;
    return -1;
}

// The size of the device's back buffer, empty without a device.
QSize BackBufferSize() {
    platform::Device* device = Renderer.Device();
    platform::RefPtr<platform::Surface> back;
    platform::D3DSURFACE_DESC d{};
    if (!device ||
        platform::FAILED(device->GetBackBuffer(0, platform::D3DBACKBUFFER_TYPE_MONO, back.Put())) || !back ||
        platform::FAILED(back->GetDesc(&d)))
        return {};
    return QSize(static_cast<int>(d.Width), static_cast<int>(d.Height));
}

// The step text the tile-cutting dialog shows, empty while none shows.
QString SplitStepText() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* step = w->findChild<QLabel*>("1116"); step && w->findChild<QLabel*>("1194"))
            return step->text();
    }
    return {};
}

// The step's string id, 0 for none.
int SplitStep(const QString& t) {
    if (t.isEmpty()) return 0;
    if (t.contains("filtern") || t.contains("Filtering")) return 61338;
    if (t.contains("schreiben") || t.contains("Writing")) return 61339;
    if (t.contains("Kachel") || t.contains("tile")) return 61340;
    return 61337;
}

// A step of the tile cutting as a bit: reading the photo 0, then filtering and writing tile n at
// 2n - 1 and 2n.
int StepBit(int text, int tile) {
    if (text == 61337) return 0;
    if ((text != 61338 && text != 61339) || tile < 1 || tile > 8) return -1;
    return 2 * tile - (text == 61338 ? 1 : 0);
}

// The highest step the tile-cutting dialog showed, and the bits of all it showed. It runs during the
// start-up, so it is watched from the application's first moment on.
int splitStep = 0;
std::mutex splitMutex;
std::condition_variable splitShown;
int splitSteps = 0;      // under splitMutex
bool holdGaveUp = false; // under splitMutex

void SeeTileCutting() {
    const QString text = SplitStepText();
    const int step = SplitStep(text);
    splitStep = std::max(splitStep, step);
    static const QRegularExpression number("\\d+");
    const int bit = StepBit(step, number.match(text).captured().toInt());
    if (bit < 0) return;
    const std::lock_guard lock(splitMutex);
    splitSteps |= 1 << bit;
    splitShown.notify_all();
}

int SplitSteps() {
    const std::lock_guard lock(splitMutex);
    return splitSteps;
}

// With TALVER_E2E_HOLD_TILES the worker waits after each step until the dialog has shown it, so a fast
// build cuts no tile between two of the dialog's looks. A dialog that never shows it lets the worker go
// on after a while, so the test fails on what was shown instead of hanging.
void HoldUntilShown(const PanoSplitProgress& progress) {
    const int bit = StepBit(progress.stepText.load(), progress.tile.load());
    if (bit < 0) return;
    std::unique_lock lock(splitMutex);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A cancel is not signalled: looked at now and then.
    while (!holdGaveUp && !(splitSteps & (1 << bit)) && progress.cancel.load() == 0) {
        if (std::chrono::steady_clock::now() >= end) holdGaveUp = true;
        splitShown.wait_for(lock, std::chrono::milliseconds(100));
    }
}

// With TALVER_E2E_RECORDING_LIMIT the files this program writes end at that many bytes while it records a
// flight (a disk that is full), and only then: its other files are written as ever.
void LimitFilesWhileRecording() {
    static const char* limit = std::getenv("TALVER_E2E_RECORDING_LIMIT");
    static bool applied = false;
    static rlimit saved{};
    if (!limit) return;
    const bool recording = Flugrecorder.RecorderState == RECORDER_RECORDING;
    if (recording == applied) return;
    applied = recording;
    if (!recording) {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        return;
    }
    ::getrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = saved;
    r.rlim_cur = std::strtoull(limit, nullptr, 10);
    ::setrlimit(RLIMIT_FSIZE, &r);
}

// With TALVER_E2E_FRAME_MS every frame of a running flight lasts about that many milliseconds, as on a
// machine too slow for the scenery: the program's own call around each drawn frame waits out the rest
// once the frame is drawn, right before the step takes its time. The first frame of a flight, and of each
// restart, counts from its start: its clock started at the reset. Wrapped again whenever the program sets
// its call anew (a new device).
struct StretchFrames {
    std::function<void(bool)> inner;
    void operator()(bool before) const {
        using clock = std::chrono::steady_clock;
        static const auto frame =
            std::chrono::milliseconds(std::strtol(std::getenv("TALVER_E2E_FRAME_MS"), nullptr, 10));
        static clock::time_point start, last;
        static int flight = -1; // restarts of the flight the last frame belonged to, -1 none
        if (inner) inner(before);
        if (before) {
            start = clock::now();
            return;
        }
        if (!SimRunning) {
            flight = -1;
            return;
        }
        std::this_thread::sleep_until((flight == Simulation.restarts ? last : start) + frame);
        last = clock::now();
        flight = Simulation.restarts;
    }
};

void StretchEveryFrame() {
    if (!std::getenv("TALVER_E2E_FRAME_MS") || !FrameWaitCursorHook ||
        FrameWaitCursorHook.target<StretchFrames>())
        return;
    FrameWaitCursorHook = StretchFrames{FrameWaitCursorHook};
}

void WatchTileCutting() {
    if (std::getenv("TALVER_E2E_HOLD_TILES")) PanoSplitStepHook = HoldUntilShown;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] { SeeTileCutting(); });
    timer->start(50);
}
Q_COREAPP_STARTUP_FUNCTION(WatchTileCutting)

} // namespace

int main(int argc, char** argv) {
    const char* state = std::getenv("TALVER_E2E_STATE");
    auto sticks = InstallFileSticks("TALVER_E2E_STICKS");
    program_test::StartTextProbe();
    QTimer* poll = nullptr;
    float maxHeight = -1e9f, playbackLowest = 1e9f;
    int flights = 0, wasRunning = 0, reloads = 0;
    long long lastTime = 0, settled = 0;
    std::string written;
    std::function<void()> look;
    const int code = RunTalver(argc, argv, [&] {
        poll = new QTimer();
        lastTime = theApp->modelFileTime;
        InstallProbeHooks();
        look = [&] {
            if (SimRunning && !wasRunning) {
                ++flights;
                playbackLowest = 1e9f;
            }
            wasRunning = SimRunning;
            LimitFilesWhileRecording();
            StretchEveryFrame();
            if (SimRunning) maxHeight = std::max(maxHeight, Simulation.model.position.y);
            // Seen here from the playback's first moments on, however late the test looks.
            if (SimRunning && Flugrecorder.RecorderState == 3)
                playbackLowest = std::min(playbackLowest, Simulation.model.position.y);
            if (theApp->modelFileTime != lastTime) {
                lastTime = theApp->modelFileTime;
                ++reloads;
            }
            if (!state) return;
            CMainFrame* frame = theApp->Frame();
            SeeTileCutting();
            std::ostringstream out;
            out << "started 1\nrunning " << SimRunning << "\nflights " << flights << "\nmaxheight "
                << maxHeight << "\nreloads " << reloads << "\ninterface " << InterfacePort.load()
                << "\ntransmitter " << UsbChannels.transmitterOn
                << "\nrecorder " << Flugrecorder.RecorderState << "\nheight " << Simulation.model.position.y
                << "\nfullscreen " << (frame && frame->FullScreenActive() ? 1 : 0) << "\nviewwidth "
                << (frame ? frame->View()->width() : 0) << "\nviewheight "
                << (frame ? frame->View()->height() : 0) << "\nmenubar "
                << (frame && frame->MenuShown() ? 1 : 0) << "\nrenderwidth " << RenderViewRect.width
                << "\nrenderheight " << RenderViewRect.height << "\nviewresets " << theApp->ViewResets()
                << "\nbackwidth " << BackBufferSize().width() << "\nbackheight " << BackBufferSize().height()
                << "\nmenu " << theApp->LastContextMenu() << "\nsound " << (theApp->SoundAvailable() ? 1 : 0)
                << "\nsoundoption " << SoundOption() << "\nvsyncitem " << VSyncItem(frame) << "\nsplitstep "
                << splitStep << "\nsplitsteps " << SplitSteps() << "\nplaybacklowest " << playbackLowest
                << "\nsettle " << settled << "\n";
            WriteProbes(out);
            // Only a change is written: an idle program stays idle.
            if (out.str() == written) return;
            written = out.str();
            std::ofstream(std::string(state) + ".tmp") << out.str();
            std::rename((std::string(state) + ".tmp").c_str(), state);
        };
        QObject::connect(poll, &QTimer::timeout, [&] { look(); });
        poll->start(100);
        // The state after the test's keys, at once.
        InstallSettleEcho([&](long value) {
            settled = value;
            look();
        });
    });
    delete poll;
    SetHidBackend(nullptr);
    return code;
}
