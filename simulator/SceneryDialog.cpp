/*
 * Lets the pilot pick a scenery from a scanned tree and applies the choice. The dialog only
 * records the current item through its choice object. SelectScenery then sets the panorama or
 * world mode, rebuilds the scenery, copies a panorama's weather into the simulation table and
 * resets the flight. SzenerieAuswaehlenDialog wires the program's dialog, renderer and build calls
 * into that flow while the flight is paused. The program's PanoHost shows a progress dialog that
 * polls a panorama tile split from a timer, and it routes messages and status text.
 */
#include "simulator/SceneryDialog.h"

#include "engine/DX.h"
#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "scenery/PanoScenery.h"
#include "scenery/PanoTexts.h"
#include "scenery/PanoTiles.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/DialogTexts.h"
#include "simulator/Dialogs.h"
#include "simulator/ModelLists.h"
#include "simulator/Settings.h"

#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"
#include <algorithm>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Texts of dialog 188, with the German text as fallback.
QString T(int control, const char* german) {
    return QString::fromStdString(DlgText(188, control, german));
}
} // namespace

CSzenerieSelDlg::CSzenerieSelDlg(SceneryTree t, bool panoramaMode, const std::string& pano,
                                 std::function<void(const std::string&)> help, QWidget* parent)
    : QDialog(parent), tree_(std::move(t)) {
    setWindowTitle(T(0, "Szenerie auswählen"));
    auto* v = new QVBoxLayout(this);
    tree = new QTreeWidget;
    tree->setObjectName("1187");
    tree->setHeaderHidden(true);
    tree->setMinimumSize(320, 280);
    v->addWidget(tree);
    // Wide enough for the longest name at its depth, collapsed branches included: no name is cut.
    int widest = 0;
    std::vector<int> depth;
    for (const SceneryTreeItem& it : tree_.items) {
        // Items come in tree order: a parent index must name an item already built, since
        // items[it.parent] is read at once.
        auto* item = it.parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(items[it.parent]);
        item->setText(0, QString::fromStdString(it.text));
        items.push_back(item);
        // Depth counts root items as 1: a child of a root, with an indentation of 20 and 100
        // pixels of text, needs 2 × 20 + 100 + 16 = 156.
        depth.push_back(it.parent < 0 ? 1 : depth[static_cast<std::size_t>(it.parent)] + 1);
        widest = std::max(widest, depth.back() * tree->indentation() +
                                      tree->fontMetrics().horizontalAdvance(item->text(0)) + 16);
    }
    tree->setMinimumWidth(
        std::max(320, widest + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width()));
    // The sceneries not offered, named below the tree.
    if (!tree_.leftOut.empty()) {
        auto* note = new QLabel(
            QString::fromStdString(LeftOutNote(tree_.leftOut, DlgFormat(dlgid::NamesNotOffered))));
        note->setObjectName("leftOut");
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(note);
    }
    auto* box = new QDialogButtonBox;
    ok = box->addButton(T(1, "OK"), QDialogButtonBox::AcceptRole);
    box->addButton(T(2, "Abbrechen"), QDialogButtonBox::RejectRole);
    auto* h = box->addButton(T(1177, "&Hilfe"), QDialogButtonBox::HelpRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(h, &QPushButton::clicked, this, [help] {
        if (help) help("ixwltausw");
    });
    v->addWidget(box);
    items[0]->setExpanded(true);
    platform::NoCurrentRow(tree);
    // Init gives the index of the item to preselect, or a negative number for none; that item's
    // ancestors are opened so it is visible.
    const int selected = choice_.Init(panoramaMode, pano);
    if (selected >= 0) {
        for (QTreeWidgetItem* p = items[selected]->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->setCurrentItem(items[selected]);
    }
    ok->setEnabled(choice_.OkEnabled());
    // Connected only after the preselection, so setting the first current item does not count as
    // the pilot's choice.
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { Changed(item, true); });
    // Changed runs first, so the choice is the clicked item before DoubleClickAccepts decides
    // whether the dialog closes.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Changed(item, true);
        if (choice_.DoubleClickAccepts()) accept();
    });
}

// An item not in the list, such as null when the current item is cleared, selects -1.
void CSzenerieSelDlg::Changed(QTreeWidgetItem* item, bool byUser) {
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) index = static_cast<int>(i);
    choice_.Select(index, byUser);
    ok->setEnabled(choice_.OkEnabled());
}

void SelectScenery(const ScenerySelectionServices& s) {
    // Captured before any global changes, so buildScenery is given the setting from before the
    // choice.
    const ScenerySetting previous = CurrentScenerySetting();
    std::string path;
    bool world = false;
    // With no dialog, or a cancelled one, every setting stays as it was.
    if (!s.runDialog || !s.runDialog(path, world)) return;
    if (s.drawFrame) s.drawFrame();
    // A non-empty path chosen outside world mode means a panorama, and HINTERHERFLUG is cleared in
    // both Switches and Simulation.sp. A world choice or an empty path leaves panorama mode and
    // clears Pano.
    if (!world && !path.empty()) {
        PanoramaMode = 1;
        Switches.HINTERHERFLUG = 0;
        Simulation.sp.HINTERHERFLUG = 0;
        Pano = path;
    } else {
        PanoramaMode = 0;
        Pano.clear();
    }
    ForgetSceneryNotices(); // the pilot's own load: what it leaves out is told again
    SceneryRebuild = 1;
    s.buildScenery(&previous);
    // Weather is copied only when panorama mode holds and ActivePano exists after the build.
    if (PanoramaMode && ActivePano) {
        // The scenery brings its weather.
        const PanoImageRecord& r = ActivePano->record;
        auto set = [](int slot, float v) { SimParamTable[slot].value = v; };
        set(SimSlot::BEAUFORT, r.beaufort);
        set(SimSlot::WINDRICHTUNG, r.windDirection);
        set(SimSlot::AUFWIND, r.slopeLift);
        set(SimSlot::THERM_AUFWIND, r.thermalLift);
        float mean = 0, spread = 0, third = 0;
        // The three results of BeaufortToWind go to V_WIND, V_WIND_TOL and WINDRICHTG_TOL, in that
        // order.
        BeaufortToWind(r.beaufort, &mean, &spread, &third);
        set(SimSlot::V_WIND, mean);
        set(SimSlot::V_WIND_TOL, spread);
        set(SimSlot::WINDRICHTG_TOL, third);
    }
    // Whatever was chosen, the model and the camera move to the new scenery's place at once.
    if (s.resetAndStep) {
        // The wait cursor lasts to the end of this block, through the reset and one step.
        platform::WaitCursor wait;
        s.resetAndStep();
    }
    if (s.drawFrame) s.drawFrame();
}

void SzenerieAuswaehlenDialog() {
    // The flight stays paused through the dialog and the rebuild; Resume ends the pause once
    // SelectScenery returns.
    FlightPause pause;
    ScenerySelectionServices s;
    s.runDialog = [](std::string& path, bool& world) {
        // The chosen scenery is kept as "Pano": one the settings cannot keep whole is not offered.
        CSzenerieSelDlg dlg(
            ScanSceneries("Umwelt\\Wlp", DlgString(61331), DlgString(61332),
                          [](const std::string& path) { return SettingsCanKeep(path, kPanoChars); }),
            PanoramaMode != 0, Pano,
            [](const std::string& topic) {
                if (theApp) theApp->ShowHelpTopic(topic);
            },
            theApp ? static_cast<QWidget*>(theApp->Frame()) : nullptr);
        if (dlg.exec() != QDialog::Accepted) return false;
        path = dlg.SelectedPath();
        world = dlg.World3D();
        return true;
    };
    s.drawFrame = [] { Renderer.RenderFrame(1); };
    s.buildScenery = [](const ScenerySetting* previous) {
        // Without the application object, the scenery is built by BuildSceneryOrFallBack.
        return theApp ? theApp->BuildScenery(previous) : BuildSceneryOrFallBack(previous);
    };
    s.resetAndStep = [] {
        ResetSimulation();
        SimulationStep();
    };
    SelectScenery(s);
    pause.Resume();
}

namespace {

std::string PanoString(int id) {
    // The program's string resource wins; otherwise the panorama module's text is used, converted
    // by Utf8.
    return platform::AppResources().HasString(id) ? platform::AppResources().String(id) : Utf8(PanoText(id));
}

// CSplittingPanoDlg: the panorama being cut into tiles, the step the worker is at, and its progress.
class CSplittingPanoDlg : public QDialog {
  public:
    CSplittingPanoDlg(PanoSplitProgress& progress, int tiles, QWidget* parent)
        : QDialog(parent), progress_(progress) {
        auto D = [](int control, const char* german) {
            return QString::fromStdString(DlgText(208, control, german));
        };
        setWindowTitle(D(0, "TALVER"));
        setWindowModality(Qt::ApplicationModal);
        // 2 tiles give 4080 × 2048, 3 give 6120 × 2048, 8 give 8160 × 3060, and any other count
        // gives 8160 × 2048.
        const int width = tiles == 2 ? 4080 : tiles == 3 ? 6120 : 8160, height = tiles == 8 ? 3060 : 2048;
        auto* v = new QVBoxLayout(this);
        // A language pack's text is used only when it takes the same two numbers.
        const std::string german = "Die Bilddaten werden für die Panorama Auflösung %d x %d vorbereitet.";
        const std::string text = DlgText(208, 1194, german.c_str());
        auto* heading = new QLabel(QString::fromStdString(
            platform::FormatC(platform::CheckedFormat(text, german).c_str(), width, height)));
        heading->setObjectName("1194");
        step_ = new QLabel;
        step_->setObjectName("1116");
        step_->setMinimumWidth(360);
        bar_ = new QProgressBar;
        bar_->setObjectName("1193");
        bar_->setRange(0, 100);
        bar_->setValue(0);
        auto* cancel = new QPushButton(D(2, "Abbrechen"));
        cancel->setObjectName("2");
        cancel->setAutoDefault(false); // only a deliberate click or Escape stops the work
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        v->addWidget(heading);
        v->addWidget(step_);
        v->addWidget(bar_);
        v->addLayout(buttons);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        // Polled every half second; only the progress atomics are read here.
        timer_.start(500);
    }

  private:
    void Poll() {
        // A result of 1 or more closes the dialog as accepted.
        if (progress_.result.load() >= 1) {
            timer_.stop();
            accept();
            return;
        }
        // A step text of 0 means no step yet, so the label and the bar keep what they show.
        if (const int id = progress_.stepText.load()) {
            const std::string german = Utf8(PanoText(id));
            step_->setText(QString::fromStdString(platform::FormatC(
                platform::CheckedFormat(PanoString(id), german).c_str(), progress_.tile.load())));
            bar_->setValue(std::clamp(progress_.percent.load(), 0, 100));
        }
    }

    PanoSplitProgress& progress_;
    QLabel* step_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer timer_;
};

class ProgramHost : public PanoHost {
  public:
    // Returns false only when the dialog was cancelled while result was still 0; a cancel after a
    // result was set does not count.
    bool WaitForSplit(PanoSplitProgress& progress, int tiles) override {
        CSplittingPanoDlg dlg(progress, tiles, theApp ? static_cast<QWidget*>(theApp->Frame()) : nullptr);
        const bool cancelled = dlg.exec() != QDialog::Accepted;
        return !cancelled || progress.result.load() != 0;
    }
    // The message id is ignored, and every message shows with OK and the stop icon.
    void ShowMessage(int, const std::u16string& text) override {
        platform::AppMessages().Show(Utf8(text), platform::MessageButtons::Ok, platform::MessageIcon::Stop);
    }
    void ShowNotice(int, const std::u16string& text, const std::string&) override {
        platform::AppMessages().Show(Utf8(text), platform::MessageButtons::Ok, platform::MessageIcon::Exclamation);
    }
    void SetStatus(const std::u16string& text) override {
        if (theApp && theApp->Frame()) theApp->Frame()->SetPaneText(0, QString::fromStdString(Utf8(text)));
    }
};
} // namespace

PanoHost& ProgramPanoHost() {
    // One host for the whole program, made on first use.
    static ProgramHost host;
    return host;
}
