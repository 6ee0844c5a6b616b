#pragma once
#include "engine/SimModel.h"
#include "modeldata/SimMeshCount.h"

// Builds the engine meshes of a freshly read model. 0 on success; 1 when the model needs more
// vertices, links, group infos or frame slots than the record holds (nothing is written past them), and then
// `failedGroup` (when given) names the group that did not fit, or -1 when no group is to blame.
int BuildModelMesh(SimModel& model, int* failedGroup = nullptr);

// What the mesh build will count of a read model (its frames already taken), for CountSimMesh.
SimMeshInput SimMeshInputOf(const SimModel& model);
