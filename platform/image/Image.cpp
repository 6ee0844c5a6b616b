// Type detection, decoding by content, colour keys and mip chains.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Memory.h"
#include "platform/image/Image.h"
#include "platform/image/ImageInternal.h"

namespace platform {

// Chooses the format from the leading magic bytes alone, testing PNG first. Nothing past the
// signature is checked, and BMP needs only "BM".
ImageFileType DetectImageType(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const std::size_t n = bytes.size();
    if (n >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFileType::Png;
    if (n >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0) return ImageFileType::Dds;
    if (n >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFileType::Jpeg;
    if (n >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ImageFileType::Bmp;
    return ImageFileType::Unknown;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out, std::string* error, const ImageLimit& limit) {
    switch (DetectImageType(bytes)) {
    case ImageFileType::Bmp:
        return DecodeBmp(bytes, out, error, limit);
    case ImageFileType::Jpeg:
        return DecodeJpeg(bytes, out, error, limit);
    case ImageFileType::Png:
        return DecodePng(bytes, out, error, limit);
    case ImageFileType::Dds:
        return DecodeDds(bytes, out, error, limit);
    case ImageFileType::Unknown:
        break;
    }
    // Only the unknown case clears out here, so a failure leaves it empty.
    out = Image{};
    return imagecodec::Fail(error, bytes.empty() ? "the image file is empty"
                                                 : "unknown image format (not BMP, JPEG, PNG or DDS)");
}

// keyRgb is 0xRRGGBB, and its low byte is compared with blue. Matching texels become fully
// transparent black. The others keep their alpha if the image had alpha, or become opaque if not;
// either way the image then has alpha.
void ApplyColourKey(Image& image, std::uint32_t keyRgb) {
    const std::uint8_t kb = static_cast<std::uint8_t>(keyRgb), kg = static_cast<std::uint8_t>(keyRgb >> 8),
                       kr = static_cast<std::uint8_t>(keyRgb >> 16);
    // The loop covers the smaller of bgra and width*height*4, with negative sizes taken as 0, so
    // it stays within bgra even when the stated size disagrees.
    const std::size_t n =
        std::min(image.bgra.size(), static_cast<std::size_t>(std::max(image.width, 0)) *
                                        static_cast<std::size_t>(std::max(image.height, 0)) * 4);
    for (std::size_t i = 0; i < n; i += 4) {
        std::uint8_t* p = image.bgra.data() + i;
        if (p[0] == kb && p[1] == kg && p[2] == kr)
            p[0] = p[1] = p[2] = p[3] = 0;
        else if (!image.hasAlpha)
            p[3] = 255;
    }
    image.hasAlpha = true;
}

void ScaledSize(int width, int height, const ImageLimit& limit, int& outWidth, int& outHeight) {
    const long long w = std::max(width, 1), h = std::max(height, 1);
    const long long maxW = std::clamp(limit.width, 1, kMaxImageDimension),
                    maxH = std::clamp(limit.height, 1, kMaxImageDimension),
                    maxPixels = std::max(1LL, limit.pixels);
    outWidth = static_cast<int>(w);
    outHeight = static_cast<int>(h);
    // Within all three limits the size stays as it is. Otherwise a single scale s, the smallest of
    // the width, height and area ratios, keeps the aspect ratio. E.g. 8192x2048 with limits
    // 4096x4096 and 16777216 pixels gives s = 0.5, so the result is 4096x1024.
    if (w <= maxW && h <= maxH && w * h <= maxPixels) return;
    const double s = std::min({static_cast<double>(maxW) / w, static_cast<double>(maxH) / h,
                               std::sqrt(static_cast<double>(maxPixels) / static_cast<double>(w * h))});
    // A side the scale meets exactly (4096 of 8192) must not come out a texel short through rounding.
    outWidth = static_cast<int>(std::clamp<long long>(static_cast<long long>(w * s + 1e-6), 1, maxW));
    outHeight = static_cast<int>(std::clamp<long long>(static_cast<long long>(h * s + 1e-6), 1, maxH));
    // Rounding can leave the area just over maxPixels, so the longer side loses one texel at a
    // time until it fits.
    while (static_cast<long long>(outWidth) * outHeight > maxPixels)
        --(outWidth > outHeight ? outWidth : outHeight);
}

// Nearest-neighbour scaling: each output texel copies the one source texel that ScaledSource
// picks, and indices follow when present. An image that already fits is returned as a copy; a
// malformed one gives an empty Image.
Image ScaledToFit(const Image& image, const ImageLimit& limit) {
    const long long w = image.width, h = image.height;
    if (image.Empty() || image.bgra.size() != static_cast<std::size_t>(w * h * 4)) return {};
    Image out;
    ScaledSize(image.width, image.height, limit, out.width, out.height);
    if (out.width == w && out.height == h) return image;
    out.hasAlpha = image.hasAlpha;
    out.palette = image.palette;
    out.sourceBitsPerPixel = image.sourceBitsPerPixel;
    ResizeLarge(out.bgra, static_cast<std::size_t>(out.width) * out.height * 4);
    const bool indexed = image.indices.size() == static_cast<std::size_t>(w * h);
    if (indexed) out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
    // Source columns are worked out once and reused on every row.
    std::vector<int> column(static_cast<std::size_t>(out.width));
    for (int x = 0; x < out.width; ++x)
        column[x] = ScaledSource(x, out.width, image.width);
    for (int y = 0; y < out.height; ++y) {
        const int sy = ScaledSource(y, out.height, image.height);
        for (int x = 0; x < out.width; ++x) {
            std::memcpy(out.Pixel(x, y), image.Pixel(column[x], sy), 4);
            if (indexed)
                out.indices[static_cast<std::size_t>(y) * out.width + x] =
                    image.indices[static_cast<std::size_t>(sy) * w + column[x]];
        }
    }
    return out;
}

namespace {

// Halves one dimension; an odd size folds its last texel into the last output texel, so no edge is dropped.
struct Span2 {
    int first, count;
};
// E.g. 5 texels halved to 2: output 0 takes texels 0..1, and output 1 takes 2..4, three texels. A
// side of 1 keeps its single texel.
Span2 SourceSpan(int dst, int dstSize, int srcSize) {
    if (srcSize == 1) return {0, 1};
    const int first = dst * 2;
    const int count = (dst == dstSize - 1 && srcSize % 2 == 1) ? 3 : 2;
    return {first, count};
}

// Even sides, the chain of every padded texture: each texel the rounded mean of a 2 x 2 block, worked out
// a texel (four bytes) at a time, the channels two by two in 16-bit lanes (at most 4 x 255 + 2, no carry).
void HalveEven(const Image& src, Image& dst) {
    const std::size_t srcRow = static_cast<std::size_t>(src.width) * 4;
    std::uint8_t* d = dst.bgra.data();
    auto texel = [](const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    constexpr std::uint32_t kLanes = 0x00FF00FFu, kHalf = 0x00020002u;
    for (int y = 0; y < dst.height; ++y) {
        const std::uint8_t* top = src.bgra.data() + static_cast<std::size_t>(y) * 2 * srcRow;
        const std::uint8_t* bottom = top + srcRow;
        for (int x = 0; x < dst.width; ++x, top += 8, bottom += 8, d += 4) {
            const std::uint32_t a = texel(top), b = texel(top + 4), c = texel(bottom), e = texel(bottom + 4);
            // kLanes keeps bytes 0 and 2 of each texel word, and the shift by 8 brings in bytes 1
            // and 3. Adding 2 to each lane rounds before >> 2; e.g. 1 + 2 + 2 + 2 = 7, plus 2 is
            // 9, which gives 2.
            const std::uint32_t low = (a & kLanes) + (b & kLanes) + (c & kLanes) + (e & kLanes) + kHalf;
            const std::uint32_t high = ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) +
                                       ((e >> 8) & kLanes) + kHalf;
            const std::uint32_t out = ((low >> 2) & kLanes) | (((high >> 2) & kLanes) << 8);
            std::memcpy(d, &out, 4);
        }
    }
}

// A side of 1 stays 1. Even sizes take the fast path; otherwise SourceSpan gives each output texel
// a 2x2 block, or up to 3x3 at an odd far edge. Palette and indices are not carried to the smaller
// level.
Image HalveImage(const Image& src) {
    Image dst;
    dst.width = std::max(1, src.width / 2);
    dst.height = std::max(1, src.height / 2);
    dst.hasAlpha = src.hasAlpha;
    dst.sourceBitsPerPixel = src.sourceBitsPerPixel;
    ResizeLarge(dst.bgra, static_cast<std::size_t>(dst.width) * dst.height * 4);
    if (src.width % 2 == 0 && src.height % 2 == 0) {
        HalveEven(src, dst);
        return dst;
    }
    // Through row pointers: the chain of a large texture is millions of pixels.
    const std::size_t srcRow = static_cast<std::size_t>(src.width) * 4;
    std::uint8_t* d = dst.bgra.data();
    for (int y = 0; y < dst.height; ++y) {
        const Span2 sy = SourceSpan(y, dst.height, src.height);
        const std::uint8_t* top = src.bgra.data() + static_cast<std::size_t>(sy.first) * srcRow;
        for (int x = 0; x < dst.width; ++x, d += 4) {
            const Span2 sx = SourceSpan(x, dst.width, src.width);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < sy.count; ++j) {
                const std::uint8_t* p = top + j * srcRow + static_cast<std::size_t>(sx.first) * 4;
                for (int i = 0; i < 4 * sx.count; ++i)
                    sum[i & 3] += p[i];
            }
            const unsigned n = static_cast<unsigned>(sx.count * sy.count);
            // Rounded mean; e.g. a sum of 10 over 3 texels gives (10 + 1) / 3 = 3.
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return dst;
}

} // namespace

// Level 0 is the image itself, moved in, followed by its halvings down to 1x1; a malformed image
// gives an empty chain.
std::vector<Image> BuildMipChain(Image image) {
    std::vector<Image> chain;
    if (image.Empty() || image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return chain;
    std::vector<Image> below = BuildMipsBelow(image);
    chain.reserve(below.size() + 1);
    chain.push_back(std::move(image));
    for (Image& level : below)
        chain.push_back(std::move(level));
    return chain;
}

std::vector<Image> BuildMipsBelow(const Image& image) {
    std::vector<Image> below;
    if (image.Empty() || image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return below;
    // Each level halves the one before, until both sides are 1; e.g. 8x2 gives 4x1, 2x1 and 1x1.
    // After each push, above is taken again from below.back().
    for (const Image* above = &image; above->width > 1 || above->height > 1; above = &below.back())
        below.push_back(HalveImage(*above));
    return below;
}

} // namespace platform
