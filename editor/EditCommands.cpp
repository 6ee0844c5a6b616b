// The edit commands: the selection and what deletes or mirrors it, the nudges, the new origin,
// edge rounding and the clicked texture, with their binding (Bearbeiten).
#include "editor/EditorCommands.h"

#include <filesystem>
#include <functional>

#include "editor/CommandIds.h"
#include "editor/EditorApp.h"
#include "editor/EditorCommandsInternal.h"
#include "editor/PageCommands.h"
#include "editor/View3D.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/FaceOps.h"
#include "modeldata/MirrorTools.h"
#include "modeldata/ObjectOps.h"
#include "modeldata/PointOps.h"
#include "modeldata/RotorOps.h"
#include "modeldata/WheelCylinderOps.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/ui/Resources.h"

using platform::CommandState;
using namespace ModelBox;
using namespace editor_commands;

namespace {

bool PageActive(ModelPage page) {
    return Pages().ActivePage() == page;
}

// The selected row number is used directly as a group index by the row helpers below.
int SelectedElement(ModelPage page) {
    return Pages().SelectedRow(page);
}

// The default of -1 for type2 lets one-type callers match only type1, unless a group's type is
// itself -1. Indices outside 0..groupCount-1 are rejected before the groups array is read. For
// example, with groupCount 3, g = 3 gives false.
bool ValidGroup(int g, int type1, int type2 = -1) {
    if (g < 0 || g >= model.groupCount) return false;
    const int t = model.groups[g].GroupType;
    return t == type1 || t == type2;
}

// Returns -1 when no wheel row is selected or the selected index is not a wheel group.
// FaceRowGroup and CylinderRowGroup below work the same way, but each accepts two group types.
int WheelRowGroup() {
    const int g = SelectedElement(ModelPage::Wheel);
    return ValidGroup(g, GROUP_WHEEL) ? g : -1;
}
int FaceRowGroup() {
    const int g = SelectedElement(ModelPage::Face);
    return ValidGroup(g, GROUP_FACE, GROUP_THICK_FACE) ? g : -1;
}
int CylinderRowGroup() {
    const int g = SelectedElement(ModelPage::Cylinder);
    return ValidGroup(g, GROUP_CYLINDER, GROUP_TUBE) ? g : -1;
}
int RotorRow() {
    const int r = SelectedElement(ModelPage::Rotor);
    // The range test runs first, so IsRotorUsed only ever sees an index in 0..MODEL_ROTORS-1.
    return r >= 0 && r < MODEL_ROTORS && IsRotorUsed(model, r) ? r : -1;
}
int ObjectRow() {
    const int o = SelectedElement(ModelPage::Object);
    return IsValidObject(model, o) ? o : -1;
}

// Face and cylinder definitions need the point markers to click on.
void ShowPointsForDefinition(CEditorApp& app) {
    // The flag is set and the views redrawn only when points were hidden, so starting several
    // definitions in a row redraws once.
    if (!(app.ViewFlags() & VF_POINTS)) {
        app.ViewFlags() |= VF_POINTS;
        RedrawAll(app);
    }
}

// With an empty rule, the item is enabled on Can alone. Passing endModes false keeps a face,
// rudder, cylinder or view definition running when the action fires.
void BindPageCommand(CEditorApp& app, int id, PageAction action, std::function<bool()> rule = {},
                     bool endModes = true) {
    app.commands.On(id, [action, endModes] {
        if (endModes) EndDefineModes();
        // Can is asked again when the command runs, so the action does nothing if the state
        // changed after the last update.
        if (PageCmds().Can(action)) PageCmds().Run(action);
    });
    app.commands.OnUpdate(
        id, [action, rule](CommandState& s) { s.Enable(PageCmds().Can(action) && (!rule || rule())); });
}

// The key a command's item names after the tab in the main menu of the language in force.
std::string MenuShortcut(int command) {
    // The std::function captures itself by reference so that it can recurse into submenus
    // depth-first. For an item text "Name\tKey" it returns "Key", and it returns an empty string
    // when the item has no tab.
    std::function<std::string(const std::vector<platform::MenuItem>&)> find =
        [&](const std::vector<platform::MenuItem>& items) -> std::string {
        for (const platform::MenuItem& i : items) {
            if (i.kind == platform::MenuItem::Kind::Command && i.id == command) {
                const std::size_t tab = i.text.find('\t');
                return tab == std::string::npos ? std::string() : i.text.substr(tab + 1);
            }
            // An empty result from a submenu counts as not found. A matching item that has no tab
            // therefore lets the search continue in later siblings.
            if (std::string found = find(i.items); !found.empty()) return found;
        }
        return {};
    };
    return find(platform::AppResources().Menu(128).items);
}

} // namespace

// ---- selection ----

int SelectedPoint() {
    // Lookup order: the app's view selection, then the 3D view's selection if the first is out of
    // range, then the point page's row if m_bPointSelected is set. For example, with app -1, 3D
    // view 5 and pointCount 10, the result is 5.
    int p = theApp ? theApp->m_Views.selectedPoint : -1;
    if ((p < 0 || p >= model.pointCount) && theView3D) p = theView3D->selectedPoint;
    if (p >= 0 && p < model.pointCount) return p;
    // A point chosen on the point page's list counts as selected too.
    const int shown = Pages().PointPagePoint();
    if (theApp && theApp->m_bPointSelected && shown >= 0 && shown < model.pointCount) return shown;
    // This can be -1 or out of range, so callers must check it themselves, as PointIsSelected
    // does.
    return p;
}

void SetSelectedPoint(int point) {
    // Both holders are written so the lookup order in SelectedPoint finds the same point whichever
    // one is read.
    if (theApp) theApp->m_Views.selectedPoint = point;
    if (theView3D) theView3D->selectedPoint = point;
}

bool PointIsSelected() {
    const int p = SelectedPoint();
    return p >= 0 && p < model.pointCount;
}

void EndViewDefinition(CEditorApp& app); // Photogrammetry.h (its command ids clash with CommandIds.h)

// Ends any face, rudder and cylinder definition in progress, then the view definition. Most
// commands call this before they act.
void EndDefineModes() {
    for (ModelPage page : {ModelPage::Face, ModelPage::Rudder, ModelPage::Cylinder})
        if (PageCmds().Defining(page)) PageCmds().EndDefinition(page);
    if (theApp) EndViewDefinition(*theApp);
}

// Priority order: an isoline beats an isopoint, which beats any page row; a page row counts only
// while its page is active; the point comes last. Page rows are tested only for being >= 0, not
// for their group type.
SelectionSource CurrentSelection() {
    if (Views().HasSelectedIsoline()) return SelectionSource::Isoline;
    if (Views().HasSelectedIsopoint()) return SelectionSource::Isopoint;
    if (PageActive(ModelPage::Wheel) && SelectedElement(ModelPage::Wheel) >= 0) return SelectionSource::Wheel;
    if (PageActive(ModelPage::Face) && SelectedElement(ModelPage::Face) >= 0) return SelectionSource::Face;
    if (PageActive(ModelPage::Cylinder) && SelectedElement(ModelPage::Cylinder) >= 0)
        return SelectionSource::Cylinder;
    if (PageActive(ModelPage::Rotor) && SelectedElement(ModelPage::Rotor) >= 0) return SelectionSource::Rotor;
    if (PageActive(ModelPage::Object) && SelectedElement(ModelPage::Object) >= 0)
        return SelectionSource::Object;
    if (SelectedPoint() != -1 && model.pointCount > 0) return SelectionSource::Point;
    return SelectionSource::None;
}

// Maps each source to its Delete menu caption id. None falls back to the same id as Object.
int DeleteCaptionId(SelectionSource source) {
    switch (source) {
    case SelectionSource::Isoline:
        return 61429;
    case SelectionSource::Isopoint:
        return 61430;
    case SelectionSource::Wheel:
        return 61431;
    case SelectionSource::Face:
        return 61432;
    case SelectionSource::Cylinder:
        return 61433;
    case SelectionSource::Rotor:
        return 61434;
    case SelectionSource::Object:
        return 61428;
    case SelectionSource::Point:
        return 61435;
    case SelectionSource::None:
        break;
    }
    return 61428;
}

// The page-backed cases rely on the update handler having checked DeleteAvailable; they do not
// call Can here.
void DeleteSelection(CEditorApp& app) {
    EndDefineModes();
    switch (CurrentSelection()) {
    case SelectionSource::Isoline:
        Views().DeleteSelectedIsoline();
        // Invalidates the snapshot before RefreshModel3D; the isopoint case below does neither of
        // these.
        modelSnapshot.pointCount = -1;
        app.RefreshModel3D();
        RedrawAll(app);
        app.m_bPointSelected = 0;
        app.modified = 1;
        app.undo.PushId(61440);
        break;
    case SelectionSource::Isopoint:
        Views().DeleteSelectedIsopoint();
        app.m_bPointSelected = 0;
        app.modified = 1;
        app.undo.PushId(61441);
        break;
    case SelectionSource::Wheel:
        PageCmds().Run(PageAction::DeleteWheel);
        break;
    case SelectionSource::Face:
        PageCmds().Run(PageAction::DeleteFace);
        break;
    case SelectionSource::Cylinder:
        PageCmds().Run(PageAction::DeleteCylinder);
        break;
    case SelectionSource::Rotor:
        PageCmds().Run(PageAction::DeleteRotor);
        break;
    case SelectionSource::Object:
        PageCmds().Run(PageAction::DeleteObject);
        break;
    case SelectionSource::Point:
        PageCmds().Run(PageAction::DeletePoint);
        break;
    case SelectionSource::None:
        break;
    }
}

// Which page action deletes a source (the isoline and isopoint go through the views).
static bool DeleteAvailable(SelectionSource source) {
    switch (source) {
    case SelectionSource::Isoline:
    case SelectionSource::Isopoint:
        return Views().Exists();
    case SelectionSource::Wheel:
        return PageCmds().Can(PageAction::DeleteWheel);
    case SelectionSource::Face:
        return PageCmds().Can(PageAction::DeleteFace);
    case SelectionSource::Cylinder:
        return PageCmds().Can(PageAction::DeleteCylinder);
    case SelectionSource::Rotor:
        return PageCmds().Can(PageAction::DeleteRotor);
    case SelectionSource::Object:
        return PageCmds().Can(PageAction::DeleteObject);
    case SelectionSource::Point:
        return PageCmds().Can(PageAction::DeletePoint);
    case SelectionSource::None:
        break;
    }
    return false;
}

// enabled is an out parameter. The default caption comes back disabled when the group table is
// full or no active row can be mirrored. Only one page is active at a time, so at most one test
// matches.
int MirrorDuplicateCaptionId(bool& enabled) {
    int id = 61436;
    enabled = false;
    if (model.groupCount >= MAX_MODEL_G) return id;
    const struct {
        ModelPage page;
        int group;
        int caption;
    } tests[] = {{ModelPage::Wheel, WheelRowGroup(), 61437},
                 {ModelPage::Face, FaceRowGroup(), 61438},
                 {ModelPage::Cylinder, CylinderRowGroup(), 61439}};
    for (const auto& t : tests) {
        if (PageActive(t.page) && t.group >= 0 && CanMirrorGroup(model, t.group)) {
            id = t.caption;
            enabled = true;
        }
    }
    return id;
}

void MirrorDuplicateSelection(CEditorApp& app) {
    EndDefineModes();
    // The point count is taken beforehand so the point list is refreshed only when mirroring added
    // points.
    const int points = model.pointCount;
    const MirrorDuplicateResult r =
        MirrorDuplicate(app, WheelRowGroup(), FaceRowGroup(), CylinderRowGroup(), ViewNames());
    if (!r.ok) return;
    const struct {
        ModelPage page;
        int group;
    } added[] = {{ModelPage::Wheel, r.wheel}, {ModelPage::Face, r.face}, {ModelPage::Cylinder, r.cylinder}};
    for (const auto& a : added) {
        if (a.group < 0) continue;
        PageCmds().UpdateList(a.page);
        PageCmds().Select(a.page, a.group);
    }
    if (model.pointCount != points) PageCmds().UpdateList(ModelPage::Point);
    Render(app);
}

// ---- nudges ----

int NudgeTarget() {
    // A selected point is the base case. An active wheel, rotor or object row overrides it with
    // that part's centre or reference point, and a later match wins. The result is -1 unless it
    // lies within 0..pointCount-1.
    int p = PointIsSelected() ? SelectedPoint() : -1;
    if (PageActive(ModelPage::Wheel) && WheelRowGroup() >= 0) p = WheelCentreOf(model, WheelRowGroup());
    if (PageActive(ModelPage::Rotor) && RotorRow() >= 0) p = model.rotors[RotorRow()].centre;
    if (PageActive(ModelPage::Object) && ObjectRow() >= 0) p = model.objects[ObjectRow()].reference;
    return p >= 0 && p < model.pointCount ? p : -1;
}

std::vector<int> MovePointInScene(CEditorApp& app, int point, const Vector3& delta, int partner) {
    if (point < 0 || point >= model.pointCount) return {};
    const ModelPoint& p = model.points[point];
    // A partner of -2 asks for the mirror partner to be looked up here from the point's
    // coordinates.
    if (partner == -2) partner = FindMirrorPoint(model, Vector3{p.x, p.y, p.z});
    // Running previews first go back to rest: the moved frames take their places from there.
    Pages().ResetAnimations(model);
    OrientRotorFrames(model);
    // MovePoint returns the indices it moved; mirror moving follows app.m_bMirrorMove.
    const std::vector<int> moved = MovePoint(model, delta, point, partner, app.m_bMirrorMove != 0);
    for (int q : moved) {
        // The scene follows the point itself; the snapshot takes it so no rebuild is due for it.
        if (q < modelSnapshot.pointCount) modelSnapshot.points[q] = model.points[q];
        MovePointVisuals(q, model);
    }
    if (!moved.empty()) Pages().PointsMoved(moved);
    return moved;
}

bool Nudge(CEditorApp& app, const Vector3& delta) {
    const int p = NudgeTarget();
    if (p < 0) return false;
    MovePointInScene(app, p, delta);
    RedrawAll(app);
    // The same FormatId(61442, {p}) text is given both directly and through the callback, keyed by
    // the nudged point.
    app.undo.PushMerged(FormatId(61442, {p}), [p] { return FormatId(61442, {p}); });
    app.modified = 1;
    return true;
}

// ---- new origin, edge rounding ----

void SetSelectedPointAsOrigin(CEditorApp& app) {
    // Subtracting the selected point from every point moves it to (0,0,0). For example, with
    // (2,1,0) selected, the point (3,1,0) becomes (1,0,0).
    if (!PointIsSelected()) return;
    const int sp = SelectedPoint();
    const ModelPoint& s = model.points[sp];
    const Vector3 o{s.x, s.y, s.z};
    for (int i = 0; i < model.pointCount; ++i) {
        model.points[i].x -= o.x;
        model.points[i].y -= o.y;
        model.points[i].z -= o.z;
    }
    // The views' origins are shifted by the same offset o.
    Views().MoveOrigins(o);
    Views().RedrawAll();
    app.RefreshModel3D();
    Render(app);
    PageCmds().UpdateList(ModelPage::Point);
    // The point list was rebuilt, so the selection is set again on the same index.
    PageCmds().Select(ModelPage::Point, sp);
    app.modified = 1;
    app.undo.PushId(61473);
}

void SetSelectedFaceEdges(CEditorApp& app, bool rounded) {
    EndDefineModes();
    const int g = FaceRowGroup();
    // Only thin faces get edge rounding; any other selection does nothing.
    if (g < 0 || !IsThinFace(model, g)) return;
    const int result = rounded ? SetFaceEdgesRounded(model, g) : SetFaceEdgesSharp(model, g);
    // A result of -1 means the rounding table is full; the model is then left unmarked and no undo
    // entry is pushed.
    if (result == -1) {
        ReportRoundingTableFull();
        return;
    }
    modelSnapshot.pointCount = -1;
    app.RefreshModel3D();
    Render(app);
    app.modified = 1;
    // The undo text names the face's row on the page, not its group index.
    const int id = rounded ? 61453 : 61454, row = FaceRowOfGroup(model, g);
    app.undo.Push(FormatId(id, {row}), [id, row] { return FormatId(id, {row}); });
}

// ---- texture ----

std::string& ClickedTexturePath() {
    // A function-local static shared by every caller; an empty string means no texture has been
    // clicked.
    static std::string path;
    return path;
}

std::string TextureFileToOpen(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::current_path(ec), ec);
    const std::filesystem::path file = std::filesystem::weakly_canonical(platform::ResolvePath(path), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) return {};
    const std::filesystem::path rel = file.lexically_relative(folder);
    // lexically_relative yields an empty path when the roots differ, which is rejected here too.
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return {};
    return file.string();
}

void EditClickedTexture(CEditorApp& app) {
    const std::string& path = ClickedTexturePath();
    if (path.empty()) return;
    const std::string file = TextureFileToOpen(path);
    if (file.empty()) {
        // The message shows the path as it was clicked, not the resolved one.
        app.Message(62101, FormatId(62101, {path}), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    platform::OpenDocument(file); // a failure shows nothing, as the shell's did
}

// ---- binding ----

namespace editor_commands {
// Bearbeiten: undo/redo and what acts on the current selection.
void BindUndoAndSelectionCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    // Undo and redo first end any running definition so its partial state cannot mix with the
    // restored model.
    c.On(ID_UNDO, [&app] {
        EndDefineModes();
        app.undo.Undo();
    });
    c.OnUpdate(ID_UNDO, [&app](CommandState& s) {
        s.Enable(app.undo.CanUndo());
        // The undo text carries the shortcut found in the current main menu.
        s.SetText(app.undo.UndoMenuText(MenuShortcut(ID_UNDO)));
    });
    c.On(ID_REDO, [&app] {
        EndDefineModes();
        app.undo.Redo();
    });
    c.OnUpdate(ID_REDO, [&app](CommandState& s) {
        s.Enable(app.undo.CanRedo());
        s.SetText(app.undo.RedoMenuText(MenuShortcut(ID_REDO)));
    });
    c.On(ID_DELETE, [&app] { DeleteSelection(app); });
    c.OnUpdate(ID_DELETE, [](CommandState& s) {
        const SelectionSource source = CurrentSelection();
        // The caption follows the current selection even while the item is disabled.
        s.SetText(platform::AppResources().String(DeleteCaptionId(source)));
        s.Enable(source != SelectionSource::None && DeleteAvailable(source));
    });
    c.On(ID_MIRROR_DUPLICATE, [&app] { MirrorDuplicateSelection(app); });
    c.OnUpdate(ID_MIRROR_DUPLICATE, [](CommandState& s) {
        bool enabled = false;
        // MirrorDuplicateCaptionId sets enabled as a side effect, so it must run before Enable.
        s.SetText(platform::AppResources().String(MirrorDuplicateCaptionId(enabled)));
        s.Enable(enabled);
    });
    c.On(ID_EDIT_TEXTURE, [&app] { EditClickedTexture(app); });
    c.OnUpdate(ID_EDIT_TEXTURE, [](CommandState& s) {
        const std::string& path = ClickedTexturePath();
        if (path.empty()) {
            // With no clicked texture, the item shows a fixed caption and is disabled; otherwise
            // it names the file.
            s.SetText(platform::AppResources().String(61478));
            s.Enable(false);
        } else {
            s.SetText(FormatId(61477, {GetFileNameOfPath(path)}));
        }
    });
}

// Bearbeiten: inserting and placing points.
void BindPointCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    // One update lambda is shared by every command that only needs a selected point.
    auto pointSelected = [](CommandState& s) { s.Enable(PointIsSelected()); };
    BindPageCommand(app, ID_INSERT_POINT, PageAction::InsertPoint);
    BindPageCommand(app, ID_DUPLICATE_POINT, PageAction::DuplicatePoint, [] { return PointIsSelected(); });
    BindPageCommand(app, ID_MIRROR_DUPLICATE_POINT, PageAction::MirrorDuplicatePoint,
                    [] { return PointIsSelected(); });
    c.On(ID_SET_ORIGIN, [&app] { SetSelectedPointAsOrigin(app); });
    c.OnUpdate(ID_SET_ORIGIN, pointSelected);
    c.On(ID_MIRROR_MOVE, [&app] {
        EndDefineModes();
        // The flag is toggled first so the page's check box reads the new value.
        app.m_bMirrorMove = !app.m_bMirrorMove;
        PageCmds().Run(PageAction::UpdateMirrorMoveCheck);
    });
    c.OnUpdate(ID_MIRROR_MOVE, [&app](CommandState& s) { s.SetCheck(app.m_bMirrorMove != 0); });
}

// Bearbeiten: defining faces and cylinders.
void BindFaceAndCylinderCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    c.On(ID_NEW_FACE, [&app] {
        EndDefineModes();
        // When a face can be started, the point markers are shown before the definition begins, so
        // there are points to click.
        if (!PageCmds().Can(PageAction::StartFace)) return;
        ShowPointsForDefinition(app);
        PageCmds().Run(PageAction::StartFace);
    });
    c.OnUpdate(ID_NEW_FACE, [](CommandState& s) {
        s.Enable(PageCmds().Can(PageAction::StartFace) && CanAddGroup(model));
    });
    BindPageCommand(app, ID_BACK_FACE, PageAction::InsertBackFace, [] {
        const int g = FaceRowGroup();
        // A back face is offered only for a plain face, not a thick one, on the active face page
        // and with room for another group.
        return PageActive(ModelPage::Face) && g >= 0 && CanAddGroup(model) &&
               model.groups[g].GroupType == GROUP_FACE;
    });
    BindPageCommand(app, ID_REVERSE_FACE, PageAction::ReverseFace,
                    [] { return PageActive(ModelPage::Face) && FaceRowGroup() >= 0; });
    BindPageCommand(app, ID_SHIFT_CORNERS, PageAction::ShiftCorners);
    c.On(ID_EDGES_SHARP, [&app] { SetSelectedFaceEdges(app, false); });
    c.On(ID_EDGES_ROUNDED, [&app] { SetSelectedFaceEdges(app, true); });
    // Sharp and rounded share one enable rule: a selected thin face.
    for (int id : {ID_EDGES_SHARP, ID_EDGES_ROUNDED})
        c.OnUpdate(id, [](CommandState& s) {
            const int g = FaceRowGroup();
            s.Enable(g >= 0 && IsThinFace(model, g));
        });
    c.On(ID_NEW_CYLINDER, [&app] {
        EndDefineModes();
        if (!PageCmds().Can(PageAction::StartCylinder)) return;
        ShowPointsForDefinition(app);
        PageCmds().Run(PageAction::StartCylinder);
    });
    c.OnUpdate(ID_NEW_CYLINDER, [](CommandState& s) {
        s.Enable(PageCmds().Can(PageAction::StartCylinder) && CanAddGroup(model));
    });
}

// Bearbeiten: inserting parts at a point, nudging, ending a definition.
void BindInsertNudgeAndEscapeCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    const struct {
        int id;
        PageAction action;
        ModelPage page;
    } inserts[] = {{ID_INSERT_WHEEL, PageAction::InsertWheel, ModelPage::Wheel},
                   {ID_INSERT_ROTOR, PageAction::InsertRotor, ModelPage::Rotor},
                   {ID_INSERT_OBJECT, PageAction::InsertObject, ModelPage::Object}};
    // Each lambda copies its action and page, so it does not depend on the loop's array after
    // binding. These inserts do not end running definitions.
    for (const auto& ins : inserts) {
        const PageAction action = ins.action;
        const ModelPage page = ins.page;
        c.On(ins.id, [action, page] {
            if (!PageCmds().Can(action)) return;
            PageCmds().Run(action);
            PageCmds().Activate(page);
        });
        // Inserting needs a selected point as well as the page action's permission.
        c.OnUpdate(ins.id,
                   [action](CommandState& s) { s.Enable(PageCmds().Can(action) && SelectedPoint() != -1); });
    }
    const struct {
        int id;
        Vector3 delta;
    } nudges[] = {{ID_NUDGE_LEFT, {0.001f, 0, 0}},  {ID_NUDGE_RIGHT, {-0.001f, 0, 0}},
                  {ID_NUDGE_UP, {0, 0.001f, 0}},    {ID_NUDGE_DOWN, {0, -0.001f, 0}},
                  {ID_NUDGE_FRONT, {0, 0, 0.001f}}, {ID_NUDGE_BACK, {0, 0, -0.001f}}};
    for (const auto& n : nudges) {
        const Vector3 delta = n.delta;
        c.On(n.id, [&app, delta] { Nudge(app, delta); });
        c.OnUpdate(n.id, [](CommandState& s) { s.Enable(NudgeTarget() >= 0); });
    }
    // A face or cylinder still being defined is ended and then deleted if the page allows it, so
    // Escape discards the unfinished group. The final EndDefineModes ends a rudder or view
    // definition as well.
    c.On(ID_ESCAPE, [] {
        if (PageCmds().Defining(ModelPage::Face)) {
            PageCmds().EndDefinition(ModelPage::Face);
            if (PageCmds().Can(PageAction::DeleteFace)) PageCmds().Run(PageAction::DeleteFace);
        }
        if (PageCmds().Defining(ModelPage::Cylinder)) {
            PageCmds().EndDefinition(ModelPage::Cylinder);
            if (PageCmds().Can(PageAction::DeleteCylinder)) PageCmds().Run(PageAction::DeleteCylinder);
        }
        EndDefineModes();
    });
}
} // namespace editor_commands
