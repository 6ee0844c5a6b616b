// toq driven by keys and the mouse on an X server of its own: the shipped helicopter opened from the
// command line, its face edges switched on with F8 and its points with F7, one point clicked in the
// 3D view, nudged with X and moved up with Shift+Y, its guide plane shown with F6, then the close
// with its save question answered No.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace {

using namespace program_test;

std::string Xdo(const std::string& display, const std::string& args) {
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe.get()))
        out += buf.data();
    return out;
}

void Key(const std::string& display, Window w, const std::string& keys) {
    Xdo(display, "windowfocus --sync " + std::to_string(w));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Xdo(display, "key " + keys);
}

bool Differs(QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
}

// Pixels that differ clearly between two pictures of the same window.
int ChangedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += Differs(a.pixel(x, y), b.pixel(x, y));
    return n;
}

// The middle of the densest patch of pixels that became lighter where `before` showed the view's grey
// around it: a point marker that appeared in the clear, so no face hides part of it when it moves.
QPoint ClearLighterPatch(const QImage& before, const QImage& after) {
    auto lighter = [&](int x, int y) {
        const QRgb p = before.pixel(x, y), q = after.pixel(x, y);
        return Differs(p, q) && qGray(q) > qGray(p);
    };
    QPoint best(-1, -1);
    int most = 0;
    for (int y = 6; y < after.height() - 6; ++y)
        for (int x = 6; x < after.width() - 6; ++x) {
            if (!lighter(x, y)) continue;
            int n = 0, grey = 0;
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    if (std::abs(dx) <= 3 && std::abs(dy) <= 3) n += lighter(x + dx, y + dy);
                    grey += before.pixel(x + dx, y + dy) == qRgb(77, 77, 77);
                }
            if (grey > 13 * 13 * 85 / 100 && n > most) {
                most = n;
                best = QPoint(x, y);
            }
        }
    return best;
}

// Pixels near `at` that turned to the selected marker's pure red (lit, so not always bright; the
// model's own reds carry some green and blue).
int NewRedNear(const QImage& before, const QImage& after, QPoint at) {
    int n = 0;
    for (int y = std::max(0, at.y() - 12); y < std::min(after.height(), at.y() + 13); ++y)
        for (int x = std::max(0, at.x() - 12); x < std::min(after.width(), at.x() + 13); ++x) {
            const QRgb q = after.pixel(x, y);
            if (qRed(q) > 100 && qGreen(q) < 12 && qBlue(q) < 12 && Differs(before.pixel(x, y), q)) ++n;
        }
    return n;
}

// The centre of the selected marker's pure red within `radius` of `near`; (-1, -1) when there is none.
QPointF RedCentre(const QImage& image, QPoint near, int radius) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = std::max(0, near.y() - radius); y < std::min(image.height(), near.y() + radius + 1); ++y)
        for (int x = std::max(0, near.x() - radius); x < std::min(image.width(), near.x() + radius + 1);
             ++x) {
            const QRgb q = image.pixel(x, y);
            if (qRed(q) > 100 && qGreen(q) < 12 && qBlue(q) < 12) sx += x, sy += y, ++n;
        }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

// The 3D view's width: the longest run of its grey background along a row of the window.
int BackgroundWidth(const QImage& image) {
    int widest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = image.pixel(x, y) == qRgb(77, 77, 77) ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    return widest;
}

TEST(ToqCommands, KeysAndAClickRunCommandsOnTheShippedModel) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    testing_support::TempDir tmp;
    ProgramRun run(tmp.Path(), {TOQ_EXE, "HELI\\TRAINER.MOD"},
                   {"TALVER_SHARE=" + std::string(TALVER_BUILT_DATA), "ASAN_OPTIONS=detect_leaks=0",
                    "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
    ASSERT_TRUE(run.Started()) << "Xvfb or the program did not start";
    Display* d = run.Dpy();
    const std::string& display = run.DisplayName();
    const Window w = run.WaitForWindow("TALVER Modellkonstruktion - TRAINER.mod", 60);
    ASSERT_NE(w, 0u) << "no window titled with the model file";
    // Without a window manager the minimised model-data sheet stays over the 3D view: move it aside.
    const std::string windows = Xdo(display, "search --onlyvisible --pid " + std::to_string(run.Pid()));
    for (std::size_t at = 0; at < windows.size();) {
        const std::size_t end = windows.find('\n', at);
        const std::string id = windows.substr(at, end - at);
        if (!id.empty() && std::stoul(id) != w) Xdo(display, "windowmove " + id + " 700 0");
        at = end == std::string::npos ? windows.size() : end + 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Waits until the window shows at least `pixels` changes against `from`.
    auto changes = [&](const QImage& from, int pixels) {
        QImage shot;
        int changed = 0;
        for (int attempt = 0; attempt < 40 && changed < pixels; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            shot = Grab(d, w);
            changed = ChangedPixels(from, shot);
        }
        return std::make_pair(shot, changed);
    };

    // F8: the face edges appear (a model opened from a file starts without them).
    const QImage start = Grab(d, w);
    Key(display, w, "F8");
    const auto [edges, edgePixels] = changes(start, 50);
    SavePicture(edges, "toq-edges.png");
    EXPECT_GE(edgePixels, 50) << "F8 showed no face edges";

    // F7: the point markers appear; one of them is clicked and turns red, the selected point.
    Key(display, w, "F7");
    const auto [points, pointPixels] = changes(edges, 50);
    SavePicture(points, "toq-points.png");
    ASSERT_GE(pointPixels, 50) << "F7 showed no point markers";
    const QPoint marker = ClearLighterPatch(edges, points);
    ASSERT_GE(marker.x(), 0) << "no point marker in the clear";
    Xdo(display, "mousemove --window " + std::to_string(w) + " " + std::to_string(marker.x()) + " " +
                     std::to_string(marker.y()) + " click 1");
    QImage selected;
    int red = 0;
    for (int attempt = 0; attempt < 40 && red < 2; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        selected = Grab(d, w);
        red = NewRedNear(points, selected, marker);
    }
    SavePicture(selected, "toq-selected.png");
    ASSERT_GE(red, 2) << "the click at " << marker.x() << ", " << marker.y() << " selected no point";
    // A click without a drag moves nothing and records nothing.
    EXPECT_FALSE(std::filesystem::exists(run.Home() / "Undo" / "Undo1.mop"));

    // X nudges the selected point by 1 mm: one undo step on disk after the idle pass.
    Key(display, w, "x x x");
    bool stepped = false;
    for (int attempt = 0; attempt < 40 && !stepped; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        stepped = std::filesystem::exists(run.Home() / "Undo" / "Undo1.mop");
    }
    EXPECT_TRUE(stepped) << "the nudges left no undo step";
    EXPECT_FALSE(std::filesystem::exists(run.Home() / "Undo" / "Undo2.mop")) << "the nudges were not merged";
    // The picture once the nudges are drawn and it stands still: Shift+Y is measured from here.
    auto settled = [&](const QImage& from) {
        QImage last = from;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            QImage shot = Grab(d, w);
            if (shot == last) break;
            last = shot;
        }
        return last;
    };
    const QImage nudged = settled(selected);
    const QPointF from = RedCentre(nudged, marker, 40);
    ASSERT_GE(from.x(), 0) << "the selected marker is not to be seen after the nudges";
    // Shift+Y forty times moves it 40 mm up: the red marker follows on screen by what 40 mm measure
    // there. The default view shows 2 m across its width 3.35 m from the camera, which stands 5 m
    // from the model's origin; the point lies within some 0.6 m of it.
    Key(display, w, "--repeat 40 --delay 30 shift+y");
    const auto [moved, movedPixels] = changes(nudged, 4);
    SavePicture(moved, "toq-moved.png");
    EXPECT_GE(movedPixels, 4) << "the nudged point did not move on screen";
    const QImage after = settled(moved);
    const QPointF to = RedCentre(after, marker, 40);
    ASSERT_GE(to.x(), 0) << "the selected marker is not to be seen after Shift+Y";
    const double expected = 0.040 * BackgroundWidth(after) * 3.35 / (2.0 * 5.0);
    EXPECT_GT(from.y() - to.y(), 0.6 * expected)
        << "up by " << from.y() - to.y() << " pixels, not about " << expected;
    EXPECT_LT(from.y() - to.y(), 1.5 * expected)
        << "up by " << from.y() - to.y() << " pixels, not about " << expected;
    EXPECT_LT(std::abs(to.x() - from.x()), 0.5 * expected) << "the marker went sideways";

    // F6: the guide plane stands at the selected point, across the view.
    Key(display, w, "F6");
    const auto [plane, planePixels] = changes(moved, 5000);
    SavePicture(plane, "toq-guideplane.png");
    EXPECT_GE(planePixels, 5000) << "F6 showed no guide plane";

    // Close: the save question is answered No; the program ends normally.
    RequestClose(d, w);
    bool ended = false;
    for (int attempt = 0; attempt < 60 && !ended; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string box = Xdo(display, "search --onlyvisible --name '^TOQ$'");
        if (!box.empty()) {
            Xdo(display, "windowfocus --sync " + box.substr(0, box.find('\n')));
            Xdo(display, "key n");
        }
        ended = run.WaitEnd(0.5);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(run.ExitStatus()));
    EXPECT_EQ(WEXITSTATUS(run.ExitStatus()), 0);
    EXPECT_FALSE(std::filesystem::exists(run.Home() / "Undo" / "Undo0.mop"));
    EXPECT_FALSE(std::filesystem::exists(run.Home() / "Undo" / "Undo1.mop"))
        << "the nudges' step stays behind";
}

} // namespace
