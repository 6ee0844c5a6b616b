#pragma once
// Recorded flights "DEMO\*.DMO" as the flight dialogs see them: the header fields listed and edited,
// the two lists (helicopter and aeroplane flights), the play list built from a selection, and the
// rewrite of an edited header.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class MessageService;
}

constexpr int kDemoDescriptionChars = 39, kDemoPilotChars = 19, kDemoPathChars = 255;
constexpr int kPlayListSize = 250;

struct DemoHeaderFields {
    std::int32_t headerSize = 0;
    std::int32_t version = 0;
    std::uint8_t reserved[20] = {};
    std::string description, pilot; // UTF-8
    std::int32_t recordSize = 0;
    std::int32_t modelKind = 0;
    std::int32_t values[5] = {};
    std::string model, scenery, sound; // UTF-8; scenery empty for the 3D world and old versions
    std::int32_t planeValues[4] = {};
    bool HasPlaneValues() const { return version == 5006 && modelKind != 0; }
    bool Editable() const { return version == 5000 || version == 5006; }
};

// Checks and reads a header: a known version, a header size that holds every field of its layout
// and lies within the file. False for anything else.
bool ParseDemoHeader(std::string_view file, DemoHeaderFields& out);

// A description that can name a file "DEMO\<description>.DMO": not empty, no path separator, no
// "..", no control character and none of the characters Windows refuses in a name.
bool ValidFlightDescription(std::string_view utf8);

struct FlightListItem {
    std::string title;     // column 0: the localised title or the file title
    std::string fileTitle; // the file name up to its first '.'
    std::string model, scenery, pilot;
    int flags = 0; // 1 model found, 2 scenery present
    bool aeroplane = false;
};

struct FlightListServices {
    std::function<std::string(const std::string& fileTitle)> titleOf; // DemoTitleFromName
    std::function<bool(const std::string& modelPath)> modelFound;     // ModelFileFound
    std::function<bool(const std::string& path)> fileExists;          // FileExists (not empty)
    std::function<std::string(int id)> text;                          // string table
    std::function<void()> helpIndex; // the application's help command, for the header editor's help
};

// Every listed flight of "DEMO\*.DMO" in the order of the file search. Files the player cannot play
// (unreadable, an unknown version, a damaged header, fewer than two records) are left out: each goes to
// `leftOut` as its path and its reason (the text of the reason's id) in brackets.
std::vector<FlightListItem> ReadDemoHeaders(const FlightListServices& services,
                                            std::vector<std::string>* leftOut = nullptr);

// The play list of the selected items: flights without their model or scenery ask with 61355 or
// 61356 (OK skips the flight, Cancel empties the list). At most 250 entries.
std::vector<std::string> BuildDemoPlaylist(const std::vector<const FlightListItem*>& selected,
                                           platform::MessageService& messages,
                                           const std::function<std::string(int id)>& text);

enum class HeaderEditResult { Ok, CannotRead, NotEditable, InvalidName, CannotWrite };
// Reads "DEMO\<fileTitle>.DMO" for the header editor.
HeaderEditResult ReadFlightForEdit(const std::string& fileTitle, DemoHeaderFields& out);
// Writes the edited header to "DEMO\<description>.DMO" followed by the old file's records; the old
// file stays when the description changed.
HeaderEditResult RewriteFlightHeader(const std::string& fileTitle, const DemoHeaderFields& edited);
// The header's bytes (header size bytes, zeros after the fields).
std::string DemoHeaderBytes(const DemoHeaderFields& h);
