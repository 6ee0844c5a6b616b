// Faces and wheels textured from a view of the shipped photogrammetry example: the scene build
// projects their points into the calibrated view, and the 3D view shows the photograph on them.
#include "SceneFixture.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/PhotoScene.h"
#include "modeldata/ModFile.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/Views.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

namespace {

const std::string kShare = std::string(TALVER_BUILT_DATA) + "/";

// The example generator's cameras, rebuilt from the helicopter's extent: 260 bitmap pixels per
// model unit, a margin of 24, the left side view at the bitmap's corner and the front view right
// of it. An independent check of the calibration stored in the project.
struct Camera {
    double left = 0, ox = 0, oy = 0;
    int sign = 1, axis = 2; // the model axis that runs to the right (sign -1: to the left)
    double Col(const Vector3& p) const {
        const double c[3] = {p.x, p.y, p.z};
        return left + ox + sign * c[axis] * 260.0;
    }
    double Row(const Vector3& p) const { return oy - p.y * 260.0; }
};

class PhotoTextureTest : public SceneFixture {
  protected:
    PhotoTextureTest() : SceneFixture(true) {}

    void SetUp() override {
        SceneFixture::SetUp();
        ASSERT_EQ(ReadModFile(model, kShare + "HELI/TRAINER.MOD"), 0);
        model.modelType = 0;
        platform::Image bitmap;
        const std::string bmp = kShare + "Fotogrammetrie/Hubschrauber.bmp";
        ASSERT_TRUE(platform::LoadImageFile(bmp, bitmap));
        model.bitmapWidth = bitmap.width;
        model.bitmapHeight = bitmap.height;
        ASSERT_TRUE(SceneRmLoadTexture(bmp, false, 0, &model.bitmapTexture));

        std::string bytes, error;
        ASSERT_TRUE(platform::ReadFileBytes(kShare + "Fotogrammetrie/Hubschrauber kalibriert.mop", bytes));
        auto scratch = std::make_unique<ModelRecord>();
        ClearModel(*scratch);
        ProjectData d;
        std::vector<std::string> tex;
        ASSERT_TRUE(ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                 *scratch, d, tex, &error))
            << error;
        views = std::make_unique<CViews>(model, &flags);
        ASSERT_TRUE(views->LoadFrom(d, &error)) << error;
        source = std::make_unique<ViewsSceneSource>(*views);
        SetSceneViews(source.get());
        MakeCameras();
        white = AddColour(255, 255, 255);
    }
    void TearDown() override {
        SetSceneViews(nullptr);
        SceneFixture::TearDown();
    }

    void MakeCameras() {
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        auto add = [&](double x, double y, double z) {
            const double c[3] = {x, y, z};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], c[i]);
                hi[i] = std::max(hi[i], c[i]);
            }
        };
        for (int i = 0; i < model.pointCount; ++i)
            add(model.points[i].x, model.points[i].y, model.points[i].z);
        const ModelRotor* rotor = nullptr;
        for (const ModelRotor& r : model.rotors)
            if (r.inUse && (!rotor || r.radius > rotor->radius)) rotor = &r;
        ASSERT_NE(rotor, nullptr);
        const ModelPoint& hub = model.points[rotor->centre];
        add(hub.x - rotor->radius, hub.y, hub.z - rotor->radius);
        add(hub.x + rotor->radius, hub.y, hub.z + rotor->radius);
        side = {0, 24 + hi[2] * 260, 24 + hi[1] * 260, -1, 2};
        front = {static_cast<double>(static_cast<int>((hi[2] - lo[2]) * 260) + 48), 24 - lo[0] * 260, side.oy,
                 1, 0};
    }

    // Gives the face (thin or thick) u and v blocks at the end of the pool and a texture source.
    void Texture(int group, int frontSource, int backSource = 0) {
        ModelGroup& g = model.groups[group];
        const int n = g.g.f.count;
        g.g.f.tu = PoolRef::At(model.pool.count);
        g.g.f.tv = PoolRef::At(model.pool.count + n);
        model.pool.count += (backSource ? 4 : 2) * n;
        g.colour = static_cast<std::uint8_t>(white);
        if (g.GroupType == GROUP_FACE) {
            g.g.f.texture = frontSource;
        } else {
            g.g.b.frontTexture = frontSource;
            g.g.b.backTexture = backSource;
        }
    }
    Vector3 Corner(const ModelGroup& g, int k) const {
        return PointPos(model, model.pool.data[g.g.f.corners.Index() + k]);
    }
    int Pool(PoolRef at, int k) const { return model.pool.data[at.Index() + k]; }

    void Keep(const char* name) {
        if (const char* dir = std::getenv("TALVER_TEST_PICTURES"); dir && *dir)
            platform::SaveImageFile(std::string(dir) + "/" + name, view->Picture(),
                                    platform::ImageFileType::Png);
    }

    int flags = 287;
    std::unique_ptr<CViews> views;
    std::unique_ptr<ViewsSceneSource> source;
    Camera side, front;
    int white = 1;
};

TEST_F(PhotoTextureTest, FacesAndWheelsTakeTheirCoordinatesFromTheView) {
    std::vector<int> faces;
    for (int g = 0; g < model.groupCount; ++g)
        if (model.groups[g].GroupType == GROUP_FACE) faces.push_back(g);
    ASSERT_GT(faces.size(), 10u);
    for (int g : faces)
        Texture(g, VIEW_LEFT);
    // A thick face: its front from the side view, its back from the front view.
    const int a = AddPoint(0.02f, 0.05f, 0.1f), b = AddPoint(0.02f, 0.1f, 0.1f),
              c = AddPoint(0.06f, 0.1f, 0.2f);
    const int thick = AddThickFace({a, b, c}, 0.01f);
    Texture(thick, VIEW_LEFT, VIEW_FRONT);
    // A wheel from the side view: its anchor is its centre's place, its radius the projected one.
    const int hubPoint = AddPoint(0.0f, -0.05f, 0.15f);
    const int wheel = AddWheel(hubPoint, 0.02f, 0.04f, 0.02f);
    model.groups[wheel].g.w.texture = VIEW_LEFT;
    Build();

    for (int g : faces) {
        const ModelGroup& grp = model.groups[g];
        for (int k = 0; k < grp.g.f.count; ++k) {
            const Vector3 p = Corner(grp, k);
            EXPECT_NEAR(Pool(grp.g.f.tu, k) / 50.0, side.Col(p), 0.5) << "face " << g << " corner " << k;
            EXPECT_NEAR(Pool(grp.g.f.tv, k) / 50.0, side.Row(p), 0.5) << "face " << g << " corner " << k;
        }
    }
    const ModelGroup& t = model.groups[thick];
    for (int k = 0; k < 3; ++k) {
        const Vector3 p = Corner(t, k);
        EXPECT_NEAR(Pool(t.g.b.tu, k) / 50.0, side.Col(p), 0.5);
        EXPECT_NEAR(Pool(t.g.b.tv, k) / 50.0, side.Row(p), 0.5);
        EXPECT_NEAR(Pool(t.g.b.tu, 6 + k) / 50.0, front.Col(p), 0.5) << "back corner " << k;
        EXPECT_NEAR(Pool(t.g.b.tv, 6 + k) / 50.0, front.Row(p), 0.5) << "back corner " << k;
    }
    const int* block = model.pool.data + model.groups[wheel].g.w.block.Index();
    const Vector3 hub = PointPos(model, hubPoint);
    EXPECT_NEAR(block[7] / 50.0, side.Col(hub), 0.5);
    EXPECT_NEAR(block[8] / 50.0, side.Row(hub), 0.5);
    EXPECT_NEAR(block[9] / 50.0, 0.04 * 260, 0.5);
    // The main-texture region covers the side view's helicopter, and nothing of the top view.
    EXPECT_GT(model.texMaxU, model.texMinU);
    EXPECT_LT(model.texMaxV / 50, static_cast<int>(side.oy) + 200);

    // The view gone: the coordinates stay as they were, nothing is projected.
    const int before = Pool(model.groups[faces[0]].g.f.tu, 0);
    SetSceneViews(nullptr);
    model.pool.data[model.groups[faces[0]].g.f.tu.Index()] = -7;
    Build();
    EXPECT_EQ(Pool(model.groups[faces[0]].g.f.tu, 0), -7);
    EXPECT_NE(before, -7);
}

TEST_F(PhotoTextureTest, TheHelicopterWearsItsSidePhotograph) {
    for (int g = 0; g < model.groupCount; ++g)
        if (model.groups[g].GroupType == GROUP_FACE) Texture(g, VIEW_LEFT);
    flags = viewFlags = 287 & ~VF_AXES & ~VF_FACE_EDGES;
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Build();
    view->Zoom(120, 1.0);
    view->Zoom(120, 1.0);
    view->RenderScene();
    Keep("PhotoTexture_SideView.png");
    // Every face is white: the fuselage's red and dark blue can only come from the photograph.
    const platform::Image& pic = view->Picture();
    int red = 0, blue = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const std::uint8_t* p = pic.Pixel(x, y);
            red += p[2] > 90 && p[2] > 3 * p[1] && p[2] > 3 * p[0];
            blue += p[0] > p[2] + 25 && p[0] > p[1] + 15;
        }
    EXPECT_GT(red, 300);
    EXPECT_GT(blue, 300);
}

} // namespace
