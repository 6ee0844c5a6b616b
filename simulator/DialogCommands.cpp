// The commands that open the dialogs: each stops a running flight, runs its dialog and brings the
// simulation in line with what the user changed, then starts the flight again when it ran.
#include "simulator/Dialogs.h"

#include "engine/SimModel.h"
#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "platform/base/CodePage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"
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
#include "simulator/ShellDialogs.h"
#include "simulator/ShellLogic.h"
#include "simulator/SimApp.h"
#include "simulator/TransmitterDialogs.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <QDialog>

#include <algorithm>
#include <cctype>
#include <cmath>

using platform::AppMessages;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

QWidget* Parent() {
    return theApp ? static_cast<QWidget*>(theApp->Frame()) : nullptr;
}

void Help(const std::string& topic) {
    if (theApp) theApp->ShowHelpTopic(topic);
}

void Stop() {
    SimWasRunning = SimRunning;
    if (theApp) theApp->OnSimStop();
}

void Restart() {
    if (SimWasRunning && theApp) theApp->OnSimStart();
}

void SaveAll() {
    if (theApp && !theApp->SaveAllSettings())
        AppMessages().Show(61246, MessageButtons::Ok, MessageIcon::Stop);
}

int ModelType() {
    return PhysikParamTable[0].info.modelType;
}

void ResetAndStep() {
    ResetSimulation();
    SimulationStep();
}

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

bool WaitTransmitterOn() {
    return RunTransmitterOnDialog(Parent()) == platform::IDOK;
}

platform::FileDialogRequest FncRequest(bool save) {
    platform::FileDialogRequest r;
    r.save = save;
    r.title = DlgString(save ? 18 : 20);
    r.filter = DlgString(17);
    r.defaultExt = "FNC";
    r.fileName = "*.FNC";
    r.initialFolder = ".";
    r.overwritePrompt = true;
    r.fileMustExist = true;
    return r;
}

bool SaveModel() {
    const bool saved = SaveModelParFileFlow(platform::AppFileDialogs(), AppMessages(), PhysikParamTable,
                                            Parameterfile, Geaendert);
    if (saved && theApp) theApp->UpdateTitle();
    return saved;
}

CKanalanzeigeDlg* gMonitor = nullptr;

} // namespace

bool DialogAvailable(SimDialog) {
    return true;
}

void ChannelAssignmentDialog(int firstRow) {
    CKanalzuordnungDlg dlg(Parent(), firstRow, ModelType(), WaitTransmitterOn, Help);
    Stop();
    BackupCalibration();
    if (dlg.exec() == QDialog::Accepted)
        SaveAll();
    else
        RestoreCalibration();
    Restart();
}

void CalibrateNeutralDialog() {
    Stop();
    QtCalibrationUi ui(
        Parent(), WaitTransmitterOn,
        [] {
            FindInterface();
            ReadInterfaceVariant();
            InterfaceWait(0.2f);
            FindInterface();
            ReadInterfaceVariant();
        },
        SaveAll, Help);
    CalibrateNeutralFlow(ui);
    Restart();
}

void ChannelMonitorDialog() {
    if (gMonitor) {
        gMonitor->raise();
        gMonitor->activateWindow();
        return;
    }
    gMonitor = new CKanalanzeigeDlg(nullptr, &gMonitor);
    // Without a parent it would open wherever the desktop puts it: centred on the main window.
    if (QWidget* main = Parent()) {
        gMonitor->adjustSize();
        gMonitor->move(main->frameGeometry().center() - gMonitor->rect().center());
    }
    gMonitor->show();
}

void LoadChannelAssignmentDialog() {
    Stop();
    if (auto chosen = platform::AppFileDialogs().Run(FncRequest(false))) {
        const FncResult r = ReadFncFile(chosen->path);
        if (r == FncResult::Ok)
            SaveAll();
        else
            AppMessages().Show(DlgString(r == FncResult::Invalid ? dlgid::FncInvalid : 19),
                               MessageButtons::Ok, MessageIcon::Stop);
    }
    Restart();
}

void SaveChannelAssignmentDialog() {
    Stop();
    if (auto chosen = platform::AppFileDialogs().Run(FncRequest(true)))
        if (WriteFncFile(chosen->path) != FncResult::Ok)
            AppMessages().Show(DlgString(19), MessageButtons::Ok, MessageIcon::Stop);
    Restart();
}

void SaveModelDialog() {
    Stop();
    SaveModel();
    Restart();
}

void ModelSelectDialog() {
    Stop();
    if (Geaendert && !ChangedModelMayGo(AppMessages(), DlgString(23), SaveModel)) {
        Restart();
        return;
    }
    CModellauswahlDlg dlg(Parameterfile, Help, Parent());
    if (dlg.exec() == QDialog::Accepted) {
        if (!dlg.m_strHeliFile.empty()) {
            ReadParameterIni("HELI\\HELI.INI", PhysikParamTable);
            Parameterfile = dlg.m_strHeliFile;
        }
        if (!dlg.m_strFlugzeugFile.empty()) {
            ReadParameterIni("FLUGZEUG\\FLUGZEUG.INI", PhysikParamTable);
            Parameterfile = dlg.m_strFlugzeugFile;
        }
        if (ReadParFileAt(Parameterfile, PhysikParamTable)) Geaendert = 0;
        theApp->UpdateTitle();
        const int r = theApp->LoadSceneryRetry();
        if (r != 0) {
            SimWasRunning = 0;
        } else {
            Simulation.PrepareModel();
        }
        ResetAndStep();
        theApp->DrawStillFrame();
    }
    Restart();
}

void ModelParametersDialog() {
    Stop();
    CModellparameterDlg dlg(ModelType(), PhysikParamTable, Help, Parent());
    if (dlg.exec() == QDialog::Accepted) {
        if (dlg.Apply()) Geaendert = 1;
        if (theApp->BuildScenery() == 0)
            Simulation.PrepareModel();
        else
            SimWasRunning = 0;
        ResetAndStep();
        theApp->UpdateTitle();
    }
    Restart();
}

void PhysicsParametersDialog(int page) {
    Stop();
    std::transform(Parameterfile.begin(), Parameterfile.end(), Parameterfile.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    const std::string caption = DlgString(22) + " - " + Parameterfile;
    const float cgY = PhysikParamTable[ParSlot::CG_FW_Y].value,
                cgZ = PhysikParamTable[ParSlot::CG_FW_Z].value;
    const int type = ModelType();
    PhysicsSheetValues values;
    values.compHPitch0 = PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue;
    CPhysikSheet sheet(caption, type, page, PhysikParamTable, values, Services(), Parent());
    if (sheet.exec() == QDialog::Accepted) {
        bool changed = sheet.CommitAll();
        if (type == 0) {
            changed |= values.compHPitch0 != PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue;
            PhysikParamTable[HelSlot::COMP_H_PITCH_0].intValue = values.compHPitch0;
        }
        if (changed) Geaendert = 1;
        // The landing gear's centre of gravity lies in the model: read it again.
        if (std::fabs(PhysikParamTable[ParSlot::CG_FW_Y].value - cgY) > 0.0001f ||
            std::fabs(PhysikParamTable[ParSlot::CG_FW_Z].value - cgZ) > 0.0001f)
            SceneryRebuild = 1;
        theApp->BuildScenery();
        Simulation.PrepareModel();
        ResetAndStep();
        theApp->UpdateTitle();
    }
    Restart();
}

void SimParametersDialog(int page) {
    const float windDirection = SimParamTable[SimSlot::WINDRICHTUNG].value;
    Stop();
    const SimSwitches saved = Switches;
    for (int s : {SimSlot::KAMERAHOEHE, SimSlot::KAMERA_X, SimSlot::KAMERA_Z})
        SimParamTable[s].value = std::floor(SimParamTable[s].value * 100.0f + 0.5f) / 100.0f;
    SimSheetValues v;
    v.simSmoke = SimParamTable[SimSlot::SIM_SMOKE].intValue;
    v.simSound = Switches.SIM_SOUND;
    v.datenanzeige = Switches.DATENANZEIGE;
    v.kollisionserkennung = Switches.KOLLISIONSERKENNUNG;
    v.kameraposition = Switches.HINTERHERFLUG ? 0 : 1;
    v.soundDevice = theApp->SoundAvailable();
    v.panorama = PanoramaMode != 0;
    v.modelType = CurrentModel ? CurrentModel->modelType : ModelType();
    // The 3D world's start places by name; a panorama's start positions are not offered here.
    v.startListsEnabled = !PanoramaMode && WorldModel && WorldModel->startCount > 0;
    if (v.startListsEnabled) {
        for (int i = 0; i < WorldModel->startCount; ++i) {
            const std::string name = platform::Utf16ToUtf8(WorldModel->starts[i].name);
            if (std::find(v.startNames.begin(), v.startNames.end(), name) == v.startNames.end())
                v.startNames.push_back(name);
            if (WorldModel->starts[i].kind == Switches.HELISTART) v.heliStart = name;
            if (WorldModel->starts[i].kind == Switches.FLUGZEUGSTART) v.flugzeugStart = name;
        }
    }
    v.selectStart = [](bool heli, const std::string& name, bool interactive) {
        if (!WorldModel) return;
        for (int i = 0; i < WorldModel->startCount; ++i)
            if (platform::Utf16ToUtf8(WorldModel->starts[i].name) == name)
                (heli ? Switches.HELISTART : Switches.FLUGZEUGSTART) = WorldModel->starts[i].kind;
        if (interactive) {
            ResetAndStep();
            theApp->DrawStillFrame();
        }
    };
    CSimSheet sheet(DlgString(21), page, v, Services(), Parent());
    if (sheet.exec() == QDialog::Accepted) {
        theApp->DrawStillFrame();
        sheet.CommitAll();
        if (v.simSmoke != SimParamTable[SimSlot::SIM_SMOKE].intValue) SceneryRebuild = 1;
        Switches.SIM_SOUND = v.simSound;
        SimParamTable[SimSlot::SIM_SMOKE].intValue = v.simSmoke;
        Switches.KOLLISIONSERKENNUNG = v.kollisionserkennung;
        Switches.DATENANZEIGE = v.datenanzeige;
        Switches.HINTERHERFLUG = v.kameraposition == 0 ? 1 : 0;
        if (std::fabs(SimParamTable[SimSlot::WINDRICHTUNG].value - windDirection) > 0.0001f &&
            Platzrundenanzeige != 0)
            SceneryRebuild = 1;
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
    ResetAndStep();
    theApp->DrawStillFrame();
    Restart();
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
    CSzenerieDlg dlg(v, Help, Parent());
    Stop();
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
        dlg.CommitParameters();
        SceneryRebuild = 1;
        platform::WaitCursor wait;
        theApp->BuildScenery();
        ResetAndStep();
    }
    Restart();
}
