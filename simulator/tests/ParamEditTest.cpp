#include "simulator/ParamEditModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<ParamSlot> Table() {
    std::vector<ParamSlot> t(PHYSIK_PARAM_SLOTS);
    for (auto& s : t) {
        s.isFloat = 1;
        s.min = -1000.0f;
        s.max = 1e9f;
    }
    return t;
}

TEST(ParamEdit, DisplayForm) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {2.0f, "2 "},     {0.123456f, "0.1235 "},       {0.00004f, "0 "},
        {-1.5f, "-1.5 "}, {1234567.0f, "1.23457e+06 "}, {1e8f, "X"},
        {-1e8f, "X"},     {99999999.0f, "X"},           {3.4e38f, "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatParamValue(c.value), c.text) << c.value;
}

TEST(ParamEdit, ReadingLinesBack) {
    struct Case {
        const char* text;
        float min, max;
        float value;
    };
    const Case cases[] = {
        {"1,5", -10, 10, 1.5f},          // a comma for the point
        {"-", -10, 10, 0.0f},            // a lone minus reads as 0
        {"", 0.5f, 10, 0.5f},            // empty: 0, then the minimum
        {"-7", -5, 10, -5.0f},           // below the minimum
        {"12.5", -5, 10, 10.0f},         // above the maximum
        {"1.23457e6", 0, 1e7f, 1234570}, // the reader takes exponents
        {"3 4", -10, 10, 3.0f},          // a blank ends the number
        {"2.5.1", -10, 10, 2.5f},
        {"abc", 1, 10, 1.0f},
        {"1e", -10, 10, 1.0f}, // an exponent without digits is not taken
        {"1111111111111111111111111111119999", 0, 1e30f, 1.11111111e29f}, // only 30 characters count
    };
    for (const Case& c : cases) {
        auto t = Table();
        t[5].min = c.min;
        t[5].max = c.max;
        ParamEditModel m;
        const int slots[] = {5, 0};
        m.Setup(slots, t);
        m.SetLineText(0, c.text);
        EXPECT_NEAR(m.ParseLine(0), c.value, std::fabs(c.value) * 1e-6f + 1e-6f) << c.text;
        EXPECT_NEAR(m.LineValue(0), c.value, std::fabs(c.value) * 1e-6f + 1e-6f) << c.text;
    }
}

TEST(ParamEdit, UnsetMarker) {
    auto t = Table();
    t[3].value = 1e8f;
    t[4].value = -1e8f;
    t[4].min = -1e9f;
    ParamEditModel m;
    const int slots[] = {3, 4, 0};
    m.Setup(slots, t);
    EXPECT_EQ(m.Text(), "X\r\nX");
    m.LeaveLine(0);
    m.LeaveLine(1);
    EXPECT_EQ(m.Text(), "X\r\nX");
    EXPECT_FALSE(m.Commit()); // untouched X lines keep their values, -1e8 included
    EXPECT_FLOAT_EQ(t[4].value, -1e8f);
    // Typing over the X gives a clamped number.
    m.SetLineText(0, "-5000");
    m.LeaveLine(0);
    EXPECT_EQ(m.LineText(0), "-1000 ");
    // A line beginning with X reads as 1e8 and stores nothing.
    m.SetLineText(1, "X7");
    EXPECT_FLOAT_EQ(m.ParseLine(1), 1e8f);
}

TEST(ParamEdit, ChangeMarksAndCommit) {
    auto t = Table();
    t[1].value = 0.123456f; // more decimals than the display shows
    t[2].value = 7.0f;
    t[3].value = 50.0f; // clamped on leaving
    t[3].max = 40.0f;
    ParamEditModel m;
    const int slots[] = {1, 2, 3, 0};
    m.Setup(slots, t);
    ASSERT_EQ(m.LineCount(), 3);
    for (int i = 0; i < 3; ++i)
        m.LeaveLine(i);
    // Lines the pilot did not touch are no change, even when their display is rounded.
    EXPECT_EQ(m.LineText(0), "0.1235 ");
    EXPECT_FLOAT_EQ(m.LineValue(0), 0.123456f);
    EXPECT_EQ(m.LineText(2), "40 ");
    EXPECT_TRUE(m.Commit()); // only the clamped one moved
    EXPECT_FLOAT_EQ(t[1].value, 0.123456f);
    EXPECT_FLOAT_EQ(t[3].value, 40.0f);

    ParamEditModel n;
    n.Setup(slots, t);
    EXPECT_FALSE(n.Commit()); // never left: the exact table values
    n.SetLineText(1, "7.000005");
    n.LeaveLine(1);
    EXPECT_FALSE(n.Commit()); // within 0.00001
    n.SetLineText(1, "7.5");
    n.LeaveLine(1);
    EXPECT_TRUE(n.Commit());
    ParamEditModel never;
    EXPECT_FALSE(never.Commit());
}

TEST(ParamEdit, BaseValueAndLinks) {
    auto t = Table();
    t[3].value = 100.0f; // POWER percentage
    t[3].base = 100.0f;
    t[3].link = 36;
    t[36].value = 1.2f; // MOTORLEISTUNG
    t[36].base = 1.2f;
    t[36].link = 3;
    ParamEditModel percent;
    const int pslots[] = {3, 0};
    percent.Setup(pslots, t);
    percent.SetLineText(0, "50");
    percent.LeaveLine(0);
    percent.Commit();
    EXPECT_FLOAT_EQ(t[36].value, 0.6f); // 50 % of the base

    ParamEditModel physics;
    const int fslots[] = {36, 0};
    physics.Setup(fslots, t);
    physics.SetLineText(0, "0.3");
    physics.LeaveLine(0);
    physics.Commit();
    EXPECT_FLOAT_EQ(t[3].value, 25.0f); // 0.3 is 25 % of 1.2

    t[36].base = 0.0f;
    physics.Commit();
    EXPECT_FLOAT_EQ(t[3].value, 0.0f);

    physics.FormatBase(0);
    EXPECT_EQ(physics.LineText(0), "0 ");
}

TEST(ParamEdit, ListLimits) {
    auto t = Table();
    std::vector<int> slots;
    for (int s = 1; s <= 60; ++s)
        slots.push_back(s);
    ParamEditModel m;
    m.Setup(slots, t);
    EXPECT_EQ(m.LineCount(), 49);
    const int withBad[] = {1, 500, -2, 2, 0, 3};
    m.Setup(withBad, t);
    EXPECT_EQ(m.LineCount(), 2); // slots beyond the table are left out; 0 ends the list
}

TEST(ParamEdit, KeyFilter) {
    for (char c : std::string("0123456789.,-\b"))
        EXPECT_TRUE(ParamEditAcceptsChar(c)) << int(c);
    for (char c : std::string("aXe+ \t"))
        EXPECT_FALSE(ParamEditAcceptsChar(c)) << int(c);
}

} // namespace

// Text can enter a line other than the current one (a middle-click paste, a drop, an input method)
// and OK follow before that line is left: what the list shows is what Commit stores.
TEST(ParamEditCommit, StoresWhatEveryLineShowsLeftOrNot) {
    auto t = Table();
    t[1].value = 0.123456f; // untouched: keeps its exact value
    t[2].value = 0.0f;
    t[3].value = 5.0f;
    t[3].max = 40.0f;
    t[4].value = 7.0f;
    ParamEditModel m;
    const int slots[] = {1, 2, 3, 4, 0};
    m.Setup(slots, t);
    m.SetLineText(1, "0100 "); // a paste after the figure shown
    m.SetLineText(3, "2,5");
    m.SetLineText(2, "77"); // above the maximum
    EXPECT_TRUE(m.Commit());
    EXPECT_FLOAT_EQ(t[1].value, 0.123456f);
    EXPECT_FLOAT_EQ(t[2].value, 100.0f);
    EXPECT_FLOAT_EQ(t[3].value, 40.0f);
    EXPECT_FLOAT_EQ(t[4].value, 2.5f);
    // Committed lines read as written: a second Commit changes nothing.
    EXPECT_FALSE(m.Commit());
}
