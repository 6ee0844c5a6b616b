/*
 * Tests for the file dialog layer: parsing of pipe-separated filter strings, case-insensitive
 * pattern matching, default extensions, the scripted service that records every request and
 * answers from a queue, and the Qt service's save path where a file differing only in case already
 * exists. The last test drives the real modal dialog through ui_test::WhenModal and answers the
 * overwrite question with a ScriptedMessageService.
 */
#include "platform/ui/FileDialogService.h"

#include "platform/ui/MessageService.h"
#include "TestApp.h"

#include <QFileDialog>

#include <gtest/gtest.h>

using namespace platform;

// Description and pattern list alternate; patterns split on semicolons with spaces trimmed; a
// double pipe ends the list so later pairs are dropped; a description with no pattern, or an empty
// text, yields no filter.
TEST(FileFilters, ParseWindowsForm) {
    struct Case {
        const char* text;
        std::vector<FileFilter> filters;
    };
    const Case cases[] = {
        {"Modelldarstellung (*.mod)|*.mod||", {{"Modelldarstellung (*.mod)", {"*.mod"}}}},
        {"Projekte (*.mop)|*.mop|Alle Dateien (*.*)|*.*||",
         {{"Projekte (*.mop)", {"*.mop"}}, {"Alle Dateien (*.*)", {"*.*"}}}},
        {"Bilder|*.bmp; *.jpg;*.png|", {{"Bilder", {"*.bmp", "*.jpg", "*.png"}}}},
        {"Ohne Ende|*.sim", {{"Ohne Ende", {"*.sim"}}}},
        {"Nach dem Ende|*.a||Danach|*.b||", {{"Nach dem Ende", {"*.a"}}}},
        {"Kein Muster||", {}},
        {"Kein Muster", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto got = ParseFileFilters(c.text);
        ASSERT_EQ(got.size(), c.filters.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].description, c.filters[i].description) << c.text;
            EXPECT_EQ(got[i].patterns, c.filters[i].patterns) << c.text;
        }
    }
}

// Matching ignores case and needs the whole name to fit, so Trainer.mod.bak fails *.mod.
// WithDefaultExtension looks only at the file name, so the dot in folder a.b does not count,
// either separator ends a folder, a name already ending in the extension in another case is kept,
// and an empty default adds nothing.
TEST(FileFilters, MatchCaseInsensitivelyAndAddTheDefaultExtension) {
    const auto filters = ParseFileFilters("Modelle|*.mod;*.wlt|Alle Dateien (*.*)|*.*||");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_TRUE(MatchesFilter(filters[0], "TRAINER.MOD"));
    EXPECT_TRUE(MatchesFilter(filters[0], "welt-01.Wlt"));
    EXPECT_FALSE(MatchesFilter(filters[0], "Trainer.mop"));
    EXPECT_FALSE(MatchesFilter(filters[0], "Trainer.mod.bak"));
    EXPECT_TRUE(MatchesFilter(filters[1], "README")); // "*.*" takes names without a dot

    const std::tuple<const char*, const char*, const char*> ext[] = {
        {"Trainer", "mod", "Trainer.mod"},
        {"Trainer.MOD", "mod", "Trainer.MOD"},
        {"/tmp/a.b/Trainer", "sim", "/tmp/a.b/Trainer.sim"},
        {"HELI\\Trainer", "mod", "HELI\\Trainer.mod"},
        {"Trainer", "", "Trainer"},
    };
    for (const auto& [path, def, want] : ext) EXPECT_EQ(WithDefaultExtension(path, def), want) << path;
}

// Answers are used in queue order: the first Run returns the queued path with filter index 1, the
// second the queued cancel, the third finds the queue empty and cancels; all three calls are
// recorded.
TEST(ScriptedFileDialogs, RecordRequestsAndAnswerFromTheQueue) {
    ScriptedFileDialogService dialogs;
    dialogs.QueuePath("/home/pilot/Trainer.sim", 1);
    dialogs.QueueCancel();

    FileDialogRequest save;
    save.save = true;
    save.filter = "Simulation (*.sim)|*.sim||";
    save.defaultExt = "sim";
    const auto first = dialogs.Run(save);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, "/home/pilot/Trainer.sim");
    EXPECT_EQ(first->filterIndex, 1);
    EXPECT_FALSE(dialogs.Run(FileDialogRequest{}));
    EXPECT_FALSE(dialogs.Run(FileDialogRequest{})); // an empty queue cancels

    ASSERT_EQ(dialogs.Calls().size(), 3u);
    EXPECT_TRUE(dialogs.Calls()[0].save);
    EXPECT_EQ(dialogs.Calls()[0].defaultExt, "sim");
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// The real dialog: a typed name gets the default extension, and a file that exists under another
// case counts as existing for the overwrite question.
TEST(QtFileDialogs, SaveAsksBeforeReplacingAFileThatDiffersInCase) {
    // The file exists as HELI/Trainer.MOD while the request names folder heli and the user types
    // trainer, so both the folder and the file must be found regardless of case.
    ui_test::TempDir dir;
    dir.Write("HELI/Trainer.MOD", "x");
    ScriptedMessageService messages;
    messages.QueueAnswer(IDNO);  // first: keep it, the dialog comes back
    messages.QueueAnswer(IDYES); // second: replace
    QtFileDialogService dialogs(nullptr, &messages);

    FileDialogRequest request;
    request.save = true;
    request.filter = "Modelldarstellung (*.mod)|*.mod||";
    request.defaultExt = "mod";
    request.initialFolder = (dir.Path() / "heli").string();
    int shown = 0;
    // Runs for each modal dialog: it checks the folder was resolved to HELI, types trainer and
    // accepts; on the first showing it registers itself again, since the No answer brings the
    // dialog back.
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ++shown;
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), (dir.Path() / "HELI").string());
        dialog->selectFile("trainer");
        QMetaObject::invokeMethod(dialog, "accept");
        if (shown == 1) ui_test::WhenModal(answer);
    };
    ui_test::WhenModal(answer);
    const auto result = dialogs.Run(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(shown, 2);
    // The returned path keeps the existing file's case, and the first question names that file.
    EXPECT_EQ(result->path, (dir.Path() / "HELI" / "Trainer.MOD").string());
    ASSERT_EQ(messages.Calls().size(), 2u);
    EXPECT_NE(messages.Calls()[0].text.find("Trainer.MOD"), std::string::npos);
    EXPECT_EQ(messages.Calls()[0].buttons, MessageButtons::YesNo);
}
