/*
 * Tests the driver-install pieces without root. It covers hardware id and file name parsing, the
 * rule text, INF scanning and the mapping of pkexec wait statuses. It also checks PkexecRunner's
 * refusals and drives UpdateDriverForPlugAndPlayDevices with a scripted access check and a
 * FakeRunner that records each rule it is asked to install.
 */
#include "platform/hid/DriverInstall.h"

#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/wait.h>
#include <vector>

namespace {

using platform::DeviceAccess;
using platform::DriverInstallResult;
using platform::DriverInstallStatus;

TEST(UdevRule, HardwareIdsAndFileNames) {
    struct IdCase {
        const char* id;
        bool ok;
        std::uint16_t vid, pid;
    };
    // Valid ids are exactly 21 characters; a revision suffix, a non-hex digit, a non-USB bus or a
    // forward slash each fail the parse.
    const IdCase ids[] = {
        {"USB\\VID_7C5B&PID_2A9D", true, 0x7C5B, 0x2A9D}, {"usb\\vid_7c5b&pid_2a9d", true, 0x7C5B, 0x2A9D},
        {"USB\\VID_7C5B&PID_2A9D&REV_0100", false, 0, 0}, // a narrower id than a rule can express
        {"USB\\VID_7C5G&PID_2A9D", false, 0, 0},          {"HID\\VID_7C5B&PID_2A9D", false, 0, 0},
        {"USB/VID_7C5B&PID_2A9D", false, 0, 0},           {"", false, 0, 0},
    };
    for (const IdCase& c : ids) {
        const auto hw = platform::ParseUsbHardwareId(c.id);
        ASSERT_EQ(hw.has_value(), c.ok) << c.id;
        if (hw) {
            EXPECT_EQ(hw->vendorId, c.vid) << c.id;
            EXPECT_EQ(hw->productId, c.pid) << c.id;
        }
    }

    // Names are lower-cased, and any character other than letters, digits, '-' and '_' rejects the
    // whole name, so separators and dots never reach the rules folder.
    const std::pair<const char*, std::optional<std::string>> names[] = {
        {"Talver", "70-talver.rules"},
        {"my_Box-2", "70-my_box-2.rules"},
        {"../../etc/passwd", std::nullopt},
        {"a b", std::nullopt},
        {"x.y", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [package, expected] : names)
        EXPECT_EQ(platform::UdevRuleFileName(package), expected) << package;
}

TEST(UdevRule, GrantsTheSeatUserAccessByLowerCaseIds) {
    // Ids appear in lower-case hex in the match keys and in upper case in the comment line.
    EXPECT_EQ(
        platform::UdevAccessRule({0x7C5B, 0x2A9D}),
        "# USB\\VID_7C5B&PID_2A9D: the logged-in user may open the device.\n"
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"7c5b\", ATTRS{idProduct}==\"2a9d\", TAG+=\"uaccess\"\n");
}

TEST(UdevRule, TheInfMustNameTheHardwareIdOnAModelLine) {
    // The trailing spaces and the CRLF ending check that fields are trimmed before they are
    // compared.
    const std::string models = "[Maker]\r\n%Dev.Desc%=Install,USB\\VID_1234&PID_ABCD   \r\n";
    EXPECT_TRUE(platform::InfNamesHardwareId(models, "USB\\VID_1234&PID_ABCD"));
    EXPECT_TRUE(platform::InfNamesHardwareId(models, "usb\\vid_1234&pid_abcd"));
    EXPECT_TRUE(
        platform::InfNamesHardwareId("%D%=I,HID\\X,USB\\VID_1234&PID_ABCD\n", "USB\\VID_1234&PID_ABCD"));
    EXPECT_FALSE(platform::InfNamesHardwareId(models, "USB\\VID_1234&PID_ABCE"));
    // A comment or a description is no model entry.
    EXPECT_FALSE(platform::InfNamesHardwareId("; x=y,USB\\VID_1234&PID_ABCD\n", "USB\\VID_1234&PID_ABCD"));
    // This line has '=' but no comma after it, so it is not taken as a model entry.
    EXPECT_FALSE(
        platform::InfNamesHardwareId("USB\\VID_1234&PID_ABCD.Desc = \"Box\"\n", "USB\\VID_1234&PID_ABCD"));
}

TEST(Pkexec, ExitStatusesMapToResults) {
    // W_EXITCODE builds wait statuses, with an exit code in the first argument and a terminating
    // signal in the second.
    const std::pair<int, DriverInstallResult> cases[] = {
        {W_EXITCODE(0, 0), {DriverInstallStatus::Installed, 0}},
        {W_EXITCODE(126, 0), {DriverInstallStatus::Cancelled, 126}},
        {W_EXITCODE(127, 0), {DriverInstallStatus::AccessDenied, 127}},
        {W_EXITCODE(platform::kUdevHelperRuleWrite, 0), {DriverInstallStatus::RuleWriteError, 3}},
        {W_EXITCODE(platform::kUdevHelperUdevadm, 0), {DriverInstallStatus::UdevError, 4}},
        {W_EXITCODE(platform::kUdevHelperUsage, 0), {DriverInstallStatus::Failed, 1}},
        {W_EXITCODE(42, 0), {DriverInstallStatus::Failed, 42}},
        {W_EXITCODE(0, SIGKILL), {DriverInstallStatus::Failed, 128 + SIGKILL}},
    };
    for (const auto& [status, expected] : cases)
        EXPECT_EQ(platform::PkexecExitResult(status), expected) << status;
}

TEST(Pkexec, StartsNothingForAForeignRuleOrAMissingHelper) {
    const platform::UdevRuleFile helperRule{"70-talver.rules", "rule\n"};
    platform::PkexecRunner runner("/nonexistent/talverhidinst-udev", helperRule);
    // A foreign rule is refused before pkexec is looked for, so this holds on any machine.
    EXPECT_EQ(runner.InstallUdevRule({"70-other.rules", "rule\n"}).status,
              DriverInstallStatus::InfHardwareId);
    // Whether pkexec is installed decides the expected status; when it is, the nonexistent helper
    // path is what fails.
    EXPECT_EQ(runner.InstallUdevRule(helperRule).status, platform::FindPkexec().empty()
                                                             ? DriverInstallStatus::PkexecNotFound
                                                             : DriverInstallStatus::HelperNotFound);
}

// Records every rule it receives and answers with a preset result, so tests can see whether the
// runner was called and with what.
struct FakeRunner : platform::PrivilegedRunner {
    DriverInstallResult answer{DriverInstallStatus::Installed, 0};
    std::vector<platform::UdevRuleFile> asked;
    DriverInstallResult InstallUdevRule(const platform::UdevRuleFile& rule) override {
        asked.push_back(rule);
        return answer;
    }
};

TEST(UpdateDriver, ChecksInstallsAndVerifies) {
    testing_support::TempDir dir;
    const std::string id = "USB\\VID_1234&PID_ABCD";
    // Box.inf names the id under test; Other.inf names a different product, for the case where the
    // INF lacks the id.
    dir.Write("Box.inf", "[M]\r\n%D%=I," + id + "\r\n");
    dir.Write("Other.inf", "[M]\r\n%D%=I,USB\\VID_1234&PID_0001\r\n");
    const std::string inf = (dir.Path() / "Box.inf").string();
    const DriverInstallResult cancelled{DriverInstallStatus::Cancelled, 126};
    const DriverInstallResult ok{DriverInstallStatus::Installed, 0};

    struct Case {
        const char* what;
        std::string inf;
        unsigned flags;
        std::vector<DeviceAccess> checks; // answers of the access check, in turn
        DriverInstallResult runnerAnswer;
        DriverInstallResult expected;
        bool runnerAsked;
    };
    // Flags 1 is INSTALLFLAG_FORCE and 8 is outside the known set. Each checks list holds exactly
    // the access answers the code should ask for: one before the runner, and a second only after
    // the runner reports success.
    const Case cases[] = {
        {"installed and opened", inf, 1, {DeviceAccess::NoAccess, DeviceAccess::Opened}, ok, ok, true},
        {"unknown flag", inf, 8, {}, ok, {DriverInstallStatus::InvalidFlags, 0}, false},
        {"no INF",
         (dir.Path() / "missing.inf").string(),
         1,
         {},
         ok,
         {DriverInstallStatus::FileNotFound, 0},
         false},
        {"a folder named as the INF",
         dir.Path().string(),
         1,
         {},
         ok,
         {DriverInstallStatus::FileNotFound, 0},
         false},
        {"INF without the id",
         (dir.Path() / "Other.inf").string(),
         1,
         {},
         ok,
         {DriverInstallStatus::InfHardwareId, 0},
         false},
        {"no device", inf, 1, {DeviceAccess::Absent}, ok, {DriverInstallStatus::NoSuchDevice, 0}, false},
        {"dismissed", inf, 1, {DeviceAccess::NoAccess}, cancelled, cancelled, true},
        {"still refused",
         inf,
         1,
         {DeviceAccess::NoAccess, DeviceAccess::NoAccess},
         ok,
         {DriverInstallStatus::AccessDenied, 0},
         true},
        {"pulled out meanwhile",
         inf,
         1,
         {DeviceAccess::NoAccess, DeviceAccess::Absent},
         ok,
         {DriverInstallStatus::NoSuchDevice, 0},
         true},
        {"open already, no force", inf, 0, {DeviceAccess::Opened}, ok, ok, false},
        {"open already, forced", inf, 1, {DeviceAccess::Opened, DeviceAccess::Opened}, ok, ok, true},
    };
    for (const Case& c : cases) {
        FakeRunner runner;
        runner.answer = c.runnerAnswer;
        std::size_t turn = 0;
        // Once the script runs out the check answers Absent, and turn counts the calls so an extra
        // or a missing check fails the next expectation.
        auto check = [&] { return turn < c.checks.size() ? c.checks[turn++] : DeviceAccess::Absent; };
        EXPECT_EQ(platform::UpdateDriverForPlugAndPlayDevices(id, c.inf, c.flags, check, runner), c.expected)
            << c.what;
        EXPECT_EQ(turn, c.checks.size()) << c.what;
        // The runner must be called exactly once when expected, and never for failures found
        // before it.
        ASSERT_EQ(runner.asked.size(), c.runnerAsked ? 1u : 0u) << c.what;
        if (c.runnerAsked) {
            // "Box.inf" must yield the lower-cased rule name, which shows the name comes from the
            // INF's stem.
            EXPECT_EQ(runner.asked[0].fileName, "70-box.rules") << c.what;
        }
    }
}

} // namespace
