/*
 * Tests BinaryWriter and BinaryReader: a mixed record written and read back field by field,
 * little-endian byte order, fixed-size 8-bit and UTF-16 text fields, and the reader's failure
 * state. A read past the end sets that state, and every later read keeps it, returning zeros or
 * empty values.
 */
#include "platform/base/BinaryIO.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(BinaryIO, RoundTripIsLittleEndianFieldByField) {
    BinaryWriter w;
    // Written as zero first, so that PatchU32 can overwrite these four bytes once the rest is laid
    // out.
    w.U32(0); // patched below
    w.U8(0xAB);
    w.I16(-2);
    w.U64(0x0102030405060708ull);
    w.F32(1.5f);
    w.F64(-0.25);
    w.FixedString("Trainer", 5);
    w.FixedString16(u"Rotor\u00e4", 8);
    w.PatchU32(0, 0xCAFEBABE);

    const std::vector<std::uint8_t>& d = w.Data();
    // Fixed fields take their whole width however short the text: 5 bytes, and 8 units of 2 bytes.
    ASSERT_EQ(d.size(), 4u + 1 + 2 + 8 + 4 + 8 + 5 + 16);
    // Little-endian: the lowest byte of the patched value comes first, the highest at index 3.
    EXPECT_EQ(d[0], 0xBE);
    EXPECT_EQ(d[3], 0xCA);
    EXPECT_EQ(d[5], 0xFE); // -2 as FE FF
    EXPECT_EQ(d[6], 0xFF);

    BinaryReader r(d);
    EXPECT_EQ(r.U32(), 0xCAFEBABEu);
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U64(), 0x0102030405060708ull);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F64(), -0.25);
    EXPECT_EQ(r.FixedString(5), "Trai"); // cut to n - 1, NUL-terminated
    EXPECT_EQ(r.FixedString16(8), u"Rotor\u00e4");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);

    // A UTF-16 field is cut before a pair that would not fit whole.
    BinaryWriter pair;
    // With a field of 4 units and one kept for the terminator, the pair would need units 2 and 3
    // with no room left, so only "ab" is stored.
    pair.FixedString16(u"ab\U0001F600", 4);
    BinaryReader back(pair.Data());
    EXPECT_EQ(back.FixedString16(4), u"ab");
}

TEST(BinaryIO, ShortReadsFailAndStayFailed) {
    const std::uint8_t bytes[] = {1, 2, 3};
    BinaryReader r{std::span<const std::uint8_t>(bytes)};
    EXPECT_EQ(r.U16(), 0x0201);
    // Four bytes wanted, one left: it returns 0 and leaves the position at 2.
    EXPECT_EQ(r.U32(), 0u); // only one byte left
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Pos(), 2u);
    EXPECT_EQ(r.U8(), 0u); // failed state sticks even though a byte remains
    EXPECT_TRUE(r.Failed());

    struct Case {
        const char* what;
        bool (*read)(BinaryReader&);
    };
    const Case cases[] = {
        {"Bytes",
         [](BinaryReader& b) {
             std::uint8_t out[4] = {9, 9, 9, 9};
             b.Bytes(out, 4);
             return out[0] == 0 && out[3] == 0;
         }},
        {"Span", [](BinaryReader& b) { return b.Span(4).empty(); }},
        {"FixedString", [](BinaryReader& b) { return b.FixedString(4).empty(); }},
        {"FixedString16 huge", [](BinaryReader& b) { return b.FixedString16(SIZE_MAX / 2 + 2).empty(); }},
        {"Skip",
         [](BinaryReader& b) {
             b.Skip(SIZE_MAX);
             return true;
         }},
        {"Seek", [](BinaryReader& b) { return !b.Seek(4); }},
        {"U64", [](BinaryReader& b) { return b.U64() == 0; }},
    };
    for (const Case& c : cases) {
        BinaryReader b{std::span<const std::uint8_t>(bytes)};
        EXPECT_TRUE(c.read(b)) << c.what;
        EXPECT_TRUE(b.Failed()) << c.what;
        // Whatever fails, the position never passes the end.
        EXPECT_LE(b.Pos(), b.Size()) << c.what;
    }
}

TEST(BinaryIO, FixedFieldsStopAtNulAndSeekToEndIsFine) {
    const std::uint8_t bytes[] = {'a', 'b', 0, 'c', 'x', 0, 0, 0};
    BinaryReader r{std::span<const std::uint8_t>(bytes)};
    EXPECT_EQ(r.FixedString(4), "ab");
    // FixedString(4) consumed all four bytes, the 'c' after the NUL included, so this field starts
    // at 'x'.
    EXPECT_EQ(r.FixedString16(2), u"x");
    // Seeking exactly to the end is allowed; only beyond it fails, as Seek(4) on three bytes does
    // above.
    EXPECT_TRUE(r.Seek(8));
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(r.Span(0).empty());
    EXPECT_TRUE(r.Ok());
}
