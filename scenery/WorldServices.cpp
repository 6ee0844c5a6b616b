#include "scenery/WorldServices.h"

#include "engine/DX.h"
#include "engine/SimModel.h"
#include "flight/Terrain.h"
#include "scenery/SceneryValues.h"
#include "scenery/Trees.h"
#include "scenery/Windsock.h"
#include "scenery/WorldBuilder.h"

#include <cmath>
#include <vector>

namespace {
std::vector<GroundFace> worldFaces;
}

void WorldSimServices::SetCameraPosition(const Vector3& p) {
    const Vector3 before = Renderer.cameraPosition;
    EngineSimServices::SetCameraPosition(p);
    if (PanoramaMode) return;
    // The step calls this whenever it moves the pilot; the billboards turn only when the eye moved.
    if (before.x != p.x || before.y != p.y || before.z != p.z) {
        if (sim) PilotPosition = sim->pilotPosition;
        UpdateTreeBillboards();
    }
}

// The counter of the circuit displays is what is shown: bit 0 the asphalt, bit 1 the grass runway's.
void WorldSimServices::NextCircuitDisplay() {
    if (PanoramaMode || !WorldModel) return;
    const int shown = (WorldModel->circuitAttached[0] ? 1 : 0) | (WorldModel->circuitAttached[1] ? 2 : 0);
    ShowCircuits((shown + 1) % 4);
}

void WorldSimServices::RenderFrame(const SimBody& body, const FlightState& fs) {
    if (!PanoramaMode && sim && (sim->sp.V_WIND > 0.0001f || demoPlaying))
        AnimateWindIndicator(fs.windSpeedNow, fs.windDirection, std::fabs(fs.frameTime));
    EngineSimServices::RenderFrame(body, fs);
}

void WorldSimServices::ResetPacing(const SimParams& sp) {
    EngineSimServices::ResetPacing(sp);
    if (PanoramaMode) return;
    // Twice: the second sample spans the whole delay, so every segment reads the reset wind.
    const float direction = -sp.WINDRICHTUNG * 0.01745329f;
    AnimateWindIndicator(sp.V_WIND, direction, 0.01f);
    AnimateWindIndicator(sp.V_WIND, direction, 1.0f);
}

float WorldSimServices::LightScaleOffset() {
    return ::LightScaleOffset;
}

void ApplyWorldToSimulation(Sim& sim) {
    if (!WorldModel) return ClearWorldFromSimulation();
    WorldFromModel(*WorldModel, sim.startPlaces, worldFaces);
    GroundFaceList = worldFaces.empty() ? nullptr : worldFaces.data();
}

void ClearWorldFromSimulation() {
    GroundFaceList = nullptr;
    worldFaces.clear();
}
