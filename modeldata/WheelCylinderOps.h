#pragma once
// The wheel and cylinder pages' operations: wheels centred on a point, two-point cylinders and
// tubes through a list of points. A group's pool data is moved to the end of the pool before it
// changes size.
#include <functional>
#include <string>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

// The views collection by view code (a texture source): its texture colour, -1 when no view has it.
struct ViewByCode {
    std::function<int(int code)> colourOf;
    std::function<void(int code, int colour)> setColourOf;
};

int WheelRowOfGroup(const ModelRecord& m, int group);
int WheelCentreOf(const ModelRecord& m, int group);
// Whether a wheel can be inserted: a selected point, room for a group and for its 10 pool entries.
bool CanInsertWheel(const ModelRecord& m, int selectedPoint);
// Appends a wheel at the point with the page's defaults; -1 when the group table or the pool is full.
int AddWheelGroup(ModelRecord& m, int point);
// Inserts a wheel at the selected point, which becomes the lowest point of a main gear (|x| >=
// 0.02 m) or of a nose gear. Refused with 61373 without a selected point or with full tables.
// Step 61372.
int InsertWheel(EditorProject& app, int point);
// Deletes a wheel (61379); returns the row to select, or -1.
int DeleteWheel(EditorProject& app, int group);
// Live edits (RecordStep 61374 to 61377 at the end of the edit).
bool SetWheelCentre(EditorProject& app, int group, const std::string& text);
bool SetWheelDiameter(EditorProject& app, int group, const std::string& millimetres);    // 10..200
bool SetWheelRimDiameter(EditorProject& app, int group, const std::string& millimetres); // 1..95 %
bool SetWheelWidth(EditorProject& app, int group, const std::string& millimetres);       // ±500, not 0
// Spins (merged 61376, 61375, 61377).
bool SpinWheelDiameter(EditorProject& app, int group, int delta);
bool SpinWheelRimDiameter(EditorProject& app, int group, int delta);
bool SpinWheelWidth(EditorProject& app, int group, int delta);
bool SetWheelRimColour(EditorProject& app, int group, int colour, const ViewByCode& views = {}); // 61378
bool SetWheelTexture(EditorProject& app, int group, int source, const ViewByCode& views = {});   // 61380

// Cylinders and tubes.
struct CylinderPageState {
    int shell = 1, lid1 = COLOUR_NONE, lid2 = COLOUR_NONE;
    float radius = 0.0025f;
};
struct CylinderDefinition {
    int group = -1, clicks = 0;
    bool Active() const { return group >= 0; }
};
int CylinderRowOfGroup(const ModelRecord& m, int group);
// Whether a cylinder can be defined: two points, room for a group and a pool fill of at most 19989.
bool CanAddCylinder(const ModelRecord& m);
// (radius - 0.0005) × 600 + 3, truncated, at most 10.
int CylinderSegments(float radius);
// Appends a cylinder with the page's values and starts its definition (61391); 61392 when full.
int StartNewCylinder(EditorProject& app, const CylinderPageState& page, CylinderDefinition& def);
// A clicked point; true when the definition finished (then EndNewCylinder follows).
bool AddCylinderPoint(EditorProject& app, CylinderDefinition& def, int point);
// Ends the definition (61393).
void EndNewCylinder(EditorProject& app, CylinderDefinition& def);
// Points edit (live; RecordStep 61389): fewer than 3 numbers make a cylinder, more a tube.
bool SetCylinderPoints(EditorProject& app, int group, const std::string& text);
// Diameter edit in mm, 1..250 (live; RecordStep 61390); spin merged 61390.
bool SetCylinderDiameter(EditorProject& app, int group, const std::string& millimetres,
                         CylinderPageState& page);
bool SpinCylinderDiameter(EditorProject& app, int group, int delta, CylinderPageState& page);
// Combos: which 0 shell (item k = colour k), 1 and 2 the lids (item 0 = no lid). Steps 61386 to 61388.
bool SetCylinderColour(EditorProject& app, int group, int which, int item, CylinderPageState& page);
// Deletes a cylinder or tube (61394); returns the row to select, or -1.
int DeleteCylinder(EditorProject& app, int group);
