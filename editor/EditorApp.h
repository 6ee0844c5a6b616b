#pragma once
// The editor's application object: start-up, idle work and shut-down, the state every part of
// the editor reads (display switches, edit mode, paths), and the model data's services.
#include <QLockFile>

#include <memory>
#include <string>
#include <vector>

#include "editor/EditorStartup.h"
#include "editor/Scene3D.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModelServices.h"
#include "platform/ui/CommandRegistry.h"

class CMainFrame;
class CModData;
class CView3D;
class View3DWindow;

// String ids of the editor's own messages beyond the ones of the original program (those of a
// recovery at start: EditorStartup.h).
enum EditorStringId : int {
    IDS_MAIN_TITLE = 128, // the main window's title
    IDS_IDLE_MESSAGE = 57345,
    IDS_COLOUR_DEPTH = 61217,
    IDS_NO_DRIVER = 61219,
    IDS_DX_INIT = 61410,
    IDS_MODEL_DATA = 61411,
    IDS_SAVE_CHANGES = 61421,
    IDS_VIEW3D = 61483,
    IDS_LANGUAGE = 61509,
    IDS_SCENE_LIMITS = 62001,
    IDS_ALREADY_RUNNING = 62003,
    IDS_SETTINGS_TOO_LARGE = 62490, // TOQ.INI refused at start: kept, and the editor runs on defaults
    IDS_SETTINGS_UNREADABLE = 62491,
    IDS_IMPORT_OPEN = 62004,
    IDS_IMPORT_LINE = 62005,
    IDS_SHEET_SUMMARY = 62006,
    IDS_PROJECT_FILTER = 62007,
    IDS_SETTING_NOT_KEPT = 62570, // a name TOQ.INI cannot keep: what the editor does without it
    IDS_SETTING_CHARACTERS = 62571,
    IDS_SETTING_LINE_BREAK = 62572,
    IDS_SETTING_TOO_LONG = 62573,
    IDS_SETTING_FOLDER_NOT_KEPT = 62574,
};

// Command ids the shell binds itself; the command set adds the rest.
enum EditorCommandId : int {
    ID_FILE_NEW = 57600,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_PROJECT_SAVE = 32771,
    ID_PROJECT_SAVE_AS = 32772,
    ID_PROJECT_OPEN = 32787,
    ID_PROJECT_CLOSE = 32789,
    ID_LANGUAGE_FIRST = 32895,
    ID_LANGUAGE_LAST = 32904,
    ID_VIEW_SIDE = 32905,
    ID_VIEW_TOP = 32906,
    ID_VIEW_FRONT = 32907,
};

class CEditorApp : public EditorProject, public ModelServices {
  public:
    CEditorApp();
    ~CEditorApp() override;

    // Start-up; false ends the program. `args` are the command-line arguments after the program.
    bool InitInstance(const std::vector<std::string>& args);
    void ExitInstance();
    bool OnIdle(long count);
    void CreateModelSheet();
    void DestroyModelSheet();
    void InsertLanguageMenu();
    void EndDefineModes();
    void SetTitleFromProject();
    // The one way a project is opened (start-up, command line, recent files, File menu): the path
    // becomes the project's only when its file was read; a failed open leaves the previous project.
    bool OpenProjectFile(const std::string& path, const MissingBitmapNote& note = {});
    // Whether TOQ.INI can keep `value` under `key` (ToqSettingFault). When it cannot, the user is told
    // once what and why (after the command at hand), and nothing is written for it.
    bool SettingKept(const std::string& section, const std::string& key, const std::string& value);
    // The one write of a name the editor remembers across runs (the last project, its folder): a value
    // TOQ.INI cannot keep leaves the key without one (what it held named another file) and is told once.
    void KeepSetting(const std::string& section, const std::string& key, const std::string& value);

    // ModelServices
    int Message(int id, const std::string& text, unsigned flags) override;
    void RmRelease(platform::rm::RmObject* object) override;
    void RmDeleteVisual(platform::rm::RmFrame* frame, platform::rm::RmVisual* visual) override;
    void RmDeleteChildFrame(platform::rm::RmFrame* parent, platform::rm::RmFrame* child) override;
    bool RmLoadTexture(const std::string& path, bool transparent, std::uint32_t keyColour,
                       platform::rm::RmTexture** texture) override;
    bool RmLoadWrittenTexture(const std::string& path, std::string_view bytes, bool transparent,
                              std::uint32_t keyColour, platform::rm::RmTexture** texture) override;
    // The multi-view bitmap as the model's main texture, from its pixels as read for the bitmap window.
    bool RmPhotoTexture(platform::Image image, platform::rm::RmTexture** texture);
    bool View3DExists() override { return m_pView3D != nullptr; }
    void ReleaseAxes() override;
    void RefreshModel3D() override { ::RefreshModel3D(); }
    void UpdateAllPages() override;
    void GetPageSelections(PageSelections& out) override;
    void RestorePageSelections(const PageSelections& in) override;
    void ShowPointPair(int j, int k) override;
    void LockWindowUpdates(bool lock) override;
    void WaitCursor(bool on) override;
    void SetMainWindowTitle(const std::string& title) override;
    bool RunSaveAs() override;
    std::string LoadString(int id) override;
    void WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value) override;
    void MainClientSize(int& width, int& height) override;
    // The MDI children's placements and stacking order in the project (ProjectWindows.cpp).
    void CollectWindows(ProjectWindows& out) override;
    void ApplyWindows(const ProjectWindows& in, bool undoFile) override;
    void WindowsAsStored(const ProjectWindows& stored) override { windowsAsStored_ = stored; }
    // The views' texture colours, by view slot (-1 for a free slot).
    int ViewCount() override;
    int ViewTextureColour(int view) override;
    void SetViewTextureColour(int view, int colour) override;

    int& ViewFlags() { return data.ViewFlags; }

    int m_bMirrorMove = 0;
    int m_bPointSelected = 0;
    int EditMode = 0, EditPhase = 0;
    int m_nEditPoint = -1; // the point a point edit drags or inserts
    unsigned m_dwLastAnimTime = 0;
    std::vector<std::string> recentFiles;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<CModData> m_pModData; // comes and goes while the frame lives; destroyed before it
    std::unique_ptr<CView3D> m_pView3D;
    View3DWindow* m_pView3DWindow = nullptr; // owned by the main frame
    platform::CommandRegistry commands;
    int colourDepth = 32;
    // Whether the start-up failed before the frame could stay (for the caller's exit code).
    bool startFailed = false;

  protected:
    void StoreAppSettings(ProjectData& out) override;
    void ApplyAppSettings(const ProjectData& in) override;
    void EndViewDefinition() override;

  private:
    void ReportRefusedSettings();
    void BindCommands();
    bool StartFromCommandLine(const std::vector<std::string>& args);
    // The recovered copies not opened yet, into TOQ.INI (what it cannot hold is named by the message of
    // its recovery only).
    void KeepPendingCopies(const std::vector<std::string>& pending);
    std::unique_ptr<QLockFile> lock_;
    std::string recoveredCopy_; // a recovered copy opened (at the start or later), while it is the project
    ProjectWindows windowsAsStored_; // of the project opened last, as its file holds them
    // Names TOQ.INI cannot keep: those told (with their folders), and those to tell with their texts.
    struct NotKept {
        std::string value, why;
        bool folder = false; // the folder a recovery copy goes to
    };
    std::vector<std::string> toldNotKept_;
    std::vector<NotKept> notKeptToTell_;
    void TellNotKept();
};

extern CEditorApp* theApp;

// The lock that keeps a second editor off the shared folders "Undo" and "Tex"; null when another
// running editor holds it (a lock left by a crashed editor is taken over).
std::unique_ptr<QLockFile> LockWorkingFolders();
