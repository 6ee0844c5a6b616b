#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/image/Image.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A fresh folder made current for one test, so Windows-style relative paths land in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "talver-image-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        old_ = fs::current_path();
        fs::current_path(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::current_path(old_, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_, old_;
};

Image Sample() {
    Image img;
    img.width = 3, img.height = 2, img.hasAlpha = true;
    for (int i = 0; i < 6; ++i)
        img.bgra.insert(img.bgra.end(), {std::uint8_t(i * 40), 0x22, 0x33, std::uint8_t(255 - i)});
    return img;
}

} // namespace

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
    EXPECT_FALSE(LoadImageFile("fehlt.bmp", out, &error));
    EXPECT_TRUE(out.Empty());
    EXPECT_NE(error.find("fehlt.bmp"), std::string::npos) << error;

    std::ofstream("kaputt.bmp", std::ios::binary) << "BM not really";
    EXPECT_FALSE(LoadImageFile("kaputt.bmp", out, &error));
    EXPECT_NE(error.find("kaputt.bmp"), std::string::npos) << error;

    // A refused encoding leaves the existing file as it was.
    EXPECT_FALSE(SaveImageFile("kaputt.bmp", img, ImageFileType::Bmp, 8, &error)); // no palette
    std::ifstream in("kaputt.bmp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "BM not really");
    EXPECT_FALSE(SaveImageFile("x.img", img, ImageFileType::Unknown, 32, &error));
    EXPECT_FALSE(SaveImageFile("kein\\ordner\\x.bmp", img, ImageFileType::Bmp, 24, &error));
    EXPECT_FALSE(error.empty());
}
