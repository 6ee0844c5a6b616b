#pragma once
// Images in memory and the file formats the programs read and write:
// BMP (read all depths, write 8/24/32), JPEG and PNG (read), uncompressed DDS (read and write).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ImageFileType { Unknown, Bmp, Jpeg, Png, Dds };

// 32-bit pixels, top row first, bytes B, G, R, A in memory (D3DCOLOR / A8R8G8B8 order).
// A palettised source also keeps its palette and indices, so callers can look at the palette.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;       // width * height * 4
    // The source carried alpha: a 32-bit BMP whose fourth byte is used (or with an alpha mask), a PNG with an
    // alpha channel or tRNS, an A8R8G8B8 DDS. Without it every alpha byte is 255.
    bool hasAlpha = false;
    // 0x00RRGGBB entries of a palettised source (BMP up to 8 bits, palette PNG), else empty. A file whose
    // pixels use indices past its palette gets black entries appended, so every index names an entry.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;    // width * height palette indices, top row first, else empty
    int sourceBitsPerPixel = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* Pixel(int x, int y) { return bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    const std::uint8_t* Pixel(int x, int y) const { return bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

// Largest width or height accepted from a file (a hostile header must not allocate gigabytes).
constexpr int kMaxImageDimension = 16384;

// The largest image a use takes. The decoders check it against the file's header before they allocate a
// pixel: their own limit is 1 GB of pixels, and a small valid file (a 1-bit PNG, a JPEG whose data runs
// short) can claim that much. Values beyond kMaxImageDimension count as kMaxImageDimension.
struct ImageLimit {
    int width = kMaxImageDimension;
    int height = kMaxImageDimension;
    long long pixels = static_cast<long long>(kMaxImageDimension) * kMaxImageDimension;
};
// Model, object, sky and ground textures: 4096 x 4096 (64 MB of pixels) is generous for any of them.
constexpr ImageLimit kTextureLimit{4096, 4096, 4096LL * 4096};
// A photo (the editor's multi-view bitmap): any side a camera or a row of plan views gives, and as many
// pixels as 16384 x 12288 (201 million, 768 MB decoded): today's cameras and phones give 50 to 200 million.
constexpr ImageLimit kPhotoLimit{kMaxImageDimension, kMaxImageDimension, 16384LL * 12288};

// The largest image file for images within `limit`, refused from its size before it is read: 8 bytes a
// pixel hold any format read (a 16-bit RGBA PNG stored uncompressed, a DDS with its mip chain, BMP RLE at
// its worst, a JPEG at any quality), and 16 MB more the headers, palettes and embedded metadata.
constexpr std::uint64_t MaxImageFileBytes(const ImageLimit& limit) {
    const auto side = [](int v) {
        return static_cast<std::uint64_t>(v <= 0 ? 0 : v < kMaxImageDimension ? v : kMaxImageDimension);
    };
    std::uint64_t pixels = side(limit.width) * side(limit.height);
    if (limit.pixels >= 0 && static_cast<std::uint64_t>(limit.pixels) < pixels)
        pixels = static_cast<std::uint64_t>(limit.pixels);
    return pixels * 8 + (16ull << 20);
}

ImageFileType DetectImageType(std::span<const std::uint8_t> bytes);
// Decodes any supported type, detected by content. On failure `error` says why and `out` is empty. An image
// larger than `limit` is refused from its header, before its pixels are allocated.
bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out, std::string* error = nullptr,
                 const ImageLimit& limit = {});
// Reads a file by its Windows path (ResolvePath) and decodes it.
bool LoadImageFile(std::string_view windowsPath, Image& out, std::string* error = nullptr,
                   const ImageLimit& limit = {});

bool DecodeBmp(std::span<const std::uint8_t> bytes, Image& out, std::string* error = nullptr,
               const ImageLimit& limit = {});
bool DecodeJpeg(std::span<const std::uint8_t> bytes, Image& out, std::string* error = nullptr,
                const ImageLimit& limit = {});
bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string* error = nullptr,
               const ImageLimit& limit = {});
bool DecodeDds(std::span<const std::uint8_t> bytes, Image& out, std::string* error = nullptr,
               const ImageLimit& limit = {});
// Reads a DDS file as DecodeDds decodes one, its pixels through a small buffer straight into the image, so
// the file is never held in memory whole; a file larger than `maxFileBytes` is refused unread.
bool LoadDdsFile(std::string_view windowsPath, Image& out, std::uint64_t maxFileBytes,
                 std::string* error = nullptr, const ImageLimit& limit = {});

// BMP writing: 8 bits uses `palette`/`indices` of the image (at most 256 entries), 24 and 32 the pixels;
// 32 bits keeps alpha in the fourth byte when the image has alpha, else leaves it zero. Bottom-up rows.
// On failure `out` is unchanged (all encoders).
bool EncodeBmp(const Image& image, int bitsPerPixel, std::vector<std::uint8_t>& out, std::string* error = nullptr);
// Uncompressed DDS, 24 or 32 bits, top row first, the header as Direct3D writes it. 32 bits is A8R8G8B8
// (pixel-format flags 0x41) when the image has alpha, else X8R8G8B8 (0x40).
bool EncodeDds(const Image& image, int bitsPerPixel, std::vector<std::uint8_t>& out, std::string* error = nullptr);
// JPEG and PNG writing exist for tools and tests (fixtures, screenshots).
bool EncodePng(const Image& image, std::vector<std::uint8_t>& out, std::string* error = nullptr);
bool EncodeJpeg(const Image& image, int quality, std::vector<std::uint8_t>& out, std::string* error = nullptr);
bool SaveImageFile(std::string_view windowsPath, const Image& image, ImageFileType type, int bitsPerPixel = 32,
                   std::string* error = nullptr); // atomic write
// For a cache that is made again whenever it is missing: written as WriteDerivedFile writes (a temporary
// file renamed over the target, so a torn file is never read, but not synced to disk, and a file that
// already holds these bytes is left as it is).
bool SaveCacheImageFile(std::string_view windowsPath, const Image& image, ImageFileType type,
                        int bitsPerPixel = 32, std::string* error = nullptr);

// Every pixel whose RGB equals keyRgb (0x00RRGGBB) becomes transparent black (0,0,0,0); others get alpha 255
// unless the image already has alpha. Exact, before any filtering. Afterwards the image has alpha.
void ApplyColourKey(Image& image, std::uint32_t keyRgb);
// The image shrunk to fit `limit` (sides and pixel count) with its aspect kept, each texel the image's
// pixel at its centre: no colours are mixed, so a colour key applied afterwards stays exact. An image
// within the limit comes back as it is.
Image ScaledToFit(const Image& image, const ImageLimit& limit);
// The size ScaledToFit gives an image of width x height (the same size when it fits), and the pixel of a
// side of `size` that output pixel `at` of `scaled` takes (its centre).
void ScaledSize(int width, int height, const ImageLimit& limit, int& outWidth, int& outHeight);
inline int ScaledSource(int at, int scaled, int size) {
    return static_cast<int>((2LL * at + 1) * size / (2LL * scaled));
}
// Box-filtered mip chain: level 0 is the image, each next level halves (at least 1) down to 1x1. An odd
// size folds its last row or column into the last texel of the next level, so edges are never dropped.
std::vector<Image> BuildMipChain(Image image);
// The levels of that chain below `image`, for a level 0 kept where it is.
std::vector<Image> BuildMipsBelow(const Image& image);

} // namespace platform
