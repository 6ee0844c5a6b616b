// The simulator's model: reader, mesh build, rotor discs, contact data and the model's lifecycle.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelContact.h"
#include "engine/ModelFiles.h"
#include "engine/ModelGeometry.h"
#include "engine/ModelMesh.h"
#include "engine/ModelParams.h"
#include "engine/RotorDiscs.h"
#include "platform/base/Paths.h"
#include "platform/gfx/NullDevice.h"
#include "platform/image/Image.h"
#include "platform/image/tests/OneBitBmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using testing_support::WriteOneBitBmp;

// A fresh working folder with a null device and both model records.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("engine_model_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "HELI");
        fs::create_directories(dir_ / "FLUGZEUG");
        fs::current_path(dir_);
        device_ = CreateNullDevice(320, 240);
        Renderer.SetDevice(device_);
        device_->GetDeviceCaps(&Renderer.caps);
        params_.params = ModelBuildParams{};
        SetModelParamSource(&params_);
        CreateModelRecords();
    }
    void TearDown() override {
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        device_->Release();
        fs::current_path(old_);
        fs::remove_all(dir_);
        EXPECT_EQ(CDXMesh::LiveMeshes(), 0);
        EXPECT_EQ(CDXMesh::LiveGroups(), 0);
        EXPECT_EQ(CDXFrame::LiveFrames(), 0);
    }
    static void Write(const std::string& name, const std::string& text) {
        std::ofstream f(name, std::ios::binary);
        f << text;
    }
    int Read(const std::string& text, const std::string& name = "FLUGZEUG\\T.MOD") {
        Write(ResolvePath(name).string(), text);
        return ReadModelText(*CurrentModel, name);
    }
    int VertexCountOfSlot(int slot) const {
        const CDXMesh* m = CurrentModel->meshes[slot];
        int n = 0;
        for (int g = 0; m && g < m->GroupCount(); ++g) n += m->Group(g)->vertexCount;
        return n;
    }

    fs::path old_, dir_;
    DeviceBase* device_ = nullptr;
    DefaultModelParamSource params_;
};

const char* kCubePoints = "P -1,-1,-1,0\nP 1,-1,-1,0\nP 1,1,-1,0\nP -1,1,-1,0\n"
                          "P -1,-1,1,0\nP 1,-1,1,0\nP 1,1,1,0\nP -1,1,1,0\n";
const char* kCubeFaces = "F 4,0,3,2,1,1,-1\nF 4,4,5,6,7,1,-1\nF 4,0,1,5,4,1,-1\n"
                         "F 4,2,3,7,6,1,-1\nF 4,1,2,6,5,1,-1\nF 4,0,4,7,3,1,-1\n";

std::string Cube(const std::string& extra) {
    return std::string("FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n") + extra + kCubePoints + kCubeFaces;
}

} // namespace

TEST_F(ModelTest, CubeEdgesFollowDefaultRoundingAndPairs) {
    ASSERT_EQ(Read(Cube("EDEF 0\n")), 0);
    EXPECT_EQ(CurrentModel->pointCount, 8); // no rotor: no rim points
    EXPECT_EQ(VertexCountOfSlot(0), 24); // every edge sharp: 4 corners a face
    EXPECT_EQ(CurrentModel->meshes[0]->GroupCount(), 1); // one colour, one frame, no texture: one group
    ASSERT_EQ(Read(Cube("EDEF 1\n")), 0);
    EXPECT_EQ(VertexCountOfSlot(0), 8); // 90 degrees is within the default crease: all smooth
    // One rounded pair between the first two side faces (groups 2 and 4 share points 1 and 5).
    ASSERT_EQ(Read(Cube("EDEF 0\nE 4,2,1\n")), 0);
    EXPECT_EQ(VertexCountOfSlot(0), 22);
    // A crease below 90 degrees keeps the cube sharp even with EDEF 1.
    ASSERT_EQ(Read(Cube("EDEF 1\nCREASE 60\n")), 0);
    EXPECT_EQ(VertexCountOfSlot(0), 24);
}

TEST_F(ModelTest, FaceShapesAndProceduralGroups) {
    std::string text = Cube("EDEF 0\nRGBAM 2,0,63,0,1,-1\n") +
                       "F 4,0,1,2,3,1,2,0.5\n"       // two-colour face
                       "B 3,0,1,2,0.2,1\n"           // thick face
                       "STEPS 6\nL 0,6,0.1,1,1,1\n"  // cylinder with both lids
                       "L 1,7,0.1,1,-1,-1\n"         // open cylinder
                       "Y 4,0,1,2,6,0.05,1,-1,-1\n"; // tube through a bent point list
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    ASSERT_EQ(m.groupCount, 11);
    // Group infos in build order: face batches (the two-colour face has its own colour batch only when
    // its colour differs; here it shares colour 1), inner polygon, thick face, cylinders, tube.
    int innerInfo = -1, thickInfo = -1;
    for (int i = 0; i < m.nxt_group_info_indx; ++i) {
        if (m.groupInfos[i].vertexCount == 4 && innerInfo < 0 && i > 0) innerInfo = i;
        if (m.groupInfos[i].vertexCount == 9) thickInfo = i;
    }
    ASSERT_GE(innerInfo, 0);
    // The inner polygon is half the size about the face's centre.
    const MeshVertex& iv = m.vertexPool[m.groupInfos[innerInfo].firstVertex];
    EXPECT_NEAR(std::fabs(iv.x) + std::fabs(iv.y), 1.0f, 1e-5);
    EXPECT_GE(thickInfo, 0); // 3 vertices a corner
    // Cylinder sides have 2 x STEPS vertices, lids STEPS each: 12 + 6 + 6 and 12.
    int sides = 0, lids = 0;
    for (int i = 0; i < m.nxt_group_info_indx; ++i) {
        if (m.groupInfos[i].vertexCount == 12) ++sides;
        if (m.groupInfos[i].vertexCount == 6) ++lids;
    }
    EXPECT_EQ(lids, 2);
    EXPECT_GE(sides, 2 + 3); // two cylinders and three tube segments
}

TEST_F(ModelTest, TubeRingsStayAligned) {
    std::string text = std::string("FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nSTEPS 8\n") +
                       "P 0,1,0,0\nP 1,1,0,0\nP 1.5,1.8,0,0\nP 1.5,2.5,0.7,0\n" // clear of the ground: no skid
                       + "Y 4,0,1,2,3,0.1,1,-1,-1\n";
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    const int* list = &m.pool[m.groups[0].list];
    ASSERT_EQ(m.nxt_group_info_indx, 3);
    for (int gi = 0; gi < 3; ++gi) {
        const GroupInfo& info = m.groupInfos[gi];
        const SimPoint &pa = m.points[list[gi]], &pb = m.points[list[gi + 1]];
        auto offset = [&](int v, const SimPoint& p) {
            const MeshVertex& mv = m.vertexPool[info.firstVertex + v];
            float x = -mv.x - p.x, y = mv.y - p.y, z = mv.z - p.z, l = std::sqrt(x * x + y * y + z * z);
            return std::array<float, 3>{x / l, y / l, z / l};
        };
        // Every vertex lies on the segment's cylinder (bent rings are ellipses, not pinched circles).
        for (int v = 0; v < 16; ++v) {
            const MeshVertex& mv = m.vertexPool[info.firstVertex + v];
            Vector3 p{-mv.x - pa.x, mv.y - pa.y, mv.z - pa.z}, d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
            float dd = VecDot(&d, &d), t = VecDot(&p, &d) / dd;
            Vector3 off{p.x - t * d.x, p.y - t * d.y, p.z - t * d.z};
            EXPECT_NEAR(std::sqrt(VecDot(&off, &off)), 0.1f, 2e-3f) << "segment " << gi << " vertex " << v;
        }
        // Each ring-B vertex lies nearest to its own ring-A partner (a tilted ring may shift that by one
        // step at a sharp bend): the quads are not twisted.
        for (int i = 0; i < 8; ++i) {
            auto b = offset(2 * i + 1, pb);
            int best = -1;
            float bestDot = -2;
            for (int j = 0; j < 8; ++j) {
                auto a = offset(2 * j, pa);
                float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
                if (d > bestDot) bestDot = d, best = j;
            }
            int shift = std::min((best - i + 8) % 8, (i - best + 8) % 8);
            EXPECT_LE(shift, 1) << "segment " << gi << " step " << i;
        }
    }
}

// Every triangle of a mesh group is seen from outside: its visible side (-n in model coordinates, n
// from the corners' order) points away from `inside(centroid)`.
void ExpectFacingOutward(const SimModel& m, const CDXMeshGroup& g, int slot,
                         const std::function<Vector3(const Vector3&)>& inside, const char* what) {
    Vector3 fp{0, 0, 0};
    if (slot > 0) m.frames[slot]->GetPosition(m.frames[0], &fp);
    auto modelPos = [&](unsigned v) {
        Vector3 p = g.Position(v);
        return Vector3{-(p.x + fp.x), p.y + fp.y, p.z + fp.z}; // frames here keep the parent's axes
    };
    int wrong = 0;
    for (unsigned t = 0; t < g.triangleCount; ++t) {
        Vector3 a = modelPos(g.indexData[3 * t]), b = modelPos(g.indexData[3 * t + 1]), c = modelPos(g.indexData[3 * t + 2]);
        Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - b.x, c.y - b.y, c.z - b.z}, n;
        VecCross(&n, &e1, &e2);
        Vector3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        Vector3 in = inside(centroid);
        Vector3 out{centroid.x - in.x, centroid.y - in.y, centroid.z - in.z};
        if (-(n.x * out.x + n.y * out.y + n.z * out.z) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST_F(ModelTest, ProceduralShapesFaceOutward) {
    std::string text = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nRGBAM 2,0,63,0,1,-1\nRGBAM 3,0,0,63,1,-1\n"
                       "P 0,1,0,0\nP 0,1,2,0\nSTEPS 8\nL 0,1,0.5,1,2,3\nP 3,1,1,0\nREIFEN 2,0.4,0.3,0.2,1,2,32,0\n";
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    const CDXMesh* body = m.meshes[0];
    ASSERT_EQ(body->GroupCount(), 3); // side and two lids in three colours
    auto axisPoint = [](const Vector3& c) {
        if (c.z < 0.001f || c.z > 1.999f) return Vector3{c.x, c.y, 1.0f}; // a lid: inside is the middle
        return Vector3{0, 1, c.z}; // (above the ground: no skid offset)
    };
    for (int g = 0; g < 3; ++g) ExpectFacingOutward(m, *body->Group(g), 0, axisPoint, "cylinder");
    // The tyre: inside is its core circle (radius between rim and tread, at W/2 beside the centre).
    const CDXMesh* wheel = m.meshes[1];
    ASSERT_NE(wheel, nullptr);
    const SimPoint& c = m.points[2];
    auto core = [&](const Vector3& p) {
        float dy = p.y - c.y, dz = p.z - c.z, l = std::sqrt(dy * dy + dz * dz), mid = (0.2f + 0.4f) / 2;
        return Vector3{c.x + 0.15f, c.y + mid * dy / l, c.z + mid * dz / l};
    };
    ExpectFacingOutward(m, *wheel->Group(0), 1, core, "tyre");
}

TEST_F(ModelTest, WheelsTakeAFrameEach) {
    std::string text = std::string("FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nRGBAM 2,0,0,0,1,-1\n") + kCubePoints +
                       "F 4,0,1,2,3,1,-1\nP 2,-1,0,0\nP -2,-1,0,0\n" + "REIFEN 8,0.3,0.1,0.15,2,1,32,0\n" +
                       "REIFEN 9,0.3,0.1,0.15,2,1,32,0\n";
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    EXPECT_EQ(m.nextFreeFrame, 3);
    EXPECT_EQ(m.wheelLinks[8].frameSlot, 1);
    EXPECT_EQ(m.wheelLinks[9].frameSlot, 2);
    EXPECT_EQ(VertexCountOfSlot(1), 72 + 24);
    EXPECT_EQ(m.points[8].special, 32);
    EXPECT_NEAR(m.mainGearContactY, -1.3f, 1e-5);
    EXPECT_NEAR(m.lowestY, -1.3f, 1e-5);
}

TEST_F(ModelTest, FailingLinesAreReportedByNumber) {
    struct Case {
        const char* what;
        std::string text;
        int line;
    } cases[] = {
        {"x followed by a semicolon", "FLUGZEUG\nP 1;2,3,0\n", 2},
        {"comment after the special function", "FLUGZEUG\nP 1,2,3,0 ; note\n", 2}, // no groups: last line
        {"second colour followed by a semicolon", "FLUGZEUG\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\nF 3,0,1,2,1,2;\n", 5},
        {"ratio 1.5", "FLUGZEUG\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\nF 3,0,1,2,1,2,1.5\n", 5},
        {"STEPS 2", "FLUGZEUG\nSTEPS 2\n", 2},
        {"MAXCOLOR below 63", "FLUGZEUG\nMAXCOLOR 10\n", 2},
        {"colour above the scale", "FLUGZEUG\nRGBAM 1,64,0,0,1,-1\n", 2},
        {"face naming a missing point", "FLUGZEUG\nP 0,0,0,0\nF 3,0,1,2,1,-1\n", 3},
        {"fourth rotor", "FLUGZEUG\nP 0,0,0,0\nROTOR 0,1,1,0,0,0,1,0,1\nROTOR 0,1,1,0,0,0,1,0,1\n"
                         "ROTOR 0,1,1,0,0,0,1,0,1\nROTOR 0,1,1,0,0,0,1,0,1\nROTOR 0,1,1,0,0,0,1,0,1\n", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.line) << c.what;
    EXPECT_EQ(ReadModelText(*CurrentModel, "FLUGZEUG\\MISSING.MOD"), -1);
    EXPECT_EQ(CurrentModel->pointCount, 0); // nothing of a failed read is kept
}

TEST_F(ModelTest, WorldFileAndSimulatorKeywords) {
    WorldModel->modelType = kModelWorld;
    Write("WELT.WLT", "START 1,10,0,5,90,61341\nBODEN 1,2,3,4,5,6,7,8,9,10\n");
    CDXFrame* placement = nullptr;
    Renderer.CreateFrame(nullptr, &placement);
    WorldModel->placementFrame = FrameRef::Adopt(placement);
    EXPECT_EQ(ReadModelText(*WorldModel, "WELT.WLT"), 0); // a world without points or groups reads
    EXPECT_EQ(WorldModel->placementFrame, placement);      // reading the world keeps its frames
    EXPECT_EQ(WorldModel->startCount, 1);
    EXPECT_FLOAT_EQ(WorldModel->starts[0].x, -10.0f);
    EXPECT_EQ(WorldModel->starts[0].textId, 61341);
    EXPECT_FLOAT_EQ(WorldModel->groundSurface[9], 10.0f);
    // A ground face: corners rotated until the first lies at or below the third in x and z.
    Write("WELT.WLT", "P 1,0,1,0\nP 0,0,1,0\nP 0,0.5,0,0\nP 1,0,0,0\n"
                      "FBODEN 4,0,1,2,3,1,-1,1,2,3,4,5,6,7,8,9,10\n");
    ASSERT_EQ(ReadModelText(*WorldModel, "WELT.WLT"), 0);
    ASSERT_EQ(WorldModel->groundFaces.size(), 1u);
    const WorldGroundFace& f = WorldModel->groundFaces[0];
    EXPECT_LE(f.corner0.x, f.corner2.x);
    EXPECT_LE(f.corner0.z, f.corner2.z);
    EXPECT_FLOAT_EQ(WorldModel->heightBound, 0.6f);
    EXPECT_FLOAT_EQ(f.surface[0], 1.0f);
    // CREASE, WURFSTART, FAHRWERK: a fourth leg is ignored.
    ASSERT_EQ(Read(Cube("CREASE 100\nWURFSTART\nFAHRWERK 0,90,0,0,2.5,0\nFAHRWERK 1,0,0,0,2,0\n"
                        "FAHRWERK 2,0,0,0,2,0\nFAHRWERK 3,0,0,0,2,0\n")),
              0);
    EXPECT_NEAR(CurrentModel->crease, -0.1736f, 1e-4);
    EXPECT_EQ(CurrentModel->handLaunch, 1);
    EXPECT_EQ(CurrentModel->gearLegCount, 3);
    EXPECT_EQ(CurrentModel->gearLegs[2].point, 2);
    EXPECT_NEAR(CurrentModel->gearLegs[0].rx, 1.5707963f, 1e-5);
}

TEST_F(ModelTest, FileFoundInAModelSubfolder) {
    fs::create_directories("HELI/Trainer");
    Write("HELI/Trainer/T.MOD", Cube(""));
    EXPECT_EQ(ReadModelText(*CurrentModel, "HELI\\T.MOD"), 0);
    EXPECT_EQ(ReadModelText(*CurrentModel, "Flugzeug\\T.MOD"), -1); // searched below Flugzeug only
}

TEST_F(ModelTest, TooManyMovingPartsAreRefused) {
    // 80 frame slots: slot 0 and 79 wheels fit, the 80th wheel does not.
    std::string text = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\nF 3,0,1,2,1,-1\n";
    int lines = 6;
    for (int i = 0; i < 80; ++i) {
        text += "P " + std::to_string(i) + ",-1,3,0\nREIFEN " + std::to_string(3 + i) + ",0.2,0.1,0.1,1,1,32,0\n";
        lines += 2;
    }
    EXPECT_EQ(Read(text), lines);
    EXPECT_EQ(CDXMesh::LiveMeshes(), 0);
}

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

TEST_F(ModelTest, LoadModelIfChangedReadsOnceAndRetriesAfterFailure) {
    params_.params.modelType = 1;
    params_.params.planeName = "T";
    int reads = 0;
    ModelHooks().modelFileTimeRead = [&](long long) { ++reads; };
    Write("FLUGZEUG/T.MOD", Cube(""));
    EXPECT_EQ(LoadModelIfChanged(), 0);
    EXPECT_EQ(LoadModelIfChanged(), 0);
    EXPECT_EQ(reads, 1);
    CurrentModel->reloadFlags[1] = 1;
    EXPECT_EQ(LoadModelIfChanged(), 0);
    EXPECT_EQ(reads, 2);
    CurrentModel->reloadFlags[1] = 0;
    params_.params.planeName = "MISSING";
    EXPECT_EQ(LoadModelIfChanged(), -1);
    EXPECT_EQ(LoadModelIfChanged(), -1);
    EXPECT_EQ(reads, 4); // a failed read is tried again
    params_.params.planeName = std::string(300, 'X');
    EXPECT_EQ(LoadModelIfChanged(), -1); // a name that makes the path too long is refused
    std::string path;
    EXPECT_FALSE(ModelFilePath(path));
    // A name from a parameter file or a demo stays inside the model folders.
    Write("T.MOD", Cube(""));
    params_.params.planeName = "..\\T";
    EXPECT_FALSE(ModelFilePath(path));
    EXPECT_EQ(LoadModelIfChanged(), -1);
    ModelHooks().modelFileTimeRead = nullptr;
}

TEST_F(ModelTest, HelicopterRotorDiscsAndCone) {
    params_.params.size = 1.5f;
    params_.params.tailRotorDiameter = 0.3f;
    std::string text = std::string("HELI\nRGBAM 1,63,63,63,1,-1\n") + kCubePoints + kCubeFaces +
                       "P 0,1.2,0,0\nP 0,1.2,-3,0\nHAUPTROTOR 8,1,1\nHECKROTOR 9,1,1\n";
    ASSERT_EQ(Read(text, "HELI\\H.MOD"), 0);
    SimModel& m = *CurrentModel;
    EXPECT_NEAR(m.rotors[0].radius, 0.75f, 1e-5);
    EXPECT_NEAR(m.rotors[1].radius, 0.15f, 1e-5);
    EXPECT_EQ(m.pointCount, 10 + 12); // six rim points a rotor
    EXPECT_EQ(m.points[10].kind, 2);
    EXPECT_EQ(m.points[10].ref, 0);
    ASSERT_NE(m.rotors[0].meshC, nullptr);
    ASSERT_NE(m.rotors[0].meshA, nullptr);
    // The disc textures are copied straight from the render target; the cache files are a by-product.
    EXPECT_NE(m.rotors[0].outerTexture, nullptr);
    EXPECT_NE(m.rotors[1].outerTexture, nullptr);
    EXPECT_EQ(m.rotors[0].meshC->Group(0)->texture, m.rotors[0].outerTexture);
    EXPECT_TRUE(FileExists("tmp0.dds"));
    EXPECT_TRUE(FileExists("tmp1.dds"));
    DeleteRotorDiscFiles();
    EXPECT_FALSE(FileExists("tmp0.dds"));
    // Fast rotor with no cone yet: disc shown, heights finite.
    m.rotors[0].speed = 200;
    m.rotors[0].coneValue = 0;
    UpdateRotorDiscs(m, 0, 0.01f);
    EXPECT_EQ(m.rotors[0].attachedC, 1);
    EXPECT_EQ(m.rotors[0].attachedA, 0);
    for (const MeshVertex& v : m.discVertices) ASSERT_TRUE(std::isfinite(v.z));
    m.rotors[0].coneValue = 0.05f;
    UpdateRotorDiscs(m, 0, 0.01f);
    UpdateRotorDiscs(m, 0, 0.01f); // the same cone twice gives the same heights
    EXPECT_NEAR(m.discVertices[3].z, m.rotors[0].discBaseHeight + 0.033f * 1.1f, 1e-5);
    // A struck rotor (-1) is released with the model too.
    m.rotors[1].inUse = -1;
}

TEST_F(ModelTest, AeroplaneRotorsTakeTheRadiiAsRead) {
    ASSERT_EQ(Read(Cube("P 0,0,-2,0\nP 0.5,0,-2,0\nP 1,0,-2,0\nROTOR 8,0.3,1,0,0,0,1,0,1\n"
                        "ROTOR 9,0.2,1,0,0,0,1,0,1\nROTOR 10,0.4,1,0,0,0,1,0,1\n")),
              0);
    const SimModel& m = *CurrentModel;
    EXPECT_FLOAT_EQ(m.rotors[0].radius, 0.3f);
    EXPECT_FLOAT_EQ(m.rotors[1].radius, 0.2f);
    EXPECT_FLOAT_EQ(m.rotors[2].radius, 0.2f); // rotors 1 to 3 take rotor 1's radius
    EXPECT_EQ(m.pointCount, 11 + 18);
    EXPECT_FLOAT_EQ(m.rotors[0].speed, 100.0f);
}

TEST_F(ModelTest, RotorWithItsOwnGeometryGetsTwoDiscTextures) {
    params_.params.cgY = 3;
    // Cube 0..7, hub 8, then a blade (standstill visibility, rotor 0) whose middle is raised: an inner
    // reference vertex for a second, inner disc.
    std::string text = std::string("HELI\nRGBAM 1,63,0,0,1,-1\n") + kCubePoints + kCubeFaces +
                       "P 0,3,0,0\nP 0.1,3,0.05,16384,8\nP 1,3,0,16384,8\nP 0.5,3.1,-0.05,16384,8\n"
                       "F 3,9,10,11,1,-1\nHAUPTROTOR 8,1,1\n";
    ASSERT_EQ(Read(text, "HELI\\G.MOD"), 0);
    const SimRotor& r = CurrentModel->rotors[0];
    ASSERT_NE(r.meshA, nullptr);
    EXPECT_EQ(r.meshA->Kind(), 1);
    EXPECT_NEAR(r.radius, 1.0f, 1e-3);       // the geometry's radius, not the parameter's
    EXPECT_NEAR(r.innerRadius, 0.5f, 0.01f);
    EXPECT_NE(r.outerTexture, nullptr);
    EXPECT_NE(r.innerTexture, nullptr);
    EXPECT_TRUE(FileExists("tmp0.dds"));
    EXPECT_TRUE(FileExists("tmp1.dds")); // consecutive numbers
    EXPECT_EQ(r.meshC->Group(r.innerGroupFirst)->texture, r.innerTexture);
}

TEST_F(ModelTest, LoadReleaseCyclesLeaveNoObjects) {
    params_.params.size = 1.5f;
    std::string text = std::string("HELI\nRGBAM 1,63,63,63,1,-1\n") + kCubePoints + kCubeFaces +
                       "P 0,1.2,0,0\nHAUPTROTOR 8,1,1\nP 2,-1,0,0\nREIFEN 9,0.3,0.1,0.15,1,1,32,0\n";
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Read(text, "HELI\\H.MOD"), 0);
    ReleaseModelObjects(*CurrentModel);
    EXPECT_EQ(CurrentModel->nextFreeFrame, 1);
    EXPECT_NE(CurrentModel->frames[0], nullptr); // slot 0 is the world's placement frame and stays
    EXPECT_EQ(CDXMesh::LiveMeshes(), 0);
}

TEST(Contact, CollinearEdgesMergeAboveTheThreshold) {
    auto model = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.pointCount = 4;
    auto set = [&](int i, float x, float y) { m.points[i].x = x, m.points[i].y = y, m.points[i].z = 0; };
    set(0, 0, 0);
    set(1, 1, 0);
    // dot = cos(angle): 0.981 merges, exactly 0.98 does not
    set(2, 1 + 0.981f, std::sqrt(1 - 0.981f * 0.981f));
    set(3, 1 + 0.98f, std::sqrt(1 - 0.98f * 0.98f));
    auto edge = [&](int e, int a, int b) {
        ContactEdge& ed = m.contactEdges[e];
        ed = ContactEdge{};
        ed.a = a, ed.b = b;
        float dx = m.points[b].x - m.points[a].x, dy = m.points[b].y - m.points[a].y;
        float l = std::sqrt(dx * dx + dy * dy);
        ed.direction = {dx / l, dy / l, 0};
    };
    edge(0, 0, 1);
    edge(1, 1, 2);
    EXPECT_TRUE(MergeContactEdges(m, 0, 1));
    EXPECT_EQ(m.contactEdges[0].b, 2);
    EXPECT_EQ(m.contactEdges[1].a, -1);
    edge(0, 0, 1);
    edge(1, 1, 3);
    m.contactEdges[1].direction = {0.98f, std::sqrt(1 - 0.98f * 0.98f), 0};
    EXPECT_FALSE(MergeContactEdges(m, 0, 1));
}

TEST(Contact, ModelWithoutGroupsHasNoEdgesAndObstacleTests) {
    auto model = std::make_unique<SimModel>();
    auto world = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.pointCount = 3;
    m.points[1].x = 1;
    m.points[2].y = 1;
    m.modelType = kModelPlane;
    BuildContactData(m);
    EXPECT_EQ(m.contactEdgeCount, 0);
    // Aeroplane: disc around the model position, axis = attitude y, radius half the span.
    world->obstacles[0] = {10.0f, {1, 0, 0}, 1};
    EXPECT_TRUE(HitsFixedObstacle(m, *world, {0, 5, 0}, 4.0f));
    EXPECT_FALSE(HitsFixedObstacle(m, *world, {0, 11, 0}, 4.0f)); // above the obstacle
    EXPECT_FALSE(HitsFixedObstacle(m, *world, {5, 5, 0}, 4.0f));  // beside it
    m.attitude.axis[1] = {1, 0, 0};                                // on its side
    EXPECT_FALSE(HitsFixedObstacle(m, *world, {0, 5, 0}, 4.0f));
    world->trees.push_back({3, 8, 0});
    EXPECT_TRUE(HitsTree(*world, {3, 5, 2}, 2.0f));
    EXPECT_FALSE(HitsTree(*world, {3, 9, 2}, 2.0f)); // above the top
    EXPECT_FALSE(HitsTree(*world, {3, 5, 3}, 2.0f)); // R = 2.65
}

TEST_F(ModelTest, MovingAPointMovesItsVertices) {
    ASSERT_EQ(Read(Cube("EDEF 0\n")), 0);
    SimModel& m = *CurrentModel;
    const CDXMeshGroup* g = m.meshes[0]->Group(0);
    auto positionsOf = [&](int point) {
        std::vector<Vector3> out;
        for (int l = m.points[point].firstLink; l >= 0; l = m.links[l].next) {
            const GroupInfo& gi = m.groupInfos[m.links[l].groupInfo];
            out.push_back(g->Position(gi.firstUpload + m.links[l].vertex));
        }
        return out;
    };
    ASSERT_EQ(positionsOf(0).size(), 3u); // a cube corner: three sharp faces, three vertices
    m.points[0].x = -2;
    SetPointPosition(0, m);
    for (const Vector3& p : positionsOf(0)) EXPECT_FLOAT_EQ(p.x, 2.0f); // engine form: x negated
    for (const Vector3& p : positionsOf(1)) EXPECT_FLOAT_EQ(p.x, -1.0f);
}

TEST(Contact, SelectionMatchesTheSliceBySliceTest) {
    // The selection visits only the slices an edge spans; it must choose what testing every candidate
    // against every slice chooses.
    auto model = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.pointCount = 300;
    for (int i = 0; i < m.pointCount; ++i) {
        float a = i * 0.7f, b = i * 0.31f;
        m.points[i].x = std::cos(a) * std::cos(b) * (1 + 0.3f * std::sin(5.0f * a));
        m.points[i].y = std::sin(b) * 0.6f;
        m.points[i].z = std::sin(a) * std::cos(b) * 1.7f;
    }
    auto fast = std::make_unique<EdgeCandidates>();
    for (int i = 0; i + 7 < m.pointCount; i += 2) AddEdgeCandidate(i, i + 7, *fast);
    auto slow = std::make_unique<EdgeCandidates>(*fast);
    const Vector3 directions[] = {{0.01f, 0.7f, 0.7f}, {1, 0.1f, -1}, {-1, -0.3f, -1}, {0.3f, 0.9f, 0.01f}};
    const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3& d : directions)
        for (const Vector3& ax : axes) {
            SelectSilhouetteEdges(m, d, ax, *fast);
            // reference: every slice against every candidate
            Vector3 n;
            Vector3 c;
            VecCross(&c, &d, &ax);
            VecNormalize(&n, &c);
            float lo = 0, hi = 0;
            int start = 0;
            for (int i = 0; i < m.pointCount; ++i) {
                float v = n.x * m.points[i].x + n.y * m.points[i].y + n.z * m.points[i].z;
                if (i == 0 || v < lo) start = i, lo = v;
                if (i == 0 || v > hi) hi = v;
            }
            Vector3 u;
            VecNormalize(&u, &d);
            const Plane reference{u.x, u.y, u.z, 0};
            for (int j = 0; j <= 100; ++j) {
                float k = j * 0.01f * (hi - lo);
                Vector3 through{m.points[start].x + k * n.x, m.points[start].y + k * n.y, m.points[start].z + k * n.z};
                MarkLowestCrossingEdge(m, {n.x, n.y, n.z, VecDot(&n, &through)}, reference, *slow);
            }
        }
    int marked = 0;
    for (int k = 0; k < fast->count; ++k) {
        EXPECT_EQ(fast->selected[k], slow->selected[k]) << k;
        marked += fast->selected[k];
    }
    EXPECT_GT(marked, 10);
}

TEST(Contact, GeneratedEdgePointsFitTheRoomLeft) {
    auto model = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.modelType = kModelHeli;
    m.pointCount = SIM_POINT_ROOM - 40; // room for the points of 10 edges
    for (int i = 0; i < m.pointCount; ++i) {
        float a = i * 2.399963f, z = 1 - 2.0f * i / m.pointCount, r = std::sqrt(1 - z * z);
        m.points[i].x = r * std::cos(a), m.points[i].y = z, m.points[i].z = r * std::sin(a);
    }
    for (int g = 0; g < 300; ++g) {
        SimGroup& gr = m.groups[m.groupCount++];
        gr.type = kGroupCylinder;
        gr.radius = 0.01f;
        gr.p1 = g * 11, gr.p2 = g * 11 + 5;
    }
    BuildContactData(m);
    EXPECT_LE(m.contactEdgeCount, 10);
    EXPECT_GT(m.contactEdgeCount, 0);
    for (int e = 0; e < m.contactEdgeCount; ++e)
        for (int p : m.contactEdges[e].edgePoints) EXPECT_LT(p, SIM_POINT_ROOM);
}

TEST_F(ModelTest, OneFrameIsOneSceneAndAModelWithoutPointsIsNotDrawn) {
    RenderViewRect = {0, 0, 320, 240, 320, 240};
    Renderer.SetFov(1.0f);
    Renderer.SetCameraPosition(0, 0, -6);
    Renderer.SetCameraOrientation(0, 0, 1, 0, 1, 0);
    DeviceReady = 1;
    device_->SetCallLogging(true);
    device_->ClearCalls();
    ASSERT_EQ(Renderer.RenderFrame(1), 0);
    EXPECT_EQ(device_->CountCalls("DrawIndexedPrimitive"), 0u); // no points: no model pass
    ASSERT_EQ(Read(Cube("RGBAM 2,0,63,0,0.5,-1\nP 0,0,-2,0\nP 1,0,-2,0\nP 0,1,-2,0\nF 3,8,9,10,2,-1\n")), 0);
    device_->ClearCalls();
    ASSERT_EQ(Renderer.RenderFrame(1), 0);
    EXPECT_EQ(device_->CountCalls("BeginScene"), 1u);
    EXPECT_EQ(device_->CountCalls("Present"), 1u);
    ASSERT_EQ(device_->CountCalls("Clear"), 1u);
    for (const RecordedCall& c : device_->Calls()) {
        if (c.name == "Clear") {
            ASSERT_GE(c.args.size(), 2u);
            EXPECT_EQ(static_cast<DWORD>(c.args[1]), D3DCLEAR_ZBUFFER); // never the colour
        }
    }
    // The opaque cube is drawn before the half-transparent triangle, which draws with depth writes off.
    int opaqueDraw = -1, transparentDraw = -1, zWriteOff = -1, i = 0;
    for (const RecordedCall& c : device_->Calls()) {
        if (c.name == "DrawIndexedPrimitive") (opaqueDraw < 0 ? opaqueDraw : transparentDraw) = i;
        if (c.name == "SetRenderState" && static_cast<DWORD>(c.args[0]) == D3DRS_ZWRITEENABLE && c.args[1] == 0 &&
            opaqueDraw >= 0)
            zWriteOff = i;
        ++i;
    }
    EXPECT_GE(opaqueDraw, 0);
    EXPECT_GT(zWriteOff, opaqueDraw);
    EXPECT_GT(transparentDraw, zWriteOff);
    DeviceReady = 0;
}

TEST_F(ModelTest, BatchMoveUploadsEachTouchedGroupOnce) {
    ASSERT_EQ(Read(Cube("EDEF 0\n")), 0);
    SimModel& m = *CurrentModel;
    auto touched = std::make_unique<TouchedGroups>();
    std::vector<MeshVertex> second(SIM_MAX_VERTICES);
    for (int p = 0; p < 4; ++p) {
        Vector3 q{m.points[p].x, m.points[p].y + 1, m.points[p].z};
        SetPointPositionBatch(p, q, *touched, m, second.data());
    }
    EXPECT_EQ(touched->count, 1); // one engine group holds the cube
    const GroupInfo& gi = m.groupInfos[touched->groupInfo[0]];
    EXPECT_EQ(gi.touched, 1);
    const int v = m.links[m.points[0].firstLink].vertex;
    EXPECT_FLOAT_EQ(m.vertexPool[gi.firstVertex + v].y, 0.0f); // -1 + 1
    EXPECT_FLOAT_EQ(second[gi.firstVertex + v].y, 0.0f);
}

TEST_F(ModelTest, HostileValuesNeverCrash) {
    // Huge numbers, references to nowhere, degenerate shapes: a result (0 or a line number), nothing else.
    const std::string texts[] = {
        Cube("P 1e40,-1e40,0,0\nP 0,0,0,32,1999\nP 0,0,0,64,-5\nREIFEN 9,1e40,0,0,1,1,32,0\nTEX 1e40,-1e40\n"
             "TEX 3e38,0\nREIFENTEX 1e40,1e40,-1e40,0\n"),
        Cube("P 0,0,0,256,9\nP 1,0,0,256,9\nRUDER 256,8,9,2000\nL 8,8,0.1,1,1,1\nY 3,8,8,8,0.1,1,1,1\n"),
        Cube("HAUPTROTOR 2049,1,1\n"),
        Cube("TEXTUR \"NOPE.BMP\",1,255,0,255\n"),
        Cube("TEXDATA 999999999,4,4,0\n"),
        Cube("F 15,0,1,2,3,4,5,6,7,0,1,2,3,4,5,6,1,-1\nB 3,0,0,0,1e40,1\nSCALE 0\nP 1,1,1,0\n"),
        std::string("HELI\nP 0,0,0,4096,0\nP 1,0,0,12288,0\nP 0,1,0,0\nF 3,0,1,2,1,-1\nHAUPTROTOR 0,1,1\n"),
    };
    for (const std::string& t : texts) {
        int r = Read(t, "HELI\\X.MOD");
        EXPECT_TRUE(r == 0 || r > 0) << t.substr(0, 60) << " -> " << r;
    }
}

TEST_F(ModelTest, ExtremeIntegersGiveAResultWithoutOverflow) {
    // Numbers at the ends of int: each is refused by its line or read, with no arithmetic overflow.
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    ASSERT_TRUE(SaveImageFile("FLUGZEUG\\W.BMP", im, ImageFileType::Bmp, 24));
    const std::string texture = "TEXTUR \"W.BMP\",0\n";
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"lowest colour", Cube("F 3,0,1,2,-2147483648,-1\n"), 3},
        {"point offset at the top", Cube("PADD 2147483647\nF 3,1,2,3,1,-1\n"), 4},
        {"face texture number at the top", Cube("F 3,0,1,2,1,-1\nTEX 0,0,2147483647\n"), 0},
        {"wheel texture number at the top",
         Cube("P 2,-1,0,0\nREIFEN 0,0.3,0.1,0.15,1,1,32,0\nREIFENTEX 1,1,1,2147483647\n"), 0},
        {"texture size at the top", Cube(texture + "TEXMAX 2147483647,2147483647\nF 3,0,1,2,1,-1\nTEX 0,0,0\n"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.result) << c.what;
    EXPECT_EQ(CurrentModel->textures[0].paddedWidth, 2147483647);
    // The name's first character opens it whatever it is; a line that ends after the keyword fails.
    EXPECT_EQ(Read(Cube("TEXTUR 'W.BMP\",0\n")), 0);
    EXPECT_EQ(CurrentModel->textureCount, 1);
    EXPECT_EQ(Read(Cube("TEXTUR\n")), 3);
    // A texture size of 0 from TEXMAX: the wheel's coordinates stay finite, as the faces' do.
    ASSERT_EQ(Read(Cube(texture + "TEXMAX 3,-1\nP 2,-1,0,0\nREIFEN 0,0.3,0.1,0.15,1,1,32,0\nREIFENTEX 1,1,1,0\n")), 0);
    ASSERT_EQ(CurrentModel->textures[0].paddedHeight, 0);
    for (int i = 0; i < CurrentModel->nxt_vertices_indx; ++i)
        ASSERT_TRUE(std::isfinite(CurrentModel->vertexPool[i].u) && std::isfinite(CurrentModel->vertexPool[i].v)) << i;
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

TEST_F(ModelTest, VertexLimitFailsAtTheLineThatReachedIt) {
    // 2000 points and 2200 two-colour faces of one colour: more vertices than the 10,250 there are.
    std::vector<std::string> lines = {"FLUGZEUG", "EDEF 0", "RGBAM 1,63,0,0,1,-1", "RGBAM 2,0,63,0,1,-1"};
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 50; ++j)
            lines.push_back("P " + std::to_string(j) + "," +
                            std::to_string((i * 50 + j) * 7919 % 1009 / 1009.0) + "," + std::to_string(i) +
                            ",0");
    auto at = [](int i, int j) { return std::to_string(i * 50 + j); };
    for (int k = 0; k < 2200; ++k) {
        const int i = k % 39, j = k / 39 % 48;
        lines.push_back("F 4," + at(i, j) + "," + at(i + 1, j) + "," + at(i + 1, j + 1) + "," + at(i, j + 1) +
                        ",1,2,0.5");
    }
    lines.push_back("; end");
    auto text = [&](std::size_t count) {
        std::string t;
        for (std::size_t n = 0; n < count; ++n)
            t += lines[n] + "\n";
        return t;
    };
    const int r = Read(text(lines.size()));
    ASSERT_GT(r, 0);
    EXPECT_LT(r, static_cast<int>(lines.size())) << "not the file's last line";
    EXPECT_EQ(lines[r - 1].substr(0, 2), "F ");
    EXPECT_EQ(CurrentModel->pointCount, 0); // nothing of the failed read stays
    // Everything before that line fits: it is where the limit was reached.
    // The same file cut after that line fails there too: the limit does not depend on what follows.
    EXPECT_EQ(Read(text(r)), r);
}

namespace {

// A control surface of two quads bent 20 degrees along their shared edge (an aileron's camber),
// hinged on points 1 and 2, on a frame of its own.
const char* kBentAileron = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nEDEF 1\n"
                           "P 0,1,0,0\n"
                           "P 0,0,0,1280,1\nP 1,0,0,1280,1\nP 0,0,-0.1,1280,1\nP 1,0,-0.1,1280,1\n"
                           "P 0,-0.036,-0.2,1280,1\nP 1,-0.036,-0.2,1280,1\n"
                           "RUDER 1280,1,2,5\n"
                           "F 4,1,2,4,3,1,-1\nF 4,3,4,6,5,1,-1\n";

// Face A (two colours, a thin ring) and face B lie in one plane and share the edge p-q; face C stands
// upright on p and is rounded with A only. A's inner vertex at p then has B's normal at p.
const char* kInnerRing = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nRGBAM 2,0,63,0,1,-1\nRGBAM 3,0,0,63,1,-1\nEDEF 0\n"
                         "P 0,0,0,0\nP 1,0,0,0\nP 1,0,1,0\nP 0,0,1,0\nP 0,0,-1,0\nP 1,0,-1,0\n"
                         "P 0,1,1,0\nP 0,1,0,0\n"
                         "F 4,0,1,2,3,1,2,0.01\n" // A
                         "F 4,4,5,1,0,1,-1\n"     // B
                         "F 3,0,6,7,3,-1\n"       // C
                         "E 0,2,1\n";

std::string TexturedPair() {
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    std::vector<std::uint8_t> bmp;
    EncodeBmp(im, 24, bmp);
    std::string text =
        "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nEDEF 1\nTEXDATA " + std::to_string(bmp.size()) + ",4,4,0\n";
    text.append(bmp.begin(), bmp.end());
    // Two quads in one plane: along the first shared edge the coordinates agree, along the second
    // they differ by a texel (a quarter of the texture).
    text += "\n;\nP 0,0,0,0\nP 1,0,0,0\nP 1,0,1,0\nP 0,0,1,0\nP 2,0,0,0\nP 2,0,1,0\nP 1,0,2,0\nP 0,0,2,0\n"
            "F 4,0,1,2,3,1,-1\nTEX 0,0,0\nTEX 1,0,0\nTEX 1,1,0\nTEX 0,1,0\n"
            "F 4,1,4,5,2,1,-1\nTEX 1,0,0\nTEX 2,0,0\nTEX 2,1,0\nTEX 1,1,0\n"
            "F 4,3,2,6,7,1,-1\nTEX 0,2,0\nTEX 1,2,0\nTEX 1,3,0\nTEX 0,3,0\n";
    return text;
}

} // namespace

// A moving part's smooth surface shares its vertices as the model's own surfaces do: the frame
// turns the stored normals, not the comparison.
TEST_F(ModelTest, AMovingPartSharesItsSmoothVertices) {
    ASSERT_EQ(Read(kBentAileron), 0);
    const int slot = CurrentModel->points[1].frameSlot;
    ASSERT_GT(slot, 0);
    EXPECT_EQ(VertexCountOfSlot(slot), 6);
}

// A two-colour face's inner ring lies off its points: a corner of the next face never takes it.
TEST_F(ModelTest, ACornerNeverTakesATwoColourFacesInnerVertex) {
    ASSERT_EQ(Read(kInnerRing), 0);
    const SimModel& m = *CurrentModel;
    EXPECT_EQ(m.nxt_vertices_indx, 8 + 3 + 4 + 3); // A with its ring, B's new corners, A's inner polygon, C
    // Every vertex linked without an offset sits on its point.
    for (int p = 0; p < m.pointCount; ++p)
        for (int l = m.points[p].firstLink; l >= 0; l = m.links[l].next) {
            const VertexLink& link = m.links[l];
            if (link.ox != 0 || link.oy != 0 || link.oz != 0) continue;
            const MeshVertex& v = m.vertexPool[m.groupInfos[link.groupInfo].firstVertex + link.vertex];
            EXPECT_FLOAT_EQ(v.x, -m.points[p].x) << p;
            EXPECT_FLOAT_EQ(v.z, m.points[p].z) << p;
        }
}

// The count both programs check the limits with agrees with the build, vertex for vertex.
TEST_F(ModelTest, MeshCountAgreesWithTheBuild) {
    for (const char* file : {"HELI/TRAINER.MOD", "FLUGZEUG/TRAINER.MOD", "FLUGZEUG/AKRO.MOD"}) {
        fs::path from = fs::path(TALVER_BUILT_DATA) / file;
        ASSERT_TRUE(fs::exists(from)) << from;
        fs::copy_file(from, dir_ / file, fs::copy_options::overwrite_existing);
    }
    struct Case {
        std::string what, text, path;
    } cases[] = {
        {"sharp cube", Cube("EDEF 0\n"), "FLUGZEUG\\T.MOD"},
        {"smooth cube", Cube("EDEF 1\n"), "FLUGZEUG\\T.MOD"},
        {"rounding pair", Cube("EDEF 0\nE 4,2,1\n"), "FLUGZEUG\\T.MOD"},
        {"crease", Cube("EDEF 1\nCREASE 60\n"), "FLUGZEUG\\T.MOD"},
        {"shapes",
         Cube("EDEF 0\nRGBAM 2,0,63,0,1,-1\n") +
             "F 4,0,1,2,3,1,2,0.5\nB 3,0,1,2,0.2,1\n"
             "STEPS 6\nL 0,6,0.1,1,1,1\nL 1,7,0.1,1,-1,-1\nY 4,0,1,2,6,0.05,1,-1,-1\n"
             "P 0,-1.2,0,0\nREIFEN 8,0.3,0.1,0.15,1,1,0,0\n",
         "FLUGZEUG\\T.MOD"},
        {"moving part", kBentAileron, "FLUGZEUG\\T.MOD"},
        {"inner ring", kInnerRing, "FLUGZEUG\\T.MOD"},
        {"texture coordinates", TexturedPair(), "FLUGZEUG\\T.MOD"},
        {"shipped helicopter", "", "HELI\\TRAINER.MOD"},
        {"shipped aeroplane", "", "FLUGZEUG\\TRAINER.MOD"},
        {"shipped aerobatic model", "", "FLUGZEUG\\AKRO.MOD"},
    };
    for (const Case& c : cases) {
        if (c.text.empty())
            ASSERT_EQ(ReadModelText(*CurrentModel, c.path), 0) << c.what;
        else
            ASSERT_EQ(Read(c.text, c.path), 0) << c.what;
        const SimModel& m = *CurrentModel;
        const SimMeshCount n = CountSimMesh(SimMeshInputOf(m));
        EXPECT_EQ(n.exceeded, SimMeshCount::None) << c.what;
        EXPECT_EQ(n.vertices, m.nxt_vertices_indx) << c.what;
        EXPECT_EQ(n.links, m.nxt_find_vertex_indx) << c.what;
        EXPECT_EQ(n.groupInfos, m.nxt_group_info_indx) << c.what;
    }
    // The texture coordinates decide: one shared edge, one split one.
    ASSERT_EQ(Read(TexturedPair()), 0);
    EXPECT_EQ(CurrentModel->nxt_vertices_indx, 4 + 2 + 4);
}

// Files swapped on forums: a number beyond float range, a world that says it is a helicopter, an embedded
// texture that claims more than its bytes hold, a texture named outside the model's folder.
TEST_F(ModelTest, HostileFilesAreRefusedAtTheirLine) {
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(EncodeBmp(im, 24, bmp));
    const std::string four(bmp.begin(), bmp.end());
    const std::string five = "P 0,0,0,0\nP 1,0,0,0\nP 1,1,0,0\nP 0,1,0,0\n";
    fs::create_directories("OUTSIDE");
    ASSERT_TRUE(SaveImageFile("OUTSIDE\\W.BMP", im, ImageFileType::Bmp, 24));
    ASSERT_TRUE(SaveImageFile("FLUGZEUG\\W.BMP", im, ImageFileType::Bmp, 24));
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"point beyond float range", "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n" + five + "P 1e39,0,1,0\nB 4,0,1,2,4,0.1,1\n", 7},
        {"point beyond the coordinates' range", "FLUGZEUG\n" + five + "P 0,2e6,0,0\n", 6},
        {"scale that makes a point infinite", "FLUGZEUG\nSCALE 1e30\nP 1e20,0,0,0\n", 3},
        {"thickness beyond float range", "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n" + five + "B 4,0,1,2,3,1e39,1\n", 7},
        {"cylinder radius beyond range", "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n" + five + "L 0,1,3e38,1,-1,-1\n", 7},
        {"smoke outlet beyond the coordinates' range", Cube("RAUCH 0,3e38,0\n"), 3},
        {"embedded size beyond its bytes",
         "FLUGZEUG\nTEXDATA " + std::to_string(four.size()) + ",4096,4096,0\n" + four + "\n;\n" + Cube(""), 0},
        {"embedded size within its bytes",
         "FLUGZEUG\nTEXDATA " + std::to_string(four.size()) + ",4,3,0\n" + four + "\n;\n" + Cube(""), 0},
        {"texture outside the model's folder", Cube("TEXTUR \"..\\OUTSIDE\\W.BMP\",0\n"), 3},
        {"texture by an absolute path", Cube("TEXTUR \"\\TMP\\W.BMP\",0\n"), 3},
        {"texture beside the model", Cube("TEXTUR \"W.BMP\",0\n"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.result) << c.what;
    // A contact build on any finite values: no NaN reaches an int.
    ASSERT_EQ(Read(Cube("")), 0);
    for (int i = 0; i < CurrentModel->pointCount; ++i) {
        CurrentModel->points[i].x = (i & 1) ? 3e38f : -3e38f;
        CurrentModel->points[i].y = (i & 2) ? 3e38f : -1e-30f;
    }
    BuildContactData(*CurrentModel);
}

// A size or centre of gravity that a descriptor's limits let through but that carries the model beyond the
// coordinates a model may have: the model is refused at its last line, as a file beyond them is, instead
// of being built with points or a contact radius that are no numbers.
TEST_F(ModelTest, AModelScaledBeyondTheCoordinatesIsRefused) {
    const std::string heli = "HELI\nRGBAM 1,63,0,0,1,-1\nP 0,0,0,0\nP 0.5,0,0,0\nP 0,0.5,0,0\nP 0,0,0.5,0\n"
                             "F 3,1,2,3,1,-1\nHAUPTROTOR 0,1,1\n";
    struct Case {
        const char* what;
        float size, cgY;
        int result;
    } cases[] = {
        {"size 1e30", 1e30f, 0, 8},
        {"centre of gravity 3e38", 1.35f, 3e38f, 8},
        {"size 3e6", 3e6f, 0, 8},
        {"size 3", 3, 0.25f, 0},
    };
    for (const Case& c : cases) {
        params_.params.size = c.size;
        params_.params.cgY = c.cgY;
        EXPECT_EQ(c.result, Read(heli)) << c.what;
        if (c.result == 0) {
            EXPECT_TRUE(std::isfinite(CurrentModel->contactRadius)) << c.what;
        }
    }
}

TEST_F(ModelTest, AWorldFileStaysAWorldWhateverItSays) {
    WorldModel->modelType = kModelWorld;
    for (const char* type : {"", "HELI\n", "FLUGZEUG\n"}) {
        Write("WELT.WLT", std::string(type) + "P 1,0,1,0\nP 0,0,1,0\nP 0,0.5,0,0\nP 1,0,0,0\n"
                                              "FBODEN 4,0,1,2,3,1,-1,1,2,3,4,5,6,7,8,9,10\n");
        ASSERT_EQ(ReadModelText(*WorldModel, "WELT.WLT"), 0) << type;
        EXPECT_EQ(WorldModel->modelType, kModelWorld) << type;
        EXPECT_EQ(WorldModel->groundFaces.size(), 1u) << type;
    }
}

namespace {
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
        EXPECT_EQ(d.Height, 4u);
    }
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
