#pragma once
// The channel-assignment file .FNC: twelve 4-byte records (0, 0, channel, reverse) in function
// order, no header. The calibration .kal of the same base name lies beside it.
#include "transmitter/Funktion.h"

#include <string>
#include <string_view>

constexpr std::size_t kFncFileSize = FUNKTION_COUNT * 4;

struct FncRecord {
    std::uint8_t channel = NO_CHANNEL;
    std::uint8_t reverse = 0;
};

// The 48 bytes of the file for a function table.
std::string FncBytes(const FunktionEntry* table);

// Checks and decodes the file's bytes. A file shorter than 48 bytes or a channel other than 0 to 7 or
// 255 is refused (false, `out` untouched); the reverse byte is taken as it stands (non-zero reverses).
bool ParseFncBytes(std::string_view bytes, FncRecord out[FUNKTION_COUNT]);

// The .FNC path with its last three characters replaced by "kal".
std::string KalPathFor(std::string_view fncPath);

// CalibrationNotWritten: the .FNC was written, the .kal beside it not.
enum class FncResult { Ok, CannotOpen, Invalid, CalibrationNotWritten };

// Writes the .FNC of FunktionTable, then the calibration beside it; on a failure errno says why.
FncResult WriteFncFile(std::string_view windowsPath);
// Reads a .FNC into FunktionTable and the calibration beside it (a missing .kal keeps the
// calibration). Anything but Ok changes nothing. The settings are saved by the caller.
FncResult ReadFncFile(std::string_view windowsPath);
