#pragma once
// The face page's operations on the model record: faces without thickness (type 1) and thick
// faces (type 2), their corners, thickness, colour and texture sources, the click definition of a
// new face, the back face and the deletion. A face's pool blocks are moved to the end of the pool
// before they change size, and every growth first checks the room the face needs.
#include <functional>
#include <string>
#include <vector>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

// What the face page holds for new faces and back faces.
struct FacePageState {
    int colour = 1;
    int frontSource = 0;
    int backSource = 0;
};

// A face being defined by clicks in the views.
struct FaceDefinition {
    int group = -1;  // the face being defined, -1 when no definition runs
    int defined = 0; // corners clicked so far
    bool Active() const { return group >= 0; }
};

// The views collection's face colour per view code (a view's texture colour).
struct FaceViewColours {
    std::function<int(int code)> colourOf; // -1 when no view has the code
    std::function<void(int code, int colour)> setColourOf;
};

bool IsThinFace(const ModelRecord& m, int group);
bool IsThickFace(const ModelRecord& m, int group);
// Rows of the face list: the faces of both types in group order.
int FaceRowOfGroup(const ModelRecord& m, int group);
int FaceGroupOfRow(const ModelRecord& m, int row);
// The corners in the order the user sees them.
std::vector<int> FaceCorners(const ModelRecord& m, int group);
// ".%d " per corner (only the first `count` when count >= 0).
std::string FaceCornerText(const ModelRecord& m, int group, int count = -1);
// At least 3 points, fewer than 2200 groups, at most 19989 pool entries in use.
bool CanAddGroup(const ModelRecord& m);

// Appends a type-1 face of three corners 0 with the page's colour and front source and starts its
// definition. -1 with message 61234 when the group table is full (or the pool has no room).
int StartNewFace(EditorProject& app, const FacePageState& page, FaceDefinition& def);
// A click on a point while a face is defined; true when the click ended the definition (first
// corner clicked again, or the fifteenth corner). A click the pool has no room for is refused.
bool AddFacePoint(EditorProject& app, FaceDefinition& def, int point);
// Ends the definition: with 3 or more corners the face stays ("Fläche definieren", 61235);
// otherwise it is deleted without a step. Returns true when the face stayed.
bool EndNewFace(EditorProject& app, FaceDefinition& def);

// Corner edit (live; RecordStep 61228 at the end): dots as blanks, numbers until one is not a
// point; fewer than 3 repeat the first (none: 0, 0, 0); more than 15 are cut.
bool SetFaceCorners(EditorProject& app, int group, const std::string& text);
// Thickness edit in millimetres (live; RecordStep 61229): 0 makes a thin face, 1 or more a thick
// one. A negative value is refused.
bool SetFaceThickness(EditorProject& app, int group, int millimetres, const FacePageState& page);
// Thickness spin: -1 mm per step, kept within 0 to 100 m; merged step 61229.
bool SpinFaceThickness(EditorProject& app, int group, int delta, const FacePageState& page);
// The texture combos: 0 none, 1..255 object texture, a view code. Step 61226.
bool SetFrontTexture(EditorProject& app, int group, int source, FacePageState& page,
                     const FaceViewColours& views = {});
bool SetBackTexture(EditorProject& app, int group, int source, FacePageState& page);
// The colour combo. Step 61227; the view the face is textured from takes the colour.
bool SetFaceColour(EditorProject& app, int group, int colour, FacePageState& page,
                   const FaceViewColours& views = {});
// Reverses the corner order with the texture values. Step 61230.
bool ReverseOrientation(EditorProject& app, int group);
// Type 1: corner i takes corner i + 1 (texture values stay). Merged step 61232.
bool ShiftCorners(EditorProject& app, int group);
// Another type-1 face with the same corners in reverse order from some start, or -1.
int FindReverseFace(const ModelRecord& m, int group);
// Appends the back face of a type-1 face (step 61233). When it exists already its index is
// returned with *existed set and nothing changes; -1 when it cannot be added.
int InsertBackFace(EditorProject& app, int group, const FacePageState& page, bool* existed);
// Deletes a face (step 61231); returns the row to select next (-1 none).
int DeleteFace(EditorProject& app, int group);
