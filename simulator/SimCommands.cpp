// The command handlers of the application object, its menus and the render view's input.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "flight/FrameTiming.h"
#include "flight/KeyCodes.h"
#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "flight/Training.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"
#include "scenery/PanoScenery.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/Dialogs.h"
#include "simulator/MainFrame.h"
#include "simulator/Settings.h"
#include "simulator/ShellActions.h"
#include "simulator/ShellDialogs.h"
#include "simulator/ShellLogic.h"
#include "simulator/SimApp.h"
#include "simulator/SimStrings.h"
#include "simulator/SimView.h"
#include "simulator/ViewMenu.h"
#include "transmitter/Funktion.h"
#include "transmitter/Transmitter.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include <cmath>

using platform::AppMessages;
using platform::AppResources;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

// The text of a command's item in a menu resource; "" when it has none.
std::string MenuItemText(const std::vector<platform::MenuItem>& items, int id) {
    // Depth-first in menu order: each item is checked before its submenu, and its submenu before
    // the next sibling, so the first matching command wins. An item whose text is empty counts as
    // not found, and the search goes on past it.
    for (const platform::MenuItem& item : items) {
        if (item.kind == platform::MenuItem::Kind::Command && item.id == id) return item.text;
        if (std::string t = MenuItemText(item.items, id); !t.empty()) return t;
    }
    return {};
}

// The text comes from the language pack loaded now, so after SetLanguage the same id gives the new
// language's text.
std::string Str(int id) {
    return AppResources().String(id);
}
// Radians to degrees: 0.7 rad times about 57.3 gives about 40 degrees. The renderer's field of
// view is set in radians, while the vertical and horizontal fields of view are read back in
// degrees.
constexpr float kViewDegPerRad = 180.0f / 3.14159265f;
// The version the About box shows.
constexpr const char* kVersion = "5.01.0 QVN";
} // namespace

// Each command is given its handler here, and most are also given an update rule from CommandRule
// over Context(). The context-menu commands at the end get no update rule of their own.
void CSimApp::RegisterCommands() {
    auto& c = commands_;
    // A dialog command that resumes pauses the flight itself (FlightPause); the others only stop it.
    auto rule = [this](platform::CommandState& s) { s = CommandRule(s.id, Context()); };
    // Registers the handler and the update rule together, so a dialog command is enabled and
    // checked by CommandRule. With `restart` false, StopAndRemember runs before the dialog opens.
    // No RestartIfRemembered follows here, so what comes after is up to the dialog.
    auto dialogCommand = [this, rule](int id, std::function<void()> open, bool restart = true) {
        commands_.On(id, [this, open, restart] {
            if (!restart) StopAndRemember(); // the recording or playback brings its own flight
            open();
        });
        commands_.OnUpdate(id, rule);
    };

    c.On(cmd::SimulationOpen, [this] { OnSimulationOpen(); });
    c.On(cmd::SimulationSave, [this] { OnSimulationSave(); });
    c.On(cmd::GraphicsCard, [this] { OnGraphicsCard(); });
    c.On(cmd::GraphicsDriver, [this] { OnGraphicsDriver(); });
    // The frame is closed rather than the application quit, so the frame's close path (OnClose,
    // which may keep the window open) decides whether the program ends.
    c.On(cmd::AppExit, [this] { frame_->close(); });
    dialogCommand(cmd::ModelSelect, [] { ModelSelectDialog(); });
    dialogCommand(cmd::SaveModel, [] { SaveModelDialog(); });
    dialogCommand(cmd::ModelParameters, [] { ModelParametersDialog(); });
    // F6 and F11 open their sheet on the page last shown.
    dialogCommand(cmd::PhysicsParameters, [] { PhysicsParametersDialog(-1); });
    dialogCommand(cmd::SzenerieAuswaehlen, [] { SzenerieAuswaehlenDialog(); });
    dialogCommand(cmd::SzenerieAendern, [] { SzenerieAendernDialog(); });
    dialogCommand(cmd::LoadChannelAssignment, [] { LoadChannelAssignmentDialog(); });
    dialogCommand(cmd::SaveChannelAssignment, [] { SaveChannelAssignmentDialog(); });
    // As with the physics sheet, -1 opens the sheet on the page last shown.
    dialogCommand(cmd::ChannelAssignment, [] { ChannelAssignmentDialog(-1); });
    dialogCommand(cmd::Calibrate, [] { CalibrateNeutralDialog(); });
    dialogCommand(cmd::SimParameters, [] { SimParametersDialog(-1); });
    // These three pass false, so a running flight is stopped and remembered before the recording,
    // the playback or the demos take over.
    dialogCommand(
        cmd::ShowFlights, [] { ShowFlightsDialog(); }, false);
    dialogCommand(
        cmd::RecordFlight, [] { RecordFlight(); }, false);
    dialogCommand(
        cmd::PlayAllDemos, [] { PlayAllDemos(); }, false);
    c.On(cmd::ChannelMonitor, [this] { OnChannelMonitor(); });
    c.OnUpdate(cmd::ChannelMonitor, rule);
    c.On(cmd::SimStart, [this] { OnSimStart(); });
    c.On(cmd::SimStop, [this] { OnSimStop(); });
    c.On(cmd::Autostart, [this] { OnAutostart(); });
    c.On(cmd::WindowMode, [this] { OnFullScreen(0, -1); });
    c.On(cmd::FullScreenCurrent, [this] { OnFullScreen(1, -1); });
    // VSync flips between 0 and 1, and the simulation is reset so the change takes effect.
    c.On(cmd::VSync, [] {
        VSync = VSync ? 0 : 1;
        ResetSimulation();
    });
    // The display-mode commands lie in two id ranges, and ids between DisplayModeLast20 and
    // DisplayModeFirst40 get no handler. BuildDisplayModeMenu makes at most 40 of these items.
    c.OnRange(cmd::DisplayModeFirst, cmd::DisplayModeLast20, [this](int id) { OnDisplayMode(id); });
    c.OnRange(cmd::DisplayModeFirst40, cmd::DisplayModeLast, [this](int id) { OnDisplayMode(id); });
    c.OnUpdateRange(cmd::DisplayModeFirst, cmd::DisplayModeLast20, rule);
    c.OnUpdateRange(cmd::DisplayModeFirst40, cmd::DisplayModeLast, rule);
    c.On(cmd::TorqueTraining, [this] { OnTorqueTraining(); });
    c.On(cmd::HoverTraining, [this] { OnHoverTraining(); });
    c.On(cmd::Promenade, [this] { OnPromenade(); });
    c.On(cmd::AppAbout, [this] { OnAppAbout(); });
    c.On(cmd::HelpIndex, [this] { ShowHelpTopic("index"); });
    c.On(cmd::WebSite, [this] { OnWebSite(); });
    c.On(cmd::StartModelEditor, [this] { OnStartModelEditor(); });
    c.On(cmd::ModelLink, [this] { OnModelLink(); });
    c.On(cmd::SceneryLink, [this] { OnSceneryLink(); });
    c.OnRange(cmd::PanoResolutionFirst, cmd::PanoResolutionLast, [this](int id) { OnPanoResolution(id); });
    c.OnUpdateRange(cmd::PanoResolutionFirst, cmd::PanoResolutionLast, rule);
    // Language ids count from LanguageFirst, so LanguageFirst+2 selects the third pack. The
    // scenery is still rebuilt and redrawn even when SetLanguage returns early (same language, or
    // a pack it cannot read).
    c.OnRange(cmd::LanguageFirst, cmd::LanguageLast, [this](int id) {
        OnSimStop();
        SetLanguage(id - cmd::LanguageFirst);
        SceneryRebuild = 1;
        BuildScenery();
        DrawStillFrame();
    });
    c.OnUpdateRange(cmd::LanguageFirst, cmd::LanguageLast, rule);
    // Update rules for the commands registered with plain On above. The dialog commands and the
    // ranges got their rules where they were registered.
    for (int id : {cmd::SimulationOpen, cmd::SimulationSave, cmd::GraphicsCard, cmd::GraphicsDriver,
                   cmd::SimStart, cmd::SimStop, cmd::Autostart, cmd::WindowMode, cmd::FullScreenCurrent,
                   cmd::VSync, cmd::TorqueTraining, cmd::HoverTraining, cmd::Promenade, cmd::AppAbout,
                   cmd::WebSite, cmd::StartModelEditor, cmd::ModelLink, cmd::SceneryLink})
        c.OnUpdate(id, rule);
    // The render view's context menus.
    for (int page = 0; page < 3; ++page)
        c.On(cmd::CtxWind + page, [page] { SimParametersDialog(page); });
    // Start and stop from the context menu go through the same handlers as the menu bar's
    // commands.
    c.On(cmd::CtxStart, [this] { OnSimStart(); });
    c.On(cmd::CtxStopDemo, [this] { OnSimStop(); });
    // These items re-dispatch to the main command, so they run that command's handler with its
    // stop-and-remember behaviour.
    c.On(cmd::CtxModelSelect, [this] { commands_.Execute(cmd::ModelSelect); });
    c.On(cmd::CtxModelParameters, [this] { commands_.Execute(cmd::ModelParameters); });
    // One range holds both the helicopter and the plane items. An id at or above
    // CtxPlanePhysicsFirst counts from there, any other from CtxHeliPhysicsFirst. For example,
    // CtxPlanePhysicsFirst+2 opens page 2, and CtxHeliPhysicsFirst+2 does too.
    c.OnRange(cmd::CtxHeliPhysicsFirst, cmd::CtxPlanePhysicsLast, [](int id) {
        const int page =
            id >= cmd::CtxPlanePhysicsFirst ? id - cmd::CtxPlanePhysicsFirst : id - cmd::CtxHeliPhysicsFirst;
        PhysicsParametersDialog(page);
    });
    c.On(cmd::CtxSzenerieAuswaehlen, [this] { commands_.Execute(cmd::SzenerieAuswaehlen); });
}

// The menu bar is rebuilt from the main menu resource. The display-mode submenu is found by
// position: the fifth item of the fifth top-level menu. The pointer is cleared first because the
// old menus' actions are gone. If the layout lacks that submenu it stays null, and
// BuildDisplayModeMenu then does nothing.
void CSimApp::RebuildMenus() {
    commands_.BuildMenuBar(frame_->menuBar(), AppResources().Menu(kMainMenu));
    displayModeMenu_ = nullptr;
    const auto top = frame_->menuBar()->actions();
    if (top.size() > 4 && top[4]->menu()) {
        const auto items = top[4]->menu()->actions();
        if (items.size() > 4 && items[4]->menu()) displayModeMenu_ = items[4]->menu();
    }
}

// Appends the selected device's modes after a separator to the menu RebuildMenus just made, so it
// must follow RebuildMenus. With no device, no mode list or no submenu, nothing is added. Only the
// first 40 modes get items, each labelled from Str(5) and the mode's width, height and format.
void CSimApp::BuildDisplayModeMenu() {
    const D3DDeviceEntry* dev = choice_.SelectedDevice();
    if (!displayModeMenu_ || !dev || dev->modes.empty()) return;
    displayModeMenu_->addSeparator();
    const std::string prefix = Str(5);
    for (std::size_t i = 0; i < dev->modes.size() && i < 40; ++i) {
        const D3DModeEntry& m = dev->modes[i];
        const int id = DisplayModeCommand(static_cast<int>(i));
        displayModeMenu_->addAction(commands_.CreateAction(
            id, QString::fromStdString(DisplayModeText(prefix, m.width, m.height, m.format)),
            displayModeMenu_));
    }
}

// With no language packs there is no menu. It goes in before the last top-level menu, or at the
// end of an empty bar. Track hands the menu to the command registry, so its items get updated like
// the rest.
void CSimApp::InsertLanguageMenu() {
    if (shell_.LanguageCount < 1) return;
    languageMenu_ = new QMenu(QString::fromStdString(Str(61288)), frame_.get());
    for (int i = 0; i < shell_.LanguageCount; ++i)
        languageMenu_->addAction(commands_.CreateAction(
            cmd::LanguageFirst + i, QString::fromStdString(shell_.LanguageNames[static_cast<std::size_t>(i)]),
            languageMenu_));
    commands_.Track(languageMenu_);
    const auto top = frame_->menuBar()->actions();
    if (!top.isEmpty())
        frame_->menuBar()->insertMenu(top.back(), languageMenu_);
    else
        frame_->menuBar()->addMenu(languageMenu_);
}

// Does nothing for the language in force or an index out of range. Panes 0 and 1 are compared with
// the standing texts before the pack is loaded, because Str's result changes with the load. A pack
// that fails returns before any state changes. After the load, the menus, title, panes and
// function names are remade in the new language, and the display-mode and language menus are added
// again to the rebuilt bar.
void CSimApp::SetLanguage(int index) {
    if (index == shell_.CurrentLanguage || index < 0 || index >= shell_.LanguageCount) return;
    const std::string name = shell_.LanguageNames[static_cast<std::size_t>(index)];
    // The status texts that stand until something else is shown are given again in the new language.
    constexpr int kStandingTexts[] = {sid::Ready, sid::SimulationStopped, sid::SimulationRunning};
    // Zero means the pane shows some other text, which is left as it is.
    int standing[2] = {0, 0};
    for (int pane = 0; pane < 2 && frame_; ++pane)
        for (int id : kStandingTexts)
            if (frame_->PaneText(pane) == QString::fromStdString(Str(id))) standing[pane] = id;
    // A pack that cannot be read keeps the language in force.
    if (!LoadLanguageResources(AppResources(), name)) return;
    for (int pane = 0; pane < 2 && frame_; ++pane)
        if (standing[pane]) frame_->SetPaneText(pane, QString::fromStdString(Str(standing[pane])));
    // The Qt-side texts follow the pack just loaded, before the menus are rebuilt from it.
    platform::ApplyQtTranslation(AppResources());
    RebuildMenus();
    BuildDisplayModeMenu();
    shell_.CurrentLanguage = index;
    InsertLanguageMenu();
    UpdateLinkMenus();
    UpdateTitle();
    FitStatusPanes();
    LoadFunktionNames();
}

// The model menu is top-level menu 1 and the scenery menu is menu 2; fewer than three top menus
// means no change. Items past the model menu's first four and the scenery menu's first three are
// removed, which takes away a link and separator added before, so repeated calls never stack them.
void CSimApp::UpdateLinkMenus() {
    const auto top = frame_ ? frame_->menuBar()->actions() : QList<QAction*>();
    if (top.size() < 3) return;
    QMenu* model = top[1]->menu();
    if (!model) return;
    auto items = model->actions();
    while (items.size() > 4) {
        model->removeAction(items.back());
        items.pop_back();
    }
    // A link item needs both a URL and a name; a model with only one of them gets none.
    if (CurrentModel && !CurrentModel->linkUrl.empty() && !CurrentModel->linkName.empty()) {
        model->addSeparator();
        model->addAction(
            commands_.CreateAction(cmd::ModelLink, QString::fromStdString(CurrentModel->linkName), model));
    }
    // The panorama's link: a shortcut beside its scenery file, while the panorama is loaded (one that
    // failed to load leaves the mode set without a panorama).
    sceneryLink_ = PanoramaMode && ActivePano ? ReadUrlShortcut(Pano) : UrlShortcut{};
    QMenu* scenery = top[2]->menu();
    if (!scenery) return;
    items = scenery->actions();
    while (items.size() > 3) {
        scenery->removeAction(items.back());
        items.pop_back();
    }
    // The scenery link also needs panorama mode plus a URL and a name read from the shortcut
    // above.
    if (PanoramaMode && !sceneryLink_.url.empty() && !sceneryLink_.name.empty()) {
        scenery->addSeparator();
        scenery->addAction(
            commands_.CreateAction(cmd::SceneryLink, QString::fromStdString(sceneryLink_.name), scenery));
    }
}

// --- handlers ------------------------------------------------------------------------------------------

void CSimApp::OnAppAbout() {
    StopAndRemember(); // the flight, its training with it, goes on after the box
    // The About box shows the web-site item's text from the menu resource, with its '&'
    // accelerator marks removed.
    QString site = QString::fromStdString(MenuItemText(AppResources().Menu(kMainMenu).items, cmd::WebSite));
    const int r = RunAboutDialog(frame_.get(), kVersion, site.remove('&').toStdString());
    // Two of the dialog's return values lead on to the web site or to the demos. Both happen
    // before the remembered flight is restarted.
    if (r == 1175) OnWebSite();
    if (r == 1176) PlayAllDemos();
    RestartIfRemembered();
}

// The flight is stopped, and nothing is started when ModelFilePath yields no model path. A missing
// editor is told through the message service with the formatted EditorMissing text.
void CSimApp::OnStartModelEditor() {
    OnSimStop();
    std::string model;
    if (!ModelFilePath(model)) return;
    // The editor beside this program, by its absolute path, with the model path as one argument.
    const QString editor = QCoreApplication::applicationDirPath() + "/toq";
    StartModelEditor(editor.toStdString(), model, AppMessages(), AppResources().FormatString(sid::EditorMissing));
}

namespace {
// Built anew on each call, so the texts are in the language in force when the opener runs.
OpenerTexts OpenerMessageTexts() {
    OpenerTexts t;
    // Checked like the formats: an older pack's "Error %d ..." would show its "%d" as it stands.
    t.homePage = AppResources().FormatString(sid::HomepageError);
    t.helpPage = AppResources().FormatString(sid::HelpPageError);
    t.exitStatus = AppResources().FormatString(sid::OpenerExitStatus);
    t.signal = AppResources().FormatString(sid::OpenerSignal);
    t.notStarted = AppResources().FormatString(sid::OpenerNotStarted);
    t.missing = Str(sid::PageMissing);
    t.refused = Str(sid::LinkRefused);
    t.noBrowser = Str(sid::NoBrowser);
    return t;
}

// The opener's failure comes when it comes: shown then, in front of whatever is open. A flight that runs
// then is not stopped: it holds still under the message and flies on after it.
void ShowOpenerFailure(const std::string& text) {
    if (theApp)
        theApp->ShowOverFlight(text);
    else
        AppMessages().Show(text);
}
} // namespace

// Does not stop a flight; a failure is shown over it through ShowOpenerFailure. OnWebSite, which
// stops the flight first, also ends up here.
void CSimApp::ShowHelpTopic(const std::string& topic) {
    const std::string lang = shell_.HelpLanguage();
    OpenHelpPage(HelpPagePath(lang, topic), OpenerMessageTexts(), ShowOpenerFailure);
}

// Asks in the help language the shell chose, the same one ShowHelpTopic opens.
bool CSimApp::HelpTopicExists(const std::string& topic) const {
    const std::string lang = shell_.HelpLanguage();
    return ::HelpTopicExists(lang, topic);
}

// Unlike ShowHelpTopic, opening a web link stops the flight first.
void CSimApp::OpenUrl(const std::string& url) {
    OnSimStop();
    OpenWebLink(url, OpenerMessageTexts(), ShowOpenerFailure);
}

// The maker's web site: there is none, so the shipped help's start page stands for it.
void CSimApp::OnWebSite() {
    OnSimStop();
    ShowHelpTopic("index");
}

// The link item is only offered (in the model menu or the view's context menu) when the model has
// both a link URL and a name.
void CSimApp::OnModelLink() {
    if (CurrentModel) OpenUrl(CurrentModel->linkUrl);
}

void CSimApp::OnSceneryLink() {
    if (PanoramaMode && !sceneryLink_.url.empty()) OpenUrl(sceneryLink_.url);
}

// Only a flight in full screen is stopped, because a flight in the window goes on beside the
// monitor. An already open monitor is just brought to the front. Each new open adds 2 to
// MonitorOpenCount, so from 0 there are twelve opens before 24 refuses any more.
void CSimApp::OnChannelMonitor() {
    if (SimRunning && SimFullScreen) {
        OnSimStop();
        // The monitor is what the pilot asked for: a training's dialog waits until it is closed (its start
        // would take the screen from it).
        trainingAfterMonitor_ = trainingAsked_;
    }
    if (ChannelMonitorWindow()) {
        ChannelMonitorDialog(); // to the front
        return;
    }
    if (MonitorOpenCount >= 24) return;
    ChannelMonitorDialog();
    MonitorOpenCount += 2;
}

// Writes TALVER.INI first, telling every failure because the pilot asked for the save, and copies
// it only if that write worked. A cancelled dialog just restarts the remembered flight.
void CSimApp::OnSimulationSave() {
    StopAndRemember();
    platform::FileDialogRequest req;
    req.save = true;
    req.fileName = "*.SIM";
    req.defaultExt = "SIM";
    req.filter = Str(61210);
    req.initialFolder = std::string(1, '.'); // not from a literal: GCC 12 warns falsely (-Wrestrict)
    req.title = Str(61211);
    if (auto r = platform::AppFileDialogs().Run(req)) {
        // The copy is of the settings as they are now: when they cannot be written, there is none.
        if (SaveAllSettingsTelling(true)) CopySettingsAs("TALVER.INI", r->path, AppMessages());
    }
    RestartIfRemembered();
}

// The chosen file is read into a profile of its own, so an unreadable file never touches the
// settings in force.
void CSimApp::OnSimulationOpen() {
    StopAndRemember();
    platform::FileDialogRequest req;
    req.fileName = "*.SIM";
    req.defaultExt = "SIM";
    req.filter = Str(61210);
    req.initialFolder = std::string(1, '.'); // not from a literal: GCC 12 warns falsely (-Wrestrict)
    req.title = Str(61212);
    // A file chosen leads to loading; cancel falls through to the restart below.
    if (auto r = platform::AppFileDialogs().Run(req)) {
        // The interface found at start-up stays, whatever the file says.
        platform::Profile sim = SettingsProfile(r->path);
        if (const platform::ReadStatus read = sim.Status(); read != platform::ReadStatus::Ok) {
            // A file that cannot be read is no empty one: every setting stays as it is.
            ReportSettingsRefused(r->path, read, sid::SettingsUnchanged, AppMessages());
            RestartIfRemembered();
            return;
        }
        // The file's start places are the pilot's own: a training running now ends before they come.
        if (GiveUpTraining()) {
            SimWasRunning = resumeFlag = 0;
            EndTraining();
        }
        // The interface state is captured before LoadSettings and restored after it, which undoes
        // whatever interface the file names.
        const InterfaceSnapshot saved = CaptureInterfaceState();
        LoadSettings(sim, SoundAvailable());
        RestoreInterfaceState(saved);
        // A file without the tile count leaves 0: chosen from the texture memory, as at start.
        if (Panoaufloesung == 0 && device_)
            Panoaufloesung = PanoResolutionForTextureMemory(device_->GetAvailableTextureMem());
        // A scenery not installed here (the file may come from another pilot) is named by its message;
        // the 3D world stands in, and no setting keeps naming it.
        ForgetSceneryNotices();
        SceneryRebuild = 1;
        const int built = BuildScenery();
        // A fatal build returns at once: no still frame is drawn and no flight is restarted.
        if (built == kSceneryFatal) return;
        DrawStillFrame();
        // No flight into a scenery or a model that is not there.
        if (built != kSceneryOk) SimWasRunning = 0;
    }
    RestartIfRemembered();
}

// `on` is 0 for the window and 1 for full screen. `mode` is -1 for the current mode, or a
// display-mode index. Only a flight with the recorder idle is resumed, so a recording or playback
// is stopped and not restarted here. The mode is set before the stop so that a flight the stop
// itself starts already uses it.
void CSimApp::OnFullScreen(int on, int mode) {
    SimWasRunning = SimRunning && RecorderStateNow() == RECORDER_IDLE;
    // The flight goes on in the mode chosen, its training with it: the stop asks no training's dialog. A
    // flight that a dialog of the stop starts (a recording's training) flies in the chosen mode too.
    SimFullScreen = on;
    FullScreenModeIndex = mode;
    if (SimWasRunning) resumeFlag = 1;
    OnSimStop();
    if (SimWasRunning) OnSimStart();
}

// An id that maps to no mode index (negative) is ignored.
void CSimApp::OnDisplayMode(int id) {
    const int mode = DisplayModeIndexOf(id);
    if (mode >= 0) OnFullScreen(1, mode);
}

// The setting in force is kept so that BuildScenery can fall back to it when the new resolution's
// tiles cannot be made.
void CSimApp::OnPanoResolution(int id) {
    StopAndRemember();
    // A resolution whose tiles cannot be made falls back to the one before.
    const ScenerySetting previous = CurrentScenerySetting();
    Panoaufloesung = PanoResolutionOf(id);
    ForgetSceneryNotices();
    SceneryRebuild = 1;
    BuildScenery(&previous);
    DrawStillFrame();
    RestartIfRemembered();
}

// Follow-behind is switched off in both the switches and the simulation's parameters before the
// start. If the start does not happen, the view mode goes back to 0, so a later ordinary start is
// not in walk-about view.
void CSimApp::OnPromenade() {
    Switches.HINTERHERFLUG = 0;
    Simulation.sp.HINTERHERFLUG = 0;
    // The walk-about view before the start: the start's reset works out the walk around the model.
    Simulation.sp.ViewMode = 2;
    OnSimStart();
    if (!SimRunning) Simulation.sp.ViewMode = 0;
}

// Turning autostart off during a flight stops it and starts it again with resumeFlag 1, so it
// flies on under the new setting. Turning it on arms the autostart check.
void CSimApp::OnAutostart() {
    if (AutostartEnabled) {
        AutostartEnabled = 0;
        resumeFlag = SimRunning;
        if (SimRunning) {
            OnSimStop();
            OnSimStart();
        }
    } else {
        AutostartEnabled = 1;
        CheckAutostartTimer();
    }
}

// The 3D world's four views, or the panorama's own start positions.
static std::vector<StartOption> TrainingStartOptions(bool torque) {
    if (!PanoramaMode) return WorldStartOptions(torque);
    std::vector<int> kinds, exts;
    std::vector<std::string> texts;
    if (ActivePano)
        for (std::size_t i = 0; i < ActivePano->file.starts.size(); ++i) {
            kinds.push_back(ActivePano->file.starts[i].kind);
            exts.push_back(ActivePano->file.starts[i].heading10);
            texts.push_back(platform::Utf16ToUtf8(ActivePano->GetStartPositionName(static_cast<int>(i))));
        }
    return PanoStartOptions(kinds, exts, texts, torque);
}

// The pilot's helicopter start place is remembered before the dialog can overwrite it. Cancel,
// ContinueTraining and GiveUpTraining restore it from here.
void CSimApp::OnHoverTraining() {
    OnSimStop();
    rememberedStartKind_ = Switches.HELISTART_PANO;
    rememberedStartExt_ = Switches.HELISTART_PANO_EXT;
    RunHoverTraining();
}

// The dialog starts from the stored training settings. `apply` writes the choice into the
// training, the settings, the switches and the simulation's parameters, then draws a still frame,
// each time the dialog calls it. Begin starts the flight. Cancel clears the training, gives back
// the remembered start place and ends as EndTraining does.
void CSimApp::RunHoverTraining() {
    TrainingChoice choice{Schwebeflugtraining, Schwebeflugtraining_Ruecken, Schwebeflugtraining_Start,
                          Schwebeflugtraining_Start_Ext};
    auto apply = [this](const TrainingChoice& c) {
        Training.SetHoverPhase(c.phase);
        Schwebeflugtraining = c.phase;
        Schwebeflugtraining_Ruecken = c.inverted;
        Schwebeflugtraining_Start = Switches.HELISTART_PANO = c.startKind;
        Schwebeflugtraining_Start_Ext = Switches.HELISTART_PANO_EXT = c.startExt;
        Simulation.sp.Schwebeflugtraining_Ruecken = c.inverted;
        Simulation.sp.Schwebeflugtraining_Start = c.startKind;
        DrawStillFrame();
    };
    const bool begin =
        RunHoverTrainingDialog(frame_.get(), TrainingStartOptions(false), PanoramaMode != 0, choice, apply);
    if (begin) {
        OnSimStart();
        return;
    }
    Training.Clear();
    Switches.HELISTART_PANO = rememberedStartKind_;
    Switches.HELISTART_PANO_EXT = rememberedStartExt_;
    EndTraining();
}

void CSimApp::OnTorqueTraining() {
    OnSimStop();
    rememberedStartKind_ = Switches.FLUGZEUGSTART_PANO;
    rememberedStartExt_ = Switches.FLUGZEUGSTART_PANO_EXT;
    RunTorqueTraining();
}

// As for hover, but there is no inverted setting for the torque training, so that field starts at
// 0 and is not applied.
void CSimApp::RunTorqueTraining() {
    TrainingChoice choice{Torquetraining, 0, Torquetraining_Start, Torquetraining_Start_Ext};
    auto apply = [this](const TrainingChoice& c) {
        Training.SetTorquePhase(c.phase);
        Torquetraining = c.phase;
        Torquetraining_Start = Switches.FLUGZEUGSTART_PANO = c.startKind;
        Torquetraining_Start_Ext = Switches.FLUGZEUGSTART_PANO_EXT = c.startExt;
        Simulation.sp.Torquetraining_Start = c.startKind;
        DrawStillFrame();
    };
    const bool begin =
        RunTorqueTrainingDialog(frame_.get(), TrainingStartOptions(true), PanoramaMode != 0, choice, apply);
    if (begin) {
        OnSimStart();
        return;
    }
    Training.Clear();
    Switches.FLUGZEUGSTART_PANO = rememberedStartKind_;
    Switches.FLUGZEUGSTART_PANO_EXT = rememberedStartExt_;
    EndTraining();
}

// Pane 0 goes back to Ready and a still frame is drawn. With autostart on a USB interface, the
// autostart check is armed only after WaitTransmitterOff returns.
void CSimApp::EndTraining() {
    frame_->SetPaneText(0, QString::fromStdString(Str(sid::Ready)));
    DrawStillFrame();
    if (AutostartEnabled && InterfaceType == INTERFACE_USB) {
        WaitTransmitterOff(frame_.get());
        CheckAutostartTimer();
    }
}

// Hover is checked first, so if both trainings were active the hover dialog is the one that runs.
// The start place is restored because `apply` had replaced it with the training's own.
bool CSimApp::ContinueTraining() {
    // The training's dialog starts from the pilot's own start place, which its cancel keeps.
    if (Training.AnyHover()) {
        Switches.HELISTART_PANO = rememberedStartKind_;
        Switches.HELISTART_PANO_EXT = rememberedStartExt_;
        RunHoverTraining();
        return true;
    }
    if (Training.torqueActive) {
        Switches.FLUGZEUGSTART_PANO = rememberedStartKind_;
        Switches.FLUGZEUGSTART_PANO_EXT = rememberedStartExt_;
        RunTorqueTraining();
        return true;
    }
    return false;
}

// Only the active kind's start place is given back (hover before torque), yet the training is
// cleared in every case.
bool CSimApp::GiveUpTraining() {
    const bool hover = Training.AnyHover(), torque = Training.torqueActive;
    if (hover) {
        Switches.HELISTART_PANO = rememberedStartKind_;
        Switches.HELISTART_PANO_EXT = rememberedStartExt_;
    } else if (torque) {
        Switches.FLUGZEUGSTART_PANO = rememberedStartKind_;
        Switches.FLUGZEUGSTART_PANO_EXT = rememberedStartExt_;
    }
    Training.Clear();
    return hover || torque;
}

// The list offers HAL devices, plus any other device whose caps lack the null-reference flag. The
// chosen name is matched back to an index, and the last match wins; no match keeps the selection.
// A new device that fails is replaced by the previous one. If neither can be made, the program
// ends with exit code 1.
void CSimApp::OnGraphicsDriver() {
    StopAndRemember();
    const D3DAdapterEntry* adapter = choice_.SelectedAdapter();
    if (!adapter) return;
    std::vector<std::string> names;
    for (const D3DDeviceEntry& d : adapter->devices)
        if (d.deviceType == platform::D3DDEVTYPE_HAL ||
            !(d.caps.PrimitiveMiscCaps & platform::D3DPMISCCAPS_NULLREFERENCE))
            names.push_back(d.name);
    std::string chosen = choice_.SelectedDevice() ? choice_.SelectedDevice()->name : std::string();
    const int r = RunListDialog(frame_.get(), 158, names, chosen, "ixgtreiber");
    if (r == platform::IDOK) {
        unsigned index = adapter->selectedDevice;
        for (unsigned i = 0; i < adapter->devices.size(); ++i)
            if (chosen == adapter->devices[i].name) index = i;
        if (index != adapter->selectedDevice) {
            const unsigned previous = adapter->selectedDevice;
            // Written through choice_ rather than `adapter`, which points to const; `previous`
            // holds the old index for the fallback below.
            choice_.adapters[choice_.selectedAdapter].selectedDevice = index;
            RecreateDevice();
            if (!device_) {
                choice_.adapters[choice_.selectedAdapter].selectedDevice = previous;
                RecreateDevice();
            }
        }
        if (!device_) {
            // Neither device: nothing can be drawn or flown; end as a failed start-up does.
            AppMessages().Show(sid::NoGraphicsDriver, MessageButtons::Ok, MessageIcon::Stop);
            exitCode = 1;
            QApplication::exit(1);
            return;
        }
        DrawStillFrame();
    }
    RestartIfRemembered();
}

// Same course as the driver choice, but over the adapters, which are matched by their description.
void CSimApp::OnGraphicsCard() {
    StopAndRemember();
    std::vector<std::string> names;
    for (const D3DAdapterEntry& a : choice_.adapters)
        names.push_back(a.identifier.Description);
    std::string chosen = choice_.SelectedAdapter() ? choice_.SelectedAdapter()->identifier.Description : "";
    const int r = RunListDialog(frame_.get(), 169, names, chosen, "ixgkarte");
    if (r == platform::IDOK) {
        unsigned index = choice_.selectedAdapter;
        for (unsigned i = 0; i < choice_.adapters.size(); ++i)
            if (chosen == choice_.adapters[i].identifier.Description) index = i;
        if (index != choice_.selectedAdapter) {
            const unsigned previous = choice_.selectedAdapter;
            choice_.selectedAdapter = index;
            RecreateDevice();
            if (!device_) {
                choice_.selectedAdapter = previous;
                RecreateDevice();
            }
        }
        if (!device_) {
            AppMessages().Show(sid::NoGraphicsDriver, MessageButtons::Ok, MessageIcon::Stop);
            exitCode = 1;
            QApplication::exit(1);
            return;
        }
        DrawStillFrame();
    }
    RestartIfRemembered();
}

// The menus are rebuilt so the old device's display modes go away; the language menu comes back
// only with two or more packs. Full screen, the mode index and VSync are reset before the world
// and the device are released. On success the world is set up again and AfterSceneryBuild runs
// with ok or model-missing depending on whether the model has points. On failure the device is
// released again, and callers test device_ afterwards.
void CSimApp::RecreateDevice() {
    // Display-mode items of the old device go; those of the new one come.
    RebuildMenus();
    if (shell_.LanguageCount >= 2) InsertLanguageMenu();
    SimFullScreen = 0;
    FullScreenModeIndex = -1;
    VSync = 1;
    ReleaseWorld();
    ReleaseDevice();
    if (CreateDevice()) {
        InitWorld(device_);
        AfterSceneryBuild(CurrentModel && CurrentModel->pointCount > 0 ? kSceneryOk : kSceneryModelMissing);
        BuildDisplayModeMenu();
        return;
    }
    ReleaseDevice();
}

// --- render view input ------------------------------------------------------------------------------

void CSimApp::ViewExposed() {
    // Nothing is drawn until a device exists and is ready. While a scenery rebuild is pending only
    // the last frame is presented. Otherwise a frame is drawn when no flight runs, since a running
    // flight draws its own frames.
    if (!device_ || !DeviceReady) return;
    SyncViewSize();
    if (SceneryRebuild)
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    else if (!SimRunning)
        Renderer.RenderFrame(1);
}

void CSimApp::SyncViewSize() {
    // A window coming back from full screen may take its size after the last resize the view saw.
    CSimView* view = frame_ ? frame_->View() : nullptr;
    if (!view || frame_->FullScreenActive()) return;
    if (RenderViewRect.width != view->width() || RenderViewRect.height != view->height()) ViewResized();
}

// The rectangle is in screen coordinates. A view at (100,50) sized 800×600 gives
// {100,50,900,650,800,600}, and viewBottom becomes 650.
void CSimApp::UpdateRenderViewRect() {
    CSimView* view = frame_ ? frame_->View() : nullptr;
    if (!view) return;
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QSize size = view->size();
    RenderViewRect = {origin.x(),   origin.y(),   origin.x() + size.width(), origin.y() + size.height(),
                      size.width(), size.height()};
    services_.viewBottom = RenderViewRect.bottom;
}

// The rectangle is always updated. The device is reset only when it is ready, the window is not
// minimized, and the size in device pixels lies between 1 and 4999 each way. For example, 800×600
// at a pixel ratio of 1.5 gives 1200×900. DeviceReady is 0 during the reset, so exposure redraws
// skip it. The camera angles and field of view read before the reset are set again after it when
// they are finite and the field of view is positive.
void CSimApp::ViewResized() {
    CSimView* view = frame_ ? frame_->View() : nullptr;
    if (!view) return;
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QSize size = view->size();
    RenderViewRect = {origin.x(),   origin.y(),   origin.x() + size.width(), origin.y() + size.height(),
                      size.width(), size.height()};
    services_.viewBottom = RenderViewRect.bottom;
    if (!DeviceReady || !device_ || frame_->isMinimized()) return;
    const QSize px = size * view->devicePixelRatio();
    if (px.width() < 1 || px.height() < 1 || px.width() > 4999 || px.height() > 4999) return;
    // The window system also reports sizes that did not change (the view's first showing, say): a reset
    // then would only make the back buffer again and upload every texture anew.
    if (ResetChangesNothing(*device_, choice_.presentParams, px.width(), px.height())) return;
    ++viewResets_;
    Vector3 angles;
    Renderer.GetCameraAngles(&angles);
    const float fov = Renderer.GetFov();
    DeviceReady = 0;
    Renderer.ReleaseDeviceObjects();
    ResetForView(*device_, choice_, px.width(), px.height());
    Renderer.RestoreDeviceObjects();
    DeviceReady = 1;
    if (std::isfinite(angles.x) && std::isfinite(angles.y) && fov > 0)
        SetCameraAngles(angles.x, angles.y, fov);
    if (!SimRunning) Renderer.RenderFrame(1);
}

// The autorotation key counts only while autorotation has no channel and the hover collective
// training is off. During a flight the key waits in PendingKey for the step. Without a flight it
// goes to the simulation, which is reset, stepped once and drawn, so the key's effect shows in the
// still frame. The keypad's plus and minus zoom only while no flight runs: plus gives -120/180,
// about -0.67 degrees of field of view.
void CSimApp::ViewKeyDown(int key, bool plus, bool minus) {
    const bool autorotationKey = (key == 'A' || key == vk::Numpad1) &&
                                 FunktionTable[FN_AUTOROTATION].channel == NO_CHANNEL &&
                                 !Training.hoverCollective;
    static const int simKeys[] = {vk::F4,   vk::Delete, vk::Escape,   vk::Left, vk::Right, vk::Up,
                                  vk::Down, vk::PageUp, vk::PageDown, vk::Home, vk::Space};
    const bool simKey =
        std::find(std::begin(simKeys), std::end(simKeys), key) != std::end(simKeys) || autorotationKey;
    if (simKey) {
        PendingKey = key;
        if (!SimRunning) {
            Simulation.pendingKey = PendingKey;
            PendingKey = 0;
            ResetSimulation();
            SimulationStep();
            Renderer.RenderFrame(1);
        }
        return;
    }
    PendingKey = 0;
    if (!SimRunning && (plus || minus)) {
        ZoomAt(plus ? -120.0f : 120.0f, 180.0f);
        Renderer.RenderFrame(1);
    }
}

// The field of view is clamped to 15–135 degrees. For a panorama, the lowest pitch keeps the lower
// edge on the photo: a 100-degree photo with a 40-degree vertical view gives 90-100+20 = 10. In
// the 3D world it is v/2-90, e.g. -70, with the lower edge straight down. Heading wraps once, so
// -30 becomes 330. The lower pitch bound never exceeds 90, so the clamp range stays valid.
void CSimApp::SetCameraAngles(float heading, float pitch, float fov) {
    fov = std::clamp(fov, 15.0f, 135.0f);
    Renderer.SetFov(fov / kViewDegPerRad);
    const float v = Renderer.GetVerticalFov(); // degrees
    // The view's lower edge stays on the photo: it reaches `fov` degrees down from the zenith.
    const float lowest = PanoramaMode && ActivePano ? 90 - ActivePano->record.fov + v / 2 : v / 2 - 90;
    if (heading < 0) heading += 360;
    if (heading >= 360) heading -= 360;
    heading = std::clamp(heading, 0.0f, 360.0f);
    pitch = std::clamp(pitch, std::min(lowest, 90.0f), 90.0f);
    Vector3 d, up;
    CameraDirectionAndUp(heading, pitch, &d, &up);
    Renderer.SetCameraOrientation(-d.x, d.y, d.z, -up.x, up.y, up.z);
    heading_ = heading;
    pitch_ = pitch;
    fov_ = fov;
}

// Zooms about the cursor, which must lie inside the view. nx runs from -1 to 1 across it: x=600 in
// a width of 800 gives 0.5. After the field-of-view change, the camera turns by the change in the
// angle under the cursor so that point stays put. With nx 0.5 and a horizontal field going from 90
// to 60 degrees, atan(0.5)=26.6° and atan(0.289)=16.1°, so dh is about 10.5°. The first
// SetCameraAngles also stores the new clamped field of view in fov_, which the second call keeps.
void CSimApp::ZoomAt(float delta, float t) {
    CSimView* view = frame_->View();
    const int w = view->width(), h = view->height();
    if (w <= 0 || h <= 0 || !QRect(0, 0, w, h).contains(cursorPos_)) return;
    const float nx = 2.0f * cursorPos_.x() / w - 1, ny = 2.0f * cursorPos_.y() / h - 1;
    const float th0 = std::tan(Renderer.GetHorizontalFov() / kViewDegPerRad / 2),
                tv0 = std::tan(Renderer.GetVerticalFov() / kViewDegPerRad / 2);
    Vector3 angles;
    Renderer.GetCameraAngles(&angles);
    heading_ = angles.x;
    pitch_ = angles.y;
    fov_ = Renderer.GetFov();
    SetCameraAngles(heading_, pitch_, fov_ + delta / t);
    const float th1 = std::tan(Renderer.GetHorizontalFov() / kViewDegPerRad / 2),
                tv1 = std::tan(Renderer.GetVerticalFov() / kViewDegPerRad / 2);
    const float dh = (std::atan(nx * th0) - std::atan(nx * th1)) * kViewDegPerRad;
    const float dp = (std::atan(ny * tv0) - std::atan(ny * tv1)) * kViewDegPerRad;
    SetCameraAngles(heading_ - dh, pitch_ + dp, fov_);
}

// No drag starts during a flight or while one is already under way. The press point and the
// camera's angles are the drag's origin, and the pointer is hidden until the release.
void CSimApp::ViewMousePress(QPoint p) {
    if (dragging_ || SimRunning) return;
    Vector3 angles;
    Renderer.GetCameraAngles(&angles);
    dragX_ = static_cast<float>(p.x());
    dragY_ = static_cast<float>(p.y());
    dragHeading_ = angles.x;
    dragPitch_ = angles.y;
    fov_ = Renderer.GetFov();
    dragging_ = true;
    frame_->View()->setCursor(Qt::BlankCursor);
}

// The cursor position is always kept, because ZoomAt needs it. A flight that started mid-drag ends
// the drag. Each pixel turns 0.3 degrees, so 100 px to the right adds 30 degrees of heading, and
// moving up raises the pitch.
void CSimApp::ViewMouseMove(QPoint p) {
    cursorPos_ = p;
    if (!dragging_) return;
    if (SimRunning) {
        dragging_ = false;
        frame_->View()->unsetCursor();
        return;
    }
    SetCameraAngles(dragHeading_ + 0.3f * (p.x() - dragX_), dragPitch_ + 0.3f * (dragY_ - p.y()), fov_);
    Renderer.RenderFrame(1);
}

// Without a flight, the release ends a drag and, after a double-click, starts the flight. During a
// flight it stops it in full screen or after a double-click, except during playback. The
// double-click mark is cleared on every release.
void CSimApp::ViewMouseRelease(QPoint) {
    if (!SimRunning) {
        if (dragging_) {
            dragging_ = false;
            frame_->View()->unsetCursor();
        }
        if (startOnRelease_) OnSimStart();
    } else if ((SimFullScreen || startOnRelease_) && RecorderStateNow() != RECORDER_PLAYBACK) {
        OnSimStop();
    }
    startOnRelease_ = false;
}

// In a full-screen flight the release stops the flight anyway, so no start is marked.
void CSimApp::ViewDoubleClick() {
    if (!(SimRunning && SimFullScreen)) startOnRelease_ = true;
}

// The time since the last wheel event, clamped to 10–400 ms, divides the step. A quick 120 turn at
// 10 ms changes the field of view by 12 degrees; a slow one at 400 ms changes it by 0.3.
void CSimApp::ViewWheel(QPoint p, int delta) {
    cursorPos_ = p;
    if (SimRunning) return;
    const std::uint32_t now = platform::TimeGetTime();
    const float t = std::clamp(static_cast<float>(now - lastWheel_), 10.0f, 400.0f);
    lastWheel_ = now;
    ZoomAt(static_cast<float>(delta), t);
    Renderer.RenderFrame(1);
}

// In a full-screen flight a right click only stops the flight. Otherwise each part is given its
// pick start value and the click point, and ChooseViewMenu picks among model, scenery and
// windsock. The windsock opens the wind page directly. The menu resource depends on the model
// type, taken from the flown model or else the first physics table entry. An empty resource shows
// nothing.
void CSimApp::ViewContextMenu(QPoint global, QPoint local) {
    if (SimRunning && SimFullScreen) {
        OnSimStop();
        return;
    }
    float model = kPickModelStart, scenery = kPickSceneryStart, windsock = kPickWindsockStart;
    if (WorldModel) {
        const float x = static_cast<float>(local.x()), y = static_cast<float>(local.y());
        if (WorldModel->placementFrame) WorldModel->placementFrame->Pick(model, x, y);
        if (WorldModel->sceneryRoot) WorldModel->sceneryRoot->Pick(scenery, x, y);
        if (WorldModel->windsockFrame) WorldModel->windsockFrame->Pick(windsock, x, y);
    }
    const ViewMenuChoice choice =
        ChooseViewMenu(model, scenery, windsock, RecorderStateNow() == RECORDER_PLAYBACK && SimRunning);
    if (choice == ViewMenuChoice::Windsock) {
        commands_.Execute(cmd::CtxWind);
        return;
    }
    const int type = CurrentModel ? CurrentModel->modelType : PhysikParamTable[0].info.modelType;
    platform::MenuResource m = AppResources().Menu(ViewMenuId(choice, type));
    if (m.items.empty()) return;
    QMenu* menu = commands_.BuildPopup(m.items[0], frame_.get());
    // The popup deletes itself once closed, so each right click builds a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The web link of what was clicked.
    if (choice == ViewMenuChoice::Model && CurrentModel && !CurrentModel->linkUrl.empty() &&
        !CurrentModel->linkName.empty()) {
        menu->addSeparator();
        menu->addAction(
            commands_.CreateAction(cmd::ModelLink, QString::fromStdString(CurrentModel->linkName), menu));
    } else if (choice == ViewMenuChoice::Scenery && PanoramaMode && !sceneryLink_.url.empty() &&
               !sceneryLink_.name.empty()) {
        menu->addSeparator();
        menu->addAction(
            commands_.CreateAction(cmd::SceneryLink, QString::fromStdString(sceneryLink_.name), menu));
    }
    // A pointer hidden by the program is shown again so the menu can be used.
    if (!CursorShown) {
        QGuiApplication::restoreOverrideCursor();
        CursorShown = 1;
    }
    lastContextMenu_ = ViewMenuId(choice, type);
    menu->popup(global);
}
