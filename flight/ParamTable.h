#pragma once
// The parameter slot tables of the flown model and of the simulation, their descriptor files
// (HELI\HELI.INI, FLUGZEUG\FLUGZEUG.INI, SIMPARA.INI) and the per-model parameter files (.PAR).
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The five INFO integers kept in slot 0 of a table.
struct ParamInfo {
    std::int32_t modelType = 0;        // 0 helicopter, 1 aeroplane (0 in the simulation table)
    std::int32_t settingCount = 0;     // setting slots 1 .. settingCount
    std::int32_t firstPhysicsSlot = 0; // physics slots firstPhysicsSlot .. + physicsCount - 1
    std::int32_t physicsCount = 0;
    std::int32_t lastSlot = 0; // last slot kept in a .PAR
};

constexpr int PARAM_NAME_CHARS = 256;

struct ParamSlot {
    float min = 0.0f;
    float value = 0.0f;
    float base = 0.0f; // value as last loaded; reference of linked percentage slots
    float max = 0.0f;
    std::int32_t link = 0; // partner slot, 0 = none (float slots)
    std::int32_t intMin = 0;
    std::int32_t intMax = 0;
    std::int32_t intValue = 0;
    std::uint8_t isFloat = 0;
    ParamInfo info;                       // slot 0 only
    char16_t name[PARAM_NAME_CHARS] = {}; // name slots only, zero-terminated
};

constexpr int PHYSIK_PARAM_SLOTS = 115;
constexpr int SIM_PARAM_SLOTS = 36;

extern ParamSlot PhysikParamTable[PHYSIK_PARAM_SLOTS];
extern ParamSlot SimParamTable[SIM_PARAM_SLOTS];

// Helicopter slots (model type 0).
namespace HelSlot {
enum : int {
    TAUMELSCH_W = 1,
    HECKROTOR_W,
    POWER,
    KREISELEMPF,
    KREISELTYP,
    DREHRICHTUNG,
    HR_MITDREHEND,
    DREHZAHLREGELUNG,
    RC_GAS,
    LINK_HELI_DARST,
    MASSE,
    ROTORDURCHMESSER,
    T_MOTOR,
    J_ROLL,
    J_NICK,
    J_GIER,
    CWA_Z,
    CWA_X,
    CWA_Y,
    CWA_FW,
    R_FW,
    HAUPT_CT_X,
    HAUPT_CT_Z,
    HAUPT_CR,
    HAUPT_D,
    SPORN_CT_XZ,
    SPORN_CR,
    SPORN_D,
    A_MAX,
    U0_X,
    U_X,
    U0_Z,
    U_Z,
    A_SEITE,
    A_HOEHE,
    MOTORLEISTUNG,
    MOTORDREHZAHL,
    HAUPTROTORUEBERS,
    GETRIEBEWIRKUNGSGR,
    P_ZYKL,
    M_MAST,
    SCHWEB_STAB,
    ROTORDAEMPFUNG,
    ROTOREXP,
    ROTORHAERTE,
    ROTORKOPFSPIEL,
    RK_AGILITAET,
    D_TRANSLATION,
    AUFBAEUMNEIG,
    ROLLNEIG,
    MAX_PITCH,
    MIN_PITCH,
    AUTO_PITCH,
    ROTORDREHZAHL,
    ROTORBLATTIEFE,
    J_ROTOR,
    D_SCHWERP_Y,
    D_SCHWERP_Z,
    NICK_RUDERSPIEL,
    ROLL_RUDERSPIEL,
    GIER_RUDERSPIEL,
    ROTORDURCHM_H,
    ROTORDREHZAHL_H,
    ROTORBLATTIEFE_H,
    COMP_H_PITCH_0,
    H_PITCH_0,
    HR_BEIMISCHUNG_P,
    HR_BEIMISCHUNG_N,
    H_MAX_PITCH_L,
    H_MAX_PITCH_R,
    KREISEL,
    T_TOT_HRSERVO,
    V_HRSERVO,
    BODENEFFEKT,
    VORTEX,
    HELI_RAUCHDICHTE,
    MOD_NAME = 77,
    HELI_SND_NAME = 78,
    LAST = 76
};
}

// Aeroplane slots (model type 1); slots 7 to 10 have no key.
namespace FluSlot {
enum : int {
    QUERRUDER_W = 1,
    HOEHENRUDER_W,
    POWER,
    SEITENRUDER_W,
    MOTOR_STARTBAR,
    LINK_ACRO_DARST,
    MASSE = 11,
    SPANNWEITE,
    T_MOTOR,
    J_ROLL,
    J_NICK,
    J_GIER,
    CWA_Z,
    CWA_X,
    CWA_Y,
    CWA_FW,
    R_FW,
    HAUPT_CT_X,
    HAUPT_CT_Z,
    HAUPT_CR,
    HAUPT_D,
    SPORN_CT_XZ,
    SOPRN_CR,
    SPORN_D,
    A_MAX,
    U0_X,
    U_X,
    U0_Z,
    U_Z,
    CA_RUMPFSEITE,
    F_TIEFE_I,
    F_TIEFE_A,
    V_STELLUNG,
    EW,
    SCHRAENKUNG,
    PFEILUNG,
    SCHWERP_X,
    SCHWERP_Y,
    SCHWERP_RECHTS,
    ALPHA_ABRISS,
    ALPHA_MAX,
    ALPHA_MIN,
    ALPHA_ABRISS_INV,
    ABRISS_HYST,
    CA_ABRISS,
    CA_MAX,
    CA_0,
    CA_MIN,
    CA_ABRISS_INV,
    CW_ABRISS,
    CW_ALPHA_MAX,
    CW_0,
    CW_ALPHA_MIN,
    CW_ABRISS_INV,
    CM_0,
    CM_D,
    CM_ABRISS,
    SCHUB_MASSE,
    SCHUBABNAHME_V,
    M_PROP,
    MOTORSEITENZUG,
    MOTORSTURZ,
    V_LEITW,
    W_ROLL,
    QUERRUDERTIEFE,
    QUER_A,
    QUER_I,
    QUERRUDERDIFF,
    KLAPPEN_A,
    KLAPPEN_I,
    KLAPPENTIEFE,
    W_KLAPPEN,
    CA_KLAPPE,
    CW_KLAPPE,
    CM_KLAPPE,
    W_NICK,
    HOEHENRUDERANT,
    W_GIER,
    LENKWINKEL,
    SEITENRUDERANT,
    L_HEBEL,
    H_SEITENFL,
    A_SEITENFL,
    A_HOEHENFL,
    C_ABWIND,
    EW_HLW,
    D_NICK,
    D_ROLL,
    D_GIER,
    HOEHE_RUDERSPIEL,
    QUER_RUDERSPIEL,
    SEITE_RUDERSPIEL,
    ACRO_RAUCHDICHTE,
    MOD_NAME = 98,
    ACRO_SND_NAME = 99,
    LAST = 97
};
}

// Extras common to both model types, with limits and defaults fixed by the .PAR reader.
namespace ParSlot {
enum : int { VORSPUR = 100, CG_FW_Y, CG_FW_Z, VERSION, EXP_NICK, EXP_ROLL, EXP_GIER, J_RPM_INC, J_RPM_DEC };
}

// Simulation slots; 32 to 35 are set only by the descriptor file.
namespace SimSlot {
enum : int {
    STARTHOEHE = 1,
    V_START,
    BEAUFORT,
    V_WIND,
    V_WIND_TOL,
    WINDRICHTG_TOL,
    WINDRICHTUNG,
    AUFWIND,
    THERM_AUFWIND,
    THERM_SICHTBAR,
    MOTORAUSFALLW,
    HR_AUSFALLW,
    ZEITDEHNUNG,
    K_TRAEGHEIT,
    ZOOMFAKTOR,
    OBJEKTIV,
    FARBAUSBLENDUNG,
    KAMERAHOEHE,
    KAMERA_X,
    KAMERA_Z,
    W_PROMENADE,
    MAX_FRAME,
    SCR_FORMAT,
    T_NEUSTART,
    SIM_SMOKE,
    GRASHOEHE,
    VEGETATIONSDICHTE,
    GELAENDEERHEBUNGEN,
    GELAENDEPARAMETER1,
    GELAENDEPARAMETER2,
    MAX_FPS,
    LAST_KEYED = 31
};
}

// The settings-file key of a slot of the given model type (slots 1 .. lastSlot + 2 and 100 .. 108),
// nullptr for a slot without a key.
const char* PhysikParamKey(int modelType, int slot);
// The key of simulation slot 1 .. 31, nullptr otherwise.
const char* SimParamKey(int slot);

inline const ParamInfo& InfoOf(std::span<const ParamSlot> table) {
    return table[0].info;
}

// The largest size of a parameter value a table keeps: what a parameter file carries (its reader refuses
// a larger number), so every value read from the settings can be saved in a parameter file and read back.
constexpr float kParamValueLimit = 3.0e38f;
inline bool ParamValueUsable(float v) {
    return std::isfinite(v) && std::fabs(v) <= kParamValueLimit;
}

// Reads the number of a float slot, or of an integer slot as float.
inline float SlotNumber(const ParamSlot& s) {
    return s.isFloat ? s.value : static_cast<float>(s.intValue);
}

// The number of a slot as the flight, the model build and the 3D world use it: a float slot within its
// descriptor limits (when the descriptor gave any; without them a number that is not finite reads as 0),
// an integer slot as it stands. Every value a parameter file, the settings or a demo's header puts into a
// table reaches the flight through this.
inline float LimitedSlotNumber(const ParamSlot& s) {
    if (!s.isFloat) return static_cast<float>(s.intValue);
    if (!(s.min < s.max)) return std::isfinite(s.value) ? s.value : 0.0f;
    if (!(s.value >= s.min)) return s.min; // NaN too
    return s.value > s.max ? s.max : s.value;
}

// The aeroplane's centre of gravity (CG_FW_Y, CG_FW_Z) as the model build takes it: above 1000, or not a
// number, it is not set (1001) and the model file's own is used; otherwise within the slot's limits.
inline float LimitedCentreOfGravity(const ParamSlot& s) {
    if (!(s.value <= 1000.0f)) return 1001.0f;
    return LimitedSlotNumber(s);
}

// Name slots, converted to and from UTF-8.
std::string SlotName(const ParamSlot& slot);
void SetSlotName(ParamSlot& slot, std::string_view utf8);

// The link rule of the parameter editor: setting a percentage slot (below 5) scales its partner,
// setting a physics slot with a partner below 5 updates the percentage. Both set `value` only.
void SetPercentageSlot(std::span<ParamSlot> table, int slot, float percent);
void SetLinkedPhysicsSlot(std::span<ParamSlot> table, int slot, float value);

struct ParamReadResult {
    bool ok = false;
    std::string error;     // why the file was not read (English, for the caller's message)
    int rejectedLines = 0; // descriptor lines that broke the grammar and were skipped
};

// Descriptor file into a table. A file that cannot be opened, or whose first line lacks "//",
// leaves the table unchanged and gives ok = false.
ParamReadResult ReadParameterIni(std::string_view windowsPath, std::span<ParamSlot> table);
// The same on the file's content (Windows-1252 bytes, read in text mode).
ParamReadResult ReadParameterIniText(std::string_view content, std::span<ParamSlot> table);
// "SIMPARA.INI" into SimParamTable.
ParamReadResult ReadSimParaIni();

// A .PAR's content (Windows-1252 bytes, read in text mode) into a table whose INFO header is set.
void ReadParFile(std::string_view content, std::span<ParamSlot> table);
// Opens and reads a .PAR; false (table unchanged) when it cannot be opened.
bool ReadParFileAt(std::string_view windowsPath, std::span<ParamSlot> table);

// The shipped default parameter files of the two model types.
constexpr const char* DEFAULT_HELI_PAR = "HELI\\TRAINER.PAR";
constexpr const char* DEFAULT_FLUGZEUG_PAR = "FLUGZEUG\\TRAINER.PAR";

// Descriptor then default .PAR of the model type; other types do nothing (ok = false).
ParamReadResult LoadDefaultParameters(std::span<ParamSlot> table, int modelType);
