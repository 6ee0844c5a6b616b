// The simulator's settings file (TALVER.INI, or a .SIM opened with "Simulation öffnen") on arbitrary
// text: every value read as the program reads it, then what the values reach: the panorama start-place
// search and the start lists the dialogs build, the 3D world's parameter read and the files it names,
// the flight's parameter read and the channel values the flight takes from the calibration. A value that
// gets past its bound traps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "FuzzSupport.h"
#include "flight/ParamTable.h"
#include "flight/Sim.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "scenery/Pano.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldBuilder.h"
#include "simulator/AppState.h"
#include "simulator/Settings.h"
#include "simulator/StartLists.h"
#include "transmitter/Funktion.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// A panorama with runway places in three headings, a helipad and a training view.
const CDXPano& Panorama() {
    static CDXPano* pano = [] {
        auto* p = new CDXPano;
        for (auto [kind, heading10] : {std::pair{0, 0}, {0, 18}, {1, 36}, {2, 27}, {3, 5}, {8, 0}}) {
            StartPosition s;
            s.kind = kind;
            s.heading10 = heading10;
            s.heading = 10.0f * static_cast<float>(heading10);
            p->file.starts.push_back(s);
        }
        return p;
    }();
    return *pano;
}

bool WithinLimits(int slot, float v) {
    const ParamSlot& s = SimParamTable[slot];
    return std::isfinite(v) && (!(s.min < s.max) || (v >= s.min && v <= s.max));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    static const bool copied = [] {
        std::error_code ec;
        std::filesystem::copy_file(std::filesystem::path(TALVER_SHIPPED_DATA) / "SIMPARA.INI", "SIMPARA.INI",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        return !ec;
    }();
    Check(copied);
    fuzzsupport::WriteInput("TALVER.INI", data, size);
    ResetAppState();
    ResetSceneryValues();
    InitFunktionTable();
    ReadSimParaIni();
    InterfaceType = INTERFACE_USB;
    ChannelCount = 8;
    SetDefaultCalibration();
    const platform::Profile profile(".\\TALVER.INI");
    LoadSettings(profile, true);

    // The main window on screens of three sizes.
    for (auto [sw, sh] : {std::pair{1024, 768}, {640, 480}, {1, 1}}) {
        const platform::WindowPlacement p = LoadWindowPlacement(profile, sw, sh);
        Check(p.left >= 0 && p.top >= 0 && p.right <= sw && p.bottom <= sh);
    }

    // The start places: the switches and both trainings' kinds and headings.
    const CDXPano& pano = Panorama();
    const std::vector<std::string> names = PanoStartNames(pano);
    for (auto [kind, ext] : {std::pair{Switches.HELISTART_PANO, Switches.HELISTART_PANO_EXT},
                             {Switches.FLUGZEUGSTART_PANO, Switches.FLUGZEUGSTART_PANO_EXT},
                             {Schwebeflugtraining_Start, Schwebeflugtraining_Start_Ext},
                             {Torquetraining_Start, Torquetraining_Start_Ext}}) {
        Check(ext >= 0 && ext <= 36);
        int k = kind, e = ext;
        const int index = pano.FindStartPosition(k, e);
        Check(index >= 0 && index < static_cast<int>(pano.file.starts.size()));
        pano.GetStartPositionName(index);
        k = kind, e = ext;
        PanoStartName(pano, names, k, e);
    }
    Check(Schwebeflugtraining >= 0 && Schwebeflugtraining <= 7 && Torquetraining >= 0 && Torquetraining <= 4);

    // The 3D world: its parameters within the flight's limits, its files within the working folder.
    const WorldParams w = WorldParamsFromTable();
    Check(WithinLimits(SimSlot::GRASHOEHE, w.grassHeight) && WithinLimits(SimSlot::VEGETATIONSDICHTE, w.vegetation) &&
          WithinLimits(SimSlot::GELAENDEERHEBUNGEN, w.hills) && WithinLimits(SimSlot::GELAENDEPARAMETER1, w.terrain1) &&
          WithinLimits(SimSlot::GELAENDEPARAMETER2, w.terrain2) && WithinLimits(SimSlot::V_WIND, w.windSpeed) &&
          WithinLimits(SimSlot::WINDRICHTUNG, w.windDirection));
    Check(!platform::LeavesFolder(SkyFilePath(Himmel)) && !platform::LeavesFolder(Rastertyp));
    Check(Rasterweite >= 10 && Rasterweite <= 100 && Platzrundenanzeige >= 0 && Platzrundenanzeige <= 3);
    SimParams sp;
    sp.ReadTable(SimParamTable);

    // The channels as the flight reads them, over the whole span of a USB box's numbers and beyond.
    for (int f = 0; f < FUNKTION_COUNT; ++f)
        Check((FunktionTable[f].channel <= 7 || FunktionTable[f].channel == NO_CHANNEL) &&
              FunktionTable[f].reverse <= 1);
    InterfaceType = INTERFACE_USB;
    UsbChannels.transmitterOn = 1;
    for (int raw : {0, 988, 1500, 2011, 65535, -2147483647 - 1}) {
        for (int c = 0; c < 8; ++c) {
            UsbChannels.raw[c] = raw;
            const float v = GetChannelValue(c);
            Check(std::isfinite(v) && std::fabs(v) <= 1.8f);
        }
    }
    UsbChannels.transmitterOn = 0;
    return 0;
}
