/*
 * Converts between the function table and the bytes of an .FNC file, and moves that file and the
 * calibration file beside it to and from disk. Writing encodes FunktionTable with FncBytes and
 * writes the .FNC before the .kal. Reading caps the file size, checks every record into a local
 * array with ParseFncBytes, and copies into FunktionTable only after all of them pass; then it
 * loads the calibration.
 */
#include "simulator/FncFile.h"

#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "transmitter/Kalibrierung.h"

// Each function adds four bytes in table order: two zero bytes, then its channel and its reverse
// flag, each narrowed to a char.
std::string FncBytes(const FunktionEntry* table) {
    std::string bytes;
    bytes.reserve(kFncFileSize);
    for (int f = 0; f < FUNKTION_COUNT; ++f) {
        bytes.push_back('\0');
        bytes.push_back('\0');
        bytes.push_back(static_cast<char>(table[f].channel));
        bytes.push_back(static_cast<char>(table[f].reverse));
    }
    return bytes;
}

bool ParseFncBytes(std::string_view bytes, FncRecord out[FUNKTION_COUNT]) {
    // Only a short file is refused here; bytes past the first kFncFileSize are ignored.
    if (bytes.size() < kFncFileSize) return false;
    FncRecord read[FUNKTION_COUNT];
    for (int f = 0; f < FUNKTION_COUNT; ++f) {
        const auto channel = static_cast<std::uint8_t>(bytes[4 * f + 2]);
        const auto reverse = static_cast<std::uint8_t>(bytes[4 * f + 3]);
        // Any non-zero reverse byte reverses; a channel must be one.
        if (channel > 7 && channel != NO_CHANNEL) return false;
        // The reverse byte is reduced to 0 or 1, so a stored 5 reads back as 1.
        read[f] = FncRecord{channel, static_cast<std::uint8_t>(reverse != 0 ? 1 : 0)};
    }
    // Records go to `out` only after every one has passed, so a refused file leaves `out` as it
    // was.
    for (int f = 0; f < FUNKTION_COUNT; ++f)
        out[f] = read[f];
    return true;
}

std::string KalPathFor(std::string_view fncPath) {
    // For "FLUG.FNC" this gives "FLUG." + "kal" = "FLUG.kal"; a path shorter than three characters
    // gives just "kal".
    std::string kal(fncPath.substr(0, fncPath.size() >= 3 ? fncPath.size() - 3 : 0));
    return kal + "kal";
}

FncResult WriteFncFile(std::string_view windowsPath) {
    // The .FNC goes first, so a failed calibration write leaves the new .FNC on disk.
    if (!platform::WriteFileAtomic(windowsPath, FncBytes(FunktionTable))) return FncResult::CannotOpen;
    if (!WriteKalFile(KalPathFor(windowsPath))) return FncResult::CalibrationNotWritten;
    return FncResult::Ok;
}

FncResult ReadFncFile(std::string_view windowsPath) {
    std::string bytes;
    switch (platform::ReadFileBounded(windowsPath, bytes, platform::kMaxSmallBinaryFileBytes)) {
    case platform::ReadStatus::Ok: break;
    case platform::ReadStatus::TooLarge: return FncResult::Invalid; // no assignment file is that long
    case platform::ReadStatus::CannotRead: return FncResult::CannotOpen;
    }
    FncRecord records[FUNKTION_COUNT];
    if (!ParseFncBytes(bytes, records)) return FncResult::Invalid;
    for (int f = 0; f < FUNKTION_COUNT; ++f) {
        FunktionTable[f].channel = records[f].channel;
        FunktionTable[f].reverse = records[f].reverse;
    }
    // Its result is not checked: the .FNC counts as read whatever happens to the calibration.
    ReadKalFile(KalPathFor(windowsPath));
    return FncResult::Ok;
}
