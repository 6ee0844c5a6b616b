// The parameter sections of the settings file: every key of both model types and of the simulation
// written in its place and format and read back, the absent markers, and the partial values.
#include "flight/ParamTable.h"
#include "platform/base/Profile.h"
#include "platform/base/WorkingFolder.h"
#include "platform/base/tests/TempDir.h"
#include "simulator/AppState.h"
#include "simulator/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Pairs a slot of a parameter table with the key that slot is stored under in the settings file.
struct Key {
    int slot;
    const char* key;
};

// The simulation keys in the order the file must hold them, which is not slot order: slot 31
// MAX_FPS comes between slots 24 and 25. The test compares the keys it reads back against this
// list in this order.
const Key kSimKeys[] = {{1, "STARTHOEHE"},
                        {2, "V_START"},
                        {3, "BEAUFORT"},
                        {4, "V_WIND"},
                        {5, "V_WIND_TOL"},
                        {6, "WINDRICHTG_TOL"},
                        {7, "WINDRICHTUNG"},
                        {8, "AUFWIND"},
                        {9, "THERM_AUFWIND"},
                        {10, "THERM_SICHTBAR"},
                        {11, "MOTORAUSFALLW"},
                        {12, "HR_AUSFALLW"},
                        {13, "ZEITDEHNUNG"},
                        {14, "K_TRAEGHEIT"},
                        {15, "ZOOMFAKTOR"},
                        {16, "OBJEKTIV"},
                        {17, "FARBAUSBLENDUNG"},
                        {18, "KAMERAHOEHE"},
                        {19, "KAMERA_X"},
                        {20, "KAMERA_Z"},
                        {21, "W_PROMENADE"},
                        {22, "MAX_FRAME"},
                        {23, "SCR_FORMAT"},
                        {24, "T_NEUSTART"},
                        {31, "MAX_FPS"},
                        {25, "SIM_SMOKE"},
                        {26, "GRASHOEHE"},
                        {27, "VEGETATIONSDICHTE"},
                        {28, "GELAENDEERHEBUNGEN"},
                        {29, "GELAENDEPARAMETER1"},
                        {30, "GELAENDEPARAMETER2"}};
// The ten switch keys that follow the simulation keys in the same section. Their order matches the
// pointer array in the round-trip test and kSwitchValues, index for index.
const char* const kSwitchKeys[] = {
    "SIM_SOUND",     "DATENANZEIGE",   "KOLLISIONSERKENNUNG", "HINTERHERFLUG",      "HELISTART",
    "FLUGZEUGSTART", "HELISTART_PANO", "FLUGZEUGSTART_PANO",  "HELISTART_PANO_EXT", "FLUGZEUGSTART_PANO_EXT"};
// Helicopter slots 1 to 76, in the order they follow INFO, MOD_NAME and HELI_SND_NAME in the
// physics section.
const std::vector<Key> kHeliKeys = {{1, "TAUMELSCH_W"},
                                    {2, "HECKROTOR_W"},
                                    {3, "POWER"},
                                    {4, "KREISELEMPF"},
                                    {5, "KREISELTYP"},
                                    {6, "DREHRICHTUNG"},
                                    {7, "HR_MITDREHEND"},
                                    {8, "DREHZAHLREGELUNG"},
                                    {9, "RC_GAS"},
                                    {10, "LINK_HELI_DARST"},
                                    {11, "MASSE"},
                                    {12, "ROTORDURCHMESSER"},
                                    {13, "T_MOTOR"},
                                    {14, "J_ROLL"},
                                    {15, "J_NICK"},
                                    {16, "J_GIER"},
                                    {17, "CWA_Z"},
                                    {18, "CWA_X"},
                                    {19, "CWA_Y"},
                                    {20, "CWA_FW"},
                                    {21, "R_FW"},
                                    {22, "HAUPT_CT_X"},
                                    {23, "HAUPT_CT_Z"},
                                    {24, "HAUPT_CR"},
                                    {25, "HAUPT_D"},
                                    {26, "SPORN_CT_XZ"},
                                    {27, "SPORN_CR"},
                                    {28, "SPORN_D"},
                                    {29, "A_MAX"},
                                    {30, "U0_X"},
                                    {31, "U_X"},
                                    {32, "U0_Z"},
                                    {33, "U_Z"},
                                    {34, "A_SEITE"},
                                    {35, "A_HOEHE"},
                                    {36, "MOTORLEISTUNG"},
                                    {37, "MOTORDREHZAHL"},
                                    {38, "HAUPTROTORUEBERS"},
                                    {39, "GETRIEBEWIRKUNGSGR"},
                                    {40, "P_ZYKL"},
                                    {41, "M_MAST"},
                                    {42, "SCHWEB_STAB"},
                                    {43, "ROTORDAEMPFUNG"},
                                    {44, "ROTOREXP"},
                                    {45, "ROTORHAERTE"},
                                    {46, "ROTORKOPFSPIEL"},
                                    {47, "RK_AGILITAET"},
                                    {48, "D_TRANSLATION"},
                                    {49, "AUFBAEUMNEIG"},
                                    {50, "ROLLNEIG"},
                                    {51, "MAX_PITCH"},
                                    {52, "MIN_PITCH"},
                                    {53, "AUTO_PITCH"},
                                    {54, "ROTORDREHZAHL"},
                                    {55, "ROTORBLATTIEFE"},
                                    {56, "J_ROTOR"},
                                    {57, "D_SCHWERP_Y"},
                                    {58, "D_SCHWERP_Z"},
                                    {59, "NICK_RUDERSPIEL"},
                                    {60, "ROLL_RUDERSPIEL"},
                                    {61, "GIER_RUDERSPIEL"},
                                    {62, "ROTORDURCHM_H"},
                                    {63, "ROTORDREHZAHL_H"},
                                    {64, "ROTORBLATTIEFE_H"},
                                    {65, "COMP_H_PITCH_0"},
                                    {66, "H_PITCH_0"},
                                    {67, "HR_BEIMISCHUNG_P"},
                                    {68, "HR_BEIMISCHUNG_N"},
                                    {69, "H_MAX_PITCH_L"},
                                    {70, "H_MAX_PITCH_R"},
                                    {71, "KREISEL"},
                                    {72, "T_TOT_HRSERVO"},
                                    {73, "V_HRSERVO"},
                                    {74, "BODENEFFEKT"},
                                    {75, "VORTEX"},
                                    {76, "HELI_RAUCHDICHTE"}};
// Aeroplane slots in file order. There are no entries for slots 7 to 10. Slot 27 is stored under
// SOPRN_CR here and under SPORN_CR for the helicopter, so a file can hold both keys, as the
// mixed-types test checks.
const std::vector<Key> kPlaneKeys = {{1, "QUERRUDER_W"},
                                     {2, "HOEHENRUDER_W"},
                                     {3, "POWER"},
                                     {4, "SEITENRUDER_W"},
                                     {5, "MOTOR_STARTBAR"},
                                     {6, "LINK_ACRO_DARST"},
                                     {11, "MASSE"},
                                     {12, "SPANNWEITE"},
                                     {13, "T_MOTOR"},
                                     {14, "J_ROLL"},
                                     {15, "J_NICK"},
                                     {16, "J_GIER"},
                                     {17, "CWA_Z"},
                                     {18, "CWA_X"},
                                     {19, "CWA_Y"},
                                     {20, "CWA_FW"},
                                     {21, "R_FW"},
                                     {22, "HAUPT_CT_X"},
                                     {23, "HAUPT_CT_Z"},
                                     {24, "HAUPT_CR"},
                                     {25, "HAUPT_D"},
                                     {26, "SPORN_CT_XZ"},
                                     {27, "SOPRN_CR"},
                                     {28, "SPORN_D"},
                                     {29, "A_MAX"},
                                     {30, "U0_X"},
                                     {31, "U_X"},
                                     {32, "U0_Z"},
                                     {33, "U_Z"},
                                     {34, "CA_RUMPFSEITE"},
                                     {35, "F_TIEFE_I"},
                                     {36, "F_TIEFE_A"},
                                     {37, "V_STELLUNG"},
                                     {38, "EW"},
                                     {39, "SCHRAENKUNG"},
                                     {40, "PFEILUNG"},
                                     {41, "SCHWERP_X"},
                                     {42, "SCHWERP_Y"},
                                     {43, "SCHWERP_RECHTS"},
                                     {44, "ALPHA_ABRISS"},
                                     {45, "ALPHA_MAX"},
                                     {46, "ALPHA_MIN"},
                                     {47, "ALPHA_ABRISS_INV"},
                                     {48, "ABRISS_HYST"},
                                     {49, "CA_ABRISS"},
                                     {50, "CA_MAX"},
                                     {51, "CA_0"},
                                     {52, "CA_MIN"},
                                     {53, "CA_ABRISS_INV"},
                                     {54, "CW_ABRISS"},
                                     {55, "CW_ALPHA_MAX"},
                                     {56, "CW_0"},
                                     {57, "CW_ALPHA_MIN"},
                                     {58, "CW_ABRISS_INV"},
                                     {59, "CM_0"},
                                     {60, "CM_D"},
                                     {61, "CM_ABRISS"},
                                     {62, "SCHUB_MASSE"},
                                     {63, "SCHUBABNAHME_V"},
                                     {64, "M_PROP"},
                                     {65, "MOTORSEITENZUG"},
                                     {66, "MOTORSTURZ"},
                                     {67, "V_LEITW"},
                                     {68, "W_ROLL"},
                                     {69, "QUERRUDERTIEFE"},
                                     {70, "QUER_A"},
                                     {71, "QUER_I"},
                                     {72, "QUERRUDERDIFF"},
                                     {73, "KLAPPEN_A"},
                                     {74, "KLAPPEN_I"},
                                     {75, "KLAPPENTIEFE"},
                                     {76, "W_KLAPPEN"},
                                     {77, "CA_KLAPPE"},
                                     {78, "CW_KLAPPE"},
                                     {79, "CM_KLAPPE"},
                                     {80, "W_NICK"},
                                     {81, "HOEHENRUDERANT"},
                                     {82, "W_GIER"},
                                     {83, "LENKWINKEL"},
                                     {84, "SEITENRUDERANT"},
                                     {85, "L_HEBEL"},
                                     {86, "H_SEITENFL"},
                                     {87, "A_SEITENFL"},
                                     {88, "A_HOEHENFL"},
                                     {89, "C_ABWIND"},
                                     {90, "EW_HLW"},
                                     {91, "D_NICK"},
                                     {92, "D_ROLL"},
                                     {93, "D_GIER"},
                                     {94, "HOEHE_RUDERSPIEL"},
                                     {95, "QUER_RUDERSPIEL"},
                                     {96, "SEITE_RUDERSPIEL"},
                                     {97, "ACRO_RAUCHDICHTE"}};
// Slots 100 to 108 are written after the keys of either model type, so they are appended to both
// lists.
const Key kCommonKeys[] = {{100, "VORSPUR"},  {101, "CG_FW_Y"},   {102, "CG_FW_Z"},
                           {103, "VERSION"},  {104, "EXP_NICK"},  {105, "EXP_ROLL"},
                           {106, "EXP_GIER"}, {107, "J_RPM_INC"}, {108, "J_RPM_DEC"}};

// Each test runs in a fresh temporary folder holding copies of the shipped data. The parameter
// tables and switches are process-wide state, so each test starts by resetting them, reading the
// simulation parameters and loading the helicopter defaults.
class ParamSections : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // Copies the shipped data into the temporary folder, so the reads below find their source
        // files. On failure the error text is shown with the failed assertion.
        ASSERT_TRUE(platform::CopyMissingFiles(TALVER_SHIPPED_DATA, dir_.Path(), &error)) << error;
        // Clears whatever an earlier test left in the global tables before anything is read into
        // them.
        ResetAppState();
        ASSERT_TRUE(ReadSimParaIni().ok);
        // Model type 0 is the helicopter: TypeKeys(0) gives kHeliKeys, and the aeroplane tests
        // load type 1 and use FluSlot.
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 0).ok);
    }
    void Write(const std::string& text) {
        // Replaces the settings file with the text exactly as given. Binary mode keeps the "\r\n"
        // pairs in the test strings from being translated on the way out.
        std::ofstream(dir_.Path() / "TALVER.INI", std::ios::binary) << text;
    }
    // Returns the whole settings file as it lies in the temporary folder, line ends included.
    std::string Read() const { return dir_.Read("TALVER.INI"); }
    // The keys of a section in the order of the file.
    std::vector<std::string> KeysOf(const std::string& section) const {
        // Walks the file line by line. A trailing '\r' is removed so that CRLF lines compare equal
        // to the section header. Each "[...]" line switches `inside` on or off. Lines inside the
        // section that have no '=' are skipped, and duplicate keys are kept, which lets a test
        // count how often a key occurs.
        std::istringstream in(Read());
        std::vector<std::string> keys;
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '[') {
                inside = line == "[" + section + "]";
                continue;
            }
            // The key is the text before the first '=', so "MASSE=11.250000,11.500000" gives
            // "MASSE".
            if (inside && line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
        }
        return keys;
    }
    // Any type other than 0 gets the aeroplane list.
    static const std::vector<Key>& TypeKeys(int type) { return type == 0 ? kHeliKeys : kPlaneKeys; }
    // profile_ names the settings file by the relative path ".\TALVER.INI". The tests expect it to
    // reach the same file that Write and Read use in dir_.
    testing_support::TempDir dir_;
    platform::Profile profile_{".\\TALVER.INI"};
};

// A value for every slot that no other slot has.
float FloatOf(int slot) {
    // A quarter is exact in float, so each value survives printing with six decimals and
    // EXPECT_FLOAT_EQ exactly. For example, slot 11 gives 11.25, written as 11.250000.
    return static_cast<float>(slot) + 0.25f;
}
float BaseOf(int slot) {
    // The half keeps every base apart from its own value: slot 11 has value 11.25 and base 11.5.
    return static_cast<float>(slot) + 0.5f;
}
int IntOf(int slot) {
    // Odd numbers, one per slot: slot 5 gives 11 and slot 6 gives 13.
    return slot * 2 + 1;
}
// The two integer simulation slots are switches: each the opposite of its default.
int SwitchOf(int slot) {
    // THERM_SICHTBAR is stored as 1 and SIM_SMOKE as 0. That 0 is the "SIM_SMOKE=0" the save is
    // checked for.
    return slot == SimSlot::THERM_SICHTBAR ? 1 : 0;
}
// The ten switches kept with the simulation parameters, each a value its use can take and none its default.
constexpr int kSwitchValues[10] = {1, 1, 0, 1, 44, 45, 2, 9, 36, 9};

// For each model type, every slot gets a value that no other slot has. The test then saves into a
// fresh file, checks the key order and a few written forms, loads the other type's defaults and
// checks that every value comes back from the file.
TEST_F(ParamSections, EveryKeyOfBothModelTypesIsWrittenInItsPlaceAndReadBack) {
    // The numbers of the file never depend on the locale (where a German one is installed).
    struct GermanLocale {
        // Under a German locale, the C formatting functions would write a decimal comma. The
        // destructor restores the "C" locale when the test ends, even after a failed ASSERT
        // returns early.
        GermanLocale() { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
        ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
    } german;
    for (int type : {0, 1}) {
        // Failures inside the loop report which model type they occurred under.
        SCOPED_TRACE(type);
        // Loading this type's defaults sets the isFloat flags that decide which field each slot is
        // written from.
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, type).ok);
        std::vector<Key> physik(TypeKeys(type));
        // The expected key order of the physics section after its three leading keys: the type's
        // keys, then the common ones.
        physik.insert(physik.end(), std::begin(kCommonKeys), std::end(kCommonKeys));
        for (const Key& k : physik) {
            ParamSlot& s = PhysikParamTable[k.slot];
            // A float slot is stored as its value and base, and an integer slot as intValue. Only
            // those fields are set, so only those are compared later.
            if (s.isFloat)
                s.value = FloatOf(k.slot), s.base = BaseOf(k.slot);
            else
                s.intValue = IntOf(k.slot);
        }
        const int nameSlot =
            type == 0 ? static_cast<int>(HelSlot::MOD_NAME) : static_cast<int>(FluSlot::MOD_NAME);
        SetSlotName(PhysikParamTable[nameSlot], "Eigenbau Ä");
        SetSlotName(PhysikParamTable[nameSlot + 1], "viertakt");
        for (const Key& k : kSimKeys) {
            ParamSlot& s = SimParamTable[k.slot];
            if (s.isFloat)
                s.value = FloatOf(k.slot);
            else
                s.intValue = SwitchOf(k.slot);
        }
        // The switches start from their default-constructed state before each gets its value from
        // kSwitchValues.
        Switches = SimSwitches{};
        int* switches[] = {&Switches.SIM_SOUND,           &Switches.DATENANZEIGE,
                           &Switches.KOLLISIONSERKENNUNG, &Switches.HINTERHERFLUG,
                           &Switches.HELISTART,           &Switches.FLUGZEUGSTART,
                           &Switches.HELISTART_PANO,      &Switches.FLUGZEUGSTART_PANO,
                           &Switches.HELISTART_PANO_EXT,  &Switches.FLUGZEUGSTART_PANO_EXT};
        for (int i = 0; i < 10; ++i)
            *switches[i] = kSwitchValues[i];
        // Saving keeps keys already in the file, as the mixed-types test shows. Without this
        // removal, the second pass would also find the first type's keys.
        std::filesystem::remove(dir_.Path() / "TALVER.INI");
        ASSERT_TRUE(SaveParameterSections(profile_));

        std::vector<std::string> expected;
        for (const Key& k : kSimKeys)
            expected.push_back(k.key);
        expected.insert(expected.end(), std::begin(kSwitchKeys), std::end(kSwitchKeys));
        // The simulation section holds the simulation keys, then the ten switches.
        EXPECT_EQ(KeysOf("Simulationsparameter"), expected);
        // The physics section opens with INFO, MOD_NAME and the sound name of the saved type.
        expected = {"INFO", "MOD_NAME", type == 0 ? "HELI_SND_NAME" : "ACRO_SND_NAME"};
        for (const Key& k : physik)
            expected.push_back(k.key);
        EXPECT_EQ(KeysOf("Physikparameter"), expected);
        const std::string text = Read();
        // MASSE is slot 11, so FloatOf and BaseOf give 11.25 and 11.5, written as value, comma,
        // base, with six decimals each. The surrounding "\r\n" pins CRLF line ends.
        EXPECT_NE(text.find("\r\nMASSE=11.250000,11.500000\r\n"), std::string::npos);
        // Simulation floats carry no base: STARTHOEHE, slot 1, is a single 1.250000.
        EXPECT_NE(text.find("\r\nSTARTHOEHE=1.250000\r\n"), std::string::npos);
        EXPECT_NE(text.find("\r\nSIM_SMOKE=0\r\n"), std::string::npos);
        EXPECT_NE(text.find(type == 0 ? "\r\nINFO=0,10,11,66,76\r\n" : "\r\nINFO=1,"), std::string::npos);

        // The tables are reloaded with the other type's defaults and the switches reset before
        // reading. As a result, a value that still matches can only have come from the file, and
        // the model type must be taken from INFO.
        ReadSimParaIni();
        LoadDefaultParameters(PhysikParamTable, 1 - type);
        Switches = SimSwitches{};
        LoadParameterSections(profile_, true);
        EXPECT_EQ(PhysikParamTable[0].info.modelType, type);
        for (const Key& k : physik) {
            const ParamSlot& s = PhysikParamTable[k.slot];
            if (s.isFloat) {
                EXPECT_FLOAT_EQ(s.value, FloatOf(k.slot)) << k.key;
                EXPECT_FLOAT_EQ(s.base, BaseOf(k.slot)) << k.key;
            } else {
                EXPECT_EQ(s.intValue, IntOf(k.slot)) << k.key;
            }
        }
        // Both names come back byte for byte, "Ä" included.
        EXPECT_EQ(SlotName(PhysikParamTable[nameSlot]), "Eigenbau Ä");
        EXPECT_EQ(SlotName(PhysikParamTable[nameSlot + 1]), "viertakt");
        for (const Key& k : kSimKeys) {
            const ParamSlot& s = SimParamTable[k.slot];
            if (s.isFloat)
                EXPECT_FLOAT_EQ(s.value, FloatOf(k.slot)) << k.key;
            else
                EXPECT_EQ(s.intValue, SwitchOf(k.slot)) << k.key;
        }
        // Each switch comes back with the value it was saved with.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(*switches[i], kSwitchValues[i]) << kSwitchKeys[i];
    }
}

// Saves a helicopter and then an aeroplane into the same file. The helicopter-only keys stay, the
// shared key MASSE is held once with the aeroplane's value, and reading back gives the aeroplane.
TEST_F(ParamSections, AnAeroplaneSavedOverAHelicopterLeavesTheHelicoptersOwnKeys) {
    // Slot 1 is TAUMELSCH_W for the helicopter and QUERRUDER_W for the aeroplane. The distinct
    // values 77 and 55 show which key a read takes.
    PhysikParamTable[HelSlot::TAUMELSCH_W].value = 77;
    ASSERT_TRUE(SaveParameterSections(profile_));
    ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 1).ok);
    PhysikParamTable[FluSlot::QUERRUDER_W].value = 55;
    PhysikParamTable[FluSlot::MASSE].value = 4;
    ASSERT_TRUE(SaveParameterSections(profile_));
    const auto keys = KeysOf("Physikparameter");
    // Both sound-name keys and both spellings of slot 27 stay side by side.
    for (const char* k :
         {"HELI_SND_NAME", "ACRO_SND_NAME", "TAUMELSCH_W", "QUERRUDER_W", "SPORN_CR", "SOPRN_CR"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
    // A key both types share is overwritten in place rather than added a second time, and it holds
    // the aeroplane's 4.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "MASSE"), 1);
    EXPECT_NE(Read().find("\r\nMASSE=4.000000,"), std::string::npos);
    // Helicopter defaults are loaded first, so model type 1 can only come from INFO.
    ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 0).ok);
    LoadParameterSections(profile_, true);
    EXPECT_EQ(PhysikParamTable[0].info.modelType, 1);
    EXPECT_FLOAT_EQ(PhysikParamTable[FluSlot::QUERRUDER_W].value, 55) << "slot 1 is the aeroplane's key";
}

// Values that do not read as numbers, integers out of range, a switch of 2 and an empty model name
// all leave the value held before the load. A line with one number sets the value but not the
// base, and an empty INFO leaves the whole physics table alone.
TEST_F(ParamSections, AbsentMarkersAndPartialValuesKeepWhatTheProgramHolds) {
    // The values held before the file is read are kept, to compare against after the load.
    const float wind = SimParamTable[SimSlot::V_WIND].value, start = SimParamTable[SimSlot::STARTHOEHE].value;
    const int therm = SimParamTable[SimSlot::THERM_SICHTBAR].intValue;
    const int smoke = SimParamTable[SimSlot::SIM_SMOKE].intValue;
    const float rollDefault = PhysikParamTable[HelSlot::J_ROLL].value,
                massBase = PhysikParamTable[HelSlot::MASSE].base;
    const int gyroDefault = PhysikParamTable[HelSlot::KREISELTYP].intValue;
    // V_WIND and STARTHOEHE are not numbers, THERM_SICHTBAR and KREISELTYP are 65535, SIM_SMOKE is
    // 2, MASSE has no base, and MOD_NAME is empty. Keys the file lacks, such as HELI_SND_NAME and
    // VERSION, are absent altogether.
    Write("[Simulationsparameter]\r\nV_WIND=dummy\r\nSTARTHOEHE=abc\r\nTHERM_SICHTBAR=65535\r\n"
          "SIM_SMOKE=2\r\nSIM_SOUND=1\r\n"
          "[Physikparameter]\r\nINFO=0,10,11,66,76\r\nMASSE=3.5\r\nJ_ROLL=dummy\r\nKREISELTYP=65535\r\n"
          "MOD_NAME=\r\n");
    LoadParameterSections(profile_, false);
    EXPECT_FLOAT_EQ(SimParamTable[SimSlot::V_WIND].value, wind);
    EXPECT_FLOAT_EQ(SimParamTable[SimSlot::STARTHOEHE].value, start);
    EXPECT_EQ(SimParamTable[SimSlot::THERM_SICHTBAR].intValue, therm);
    EXPECT_EQ(SimParamTable[SimSlot::SIM_SMOKE].intValue, smoke) << "a switch of 2 is none";
    // 3.5 is taken as the value, while the base stays at what the defaults gave it.
    EXPECT_FLOAT_EQ(PhysikParamTable[HelSlot::MASSE].value, 3.5f);
    EXPECT_FLOAT_EQ(PhysikParamTable[HelSlot::MASSE].base, massBase) << "one number sets the value only";
    EXPECT_FLOAT_EQ(PhysikParamTable[HelSlot::J_ROLL].value, rollDefault);
    EXPECT_EQ(PhysikParamTable[HelSlot::KREISELTYP].intValue, gyroDefault);
    // After the empty MOD_NAME is loaded, the model name reads "TRAINER".
    EXPECT_EQ(SlotName(PhysikParamTable[HelSlot::MOD_NAME]), "TRAINER")
        << "no model file for the default name";
    // HELI_SND_NAME and VERSION are missing from the file, yet the load leaves them at "zweitakt"
    // and 5.
    EXPECT_EQ(SlotName(PhysikParamTable[HelSlot::HELI_SND_NAME]), "zweitakt");
    EXPECT_EQ(PhysikParamTable[ParSlot::VERSION].intValue, 5);
    // Without a sound device the sound is off, and saved so.
    EXPECT_EQ(Switches.SIM_SOUND, 0);
    // Saving writes the switch as it stands after the load, not the 1 that was read.
    ASSERT_TRUE(SaveParameterSections(profile_));
    EXPECT_NE(Read().find("\r\nSIM_SOUND=0\r\n"), std::string::npos);

    // An empty INFO leaves the whole table and the names alone.
    PhysikParamTable[HelSlot::MASSE].value = 9;
    // Setting these two values differently from the file shows whether the empty-INFO load touched
    // them.
    SetSlotName(PhysikParamTable[HelSlot::MOD_NAME], "Bleibt");
    Write("[Physikparameter]\r\nINFO=\r\nMASSE=1.0\r\nMOD_NAME=Anders\r\n");
    // MASSE and MOD_NAME in the file are both ignored, because INFO is empty.
    LoadParameterSections(profile_, true);
    EXPECT_FLOAT_EQ(PhysikParamTable[HelSlot::MASSE].value, 9);
    EXPECT_EQ(SlotName(PhysikParamTable[HelSlot::MOD_NAME]), "Bleibt");

    // INFO of an aeroplane alone: the aeroplane's defaults, its default model while its file exists.
    ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 1).ok);
    // Takes the aeroplane's default name and mass, to compare after the load.
    const std::string planeName = SlotName(PhysikParamTable[FluSlot::MOD_NAME]);
    const float planeMass = PhysikParamTable[FluSlot::MASSE].value;
    ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 0).ok);
    // Creates the model file the aeroplane's default name refers to, FLUGZEUG/<name>.MOD, so the
    // load keeps that name.
    dir_.Write("FLUGZEUG/" + planeName + ".MOD", "model");
    // INFO names an aeroplane, but the file holds none of its keys.
    Write("[Physikparameter]\r\nINFO=1,10,11,87,97\r\n");
    // The table switches from the loaded helicopter defaults to the aeroplane's: its defaults, its
    // model name, "zweitakt" as the sound name and version 5.
    LoadParameterSections(profile_, true);
    EXPECT_EQ(PhysikParamTable[0].info.modelType, 1);
    EXPECT_FLOAT_EQ(PhysikParamTable[FluSlot::MASSE].value, planeMass);
    EXPECT_EQ(SlotName(PhysikParamTable[FluSlot::MOD_NAME]), planeName);
    EXPECT_EQ(SlotName(PhysikParamTable[FluSlot::ACRO_SND_NAME]), "zweitakt");
    EXPECT_EQ(PhysikParamTable[ParSlot::VERSION].intValue, 5);
}

} // namespace
