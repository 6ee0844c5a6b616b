// Uncompressed DDS, 24 and 32 bits, one surface, with the header Direct3D writes for it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Paths.h"
#include "platform/base/Memory.h"
#include "platform/image/Image.h"
#include "platform/image/ImageInternal.h"

namespace platform {
namespace {

using namespace imagecodec;

constexpr std::size_t kHeaderSize = 128; // "DDS " + 124-byte surface description
constexpr std::uint32_t kDescSize = 124;
// Flag bits of the surface description; the reader requires some of them, and EncodeDds writes
// kRequiredFlags.
constexpr std::uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr std::uint32_t kFlagPixelFormat = 0x1000, kFlagLinearSize = 0x80000;
constexpr std::uint32_t kFlagDepth = 0x800000;
constexpr std::uint32_t kRequiredFlags =
    kFlagCaps | kFlagHeight | kFlagWidth | kFlagPitch | kFlagPixelFormat; // 0x100F
constexpr std::uint32_t kPixelFormatSize = 32;
// Pixel-format flags: alpha present, a FourCC code (compressed data), and uncompressed RGB.
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfFourCC = 0x4, kPfRgb = 0x40;
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;

// Bytes per row rounded up to 4; e.g. width 5 at 24 bits gives (15 + 3) & ~3 = 16.
std::size_t PitchFor(int width, int bitsPerPixel) {
    return (static_cast<std::size_t>(width) * (bitsPerPixel / 8) + 3) & ~std::size_t{3};
}

// What the header says of the pixels that follow it.
struct DdsLayout {
    int width = 0, height = 0, bitCount = 0;
    bool alpha = false;
    std::size_t stride = 0; // bytes from one row to the next in the file
};

// Checks the 128-byte header (the caller has that many bytes) against what is read here and `limit`.
bool ParseDdsHeader(const std::uint8_t* p, DdsLayout& out, std::string* error, const ImageLimit& limit) {
    // Offsets count from the start of the file, so the 4-byte magic comes before them.
    if (LoadU32(p + 4) != kDescSize) return Fail(error, "DDS header size is not 124");
    const std::uint32_t flags = LoadU32(p + 8);
    const std::uint32_t height = LoadU32(p + 12), width = LoadU32(p + 16), pitch = LoadU32(p + 20);
    const std::uint32_t pfSize = LoadU32(p + 76), pfFlags = LoadU32(p + 80), bitCount = LoadU32(p + 88);
    const std::uint32_t rMask = LoadU32(p + 92), gMask = LoadU32(p + 96), bMask = LoadU32(p + 100),
                        aMask = LoadU32(p + 104);
    const std::uint32_t caps = LoadU32(p + 108), caps2 = LoadU32(p + 112);

    // Unlike kRequiredFlags, the pitch flag is not demanded; without it the stride is worked out
    // below.
    if ((flags & (kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat)) !=
        (kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat))
        return Fail(error, "DDS header flags lack size, pixel format or caps");
    if (flags & (kFlagLinearSize | kFlagDepth))
        return Fail(error, "compressed or volume DDS files are not supported");
    if (pfSize != kPixelFormatSize) return Fail(error, "DDS pixel format size is not 32");
    if (pfFlags & kPfFourCC) return Fail(error, "compressed DDS files are not supported");
    if (!(caps & kCapsTexture)) return Fail(error, "DDS caps lack the texture bit");
    if (caps2 & (kCaps2CubeMap | kCaps2Volume))
        return Fail(error, "cube-map and volume DDS files are not supported");
    // Both sizes are unsigned, so zero is the only empty case; OverLimit then bounds them.
    if (width == 0 || height == 0) return Fail(error, "DDS size " + SizeText(width, height) + " is empty");
    if (std::string why = OverLimit(width, height, limit); !why.empty()) return Fail(error, "DDS size " + why);

    // Only three layouts pass: 24 or 32 bits with R, G, B masks and no alpha mask, or 32 bits with
    // alpha in the top byte. The pixel-format flags must be exactly RGB, or RGB plus alpha.
    const bool rgbMasks = rMask == 0xFF0000 && gMask == 0xFF00 && bMask == 0xFF;
    const bool opaque = (bitCount == 24 || bitCount == 32) && pfFlags == kPfRgb && rgbMasks && aMask == 0;
    const bool alpha =
        bitCount == 32 && pfFlags == (kPfRgb | kPfAlphaPixels) && rgbMasks && aMask == 0xFF000000;
    if (!opaque && !alpha) {
        return Fail(error, "DDS pixel format (" + std::to_string(bitCount) +
                               " bits) is not 24-bit R8G8B8, 32-bit X8R8G8B8 or A8R8G8B8");
    }

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bitCount = static_cast<int>(bitCount);
    out.alpha = alpha;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bitCount / 8);
    // Without the pitch flag rows are taken as written here (padded to 4 bytes).
    out.stride = (flags & kFlagPitch) ? pitch : PitchFor(out.width, out.bitCount);
    // A pitch longer than a row is allowed, and its extra bytes are skipped; e.g. width 10 at 32
    // bits needs 40 bytes, so a pitch of 32 is refused.
    if (out.stride < rowBytes) return Fail(error, "DDS pitch " + std::to_string(pitch) + " is shorter than a row");
    return true;
}

// Takes the size, alpha and depth from the header and sizes bgra; ConvertRow then fills it one row
// at a time.
void StartImage(const DdsLayout& l, Image& img) {
    img.width = l.width;
    img.height = l.height;
    img.hasAlpha = l.alpha;
    img.sourceBitsPerPixel = l.bitCount;
    ResizeLarge(img.bgra, static_cast<std::size_t>(l.width) * l.height * 4);
}

// File pixels are B, G, R plus a fourth byte at 32 bits, the same order as bgra. Without alpha the
// fourth byte is set to 255, so the unused byte of X8R8G8B8 is ignored.
void ConvertRow(const DdsLayout& l, const std::uint8_t* s, Image& img, int y) {
    const std::size_t bytesPerPixel = static_cast<std::size_t>(l.bitCount) / 8;
    std::uint8_t* d = img.Pixel(0, y);
    for (int x = 0; x < l.width; ++x, s += bytesPerPixel, d += 4)
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = l.alpha ? s[3] : 255;
}

bool DecodeDdsInto(std::span<const std::uint8_t> bytes, Image& img, std::string* error, const ImageLimit& limit) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n < 4 || p[0] != 'D' || p[1] != 'D' || p[2] != 'S' || p[3] != ' ')
        return Fail(error, "not a DDS file");
    if (n < kHeaderSize) return Fail(error, "DDS file is truncated in its header");
    DdsLayout l;
    if (!ParseDdsHeader(p, l, error, limit)) return false;
    // n is at least kHeaderSize here, so the subtraction cannot wrap; every row must be present at
    // its full stride, the last one included.
    if (l.stride * static_cast<std::size_t>(l.height) > n - kHeaderSize)
        return Fail(error, "DDS file is truncated in its pixels");
    StartImage(l, img);
    for (int y = 0; y < l.height; ++y)
        ConvertRow(l, p + kHeaderSize + l.stride * y, img, y);
    return true;
}

// Reads up to `count` bytes, fewer only at the end of the file; -1 on an error.
long ReadFull(int fd, std::uint8_t* p, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, p + got, count - got);
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file: the bytes read so far are returned.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

// Closes the descriptor when it leaves scope, so every return path of LoadDdsFile releases it; a
// negative fd is left alone.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// Runs the same checks as DecodeDds, but reads the file in blocks instead of holding it whole; out
// stays empty after any failure.
bool LoadDdsFile(std::string_view windowsPath, Image& out, std::uint64_t maxFileBytes, std::string* error,
                 const ImageLimit& limit) {
    out = Image{};
    // The quoted path prefixes every error message.
    const std::string named = "\"" + std::string(windowsPath) + "\"";
    const FileDescriptor file{OpenRegularFile(windowsPath)};
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return Fail(error, "cannot read " + named);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The size from fstat is checked before anything is read.
    if (size > maxFileBytes)
        return Fail(error, named + ": too large for an image file (" + std::to_string(size) + " bytes, at most " +
                               std::to_string(maxFileBytes) + ")");
    std::uint8_t header[kHeaderSize];
    const long got = ReadFull(file.fd, header, kHeaderSize);
    // got < 4 covers both a failed read (-1) and a file shorter than the magic.
    if (got < 4 || std::memcmp(header, "DDS ", 4) != 0) return Fail(error, named + ": not a DDS file");
    if (got < static_cast<long>(kHeaderSize)) return Fail(error, named + ": DDS file is truncated in its header");
    DdsLayout l;
    std::string why;
    // The parser's message goes to a local string so that it can be prefixed with the file name.
    if (!ParseDdsHeader(header, l, &why, limit)) return Fail(error, named + ": " + why);
    // Checked against the size fstat reported; a file that shrinks later is caught by the short
    // read below.
    if (l.stride * static_cast<std::size_t>(l.height) > size - kHeaderSize)
        return Fail(error, named + ": DDS file is truncated in its pixels");
    // The pixels go through a small buffer straight into the image: the file is never held whole.
    Image img;
    StartImage(l, img);
    // About 256 KiB of rows per read, and at least one row; e.g. a stride of 4000 bytes gives
    // 262144 / 4000 = 65 rows.
    const int rowsAtOnce = static_cast<int>(std::max<std::size_t>(1, (256u << 10) / l.stride));
    // The buffer never holds more rows than the image has.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(std::min(rowsAtOnce, l.height)) * l.stride);
    for (int y = 0; y < l.height; y += rowsAtOnce) {
        // The last block may hold fewer rows.
        const int count = std::min(rowsAtOnce, l.height - y);
        const std::size_t want = static_cast<std::size_t>(count) * l.stride;
        if (ReadFull(file.fd, rows.data(), want) != static_cast<long>(want))
            return Fail(error, named + ": DDS file is truncated in its pixels"); // shortened while read
        for (int k = 0; k < count; ++k)
            ConvertRow(l, rows.data() + static_cast<std::size_t>(k) * l.stride, img, y + k);
    }
    out = std::move(img);
    return true;
}

bool DecodeDds(std::span<const std::uint8_t> bytes, Image& out, std::string* error, const ImageLimit& limit) {
    // out is cleared first and replaced only after a full decode, so a failure leaves it empty.
    out = Image{};
    Image img;
    if (!DecodeDdsInto(bytes, img, error, limit)) return false;
    out = std::move(img);
    return true;
}

bool EncodeDds(const Image& image, int bitsPerPixel, std::vector<std::uint8_t>& out, std::string* error) {
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return Fail(error, "DDS files are written with 24 or 32 bits, not " + std::to_string(bitsPerPixel));
    if (!CheckImageForWriting(image, error)) return false;
    // Alpha is written only at 32 bits, and only from an image that has it; otherwise the fourth
    // byte is 0xFF and the format declares no alpha.
    const bool alpha = bitsPerPixel == 32 && image.hasAlpha;
    const std::size_t pitch = PitchFor(image.width, bitsPerPixel);
    std::vector<std::uint8_t> b;
    b.reserve(kHeaderSize + pitch * image.height);
    b.insert(b.end(), {'D', 'D', 'S', ' '});
    Put32(b, kDescSize);
    // kRequiredFlags includes the pitch flag, so readers use the pitch field, which matches the
    // padding written below.
    Put32(b, kRequiredFlags);
    Put32(b, static_cast<std::uint32_t>(image.height));
    Put32(b, static_cast<std::uint32_t>(image.width));
    Put32(b, static_cast<std::uint32_t>(pitch));
    Put32(b, 0);                 // depth
    Put32(b, 0);                 // mip-map count
    b.resize(b.size() + 11 * 4); // reserved
    Put32(b, kPixelFormatSize);
    Put32(b, alpha ? kPfRgb | kPfAlphaPixels : kPfRgb);
    Put32(b, 0); // FourCC
    Put32(b, static_cast<std::uint32_t>(bitsPerPixel));
    Put32(b, 0xFF0000);
    Put32(b, 0xFF00);
    Put32(b, 0xFF);
    Put32(b, alpha ? 0xFF000000 : 0);
    Put32(b, kCapsTexture);
    b.resize(kHeaderSize, 0); // caps2..4, reserved
    for (int y = 0; y < image.height; ++y) {
        const std::size_t rowStart = b.size();
        const std::uint8_t* s = image.Pixel(0, y);
        for (int x = 0; x < image.width; ++x, s += 4) {
            b.insert(b.end(), s, s + 3);
            if (bitsPerPixel == 32) b.push_back(alpha ? s[3] : 0xFF);
        }
        // Pads the row with zeros out to the declared pitch.
        b.resize(rowStart + pitch, 0);
    }
    out = std::move(b);
    return true;
}

} // namespace platform
