#pragma once
// Channel calibration: centre and range of every channel in raw interface units, the neutral
// measurement, the stick-move detector of the channel assignment, and the .kal file.
#include <cstdint>
#include <string>
#include <string_view>

enum : std::uint8_t { KAL_CALIBRATED = 1, KAL_SWITCH_LOW = 2, KAL_SWITCH_HIGH = 4 };

struct KalibData {
    std::uint8_t flags[8] = {};
    float range[8] = {};
    float centre[8] = {};
    int stickDetectionArmed = 0; // all sticks were seen near neutral since the last detected move
};
extern KalibData KanalKalibrierung;

// Set when a calibration file is read (the settings key "Kalibriert").
extern int KalibriertFlag;

constexpr float USB_DEFAULT_CENTRE = 1500.0f, USB_DEFAULT_RANGE = 440.0f;
constexpr float PORT_DEFAULT_CENTRE = 6384.0f, PORT_DEFAULT_RANGE = 1890.0f;

// A range a real transmitter can give (raw units for a full deflection, either sign): anything else,
// 0, a tiny or a huge number, means the channel cannot be read.
bool ChannelRangeUsable(float range);
// The range as above and a finite centre within the interfaces' raw readings.
bool ChannelCalibrationUsable(float centre, float range);

void SetDefaultCalibration();
bool SampleChannelCentre(int channel, float& mean, float& spread);
// Neutral pulse in milliseconds, or -101.0 when sampling failed.
float CalibrateCentre(int channel, float& spread);

enum : int { STICK_NOTHING = 0, STICK_DETECTED = 203, STICK_ARMED = 205 };
int DetectStickMove(int& channel, bool& reversed);
void ArmStickDetection();
void DisarmStickDetection();
bool IsStickDetectionArmed();

void BackupCalibration();
void RestoreCalibration();

// false (nothing changed) when the file cannot be read or is shorter than 78 bytes.
bool ReadKalFile(std::string_view windowsPath);
// Written through a temporary file; false with `error` set when it could not be written.
bool WriteKalFile(std::string_view windowsPath, std::string* error = nullptr);
