/*
 * Tests of how CommandRegistry routes command ids to run and update handlers: direct Query and
 * Execute calls, key shortcuts on a main window, shortcuts reaching the registry from a modeless
 * dialog after its own widgets, and menus built from a ResourceRegistry. Each test registers
 * handlers that count their calls in locals and then drives the registry or real Qt widgets, so
 * the counts show which handler ran and when. Update handlers are expected to decide enabled,
 * checked and text each time a command is queried, a key is pressed or a menu opens, and a
 * disabled command is expected not to run.
 */
#include "platform/ui/CommandRegistry.h"

#include "platform/ui/Resources.h"
#include "TestApp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Scans the menu's actions for the one CommandRegistry tagged with this command id; returns null
// when none carries it, so callers assert on the result before using it.
QAction* FindAction(QMenu* menu, int id) {
    for (QAction* a : menu->actions())
        if (CommandRegistry::CommandId(a) == id) return a;
    return nullptr;
}

} // namespace

// The update handler for 32783 reads `running` on every call, so flipping it after the first
// Execute disables the command for the next Query and Execute. The range handlers cover 32794 to
// 32813 inclusive: 32800 runs the range handler with its own id, while 32814 lies outside.
TEST(CommandRegistry, QueryAndExecuteFollowTheUpdateHandler) {
    CommandRegistry commands;
    bool running = false;
    int started = 0, modeRuns = 0, lastMode = 0;
    commands.On(32783, [&] { ++started; });
    commands.OnUpdate(32783, [&](CommandState& s) { s.Enable(!running); });
    commands.OnRange(32794, 32813, [&](int id) {
        ++modeRuns;
        lastMode = id;
    });
    commands.OnUpdateRange(32794, 32813, [](CommandState& s) { s.SetCheck(s.id == 32795); });
    commands.OnUpdate(40000, [](CommandState& s) { s.Enable(true); }); // update but no handler

    // Runs while running is still false, so Execute returns true and started becomes 1.
    EXPECT_TRUE(commands.Execute(32783));
    running = true;
    EXPECT_FALSE(commands.Query(32783).enabled);
    // Refused because the update handler now disables it, so started stays at 1.
    EXPECT_FALSE(commands.Execute(32783));
    EXPECT_EQ(started, 1);

    EXPECT_TRUE(commands.Execute(32800));
    EXPECT_EQ(lastMode, 32800);
    EXPECT_EQ(modeRuns, 1);
    // checked is set only where an update handler calls SetCheck; the range handler checks 32795
    // and unchecks every other id in the range, such as 32796.
    EXPECT_EQ(commands.Query(32795).checked, std::optional<bool>(true));
    EXPECT_EQ(commands.Query(32796).checked, std::optional<bool>(false));
    EXPECT_EQ(commands.Query(32814).checked, std::nullopt); // outside the range

    EXPECT_FALSE(commands.Query(40000).enabled); // no handler: disabled, as MFC shows it
    EXPECT_FALSE(commands.Execute(40000));
    // An id with neither a run nor an update handler also reads as disabled.
    EXPECT_FALSE(commands.Query(12345).enabled);
}

// A shortcut added with AddAccelerators asks the update handler before running: F2 with enabled
// false counts one update and no run, and once enabled the same key runs the command.
TEST(CommandRegistry, ShortcutRunsOnlyWhileEnabled) {
    CommandRegistry commands;
    bool enabled = false;
    int updates = 0, runs = 0;
    commands.On(32780, [&] { ++runs; });
    commands.OnUpdate(32780, [&](CommandState& s) {
        ++updates;
        s.Enable(enabled);
    });
    QMainWindow window;
    // Shift+F3 maps to 32787, which has no run handler, so the test can check that an unhandled
    // shortcut changes nothing.
    const Accelerator table[] = {{QKeySequence(Qt::Key_F2), 32780}, {QKeySequence(Qt::SHIFT | Qt::Key_F3), 32787}};
    commands.AddAccelerators(&window, table);
    window.show();
    QApplication::setActiveWindow(&window);
    // Key clicks reach the active window, so the test waits until the window is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(updates, 1); // the update handler decided
    EXPECT_EQ(runs, 0);

    enabled = true;
    QTest::keyClick(&window, Qt::Key_F2);
    EXPECT_EQ(runs, 1);

    QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier); // no handler for 32787: nothing happens
    EXPECT_EQ(runs, 1);
}

// With AddDialogAccelerators the focused widget sees each key first: the line edit takes A as
// text, so the table's A entry never fires, while F2, which the edit leaves, reaches the registry
// and its update handler.
TEST(CommandRegistry, ModelessDialogGetsTheFrameKeysAfterItsOwn) {
    CommandRegistry commands;
    bool enabled = true;
    int runs = 0, stops = 0;
    commands.On(32780, [&] { ++runs; });
    commands.OnUpdate(32780, [&](CommandState& s) { s.Enable(enabled); });
    commands.On(32784, [&] { ++stops; });
    const Accelerator table[] = {{QKeySequence(Qt::Key_F2), 32780}, {QKeySequence(Qt::Key_Escape), 32784},
                                 {QKeySequence(Qt::Key_A), 32780}};
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    commands.AddDialogAccelerators(&dialog, table);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_A); // the edit takes its own key
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(runs, 0);
    QTest::keyClick(edit, Qt::Key_F2); // the edit leaves it: the frame's command runs
    EXPECT_EQ(runs, 1);
    enabled = false;
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(runs, 1);
    QTest::keyClick(edit, Qt::Key_Escape); // Escape cancels the dialog, it is no Stop
    EXPECT_EQ(stops, 0);
    // Escape is handled by the dialog itself before the table, so the dialog hides and the handler
    // for 32784 never runs.
    EXPECT_FALSE(dialog.isVisible());
}

// BuildMenuBar takes texts from the resources with the language pack's overrides: P0 renames the
// first popup and the 32851 line its item, and the string before the newline becomes the status
// tip of 32783.
TEST(CommandRegistry, MenuFromResourcesUpdatesWhenOpened) {
    ResourceRegistry resources;
    resources.AddString(32783, "Start der Flugsimulation.\nStart");
    resources.AddMenu({128,
                       {MenuItem::Popup("&Simulation",
                                        {MenuItem::Command(32783, "Start  \tF4"), MenuItem::Separator(),
                                         MenuItem::Command(32850, "Autostart"),
                                         MenuItem::Command(32851, "Torque-Training ...")})}});
    ASSERT_TRUE(resources.LoadLanguagePackText("[Menu128]\nP0=&Simulation (en)\n32851=Torque training ...\n"));

    CommandRegistry commands;
    commands.SetResources(&resources);
    bool autostart = false;
    int updates = 0, started = 0;
    commands.On(32783, [&] { ++started; });
    commands.OnUpdate(32783, [&](CommandState&) { ++updates; });
    commands.On(32850, [&] { autostart = !autostart; });
    commands.OnUpdate(32850, [&](CommandState& s) { s.SetCheck(autostart); });
    commands.On(32851, [] {});
    commands.OnUpdate(32851, [&](CommandState& s) {
        s.Enable(false);
        s.SetText("Torque (" + std::to_string(updates) + ")");
    });

    QMainWindow window;
    commands.BuildMenuBar(window.menuBar(), resources.Menu(128));
    ASSERT_EQ(window.menuBar()->actions().size(), 1);
    QMenu* sim = window.menuBar()->actions()[0]->menu();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->title(), "&Simulation (en)");
    QAction* start = FindAction(sim, 32783);
    QAction* autoAction = FindAction(sim, 32850);
    QAction* torque = FindAction(sim, 32851);
    ASSERT_TRUE(start && autoAction && torque);
    EXPECT_EQ(start->statusTip(), "Start der Flugsimulation.");
    // Building the menu runs no update handler; they run only when the menu is about to show.
    EXPECT_EQ(updates, 0);

    window.show();
    sim->popup(QPoint(10, 10));
    // Opening the popup queried each command once; 32851's SetText read updates after 32783's
    // handler had raised it to 1, which gives "Torque (1)".
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(autoAction->isChecked());
    EXPECT_FALSE(torque->isEnabled());
    EXPECT_EQ(torque->text(), "Torque (1)");
    sim->close();

    autoAction->trigger(); // a menu click runs the handler
    EXPECT_TRUE(autostart);
    // The check mark follows autostart only after the next opening runs the update handlers again.
    sim->popup(QPoint(10, 10));
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(autoAction->isChecked());
    sim->close();

    autostart = false; // changed elsewhere: the next opening shows it
    sim->popup(QPoint(10, 10));
    EXPECT_FALSE(autoAction->isChecked());
    sim->close();
}
