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

#include <filesystem>
#include <fstream>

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
    platform::Profile profile_{".\\TALVER.INI"};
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
        {"Simulationsparameter", "HELISTART_PANO_EXT", "-2147483648", [] { return Switches.HELISTART_PANO_EXT; }, 27},
        {"Simulationsparameter", "FLUGZEUGSTART_PANO_EXT", "37", [] { return Switches.FLUGZEUGSTART_PANO_EXT; }, 27},
        {"Simulationsparameter", "KOLLISIONSERKENNUNG", "7", [] { return Switches.KOLLISIONSERKENNUNG; }, 1},
        {"Simulationsparameter", "HINTERHERFLUG", "-1", [] { return Switches.HINTERHERFLUG; }, 0},
        {"Simulationsparameter", "SIM_SMOKE", "2", [] { return SimParamTable[SimSlot::SIM_SMOKE].intValue; }, 1},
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
    for (const char* outside : {"..\\..\\..\\etc\\passwd", "\\tmp\\x", "C:\\x", "/tmp/x", "RASTER\\..\\..\\x"}) {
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
        EXPECT_NE(std::string::npos, text.find(std::string("\r\nHELISTART_PANO=") + c.heli + "\r\n")) << c.what;
        EXPECT_NE(std::string::npos, text.find(std::string("HELISTART_PANO_EXT=") + c.heliExt + "\r\n")) << c.what;
        EXPECT_NE(std::string::npos, text.find(std::string("FLUGZEUGSTART_PANO=") + c.plane + "\r\n")) << c.what;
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
