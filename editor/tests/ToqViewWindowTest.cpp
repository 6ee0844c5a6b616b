// View windows of a photo project through the real program on a desktop of its own: a view larger than
// the main window's area is shown whole in its window and acts at picture points, a view reaching out of
// its photo is cut to it, and a band drawn beside a maximised window is the view stored, its window
// restored into the area.
// Before the journey's header, which brings Xlib and its macros (None).
#include "editor/tests/ToqViewsFixture.h"

namespace toq_journey {

namespace {

// A photo project as the editor writes one: `views` (code and rectangle) on a photo of `size`, the
// first view carrying the dimension. The photo is white with a red block at each view's upper left
// corner and a blue one at its lower right, so that a picture shows which part of a view it holds.
struct PhotoView {
    int code;
    ViewRect rect;
};
void WritePhotoProject(const fs::path& folder, const std::string& name, QSize size,
                       const std::vector<PhotoView>& views, std::vector<ViewRect> marked = {},
                       bool aeroplane = false) {
    fs::create_directories(folder);
    QImage photo(size, QImage::Format_Indexed8);
    photo.setColorTable({qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)});
    photo.fill(0);
    for (const PhotoView& v : views)
        marked.push_back(v.rect);
    for (const ViewRect& r : marked) {
        if (!QRect(0, 0, size.width(), size.height()).contains(QRect(r.left, r.top, r.Width(), r.Height())))
            continue;
        for (int y = r.top; y < r.top + 200; ++y)
            for (int x = r.left; x < r.left + 200; ++x)
                photo.setPixel(x, y, 1);
        for (int y = r.bottom - 200; y < r.bottom; ++y)
            for (int x = r.right - 200; x < r.right; ++x)
                photo.setPixel(x, y, 2);
    }
    ASSERT_TRUE(photo.save(QString::fromStdString((folder / (name + ".bmp")).string()), "BMP"));
    auto record = std::make_unique<ModelRecord>();
    ClearModel(*record);
    record->modelType = aeroplane ? 1 : 0;
    ProjectData d;
    d.bitmapName = name + ".bmp";
    for (std::size_t s = 0; s < views.size(); ++s) {
        ViewRecord v;
        v.code = views[s].code;
        v.rect = views[s].rect;
        v.name = "Ansicht " + std::to_string(s);
        v.cal = CViews::GetDefaultCalibration(v.code);
        StoreViewRecord(v, d.View(static_cast<int>(s)));
    }
    ViewDimension dim;
    dim.slot = views.empty() ? -1 : 0;
    StoreViewDimension(dim, d.viewsHead);
    std::vector<std::uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(SerializeProject(*record, d, {}, bytes, &why)) << why;
    std::ofstream(folder / (name + ".mop"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// How a view window shows its view: where its client area is (main-window coordinates) and the view's
// rectangle fitted into it, keeping its aspect ratio.
struct ShownView {
    QRect client;
    ViewRect rect;
    double zoom = 0;
    QPoint pan;
    // Where a bitmap point of the view shows, in main-window coordinates.
    QPoint At(QPointF bitmap) const {
        return client.topLeft() + pan +
               QPoint(static_cast<int>((bitmap.x() - rect.left) * zoom),
                      static_cast<int>((bitmap.y() - rect.top) * zoom));
    }
};
bool ViewShown(const State& st, int slot, ShownView& out) {
    for (const auto& v : st.viewWindows)
        if (v[0] == slot) {
            out.client = QRect(v[1], v[2], v[3], v[4]);
            auto [b, e] = st.lists.equal_range("viewrect");
            for (auto it = b; it != e; ++it) {
                std::istringstream words(it->second);
                int s;
                ViewRect r;
                words >> s >> r.left >> r.top >> r.right >> r.bottom;
                if (s == slot) out.rect = r;
            }
            if (out.client.isEmpty() || out.rect.Empty()) return false;
            const double ra = static_cast<double>(v[4]) / v[3],
                         rb = static_cast<double>(out.rect.Height()) / out.rect.Width();
            if (ra > rb) {
                out.zoom = static_cast<double>(v[3]) / out.rect.Width();
                out.pan = QPoint(0, static_cast<int>((v[4] - v[3] * rb + 1) * 0.5));
            } else {
                out.zoom = static_cast<double>(v[4]) / out.rect.Height();
                out.pan = QPoint(static_cast<int>((v[3] - v[4] / rb + 1) * 0.5), 0);
            }
            return true;
        }
    return false;
}

// The dimension's ends as the state tells them (fractions of the carrying view).
bool DimensionOf(const State& st, int& slot, QPointF& end1, QPointF& end2) {
    auto it = st.values.find("dimension");
    if (it == st.values.end()) return false;
    std::istringstream words(it->second);
    double x1, y1, x2, y2;
    words >> slot >> x1 >> y1 >> x2 >> y2;
    end1 = {x1, y1};
    end2 = {x2, y2};
    return static_cast<bool>(words);
}

// A 7 x 7 patch around `at` is mostly of colour `c`.
bool MostlyOf(const QImage& shot, QPoint at, QRgb c) {
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!shot.rect().contains(p)) continue;
            const QRgb s = shot.pixel(p);
            n += std::abs(qRed(s) - qRed(c)) < 40 && std::abs(qGreen(s) - qGreen(c)) < 40 &&
                 std::abs(qBlue(s) - qBlue(c)) < 40;
        }
    return n >= 40;
}

// The main window's picture shows view `slot` whole: its upper left corner red and its lower right
// corner blue where the fit puts them.
std::string WholeViewShown(Desktop& desk, Window w, const ShownView& v) {
    const QPoint red = v.At({v.rect.left + 100.0, v.rect.top + 100.0}),
                 blue = v.At({v.rect.right - 100.0, v.rect.bottom - 100.0});
    QImage shot;
    for (int attempt = 0; attempt < 30; ++attempt) {
        shot = Grab(desk.Dpy(), w);
        if (MostlyOf(shot, red, qRgb(255, 0, 0)) && MostlyOf(shot, blue, qRgb(0, 0, 255))) return "";
        Sleep(200);
    }
    SavePicture(shot, "toq-views-whole.png");
    return "the view's corners are not shown where its picture lies (red at " + std::to_string(red.x()) +
           "," + std::to_string(red.y()) + ", blue at " + std::to_string(blue.x()) + "," +
           std::to_string(blue.y()) + ")";
}

} // namespace

// A top view drawn over most of a 6000 x 2400 photo: its window opens within the main window's area
// and shows the whole view scaled down; a drag of the dimension's end from where it shows to a picture
// point puts it on that point, at that zoom and after a maximise.
TEST_F(ToqViews, ALargeViewIsShownWholeInItsWindowAndActsAtPicturePoints) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    const ViewRect drawn{200, 200, 5800, 2200};
    ASSERT_NO_FATAL_FAILURE(
        WritePhotoProject(Home() / "Fotogrammetrie", "Gross", QSize(6000, 2400), {}, {drawn}, true));
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Gross.mop"));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheBitmap(bitmap));
    ASSERT_NO_FATAL_FAILURE(SheetOutOfTheWay());
    ASSERT_TRUE(Command(32777)); // Draufsicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }))
        << "no view definition";
    desk_->Drag(w_, BitmapAt(bitmap, drawn.left, drawn.top), BitmapAt(bitmap, drawn.right, drawn.bottom), 8,
                60);
    ShownView v;
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
        return st.Int("views") == 1 && ViewShown(st, 0, v);
    })) << "no window for the view";
    // The view window's frame, its area and its close button as the state tells them.
    struct Frame {
        QRect frame, room;
        QPoint close;
    };
    const auto frameOf = [](const State& st, Frame& f) {
        auto it = st.lists.find("viewframe");
        if (it == st.lists.end()) return false;
        std::istringstream words(it->second);
        int at, fx, fy, fw, fh, roomW, roomH, closeX, closeY;
        words >> at >> fx >> fy >> fw >> fh >> roomW >> roomH >> closeX >> closeY;
        f = {QRect(fx, fy, fw, fh), QRect(0, 0, roomW, roomH), QPoint(closeX, closeY)};
        return static_cast<bool>(words);
    };
    Frame f;
    EXPECT_TRUE(WaitState(
        state, s_,
        [&](const State& st) { return frameOf(st, f) && f.room.contains(f.frame) && ViewShown(st, 0, v); }))
        << "the window (" << f.frame.x() << "," << f.frame.y() << " " << f.frame.width() << "x"
        << f.frame.height() << ") reaches out of the area (" << f.room.width() << "x" << f.room.height()
        << ")";
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-large.png");
    EXPECT_LT(v.zoom, 0.5) << "the view is not scaled to its window";
    EXPECT_GT(v.client.width(), f.room.width() * 3 / 4) << "the view does not open at the area's size";
    EXPECT_EQ(WholeViewShown(*desk_, w_, v), "");

    // The dimension's second end (0.9, 0.4 of the view) dragged to picture points: at this zoom, and
    // again with the window maximised.
    const auto dragEndTo = [&](const ShownView& shown, QPointF from, QPointF to) {
        desk_->Drag(w_, shown.At(from), shown.At(to), 10, 60);
        int slot = -1;
        QPointF end1, end2;
        const QPointF want((to.x() - shown.rect.left) / shown.rect.Width(),
                           (to.y() - shown.rect.top) / shown.rect.Height());
        const double slackX = 2.0 / shown.zoom / shown.rect.Width(),
                     slackY = 2.0 / shown.zoom / shown.rect.Height();
        EXPECT_TRUE(WaitState(state, s_,
                              [&](const State& st) {
                                  return DimensionOf(st, slot, end1, end2) &&
                                         std::abs(end2.x() - want.x()) < slackX &&
                                         std::abs(end2.y() - want.y()) < slackY;
                              }))
            << "the end went to (" << end2.x() << ", " << end2.y() << "), not to the picture point ("
            << want.x() << ", " << want.y() << ") at zoom " << shown.zoom;
    };
    const QPointF end(v.rect.left + 0.9 * v.rect.Width(), v.rect.top + 0.4 * v.rect.Height());
    ASSERT_NO_FATAL_FAILURE(dragEndTo(v, end, {4000, 1600}));
    ASSERT_NO_FATAL_FAILURE(MaximiseByTitleBar(f.close, f.frame.width()));
    ShownView max;
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
        return ViewShown(st, 0, max) &&
               max.client.width() * max.client.height() > v.client.width() * v.client.height() * 11 / 10;
    })) << "the double click on the title bar did not maximise the view window";
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-large-maximised.png");
    EXPECT_GT(max.zoom, v.zoom) << "the maximised window does not scale its picture";
    EXPECT_EQ(WholeViewShown(*desk_, w_, max), "");
    ASSERT_NO_FATAL_FAILURE(dragEndTo(max, {4000, 1600}, {1000, 600}));
    ASSERT_NO_FATAL_FAILURE(Close("n", true));
}

// A project whose views reach out of its photo (a damaged file): a top view over the whole range a
// file may hold is cut to the photo and shown whole in a window within the area, whose close button
// deletes it; a side view beyond the photo is left out.
TEST_F(ToqViews, AViewReachingOutOfItsPhotoIsCutToIt) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(WritePhotoProject(
        Home() / "Fotogrammetrie", "Gross", QSize(1600, 1200),
        {{VIEW_TOP, {0, 0, 65536, 65536}}, {VIEW_LEFT, {7000, 7000, 8000, 8000}}}, {{0, 0, 1600, 1200}}));
    // A main window the window manager need not shrink to fit the screen: the area the windows were
    // opened in stays the area.
    std::ofstream(Home() / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1200,900\r\n";
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Gross.mop"));
    // The side view left out is named as the project opens (before the main window shows), not
    // dropped without a word.
    ASSERT_TRUE(desk_->WaitFor([&] { return Said("wurden weggelassen"); }, 90))
        << "the views left out were not told; said: " << Bytes(texts).substr(0, 2000);
    EXPECT_TRUE(Said("- Ansicht 1")) << "the side view left out is not named";
    const std::string box =
        NewestWindow(desk_->Xdo("search --onlyvisible --name '^" + AppTitle() + "$'"));
    ASSERT_FALSE(box.empty()) << "no message box";
    desk_->Xdo("windowactivate --sync " + box);
    Sleep(200);
    desk_->Xdo("key Return");
    ASSERT_TRUE(desk_->WaitFor([&] { return !desk_->Viewable(std::stoul(box)); })) << "the message stayed";
    w_ = desk_->WaitWindow("^" + AppTitle() + " - ");
    ASSERT_NE(w_, 0u) << "no main window after the message";
    ShownView v;
    ASSERT_TRUE(WaitState(
        state, s_, [&](const State& st) { return st.Int("views") == 1 && ViewShown(st, 0, v); }, 90))
        << "the project did not open with its top view alone; said: " << Bytes(texts).substr(0, 2000);
    EXPECT_EQ(v.rect.left, 0);
    EXPECT_EQ(v.rect.top, 0);
    EXPECT_EQ(v.rect.right, 1600);
    EXPECT_EQ(v.rect.bottom, 1200);
    int slot, fx, fy, fw, fh, roomW, roomH, closeX, closeY;
    ASSERT_TRUE(s_.lists.count("viewframe"));
    std::istringstream(s_.lists.find("viewframe")->second) >> slot >> fx >> fy >> fw >> fh >> roomW >>
        roomH >> closeX >> closeY;
    EXPECT_LE(v.client.width(), roomW);
    EXPECT_LE(v.client.height(), roomH);
    ASSERT_NO_FATAL_FAILURE(SheetOutOfTheWay());
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return ViewShown(st, 0, v); }));
    EXPECT_EQ(WholeViewShown(*desk_, w_, v), "");
    // Saved, the project holds the view as shown.
    ASSERT_TRUE(Save(Home() / "Fotogrammetrie" / "Gross.mop"));
    const ReadBack saved = Read(Home() / "Fotogrammetrie" / "Gross.mop");
    EXPECT_EQ(saved.refused, "");
    EXPECT_EQ(saved.views, 1);
    // Its window's close button deletes the view.
    desk_->ClickScreen(QPoint(closeX, closeY));
    ASSERT_TRUE(Answer("wirklich löschen", "j")) << "the close button asked nothing";
    EXPECT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("views") == 0; }))
        << "the view was not deleted";
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

// With the top view's window maximised, a band drawn on the bitmap window defines the left side view
// as drawn: the press and the release map through one geometry, and the bitmap window, maximised with
// the others, shows the whole bitmap scaled to it under its title. The new view's window opens
// maximised over the area, and Restore brings it into the area, large enough for its title and
// buttons; the bitmap window, maximised with the others again, is restored by its button. In German
// and in English, on a large photo and on a small one with a view of 16 x 10 pixels.
struct BandCase {
    bool english;
    QSize photo;
    ViewRect top, band;
};

// The view window of `slot`: its frame in the area, the area's size and the least frame its title
// and buttons need.
struct ViewFrameOf {
    QRect frame, room;
    QSize least;
    QPoint close;
    bool Read(const State& st, int slot) {
        auto [b, e] = st.lists.equal_range("viewframe");
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int at, fx, fy, fw, fh, roomW, roomH, closeX, closeY, leastW, leastH;
            words >> at >> fx >> fy >> fw >> fh >> roomW >> roomH >> closeX >> closeY >> leastW >> leastH;
            if (!words || at != slot) continue;
            frame = QRect(fx, fy, fw, fh);
            room = QRect(0, 0, roomW, roomH);
            least = QSize(leastW, leastH);
            close = QPoint(closeX, closeY);
            return true;
        }
        return false;
    }
    std::string Text() const {
        return std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
               std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " in " +
               std::to_string(room.width()) + "x" + std::to_string(room.height());
    }
};

class ToqViewBandMaximised : public ToqViews, public ::testing::WithParamInterface<BandCase> {
  protected:
    void StartOnThePhoto();
    void MaximiseTheTopView();
    void BringTheBitmapForwardMaximised();
    void DrawTheBand();
    void RestoreTheNewView();
    void RestoreTheBitmapByItsButton();

    // A click on the restore button that the maximised child shows in the menu bar.
    void RestoreByMenuBarButton() {
        QPoint restore;
        ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
            auto it = st.values.find("mdibuttons");
            if (it == st.values.end()) return false;
            int minX, minY;
            std::istringstream(it->second) >> minX >> minY >> restore.rx() >> restore.ry();
            return restore.x() > 0;
        })) << "no buttons of a maximised window in the menu bar";
        desk_->ClickScreen(restore);
    }
    // Where the maximised bitmap window shows the photo's point (bx, by).
    QPoint At(int bx, int by) const {
        return bitmap_.topLeft() +
               QPoint((bx * bitmap_.width() + c_.photo.width() / 2) / c_.photo.width(),
                      (by * bitmap_.height() + c_.photo.height() / 2) / c_.photo.height());
    }

    const BandCase c_ = GetParam();
    ShownView top_;     // the top view's window as it opened
    QRect bitmap_;      // the maximised bitmap window's client area
    ViewFrameOf fresh_; // the window of the view the band defined
};

// A main window the window manager need not shrink to fit the screen: the area the project's windows
// are opened in stays the area.
void ToqViewBandMaximised::StartOnThePhoto() {
    english_ = c_.english;
    fs::create_directories(Home());
    std::ofstream(Home() / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1200,900\r\n"
        << (english_ ? "Sprache=english\r\n" : "");
    ASSERT_NO_FATAL_FAILURE(
        WritePhotoProject(Home() / "Fotogrammetrie", "Gross", c_.photo, {{VIEW_TOP, c_.top}}, {c_.band}));
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Gross.mop"));
    ASSERT_TRUE(WaitState(
        state, s_, [&](const State& st) { return ViewShown(st, 0, top_) && st.lists.count("viewframe"); },
        90))
        << "the view did not open; said: " << Bytes(texts).substr(0, 2000);
    ASSERT_NO_FATAL_FAILURE(SheetOutOfTheWay());
}

void ToqViewBandMaximised::MaximiseTheTopView() {
    ViewFrameOf topFrame;
    ASSERT_TRUE(topFrame.Read(s_, 0));
    ASSERT_NO_FATAL_FAILURE(MaximiseByTitleBar(topFrame.close, topFrame.frame.width()));
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
        ShownView now;
        return ViewShown(st, 0, now) && now.client.width() * now.client.height() >
                                            top_.client.width() * top_.client.height() * 11 / 10;
    })) << "the double click on the title bar did not maximise the view window";
}

// The bitmap window comes forward maximised, as the MDI area maximises the child it activates while
// another is maximised, and shows the whole bitmap over the area.
void ToqViewBandMaximised::BringTheBitmapForwardMaximised() {
    ASSERT_TRUE(Command(32775)); // Seitenansicht links
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }))
        << "no view definition";
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("texturestate") == 3; }))
        << "the bitmap window did not come forward maximised (state " << s_.Int("texturestate") << ")";
    ASSERT_NO_FATAL_FAILURE(WaitForTheBitmap(bitmap_));
    EXPECT_GT(bitmap_.width(), 900) << "the maximised bitmap window keeps a 512-pixel picture";
    const ViewRect& band = c_.band;
    QImage shot;
    bool shown = false;
    for (int attempt = 0; attempt < 30 && !shown; ++attempt) {
        Sleep(200);
        shot = Grab(desk_->Dpy(), w_);
        shown = MostlyOf(shot, At(band.left + 60, band.top + 60), qRgb(255, 0, 0)) &&
                MostlyOf(shot, At(band.right - 60, band.bottom - 60), qRgb(0, 0, 255));
    }
    SavePicture(shot, "toq-views-bitmap-maximised.png");
    EXPECT_TRUE(shown) << "the maximised bitmap window does not show the bitmap scaled to it";
    EXPECT_EQ(s_.values["texturetitle"], std::string(english_ ? "Multi-view drawing" : "Mehrseitenansicht") +
                                             " - Gross.bmp (" + std::to_string(c_.photo.width()) + "x" +
                                             std::to_string(c_.photo.height()) + ")");
}

// The band drawn over the maximised bitmap window defines the view as drawn.
void ToqViewBandMaximised::DrawTheBand() {
    const ViewRect& band = c_.band;
    desk_->Drag(w_, At(band.left, band.top), At(band.right, band.bottom), 10, 60);
    std::string rect;
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
        auto [b, e] = st.lists.equal_range("viewrect");
        for (auto it = b; it != e; ++it)
            if (it->second.rfind("1 ", 0) == 0) rect = it->second.substr(2);
        return st.Int("views") == 2 && st.Int("editmode") == 0 && !rect.empty();
    })) << "the band defined no view";
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-band-maximised.png");
    ViewRect got;
    std::istringstream(rect) >> got.left >> got.top >> got.right >> got.bottom;
    const int slackX = c_.photo.width() / bitmap_.width() + 1,
              slackY = c_.photo.height() / bitmap_.height() + 1;
    EXPECT_NEAR(got.left, band.left, slackX) << rect;
    EXPECT_NEAR(got.top, band.top, slackY) << rect;
    EXPECT_NEAR(got.right, band.right, slackX) << rect;
    EXPECT_NEAR(got.bottom, band.bottom, slackY) << rect;
}

// The new view's window: maximised over the whole area, which does not scroll. Restored, it lies in the
// area, with room for its title and buttons. (Windows the project placed before the main window took
// its final size may reach past the area and bring its scroll bars, which take from what it shows: the
// area is what the maximised window filled.)
void ToqViewBandMaximised::RestoreTheNewView() {
    EXPECT_TRUE(WaitState(state, s_,
                          [&](const State& st) {
                              int height = 0, scrolls = 1;
                              if (st.values.count("mdiarea"))
                                  std::istringstream(st.values.at("mdiarea")) >> height >> scrolls;
                              return fresh_.Read(st, 1) && fresh_.frame == fresh_.room && scrolls == 0;
                          }))
        << "the new view's window is not maximised over the area: " << fresh_.Text() << ", area "
        << s_.values["mdiarea"];
    const QRect area = fresh_.frame;
    ASSERT_NO_FATAL_FAILURE(RestoreByMenuBarButton());
    EXPECT_TRUE(WaitState(state, s_,
                          [&](const State& st) {
                              return fresh_.Read(st, 1) && fresh_.frame != area &&
                                     area.contains(fresh_.frame) &&
                                     fresh_.frame.width() >= fresh_.least.width() &&
                                     fresh_.frame.height() >= fresh_.least.height();
                          }))
        << "the restored view window is not in the area (" << area.width() << "x" << area.height()
        << "), large enough for its title and buttons: " << fresh_.Text() << ", least "
        << fresh_.least.width() << "x" << fresh_.least.height();
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-band-restored.png");
    if (c_.band.Width() > 400) {
        ShownView restored;
        ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return ViewShown(st, 1, restored); }));
        EXPECT_EQ(WholeViewShown(*desk_, w_, restored), "");
    }
}

// The bitmap window maximised with the others once more, then restored by its button.
void ToqViewBandMaximised::RestoreTheBitmapByItsButton() {
    ASSERT_NO_FATAL_FAILURE(MaximiseByTitleBar(fresh_.close, fresh_.frame.width(), 45));
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
        ViewFrameOf now;
        return now.Read(st, 1) && now.frame == now.room;
    })) << "the new view's window was not maximised again";
    ASSERT_TRUE(Command(32781)); // weitere Seitenansicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("texturestate") == 3; }))
        << "the bitmap window did not come forward maximised (state " << s_.Int("texturestate") << ")";
    ASSERT_NO_FATAL_FAILURE(RestoreByMenuBarButton());
    EXPECT_TRUE(WaitState(state, s_,
                          [&](const State& st) {
                              QRect client;
                              auto it = st.values.find("texturewindow");
                              if (it != st.values.end()) {
                                  int slot, x, y, width, height;
                                  std::istringstream(it->second) >> slot >> x >> y >> width >> height;
                                  client = QRect(x, y, width, height);
                              }
                              return st.Int("texturestate") == 1 && client.size() == QSize(512, 512);
                          }))
        << "the restore button did not restore the bitmap window (state " << s_.Int("texturestate") << ", "
        << s_.values["texturewindow"] << ")";
}

TEST_P(ToqViewBandMaximised, TheBandDrawnIsTheViewStored) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOnThePhoto());
    ASSERT_NO_FATAL_FAILURE(MaximiseTheTopView());
    ASSERT_NO_FATAL_FAILURE(BringTheBitmapForwardMaximised());
    ASSERT_NO_FATAL_FAILURE(DrawTheBand());
    ASSERT_NO_FATAL_FAILURE(RestoreTheNewView());
    ASSERT_NO_FATAL_FAILURE(RestoreTheBitmapByItsButton());
    ASSERT_NO_FATAL_FAILURE(Close("n", true));
}

INSTANTIATE_TEST_SUITE_P(
    Photos, ToqViewBandMaximised,
    ::testing::Values(BandCase{false, {6000, 2400}, {200, 900, 1000, 1500}, {3030, 120, 4980, 800}},
                      BandCase{true, {6000, 2400}, {200, 900, 1000, 1500}, {3030, 120, 4980, 800}},
                      BandCase{false, {800, 600}, {20, 300, 320, 580}, {500, 250, 516, 260}}),
    [](const ::testing::TestParamInfo<BandCase>& i) {
        return std::string(i.param.english ? "English" : "German") +
               (i.param.band.Width() < 100 ? "TinyView" : "LargePhoto");
    });

} // namespace toq_journey
