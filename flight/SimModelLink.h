#pragma once
// Between the engine's model record and the flight physics: the physics' view of a read model,
// the flight state written back for drawing, the 3D world's start places and ground, and the
// model reader's parameters taken from the parameter tables.
#include <functional>
#include <vector>

#include "engine/ModelParams.h"
#include "engine/SimModel.h"
#include "flight/Pacing.h"
#include "flight/Sim.h"

// Points, rotors and sizes of a read model as the physics sees them.
void BodyFromModel(const SimModel& model, SimBody& body);
// Attitude and rotor state of the flight into the record the engine draws.
void ModelFromBody(const SimBody& body, SimModel& model);
// Whether a flight left damage in the model that only reading it again repairs: a struck rotor, a dent,
// a leg bent for good. Every start of a flight reads such a model again.
bool CarriesDamage(const SimBody& body);
bool CarriesDamage(const SimModel& model);
// Start places, ground faces and default ground of the 3D world; the faces live in `faces`.
void WorldFromModel(const SimModel& world, std::vector<StartPlace>& starts, std::vector<GroundFace>& faces);

// The reader's parameters from PhysikParamTable and SimParamTable.
class TableModelParamSource : public ModelParamSource {
  public:
    ModelBuildParams Get() override;
    void SetPlaneCentreOfGravity(bool zAxis, float value) override;
};

// The step's calls into the engine: the flown model's frame, the camera and a rendered frame
// while the device is ready; the frame clock, crash wait and control functions of the core.
class EngineSimServices : public CoreSimServices {
  public:
    bool DeviceReady() override;
    // Without a display the frame is drawn and presented at once; with one it is paced.
    void RenderFrame(const SimBody& body, const FlightState& fs) override;
    void ResetPacing(const SimParams& sp) override;
    void SetCameraPosition(const Vector3& p) override;
    void SetCameraOrientation(const Vector3& dir, const Vector3& up) override;
    void SetFieldOfView(float fov) override;
    float VerticalFieldOfView(float fov) override;
    bool HitsObstacle(const SimBody& body) override;
    Vector3 SunDirection() override;
    void SetLightScale(float s) override;
    void UpdateRotorVisuals(const SimBody& body, float n, float dt) override;
    void MoveControlSurfaces(const ControlDeflections& c) override;
    // Reads the model again when its file changed or a flight left damage in it, and hands it to `sim`.
    void LoadModelIfChanged() override;
    void ClearReloadFlags() override;
    // A crash silences the flown model's engines.
    void MuteEngineSounds() override {
        if (sim && sim->sounds) sim->sounds->Mute();
    }
    void ReadSettings(SimParams& sp) override {
        if (readSettings) readSettings(sp);
    }
    std::function<void(SimParams&)> readSettings; // the program's settings, none headless
    Sim* sim = nullptr;
    DisplaySync* display = nullptr; // the render view's; none headless
    int* vsync = nullptr;           // the V-Sync setting
    bool* vsyncMenuEnabled = nullptr; // the V-Sync item: disabled where the device cannot use it
    bool fullScreen = false;
    int viewBottom = 0;
    PacingState pacing;
};

// Calls from the engine into the flight: the mesh build prepares the smoke trail of `sim`.
void InstallEngineHooks(Sim& sim);
// Copies the smoke trail's vertices into the engine's smoke buffer (once per visual frame).
void UploadSmoke(const SmokeTrail& smoke);
