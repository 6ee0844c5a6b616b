// A dialog is widened to show its caption whole, but never beyond its screen: a longer caption (a long
// path in it) is cut by the title bar, and the dialog stays on the screen with all its controls.
#include "platform/ui/WholeTexts.h"

#include "TestApp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QString LongPath(int chars) {
    QString path = "HELI\\";
    while (path.size() < chars)
        path += "Ein sehr langer Ordnername\\";
    return path + "TRAINER.PAR";
}

} // namespace

TEST(WholeTexts, ADialogTakesItsCaptionsWidthUpToItsScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QString caption;
        bool setLater; // the caption changes after the dialog was made
    };
    const Case cases[] = {
        {"a short path", "Physikparameter - HELI\\TRAINER.PAR", false},
        {"a path of 255 characters", "Physikparameter - " + LongPath(255), false},
        {"a long caption set later", "Physics parameters - " + LongPath(255), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog;
        platform::KeepTextsWhole(&dialog);
        auto* layout = new QVBoxLayout(&dialog);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        dialog.setWindowTitle(c.setLater ? QString("Physikparameter") : c.caption);
        dialog.show();
        if (c.setLater) dialog.setWindowTitle(c.caption);
        ASSERT_TRUE(ui_test::RunLoopUntil([&] { return dialog.isVisible(); }));
        dialog.adjustSize();
        const int need = platform::CaptionWidth(c.caption);
        // Widened to the caption, or nearly to the screen (less a frame the desktop draws).
        EXPECT_GE(dialog.width(), std::min(need, screen.width() - 32));
        EXPECT_LE(dialog.frameGeometry().width(), screen.width());
        EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << "the dialog leaves the screen";
        for (QPushButton* b : buttons->findChildren<QPushButton*>()) {
            const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(screen.contains(at)) << b->text().toStdString() << " off the screen";
        }
    }
}
