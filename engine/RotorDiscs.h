#pragma once
// Rotor blur discs: rotor set-up after reading, the rotor visuals of the mesh build, the blurred-blade
// disc textures and the per-frame visibility, blade angle and cone update.
#include "engine/SimModel.h"
#include "platform/gfx/Device.h"

class CDXMesh;

void InitRotorDiscs(SimModel& model, float radius0, float radius1);
int AddRotorPoints(SimModel& model);
void MarkRotorPoints(SimModel& model);
int CountRotors(const SimModel& model);
// The rotor visuals of one rotor slot (mesh build); false when the record cannot take them.
bool BuildRotorVisuals(SimModel& model, int slot);
void CreateRotorDiscTextures(SimModel& model);
// Renders the blurred blades of meshes B, A and D into `target` and returns a managed copy (null on failure).
GfxTextureRef RenderRotorDiscTexture(float eyeSide, float nearZ, float farZ, float radius, CDXMesh* b, CDXMesh* a,
                                     CDXMesh* d, platform::Surface* target, int number);
void UpdateRotorVisibility(SimModel& model, float unused, float dt);
void UpdateRotorDiscs(SimModel& model, float unused, float dt);
void DeleteRotorDiscFiles();
