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

// The conversion letters of a printf format in order; false for what the flight never passes
// ('*', '%n', length modifiers) or a format cut off after '%'.
bool Conversions(const std::string& f, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (++i >= f.size()) return false;
        if (f[i] == '%') continue;
        while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos)
            ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9')
            ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                ++i;
        }
        if (i >= f.size() || std::string_view("fFeEgGs").find(f[i]) == std::string_view::npos) return false;
        out += f[i];
    }
    return true;
}

} // namespace

std::string FlightTextOf(int id) {
    std::string s = FlightString(id);
    return s.empty() ? BuiltIn(id) : s;
}

std::string FormatFlightText(int id, ...) {
    const std::string builtIn = BuiltIn(id);
    std::string format = FlightString(id);
    std::string want, have;
    if (format.empty() || !Conversions(builtIn, want) || !Conversions(format, have) || want != have)
        format = builtIn;
    va_list args;
    va_start(args, id);
    std::string s = platform::VFormatC(format.c_str(), args);
    va_end(args);
    return s;
}
