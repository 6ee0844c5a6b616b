// The shell's steps outside: the model editor's start, web links, the saved simulation's copy and the
// language packs; each failure is reported and changes nothing.
#include <gtest/gtest.h>

#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/FileSizeLimit.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "simulator/ShellActions.h"
#include "simulator/SimStrings.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using testing_support::FileSizeLimit;

namespace {

// Reads the file in binary so that "\r\n" line ends come back unchanged; a file that cannot be
// opened gives an empty string, which the comparisons below then fail on.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, so a test can write straight into a nested path below its
// temporary folder. Binary mode keeps the "\r\n" in the texts byte for byte, and no error is
// checked here.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Records what would be started and puts the real launcher back at the end.
struct LaunchRecorder {
    // One entry per start, in call order: the program given to the launcher and its argument list.
    std::vector<std::pair<std::string, std::vector<std::string>>> starts;
    // What the recording launcher answers for each start, that is, whether the start is reported
    // as having worked.
    bool succeed = true;
    // The installed function holds this object's address, so starts are recorded only while this
    // recorder exists. No process runs while it is installed.
    LaunchRecorder() {
        platform::SetLauncherForTests([this](const std::string& exe, const std::vector<std::string>& args) {
            starts.emplace_back(exe, args);
            return succeed;
        });
    }
    // Handing the launcher an empty function puts the real one back, so a later test starts real
    // processes again.
    ~LaunchRecorder() { platform::SetLauncherForTests({}); }
};

TEST(ModelEditorStart, TheEditorGetsTheModelPathAsItsOneArgumentWithoutAShell) {
    testing_support::TempDir tmp;
    // A stand-in editor that writes down the arguments it received.
    const fs::path editor = tmp.Path() / "bin" / "toq";
    // The script writes its argument count and first argument to a temporary file, then renames
    // it. The test therefore sees either no ".args" file or a complete one, never a half-written
    // one.
    Write(editor,
          "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
    // Without the execute bit the script could not be started, which is the failure the next test
    // checks for.
    fs::permissions(editor, fs::perms::owner_all);
    // The semicolon, the spaces and "$( )" would run the touch commands if the name passed through
    // a shell. The checks at the end look for the files those commands would create.
    const std::string model = "HELI\\Bell 47;touch pwned $(touch pwned2).MOD";
    platform::ScriptedMessageService messages;
    // No recorder is installed here, so the real launcher starts the script; the "missing" format
    // is used only on failure.
    ASSERT_TRUE(StartModelEditor(editor.string(), model, messages, "missing: %s"));
    EXPECT_TRUE(messages.Calls().empty());
    const fs::path args = editor.string() + ".args";
    // The editor runs on its own, so the test polls for its output: at most 100 tries of 50 ms,
    // about five seconds.
    for (int i = 0; i < 100 && !fs::exists(args); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // "1" means exactly one argument, and the model name arrives byte for byte, with its
    // backslash, spaces and "$( )" kept.
    EXPECT_EQ("1\n" + model + "\n", ReadAll(args));
    EXPECT_FALSE(fs::exists(tmp.Path() / "pwned"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "pwned2"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "bin" / "pwned"));
}

TEST(ModelEditorStart, AMissingOrUnusableEditorIsReportedAndNothingStarts) {
    testing_support::TempDir tmp;
    // The first editor path does not exist, this one is a file without the execute bit, and the
    // next is a folder. Each must be refused before any start.
    Write(tmp.Path() / "plain" / "toq", "not a program");
    fs::permissions(tmp.Path() / "plain" / "toq", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(tmp.Path() / "folder" / "toq");
    // Any start that did happen would be recorded here rather than run, so the final check can
    // prove that none took place.
    LaunchRecorder launches;
    for (const fs::path& editor :
         {tmp.Path() / "none" / "toq", tmp.Path() / "plain" / "toq", tmp.Path() / "folder" / "toq"}) {
        platform::ScriptedMessageService messages;
        EXPECT_FALSE(StartModelEditor(editor.string(), "HELI\\TRAINER.MOD", messages, "missing: %s"))
            << editor;
        // Exactly one message per editor: the "%s" in the format is replaced by the editor's path
        // as given, shown with the exclamation icon.
        ASSERT_EQ(1u, messages.Calls().size()) << editor;
        EXPECT_EQ("missing: " + editor.string(), messages.Calls()[0].text);
        EXPECT_EQ(platform::MessageIcon::Exclamation, messages.Calls()[0].icon);
    }
    EXPECT_TRUE(launches.starts.empty());
}

// Only http, https (in any letter case) and mailto with a usable address are opened. Other
// schemes, bare paths, option-like text, a scheme with no host, an address with a space, and empty
// text are dropped without a start.
TEST(WebLink, OnlyWebAndMailAddressesAreHandedToTheDesktop) {
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        {"https://www.talver.example/", true},
        {"HTTP://example.org/a?b=c", true},
        {"mailto:pilot@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"http://", false},
        {"http://a b", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so the starts of one URL never count for the next.
        LaunchRecorder launches;
        OpenWebLink(c.url, {}, {});
        if (c.opened) {
            ASSERT_EQ(1u, launches.starts.size()) << c.url;
            // The URL goes to the desktop opener unchanged, as its single argument, so text that
            // looks like an option cannot be read as one.
            EXPECT_EQ(std::vector<std::string>{c.url}, launches.starts[0].second) << "one argument";
        } else {
            EXPECT_TRUE(launches.starts.empty()) << c.url;
        }
    }
}

// What the pilot is told when a web link or a help page could not be opened: which of the two, the
// reason the opener gave (its exit status, the signal, why it did not start), and for a help page the
// page's full path, after "no browser" when the page is there.
TEST(OpenerMessage, SaysWhatFailedWhyAndWhere) {
    // Each text carries its own marker or placeholder, so the expected strings show which part
    // came from where and in what order.
    OpenerTexts t;
    t.homePage = "Homepage.";
    t.helpPage = "Hilfeseite.";
    t.exitStatus = "Status %d.";
    t.signal = "Signal %d.";
    t.notStarted = "Nicht gestartet (%s).";
    t.missing = "Fehlt.";
    t.refused = "Nur Web.";
    t.noBrowser = "Kein Browser:";
    using K = platform::OpenOutcome::Kind;
    // Builds an outcome from a kind, a number (exit status or signal) and the detail text used by
    // NotStarted.
    auto outcome = [](K kind, int code = 0, std::string detail = {}) {
        platform::OpenOutcome o;
        o.kind = kind;
        o.code = code;
        o.detail = std::move(detail);
        return o;
    };
    // A successful open gives an empty text. For Missing the "Kein Browser:" line is left out,
    // because the page itself is not there. Every other failure puts that line before the page's
    // path. Lines are joined with "\r\n".
    const std::string page = "/home/pilot/talver/deutsch.hlp/index.htm";
    struct Case {
        platform::OpenOutcome outcome;
        std::string help, web;
    } cases[] = {
        {outcome(K::Opened), "", ""},
        {outcome(K::Failed, 3), "Hilfeseite.\r\nStatus 3.\r\nKein Browser:\r\n" + page,
         "Homepage.\r\nStatus 3."},
        {outcome(K::Killed, 15), "Hilfeseite.\r\nSignal 15.\r\nKein Browser:\r\n" + page,
         "Homepage.\r\nSignal 15."},
        {outcome(K::NotStarted, 0, "No such file or directory"),
         "Hilfeseite.\r\nNicht gestartet (No such file or directory).\r\nKein Browser:\r\n" + page,
         "Homepage.\r\nNicht gestartet (No such file or directory)."},
        {outcome(K::Missing), "Hilfeseite.\r\nFehlt.\r\n" + page, "Homepage.\r\nFehlt."},
        {outcome(K::Refused), "Hilfeseite.\r\nNur Web.\r\nKein Browser:\r\n" + page, "Homepage.\r\nNur Web."},
    };
    for (const Case& c : cases) {
        // With a page the text starts with the help-page wording and ends with the path. Without
        // one, the home-page wording and the reason alone make up the web-link message.
        EXPECT_EQ(c.help, OpenerMessage(c.outcome, t, page)) << static_cast<int>(c.outcome.kind);
        EXPECT_EQ(c.web, OpenerMessage(c.outcome, t)) << static_cast<int>(c.outcome.kind);
    }
}

TEST(SavedSimulation, TheCopyIsByteForByteAndAFailedOneIsReportedAndLosesNothing) {
    testing_support::TempDir tmp;
    // The "\r\n" line ends make the byte-for-byte comparison of the copy meaningful.
    const std::string settings = "[Allgemein]\r\nVersion=4017\r\nSprache=english\r\n";
    Write(tmp.Path() / "TALVER.INI", settings);
    // The failure messages checked below come from the texts registered here; without them the
    // expected wording would not exist.
    RegisterSimulatorResources(platform::AppResources());
    platform::ScriptedMessageService messages;
    ASSERT_TRUE(CopySettingsAs("TALVER.INI", (tmp.Path() / "Abend.SIM").string(), messages));
    EXPECT_EQ(settings, ReadAll(tmp.Path() / "Abend.SIM"));
    EXPECT_TRUE(messages.Calls().empty());

    // An older saved simulation in a folder that cannot be written stays as it was. Root writes into
    // such a folder anyway, so the cases after it fail for everyone: a read-only file, a folder that is
    // missing or a file, the settings file itself, and a disk that fills up while the copy is written.
    // Each is told once: which file, and why.
    Write(tmp.Path() / "locked" / "Alt.SIM", "old");
    fs::permissions(tmp.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Root passes this write check even on a folder with no write bit. The locked case is then
    // skipped, since its copy would succeed.
    const bool writable = ::access((tmp.Path() / "locked").c_str(), W_OK) == 0; // root writes anyway
    Write(tmp.Path() / "readonly" / "Alt.SIM", "old");
    fs::permissions(tmp.Path() / "readonly" / "Alt.SIM", fs::perms::owner_read);
    Write(tmp.Path() / "full" / "Alt.SIM", "old");
    // Each failing copy must return false and give exactly one message with the Stop icon. The
    // message names the target in normalised form and ends with the reason in brackets.
    const auto reported = [&](const fs::path& target, const std::string& why) {
        messages.Clear();
        EXPECT_FALSE(CopySettingsAs("TALVER.INI", target.string(), messages)) << target;
        ASSERT_EQ(1u, messages.Calls().size()) << target;
        EXPECT_EQ("Fehler beim Schreiben der Datei !\r\nDie Datei " + target.lexically_normal().string() +
                      " konnte nicht geschrieben werden (" + why + ").",
                  messages.Calls()[0].text);
        EXPECT_EQ(platform::MessageIcon::Stop, messages.Calls()[0].icon);
    };
    const struct {
        fs::path target;
        std::string why;
    } cases[] = {
        {tmp.Path() / "locked" / "Alt.SIM", std::strerror(EACCES)},
        {tmp.Path() / "readonly" / "Alt.SIM", std::strerror(EACCES)},
        {tmp.Path() / "missing" / "Neu.SIM", std::strerror(ENOENT)},
        {tmp.Path() / "full" / "Alt.SIM" / "Neu.SIM", std::strerror(ENOTDIR)},
        {tmp.Path() / "TALVER.INI", "sie ist die Einstellungsdatei selbst"},
    };
    for (const auto& c : cases) {
        if (writable && c.target.parent_path().filename() == "locked") continue;
        reported(c.target, c.why);
    }
    {
        // The settings are 44 bytes: 13 for "[Allgemein]\r\n", 14 for the version line, 17 for the
        // language line. A limit of 8 makes the write fail part way with EFBIG, and the limit is
        // lifted at the end of this block.
        FileSizeLimit full(8); // fewer bytes than the settings hold
        reported(tmp.Path() / "full" / "Alt.SIM", std::strerror(EFBIG));
    }
    EXPECT_EQ("old", ReadAll(tmp.Path() / "locked" / "Alt.SIM"));
    EXPECT_EQ("old", ReadAll(tmp.Path() / "readonly" / "Alt.SIM"));
    EXPECT_EQ("old", ReadAll(tmp.Path() / "full" / "Alt.SIM"));
    // Exactly one entry in each folder, the old "Alt.SIM": no partial or temporary copy is left
    // next to it.
    for (const char* folder : {"full", "readonly"})
        EXPECT_EQ(1, std::distance(fs::directory_iterator(tmp.Path() / folder), fs::directory_iterator()))
            << "the half-written copy is left behind in " << folder;
    // A copy into a missing folder does not create that folder.
    EXPECT_FALSE(fs::exists(tmp.Path() / "missing"));
    EXPECT_EQ(settings, ReadAll(tmp.Path() / "TALVER.INI")) << "copied onto itself: the settings stay";
    // Gives the locked folder its write bit back, which removing its contents needs.
    fs::permissions(tmp.Path() / "locked", fs::perms::owner_all);
}

// A settings file that cannot be written is named with the system's reason, under the program's own
// words in the language in force: a read-only file, and a disk that fills up while it is written.
TEST(SettingsNotSaved, TheMessageGivesTheSystemsReason) {
    testing_support::TempDir tmp;
    const std::string settings = "[Allgemein]\r\nVersion=4017\r\n";
    Write(tmp.Path() / "TALVER.INI", settings);
    // Both registries get the built-in texts; only "english" then loads the shipped English pack
    // on top, so the same failure is worded in both languages.
    platform::ResourceRegistry german, english;
    RegisterSimulatorResources(german);
    RegisterSimulatorResources(english);
    std::string pack;
    ASSERT_TRUE(platform::ReadFileBytes(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng", pack));
    ASSERT_TRUE(english.LoadLanguagePackText(pack));
    const std::string ini = (tmp.Path() / "TALVER.INI").lexically_normal().string();
    const struct Language {
        const platform::ResourceRegistry& texts;
        std::string first, file;
    } languages[] = {{german, "Fehler beim Schreiben der .INI-Datei !",
                      "Die Datei " + ini + " konnte nicht geschrieben werden."},
                     {english, "Error writing the .INI file!", "The file " + ini + " could not be written."}};
    // Two failures in turn: the file made read-only, then a size limit small enough to stop the
    // rewrite of the 28-byte settings.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "disk full");
        platform::Profile profile("TALVER.INI");
        if (readOnly) {
            fs::permissions(tmp.Path() / "TALVER.INI", fs::perms::owner_read);
            EXPECT_FALSE(profile.WriteInt("Allgemein", "Version", 1));
            // Write permission comes back at once, so the later writes in this round can go
            // through.
            fs::permissions(tmp.Path() / "TALVER.INI", fs::perms::owner_read | fs::perms::owner_write);
        } else {
            FileSizeLimit full(8);
            EXPECT_FALSE(profile.WriteInt("Allgemein", "Version", 1));
        }
        // A failed write leaves the file on disk exactly as it was.
        EXPECT_EQ(settings, ReadAll(tmp.Path() / "TALVER.INI"));
        const int why = readOnly ? EACCES : EFBIG;
        EXPECT_EQ(why, profile.WriteError());
        // Three lines joined by "\r\n": the translated heading, the file line with the normalised
        // path, and the system's own reason, which is not translated.
        for (const Language& l : languages)
            EXPECT_EQ(l.first + "\r\n" + l.file + "\r\n" + std::strerror(why),
                      SettingsNotSavedText(profile, l.texts));
        // A successful write clears the stored error and also puts Version back to 4017, which the
        // read after the loop relies on.
        ASSERT_TRUE(profile.WriteInt("Allgemein", "Version", 4017));
        EXPECT_EQ(0, profile.WriteError()) << "a write that went through leaves no reason behind";
    }
    // A folder put in its place while the program runs: a failed write, not a read, with its reason.
    platform::Profile profile("TALVER.INI");
    // The read works first, so the later failure can only come from the write.
    ASSERT_EQ(4017, profile.GetInt("Allgemein", "Version", 0));
    fs::remove(tmp.Path() / "TALVER.INI");
    // A folder now stands where the file was, so the rewrite fails with EISDIR.
    fs::create_directory(tmp.Path() / "TALVER.INI");
    EXPECT_FALSE(profile.WriteInt("Allgemein", "Version", 1));
    EXPECT_EQ(EISDIR, profile.WriteError());
    for (const Language& l : languages)
        EXPECT_EQ(l.first + "\r\n" + l.file + "\r\n" + std::strerror(EISDIR),
                  SettingsNotSavedText(profile, l.texts));
}

TEST(LanguageSwitch, APackThatCannotBeReadKeepsTheLanguageInForce) {
    testing_support::TempDir tmp;
    platform::ResourceRegistry resources;
    // String 25 starts out in the registry's built-in German.
    resources.AddString(25, "TALVER Modellflugsimulation");
    Write(tmp.Path() / "SPRACHEN" / "english.lng", "[Strings]\n25=TALVER model flight simulation\n");
    // A pack whose content the loader cannot read; "spanish" has no file at all.
    Write(tmp.Path() / "SPRACHEN" / "francaise.lng", "\xff\xfe garbage");
    ASSERT_TRUE(LoadLanguageResources(resources, "english"));
    EXPECT_EQ("TALVER model flight simulation", resources.String(25));
    for (const char* name : {"francaise", "spanish"}) {
        // Both failures return false and leave string 25 in English, the language loaded before
        // them.
        EXPECT_FALSE(LoadLanguageResources(resources, name)) << name;
        EXPECT_EQ("TALVER model flight simulation", resources.String(25)) << name << ": English stays";
    }
    // No Deutsch pack file exists, yet the switch succeeds, and string 25 is again the registry's
    // built-in text. The capital D in the name is accepted.
    ASSERT_TRUE(LoadLanguageResources(resources, "Deutsch"));
    EXPECT_EQ("TALVER Modellflugsimulation", resources.String(25));
}

} // namespace
