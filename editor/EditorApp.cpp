#include "editor/EditorApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "editor/CommandResources.h"
#include "editor/EditorCommands.h"
#include "editor/EditorResources.h"
#include "editor/EditorStartup.h"
#include "editor/KeyFilter.h"
#include "editor/MainFrame.h"
#include "editor/ModelSheet.h"
#include "editor/PageCommands.h"
#include "editor/Photogrammetry.h"
#include "editor/View3D.h"
#include "editor/View3DCommandInput.h"
#include "editor/View3DWindow.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ObjectOps.h"
#include "modeldata/ViewRecord.h"
#include "modeldata/Views.h"
#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"

using namespace platform;

CEditorApp* theApp = nullptr;

namespace {

unsigned NowMs() {
    using namespace std::chrono;
    return static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The Windows primary language of the user's locale.
int UserLanguageId() {
    switch (QLocale::system().language()) {
    case QLocale::German:
        return 7;
    case QLocale::French:
        return 12;
    case QLocale::Italian:
        return 16;
    case QLocale::Japanese:
        return 17;
    default:
        return 9;
    }
}

MessageButtons Buttons(unsigned flags) {
    switch (flags & 0xF) {
    case ModelBox::MB_YESNOCANCEL:
        return MessageButtons::YesNoCancel;
    case ModelBox::MB_YESNO:
        return MessageButtons::YesNo;
    case 1:
        return MessageButtons::OkCancel;
    default:
        return MessageButtons::Ok;
    }
}

MessageIcon Icon(unsigned flags) {
    switch (flags & 0xF0) {
    case ModelBox::MB_ICONSTOP:
        return MessageIcon::Stop;
    case ModelBox::MB_ICONQUESTION:
        return MessageIcon::Question;
    case ModelBox::MB_ICONEXCLAMATION:
        return MessageIcon::Exclamation;
    case 0x40:
        return MessageIcon::Information;
    default:
        return MessageIcon::None;
    }
}

void RenderThroughView() {
    if (theApp && theApp->m_pView3D) theApp->m_pView3D->RenderScene();
}
void ResetHighlight() {
    if (theApp && theApp->m_pView3D) theApp->m_pView3D->highlightedPoint = -1;
}
void UpdateMarker(int point) {
    if (theApp && theApp->m_pView3D) theApp->m_pView3D->SetPointMarker(point);
}

} // namespace

std::unique_ptr<QLockFile> LockWorkingFolders() {
    CreateFolder("Undo");
    auto lock =
        std::make_unique<QLockFile>(QString::fromStdString(ResolvePath("Undo").string() + "/TOQ.LCK"));
    lock->setStaleLockTime(0); // only a dead owner's lock is stale
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

CEditorApp::CEditorApp() {
    theApp = this;
    SetServices(this);
    sceneTarget.viewFlags = &data.ViewFlags;
    SetSceneRenderer(&RenderThroughView);
    SetSceneHighlightReset(&ResetHighlight);
    SetPointMarkerHook(&UpdateMarker);
}

CEditorApp::~CEditorApp() {
    DestroyModelSheet();
    m_pMainWnd.reset(); // owns the 3D view's window
    m_pView3DWindow = nullptr;
    m_pView3D.reset();
    theView3D = nullptr;
    SetSceneRenderer(nullptr);
    SetSceneHighlightReset(nullptr);
    SetPointMarkerHook(nullptr);
    SetSceneViews(nullptr); // they are this application's views
    sceneTarget.viewFlags = nullptr;
    sceneTarget.edgeTexture = nullptr;
    SetServices(nullptr);
    if (theApp == this) theApp = nullptr;
}

bool CEditorApp::InitInstance(const std::vector<std::string>& args) {
    // 2, 3. settings file and recent files
    AppProfile().SetPath(".\\TOQ.INI", &ToqSettingsKeys());
    recentFiles.clear();
    for (int i = 1; i <= 6; ++i) {
        std::string f = AppProfile().GetString("MRU", "file" + std::to_string(i), "");
        // A name longer than any path cannot be opened; the list moving it on must not grow the file.
        if (!f.empty() && f.size() <= kToqPathBytes) recentFiles.push_back(f);
    }
    AppMessages().SetResources(&AppResources());
    AppMessages().SetTitle(AppResources().String(IDS_APP_TITLE));
    platform::ApplyQtTranslation(AppResources());
    // 4, 6. main frame, shown as it was placed
    m_pMainWnd = std::make_unique<CMainFrame>(*this);
    commands.SetResources(&AppResources());
    BindCommands();
    m_pMainWnd->BuildMenu();
    commands.AddAccelerators(m_pMainWnd.get(), EditorAccelerators());
    InstallKeyFilter(*this);
    m_pMainWnd->ShowAsPlaced();
    // 7. language (with two or more packs)
    const LanguageChoice lang = ChooseLanguage(
        m_pMainWnd->LanguageNames(), AppProfile().GetString("Allgemein", "Sprache", ""), UserLanguageId());
    if (lang.run) {
        InsertLanguageMenu();
        if (lang.setIndex >= 0) m_pMainWnd->SetLanguage(lang.setIndex);
    }
    ReportRefusedSettings();
    // 8. folders; one editor at a time uses them
    CreateFolder("Tex");
    CreateFolder("Undo");
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(ResolvePath("Undo").string() + "/TOQ.LCK"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        Message(IDS_ALREADY_RUNNING, LoadString(IDS_ALREADY_RUNNING),
                ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
        lock_.reset();
        return false;
    }
    // 9. shared state and a new model
    EditMode = EditPhase = 0;
    modified = 0;
    m_bPointSelected = 0;
    data.ViewFlags = 287;
    ClearModel(model);
    // 10. the 3D view; its window tells the colour depth
    m_pView3D = std::make_unique<CView3D>(true);
    theView3D = m_pView3D.get();
    // The guide plane shows the reference view's region of the multi-view bitmap.
    m_pView3D->regionTexCoord = [this](int code, float u, float v, float& tu, float& tv) {
        const ViewRecord* view = m_Views.FindView(code);
        if (!view || model.bitmapWidth <= 0 || model.bitmapHeight <= 0) return false;
        tu = (static_cast<float>(view->rect.left) + u * static_cast<float>(view->rect.Width())) /
             static_cast<float>(model.bitmapWidth);
        tv = (static_cast<float>(view->rect.top) + v * static_cast<float>(view->rect.Height())) /
             static_cast<float>(model.bitmapHeight);
        return true;
    };
    m_pView3DWindow = m_pMainWnd->CreateView3DWindow(m_pView3D.get());
    m_pView3DWindow->SetInput(std::make_unique<View3DCommandInput>(*this));
    if (QScreen* screen = QGuiApplication::primaryScreen()) colourDepth = screen->depth();
    ModelReady = 0;
    // 11. colour depth
    if (!ColourDepthAccepted(colourDepth)) {
        Message(IDS_COLOUR_DEPTH, LoadString(IDS_COLOUR_DEPTH), ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
        return false;
    }
    // 12 to 14. graphics, scene, device and viewport
    m_pView3D->CreateScene();
    // The drawing area within the scroll bars, as a resize makes it later.
    const int created = m_pView3D->CreateDeviceAndViewport(std::max(m_pView3DWindow->ClientWidth(), 50),
                                                           std::max(m_pView3DWindow->ClientHeight(), 50));
    if (created == 2) {
        Message(IDS_NO_DRIVER, LoadString(IDS_NO_DRIVER), ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
        return false;
    }
    if (created != 0) {
        Message(IDS_DX_INIT, LoadString(IDS_DX_INIT), ModelBox::MB_OK);
        return false;
    }
    m_pView3D->SetBackground();
    // 15. options and the model-data sheet
    m_bMirrorMove = 1;
    CreateModelSheet();
    // 16. the command line, else a recovery, else the last project
    // The undo history starts once, after the chosen start (a project read or a recovery included): the
    // steps the start makes on the way are not written.
    undo.Hold(true);
    const bool started = StartFromCommandLine(args);
    undo.Hold(false);
    if (!started) return false;
    undo.Reset();
    // 17.
    m_pView3DWindow->update();
    return true;
}

namespace {
// Shows `w` and lets it paint before a modal message takes over the event loop.
void ShowPainted(QWidget& w) {
    QElapsedTimer waited;
    waited.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    w.repaint();
    QCoreApplication::processEvents();
}
} // namespace

bool CEditorApp::StartFromCommandLine(const std::vector<std::string>& args) {
    const CommandLineChoice choice = DecideCommandLine(args);
    // Undo files left at a start: the previous session did not end. Whatever this start opens, their
    // last state is kept and said where, before the undo history starts anew (and deletes them).
    std::vector<std::string> pending = PendingCopies(AppProfile());
    RecoveryResult rec =
        RecoverLastSession(AppProfile().GetString("Allgemein", "Texturpfad", ".\\"), pending);
    // A copy that opens, or opens beside its drawing, is named at every recovery until it is opened.
    if (rec.copied && rec.fault == RecoveryFault::None) pending = WithPendingCopy(pending, rec.path);
    if (rec.found) KeepPendingCopies(WithoutOpenedCopy(pending, ""));
    const bool opensCopy = choice.kind == StartKind::None;
    // A start message stands over the main window as the user sees it, not over a black one.
    if (rec.found || (opensCopy && !AppProfile().GetString("Allgemein", "Projekt", "").empty()))
        ShowPainted(*m_pMainWnd);
    if (rec.found) {
        const RecoveryReport report =
            ReportRecovery(rec, opensCopy, choice.path, [this](int id) { return LoadString(id); });
        Message(IDS_RECOVERY, report.text,
                ModelBox::MB_OK | (report.stop ? ModelBox::MB_ICONSTOP : ModelBox::MB_ICONINFORMATION));
    }
    if (choice.kind == StartKind::Model) {
        std::string title = choice.path;
        if (title.size() >= 4 && title.compare(title.size() - 4, 4, ".MOD") == 0)
            title.replace(title.size() - 4, 4, ".mod");
        SetMainWindowTitle(MainWindowTitle(LoadString(IDS_MAIN_TITLE), title));
        ModelPoint& p = model.points[0];
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        p.SpecialFunction = 0;
        p.reference = REF_NONE;
        p.marker = p.pickIndex = -1;
        model.pointCount = 1;
        m_pView3D->selectedPoint = 0;
        m_bPointSelected = 1;
        ModelReady = 1;
        // The same import as a model file opened from the menu, recent-file entry included.
        const ImportResult imported = ImportObject(*this, choice.path, 0);
        if (imported.addToRecent) AddToRecentFiles(*this, choice.path);
        modified = 0;
        if (imported.ok && model.objectCount > 0) {
            data.ViewFlags = 0;
            if (QMdiSubWindow* sub = m_pView3DWindow->SubWindow()) sub->showMaximized();
            if (m_pModData) m_pModData->ShowMinimised();
            UpdateAllPages();
            ::RefreshModel3D();
        } else {
            model.pointCount = 0;
            SetMainWindowTitle(MainWindowTitle(LoadString(IDS_MAIN_TITLE), ""));
        }
        return true;
    }
    if (choice.kind == StartKind::Project) {
        std::string path = choice.path;
        if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".MOP") == 0)
            path.replace(path.size() - 4, 4, ".mop");
        OpenProjectFile(path);
        return true;
    }
    std::string path;
    if (rec.found && !rec.unchanged && !rec.empty) {
        // The copy, where it can be opened; else the editor starts empty and the message said why.
        if (rec.canOpen) path = rec.path;
    } else {
        path = AppProfile().GetString("Allgemein", "Projekt", "");
        // The last project moved away: the message says how to open it at its new place.
        std::error_code ec;
        if (!path.empty() && !std::filesystem::exists(platform::ResolvePath(path), ec)) {
            Message(mtext::ProjectUnreadable,
                    FormatModelText(mtext::ProjectUnreadable,
                                    "Das Konstruktionsprojekt %s \r\nkann nicht gelesen werden.",
                                    path.c_str()) +
                        "\r\n\r\n" +
                        ModelText(mtext::LastProjectMoved,
                                  "Öffnen Sie es an seinem neuen Platz mit Datei > Projekt öffnen..."),
                    ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
            path.clear();
        }
    }
    bool opened = false;
    if (!path.empty() && rec.canOpen) {
        opened = OpenProjectFile(path);
        if (!opened) {
            // Checked and still not opened (its own message said why): the undo history about to
            // start must not take the last state with it.
            rec.kept = SetAsideUndoFile(rec.undoFile);
            Message(IDS_RECOVERY_UNDO_KEPT,
                    FormatText(LoadString(IDS_RECOVERY_SAVED_AS), {FullPath(rec.path)}) + "\r\n\r\n" +
                        FormatText(LoadString(IDS_RECOVERY_UNDO_KEPT), {FullPath(rec.kept)}),
                    ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
        }
    } else if (!path.empty()) {
        opened = OpenProjectFile(path);
    }
    if (!opened) {
        if (m_pModData) m_pModData->ShowRestored();
        if (QMdiSubWindow* sub = m_pView3DWindow->SubWindow()) sub->showNormal();
    }
    SetTitleFromProject();
    return true;
}

bool CEditorApp::OpenProjectFile(const std::string& path, const MissingBitmapNote& note) {
    const bool opened = OpenChosen(path, note);
    // A file read only in part is no project of the editor's: it stays off the list as it stays unsaved.
    if (opened && !projectPath.empty()) {
        AddToRecentFiles(*this, path);
        // A recovered copy opened, at the start or later as its message says: titled as what it is, and
        // no longer named at the next recovery.
        const std::vector<std::string> pending = PendingCopies(AppProfile());
        for (const std::string& copy : pending)
            if (SameFile(copy, projectPath)) {
                recoveredCopy_ = projectPath;
                KeepPendingCopies(WithoutOpenedCopy(pending, projectPath));
                break;
            }
    }
    SetTitleFromProject();
    return opened;
}

void CEditorApp::KeepPendingCopies(const std::vector<std::string>& pending) {
    Profile::Batch save(AppProfile());
    std::size_t kept = 0;
    for (const std::string& copy : pending)
        if (ToqSettingFault("Wiederhergestellt", "Kopie1", copy) == SettingFault::None)
            AppProfile().WriteString("Wiederhergestellt", "Kopie" + std::to_string(++kept), copy);
    for (int n = static_cast<int>(kept) + 1; n <= kPendingCopies; ++n)
        AppProfile().DeleteKey("Wiederhergestellt", "Kopie" + std::to_string(n));
}

bool CEditorApp::SettingKept(const std::string& section, const std::string& key, const std::string& value) {
    const SettingFault fault = ToqSettingFault(section, key, value);
    if (fault == SettingFault::None) return true;
    const bool folder = platform::EqualsNoCase(key, "Texturpfad");
    // Once for a name and the folder it lies in: a project's path and its folder come together.
    const auto related = [&](const std::string& other) {
        return value.starts_with(other) || other.starts_with(value);
    };
    for (const std::string& told : toldNotKept_)
        if (related(told)) return false;
    std::string why;
    if (fault == SettingFault::TooLong)
        why = FormatC(AppResources().FormatString(IDS_SETTING_TOO_LONG).c_str(),
                      std::to_string(Utf8ToCp1252(value).size()).c_str(),
                      std::to_string(ToqSettingRoom(section, key)).c_str());
    else
        why = LoadString(fault == SettingFault::LineBreak ? IDS_SETTING_LINE_BREAK : IDS_SETTING_CHARACTERS);
    NotKept told{value, why, folder};
    // Of a folder and a file in it met by one command, the file is named.
    for (NotKept& pending : notKeptToTell_)
        if (related(pending.value)) {
            told.folder = told.folder || pending.folder;
            if (value.size() > pending.value.size()) pending = std::move(told);
            pending.folder = pending.folder || folder;
            return false;
        }
    notKeptToTell_.push_back(std::move(told));
    // After the command at hand: a name met while a project opens is told over the project opened.
    if (m_pMainWnd && notKeptToTell_.size() == 1)
        QMetaObject::invokeMethod(
            m_pMainWnd.get(), [this] { TellNotKept(); }, Qt::QueuedConnection);
    return false;
}

void CEditorApp::TellNotKept() {
    std::vector<NotKept> tell;
    tell.swap(notKeptToTell_);
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(ResolvePath(AppProfile().Path()), ec);
    if (ec) where = AppProfile().Path();
    for (const NotKept& n : tell) {
        toldNotKept_.push_back(n.value);
        // A name beyond any path is shown by its ends.
        const std::string shown =
            n.value.size() > 300 ? n.value.substr(0, 150) + " ... " + n.value.substr(n.value.size() - 150)
                                 : n.value;
        std::string text = FormatC(AppResources().FormatString(IDS_SETTING_NOT_KEPT).c_str(), shown.c_str(),
                                   where.c_str(), n.why.c_str());
        if (n.folder) text += " " + LoadString(IDS_SETTING_FOLDER_NOT_KEPT);
        Message(IDS_SETTING_NOT_KEPT, text, ModelBox::MB_OK | ModelBox::MB_ICONEXCLAMATION);
    }
}

void CEditorApp::KeepSetting(const std::string& section, const std::string& key, const std::string& value) {
    if (SettingKept(section, key, value))
        AppProfile().WriteString(section, key, value);
    else
        AppProfile().DeleteKey(section, key);
}

void CEditorApp::SetTitleFromProject() {
    SetMainWindowTitle(MainWindowTitle(LoadString(IDS_MAIN_TITLE), projectPath));
}

void CEditorApp::ExitInstance() {
    Profile::Batch save(AppProfile());
    // A name the file cannot keep was used this session only (and said so): the others move up.
    std::vector<std::string> kept;
    for (const std::string& f : recentFiles)
        if (ToqSettingFault("MRU", "file1", f) == SettingFault::None) kept.push_back(f);
    for (int i = 1; i <= 6; ++i) {
        const std::string key = "file" + std::to_string(i);
        // Keys beyond the list would come back at the next start as entries of their own.
        if (i <= static_cast<int>(kept.size()))
            AppProfile().WriteString("MRU", key, kept[i - 1]);
        else
            AppProfile().DeleteKey("MRU", key);
    }
    save.Commit();
    DestroyModelSheet();
    lock_.reset();
}

bool CEditorApp::OnIdle(long) {
    undo.OnIdle();
    if (ModelReady == 0) {
        ModelReady = 1;
        ::RefreshModel3D();
    }
    const unsigned now = NowMs();
    const float elapsed = static_cast<float>(now - m_dwLastAnimTime) / 1000.0f;
    const ModelPage page = Pages().ActivePage();
    if (page == ModelPage::Rotor) {
        if (elapsed > 0.02f) {
            const float dt = std::min(elapsed, 0.1f);
            AnimateRotors(model, model.modelType == 1 ? -dt : dt);
            if (m_pView3D) m_pView3D->RenderViewport();
            m_dwLastAnimTime = now;
        }
        return true;
    }
    const int wheel = page == ModelPage::Wheel ? Pages().SelectedRow(ModelPage::Wheel) : -1;
    if (wheel >= 0 && wheel < model.groupCount && model.groups[wheel].GroupType == GROUP_WHEEL) {
        if (elapsed > 0.02f) {
            const float dt = std::min(elapsed, 0.1f);
            const int centre = model.pool.data[model.groups[wheel].g.w.block.Index() + 3];
            if (centre >= 0 && centre < MAX_MODEL_P) {
                WheelFrame& wf = theScene.wheelFrames[centre];
                wf.angle += 5 * dt;
                ModelMeshSet& ms = model.meshSet;
                if (wf.parentSlot >= 0 && wf.slot > 0 && ms.frames[wf.slot] && ms.frames[wf.parentSlot])
                    ms.frames[wf.slot]->SetOrientation(
                        ms.frames[wf.parentSlot],
                        platform::rm::Vec3(0, -std::sin(wf.angle), std::cos(wf.angle)),
                        platform::rm::Vec3(0, std::cos(wf.angle), std::sin(wf.angle)));
            }
            if (m_pView3D) m_pView3D->RenderViewport();
            m_dwLastAnimTime = now;
        }
        return true;
    }
    return false;
}

void CEditorApp::CreateModelSheet() {
    if (m_pModData) return;
    m_pModData = std::make_unique<CModData>(m_pMainWnd.get());
    m_pModData->UpdateAllPages();
}

void CEditorApp::DestroyModelSheet() {
    m_pModData.reset();
}

void CEditorApp::InsertLanguageMenu() {
    if (m_pMainWnd) m_pMainWnd->InsertLanguageMenu();
}

void CEditorApp::BindCommands() {
    commands.On(ID_FILE_NEW, [] {});
    commands.On(ID_APP_ABOUT, [this] {
        EndDefineModes();
        QMessageBox::about(m_pMainWnd.get(), QString::fromStdString(AppResources().DialogText(100, 0)),
                           QString::fromStdString(AppResources().DialogText(100, 1) + "\n" +
                                                  AppResources().DialogText(100, 2)));
    });
    commands.On(ID_APP_EXIT, [this] { m_pMainWnd->close(); });
    commands.On(ID_PROJECT_CLOSE, [this] {
        EndDefineModes();
        CloseProject();
    });
    commands.On(ID_PROJECT_SAVE, [this] {
        EndDefineModes();
        if (projectPath.empty())
            RunSaveAs();
        else
            SaveProject(projectPath);
    });
    commands.On(ID_PROJECT_SAVE_AS, [this] { RunSaveAs(); });
    commands.OnRange(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST,
                     [this](int id) { m_pMainWnd->SetLanguage(id - ID_LANGUAGE_FIRST); });
    commands.OnUpdateRange(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, [this](platform::CommandState& s) {
        s.SetCheck(s.id - ID_LANGUAGE_FIRST == m_pMainWnd->CurrentLanguage());
    });
    BindEditorCommands(*this);
    // Photogrammetry: its commands (those the command set leaves free) and its windows.
    RegisterPhotoCommands(*this);
    InstallPhotoHooks(*this);
}

void CEditorApp::EndDefineModes() {
    ::EndDefineModes();
}

// ---- services ----

// A TOQ.INI that is there but cannot be read is said so, in the language in force. It stays as it is:
// the profile refuses every write into it, the exit's too.
void CEditorApp::ReportRefusedSettings() {
    const platform::ReadStatus read = AppProfile().Status();
    if (read == platform::ReadStatus::Ok) return;
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(ResolvePath(AppProfile().Path()), ec);
    if (ec) where = AppProfile().Path();
    const std::string text =
        read == platform::ReadStatus::TooLarge
            ? FormatC(AppResources().FormatString(IDS_SETTINGS_TOO_LARGE).c_str(), where.c_str(),
                      std::to_string(FileSize(AppProfile().Path()).value_or(0)).c_str(),
                      std::to_string(AppProfile().SizeLimit()).c_str())
            : FormatC(AppResources().FormatString(IDS_SETTINGS_UNREADABLE).c_str(), where.c_str());
    Message(read == platform::ReadStatus::TooLarge ? IDS_SETTINGS_TOO_LARGE : IDS_SETTINGS_UNREADABLE, text,
            ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
}

int CEditorApp::Message(int /*id*/, const std::string& text, unsigned flags) {
    // Callers format the text of their id in the language in force (ModelText, LoadString).
    return AppMessages().Show(text, Buttons(flags), Icon(flags));
}

void CEditorApp::RmRelease(platform::rm::RmObject* object) {
    SceneRmRelease(object);
}

void CEditorApp::RmDeleteVisual(platform::rm::RmFrame* frame, platform::rm::RmVisual* visual) {
    SceneRmDeleteVisual(frame, visual);
}

void CEditorApp::RmDeleteChildFrame(platform::rm::RmFrame* parent, platform::rm::RmFrame* child) {
    SceneRmDeleteChildFrame(parent, child);
}

bool CEditorApp::RmLoadTexture(const std::string& path, bool transparent, std::uint32_t keyColour,
                               platform::rm::RmTexture** texture) {
    return SceneRmLoadTexture(path, transparent, keyColour, texture);
}

bool CEditorApp::RmLoadWrittenTexture(const std::string&, std::string_view bytes, bool transparent,
                                      std::uint32_t keyColour, platform::rm::RmTexture** texture) {
    return SceneRmDecodeTexture(bytes, transparent, keyColour, texture);
}

bool CEditorApp::RmPhotoTexture(platform::Image image, platform::rm::RmTexture** texture) {
    return SceneRmTexture(std::move(image), false, 0, texture);
}

void CEditorApp::ReleaseAxes() {
    if (m_pView3D) m_pView3D->ReleaseAxes();
}

void CEditorApp::UpdateAllPages() {
    if (m_pModData) m_pModData->UpdateAllPages();
}

// Undo and redo put the pages' selections back after the reload refilled their lists.
void CEditorApp::GetPageSelections(PageSelections& out) {
    PageHooks& p = Pages();
    out = {p.SelectedRow(ModelPage::Colour), p.SelectedRow(ModelPage::Point),
           p.SelectedRow(ModelPage::Face),   p.SelectedRow(ModelPage::Wheel),
           p.SelectedRow(ModelPage::Rudder), p.SelectedRow(ModelPage::Cylinder),
           p.SelectedRow(ModelPage::Rotor),  p.SelectedRow(ModelPage::Object),
           p.SelectedRow(ModelPage::Gear)};
}

void CEditorApp::RestorePageSelections(const PageSelections& in) {
    const std::pair<ModelPage, int> pages[] = {
        {ModelPage::Colour, in.colour}, {ModelPage::Point, in.point},   {ModelPage::Face, in.face},
        {ModelPage::Wheel, in.wheel},   {ModelPage::Rudder, in.rudder}, {ModelPage::Cylinder, in.cylinder},
        {ModelPage::Rotor, in.rotor},   {ModelPage::Object, in.object}, {ModelPage::Gear, in.gear}};
    for (const auto& [page, element] : pages)
        if (element >= 0 && PageCmds().Has(page)) PageCmds().Select(page, element);
}

void CEditorApp::ShowPointPair(int j, int k) {
    if (!PageCmds().Has(ModelPage::Point)) return;
    PageCmds().Activate(ModelPage::Point);
    PageCmds().Select(ModelPage::Point, k);
    PageCmds().Select(ModelPage::Point, j);
}

void CEditorApp::LockWindowUpdates(bool lock) {
    if (m_pMainWnd) m_pMainWnd->setUpdatesEnabled(!lock);
}

void CEditorApp::WaitCursor(bool on) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CEditorApp::SetMainWindowTitle(const std::string& title) {
    if (!m_pMainWnd) return;
    // The recovered copy's name is German whatever the language: the title says what the file is.
    const bool recovered = !recoveredCopy_.empty() && projectPath == recoveredCopy_ &&
                           (title == MainWindowTitle(LoadString(IDS_MAIN_TITLE), projectPath) ||
                            title == MainWindowTitle(LoadString(IDS_APP_TITLE), projectPath));
    m_pMainWnd->SetTitle(
        QString::fromStdString(recovered ? title + " " + LoadString(IDS_RECOVERED_MARK) : title));
}

bool CEditorApp::RunSaveAs() {
    FileDialogRequest req;
    req.save = true;
    req.title = ViewText(61419, "Konstruktionsprojekt speichern");
    req.filter = LoadString(IDS_PROJECT_FILTER);
    req.defaultExt = "mop";
    // The project finds its bitmap beside itself: it is saved in the bitmap's folder only.
    if (!data.bitmapName.empty()) req.initialFolder = GetDirOfPath(GetBitmapPath());
    for (;;) {
        auto chosen = AppFileDialogs().Run(req);
        if (!chosen) return false;
        if (!CheckSaveAsFolder(chosen->path)) continue;
        const bool saved = SaveAs(chosen->path);
        if (saved) {
            SetTitleFromProject();
            SettingKept("Allgemein", "Projekt", projectPath);
        }
        return saved;
    }
}

void CEditorApp::StoreAppSettings(ProjectData& out) {
    out.mirrorMove = m_bMirrorMove;
    Pages().PointListOrder(out.sortColumn, out.sortDirection); // without the page they stay
}

void CEditorApp::EndViewDefinition() {
    ::EndViewDefinition(*this);
}

void CEditorApp::ApplyAppSettings(const ProjectData& in) {
    m_bMirrorMove = in.mirrorMove != 0 ? 1 : 0;
    Pages().SetPointListOrder(in.sortColumn, in.sortDirection);
    if (PageCmds().Has(ModelPage::Point)) PageCmds().Run(PageAction::UpdateMirrorMoveCheck);
}

std::string CEditorApp::LoadString(int id) {
    return AppResources().String(id);
}

void CEditorApp::WriteProfileString(const std::string& section, const std::string& key,
                                    const std::string& value) {
    KeepSetting(section, key, value);
}

int CEditorApp::ViewCount() {
    return VIEW_SLOT_COUNT;
}

int CEditorApp::ViewTextureColour(int view) {
    if (view < 0 || view >= VIEW_SLOT_COUNT || !m_Views[view].Defined()) return -1;
    return m_Views[view].textureColour;
}

void CEditorApp::SetViewTextureColour(int view, int colour) {
    if (view >= 0 && view < VIEW_SLOT_COUNT && m_Views[view].Defined()) m_Views[view].textureColour = colour;
}

void CEditorApp::MainClientSize(int& width, int& height) {
    width = height = 0;
    if (m_pMainWnd) m_pMainWnd->ClientSize(width, height);
}
