#include "platform/base/Numbers.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <string_view>
#include <vector>

namespace platform {
namespace {

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches this thread to the C locale for the scope of a call.
class CLocaleScope {
  public:
    CLocaleScope() : old_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(old_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t old_;
};

} // namespace

std::string VFormatC(const char* format, va_list args) {
    CLocaleScope scope;
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

std::string FormatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VFormatC(format, args);
    va_end(args);
    return s;
}

int ScanC(const char* text, const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    const int n = std::vsscanf(text, format, args);
    va_end(args);
    return n;
}

double StrToDoubleC(const char* text, char** end) {
    return strtod_l(text, end, CLocale());
}

double AtofC(const char* text) {
    return strtod_l(text, nullptr, CLocale());
}

int AtoiC(const char* text) {
    // atoi's result for values beyond int is undefined; clamp as strtol does.
    const long v = strtol_l(text, nullptr, 10, CLocale());
    if (v > 2147483647L) return 2147483647;
    if (v < -2147483647L - 1) return -2147483647 - 1;
    return static_cast<int>(v);
}

namespace {

// A width or precision read from a format; anything beyond the cap counts as the cap plus one.
constexpr int kFieldCap = 1000000;

int ReadField(const std::string& f, std::size_t& i) {
    int v = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        v = std::min(v * 10 + (f[i] - '0'), kFieldCap + 1);
        ++i;
    }
    return v;
}

// The conversion letters of `f` and, per conversion, its width and precision (0 when not given).
bool ParseFormat(const std::string& f, std::string& letters, std::vector<int>* fields) {
    letters.clear();
    if (fields) fields->clear();
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (++i >= f.size()) return false;
        if (f[i] == '%') continue;
        while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos)
            ++i;
        const int width = ReadField(f, i);
        int precision = 0;
        if (i < f.size() && f[i] == '.') {
            ++i;
            precision = ReadField(f, i);
        }
        if (i >= f.size() || std::string_view("diuxXcsfFeEgG").find(f[i]) == std::string_view::npos)
            return false;
        letters += f[i];
        if (fields) {
            fields->push_back(width);
            fields->push_back(precision);
        }
    }
    return true;
}

// How far a translated field may exceed the built-in one's: room for a longer word in a column,
// not for a field that makes every formatting allocate megabytes.
constexpr int kFieldAllowance = 64;

} // namespace

bool FormatConversions(const std::string& f, std::string& out) {
    return ParseFormat(f, out, nullptr);
}

const std::string& CheckedFormat(const std::string& translated, const std::string& builtIn) {
    std::string want, have;
    std::vector<int> builtInFields, fields;
    if (translated.empty() || !ParseFormat(builtIn, want, &builtInFields) ||
        !ParseFormat(translated, have, &fields) || want != have)
        return builtIn;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] > std::max(builtInFields[i], 0) + kFieldAllowance) return builtIn;
    return translated;
}

void SetNumericLocaleC() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace platform
