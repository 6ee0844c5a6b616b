#pragma once
// What the model reader and builders need from the simulator's parameter tables and shell, through a
// narrow interface so the engine does not link the simulation. The simulator installs its own source;
// the default one returns plain values (handy for tests and tools).
#include <functional>
#include <string>

struct ModelBuildParams {
    int modelType = 0;            // physics table INFO: 0 helicopter, 1 aeroplane
    std::string heliName;         // model-name slot of the helicopter parameters
    std::string planeName;        // model-name slot of the aeroplane parameters
    float size = 1.0f;            // slot 12: ROTORDURCHMESSER or SPANNWEITE
    float tailRotorDiameter = 0.25f; // ROTORDURCHM_H
    float cgY = 0, cgZ = 0;       // D_SCHWERP_Y, D_SCHWERP_Z
    float cgFwY = 1001.0f, cgFwZ = 1001.0f; // CG_FW_Y, CG_FW_Z (> 1000: not set)
    int rotationDirection = 0;    // DREHRICHTUNG
    float bladeDepth = 0.05f;     // ROTORBLATTIEFE
    float tailBladeDepth = 0.03f; // ROTORBLATTIEFE_H
    bool smokeSwitch = false;     // SIM_SMOKE
    float smokeDensity = 0;       // HELI_RAUCHDICHTE or ACRO_RAUCHDICHTE
    float grassHeight = 0.05f;    // GRASHOEHE
    bool keepUnshifted = false;   // playing back a recording of a file version below 4030
};

class ModelParamSource {
  public:
    virtual ~ModelParamSource() = default;
    virtual ModelBuildParams Get() = 0;
    // CG_FW_Y / CG_FW_Z not set: value and default both take the file's centre of gravity.
    virtual void SetPlaneCentreOfGravity(bool zAxis, float value) = 0;
    // A string-table text (START lines name their start position by id).
    virtual std::u16string LoadText(int /*id*/) { return {}; }
};

class DefaultModelParamSource : public ModelParamSource {
  public:
    ModelBuildParams params;
    ModelBuildParams Get() override { return params; }
    void SetPlaneCentreOfGravity(bool zAxis, float value) override { (zAxis ? params.cgFwZ : params.cgFwY) = value; }
};

// The source in force (never null; the default one until the simulator installs its own).
ModelParamSource& ModelParams();
void SetModelParamSource(ModelParamSource* source); // null restores the default

struct SimModel;
// Calls out of the engine into the simulation and the shell; each may stay empty.
struct SimModelHooks {
    std::function<void(long long fileTime)> modelFileTimeRead; // after every read: the application's m_ModelFileTime
    std::function<void(SimModel&)> modelLoaded;              // internet shortcut and link menu
    std::function<void()> smokePuffsReset;                   // the mesh build resets the smoke puffs
    std::function<void()> releasePanorama;                   // ReleaseWorldObjects: the active panorama
};
SimModelHooks& ModelHooks();
