// The simulator model's textures: released with a failed read, keyed by a colour of a real palette, scaled to
// the device or refused from their header and named, taken from a resource, and a texture refused, damaged
// or larger than the device leaving only its own slot untextured.
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/tests/ModelTestFixture.h"
#include "modeldata/TextureRoom.h"
#include "platform/base/FileRead.h"
#include "platform/image/Image.h"
#include "platform/image/tests/OneBitBmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace platform;

namespace {

using testing_support::WriteOneBitBmp;

std::string BmpBytes(int w, int h) {
    Image im;
    im.width = w;
    im.height = h;
    im.bgra.assign(static_cast<std::size_t>(w) * h * 4, 200);
    std::vector<std::uint8_t> bmp;
    EncodeBmp(im, 24, bmp);
    return std::string(bmp.begin(), bmp.end());
}
std::string TexData(const std::string& bytes, int w, int h) {
    return "TEXDATA " + std::to_string(bytes.size()) + "," + std::to_string(w) + "," + std::to_string(h) + ",0\n" +
           bytes + "\n;\n";
}

} // namespace

TEST_F(ModelTest, FailedReadReleasesItsTextures) {
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(EncodeBmp(im, 24, bmp));
    std::string text = "FLUGZEUG\nTEXDATA " + std::to_string(bmp.size()) + ",4,4,0\n";
    text.append(bmp.begin(), bmp.end());
    text += "\n;\nP 1;2,3,0\n";
    int failing = Read(text);
    EXPECT_GT(failing, 3);
    EXPECT_EQ(CurrentModel->textures[0].texture, nullptr);
    EXPECT_EQ(CurrentModel->textureCount, 0);
}

TEST_F(ModelTest, ColourKeyOnlySearchesARealPalette) {
    std::uint32_t key;
    const std::vector<std::uint32_t> palette{0x000000, 0x00FF00FF, 0x00FA00FA};
    EXPECT_EQ(FindColourKey(palette, 250, 0, 250, &key), 2);
    EXPECT_EQ(key, 0x00FA00FAu);
    const std::vector<std::uint32_t> near{0x00000000, 0x00330000}; // 49 from (100, 0, 0)
    EXPECT_EQ(FindColourKey(near, 100, 0, 0, &key), 1);
    EXPECT_EQ(FindColourKey({0x00960000}, 100, 0, 0, &key), -1); // distance 50 does not count
    EXPECT_EQ(key, 0x00640000u);
    // A true-colour file keys the exact colour: a near colour stays opaque.
    Image im;
    im.width = 2, im.height = 1;
    im.bgra = {255, 0, 255, 255, 250, 0, 255, 255}; // magenta, almost magenta
    ASSERT_TRUE(SaveImageFile("KEY.BMP", im, ImageFileType::Bmp, 24));
    GfxTextureRef tex;
    LoadColourKeyTexture("KEY.BMP", &tex, 255, 0, 255, 1);
    ASSERT_NE(tex, nullptr);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    const std::uint8_t* px = static_cast<const std::uint8_t*>(lr.pBits);
    EXPECT_EQ(px[3], 0);   // keyed
    EXPECT_EQ(px[7], 255); // near colour kept
    tex->UnlockRect(0);
}

// Textures of models and of the world take one rule: any side up to the decoder's and no more than 8192 x
// 8192 pixels in all is taken and scaled to the device's texture size (4096 at most); beyond that a texture
// is refused unread from its header (a 2 MB 1-bit bitmap can claim hundreds of MB of pixels), alone and named.
TEST_F(ModelTest, TexturesAreScaledToTheDeviceOrRefusedAndNamed) {
    struct Case {
        int w, h;
        bool loads;
        UINT width, height; // as made
    } cases[] = {{4097, 4097, true, 4096, 4096},
                 {16, 4097, true, 16, 4096},
                 {4096, 16, true, 4096, 16},
                 {8193, 8192, false, 0, 0},
                 {16385, 16, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        WriteOneBitBmp("TEX.BMP", c.w, c.h);
        GfxTextureRef tex;
        std::vector<RefusedTexture> refused;
        LoadColourKeyTexture("TEX.BMP", &tex, 255, 0, 255, 1, &refused);
        ASSERT_EQ(tex != nullptr, c.loads);
        EXPECT_EQ(refused.size(), c.loads ? 0u : 1u);
        if (!c.loads) {
            EXPECT_EQ(refused[0].file, "TEX.BMP");
            continue;
        }
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
    }
}

// The texture file ceiling holds the largest picture the texture rule takes in the largest encoding it comes
// in: a BMP sky of 8192 x 6144 at 24 bits and a picture of 8192 x 8192 at 32 bits pass the file's ceiling
// (the rule takes their pixels, see above); a file one byte over it is refused unread, naming its size and the
// ceiling. Sparse files: only their headers take room on the disk.
TEST_F(ModelTest, TheTextureFileCeilingHoldsTheLargestPictureTheRuleTakes) {
    struct Case {
        int w, h, bits;
    } cases[] = {{8192, 6144, 24}, {8192, 8192, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.bits));
        Image header;
        header.width = header.height = 1;
        header.bgra.assign(4, 0);
        std::vector<std::uint8_t> bmp;
        ASSERT_TRUE(EncodeBmp(header, c.bits, bmp));
        for (int i = 0; i < 4; ++i) {
            bmp[18 + i] = static_cast<std::uint8_t>(c.w >> 8 * i);
            bmp[22 + i] = static_cast<std::uint8_t>(c.h >> 8 * i);
        }
        Write("SKY.BMP", std::string(bmp.begin(), bmp.begin() + 54));
        const std::uint64_t size = 54 + static_cast<std::uint64_t>(c.w) * c.bits / 8 * c.h;
        ASSERT_EQ(::truncate("SKY.BMP", static_cast<off_t>(size)), 0);
        std::string bytes;
        EXPECT_EQ(ReadFileBounded("SKY.BMP", bytes, ModFileLimits::kMaxTextureFileBytes), ReadStatus::Ok);
        EXPECT_EQ(bytes.size(), size);
    }
    Write("OVER.BMP", "BM");
    ASSERT_EQ(::truncate("OVER.BMP", static_cast<off_t>(ModFileLimits::kMaxTextureFileBytes + 1)), 0);
    Image image;
    std::vector<RefusedTexture> refused;
    ASSERT_EQ(LoadTextureFile("OVER.BMP", image, &refused), TextureFile::Refused);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].sizeText, std::to_string(ModFileLimits::kMaxTextureFileBytes + 1) + " Bytes, höchstens " +
                                       std::to_string(ModFileLimits::kMaxTextureFileBytes));
}

TEST_F(ModelTest, DdsResourceTexture) {
    Image im;
    im.width = im.height = 8;
    im.bgra.assign(8 * 8 * 4, 90);
    std::vector<std::uint8_t> dds;
    ASSERT_TRUE(EncodeDds(im, 32, dds));
    RegisterDdsResource("SMOKE", dds);
    GfxTextureRef tex;
    EXPECT_EQ(LoadDdsResourceTexture(device_, "SMOKE", &tex), S_OK);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(LoadDdsResourceTexture(device_, "NONE", &tex), S_OK); // kept: the pointer is set
    tex = nullptr;
    EXPECT_EQ(LoadDdsResourceTexture(device_, "NONE", &tex), E_FAIL);
}

TEST_F(ModelTest, ATextureRefusedForItsSizeOrEncodingLeavesOnlyItsSlotUntextured) {
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    ASSERT_TRUE(SaveImageFile("FLUGZEUG\\W.BMP", im, ImageFileType::Bmp, 24));
    // Larger than any texture file (refused unread), and a file no decoder takes.
    std::ofstream("FLUGZEUG/BIG.BMP", std::ios::binary) << "BM";
    ASSERT_EQ(::truncate("FLUGZEUG/BIG.BMP", static_cast<off_t>(ModFileLimits::kMaxTextureFileBytes + 1)), 0);
    Write("FLUGZEUG/BAD.BMP",
          "BM not a bitmap at all, but long enough to be looked at......................");
    const std::string later = "TEXTUR \"W.BMP\",0\n";
    for (const char* refused : {"BIG.BMP", "BAD.BMP"}) {
        SCOPED_TRACE(refused);
        ASSERT_EQ(Read(Cube(std::string("TEXTUR \"") + refused + "\",0\n" + later)), 0);
        ASSERT_EQ(CurrentModel->textureCount, 2); // the texture numbers after it stay right
        EXPECT_EQ(CurrentModel->textures[0].texture, nullptr);
        EXPECT_NE(CurrentModel->textures[1].texture, nullptr);
    }
    // A texture that is not there at all still fails its line.
    EXPECT_EQ(Read(Cube("TEXTUR \"NONE.BMP\",0\n")), 3);
}

// A texture wider than the device takes (the editor cuts it from a photo of up to 16384 px) is drawn
// scaled down; its texture coordinates stay relative to the size the file gives.
TEST_F(ModelTest, AnOversizeTextureIsDrawnScaledToTheDevice) {
    WriteOneBitBmp(ResolvePath("FLUGZEUG\\WIDE.BMP").string(), 4100, 4);
    ASSERT_EQ(Read("FLUGZEUG\n" + TexData(BmpBytes(6000, 4), 6000, 4) + "TEXTUR \"WIDE.BMP\",0\n" + Cube("")), 0);
    ASSERT_EQ(CurrentModel->textureCount, 2);
    const SimTexture& embedded = CurrentModel->textures[0];
    EXPECT_EQ(embedded.paddedWidth, 8192);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Texture* tex = CurrentModel->textures[i].texture.Get();
        ASSERT_NE(tex, nullptr);
        D3DSURFACE_DESC d{};
        ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
        EXPECT_EQ(d.Width, 4096u);
        // The named picture as the editor keeps it, its sides in proportion.
        EXPECT_EQ(d.Height, i == 0 ? 4u : 3u);
    }
    ASSERT_EQ(CurrentModel->texturesReduced.size(), 1u);
    EXPECT_EQ(CurrentModel->texturesReduced[0].toHeight, 3);
}

// A texture that cannot be decoded leaves its own slot untextured; the model, and the slots after it,
// are read. A texture file that is not there fails its line.
TEST_F(ModelTest, ADamagedTextureLeavesOnlyThatTextureOut) {
    const std::string four = BmpBytes(4, 4);
    std::string notABitmap(four.size(), 'x');
    Write(ResolvePath("FLUGZEUG\\BAD.BMP").string(), notABitmap);
    const struct {
        const char* what;
        std::string block;
    } cases[] = {
        {"embedded bytes that are no bitmap", TexData(notABitmap, 4, 4)},
        {"embedded size beyond its bytes", TexData(four, 4096, 4096)},
        {"embedded size of nothing", TexData(four, 0, 4)},
        {"file beside the model that is no bitmap", "TEXTUR \"BAD.BMP\",0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Read("FLUGZEUG\n" + c.block + TexData(four, 4, 4) + Cube("")), 0);
        ASSERT_EQ(CurrentModel->textureCount, 2);
        EXPECT_EQ(CurrentModel->textures[0].texture, nullptr);
        EXPECT_NE(CurrentModel->textures[1].texture, nullptr);
    }
    EXPECT_EQ(Read("FLUGZEUG\nTEXTUR \"GONE.BMP\",0\n" + Cube("")), 2);
}

namespace {

// An 8-bit picture of `w` x `h` whose padded cut is twice its sides less one: a small block that the
// programs hold as a large texture.
std::string PaddedBlock(int pw, int ph) {
    const int w = pw > 1 ? pw / 2 + 1 : 1, h = ph > 1 ? ph / 2 + 1 : 1;
    Image im;
    im.width = w;
    im.height = h;
    im.palette = {0x102030, 0x405060};
    im.indices.assign(static_cast<std::size_t>(w) * h, 1);
    im.bgra.assign(static_cast<std::size_t>(w) * h * 4, 0x40);
    std::vector<std::uint8_t> bmp;
    EncodeBmp(im, 8, bmp);
    return TexData(std::string(bmp.begin(), bmp.end()), w, h);
}

// Embedded textures whose count comes to within `window` bytes below `target`: padded sizes taken largest
// first, each of at least 32 x 32 pixels (their count is what the programs hold for them).
std::string EmbeddedUpTo(std::uint64_t target, std::uint64_t window, int& textures) {
    std::vector<std::pair<int, int>> sizes;
    for (int a = 5; a <= 12; ++a)
        for (int b = 5; b <= 12; ++b)
            sizes.emplace_back(1 << a, 1 << b);
    std::sort(sizes.begin(), sizes.end(), [](auto x, auto y) {
        return ModFileLimits::TextureHeldBytes(x.first, x.second) >
               ModFileLimits::TextureHeldBytes(y.first, y.second);
    });
    std::string text;
    std::uint64_t held = 0;
    textures = 0;
    for (auto [pw, ph] : sizes)
        while (held + ModFileLimits::TextureHeldBytes(pw, ph) <= target - window / 2) {
            held += ModFileLimits::TextureHeldBytes(pw, ph);
            text += PaddedBlock(pw, ph);
            ++textures;
        }
    EXPECT_GT(held, target - window);
    return text;
}

} // namespace

// A texture that would take the model's textures past their bound is brought down to the room they leave,
// whether embedded or named by the model, counted as the programs hold it (its padded cut at 32 bits with its
// mip chain, twice), and named: no texture is refused for the bound, and the bound is never passed.
TEST_F(ModelTest, ATexturePastTheRoomLeftIsBroughtDownAndNamed) {
    const std::uint64_t full = ModFileLimits::TextureHeldBytes(4096, 4096);
    ASSERT_LT(2 * full, texroom::kMaxBytes);
    ASSERT_GT(3 * full, texroom::kMaxBytes);
    auto held = [] {
        std::uint64_t bytes = 0;
        for (int k = 0; k < CurrentModel->textureCount; ++k) {
            EXPECT_NE(CurrentModel->textures[k].texture, nullptr) << k;
            bytes += static_cast<std::uint64_t>(CurrentModel->textures[k].byteSize);
        }
        return bytes;
    };
    {
        SCOPED_TRACE("embedded");
        const std::string block = PaddedBlock(4096, 4096);
        ASSERT_LT(block.size(), 5u << 20);
        ASSERT_EQ(Read("FLUGZEUG\n" + block + block + block + TexData(BmpBytes(4, 4), 4, 4) + Cube("")), 0);
        ASSERT_EQ(CurrentModel->textureCount, 4);
        EXPECT_LE(held(), texroom::kMaxBytes);
        EXPECT_TRUE(CurrentModel->texturesRefused.empty());
        ASSERT_EQ(CurrentModel->texturesReduced.size(), 1u);
        const ReducedTexture& r = CurrentModel->texturesReduced[0];
        EXPECT_NE(r.file.find("T.MOD"), std::string::npos);
        EXPECT_GT(r.line, 2); // the third block's, not the first's
        EXPECT_EQ(r.fromWidth, 2049);
        EXPECT_LT(r.toWidth, 2049);
        EXPECT_TRUE(r.room);
        // Drawn smaller: its padded cut scaled as the region was.
        D3DSURFACE_DESC d{};
        ASSERT_EQ(CurrentModel->textures[2].texture->GetLevelDesc(0, &d), D3D_OK);
        EXPECT_LT(d.Width, 4096u);
        EXPECT_EQ(CurrentModel->textures[2].paddedWidth, 4096); // the file's coordinates keep their scale
    }
    {
        SCOPED_TRACE("named after embedded ones that leave little room");
        Image im;
        im.width = im.height = 4096;
        im.bgra.assign(4096 * 4096 * 4, 0x70);
        ASSERT_TRUE(SaveImageFile("FLUGZEUG\\SKIN.PNG", im, ImageFileType::Png, 24));
        int embedded = 0;
        const std::string blocks =
            EmbeddedUpTo(texroom::kMaxBytes, ModFileLimits::kSmallestNamedCopyBytes, embedded);
        ASSERT_EQ(Read("FLUGZEUG\n" + blocks + "TEXTUR \"SKIN.PNG\",0\n" + TexData(BmpBytes(2, 2), 2, 2) +
                       Cube("")),
                  0);
        ASSERT_EQ(CurrentModel->textureCount, embedded + 2);
        EXPECT_LE(held(), texroom::kMaxBytes);
        EXPECT_TRUE(CurrentModel->texturesRefused.empty());
        ASSERT_FALSE(CurrentModel->texturesReduced.empty());
        const ReducedTexture& skin = CurrentModel->texturesReduced.back();
        EXPECT_NE(skin.file.find("SKIN.PNG"), std::string::npos);
        EXPECT_LT(skin.toWidth, 4096);
        EXPECT_TRUE(skin.room);
    }
}
