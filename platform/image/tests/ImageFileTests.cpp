/*
 * Tests saving and loading image files through relative paths written with backslashes and mixed
 * letter case, each test running inside its own fresh temporary folder that is made current.
 * SaveImageFile and LoadImageFile are used as a pair: each file is saved under one spelling and
 * loaded under another, and the pixels must come back equal. The failure tests check that the
 * error text names the file and that a refused encoding leaves the existing file's bytes as they
 * were. LoadDdsFile must match DecodeDds on the same bytes, and it must refuse a file over its
 * byte ceiling or ImageLimit, a cut-short file, a folder, a named pipe or a missing file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/image/Image.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A fresh folder made current for one test, so Windows-style relative paths land in it.
class ScratchFolder {
  public:
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable buffer.
    // The previous working directory is kept so the destructor can return to it.
    ScratchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "talver-image-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        old_ = fs::current_path();
        fs::current_path(path_);
    }
    // The error_code overloads keep the destructor from throwing. The working directory is left
    // before the folder is removed, so the process is not left inside a deleted directory.
    ~ScratchFolder() {
        std::error_code ec;
        fs::current_path(old_, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_, old_;
};

// The result is a 3x2 image of six BGRA pixels, 24 bytes in all. Blue runs 0, 40 … 200 and alpha
// runs 255 … 250, so every pixel differs and alpha is not uniformly opaque.
Image Sample() {
    Image img;
    img.width = 3, img.height = 2, img.hasAlpha = true;
    for (int i = 0; i < 6; ++i)
        img.bgra.insert(img.bgra.end(), {std::uint8_t(i * 40), 0x22, 0x33, std::uint8_t(255 - i)});
    return img;
}

} // namespace

// The folder exists only as "TEX". Saves spelled "tex", "Tex" and "TEX" must all land in it, and
// loads in yet another case must still find each file.
TEST(ImageFile, SavesAtomicallyAndLoadsByWindowsPath) {
    ScratchFolder dir;
    fs::create_directory(dir.Path() / "TEX");
    const Image img = Sample();
    struct Case {
        const char* saveAs;
        const char* loadAs;
        ImageFileType type;
        int bpp;
    };
    // Every case uses 32 bits per pixel, so alpha survives and the BGRA bytes can be compared
    // exactly.
    for (const Case& c : {Case{"tex\\Bild.bmp", "TEX\\BILD.BMP", ImageFileType::Bmp, 32},
                          Case{"Tex\\tmp0.dds", "tex\\TMP0.DDS", ImageFileType::Dds, 32},
                          Case{"TEX\\Shot.png", "tex\\shot.PNG", ImageFileType::Png, 32}}) {
        SCOPED_TRACE(c.saveAs);
        std::string error;
        ASSERT_TRUE(SaveImageFile(c.saveAs, img, c.type, c.bpp, &error)) << error;
        Image back;
        ASSERT_TRUE(LoadImageFile(c.loadAs, back, &error)) << error;
        EXPECT_EQ(back.bgra, img.bgra);
    }
    // Written beside the existing folder's spelling, no temporary files left behind.
    std::vector<std::string> names;
    // Exactly three entries must remain, each keeping the file-name case given at save time
    // ("Bild.bmp", not "BILD.BMP"), with nothing else beside them.
    for (const auto& e : fs::directory_iterator(dir.Path() / "TEX"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bild.bmp", "Shot.png", "tmp0.dds"}));
}

TEST(ImageFile, FailuresSayWhyAndKeepTheOldFile) {
    ScratchFolder dir;
    const Image img = Sample();
    std::string error;
    Image out = img;
    // out starts as a full copy of the sample, so Empty() afterwards shows that a failed load
    // clears its destination rather than keeping old pixels.
    EXPECT_FALSE(LoadImageFile("fehlt.bmp", out, &error));
    EXPECT_TRUE(out.Empty());
    EXPECT_NE(error.find("fehlt.bmp"), std::string::npos) << error;

    // The file starts like a BMP but holds no valid header.
    std::ofstream("kaputt.bmp", std::ios::binary) << "BM not really";
    EXPECT_FALSE(LoadImageFile("kaputt.bmp", out, &error));
    EXPECT_NE(error.find("kaputt.bmp"), std::string::npos) << error;

    // A refused encoding leaves the existing file as it was.
    EXPECT_FALSE(SaveImageFile("kaputt.bmp", img, ImageFileType::Bmp, 8, &error)); // no palette
    // The whole file is read back and must still be the exact bytes written before the refused
    // save.
    std::ifstream in("kaputt.bmp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "BM not really");
    // The first call has an Unknown type; the second has a path through folders that do not exist.
    // Only the second call's error text is checked.
    EXPECT_FALSE(SaveImageFile("x.img", img, ImageFileType::Unknown, 32, &error));
    EXPECT_FALSE(SaveImageFile("kein\\ordner\\x.bmp", img, ImageFileType::Bmp, 24, &error));
    EXPECT_FALSE(error.empty());
}

// A DDS file read through a small buffer gives what decoding it whole gives; a short, oversized, broken
// or non-regular file is refused (a pipe without waiting for a writer).
TEST(ImageFile, DdsFileReadInPiecesDecodesAsWhole) {
    ScratchFolder dir;
    Image big;
    // 700 x 300 gives 210000 pixels.
    big.width = 700, big.height = 300; // rows of 2100 bytes: more rows than the buffer holds at once
    // Pixel i stores its low three bytes as B, G and R, so all 210000 pixels stay distinct below
    // 2^24.
    for (int i = 0; i < big.width * big.height; ++i)
        big.bgra.insert(big.bgra.end(), {std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16), 255});
    // Both the 24-bit and the 32-bit DDS layouts are read back.
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(EncodeDds(big, bpp, bytes));
        std::ofstream("kachel.dds", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        Image whole, pieces;
        ASSERT_TRUE(DecodeDds(bytes, whole));
        std::string error;
        // The upper-case name must find the lower-case file. A ceiling equal to the file size is
        // accepted, and one byte less is refused, so the ceiling is inclusive.
        ASSERT_TRUE(LoadDdsFile("KACHEL.DDS", pieces, bytes.size(), &error)) << error;
        EXPECT_EQ(pieces.bgra, whole.bgra);
        EXPECT_EQ(pieces.width, 700);
        EXPECT_EQ(pieces.sourceBitsPerPixel, bpp);
        EXPECT_FALSE(LoadDdsFile("kachel.dds", pieces, bytes.size() - 1, &error)); // over the ceiling
        EXPECT_TRUE(pieces.Empty());
        // The ImageLimit of 100 x 100 and 10000 pixels is smaller than 700 x 300.
        EXPECT_FALSE(
            LoadDdsFile("kachel.dds", pieces, bytes.size(), &error, {100, 100, 10000})); // over the limit
        // With the last byte cut off and the ceiling still at the full size, the refusal must come
        // from the short read.
        fs::resize_file("kachel.dds", bytes.size() - 1);
        EXPECT_FALSE(LoadDdsFile("kachel.dds", pieces, bytes.size(), &error));
        EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    }
    std::ofstream("kaputt.dds", std::ios::binary) << "DDS not really";
    std::string error;
    Image out;
    // A 1 MiB ceiling is far above these small files, so each refusal here comes from the content
    // or the kind of file, not its size.
    EXPECT_FALSE(LoadDdsFile("kaputt.dds", out, 1 << 20, &error));
    EXPECT_NE(error.find("kaputt.dds"), std::string::npos) << error;
    fs::create_directory("ordner.dds");
    EXPECT_FALSE(LoadDdsFile("ordner.dds", out, 1 << 20, &error));
    // The pipe is created with owner read and write permission. No writer ever opens it, so a load
    // that waited for data would hang the test.
    ASSERT_EQ(::mkfifo("rohr.dds", 0600), 0);
    EXPECT_FALSE(LoadDdsFile("rohr.dds", out, 1 << 20, &error));
    EXPECT_FALSE(LoadDdsFile("fehlt.dds", out, 1 << 20, &error));
}
