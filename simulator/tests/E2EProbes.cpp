#include "simulator/tests/E2EProbes.h"

#include "engine/DX.h"
#include "engine/ModelParams.h"
#include "flight/Sim.h"
#include "platform/ui/PropertySheet.h"
#include "scenery/SceneryValues.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>

namespace {
int modelReads = 0;
}

void InstallProbeHooks() {
    auto previous = ModelHooks().modelLoaded;
    ModelHooks().modelLoaded = [previous](SimModel& m) {
        ++modelReads;
        if (previous) previous(m);
    };
}

void WriteProbes(std::ostream& out) {
    Vector3 angles{};
    Renderer.GetCameraAngles(&angles);
    out << "modelx " << Simulation.model.position.x << "\nmodelz " << Simulation.model.position.z << "\ncamx "
        << Simulation.pilotPosition.x << "\ncamz " << Simulation.pilotPosition.z << "\npitch " << angles.y
        << "\nvfov " << Renderer.GetVerticalFov() << "\nmodelreads " << modelReads << "\npanores "
        << Panoaufloesung << "\npanorama " << PanoramaMode << "\n";
    QWidget* front = QApplication::activeModalWidget();
    const auto* sheet = qobject_cast<platform::PropertySheet*>(front);
    out << "sheetpage " << (sheet ? sheet->ActiveIndex() : -1) << "\n";
    // The start lists of the simulation sheet (1162, 1163) and of the training dialogs (1196, 1197).
    for (const char* id : {"1162", "1163", "1196", "1197"}) {
        const QComboBox* combo = front ? front->findChild<QComboBox*>(id) : nullptr;
        out << "combo" << id << " " << (combo && combo->isVisible() ? combo->count() : -1) << "\ncombo" << id
            << "index " << (combo ? combo->currentIndex() : -1) << "\ncombo" << id << "enabled "
            << (combo && combo->isEnabled() ? 1 : 0) << "\n";
    }
    QWidget* focus = QApplication::focusWidget();
    const auto* edit = qobject_cast<QPlainTextEdit*>(focus);
    out << "editlines " << (edit ? edit->blockCount() : -1) << "\nfocus "
        << (focus ? focus->objectName().toInt() : -1) << "\n";
}
