#pragma once
// The demo flight file (.DMO): a 2048-byte header and 132-byte records of 33 little-endian floats.
// Versions 4009, 4018, 4030 and 5000 are read; 5006 is read and written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int DEMO_HEADER_SIZE = 2048;
constexpr int DEMO_RECORD_SIZE = 132;
constexpr int DEMO_RECORD_FIELDS = 33;
constexpr int DEMO_VERSION = 5006;

// Fields: 0 time, 1-3 wind speed, direction, vertical wind, 4-6 x axis, 7-9 y axis, 10-12 position,
// 13-15 world velocity, 16-18 pitch, roll, yaw rate, 19-20 rotor speeds, 21 steering, 22 gear,
// 23-30 the flight model's eight values, 31-32 the rotor-disc tilt angles.
struct DemoRecord {
    float v[DEMO_RECORD_FIELDS] = {};
};

namespace DemoField {
enum : int {
    TIME = 0,
    WIND_SPEED,
    WIND_DIRECTION,
    WIND_VERTICAL,
    X_AXIS = 4,
    Y_AXIS = 7,
    POSITION = 10,
    VELOCITY = 13,
    PITCH_RATE = 16,
    ROLL_RATE,
    YAW_RATE,
    ROTOR0_SPEED,
    ROTOR1_SPEED,
    STEERING,
    GEAR,
    MODEL_VALUES = 23,
    DISC_TILT = 31
};
}

void StoreDemoRecord(const DemoRecord& r, std::uint8_t* out);
DemoRecord LoadDemoRecord(const std::uint8_t* in);

// Every number of a demo, in its header and its records, lies strictly within this: far beyond any flight
// (metres, seconds, m/s, rad/s), and small enough that the flight's squares and sums of it stay numbers.
constexpr float DEMO_VALUE_LIMIT = 1e6f;
inline bool DemoValueOk(float v) { // false for NaN too
    return v > -DEMO_VALUE_LIMIT && v < DEMO_VALUE_LIMIT;
}
// Whether a record can be played: every one of its values within the limit.
bool DemoRecordOk(const DemoRecord& r);
// A record as the player can use it, for the writer and the reader alike: a number beyond the limit is held
// just within it, a value that is no number takes the previous record's (0 without one), and a time that
// is unusable or falls below the previous record's is the previous record's. A record that can be played
// is left as it is.
DemoRecord UsableDemoRecord(const DemoRecord& r, const DemoRecord* previous);

// The values of a header a read can leave out.
enum class DemoValue { Sound, ModelSize, Value1, Value2, Value3, Value4, WGier, WNick, WRoll, WKlappen };

struct DemoHeader {
    std::int32_t headerSize = DEMO_HEADER_SIZE;
    std::int32_t version = DEMO_VERSION;
    std::string description, pilot; // UTF-8; at most 39 and 19 characters are kept
    std::int32_t recordSize = DEMO_RECORD_SIZE;
    std::int32_t modelType = 0; // 0 helicopter, 1 aeroplane
    float modelSize = 0, value1 = 0, value2 = 0, value3 = 0, value4 = 0;
    std::string modelPath, sceneryPath, soundName; // UTF-8, at most 255 characters
    bool hasValues34 = true;                       // older than 4030: values 3 and 4 absent
    // Aeroplanes: W_GIER, W_NICK, W_ROLL, W_KLAPPEN (35, 35, 35, 0 for files without the block).
    float wGier = 35, wNick = 35, wRoll = 35, wKlappen = 0;
    // Values of a read header that could not be used and were left out, in the header's order: a number
    // left out is NaN here (the table keeps its own), a sound name empty.
    std::vector<DemoValue> leftOut;
};

enum class DemoError {
    None,
    UnknownVersion, // the system's "Unbekanntes Dateiformat !"
    Damaged,        // a size, count or text that does not fit the file
    TooShort,       // fewer than two records: nothing to interpolate
};

// The longest text each text field of a version 5006 header holds, in UTF-16 units (the field less its
// terminating zero).
constexpr std::size_t DEMO_DESCRIPTION_CHARS = 39, DEMO_PILOT_CHARS = 19, DEMO_PATH_CHARS = 255;
// The length of a text as a header field counts it: its UTF-16 units.
std::size_t DemoTextLength(std::string_view utf8);
// A text of a header that its field cannot hold whole: the text, its length and the field's room.
struct DemoTextTooLong {
    std::string text;
    std::size_t length = 0, room = 0;
};
// The first text of the header (model, scenery and sound path, description, pilot) that its field cannot
// hold; nothing when every one fits. The encoder would cut such a text: what is to be recorded is checked
// with this before it reaches a header.
std::optional<DemoTextTooLong> DemoHeaderTextTooLong(const DemoHeader& h);

// The 2048 header bytes of a version 5006 file.
std::array<std::uint8_t, DEMO_HEADER_SIZE> EncodeDemoHeader(const DemoHeader& h);

// Reads and checks a header from the first bytes of a file of `fileSize` bytes. The header size and
// record size must be the ones the version has, every text field must end within its field and the
// model and scenery paths must stay below the installation folder; the file must hold at least two
// records. A value the flight can play without is not the whole file's end: a number beyond the demo's
// limit or a sound name that leaves the sound folders is left out (and named in `leftOut`), a control
// character of the description or the pilot becomes a blank.
DemoError DecodeDemoHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, DemoHeader& h);

// Whether a path read from a demo stays inside the installation folder: relative, no "..", no
// control characters.
bool IsSafeRelativePath(std::string_view path);

// Whether a flight name the user typed can be a plain file name: not empty, no path separators or
// drive colon, not "." or "..", no control characters and none of the characters Windows forbids.
bool IsPlainFlightName(std::string_view name);

// DemoTitleFromName: the string id of a shipped demo's title, or 0 when the description is none of them.
int DemoTitleId(std::string_view description);
