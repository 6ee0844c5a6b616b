#include "flight/CScan.h"

#include <charconv>
#include <climits>
#include <cmath>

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
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    const char* digits = q;
    while (q < end && IsDigit(*q))
        ++q;
    return q == digits ? 0 : static_cast<std::size_t>(q - p);
}

bool ParseInt(const char* p, std::size_t n, int& out) {
    bool neg = false;
    std::size_t i = 0;
    if (p[0] == '+' || p[0] == '-') {
        neg = p[0] == '-';
        i = 1;
    }
    long long v = 0;
    for (; i < n; ++i) {
        v = v * 10 + (p[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    out = static_cast<int>(v);
    return true;
}

// Length of the %f text at p (decimal with optional exponent), 0 when none.
std::size_t FloatExtent(const char* p, const char* end) {
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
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
            while (*w && r < end && (*r | 0x20) == *w) {
                ++r;
                ++w;
            }
            if (!*w)
                return static_cast<std::size_t>(r - p);
        }
        return 0;
    }
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        if (e < end && IsDigit(*e)) {
            while (e < end && IsDigit(*e))
                ++e;
            q = e;
        }
    }
    return static_cast<std::size_t>(q - p);
}

bool ParseFloat(const char* p, std::size_t n, float& out) {
    const char* b = p;
    const char* e = p + n;
    if (*b == '+')
        ++b;
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace

bool CScan::Int(int& out) {
    const char* q = p_;
    while (q < end_ && IsSpace(*q))
        ++q;
    std::size_t n = IntExtent(q, end_);
    if (n == 0 || !ParseInt(q, n, out))
        return false;
    p_ = q + n;
    return true;
}

bool CScan::Float(float& out) {
    const char* q = p_;
    while (q < end_ && IsSpace(*q))
        ++q;
    std::size_t n = FloatExtent(q, end_);
    if (n == 0)
        return false;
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

CStream::CStream(std::string_view content) {
    text_.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == 0x1A)
            break;
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            continue;
        text_.push_back(c);
    }
}

bool CStream::Int(int& out) {
    CScan s(text_.data() + pos_, text_.data() + text_.size());
    if (!s.Int(out))
        return false;
    pos_ = static_cast<std::size_t>(s.Pos() - text_.data());
    return true;
}

bool CStream::Float(float& out) {
    CScan s(text_.data() + pos_, text_.data() + text_.size());
    const bool ok = s.Float(out);
    pos_ = static_cast<std::size_t>(s.Pos() - text_.data()); // also past a refused number
    return ok;
}

bool CStream::Fgets(std::string& out, int size) {
    out.clear();
    if (pos_ >= text_.size() || size <= 1)
        return false;
    while (pos_ < text_.size() && static_cast<int>(out.size()) < size - 1) {
        const char c = text_[pos_++];
        out.push_back(c);
        if (c == '\n')
            break;
    }
    return true;
}

bool CStream::Word(std::string& out, int max) {
    for (;;) {
        while (pos_ < text_.size() && IsSpace(text_[pos_]))
            ++pos_;
        if (pos_ >= text_.size())
            return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_]))
            ++pos_;
        if (static_cast<int>(pos_ - start) <= max) {
            out.assign(text_, start, pos_ - start);
            return true;
        }
    }
}
