// The simulator's lists that open with nothing chosen: given the keyboard focus, as the dialog's
// opening or Tab gives it, they show no row as current or selected, and OK then takes nothing.
#include "simulator/FlightDialogs.h"
#include "simulator/ModelDialogs.h"
#include "simulator/SceneryDialog.h"
#include "simulator/ShellDialogs.h"

#include "platform/base/tests/TempDir.h"
#include "platform/ui/Resources.h"
#include "scenery/SceneryTree.h"
#include "simulator/DemoFlights.h"
#include "simulator/DialogTexts.h"
#include "simulator/SimStrings.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Creates the single QApplication on first call and never deletes it; argc and argv are static
// because QApplication keeps referring to them for its whole life.
QApplication& App() {
    static int argc = 1;
    static char name[] = "list_focus_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Each pass runs the event loop until a zero-delay timer quits it, so pending events are handled;
// three passes also handle events posted during an earlier pass.
void RunEvents() {
    for (int i = 0; i < 3; ++i) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Gives each list of the open modal dialog the keyboard focus as Tab does, and names those that then
// show a current or selected row; then ends the dialog with OK.
std::string MarkedListsThenOk() {
    std::string marked;
    // Only finds the dialog while its exec() is running, which is why callers schedule this
    // function on a timer before starting the dialog.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return "no dialog";
    // Lets the dialog's opening events run first, so any focus or current row it sets on opening
    // is in place before the lists are checked.
    RunEvents();
    std::vector<QAbstractItemView*> lists;
    for (QTreeWidget* t : dialog->findChildren<QTreeWidget*>())
        lists.push_back(t);
    for (QListWidget* l : dialog->findChildren<QListWidget*>())
        lists.push_back(l);
    for (QAbstractItemView* list : lists) {
        // Tab focus is what can make a view pick a current row on its own, so each list gets it in
        // turn.
        list->setFocus(Qt::TabFocusReason);
        RunEvents();
        // A list that cannot take focus still adds text, so the empty-string expectation fails
        // rather than passing untested.
        if (!list->hasFocus()) marked += " (no focus)";
        if (list->currentIndex().isValid() || list->selectionModel()->hasSelection())
            marked += " " + list->objectName().toStdString();
    }
    // Ends exec() as OK, so the caller can then read what the dialog took on OK.
    dialog->accept();
    return marked;
}

template <typename D> std::string Marked(D& dialog) {
    std::string marked;
    // The lambda runs inside exec()'s own loop; capturing marked by reference is fine because
    // exec() returns only after accept().
    QTimer::singleShot(0, &dialog, [&] { marked = MarkedListsThenOk(); });
    dialog.exec();
    return marked;
}

std::string FlightBytes() {
    DemoHeaderFields h;
    h.headerSize = 2048;
    h.version = 5006;
    h.description = "Rundflug";
    h.recordSize = 132;
    h.model = "HELI\\Trainer.MOD";
    h.sound = "zweitakt";
    // The header followed by two zeroed records of recordSize 132, which is 264 bytes.
    return DemoHeaderBytes(h) + std::string(2 * 132, '\0');
}

} // namespace

TEST(ListFocus, ListsOpenedWithNothingChosenShowNothingSelectedAndOkTakesNothing) {
    App();
    RegisterSimulatorResources(platform::AppResources());
    testing_support::TempDir dir;
    // These files give the lists rows to show, so an empty list cannot pass just because it has
    // nothing to select.
    dir.Write("DEMO/Rundflug.DMO", FlightBytes());
    dir.Write("HELI/Trainer.PAR", "x");
    dir.Write("FLUGZEUG/Acro.PAR", "x");
    dir.Write("Umwelt/Wlp/Feld/Feld.wlp", "x");
    const std::vector<std::string> names{"deutsch", "english"};
    struct Case {
        const char* what;
        std::function<std::string(std::string& taken)> run;
    };
    const std::vector<Case> cases{
        {"flight list",
         [](std::string& taken) {
             FlightListServices fs;
             fs.text = [](int id) { return DlgString(id); };
             fs.modelFound = [](const std::string&) { return true; };
             fs.fileExists = [](const std::string&) { return true; };
             CFluegeAuswahlDlg d(nullptr, fs, {});
             const std::string marked = Marked(d);
             taken = d.playList.empty() ? "" : d.playList.front();
             return marked;
         }},
        {"model selection without the current file",
         [](std::string& taken) {
             // Names a parameter file that is not written into the folder, so no row matches the
             // current file.
             CModellauswahlDlg d("HELI\\Fehlt.PAR", {});
             const std::string marked = Marked(d);
             taken = d.m_strHeliFile + d.m_strFlugzeugFile;
             return marked;
         }},
        {"scenery selection without the current scenery",
         [](std::string& taken) {
             CSzenerieSelDlg d(ScanSceneries("Umwelt\\Wlp", "Szenerien", "3D"), true,
                               "Umwelt\\Wlp\\Weg\\Weg.wlp", {});
             const std::string marked = Marked(d);
             taken = d.SelectedPath() + (d.World3D() ? "3D" : "");
             return marked;
         }},
        {"language list without a current language",
         [&](std::string& taken) {
             std::string marked;
             // The timer has no context object; it fires once RunLanguageDialog's modal loop is
             // running.
             QTimer::singleShot(0, [&] { marked = MarkedListsThenOk(); });
             // -1 passes no current language; the returned name must stay empty.
             taken = RunLanguageDialog(nullptr, names, -1);
             return marked;
         }},
        {"list dialog without the chosen name",
         [&](std::string& taken) {
             std::string marked;
             QTimer::singleShot(0, [&] { marked = MarkedListsThenOk(); });
             RunListDialog(nullptr, 169, names, taken, "ixgkarte");
             return marked;
         }},
    };
    for (const Case& c : cases) {
        std::string taken;
        EXPECT_EQ(c.run(taken), "") << c.what << ": rows shown as chosen";
        // Checked separately from the marked lists: OK must take nothing even when no row shows as
        // chosen.
        EXPECT_EQ(taken, "") << c.what << ": OK took a row nobody chose";
    }
}
