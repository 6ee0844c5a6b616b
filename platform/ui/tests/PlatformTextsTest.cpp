// The platform's own texts follow the program's language: message-box and sheet buttons, the file
// dialog's title and questions, and Qt's own dialog texts through its translation.
#include "platform/ui/PlatformTexts.h"
#include "TestApp.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// An English pack in the [Strings] format holding button labels, dialog titles and the two file
// questions. The written escape \r\n in the pack becomes a real CR LF, and %s becomes the file
// name, as the file-dialog test's expected "a.txt already exists.\r\nDo you want to replace it?"
// shows.
const char* const kEnglish = "[Strings]\n64100=en\n64101=OK\n64102=Cancel\n64103=&Yes\n64104=&No\n"
                             "64105=&Retry\n64106=&Help\n64107=Open\n64108=Save As\n"
                             "64109=%s\\r\\nFile not found.\\r\\nCheck the file name and try again.\n"
                             "64110=%s already exists.\\r\\nDo you want to replace it?\n";

// The program's resources with a pack for the test's duration, then the German ones again.
struct ProgramLanguage {
    // A null pack loads nothing, so the built-in German texts stay in force. ApplyQtTranslation
    // still runs, so that Qt's own labels match the program's language.
    explicit ProgramLanguage(const char* pack) {
        if (pack) {
            EXPECT_TRUE(AppResources().LoadLanguagePackText(pack));
        }
        ApplyQtTranslation(AppResources());
    }
    // AppResources() is shared by every test in the process. Restoring the built-in texts and Qt's
    // translation here keeps an English pack from leaking into later tests that expect German,
    // such as the "Abbrechen" check in EveryIdHasItsGermanTextBuiltIn.
    ~ProgramLanguage() {
        AppResources().UseBuiltIn();
        ApplyQtTranslation(AppResources());
    }
};

// The texts are sorted so that comparisons do not depend on the order in which a box lays out its
// buttons.
QStringList ButtonTexts(const QList<QAbstractButton*>& buttons) {
    QStringList texts;
    for (QAbstractButton* b : buttons)
        texts << b->text();
    texts.sort();
    return texts;
}

} // namespace

// An empty registry holds no strings, yet PlatformText must still return a non-empty text for
// every id from kFirst to kLast inclusive. So it has a built-in German text to fall back on.
TEST(PlatformTexts, EveryIdHasItsGermanTextBuiltIn) {
    ResourceRegistry empty;
    for (int id = ptext::kFirst; id <= ptext::kLast; ++id)
        EXPECT_FALSE(PlatformText(empty, id).empty()) << id;
    EXPECT_EQ(PlatformText(AppResources(), ptext::ButtonCancel), "Abbrechen");
}

TEST(PlatformTexts, MessageBoxButtonsFollowTheLanguage) {
    struct Case {
        const char* pack;
        QStringList buttons;
    };
    // The expected lists are sorted again before the comparison, so the order written here does
    // not matter.
    const Case cases[] = {{nullptr, {"&Ja", "&Nein", "Abbrechen"}}, {kEnglish, {"&No", "&Yes", "Cancel"}}};
    for (const Case& c : cases) {
        ProgramLanguage language(c.pack);
        QtMessageService messages;
        QStringList shown;
        ui_test::WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = ButtonTexts(box->buttons());
            // reject() closes the box as Escape would. With YesNoCancel the answer must then be
            // IDCANCEL in both languages.
            box->reject();
        });
        EXPECT_EQ(messages.Show("?", MessageButtons::YesNoCancel), IDCANCEL);
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

TEST(PlatformTexts, SheetButtonsFollowTheLanguage) {
    ProgramLanguage language(kEnglish);
    PropertySheet sheet("Sheet");
    sheet.AddPage(new PropertyPage("Page"));
    // A help handler is set, and the expected list includes "&Help" beside OK and Cancel.
    sheet.SetHelp([](PropertyPage*) {});
    auto* box = sheet.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    // Help has its letter, as every dialog's Help button has.
    EXPECT_EQ(ButtonTexts(box->buttons()), (QStringList{"&Help", "Cancel", "OK"}));
}

// The file dialog: its title, its question and Qt's own labels are in the program's language.
TEST(PlatformTexts, FileDialogTitleQuestionAndQtLabelsFollowTheLanguage) {
    struct Case {
        const char* pack;
        const char* title;
        const char* question;
        const char* qtCancel; // Qt's own button, from its translation
    };
    // The German case loads no pack, so the title, the question and Qt's Cancel all come from the
    // built-in German texts and Qt's German translation.
    const Case cases[] = {
        {nullptr, "Speichern unter", "a.txt ist bereits vorhanden.\r\nMöchten Sie die Datei ersetzen?",
         "Abbrechen"},
        {kEnglish, "Save As", "a.txt already exists.\r\nDo you want to replace it?", "Cancel"},
    };
    for (const Case& c : cases) {
        ProgramLanguage language(c.pack);
        // The folder already holds a.txt, so saving under that name raises the replace question.
        ui_test::TempDir dir;
        dir.Write("a.txt", "x");
        ScriptedMessageService messages;
        messages.SetResources(&AppResources());
        // Queuing IDYES answers the replace question, so Run goes on and returns true. That
        // question is the only message call expected.
        messages.QueueAnswer(IDYES);
        QtFileDialogService dialogs(nullptr, &messages);
        FileDialogRequest request;
        request.save = true;
        request.initialFolder = dir.Path().string();
        QString title;
        QStringList qtButtons;
        ui_test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            // Qt's own buttons lie in the dialog's QDialogButtonBox. If none is found, qtButtons
            // stays empty and the final check fails.
            if (auto* box = dialog->findChild<QDialogButtonBox*>()) qtButtons = ButtonTexts(box->buttons());
            dialog->selectFile("a.txt");
            // accept is called by name through the meta-object system, which reaches it as a slot
            // from outside the dialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        ASSERT_TRUE(dialogs.Run(request));
        EXPECT_EQ(title.toStdString(), c.title);
        ASSERT_EQ(messages.Calls().size(), 1u);
        // The expected text is the pack's replace question with %s filled in as "a.txt" and its
        // escapes turned into CR LF.
        EXPECT_EQ(messages.Calls()[0].text, c.question);
        // The check uses contains rather than equality because the button box holds other buttons
        // besides Cancel.
        EXPECT_TRUE(qtButtons.contains(QString::fromUtf8(c.qtCancel))) << qtButtons.join(',').toStdString();
    }
}
