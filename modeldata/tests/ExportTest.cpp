#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ModelTestSupport.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"

using namespace ModelBox;

namespace {

class ExportTest : public ModelFolderTest {
  protected:
    void SetUp() override {
        ModelFolderTest::SetUp();
        ClearModel(model);
    }
    EditorProject app_;
};

TEST_F(ExportTest, UnusedColourOneIsLeftOutAndTheModelComesBack) {
    model.colourCount = 4;
    model.colours[2].r = 2;
    model.colours[3].r = 3;
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), float(i * i), 0);
    AddFace(model, {0, 1, 2}, 0);
    AddFace(model, {2, 1, 0}, 3);
    model.groups[1].hidden = 1;
    auto before = std::make_unique<ModelRecord>(model);
    ASSERT_TRUE(app_.ExportMod("out.mod"));
    std::string text = ReadText("out.mod");
    EXPECT_NE(text.find("RGBAM  0,   0,   0,   0"), std::string::npos);
    EXPECT_EQ(text.find("RGBAM  1, 255"), std::string::npos);
    EXPECT_NE(text.find("RGBAM  1,   2,"), std::string::npos); // colour 2 moved down
    EXPECT_NE(text.find("F 3, 2,1,0, -2,-1 "), std::string::npos);
    EXPECT_EQ(text.find("RGBAM  3"), std::string::npos);
    EXPECT_EQ(model.colourCount, 4); // restored from the temporary project
    EXPECT_EQ(model.colours[1].r, 255);
    EXPECT_EQ(std::memcmp(model.groups, before->groups, sizeof(ModelGroup) * 2), 0);
    EXPECT_FALSE(std::filesystem::exists("Undo/tmp.mop"));
}

TEST_F(ExportTest, DuplicateTexturesAreWrittenOnce) {
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    int a = AddFace(model, {0, 1, 2});
    SetFaceTexture(model, a, 1, {0, 50, 100}, {0, 50, 100});
    int b = AddFace(model, {2, 1, 0});
    SetFaceTexture(model, b, 2, {0, 50, 100}, {0, 50, 100});
    model.textureCount = 2;
    for (int k = 0; k < 2; ++k)
        model.textures[k] = {1, 0, 0, 0, 0, 2, 2, 2, 2, 0, nullptr};
    WriteText("TEX/TEX0.BMP", MakeBmp(2, 2));
    WriteText("TEX/TEX1.BMP", MakeBmp(2, 2));
    ASSERT_TRUE(app_.ExportMod("out.mod"));
    std::string text = ReadText("out.mod");
    EXPECT_EQ(text.find("TEXDATA"), text.rfind("TEXDATA")); // one embedded texture
    EXPECT_EQ(text.find("TEX   0,  0,   1"), std::string::npos);
    EXPECT_EQ(model.textureCount, 2); // restored
    EXPECT_EQ(model.groups[b].g.f.texture, 2);
    EXPECT_EQ(ReadText("TEX/TEX1.BMP"), MakeBmp(2, 2));
}

TEST_F(ExportTest, MainTextureRegionIsEmbedded) {
    WriteText("views.bmp", MakeBmp(64, 64));
    app_.data.bitmapName = "views.bmp";
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    int f = AddFace(model, {0, 1, 2});
    SetFaceTexture(model, f, TEXSRC_MAIN, {500, 1000, 1500}, {250, 500, 750});
    TrackTexelBounds(model, 500, 250);
    TrackTexelBounds(model, 1500, 750);
    ASSERT_TRUE(app_.ExportMod("out.mod"));
    std::string text = ReadText("out.mod");
    EXPECT_NE(text.find("TEX   0,  0,   0\n"), std::string::npos); // relative to the region
    EXPECT_NE(text.find("TEXDATA 870, 22, 12, 0\n"), std::string::npos);
    EXPECT_STREQ(model.bitmapName, "views.bmp");
}

// A face textured across a photo wider than the texture the simulator draws: the region is embedded
// shrunk to that texture, the face's coordinates with it, and the editor reads the file back.
TEST_F(ExportTest, AMainTextureRegionLargerThanTheSimulatorDrawsIsWrittenShrunkToIt) {
    const int w = 6000, h = 30;
    WriteText("views.bmp", MakeBmp(w, h));
    app_.data.bitmapName = "views.bmp";
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    const int f = AddFace(model, {0, 1, 2});
    SetFaceTexture(model, f, TEXSRC_MAIN, {0, (w - 1) * 50, (w - 1) * 50}, {0, 0, (h - 1) * 50});
    TrackTexelBounds(model, 0, 0);
    TrackTexelBounds(model, (w - 1) * 50, (h - 1) * 50);
    std::strcpy(model.bitmapName, "views.bmp");
    const ExportTextureLayout layout = ExportTexturesOf(model);
    ASSERT_TRUE(app_.ExportMod("out.mod"));
    const std::string text = ReadText("out.mod");
    ASSERT_EQ(layout.textures.size(), 1u);
    const ExportTextureLayout::Texture& t = layout.textures[0];
    EXPECT_EQ(t.fileWidth, ModFileLimits::kEmbeddedTexture.width); // 6001 wide, kept in proportion
    EXPECT_EQ(t.fileHeight, (h + 1) * ModFileLimits::kEmbeddedTexture.width / (w + 1));
    EXPECT_NE(text.find("TEXDATA " + std::to_string(54 + ((t.fileWidth * 3 + 3) & ~3) * t.fileHeight) + ", " +
                        std::to_string(t.fileWidth) + ", " + std::to_string(t.fileHeight) + ", 0\n"),
              std::string::npos);
    // The far corner keeps its place in the picture: the last pixel but one of the shrunk region.
    EXPECT_NE(text.find("TEX " + std::to_string(t.fileWidth - 2) + ",  0,   0\n"), std::string::npos)
        << text.substr(0, 400);

    auto back = NewModel();
    ClearModel(*back);
    ASSERT_EQ(ReadModFile(*back, "out.mod"), 0);
    ASSERT_EQ(back->textureCount, 1);
    EXPECT_EQ(back->textures[0].width, t.fileWidth);
}

// More embedded textures than a model file holds: all are written smaller by one factor, the file stays
// within what both programs read and what the editor imports again, and the message says so.
TEST_F(ExportTest, TexturesLargerThanAModelFileHoldsAreWrittenSmaller) {
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    const int side = 4096, rows = 1536; // 18 MB each as written
    const int count = static_cast<int>(ModFileLimits::kMaxFileBytes / (side * 3 * rows)) + 1;
    std::filesystem::create_directory("TEX");
    for (int k = 0; k < count; ++k) {
        const int f = AddFace(model, {0, 1, 2});
        SetFaceTexture(model, f, k + 1, {0, 50 * (side - 1), 50 * (side - 1)}, {0, 0, 50 * (rows - 1)});
        model.textures[k] = {1, 0, 0, 0, 0, side, rows, side, rows, 0, nullptr};
        WriteText("TEX/TEX" + std::to_string(k) + ".BMP", MakeBmp(side, rows, static_cast<unsigned char>(k)));
    }
    model.textureCount = count;
    ASSERT_TRUE(app_.ExportMod("out.mod"));
    EXPECT_LE(std::filesystem::file_size("out.mod"), ModFileLimits::kMaxFileBytes);
    ASSERT_EQ(services_.ids, std::vector<int>{mtext::ExportTexturesShrunk});
    EXPECT_NE(services_.texts.back().find(std::to_string(ModFileLimits::kMaxFileBytes)), std::string::npos);
    EXPECT_EQ(model.textureCount, count); // the model is as it was
    EXPECT_EQ(model.textures[0].width, side);

    auto back = NewModel();
    ClearModel(*back);
    ASSERT_EQ(ReadModFile(*back, "out.mod"), 0);
    ASSERT_EQ(back->textureCount, count);
    const int written = back->textures[0].width;
    EXPECT_LT(written, side);
    const int percent = written * 100 / side; // the message's rounds the factor down, the width too
    EXPECT_TRUE(services_.texts.front().find(" " + std::to_string(percent) + " %") != std::string::npos ||
                services_.texts.front().find(" " + std::to_string(percent + 1) + " %") != std::string::npos)
        << services_.texts.front();
    // Every texture by the one factor, and the far corner of each face keeps its place in the picture: the
    // last pixel of the smaller texture.
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(back->textures[k].width, written);
        EXPECT_NEAR(back->textures[k].height, rows * written / side, 1);
        const ModelGroup& g = back->groups[k];
        ASSERT_EQ(g.g.f.texture, k + 1);
        EXPECT_EQ(back->pool.data[g.g.f.tu.Index()], 50 * (written - 1));
    }
}

// A 32-bit BMP whose fourth byte no pixel uses is written shrunk at 24 bits: the factor is counted so. Two
// 4096 x 4096 textures, 96 MiB at 24 bits, lose a pixel a side to fit beside the text, not a quarter.
TEST_F(ExportTest, TexturesAreShrunkByWhatTheyComeToAsWritten) {
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    const int side = 4096;
    std::filesystem::create_directory("TEX");
    for (int k = 0; k < 2; ++k) {
        const int f = AddFace(model, {0, 1, 2});
        SetFaceTexture(model, f, k + 1, {0, 50 * (side - 1), 50 * (side - 1)}, {0, 0, 50 * (side - 1)});
        model.textures[k] = {1, 0, 0, 0, 0, side, side, side, side, 0, nullptr};
        std::string bmp = MakeBmp(1, 1);
        bmp.resize(54);
        bmp[28] = 32;
        bmp[18] = 0, bmp[19] = side >> 8, bmp[22] = 0, bmp[23] = side >> 8;
        bmp.resize(54 + static_cast<std::size_t>(side) * side * 4, '\0'); // the fourth bytes stay 0
        char* pixel = bmp.data() + 54;
        for (std::size_t p = 0; p < static_cast<std::size_t>(side) * side; ++p, pixel += 4) {
            pixel[0] = static_cast<char>(p >> 12);
            pixel[1] = static_cast<char>(p);
            pixel[2] = static_cast<char>(k);
        }
        WriteText("TEX/TEX" + std::to_string(k) + ".BMP", bmp);
    }
    model.textureCount = 2;
    ASSERT_TRUE(app_.ExportMod("out.mod"));
    EXPECT_LE(std::filesystem::file_size("out.mod"), ModFileLimits::kMaxFileBytes);
    EXPECT_EQ(services_.ids, std::vector<int>{mtext::ExportTexturesShrunk});
    const std::string text = ReadText("out.mod");
    const int stride = ((side - 1) * 3 + 3) & ~3;
    const std::string block = "TEXDATA " + std::to_string(54 + stride * (side - 1)) + ", 4095, 4095, 0\n";
    // A second block after the first (searched forwards: backwards is a compare at every byte of a texture).
    const std::size_t first = text.find(block);
    EXPECT_NE(text.find(block, first == std::string::npos ? first : first + 1), std::string::npos)
        << "both at 24 bits, a pixel a side smaller";
}

TEST_F(ExportTest, FailedTemporarySaveAbortsBeforeAnyCleanUp) {
    AddPoint(model, 0, 0, 0);
    model.colourCount = 3;
    WriteText("Undo", "a file where the folder should be");
    EXPECT_FALSE(app_.ExportMod("out.mod"));
    EXPECT_EQ(services_.ids.back(), 61422);
    EXPECT_EQ(model.colourCount, 3);
    EXPECT_FALSE(std::filesystem::exists("out.mod"));
}

TEST_F(ExportTest, ChecksAndQuestions) {
    AddPoint(model, 0, 0, 0, 32, 3);
    AddPoint(model, 0.005f, 0, 0); // close to a lowest gear point, not a gear part
    AddPoint(model, 1, 0, 0);
    AddPoint(model, 2, 0, 0);
    services_.answers = {IDNO};
    EXPECT_FALSE(app_.CheckModelForExport());
    EXPECT_EQ(services_.ids.back(), 61474);
    model.points[1].SpecialFunction = 64; // a gear part may be close
    model.points[2].SpecialFunction = 512;
    model.points[2].reference = 0;
    model.points[3].SpecialFunction = 512;
    model.points[3].reference = 1;
    EXPECT_FALSE(app_.CheckModelForExport());
    EXPECT_EQ(services_.ids.back(), 61475);
    model.points[3].reference = 0;
    EXPECT_TRUE(app_.CheckModelForExport());

    // One unused colour, three unused points.
    model.colourCount = 3;
    for (int i = 0; i < 4; ++i)
        model.points[i].SpecialFunction = 0;
    services_.answers = {IDNO};
    EXPECT_EQ(CountUnusedColours(model), 1);
    EXPECT_EQ(CountUnusedPoints(model), 4);
    EXPECT_FALSE(app_.ConfirmUnusedForExport());
    EXPECT_EQ(services_.ids.back(), 61457);
}

TEST_F(ExportTest, DeletePointRenumbersEveryIndex) {
    for (int i = 0; i < 5; ++i)
        AddPoint(model, float(i), 0, 0);
    model.points[4].reference = 3;
    AddFace(model, {0, 2, 3});
    AddWheel(model, 4);
    AddCylinder(model, 2, 4);
    model.smokePoint = 3;
    model.gears[0].point = 4;
    model.rudders[0] = {1, 2, 3, 4, {}, {}, {}};
    ASSERT_TRUE(ModelPointIsFree(model, 1));
    ModelDeletePoint(model, 1);
    EXPECT_EQ(model.pointCount, 4);
    EXPECT_EQ(model.points[3].reference, 2);
    EXPECT_EQ(model.pool.data[model.groups[0].g.f.corners.Index()], 2); // stored last first
    EXPECT_EQ(model.pool.data[model.groups[1].g.w.block.Index() + 3], 3);
    EXPECT_EQ(model.groups[2].g.c.end1, 1);
    EXPECT_EQ(model.smokePoint, 2);
    EXPECT_EQ(model.gears[0].point, 3);
    EXPECT_EQ(model.rudders[0].trailing, 3);
    EXPECT_FALSE(ModelPointIsFree(model, 1));
}

} // namespace

// The simulator's reader adds six points for every wheel: a model that would then hold more points
// than the simulator takes is refused, saying so, and nothing is written.
TEST_F(ExportTest, WheelPointsCountAgainstTheSimulatorsPointLimit) {
    for (int i = 0; i < 2000; ++i)
        AddPoint(model, float(i % 50) * 0.01f, float(i / 50) * 0.01f, 0);
    for (int w = 0; w < 8; ++w)
        AddWheel(model, w);
    ASSERT_TRUE(app_.ExportMod("out.mod")); // 2048 points in the simulator
    AddWheel(model, 8);
    std::remove("out.mod");
    EXPECT_FALSE(app_.ExportMod("out.mod")); // 2054
    ASSERT_FALSE(services_.ids.empty());
    EXPECT_EQ(services_.ids.back(), IDS_EXPORT_SIM_POINTS);
    EXPECT_NE(services_.texts.back().find("2054"), std::string::npos) << services_.texts.back();
    EXPECT_FALSE(std::filesystem::exists("out.mod"));
    EXPECT_EQ(model.groupCount, 9);
}
