// Views defined on the multi-view bitmap of the calibrated example, through the real program on a
// desktop of its own: a view armed but not drawn, or drawn as a band without height, is no view
// that a save, the close or a reopen keeps; a project saved with such a view by an earlier version
// opens again; an undo while a view is armed leaves nothing that points into the old views; the
// close during a face definition writes no half-made face.
// Before the journey's header, which brings Xlib and its macros (None).
#include "modeldata/ModFile.h"

#include "editor/tests/ToqJourney.h"

#include <chrono>
#include <cstring>

#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/ViewRecord.h"
#include "modeldata/Views.h"
#include "platform/base/tests/SparseFile.h"
#include "platform/image/tests/OneBitBmp.h"

namespace toq_journey {
namespace {

const std::string kProject = "Fotogrammetrie\\Hubschrauber kalibriert.mop";

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the project reader makes of a file the editor wrote.
struct ReadBack {
    std::string refused; // empty when read whole
    int groups = -1, views = -1;
    int halfHinges = 0; // control surfaces with one hinge point of two
};

ReadBack Read(const fs::path& file) {
    ReadBack out;
    const std::string bytes = Bytes(file);
    auto record = std::make_unique<ModelRecord>();
    ProjectData d;
    std::vector<std::string> tex;
    ProjectPart missing = ProjectPart::Complete;
    std::string why;
    if (bytes.empty()) {
        out.refused = "no file";
    } else if (!ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                             *record, d, tex, &why, &missing)) {
        out.refused = why.empty() ? "refused" : why;
    } else if (missing != ProjectPart::Complete) {
        out.refused = "read in part";
    }
    out.groups = record->groupCount;
    for (const ModelRudder& r : record->rudders)
        out.halfHinges += r.hinge1 >= 0 && r.hinge2 < 0;
    out.views = 0;
    for (int s = 0; s < VIEW_SLOTS; ++s) {
        ViewRecord v;
        LoadViewRecord(d.View(s), v);
        out.views += v.Defined() && !v.rect.Empty();
    }
    return out;
}

// The shipped calibrated example as the project reader makes it.
bool ReadCalibratedExample(ModelRecord& m, ProjectData& d, std::vector<std::string>& tex, std::string* why) {
    const std::string bytes =
        Bytes(fs::path(TALVER_BUILT_DATA) / "Fotogrammetrie" / "Hubschrauber kalibriert.mop");
    ClearModel(m);
    return ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), m, d,
                        tex, why);
}

} // namespace

class ToqViews : public ToqJourney {
  protected:
    fs::path Home() const { return tmp_.Path() / "home"; }
    fs::path ProjectFile() const { return Home() / "Fotogrammetrie" / "Hubschrauber kalibriert.mop"; }
    // toq_e2e on `project` in a main window with room for the example's windows.
    void StartOn(const std::string& project) {
        fs::create_directories(Home());
        if (!fs::exists(Home() / "TOQ.INI"))
            std::ofstream(Home() / "TOQ.INI", std::ios::binary)
                << "[Allgemein]\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1250,1000\r\n"
                << (english_ ? "Sprache=english\r\n" : "");
        fs::remove(state);
        fs::remove(texts);
        ASSERT_NO_FATAL_FAILURE(
            Start({TOQ_E2E_EXE, project},
                  {"TOQ_E2E_STATE=" + state.string(), "TALVER_E2E_COMMANDS=" + commands.string(),
                   "TALVER_E2E_TEXTS=" + texts.string()},
                  "^" + AppTitle()));
    }
    // The editor's title, which its message boxes carry too, in the language it runs in.
    std::string AppTitle() const {
        return english_ ? "TALVER model construction" : "TALVER Modellkonstruktion";
    }
    // The example open with its three view windows; the bitmap window's client area (main-window
    // coordinates).
    void WaitForTheExample(QRect& bitmap) {
        ASSERT_TRUE(WaitState(
            state, s_,
            [](const State& st) {
                return st.Int("views") == 3 && st.viewWindows.size() == 3 &&
                       st.values.count("texturewindow") && st.values.count("title") &&
                       st.values.at("title").find("Hubschrauber kalibriert.mop") != std::string::npos;
            },
            90))
            << "the example did not open with its views; said: " << Bytes(texts).substr(0, 2000);
        std::istringstream tex(s_.values["texturewindow"]);
        int slot, x, y, width, height;
        tex >> slot >> x >> y >> width >> height;
        bitmap = QRect(x, y, width, height);
        ASSERT_GT(bitmap.width(), 100);
    }
    // The bitmap window's client area (main-window coordinates) once it shows.
    void WaitForTheBitmap(QRect& bitmap) {
        ASSERT_TRUE(WaitState(
            state, s_, [](const State& st) { return st.values.count("texturewindow") > 0; }, 90))
            << "the photo did not open; said: " << Bytes(texts).substr(0, 2000);
        int slot, x, y, width, height;
        std::istringstream(s_.values["texturewindow"]) >> slot >> x >> y >> width >> height;
        bitmap = QRect(x, y, width, height);
        ASSERT_GT(bitmap.width(), 100);
    }
    // Where the bitmap window shows the bitmap point (bx, by) of the 6000 x 2400 photo.
    static QPoint BitmapAt(const QRect& bitmap, int bx, int by) {
        return bitmap.topLeft() +
               QPoint((bx * bitmap.width() + 3000) / 6000, (by * bitmap.height() + 1200) / 2400);
    }
    // A double click on the title bar of the window whose close button (screen) and frame width are
    // given, about `fromLeft` pixels right of the frame's left edge.
    void MaximiseByTitleBar(QPoint close, int frameWidth, int fromLeft = 80) {
        desk_->Xdo("mousemove " + std::to_string(close.x() - frameWidth + fromLeft) + " " +
                   std::to_string(close.y()) + " click --repeat 2 --delay 80 1");
    }
    bool Said(const std::string& phrase) { return Bytes(texts).find(phrase) != std::string::npos; }
    // The model-data sheet, which floats over the main window, minimised: a picture of the main
    // window then shows what lies beneath it.
    void SheetOutOfTheWay() {
        const Window sheet = desk_->WaitWindow(english_ ? "^Model data$" : "^Modelldaten$");
        ASSERT_NE(sheet, 0u);
        desk_->Xdo("windowminimize --sync " + std::to_string(sheet));
        ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("sheetminimised") == 1; }))
            << "the sheet was not minimised";
    }
    bool Command(int id) { return RunCommand(commands, id); }
    // File > Save project; true once the file has been written.
    bool Save(const fs::path& file) {
        const auto old = fs::last_write_time(file) - std::chrono::hours(2);
        fs::last_write_time(file, old);
        if (!Command(32771)) return false;
        return desk_->WaitFor([&] { return fs::last_write_time(file) > old + std::chrono::hours(1); });
    }
    // Answers the message box that says `phrase` with `key`.
    bool Answer(const std::string& phrase, const std::string& key) {
        return desk_->WaitFor([&] {
            const std::string text = Bytes(texts);
            if (text.find(phrase) == std::string::npos) return false;
            const std::string box =
                NewestWindow(desk_->Xdo("search --onlyvisible --name '^" + AppTitle() + "$'"));
            if (box.empty() || std::stoul(box) == w_) return false;
            desk_->Xdo("windowactivate --sync " + box);
            Sleep(200);
            desk_->Xdo("key " + key);
            return true;
        });
    }
    // Closes the editor by its window (a save question answered with `answer`) and waits for its end.
    void Close(const std::string& answer = "", bool asked = true) {
        RequestClose(desk_->Dpy(), w_);
        const std::string question = english_ ? "save the changes" : "speichern";
        if (asked) {
            ASSERT_TRUE(Answer(question, answer)) << "no save question";
        } else if (!answer.empty()) {
            desk_->WaitFor([&] { return desk_->Ended() || Answer(question, answer); }, 30);
        }
        ASSERT_TRUE(desk_->WaitEnd(90)) << "the editor did not end";
        EXPECT_EQ(desk_->ExitStatus(), 0) << "the editor ended badly; see program.log";
    }
    // Three points inserted by clicks where the 3D view shows (the model-data sheet floats over part
    // of it), each beside the last: each click ends its insertion and places the point the command made.
    void PlaceThreePointsByClicks() {
        std::set<std::array<long, 3>> placed;
        for (int n = 1; n <= 3; ++n) {
            ASSERT_TRUE(Command(32816)); // Punkt einfügen
            ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
                return st.Int("editmode") == 7 && st.Int("points") == n && st.values.count("view3dfree");
            })) << "no point insertion";
            int x = 0, y = 0, room = 0;
            std::istringstream(s_.values["view3dfree"]) >> x >> y >> room;
            ASSERT_GT(room, 40) << "the 3D view shows too little of itself";
            desk_->ClickScreen(QPoint(x + 15 * (n - 2), y + 10 * (n - 2)));
            ASSERT_TRUE(WaitState(state, s_,
                                  [&](const State& st) {
                                      return st.Int("editmode") == 0 && st.Int("points") == n &&
                                             st.points.size() == std::size_t(n);
                                  }))
                << "the click did not end the insertion: edit mode " << s_.Int("editmode") << ", "
                << s_.Int("points") << " points";
            placed.insert(s_.points.back());
        }
        EXPECT_EQ(placed.size(), 3u) << "the clicks did not place the points apart";
    }
    void Restart(const std::string& project) {
        desk_.reset();
        ASSERT_NO_FATAL_FAILURE(StartOn(project));
    }

    const fs::path commands = tmp_.Path() / "commands", texts = tmp_.Path() / "texts";
    bool english_ = false; // the editor runs with its English pack
};

// Steps A and B: a further side view armed and not drawn, or drawn as a horizontal band; saved,
// closed and opened again, the project comes back with its three views.
enum class Band { Armed, Flat };

class ToqViewBand : public ToqViews, public ::testing::WithParamInterface<Band> {};

TEST_P(ToqViewBand, IsNoViewAndTheSavedProjectOpensAgain) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_TRUE(Command(32781)); // weitere Seitenansicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }))
        << "no view definition";
    if (GetParam() == Band::Flat) {
        desk_->Drag(w_, bitmap.topLeft() + QPoint(60, 300), bitmap.topLeft() + QPoint(250, 300), 8, 60);
        EXPECT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 0; }))
            << "the band did not end the definition";
        Sleep(500); // a window would open at once
        ASSERT_TRUE(ReadState(state, s_));
        EXPECT_EQ(s_.Int("views"), 3) << "a band without height was kept as a view";
    }
    ASSERT_TRUE(Save(ProjectFile())) << "the save wrote nothing";
    const ReadBack saved = Read(ProjectFile());
    EXPECT_EQ(saved.refused, "") << "the saved project cannot be read";
    EXPECT_EQ(saved.views, 3);
    EXPECT_TRUE(
        WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 0 && st.Int("views") == 3; }))
        << "the save left the view being defined (edit mode " << s_.Int("editmode") << ", " << s_.Int("views")
        << " views)";
    ASSERT_NO_FATAL_FAILURE(Close("", false));
    ASSERT_NO_FATAL_FAILURE(Restart(kProject));
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    EXPECT_FALSE(Said("kann nicht gelesen werden"));
}

INSTANTIATE_TEST_SUITE_P(StepsAAndB, ToqViewBand, ::testing::Values(Band::Armed, Band::Flat),
                         [](const ::testing::TestParamInfo<Band>& i) {
                             return std::string(i.param == Band::Armed ? "ArmedNotDrawn" : "HorizontalBand");
                         });

// A project saved by an earlier version with a flat further side view and an armed further
// top/bottom view opens with its three views, and is saved readable again.
TEST_F(ToqViews, AProjectSavedWithAnArmedAndAFlatViewOpensAgain) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    fs::create_directories(Home() / "Fotogrammetrie");
    fs::copy_file(fs::path(TALVER_SOURCE_DIR) / "editor" / "tests" / "data" / "ArmedAndFlatView.mop",
                  Home() / "Fotogrammetrie" / "Alt.mop");
    ASSERT_EQ(Read(Home() / "Fotogrammetrie" / "Alt.mop").refused, "") << "the reader refuses the old file";
    std::ofstream(Home() / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1250,1000\r\n";
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Alt.mop"));
    ASSERT_TRUE(WaitState(
        state, s_, [](const State& st) { return st.Int("views") == 3 && st.viewWindows.size() == 3; }, 90))
        << "the project did not open with its three views; said: " << Bytes(texts).substr(0, 2000);
    EXPECT_FALSE(Said("kann nicht gelesen werden"));
    EXPECT_NE(s_.values["title"].find("Alt.mop"), std::string::npos) << s_.values["title"];
    ASSERT_TRUE(Save(Home() / "Fotogrammetrie" / "Alt.mop"));
    EXPECT_EQ(Read(Home() / "Fotogrammetrie" / "Alt.mop").refused, "");
    ASSERT_NO_FATAL_FAILURE(Close("", false));
}

// Undo while a further top/bottom view is armed reloads the views: the band drawn afterwards writes
// into no view of the old collection and opens no window.
TEST_F(ToqViews, UndoWhileAViewIsArmedLeavesNoViewBehind) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_TRUE(Command(32781)); // weitere Seitenansicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }));
    desk_->Drag(w_, bitmap.topLeft() + QPoint(50, 220), bitmap.topLeft() + QPoint(210, 340), 8, 60);
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) {
        return st.Int("views") == 4 && st.viewWindows.size() == 4 && st.Int("editmode") == 0;
    })) << "no further side view";
    ASSERT_TRUE(Command(32782)); // weitere Drauf-/Druntersicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }));
    desk_->Key(w_, "ctrl+z");
    EXPECT_TRUE(WaitState(state, s_,
                          [](const State& st) {
                              return st.Int("views") == 3 && st.viewWindows.size() == 3 &&
                                     st.Int("editmode") == 0;
                          }))
        << "the undo left " << s_.Int("views") << " views, edit mode " << s_.Int("editmode");
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-undo.png");
    desk_->Drag(w_, bitmap.topLeft() + QPoint(60, 230), bitmap.topLeft() + QPoint(200, 330), 8, 60);
    Sleep(1500); // a window would open at once
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-band.png");
    ASSERT_FALSE(desk_->Ended()) << "the editor ended after the band: " << Bytes(tmp_.Path() / "program.log");
    ASSERT_TRUE(ReadState(state, s_));
    EXPECT_EQ(s_.Int("views"), 3);
    EXPECT_EQ(s_.viewWindows.size(), 3u);
    EXPECT_EQ(s_.Int("editmode"), 0);
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

// The close during a face definition: Yes to the save question writes the project without the
// face being defined, and the project opens again without it.
TEST_F(ToqViews, TheCloseDuringAFaceDefinitionSavesNoHalfMadeFace) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_NO_FATAL_FAILURE(PlaceThreePointsByClicks());
    ASSERT_TRUE(Save(ProjectFile()));
    const int groups = s_.Int("groups");
    const int points = s_.Int("points");
    ASSERT_TRUE(Command(32824)); // Neue Fläche rechtsdrehend definieren
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return st.Int("groups") == groups + 1; }))
        << "no face definition";
    ASSERT_NO_FATAL_FAILURE(Close("j"));
    const ReadBack saved = Read(ProjectFile());
    EXPECT_EQ(saved.refused, "");
    EXPECT_EQ(saved.groups, groups) << "the close saved the face being defined";
    ASSERT_NO_FATAL_FAILURE(Restart(kProject));
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    EXPECT_EQ(s_.Int("groups"), groups);
    EXPECT_EQ(s_.Int("points"), points);
}

// Every click definition and rubber band the example offers, each running while the project is
// saved and the language switched (which writes a copy and reads it back): every file written
// reads back whole, and the switch refuses nothing.
TEST_F(ToqViews, EveryFileWrittenDuringADefinitionReadsBack) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_NO_FATAL_FAILURE(PlaceThreePointsByClicks());
    const QPoint inBitmap = bitmap.topLeft() + QPoint(60, 240);
    const auto moveTo = [&](QPoint p) {
        return "mousemove --window " + std::to_string(w_) + " " + std::to_string(p.x()) + " " +
               std::to_string(p.y());
    };
    struct Mode {
        const char* what;
        int command;  // starts it
        int editMode; // the edit mode it runs in
        QPoint drag;  // a band held down from `inBitmap` by this much (0, 0: none)
        bool pressed;
    } modes[] = {
        {"face", 32824, 0, {}, false},
        {"cylinder", 32891, 0, {}, false},
        {"armed view", 32781, 1, {}, false},
        {"band being drawn", 32781, 1, {120, 90}, true},
        {"band of no size being drawn", 32781, 1, {}, true},
    };
    bool english = true;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        const int groups = s_.Int("groups");
        ASSERT_TRUE(Command(m.command));
        ASSERT_TRUE(WaitState(state, s_,
                              [&](const State& st) {
                                  return m.editMode ? st.Int("editmode") == m.editMode
                                                    : st.Int("groups") == groups + 1;
                              }))
            << "the definition did not start: edit mode " << s_.Int("editmode") << ", " << s_.Int("views")
            << " views, " << s_.Int("groups") << " groups; " << Bytes(tmp_.Path() / "program.log");
        if (m.pressed) {
            desk_->Xdo(moveTo(inBitmap) + " mousedown 1");
            Sleep(300);
            if (m.drag != QPoint()) desk_->Xdo(moveTo(inBitmap + m.drag));
            Sleep(300);
        }
        ASSERT_TRUE(Save(ProjectFile()));
        EXPECT_EQ(Read(ProjectFile()).refused, "") << "the saved project";
        const bool toEnglish = english;
        english = !english;
        ASSERT_TRUE(Command(toEnglish ? 32896 : 32895)); // English / deutsch
        EXPECT_TRUE(WaitState(state, s_,
                              [&](const State& st) {
                                  return st.Int("views") == 3 && st.values.count("title") &&
                                         toEnglish == (st.values.at("title").find("Modellkonstruktion") ==
                                                       std::string::npos);
                              }))
            << "the language did not switch: " << s_.values["title"];
        if (m.pressed) desk_->Xdo("mouseup 1");
        EXPECT_FALSE(Said("cannot be read")) << Bytes(texts).substr(0, 2000);
        EXPECT_FALSE(Said("kann nicht gelesen"));
        for (const auto& e : fs::directory_iterator(Home() / "Undo"))
            if (e.path().extension() == ".mop") {
                EXPECT_EQ(Read(e.path()).refused, "") << e.path();
            }
        desk_->Key(w_, "Escape");
        // A late Escape would end the next definition as soon as it starts.
        ASSERT_TRUE(SyncInput()) << "the program took no input";
        EXPECT_TRUE(WaitState(
            state, s_, [&](const State& st) { return st.Int("editmode") != 1 && st.Int("views") == 3; }))
            << "a view is still being defined: edit mode " << s_.Int("editmode") << ", " << s_.Int("views")
            << " views";
    }
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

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
    const std::uint64_t size = kMaxTextureFileBytes + 1;
    testing_support::Sparse(copy.string(), static_cast<off_t>(size), "BM");
    // The editor sees a change by the file's time in seconds; a fast start may have written the copy
    // within the same second.
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(2));
    // The 3D view sees the file change and cannot read it; the undo step of that reload names the file.
    ASSERT_TRUE(Answer("Objekttextur", "Return"))
        << "the reload was not refused: " << Bytes(texts).substr(0, 2000);
    const std::string named = "Die Texturdatei TEX\\TEX0.BMP ist " + std::to_string(size) +
                              " Bytes groß; eine Textur darf höchstens " +
                              std::to_string(kMaxTextureFileBytes) + " Bytes groß sein.";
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

class ToqViewBandMaximised : public ToqViews, public ::testing::WithParamInterface<BandCase> {
  protected:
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

TEST_P(ToqViewBandMaximised, TheBandDrawnIsTheViewStored) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    const BandCase c = GetParam();
    english_ = c.english;
    const ViewRect band = c.band;
    // A main window the window manager need not shrink to fit the screen: the area the project's
    // windows are opened in stays the area.
    fs::create_directories(Home());
    std::ofstream(Home() / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1200,900\r\n"
        << (english_ ? "Sprache=english\r\n" : "");
    ASSERT_NO_FATAL_FAILURE(
        WritePhotoProject(Home() / "Fotogrammetrie", "Gross", c.photo, {{VIEW_TOP, c.top}}, {band}));
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Gross.mop"));
    ShownView v;
    ASSERT_TRUE(WaitState(
        state, s_, [&](const State& st) { return ViewShown(st, 0, v) && st.lists.count("viewframe"); }, 90))
        << "the view did not open; said: " << Bytes(texts).substr(0, 2000);
    ASSERT_NO_FATAL_FAILURE(SheetOutOfTheWay());
    ViewFrameOf topFrame;
    ASSERT_TRUE(topFrame.Read(s_, 0));
    ASSERT_NO_FATAL_FAILURE(MaximiseByTitleBar(topFrame.close, topFrame.frame.width()));
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
        ShownView now;
        return ViewShown(st, 0, now) &&
               now.client.width() * now.client.height() > v.client.width() * v.client.height() * 11 / 10;
    })) << "the double click on the title bar did not maximise the view window";
    ASSERT_TRUE(Command(32775)); // Seitenansicht links
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }))
        << "no view definition";
    // The bitmap window comes forward maximised, as the MDI area maximises the child it activates
    // while another is maximised, and shows the whole bitmap over the area.
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("texturestate") == 3; }))
        << "the bitmap window did not come forward maximised (state " << s_.Int("texturestate") << ")";
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheBitmap(bitmap));
    EXPECT_GT(bitmap.width(), 900) << "the maximised bitmap window keeps a 512-pixel picture";
    const auto at = [&](int bx, int by) {
        return bitmap.topLeft() + QPoint((bx * bitmap.width() + c.photo.width() / 2) / c.photo.width(),
                                         (by * bitmap.height() + c.photo.height() / 2) / c.photo.height());
    };
    {
        QImage shot;
        bool shown = false;
        for (int attempt = 0; attempt < 30 && !shown; ++attempt) {
            Sleep(200);
            shot = Grab(desk_->Dpy(), w_);
            shown = MostlyOf(shot, at(band.left + 60, band.top + 60), qRgb(255, 0, 0)) &&
                    MostlyOf(shot, at(band.right - 60, band.bottom - 60), qRgb(0, 0, 255));
        }
        SavePicture(shot, "toq-views-bitmap-maximised.png");
        EXPECT_TRUE(shown) << "the maximised bitmap window does not show the bitmap scaled to it";
    }
    EXPECT_EQ(s_.values["texturetitle"], std::string(english_ ? "Multi-view drawing" : "Mehrseitenansicht") +
                                             " - Gross.bmp (" + std::to_string(c.photo.width()) + "x" +
                                             std::to_string(c.photo.height()) + ")");
    desk_->Drag(w_, at(band.left, band.top), at(band.right, band.bottom), 10, 60);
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
    const int slackX = c.photo.width() / bitmap.width() + 1, slackY = c.photo.height() / bitmap.height() + 1;
    EXPECT_NEAR(got.left, band.left, slackX) << rect;
    EXPECT_NEAR(got.top, band.top, slackY) << rect;
    EXPECT_NEAR(got.right, band.right, slackX) << rect;
    EXPECT_NEAR(got.bottom, band.bottom, slackY) << rect;

    // The new view's window: maximised over the whole area, which does not scroll.
    ViewFrameOf fresh;
    EXPECT_TRUE(WaitState(state, s_,
                          [&](const State& st) {
                              int height = 0, scrolls = 1;
                              if (st.values.count("mdiarea"))
                                  std::istringstream(st.values.at("mdiarea")) >> height >> scrolls;
                              return fresh.Read(st, 1) && fresh.frame == fresh.room && scrolls == 0;
                          }))
        << "the new view's window is not maximised over the area: " << fresh.Text() << ", area "
        << s_.values["mdiarea"];
    // Restored, it lies in the area, with room for its title and buttons. (Windows the project placed
    // before the main window took its final size may reach past the area and bring its scroll bars,
    // which take from what it shows: the area is what the maximised window filled.)
    const QRect area = fresh.frame;
    ASSERT_NO_FATAL_FAILURE(RestoreByMenuBarButton());
    EXPECT_TRUE(WaitState(state, s_,
                          [&](const State& st) {
                              return fresh.Read(st, 1) && fresh.frame != area && area.contains(fresh.frame) &&
                                     fresh.frame.width() >= fresh.least.width() &&
                                     fresh.frame.height() >= fresh.least.height();
                          }))
        << "the restored view window is not in the area (" << area.width() << "x" << area.height()
        << "), large enough for its title and buttons: " << fresh.Text() << ", least " << fresh.least.width()
        << "x" << fresh.least.height();
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-band-restored.png");
    if (band.Width() > 400) {
        ShownView restored;
        ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return ViewShown(st, 1, restored); }));
        EXPECT_EQ(WholeViewShown(*desk_, w_, restored), "");
    }

    // The bitmap window maximised with the others once more, then restored by its button.
    ASSERT_NO_FATAL_FAILURE(MaximiseByTitleBar(fresh.close, fresh.frame.width(), 45));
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

// A control surface's hinge half clicked while the project is saved and the language switched: the
// definition ends first, and the project and every undo file read back whole.
TEST_F(ToqViews, EveryFileWrittenDuringAHingeDefinitionReadsBack) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    const Window sheet = desk_->WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    desk_->Xdo("windowmove --sync " + std::to_string(sheet) + " 660 30");
    std::vector<QPoint> spots;
    ASSERT_NO_FATAL_FAILURE(PlaceThreeAileronPoints(s_, spots));
    ASSERT_NO_FATAL_FAILURE(ChooseTheRightAileron(s_));
    QPoint at;
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return st.Find("definebutton", "1", at); }));
    desk_->ClickScreen(at);
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("ruddermode") == 12; }))
        << "the define button started no definition";
    // One hinge point of two.
    desk_->Click(w_, spots[1]);
    ASSERT_TRUE(SyncInput()) << "the program took no input";
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("ruddermode") == 12; }))
        << "the first hinge point ended the definition";
    ASSERT_TRUE(Save(ProjectFile()));
    const ReadBack saved = Read(ProjectFile());
    EXPECT_EQ(saved.refused, "") << "the saved project";
    EXPECT_EQ(saved.halfHinges, 0) << "the save wrote the hinge being defined";
    ASSERT_TRUE(Command(32896)); // English
    EXPECT_TRUE(WaitState(state, s_,
                          [](const State& st) {
                              return st.values.count("title") &&
                                     st.values.at("title").find("Modellkonstruktion") == std::string::npos;
                          }))
        << "the language did not switch: " << s_.values["title"];
    EXPECT_FALSE(Said("cannot be read")) << Bytes(texts).substr(0, 2000);
    EXPECT_FALSE(Said("kann nicht gelesen"));
    EXPECT_NE(s_.Int("ruddermode"), 12) << "the hinge is still being defined after the switch";
    for (const auto& e : fs::directory_iterator(Home() / "Undo"))
        if (e.path().extension() == ".mop") {
            EXPECT_EQ(Read(e.path()).refused, "") << e.path();
        }
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

} // namespace toq_journey
