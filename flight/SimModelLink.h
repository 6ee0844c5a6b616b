#pragma once
// Between the engine's model record and the flight physics: the physics' view of a read model,
// the flight state written back for drawing, the 3D world's start places and ground, and the
// model reader's parameters taken from the parameter tables.
#include <vector>

#include "engine/ModelParams.h"
#include "engine/SimModel.h"
#include "flight/Sim.h"

// Points, rotors and sizes of a read model as the physics sees them.
void BodyFromModel(const SimModel& model, SimBody& body);
// Attitude and rotor state of the flight into the record the engine draws.
void ModelFromBody(const SimBody& body, SimModel& model);
// Start places, ground faces and default ground of the 3D world; the faces live in `faces`.
void WorldFromModel(const SimModel& world, std::vector<StartPlace>& starts, std::vector<GroundFace>& faces);

// The reader's parameters from PhysikParamTable and SimParamTable.
class TableModelParamSource : public ModelParamSource {
  public:
    ModelBuildParams Get() override;
    void SetPlaneCentreOfGravity(bool zAxis, float value) override;
};
