#include <cerrno>
#include <cstring>
#include <map>

#include "ModelTestSupport.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/ViewRecord.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/SparseFile.h"
#include "platform/rm/Rm.h"

namespace {

class ProjectFileTest : public ModelFolderTest {
  protected:
    void SetUp() override {
        ModelFolderTest::SetUp();
        ClearModel(model);
    }
    std::vector<std::uint8_t> Bytes(const std::string& name) {
        std::string s = ReadText(name);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& b) {
        WriteText(name, std::string(b.begin(), b.end()));
    }
};

// A model with something in every stored table.
void Populate(ModelRecord& r, ProjectData& d) {
    r.modelType = 1;
    r.handLaunch = 1;
    r.colourCount = 3;
    r.colours[2] = {1, 2, 3, 0, 0.25f, 7.0f, 5, 1};
    for (int i = 0; i < 5; ++i)
        AddPoint(r, 0.1f * i, -0.2f * i, 0.3f, i == 4 ? 512 : 0, i == 4 ? 1 : REF_NONE);
    r.points[2].hidden = 1;
    r.points[3].reserved[5] = 9;
    int f = AddFace(r, {0, 1, 2}, 2);
    SetFaceTexture(r, f, 1, {10, 20, 30}, {40, 50, 60});
    r.groups[f].g.f.secondColour = 1;
    r.groups[f].g.f.ratio = 0.75f;
    AddFace(r, {1, 2, 3, 4}, 1, GROUP_THICK_FACE);
    AddTube(r, {0, 3, 4});
    AddWheel(r, 4);
    AddCylinder(r, 0, 4);
    r.groups[4].hidden = 1;
    r.rudders[1] = {1, 1, 2, 3, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    r.rounding[0] = {3, 1};
    r.roundingCount = 1;
    r.smokePoint = 2;
    r.transparentColour = 2;
    r.rotors[0].inUse = 1;
    r.rotors[0].centre = 3;
    r.rotors[0].radius = 0.4f;
    r.rotors[0].colour = 2;
    r.rotors[0].secondColour = 1;
    r.rotors[0].sideTilt = 3;
    r.rotors[0].axes[2] = {0, 0, 1};
    r.rotors[0].baseAxes[1] = {0, 1, 0};
    r.rotors[0].radiusAsRead = 0.5f;
    r.gearPosition = 0.5f;
    r.retractDuration = 2.0f;
    r.gears[1] = {0.1f, 0.2f, 0.3f, 0.4f, 4, 99};
    r.objectCount = 1;
    r.objects[0].reference = 0;
    r.objects[0].scale = {1, 1, 1};
    r.objects[0].pointCount = 5;
    std::strcpy(r.objects[0].fileName, "Kufe.mod");
    r.objects[0].defaultEdge = 1;
    r.textureCount = 2;
    r.textures[0] = {1, 1, 10, 20, 30, 64, 64, 64, 64, 999, nullptr}; // recorded size is wrong
    r.textures[1] = {1, 0, 0, 0, 0, 32, 16, 32, 16, 0, nullptr};
    d.bitmapName = "views.bmp";
    d.ViewFlags = 31;
    d.viewsHead[3] = 7;
    ViewRecord front; // a defined view
    front.code = VIEW_FRONT;
    front.rect = {10, 20, 300, 400};
    front.name = "Vorne";
    front.cal.originX = 0.25;
    StoreViewRecord(front, d.View(2));
    d.windows.views[2] = {true, {44, 0, 1, 0, 0, 0, 0, 10, 20, 300, 400}, 1};
    d.windows.view3D = {true, {44, 0, 3, 0, 0, 0, 0, 1, 2, 3, 4}, 0};
    d.mirrorMove = 1;
    d.sortColumn = 2;
    d.sortDirection = 0;
}

// A texture file larger than any texture stops the save unread: the project saved before stays as it was.
// The message names the file, its size and the ceiling, once: the undo steps and saves that follow fail
// the same way without saying it again, until the file changes.
TEST_F(ProjectFileTest, AnOversizedTextureStopsTheSaveUnread) {
    EditorProject app;
    Populate(model, app.data);
    ASSERT_TRUE(app.m_Views.LoadFrom(app.data, nullptr));
    WriteText("views.bmp", MakeBmp(8, 8));
    WriteText("TEX/TEX0.BMP", MakeBmp(4, 4, 1));
    WriteText("TEX/TEX1.BMP", MakeBmp(2, 2, 2));
    ASSERT_TRUE(app.WriteProject("p.mop"));
    const std::string saved = ReadText("p.mop");
    testing_support::Sparse("TEX/TEX1.BMP", static_cast<off_t>(kMaxTextureCopyFileBytes + 1), MakeBmp(2, 2, 2));
    const long long before = testing_support::BytesRead();
    EXPECT_FALSE(app.WriteProject("p.mop"));
    EXPECT_LT(testing_support::BytesRead() - before, 1 << 20) << "the texture was read";
    ASSERT_EQ(services_.ids.size(), 1u);
    EXPECT_EQ(services_.ids.back(), mtext::TextureTooLarge);
    const std::string size = std::to_string(kMaxTextureCopyFileBytes + 1);
    EXPECT_EQ(services_.texts.back(), "Die Texturdatei TEX\\TEX1.BMP ist " + size +
                                          " Bytes groß; eine Textur darf höchstens " +
                                          std::to_string(kMaxTextureCopyFileBytes) +
                                          " Bytes groß sein.\r\nDas Projekt kann nicht gespeichert werden, "
                                          "solange sie so groß ist.");
    EXPECT_FALSE(app.WriteProject("Undo5.mop"));
    EXPECT_FALSE(app.WriteProject("p.mop"));
    EXPECT_EQ(services_.ids.size(), 1u) << "named again";
    EXPECT_EQ(ReadText("p.mop"), saved);
    EXPECT_FALSE(std::filesystem::exists("Undo5.mop"));
    // Larger still: named again, with its new size.
    testing_support::Sparse("TEX/TEX1.BMP", static_cast<off_t>(kMaxTextureCopyFileBytes + 9), MakeBmp(2, 2, 2));
    EXPECT_FALSE(app.WriteProject("p.mop"));
    ASSERT_EQ(services_.ids.size(), 2u);
    EXPECT_NE(services_.texts.back().find(std::to_string(kMaxTextureCopyFileBytes + 9)), std::string::npos);
}

// Textures that together pass what a project file may be stop the save unread, with the size it would have
// and the ceiling, named once for the saves and undo steps that follow: the file saved before stays.
TEST_F(ProjectFileTest, AProjectLargerThanItsFileMayBeIsNotWritten) {
    EditorProject app;
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    model.textureCount = 2;
    model.textures[0] = {1, 0, 0, 0, 0, 4, 4, 4, 4, 0, nullptr};
    model.textures[1] = {1, 0, 0, 0, 0, 2, 2, 2, 2, 0, nullptr};
    WriteText("TEX/TEX0.BMP", MakeBmp(4, 4, 1));
    WriteText("TEX/TEX1.BMP", MakeBmp(2, 2, 2));
    ASSERT_TRUE(app.WriteProject("p.mop"));
    const std::string saved = ReadText("p.mop");
    const off_t each = off_t(130) << 20; // within a texture's ceiling, not all of them within a project's
    ASSERT_LE(static_cast<std::uint64_t>(each), kMaxTextureCopyFileBytes);
    const int textures = static_cast<int>(ProjectFileLimits::kMaxFileBytes / each) + 1;
    model.textureCount = textures;
    for (int k = 2; k < textures; ++k)
        model.textures[k] = model.textures[1];
    testing_support::Sparse("TEX/TEX0.BMP", each, MakeBmp(4, 4, 1));
    for (int k = 1; k < textures; ++k)
        testing_support::Sparse("TEX/TEX" + std::to_string(k) + ".BMP", each, MakeBmp(2, 2, 2));
    const long long before = testing_support::BytesRead();
    EXPECT_FALSE(app.WriteProject("p.mop"));
    EXPECT_FALSE(app.WriteProject("Undo\\Undo3.mop"));
    EXPECT_LT(testing_support::BytesRead() - before, 1 << 20) << "the textures were read";
    EXPECT_EQ(ReadText("p.mop"), saved);
    EXPECT_FALSE(std::filesystem::exists("Undo/Undo3.mop"));
    ASSERT_EQ(services_.ids, std::vector<int>{mtext::ProjectTooLarge}) << "not named, or named again";
    const std::string& text = services_.texts.back();
    EXPECT_EQ(text.find("Das Konstruktionsprojekt p.mop wäre "), 0u) << text;
    EXPECT_NE(text.find(" Bytes groß; ein Konstruktionsprojekt kann höchstens " +
                        std::to_string(ProjectFileLimits::kMaxFileBytes) + " Bytes groß sein."),
              std::string::npos)
        << text;
    const std::uint64_t named =
        std::stoull(text.substr(std::string("Das Konstruktionsprojekt p.mop wäre ").size()));
    EXPECT_GT(named, textures * static_cast<std::uint64_t>(each));
    EXPECT_LT(named, textures * static_cast<std::uint64_t>(each) + ProjectFileLimits::kMaxRecordBytes);
}

// A texture file edited outside the editor is taken when the model can hold it; one that would pass what the
// model's textures may come to is refused with its size and that limit, the model keeps its texture and the
// file gets it back.
TEST_F(ProjectFileTest, ATextureEditedOutsideIsTakenOnlyWithinWhatTheModelHolds) {
    EditorProject app;
    TwoTexturedSlots();
    app.undo.Reset();
    WriteText("TEX/TEX1.BMP", MakeBmp(8, 8));
    EXPECT_TRUE(app.TakeEditedTexture(1));
    EXPECT_EQ(model.textures[1].fileSize, static_cast<std::int32_t>(MakeBmp(8, 8).size()));
    app.undo.Push("Textur bearbeiten");
    EXPECT_TRUE(services_.ids.empty());

    // The other texture holds all but a little of what a model may hold.
    model.textures[0].fileSize = static_cast<std::int32_t>(ProjectFileLimits::kMaxTextureBytes - 1000);
    WriteText("TEX/TEX1.BMP", MakeBmp(20, 20));
    const std::uint64_t size = MakeBmp(20, 20).size();
    EXPECT_FALSE(app.TakeEditedTexture(1));
    ASSERT_EQ(services_.ids, std::vector<int>{mtext::TextureEditOverModel});
    EXPECT_EQ(services_.texts.back(),
              "Die Textur TEX\\TEX1.BMP ist jetzt " + std::to_string(size) +
                  " Bytes groß; mit ihr hielte das Modell " +
                  std::to_string(ProjectFileLimits::kMaxTextureBytes - 1000 + size) +
                  " Bytes an Objekttexturen,\r\nes kann aber höchstens " +
                  std::to_string(ProjectFileLimits::kMaxTextureBytes) +
                  " Bytes halten. Sie wurde nicht übernommen; das Modell behält die bisherige Textur.");
    EXPECT_EQ(model.textures[1].fileSize, static_cast<std::int32_t>(MakeBmp(8, 8).size()));
    EXPECT_EQ(ReadText("TEX/TEX1.BMP"), MakeBmp(8, 8)) << "the file did not get the model's texture back";
    EXPECT_EQ(model.textureTimes[1], platform::FileTimeSeconds("TEX\\TEX1.BMP").value_or(-1))
        << "the watch would take the file back as another edit";
}

// A texture of a project that holds no picture is named with the project and the reason when the project
// opens, not again by its undo steps; the faces keep it and the save keeps its bytes.
TEST_F(ProjectFileTest, AnUnreadableTextureIsNamedWithItsProjectOnceAndKept) {
    EditorProject app;
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    SetFaceTexture(model, AddFace(model, {0, 1, 2}), 2, {0, 50, 100}, {0, 50, 100});
    model.textureCount = 2;
    model.textures[0] = {1, 0, 0, 0, 0, 4, 4, 4, 4, 0, nullptr};
    model.textures[1] = {1, 0, 0, 0, 0, 4, 4, 4, 4, 0, nullptr};
    WriteText("TEX/TEX0.BMP", MakeBmp(4, 4));
    WriteText("TEX/TEX1.BMP", "kein Bild");
    ASSERT_TRUE(app.WriteProject("Bunt.mop"));
    services_.ids.clear();
    ASSERT_TRUE(app.OpenProject("Bunt.mop"));
    ASSERT_EQ(services_.ids, std::vector<int>{mtext::ProjectTextureUnreadable});
    EXPECT_EQ(services_.texts.back(),
              "Im Konstruktionsprojekt Bunt.mop können diese Texturen nicht gelesen "
              "werden:\r\n - TEX\\TEX1.BMP (sie enthält kein Bild, das gelesen werden "
              "kann)\r\nIhre Flächen werden ohne sie gezeigt; das Projekt behält sie.");
    EXPECT_EQ(model.groups[0].g.f.texture, 2);
    app.undo.Reset();
    model.points[0].x = 5;
    app.undo.Push("Punkt verschieben");
    services_.ids.clear();
    ASSERT_TRUE(app.undo.Undo());
    EXPECT_FLOAT_EQ(model.points[0].x, 0);
    EXPECT_EQ(services_.ids, std::vector<int>{}) << "an undo step said it again";
    ASSERT_TRUE(app.SaveProject("Bunt.mop"));
    WriteText("TEX/TEX1.BMP", "");
    ASSERT_TRUE(app.OpenProject("Bunt.mop"));
    EXPECT_EQ(ReadText("TEX/TEX1.BMP"), "kein Bild");
}

TEST_F(ProjectFileTest, RoundTripRestoresEveryStoredItem) {
    EditorProject app;
    Populate(model, app.data);
    ASSERT_TRUE(app.m_Views.LoadFrom(app.data, nullptr));
    WriteText("views.bmp", MakeBmp(8, 8));
    WriteText("TEX/TEX0.BMP", MakeBmp(4, 4, 1));
    WriteText("TEX/TEX1.BMP", MakeBmp(2, 2, 2));
    ASSERT_TRUE(app.WriteProject("p.mop"));
    auto saved = std::make_unique<ModelRecord>(model);
    ProjectData savedData = app.data;

    // Clobber, then read back.
    ClearModel(model);
    model.crease = 1.0f; // not stored: a read keeps it
    model.viewBasis.axis[0].x = 0.5f;
    app.data = ProjectData{};
    WriteText("TEX/TEX0.BMP", "garbage");
    ASSERT_TRUE(app.ReadProject("p.mop")) << (services_.texts.empty() ? "" : services_.texts.back());
    EXPECT_EQ(model.crease, 1.0f);
    EXPECT_EQ(model.viewBasis.axis[0].x, 0.5f);
    EXPECT_EQ(model.pointCount, 5);
    EXPECT_EQ(std::memcmp(model.points, saved->points, sizeof(ModelPoint) * 5), 0);
    EXPECT_EQ(std::memcmp(model.groups, saved->groups, sizeof(ModelGroup) * 5), 0);
    EXPECT_EQ(model.groups[5].GroupType, GROUP_DELETED);
    EXPECT_EQ(std::memcmp(&model.pool, &saved->pool, sizeof(int) * (1 + saved->pool.count)), 0);
    EXPECT_EQ(std::memcmp(model.colours, saved->colours, sizeof(ModelColour) * 3), 0);
    EXPECT_EQ(std::memcmp(model.rudders, saved->rudders, sizeof model.rudders), 0);
    EXPECT_EQ(model.rounding[0].first, 3);
    EXPECT_EQ(model.smokePoint, 2);
    EXPECT_EQ(model.transparentColour, 2);
    EXPECT_EQ(model.rotors[0].centre, 3);
    EXPECT_EQ(model.rotors[0].secondColour, 1);
    EXPECT_EQ(model.rotors[0].sideTilt, 3.0f);
    EXPECT_EQ(model.rotors[0].radiusAsRead, 0.5f);
    EXPECT_EQ(model.rotors[0].baseAxes[1].y, 1.0f);
    EXPECT_EQ(std::memcmp(model.gears, saved->gears, sizeof model.gears), 0);
    EXPECT_EQ(model.gearPosition, 0.5f);
    EXPECT_EQ(model.retractDuration, 2.0f);
    EXPECT_EQ(model.handLaunch, 1);
    EXPECT_EQ(model.modelType, 1);
    EXPECT_EQ(std::memcmp(model.objects, saved->objects, sizeof(ModelObject)), 0);
    EXPECT_EQ(model.textureCount, 2);
    EXPECT_EQ(model.textures[0].keyG, 20);
    // The TEX files come back from the project with their actual sizes.
    EXPECT_EQ(ReadText("TEX/TEX0.BMP"), MakeBmp(4, 4, 1));
    EXPECT_EQ(model.textures[0].fileSize, static_cast<int>(MakeBmp(4, 4, 1).size()));
    EXPECT_EQ(ReadText("TEX/TEX1.BMP"), MakeBmp(2, 2, 2));
    EXPECT_EQ(services_.textureLoads, 2);
    EXPECT_EQ(app.data.bitmapName, "views.bmp");
    EXPECT_EQ(app.data.ViewFlags, 31);
    EXPECT_EQ(app.data.viewsHead[3], 7);
    EXPECT_EQ(app.data.views, savedData.views);
    EXPECT_EQ(app.data.windows.views[2].placement.right, 300);
    EXPECT_EQ(app.data.windows.views[2].stacking, 1);
    EXPECT_TRUE(app.data.windows.view3D.exists);
    EXPECT_FALSE(app.data.windows.bitmapWindow.exists);
    EXPECT_EQ(app.data.mirrorMove, 1);
    EXPECT_EQ(app.data.sortColumn, 2);
    EXPECT_EQ(app.data.sortDirection, 0);
}

// Offsets of the items in front of the model tables, for a file without defined views.
constexpr std::size_t kCounts = 4 + 44 + 44 + 80 + 48 + 48 + 4 + 31 * 6016 + 4 + 56;

TEST_F(ProjectFileTest, RecordLayoutsByteForByte) {
    auto m = NewModel();
    ProjectData d;
    AddPoint(*m, 1.5f, 2.5f, 3.5f, 96, 0);
    m->points[0].hidden = 1;
    m->points[0].pickIndex = 12;
    AddPoint(*m, 0, 0, 0);
    AddPoint(*m, 0, 1, 0);
    int f = AddFace(*m, {0, 1, 2}, 1, GROUP_THICK_FACE);
    m->groups[f].hidden = 1;
    m->groups[f].g.b.frontTexture = 0;
    m->rounding[0] = {0, 0};
    m->roundingCount = 1;
    m->rudders[0].trailing = 2;
    m->rotors[1].colour = 5;
    m->rotors[1].radiusAsRead = 2.0f;
    m->gears[2].retractFunction = 7;
    m->objectCount = 1;
    m->objects[0].defaultEdge = 1;
    std::strcpy(m->objects[0].fileName, "a");
    m->textureCount = 1;
    m->textures[0].fileSize = 123;
    m->textures[0].texelV = 16;
    std::vector<std::uint8_t> b;
    ASSERT_TRUE(SerializeProject(*m, d, {"XY"}, b, nullptr));
    auto i32 = [&](std::size_t at) { return static_cast<std::int32_t>(platform::LoadU32(b.data() + at)); };
    auto f32 = [&](std::size_t at) { return platform::LoadF32(b.data() + at); };
    EXPECT_EQ(i32(0), 194);
    EXPECT_EQ(i32(4), 44);
    EXPECT_EQ(i32(kCounts - 60), 287);
    EXPECT_EQ(i32(kCounts), 3);
    EXPECT_EQ(i32(kCounts + 4), 1);
    EXPECT_EQ(i32(kCounts + 8), 2);
    std::size_t g = kCounts + 16;
    EXPECT_EQ(i32(g), GROUP_THICK_FACE);
    EXPECT_EQ(platform::LoadU32(b.data() + g + 4), POOL_BASE_ADDRESS); // corners at pool index 0
    EXPECT_EQ(i32(g + 8), 0);                                          // no texture: null
    EXPECT_EQ(b[g + 16], 3);
    EXPECT_FLOAT_EQ(f32(g + 20), 0.002f);
    EXPECT_FLOAT_EQ(f32(g + 32), 0.002f);
    EXPECT_EQ(b[g + 44], 1);
    EXPECT_EQ(b[g + 45], 1);
    std::size_t pool = g + 52;
    EXPECT_EQ(i32(pool), 3);
    EXPECT_EQ(i32(pool + 4), 2); // stored last first
    std::size_t pt = pool + 4 + 12;
    EXPECT_FLOAT_EQ(f32(pt + 4), 2.5f);
    EXPECT_FLOAT_EQ(f32(pt + 40), 2.5f); // local y
    EXPECT_EQ(i32(pt + 48), -1);
    EXPECT_EQ(b[pt + 56], 1);
    EXPECT_EQ(i32(pt + 60), 96);
    EXPECT_EQ(i32(pt + 64), 0);
    EXPECT_EQ(i32(pt + 68), 12);
    std::size_t col = pt + 3 * 72;
    EXPECT_EQ(b[col + 20], 255); // colour 1 red
    EXPECT_FLOAT_EQ(f32(col + 8), 50.0f);
    EXPECT_EQ(i32(col + 12), -1);
    std::size_t rud = col + 2 * 20;
    EXPECT_EQ(i32(rud + 12), 2);
    EXPECT_EQ(i32(rud + 52 + 4), -1);
    std::size_t pairs = rud + 16 * 52;
    EXPECT_EQ(i32(pairs), 1);
    std::size_t smoke = pairs + 4 + 8;
    EXPECT_EQ(i32(smoke), -1);
    EXPECT_EQ(i32(smoke + 8), 4);
    std::size_t rot = smoke + 12;
    EXPECT_EQ(b[rot + 102 + 12], 5);
    EXPECT_FLOAT_EQ(f32(rot + 102 + 98), 2.0f);
    std::size_t gear = rot + 4 * 102;
    EXPECT_FLOAT_EQ(f32(gear + 12), 1.0f);
    EXPECT_EQ(i32(gear + 16 + 2 * 24 + 16), 2001);
    EXPECT_EQ(i32(gear + 16 + 2 * 24 + 20), 7);
    std::size_t obj = gear + 88 + 4;
    EXPECT_EQ(i32(obj), 1);
    EXPECT_EQ(b[obj + 4 + 52], 'a');
    EXPECT_EQ(i32(obj + 4 + 368), 1);
    std::size_t tex = obj + 4 + 372;
    EXPECT_EQ(i32(tex), 1);
    EXPECT_EQ(i32(tex + 4 + 36), 16);
    EXPECT_EQ(i32(tex + 4 + 40), 2); // the actual size of the TEX bytes, not the recorded 123
    EXPECT_NE(i32(tex + 4 + 44), 0); // pool address, never 0
    EXPECT_EQ(b[tex + 4 + 44 + 8], 'X');
    EXPECT_EQ(b.size(), tex + 4 + 44 + 8 + 2 + 8);
}

// The test's writer of older layouts: shortens the view records, drops item 30, pads colours.
std::vector<std::uint8_t> OldLayout(std::vector<std::uint8_t> b, int version, int colourCount) {
    platform::StoreU32(b.data(), static_cast<std::uint32_t>(version));
    if (version < 192) b.resize(b.size() - 8);
    if (version < 194) {
        std::size_t views = 4 + 44 + 44 + 80 + 48 + 48 + 4;
        for (int i = 30; i >= 0; --i)
            b.erase(b.begin() + views + i * 6016 + 6000, b.begin() + views + (i + 1) * 6016);
    }
    (void)colourCount;
    return b;
}

TEST_F(ProjectFileTest, OlderVersions) {
    auto m = NewModel();
    ProjectData d;
    for (int i = 0; i < 3; ++i)
        AddPoint(*m, 0, float(i), 0);
    m->points[1].hidden = 1;
    int f = AddFace(*m, {0, 1, 2});
    m->groups[f].hidden = 1;
    d.sortColumn = 3;
    d.sortDirection = 0;
    d.View(0)[6010] = 0x77;
    std::vector<std::uint8_t> now;
    ASSERT_TRUE(SerializeProject(*m, d, {}, now, nullptr));

    struct Case {
        int version;
        bool groupHidden, pointHidden;
        int sortColumn;
    } cases[] = {{193, true, true, 3}, {191, true, true, 0}, {185, true, false, 0}, {150, false, false, 0}};
    for (const Case& c : cases) {
        auto back = NewModel();
        ProjectData bd;
        bd.View(0)[6010] = 0x55; // the tail of a shorter record keeps what it held
        std::vector<std::string> tex;
        std::string error;
        auto old = OldLayout(now, c.version, 2);
        ASSERT_TRUE(ParseProject(old, *back, bd, tex, &error)) << c.version << " " << error;
        EXPECT_EQ(back->groups[0].hidden, c.groupHidden ? 1 : 0) << c.version;
        EXPECT_EQ(back->points[1].hidden, c.pointHidden ? 1 : 0) << c.version;
        EXPECT_EQ(bd.sortColumn, c.sortColumn) << c.version;
        EXPECT_EQ(bd.sortDirection, c.version < 192 ? 1 : 0) << c.version;
        EXPECT_EQ(platform::LoadU32(bd.View(0) + 5996), c.version < 194 ? 1u : 0u);
        EXPECT_EQ(bd.View(0)[6010], c.version < 194 ? 0x55 : 0x77);
    }
}

TEST_F(ProjectFileTest, Version100AlwaysHolds65Colours) {
    auto m = NewModel();
    ProjectData d;
    m->colourCount = 65;
    m->colours[64].r = 99;
    AddPoint(*m, 0, 0, 0);
    std::vector<std::uint8_t> b;
    ASSERT_TRUE(SerializeProject(*m, d, {}, b, nullptr));
    b = OldLayout(b, 100, 65);
    // Say 10 colours: the reader still consumes 65 records.
    std::size_t counts = 4 + 44 + 44 + 80 + 48 + 48 + 4 + 31 * 6000 + 4 + 56;
    platform::StoreU32(b.data() + counts + 8, 10);
    auto back = NewModel();
    ProjectData bd;
    std::vector<std::string> tex;
    std::string error;
    ASSERT_TRUE(ParseProject(b, *back, bd, tex, &error)) << error;
    EXPECT_EQ(back->colourCount, 10);
    EXPECT_EQ(back->colours[64].r, 99);
    EXPECT_EQ(back->pointCount, 1);
    EXPECT_EQ(back->smokePoint, -1); // the items after the colours line up
}

// Damaged files are refused and change nothing.
TEST_F(ProjectFileTest, HostileProjectsAreRefused) {
    EditorProject app;
    Populate(model, app.data);
    ASSERT_TRUE(app.m_Views.LoadFrom(app.data, nullptr));
    app.data.bitmapName.clear();
    ASSERT_TRUE(app.WriteProject("good.mop"));
    auto good = Bytes("good.mop");
    const std::size_t counts = kCounts + 48; // one defined view
    const std::size_t group0 = counts + 16;
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        std::size_t truncate;
    } cases[] = {
        {"cut within the colours", 0, 0,
         counts + 16 + 5 * 52 + 4 + 4 * good[counts + 16 + 5 * 52] + 5 * 72 + 30},
        {"empty", 0, 0, 2},
        {"future version", 0, 195, 0},
        {"point count beyond the table", counts, 2001, 0},
        {"negative group count", counts + 4, 0xFFFFFFFF, 0},
        {"colour count", counts + 8, 300, 0},
        {"group type", group0, 5, 0},
        {"corner list outside the pool", group0 + 4, POOL_BASE_ADDRESS + 4 * 19990, 0},
        {"misaligned pool pointer", group0 + 4, POOL_BASE_ADDRESS + 2, 0},
        {"corner count", group0 + 16, 16, 0},
        {"view stacking position", kCounts - 60 + 44, 40, 0},
        {"3D view stacking position", 4 + 44 + 44 + 80 + 48 + 44, 35, 0},
    };
    for (const Case& c : cases) {
        auto bad = good;
        if (c.truncate)
            bad.resize(c.truncate);
        else
            platform::StoreU32(bad.data() + c.at, c.value);
        WriteBytes("bad.mop", bad);
        auto before = std::make_unique<ModelRecord>(model);
        services_.ids.clear();
        EXPECT_FALSE(app.ReadProject("bad.mop")) << c.what;
        EXPECT_EQ(std::memcmp(before.get(), &model, sizeof(ModelRecord)), 0) << c.what;
        EXPECT_EQ(services_.ids.size(), 1u) << c.what; // said so
    }
    // A pool index in a corner list naming a point that does not exist.
    auto bad = good;
    platform::StoreU32(bad.data() + counts + 16 + 5 * 52 + 4, 77);
    WriteBytes("bad.mop", bad);
    EXPECT_FALSE(app.ReadProject("bad.mop"));
}

// A file that ends early after the colours is read as far as it goes: the parts it lacks take a
// new model's values, and the user is told which.
TEST_F(ProjectFileTest, ShortProjectsAreReadAsFarAsTheyGo) {
    EditorProject app;
    Populate(model, app.data);
    ASSERT_TRUE(app.m_Views.LoadFrom(app.data, nullptr));
    WriteText("views.bmp", MakeBmp(8, 8));
    WriteText("TEX/TEX0.BMP", MakeBmp(4, 4, 1));
    WriteText("TEX/TEX1.BMP", MakeBmp(2, 2, 2));
    ASSERT_TRUE(app.WriteProject("good.mop"));
    const auto good = Bytes("good.mop");
    const std::size_t tex = ReadText("TEX/TEX0.BMP").size() + ReadText("TEX/TEX1.BMP").size();
    // From the end: list order 8, texture bytes, mirror move 4, pool address 4, texture records
    // 4 + 2 x 44, objects 4 + 372, hand launch 4, gear 88, rotors 4 + 4 x 102, rounding 4 + 8 + 8.
    const std::size_t beforeTexFiles = 8 + tex, beforeRecords = beforeTexFiles + 8 + 92;
    const std::size_t beforeObjects = beforeRecords + 376, beforeRounding = beforeObjects + 4 + 88 + 412;
    struct Case {
        const char* what;
        std::size_t cut; // bytes missing at the end
        ProjectPart first;
    } cases[] = {
        {"list order", 8, ProjectPart::ListOrder},
        {"texture bytes", 8 + 10, ProjectPart::TextureFiles},
        {"mirror move", beforeTexFiles + 2, ProjectPart::MirrorMove},
        {"pool address", beforeTexFiles + 4 + 1, ProjectPart::PoolAddress},
        {"texture records", beforeTexFiles + 8 + 50, ProjectPart::TextureRecords},
        {"objects", beforeRecords + 100, ProjectPart::Objects},
        {"rudders", beforeRounding + 20 + 10, ProjectPart::Rudders},
    };
    auto saved = std::make_unique<ModelRecord>(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        bytes.resize(bytes.size() - c.cut);
        auto back = NewModel();
        ProjectData d;
        std::vector<std::string> texFiles;
        ProjectPart first = ProjectPart::Complete;
        std::string error;
        EXPECT_FALSE(ParseProject(bytes, *back, d, texFiles, &error)) << "refused without a missing part";
        ASSERT_TRUE(ParseProject(bytes, *back, d, texFiles, &error, &first)) << error;
        EXPECT_EQ(first, c.first);
        // The model's elements are all there, their pool blocks found without the stored address too.
        EXPECT_EQ(back->pointCount, 5);
        EXPECT_EQ(std::memcmp(back->points, saved->points, sizeof(ModelPoint) * 5), 0);
        EXPECT_EQ(back->groups[1].g.f.corners.Index(), saved->groups[1].g.f.corners.Index());
        EXPECT_EQ(d.ViewCode(2), VIEW_FRONT);
        const bool texturesGone = c.first <= ProjectPart::TextureFiles;
        EXPECT_EQ(back->textureCount, texturesGone ? 0 : 2);
        EXPECT_EQ(back->groups[0].g.f.texture, texturesGone ? 0 : 1) << "a face keeps a texture that is gone";
        EXPECT_EQ(back->objectCount, c.first <= ProjectPart::Objects ? 0 : 1);
        EXPECT_EQ(back->rotors[0].inUse, c.first <= ProjectPart::RotorsAndGear ? 0 : 1);
        EXPECT_EQ(back->smokePoint, c.first <= ProjectPart::Rounding ? -1 : 2);
        EXPECT_EQ(back->rudders[1].defined, c.first <= ProjectPart::Rudders ? 0 : 1);
        EXPECT_EQ(d.sortColumn, 0);
        EXPECT_EQ(d.sortDirection, 1);
    }

    // Opened, the short file's model is the editor's, unnamed and unsaved: the save at close asks
    // for a name (here cancelled) and never writes the smaller project over the file.
    auto cut = good;
    cut.resize(cut.size() - 8 - 10);
    WriteBytes("proj/short.mop", cut);
    WriteText("proj/views.bmp", MakeBmp(8, 8));
    ClearModel(model);
    EditorProject other;
    services_.ids.clear();
    ASSERT_TRUE(other.OpenChosen("proj\\short.mop"));
    EXPECT_EQ(services_.ids, std::vector<int>{mtext::ProjectIncomplete});
    EXPECT_NE(services_.texts.back().find("Objekttexturen"), std::string::npos) << services_.texts.back();
    EXPECT_EQ(other.projectPath, "");
    EXPECT_EQ(other.modified, 1);
    EXPECT_EQ(other.data.bitmapName, "proj\\views.bmp"); // still found without the project's folder
    EXPECT_EQ(other.GetBitmapPath(), "proj\\views.bmp");
    EXPECT_EQ(model.pointCount, 5);
    EXPECT_EQ(other.SaveModified(), ModelBox::IDCANCEL);
    EXPECT_EQ(Bytes("proj/short.mop"), cut);
}

TEST_F(ProjectFileTest, MissingFileOrBitmapKeepsTheModel) {
    EditorProject app;
    AddPoint(model, 1, 2, 3);
    app.projectPath = "p.mop";
    app.data.bitmapName = "views.bmp";
    ASSERT_TRUE(app.WriteProject("Undo.mop"));
    AddPoint(model, 4, 5, 6);
    EXPECT_FALSE(app.ReloadProject("missing.mop"));
    EXPECT_EQ(model.pointCount, 2);
    EXPECT_FALSE(app.ReloadProject("Undo.mop")); // views.bmp does not exist
    EXPECT_EQ(services_.ids.back(), 61423);
    EXPECT_EQ(model.pointCount, 2);
    EXPECT_EQ(app.projectPath, "p.mop");
    WriteText("views.bmp", MakeBmp(2, 2));
    EXPECT_TRUE(app.ReloadProject("Undo.mop"));
    EXPECT_EQ(model.pointCount, 1);
}

// Opening a project over a model whose 3D scene is built: each scene object is released once, never
// again through the record read over the live one (that crashed the editor on File > Open).
class ReleaseCounter : public RecordingServices {
  public:
    void RmRelease(platform::rm::RmObject* o) override { ++released[o]; }
    std::map<platform::rm::RmObject*, int> released;
};

TEST_F(ProjectFileTest, ReadingOverABuiltSceneReleasesEachObjectOnce) {
    using namespace platform::rm;
    EditorProject app;
    AddPoint(model, 1, 2, 3);
    model.rotors[0].inUse = 1;
    ASSERT_TRUE(app.WriteProject("p.mop"));
    // The counting services release nothing, so the test owns the objects.
    RmFrame root, slotFrame, rotorFrame;
    RmMesh slotMesh, markers, rotorBlades;
    RmMaterial material(1);
    RmObject* objects[7] = {&root, &slotFrame, &slotMesh, &material, &markers, &rotorFrame, &rotorBlades};
    model.meshSet.frames[0] = &root; // the root frame stays
    model.meshSet.frames[3] = &slotFrame;
    model.meshSet.visuals[3] = &slotMesh;
    model.meshSet.materials[1] = &material;
    model.meshSet.pointMarkers = &markers;
    model.rotors[0].frame = &rotorFrame;
    model.rotors[0].currentVisual = &rotorBlades; // one of the rotor's visual sets
    model.rotors[0].visualSets[1] = &rotorBlades;
    ReleaseCounter counter;
    SetServices(&counter);
    ASSERT_TRUE(app.ReadProject("p.mop"));
    ReleaseModel3D(model); // what the 3D refresh after the read does first
    SetServices(&services_);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(counter.released[objects[i]], 1) << "object " << i;
    EXPECT_EQ(counter.released.count(objects[0]), 0u);
    EXPECT_EQ(model.meshSet.frames[0], objects[0]);
    EXPECT_EQ(model.rotors[0].frame, nullptr);
}

// The system's message, then a line naming the file in full with the system's reason.
std::string NotWrittenText(const std::string& file, int err) {
    return "Die Datei konnte nicht zum Schreiben geöffnet werden.\r\nEntfernen Sie zunächst den "
           "Schreibschutz.\r\nDie Datei " +
           (std::filesystem::current_path() / file).string() + " konnte nicht geschrieben werden (" +
           std::strerror(err) + ").";
}

TEST_F(ProjectFileTest, FailedSavesAreNotSuccess) {
    EditorProject app;
    AddPoint(model, 1, 2, 3);
    app.modified = 1;
    EXPECT_FALSE(app.SaveProject("no such folder\\p.mop"));
    EXPECT_EQ(services_.ids, std::vector<int>{61422});
    EXPECT_EQ(services_.texts.back(), NotWrittenText("no such folder/p.mop", ENOENT));
    EXPECT_EQ(app.modified, 1);
    EXPECT_TRUE(app.SaveProject("p.mop"));
    EXPECT_EQ(app.modified, 0);
    // A Yes to "save changes?" whose save fails cancels the close.
    app.modified = 1;
    app.projectPath = "no such folder\\p.mop";
    EXPECT_FALSE(app.CloseProject());
    EXPECT_EQ(model.pointCount, 1);
}

// A project whose textures cannot be put into the working folder still opens; that is told once, the first
// of them named with the system's reason.
TEST_F(ProjectFileTest, TexturesThatCannotBeWrittenAreToldInOneBox) {
    EditorProject app;
    TwoTexturedSlots();
    ASSERT_TRUE(app.WriteProject("Bunt.mop"));
    std::filesystem::remove_all("TEX");
    WriteText("TEX", "a file where the folder should be");
    services_.ids.clear();
    ASSERT_TRUE(app.OpenProject("Bunt.mop"));
    EXPECT_EQ(services_.ids, std::vector<int>{61422});
    EXPECT_EQ(services_.texts.back(), NotWrittenText("TEX/TEX0.BMP", ENOTDIR));
    EXPECT_EQ(model.textureCount, 2);
    EXPECT_EQ(model.pointCount, 3);
}

TEST_F(ProjectFileTest, LongBitmapPathIsStoredRelativeOrRefused) {
    EditorProject app;
    std::string longFolder(90, 'd');
    std::string cwd = platform::ToWindowsSeparators(std::filesystem::current_path().string());
    app.data.bitmapName = cwd + "\\" + longFolder + "\\views.bmp";
    EXPECT_FALSE(app.WriteProject("p.mop")); // relative it is still 100 characters
    EXPECT_EQ(app.data.bitmapName.size(), cwd.size() + 101);
    app.data.bitmapName = cwd + "\\" + std::string(60, 'e') + "\\views.bmp";
    ASSERT_TRUE(app.WriteProject("p.mop"));
    auto b = Bytes("p.mop");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 92)),
              std::string(60, 'e') + "\\views.bmp");
    EXPECT_EQ(b[92 + 79], 0); // the field is zero-filled, not left undefined
    app.projectPath = "x\\p.mop";
    app.data.bitmapName = cwd + "\\" + longFolder + "\\views.bmp";
    ASSERT_TRUE(app.WriteProject("p.mop")); // beside the project only its name counts
    b = Bytes("p.mop");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 92)), "views.bmp");
    // The field holds Windows-1252: an umlaut is one byte there and comes back as it was.
    app.data.bitmapName = "Fl\xc3\xbcgel.bmp";
    ASSERT_TRUE(app.WriteProject("p.mop"));
    b = Bytes("p.mop");
    EXPECT_EQ(b[92 + 2], 0xFC);
    auto back = NewModel();
    ProjectData d;
    std::vector<std::string> tex;
    ASSERT_TRUE(ParseProject(b, *back, d, tex, nullptr));
    EXPECT_EQ(d.bitmapName, "Fl\xc3\xbcgel.bmp");
}

TEST_F(ProjectFileTest, SaveAsBesideTheBitmapOnly) {
    EditorProject app;
    WriteText("pics/views.bmp", MakeBmp(2, 2));
    app.data.bitmapName = "pics\\views.bmp";
    EXPECT_FALSE(app.CheckSaveAsFolder("other\\p.mop"));
    EXPECT_EQ(services_.ids.back(), 61420);
    ASSERT_TRUE(app.CheckSaveAsFolder("PICS\\p.mop"));
    ASSERT_TRUE(app.SaveAs("pics\\p.mop"));
    EXPECT_EQ(app.data.bitmapName, "views.bmp");
    EXPECT_EQ(app.GetBitmapPath(), "pics\\views.bmp");
    EXPECT_EQ(app.GetProjectDir(), "pics\\");
    EditorProject other;
    ASSERT_TRUE(other.OpenChosen("pics\\p.mop"));
    EXPECT_EQ(other.data.bitmapName, "views.bmp");
    EXPECT_EQ(other.undo.current, 0);
    EXPECT_FALSE(other.OpenChosen("pics\\missing.mop"));
    EXPECT_EQ(other.projectPath, "pics\\p.mop");
}

TEST(FitWindowPlacement, ShrinksMovesAndSurvivesZeroHeight) {
    WindowPlacement p;
    p.left = 900;
    p.top = 10;
    p.right = 1500;
    p.bottom = 310; // 600 x 300
    FitWindowPlacement(p, 500, 800);
    EXPECT_EQ(p.right - p.left, 475);
    EXPECT_EQ(p.bottom - p.top, 237);
    EXPECT_EQ(p.left, 45); // moved left by 0.95 x 900
    WindowPlacement flat;
    flat.left = 10;
    flat.right = 2000;
    flat.top = flat.bottom = 50;
    FitWindowPlacement(flat, 1000, 800);
    EXPECT_EQ(flat.right, 2000); // no aspect: left alone, no division by zero
}

} // namespace
