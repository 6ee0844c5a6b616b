// The parameter sheets through the real program on an X server of the test's own with the fake box: the
// physics sheet of a model with a long path stays on a small screen with its caption cut, the model's
// file keeps its name, F1 on every page of both sheets opens that page's help, in both languages, and the
// landing gear page offers a shipped aeroplane's centre of gravity.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

// The helicopter's and the aeroplane's four functions on channels 1 to 4, the transmitter calibrated, the
// 3D world.
const char* const kHeli = "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
                          "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n";
const char* const kPlane = "[Kanalzuordnung]\r\nFunktion_06=0,0\r\nFunktion_07=1,0\r\nFunktion_08=2,0\r\n"
                           "Funktion_09=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n"
                           "[Physikparameter]\r\nINFO=1,6,11,87,97\r\n";

class Sheets : public SimProgramFixture {
  protected:
    explicit Sheets(const std::string& screen = "1024x768x24") : SimProgramFixture(screen) {}

    // The shipped model of the kind copied into folders below its model folder, to a path of `chars`
    // characters in mixed case, as a pilot's own collection has it; that path.
    std::string ModelInLongFolder(bool plane, std::size_t chars) {
        const std::string kind = plane ? "FLUGZEUG" : "HELI";
        std::string path = plane ? "Flugzeug" : "Heli";
        fs::path folder = home_ / kind;
        for (int i = 1; path.size() + 12 < chars; ++i) {
            const std::string name = "Modelle aus dem Verein " + std::to_string(i);
            path += "\\" + name;
            folder /= name;
        }
        fs::create_directories(folder);
        for (const char* file : {"TRAINER.PAR", "TRAINER.MOD"})
            fs::copy_file(fs::path(TALVER_BUILT_DATA) / kind / file, folder / file);
        return path + "\\Trainer.par";
    }
    // A desktop opener that notes what it is given in opened.txt; the environment that puts it first.
    std::string FakeOpener() {
        const fs::path bin = dir_ / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-open")
            << "#!/bin/sh\necho \"$1\" >> \"" << (dir_ / "opened.txt").string() << "\"\nexit 0\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        return "PATH=" + bin.string() + ":/usr/bin:/bin";
    }
    std::vector<std::string> Opened() {
        std::vector<std::string> lines;
        std::istringstream all(ReadFile(dir_ / "opened.txt"));
        for (std::string line; std::getline(all, line);)
            lines.push_back(line);
        return lines;
    }
    // Presses `keys` in the sheet in front: one page more is opened, and it is `page` of `language`.
    void OpensHelp(const std::string& keys, const std::string& language, const std::string& topic) {
        SCOPED_TRACE(keys + " for " + topic);
        const std::size_t before = Opened().size();
        Keys(keys);
        ASSERT_TRUE(Wait([&](State) { return Opened().size() > before; }, 30s)) << "no help was opened";
        const std::vector<std::string> opened = Opened();
        EXPECT_EQ(before + 1, opened.size());
        const std::string want = "/" + language + ".hlp/" + topic + ".htm";
        EXPECT_TRUE(opened.back().size() >= want.size() &&
                    opened.back().compare(opened.back().size() - want.size(), want.size(), want) == 0)
            << opened.back();
    }
    // F1 on each page of the sheet `caption` opened by `key`, the focus on the page's tab, and on the last
    // page in its list too; then Alt+`letter` (its Help button).
    void EveryPage(const std::string& key, const std::string& caption, const std::string& language,
                   const std::vector<std::string>& topics, const std::string& letter) {
        SCOPED_TRACE(caption);
        KeysTo(main_, key);
        ASSERT_FALSE(Front(caption).empty()) << "no sheet";
        for (std::size_t page = 0; page < topics.size(); ++page) {
            ASSERT_TRUE(SheetPage(static_cast<int>(page)));
            OpensHelp("F1", language, topics[page]);
        }
        ASSERT_TRUE(FocusOn(1121)) << "the list cannot be reached";
        OpensHelp("F1", language, topics.back());
        OpensHelp("alt+" + letter, language, topics.back());
        Keys("Escape");
        ASSERT_TRUE(WaitGone(caption));
    }
};

class SmallScreen : public Sheets {
  protected:
    SmallScreen() : Sheets("800x600x24") {}
};

// A model whose file lies at the end of a long path, on a screen of 800 x 600, with a window manager: the
// physics sheet stays on the screen whole, its caption cut by the title bar, in both languages and for
// both kinds of model; the model's file keeps the name the settings give it.
TEST_F(SmallScreen, ThePhysicsSheetOfAModelWithALongPathStaysOnTheScreen) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    struct Case {
        bool plane, english;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.plane ? "aeroplane" : "helicopter") +
                     (c.english ? ", English" : ", German"));
        const std::string path = ModelInLongFolder(c.plane, 160);
        WriteIni(std::string(c.plane ? kPlane : kHeli) + "[Allgemein]\r\nParameterfile=" + path + "\r\n");
        ASSERT_FALSE(Start().empty()) << Output();
        if (c.english) { // "Sprache" > "english"
            KeysTo(main_, "alt+e Down Return");
            ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
        }
        const std::string caption = c.english ? "^Physics parameters - " : "^Physikparameter - ";
        KeysTo(main_, "F11");
        const std::string sheet = Front(caption);
        ASSERT_FALSE(sheet.empty()) << "no physics sheet";
        // The sheet and its buttons, the window manager's frame aside, lie on the screen.
        ASSERT_TRUE(Wait([](State s) { return s["okx"] > 0; }, 10s));
        const auto [x, y, w, h] = ScreenRect(x_.Name(), sheet);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + w, 800) << "the sheet is " << w << " wide";
        EXPECT_LE(y + h, 600) << "the sheet is " << h << " high";
        const State s = Now();
        EXPECT_LT(s["okx"], 800);
        EXPECT_LT(s["oky"], 600);
        Keys("Escape");
        ASSERT_TRUE(WaitGone(caption));
        if (c.english) { // back to German, whose keys the close takes
            KeysTo(main_, "alt+e Return");
            ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation", 60s).empty());
        }
        ASSERT_EQ(0, Close()) << Output();
        // The title showed the path upper case; the settings keep it as it was.
        EXPECT_EQ(path, IniValue(Ini(), "Parameterfile"));
    }
}

// F1 on every page of the simulation sheet and of both kinds of physics sheet, wherever the focus is on
// the page, opens that page's help, as the sheet's Help button (Alt+H) does; in German and in English.
TEST_F(Sheets, F1OnEveryPageOpensThatPagesHelp) {
    const std::string opener = FakeOpener();
    WriteIni(kHeli);
    ASSERT_FALSE(Start(false, {opener}).empty()) << Output();
    EveryPage("F6", "^Simulationsparameter$", "deutsch", {"ixswind", "ixskam", "ixssonst"}, "h");
    EveryPage("F11", "^Physikparameter - ", "deutsch",
              {"ixphallg", "ixphantr", "ixphhaup", "ixphheck", "ixphfahr"}, "h");
    ASSERT_EQ(0, Close()) << Output();

    WriteIni(std::string(kPlane) + "[Allgemein]\r\nParameterfile=FLUGZEUG\\TRAINER.PAR\r\n");
    ASSERT_FALSE(Start(false, {opener}).empty()) << Output();
    KeysTo(main_, "alt+e Down Return"); // "Sprache" > "english"
    ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
    EveryPage("F11", "^Physics parameters - ", "english",
              {"ixpfallg", "ixpfantr", "ixpftrag", "ixpfprof", "ixpfleit", "ixpffahr"}, "h");
    EveryPage("F6", "^Simulation parameters$", "english", {"ixswind", "ixskam", "ixssonst"}, "h");
    KeysTo(main_, "alt+e Return"); // back to German, whose keys the close takes
    ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation", 60s).empty());
    ASSERT_EQ(0, Close()) << Output();
}

// The shipped trainer aeroplane as it comes: its centre of gravity over the main wheels is taken from its
// model file, so the landing gear page lists toe-in and both distances; a new height there moves the
// model's points by as much, in German, and the English page shows the value kept.
TEST_F(Sheets, TheLandingGearPageOffersTheShippedAeroplanesCentreOfGravity) {
    WriteIni(std::string(kPlane) + "[Allgemein]\r\nParameterfile=FLUGZEUG\\TRAINER.PAR\r\n");
    ASSERT_FALSE(Start().empty()) << Output();
    // The landing gear page of the sheet `caption` in front, its list focused, every line listed.
    auto gearPage = [&](const std::string& caption) {
        KeysTo(main_, "F11");
        ASSERT_FALSE(Front(caption).empty()) << "no physics sheet";
        ASSERT_TRUE(SheetPage(5));
        ASSERT_TRUE(FocusOn(1121));
        EXPECT_TRUE(WaitValue("listlines", 16, 10s)) << "the centre-of-gravity lines are not listed";
    };
    gearPage("^Physikparameter - ");
    State s = Now();
    const double height = s["list15shown"], lowest = s["lowesty"];
    EXPECT_GT(height, 0) << "the wheels lie below the centre of gravity";
    EXPECT_LT(height, 1000);
    EXPECT_LT(s["list14shown"], 1000);
    const int reads = static_cast<int>(s["modelreads"]);
    for (int i = 0; i < 15; ++i) // to CG_FW_Y
        Keys("Down");
    Type("0.5");
    ASSERT_TRUE(WaitValue("list15shown", 0.5, 10s));
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Physikparameter - "));
    ASSERT_TRUE(Wait([&](State now) { return now["modelreads"] > reads; })) << "the model was not read again";
    // Half a metre above the wheels: every point lies lower by the difference.
    EXPECT_TRUE(
        Wait([&](State now) { return std::abs(now["lowesty"] - (lowest + height - 0.5)) < 1e-3; }, 10s))
        << Now()["lowesty"] << " from " << lowest;

    KeysTo(main_, "alt+e Down Return"); // "Sprache" > "english"
    ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
    gearPage("^Physics parameters - ");
    EXPECT_EQ(0.5, Now()["list15shown"]);
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Physics parameters - "));
    KeysTo(main_, "alt+e Return"); // back to German, whose keys the close takes
    ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation", 60s).empty());
    ASSERT_EQ(0, Close()) << Output();
}

} // namespace
