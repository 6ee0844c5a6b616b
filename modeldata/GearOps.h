#pragma once
// The landing-gear page's operations: the legs follow the gear reference points, each leg has a
// retract function (presets or user defined), angles and a twist; the model-wide hand launch and
// retract duration; the leg orientation for a gear position.
#include <string>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

// Frees legs whose pivot lost its gear mark (used legs stay packed at the front) and gives every
// new gear reference point, in point order, the first free leg with function 0. True when a leg
// changed.
bool ReconcileGearLegs(ModelRecord& m);
int UsedGearLegs(const ModelRecord& m);
bool IsGearLegUsed(const ModelRecord& m, int slot);
// True when some leg has a function of 1 or more (the test button and the duration edit).
bool AnyRetractingLeg(const ModelRecord& m);

// The combo's codes in item order: 0, 1..8, 99; and their text ids.
inline constexpr int kRetractItems = 10;
int RetractFunctionOfItem(int item);
int ItemOfRetractFunction(int code);
int RetractFunctionTextId(int code);

// Combo choice: 0 keeps the angles, 1..8 the preset (by the pivot's side), 99 zeroes them.
// Step 61250.
bool SetRetractFunction(EditorProject& app, int slot, int code);
// Check box: inverts the hand launch. Step 61251.
bool ToggleHandLaunch(EditorProject& app);
// Angle edit "%f %f %f %f " in degrees (x, y, z, twist), each clamped to ±180 (live; the end of
// the edit makes the function 99 and records 61252 through EndGearAngleEdit).
bool SetGearAngles(EditorProject& app, int slot, const std::string& degrees);
void EndGearAngleEdit(EditorProject& app, int slot, bool textChanged);
// Spins: angle 0..2 or 3 for the twist, one degree per step, within ±π. Merged step 61252.
bool SpinGearAngle(EditorProject& app, int slot, int angle, int delta);
// Duration edit "%f" (live; RecordStep 61253), kept within 0.01 to 10 s; only with a retracting leg.
bool SetRetractDuration(EditorProject& app, const std::string& seconds);

// Texts of the page.
std::string GearAngleText(const ModelRecord& m, int slot); // " %3.0f  %3.0f  %3.0f  %3.0f"
std::string GearCaption(const ModelRecord& m, int slot);   // 61238 with the pivot

// The leg's orientation for a gear position p (0 extended, 1 retracted): forward and up vectors
// in model axes. False for a leg without a retract function.
bool GearLegOrientation(const ModelRecord& m, int slot, float p, Vector3* forward, Vector3* up);
// The test animation's target: 0 (extend) at 0.5 or more, else 1.
float GearTestTarget(float position);
