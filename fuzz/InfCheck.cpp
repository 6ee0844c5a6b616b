// The driver installation's check of an INF file (does it name the interface's hardware id) on arbitrary
// bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/hid/DriverInstall.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view inf(reinterpret_cast<const char*>(data), size);
    platform::InfNamesHardwareId(inf, "USB\\VID_7C5B&PID_2A9D");
    platform::InfNamesHardwareId(inf, "usb\\vid_7c5b&pid_2a9d");
    platform::InfNamesHardwareId(inf, "");
    return 0;
}
