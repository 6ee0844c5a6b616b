#pragma once
// The control-surface page's operations: one record per surface kind with at least three points,
// its trailing-edge point (the kind's point with the smallest z), its two hinge points, the check
// that orders them and hangs the surface's points on hinge point 1, the axes, and the test
// deflection.
#include <string>
#include <vector>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

inline bool IsRudderCode(int code) {
    return code >= 256 && code <= 3072 && (code & 0xFF) == 0;
}
// Reconciles the 16 records with the points; returns the record of each list row (kind order).
std::vector<int> UpdateRudderRecords(ModelRecord& m);
// Validates one record, orders its hinge points (hinge 1 the farther from the z axis) and gives
// the surface's own points hinge point 1 as reference. Hinge points of another surface fail the
// check: no other surface's points are rewired.
bool CheckRudder(ModelRecord& m, int record);
// Hinge axis, normal and third axis of a record from its points.
void ComputeRudderAxis(ModelRecord& m, int record);
// " .%d .%d", " .%d", " undefiniert" (empty while the record's axis is being defined).
std::string HingeText(const ModelRecord& m, int record, bool defining);
// Hinge edit (live): up to two point numbers. RecordStep 61333 at the end of the edit.
bool SetHingePoints(EditorProject& app, int record, const std::string& text);

// The click definition of an axis.
struct RudderAxisDefinition {
    int record = -1, clicks = 0, code = 0;
    bool Active() const { return record >= 0; }
};
bool BeginAxisDefinition(EditorProject& app, int record, RudderAxisDefinition& def);
// True after the second click, which ends the definition with step 61332 ("Ruderachse definieren").
bool AddAxisPoint(EditorProject& app, RudderAxisDefinition& def, int point);
// Ends an unfinished definition: the hinge points are cleared, step 61332.
void EndAxisDefinition(EditorProject& app, RudderAxisDefinition& def);

// The deflection angle (radians) of a valid record for the test values in degrees; false for a
// record that does not turn (invalid, or an unknown code).
bool RudderDeflection(const ModelRecord& m, int record, float yaw, float pitch, float roll, float flap,
                      float differential, float* angle);

// The surface's frame orientation for a deflection angle: direction along the hinge axis, up along
// cos t · normal + sin t · third axis (model axes; the 3D view negates x).
void RudderFrameOrientation(const ModelRecord& m, int record, float angle, Vector3* direction, Vector3* up);

// The test slider: the control group a surface kind (1 to 12) answers to, and the test values.
enum class RudderTestAxis { None, Yaw, Pitch, Roll, Flap };
RudderTestAxis RudderTestAxisOf(int kind);
struct RudderTestValues {
    float yaw = 0, pitch = 0, roll = 0, flap = 0; // degrees
};
// Sets the kind's control group to (slider position - 49) × 0.6 degrees (-29.4 to +30.6 over 0..100).
void SetRudderTestValue(RudderTestValues& values, int kind, int sliderPosition);
