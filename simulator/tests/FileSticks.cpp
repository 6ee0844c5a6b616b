/*
 * Feeds a program under test with stick reports that follow a text file instead of a real USB
 * interface box. InstallFileSticks registers a FileSticksBackend when an environment variable
 * names the file; its Enumerate answers only the box's vendor and product ids, and each Open makes
 * a FileSticksDevice on that same file. Each Read waits up to one frame, rereads the file only
 * when it was replaced or changed, and packs the eight pulse widths into a 9-byte report. Reports
 * alternate between the two upper channel pairs, so two reads are needed to carry all eight
 * channels.
 */
#include "simulator/tests/FileSticks.h"

#include "transmitter/Transmitter.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace {

// One box whose eight channels follow the sticks file; the report layout is built in Read.
class FileSticksDevice : public platform::HidDevice {
  public:
    explicit FileSticksDevice(std::string path) : path_(std::move(path)) {}
    int Read(std::uint8_t* buf, std::size_t size, int timeoutMs) override {
        // A report takes 9 bytes; a smaller buffer gets -1.
        if (size < 9) return -1;
        // A report per transmitter frame (a PPM frame lasts about 20 ms).
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 20)));
        Refresh();
        int raw[8];
        const bool on = on_;
        // A microsecond of jitter, as a real transmitter's pulses have: the neutral calibration
        // takes a channel without any for one that sends nothing.
        const int jitter = static_cast<int>((count_ >> 1) & 1);
        for (int i = 0; i < 8; ++i)
            raw[i] = std::clamp(sticks_[i] - 988 + jitter, 0, 1023);
        std::fill(buf, buf + 9, 0);
        // Channels 0 to 3 keep their low bytes in bytes 3, 2, 5 and 1; byte 4 packs their top two
        // bits, two per channel.
        buf[3] = static_cast<std::uint8_t>(raw[0] & 0xFF);
        buf[2] = static_cast<std::uint8_t>(raw[1] & 0xFF);
        buf[5] = static_cast<std::uint8_t>(raw[2] & 0xFF);
        buf[1] = static_cast<std::uint8_t>(raw[3] & 0xFF);
        buf[4] = static_cast<std::uint8_t>((raw[0] >> 8) | ((raw[1] >> 8) << 2) | ((raw[2] >> 8) << 4) |
                                           ((raw[3] >> 8) << 6));
        // Reports alternate between channels 4/5 (with the transmitter flag) and 6/7.
        const bool high = (count_++ & 1) != 0;
        // Odd reports carry channels 6 and 7, even reports channels 4 and 5.
        const int a = high ? raw[6] : raw[4], b = high ? raw[7] : raw[5];
        buf[7] = static_cast<std::uint8_t>(a & 0xFF);
        buf[6] = static_cast<std::uint8_t>(b & 0xFF);
        // Bits 0-1 and 2-3 hold the top bits of b and a; 0x40 marks an odd report, and 0x80 the
        // transmitter on, sent only in even reports.
        buf[8] = static_cast<std::uint8_t>((b >> 8) | ((a >> 8) << 2) | (high ? 0x40 : 0) |
                                           (!high && on ? 0x80 : 0));
        return 9;
    }

  private:
    // The file is read again only when it was replaced, so an idle box costs next to nothing.
    void Refresh() {
        struct stat st {};
        // A file that cannot be stat'ed keeps the last values read.
        if (::stat(path_.c_str(), &st) != 0) return;
        // A file replaced by rename changes its inode even with the same time and size, so it is
        // read again.
        if (read_ && st.st_ino == ino_ && st.st_mtim.tv_sec == mtime_.tv_sec &&
            st.st_mtim.tv_nsec == mtime_.tv_nsec && st.st_size == size_)
            return;
        read_ = true;
        ino_ = st.st_ino;
        mtime_ = st.st_mtim;
        size_ = st.st_size;
        std::ifstream in(path_);
        std::string word;
        // Any first word but "off", or none at all, counts as on.
        on_ = !(in >> word) || word != "off";
        // Reset first, so values missing at the end of the file read as 1500 µs.
        for (int& r : sticks_)
            r = 1500;
        // Stops at the first value that is not a number; the channels after it stay at 1500.
        for (int& r : sticks_)
            if (!(in >> r)) break;
    }

    std::string path_;
    unsigned count_ = 0;
    bool read_ = false, on_ = true;
    ino_t ino_ = 0;
    timespec mtime_{};
    off_t size_ = 0;
    int sticks_[8] = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
};

} // namespace

std::vector<platform::HidDeviceInfo> FileSticksBackend::Enumerate(std::uint16_t vendor,
                                                                  std::uint16_t product) {
    // Any other ids find no device.
    if (vendor != USB_VENDOR_ID || product != USB_PRODUCT_ID) return {};
    return {{"fake-box", USB_VENDOR_ID, USB_PRODUCT_ID}};
}

std::unique_ptr<platform::HidDevice> FileSticksBackend::Open(const std::string&) {
    // The path argument is ignored: every open reads the backend's own file.
    return std::make_unique<FileSticksDevice>(path_);
}

std::unique_ptr<FileSticksBackend> InstallFileSticks(const char* variable) {
    const char* path = std::getenv(variable);
    // An unset or empty variable installs nothing.
    if (!path || !*path) return nullptr;
    auto backend = std::make_unique<FileSticksBackend>(path);
    // The backend is registered by raw pointer while the returned unique_ptr owns it.
    SetHidBackend(backend.get());
    return backend;
}
