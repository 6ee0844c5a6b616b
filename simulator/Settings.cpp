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

const char* const kDefaultPano = "UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp";

namespace {

constexpr const char* kAbsent = "dummy";
constexpr int kAbsentInt = 65535;
constexpr std::size_t kHimmelChars = 39, kRastertypChars = 39, kPanoChars = 509, kNameChars = 255;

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

struct Writer {
    platform::Profile& p;
    bool ok = true;
    std::string section;
    void Section(const char* s) { section = s; }
    void Int(const char* key, int v) { ok = p.WriteInt(section, key, v) && ok; }
    void Str(const char* key, const std::string& v) { ok = p.WriteString(section, key, v) && ok; }
};

bool ValidPanoResolution(int v) {
    return v == 0 || v == 2 || v == 3 || v == 4 || v == 8;
}

} // namespace

bool ParseParamHeader(const std::string& text, int out[5]) {
    int v[5] = {};
    if (platform::ScanC(text.c_str(), "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) return false;
    if (v[0] != 0 && v[0] != 1) return false;
    // Settings 1 .. v[1], physics v[2] .. v[2] + v[3] - 1, values up to v[4]: all inside the table,
    // below the name slots and the common slots from 100 on.
    if (v[1] < 0 || v[2] < 1 || v[3] < 0 || v[4] < 1 || v[4] > 97) return false;
    if (v[1] > v[4] || v[2] + v[3] - 1 > v[4]) return false;
    std::copy(v, v + 5, out);
    return true;
}

bool SaveSettings(platform::Profile& profile, const SettingsSaveContext& context) {
    Writer w{profile, true, {}};
    w.Section("Allgemein");
    w.Int("Version", kSettingsVersion);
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
    for (int f = 0; f < FUNKTION_COUNT; ++f)
        w.Str(platform::FormatC("Funktion_%02d", f).c_str(),
              platform::FormatC("%d,%d", static_cast<signed char>(FunktionTable[f].channel),
                                static_cast<signed char>(FunktionTable[f].reverse)));

    w.Section("Kalibrierung");
    w.Int("Kalibriert", KalibriertFlag);
    for (int c = 0; c < std::clamp(ChannelCount, 0, 8); ++c)
        w.Str(platform::FormatC("Kanal_%d", c).c_str(),
              platform::FormatC("%f,%f,%d", KanalKalibrierung.centre[c], KanalKalibrierung.range[c],
                                static_cast<int>(static_cast<signed char>(KanalKalibrierung.flags[c]))));

    w.ok = SaveParameterSections(profile) && w.ok;
    return w.ok;
}

void LoadSettings(const platform::Profile& profile, bool soundAvailable) {
    const char* a = "Allgemein";
    std::string par = profile.GetString(a, "Parameterfile", DEFAULT_HELI_PAR);
    Parameterfile = Cut(par, kParameterfileChars);
    Geaendert = profile.GetInt(a, "Geaendert", 0);
    Schwebeflugtraining = profile.GetInt(a, "Schwebeflugtraining", 0);
    Schwebeflugtraining_Ruecken = profile.GetInt(a, "Schwebeflugtraining_Ruecken", 0);
    Schwebeflugtraining_Start = profile.GetInt(a, "Schwebeflugtraining_Start", 8);
    Schwebeflugtraining_Start_Ext = profile.GetInt(a, "Schwebeflugtraining_Start_Ext", 0);
    Torquetraining = profile.GetInt(a, "Torquetraining", 0);
    Torquetraining_Start = profile.GetInt(a, "Torquetraining_Start", 8);
    Torquetraining_Start_Ext = profile.GetInt(a, "Torquetraining_Start_Ext", 0);
    SimFullScreen = profile.GetInt(a, "Vollbild", 0);
    VSync = profile.GetInt(a, "VSync", 1);
    // A mode index beyond any device's list counts as absent; the device's own count is checked
    // where the mode is used.
    int mode = profile.GetInt(a, "Bildmodus", -1);
    if (mode >= -1 && mode < 150) FullScreenModeIndex = mode;
    InterfaceType = profile.GetInt(a, "Extern", 0);
    unsigned port = 0;
    if (platform::ScanC(profile.GetString(a, "IO-Adr", "0").c_str(), "%X", &port) == 1)
        InterfacePort = static_cast<int>(port);
    AutostartEnabled = profile.GetInt(a, "Autostart", 0);

    const char* s = "Szenerie";
    Himmel = Cut(profile.GetString(s, "Himmel", "sonnig"), kHimmelChars);
    Platzrundenanzeige = profile.GetInt(s, "Platzrundenanzeige", 0);
    Bodentexturen = profile.GetInt(s, "Bodentexturen", 1);
    Windsack = profile.GetInt(s, "Windsack", 1);
    Wolkenbild = profile.GetInt(s, "Wolkenbild", 1);
    Dunst = profile.GetInt(s, "Dunst", 1);
    Rastertyp = Cut(profile.GetString(s, "Rastertyp", kNoRaster), kRastertypChars);
    Seitenraster = profile.GetInt(s, "Seitenraster", 0);
    Rasterweite = profile.GetInt(s, "Rasterweite", 30);
    Pano = Cut(profile.GetString(s, "Pano", kDefaultPano), kPanoChars);
    PanoramaMode = Pano.empty() ? 0 : 1;
    int res = profile.GetInt(s, "Panoaufloesung", 0);
    if (ValidPanoResolution(res)) Panoaufloesung = res;

    LoadKalibrierung(profile);
    LoadParameterSections(profile, soundAvailable);
}

void LoadKalibrierung(const platform::Profile& profile) {
    for (int c = 0; c < 8; ++c) {
        std::string text = profile.GetString("Kalibrierung", platform::FormatC("Kanal_%d", c), kAbsent);
        if (text == kAbsent) continue;
        float centre = KanalKalibrierung.centre[c], range = KanalKalibrierung.range[c];
        int flags = KanalKalibrierung.flags[c];
        platform::ScanC(text.c_str(), "%f,%f,%d", &centre, &range, &flags);
        // A range divides every channel value: a channel whose numbers cannot serve stays as it was.
        if (!std::isfinite(centre) || !ChannelRangeUsable(range) || (flags & 0xFF) > 7) continue;
        KanalKalibrierung.centre[c] = centre;
        KanalKalibrierung.range[c] = range;
        KanalKalibrierung.flags[c] = static_cast<std::uint8_t>(flags & 0xFF);
    }
    KalibriertFlag = profile.GetInt("Kalibrierung", "Kalibriert", 0);
    for (int f = 0; f < FUNKTION_COUNT; ++f) {
        std::string text =
            profile.GetString("Kanalzuordnung", platform::FormatC("Funktion_%02d", f), kAbsent);
        if (text == kAbsent) continue;
        int channel = FunktionTable[f].channel, reverse = FunktionTable[f].reverse;
        platform::ScanC(text.c_str(), "%d,%d", &channel, &reverse);
        const int ch = channel & 0xFF, rev = reverse & 0xFF;
        if ((ch > 7 && ch != NO_CHANNEL) || rev > 1) continue;
        FunktionTable[f].channel = static_cast<std::uint8_t>(ch);
        FunktionTable[f].reverse = static_cast<std::uint8_t>(rev);
    }
}

bool SaveParameterSections(platform::Profile& profile) {
    Writer w{profile, true, {}};
    w.Section("Simulationsparameter");
    // Slot 31 (MAX_FPS) stands between slots 24 and 25 in the file.
    static const int order[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 31, 25, 26, 27, 28, 29, 30};
    for (int slot : order) {
        const ParamSlot& s = SimParamTable[slot];
        const char* key = SimParamKey(slot);
        if (!key) continue;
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
    w.Int("HELISTART_PANO", Switches.HELISTART_PANO);
    w.Int("FLUGZEUGSTART_PANO", Switches.FLUGZEUGSTART_PANO);
    w.Int("HELISTART_PANO_EXT", Switches.HELISTART_PANO_EXT);
    w.Int("FLUGZEUGSTART_PANO_EXT", Switches.FLUGZEUGSTART_PANO_EXT);

    w.Section("Physikparameter");
    const ParamInfo& info = PhysikParamTable[0].info;
    w.Str("INFO", platform::FormatC("%d,%d,%d,%d,%d", info.modelType, info.settingCount,
                                    info.firstPhysicsSlot, info.physicsCount, info.lastSlot));
    const int type = info.modelType == 0 ? 0 : 1;
    const int nameSlot = type == 0 ? HelSlot::MOD_NAME : 98;
    w.Str("MOD_NAME", SlotName(PhysikParamTable[nameSlot]));
    w.Str(type == 0 ? "HELI_SND_NAME" : "ACRO_SND_NAME", SlotName(PhysikParamTable[nameSlot + 1]));
    auto writeSlot = [&](int slot) {
        const char* key = PhysikParamKey(type, slot);
        if (!key) return;
        const ParamSlot& s = PhysikParamTable[slot];
        if (s.isFloat)
            w.Str(key, platform::FormatC("%f,%f", s.value, s.base));
        else
            w.Int(key, s.intValue);
    };
    for (int slot = 1; slot < nameSlot; ++slot)
        writeSlot(slot);
    for (int slot = 100; slot <= 108; ++slot)
        writeSlot(slot);
    return w.ok;
}

void LoadParameterSections(const platform::Profile& profile, bool soundAvailable) {
    const char* sp = "Simulationsparameter";
    for (int slot = 1; slot <= SimSlot::LAST_KEYED; ++slot) {
        const char* key = SimParamKey(slot);
        if (!key) continue;
        ParamSlot& s = SimParamTable[slot];
        if (slot == SimSlot::THERM_SICHTBAR || slot == SimSlot::SIM_SMOKE) {
            int v = profile.GetInt(sp, key, kAbsentInt);
            if (v != kAbsentInt) s.intValue = v;
        } else {
            std::string text = profile.GetString(sp, key, kAbsent);
            float v = 0;
            if (text != kAbsent && platform::ScanC(text.c_str(), "%f", &v) == 1 && std::isfinite(v))
                s.value = v;
        }
    }
    Switches.SIM_SOUND = soundAvailable ? profile.GetInt(sp, "SIM_SOUND", 1) : 0;
    Switches.DATENANZEIGE = profile.GetInt(sp, "DATENANZEIGE", 0);
    Switches.KOLLISIONSERKENNUNG = profile.GetInt(sp, "KOLLISIONSERKENNUNG", 1);
    Switches.HINTERHERFLUG = profile.GetInt(sp, "HINTERHERFLUG", 0);
    Switches.HELISTART = profile.GetInt(sp, "HELISTART", 0);
    Switches.FLUGZEUGSTART = profile.GetInt(sp, "FLUGZEUGSTART", 1);
    Switches.HELISTART_PANO = profile.GetInt(sp, "HELISTART_PANO", 3);
    Switches.FLUGZEUGSTART_PANO = profile.GetInt(sp, "FLUGZEUGSTART_PANO", 100);
    Switches.HELISTART_PANO_EXT = profile.GetInt(sp, "HELISTART_PANO_EXT", 27);
    Switches.FLUGZEUGSTART_PANO_EXT = profile.GetInt(sp, "FLUGZEUGSTART_PANO_EXT", 27);

    const char* pp = "Physikparameter";
    std::string infoText = profile.GetString(pp, "INFO", "0,10,11,66,76");
    if (infoText.empty()) return;
    int header[5] = {0, 10, 11, 66, 76};
    ParseParamHeader(infoText, header); // an unusable header counts as absent
    ParamInfo& info = PhysikParamTable[0].info;
    info = ParamInfo{header[0], header[1], header[2], header[3], header[4]};
    const int type = header[0];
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
            const int n = platform::ScanC(text.c_str(), "%f,%f", &v, &b);
            if (n >= 1 && std::isfinite(v)) s.value = v;
            if (n >= 2 && std::isfinite(b)) s.base = b;
        } else {
            int v = profile.GetInt(pp, key, kAbsentInt);
            if (v != kAbsentInt) s.intValue = v;
        }
    };
    for (int slot = 1; slot < nameSlot; ++slot)
        readSlot(slot);
    std::string name = profile.GetString(pp, "MOD_NAME", kAbsent);
    if (name != kAbsent && !name.empty()) {
        SetSlotName(PhysikParamTable[nameSlot], Cut(name, kNameChars));
    } else {
        const std::string folder = type == 0 ? "HELI\\" : "FLUGZEUG\\";
        if (!platform::FileExistsNotEmpty(folder + SlotName(PhysikParamTable[nameSlot]) + ".MOD"))
            SetSlotName(PhysikParamTable[nameSlot], "TRAINER");
    }
    SetSlotName(
        PhysikParamTable[nameSlot + 1],
        Cut(profile.GetString(pp, type == 0 ? "HELI_SND_NAME" : "ACRO_SND_NAME", "zweitakt"), kNameChars));
    for (int slot = 100; slot <= 108; ++slot)
        readSlot(slot);
    // A settings file without the version comes from the files of version 5.
    if (profile.GetInt(pp, "VERSION", kAbsentInt) == kAbsentInt) PhysikParamTable[103].intValue = 5;
}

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
    if (text != kAbsent &&
        platform::ScanC(text.c_str(), platform::WindowPlacement::kTextFormat, &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]) == 11) {
        if (auto read = platform::WindowPlacement::FromInts(v)) {
            platform::WindowPlacement q = *read;
            if (q.showCmd == platform::WindowPlacement::Minimized)
                q.showCmd = platform::WindowPlacement::Normal;
            q.left = std::max(q.left, 0);
            q.top = std::max(q.top, 0);
            q.right = std::min(q.right, screenWidth);
            q.bottom = std::min(q.bottom, screenHeight);
            // Inverted, empty, or beyond the screen's right or bottom edge: nothing a user could reach.
            if (q.right > q.left && q.bottom > q.top) p = q;
        }
    }
    p.right = std::min(p.right, screenWidth);
    p.bottom = std::min(p.bottom, screenHeight);
    return p;
}

std::string PlacementText(const platform::WindowPlacement& placement) {
    auto v = placement.ToInts();
    return platform::FormatC(platform::WindowPlacement::kTextFormat, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                             v[7], v[8], v[9], v[10]);
}
