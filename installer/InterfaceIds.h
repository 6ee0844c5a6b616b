#pragma once
// What the installer installs for: the interface's hardware id, the INF's name and the one udev rule
// the root helper writes. Header only, so the helper needs nothing else.
#include "platform/hid/UdevRule.h"

#include <optional>

inline constexpr const char* kInterfaceHardwareId = "USB\\VID_7C5B&PID_2A9D";
inline constexpr const char* kInfFileName = "Talver.inf";
inline constexpr const char* kInfPackageName = "Talver"; // the INF's name without ".inf"
inline constexpr const char* kUdevHelperName = "talverhidinst-udev";

// The rule for the interface: "70-talver.rules" with its access line. Always present: both inputs are
// constants (a test holds them to it).
inline platform::UdevRuleFile InterfaceUdevRule() {
    return platform::UdevAccessRuleFile(kInfPackageName, kInterfaceHardwareId)
        .value_or(platform::UdevRuleFile{});
}
