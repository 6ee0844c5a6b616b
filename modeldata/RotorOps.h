#pragma once
// The rotor page's operations: up to four rotors in slots 0 to n-1, their defaults, axes, type,
// size, angles and colour, insertion at a point and deletion. When two slots exchange places,
// the rotor index carried by the points' special functions follows them.
#include <string>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

bool IsRotorUsed(const ModelRecord& m, int slot);
// In use, colour 1, centre the point, tilt and camber 0; a propeller of 0.1 m for an aeroplane,
// for a helicopter a main rotor of 0.5 m (point z > -0.3 m) or a tail rotor of 0.095 m.
void SetRotorDefaults(ModelRecord& m, int slot, int point);
// The current axes of every used rotor from its type, side tilt and camber.
void ComputeRotorAxes(ModelRecord& m);
// Exchanges two rotor slots with the points' rotor indices.
void ExchangeRotors(ModelRecord& m, int a, int b);

// Inserts a rotor at the selected point (61363 when a rotor has it as centre, 61365 when no point
// is selected or all slots are used). Step 61364. Returns the slot or -1.
int InsertRotor(EditorProject& app, int point);
// Deletes a rotor (61367 while a point still carries its index). Step 61368.
bool DeleteRotor(EditorProject& app, int slot);
// Type combo: 0 main, 1 tail, 2 propeller (always 2 for an aeroplane). Step 61358. Returns the
// slot the rotor is in afterwards (the helicopter's main rotor goes to slot 0).
int SetRotorType(EditorProject& app, int slot, int type);
// Live edits (RecordStep 61359, 61362, 61361, 61360 at the end of the edit).
bool SetRotorCentre(EditorProject& app, int slot, const std::string& text);
bool SetRotorDiameter(EditorProject& app, int slot, const std::string& millimetres); // 10..1000 mm
bool SetRotorSideTilt(EditorProject& app, int slot, const std::string& degrees);     // -90..90
bool SetRotorCamber(EditorProject& app, int slot, const std::string& degrees);       // -90..90
// Spins (merged): diameter by 1 mm, tilt and camber by 1 degree.
bool SpinRotorDiameter(EditorProject& app, int slot, int delta);
bool SpinRotorSideTilt(EditorProject& app, int slot, int delta);
bool SpinRotorCamber(EditorProject& app, int slot, int delta);
// Colour combo. Step 61366.
bool SetRotorColour(EditorProject& app, int slot, int colour);

// The test-speed slider: the speed of the selected rotor, or of all four slots with none selected.
void ApplySpinSpeed(ModelRecord& m, int selected, int sliderPosition);
