#pragma once
// The simulator's command set: ids, the main menu, the accelerator table, the render view's context
// menus and the enabling rules of the update handlers, as plain data and pure functions.
#include "flight/Recorder.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/MenuDescription.h"

#include <vector>

namespace cmd {
enum : int {
    SimulationOpen = 32771,
    SimulationSave = 32772,
    ChannelMonitor = 32773,
    Calibrate = 32774,
    ChannelAssignment = 32775,
    LoadChannelAssignment = 32776,
    SaveChannelAssignment = 32777,
    SimParameters = 32778,
    PhysicsParameters = 32779,
    ModelSelect = 32780,
    SaveModel = 32781,
    ModelParameters = 32782,
    SimStart = 32783,
    SimStop = 32784,
    StartModelEditor = 32785,
    GraphicsDriver = 32786,
    SzenerieAendern = 32787,
    HoverTraining = 32790,
    Promenade = 32791,
    WindowMode = 32792,
    FullScreenCurrent = 32793,
    DisplayModeFirst = 32794, // modes 0..19
    DisplayModeLast20 = 32813,
    CtxWind = 32816,
    CtxCamera = 32817,
    CtxOther = 32818,
    CtxStart = 32819,
    CtxStopDemo = 32820,
    CtxModelSelect = 32821,
    CtxModelParameters = 32822,
    CtxHeliPhysicsFirst = 32824,  // 32824..32828
    CtxPlanePhysicsFirst = 32829, // 32829..32834
    CtxPlanePhysicsLast = 32834,
    GraphicsCard = 32835,
    LanguageFirst = 32836, // 32836..32845
    LanguageLast = 32845,
    RecordFlight = 32846,
    ShowFlights = 32847,
    PlayAllDemos = 32848,
    WebSite = 32849,
    Autostart = 32850,
    TorqueTraining = 32851,
    VSync = 32852,
    SzenerieAuswaehlen = 32853,
    CtxSzenerieAuswaehlen = 32854,
    DisplayModeFirst40 = 32855, // modes 20..39
    DisplayModeLast = 32874,
    ModelLink = 32875,
    SceneryLink = 32876,
    PanoResolutionFirst = 32877, // 32877..32880
    PanoResolutionLast = 32880,
    AppExit = 57665,
    AppAbout = 57664,
    HelpIndex = 1177,
};
}

constexpr int kMainMenu = 128;
constexpr int kMenuScenery = 170, kMenuHeli = 171, kMenuPlane = 172, kMenuPlayback = 173;

// Menu 128 and the context menus 170 to 173, in German.
platform::MenuResource MainMenuResource();
platform::MenuResource ContextMenuResource(int id);
// Accelerator table 128 (14 entries).
std::vector<platform::Accelerator> AcceleratorTable();

// What the update handlers look at.
struct CommandContext {
    int simRunning = 0;
    int recorderState = RECORDER_IDLE;
    int interfacePort = 0;
    int interfaceType = 0;
    int panoramaMode = 0;
    int panoResolution = 0;
    int monitorOpenCount = 0;
    int modelType = 0; // of the flown model
    int simFullScreen = 0;
    int fullScreenModeIndex = -1;
    int autostart = 0;
    int vsync = 1;
    bool vsyncAvailable = true;       // the device can read the scan line
    bool desktopModeAvailable = true; // a mode of the selected device has the desktop's size
    int currentLanguage = -1;
    bool modelLink = false, sceneryLink = false;
};

// Enabled state, check mark and text of a command (the update handlers of the command set; ids
// without a rule are enabled).
platform::CommandState CommandRule(int id, const CommandContext& context);

// Pano resolution command -> Panoaufloesung value (2, 3, 4, 8); 0 for another id.
int PanoResolutionOf(int id);
// Display-mode command -> mode index 0..39, -1 for another id; and back (0 for an index beyond 39).
int DisplayModeIndexOf(int id);
int DisplayModeCommand(int index);
