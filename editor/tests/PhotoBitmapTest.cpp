// The multi-view bitmap of the photogrammetry editor: reading it (its ceiling, a file that cannot be read,
// the picture and the texture it gives), watching it for changes, its window's rubber band that defines a
// view, its outline of the texture region and its title, and a project read on its own bitmap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/TextureWnd.h"
#include "editor/ViewWnd.h"
#include "editor/tests/EditorTestApp.h"
#include "editor/tests/PhotoEditorFixture.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/ViewRecord.h"
#include "platform/base/tests/TempDir.h"
#include "platform/image/Image.h"
#include "platform/image/tests/OneBitBmp.h"

namespace {

using testing_support::WriteOneBitBmp;

TEST(PhotoWindowTest, RubberBandDefinesAView) {
    PhotoEditor e;
    WriteBmp("wide.bmp", 1024, 512);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "wide.bmp").string()));
    CTextureWnd* tw = Photo().textureWnd;
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(model.modelType, 1);
    EXPECT_EQ(tw->Title(), "Mehrseitenansicht - " + (e.tmp.Path() / "wide.bmp").string() + " (1024x512)");
    EXPECT_TRUE(CanDefineView(*e.app, ID_DEFINE_TOP));
    EXPECT_FALSE(CanDefineView(*e.app, ID_DEFINE_FRONT)); // no side or top view yet
    OnDefineView(*e.app, VIEW_TOP);
    ASSERT_EQ(e.app->EditMode, MODE_DEFINE_VIEW);
    auto press = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent ev(type, p, tw->mapToGlobal(p), b, bs, Qt::NoModifier);
        QApplication::sendEvent(tw, &ev);
    };
    press(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    press(QEvent::MouseMove, {200, 300}, Qt::NoButton, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, {200, 300}, Qt::LeftButton, Qt::NoButton);
    const ViewRecord* top = e.app->m_Views.FindView(VIEW_TOP);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rect.left, 200);
    EXPECT_EQ(top->rect.top, 100);
    EXPECT_EQ(top->rect.right, 400);
    EXPECT_EQ(top->rect.bottom, 300);
    ASSERT_NE(top->window, nullptr); // the window opened at once
    EXPECT_EQ(e.app->EditMode, MODE_NONE);
    EXPECT_FALSE(CanDefineView(*e.app, ID_DEFINE_BOTTOM));
    // A rubber band of 8 x 8 bitmap pixels is discarded; releasing outside clamps to pixel 511.
    OnDefineView(*e.app, VIEW_LEFT);
    press(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, {14, 18}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(e.app->m_Views.FindView(VIEW_LEFT), nullptr);
    OnDefineView(*e.app, VIEW_LEFT);
    press(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, {900, 700}, Qt::LeftButton, Qt::NoButton);
    const ViewRecord* left = e.app->m_Views.FindView(VIEW_LEFT);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->rect.right, 1022);
    EXPECT_EQ(left->rect.bottom, 511);
    // The rendered outline of the top view in red dots at client (100, 100)..(200, 300).
    QImage frame(512, 512, QImage::Format_RGB32);
    tw->Render(frame);
    int red = 0;
    for (int y = 110; y < 290; ++y)
        red += frame.pixel(100, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 40);
    // Views without windows cannot be found by delete-all; they go as well.
    for (ViewRecord& v : e.app->m_Views.All())
        if (v.window) {
            delete dynamic_cast<CViewWnd*>(v.window);
        }
    e.app->m_Views.DeleteAllViews();
    EXPECT_EQ(e.app->m_Views.CountDefined(), 0);
}

// A bitmap that cannot be read is not taken: no window for a first one, the old one stays else.
TEST(PhotoWindowTest, UnreadableBitmapIsNotOpened) {
    PhotoEditor e;
    e.tmp.Write("bad.bmp", "not a bitmap");
    const std::string bad = (e.tmp.Path() / "bad.bmp").string();
    EXPECT_FALSE(OpenMultiViewBitmapFile(*e.app, bad));
    EXPECT_EQ(Photo().textureWnd, nullptr);
    EXPECT_EQ(e.app->data.bitmapName, "");
    EXPECT_FALSE(e.messages.Calls().empty());
    QApplication::processEvents();
    WriteBmp("good.bmp", 300, 200);
    const std::string good = (e.tmp.Path() / "good.bmp").string();
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, good));
    EXPECT_FALSE(OpenMultiViewBitmapFile(*e.app, bad));
    EXPECT_EQ(e.app->data.bitmapName, good);
    EXPECT_EQ(Photo().bitmap.width(), 300);
}

// A photo may have 16384 x 12288 pixels (201 million), either way round; a row or a column more is refused
// from the header, with the photo's size and the ceiling, both of its bounds whichever was passed. The files
// claim their sizes but end after their headers, so the one within the ceiling is refused only later, as cut
// short, before any pixel is allocated.
TEST(PhotoWindowTest, PhotoCeilingIsTwoHundredMillionPixels) {
    PhotoEditor e;
    const struct {
        int w, h;
        const char* reason;
    } cases[] = {{16384, 12288, "BMP file is truncated"},
                 {12288, 16384, "BMP file is truncated"},
                 {16384, 12289,
                  "16384x12289 exceeds the largest accepted here (at most 16384 pixels a side and 201326592 "
                  "pixels in all)"},
                 {16385, 10,
                  "16385x10 exceeds the largest accepted here (at most 16384 pixels a side and 201326592 "
                  "pixels in all)"},
                 {16384, 16384,
                  "16384x16384 exceeds the largest accepted here (at most 16384 pixels a side and 201326592 "
                  "pixels in all)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string path = (e.tmp.Path() / "photo.bmp").string();
        WriteOneBitBmp(path, c.w, c.h, false);
        EXPECT_FALSE(OpenMultiViewBitmapFile(*e.app, path));
        EXPECT_EQ(Photo().textureWnd, nullptr);
        EXPECT_EQ(e.app->data.bitmapName, "");
        ASSERT_FALSE(e.messages.Calls().empty());
        const std::string& text = e.messages.Calls().back().text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        QApplication::processEvents();
    }
}

// The photo is read once: the picture holds the decoded pixels, drawn opaque whatever alpha the file has,
// and the 3D view's texture is the photo shrunk to fit a texture (4096 x 4096), with its alpha.
TEST(PhotoWindowTest, PhotoFileGivesThePictureAndATextureThatFits) {
    testing_support::TempDir tmp;
    platform::Image img;
    img.width = 8200;
    img.height = 6;
    img.hasAlpha = true;
    img.bgra.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = img.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(x >> 8);
            p[2] = static_cast<std::uint8_t>(40 * y), p[3] = static_cast<std::uint8_t>(x * 7);
        }
    const std::string path = (tmp.Path() / "wide.png").string();
    ASSERT_TRUE(platform::SaveImageFile(path, img, platform::ImageFileType::Png));

    PhotoFile photo;
    std::string error;
    ASSERT_TRUE(LoadPhotoFile(path, photo, true, &error)) << error;
    ASSERT_EQ(photo.picture.size(), QSize(8200, 6));
    EXPECT_EQ(photo.picture.format(), QImage::Format_RGB32);
    for (int y : {0, 5})
        for (int x : {0, 1, 255, 4099, 8199})
            EXPECT_EQ(photo.picture.pixel(x, y), qRgb(40 * y, (x >> 8) & 0xFF, x & 0xFF)) << x << "," << y;
    ASSERT_EQ(photo.texture.width, 4096);
    ASSERT_EQ(photo.texture.height, 2);
    EXPECT_TRUE(photo.texture.hasAlpha);
    for (int x = 0; x < photo.texture.width; ++x) {
        const std::uint8_t* t = photo.texture.Pixel(x, 1);
        const int from = t[0] | t[1] << 8;
        ASSERT_TRUE(from >= x * 8200 / 4096 && from <= (x + 1) * 8200 / 4096) << x << " from " << from;
        ASSERT_EQ(t[3], static_cast<std::uint8_t>(from * 7)) << x;
    }

    ASSERT_TRUE(LoadPhotoFile(path, photo, false, &error)) << error;
    EXPECT_EQ(photo.picture.width(), 8200);
    EXPECT_TRUE(photo.texture.Empty());
}

TEST(PhotoWindowTest, BitmapThatCannotBeLoadedKeepsTheViews) {
    PhotoEditor e;
    WriteBmp("views.bmp", 700, 400);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "views.bmp").string()));
    ViewRecord* top = e.app->m_Views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    CViewWnd w(*e.app, 0);
    e.tmp.Write("views.bmp", "not a bitmap");
    EXPECT_FALSE(Photo().textureWnd->ReloadBitmap(false));
    EXPECT_FALSE(e.messages.Calls().empty());
    EXPECT_EQ(Photo().bitmap.width(), 700);
    EXPECT_EQ(top->rect.right, 400);
    // A new size rescales the windowed views: right and bottom with the 0.5001 bias.
    WriteBmp("views.bmp", 1050, 200);
    EXPECT_TRUE(Photo().textureWnd->ReloadBitmap(false));
    EXPECT_EQ(top->rect.right, 600);
    EXPECT_EQ(top->rect.bottom, 100);
    top->window = nullptr;
}

TEST(PhotoWindowTest, BitmapWatchWaitsForAStableTime) {
    BitmapFileWatch watch;
    EXPECT_FALSE(watch.Changed(100, 100, 0));
    EXPECT_FALSE(watch.Changed(100, 105, 1000)); // just changed
    EXPECT_FALSE(watch.Changed(100, 106, 1400)); // still being written
    EXPECT_FALSE(watch.Changed(100, 106, 1800));
    EXPECT_TRUE(watch.Changed(100, 106, 1900));
}

// An image editor that saves by writing a new file leaves the bitmap missing for a moment: the
// watch waits for it instead of reloading nothing, and reloads whatever comes back.
TEST(PhotoWindowTest, BitmapWatchReloadsAFileThatCameBack) {
    struct Tick {
        std::int64_t known, now;
        std::uint32_t ms;
        bool reload;
    };
    const std::vector<std::vector<Tick>> series = {
        // Gone for a second, back with the same time stamp (seconds only).
        {{100, 100, 0, false}, {100, 0, 500, false}, {100, 0, 1000, false}, {100, 0, 1500, false},
         {100, 100, 2000, false}, {100, 100, 2500, true}, {100, 100, 3000, false}},
        // Back with a new time.
        {{100, 0, 0, false}, {100, 0, 600, false}, {100, 107, 1200, false}, {100, 107, 1700, true}},
        // Missing when it was last loaded, there again later.
        {{0, 0, 0, false}, {0, 0, 600, false}, {0, 200, 1200, false}, {0, 200, 1700, true}},
    };
    for (std::size_t i = 0; i < series.size(); ++i) {
        BitmapFileWatch watch;
        for (const Tick& t : series[i])
            EXPECT_EQ(watch.Changed(t.known, t.now, t.ms), t.reload) << "series " << i << " at " << t.ms;
    }
}

TEST(PhotoWindowTest, BitmapSavedAsANewFileIsReloaded) {
    PhotoEditor e;
    WriteBmp("views.bmp", 700, 400);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "views.bmp").string()));
    CTextureWnd& w = *Photo().textureWnd;
    const std::size_t said = e.messages.Calls().size();
    std::filesystem::remove(e.tmp.Path() / "views.bmp");
    for (std::uint32_t ms = 1000; ms <= 3000; ms += 500)
        w.CheckFile(ms);
    EXPECT_EQ(e.messages.Calls().size(), said) << "a missing file was reloaded";
    WriteBmp("views.bmp", 1050, 200);
    for (std::uint32_t ms = 3500; ms <= 5000; ms += 500)
        w.CheckFile(ms);
    EXPECT_EQ(Photo().bitmap.width(), 1050) << "the new file was not reloaded";
    EXPECT_EQ(e.messages.Calls().size(), said);
}

// The bitmap window outlines the bitmap area the textured faces use, one pixel wider all round.
TEST(PhotoWindowTest, BitmapWindowOutlinesTheTextureRegion) {
    PhotoEditor e;
    WriteBmp("wide.bmp", 1024, 512);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "wide.bmp").string()));
    model.texMinU = 101;
    model.texMaxU = 301;
    model.texMinV = 51;
    model.texMaxV = 151;
    QImage frame(512, 512, QImage::Format_RGB32);
    Photo().textureWnd->Render(frame);
    const QRgb blue = qRgb(125, 100, 255);
    int left = 0, top = 0;
    for (int i = 60; i < 140; ++i) {
        left += frame.pixel(50, i) == blue; // bitmap column 100
        top += frame.pixel(i, 50) == blue;  // bitmap row 50
    }
    EXPECT_GT(left, 20);
    EXPECT_GT(top, 20);
}

// The bitmap window's title names the bitmap as the project holds it: the full path before the
// project has one, the file name once it is saved beside the bitmap.
TEST(PhotoWindowTest, TheBitmapWindowsTitleFollowsTheProjectsNameOfTheBitmap) {
    PhotoEditor e;
    auto* frame = new CMainFrame(*e.app);
    e.app->m_pMainWnd.reset(frame);
    frame->show();
    WriteBmp("wide.bmp", 1024, 512);
    const std::string full = (e.tmp.Path() / "wide.bmp").string();
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, full));
    QMdiSubWindow* sub = Photo().textureWnd->SubWindow();
    EXPECT_EQ(sub->windowTitle().toStdString(), "Mehrseitenansicht - " + full + " (1024x512)");
    ASSERT_TRUE(e.app->SaveAs((e.tmp.Path() / "Neu.mop").string()));
    Photo().textureWnd->CheckFile(1000);
    EXPECT_EQ(sub->windowTitle().toStdString(), "Mehrseitenansicht - wide.bmp (1024x512)");
}

// A project read while another is open is read on its own bitmap: its views keep the rectangles it
// stores whatever size the previous bitmap had, and a rectangle reaching out of its bitmap is cut to it.
TEST(PhotoWindowTest, AProjectsViewsLieOnItsOwnBitmap) {
    PhotoEditor e;
    WriteBmp("a.bmp", 700, 400);
    WriteBmp("b.bmp", 1400, 800);
    {
        // Project B on b.bmp: a top view, and a side view reaching far out of the bitmap.
        auto record = std::make_unique<ModelRecord>();
        ClearModel(*record);
        ProjectData d;
        d.bitmapName = "b.bmp";
        const std::pair<int, ViewRect> views[] = {{VIEW_TOP, {100, 100, 700, 500}},
                                                  {VIEW_LEFT, {900, 300, 65536, 65536}}};
        for (int s = 0; s < 2; ++s) {
            ViewRecord r;
            r.code = views[s].first;
            r.rect = views[s].second;
            r.name = "Ansicht";
            r.cal = CViews::GetDefaultCalibration(r.code);
            StoreViewRecord(r, d.View(s));
        }
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(SerializeProject(*record, d, {}, bytes, nullptr));
        std::ofstream((e.tmp.Path() / "B.mop"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ClearModel(model);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "a.bmp").string()));
    ViewRecord* v = e.app->m_Views.AddView(VIEW_TOP);
    v->rect = {0, 0, 400, 200};
    CreateViewWindow(*e.app, e.app->m_Views.SlotOf(v));
    e.app->modified = 0;
    ASSERT_TRUE(e.app->OpenChosen((e.tmp.Path() / "B.mop").string()));
    EXPECT_EQ(Photo().bitmap.width(), 1400);
    const ViewRect& top = e.app->m_Views[0].rect;
    EXPECT_EQ(top.left, 100);
    EXPECT_EQ(top.top, 100);
    EXPECT_EQ(top.right, 700);
    EXPECT_EQ(top.bottom, 500);
    const ViewRect& side = e.app->m_Views[1].rect;
    EXPECT_EQ(side.left, 900);
    EXPECT_EQ(side.right, 1400);
    EXPECT_EQ(side.bottom, 800);
}

} // namespace
