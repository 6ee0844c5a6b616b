// A model built through the page operations, exported and read back by the simulator's reader.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ModelOpsSupport.h"
#include "SimReadBack.h"
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "modeldata/ColourOps.h"
#include "modeldata/FaceOps.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/PointOps.h"
#include "modeldata/RotorOps.h"
#include "modeldata/RudderOps.h"
#include "modeldata/TextureRoom.h"
#include "modeldata/WheelCylinderOps.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

namespace {

class SimReadsExportTest : public ModelOpsTest {
  protected:
    void SetUp() override {
        ModelOpsTest::SetUp();
        sim_ = std::make_unique<SimReadBack>(dir_);
    }
    void TearDown() override {
        sim_.reset();
        ModelOpsTest::TearDown();
    }
    int ExportAndRead() { return sim_->ExportAndRead(); }
    std::unique_ptr<SimReadBack> sim_;
};

TEST_F(SimReadsExportTest, EveryKindOfElementReadsBack) {
    model.modelType = 1;
    // A wing of two faces, a coloured fuselage face, an aileron with its hinge, a propeller, a
    // wheel and a cylinder, each added through the page operations.
    std::vector<int> p;
    for (auto [x, y, z] : std::vector<std::array<float, 3>>{{0.5f, 0, 0},
                                                            {0.5f, 0, -0.2f},
                                                            {0.1f, 0, -0.2f},
                                                            {0.1f, 0, 0},
                                                            {0, 0.1f, 0.3f},
                                                            {0, -0.1f, 0.3f},
                                                            {0, 0, -0.6f},
                                                            {0.2f, -0.15f, 0},
                                                            {0, 0, 0.35f}})
        p.push_back(InsertPoint(app_, {x, y, z}));
    PointPageState points;
    int c = InsertColour(app_);
    ASSERT_TRUE(SetColourRGB(app_, c, "200 30 30"));
    FacePageState page;
    FaceDefinition def;
    for (const std::vector<int>& corners : {std::vector<int>{p[0], p[1], p[2]}, {p[0], p[2], p[3]}}) {
        ASSERT_GE(StartNewFace(app_, page, def), 0);
        for (int k : corners)
            AddFacePoint(app_, def, k);
        ASSERT_TRUE(EndNewFace(app_, def));
    }
    EXPECT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->groupCount, 2);
    page.colour = c;
    ASSERT_GE(StartNewFace(app_, page, def), 0);
    for (int k : {p[4], p[5], p[6]})
        AddFacePoint(app_, def, k);
    ASSERT_TRUE(EndNewFace(app_, def));
    EXPECT_EQ(ExportAndRead(), 0);
    // The aileron: the wing's corners 0, 1 and 3 carry the right-aileron code.
    for (int k : {p[0], p[1], p[3]})
        ASSERT_EQ(SetSpecialFunction(app_, k, 9, points), SpecialFunctionResult::Changed);
    std::vector<int> rows = UpdateRudderRecords(model);
    ASSERT_EQ(rows.size(), 1u);
    RudderAxisDefinition axis;
    ASSERT_TRUE(BeginAxisDefinition(app_, rows[0], axis));
    AddAxisPoint(app_, axis, p[0]);
    ASSERT_TRUE(AddAxisPoint(app_, axis, p[3]));
    EXPECT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->rudders[4].inUse, 1);
    // A propeller at the nose, a wheel and a cylinder.
    ASSERT_EQ(InsertRotor(app_, p[8]), 0);
    EXPECT_EQ(ExportAndRead(), 0);
    ASSERT_GE(InsertWheel(app_, p[7]), 0);
    EXPECT_EQ(ExportAndRead(), 0);
    CylinderPageState cyl;
    CylinderDefinition cdef;
    ASSERT_GE(StartNewCylinder(app_, cyl, cdef), 0);
    AddCylinderPoint(app_, cdef, p[4]);
    AddCylinderPoint(app_, cdef, p[6]);
    EndNewCylinder(app_, cdef);
    EXPECT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->groupCount, model.groupCount);
    EXPECT_GE(CurrentModel->pointCount, model.pointCount); // the reader adds contact points of its own
}

// The shipped models taken into the editor count, once exported, as the simulator builds them.
TEST_F(SimReadsExportTest, ShippedModelsCountAsTheSimulatorBuildsThem) {
    for (const char* file : {"HELI/TRAINER.MOD", "FLUGZEUG/TRAINER.MOD", "FLUGZEUG/AKRO.MOD"}) {
        ClearModel(model);
        ASSERT_EQ(ReadModFile(model, (std::filesystem::path(TALVER_BUILT_DATA) / file).string()), 0) << file;
        ASSERT_GT(model.groupCount, 100) << file;
        EXPECT_EQ(ExportAndRead(), 0) << file;
        EXPECT_GT(CurrentModel->nxt_vertices_indx, 500) << file;
    }
}

// A model the simulator can just hold exports and flies; one vertex more is refused, saying which
// limit it passes, and nothing is written.
TEST_F(SimReadsExportTest, TheExportKeepsToTheSimulatorsVertexLimit) {
    model.modelType = 1;
    for (auto [x, z] : std::vector<std::array<float, 2>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}})
        AddPoint(model, x, 0, z);
    // Thick faces build 3 vertices a corner whatever they share: 853 of them make 10236.
    for (int i = 0; i < 853; ++i)
        AddFace(model, {0, 1, 2, 3}, 1, GROUP_THICK_FACE);
    const int cylinder = AddCylinder(model, 4, 5);
    ModelGroup& c = model.groups[cylinder];
    c.g.c.segments = 7; // an open side of 14 vertices: 10250 in all
    c.g.c.lid1 = COLOUR_NONE;
    ASSERT_TRUE(app_.ExportMod("FLUGZEUG\\T.MOD"));
    EXPECT_EQ(MessagesWithId(IDS_EXPORT_SIM_VERTICES), 0);
    DestroyModelRecords();
    CreateModelRecords();
    ASSERT_EQ(ReadModelText(*CurrentModel, "FLUGZEUG\\T.MOD"), 0);
    EXPECT_EQ(CurrentModel->nxt_vertices_indx, SIM_MESH_MAX_VERTICES);

    std::filesystem::remove(dir_ / "FLUGZEUG" / "T.MOD");
    model.groups[cylinder].g.c.segments = 5; // a side of 10 and a lid of 5: 10251
    model.groups[cylinder].g.c.lid1 = 1;
    EXPECT_FALSE(app_.ExportMod("FLUGZEUG\\T.MOD"));
    ASSERT_EQ(MessagesWithId(IDS_EXPORT_SIM_VERTICES), 1);
    EXPECT_NE(services_.texts.back().find("10251"), std::string::npos) << services_.texts.back();
    EXPECT_NE(services_.texts.back().find("10250"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "FLUGZEUG" / "T.MOD"));
    EXPECT_EQ(model.groups[cylinder].g.c.lid1, 1); // the model is as it was
    EXPECT_EQ(model.groupCount, 854);
    // The simulator refuses the same file at the cylinder's line, the one that reached the limit.
    std::string text;
    ASSERT_TRUE(WriteModText(model, "T.MOD", "", text));
    std::ofstream(dir_ / "FLUGZEUG" / "T.MOD", std::ios::binary) << text;
    const int line = ReadModelText(*CurrentModel, "FLUGZEUG\\T.MOD");
    ASSERT_GT(line, 0);
    std::istringstream lines(text);
    std::string at;
    for (int i = 0; i < line; ++i)
        std::getline(lines, at);
    EXPECT_EQ(at.substr(0, 2), "L ");
}

// One model file read by both programs: the pictures it names are kept at the same sizes, within one
// bound, and each picture brought down is told once; the simulator makes one texture of a picture named again
// at the same size. A picture of 4096 x 4096 named three times leaves the later ones little room; an embedded
// block that holds no picture is left out by both.
TEST_F(SimReadsExportTest, BothProgramsKeepTheTexturesAModelNamesAlike) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "FLUGZEUG");
    auto save = [&](const char* name, int w, int h, bool alpha) {
        platform::Image im;
        im.width = w;
        im.height = h;
        im.hasAlpha = alpha;
        im.bgra.assign(static_cast<std::size_t>(w) * h * 4, 0x60);
        const auto type = std::string(name).ends_with(".PNG") ? platform::ImageFileType::Png
                                                               : platform::ImageFileType::Bmp;
        ASSERT_TRUE(platform::SaveImageFile(std::string("FLUGZEUG\\") + name, im, type, alpha ? 32 : 24));
    };
    save("WIDE.PNG", 8192, 4, false);
    save("HUGE.BMP", 4096, 4096, false);
    save("BIG.PNG", 1024, 1024, true);
    save("SMALL.BMP", 16, 16, false);
    std::string text = "FLUGZEUG\nRGBAM 0, 10, 20, 30, 1.00, 50\nP 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\n"
                       "F 3, 0,1,2, 0,-1\n";
    for (const char* name : {"WIDE.PNG", "HUGE.BMP", "HUGE.BMP", "HUGE.BMP", "BIG.PNG", "BIG.PNG", "BIG.PNG",
                             "SMALL.BMP", "SMALL.BMP"})
        text += "TEXTUR \"" + std::string(name) + "\", 0\n";
    const std::size_t block = 4096;
    text += "TEXDATA " + std::to_string(block) + ", 5, 5, 0\n" + std::string(block, 'x') + "\n;\n";
    ASSERT_LE(text.size(), ModFileLimits::kMaxFileBytes);
    std::ofstream(dir_ / "FLUGZEUG" / "T.MOD", std::ios::binary) << text;

    ASSERT_EQ(ReadModFile(model, "FLUGZEUG\\T.MOD"), 0);
    ASSERT_EQ(model.textureCount, 9);
    ASSERT_EQ(services_.ids, (std::vector<int>{mtext::EmbeddedTextureLeftOut, mtext::TexturesBroughtDown}));
    const std::string& told = services_.texts.back();
    EXPECT_NE(told.find("WIDE.PNG: 8192 x 4 auf 4096 x 2 Pixel"), std::string::npos) << told;
    EXPECT_NE(told.find(std::to_string(texroom::kMaxBytes) + " Bytes"), std::string::npos) << told;
    EXPECT_EQ(told.find("SMALL"), std::string::npos) << told;

    ASSERT_EQ(sim_->Read("FLUGZEUG\\T.MOD"), 0);
    ASSERT_EQ(CurrentModel->textureCount, 10); // the block keeps its slot, untextured
    std::uint64_t held = 0;
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const std::string copy = ReadText("TEX/TEX" + std::to_string(k) + ".BMP");
        ASSERT_GE(copy.size(), 26u);
        auto u32 = [&](int at) {
            return platform::LoadU32(reinterpret_cast<const std::uint8_t*>(copy.data()) + at);
        };
        const SimTexture& t = CurrentModel->textures[k];
        ASSERT_NE(t.texture, nullptr);
        platform::D3DSURFACE_DESC desc{};
        ASSERT_EQ(t.texture->GetLevelDesc(0, &desc), platform::D3D_OK);
        EXPECT_EQ(desc.Width, u32(18));
        EXPECT_EQ(desc.Height, u32(22));
        EXPECT_EQ(static_cast<std::uint64_t>(t.byteSize), texroom::CountedCopy(copy, copy.size()));
        held += static_cast<std::uint64_t>(t.byteSize);
    }
    EXPECT_LE(held, texroom::kMaxBytes);
    EXPECT_EQ(CurrentModel->textures[1].byteSize, ModFileLimits::TextureHeldBytes(4096, 4096));
    EXPECT_LT(CurrentModel->textures[3].byteSize, CurrentModel->textures[1].byteSize);
    EXPECT_LT(CurrentModel->textures[4].byteSize, 4 << 20) << "the first BIG.PNG was not brought down";
    // The small bitmap named twice is one texture; each picture brought down is named once.
    EXPECT_EQ(CurrentModel->textures[7].texture.Get(), CurrentModel->textures[8].texture.Get());
    const std::size_t lines = [&] {
        std::size_t n = 0;
        for (std::size_t at = services_.texts[1].find(" auf "); at != std::string::npos;
             at = services_.texts[1].find(" auf ", at + 1))
            ++n;
        return n;
    }();
    std::vector<std::string> pictures;
    for (const ReducedTexture& r : CurrentModel->texturesReduced)
        if (std::find(pictures.begin(), pictures.end(), r.file) == pictures.end()) pictures.push_back(r.file);
    ASSERT_EQ(pictures.size(), lines);
    ASSERT_EQ(lines, 3u);
    EXPECT_NE(services_.texts[1].find("HUGE.BMP: 4096 x 4096 auf "), std::string::npos) << told;
    EXPECT_NE(services_.texts[1].find("BIG.PNG (3 Zeilen): 1024 x 1024 auf "), std::string::npos) << told;
    EXPECT_FALSE(CurrentModel->texturesReduced[0].room);
    EXPECT_TRUE(CurrentModel->texturesReduced[1].room);
    EXPECT_EQ(CurrentModel->texturesRefused.size(), 1u); // the block
}

// TEXMAX read alike by both programs, in range or not: the extents a texture's coordinates are divided by.
TEST_F(SimReadsExportTest, BothProgramsApplyTexMaxAlike) {
    std::filesystem::create_directories(dir_ / "FLUGZEUG");
    std::ofstream(dir_ / "FLUGZEUG" / "SKIN.BMP", std::ios::binary) << MakeBmp(4, 4);
    for (const char* texMax : {"63, 31", "20000, -5", "2147483647, 2147483647", "0, 31", "-7, 9"}) {
        SCOPED_TRACE(texMax);
        std::ofstream(dir_ / "FLUGZEUG" / "T.MOD", std::ios::binary)
            << "FLUGZEUG\nRGBAM 0, 10, 20, 30, 1.00, 50\nP 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\nTEXMAX " << texMax
            << "\nTEXTUR \"SKIN.BMP\", 0\nF 3, 0,1,2, 0,-1\nTEX 0,0, 0\nTEX 3,0, 0\nTEX 0,3, 0\n";
        ClearModel(model);
        ASSERT_EQ(ReadModFile(model, "FLUGZEUG\\T.MOD"), 0);
        ASSERT_EQ(sim_->Read("FLUGZEUG\\T.MOD"), 0);
        const SimTexture& t = CurrentModel->textures[0];
        EXPECT_EQ(DrawnTextureExtent(model.textures[0], true), std::max(1, t.paddedWidth));
        EXPECT_EQ(DrawnTextureExtent(model.textures[0], false), std::max(1, t.paddedHeight));
    }
}

} // namespace
