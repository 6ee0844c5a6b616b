// The start-up decisions: the command line, the colour depth, the language and the recovery of a
// session that ended abnormally.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/EditorStartup.h"
#include "modeldata/Undo.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"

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

// The newest undo file is copied as "Wiederhergestellt.mop" where the last project lay, else into the
// working folder; no file is overwritten that holds another state, and without any copy the file is
// set aside, never over an earlier one.
TEST(EditorStartup, RecoveryCopiesTheNewestUndoFileAndOverwritesNothing) {
    testing_support::TempDir tmp;
    EXPECT_FALSE(RecoverLastSession(".\\").found);
    tmp.Write("Undo/Undo2.mop", "old");
    tmp.Write("Undo/Undo11.mop", "newest");
    RecoveryResult ok = RecoverLastSession(".\\");
    EXPECT_TRUE(ok.found && ok.copied && !ok.elsewhere);
    EXPECT_EQ(ok.path, ".\\Wiederhergestellt.mop");
    EXPECT_EQ(ok.intended, ok.path);
    EXPECT_EQ(tmp.Read("Wiederhergestellt.mop"), "newest");
    // The same state again takes the copy it already has.
    EXPECT_EQ(RecoverLastSession(".\\").path, ".\\Wiederhergestellt.mop");
    // An earlier state under the name keeps it: the next free name.
    tmp.Write("Wiederhergestellt.mop", "earlier");
    RecoveryResult next = RecoverLastSession(".\\");
    EXPECT_TRUE(next.copied && !next.elsewhere);
    EXPECT_EQ(next.path, ".\\Wiederhergestellt2.mop");
    EXPECT_EQ(tmp.Read("Wiederhergestellt.mop"), "earlier");
    EXPECT_EQ(tmp.Read("Wiederhergestellt2.mop"), "newest");
    // A folder that is gone, or a file where it should be: the working folder, beside the earlier ones.
    std::filesystem::remove(tmp.Path() / "Wiederhergestellt2.mop");
    tmp.Write("Datei", "x");
    for (const char* folder : {"Missing\\Folder\\", "Datei\\"}) {
        SCOPED_TRACE(folder);
        RecoveryResult elsewhere = RecoverLastSession(folder);
        EXPECT_TRUE(elsewhere.copied && elsewhere.elsewhere);
        EXPECT_EQ(elsewhere.intended, std::string(folder) + "Wiederhergestellt.mop");
        EXPECT_EQ(elsewhere.path, "Wiederhergestellt2.mop");
        EXPECT_EQ(tmp.Read("Wiederhergestellt2.mop"), "newest");
        EXPECT_TRUE(platform::FileExists("Undo\\Undo11.mop"));
    }
    // Every name taken by a folder: set aside, kept, no undo file any more; a second one beside it.
    for (int n = 1; n <= kRecoveryCopies; ++n) {
        std::filesystem::remove(tmp.Path() / RecoveryCopyName(n));
        std::filesystem::create_directories(tmp.Path() / RecoveryCopyName(n));
    }
    RecoveryResult failed = RecoverLastSession("Missing\\Folder\\");
    EXPECT_TRUE(failed.found);
    EXPECT_FALSE(failed.copied);
    EXPECT_EQ(failed.kept, "Undo\\Undo11.mop.bak");
    EXPECT_EQ(tmp.Read("Undo/Undo11.mop.bak"), "newest");
    EXPECT_EQ(FindNewestUndoFile(), "Undo\\Undo2.mop");
    tmp.Write("Undo/Undo11.mop", "later");
    EXPECT_EQ(RecoverLastSession("Missing\\Folder\\").kept, "Undo\\Undo11.mop.2.bak");
    EXPECT_EQ(tmp.Read("Undo/Undo11.mop.bak"), "newest");
    EXPECT_EQ(tmp.Read("Undo/Undo11.mop.2.bak"), "later");
}
