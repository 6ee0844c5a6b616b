/*
 * Tests the Windows-1252, UTF-8 and UTF-16 conversions: every byte but NUL round-trips, sample
 * characters map both ways, characters with no 1252 byte and malformed UTF-8 or UTF-16 become a
 * replacement character, fixed UTF-16 fields are cut before a pair that does not fit, and case
 * folding and comparison follow 1252 rather than ASCII.
 */
#include "platform/base/CodePage.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, Every1252ByteRoundTripsThroughUtf8AndUtf16) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
    // The UTF-8 form of all 255 characters survives a trip through UTF-16 unchanged.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(Cp1252ToUtf8(all))), Cp1252ToUtf8(all));
}

TEST(CodePage, KnownCharacters) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x80", "\u20AC"},                               // euro sign
        {"\x9F", "\u0178"},                               // Y with diaeresis
        {"\xE4\xF6\xFC\xDF", "äöüß"}, {"\x81", "\u0081"}, // undefined in 1252: the C1 control
        {"\x8A\x9A", "\u0160\u0161"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(CodePage, UnrepresentableAndMalformedBecomeReplacement) {
    EXPECT_EQ(Utf8ToCp1252("a\u4E2Db"), "a?b");
    EXPECT_EQ(Utf8ToCp1252("a\U0001F600b", '_'), "a_b");
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");           // truncated sequence
    // Each byte of an overlong or surrogate encoding gets its own replacement: two and three
    // question marks.
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");        // overlong
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80x"), "???x"); // encoded surrogate
    EXPECT_EQ(Utf16ToCp1252(u"\u4E2D\u00e9"), "?\xE9");
    EXPECT_EQ(Utf16ToCp1252(std::u16string(1, char16_t(0xD800)) + u"x"), "?x"); // lone surrogate
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\U0001F600");
    EXPECT_EQ(Utf8ToUtf16("\U0001F600"), u"\U0001F600");
    EXPECT_TRUE(IsValidUtf8("a\u00e9\u4E2D\U0001F600"));
    for (const char* bad : {"a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;

    // A fixed field is cut before a pair that would not fit whole, and zero-filled.
    char16_t field[4];
    std::fill(std::begin(field), std::end(field), u'x');
    Utf8ToFixedUtf16("ab\U0001F600", field, 4);
    // After the cut, the rest of the field is zero-filled, not left holding the earlier x's.
    EXPECT_EQ(std::u16string(field, 4), std::u16string(u"ab\0\0", 4));
    Utf8ToFixedUtf16("a\U0001F600", field, 4);
    // Here the pair fits: 'a', its two units and the terminating zero fill all four.
    EXPECT_EQ(std::u16string(field, 4), std::u16string(u"a\U0001F600\0", 4));
}

TEST(CodePage, CaseFolding) {
    // Folding also covers letters outside the ASCII range, such as 0xFF to 0x9F and 0x9A to 0x8A.
    EXPECT_EQ(ToUpper1252("abz\xE4\xFF\x9A\xF7"), "ABZ\xC4\x9F\x8A\xF7"); // ÷ has no case
    EXPECT_EQ(ToLower1252("ABZ\xC4\x9F\x8A\xD7"), "abz\xE4\xFF\x9A\xD7"); // × has no case
    EXPECT_TRUE(EqualsNoCase("Heli\\Trainer.MOD", "HELI\\trainer.mod"));
    EXPECT_TRUE(EqualsNoCase("Über", "üBER"));
    EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
    EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    // A string that matches the start of a longer one sorts first.
    EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
}
