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

// Every program calls this right after creating its QApplication (which sets the locale from
// the environment): numbers in files and texts use the decimal point.
void SetNumericLocaleC();

} // namespace platform
