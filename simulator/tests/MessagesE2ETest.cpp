// What the program tells a pilot, through the real program on an X server of the test's own with the
// fake box: a training's status text stands only while its flight runs, a panorama resolution that
// cannot be made says that the one before stays and names the photo as it lies on disk, a settings file
// refused at start is named once when the settings cannot be saved, and a second start says so in the
// language the first one speaks.
#include "platform/base/FileRead.h"
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
// The aeroplane's throttle (channel 4, 2 ms: idle) closed: it stands on the runway.
const std::vector<int> kThrottleClosed = {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500};

// The helicopter's and the aeroplane's four functions on channels 1 to 4, the transmitter calibrated.
const char* const kHeli = "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
                          "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n";
const char* const kPlane = "[Allgemein]\r\nParameterfile=FLUGZEUG\\TRAINER.PAR\r\n[Kanalzuordnung]\r\n"
                           "Funktion_06=0,0\r\nFunktion_07=1,0\r\nFunktion_08=2,0\r\nFunktion_09=3,0\r\n"
                           "[Kalibrierung]\r\nKalibriert=1\r\n[Physikparameter]\r\nINFO=1,6,11,87,97\r\n";
const char* const kWorld = "[Szenerie]\r\nPano=\r\n";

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
    // The texts of every message box the program showed so far (the probe's file keeps them).
    std::vector<std::string> Boxes() { return program_test::MessageBoxTexts(ReadFile(dir_ / "texts")); }
};

// The torque trainer's and the hover training's status text, shown when the training's flight starts,
// goes when the flight stops: while the training's dialog asks for the next flight, and after it.
TEST_F(Messages, ATrainingsStatusTextStandsOnlyWhileItsFlightRuns) {
    struct Case {
        bool plane;
        const char* menuKeys; // "t" marks "Stop" too: the torque trainer is reached by the arrow keys
        const char* caption;
        const char* status;
    };
    const Case cases[] = {
        {true, "alt+i Down Down Down Return", "^Torque-Trainer$", "Torque-Trainer: Sie steuern"},
        {false, "alt+i w", "^Schwebeflugtraining$", "Schwebeflugtraining: Sie steuern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        WriteIni(std::string(c.plane ? kPlane : kHeli) + kWorld);
        Sticks(true, c.plane ? kThrottleClosed : kCentred);
        ASSERT_FALSE(Start().empty()) << Output();
        auto shown = [&] { return MainWindowTexts().find(c.status) != std::string::npos; };
        KeysTo(main_, c.menuKeys);
        ASSERT_FALSE(Front(c.caption).empty());
        Keys("Return"); // "Training beginnen"
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        EXPECT_TRUE(Wait([&](State) { return shown(); }, 30s)) << "no status text in flight";
        // Escape ends the flight; the training's dialog asks for the next one.
        KeysTo(main_, "Escape");
        ASSERT_FALSE(Front(c.caption).empty()) << "the training did not go on";
        ASSERT_EQ(0, Now()["running"]);
        EXPECT_TRUE(Wait([&](State) { return !shown(); }, 30s)) << "the status text stands without a flight";
        Keys("Escape");
        ASSERT_TRUE(WaitGone(c.caption));
        EXPECT_TRUE(Wait([&](State) { return !shown(); }, 30s))
            << "the status text stands after the training";
        ASSERT_EQ(0, Close()) << Output();
    }
}

} // namespace
