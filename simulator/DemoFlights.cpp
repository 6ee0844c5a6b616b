/*
 * Handles the headers of the demo flight files in the DEMO folder. ReadDemoHeaders reads each
 * file's header prefix, lets the player's DecodeDemoHeader decide whether the flight is playable,
 * and then parses the displayed fields with ParseDemoHeader into list items. BuildDemoPlaylist
 * turns a selection into file paths and asks for confirmation on flights whose model or scenery is
 * missing. ReadFlightForEdit and RewriteFlightHeader round-trip an editable header through
 * ParseDemoHeader and DemoHeaderBytes, and the records after the old header are copied unchanged
 * into a file named by the new description.
 */
#include "simulator/DemoFlights.h"

#include "flight/DemoFile.h"

#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/ui/MessageService.h"
#include "simulator/DialogTexts.h"

#include <algorithm>
#include <cstring>

namespace {

// These are the offsets where the version 5000/5006 field layout ends, without and with the plane
// values.
constexpr std::size_t kNewFieldsEnd = 1712, kPlaneFieldsEnd = 1728;

std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Searches again from the start after each erase, so an occurrence formed by joining the pieces is
// removed as well.
void EraseAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what))
        text.erase(at, what.size());
}

// Only the first "%s" is replaced.
std::string ReplaceFormat(const std::string& format, const std::string& value) {
    std::string out = format;
    if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

} // namespace

bool ParseDemoHeader(std::string_view file, DemoHeaderFields& out) {
    platform::BinaryReader r(Bytes(file));
    DemoHeaderFields h;
    h.headerSize = r.I32();
    h.version = r.I32();
    // The declared header size must be non-negative and fit within the bytes passed in, before any
    // field is read.
    if (!r.Ok() || h.headerSize < 0 || static_cast<std::size_t>(h.headerSize) > file.size()) return false;
    r.Bytes(h.reserved, sizeof h.reserved);
    std::size_t end = 0;
    // Versions 5000 and 5006 hold fixed UTF-16 fields, including scenery and sound. Versions 4009,
    // 4018 and 4030 hold CP1252 text, only 3 or 5 values, and no scenery or sound, and their end
    // is wherever the reader stopped.
    if (h.version == 5000 || h.version == 5006) {
        h.description = platform::Utf16ToUtf8(r.FixedString16(40));
        h.pilot = platform::Utf16ToUtf8(r.FixedString16(20));
        h.recordSize = r.I32();
        h.modelKind = r.I32();
        for (auto& v : h.values)
            v = r.I32();
        h.model = platform::Utf16ToUtf8(r.FixedString16(256));
        h.scenery = platform::Utf16ToUtf8(r.FixedString16(256));
        h.sound = platform::Utf16ToUtf8(r.FixedString16(256));
        end = kNewFieldsEnd;
        if (h.HasPlaneValues()) {
            for (auto& v : h.planeValues)
                v = r.I32();
            end = kPlaneFieldsEnd;
        }
    } else if (h.version == 4009 || h.version == 4018 || h.version == 4030) {
        h.description = platform::Cp1252ToUtf8(r.FixedString(40));
        h.pilot = platform::Cp1252ToUtf8(r.FixedString(20));
        h.recordSize = r.I32();
        h.modelKind = r.I32();
        for (int i = 0; i < (h.version == 4030 ? 5 : 3); ++i)
            h.values[i] = r.I32();
        h.model = platform::Cp1252ToUtf8(r.FixedString(256));
        end = r.Pos();
    } else {
        return false;
    }
    // The header must be parsed without overrunning, and its declared size must cover every field
    // read. A header of 1700 bytes, for example, cannot hold a layout ending at 1712.
    if (!r.Ok() || static_cast<std::size_t>(h.headerSize) < end) return false;
    out = h;
    return true;
}

bool ValidFlightDescription(std::string_view text) {
    if (text.empty() || !platform::IsValidUtf8(text)) return false;
    if (platform::Utf8ToUtf16(text).size() > static_cast<std::size_t>(kDemoDescriptionChars)) return false;
    if (text.find("..") != std::string_view::npos) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)) return false;
    return true;
}

namespace {
// A flight's header as its first field gives its size (2 KB as written; a larger one up to 64 KB).
bool ReadHeaderBytes(const std::string& path, std::string& bytes, std::uint64_t& fileSize) {
    // Fewer than four bytes counts as success with a short buffer, which the decoder then rejects.
    if (!platform::ReadFilePrefix(path, DEMO_HEADER_SIZE, bytes, fileSize)) return false;
    if (bytes.size() < 4) return true;
    std::uint32_t headerSize = 0;
    // The first four bytes are read as a little-endian size. For example, 00 08 00 00 gives 2048.
    // The file is read again only when that size exceeds what was read, fits in the file and is at
    // most 65536.
    for (int i = 3; i >= 0; --i)
        headerSize = headerSize << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    if (headerSize <= bytes.size() || headerSize > fileSize || headerSize > 65536) return true;
    return platform::ReadFilePrefix(path, headerSize, bytes, fileSize);
}
} // namespace

std::vector<FlightListItem> ReadDemoHeaders(const FlightListServices& s, std::vector<std::string>* leftOut) {
    std::vector<FlightListItem> items;
    // A file the list leaves out is named with why.
    auto leave = [&](const std::string& path, int reason) {
        // leftOut is optional; without s.text the reason appears as empty parentheses.
        if (leftOut) leftOut->push_back(path + " (" + (s.text ? s.text(reason) : std::string()) + ")");
    };
    for (const platform::FoundFile& f : platform::FindFiles("DEMO\\*.DMO")) {
        if (f.isFolder) continue;
        const std::string path = "DEMO\\" + f.name;
        // The header only: the records behind it are the player's business.
        std::string bytes;
        std::uint64_t fileSize = 0;
        if (!ReadHeaderBytes(path, bytes, fileSize)) {
            leave(path, dlgid::FlightUnreadable);
            continue;
        }
        // Only what the player takes: its own check of sizes, texts, paths and the records.
        DemoHeader played;
        const DemoError error = DecodeDemoHeader(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, fileSize, played);
        DemoHeaderFields h;
        // Unknown versions and flights without records get their own reasons. Any other decoder
        // error, or a failed parse of the displayed fields, counts as damaged.
        if (error == DemoError::UnknownVersion) {
            leave(path, dlgid::FlightUnknownVersion);
            continue;
        }
        if (error == DemoError::TooShort) {
            leave(path, dlgid::FlightNoRecords);
            continue;
        }
        if (error != DemoError::None || !ParseDemoHeader(bytes, h)) {
            leave(path, dlgid::FlightDamaged);
            continue;
        }
        FlightListItem item;
        // The file title is the name up to its first dot.
        item.fileTitle = f.name.substr(0, f.name.find('.'));
        item.title = s.titleOf ? s.titleOf(item.fileTitle) : item.fileTitle;
        if (item.title.size() > 255) item.title.resize(255);
        bool sceneryPresent = true;
        // An empty scenery path shows a table text and counts as present. A named scenery is
        // checked for existence on its full path, while the display name drops the folder and
        // extension in three spellings.
        if (h.scenery.empty()) {
            item.scenery = s.text(61332);
        } else {
            item.scenery = h.scenery;
            for (const char* cut :
                 {"Umwelt\\Wlp\\", "Umwelt\\wlp\\", "UMWELT\\WLP\\", ".WLP", ".wlp", ".Wlp"})
                EraseAll(item.scenery, cut);
            sceneryPresent = s.fileExists && s.fileExists(h.scenery);
        }
        // Bit 0 marks the model as found and bit 1 the scenery as present. A callback that is not
        // supplied counts as not found.
        item.flags = (sceneryPresent ? 2 : 0) | (s.modelFound && s.modelFound(h.model) ? 1 : 0);
        item.model = h.model;
        for (const char* cut : {"HELI\\", "Heli\\", "FLUGZEUG\\", "Flugzeug\\", ".MOD", ".mod", ".Mod"})
            EraseAll(item.model, cut);
        item.pilot = h.pilot;
        item.aeroplane = h.modelKind != 0;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::string> BuildDemoPlaylist(const std::vector<const FlightListItem*>& selected,
                                           platform::MessageService& messages,
                                           const std::function<std::string(int id)>& text) {
    std::vector<std::string> list;
    for (const FlightListItem* item : selected) {
        // The list stops at kPlayListSize; later selections are dropped without a question.
        if (static_cast<int>(list.size()) >= kPlayListSize) break;
        // Only flights with both bits set go straight in. Any other flight asks with a text that
        // depends on whether the model was found, and a single Cancel empties the whole list.
        if ((item->flags & 3) == 3) {
            list.push_back("DEMO\\" + item->fileTitle + ".DMO");
            continue;
        }
        const int id = (item->flags & 1) ? 61356 : 61355;
        const int answer =
            messages.Show(ReplaceFormat(text(id), item->title), platform::MessageButtons::OkCancel,
                          platform::MessageIcon::Exclamation);
        if (answer != platform::IDOK) {
            list.clear();
            break;
        }
    }
    return list;
}

// Always writes the 5000/5006 layout in UTF-16. Zeros pad the output up to headerSize; a longer
// field set is not cut back.
std::string DemoHeaderBytes(const DemoHeaderFields& h) {
    platform::BinaryWriter w;
    w.I32(h.headerSize);
    w.I32(h.version);
    w.Bytes(h.reserved, sizeof h.reserved);
    w.FixedString16(platform::Utf8ToUtf16(h.description), 40);
    w.FixedString16(platform::Utf8ToUtf16(h.pilot), 20);
    w.I32(h.recordSize);
    w.I32(h.modelKind);
    for (auto v : h.values)
        w.I32(v);
    w.FixedString16(platform::Utf8ToUtf16(h.model), 256);
    w.FixedString16(platform::Utf8ToUtf16(h.scenery), 256);
    w.FixedString16(platform::Utf8ToUtf16(h.sound), 256);
    if (h.HasPlaneValues())
        for (auto v : h.planeValues)
            w.I32(v);
    if (w.Size() < static_cast<std::size_t>(h.headerSize)) w.Zeros(h.headerSize - w.Size());
    const auto& d = w.Data();
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

HeaderEditResult ReadFlightForEdit(const std::string& fileTitle, DemoHeaderFields& out) {
    std::string bytes;
    std::uint64_t fileSize = 0;
    // Failing to read and failing to parse both report CannotRead.
    if (!ReadHeaderBytes("DEMO\\" + fileTitle + ".DMO", bytes, fileSize)) return HeaderEditResult::CannotRead;
    DemoHeaderFields h;
    if (!ParseDemoHeader(bytes, h)) return HeaderEditResult::CannotRead;
    if (!h.Editable()) return HeaderEditResult::NotEditable;
    out = h;
    return HeaderEditResult::Ok;
}

HeaderEditResult RewriteFlightHeader(const std::string& fileTitle, const DemoHeaderFields& edited) {
    // The description is checked first, because it names the file written below.
    if (!ValidFlightDescription(edited.description)) return HeaderEditResult::InvalidName;
    // The header is read and written anew; the records behind it are copied in pieces, however many.
    const std::string source = "DEMO\\" + fileTitle + ".DMO";
    std::string bytes;
    std::uint64_t fileSize = 0;
    if (!ReadHeaderBytes(source, bytes, fileSize)) return HeaderEditResult::CannotRead;
    DemoHeaderFields old;
    if (!ParseDemoHeader(bytes, old)) return HeaderEditResult::CannotRead;
    if (!old.Editable()) return HeaderEditResult::NotEditable;
    // Only the five text fields come from the edit. Version, sizes, values and headerSize stay
    // those of the old header, so the copied records follow a header of the same length.
    DemoHeaderFields h = old;
    h.description = edited.description;
    h.pilot = edited.pilot;
    h.model = edited.model;
    h.scenery = edited.scenery;
    h.sound = edited.sound;
    if (!platform::WriteHeadAndRest("DEMO\\" + h.description + ".DMO", DemoHeaderBytes(h), source,
                                    static_cast<std::uint64_t>(old.headerSize)))
        return HeaderEditResult::CannotWrite;
    return HeaderEditResult::Ok;
}
