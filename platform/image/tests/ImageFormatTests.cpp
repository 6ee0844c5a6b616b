// Each image format read and written: BMPs of every depth, orientation and palette, DDS headers as
// Direct3D writes them, PNGs and JPEGs of our encoder and of other colour types, and the format told by
// content, not by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/image/Image.h"
#include "platform/image/tests/ImageTestSupport.h"

using namespace platform;
using namespace image_test;

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to uint32 before its 24-bit shift so
// it cannot reach int's sign bit. Example: bytes 36 00 00 00 give 54.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Scales 0..max to 0..255, rounding to nearest by adding max/2 before dividing; max must not be
// zero. Example: v=16, max=31 gives (4080+15)/31 = 132, and 31 gives 255.
std::uint8_t Scale(std::uint32_t v, std::uint32_t max) {
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

// EXPECT rather than ASSERT, so the caller continues with whatever img holds after a failed
// decode.
Image Decode(const Bytes& bytes) {
    Image img;
    std::string error;
    EXPECT_TRUE(DecodeImage(bytes, img, &error)) << error;
    return img;
}

} // namespace

// Every depth in both row orders; odd width so row padding and sub-byte packing matter.
TEST(BmpRead, EveryDepthAndOrientation) {
    // Each byte of i*0x0F0E0D stays below 256, so channels never carry into each other. Example:
    // i=15 gives 0xE1D2C3 + 0x010203 = 0xE2D4C6.
    std::vector<std::uint32_t> pal16, pal256;
    for (std::uint32_t i = 0; i < 16; ++i)
        pal16.push_back(i * 0x0F0E0D + 0x010203);
    // Red is i and green is 255-i, so all 256 entries are distinct; blue is i*7 mod 256.
    for (std::uint32_t i = 0; i < 256; ++i)
        pal256.push_back((i << 16) | ((255 - i) << 8) | (i * 7 & 0xFF));
    const std::vector<std::uint32_t> pal2 = {0x102030, 0xA0B0C0};

    // expected returns the 0xAARRGGBB value the decoder must produce at (x, y); hasAlpha is what
    // it must report.
    struct Case {
        const char* name;
        BmpSpec spec;
        std::function<std::uint32_t(int, int)> expected;
        bool hasAlpha;
    };
    // The index generators stay within their palettes: 0..1, 0..15 and 0..255.
    auto idx1 = [](int x, int y) { return std::uint32_t((x + y) % 2); };
    auto idx4 = [](int x, int y) { return std::uint32_t((x * 3 + y * 5) % 16); };
    auto idx8 = [](int x, int y) { return std::uint32_t((x * 37 + y * 101) % 256); };
    // Red goes in bits 10-14, green in 5-9 and blue in 0-4; each mod 32 keeps its field to 5 bits,
    // leaving bit 15 clear.
    auto c555 = [](int x, int y) {
        return std::uint32_t(((x * 7) % 32) << 10 | ((y * 9 + 3) % 32) << 5 | (x + y * 11) % 32);
    };
    // The 5-6-5 layout: green is taken mod 64 into six bits at 5-10, red shifted to 11.
    auto c565 = [](int x, int y) {
        return std::uint32_t(((x * 7) % 32) << 11 | ((y * 19 + 5) % 64) << 5 | (x + y * 11) % 32);
    };
    auto c24 = [](int x, int y) { return std::uint32_t((x * 40) << 16 | (y * 70) << 8 | (x * 10 + y)); };
    auto c32a = [](int x, int y) {
        return std::uint32_t((x * 50 + 5) << 24 | (x * 40) << 16 | (y * 70) << 8 | (x + y));
    };

    std::vector<Case> cases;
    // An 11-pixel row at 1 bit is 2 bytes, padded to 4, so both the padding and the unused low
    // bits of the last byte are exercised.
    cases.push_back({"1 bit",
                     {.width = 11, .bpp = 1, .clrUsed = 2, .palette = pal2, .raw = idx1},
                     [&](int x, int y) { return 0xFF000000 | pal2[idx1(x, y)]; },
                     false});
    cases.push_back({"4 bit",
                     {.bpp = 4, .palette = pal16, .raw = idx4},
                     [&](int x, int y) { return 0xFF000000 | pal16[idx4(x, y)]; },
                     false});
    cases.push_back({"8 bit",
                     {.bpp = 8, .palette = pal256, .raw = idx8},
                     [&](int x, int y) { return 0xFF000000 | pal256[idx8(x, y)]; },
                     false});
    // No compression at 16 bits means 5-5-5. Each field is expanded with rounding, e.g. 16 becomes
    // 132 and 31 becomes 255.
    cases.push_back({"16 bit 555",
                     {.bpp = 16, .raw = c555},
                     [&](int x, int y) {
                         const std::uint32_t v = c555(x, y);
                         return 0xFF000000u | Scale(v >> 10 & 31, 31) << 16 | Scale(v >> 5 & 31, 31) << 8 |
                                Scale(v & 31, 31);
                     },
                     false});
    // Compression 3 is BMP bit fields; the masks give red, green and blue in 5-6-5.
    cases.push_back({"16 bit 565",
                     {.bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}, .raw = c565},
                     [&](int x, int y) {
                         const std::uint32_t v = c565(x, y);
                         return 0xFF000000u | Scale(v >> 11 & 31, 31) << 16 | Scale(v >> 5 & 63, 63) << 8 |
                                Scale(v & 31, 31);
                     },
                     false});
    cases.push_back(
        {"24 bit", {.bpp = 24, .raw = c24}, [&](int x, int y) { return 0xFF000000 | c24(x, y); }, false});
    // These pixels carry a zero fourth byte, and the expected pixels are opaque with hasAlpha
    // false: without masks, an all-zero fourth byte is not read as transparency.
    cases.push_back({"32 bit, fourth byte unused",
                     {.bpp = 32, .raw = c24},
                     [&](int x, int y) { return 0xFF000000 | c24(x, y); },
                     false});
    // The same layout with non-zero, varying fourth bytes must be kept as alpha and reported.
    cases.push_back({"32 bit with alpha", {.bpp = 32, .raw = c32a}, c32a, true});
    // 124 bytes is the V5 info header, whose fourth mask names the alpha channel.
    cases.push_back({"32 bit v5 bit fields with alpha",
                     {.bpp = 32,
                      .compression = 3,
                      .infoSize = 124,
                      .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                      .raw = c32a},
                     c32a,
                     true});

    // A 12-byte core header, whose palette entries are three bytes rather than four.
    cases.push_back({"8 bit, OS/2 core header",
                     {.bpp = 8, .infoSize = 12, .palette = pal256, .raw = idx8},
                     [&](int x, int y) { return 0xFF000000 | pal256[idx8(x, y)]; },
                     false});
    cases.push_back({"24 bit, OS/2 core header",
                     {.bpp = 24, .infoSize = 12, .raw = c24},
                     [&](int x, int y) { return 0xFF000000 | c24(x, y); },
                     false});

    for (const Case& c : cases)
        for (bool topDown : {false, true}) {
            if (topDown && c.spec.infoSize == 12) continue; // its height is unsigned
            SCOPED_TRACE(std::string(c.name) + (topDown ? " top-down" : " bottom-up"));
            BmpSpec spec = c.spec;
            // A negative height marks rows stored top row first.
            if (topDown) spec.height = -spec.height;
            Image img;
            std::string error;
            ASSERT_TRUE(DecodeBmp(BuildBmp(spec), img, &error)) << error;
            // Every case is three rows tall.
            ExpectPixels(img, spec.width, 3, c.expected);
            EXPECT_EQ(img.hasAlpha, c.hasAlpha);
            EXPECT_EQ(img.sourceBitsPerPixel, spec.bpp);
            // Up to 8 bits the decoder also keeps the palette and the raw indices. Index width+1
            // is the pixel at (1, 1) in row-major order.
            if (spec.bpp <= 8) {
                EXPECT_EQ(img.palette, spec.palette);
                ASSERT_EQ(img.indices.size(), static_cast<std::size_t>(spec.width) * 3);
                EXPECT_EQ(img.indices[spec.width + 1], spec.raw(1, 1));
            } else {
                EXPECT_TRUE(img.palette.empty());
            }
        }
}

TEST(BmpRead, ShortPaletteIsPaddedSoEveryIndexNamesAnEntry) {
    // Two palette entries, but pixels use index 200: shown black, never read past the palette.
    BmpSpec spec{.bpp = 8, .clrUsed = 2, .palette = {0x112233, 0x445566}, .raw = [](int x, int) {
                     // Every pixel uses index 1 except column 4, which uses 200.
                     return x == 4 ? 200u : 1u;
                 }};
    Image img;
    ASSERT_TRUE(DecodeBmp(BuildBmp(spec), img));
    // The palette is padded to 201 entries so index 200 names one; padded entries are black.
    EXPECT_EQ(img.palette.size(), 201u);
    EXPECT_EQ(Bgra(img, 4, 0), 0xFF000000u);
    EXPECT_EQ(Bgra(img, 0, 0), 0xFF445566u);
}

TEST(BmpWrite, RoundTripsEachDepth) {
    // 7 x 3 = 21 pixels, each with its own palette entry and index y*7+x, from 0 to 20.
    Image pal = MakeImage(
        7, 3, [](int x, int y) { return 0xFF000000u | (x * 30) << 16 | y * 80; }, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            pal.palette.push_back((x * 30) << 16 | y * 80);
            pal.indices.push_back(static_cast<std::uint8_t>(y * 7 + x));
        }
    for (int bpp : {8, 24}) {
        SCOPED_TRACE(bpp);
        const Bytes b = Encode(pal, ImageFileType::Bmp, bpp);
        // Offset 2 holds the file size. Offset 10 holds the pixel offset: 54 = 14-byte file header
        // + 40-byte info header, plus 21 four-byte entries at 8 bits, i.e. 138.
        EXPECT_EQ(Get32(b, 2), b.size());                              // file size
        EXPECT_EQ(Get32(b, 10), 54u + (bpp == 8 ? 21 * 4 : 0));        // pixel offset after the palette
        // Seven pixels make 7 bytes padded to 8 at 8 bits, or 21 padded to 24 at 24 bits, times
        // three rows.
        EXPECT_EQ(b.size() - Get32(b, 10), (bpp == 8 ? 8u : 24u) * 3); // rows padded to 4 bytes
        const Image back = Decode(b);
        EXPECT_EQ(back.bgra, pal.bgra);
        if (bpp == 8) {
            EXPECT_EQ(back.palette, pal.palette);
            EXPECT_EQ(back.indices, pal.indices);
        }
    }
    // Alpha is 0, 80 or 160 across the row; colour 0x123456*(y+1) doubles on row 1 to 0x2468AC.
    const Image alpha = MakeImage(
        3, 2, [](int x, int y) { return std::uint32_t(x * 80) << 24 | 0x123456u * (y + 1); }, true);
    const Image back = Decode(Encode(alpha, ImageFileType::Bmp, 32));
    EXPECT_EQ(back.bgra, alpha.bgra);
    EXPECT_TRUE(back.hasAlpha);
    const Image opaque = MakeImage(
        3, 2, [](int x, int) { return 0xFF000000u | x; }, false);
    // With every alpha at 0xFF, a 32-bit file must decode with hasAlpha false.
    EXPECT_FALSE(Decode(Encode(opaque, ImageFileType::Bmp, 32)).hasAlpha);
}

TEST(BmpWrite, RefusesWhatItCannotStore) {
    Image img = MakeImage(
        2, 2, [](int, int) { return 0xFF000000u; }, false);
    // Pre-filled so a refused encode that wrote anything would show.
    Bytes out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(EncodeBmp(img, 16, out, &error));
    EXPECT_FALSE(EncodeBmp(img, 8, out, &error)); // no palette
    img.palette = {0, 0xFFFFFF};
    // A two-entry palette, but one index is 2.
    img.indices = {0, 1, 2, 0}; // index 2 outside the palette
    EXPECT_FALSE(EncodeBmp(img, 8, out, &error));
    EXPECT_EQ(error, "a palette index is outside the palette");
    // bgra is now one byte short of width*height*4, so even 24 bits is refused.
    img.bgra.pop_back();
    EXPECT_FALSE(EncodeBmp(img, 24, out, &error));
    EXPECT_EQ(out, (Bytes{1, 2, 3})); // untouched on failure
}

TEST(Dds, HeaderFieldsAsDirect3DWritesThem) {
    struct Case {
        int bpp;
        bool alpha;
        std::uint32_t pitch, pfFlags, aMask;
    };
    // Alpha is 0, 0x40 or 0x80; the colours 0x010203*(x+3y+1) differ per pixel, e.g. (2,1) gives
    // 6*0x010203 = 0x060C12.
    const Image base = MakeImage(
        3, 2, [](int x, int y) { return std::uint32_t(0x40 * x) << 24 | 0x010203u * (x + 3 * y + 1); },
        false);
    // The pitch is 12 for both depths: 3 pixels at 4 bytes, or 9 bytes at 3 bytes a pixel stored
    // at a 12-byte pitch. The flags 0x40 (RGB) and 0x41 (RGB plus alpha pixels) and the alpha mask
    // appear only when the image has alpha.
    for (const Case& c :
         {Case{24, false, 12, 0x40, 0}, Case{32, false, 12, 0x40, 0}, Case{32, true, 12, 0x41, 0xFF000000}}) {
        SCOPED_TRACE(c.bpp * 10 + c.alpha);
        Image img = base;
        img.hasAlpha = c.alpha;
        const Bytes b = Encode(img, ImageFileType::Dds, c.bpp);
        // 128 = the 4-byte magic plus the 124-byte header.
        ASSERT_EQ(b.size(), 128u + c.pitch * 2);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "DDS ");
        EXPECT_EQ(Get32(b, 4), 124u);
        // 0x100F is caps, height, width, pitch and pixel-format flags combined.
        EXPECT_EQ(Get32(b, 8), 0x100Fu);
        EXPECT_EQ(Get32(b, 12), 2u); // height
        EXPECT_EQ(Get32(b, 16), 3u); // width
        EXPECT_EQ(Get32(b, 20), c.pitch);
        EXPECT_EQ(Get32(b, 24), 0u);
        EXPECT_EQ(Get32(b, 28), 0u);
        for (int at = 32; at < 76; at += 4)
            EXPECT_EQ(Get32(b, at), 0u) << at;
        // The 32-byte pixel-format block holds flags, a zero four-character code, the bit count
        // and the R, G, B, A masks; 0x1000 at 108 is the texture cap.
        EXPECT_EQ(Get32(b, 76), 32u);
        EXPECT_EQ(Get32(b, 80), c.pfFlags);
        EXPECT_EQ(Get32(b, 84), 0u);
        EXPECT_EQ(Get32(b, 88), static_cast<std::uint32_t>(c.bpp));
        EXPECT_EQ(Get32(b, 92), 0xFF0000u);
        EXPECT_EQ(Get32(b, 96), 0xFF00u);
        EXPECT_EQ(Get32(b, 100), 0xFFu);
        EXPECT_EQ(Get32(b, 104), c.aMask);
        EXPECT_EQ(Get32(b, 108), 0x1000u);
        for (int at = 112; at < 128; at += 4)
            EXPECT_EQ(Get32(b, at), 0u) << at;
        // Top row first at 128: the top-left pixel, then the bottom row one pitch later.
        EXPECT_EQ(b[128], base.Pixel(0, 0)[0]);
        // Pixel() returns bytes in B, G, R, A order, so byte 128 is blue and 130 is red.
        EXPECT_EQ(b[130], base.Pixel(0, 0)[2]);
        EXPECT_EQ(b[128 + c.pitch], base.Pixel(0, 1)[0]);
        const Image back = Decode(b);
        EXPECT_EQ(back.hasAlpha, c.alpha);
        // Without alpha the decoded pixels come back forced opaque.
        ExpectPixels(back, 3, 2, [&](int x, int y) {
            return c.alpha ? Bgra(base, x, y) : Bgra(base, x, y) | 0xFF000000;
        });
    }
    Bytes out;
    std::string error;
    EXPECT_FALSE(EncodeDds(base, 16, out, &error));
}

TEST(Png, OurEncoderRoundTripsWithAndWithoutAlpha) {
    for (bool alpha : {false, true}) {
        const Image img = MakeImage(
            5, 4,
            [&](int x, int y) {
                return (alpha ? std::uint32_t(x * 60) << 24 : 0xFF000000u) | std::uint32_t(x * 50) << 16 |
                       (y * 60) << 8 | (x ^ y);
            },
            alpha);
        const Bytes b = Encode(img, ImageFileType::Png);
        // Byte 25 is IHDR's colour type: 8 signature bytes, 8 of chunk length and type, then
        // width, height and bit depth. 6 is RGBA and 2 is RGB.
        EXPECT_EQ(b[25], alpha ? 6 : 2); // IHDR colour type
        const Image back = Decode(b);
        EXPECT_EQ(back.bgra, img.bgra);
        EXPECT_EQ(back.hasAlpha, alpha);
    }
}

TEST(Png, OtherColourTypesBecomeBgra) {
    struct Case {
        const char* name;
        Bytes file;
        std::function<std::uint32_t(int, int)> expected;
        bool hasAlpha;
        std::vector<std::uint32_t> palette;
    };
    const int w = 9, h = 5;
    // Builds h zeroed rows of rowBytes each and lets fill set each row's packed samples.
    auto rowsOf = [&](std::size_t rowBytes, const std::function<void(Bytes&, int)>& fill) {
        std::vector<Bytes> rows(h, Bytes(rowBytes, 0));
        for (int y = 0; y < h; ++y)
            fill(rows[y], y);
        return rows;
    };
    auto idx = [](int x, int y) { return (x + 2 * y) % 4; };
    const std::vector<png_color> plte = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {200, 210, 220}};
    // tRNS covers only entries 0 and 1, giving alpha 0 and 128.
    const Bytes trns = {0, 128}; // entries 2 and 3 opaque
    std::vector<Case> cases;
    // Four 2-bit indices per byte, the first pixel in the top bits; 9 pixels need 3 bytes.
    cases.push_back({"palette 2 bit with tRNS",
                     WritePngRaw(w, h, PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE,
                                 rowsOf((w * 2 + 7) / 8,
                                        [&](Bytes& r, int y) {
                                            for (int x = 0; x < w; ++x)
                                                r[x / 4] |= idx(x, y) << (6 - 2 * (x % 4));
                                        }),
                                 plte, trns),
                     [&](int x, int y) {
                         const png_color c = plte[idx(x, y)];
                         const std::uint32_t a = idx(x, y) < 2 ? trns[idx(x, y)] : 255;
                         return a << 24 | c.red << 16 | c.green << 8 | c.blue;
                     },
                     true,
                     {0x0A141E, 0x28323C, 0x46505A, 0xC8D2DC}});
    // Eight pixels per byte, most significant bit first, 2 bytes per row; 0 is black and 1 is
    // white.
    cases.push_back({"gray 1 bit",
                     WritePngRaw(w, h, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE,
                                 rowsOf((w + 7) / 8,
                                        [&](Bytes& r, int y) {
                                            for (int x = 0; x < w; ++x)
                                                r[x / 8] |= ((x + y) & 1) << (7 - x % 8);
                                        })),
                     [](int x, int y) { return (x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u; },
                     false,
                     {}});
    // The grey value is repeated into R, G and B through 0x010101.
    cases.push_back({"gray with alpha",
                     WritePngRaw(w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE,
                                 rowsOf(w * 2,
                                        [&](Bytes& r, int y) {
                                            for (int x = 0; x < w; ++x)
                                                r[2 * x] = x * 20, r[2 * x + 1] = y * 50;
                                        })),
                     [](int x, int y) { return std::uint32_t(y * 50) << 24 | 0x010101u * (x * 20); },
                     true,
                     {}});
    // 16-bit samples are big-endian. Red's low byte is 0xFF, yet the expected red is its high byte
    // alone, so the low byte is dropped rather than rounded.
    cases.push_back(
        {"RGB 16 bit, interlaced",
         WritePngRaw(w, h, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_ADAM7,
                     rowsOf(w * 6,
                            [&](Bytes& r, int y) {
                                for (int x = 0; x < w; ++x)
                                    r[6 * x] = x * 25, r[6 * x + 1] = 0xFF, r[6 * x + 2] = y * 40,
                                          r[6 * x + 4] = 7;
                            })),
         [](int x, int y) { return 0xFF000000u | std::uint32_t(x * 25) << 16 | (y * 40) << 8 | 7; },
         false,
         {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image img = Decode(c.file);
        ExpectPixels(img, w, h, c.expected);
        EXPECT_EQ(img.hasAlpha, c.hasAlpha);
        EXPECT_EQ(img.palette, c.palette);
        if (!c.palette.empty()) {
            // Row 1, column 3 of the raw indices.
            EXPECT_EQ(img.indices[w + 3], idx(3, 1));
        }
    }
}

TEST(Jpeg, OurEncoderRoundTripsWithinCompressionLoss) {
    // Flat colour per 16x16 block survives JPEG almost exactly; swapped rows or channels would not.
    const Image img = MakeImage(
        48, 32,
        [](int x, int y) {
            // Blocks are chosen by (x/16 + 3*(y/16)) % 6, so the 3 x 2 blocks use each of the six
            // colours once.
            static const std::uint32_t colours[6] = {0xC03020, 0x20C040, 0x3040C0,
                                                     0xE0E0E0, 0x202020, 0x808000};
            return 0xFF000000u | colours[(x / 16 + 3 * (y / 16)) % 6];
        },
        false);
    const Bytes b = Encode(img, ImageFileType::Jpeg);
    EXPECT_EQ(DetectImageType(b), ImageFileType::Jpeg);
    const Image back = Decode(b);
    ASSERT_EQ(back.width, 48);
    ASSERT_EQ(back.height, 32);
    EXPECT_FALSE(back.hasAlpha);
    // Chroma is interpolated across block edges, so only the inner texels of each block are compared.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            // Only the inner 12 x 12 texels of each block are compared, skipping 2 at each edge.
            if (x % 16 < 2 || x % 16 > 13 || y % 16 < 2 || y % 16 > 13) continue;
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(back.Pixel(x, y)[c], img.Pixel(x, y)[c], 12) << x << "," << y;
        }
}

// Grey and CMYK files (libjpeg-written) come out as BGRA; CMYK as Adobe stores it, inverted.
TEST(Jpeg, GreyAndCmykBecomeBgra) {
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        int components;
        Bytes sample;
        std::uint32_t expected;
    };
    // The CMYK expectations fit channel × K / 255: K=255 keeps 200, 100, 50, and 255 × 128 / 255
    // gives 0x80.
    const Case cases[] = {
        {"grey", JCS_GRAYSCALE, 1, {90}, 0xFF5A5A5A},
        {"cmyk", JCS_CMYK, 4, {200, 100, 50, 255}, 0xFFC86432},
        {"cmyk with black", JCS_CMYK, 4, {255, 255, 255, 128}, 0xFF808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &mem, &size);
        cinfo.image_width = 16, cinfo.image_height = 16;
        cinfo.input_components = c.components;
        cinfo.in_color_space = c.space;
        jpeg_set_defaults(&cinfo);
        // Quality 100 keeps samples within the tolerance of 2 checked below.
        jpeg_set_quality(&cinfo, 100, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        Bytes row;
        for (int x = 0; x < 16; ++x)
            row.insert(row.end(), c.sample.begin(), c.sample.end());
        // The same row is written for all 16 scanlines.
        JSAMPROW rows[1] = {row.data()};
        while (cinfo.next_scanline < 16)
            jpeg_write_scanlines(&cinfo, rows, 1);
        jpeg_finish_compress(&cinfo);
        const Bytes file(mem, mem + size);
        jpeg_destroy_compress(&cinfo);
        // jpeg_mem_dest allocated mem; the caller frees it once the compressor is destroyed.
        std::free(mem);

        const Image img = Decode(file);
        ASSERT_EQ(img.width, 16);
        // 8 bits per component: 8 for grey and 32 for CMYK.
        EXPECT_EQ(img.sourceBitsPerPixel, 8 * c.components);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(img.Pixel(7, 9)[i], (c.expected >> (8 * i)) & 0xFF, 2) << i;
    }
}

TEST(Detect, ByContentNotByName) {
    const Image img = MakeImage(
        2, 2, [](int, int) { return 0xFF336699u; }, false);
    EXPECT_EQ(DetectImageType(Encode(img, ImageFileType::Bmp, 24)), ImageFileType::Bmp);
    EXPECT_EQ(DetectImageType(Encode(img, ImageFileType::Png)), ImageFileType::Png);
    EXPECT_EQ(DetectImageType(Encode(img, ImageFileType::Dds, 32)), ImageFileType::Dds);
    // Empty input, a lone 'B', a GIF header, a bare JPEG start marker and a partial PNG signature
    // all count as unknown.
    const Bytes odd[] = {{}, {'B'}, {'G', 'I', 'F', '8', '9', 'a'}, {0xFF, 0xD8}, {0x89, 'P', 'N', 'G'}};
    for (const Bytes& b : odd) {
        EXPECT_EQ(DetectImageType(b), ImageFileType::Unknown);
        // out starts full, so Empty() shows that a failed decode clears it.
        Image out = img;
        std::string error;
        EXPECT_FALSE(DecodeImage(b, out, &error));
        EXPECT_TRUE(out.Empty());
        EXPECT_FALSE(error.empty());
    }
}
