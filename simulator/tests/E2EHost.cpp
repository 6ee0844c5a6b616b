// The simulator as the end-to-end test runs it: a fake USB interface box whose sticks follow a text
// file, and a state file the test polls. Everything else is the real program.
#include "engine/ModelFiles.h"
#include "flight/Sim.h"
#include "platform/hid/Hid.h"
#include "simulator/AppState.h"
#include "simulator/SimApp.h"
#include "transmitter/Transmitter.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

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
        // Reports alternate between channels 4/5 (with the transmitter flag) and 6/7.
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

int main(int argc, char** argv) {
    const char* sticks = std::getenv("TALVER_E2E_STICKS");
    const char* state = std::getenv("TALVER_E2E_STATE");
    std::unique_ptr<FileSticksBackend> backend;
    if (sticks && *sticks) {
        backend = std::make_unique<FileSticksBackend>(sticks);
        SetHidBackend(backend.get());
    }
    QTimer* poll = nullptr;
    float maxHeight = -1e9f;
    int flights = 0, wasRunning = 0, reloads = 0;
    long long lastTime = 0;
    const int code = RunTalver(argc, argv, [&] {
        poll = new QTimer();
        lastTime = theApp->modelFileTime;
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (SimRunning && !wasRunning) ++flights;
            wasRunning = SimRunning;
            if (SimRunning) maxHeight = std::max(maxHeight, Simulation.model.position.y);
            if (theApp->modelFileTime != lastTime) {
                lastTime = theApp->modelFileTime;
                ++reloads;
            }
            if (!state) return;
            std::ostringstream out;
            out << "started 1\nrunning " << SimRunning << "\nflights " << flights << "\nmaxheight "
                << maxHeight << "\nreloads " << reloads << "\ninterface " << InterfacePort.load() << "\n";
            std::ofstream(std::string(state) + ".tmp") << out.str();
            std::rename((std::string(state) + ".tmp").c_str(), state);
        });
        poll->start(50);
    });
    delete poll;
    SetHidBackend(nullptr);
    return code;
}
