/*
 * Tests the message service in two forms. The scripted form records every call and answers from a
 * queue. The Qt form shows a real QMessageBox, and a handler given to ui_test::WhenModal receives
 * that box while it is modal. The scripted tests check what a call records: the pack's text for a
 * string id, the caption, the buttons, the icon, and the answer given when nothing is queued. The
 * Qt tests press a button or Escape and check the returned value, the turning of CR LF into LF,
 * and that an oversized text is cut so the box stays on the screen.
 */
#include "platform/ui/MessageService.h"

#include "platform/ui/Resources.h"
#include "TestApp.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

// String 11 has a built-in German text, and the loaded pack replaces it. So a first.text of
// "Interface lost." shows that Show(id, ...) looks the id up through the registry passed to
// SetResources.
TEST(ScriptedMessages, RecordsCallsAndAnswersFromTheQueue) {
    ResourceRegistry resources;
    resources.AddString(11, "Verbindung zum Interface verloren.");
    ASSERT_TRUE(resources.LoadLanguagePackText("[Strings]\n11=Interface lost.\n"));
    ScriptedMessageService messages;
    messages.SetResources(&resources);
    messages.SetTitle("TALVER");

    // Only one answer is queued. The first Show takes it and is marked scripted. The second Show
    // finds the queue empty and falls back to the first button, IDOK for Ok.
    messages.QueueAnswer(IDCANCEL);
    EXPECT_EQ(messages.Show(11, MessageButtons::RetryCancel, MessageIcon::Exclamation), IDCANCEL);
    // A call with a literal text records stringId -1, and the caption passed here wins over the
    // title "TALVER".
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

// With nothing queued, each button set answers with its first button's value. OkCancel gives IDOK,
// YesNoCancel gives IDYES and RetryCancel gives IDRETRY. No resources are needed for this.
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
    // The press text is compared literally with each button's text. The German labels must
    // therefore carry their '&' marks as shown, for example "&Ja".
    struct Case {
        MessageButtons buttons;
        const char* press; // button text, or "Escape"
        int answer;
    };
    // The answers are written as raw numbers so that the mapping is checked against the values
    // themselves: 1 for OK, 2 for Cancel, 4 for Retry, 6 for Yes and 7 for No. Escape must give 2
    // both with OkCancel and with YesNoCancel.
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
        // A fresh service for each case, so that no queue or title carries over from one box to
        // the next.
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
        // The text is passed with CR LF, while the box must show a plain LF. This shows that the
        // service converts each CR LF pair into one LF.
        EXPECT_EQ(messages.Show("Zeile 1\r\nZeile 2", c.buttons, MessageIcon::Question), c.answer) << c.press;
        EXPECT_EQ(shownText, "Zeile 1\nZeile 2");
        EXPECT_EQ(shownTitle, "TALVER");
    }
}

// A text taller than the screen is cut to the lines that fit and says how many were left out: the box, its
// OK button with it, stays on the screen. A text that fits is shown whole.
TEST(QtMessages, ABoxNeverReachesPastTheScreen) {
    // 601 lines of about a hundred characters each, far taller than any screen. The numbers in the
    // lines are only filler.
    std::string many = "Diese Texturen werden verkleinert verwendet:";
    for (int k = 0; k < 600; ++k)
        many += "\r\nBILD" + std::to_string(k) +
                ".BMP: 4096 x 4096 auf 64 x 64 Pixel, damit die Texturen "
                "des Modells höchstens 413575184 Bytes halten";
    // A single line of 4000 words with no line break, so the box has to cut within a line rather
    // than drop whole lines.
    std::string longLine;
    for (int k = 0; k < 4000; ++k)
        longLine += "Wort ";
    const struct {
        const char* what;
        std::string text;
        bool cut;
    } cases[] = {{"600 lines", many, true},
                 {"one line of 4000 words", longLine, true},
                 {"two lines", "Zeile 1\r\nZeile 2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtMessageService messages;
        QRect frame, area;
        QString shown;
        bool okOnScreen = false;
        ui_test::WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // Runs the event loop for a while before any geometry is read, so that the box's
            // layout and placement are in effect when it is measured.
            ui_test::RunLoop(50);
            frame = box->frameGeometry();
            area = box->screen()->availableGeometry();
            shown = box->text();
            // okOnScreen turns true as soon as any button lies wholly inside the available area.
            // Show(c.text) uses the default buttons, so OK is expected here.
            for (QAbstractButton* b : box->buttons())
                okOnScreen = okOnScreen || area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(messages.Show(c.text), IDOK);
        EXPECT_LE(frame.height(), area.height()) << frame.height() << " of " << area.height();
        EXPECT_TRUE(okOnScreen);
        if (c.cut) {
            // Either ending is accepted for both cut cases: a count of the left-out lines ("
            // weitere Zeilen") or an ellipsis.
            EXPECT_TRUE(shown.endsWith(QStringLiteral(" weitere Zeilen")) ||
                        shown.endsWith(QStringLiteral("…")))
                << shown.right(80).toStdString();
            // The head of the text must be kept. That means the first line, then BILD0's line,
            // with CR LF already turned into LF.
            if (c.text == many) {
                EXPECT_TRUE(shown.startsWith(
                    QStringLiteral("Diese Texturen werden verkleinert verwendet:\nBILD0.BMP")));
            }
        } else {
            EXPECT_EQ(shown, "Zeile 1\nZeile 2");
        }
    }
}
