#pragma once
// The editor on the calibrated example or on a photo project, through the real program on a desktop of its
// own: the fixture of the view-definition journeys, which starts toq_e2e, waits for the bitmap and the
// views, saves, answers and closes; and what the project reader makes of a file the editor wrote.
// Before the journey's header, which brings Xlib and its macros (None).
#include "modeldata/ModFile.h"

#include "editor/tests/ToqJourney.h"

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/ViewRecord.h"
#include "modeldata/Views.h"

namespace toq_journey {

inline const std::string kProject = "Fotogrammetrie\\Hubschrauber kalibriert.mop";

inline std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the project reader makes of a file the editor wrote.
struct ReadBack {
    std::string refused; // empty when read whole
    int groups = -1, views = -1;
    int halfHinges = 0; // control surfaces with one hinge point of two
};

inline ReadBack Read(const fs::path& file) {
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
        return desk_->WaitFor([&] { return AnswerShown(phrase, key); });
    }
    // Answers the message box that says `phrase` with `key` if it shows now; false when none does.
    bool AnswerShown(const std::string& phrase, const std::string& key) {
        const std::string text = Bytes(texts);
        if (text.find(phrase) == std::string::npos) return false;
        const std::string box =
            NewestWindow(desk_->Xdo("search --onlyvisible --name '^" + AppTitle() + "$'"));
        if (box.empty() || std::stoul(box) == w_) return false;
        desk_->Xdo("windowactivate --sync " + box);
        Sleep(200);
        desk_->Xdo("key " + key);
        return true;
    }
    // Closes the editor by its window (a save question answered with `answer`) and waits for its end.
    void Close(const std::string& answer = "", bool asked = true) {
        RequestClose(desk_->Dpy(), w_);
        const std::string question = english_ ? "save the changes" : "speichern";
        if (asked) {
            ASSERT_TRUE(Answer(question, answer)) << "no save question";
        } else if (!answer.empty()) {
            // Looks for the question only while the editor runs: once it has ended without one, there
            // is nothing to wait for.
            desk_->WaitFor([&] { return desk_->Ended() || AnswerShown(question, answer); });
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

} // namespace toq_journey
