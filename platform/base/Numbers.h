#pragma once
// printf/scanf-compatible formatting and parsing that always uses the C locale
// (decimal point), whatever the process locale is. Thread-safe (uselocale).
#include <cstdarg>
#include <string>

namespace platform {

std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* format, va_list args);
// sscanf in the C locale; returns what sscanf returns.
int ScanC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
double StrToDoubleC(const char* text, char** end = nullptr);
// atof/atoi as the C runtime gives them, locale-free.
double AtofC(const char* text);
int AtoiC(const char* text);

// The conversion letters of a printf format in order ("%5.1f m, %d" -> "fd"); false for what a
// text from a language pack must not hold: '*', "%n", length modifiers, an unknown conversion or
// a '%' at the end. A translated format is used only when its letters equal the built-in one's.
bool FormatConversions(const std::string& format, std::string& letters);
// `translated` when it takes the same arguments as `builtIn` and none of its widths or precisions
// exceeds the built-in one's by more than a few dozen characters, else `builtIn`.
const std::string& CheckedFormat(const std::string& translated, const std::string& builtIn);

// Every program calls this right after creating its QApplication (which sets the locale from
// the environment): numbers in files and texts use the decimal point.
void SetNumericLocaleC();

} // namespace platform
