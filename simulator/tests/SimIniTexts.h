#pragma once
// What the simulator's program tests write into TALVER.INI and feed the transmitter most often.
#include <vector>

namespace sim_ini {

inline const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
// The aeroplane's throttle (channel 4, 2 ms: idle) closed: it stands on the runway.
inline const std::vector<int> kThrottleClosed = {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500};

// The helicopter's four functions on channels 1 to 4, the transmitter calibrated.
inline constexpr const char* kHeli = "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
                                     "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n";
// The aeroplane with its four functions on channels 1 to 4.
inline constexpr const char* kPlane =
    "[Allgemein]\r\nParameterfile=FLUGZEUG\\TRAINER.PAR\r\n[Kanalzuordnung]\r\n"
    "Funktion_06=0,0\r\nFunktion_07=1,0\r\nFunktion_08=2,0\r\nFunktion_09=3,0\r\n"
    "[Kalibrierung]\r\nKalibriert=1\r\n[Physikparameter]\r\nINFO=1,6,11,87,97\r\n";
inline constexpr const char* kWorld = "[Szenerie]\r\nPano=\r\n";

} // namespace sim_ini
