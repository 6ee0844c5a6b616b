/*
 * Builds the inputs and the pixel checks that the codec tests share, with colours always passed
 * around as 0xAARRGGBB integers. MakeImage turns a colour function into an Image's BGRA bytes,
 * Bgra reads one pixel back into that form, and ExpectPixels compares a whole decoded image
 * against a colour function. BuildBmp lays out a BMP byte by byte from a BmpSpec, so tests can
 * reach header variants and depths the encoder does not write. Encode runs the library's encoders
 * and WritePngRaw drives libpng directly. No helper keeps state between calls.
 */
#pragma once
// Images and image files made by hand for the codec tests: pixels from a colour function, BMPs of any
// depth and header, files of each format from our encoders, and PNGs of the colour types our encoder never
// writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <png.h>

#include "platform/image/Image.h"

namespace image_test {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of v, least significant byte first as BMP fields are stored; higher bits
// are dropped, so 0x12345 writes 45 23.
inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends all four bytes of v, least significant first: 0x11223344 becomes 44 33 22 11.
inline void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that already exist, in the same order as Put32; at + 3 must lie inside b.
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads a pixel whose bytes lie in blue, green, red, alpha order into one value, so it can be
// compared with the tests' colour functions.
inline std::uint32_t Bgra(const platform::Image& img, int x, int y) {
    const std::uint8_t* p = img.Pixel(x, y);
    return (std::uint32_t{p[3]} << 24) | (p[2] << 16) | (p[1] << 8) | p[0]; // 0xAARRGGBB
}

// hasAlpha is taken only from `alpha`, never from the alpha bytes, so an image flagged opaque can
// still carry alpha below 0xFF.
inline platform::Image MakeImage(int w, int h, const std::function<std::uint32_t(int, int)>& argb,
                                 bool alpha) {
    platform::Image img;
    img.width = w, img.height = h, img.hasAlpha = alpha;
    // The buffer is sized before Pixel is called, four bytes a pixel; the size_t cast keeps w * h
    // * 4 out of int arithmetic.
    img.bgra.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = argb(x, y);
            std::uint8_t* p = img.Pixel(x, y);
            // Splits 0xAARRGGBB into B, G, R, A bytes: 0x80102030 is stored as 30 20 10 80.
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
    // 12 selects the OS/2 core header with 16-bit sizes; 40 with compression 3 puts three masks
    // after the header; larger sizes write all four masks inside it.
    std::uint32_t infoSize = 40;
    // Written as given rather than derived from palette.size(), so a test can make the two
    // disagree.
    std::uint32_t clrUsed = 0;
    std::vector<std::uint32_t> palette{}; // 0x00RRGGBB
    // Red, green, blue and alpha masks, written only in the two header cases that carry masks.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    // Must be set: BuildBmp calls it once for every pixel.
    std::function<std::uint32_t(int, int)> raw{};
};

inline Bytes BuildBmp(const BmpSpec& s) {
    const int rows = s.height < 0 ? -s.height : s.height;
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits need 15 bytes, and (120 +
    // 31) / 32 * 4 gives 16.
    const std::size_t stride = (static_cast<std::size_t>(s.width) * s.bpp + 31) / 32 * 4;
    const bool masksAfter = s.compression == 3 && s.infoSize == 40;
    const std::size_t entry = s.infoSize == 12 ? 3 : 4; // OS/2 core header: 3-byte palette entries
    // Pixels start after both headers, any masks and the palette: a 40-byte header with 256
    // four-byte entries gives 14 + 40 + 1024 = 1078.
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
    // Pads the info header with zeros up to its declared size: a 124-byte header has 70 bytes
    // written so far and grows to 138, while the 12- and 40-byte cases are already complete.
    b.resize(14 + s.infoSize + (masksAfter ? 12 : 0), 0);
    for (std::uint32_t c : s.palette)
        for (std::size_t i = 0; i < entry; ++i)
            b.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
    for (int r = 0; r < rows; ++r) {
        // Positive heights store rows bottom-up, so with height 3 the rows go out as y = 2, 1, 0;
        // with -3 they go out as 0, 1, 2.
        const int y = s.height < 0 ? r : rows - 1 - r;
        Bytes row(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.raw(x, y);
            if (s.bpp < 8) {
                const int perByte = 8 / s.bpp;
                // Packs from the most significant bits: at 4 bits, x = 0 lands in the high nibble
                // (shift 4) and x = 1 in the low one (shift 0).
                row[x / perByte] |= static_cast<std::uint8_t>(v << (8 - s.bpp * (1 + x % perByte)));
            } else {
                // Wider values are written little-endian, so a 24-bit 0x00RRGGBB becomes the B, G,
                // R bytes a BMP stores.
                for (int i = 0; i < s.bpp / 8; ++i)
                    row[x * (s.bpp / 8) + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// bpp is used only for BMP and DDS, and JPEG is written at quality 95. A failed or unsupported
// encode is recorded as a test failure with the encoder's message, and whatever out holds is
// returned, which is empty for the default case.
inline Bytes Encode(const platform::Image& img, platform::ImageFileType type, int bpp = 32) {
    Bytes out;
    std::string error;
    bool ok = false;
    switch (type) {
    case platform::ImageFileType::Bmp:
        ok = platform::EncodeBmp(img, bpp, out, &error);
        break;
    case platform::ImageFileType::Dds:
        ok = platform::EncodeDds(img, bpp, out, &error);
        break;
    case platform::ImageFileType::Png:
        ok = platform::EncodePng(img, out, &error);
        break;
    case platform::ImageFileType::Jpeg:
        ok = platform::EncodeJpeg(img, 95, out, &error);
        break;
    default:
        break;
    }
    EXPECT_TRUE(ok) << error;
    return out;
}

// Stops at the first mismatching pixel and names its coordinates; ASSERT returns only from this
// helper, so the calling test keeps running.
inline void ExpectPixels(const platform::Image& img, int w, int h,
                         const std::function<std::uint32_t(int, int)>& argb) {
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.bgra.size(), static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(Bgra(img, x, y), argb(x, y)) << "pixel " << x << "," << y;
}

// Writes a PNG with libpng directly, for the colour types our encoder never produces.
inline Bytes WritePngRaw(int w, int h, int colorType, int depth, int interlace,
                         const std::vector<Bytes>& rows, const std::vector<png_color>& palette = {},
                         const Bytes& trns = {}) {
    // rows must hold h rows, each the packed byte length for colorType and depth; png_write_image
    // takes full rows and runs any interlace passes itself.
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The lambda captures nothing, so it converts to the plain function pointer libpng expects; it
    // appends each block libpng hands it to out, reached through the io pointer.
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
    // tRNS gives alpha only to the first trns.size() palette entries; later entries stay opaque.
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

} // namespace image_test
