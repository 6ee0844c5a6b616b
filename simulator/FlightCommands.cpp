// The flight recorder's commands: recording a flight and naming it at the stop, choosing flights to
// play, playing every flight, and the playback control window while a flight plays.
#include "simulator/Dialogs.h"

#include "engine/ModelFiles.h"
#include "flight/DemoFile.h"
#include "flight/ParamTable.h"
#include "flight/Recorder.h"
#include "flight/Sim.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/ui/MessageService.h"
#include "scenery/SceneryValues.h"
#include "simulator/AppState.h"
#include "simulator/DemoPlayer.h"
#include "simulator/DialogTexts.h"
#include "simulator/FlightDialogs.h"
#include "simulator/MainFrame.h"
#include "simulator/ShellActions.h"
#include "simulator/ShellLogic.h"
#include "simulator/SimApp.h"
#include "simulator/SimStrings.h"

#include <QDialog>

using platform::AppMessages;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

// The playback control window while a flight plays in the window (the application's m_pDemoDlg).
CDemoDlg* m_pDemoDlg = nullptr;
DemoDlgControl DemoControlWindow(&m_pDemoDlg, [] { return DemoSeriesGoesOn(m_pDemoDlg != nullptr); });

QWidget* Parent() {
    return theApp ? static_cast<QWidget*>(theApp->Frame()) : nullptr;
}

void Help(const std::string& topic) {
    if (theApp) theApp->ShowHelpTopic(topic);
}

void StopPlayback();

class AppDemoHost : public DemoSeriesHost {
  public:
    std::string LocateModel(const std::string& path) override { return LocateModelFile(path); }
    bool SceneryFound(const std::string& path) override { return FileExistsNonEmpty(path); }
    int BuildScenery() override { return theApp ? theApp->BuildScenery() : -1; }
    bool StartPlayback() override {
        if (!theApp) return false;
        if (theApp->Frame()) theApp->Frame()->SetPaneText(0, QString::fromStdString(DlgString(sid::Ready)));
        Simulation.demoControl = &DemoControlWindow;
        if (!SimFullScreen && !m_pDemoDlg) {
            m_pDemoDlg =
                new CDemoDlg(nullptr, &m_pDemoDlg, &SimParamTable[SimSlot::ZEITDEHNUNG].value, StopPlayback);
            m_pDemoDlg->show();
        }
        theApp->UpdateTitle();
        theApp->OnSimStart();
        return SimRunning != 0;
    }
    void EndPlayback() override {
        if (m_pDemoDlg) m_pDemoDlg->close();
        if (!theApp) return;
        theApp->BuildScenery();
        theApp->DrawStillFrame();
        theApp->UpdateTitle();
    }
};

AppDemoHost DemoHost;

// The control window closed: the playback ends with the flight.
void StopPlayback() {
    if (SimRunning && theApp)
        theApp->OnSimStop();
    else if (Flugrecorder.RecorderState == RECORDER_PLAYBACK ||
             Flugrecorder.RecorderState == RECORDER_DEMO_ENDED)
        DemoFlightStopped(DemoHost, AppMessages());
}

class AppSaveHost : public RecordingSaveHost {
  public:
    bool AskFlightName(const std::string& model, std::string& description, std::string& pilot) override {
        CFlugSpeichernDlg dlg(Parent(), Help);
        dlg.model = model;
        dlg.description = description;
        dlg.pilot = pilot;
        const bool ok = dlg.exec() == QDialog::Accepted;
        description = dlg.description;
        pilot = dlg.pilot;
        return ok;
    }
};

void StartSeries(std::vector<std::string> list, bool playAll) {
    if (theApp) theApp->DrawStillFrame();
    BeginDemoSeries(std::move(list), playAll);
    PlayDemoList(DemoHost, AppMessages());
}

// The header the flight flown now would be recorded under.
DemoHeader HeaderOfThisFlight() {
    std::string model;
    if (!ModelFilePath(model)) model = Parameterfile;
    return RecordingHeader(PhysikParamTable, model, PanoramaMode ? Pano : std::string());
}

} // namespace

void RecordFlight() {
    // What the recording will name it names whole, or it does not begin: a path cut at the save would
    // name a scenery or a model that is not there. (No scenery or model can be chosen while it runs: the
    // stop of every such command saves it first.)
    if (const auto t = DemoHeaderTextTooLong(HeaderOfThisFlight())) {
        AppMessages().Show(platform::FormatC(DlgFormat(dlgid::FlightNotRecordable).c_str(),
                                             static_cast<int>(t->room), static_cast<int>(t->length),
                                             t->text.c_str()),
                           MessageButtons::Ok, MessageIcon::Exclamation);
        return;
    }
    if (!Flugrecorder.StartRecording()) {
        AppMessages().Show(
            NotWrittenText(dlgid::FileNotWritten, TMPDEMO_PATH, platform::SystemReason(Flugrecorder.WriteError())),
            MessageButtons::Ok, MessageIcon::Stop);
        return;
    }
    if (!SimRunning && theApp) theApp->OnSimStart();
    // A start the user abandoned leaves no recording behind.
    if (!SimRunning && Flugrecorder.RecorderState == RECORDER_RECORDING) Flugrecorder.Discard();
}

void SaveFlightDialog() {
    AppSaveHost host;
    SaveRecording(host, AppMessages(), HeaderOfThisFlight());
    if (theApp) theApp->UpdateTitle();
}

void ShowFlightsDialog() {
    FlightListServices services;
    services.titleOf = [](const std::string& fileTitle) {
        const int id = DemoTitleId(fileTitle);
        return id ? DlgString(id) : fileTitle;
    };
    services.modelFound = [](const std::string& path) { return ModelFileFound(path); };
    services.fileExists = [](const std::string& path) { return FileExistsNonEmpty(path); };
    services.text = [](int id) { return DlgString(id); };
    services.helpIndex = [] {
        if (theApp) theApp->Commands().Execute(cmd::HelpIndex);
    };
    CFluegeAuswahlDlg dlg(Parent(), services, Help);
    if (dlg.exec() != QDialog::Accepted || dlg.playList.empty()) return;
    StartSeries(dlg.playList, false);
}

void PlayAllDemos() {
    StartSeries(AllDemosPlayList(), true);
}

void FlightStopped() {
    if (Flugrecorder.RecorderState == RECORDER_RECORDING) {
        SaveFlightDialog();
        return;
    }
    if (Flugrecorder.RecorderState == RECORDER_PLAYBACK || Flugrecorder.RecorderState == RECORDER_DEMO_ENDED)
        DemoFlightStopped(DemoHost, AppMessages());
}

CDemoDlg* DemoControlDialog() {
    return m_pDemoDlg;
}
