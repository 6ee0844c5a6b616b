#pragma once
// A fake USB interface box for programs under test: its sticks follow a text file that the driving test
// rewrites. Line 1: "on" or "off" (the transmitter), then eight pulse widths in microseconds.
#include "platform/hid/Hid.h"

#include <memory>
#include <string>

class FileSticksBackend : public platform::HidBackend {
  public:
    explicit FileSticksBackend(std::string path) : path_(std::move(path)) {}
    bool Available() override { return true; }
    std::vector<platform::HidDeviceInfo> Enumerate(std::uint16_t vendor, std::uint16_t product) override;
    std::unique_ptr<platform::HidDevice> Open(const std::string& path) override;

  private:
    std::string path_;
};

// Installs the box when the environment variable `variable` names a sticks file; null otherwise.
std::unique_ptr<FileSticksBackend> InstallFileSticks(const char* variable);
