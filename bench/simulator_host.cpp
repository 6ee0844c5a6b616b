// The simulator as the start-up and frame-rate benchmark runs it: the real program with a fake USB
// interface box (sticks from a text file), message boxes answered as Enter would, the render view held
// at a fixed size, and a state file with the presented frames and the process CPU time.
#include "flight/Sim.h"
#include "platform/hid/Hid.h"
#include "platform/ui/MessageService.h"
#include "simulator/AppState.h"
#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"
#include "simulator/SimView.h"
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

namespace {

std::atomic<long long> presented{0};
std::atomic<long long> firstPresentNs{0};

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CountPresent() {
    if (presented.fetch_add(1) == 0) firstPresentNs = SteadyNs();
}

// Line 1 of the sticks file: "on" or "off" (transmitter), then eight pulse widths in microseconds.
class FileSticksDevice : public platform::HidDevice {
  public:
    explicit FileSticksDevice(std::string path) : path_(std::move(path)) {}
    int Read(std::uint8_t* buf, std::size_t size, int timeoutMs) override {
        if (size < 9) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 10)));
        int raw[8] = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
        bool on = true;
        std::ifstream in(path_);
        std::string word;
        if (in >> word) on = word != "off";
        for (int& r : raw)
            if (!(in >> r)) break;
        for (int& r : raw)
            r = std::clamp(r - 988, 0, 1023);
        std::fill(buf, buf + 9, 0);
        buf[3] = static_cast<std::uint8_t>(raw[0] & 0xFF);
        buf[2] = static_cast<std::uint8_t>(raw[1] & 0xFF);
        buf[5] = static_cast<std::uint8_t>(raw[2] & 0xFF);
        buf[1] = static_cast<std::uint8_t>(raw[3] & 0xFF);
        buf[4] = static_cast<std::uint8_t>((raw[0] >> 8) | ((raw[1] >> 8) << 2) | ((raw[2] >> 8) << 4) |
                                           ((raw[3] >> 8) << 6));
        const bool high = (count_++ & 1) != 0;
        const int a = high ? raw[6] : raw[4], b = high ? raw[7] : raw[5];
        buf[7] = static_cast<std::uint8_t>(a & 0xFF);
        buf[6] = static_cast<std::uint8_t>(b & 0xFF);
        buf[8] = static_cast<std::uint8_t>((b >> 8) | ((a >> 8) << 2) | (high ? 0x40 : 0) |
                                           (!high && on ? 0x80 : 0));
        return 9;
    }

  private:
    std::string path_;
    unsigned count_ = 0;
};

class FileSticksBackend : public platform::HidBackend {
  public:
    explicit FileSticksBackend(std::string path) : path_(std::move(path)) {}
    bool Available() override { return true; }
    std::vector<platform::HidDeviceInfo> Enumerate(std::uint16_t vendor, std::uint16_t product) override {
        if (vendor != USB_VENDOR_ID || product != USB_PRODUCT_ID) return {};
        return {{"fake-box", USB_VENDOR_ID, USB_PRODUCT_ID}};
    }
    std::unique_ptr<platform::HidDevice> Open(const std::string&) override {
        return std::make_unique<FileSticksDevice>(path_);
    }

  private:
    std::string path_;
};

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
    const char* sticks = std::getenv("TALVER_BENCH_STICKS");
    const char* state = std::getenv("TALVER_BENCH_STATE");
    const int viewW = 1024, viewH = 600;
    std::unique_ptr<FileSticksBackend> backend;
    if (sticks && *sticks) {
        backend = std::make_unique<FileSticksBackend>(sticks);
        SetHidBackend(backend.get());
    }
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
                << firstPresentNs.load() << "\nnow " << SteadyNs() << "\ncpu "
                << (cpu.tv_sec * 1000000000LL + cpu.tv_nsec) << "\nwidth " << vw << "\nheight " << vh
                << "\nheightm " << Simulation.model.position.y << "\n";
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
