#include "editor/EditorCommands.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "editor/AppViews.h"
#include "editor/CommandIds.h"
#include "editor/CommandResources.h"
#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/PageCommands.h"
#include "editor/ToolDialogs.h"
#include "editor/View3D.h"
#include "editor/View3DWindow.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/FaceOps.h"
#include "modeldata/MirrorTools.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ObjectOps.h"
#include "modeldata/PointOps.h"
#include "modeldata/RotorOps.h"
#include "modeldata/Views.h"
#include "modeldata/WheelCylinderOps.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/Resources.h"

using platform::CommandState;
using namespace ModelBox;

namespace {

// Keeps the wait cursor for a scope.
struct WaitCursor {
    explicit WaitCursor(CEditorApp& app) : app_(app) { app_.WaitCursor(true); }
    ~WaitCursor() { app_.WaitCursor(false); }
    CEditorApp& app_;
};

void Render(CEditorApp& app) {
    if (app.m_pView3D) app.m_pView3D->RenderScene();
}

void RedrawAll(CEditorApp& app) {
    Render(app);
    Views().RedrawAll();
}

bool PageActive(ModelPage page) {
    return Pages().ActivePage() == page;
}

int SelectedElement(ModelPage page) {
    return Pages().SelectedRow(page);
}

bool ValidGroup(int g, int type1, int type2 = -1) {
    if (g < 0 || g >= model.groupCount) return false;
    const int t = model.groups[g].GroupType;
    return t == type1 || t == type2;
}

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
    return r >= 0 && r < MODEL_ROTORS && IsRotorUsed(model, r) ? r : -1;
}
int ObjectRow() {
    const int o = SelectedElement(ModelPage::Object);
    return IsValidObject(model, o) ? o : -1;
}

bool HasContent(CEditorApp& app) {
    return model.pointCount > 0 || !app.data.bitmapName.empty();
}

// A view toggle: flip the bit, rebuild where the switch changes the scene, repaint, modified.
void ToggleView(CEditorApp& app, int bit, bool rebuild) {
    WaitCursor wait(app);
    app.ViewFlags() ^= bit;
    if (rebuild) app.RefreshModel3D();
    RedrawAll(app);
    app.modified = 1;
}

void BindToggle(CEditorApp& app, int id, int bit, bool rebuild) {
    app.commands.On(id, [&app, bit, rebuild] { ToggleView(app, bit, rebuild); });
    app.commands.OnUpdate(id, [&app, bit](CommandState& s) { s.SetCheck((app.ViewFlags() & bit) != 0); });
}

// The mirror looks views up by their German default names; the views carry the names of the
// language they were made in.
ViewCodeByName ViewNames() {
    return [](const std::string& name) {
        for (int id : {61448, 61449})
            if (name == CommandBuiltInString(id)) {
                const int code = Views().ViewCodeByName(platform::AppResources().String(id));
                if (code != 0) return code;
            }
        return Views().ViewCodeByName(name);
    };
}

// A one-point model into which the file is imported as an object. Opened as a model (a recent
// ".mod"), the points, axes and guide plane go off and nothing counts as changed; imported from the
// menu, the view stays as the user set it and the import is unsaved work like any other.
void OpenModelFile(CEditorApp& app, const std::string& path, bool asModel) {
    ModelPoint& p = model.points[0];
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.reference = REF_NONE;
    p.marker = p.pickIndex = -1;
    model.pointCount = 1;
    SetSelectedPoint(0);
    app.m_bPointSelected = 1;
    const int viewFlags = app.ViewFlags();
    const int modified = app.modified;
    if (asModel) app.ViewFlags() = 0;
    const ImportResult r = ImportObject(app, path, 0);
    if (r.addToRecent) AddToRecentFiles(app, path);
    if (!r.ok || model.objectCount == 0) {
        model.pointCount = 0;
        SetSelectedPoint(-1);
        app.m_bPointSelected = 0;
        app.ViewFlags() = viewFlags;
        app.modified = modified;
        app.UpdateAllPages();
    } else {
        app.UpdateAllPages();
        PageCmds().Activate(ModelPage::Object);
    }
    if (asModel) app.modified = 0;
    app.RefreshModel3D();
    Render(app);
}

void ImportModCommand(CEditorApp& app) {
    EndDefineModes();
    platform::FileDialogRequest req;
    req.filter = ViewText(61463, "Modelldarstellung (*.mod)|*.mod||");
    req.defaultExt = "mod";
    auto chosen = platform::AppFileDialogs().Run(req);
    if (!chosen) return;
    OpenModelFile(app, chosen->path, false);
}

bool ChooseModelTypeForExport(CEditorApp& app) {
    const int current = model.modelType == 1 ? 1 : 0;
    int type = -1;
    if (ExportModelTypeQuestion()) {
        type = ExportModelTypeQuestion()(current);
    } else {
        CSelectModelType dlg(app.m_pMainWnd.get());
        dlg.Preselect(current);
        if (dlg.exec() == QDialog::Accepted) type = dlg.m_nType;
    }
    if (type != 0 && type != 1) return false;
    if (type != model.modelType) {
        model.modelType = type;
        app.modified = 1;
    }
    return true;
}

void ExportModCommand(CEditorApp& app) {
    EndDefineModes();
    if (!app.CheckModelForExport()) return;
    if (!app.ConfirmUnusedForExport()) return;
    // Without a multi-view bitmap nothing has asked for the model's type; the export folder and the
    // file's HELI/FLUGZEUG line follow it, so a model built from scratch is asked here.
    if (app.data.bitmapName.empty() && !ChooseModelTypeForExport(app)) return;
    platform::FileDialogRequest req;
    req.save = true;
    req.title = ViewText(61464, "Objekt bzw. Modelldarstellung speichern");
    req.filter = ViewText(61463, "Modelldarstellung (*.mod)|*.mod||");
    req.defaultExt = "mod";
    req.fileName = app.projectPath.empty() ? std::string() : ReplaceExtension(app.projectPath, ".mod");
    req.initialFolder = model.modelType == 1 ? "Flugzeug\\" : "Heli\\";
    auto chosen = platform::AppFileDialogs().Run(req);
    if (!chosen) return;
    WaitCursor wait(app);
    AddToRecentFiles(app, chosen->path);
    app.ExportMod(chosen->path);
}

// Face and cylinder definitions need the point markers to click on.
void ShowPointsForDefinition(CEditorApp& app) {
    if (!(app.ViewFlags() & VF_POINTS)) {
        app.ViewFlags() |= VF_POINTS;
        RedrawAll(app);
    }
}

void BindPageCommand(CEditorApp& app, int id, PageAction action, std::function<bool()> rule = {},
                     bool endModes = true) {
    app.commands.On(id, [action, endModes] {
        if (endModes) EndDefineModes();
        if (PageCmds().Can(action)) PageCmds().Run(action);
    });
    app.commands.OnUpdate(
        id, [action, rule](CommandState& s) { s.Enable(PageCmds().Can(action) && (!rule || rule())); });
}

} // namespace

std::function<int(int)>& ExportModelTypeQuestion() {
    static std::function<int(int)> question;
    return question;
}

// ---- selection ----

int SelectedPoint() {
    int p = theApp ? theApp->m_Views.selectedPoint : -1;
    if ((p < 0 || p >= model.pointCount) && theView3D) p = theView3D->selectedPoint;
    if (p >= 0 && p < model.pointCount) return p;
    // A point chosen on the point page's list counts as selected too.
    const int shown = Pages().PointPagePoint();
    if (theApp && theApp->m_bPointSelected && shown >= 0 && shown < model.pointCount) return shown;
    return p;
}

void SetSelectedPoint(int point) {
    if (theApp) theApp->m_Views.selectedPoint = point;
    if (theView3D) theView3D->selectedPoint = point;
}

bool PointIsSelected() {
    const int p = SelectedPoint();
    return p >= 0 && p < model.pointCount;
}

void EndDefineModes() {
    for (ModelPage page : {ModelPage::Face, ModelPage::Rudder, ModelPage::Cylinder})
        if (PageCmds().Defining(page)) PageCmds().EndDefinition(page);
}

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

void DeleteSelection(CEditorApp& app) {
    EndDefineModes();
    switch (CurrentSelection()) {
    case SelectionSource::Isoline:
        Views().DeleteSelectedIsoline();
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
    int p = PointIsSelected() ? SelectedPoint() : -1;
    if (PageActive(ModelPage::Wheel) && WheelRowGroup() >= 0) p = WheelCentreOf(model, WheelRowGroup());
    if (PageActive(ModelPage::Rotor) && RotorRow() >= 0) p = model.rotors[RotorRow()].centre;
    if (PageActive(ModelPage::Object) && ObjectRow() >= 0) p = model.objects[ObjectRow()].reference;
    return p >= 0 && p < model.pointCount ? p : -1;
}

std::vector<int> MovePointInScene(CEditorApp& app, int point, const Vector3& delta, int partner) {
    if (point < 0 || point >= model.pointCount) return {};
    const ModelPoint& p = model.points[point];
    if (partner == -2) partner = FindMirrorPoint(model, Vector3{p.x, p.y, p.z});
    // Running previews first go back to rest: the moved frames take their places from there.
    Pages().ResetAnimations(model);
    OrientRotorFrames(model);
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
    app.undo.PushMerged(FormatId(61442, {p}));
    app.modified = 1;
    return true;
}

// ---- new origin, edge rounding ----

void SetSelectedPointAsOrigin(CEditorApp& app) {
    if (!PointIsSelected()) return;
    const int sp = SelectedPoint();
    const ModelPoint& s = model.points[sp];
    const Vector3 o{s.x, s.y, s.z};
    for (int i = 0; i < model.pointCount; ++i) {
        model.points[i].x -= o.x;
        model.points[i].y -= o.y;
        model.points[i].z -= o.z;
    }
    Views().MoveOrigins(o);
    Views().RedrawAll();
    app.RefreshModel3D();
    Render(app);
    PageCmds().UpdateList(ModelPage::Point);
    PageCmds().Select(ModelPage::Point, sp);
    app.modified = 1;
    app.undo.PushId(61473);
}

void SetSelectedFaceEdges(CEditorApp& app, bool rounded) {
    EndDefineModes();
    const int g = FaceRowGroup();
    if (g < 0 || !IsThinFace(model, g)) return;
    const int result = rounded ? SetFaceEdgesRounded(model, g) : SetFaceEdgesSharp(model, g);
    if (result == -1) {
        ReportRoundingTableFull();
        return;
    }
    modelSnapshot.pointCount = -1;
    app.RefreshModel3D();
    Render(app);
    app.modified = 1;
    app.undo.Push(FormatId(rounded ? 61453 : 61454, {FaceRowOfGroup(model, g)}));
}

// ---- recent files ----

std::vector<std::string> RecentFileDisplayNames(CEditorApp& app) {
    auto& list = app.recentFiles;
    for (std::size_t i = 0; i < list.size() && i < 6;) {
        if (!platform::FileExists(list[i]))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    for (const std::string& entry : list) {
        std::string name = entry;
        const std::filesystem::path resolved = platform::ResolvePath(entry);
        if (resolved.is_absolute()) {
            const std::filesystem::path rel = resolved.lexically_relative(here);
            if (!rel.empty() && *rel.begin() != "..") name = platform::ToWindowsSeparators(rel.string());
        }
        if (name.size() > 60) name = "..." + name.substr(name.size() - 57);
        names.push_back(name);
    }
    return names;
}

void AddToRecentFiles(CEditorApp& app, const std::string& path) {
    auto& list = app.recentFiles;
    for (auto it = list.begin(); it != list.end();) {
        if (platform::ResolvePath(*it) == platform::ResolvePath(path))
            it = list.erase(it);
        else
            ++it;
    }
    list.insert(list.begin(), path);
    if (list.size() > 6) list.resize(6);
}

static std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void OpenRecentFile(CEditorApp& app, int entry) {
    EndDefineModes();
    if (entry < 0 || entry >= static_cast<int>(app.recentFiles.size())) return;
    const std::string path = app.recentFiles[static_cast<std::size_t>(entry)];
    // The save question comes first: a model with unsaved changes is never replaced unasked,
    // with or without a multi-view bitmap.
    if (HasContent(app) && !app.CloseProject()) return;
    if (HasContent(app)) return;
    const std::string upper = Upper(path);
    const std::size_t mop = upper.find(".MOP"), mod = upper.find(".MOD");
    if (mop != std::string::npos && mop > 0) {
        app.OpenProjectFile(path);
    } else if (mod != std::string::npos && mod > 0) {
        OpenModelFile(app, path, true);
    }
}

// ---- texture, help ----

std::string& ClickedTexturePath() {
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
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return {};
    return file.string();
}

void EditClickedTexture(CEditorApp& app) {
    const std::string& path = ClickedTexturePath();
    if (path.empty()) return;
    const std::string file = TextureFileToOpen(path);
    if (file.empty()) {
        app.Message(62101, FormatId(62101, {path}), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    platform::OpenDocument(file); // a failure shows nothing, as the shell's did
}

// ---- path functions ----

std::string GetDirOfPath(const std::string& path) {
    const platform::SplitPathParts p = platform::SplitPath(path);
    return p.drive + p.dir;
}

std::string GetFileNameOfPath(const std::string& path) {
    const platform::SplitPathParts p = platform::SplitPath(path);
    return p.fname + p.ext;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    return platform::SplitPath(path).fname + extension;
}

// ---- texts ----

std::string FormatText(const std::string& pattern, const std::vector<TextArg>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < pattern.size() && std::strchr("-+ #0", pattern[j]))
            ++j;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
            ++j;
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
                ++j;
        }
        if (j >= pattern.size() || next >= args.size() || j - i > 12) {
            out += pattern[i];
            continue;
        }
        const char conv = pattern[j];
        const TextArg& a = args[next];
        const std::string spec = pattern.substr(i, j - i);
        char buf[128];
        bool done = false;
        if ((conv == 'd' || conv == 'i') && a.kind == TextArg::Int) {
            std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), a.i);
            done = true;
        } else if ((conv == 'f' || conv == 'g' || conv == 'e') && a.kind == TextArg::Double) {
            std::snprintf(buf, sizeof buf, (spec + conv).c_str(), a.d);
            done = true;
        } else if (conv == 's' && a.kind == TextArg::String) {
            out += a.s;
            ++next;
            i = j;
            continue;
        }
        if (!done) {
            // The conversion stays as it stands and its argument is used up, so the others keep theirs.
            out += pattern.substr(i, j - i + 1);
            ++next;
            i = j;
            continue;
        }
        out += buf;
        ++next;
        i = j;
    }
    return out;
}

std::string FormatId(int stringId, const std::vector<TextArg>& args) {
    return FormatText(platform::AppResources().FormatString(stringId), args);
}

namespace {
// The key a command's item names after the tab in the main menu of the language in force.
std::string MenuShortcut(int command) {
    std::function<std::string(const std::vector<platform::MenuItem>&)> find =
        [&](const std::vector<platform::MenuItem>& items) -> std::string {
        for (const platform::MenuItem& i : items) {
            if (i.kind == platform::MenuItem::Kind::Command && i.id == command) {
                const std::size_t tab = i.text.find('\t');
                return tab == std::string::npos ? std::string() : i.text.substr(tab + 1);
            }
            if (std::string found = find(i.items); !found.empty()) return found;
        }
        return {};
    };
    return find(platform::AppResources().Menu(128).items);
}
} // namespace

// ---- binding ----

namespace {
// Datei: project open/save, import/export and the recent files.
void BindFileCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    auto hasContent = [&app](CommandState& s) { s.Enable(HasContent(app)); };
    c.OnUpdate(ID_PROJECT_SAVE, [&app](CommandState& s) { s.Enable(!app.projectPath.empty()); });
    c.OnUpdate(ID_PROJECT_SAVE_AS, hasContent);
    c.OnUpdate(ID_PROJECT_CLOSE, hasContent);
    c.On(ID_PROJECT_OPEN, [&app] {
        EndDefineModes();
        if (app.SaveModified() == IDCANCEL) return;
        platform::FileDialogRequest req;
        req.title = ViewText(61418, "Konstruktionsprojekt öffnen");
        req.filter = app.LoadString(IDS_PROJECT_FILTER);
        req.defaultExt = "mop";
        req.initialFolder = ".";
        if (auto chosen = platform::AppFileDialogs().Run(req)) app.OpenProjectFile(chosen->path);
    });
    c.On(ID_PROJECT_SAVE_AS, [&app] {
        EndDefineModes();
        if (app.RunSaveAs()) AddToRecentFiles(app, app.projectPath);
    });
    c.On(ID_IMPORT_MOD, [&app] { ImportModCommand(app); });
    c.OnUpdate(ID_IMPORT_MOD, [](CommandState& s) { s.Enable(model.pointCount == 0); });
    c.On(ID_EXPORT_MOD, [&app] { ExportModCommand(app); });
    c.OnUpdate(ID_EXPORT_MOD, [](CommandState& s) { s.Enable(model.pointCount > 0); });
    c.OnRange(ID_RECENT_FIRST, ID_RECENT_LAST, [&app](int id) { OpenRecentFile(app, id - ID_RECENT_FIRST); });
    c.OnUpdateRange(ID_RECENT_FIRST, ID_RECENT_LAST, [&app](CommandState& s) {
        const int entry = s.id - ID_RECENT_FIRST;
        s.Enable(entry < static_cast<int>(app.recentFiles.size()) &&
                 platform::FileExists(app.recentFiles[static_cast<std::size_t>(entry)]));
    });
}

// Bearbeiten: undo/redo and what acts on the current selection.
void BindUndoAndSelectionCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    c.On(ID_UNDO, [&app] {
        EndDefineModes();
        app.undo.Undo();
    });
    c.OnUpdate(ID_UNDO, [&app](CommandState& s) {
        s.Enable(app.undo.CanUndo());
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
        s.SetText(platform::AppResources().String(DeleteCaptionId(source)));
        s.Enable(source != SelectionSource::None && DeleteAvailable(source));
    });
    c.On(ID_MIRROR_DUPLICATE, [&app] { MirrorDuplicateSelection(app); });
    c.OnUpdate(ID_MIRROR_DUPLICATE, [](CommandState& s) {
        bool enabled = false;
        s.SetText(platform::AppResources().String(MirrorDuplicateCaptionId(enabled)));
        s.Enable(enabled);
    });
    c.On(ID_EDIT_TEXTURE, [&app] { EditClickedTexture(app); });
    c.OnUpdate(ID_EDIT_TEXTURE, [](CommandState& s) {
        const std::string& path = ClickedTexturePath();
        if (path.empty()) {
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
    auto pointSelected = [](CommandState& s) { s.Enable(PointIsSelected()); };
    BindPageCommand(app, ID_INSERT_POINT, PageAction::InsertPoint);
    BindPageCommand(app, ID_DUPLICATE_POINT, PageAction::DuplicatePoint, [] { return PointIsSelected(); });
    BindPageCommand(app, ID_MIRROR_DUPLICATE_POINT, PageAction::MirrorDuplicatePoint,
                    [] { return PointIsSelected(); });
    c.On(ID_SET_ORIGIN, [&app] { SetSelectedPointAsOrigin(app); });
    c.OnUpdate(ID_SET_ORIGIN, pointSelected);
    c.On(ID_MIRROR_MOVE, [&app] {
        EndDefineModes();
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
        if (!PageCmds().Can(PageAction::StartFace)) return;
        ShowPointsForDefinition(app);
        PageCmds().Run(PageAction::StartFace);
    });
    c.OnUpdate(ID_NEW_FACE, [](CommandState& s) {
        s.Enable(PageCmds().Can(PageAction::StartFace) && CanAddGroup(model));
    });
    BindPageCommand(app, ID_BACK_FACE, PageAction::InsertBackFace, [] {
        const int g = FaceRowGroup();
        return PageActive(ModelPage::Face) && g >= 0 && CanAddGroup(model) &&
               model.groups[g].GroupType == GROUP_FACE;
    });
    BindPageCommand(app, ID_REVERSE_FACE, PageAction::ReverseFace,
                    [] { return PageActive(ModelPage::Face) && FaceRowGroup() >= 0; });
    BindPageCommand(app, ID_SHIFT_CORNERS, PageAction::ShiftCorners);
    c.On(ID_EDGES_SHARP, [&app] { SetSelectedFaceEdges(app, false); });
    c.On(ID_EDGES_ROUNDED, [&app] { SetSelectedFaceEdges(app, true); });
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
    for (const auto& ins : inserts) {
        const PageAction action = ins.action;
        const ModelPage page = ins.page;
        c.On(ins.id, [action, page] {
            if (!PageCmds().Can(action)) return;
            PageCmds().Run(action);
            PageCmds().Activate(page);
        });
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

// Extras: whole-model operations.
void BindToolCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    c.On(ID_COMPLETE_MIRROR, [&app] {
        EndDefineModes();
        WaitCursor wait(app);
        CompleteMirror(app, ViewNames());
        app.UpdateAllPages();
        Render(app);
    });
    c.OnUpdate(ID_COMPLETE_MIRROR, [](CommandState& s) { s.Enable(model.groupCount > 0); });
    c.On(ID_DIHEDRAL, [&app] { RunDihedralCommand(app); });
    c.OnUpdate(ID_DIHEDRAL, [](CommandState& s) { s.Enable(model.pointCount > 0); });
    c.On(ID_DELETE_UNUSED_COLOURS, [&app] {
        EndDefineModes();
        WaitCursor wait(app);
        if (DeleteUnusedColours(app) > 0) {
            app.UpdateAllPages();
            Render(app);
        }
    });
    c.OnUpdate(ID_DELETE_UNUSED_COLOURS, [](CommandState& s) { s.Enable(model.colourCount > 2); });
    c.On(ID_DELETE_UNUSED_POINTS, [&app] {
        EndDefineModes();
        WaitCursor wait(app);
        if (DeleteUnusedPoints(app) > 0) {
            if (SelectedPoint() >= model.pointCount) SetSelectedPoint(-1);
            app.UpdateAllPages();
            RedrawAll(app);
        }
    });
    c.OnUpdate(ID_DELETE_UNUSED_POINTS, [](CommandState& s) { s.Enable(model.pointCount > 0); });
    c.On(ID_OPTIMIZE, [&app] { RunOptimizeCommand(app); });
    c.OnUpdate(ID_OPTIMIZE, [](CommandState& s) { s.Enable(model.groupCount > 0); });
}

// Ansicht: view flags, status bar and toolbar.
void BindViewCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    BindToggle(app, ID_VIEW_AXES, VF_AXES, false);
    BindToggle(app, ID_VIEW_ISOLINES, VIEWS_ISOLINES, false);
    BindToggle(app, ID_VIEW_ISOPOINTS, VIEWS_ISOPOINTS, false);
    BindToggle(app, ID_VIEW_DIMENSION, VIEWS_DIMENSION, false);
    BindToggle(app, ID_VIEW_GUIDE_PLANE, VF_GUIDE_PLANE, true);
    BindToggle(app, ID_VIEW_POINTS, VF_POINTS, true);
    BindToggle(app, ID_VIEW_FACE_EDGES, VF_FACE_EDGES, true);
    BindToggle(app, ID_VIEW_NO_TEXTURE, VF_NO_TEXTURE, true);
    BindToggle(app, ID_VIEW_ALT_COLOURS, VF_ALT_COLOURS, true);
    c.On(ID_VIEW_TIP_INFO, [&app] {
        app.ViewFlags() ^= VF_HOVER_INFO;
        app.modified = 1;
    });
    c.OnUpdate(ID_VIEW_TIP_INFO,
               [&app](CommandState& s) { s.SetCheck((app.ViewFlags() & VF_HOVER_INFO) != 0); });
    c.On(ID_VIEW_OPTIMIZED, [&app] {
        if (!(app.ViewFlags() & VF_OPTIMISED)) app.ViewFlags() |= VF_POINTS;
        app.ViewFlags() ^= VF_OPTIMISED;
        modelSnapshot.pointCount = -1;
        app.RefreshModel3D();
        RedrawAll(app);
        app.modified = 1;
    });
    c.OnUpdate(ID_VIEW_OPTIMIZED,
               [&app](CommandState& s) { s.SetCheck((app.ViewFlags() & VF_OPTIMISED) != 0); });
    c.On(ID_HOLD_GUIDE_PLANE, [&app] {
        if (!(app.ViewFlags() & VF_GUIDE_PLANE)) return;
        app.ViewFlags() ^= VF_PLANE_HELD;
        if (!(app.ViewFlags() & VF_PLANE_HELD)) RedrawAll(app);
    });
    c.On(ID_VIEW_STATUS_BAR, [&app] {
        if (app.m_pMainWnd)
            app.m_pMainWnd->statusBar()->setVisible(!app.m_pMainWnd->statusBar()->isVisible());
    });
    c.OnUpdate(ID_VIEW_STATUS_BAR, [&app](CommandState& s) {
        s.SetCheck(app.m_pMainWnd && app.m_pMainWnd->statusBar()->isVisible());
    });
    // The toolbar is never created: its item stays, unchecked, with nothing to show.
    c.On(ID_VIEW_TOOLBAR, [] {});
    c.OnUpdate(ID_VIEW_TOOLBAR, [](CommandState& s) { s.SetCheck(false); });
}

// The 3D view's presets (its context menu).
void BindViewPresets(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    const struct {
        int id;
        Vector3 a, b, c;
    } presets[] = {{ID_VIEW_SIDE, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                   {ID_VIEW_TOP, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                   {ID_VIEW_FRONT, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const auto& p : presets) {
        const Vector3 a = p.a, b = p.b, d = p.c;
        c.On(p.id, [&app, a, b, d] {
            if (app.m_pView3D) app.m_pView3D->SetViewBasis(a, b, d);
        });
    }
}

// ?: help and about.
void BindHelpCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    c.On(ID_HELP, [&app] {
        // One page in both languages, whatever the current one.
        const char* page = "help.de\\index.htm";
        const std::filesystem::path file = platform::ResolvePath(page);
        if (platform::OpenDocument(file.string())) return;
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(file, ec);
        const std::string where = ec ? file.string() : full.lexically_normal().string();
        app.Message(mtext::HelpNotOpened,
                    FormatModelText(mtext::HelpNotOpened,
                                    "Es wurde kein Programm gefunden, das die Anleitung öffnet.\r\nSie "
                                    "können sie selbst in einem Web-Browser öffnen:\r\n%s",
                                    where.c_str()),
                    ModelBox::MB_ICONINFORMATION);
    });
    c.On(ID_APP_ABOUT, [&app] {
        EndDefineModes();
        QMessageBox::about(app.m_pMainWnd.get(),
                           QString::fromStdString(platform::AppResources().DialogText(100, 0)),
                           QString::fromStdString(platform::AppResources().DialogText(100, 1) + "\n" +
                                                  platform::AppResources().DialogText(100, 2)));
    });
}
} // namespace

void BindEditorCommands(CEditorApp& app) {
    InstallAppViews();
    BindFileCommands(app);
    BindUndoAndSelectionCommands(app);
    BindPointCommands(app);
    BindFaceAndCylinderCommands(app);
    BindInsertNudgeAndEscapeCommands(app);
    BindToolCommands(app);
    BindViewCommands(app);
    BindViewPresets(app);
    BindHelpCommands(app);
}

void HookRecentFileMenu(CEditorApp& app, QMenuBar* bar) {
    if (!bar || bar->actions().isEmpty()) return;
    QMenu* file = bar->actions().first()->menu();
    if (!file) return;
    QMenu* recent = nullptr;
    for (QAction* a : file->actions())
        if (a->menu()) recent = a->menu();
    if (!recent) return;
    QAction* recentItem = recent->menuAction();
    auto refresh = [&app, recent, recentItem] {
        const std::vector<std::string> names = RecentFileDisplayNames(app);
        recentItem->setEnabled(!names.empty());
        if (names.empty()) return;
        recent->clear();
        for (std::size_t i = 0; i < names.size() && i < 6; ++i) {
            const int id = ID_RECENT_FIRST + static_cast<int>(i);
            QAction* a = app.commands.CreateAction(
                id, QString::fromStdString("&" + std::to_string(i + 1) + " " + names[i]), recent);
            a->setEnabled(app.commands.Query(id).enabled);
            recent->addAction(a);
        }
    };
    QObject::connect(file, &QMenu::aboutToShow, recent, refresh);
    refresh();
}
