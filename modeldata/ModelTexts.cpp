/*
 * Looks each text up through the installed services by id, falling back to the German text beside
 * it; the formatted form lets CheckedFormat choose which format string the caller's arguments go
 * into.
 */
#include "modeldata/ModelTexts.h"

#include "modeldata/ModelServices.h"
#include "platform/base/Numbers.h"

#include <cstdarg>

std::string ModelText(int id, const char* german) {
    std::string text = Services().LoadString(id);
    return text.empty() ? std::string(german) : text;
}

std::string FormatModelText(int id, const char* german, ...) {
    const std::string builtIn = german;
    const std::string translated = Services().LoadString(id);
    const std::string& format = platform::CheckedFormat(translated, builtIn);
    va_list args;
    va_start(args, german);
    std::string s = platform::VFormatC(format.c_str(), args);
    va_end(args);
    return s;
}
