/*
 * Reads numbers and words from text by sscanf/fscanf rules. CScan works on a raw character range:
 * it skips blanks, measures how long the number text is, converts exactly that span with the
 * platform's locale-free routines, and moves its position only as far as the rules allow. CStream
 * keeps its place in a LineReader. Each call scans the reader's remaining text with a fresh CScan,
 * then skips the reader forward by the distance that scan moved. The word forms first cut out the
 * next blank-delimited word and always pass it whole.
 */
#include "flight/CScan.h"

#include "platform/base/Numbers.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the %d text at p (sign and digits), 0 when none.
std::size_t IntExtent(const char* p, const char* end) {
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    const char* digits = q;
    while (q < end && IsDigit(*q))
        ++q;
    // A lone sign has no digits and counts as no number, so "-x" gives 0 while "-12x" gives 3.
    return q == digits ? 0 : static_cast<std::size_t>(q - p);
}

// The conversion itself is the platform's locale-free one: the rules are the C runtime's.
bool ParseInt(const char* p, std::size_t n, int& out) {
    // The range has no terminator, so the span is copied to make the conversion stop exactly at
    // its end.
    out = platform::AtoiC(std::string(p, n).c_str());
    return true;
}

// Length of the %f text at p (decimal with optional exponent), 0 when none.
std::size_t FloatExtent(const char* p, const char* end) {
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    bool digits = false;
    while (q < end && IsDigit(*q)) {
        ++q;
        digits = true;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && IsDigit(*q)) {
            ++q;
            digits = true;
        }
    }
    if (!digits) {
        // "inf", "infinity" and "nan" are numbers to fscanf; they are consumed and then refused.
        for (const char* word : {"infinity", "inf", "nan"}) {
            const char* w = word;
            const char* r = q;
            // OR-ing 0x20 lowercases ASCII letters, so "INF" matches. "infinity" is tried before
            // "inf" so the longer word is taken whole. The extent counts from p, so "-inf" gives
            // 4.
            while (*w && r < end && (*r | 0x20) == *w) {
                ++r;
                ++w;
            }
            if (!*w) return static_cast<std::size_t>(r - p);
        }
        // A bare "." or sign with no digits and no such word is no number.
        return 0;
    }
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        // The exponent counts only when a digit follows, so in "1e+" only the "1" is read.
        if (e < end && IsDigit(*e)) {
            while (e < end && IsDigit(*e))
                ++e;
            q = e;
        }
    }
    return static_cast<std::size_t>(q - p);
}

bool ParseFloat(const char* p, std::size_t n, float& out) {
    double v = platform::StrToDoubleC(std::string(p, n).c_str());
    // Magnitudes above 3.0e38 are refused here so the cast to float cannot overflow to infinity.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace

bool CScan::Int(int& out) {
    const char* q = p_;
    while (q < end_ && IsSpace(*q))
        ++q;
    std::size_t n = IntExtent(q, end_);
    // On failure p_ stays where it was.
    if (n == 0 || !ParseInt(q, n, out)) return false;
    p_ = q + n;
    return true;
}

bool CScan::Float(float& out) {
    const char* q = p_;
    while (q < end_ && IsSpace(*q))
        ++q;
    std::size_t n = FloatExtent(q, end_);
    if (n == 0) return false;
    // Unlike Int, the position moves before conversion, so a refused value is not read again.
    p_ = q + n; // a number that is not finite is read past and refused
    return ParseFloat(q, n, out);
}

bool CScan::Lit(char c) {
    if (p_ < end_ && *p_ == c) {
        ++p_;
        return true;
    }
    return false;
}

CStream::CStream(std::string_view content) : in_(std::string(content), platform::LineReader::Mode::Text) {}

bool CStream::Int(int& out) {
    const std::string_view rest = in_.Rest();
    CScan s(rest.data(), rest.data() + rest.size());
    if (!s.Int(out)) return false;
    // The distance includes the leading blanks the scan skipped.
    in_.Skip(static_cast<std::size_t>(s.Pos() - rest.data()));
    return true;
}

bool CStream::Float(float& out) {
    const std::string_view rest = in_.Rest();
    CScan s(rest.data(), rest.data() + rest.size());
    const bool ok = s.Float(out);
    in_.Skip(static_cast<std::size_t>(s.Pos() - rest.data())); // also past a refused number
    return ok;
}

namespace {

// The next word of `rest` (after blanks) as [begin, end) offsets; begin == end at the end.
std::pair<std::size_t, std::size_t> NextWord(std::string_view rest) {
    std::size_t begin = 0;
    while (begin < rest.size() && IsSpace(rest[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < rest.size() && !IsSpace(rest[end]))
        ++end;
    return {begin, end};
}

} // namespace

bool CStream::IntWord(int& out) {
    const std::string_view rest = in_.Rest();
    const auto [begin, end] = NextWord(rest);
    CScan s(rest.data() + begin, rest.data() + end);
    // The reader passes the whole word even when the parse fails or stops early: "12abc" yields 12
    // and consumes all five characters.
    in_.Skip(end);
    // begin == end means only blanks were left.
    return begin < end && s.Int(out);
}

bool CStream::FloatWord(float& out) {
    const std::string_view rest = in_.Rest();
    const auto [begin, end] = NextWord(rest);
    CScan s(rest.data() + begin, rest.data() + end);
    in_.Skip(end);
    return begin < end && s.Float(out);
}

bool CStream::Fgets(std::string& out, int size) {
    return in_.Fgets(out, size);
}

bool CStream::Word(std::string& out, int max) {
    for (;;) {
        std::string_view rest = in_.Rest();
        std::size_t start = 0;
        while (start < rest.size() && IsSpace(rest[start]))
            ++start;
        // Only blanks remain, so they are consumed and the call reports the end.
        if (start >= rest.size()) {
            in_.Skip(start);
            return false;
        }
        std::size_t end = start;
        while (end < rest.size() && !IsSpace(rest[end]))
            ++end;
        in_.Skip(end);
        // A word longer than max is dropped and the loop tries the next one: with max 3, "abcd ef"
        // yields "ef".
        if (static_cast<int>(end - start) <= max) {
            out.assign(rest.substr(start, end - start));
            return true;
        }
    }
}
