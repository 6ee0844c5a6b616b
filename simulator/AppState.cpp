/*
 * Defines the shell's program-wide globals with their load-time values, and ResetAppState writes
 * each of them back to that same value. ShellState's two getters pick either a listed language
 * pack name or the fixed fallback "deutsch". RecorderStateNow reads the live state of the global
 * flight recorder.
 */
#include "simulator/AppState.h"

#include "flight/Recorder.h"

int SimRunning = 0;
int SimWasRunning = 0;
int SimFullScreen = 0;
int FullScreenModeIndex = -1;
int AutostartEnabled = 0;
int MonitorOpenCount = 0;
int CursorShown = 1;
int PendingKey = 0;
int VSync = 1;
// Reads Flugrecorder's field on every call, so callers always see the recorder's current state and
// never a copy.
int RecorderStateNow() {
    return Flugrecorder.RecorderState;
}

std::string ShellState::SavedLanguage() const {
    // The saved pack needs at least two packs listed. For example, with LanguageCount 1 and
    // CurrentLanguage 0 this gives "deutsch", while HelpLanguage gives LanguageNames[0].
    const bool named = LanguageCount >= 2 && CurrentLanguage >= 0 && CurrentLanguage < LanguageCount;
    return named ? LanguageNames[static_cast<std::size_t>(CurrentLanguage)] : std::string("deutsch");
}

std::string ShellState::HelpLanguage() const {
    return CurrentLanguage >= 0 && CurrentLanguage < LanguageCount
               ? LanguageNames[static_cast<std::size_t>(CurrentLanguage)]
               : std::string("deutsch");
}

std::string Parameterfile = "HELI\\TRAINER.PAR";
int Geaendert = 0;
int Schwebeflugtraining = 0, Schwebeflugtraining_Ruecken = 0, Schwebeflugtraining_Start = 8,
    Schwebeflugtraining_Start_Ext = 0;
int Torquetraining = 0, Torquetraining_Start = 8, Torquetraining_Start_Ext = 0;
SimSwitches Switches;
std::string D3D8Adapter, D3D8Device;

// Every value here must match its initializer above; a global added above needs a line here too.
void ResetAppState() {
    SimRunning = SimWasRunning = SimFullScreen = 0;
    FullScreenModeIndex = -1;
    AutostartEnabled = MonitorOpenCount = 0;
    CursorShown = 1;
    PendingKey = 0;
    VSync = 1;
    Parameterfile = "HELI\\TRAINER.PAR";
    Geaendert = 0;
    Schwebeflugtraining = Schwebeflugtraining_Ruecken = 0;
    Schwebeflugtraining_Start = 8;
    Schwebeflugtraining_Start_Ext = 0;
    Torquetraining = 0;
    Torquetraining_Start = 8;
    Torquetraining_Start_Ext = 0;
    Switches = SimSwitches{};
    D3D8Adapter.clear();
    D3D8Device.clear();
}
