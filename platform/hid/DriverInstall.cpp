/*
 * Decides whether a USB hardware id named in an INF can be granted to the user, installs the
 * matching udev access rule through a PrivilegedRunner, and checks access before and after.
 * UpdateDriverForPlugAndPlayDevices runs these steps in order. PkexecRunner spawns pkexec on a
 * fixed helper and waits for it. PkexecExitResult maps the resulting wait status to a
 * DriverInstallStatus and keeps the exit code.
 */
#include "platform/hid/DriverInstall.h"

#include "platform/base/Paths.h"

#include <cerrno>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// Drops spaces and tabs at both ends and a trailing '\r', so lines from a CRLF file compare
// cleanly.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The error_code overload makes a missing path answer false instead of throwing.
bool IsExecutableFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindPkexec() {
    for (const char* p : {"/usr/bin/pkexec", "/bin/pkexec"})
        if (IsExecutableFile(p)) return p;
    return {};
}

DriverInstallResult PkexecExitResult(int waitStatus) {
    // A signal death reports 128 plus the signal number, so SIGKILL (9) gives 137.
    if (WIFSIGNALED(waitStatus)) return {DriverInstallStatus::Failed, 128 + WTERMSIG(waitStatus)};
    if (!WIFEXITED(waitStatus)) return {DriverInstallStatus::Failed, -1};
    switch (const int code = WEXITSTATUS(waitStatus)) {
    case kUdevHelperOk:
        return {DriverInstallStatus::Installed, 0};
    case 126: // the authentication dialog was dismissed
        return {DriverInstallStatus::Cancelled, code};
    case 127: // not authorised, no authentication agent, or pkexec itself failed
        return {DriverInstallStatus::AccessDenied, code};
    case kUdevHelperRuleWrite:
        return {DriverInstallStatus::RuleWriteError, code};
    case kUdevHelperUdevadm:
        return {DriverInstallStatus::UdevError, code};
    // kUdevHelperUsage and any unlisted code end here, with the code kept.
    default:
        return {DriverInstallStatus::Failed, code};
    }
}

PkexecRunner::PkexecRunner(std::string helperPath, UdevRuleFile helperRule)
    : helperPath_(std::move(helperPath)), helperRule_(std::move(helperRule)) {}

DriverInstallResult PkexecRunner::InstallUdevRule(const UdevRuleFile& rule) {
    // The helper takes no arguments and writes only its built-in rule, so any other rule is
    // refused before anything runs.
    if (!(rule == helperRule_)) return {DriverInstallStatus::InfHardwareId, 0};
    const std::string pkexec = FindPkexec();
    if (pkexec.empty()) return {DriverInstallStatus::PkexecNotFound, 0};
    // Only an absolute path to an executable file is handed to pkexec.
    if (helperPath_.empty() || helperPath_.front() != '/' || !IsExecutableFile(helperPath_))
        return {DriverInstallStatus::HelperNotFound, 0};

    std::string arg0 = "pkexec";
    char* argv[] = {arg0.data(), helperPath_.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, pkexec.c_str(), nullptr, nullptr, argv, environ) != 0)
        return {DriverInstallStatus::PkexecNotFound, 0};
    int status = 0;
    // Retries a wait that a signal interrupted; any other error gives Failed with code -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {DriverInstallStatus::Failed, -1};
    }
    return PkexecExitResult(status);
}

// Text after ';' is a comment, and a line counts only if it has '=' and a comma after it. The
// first field after '=' is the install section and is skipped; each later field is trimmed,
// upper-cased and compared. Example: "%D%=I,HID\X,USB\VID_1234&PID_ABCD" skips I, rejects HID\X
// and matches the third field.
bool InfNamesHardwareId(std::string_view infBytes, std::string_view hardwareId) {
    const std::string wanted = UpperAscii(hardwareId);
    std::size_t pos = 0;
    while (pos < infBytes.size()) {
        std::size_t end = infBytes.find('\n', pos);
        if (end == std::string_view::npos) end = infBytes.size();
        std::string_view line = infBytes.substr(pos, end - pos);
        pos = end + 1;
        if (const std::size_t semi = line.find(';'); semi != std::string_view::npos)
            line = line.substr(0, semi);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // "<description>=<install section>,<hardware id>[,<compatible id>...]"
        std::string_view values = line.substr(eq + 1);
        const std::size_t comma = values.find(',');
        if (comma == std::string_view::npos) continue;
        values = values.substr(comma + 1);
        while (true) {
            const std::size_t next = values.find(',');
            if (UpperAscii(Trim(values.substr(0, next))) == wanted) return true;
            if (next == std::string_view::npos) break;
            values = values.substr(next + 1);
        }
    }
    return false;
}

DriverInstallResult UpdateDriverForPlugAndPlayDevices(std::string_view hardwareId, const std::string& infPath,
                                                      unsigned flags, const DeviceAccessCheck& check,
                                                      PrivilegedRunner& runner) {
    constexpr unsigned known = INSTALLFLAG_FORCE | INSTALLFLAG_READONLY | INSTALLFLAG_NONINTERACTIVE;
    // Unknown flag bits are rejected before the INF is read.
    if (flags & ~known) return {DriverInstallStatus::InvalidFlags, 0};

    std::string inf;
    if (!ReadFileBytes(infPath, inf)) return {DriverInstallStatus::FileNotFound, 0};

    // The rule file name comes from the INF's stem, so "Box.inf" gives "70-box.rules".
    const std::optional<UdevRuleFile> rule =
        UdevAccessRuleFile(std::filesystem::path(infPath).stem().string(), hardwareId);
    if (!rule || !InfNamesHardwareId(inf, hardwareId)) return {DriverInstallStatus::InfHardwareId, 0};

    // The device is checked first so an absent device never prompts for a password, and an
    // openable one is left alone unless forced.
    const DeviceAccess before = check();
    if (before == DeviceAccess::Absent) return {DriverInstallStatus::NoSuchDevice, 0};
    if (before == DeviceAccess::Opened && !(flags & INSTALLFLAG_FORCE))
        return {DriverInstallStatus::Installed, 0};

    const DriverInstallResult installed = runner.InstallUdevRule(*rule);
    // Runner failures, a dismissed prompt included, pass through unchanged without a second check.
    if (installed.status != DriverInstallStatus::Installed) return installed;

    // The second check confirms that the rule made the node openable; the device may also have
    // been unplugged meanwhile.
    switch (check()) {
    case DeviceAccess::Opened:
        return {DriverInstallStatus::Installed, 0};
    case DeviceAccess::Absent:
        return {DriverInstallStatus::NoSuchDevice, 0};
    case DeviceAccess::NoAccess:
        break;
    }
    // The rule is in place but the node still refuses us: uaccess only serves the user of the
    // active local session (not a remote login).
    return {DriverInstallStatus::AccessDenied, 0};
}

} // namespace platform
