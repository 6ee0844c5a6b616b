// Textures of a photo project through the real program on a desktop of its own: faces textured from the
// photo's views show the same picture after an export as before it, and a texture file grown past the
// ceiling of any texture is named once and stops the save.
// Before the journey's header, which brings Xlib and its macros (None).
#include "editor/tests/ToqViewsFixture.h"

#include <cstring>

#include "platform/base/tests/SparseFile.h"
#include "platform/image/tests/OneBitBmp.h"

namespace toq_journey {

namespace {

// The shipped calibrated example as the project reader makes it.
bool ReadCalibratedExample(ModelRecord& m, ProjectData& d, std::vector<std::string>& tex, std::string* why) {
    const std::string bytes =
        Bytes(fs::path(TALVER_BUILT_DATA) / "Fotogrammetrie" / "Hubschrauber kalibriert.mop");
    ClearModel(m);
    return ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), m, d,
                        tex, why);
}

} // namespace

// Faces textured from the photo's side view: an export goes through a copy of the project and back,
// and the 3D view shows the same picture after it as before, the photograph on the faces.
TEST_F(ToqViews, AnExportLeavesThe3DViewsPictureAsItWas) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    {
        // The calibrated example with three plates across the helicopter, one in the plane of each view,
        // both faces of each textured from that view.
        auto record = std::make_unique<ModelRecord>();
        ProjectData d;
        std::vector<std::string> tex;
        std::string why;
        ASSERT_TRUE(ReadCalibratedExample(*record, d, tex, &why)) << why;
        ModelRecord& m = *record;
        const struct {
            int view;
            int u, v; // the axes (0 x, 1 y, 2 z) the plate spans
            float uLow, uHigh, vLow, vHigh;
        } plates[] = {{VIEW_LEFT, 1, 2, -0.1f, 0.2f, -0.5f, 0.5f},
                      {VIEW_FRONT, 0, 1, -0.15f, 0.15f, -0.1f, 0.2f},
                      {VIEW_TOP, 0, 2, -0.15f, 0.15f, -0.5f, 0.5f}};
        for (const auto& plate : plates) {
            const int first = m.pointCount;
            const float corners[4][2] = {{plate.uLow, plate.vLow},
                                         {plate.uHigh, plate.vLow},
                                         {plate.uHigh, plate.vHigh},
                                         {plate.uLow, plate.vHigh}};
            for (const auto& c : corners) {
                ModelPoint& p = m.points[m.pointCount++];
                std::memset(static_cast<void*>(&p), 0, sizeof p);
                float* axes[3] = {&p.x, &p.y, &p.z};
                *axes[plate.u] = c[0];
                *axes[plate.v] = c[1];
                p.localX = p.x, p.localY = p.y, p.localZ = p.z;
                p.reference = REF_NONE;
                p.marker = p.pickIndex = -1;
            }
            for (const bool reversed : {false, true}) {
                ModelGroup& g = m.groups[m.groupCount++];
                std::memset(static_cast<void*>(&g), 0, sizeof g);
                g.GroupType = GROUP_FACE;
                g.colour = 1; // white
                g.g.f.count = 4;
                g.g.f.secondColour = COLOUR_NONE;
                g.g.f.texture = plate.view;
                g.g.f.corners = PoolRef::At(m.pool.count);
                for (int k = 0; k < 4; ++k)
                    m.pool.data[m.pool.count++] = first + (reversed ? 3 - k : k);
                g.g.f.tu = PoolRef::At(m.pool.count);
                g.g.f.tv = PoolRef::At(m.pool.count + 4);
                m.pool.count += 8;
            }
        }
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(SerializeProject(m, d, tex, out, &why)) << why;
        fs::create_directories(Home() / "Fotogrammetrie");
        std::ofstream(Home() / "Fotogrammetrie" / "Platte.mop", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Platte.mop"));
    ASSERT_TRUE(WaitState(
        state, s_,
        [](const State& st) {
            return st.Int("views") == 3 && st.Int("groups") == 6 && st.values.count("view3dtitle") &&
                   st.values.at("title").find("Platte.mop") != std::string::npos;
        },
        90))
        << "the project did not open; said: " << Bytes(texts).substr(0, 2000);
    // The 3D view maximised by a double click on its title bar, the sheet minimised at its corner.
    QPoint bar;
    std::istringstream(s_.values["view3dtitle"]) >> bar.rx() >> bar.ry();
    desk_->Xdo("mousemove " + std::to_string(bar.x() + 40) + " " + std::to_string(bar.y() + 8) +
               " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("view3dstate") == 3; }))
        << "the 3D view was not maximised";
    const Window sheet = desk_->WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    desk_->Xdo("windowminimize " + std::to_string(sheet));
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("sheetminimised") == 1; }))
        << "the sheet was not minimised";
    // The 3D view's drawing on the screen, once it stays the same, without the sheet floating over it.
    const auto picture = [&](QImage& shot) {
        if (!SyncInput() || !ReadState(state, s_)) return false;
        const QRect drawing = RectOf(s_.values["view3ddrawing"]);
        const QRect sheet = s_.values.count("sheetscreen") ? RectOf(s_.values["sheetscreen"]) : QRect();
        QImage last;
        for (int attempt = 0; attempt < 30; ++attempt) {
            Sleep(300);
            shot = Grab(desk_->Dpy(), DefaultRootWindow(desk_->Dpy())).copy(drawing);
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (sheet.contains(drawing.topLeft() + QPoint(x, y))) shot.setPixel(x, y, 0);
            if (shot == last) return true;
            last = shot;
        }
        return false;
    };
    QImage before, after;
    ASSERT_TRUE(picture(before)) << "the 3D view did not settle";
    SavePicture(before, "toq-export-before.png");
    std::set<QRgb> colours;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            colours.insert(before.pixel(x, y));
    ASSERT_GT(colours.size(), 300u) << "the faces do not show the photograph";
    ASSERT_NO_FATAL_FAILURE(ExportTo(Home() / "HELI" / "PLATTE.MOD", false, true));
    ASSERT_TRUE(picture(after)) << "the 3D view did not settle after the export";
    SavePicture(after, "toq-export-after.png");
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_LT(changed, 100) << changed << " pixels of the 3D view changed with the export";
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

// A texture file that has grown past the ceiling of any texture: the first write that meets it (the
// undo step of the texture's reload) names the file, its size and the ceiling; the save after it fails
// as well, without saying it again, and leaves the project as it was.
TEST_F(ToqViews, ATextureOverTheCeilingIsNamedOnceAndStopsTheSave) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    const fs::path project = Home() / "Fotogrammetrie" / "Textur.mop";
    {
        // The calibrated example with a face wearing an object texture of 8 x 8 pixels.
        auto record = std::make_unique<ModelRecord>();
        ProjectData d;
        std::vector<std::string> tex;
        std::string why;
        ASSERT_TRUE(ReadCalibratedExample(*record, d, tex, &why)) << why;
        ModelRecord& m = *record;
        const float corners[3][2] = {{0.0f, -0.3f}, {0.15f, -0.3f}, {0.0f, 0.3f}};
        for (const auto& c : corners) {
            ModelPoint& p = m.points[m.pointCount++];
            std::memset(static_cast<void*>(&p), 0, sizeof p);
            p.y = p.localY = c[0];
            p.z = p.localZ = c[1];
            p.reference = REF_NONE;
            p.marker = p.pickIndex = -1;
        }
        ModelGroup& g = m.groups[m.groupCount++];
        std::memset(static_cast<void*>(&g), 0, sizeof g);
        g.GroupType = GROUP_FACE;
        g.colour = 1;
        g.g.f.count = 3;
        g.g.f.secondColour = COLOUR_NONE;
        g.g.f.texture = 1; // the first object texture
        g.g.f.corners = PoolRef::At(m.pool.count);
        for (int k = 0; k < 3; ++k)
            m.pool.data[m.pool.count++] = k;
        g.g.f.tu = PoolRef::At(m.pool.count);
        g.g.f.tv = PoolRef::At(m.pool.count + 3);
        for (int k : {0, 400, 0, 0, 0, 400})
            m.pool.data[m.pool.count++] = k;
        m.textureCount = 1;
        m.textures[0] = {1, 0, 0, 0, 0, 8, 8, 8, 8, 0, nullptr};
        const fs::path picture = tmp_.Path() / "tex.bmp";
        testing_support::WriteOneBitBmp(picture.string(), 8, 8);
        tex = {Bytes(picture)};
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(SerializeProject(m, d, tex, out, &why)) << why;
        fs::create_directories(project.parent_path());
        std::ofstream(project, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    const std::string saved = Bytes(project);
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Textur.mop"));
    ASSERT_TRUE(WaitState(
        state, s_,
        [](const State& st) {
            return st.Int("views") == 3 && st.Int("groups") == 1 && st.values.count("title") &&
                   st.values.at("title").find("Textur.mop") != std::string::npos;
        },
        90))
        << "the project did not open; said: " << Bytes(texts).substr(0, 2000);
    // The editor's working copy of the texture, grown past the ceiling.
    fs::path copy;
    for (const auto& e : fs::recursive_directory_iterator(Home()))
        if (e.path().filename() == "TEX0.BMP") copy = e.path();
    ASSERT_FALSE(copy.empty()) << "no working copy of the texture";
    const std::uint64_t size = kMaxTextureCopyFileBytes + 1;
    testing_support::Sparse(copy.string(), static_cast<off_t>(size), "BM");
    // The editor sees a change by the file's time in seconds; a fast start may have written the copy
    // within the same second.
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(2));
    // The 3D view sees the file change and cannot read it; the undo step of that reload names the file.
    ASSERT_TRUE(Answer("Objekttextur", "Return"))
        << "the reload was not refused: " << Bytes(texts).substr(0, 2000);
    const std::string named = "Die Texturdatei TEX\\TEX0.BMP ist " + std::to_string(size) +
                              " Bytes groß; eine Textur darf höchstens " +
                              std::to_string(kMaxTextureCopyFileBytes) + " Bytes groß sein.";
    ASSERT_TRUE(Answer(named, "Return")) << "not named; said: " << Bytes(texts).substr(0, 2000);
    // The save fails as well, and says nothing more.
    ASSERT_TRUE(Command(32771)); // Projekt speichern
    Sleep(1500);
    ASSERT_TRUE(SyncInput()) << "the save left a window open: " << Bytes(texts).substr(0, 3000);
    EXPECT_FALSE(Said("Texturdatei")) << "named again";
    EXPECT_FALSE(Said("Schreibschutz")) << Bytes(texts).substr(0, 2000);
    EXPECT_TRUE(Bytes(project) == saved) << "the project was written";
    ASSERT_NO_FATAL_FAILURE(Close("n"));
}

} // namespace toq_journey
