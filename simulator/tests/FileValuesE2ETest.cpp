// Values the files carry into the flight, through the real program on an X server of the test's own with
// the fake box: a parameter file with a rotor diameter and a centre of gravity far beyond their limits,
// chosen in the model selection, flies; a played demo whose records are not numbers ends there and the
// series goes on; a played flight of an old version shows its model unshifted; a start place where every
// flight crashes at once stops the flight with a message; a sky file that cannot be used is named and the
// world is lit by the default sky.
#include "platform/base/BinaryIO.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

// The helicopter's collective (channel 4) down: it stands on its skids.
const std::vector<int> kCollectiveDown = {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500};
// The helicopter's four functions on channels 1 to 4, the transmitter calibrated, in the 3D world.
const char* const kHeli = "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
                          "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n";

// The lines of a text file, each without its line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

double Brightness(const QImage& image) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
            ++n;
        }
    return n ? sum / n : 0;
}

class FileValues : public SimProgramFixture {
  protected:
    // Answers the message boxes the program shows until `done`; the texts of those answered.
    template <class Done> std::string AnswerMessagesUntil(Done done, std::chrono::seconds timeout) {
        std::string texts;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end && !done(texts)) {
            texts += AnswerStartQuestions(x_, dir_ / "texts", true);
            std::this_thread::sleep_for(100ms);
        }
        return texts;
    }
    std::string Flight() {
        State s = Now();
        return "running " + std::to_string(s["running"]) + ", time " + std::to_string(s["simtime"]) +
               ", restarts " + std::to_string(s["restarts"]) + ", height " + std::to_string(s["height"]);
    }
};

} // namespace

// A parameter file whose rotor diameter (1e30; the descriptor's limit is 3 m) and centre of gravity (3e38)
// lie far beyond their limits, chosen in the model selection: the model is built as the flight flies it,
// within the limits, and the flight goes on without a restart. Unbounded, its contact radius was infinite
// and the flight restarted at every sub-step.
TEST_F(FileValues, AParameterFileBeyondItsLimitsChosenInTheSelectionFlies) {
    std::vector<std::string> par = Lines(ReadFile(fs::path(TALVER_BUILT_DATA) / "HELI" / "TRAINER.PAR"));
    ASSERT_GT(par.size(), 80u);
    par[12 - 1] = "1e30"; // ROTORDURCHMESSER
    par[57 - 1] = "3e38"; // D_SCHWERP_Y
    fs::create_directories(home_ / "HELI");
    std::ofstream(home_ / "HELI" / "ZWERTE.PAR", std::ios::binary) << Joined(par);
    WriteIni(kHeli);
    Sticks(true, kCollectiveDown);
    ASSERT_FALSE(Start().empty()) << Output();
    // Below the shipped trainer in the helicopters' list.
    KeysTo(main_, "F2");
    ASSERT_FALSE(Front("^Modellauswahl", 30s).empty());
    Keys("Down Return");
    ASSERT_TRUE(WaitGone("^Modellauswahl"));
    ASSERT_FALSE(x_.WaitWindow("ZWERTE.PAR", 30s).empty()) << "the parameter file was not chosen";
    const double restarts = Now()["restarts"];
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    EXPECT_TRUE(Wait([](State s) { return s["simtime"] > 3; }, 120s)) << Flight();
    EXPECT_EQ(restarts, Now()["restarts"]) << Flight();
    EXPECT_EQ(1, Now()["running"]) << Flight();
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

// "Alle Flüge vorführen" with a demo whose records 200 to 299 hold a position that is not a number: the
// player takes the record before in their place, plays the flight to its end and the series goes on with
// the next flight. Unbounded, the played flight crashed at that record and played its last seconds again
// and again; the series never moved on.
TEST_F(FileValues, ADemoWithRecordsThatAreNotNumbersPlaysThroughAndTheSeriesGoesOn) {
    std::string demo = ReadFile(fs::path(TALVER_BUILT_DATA) / "DEMO" / "Schwebefluguebungen.DMO");
    ASSERT_GT(demo.size(), 2048u + 400 * 132);
    auto* bytes = reinterpret_cast<std::uint8_t*>(demo.data());
    // The description "Abbruch" (the first in the file search).
    for (int i = 0; i < 40; ++i)
        platform::StoreU16(bytes + 28 + 2 * i, i < 7 ? static_cast<std::uint16_t>("Abbruch"[i]) : 0);
    for (int record = 200; record < 300; ++record)
        platform::StoreF32(bytes + 2048 + record * 132 + 11 * 4, std::numeric_limits<float>::quiet_NaN());
    fs::create_directories(home_ / "DEMO");
    std::ofstream(home_ / "DEMO" / "Abbruch.DMO", std::ios::binary) << demo;
    WriteIni(kHeli);
    ASSERT_FALSE(Start().empty()) << Output();
    // Flugrecorder > Alle Flüge vorführen, wound fast forward: the hundred records that are not numbers
    // span three seconds of the flight, far more than a step of the fastest playback.
    MenuLetter(main_, "alt+r", "l");
    ASSERT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation - Abbruch$", 120s).empty()) << Output();
    const std::string control = x_.WaitWindow("^Demo$", 20s);
    ASSERT_FALSE(control.empty());
    x_.Key(control, "End"); // the speed slider to its fastest
    EXPECT_FALSE(x_.WaitWindow("^TALVER Modellflugsimulation - Kunstflugtraining$", 180s).empty())
        << "the series did not go on: " << Flight();
    KeysTo(main_, "Escape");
    EXPECT_TRUE(Wait([](State s) { return s["running"] == 0; }, 60s));
    EXPECT_EQ(0, Close()) << Output();
}

// The shipped hover flight, its first `records` records, as a file of `version` named `title`: 5006 as
// shipped, the older ones in their own layout of 8-bit texts (4030 with the centre of gravity, 4009 and
// 4018 without).
std::string FlightOfVersion(int version, const std::string& title, int records) {
    const std::string shipped = ReadFile(fs::path(TALVER_BUILT_DATA) / "DEMO" / "Schwebefluguebungen.DMO");
    if (shipped.size() < 2048u + 132u * static_cast<unsigned>(records)) return {};
    std::string head(2048, '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(head.data());
    platform::StoreU32(b, 2048);
    platform::StoreU32(b + 4, static_cast<std::uint32_t>(version));
    const auto narrow = [&](std::size_t at, const std::string& text) { head.replace(at, text.size(), text); };
    if (version == 5006) {
        head.replace(8, 2040, shipped.substr(8, 2040));
        for (std::size_t i = 0; i < 40; ++i)
            platform::StoreU16(b + 28 + 2 * i, i < title.size() ? static_cast<std::uint16_t>(title[i]) : 0);
    } else {
        narrow(28, title);
        platform::StoreU32(b + 88, 132);
        head.replace(92, 24, shipped.substr(152, 24)); // model type, size, values 1 to 4
        const std::size_t paths = version == 4030 ? 116 : 108;
        narrow(paths, "HELI\\TRAINER.MOD");
        narrow(paths + 256, "zweitakt");
    }
    return head + shipped.substr(2048, 132u * static_cast<unsigned>(records));
}

// A flight of a file older than version 4030 plays the model as its file draws it, unshifted: those files
// keep no centre of gravity. 4030 and later play it shifted by the header's, and the flight after the
// playback has the pilot's model as before it. "Alle Flüge vorführen" plays the four versions in turn.
TEST_F(FileValues, AFlightOfAnOldVersionPlaysTheModelUnshifted) {
    const int versions[] = {4009, 4018, 4030, 5006};
    fs::create_directories(home_ / "DEMO");
    for (const int v : versions) {
        const std::string title = "A" + std::to_string(v); // first in the file search
        const std::string flight = FlightOfVersion(v, title, 40);
        ASSERT_FALSE(flight.empty());
        std::ofstream(home_ / "DEMO" / (title + ".DMO"), std::ios::binary) << flight;
    }
    WriteIni(kHeli);
    ASSERT_FALSE(Start().empty()) << Output();
    MenuLetter(main_, "alt+r", "l");
    std::map<int, double> played, playedZ;
    for (const int v : versions) {
        EXPECT_TRUE(Wait([v](State s) { return s["demoversion"] == v && s["running"] == 1; }, 120s))
            << v << " did not play: " << Flight();
        played[v] = Now()["readmeany"];
        playedZ[v] = Now()["readmeanz"];
    }
    const double reads = Now()["modelreads"];
    KeysTo(main_, "Escape");
    // The series ends, and the pilot's model is read again.
    EXPECT_TRUE(Wait(
        [reads](State s) { return s["running"] == 0 && s["recorder"] == 0 && s["modelreads"] > reads; }, 60s))
        << Flight();
    const double after = Now()["readmeany"];
    EXPECT_NEAR(played[4009], played[4018], 1e-4);
    EXPECT_NEAR(played[4030], played[5006], 1e-4);
    EXPECT_GT(std::fabs(played[4009] - played[5006]), 0.1) << "the old flight's model was shifted";
    // The header's centre of gravity is the pilot's: his model is the one the new files play.
    EXPECT_NEAR(after, played[5006], 1e-4) << "the flight after the playback has another model";
    // The shipped helicopter's centre of gravity lies right below its head: nothing moves along.
    for (const int v : versions)
        EXPECT_NEAR(Now()["readmeanz"], playedZ[v], 1e-4) << v;
    EXPECT_EQ(0, Close()) << Output();
}

// A world file whose start places lie deep below its ground: every flight crashes at its start. The
// flight is stopped after its restarts and the pilot is told why; it does not restart for ever.
TEST_F(FileValues, AFlightThatCrashesAtEveryStartIsStoppedWithAMessage) {
    std::vector<std::string> world = Lines(ReadFile(fs::path(TALVER_BUILT_DATA) / "UMWELT" / "WELT-01.WLT"));
    int moved = 0;
    for (std::string& line : world)
        if (line.rfind("START 0,", 0) == 0) {
            // START kind, x, y, z, heading, text: the height far below the ground.
            std::vector<std::string> fields;
            std::istringstream in(line.substr(6));
            for (std::string f; std::getline(in, f, ',');)
                fields.push_back(f);
            ASSERT_EQ(6u, fields.size()) << line;
            fields[2] = "-600";
            line = "START " + fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," +
                   fields[4] + "," + fields[5];
            ++moved;
        }
    ASSERT_GT(moved, 0);
    fs::create_directories(home_ / "UMWELT");
    std::ofstream(home_ / "UMWELT" / "WELT-01.WLT", std::ios::binary) << Joined(world);
    // A short still picture after each crash.
    WriteIni(std::string(kHeli) + "[Simulationsparameter]\r\nT_NEUSTART=0.2\r\n");
    Sticks(true, kCollectiveDown);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "F4");
    const std::string told = AnswerMessagesUntil(
        [](const std::string& t) { return t.find("nach jedem Neustart") != std::string::npos; }, 120s);
    EXPECT_NE(std::string::npos, told.find("Der Flug wurde angehalten")) << told << "\n" << Flight();
    EXPECT_TRUE(WaitValue("running", 0)) << Flight();
    EXPECT_GE(Now()["restarts"], 9) << Flight();
    EXPECT_EQ(0, Close()) << Output();
}

// A sky file with a value that is not a number: the pilot is told which file could not be used, and the
// world is lit by the default sky. Unread, its lights stayed the engine's black, without a word.
TEST_F(FileValues, ASkyThatCannotBeUsedIsNamedAndTheWorldIsLit) {
    fs::create_directories(home_ / "UMWELT");
    std::ofstream(home_ / "UMWELT" / "kaputt.sky", std::ios::binary) << "himmel_sonnig.bmp\r\nnan, 50\r\n";
    WriteIni(std::string(kHeli) + "Himmel=kaputt\r\n");
    pid_ = StartSimulator(TALVER_E2E_HOST, x_, dir_, home_);
    ASSERT_GT(pid_, 0);
    const std::string told = AnswerMessagesUntil(
        [&](const std::string& t) {
            return Now()["started"] == 1 && t.find("kaputt.sky") != std::string::npos;
        },
        180s);
    main_ = x_.WaitWindow("^TALVER Modellflugsimulation", 60s);
    ASSERT_FALSE(main_.empty()) << Output();
    EXPECT_NE(std::string::npos, told.find("UMWELT\\kaputt.sky")) << told;
    EXPECT_NE(std::string::npos, told.find("voreingestellte Himmel")) << told;
    // The still picture of the world.
    double light = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end && light <= 60) {
        const std::string view = x_.WaitWindow("^TalverView$", 10s);
        const QImage frame = view.empty() ? QImage() : x_.Grab(view);
        if (!frame.isNull()) light = Brightness(frame);
        if (light <= 60) std::this_thread::sleep_for(250ms);
    }
    EXPECT_GT(light, 60) << "the world is black";
    EXPECT_EQ(0, Close()) << Output();
}
