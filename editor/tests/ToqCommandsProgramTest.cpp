// toq driven by keys and the mouse on an X server of its own: the shipped helicopter opened from the
// command line, its face edges switched on with F8 and its points with F7, one point clicked in the
// 3D view, nudged with X and moved up with Shift+Y, its guide plane shown with F6, then the close
// with its save question answered No.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace {

using namespace program_test;
using namespace toq_test;

void Key(const std::string& display, Window w, const std::string& keys) {
    Xdo(display, "windowfocus --sync " + std::to_string(w));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Xdo(display, "key " + keys);
}

bool Differs(QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
}

// Pixels that differ clearly between two pictures of the same window. Pure black is left out: the
// minimised model-data sheet, never painted without a window manager, shows so where it lies over the
// window, and it may come or go between two pictures on a loaded machine.
int ChangedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += Differs(p, q) && qRgb(0, 0, 0) != (p & 0xFFFFFF) + 0xFF000000u &&
                 qRgb(0, 0, 0) != (q & 0xFFFFFF) + 0xFF000000u;
        }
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

// The pixels the half-transparent yellow guide plane tinted: their bounding box and their middle.
struct Tinted {
    QRect box;
    QPointF middle{-1, -1};
    int count = 0;
};
Tinted YellowTint(const QImage& before, const QImage& after) {
    Tinted t;
    double sx = 0, sy = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            const QRgb p = before.pixel(x, y), q = after.pixel(x, y);
            const int tintBefore = (qRed(p) + qGreen(p)) / 2 - qBlue(p),
                      tintAfter = (qRed(q) + qGreen(q)) / 2 - qBlue(q);
            if (tintAfter - tintBefore < 25) continue;
            t.box |= QRect(x, y, 1, 1);
            sx += x, sy += y, ++t.count;
        }
    if (t.count) t.middle = QPointF(sx / t.count, sy / t.count);
    return t;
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

// The editor on its own X server with the shipped helicopter, and what the steps below share.
class ToqCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
        run_ = StartToq(tmp_.Path(), TOQ_EXE, {"HELI\\TRAINER.MOD"});
    }
    // Waits for the main window and moves the other windows off the 3D view: without a window manager
    // the minimised model-data sheet stays over it.
    void OpenMainWindow() {
        ASSERT_TRUE(run_->Started()) << "Xvfb or the program did not start";
        d_ = run_->Dpy();
        display_ = run_->DisplayName();
        w_ = run_->WaitForWindow("TALVER Modellkonstruktion - TRAINER.mod", 60);
        ASSERT_NE(w_, 0u) << "no window titled with the model file";
        // The minimised model-data sheet, which xdotool's search for visible windows passes over, and
        // which may come a moment later on a loaded machine: moved too, else it covers part of the
        // view while the steps below compare pictures.
        const Window sheet = run_->WaitForWindow("Modelldaten", 60);
        ASSERT_NE(sheet, 0u) << "no model-data sheet";
        Xdo(display_, "windowmove " + std::to_string(sheet) + " 700 0");
        const std::string windows =
            Xdo(display_, "search --onlyvisible --pid " + std::to_string(run_->Pid()));
        for (std::size_t at = 0; at < windows.size();) {
            const std::size_t end = windows.find('\n', at);
            const std::string id = windows.substr(at, end - at);
            if (!id.empty() && std::stoul(id) != w_) Xdo(display_, "windowmove " + id + " 700 0");
            at = end == std::string::npos ? windows.size() : end + 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    // The window once its 3D view has drawn its grey background: mapped, it shows black for seconds on a
    // loaded machine, and black is what the comparisons leave out, so a picture taken then shows no change.
    QImage Drawn() {
        QImage shot = Grab(d_, w_);
        for (int attempt = 0; attempt < 480 && BackgroundWidth(shot) < shot.width() / 2; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            shot = Grab(d_, w_);
        }
        return shot;
    }
    // The picture once it stands still for a second: a loaded machine draws late and in steps.
    QImage Settled(const QImage& from) {
        QImage last = from;
        for (int attempt = 0, same = 0; attempt < 160 && same < 4; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            QImage shot = Grab(d_, w_);
            same = shot == last ? same + 1 : 0;
            last = shot;
        }
        return last;
    }
    // Waits until the window shows at least `pixels` changes against `from`, then until it stands still.
    std::pair<QImage, int> Changes(const QImage& from, int pixels) {
        QImage shot;
        int changed = 0;
        // A minute: a key pressed again too early on a starved machine undoes the first one.
        for (int attempt = 0; attempt < 240 && changed < pixels; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            shot = Grab(d_, w_);
            changed = ChangedPixels(from, shot);
        }
        if (changed < pixels) return {shot, changed};
        shot = Settled(shot);
        return {shot, ChangedPixels(from, shot)};
    }
    void Key(const std::string& keys) { ::Key(display_, w_, keys); }
    // A toggle key and the change it brings: pressed again only when nothing at all changed, as when
    // a loaded machine lost the key before the window had the focus.
    std::pair<QImage, int> Toggle(const std::string& key, const QImage& from, int pixels) {
        std::pair<QImage, int> seen;
        for (int attempt = 0; attempt < 3 && seen.second == 0; ++attempt) {
            Key(key);
            seen = Changes(from, pixels);
        }
        return seen;
    }

    // F8 shows the face edges (a model opened from a file starts without them), F7 the point markers;
    // one in the clear is clicked and turns red, the selected point.
    void SelectAPointInTheClear() {
        const QImage start = Settled(Drawn());
        ASSERT_GE(BackgroundWidth(start), start.width() / 2) << "the 3D view was never drawn";
        const auto [edges, edgePixels] = Toggle("F8", start, 50);
        SavePicture(edges, "toq-edges.png");
        EXPECT_GE(edgePixels, 50) << "F8 showed no face edges; the keys went to "
                                  << Xdo(display_, "getwindowfocus getwindowname");

        const auto [points, pointPixels] = Toggle("F7", edges, 50);
        SavePicture(points, "toq-points.png");
        ASSERT_GE(pointPixels, 50) << "F7 showed no point markers";
        marker_ = ClearLighterPatch(edges, points);
        ASSERT_GE(marker_.x(), 0) << "no point marker in the clear";
        Xdo(display_, "mousemove --window " + std::to_string(w_) + " " + std::to_string(marker_.x()) + " " +
                          std::to_string(marker_.y()) + " click 1");
        int red = 0;
        for (int attempt = 0; attempt < 120 && red < 2; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            selected_ = Grab(d_, w_);
            red = NewRedNear(points, selected_, marker_);
        }
        SavePicture(selected_, "toq-selected.png");
        ASSERT_GE(red, 2) << "the click at " << marker_.x() << ", " << marker_.y() << " selected no point";
        // A click without a drag moves nothing and records nothing.
        EXPECT_FALSE(std::filesystem::exists(run_->Home() / "Undo" / "Undo1.mop"));
    }
    // X nudges the selected point by 1 mm: one undo step on disk after the idle pass.
    void NudgeByX() {
        Key("x x x");
        bool stepped = false;
        for (int attempt = 0; attempt < 240 && !stepped; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            stepped = std::filesystem::exists(run_->Home() / "Undo" / "Undo1.mop");
        }
        EXPECT_TRUE(stepped) << "the nudges left no undo step";
        EXPECT_FALSE(std::filesystem::exists(run_->Home() / "Undo" / "Undo2.mop"))
            << "the nudges were not merged";
    }
    // Shift+Y forty times moves it 40 mm up: the red marker follows on screen by what 40 mm measure
    // there. The default view shows 2 m across its width 3.35 m from the camera, which stands 5 m
    // from the model's origin; the point lies within some 0.6 m of it.
    void MoveUpByShiftY() {
        const QImage nudged = Settled(selected_);
        const QPointF from = RedCentre(nudged, marker_, 40);
        ASSERT_GE(from.x(), 0) << "the selected marker is not to be seen after the nudges";
        Key("--repeat 40 --delay 30 shift+y");
        const auto [moved, movedPixels] = Changes(nudged, 4);
        SavePicture(moved, "toq-moved.png");
        EXPECT_GE(movedPixels, 4) << "the nudged point did not move on screen";
        // The forty keys may reach a loaded program over many seconds, in bursts: until the marker has
        // stood still for five.
        QImage after = moved;
        QPointF to = RedCentre(after, marker_, 40);
        for (int attempt = 0, same = 0; attempt < 480 && same < 20; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            after = Grab(d_, w_);
            const QPointF now = RedCentre(after, marker_, 40);
            same = now == to ? same + 1 : 0;
            to = now;
        }
        moved_ = after;
        movedTo_ = to;
        ASSERT_GE(to.x(), 0) << "the selected marker is not to be seen after Shift+Y";
        const double expected = 0.040 * BackgroundWidth(after) * 3.35 / (2.0 * 5.0);
        EXPECT_GT(from.y() - to.y(), 0.6 * expected)
            << "up by " << from.y() - to.y() << " pixels, not about " << expected;
        EXPECT_LT(from.y() - to.y(), 1.5 * expected)
            << "up by " << from.y() - to.y() << " pixels, not about " << expected;
        EXPECT_LT(std::abs(to.x() - from.x()), 0.5 * expected) << "the marker went sideways";
    }
    // F6: the guide plane stands at the selected point: a yellow square (1.2 model units across, so
    // about 0.4 of the view's width here) around its marker.
    void ShowTheGuidePlane() {
        Key("F6");
        const auto [plane, planePixels] = Changes(moved_, 5000);
        SavePicture(plane, "toq-guideplane.png");
        ASSERT_GE(planePixels, 5000) << "F6 showed no guide plane";
        const Tinted t = YellowTint(moved_, plane);
        const double width = BackgroundWidth(moved_);
        std::cout << "[ plane    ] " << t.count << " yellow pixels, " << t.box.width() << "x"
                  << t.box.height() << " at " << t.box.x() << "," << t.box.y() << ", middle " << t.middle.x()
                  << "," << t.middle.y() << "; marker " << movedTo_.x() << "," << movedTo_.y() << "; view "
                  << width << "\n";
        ASSERT_GT(t.count, 5000) << "the guide plane is not yellow";
        EXPECT_TRUE(QRectF(t.box).contains(movedTo_)) << "the plane does not reach the selected point";
        EXPECT_LT(std::hypot(t.middle.x() - movedTo_.x(), t.middle.y() - movedTo_.y()), 0.05 * width)
            << "the plane does not stand around the selected point";
        EXPECT_GT(t.box.width(), 0.2 * width) << "the plane is not the size of a model";
    }
    // Close: the save question is answered No; the program ends normally, its undo steps gone.
    void CloseAnsweringNo() {
        RequestClose(d_, w_);
        bool ended = false;
        for (int attempt = 0; attempt < 120 && !ended; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const std::string box =
                NewestWindow(Xdo(display_, "search --onlyvisible --name '^TALVER Modellkonstruktion$'"));
            if (!box.empty()) {
                Xdo(display_, "windowfocus --sync " + box.substr(0, box.find('\n')));
                Xdo(display_, "key n");
            }
            ended = run_->WaitEnd(0.5);
        }
        ASSERT_TRUE(ended);
        ASSERT_TRUE(WIFEXITED(run_->ExitStatus()));
        EXPECT_EQ(WEXITSTATUS(run_->ExitStatus()), 0);
        EXPECT_FALSE(std::filesystem::exists(run_->Home() / "Undo" / "Undo0.mop"));
        EXPECT_FALSE(std::filesystem::exists(run_->Home() / "Undo" / "Undo1.mop"))
            << "the nudges' step stays behind";
    }

    testing_support::TempDir tmp_;
    std::unique_ptr<ProgramRun> run_;
    Display* d_ = nullptr;
    std::string display_;
    Window w_ = 0;
    QPoint marker_;
    QImage selected_, moved_;
    QPointF movedTo_;
};

TEST_F(ToqCommands, KeysAndAClickRunCommandsOnTheShippedModel) {
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
    ASSERT_NO_FATAL_FAILURE(SelectAPointInTheClear());
    NudgeByX();
    ASSERT_NO_FATAL_FAILURE(MoveUpByShiftY());
    ShowTheGuidePlane();
    CloseAnsweringNo();
}

} // namespace
