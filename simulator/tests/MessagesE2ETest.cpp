// What the program tells a pilot, through the real program on an X server of the test's own with the
// fake box: a training's status text stands only while its flight runs, a panorama resolution that
// cannot be made says that the one before stays and names the photo as it lies on disk, a settings file
// refused at start is named once when the settings cannot be saved, a recording on a full disk names its
// file and why, as do a recording that cannot start and a saved simulation that cannot be written, and a
// second start says so in the language the first one speaks.
#include "platform/base/FileRead.h"
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <locale.h>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

using namespace sim_ini;

class Messages : public SimProgramFixture {
  protected:
    // The texts the main window shows now (its caption begins with `caption`), one a line.
    std::string MainWindowTexts(const std::string& caption = "TALVER Modellflugsimulation") {
        std::istringstream lines(ReadFile(dir_ / "texts"));
        std::string texts;
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, caption.size(), caption) == 0)
                texts += line.substr(line.find('\t') + 1) + "\n";
        return texts;
    }
    // The texts of the message boxes shown now.
    std::vector<std::string> Boxes() { return program_test::MessageBoxTexts(ReadFile(dir_ / "texts")); }
    // Waits for a message box that says `phrase` and answers it with Return; its texts ("" when none).
    std::string Answer(const std::string& phrase, std::chrono::seconds timeout = 60s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& b : Boxes())
                if (b.find(phrase) != std::string::npos) {
                    if (Front("^TALVER$", 10s).empty()) break;
                    Keys("Return");
                    WaitGone("^TALVER$");
                    return b;
                }
            std::this_thread::sleep_for(200ms);
        }
        return {};
    }
    // "File > Exit" in English, the transmitter off first; the exit status (-1: it did not end, as when
    // a message box stands in its way).
    int CloseInEnglish() {
        Sticks(false, kCentred);
        KeysTo(main_, "alt+f x");
        const int code = WaitExitCode(pid_, 60);
        pid_ = -1;
        return code;
    }
};

// The torque trainer's and the hover training's status text, shown when the training's flight starts,
// shown again when F2 has chosen a model and the training flies on, and gone when the flight stops: while
// the training's dialog asks for the next flight, and after it. The torque trainer in German, choosing the
// other aeroplane; the hover training in English, choosing its helicopter again.
TEST_F(Messages, ATrainingsStatusTextStandsOnlyWhileItsFlightRuns) {
    struct Case {
        bool plane;
        const char* language; // the settings' language, "" for none (the desktop's German)
        const char* mainCaption;
        const char* menuKeys; // "t" marks "Stop" too: the torque trainer is reached by the arrow keys
        const char* caption;
        const char* selection;  // the model selection's caption
        const char* chooseKeys; // in the selection, from the flown model's entry
        const char* chosen;     // the window's title then names this parameter file
        const char* status;
    };
    const Case cases[] = {
        {true, "", "TALVER Modellflugsimulation", "alt+i Down Down Down Return", "^Torque-Trainer$",
         "^Modellauswahl", "Up Return", "AKRO.PAR", "Torque-Trainer: Sie steuern Motordrossel."},
        {false, "english", "TALVER model flight simulator", "alt+i v", "^Hover training$", "^Select model",
         "Return", "TRAINER.PAR", "Hover training: you control roll."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::string language =
            *c.language ? std::string("[Allgemein]\r\nSprache=") + c.language + "\r\n" : "";
        WriteIni(std::string(c.plane ? kPlane : kHeli) + kWorld + language);
        Sticks(true, c.plane ? kThrottleClosed : kCentred);
        mainCaption_ = std::string("^") + c.mainCaption;
        ASSERT_FALSE(Start().empty()) << Output();
        auto shown = [&] { return MainWindowTexts(c.mainCaption).find(c.status) != std::string::npos; };
        KeysTo(main_, c.menuKeys);
        ASSERT_FALSE(Front(c.caption).empty());
        Keys("Return"); // "Training beginnen"
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        EXPECT_TRUE(Wait([&](State) { return shown(); }, 30s)) << "no status text in flight";
        // F2: the flight stops under the selection, and the training flies on with the model chosen.
        KeysTo(main_, "F2");
        ASSERT_FALSE(Front(c.selection).empty());
        EXPECT_TRUE(Wait([&](State) { return !shown(); }, 30s))
            << "the status text stands under the selection";
        Keys(c.chooseKeys);
        ASSERT_TRUE(WaitGone(c.selection));
        ASSERT_FALSE(x_.WaitWindow(c.chosen, 30s).empty()) << "the model was not chosen";
        ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["training"] == 1; }))
            << "the training did not fly on";
        EXPECT_TRUE(Wait([&](State) { return shown(); }, 30s)) << "no status text after the model's choice";
        // Escape ends the flight; the training's dialog asks for the next one.
        KeysTo(main_, "Escape");
        ASSERT_FALSE(Front(c.caption).empty()) << "the training did not go on";
        ASSERT_EQ(0, Now()["running"]);
        EXPECT_TRUE(Wait([&](State) { return !shown(); }, 30s)) << "the status text stands without a flight";
        Keys("Escape");
        ASSERT_TRUE(WaitGone(c.caption));
        EXPECT_TRUE(Wait([&](State) { return !shown(); }, 30s))
            << "the status text stands after the training";
        ASSERT_EQ(0, c.plane ? Close() : CloseInEnglish()) << Output();
    }
}

// A panorama resolution whose tiles cannot be made (the photo is damaged, its tiles at the resolution in
// force still good): the message names the photo as it lies on disk and says that the resolution before
// stays, which it does; in both languages.
TEST_F(Messages, AResolutionThatCannotBeMadeSaysTheOneBeforeStays) {
    WriteIni(std::string(kHeli) + "[Szenerie]\r\nPanoaufloesung=2\r\n");
    ASSERT_FALSE(Start(true).empty()) << Output();
    ASSERT_EQ(1, Now()["scenery"]) << "the shipped panorama was not shown";
    ASSERT_EQ(2, Now()["panores"]);
    const fs::path folder = home_ / "UMWELT" / "Wlp" / "Modellflugplatz";
    const fs::path photo = folder / "modellflugplatz.jpg";
    ASSERT_TRUE(fs::exists(photo));
    std::ofstream(photo, std::ios::binary | std::ios::trunc) << "no photo";
    // Older than the tiles it was cut into: those stay good.
    fs::last_write_time(photo, fs::last_write_time(folder / "~Modellflugplatz_2a.dds") - 1h);
    struct Case {
        const char* keys; // "Szenerie" > "Panorama Auflösung" > the resolution
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"alt+s Down Right Down Return",
         {"Fehler beim Lesen der Umweltdaten", "(modellflugplatz.jpg)",
          "Die Panorama-Auflösung bleibt bei 4080 x 2048."}},
        {"alt+s Down Right Down Down Return",
         {"Error reading the scenery data!", "(modellflugplatz.jpg)",
          "The panorama resolution stays at 4080 x 2048."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.back());
        if (&c != &cases[0]) { // "Sprache" > "english"
            KeysTo(main_, "alt+e Down Return");
            ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
        }
        KeysTo(main_, c.keys);
        const std::string told = Answer(c.told[1], 120s);
        ASSERT_FALSE(told.empty()) << "no message naming the photo";
        std::size_t at = 0;
        for (const std::string& part : c.told) {
            at = told.find(part, at);
            EXPECT_NE(std::string::npos, at) << part << " in: " << told;
        }
        EXPECT_TRUE(Wait([](State s) {
            return s["panorama"] == 1 && s["scenery"] == 1 && s["panores"] == 2;
        })) << "panorama "
            << Now()["panorama"] << ", scenery " << Now()["scenery"] << ", tiles " << Now()["panores"];
    }
    EXPECT_EQ(0, CloseInEnglish()) << Output();
    EXPECT_EQ("2", IniValue(Ini(), "Panoaufloesung"));
}

// TALVER.INI refused at start is named once, with why, by the start: the saves it stops, the close's
// among them, say nothing more.
TEST_F(Messages, ASettingsFileRefusedAtStartIsNamedOnceWithWhy) {
    std::string big = std::string(kHeli) + kWorld;
    while (big.size() <= platform::kMaxSettingsFileBytes)
        big += "; " + std::string(200, 'x') + "\r\n";
    WriteIni(big);
    pid_ = StartSimulator(TALVER_E2E_HOST, x_, dir_, home_);
    ASSERT_GT(pid_, 0);
    std::vector<std::string> said;
    const auto end = std::chrono::steady_clock::now() + 180s;
    while (std::chrono::steady_clock::now() < end && Now()["started"] != 1) {
        if (std::string text = AnswerStartQuestions(x_, dir_ / "texts", true); !text.empty())
            said.push_back(text);
        std::this_thread::sleep_for(200ms);
    }
    main_ = x_.WaitWindow("^TALVER Modellflugsimulation", 60s);
    ASSERT_FALSE(main_.empty()) << Output();
    const auto named = std::count_if(said.begin(), said.end(), [](const std::string& t) {
        return t.find("TALVER.INI") != std::string::npos && t.find("zu groß") != std::string::npos;
    });
    EXPECT_EQ(1, named) << said.size() << " messages";
    for (const std::string& t : said)
        EXPECT_EQ(std::string::npos, t.find(".INI-Datei")) << t;
    // The channel assignment's OK saves; then the close: neither says a word (a message would stand
    // in the close's way).
    KeysTo(main_, "F7");
    ASSERT_FALSE(Front("^Kanalzuordnung einstellen$").empty());
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Kanalzuordnung einstellen$"));
    ASSERT_EQ(0, Close()) << Output();
}

// TALVER.INI that cannot be written later (a folder in its place) is named once when the first save fails,
// as a write that failed and why, in the language in force, and not again by the next save or the close.
TEST_F(Messages, ASettingsFileThatCannotBeWrittenLaterIsNamedOnceInTheLanguageInForce) {
    WriteIni(std::string(kHeli) + kWorld);
    Sticks(true, kCentred);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "alt+e Down Return"); // "Sprache" > "english"
    ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
    fs::remove(home_ / "TALVER.INI");
    fs::create_directory(home_ / "TALVER.INI");
    for (int save = 0; save < 2; ++save) {
        KeysTo(main_, "F7");
        ASSERT_FALSE(Front("^Channel assignment$").empty());
        Keys("Return");
        ASSERT_TRUE(WaitGone("^Channel assignment$"));
        if (save == 0) {
            // A failed write, named as one, with the system's reason on the line after it.
            const std::string told = Answer("Error writing the .INI file!");
            const std::string file = (home_ / "TALVER.INI").string() + " could not be written.";
            const std::size_t at = told.find(file);
            EXPECT_NE(std::string::npos, at) << "told: " << told;
            EXPECT_EQ(std::string::npos, told.find("could not be read")) << "told: " << told;
            EXPECT_GT(told.size(), at + file.size() + 2) << "no reason: " << told;
        }
    }
    EXPECT_EQ(0, CloseInEnglish()) << Output();
}

// A flight recorded on a disk that fills up (the program's files end at 4 KB while it records): its stop
// says which file could not be written, why, and that the recording was not saved; nothing of it is left.
TEST_F(Messages, ARecordingOnAFullDiskIsNamedWithItsReasonAndNotKept) {
    WriteIni(std::string(kHeli) + kWorld);
    Sticks(true, {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500}); // the collective down: it stands
    ASSERT_FALSE(Start(false, {"TALVER_E2E_RECORDING_LIMIT=4096"}).empty()) << Output();
    KeysTo(main_, "ctrl+F9"); // "Flugrecorder > Flug aufzeichnen"
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["recorder"] == 2; })) << Output();
    // Records beyond the 4 KB: a second of the flight is some forty of them.
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 2; }));
    KeysTo(main_, "Escape");
    const std::string told = Answer("Die Aufzeichnung konnte nicht");
    const std::string file = (home_ / "DEMO" / "TMPDEMO").string();
    EXPECT_NE(std::string::npos, told.find("in die Datei " + file + " geschrieben werden (")) << told;
    EXPECT_NE(std::string::npos, told.find(") und wurde nicht gespeichert.")) << told;
    EXPECT_TRUE(Wait([](State s) { return s["recorder"] == 0 && s["running"] == 0; }));
    EXPECT_TRUE(x_.WaitWindow("^Flug speichern", 2s).empty()) << "a name was asked for it";
    for (const auto& e : fs::directory_iterator(home_ / "DEMO"))
        if (!fs::exists(fs::path(TALVER_BUILT_DATA) / "DEMO" / e.path().filename()))
            ADD_FAILURE() << "left behind: " << e.path();
    EXPECT_EQ(0, Close()) << Output();
}

// A file that cannot be written is named once, with the system's reason, in the language in force, and
// nothing of it is lost or left: a recording whose scratch file DEMO\TMPDEMO cannot be made (a folder stands
// in its place) does not start, and a saved simulation onto a write-protected one leaves that as it was.
TEST_F(Messages, AFileThatCannotBeWrittenIsNamedOnceWithItsReason) {
    WriteIni(std::string(kHeli) + kWorld);
    Sticks(true, {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500}); // the collective down: it stands
    fs::create_directories(home_ / "DEMO" / "TMPDEMO");
    std::ofstream(home_ / "Alt.SIM", std::ios::binary) << "old";
    fs::permissions(home_ / "Alt.SIM", fs::perms::owner_read);
    ASSERT_FALSE(Start().empty()) << Output();
    struct Case {
        const char* menu; // the Alt key of "Datei" / "File"
        const char* saveCaption;
        const char* exists; // the question before a file is replaced
        const char* headline;
        const char* told;   // "%s" the file, "%s" the reason
        const char* failed; // in that text after the file's name
    };
    const Case cases[] = {
        {"alt+d", "^Simulation speichern$", "bereits vorhanden", "Fehler beim Schreiben der Datei",
         "Die Datei %s konnte nicht geschrieben werden (%s).", "konnte nicht"},
        {"alt+f", "^Save simulation$", "already exists", "Error writing the file",
         "The file %s could not be written (%s).", "could not"},
    };
    // The system gives its reason in the user's language, which the program's start takes: German.
    const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> user(
        ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{}), &::freelocale);
    ASSERT_TRUE(user) << "no German locale";
    // The box's text: the headline, then on the next line which file and why.
    auto expect = [&](const Case& c, const std::string& said, const fs::path& file, int err) {
        std::string text = c.told;
        text.replace(text.find("%s"), 2, file.string());
        text.replace(text.find("%s"), 2, ::strerror_l(err, user.get()));
        EXPECT_EQ(0u, said.find(c.headline)) << said;
        EXPECT_NE(std::string::npos, said.find(text, std::string(c.headline).size())) << said;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saveCaption);
        if (&c != &cases[0]) { // "Sprache" > "english"
            KeysTo(main_, "alt+e Down Return");
            ASSERT_FALSE(x_.WaitWindow("^TALVER model flight simulator", 60s).empty());
        }
        // "Flugrecorder > Flug aufzeichnen": no flight starts.
        KeysTo(main_, "ctrl+F9");
        std::string said = Answer("TMPDEMO");
        expect(c, said, home_ / "DEMO" / "TMPDEMO", EISDIR);
        EXPECT_TRUE(x_.WaitWindow("^TALVER$", 2s).empty()) << "told twice";
        EXPECT_TRUE(Wait([](State s) { return s["running"] == 0 && s["recorder"] == 0; }, 5s));

        // "Datei > Simulation speichern" onto the write-protected Alt.SIM, its replacing confirmed.
        MenuLetter(main_, c.menu, "s");
        ASSERT_FALSE(Front(c.saveCaption).empty());
        Type("Alt.SIM");
        Keys("Return");
        ASSERT_TRUE(Wait([&](State) {
            for (const std::string& b : Boxes())
                if (b.find(c.exists) != std::string::npos) return true;
            return false;
        })) << "not asked to replace the file";
        Keys("Return"); // Yes
        ASSERT_TRUE(WaitGone(c.saveCaption));
        said = Answer(std::string("Alt.SIM ") + c.failed);
        expect(c, said, home_ / "Alt.SIM", EACCES);
        EXPECT_TRUE(x_.WaitWindow("^TALVER$", 2s).empty()) << "told twice";
    }
    EXPECT_EQ(0, CloseInEnglish()) << Output();
    EXPECT_EQ("old", ReadFile(home_ / "Alt.SIM"));
    EXPECT_TRUE(fs::is_directory(home_ / "DEMO" / "TMPDEMO"));
    for (const auto& e : fs::directory_iterator(home_))
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp"))
            << "left behind: " << e.path();
}

// A second start for the same display and working folder says so in the language the first one speaks:
// English while the first runs in the desktop's English (no language saved), German once the first has
// switched to German in its menu (its settings still name none). The close keeps the language chosen.
TEST_F(Messages, ASecondStartSpeaksTheLanguageOfTheFirst) {
    WriteIni(std::string(kHeli) + kWorld);
    const std::string english = "LANG=en_US.UTF-8", runtime = "XDG_RUNTIME_DIR=" + (dir_ / "run").string();
    mainCaption_ = "^TALVER model flight simulator";
    ASSERT_FALSE(Start(false, {english}).empty()) << Output();
    struct Case {
        const char* switchKeys; // in the first's menu before the second start, "" none
        const char* said;
    };
    const Case cases[] = {
        {"", "TALVER is already running on this display"},
        {"alt+e Return", "TALVER läuft bereits auf dieser Anzeige"}, // "Language" > "deutsch"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        if (*c.switchKeys) {
            KeysTo(main_, c.switchKeys);
            ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation", 60s).empty())
                << "the first did not switch";
        }
        const fs::path second = dir_ / (*c.switchKeys ? "third" : "second");
        fs::create_directories(second);
        const pid_t again = StartSimulator(TALVER_E2E_HOST, x_, second, home_, {english, runtime});
        ASSERT_GT(again, 0);
        EXPECT_EQ(0, WaitExitCode(again, 120));
        const std::string said = ReadFile(second / "output.txt");
        EXPECT_NE(std::string::npos, said.find(c.said)) << said;
        EXPECT_FALSE(fs::exists(second / "state")) << "it started a program of its own";
    }
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ("deutsch", IniValue(Ini(), "Sprache")) << "the language chosen was not kept";
}

} // namespace
