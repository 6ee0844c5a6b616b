// Photogrammetry from the shipped example as a user does it, on the real windows: the multi-view
// bitmap opened, three views declared by rubber bands and calibrated by dragging their origins,
// the reference dimension and isolines onto the photographs; then a point placed from two views,
// a face clicked in a view window and textured from a view, and the result in the 3D view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "editor-pages/FListCtrl.h"
#include "editor-pages/FacePage.h"
#include "editor/EditorApp.h"
#include "editor/EditorResources.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/TextureWnd.h"
#include "editor/View3D.h"
#include "editor/ViewWnd.h"
#include "editor/tests/EditorTestApp.h"
#include "modeldata/ModFile.h"
#include "modeldata/PointOps.h"
#include "modeldata/ProjectFile.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"
#include "platform/gfx/D3DX.h"
#include "platform/image/Image.h"
#include "platform/ui/MessageService.h"

namespace {

const std::string kShare = std::string(TALVER_BUILT_DATA) + "/";

struct D2 {
    double x = 0, y = 0;
};

// The example's own calibration (the generator's), read from its calibrated project: where model
// points lie on the bitmap. The test calibrates anew through the windows and compares with it.
class Truth {
  public:
    bool Load() {
        std::string bytes, error;
        if (!platform::ReadFileBytes(kShare + "Fotogrammetrie/Hubschrauber kalibriert.mop", bytes))
            return false;
        ClearModel(*record_);
        ProjectData d;
        std::vector<std::string> tex;
        if (!ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                          *record_, d, tex, &error))
            return false;
        views_ = std::make_unique<CViews>(*record_, &flags_);
        return views_->LoadFrom(d, &error);
    }
    void SetBitmapSize(int w, int h) {
        record_->bitmapWidth = w;
        record_->bitmapHeight = h;
    }
    const ViewRect& Rect(int code) const { return views_->FindView(code)->rect; }
    // A model position on the bitmap, in bitmap pixels.
    D2 At(int code, const Vector3& p) const {
        const ViewRecord* v = views_->FindView(code);
        DPoint q;
        EXPECT_TRUE(views_->ProjectPoint(views_->SlotOf(v), p, q));
        return {v->rect.left + q.x, v->rect.top + q.y};
    }
    D2 DimensionEnd(int end) const {
        const ViewRecord& v = (*views_)[views_->dim.slot];
        const double fx = end == 1 ? views_->dim.x1 : views_->dim.x2,
                     fy = end == 1 ? views_->dim.y1 : views_->dim.y2;
        return {v.rect.left + fx * v.rect.Width(), v.rect.top + fy * v.rect.Height()};
    }

  private:
    std::unique_ptr<ModelRecord> record_ = std::make_unique<ModelRecord>();
    int flags_ = 287;
    std::unique_ptr<CViews> views_;
};

class PhotoAcceptanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetAppMessages(&messages);
        std::filesystem::copy_file(kShare + "Fotogrammetrie/Hubschrauber.bmp",
                                   tmp.Path() / "Hubschrauber.bmp");
        platform::AppProfile().SetPath(".\\TOQ.INI");
        app = std::make_unique<CEditorApp>();
        ClearModel(model);
        app->m_Views.Clear();
        app->ViewFlags() = 287;
        InstallPhotoHooks(*app);
        PhotoModelTypeQuestion() = [] { return 0; }; // a helicopter
        auto* view = new CView3D(true);
        app->m_pView3D.reset(view); // the application owns it
        theView3D = view;
        view->CreateScene();
        ASSERT_EQ(view->CreateDeviceAndViewport(400, 300), 0);
        view->SetBackground();
        ModelReady = 1;
        ASSERT_TRUE(truth.Load());
        ASSERT_EQ(ReadModFile(*heli, kShare + "HELI/TRAINER.MOD"), 0);
    }
    void TearDown() override {
        for (ViewRecord& v : app->m_Views.All())
            if (auto* w = dynamic_cast<CViewWnd*>(v.window)) {
                v.window = nullptr;
                delete w;
            }
        if (Photo().textureWnd) delete Photo().textureWnd;
        Photo() = PhotoState{};
        ModelReady = 0;
        DetachRotorFrames(model);
        ReleaseModel3D(model);
        app.reset();
        PhotoModelTypeQuestion() = nullptr;
        platform::SetAppMessages(nullptr);
    }

    CViewWnd& Window(int code) { return *dynamic_cast<CViewWnd*>(app->m_Views.FindView(code)->window); }
    // Paints a view window as the screen would: the handles' client positions are stored then.
    QImage Paint(int code) {
        CViewWnd& w = Window(code);
        QImage img(w.width(), w.height(), QImage::Format_RGB32);
        w.Render(img);
        return img;
    }
    // A bitmap position in a view window's client coordinates.
    QPoint Client(int code, D2 b) {
        const ViewRect& r = app->m_Views.FindView(code)->rect;
        const ViewPort port = Window(code).Port();
        return {static_cast<int>(std::lround((b.x - r.left) * port.zoom + port.panX)),
                static_cast<int>(std::lround((b.y - r.top) * port.zoom + port.panY))};
    }
    D2 Bitmap(int code, const Vector3& p) {
        const ViewRecord* v = app->m_Views.FindView(code);
        DPoint q;
        EXPECT_TRUE(app->m_Views.ProjectPoint(app->m_Views.SlotOf(v), p, q));
        return {v->rect.left + q.x, v->rect.top + q.y};
    }
    void Drag(int code, QPoint press, QPoint mouseTo, int mode) {
        CViewWnd& w = Window(code);
        Paint(code);
        w.MouseDown(press);
        ASSERT_EQ(app->EditPhase, 2) << "nothing taken at " << press.x() << "," << press.y();
        ASSERT_EQ(app->EditMode, mode) << "something else taken at " << press.x() << "," << press.y();
        Photo().startMs -= 1000;
        w.MouseMove(mouseTo, Qt::NoModifier);
        w.MouseUp(mouseTo);
        Paint(code);
    }

    // The rubber band on the multi-view bitmap window, from bitmap corner to bitmap corner.
    void DefineView(int code, const ViewRect& r) {
        OnDefineView(*app, code);
        ASSERT_EQ(app->EditMode, MODE_DEFINE_VIEW);
        CTextureWnd* tw = Photo().textureWnd;
        const double sx = Photo().bitmap.width() / 512.0, sy = Photo().bitmap.height() / 512.0;
        const QPoint from(static_cast<int>(std::ceil(r.left / sx)), static_cast<int>(std::ceil(r.top / sy)));
        const QPoint to(std::min(511, static_cast<int>(r.right / sx)),
                        std::min(511, static_cast<int>(r.bottom / sy)));
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
            QMouseEvent ev(type, p, tw->mapToGlobal(p), b, bs, Qt::NoModifier);
            QApplication::sendEvent(tw, &ev);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        ASSERT_NE(app->m_Views.FindView(code), nullptr);
        ASSERT_NE(app->m_Views.FindView(code)->window, nullptr) << "the view window opened";
        Paint(code);
    }

    // Moves a view's origin: the press on its axis line (away from the origin and other handles),
    // the origin dragged onto where the photograph has the model origin.
    void PlaceOrigin(int code) {
        CViewWnd& w = Window(code);
        Paint(code);
        const ViewRecord& v = *app->m_Views.FindView(code);
        const QPoint origin(v.cal.clientX, v.cal.clientY);
        QPoint press;
        bool found = false;
        for (int d = 12; d < 80 && !found; d += 2)
            for (const QPoint step : {QPoint(d, 0), QPoint(-d, 0), QPoint(0, d), QPoint(0, -d)}) {
                const QPoint p = origin + step;
                if (w.HitAxisLine(p) >= 0 && w.HitAxisEnd(p) < 0 && w.HitIsoLine(p) < 0 &&
                    w.HitDimension(p) < 0) {
                    press = p;
                    found = true;
                    break;
                }
            }
        ASSERT_TRUE(found);
        const QPoint target = Client(code, truth.At(code, {0, 0, 0}));
        Drag(code, press, target - (origin - press), MODE_MOVE_ORIGIN);
        EXPECT_EQ(app->EditMode, MODE_NONE);
    }

    // Inserts an isoline pair across `axis` and drags both lines onto the plane at `value`.
    void PlaceIsoLinePair(int axis, double value) {
        int first = -1;
        ASSERT_EQ(app->m_Views.InsertIsoLinePair(axis, &first), InsertResult::Inserted);
        const IsoLine& l = app->m_Views[first].isoLines[app->m_Views[first].selectedIsoLine];
        const int pairs[2][2] = {{first, app->m_Views[first].selectedIsoLine},
                                 {l.partnerSlot, l.partnerIndex}};
        Vector3 onPlane{0, 0, 0};
        (axis == 0 ? onPlane.x : axis == 1 ? onPlane.y : onPlane.z) = static_cast<float>(value);
        for (const auto& [slot, index] : pairs) {
            const int code = app->m_Views[slot].code;
            CViewWnd& w = Window(code);
            Paint(code);
            const IsoLine& line = app->m_Views[slot].isoLines[index];
            // A spot on this line that no other mark claims.
            QPoint press;
            bool found = false;
            for (int t = 0; t < 300 && !found; t += 3)
                for (int sign : {1, -1}) {
                    const QPoint p(
                        static_cast<int>(std::lround(line.clientX + sign * t * std::cos(line.angle))),
                        static_cast<int>(std::lround(line.clientY - sign * t * std::sin(line.angle))));
                    if (w.HitIsoLine(p) == index && w.HitIsoPoint(p) < 0) {
                        press = p;
                        found = true;
                        break;
                    }
                }
            ASSERT_TRUE(found) << "isoline " << index << " of view " << code;
            Drag(code, press, Client(code, truth.At(code, onPlane)), MODE_MOVE_ISOLINE);
        }
    }

    // Steps of the journey below.
    void OpenBitmapAndDeclareViews() {
        // 1. The shipped bitmap, a helicopter.
        ASSERT_TRUE(OpenMultiViewBitmapFile(*app, (tmp.Path() / "Hubschrauber.bmp").string()));
        ASSERT_NE(Photo().textureWnd, nullptr);
        EXPECT_EQ(model.modelType, 0);
        truth.SetBitmapSize(Photo().bitmap.width(), Photo().bitmap.height());

        // 2. Three views declared by rubber bands on the photographs' frames.
        for (int code : {VIEW_LEFT, VIEW_TOP, VIEW_FRONT})
            DefineView(code, truth.Rect(code));
        EXPECT_EQ(app->m_Views.dim.slot, 0) << "the side view carries the rotor radius";
    }
    void PlaceOriginsAndDimension() {
        // 3. Calibration: origins, the rotor radius from the hub to the blade tip, two isolines per axis.
        for (int code : {VIEW_LEFT, VIEW_TOP, VIEW_FRONT})
            PlaceOrigin(code);
        for (int end : {1, 2}) {
            Paint(VIEW_LEFT);
            const ViewDimension& d = app->m_Views.dim;
            const QPoint at = end == 1 ? QPoint(d.clientX1, d.clientY1) : QPoint(d.clientX2, d.clientY2);
            Drag(VIEW_LEFT, at, Client(VIEW_LEFT, truth.DimensionEnd(end)), MODE_PLACE_DIMENSION);
        }
    }
    void ChooseTarget(Vector3& target) {
        // The planes of the isolines: one in each half of the helicopter's extent, clear of the spots
        // the point is taken at below (a press there must find the point, not an isoline).
        // The point to place: the first of the helicopter's own points off every axis plane.
        target = {0, 0, 0};
        for (int i = 0; i < heli->pointCount; ++i) {
            const ModelPoint& q = heli->points[i];
            if (std::fabs(q.x) > 0.04f && std::fabs(q.y) > 0.04f && std::fabs(q.z) > 0.04f) {
                target = {q.x, q.y, q.z};
                break;
            }
        }
        ASSERT_NE(target.x, 0.0f);
    }
    void PlaceIsoLines(const Vector3& target, const Vector3& start) {
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        for (int i = 0; i < heli->pointCount; ++i) {
            const float c[3] = {heli->points[i].x, heli->points[i].y, heli->points[i].z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min<double>(lo[k], c[k]);
                hi[k] = std::max<double>(hi[k], c[k]);
            }
        }
        for (int axis : {Z_AXE, Y_AXE, X_AXE})
            for (const auto& fractions : {std::vector<double>{0.2, 0.25, 0.3, 0.15, 0.35, 0.1},
                                          std::vector<double>{0.8, 0.75, 0.7, 0.85, 0.65, 0.9}})
                for (double f : fractions) {
                    const double value = lo[axis] + (hi[axis] - lo[axis]) * f;
                    const float h[3] = {target.x, target.y, target.z}, st[3] = {start.x, start.y, start.z};
                    if (std::fabs(value - h[axis]) < 0.015 || std::fabs(value - st[axis]) < 0.015) continue;
                    PlaceIsoLinePair(axis, value);
                    break;
                }
        ASSERT_EQ(app->m_Views.CountIsoLines(0), 4);
        ASSERT_EQ(app->m_Views.CountIsoLines(1), 4);
        ASSERT_EQ(app->m_Views.CountIsoLines(2), 4);
    }
    void CheckCalibration() {
        for (int code : {VIEW_LEFT, VIEW_TOP, VIEW_FRONT})
            Paint(code); // the top and front views derive their origins along the shared axis
        EXPECT_EQ(app->m_Views.FindView(VIEW_TOP)->cal.axes[X_AXE].state, 2);
        EXPECT_EQ(app->m_Views.FindView(VIEW_FRONT)->cal.axes[X_AXE].state, 2);
        // Calibrated: the helicopter's own points land where the photographs show them.
        for (int i = 0; i < heli->pointCount; i += 5) {
            const Vector3 p{heli->points[i].x, heli->points[i].y, heli->points[i].z};
            for (int code : {VIEW_LEFT, VIEW_TOP, VIEW_FRONT}) {
                const D2 ours = Bitmap(code, p), theirs = truth.At(code, p);
                EXPECT_NEAR(ours.x, theirs.x, 2.5) << "point " << i << " view " << code;
                EXPECT_NEAR(ours.y, theirs.y, 2.5) << "point " << i << " view " << code;
            }
        }
    }
    void PlacePointFromTwoViews(const Vector3& start, const Vector3& target, int& p) {
        // 4. That point placed from two views: the side view gives y and z, the top view x and z.
        p = InsertPoint(*app, start);
        ASSERT_EQ(p, 0);
        Drag(VIEW_LEFT, Client(VIEW_LEFT, Bitmap(VIEW_LEFT, start)),
             Client(VIEW_LEFT, truth.At(VIEW_LEFT, target)), MODE_MOVE_POINT);
        const Vector3 afterSide{model.points[p].x, model.points[p].y, model.points[p].z};
        EXPECT_FLOAT_EQ(afterSide.x, start.x) << "the side view cannot measure x";
        Drag(VIEW_TOP, Client(VIEW_TOP, Bitmap(VIEW_TOP, afterSide)),
             Client(VIEW_TOP, truth.At(VIEW_TOP, target)), MODE_MOVE_POINT);
        EXPECT_NEAR(model.points[p].x, target.x, 0.01);
        EXPECT_NEAR(model.points[p].y, target.y, 0.01);
        EXPECT_NEAR(model.points[p].z, target.z, 0.01);
    }
    void DefineAndTextureFace(CModF& page, int p, const Vector3& target, int& targetCorner) {
        // 5. Two more points, and a face defined by clicking its corners in the top view.
        const int a = InsertPoint(*app, {target.x + 0.12f, target.y, target.z - 0.25f});
        const int b = InsertPoint(*app, {target.x - 0.12f, target.y, target.z - 0.25f});
        page.UpdateList(-1);
        page.define->click();
        ASSERT_TRUE(PageCmds().Defining(ModelPage::Face));
        Paint(VIEW_TOP);
        // Clicked so that the face's front is the side the 3D view below looks at.
        for (int corner : {p, b, a, p})
            Window(VIEW_TOP).MouseDown(Client(VIEW_TOP, Bitmap(VIEW_TOP, PointPos(model, corner))));
        EXPECT_FALSE(PageCmds().Defining(ModelPage::Face)) << "the first corner again ends the definition";
        ASSERT_EQ(model.groupCount, 1);
        const ModelGroup& face = model.groups[0];
        ASSERT_EQ(face.g.f.count, 3);
        const int* corners = model.pool.data + face.g.f.corners.Index();
        const int clicked[] = {p, a, b};
        EXPECT_TRUE(std::is_permutation(corners, corners + 3, clicked));
        targetCorner = static_cast<int>(std::find(corners, corners + 3, p) - corners);
        // Textured from the top view, which shows the fuselage there.
        page.List()->selectRow(0);
        const int item = page.front->findData(VIEW_TOP);
        ASSERT_GE(item, 0);
        page.front->setCurrentIndex(item);
        emit page.front->activated(item);
        EXPECT_EQ(face.g.f.texture, VIEW_TOP);
    }
    void ShowFaceIn3DView(const Vector3& target, int targetCorner) {
        const ModelGroup& face = model.groups[0];
        // 6. The 3D view shows the face with the photograph on it.
        modelSnapshot.pointCount = -1;
        ::RefreshModel3D();
        const D2 corner = Bitmap(VIEW_TOP, target);
        EXPECT_NEAR(model.pool.data[face.g.f.tu.Index() + targetCorner] / 50.0, corner.x, 1.0);
        EXPECT_NEAR(model.pool.data[face.g.f.tv.Index() + targetCorner] / 50.0, corner.y, 1.0);
        CView3D& view = *app->m_pView3D;
        app->ViewFlags() &= ~VF_AXES;
        view.SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        view.Turn(0, -90); // tilted: the face lies flat
        view.Zoom(120, 1.0);
        view.Zoom(120, 1.0);
        view.RenderScene();
        if (const char* dir = std::getenv("TALVER_TEST_PICTURES"); dir && *dir) {
            platform::SaveImageFile(std::string(dir) + "/PhotoAcceptance_3D.png", view.Picture(),
                                    platform::ImageFileType::Png);
            Paint(VIEW_TOP).save(QString::fromStdString(std::string(dir) + "/PhotoAcceptance_TopView.png"));
            Paint(VIEW_LEFT).save(QString::fromStdString(std::string(dir) + "/PhotoAcceptance_SideView.png"));
        }
        // The face, tilted towards the viewer, covers part of the view's grey in the photograph's colours.
        int covered = 0;
        const platform::Image& pic = view.Picture();
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const std::uint8_t* px = pic.Pixel(x, y);
                covered += std::abs(px[0] - 77) + std::abs(px[1] - 77) + std::abs(px[2] - 77) > 30;
            }
        EXPECT_GT(covered, 400);
    }
    void CheckFaceFollowsPhotograph() {
        const ModelGroup& face = model.groups[0];
        const int* corners = model.pool.data + face.g.f.corners.Index();
        CView3D& view = *app->m_pView3D;
        const platform::Image& pic = view.Picture();
        // Each pixel of the face has the photograph's colour where the face's texture coordinates put
        // it, up to the light's brightness: across the fuselage's red, the canopy's dark and the paper's
        // white the two go together. The place on the bitmap comes from where the pick meets the face,
        // between its corners' coordinates (not from the drawn mesh's own).
        std::vector<double> drawn, photo;
        const QImage& bitmap = Photo().bitmap;
        platform::D3DXVECTOR3 cornerAt[3];
        D2 cornerOnBitmap[3];
        const platform::D3DXMATRIX toWorld = view.ModelFrame()->World();
        for (int k = 0; k < 3; ++k) {
            const Vector3 q = PointPos(model, corners[k]);
            const platform::D3DXVECTOR3 local(-q.x, q.y, q.z);
            platform::D3DXVec3TransformCoord(&cornerAt[k], &local, &toWorld);
            cornerOnBitmap[k] = {model.pool.data[face.g.f.tu.Index() + k] / 50.0,
                                 model.pool.data[face.g.f.tv.Index() + k] / 50.0};
        }
        const auto onBitmap = [&](const platform::D3DXVECTOR3& at) {
            auto dot = [](const platform::D3DXVECTOR3& a, const platform::D3DXVECTOR3& b) {
                return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                       static_cast<double>(a.z) * b.z;
            };
            const platform::D3DXVECTOR3 e1 = cornerAt[1] - cornerAt[0], e2 = cornerAt[2] - cornerAt[0],
                                        d = at - cornerAt[0];
            const double s11 = dot(e1, e1), s12 = dot(e1, e2), s22 = dot(e2, e2), p1 = dot(d, e1),
                         p2 = dot(d, e2);
            const double det = s11 * s22 - s12 * s12, v = (s22 * p1 - s12 * p2) / det,
                         w = (s11 * p2 - s12 * p1) / det;
            const double u = 1 - v - w;
            return D2{u * cornerOnBitmap[0].x + v * cornerOnBitmap[1].x + w * cornerOnBitmap[2].x,
                      u * cornerOnBitmap[0].y + v * cornerOnBitmap[1].y + w * cornerOnBitmap[2].y};
        };
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const auto hits =
                    view.Viewport()->Pick(view.ModelFrame(), static_cast<float>(x), static_cast<float>(y));
                if (hits.empty() || view.pick.FindGroup(static_cast<platform::rm::RmMesh*>(hits[0].visual),
                                                        hits[0].group, hits[0].face) != 0)
                    continue;
                const D2 texel = onBitmap(hits[0].position);
                const int bx = static_cast<int>(std::lround(texel.x)),
                          by = static_cast<int>(std::lround(texel.y));
                if (bx < 1 || by < 1 || bx + 1 >= bitmap.width() || by + 1 >= bitmap.height()) continue;
                double mean[3] = {0, 0, 0}; // the texels around: a screen pixel covers about that many
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QRgb t = bitmap.pixel(bx + dx, by + dy);
                        mean[0] += qRed(t) / 9.0, mean[1] += qGreen(t) / 9.0, mean[2] += qBlue(t) / 9.0;
                    }
                const std::uint8_t* px = pic.Pixel(x, y);
                for (int c = 0; c < 3; ++c) {
                    drawn.push_back(px[2 - c]);
                    photo.push_back(mean[c]);
                }
            }
        ASSERT_GT(drawn.size(), 3u * 200) << "the face covers too few pixels to compare";
        const auto spread = [](const std::vector<double>& v) {
            double m = 0, s = 0;
            for (double a : v)
                m += a / static_cast<double>(v.size());
            for (double a : v)
                s += (a - m) * (a - m);
            return std::make_pair(m, std::sqrt(s / static_cast<double>(v.size())));
        };
        const auto [drawnMean, drawnSpread] = spread(drawn);
        const auto [photoMean, photoSpread] = spread(photo);
        ASSERT_GT(photoSpread, 30) << "the photograph under the face is too plain to tell";
        double together = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            together += (drawn[i] - drawnMean) * (photo[i] - photoMean) / static_cast<double>(drawn.size());
        EXPECT_GT(drawnSpread > 0 ? together / (drawnSpread * photoSpread) : 0.0, 0.85)
            << "the face's colours do not follow the photograph";
    }

    testing_support::TempDir tmp;
    platform::ScriptedMessageService messages;
    std::unique_ptr<CEditorApp> app;
    Truth truth;
    std::unique_ptr<ModelRecord> heli = std::make_unique<ModelRecord>();
};

TEST_F(PhotoAcceptanceTest, ThreeViewsCalibratedAPointFromTwoViewsAndAFaceInThe3DView) {
    ASSERT_NO_FATAL_FAILURE(OpenBitmapAndDeclareViews());
    ASSERT_NO_FATAL_FAILURE(PlaceOriginsAndDimension());
    Vector3 target{0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(ChooseTarget(target));
    const Vector3 start{-0.03f, -0.05f, 0.04f}; // clear of the axes
    ASSERT_NO_FATAL_FAILURE(PlaceIsoLines(target, start));
    ASSERT_NO_FATAL_FAILURE(CheckCalibration());
    int p = -1;
    ASSERT_NO_FATAL_FAILURE(PlacePointFromTwoViews(start, target, p));
    CModF page;
    int targetCorner = -1;
    ASSERT_NO_FATAL_FAILURE(DefineAndTextureFace(page, p, target, targetCorner));
    ASSERT_NO_FATAL_FAILURE(ShowFaceIn3DView(target, targetCorner));
    CheckFaceFollowsPhotograph();
}

} // namespace
