/*
 * Reads and writes a recorded flight's fixed binary layout: a header, then records of
 * DEMO_RECORD_FIELDS floats, all through the platform load and store helpers. Encoding always
 * writes the current version's header. Decoding accepts versions 5000 and 5006, whose texts are
 * UTF-16 fields, and 4009, 4018 and 4030, whose texts are code page 1252 bytes. It then checks
 * sizes, terminators and paths and names in leftOut each value it drops. UsableDemoRecord repairs
 * a loaded record against the one before it, and the path and name checks turn away absolute,
 * drive and parent-stepping forms.
 */
#include "flight/DemoFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"

using platform::LoadF32;
using platform::LoadU16;
using platform::LoadU32;
using platform::StoreF32;
using platform::StoreU16;
using platform::StoreU32;

// Each field goes to offset 4*i as a 4-byte float, so `out` must hold DEMO_RECORD_FIELDS*4 bytes.
void StoreDemoRecord(const DemoRecord& r, std::uint8_t* out) {
    for (int i = 0; i < DEMO_RECORD_FIELDS; ++i)
        StoreF32(out + 4 * i, r.v[i]);
}

DemoRecord LoadDemoRecord(const std::uint8_t* in) {
    DemoRecord r;
    for (int i = 0; i < DEMO_RECORD_FIELDS; ++i)
        r.v[i] = LoadF32(in + 4 * i);
    return r;
}

// A single field that DemoValueOk rejects spoils the whole record.
bool DemoRecordOk(const DemoRecord& r) {
    for (float v : r.v)
        if (!DemoValueOk(v)) return false;
    return true;
}

// Repairs each field in turn: NaN takes the previous record's value, or 0 without one. Any other
// rejected value is clamped to just inside DEMO_VALUE_LIMIT, keeping its sign, so +infinity
// becomes kWithin.
DemoRecord UsableDemoRecord(const DemoRecord& r, const DemoRecord* previous) {
    // This is the float next to DEMO_VALUE_LIMIT in the direction of zero.
    static const float kWithin = std::nextafter(DEMO_VALUE_LIMIT, 0.0f);
    DemoRecord out = r;
    for (int i = 0; i < DEMO_RECORD_FIELDS; ++i) {
        float& v = out.v[i];
        if (std::isnan(v))
            v = previous ? previous->v[i] : 0.0f;
        else if (!DemoValueOk(v))
            v = v > 0 ? kWithin : -kWithin;
    }
    // A time the clock cannot reach, or one before the record before, is that record's time: held there,
    // the records after it still come in their turn.
    float& t = out.v[DemoField::TIME];
    const float before = previous ? previous->v[DemoField::TIME] : 0.0f;
    // The test reads r's own time, not t, because a clamped t would pass DemoValueOk. Example:
    // previous time 2.0 and this 1.5 gives 1.5 < 2.0, so t becomes 2.0; with no previous record,
    // an unreachable time becomes 0.
    if (!DemoValueOk(r.v[DemoField::TIME]) || (previous && t < before)) t = before;
    return out;
}

namespace {

// Keeps at most chars-1 UTF-16 units, so with the zeroed buffer of EncodeDemoHeader at least one
// zero unit stays as the terminator. Example: chars 41 and a 45-unit text leaves 40 units.
void PutWide(std::uint8_t* at, std::string_view utf8, std::size_t chars) {
    std::u16string w = platform::Utf8ToUtf16(utf8);
    if (w.size() > chars - 1) w.resize(chars - 1);
    // Never cut between the halves of a surrogate pair.
    if (!w.empty() && w.back() >= 0xD800 && w.back() < 0xDC00) w.pop_back();
    for (std::size_t i = 0; i < w.size(); ++i)
        StoreU16(at + 2 * i, w[i]);
}

// A zero-terminated text of a fixed field; false when the field holds no terminator.
bool GetWide(const std::uint8_t* at, std::size_t chars, std::string& out) {
    std::u16string w;
    for (std::size_t i = 0; i < chars; ++i) {
        char16_t c = LoadU16(at + 2 * i);
        // The text is converted only at the terminator, so on failure `out` is left untouched.
        if (c == 0) {
            out = platform::Utf16ToUtf8(w);
            return true;
        }
        w += c;
    }
    return false;
}

// Takes the bytes up to the first zero inside the field as code page 1252 and converts them to
// UTF-8. It returns false, leaving `out` unchanged, when the field has no zero byte.
bool GetNarrow(const std::uint8_t* at, std::size_t bytes, std::string& out) {
    const void* end = std::memchr(at, 0, bytes);
    if (!end) return false;
    out = platform::Cp1252ToUtf8(
        std::string_view(reinterpret_cast<const char*>(at), static_cast<const std::uint8_t*>(end) - at));
    return true;
}

// UTF-8 lead and continuation bytes are 0x80 or above, so only ASCII control codes and DEL count.
bool HasControl(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

} // namespace

// Measures in UTF-16 units, the unit the fixed fields are sized in, so a character outside the
// basic plane counts as two.
std::size_t DemoTextLength(std::string_view utf8) {
    return platform::Utf8ToUtf16(utf8).size();
}

// Checks the five texts in order and returns the first that exceeds its room, with its length and
// room. Because PutWide gets room+1, a text of exactly `room` units fits.
std::optional<DemoTextTooLong> DemoHeaderTextTooLong(const DemoHeader& h) {
    const std::pair<const std::string*, std::size_t> fields[] = {{&h.modelPath, DEMO_PATH_CHARS},
                                                                 {&h.sceneryPath, DEMO_PATH_CHARS},
                                                                 {&h.soundName, DEMO_PATH_CHARS},
                                                                 {&h.description, DEMO_DESCRIPTION_CHARS},
                                                                 {&h.pilot, DEMO_PILOT_CHARS}};
    for (const auto& [text, room] : fields)
        if (const std::size_t length = DemoTextLength(*text); length > room)
            return DemoTextTooLong{*text, length, room};
    return std::nullopt;
}

// Fields sit at fixed byte offsets in a zero-filled buffer, and the zeros after each text are its
// terminator. The four values at 1712 to 1727 are written only for model type 1 and otherwise stay
// zero; the offsets match the version 5 branch of DecodeDemoHeader.
std::array<std::uint8_t, DEMO_HEADER_SIZE> EncodeDemoHeader(const DemoHeader& h) {
    std::array<std::uint8_t, DEMO_HEADER_SIZE> b{};
    StoreU32(&b[0], DEMO_HEADER_SIZE);
    StoreU32(&b[4], DEMO_VERSION);
    PutWide(&b[28], h.description, DEMO_DESCRIPTION_CHARS + 1);
    PutWide(&b[108], h.pilot, DEMO_PILOT_CHARS + 1);
    StoreU32(&b[148], DEMO_RECORD_SIZE);
    StoreU32(&b[152], static_cast<std::uint32_t>(h.modelType));
    StoreF32(&b[156], h.modelSize);
    StoreF32(&b[160], h.value1);
    StoreF32(&b[164], h.value2);
    StoreF32(&b[168], h.value3);
    StoreF32(&b[172], h.value4);
    PutWide(&b[176], h.modelPath, DEMO_PATH_CHARS + 1);
    PutWide(&b[688], h.sceneryPath, DEMO_PATH_CHARS + 1);
    PutWide(&b[1200], h.soundName, DEMO_PATH_CHARS + 1);
    if (h.modelType == 1) {
        StoreF32(&b[1712], h.wGier);
        StoreF32(&b[1716], h.wNick);
        StoreF32(&b[1720], h.wRoll);
        StoreF32(&b[1724], h.wKlappen);
    }
    return b;
}

// Rejects empty text, control codes, a leading slash or backslash, and any colon. It also rejects
// any part exactly "..", splitting on both separators: "a/../b" fails while "a..b/c" passes.
bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || HasControl(path)) return false;
    if (path[0] == '\\' || path[0] == '/' || path.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    // With <= the empty part after a trailing separator is visited too, and start = size + 1 ends
    // the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Unlike a path, a flight name may hold no separator, wildcard, quote, colon or pipe, nor ".."
// anywhere in it.
bool IsPlainFlightName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || HasControl(name)) return false;
    if (name.find("..") != std::string_view::npos) return false;
    return name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

DemoError DecodeDemoHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, DemoHeader& out) {
    // The version's own byte count is checked first. headerSize must cover it and stay within
    // fileSize, and `bytes` must hold it. Example: 4030 needs 116 + 512 = 628 bytes.
    if (bytes.size() < 8) return DemoError::Damaged;
    DemoHeader h;
    h.headerSize = static_cast<std::int32_t>(LoadU32(&bytes[0]));
    h.version = static_cast<std::int32_t>(LoadU32(&bytes[4]));
    const std::int32_t v = h.version;
    std::size_t need = 0; // bytes of the header the version's fields take
    // 5006 adds the four 4-byte values after byte 1712.
    if (v == 5000 || v == 5006)
        need = v == 5006 ? 1728 : 1712;
    else if (v == 4009 || v == 4018)
        need = 108 + 512;
    else if (v == 4030)
        need = 116 + 512;
    else
        return DemoError::UnknownVersion;
    if (h.headerSize < static_cast<std::int32_t>(need) ||
        static_cast<std::uint64_t>(h.headerSize) > fileSize || bytes.size() < need)
        return DemoError::Damaged;
    const std::uint8_t* b = bytes.data();
    bool texts = true;
    // Version 5 text fields are counted in UTF-16 units that include the terminator: 40, 20 and
    // 256.
    if (v >= 5000) {
        texts = GetWide(b + 28, 40, h.description) && GetWide(b + 108, 20, h.pilot);
        h.recordSize = static_cast<std::int32_t>(LoadU32(b + 148));
        h.modelType = static_cast<std::int32_t>(LoadU32(b + 152));
        h.modelSize = LoadF32(b + 156);
        h.value1 = LoadF32(b + 160);
        h.value2 = LoadF32(b + 164);
        h.value3 = LoadF32(b + 168);
        h.value4 = LoadF32(b + 172);
        texts = texts && GetWide(b + 176, 256, h.modelPath) && GetWide(b + 688, 256, h.sceneryPath) &&
                GetWide(b + 1200, 256, h.soundName);
        if (v == 5006 && h.modelType == 1) {
            h.wGier = LoadF32(b + 1712);
            h.wNick = LoadF32(b + 1716);
            h.wRoll = LoadF32(b + 1720);
            h.wKlappen = LoadF32(b + 1724);
        }
    } else {
        // Version 4 has no scenery path, so sceneryPath stays empty. Only 4030 carries value3 and
        // value4, which moves both paths 8 bytes later.
        texts = GetNarrow(b + 28, 40, h.description) && GetNarrow(b + 68, 20, h.pilot);
        h.recordSize = static_cast<std::int32_t>(LoadU32(b + 88));
        h.modelType = static_cast<std::int32_t>(LoadU32(b + 92));
        h.modelSize = LoadF32(b + 96);
        h.value1 = LoadF32(b + 100);
        h.value2 = LoadF32(b + 104);
        std::size_t at = 108;
        h.hasValues34 = v == 4030;
        if (h.hasValues34) {
            h.value3 = LoadF32(b + 108);
            h.value4 = LoadF32(b + 112);
            at = 116;
        }
        texts = texts && GetNarrow(b + at, 256, h.modelPath) && GetNarrow(b + at + 256, 256, h.soundName);
    }
    // A text without its terminator, a record size other than the current one, or a model type
    // other than 0 or 1 makes the file damaged.
    if (!texts || h.recordSize != DEMO_RECORD_SIZE || (h.modelType != 0 && h.modelType != 1))
        return DemoError::Damaged;
    // Without its model or its scenery the flight cannot be shown.
    if (!IsSafeRelativePath(h.modelPath) || (!h.sceneryPath.empty() && !IsSafeRelativePath(h.sceneryPath)))
        return DemoError::Damaged;
    // The rest it can do without: what cannot be used is left out and named, or, for the texts shown
    // only, placed.
    if (!h.soundName.empty() && (!IsSafeRelativePath(h.soundName) || HasControl(h.soundName))) {
        h.soundName.clear();
        h.leftOut.push_back(DemoValue::Sound);
    }
    for (std::string* text : {&h.description, &h.pilot})
        for (char& c : *text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    struct Value {
        float* f;
        DemoValue which;
    };
    const Value values[] = {{&h.modelSize, DemoValue::ModelSize}, {&h.value1, DemoValue::Value1},
                            {&h.value2, DemoValue::Value2},       {&h.value3, DemoValue::Value3},
                            {&h.value4, DemoValue::Value4},       {&h.wGier, DemoValue::WGier},
                            {&h.wNick, DemoValue::WNick},         {&h.wRoll, DemoValue::WRoll},
                            {&h.wKlappen, DemoValue::WKlappen}};
    // Each value DemoValueOk rejects becomes a quiet NaN and is named in leftOut.
    for (const Value& v : values)
        if (!DemoValueOk(*v.f)) {
            *v.f = std::numeric_limits<float>::quiet_NaN();
            // An aeroplane's value 1 is read by nothing: the flight misses nothing without it.
            if (v.which != DemoValue::Value1 || h.modelType == 0) h.leftOut.push_back(v.which);
        }
    // headerSize was checked against fileSize above, so the subtraction cannot wrap. Whole records
    // are counted, so one and a half records count as one and give TooShort.
    if ((fileSize - static_cast<std::uint64_t>(h.headerSize)) / DEMO_RECORD_SIZE < 2)
        return DemoError::TooShort;
    // `out` is written only on success.
    out = h;
    return DemoError::None;
}

// Matches the whole description against 18 titles, ignoring case, and returns 61301 plus the
// title's index; "autorotation", index 11, gives 61312. A description matching no title gives 0.
int DemoTitleId(std::string_view description) {
    static const char* const names[18] = {"flug mit dem trainer bei heftigem wind",
                                          "impeller demonstrationsflug",
                                          "kunstflugtraining",
                                          "landung mit gebrochenem fahrwerk",
                                          "landung mit starkem seitenwind",
                                          "schlechte landung mit zuviel fahrt",
                                          "segelflug mit wurfstart",
                                          "start bei starkem seitenwind",
                                          "stroemungsabriss mit trudeln",
                                          "touch and go mit klappen",
                                          "rundflug bei windstille",
                                          "autorotation",
                                          "autorotation mit bruchlandung",
                                          "autorotation nach heckrotorausfall",
                                          "vorbildaehnliches fliegen",
                                          "schwebeflug mit crash am windmast",
                                          "3d-training mit heading-lock-kreisel",
                                          "schwebefluguebungen"};
    for (int i = 0; i < 18; ++i)
        if (platform::EqualsNoCase(description, names[i])) return 61301 + i;
    return 0;
}
