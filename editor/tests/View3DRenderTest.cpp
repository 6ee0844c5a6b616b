// The 3D view drawn on the GL device: a lit face, a translucent disc over it and a colour-keyed
// texture, probed; and the shipped helicopter, kept as a PNG for review.
#include "SceneFixture.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QResizeEvent>

#include "editor/EditorApp.h"
#include "editor/PageCommands.h"
#include "editor/View3DWindow.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFile.h"
#include "modeldata/ViewRecord.h"
#include "platform/base/tests/TempDir.h"

namespace {

class View3DRenderTest : public SceneFixture {
  protected:
    View3DRenderTest() : SceneFixture(true) {}
    std::array<int, 3> At(const Vector3& modelPos) {
        // The side view: the model frame is not turned, so world = model with x negated.
        platform::D3DXVECTOR4 s = view->Viewport()->Transform(D3D(modelPos));
        const std::uint8_t* p =
            view->Picture().Pixel(static_cast<int>(s.x / s.w), static_cast<int>(s.y / s.w));
        return {p[2], p[1], p[0]};
    }
    // The lightest grey within `r` pixels of a model position.
    int Lightest(const Vector3& modelPos, int r = 2) {
        platform::D3DXVECTOR4 s = view->Viewport()->Transform(D3D(modelPos));
        const int x = static_cast<int>(s.x / s.w), y = static_cast<int>(s.y / s.w);
        int best = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const std::uint8_t* p = view->Picture().Pixel(x + dx, y + dy);
                best = std::max(best, (p[0] + p[1] + p[2]) / 3);
            }
        return best;
    }
    // A square facing the camera (model x = 0 plane), corners clockwise as seen, in `colour`.
    void AddSquareFacingTheCamera(int colour) {
        const int a = AddPoint(0, -0.6f, 0.1f), b = AddPoint(0, 0.2f, 0.1f), c = AddPoint(0, 0.2f, 0.9f),
                  d = AddPoint(0, -0.6f, 0.9f);
        AddFace({a, d, c, b}, colour);
    }
    void Keep(const char* name) {
        const char* dir = std::getenv("TALVER_TEST_PICTURES");
        const std::string path = std::string(dir && *dir ? dir : ".") + "/" + name;
        platform::SaveImageFile(path, view->Picture(), platform::ImageFileType::Png);
    }
};

} // namespace

TEST_F(View3DRenderTest, FaceTranslucentDiscAndColourKeyedTexture) {
    viewFlags = 0;
    const int red = AddColour(255, 0, 0);
    const int glass = AddColour(0, 0, 255, 0.5f);
    AddSquareFacingTheCamera(red);
    // A translucent twelve-cornered disc nearer the camera, half over the square.
    std::vector<int> ring;
    for (int k = 0; k < 12; ++k) {
        const float an = static_cast<float>(k) * 0.5235988f;
        ring.push_back(AddPoint(0.1f, -0.2f + 0.3f * std::cos(an), 0.1f + 0.3f * std::sin(an)));
    }
    const int disc = AddFace({0, 0, 0}, glass);
    model.groups[disc].g.f.corners = PoolRef::At(model.pool.count);
    for (int k = 11; k >= 0; --k)
        model.pool.data[model.pool.count++] = ring[static_cast<std::size_t>(k)];
    model.groups[disc].g.f.count = 12;
    // A textured square: a 2 x 2 texture, green and magenta, magenta keyed out.
    platform::Image img;
    img.width = img.height = 2;
    img.bgra = {0, 255, 0, 255, 255, 0, 255, 255, 255, 0, 255, 255, 0, 255, 0, 255};
    auto* tex = new RmTexture(img);
    tex->SetDecalTransparentColor(0xFFFF00FFu);
    tex->SetDecalTransparency(true);
    model.textures[0].texture = tex;
    model.textures[0].width = model.textures[0].height = 2;
    model.textureCount = 1;
    int e = AddPoint(0, -0.6f, -0.9f), f = AddPoint(0, 0.2f, -0.9f), g = AddPoint(0, 0.2f, -0.1f),
        h = AddPoint(0, -0.6f, -0.1f);
    const int textured = AddFace({e, h, g, f}, 1);
    ModelGroup& tg = model.groups[textured];
    tg.g.f.texture = 1;
    tg.g.f.tu = PoolRef::At(model.pool.count);
    tg.g.f.tv = PoolRef::At(model.pool.count + 4);
    // u, v in 1/50 pixel per corner e, h, g, f: (0,2) (2,2) (2,0) (0,0) pixels less the half texel.
    for (int u : {-25, 75, 75, -25})
        model.pool.data[model.pool.count++] = u;
    for (int v : {75, 75, -25, -25})
        model.pool.data[model.pool.count++] = v;
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Build();
    view->RenderScene();
    Keep("View3D_FaceDiscTexture.png");
    auto onRed = At({0, 0.1f, 0.8f});
    EXPECT_GT(onRed[0], 100);
    EXPECT_LT(onRed[1], 40);
    auto mixed = At({0, -0.25f, 0.2f}); // disc over the square
    EXPECT_GT(mixed[0], 60);
    EXPECT_GT(mixed[2], 60);
    // The disc over the background, clear of both squares: blue shows through its half cover, and
    // the same pixel drawn without the disc is the plain grey.
    const Vector3 discOnlyAt{0, -0.4f, 0.0f};
    auto discOnly = At(discOnlyAt);
    EXPECT_GT(discOnly[2], 60);
    EXPECT_GT(discOnly[2], discOnly[0] + 30) << "no blue over the grey";
    auto greenTexel = At({0, 0.0f, -0.75f});
    EXPECT_GT(greenTexel[1], 120);
    EXPECT_LT(greenTexel[0], 60);
    auto keyedTexel = At({0, 0.0f, -0.25f}); // magenta keyed: the grey background shows
    EXPECT_NEAR(keyedTexel[0], 77, 16);
    EXPECT_NEAR(keyedTexel[1], 77, 16);

    model.colours[glass].alpha = 0; // a colour this clear is not drawn
    Build();
    view->RenderScene();
    auto withoutDisc = At(discOnlyAt);
    EXPECT_NEAR(withoutDisc[0], 77, 6);
    EXPECT_NEAR(withoutDisc[2], 77, 6);
    EXPECT_GT(discOnly[2], withoutDisc[2] + 30) << "the disc adds no blue";
}

TEST_F(View3DRenderTest, TheShippedHelicopterIsDrawn) {
    testing_support::TempDir tmp;
    std::filesystem::copy(std::filesystem::path(TALVER_BUILT_DATA) / "HELI", tmp.Path() / "HELI");
    ASSERT_EQ(ReadModFile(model, "HELI\\TRAINER.MOD"), 0);
    viewFlags = 287;
    Build();
    view->RenderScene();
    Keep("View3D_Trainer.png");
    const platform::Image& pic = view->Picture();
    int model = 0, red = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const std::uint8_t* p = pic.Pixel(x, y);
            if (std::abs(p[0] - 77) + std::abs(p[1] - 77) + std::abs(p[2] - 77) > 30) ++model;
            if (p[2] > 120 && p[1] < 80 && p[0] < 80) ++red;
        }
    EXPECT_GT(model, 2000) << "the helicopter covers part of the view";
    EXPECT_GT(red, 300) << "its red fuselage shows";
}

namespace {

// The left side view's region as a guide plane source: a square of 0.8 model units about the
// anchor's y and z, on the bitmap's left half.
class SideViewRegion : public ViewsHooks {
  public:
    bool RegionCorner(int code, float u, float v, const Vector3& anchor, Vector3& out) override {
        if (code != VIEW_LEFT) return false;
        out = {anchor.x, 0.4f - 0.8f * v, -0.4f + 0.8f * u};
        return true;
    }
};

} // namespace

TEST_F(View3DRenderTest, GuidePlaneOverTheSelectedPoint) {
    viewFlags = VF_POINTS | VF_GUIDE_PLANE;
    const int p = AddPoint(0, 0, 0);
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    view->selectedPoint = p;
    Build();
    view->RenderScene();
    Keep("View3D_GuidePlane.png");
    ASSERT_NE(view->GuidePlane(), nullptr);
    // Without a reference view: a translucent yellow square of 1.2 units about the point.
    auto inside = At({0, 0.4f, 0.4f});
    EXPECT_GT(inside[0], 140);
    EXPECT_GT(inside[1], 140);
    EXPECT_LT(inside[2], 110);
    auto outside = At({0, 0.8f, 0.8f});
    EXPECT_NEAR(outside[0], 77, 16);
    EXPECT_NEAR(outside[2], 77, 16);

    // With the left side view: its region of the bitmap (green left, blue right) under the yellow.
    SideViewRegion views;
    SetViewsHooks(&views);
    platform::Image img;
    img.width = img.height = 2;
    img.bgra = {0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255};
    auto bitmap = platform::RefPtr<RmTexture>::Adopt(new RmTexture(img));
    model.bitmapTexture = bitmap.Get();
    view->regionTexCoord = [](int, float u, float v, float& tu, float& tv) {
        tu = u;
        tv = v;
        return true;
    };
    view->RenderScene();
    Keep("View3D_GuidePlaneBitmap.png");
    auto green = At({0, 0.1f, -0.2f}); // u = 0.25: the green texel's middle
    auto blue = At({0, 0.1f, 0.2f});   // u = 0.75: the blue one's, dimmed by the yellow
    EXPECT_GT(green[1], green[2] + 40);
    EXPECT_GT(blue[2], blue[1] + 10);
    auto beyond = At({0, 0.5f, 0.5f}); // outside the region now
    EXPECT_NEAR(beyond[0], 77, 16);
    SetViewsHooks(nullptr);
    view->regionTexCoord = nullptr;
    view->RenderScene(); // the plane lets go of the bitmap before it goes
    bitmap.Reset();
    model.bitmapTexture = nullptr;
}

// The object selected on its page shows its box in its own axes (scaled, about its reference
// point, 1 mm clear of its points); without a selected object nothing is drawn there.
TEST_F(View3DRenderTest, SelectedObjectShowsItsBox) {
    viewFlags = 0;
    const int ref = AddPoint(0, 0, 0);
    const int a = AddPoint(0, 0.05f, 0.05f), b = AddPoint(0, 0.15f, 0.12f);
    // Local coordinates with a y scale of 2: the points sit at y 0.05 and 0.15.
    model.points[a].localX = 0;
    model.points[a].localY = 0.025f;
    model.points[a].localZ = 0.05f;
    model.points[b].localX = 0;
    model.points[b].localY = 0.075f;
    model.points[b].localZ = 0.12f;
    ModelObject& o = model.objects[0];
    o.reference = ref;
    o.scale = {1, 2, 1};
    o.rotation = {0, 0, 0};
    o.firstPoint = a;
    o.pointCount = 2;
    o.firstGroup = o.groupCount = 0;
    model.objectCount = 1;
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Zoomed in on the object: 0.4 m across, so that millimetre lines show.
    view->hLow = view->vLow = 0.4;
    view->hHigh = view->vHigh = 0.6;
    view->UpdateCamera();
    Build();
    view->RenderScene();
    const int bare = Lightest({0, 0.151f, 0.085f});
    pages.page = ModelPage::Object;
    pages.row = 0;
    view->RenderScene();
    Keep("View3D_ObjectBox.png");
    // The box's edges along y and z, and its middle left empty.
    EXPECT_NEAR(bare, 77, 12) << "a box without a selected object";
    EXPECT_GT(Lightest({0, 0.151f, 0.085f}), 150) << "no upper edge";
    EXPECT_GT(Lightest({0, 0.049f, 0.085f}), 150) << "no lower edge";
    EXPECT_GT(Lightest({0, 0.1f, 0.121f}), 150) << "no edge beyond the far point";
    EXPECT_GT(Lightest({0, 0.1f, 0.049f}), 150) << "no edge before the near point";
    EXPECT_NEAR(Lightest({0, 0.1f, 0.085f}), 77, 12) << "the box is not hollow";
    EXPECT_NEAR(Lightest({0, 0.17f, 0.085f}), 77, 12) << "the box reaches beyond its points";
}

// With the face edges shown, the thin faces meeting the selected one in a rounded edge get their
// outline in the neighbour texture; a sharp neighbour and a face apart get none.
TEST_F(View3DRenderTest, RoundedNeighboursOfTheSelectedFaceAreOutlined) {
    viewFlags = VF_FACE_EDGES;
    const int p0 = AddPoint(0, 0, 0), p1 = AddPoint(0, 0.2f, 0), p2 = AddPoint(0, 0, 0.2f),
              p3 = AddPoint(0, 0.2f, 0.2f), p4 = AddPoint(0, -0.2f, 0.2f), p5 = AddPoint(0, -0.2f, 0),
              p6 = AddPoint(0, 0.5f, 0.5f), p7 = AddPoint(0, 0.6f, 0.5f), p8 = AddPoint(0, 0.5f, 0.6f);
    const int selected = AddFace({p0, p1, p2});
    AddFace({p1, p3, p2});               // rounded across the shared edge
    const int sharp = AddFace({p2, p4, p5}); // shares a corner
    AddFace({p6, p7, p8});               // apart
    ASSERT_TRUE(AppendRoundingPair(model, selected, sharp, 15000));
    SetRoundingState(model, FindRoundingPair(model, selected, sharp), 0);
    ASSERT_EQ(GetEdgeRounding(model, selected, sharp), 0);
    pages.page = ModelPage::Face;
    pages.row = selected;
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Build();
    // Groups of the selection overlay in the neighbour texture (group 0 is the selected face's).
    auto outlined = [&] {
        view->RenderScene();
        const RmMesh* overlay = model.meshSet.viewOverlay;
        int n = 0;
        for (int g = 1; overlay && g < overlay->GroupCount(); ++g)
            n += overlay->GetGroupTexture(g) != overlay->GetGroupTexture(0);
        return n;
    };
    const int one = outlined();
    Keep("View3D_RoundedNeighbours.png");
    EXPECT_GT(one, 0) << "the rounded neighbour has no outline";
    SetRoundingState(model, FindRoundingPair(model, selected, sharp), 1);
    EXPECT_EQ(outlined(), 2 * one) << "the neighbour rounded now is not outlined like the first";
    viewFlags = 0;
    EXPECT_EQ(outlined(), 0) << "outlines without the face edges shown";
}

// A resize the device cannot take (a back buffer beyond what the graphics can make) leaves the
// view blank; the next resize makes the device again and the model is drawn.
TEST_F(View3DRenderTest, AFailedResizeIsMadeGoodByTheNext) {
    static int argc = 1;
    static char name[] = "editor_view_gl_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> qt;
    if (!QApplication::instance()) qt = std::make_unique<QApplication>(argc, argv);
    viewFlags = 0;
    const int red = AddColour(255, 0, 0);
    AddSquareFacingTheCamera(red);
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Build();
    {
        CEditorApp app;
        View3DWindow window(view.get(), app);
        auto resize = [&](int w, int h) {
            const QSize old = window.size();
            window.resize(w, h);
            QResizeEvent event(window.size(), old);
            QApplication::sendEvent(&window, &event);
        };
        resize(60000, 60000);
        EXPECT_FALSE(view->HasDevice()) << "the graphics made a back buffer of 60000 x 60000";
        EXPECT_TRUE(view->DeviceLost());
        view->RenderScene(); // draws nothing, and does not fail
        resize(360, 280);
        ASSERT_TRUE(view->HasDevice()) << "the next resize did not make the device again";
        EXPECT_FALSE(view->DeviceLost());
        EXPECT_EQ(view->ClientWidth(), window.ClientWidth());
        EXPECT_EQ(view->ClientHeight(), window.ClientHeight());
        view->RenderScene();
        auto onRed = At({0, 0.1f, 0.8f});
        EXPECT_GT(onRed[0], 100) << "the model was not drawn after the device came back";
        EXPECT_LT(onRed[1], 40);
        view->onPicture = nullptr;
    }
}

// The view's sun (directional 0.6 over ambient 0.55) lights a face turned towards it nearly to its
// full colour; a face turned away from it keeps the ambient share.
TEST_F(View3DRenderTest, TheSunLightsFacesTurnedTowardsIt) {
    viewFlags = 0;
    const int red = AddColour(220, 30, 30);
    // The sun comes from the camera's side, above and left.
    AddSquareFacingTheCamera(red);
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Build();
    view->RenderScene();
    Keep("View3D_Sunlit.png");
    const auto lit = At({0, -0.2f, 0.5f});
    // 0.55 + 0.6 x cos(angle to the sun) of 220: about 219; without the sun 121.
    EXPECT_GT(lit[0], 190) << "red " << lit[0] << ": the sun does not reach the face";
    EXPECT_LT(lit[1], 45);
}
