/*
 * Saves the simulator's global settings to a sectioned profile file and loads them back into the
 * same globals. SettingsFileKeys lists every section and key with the longest text a save can
 * write for it, and SettingsProfile hands that table to each profile it opens. SaveSettings writes
 * the general, scenery, channel and calibration sections, then calls SaveParameterSections, all
 * inside one batch. LoadSettings first refuses a file whose read status is not Ok, then checks
 * each value and falls back to a default or to the current value. It calls LoadKalibrierung and
 * LoadParameterSections last.
 */
#include "simulator/Settings.h"

#include "flight/ParamTable.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "scenery/SceneryValues.h"
#include "simulator/AppState.h"
#include "transmitter/Funktion.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The fall-back scenery for a Pano key that is absent or that leaves the working folder.
const char* const kDefaultPano = "UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp";

namespace {

// Passed as the default to GetString, so that comparing the result with it tells a missing key
// apart from an empty value.
constexpr const char* kAbsent = "dummy";
// Integer counterpart of kAbsent: readers compare against it to see that a key was not read.
constexpr int kAbsentInt = 65535;

// Returns at most `chars` bytes and never ends inside a multi-byte UTF-8 character. Example: chars
// 3 on "abé" (bytes a, b, C3, A9): text[3] is the continuation byte A9, so n steps back to 2,
// where C3 starts a character, and the result is "ab".
std::string Cut(std::string text, std::size_t chars) {
    if (text.size() > chars) {
        // Cut on a character boundary of the UTF-8 text.
        std::size_t n = chars;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        text.resize(n);
    }
    return text;
}

// Collects the success of a run of writes into `ok`, so a save can report one result.
struct Writer {
    platform::Profile& p;
    bool ok = true;
    std::string section;
    void Section(const char* s) { section = s; }
    // The write comes before `&& ok` so that it still runs after an earlier failure; with `ok`
    // first, short-circuiting would skip every later key.
    void Int(const char* key, int v) { ok = p.WriteInt(section, key, v) && ok; }
    void Str(const char* key, const std::string& v) { ok = p.WriteString(section, key, v) && ok; }
};

// The only panorama resolutions the load accepts; any other stored value leaves Panoaufloesung as
// it was.
bool ValidPanoResolution(int v) {
    return v == 0 || v == 2 || v == 3 || v == 4 || v == 8;
}

// An integer setting within [lo, hi]; anything else (a file from elsewhere, edited by hand) counts as
// absent and gives `absent`.
int Bounded(const platform::Profile& p, const char* section, const char* key, int absent, int lo, int hi) {
    // Example: with lo 0, hi 7 and absent 0, a stored 9 or -1 gives 0, and a stored 5 gives 5.
    const int v = p.GetInt(section, key, absent);
    return v >= lo && v <= hi ? v : absent;
}
// A 0/1 switch; any other stored number gives `absent`.
int Flag(const platform::Profile& p, const char* section, const char* key, int absent) {
    return Bounded(p, section, key, absent, 0, 1);
}
// A start kind of the panorama lists: any kind a scenery's start record carries (a 32-bit number; the
// lists name one without a name of its own by its number), or 100, the runway into the wind. A kind the
// scenery in use lacks is looked up as the start search does it, so every value is safe to keep.
int StartKind(const platform::Profile& p, const char* section, const char* key, int absent) {
    // Unbounded on purpose, as explained above; only a missing key gives `absent`.
    return p.GetInt(section, key, absent);
}
// A start heading in tens of degrees, as a scenery's start positions hold it.
int StartHeading(const platform::Profile& p, const char* section, const char* key, int absent) {
    // 0 to 36 inclusive, so both 0 and 36 are accepted.
    return Bounded(p, section, key, absent, 0, 36);
}

} // namespace

// Built once, on first use, and shared by every profile SettingsProfile opens. Each entry pairs a
// section and key with a byte limit. The limits follow the texts the save functions in this file
// produce.
const platform::ProfileKeys& SettingsFileKeys() {
    static const platform::ProfileKeys keys = [] {
        // The longest texts of the values as the save writes them.
        constexpr std::size_t kInt = 11;                   // "-2147483648"
        constexpr std::size_t kFloat = 47;                 // "%f" of -FLT_MAX
        constexpr std::size_t kFloatPair = 2 * kFloat + 1; // "%f,%f"
        constexpr std::size_t kPlacement = 11 * kInt + 13; // eleven numbers, ten commas, three blanks
        constexpr std::size_t kDeviceText = 511;           // adapter description, device name
        constexpr std::size_t kLanguage = 255;             // a language pack's file name
        platform::ProfileKeys k;
        // Each call appends one entry, so the list keeps the order of the calls below.
        auto add = [&k](const char* section, std::string key, std::size_t bytes) {
            k.push_back({section, std::move(key), bytes});
        };
        const char* a = "Allgemein";
        add(a, "Version", kInt);
        add(a, "Hauptfenster", kPlacement);
        add(a, "Parameterfile", kParameterfileChars);
        add(a, "D3D8Adapter", kDeviceText);
        add(a, "D3D8Device", kDeviceText);
        for (const char* key :
             {"Geaendert", "Schwebeflugtraining", "Schwebeflugtraining_Ruecken", "Schwebeflugtraining_Start",
              "Schwebeflugtraining_Start_Ext", "Torquetraining", "Torquetraining_Start",
              "Torquetraining_Start_Ext", "Vollbild", "VSync", "Bildmodus", "Extern", "Autostart"})
            add(a, key, kInt);
        // Holds the hex text of a port that the load caps at 0xFFFF.
        add(a, "IO-Adr", 8);
        add(a, "Sprache", kLanguage);
        const char* s = "Szenerie";
        add(s, "Himmel", kHimmelChars);
        add(s, "Rastertyp", kRastertypChars);
        add(s, "Pano", kPanoChars);
        for (const char* key : {"Platzrundenanzeige", "Bodentexturen", "Windsack", "Wolkenbild", "Dunst",
                                "Seitenraster", "Rasterweite", "Panoaufloesung"})
            add(s, key, kInt);
        for (int f = 0; f < FUNKTION_COUNT; ++f)
            add("Kanalzuordnung", platform::FormatC("Funktion_%02d", f), 9); // "-128,-128"
        add("Kalibrierung", "Kalibriert", kInt);
        for (int c = 0; c < 8; ++c)
            add("Kalibrierung", platform::FormatC("Kanal_%d", c), kFloatPair + 1 + 4);
        const char* sp = "Simulationsparameter";
        // Slots without a key are not in the file and get no entry.
        for (int slot = 1; slot <= SimSlot::LAST_KEYED; ++slot)
            if (const char* key = SimParamKey(slot)) add(sp, key, kFloat);
        for (const char* key : {"SIM_SOUND", "DATENANZEIGE", "KOLLISIONSERKENNUNG", "HINTERHERFLUG",
                                "HELISTART", "FLUGZEUGSTART", "HELISTART_PANO", "FLUGZEUGSTART_PANO",
                                "HELISTART_PANO_EXT", "FLUGZEUGSTART_PANO_EXT"})
            add(sp, key, kInt);
        const char* pp = "Physikparameter";
        // The INFO header: five integers and four commas.
        add(pp, "INFO", 5 * kInt + 4);
        add(pp, "MOD_NAME", kNameChars);
        add(pp, "HELI_SND_NAME", kNameChars);
        add(pp, "ACRO_SND_NAME", kNameChars);
        // Both model types' keys: a file keeps the other type's, and a switch of type writes them. A key
        // the two types share is named once, and the names above are no numbers.
        std::vector<std::string> named{"MOD_NAME", "HELI_SND_NAME", "ACRO_SND_NAME"};
        // Model types 0 and 1 are both listed, whichever type is loaded, up to the last physics
        // slot.
        for (int type = 0; type <= 1; ++type)
            for (int slot = 1; slot <= ParSlot::J_RPM_DEC; ++slot)
                if (const char* key = PhysikParamKey(type, slot);
                    key && std::find(named.begin(), named.end(), key) == named.end()) {
                    named.emplace_back(key);
                    add(pp, key, kFloatPair);
                }
        for (const char* key : {"Simulation", "Heli", "Flugzeug"})
            add("Register", key, kInt);
        return k;
    }();
    return keys;
}

// Every profile of the settings file carries the shared key table built above.
platform::Profile SettingsProfile(std::string path) {
    return platform::Profile(std::move(path), &SettingsFileKeys());
}

// A value is kept only if it fits its byte limit and the profile can hold its text.
bool SettingsCanKeep(std::string_view value, std::size_t maxChars) {
    return value.size() <= maxChars && platform::ProfileCanHold(value);
}

// Fills `out` only when all checks pass, so a caller's defaults survive a bad header. Example: the
// default "0,10,11,66,76" passes: type 0, 10 ≤ 76, and the physics slots run from 11 to 11 + 66 -
// 1 = 76 ≤ 76.
bool ParseParamHeader(const std::string& text, int out[5]) {
    int v[5] = {};
    if (platform::ScanC(text.c_str(), "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) return false;
    if (v[0] != 0 && v[0] != 1) return false;
    // Settings 1 .. v[1], physics v[2] .. v[2] + v[3] - 1, values up to v[4]: all inside the table,
    // below the name slots and the common slots from 100 on.
    if (v[1] < 0 || v[2] < 1 || v[3] < 0 || v[4] < 1 || v[4] > 97) return false;
    // The settings range and the physics range must each end at or below the last value slot v[4].
    if (v[1] > v[4] || v[2] + v[3] - 1 > v[4]) return false;
    std::copy(v, v + 5, out);
    return true;
}

// Hover training wins over torque training when both hold. When neither is active, the context is
// left untouched and the save writes the switches' start places.
void KeepPilotsStartPlace(SettingsSaveContext& context, const TrainingHolds& training,
                          const StartPlaceSetting& pilots) {
    if (training.AnyHover())
        context.pilotHeliStart = pilots;
    else if (training.torqueActive)
        context.pilotPlaneStart = pilots;
}

bool SaveSettings(platform::Profile& profile, const SettingsSaveContext& context) {
    // Every write below goes through this batch, and only Commit decides the function's result
    // along with the writers' flags.
    platform::Profile::Batch save(profile); // the whole file in one write
    Writer w{profile, true, {}};
    w.Section("Allgemein");
    w.Int("Version", kSettingsVersion);
    // Without a known placement, no Hauptfenster value is written.
    if (context.placementKnown) w.Str("Hauptfenster", PlacementText(context.placement));
    w.Str("Parameterfile", Parameterfile);
    w.Str("D3D8Adapter", D3D8Adapter);
    w.Str("D3D8Device", D3D8Device);
    w.Int("Geaendert", Geaendert);
    w.Int("Schwebeflugtraining", Schwebeflugtraining);
    w.Int("Schwebeflugtraining_Ruecken", Schwebeflugtraining_Ruecken);
    w.Int("Schwebeflugtraining_Start", Schwebeflugtraining_Start);
    w.Int("Schwebeflugtraining_Start_Ext", Schwebeflugtraining_Start_Ext);
    w.Int("Torquetraining", Torquetraining);
    w.Int("Torquetraining_Start", Torquetraining_Start);
    w.Int("Torquetraining_Start_Ext", Torquetraining_Start_Ext);
    w.Int("Vollbild", SimFullScreen);
    w.Int("VSync", VSync);
    w.Int("Bildmodus", FullScreenModeIndex);
    w.Int("Extern", InterfaceType.load());
    // Written as hex; LoadSettings reads it back with "%X".
    w.Str("IO-Adr", platform::FormatC("%X", static_cast<unsigned>(InterfacePort.load())));
    w.Str("Sprache", context.language);
    w.Int("Autostart", AutostartEnabled);

    w.Section("Szenerie");
    w.Str("Himmel", Himmel);
    w.Int("Platzrundenanzeige", Platzrundenanzeige);
    w.Int("Bodentexturen", Bodentexturen);
    w.Int("Windsack", Windsack);
    w.Int("Wolkenbild", Wolkenbild);
    w.Int("Dunst", Dunst);
    w.Str("Rastertyp", Rastertyp);
    w.Int("Seitenraster", Seitenraster);
    w.Int("Rasterweite", Rasterweite);
    w.Str("Pano", Pano);
    w.Int("Panoaufloesung", Panoaufloesung);

    w.Section("Kanalzuordnung");
    // Channel and reverse are written as signed bytes, so a channel outside 0 to 127 is written as
    // a negative number; LoadKalibrierung turns a stored -1 back into NO_CHANNEL.
    for (int f = 0; f < FUNKTION_COUNT; ++f)
        w.Str(platform::FormatC("Funktion_%02d", f).c_str(),
              platform::FormatC("%d,%d", static_cast<signed char>(FunktionTable[f].channel),
                                static_cast<signed char>(FunktionTable[f].reverse)));

    w.Section("Kalibrierung");
    w.Int("Kalibriert", KalibriertFlag);
    // Only the first ChannelCount channels are written, clamped to 0 to 8, so a negative count
    // writes none.
    for (int c = 0; c < std::clamp(ChannelCount, 0, 8); ++c)
        w.Str(platform::FormatC("Kanal_%d", c).c_str(),
              platform::FormatC("%f,%f,%d", KanalKalibrierung.centre[c], KanalKalibrierung.range[c],
                                static_cast<int>(static_cast<signed char>(KanalKalibrierung.flags[c]))));

    // Called before `&& w.ok`, so the parameter sections are written even after an earlier write
    // failed.
    w.ok = SaveParameterSections(profile, context) && w.ok;
    return save.Commit() && w.ok;
}

// The order matters: the general and scenery sections come first, then calibration and channel
// mapping, then the parameter sections. Each part only sets globals, so a key that fails its check
// leaves a default or the previous value, as stated at each step.
platform::ReadStatus LoadSettings(const platform::Profile& profile, bool soundAvailable) {
    // A refused file is no empty one: nothing of it is taken, not even its absent keys' defaults.
    if (const platform::ReadStatus status = profile.Status(); status != platform::ReadStatus::Ok)
        return status;
    const char* a = "Allgemein";
    std::string par = profile.GetString(a, "Parameterfile", DEFAULT_HELI_PAR);
    // The default heli parameter file is used only when the key is missing; an over-long value is
    // cut to kParameterfileChars bytes.
    Parameterfile = Cut(par, kParameterfileChars);
    Geaendert = Flag(profile, a, "Geaendert", 0);
    // The trainings' phases as their dialogs list them (8 hover phases, 5 torque phases).
    Schwebeflugtraining = Bounded(profile, a, "Schwebeflugtraining", 0, 0, 7);
    Schwebeflugtraining_Ruecken = Flag(profile, a, "Schwebeflugtraining_Ruecken", 0);
    Schwebeflugtraining_Start = StartKind(profile, a, "Schwebeflugtraining_Start", 8);
    Schwebeflugtraining_Start_Ext = StartHeading(profile, a, "Schwebeflugtraining_Start_Ext", 0);
    Torquetraining = Bounded(profile, a, "Torquetraining", 0, 0, 4);
    Torquetraining_Start = StartKind(profile, a, "Torquetraining_Start", 8);
    Torquetraining_Start_Ext = StartHeading(profile, a, "Torquetraining_Start_Ext", 0);
    SimFullScreen = Flag(profile, a, "Vollbild", 0);
    VSync = Flag(profile, a, "VSync", 1);
    // A mode index beyond any device's list counts as absent; the device's own count is checked
    // where the mode is used.
    int mode = profile.GetInt(a, "Bildmodus", -1);
    // Unlike Bounded, a stored value outside -1 to 149, or a missing key (-1), does not reset the
    // mode; an out-of-range value leaves FullScreenModeIndex as it was.
    if (mode >= -1 && mode < 150) FullScreenModeIndex = mode;
    InterfaceType = Bounded(profile, a, "Extern", 0, 0, 2);
    // An I/O port address: 16 bits.
    unsigned port = 0;
    // A text that does not scan as hex, or a value above 0xFFFF, leaves InterfacePort unchanged.
    if (platform::ScanC(profile.GetString(a, "IO-Adr", "0").c_str(), "%X", &port) == 1 && port <= 0xFFFF)
        InterfacePort = static_cast<int>(port);
    AutostartEnabled = Flag(profile, a, "Autostart", 0);

    const char* s = "Szenerie";
    // File titles under UMWELT\ and UMWELT\RASTER\: one that leaves the working folder counts as absent.
    Himmel = Cut(profile.GetString(s, "Himmel", "sonnig"), kHimmelChars);
    // The check runs after the cut, so it judges the text that is kept.
    if (platform::LeavesFolder(Himmel)) Himmel = "sonnig";
    Platzrundenanzeige = Bounded(profile, s, "Platzrundenanzeige", 0, 0, 3); // two circuit bits
    Bodentexturen = Flag(profile, s, "Bodentexturen", 1);
    Windsack = Flag(profile, s, "Windsack", 1);
    Wolkenbild = Flag(profile, s, "Wolkenbild", 1);
    Dunst = Flag(profile, s, "Dunst", 1);
    Rastertyp = Cut(profile.GetString(s, "Rastertyp", kNoRaster), kRastertypChars);
    if (platform::LeavesFolder(Rastertyp)) Rastertyp = kNoRaster;
    Seitenraster = Flag(profile, s, "Seitenraster", 0);
    Rasterweite = Bounded(profile, s, "Rasterweite", 30, 10, 100); // the scenery dialog's slider
    // A scenery path that leaves the working folder counts as absent, as the sky's and raster's do.
    Pano = Cut(profile.GetString(s, "Pano", kDefaultPano), kPanoChars);
    // An empty Pano skips the folder check and stays empty, which switches panorama mode off on
    // the next line.
    if (!Pano.empty() && platform::LeavesFolder(Pano)) Pano = kDefaultPano;
    PanoramaMode = Pano.empty() ? 0 : 1;
    int res = profile.GetInt(s, "Panoaufloesung", 0);
    // Example: a stored 5 is not in the list, so Panoaufloesung keeps its current value rather
    // than falling back to 0.
    if (ValidPanoResolution(res)) Panoaufloesung = res;

    LoadKalibrierung(profile);
    LoadParameterSections(profile, soundAvailable);
    return platform::ReadStatus::Ok;
}

// Each channel starts from its current calibration, so a text that scans only partly still needs
// every number to pass. Example: "1.5" sets only the centre and keeps the old range and flags for
// the check. A failing check leaves the channel unchanged.
void LoadKalibrierung(const platform::Profile& profile) {
    for (int c = 0; c < 8; ++c) {
        std::string text = profile.GetString("Kalibrierung", platform::FormatC("Kanal_%d", c), kAbsent);
        if (text == kAbsent) continue;
        float centre = KanalKalibrierung.centre[c], range = KanalKalibrierung.range[c];
        int flags = KanalKalibrierung.flags[c];
        // The scan's count is not checked; numbers it cannot read keep their current values.
        platform::ScanC(text.c_str(), "%f,%f,%d", &centre, &range, &flags);
        // A range divides every channel value: a channel whose numbers cannot serve stays as it was.
        if (!ChannelCalibrationUsable(centre, range) || flags < 0 || flags > 7) continue;
        KanalKalibrierung.centre[c] = centre;
        KanalKalibrierung.range[c] = range;
        KanalKalibrierung.flags[c] = static_cast<std::uint8_t>(flags);
    }
    // The Kalibriert flag is read independently of whether any channel line was accepted.
    KalibriertFlag = Flag(profile, "Kalibrierung", "Kalibriert", 0);
    // The mapping follows the same pattern: start from the current entry, overlay what scans, and
    // accept it only if both numbers pass.
    for (int f = 0; f < FUNKTION_COUNT; ++f) {
        std::string text =
            profile.GetString("Kanalzuordnung", platform::FormatC("Funktion_%02d", f), kAbsent);
        if (text == kAbsent) continue;
        int channel = FunktionTable[f].channel, reverse = FunktionTable[f].reverse;
        platform::ScanC(text.c_str(), "%d,%d", &channel, &reverse);
        // A channel 0 to 7, or none (written as the signed byte -1); a reverse flag 0 or 1. Anything else,
        // 263 as much as 8, counts as absent.
        if (channel == -1) channel = NO_CHANNEL;
        if ((channel < 0 || channel > 7) && channel != NO_CHANNEL) continue;
        if (reverse != 0 && reverse != 1) continue;
        FunktionTable[f].channel = static_cast<std::uint8_t>(channel);
        FunktionTable[f].reverse = static_cast<std::uint8_t>(reverse);
    }
}

// The simulation section holds a fixed slot order, the switches and the start places. The physics
// section holds the INFO header, the model and sound names, then slots 1 up to the name slot and
// slots 100 to 108. Slots between the name slot and 99, other than the two names, are not written.
bool SaveParameterSections(platform::Profile& profile, const SettingsSaveContext& context) {
    platform::Profile::Batch save(profile);
    Writer w{profile, true, {}};
    w.Section("Simulationsparameter");
    // Slot 31 (MAX_FPS) stands between slots 24 and 25 in the file.
    static const int order[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 31, 25, 26, 27, 28, 29, 30};
    for (int slot : order) {
        const ParamSlot& s = SimParamTable[slot];
        const char* key = SimParamKey(slot);
        if (!key) continue;
        // These two slots are written as integers; every other simulation slot is written as its
        // float value in "%f".
        if (slot == SimSlot::THERM_SICHTBAR || slot == SimSlot::SIM_SMOKE)
            w.Int(key, s.intValue);
        else
            w.Str(key, platform::FormatC("%f", s.value));
    }
    w.Int("SIM_SOUND", Switches.SIM_SOUND);
    w.Int("DATENANZEIGE", Switches.DATENANZEIGE);
    w.Int("KOLLISIONSERKENNUNG", Switches.KOLLISIONSERKENNUNG);
    w.Int("HINTERHERFLUG", Switches.HINTERHERFLUG);
    w.Int("HELISTART", Switches.HELISTART);
    w.Int("FLUGZEUGSTART", Switches.FLUGZEUGSTART);
    // A start place held by KeepPilotsStartPlace replaces the switch values for that model kind.
    // Example: with pilotHeliStart set and pilotPlaneStart empty, the heli keys take the pilot's
    // place and the plane keys take Switches.FLUGZEUGSTART_PANO and FLUGZEUGSTART_PANO_EXT.
    const StartPlaceSetting heli = context.pilotHeliStart.value_or(
                                StartPlaceSetting{Switches.HELISTART_PANO, Switches.HELISTART_PANO_EXT}),
                            plane = context.pilotPlaneStart.value_or(StartPlaceSetting{
                                Switches.FLUGZEUGSTART_PANO, Switches.FLUGZEUGSTART_PANO_EXT});
    w.Int("HELISTART_PANO", heli.kind);
    w.Int("FLUGZEUGSTART_PANO", plane.kind);
    w.Int("HELISTART_PANO_EXT", heli.ext);
    w.Int("FLUGZEUGSTART_PANO_EXT", plane.ext);

    w.Section("Physikparameter");
    const ParamInfo& info = PhysikParamTable[0].info;
    w.Str("INFO", platform::FormatC("%d,%d,%d,%d,%d", info.modelType, info.settingCount,
                                    info.firstPhysicsSlot, info.physicsCount, info.lastSlot));
    // Any nonzero model type is saved as type 1's keys and names.
    const int type = info.modelType == 0 ? 0 : 1;
    const int nameSlot = type == 0 ? HelSlot::MOD_NAME : 98;
    w.Str("MOD_NAME", SlotName(PhysikParamTable[nameSlot]));
    // Only the current type's sound key is written; the other type's key is not written by this
    // function.
    w.Str(type == 0 ? "HELI_SND_NAME" : "ACRO_SND_NAME", SlotName(PhysikParamTable[nameSlot + 1]));
    auto writeSlot = [&](int slot) {
        const char* key = PhysikParamKey(type, slot);
        if (!key) return;
        const ParamSlot& s = PhysikParamTable[slot];
        // Float slots keep two numbers, the value and its base; LoadParameterSections reads both
        // back.
        if (s.isFloat)
            w.Str(key, platform::FormatC("%f,%f", s.value, s.base));
        else
            w.Int(key, s.intValue);
    };
    for (int slot = 1; slot < nameSlot; ++slot)
        writeSlot(slot);
    for (int slot = 100; slot <= 108; ++slot)
        writeSlot(slot);
    return save.Commit() && w.ok;
}

// Reads the simulation slots and switches first. For the physics part, the INFO header picks the
// model type, the type's defaults are loaded, and the file's values are laid over them. An empty
// INFO value stops the load before the physics table is touched.
void LoadParameterSections(const platform::Profile& profile, bool soundAvailable) {
    const char* sp = "Simulationsparameter";
    for (int slot = 1; slot <= SimSlot::LAST_KEYED; ++slot) {
        const char* key = SimParamKey(slot);
        if (!key) continue;
        ParamSlot& s = SimParamTable[slot];
        if (slot == SimSlot::THERM_SICHTBAR || slot == SimSlot::SIM_SMOKE) {
            // Both are switches of the simulation dialog: within the descriptor's limits, else 0 or 1.
            const int v = profile.GetInt(sp, key, kAbsentInt);
            // Example: intMin 0 and intMax 3 allow 0 to 3. When intMin is not below intMax, the
            // range falls back to 0 to 1, and a missing key (65535) is refused in both cases.
            const int lo = s.intMin < s.intMax ? s.intMin : 0, hi = s.intMin < s.intMax ? s.intMax : 1;
            if (v >= lo && v <= hi) s.intValue = v;
        } else {
            std::string text = profile.GetString(sp, key, kAbsent);
            float v = 0;
            // The value is kept only when the scan read a finite number; text that does not scan,
            // "inf" or "nan" leave the slot unchanged.
            if (text != kAbsent && platform::ScanC(text.c_str(), "%f", &v) == 1 && std::isfinite(v))
                s.value = v;
        }
    }
    // Without sound the switch is forced off, whatever the file says.
    Switches.SIM_SOUND = soundAvailable ? Flag(profile, sp, "SIM_SOUND", 1) : 0;
    Switches.DATENANZEIGE = Flag(profile, sp, "DATENANZEIGE", 0);
    Switches.KOLLISIONSERKENNUNG = Flag(profile, sp, "KOLLISIONSERKENNUNG", 1);
    Switches.HINTERHERFLUG = Flag(profile, sp, "HINTERHERFLUG", 0);
    // The 3D world's start ids are only compared with the world's own.
    Switches.HELISTART = profile.GetInt(sp, "HELISTART", 0);
    Switches.FLUGZEUGSTART = profile.GetInt(sp, "FLUGZEUGSTART", 1);
    Switches.HELISTART_PANO = StartKind(profile, sp, "HELISTART_PANO", 3);
    Switches.FLUGZEUGSTART_PANO = StartKind(profile, sp, "FLUGZEUGSTART_PANO", 100);
    Switches.HELISTART_PANO_EXT = StartHeading(profile, sp, "HELISTART_PANO_EXT", 27);
    Switches.FLUGZEUGSTART_PANO_EXT = StartHeading(profile, sp, "FLUGZEUGSTART_PANO_EXT", 27);

    const char* pp = "Physikparameter";
    // The default header is used only when the key is missing; an empty value is handled on the
    // next line.
    std::string infoText = profile.GetString(pp, "INFO", "0,10,11,66,76");
    if (infoText.empty()) return;
    int header[5] = {0, 10, 11, 66, 76};
    // On failure `header` keeps the defaults set just above, so a bad header loads as the default
    // heli layout.
    ParseParamHeader(infoText, header); // an unusable header counts as absent
    ParamInfo& info = PhysikParamTable[0].info;
    info = ParamInfo{header[0], header[1], header[2], header[3], header[4]};
    const int type = header[0];
    // Loading the type's defaults before reading the slots means a key the file lacks gets the
    // default for the type in the header, not a value left from an earlier model.
    LoadDefaultParameters(PhysikParamTable, type);
    const int nameSlot = type == 0 ? HelSlot::MOD_NAME : 98;
    auto readSlot = [&](int slot) {
        const char* key = PhysikParamKey(type, slot);
        if (!key) return;
        ParamSlot& s = PhysikParamTable[slot];
        if (s.isFloat) {
            std::string text = profile.GetString(pp, key, kAbsent);
            if (text == kAbsent) return;
            float v = s.value, b = s.base;
            // The two numbers are checked on their own: "2.5" alone sets only the value, and an
            // unusable base still lets a usable value through.
            const int n = platform::ScanC(text.c_str(), "%f,%f", &v, &b);
            if (n >= 1 && ParamValueUsable(v)) s.value = v;
            if (n >= 2 && ParamValueUsable(b)) s.base = b;
        } else {
            int v = profile.GetInt(pp, key, kAbsentInt);
            // Integer slots are taken without a range check; only a missing key is skipped.
            if (v != kAbsentInt) s.intValue = v;
        }
    };
    for (int slot = 1; slot < nameSlot; ++slot)
        readSlot(slot);
    std::string name = profile.GetString(pp, "MOD_NAME", kAbsent);
    // A missing or empty model name keeps the default name. If that default has no non-empty .MOD
    // file in the type's folder, the name becomes "TRAINER".
    if (name != kAbsent && !name.empty()) {
        SetSlotName(PhysikParamTable[nameSlot], Cut(name, kNameChars));
    } else {
        const std::string folder = type == 0 ? "HELI\\" : "FLUGZEUG\\";
        if (!platform::FileExistsNotEmpty(folder + SlotName(PhysikParamTable[nameSlot]) + ".MOD"))
            SetSlotName(PhysikParamTable[nameSlot], "TRAINER");
    }
    // The sound name is read from the key of the header's type only.
    SetSlotName(
        PhysikParamTable[nameSlot + 1],
        Cut(profile.GetString(pp, type == 0 ? "HELI_SND_NAME" : "ACRO_SND_NAME", "zweitakt"), kNameChars));
    for (int slot = 100; slot <= 108; ++slot)
        readSlot(slot);
    // A settings file without the version comes from the files of version 5.
    if (profile.GetInt(pp, "VERSION", kAbsentInt) == kAbsentInt) PhysikParamTable[103].intValue = 5;
}

// The default placement spans 80% of the screen, at most 790 by 590, from (10, 10). Example:
// 1920×1080 gives right 790 and bottom 590; 800×600 gives 640 and 480.
platform::WindowPlacement DefaultWindowPlacement(int screenWidth, int screenHeight) {
    platform::WindowPlacement p;
    p.showCmd = platform::WindowPlacement::Normal;
    p.left = 10;
    p.top = 10;
    p.right = std::min(static_cast<int>(0.8 * screenWidth), 790);
    p.bottom = std::min(static_cast<int>(0.8 * screenHeight), 590);
    return p;
}

platform::WindowPlacement LoadWindowPlacement(const platform::Profile& profile, int screenWidth,
                                              int screenHeight) {
    std::string text = profile.GetString("Allgemein", "Hauptfenster", kAbsent);
    platform::WindowPlacement p = DefaultWindowPlacement(screenWidth, screenHeight);
    std::int32_t v[11] = {};
    // The placement is taken only if all eleven numbers scan, the numbers form a placement, and it
    // can be bounded to the screen; any failure keeps the default.
    if (text != kAbsent &&
        platform::ScanC(text.c_str(), platform::WindowPlacement::kTextFormat, &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]) == 11) {
        if (auto read = platform::WindowPlacement::FromInts(v))
            if (auto bounded = platform::BoundedToScreen(*read, screenWidth, screenHeight)) p = *bounded;
    }
    // The clamp applies to the default and to a read placement alike.
    p.right = std::min(p.right, screenWidth);
    p.bottom = std::min(p.bottom, screenHeight);
    return p;
}

// Uses the same format that LoadWindowPlacement scans, so a saved placement reads back as the same
// eleven numbers.
std::string PlacementText(const platform::WindowPlacement& placement) {
    auto v = placement.ToInts();
    return platform::FormatC(platform::WindowPlacement::kTextFormat, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                             v[7], v[8], v[9], v[10]);
}
