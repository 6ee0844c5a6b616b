/*
 * Tests the platform image codecs: decoding of BMP, PNG, JPEG and DDS into BGRA images, the four
 * encoders, detection by content, colour keying, mip chains and shrinking to a limit. Inputs come
 * from BmpSpec files laid out byte by byte, from the library's own encoders, and from PNG and JPEG
 * files written straight through libpng and libjpeg. The Hostile tests then truncate those files,
 * patch single header fields through Patch32, Patch16 and the frame and IHDR rewriters, or
 * overwrite random bytes. Each such decode must then be refused with a message and an emptied
 * Image, or must yield a consistent one.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "platform/image/Image.h"

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Reads four bytes little-endian; the top byte is widened before the shift so a value of 0x80 or
// more there is not shifted as an int.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Bgra(const Image& img, int x, int y) {
    const std::uint8_t* p = img.Pixel(x, y);
    return (std::uint32_t{p[3]} << 24) | (p[2] << 16) | (p[1] << 8) | p[0]; // 0xAARRGGBB
}

Image MakeImage(int w, int h, const std::function<std::uint32_t(int, int)>& argb, bool alpha) {
    Image img;
    img.width = w, img.height = h, img.hasAlpha = alpha;
    img.bgra.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = argb(x, y);
            std::uint8_t* p = img.Pixel(x, y);
            p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = c >> 24;
        }
    return img;
}

// A hand-made BMP: raw(x, y) is the stored pixel value (palette index or packed colour), packed at `bpp`.
struct BmpSpec {
    int width = 5;
    int height = 3; // negative: top-down
    int bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t infoSize = 40;
    std::uint32_t clrUsed = 0;
    std::vector<std::uint32_t> palette{}; // 0x00RRGGBB
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::function<std::uint32_t(int, int)> raw{};
};

Bytes BuildBmp(const BmpSpec& s) {
    const int rows = s.height < 0 ? -s.height : s.height;
    const std::size_t stride = (static_cast<std::size_t>(s.width) * s.bpp + 31) / 32 * 4;
    // Only a 40-byte header with bit-field compression keeps its three masks outside the header;
    // larger headers carry four masks inside.
    const bool masksAfter = s.compression == 3 && s.infoSize == 40;
    const std::size_t entry = s.infoSize == 12 ? 3 : 4; // OS/2 core header: 3-byte palette entries
    const std::size_t off = 14 + s.infoSize + (masksAfter ? 12 : 0) + s.palette.size() * entry;
    Bytes b{'B', 'M'};
    Put32(b, static_cast<std::uint32_t>(off + stride * rows));
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(off));
    Put32(b, s.infoSize);
    if (s.infoSize == 12) {
        Put16(b, s.width), Put16(b, s.height), Put16(b, 1), Put16(b, s.bpp);
    } else {
        Put32(b, static_cast<std::uint32_t>(s.width));
        Put32(b, static_cast<std::uint32_t>(s.height));
        Put16(b, 1);
        Put16(b, static_cast<std::uint32_t>(s.bpp));
        Put32(b, s.compression);
        Put32(b, static_cast<std::uint32_t>(stride * rows));
        Put32(b, 0), Put32(b, 0);
        Put32(b, s.clrUsed);
        Put32(b, 0);
        if (s.infoSize > 40 || masksAfter)
            for (int i = 0; i < (masksAfter ? 3 : 4); ++i)
                Put32(b, s.masks[i]);
    }
    b.resize(14 + s.infoSize + (masksAfter ? 12 : 0), 0);
    for (std::uint32_t c : s.palette)
        for (std::size_t i = 0; i < entry; ++i)
            b.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
    for (int r = 0; r < rows; ++r) {
        // With height 3 the stored rows are y = 2, 1, 0, and with -3 they are 0, 1, 2.
        const int y = s.height < 0 ? r : rows - 1 - r;
        Bytes row(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.raw(x, y);
            if (s.bpp < 8) {
                const int perByte = 8 / s.bpp;
                // At 1 bit the shift is 7 for x = 0 and 0 for x = 7, and x = 8 starts the next
                // byte.
                row[x / perByte] |= static_cast<std::uint8_t>(v << (8 - s.bpp * (1 + x % perByte)));
            } else {
                for (int i = 0; i < s.bpp / 8; ++i)
                    row[x * (s.bpp / 8) + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// Stretches v from 0..max to 0..255, rounding to nearest: a 5-bit 16 gives (4080 + 15) / 31 = 132
// and 31 gives 255; max must not be zero.
std::uint8_t Scale(std::uint32_t v, std::uint32_t max) {
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

Bytes Encode(const Image& img, ImageFileType type, int bpp = 32) {
    Bytes out;
    std::string error;
    bool ok = false;
    switch (type) {
    case ImageFileType::Bmp:
        ok = EncodeBmp(img, bpp, out, &error);
        break;
    case ImageFileType::Dds:
        ok = EncodeDds(img, bpp, out, &error);
        break;
    case ImageFileType::Png:
        ok = EncodePng(img, out, &error);
        break;
    case ImageFileType::Jpeg:
        ok = EncodeJpeg(img, 95, out, &error);
        break;
    default:
        break;
    }
    EXPECT_TRUE(ok) << error;
    return out;
}

// Detects the type by content; a failure is recorded with the decoder's message, and the Image
// that DecodeImage left behind is returned.
Image Decode(const Bytes& bytes) {
    Image img;
    std::string error;
    EXPECT_TRUE(DecodeImage(bytes, img, &error)) << error;
    return img;
}

void ExpectPixels(const Image& img, int w, int h, const std::function<std::uint32_t(int, int)>& argb) {
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.bgra.size(), static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(Bgra(img, x, y), argb(x, y)) << "pixel " << x << "," << y;
}

// Writes a PNG with libpng directly, for the colour types our encoder never produces.
Bytes WritePngRaw(int w, int h, int colorType, int depth, int interlace, const std::vector<Bytes>& rows,
                  const std::vector<png_color>& palette = {}, const Bytes& trns = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> ptrs;
    for (const Bytes& r : rows)
        ptrs.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

// Every depth in both row orders; odd width so row padding and sub-byte packing matter.
TEST(BmpRead, EveryDepthAndOrientation) {
    // Sixteen and 256 distinct colours, so a wrong index or a swapped nibble shows up as a wrong
    // colour.
    std::vector<std::uint32_t> pal16, pal256;
    for (std::uint32_t i = 0; i < 16; ++i)
        pal16.push_back(i * 0x0F0E0D + 0x010203);
    for (std::uint32_t i = 0; i < 256; ++i)
        pal256.push_back((i << 16) | ((255 - i) << 8) | (i * 7 & 0xFF));
    const std::vector<std::uint32_t> pal2 = {0x102030, 0xA0B0C0};

    struct Case {
        const char* name;
        BmpSpec spec;
        std::function<std::uint32_t(int, int)> expected;
        bool hasAlpha;
    };
    // Indices and colours vary with both x and y, so reading a row in the wrong order or at the
    // wrong offset changes the value.
    auto idx1 = [](int x, int y) { return std::uint32_t((x + y) % 2); };
    auto idx4 = [](int x, int y) { return std::uint32_t((x * 3 + y * 5) % 16); };
    auto idx8 = [](int x, int y) { return std::uint32_t((x * 37 + y * 101) % 256); };
    auto c555 = [](int x, int y) {
        return std::uint32_t(((x * 7) % 32) << 10 | ((y * 9 + 3) % 32) << 5 | (x + y * 11) % 32);
    };
    auto c565 = [](int x, int y) {
        return std::uint32_t(((x * 7) % 32) << 11 | ((y * 19 + 5) % 64) << 5 | (x + y * 11) % 32);
    };
    auto c24 = [](int x, int y) { return std::uint32_t((x * 40) << 16 | (y * 70) << 8 | (x * 10 + y)); };
    auto c32a = [](int x, int y) {
        return std::uint32_t((x * 50 + 5) << 24 | (x * 40) << 16 | (y * 70) << 8 | (x + y));
    };

    std::vector<Case> cases;
    // Width 11 at 1 bit fills 11 bits, so each row is 2 bytes of data padded to a 4-byte stride.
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
    // No masks here: the expected colours read the 16 bits as 5-5-5 and stretch each channel with
    // Scale.
    cases.push_back({"16 bit 555",
                     {.bpp = 16, .raw = c555},
                     [&](int x, int y) {
                         const std::uint32_t v = c555(x, y);
                         return 0xFF000000u | Scale(v >> 10 & 31, 31) << 16 | Scale(v >> 5 & 31, 31) << 8 |
                                Scale(v & 31, 31);
                     },
                     false});
    // Bit-field compression with 5-6-5 masks after the 40-byte header; green is stretched from 6
    // bits.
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
    // c24 leaves the fourth byte zero everywhere, and this case requires an opaque image without
    // alpha; the next case, with non-zero fourth bytes, requires them read as alpha.
    cases.push_back({"32 bit, fourth byte unused",
                     {.bpp = 32, .raw = c24},
                     [&](int x, int y) { return 0xFF000000 | c24(x, y); },
                     false});
    cases.push_back({"32 bit with alpha", {.bpp = 32, .raw = c32a}, c32a, true});
    // A 124-byte header carrying all four masks inside it, the alpha mask included.
    cases.push_back({"32 bit v5 bit fields with alpha",
                     {.bpp = 32,
                      .compression = 3,
                      .infoSize = 124,
                      .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                      .raw = c32a},
                     c32a,
                     true});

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
            // Negating the height turns the same spec into a top-down file; BuildBmp reverses its
            // row order to match.
            if (topDown) spec.height = -spec.height;
            Image img;
            std::string error;
            ASSERT_TRUE(DecodeBmp(BuildBmp(spec), img, &error)) << error;
            // The height is passed as 3 rather than spec.height, which is negative for top-down
            // files.
            ExpectPixels(img, spec.width, 3, c.expected);
            EXPECT_EQ(img.hasAlpha, c.hasAlpha);
            EXPECT_EQ(img.sourceBitsPerPixel, spec.bpp);
            // Files at 8 bits or fewer also keep their palette and one index per pixel, stored top
            // row first whatever the file's order, so index width + 1 is pixel (1, 1).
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
                     return x == 4 ? 200u : 1u;
                 }};
    Image img;
    ASSERT_TRUE(DecodeBmp(BuildBmp(spec), img));
    // The palette is padded up to the highest index used, so 200 names the 201st entry.
    EXPECT_EQ(img.palette.size(), 201u);
    // Padding entries read as opaque black.
    EXPECT_EQ(Bgra(img, 4, 0), 0xFF000000u);
    EXPECT_EQ(Bgra(img, 0, 0), 0xFF445566u);
}

TEST(BmpWrite, RoundTripsEachDepth) {
    // 7 pixels wide, so 8-bit rows of 7 bytes and 24-bit rows of 21 bytes both need padding.
    Image pal = MakeImage(
        7, 3, [](int x, int y) { return 0xFF000000u | (x * 30) << 16 | y * 80; }, false);
    // Gives each pixel its own palette entry, 21 in all, whose colour matches the pixel's opaque
    // colour, so 8-bit and 24-bit files must decode to the same bytes.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            pal.palette.push_back((x * 30) << 16 | y * 80);
            pal.indices.push_back(static_cast<std::uint8_t>(y * 7 + x));
        }
    for (int bpp : {8, 24}) {
        SCOPED_TRACE(bpp);
        const Bytes b = Encode(pal, ImageFileType::Bmp, bpp);
        EXPECT_EQ(Get32(b, 2), b.size());                              // file size
        // 54 bytes of headers plus 21 four-byte palette entries gives 138 at 8 bits; at 24 bits
        // the offset stays 54.
        EXPECT_EQ(Get32(b, 10), 54u + (bpp == 8 ? 21 * 4 : 0));        // pixel offset after the palette
        // Three rows of 7 bytes padded to 8, or of 21 padded to 24: 24 or 72 bytes, with nothing
        // after them.
        EXPECT_EQ(b.size() - Get32(b, 10), (bpp == 8 ? 8u : 24u) * 3); // rows padded to 4 bytes
        const Image back = Decode(b);
        EXPECT_EQ(back.bgra, pal.bgra);
        if (bpp == 8) {
            EXPECT_EQ(back.palette, pal.palette);
            EXPECT_EQ(back.indices, pal.indices);
        }
    }
    // Alpha runs 0, 80, 160 across x, fully transparent pixels included, and both the bytes and
    // the flag must survive a 32-bit round trip.
    const Image alpha = MakeImage(
        3, 2, [](int x, int y) { return std::uint32_t(x * 80) << 24 | 0x123456u * (y + 1); }, true);
    const Image back = Decode(Encode(alpha, ImageFileType::Bmp, 32));
    EXPECT_EQ(back.bgra, alpha.bgra);
    EXPECT_TRUE(back.hasAlpha);
    // An opaque image written at 32 bits must not come back claiming alpha.
    const Image opaque = MakeImage(
        3, 2, [](int x, int) { return 0xFF000000u | x; }, false);
    EXPECT_FALSE(Decode(Encode(opaque, ImageFileType::Bmp, 32)).hasAlpha);
}

TEST(BmpWrite, RefusesWhatItCannotStore) {
    Image img = MakeImage(
        2, 2, [](int, int) { return 0xFF000000u; }, false);
    // out starts non-empty, so each refusal can be seen to leave it as it was.
    Bytes out{1, 2, 3};
    std::string error;
    // 16 bits is refused as a BMP depth.
    EXPECT_FALSE(EncodeBmp(img, 16, out, &error));
    EXPECT_FALSE(EncodeBmp(img, 8, out, &error)); // no palette
    img.palette = {0, 0xFFFFFF};
    img.indices = {0, 1, 2, 0}; // index 2 outside the palette
    EXPECT_FALSE(EncodeBmp(img, 8, out, &error));
    EXPECT_EQ(error, "a palette index is outside the palette");
    // One byte short of 2 * 2 * 4, so the buffer no longer matches the image size.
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
    // Alpha bytes vary with x while hasAlpha starts false, so the cases show that the alpha flag
    // and mask follow hasAlpha, not the bytes.
    const Image base = MakeImage(
        3, 2, [](int x, int y) { return std::uint32_t(0x40 * x) << 24 | 0x010203u * (x + 3 * y + 1); },
        false);
    for (const Case& c :
         {Case{24, false, 12, 0x40, 0}, Case{32, false, 12, 0x40, 0}, Case{32, true, 12, 0x41, 0xFF000000}}) {
        // Labels the cases 240, 320 and 321.
        SCOPED_TRACE(c.bpp * 10 + c.alpha);
        Image img = base;
        img.hasAlpha = c.alpha;
        const Bytes b = Encode(img, ImageFileType::Dds, c.bpp);
        // The 4-byte magic and the 124-byte header take 128 bytes, then two rows of one pitch each
        // follow, 152 bytes in every case.
        ASSERT_EQ(b.size(), 128u + c.pitch * 2);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "DDS ");
        EXPECT_EQ(Get32(b, 4), 124u);
        // 0x100F marks caps, height, width, pitch and pixel format as present.
        EXPECT_EQ(Get32(b, 8), 0x100Fu);
        EXPECT_EQ(Get32(b, 12), 2u); // height
        EXPECT_EQ(Get32(b, 16), 3u); // width
        EXPECT_EQ(Get32(b, 20), c.pitch);
        EXPECT_EQ(Get32(b, 24), 0u);
        EXPECT_EQ(Get32(b, 28), 0u);
        // Depth and mipmap count above, then the eleven reserved words, all stay zero.
        for (int at = 32; at < 76; at += 4)
            EXPECT_EQ(Get32(b, at), 0u) << at;
        // The pixel format block starts at 76: its size, flags, no FourCC, bit count, then the
        // red, green, blue and alpha masks.
        EXPECT_EQ(Get32(b, 76), 32u);
        EXPECT_EQ(Get32(b, 80), c.pfFlags);
        EXPECT_EQ(Get32(b, 84), 0u);
        EXPECT_EQ(Get32(b, 88), static_cast<std::uint32_t>(c.bpp));
        EXPECT_EQ(Get32(b, 92), 0xFF0000u);
        EXPECT_EQ(Get32(b, 96), 0xFF00u);
        EXPECT_EQ(Get32(b, 100), 0xFFu);
        EXPECT_EQ(Get32(b, 104), c.aMask);
        // Caps 0x1000 marks a plain texture; the remaining caps and reserved words are zero.
        EXPECT_EQ(Get32(b, 108), 0x1000u);
        for (int at = 112; at < 128; at += 4)
            EXPECT_EQ(Get32(b, at), 0u) << at;
        // Top row first at 128: the top-left pixel, then the bottom row one pitch later.
        EXPECT_EQ(b[128], base.Pixel(0, 0)[0]);
        // Byte 130 holds red, so each pixel is stored blue first.
        EXPECT_EQ(b[130], base.Pixel(0, 0)[2]);
        EXPECT_EQ(b[128 + c.pitch], base.Pixel(0, 1)[0]);
        const Image back = Decode(b);
        EXPECT_EQ(back.hasAlpha, c.alpha);
        // Without alpha the decoded pixels are forced opaque, whatever the stored fourth byte
        // held.
        ExpectPixels(back, 3, 2, [&](int x, int y) {
            return c.alpha ? Bgra(base, x, y) : Bgra(base, x, y) | 0xFF000000;
        });
    }
    Bytes out;
    std::string error;
    // 16 bits is refused.
    EXPECT_FALSE(EncodeDds(base, 16, out, &error));
}

TEST(Png, OurEncoderRoundTripsWithAndWithoutAlpha) {
    for (bool alpha : {false, true}) {
        const Image img = MakeImage(
            5, 4,
            [&](int x, int y) {
                // Alpha x * 60 is used only on the alpha pass; blue x ^ y varies along both rows
                // and columns.
                return (alpha ? std::uint32_t(x * 60) << 24 : 0xFF000000u) | std::uint32_t(x * 50) << 16 |
                       (y * 60) << 8 | (x ^ y);
            },
            alpha);
        const Bytes b = Encode(img, ImageFileType::Png);
        // Byte 25 follows the 8-byte signature, the chunk's length and type, width, height and
        // depth; 6 is RGBA and 2 is RGB.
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
    // Builds h zeroed rows of rowBytes bytes and lets fill set row y; the zeroes matter because
    // the fills OR sub-byte values in.
    auto rowsOf = [&](std::size_t rowBytes, const std::function<void(Bytes&, int)>& fill) {
        std::vector<Bytes> rows(h, Bytes(rowBytes, 0));
        for (int y = 0; y < h; ++y)
            fill(rows[y], y);
        return rows;
    };
    auto idx = [](int x, int y) { return (x + 2 * y) % 4; };
    const std::vector<png_color> plte = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {200, 210, 220}};
    const Bytes trns = {0, 128}; // entries 2 and 3 opaque
    std::vector<Case> cases;
    // 9 pixels at 2 bits take 18 bits, so each row is (18 + 7) / 8 = 3 bytes; x is packed from the
    // high bits, x = 0 at shift 6.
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
                         // Indices below trns.size() take their alpha from it.
                         const std::uint32_t a = idx(x, y) < 2 ? trns[idx(x, y)] : 255;
                         return a << 24 | c.red << 16 | c.green << 8 | c.blue;
                     },
                     true,
                     {0x0A141E, 0x28323C, 0x46505A, 0xC8D2DC}});
    // Rows of (9 + 7) / 8 = 2 bytes; 1-bit grey must expand to full black or full white.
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
    // Each pixel is a grey byte then an alpha byte; grey x * 20 is copied into all three channels.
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
    // 16-bit samples are stored high byte first; red's low byte is 0xFF and blue's high byte is 7,
    // and the expected colour keeps only each high byte, so a low byte must never round the result
    // up.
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
        // Only the paletted case keeps a palette; the others must come back without one.
        EXPECT_EQ(img.palette, c.palette);
        if (!c.palette.empty()) {
            // Index w + 3 is pixel (3, 1), with rows stored top first.
            EXPECT_EQ(img.indices[w + 3], idx(3, 1));
        }
    }
}

TEST(Jpeg, OurEncoderRoundTripsWithinCompressionLoss) {
    // Flat colour per 16x16 block survives JPEG almost exactly; swapped rows or channels would not.
    const Image img = MakeImage(
        48, 32,
        [](int x, int y) {
            static const std::uint32_t colours[6] = {0xC03020, 0x20C040, 0x3040C0,
                                                     0xE0E0E0, 0x202020, 0x808000};
            // Blocks are chosen by (x / 16 + 3 * (y / 16)) % 6; a 48 x 32 image has exactly six
            // blocks, each its own colour.
            return 0xFF000000u | colours[(x / 16 + 3 * (y / 16)) % 6];
        },
        false);
    const Bytes b = Encode(img, ImageFileType::Jpeg);
    // The encoded bytes must be recognised as JPEG by content alone.
    EXPECT_EQ(DetectImageType(b), ImageFileType::Jpeg);
    const Image back = Decode(b);
    ASSERT_EQ(back.width, 48);
    ASSERT_EQ(back.height, 32);
    EXPECT_FALSE(back.hasAlpha);
    // Chroma is interpolated across block edges, so only the inner texels of each block are compared.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            // Keeps texels 2 to 13 of each 16-texel span in both directions, 144 of each block's
            // 256.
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
    // Each case fills a 16 x 16 image with one sample. CMYK 200, 100, 50 with K 255 gives R, G, B
    // 200, 100, 50, and all 255 with K 128 gives grey 128, so each channel is the stored C, M or Y
    // times K / 255.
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
        // jpeg_mem_dest allocates the output itself and reports its address and size through mem
        // and size; the bytes are copied out before the buffer is freed.
        jpeg_mem_dest(&cinfo, &mem, &size);
        cinfo.image_width = 16, cinfo.image_height = 16;
        cinfo.input_components = c.components;
        cinfo.in_color_space = c.space;
        jpeg_set_defaults(&cinfo);
        // Quality 100 keeps the flat sample close to its value; TRUE forces baseline tables.
        jpeg_set_quality(&cinfo, 100, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        Bytes row;
        for (int x = 0; x < 16; ++x)
            row.insert(row.end(), c.sample.begin(), c.sample.end());
        // One row buffer is passed for all 16 scanlines, since every row is the same.
        JSAMPROW rows[1] = {row.data()};
        while (cinfo.next_scanline < 16)
            jpeg_write_scanlines(&cinfo, rows, 1);
        jpeg_finish_compress(&cinfo);
        const Bytes file(mem, mem + size);
        jpeg_destroy_compress(&cinfo);
        std::free(mem);

        const Image img = Decode(file);
        ASSERT_EQ(img.width, 16);
        // 8 bits a pixel for grey and 32 for CMYK: the source depth, not the BGRA one.
        EXPECT_EQ(img.sourceBitsPerPixel, 8 * c.components);
        // Pixel (7, 9) lies away from the edges; each of B, G, R and A must be within 2 of its
        // expected byte.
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
    // An empty buffer, a lone 'B', a GIF signature, a bare JPEG start marker and a cut PNG
    // signature: none of them is a complete supported file.
    const Bytes odd[] = {{}, {'B'}, {'G', 'I', 'F', '8', '9', 'a'}, {0xFF, 0xD8}, {0x89, 'P', 'N', 'G'}};
    for (const Bytes& b : odd) {
        EXPECT_EQ(DetectImageType(b), ImageFileType::Unknown);
        // Starts from a full image so a failed decode can be seen to empty it.
        Image out = img;
        std::string error;
        EXPECT_FALSE(DecodeImage(b, out, &error));
        EXPECT_TRUE(out.Empty());
        EXPECT_FALSE(error.empty());
    }
}

// Every proper prefix of a valid file is refused: the header, palette, pixels and trailer are all checked.
TEST(Hostile, EveryTruncationIsRefused) {
    BmpSpec bmp8{
        .bpp = 8, .palette = {0, 0xFFFFFF, 0x808080}, .raw = [](int x, int) { return std::uint32_t(x % 3); }};
    bmp8.clrUsed = 3;
    const Image img = MakeImage(
        9, 9, [](int x, int y) { return 0x80000000u | (x * 20) << 8 | y * 20; }, true);
    const std::pair<const char*, Bytes> files[] = {
        {"bmp 8", BuildBmp(bmp8)},
        {"bmp 24", Encode(img, ImageFileType::Bmp, 24)},
        {"png", Encode(img, ImageFileType::Png)},
        {"jpeg", Encode(img, ImageFileType::Jpeg)},
        {"dds 24", Encode(img, ImageFileType::Dds, 24)},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        Image out;
        // The whole file must decode first, so each refusal below comes from the cut alone.
        ASSERT_TRUE(DecodeImage(file, out));
        // Every length from 0 to size - 1 is tried; out is reused, so it must be emptied on every
        // refusal.
        for (std::size_t n = 0; n < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + n);
            std::string error;
            ASSERT_FALSE(DecodeImage(cut, out, &error)) << "prefix of " << n << " bytes";
            ASSERT_TRUE(out.Empty());
            ASSERT_FALSE(error.empty());
        }
    }
}

namespace {

using NamedFiles = std::vector<std::pair<const char*, Bytes>>;

// Takes b by value and returns the patched copy, so calls nest: Patch32(Patch32(f, 18, w), 22, h)
// sets both width and height.
Bytes Patch32(Bytes b, std::size_t at, std::uint32_t v) {
    Set32(b, at, v);
    return b;
}

// Writes a 16-bit field little-endian, as BMP stores planes and bit count.
Bytes Patch16(Bytes b, std::size_t at, std::uint16_t v) {
    b[at] = v & 0xFF, b[at + 1] = v >> 8;
    return b;
}

// The JPEG with the width in its frame header changed.
Bytes JpegWithSofWidth(const Bytes& jpeg, std::uint16_t width) {
    // Takes the first FF C0 frame header found from offset 2; after its 2-byte length and 1-byte
    // precision come height at +5 and width at +7, both stored high byte first. A file without
    // such a marker is returned unchanged.
    Bytes b = jpeg;
    // i + 9 < size keeps i + 8 inside the buffer.
    for (std::size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 7] = width >> 8, b[i + 8] = width & 0xFF;
            break;
        }
    return b;
}

// The JPEG with both width and height in its frame header changed.
Bytes JpegWithSofSize(const Bytes& jpeg, std::uint16_t side) {
    // Sets the width first, then the same marker's height at +5, so the frame claims a side x side
    // image.
    Bytes b = JpegWithSofWidth(jpeg, side);
    for (std::size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = side >> 8, b[i + 6] = side & 0xFF;
            break;
        }
    return b;
}

// The PNG with another size in its header, the header's checksum made right again.
Bytes PngWithSize(const Bytes& png, std::uint32_t width, std::uint32_t height) {
    Bytes b = png;
    // IHDR width sits at 16 and height at 20, high byte first, after the 8-byte signature and the
    // chunk's length and type.
    for (int i = 0; i < 4; ++i) {
        b[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        b[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The CRC covers the 4 type bytes and 13 data bytes from offset 12 and is stored at 29, so the
    // file can fail only on its claimed size, never on the checksum.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        b[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return b;
}
Bytes PngWithWidth(const Bytes& png, std::uint32_t width) {
    // Keeps the height read back from bytes 20 to 23.
    return PngWithSize(png, width, (std::uint32_t{png[20]} << 24) | (png[21] << 16) | (png[22] << 8) | png[23]);
}

// Scan data cut in the middle and closed with an end marker: the codec would pad it with grey.
Bytes JpegWithScanCut() {
    // A 64 x 64 image of scrambled colours, so the scan data is long and compresses poorly.
    const Bytes big = Encode(
        MakeImage(
            64, 64, [](int x, int y) { return 0xFF000000u | (x * 37 ^ y * 91) * 2654435761u >> 8; }, false),
        ImageFileType::Jpeg);
    std::size_t sos = 0;
    // Keeps the last start-of-scan marker found.
    for (std::size_t i = 2; i + 1 < big.size(); ++i)
        if (big[i] == 0xFF && big[i + 1] == 0xDA) sos = i;
    // Cuts halfway between that marker and the end: with the marker at 600 in a 10000-byte file,
    // 5300 bytes are kept before the end marker is appended.
    Bytes b(big.begin(), big.begin() + (sos + big.size()) / 2);
    b.push_back(0xFF), b.push_back(0xD9);
    return b;
}

// Keeps the first four bytes and fills the rest with i * 151 taken mod 256, a pattern that repeats
// every 256 bytes.
Bytes JpegWithNoiseBody(const Bytes& jpeg) {
    Bytes b = jpeg;
    for (std::size_t i = 4; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 151);
    return b;
}

NamedFiles BadBmpHeaders(const Bytes& bmp, const Bytes& bmp32) {
    // bmp is the 5 x 3 8-bit file and bmp32 the 32-bit bit-field one. The offsets follow
    // BuildBmp's layout: 10 pixel offset, 14 header size, 18 width, 22 height, 26 planes, 28 bit
    // count, 30 compression, 46 palette count, and bmp32's red, green and blue masks at 54, 58 and
    // 62. Offset 60 lies inside the palette, which starts at 54.
    return {
        {"bmp width beyond the limit", Patch32(bmp, 18, kMaxImageDimension + 1)},
        {"bmp huge height", Patch32(bmp, 22, 0x7FFFFFFF)},
        {"bmp most negative height", Patch32(bmp, 22, 0x80000000)},
        {"bmp zero height", Patch32(bmp, 22, 0)},
        {"bmp negative width", Patch32(bmp, 18, 0xFFFFFFFB)},
        {"bmp big size, small file", Patch32(Patch32(bmp, 18, 16384), 22, 16384)},
        {"bmp two planes", Patch16(bmp, 26, 2)},
        {"bmp 7 bits", Patch16(bmp, 28, 7)},
        {"bmp RLE8", Patch32(bmp, 30, 1)},
        {"bmp unknown compression", Patch32(bmp, 30, 9)},
        {"bmp bit fields on 8 bits", Patch32(bmp, 30, 3)},
        {"bmp palette count too big", Patch32(bmp, 46, 257)},
        {"bmp palette count huge", Patch32(bmp, 46, 0xFFFFFFFF)},
        {"bmp pixel offset past the end", Patch32(bmp, 10, 0xFFFFFFF0)},
        {"bmp pixel offset inside the palette", Patch32(bmp, 10, 60)},
        {"bmp header size huge", Patch32(bmp, 14, 0xFFFFFFFF)},
        {"bmp header size unknown", Patch32(bmp, 14, 44)},
        {"bmp overlapping masks", Patch32(bmp32, 58, 0xFFFF00)},
        {"bmp zero mask", Patch32(bmp32, 62, 0)},
        {"bmp broken mask", Patch32(bmp32, 54, 0xF0F000)},
    };
}

NamedFiles BadDdsHeaders(const Bytes& dds) {
    // Offsets follow the header checked in the DDS test: 4 size, 8 flags, 12 height, 16 width, 20
    // pitch, 76 pixel format size, 80 its flags, 84 FourCC, 88 bit count, 92 to 104 masks, 108 and
    // 112 caps. The 4 x 4 file has 16-byte rows, so a pitch of 8 is short.
    return {
        {"dds header size", Patch32(dds, 4, 100)},
        {"dds no pixel-format flag", Patch32(dds, 8, 0x000F)},
        {"dds compressed", Patch32(Patch32(dds, 80, 0x4), 84, 0x31545844)},
        {"dds 16 bits", Patch32(dds, 88, 16)},
        {"dds swapped masks", Patch32(Patch32(dds, 92, 0xFF), 100, 0xFF0000)},
        {"dds alpha mask without alpha flag", Patch32(dds, 104, 0xFF000000)},
        {"dds pixel-format size", Patch32(dds, 76, 24)},
        {"dds zero width", Patch32(dds, 16, 0)},
        {"dds huge height", Patch32(dds, 12, 0xFFFFFFFF)},
        {"dds pitch shorter than a row", Patch32(dds, 20, 8)},
        {"dds pitch huge", Patch32(dds, 20, 0xFFFFFFFC)},
        {"dds no texture caps", Patch32(dds, 108, 0)},
        {"dds cube map", Patch32(dds, 112, 0xFE00)},
    };
}

NamedFiles BadJpegAndPngFiles(const Bytes& jpeg, const Bytes& png) {
    // One data byte changed and the chunk's CRC left as it was.
    Bytes pngBadCrc = png;
    pngBadCrc[45] ^= 0x55; // inside the first IDAT
    // Width 20000 and the ceiling plus one overshoot a side; the cases at the ceiling itself claim
    // far more pixels than their few bytes could hold.
    return {
        {"jpeg width beyond the limit", JpegWithSofWidth(jpeg, 20000)},
        {"jpeg zero width", JpegWithSofWidth(jpeg, 0)},
        {"jpeg size far beyond its data", JpegWithSofSize(jpeg, kMaxImageDimension)},
        {"jpeg scan cut before its end marker", JpegWithScanCut()},
        {"png width beyond the limit", PngWithWidth(png, kMaxImageDimension + 1)},
        {"png size far beyond its data", PngWithWidth(png, kMaxImageDimension)},
        {"png damaged data", pngBadCrc},
        {"jpeg body is noise", JpegWithNoiseBody(jpeg)},
    };
}

} // namespace

TEST(Hostile, BadHeaderFieldsAreRefused) {
    // 5 x 3 at 8 bits with a full 256-entry palette, so only the patched field is wrong.
    const BmpSpec base8{
        .bpp = 8, .palette = std::vector<std::uint32_t>(256, 0x123456), .raw = [](int, int) { return 1u; }};
    const Bytes bmp = BuildBmp(base8);
    // The same size at 32 bits, with three masks after a 40-byte header, where BadBmpHeaders
    // patches 54 to 62.
    const Bytes bmp32 = BuildBmp(
        {.bpp = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}, .raw = [](int, int) { return 1u; }});
    const Image img = MakeImage(
        4, 4, [](int, int) { return 0xFF102030u; }, false);
    const Bytes dds = Encode(img, ImageFileType::Dds, 32);
    const Bytes jpeg = Encode(img, ImageFileType::Jpeg);
    const Bytes png = Encode(img, ImageFileType::Png);

    NamedFiles cases = BadBmpHeaders(bmp, bmp32);
    // Appends the DDS, JPEG and PNG cases to the BMP ones; each list is copied into more.
    for (NamedFiles more : {BadDdsHeaders(dds), BadJpegAndPngFiles(jpeg, png)})
        cases.insert(cases.end(), more.begin(), more.end());
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        // Starts from a full image to show that a refusal empties it: no pixels and no palette.
        Image out = img;
        std::string error;
        EXPECT_FALSE(DecodeImage(file, out, &error));
        EXPECT_TRUE(out.Empty() && out.bgra.empty() && out.palette.empty());
        EXPECT_FALSE(error.empty());
    }
    // Three refusals must also say why: a compressed DDS, a BMP height over the ceiling, and a PNG
    // whose claimed size its data cannot fill.
    std::string error;
    Image out;
    DecodeImage(Patch32(dds, 80, 0x4), out, &error);
    EXPECT_NE(error.find("compressed"), std::string::npos) << error;
    DecodeImage(Patch32(bmp, 22, 0x7FFFFFFF), out, &error);
    EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
    DecodeImage(PngWithWidth(png, kMaxImageDimension), out, &error);
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

TEST(ColourKey, KeyedPixelsBecomeTransparentBlackExactly) {
    const std::uint32_t key = 0xFF00FF;
    // Neighbours of the key that differ in one channel by one must stay.
    const std::uint32_t colours[] = {key, 0xFE00FF, 0xFF01FF, 0xFF00FE, 0x000000, 0x123456};
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        Image img = MakeImage(
            6, 1, [&](int x, int) { return 0x40000000u | colours[x]; }, alpha);
        ApplyColourKey(img, key);
        // The keyed pixel becomes 0: zero alpha and zero colour.
        EXPECT_EQ(Bgra(img, 0, 0), 0u);
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(Bgra(img, x, 0), (alpha ? 0x40000000u : 0xFF000000u) | colours[x]);
        // Either way the image now has alpha, since the keyed pixel is transparent.
        EXPECT_TRUE(img.hasAlpha);
    }
}

TEST(MipChain, BoxFilterDownToOneTexel) {
    // 4x4 of four 2x2 blocks: level 1 is the block colours, level 2 their average.
    const Image img = MakeImage(
        4, 4,
        [](int x, int y) {
            // Block b = x / 2 + 2 * (y / 2) runs from 0 to 3 and gives every channel b * 0x40;
            // blue is 0 or 2 inside a block, so each block average adds 1.
            return (x / 2 + 2 * (y / 2)) * 0x40404040u + (x % 2) * 2; // blue varies inside a block
        },
        true);
    const std::vector<Image> chain = BuildMipChain(img);
    // Sizes halve 4, 2, 1, so there are three levels.
    ASSERT_EQ(chain.size(), 3u);
    // Level 0 is the source, unchanged.
    EXPECT_EQ(chain[0].bgra, img.bgra);
    // Each level-1 texel averages its block: b * 0x40404040 + (0 + 2 + 0 + 2) / 4.
    ExpectPixels(chain[1], 2, 2, [](int x, int y) { return (x + 2 * y) * 0x40404040u + 1; });
    // Level 2 averages 0, 0x40, 0x80 and 0xC0 to 0x60 in each channel, and blue to 0x61.
    ExpectPixels(chain[2], 1, 1, [](int, int) { return 0x60606061u; });
}

TEST(MipChain, OddAndThinSizesKeepTheirEdges) {
    // 5x1: the last output texel averages the last three columns, so the edge texel is not dropped.
    const Image row = MakeImage(
        5, 1, [](int x, int) { return 0xFF000000u | (x == 4 ? 90u : 30u * x); }, false);
    const std::vector<Image> chain = BuildMipChain(row);
    ASSERT_EQ(chain.size(), 3u);
    // Width 5 halves to 2: texel 0 averages 0 and 30 to 15.
    ExpectPixels(chain[1], 2, 1,
                 [](int x, int) { return 0xFF000000u | (x == 0 ? 15u : 80u); }); // (60+90+90)/3
    ASSERT_EQ(chain[2].width, 1);
    const Image tall = MakeImage(
        1, 3, [](int, int y) { return 0xFF000000u | y * 3; }, false);
    const std::vector<Image> t = BuildMipChain(tall);
    // 1 x 3 goes to 1 x 1 in one step, two levels, and the rows 0, 3 and 6 average to 3.
    ASSERT_EQ(t.size(), 2u);
    ExpectPixels(t[1], 1, 1, [](int, int) { return 0xFF000003u; });
    // An empty image gives no levels at all.
    EXPECT_TRUE(BuildMipChain(Image{}).empty());
}

// Damaged files (a few bytes overwritten, deterministic) decode or are refused, never read out of bounds.
TEST(Hostile, DamagedFilesNeverCrash) {
    // A 4-bit file with 16 equal palette entries; at width 5 the indices run 0 to 4.
    BmpSpec bmp4{.bpp = 4, .palette = std::vector<std::uint32_t>(16, 0x445566), .raw = [](int x, int) {
                     return x % 16u;
                 }};
    // 16-bit bit fields in a 56-byte header carrying four masks, a different header path from the
    // 40-byte one.
    BmpSpec bmp16{.bpp = 16,
                  .compression = 3,
                  .infoSize = 56,
                  .masks = {0xF800, 0x7E0, 0x1F, 0},
                  .raw = [](int x, int) { return 0x1234u * x; }};
    const Image img = MakeImage(
        13, 7, [](int x, int y) { return 0x80000000u | (x * 20) << 8 | y * 20; }, true);
    const Bytes files[] = {BuildBmp(bmp4), BuildBmp(bmp16), Encode(img, ImageFileType::Png),
                           Encode(img, ImageFileType::Jpeg), Encode(img, ImageFileType::Dds, 32)};
    std::uint32_t seed = 12345;
    // A linear congruential step from a fixed seed, so the same bytes are damaged on every run and
    // a failure repeats.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const Bytes& file : files)
        for (int round = 0; round < 300; ++round) {
            Bytes b = file;
            // Each round overwrites 1 to 4 random positions with random values in a fresh copy;
            // 300 rounds for each of the five files.
            for (int k = 1 + next() % 4; k > 0; --k)
                b[next() % b.size()] = static_cast<std::uint8_t>(next());
            Image out;
            std::string error;
            // A decode that succeeds must be consistent: a buffer matching its size and every
            // index naming a palette entry; one that fails must leave an empty image and a
            // message.
            if (DecodeImage(b, out, &error)) {
                ASSERT_EQ(out.bgra.size(), static_cast<std::size_t>(out.width) * out.height * 4);
                for (std::uint8_t i : out.indices)
                    ASSERT_LT(i, out.palette.size());
            } else {
                ASSERT_TRUE(out.Empty());
                ASSERT_FALSE(error.empty());
            }
        }
}

// What an image is for bounds it: each format is refused from its header when a side or the pixel count
// is over the use's ceiling, and decodes at the ceiling itself.
TEST(Hostile, EachUseRefusesAnImageOverItsCeiling) {
    // As the cases read it, this allows sides up to 64 and 48 and 2560 pixels in all: 60 x 40 =
    // 2400 fits, while 56 x 48 = 2688 fits both sides but not the total.
    const ImageLimit limit{64, 48, 64 * 40};
    struct Case {
        int w, h;
        bool fits;
    } sizes[] = {{64, 40, true}, {60, 40, true}, {65, 40, false}, {64, 49, false}, {56, 48, false}};
    // BMP and DDS are encoded at the default 32 bits.
    for (ImageFileType type : {ImageFileType::Bmp, ImageFileType::Png, ImageFileType::Jpeg, ImageFileType::Dds}) {
        for (const Case& c : sizes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(type)) + ": " + std::to_string(c.w) + "x" +
                         std::to_string(c.h));
            // A fresh file at each size; the encoders take any of them, and the limit is applied
            // only on decoding.
            const Bytes file = Encode(MakeImage(c.w, c.h, [](int x, int y) { return 0xFF000000u | (x * 3 + y); },
                                                false),
                                      type);
            Image out;
            std::string error;
            // Decoding fails exactly when the case does not fit.
            EXPECT_EQ(DecodeImage(file, out, &error, limit), c.fits) << error;
            if (c.fits) continue;
            EXPECT_TRUE(out.Empty() && out.bgra.empty());
            EXPECT_NE(error.find("exceeds the largest accepted here"), std::string::npos) << error;
        }
    }
    // A 1-bit PNG stores a bit a pixel: a few kilobytes may claim 16384 x 16384, a gigabyte decoded.
    std::vector<Bytes> rows(16384, Bytes(16384 / 8, 0));
    // 16384 rows of 2048 zero bytes, 32 MiB held by the test itself, compress to a small file.
    const Bytes onebit = WritePngRaw(16384, 16384, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, rows);
    ASSERT_LT(onebit.size(), 100'000u);
    // Both built-in limits refuse it and name its full size in the message.
    for (const ImageLimit& use : {kTextureLimit, kPhotoLimit}) {
        Image out;
        std::string error;
        EXPECT_FALSE(DecodeImage(onebit, out, &error, use));
        EXPECT_NE(error.find("16384x16384 exceeds the largest accepted here"), std::string::npos) << error;
    }
}

// Huffman data holds at most 512 pixels a byte: a JPEG claiming 16384 x 16384 in 263 KB is cut off and is
// refused from its header, not after a gigabyte of pixels has been allocated.
TEST(Hostile, JpegClaimingMorePixelsThanItsDataCanHoldIsRefusedFromItsHeader) {
    const Image img = MakeImage(16, 16, [](int x, int y) { return 0xFF000000u | (x * 16 + y); }, false);
    // A 16 x 16 file relabelled 16384 x 16384, that is 268435456 pixels.
    Bytes file = JpegWithSofSize(Encode(img, ImageFileType::Jpeg), 16384);
    // Zero-padded to 269312 bytes; at 512 pixels a byte that covers at most 137887744 pixels,
    // about half the claim, so the header alone shows the file is too small.
    file.resize(263 * 1024, 0);
    Image out;
    std::string error;
    EXPECT_FALSE(DecodeImage(file, out, &error));
    EXPECT_NE(error.find("too large for a file of"), std::string::npos) << error;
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
                // Alpha 0x80 is kept, never blended.
                ASSERT_EQ(v >> 24, 0x80u);
                // The source column must lie in the output column's cell [x * w / outW, (x + 1) *
                // w / outW), widened by one when w does not divide evenly: from 200 to 64, texel 0
                // may take columns 0 to 3.
                ASSERT_TRUE(sx >= x * c.w / c.outW && sx < (x + 1) * c.w / c.outW + (c.w % c.outW != 0))
                    << x << "," << y << " from " << sx;
                ASSERT_TRUE(sy >= y * c.h / c.outH && sy < (y + 1) * c.h / c.outH + (c.h % c.outH != 0))
                    << x << "," << y << " from " << sy;
            }
    }
}

// A photo may have 16384 x 12288 pixels, either way round. Files claiming a size but holding no pixels show
// each format's size check alone: at the ceiling the file gets past it (and is then refused as cut short,
// before any pixel is allocated); a row or a column more is refused, naming its size and the ceiling.
TEST(Hostile, PhotoCeilingEdgesInEachFormat) {
    const Image small = MakeImage(8, 8, [](int x, int y) { return 0xFF000000u | (x * 32 + y); }, false);
    // 8 x 8 files of each format, patched below to claim other sizes while holding only 64 pixels.
    const Bytes bmp = Encode(small, ImageFileType::Bmp, 24), png = Encode(small, ImageFileType::Png),
                jpeg = Encode(small, ImageFileType::Jpeg), dds = Encode(small, ImageFileType::Dds, 32);
    // Rewrites each format's size fields: BMP at 18 and 22, PNG's IHDR with its CRC, JPEG's frame
    // header, and DDS height and width with a pitch of w * 4, so the pitch matches a 32-bit row of
    // the claimed width and cannot be what refuses the file.
    auto claiming = [&](ImageFileType type, std::uint32_t w, std::uint32_t h) {
        switch (type) {
        case ImageFileType::Bmp: return Patch32(Patch32(bmp, 18, w), 22, h);
        case ImageFileType::Png: return PngWithSize(png, w, h);
        case ImageFileType::Jpeg: {
            // The frame header holds 16-bit sizes, and every size here is below 65536.
            Bytes b = JpegWithSofWidth(jpeg, static_cast<std::uint16_t>(w));
            for (std::size_t i = 2; i + 9 < b.size(); ++i)
                if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                    b[i + 5] = static_cast<std::uint8_t>(h >> 8), b[i + 6] = h & 0xFF;
                    break;
                }
            return b;
        }
        default: return Patch32(Patch32(Patch32(dds, 12, h), 16, w), 20, w * 4);
        }
    };
    // Whichever bound an image passes, the refusal names both.
    static constexpr const char* kBoth = "(at most 16384 pixels a side and 201326592 pixels in all)";
    struct Case {
        std::uint32_t w, h;
        const char* limitText; // what the refusal names as the ceiling; null: within it
    } cases[] = {{16384, 12288, nullptr},
                 {12288, 16384, nullptr},
                 {16384, 1, nullptr},
                 {16384, 12289, kBoth},
                 {12289, 16384, kBoth},
                 {16385, 12288, kBoth},
                 {1, 16385, kBoth}};
    for (ImageFileType type : {ImageFileType::Bmp, ImageFileType::Png, ImageFileType::Jpeg, ImageFileType::Dds})
        for (const Case& c : cases) {
            const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
            SCOPED_TRACE(std::to_string(static_cast<int>(type)) + ": " + size);
            Image out;
            std::string error;
            // Every case fails; those within the ceiling fail because they hold no pixels.
            EXPECT_FALSE(DecodeImage(claiming(type, c.w, c.h), out, &error, kPhotoLimit));
            EXPECT_TRUE(out.Empty() && out.bgra.empty());
            // Within the ceiling the message must not be a size refusal: no "exceeds" and no
            // ceiling text.
            if (!c.limitText) {
                EXPECT_EQ(error.find("exceeds"), std::string::npos) << error;
                EXPECT_EQ(error.find("16384)"), std::string::npos) << error;
                continue;
            }
            // Over the ceiling the message names the claimed size, such as 16384x12289, and both
            // bounds.
            EXPECT_NE(error.find(size), std::string::npos) << error;
            EXPECT_NE(error.find(c.limitText), std::string::npos) << error;
        }
}
