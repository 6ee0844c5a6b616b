/*
 * Runs the photogrammetry side of the editor on the shared PhotoState from Photo(): opening the
 * multi-view bitmap in its single bitmap window, defining views on it, inserting isolines and
 * isopoints, renaming further views, and placing the view windows. Opening a bitmap passes through
 * OpenMultiViewBitmap's dialog loop into OpenMultiViewBitmapFile, which changes the project's
 * bitmap name first and puts it back on every failure. OnDefineView adds a view record and enters
 * MODE_DEFINE_VIEW at phase 1; once the phase reaches 3, PhotoIdle turns the record into a view
 * window, while EndViewDefinition deletes it instead. RegisterPhotoCommands binds the commands
 * only where the command set has no handler, and InstallPhotoHooks connects the views collection's
 * callbacks to these windows.
 */
#include "editor/Photogrammetry.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/MainFrame.h"
#include "editor/PageCommands.h"
#include "editor/PhotoScene.h"
#include "editor/PhotoState.h"
#include "editor/ProjectWindows.h"
#include "editor/Scene3D.h"
#include "editor/TextureWnd.h"
#include "editor/ToolDialogs.h"
#include "editor/View3D.h"
#include "editor/ViewWnd.h"
#include "modeldata/Views.h"
#include "platform/base/Paths.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/Resources.h"

namespace {

// Drive and directory after separators are made Windows-style; OpenMultiViewBitmapFile compares
// two of these as plain strings.
std::string FolderOf(const std::string& path) {
    const platform::SplitPathParts parts = platform::SplitPath(platform::ToWindowsSeparators(path));
    return parts.drive + parts.dir;
}

// Name and extension only; this is what a project stores as its bitmap name.
std::string FileNameOf(const std::string& path) {
    const platform::SplitPathParts parts = platform::SplitPath(platform::ToWindowsSeparators(path));
    return parts.fname + parts.ext;
}

// Null without a main window; callers then skip everything that needs a sub-window.
QMdiArea* Mdi(CEditorApp& app) {
    return app.m_pMainWnd ? app.m_pMainWnd->MdiArea() : nullptr;
}

// One define command: its command id, the view code it creates and its menu label.
struct DefineCommand {
    int id, code;
    const char* text;
};
// Drives the command binding, the fallback context menu and the fallback main menu, so an entry
// added here shows up in all three.
constexpr DefineCommand kDefine[] = {
    {ID_DEFINE_LEFT, VIEW_LEFT, "Seitenansicht links"},
    {ID_DEFINE_RIGHT, VIEW_RIGHT, "Seitenansicht rechts"},
    {ID_DEFINE_TOP, VIEW_TOP, "Draufsicht"},
    {ID_DEFINE_BOTTOM, VIEW_BOTTOM, "Druntersicht"},
    {ID_DEFINE_FRONT, VIEW_FRONT, "Frontansicht"},
    {ID_DEFINE_BACK, VIEW_BACK, "Rückansicht"},
    {ID_DEFINE_FURTHER_SIDE, VIEW_FURTHER_SIDE, "weitere Seitenansicht"},
    {ID_DEFINE_FURTHER_TOP, VIEW_FURTHER_TOP, "weitere Drauf-/Druntersicht"},
    {ID_DEFINE_FURTHER_FRONT, VIEW_FURTHER_FRONT, "weitere Front-/Rückansicht"},
};

// Dialog 138: the choice counts whatever closes it; no choice (-1) counts as an aeroplane.
int AskModelType(QWidget* parent) {
    CSelectModelType dlg(parent);
    dlg.exec();
    return dlg.m_nType != 0 ? 1 : 0;
}

} // namespace

// A function-local static holds one object for the program's run; while it is empty,
// OpenMultiViewBitmapFile asks with the dialog instead.
std::function<int()>& PhotoModelTypeQuestion() {
    static std::function<int()> question;
    return question;
}

// There is at most one bitmap window: a second call returns the one in PhotoState without loading
// again. Without an MDI area the window is created but gets no sub-window, so the placing and
// titling below are skipped.
CTextureWnd* OpenTextureWindow(CEditorApp& app) {
    PhotoState& ps = Photo();
    if (ps.textureWnd) return ps.textureWnd;
    auto* w = new CTextureWnd(app);
    ps.textureWnd = w;
    if (QMdiArea* mdi = Mdi(app)) {
        QMdiSubWindow* sub = mdi->addSubWindow(w);
        w->AttachSubWindow(sub);
        sub->move(5, 5);
        sub->show();
        TrackNormalGeometry(sub);
    }
    w->LoadBitmap();
    // A new window does not cover the others where there is room (a project's stored place wins).
    if (QMdiSubWindow* sub = w->SubWindow()) sub->move(LeastCoveringPlace(sub, sub->pos()));
    if (w->SubWindow()) w->SubWindow()->setWindowTitle(QString::fromStdString(w->Title()));
    return w;
}

// With a project, the bitmap must lie in the project's folder and only its file name is stored;
// without one the full path is stored. The name is set before loading and restored on each failure
// path, so a failed open leaves the previous bitmap name in place.
bool OpenMultiViewBitmapFile(CEditorApp& app, const std::string& chosen) {
    const std::string previous = app.data.bitmapName;
    if (!app.projectPath.empty()) {
        const std::string folder = FolderOf(chosen), project = FolderOf(app.projectPath);
        if (folder != project) {
            app.Message(61415,
                        ViewText(61415, "Die Mehrseitenansicht muß sich im gleichen\r\nVerzeichnis wie das "
                                        "Konstruktionsprojekt befinden."),
                        0x10);
            return false;
        }
        app.data.bitmapName = FileNameOf(chosen);
    } else {
        app.data.bitmapName = chosen;
    }
    // A bitmap that cannot be read changes nothing (its message has been shown).
    PhotoState& ps = Photo();
    if (ps.textureWnd) {
        // An existing window reloads in place; it is not asked for a model type again.
        if (!ps.textureWnd->ReloadBitmap(true)) {
            app.data.bitmapName = previous;
            return false;
        }
    } else {
        CTextureWnd* w = OpenTextureWindow(app);
        // Success of a first load is judged by the shared bitmap, not by a return value.
        if (ps.bitmap.isNull()) {
            w->CloseBitmap();
            app.data.bitmapName = previous;
            return false;
        }
        // The model type is asked only when this call opened the bitmap window; a test's
        // replacement function takes precedence over the dialog.
        model.modelType =
            PhotoModelTypeQuestion() ? PhotoModelTypeQuestion()() : AskModelType(app.m_pMainWnd.get());
    }
    app.modified = 1;
    app.undo.PushId(61414);
    app.UpdateAllPages();
    return true;
}

// Ends running define modes before the dialog opens.
void OpenMultiViewBitmap(CEditorApp& app) {
    app.EndDefineModes();
    platform::FileDialogRequest req;
    req.title = ViewText(61414, "Mehrseitenansicht öffnen");
    req.filter = "Bitmap (*.bmp)|*.bmp||";
    // Without a bitmap name the dialog starts on the pattern "*.bmp"; otherwise it starts on the
    // current file's name.
    req.fileName = app.data.bitmapName.empty() ? "*.bmp" : FileNameOf(app.data.bitmapName);
    req.initialFolder = app.projectPath.empty() ? "." : FolderOf(app.projectPath);
    req.defaultExt = req.fileName;
    // Repeats the dialog only while a project exists and the chosen file was refused (for instance
    // one outside the project's folder); a cancel, a success or any failure without a project ends
    // the loop.
    for (;;) {
        auto chosen = platform::AppFileDialogs().Run(req);
        if (!chosen) return;
        if (OpenMultiViewBitmapFile(app, chosen->path)) return;
        if (app.projectPath.empty()) return;
    }
}

// Left and right exclude each other, as do top and bottom; front or back needs no front or back
// yet and at least one side or top view; further views need a base view of their kind. Example:
// with only VIEW_LEFT defined, right is disabled while front and further side are enabled. Without
// a bitmap window everything is disabled.
bool CanDefineView(CEditorApp& app, int id) {
    if (!Photo().textureWnd) return false;
    CViews& v = app.m_Views;
    auto has = [&](int code) { return v.FindView(code) != nullptr; };
    switch (id) {
    case ID_DEFINE_LEFT:
    case ID_DEFINE_RIGHT:
        return !has(VIEW_LEFT) && !has(VIEW_RIGHT);
    case ID_DEFINE_TOP:
    case ID_DEFINE_BOTTOM:
        return !has(VIEW_TOP) && !has(VIEW_BOTTOM);
    case ID_DEFINE_FRONT:
    case ID_DEFINE_BACK:
        return !has(VIEW_FRONT) && !has(VIEW_BACK) &&
               (has(VIEW_LEFT) || has(VIEW_RIGHT) || has(VIEW_TOP) || has(VIEW_BOTTOM));
    case ID_DEFINE_FURTHER_SIDE:
        return has(VIEW_LEFT) || has(VIEW_RIGHT);
    case ID_DEFINE_FURTHER_TOP:
        return has(VIEW_TOP) || has(VIEW_BOTTOM);
    case ID_DEFINE_FURTHER_FRONT:
        return has(VIEW_FRONT) || has(VIEW_BACK);
    default:
        return false;
    }
}

void OnDefineView(CEditorApp& app, int code) {
    // For model type 1 a bottom view is refused here with a message and no mode change.
    if (code == VIEW_BOTTOM && model.modelType == 1) {
        app.Message(61416,
                    ViewText(61416, "Legen Sie dann die Druntersicht als weitere Drauf-/Druntersicht an."),
                    0x10);
        return;
    }
    app.EndDefineModes();
    PhotoState& ps = Photo();
    // AddView can give null, in which case no define mode is entered below.
    ps.newView = app.m_Views.AddView(code);
    if (ps.textureWnd && ps.textureWnd->SubWindow()) {
        // Shown and made the active child now, not by the band's press: while another child is
        // maximised the MDI area maximises the one it activates, and the band must be drawn in the
        // geometry the bitmap window keeps until its release.
        QMdiSubWindow* sub = ps.textureWnd->SubWindow();
        sub->showNormal();
        sub->raise();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    }
    if (ps.newView) {
        // Phase 1 starts the definition; PhotoIdle acts only once the phase reaches 3.
        app.EditMode = MODE_DEFINE_VIEW;
        app.EditPhase = 1;
    }
}

// Does nothing outside MODE_DEFINE_VIEW, so it can be called freely. Deleting the record means an
// abandoned rectangle leaves no view behind.
void EndViewDefinition(CEditorApp& app) {
    if (app.EditMode != MODE_DEFINE_VIEW) return;
    PhotoState& ps = Photo();
    if (ps.newView) app.m_Views.DeleteView(ps.newView);
    ps.newView = nullptr;
    app.EditMode = MODE_NONE;
    app.EditPhase = 0;
    if (ps.textureWnd) ps.textureWnd->DefinitionEnded();
}

// The slot indexes m_Views and must be a defined view's. Example: a rectangle with left 100 and
// top 40 is first moved to (150, 90), then kept inside the area and moved to the least covering
// place near there.
CViewWnd* CreateViewWindow(CEditorApp& app, int slot) {
    ViewRecord& v = app.m_Views[slot];
    auto* w = new CViewWnd(app, slot);
    if (QMdiArea* mdi = Mdi(app)) {
        QMdiSubWindow* sub = mdi->addSubWindow(w);
        w->AttachSubWindow(sub);
        // Shown at the area's corner first: a window beyond the area's edges would bring the area's
        // scroll bars, which take from the room the window is fitted to.
        sub->move(0, 0);
        sub->show();
        // While another child is maximised the area shows the new one maximised too. What Restore
        // brings back is the frame it had in the normal state, so that is the frame fitted and placed.
        const bool maximised = sub->isMaximized();
        // The restore happens before the fit so that the fit and the place apply to the normal
        // frame; the maximised state is given back afterwards.
        if (maximised) sub->showNormal();
        // The frame around the client area is known once the window is shown: size the window so
        // that its client area is the view's rectangle (zoom 1), or as much of the area as a
        // larger one fits (a zoom below 1).
        w->FitInArea(QSize(v.rect.Width(), v.rect.Height()));
        sub->move(v.rect.left + 50, v.rect.top + 50);
        KeepInArea(sub);
        sub->move(LeastCoveringPlace(sub, sub->pos()));
        TrackNormalGeometry(sub);
        if (maximised) sub->showMaximized();
        // On top: a window as large as the area would otherwise hide its title bar under another.
        sub->raise();
    } else {
        // Without an MDI area the widget gets only its size hint.
        w->resize(w->sizeHint());
    }
    return w;
}

// Any mode found at phase 3 is reset; only MODE_DEFINE_VIEW with a new view also creates a window
// and an undo step.
void PhotoIdle(CEditorApp& app) {
    PhotoState& ps = Photo();
    if (app.EditPhase != 3) return;
    // The definition is over before its undo step is written: the write ends any running one.
    ViewRecord* done = app.EditMode == MODE_DEFINE_VIEW ? ps.newView : nullptr;
    ps.newView = nullptr;
    app.EditMode = MODE_NONE;
    app.EditPhase = 0;
    if (done) {
        // The window is created for the slot the finished record occupies.
        CreateViewWindow(app, app.m_Views.SlotOf(done));
        app.modified = 1;
        app.undo.PushId(61413);
    }
}

// Works only for a view whose window is a CViewWnd with a sub-window. A minimised one is restored;
// a maximised one stays maximised.
void ShowViewWindow(ViewRecord& view) {
    auto* w = dynamic_cast<CViewWnd*>(view.window);
    if (!w || !w->SubWindow()) return;
    if (w->SubWindow()->isMinimized()) w->SubWindow()->showNormal();
    w->SubWindow()->raise();
    if (QMdiArea* area = w->SubWindow()->mdiArea()) area->setActiveSubWindow(w->SubWindow());
}

void RebuildViewPictures(CEditorApp& app) {
    // Only views that have a window are asked to rebuild their pictures.
    for (ViewRecord& v : app.m_Views.All())
        if (auto* w = dynamic_cast<CViewWnd*>(v.window)) w->RequestRebuild();
}

// Axis 0, 1 or 2 comes from ID_ISOLINE_X plus the axis. Only an actual insertion marks a point
// selected, sets modified and writes the undo step.
void OnInsertIsoLine(CEditorApp& app, int axis) {
    app.EndDefineModes();
    if (app.m_Views.InsertIsoLinePair(axis) != InsertResult::Inserted) return;
    app.m_bPointSelected = 1;
    app.modified = 1;
    app.undo.PushId(61424);
}

void OnInsertIsoPoint(CEditorApp& app) {
    ViewRecord* active = app.m_Views.GetActiveView();
    // The check comes before EndDefineModes, so a refused command leaves a running definition
    // alone.
    if (!active || !IsFurtherView(active->code)) return;
    app.EndDefineModes();
    if (app.m_Views.InsertIsoPointPair() != InsertResult::Inserted) return;
    app.m_bPointSelected = 1;
    app.modified = 1;
    app.undo.PushId(61443);
}

// Returns false without a change unless the active view is a further view; otherwise it updates
// the window title and the pages and writes the undo step.
bool RenameView(CEditorApp& app, const std::string& name) {
    ViewRecord* active = app.m_Views.GetActiveView();
    if (!active || !IsFurtherView(active->code)) return false;
    active->SetName(name);
    if (active->window) active->window->SetViewTitle(active->name);
    app.UpdateAllPages();
    app.modified = 1;
    app.undo.PushId(61445);
    return true;
}

void OnRenameView(CEditorApp& app) {
    ViewRecord* active = app.m_Views.GetActiveView();
    if (!active || !IsFurtherView(active->code)) return;
    CRenameView dlg(app.m_pMainWnd.get());
    dlg.Edit()->setText(QString::fromStdString(active->name));
    // A cancelled dialog leaves the name unchanged.
    if (dlg.exec() != QDialog::Accepted) return;
    RenameView(app, dlg.m_strName);
}

QMenu* BuildDefineViewMenu(CEditorApp& app, QWidget* parent) {
    // The first item of menu resource 137 wins when present; the built-in menu below is only the
    // fallback.
    const platform::MenuResource res = platform::AppResources().Menu(137);
    if (!res.items.empty()) return app.commands.BuildPopup(res.items[0], parent);
    auto* menu = new QMenu(parent);
    QMenu* define = menu->addMenu(QString::fromUtf8("Ansicht definieren"));
    for (const DefineCommand& c : kDefine)
        define->addAction(app.commands.CreateAction(c.id, QString::fromUtf8(c.text), define));
    app.commands.Track(define);
    return menu;
}

QMenu* BuildViewMenu(CEditorApp& app, QWidget* parent) {
    // Same as the define menu: resource 136 first, then the built-in menu.
    const platform::MenuResource res = platform::AppResources().Menu(136);
    if (!res.items.empty()) return app.commands.BuildPopup(res.items[0], parent);
    auto* menu = new QMenu(parent);
    menu->addAction(app.commands.CreateAction(ID_RENAME_VIEW, QString::fromUtf8("Ansicht umbenennen"), menu));
    QMenu* iso = menu->addMenu(QString::fromUtf8("Isolinie einfügen"));
    iso->addAction(app.commands.CreateAction(ID_ISOLINE_X, QString::fromUtf8("senkrecht zur X-Achse"), iso));
    iso->addAction(app.commands.CreateAction(ID_ISOLINE_Y, QString::fromUtf8("senkrecht zur Y-Achse"), iso));
    iso->addAction(app.commands.CreateAction(ID_ISOLINE_Z, QString::fromUtf8("senkrecht zur Z-Achse"), iso));
    menu->addAction(
        app.commands.CreateAction(ID_INSERT_ISOPOINT, QString::fromUtf8("Isopunkt einfügen"), menu));
    app.commands.Track(menu);
    app.commands.Track(iso);
    return menu;
}

// Every handler captures app by reference, so app must outlive the command registry.
void RegisterPhotoCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    auto bind = [&](int id, std::function<void()> run, std::function<bool()> enabled) {
        // A handler the command set already registered is kept, together with its update rule.
        if (c.HasHandler(id)) return; // the command set has its own
        c.On(id, std::move(run));
        c.OnUpdate(id, [enabled](platform::CommandState& s) { s.enabled = enabled(); });
    };
    bind(
        ID_OPEN_MULTIVIEW, [&app] { OpenMultiViewBitmap(app); },
        [&app] { return !(model.pointCount > 0 && app.data.bitmapName.empty()); });
    for (const DefineCommand& d : kDefine) {
        // Copied out of the table entry so that each lambda keeps its own id and code.
        const int id = d.id, code = d.code;
        bind(
            id, [&app, code] { OnDefineView(app, code); }, [&app, id] { return CanDefineView(app, id); });
    }
    // Relies on ID_ISOLINE_X, _Y and _Z being consecutive.
    for (int axis = 0; axis < 3; ++axis)
        bind(
            ID_ISOLINE_X + axis, [&app, axis] { OnInsertIsoLine(app, axis); },
            [&app, axis] { return app.m_Views.CanInsertIsoLine(axis); });
    auto furtherActive = [&app] {
        ViewRecord* v = app.m_Views.GetActiveView();
        return v && IsFurtherView(v->code);
    };
    bind(
        ID_INSERT_ISOPOINT, [&app] { OnInsertIsoPoint(app); }, furtherActive);
    bind(
        ID_RENAME_VIEW, [&app] { OnRenameView(app); }, furtherActive);

    // The main menu's "Fotogrammetrie" (unless the command set's menu has it).
    platform::ResourceRegistry& res = platform::AppResources();
    platform::MenuResource menu = res.Menu(128);
    // Either label, with or without the mnemonic, counts as an existing menu and stops the
    // addition.
    for (const platform::MenuItem& item : menu.items)
        if (item.text == "&Fotogrammetrie" || item.text == "Fotogrammetrie") return;
    std::vector<platform::MenuItem> define;
    for (const DefineCommand& d : kDefine)
        define.push_back(platform::MenuItem::Command(d.id, d.text));
    platform::MenuItem photo = platform::MenuItem::Popup(
        "&Fotogrammetrie",
        {platform::MenuItem::Command(ID_OPEN_MULTIVIEW, "Mehrseitenansicht öffnen..."),
         platform::MenuItem::Popup("Ansicht definieren", define),
         platform::MenuItem::Popup("Isolinien einfügen",
                                   {platform::MenuItem::Command(ID_ISOLINE_X, "senkrecht zur X-Achse"),
                                    platform::MenuItem::Command(ID_ISOLINE_Y, "senkrecht zur Y-Achse"),
                                    platform::MenuItem::Command(ID_ISOLINE_Z, "senkrecht zur Z-Achse")}),
         platform::MenuItem::Command(ID_INSERT_ISOPOINT, "Isopunkt einfügen"),
         platform::MenuItem::Command(ID_RENAME_VIEW, "Ansicht umbenennen")});
    // Inserted in front of the last top-level item, or as the only one when the menu is empty.
    menu.items.insert(menu.items.empty() ? menu.items.end() : menu.items.end() - 1, photo);
    res.AddMenu(menu);
}

namespace {

// The views collection as the command set sees it.
class PhotoViewsHooks : public ViewsHooks {
  public:
    explicit PhotoViewsHooks(CEditorApp& app) : app_(app) {}
    // True once at least one view is defined.
    bool Exists() override { return app_.m_Views.CountDefined() > 0; }
    void RedrawAll() override { app_.m_Views.RedrawAll(); }
    bool HasSelectedIsoline() override { return Selected(true) >= 0; }
    bool HasSelectedIsopoint() override { return Selected(false) >= 0; }
    void DeleteSelectedIsoline() override {
        const int s = Selected(true);
        // Deletes only in the first slot that Selected finds.
        if (s >= 0) app_.m_Views.DeleteIsoLine(s, app_.m_Views[s].selectedIsoLine);
    }
    void DeleteSelectedIsopoint() override {
        const int s = Selected(false);
        if (s >= 0) app_.m_Views.DeleteIsoPoint(s, app_.m_Views[s].selectedIsoPoint);
    }
    // Every projection is computed before any origin is written, so each one sees the calibrations
    // as they were before the move. Views without a window, or whose projection fails, keep their
    // origin.
    void MoveOrigins(const Vector3& o) override {
        CViews& v = app_.m_Views;
        DPoint origins[VIEW_SLOT_COUNT];
        bool placed[VIEW_SLOT_COUNT] = {};
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s)
            if (v[s].Defined() && v[s].window) placed[s] = v.ProjectToFrac(s, o, origins[s]);
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s)
            if (placed[s]) {
                v[s].cal.originX = origins[s].x;
                v[s].cal.originY = origins[s].y;
            }
    }
    int ViewCodeByName(const std::string& name) override { return app_.m_Views.FindViewByName(name); }
    int ColourOf(int code) override {
        const ViewRecord* v = app_.m_Views.FindView(code);
        return v ? v->textureColour : -1;
    }
    void SetColourOf(int code, int colour) override {
        if (ViewRecord* v = app_.m_Views.FindView(code)) v->textureColour = colour;
    }
    void BitmapSize(int& width, int& height) override {
        // A null bitmap reports 0 by 0.
        width = Photo().bitmap.width();
        height = Photo().bitmap.height();
    }
    // Corners the view cannot measure give no plane: the 3D view then places its own.
    bool RegionCorner(int code, float u, float v, const Vector3& anchor, Vector3& out) override {
        // The point starts as the anchor and only the axes the view shows are overwritten.
        // Example: a view showing x and y takes its x and y from the view and its z from the
        // anchor.
        const ViewRecord* view = app_.m_Views.FindView(code);
        if (!view) return false;
        const int s = app_.m_Views.SlotOf(view);
        out = anchor;
        float* c[3] = {&out.x, &out.y, &out.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (!ShowsAxis(code, axis)) continue;
            const double value = app_.m_Views.GetModelCoord(s, {u, v}, axis);
            // The negated comparison also rejects NaN, not only values of 100 and above.
            if (!(std::fabs(value) < 100)) return false;
            *c[axis] = static_cast<float>(value);
        }
        return true;
    }

  private:
    // The first defined view with a window and a selected isoline (or isopoint), -1 when none.
    int Selected(bool line) const {
        // Scans slots from 0 upward, so the lowest matching slot wins.
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
            const ViewRecord& v = app_.m_Views[s];
            if (!v.Defined() || !v.window) continue;
            if (line ? app_.m_Views.IsIsoLineSelected(s, v.selectedIsoLine)
                     : app_.m_Views.IsIsoPointSelected(s, v.selectedIsoPoint))
                return s;
        }
        return -1;
    }
    CEditorApp& app_;
};

} // namespace

// One hooks object and one scene source exist at a time; a second call replaces both. The lambdas
// capture app by reference.
void InstallPhotoHooks(CEditorApp& app) {
    static std::unique_ptr<PhotoViewsHooks> hooks;
    hooks = std::make_unique<PhotoViewsHooks>(app);
    SetViewsHooks(hooks.get());
    static std::unique_ptr<ViewsSceneSource> scene;
    scene = std::make_unique<ViewsSceneSource>(app.m_Views);
    SetSceneViews(scene.get());
    CViews& views = app.m_Views;
    // The point page and the 3D view follow the point chosen in a view window.
    views.hooks.pointPageSelect = [](int point) {
        SetSelectedPoint(point);
        PageCmds().Select(ModelPage::Point, point);
        if (theView3D) theView3D->RenderScene();
    };
    views.hooks.pointPageShow = [] {
        const int point = Pages().PointPagePoint();
        // A negative point means the page has none, and nothing is selected.
        if (point >= 0) PageCmds().Select(ModelPage::Point, point);
    };
    views.hooks.redraw3D = [&app] {
        // Only asks for a repaint, and only when a 3D window exists.
        if (app.m_pView3DWindow) reinterpret_cast<QWidget*>(app.m_pView3DWindow)->update();
    };
    // The project's bitmap is opened before its views are taken over: they are cut to it, and the
    // reload's rescaling of the windowed views applies to the views it replaces, not to those read.
    views.hooks.drawing = [&app](int& width, int& height) {
        PhotoState& ps = Photo();
        if (!app.data.bitmapName.empty()) {
            if (!ps.textureWnd)
                OpenTextureWindow(app);
            else if (ps.bitmapPath != app.GetBitmapPath())
                ps.textureWnd->ReloadBitmap(false);
        } else if (ps.textureWnd) {
            ps.textureWnd->CloseBitmap();
        }
        if (app.data.bitmapName.empty() || ps.bitmap.isNull() || ps.bitmapPath != app.GetBitmapPath())
            return false;
        width = ps.bitmap.width();
        height = ps.bitmap.height();
        return true;
    };
    // Windows of views that no longer exist are disposed of later; then every defined view without
    // a window gets one, and each view window is rebuilt, retitled and repainted.
    views.hooks.loaded = [&app](const std::vector<ViewWindow*>& orphaned) {
        for (ViewWindow* w : orphaned)
            if (auto* vw = dynamic_cast<CViewWnd*>(w)) {
                if (vw->SubWindow()) {
                    // The view stops filtering its frame's events before the frame is closed and
                    // deleted.
                    vw->SubWindow()->removeEventFilter(vw);
                    vw->SubWindow()->close();
                    vw->SubWindow()->deleteLater();
                } else {
                    vw->deleteLater();
                }
            }
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
            ViewRecord& v = app.m_Views[s];
            if (v.Defined() && !v.window) CreateViewWindow(app, s);
            if (auto* w = dynamic_cast<CViewWnd*>(v.window)) {
                w->RequestRebuild();
                w->SetViewTitle(v.name);
                w->update();
            }
        }
    };
    // The new-view pointer is only dropped, not deleted; the bitmap is closed but its window stays
    // open.
    views.hooks.cleared = [] {
        PhotoState& ps = Photo();
        ps.newView = nullptr;
        if (ps.textureWnd) ps.textureWnd->CloseBitmap();
    };
}
