#include "simulator/tests/FileSticks.h"

#include "transmitter/Transmitter.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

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

} // namespace

std::vector<platform::HidDeviceInfo> FileSticksBackend::Enumerate(std::uint16_t vendor,
                                                                  std::uint16_t product) {
    if (vendor != USB_VENDOR_ID || product != USB_PRODUCT_ID) return {};
    return {{"fake-box", USB_VENDOR_ID, USB_PRODUCT_ID}};
}

std::unique_ptr<platform::HidDevice> FileSticksBackend::Open(const std::string&) {
    return std::make_unique<FileSticksDevice>(path_);
}

std::unique_ptr<FileSticksBackend> InstallFileSticks(const char* variable) {
    const char* path = std::getenv(variable);
    if (!path || !*path) return nullptr;
    auto backend = std::make_unique<FileSticksBackend>(path);
    SetHidBackend(backend.get());
    return backend;
}
