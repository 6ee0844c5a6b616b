// The channel calibration (.kal) reader on a file of arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "transmitter/Kalibrierung.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    fuzzsupport::WriteInput("F.KAL", data, size);
    SetDefaultCalibration();
    ReadKalFile("F.KAL");
    return 0;
}
