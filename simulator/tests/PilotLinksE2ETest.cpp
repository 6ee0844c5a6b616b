// The help pages and web links a pilot opens, through the real program: the flight header editor's help,
// an opener that fails late told on every path in both languages, a missing opener told in the program's
// language, and no web link for a scenery that failed to load.
#include "simulator/tests/PilotFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;
using namespace sim_ini;

TEST_F(Pilot, TheFlightHeaderEditorsHelpOpensTheHelpIndex) {
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start(false, {FakeOpener()}).empty()) << Output();
    KeysTo(main_, "F9");
    ASSERT_FALSE(Front("^Flüge auswählen$").empty());
    // Alt and a right double click on the first flight of a list open its header.
    ASSERT_TRUE(Wait([](State s) { return s["flightitemx"] > 0; }, 30s));
    const State s = Now();
    x_.Xdo("mousemove " + std::to_string(static_cast<int>(s["flightitemx"])) + " " +
           std::to_string(static_cast<int>(s["flightitemy"])));
    x_.Xdo("keydown alt click --repeat 2 --delay 100 3 keyup alt");
    ASSERT_FALSE(Front("^TALVER$").empty()) << "the header editor did not open";
    Keys("alt+h");
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ReadFile(dir_ / "opened.txt").empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    const std::string opened = ReadFile(dir_ / "opened.txt");
    EXPECT_NE(std::string::npos, opened.find("deutsch.hlp/index.htm")) << "opened: " << opened;
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    KeysTo(x_.WaitWindow("^Flüge auswählen$", 10s), "Escape");
    ASSERT_TRUE(WaitGone("^Flüge auswählen$"));
    EXPECT_EQ(0, Close()) << Output();
}

// A desktop whose opener takes long to fail (no browser installed): F1 in a flight, a dialog's Help
// button, the model's web link, and F1 in English. The program goes on meanwhile, the flight too, and
// the failure is told when it comes: what could not be opened, the opener's exit status, and for a help
// page where the page lies.
TEST_F(Pilot, AnOpenerThatFailsLateIsToldOnEveryPathInBothLanguages) {
    WriteIni(std::string(kHeli) + kWorld);
    fs::create_directories(home_ / "HELI");
    std::ofstream(home_ / "HELI" / "Trainer im Netz.url", std::ios::binary)
        << "[InternetShortcut]\r\nURL=https://example.org/trainer\r\n";
    // Five seconds at least, and until the test lets it go: then "no program for it".
    const fs::path bin = dir_ / "bin", opened = dir_ / "opened.txt", release = dir_ / "release";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << opened.string() << "\"\nsleep 5\n"
                                    << "while [ ! -e \"" << release.string()
                                    << "\" ]; do sleep 0.1; done\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ASSERT_FALSE(Start(false, {"PATH=" + bin.string() + ":/usr/bin:/bin"}).empty()) << Output();
    auto lines = [&] {
        const std::string all = ReadFile(opened);
        return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        std::vector<std::string> told; // in the message, in this order
    };
    const Case cases[] = {
        {"F1 in a flight",
         [&] {
             KeysTo(main_, "F4");
             ASSERT_TRUE(WaitValue("running", 1)) << Output();
             KeysTo(main_, "F1");
         },
         {"Fehler beim Aufruf der Hilfeseite.", "endete mit dem Status 3.",
          "Es ließ sich kein Browser starten.", (home_ / "deutsch.hlp" / "index.htm").string()}},
        {"the calibration's Help button",
         [&] {
             KeysTo(main_, "alt+f n");
             ASSERT_FALSE(Front("^Nullstellung kalibrieren$").empty());
             Keys("alt+h");
         },
         {"Fehler beim Aufruf der Hilfeseite.", "endete mit dem Status 3.",
          (home_ / "deutsch.hlp" / "ixkalibr.htm").string()}},
        {"the model's web link",
         [&] {
             KeysTo(main_, "alt+m");
             Keys("Up Return");
         },
         {"Fehler beim Aufruf der Homepage.", "endete mit dem Status 3."}},
        {"F1 in English",
         [&] {
             KeysTo(main_, "alt+e Down Return"); // "Sprache" > "english"
             ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
             KeysTo(main_, "F1");
         },
         {"Error opening the help page.", "ended with exit status 3.", "No web browser could be started.",
          (home_ / "english.hlp" / "index.htm").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(release);
        const int before = lines();
        c.open();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Wait([&](State) { return lines() > before; }, 30s)) << "the opener was not started";
        // Nothing waits for the opener: the program answers, and a flight flies on.
        const State s = Now();
        if (s["running"] == 1) {
            EXPECT_TRUE(Wait([&](State n) { return n["simtime"] > s["simtime"] + 1; }, 60s))
                << "the flight stood";
        }
        EXPECT_TRUE(x_.WaitWindow("^TALVER$", 0ms).empty()) << "told before the opener failed";
        std::ofstream(release) << "\n";
        const std::string box = Front("^TALVER$", 60s);
        ASSERT_FALSE(box.empty()) << "the late failure was not told";
        std::string shown;
        ASSERT_TRUE(Wait(
            [&](State) {
                shown = ReadFile(dir_ / "texts");
                std::size_t at = 0;
                for (const std::string& part : c.told)
                    if ((at = shown.find(part, at)) == std::string::npos) return false;
                return true;
            },
            20s))
            << shown;
        Keys("Return");
        ASSERT_TRUE(WaitGone("^TALVER$"));
        if (Now()["running"] == 1) KeysTo(main_, "Escape");
        if (!x_.WaitWindow("^Nullstellung kalibrieren$", 0ms).empty())
            KeysTo(x_.WaitWindow("^Nullstellung kalibrieren$", 0ms), "Escape");
        ASSERT_TRUE(WaitValue("running", 0));
    }
    // "File > Exit", in English now.
    Sticks(false, kCentred);
    KeysTo(main_, "alt+f x");
    EXPECT_EQ(0, WaitExitCode(pid_, 60)) << Output();
    pid_ = -1;
}

// A desktop without an opener: the German program says so in German, with the system's reason, and
// names the help page to open some other way.
TEST_F(Pilot, AMissingOpenerIsToldInTheProgramsLanguage) {
    WriteIni(std::string(kHeli) + kWorld);
    fs::create_directories(dir_ / "empty");
    ASSERT_FALSE(Start(false, {"PATH=" + (dir_ / "empty").string()}).empty()) << Output();
    KeysTo(main_, "F1");
    const std::string box = Front("^TALVER$", 60s);
    ASSERT_FALSE(box.empty()) << "the missing opener was not told";
    const std::vector<std::string> told = {"Fehler beim Aufruf der Hilfeseite.",
                                           "Der Öffner des Desktops ließ sich nicht starten (",
                                           (home_ / "deutsch.hlp" / "index.htm").string()};
    std::string shown;
    EXPECT_TRUE(Wait(
        [&](State) {
            shown = ReadFile(dir_ / "texts");
            std::size_t at = 0;
            for (const std::string& part : told)
                if ((at = shown.find(part, at)) == std::string::npos) return false;
            return true;
        },
        20s))
        << shown;
    EXPECT_EQ(std::string::npos, shown.find("cannot start")) << shown;
    Keys("Return");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    EXPECT_EQ(0, Close()) << Output();
}

TEST_F(Pilot, APanoramaThatFailedToLoadOffersNoSceneryLink) {
    // The shipped panorama's description in a folder of its own, without its photo, and a web link
    // beside it.
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    const fs::path broken = home_ / "UMWELT" / "Wlp" / "Ohne Foto";
    fs::create_directories(broken);
    fs::copy_file(home_ / "UMWELT" / "Wlp" / "Modellflugplatz" / "Modellflugplatz.wlp",
                  broken / "Ohne Foto.wlp");
    std::ofstream(broken / "Platz im Netz.url", std::ios::binary)
        << "[InternetShortcut]\r\nURL=https://example.org/platz\r\n";
    std::ofstream(home_ / "Ohne Foto.SIM", std::ios::binary)
        << "[Szenerie]\r\nPano=UMWELT\\Wlp\\Ohne Foto\\Ohne Foto.wlp\r\n";
    const double items = Now()["scenerymenu"];

    KeysTo(main_, "alt+d Return"); // "Simulation öffnen ...", the menu's first item
    ASSERT_FALSE(Front("^Simulation lesen$").empty());
    x_.Xdo("type --delay 60 'Ohne Foto.SIM'");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulation lesen$"));
    // The panorama cannot be read: its message, then the program goes on.
    const std::string box = Front("^TALVER$", 60s);
    ASSERT_FALSE(box.empty()) << "no message about the panorama";
    for (std::string b = box; !b.empty(); b = Front("^TALVER$", 3s))
        Keys("Return");
    // A sheet opens once the scenery's build is over.
    KeysTo(main_, "F6");
    ASSERT_TRUE(Wait([](State s) { return s["sheetpage"] >= 0; }, 60s));
    EXPECT_EQ(items, Now()["scenerymenu"]) << "the failed panorama's link is offered";
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));
    EXPECT_EQ(0, Close()) << Output();
}
