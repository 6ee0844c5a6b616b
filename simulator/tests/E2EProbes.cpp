#include "simulator/tests/E2EProbes.h"

#include "engine/DX.h"
#include "engine/ModelParams.h"
#include "engine/SimModel.h"
#include "flight/ParamTable.h"
#include "flight/Recorder.h"
#include "flight/Sim.h"
#include "flight/Training.h"
#include "platform/base/Clock.h"
#include "platform/ui/PropertySheet.h"
#include "scenery/PanoScenery.h"
#include "scenery/SceneryValues.h"
#include "simulator/AppState.h"
#include "simulator/MainFrame.h"
#include "simulator/ParamEditModel.h"
#include "simulator/SimApp.h"
#include "simulator/TransmitterDialogs.h"
#include "transmitter/Funktion.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

// Every sync to disk the program asks for, counted where the C library would take it (the program's
// libraries are linked into this host, so their calls land here).
namespace {
std::atomic<int> diskSyncs{0};
}
extern "C" int fdatasync(int fd) {
    ++diskSyncs;
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
extern "C" int fsync(int fd) {
    ++diskSyncs;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {
int modelReads = 0;
// The flown model's points as the last read left them, to tell the places a flight pushed them to.
std::vector<Vector3> readPoints;

// The flown model's outline in the last picture: the box of its contact points (the rotor rims among
// them) through the engine's view and projection, as shares of the view from its left and top edges.
void WriteModelBox(std::ostream& out) {
    const platform::D3DXMATRIX m = Renderer.viewMatrix * Renderer.projectionMatrix;
    float left = 2, top = 2, right = -2, bottom = -2;
    for (const SimBodyPoint& p : Simulation.model.points) {
        if (p.kind != 2) continue;
        const float x = -p.world.x, y = p.world.y, z = p.world.z; // engine axes
        const float w = x * m._14 + y * m._24 + z * m._34 + m._44;
        if (w <= 1e-4f) continue;
        const float sx = (x * m._11 + y * m._21 + z * m._31 + m._41) / w;
        const float sy = (x * m._12 + y * m._22 + z * m._32 + m._42) / w;
        left = std::min(left, (sx + 1) / 2), right = std::max(right, (sx + 1) / 2);
        top = std::min(top, (1 - sy) / 2), bottom = std::max(bottom, (1 - sy) / 2);
    }
    if (right < left) left = top = right = bottom = -1;
    out << "modelleft " << left << "\nmodeltop " << top << "\nmodelright " << right << "\nmodelbottom "
        << bottom << "\n";
}
QPoint cursorAt;
std::uint32_t cursorMoved = 0;

// Whether the main menu's item `id` is enabled, as its update handler left it when its menu last
// opened: -1 when there is no such item.
int MenuItem(int id) {
    CMainFrame* frame = theApp ? theApp->Frame() : nullptr;
    if (!frame) return -1;
    for (QAction* a : frame->menuBar()->findChildren<QAction*>())
        if (platform::CommandRegistry::CommandId(a) == id) return a->isEnabled() ? 1 : 0;
    return -1;
}

// Whether a channel monitor is shown.
int MonitorShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CKanalanzeigeDlg*>(w) && w->isVisible()) return 1;
    return 0;
}

// The number of items in the main menu's "Szenerie".
int SceneryMenuItems() {
    CMainFrame* frame = theApp ? theApp->Frame() : nullptr;
    const auto top = frame ? frame->menuBar()->actions() : QList<QAction*>();
    return top.size() > 2 && top[2]->menu() ? static_cast<int>(top[2]->menu()->actions().size()) : -1;
}
// The calibration's progress (bar 1003) at the first time its window was drawn: -1 before that.
int calibFirstPaint = -1;
QPointer<QWidget> calibWindow;

class PaintWatch : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        const auto* bar = window->findChild<QProgressBar*>("1003");
        // The window of the bar itself: the main window it belongs to holds it too.
        if (!bar || bar->window() != window || window == calibWindow) return false;
        calibWindow = window;
        calibFirstPaint = bar->value();
        return false;
    }
};
} // namespace

void InstallProbeHooks() {
    qApp->installEventFilter(new PaintWatch);
    auto previous = ModelHooks().modelLoaded;
    ModelHooks().modelLoaded = [previous](SimModel& m) {
        ++modelReads;
        readPoints.clear();
        for (int i = 0; i < m.pointCount; ++i)
            readPoints.push_back(Vector3{m.points[i].x, m.points[i].y, m.points[i].z});
        if (previous) previous(m);
    };
}

namespace {
// The model's place across the ground seen from the pilot.
struct Across {
    double x, z;
};
Across FromPilot() {
    return {Simulation.model.position.x - Simulation.pilotPosition.x,
            Simulation.model.position.z - Simulation.pilotPosition.z};
}

// The flight, its model and the camera; the scenery and its start places.
void WriteFlight(std::ostream& out) {
    Vector3 angles{};
    Renderer.GetCameraAngles(&angles);
    out << "modelx " << Simulation.model.position.x << "\nmodelz " << Simulation.model.position.z << "\ncamx "
        << Simulation.pilotPosition.x << "\ncamz " << Simulation.pilotPosition.z << "\npitch " << angles.y
        << "\nvfov " << Renderer.GetVerticalFov() << "\nmodelreads " << modelReads << "\npanores "
        << Panoaufloesung << "\npanorama " << PanoramaMode << "\nthrottle " << GetFunctionValue(9)
        << "\ncollective " << GetFunctionValue(3) << "\nengine " << Simulation.model.rotors[0].engineRunning
        << "\nenginespeed " << Simulation.model.rotors[0].speed << "\nhelirotor "
        << Simulation.hel.s.rotorSpeed << "\nheliengine " << Simulation.hel.s.engineRunning
        << "\nthrustratio " << PhysikParamTable[62].value // the aeroplane's SCHUB_MASSE
        << "\nsimfullscreen " << SimFullScreen << "\nrestarts " << Simulation.restarts << "\nsimtime "
        << Simulation.fs.simTime << "\ncamy " << Simulation.sp.KAMERAHOEHE << "\ncircuits "
        << (WorldModel ? (WorldModel->circuitAttached[0] ? 1 : 0) | (WorldModel->circuitAttached[1] ? 2 : 0)
                       : -1)
        << "\n";
    // What the picture draws: 1 the panorama, 2 the 3D world, 0 nothing (a panorama mode without one).
    out << "scenery " << (PanoramaMode ? (ActivePano ? 1 : 0) : (WorldModel && WorldModel->skyMesh ? 2 : 0))
        << "\n";
    // The start places the scenery offers.
    out << "starts "
        << (ActivePano   ? static_cast<int>(ActivePano->file.starts.size())
            : WorldModel ? WorldModel->startCount
                         : -1)
        << "\n";
    // The pilot's distance to the model across the ground, to the float's last digit: a key that moves
    // him by a hair must show.
    const Across d = FromPilot();
    out << "pilotdistance " << std::setprecision(9) << std::sqrt(d.x * d.x + d.z * d.z)
        << std::setprecision(6) << "\n";
}

void WriteMenuBar(std::ostream& out) {
    // The menu bar's marked title, in the main window's own coordinates, whether the bar has the
    // keyboard, and the colour a highlighted title takes.
    QRect title(-1, -1, 0, 0);
    int barKeys = 0;
    if (CMainFrame* frame = theApp ? theApp->Frame() : nullptr) {
        QMenuBar* bar = frame->menuBar();
        if (QAction* a = bar->activeAction())
            title = bar->actionGeometry(a).translated(bar->mapTo(frame, QPoint(0, 0)));
        barKeys = bar->hasFocus() && bar->activeAction() ? 1 : 0;
        out << "highlight " << (bar->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF) << "\n";
        // The window placement's watch of a new frame: the main window's one child without a meta-object
        // of its own, gone once the watch ends.
        int watches = 0;
        for (QObject* child : frame->children())
            if (child->metaObject() == &QObject::staticMetaObject) ++watches;
        out << "placementwatch " << watches << "\n";
    }
    out << "titlex " << title.x() << "\ntitley " << title.y() << "\ntitlew " << title.width() << "\ntitleh "
        << title.height() << "\nbarkeys " << barKeys << "\npopup "
        << (QApplication::activePopupWidget() ? 1 : 0) << "\n";
}

void WriteStartsCursorAndMonitor(std::ostream& out) {
    // The pilot's start places, the cursor (and how long it has stood still, up to 5 s: an idle program
    // writes nothing), the channel monitor.
    const std::uint32_t now = platform::TimeGetTime();
    if (QCursor::pos() != cursorAt) {
        cursorAt = QCursor::pos();
        cursorMoved = now;
    }
    out << "helistart " << Switches.HELISTART_PANO << "\nhelistartext " << Switches.HELISTART_PANO_EXT
        << "\nplanestart " << Switches.FLUGZEUGSTART_PANO << "\nplanestartext "
        << Switches.FLUGZEUGSTART_PANO_EXT << "\ncursor " << CursorShown << "\ncursorstill "
        << std::min<std::uint32_t>(now - cursorMoved, 5000) / 500 * 500 << "\nmonitor " << MonitorShown()
        << "\nmonitoritem " << MenuItem(32773) << "\nscenerymenu " << SceneryMenuItems() << "\n";
}

// The sheet or dialog in front: its page, start lists, first recorded flight and OK button.
void WriteDialogInFront(std::ostream& out, QWidget* front) {
    const auto* sheet = qobject_cast<platform::PropertySheet*>(front);
    out << "sheetpage " << (sheet ? sheet->ActiveIndex() : -1) << "\n";
    // The start lists of the simulation sheet (1162, 1163) and of the training dialogs (1196, 1197).
    for (const char* id : {"1162", "1163", "1196", "1197"}) {
        const QComboBox* combo = front ? front->findChild<QComboBox*>(id) : nullptr;
        out << "combo" << id << " " << (combo && combo->isVisible() ? combo->count() : -1) << "\ncombo" << id
            << "index " << (combo ? combo->currentIndex() : -1) << "\ncombo" << id << "enabled "
            << (combo && combo->isEnabled() ? 1 : 0) << "\n";
    }
    // The first recorded flight of the flight selection's lists, in screen coordinates.
    QPoint flight(-1, -1);
    if (front)
        for (const QTreeWidget* list : front->findChildren<QTreeWidget*>())
            if (list->topLevelItemCount() > 0 && list->isVisible()) {
                flight = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(0)).center());
                break;
            }
    out << "flightitemx " << flight.x() << "\nflightitemy " << flight.y() << "\n";
    // The lists of the dialog in front that show a row as current or selected.
    int marked = 0;
    if (front)
        for (const QTreeWidget* list : front->findChildren<QTreeWidget*>())
            marked += list->isVisible() &&
                      (list->currentIndex().isValid() || list->selectionModel()->hasSelection());
    out << "listsmarked " << marked << "\n";
    // The OK button of the dialog in front, in screen coordinates.
    QPoint ok(-1, -1);
    if (front)
        for (const QDialogButtonBox* box : front->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isVisible())
                    ok = b->mapToGlobal(b->rect().center());
    out << "okx " << ok.x() << "\noky " << ok.y() << "\n";
}

void WriteFocusedText(std::ostream& out) {
    QWidget* focus = QApplication::focusWidget();
    const auto* edit = qobject_cast<QPlainTextEdit*>(focus);
    // Where the first lines of the focused list lie on the screen: the start of each, the middle of its
    // first figure and its end.
    for (int line = 0; line < 4; ++line) {
        QPoint start(-1, -1), figure(-1, -1), end(-1, -1);
        if (edit && line < edit->blockCount()) {
            const QTextBlock block = edit->document()->findBlockByNumber(line);
            auto at = [&](int position) {
                QTextCursor c(edit->document());
                c.setPosition(position);
                return edit->viewport()->mapToGlobal(edit->cursorRect(c).center());
            };
            start = at(block.position());
            end = at(block.position() + block.length() - 1);
            figure = block.length() > 1 ? (start + at(block.position() + 1)) / 2 : start;
        }
        out << "edit" << line << "startx " << start.x() << "\nedit" << line << "starty " << start.y()
            << "\nedit" << line << "figurex " << figure.x() << "\nedit" << line << "endx " << end.x() << "\n";
    }
    out << "editlines " << (edit ? edit->blockCount() : -1) << "\nfocus "
        << (focus ? focus->objectName().toInt() : -1) << "\n";
}

void WriteParameterList(std::ostream& out, QWidget* front) {
    // Every line of the parameter list shown in front, focused or not: the middle of its first figure
    // on the screen; and the simulation parameters with their limits.
    const QPlainTextEdit* list = nullptr;
    if (front)
        for (const QPlainTextEdit* e : front->findChildren<QPlainTextEdit*>("1121"))
            if (e->isVisible()) list = e;
    for (int line = 0; list && line < list->blockCount(); ++line) {
        const QTextBlock block = list->document()->findBlockByNumber(line);
        QTextCursor c(list->document());
        c.setPosition(block.position());
        const QRect first = list->cursorRect(c);
        c.setPosition(block.position() + std::min(block.length() - 1, 1));
        const QPoint at = list->viewport()->mapToGlobal((first.center() + list->cursorRect(c).center()) / 2);
        bool unset = false;
        out << "list" << line << "x " << at.x() << "\nlist" << line << "y " << at.y() << "\nlist" << line
            << "shown " << ScanParamText(block.text().toStdString(), unset) << "\n";
    }
    out << "listlines " << (list ? list->blockCount() : -1) << "\ncalibfirstpaint " << calibFirstPaint
        << "\n";
    for (int slot = 1; slot < SIM_PARAM_SLOTS; ++slot)
        out << "sim" << slot << " " << SimParamTable[slot].value << "\nsimmin" << slot << " "
            << SimParamTable[slot].min << "\nsimmax" << slot << " " << SimParamTable[slot].max << "\n";
}

void WriteContextMenu(std::ostream& out) {
    // The items of an open context menu, by their names.
    QPoint cut(-1, -1), paste(-1, -1);
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        for (QAction* a : menu->actions()) {
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(a).center());
            if (a->objectName() == "edit-cut" && a->isEnabled()) cut = at;
            if (a->objectName() == "edit-paste" && a->isEnabled()) paste = at;
        }
    out << "menucutx " << cut.x() << "\nmenucuty " << cut.y() << "\nmenupastex " << paste.x()
        << "\nmenupastey " << paste.y() << "\n";
}

void WriteModelDamage(std::ostream& out) {
    // The flown model's damage: its main rotor struck (in-use -1), its dented points, and the points a
    // flight moved off their read places (dents, legs bent for good), in the flight's model and in the
    // drawn record.
    int dents = 0, moved = 0, recordMoved = 0;
    auto off = [](const Vector3& a, const Vector3& b) {
        return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 1e-4f;
    };
    const int read = static_cast<int>(readPoints.size());
    for (int i = 0; i < read && i < static_cast<int>(Simulation.model.points.size()); ++i) {
        const SimBodyPoint& p = Simulation.model.points[i];
        dents += p.reference == SIM_REF_DENTED ? 1 : 0;
        moved += off(p.model, readPoints[i]) ? 1 : 0;
    }
    for (int i = 0; CurrentModel && i < read && i < CurrentModel->pointCount; ++i) {
        const SimPoint& p = CurrentModel->points[i];
        recordMoved += off(Vector3{p.x, p.y, p.z}, readPoints[i]) ? 1 : 0;
    }
    out << "rotorstruck " << (Simulation.model.rotors[0].inUse == -1 ? 1 : 0) << "\ndents " << dents
        << "\nmovedpoints " << moved << "\nrecordmoved " << recordMoved << "\n";
}

void WriteReadPointsAndPlayback(std::ostream& out) {
    // Where the last read put the model's points (their mean height and length, in metres), and the
    // version of the flight being played (0 when none plays).
    double sumY = 0, sumZ = 0;
    for (const Vector3& p : readPoints)
        sumY += p.y, sumZ += p.z;
    const double n = readPoints.empty() ? 1.0 : static_cast<double>(readPoints.size());
    const int recorder = Flugrecorder.RecorderState;
    out << std::setprecision(9) << "readmeany " << sumY / n << "\nreadmeanz " << sumZ / n
        << std::setprecision(6) << "\ndemoversion "
        << (recorder == RECORDER_PLAYBACK ? Flugrecorder.header.version : 0) << "\n";
}

void WriteTrainingAndAttitude(std::ostream& out) {
    // The trainings' choices and whether one runs; how the model stands as the pilot sees it: its up
    // axis' height and its nose along and across his line of sight (unit lengths, 0 when undefined).
    const Basis& a = Simulation.model.attitude;
    const auto [dx, dz] = FromPilot();
    const double sight = std::hypot(dx, dz), nose = std::hypot(a.axis[2].x, a.axis[2].z);
    const bool seen = sight > 1e-3 && nose > 1e-3;
    out << "training " << (Training.AnyHover() || Training.torqueActive ? 1 : 0) << "\nhoverphase "
        << Schwebeflugtraining << "\nhoverstart " << Schwebeflugtraining_Start << "\nhoverinverted "
        << Schwebeflugtraining_Ruecken << "\ntorquephase " << Torquetraining << "\ntorquestart "
        << Torquetraining_Start << "\nmodelupy " << a.axis[1].y << "\nnosealong "
        << (seen ? (a.axis[2].x * dx + a.axis[2].z * dz) / (sight * nose) : 0) << "\nnoseacross "
        << (seen ? (a.axis[2].x * dz - a.axis[2].z * dx) / (sight * nose) : 0) << "\n";
}

void WriteFlownParameters(std::ostream& out) {
    // The parameters the flight flies, as its last preparation took them from the table (not the table
    // itself): a value that never reached the flight shows here. Its mass, its crash limit in g and the
    // inertia of its roll axis as the step integrates them, the helicopter's collective low end; the frame
    // time the step last measured and its frame rate.
    out << "flownmass " << 1.0f / Simulation.fs.invMass << "\nflownamax "
        << std::sqrt(Simulation.fs.accelLimitSq) / 9.81f << "\nflownrollinertia "
        << Simulation.fs.roll.inertia << "\nheliminpitch " << Simulation.hel.p.MIN_PITCH << "\nframetime "
        << Simulation.fs.frameTime << "\nframerate " << Simulation.fs.frameRate << "\ntimestretch "
        << Simulation.sp.ZEITDEHNUNG << "\n";
}

void WriteStartAndGround(std::ostream& out) {
    // Where the flight started (constant through a flight), whether the flight throws the model, how high
    // it is above the ground and how fast it moves across it; how far its lowest point lies below its
    // centre of gravity.
    const Vector3& v = Simulation.fs.worldVelocity;
    out << "starty " << Simulation.fs.startPosition.y << "\nhandlaunch " << Simulation.model.handLaunch
        << "\naboveground " << Simulation.model.heightAboveGround << "\nacross " << std::hypot(v.x, v.z)
        << "\nlowesty " << Simulation.model.lowestY << "\n";
}
} // namespace

void WriteProbes(std::ostream& out) {
    WriteFlight(out);
    WriteModelBox(out);
    WriteMenuBar(out);
    WriteStartsCursorAndMonitor(out);
    QWidget* front = QApplication::activeModalWidget();
    WriteDialogInFront(out, front);
    WriteFocusedText(out);
    WriteParameterList(out, front);
    WriteContextMenu(out);
    WriteModelDamage(out);
    WriteReadPointsAndPlayback(out);
    WriteTrainingAndAttitude(out);
    out << "disksyncs " << diskSyncs.load() << "\n";
    WriteFlownParameters(out);
    WriteStartAndGround(out);
}
