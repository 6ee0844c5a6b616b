#pragma once
// Texts the flight shows (status line, rotor data, training status) by their string-table id,
// from the program's string source (language packs) with the German text built in.
#include <string>

namespace FlightText {
enum : int {
    HoverTraining = 61221, // "Schwebeflugtraining: Sie steuern "
    HoverPitch = 61222,
    HoverRoll = 61223,
    HoverCollective = 61224,
    HoverTail = 61225,
    Ready = 61287,
    TorqueTraining = 61327, // "Torque-Trainer: Sie steuern Motordrossel, "
    TorqueElevator = 61328,
    TorqueRudder = 61329,
    TorqueAileron = 61330,
    StatusLineRotor = 61333, // height, heading, speed, climb and the rotor text
    StatusLine = 61334,
    RotorData = 61335, // rotor speed, collective and tail pitch
};
}

// The text of `id` (UTF-8); the built-in German one when the string source has none.
std::string FlightTextOf(int id);
// The text of `id` formatted locale-free. A replacement whose conversions differ from the built-in
// text's (kind, number or order, or any '*' or '%n') is not used: the built-in text is.
std::string FormatFlightText(int id, ...);
