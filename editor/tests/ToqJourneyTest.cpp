// The editor as a model builder uses it, on an X server of its own with openbox managing the
// windows: a model built from an empty project by clicks in the 3D view (points placed, a face
// defined by clicking its corner markers, mirrored, undone and redone), and the shipped helicopter
// opened from the command line (window states across an undo, help, the recent-file list).
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include "engine/DX.h"
#include "engine/DXMesh.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "engine/SimModel.h"
#include "platform/gfx/NullDevice.h"

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The state file of toq_e2e: "key values..." lines, the last one "end".
struct State {
    std::map<std::string, std::string> values;
    std::vector<std::array<long, 3>> points;
    std::vector<std::vector<std::string>> rows;
    // slot, x, y, width, height (client area, main-window coordinates), then the view's rectangle.
    std::vector<std::array<int, 7>> viewWindows;
    // Lines of repeated keys (menu items, tabs, colour rows, colours) as their text after the key.
    std::multimap<std::string, std::string> lists;
    // The screen position of the first line of `key` whose text after the position holds `what`.
    bool Find(const std::string& key, const std::string& what, QPoint& at) const {
        auto [b, e] = lists.equal_range(key);
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int x, y;
            words >> x >> y;
            std::string rest;
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            if (rest.find(what) != std::string::npos) {
                at = QPoint(x, y);
                return true;
            }
        }
        return false;
    }
    int Int(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? -1 : std::atoi(it->second.c_str());
    }
};

bool ReadState(const fs::path& file, State& s) {
    std::ifstream in(file);
    std::string line;
    State out;
    bool complete = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "end") complete = true;
        if (key == "point") {
            int i;
            std::array<long, 3> p{};
            words >> i >> p[0] >> p[1] >> p[2];
            out.points.push_back(p);
        } else if (key == "viewwindow") {
            std::array<int, 7> v{};
            for (int& x : v)
                words >> x;
            out.viewWindows.push_back(v);
        } else if (key == "menuitem" || key == "tab" || key == "colour" || key == "rgbedit" ||
                   key == "rudderrow" || key == "definebutton" || key == "rudder" || key == "screenpoint" ||
                   key == "functioncombo" || key == "pointfunction" || key == "mdichild") {
            std::string rest;
            std::getline(words, rest);
            out.lists.emplace(key, rest.empty() ? "" : rest.substr(1));
        } else if (key == "colourrow") {
            int row, x, y;
            words >> row >> x >> y;
            out.lists.emplace(key, std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(row));
        } else if (key == "row") {
            std::vector<std::string> cells;
            std::string c;
            while (words >> c)
                cells.push_back(c);
            out.rows.push_back(cells);
        } else {
            std::string rest;
            std::getline(words, rest);
            out.values[key] = rest.empty() ? "" : rest.substr(1);
        }
    }
    if (complete) s = out;
    return complete;
}

// Waits until the state satisfies `ok` (generous: the machine may be loaded).
template <class Ok> bool WaitState(const fs::path& file, State& s, Ok ok, double seconds = 30) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (ReadState(file, s) && ok(s)) return true;
        Sleep(100);
    }
    return false;
}

// The record of the control surface `code` as the state shows it: record, hinge 1, hinge 2,
// trailing edge, defined.
bool RudderRecord(const State& st, int code, std::array<int, 5>& out) {
    auto [b, e] = st.lists.equal_range("rudder");
    for (auto it = b; it != e; ++it) {
        std::istringstream words(it->second);
        int read = 0;
        for (int& v : out)
            words >> v;
        words >> read;
        if (read == code) return true;
    }
    return false;
}

std::string ColourOf(const State& s, int colour) {
    auto [b, e] = s.lists.equal_range("colour");
    for (auto it = b; it != e; ++it)
        if (it->second.rfind(std::to_string(colour) + " ", 0) == 0)
            return it->second.substr(it->second.find(' ') + 1);
    return {};
}

// The frames of the main window's MDI children that overlap, as "title / title" pairs; with `of`
// only the pairs of the child whose title begins with it.
std::string Overlaps(const State& s, const std::string& of = {}) {
    std::vector<std::pair<QRect, std::string>> frames;
    auto [b, e] = s.lists.equal_range("mdichild");
    for (auto it = b; it != e; ++it) {
        std::istringstream words(it->second);
        int x, y, w, h;
        words >> x >> y >> w >> h;
        std::string title;
        std::getline(words, title);
        frames.emplace_back(QRect(x, y, w, h), title + " (" + std::to_string(x) + "," + std::to_string(y) +
                                                   " " + std::to_string(w) + "x" + std::to_string(h) + ")");
    }
    std::string out;
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            if (frames[i].first.intersects(frames[j].first) &&
                (of.empty() || frames[i].second.rfind(" " + of, 0) == 0 ||
                 frames[j].second.rfind(" " + of, 0) == 0))
                out += frames[i].second + " /" + frames[j].second + ";";
    return out;
}

// A top-level window's client rectangle on the root window.
QRect ScreenRect(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return {};
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return QRect(x, y, a.width, a.height);
}

// What the simulator makes of an exported model file.
struct SimCounts {
    int result = -100, points = 0, groups = 0;
};

// The simulator's model records on a null device, as its reader wants them, while this stands.
class SimulatorModel {
  public:
    SimulatorModel()
        : device_(platform::RefPtr<platform::DeviceBase>::Adopt(platform::CreateNullDevice(320, 240))) {
        Renderer.SetDevice(device_);
        device_->GetDeviceCaps(&Renderer.caps);
        params_.params = ModelBuildParams{};
        SetModelParamSource(&params_);
        CreateModelRecords();
    }
    ~SimulatorModel() {
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
    }
    SimulatorModel(const SimulatorModel&) = delete;
    SimulatorModel& operator=(const SimulatorModel&) = delete;

  private:
    platform::RefPtr<platform::DeviceBase> device_;
    DefaultModelParamSource params_;
};

SimCounts ReadWithTheSimulator(const fs::path& file) {
    SimCounts out;
    const SimulatorModel model;
    out.result = ReadModelText(*CurrentModel, file.string());
    out.points = CurrentModel->pointCount;
    out.groups = CurrentModel->groupCount;
    return out;
}

// Which side of an exported face the simulator shows: the sum over the triangles its reader and
// mesh build make of their visible side (-n in model coordinates, n from the corners' order, the
// engine's x negated back), dotted with `toward`. Positive: visible from `toward`.
double SimVisibleToward(const fs::path& file, const Vector3& toward) {
    const SimulatorModel model;
    double sum = 0;
    if (ReadModelText(*CurrentModel, file.string()) == 0 && CurrentModel->meshes[0])
        for (int gi = 0; gi < CurrentModel->meshes[0]->GroupCount(); ++gi) {
            const CDXMeshGroup& g = *CurrentModel->meshes[0]->Group(gi);
            auto at = [&](unsigned k) {
                const Vector3 p = g.Position(g.indexData[k]);
                return Vector3{-p.x, p.y, p.z};
            };
            for (unsigned t = 0; t < g.triangleCount; ++t) {
                const Vector3 a = at(3 * t), b = at(3 * t + 1), c = at(3 * t + 2);
                const Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - b.x, c.y - b.y, c.z - b.z};
                const Vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                                e1.x * e2.y - e1.y * e2.x};
                sum -= n.x * toward.x + n.y * toward.y + n.z * toward.z;
            }
        }
    return sum;
}

bool Grey3D(QRgb p) {
    return std::abs(qRed(p) - 77) <= 2 && std::abs(qGreen(p) - 77) <= 2 && std::abs(qBlue(p) - 77) <= 2;
}

// The 3D view's client area: the rows and columns mostly filled with its background grey.
QRect ViewArea(const QImage& shot) {
    auto rowCount = [&](int y) {
        int n = 0;
        for (int x = 0; x < shot.width(); ++x)
            n += Grey3D(shot.pixel(x, y));
        return n;
    };
    auto columnCount = [&](int x) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            n += Grey3D(shot.pixel(x, y));
        return n;
    };
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < shot.height(); ++y)
        if (rowCount(y) > 200) {
            if (top < 0) top = y;
            bottom = y;
        }
    for (int x = 0; x < shot.width(); ++x)
        if (columnCount(x) > 150) {
            if (left < 0) left = x;
            right = x;
        }
    return top < 0 || left < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A marker drawn at `at`: the square of its octahedron's outline around the point holds pixels
// clearly lighter than the view's grey, or the selected marker's red.
bool MarkerAt(const QImage& shot, QPoint at) {
    int lit = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!shot.rect().contains(p)) continue;
            const QRgb c = shot.pixel(p);
            if (qGray(c) > 100 || (qRed(c) > 120 && qGreen(c) < 60)) ++lit;
        }
    return lit >= 4;
}

std::string MissingMarkers(Desktop& desk, Window w, const std::vector<QPoint>& at, QImage* shot = nullptr) {
    // Drawing follows the command on the next passes: look a few times before calling one missing.
    // The mouse leaves the view first: its hover tip must not cover a marker.
    desk.Xdo("mousemove --window " + std::to_string(w) + " 5 600");
    std::string missing;
    for (int attempt = 0; attempt < 30; ++attempt) {
        Sleep(200);
        const QImage now = Grab(desk.Dpy(), w);
        missing.clear();
        for (std::size_t i = 0; i < at.size(); ++i)
            if (!MarkerAt(now, at[i])) missing += " " + std::to_string(i);
        if (shot) *shot = now;
        if (missing.empty()) break;
    }
    return missing;
}

// The editor on a desktop of its own (Xvfb with openbox), and what the steps of a journey share.
class ToqJourney : public ::testing::Test {
  protected:
    static bool ToolsThere() { return toq_test::ToolsThere(true); }
    // `args` (the program first) on a desktop of its own in the test's folder, with the editor's
    // environment and `more`; the main window is the first whose title matches `title`.
    void Start(const std::vector<std::string>& args, const std::vector<std::string>& more,
               const std::string& title = "^TALVER Modellkonstruktion",
               const char* noWindow = "no main window") {
        desk_ = std::make_unique<Desktop>(tmp_.Path(), args, ToqEnvironment(more));
        ASSERT_TRUE(desk_->Started()) << "Xvfb, openbox or the program did not start";
        w_ = desk_->WaitWindow(title);
        ASSERT_NE(w_, 0u) << noWindow;
    }
    // The calibrated photogrammetry example in a German editor whose main window has room for the
    // example's windows side by side.
    void StartTheCalibratedExample() {
        fs::create_directories(tmp_.Path() / "home");
        std::ofstream(tmp_.Path() / "home" / "TOQ.INI", std::ios::binary)
            << "[Allgemein]\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1250,1000\r\n";
        ASSERT_NO_FATAL_FAILURE(Start({TOQ_E2E_EXE, "Fotogrammetrie\\Hubschrauber kalibriert.mop"},
                                      {"TOQ_E2E_STATE=" + state.string()}));
    }
    // The shipped helicopter opened from the command line by `program` (toq or toq_e2e), with a
    // stand-in for the desktop's opener that records in `opened` what it is asked to open.
    void StartTheHelicopterWithAnOpener(const std::string& program) {
        std::vector<std::string> more;
        if (program == TOQ_E2E_EXE) more.push_back("TOQ_E2E_STATE=" + state.string());
        more.push_back(OpenerStandIn(tmp_.Path(), opened));
        ASSERT_NO_FATAL_FAILURE(Start({program, "HELI\\TRAINER.MOD"}, more,
                                      "^TALVER Modellkonstruktion - TRAINER.mod",
                                      "no main window titled with the model file"));
    }
    // The first thing the opener's stand-in was asked to open; empty when it was asked nothing in
    // `looks` tenths of a second.
    std::string FirstOpened(int looks) {
        std::string call;
        for (int attempt = 0; attempt < looks && call.empty(); ++attempt) {
            Sleep(100);
            std::ifstream in(opened);
            std::getline(in, call);
        }
        return call;
    }
    // The control-surface page and on it the right aileron's row, chosen by clicks.
    void ChooseTheRightAileron(State& s) {
        QPoint at;
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("tab", "Ruder", at); }));
        desk_->ClickScreen(at);
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
            return st.Find("rudderrow", "Querruder rechts", at);
        })) << "the control-surface page shows no right aileron";
        desk_->ClickScreen(at);
    }
    // The front view's window (slot 2) of those the state shows, brought to the top by a click on its
    // title bar.
    void FrontViewWindowOnTop(const State& s, std::array<int, 7>& front) {
        for (const auto& v : s.viewWindows)
            if (v[0] == 2) front = v;
        ASSERT_GT(front[3], 100) << "no front view window";
        desk_->Click(w_, QPoint(front[1] + front[3] / 2, front[2] - 10));
        Sleep(500);
    }
    // An empty model (or the model file given, opened as a user opens it from the command line), its
    // sheet beside the main window so that nothing covers the 3D view.
    void StartBesideTheSheet(const std::string& modelFile = {}) {
        std::vector<std::string> args{TOQ_E2E_EXE};
        if (!modelFile.empty()) args.push_back(modelFile);
        ASSERT_NO_FATAL_FAILURE(Start(args, {"TOQ_E2E_STATE=" + state.string()}));
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
            return modelFile.empty() ? st.Int("points") == 0 : st.Int("points") > 0;
        }));
        // From the start, before any resize, the 3D view draws exactly its area within the scroll bars.
        EXPECT_TRUE(WaitState(state, s,
                              [](const State& st) {
                                  int pw = 0, ph = 0, cw = -1, ch = -1;
                                  auto it = st.values.find("view3dpicture");
                                  if (it != st.values.end())
                                      std::istringstream(it->second) >> pw >> ph >> cw >> ch;
                                  return pw == cw && ph == ch;
                              }))
            << "the 3D view's picture (" << s.values["view3dpicture"] << ") is not its area within the bars";
        // The sheet beside the main window, so that nothing covers the 3D view.
        const Window sheet = desk.WaitWindow("^Modelldaten$");
        ASSERT_NE(sheet, 0u);
        if (!modelFile.empty()) {
            // A model-file start leaves the sheet minimised: the builder opens it.
            desk.Xdo("windowactivate --sync " + std::to_string(sheet));
            Sleep(800);
            XWindowAttributes a;
            if (XGetWindowAttributes(desk.Dpy(), sheet, &a) && a.height < 100)
                desk.Click(sheet, QPoint(a.width / 2, a.height / 2));
            Sleep(800);
        }
        desk.Xdo("windowmove --sync " + std::to_string(w) + " 0 0 windowsize --sync " + std::to_string(w) +
                 " 800 1000");
        desk.Xdo("windowmove --sync " + std::to_string(sheet) + " 810 0");
        Sleep(500);
        QImage shot;
        // Two equal looks in a row: the window has settled after the moves.
        for (int attempt = 0; attempt < 50; ++attempt) {
            Sleep(300);
            shot = Grab(desk.Dpy(), w);
            const QRect now = ViewArea(shot);
            if (now == view && view.width() >= 300) break;
            view = now;
        }
        ASSERT_GE(view.width(), 300) << "no 3D view found";
        centre = view.center();
    }
    void PlaceFourPointsByClicks() {
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        // Front view from the view's context menu (its last item), so that clicks place points in x and y.
        desk.Click(w, centre, 3);
        Sleep(500);
        desk.Xdo("key --delay 200 Down Right Down Down Return");
        Sleep(500);
        SavePicture(Grab(desk.Dpy(), w), "toq-journey-front.png");

        // Four points, each inserted with F2 and placed by a click, clockwise on the screen.
        corners = {centre + QPoint(60, -50), centre + QPoint(140, -50), centre + QPoint(140, 50),
                   centre + QPoint(60, 50)};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            desk.Key(w, "F2");
            ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Int("editmode") == 7; }))
                << "F2 started no insertion";
            desk.Click(w, corners[i]);
            const bool placed = WaitState(state, s, [&](const State& st) {
                return st.Int("points") == static_cast<int>(i) + 1 && st.Int("editmode") == 0;
            });
            if (!placed) SavePicture(Grab(desk.Dpy(), w), "toq-journey-notplaced.png");
            ASSERT_TRUE(placed) << "point " << i << " was not placed: " << s.Int("points")
                                << " points, edit mode " << s.Int("editmode") << ", view " << view.x() << ","
                                << view.y() << " " << view.width() << "x" << view.height();
        }
        ASSERT_EQ(s.points.size(), 4u);
        // In the front view the clicks right of the middle lie on one side of the model, in its x-y plane.
        for (const auto& p : s.points) {
            EXPECT_GT(p[0] * s.points[0][0], 0) << "the points are not all on one side of the model";
            EXPECT_EQ(p[2], 0);
        }
        // The point page's rows show where the clicks put the points (moves in the 3D view).
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            ASSERT_LT(i, s.rows.size());
            ASSERT_GE(s.rows[i].size(), 4u);
            EXPECT_EQ(s.rows[i][1], std::to_string(s.points[i][0])) << "row " << i;
            EXPECT_EQ(s.rows[i][2], std::to_string(s.points[i][1])) << "row " << i;
        }
        QImage shot;
        const std::string missing = MissingMarkers(desk, w, corners, &shot);
        SavePicture(shot, "toq-journey-points.png");
        EXPECT_EQ(missing, "") << "markers missing after the points were placed";
    }
    void DefineAFaceByClicks() {
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        QImage shot;
        // F4 starts a face (a rebuild); each corner click adds a corner (a rebuild each): the markers
        // stay, so that the next corner can be clicked.
        desk.Key(w, "F4");
        std::string missing = MissingMarkers(desk, w, corners);
        EXPECT_EQ(missing, "") << "markers missing after F4";
        for (std::size_t i = 0; i < corners.size(); ++i) {
            desk.Click(w, corners[i]);
            Sleep(300);
            missing = MissingMarkers(desk, w, corners, &shot);
            EXPECT_EQ(missing, "") << "markers missing after corner click " << i;
        }
        SavePicture(shot, "toq-journey-face.png");
        desk.Key(w, "Return");
        ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("groups") == 1; }))
            << "the four clicks defined no face";

        // F7 off and on again: the markers come back.
        desk.Key(w, "F7");
        Sleep(500);
        desk.Key(w, "F7");
        missing = MissingMarkers(desk, w, corners);
        EXPECT_EQ(missing, "") << "markers missing after F7";
    }
    void MirrorUndoAndRedo() {
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        QImage shot;
        std::string missing;
        // F5 mirrors the face to the other side: four new points at -x.
        desk.Key(w, "F5");
        ASSERT_TRUE(WaitState(state, s,
                              [](const State& st) { return st.Int("groups") == 2 && st.Int("points") == 8; }))
            << "F5 mirrored nothing: " << s.Int("groups") << " groups, " << s.Int("points") << " points";
        mirrored = s;

        // Undo and redo: the mirror goes and comes back; the markers are drawn after each.
        desk.Key(w, "ctrl+z");
        ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("groups") == 1; }));
        missing = MissingMarkers(desk, w, corners, &shot);
        SavePicture(shot, "toq-journey-undo.png");
        EXPECT_EQ(missing, "") << "markers missing after undo";
        desk.Key(w, "ctrl+y");
        ASSERT_TRUE(WaitState(
            state, s, [](const State& st) { return st.Int("groups") == 2 && st.Int("points") == 8; }));
        EXPECT_EQ(s.points, mirrored.points);
    }
    void ColourUndoAndRedo() {
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        // Colour it: on the colour page the faces' colour C1 gets new values; undo and redo keep the
        // page's selection.
        QPoint at;
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("tab", "Farbe", at); }));
        desk.Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("colourrow", "1", at); }))
            << "the colour page shows no rows";
        desk.Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
            return st.values.count("coloursel") && st.values.at("coloursel") == "1";
        }));
        ASSERT_TRUE(s.Find("rgbedit", "", at));
        desk.Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
        Sleep(300);
        desk.Xdo("key ctrl+a");
        desk.Xdo("type --delay 40 '220 40 40'");
        desk.Xdo("key Tab");
        ASSERT_TRUE(WaitState(state, s, [](const State& st) { return ColourOf(st, 1) == "220 40 40"; }))
            << "the colour was not changed: " << ColourOf(s, 1);
        SavePicture(Grab(desk.Dpy(), w), "toq-journey-coloured.png");
        desk.Key(w, "ctrl+z");
        EXPECT_TRUE(WaitState(state, s, [](const State& st) { return ColourOf(st, 1) == "255 255 255"; }))
            << "undo left the colour " << ColourOf(s, 1);
        EXPECT_EQ(s.values["coloursel"], "1") << "undo dropped the colour page's selection";
        desk.Key(w, "ctrl+y");
        EXPECT_TRUE(WaitState(state, s, [](const State& st) { return ColourOf(st, 1) == "220 40 40"; }))
            << "redo left the colour " << ColourOf(s, 1);
        EXPECT_EQ(s.values["coloursel"], "1") << "redo dropped the colour page's selection";
        EXPECT_EQ(s.Int("groups"), 2);
    }
    void InsertBesideAMirroredPoint() {
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        // F2 while a point with a mirror partner is selected: only the new point moves.
        desk.Click(w, corners[1]);
        Sleep(500);
        desk.Key(w, "F2");
        ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 7; }));
        desk.Click(w, centre + QPoint(100, 120));
        ASSERT_TRUE(WaitState(
            state, s, [](const State& st) { return st.Int("points") == 9 && st.Int("editmode") == 0; }));
        for (std::size_t i = 0; i < mirrored.points.size(); ++i)
            EXPECT_EQ(s.points[i], mirrored.points[i]) << "point " << i << " moved with the inserted one";
        EXPECT_NE(s.points[8], s.points[1]) << "the new point was not placed";
        ASSERT_GE(s.rows.size(), 9u);
        EXPECT_EQ(s.rows[8][1], std::to_string(s.points[8][0]));
        EXPECT_EQ(s.rows[8][2], std::to_string(s.points[8][1]));
        SavePicture(Grab(desk.Dpy(), w), "toq-journey-insert.png");
    }
    // A model built without a photo is exported as the aeroplane the builder says it is.
    void ExportAndReadInTheSimulator() {
        const fs::path exported = desk_->Home() / "FLUGZEUG" / "JOURNEY.MOD";
        ASSERT_NO_FATAL_FAILURE(ExportTo(exported, true));
        const SimCounts read = ReadWithTheSimulator(exported);
        EXPECT_EQ(read.result, 0) << "the simulator's reader refused the export";
        EXPECT_EQ(read.points, 9);
        EXPECT_EQ(read.groups, 2);
        std::ifstream in(exported, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("\nFLUGZEUG"), std::string::npos) << "not exported as an aeroplane";
        EXPECT_EQ(text.find("\nHELI"), std::string::npos) << "exported as a helicopter";
    }
    // Export through the file menu and its dialog; a model without a photo is asked its type first.
    void ExportTo(const fs::path& exported, bool aeroplane = false) {
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        QPoint at;
        desk.Key(w, "alt+d");
        const bool menu = WaitState(
            state, s, [&](const State& st) { return st.Find("menuitem", ".MOD Objekt exportieren", at); });
        if (!menu) SavePicture(Grab(desk.Dpy(), DefaultRootWindow(desk.Dpy())), "toq-journey-nomenu.png");
        ASSERT_TRUE(menu) << "the file menu did not open";
        desk.Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
        // The export asks first whether to go on with the unused point and colour: yes.
        Window dialog = 0;
        bool typeAsked = false;
        for (int attempt = 0; attempt < 100 && !dialog; ++attempt) {
            // A box shares the caption of a main window without a project: the main window itself is
            // no box, and a Return sent to it would answer the type question unseen.
            const std::string box =
                NewestWindow(desk.Xdo("search --onlyvisible --name '^TALVER Modellkonstruktion$'"));
            // Each answered window is gone before the next look: a Return sent to a box that is
            // still closing would land in the window after it, the type question among them.
            const auto answered = [&](const std::string& id) {
                EXPECT_TRUE(desk.WaitFor([&] { return !desk.Viewable(std::stoul(id)); }))
                    << "window " << id << " stayed after its answer";
            };
            if (!box.empty() && std::stoul(box) != w) {
                desk.Xdo("windowactivate --sync " + box);
                if (desk.Xdo("getactivewindow").rfind(box + "\n", 0) == 0) {
                    desk.Xdo("key Return");
                    answered(box);
                }
            }
            const std::string type =
                NewestWindow(desk.Xdo("search --onlyvisible --name '^Festlegung des Modelltyps$'"));
            if (!type.empty()) {
                typeAsked = true;
                desk.Xdo("windowactivate --sync " + type);
                Sleep(300);
                if (desk.Xdo("getactivewindow").rfind(type + "\n", 0) == 0) {
                    if (aeroplane) desk.Xdo("key Down");
                    desk.Xdo("key Return");
                    answered(type);
                }
            }
            dialog = desk.WaitWindow("Modelldarstellung speichern", 0.3);
        }
        ASSERT_NE(dialog, 0u) << "no export dialog";
        EXPECT_TRUE(typeAsked) << "the model's type was never asked";
        Sleep(800);
        desk.Xdo("windowactivate --sync " + std::to_string(dialog));
        desk.Xdo("key ctrl+a");
        desk.Xdo("type --delay 20 '" + exported.string() + "'");
        desk.Xdo("key Return");
        bool written = false;
        for (int attempt = 0; attempt < 100 && !written; ++attempt) {
            Sleep(200);
            written = fs::exists(exported) && fs::file_size(exported) > 0;
        }
        ASSERT_TRUE(written) << "the export wrote nothing";
        // The file is complete once the editor has reloaded its model (the export's last step).
        Sleep(500);
    }
    void DragACornerWithItsEdges() {
        Desktop& desk = *desk_;
        const Window w = w_;
        State& s = s_;
        // F8 shows the dashed face edges; a corner dragged in the 3D view takes its edges along.
        desk.Key(w, "F8");
        Sleep(1500);
        const int before = s.points.size() > 2 ? static_cast<int>(s.points[2][1]) : 0;
        const QPoint grab = corners[2], drop = corners[2] + QPoint(0, 60);
        desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(grab.x()) + " " +
                 std::to_string(grab.y()) + " mousedown 1");
        Sleep(600); // a drag moves the point only after 250 ms
        for (int k = 1; k <= 6; ++k) {
            const QPoint p = grab + (drop - grab) * k / 6;
            desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(p.x()) + " " +
                     std::to_string(p.y()));
            Sleep(80);
        }
        desk.Xdo("mouseup 1");
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
            return st.points.size() > 2 && st.points[2][1] < before - 50;
        })) << "the drag moved no point";
        auto edgeNear = [](const QImage& img, QPoint at) {
            int lit = 0;
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx)
                    lit += img.rect().contains(at + QPoint(dx, dy)) &&
                           qGray(img.pixel(at + QPoint(dx, dy))) > 105;
            return lit;
        };
        const QPoint newEdge = (drop + corners[3]) / 2, oldEdge = (grab + corners[3]) / 2;
        QImage edges;
        bool followed = false;
        for (int attempt = 0; attempt < 30 && !followed; ++attempt) {
            Sleep(200);
            desk.Xdo("mousemove --window " + std::to_string(w) + " 5 600");
            edges = Grab(desk.Dpy(), w);
            followed = edgeNear(edges, newEdge) >= 3 && edgeNear(edges, oldEdge) == 0;
        }
        SavePicture(edges, "toq-journey-edges.png");
        EXPECT_TRUE(followed) << "the dashed edge stays where the corner was (new "
                              << edgeNear(edges, newEdge) << ", old " << edgeNear(edges, oldEdge) << ")";
        // The row of the dragged point shows where it went.
        ASSERT_GT(s.rows.size(), 2u);
        EXPECT_EQ(s.rows[2][2], std::to_string(s.points[2][1]));
    }

    // Brightness at the middle of the four corners (mean grey of a 7 x 7 patch), once the picture
    // shows what `want` asks for (lit: clearly above the view's grey; dark: the grey itself);
    // -1 when it never does.
    double MiddleOnceIt(bool lit, QImage* shot = nullptr) {
        const QPoint middle = (corners[0] + corners[2]) / 2;
        desk_->Xdo("mousemove --window " + std::to_string(w_) + " 5 600");
        double grey = -1;
        for (int attempt = 0; attempt < 40; ++attempt) {
            Sleep(200);
            const QImage now = Grab(desk_->Dpy(), w_);
            double sum = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    sum += qGray(now.pixel(middle + QPoint(dx, dy)));
            grey = sum / 49;
            if (shot) *shot = now;
            if (lit ? grey > 110 : std::abs(grey - 77) < 8) break;
        }
        return grey;
    }
    // F4, the corners in the given order, Enter: one face more.
    void DefineFace(const std::vector<int>& order, int groups) {
        desk_->Key(w_, "F4");
        ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("groups") >= 1; }));
        for (int k : order) {
            desk_->Click(w_, corners[static_cast<std::size_t>(k)]);
            Sleep(400);
        }
        desk_->Key(w_, "Return");
        ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
            return st.Int("groups") == groups && st.Int("editmode") == 0;
        })) << "the clicks defined no face";
    }
    // Turns the view half round about the selected face (a drag of 126 pixels on empty space).
    void TurnHalfRound() {
        const QPoint from = centre + QPoint(-140, 120);
        desk_->Xdo("mousemove --window " + std::to_string(w_) + " " + std::to_string(from.x()) + " " +
                   std::to_string(from.y()) + " mousedown 1");
        Sleep(300);
        for (int k = 1; k <= 9; ++k) {
            const QPoint p = from + QPoint(14 * k, 0);
            desk_->Xdo("mousemove --window " + std::to_string(w_) + " " + std::to_string(p.x()) + " " +
                       std::to_string(p.y()));
            Sleep(80);
        }
        desk_->Xdo("mouseup 1");
    }
    void FrontView() {
        desk_->Click(w_, centre + QPoint(-140, 120), 3);
        Sleep(500);
        desk_->Xdo("key --delay 200 Down Right Down Down Return");
        Sleep(500);
    }

    testing_support::TempDir tmp_;
    const fs::path state = tmp_.Path() / "state", opened = tmp_.Path() / "opened";
    std::unique_ptr<Desktop> desk_;
    Window w_ = 0;
    State s_;
    QRect view;
    QPoint centre;
    std::vector<QPoint> corners;
    State mirrored;
};

TEST_F(ToqJourney, BuildsAMirroredFaceByClicksAndKeepsMarkersRowsAndPartners) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    ASSERT_NO_FATAL_FAILURE(PlaceFourPointsByClicks());
    ASSERT_NO_FATAL_FAILURE(DefineAFaceByClicks());
    ASSERT_NO_FATAL_FAILURE(MirrorUndoAndRedo());
    ASSERT_NO_FATAL_FAILURE(ColourUndoAndRedo());
    ASSERT_NO_FATAL_FAILURE(InsertBesideAMirroredPoint());
    ASSERT_NO_FATAL_FAILURE(ExportAndReadInTheSimulator());
    ASSERT_NO_FATAL_FAILURE(DragACornerWithItsEdges());
}

// A control surface's hinge defined by clicks in the 3D view: on the shipped trainer the right
// aileron's row is chosen, the define button clears its hinge, and its two hinge points are clicked.
TEST_F(ToqJourney, AControlSurfaceHingeIsDefinedByClickingItsPointsInThe3DView) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet("FLUGZEUG\\TRAINER.MOD"));
    Desktop& desk = *desk_;
    State& s = s_;
    const int aileronRight = 1536;
    auto record = [&](const State& st, std::array<int, 5>& out) {
        return RudderRecord(st, aileronRight, out);
    };
    auto screenPoint = [&](const State& st, int point, QPoint& at) {
        auto [b, e] = st.lists.equal_range("screenpoint");
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int i, x, y;
            words >> i >> x >> y;
            if (i == point) {
                at = QPoint(x, y);
                return true;
            }
        }
        return false;
    };
    std::array<int, 5> shipped{};
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return record(st, shipped); }));
    ASSERT_EQ(1, shipped[4]) << "the shipped right aileron has no hinge";
    // The wheel over the aileron zooms in until its hinge points stand well apart from its
    // trailing-edge point.
    auto apart = [&](const State& st, QPoint& middle) {
        QPoint h1, h2, t;
        if (!screenPoint(st, shipped[1], h1) || !screenPoint(st, shipped[2], h2) ||
            !screenPoint(st, shipped[3], t))
            return -1.0;
        middle = (h1 + h2) / 2;
        const QPoint d = h2 - t;
        return std::sqrt(double(d.x() * d.x() + d.y() * d.y()));
    };
    QPoint middle;
    double gap = 0;
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return (gap = apart(st, middle)) >= 0; }));
    for (int notch = 0; notch < 80 && gap < 40; ++notch) {
        desk.Xdo("mousemove " + std::to_string(middle.x()) + " " + std::to_string(middle.y()) + " click 5");
        const double before = gap;
        WaitState(
            state, s, [&](const State& st) { return std::fabs(apart(st, middle) - before) > 0.5; }, 5);
        gap = apart(s, middle);
    }
    ASSERT_GE(gap, 40) << "the wheel did not zoom in to the aileron";
    // On a loaded machine notches sent before the last one was drawn may zoom past the aileron, its
    // hinge points off the screen: the wheel takes it back until both show.
    const int screenWidth = DisplayWidth(desk.Dpy(), DefaultScreen(desk.Dpy()));
    const int screenHeight = DisplayHeight(desk.Dpy(), DefaultScreen(desk.Dpy()));
    auto bothShown = [&](const State& st) {
        QPoint h1, h2;
        auto shown = [&](QPoint p) {
            return p.x() >= 0 && p.y() >= 0 && p.x() < screenWidth && p.y() < screenHeight;
        };
        return screenPoint(st, shipped[1], h1) && screenPoint(st, shipped[2], h2) && shown(h1) && shown(h2);
    };
    for (int notch = 0; notch < 20 && !bothShown(s); ++notch) {
        desk.Xdo("mousemove " + std::to_string(middle.x()) + " " + std::to_string(middle.y()) + " click 4");
        const double before = apart(s, middle);
        WaitState(
            state, s, [&](const State& st) { return std::fabs(apart(st, middle) - before) > 0.5; }, 30);
    }
    ASSERT_TRUE(bothShown(s)) << "the hinge points are off the screen";
    ASSERT_NO_FATAL_FAILURE(ChooseTheRightAileron(s));
    QPoint at;
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
        return st.Find("definebutton", "", at) && at.x() > 0 && st.values.count("hinges") &&
               st.values.at("hinges").find(".") != std::string::npos;
    })) << "the row's hinge is not shown";
    desk.ClickScreen(at);
    std::array<int, 5> now{};
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
        return st.Int("ruddermode") == 12 && record(st, now) && now[1] == -1 && now[2] == -1;
    })) << "the define button started no definition";
    // The second hinge point first: the check puts the point farther from the middle first.
    QPoint first, second;
    ASSERT_TRUE(screenPoint(s, shipped[2], first) && screenPoint(s, shipped[1], second));
    SavePicture(Grab(desk.Dpy(), w_), "toq-journey-hinge-defining.png");
    desk.ClickScreen(first);
    const bool one = WaitState(
        state, s, [&](const State& st) { return record(st, now) && now[1] >= 0; }, 30);
    // A loaded machine may lose the second click while it still works on the first: as a user would,
    // it is given again while the definition still waits for its second point.
    bool defined = false;
    // The point is looked up again each time: the view may have moved since the first click.
    for (int attempt = 0; attempt < 3 && !defined; ++attempt) {
        WaitState(
            state, s, [&](const State& st) { return screenPoint(st, shipped[1], second); }, 5);
        desk.ClickScreen(second);
        defined = WaitState(
            state, s,
            [&](const State& st) { return record(st, now) && now[4] == 1 && st.Int("ruddermode") == 0; }, 20);
        if (!defined && !(s.Int("ruddermode") == 12 && now[2] == -1)) break;
    }
    SavePicture(Grab(desk.Dpy(), w_), "toq-journey-hinge-defined.png");
    EXPECT_TRUE(one) << "the first click set no hinge point";
    ASSERT_TRUE(defined) << "the clicks left the hinge undefined: " << now[1] << " " << now[2] << ", mode "
                         << s.Int("ruddermode") << ", edit '" << s.values["hinges"] << "', clicked at "
                         << second.x() << "," << second.y();
    EXPECT_EQ(shipped[1], now[1]);
    EXPECT_EQ(shipped[2], now[2]);
    EXPECT_EQ(" ." + std::to_string(shipped[1]) + " ." + std::to_string(shipped[2]), s.values["hinges"]);
}

// The same definition by clicks in a view window: on the calibrated example three points are
// placed in the front view and given the right aileron's function on the point page; the define
// button is pressed and two of them are clicked in the view window.
TEST_F(ToqJourney, AControlSurfaceHingeIsDefinedByClickingItsPointsInAViewWindow) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartTheCalibratedExample());
    Desktop& desk = *desk_;
    const Window w = w_;
    desk.Xdo("windowmove --sync " + std::to_string(w) + " 0 0 windowsize --sync " + std::to_string(w) +
             " 1250 1000");
    State s;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.viewWindows.size() == 3; }))
        << "the calibrated project did not open its three view windows";
    const Window sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    // The sheet above the view windows, which the example lays side by side along the bottom.
    desk.Xdo("windowmove --sync " + std::to_string(sheet) + " 660 30");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return !st.viewWindows.empty(); }));
    // The front view on top; three points placed in it.
    std::array<int, 7> front{};
    ASSERT_NO_FATAL_FAILURE(FrontViewWindowOnTop(s, front));
    const QPoint middle(front[1] + front[3] / 2, front[2] + front[4] / 2);
    const std::vector<QPoint> spots = {middle + QPoint(10, 30), middle + QPoint(-40, 0),
                                       middle + QPoint(40, 0)};
    const int aileronRight = 1536, item = 10; // its entry in the point page's function list
    auto function = [](const State& st, int point) {
        auto [b, e] = st.lists.equal_range("pointfunction");
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int i, code;
            words >> i >> code;
            if (i == point) return code;
        }
        return -1;
    };
    for (std::size_t i = 0; i < spots.size(); ++i) {
        desk.Key(w, "F2");
        ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 7; }));
        desk.Click(w, spots[i]);
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
            return st.Int("points") == static_cast<int>(i) + 1 && st.Int("editmode") == 0;
        })) << "the click placed no point";
        // Its function chosen from the point page's list.
        QPoint combo, tab;
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("tab", "Punkt", tab); }));
        desk.ClickScreen(tab);
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("functioncombo", "", combo); }))
            << "the point page is not shown";
        desk.ClickScreen(combo);
        Sleep(600);
        desk.Xdo("key --delay 60 " + [&] {
            std::string keys;
            for (int k = 0; k < item; ++k)
                keys += "Down ";
            return keys + "Return";
        }());
        ASSERT_TRUE(WaitState(
            state, s, [&](const State& st) { return function(st, static_cast<int>(i)) == aileronRight; }))
            << "point " << i << " did not get the aileron's function: " << function(s, static_cast<int>(i));
    }
    // The control-surface page: the right aileron's row, the define button, two clicks.
    ASSERT_NO_FATAL_FAILURE(ChooseTheRightAileron(s));
    QPoint at;
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("definebutton", "1", at); }));
    desk.ClickScreen(at);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("ruddermode") == 12; }))
        << "the define button started no definition";
    // The trailing edge is the first point (all three lie at z = 0); the hinge is the other two.
    desk.Click(w, spots[1]);
    Sleep(500);
    desk.Click(w, spots[2]);
    std::array<int, 5> now{};
    const bool defined = WaitState(state, s, [&](const State& st) {
        return RudderRecord(st, aileronRight, now) && now[4] == 1 && st.Int("ruddermode") == 0;
    });
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-hinge-view.png");
    ASSERT_TRUE(defined) << "the clicks left the hinge undefined: " << now[1] << " " << now[2] << ", mode "
                         << s.Int("ruddermode") << ", edit '" << s.values["hinges"] << "'";
    EXPECT_EQ(0, now[3]);
    EXPECT_EQ((std::set<int>{1, 2}), (std::set<int>{now[1], now[2]}));
}

// A face clicked clockwise on the screen faces the viewer: lit from the front and not drawn from
// behind; clicked counter-clockwise the other way round; the simulator shows the exported clockwise
// face from the same side as the editor.
TEST_F(ToqJourney, FacesClickedClockwiseFaceTheViewer) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    ASSERT_NO_FATAL_FAILURE(PlaceFourPointsByClicks());
    State& s = s_;
    QImage shot;

    ASSERT_NO_FATAL_FAILURE(DefineFace({0, 1, 2, 3}, 1));
    const double front = MiddleOnceIt(true, &shot);
    SavePicture(shot, "toq-journey-clockwise-front.png");
    EXPECT_GT(front, 110) << "the clockwise face is not lit from the front";
    // The viewer's side in model terms: screen right x screen up, from the clicked points.
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.points.size() == 4; }));
    const Vector3 right{float(s.points[1][0] - s.points[0][0]), float(s.points[1][1] - s.points[0][1]), 0};
    const Vector3 up{float(s.points[0][0] - s.points[3][0]), float(s.points[0][1] - s.points[3][1]), 0};
    const Vector3 viewer{right.y * up.z - right.z * up.y, right.z * up.x - right.x * up.z,
                         right.x * up.y - right.y * up.x};
    const fs::path exported = desk_->Home() / "HELI" / "SIDES.MOD";
    ASSERT_NO_FATAL_FAILURE(ExportTo(exported));
    EXPECT_GT(SimVisibleToward(exported, viewer), 0) << "the simulator shows the clockwise face from behind";
    TurnHalfRound();
    const double behind = MiddleOnceIt(false, &shot);
    SavePicture(shot, "toq-journey-clockwise-behind.png");
    EXPECT_LT(std::abs(behind - 77), 8) << "the clockwise face is drawn from behind";

    // Undo the face; the same corners counter-clockwise.
    FrontView();
    desk_->Key(w_, "ctrl+z");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("groups") == 0; }));
    ASSERT_NO_FATAL_FAILURE(DefineFace({0, 3, 2, 1}, 1));
    const double ccwFront = MiddleOnceIt(false, &shot);
    SavePicture(shot, "toq-journey-counterclockwise-front.png");
    EXPECT_LT(std::abs(ccwFront - 77), 8) << "the counter-clockwise face is drawn from the front";
    TurnHalfRound();
    const double ccwBehind = MiddleOnceIt(true, &shot);
    SavePicture(shot, "toq-journey-counterclockwise-behind.png");
    EXPECT_GT(ccwBehind, 110) << "the counter-clockwise face is not lit from behind";
}

// The 3D view's scroll bars: zoomed in with the wheel, the bars show the visible part of the view
// (page and position out of 2000), and their arrows and page areas pan the view.
TEST_F(ToqJourney, ZoomedInViewPansWithItsScrollBars) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    Desktop& desk = *desk_;
    const Window w = w_;
    State& s = s_;
    struct Bar {
        int x = 0, y = 0, w = 0, h = 0, value = -1, page = 0, max = 0, enabled = 0;
    };
    auto bar = [](const State& st, const char* key) {
        Bar b;
        auto it = st.values.find(key);
        if (it != st.values.end())
            std::istringstream(it->second) >> b.x >> b.y >> b.w >> b.h >> b.value >> b.page >> b.max >>
                b.enabled;
        return b;
    };
    auto window = [](const State& st) {
        std::array<double, 4> v{-1, -1, -1, -1};
        auto it = st.values.find("view3d");
        if (it != st.values.end()) std::istringstream(it->second) >> v[0] >> v[1] >> v[2] >> v[3];
        return v;
    };
    // Each bar shows its axis of the visible window: position = lower end, page = its width.
    auto agrees = [&](const State& st) {
        const auto v = window(st);
        const Bar h = bar(st, "hscroll"), vb = bar(st, "vscroll");
        return h.value == std::lround(v[0] * 2000) && h.page == std::lround((v[1] - v[0]) * 2000) &&
               h.max == 2000 - h.page && vb.value == std::lround(v[2] * 2000) &&
               vb.page == std::lround((v[3] - v[2]) * 2000) && vb.max == 2000 - vb.page;
    };
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return bar(st, "hscroll").w > 0; }))
        << "the 3D view has no scroll bars";
    EXPECT_EQ(bar(s, "hscroll").enabled, 0) << "the full view can be scrolled";
    EXPECT_EQ(bar(s, "hscroll").page, 2000);

    // Zoom in: the wheel turned toward the user over the middle of the view.
    desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(centre.x()) + " " +
             std::to_string(centre.y()));
    Sleep(200);
    // Quick turns make large steps; a few bursts until the view shows less than 40 % of the range.
    bool zoomed = false;
    for (int burst = 0; burst < 20 && !zoomed; ++burst) {
        desk.Xdo("click --repeat 5 --delay 20 5");
        zoomed = WaitState(
            state, s, [&](const State& st) { return window(st)[1] - window(st)[0] < 0.4 && agrees(st); }, 2);
    }
    ASSERT_TRUE(zoomed) << "the zoom left the scroll bars at page " << bar(s, "hscroll").page;
    // The wheel's last turns have been taken: the window stays the same for a second.
    for (int still = 0, attempt = 0; still < 5 && attempt < 150; ++attempt) {
        const auto last = window(s);
        Sleep(200);
        ReadState(state, s);
        still = window(s) == last ? still + 1 : 0;
    }
    EXPECT_EQ(bar(s, "hscroll").enabled, 1);
    EXPECT_EQ(bar(s, "vscroll").enabled, 1);
    const QImage before = Grab(desk.Dpy(), w);
    auto v0 = window(s);

    // The horizontal bar's right arrow: the window moves by 0.02 of the range.
    Bar h = bar(s, "hscroll");
    desk.Xdo("mousemove " + std::to_string(h.x + h.w - 4) + " " + std::to_string(h.y + h.h / 2) + " click 1");
    EXPECT_TRUE(WaitState(
        state, s,
        [&](const State& st) { return std::fabs(window(st)[0] - (v0[0] + 0.02)) < 1e-6 && agrees(st); }))
        << "the right arrow moved the view from " << v0[0] << " to " << window(s)[0];
    // The picture moved with it.
    QImage after;
    bool moved = false;
    for (int attempt = 0; attempt < 30 && !moved; ++attempt) {
        Sleep(200);
        after = Grab(desk.Dpy(), w);
        moved = after.copy(view) != before.copy(view);
    }
    SavePicture(after, "toq-journey-scrolled.png");
    EXPECT_TRUE(moved) << "the picture stayed where it was";

    // The page area left of the thumb: one page back, no further than the start.
    v0 = window(s);
    h = bar(s, "hscroll");
    desk.Xdo("mousemove " + std::to_string(h.x + 20) + " " + std::to_string(h.y + h.h / 2) + " click 1");
    const double expected = std::max(v0[0] - h.page / 2000.0, 0.0);
    EXPECT_TRUE(WaitState(
        state, s, [&](const State& st) { return std::fabs(window(st)[0] - expected) < 1e-6 && agrees(st); }))
        << "the page click left the view at " << window(s)[0] << ", not " << expected;

    // The vertical bar's lower arrow.
    v0 = window(s);
    const Bar vb = bar(s, "vscroll");
    desk.Xdo("mousemove " + std::to_string(vb.x + vb.w / 2) + " " + std::to_string(vb.y + vb.h - 4) + " click 1");
    EXPECT_TRUE(WaitState(state, s, [&](const State& st) {
        return std::fabs(window(st)[2] - (v0[2] + 0.02)) < 1e-6 && agrees(st);
    })) << "the lower arrow moved the view from " << v0[2] << " to " << window(s)[2];

    // A double click on empty space brings back the whole view, its bars disabled again.
    desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(view.left() + 12) + " " +
             std::to_string(view.top() + 12) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(WaitState(state, s, [&](const State& st) {
        const auto v = window(st);
        return v[0] == 0 && v[1] == 1 && v[2] == 0 && v[3] == 1 && agrees(st) && bar(st, "hscroll").enabled == 0;
    })) << "the double click left the view at " << window(s)[0] << " to " << window(s)[1];
}

// The model-data sheet shows all nine tabs and every column heading whole, in German and, after
// the language menu's switch, in English.
TEST_F(ToqJourney, ModelDataSheetShowsEveryTabAndColumnInBothLanguages) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    Desktop& desk = *desk_;
    State& s = s_;
    struct Sheet {
        int width = 0, height = 0, inside = 0, cut = -1, page = -1;
    };
    auto sheet = [](const State& st) {
        Sheet out;
        auto it = st.values.find("sheet");
        if (it != st.values.end())
            std::istringstream(it->second) >> out.width >> out.height >> out.inside >> out.cut >> out.page;
        return out;
    };
    auto everyPage = [&](const std::string& language, const std::string& firstTab) {
        SCOPED_TRACE(language);
        // The whole sheet on the screen, wherever it would stand beside the main window.
        const Window placed = desk.WaitWindow(language == "English" ? "^Model data$" : "^Modelldaten$", 60);
        ASSERT_NE(placed, 0u) << "no sheet";
        desk.Xdo("windowmove --sync " + std::to_string(placed) + " 200 40");
        Sleep(500);
        ASSERT_TRUE(WaitState(state, s,
                              [&](const State& st) {
                                  QPoint at;
                                  return st.lists.count("tab") == 9 && st.Find("tab", firstTab, at);
                              }))
            << "the sheet shows " << s.lists.count("tab") << " tabs";
        std::vector<std::string> names;
        auto [b, e] = s.lists.equal_range("tab");
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int x, y;
            std::string name;
            words >> x >> y;
            std::getline(words, name);
            names.push_back(name.substr(1));
        }
        for (std::size_t t = 0; t < names.size(); ++t) {
            SCOPED_TRACE(names[t]);
            QPoint at;
            ASSERT_TRUE(s.Find("tab", names[t], at));
            desk.Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
            const bool shown = WaitState(
                state, s,
                [&](const State& st) {
                    return sheet(st).page == static_cast<int>(t) && sheet(st).cut == 0 &&
                           sheet(st).inside == 1;
                },
                10);
            if (!shown) {
                const Window w = desk.WaitWindow(language == "English" ? "^Model data$" : "^Modelldaten$", 1);
                if (w) SavePicture(Grab(desk.Dpy(), w), "toq-journey-sheet-" + language + ".png");
            }
            EXPECT_TRUE(shown) << "page " << sheet(s).page << ": tabs inside " << sheet(s).inside << ", "
                               << sheet(s).cut << " headings cut, sheet " << sheet(s).width << "x"
                               << sheet(s).height;
        }
        const Window w = desk.WaitWindow(language == "English" ? "^Model data$" : "^Modelldaten$", 10);
        if (w) SavePicture(Grab(desk.Dpy(), w), "toq-journey-sheet-" + language + "-last.png");
    };
    everyPage("German", "Farbe");
    // "Sprache" stands just before "?": "?" opened by its letter, one to the left, the second item.
    desk.Key(w_, "alt+question Left Down Return");
    everyPage("English", "Colour");
}

TEST_F(ToqJourney, ModelFileStartKeepsWindowsThroughUndoOpensHelpAndRemembersTheFile) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartTheHelicopterWithAnOpener(TOQ_EXE));
    Desktop& desk = *desk_;
    const Window w = w_;
    const Window sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u) << "no model-data sheet";
    // The window manager has taken both windows on once each has its state.
    EXPECT_TRUE(desk.WaitFor([&] { return desk.WmState(w) != 0 && desk.WmState(sheet) != 0; }));
    EXPECT_EQ(desk.WmState(w), 1) << "the start iconified the editor";

    // The builder opens the minimised sheet (activating it, and pressing its button where it has one),
    // again while it stays small: a loaded machine may let an activation or a click go by.
    XWindowAttributes restored{};
    const bool sheetOpened = desk.WaitFor(
        [&] {
            desk.Xdo("windowactivate --sync " + std::to_string(sheet));
            XWindowAttributes now;
            for (int look = 0; look < 10; ++look) {
                if (XGetWindowAttributes(desk.Dpy(), sheet, &now) && now.height >= 100) return true;
                Sleep(200);
            }
            if (XGetWindowAttributes(desk.Dpy(), sheet, &now) && now.height < 100)
                desk.Click(sheet, QPoint(now.width / 2, now.height / 2));
            for (int look = 0; look < 10; ++look) {
                if (XGetWindowAttributes(desk.Dpy(), sheet, &now) && now.height >= 100) return true;
                Sleep(200);
            }
            return false;
        },
        120);
    // The restored sheet opens where it was docked, but whole on the screen.
    int sheetX = 0, sheetY = 0;
    Window child;
    ASSERT_TRUE(XGetWindowAttributes(desk.Dpy(), sheet, &restored));
    XTranslateCoordinates(desk.Dpy(), sheet, DefaultRootWindow(desk.Dpy()), 0, 0, &sheetX, &sheetY, &child);
    EXPECT_TRUE(sheetOpened);
    EXPECT_GT(restored.height, 100) << "the click did not restore the sheet";
    EXPECT_GE(sheetX, 0);
    EXPECT_LE(sheetX + restored.width, DisplayWidth(desk.Dpy(), DefaultScreen(desk.Dpy())))
        << "the restored sheet reaches past the screen's right edge";
    EXPECT_LE(sheetY + restored.height, DisplayHeight(desk.Dpy(), DefaultScreen(desk.Dpy())))
        << "the restored sheet reaches past the screen's bottom edge";
    desk.Xdo("windowactivate --sync " + std::to_string(w));
    Sleep(500);

    // A point nudged, then undone: the editor and its sheet stay on the screen.
    desk.Key(w, "F7");
    Sleep(1500);
    desk.Key(w, "x x");
    bool stepped = false;
    for (int attempt = 0; attempt < 600 && !stepped; ++attempt) {
        Sleep(100);
        stepped = fs::exists(desk.Home() / "Undo" / "Undo1.mop");
    }
    EXPECT_TRUE(stepped) << "the nudges left no undo step";
    desk.Key(w, "ctrl+z");
    Sleep(2500); // what is looked for is that nothing goes: a slow undo only makes the check weaker
    EXPECT_EQ(desk.WmState(w), 1) << "undo iconified the editor";
    EXPECT_TRUE(desk.Viewable(w));
    EXPECT_EQ(desk.WmState(sheet), 1) << "undo iconified the model-data sheet";
    EXPECT_TRUE(desk.Viewable(sheet));
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-after-undo.png");

    // F1: the shipped help's start page goes to the desktop's opener.
    desk.Key(w, "F1");
    const std::string call = FirstOpened(600);
    EXPECT_NE(call.find("help.de/index.htm"), std::string::npos) << call;
    EXPECT_TRUE(fs::is_regular_file(call)) << call;

    // Closing (answering No to the save question) keeps the opened model in the recent-file list.
    RequestClose(desk.Dpy(), w);
    for (int attempt = 0; attempt < 60 && !desk.Ended(); ++attempt) {
        Sleep(500);
        const std::string box =
            NewestWindow(desk.Xdo("search --onlyvisible --name '^TALVER Modellkonstruktion$'"));
        if (!box.empty()) desk.Key(static_cast<Window>(std::stoul(box.substr(0, box.find('\n')))), "n");
    }
    ASSERT_TRUE(desk.WaitEnd(30));
    std::ifstream ini(desk.Home() / "TOQ.INI", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("file1=HELI\\TRAINER.MOD"), std::string::npos) << text;
}

TEST_F(ToqJourney, ViewWindowsOpenAtTheirRectangleAndTheirMovesReachThePointRows) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartTheCalibratedExample());
    Desktop& desk = *desk_;
    const Window w = w_;
    desk.Xdo("windowsize --sync " + std::to_string(w) + " 1250 1000");
    State s;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("views") == 3 && st.viewWindows.size() == 3 && st.values.count("texturewindow");
    })) << "the calibrated project did not open its three view windows";
    Sleep(1000);
    ASSERT_TRUE(ReadState(state, s));
    // The example's windows (picture, 3D view, three views) side by side.
    EXPECT_EQ(Overlaps(s), "") << "the calibrated example opens with windows over each other";

    // A new view from the menu (the first view not yet defined), drawn on the bitmap window; the
    // model-data sheet stays where it opened.
    const Window sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    // Fotogrammetrie > Ansicht definieren > its first free item.
    desk.Key(w, "alt+f");
    Sleep(400);
    desk.Xdo("key --delay 200 Down Right Return");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 1; }))
        << "the menu started no view definition";
    std::istringstream tex(s.values["texturewindow"]);
    int slot, tx, ty, tw, th;
    tex >> slot >> tx >> ty >> tw >> th;
    ASSERT_GT(tw, 100);
    // The empty lower left part of the example's bitmap.
    const QPoint from(tx + 50, ty + 220), to(tx + 210, ty + 340);
    desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(from.x()) + " " +
             std::to_string(from.y()) + " mousedown 1");
    for (int k = 1; k <= 8; ++k) {
        const QPoint p = from + (to - from) * k / 8;
        desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(p.x()) + " " +
                 std::to_string(p.y()));
        Sleep(60);
    }
    desk.Xdo("mouseup 1");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("views") == 4 && st.viewWindows.size() == 4;
    })) << "no view window for the new view";
    Sleep(800);
    ASSERT_TRUE(ReadState(state, s));
    for (const auto& v : s.viewWindows) {
        SCOPED_TRACE("view slot " + std::to_string(v[0]));
        EXPECT_GT(v[3], 50) << "the view window opened without a client area";
        if (v[0] == 3) {
            EXPECT_EQ(v[3], v[5]) << "client width is not the view's rectangle width";
            EXPECT_EQ(v[4], v[6]) << "client height is not the view's rectangle height";
        }
    }
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-newview.png");
    // There is room beside the others: the new view's window covers none of them and does not
    // open under the sheet.
    EXPECT_EQ(Overlaps(s, "Seitenansicht (2)"), "") << "the new view's window opened over another window";
    QRect sheetFrame;
    if (s.values.count("sheetframe")) {
        int x = 0, y = 0, fw = 0, fh = 0;
        std::istringstream(s.values["sheetframe"]) >> x >> y >> fw >> fh;
        sheetFrame = QRect(x, y, fw, fh);
    }
    ASSERT_FALSE(sheetFrame.isEmpty()) << "the sheet does not show";
    for (const auto& v : s.viewWindows)
        if (v[0] == 3) {
            EXPECT_FALSE(QRect(v[1], v[2], v[3], v[4]).intersects(sheetFrame))
                << "the new view's window opened under the model-data sheet";
        }

    // A point inserted by a click in the first view window, then moved there with an arrow key:
    // its row on the point page shows where it is after each.
    std::array<int, 7> front{};
    ASSERT_NO_FATAL_FAILURE(FrontViewWindowOnTop(s, front));
    const QPoint inView(front[1] + front[3] / 2 + 20, front[2] + front[4] / 2);
    desk.Key(w, "F2");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 7; }));
    desk.Click(w, inView);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("points") == 1 && st.Int("editmode") == 0;
    })) << "the click placed no point";
    auto rowMatches = [](const State& st) {
        return st.rows.size() == st.points.size() && !st.rows.empty() && st.rows[0].size() >= 4 &&
               st.rows[0][1] == std::to_string(st.points[0][0]) &&
               st.rows[0][2] == std::to_string(st.points[0][1]) &&
               st.rows[0][3] == std::to_string(st.points[0][2]);
    };
    EXPECT_TRUE(WaitState(state, s, rowMatches, 5)) << "row after the insertion: " << s.rows.size();
    const auto placed = s.points[0];
    // The click on the point selects it in this window and gives it the keyboard.
    desk.Click(w, inView);
    Sleep(500);
    desk.Xdo("key --delay 120 Right Right Up");
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
        return !st.points.empty() && st.points[0] != placed;
    })) << "the arrow keys moved no point";
    Sleep(500);
    ASSERT_TRUE(ReadState(state, s));
    EXPECT_TRUE(rowMatches(s)) << "the point row keeps " << (s.rows.empty() ? "" : s.rows[0][1]) << " for x "
                               << s.points[0][0];

    // In a smaller main window the view windows run past its bottom: the area scrolls to them.
    desk.Xdo("windowsize --sync " + std::to_string(w) + " 900 560");
    int area = 0, shown = 0, scroll = 0;
    EXPECT_TRUE(WaitState(state, s, [&](const State& st) {
        area = shown = scroll = 0;
        if (st.values.count("mdiarea")) std::istringstream(st.values.at("mdiarea")) >> area >> shown >> scroll;
        return area > 0 && area < 560 && shown == 1 && scroll > 0;
    })) << "windows below the " << area << " pixels of the area cannot be scrolled to";
}

} // namespace

// A model file started in German, its 3D view maximised and the sheet minimised at the view, the main
// window as wide as the screen: the switch to English and back keeps the windows as they were, the
// title keeps the file, the sheet stays on the screen; F1 in English opens the English manual. A
// context menu leaves the 3D view its picture; the sheet minimised by the window manager leaves the
// editor shown.
TEST_F(ToqJourney, LanguageSwitchKeepsTheWindowsAndMinimisingTheSheetKeepsTheEditor) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    fs::create_directories(tmp_.Path() / "home");
    std::ofstream(tmp_.Path() / "home" / "TOQ.INI", std::ios::binary) << "[Allgemein]\r\nSprache=deutsch\r\n";
    ASSERT_NO_FATAL_FAILURE(StartTheHelicopterWithAnOpener(TOQ_E2E_EXE));
    Desktop& desk = *desk_;
    Window w = w_;
    const int screenWidth = DisplayWidth(desk.Dpy(), DefaultScreen(desk.Dpy()));
    // As wide as the screen, but whole on it (a window reaching past the edge cannot be grabbed).
    desk.Xdo("windowmove --sync " + std::to_string(w) + " 0 0 windowsize --sync " + std::to_string(w) + " " +
             std::to_string(screenWidth - 10) + " 1000");
    State s;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("view3dstate") == 3 && st.Int("sheetminimised") == 1;
    })) << "the model-file start did not maximise the 3D view and minimise the sheet";

    // English from the language menu ("Sprache" just before "?").
    desk.Key(w, "alt+question Left Down Return");
    w = desk.WaitWindow("^TALVER model construction - TRAINER.mod");
    EXPECT_NE(w, 0u) << "the English title lost the model file";
    if (!w) w = desk.WaitWindow("^TALVER model construction");
    ASSERT_NE(w, 0u) << "no English main window";
    Window sheet = desk.WaitWindow("^Model data$");
    ASSERT_NE(sheet, 0u) << "no English model-data sheet";
    Sleep(1500);
    ASSERT_TRUE(ReadState(state, s));
    EXPECT_EQ(s.Int("view3dstate"), 3) << "the switch un-maximised the 3D view";
    EXPECT_EQ(s.Int("sheetminimised"), 1) << "the switch restored the minimised sheet";
    QRect at = ScreenRect(desk.Dpy(), sheet);
    EXPECT_GE(at.left(), 0);
    EXPECT_LE(at.right(), screenWidth) << "the sheet reaches past the screen's right edge";
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-english.png");

    // F1 in English: the one manual, which an English reader can read.
    desk.Key(w, "F1");
    const std::string call = FirstOpened(300);
    ASSERT_NE(call.find("help.de/index.htm"), std::string::npos) << call;
    std::ifstream manual(call, std::ios::binary);
    const std::string manualText((std::istreambuf_iterator<char>(manual)), {});
    EXPECT_NE(manualText.find("The windows"), std::string::npos) << "no English in " << call;
    EXPECT_NE(manualText.find("Die Fenster"), std::string::npos) << "no German in " << call;

    // The sheet opened (its button), then German again: it stays where it was, whole on the screen.
    desk.Xdo("windowactivate --sync " + std::to_string(sheet));
    Sleep(500);
    at = ScreenRect(desk.Dpy(), sheet);
    desk.Click(sheet, QPoint(at.width() / 2, at.height() / 2));
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("sheetminimised") == 0; }))
        << "the click did not open the sheet";
    Sleep(800);
    const QRect open = ScreenRect(desk.Dpy(), sheet);
    desk.Key(w, "alt+question Left Return");
    sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u) << "no German model-data sheet";
    Sleep(1500);
    ASSERT_TRUE(ReadState(state, s));
    const QRect back = ScreenRect(desk.Dpy(), sheet);
    EXPECT_EQ(s.Int("sheetminimised"), 0);
    EXPECT_EQ(s.Int("view3dstate"), 3) << "the switch back un-maximised the 3D view";
    // Where it was, unless the German sheet is wider and had to move left to stay on the screen.
    if (std::abs(back.left() - open.left()) > 2) {
        EXPECT_GE(back.right() + 10, screenWidth)
            << "the switch moved the sheet from " << open.left() << " to " << back.left();
    }
    EXPECT_NEAR(back.top(), open.top(), 2) << "the switch moved the sheet";
    EXPECT_LE(back.right(), screenWidth) << "the sheet reaches past the screen's right edge";

    // A context menu open over the 3D view: beside the menu the view keeps its picture.
    desk.Xdo("windowactivate --sync " + std::to_string(w));
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") == 0; }));
    const QImage before = Grab(desk.Dpy(), w);
    const QRect view = ViewArea(before);
    ASSERT_GE(view.width(), 300) << "no 3D view found";
    desk.Click(w, view.bottomRight() - QPoint(30, 30), 3);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") > 0; }))
        << "no context menu";
    // The menu's items (screen coordinates) give the part of the view it covers.
    QRect menu;
    auto [first, last] = s.lists.equal_range("menuitem");
    for (auto it = first; it != last; ++it) {
        std::istringstream words(it->second);
        int x, y;
        words >> x >> y;
        menu |= QRect(x - 250, y - 20, 500, 40);
    }
    menu.translate(-ScreenRect(desk.Dpy(), w).topLeft());
    auto picture = [&](const QImage& shot) {
        int n = 0;
        for (int y = view.top(); y <= view.bottom(); y += 2)
            for (int x = view.left(); x <= view.right(); x += 2)
                n += !menu.contains(x, y) && !Grey3D(shot.pixel(x, y));
        return n;
    };
    const int shown = picture(before);
    ASSERT_GT(shown, 20) << "the menu covers the whole model";
    QImage during;
    bool kept = false;
    for (int attempt = 0; attempt < 10 && !kept; ++attempt) {
        Sleep(300);
        during = Grab(desk.Dpy(), w);
        kept = picture(during) > shown / 2;
    }
    SavePicture(during, "toq-journey-menu.png");
    EXPECT_TRUE(kept) << "the 3D view lost its picture beside the menu: " << picture(during) << " of "
                      << shown;
    desk.Xdo("key Escape");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") == 0; }));

    // The sheet minimised by the window manager: the editor stays, the sheet docks at the 3D view.
    desk.Xdo("windowminimize " + std::to_string(sheet));
    EXPECT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("sheetminimised") == 1; }))
        << "the sheet is not docked at the 3D view";
    EXPECT_EQ(desk.WmState(w), 1) << "minimising the sheet iconified the editor";
    EXPECT_TRUE(desk.Viewable(w));
    EXPECT_TRUE(desk.Viewable(sheet)) << "the docked sheet is not shown";
}
