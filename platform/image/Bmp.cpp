// BMP reading (1, 4, 8 bits with palette; 16 bits 555/565 and other bit fields; 24; 32) and writing (8, 24,
// 32).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/base/Memory.h"
#include "platform/image/Image.h"
#include "platform/image/ImageInternal.h"

namespace platform {
namespace {

using namespace imagecodec;

// Values of the information header's compression field; the two RLE kinds are named only so that
// CheckBmpFormat can refuse them with a message of their own.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
// The file header ends here, so the information header's size word starts at offset 14.
constexpr std::size_t kFileHeaderSize = 14;

// One colour channel given by a bit mask; scales the masked value to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // shift is the position of the mask's lowest set bit, and max is the largest value the field
    // can hold; e.g. mask 0x03E0 gives shift 5 and max 31. A zero mask leaves max at 0, which Get
    // never divides by because it returns first.
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    // Scales the field to 0..255 by rounding (v*255 + max/2) / max; e.g. a 5-bit value of 16 gives
    // (4080 + 15) / 31 = 132. The product is taken in 64 bits, so a 32-bit field cannot overflow
    // it. Without a mask the channel is absent and `absent` is returned.
    std::uint8_t Get(std::uint32_t pixel, std::uint8_t absent) const {
        if (!mask) return absent;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

// True when the set bits form one run: after the trailing zeros are shifted out, the value is
// 2^k-1, and adding 1 clears every bit. E.g. 0x03E0 gives 0x1F, and 0x1F & 0x20 = 0; 0x0500 gives
// 5, and 5 & 6 = 4, so it fails. 0xFFFFFFFF passes because +1 wraps to 0. Zero is refused.
bool Contiguous(std::uint32_t mask) {
    if (!mask) return false;
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// What the headers say about the pixels, and where they lie.
struct BmpLayout {
    std::uint32_t fileSize = 0;
    std::uint32_t offBits = 0;
    std::uint32_t infoSize = 0;
    // The size as stored. The height is negative for top-down rows; once CheckBmpFormat has run,
    // rows holds its magnitude.
    std::int64_t width = 0, height = 0;
    std::int64_t rows = 0;
    bool topDown = false;
    std::uint16_t planes = 0, bpp = 0;
    std::uint32_t compression = kBiRgb, clrUsed = 0;
    // 3 bytes for the core header, 4 for every other header size.
    std::size_t paletteEntrySize = 4;
    // Where the palette starts: past the information header and, for BI_BITFIELDS with a 40-byte
    // header, past the three mask words after it.
    std::size_t headersEnd = 0;
    std::uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    // Stays 0 above 8 bits, so those files reserve no palette bytes.
    std::size_t paletteCount = 0;
    // Bytes per stored row, padding included.
    std::uint64_t stride = 0;
};

// The file header and the information header, whichever of its versions the file has.
bool ReadBmpHeaders(const std::uint8_t* p, std::size_t n, BmpLayout& l, std::string* error) {
    if (n < 2 || p[0] != 'B' || p[1] != 'M') return Fail(error, "not a BMP file");
    // The 14-byte file header and the 4-byte size word of the information header must be present
    // before that size can be read.
    if (n < kFileHeaderSize + 4) return Fail(error, "BMP file is truncated in its header");
    l.fileSize = LoadU32(p + 2);
    l.offBits = LoadU32(p + 10);
    l.infoSize = LoadU32(p + 14);
    const std::uint32_t infoSize = l.infoSize;
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 &&
        infoSize != 124)
        return Fail(error, "BMP header size " + std::to_string(infoSize) + " is not supported");
    // From here on, every header offset read below lies inside the buffer.
    if (n < kFileHeaderSize + infoSize) return Fail(error, "BMP file is truncated in its header");

    const std::uint8_t* h = p + kFileHeaderSize;
    if (infoSize == 12) { // OS/2 core header: 16-bit unsigned sizes, 3-byte palette entries
        l.width = LoadU16(h + 4);
        l.height = LoadU16(h + 6);
        l.planes = LoadU16(h + 8);
        l.bpp = LoadU16(h + 10);
        l.paletteEntrySize = 3;
    } else {
        // Going through int32 keeps the sign, so a negative (top-down) height reaches the 64-bit
        // field intact.
        l.width = static_cast<std::int32_t>(LoadU32(h + 4));
        l.height = static_cast<std::int32_t>(LoadU32(h + 8));
        l.planes = LoadU16(h + 12);
        l.bpp = LoadU16(h + 14);
        l.compression = LoadU32(h + 16);
        // Fields that the core header lacks keep their defaults: BI_RGB, and clrUsed 0, which
        // means a full palette.
        l.clrUsed = LoadU32(h + 32);
    }
    return true;
}

// Plane count, size, compression and depth this reader takes.
bool CheckBmpFormat(BmpLayout& l, std::string* error, const ImageLimit& limit) {
    if (l.planes != 1) return Fail(error, "BMP plane count " + std::to_string(l.planes) + " is not 1");
    // The width must be positive; the height may be negative but not zero.
    if (l.width <= 0 || l.height == 0)
        return Fail(error, "BMP size " + SizeText(l.width, l.height) + " is invalid");
    // E.g. height -300 gives top-down order and 300 rows. Because height came from an int32, even
    // its most negative value negates without overflow in 64 bits.
    l.topDown = l.height < 0;
    l.rows = l.topDown ? -l.height : l.height;
    if (std::string why = OverLimit(l.width, l.rows, limit); !why.empty()) return Fail(error, "BMP size " + why);

    if (l.compression == kBiRle8 || l.compression == kBiRle4)
        return Fail(error, "RLE-compressed BMP files are not supported");
    if (l.compression != kBiRgb && l.compression != kBiBitfields)
        return Fail(error, "BMP compression " + std::to_string(l.compression) + " is not supported");
    // Palette depths and 24 bits take only BI_RGB; 16 and 32 bits take either BI_RGB or
    // BI_BITFIELDS.
    switch (l.bpp) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (l.compression != kBiRgb) return Fail(error, "BMP bit fields are only valid with 16 or 32 bits");
        break;
    case 16:
    case 32:
        break;
    default:
        return Fail(error, "BMP depth of " + std::to_string(l.bpp) + " bits is not supported");
    }
    return true;
}

// Masks: defaults for BI_RGB; with BI_BITFIELDS from the header (v2+) or the three words after it.
bool ReadColourMasks(const std::uint8_t* p, std::size_t n, BmpLayout& l, std::string* error) {
    const std::uint8_t* h = p + kFileHeaderSize;
    // headersEnd is set whatever the compression, because LocatePaletteAndPixels and the palette
    // loader both start from it.
    l.headersEnd = kFileHeaderSize + l.infoSize;
    // BI_RGB defaults: 16 bits is 5-5-5 with the top bit unused, and 32 bits keeps blue, green and
    // red in the low three bytes.
    if (l.bpp == 16) {
        l.rMask = 0x7C00, l.gMask = 0x03E0, l.bMask = 0x001F;
    } else if (l.bpp == 32) {
        l.rMask = 0xFF0000, l.gMask = 0xFF00, l.bMask = 0xFF;
    }
    // Only BI_BITFIELDS replaces the defaults; palette depths and 24 bits never use the masks.
    if (l.compression != kBiBitfields) return true;
    const std::uint8_t* m = nullptr;
    // Headers of 52 bytes or more hold the masks at offset 40 inside them. A 40-byte header is
    // followed by three mask words, which push the palette start back by 12 bytes.
    if (l.infoSize >= 52) {
        m = h + 40;
    } else {
        if (n < l.headersEnd + 12) return Fail(error, "BMP file is truncated in its colour masks");
        m = p + l.headersEnd;
        l.headersEnd += 12;
    }
    l.rMask = LoadU32(m), l.gMask = LoadU32(m + 4), l.bMask = LoadU32(m + 8);
    // Only headers of 56 bytes or more carry an alpha mask; zero means the pixels have no alpha.
    l.aMask = l.infoSize >= 56 ? LoadU32(h + 52) : 0;
    // A 16-bit pixel has only 16 bits, so its masks must lie in the low half.
    const std::uint32_t limit = l.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    const std::uint32_t all[4] = {l.rMask, l.gMask, l.bMask, l.aMask};
    for (int i = 0; i < 4; ++i) {
        // Red, green and blue must each be one non-empty run within the pixel; alpha is checked
        // only when it is present. No mask may share a bit with an earlier one; e.g. red 0xF800
        // and green 0x0FE0 overlap at 0x0800.
        if ((i < 3 || all[i]) && (!Contiguous(all[i]) || (all[i] & ~limit)))
            return Fail(error, "BMP colour masks are invalid");
        for (int j = 0; j < i; ++j)
            if (all[i] & all[j]) return Fail(error, "BMP colour masks overlap");
    }
    return true;
}

// The palette between the headers and the pixels, and the pixel rows, must lie within the file.
bool LocatePaletteAndPixels(std::size_t n, BmpLayout& l, std::string* error) {
    // Palettes exist only up to 8 bits. clrUsed 0 means all 2^bpp entries, e.g. 256 at 8 bits, and
    // a larger count is refused.
    if (l.bpp <= 8) {
        const std::size_t maxEntries = std::size_t{1} << l.bpp;
        l.paletteCount = l.clrUsed ? l.clrUsed : maxEntries;
        if (l.clrUsed > maxEntries)
            return Fail(error, "BMP palette of " + std::to_string(l.clrUsed) + " entries is too big for " +
                                   std::to_string(l.bpp) + " bits");
    }
    // At most 256 entries of 3 or 4 bytes, so the sum stays small; the whole palette must lie
    // within the file.
    const std::size_t paletteEnd = l.headersEnd + l.paletteCount * l.paletteEntrySize;
    if (paletteEnd > n) return Fail(error, "BMP file is truncated in its palette");
    // The pixels may start after a gap, but not inside the palette or past the end of the file.
    if (l.offBits < paletteEnd || l.offBits > n)
        return Fail(error,
                    "BMP pixel offset " + std::to_string(l.offBits) + " is outside the file's pixel area");

    // Rows are padded to whole 32-bit words; e.g. 3 pixels at 24 bits are 72 bits, and (72 + 31) /
    // 32 * 4 = 12 bytes.
    l.stride = (static_cast<std::uint64_t>(l.width) * l.bpp + 31) / 32 * 4;
    const std::uint64_t dataSize = l.stride * static_cast<std::uint64_t>(l.rows);
    // offBits <= n was checked above, so n - offBits cannot wrap. All rows must be present; the
    // header's file size is only reported, never checked.
    if (dataSize > n - l.offBits)
        return Fail(error, "BMP file is truncated: " + std::to_string(dataSize) +
                               " bytes of pixels expected, " + std::to_string(n - l.offBits) +
                               " present (header says the file has " + std::to_string(l.fileSize) + " bytes)");
    return true;
}

// The stored row that shows as row y of the image.
const std::uint8_t* BmpRow(const std::uint8_t* p, const BmpLayout& l, int y, int hgt) {
    // Bottom-up files store the last image row first; e.g. with 10 rows, image row 0 is stored row
    // 9.
    return p + l.offBits + l.stride * (l.topDown ? y : hgt - 1 - y);
}

// Loads palette entries as 0xRRGGBB from their B, G, R bytes, skipping any fourth byte. It then
// unpacks the indices into img.indices and expands them into img.bgra, which the caller has
// already sized.
void DecodeIndexedPixels(const std::uint8_t* p, const BmpLayout& l, Image& img) {
    const int w = img.width, hgt = img.height;
    const unsigned bpp = l.bpp;
    img.palette.resize(l.paletteCount);
    for (std::size_t i = 0; i < l.paletteCount; ++i) {
        const std::uint8_t* e = p + l.headersEnd + i * l.paletteEntrySize;
        img.palette[i] = (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
    }
    img.indices.resize(static_cast<std::size_t>(w) * hgt);
    unsigned maxIndex = 0;
    // Pixels are packed from the high bits of each byte, perByte to a byte.
    const unsigned perByte = 8 / bpp;
    const unsigned valueMask = (1u << bpp) - 1;
    for (int y = 0; y < hgt; ++y) {
        const std::uint8_t* row = BmpRow(p, l, y, hgt);
        std::uint8_t* dst = img.indices.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // E.g. at 4 bits, an even x gives shift 8-4*1 = 4 (the high nibble) and an odd x gives
            // 8-4*2 = 0; at 1 bit, x = 0 gives shift 7.
            const unsigned shift = 8 - bpp * (1 + x % perByte);
            const std::uint8_t index = static_cast<std::uint8_t>((row[x / perByte] >> shift) & valueMask);
            dst[x] = index;
            // The largest index decides whether the palette needs padding below.
            maxIndex = std::max<unsigned>(maxIndex, index);
        }
    }
    // Indices past a short palette show black; pad so every index names an entry.
    if (maxIndex >= img.palette.size()) img.palette.resize(maxIndex + 1, 0);
    // Each pixel becomes an opaque B, G, R taken from its palette entry.
    for (std::size_t i = 0; i < img.indices.size(); ++i) {
        const std::uint32_t c = img.palette[img.indices[i]];
        std::uint8_t* d = img.bgra.data() + i * 4;
        d[0] = static_cast<std::uint8_t>(c), d[1] = static_cast<std::uint8_t>(c >> 8);
        d[2] = static_cast<std::uint8_t>(c >> 16), d[3] = 255;
    }
}

// 24-bit rows hold B, G, R triples in the same order as bgra; each pixel gains an opaque fourth
// byte.
void DecodeBgrPixels(const std::uint8_t* p, const BmpLayout& l, Image& img) {
    const int w = img.width, hgt = img.height;
    for (int y = 0; y < hgt; ++y) {
        const std::uint8_t* row = BmpRow(p, l, y, hgt);
        std::uint8_t* dst = img.Pixel(0, y);
        for (int x = 0; x < w; ++x, row += 3, dst += 4)
            dst[0] = row[0], dst[1] = row[1], dst[2] = row[2], dst[3] = 255;
    }
}

// 16- and 32-bit pixels through their channel masks.
void DecodeMaskedPixels(const std::uint8_t* p, const BmpLayout& l, Image& img) {
    const int w = img.width, hgt = img.height;
    // Where a mask is missing, Channel::Get gives 0 for a colour and 255 for alpha.
    const Channel r(l.rMask), g(l.gMask), b(l.bMask);
    // A 32-bit BI_RGB file keeps its fourth byte as alpha only when some pixel uses it;
    // most writers leave it zero, which must not make the image invisible.
    const bool byteAlpha = l.bpp == 32 && l.compression == kBiRgb;
    const Channel a(byteAlpha ? 0xFF000000u : l.aMask);
    bool anyAlpha = false;
    // Bytes B, G, R and a fourth as the image keeps them: the rows as they are, the fourth looked at once.
    if (byteAlpha && l.rMask == 0xFF0000 && l.gMask == 0xFF00 && l.bMask == 0xFF) {
        for (int y = 0; y < hgt; ++y) {
            std::uint8_t* dst = img.Pixel(0, y);
            // A whole row of 4-byte pixels is copied as it is; the alpha scan stops at the first
            // nonzero fourth byte.
            std::memcpy(dst, BmpRow(p, l, y, hgt), static_cast<std::size_t>(w) * 4);
            for (int x = 0; x < w && !anyAlpha; ++x)
                anyAlpha = dst[4 * x + 3] != 0;
        }
        img.hasAlpha = anyAlpha;
        // Every fourth byte was zero, so all of them become 255 and the image is opaque.
        if (!anyAlpha)
            for (std::size_t i = 3; i < img.bgra.size(); i += 4)
                img.bgra[i] = 255;
        return;
    }
    for (int y = 0; y < hgt; ++y) {
        const std::uint8_t* row = BmpRow(p, l, y, hgt);
        std::uint8_t* dst = img.Pixel(0, y);
        for (int x = 0; x < w; ++x, dst += 4) {
            // Pixels are 2 or 4 bytes; rows are reached through BmpRow, so the row padding is
            // skipped.
            const std::uint32_t px = l.bpp == 16 ? LoadU16(row + 2 * x) : LoadU32(row + 4 * x);
            dst[0] = b.Get(px, 0), dst[1] = g.Get(px, 0), dst[2] = r.Get(px, 0), dst[3] = a.Get(px, 255);
            anyAlpha = anyAlpha || (px & a.mask);
        }
    }
    // With bit fields, the alpha mask alone decides hasAlpha. For 32-bit BI_RGB it takes a nonzero
    // fourth byte, and an all-zero fourth byte is replaced by 255.
    img.hasAlpha = byteAlpha ? anyAlpha : l.aMask != 0;
    if (byteAlpha && !anyAlpha)
        for (std::size_t i = 3; i < img.bgra.size(); i += 4)
            img.bgra[i] = 255;
}

bool DecodeBmpInto(std::span<const std::uint8_t> bytes, Image& img, std::string* error, const ImageLimit& limit) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    BmpLayout l;
    // These steps run in order, and each fills the BmpLayout fields the next one reads: headers,
    // format checks, masks (which set headersEnd), then the palette and pixel bounds.
    if (!ReadBmpHeaders(p, n, l, error) || !CheckBmpFormat(l, error, limit) || !ReadColourMasks(p, n, l, error) ||
        !LocatePaletteAndPixels(n, l, error))
        return false;
    const int w = static_cast<int>(l.width);
    const int hgt = static_cast<int>(l.rows);
    img.width = w;
    img.height = hgt;
    img.sourceBitsPerPixel = l.bpp;
    // The decoders write into bgra without growing it.
    ResizeLarge(img.bgra, static_cast<std::size_t>(w) * hgt * 4);
    if (l.bpp <= 8) DecodeIndexedPixels(p, l, img);
    else if (l.bpp == 24) DecodeBgrPixels(p, l, img);
    else DecodeMaskedPixels(p, l, img);
    return true;
}

} // namespace

bool DecodeBmp(std::span<const std::uint8_t> bytes, Image& out, std::string* error, const ImageLimit& limit) {
    // out is cleared first and replaced only by a fully decoded image, so after a failure the
    // caller holds an empty Image.
    out = Image{};
    Image img;
    if (!DecodeBmpInto(bytes, img, error, limit)) return false;
    out = std::move(img);
    return true;
}

bool EncodeBmp(const Image& image, int bitsPerPixel, std::vector<std::uint8_t>& out, std::string* error) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return Fail(error,
                    "BMP files are written with 8, 24 or 32 bits, not " + std::to_string(bitsPerPixel));
    if (!CheckImageForWriting(image, error)) return false;
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::size_t h = static_cast<std::size_t>(image.height);
    if (bitsPerPixel == 8) {
        // 8 bits writes the image's own indices and palette, so both must be complete and every
        // index must name an entry.
        if (image.palette.empty() || image.palette.size() > 256)
            return Fail(error, "an 8-bit BMP needs a palette of 1 to 256 entries");
        if (image.indices.size() != w * h)
            return Fail(error, "an 8-bit BMP needs one palette index per pixel");
        for (std::uint8_t i : image.indices)
            if (i >= image.palette.size()) return Fail(error, "a palette index is outside the palette");
    }
    const std::size_t paletteBytes = bitsPerPixel == 8 ? image.palette.size() * 4 : 0;
    // E.g. width 5 at 24 bits: (120 + 31) / 32 * 4 = 16 bytes per row, one of them padding.
    const std::size_t stride = (w * bitsPerPixel + 31) / 32 * 4;
    // The pixels follow the 14-byte file header, the 40-byte information header and 4 bytes per
    // palette entry.
    const std::size_t offBits = kFileHeaderSize + 40 + paletteBytes;
    const std::uint64_t fileSize = offBits + static_cast<std::uint64_t>(stride) * h;
    // The header's size field has 32 bits, so larger images are refused rather than written with a
    // wrapped size.
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        return Fail(error, "the image is too big for a BMP file");

    std::vector<std::uint8_t> b;
    b.reserve(static_cast<std::size_t>(fileSize));
    b.push_back('B'), b.push_back('M');
    Put32(b, static_cast<std::uint32_t>(fileSize));
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(offBits));
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(w));
    Put32(b, static_cast<std::uint32_t>(h)); // bottom-up
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(bitsPerPixel));
    Put32(b, kBiRgb);
    // Size of the pixel area in bytes, row padding included.
    Put32(b, static_cast<std::uint32_t>(stride * h));
    Put32(b, 2835); // 72 dpi
    Put32(b, 2835);
    // The palette length at 8 bits, 0 otherwise.
    Put32(b, bitsPerPixel == 8 ? static_cast<std::uint32_t>(image.palette.size()) : 0);
    Put32(b, 0);
    if (bitsPerPixel == 8)
        for (std::uint32_t c : image.palette)
            Put32(b, c & 0xFFFFFF);
    // The rows are written in place, bottom row first: a texture of millions of pixels is written in one pass.
    b.resize(static_cast<std::size_t>(fileSize), 0);
    std::uint8_t* d = b.data() + offBits;
    const std::size_t step = static_cast<std::size_t>(bitsPerPixel) / 8;
    // y counts down from h-1 while d moves forward one stride, which gives the bottom-up order
    // that the positive height declares.
    for (std::size_t y = h; y-- > 0; d += stride) {
        if (bitsPerPixel == 8) {
            std::memcpy(d, image.indices.data() + y * w, w);
            continue;
        }
        const std::uint8_t* s = image.bgra.data() + y * w * 4;
        std::uint8_t* p = d;
        for (std::size_t x = 0; x < w; ++x, s += 4, p += step) {
            // bgra keeps B, G, R in the order BMP stores them.
            p[0] = s[0], p[1] = s[1], p[2] = s[2];
            // An opaque image leaves the fourth byte zero, as 32-bit BMP writers without alpha do.
            if (step == 4) p[3] = image.hasAlpha ? s[3] : 0;
        }
    }
    out = std::move(b);
    return true;
}

} // namespace platform
