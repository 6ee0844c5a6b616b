#pragma once
// The twelve control functions: which transmitter channel drives each, reversed or not.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int FUNKTION_COUNT = 12;
constexpr int FUNKTION_NAME_CHARS = 24;
constexpr std::uint8_t NO_CHANNEL = 255;

struct FunktionEntry {
    char16_t name[FUNKTION_NAME_CHARS] = {}; // at most 23 characters, zero-terminated
    std::uint8_t channel = NO_CHANNEL;       // 0 to 7, 255 = not assigned
    std::uint8_t reverse = 0;
};

// Function numbers.
enum : int {
    FN_HECKROTOR = 0,
    FN_NICK,
    FN_ROLL,
    FN_PITCH,
    FN_AUTOROTATION,
    FN_KREISEL,
    FN_QUERRUDER,
    FN_HOEHENRUDER,
    FN_SEITENRUDER,
    FN_MOTORDROSSEL,
    FN_LANDEKLAPPEN,
    FN_FAHRWERK
};

extern FunktionEntry FunktionTable[FUNKTION_COUNT];

// The hover-training holds the function check skips (the training's own record lives with the
// simulation; the caller copies its four hover holds in here).
struct HoverHoldView {
    bool tail = false, pitch = false, roll = false, collective = false;
};

// Texts of the string table that the flight core uses (function names 61262..61273, " und " 30,
// status texts of the interface search). The shell installs its resource lookup; without one
// the built-in German texts are used. Texts are UTF-8.
namespace FlightStringId {
enum : int {
    InterfaceNotAnswering = 11,
    And = 30, // " und " before the last item of a list
    SearchingExternal = 61242,
    FoundExternal = 61243,
    SearchingInternal = 61244,
    FoundInternal = 61245,
    FirstFunctionName = 61262, // 61262..61273: the names of functions 0..11
    SearchingUsb = 61321,
    FoundUsb = 61322,
};
}
using FlightStringSource = std::function<std::string(int id)>;
void SetFlightStringSource(FlightStringSource source);
const FlightStringSource& CurrentFlightStringSource();
std::string FlightString(int id);
// Installs a string source for a scope and puts the previous one back.
class ScopedFlightStringSource {
  public:
    explicit ScopedFlightStringSource(FlightStringSource source) : previous_(CurrentFlightStringSource()) {
        SetFlightStringSource(std::move(source));
    }
    ~ScopedFlightStringSource() { SetFlightStringSource(std::move(previous_)); }
    ScopedFlightStringSource(const ScopedFlightStringSource&) = delete;
    ScopedFlightStringSource& operator=(const ScopedFlightStringSource&) = delete;

  private:
    FlightStringSource previous_;
};
// Status-bar texts of the interface search go here (the shell installs its status bar).
using FlightStatusSink = std::function<void(const std::string& text)>;
void SetFlightStatusSink(FlightStatusSink sink);
void ShowFlightStatus(const std::string& text);

void InitFunktionTable();
void LoadFunktionNames();
std::string FunktionName(const FunktionEntry& entry); // UTF-8

float GetFunctionValue(const FunktionEntry& entry);
inline float GetFunctionValue(int function) {
    return GetFunctionValue(FunktionTable[function]);
}

// "a", "a und b", "a, b und c" (the joining word from the string table).
std::string JoinFunctionList(const std::vector<std::string>& items);
// One check step: a function without channel adds its name to `items`; first takes the function if still -1.
void AppendUnassignedFunction(const FunktionEntry* table, int function, std::vector<std::string>& items,
                              int& first);
// Appends the channels (1-based) that two or more of the model type's functions share.
void ListSharedChannels(int modelType, const FunktionEntry* table, std::string& text, int& first);
