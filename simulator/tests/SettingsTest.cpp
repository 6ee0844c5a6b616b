// The settings file: round trip of every section, the absent markers, range checks, window placement.
#include <gtest/gtest.h>

#include "flight/ParamTable.h"
#include "platform/base/FileRead.h"
#include "platform/base/Profile.h"
#include "platform/base/WorkingFolder.h"
#include "platform/base/tests/TempDir.h"
#include "scenery/SceneryValues.h"
#include "simulator/AppState.h"
#include "simulator/Settings.h"
#include "transmitter/Funktion.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::CopyMissingFiles(TALVER_SHIPPED_DATA, dir_.Path(), &error)) << error;
        ResetAppState();
        ResetSceneryValues();
        InitFunktionTable();
        KanalKalibrierung = KalibData{};
        KalibriertFlag = 0;
        InterfaceType = 0;
        InterfacePort = 0;
        ChannelCount = 8;
        ASSERT_TRUE(ReadSimParaIni().ok);
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 0).ok);
    }
    void Write(const std::string& text) {
        std::ofstream(dir_.Path() / "TALVER.INI", std::ios::binary) << text;
    }
    std::string Read() {
        std::ifstream in(dir_.Path() / "TALVER.INI", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    testing_support::TempDir dir_;
    platform::Profile profile_{SettingsProfile(".\\TALVER.INI")};
};

TEST_F(SettingsFile, EveryValueComesBack) {
    Parameterfile = "HELI\\Trainer\\Alpha.PAR";
    Geaendert = 1;
    Schwebeflugtraining = 5;
    Torquetraining_Start = 10;
    SimFullScreen = 1;
    VSync = 0;
    FullScreenModeIndex = 3;
    AutostartEnabled = 1;
    InterfaceType = 2;
    InterfacePort = 0x378;
    Himmel = "wolkig";
    Dunst = 0;
    Rasterweite = 55;
    Pano = "Umwelt\\Wlp\\Feld.wlp";
    Panoaufloesung = 4;
    FunktionTable[3].channel = 5;
    FunktionTable[3].reverse = 1;
    KanalKalibrierung.centre[2] = 1512.5f;
    KanalKalibrierung.range[2] = 430.25f;
    KanalKalibrierung.flags[2] = KAL_SWITCH_LOW;
    KalibriertFlag = 1;
    SimParamTable[SimSlot::V_WIND].value = 3.25f;
    SimParamTable[SimSlot::SIM_SMOKE].intValue = 1;
    Switches.HELISTART_PANO = 2;
    PhysikParamTable[HelSlot::MASSE].value = 2.5f;
    PhysikParamTable[HelSlot::MASSE].base = 2.5f;
    SetSlotName(PhysikParamTable[HelSlot::HELI_SND_NAME], "viertakt");
    SettingsSaveContext ctx;
    ctx.placement.left = 20, ctx.placement.top = 30, ctx.placement.right = 700, ctx.placement.bottom = 500;
    ctx.placementKnown = true;
    ASSERT_TRUE(SaveSettings(profile_, ctx));
    const std::string text = Read();
    EXPECT_NE(std::string::npos, text.find("Funktion_00=-1,0\r\n"))
        << "an unassigned function is written as -1";
    EXPECT_NE(std::string::npos, text.find("IO-Adr=378\r\n"));
    EXPECT_NE(std::string::npos, text.find("MASSE=2.500000,2.500000\r\n"));
    EXPECT_NE(std::string::npos, text.find("Hauptfenster=44,0,1, -1,-1, -1,-1, 20,30,700,500\r\n"));
    // Sections in the order of the save.
    EXPECT_LT(text.find("[Allgemein]"), text.find("[Szenerie]"));
    EXPECT_LT(text.find("[Szenerie]"), text.find("[Kanalzuordnung]"));
    EXPECT_LT(text.find("[Kalibrierung]"), text.find("[Simulationsparameter]"));
    EXPECT_LT(text.find("[Simulationsparameter]"), text.find("[Physikparameter]"));

    ResetAppState();
    ResetSceneryValues();
    InitFunktionTable();
    KanalKalibrierung = KalibData{};
    KalibriertFlag = 0;
    InterfaceType = 0;
    InterfacePort = 0;
    ReadSimParaIni();
    LoadDefaultParameters(PhysikParamTable, 0);
    LoadSettings(profile_, true);
    EXPECT_EQ("HELI\\Trainer\\Alpha.PAR", Parameterfile);
    EXPECT_EQ(1, Geaendert);
    EXPECT_EQ(5, Schwebeflugtraining);
    EXPECT_EQ(10, Torquetraining_Start);
    EXPECT_EQ(1, SimFullScreen);
    EXPECT_EQ(0, VSync);
    EXPECT_EQ(3, FullScreenModeIndex);
    EXPECT_EQ(1, AutostartEnabled);
    EXPECT_EQ(2, InterfaceType);
    EXPECT_EQ(0x378, InterfacePort);
    EXPECT_EQ("wolkig", Himmel);
    EXPECT_EQ(0, Dunst);
    EXPECT_EQ(55, Rasterweite);
    EXPECT_EQ("Umwelt\\Wlp\\Feld.wlp", Pano);
    EXPECT_EQ(1, PanoramaMode);
    EXPECT_EQ(4, Panoaufloesung);
    EXPECT_EQ(5, FunktionTable[3].channel);
    EXPECT_EQ(1, FunktionTable[3].reverse);
    EXPECT_EQ(NO_CHANNEL, FunktionTable[0].channel);
    EXPECT_FLOAT_EQ(1512.5f, KanalKalibrierung.centre[2]);
    EXPECT_FLOAT_EQ(430.25f, KanalKalibrierung.range[2]);
    EXPECT_EQ(KAL_SWITCH_LOW, KanalKalibrierung.flags[2]);
    EXPECT_EQ(1, KalibriertFlag);
    EXPECT_FLOAT_EQ(3.25f, SimParamTable[SimSlot::V_WIND].value);
    EXPECT_EQ(1, SimParamTable[SimSlot::SIM_SMOKE].intValue);
    EXPECT_EQ(2, Switches.HELISTART_PANO);
    EXPECT_FLOAT_EQ(2.5f, PhysikParamTable[HelSlot::MASSE].value);
    EXPECT_EQ("viertakt", SlotName(PhysikParamTable[HelSlot::HELI_SND_NAME]));
    EXPECT_EQ("TRAINER", SlotName(PhysikParamTable[HelSlot::MOD_NAME]));
}

TEST_F(SettingsFile, WithoutASceneryTheShippedPanoramaIsChosen) {
    Write("[Allgemein]\r\nExtern=2\r\n");
    LoadSettings(profile_, true);
    EXPECT_EQ("UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp", Pano);
    EXPECT_EQ(1, PanoramaMode);
    EXPECT_EQ(0, Panoaufloesung) << "resolved once the device is made";
    // Named explicitly, the 3D world stays.
    Write("[Szenerie]\r\nPano=\r\n");
    LoadSettings(profile_, true);
    EXPECT_EQ("", Pano);
    EXPECT_EQ(0, PanoramaMode);
}

TEST_F(SettingsFile, AbsentAndInvalidValuesKeepTheProgramsValues) {
    FunktionTable[1].channel = 2;
    FunktionTable[2].channel = 3;
    FunktionTable[4].channel = 4;
    KanalKalibrierung.centre[0] = 1500;
    KanalKalibrierung.range[0] = 440;
    KanalKalibrierung.flags[0] = 1;
    KanalKalibrierung.range[1] = 440;
    FullScreenModeIndex = 2;
    Panoaufloesung = 3;
    Write("[Kanalzuordnung]\r\n"
          "Funktion_01=dummy\r\n" // the marker itself counts as absent
          "Funktion_02=9,0\r\n"   // no channel 9
          "Funktion_04=2,7\r\n"   // no such reverse flag
          "Funktion_05=255,1\r\n" // 255: no channel
          "[Kalibrierung]\r\n"
          "Kanal_0=1400.000000,0.000000,1\r\n" // a range of 0 would divide by zero
          "Kanal_1=1450.000000,nan,1\r\n"
          "[Allgemein]\r\nBildmodus=700\r\n"
          "[Szenerie]\r\nPanoaufloesung=5\r\nPano=\r\n"
          "[Physikparameter]\r\nINFO=7,10,11,66,76\r\nMASSE=3.000000\r\n");
    LoadSettings(profile_, false);
    EXPECT_EQ(2, FunktionTable[1].channel);
    EXPECT_EQ(3, FunktionTable[2].channel);
    EXPECT_EQ(4, FunktionTable[4].channel);
    EXPECT_EQ(NO_CHANNEL, FunktionTable[5].channel);
    EXPECT_EQ(1, FunktionTable[5].reverse);
    EXPECT_FLOAT_EQ(1500, KanalKalibrierung.centre[0]);
    EXPECT_FLOAT_EQ(440, KanalKalibrierung.range[0]);
    EXPECT_FLOAT_EQ(440, KanalKalibrierung.range[1]);
    EXPECT_EQ(2, FullScreenModeIndex);
    EXPECT_EQ(3, Panoaufloesung);
    EXPECT_EQ(0, PanoramaMode) << "an empty Pano is the 3D world";
    // An unknown model type counts as a missing header: the helicopter, with the keys present.
    EXPECT_EQ(0, PhysikParamTable[0].info.modelType);
    EXPECT_EQ(76, PhysikParamTable[0].info.lastSlot);
    EXPECT_FLOAT_EQ(3.0f, PhysikParamTable[HelSlot::MASSE].value);
    EXPECT_EQ(0, Switches.SIM_SOUND) << "no sound device";
    EXPECT_EQ(5, PhysikParamTable[103].intValue) << "VERSION absent";
}

// Each value read as it stands did harm somewhere (a heading difference that overflows, a raster of
// a thousand repetitions, a switch that reads as on for 7): outside the range its use can take it
// counts as absent and takes the default.
TEST_F(SettingsFile, ValuesOutsideTheirRangeTakeTheDefault) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        int (*read)();
        int expected;
    } cases[] = {
        {"Simulationsparameter", "HELISTART_PANO_EXT", "-2147483648",
         [] { return Switches.HELISTART_PANO_EXT; }, 27},
        {"Simulationsparameter", "FLUGZEUGSTART_PANO_EXT", "37",
         [] { return Switches.FLUGZEUGSTART_PANO_EXT; }, 27},
        {"Simulationsparameter", "KOLLISIONSERKENNUNG", "7", [] { return Switches.KOLLISIONSERKENNUNG; }, 1},
        {"Simulationsparameter", "HINTERHERFLUG", "-1", [] { return Switches.HINTERHERFLUG; }, 0},
        {"Simulationsparameter", "SIM_SMOKE", "2", [] { return SimParamTable[SimSlot::SIM_SMOKE].intValue; },
         1},
        {"Allgemein", "Schwebeflugtraining", "8", [] { return Schwebeflugtraining; }, 0},
        {"Allgemein", "Torquetraining", "5", [] { return Torquetraining; }, 0},
        {"Allgemein", "Torquetraining_Start_Ext", "-2147483648", [] { return Torquetraining_Start_Ext; }, 0},
        {"Allgemein", "Extern", "3", [] { return InterfaceType.load(); }, 0},
        {"Allgemein", "IO-Adr", "FFFFFFFF", [] { return InterfacePort.load(); }, 0},
        {"Allgemein", "VSync", "2", [] { return VSync; }, 1},
        {"Szenerie", "Rasterweite", "1000", [] { return Rasterweite; }, 30},
        {"Szenerie", "Rasterweite", "9", [] { return Rasterweite; }, 30},
        {"Szenerie", "Platzrundenanzeige", "4", [] { return Platzrundenanzeige; }, 0},
        {"Szenerie", "Seitenraster", "-1", [] { return Seitenraster; }, 0},
        {"Kalibrierung", "Kalibriert", "2", [] { return KalibriertFlag; }, 0},
    };
    for (const Case& c : cases) {
        ResetAppState();
        ResetSceneryValues();
        ReadSimParaIni();
        InterfaceType = 0;
        InterfacePort = 0;
        Write(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        LoadSettings(profile_, true);
        EXPECT_EQ(c.expected, c.read()) << c.key << "=" << c.value;
    }
    // The edges of the ranges are values.
    Write("[Simulationsparameter]\r\nHELISTART_PANO_EXT=36\r\nFLUGZEUGSTART_PANO_EXT=0\r\n"
          "[Szenerie]\r\nRasterweite=100\r\nPlatzrundenanzeige=3\r\n[Allgemein]\r\nIO-Adr=FFFF\r\n");
    LoadSettings(profile_, true);
    EXPECT_EQ(36, Switches.HELISTART_PANO_EXT);
    EXPECT_EQ(0, Switches.FLUGZEUGSTART_PANO_EXT);
    EXPECT_EQ(100, Rasterweite);
    EXPECT_EQ(3, Platzrundenanzeige);
    EXPECT_EQ(0xFFFF, InterfacePort);
    // Sky and raster are file titles in the scenery folder: none outside the working folder is read.
    // Nor a panorama: it counts as absent, and the shipped one is chosen.
    for (const char* outside :
         {"..\\..\\..\\etc\\passwd", "\\tmp\\x", "C:\\x", "/tmp/x", "RASTER\\..\\..\\x"}) {
        Write(std::string("[Szenerie]\r\nHimmel=") + outside + "\r\nRastertyp=" + outside +
              "\r\nPano=" + outside + "\r\n");
        LoadSettings(profile_, true);
        EXPECT_EQ("sonnig", Himmel) << outside;
        EXPECT_EQ(kNoRaster, Rastertyp) << outside;
        EXPECT_EQ(kDefaultPano, Pano) << outside;
    }
}

// A start kind is whatever a scenery's start record may carry: the sheet and the trainings offer a
// scenery's kinds 12 and above (and any other) by number, and the pilot's choice comes back as it was.
TEST_F(SettingsFile, StartKindsAreKeptAsASceneryCarriesThem) {
    struct Key {
        const char* section;
        const char* key;
        int (*read)();
    } keys[] = {
        {"Simulationsparameter", "HELISTART_PANO", [] { return Switches.HELISTART_PANO; }},
        {"Simulationsparameter", "FLUGZEUGSTART_PANO", [] { return Switches.FLUGZEUGSTART_PANO; }},
        {"Allgemein", "Schwebeflugtraining_Start", [] { return Schwebeflugtraining_Start; }},
        {"Allgemein", "Torquetraining_Start", [] { return Torquetraining_Start; }},
    };
    for (const Key& k : keys)
        for (int kind : {0, 7, 11, 12, 49, 100, 2147483647, -1}) {
            ResetAppState();
            ReadSimParaIni();
            Write(std::string("[") + k.section + "]\r\n" + k.key + "=" + std::to_string(kind) + "\r\n");
            LoadSettings(profile_, true);
            EXPECT_EQ(kind, k.read()) << k.key << "=" << kind;
        }
}

// Channel numbers are not cut to a byte before the check (263 is no channel 7, 257 no reverse), and a
// calibration range no transmitter gives (1e-30 turns a 100 µs stick move into 1e32) is refused.
TEST_F(SettingsFile, ChannelsAndCalibrationsOnlyAsATransmitterHasThem) {
    for (int f = 0; f < 8; ++f)
        FunktionTable[f].channel = static_cast<std::uint8_t>(f), FunktionTable[f].reverse = 0;
    for (int c = 0; c < 5; ++c)
        KanalKalibrierung.centre[c] = 1500, KanalKalibrierung.range[c] = 440, KanalKalibrierung.flags[c] = 1;
    Write("[Kanalzuordnung]\r\n"
          "Funktion_00=263,0\r\n"
          "Funktion_01=3,257\r\n"
          "Funktion_02=-1,0\r\n" // no channel, as the save writes it
          "Funktion_03=-2,0\r\n"
          "Funktion_04=6,-1\r\n"
          "Funktion_05=7,1\r\n"
          "[Kalibrierung]\r\n"
          "Kanal_0=1500.000000,0.000000000000000000000000000001,1\r\n"
          "Kanal_1=1500.000000,1e30,1\r\n"
          "Kanal_2=1e30,440.000000,1\r\n"
          "Kanal_3=1500.000000,440.000000,257\r\n"
          "Kanal_4=1490.000000,-420.000000,5\r\n");
    LoadSettings(profile_, true);
    const int channels[] = {0, 1, NO_CHANNEL, 3, 4, 7}, reverses[] = {0, 0, 0, 0, 0, 1};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(channels[f], FunktionTable[f].channel) << "Funktion_0" << f;
        EXPECT_EQ(reverses[f], FunktionTable[f].reverse) << "Funktion_0" << f;
    }
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(1500, KanalKalibrierung.centre[c]) << "Kanal_" << c;
        EXPECT_FLOAT_EQ(440, KanalKalibrierung.range[c]) << "Kanal_" << c;
        EXPECT_EQ(1, KanalKalibrierung.flags[c]) << "Kanal_" << c;
    }
    EXPECT_FLOAT_EQ(-420, KanalKalibrierung.range[4]);
    EXPECT_EQ(5, KanalKalibrierung.flags[4]);
}

// A settings or simulation file that is there but cannot be read (larger than any the program writes, or
// a folder in its place) is no empty file: no setting takes a default from it, and no save writes over it.
TEST_F(SettingsFile, ARefusedFileChangesNoSettingAndIsNotWrittenOver) {
    // A real settings file that grew past the ceiling by its comments.
    std::string big = "[Kalibrierung]\r\nKalibriert=0\r\n[Szenerie]\r\nPano=\r\n";
    while (big.size() <= platform::kMaxSettingsFileBytes)
        big += "; " + std::string(100, 'x') + "\r\n";
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "too large");
        std::filesystem::remove_all(dir_.Path() / "TALVER.INI");
        if (folder)
            std::filesystem::create_directory(dir_.Path() / "TALVER.INI");
        else
            Write(big);
        ResetAppState();
        ResetSceneryValues();
        ReadSimParaIni();
        KalibriertFlag = 1;
        Pano = "Umwelt\\Wlp\\Feld.wlp";
        Switches.HELISTART_PANO = 6;
        SimParamTable[SimSlot::V_WIND].value = 3.25f;
        EXPECT_EQ(folder ? platform::ReadStatus::CannotRead : platform::ReadStatus::TooLarge,
                  LoadSettings(profile_, true));
        EXPECT_EQ(1, KalibriertFlag);
        EXPECT_EQ("Umwelt\\Wlp\\Feld.wlp", Pano);
        EXPECT_EQ(6, Switches.HELISTART_PANO);
        EXPECT_FLOAT_EQ(3.25f, SimParamTable[SimSlot::V_WIND].value);
        EXPECT_FALSE(SaveSettings(profile_, SettingsSaveContext{}));
        EXPECT_TRUE(folder ? std::filesystem::is_directory(dir_.Path() / "TALVER.INI") : Read() == big)
            << "the file was written over";
    }
}

// Whoever saves the settings while a training flies from its own start place, the file keeps the pilot's
// own place of the trained model type (the one the training's command found); the other type's, and any
// place outside a training, is the one in force. The context is filled as every save of the program
// fills it (CSimApp::SaveAllSettings); the settings journey saves through the program itself.
TEST_F(SettingsFile, TheSettingsKeepThePilotsStartPlaceWhileATrainingFliesFromItsOwn) {
    struct Case {
        const char* what;
        int hoverPhase, torquePhase; // -1: that training is not on
        const char *heli, *heliExt, *plane, *planeExt;
    } cases[] = {
        {"hover training", 3, -1, "6", "27", "2", "9"},
        {"torque trainer", -1, 1, "8", "0", "6", "27"},
        {"no training", -1, -1, "8", "0", "2", "9"},
    };
    for (const Case& c : cases) {
        TrainingHolds training;
        if (c.hoverPhase >= 0) training.SetHoverPhase(c.hoverPhase);
        if (c.torquePhase >= 0) training.SetTorquePhase(c.torquePhase);
        Switches.HELISTART_PANO = 8, Switches.HELISTART_PANO_EXT = 0; // the hover training's place
        Switches.FLUGZEUGSTART_PANO = 2, Switches.FLUGZEUGSTART_PANO_EXT = 9;
        SettingsSaveContext ctx;
        KeepPilotsStartPlace(ctx, training, StartPlaceSetting{6, 27});
        ASSERT_TRUE(SaveSettings(profile_, ctx)) << c.what;
        const std::string text = Read();
        EXPECT_NE(std::string::npos, text.find(std::string("\r\nHELISTART_PANO=") + c.heli + "\r\n"))
            << c.what;
        EXPECT_NE(std::string::npos, text.find(std::string("HELISTART_PANO_EXT=") + c.heliExt + "\r\n"))
            << c.what;
        EXPECT_NE(std::string::npos, text.find(std::string("FLUGZEUGSTART_PANO=") + c.plane + "\r\n"))
            << c.what;
        EXPECT_NE(std::string::npos, text.find(std::string("FLUGZEUGSTART_PANO_EXT=") + c.planeExt + "\r\n"))
            << c.what;
        EXPECT_EQ(8, Switches.HELISTART_PANO) << "the training's flight keeps its place: " << c.what;
    }
}

TEST(ParamHeader, OnlyHeadersWithinTheTable) {
    int h[5] = {};
    EXPECT_TRUE(ParseParamHeader("0,10,11,66,76", h));
    EXPECT_EQ(76, h[4]);
    EXPECT_TRUE(ParseParamHeader("1,10,11,87,97", h));
    for (const char* bad : {"2,10,11,66,76", "0,10,11,66,300", "0,-1,11,66,76", "0,10,11,90,76",
                            "0,80,11,66,76", "0,10,11", "abc", ""})
        EXPECT_FALSE(ParseParamHeader(bad, h)) << bad;
}

TEST_F(SettingsFile, WindowPlacementTable) {
    struct Case {
        const char* value; // nullptr: no key
        int screenW, screenH;
        int show, left, top, right, bottom;
    } cases[] = {
        {nullptr, 1024, 768, 1, 10, 10, 790, 590},
        {nullptr, 800, 600, 1, 10, 10, 640, 480},
        {"44,0,2, -1,-1, -1,-1, 50,60,400,300", 1024, 768, 1, 50, 60, 400, 300}, // minimised restores normal
        {"44,0,3, -1,-1, -1,-1, -20,-5,400,300", 1024, 768, 3, 0, 0, 400, 300},  // negative left, top
        {"44,0,1, -1,-1, -1,-1, 100,100,1900,1200", 1024, 768, 1, 100, 100, 1024, 768}, // cut to the screen
        {"44,0,1, -1,-1, -1,-1, 400,300,100,100", 1024, 768, 1, 10, 10, 790, 590},      // inverted
        {"44,0,1, -1,-1, -1,-1, 3000,2000,3500,2500", 1024, 768, 1, 10, 10, 790, 590},  // off every screen
        {"44,0,1, 1,2", 1024, 768, 1, 10, 10, 790, 590},                                // too few numbers
        {"dummy", 1024, 768, 1, 10, 10, 790, 590},
    };
    for (const Case& c : cases) {
        Write(c.value ? std::string("[Allgemein]\r\nHauptfenster=") + c.value + "\r\n" : std::string());
        platform::WindowPlacement p = LoadWindowPlacement(profile_, c.screenW, c.screenH);
        const std::string what = c.value ? c.value : "(none)";
        EXPECT_EQ(c.show, p.showCmd) << what;
        EXPECT_EQ(c.left, p.left) << what;
        EXPECT_EQ(c.top, p.top) << what;
        EXPECT_EQ(c.right, p.right) << what;
        EXPECT_EQ(c.bottom, p.bottom) << what;
    }
}

} // namespace

namespace {

// Every value the settings keep at its longest text: names at their limits (some of them in the file's
// character set beyond ASCII), numbers at their longest, both model types' keys, every channel.
void HoldTheLongest(SettingsSaveContext& ctx) {
    auto text = [](const std::string& head, std::size_t bytes) {
        return head + std::string(bytes - head.size(), 'x');
    };
    Parameterfile = text("HELI\\\xC3\x84\xC3\x96\xC3\x9C", kParameterfileChars); // ÄÖÜ
    D3D8Adapter = text("Adapter ", 511);
    D3D8Device = text("Device ", 511);
    Himmel = text("Himmel", kHimmelChars);
    Rastertyp = text("Raster", kRastertypChars);
    Pano = text("UMWELT\\Wlp\\", kPanoChars);
    ctx.language = text("sprache", 255);
    ctx.placementKnown = true;
    for (int* v : {&ctx.placement.showCmd, &ctx.placement.flags, &ctx.placement.minX, &ctx.placement.minY,
                   &ctx.placement.maxX, &ctx.placement.maxY, &ctx.placement.left, &ctx.placement.top,
                   &ctx.placement.right, &ctx.placement.bottom})
        *v = INT_MIN;
    for (int* v : {&Geaendert,
                   &Schwebeflugtraining,
                   &Schwebeflugtraining_Ruecken,
                   &Schwebeflugtraining_Start,
                   &Schwebeflugtraining_Start_Ext,
                   &Torquetraining,
                   &Torquetraining_Start,
                   &Torquetraining_Start_Ext,
                   &SimFullScreen,
                   &VSync,
                   &FullScreenModeIndex,
                   &AutostartEnabled,
                   &Platzrundenanzeige,
                   &Bodentexturen,
                   &Windsack,
                   &Wolkenbild,
                   &Dunst,
                   &Seitenraster,
                   &Rasterweite,
                   &Panoaufloesung,
                   &KalibriertFlag,
                   &Switches.SIM_SOUND,
                   &Switches.DATENANZEIGE,
                   &Switches.KOLLISIONSERKENNUNG,
                   &Switches.HINTERHERFLUG,
                   &Switches.HELISTART,
                   &Switches.FLUGZEUGSTART,
                   &Switches.HELISTART_PANO,
                   &Switches.FLUGZEUGSTART_PANO,
                   &Switches.HELISTART_PANO_EXT,
                   &Switches.FLUGZEUGSTART_PANO_EXT})
        *v = INT_MIN;
    InterfaceType = INT_MIN;
    InterfacePort = -1;
    for (int f = 0; f < FUNKTION_COUNT; ++f)
        FunktionTable[f].channel = FunktionTable[f].reverse = 0x80;
    for (int c = 0; c < 8; ++c) {
        KanalKalibrierung.centre[c] = KanalKalibrierung.range[c] = -FLT_MAX;
        KanalKalibrierung.flags[c] = 0x80;
    }
    for (int s = 1; s < SIM_PARAM_SLOTS; ++s)
        SimParamTable[s].value = -FLT_MAX, SimParamTable[s].intValue = INT_MIN;
    for (int s = 1; s < PHYSIK_PARAM_SLOTS; ++s)
        PhysikParamTable[s].value = PhysikParamTable[s].base = -kParamValueLimit,
        PhysikParamTable[s].intValue = INT_MIN;
    for (int slot : {int{HelSlot::MOD_NAME}, int{HelSlot::HELI_SND_NAME}, 98, 99})
        SetSlotName(PhysikParamTable[slot], text("\xC3\xA4", kNameChars)); // ä, then x up to 255 bytes
}

} // namespace

// The settings format (TALVER.INI and a .SIM copy of it) at its limits, in stages that build on each
// other: the file the largest values write is the one the later stages change.
class SettingsFormat : public SettingsFile {
  protected:
    void SetUp() override {
        SettingsFile::SetUp();
        if (HasFatalFailure()) return;
        ctx.placementKnown = true;
        ctx.placement.left = 20, ctx.placement.top = 30, ctx.placement.right = 700,
        ctx.placement.bottom = 500;
        ctx.language = std::string(255, 'l');
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            out.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 2;
        }
        return out;
    }
    // The largest a pilot can have.
    void HoldLegal(int type) {
        ResetAppState();
        ResetSceneryValues();
        ASSERT_TRUE(ReadSimParaIni().ok);
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, type).ok);
        auto text = [](const std::string& head, std::size_t bytes) {
            return head + std::string(bytes - head.size(), 'y');
        };
        Parameterfile = text("HELI\\\xC3\x84\xC3\x96\xC3\x9C", kParameterfileChars);
        D3D8Adapter = text("Adapter \xC3\xA9", 511);
        D3D8Device = text("Device ", 511);
        Himmel = text("Himmel", kHimmelChars);
        Rastertyp = text("Raster", kRastertypChars);
        Pano = text("UMWELT\\Wlp\\", kPanoChars);
        Rasterweite = 100;
        KalibriertFlag = 1;
        FullScreenModeIndex = 149;
        Torquetraining = 4;
        InterfaceType = 2;
        InterfacePort = 0xFFFF;
        for (int f = 0; f < FUNKTION_COUNT; ++f)
            FunktionTable[f].channel = static_cast<std::uint8_t>(f % 8), FunktionTable[f].reverse = 1;
        for (int c = 0; c < 8; ++c) {
            KanalKalibrierung.centre[c] = 1500.125f + c;
            KanalKalibrierung.range[c] = 440.5f;
            KanalKalibrierung.flags[c] = KAL_CALIBRATED;
        }
        const int name = type == 0 ? int{HelSlot::MOD_NAME} : 98;
        SetSlotName(PhysikParamTable[name], text("\xC3\xA4", kNameChars));
        SetSlotName(PhysikParamTable[name + 1], text("\xC3\xB6", kNameChars));
        PhysikParamTable[11].value = -kParamValueLimit;
        PhysikParamTable[11].base = kParamValueLimit;
    }
    void ResetAndLoad(const platform::Profile& from) {
        ResetAppState();
        ResetSceneryValues();
        InitFunktionTable();
        KanalKalibrierung = KalibData{};
        ReadSimParaIni();
        ASSERT_EQ(platform::ReadStatus::Ok, LoadSettings(from, true));
        // The readers beside LoadSettings: the device choice, the language, the window, the sheets.
        D3D8Adapter = from.GetString("Allgemein", "D3D8Adapter", "");
        D3D8Device = from.GetString("Allgemein", "D3D8Device", "");
        ctx.language = from.GetString("Allgemein", "Sprache", "");
        ctx.placement = LoadWindowPlacement(from, 4096, 4096);
    }
    void EveryTextAtItsLongestFitsTheTable();
    void TheLargestComesBackFromEveryReader();
    void AFileAtTheReadersLimitIsWrittenBackAndOneByteMoreRefused();
    void OneBadValueKeepsTheRest();

    SettingsSaveContext ctx;
    std::string written[2];
};

// Every text at its longest, both model types' keys, the sheets' pages: the file comes within the ceiling
// and names only keys of the table of what a save may write.
void SettingsFormat::EveryTextAtItsLongestFitsTheTable() {
    const platform::ProfileKeys& keys = SettingsFileKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(keys[i].section == keys[j].section && keys[i].key == keys[j].key) << keys[i].key;
    SettingsSaveContext longestCtx;
    HoldTheLongest(longestCtx);
    for (int type : {0, 1}) {
        PhysikParamTable[0].info = ParamInfo{type, 10, 11, 66, type == 0 ? 76 : 97};
        ASSERT_TRUE(SaveSettings(profile_, longestCtx)) << type;
    }
    for (const char* page : {"Simulation", "Heli", "Flugzeug"})
        ASSERT_TRUE(profile_.WriteInt("Register", page, INT_MIN));
    const std::string longest = Read();
    EXPECT_LE(longest.size(), platform::kMaxSettingsFileBytes);
    // The table names every key written, at least as long as written: the room it keeps is enough.
    std::string section;
    for (const std::string& line : Lines(longest)) {
        if (line.front() == '[') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const std::string key = line.substr(0, line.find('='));
        const auto k = std::find_if(keys.begin(), keys.end(), [&](const platform::ProfileKey& k) {
            return k.section == section && k.key == key;
        });
        ASSERT_NE(k, keys.end()) << section << " " << key << ": written, but not in the table";
        EXPECT_LE(line.size(), key.size() + 1 + k->maxValueBytes) << line.substr(0, 80);
    }
    std::filesystem::remove(dir_.Path() / "TALVER.INI");
}

// The largest a pilot can have, read back by every reader, from TALVER.INI and from a .SIM.
void SettingsFormat::TheLargestComesBackFromEveryReader() {
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        std::filesystem::remove(dir_.Path() / "TALVER.INI");
        HoldLegal(type);
        ASSERT_TRUE(SaveSettings(profile_, ctx));
        written[type] = Read();
        for (const bool sim : {false, true}) {
            SCOPED_TRACE(sim ? ".SIM" : "TALVER.INI");
            std::filesystem::copy_file(dir_.Path() / "TALVER.INI", dir_.Path() / "Abend.SIM",
                                       std::filesystem::copy_options::overwrite_existing);
            ResetAndLoad(sim ? SettingsProfile(".\\Abend.SIM") : profile_);
            EXPECT_EQ(Parameterfile.size(), kParameterfileChars);
            std::filesystem::remove(dir_.Path() / "TALVER.INI");
            ASSERT_TRUE(SaveSettings(profile_, ctx));
            EXPECT_EQ(Read(), written[type]) << "every value came back as it was written";
        }
    }
}

void SettingsFormat::AFileAtTheReadersLimitIsWrittenBackAndOneByteMoreRefused() {
    // A helicopter's file at the limit its readers allow: an aeroplane saved into it (all its keys new)
    // is written and read again. One byte more is refused, and nothing is written.
    for (const std::uint64_t over : {0u, 1u}) {
        SCOPED_TRACE(over ? "one byte over" : "at the limit");
        std::string text = written[0];
        Write(text);
        const std::uint64_t limit = SettingsProfile(".\\TALVER.INI").SizeLimit();
        ASSERT_LT(limit, platform::kMaxSettingsFileBytes - 4096) << "room for both model types' keys";
        while (text.size() + 128 < limit + over)
            text += "; " + std::string(60, 'c') + "\r\n";
        text += "; " + std::string(limit + over - text.size() - 4, 'c') + "\r\n";
        Write(text);
        HoldLegal(1);
        platform::Profile file = SettingsProfile(".\\TALVER.INI");
        if (over) {
            EXPECT_EQ(platform::ReadStatus::TooLarge, LoadSettings(file, true));
            EXPECT_FALSE(SaveSettings(file, ctx));
            EXPECT_EQ(Read(), text) << "a refused file is left as it is";
            continue;
        }
        ASSERT_EQ(platform::ReadStatus::Ok, file.Status());
        EXPECT_TRUE(SaveSettings(file, ctx)) << "what was read is written back";
        EXPECT_LE(Read().size(), platform::kMaxSettingsFileBytes);
        ResetAndLoad(SettingsProfile(".\\TALVER.INI"));
        EXPECT_EQ(PhysikParamTable[0].info.modelType, 1);
    }
}

void SettingsFormat::OneBadValueKeepsTheRest() {
    // One value that cannot be used: the rest of the file is in use, so saving it again gives every
    // other line as it was.
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    } bad[] = {
        {"Allgemein", "Parameterfile",
         "HELI\\much-too-long-..............................................................................."
         "..................................................................................................."
         "..................................................................................................."
         "..................................................................................................."
         "..................................................................................................."
         "................................................................................................."
         "."},
        {"Allgemein", "Bildmodus", "999"},
        {"Allgemein", "IO-Adr", "1FFFFF"},
        {"Szenerie", "Himmel", "..\\..\\etc"},
        {"Szenerie", "Rasterweite", "5"},
        {"Szenerie", "Pano", "\\etc\\x.wlp"},
        {"Kanalzuordnung", "Funktion_04", "9,0"},
        {"Kalibrierung", "Kanal_2", "abc"},
        {"Kalibrierung", "Kanal_3", "1500,0,1"},
        {"Simulationsparameter", "V_WIND", "nan"},
        {"Simulationsparameter", "HELISTART_PANO_EXT", "99"},
        {"Physikparameter", "MASSE", "1e39,1e39"},
        {"Physikparameter", "KREISELTYP", "abc"},
        {"Physikparameter", "HELI_SND_NAME", ""},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(std::string(b.section) + " " + b.key);
        std::string text = written[0];
        const std::string head = std::string(b.key) + "=";
        const std::size_t at = text.find("\r\n" + head);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = text.find("\r\n", at + 2);
        text.replace(at + 2, end - at - 2, head + b.value);
        Write(text);
        ResetAndLoad(profile_);
        std::filesystem::remove(dir_.Path() / "TALVER.INI");
        ASSERT_TRUE(SaveSettings(profile_, ctx));
        const std::vector<std::string> before = Lines(written[0]), after = Lines(Read());
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i].rfind(head, 0) != 0) {
                EXPECT_EQ(before[i], after[i]);
            }
    }
}

// One test of the settings format (TALVER.INI and a .SIM copy of it): the largest file the save writes
// from what the program may hold comes within the ceiling, names only keys of the table of what a save may
// write, and is read back whole by every reader; a file at the limit the readers allow is written back and
// read again, one byte more is refused before anything changes; and a file with one value that cannot be
// used keeps every other value in use.
TEST_F(SettingsFormat, TheFormatHoldsWhatTheProgramHoldsAndOneBadValueKeepsTheRest) {
    EveryTextAtItsLongestFitsTheTable();
    if (HasFatalFailure()) return;
    TheLargestComesBackFromEveryReader();
    if (HasFatalFailure()) return;
    AFileAtTheReadersLimitIsWrittenBackAndOneByteMoreRefused();
    if (HasFatalFailure()) return;
    OneBadValueKeepsTheRest();
}
