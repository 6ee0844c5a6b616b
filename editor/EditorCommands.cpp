// The command set's binding: the binders of the file and edit commands in order, the Extras,
// Ansicht and help commands; the repaints the command files share and the texts' formatting.
#include "editor/EditorCommands.h"

#include <QMessageBox>
#include <QStatusBar>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "editor/AppViews.h"
#include "editor/CommandIds.h"
#include "editor/CommandResources.h"
#include "editor/EditorApp.h"
#include "editor/EditorCommandsInternal.h"
#include "editor/MainFrame.h"
#include "editor/PageCommands.h"
#include "editor/ToolDialogs.h"
#include "editor/View3D.h"
#include "modeldata/MirrorTools.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/Views.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/Resources.h"

using platform::CommandState;
using namespace ModelBox;
using namespace editor_commands;

namespace editor_commands {

// Renders the 3D scene only while a 3D view exists. Commands can run with no view, and then this
// does nothing.
void Render(CEditorApp& app) {
    if (app.m_pView3D) app.m_pView3D->RenderScene();
}

// The 3D scene is rendered first, then every view window is redrawn. Use this instead of Render
// when a change also shows in the other views, such as deleted points.
void RedrawAll(CEditorApp& app) {
    Render(app);
    Views().RedrawAll();
}

// The returned lookup checks the two listed ids first. If the asked name equals the built-in
// German text of one of them, it tries the current resource text of that id. Example: the German
// name of 61448 is asked while the views carry the names of the current language, so the current
// text of 61448 finds the view. A code of 0 counts as no match and falls through to a lookup by
// the name as given.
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

} // namespace editor_commands

namespace {

// The project stores its display switches: a switch modifies it, and a session that does not end keeps
// it, though it is no step to undo.
void DisplaySwitched(CEditorApp& app) {
    app.modified = 1;
    app.undo.StateChanged();
}

// A view toggle: flip the bit, rebuild where the switch changes the scene, repaint, modified.
void ToggleView(CEditorApp& app, int bit, bool rebuild) {
    // Restores the cursor when the scope ends, after the rebuild and the redraw below.
    WaitCursor wait(app);
    // XOR flips just this bit. Flags 0b101 with bit 0b100 become 0b001, and a second toggle gives
    // 0b101 again.
    app.ViewFlags() ^= bit;
    // The rebuild comes before the redraw so that the repaint shows the changed scene.
    if (rebuild) app.RefreshModel3D();
    RedrawAll(app);
    DisplaySwitched(app);
}

void BindToggle(CEditorApp& app, int id, int bit, bool rebuild) {
    // `app` is captured by reference and must outlive the registry, which is its member. `bit` and
    // `rebuild` are copied because this function's parameters end when it returns.
    app.commands.On(id, [&app, bit, rebuild] { ToggleView(app, bit, rebuild); });
    // The check is read from the flags on every update, so it follows changes to the flags made by
    // any path.
    app.commands.OnUpdate(id, [&app, bit](CommandState& s) { s.SetCheck((app.ViewFlags() & bit) != 0); });
}

} // namespace

// ---- texts ----

std::string FormatId(int stringId, const std::vector<TextArg>& args) {
    return FormatText(platform::AppResources().FormatString(stringId), args);
}

// ---- binding ----

namespace {
// Extras: whole-model operations.
void BindToolCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    // Running click definitions end before the model changes under them.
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
        // Pages are updated and the scene rendered only when at least one colour was deleted.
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
            // The selected index can now lie past the end. With 10 points, point 9 selected and 3
            // deleted, 9 >= 7, so the selection is cleared. An index still in range is kept as it
            // is.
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
        // Only a flag for hover information, so nothing is rebuilt or redrawn.
        app.ViewFlags() ^= VF_HOVER_INFO;
        DisplaySwitched(app);
    });
    c.OnUpdate(ID_VIEW_TIP_INFO,
               [&app](CommandState& s) { s.SetCheck((app.ViewFlags() & VF_HOVER_INFO) != 0); });
    c.On(ID_VIEW_OPTIMIZED, [&app] {
        // Switching the optimised display on also switches points on. Switching it off leaves the
        // points flag as it is.
        if (!(app.ViewFlags() & VF_OPTIMISED)) app.ViewFlags() |= VF_POINTS;
        app.ViewFlags() ^= VF_OPTIMISED;
        // The snapshot's point count is set to -1 just before the rebuild, so it cannot equal the
        // model's count.
        modelSnapshot.pointCount = -1;
        app.RefreshModel3D();
        RedrawAll(app);
        DisplaySwitched(app);
    });
    c.OnUpdate(ID_VIEW_OPTIMIZED,
               [&app](CommandState& s) { s.SetCheck((app.ViewFlags() & VF_OPTIMISED) != 0); });
    c.On(ID_HOLD_GUIDE_PLANE, [&app] {
        // Holding works only while the guide plane is shown. Unlike the toggles, it does not mark
        // the project modified.
        if (!(app.ViewFlags() & VF_GUIDE_PLANE)) return;
        app.ViewFlags() ^= VF_PLANE_HELD;
        // A repaint happens only on release. Holding keeps what is drawn.
        if (!(app.ViewFlags() & VF_PLANE_HELD)) RedrawAll(app);
    });
    c.On(ID_VIEW_STATUS_BAR, [&app] {
        // The main window can be absent, for instance while the editor starts or ends.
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
        // Each vector is copied into the lambda because `p` refers to the local array, which ends
        // when this function returns. The third is named `d` so it is not confused with the
        // registry `c`.
        const Vector3 a = p.a, b = p.b, d = p.c;
        c.On(p.id, [&app, a, b, d] {
            // Does nothing while no 3D view exists.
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
        std::error_code ec;
        // The error-code overload does not throw. On failure the message shows the resolved path
        // as it stands instead of an absolute, normalised one.
        const std::filesystem::path full = std::filesystem::absolute(file, ec);
        const std::string where = ec ? file.string() : full.lexically_normal().string();
        // The opener's failure is told whenever it comes; nothing waits for it.
        platform::OpenDocument(
            file.string(), platform::OnUiThread([&app, where](const platform::OpenOutcome& o) {
                // A success is silent. Only a failure tells the user where the page is.
                if (o.Ok()) return;
                app.Message(mtext::HelpNotOpened,
                            FormatModelText(mtext::HelpNotOpened,
                                            "Es wurde kein Programm gefunden, das die "
                                            "Anleitung öffnet.\r\nSie können sie selbst in "
                                            "einem Web-Browser öffnen:\r\n%s",
                                            where.c_str()),
                            ModelBox::MB_ICONINFORMATION);
            }));
    });
    c.On(ID_APP_ABOUT, [&app] {
        EndDefineModes();
        // Dialog 100's texts: control 0 is the title, controls 1 and 2 are the two lines of the
        // body.
        QMessageBox::about(app.m_pMainWnd.get(),
                           QString::fromStdString(platform::AppResources().DialogText(100, 0)),
                           QString::fromStdString(platform::AppResources().DialogText(100, 1) + "\n" +
                                                  platform::AppResources().DialogText(100, 2)));
    });
}
} // namespace

void BindEditorCommands(CEditorApp& app) {
    // The app views are installed before any binder runs. The binders follow in the menu's order:
    // file, edit, Extras, Ansicht, presets, help.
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
