// Sceneries, start places and saved files as a pilot meets them through the real program, on an X server
// of the test's own with the fake box.
#include "platform/base/tests/TempDir.h"
#include "scenery/tests/PanoFixture.h"
#include "simulator/tests/SimProgramFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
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

using namespace sim_ini;

std::int32_t I32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(v);
}

// The shipped panorama's scenery file with the kind of its first start place of kind `from` changed to
// `to`; "" when the file holds no such place.
std::string WithStartKind(std::string wlp, int from, int to) {
    std::size_t at = 351;                                                 // the image count
    at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 807 + 44 + 4 + 80; // images, skipped blocks
    const std::size_t vertices = static_cast<std::size_t>(I32(wlp, at));
    at += 4 + vertices * 12;
    at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 64 + 84 + 8;        // polygons, lighting, skipped
    at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 176 + vertices * 4; // surfaces, skipped
    const int starts = I32(wlp, at);
    at += 4;
    for (int i = 0; i < starts; ++i, at += 80)
        if (I32(wlp, at) == from) {
            for (int k = 0; k < 4; ++k)
                wlp[at + static_cast<std::size_t>(k)] =
                    static_cast<char>((static_cast<std::uint32_t>(to) >> (8 * k)) & 0xFF);
            return wlp;
        }
    return {};
}

class Scenery : public SimProgramFixture {
  protected:
    // In the focused start list `list`, from its first entry down until the helicopter's start kind is
    // `kind`. The list's handler sets the kind before the state shows the list's new entry.
    bool ChooseStartKind(int list, int kind) {
        const std::string index = "combo" + std::to_string(list) + "index";
        Keys("Home");
        if (!WaitValue(index, 0, 30s)) return false;
        for (int i = 1; i < 12; ++i) {
            if (Now()["helistart"] == kind) return true;
            Keys("Down");
            if (!WaitValue(index, i, 30s)) return false;
        }
        return false;
    }
};

// The shipped panorama with its helipad as a start place of kind 12, which the lists call
// "Startposition 12": chosen in the simulation sheet and in the hover training, it is where the next
// start puts the model, and the start leaves the settings file as the close wrote it. The model starts 5 m
// up: over a place that is no runway it is above the place, not set back as over a runway.
TEST_F(Scenery, AStartPlaceOfKindTwelveIsKeptFromStartToStart) {
    const fs::path folder = home_ / "UMWELT" / "Wlp" / "Modellflugplatz";
    const std::string wlp = WithStartKind(
        ReadFile(fs::path(TALVER_BUILT_DATA) / "UMWELT" / "Wlp" / "Modellflugplatz" / "Modellflugplatz.wlp"),
        5, 12);
    ASSERT_FALSE(wlp.empty()) << "the shipped panorama has no helipad";
    fs::create_directories(folder);
    std::ofstream(folder / "Modellflugplatz.wlp", std::ios::binary) << wlp;
    // The shipped panorama is the default scenery.
    WriteIni(std::string(kHeli) + "[Simulationsparameter]\r\nSTARTHOEHE=5\r\n");
    ASSERT_FALSE(Start(true).empty()) << Output();
    ASSERT_EQ(1, Now()["panorama"]);
    ASSERT_EQ(3, Now()["helistart"]) << "not the place in front of the pilot";
    // As near the pilot as a start on the ground there: the place lies 6 m to his side and 2 m ahead.
    EXPECT_NEAR(std::hypot(6.0, 2.0), Now()["pilotdistance"], 0.05) << "not above the place";
    EXPECT_GT(Now()["starty"], 5.0);

    // The simulation sheet: "Startposition 12" moves the model there at once; OK keeps it.
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$").empty());
    ASSERT_TRUE(SheetPage(2));
    ASSERT_TRUE(FocusOn(1162)) << "the start list cannot be reached";
    ASSERT_TRUE(ChooseStartKind(1162, 12)) << "the sheet offers no start place of kind 12";
    const double x0 = Now()["modelx"], z0 = Now()["modelz"];
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));
    // The hover training: its start place too.
    KeysTo(main_, "alt+i w");
    ASSERT_FALSE(Front("^Schwebeflugtraining$").empty());
    ASSERT_TRUE(FocusOn(1197)) << "the training's start list cannot be reached";
    ASSERT_TRUE(ChooseStartKind(1197, 12)) << "the training offers no start place of kind 12";
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Schwebeflugtraining$"));
    ASSERT_EQ(0, Close()) << Output();
    const std::string ini = Ini();
    ASSERT_EQ("12", IniValue(ini, "HELISTART_PANO"));
    ASSERT_EQ("12", IniValue(ini, "Schwebeflugtraining_Start"));

    // Started again (the close switched the transmitter off): the model stands at that place, and a
    // flight starts there.
    WriteSticks(dir_ / "sticks", true, kCentred);
    ASSERT_FALSE(Start(true).empty()) << Output();
    EXPECT_EQ(12, Now()["helistart"]) << "the start place was replaced";
    EXPECT_LT(std::hypot(Now()["modelx"] - x0, Now()["modelz"] - z0), 1.0)
        << "the model stands at " << Now()["modelx"] << ", " << Now()["modelz"] << " instead of " << x0
        << ", " << z0;
    EXPECT_EQ(ini, Ini()) << "the start rewrote the settings";
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    EXPECT_LT(std::hypot(Now()["modelx"] - x0, Now()["modelz"] - z0), 1.0) << "the flight started elsewhere";
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    // The training opens on its place.
    KeysTo(main_, "alt+i w");
    ASSERT_FALSE(Front("^Schwebeflugtraining$").empty());
    EXPECT_TRUE(WaitValue("helistart", 12, 10s)) << "the training's start place was replaced";
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Schwebeflugtraining$"));
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ("12", IniValue(Ini(), "HELISTART_PANO"));
    EXPECT_EQ("12", IniValue(Ini(), "Schwebeflugtraining_Start"));
}

// A saved simulation from another pilot whose scenery is not installed here, opened during a flight:
// the message names the scenery file, the 3D world stands in (and the flight goes on there), and the
// settings name no scenery that is not there.
TEST_F(Scenery, ASavedSimulationInASceneryNotInstalledFallsBackToTheWorld) {
    WriteIni(std::string(kHeli) + kWorld);
    std::ofstream(home_ / "Fremd.SIM", std::ios::binary)
        << "[Szenerie]\r\nPano=UMWELT\\Wlp\\Fremd\\Fremd.wlp\r\n";
    ASSERT_FALSE(Start(false).empty()) << Output();
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();

    KeysTo(main_, "alt+d Return"); // "Simulation öffnen ...", the menu's first item
    ASSERT_FALSE(Front("^Simulation lesen$").empty());
    Type("Fremd.SIM");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulation lesen$"));
    std::string told;
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         told.empty() && std::chrono::steady_clock::now() < end;)
        told = AnswerStartQuestions(x_, dir_ / "texts", true);
    EXPECT_NE(std::string::npos, told.find("Fehler beim Lesen der Umweltdaten")) << "no message: " << told;
    EXPECT_NE(std::string::npos, told.find("(Fremd.wlp)")) << "the scenery is not named: " << told;
    EXPECT_NE(std::string::npos, told.find("Statt der Panorama-Szenerie wird die 3D-Welt gezeigt."))
        << "the message does not say that the 3D world stands in: " << told;
    EXPECT_TRUE(Wait([](State s) { return s["panorama"] == 0 && s["running"] == 1; }, 60s))
        << "panorama " << Now()["panorama"] << ", running " << Now()["running"];
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    ASSERT_EQ(0, Close()) << Output();
    const std::string ini = Ini();
    EXPECT_NE(std::string::npos, ini.find("Pano=\r\n"))
        << "the settings name the missing scenery: " << IniValue(ini, "Pano");
}

// A start in a scenery that is not installed, in either language: the message names it and says that the
// 3D world is shown instead, and the world is drawn.
TEST_F(Scenery, AStartInASceneryNotInstalledSaysTheWorldStandsIn) {
    struct Case {
        const char* language;
        const char* failed; // the panorama's message
        const char* world;  // what stands in
    } cases[] = {
        {"deutsch", "Fehler beim Lesen der Umweltdaten",
         "Statt der Panorama-Szenerie wird die 3D-Welt gezeigt."},
        {"english", "Error reading the scenery data",
         "The 3D world is shown instead of the panorama scenery."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        WriteIni(std::string(kHeli) + "[Allgemein]\r\nSprache=" + c.language +
                 "\r\n[Szenerie]\r\nPano=UMWELT\\Wlp\\Fremd\\Fremd.wlp\r\n");
        pid_ = StartSimulator(TALVER_E2E_HOST, x_, dir_, home_);
        ASSERT_GT(pid_, 0);
        std::string told;
        const auto end = std::chrono::steady_clock::now() + 180s;
        while (std::chrono::steady_clock::now() < end && Now()["started"] != 1)
            told += AnswerStartQuestions(x_, dir_ / "texts", true);
        ASSERT_EQ(1, Now()["started"]) << Output();
        const std::size_t named = told.find("(Fremd.wlp)");
        EXPECT_NE(std::string::npos, told.find(c.failed)) << told;
        ASSERT_NE(std::string::npos, named) << "the scenery is not named: " << told;
        EXPECT_NE(std::string::npos, told.find(c.world, named)) << "the 3D world is not named: " << told;
        EXPECT_EQ(0, Now()["panorama"]);
        main_ = x_.WaitWindow("^TALVER ", 60s);
        ASSERT_FALSE(main_.empty());
        // "Datei > Beenden" or "File > Exit", the transmitter off first.
        Sticks(false, kCentred);
        KeysTo(main_, c.language == std::string("deutsch") ? "alt+d b" : "alt+f x");
        EXPECT_EQ(0, WaitExitCode(pid_, 60)) << Output();
        pid_ = -1;
    }
}

// F3 from the shipped panorama to the 3D world: the model and the camera stand at the world's place
// before any flight, as a start in the world puts them.
TEST_F(Scenery, TheWorldChosenFromAPanoramaShowsItsOwnPlaceAtOnce) {
    WriteIni(kHeli); // the shipped panorama is the default scenery
    ASSERT_FALSE(Start(true).empty()) << Output();
    ASSERT_EQ(1, Now()["panorama"]);
    const State pano = Now();
    KeysTo(main_, "F3");
    ASSERT_FALSE(Front("^Szenerie auswählen").empty());
    Keys("Home Down Return"); // the root, then the 3D world just below it
    ASSERT_TRUE(WaitGone("^Szenerie auswählen"));
    ASSERT_TRUE(WaitValue("panorama", 0)) << "the 3D world was not chosen";
    // The choice's reset moves the model within the command that shows the world.
    EXPECT_TRUE(Wait(
        [&](State s) { return std::hypot(s["modelx"] - pano["modelx"], s["modelz"] - pano["modelz"]) > 1; },
        30s))
        << "the model stayed at the panorama's place";
    const State chosen = Now();
    ASSERT_EQ(0, Close()) << Output();
    ASSERT_EQ("", IniValue(Ini(), "Pano"));

    // The world as a start shows it.
    ASSERT_FALSE(Start(false).empty()) << Output();
    const State world = Now();
    ASSERT_EQ(0, world["panorama"]);
    ASSERT_GT(std::hypot(world["modelx"] - pano["modelx"], world["modelz"] - pano["modelz"]), 1.0)
        << "the panorama's place and the world's cannot be told apart";
    for (const char* key : {"modelx", "modelz", "camx", "camz", "camy", "pitch"})
        EXPECT_NEAR(world[key], chosen[key], 0.05) << key << " (the panorama had " << pano[key] << ")";
    ASSERT_EQ(0, Close()) << Output();
}

// The shipped panorama under a path of 281 characters, which the settings keep (509 bytes) but a recorded
// flight cannot name (255): a recording is refused at its start, with the limit; nothing is cut.
TEST_F(Scenery, ARecordingNamesItsSceneryWholeOrIsRefusedWithTheLimit) {
    const std::string folder = "zz" + std::string(248, 'w');
    const std::string pano = "UMWELT\\Wlp\\" + folder + "\\Modellflugplatz.wlp";
    ASSERT_EQ(281u, pano.size());
    // The shipped panorama's tiles cut by a first start, then the scenery with them under the long path
    // (their times kept: no tile is older than its photo).
    WriteIni(std::string(kHeli) + "[Szenerie]\r\nPanoaufloesung=2\r\n");
    ASSERT_FALSE(Start(true).empty()) << Output();
    ASSERT_EQ(0, Close()) << Output();
    WriteSticks(dir_ / "sticks", true, kCentred);
    const fs::path from = home_ / "UMWELT" / "Wlp" / "Modellflugplatz", to = home_ / "UMWELT" / "Wlp" / folder;
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        fs::copy_file(e.path(), to / e.path().filename());
        fs::last_write_time(to / e.path().filename(), fs::last_write_time(e.path()));
    }
    WriteIni(std::string(kHeli) + "[Szenerie]\r\nPano=" + pano + "\r\nPanoaufloesung=2\r\n");
    ASSERT_FALSE(Start(true).empty()) << Output();
    ASSERT_EQ(1, Now()["panorama"]) << Output();

    // Ctrl+F9 in that scenery: told, with the path and both lengths, and nothing is recorded.
    KeysTo(main_, "ctrl+F9");
    ASSERT_FALSE(Front("^TALVER$").empty()) << "the recording's refusal was not told";
    std::string shown;
    EXPECT_TRUE(Wait(
        [&](State) {
            shown = ReadFile(dir_ / "texts");
            return shown.find("kann nicht aufgezeichnet werden") != std::string::npos &&
                   shown.find(pano) != std::string::npos && shown.find("255") != std::string::npos &&
                   shown.find("281") != std::string::npos;
        },
        30s))
        << shown;
    Keys("Return");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    EXPECT_EQ(0, Now()["recorder"]);
    EXPECT_EQ(0, Now()["running"]);

    ASSERT_EQ(0, Close()) << Output();
}

// The shipped panorama's scenery file in a folder of its own, shown from the two tiles of its smallest
// resolution alone: its photo is not there.
const char* const kProbe = "UMWELT\\Wlp\\Probe\\Probe.wlp";

class PanoramaTiles : public Scenery {
  protected:
    void SetUp() override {
        Scenery::SetUp();
        wlp_ = ReadFile(fs::path(TALVER_BUILT_DATA) / "UMWELT" / "Wlp" / "Modellflugplatz" /
                        "Modellflugplatz.wlp");
        ASSERT_GT(wlp_.size(), 355u + 4 + 255);
        // Image 1's name, without its folder and extension: the tiles are named after it.
        std::string name = wlp_.substr(359, 255);
        name = name.substr(0, name.find('\0'));
        name = name.substr(name.find_last_of("\\/") + 1);
        photo_ = name.substr(0, name.rfind('.'));
        ASSERT_FALSE(photo_.empty());
        overlays_ = OverlayCount(wlp_);
    }
    fs::path Folder(const std::string& name) { return home_ / "UMWELT" / "Wlp" / name; }
    std::vector<fs::path> TileFiles(const std::string& name) {
        return {Folder(name) / ("~" + photo_ + "_2a.dds"), Folder(name) / ("~" + photo_ + "_2b.dds")};
    }
    // The scenery `name`, a copy of the shipped one's file, with its two tiles when `tiles`: a tile that
    // an overlay falls on has 32 bits, the other 24.
    void Install(const std::string& name, bool tiles) {
        fs::create_directories(Folder(name));
        std::ofstream(Folder(name) / (name + ".wlp"), std::ios::binary) << wlp_;
        if (!tiles) return;
        const std::vector<fs::path> files = TileFiles(name);
        for (int i = 0; i < 2; ++i) {
            const int bpp = overlays_ >= 1 && overlays_ <= 8 && overlays_ > i ? 4 : 3;
            std::ofstream(files[static_cast<std::size_t>(i)], std::ios::binary) << Tile(2048, bpp);
        }
    }
    void RemoveTiles(const std::string& name) {
        for (const fs::path& t : TileFiles(name))
            fs::remove(t);
    }
    // Starts the program; the texts of the message boxes its start showed.
    std::string StartTelling() {
        pid_ = StartSimulator(TALVER_E2E_HOST, x_, dir_, home_);
        std::string told;
        for (const auto end = std::chrono::steady_clock::now() + 180s;
             std::chrono::steady_clock::now() < end;) {
            if (Now()["started"] == 1) {
                main_ = x_.WaitWindow("^TALVER Modellflugsimulation", 180s); // a loaded machine draws the largest scenery slowly
                break;
            }
            told += AnswerStartQuestions(x_, dir_ / "texts", true);
            std::this_thread::sleep_for(200ms);
        }
        return told;
    }
    // Answers the message boxes that show until `settled` holds with none left open; false when it never
    // does. No flight may run meanwhile without a scenery drawn.
    template <class Pred> bool Settle(Pred settled, std::string& told) {
        bool flownOverNothing = false;
        for (const auto end = std::chrono::steady_clock::now() + 240s;
             std::chrono::steady_clock::now() < end;) {
            told += AnswerStartQuestions(x_, dir_ / "texts", true);
            const State s = Now();
            flownOverNothing = flownOverNothing || (s["running"] == 1 && s["scenery"] == 0);
            if (settled(s, told) && x_.WaitWindow("^TALVER$", 0ms).empty()) {
                EXPECT_FALSE(flownOverNothing) << "a flight ran over an empty panorama";
                return true;
            }
            std::this_thread::sleep_for(200ms);
        }
        EXPECT_FALSE(flownOverNothing) << "a flight ran over an empty panorama";
        return false;
    }

    static std::string Tile(int size, int bpp) {
        const int pitch = (size * bpp + 3) / 4 * 4;
        std::string t(128 + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(size), '\x60');
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k)
                t[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
        };
        std::fill(t.begin(), t.begin() + 128, '\0');
        t.replace(0, 4, "DDS ");
        put(4, 124);
        put(8, 0x100F);
        put(12, static_cast<std::uint32_t>(size));
        put(16, static_cast<std::uint32_t>(size));
        put(20, static_cast<std::uint32_t>(pitch));
        put(76, 32);
        put(80, bpp == 4 ? 0x41 : 0x40);
        put(88, static_cast<std::uint32_t>(bpp * 8));
        put(92, 0xFF0000);
        put(96, 0xFF00);
        put(100, 0xFF);
        put(104, bpp == 4 ? 0xFF000000u : 0);
        put(108, 0x1000);
        return t;
    }
  private:
    static int OverlayCount(const std::string& wlp) {
        std::size_t at = 351;
        at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 807 + 44 + 4 + 80;
        const std::size_t vertices = static_cast<std::size_t>(I32(wlp, at));
        at += 4 + vertices * 12;
        at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 64 + 84 + 8;
        at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 176 + vertices * 4;
        at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 80;  // start places
        at += 4 + static_cast<std::size_t>(I32(wlp, at)) * 188; // occluders
        return I32(wlp, at);
    }

  protected:
    std::string wlp_, photo_;
    int overlays_ = 0;
};

// A pilot who removed the panorama's photo after its tiles were cut keeps the scenery: it is shown from
// its tiles, without a word, flies, and the tiles stay.
TEST_F(PanoramaTiles, ASceneryWhosePhotoIsGoneIsShownFromItsTiles) {
    Install("Probe", true);
    WriteIni(std::string(kHeli) + "[Szenerie]\r\nPano=" + kProbe + "\r\nPanoaufloesung=2\r\n");
    const std::string told = StartTelling();
    ASSERT_FALSE(main_.empty()) << Output();
    EXPECT_EQ(std::string::npos, told.find(photo_)) << told;
    EXPECT_EQ(1, Now()["panorama"]);
    EXPECT_EQ(1, Now()["scenery"]) << "the panorama was not loaded";
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    ASSERT_EQ(0, Close()) << Output();
    for (const fs::path& t : TileFiles("Probe"))
        EXPECT_TRUE(fs::exists(t)) << t;
    EXPECT_EQ(kProbe, IniValue(Ini(), "Pano"));
}

// An overlay changed after the photo was removed: the tile it falls on cannot be cut again, so it stays and
// the scenery is shown and flown from it; the pilot is told which overlay is newer than which tile.
TEST_F(PanoramaTiles, ATileOlderThanItsOverlayIsKeptWithoutThePhoto) {
    ASSERT_GE(overlays_, 1);
    Install("Probe", true);
    std::string upper = photo_;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const fs::path overlay = Folder("Probe") / (upper + "_1a.bmp");
    std::ofstream(overlay, std::ios::binary) << "BM";
    const std::vector<fs::path> tiles = TileFiles("Probe");
    fs::last_write_time(overlay, fs::last_write_time(tiles[0]) + std::chrono::hours(1));
    const auto before = fs::last_write_time(tiles[0]);
    WriteIni(std::string(kHeli) + "[Szenerie]\r\nPano=" + kProbe + "\r\nPanoaufloesung=2\r\n");
    std::string told = StartTelling();
    ASSERT_FALSE(main_.empty()) << Output();
    ASSERT_TRUE(Settle([](State s, const std::string& t) { return s["scenery"] == 1 && !t.empty(); }, told))
        << told << "\n" << Output();
    EXPECT_EQ(1, Now()["panorama"]);
    EXPECT_NE(std::string::npos, told.find("~" + photo_ + "_2a.dds: " + upper + "_1a.bmp ist neuer als die Kachel"))
        << told;
    EXPECT_EQ(std::string::npos, told.find("Fehler beim Lesen")) << told;
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    ASSERT_EQ(0, Close()) << Output();
    for (const fs::path& t : tiles)
        EXPECT_TRUE(fs::exists(t)) << t;
    EXPECT_EQ(before, fs::last_write_time(tiles[0]));
    EXPECT_EQ(kProbe, IniValue(Ini(), "Pano"));
}

// The largest scenery a .wlp holds, every count at its room, shown from its tiles: it loads and flies, and
// the start places that lie beyond its box are left out and named when it opens, those on the margin kept.
// A tile older than its overlay is kept (the photo is not there) and named with them. Both are told once per
// load by the pilot: not again when the smoke or the language builds the scenery again, again (in English)
// when the pilot chooses it with F3.
TEST_F(PanoramaTiles, TheLargestSceneryFliesAndNamesWhatItLeavesOutOncePerLoad) {
    fs::create_directories(Folder("Gross"));
    const std::vector<std::uint8_t> wlp = WriteWlp(MakeLargestWlp("Gross.bmp"));
    std::ofstream(Folder("Gross") / "Gross.wlp", std::ios::binary)
        .write(reinterpret_cast<const char*>(wlp.data()), static_cast<std::streamsize>(wlp.size()));
    for (const char* tile : {"~Gross_2a.dds", "~Gross_2b.dds"}) // both carry overlays: 32 bits
        std::ofstream(Folder("Gross") / tile, std::ios::binary) << Tile(2048, 4);
    std::ofstream(Folder("Gross") / "GROSS_1a.bmp", std::ios::binary) << "BM";
    fs::last_write_time(Folder("Gross") / "GROSS_1a.bmp",
                        fs::last_write_time(Folder("Gross") / "~Gross_2a.dds") + 1h);
    WriteIni(std::string(kHeli) + "[Szenerie]\r\nPano=UMWELT\\Wlp\\Gross\\Gross.wlp\r\nPanoaufloesung=2\r\n");
    std::string told = StartTelling();
    ASSERT_FALSE(main_.empty()) << Output();
    ASSERT_TRUE(Settle([](State s, const std::string&) { return s["scenery"] == 1; }, told))
        << told << "\n" << Output();
    EXPECT_EQ(1, Now()["panorama"]);
    EXPECT_EQ(46, Now()["starts"]);
    const std::size_t named = told.find("Diese Startplätze in Gross.wlp können nicht verwendet werden");
    ASSERT_NE(std::string::npos, named) << told;
    int off = 0;
    for (std::size_t at = named; (at = told.find("liegt nicht auf der Szenerie", at)) != std::string::npos; ++at)
        ++off;
    EXPECT_EQ(4, off) << told;
    EXPECT_NE(std::string::npos, told.find("(91.5, 0.0, -66.0)")) << told;
    EXPECT_EQ(std::string::npos, told.find("(-91.0, -2.0, -73.0)")) << "a place on the margin was left out";
    EXPECT_NE(std::string::npos, told.find("~Gross_2a.dds: GROSS_1a.bmp ist neuer als die Kachel")) << told;
    EXPECT_EQ(std::string::npos, told.find("Fehler beim Lesen")) << told;
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    const double t0 = Now()["simtime"];
    EXPECT_TRUE(Wait([&](State s) { return s["simtime"] > t0 + 0.5; })) << "the flight does not go on";
    EXPECT_EQ(0, Now()["restarts"]) << "the model does not stand at its place";

    // F6, "Abgaswolke simulieren" switched: the scenery is built again, the model read again, the flight
    // goes on; nothing is told.
    told.clear();
    const double reads = Now()["modelreads"];
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$").empty());
    ASSERT_TRUE(SheetPage(2));
    ASSERT_TRUE(FocusOn(1149));
    Keys("space Return");
    ASSERT_TRUE(Settle(
        [&](State s, const std::string&) { return s["modelreads"] > reads && s["running"] == 1; }, told))
        << told;
    EXPECT_EQ("", told) << "told again at the smoke's rebuild";
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 1; })) << "the flight does not go on";
    // "Sprache" > "english": the flight stops, the scenery is built again and the model reset; nothing is
    // told.
    KeysTo(main_, "alt+e Down Return");
    ASSERT_TRUE(
        Settle([](State s, const std::string&) { return s["running"] == 0 && s["simtime"] < 0.5; }, told))
        << told;
    EXPECT_EQ("", told) << "told again at the language's rebuild";
    main_ = x_.WaitWindow("^TALVER model flight simulator", 60s);
    ASSERT_FALSE(main_.empty());
    // F3, the scenery taken again: told again, in English.
    KeysTo(main_, "F3");
    ASSERT_FALSE(Front("^Select scenery").empty());
    Keys("Return");
    ASSERT_TRUE(Settle(
        [](State s, const std::string& t) {
            return s["scenery"] == 1 && t.find("Without the panorama photo") != std::string::npos;
        },
        told))
        << told;
    EXPECT_NE(std::string::npos, told.find("These start places in Gross.wlp cannot be used")) << told;
    EXPECT_NE(std::string::npos, told.find("~Gross_2a.dds: GROSS_1a.bmp is newer than the tile")) << told;
    // "File" > "Exit", the transmitter off first.
    Sticks(false, kCentred);
    KeysTo(main_, "alt+f x");
    EXPECT_EQ(0, WaitExitCode(pid_, 60)) << Output();
    pid_ = -1;
    EXPECT_EQ("UMWELT\\Wlp\\Gross\\Gross.wlp", IniValue(Ini(), "Pano"));
}

// Every way the program builds a panorama again, with a panorama that fails there (its tiles gone, or a
// resolution whose tiles cannot be made without the photo): the failure's message, then the previous
// panorama or the 3D world, drawn, and F4 flies there. A flight never runs over an empty panorama.
enum class Rebuild { Resolution, Language, Smoke, DemoEnd, Selection, Simulation, Start };
struct RebuildCase {
    const char* name;
    Rebuild path;
    bool tilesGone;   // the tiles of the panorama in force are removed before the rebuild
    bool world;       // it ends in the 3D world (else in the panorama in force, at 2 tiles)
    const char* pano; // what the settings name at the end
};

class PanoramaRebuild : public PanoramaTiles, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(PanoramaRebuild, FallsBackToAScenerySheCanFly) {
    const RebuildCase& c = GetParam();
    Install("Probe", true);
    Install("Zweite", false); // last in the scenery list; neither tiles nor photo
    WriteIni(std::string(kHeli) + "[Szenerie]\r\nPano=" + kProbe + "\r\nPanoaufloesung=2\r\n");
    std::ofstream(home_ / "Probe.SIM", std::ios::binary)
        << kHeli << "[Szenerie]\r\nPano=" << kProbe << "\r\nPanoaufloesung=2\r\n";
    if (c.path == Rebuild::Start) RemoveTiles("Probe");
    std::string told = StartTelling();
    ASSERT_FALSE(main_.empty()) << Output();
    if (c.path != Rebuild::Start) {
        ASSERT_EQ(1, Now()["scenery"]) << "the panorama was not loaded from its tiles";
        told.clear();
        // In flight, as a pilot meets it (a played flight brings its own).
        if (c.path != Rebuild::DemoEnd) {
            KeysTo(main_, "F4");
            ASSERT_TRUE(WaitValue("running", 1)) << Output();
        }
        if (c.tilesGone && c.path != Rebuild::DemoEnd) RemoveTiles("Probe");
        switch (c.path) {
        case Rebuild::Resolution: // Szenerie > Panorama Auflösung > 6120 x 2048
            KeysTo(main_, "alt+s Down Right Down Return");
            break;
        case Rebuild::Language: // Sprache > english
            KeysTo(main_, "alt+e Down Return");
            break;
        case Rebuild::Smoke: // F6, "Abgaswolke simulieren" switched
            KeysTo(main_, "F6");
            ASSERT_FALSE(Front("^Simulationsparameter$").empty());
            ASSERT_TRUE(SheetPage(2));
            ASSERT_TRUE(FocusOn(1149));
            Keys("space Return");
            break;
        case Rebuild::DemoEnd: // Flugrecorder > Alle Flüge vorführen; stopped while it plays
            KeysTo(main_, "alt+r l");
            ASSERT_TRUE(WaitValue("recorder", 3, 120s)) << Output();
            RemoveTiles("Probe");
            KeysTo(main_, "Escape");
            break;
        case Rebuild::Selection: // F3, the last scenery of the list
            KeysTo(main_, "F3");
            ASSERT_FALSE(Front("^Szenerie auswählen").empty());
            Keys("End Return");
            break;
        case Rebuild::Simulation: // Datei > Simulation öffnen
            KeysTo(main_, "alt+d Return");
            ASSERT_FALSE(Front("^Simulation lesen$").empty());
            Type("Probe.SIM");
            Keys("Return");
            break;
        case Rebuild::Start:
            break;
        }
    }
    ASSERT_TRUE(Settle(
        [&](State s, const std::string& t) {
            // The failed panorama's photo is named; then the 3D world, or the panorama in force at its
            // former resolution.
            if (t.find(photo_ + ".jpg") == std::string::npos || s["recorder"] != 0) return false;
            return c.world ? s["panorama"] == 0 && s["scenery"] == 2
                           : s["panorama"] == 1 && s["scenery"] == 1 && s["panores"] == 2;
        },
        told))
        << "panorama " << Now()["panorama"] << ", scenery " << Now()["scenery"] << ", tiles "
        << Now()["panores"] << ", told: " << told << "\n"
        << Output();
    // F4 flies there.
    if (Now()["running"] == 1) {
        KeysTo(main_, "Escape");
        ASSERT_TRUE(WaitValue("running", 0));
    }
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    const double t0 = Now()["simtime"];
    EXPECT_TRUE(Wait([&](State s) { return s["simtime"] > t0 + 0.5; })) << "the flight does not go on";
    EXPECT_EQ(c.world ? 2 : 1, Now()["scenery"]);
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    if (c.path == Rebuild::Language) { // Language > deutsch: the close goes by the German menu's keys
        KeysTo(main_, "alt+e Return");
        ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation", 60s).empty());
    }
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ(c.pano, IniValue(Ini(), "Pano"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, PanoramaRebuild,
    ::testing::Values(
        RebuildCase{"ResolutionFallsBackToThePrevious", Rebuild::Resolution, false, false, kProbe},
        RebuildCase{"ResolutionThenTheWorld", Rebuild::Resolution, true, true, ""},
        RebuildCase{"Language", Rebuild::Language, true, true, ""},
        RebuildCase{"SmokeInTheSimulationSheet", Rebuild::Smoke, true, true, ""},
        RebuildCase{"EndOfADemoSeries", Rebuild::DemoEnd, true, true, ""},
        RebuildCase{"SelectionFallsBackToThePrevious", Rebuild::Selection, false, false, kProbe},
        RebuildCase{"SavedSimulation", Rebuild::Simulation, true, true, ""},
        // The start keeps the stored scenery for the next start.
        RebuildCase{"Start", Rebuild::Start, true, true, kProbe}),
    [](const ::testing::TestParamInfo<RebuildCase>& i) { return std::string(i.param.name); });

// A working folder below a folder named like the model folders ("Heli"): a model saved from the
// simulator is named below the working folder, so the next start finds it.
class SavedFiles : public Scenery {
  protected:
    void SetUp() override {
        Scenery::SetUp();
        home_ = dir_ / "Heli" / "talver";
        fs::create_directories(home_);
    }
};

TEST_F(SavedFiles, AModelSavedBelowAFolderNamedHeliIsNamedBelowTheWorkingFolder) {
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start(false).empty()) << Output();
    KeysTo(main_, "alt+m s");
    ASSERT_FALSE(Front("^Modell speichern$").empty());
    Type("Probe.PAR");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Modell speichern$"));
    // The file is written once the dialog has gone.
    ASSERT_TRUE(Wait([&](State) { return fs::exists(home_ / "HELI" / "Probe.PAR"); }, 60s))
        << "the model was not saved into HELI";
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ("HELI\\Probe.PAR", IniValue(Ini(), "Parameterfile"));
    // The next start names it so.
    ASSERT_FALSE(Start(false).empty()) << Output();
    EXPECT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation - Probe\\.PAR$", 30s).empty())
        << "the title names another file";
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ("HELI\\Probe.PAR", IniValue(Ini(), "Parameterfile"));
}

} // namespace
