// The rule both programs hold a model's textures by: each counted as what the programs hold for its picture,
// a named picture brought down to the largest texture and to the room left, the bound never passed, and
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
        {"fits", 4096, 4096, 32, ModFileLimits::TextureHeldBytes(4096, 4096), Why::None},
        {"an 8-bit picture counts its pixels at 32 bits", 4096, 4096, 8, (64ull << 20) + 54, Why::Room},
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
        EXPECT_EQ(fit.bytes, Counted(BitmapBytes(fit.width, fit.height, CopyBits(im),
                                                 static_cast<int>(im.palette.size())),
                                     fit.width, fit.height));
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
        {"24 bits", 64, 64, 24, 0, 12342, 43688, true},
        {"32 bits with masks", 64, 64, 32, 3, 16438, 43688, true},
        {"8 bits, held at 32", 64, 64, 8, 0, 5174, 43687, false},
        {"larger than the room", 64, 64, 24, 0, 12342, 43687, false},
        {"wider than a texture", 4097, 1, 24, 0, 12346, 1u << 20, false},
        {"run-length encoded", 4096, 4096, 8, 1, 140000, 1u << 30, false},
        {"one bit a pixel", 4096, 4096, 1, 0, 2097214, 1u << 30, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptAsIs(header(c.width, c.height, c.bits, c.compression), c.size, c.room), c.kept)
            << c.what;
}

// A texture counts what the programs hold for its picture: its pixels at 32 bits with the mip chain, twice
// (the device keeps a copy), or its copy's bytes where they are more; one rule for any depth.
TEST(TextureRoom, ATextureCountsWhatTheProgramsHoldForItsPicture) {
    EXPECT_EQ(ModFileLimits::TextureHeldBytes(64, 64), 2u * 4 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1));
    EXPECT_EQ(ModFileLimits::TextureHeldBytes(4, 1), 2u * 4 * (4 + 2 + 1));
    EXPECT_EQ(ModFileLimits::TextureHeldBytes(0, 5), 0u);
    EXPECT_EQ(ModFileLimits::kSmallestNamedCopyBytes, ModFileLimits::TextureHeldBytes(64, 64));
    std::string head(54, '\0');
    head[0] = 'B', head[1] = 'M', head[10] = 54, head[18] = 0, head[19] = 16, head[22] = 0, head[23] = 16;
    const std::uint64_t eightBits = 54 + 1024 + 4096ull * 4096;
    EXPECT_EQ(CountedCopy(head, eightBits), ModFileLimits::TextureHeldBytes(4096, 4096));
    EXPECT_EQ(Counted(1082, 1, 1), 1082u); // a palette bitmap of one pixel: its bytes
    EXPECT_EQ(CountedCopy("not a bitmap", 12), 12u);
    // The bound lets in two 4096 x 4096 pictures whatever their depth, not twelve 8-bit ones.
    EXPECT_LT(2 * CountedCopy(head, eightBits), kMaxBytes);
    EXPECT_GT(3 * CountedCopy(head, eightBits), kMaxBytes);
}

TEST(TextureRoom, TheBoundIsNeverPassedAndEveryLaterSlotKeepsTheSmallestCopy) {
    ModelTextureRoom room;
    EXPECT_EQ(room.Room(0), kMaxBytes - ModFileLimits::kSmallestNamedCopyBytes * 249);
    EXPECT_EQ(room.Room(249), kMaxBytes);
    ASSERT_TRUE(room.Take(kMaxBytes - 100));
    EXPECT_EQ(room.Room(10), ModFileLimits::kSmallestNamedCopyBytes);
    EXPECT_FALSE(room.Take(101));
    EXPECT_FALSE(room.Take(UINT64_MAX));
    EXPECT_TRUE(room.Take(100));
    EXPECT_EQ(room.Held(), kMaxBytes);
    // A model read from nothing whose every texture keeps to its room: 250 embedded regions of 4096 x 4096
    // that the file holds as 2049 x 2049 (each held as 4096 x 4096), then named pictures of that size.
    const platform::Image picture = Picture(4096, 4096, 8);
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "embedded");
        ModelTextureRoom model;
        for (int slot = 0; slot < MODEL_MAX_TEXTURES; ++slot) {
            const std::uint64_t r = model.Room(slot);
            const PictureFit fit = named ? FitNamedPicture(picture, r) : FitEmbedded(2049, 2049, r);
            EXPECT_LE(fit.bytes, r) << slot;
            ASSERT_TRUE(model.Take(fit.bytes)) << slot;
        }
        EXPECT_LE(model.Held(), kMaxBytes);
    }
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
