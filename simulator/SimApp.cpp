#include "simulator/SimApp.h"
#include "simulator/SceneryDialog.h"
#include "scenery/PanoScenery.h"

#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/RotorDiscs.h"
#include "engine/SimModel.h"
#include "flight/FrameTiming.h"
#include "flight/FunctionCheck.h"
#include "flight/ParamTable.h"
#include "flight/Recorder.h"
#include "flight/Sim.h"
#include "flight/Terrain.h"
#include "flight/Training.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/GLDirect3D.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SingleInstance.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldServices.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/DialogTexts.h"
#include "simulator/Dialogs.h"
#include "simulator/FlightDialogs.h"
#include "simulator/MainFrame.h"
#include "simulator/Settings.h"
#include "simulator/ShellActions.h"
#include "simulator/ShellDialogs.h"
#include "simulator/ShellLogic.h"
#include "simulator/SimStrings.h"
#include "simulator/SimView.h"
#include "simulator/StartSettings.h"
#include "simulator/TransmitterDialogs.h"
#include "transmitter/Funktion.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

using platform::AppMessages;
using platform::AppResources;
using platform::MessageButtons;
using platform::MessageIcon;

CSimApp* theApp = nullptr;

namespace {

std::string Str(int id) {
    return AppResources().String(id);
}
QString QStr(int id) {
    return QString::fromStdString(Str(id));
}

} // namespace

namespace {

// The scenery build's calls back into the application.
class ShellSceneryHost : public SceneryHost {
  public:
    explicit ShellSceneryHost(CSimApp& app) : app_(app) {}
    void UpdateTitle() override { app_.UpdateTitle(); }
    void UpdateSceneryLinkMenu() override {}
    void SetWaitCursor(bool on) override {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }
    void ShowMessage(int, const std::u16string& text, Icon icon) override {
        AppMessages().Show(platform::Utf16ToUtf8(text), MessageButtons::Ok,
                           icon == Icon::None ? MessageIcon::None : MessageIcon::Stop);
    }
    std::u16string LoadText(int id) override {
        return AppResources().HasString(id) ? platform::Utf8ToUtf16(Str(id)) : SceneryHost::LoadText(id);
    }
    bool OnModelParameters() override {
        ModelParametersDialog();
        return true;
    }
    bool OnModelSelect() override { return ModelSelectDialog(); }
    void EndProgram(int code) override {
        app_.SaveAllSettings();
        app_.exitCode = code;
        app_.endRequested = true;
        QApplication::exit(code); // does nothing before the event loop runs: the start-up looks at the flag
    }

  private:
    CSimApp& app_;
};

} // namespace

CSimApp::CSimApp() {
    theApp = this;
}

CSimApp::~CSimApp() {
    SetFlightStatusSink(nullptr);
    if (idle_) idle_->Stop();
    ReleaseDevice();
    d3d_.Reset();
    theApp = nullptr;
}

CommandContext CSimApp::Context() const {
    CommandContext c;
    c.simRunning = SimRunning;
    c.recorderState = RecorderStateNow();
    c.interfacePort = InterfacePort;
    c.interfaceType = InterfaceType;
    c.panoramaMode = PanoramaMode;
    c.panoResolution = Panoaufloesung;
    c.monitorOpenCount = MonitorOpenCount;
    c.modelType = CurrentModel ? CurrentModel->modelType : PhysikParamTable[0].info.modelType;
    c.simFullScreen = SimFullScreen;
    c.fullScreenModeIndex = FullScreenModeIndex;
    c.autostart = AutostartEnabled;
    c.vsync = VSync;
    c.vsyncAvailable = vsyncAvailable_;
    c.desktopModeAvailable = choice_.DesktopModeAvailable();
    c.currentLanguage = shell_.CurrentLanguage;
    c.modelLink = CurrentModel && !CurrentModel->linkUrl.empty();
    c.sceneryLink = PanoramaMode && !sceneryLink_.url.empty();
    return c;
}

// --- start-up ---------------------------------------------------------------------------------------

bool CSimApp::InitInstance() {
    RegisterResources();
    CreateHiddenFrame();
    FindLanguagePacks();
    RegisterCommands();
    RebuildMenus();
    accelerators_ = AcceleratorTable();
    qApp->installEventFilter(this);
    ShowFrame();
    ChooseLanguage();
    if (!ColourDepthUsable(shell_.ScreenBitsPerPixel)) {
        AppMessages().Show(sid::NeedsColourDepth, MessageButtons::Ok, MessageIcon::Stop);
        exitCode = 1;
        return false;
    }
    ReadStartSettings();
    WaitUntilFramed();
    if (!OpenGraphics()) {
        exitCode = 1;
        return false;
    }
    ConnectFlightAndWorld();
    if (endRequested) return false;
    DrawFirstFrame();
    ConnectTransmitter();
    StartIdleLoop();
    return !endRequested;
}

void CSimApp::RegisterResources() {
    RegisterSimulatorResources(AppResources());
    SetFlightStringSource([](int id) { return AppResources().HasString(id) ? Str(id) : std::string(); });
    platform::AppMessages().SetResources(&AppResources());
    platform::AppMessages().SetTitle("TALVER");
    commands_.SetResources(&AppResources());
    platform::ApplyQtTranslation(AppResources());
}

// The frame exists, placed but hidden, before the menus are built into it.
void CSimApp::CreateHiddenFrame() {
    MonitorOpenCount = 0;
    DeviceReady = 0;
    SimRunning = 0;
    SimFullScreen = 0;

    frame_ = std::make_unique<CMainFrame>();
    if (auto* qt = dynamic_cast<platform::QtMessageService*>(&platform::AppMessages()))
        qt->SetParent(frame_.get());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        shell_.ScreenWidth = screen->geometry().width();
        shell_.ScreenHeight = screen->geometry().height();
        shell_.ScreenBitsPerPixel = screen->depth();
    }
    shell_.MainWindowPlacement = LoadWindowPlacement(profile_, shell_.ScreenWidth, shell_.ScreenHeight);
    platform::WindowPlacement hidden = shell_.MainWindowPlacement;
    hidden.showCmd = platform::WindowPlacement::Hide;
    platform::SetWindowPlacement(frame_.get(), hidden);
}

void CSimApp::FindLanguagePacks() {
    shell_.LanguageNames = {};
    shell_.LanguageCount = 0;
    shell_.CurrentLanguage = -1;
    for (const auto& pack : platform::ListLanguagePacks("SPRACHEN", kMaxLanguages)) {
        shell_.LanguageNames[static_cast<std::size_t>(shell_.LanguageCount)] = pack.name;
        if (platform::ToLower1252(pack.name) == "deutsch") shell_.CurrentLanguage = shell_.LanguageCount;
        ++shell_.LanguageCount;
    }
}

void CSimApp::ShowFrame() {
    platform::SetWindowPlacement(frame_.get(), shell_.MainWindowPlacement);
    frame_->show();
    if (shell_.MainWindowPlacement.showCmd == platform::WindowPlacement::Maximized) frame_->showMaximized();
}

// A window manager frames the window some time after it shows, and the placement then fits the view into
// the frame: the device is made once that has happened, at the size the view keeps. Without a window
// manager the window shows at once.
void CSimApp::WaitUntilFramed() {
    CSimView* view = frame_->View();
    QElapsedTimer waited;
    waited.start();
    while (!view->isExposed() && frame_->isVisible() && !waited.hasExpired(kFrameWaitMs))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    // What the frame's coming posted (the placement's fitting) runs before the device is made.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// With two or more packs: the saved language, else the user's, else the one the user picks.
void CSimApp::ChooseLanguage() {
    if (shell_.LanguageCount < 2) return;
    std::vector<std::string> names(shell_.LanguageNames.begin(),
                                   shell_.LanguageNames.begin() + shell_.LanguageCount);
    const std::string saved = profile_.GetString("Allgemein", "Sprache", "");
    const std::string user = LanguageForLocale(QLocale::system().name().left(2).toStdString());
    LanguageDecision d = DecideLanguage(names, shell_.CurrentLanguage, saved, user);
    if (d.askUser) {
        std::string chosen = RunLanguageDialog(frame_.get(), names, shell_.CurrentLanguage);
        d.switchTo =
            chosen.empty() || platform::EqualsNoCase(chosen, "deutsch") ? -1 : FindLanguage(names, chosen);
    }
    InsertLanguageMenu();
    if (d.switchTo >= 0) SetLanguage(d.switchTo);
}

void CSimApp::ReadStartSettings() {
    Training.Clear();
    InitFunktionTable();
    ReadSimParaIni();
    CursorShown = 1;

    // Without a sound device the program runs silent, and says nothing.
    soundDevice_ = platform::sound::OpenSoundDevice();
    engineSounds_.device = soundDevice_.get();
    engineSounds_.wait = [](float seconds) { WaitSeconds(seconds); };

    // A settings file that cannot be read is said so, and kept: the program runs on the defaults, and
    // every write into that file is refused (the exit's too).
    if (const platform::ReadStatus read = LoadSettings(profile_, SoundAvailable());
        read != platform::ReadStatus::Ok) {
        ReportSettingsRefused(profile_.Path(), read, sid::SettingsDefaultsAtStart, AppMessages());
        settingsFailureTold_ = static_cast<int>(read); // the saves that this refusal stops are told by it
        LoadSettings(platform::Profile(), SoundAvailable());
    }
}

// The Direct3D stand-in and the chosen device; false (with its message shown) when there is none.
bool CSimApp::OpenGraphics() {
    std::string error;
    d3d_ = platform::RefPtr<platform::Direct3D>::Adopt(platform::CreateGLDirect3D(&error));
    if (!d3d_) {
        AppMessages().Show(sid::NeedsOpenGL, MessageButtons::Ok, MessageIcon::Stop);
        return false;
    }
    D3D8Adapter = profile_.GetString("Allgemein", "D3D8Adapter", "");
    D3D8Device = profile_.GetString("Allgemein", "D3D8Device", "");
    if (choice_.Enumerate(*d3d_, D3D8Adapter, D3D8Device) < 0 || !CreateDevice()) {
        d3d_.Reset();
        AppMessages().Show(sid::NoGraphicsDriver, MessageButtons::Ok, MessageIcon::Stop);
        return false;
    }
    // A software rasteriser is no hardware device, however it is reached.
    if (d3d_->IsSoftwareRenderer()) choice_.halFound = 0;
    return true;
}

void CSimApp::ConnectFlightAndWorld() {
    SetModelParamSource(&params_);
    InstallEngineHooks(Simulation);
    ModelHooks().modelFileTimeRead = [this](long long t) { modelFileTime = t; };
    ModelHooks().modelLoaded = [this](SimModel& m) {
        // The model's web link: the Internet shortcut beside its file.
        const UrlShortcut link = ReadUrlShortcut(LoadedModelPath);
        m.linkName = link.name;
        m.linkUrl = link.url;
        UpdateLinkMenus();
    };
    services_.sim = &Simulation;
    services_.display = d3d_->GetDisplaySync();
    services_.vsync = &VSync;
    services_.vsyncMenuEnabled = &vsyncAvailable_;
    services_.readSettings = [](SimParams& sp) { ApplySwitches(Switches, sp, PanoStart); };
    Simulation.services = &services_;
    Simulation.useTables = true;
    Simulation.recorder = &Flugrecorder;
    Simulation.sounds = &engineSounds_;
    sceneryHost_ = std::make_unique<ShellSceneryHost>(*this);
    SetSceneryHost(sceneryHost_.get());
    InstallPanoramaScenery(&ProgramPanoHost());
    InitWorld(device_);
    AfterSceneryBuild(CurrentModel && CurrentModel->pointCount > 0 ? kSceneryOk : kSceneryModelMissing);
}

void CSimApp::DrawFirstFrame() {
    PendingKey = 0;
    GetFrameStep(1);
    PrepareHelModel();
    ResetSimulation();
    SimulationStep();
    BuildDisplayModeMenu();
    UpdateTitle();
    FitStatusPanes();
}

void CSimApp::ConnectTransmitter() {
    // The interface search reports into the message pane while it runs.
    SetFlightStatusSink([this](const std::string& text) {
        if (!frame_) return;
        frame_->SetPaneText(0, QString::fromStdString(text));
        frame_->RepaintPanes();
    });
    InterfaceSearch();
    if (!choice_.halFound)
        AppMessages().Show(sid::NoHardwareDriver, MessageButtons::Ok, MessageIcon::Information);
    CheckAutostartTimer();
    GetFrameStep(1);
}

void CSimApp::StartIdleLoop() {
    idle_ = std::make_unique<platform::IdleDriver>([this](long count) { return OnIdle(count); });
    idle_->Start();
    // Wakes the idle pass now and then, so the model file is watched while nothing else happens.
    modelWatchTimer_ = startTimer(kModelCheckMs);
}

void CSimApp::FitStatusPanes() {
    // The frame rate at its widest ("%2.0f" of a three-digit rate) and the other texts of the pane.
    frame_->FitRatePane(
        {QStr(10), QString::fromStdString(platform::FormatC(AppResources().FormatString(sid::SimulationFps).c_str(), 888.0)), QStr(61205)});
}

void CSimApp::InterfaceSearch() {
    for (;;) {
        RunInterfaceSearchPass();
        if (InterfacePort != 0) {
            SetDefaultCalibration();
            const InterfaceSnapshot saved = CaptureInterfaceState();
            LoadKalibrierung(profile_);
            ResetSimulation();
            const bool uncalibrated = KalibriertFlag == 0;
            RestoreInterfaceState(saved);
            if (uncalibrated) CalibrateNeutralDialog();
            int unassigned = 0;
            for (const FunktionEntry& f : FunktionTable)
                unassigned += f.channel == NO_CHANNEL;
            if (NeedsChannelAssignment(unassigned, KalibriertFlag)) ChannelAssignmentDialog(-1);
            return;
        }
        frame_->SetPaneText(0, QStr(sid::Ready));
        if (RunInterfaceErrorDialog(frame_.get()) != 4) return;
    }
}

void CSimApp::RunInterfaceSearchPass() {
    auto dialog = ShowInterfaceSearchDialog(frame_.get());
    FindInterface();
    ReadInterfaceVariant();
    WaitSeconds(0.2f);
    if (InterfaceType != INTERFACE_USB) {
        FindInterface();
        ReadInterfaceVariant();
    }
    dialog.reset();
}

bool CSimApp::CreateDevice() {
    CSimView* view = frame_->View();
    platform::PrepareGLWindow(view, VSync != 0);
    const QSize size = view->size() * view->devicePixelRatio();
    platform::HRESULT hr = choice_.CreateWindowedDevice(*d3d_, static_cast<platform::HWND>(view),
                                                        size.width(), size.height(), device_.Put());
    if (platform::FAILED(hr) || !device_) return false;
    device_->Clear(0, nullptr,
                   platform::D3DCLEAR_TARGET | platform::D3DCLEAR_ZBUFFER | platform::D3DCLEAR_STENCIL,
                   0xFFD4D0C8, 1.0f, 255);
    device_->BeginScene();
    device_->EndScene();
    Renderer.SetDevice(device_);
    device_->GetDeviceCaps(&Renderer.caps);
    DeviceReady = 1;
    // V-Sync paces by the raster position: without it the item is disabled.
    vsyncAvailable_ = (Renderer.caps.Caps & platform::D3DCAPS_READ_SCANLINE) != 0;
    if (Panoaufloesung == 0)
        Panoaufloesung = PanoResolutionForTextureMemory(device_->GetAvailableTextureMem());
    LoadedModelPath.clear();
    Renderer.SetDefaultRenderStates();
    ViewResized();
    ResetDeviceHook = [this]() -> platform::HRESULT {
        if (!device_) return platform::D3DERR_INVALIDCALL;
        return ResetLostDevice(*d3d_, *device_, choice_, SimFullScreen && SimRunning,
                               [this] { UpdateRenderViewRect(); });
    };
    FrameWaitCursorHook = [this](bool on) {
        if (SimRunning || choice_.halFound) return;
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    return true;
}

void CSimApp::ReleaseDevice() {
    DeviceReady = 0;
    ResetDeviceHook = nullptr;
    FrameWaitCursorHook = nullptr;
    if (device_) {
        Renderer.ReleaseDeviceObjects();
        Renderer.SetDevice(nullptr);
        device_.Reset();
    }
}

int CSimApp::ExitInstance() {
    DeleteRotorDiscFiles();
    return exitCode;
}

// --- scenery ----------------------------------------------------------------------------------------

int CSimApp::BuildScenery(const ScenerySetting* previous) {
    return Rebuild([previous] { return ::BuildSceneryOrFallBack(previous); });
}

int CSimApp::LoadSceneryRetry() {
    return Rebuild([] { return ::LoadSceneryRetry(); });
}

int CSimApp::Rebuild(const std::function<int()>& build) {
    // No flight runs through a rebuild. One that runs now (a caller that did not stop it) is stopped the
    // whole way (its sound, the screen saver, full screen) and flies on in the new world. When it cannot,
    // its training ends with it.
    const bool flew = SimRunning != 0;
    const bool resume = flew && RecorderStateNow() == RECORDER_IDLE;
    if (flew) {
        const int keep = resumeFlag;
        resumeFlag = 1; // it flies on: the stop does not wait for the transmitter to go off
        OnSimStop();
        resumeFlag = keep;
    }
    const int r = build();
    AfterSceneryBuild(r);
    if (resume && r == kSceneryOk && !endRequested) {
        OnSimStart();
    } else if (flew && r != kSceneryFatal && GiveUpTraining()) {
        frame_->SetPaneText(0, QStr(sid::Ready));
    }
    return r;
}

void CSimApp::AfterSceneryBuild(int result) {
    // The flight's view of the world and the model.
    if (result == kSceneryFatal || !WorldModel || PanoramaMode) {
        ClearWorldFromSimulation();
        if (result == kSceneryFatal || !WorldModel) return;
    } else {
        ApplyWorldToSimulation(Simulation);
    }
    if (result == kSceneryOk && CurrentModel && CurrentModel->pointCount > 0)
        BodyFromModel(*CurrentModel, Simulation.model);
    UpdateLinkMenus();
}

void CSimApp::UpdateTitle() {
    if (!frame_) return;
    // During playback the flight's description, a shipped flight's in the language in force.
    std::string played = Flugrecorder.header.description;
    if (const int id = DemoTitleId(played); id != 0) played = DlgString(id);
    frame_->setWindowTitle(QString::fromStdString(WindowTitle(
        Str(25), RecorderStateNow() == RECORDER_PLAYBACK, played, Parameterfile, Geaendert != 0, Str(26))));
}

void CSimApp::DrawStillFrame() {
    if (SimRunning) return; // a flight draws itself; a reset would start it again
    PrepareHelModel(); // for either kind: the aeroplane's own preparation comes with its flight model
    ResetSimulation();
    SimulationStep();
    Renderer.RenderFrame(1);
}

// --- idle loop --------------------------------------------------------------------------------------

bool CSimApp::OnIdle(long) {
    Simulation.simRunning = SimRunning;
    SyncViewSize();
    if (!SimRunning) {
        if (!CursorShown) {
            QGuiApplication::restoreOverrideCursor();
            CursorShown = 1;
        }
        frame_->SetPaneText(0, QStr(sid::Ready));
        frame_->SetPaneText(1, QStr(sid::SimulationStopped));
    } else {
        UpdateCursor();
        Simulation.pendingKey = PendingKey;
        PendingKey = 0;
        services_.demoPlaying = RecorderStateNow() == RECORDER_PLAYBACK;
        const float r = SimulationStep();
        if (r > 0 && !SimFullScreen) {
            frame_->SetPaneText(
                1, QString::fromStdString(platform::FormatC(AppResources().FormatString(sid::SimulationFps).c_str(), r)));
            ShowFlightDataPane();
        }
        if (r < -2.0f) OnSimStop();
        if (AutostartEnabled && InterfaceType == INTERFACE_USB && !UsbChannels.transmitterOn &&
            RecorderStateNow() != RECORDER_PLAYBACK && RecorderStateNow() != RECORDER_DEMO_ENDED &&
            SimRunning)
            OnSimStop();
    }
    CheckInterfaceSilence(); // a silent interface shows as InterfaceError below
    if (InterfaceError != 0 && SimRunning && RecorderStateNow() != RECORDER_PLAYBACK) {
        OnSimStop();
        for (;;) {
            if (AppMessages().Show(sid::InterfaceNotAnswering, MessageButtons::RetryCancel,
                                   MessageIcon::Stop) != platform::IDRETRY)
                break;
            RunInterfaceSearchPass();
            if (InterfacePort != 0) break;
        }
    }
    // The training's dialog after a stop, once nothing else is open (a minimised window asks when it comes
    // back, a channel monitor opened by the stop when it is closed).
    if (trainingAfterMonitor_ && !ChannelMonitorWindow()) trainingAfterMonitor_ = false;
    if (!SimRunning && trainingAsked_ && !trainingAfterMonitor_ && !frame_->isMinimized()) {
        trainingAsked_ = false;
        ContinueTraining();
    }
    if (!SimRunning) WatchModelFile();
    return SimRunning != 0;
}

void CSimApp::WatchModelFile() {
    // A few looks a second are plenty: the watch timer brings an idle pass for each.
    const std::uint32_t now = platform::TimeGetTime();
    if (now - lastModelCheck_ < kModelCheckMs) return;
    lastModelCheck_ = now;
    const long long fileTime = ModelFileTime();
    if (!modelWatch_.Changed(modelFileTime, fileTime, now)) return;
    // Same path, new contents: the model is read again, not taken as loaded.
    LoadedModelPath.clear();
    SceneryRebuild = 0;
    const int r = BuildScenery();
    // Whatever came of it, this version of the file has been seen; a broken file is not read again
    // until it changes.
    modelFileTime = fileTime;
    if (r == 0) {
        ResetSimulation();
        SimulationStep();
        Renderer.RenderFrame(1);
    }
}

void CSimApp::ShowFlightDataPane() {
    if (auto text =
            FlightDataPaneText(RecorderStateNow() == RECORDER_RECORDING, Flugrecorder.byteCount,
                               Switches.DATENANZEIGE != 0, Simulation.statusLine,
                               AppResources().FormatString(sid::RecordingKBytes)))
        frame_->SetPaneText(0, QString::fromStdString(*text));
}

namespace {
// Whether the screen position lies on the window, while it is shown.
bool OnWindow(const QWidget* window, QPoint pos) {
    return window && window->isVisible() && window->frameGeometry().contains(pos);
}
} // namespace

void CSimApp::UpdateCursor() {
    const QPoint pos = QCursor::pos();
    const std::uint32_t now = platform::TimeGetTime();
    if (pos != lastCursor_) {
        cursorMoveTime_ = now;
        lastCursor_ = pos;
        if (!CursorShown) {
            QGuiApplication::restoreOverrideCursor();
            CursorShown = 1;
        }
    }
    // The demo control and the channel monitor are worked with the mouse during a flight.
    const bool inside = frame_->FreeClientRect().contains(pos) && !OnWindow(DemoControlDialog(), pos) &&
                        !OnWindow(ChannelMonitorWindow(), pos);
    if (SimFullScreen || (inside && now - cursorMoveTime_ > 700)) {
        if (CursorShown) {
            QGuiApplication::setOverrideCursor(Qt::BlankCursor);
            CursorShown = 0;
        }
    } else if (!inside && !CursorShown) {
        QGuiApplication::restoreOverrideCursor();
        CursorShown = 1;
    }
}

// --- flight start and stop ---------------------------------------------------------------------------

bool CSimApp::ControlChecks() {
    for (;;) {
        const HoverHoldView holds{Training.hoverTail, Training.hoverPitch, Training.hoverRoll,
                                  Training.hoverCollective};
        std::string list;
        int first = -1;
        const int type = PhysikParamTable[0].info.modelType;
        ListUnassignedFunctions(type, FunktionTable, list, first, holds);
        std::string text;
        if (!list.empty()) {
            const bool one = list.find(Str(30)) == std::string::npos;
            text = one ? Str(31) + list + Str(32) + Str(33) : Str(34) + list + Str(35);
        } else {
            ListSharedChannels(type, FunktionTable, list, first);
            if (list.empty()) return true;
            const bool one = list.find(Str(30)) == std::string::npos && list.find(',') == std::string::npos;
            text = one ? Str(36) + list + Str(37) + Str(38) : Str(39) + list + Str(40) + Str(38);
        }
        const int answer = AppMessages().Show(text, MessageButtons::YesNoCancel, MessageIcon::Question);
        if (answer == platform::IDNO) return true;
        if (answer == platform::IDYES) {
            ChannelAssignmentDialog(first);
            continue;
        }
        GiveUpTraining();
        ResetSimulation();
        SimulationStep();
        return false;
    }
}

void CSimApp::OnSimStart() {
    if (SimRunning || frame_->isMinimized()) return;
    if (!CurrentModel || CurrentModel->pointCount <= 0) {
        ModelSelectDialog();
        return;
    }
    // A demo plays what was recorded: no training's holds act on it, and no training asks after it.
    if (RecorderStateNow() == RECORDER_PLAYBACK) GiveUpTraining();
    if (RecorderStateNow() != RECORDER_PLAYBACK && !ControlChecks()) return;
    // The device the flight would run on: the window's, or in full screen the chosen one.
    const D3DDeviceEntry* flightDevice = SimFullScreen ? choice_.SelectedDevice() : choice_.ActiveDevice();
    if (flightDevice && flightDevice->deviceType != platform::D3DDEVTYPE_HAL &&
        AppMessages().Show(sid::NoHardwareDriverStart, MessageButtons::YesNo) != platform::IDYES) {
        GiveUpTraining();
        if (AutostartEnabled && InterfaceType == INTERFACE_USB) {
            WaitTransmitterOff(frame_.get());
            CheckAutostartTimer();
        }
        return;
    }
    if (InterfaceType == INTERFACE_USB && RecorderStateNow() != RECORDER_PLAYBACK) {
        if (AutostartEnabled && autostartTimer_) {
            killTimer(autostartTimer_);
            autostartTimer_ = 0;
        }
        while (!UsbChannels.transmitterOn) {
            if (RunTransmitterOnDialog(frame_.get()) != platform::IDOK) {
                // With autostart a training goes on with its dialog; otherwise the start is given up,
                // and with it the training.
                if (!AutostartEnabled) {
                    if (GiveUpTraining()) EndTraining();
                } else if (!ContinueTraining()) {
                    CheckAutostartTimer();
                }
                return;
            }
        }
    }
    // Every flight starts with an undamaged model, as the restart after a crash gives.
    services_.LoadModelIfChanged();
    PrepareHelModel();
    LoadEngineSounds();
    frame_->SetPaneText(1, QStr(sid::SimulationRunning));
    // A training's flight says who controls what, however it starts: from its dialog, or again after a
    // command that stopped it (another model, a scenery).
    if (Training.AnyHover())
        frame_->SetPaneText(0, QString::fromStdString(HoverTrainingStatus(Training, Schwebeflugtraining)));
    else if (Training.torqueActive)
        frame_->SetPaneText(0, QString::fromStdString(TorqueTrainingStatus(Training)));
    if (SimFullScreen && !frame_->FullScreenActive() && !EnterFullScreen())
        ReportFullScreenFailure(); // the flight starts in the window
    resumeFlag = 0;
    GetFrameStep(1);
    ResetSimulation();
    SimulationStep();
    Renderer.RenderFrame(1);
    SimRunning = 1;
    Simulation.simRunning = 1;
    trainingAsked_ = trainingAfterMonitor_ = false; // the training flies on
    // However the flight was started (its key, a menu, a dialog), its keys go to the picture.
    ReleaseMenuBarKeyboard();
    screenSaver_.Inhibit(Str(sid::SimulationRunning));
    GetFrameStep(1);
    ResetSimulation();
    SimulationStep();
    if (idle_) idle_->Start();
}

void CSimApp::OnSimStop() {
    if (!SimRunning) return;
    SimRunning = 0;
    Simulation.simRunning = 0;
    ReleaseEngineSounds();
    screenSaver_.UnInhibit();
    Renderer.RenderFrame(1);
    if (frame_->FullScreenActive()) SwitchFullScreen();
    // What the flight showed (a training's status, its data) goes with it, also while a dialog opened
    // by the stop holds the idle pass that would say "Bereit."
    frame_->SetPaneText(0, QStr(sid::Ready));
    frame_->SetPaneText(1, QStr(sid::SimulationStopped));
    Simulation.sp.ViewMode = 0;
    if (!CursorShown) {
        QGuiApplication::restoreOverrideCursor();
        CursorShown = 1;
    }
    // The step stopped a flight that crashed at once after every restart: the pilot learns why before
    // anything goes on (a training's dialog, the next demo of a series).
    if (Simulation.stoppedRestarting) {
        Simulation.stoppedRestarting = false;
        AppMessages().Show(sid::RestartsStopped, MessageButtons::Ok, MessageIcon::Exclamation);
    }
    // A training goes on with its dialog, not here but once the caller is done (OnIdle): a command that
    // stopped the flight opens its own dialog or window first, or starts the flight again, which goes on
    // with the training; the recording is saved first. Not while the program closes. Otherwise the
    // autostart waits for the transmitter to go off.
    if (!closing_ && (Training.AnyHover() || Training.torqueActive)) {
        trainingAsked_ = true;
    } else if (AutostartEnabled && InterfaceType == INTERFACE_USB && !resumeFlag) {
        if (RecorderStateNow() != RECORDER_PLAYBACK) WaitTransmitterOff(frame_.get());
        CheckAutostartTimer();
    }
    FlightStopped();
}

void CSimApp::ShowOverFlight(const std::string& text) {
    // No step runs while the message stands (the idle loop waits for it).
    const bool flying = SimRunning != 0;
    if (flying) {
        engineSounds_.Mute();
        if (!CursorShown) {
            QGuiApplication::restoreOverrideCursor();
            CursorShown = 1;
        }
    }
    AppMessages().Show(text);
    // The time under the message is no flight time; the next frames give the engines their sound again.
    if (flying && SimRunning) GetFrameStep(1);
}

void CSimApp::LoadEngineSounds() {
    if (!Switches.SIM_SOUND || !soundDevice_) return;
    const int type = PhysikParamTable[0].info.modelType == 1 ? 1 : 0;
    const int slot =
        type == 1 ? static_cast<int>(FluSlot::ACRO_SND_NAME) : static_cast<int>(HelSlot::HELI_SND_NAME);
    engineSounds_.Load(type, SlotName(PhysikParamTable[slot]), Simulation.model);
}

void CSimApp::ReleaseEngineSounds() {
    engineSounds_.Release();
}

void CSimApp::StopAndRemember() {
    SimWasRunning = SimRunning;
    resumeFlag = SimWasRunning;
    OnSimStop();
}

void CSimApp::RestartIfRemembered() {
    if (SimWasRunning) OnSimStart();
}

void CSimApp::CheckAutostartTimer() {
    if (AutostartEnabled && InterfaceType == INTERFACE_USB && !autostartTimer_)
        autostartTimer_ = startTimer(100);
}

bool CSimApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !frame_) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    bool ours = watched == frame_->View();
    if (!ours && watched->isWidgetType()) ours = static_cast<QWidget*>(watched)->window() == frame_.get();
    if (!ours) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    // Escape in a menu bar that holds the keyboard only leaves the menu bar, whatever runs.
    const bool menuBarKeys = MenuBarHoldsKeyboard();
    if (menuBarKeys && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) return false;
    // A key whose command is disabled goes on to the view: F4 starts a flight, and restarts a running one.
    for (const platform::Accelerator& a : accelerators_)
        if (a.key == pressed && commands_.Execute(a.id)) return true;
    // The render view is a window of its own: the menu bar's Alt+letter keys don't reach the frame.
    if (watched == frame_->View() && key->modifiers() == Qt::AltModifier && !key->text().isEmpty()) {
        const QChar letter = key->text().at(0).toLower();
        for (QAction* action : frame_->menuBar()->actions()) {
            const QString text = action->text();
            const qsizetype amp = text.indexOf('&');
            if (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1).toLower() == letter) {
                frame_->activateWindow();
                frame_->menuBar()->setFocus();
                frame_->menuBar()->setActiveAction(action);
                return true;
            }
        }
    }
    // The picture takes the frame's keys, as if it had the focus: a click on the status bar or a menu
    // that closed leaves the focus on the frame or on a menu bar that no longer walks its items. The menu
    // bar keeps its own while it holds the keyboard.
    if (watched != frame_->View() &&
        !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
        if (menuBarKeys) return false;
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        const int virtualKey = VirtualKeyOf(key->key(), keypad);
        const bool plus = key->key() == Qt::Key_Plus, minus = key->key() == Qt::Key_Minus;
        if (virtualKey == 0 && !plus && !minus) return false;
        ViewKeyDown(virtualKey, plus, minus);
        return true;
    }
    return false;
}

bool CSimApp::MenuBarHoldsKeyboard() const {
    // After Alt or a menu closed with Escape the menu bar has the focus and an item marked; once it lets
    // go of its items the focus may stay with it, but the keys are no longer its own.
    const QMenuBar* bar = frame_ ? frame_->menuBar() : nullptr;
    const QWidget* focus = QApplication::focusWidget();
    return bar && focus && (focus == bar || bar->isAncestorOf(focus)) && bar->activeAction();
}

void CSimApp::ReleaseMenuBarKeyboard() {
    QMenuBar* bar = frame_ ? frame_->menuBar() : nullptr;
    const QWidget* focus = QApplication::focusWidget();
    // The frame takes the keys for the picture; the menu bar leaves its keyboard mode with the focus.
    if (bar && focus && (focus == bar || bar->isAncestorOf(focus))) bar->clearFocus();
}

void CSimApp::timerEvent(QTimerEvent* event) {
    if (event->timerId() != autostartTimer_) return; // the model watch's timer only wakes the idle pass
    if (!AutostartEnabled) {
        killTimer(autostartTimer_);
        autostartTimer_ = 0;
        return;
    }
    if (InterfaceType == INTERFACE_USB && UsbChannels.transmitterOn && frame_->isEnabled() && !SimRunning &&
        !QApplication::activeModalWidget())
        OnSimStart();
}

bool CSimApp::SaveAllSettings() {
    if (const D3DAdapterEntry* a = choice_.SelectedAdapter()) D3D8Adapter = a->identifier.Description;
    if (const D3DDeviceEntry* d = choice_.SelectedDevice()) D3D8Device = d->name;
    SettingsSaveContext ctx;
    ctx.placement = platform::GetWindowPlacement(frame_.get());
    ctx.placementKnown = true;
    ctx.language = shell_.SavedLanguage();
    // A training flies from its own start place; the settings keep the pilot's.
    KeepPilotsStartPlace(ctx, Training, StartPlaceSetting{rememberedStartKind_, rememberedStartExt_});
    return SaveSettings(profile_, ctx);
}

bool CSimApp::SaveAllSettingsTelling(bool always) {
    if (SaveAllSettings()) {
        settingsFailureTold_ = -1;
        return true;
    }
    const platform::ReadStatus why = profile_.Status();
    if (always || static_cast<int>(why) != settingsFailureTold_)
        AppMessages().Show(SettingsNotSavedText(profile_, AppResources()), MessageButtons::Ok,
                           MessageIcon::Stop);
    settingsFailureTold_ = static_cast<int>(why);
    return false;
}

// --- close -------------------------------------------------------------------------------------------

bool CSimApp::OnClose() {
    if (SimRunning && SimFullScreen) return false;
    closing_ = true;
    OnSimStop();
    GiveUpTraining();
    // Asked once: the pilot may leave with the transmitter on.
    if (InterfaceType == INTERFACE_USB && InterfaceError == 0 && UsbChannels.transmitterOn)
        AskTransmitterOff(frame_.get());
    StopUsbReader();
    SaveAllSettingsTelling();
    if (idle_) idle_->Stop();
    ReleaseEngineSounds();
    engineSounds_.device = nullptr;
    soundDevice_.reset();
    ReleaseWorld();
    ReleaseDevice();
    SetSceneryHost(nullptr);
    return true;
}
