#pragma once
// The editor's command set: every menu, context-menu and accelerator command bound on
// theApp->commands with its enabling and caption, and the edit commands with logic of their own
// (delete by selection, nudges, new origin, edge rounding, recent files, help, texture editing).
// The functions below the binding are the commands' logic, callable and testable on their own.
#include <functional>
#include <string>
#include <vector>

#include "geometry/Trans.h"

class CEditorApp;
class QMenuBar;

void BindEditorCommands(CEditorApp& app);
// Hooks the recent-file popup of a freshly built menu bar (its items are made when it opens).
void HookRecentFileMenu(CEditorApp& app, QMenuBar* bar);

// The point the edit commands act on: the views' selected point (-1 none).
int SelectedPoint();
void SetSelectedPoint(int point);
bool PointIsSelected(); // 0 <= selected point < point count

// The export's question for the type of a model without a multi-view bitmap: given the current
// type, the chosen one (0 helicopter, 1 aeroplane) or -1 when the user backs out. Empty: dialog 138.
std::function<int(int)>& ExportModelTypeQuestion();

// Ends the click definitions the pages still run (face, control-surface axis, cylinder).
void EndDefineModes();

// What the delete command would delete, in the order the sources are tested.
enum class SelectionSource { None, Isoline, Isopoint, Wheel, Face, Cylinder, Rotor, Object, Point };
SelectionSource CurrentSelection();
int DeleteCaptionId(SelectionSource source); // 61428 to 61435
void DeleteSelection(CEditorApp& app);
// The caption id of the mirror-duplicate command (61436 to 61439); `enabled` as its rule says.
int MirrorDuplicateCaptionId(bool& enabled);
void MirrorDuplicateSelection(CEditorApp& app);

// The point the nudges move: the selected point, overridden by the centre of the active wheel,
// rotor or the reference point of the active object. -1 when none.
int NudgeTarget();
// Moves the nudge target (with its mirror partner when the option is on); one merged undo step
// per point. False when there is nothing to move.
bool Nudge(CEditorApp& app, const Vector3& delta);
// Moves a point as the user moved it: with dependent points and the mirror partner, its visuals
// and markers updated without a rebuild. Returns the moved points.
// `partner` -2: the mirror partner is looked up.
std::vector<int> MovePointInScene(CEditorApp& app, int point, const Vector3& delta, int partner = -2);

void SetSelectedPointAsOrigin(CEditorApp& app);
// Rounds (true) or sharpens the edges around the face selected on the face page.
void SetSelectedFaceEdges(CEditorApp& app, bool rounded);

// Recent files: drops the entries whose file is gone; the display names of the rest.
std::vector<std::string> RecentFileDisplayNames(CEditorApp& app);
void AddToRecentFiles(CEditorApp& app, const std::string& path);
void OpenRecentFile(CEditorApp& app, int entry);

// The texture of the last clicked element (set by the 3D view), opened in its program.
std::string& ClickedTexturePath();
// The path as it would be opened: a regular file inside the working folder, else empty.
std::string TextureFileToOpen(const std::string& path);
void EditClickedTexture(CEditorApp& app);

// Path functions.
std::string GetDirOfPath(const std::string& path);
std::string GetFileNameOfPath(const std::string& path);
std::string ReplaceExtension(const std::string& path, const std::string& extension);

// A string-table text with %d, %s and %f conversions filled in; a conversion that doesn't match its
// argument (a translated text) is copied as it stands.
struct TextArg {
    enum Kind { Int, Double, String } kind;
    long long i = 0;
    double d = 0;
    std::string s;
    TextArg(int v) : kind(Int), i(v) {}
    TextArg(double v) : kind(Double), d(v) {}
    TextArg(const std::string& v) : kind(String), s(v) {}
    TextArg(const char* v) : kind(String), s(v) {}
};
std::string FormatText(const std::string& pattern, const std::vector<TextArg>& args);
std::string FormatId(int stringId, const std::vector<TextArg>& args);
