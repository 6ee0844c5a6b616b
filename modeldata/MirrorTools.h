#pragma once
// Mirroring across the symmetry plane x = 0 (completing a half model, mirror-duplicating one
// group) and the clean-up of colours, points and object textures that nothing uses.
#include <functional>
#include <string>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

// Control-surface kinds 5..12 swap sides with the mirror; other codes stay.
int MirrorSpecialFunction(int code);

// The view code of a view by name (0 when none); the editor's views collection answers.
using ViewCodeByName = std::function<int(const std::string& name)>;

// The index of the point's mirror image, appended when missing (its reference chain first, each
// point once: a cycle of references ends). -1 when the point table is full.
int FindOrAddMirrorPoint(ModelRecord& m, int point);
// The group lies on one side of the plane and has no mirror image yet.
bool CanMirrorGroup(const ModelRecord& m, int group);
// Appends the mirror image of a group with its points. False after message 61447 (points) or
// 61451 (groups or index pool full); what was added stays and, with `showPartial`, is shown in the
// 3D view before the message. A caller that rolls back passes false: the 3D build must never see
// a state that is then taken back.
bool MirrorGroup(ModelRecord& m, int group, const ViewCodeByName& views = {}, bool showPartial = true);

// "Modell spiegelbildlich vervollständigen": mirrors every group that has no mirror image yet,
// the rounding pairs, gear legs and rotors. Pushes "Modell vervollständigen" (61452), also after
// a stop on a full table (what was added stays). Returns the number of groups added.
int CompleteMirror(EditorProject& app, const ViewCodeByName& views = {});

// F5: mirror-duplicates the group selected on the wheel, face and cylinder pages (-1: none).
struct MirrorDuplicateResult {
    bool ok = false;
    int wheel = -1, face = -1, cylinder = -1; // the new groups
    int descriptionId = 0;                    // 61437, 61438 or 61439 (the last one mirrored)
};
// A failure leaves the model unchanged and pushes nothing.
MirrorDuplicateResult MirrorDuplicate(EditorProject& app, int wheelGroup, int faceGroup, int cylinderGroup,
                                      const ViewCodeByName& views = {});

// Marks every object texture in use that a group uses (faces, both sides of thick faces, wheels)
// and clears the others.
void MarkObjectTexturesInUse(ModelRecord& m);
// Marks, then drops the object textures nothing uses (their TEX files follow, file times kept).
// Returns the number removed.
int DeleteUnusedTextures(ModelRecord& m, bool release);

// "Überflüssige Farben löschen": colours from 2 on that nothing uses. Pushes 61465 when any went;
// reports the number (61466 to 61468). Returns the number deleted.
int DeleteUnusedColours(EditorProject& app);
// "Überflüssige Punkte löschen": two passes over the points nothing uses. Pushes 61469 when any
// went; reports the number (61470 to 61472). Returns the number deleted.
int DeleteUnusedPoints(EditorProject& app);
// The unused points as the clean-up sees them (index order).
std::vector<int> UnusedPoints(const ModelRecord& m);
