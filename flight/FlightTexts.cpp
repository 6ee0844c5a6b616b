#include "flight/FlightTexts.h"

#include <cstdarg>
#include <map>

#include "platform/base/Numbers.h"
#include "transmitter/Funktion.h"

namespace {

const std::map<int, const char*>& BuiltInTexts() {
    static const std::map<int, const char*> texts = {
        {FlightText::HoverTraining, "Schwebeflugtraining: Sie steuern "},
        {FlightText::HoverPitch, "Nick, "},
        {FlightText::HoverRoll, "Roll, "},
        {FlightText::HoverCollective, "Pitch, "},
        {FlightText::HoverTail, "Heckrotor, "},
        {FlightText::Ready, "Bereit."},
        {FlightText::TorqueTraining, "Torque-Trainer: Sie steuern Motordrossel, "},
        {FlightText::TorqueElevator, "Höhenruder, "},
        {FlightText::TorqueRudder, "Seitenruder, "},
        {FlightText::TorqueAileron, "Querruder, "},
        {FlightText::StatusLineRotor, "  h=%5.1f m    K=%3.0f°    v=% 5.1f m/s    vc=% 5.1f m/s    %s"},
        {FlightText::StatusLine, "  h= %6.2f m       K= %3.0f°       v= % 5.1f m/s       vc= % 5.1f m/s"},
        {FlightText::RotorData, "rpm=%4.0f    pit=% 3.0f°/% 3.0f°"},
    };
    return texts;
}

std::string BuiltIn(int id) {
    auto it = BuiltInTexts().find(id);
    return it != BuiltInTexts().end() ? it->second : std::string();
}

} // namespace

std::string FlightTextOf(int id) {
    std::string s = FlightString(id);
    return s.empty() ? BuiltIn(id) : s;
}

std::string FormatFlightText(int id, ...) {
    const std::string builtIn = BuiltIn(id);
    const std::string translated = FlightString(id);
    const std::string& format = platform::CheckedFormat(translated, builtIn);
    va_list args;
    va_start(args, id);
    std::string s = platform::VFormatC(format.c_str(), args);
    va_end(args);
    return s;
}
