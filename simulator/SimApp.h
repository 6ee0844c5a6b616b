#pragma once
// The simulator's application object: start-up and end, the idle loop that drives a flight, the
// flight's start and stop, and nearly every command of the menus.
#include "flight/SimModelLink.h"
#include "platform/base/Profile.h"
#include "platform/base/RefPtr.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/IdleDriver.h"
#include "platform/ui/ScreenSaver.h"
#include "scenery/WorldServices.h"
#include "simulator/AppState.h"
#include "simulator/Commands.h"
#include "simulator/DeviceChoice.h"
#include "simulator/Settings.h"
#include "simulator/ShellLogic.h"
#include "simulator/StartLists.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CSimView;
class QMenu;
class SceneryHost;
struct ScenerySetting;

class CSimApp : public QObject {
    Q_OBJECT
  public:
    CSimApp();
    ~CSimApp() override;

    // Start-up; false ends the program (with the exit code in `exitCode`).
    bool InitInstance();
    int ExitInstance();
    bool OnIdle(long count);

    void OnSimStart();
    void OnSimStop();
    // The scenery and the flown model: 0, -2 model failed, -3 the program is ending. A panorama that
    // fails falls back to `previous`, then to the 3D world (BuildSceneryOrFallBack): every command that
    // builds the scenery comes through here or through LoadSceneryRetry, and both through Rebuild.
    int BuildScenery(const ScenerySetting* previous = nullptr);
    int LoadSceneryRetry();
    // The flight's ground, start places and model from what the build left.
    void AfterSceneryBuild(int result);
    void UpdateTitle();
    // Draws the current state once (reset, one step).
    void DrawStillFrame();
    void ShowHelpTopic(const std::string& topic);
    bool HelpTopicExists(const std::string& topic) const;
    void OpenUrl(const std::string& url);
    // A message that comes while a flight may run: the flight holds still under it, silent and with the
    // pointer shown, and flies on after it (no stop, no restart).
    void ShowOverFlight(const std::string& text);
    // Every setting into TALVER.INI; false when a write failed.
    bool SaveAllSettings();
    // SaveAllSettings; a failure is told with the file and why, once while it lasts (a refusal at start
    // was told then); a save the pilot asked for, `always`, tells it each time.
    bool SaveAllSettingsTelling(bool always = false);
    // The frame's close: false keeps the window open.
    bool OnClose();

    // Render view input.
    void ViewKeyDown(int virtualKey, bool keypadPlus, bool keypadMinus);
    void ViewResized();
    void UpdateRenderViewRect();
    // The device and the view's rectangle follow the view's size when a resize slipped past them.
    void SyncViewSize();
    void ViewExposed();
    void ViewContextMenu(QPoint globalPos, QPoint local);
    void ViewMousePress(QPoint local);
    void ViewMouseMove(QPoint local);
    void ViewMouseRelease(QPoint local);
    void ViewDoubleClick();
    void ViewWheel(QPoint local, int delta);
    void SetCameraAngles(float heading, float pitch, float fov);
    void ZoomAt(float delta, float milliseconds);

    // The update handlers' view of the program.
    CommandContext Context() const;
    platform::CommandRegistry& Commands() { return commands_; }
    CMainFrame* Frame() const { return frame_.get(); }
    platform::Profile& Profile() { return profile_; }
    bool SoundAvailable() const { return soundDevice_ != nullptr; }
    int exitCode = 0;
    // Set when the program was told to end; before the event loop runs, the start-up stops on it.
    bool endRequested = false;
    int resumeFlag = 0;
    long long modelFileTime = 0;

    // The menu resource the last right click on the render view opened (0: none, or the windsock's page).
    int LastContextMenu() const { return lastContextMenu_; }
    // How often the view's size handler has reset the device.
    int ViewResets() const { return viewResets_; }
    // Back from the full-screen flight to the window.
    void SwitchFullScreen();

    void SetLanguage(int index);
    // The name of the language the program speaks now ("deutsch": the built-in texts).
    std::string LanguageInForce() const { return shell_.SavedLanguage(); }
    // Graphics device after a switch of adapter or device type.
    void RecreateDevice();

  private:
    // The steps of InitInstance.
    void RegisterResources();
    void CreateHiddenFrame();
    void FindLanguagePacks();
    void ShowFrame();
    void ChooseLanguage();
    void ReadStartSettings();
    void WaitUntilFramed();
    bool OpenGraphics();
    void ConnectFlightAndWorld();
    void DrawFirstFrame();
    void ConnectTransmitter();
    void StartIdleLoop();
    void RegisterCommands();
    void RebuildMenus();
    void BuildDisplayModeMenu();
    void InsertLanguageMenu();
    void UpdateLinkMenus();
    void FitStatusPanes(); // the frame-rate pane fits its texts in the language in force
    void InterfaceSearch();
    void RunInterfaceSearchPass();
    bool CreateDevice();
    void ReleaseDevice();
    // Runs a scenery build: a flight running when it comes is stopped for it and flies on after it.
    int Rebuild(const std::function<int()>& build);
    void StopAndRemember();
    void RestartIfRemembered();
    void OnAppAbout();
    void OnStartModelEditor();
    void OnSimulationOpen();
    void OnSimulationSave();
    void OnGraphicsDriver();
    void OnGraphicsCard();
    void OnDisplayMode(int id);
    void OnFullScreen(int on, int mode);
    void OnPanoResolution(int id);
    void OnPromenade();
    void OnAutostart();
    void OnHoverTraining();
    void OnTorqueTraining();
    // The training dialogs, begun by their commands and again at the end of each training flight.
    void RunHoverTraining();
    void RunTorqueTraining();
    // A cancelled training's still frame and the autostart's wait.
    void EndTraining();
    // While a training runs (any phase): the pilot's start place back and the training's dialog again;
    // false when no training is active.
    bool ContinueTraining();
    // Clears the training holds and gives the pilot's start place back; false when no training ran.
    bool GiveUpTraining();
    void OnChannelMonitor();
    void OnWebSite();
    void OnModelLink();
    void OnSceneryLink();
    void CheckAutostartTimer();
    // The engine sounds of the flown model at a flight's start (with "Sound ausgeben" on) and stop.
    void LoadEngineSounds();
    void ReleaseEngineSounds();
    // While no flight runs: the flown model read again once its file changed (an editor's export).
    void WatchModelFile();
    void UpdateCursor();
    bool ControlChecks();
    // The device over the whole screen for a flight; false (and back in the window) when it fails.
    bool EnterFullScreen();
    void ReportFullScreenFailure();
    // Pane 0 while a flight runs in the window.
    void ShowFlightDataPane();

    std::unique_ptr<CMainFrame> frame_;
    ShellState shell_;
    platform::Profile profile_{SettingsProfile(".\\TALVER.INI")};
    platform::CommandRegistry commands_;
    std::unique_ptr<platform::IdleDriver> idle_;
    platform::RefPtr<platform::Direct3D> d3d_;
    platform::RefPtr<platform::Device> device_;
    DeviceChoice choice_;
    ModelFileWatch modelWatch_;
    static constexpr std::uint32_t kModelCheckMs = 250;
    // How long the start waits for a window manager to frame the window before the device is made
    // anyway (then at the size the window has, reset once the frame comes).
    static constexpr int kFrameWaitMs = 1000;
    std::uint32_t lastModelCheck_ = 0;
    int modelWatchTimer_ = 0;
    std::unique_ptr<SceneryHost> sceneryHost_;
    // The sound device (null: the program runs silent) and the flown model's engine sounds.
    std::unique_ptr<platform::sound::SoundDevice> soundDevice_;
    EngineSounds engineSounds_;
    // The desktop's screen saver stays off while a flight runs.
    platform::ScreenSaverInhibitor screenSaver_{"TALVER"};
    // The step's calls into the engine and the 3D world (trees, windsock, light fading).
    WorldSimServices services_;
    ShellModelParamSource params_;
    QMenu* displayModeMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    int autostartTimer_ = 0;
    bool vsyncAvailable_ = true;
    bool recordPending_ = false;
    // The window's device set-up while a flight runs in full screen.
    platform::D3DPRESENT_PARAMETERS windowedParams_{};
    unsigned windowedAdapter_ = 0, windowedDevice_ = 0;
    bool fullScreenOwnDevice_ = false;
    int lastContextMenu_ = 0;
    int viewResets_ = 0;
    UrlShortcut sceneryLink_; // of the active panorama
    // The pilot's own start place (kind and parameter) of the trained model type, remembered by the
    // training commands and given back when the training ends.
    int rememberedStartKind_ = 0, rememberedStartExt_ = 0;
    bool closing_ = false; // the program is closing: a stopped flight continues no training
    int settingsFailureTold_ = -1; // why TALVER.INI was last not written, as told (a ReadStatus); -1 none
    // A training flight stopped: its dialog asks once whatever stopped it is done (the idle pass after it),
    // so that no flight starts under the stopping command's own dialog or before its work.
    bool trainingAsked_ = false;
    bool trainingAfterMonitor_ = false; // ... and only once the channel monitor the stop opened is closed
    // cursor
    QPoint lastCursor_{-1, -1};
    std::uint32_t cursorMoveTime_ = 0;
    // render view input
    bool startOnRelease_ = false, dragging_ = false;
    float dragX_ = 0, dragY_ = 0, dragPitch_ = 0, dragHeading_ = 0;
    std::uint32_t lastWheel_ = 0;
    QPoint cursorPos_;
    float heading_ = 90, pitch_ = 0, fov_ = 0.7f;
    std::vector<platform::Accelerator> accelerators_;

  protected:
    void timerEvent(QTimerEvent* event) override;
    // The accelerator table for keys of the main window and its render view.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The menu bar walks its items with the keys (after Alt, or a menu closed with Escape).
    bool MenuBarHoldsKeyboard() const;
    void ReleaseMenuBarKeyboard();
};

extern CSimApp* theApp;

// The program: start-up, message loop, end. `argv` as main received it. `started` runs once the
// start-up is done (test programs hook in there).
int RunTalver(int argc, char** argv, const std::function<void()>& started = {});
