#pragma once
// The simulation step's calls into the 3D world, on top of the engine's: tree billboards follow every
// camera move, the windsock follows the wind each frame and settles at a reset, and the sky's light scale
// offset reaches the light fading. The simulator uses this in place of EngineSimServices.
#include "flight/SimModelLink.h"

class WorldSimServices : public EngineSimServices {
  public:
    void SetCameraPosition(const Vector3& p) override;
    void RenderFrame(const SimBody& body, const FlightState& fs) override;
    void ResetPacing(const SimParams& sp) override;
    float LightScaleOffset() override;
    void NextCircuitDisplay() override;
    // Set while a recorded flight plays: the windsock moves then even without a mean wind.
    bool demoPlaying = false;
};

// The world file's start places and ground faces into the simulation (BuildScenery does this after it
// read the world file); clears the faces when no world is read.
void ApplyWorldToSimulation(Sim& sim);
void ClearWorldFromSimulation();
