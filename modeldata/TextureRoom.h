#pragma once
// What a model's textures may come to, one rule for both programs: each texture is counted alike in both, as
// what the programs hold for its picture (ModFileLimits::TextureHeldBytes), and a picture the model names is
// brought down alike to the room the model's other textures leave.
#include <cstdint>
#include <string_view>

#include "modeldata/ModelLimits.h"
#include "platform/image/Image.h"

namespace texroom {

// The most a model's textures hold, counted as the programs hold them (ModFileLimits::kMaxTextureCopyBytes).
inline constexpr std::uint64_t kMaxBytes = ModFileLimits::kMaxTextureCopyBytes;
// The largest picture a texture keeps (4096 x 4096): a larger one is brought down to it.
inline constexpr platform::ImageLimit kLargestPicture = ModFileLimits::kEmbeddedTexture;

// A BMP file header good enough to be handed to the engine: the file's first bytes and its size.
bool LooksLikeBitmap(std::string_view head, std::uint64_t size);

// A named file kept as it is: an uncompressed bitmap of 8 bits a pixel or more within kLargestPicture whose
// count (CountedCopy) fits `room` (`head`: its first bytes). Any other is counted as the bitmap it is
// written as.
bool KeptAsIs(std::string_view head, std::uint64_t size, std::uint64_t room);

// What a texture counts in the bound: what the programs hold for its width x height picture, or the bytes of
// its copy when they are more (a project keeps the copy whole).
std::uint64_t Counted(std::uint64_t copyBytes, int width, int height);
// The same for a bitmap copy of `size` bytes from its header (`head`); its bytes alone when it has none.
std::uint64_t CountedCopy(std::string_view head, std::uint64_t size);

// The depth a picture's copy is written at: 8 bits with a palette (so its colour key names the same entry),
// 32 with alpha, else 24.
int CopyBits(const platform::Image& picture);
// The bytes of the BMP file of a width x height picture at `bits` (with `paletteEntries` at 8 bits), as
// platform::EncodeBmp writes it.
std::uint64_t BitmapBytes(int width, int height, int bits, int paletteEntries);

// The size a picture named by a model file is kept at: within kLargestPicture and, counted with its bitmap of
// CopyBits, within `room` bytes (1 x 1 at the least).
struct PictureFit {
    platform::ImageLimit limit; // platform::ScaledToFit with it gives the picture at this size
    int width = 0, height = 0;
    std::uint64_t bytes = 0; // what it counts (Counted)
    // Why it is smaller than the picture: None, Largest (kLargestPicture), Room (the room left).
    enum class Why { None, Largest, Room } why = Why::None;
};
PictureFit FitNamedPicture(const platform::Image& picture, std::uint64_t room);
// The size an embedded region of width x height is kept at: within kLargestPicture and, its copy padded to
// powers of two, counted within `room` (1 x 1 at the least). `bytes` counts that copy at 32 bits.
PictureFit FitEmbedded(int width, int height, std::uint64_t room);
// The power of two a side of `side` pixels is padded to.
int PaddedSide(int side);

// The textures of one model read, in file order: what they hold and the room the next one has.
class ModelTextureRoom {
  public:
    // `held`: what the model holds before the file (the editor's model an object is inserted into).
    explicit ModelTextureRoom(std::uint64_t held = 0) : held_(held) {}
    // The room of the texture in slot `slot`: what the model's textures leave beside the smallest texture for
    // every later slot, at least the smallest. A model read from nothing whose every texture keeps to its
    // room never passes the bound: each slot still has the smallest left for it.
    std::uint64_t Room(int slot) const;
    // False when a texture of `bytes` passes the bound; else it is counted.
    bool Take(std::uint64_t bytes);
    std::uint64_t Held() const { return held_; }

  private:
    std::uint64_t held_;
};

// A TEXMAX line: the size of the last TEXTUR texture, applied at the end of the file when u > 0, whatever
// the values (a size below 1 is drawn as one texel in both programs).
struct TexMax {
    int u = 0, v = 0;
    bool Applies() const { return u > 0; }
    // u + 1 and v + 1, the largest int staying where it is.
    int Width() const { return OneMore(u); }
    int Height() const { return OneMore(v); }
    static int OneMore(int x) { return x < 2147483647 ? x + 1 : x; }
};
// Reads "u, v" of a TEXMAX line at the cursor (separators (a) and (b)).
TexMax ParseTexMax(const char*& cursor, bool& error);

} // namespace texroom
