// What the editor writes, every reader of the format reads back whole: the largest project and model file the
// writers produce from the largest model the editor can hold, and files with one value that cannot be used,
// which are read with that value left out.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "ModelOpsSupport.h"
#include "SimReadBack.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/TextureRoom.h"
#include "modeldata/ViewRecord.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"

namespace {

namespace fs = std::filesystem;

// A name of `length` characters ending in `end`.
std::string NameOf(std::size_t length, const std::string& end, char fill = 'n') {
    return std::string(length - end.size(), fill) + end;
}

// The largest model the editor holds: every table at its room, every name at its longest, object textures
// in every slot a model file leaves them of tw x th pixels (at 512 x 548 they come to what a model may
// hold), faces textured from them and from a multi-view drawing of `drawingSide` pixels square. Within what
// the simulator builds, so that the export writes it.
void BuildLargestModel(EditorProject& app, int drawingSide, int colours, int tw, int th) {
    ModelRecord& m = app.Model();
    ClearModel(m);
    m.modelType = 1;
    m.handLaunch = 1;
    m.colourCount = colours;
    for (int c = 2; c < colours; ++c)
        m.colours[c] = {
            static_cast<std::uint8_t>(c), 7, static_cast<std::uint8_t>(255 - c), 0, 0.5f, 30.0f, -1, 1};
    for (int i = 0; i < MAX_MODEL_P; ++i)
        AddPoint(m, 0.001f * static_cast<float>(i % 97), 0.002f * static_cast<float>(i / 97),
                 0.003f * (i % 13));
    // Control surfaces of every kind a point code names, on points 0 to 35.
    for (int kind = 1; kind <= 12; ++kind) {
        const int h = 3 * (kind - 1);
        m.points[h].SpecialFunction = m.points[h + 1].SpecialFunction = m.points[h + 2].SpecialFunction =
            kind * 256;
        m.points[h].reference = m.points[h + 1].reference = m.points[h + 2].reference = 40;
        m.rudders[kind - 1] = {1, h, h + 1, h + 2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    }
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        ModelRotor& ro = m.rotors[r];
        ro.inUse = 1;
        ro.type = 3;
        ro.centre = 50 + r;
        ro.radius = ro.radiusAsRead = 0.2f;
        ro.colour = 2;
        ro.axes[0] = ro.baseAxes[0] = {1, 0, 0};
        ro.axes[1] = ro.baseAxes[1] = {0, 1, 0};
        ro.axes[2] = ro.baseAxes[2] = {0, 0, 1};
    }
    for (int g = 0; g < MODEL_GEARS; ++g)
        m.gears[g] = {0.1f, 0.2f, 0.3f, 0.4f, 60 + g, 99};
    m.smokePoint = 70;
    m.transparentColour = 5;
    // As many object textures as a model file holds beside the drawing's region.
    const int textures = MODEL_MAX_TEXTURES - 1;
    m.textureCount = textures;
    const std::uint64_t each = 54 + static_cast<std::uint64_t>(tw) * 3 * th;
    EXPECT_LE(each * textures, ProjectFileLimits::kMaxTextureBytes);
    fs::create_directory("TEX");
    std::string bmp = MakeBmp(tw, th);
    for (int k = 0; k < textures; ++k) {
        m.textures[k] = {1, k % 2, 1, 2, 3, tw, th, tw, 1024, static_cast<std::int32_t>(each), nullptr};
        bmp[54] = static_cast<char>(k); // no two alike: the export writes each
        std::FILE* f = std::fopen(("TEX/TEX" + std::to_string(k) + ".BMP").c_str(), "wb");
        std::fwrite(bmp.data(), 1, bmp.size(), f);
        std::fclose(f);
    }
    // Faces of three corners, each textured, and a wheel: the pool all but full.
    const int faces = MAX_MODEL_G - 1;
    for (int f = 0; f < faces; ++f) {
        const int a = (7 * f) % MAX_MODEL_P, b = (7 * f + 1) % MAX_MODEL_P, c = (7 * f + 2) % MAX_MODEL_P;
        const int g = AddFace(m, {a, b, c}, f % colours);
        if (f % 5 == 0) {
            const int side = drawingSide - 1;
            SetFaceTexture(m, g, TEXSRC_MAIN, {0, 50 * side, 50 * side}, {0, 0, 50 * side});
        } else {
            SetFaceTexture(m, g, 1 + f % textures, {0, 50 * (tw - 1), 50 * (tw - 1)}, {0, 0, 50 * (th - 1)});
        }
    }
    TrackTexelBounds(m, 0, 0);
    TrackTexelBounds(m, 50 * (drawingSide - 1), 50 * (drawingSide - 1));
    AddWheel(m, 80);
    EXPECT_GT(m.pool.count, MODEL_POOL_SIZE - 200);
    // Rounding pairs as many as the face commands leave (one more than a reader adds).
    for (int a = 0; m.roundingCount <= MODEL_MAX_EDGES; ++a)
        for (int d = 1; d <= 7 && m.roundingCount <= MODEL_MAX_EDGES; ++d)
            m.rounding[m.roundingCount++] = {a + d, a};
    // Objects with the longest names, over the points.
    m.objectCount = MODEL_MAX_OBJECTS;
    for (int o = 0; o < MODEL_MAX_OBJECTS; ++o) {
        ModelObject& ob = m.objects[o];
        ob.reference = 100 + o;
        ob.scale = {1, 1, 1};
        ob.firstPoint = 10 * o;
        ob.pointCount = 10;
        ob.defaultEdge = 1;
        const std::string name = NameOf(sizeof ob.fileName - 1, std::to_string(o) + ".mod");
        std::memcpy(ob.fileName, name.c_str(), name.size() + 1);
    }
    // The drawing with the longest name the project keeps, and every view slot on it, named at its longest.
    const std::string drawing = NameOf(BITMAP_NAME_FIELD - 1, ".bmp", 'd');
    {
        // A plain grey picture, made whole rather than pixel by pixel.
        std::string bmp = MakeBmp(drawingSide, 1).substr(0, 54);
        const std::uint32_t stride = (static_cast<std::uint32_t>(drawingSide) * 3 + 3) & ~3u;
        bmp += std::string(static_cast<std::size_t>(stride) * drawingSide, '\x60');
        platform::StoreU32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 2,
                           static_cast<std::uint32_t>(bmp.size()));
        platform::StoreU32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 22,
                           static_cast<std::uint32_t>(drawingSide));
        platform::StoreU32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 34, stride * drawingSide);
        std::FILE* f = std::fopen(drawing.c_str(), "wb");
        std::fwrite(bmp.data(), 1, bmp.size(), f);
        std::fclose(f);
    }
    app.data.bitmapName = drawing;
    std::snprintf(m.bitmapName, sizeof m.bitmapName, "%s", drawing.c_str());
    const int codes[] = {VIEW_BACK, VIEW_BOTTOM, VIEW_RIGHT, VIEW_FRONT, VIEW_TOP, VIEW_LEFT};
    for (int v = 0; v < VIEW_SLOT_COUNT; ++v) {
        ViewRecord* view = app.m_Views.AddView(v < 6 ? codes[v] : VIEW_FURTHER_SIDE);
        ASSERT_NE(view, nullptr);
        view->rect = {v, v, drawingSide - v, drawingSide - 1};
        view->SetName(NameOf(VIEW_NAME_FIELD - 1, std::to_string(v), 'v'));
    }
}

class FormatLimitsTest : public ModelOpsTest {
  protected:
    void SetUp() override {
        ModelOpsTest::SetUp();
        sim_ = std::make_unique<SimReadBack>(dir_);
    }
    void TearDown() override {
        sim_.reset();
        ModelOpsTest::TearDown();
    }
    std::unique_ptr<SimReadBack> sim_;
};

// The project file: the largest the writer can make is within the file's ceiling and reads back whole; a
// project with a value that cannot be used keeps the rest.
TEST_F(FormatLimitsTest, TheProjectWriterWritesWhatItsReaderReads) {
    struct Row {
        const char* what;
        std::function<void()> make;                 // the model and files before the save
        std::function<void()> change;               // what happens between save and open
        std::function<void(EditorProject&)> expect; // after the open
    };
    const Row rows[] = {
        {"the largest project",
         [&] {
             // Object textures just under what a model may hold.
             const int th = static_cast<int>(
                 (ProjectFileLimits::kMaxTextureBytes / (MODEL_MAX_TEXTURES - 1) - 54) / (512 * 3));
             BuildLargestModel(app_, 64, MODEL_MAX_COLOURS, 512, th);
             EXPECT_GT(ModelTextureBytes(app_.Model()) + 4096 * MODEL_MAX_TEXTURES,
                       ProjectFileLimits::kMaxTextureBytes);
         },
         [] {},
         [&](EditorProject& read) {
             const std::uint64_t size = fs::file_size("p.mop");
             EXPECT_LE(size, ProjectFileLimits::kMaxFileBytes);
             EXPECT_LE(size - ModelTextureBytes(read.Model()), ProjectFileLimits::kMaxRecordBytes);
             EXPECT_EQ(ModelTextureBytes(read.Model()), ModelTextureBytes(app_.Model()));
             const ModelRecord& a = app_.Model();
             const ModelRecord& b = read.Model();
             EXPECT_EQ(b.pointCount, a.pointCount);
             EXPECT_EQ(b.groupCount, a.groupCount);
             EXPECT_EQ(b.pool.count, a.pool.count);
             EXPECT_EQ(b.colourCount, a.colourCount);
             EXPECT_EQ(b.roundingCount, MODEL_MAX_EDGES + 1);
             EXPECT_EQ(b.objectCount, MODEL_MAX_OBJECTS);
             EXPECT_STREQ(b.objects[199].fileName, a.objects[199].fileName);
             EXPECT_EQ(b.textureCount, a.textureCount);
             EXPECT_EQ(std::memcmp(b.groups, a.groups, sizeof(ModelGroup) * a.groupCount), 0);
             EXPECT_EQ(std::memcmp(b.pool.data, a.pool.data, sizeof(int) * a.pool.count), 0);
             EXPECT_EQ(read.m_Views.CountDefined(), VIEW_SLOT_COUNT);
             EXPECT_EQ(read.m_Views[30].name, app_.m_Views[30].name);
             EXPECT_EQ(read.data.bitmapName, app_.data.bitmapName);
             EXPECT_EQ(services_.ids, std::vector<int>{}) << "something was refused or left out";
         }},
        {"a view outside the drawing, cut since",
         [&] {
             ClearModel(app_.Model());
             AddPoint(app_.Model(), 0, 0, 0);
             WriteText("views.bmp", MakeBmp(600, 400));
             app_.data.bitmapName = "views.bmp";
             app_.m_Views.AddView(VIEW_TOP)->rect = {0, 0, 300, 200};
             ViewRecord* side = app_.m_Views.AddView(VIEW_LEFT);
             side->rect = {350, 0, 600, 400};
             side->SetName("Seite aussen");
         },
         [&] { WriteText("views.bmp", MakeBmp(320, 400)); }, // cropped to its left part
         [&](EditorProject& read) {
             EXPECT_EQ(read.m_Views.CountDefined(), 1);
             ASSERT_FALSE(services_.ids.empty());
             EXPECT_EQ(services_.ids.back(), mtext::ViewsLeftOut);
             EXPECT_NE(services_.texts.back().find("\r\n - Seite aussen"), std::string::npos)
                 << services_.texts.back();
             EXPECT_EQ(read.Model().pointCount, 1);
         }},
        {"a texture that is no picture",
         [&] {
             ClearModel(app_.Model());
             ModelRecord& m = app_.Model();
             for (int i = 0; i < 3; ++i)
                 AddPoint(m, float(i), 1, 0);
             SetFaceTexture(m, AddFace(m, {0, 1, 2}), 2, {0, 50, 100}, {0, 50, 100});
             m.textureCount = 2;
             m.textures[0] = {1, 0, 0, 0, 0, 4, 4, 4, 4, 0, nullptr};
             m.textures[1] = {1, 0, 0, 0, 0, 4, 4, 4, 4, 0, nullptr};
             WriteText("TEX/TEX0.BMP", "no picture");
             WriteText("TEX/TEX1.BMP", MakeBmp(4, 4));
         },
         [] {},
         [&](EditorProject& read) {
             ASSERT_EQ(read.Model().textureCount, 2);
             EXPECT_EQ(read.Model().groupCount, 1);
             ASSERT_EQ(services_.ids, std::vector<int>{mtext::ProjectTextureUnreadable});
             EXPECT_EQ(services_.texts.back(),
                       "Im Konstruktionsprojekt p.mop können diese Texturen nicht gelesen werden:\r\n"
                       " - TEX\\TEX0.BMP (sie enthält kein Bild, das gelesen werden kann)\r\n"
                       "Ihre Flächen werden ohne sie gezeigt; das Projekt behält sie.");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        app_.m_Views.Clear();
        app_.data = ProjectData{};
        row.make();
        ASSERT_TRUE(app_.WriteProject("p.mop"));
        row.change();
        services_.ids.clear();
        services_.texts.clear();
        auto record = NewModel();
        EditorProject read(*record);
        // The drawing as the editor opens it before it takes the views: its size from its header.
        read.m_Views.hooks.drawing = [&read](int& width, int& height) {
            std::string head;
            std::uint64_t size = 0;
            if (!platform::ReadFilePrefix(read.GetBitmapPath(), 26, head, size) || head.size() < 26)
                return false;
            width =
                static_cast<int>(platform::LoadU32(reinterpret_cast<const std::uint8_t*>(head.data()) + 18));
            height =
                static_cast<int>(platform::LoadU32(reinterpret_cast<const std::uint8_t*>(head.data()) + 22));
            return true;
        };
        ASSERT_TRUE(read.OpenProject("p.mop"));
        row.expect(read);
    }
}

// The model file: the largest the export writes is within the file's ceiling and both programs read it whole,
// the editor into an empty model; a file with a texture that cannot be used as it is keeps the rest.
TEST_F(FormatLimitsTest, TheModelFileWriterWritesWhatEveryReaderReads) {
    struct Row {
        const char* what;
        std::function<std::string()> file;              // the model file's path
        std::function<void(const ModelRecord&)> editor; // what the editor read
        std::function<void(const SimModel&)> simulator; // what the simulator read
    };
    const std::string bmp = MakeBmp(6000, 30, 9);
    const std::string triangle =
        "FLUGZEUG\nMAXCOLOR 255\nRGBAM 0, 10, 20, 30, 1.00, 50\nP 0,0,0, 0\nP 1,0,0, 0\n"
        "P 0,1,0, 0\nF 3, 0,1,2, 0,-1\nTEX 0,0, 0\nTEX 5999,0, 0\nTEX 5999,29, 0\n"
        "F 3, 2,1,0, 0,-1\nTEX 0,0, 1\nTEX 1,0, 1\nTEX 1,1, 1\n";
    const Row rows[] = {
        {"the largest model file",
         [&] {
             // Textures a little more than a model file holds, and more than the model holds as they are
             // counted imported again (padded to powers of two): written smaller, to the largest the model
             // holds, within the file's ceiling.
             BuildLargestModel(app_, 4096, MODEL_MAX_COLOURS, 256, 284);
             EXPECT_TRUE(app_.ExportMod("FLUGZEUG\\GROSS.MOD"));
             EXPECT_EQ(services_.ids, std::vector<int>{mtext::ExportTexturesShrunk});
             EXPECT_LE(fs::file_size("FLUGZEUG/GROSS.MOD"), ModFileLimits::kMaxFileBytes);
             return std::string("FLUGZEUG\\GROSS.MOD");
         },
         [&](const ModelRecord& m) {
             EXPECT_EQ(m.pointCount, MAX_MODEL_P);
             EXPECT_EQ(m.colourCount, MODEL_MAX_COLOURS);
             EXPECT_EQ(m.groupCount, MAX_MODEL_G);
             EXPECT_EQ(m.textureCount, MODEL_MAX_TEXTURES); // the drawing's region and the object textures
             EXPECT_EQ(m.roundingCount, MODEL_MAX_EDGES + 1);
             EXPECT_LE(ModelTextureBytes(m), ProjectFileLimits::kMaxTextureBytes);
             EXPECT_TRUE(services_.ids.empty()) << "the editor kept a texture smaller than written";
         },
         [&](const SimModel& m) {
             EXPECT_EQ(m.groupCount, MAX_MODEL_G);
             EXPECT_EQ(m.textureCount, MODEL_MAX_TEXTURES);
             // As large as the bound lets them: every texture counted as imported keeps within it, and the
             // next power of two up for the drawing's region or for the object textures would pass it.
             EXPECT_TRUE(m.texturesReduced.empty());
             std::uint64_t held = 0, objects = 0;
             for (int k = 0; k < m.textureCount; ++k) {
                 held += static_cast<std::uint64_t>(m.textures[k].byteSize);
                 if (k > 0) objects += static_cast<std::uint64_t>(m.textures[k].byteSize);
             }
             EXPECT_LE(held, texroom::kMaxBytes);
             EXPECT_GT(held + static_cast<std::uint64_t>(m.textures[0].byteSize), texroom::kMaxBytes);
             EXPECT_GT(held + objects, texroom::kMaxBytes);
             EXPECT_EQ(m.roundingCount, MODEL_MAX_EDGES + 1);
         }},
        {"a texture wider than the editor draws, from an earlier export",
         [&] {
             WriteText("FLUGZEUG/BREIT.MOD", triangle + "TEXDATA " + std::to_string(bmp.size()) +
                                                 ", 6000, 30, 0\n" + bmp + ";\nTEXDATA " +
                                                 std::to_string(MakeBmp(2, 2).size()) + ", 2, 2, 0\n" +
                                                 MakeBmp(2, 2) + ";\n");
             return std::string("FLUGZEUG\\BREIT.MOD");
         },
         [&](const ModelRecord& m) {
             ASSERT_EQ(m.textureCount, 2);
             EXPECT_EQ(m.textures[0].width, 4096);
             EXPECT_EQ(m.textures[0].height, 20);
             // The far corner keeps its place in the picture: the last pixel.
             const int* u = m.pool.data + m.groups[0].g.f.tu.Index();
             EXPECT_EQ(u[0], 50 * 4095); // stored last corner first
             // Kept smaller than it is, and told so once, naming its line.
             ASSERT_EQ(services_.ids, std::vector<int>{mtext::TexturesBroughtDown});
             EXPECT_NE(services_.texts.back().find("Zeile 15: 6000 x 30 auf 4096 x 20 Pixel"), std::string::npos)
                 << services_.texts.back();
         },
         [&](const SimModel& m) { EXPECT_EQ(m.textureCount, 2); }},
        {"an embedded texture that is no picture",
         [&] {
             const std::string junk(100, 'x');
             WriteText("FLUGZEUG/KAPUTT.MOD", triangle + "TEXDATA 100, 5, 5, 0\n" + junk + ";\nTEXDATA " +
                                                  std::to_string(MakeBmp(2, 2).size()) + ", 2, 2, 0\n" +
                                                  MakeBmp(2, 2) + ";\n");
             return std::string("FLUGZEUG\\KAPUTT.MOD");
         },
         [&](const ModelRecord& m) {
             ASSERT_EQ(m.textureCount, 1);
             EXPECT_EQ(m.groups[0].g.f.texture, 0) << "the face keeps its colour";
             EXPECT_FALSE(m.groups[0].g.f.tu.IsSet());
             EXPECT_EQ(m.groups[1].g.f.texture, 1) << "the texture after it moved down";
             EXPECT_EQ(m.textures[0].width, 2);
             EXPECT_EQ(m.pool.count, 3 + 3 + 6) << "the left-out texture's coordinates are gone";
             ASSERT_EQ(services_.ids, std::vector<int>{mtext::EmbeddedTextureLeftOut});
             EXPECT_NE(services_.texts.back().find("(Zeile 15)"), std::string::npos)
                 << services_.texts.back();
         },
         [&](const SimModel& m) { EXPECT_EQ(m.textureCount, 2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        app_.m_Views.Clear();
        app_.data = ProjectData{};
        services_.ids.clear();
        services_.texts.clear();
        fs::create_directories("FLUGZEUG");
        const std::string path = row.file();
        services_.ids.clear();
        services_.texts.clear();
        // As the editor opens a model file as a new model: its colours in place of the new model's two.
        auto record = NewModel();
        ModReadOptions asModel;
        asModel.defaultColoursSpare = true;
        ASSERT_EQ(ReadModFile(*record, path, asModel), 0);
        row.editor(*record);
        ASSERT_EQ(sim_->Read(path), 0);
        row.simulator(*CurrentModel);
    }
}

} // namespace
