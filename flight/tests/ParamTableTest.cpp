/*
 * Tests the parameter-table readers. A descriptor text, made of a header line and one line per
 * slot, fills each ParamSlot's type, limits, partner link and default. A .PAR text then overwrites
 * the values, the two text lines and the keyed extras. The link setters keep percentage and
 * physics partners in step. Each test builds a fresh slot vector, runs a reader and checks fields
 * slot by slot; the .PAR tests first load a descriptor, because that reader takes its slot range
 * and types from the header. The last test loads the shipped descriptor files and checks that
 * every slot is described and all ranges agree.
 */
#include "flight/ParamTable.h"

#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Numbers in the files must not follow the process locale.
class GermanLocale {
  public:
    // Calling setlocale with nullptr only queries the current locale, so the name is saved before
    // switching; if the query gives null, "C" is restored instead. active_ records whether
    // de_DE.UTF-8 is installed, so a test can skip instead of silently running under the C locale.
    GermanLocale() {
        const char* old = std::setlocale(LC_ALL, nullptr);
        old_ = old ? old : "C";
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Restores the saved locale on every scope exit, including GTEST_SKIP and failed ASSERTs, so
    // later tests do not inherit the comma decimal separator.
    ~GermanLocale() { std::setlocale(LC_ALL, old_.c_str()); }
    bool Active() const { return active_; }

  private:
    // A copy is kept because the string returned by setlocale may be overwritten by the next
    // setlocale call.
    std::string old_;
    bool active_ = false;
};

// The default size is the physics table; pass SIM_PARAM_SLOTS to get the smaller simulation table.
std::vector<ParamSlot> FreshTable(int n = PHYSIK_PARAM_SLOTS) {
    return std::vector<ParamSlot>(static_cast<std::size_t>(n));
}

// The header fields map in order to modelType, settingCount, firstPhysicsSlot, physicsCount and
// lastSlot of slot 0. On each slot line the slot number comes before "//", followed by the type
// and a second field. Float lines then give min, max and link, and integer lines give intMin and
// intMax. The default is the number after "=", with blanks around it allowed here. CRLF endings
// and lines without the marker are not counted as rejected.
TEST(Descriptor, ReadsHeaderColumnsAndDefaults) {
    const std::string text = "// 0,10,11,66,76 header\r\n"
                             "; a comment line without the marker\r\n"
                             "  11// 1,0   0.5,20,3   MASSE=3.2\r\n"
                             "   5// 0,0   0,2        KREISELTYP = 2\r\n"
                             "   7// 1,0   -1,1,0     no default here\r\n"
                             "   8// 1,0   -4,4,0     default at the far end of the line =-2.5\r\n";
    auto t = FreshTable();
    // Pre-set so the test can show that a line with no "=" still sets the limits but leaves the
    // value alone.
    t[7].value = 0.25f;
    ParamReadResult r = ReadParameterIniText(text, t);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rejectedLines, 0);
    EXPECT_EQ(t[0].info.modelType, 0);
    EXPECT_EQ(t[0].info.settingCount, 10);
    EXPECT_EQ(t[0].info.firstPhysicsSlot, 11);
    EXPECT_EQ(t[0].info.physicsCount, 66);
    EXPECT_EQ(t[0].info.lastSlot, 76);

    EXPECT_EQ(t[11].isFloat, 1);
    EXPECT_FLOAT_EQ(t[11].min, 0.5f);
    EXPECT_FLOAT_EQ(t[11].max, 20.0f);
    EXPECT_EQ(t[11].link, 3);
    EXPECT_FLOAT_EQ(t[11].value, 3.2f);
    EXPECT_FLOAT_EQ(t[11].base, 3.2f);

    EXPECT_EQ(t[5].isFloat, 0);
    EXPECT_EQ(t[5].intMin, 0);
    EXPECT_EQ(t[5].intMax, 2);
    EXPECT_EQ(t[5].intValue, 2);
    EXPECT_FLOAT_EQ(t[5].base, 2.0f); // an integer slot's base is its value

    EXPECT_FLOAT_EQ(t[7].min, -1.0f); // limits set, value kept
    EXPECT_FLOAT_EQ(t[7].value, 0.25f);
    EXPECT_FLOAT_EQ(t[8].value, -2.5f);
}

// Each case is read after a valid header into a fresh table of the given size. The read as a whole
// still succeeds but counts exactly one rejected line, and no slot changes. Slot 36 is refused in
// the simulation table, while the shipped file below describes slot 35.
TEST(Descriptor, RejectsLinesThatBreakTheGrammar) {
    struct Case {
        const char* line;
        int tableSize;
    };
    const Case cases[] = {
        {"12// 1,0   0,1,0  fewer than four characters before the marker=1", PHYSIK_PARAM_SLOTS},
        {"// 1,0   0,1,0  nothing before the marker=1", PHYSIK_PARAM_SLOTS},
        {" 115// 1,0   0,1,0  slot beyond the table=1", PHYSIK_PARAM_SLOTS},
        {"  36// 1,0   0,1,0  slot beyond the simulation table=1", SIM_PARAM_SLOTS},
        {"  -3// 1,0   0,1,0  negative slot=1", PHYSIK_PARAM_SLOTS},
        {"   0// 1,0   0,1,0  the header slot=1", PHYSIK_PARAM_SLOTS},
        {"  ab// 1,0   0,1,0  no number=1", PHYSIK_PARAM_SLOTS},
        {"  11// 1", PHYSIK_PARAM_SLOTS},
        {"  11// x,0   0,1,0  no type=1", PHYSIK_PARAM_SLOTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto t = FreshTable(c.tableSize);
        const std::vector<ParamSlot> before = t;
        ParamReadResult r = ReadParameterIniText(std::string("// 0,1,2,3,4\n") + c.line + "\n", t);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.rejectedLines, 1);
        // Starts at 1 because the header line has just written slot 0.
        for (int s = 1; s < c.tableSize; ++s) {
            EXPECT_EQ(t[s].isFloat, before[s].isFloat);
            EXPECT_EQ(t[s].value, before[s].value);
            EXPECT_EQ(t[s].intValue, before[s].intValue);
        }
    }
}

// "  11// 1,0   0,10,0  MASSE=1" is 28 characters, so the first 99-character piece is that text
// plus 71 blanks and parses as slot 11 with default 1. The second piece starts with the remaining
// 9 blanks and then the slot-12 line, so it is read as slot 12 with default 7.
TEST(Descriptor, ALongLineArrivesInPiecesOfNinetyNine) {
    // The second piece of an overlong line is a line of its own.
    std::string line = "  11// 1,0   0,10,0  MASSE=1" + std::string(80, ' ') + "  12// 1,0   0,10,0  X=7\n";
    auto t = FreshTable();
    ReadParameterIniText("// 0,1,2,3,4\n" + line, t);
    EXPECT_FLOAT_EQ(t[11].value, 1.0f);
    EXPECT_FLOAT_EQ(t[12].value, 7.0f);
}

TEST(Descriptor, MissingFileOrHeaderLeavesTheTableAndSaysWhy) {
    testing_support::TempDir dir;
    auto t = FreshTable();
    t[3].value = 42.0f;
    // A missing file gives ok false, and the error text names the file.
    ParamReadResult missing = ReadParameterIni("HELI\\NOPE.INI", t);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("NOPE.INI"), std::string::npos);

    dir.Write("bad.ini", "no header here\n   3// 1,0   0,100,0  X=7\n");
    // The header is checked before any slot line is applied, so slot 3 keeps 42.
    ParamReadResult noHeader = ReadParameterIni("bad.ini", t);
    EXPECT_FALSE(noHeader.ok);
    EXPECT_FLOAT_EQ(t[3].value, 42.0f);

    // A header whose slot ranges leave the table is refused as well.
    for (const char* header : {"// 0,10,11,66", "// 0,10,11,66,115", "// 0,10,100,20,76", "// 0,-1,11,66,76",
                               "// 0,10,2147483647,66,76", "// 0,10,11,2147483647,76"}) {
        // The refused headers are: four fields only, lastSlot 115 outside the table, a physics
        // block starting at 100 with 20 slots, a negative settingCount, and values near INT_MAX
        // whose sums would overflow.
        EXPECT_FALSE(ReadParameterIniText(std::string(header) + "\n   3// 1,0   0,100,0  X=7\n", t).ok)
            << header;
        EXPECT_FLOAT_EQ(t[3].value, 42.0f);
    }

    // Only the ok flag is checked: model types 0 and 7 both fail here.
    ParamReadResult defaults = LoadDefaultParameters(t, 0);
    EXPECT_FALSE(defaults.ok);
    EXPECT_FALSE(LoadDefaultParameters(t, 7).ok);
}

// A helicopter table with the header and slot types that the .PAR reader relies on.
std::vector<ParamSlot> HeliTable() {
    // lastSlot is 5. Slots 1 and 4 are float partners linked to each other, 3 is an unlinked
    // float, and 2 and 5 are integers. This lets the .PAR tests place names at 6 and 7 and
    // exercise both slot kinds.
    auto t = FreshTable();
    std::string d = "// 0,3,4,2,5\n"
                    "   1// 1,0   0,200,4   A=100\n"
                    "   2// 0,0   0,1       B=1\n"
                    "   3// 1,0   0,10,0    C=1\n"
                    "   4// 1,0   0,10,1    D=2\n"
                    "   5// 0,0   0,9       E=3\n";
    EXPECT_TRUE(ReadParameterIniText(d, t).ok);
    return t;
}

TEST(ParFile, ReadsValuesNamesAndKeysUnderAGermanLocale) {
    GermanLocale german;
    if (!german.Active()) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    auto t = HeliTable();
    // The numbers for slots 1 to 5 are whitespace-separated in any line layout, and text after the
    // fifth number is ignored. The next two lines land in slots 6 and 7, and after them come
    // KEY=value words. The German locale proves that "2.25" and "3.5e-1" are still read with a
    // decimal point.
    ReadParFile("80.5 0\r\n2.25\t3.5e-1\r\n  7 trailing text\r\n"
                "Trainer\\Alpha\xE4\r\n" // Windows-1252

                "zweitakt_laut\r\n"
                "VORSPUR=1.5 EXP_NICK=25 EXP_ROLL = 30 VERSION=5 J_RPM_INC=40.5\r\n",
                t);
    EXPECT_FLOAT_EQ(t[1].value, 80.5f);
    EXPECT_FLOAT_EQ(t[1].base, 80.5f);
    EXPECT_EQ(t[2].intValue, 0);
    EXPECT_FLOAT_EQ(t[2].base, 0.0f);
    EXPECT_FLOAT_EQ(t[3].value, 2.25f);
    EXPECT_FLOAT_EQ(t[4].value, 0.35f);
    EXPECT_EQ(t[5].intValue, 7);
    EXPECT_FLOAT_EQ(t[5].base, 7.0f);
    // The name read as Windows-1252 comes back from SlotName as UTF-8.
    EXPECT_EQ(SlotName(t[6]), "Trainer\\Alpha\u00e4");
    EXPECT_EQ(SlotName(t[7]), "zweitakt_laut");

    EXPECT_FLOAT_EQ(t[ParSlot::VORSPUR].value, 1.5f);
    EXPECT_FLOAT_EQ(t[ParSlot::EXP_NICK].value, 25.0f);
    EXPECT_FLOAT_EQ(t[ParSlot::EXP_NICK].base, 25.0f);
    EXPECT_FLOAT_EQ(t[ParSlot::EXP_ROLL].value, 0.0f); // blanks around "=" set nothing
    EXPECT_EQ(t[ParSlot::VERSION].intValue, 5);
    EXPECT_FLOAT_EQ(t[ParSlot::J_RPM_INC].value, 40.5f);
    EXPECT_FLOAT_EQ(t[ParSlot::CG_FW_Y].value, 1001.0f); // not given: stays above 1000
    EXPECT_FLOAT_EQ(t[ParSlot::CG_FW_Y].base, 0.0f);

    // A word longer than 71 characters is skipped whole, not cut into a key of its own.
    auto u = HeliTable();
    // The first word is 70 + 10 = 80 characters, over the limit. EXP_GIER therefore keeps its
    // default 0, while the next word EXP_ROLL=3 is applied.
    ReadParFile("1 1 1 1 1\nn\ns\n" + std::string(70, 'x') + "EXP_GIER=9 EXP_ROLL=3\n", u);
    EXPECT_FLOAT_EQ(u[ParSlot::EXP_GIER].value, 0.0f);
    EXPECT_FLOAT_EQ(u[ParSlot::EXP_ROLL].value, 3.0f);
}

TEST(ParFile, EndingAfterTheValuesGivesTheDefaultNamesAndExtras) {
    // Each variant ends right after the five numbers, with no newline, LF or CRLF.
    for (const char* text : {"1 1 1 1 1", "1 1 1 1 1\n", "1 1 1 1 1\r\n"}) {
        SCOPED_TRACE(text);
        auto t = HeliTable();
        // Pre-set to 55 so the test shows that the reader resets the extras to their defaults
        // before looking for keys.
        t[ParSlot::EXP_GIER].value = 55.0f;
        ReadParFile(text, t);
        EXPECT_EQ(SlotName(t[6]), "TRAINER");
        EXPECT_EQ(SlotName(t[7]), "zweitakt");
        EXPECT_FLOAT_EQ(t[ParSlot::EXP_GIER].value, 0.0f);
        EXPECT_FLOAT_EQ(t[ParSlot::EXP_GIER].min, -100.0f);
        EXPECT_FLOAT_EQ(t[ParSlot::J_RPM_DEC].value, 20.0f);
        EXPECT_EQ(t[ParSlot::VERSION].intValue, 4);
        EXPECT_FLOAT_EQ(t[ParSlot::CG_FW_Z].value, 1001.0f);
    }
}

TEST(ParFile, UnreadableNumbersKeepTheOldValue) {
    auto t = HeliTable();
    t[3].value = 9.0f;
    t[3].base = 1.0f;
    t[4].value = 6.0f;
    // "abc" is no number; "nan" and overflow are no numbers either.
    ReadParFile("5 1 abc\nname\n", t);
    // "5" and "1" fill slots 1 and 2. "abc" cannot be read, so slot 3 keeps its value 9, and its
    // base is moved to that kept 9 rather than left at 1.
    EXPECT_FLOAT_EQ(t[1].value, 5.0f);
    EXPECT_FLOAT_EQ(t[3].value, 9.0f);
    EXPECT_FLOAT_EQ(t[3].base, 9.0f);
    EXPECT_FLOAT_EQ(t[4].value, 6.0f);
    // One value a line: a line that is no number keeps its slot, and the slots after it read their own.
    auto w = HeliTable();
    w[3].value = 9.0f;
    // With one value per line, the "abc" line is passed over and "7" goes to slot 4. "2,5" gives 2
    // to the integer slot 5 because reading stops at the comma; no German locale is active here.
    ReadParFile("5\n1\nabc\n7\n2,5\nModell\nviertakt\n", w);
    EXPECT_FLOAT_EQ(w[3].value, 9.0f);
    EXPECT_FLOAT_EQ(w[4].value, 7.0f);
    EXPECT_EQ(w[5].intValue, 2) << "the number at the start of the line";
    EXPECT_EQ(SlotName(w[6]), "Modell");
    EXPECT_EQ(SlotName(w[7]), "viertakt");

    // Numbers that are not finite are read past but never stored.
    auto u = HeliTable();
    // Each token uses up one slot even when it is not stored. "1e999" leaves slot 1 at its default
    // 100, "nan" leaves slot 3 at 1, "-INF" leaves slot 4 at 2, and "8" still reaches slot 5.
    ReadParFile("1e999 0 nan -INF 8\nn\ns\nEXP_NICK=inf\n", u);
    EXPECT_FLOAT_EQ(u[1].value, 100.0f);
    EXPECT_EQ(u[2].intValue, 0);
    EXPECT_FLOAT_EQ(u[3].value, 1.0f);
    EXPECT_FLOAT_EQ(u[4].value, 2.0f);
    EXPECT_EQ(u[5].intValue, 8);
    EXPECT_FLOAT_EQ(u[ParSlot::EXP_NICK].value, 0.0f);

    // A number too small for a double is 0, as fscanf reads it, and the next one stays in line.
    auto v = HeliTable();
    // The underflow stores 0 in slot 1 without shifting the later tokens: "0" goes to slot 2 and
    // "7" to slot 3.
    ReadParFile("1e-400 0 7\n", v);
    EXPECT_FLOAT_EQ(v[1].value, 0.0f);
    EXPECT_FLOAT_EQ(v[3].value, 7.0f);
}

TEST(ParFile, AHeaderPointingPastTheTableReadsNothingOutsideIt) {
    auto t = FreshTable();
    // The header claims 5000 slots. The numbers may only land in slots that exist, and the keyed
    // extras still end at their defaults, such as J_RPM_INC 20.
    t[0].info.lastSlot = 5000;
    ReadParFile("1 2 3\nname\nsound\n", t); // must stay inside the 115 slots
    EXPECT_FLOAT_EQ(t[ParSlot::J_RPM_INC].value, 20.0f);
}

TEST(ParamLinks, PercentageAndPhysicsSlotsFollowEachOther) {
    auto t = HeliTable();
    t[4].base = 2.0f;
    // Slot 1 is the percentage partner of slot 4: 150 % of base 2.0 gives 150 / 100 × 2.0 = 3.0 in
    // slot 4.
    SetPercentageSlot(t, 1, 150.0f);
    EXPECT_FLOAT_EQ(t[1].value, 150.0f);
    EXPECT_FLOAT_EQ(t[4].value, 3.0f); // 150 % of the partner's base

    // In the reverse direction, 1.0 / base 2.0 × 100 gives 50 % in slot 1.
    SetLinkedPhysicsSlot(t, 4, 1.0f);
    EXPECT_FLOAT_EQ(t[1].value, 50.0f);

    // A base this small yields 0 in the partner instead of a huge percentage.
    t[4].base = 0.00005f; // no division by a vanishing base
    SetLinkedPhysicsSlot(t, 4, 1.0f);
    EXPECT_FLOAT_EQ(t[1].value, 0.0f);
}

// The shipped descriptor files: every slot described, defaults within limits, partners mutual,
// divisors of the flight models positive and the stall-curve ratios fit for an arc cosine.
struct Shipped {
    // The file path is relative to TALVER_SHIPPED_DATA.
    const char* file;
    int tableSize;
    // The highest slot that must be described; slots from 1 up to this value are checked.
    int lastSlot;
    std::vector<int> positive; // slots the flight models divide by
};

TEST(ShippedDescriptors, AreCompleteAndSafe) {
    const Shipped files[] = {
        {"HELI/HELI.INI", PHYSIK_PARAM_SLOTS, HelSlot::LAST, {HelSlot::MASSE,
                                                              HelSlot::ROTORDURCHMESSER,
                                                              HelSlot::ROTORDURCHM_H,
                                                              HelSlot::ROTORDREHZAHL,
                                                              HelSlot::ROTORDREHZAHL_H,
                                                              HelSlot::MOTORDREHZAHL,
                                                              HelSlot::HAUPTROTORUEBERS,
                                                              HelSlot::GETRIEBEWIRKUNGSGR,
                                                              HelSlot::J_ROTOR,
                                                              HelSlot::V_HRSERVO,
                                                              HelSlot::J_ROLL,
                                                              HelSlot::J_NICK,
                                                              HelSlot::J_GIER,
                                                              HelSlot::HAUPT_CT_X,
                                                              HelSlot::HAUPT_CT_Z,
                                                              HelSlot::HAUPT_CR,
                                                              HelSlot::SPORN_CT_XZ,
                                                              HelSlot::SPORN_CR,
                                                              HelSlot::ROTORBLATTIEFE,
                                                              HelSlot::ROTORBLATTIEFE_H}},
        {"FLUGZEUG/FLUGZEUG.INI",
         PHYSIK_PARAM_SLOTS,
         FluSlot::LAST,
         {FluSlot::MASSE, FluSlot::SPANNWEITE, FluSlot::D_NICK, FluSlot::D_ROLL, FluSlot::D_GIER,
          FluSlot::F_TIEFE_I, FluSlot::F_TIEFE_A, FluSlot::ALPHA_MAX, FluSlot::ALPHA_ABRISS, FluSlot::CA_MAX,
          FluSlot::J_ROLL, FluSlot::J_NICK, FluSlot::J_GIER, FluSlot::HAUPT_CT_X, FluSlot::HAUPT_CT_Z,
          FluSlot::HAUPT_CR, FluSlot::SPORN_CT_XZ, FluSlot::SOPRN_CR, FluSlot::L_HEBEL}},
        {"SIMPARA.INI", SIM_PARAM_SLOTS, 35, {SimSlot::ZEITDEHNUNG, SimSlot::MAX_FPS}},
    };
    for (const Shipped& f : files) {
        SCOPED_TRACE(f.file);
        auto t = FreshTable(f.tableSize);
        for (auto& s : t)
            s.isFloat = 0xEE; // marks slots no line described
        ParamReadResult r = ReadParameterIni(std::string(TALVER_SHIPPED_DATA) + "/" + f.file, t);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rejectedLines, 0);
        for (int s = 1; s <= f.lastSlot; ++s) {
            SCOPED_TRACE(s);
            const ParamSlot& p = t[static_cast<std::size_t>(s)];
            // ASSERT, so an undescribed slot stops this file's check before its default limits are
            // compared.
            ASSERT_NE(p.isFloat, 0xEE);
            if (p.isFloat) {
                EXPECT_LE(p.min, p.max);
                EXPECT_GE(p.value, p.min);
                EXPECT_LE(p.value, p.max);
                if (p.link != 0) {
                    // A link must point back: slot s names p.link as its partner, so that slot
                    // must name s, as slots 1 and 4 do in HeliTable.
                    EXPECT_EQ(t[static_cast<std::size_t>(p.link)].link, s);
                }
            } else {
                EXPECT_GE(p.intValue, p.intMin);
                EXPECT_LE(p.intValue, p.intMax);
            }
        }
        for (int s : f.positive)
            EXPECT_GT(t[static_cast<std::size_t>(s)].min, 0.0f) << "slot " << s;
        // The airplane file is recognised by its lastSlot; only it carries the lift and stall
        // slots.
        if (f.lastSlot == FluSlot::LAST) {
            // acos(CA_ABRISS / CA_MAX) and acos(CA_ABRISS_INV / CA_MIN) over the whole ranges.
            EXPECT_GE(t[FluSlot::CA_ABRISS].min, 0.0f);
            // Bounding CA_ABRISS by CA_MAX's minimum keeps the quotient within 0..1 for any values
            // both slots may take. The inverted pair mirrors this with both values negative, for
            // example -0.5 / -1.0 = 0.5.
            EXPECT_LE(t[FluSlot::CA_ABRISS].max, t[FluSlot::CA_MAX].min);
            EXPECT_LT(t[FluSlot::CA_MIN].max, 0.0f);
            EXPECT_LE(t[FluSlot::CA_ABRISS_INV].max, 0.0f);
            EXPECT_GE(t[FluSlot::CA_ABRISS_INV].min, t[FluSlot::CA_MIN].max);
            // Stall angles stay apart from the lift-curve ends and from 90 degrees.
            EXPECT_GT(t[FluSlot::ALPHA_ABRISS].min, t[FluSlot::ALPHA_MAX].max);
            EXPECT_LT(t[FluSlot::ALPHA_ABRISS_INV].max, t[FluSlot::ALPHA_MIN].min);
            EXPECT_LT(t[FluSlot::ALPHA_MIN].max, 0.0f);
            EXPECT_LT(t[FluSlot::ALPHA_ABRISS].max, 90.0f);
            EXPECT_GT(t[FluSlot::ALPHA_ABRISS].min, 1.5f);
            EXPECT_GT(t[FluSlot::ALPHA_ABRISS_INV].min, -90.0f);
        }
    }
}

} // namespace
