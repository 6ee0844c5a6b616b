#pragma once
// Limits of the model data and of the two builds of the model text reader. The editor and the
// simulator differ only in the point limit, so each build takes it from its own namespace and
// one program (or a test) can use both without a clash.
#include "platform/image/Image.h"

#include <cstddef>
#include <cstdint>

namespace EditorLimits {
inline constexpr int MAX_MODEL_P = 2000; // points of the editor's model
inline constexpr int LINE_CHARS = 119;   // longest line piece the editor's reader takes
} // namespace EditorLimits

namespace SimLimits {
inline constexpr int MAX_MODEL_P = 2050; // points of the simulator's model
inline constexpr int LINE_CHARS = 159;
} // namespace SimLimits

// The model text file (.MOD, and the world file): what the editor's export writes and what the readers of
// both programs take, one table for all three.
namespace ModFileLimits {
// A whole file: the text of the largest model (under 2 MB) beside its embedded textures, the largest of them
// a 4096 x 4096 region at 32 bits. What a model's textures come to in all may be more: the export writes
// them smaller by one factor until they fit (and fit the model again when the file is imported).
inline constexpr std::uint64_t kMaxFileBytes = 96ull << 20;
// An embedded texture (TEXDATA) as the export writes it and the editor reads it: no larger than the texture
// the simulator draws at. The export shrinks a larger region of the photo to it.
inline constexpr platform::ImageLimit kEmbeddedTexture = platform::kTextureLimit;
// Its bytes: a BMP of that size at 32 bits with its headers and palette.
inline constexpr std::size_t kMaxEmbeddedBytes =
    static_cast<std::size_t>(platform::kTextureLimit.pixels) * 4 + 4096;
// What the simulator still takes from files exported before the export kept to kEmbeddedTexture: any side
// a photo has, padded to no more than 8192 x 8192, scaled to the device when it is drawn.
inline constexpr platform::ImageLimit kOlderEmbeddedTexture{platform::kMaxImageDimension,
                                                            platform::kMaxImageDimension, 8192LL * 8192};
// A texture file a model names (TEXTUR) and the world's textures: room for the largest image the texture rule
// takes (kOlderEmbeddedTexture, 8192 x 8192) in the largest encoding a decoder reads, with its headers. A
// larger file holds no texture either program can use: it is refused unread.
inline constexpr std::uint64_t kMaxTextureFileBytes = platform::MaxImageFileBytes(kOlderEmbeddedTexture);
// The editor's copies "TEX\TEX%d.BMP": it writes them no larger than the texture drawn (kTextureLimit at 32
// bits); room for that picture in any encoding, should the builder replace one by hand.
inline constexpr std::uint64_t kMaxTextureCopyFileBytes = platform::MaxImageFileBytes(platform::kTextureLimit);
// A model file's path as the system keeps it ("HELI\...\name.MOD"): the 256-character texts of the settings,
// the parameter files and the editor's command line.
inline constexpr std::size_t kMaxPathChars = 255;
// What both readers answer for a file larger than kMaxFileBytes (-1: it cannot be found or opened).
inline constexpr int kReadTooLarge = -2;
} // namespace ModFileLimits

inline constexpr int MAX_MODEL_G = 2200; // groups
inline constexpr int MAX_POLYECKEN = 15; // corners of a face, points of a tube
inline constexpr int MIN_POLYECKEN = 3;
inline constexpr int MODEL_POOL_SIZE = 20000;  // ints of the index pool
inline constexpr int MODEL_COLOUR_SLOTS = 257; // colour indices 0 to 256
inline constexpr int MODEL_MAX_COLOURS = 256;  // used colours 0 to 255
inline constexpr int MODEL_MAX_TEXTURES = 250; // object textures
inline constexpr int MODEL_MAX_EDGES = 15000;  // rounding pairs a reader or query adds
inline constexpr int MODEL_EDGE_ROOM = 18001;  // room of the rounding table
inline constexpr int MODEL_ROTORS = 4;
inline constexpr int MODEL_RUDDERS = 16;
inline constexpr int MODEL_GEARS = 3;
inline constexpr int MODEL_MAX_OBJECTS = 200;

// What a model's textures may make a program hold. Each picture counts what the programs keep for it: its
// pixels at 32 bits with their mip chain, and that once more for the copy the drawing device keeps (or the
// bytes of the editor's copy "TEX\TEX%d.BMP", should they be more). The bound: four times the largest model
// file beside the smallest texture (64 x 64) for every slot. A texture is brought down to the room the
// model's textures leave, the smallest kept for each later slot.
namespace ModFileLimits {
// What a program holds for a width x height picture drawn as a texture, in bytes.
constexpr std::uint64_t TextureHeldBytes(int width, int height) {
    std::uint64_t bytes = 0;
    for (std::uint64_t w = width > 0 ? width : 0, h = height > 0 ? height : 0; w > 0 && h > 0;
         w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        bytes += w * h * 4;
        if (w == 1 && h == 1) break;
    }
    return 2 * bytes; // the picture and the device's copy of it
}
inline constexpr std::uint64_t kPaddedCopyFactor = 4;
inline constexpr std::uint64_t kSmallestNamedCopyBytes = TextureHeldBytes(64, 64);
inline constexpr std::uint64_t kMaxTextureCopyBytes =
    kPaddedCopyFactor * kMaxFileBytes + MODEL_MAX_TEXTURES * kSmallestNamedCopyBytes;
} // namespace ModFileLimits

// The largest coordinate a point of a model or world may have, in metres: far beyond any flying
// field, and small enough that the sums and products built on points stay finite.
inline constexpr float MODEL_MAX_COORDINATE = 1.0e6f;
inline bool ModelCoordinateOk(float v) { // false for NaN too
    return v >= -MODEL_MAX_COORDINATE && v <= MODEL_MAX_COORDINATE;
}

// A simulator point's reference beyond the point indices (the editor's record has its own).
inline constexpr int SIM_REF_DENTED = 2999;    // a free point a hard impact pushed in (once)
inline constexpr int SIM_REF_OWN_FRAME = 3000; // a point that carries a frame of its own (a gear leg's pivot)
inline constexpr int SIM_REF_NONE = 3001;      // no reference point
// A simulator point's contact slot: 0 to 254 a slot of the contact table, 255 none.
inline constexpr int SIM_NO_CONTACT_SLOT = 255;
