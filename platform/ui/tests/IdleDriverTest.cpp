#include "platform/ui/IdleDriver.h"

#include "TestApp.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;
using ui_test::RunLoop;
using ui_test::RunLoopUntil;

TEST(IdleDriver, CountGrowsWhileTrueAndRestartsAfterNewInput) {
    QWidget target;
    std::vector<long> counts;
    bool keyPosted = false, repaintPosted = false;
    // The loop runs until the last pass (a timer's event would count as new input and start again);
    // the deadline is for a machine too busy to give the loop its passes.
    QEventLoop loop;
    IdleDriver idle([&](long count) {
        counts.push_back(count);
        if (count == 5 && !keyPosted) {
            keyPosted = true;
            QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        }
        if (count == 8 && !repaintPosted) {
            repaintPosted = true; // painting is no new input
            QCoreApplication::postEvent(&target, new QEvent(QEvent::UpdateRequest));
        }
        if (count == 12) loop.quit();
        return count < 12;
    });
    idle.Start();
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    RunLoop(30); // no pass after the last false until something happens
    std::vector<long> want;
    for (long i = 0; i <= 5; ++i) want.push_back(i);
    for (long i = 0; i <= 12; ++i) want.push_back(i);
    EXPECT_EQ(counts, want);

    idle.Stop();
    counts.clear();
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    RunLoop(30);
    EXPECT_TRUE(counts.empty());
}

TEST(IdleDriver, DoesNotRunWhileAModalLoopIsOpen) {
    struct Case {
        const char* name;
        std::function<void()> open; // returns once the loop was closed
    };
    const Case cases[] = {
        {"modal dialog",
         [] {
             QDialog dialog;
             dialog.exec();
         }},
        {"popup menu",
         [] {
             QMenu menu;
             menu.addAction("Eintrag");
             menu.exec(QPoint(20, 20));
         }},
    };
    for (const Case& c : cases) {
        int calls = 0, callsWhileBlocked = 0;
        IdleDriver idle([&](long) {
            ++calls;
            if (IdleDriver::Blocked()) ++callsWhileBlocked;
            return true; // keeps asking, like a running simulation
        });
        idle.Start();
        ASSERT_TRUE(RunLoopUntil([&] { return calls > 0; })) << c.name;

        int callsAtOpen = -1, callsBeforeClose = -1;
        ui_test::WhenModal([&](QWidget* modal) {
            callsAtOpen = calls;
            QTimer::singleShot(40, modal, [&, modal] {
                callsBeforeClose = calls;
                modal->close();
            });
        });
        c.open();
        EXPECT_EQ(callsBeforeClose, callsAtOpen) << c.name;
        EXPECT_EQ(callsWhileBlocked, 0) << c.name;

        const int afterClose = calls;
        EXPECT_TRUE(RunLoopUntil([&] { return calls > afterClose; })) << c.name << ": idle resumes";
    }
}

TEST(IdleDriver, NeverReentered) {
    int depth = 0, maxDepth = 0, calls = 0;
    IdleDriver idle([&](long) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ++calls;
        if (calls < 5) RunLoop(5); // a handler that spins a loop of its own
        --depth;
        return calls < 10;
    });
    idle.Start();
    EXPECT_TRUE(RunLoopUntil([&] { return calls >= 10; }));
    EXPECT_EQ(maxDepth, 1);
}
