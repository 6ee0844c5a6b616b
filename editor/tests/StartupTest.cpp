// The start-up decisions: the command line, the colour depth, the language and the recovery of a
// session that ended abnormally.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "editor/EditorResources.h"
#include "editor/EditorStartup.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/Undo.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/Resources.h"

TEST(EditorStartup, CommandLineIsOnePathDecidedByItsExtension) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        StartKind kind;
        std::string path;
    } cases[] = {
        {"nothing", {}, StartKind::None, ""},
        {"model", {"HELI\\TRAINER.MOD"}, StartKind::Model, "HELI\\TRAINER.MOD"},
        {"model, quoted", {"\"HELI\\Trainer.mod\""}, StartKind::Model, "HELI\\Trainer.mod"},
        {"mixed case", {"a.MoD"}, StartKind::Model, "a.MoD"},
        {"project", {"Projekte\\Cub.mop"}, StartKind::Project, "Projekte\\Cub.mop"},
        {"project upper case", {"CUB.MOP"}, StartKind::Project, "CUB.MOP"},
        {"path with blanks split", {"My", "Models\\x.mop"}, StartKind::Project, "My Models\\x.mop"},
        {"extension only inside the name", {"a.mod.txt"}, StartKind::None, ""},
        {"a folder named .mod", {"x.mod\\y.mop"}, StartKind::Project, "x.mod\\y.mop"},
        {"two files are one path", {"a.mod", "b.mop"}, StartKind::Project, "a.mod b.mop"},
        {"other file", {"readme.txt"}, StartKind::None, ""},
    };
    for (const Case& c : cases) {
        CommandLineChoice got = DecideCommandLine(c.args);
        EXPECT_EQ(got.kind, c.kind) << c.what;
        EXPECT_EQ(got.path, c.path) << c.what;
    }
}

TEST(EditorStartup, ColourDepths) {
    for (int bits : {16, 24, 32})
        EXPECT_TRUE(ColourDepthAccepted(bits)) << bits;
    for (int bits : {0, 8, 15, 30})
        EXPECT_FALSE(ColourDepthAccepted(bits)) << bits;
}

TEST(EditorStartup, LanguageChoice) {
    const std::vector<std::string> packs = {"deutsch", "english", "francaise"};
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string stored;
        int languageId;
        bool run;
        int index;
    } cases[] = {
        {"one pack: nothing happens", {"english"}, "", 9, false, -1},
        {"no pack", {}, "english", 9, false, -1},
        {"empty setting, English user", packs, "", 9, true, 1},
        {"empty setting, French user", packs, "", 12 | 0x400, true, 2},
        {"empty setting, German user keeps German", packs, "", 7, true, -1},
        {"French user without the French pack", {"deutsch", "english"}, "", 12, true, -1},
        {"stored Deutsch with a German pack", packs, "DEUTSCH", 9, true, -1},
        {"stored deutsch without a German pack: the first", {"english", "italian"}, "deutsch", 9, true, 0},
        {"stored name", packs, "English", 7, true, 1},
        {"stored name not found", packs, "japanese", 7, true, -1},
    };
    for (const Case& c : cases) {
        LanguageChoice got = ChooseLanguage(c.names, c.stored, c.languageId);
        EXPECT_EQ(got.run, c.run) << c.what;
        EXPECT_EQ(got.insertMenu, c.run) << c.what;
        EXPECT_EQ(got.setIndex, c.index) << c.what;
    }
}

namespace {

// A project with `points` points (none: an empty model), the drawing `bitmap`, its main window at `left`.
std::string Project(int points, const std::string& bitmap = "", int left = 0) {
    auto m = std::make_unique<ModelRecord>();
    ClearModel(*m);
    for (int i = 0; i < points; ++i) {
        ModelPoint& p = m->points[m->pointCount++];
        p.x = p.localX = 0.1f * static_cast<float>(i);
        p.reference = REF_NONE;
        p.marker = p.pickIndex = -1;
    }
    ProjectData d;
    d.bitmapName = bitmap;
    d.windows.mainFrame.left = left;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(SerializeProject(*m, d, {}, bytes, nullptr));
    return std::string(bytes.begin(), bytes.end());
}

std::string German(int id) {
    return BuiltInString(id);
}

} // namespace

// The newest undo file is copied as "Wiederhergestellt.mop" where the last project lay, else into the
// working folder; no file is overwritten that holds another state, and without any copy the file is
// set aside, never over an earlier one.
TEST(EditorStartup, RecoveryCopiesTheNewestUndoFileAndOverwritesNothing) {
    testing_support::TempDir tmp;
    EXPECT_FALSE(RecoverLastSession(".\\").found);
    const std::string newest = Project(3), later = Project(4);
    tmp.Write("Undo/Undo2.mop", Project(1));
    tmp.Write("Undo/Undo11.mop", newest);
    RecoveryResult ok = RecoverLastSession(".\\");
    EXPECT_TRUE(ok.found && ok.copied && ok.canOpen && !ok.elsewhere && !ok.reused && !ok.unchanged);
    EXPECT_EQ(ok.path, ".\\Wiederhergestellt.mop");
    EXPECT_EQ(ok.intended, ok.path);
    EXPECT_EQ(tmp.Read("Wiederhergestellt.mop"), newest);
    EXPECT_EQ(ok.kept, "") << "a copy that opens keeps no undo file";
    // The same state again takes the copy it already has.
    const RecoveryResult again = RecoverLastSession(".\\");
    EXPECT_TRUE(again.reused);
    EXPECT_EQ(again.path, ".\\Wiederhergestellt.mop");
    // An earlier state under the name keeps it: the next free name.
    tmp.Write("Wiederhergestellt.mop", "earlier");
    RecoveryResult next = RecoverLastSession(".\\");
    EXPECT_TRUE(next.copied && !next.elsewhere);
    EXPECT_EQ(next.path, ".\\Wiederhergestellt2.mop");
    EXPECT_EQ(tmp.Read("Wiederhergestellt.mop"), "earlier");
    EXPECT_EQ(tmp.Read("Wiederhergestellt2.mop"), newest);
    // A folder that is gone, or a file where it should be: the working folder, beside the earlier ones.
    std::filesystem::remove(tmp.Path() / "Wiederhergestellt2.mop");
    tmp.Write("Datei", "x");
    for (const char* folder : {"Missing\\Folder\\", "Datei\\"}) {
        SCOPED_TRACE(folder);
        RecoveryResult elsewhere = RecoverLastSession(folder);
        EXPECT_TRUE(elsewhere.copied && elsewhere.elsewhere && elsewhere.canOpen);
        EXPECT_FALSE(elsewhere.intendedFull);
        EXPECT_EQ(elsewhere.intended, std::string(folder) + "Wiederhergestellt.mop");
        EXPECT_EQ(elsewhere.path, "Wiederhergestellt2.mop");
        EXPECT_EQ(tmp.Read("Wiederhergestellt2.mop"), newest);
        EXPECT_TRUE(platform::FileExists("Undo\\Undo11.mop"));
        std::filesystem::remove(tmp.Path() / "Wiederhergestellt2.mop");
    }
    // Every name taken by a folder: set aside, kept, no undo file any more; a second one beside it.
    for (int n = 1; n <= kRecoveryCopies; ++n) {
        std::filesystem::remove(tmp.Path() / RecoveryCopyName(n));
        std::filesystem::create_directories(tmp.Path() / RecoveryCopyName(n));
    }
    RecoveryResult failed = RecoverLastSession("Missing\\Folder\\");
    EXPECT_TRUE(failed.found);
    EXPECT_FALSE(failed.copied);
    EXPECT_TRUE(failed.triedWorking && failed.workingFull && !failed.intendedFull);
    EXPECT_EQ(failed.kept, "Undo\\Undo11.mop.bak");
    EXPECT_EQ(tmp.Read("Undo/Undo11.mop.bak"), newest);
    EXPECT_EQ(FindNewestUndoFile(), "Undo\\Undo2.mop");
    tmp.Write("Undo/Undo11.mop", later);
    EXPECT_EQ(RecoverLastSession("Missing\\Folder\\").kept, "Undo\\Undo11.mop.2.bak");
    EXPECT_EQ(tmp.Read("Undo/Undo11.mop.bak"), newest);
    EXPECT_EQ(tmp.Read("Undo/Undo11.mop.2.bak"), later);
}

// A session that changed nothing since it started or opened a project (step 0, whatever its windows
// did), or ended with an empty model, leaves nothing to restore: no copy, and the message names the copy
// restored last. The tenth copy goes to the working folder, and says why.
TEST(EditorStartup, RecoveryMakesNoCopyOfAStateAFileHolds) {
    testing_support::TempDir tmp;
    tmp.Write("Mine/Wiederhergestellt.mop", Project(2));
    tmp.Write("Mine/Wiederhergestellt2.mop", Project(5));
    std::filesystem::last_write_time(tmp.Path() / "Mine/Wiederhergestellt.mop",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    for (const auto& [step, bytes] : {std::pair<std::string, std::string>{"Undo0", Project(5, "", 123)},
                                      {"Undo0", "not even a project"},
                                      {"Undo7", Project(0)}}) {
        SCOPED_TRACE(step);
        std::filesystem::remove_all(tmp.Path() / "Undo");
        tmp.Write("Undo/" + step + ".mop", bytes);
        const RecoveryResult none = RecoverLastSession("Mine\\");
        EXPECT_TRUE(none.found && !none.copied);
        EXPECT_EQ(none.unchanged, step == "Undo0");
        EXPECT_EQ(none.empty, step != "Undo0");
        EXPECT_EQ(none.earlier, "Mine\\Wiederhergestellt2.mop");
        EXPECT_EQ(none.kept, "");
        EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "Mine/Wiederhergestellt3.mop"));
        const RecoveryReport said = ReportRecovery(none, true, "", German);
        EXPECT_FALSE(said.stop);
        EXPECT_NE(said.text.find("nichts verloren"), std::string::npos) << said.text;
        EXPECT_NE(said.text.find(FullPath("Mine\\Wiederhergestellt2.mop")), std::string::npos) << said.text;
    }

    for (int n = 3; n <= kRecoveryCopies; ++n)
        tmp.Write("Mine/" + RecoveryCopyName(n), "earlier " + std::to_string(n));
    std::filesystem::remove_all(tmp.Path() / "Undo");
    tmp.Write("Undo/Undo4.mop", Project(6));
    const RecoveryResult tenth = RecoverLastSession("Mine\\");
    EXPECT_TRUE(tenth.copied && tenth.elsewhere && tenth.intendedFull);
    EXPECT_EQ(tenth.path, "Wiederhergestellt.mop");
    const std::string why = ReportRecovery(tenth, true, "", German).text;
    EXPECT_NE(why.find("enthalten Wiederhergestellt.mop bis Wiederhergestellt9.mop schon frühere Stände"),
              std::string::npos)
        << why;
}

// A copy that cannot be opened (damaged, its drawing missing) keeps its undo file, and the message names
// the copy, the reason and the kept file; too large and unreadable copies are said so alike. A start with
// a file of its own names the copy and how to open it.
TEST(EditorStartup, ACopyThatCannotOpenKeepsItsUndoFileAndSaysWhy) {
    testing_support::TempDir tmp;
    tmp.Write("Undo/Undo3.mop", "no project");
    const RecoveryResult damaged = RecoverLastSession(".\\");
    EXPECT_TRUE(damaged.copied && !damaged.canOpen);
    EXPECT_EQ(damaged.fault, RecoveryFault::Damaged);
    EXPECT_EQ(damaged.kept, "Undo\\Undo3.mop.bak");
    EXPECT_EQ(tmp.Read("Undo/Undo3.mop.bak"), "no project");

    tmp.Write("Undo/Undo3.mop", Project(2, "Plan.bmp"));
    tmp.Write("Mine/Notizen.txt", "the folder the copy belongs in");
    const RecoveryResult drawing = RecoverLastSession("Mine\\");
    EXPECT_TRUE(drawing.copied && !drawing.canOpen && drawing.fault == RecoveryFault::None);
    EXPECT_EQ(drawing.drawing, "Plan.bmp");
    EXPECT_EQ(drawing.kept, "Undo\\Undo3.mop.2.bak");
    tmp.Write("Mine/Plan.bmp", "a drawing");
    std::filesystem::rename(tmp.Path() / "Undo/Undo3.mop.2.bak", tmp.Path() / "Undo/Undo3.mop");
    const RecoveryResult beside = RecoverLastSession("Mine\\");
    EXPECT_TRUE(beside.canOpen && beside.kept.empty());
    EXPECT_EQ(beside.path, "Mine\\Wiederhergestellt.mop");

    RecoveryResult shown = damaged;
    shown.path = "Mine\\Wiederhergestellt.mop";
    shown.intended = shown.path;
    for (const auto& [fault, reason] : {std::pair{RecoveryFault::Damaged, "beschädigt"},
                                        {RecoveryFault::TooLarge, "zu groß"},
                                        {RecoveryFault::Unreadable, "nicht gelesen werden"}}) {
        shown.fault = fault;
        const RecoveryReport r = ReportRecovery(shown, true, "", German);
        EXPECT_TRUE(r.stop);
        for (const std::string& named :
             {FullPath(shown.path), FullPath("Undo\\Undo3.mop.bak"), std::string(reason)})
            EXPECT_NE(r.text.find(named), std::string::npos) << named << " not in: " << r.text;
    }
    const std::string needs = ReportRecovery(drawing, false, "Projekte\\Cub.mop", German).text;
    EXPECT_NE(needs.find("Er braucht die Mehrseitenansicht Plan.bmp, die im Ordner\r\n" + FullPath("Mine")),
              std::string::npos)
        << needs;
    EXPECT_NE(needs.find(FullPath("Undo\\Undo3.mop.2.bak")), std::string::npos) << needs;
    const std::string later = ReportRecovery(beside, false, "Projekte\\Cub.mop", German).text;
    EXPECT_NE(later.find(FullPath("Mine\\Wiederhergestellt.mop")), std::string::npos) << later;
    EXPECT_NE(later.find("Jetzt wird Cub.mop geöffnet"), std::string::npos) << later;
    EXPECT_EQ(later.find("wird wiederhergestellt"), std::string::npos) << later;
}

// The copy is read within the project file's ceiling, which every project the editor writes keeps: a
// state of that size is read (and found damaged here), one byte more is too large and named so, unread.
TEST(EditorStartup, ACopyIsReadUpToTheProjectFileCeiling) {
    testing_support::TempDir tmp;
    std::filesystem::create_directories(tmp.Path() / "Undo");
    for (const std::uintmax_t size : {platform::kMaxProjectFileBytes, platform::kMaxProjectFileBytes + 1}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all(tmp.Path() / "Undo");
        std::filesystem::create_directories(tmp.Path() / "Undo");
        std::filesystem::remove(tmp.Path() / "Wiederhergestellt.mop");
        tmp.Write("Undo/Undo3.mop", "");
        std::filesystem::resize_file(tmp.Path() / "Undo/Undo3.mop", size); // sparse: no disk for zeros
        const RecoveryResult r = RecoverLastSession(".\\");
        ASSERT_TRUE(r.copied);
        const bool over = size > platform::kMaxProjectFileBytes;
        EXPECT_EQ(r.fault, over ? RecoveryFault::TooLarge : RecoveryFault::Damaged);
        if (over) {
            const std::string said = ReportRecovery(r, true, "", German).text;
            EXPECT_NE(said.find("zu groß (" + std::to_string(size) + " Bytes, höchstens " +
                                std::to_string(platform::kMaxProjectFileBytes) + ")"),
                      std::string::npos)
                << said;
            platform::ResourceRegistry english;
            ASSERT_TRUE(
                english.LoadLanguagePack(std::string(TALVER_SHIPPED_DATA) + "/SPRACHEN.TOQ/english.lng"));
            const std::string inEnglish =
                ReportRecovery(r, true, "", [&](int id) { return english.String(id); }).text;
            EXPECT_NE(inEnglish.find("the file is too large (" + std::to_string(size)), std::string::npos)
                << inEnglish;
        }
    }
}

// Every copy that holds work not opened yet is named at each recovery until it is opened, wherever it
// lies; one opened, or gone, is named no more.
TEST(EditorStartup, EveryCopyNotOpenedYetIsNamedUntilItIs) {
    testing_support::TempDir tmp;
    tmp.Write("Mine/Wiederhergestellt.mop", Project(2));
    tmp.Write("Other/Wiederhergestellt.mop", Project(3));
    std::vector<std::string> pending = WithPendingCopy({}, "Mine\\Wiederhergestellt.mop");
    pending = WithPendingCopy(pending, "Other\\Wiederhergestellt.mop");
    pending = WithPendingCopy(pending, "Gone\\Wiederhergestellt.mop");
    pending = WithPendingCopy(pending, "Mine\\WIEDERHERGESTELLT.MOP"); // the same file again: moved up
    EXPECT_EQ(pending, (std::vector<std::string>{"Mine\\WIEDERHERGESTELLT.MOP", "Gone\\Wiederhergestellt.mop",
                                                 "Other\\Wiederhergestellt.mop"}));
    // A new state goes into the working folder under the name the first copy has in its own.
    tmp.Write("Undo/Undo5.mop", Project(4));
    const RecoveryResult next = RecoverLastSession(".\\", pending);
    EXPECT_EQ(next.path, ".\\Wiederhergestellt.mop");
    EXPECT_EQ(next.pending,
              (std::vector<std::string>{"Mine\\WIEDERHERGESTELLT.MOP", "Other\\Wiederhergestellt.mop"}));
    for (const bool opensCopy : {true, false}) {
        const std::string said = ReportRecovery(next, opensCopy, "Cub.mop", German).text;
        EXPECT_NE(said.find("noch nicht geöffnet:\r\n" + FullPath("Mine\\WIEDERHERGESTELLT.MOP") + "\r\n" +
                            FullPath("Other\\Wiederhergestellt.mop")),
                  std::string::npos)
            << said;
    }
    // Opened: named no more, nor is the one that is gone; a session that changed nothing says so too.
    pending = WithoutOpenedCopy(pending, FullPath("Mine/Wiederhergestellt.mop"));
    EXPECT_EQ(pending, (std::vector<std::string>{"Other\\Wiederhergestellt.mop"}));
    std::filesystem::remove_all(tmp.Path() / "Undo");
    tmp.Write("Undo/Undo0.mop", Project(4));
    const RecoveryResult unchanged = RecoverLastSession(".\\", pending);
    EXPECT_TRUE(unchanged.unchanged);
    const std::string said = ReportRecovery(unchanged, true, "", German).text;
    EXPECT_NE(said.find("noch nicht geöffnet:\r\n" + FullPath("Other\\Wiederhergestellt.mop")),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(FullPath("Mine")), std::string::npos) << said;
}
