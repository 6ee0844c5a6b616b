/*
 * Builds the simulator's command set as plain data: the German main menu, the four context menus
 * and the accelerator table, each keyed by the cmd ids. CommandRule computes each command's
 * enabled and checked state from a CommandContext snapshot. PanoResolutionOf and
 * DisplayModeIndexOf decode ids that have no named case of their own, so the rule's default branch
 * can handle whole id ranges.
 */
#include "simulator/Commands.h"

using platform::MenuItem;

namespace {
// Short builders that keep the nested menu literals readable.
MenuItem C(int id, const char* text) {
    return MenuItem::Command(id, text);
}
MenuItem Sep() {
    return MenuItem::Separator();
}
MenuItem P(const char* text, std::vector<MenuItem> items) {
    return MenuItem::Popup(text, std::move(items));
}
} // namespace

platform::MenuResource MainMenuResource() {
    platform::MenuResource m{kMainMenu, {}};
    // The four panorama entries use the bare ids PanoResolutionFirst to PanoResolutionLast, which
    // PanoResolutionOf maps to values. The display-mode and language ids never appear in this
    // literal.
    m.items = {
        P("&Datei",
          {C(cmd::SimulationOpen, "Simulation &öffnen ..."),
           C(cmd::SimulationSave, "Simulation &speichern ..."), Sep(),
           C(cmd::GraphicsCard, "Grafikkarte auswählen ..."),
           C(cmd::GraphicsDriver, "Grafiktreiber auswählen ..."), Sep(), C(cmd::AppExit, "&Beenden")}),
        P("&Modell",
          {C(cmd::ModelSelect, "Modell &auswählen ...\tF2"), C(cmd::SaveModel, "Modell &speichern ..."),
           C(cmd::ModelParameters, "Modell&parameter ändern ...\tF5"),
           C(cmd::PhysicsParameters, "P&hysikparameter ändern ...\tF11")}),
        P("&Szenerie", {C(cmd::SzenerieAuswaehlen, "Szenerie &auswählen ...\tF3"),
                        P("Panorama Auflösung", {C(32877, "4080 x 2048"), C(32878, "6120 x 2048"),
                                                 C(32879, "8160 x 2048"), C(32880, "8160 x 3060")}),
                        C(cmd::SzenerieAendern, "Szenerie ä&ndern ...\tShift+F3")}),
        P("&Fernsteuerung",
          {C(cmd::LoadChannelAssignment, "Kanalzuordnung &lesen ..."),
           C(cmd::SaveChannelAssignment, "Kanalzuordnung &speichern ..."),
           C(cmd::ChannelAssignment, "Kanalzuordnung &einstellen ...\tF7"), Sep(),
           C(cmd::ChannelMonitor, "Kanal&anzeige\tF8"), C(cmd::Calibrate, "&Nullstellung kalibrieren ...")}),
        P("S&imulation",
          {C(cmd::SimStart, "&Start  \tF4"), C(cmd::SimStop, "St&op\tESC"),
           C(cmd::Autostart, "&Autostart bei Senderaktivität"), Sep(),
           P("&Bildmodus während der Simulation",
             {C(cmd::WindowMode, "im &Fenster"),
              C(cmd::FullScreenCurrent, "&Vollbild in aktueller Auflösung"), C(cmd::VSync, "V-Sync")}),
           Sep(), C(cmd::TorqueTraining, "&Torque-Training ..."),
           C(cmd::HoverTraining, "Sch&webeflugtraining ..."), C(cmd::Promenade, "&Promenade"), Sep(),
           C(cmd::SimParameters, "Si&mulationsparameter ändern ...\tF6")}),
        P("Flug&recorder",
          {C(cmd::RecordFlight, "Flug &aufzeichnen\tStrg+F9"),
           C(cmd::ShowFlights, "Flüge &vorführen ...\tF9"), C(cmd::PlayAllDemos, "A&lle Flüge vorführen")}),
        P("&?", {C(cmd::AppAbout, "&Info über Talver..."), C(cmd::HelpIndex, "&Hilfe\tF1"), Sep(),
                 C(cmd::WebSite, "TALVER-Home&page (Hilfe)")}),
    };
    return m;
}

// An id without a case gives a resource with no items.
platform::MenuResource ContextMenuResource(int id) {
    platform::MenuResource m{id, {}};
    switch (id) {
    case kMenuScenery:
        m.items = {P("Szenerie", {C(cmd::CtxWind, "Wind  Thermik ..."), C(cmd::CtxCamera, "Kamera ..."),
                                  C(cmd::CtxOther, "Sonstige Simulationsparameter ..."), Sep(),
                                  C(cmd::CtxSzenerieAuswaehlen, "Szenerie auswählen ... \tF3")})};
        break;
    case kMenuHeli:
        // The helicopter physics entries are CtxHeliPhysicsFirst to CtxHeliPhysicsFirst+4. The
        // plane entries below are CtxPlanePhysicsFirst to CtxPlanePhysicsLast.
        m.items = {P("Modell",
                     {C(cmd::CtxModelSelect, "anderes Modell ...\tF2"),
                      C(cmd::CtxModelParameters, "Modellparameter ...\tF5"),
                      P("Physikparameter",
                        {C(32824, "Allgemeine Daten ..."), C(32825, "Antrieb ..."),
                         C(32826, "Hauptrotor ..."), C(32827, "Heckrotor ..."), C(32828, "Fahrwerk ...")})})};
        break;
    case kMenuPlane:
        m.items = {
            P("Modell", {C(cmd::CtxModelSelect, "anderes Modell ...\tF2"),
                         C(cmd::CtxModelParameters, "Modellparameter ...\tF5"),
                         P("Physikparameter", {C(32829, "Allgemeine Daten ..."), C(32830, "Antrieb ..."),
                                               C(32831, "Tragfläche ..."), C(32832, "Profildaten ..."),
                                               C(32833, "Leitwerke ..."), C(32834, "Fahrwerk ...")})})};
        break;
    case kMenuPlayback:
        m.items = {P("Demo", {C(cmd::CtxStopDemo, "Demoflug beenden\tESC")})};
        break;
    default:
        break;
    }
    return m;
}

// F12 starts the model editor, which has no menu entry. The F-keys shown after a tab in the menu
// texts work only through this table.
std::vector<platform::Accelerator> AcceleratorTable() {
    return {
        {QKeySequence(Qt::Key_Escape), cmd::SimStop},
        {QKeySequence(Qt::Key_F1), cmd::HelpIndex},
        {QKeySequence(Qt::Key_F11), cmd::PhysicsParameters},
        {QKeySequence(Qt::Key_F12), cmd::StartModelEditor},
        {QKeySequence(Qt::Key_F2), cmd::ModelSelect},
        {QKeySequence(Qt::Key_F3), cmd::SzenerieAuswaehlen},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), cmd::SzenerieAendern},
        {QKeySequence(Qt::Key_F4), cmd::SimStart},
        {QKeySequence(Qt::Key_F5), cmd::ModelParameters},
        {QKeySequence(Qt::Key_F6), cmd::SimParameters},
        {QKeySequence(Qt::Key_F7), cmd::ChannelAssignment},
        {QKeySequence(Qt::Key_F8), cmd::ChannelMonitor},
        {QKeySequence(Qt::Key_F9), cmd::ShowFlights},
        {QKeySequence(Qt::CTRL | Qt::Key_F9), cmd::RecordFlight},
    };
}

// For example, 32879 gives 4. Callers test the result for zero to tell whether an id is a panorama
// command at all.
int PanoResolutionOf(int id) {
    switch (id) {
    case 32877:
        return 2;
    case 32878:
        return 3;
    case 32879:
        return 4;
    case 32880:
        return 8;
    default:
        return 0;
    }
}

// There are two ranges. 32794 to 32813 give modes 0 to 19. 32855 to 32874 minus 32835 give 20 to
// 39, so for example 32855 gives 20 and the indices stay contiguous.
int DisplayModeIndexOf(int id) {
    if (id >= cmd::DisplayModeFirst && id <= cmd::DisplayModeLast20) return id - cmd::DisplayModeFirst;
    if (id >= cmd::DisplayModeFirst40 && id <= cmd::DisplayModeLast) return id - 32835;
    return -1;
}

// This is the inverse of DisplayModeIndexOf. For example, 25 gives 32860, and 40 or -1 gives 0.
int DisplayModeCommand(int index) {
    if (index >= 0 && index < 20) return cmd::DisplayModeFirst + index;
    if (index >= 20 && index < 40) return 32835 + index;
    return 0;
}

platform::CommandState CommandRule(int id, const CommandContext& c) {
    platform::CommandState s;
    s.id = id;
    // A recorder that is recording is not idle but is still not in playback, so commands on
    // noPlayback stay enabled while recording.
    const bool idle = c.recorderState == RECORDER_IDLE;
    const bool noPlayback = c.recorderState != RECORDER_PLAYBACK;
    switch (id) {
    case cmd::ChannelMonitor:
        // The monitor command is enabled only while the opening counter stays below 24.
        s.Enable(c.monitorOpenCount < 24);
        break;
    case cmd::Calibrate:
    case cmd::ChannelAssignment:
        // Calibration and assignment need a nonzero interface port and an idle recorder.
        s.Enable(c.interfacePort != 0 && idle);
        break;
    case cmd::SimStart:
        s.Enable(c.simRunning == 0);
        break;
    case cmd::SimStop:
        s.Enable(c.simRunning == 1);
        break;
    case cmd::SzenerieAendern:
    case cmd::Promenade:
        s.Enable(idle && c.panoramaMode == 0);
        break;
    case cmd::SimulationOpen:
    case cmd::SimulationSave:
    case cmd::LoadChannelAssignment:
    case cmd::SaveChannelAssignment:
    case cmd::SimParameters:
    case cmd::PhysicsParameters:
    case cmd::ModelSelect:
    case cmd::SaveModel:
    case cmd::ModelParameters:
    case cmd::StartModelEditor:
    case cmd::GraphicsDriver:
    case cmd::GraphicsCard:
    case cmd::RecordFlight:
    case cmd::ShowFlights:
    case cmd::PlayAllDemos:
    case cmd::WebSite:
        s.Enable(idle);
        break;
    case cmd::SzenerieAuswaehlen:
    case cmd::AppAbout:
        s.Enable(noPlayback);
        break;
    case cmd::Autostart:
        // Autostart is enabled only for interface type 2 outside playback. Its check mark follows
        // the setting whether or not it is enabled.
        s.Enable(c.interfaceType == 2 && noPlayback);
        s.SetCheck(c.autostart != 0);
        break;
    case cmd::VSync:
        s.Enable(c.vsyncAvailable);
        s.SetCheck(c.vsync != 0);
        break;
    case cmd::WindowMode:
        // Window mode is never disabled; only its check mark changes.
        s.SetCheck(c.simFullScreen == 0);
        break;
    case cmd::FullScreenCurrent:
        s.Enable(c.desktopModeAvailable);
        // The current-resolution entry is checked only for full screen at index -1 while the
        // desktop mode is available. It stays unchecked otherwise, even if SimFullScreen is set.
        s.SetCheck(c.desktopModeAvailable && c.simFullScreen != 0 && c.fullScreenModeIndex == -1);
        break;
    case cmd::TorqueTraining:
        s.Enable(c.modelType != 0 && idle && c.simRunning == 0);
        break;
    case cmd::HoverTraining:
        s.Enable(c.modelType == 0 && idle && c.simRunning == 0);
        break;
    case cmd::ModelLink:
        s.Enable(c.modelLink);
        break;
    case cmd::SceneryLink:
        s.Enable(c.sceneryLink);
        break;
    // Ids with no rule leave the CommandState defaults. The ranged ids below only set a check
    // mark, except the panorama entries, which are also disabled outside panorama mode or during
    // playback.
    default:
        if (int res = PanoResolutionOf(id)) {
            s.Enable(c.panoramaMode != 0 && noPlayback);
            s.SetCheck(c.panoResolution == res);
        } else if (int mode = DisplayModeIndexOf(id); mode >= 0) {
            s.SetCheck(c.fullScreenModeIndex == mode);
        } else if (id >= cmd::LanguageFirst && id <= cmd::LanguageLast) {
            s.SetCheck(id - cmd::LanguageFirst == c.currentLanguage);
        }
        break;
    }
    return s;
}
