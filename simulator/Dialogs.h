#pragma once
// The simulator's dialogs that commands open, one function per dialog. Each dialog's own code fills
// its function; until it exists in this build, DialogAvailable says false, the command stays
// disabled, and a call only says that the dialog is not available yet.
enum class SimDialog {
    ChannelAssignment,     // channel assignment dialog 137 (F7; start-up with 9 or more functions free)
    CalibrateNeutral,      // neutral calibration 175/136/135
    ChannelMonitor,        // channel monitor 134 (F8)
    LoadChannelAssignment, // open a .FNC
    SaveChannelAssignment, // save a .FNC and its .kal
    SaveModel,             // save the model's .PAR
    ModelSelect,           // model selection 154 (F2)
    ModelParameters,       // model parameters 152/153 (F5)
    PhysicsParameters,     // physics parameter sheet (F11)
    SimParameters,         // simulation parameter sheet (F6)
    SzenerieAendern,       // scenery options 160 (Shift+F3)
    SzenerieAuswaehlen,    // scenery selection (F3)
    ShowFlights,           // flight selection 174 (F9)
    SaveFlight,            // save-flight dialog 173, at the end of a recording
    RecordFlight,          // start of a recorded flight (Ctrl+F9)
    PlayAllDemos,          // play every recorded flight
};

bool DialogAvailable(SimDialog dialog);

// A command's pause of a running flight: made at the command's start, it notes whether a flight ran
// and stops it; Resume starts it again when it ran. Each command keeps its own note, so a dialog
// that opens another (a model selection that asks for the parameters) never loses it.
class FlightPause {
  public:
    FlightPause();
    FlightPause(const FlightPause&) = delete;
    FlightPause& operator=(const FlightPause&) = delete;
    void Resume();
    // The flight stays stopped (a failed model or scenery build).
    void Cancel();

  private:
    bool wasRunning_ = false;
};

// Each returns when the dialog closed. `page` picks the sheet's page, `firstRow` the assignment's row
// (-1 the default).
void ChannelAssignmentDialog(int firstRow);
void CalibrateNeutralDialog();
void ChannelMonitorDialog();
void LoadChannelAssignmentDialog();
void SaveChannelAssignmentDialog();
void SaveModelDialog();
void ModelSelectDialog();
void ModelParametersDialog();
void PhysicsParametersDialog(int page);
void SimParametersDialog(int page);
void SzenerieAendernDialog();
void SzenerieAuswaehlenDialog();
void ShowFlightsDialog();
void SaveFlightDialog();
void RecordFlight();
void PlayAllDemos();

// The end of a flight for the recorder: a recording is named and saved, a playback goes on with the
// next flight of its list or ends. Called by the flight's stop.
void FlightStopped();
class CDemoDlg;
// The playback control window while one is open, else null.
CDemoDlg* DemoControlDialog();

// What a call of a dialog that is not part of this build shows.
void ShowDialogNotAvailable();
