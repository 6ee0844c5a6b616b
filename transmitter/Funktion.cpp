/*
 * Keeps the global table of the twelve control functions (name, channel, reverse flag) and the
 * text lookup that names them. FlightString asks the installed string source first and falls back
 * to built-in texts when no source is set or it returns an empty string. InitFunktionTable and
 * LoadFunktionNames take each entry's name from id FirstFunctionName + i, so names follow
 * whichever source is installed when they run. Status texts go to the installed sink and are
 * dropped when none is set. The check helpers collect names or channel numbers and join them with
 * JoinFunctionList.
 */
#include "transmitter/Funktion.h"

#include "platform/base/CodePage.h"
#include "transmitter/Transmitter.h"

#include <cmath>
#include <map>

FunktionEntry FunktionTable[FUNKTION_COUNT];

namespace {

// Function-local static, so the source exists on first use whatever order other files initialise
// in.
FlightStringSource& StringSource() {
    static FlightStringSource source;
    return source;
}
FlightStatusSink& StatusSink() {
    static FlightStatusSink sink;
    return sink;
}

// Fallback texts keyed by string id; 61263..61273 continue from FirstFunctionName, so function i
// is named by id FirstFunctionName + i.
const std::map<int, const char*>& BuiltInStrings() {
    static const std::map<int, const char*> strings = {
        {FlightStringId::InterfaceNotAnswering,
         "Das TALVER-Interface antwortet nicht !\r\nBitte überprüfen Sie die korrekte Installation.  "},
        {FlightStringId::And, " und "},
        {FlightStringId::SearchingExternal, "Suche externes Interface an %X..."},
        {FlightStringId::FoundExternal, "Externes Interface an %X gefunden."},
        {FlightStringId::SearchingInternal, "Suche internes Interface an %X..."},
        {FlightStringId::FoundInternal, "Internes Interface an %X gefunden."},
        {FlightStringId::FirstFunctionName, "Heckrotor"},
        {61263, "Nick"},
        {61264, "Roll"},
        {61265, "Pitch"},
        {61266, "Autorotation"},
        {61267, "Kreiselsensibilität"},
        {61268, "Querruder"},
        {61269, "Höhenruder"},
        {61270, "Seitenruder"},
        {61271, "Motordrossel"},
        {61272, "Landeklappen"},
        {61273, "Farhrwerk"},
        {FlightStringId::SearchingUsb, "Suche USB-Interface ..."},
        {FlightStringId::FoundUsb, "USB-Interface gefunden."},
    };
    return strings;
}

void SetEntryName(FunktionEntry& e, const std::string& utf8) {
    platform::Utf8ToFixedUtf16(utf8, e.name, FUNKTION_NAME_CHARS);
}

} // namespace

// "a", "a und b", "a, b und c"
std::string JoinFunctionList(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Example: {"Nick","Roll","Pitch"} gives "Nick" + ", " + "Roll" + And + "Pitch", which is
        // "Nick, Roll und Pitch" with the built-in text.
        if (i > 0) text += (i + 1 == items.size()) ? FlightString(FlightStringId::And) : std::string(", ");
        text += items[i];
    }
    return text;
}

void SetFlightStringSource(FlightStringSource source) {
    StringSource() = std::move(source);
}

const FlightStringSource& CurrentFlightStringSource() {
    return StringSource();
}

// An unknown id in both the source and the built-in table yields an empty string.
std::string FlightString(int id) {
    if (StringSource()) {
        std::string s = StringSource()(id);
        if (!s.empty()) return s;
    }
    auto it = BuiltInStrings().find(id);
    return it != BuiltInStrings().end() ? std::string(it->second) : std::string();
}

void SetFlightStatusSink(FlightStatusSink sink) {
    StatusSink() = std::move(sink);
}

void ShowFlightStatus(const std::string& text) {
    if (StatusSink()) StatusSink()(text);
}

// Resets every assignment; LoadFunktionNames renames only and keeps channels and reverse flags.
void InitFunktionTable() {
    for (int i = 0; i < FUNKTION_COUNT; ++i) {
        SetEntryName(FunktionTable[i], FlightString(FlightStringId::FirstFunctionName + i));
        FunktionTable[i].channel = NO_CHANNEL;
        FunktionTable[i].reverse = 0;
    }
}

void LoadFunktionNames() {
    for (int i = 0; i < FUNKTION_COUNT; ++i)
        SetEntryName(FunktionTable[i], FlightString(FlightStringId::FirstFunctionName + i));
}

// Stops at the first zero or after 24 units, so a buffer without a terminator is still read within
// bounds.
std::string FunktionName(const FunktionEntry& entry) {
    std::size_t n = 0;
    while (n < FUNKTION_NAME_CHARS && entry.name[n] != 0)
        ++n;
    return platform::Utf16ToUtf8(std::u16string_view(entry.name, n));
}

float GetFunctionValue(const FunktionEntry& entry) {
    // Any channel above 7, NO_CHANNEL (255) included, reads as 0 instead of reaching
    // GetChannelValue.
    if (entry.channel == NO_CHANNEL || entry.channel > 7) return 0.0f;
    const float v = GetChannelValue(entry.channel);
    return entry.reverse ? -v : v;
}

void AppendUnassignedFunction(const FunktionEntry* table, int function, std::vector<std::string>& items,
                              int& first) {
    if (table[function].channel != NO_CHANNEL) return;
    // A name (at most 23 characters) always fits the list's slot of 30; cutting its UTF-8 at a byte
    // count would break a name of non-Latin letters.
    items.push_back(FunktionName(table[function]));
    // first keeps the first unassigned function in the caller's order of calls.
    if (first == -1) first = function;
}

void ListSharedChannels(int modelType, const FunktionEntry* table, std::string& text, int& first) {
    // Model type 0 checks functions 0..5, any other type functions 6..11.
    const int from = modelType == 0 ? 0 : 6;
    first = from;
    int count[8] = {};
    for (int f = from; f < from + 6; ++f)
        if (table[f].channel < 8) ++count[table[f].channel];
    std::vector<std::string> items;
    for (int ch = 0; ch < 8; ++ch)
        if (count[ch] > 1) items.push_back(std::to_string(ch + 1));
    text += JoinFunctionList(items);
}
