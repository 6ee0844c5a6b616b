// The commands that open the dialogs: each stops a running flight, runs its dialog and brings the
// simulation in line with what the user changed, then starts the flight again when it ran.
#include "simulator/Dialogs.h"

#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "platform/base/CodePage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"
#include "scenery/PanoScenery.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/DialogTexts.h"
#include "simulator/FlightDialogs.h"
#include "simulator/FncFile.h"
#include "simulator/MainFrame.h"
#include "simulator/ModelDialogs.h"
#include "simulator/ParWriter.h"
#include "simulator/Sheets.h"
#include "simulator/ShellActions.h"
#include "simulator/ShellDialogs.h"
#include "simulator/ShellLogic.h"
#include "simulator/SimApp.h"
#include "simulator/SimStrings.h"
#include "simulator/StartLists.h"
#include "simulator/TransmitterDialogs.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <QDialog>

#include <algorithm>
#include <optional>
#include <vector>
#include <cctype>
#include <cmath>

using platform::AppMessages;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

// The main frame as parent for the dialogs; with no application object it is null, and the dialogs
// open without a parent.
QWidget* Parent() {
    return theApp ? static_cast<QWidget*>(theApp->Frame()) : nullptr;
}

// Forwards the help topic to the application; without it a help request does nothing.
void Help(const std::string& topic) {
    if (theApp) theApp->ShowHelpTopic(topic);
}

void SaveAll() {
    if (theApp) theApp->SaveAllSettingsTelling();
}

// The model type comes from the info of the physics table's first slot; type 0 gets the extra
// pitch value in PhysicsParametersDialog.
int ModelType() {
    return PhysikParamTable[0].info.modelType;
}

// Every command that changes the model, the start place or the scenery calls this, so the
// simulation runs one step from its reset state before a still frame is drawn.
void ResetAndStep() {
    ResetSimulation();
    SimulationStep();
}

// The sheets store and read integers in the profile's "Register" section; with no application
// object, writes are dropped and reads return the fallback.
SheetServices Services() {
    SheetServices s;
    s.writeRegister = [](const std::string& key, int v) {
        if (theApp) theApp->Profile().WriteInt("Register", key, v);
    };
    s.readRegister = [](const std::string& key, int fallback) {
        return theApp ? theApp->Profile().GetInt("Register", key, fallback) : fallback;
    };
    s.showHelp = Help;
    return s;
}

// Only an IDOK answer counts as the transmitter being on.
bool WaitTransmitterOn() {
    return RunTransmitterOnDialog(Parent()) == platform::IDOK;
}

// One request serves loading and saving; only the save flag and the title string (18 or 20)
// differ, and both ask for an existing file and an overwrite prompt.
platform::FileDialogRequest FncRequest(bool save) {
    platform::FileDialogRequest r;
    r.save = save;
    r.title = DlgString(save ? 18 : 20);
    r.filter = DlgString(17);
    r.defaultExt = "FNC";
    r.fileName = "*.FNC";
    r.initialFolder = std::string(1, '.'); // not from a literal: GCC 12 warns falsely (-Wrestrict) there
    r.overwritePrompt = true;
    r.fileMustExist = true;
    return r;
}

// The title is updated only when the file was written; the result also serves as the save callback
// of the question in ModelSelectDialog.
bool SaveModel() {
    const bool saved = SaveModelParFileFlow(platform::AppFileDialogs(), AppMessages(), PhysikParamTable,
                                            Parameterfile, Geaendert);
    if (saved && theApp) theApp->UpdateTitle();
    return saved;
}

// The single channel monitor window; null while none is open, and its address goes to the dialog's
// constructor.
CKanalanzeigeDlg* gMonitor = nullptr;

} // namespace

// The running state is kept both in the member and in SimWasRunning; OnSimStop is called whenever
// the application exists, even when no flight ran.
FlightPause::FlightPause() : wasRunning_(SimRunning != 0) {
    SimWasRunning = SimRunning;
    if (!theApp) return;
    // The stop of a flight that resumes skips the autostart's wait for the transmitter to go off.
    if (wasRunning_) theApp->resumeFlag = 1;
    theApp->OnSimStop();
}

// Restarts only a flight that ran at construction, and only once; after Cancel it does nothing.
void FlightPause::Resume() {
    if (!wasRunning_) return;
    wasRunning_ = false;
    if (theApp) theApp->OnSimStart();
}

// Undoes what the constructor set, so neither this object nor the resume flag restarts the flight;
// the commands use it when the scenery cannot be built.
void FlightPause::Cancel() {
    wasRunning_ = false;
    SimWasRunning = 0;
    if (theApp) theApp->resumeFlag = 0;
}

// The dialog is built before the flight stops; the calibration is backed up so that a rejected
// dialog puts it back, while an accepted one saves all settings.
void ChannelAssignmentDialog(int firstRow) {
    CKanalzuordnungDlg dlg(Parent(), firstRow, ModelType(), WaitTransmitterOn, Help);
    FlightPause pause;
    BackupCalibration();
    if (dlg.exec() == QDialog::Accepted)
        SaveAll();
    else
        RestoreCalibration();
    pause.Resume();
}

void CalibrateNeutralDialog() {
    FlightPause pause;
    QtCalibrationUi ui(
        Parent(), WaitTransmitterOn,
        [] {
            // The interface is looked for and its variant read twice, with a wait between the two
            // rounds.
            FindInterface();
            ReadInterfaceVariant();
            InterfaceWait(0.2f);
            FindInterface();
            ReadInterfaceVariant();
        },
        SaveAll, Help);
    CalibrateNeutralFlow(ui);
    pause.Resume();
}

void ChannelMonitorDialog() {
    // A second call brings the open window to the front instead of creating another.
    if (gMonitor) {
        gMonitor->raise();
        gMonitor->activateWindow();
        return;
    }
    gMonitor = new CKanalanzeigeDlg(nullptr, &gMonitor);
    // Without a parent it would open wherever the desktop puts it: centred on the main window.
    if (QWidget* main = Parent()) {
        // The size is fixed first so that rect() gives the dialog's real size for the centring.
        gMonitor->adjustSize();
        gMonitor->move(main->frameGeometry().center() - gMonitor->rect().center());
    }
    gMonitor->show();
}

CKanalanzeigeDlg* ChannelMonitorWindow() {
    return gMonitor;
}

void LoadChannelAssignmentDialog() {
    FlightPause pause;
    if (auto chosen = platform::AppFileDialogs().Run(FncRequest(false))) {
        // A cancelled file dialog only resumes; an invalid file gets its own message and any other
        // failure string 19.
        const FncResult r = ReadFncFile(chosen->path);
        if (r == FncResult::Ok)
            SaveAll();
        else
            AppMessages().Show(DlgString(r == FncResult::Invalid ? dlgid::FncInvalid : 19),
                               MessageButtons::Ok, MessageIcon::Stop);
    }
    pause.Resume();
}

void SaveChannelAssignmentDialog() {
    FlightPause pause;
    if (auto chosen = platform::AppFileDialogs().Run(FncRequest(true)))
        SaveChannelAssignmentAs(chosen->path, AppMessages());
    pause.Resume();
}

void SaveModelDialog() {
    FlightPause pause;
    SaveModel();
    pause.Resume();
}

namespace {
// The last model that loaded, to go back to when a chosen one does not load and the pilot gives up.
struct LoadedModel {
    std::string parameterFile;
    // A copy of the whole physics table, restored in one piece.
    std::vector<ParamSlot> table;
    int changed = 0;
};
// Survives between calls; it is only replaced while the current model has points.
std::optional<LoadedModel> lastLoaded;
} // namespace

// Returns whether the selection was accepted, even when the model then failed to load.
bool ModelSelectDialog() {
    FlightPause pause;
    // Cancel to the question ends the command; the flight stays stopped.
    if (Geaendert && !ChangedModelMayGo(AppMessages(), DlgString(23), SaveModel)) return false;
    // A selection opened again while a chosen model fails to load keeps the model before it.
    if (CurrentModel && CurrentModel->pointCount > 0)
        lastLoaded = LoadedModel{Parameterfile, {std::begin(PhysikParamTable), std::end(PhysikParamTable)},
                                 Geaendert};
    CModellauswahlDlg dlg(Parameterfile, Help, Parent());
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (accepted) {
        // Each file starts from its type's INI defaults, then the chosen file overlays them; when
        // both names are set, the plane's file is the one read.
        if (!dlg.m_strHeliFile.empty()) {
            ReadParameterIni("HELI\\HELI.INI", PhysikParamTable);
            Parameterfile = dlg.m_strHeliFile;
        }
        if (!dlg.m_strFlugzeugFile.empty()) {
            ReadParameterIni("FLUGZEUG\\FLUGZEUG.INI", PhysikParamTable);
            Parameterfile = dlg.m_strFlugzeugFile;
        }
        // The changed flag is cleared only when the file was read.
        if (ReadParFileAt(Parameterfile, PhysikParamTable)) Geaendert = 0;
        theApp->UpdateTitle();
        int r = theApp->LoadSceneryRetry();
        // The old model comes back only when the scenery reports the model missing, a snapshot
        // exists and the current model has no points.
        if (r == kSceneryModelMissing && lastLoaded && CurrentModel && CurrentModel->pointCount <= 0) {
            // Given up on the chosen model: the one that flew before comes back.
            Parameterfile = lastLoaded->parameterFile;
            std::copy(lastLoaded->table.begin(), lastLoaded->table.end(), std::begin(PhysikParamTable));
            Geaendert = lastLoaded->changed;
            theApp->UpdateTitle();
            r = theApp->BuildScenery();
        }
        // A scenery that could not be built cancels the restart; the reset and still frame still
        // follow.
        if (r != 0) {
            pause.Cancel();
        } else {
            Simulation.PrepareModel();
            // A model without landing gear is thrown from 2 m when it starts on the ground.
            if (CurrentModel && CurrentModel->handLaunch &&
                SimParamTable[SimSlot::STARTHOEHE].value < 0.0001f)
                AppMessages().Show(DlgString(24), MessageButtons::Ok, MessageIcon::Information);
        }
        ResetAndStep();
        theApp->DrawStillFrame();
    }
    pause.Resume();
    return accepted;
}

void ModelParametersDialog() {
    FlightPause pause;
    CModellparameterDlg dlg(ModelType(), PhysikParamTable, Help, Parent());
    if (dlg.exec() == QDialog::Accepted) {
        // The changed flag is set only when Apply reports a change; the reset and title update run
        // whatever the build returns.
        if (dlg.Apply()) Geaendert = 1;
        if (theApp->BuildScenery() == 0)
            Simulation.PrepareModel();
        else
            pause.Cancel();
        ResetAndStep();
        theApp->UpdateTitle();
    }
    pause.Resume();
}

void PhysicsParametersDialog(int page) {
    FlightPause pause;
    // The title shows the path upper case; the file keeps the name it has.
    std::string shown = Parameterfile;
    std::transform(shown.begin(), shown.end(), shown.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    const std::string caption = DlgString(22) + " - " + shown;
    // Kept to detect, after the sheet, a change of the centre of gravity.
    const float cgY = PhysikParamTable[ParSlot::CG_FW_Y].value,
                cgZ = PhysikParamTable[ParSlot::CG_FW_Z].value;
    const int type = ModelType();
    PhysicsSheetValues values;
    // The sheet edits a copy; for type 0 a changed value also marks the model changed when written
    // back.
    values.compHPitch0 = PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue;
    CPhysikSheet sheet(caption, type, page, PhysikParamTable, values, Services(), Parent());
    if (sheet.exec() == QDialog::Accepted) {
        bool changed = sheet.CommitAll();
        if (type == 0) {
            changed |= values.compHPitch0 != PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue;
            PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue = values.compHPitch0;
        }
        if (changed) Geaendert = 1;
        // The centre of gravity over the landing gear places the model's points: read it again.
        if (CurrentModel && (std::fabs(PhysikParamTable[ParSlot::CG_FW_Y].value - cgY) > 0.0001f ||
                             std::fabs(PhysikParamTable[ParSlot::CG_FW_Z].value - cgZ) > 0.0001f)) {
            // The flag is set only for the one load and cleared after it.
            CurrentModel->reloadFlags[0] = 1;
            LoadModelIfChanged();
            CurrentModel->reloadFlags[0] = 0;
        }
        // Unlike ModelParametersDialog, the model is prepared whatever the build returns.
        theApp->BuildScenery();
        Simulation.PrepareModel();
        ResetAndStep();
        theApp->UpdateTitle();
    }
    pause.Resume();
}

void SimParametersDialog(int page) {
    const float windDirection = SimParamTable[SimSlot::WINDRICHTUNG].value;
    FlightPause pause;
    // The start choices change the switches live while the sheet is open, so cancelling restores
    // those fields from this copy.
    const SimSwitches saved = Switches;
    // Camera values are rounded to two decimals before the sheet shows them, e.g. 1.2345 gives
    // floor(123.95) / 100 = 1.23.
    for (int s : {SimSlot::KAMERAHOEHE, SimSlot::KAMERA_X, SimSlot::KAMERA_Z})
        SimParamTable[s].value = std::floor(SimParamTable[s].value * 100.0f + 0.5f) / 100.0f;
    SimSheetValues v;
    v.simSmoke = SimParamTable[SimSlot::SIM_SMOKE].intValue;
    v.simSound = Switches.SIM_SOUND;
    v.datenanzeige = Switches.DATENANZEIGE;
    v.kollisionserkennung = Switches.KOLLISIONSERKENNUNG;
    // Camera position 0 means the camera follows the model.
    v.kameraposition = Switches.HINTERHERFLUG ? 0 : 1;
    v.soundDevice = theApp->SoundAvailable();
    v.panorama = PanoramaMode != 0;
    v.modelType = CurrentModel ? CurrentModel->modelType : ModelType();
    // The start places: the 3D world's entries by name, or the panorama's start positions.
    if (PanoramaMode) {
        if (ActivePano) v.startNames = PanoStartNames(*ActivePano);
        v.startListsEnabled = !v.startNames.empty();
        if (v.startListsEnabled) {
            v.heliStart = PanoStartName(*ActivePano, v.startNames, Switches.HELISTART_PANO,
                                        Switches.HELISTART_PANO_EXT);
            v.flugzeugStart = PanoStartName(*ActivePano, v.startNames, Switches.FLUGZEUGSTART_PANO,
                                            Switches.FLUGZEUGSTART_PANO_EXT);
        }
    } else if (WorldModel) {
        v.startNames = WorldStartNames(*WorldModel);
        v.startListsEnabled = !v.startNames.empty();
        v.heliStart = WorldStartName(*WorldModel, Switches.HELISTART);
        v.flugzeugStart = WorldStartName(*WorldModel, Switches.FLUGZEUGSTART);
    }
    // Sets the start switches while the sheet is still open; an interactive choice resets and
    // redraws so the new start place shows at once.
    v.selectStart = [](bool heli, const std::string& name, bool interactive) {
        if (PanoramaMode && ActivePano)
            PanoStartByName(*ActivePano, name, heli ? Switches.HELISTART_PANO : Switches.FLUGZEUGSTART_PANO,
                            heli ? Switches.HELISTART_PANO_EXT : Switches.FLUGZEUGSTART_PANO_EXT);
        else if (!PanoramaMode && WorldModel)
            WorldStartByName(*WorldModel, name, heli ? Switches.HELISTART : Switches.FLUGZEUGSTART);
        if (interactive) {
            ResetAndStep();
            theApp->DrawStillFrame();
        }
    };
    CSimSheet sheet(DlgString(21), page, v, Services(), Parent());
    if (sheet.exec() == QDialog::Accepted) {
        theApp->DrawStillFrame();
        sheet.CommitAll();
        // The comparison has to come before the new smoke value is stored, or no rebuild would be
        // flagged.
        if (v.simSmoke != SimParamTable[SimSlot::SIM_SMOKE].intValue) SceneryRebuild = 1;
        Switches.SIM_SOUND = v.simSound;
        SimParamTable[SimSlot::SIM_SMOKE].intValue = v.simSmoke;
        Switches.KOLLISIONSERKENNUNG = v.kollisionserkennung;
        Switches.DATENANZEIGE = v.datenanzeige;
        Switches.HINTERHERFLUG = v.kameraposition == 0 ? 1 : 0;
        // A new wind direction rebuilds the scenery only while Platzrundenanzeige is on.
        if (std::fabs(SimParamTable[SimSlot::WINDRICHTUNG].value - windDirection) > 0.0001f &&
            Platzrundenanzeige != 0)
            SceneryRebuild = 1;
        // The wait cursor lasts for the build, until the end of this block.
        platform::WaitCursor wait;
        theApp->BuildScenery();
    } else {
        Switches.HELISTART = saved.HELISTART;
        Switches.FLUGZEUGSTART = saved.FLUGZEUGSTART;
        Switches.HELISTART_PANO = saved.HELISTART_PANO;
        Switches.FLUGZEUGSTART_PANO = saved.FLUGZEUGSTART_PANO;
        Switches.HELISTART_PANO_EXT = saved.HELISTART_PANO_EXT;
        Switches.FLUGZEUGSTART_PANO_EXT = saved.FLUGZEUGSTART_PANO_EXT;
    }
    // The reset runs on both branches, so start places tried and then cancelled also leave the
    // simulation.
    ResetAndStep();
    theApp->DrawStillFrame();
    pause.Resume();
}

void SzenerieAendernDialog() {
    SzenerieValues v;
    v.Himmel = Himmel;
    v.Rastertyp = Rastertyp;
    v.Rasterweite = Rasterweite;
    v.Platzrundenanzeige = Platzrundenanzeige;
    v.Dunst = Dunst;
    v.Wolkenbild = Wolkenbild;
    v.Bodentexturen = Bodentexturen;
    v.Windsack = Windsack;
    v.Seitenraster = Seitenraster;
    // The dialog works on a copy of the scenery globals; they change only on acceptance, which
    // always flags a rebuild.
    CSzenerieDlg dlg(v, Help, Parent());
    FlightPause pause;
    if (dlg.exec() == QDialog::Accepted) {
        const SzenerieValues r = dlg.Result();
        Himmel = r.Himmel;
        Rastertyp = r.Rastertyp;
        Rasterweite = r.Rasterweite;
        Platzrundenanzeige = r.Platzrundenanzeige;
        Dunst = r.Dunst;
        Wolkenbild = r.Wolkenbild;
        Bodentexturen = r.Bodentexturen;
        Windsack = r.Windsack;
        Seitenraster = r.Seitenraster;
        // Further parameters the dialog holds are written here, before the rebuild reads them.
        dlg.CommitParameters();
        SceneryRebuild = 1;
        platform::WaitCursor wait;
        theApp->BuildScenery();
        ResetAndStep();
    }
    pause.Resume();
}
