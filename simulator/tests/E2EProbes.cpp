#include "simulator/tests/E2EProbes.h"

#include "engine/DX.h"
#include "engine/ModelParams.h"
#include "flight/Sim.h"
#include "platform/ui/PropertySheet.h"
#include "scenery/SceneryValues.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>

namespace {
int modelReads = 0;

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
} // namespace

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
    WriteModelBox(out);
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
