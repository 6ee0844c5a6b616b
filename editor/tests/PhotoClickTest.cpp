// Clicks in a view window while a page defines a face, a cylinder or a control-surface axis: on
// the shipped calibrated example, the clicked point goes to the defining page; during a
// control-surface definition only the points of that surface count.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/EditorResources.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/TextureWnd.h"
#include "editor/ViewWnd.h"
#include "editor/tests/EditorTestApp.h"
#include "modeldata/PointOps.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"

namespace {

// A page that is defining, and the points it was given.
class DefiningPage : public PageCommands {
  public:
    bool Defining(ModelPage page) override { return page == defining; }
    void AddDefinitionPoint(ModelPage page, int point) override { given.push_back({page, point}); }
    int DefinitionFunction() override { return function; }
    ModelPage defining = ModelPage::None;
    int function = 0;
    std::vector<std::pair<ModelPage, int>> given;
};

class PhotoClickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path share = std::filesystem::path(TALVER_BUILT_DATA) / "Fotogrammetrie";
        for (const char* name : {"Hubschrauber.bmp", "Hubschrauber kalibriert.mop"})
            std::filesystem::copy_file(share / name, tmp.Path() / name);
        platform::SetAppMessages(&messages);
        platform::AppProfile().SetPath(".\\TOQ.INI");
        app = std::make_unique<CEditorApp>();
        ClearModel(model);
        app->m_Views.Clear();
        InstallPhotoHooks(*app);
        ASSERT_TRUE(app->OpenProject((tmp.Path() / "Hubschrauber kalibriert.mop").string()));
        ASSERT_EQ(app->m_Views.CountDefined(), 3);
        SetPageCommands(&page);
    }
    void TearDown() override {
        SetPageCommands(nullptr);
        for (ViewRecord& v : app->m_Views.All())
            if (auto* w = dynamic_cast<CViewWnd*>(v.window)) {
                v.window = nullptr;
                delete w;
            }
        if (Photo().textureWnd) delete Photo().textureWnd;
        Photo() = PhotoState{};
        ReleaseModel3D(model);
        app.reset();
        platform::SetAppMessages(nullptr);
    }
    CViewWnd& Side() { return *dynamic_cast<CViewWnd*>(app->m_Views.FindView(VIEW_LEFT)->window); }
    QPoint At(const Vector3& p) {
        CViewWnd& w = Side();
        QImage img(w.width(), w.height(), QImage::Format_RGB32);
        w.Render(img);
        const int s = app->m_Views.SlotOf(app->m_Views.FindView(VIEW_LEFT));
        int x = -1, y = -1;
        EXPECT_TRUE(app->m_Views.ProjectToClient(s, w.Port(), p, x, y));
        return {x, y};
    }

    testing_support::TempDir tmp;
    platform::ScriptedMessageService messages;
    std::unique_ptr<CEditorApp> app;
    DefiningPage page;
};

TEST_F(PhotoClickTest, APointClickedInAViewGoesToTheDefiningPage) {
    // Two points on one spot of the side view (they differ only in x, which it cannot see); the
    // first belongs to the elevator (special function 7).
    const Vector3 spot{0.02f, -0.1f, -0.3f};
    const int elevator = InsertPoint(*app, spot);
    const int other = InsertPoint(*app, {0.05f, spot.y, spot.z});
    model.points[elevator].SpecialFunction = 7;
    const QPoint click = At(spot);
    ASSERT_EQ(Side().HitPoint(click), other) << "normally the last point on the spot is taken";

    page.defining = ModelPage::Face;
    Side().MouseDown(click);
    page.defining = ModelPage::Cylinder;
    Side().MouseDown(click);
    page.defining = ModelPage::Rudder;
    page.function = 7;
    Side().MouseDown(click);
    const std::vector<std::pair<ModelPage, int>> expected = {
        {ModelPage::Face, other}, {ModelPage::Cylinder, other}, {ModelPage::Rudder, elevator}};
    EXPECT_EQ(page.given, expected);
    EXPECT_EQ(app->EditPhase, 0) << "a definition click drags nothing";

    // A click beside every point while a face is defined clears the selection and gives nothing.
    app->m_Views.selectedPoint = other;
    page.defining = ModelPage::Face;
    Side().MouseDown(click + QPoint(40, 0));
    EXPECT_EQ(page.given.size(), 3u);
    EXPECT_EQ(app->m_Views.selectedPoint, -1);
    // Without a definition the same click on the point starts its drag.
    page.defining = ModelPage::None;
    Side().MouseDown(click);
    EXPECT_EQ(app->EditMode, MODE_MOVE_POINT);
    EXPECT_EQ(app->m_Views.selectedPoint, other);
    Side().MouseUp(click);
}

} // namespace
