#pragma once
// The simulator's dialogs that commands open, one function per dialog.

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
// Channel assignment dialog 137 (F7; at start-up with 9 or more functions free).
void ChannelAssignmentDialog(int firstRow);
void CalibrateNeutralDialog();          // neutral calibration 175/136/135
void ChannelMonitorDialog();            // channel monitor 134 (F8), or the open one to the front
void LoadChannelAssignmentDialog();     // open a .FNC
void SaveChannelAssignmentDialog();     // save a .FNC and its .kal
void SaveModelDialog();                 // save the model's .PAR
bool ModelSelectDialog();               // model selection 154 (F2); false when cancelled
void ModelParametersDialog();           // model parameters 152/153 (F5)
void PhysicsParametersDialog(int page); // physics parameter sheet (F11)
void SimParametersDialog(int page);     // simulation parameter sheet (F6)
void SzenerieAendernDialog();           // scenery options 160 (Shift+F3)
void SzenerieAuswaehlenDialog();        // scenery selection (F3)
void ShowFlightsDialog();               // flight selection 174 (F9)
void SaveFlightDialog();                // save-flight dialog 173, at the end of a recording
void RecordFlight();                    // start of a recorded flight (Ctrl+F9)
void PlayAllDemos();                    // play every recorded flight

// The end of a flight for the recorder: a recording is named and saved, a playback goes on with the
// next flight of its list or ends. Called by the flight's stop.
void FlightStopped();
class CKanalanzeigeDlg;
// The channel monitor while it is open, else null.
CKanalanzeigeDlg* ChannelMonitorWindow();
class CDemoDlg;
// The playback control window while one is open, else null.
CDemoDlg* DemoControlDialog();
