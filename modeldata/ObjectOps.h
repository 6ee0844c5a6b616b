#pragma once
// The object page's operations on the model record: imported sub-objects, their axes and
// transform, object-local coordinates, import at a point, deletion and fixing. The page form
// calls these and only shows the result.
#include <string>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

struct ObjectAxes {
    Vector3 a1, a2, a3;
};

bool IsValidObject(const ModelRecord& m, int object);
// Unit axes from the object's rotation: about x, then y, then z.
ObjectAxes ComputeObjectAxes(const ModelRecord& m, int object);
// (|sx| + |sy| + |sz|) / 3; 1 for an invalid object.
float GetMeanScale(const ModelRecord& m, int object);
int FindObjectOfPoint(const ModelRecord& m, int point);
bool RotorBelongsToObject(const ModelRecord& m, int rotor, int object);
int FindObjectOfRotor(const ModelRecord& m, int rotor);
// The first object (itself included) whose reference point is one of this object's points; -1 none.
int FindObjectUsingPart(const ModelRecord& m, int object);

// Places the object's points from their local coordinates (scale, rotation, reference point) and
// scales the sizes of its groups and rotors. Returns true when a group or rotor size changed (the
// face, cylinder, wheel and rotor lists then need rewriting).
bool ApplyObjectTransform(ModelRecord& m, int object);
// The box of the object's points in its own axes (scaled local coordinates; a wheel centre of the
// object counts with its width and radius). False when the object has no point to box.
bool ObjectBoundingBox(const ModelRecord& m, int object, Vector3& lo, Vector3& hi);
// Recomputes a moved point's object-local coordinates; a point outside every object is left alone.
// False (nothing written) when the object's scaled axes are singular.
bool UpdateLocalCoords(ModelRecord& m, int point);
// The object record goes, its geometry stays where it is (rotors from the object keep their
// orientation). Later objects move down.
void FixObject(ModelRecord& m, int object);
// After group `group` was removed: the group ranges of the objects follow.
void ShiftGroupRanges(ModelRecord& m, int group);
// The object's name: the part of the path after "\Objekte\", else the whole path, cut to the field.
std::string ObjectNameOfPath(const std::string& path);

struct ImportResult {
    bool ok = false;
    int object = -1;          // the new object's index
    bool addToRecent = false; // the model had exactly one point (a model file opened as a model)
};
// Imports a model file as object at `referencePoint` (the views' selected point). Refused with a
// message when no valid point is given, the point is a lowest gear point (61259) or the object
// table is full. A file the reader rejects leaves the model and the texture files as they were
// (61262 with the line, unless the reading's own message named it). Success pushes "Objekt importieren".
ImportResult ImportObject(EditorProject& app, const std::string& path, int referencePoint);
// Whether the insert button may be enabled: fewer than 200 objects and a selected point.
bool CanInsertObject(const ModelRecord& m, int selectedPoint);

// Deletes an object with its groups, rotors, unused colours and points (61263 when another
// object hangs on one of its points). Pushes "Objekt löschen".
bool DeleteObject(EditorProject& app, int object);

// Live edits of the page (the model and the 3D view change; the undo step follows when the edit
// loses the focus with a changed text: 61256, 61257, 61258 through RecordStep).
bool SetObjectReference(EditorProject& app, int object, int point); // clamped to the points
// Scale in percent. Refused (false, nothing changes) for a factor of 0: the transform would be singular.
bool SetObjectScale(EditorProject& app, int object, const Vector3& percent);
bool SetObjectRotation(EditorProject& app, int object, const Vector3& degrees);
// Spins: axis 0..2, or 3 for all three (scale only); merged steps 61257 and 61258.
bool SpinObjectScale(EditorProject& app, int object, int axis, int delta);
bool SpinObjectRotation(EditorProject& app, int object, int axis, int delta);
// Texts of the page: "% 5.1f % 5.1f % 5.1f" of the scale in percent and of the rotation in degrees.
std::string ObjectScaleText(const ModelRecord& m, int object);
std::string ObjectRotationText(const ModelRecord& m, int object);
// Reads "%f %f %f " as the edits do; false when fewer than three numbers are given.
bool ParseThreeFloats(const std::string& text, Vector3& out);
