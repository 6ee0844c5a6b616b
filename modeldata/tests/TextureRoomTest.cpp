// The rule both programs hold a model's textures by: copies counted as the bitmaps the editor writes, a
// named picture brought down to the largest texture and to the room left, the bound never passed, and
// TEXMAX applied alike.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "modeldata/TextureRoom.h"

using namespace texroom;

namespace {

platform::Image Picture(int width, int height, int bits) {
    platform::Image im;
    im.width = width;
    im.height = height;
    im.hasAlpha = bits == 32;
    if (bits == 8) {
        im.palette = {0x102030, 0x405060, 0x708090};
        im.indices.assign(static_cast<std::size_t>(width) * height, 1);
    }
    return im;
}

} // namespace

// The room is counted in the bytes the editor's copy has: a wrong count lets one program hold more.
TEST(TextureRoom, CopiesAreCountedAsTheBitmapsTheEditorWrites) {
    for (int bits : {8, 24, 32})
        for (auto [w, h] : {std::pair{5, 3}, std::pair{7, 2}, std::pair{1, 1}}) {
            platform::Image im = Picture(w, h, bits);
            im.bgra.assign(static_cast<std::size_t>(w) * h * 4, 9);
            std::vector<std::uint8_t> out;
            ASSERT_TRUE(platform::EncodeBmp(im, CopyBits(im), out));
            EXPECT_EQ(BitmapBytes(w, h, CopyBits(im), static_cast<int>(im.palette.size())), out.size())
                << bits << " bits, " << w << " x " << h;
        }
}

TEST(TextureRoom, ANamedPictureIsBroughtDownToTheLargestTextureAndToTheRoomLeft) {
    using Why = PictureFit::Why;
    const struct {
        const char* what;
        int width, height, bits;
        std::uint64_t room;
        Why why;
    } cases[] = {
        {"fits", 4096, 4096, 32, (64ull << 20) + 54, Why::None},
        {"wider than a texture", 8192, 16, 24, 1ull << 30, Why::Largest},
        {"no room for it whole", 4096, 4096, 32, 120000, Why::Room},
        {"a palette picture", 2048, 2048, 8, 50000, Why::Room},
        {"less room than a pixel", 64, 64, 24, 10, Why::Room},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::Image im = Picture(c.width, c.height, c.bits);
        const PictureFit fit = FitNamedPicture(im, c.room);
        EXPECT_EQ(fit.why, c.why);
        EXPECT_LE(fit.width, kLargestPicture.width);
        EXPECT_LE(fit.height, kLargestPicture.height);
        EXPECT_EQ(fit.bytes,
                  BitmapBytes(fit.width, fit.height, CopyBits(im), static_cast<int>(im.palette.size())));
        int w = 0, h = 0;
        platform::ScaledSize(c.width, c.height, fit.limit, w, h); // what the picture is scaled with
        EXPECT_EQ(w, fit.width);
        EXPECT_EQ(h, fit.height);
        if (fit.width * fit.height > 1) {
            EXPECT_LE(fit.bytes, c.room);
        }
    }
    const PictureFit wide = FitNamedPicture(Picture(8192, 16, 24), 1ull << 30);
    EXPECT_EQ(wide.width, 4096);
    EXPECT_EQ(wide.height, 8);
}

// A file kept as it is counts its bytes: only where they hold its pixels, so a small file cannot bring a
// large picture in unseen.
TEST(TextureRoom, OnlyAnUncompressedBitmapOfEightBitsOrMoreIsKeptAsItIs) {
    auto header = [](int width, int height, int bits, std::uint32_t compression) {
        std::string h(54, '\0');
        auto put = [&h](int at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h[at + i] = static_cast<char>(v >> (8 * i));
        };
        h[0] = 'B', h[1] = 'M';
        put(10, 54), put(14, 40), put(18, width), put(22, height), h[26] = 1, h[28] = static_cast<char>(bits);
        put(30, compression);
        return h;
    };
    const struct {
        const char* what;
        int width, height, bits;
        std::uint32_t compression;
        std::uint64_t size, room;
        bool kept;
    } cases[] = {
        {"24 bits", 64, 64, 24, 0, 12342, 20000, true},
        {"32 bits with masks", 64, 64, 32, 3, 16438, 20000, true},
        {"larger than the room", 64, 64, 24, 0, 12342, 12341, false},
        {"wider than a texture", 4097, 1, 24, 0, 12346, 20000, false},
        {"run-length encoded", 4096, 4096, 8, 1, 140000, 1u << 30, false},
        {"one bit a pixel", 4096, 4096, 1, 0, 2097214, 1u << 30, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptAsIs(header(c.width, c.height, c.bits, c.compression), c.size, c.room), c.kept)
            << c.what;
}

TEST(TextureRoom, TheBoundIsNeverPassedAndEveryLaterSlotKeepsTheSmallestCopy) {
    ModelTextureRoom room;
    EXPECT_EQ(room.NamedRoom(0, 0), kMaxBytes - ModFileLimits::kSmallestNamedCopyBytes * 249);
    // The file's embedded textures after the line are reserved, padded.
    EXPECT_EQ(room.NamedRoom(249, 1000), kMaxBytes - 4000);
    ASSERT_TRUE(room.Take(kMaxBytes - 100));
    EXPECT_EQ(room.NamedRoom(10, 0), ModFileLimits::kSmallestNamedCopyBytes);
    EXPECT_FALSE(room.Take(101));
    EXPECT_FALSE(room.Take(UINT64_MAX));
    EXPECT_TRUE(room.Take(100));
    EXPECT_EQ(room.Held(), kMaxBytes);
}

TEST(TextureRoom, TexMaxAppliesWheneverItsWidthIsPositive) {
    const struct {
        const char* line;
        bool applies;
        int width, height;
    } cases[] = {
        {"63, 31", true, 64, 32},
        {"20000, -5", true, 20001, -4},
        {"2147483647, 2147483647", true, INT_MAX, INT_MAX},
        {"0, 31", false, 1, 32},
        {"-3, 31", false, -2, 32},
    };
    for (const auto& c : cases) {
        const char* cursor = c.line;
        bool error = false;
        const TexMax t = ParseTexMax(cursor, error);
        EXPECT_FALSE(error) << c.line;
        EXPECT_EQ(t.Applies(), c.applies) << c.line;
        EXPECT_EQ(t.Width(), c.width) << c.line;
        EXPECT_EQ(t.Height(), c.height) << c.line;
    }
}
