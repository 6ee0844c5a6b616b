/*
 * Checks that the C-locale number helpers format and parse with a decimal point while the whole
 * process runs under a German locale whose C library uses a decimal comma. The GermanLocale
 * fixture saves the current LC_ALL name, switches to de_DE.UTF-8, skips when that locale is
 * missing, asserts the comma really appears, and restores the saved name after each test.
 */
#include "platform/base/Numbers.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// The whole process under a German locale, as a user's desktop would set it.
class GermanLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        // Passing nullptr to setlocale only queries the current name. The returned pointer can be
        // overwritten by the next setlocale call, so it is copied into old_ at once, with "C" used
        // when it is null.
        const char* old = std::setlocale(LC_ALL, nullptr);
        old_ = old ? old : "C";
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        char buf[16];
        // This probe proves the switch took effect, so a passing test cannot come from a locale
        // that still prints a point.
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        ASSERT_STREQ(buf, "1,5") << "the locale should really use a decimal comma";
    }
    // Restores the name saved in SetUp so the other tests in the same process run under it.
    void TearDown() override { std::setlocale(LC_ALL, old_.c_str()); }
    std::string old_;
};
} // namespace

// The cases cover flags, field widths, precision, signed and hex integers and strings. FormatC
// must therefore behave like the C-locale printf for every conversion, not only for floats.
TEST_F(GermanLocale, FormattingUsesTheDecimalPoint) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {FormatC("%f", 1.5), "1.500000"},
        {FormatC("%g", 0.0001234), "0.0001234"},
        {FormatC("%g", 1e20), "1e+20"},
        {FormatC("%.3f", -2.0005), "-2.001"},
        {FormatC("% .3f", 3.14159), " 3.142"},
        {FormatC("%5.0f", 42.4), "   42"},
        {FormatC("%3.2f", 7.0), "7.00"},
        {FormatC("%d,%4d", -3, 12), "-3,  12"},
        {FormatC("%X", 0xBEEFu), "BEEF"},
        {FormatC("%s", std::string(1000, 'x').c_str()), std::string(1000, 'x')}, // beyond the small buffer
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// ScanC returns the count of assigned conversions as sscanf does: 2 and 5 here, EOF for empty
// input and 0 when the first conversion fails. The comma in "%f,%f" is a literal separator, so
// 1.25 must still parse with a point.
TEST_F(GermanLocale, ParsingUsesTheDecimalPoint) {
    float a = 0, b = 0;
    EXPECT_EQ(ScanC("1.25,-3.5", "%f,%f", &a, &b), 2);
    EXPECT_EQ(a, 1.25f);
    EXPECT_EQ(b, -3.5f);

    int v[5] = {};
    EXPECT_EQ(ScanC("1,2,3,4,5", "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]), 5);
    EXPECT_EQ(v[4], 5);
    unsigned x = 0;
    EXPECT_EQ(ScanC("1aF", "%X", &x), 1);
    EXPECT_EQ(x, 0x1AFu);
    EXPECT_EQ(ScanC("", "%d", &v[0]), EOF);
    EXPECT_EQ(ScanC("abc", "%d", &v[0]), 0);

    // StrToDoubleC leaves end just past the parsed number. AtofC and AtoiC skip leading blanks and
    // stop at the first character that cannot continue the number, giving 0 for "abc".
    char* end = nullptr;
    const char* text = "2.75rest";
    EXPECT_EQ(StrToDoubleC(text, &end), 2.75);
    EXPECT_STREQ(end, "rest");
    EXPECT_EQ(AtofC("  -0.5e1x"), -5.0);
    EXPECT_EQ(AtofC("1,5"), 1.0); // a comma is not a decimal separator here
    EXPECT_EQ(AtoiC(" -12abc"), -12);
    EXPECT_EQ(AtoiC("abc"), 0);
}

// %.17g gives enough significant digits for every double to read back bit-identically, so a locale
// slip in either direction changes the value or the scan count.
TEST_F(GermanLocale, DoublesRoundTripExactly) {
    const double values[] = {0.1, -1234.5678, 1e-300, 3.141592653589793, 6.02214076e23};
    for (double d : values) {
        double back = 0;
        ASSERT_EQ(ScanC(FormatC("%.17g", d).c_str(), "%lf", &back), 1);
        EXPECT_EQ(back, d);
    }
}

// SetNumericLocaleC must change only LC_NUMERIC: printf then prints a point, while LC_MESSAGES
// still reports the German name the fixture set. The LC_ALL restore in TearDown undoes it.
TEST_F(GermanLocale, SetNumericLocaleCKeepsTheRestOfTheLocale) {
    SetNumericLocaleC();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8");
}
