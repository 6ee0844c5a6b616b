/*
 * Drives the whole installer flow through CInstallerApp::InitInstance, using a scripted plug-in
 * state, a fake dialog layer that records what it shows, and a fake driver update that inspects
 * the INF it receives. Further tests check the outcome message for each DriverInstallStatus, the
 * udev rule the privileged step requests, the choice of language and whether the English pack
 * covers every text. German texts are registered at static initialisation, so expected strings are
 * German unless a test loads the English pack and restores the built-in texts.
 */
#include "installer/InstallerApp.h"

#include "installer/InfFile.h"
#include "installer/InterfaceIds.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "platform/ui/tests/TextIdScan.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

// The comma expression registers the texts while statics are initialised, before any test runs.
[[maybe_unused]] const bool g_texts = (RegisterInstallerResources(platform::AppResources()), true);

using platform::DriverInstallResult;
using platform::DriverInstallStatus;

// A plug-in state that changes as the dialogs poll it: each poll takes the next answer, the last one stays.
struct FakeProbe {
    std::deque<bool> answers;
    int polls = 0;
    // For example, answers {false, true} give false, then true on every later poll.
    bool operator()() {
        ++polls;
        const bool a = answers.front();
        if (answers.size() > 1) answers.pop_front();
        return a;
    }
};

// The dialogs as their timers would run them: 140 polls until the interface is there (or the user
// gives up after `waitPatience` polls), 102 answers from a script unless its poll finds the interface gone.
struct FakeUi : InstallerUi {
    FakeProbe& probe;
    std::deque<int> confirmAnswers;
    int waitPatience = 5;
    std::vector<std::string> log;
    std::vector<InstallMessage> messages;

    explicit FakeUi(FakeProbe& p) : probe(p) {}
    int WaitForDevice() override {
        log.push_back("140");
        // Polls at most waitPatience times (5 by default) and stops at the first true.
        for (int i = 0; i < waitPatience; ++i)
            if (probe()) return platform::IDOK;
        return platform::IDCANCEL;
    }
    int ConfirmInstall() override {
        log.push_back("102");
        // Each confirmation polls once. A script that has run out answers IDCANCEL.
        if (!probe()) return IDR_DEVICE_REMOVED;
        const int a = confirmAnswers.empty() ? platform::IDCANCEL : confirmAnswers.front();
        if (!confirmAnswers.empty()) confirmAnswers.pop_front();
        return a;
    }
    void BeginWaitCursor() override { log.push_back("wait on"); }
    void EndWaitCursor() override { log.push_back("wait off"); }
    void ShowProgressNote(const std::string& text) override { log.push_back("note " + text); }
    void DestroyProgressNote() override { log.push_back("note gone"); }
    void ShowMessage(const InstallMessage& m) override {
        log.push_back("message");
        messages.push_back(m);
    }
};

struct InstallRun {
    testing_support::TempDir dir;
    FakeProbe probe;
    FakeUi ui{probe};
    DriverInstallResult answer{DriverInstallStatus::Installed, 0};
    std::vector<std::string> infSeen; // the INF's bytes as the driver update found them
    std::string infPath;
    bool privateFolder = false;

    bool Go(std::filesystem::path tempRoot = {}) {
        InstallerServices s;
        // The app's own check and the dialogs share one probe, so every poll, from either side,
        // takes the next scripted answer.
        s.interfacePresent = [this] { return probe(); };
        s.updateDriver = [this](const std::string& path) {
            infPath = path;
            std::ifstream in(path, std::ios::binary);
            infSeen.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            struct stat st {};
            // The folder counts as private when its mode has no group or other permission bits.
            privateFolder = ::stat(std::filesystem::path(path).parent_path().c_str(), &st) == 0 &&
                            (st.st_mode & 0077) == 0;
            return answer;
        };
        // Each run defaults to its own temp folder, so cleanup can be checked by the folder being
        // empty.
        s.tempRoot = tempRoot.empty() ? dir.Path() : tempRoot;
        // InitInstance returns false in every run shown here, success included.
        return CInstallerApp().InitInstance(ui, s);
    }
};

using Log = std::vector<std::string>;
// The log entry for the progress note carrying the German IDS_INSTALLING text.
const std::string kNote = "note Die Zugriffsregel wird installiert ...";

TEST(InstallerApp, WaitsConfirmsInstallsAndCleansUp) {
    InstallRun r;
    // Absent at start, plugged in on the third poll of 140, pulled out during 102 (its poll sees it
    // gone), plugged in again for 140, then present while 102 is confirmed.
    r.probe.answers = {false, false, false, true, false, false, true};
    r.ui.confirmAnswers = {platform::IDOK};
    EXPECT_FALSE(r.Go());
    // On success the note is removed before the message and removed again after it.
    EXPECT_EQ(r.ui.log, (Log{"140", "102", "140", "102", "wait on", kNote, "note gone", "message",
                             "note gone", "wait off"}));
    ASSERT_EQ(r.infSeen.size(), 1u);
    EXPECT_EQ(r.infSeen[0], InfBytes());
    EXPECT_EQ(std::filesystem::path(r.infPath).filename(), "Talver.inf");
    EXPECT_TRUE(r.privateFolder);
    ASSERT_EQ(r.ui.messages.size(), 1u);
    EXPECT_EQ(r.ui.messages[0], (InstallMessage{"Die Installation wurde erfolgreich beendet.", true, false}));
    // Both the INF and its private folder are gone.
    EXPECT_TRUE(std::filesystem::is_empty(r.dir.Path())); // INF and its folder are gone
}

TEST(InstallerApp, GivingUpEndsAtOnceWithoutAnInf) {
    struct Case {
        const char* what;
        std::deque<bool> plugged;
        std::deque<int> confirm;
        Log expected;
    };
    // The first case's single true is taken by the app's check and the confirmation. In the
    // second, five false polls exhaust the wait. In the third, the confirmation sees the box gone
    // and the wait sees false five times.
    const Case cases[] = {
        {"plugged in at start, confirmation cancelled", {true}, {platform::IDCANCEL}, {"102"}},
        {"never plugged in, wait cancelled", {false}, {}, {"140"}},
        {"pulled out, then the wait cancelled", {true, false}, {}, {"102", "140"}},
    };
    // A fresh InstallRun per case keeps the probe, log and temp folder independent.
    for (const Case& c : cases) {
        InstallRun r;
        r.probe.answers = c.plugged;
        r.ui.confirmAnswers = c.confirm;
        EXPECT_FALSE(r.Go());
        EXPECT_EQ(r.ui.log, c.expected) << c.what;
        EXPECT_TRUE(r.infSeen.empty()) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(r.dir.Path())) << c.what;
    }
}

TEST(InstallerApp, FailuresShowTheirMessageWithTheNoteBehindIt) {
    {
        // The INF cannot be written: the note stays behind the message, nothing is installed.
        InstallRun r;
        r.probe.answers = {true};
        r.ui.confirmAnswers = {platform::IDOK};
        // A temp root that does not exist makes writing the INF fail before any driver update.
        r.Go(r.dir.Path() / "no such folder");
        EXPECT_EQ(r.ui.log, (Log{"102", "wait on", kNote, "message", "note gone", "wait off"}));
        EXPECT_TRUE(r.infSeen.empty());
        // Failures show only Cancel, as in the outcome table below.
        EXPECT_EQ(r.ui.messages.at(0),
                  (InstallMessage{"Bei der Installation ist ein Fehler aufgetreten: INF_CREATE_ERROR", false,
                                  true}));
    }
    {
        // No pkexec: the note stays too, and the message advises the manual way; the INF is removed.
        InstallRun r;
        r.probe.answers = {true};
        r.ui.confirmAnswers = {platform::IDOK};
        r.answer = {DriverInstallStatus::PkexecNotFound, 0};
        r.Go();
        EXPECT_EQ(r.ui.log, (Log{"102", "wait on", kNote, "message", "note gone", "wait off"}));
        // The manual advice follows the error name after a blank line (\r\n\r\n).
        EXPECT_NE(
            r.ui.messages.at(0).text.find("PKEXEC_NOT_FOUND\r\n\r\nBitte installieren Sie die udev-Regel"),
            std::string::npos);
        // The INF is removed even though no driver update took place.
        EXPECT_TRUE(std::filesystem::is_empty(r.dir.Path()));
    }
}

TEST(InstallerOutcome, TextAndButtonsByResult) {
    const std::string error = "Bei der Installation ist ein Fehler aufgetreten: ";
    const std::string manual = "\r\n\r\nBitte installieren Sie die udev-Regel von Hand, wie in der "
                               "TALVER-Online-Hilfe unter \"Kein TALVER-Interface gefunden\" beschrieben.";
    const std::string denied = InstallerString(IDS_ACCESS_DENIED);
    ASSERT_NE(denied.find("von Hand"), std::string::npos); // the way out when nobody can grant access
    // Success and cancellation show OK only, every failure shows Cancel only, and an unknown
    // failure shows its number.
    const std::pair<DriverInstallResult, InstallMessage> cases[] = {
        {{DriverInstallStatus::Installed, 0}, {"Die Installation wurde erfolgreich beendet.", true, false}},
        {{DriverInstallStatus::Cancelled, 126}, {"Die Installation wurde abgebrochen.", true, false}},
        {{DriverInstallStatus::FileNotFound, 0}, {error + "FILE_NOT_FOUND", false, true}},
        {{DriverInstallStatus::InvalidFlags, 0}, {error + "INVALID_FLAGS", false, true}},
        {{DriverInstallStatus::NoSuchDevice, 0}, {error + "ERROR_NO_SUCH_DEVINST", false, true}},
        {{DriverInstallStatus::InfHardwareId, 0}, {error + "INF_HARDWARE_ID_ERROR", false, true}},
        {{DriverInstallStatus::AccessDenied, 127}, {error + "ACCESS_DENIED" + denied, false, true}},
        {{DriverInstallStatus::RuleWriteError, 3}, {error + "UDEV_RULE_WRITE_ERROR", false, true}},
        {{DriverInstallStatus::UdevError, 4}, {error + "UDEVADM_ERROR", false, true}},
        {{DriverInstallStatus::PkexecNotFound, 0}, {error + "PKEXEC_NOT_FOUND" + manual, false, true}},
        {{DriverInstallStatus::HelperNotFound, 0},
         {error + "TALVERHIDINST-UDEV_NOT_FOUND" + manual, false, true}},
        // An unknown failure is a failure with its number, never a cancellation.
        {{DriverInstallStatus::Failed, 42}, {error + "42", false, true}},
        {{DriverInstallStatus::Failed, 137}, {error + "137", false, true}},
    };
    for (const auto& [result, expected] : cases)
        EXPECT_EQ(OutcomeMessage(result), expected) << static_cast<int>(result.status);
}

// Records each rule it is asked to install and reports success without writing anything.
struct FakeRunner : platform::PrivilegedRunner {
    std::vector<platform::UdevRuleFile> asked;
    DriverInstallResult InstallUdevRule(const platform::UdevRuleFile& rule) override {
        asked.push_back(rule);
        return {DriverInstallStatus::Installed, 0};
    }
};

TEST(InstallerPrivilegedStep, AsksForTheInterfacesRuleFromTheInf) {
    testing_support::TempDir dir;
    const std::filesystem::path inf = WriteInfToPrivateFolder(dir.Path());
    ASSERT_FALSE(inf.empty());
    FakeRunner runner;
    int checks = 0;
    // The first check reports a present box this user cannot open; later checks report it opened.
    auto check = [&] {
        return ++checks == 1 ? platform::DeviceAccess::NoAccess : platform::DeviceAccess::Opened;
    };
    EXPECT_EQ(UpdateInterfaceDriver(inf.string(), check, runner).status, DriverInstallStatus::Installed);
    ASSERT_EQ(runner.asked.size(), 1u);
    EXPECT_EQ(runner.asked[0].fileName, "70-talver.rules");
    EXPECT_EQ(
        runner.asked[0].text,
        "# USB\\VID_7C5B&PID_2A9D: the logged-in user may open the device.\n"
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"7c5b\", ATTRS{idProduct}==\"2a9d\", TAG+=\"uaccess\"\n");
    // The root helper writes exactly this rule, so the pkexec runner accepts the request.
    EXPECT_EQ(runner.asked[0], InterfaceUdevRule());
    RemoveInfFolder(inf);
}

} // namespace

namespace {

// The installer speaks the simulator's language when it has a pack of that name, else the user's.
TEST(InstallerLanguage, TheSimulatorsChoiceThenTheUsersLocale) {
    // The simulator's language matches a pack regardless of case ("Deutsch"). An empty or unknown
    // name falls back to the locale, and with no packs at all the result is German.
    const std::vector<std::string> both = {"deutsch", "english"};
    struct Case {
        std::vector<std::string> packs;
        const char* simulator;
        const char* locale;
        const char* chosen;
    } cases[] = {
        {both, "english", "de", "english"},   {both, "Deutsch", "en", "deutsch"},
        {both, "", "de", "deutsch"},          {both, "", "fr", "english"},
        {both, "francaise", "fr", "english"}, {{"deutsch"}, "", "en", "deutsch"},
        {{}, "english", "en", "deutsch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseInstallerLanguage(c.packs, c.simulator, c.locale), c.chosen)
            << c.simulator << " / " << c.locale;
}

// In English the outcome, ACCESS_DENIED's advice included, and the dialogs' texts are English.
TEST(InstallerLanguage, EnglishPackGivesEnglishOutcomes) {
    // The English pack is loaded only to build the message. The built-in texts are restored before
    // the assertions, so a failed check leaves no English for later tests.
    ASSERT_TRUE(platform::AppResources().LoadLanguagePack(TALVER_SHIPPED_DATA "/SPRACHEN.HID/english.lng"));
    const InstallMessage denied = OutcomeMessage({DriverInstallStatus::AccessDenied, 127});
    platform::AppResources().UseBuiltIn();
    // rfind(prefix, 0) == 0 checks that the text starts with the prefix.
    EXPECT_EQ(denied.text.rfind("An error occurred during the installation: ACCESS_DENIED\r\n\r\n", 0), 0u)
        << denied.text;
    EXPECT_NE(denied.text.find("install the udev rule by hand"), std::string::npos) << denied.text;
}

} // namespace

namespace {

// Every text the installer has built in, and every id its code asks for, has an English entry; the
// platform's texts too.
TEST(InstallerLanguage, EnglishPackHasEveryText) {
    std::ifstream in(TALVER_SHIPPED_DATA "/SPRACHEN.HID/english.lng", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(program_test::DuplicateKeys(text), std::vector<std::string>{})
        << "given twice: the first counts";
    platform::LanguagePack pack;
    std::string error;
    ASSERT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;
    // A fresh registry lists exactly the installer's built-in ids, apart from anything else
    // registered.
    platform::ResourceRegistry builtIn;
    RegisterInstallerResources(builtIn);
    for (int id : builtIn.StringIds())
        EXPECT_TRUE(pack.strings.count(id)) << "string " << id;
    // operator[] adds an empty entry for a missing dialog, so a missing dialog fails the count
    // check instead of throwing.
    for (const auto& [dialog, control] : builtIn.DialogTextIds())
        EXPECT_TRUE(pack.dialogs[dialog].count(control)) << "dialog " << dialog << " control " << control;
    // Scans the installer's sources for the ids passed to InstallerString; each id needs a German
    // text and an English entry.
    const program_test::TextIdScan scan =
        program_test::ScanTextIds(TALVER_SOURCE_DIR, {"installer"}, {"InstallerString"}, {"ShowMessage"});
    ASSERT_FALSE(scan.ids.empty());
    for (const program_test::TextIdUse& use : scan.ids) {
        EXPECT_FALSE(builtIn.String(use.id).empty()) << use.id << " at " << use.where;
        EXPECT_TRUE(pack.strings.count(use.id)) << use.id << " at " << use.where;
    }
    // front() is reached only when the list is non-empty, because gtest streams the message only
    // on failure.
    EXPECT_TRUE(scan.unresolved.empty()) << scan.unresolved.front();
    EXPECT_TRUE(scan.literalMessages.empty()) << scan.literalMessages.front();
    EXPECT_EQ(program_test::LiteralWidgetTexts(TALVER_SOURCE_DIR, {"installer"}), std::vector<std::string>{})
        << "texts given to widgets as written, in one language only";
}

} // namespace
