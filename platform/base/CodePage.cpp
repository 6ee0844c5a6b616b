/*
 * Converts text among Windows-1252 bytes, UTF-8 and UTF-16, and folds case for comparison. Code
 * that reads UTF-8 or UTF-16 decodes one code point at a time with NextUtf8 or NextUtf16, which
 * advance the caller's index and return kBad for malformed input, then re-encodes with AppendUtf8,
 * AppendUtf16 or the 1252 lookup. 1252 bytes below 0x80 and from 0xA0 are their own code points,
 * so only the 32-entry table is ever searched. Malformed input becomes U+FFFD in Unicode output,
 * the caller's replacement byte in 1252 output, and 0x110000 plus the byte when folding.
 */
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// 0x80..0x9F of Windows-1252; the five undefined bytes map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t ByteToUnit(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
    return b;
}

// -1 when 1252 cannot hold the code point.
int CodePointToByte(char32_t cp) {
    // Every other code point must be found by a linear search of the table. A code point in
    // 0x80..0x9F therefore maps back only when the table holds it.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Example: 0xE9 takes the two-byte branch and gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 |
    // (0xE9 & 0x3F) = 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at i (advancing i); kBad for a malformed one (one byte consumed).
char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return kBad;
    }
    // A truncated sequence consumes only its lead byte, so the bytes after it are decoded afresh.
    if (i + len > s.size()) {
        ++i;
        return kBad;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kBad;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Example: C0 80 decodes to 0, which is below kMin[2] = 0x80, so this overlong form is
    // rejected. C3 A9 decodes to 0xE9 and passes.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kBad;
    }
    i += len;
    return cp;
}

// Decodes one UTF-16 unit or pair; kBad for a lone surrogate.
char32_t NextUtf16(std::u16string_view s, std::size_t& i) {
    const char16_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF) return u;
    if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        const char16_t lo = s[i++];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
    }
    return kBad;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

char32_t FoldUpper(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    // The Latin-1 lowercase range moves down 32, as ASCII does, except 0xF7, which is left as it
    // is.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
    if (cp == 0xFF) return 0x178;
    if (cp == 0x161 || cp == 0x153 || cp == 0x17E) return cp - 1; // š œ ž
    return cp;
}

} // namespace

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, ByteToUnit(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextUtf8(text, i);
        // Each malformed byte costs one replacement: a trailing E2 82 is cut short, consumes E2
        // alone, then 82 fails as a lead byte, giving two replacement characters.
        const int b = cp == kBad ? -1 : CodePointToByte(cp);
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Every table entry is below 0x10000, so each byte becomes exactly one UTF-16 unit.
    for (char c : text)
        out += ByteToUnit(static_cast<unsigned char>(c));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextUtf16(text, i);
        const int b = cp == kBad ? -1 : CodePointToByte(cp);
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextUtf8(text, i);
        // As in Utf8ToCp1252, each malformed byte yields its own U+FFFD.
        AppendUtf16(out, cp == kBad ? U'\uFFFD' : cp);
    }
    return out;
}

void Utf8ToFixedUtf16(std::string_view text, char16_t* field, std::size_t chars) {
    if (chars == 0) return;
    std::u16string w = Utf8ToUtf16(text);
    if (w.size() > chars - 1) {
        w.resize(chars - 1);
        // Removing a trailing high surrogate keeps the field from ending in half a pair.
        if (!w.empty() && w.back() >= 0xD800 && w.back() <= 0xDBFF) w.pop_back();
    }
    // The whole field is zeroed first, so every unit after the text, including the last, is NUL.
    std::fill(field, field + chars, u'\0');
    std::copy(w.begin(), w.end(), field);
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (NextUtf8(text, i) == kBad) return false;
    return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextUtf16(text, i);
        AppendUtf8(out, cp == kBad ? U'\uFFFD' : cp);
    }
    return out;
}

std::string ToUpper1252(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // This works on 1252 bytes, not UTF-8: lowercase letters move down 32, three bytes move
        // down 0x10, and 0xFF becomes 0x9F.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
            c = static_cast<char>(b - 32);
        else if (b == 0x9A || b == 0x9C || b == 0x9E)
            c = static_cast<char>(b - 0x10); // š œ ž
        else if (b == 0xFF)
            c = static_cast<char>(0x9F); // ÿ
    }
    return out;
}

std::string ToLower1252(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // The mapping is the exact inverse of ToUpper1252's, byte for byte.
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
            c = static_cast<char>(b + 32);
        else if (b == 0x8A || b == 0x8C || b == 0x8E)
            c = static_cast<char>(b + 0x10);
        else if (b == 0x9F)
            c = static_cast<char>(0xFF);
    }
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t i0 = i, j0 = j;
        char32_t ca = NextUtf8(a, i), cb = NextUtf8(b, j);
        // Malformed bytes compare as themselves, above every character.
        ca = ca == kBad ? 0x110000 + static_cast<unsigned char>(a[i0]) : FoldUpper(ca);
        cb = cb == kBad ? 0x110000 + static_cast<unsigned char>(b[j0]) : FoldUpper(cb);
        // The first differing folded code point decides: "abc" against "ABD" gives -1.
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other after folding, the shorter one sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::u32string FoldNoCase(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t i0 = i;
        const char32_t cp = NextUtf8(text, i);
        // It uses the same mapping as CompareNoCase, so comparing two results element by element
        // orders the texts as CompareNoCase does.
        out += cp == kBad ? 0x110000 + static_cast<unsigned char>(text[i0]) : FoldUpper(cp);
    }
    return out;
}

} // namespace platform
