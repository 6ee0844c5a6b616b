/*
 * Implements the shared texture-size rules. Each texture counts as the larger of its copy's bytes
 * and what the programs hold for its picture, and that count decides whether a named bitmap is
 * kept as it is. Fit shrinks a picture until its count fits a room; FitNamedPicture and
 * FitEmbedded drive it with different byte counters. ModelTextureRoom accumulates held bytes in
 * file order: Room reserves the smallest copy for every later slot, and Take adds a texture only
 * while the total stays within kMaxBytes.
 */
#include "modeldata/TextureRoom.h"

#include <algorithm>
#include <cstdlib>

#include "modeldata/ModText.h"
#include "platform/base/BinaryIO.h"

namespace texroom {

bool LooksLikeBitmap(std::string_view head, std::uint64_t size) {
    // The header and info header take 54 bytes, covering the fields read at offsets 10, 18 and 22;
    // a negative height marks a top-down bitmap, so heights down to -16384 pass.
    if (head.size() < 54 || size < 54 || head[0] != 'B' || head[1] != 'M') return false;
    auto u32 = [&](std::size_t at) {
        return platform::LoadU32(reinterpret_cast<const std::uint8_t*>(head.data()) + at);
    };
    std::int32_t w = static_cast<std::int32_t>(u32(18)), h = static_cast<std::int32_t>(u32(22));
    std::uint32_t off = u32(10);
    return w >= 1 && w <= 16384 && h != 0 && h >= -16384 && h <= 16384 && off >= 54 && off <= size;
}

std::uint64_t Counted(std::uint64_t copyBytes, int width, int height) {
    return std::max(copyBytes, ModFileLimits::TextureHeldBytes(width, height));
}

std::uint64_t CountedCopy(std::string_view head, std::uint64_t size) {
    if (!LooksLikeBitmap(head, size)) return size;
    const auto* data = reinterpret_cast<const std::uint8_t*>(head.data());
    const int w = static_cast<std::int32_t>(platform::LoadU32(data + 18));
    const int h = std::abs(static_cast<std::int32_t>(platform::LoadU32(data + 22)));
    return Counted(size, w, h);
}

bool KeptAsIs(std::string_view head, std::uint64_t size, std::uint64_t room) {
    if (!LooksLikeBitmap(head, size) || CountedCopy(head, size) > room) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(head.data());
    // Uncompressed at 8 bits a pixel or more, so that its bytes count what its picture holds.
    const int bits = data[28] | data[29] << 8;
    const std::uint32_t compression = platform::LoadU32(data + 30);
    // Compression 0 is uncompressed and 3 is bitfields, both storing raw pixels.
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || (compression != 0 && compression != 3))
        return false;
    const long long w = static_cast<std::int32_t>(platform::LoadU32(data + 18));
    const long long h =
        std::abs(static_cast<long long>(static_cast<std::int32_t>(platform::LoadU32(data + 22))));
    // The product is taken in long long, so 16384 x 16384 cannot overflow.
    return w <= kLargestPicture.width && h <= kLargestPicture.height && w * h <= kLargestPicture.pixels;
}

int CopyBits(const platform::Image& picture) {
    return !picture.indices.empty() && picture.palette.size() <= 256 ? 8 : picture.hasAlpha ? 32 : 24;
}

std::uint64_t BitmapBytes(int width, int height, int bits, int paletteEntries) {
    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes a row,
    // plus the 54-byte header and 4 bytes per palette entry at 8 bits.
    const std::uint64_t stride = (static_cast<std::uint64_t>(std::max(width, 0)) * bits + 31) / 32 * 4;
    const std::uint64_t palette =
        bits == 8 ? 4ull * static_cast<std::uint64_t>(std::max(paletteEntries, 0)) : 0;
    return 54 + palette + stride * static_cast<std::uint64_t>(std::max(height, 0));
}

int PaddedSide(int side) {
    int p = 1;
    // The cap at 1 << 30 stops the shift from overflowing int; 600 becomes 1024.
    while (p < side && p < (1 << 30))
        p <<= 1;
    return p;
}

namespace {

// Brought down by fewer pixels until what `count` gives for the size fits `room`.
template <class Count> PictureFit Fit(int width, int height, std::uint64_t room, Count count) {
    PictureFit fit;
    fit.limit = kLargestPicture;
    for (;;) {
        platform::ScaledSize(width, height, fit.limit, fit.width, fit.height);
        fit.bytes = count(fit.width, fit.height);
        const long long pixels = static_cast<long long>(fit.width) * fit.height;
        if (fit.bytes <= room || pixels <= 1) break;
        fit.why = PictureFit::Why::Room;
        // Fewer pixels by what the bytes pass the room, the headers and row ends counted as pixels.
        fit.limit.pixels =
            std::max(1LL, static_cast<long long>(static_cast<double>(pixels) * 0.98 *
                                                 static_cast<double>(room) / static_cast<double>(fit.bytes)));
    }
    // Largest is reported only when the room never forced a cut but kLargestPicture changed the
    // size.
    if (fit.why == PictureFit::Why::None && (fit.width != width || fit.height != height))
        fit.why = PictureFit::Why::Largest;
    return fit;
}

} // namespace

PictureFit FitNamedPicture(const platform::Image& picture, std::uint64_t room) {
    const int bits = CopyBits(picture);
    const int entries = static_cast<int>(picture.palette.size());
    return Fit(picture.width, picture.height, room,
               [&](int w, int h) { return Counted(BitmapBytes(w, h, bits, entries), w, h); });
}

PictureFit FitEmbedded(int width, int height, std::uint64_t room) {
    return Fit(width, height, room, [](int w, int h) {
        // A 300 x 200 region counts as its 512 x 256 padded copy.
        const int pw = PaddedSide(w), ph = PaddedSide(h);
        return Counted(BitmapBytes(pw, ph, 32, 0), pw, ph);
    });
}

std::uint64_t ModelTextureRoom::Room(int slot) const {
    const std::uint64_t later = static_cast<std::uint64_t>(std::max(0, MODEL_MAX_TEXTURES - slot - 1));
    const std::uint64_t reserve = ModFileLimits::kSmallestNamedCopyBytes * later;
    // The subtraction is guarded against wrapping; once held bytes plus the reserve reach the
    // bound, the room falls back to the smallest copy.
    return std::max(held_ + reserve < kMaxBytes ? kMaxBytes - held_ - reserve : 0,
                    ModFileLimits::kSmallestNamedCopyBytes);
}

bool ModelTextureRoom::Take(std::uint64_t bytes) {
    // Comparing against kMaxBytes - bytes, after bytes itself is checked, keeps the sum from
    // wrapping.
    if (bytes > kMaxBytes || held_ > kMaxBytes - bytes) return false;
    held_ += bytes;
    return true;
}

TexMax ParseTexMax(const char*& cursor, bool& error) {
    TexMax t;
    t.u = ParseInt(cursor, SEP_A, error);
    t.v = ParseInt(cursor, SEP_B, error);
    return t;
}

} // namespace texroom
