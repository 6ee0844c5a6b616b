/*
 * Reads the model text format one line and one value at a time. ModTextSource wraps a binary line
 * reader: it counts lines, cuts each line at a NUL byte, skips brace comment blocks and
 * upper-cases what it returns. A caller then walks a cursor over that line. NextToken takes the
 * keyword, and ParseInt and ParseFloat read values. After each value they require a separator or
 * the end of the text. They share the caller's error flag, so once it is set every later parse
 * returns 0 without reading.
 */
#include "modeldata/ModText.h"

#include "platform/base/Numbers.h"

#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// After a value: the end of the text or a separator (consumed); anything else is an error.
void TakeSeparator(const char*& p, const char* separators, bool& error) {
    // At the end of the text no separator is needed and the cursor stays on the NUL, so the next
    // parse sets the error.
    if (*p == '\0') return;
    if (std::strchr(separators, *p))
        ++p;
    else
        error = true;
}

} // namespace

std::string_view NextToken(const char*& cursor) {
    const char* start = cursor;
    // A blank wins over a line end: for "P 1,2" the token is "P" and the cursor lands on "1".
    const char* blank = std::strchr(start, ' ');
    if (blank) {
        cursor = blank + 1;
        return std::string_view(start, blank - start);
    }
    const char* end = std::strchr(start, '\r');
    if (!end) end = std::strchr(start, '\n');
    if (!end) end = start + std::strlen(start);
    cursor = end;
    return std::string_view(start, end - start);
}

int ParseInt(const char*& cursor, const char* separators, bool& error) {
    if (*cursor == '\0') error = true;
    if (error) return 0;
    // strtol: white space, sign, digits; without digits nothing is consumed.
    const char* p = cursor;
    while (IsCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* digits = p;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Accumulation stops once the value passes INT_MAX, so a long digit run cannot overflow;
        // the clamp below then gives INT_MAX for "99999999999".
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
        ++p;
    }
    // With no digits, the cursor goes back to its start, before any white space and sign, so for
    // "-x" TakeSeparator sees the '-' and sets the error.
    if (p == digits) {
        p = cursor;
        value = 0;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    TakeSeparator(p, separators, error);
    cursor = p;
    return static_cast<int>(value);
}

float ParseFloat(const char*& cursor, const char* separators, bool& error) {
    if (*cursor == '\0') error = true;
    if (error) return 0.0f;
    const char* p = cursor;
    while (IsCSpace(*p))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* mant = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    double value = 0.0;
    // A lone "." has no digits and is rejected, while "5." and ".5" are accepted.
    if (p == mant || (p == mant + 1 && *mant == '.')) {
        p = cursor; // no digits: nothing consumed
    } else {
        // The exponent is taken only when a digit follows, so for "1e" parsing stops on the 'e'
        // and the separator check fails there.
        if (*p == 'e' || *p == 'E') {
            const char* e = p + 1;
            if (*e == '+' || *e == '-') ++e;
            if (*e >= '0' && *e <= '9') {
                while (*e >= '0' && *e <= '9')
                    ++e;
                p = e;
            }
        }
        // from_chars does not accept a leading '+', so it is skipped here; strtod below is still
        // given the sign.
        const char* first = *start == '+' ? start + 1 : start;
        auto res = std::from_chars(first, p, value);
        // Out of range both ways: strtod's answer (infinity when too big, 0 when too small).
        if (res.ec == std::errc::result_out_of_range)
            value = platform::StrToDoubleC(std::string(start, p).c_str());
        // A number beyond a float is no number the model can use: the line fails.
        if (!(std::fabs(value) <= FLT_MAX)) {
            // For example "1e39" parses as a double but exceeds FLT_MAX, so it returns 0 with the
            // error set.
            error = true;
            value = 0.0;
        }
    }
    TakeSeparator(p, separators, error);
    cursor = p;
    return static_cast<float>(value);
}

// Only spaces are skipped, so a tab counts as more on the line.
bool HasMoreOnLine(const char*& cursor) {
    while (*cursor == ' ')
        ++cursor;
    char c = *cursor;
    return !(c == ';' || c == '\r' || c == '\n' || c == '\0');
}

void UpperCaseAscii(std::string& line) {
    for (char& c : line)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

ModTextSource::ModTextSource(std::string content, int maxChars)
    : in_(std::move(content), platform::LineReader::Mode::Binary), maxChars_(maxChars) {}

bool ModTextSource::RawLine(std::string& line) {
    // The reader takes a buffer size, so each piece holds at most maxChars characters.
    if (!in_.Fgets(line, maxChars_ + 1)) return false;
    ++lineNumber_;
    // A NUL byte ends the text the reader sees, as it would in a C buffer.
    std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    return true;
}

bool ModTextSource::NextLine(std::string& line) {
    if (!RawLine(line)) return false;
    // Every line from the '{' line up to the next line starting with '}' is consumed, and that
    // closing line is returned. Text that ends inside the block returns false.
    if (!line.empty() && line[0] == '{') {
        do {
            if (!RawLine(line)) return false;
        } while (line.empty() || line[0] != '}');
    }
    UpperCaseAscii(line);
    return true;
}

bool ModTextSource::ReadBytes(std::string& out, std::size_t n) {
    return in_.ReadBytes(out, n);
}

bool ModTextSource::TakeBytes(std::string_view& out, std::size_t n) {
    return in_.TakeBytes(out, n);
}
