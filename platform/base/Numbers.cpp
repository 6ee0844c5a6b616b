#include "platform/base/Numbers.h"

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

bool FormatConversions(const std::string& f, std::string& out) {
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
        if (i >= f.size() || std::string_view("diuxXcsfFeEgG").find(f[i]) == std::string_view::npos)
            return false;
        out += f[i];
    }
    return true;
}

const std::string& CheckedFormat(const std::string& translated, const std::string& builtIn) {
    std::string want, have;
    if (translated.empty() || !FormatConversions(builtIn, want) || !FormatConversions(translated, have) ||
        want != have)
        return builtIn;
    return translated;
}

void SetNumericLocaleC() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace platform
