/*
 * Supplies the flight's on-screen texts by id. Each id is looked up in the string source first and
 * falls back to a built-in German text kept in a static map. FormatFlightText lets CheckedFormat
 * choose between the translated and the built-in format. It then expands the format one conversion
 * at a time, pulling each variadic argument by its conversion letter, so a negative number that
 * prints as zero can be printed again without its minus sign.
 */
#include "flight/FlightTexts.h"

#include <cmath>
#include <cstdarg>
#include <map>
#include <string_view>

#include "platform/base/Numbers.h"
#include "transmitter/Funktion.h"

namespace {

// Built once, on first use, as a function-local static.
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
    // An id without a built-in text yields an empty string.
    return it != BuiltInTexts().end() ? it->second : std::string();
}

} // namespace

std::string FlightTextOf(int id) {
    std::string s = FlightString(id);
    // An empty translated text counts as missing.
    return s.empty() ? BuiltIn(id) : s;
}

std::string FormatFlightText(int id, ...) {
    const std::string builtIn = BuiltIn(id);
    const std::string translated = FlightString(id);
    const std::string& format = platform::CheckedFormat(translated, builtIn);
    // Field by field: a value that rounds to nothing at its field's precision shows as zero, never as
    // "-0.0" (a model at rest sits a hair below its start height). The format's conversions are the
    // built-in text's, so each argument's type is known from its letter.
    va_list args;
    va_start(args, id);
    std::string s;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            s += format[i++];
            continue;
        }
        // "%%" emits one percent sign and uses no argument.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            s += '%';
            i += 2;
            continue;
        }
        // A conversion ends at the first of these letters; flags, width and precision before it
        // stay in `field`. A '%' with no such letter after it ends the output, and the rest of the
        // format is dropped.
        const std::size_t end = format.find_first_of("diuxXcsfFeEgG", i + 1);
        if (end == std::string::npos) break;
        const std::string field = format.substr(i, end - i + 1);
        const char letter = format[end];
        i = end + 1;
        // Arguments are taken strictly in the format's order: 's' as a C string, integer letters
        // and 'c' as int, every other letter as double.
        if (letter == 's') {
            s += platform::FormatC(field.c_str(), va_arg(args, const char*));
        } else if (std::string_view("diuxXc").find(letter) != std::string_view::npos) {
            s += platform::FormatC(field.c_str(), va_arg(args, int));
        } else {
            const double v = va_arg(args, double);
            std::string shown = platform::FormatC(field.c_str(), v);
            // The value printed as zero when its sign bit is set and the printed mantissa has no
            // digit 1–9. Example: -0.04 with "%5.1f" prints " -0.0", which has no such digit, so
            // 0.0 is printed instead and gives "  0.0". -0.0 itself is caught by signbit as well.
            const std::size_t digit = shown.find_first_of("123456789");
            const std::size_t exponent = shown.find_first_of("eE");
            if (std::signbit(v) && (digit == std::string::npos || (exponent != std::string::npos && digit > exponent)))
                shown = platform::FormatC(field.c_str(), 0.0);
            s += shown;
        }
    }
    va_end(args);
    return s;
}
