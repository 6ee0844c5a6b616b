#pragma once
// The settings file TALVER.INI (or a .SIM copy of it): every value is written by SaveSettings in one
// fixed order and read by LoadSettings. Every value is checked when read against the range its use can
// take (as the dialog that edits it allows); one outside counts as absent and takes the default, or,
// where a key has no default, leaves the program's value as it was.
#include "flight/Training.h"
#include "platform/base/Profile.h"
#include "platform/ui/WindowPlacement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

constexpr int kSettingsVersion = 4017;
// The longest text the settings keep of a value, in bytes of the program's (UTF-8) text; a longer one read
// from a file is cut there. Parameterfile: kParameterfileChars.
constexpr std::size_t kHimmelChars = 39, kRastertypChars = 39, kPanoChars = 509, kNameChars = 255;
// Whether the settings keep a value as it is: within `maxChars` and written into the file unchanged. What
// the program offers to be chosen and kept passes this.
bool SettingsCanKeep(std::string_view value, std::size_t maxChars);
constexpr const char* kSettingsFile = ".\\TALVER.INI";
// The shipped panorama scenery, chosen when the settings name no scenery at all (an empty "Pano" is the
// 3D world).
extern const char* const kDefaultPano;

// A start place of the panorama lists: kind and heading (HELISTART_PANO / _EXT and the aeroplane's).
// Every key the simulator writes into its settings file, with the longest value it writes there: a file
// is read only when a save can write it back within the settings' ceiling.
const platform::ProfileKeys& SettingsFileKeys();
// TALVER.INI or a .SIM file, with that rule.
platform::Profile SettingsProfile(std::string path);

struct StartPlaceSetting {
    int kind = 0, ext = 0;
};

struct SettingsSaveContext {
    platform::WindowPlacement placement; // the frame's current placement
    bool placementKnown = false;         // false: "Hauptfenster" keeps what the file holds
    std::string language = "deutsch";    // "Sprache"
    // While a training flies from its own start place, the pilot's own of that model type: the settings
    // keep the pilot's, whoever writes them (the exit, a saved simulation, a calibration).
    std::optional<StartPlaceSetting> pilotHeliStart, pilotPlaneStart;
};

// While `training` flies from its own start place: the pilot's own place (as the training's command
// found it) into the context, for the trained model type; nothing outside a training.
void KeepPilotsStartPlace(SettingsSaveContext& context, const TrainingHolds& training,
                          const StartPlaceSetting& pilots);
// True when every write succeeded; the remaining keys are written after a failure too.
bool SaveSettings(platform::Profile& profile, const SettingsSaveContext& context);
// Reads every section the program reads; `soundAvailable` false forces SIM_SOUND to 0. A file that is
// there but cannot be read (too large, not a file) changes nothing: its status is returned, and only Ok
// means the settings were read (a missing file reads as all defaults).
platform::ReadStatus LoadSettings(const platform::Profile& profile, bool soundAvailable);
// Sections "Kalibrierung" and "Kanalzuordnung".
void LoadKalibrierung(const platform::Profile& profile);

// The two parameter sections (simulation and physics parameters).
bool SaveParameterSections(platform::Profile& profile, const SettingsSaveContext& context = {});
void LoadParameterSections(const platform::Profile& profile, bool soundAvailable);

// The placement from "Hauptfenster" for a screen of the given size, with the defaults and limits:
// a minimised show command restores as normal, a negative left or top becomes 0, right and bottom
// stay within the screen. A rectangle that is inverted or lies off the screen gives the default.
platform::WindowPlacement LoadWindowPlacement(const platform::Profile& profile, int screenWidth,
                                              int screenHeight);
platform::WindowPlacement DefaultWindowPlacement(int screenWidth, int screenHeight);
std::string PlacementText(const platform::WindowPlacement& placement);

// The INFO header text of the physics table, checked: a model type the program knows and slot
// numbers within the table. False for anything else.
bool ParseParamHeader(const std::string& text, int out[5]);
