#pragma once
// Program-wide state of the simulator's shell: run state, screen, languages and the values of the
// settings file's general section. Scenery values live with the scenery, the interface state with
// the transmitter, the parameter tables with the flight.
#include <array>
#include <string>

#include "platform/ui/WindowPlacement.h"

extern int SimRunning;
extern int SimWasRunning;
extern int SimFullScreen;       // "Vollbild"
extern int FullScreenModeIndex; // "Bildmodus", -1 the desktop mode
extern int AutostartEnabled;    // "Autostart"
extern int MonitorOpenCount;    // channel monitor openings, in steps of 2
extern int CursorShown;
extern int PendingKey;
extern int VSync; // "VSync"

// The flight recorder's state as the command set reads it: 0 idle, 2 recording, 3 playback, 6 demo ended.
int RecorderStateNow();

constexpr int kMaxLanguages = 10;
// What the shell learns of its desktop at start-up and keeps while it runs: the screen, the main
// window's placement, the language packs found and the one in force. The application object owns it.
struct ShellState {
    int ScreenWidth = 0, ScreenHeight = 0, ScreenBitsPerPixel = 0;
    platform::WindowPlacement MainWindowPlacement;
    std::array<std::string, kMaxLanguages> LanguageNames;
    int LanguageCount = 0;
    int CurrentLanguage = -1; // -1: no listed language in force
    // The pack in force for the settings file: "deutsch" unless one of two or more packs is chosen.
    std::string SavedLanguage() const;
    // The pack in force for the help pages: "deutsch" unless a listed one is.
    std::string HelpLanguage() const;
};

// Values of section "Allgemein" that only the shell keeps.
constexpr std::size_t kParameterfileChars = 511; // the buffer's 512 with the terminating zero
extern std::string Parameterfile;
extern int Geaendert;
extern int Schwebeflugtraining, Schwebeflugtraining_Ruecken, Schwebeflugtraining_Start,
    Schwebeflugtraining_Start_Ext;
extern int Torquetraining, Torquetraining_Start, Torquetraining_Start_Ext;
// The integer settings kept with the simulation parameters.
struct SimSwitches {
    int SIM_SOUND = 1, DATENANZEIGE = 0, KOLLISIONSERKENNUNG = 1, HINTERHERFLUG = 0, HELISTART = 0,
        FLUGZEUGSTART = 1, HELISTART_PANO = 3, FLUGZEUGSTART_PANO = 100, HELISTART_PANO_EXT = 27,
        FLUGZEUGSTART_PANO_EXT = 27;
};
extern SimSwitches Switches;

// The Direct3D choice as the settings file names it.
extern std::string D3D8Adapter, D3D8Device;

// Resets every value above to its state at program load.
void ResetAppState();
