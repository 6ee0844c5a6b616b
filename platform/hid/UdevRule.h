#pragma once
// The udev rule that lets the logged-in user open a USB HID device through its hidraw node.
// Header only: the small root helper builds its one constant rule from it without linking anything.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder for local rules. systemd applies the "uaccess" tag in 73-seat-late.rules, so our file
// must sort before it; 70 is where such access rules usually live.
inline constexpr const char* kUdevRulesFolder = "/etc/udev/rules.d";
inline constexpr const char* kUdevRulePrefix = "70-";

// Exit codes of the root helper beside pkexec's own 126 (dismissed) and 127 (not authorised).
inline constexpr int kUdevHelperOk = 0;
inline constexpr int kUdevHelperUsage = 1;     // arguments given, or not run as root
inline constexpr int kUdevHelperRuleWrite = 3; // the rule file could not be written
inline constexpr int kUdevHelperUdevadm = 4;   // udevadm missing or failed

struct UsbHardwareId {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

struct UdevRuleFile {
    std::string fileName; // inside kUdevRulesFolder
    std::string text;
    bool operator==(const UdevRuleFile&) const = default;
};

namespace udev_detail {
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
inline bool ParseHex4(std::string_view s, std::uint16_t& out) {
    if (s.size() != 4) return false;
    unsigned v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    out = static_cast<std::uint16_t>(v);
    return true;
}
inline bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        if (a != b) return false;
    }
    return true;
}
} // namespace udev_detail

// "USB\VID_7C5B&PID_2A9D" (either case); anything else, revision or interface suffixes included,
// is no id we can turn into a rule.
inline std::optional<UsbHardwareId> ParseUsbHardwareId(std::string_view id) {
    using namespace udev_detail;
    UsbHardwareId hw;
    if (id.size() != 21 || !StartsWithNoCase(id, "USB\\VID_") || !StartsWithNoCase(id.substr(12), "&PID_") ||
        !ParseHex4(id.substr(8, 4), hw.vendorId) || !ParseHex4(id.substr(17, 4), hw.productId))
        return std::nullopt;
    return hw;
}

// The rules file for a driver package: "70-<package name>.rules", the name lower case. Only letters,
// digits, '-' and '_' are taken, so the name can never leave the rules folder.
inline std::optional<std::string> UdevRuleFileName(std::string_view packageName) {
    if (packageName.empty() || packageName.size() > 64) return std::nullopt;
    std::string name = kUdevRulePrefix;
    for (char c : packageName) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return std::nullopt;
        name += c;
    }
    return name + ".rules";
}

// The rule text: udev compares sysfs attributes as text, which the kernel writes in lower-case hex.
inline std::string UdevAccessRule(UsbHardwareId hw) {
    char ids[64];
    std::snprintf(ids, sizeof ids, "ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\"", hw.vendorId,
                  hw.productId);
    char hwText[32];
    std::snprintf(hwText, sizeof hwText, "USB\\VID_%04X&PID_%04X", hw.vendorId, hw.productId);
    return std::string("# ") + hwText + ": the logged-in user may open the device.\n" +
           "SUBSYSTEM==\"hidraw\", " + ids + ", TAG+=\"uaccess\"\n";
}

inline std::optional<UdevRuleFile> UdevAccessRuleFile(std::string_view packageName,
                                                      std::string_view hardwareId) {
    const std::optional<UsbHardwareId> hw = ParseUsbHardwareId(hardwareId);
    const std::optional<std::string> name = UdevRuleFileName(packageName);
    if (!hw || !name) return std::nullopt;
    return UdevRuleFile{*name, UdevAccessRule(*hw)};
}

} // namespace platform
