// The file commands: project open/save, the .mod import and export, the recent files and their
// menu, and the path functions.
#include "editor/EditorCommands.h"

#include <QMenu>
#include <QMenuBar>

#include <cstring>
#include <filesystem>
#include <functional>

#include "editor/CommandIds.h"
#include "editor/EditorApp.h"
#include "editor/EditorCommandsInternal.h"
#include "editor/MainFrame.h"
#include "editor/PageCommands.h"
#include "editor/ToolDialogs.h"
#include "modeldata/ObjectOps.h"
#include "modeldata/Views.h"
#include "platform/base/Paths.h"
#include "platform/ui/FileDialogService.h"

using platform::CommandState;
using namespace ModelBox;
using namespace editor_commands;

namespace {

// A model counts as having content when it has at least one point or a multi-view bitmap name. The
// Save As, Close and recent-file commands all use this test.
bool HasContent(CEditorApp& app) {
    return model.pointCount > 0 || !app.data.bitmapName.empty();
}

// A one-point model into which the file is imported as an object. Opened as a model (a recent
// ".mod"), the points, axes and guide plane go off and nothing counts as changed; imported from the
// menu, the view stays as the user set it and the import is unsaved work like any other.
void OpenModelFile(CEditorApp& app, const std::string& path, bool asModel) {
    // Point 0 is zeroed as raw bytes, then given no reference and no marker or pick index (-1), so
    // the import starts from one blank, selected point.
    ModelPoint& p = model.points[0];
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.reference = REF_NONE;
    p.marker = p.pickIndex = -1;
    model.pointCount = 1;
    SetSelectedPoint(0);
    app.m_bPointSelected = 1;
    // The view flags and the changed state are kept here so that a failed import can put both back
    // as they were.
    const int viewFlags = app.ViewFlags();
    const int modified = app.modified;
    if (asModel) app.ViewFlags() = 0;
    const ImportResult r = ImportObject(app, path, 0);
    // The file goes on the recent list whenever the import says so, even if it then produced no
    // object.
    if (r.addToRecent) AddToRecentFiles(app, path);
    // On failure, or when no object came in, the model is emptied again (no points, nothing
    // selected) and the saved flags and changed state come back.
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
    // Opened as a model, the changed state ends at 0 whichever way the import went.
    if (asModel) app.modified = 0;
    app.RefreshModel3D();
    Render(app);
}

void ImportModCommand(CEditorApp& app) {
    // Any click definition in progress is ended before the dialog opens, and a cancelled dialog
    // changes nothing.
    EndDefineModes();
    platform::FileDialogRequest req;
    req.filter = ViewText(61463, "Modelldarstellung (*.mod)|*.mod||");
    req.defaultExt = "mod";
    auto chosen = platform::AppFileDialogs().Run(req);
    if (!chosen) return;
    OpenModelFile(app, chosen->path, false);
}

bool ChooseModelTypeForExport(CEditorApp& app) {
    // Any model type other than 1 is offered as 0.
    const int current = model.modelType == 1 ? 1 : 0;
    int type = -1;
    // A question set through ExportModelTypeQuestion takes the dialog's place: it gets the current
    // type and returns the chosen one.
    if (ExportModelTypeQuestion()) {
        type = ExportModelTypeQuestion()(current);
    } else {
        CSelectModelType dlg(app.m_pMainWnd.get());
        dlg.Preselect(current);
        if (dlg.exec() == QDialog::Accepted) type = dlg.m_nType;
    }
    // A cancelled dialog leaves type at -1, and any answer other than 0 or 1 stops the export.
    if (type != 0 && type != 1) return false;
    // Only a real change of type marks the model as changed.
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
    // The suggested name is the project's file name with ".mod" and no folder, since the folder
    // comes from initialFolder; for example "C:\Proj\Jet.mop" gives "Jet.mod".
    req.fileName = app.projectPath.empty() ? std::string() : ReplaceExtension(app.projectPath, ".mod");
    // Type 1 starts in "Flugzeug\" and every other type in "Heli\".
    req.initialFolder = model.modelType == 1 ? "Flugzeug\\" : "Heli\\";
    auto chosen = platform::AppFileDialogs().Run(req);
    if (!chosen) return;
    WaitCursor wait(app);
    // The path is put on the recent list before the export runs.
    AddToRecentFiles(app, chosen->path);
    app.ExportMod(chosen->path);
}

} // namespace

// This is a function-local static, empty until something assigns it, so ChooseModelTypeForExport
// shows its dialog until a question is set.
std::function<int(int)>& ExportModelTypeQuestion() {
    static std::function<int(int)> question;
    return question;
}

// ---- recent files ----

std::vector<std::string> RecentFileDisplayNames(CEditorApp& app) {
    auto& list = app.recentFiles;
    // Only the first six places are checked. An erased entry's place is taken by the next one, so
    // i advances only past files that exist.
    for (std::size_t i = 0; i < list.size() && i < 6;) {
        if (!platform::FileExists(list[i]))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    std::vector<std::string> names;
    std::error_code ec;
    // Entries below the current folder are shown relative to it with Windows separators; all
    // others keep the text as stored. For example, with current folder C:\Toq, "C:\Toq\Heli\a.mod"
    // shows as "Heli\a.mod".
    const std::filesystem::path here = std::filesystem::current_path(ec);
    for (const std::string& entry : list) {
        std::string name = entry;
        const std::filesystem::path resolved = platform::ResolvePath(entry);
        if (resolved.is_absolute()) {
            const std::filesystem::path rel = resolved.lexically_relative(here);
            if (!rel.empty() && *rel.begin() != "..") name = platform::ToWindowsSeparators(rel.string());
        }
        // Long names keep their end: a 75-character name becomes "..." plus its last 57
        // characters, 60 in all.
        if (name.size() > 60) name = "..." + name.substr(name.size() - 57);
        names.push_back(name);
    }
    return names;
}

void AddToRecentFiles(CEditorApp& app, const std::string& path) {
    // Listed for this session; a name TOQ.INI cannot keep is said so now, not missed at the next start.
    app.SettingKept("MRU", "file1", path);
    auto& list = app.recentFiles;
    // Entries naming the same file once resolved are removed, so adding a listed file again moves
    // it to the front instead of listing it twice.
    for (auto it = list.begin(); it != list.end();) {
        if (platform::ResolvePath(*it) == platform::ResolvePath(path))
            it = list.erase(it);
        else
            ++it;
    }
    list.insert(list.begin(), path);
    // At most six entries are kept; with six already listed, a new path pushes the oldest out.
    if (list.size() > 6) list.resize(6);
}

static std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void OpenRecentFile(CEditorApp& app, int entry) {
    EndDefineModes();
    // Entries outside the list are ignored.
    if (entry < 0 || entry >= static_cast<int>(app.recentFiles.size())) return;
    // The path is copied, not referenced, because opening calls AddToRecentFiles, which reorders
    // recentFiles.
    const std::string path = app.recentFiles[static_cast<std::size_t>(entry)];
    // The save question comes first: a model with unsaved changes is never replaced unasked,
    // with or without a multi-view bitmap.
    if (HasContent(app) && !app.CloseProject()) return;
    // Content that is still there after CloseProject means the model was not emptied, and nothing
    // is opened over it.
    if (HasContent(app)) return;
    const std::string upper = Upper(path);
    // Searching the upper-cased path matches either extension in any case. The first occurrence
    // anywhere in the path counts, ".MOP" is tried first, and a path with neither opens nothing.
    const std::size_t mop = upper.find(".MOP"), mod = upper.find(".MOD");
    if (mop != std::string::npos && mop > 0) {
        app.OpenProjectFile(path);
    } else if (mod != std::string::npos && mod > 0) {
        OpenModelFile(app, path, true);
    }
}

// ---- path functions ----

std::string GetDirOfPath(const std::string& path) {
    const platform::SplitPathParts p = platform::SplitPath(path);
    // The folder keeps its drive part, for example "C:" plus "\Heli\".
    return p.drive + p.dir;
}

std::string GetFileNameOfPath(const std::string& path) {
    const platform::SplitPathParts p = platform::SplitPath(path);
    return p.fname + p.ext;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    return platform::SplitPath(path).fname + extension;
}

// ---- binding ----

namespace editor_commands {
// Datei: project open/save, import/export and the recent files.
void BindFileCommands(CEditorApp& app) {
    platform::CommandRegistry& c = app.commands;
    // This one updater serves both Save As and Close.
    auto hasContent = [&app](CommandState& s) { s.Enable(HasContent(app)); };
    // Save is enabled only once a project path exists.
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
        // A cancelled dialog opens nothing.
        if (auto chosen = platform::AppFileDialogs().Run(req)) app.OpenProjectFile(chosen->path);
    });
    c.On(ID_PROJECT_SAVE_AS, [&app] {
        EndDefineModes();
        // Only a completed Save As puts the new project path on the recent list.
        if (app.RunSaveAs()) AddToRecentFiles(app, app.projectPath);
    });
    c.On(ID_IMPORT_MOD, [&app] { ImportModCommand(app); });
    // Import is allowed only into an empty model, since OpenModelFile rebuilds point 0; export
    // needs at least one point.
    c.OnUpdate(ID_IMPORT_MOD, [](CommandState& s) { s.Enable(model.pointCount == 0); });
    c.On(ID_EXPORT_MOD, [&app] { ExportModCommand(app); });
    c.OnUpdate(ID_EXPORT_MOD, [](CommandState& s) { s.Enable(model.pointCount > 0); });
    // The command id minus ID_RECENT_FIRST is the list index, so ID_RECENT_FIRST + 2 opens the
    // third entry.
    c.OnRange(ID_RECENT_FIRST, ID_RECENT_LAST, [&app](int id) { OpenRecentFile(app, id - ID_RECENT_FIRST); });
    c.OnUpdateRange(ID_RECENT_FIRST, ID_RECENT_LAST, [&app](CommandState& s) {
        const int entry = s.id - ID_RECENT_FIRST;
        // An entry is enabled only when its index is inside the list and its file still exists.
        s.Enable(entry < static_cast<int>(app.recentFiles.size()) &&
                 platform::FileExists(app.recentFiles[static_cast<std::size_t>(entry)]));
    });
}
} // namespace editor_commands

void HookRecentFileMenu(CEditorApp& app, QMenuBar* bar) {
    if (!bar || bar->actions().isEmpty()) return;
    // The file menu is taken to be the first menu of the bar.
    QMenu* file = bar->actions().first()->menu();
    if (!file) return;
    QMenu* recent = nullptr;
    // The recent submenu is the last entry of the file menu that has a submenu of its own.
    for (QAction* a : file->actions())
        if (a->menu()) recent = a->menu();
    if (!recent) return;
    QAction* recentItem = recent->menuAction();
    auto refresh = [&app, recent, recentItem] {
        const std::vector<std::string> names = RecentFileDisplayNames(app);
        recentItem->setEnabled(!names.empty());
        // With no names left, the old entries stay in place but the submenu entry is disabled.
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
    // The list is refreshed each time the file menu opens; with recent as the context object, the
    // connection ends when that submenu is destroyed. Calling refresh() now fills it once before
    // the first opening.
    QObject::connect(file, &QMenu::aboutToShow, recent, refresh);
    refresh();
}
