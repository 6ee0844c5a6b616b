/*
 * Tests the line tokenizer and number parsers of the model text format, and the line source that
 * feeds them. Each table case starts a cursor at the text, calls one reader, and checks three
 * things: the value, the error flag and where the cursor stopped. The tables therefore fix how
 * much input each reader consumes as well as what it returns. The line source cases cover
 * upper-casing, comment blocks, splitting of long lines and raw byte blocks read between lines.
 */
#include "modeldata/ModText.h"

#include <cmath>

#include <gtest/gtest.h>

#include "modeldata/ModelLimits.h"

namespace {

TEST(ModText, NextToken) {
    struct Case {
        const char* line;
        const char* token;
        const char* rest;
    } cases[] = {
        {"P 1,2", "P", "1,2"},          {" P 1,2", "", "P 1,2"}, // a leading blank gives an empty token
        {"HELI\r\n", "HELI", "\r\n"},   {"HELI\n", "HELI", "\n"},
        {"WURFSTART", "WURFSTART", ""}, {";comment here", ";comment", "here"},
    };
    // The blank after a token is consumed but a line ending is not: "P 1,2" leaves "1,2" while
    // "HELI\r\n" leaves "\r\n". A leading blank ends the token at once without moving the cursor.
    for (const Case& c : cases) {
        const char* cur = c.line;
        EXPECT_EQ(NextToken(cur), c.token) << c.line;
        EXPECT_STREQ(cur, c.rest) << c.line;
    }
}

TEST(ModText, ParseIntTable) {
    struct Case {
        const char* text;
        const char* seps;
        int value;
        bool error;
        const char* rest;
    } cases[] = {
        {"12,3", SEP_A, 12, false, "3"},
        {"  -7 x", SEP_A, -7, false, "x"},
        {"5;", SEP_A, 5, true, ";"},         // ';' is not in (a)
        {"5;rest", SEP_B, 5, false, "rest"}, // consumed
        {"5\r\n", SEP_B, 5, false, "\n"},
        {"5", SEP_A, 5, false, ""},   // end of text counts as separator
        {",4", SEP_A, 0, false, "4"}, // empty field reads 0
        {"x,", SEP_A, 0, true, "x,"},
        {"", SEP_A, 0, true, ""},
        {"99999999999,", SEP_A, 2147483647, false, ""},
    };
    // Leading blanks are skipped and one separator from the given set is consumed. A character
    // outside the set sets the error and leaves the cursor on it, as ';' does under SEP_A. Input
    // past the int range clamps to 2147483647 without an error.
    for (const Case& c : cases) {
        const char* cur = c.text;
        bool err = false;
        EXPECT_EQ(ParseInt(cur, c.seps, err), c.value) << c.text;
        EXPECT_EQ(err, c.error) << c.text;
        EXPECT_STREQ(cur, c.rest) << c.text;
    }
}

TEST(ModText, ParseFloatTable) {
    struct Case {
        const char* text;
        const char* seps;
        float value;
        bool error;
        const char* rest;
    } cases[] = {
        {" 0.125, 2", SEP_A, 0.125f, false, " 2"},
        {"-1.5E2;", SEP_C, -150.0f, false, ""},
        {"1e-1 ", SEP_B, 0.1f, false, ""},
        {".5,", SEP_A, 0.5f, false, ""},
        {"3.,", SEP_A, 3.0f, false, ""},
        {"1E,", SEP_A, 1.0f, true, "E,"},
        {"NAN,", SEP_A, 0.0f, true, "NAN,"}, // no inf or nan from a file
        {"0X10,", SEP_A, 0.0f, true, "X10,"},
        {",", SEP_A, 0.0f, false, ""},
        {"2.5", SEP_A, 2.5f, false, ""},
        {"1e-400,", SEP_A, 0.0f, false, ""}, // too small is 0, as strtod gives it
        {"-1e-310,", SEP_A, 0.0f, false, ""},
        {"1e999,", SEP_A, 0.0f, true, ""}, // beyond a float: no number a model can use
        {"-1e999,", SEP_A, 0.0f, true, ""},
        {"3.5e38,", SEP_A, 0.0f, true, ""},
        {"3.4e38,", SEP_A, 3.4e38f, false, ""},
    };
    // Only the separator is consumed, so " 0.125, 2" leaves " 2". Overflowing a float, as 3.5e38
    // does, reads 0 with the error set, while 3.4e38 still fits; underflow reads 0 with no error.
    for (const Case& c : cases) {
        const char* cur = c.text;
        bool err = false;
        EXPECT_FLOAT_EQ(ParseFloat(cur, c.seps, err), c.value) << c.text;
        EXPECT_EQ(err, c.error) << c.text;
        EXPECT_STREQ(cur, c.rest) << c.text;
    }
}

TEST(ModText, FloatsIgnoreTheLocale) {
    const char* saved = setlocale(LC_NUMERIC, nullptr);
    std::string keep = saved ? saved : "C";
    // This locale uses a comma as its decimal separator, so reading "1.25" as 1.25 shows the
    // parser does not depend on the locale.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    const char* cur = "1.25,";
    bool err = false;
    EXPECT_FLOAT_EQ(ParseFloat(cur, SEP_A, err), 1.25f);
    EXPECT_FALSE(err);
    setlocale(LC_NUMERIC, keep.c_str());
}

TEST(ModText, ErrorFlagIsSticky) {
    const char* cur = "1;2,3";
    bool err = false;
    // Once the flag is set, every later read of either kind returns 0 and leaves the cursor where
    // it is.
    EXPECT_EQ(ParseInt(cur, SEP_A, err), 1);
    EXPECT_TRUE(err);
    EXPECT_EQ(ParseInt(cur, SEP_A, err), 0);
    EXPECT_EQ(ParseFloat(cur, SEP_A, err), 0.0f);
    EXPECT_STREQ(cur, ";2,3"); // nothing more read
}

TEST(ModText, EndCheck) {
    struct Case {
        const char* text;
        bool more;
    } cases[] = {{"", false},   {"   ", false}, {"  ;p12", false}, {" \r\n", false},
                 {"\n", false}, {" 5", true},   {"x", true}};
    // Blanks, a line ending, or a ';' comment after blanks all mean the line holds nothing more.
    for (const Case& c : cases) {
        const char* cur = c.text;
        EXPECT_EQ(HasMoreOnLine(cur), c.more) << '"' << c.text << '"';
    }
}

TEST(ModText, SourceSplitsLongLinesAndSkipsCommentBlocks) {
    std::string longLine(130, 'a');
    // Lines come back upper-cased with their endings kept. Lines from "{" up to the one starting
    // with "}" are skipped, but that closing line is returned. The 130-character line arrives as
    // pieces of 119 and 11 that share line number 6, and the last line has no ending.
    std::string text = "p 1\r\n{ start\nP hidden\n}closing\n" + longLine + "\nlast";
    ModTextSource src(text, EditorLimits::LINE_CHARS);
    std::string line;
    ASSERT_TRUE(src.NextLine(line));
    EXPECT_EQ(line, "P 1\r\n");
    EXPECT_EQ(src.LineNumber(), 1);
    ASSERT_TRUE(src.NextLine(line));
    EXPECT_EQ(line, "}CLOSING\n");
    EXPECT_EQ(src.LineNumber(), 4);
    ASSERT_TRUE(src.NextLine(line));
    EXPECT_EQ(line.size(), 119u);
    ASSERT_TRUE(src.NextLine(line));
    EXPECT_EQ(line, std::string(11, 'A') + "\n");
    EXPECT_EQ(src.LineNumber(), 6);
    ASSERT_TRUE(src.NextLine(line));
    EXPECT_EQ(line, "LAST");
    EXPECT_FALSE(src.NextLine(line));

    // Asking for more than the seven bytes left fails without consuming anything, so the 3-byte
    // read still starts at "abc". Those bytes come back as they are, not upper-cased, and line
    // reading resumes right after them.
    ModTextSource bytes("TEXDATA 3\nabcP 1\n", 159);
    ASSERT_TRUE(bytes.NextLine(line));
    std::string raw;
    EXPECT_FALSE(bytes.ReadBytes(raw, 100));
    ASSERT_TRUE(bytes.ReadBytes(raw, 3));
    EXPECT_EQ(raw, "abc");
    ASSERT_TRUE(bytes.NextLine(line));
    EXPECT_EQ(line, "P 1\n");

    // The same block as a view into the text.
    ModTextSource viewed("TEXDATA 3\nabcP 1\n", 159);
    ASSERT_TRUE(viewed.NextLine(line));
    std::string_view block;
    EXPECT_FALSE(viewed.TakeBytes(block, 100));
    ASSERT_TRUE(viewed.TakeBytes(block, 3));
    EXPECT_EQ(block, "abc");
    ASSERT_TRUE(viewed.NextLine(line));
    EXPECT_EQ(line, "P 1\n");
}

TEST(ModText, LimitsOfBothBuildsCoexist) {
    static_assert(EditorLimits::MAX_MODEL_P == 2000 && SimLimits::MAX_MODEL_P == 2050);
    EXPECT_LT(EditorLimits::LINE_CHARS, SimLimits::LINE_CHARS);
}

} // namespace
