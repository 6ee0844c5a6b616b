#include "platform/ui/MessageService.h"

#include "platform/ui/Resources.h"
#include "TestApp.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedMessages, RecordsCallsAndAnswersFromTheQueue) {
    ResourceRegistry resources;
    resources.AddString(11, "Verbindung zum Interface verloren.");
    ASSERT_TRUE(resources.LoadLanguagePackText("[Strings]\n11=Interface lost.\n"));
    ScriptedMessageService messages;
    messages.SetResources(&resources);
    messages.SetTitle("TALVER");

    messages.QueueAnswer(IDCANCEL);
    EXPECT_EQ(messages.Show(11, MessageButtons::RetryCancel, MessageIcon::Exclamation), IDCANCEL);
    EXPECT_EQ(messages.Show("Fertig.", MessageButtons::Ok, MessageIcon::None, "Toq"), IDOK);

    ASSERT_EQ(messages.Calls().size(), 2u);
    const auto& first = messages.Calls()[0];
    EXPECT_EQ(first.text, "Interface lost."); // the pack in force gives the text
    EXPECT_EQ(first.stringId, 11);
    EXPECT_EQ(first.buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(first.icon, MessageIcon::Exclamation);
    EXPECT_EQ(first.caption, "TALVER");
    EXPECT_TRUE(first.scripted);
    const auto& second = messages.Calls()[1];
    EXPECT_EQ(second.stringId, -1);
    EXPECT_EQ(second.caption, "Toq");
    EXPECT_FALSE(second.scripted); // unscripted: answered as Enter would
}

TEST(ScriptedMessages, UnscriptedAnswerIsTheFirstButton) {
    const std::pair<MessageButtons, int> cases[] = {{MessageButtons::Ok, IDOK},
                                                    {MessageButtons::OkCancel, IDOK},
                                                    {MessageButtons::YesNo, IDYES},
                                                    {MessageButtons::YesNoCancel, IDYES},
                                                    {MessageButtons::RetryCancel, IDRETRY}};
    ScriptedMessageService messages;
    for (const auto& [buttons, answer] : cases) EXPECT_EQ(messages.Show("x", buttons), answer);
}

// The real box: the button pressed becomes the Windows answer value.
TEST(QtMessages, PressedButtonGivesTheWindowsAnswer) {
    struct Case {
        MessageButtons buttons;
        const char* press; // button text, or "Escape"
        int answer;
    };
    const Case cases[] = {
        {MessageButtons::Ok, "OK", 1},
        {MessageButtons::OkCancel, "Abbrechen", 2},
        {MessageButtons::OkCancel, "Escape", 2},
        {MessageButtons::RetryCancel, "&Wiederholen", 4},
        {MessageButtons::YesNo, "&Ja", 6},
        {MessageButtons::YesNo, "&Nein", 7},
        {MessageButtons::YesNoCancel, "Escape", 2},
    };
    for (const Case& c : cases) {
        QtMessageService messages;
        messages.SetTitle("TALVER");
        QString shownText, shownTitle;
        ui_test::WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            shownTitle = box->windowTitle();
            if (std::string(c.press) == "Escape") {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(c.press)) b->click();
        });
        EXPECT_EQ(messages.Show("Zeile 1\r\nZeile 2", c.buttons, MessageIcon::Question), c.answer) << c.press;
        EXPECT_EQ(shownText, "Zeile 1\nZeile 2");
        EXPECT_EQ(shownTitle, "TALVER");
    }
}
