#pragma once
// The editor as a model builder uses it, on an X server of its own with openbox managing the
// windows: the journeys' fixture, which starts toq on an example, an empty model or a model file,
// reads its state file, and drives its windows by keys and clicks as a user does.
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

namespace toq_journey {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

inline void Sleep(int ms) {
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

inline bool ReadState(const fs::path& file, State& s) {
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
                   key == "functioncombo" || key == "pointfunction" || key == "mdichild" ||
                   key == "viewframe" || key == "viewrect") {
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
inline bool RudderRecord(const State& st, int code, std::array<int, 5>& out) {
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

inline std::string ColourOf(const State& s, int colour) {
    auto [b, e] = s.lists.equal_range("colour");
    for (auto it = b; it != e; ++it)
        if (it->second.rfind(std::to_string(colour) + " ", 0) == 0)
            return it->second.substr(it->second.find(' ') + 1);
    return {};
}

// The frames of the main window's MDI children that overlap, as "title / title" pairs; with `of`
// only the pairs of the child whose title begins with it.
inline std::string Overlaps(const State& s, const std::string& of = {}) {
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
inline QRect ScreenRect(Display* d, Window w) {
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

inline SimCounts ReadWithTheSimulator(const fs::path& file) {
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
inline double SimVisibleToward(const fs::path& file, const Vector3& toward) {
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

inline bool Grey3D(QRgb p) {
    return std::abs(qRed(p) - 77) <= 2 && std::abs(qGreen(p) - 77) <= 2 && std::abs(qBlue(p) - 77) <= 2;
}

// The 3D view's client area: the rows and columns mostly filled with its background grey.
inline QRect ViewArea(const QImage& shot) {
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
inline bool MarkerAt(const QImage& shot, QPoint at) {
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

inline std::string MissingMarkers(Desktop& desk, Window w, const std::vector<QPoint>& at,
                                  QImage* shot = nullptr) {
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
    // Returns once the program has handled every key and click sent before: the pointer goes to a
    // place in the status bar it has not been, and X delivers that move after them. A state read
    // before that can still show what was before the input.
    [[nodiscard]] bool SyncInput() {
        State st;
        if (!WaitState(state, st, [](const State& s) { return s.values.count("statusbar") > 0; })) return false;
        int x = 0, y = 0, w = 0, h = 0;
        std::istringstream(st.values["statusbar"]) >> x >> y >> w >> h;
        ++syncs_;
        const QPoint to(x + 4 + syncs_ % std::max(1, w / 2 - 8), y + h / 2);
        desk_->Xdo("mousemove " + std::to_string(to.x()) + " " + std::to_string(to.y()));
        const std::string want = std::to_string(to.x()) + " " + std::to_string(to.y());
        return WaitState(state, st, [&](const State& s) {
            auto it = s.values.find("pointer");
            return it != s.values.end() && it->second == want;
        });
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
    // The control-surface page and on it the right aileron's row, chosen by clicks. The tab is looked
    // up once the program has handled all input sent before (a busy program writes no state while
    // it works through it); the page, shown, builds the whole model anew when it has imported parts.
    void ChooseTheRightAileron(State& s) {
        QPoint at;
        ASSERT_TRUE(SyncInput()) << "the program took no input";
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("tab", "Ruder", at); }));
        desk_->ClickScreen(at);
        ASSERT_TRUE(WaitState(
            state, s, [&](const State& st) { return st.Find("rudderrow", "Querruder rechts", at); }, 120))
            << "the control-surface page shows no right aileron";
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
    // The right aileron's function code, and the state's function of `point` (-1: none shown).
    static constexpr int kAileronRight = 1536;
    static int FunctionOf(const State& st, int point) {
        auto [b, e] = st.lists.equal_range("pointfunction");
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int i, code;
            words >> i >> code;
            if (i == point) return code;
        }
        return -1;
    }
    // The calibrated example's front view on top, three points placed in it by clicks, each given the
    // right aileron's function on the point page; `spots` the places clicked.
    void PlaceThreeAileronPoints(State& s, std::vector<QPoint>& spots) {
        Desktop& desk = *desk_;
        const Window w = w_;
        std::array<int, 7> front{};
        ASSERT_NO_FATAL_FAILURE(FrontViewWindowOnTop(s, front));
        const QPoint middle(front[1] + front[3] / 2, front[2] + front[4] / 2);
        spots = {middle + QPoint(10, 30), middle + QPoint(-40, 0), middle + QPoint(40, 0)};
        const int item = 10; // the aileron's entry in the point page's function list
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
            ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
                return FunctionOf(st, static_cast<int>(i)) == kAileronRight;
            })) << "point " << i << " did not get the aileron's function: " << FunctionOf(s, static_cast<int>(i));
        }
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
    // Export through the file menu and its dialog; a model without a photo (`photo` false) is asked
    // its type first.
    void ExportTo(const fs::path& exported, bool aeroplane = false, bool photo = false) {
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
        EXPECT_EQ(typeAsked, !photo) << (photo ? "a model on a photo was asked its type"
                                               : "the model's type was never asked");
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
        desk.Drag(w, grab, drop, 6, 80, 600); // a drag moves the point only after 250 ms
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
        desk_->Drag(w_, from, from + QPoint(126, 0), 9, 80, 300);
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
    int syncs_ = 0;
    State s_;
    QRect view;
    QPoint centre;
    std::vector<QPoint> corners;
    State mirrored;
};

} // namespace toq_journey
