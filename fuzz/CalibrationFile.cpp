// The channel calibration (.kal) reader on a file of arbitrary bytes, then the channel values the flight
// reads through it from a USB box over its whole span of numbers: a value beyond 1.8 deflections traps.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    fuzzsupport::WriteInput("F.KAL", data, size);
    InterfaceType = INTERFACE_USB;
    ChannelCount = 8;
    SetDefaultCalibration();
    ReadKalFile("F.KAL");
    UsbChannels.transmitterOn = 1;
    for (int raw : {0, 988, 1500, 2011, 65535}) {
        for (int c = 0; c < 8; ++c) {
            UsbChannels.raw[c] = raw;
            const float v = GetChannelValue(c);
            if (!std::isfinite(v) || std::fabs(v) > 1.8f) __builtin_trap();
        }
    }
    UsbChannels.transmitterOn = 0;
    return 0;
}
