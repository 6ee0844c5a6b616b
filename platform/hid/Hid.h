#pragma once
// HID devices by vendor and product id, and their input reports (report id first).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct HidDeviceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

class HidDevice {
  public:
    virtual ~HidDevice() = default;
    // Reads one input report into buf; returns its length, 0 on timeout, -1 on failure.
    // A device without numbered reports delivers the report without the id byte (hidapi's rule).
    virtual int Read(std::uint8_t* buf, std::size_t size, int timeoutMs) = 0;
};

class HidBackend {
  public:
    virtual ~HidBackend() = default;
    // false when HID access is unavailable (the library could not be initialised).
    virtual bool Available() = 0;
    virtual std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // nullptr when the device cannot be opened (missing permission, unplugged).
    virtual std::unique_ptr<HidDevice> Open(const std::string& path) = 0;
};

// The hidapi (hidraw) backend; one for the process.
HidBackend& SystemHidBackend();

} // namespace platform
