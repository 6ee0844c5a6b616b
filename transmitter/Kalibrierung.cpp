/*
 * Keeps each channel's centre, range and flags in KanalKalibrierung and converts normalised
 * GetChannelValue readings back to raw units as v * range + centre. Values start from interface
 * defaults or a .kal file. SampleChannelCentre and CalibrateCentre measure neutral, and
 * DetectStickMove scales a channel's range from a held deflection. DetectStickMove arms only after
 * every stick returns near neutral, so a move is reported once. One snapshot in backup lets a
 * session be undone.
 */
#include "transmitter/Kalibrierung.h"

#include "platform/base/BinaryIO.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "transmitter/Transmitter.h"

#include <algorithm>
#include <cmath>

KalibData KanalKalibrierung;
int KalibriertFlag = 0;

namespace {

// A single snapshot: each BackupCalibration overwrites it.
struct Backup {
    float centre[8] = {};
    float range[8] = {};
    std::uint8_t flags[8] = {};
} backup;

// Clamped so loops never leave the eight-slot arrays, even if ChannelCount is out of range.
int Channels() {
    return std::clamp(ChannelCount, 0, 8);
}

// Port layout: 6 centres, 6 unused floats, 6 ranges (4 bytes each) and 6 flag bytes, 24+24+24+6 =
// 78; the USB form adds 2 centres, 2 ranges and 2 flags, 8+8+2 = 96.
constexpr std::size_t KAL_PORT_SIZE = 78;
constexpr std::size_t KAL_USB_SIZE = 96;

} // namespace

bool ChannelRangeUsable(float range) {
    // The USB box reads 988 to 2011 µs, the port interfaces up to 16-bit counts; a full stick travel of
    // less than 10 units is noise.
    const float r = std::fabs(range);
    // Example: -440 passes through fabs and 5 fails; NaN fails both comparisons.
    return r >= 10.0f && r <= 100000.0f;
}

bool ChannelCalibrationUsable(float centre, float range) {
    return ChannelRangeUsable(range) && std::fabs(centre) <= 100000.0f;
}

void SetDefaultCalibration() {
    const bool usb = InterfaceType == INTERFACE_USB;
    // Channels past Channels() keep their values.
    for (int c = 0; c < Channels(); ++c) {
        KanalKalibrierung.centre[c] = usb ? USB_DEFAULT_CENTRE : PORT_DEFAULT_CENTRE;
        KanalKalibrierung.range[c] = usb ? USB_DEFAULT_RANGE : PORT_DEFAULT_RANGE;
        KanalKalibrierung.flags[c] = KAL_CALIBRATED;
    }
}

bool SampleChannelCentre(int channel, float& mean, float& spread) {
    mean = 0.0f;
    spread = 0.0f;
    if (channel < 0 || channel > 7) return false;
    KalibData& k = KanalKalibrierung;
    bool ok = false;
    // A channel without usable calibration is not sampled; ok stays false and its flags are
    // cleared to 0.
    if (ChannelCalibrationUsable(k.centre[channel], k.range[channel])) {
        double sum = 0.0;
        float lo = 10.0f, hi = -10.0f;
        for (int round = 1; round <= 300 && InterfaceError == 0; ++round) {
            InterfaceWait(0.01f);
            const float v = GetChannelValue(channel);
            // The reading goes back to raw units, so mean is the running raw average.
            sum += static_cast<double>(v) * k.range[channel] + k.centre[channel];
            mean = static_cast<float>(sum / round);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            spread = hi - lo;
            // Only after 81 reads: a spread over 0.4 means the stick moved and sampling fails; any
            // spread above 0.0001 accepts; a frozen reading keeps sampling until round 300 and
            // then fails.
            if (round >= 81) {
                if (spread > 0.4f) break;
                if (spread > 0.0001f) {
                    ok = true;
                    break;
                }
            }
        }
    }
    if (InterfaceError != 0) ok = false;
    // Success leaves only KAL_CALIBRATED; switch bits are dropped and CalibrateCentre may set them
    // again.
    k.flags[channel] = ok ? KAL_CALIBRATED : 0;
    return ok;
}

float CalibrateCentre(int channel, float& spread) {
    float mean = 0.0f;
    if (!SampleChannelCentre(channel, mean, spread)) return -101.0f;
    // USB raw units are microseconds, so 1500 gives 1.5 ms; port counts scale by 1000 / 4200000,
    // so 6300 gives 1.5 ms.
    const float ms = InterfaceType == INTERFACE_USB ? mean * 0.001f : mean * 1000.0f / 4200000.0f;
    KalibData& k = KanalKalibrierung;
    // Channels 0..3 always take the new centre; on 4..7 a pulse under 1.25 or over 1.75 ms marks a
    // switch at an end and keeps the old centre.
    if (channel < 4) {
        k.centre[channel] = mean;
    } else if (ms < 1.25f) {
        k.flags[channel] |= KAL_SWITCH_LOW;
    } else if (ms > 1.75f) {
        k.flags[channel] |= KAL_SWITCH_HIGH;
    } else {
        k.centre[channel] = mean;
    }
    return ms;
}

int DetectStickMove(int& channel, bool& reversed) {
    KalibData& k = KanalKalibrierung;
    int candidate = -1;
    float amplitude = 0.0f;
    // Scanning downward with a strict > means a tie keeps the higher channel.
    for (int c = Channels() - 1; c >= 0; --c) {
        const float v = GetChannelValue(c);
        const int f = k.flags[c];
        // Flags 1 qualify either way, 3 only for a positive and 5 only for a negative deflection;
        // other values never qualify.
        const bool qualifies = f == 1 || (f == 3 && v > 0.1f) || (f == 5 && v < -0.1f);
        if (qualifies && std::fabs(v) > amplitude) {
            amplitude = std::fabs(v);
            candidate = c;
        }
    }
    // Arming needs the largest qualifying deflection below 0.4, so a stick still held from the
    // last detection is not reported again.
    if (!k.stickDetectionArmed) {
        if (amplitude < 0.4f) {
            k.stickDetectionArmed = 1;
            return STICK_ARMED;
        }
        return STICK_NOTHING;
    }
    if (amplitude < 0.6f || candidate < 0) return STICK_NOTHING;

    double sum = 0.0;
    float lo = 10.0f, hi = -10.0f;
    // The stick must stay still: from the fourth read a spread over 0.08 aborts.
    for (int i = 1; i <= 150; ++i) {
        InterfaceWait(1.0f / 150.0f);
        const float v = GetChannelValue(candidate);
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        if (i >= 4 && hi - lo > 0.08f) return STICK_NOTHING;
    }
    if (hi - lo < 0.0001f) return STICK_NOTHING;
    const float mean = static_cast<float>(sum / 150.0);
    // Example: range 440 held at mean -0.9 becomes 396 with reversed true; disarming forces a
    // return to neutral before the next move.
    k.range[candidate] *= std::fabs(mean);
    channel = candidate;
    reversed = mean < 0.0f;
    k.stickDetectionArmed = 0;
    return STICK_DETECTED;
}

void ArmStickDetection() {
    KanalKalibrierung.stickDetectionArmed = 1;
}
void DisarmStickDetection() {
    KanalKalibrierung.stickDetectionArmed = 0;
}
bool IsStickDetectionArmed() {
    return KanalKalibrierung.stickDetectionArmed != 0;
}

void BackupCalibration() {
    for (int c = 0; c < Channels(); ++c) {
        backup.centre[c] = KanalKalibrierung.centre[c];
        backup.range[c] = KanalKalibrierung.range[c];
        backup.flags[c] = KanalKalibrierung.flags[c];
    }
}

void RestoreCalibration() {
    for (int c = 0; c < Channels(); ++c) {
        KanalKalibrierung.centre[c] = backup.centre[c];
        KanalKalibrierung.range[c] = backup.range[c];
        KanalKalibrierung.flags[c] = backup.flags[c];
    }
}

bool ReadKalFile(std::string_view windowsPath) {
    std::string bytes;
    if (platform::ReadFileBounded(windowsPath, bytes, platform::kMaxSmallBinaryFileBytes) != platform::ReadStatus::Ok ||
        bytes.size() < KAL_PORT_SIZE)
        return false;
    platform::BinaryReader r(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // Parsed into a copy so a failed read leaves the live calibration untouched.
    KalibData k = KanalKalibrierung;
    for (int c = 0; c < 6; ++c)
        k.centre[c] = r.F32();
    // Skips the six floats WriteKalFile fills with zeros.
    r.Skip(6 * 4);
    for (int c = 0; c < 6; ++c)
        k.range[c] = r.F32();
    for (int c = 0; c < 6; ++c)
        k.flags[c] = r.U8();
    // A file of 78 to 95 bytes is read as a port file.
    if (bytes.size() >= KAL_USB_SIZE) {
        for (int c = 6; c < 8; ++c)
            k.centre[c] = r.F32();
        for (int c = 6; c < 8; ++c)
            k.range[c] = r.F32();
        for (int c = 6; c < 8; ++c)
            k.flags[c] = r.U8();
    } else {
        // A port interface's file: channels 6 and 7 get the USB box's defaults.
        for (int c = 6; c < 8; ++c) {
            k.centre[c] = USB_DEFAULT_CENTRE;
            k.range[c] = USB_DEFAULT_RANGE;
            k.flags[c] = KAL_CALIBRATED;
        }
    }
    // Any reader error rejects the whole file.
    if (!r.Ok()) return false;
    // A channel whose numbers no transmitter gives keeps its calibration.
    for (int c = 0; c < 8; ++c)
        if (!ChannelCalibrationUsable(k.centre[c], k.range[c]) || k.flags[c] > 7) {
            k.centre[c] = KanalKalibrierung.centre[c];
            k.range[c] = KanalKalibrierung.range[c];
            k.flags[c] = KanalKalibrierung.flags[c];
        }
    KanalKalibrierung = k;
    KalibriertFlag = 1;
    return true;
}

bool WriteKalFile(std::string_view windowsPath, std::string* error) {
    const KalibData& k = KanalKalibrierung;
    platform::BinaryWriter w;
    for (int c = 0; c < 6; ++c)
        w.F32(k.centre[c]);
    // Zeros fill the slot ReadKalFile skips.
    for (int c = 0; c < 6; ++c)
        w.F32(0.0f);
    for (int c = 0; c < 6; ++c)
        w.F32(k.range[c]);
    for (int c = 0; c < 6; ++c)
        w.U8(k.flags[c]);
    // Only a USB interface writes channels 6 and 7, giving 96 bytes; a 78-byte port file reads
    // back with USB defaults there.
    if (InterfaceType == INTERFACE_USB) {
        for (int c = 6; c < 8; ++c)
            w.F32(k.centre[c]);
        for (int c = 6; c < 8; ++c)
            w.F32(k.range[c]);
        for (int c = 6; c < 8; ++c)
            w.U8(k.flags[c]);
    }
    return platform::WriteFileAtomic(windowsPath, std::span<const std::uint8_t>(w.Data()), error);
}
