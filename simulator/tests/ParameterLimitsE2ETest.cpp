// Parameter values within their descriptors' limits that the flight once could not fly, through the real
// program on an X server of the test's own with the fake box: the aeroplane with its roll inertia at its
// lowest flies; the helicopter with seven values at their highest, which still crashes by itself at every
// start, is stopped with its message instead of being restarted for ever; a low crash limit leaves the
// helicopter its climb.
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

const std::vector<int> kCentred = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
// The aeroplane's throttle (channel 4) closed.
const std::vector<int> kPlaneIdle = {1500, 1500, 1500, 2000, 1500, 1500, 1500, 1500};

// The shipped parameter file with some lines replaced (line n holds slot n), written beside it.
void WriteParameters(const fs::path& home, const char* folder, const std::vector<std::pair<int, const char*>>& values) {
    std::ifstream in(fs::path(TALVER_BUILT_DATA) / folder / "TRAINER.PAR", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    ASSERT_GT(lines.size(), 100u);
    for (const auto& [slot, value] : values)
        lines[slot - 1] = value;
    fs::create_directories(home / folder);
    std::ofstream out(home / folder / "GRENZEN.PAR", std::ios::binary);
    for (const std::string& line : lines)
        out << line << "\r\n";
}

class ParameterLimits : public SimProgramFixture {
  protected:
    std::string Flight() {
        State s = Now();
        return "running " + std::to_string(s["running"]) + ", time " + std::to_string(s["simtime"]) +
               ", restarts " + std::to_string(s["restarts"]) + ", height " + std::to_string(s["height"]);
    }
};

} // namespace

TEST_F(ParameterLimits, TheAeroplaneWithItsLowestRollInertiaFlies) {
    WriteParameters(home_, "FLUGZEUG", {{14, "0.005"}}); // J_ROLL
    if (HasFatalFailure()) return;
    WriteIni("[Allgemein]\r\nParameterfile=FLUGZEUG\\GRENZEN.PAR\r\n[Kanalzuordnung]\r\nFunktion_06=0,0\r\n"
             "Funktion_07=1,0\r\nFunktion_08=2,0\r\nFunktion_09=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n"
             "[Physikparameter]\r\nINFO=1,6,11,87,97\r\n[Szenerie]\r\nPano=\r\n");
    Sticks(true, kPlaneIdle);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 5; }, 120s)) << Flight();
    EXPECT_EQ(0, Now()["restarts"]) << Flight();
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

TEST_F(ParameterLimits, AHelicopterThatCrashesByItselfAtEveryStartIsStoppedWithItsMessage) {
    // MASSE, ROTORDURCHMESSER, ROTORDAEMPFUNG, ROTOREXP, ROTORHAERTE, AUFBAEUMNEIG, MIN_PITCH.
    WriteParameters(home_, "HELI",
                    {{11, "20"}, {12, "3"}, {43, "20"}, {44, "3"}, {45, "500"}, {49, "1"}, {52, "10"}});
    if (HasFatalFailure()) return;
    // The time stretch at a quarter: the ten crashes fly at four times real time, for the point is their
    // stop, not their pace.
    WriteIni("[Allgemein]\r\nParameterfile=HELI\\GRENZEN.PAR\r\n[Kanalzuordnung]\r\nFunktion_00=0,0\r\n"
             "Funktion_01=1,0\r\nFunktion_02=2,0\r\nFunktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n"
             "[Szenerie]\r\nPano=\r\n[Simulationsparameter]\r\nT_NEUSTART=0.5\r\nZEITDEHNUNG=0.25\r\n");
    Sticks(true, kCentred);
    const fs::path texts = dir_ / "texts";
    ASSERT_FALSE(Start(false, {"TALVER_E2E_TEXTS=" + texts.string()}).empty()) << Output();
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_FALSE(Front("^TALVER$", 600s).empty()) << "never stopped: " << Flight();
    EXPECT_TRUE(Wait([&](State) { return ReadFile(texts).find("nach jedem Neustart von selbst wieder abgestürzt") !=
                                         std::string::npos; },
                     20s))
        << ReadFile(texts);
    EXPECT_EQ(0, Now()["running"]) << Flight();
    EXPECT_GE(Now()["restarts"], 9) << Flight();
    Keys("Return");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    EXPECT_EQ(0, Close()) << Output();
}

// A crash limit low within its limits (A_MAX 4 g) breaks the model when it pulls harder, and leaves its
// collective as it is: at three quarters up the shipped helicopter climbs as with its own 60 g, where the
// collective's high end held down by the limit kept it near the ground. The value comes as the program
// starts from it: in the settings file's physics section.
TEST_F(ParameterLimits, ALowCrashLimitLeavesTheHelicopterItsClimb) {
    WriteIni("[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\nFunktion_03=3,0\r\n"
             "[Kalibrierung]\r\nKalibriert=1\r\n[Physikparameter]\r\nA_MAX=4\r\n[Szenerie]\r\nPano=\r\n");
    Sticks(true, {1500, 1500, 1500, 1750, 1500, 1500, 1500, 1500}); // the collective at 1750 us
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 4; }, 120s)) << Flight();
    EXPECT_EQ(0, Now()["restarts"]) << Flight();
    EXPECT_GT(Now()["maxheight"], 5) << Flight();
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}
