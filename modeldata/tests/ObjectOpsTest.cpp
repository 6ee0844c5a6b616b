#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "ModelOpsSupport.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ObjectOps.h"
#include "platform/base/Paths.h"

namespace {

const std::string kWing = "RGBAM 2, 63, 0, 0, 1, 50\nRGBAM 3, 0, 63, 0, 1, 50\n"
                          "P 0,0,0, 0\nP 0.1,0,0, 0\nP 0,0.1,0, 0\nP 0,0,0.1, 0\n"
                          "F 3, 0,1,2, 2,-1\nF 3, 0,2,3, 3,-1\nE 0,1, 1\n";

class ObjectOpsTest : public ModelOpsTest {
  protected:
    void SetUp() override {
        ModelOpsTest::SetUp();
        AddPoint(model, 0, 0, 0);
        AddPoint(model, 1, 0, 0);
        AddPoint(model, 2, 0, 0, SF_MAIN_GEAR_LOWEST, 1);
        WriteText("Objekte/wing.mod", kWing);
        app_.undo.Reset();
    }
};

TEST_F(ObjectOpsTest, ImportAtAPointPlacesTheObjectWithItsColoursAndPairs) {
    const std::string before = ProjectImage();
    ImportResult r = ImportObject(app_, ".\\Objekte\\wing.mod", 1);
    ASSERT_TRUE(r.ok) << (services_.texts.empty() ? "" : services_.texts.back());
    const ModelObject& o = model.objects[0];
    EXPECT_STREQ(o.fileName, "wing.mod");
    EXPECT_EQ(o.firstPoint, 3);
    EXPECT_EQ(o.pointCount, 4);
    EXPECT_EQ(o.groupCount, 2);
    EXPECT_EQ(o.colourCount, model.colourCount - 2);
    EXPECT_FLOAT_EQ(model.points[4].x, 1.1f);
    EXPECT_EQ(model.roundingCount, 1);
    EXPECT_EQ(app_.undo.current, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Undo/tmp.mop"));
    const std::string imported = ProjectImage();
    // 200 % along x, then a quarter turn about z: the x axis points along y.
    ASSERT_TRUE(SetObjectScale(app_, 0, {200, 100, 100}));
    EXPECT_NEAR(model.points[4].x, 1.2f, 1e-6f);
    ASSERT_TRUE(SetObjectRotation(app_, 0, {0, 0, 90}));
    EXPECT_NEAR(model.points[4].x, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(model.points[4].y), 0.2f, 1e-5f);
    // A factor of 0 would make the transform singular: refused, nothing changes.
    EXPECT_FALSE(SetObjectScale(app_, 0, {0, 100, 100}));
    EXPECT_FLOAT_EQ(model.objects[0].scale.x, 2.0f);
    EXPECT_FALSE(SpinObjectScale(app_, 0, 0, 200));
    EXPECT_FLOAT_EQ(model.objects[0].scale.x, 2.0f);
    // Moving an object point keeps its local coordinates consistent with the transform.
    model.points[5].y += 0.05f;
    ASSERT_TRUE(UpdateLocalCoords(model, 5));
    const float moved = model.points[5].y;
    ApplyObjectTransform(model, 0);
    EXPECT_NEAR(model.points[5].y, moved, 1e-6f);
    RecordStep(app_, 61257);
    ExpectUndoRestores(imported);
    ExpectUndoRestores(before);
}

TEST_F(ObjectOpsTest, ImportRefusals) {
    struct Case {
        int point;
        int objects;
        int messageId;
    } cases[] = {{-1, 0, mtext::ObjectNeedsPoint},
                 {7, 0, mtext::ObjectNeedsPoint},
                 {2, 0, 61259},
                 {1, MODEL_MAX_OBJECTS, mtext::ObjectsFull}};
    for (const Case& c : cases) {
        services_.ids.clear();
        model.objectCount = c.objects;
        const std::string before = ProjectImage();
        EXPECT_FALSE(ImportObject(app_, "Objekte\\wing.mod", c.point).ok);
        EXPECT_EQ(services_.ids, std::vector<int>{c.messageId});
        EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    }
    EXPECT_EQ(app_.undo.current, 0);
}

TEST_F(ObjectOpsTest, AFailedImportRestoresTheModelAndDeletesOnlyItsOwnFiles) {
    platform::CreateFolder("TEX");
    WriteText("TEX/TEX0.BMP", MakeBmp(4, 4, 1));
    model.textures[0].inUse = 1;
    model.textures[0].width = model.textures[0].height = 4;
    model.textureCount = 1;
    WriteText("Objekte/skin.bmp", MakeBmp(4, 4, 9));
    WriteText("Objekte/broken.mod", kWing + "TEXTUR \"skin.bmp\", 0\nTEXTUR \"skin.bmp\", 0\n"
                                            "F 3, 0,1,2, 2,-1\nTEX 1,1\nTEX 1,1\nTEX 1,1\nP\n");
    app_.undo.Reset();
    const std::string before = ProjectImage();
    const std::string tex0 = ReadText("TEX/TEX0.BMP");
    ImportResult r = ImportObject(app_, "Objekte\\broken.mod", 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(MessagesWithId(61262), 1);
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    EXPECT_EQ(ReadText("TEX/TEX0.BMP"), tex0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "TEX/TEX1.BMP"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "TEX/TEX2.BMP"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Objekte/broken.mod")); // the user's file stays
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Undo/tmp.mop"));
    EXPECT_EQ(app_.undo.current, 0);
}

// An object file larger than a model file may be is named with its size, not as a failing line -1.
TEST_F(ObjectOpsTest, AnObjectFileRefusedForItsSizeIsNamedWithIt) {
    WriteText("Objekte/huge.mod", kWing);
    const auto over = static_cast<off_t>(ModFileLimits::kMaxFileBytes + 1);
    ASSERT_EQ(::truncate("Objekte/huge.mod", over), 0);
    const std::string before = ProjectImage();
    EXPECT_FALSE(ImportObject(app_, "Objekte\\huge.mod", 1).ok);
    ASSERT_EQ(MessagesWithId(mtext::ModelFileRefused), 1);
    EXPECT_EQ(MessagesWithId(61262), 0);
    EXPECT_EQ(services_.texts.back(), "Die Modelldatei Objekte\\huge.mod\r\nkann nicht gelesen werden (" +
                                          std::to_string(over) + " Bytes, höchstens " +
                                          std::to_string(ModFileLimits::kMaxFileBytes) + ").");
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
}

TEST_F(ObjectOpsTest, DeletingAnObjectRemovesItsPartsAndItsUnusedColours) {
    const std::string before = ProjectImage();
    ASSERT_TRUE(ImportObject(app_, "Objekte\\wing.mod", 1).ok);
    const std::string imported = ProjectImage();
    // An object hanging on one of this object's points blocks the deletion.
    model.objects[1] = model.objects[0];
    model.objects[1].reference = 4;
    model.objects[1].pointCount = model.objects[1].groupCount = model.objects[1].colourCount = 0;
    model.objectCount = 2;
    EXPECT_FALSE(DeleteObject(app_, 0));
    EXPECT_EQ(MessagesWithId(61263), 1);
    model.objectCount = 1;
    ASSERT_TRUE(DeleteObject(app_, 0));
    EXPECT_EQ(model.objectCount, 0);
    EXPECT_EQ(model.pointCount, 3);
    EXPECT_EQ(model.groupCount, 0);
    EXPECT_EQ(model.colourCount, 2);
    EXPECT_EQ(model.roundingCount, 0);
    ExpectUndoRestores(imported);
    ExpectUndoRestores(before);
}

// The file's RGBAM lines, in order.
std::vector<std::string> ColourLines(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = file.find("\nRGBAM "); at != std::string::npos; at = file.find("\nRGBAM ", at + 1))
        lines.push_back(file.substr(at + 1, file.find('\n', at + 1) - at - 1));
    return lines;
}

// The largest colour table the editor holds, exported and opened again as a new model (the one point the
// command line, the menu and the recent-file list hang the file on): the model comes back with its colours,
// whether the export wrote the new model's two colours (used) or left them out (unused), and exports the same
// colours again. Imported as an object into a model whose colours it cannot join, the file is refused with
// the counts and the limit, and nothing changes.
TEST_F(ObjectOpsTest, TheLargestColourTableExportedOpensAgainAsTheModelItWas) {
    const struct {
        const char* what;
        bool defaultsUsed;
        int fileColours;
    } rows[] = {{"every colour used", true, MODEL_MAX_COLOURS},
                {"the new model's two colours unused", false, MODEL_MAX_COLOURS - 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ClearModel(model);
        model.colourCount = MODEL_MAX_COLOURS;
        for (int c = 2; c < MODEL_MAX_COLOURS; ++c)
            model.colours[c] = {
                static_cast<std::uint8_t>(c), 7, static_cast<std::uint8_t>(255 - c), 0, 0.5f, 30.0f, -1, 1};
        for (int i = 0; i < 3; ++i)
            AddPoint(model, 0.1f * i, 0.01f * i * i, 0);
        for (int c = row.defaultsUsed ? 0 : 2; c < MODEL_MAX_COLOURS; ++c)
            AddFace(model, {0, 1, 2}, c);
        const auto exported = std::make_unique<ModelRecord>(model);
        ASSERT_TRUE(app_.ExportMod("FARBEN.MOD"));
        const std::vector<std::string> written = ColourLines(ReadText("FARBEN.MOD"));
        ASSERT_EQ(static_cast<int>(written.size()), row.fileColours);

        ClearModel(model);
        AddPoint(model, 0, 0, 0);
        app_.undo.Reset();
        services_.ids.clear();
        services_.texts.clear();
        const ImportResult r = ImportObject(app_, "FARBEN.MOD", 0);
        ASSERT_TRUE(r.ok) << (services_.texts.empty() ? "" : services_.texts.front());
        EXPECT_TRUE(r.addToRecent);
        EXPECT_EQ(services_.ids, std::vector<int>{});
        ASSERT_EQ(model.colourCount, MODEL_MAX_COLOURS);
        for (int c = 0; c < MODEL_MAX_COLOURS; ++c) {
            const ModelColour &a = model.colours[c], &b = exported->colours[c];
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.alpha == b.alpha &&
                        a.material == b.material)
                << "colour " << c;
        }
        ASSERT_EQ(model.groupCount, exported->groupCount);
        for (int g = 0; g < model.groupCount; ++g)
            EXPECT_EQ(model.groups[g].colour, exported->groups[g].colour) << "group " << g;
        EXPECT_EQ(model.objects[0].firstColour, MODEL_MAX_COLOURS - row.fileColours);
        EXPECT_EQ(model.objects[0].colourCount, row.fileColours);
        ASSERT_TRUE(app_.ExportMod("WIEDER.MOD"));
        EXPECT_EQ(ColourLines(ReadText("WIEDER.MOD")), written);

        const std::string before = ProjectImage();
        const int step = app_.undo.current;
        services_.ids.clear();
        services_.texts.clear();
        EXPECT_FALSE(ImportObject(app_, "FARBEN.MOD", 1).ok);
        ASSERT_EQ(services_.ids, (std::vector<int>{61405, 61262}));
        EXPECT_NE(services_.texts[0].find("Das Modell hat 256 Farben, das Objekt bringt " +
                                          std::to_string(row.fileColours) +
                                          " mit; ein Modell kann höchstens 256 Farben haben."),
                  std::string::npos)
            << services_.texts[0];
        EXPECT_TRUE(ProjectImage() == before) << "the refused import changed the project";
        EXPECT_EQ(app_.undo.current, step);
    }
}

// Opened as a new model, a file whose colours do not fit is refused with the model's colours as they were and
// all the file's colours, counted past the bytes of embedded textures: one that names a colour before all its
// colours are read keeps the two default colours in front, one with more colours than a model holds cannot
// use their place either.
TEST_F(ObjectOpsTest, ColoursANewModelCannotHoldAreCountedAndRefused) {
    const std::string bytes = "xx\nRGBAM 300, 1, 2, 3, 1, 50\nxx";
    const std::string texture = "TEXDATA " + std::to_string(bytes.size()) + ", 2, 2, 0\n" + bytes + ";\n";
    const std::string face = "P 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\nF 3, 0,1,2, 0,-1\n";
    auto colours = [](int from, int to) {
        std::string lines;
        for (int c = from; c < to; ++c)
            lines += "RGBAM " + std::to_string(c) + ", 1, 2, 3, 1, 50\n";
        return lines;
    };
    const struct {
        const char* what;
        std::string file;
        const char* said;
    } rows[] = {
        {"a colour named first", colours(0, 1) + face + colours(1, 255) + texture + colours(255, 256),
         "Das Modell hat 2 Farben, das Objekt bringt 256 mit"},
        {"more colours than a model holds", colours(0, 255) + texture + colours(255, 257) + face,
         "Das Modell hat 2 Farben, das Objekt bringt 257 mit"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WriteText("Objekte/bunt.mod", row.file);
        ClearModel(model);
        AddPoint(model, 0, 0, 0);
        app_.undo.Reset();
        services_.ids.clear();
        services_.texts.clear();
        const std::string before = ProjectImage();
        EXPECT_FALSE(ImportObject(app_, "Objekte\\bunt.mod", 0).ok);
        ASSERT_EQ(services_.ids, (std::vector<int>{61405, 61262}));
        EXPECT_NE(services_.texts[0].find(row.said), std::string::npos) << services_.texts[0];
        EXPECT_TRUE(ProjectImage() == before) << "the refused import changed the project";
    }
}

TEST_F(ObjectOpsTest, NamesAreBoundedAndTakenAfterTheObjectFolder) {
    EXPECT_EQ(ObjectNameOfPath("C:\\x\\OBJEKTE\\sub\\a.mod"), "sub\\a.mod");
    EXPECT_EQ(ObjectNameOfPath("D:\\other\\a.mod"), "D:\\other\\a.mod");
    const std::string longPath(600, 'x');
    EXPECT_EQ(ObjectNameOfPath(longPath).size(), sizeof(ModelObject::fileName) - 1);
    // A cut never leaves half a character behind.
    std::string umlauts;
    while (umlauts.size() < 600)
        umlauts += "\xc3\xa4";
    EXPECT_EQ(ObjectNameOfPath(umlauts).size() % 2, 0u);
}

// The paths as the file dialog and the command line give them: native, absolute or relative.
TEST_F(ObjectOpsTest, NativePathsAreNamedLikeTheObjectPageNamesThem) {
    namespace fs = std::filesystem;
    const fs::path here = fs::weakly_canonical(fs::current_path());
    const struct {
        std::string path, name;
    } cases[] = {
        {(here / "Objekte" / "wing.mod").string(), "wing.mod"},
        {(here / "objekte" / "sub" / "a.mod").string(), "sub\\a.mod"},
        {"Objekte/tail.mod", "tail.mod"},
        {".\\Objekte\\tail.mod", "tail.mod"},
        {(here / "HELI" / "TRAINER.MOD").string(), ".\\HELI\\TRAINER.MOD"},
        {"HELI\\TRAINER.MOD", "HELI\\TRAINER.MOD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObjectNameOfPath(c.path), c.name) << c.path;
    const std::string outside = (here.root_path() / "nowhere-else" / "a.mod").string();
    if (!here.has_relative_path()) GTEST_SKIP() << "run from the root folder";
    EXPECT_EQ(ObjectNameOfPath(outside), "\\nowhere-else\\a.mod");
}

} // namespace
