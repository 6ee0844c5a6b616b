// Texture creation from images and files, colour keys, mip chains, palettes and saving, on the null device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/tests/TempDir.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/NullDevice.h"
#include "platform/gfx/Resources.h"

using namespace platform;

namespace {

// Lets Ref release each reference when it goes out of scope; a null pointer is skipped.
struct Releaser {
    void operator()(Unknown* u) const {
        if (u) u->Release();
    }
};
template <class T>
using Ref = std::unique_ptr<T, Releaser>;

Image Solid(int w, int h, std::uint32_t argb) {
    Image img;
    img.width = w;
    img.height = h;
    img.bgra.resize(static_cast<std::size_t>(w) * h * 4);
    // Each pixel gets the four bytes of argb in memory order, so reading a texel back as a uint32
    // on the same machine gives the value passed in.
    for (int i = 0; i < w * h; ++i) std::memcpy(img.bgra.data() + i * 4, &argb, 4);
    return img;
}

std::uint32_t Texel(Texture* t, UINT level, int x, int y) {
    D3DLOCKED_RECT lr;
    // A read-only lock of the whole level, so reading a texel does not count as a write.
    EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint32_t v;
    std::memcpy(&v, static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    t->UnlockRect(level);
    return v;
}

} // namespace

TEST(D3DXTexture, KeyIsExactAndAppliedBeforeTheMipChain) {
    Ref<DeviceBase> dev(CreateNullDevice());
    Image img = Solid(4, 4, 0xFF00FF00);
    std::uint32_t magenta = 0xFFFF00FF, nearMagenta = 0xFFFE00FF;
    std::memcpy(img.Pixel(0, 0), &magenta, 4);
    std::memcpy(img.Pixel(1, 0), &nearMagenta, 4);
    Texture* raw = nullptr;
    // The key is exactly 0xFFFF00FF, and the texel at (1,0) differs from it by one step of red.
    ASSERT_EQ(CreateTextureFromImage(dev.get(), img, 0, 0xFFFF00FF, D3DPOOL_MANAGED, &raw), D3D_OK);
    Ref<Texture> tex(raw);
    EXPECT_EQ(tex->GetLevelCount(), 3u); // 4x4, 2x2, 1x1
    EXPECT_EQ(Texel(tex.get(), 0, 0, 0), 0u) << "the key becomes transparent black";
    EXPECT_EQ(Texel(tex.get(), 0, 1, 0), 0xFFFE00FFu) << "a colour one step away is not keyed";
    // Level 1's top-left texel averages one transparent texel with three opaque ones.
    const std::uint32_t l1 = Texel(tex.get(), 1, 0, 0);
    // The expected alpha is (0 + 3*255)/4 = 191.25.
    EXPECT_NEAR(double(l1 >> 24), 191.0, 1.0);
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(2, &d);
    EXPECT_EQ(d.Width, 1u);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);

    // One level asked: one level made; no key: X8R8G8B8 for an image without alpha.
    ASSERT_EQ(CreateTextureFromImage(dev.get(), img, 1, 0, D3DPOOL_MANAGED, &raw), D3D_OK);
    Ref<Texture> one(raw);
    EXPECT_EQ(one->GetLevelCount(), 1u);
    one->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
}

// A texture that reads its top level where the image keeps it holds what a copied one holds, level by
// level, and a lock gives it pixels of its own: writes through the lock leave the image as it was.
TEST(D3DXTexture, ASharedTopLevelDrawsAsACopyAndALockTakesItsOwn) {
    Ref<DeviceBase> dev(CreateNullDevice());
    // An odd size, an image with alpha, a palette-indexed image and a single pixel, so the mip
    // chains and formats differ from case to case.
    const std::vector<Image> images = [] {
        Image odd = Solid(7, 3, 0xFF203040u);
        // One changed byte makes the odd image non-uniform, so the level-by-level comparison can
        // catch a misplaced texel.
        odd.bgra[9] = 0xEE;
        Image alpha = Solid(4, 4, 0x80FF0000u);
        alpha.hasAlpha = true;
        Image indexed = Solid(2, 2, 0xFF336699u);
        indexed.palette = {0x336699, 0x102030};
        indexed.indices.assign(4, 0);
        return std::vector<Image>{odd, alpha, indexed, Solid(1, 1, 0xFF010203u)};
    }();
    for (const Image& source : images) {
        SCOPED_TRACE(std::to_string(source.width) + " x " + std::to_string(source.height));
        auto image = std::make_shared<const Image>(source);
        Texture *rawShared = nullptr, *rawCopied = nullptr;
        ASSERT_EQ(CreateTextureSharingImage(dev.get(), image, D3DPOOL_MANAGED, &rawShared), D3D_OK);
        ASSERT_EQ(CreateTextureFromImage(dev.get(), source, 0, 0, D3DPOOL_MANAGED, &rawCopied), D3D_OK);
        Ref<Texture> shared(rawShared), copied(rawCopied);
        auto* memory = dynamic_cast<MemoryTexture*>(shared.get());
        ASSERT_NE(memory, nullptr);
        // Before any lock, level 0 must be the image's own buffer, not a copy.
        EXPECT_EQ(memory->LevelData(0), image->bgra.data()) << "the top level is not read in place";
        ASSERT_EQ(shared->GetLevelCount(), copied->GetLevelCount());
        for (UINT level = 0; level < shared->GetLevelCount(); ++level) {
            D3DSURFACE_DESC a, b;
            shared->GetLevelDesc(level, &a);
            copied->GetLevelDesc(level, &b);
            EXPECT_EQ(a.Format, b.Format);
            ASSERT_EQ(a.Width, b.Width);
            ASSERT_EQ(a.Height, b.Height);
            for (UINT y = 0; y < a.Height; ++y)
                for (UINT x = 0; x < a.Width; ++x)
                    EXPECT_EQ(Texel(shared.get(), level, x, y), Texel(copied.get(), level, x, y)) << level;
        }
        UINT sharedCount = 0, copiedCount = 0;
        shared->GetPalette(nullptr, &sharedCount);
        copied->GetPalette(nullptr, &copiedCount);
        EXPECT_EQ(sharedCount, copiedCount);

        D3DLOCKED_RECT lr;
        ASSERT_EQ(shared->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // A writing lock on the shared top level flips the first byte; the lock must first have
        // given the texture pixels of its own.
        static_cast<BYTE*>(lr.pBits)[0] ^= 0xFF;
        shared->UnlockRect(0);
        EXPECT_EQ(image->bgra, source.bgra) << "a write through the lock reached the image";
        EXPECT_NE(memory->LevelData(0), image->bgra.data());
        // Only the first byte differs from the copied texture's texel.
        EXPECT_EQ(Texel(shared.get(), 0, 0, 0), Texel(copied.get(), 0, 0, 0) ^ 0xFFu);
    }
    // The image lives as long as a texture reads it.
    auto image = std::make_shared<const Image>(Solid(2, 2, 0xFF445566u));
    Texture* raw = nullptr;
    ASSERT_EQ(CreateTextureSharingImage(dev.get(), image, D3DPOOL_MANAGED, &raw), D3D_OK);
    Ref<Texture> kept(raw);
    // The test drops its own reference, so only the texture can still be keeping the image alive.
    image.reset();
    EXPECT_EQ(Texel(kept.get(), 0, 1, 1), 0xFF445566u);
    // What a copy refuses, sharing refuses.
    EXPECT_EQ(CreateTextureSharingImage(dev.get(), std::make_shared<const Image>(), D3DPOOL_MANAGED, &raw),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(raw, nullptr);
}

TEST(D3DXTexture, BadInputIsRefusedWithoutATexture) {
    Ref<DeviceBase> dev(CreateNullDevice());
    // A non-null starting value shows that each failing call writes nullptr itself.
    Texture* raw = reinterpret_cast<Texture*>(0x1);
    const std::uint8_t junk[] = {'B', 'M', 1, 2, 3};
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(dev.get(), junk, sizeof junk, &raw), D3DERR_INVALIDCALL);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileW(dev.get(), "no\\such\\file.bmp", &raw), D3DERR_NOTFOUND);
    EXPECT_EQ(raw, nullptr);
    // An empty image is refused.
    EXPECT_EQ(CreateTextureFromImage(dev.get(), Image{}, 1, 0, D3DPOOL_MANAGED, &raw), D3DERR_INVALIDCALL);
}

TEST(D3DXTexture, DamagedFilesOfEveryFormatFailCleanly) {
    // Cut short, a size field or any other byte overwritten: a texture or an error without one, never a
    // read beyond the bytes (checked by the sanitizers) and never a texture whose size disagrees with its data.
    Ref<DeviceBase> dev(CreateNullDevice());
    Image img = Solid(13, 7, 0xFF336699u);
    img.bgra[5] = 0x10;
    // The same picture encoded as 24-bit BMP, 8-bit palette BMP, PNG, JPEG at quality 90 and
    // 32-bit DDS.
    std::vector<std::vector<std::uint8_t>> files(5);
    ASSERT_TRUE(EncodeBmp(img, 24, files[0]));
    Image indexed = img;
    indexed.palette = {0x336699, 0x331099};
    indexed.indices.assign(13 * 7, 0);
    indexed.indices[1] = 1;
    ASSERT_TRUE(EncodeBmp(indexed, 8, files[1]));
    ASSERT_TRUE(EncodePng(img, files[2]));
    ASSERT_TRUE(EncodeJpeg(img, 90, files[3]));
    ASSERT_TRUE(EncodeDds(img, 32, files[4]));
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so the same bytes are damaged on every run and a
    // failure reproduces.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const std::uint32_t fields[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 65536, 16385};
    for (const auto& file : files) {
        std::vector<std::vector<std::uint8_t>> damaged;
        // The step is 1 + size/16, so about 16 cuts per file: a 160-byte file is cut at 1, 12, 23
        // and so on up to 155, which makes 15 cuts.
        for (std::size_t cut = 1; cut < file.size(); cut += 1 + file.size() / 16)
            damaged.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        // Each of the listed 32-bit values is written at every even offset within the first 128
        // bytes, where the headers lie.
        for (std::size_t at = 0; at + 4 <= std::min<std::size_t>(file.size(), 128); at += 2)
            for (std::uint32_t f : fields) {
                damaged.push_back(file);
                std::memcpy(damaged.back().data() + at, &f, 4);
            }
        for (int i = 0; i < 64; ++i) {
            damaged.push_back(file);
            // Each damaged copy flips a single bit at a random position.
            damaged.back()[next() % file.size()] ^= static_cast<std::uint8_t>(1u << (next() % 8));
        }
        for (const auto& bytes : damaged) {
            Texture* raw = reinterpret_cast<Texture*>(0x1);
            PALETTEENTRY palette[256];
            D3DXIMAGE_INFO info;
            HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
                dev.get(), bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX, 0xFF336699u, &info,
                palette, &raw);
            if (FAILED(hr)) {
                EXPECT_EQ(raw, nullptr);
                continue;
            }
            ASSERT_NE(raw, nullptr);
            Ref<Texture> tex(raw);
            D3DSURFACE_DESC d;
            ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
            // A texture that was made must report the size the decoder gave in info.
            EXPECT_EQ(d.Width, info.Width);
            EXPECT_EQ(d.Height, info.Height);
        }
    }
}

TEST(D3DXTexture, SavedSurfaceLoadsBackTheSame) {
    Ref<DeviceBase> dev(CreateNullDevice());
    Image img = Solid(8, 4, 0xFF102030);
    std::uint32_t red = 0xFFFF0000;
    std::memcpy(img.Pixel(7, 0), &red, 4); // top-right: orientation survives the round trip
    Texture* raw = nullptr;
    ASSERT_EQ(CreateTextureFromImage(dev.get(), img, 1, 0, D3DPOOL_MANAGED, &raw), D3D_OK);
    Ref<Texture> tex(raw);
    Surface* s = nullptr;
    tex->GetSurfaceLevel(0, &s);
    Ref<Surface> surface(s);

    testing_support::TempDir temp; // its own folder: parallel runs must not share the files
    const std::filesystem::path& dir = temp.Path();
    for (D3DXIMAGE_FILEFORMAT f : {D3DXIFF_DDS, D3DXIFF_BMP, D3DXIFF_PNG}) {
        // Each format is written to its own file, named after the format's number.
        const std::string path = (dir / ("tmp" + std::to_string(int(f)) + ".img")).string();
        ASSERT_EQ(D3DXSaveSurfaceToFileW(path, f, surface.get(), nullptr, nullptr), D3D_OK) << f;
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXCreateTextureFromFileExW(dev.get(), path, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                               D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &info, nullptr,
                                               &raw),
                  D3D_OK)
            << f;
        Ref<Texture> back(raw);
        EXPECT_EQ(info.ImageFileFormat, f);
        EXPECT_EQ(info.Width, 8u);
        // Only the colour bits are compared.
        EXPECT_EQ(Texel(back.get(), 0, 7, 0) & 0xFFFFFF, 0xFF0000u) << f;
        // The bottom-left texel of the 4-row image checks that rows are not flipped.
        EXPECT_EQ(Texel(back.get(), 0, 0, 3) & 0xFFFFFF, 0x102030u) << f;
    }
    // Right edge 9 lies beyond the 8-wide surface, so the save is refused.
    RECT outside{0, 0, 9, 4};
    EXPECT_EQ(D3DXSaveSurfaceToFileW((dir / "x.dds").string(), D3DXIFF_DDS, surface.get(), nullptr, &outside),
              D3DERR_INVALIDCALL);
}

TEST(D3DXTexture, PaletteOfATrueColourImageHoldsOnlyItsColours) {
    Ref<DeviceBase> dev(CreateNullDevice());
    Image img = Solid(2, 2, 0xFF0A0A0A); // near black
    std::uint32_t white = 0xFFFFFFFF;
    std::memcpy(img.Pixel(1, 1), &white, 4);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(EncodeBmp(img, 24, bmp));
    PALETTEENTRY pal[256];
    Texture* raw = nullptr;
    // A paletted format is asked for from a true-colour BMP, with the palette returned in pal.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev.get(), bmp.data(), UINT(bmp.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  1, 0, D3DFMT_A8P8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_NONE, 0, nullptr, pal, &raw),
              D3D_OK);
    Ref<Texture> tex(raw);
    // Every one of the 256 entries is checked, so unused entries must not hold any other colour
    // either.
    for (const PALETTEENTRY& e : pal) {
        const bool known = (e.peRed == 10 && e.peGreen == 10 && e.peBlue == 10) ||
                           (e.peRed == 255 && e.peGreen == 255 && e.peBlue == 255);
        ASSERT_TRUE(known) << int(e.peRed) << "," << int(e.peGreen) << "," << int(e.peBlue);
    }
}
