// Image files that are cut short, damaged or lie in their headers: refused, or decoded within their
// bounds, never read out of bounds; and each use of an image refusing one over its ceiling from the header.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "platform/image/Image.h"
#include "platform/image/tests/ImageTestSupport.h"

using namespace platform;
using namespace image_test;

namespace {

using NamedFiles = std::vector<std::pair<const char*, Bytes>>;

Bytes Patch32(Bytes b, std::size_t at, std::uint32_t v) {
    Set32(b, at, v);
    return b;
}

Bytes Patch16(Bytes b, std::size_t at, std::uint16_t v) {
    b[at] = v & 0xFF, b[at + 1] = v >> 8;
    return b;
}

// The JPEG with the width in its frame header changed.
Bytes JpegWithSofWidth(const Bytes& jpeg, std::uint16_t width) {
    Bytes b = jpeg;
    for (std::size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 7] = width >> 8, b[i + 8] = width & 0xFF;
            break;
        }
    return b;
}

// The JPEG with both width and height in its frame header changed.
Bytes JpegWithSofSize(const Bytes& jpeg, std::uint16_t side) {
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
    for (int i = 0; i < 4; ++i) {
        b[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        b[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        b[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return b;
}
Bytes PngWithWidth(const Bytes& png, std::uint32_t width) {
    return PngWithSize(png, width, (std::uint32_t{png[20]} << 24) | (png[21] << 16) | (png[22] << 8) | png[23]);
}

// Scan data cut in the middle and closed with an end marker: the codec would pad it with grey.
Bytes JpegWithScanCut() {
    const Bytes big = Encode(
        MakeImage(
            64, 64, [](int x, int y) { return 0xFF000000u | (x * 37 ^ y * 91) * 2654435761u >> 8; }, false),
        ImageFileType::Jpeg);
    std::size_t sos = 0;
    for (std::size_t i = 2; i + 1 < big.size(); ++i)
        if (big[i] == 0xFF && big[i + 1] == 0xDA) sos = i;
    Bytes b(big.begin(), big.begin() + (sos + big.size()) / 2);
    b.push_back(0xFF), b.push_back(0xD9);
    return b;
}

Bytes JpegWithNoiseBody(const Bytes& jpeg) {
    Bytes b = jpeg;
    for (std::size_t i = 4; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 151);
    return b;
}

NamedFiles BadBmpHeaders(const Bytes& bmp, const Bytes& bmp32) {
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
    Bytes pngBadCrc = png;
    pngBadCrc[45] ^= 0x55; // inside the first IDAT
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
        ASSERT_TRUE(DecodeImage(file, out));
        for (std::size_t n = 0; n < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + n);
            std::string error;
            ASSERT_FALSE(DecodeImage(cut, out, &error)) << "prefix of " << n << " bytes";
            ASSERT_TRUE(out.Empty());
            ASSERT_FALSE(error.empty());
        }
    }
}

TEST(Hostile, BadHeaderFieldsAreRefused) {
    const BmpSpec base8{
        .bpp = 8, .palette = std::vector<std::uint32_t>(256, 0x123456), .raw = [](int, int) { return 1u; }};
    const Bytes bmp = BuildBmp(base8);
    const Bytes bmp32 = BuildBmp(
        {.bpp = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}, .raw = [](int, int) { return 1u; }});
    const Image img = MakeImage(
        4, 4, [](int, int) { return 0xFF102030u; }, false);
    const Bytes dds = Encode(img, ImageFileType::Dds, 32);
    const Bytes jpeg = Encode(img, ImageFileType::Jpeg);
    const Bytes png = Encode(img, ImageFileType::Png);

    NamedFiles cases = BadBmpHeaders(bmp, bmp32);
    for (NamedFiles more : {BadDdsHeaders(dds), BadJpegAndPngFiles(jpeg, png)})
        cases.insert(cases.end(), more.begin(), more.end());
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        Image out = img;
        std::string error;
        EXPECT_FALSE(DecodeImage(file, out, &error));
        EXPECT_TRUE(out.Empty() && out.bgra.empty() && out.palette.empty());
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    Image out;
    DecodeImage(Patch32(dds, 80, 0x4), out, &error);
    EXPECT_NE(error.find("compressed"), std::string::npos) << error;
    DecodeImage(Patch32(bmp, 22, 0x7FFFFFFF), out, &error);
    EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
    DecodeImage(PngWithWidth(png, kMaxImageDimension), out, &error);
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

// Damaged files (a few bytes overwritten, deterministic) decode or are refused, never read out of bounds.
TEST(Hostile, DamagedFilesNeverCrash) {
    BmpSpec bmp4{.bpp = 4, .palette = std::vector<std::uint32_t>(16, 0x445566), .raw = [](int x, int) {
                     return x % 16u;
                 }};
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
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const Bytes& file : files)
        for (int round = 0; round < 300; ++round) {
            Bytes b = file;
            for (int k = 1 + next() % 4; k > 0; --k)
                b[next() % b.size()] = static_cast<std::uint8_t>(next());
            Image out;
            std::string error;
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
    const ImageLimit limit{64, 48, 64 * 40};
    struct Case {
        int w, h;
        bool fits;
    } sizes[] = {{64, 40, true}, {60, 40, true}, {65, 40, false}, {64, 49, false}, {56, 48, false}};
    for (ImageFileType type : {ImageFileType::Bmp, ImageFileType::Png, ImageFileType::Jpeg, ImageFileType::Dds}) {
        for (const Case& c : sizes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(type)) + ": " + std::to_string(c.w) + "x" +
                         std::to_string(c.h));
            const Bytes file = Encode(MakeImage(c.w, c.h, [](int x, int y) { return 0xFF000000u | (x * 3 + y); },
                                                false),
                                      type);
            Image out;
            std::string error;
            EXPECT_EQ(DecodeImage(file, out, &error, limit), c.fits) << error;
            if (c.fits) continue;
            EXPECT_TRUE(out.Empty() && out.bgra.empty());
            EXPECT_NE(error.find("exceeds the largest accepted here"), std::string::npos) << error;
        }
    }
    // A 1-bit PNG stores a bit a pixel: a few kilobytes may claim 16384 x 16384, a gigabyte decoded.
    std::vector<Bytes> rows(16384, Bytes(16384 / 8, 0));
    const Bytes onebit = WritePngRaw(16384, 16384, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, rows);
    ASSERT_LT(onebit.size(), 100'000u);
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
    Bytes file = JpegWithSofSize(Encode(img, ImageFileType::Jpeg), 16384);
    file.resize(263 * 1024, 0);
    Image out;
    std::string error;
    EXPECT_FALSE(DecodeImage(file, out, &error));
    EXPECT_NE(error.find("too large for a file of"), std::string::npos) << error;
}

// A photo may have 16384 x 12288 pixels, either way round. Files claiming a size but holding no pixels show
// each format's size check alone: at the ceiling the file gets past it (and is then refused as cut short,
// before any pixel is allocated); a row or a column more is refused, naming its size and the ceiling.
TEST(Hostile, PhotoCeilingEdgesInEachFormat) {
    const Image small = MakeImage(8, 8, [](int x, int y) { return 0xFF000000u | (x * 32 + y); }, false);
    const Bytes bmp = Encode(small, ImageFileType::Bmp, 24), png = Encode(small, ImageFileType::Png),
                jpeg = Encode(small, ImageFileType::Jpeg), dds = Encode(small, ImageFileType::Dds, 32);
    auto claiming = [&](ImageFileType type, std::uint32_t w, std::uint32_t h) {
        switch (type) {
        case ImageFileType::Bmp: return Patch32(Patch32(bmp, 18, w), 22, h);
        case ImageFileType::Png: return PngWithSize(png, w, h);
        case ImageFileType::Jpeg: {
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
            EXPECT_FALSE(DecodeImage(claiming(type, c.w, c.h), out, &error, kPhotoLimit));
            EXPECT_TRUE(out.Empty() && out.bgra.empty());
            if (!c.limitText) {
                EXPECT_EQ(error.find("exceeds"), std::string::npos) << error;
                EXPECT_EQ(error.find("16384)"), std::string::npos) << error;
                continue;
            }
            EXPECT_NE(error.find(size), std::string::npos) << error;
            EXPECT_NE(error.find(c.limitText), std::string::npos) << error;
        }
}
