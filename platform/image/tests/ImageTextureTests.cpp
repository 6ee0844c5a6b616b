// Images made ready as textures: colour-keyed pixels, the mip chain, and an image shrunk to a size limit
// with its own pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/image/Image.h"
#include "platform/image/tests/ImageTestSupport.h"

using namespace platform;
using namespace image_test;

TEST(ColourKey, KeyedPixelsBecomeTransparentBlackExactly) {
    const std::uint32_t key = 0xFF00FF;
    // Neighbours of the key that differ in one channel by one must stay.
    const std::uint32_t colours[] = {key, 0xFE00FF, 0xFF01FF, 0xFF00FE, 0x000000, 0x123456};
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        Image img = MakeImage(
            6, 1, [&](int x, int) { return 0x40000000u | colours[x]; }, alpha);
        ApplyColourKey(img, key);
        EXPECT_EQ(Bgra(img, 0, 0), 0u);
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(Bgra(img, x, 0), (alpha ? 0x40000000u : 0xFF000000u) | colours[x]);
        EXPECT_TRUE(img.hasAlpha);
    }
}

TEST(MipChain, BoxFilterDownToOneTexel) {
    // 4x4 of four 2x2 blocks: level 1 is the block colours, level 2 their average.
    const Image img = MakeImage(
        4, 4,
        [](int x, int y) {
            return (x / 2 + 2 * (y / 2)) * 0x40404040u + (x % 2) * 2; // blue varies inside a block
        },
        true);
    const std::vector<Image> chain = BuildMipChain(img);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].bgra, img.bgra);
    ExpectPixels(chain[1], 2, 2, [](int x, int y) { return (x + 2 * y) * 0x40404040u + 1; });
    ExpectPixels(chain[2], 1, 1, [](int, int) { return 0x60606061u; });
}

TEST(MipChain, EvenSidesRoundEachChannelOnItsOwn) {
    // Every channel near its ends and its middle, so that a sum carrying into its neighbour would show.
    const std::uint8_t values[] = {0, 1, 2, 127, 128, 253, 254, 255};
    const Image img = MakeImage(
        8, 6,
        [&](int x, int y) {
            std::uint32_t v = 0;
            for (int c = 0; c < 4; ++c)
                v |= std::uint32_t(values[(x * 3 + y * 5 + c * 7 + x * y) % 8]) << (8 * c);
            return v;
        },
        true);
    const std::vector<Image> chain = BuildMipChain(img);
    ASSERT_EQ(chain.size(), 4u);
    ExpectPixels(chain[1], 4, 3, [&](int x, int y) {
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c) {
            unsigned sum = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    sum += Bgra(img, 2 * x + i, 2 * y + j) >> (8 * c) & 0xFF;
            v |= std::uint32_t((sum + 2) / 4) << (8 * c);
        }
        return v;
    });
}

TEST(MipChain, OddAndThinSizesKeepTheirEdges) {
    // 5x1: the last output texel averages the last three columns, so the edge texel is not dropped.
    const Image row = MakeImage(
        5, 1, [](int x, int) { return 0xFF000000u | (x == 4 ? 90u : 30u * x); }, false);
    const std::vector<Image> chain = BuildMipChain(row);
    ASSERT_EQ(chain.size(), 3u);
    ExpectPixels(chain[1], 2, 1,
                 [](int x, int) { return 0xFF000000u | (x == 0 ? 15u : 80u); }); // (60+90+90)/3
    ASSERT_EQ(chain[2].width, 1);
    // 5x2: a two-by-two texel beside the one that folds the last three columns in.
    const Image wide = MakeImage(
        5, 2, [](int x, int y) { return 0xFF000000u | (10u * x + 100u * y); }, false);
    ExpectPixels(BuildMipChain(wide)[1], 2, 1,
                 [](int x, int) { return 0xFF000000u | (x == 0 ? 55u : 80u); }); // 220/4, 480/6
    const Image tall = MakeImage(
        1, 3, [](int, int y) { return 0xFF000000u | y * 3; }, false);
    const std::vector<Image> t = BuildMipChain(tall);
    ASSERT_EQ(t.size(), 2u);
    ExpectPixels(t[1], 1, 1, [](int, int) { return 0xFF000003u; });
    EXPECT_TRUE(BuildMipChain(Image{}).empty());
}

// Shrinking to a limit keeps the aspect and the alpha, and takes each texel from a pixel of its own cell of
// the image, never a mix, so a colour key applied afterwards stays exact. Within the limit nothing changes.
TEST(ScaledToFit, ShrinksToTheLimitWithTheImagesOwnPixels) {
    const struct {
        int w, h;
        ImageLimit limit;
        int outW, outH;
    } cases[] = {{64, 40, {64, 48, 64 * 40}, 64, 40},
                 {200, 10, {64, 64, 4096}, 64, 3},
                 {10, 200, {64, 64, 4096}, 3, 64},
                 {100, 100, {4096, 4096, 2500}, 50, 50},
                 {255, 1, {64, 64, 4096}, 64, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Blue and green say where a pixel came from.
        const Image src = MakeImage(
            c.w, c.h, [](int x, int y) { return 0x80000000u | static_cast<std::uint32_t>(x << 8 | y); }, true);
        const Image out = ScaledToFit(src, c.limit);
        ASSERT_EQ(out.width, c.outW);
        ASSERT_EQ(out.height, c.outH);
        ASSERT_EQ(out.bgra.size(), static_cast<std::size_t>(c.outW) * c.outH * 4);
        EXPECT_TRUE(out.hasAlpha);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const std::uint32_t v = Bgra(out, x, y);
                const int sx = static_cast<int>(v >> 8 & 0xFF), sy = static_cast<int>(v & 0xFF);
                ASSERT_EQ(v >> 24, 0x80u);
                ASSERT_TRUE(sx >= x * c.w / c.outW && sx < (x + 1) * c.w / c.outW + (c.w % c.outW != 0))
                    << x << "," << y << " from " << sx;
                ASSERT_TRUE(sy >= y * c.h / c.outH && sy < (y + 1) * c.h / c.outH + (c.h % c.outH != 0))
                    << x << "," << y << " from " << sy;
            }
    }
}
