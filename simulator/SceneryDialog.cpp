#include "simulator/SceneryDialog.h"

#include "engine/DX.h"
#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageService.h"
#include "scenery/PanoScenery.h"
#include "scenery/PanoTexts.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/DialogTexts.h"
#include "simulator/Dialogs.h"

#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"
#include <algorithm>

#include <QDialogButtonBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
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
        auto* item = it.parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(items[it.parent]);
        item->setText(0, QString::fromStdString(it.text));
        items.push_back(item);
        depth.push_back(it.parent < 0 ? 1 : depth[static_cast<std::size_t>(it.parent)] + 1);
        widest = std::max(widest, depth.back() * tree->indentation() +
                                      tree->fontMetrics().horizontalAdvance(item->text(0)) + 16);
    }
    tree->setMinimumWidth(
        std::max(320, widest + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width()));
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
    const int selected = choice_.Init(panoramaMode, pano);
    if (selected >= 0) {
        for (QTreeWidgetItem* p = items[selected]->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->setCurrentItem(items[selected]);
    }
    ok->setEnabled(choice_.OkEnabled());
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { Changed(item, true); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Changed(item, true);
        if (choice_.DoubleClickAccepts()) accept();
    });
}

void CSzenerieSelDlg::Changed(QTreeWidgetItem* item, bool byUser) {
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) index = static_cast<int>(i);
    choice_.Select(index, byUser);
    ok->setEnabled(choice_.OkEnabled());
}

void SelectScenery(const ScenerySelectionServices& s) {
    const int oldMode = PanoramaMode;
    const std::string oldPano = Pano;
    std::string path;
    bool world = false;
    if (!s.runDialog || !s.runDialog(path, world)) return;
    if (s.drawFrame) s.drawFrame();
    if (!world && !path.empty()) {
        PanoramaMode = 1;
        Switches.HINTERHERFLUG = 0;
        Simulation.sp.HINTERHERFLUG = 0;
        Pano = path;
    } else {
        PanoramaMode = 0;
        Pano.clear();
    }
    SceneryRebuild = 1;
    if (s.buildScenery() == kSceneryPanoramaFailed) {
        PanoramaMode = oldMode;
        Pano = oldPano;
        SceneryRebuild = 1;
        if (s.buildScenery() == kSceneryPanoramaFailed) {
            PanoramaMode = 0;
            Pano.clear();
            SceneryRebuild = 1;
            s.buildScenery();
        }
    }
    if (PanoramaMode && ActivePano) {
        // The scenery brings its weather.
        const PanoImageRecord& r = ActivePano->record;
        auto set = [](int slot, float v) { SimParamTable[slot].value = v; };
        set(SimSlot::BEAUFORT, r.beaufort);
        set(SimSlot::WINDRICHTUNG, r.windDirection);
        set(SimSlot::AUFWIND, r.slopeLift);
        set(SimSlot::THERM_AUFWIND, r.thermalLift);
        float mean = 0, spread = 0, third = 0;
        BeaufortToWind(r.beaufort, &mean, &spread, &third);
        set(SimSlot::V_WIND, mean);
        set(SimSlot::V_WIND_TOL, spread);
        set(SimSlot::WINDRICHTG_TOL, third);
        platform::WaitCursor wait;
        if (s.resetAndStep) s.resetAndStep();
        if (s.drawFrame) s.drawFrame();
    }
}

void SzenerieAuswaehlenDialog() {
    SimWasRunning = SimRunning;
    if (theApp) theApp->OnSimStop();
    ScenerySelectionServices s;
    s.runDialog = [](std::string& path, bool& world) {
        CSzenerieSelDlg dlg(
            ScanSceneries("Umwelt\\Wlp", DlgString(61331), DlgString(61332)), PanoramaMode != 0, Pano,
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
    s.buildScenery = [] { return theApp ? theApp->BuildScenery() : BuildScenery(); };
    s.resetAndStep = [] {
        ResetSimulation();
        SimulationStep();
    };
    SelectScenery(s);
    if (SimWasRunning && theApp) theApp->OnSimStart();
}

namespace {
class ProgramHost : public PanoHost {
  public:
    bool WaitForSplit(PanoSplitProgress& progress, int tiles) override {
        const int width = tiles == 2 ? 4080 : tiles == 3 ? 6120 : 8160;
        const int height = tiles <= 4 ? 2048 : 3060;
        // The text's two "%d" take width and height, whatever else a language pack's text holds.
        QString text = QString::fromStdString(
            DlgText(208, 1194, "Die Bilddaten werden für die Panorama Auflösung %d x %d vorbereitet."));
        for (int value : {width, height})
            if (const qsizetype at = text.indexOf(QLatin1String("%d")); at >= 0)
                text.replace(at, 2, QString::number(value));
        QProgressDialog dlg(text, QString::fromStdString(DlgText(208, 2, "Abbrechen")), 0, 100,
                            theApp ? static_cast<QWidget*>(theApp->Frame()) : nullptr);
        dlg.setWindowTitle(QString::fromStdString(DlgText(208, 0, "TALVER")));
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.setMinimumDuration(0);
        QTimer timer;
        bool cancelled = false;
        QObject::connect(&timer, &QTimer::timeout, &dlg, [&] {
            if (progress.result.load() != 0) {
                dlg.accept();
                return;
            }
            dlg.setValue(std::clamp(progress.percent.load(), 0, 99));
        });
        QObject::connect(&dlg, &QProgressDialog::canceled, &dlg, [&] { cancelled = true; });
        timer.start(200);
        dlg.exec();
        return !cancelled || progress.result.load() != 0;
    }
    void ShowMessage(int, const std::u16string& text) override {
        platform::AppMessages().Show(Utf8(text), platform::MessageButtons::Ok, platform::MessageIcon::Stop);
    }
    void SetStatus(const std::u16string& text) override {
        if (theApp && theApp->Frame()) theApp->Frame()->SetPaneText(0, QString::fromStdString(Utf8(text)));
    }
};
} // namespace

PanoHost& ProgramPanoHost() {
    static ProgramHost host;
    return host;
}
