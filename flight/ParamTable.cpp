/*
 * Loads the parameter tables that the flight models and settings read. A descriptor INI file gives
 * a header, which goes into slot 0's info, and one line per slot with its type, limits, link and
 * default. A .PAR file then gives values in slot order, followed by the model name, the sound name
 * and key=value words for the common extra slots. The key arrays map slot numbers to names for
 * helicopter, aeroplane and simulation tables. Linked slots keep a percentage slot and a physics
 * slot in step through each slot's link and base.
 */
#include "flight/ParamTable.h"

#include "flight/CScan.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/base/TextFile.h"

#include <cmath>

ParamSlot PhysikParamTable[PHYSIK_PARAM_SLOTS];
ParamSlot SimParamTable[SIM_PARAM_SLOTS];

namespace {

// Indexed by slot number. Index 0 stays null because slot 0 holds the table info, and the
// static_assert ties the array's length to the last helicopter slot.
const char* const HeliKeys[] = {nullptr,
                                "TAUMELSCH_W",
                                "HECKROTOR_W",
                                "POWER",
                                "KREISELEMPF",
                                "KREISELTYP",
                                "DREHRICHTUNG",
                                "HR_MITDREHEND",
                                "DREHZAHLREGELUNG",
                                "RC_GAS",
                                "LINK_HELI_DARST",
                                "MASSE",
                                "ROTORDURCHMESSER",
                                "T_MOTOR",
                                "J_ROLL",
                                "J_NICK",
                                "J_GIER",
                                "CWA_Z",
                                "CWA_X",
                                "CWA_Y",
                                "CWA_FW",
                                "R_FW",
                                "HAUPT_CT_X",
                                "HAUPT_CT_Z",
                                "HAUPT_CR",
                                "HAUPT_D",
                                "SPORN_CT_XZ",
                                "SPORN_CR",
                                "SPORN_D",
                                "A_MAX",
                                "U0_X",
                                "U_X",
                                "U0_Z",
                                "U_Z",
                                "A_SEITE",
                                "A_HOEHE",
                                "MOTORLEISTUNG",
                                "MOTORDREHZAHL",
                                "HAUPTROTORUEBERS",
                                "GETRIEBEWIRKUNGSGR",
                                "P_ZYKL",
                                "M_MAST",
                                "SCHWEB_STAB",
                                "ROTORDAEMPFUNG",
                                "ROTOREXP",
                                "ROTORHAERTE",
                                "ROTORKOPFSPIEL",
                                "RK_AGILITAET",
                                "D_TRANSLATION",
                                "AUFBAEUMNEIG",
                                "ROLLNEIG",
                                "MAX_PITCH",
                                "MIN_PITCH",
                                "AUTO_PITCH",
                                "ROTORDREHZAHL",
                                "ROTORBLATTIEFE",
                                "J_ROTOR",
                                "D_SCHWERP_Y",
                                "D_SCHWERP_Z",
                                "NICK_RUDERSPIEL",
                                "ROLL_RUDERSPIEL",
                                "GIER_RUDERSPIEL",
                                "ROTORDURCHM_H",
                                "ROTORDREHZAHL_H",
                                "ROTORBLATTIEFE_H",
                                "COMP_H_PITCH_0",
                                "H_PITCH_0",
                                "HR_BEIMISCHUNG_P",
                                "HR_BEIMISCHUNG_N",
                                "H_MAX_PITCH_L",
                                "H_MAX_PITCH_R",
                                "KREISEL",
                                "T_TOT_HRSERVO",
                                "V_HRSERVO",
                                "BODENEFFEKT",
                                "VORTEX",
                                "HELI_RAUCHDICHTE",
                                "MOD_NAME",
                                "HELI_SND_NAME"};
static_assert(sizeof(HeliKeys) / sizeof(HeliKeys[0]) == HelSlot::HELI_SND_NAME + 1);

// The null entries are slots the aeroplane table has no key for, so PhysikParamKey returns nullptr
// for them.
const char* const FluKeys[] = {nullptr,
                               "QUERRUDER_W",
                               "HOEHENRUDER_W",
                               "POWER",
                               "SEITENRUDER_W",
                               "MOTOR_STARTBAR",
                               "LINK_ACRO_DARST",
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               "MASSE",
                               "SPANNWEITE",
                               "T_MOTOR",
                               "J_ROLL",
                               "J_NICK",
                               "J_GIER",
                               "CWA_Z",
                               "CWA_X",
                               "CWA_Y",
                               "CWA_FW",
                               "R_FW",
                               "HAUPT_CT_X",
                               "HAUPT_CT_Z",
                               "HAUPT_CR",
                               "HAUPT_D",
                               "SPORN_CT_XZ",
                               "SOPRN_CR",
                               "SPORN_D",
                               "A_MAX",
                               "U0_X",
                               "U_X",
                               "U0_Z",
                               "U_Z",
                               "CA_RUMPFSEITE",
                               "F_TIEFE_I",
                               "F_TIEFE_A",
                               "V_STELLUNG",
                               "EW",
                               "SCHRAENKUNG",
                               "PFEILUNG",
                               "SCHWERP_X",
                               "SCHWERP_Y",
                               "SCHWERP_RECHTS",
                               "ALPHA_ABRISS",
                               "ALPHA_MAX",
                               "ALPHA_MIN",
                               "ALPHA_ABRISS_INV",
                               "ABRISS_HYST",
                               "CA_ABRISS",
                               "CA_MAX",
                               "CA_0",
                               "CA_MIN",
                               "CA_ABRISS_INV",
                               "CW_ABRISS",
                               "CW_ALPHA_MAX",
                               "CW_0",
                               "CW_ALPHA_MIN",
                               "CW_ABRISS_INV",
                               "CM_0",
                               "CM_D",
                               "CM_ABRISS",
                               "SCHUB_MASSE",
                               "SCHUBABNAHME_V",
                               "M_PROP",
                               "MOTORSEITENZUG",
                               "MOTORSTURZ",
                               "V_LEITW",
                               "W_ROLL",
                               "QUERRUDERTIEFE",
                               "QUER_A",
                               "QUER_I",
                               "QUERRUDERDIFF",
                               "KLAPPEN_A",
                               "KLAPPEN_I",
                               "KLAPPENTIEFE",
                               "W_KLAPPEN",
                               "CA_KLAPPE",
                               "CW_KLAPPE",
                               "CM_KLAPPE",
                               "W_NICK",
                               "HOEHENRUDERANT",
                               "W_GIER",
                               "LENKWINKEL",
                               "SEITENRUDERANT",
                               "L_HEBEL",
                               "H_SEITENFL",
                               "A_SEITENFL",
                               "A_HOEHENFL",
                               "C_ABWIND",
                               "EW_HLW",
                               "D_NICK",
                               "D_ROLL",
                               "D_GIER",
                               "HOEHE_RUDERSPIEL",
                               "QUER_RUDERSPIEL",
                               "SEITE_RUDERSPIEL",
                               "ACRO_RAUCHDICHTE",
                               "MOD_NAME",
                               "ACRO_SND_NAME"};
static_assert(sizeof(FluKeys) / sizeof(FluKeys[0]) == FluSlot::ACRO_SND_NAME + 1);

// The order must match ParSlot::VORSPUR to ParSlot::J_RPM_DEC, since both PhysikParamKey and
// ReadParFile index this array by the offset from VORSPUR. ReadParFile's loop over 9 entries
// relies on this count.
const char* const ExtraKeys[] = {"VORSPUR",  "CG_FW_Y",  "CG_FW_Z",   "VERSION",  "EXP_NICK",
                                 "EXP_ROLL", "EXP_GIER", "J_RPM_INC", "J_RPM_DEC"};

const char* const SimKeys[] = {nullptr,
                               "STARTHOEHE",
                               "V_START",
                               "BEAUFORT",
                               "V_WIND",
                               "V_WIND_TOL",
                               "WINDRICHTG_TOL",
                               "WINDRICHTUNG",
                               "AUFWIND",
                               "THERM_AUFWIND",
                               "THERM_SICHTBAR",
                               "MOTORAUSFALLW",
                               "HR_AUSFALLW",
                               "ZEITDEHNUNG",
                               "K_TRAEGHEIT",
                               "ZOOMFAKTOR",
                               "OBJEKTIV",
                               "FARBAUSBLENDUNG",
                               "KAMERAHOEHE",
                               "KAMERA_X",
                               "KAMERA_Z",
                               "W_PROMENADE",
                               "MAX_FRAME",
                               "SCR_FORMAT",
                               "T_NEUSTART",
                               "SIM_SMOKE",
                               "GRASHOEHE",
                               "VEGETATIONSDICHTE",
                               "GELAENDEERHEBUNGEN",
                               "GELAENDEPARAMETER1",
                               "GELAENDEPARAMETER2",
                               "MAX_FPS"};
static_assert(sizeof(SimKeys) / sizeof(SimKeys[0]) == SimSlot::MAX_FPS + 1);

// fgets buffer of the descriptor reader: at most 99 characters a read.
constexpr int DESCRIPTOR_READ = 100;

// A slot line carries its slot number in the four characters before "//", an integer type column
// starting three characters after "//", limits starting nine characters after "//", and a default
// after '='. Returns false only when the slot number or the type cannot be read.
bool ParseSlotLine(const std::string& line, std::span<ParamSlot> table) {
    const std::size_t c = line.find("//");
    // Fewer than four characters before "//" leave no room for the slot number.
    if (c == std::string::npos || c < 4) return false;
    const char* p = line.c_str();
    const std::size_t len = line.size();

    CScan numScan(p + c - 4, p + c);
    int slot = 0;
    // Slot 0 is rejected as well, so a line can never overwrite the table info.
    if (!numScan.Int(slot) || slot < 1 || slot >= static_cast<int>(table.size())) return false;

    // Type column at c + 3, limits at c + 9: the line must reach them.
    if (len < c + 10) return false;
    CScan typeScan(p + c + 3, p + len);
    int isFloat = 0, unused = 0;
    if (!typeScan.Int(isFloat)) return false;
    // An optional second number in the type column is read and discarded.
    if (typeScan.Lit(',')) typeScan.Int(unused);

    ParamSlot& s = table[slot];
    // Only the low byte of the type is kept, and any nonzero value makes the slot a float slot.
    s.isFloat = static_cast<std::uint8_t>(isFloat & 0xFF);
    CScan lim(p + c + 9, p + len);
    if (s.isFloat) {
        float mn = 0, mx = 0;
        int link = 0;
        // Min, max and link are each optional, but each is read only if the one before it was. A
        // link outside the table is stored as 0, meaning no link.
        if (lim.Float(mn)) {
            s.min = mn;
            if (lim.Lit(',') && lim.Float(mx)) {
                s.max = mx;
                if (lim.Lit(',') && lim.Int(link))
                    s.link = (link >= 0 && link < static_cast<int>(table.size())) ? link : 0;
            }
        }
    } else {
        int mn = 0, mx = 0;
        if (lim.Int(mn)) {
            s.intMin = mn;
            if (lim.Lit(',') && lim.Int(mx)) s.intMax = mx;
        }
    }

    // The default is searched for across the whole line. Base is set even when the number fails to
    // parse, and then it copies the slot's previous value.
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
        CScan def(p + eq + 1, p + len);
        if (s.isFloat) {
            float v = 0;
            if (def.Float(v)) s.value = v;
            s.base = s.value;
        } else {
            int v = 0;
            if (def.Int(v)) s.intValue = v;
            s.base = static_cast<float>(s.intValue);
        }
    }
    return true;
}

// Removes every CR and LF in the string, not only those at its end.
std::string DropLineEnds(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s)
        if (ch != '\r' && ch != '\n') out.push_back(ch);
    return out;
}

// A whole line, however long: a name of the slot's full 255 characters (or longer) must not leave its line
// end behind for the next name's reading.
bool ReadWholeLine(CStream& in, std::string& line) {
    line.clear();
    std::string part;
    while (in.Fgets(part, 4096)) {
        line += part;
        if (!part.empty() && part.back() == '\n') return true;
    }
    return !line.empty();
}

// Makes the slot a float slot whose value and base are both the default, with no link.
void SetExtra(ParamSlot& s, float mn, float def, float mx) {
    s.isFloat = 1;
    s.min = mn;
    s.max = mx;
    s.value = def;
    s.base = def;
    s.link = 0;
}

} // namespace

// The common extra slots are checked first, so they have keys for either model type. A model type
// other than 0 or 1 gets nullptr for every other slot.
const char* PhysikParamKey(int modelType, int slot) {
    if (slot >= ParSlot::VORSPUR && slot <= ParSlot::J_RPM_DEC) return ExtraKeys[slot - ParSlot::VORSPUR];
    if (slot < 1) return nullptr;
    if (modelType == 0 && slot <= HelSlot::HELI_SND_NAME) return HeliKeys[slot];
    if (modelType == 1 && slot <= FluSlot::ACRO_SND_NAME) return FluKeys[slot];
    return nullptr;
}

const char* SimParamKey(int slot) {
    return (slot >= 1 && slot <= SimSlot::MAX_FPS) ? SimKeys[slot] : nullptr;
}

// The stored name need not be terminated, so the length stops at the first 0 or at
// PARAM_NAME_CHARS.
std::string SlotName(const ParamSlot& slot) {
    std::size_t n = 0;
    while (n < PARAM_NAME_CHARS && slot.name[n] != 0)
        ++n;
    return platform::Utf16ToUtf8(std::u16string_view(slot.name, n));
}

void SetSlotName(ParamSlot& slot, std::string_view utf8) {
    platform::Utf8ToFixedUtf16(utf8, slot.name, PARAM_NAME_CHARS);
}

// Sets the percentage slot and also sets its linked slot to that percentage of the linked slot's
// base. For example, 80 with a base of 3.6 gives 2.88. A link of 0 changes nothing else.
void SetPercentageSlot(std::span<ParamSlot> table, int slot, float percent) {
    if (slot < 1 || slot >= static_cast<int>(table.size())) return;
    table[slot].value = percent;
    const int l = table[slot].link;
    if (l > 0 && l < static_cast<int>(table.size())) table[l].value = percent * table[l].base * 0.01f;
}

// This is the reverse of SetPercentageSlot. It is followed only for links 1 to 4, which writes the
// value back as a percentage of the base, so 2.88 with a base of 3.6 gives 80. A base near zero
// writes 0 instead of dividing.
void SetLinkedPhysicsSlot(std::span<ParamSlot> table, int slot, float value) {
    if (slot < 1 || slot >= static_cast<int>(table.size())) return;
    ParamSlot& l = table[slot];
    l.value = value;
    const int p = l.link;
    if (p > 0 && p < 5 && p < static_cast<int>(table.size()))
        table[p].value = std::fabs(l.base) <= 0.0001f ? 0.0f : value * 100.0f / l.base;
}

ParamReadResult ReadParameterIniText(std::string_view content, std::span<ParamSlot> table) {
    ParamReadResult r;
    if (table.empty()) {
        r.error = "empty parameter table";
        return r;
    }
    platform::LineReader in{std::string(content), platform::LineReader::Mode::Text};
    std::string line;
    // Reads with the 100-byte buffer, so a line longer than 99 characters arrives in pieces and
    // each piece is judged as a line of its own.
    if (!in.Fgets(line, DESCRIPTOR_READ)) {
        r.error = "the file is empty";
        return r;
    }
    const std::size_t c = line.find("//");
    if (c == std::string::npos) {
        r.error = "the first line has no \"//\" header";
        return r;
    }
    // Header: "//", one character, then the five INFO numbers.
    int v[5] = {};
    int got = 0;
    if (c + 3 <= line.size()) {
        CScan h(line.c_str() + c + 3, line.c_str() + line.size());
        for (got = 0; got < 5; ++got) {
            if (got > 0 && !h.Lit(',')) break;
            if (!h.Int(v[got])) break;
        }
    }
    // The slot ranges the header names must lie inside the table, or every later use of them
    // (the .PAR reader, the settings, the sheets) would index outside it.
    const int size = static_cast<int>(table.size());
    // Writing v[2] <= size - v[3] avoids overflowing v[2] + v[3]. For example, with a table of
    // size 100, a first slot of 11 and a count of 90 fail this test.
    const bool headerOk = got == 5 && v[1] >= 0 && v[1] < size && v[2] >= 0 && v[3] >= 0 &&
                          v[2] <= size - v[3] && v[4] >= 0 && v[4] < size;
    if (!headerOk) {
        r.error = "the header line does not describe this table";
        return r;
    }
    ParamInfo& info = table[0].info;
    info.modelType = v[0];
    info.settingCount = v[1];
    info.firstPhysicsSlot = v[2];
    info.physicsCount = v[3];
    info.lastSlot = v[4];

    // Lines without "//" are skipped silently. Lines that have "//" but cannot be parsed are only
    // counted, and the read still succeeds.
    while (in.Fgets(line, DESCRIPTOR_READ)) {
        if (line.find("//") == std::string::npos) continue;
        if (!ParseSlotLine(line, table)) ++r.rejectedLines;
    }
    r.ok = true;
    return r;
}

// The file is read with a size bound. A file that is too large and a file that cannot be opened
// get different messages, and errors from the text parser are prefixed with the path.
ParamReadResult ReadParameterIni(std::string_view windowsPath, std::span<ParamSlot> table) {
    std::string content;
    const platform::ReadStatus read = platform::ReadFileBounded(windowsPath, content, platform::kMaxParameterFileBytes);
    if (read != platform::ReadStatus::Ok) {
        ParamReadResult r;
        r.error = read == platform::ReadStatus::TooLarge
                      ? "the parameter descriptor file \"" + std::string(windowsPath) + "\" is too large"
                      : "cannot open the parameter descriptor file \"" + std::string(windowsPath) + "\"";
        return r;
    }
    ParamReadResult r = ReadParameterIniText(content, table);
    if (!r.ok) r.error = "\"" + std::string(windowsPath) + "\": " + r.error;
    return r;
}

ParamReadResult ReadSimParaIni() {
    return ReadParameterIni("SIMPARA.INI", SimParamTable);
}

// Does nothing unless the table reaches the last common extra slot. Slot 0's lastSlot, set by the
// descriptor read, decides how many value words are read.
void ReadParFile(std::string_view content, std::span<ParamSlot> table) {
    if (table.size() <= ParSlot::J_RPM_DEC) return;
    CStream in{content};
    const int size = static_cast<int>(table.size());
    const int lastSlot = table[0].info.lastSlot;
    // The two name slots follow the last value slot and stay below the common extras.
    const int last = std::min(lastSlot, ParSlot::VORSPUR - 3);
    // One value a word: a word that holds no usable number leaves its slot as it was, and the slots after
    // it still take their own words (a number that stopped the reading kept every later slot from its value).
    for (int slot = 1; slot <= last && slot < size; ++slot) {
        ParamSlot& s = table[slot];
        if (s.isFloat) {
            float v;
            if (in.FloatWord(v)) s.value = v;
            // Base is refreshed even when the word fails, so it copies whatever value the slot
            // already had.
            s.base = s.value;
        } else {
            int v;
            if (in.IntWord(v)) s.intValue = v;
            s.base = static_cast<float>(s.intValue);
        }
    }

    std::string rest;
    // Consumes the rest of the line after the last value word, so the model name is read from the
    // line after it.
    const bool restRead = ReadWholeLine(in, rest);
    // The names are written only when lastSlot was not capped. The defaults are set first and
    // remain when a line is missing, and a read name is converted from code page 1252 with all
    // line ends removed.
    const bool haveNames = last >= 0 && last == lastSlot;
    ParamSlot* nameSlot = haveNames ? &table[last + 1] : nullptr;
    ParamSlot* soundSlot = haveNames ? &table[last + 2] : nullptr;
    if (nameSlot) SetSlotName(*nameSlot, "TRAINER");
    if (restRead) {
        std::string name;
        if (ReadWholeLine(in, name) && nameSlot)
            SetSlotName(*nameSlot, platform::Cp1252ToUtf8(DropLineEnds(name)));
    }
    if (soundSlot) SetSlotName(*soundSlot, "zweitakt");
    {
        std::string sound;
        if (ReadWholeLine(in, sound) && soundSlot)
            SetSlotName(*soundSlot, platform::Cp1252ToUtf8(DropLineEnds(sound)));
    }

    // Every extra slot gets its default before the key=value words are read, so a file without
    // them still leaves defined extras. For both CG_FW slots, value and base are set to different
    // numbers.
    SetExtra(table[ParSlot::VORSPUR], -15.0f, 0.0f, 15.0f);
    SetExtra(table[ParSlot::CG_FW_Y], -2.0f, 1001.0f, 2.0f);
    table[ParSlot::CG_FW_Y].base = 0.0f;
    SetExtra(table[ParSlot::CG_FW_Z], -2.0f, 1001.0f, 2.0f);
    table[ParSlot::CG_FW_Z].base = 0.0f;
    {
        ParamSlot& ver = table[ParSlot::VERSION];
        ver.isFloat = 0;
        ver.intValue = 4;
        ver.base = 4.0f;
    }
    SetExtra(table[ParSlot::EXP_NICK], -100.0f, 0.0f, 100.0f);
    SetExtra(table[ParSlot::EXP_ROLL], -100.0f, 0.0f, 100.0f);
    SetExtra(table[ParSlot::EXP_GIER], -100.0f, 0.0f, 100.0f);
    SetExtra(table[ParSlot::J_RPM_INC], 0.0f, 20.0f, 100.0f);
    SetExtra(table[ParSlot::J_RPM_DEC], 0.0f, 20.0f, 100.0f);

    std::string word;
    // Words of up to 71 characters are read, and those without '=' are ignored. A key matches when
    // it appears anywhere in the word, and each matching key takes the number after '='.
    while (in.Word(word, 71)) {
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos) continue;
        const char* val = word.c_str() + eq + 1;
        const char* end = word.c_str() + word.size();
        for (int k = 0; k < 9; ++k) {
            if (word.find(ExtraKeys[k]) == std::string::npos) continue;
            ParamSlot& s = table[ParSlot::VORSPUR + k];
            CScan sc(val, end);
            // VERSION takes only an integer value, so its base stays at the 4 set above.
            if (ParSlot::VORSPUR + k == ParSlot::VERSION) {
                int v;
                if (sc.Int(v)) s.intValue = v;
            } else {
                float v;
                if (sc.Float(v)) s.value = v;
                s.base = s.value;
            }
        }
    }
}

// Returns false only when the file cannot be read. ReadParFile itself never reports failure.
bool ReadParFileAt(std::string_view windowsPath, std::span<ParamSlot> table) {
    std::string content;
    if (platform::ReadFileBounded(windowsPath, content, platform::kMaxParameterFileBytes) != platform::ReadStatus::Ok)
        return false;
    ReadParFile(content, table);
    return true;
}

// Model type 0 is the helicopter and 1 the aeroplane. The .PAR file is read only after the
// descriptor succeeds, and the result reports the descriptor read alone, so a failed .PAR read
// leaves the descriptor's defaults without any error.
ParamReadResult LoadDefaultParameters(std::span<ParamSlot> table, int modelType) {
    const char* ini = nullptr;
    const char* par = nullptr;
    if (modelType == 0) {
        ini = "HELI\\HELI.INI";
        par = DEFAULT_HELI_PAR;
    } else if (modelType == 1) {
        ini = "FLUGZEUG\\FLUGZEUG.INI";
        par = DEFAULT_FLUGZEUG_PAR;
    } else {
        ParamReadResult r;
        r.error = "unknown model type";
        return r;
    }
    ParamReadResult r = ReadParameterIni(ini, table);
    if (r.ok) ReadParFileAt(par, table);
    return r;
}
