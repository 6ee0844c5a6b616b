#pragma once
// Our stand-in for the driver update of a plug-and-play device (hardware id, INF path, flags).
// The kernel's generic HID driver already serves the device; what a user lacks is permission to open
// its hidraw node. So "installing the driver" means: take the hardware id from the INF, install a udev
// rule that grants the logged-in user access through pkexec and a fixed root helper, have udev apply
// it, then open the device the way the program will.
#include "platform/hid/UdevRule.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr unsigned INSTALLFLAG_FORCE = 1;
inline constexpr unsigned INSTALLFLAG_READONLY = 2;
inline constexpr unsigned INSTALLFLAG_NONINTERACTIVE = 4;

enum class DriverInstallStatus {
    Installed,
    FileNotFound,   // the INF cannot be read
    InvalidFlags,   // flags beyond the three known ones
    NoSuchDevice,   // no present device has the hardware id
    InfHardwareId,  // the hardware id is no USB id, or the INF does not name it
    Cancelled,      // the user dismissed the authentication
    PkexecNotFound, // no pkexec on this system
    HelperNotFound, // the root helper is missing beside the program
    AccessDenied,   // not authorised, or the device still does not open
    RuleWriteError, // the helper could not write the rule file
    UdevError,      // udevadm missing or failed
    Failed,         // anything else; `code` holds the exit status
};

struct DriverInstallResult {
    DriverInstallStatus status = DriverInstallStatus::Failed;
    int code = 0;
    bool operator==(const DriverInstallResult&) const = default;
};

// What opening the device shows: not enumerated, enumerated but not openable, opened.
enum class DeviceAccess { Absent, NoAccess, Opened };
using DeviceAccessCheck = std::function<DeviceAccess()>;

class PrivilegedRunner {
  public:
    virtual ~PrivilegedRunner() = default;
    // Installs `rule` in the rules folder as root, reloads udev and triggers the hidraw devices.
    virtual DriverInstallResult InstallUdevRule(const UdevRuleFile& rule) = 0;
};

// Runs `helperPath` through pkexec. pkexec asks for an administrator's password under the default
// "run a program as another user" action (no policy file of ours needed). The helper takes no input:
// it writes the one rule it was built with, so a request for any other rule is refused here.
class PkexecRunner final : public PrivilegedRunner {
  public:
    PkexecRunner(std::string helperPath, UdevRuleFile helperRule);
    DriverInstallResult InstallUdevRule(const UdevRuleFile& rule) override;

  private:
    std::string helperPath_;
    UdevRuleFile helperRule_;
};

// pkexec's place on the system ("" when missing); fixed paths, never a PATH search.
std::string FindPkexec();
// Maps the exit status of "pkexec helper" to the result.
DriverInstallResult PkexecExitResult(int waitStatus);

// True when the INF (Windows-1252 bytes) has a model line "<description>=<install section>,<ids>"
// naming `hardwareId` (compared case-insensitively, as setup does).
bool InfNamesHardwareId(std::string_view infBytes, std::string_view hardwareId);

// The stand-in for UpdateDriverForPlugAndPlayDevices. `check` opens the device as the program does.
// Without INSTALLFLAG_FORCE a device that opens already is left as it is.
DriverInstallResult UpdateDriverForPlugAndPlayDevices(std::string_view hardwareId, const std::string& infPath,
                                                      unsigned flags, const DeviceAccessCheck& check,
                                                      PrivilegedRunner& runner);

} // namespace platform
