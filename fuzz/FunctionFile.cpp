// The channel-assignment file (.FNC) with the calibration beside it (.kal), on arbitrary bytes for both.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "simulator/FncFile.h"
#include "transmitter/Kalibrierung.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    // The first 48 bytes (when there are that many) are the assignment, the rest the calibration.
    const std::size_t fnc = size < kFncFileSize ? size : kFncFileSize;
    fuzzsupport::WriteInput("F.FNC", data, fnc);
    fuzzsupport::WriteInput("F.kal", data + fnc, size - fnc);
    SetDefaultCalibration();
    ReadFncFile("F.FNC");
    FncRecord records[FUNKTION_COUNT];
    ParseFncBytes({reinterpret_cast<const char*>(data), size}, records);
    return 0;
}
