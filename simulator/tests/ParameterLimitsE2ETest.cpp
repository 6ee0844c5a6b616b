// Parameter values within their descriptors' limits that the flight once could not fly, through the real
// program on an X server of the test's own with the fake box, each brought in as a pilot brings it: a
// parameter file chosen in the model selection, or the settings file's physics section the program starts
// from. Each test sees the values in the flight itself, before and after flying: the aeroplane with its
// roll inertia at its lowest flies; a helicopter that crashes by itself at every start is stopped with its
// message instead of being restarted for ever; a low crash limit leaves the helicopter its climb; the
// lightest helicopter stands with its collective down, at long frames too; every shipped model stands in
// fast motion at ten frames a second.
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
// The helicopter's collective (channel 4) down.
const std::vector<int> kCollectiveDown = {1500, 1500, 1500, 1000, 1500, 1500, 1500, 1500};

const char* const kHeliFunctions =
    "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
    "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n";

// The shipped parameter file with some lines replaced (line n holds slot n), written beside it.
void WriteParameters(const fs::path& home, const char* folder,
                     const std::vector<std::pair<int, const char*>>& values) {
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
               ", restarts " + std::to_string(s["restarts"]) + ", height " + std::to_string(s["height"]) +
               ", frame rate " + std::to_string(s["framerate"]);
    }
    // The parameter file GRENZEN.PAR chosen in the model selection, as a pilot does: the selection offers
    // the settings' parameter file, which names it, and Return takes it.
    void ChooseTheParameterFile() {
        KeysTo(main_, "F2");
        ASSERT_FALSE(Front("^Modellauswahl", 30s).empty());
        Keys("Return");
        ASSERT_TRUE(WaitGone("^Modellauswahl"));
    }
    // Each value as the flight holds it, to the float's precision (given the host a moment to write it).
    void ExpectFlown(const std::vector<std::pair<const char*, double>>& values) {
        auto near = [&](const char* key, double value, State& s) {
            return std::abs(value - s[key]) <= 1e-5 * std::max(1.0, std::abs(value));
        };
        Wait(
            [&](State s) {
                for (const auto& [key, value] : values)
                    if (!near(key, value, s)) return false;
                return true;
            },
            10s);
        State s = Now();
        for (const auto& [key, value] : values)
            EXPECT_TRUE(near(key, value, s)) << key << " flown " << s[key] << ", not " << value;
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
    ChooseTheParameterFile();
    if (HasFatalFailure()) return;
    ExpectFlown({{"flownrollinertia", 0.005}});
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 5; }, 120s)) << Flight();
    EXPECT_EQ(0, Now()["restarts"]) << Flight();
    ExpectFlown({{"flownrollinertia", 0.005}});
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

// The lightest helicopter with its collective's low end at its highest and its crash limit at its lowest:
// with the sticks left centred the rotor pulls it off the ground at many times its weight, over the crash
// limit, at every start. The step stops it with its message. (The seven values at their highest that the
// fuzz once found, flown in the program, mostly stand on their skids after a hop and tip over only at some
// starts, so they are not stopped.)
TEST_F(ParameterLimits, AHelicopterThatCrashesByItselfAtEveryStartIsStoppedWithItsMessage) {
    WriteParameters(home_, "HELI", {{11, "0.2"}, {29, "2"}, {52, "10"}}); // MASSE, A_MAX, MIN_PITCH
    if (HasFatalFailure()) return;
    WriteIni(
        std::string(kHeliFunctions) +
        "[Allgemein]\r\nParameterfile=HELI\\GRENZEN.PAR\r\n[Simulationsparameter]\r\nT_NEUSTART=0.5\r\n");
    Sticks(true, kCentred);
    ASSERT_FALSE(Start().empty()) << Output();
    ChooseTheParameterFile();
    if (HasFatalFailure()) return;
    ExpectFlown({{"flownmass", 0.2}, {"flownamax", 2}, {"heliminpitch", 10}});
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_FALSE(Front("^TALVER$", 120s).empty()) << "never stopped: " << Flight();
    const fs::path texts = dir_ / "texts";
    EXPECT_TRUE(Wait(
        [&](State) {
            return ReadFile(texts).find("nach jedem Neustart von selbst wieder abgestürzt") !=
                   std::string::npos;
        },
        20s))
        << ReadFile(texts);
    EXPECT_EQ(0, Now()["running"]) << Flight();
    EXPECT_GE(Now()["restarts"], 9) << Flight();
    ExpectFlown({{"flownmass", 0.2}, {"flownamax", 2}, {"heliminpitch", 10}});
    Keys("Return");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    EXPECT_EQ(0, Close()) << Output();
}

// A crash limit low within its limits (A_MAX 4 g) breaks the model when it pulls harder, and leaves its
// collective as it is: at three quarters up the shipped helicopter climbs as with its own 60 g, where the
// collective's high end held down by the limit kept it near the ground. The value comes as the program
// starts from it: in the settings file's physics section.
TEST_F(ParameterLimits, ALowCrashLimitLeavesTheHelicopterItsClimb) {
    WriteIni(std::string(kHeliFunctions) + "[Physikparameter]\r\nA_MAX=4\r\n");
    Sticks(true, {1500, 1500, 1500, 1750, 1500, 1500, 1500, 1500}); // the collective at 1750 us
    ASSERT_FALSE(Start().empty()) << Output();
    ExpectFlown({{"flownamax", 4}});
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 4; }, 120s)) << Flight();
    EXPECT_EQ(0, Now()["restarts"]) << Flight();
    EXPECT_GT(Now()["maxheight"], 5) << Flight();
    ExpectFlown({{"flownamax", 4}});
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

// The lightest helicopter (MASSE 0.2, from the settings file's physics section) standing on its skids with
// the collective down stands through ten seconds without a restart: at the program's own frames, and at
// frames stretched to about 0.1 s, where a frame's sub-steps are longest. Set down pressed into the ground,
// its skids' springs hold many times its weight, and a sub-step too long for them threw it off.
class LightestHelicopter : public ParameterLimits {
  protected:
    void StandsWithItsCollectiveDown(const std::vector<std::string>& env) {
        // Still air: a gust may tip any helicopter over.
        WriteIni(std::string(kHeliFunctions) +
                 "[Physikparameter]\r\nMASSE=0.2\r\n[Simulationsparameter]\r\n"
                 "V_WIND=0\r\nV_WIND_TOL=0\r\nWINDRICHTG_TOL=0\r\nTHERM_AUFWIND=0\r\n");
        Sticks(true, kCollectiveDown);
        ASSERT_FALSE(Start(false, env).empty()) << Output();
        ExpectFlown({{"flownmass", 0.2}});
        EXPECT_LT(Now()["collective"], -0.9);
        KeysTo(main_, "F4");
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 10 || s["restarts"] > 0; }, 60s)) << Flight();
        const State s = Now();
        EXPECT_EQ(0, s["restarts"]) << Flight();
        EXPECT_EQ(1, s["running"]) << Flight();
        EXPECT_LT(s["maxheight"] - s["starty"], 0.05) << "it left the ground: " << Flight();
        EXPECT_GT(s["modelupy"], 0.9) << Flight();
        ExpectFlown({{"flownmass", 0.2}});
    }
    void Land() {
        KeysTo(main_, "Escape");
        ASSERT_TRUE(WaitValue("running", 0));
        EXPECT_EQ(0, Close()) << Output();
    }
};

TEST_F(LightestHelicopter, StandsWithItsCollectiveDownAtTheProgramsOwnFrames) {
    StandsWithItsCollectiveDown({});
    if (HasFatalFailure()) return;
    Land();
}

TEST_F(LightestHelicopter, StandsWithItsCollectiveDownAtFramesOfATenthOfASecond) {
    StandsWithItsCollectiveDown({"TALVER_E2E_FRAME_MS=100"});
    if (HasFatalFailure()) return;
    // The frames were that long.
    const State s = Now();
    EXPECT_GT(s["frametime"], 0.09) << Flight();
    EXPECT_LT(s["framerate"], 12) << Flight();
    Land();
}

// Fast motion at its fastest (ZEITDEHNUNG 0.1, from the settings file's simulation section) at frames of a
// tenth of a second: every shipped model with its own parameter file, chosen in the model selection,
// stands on its gear with the collective or the throttle down through twelve seconds of its time, past its
// standstill restart, without a restart. Sub-steps ten times as long threw the helicopter off its skids
// and broke both aeroplanes, each restarted again and again.
struct ShippedModel {
    const char* parameters;
    bool aeroplane;
};

class FastMotion : public ParameterLimits, public ::testing::WithParamInterface<ShippedModel> {};

TEST_P(FastMotion, EveryShippedModelStandsAtATenthOfItsTimeAtTenFramesASecond) {
    const ShippedModel m = GetParam();
    const std::string functions =
        m.aeroplane ? "[Kanalzuordnung]\r\nFunktion_06=0,0\r\nFunktion_07=1,0\r\nFunktion_08=2,0\r\n"
                      "Funktion_09=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n"
                      "[Physikparameter]\r\nINFO=1,6,11,87,97\r\n"
                    : kHeliFunctions;
    // Still air: a gust may tip any model over.
    WriteIni(functions + "[Allgemein]\r\nParameterfile=" + m.parameters +
             "\r\n[Simulationsparameter]\r\nZEITDEHNUNG=0.1\r\nV_WIND=0\r\nV_WIND_TOL=0\r\n"
             "WINDRICHTG_TOL=0\r\nTHERM_AUFWIND=0\r\n");
    Sticks(true, m.aeroplane ? kPlaneIdle : kCollectiveDown);
    ASSERT_FALSE(Start(false, {"TALVER_E2E_FRAME_MS=100"}).empty()) << Output();
    ChooseTheParameterFile();
    if (HasFatalFailure()) return;
    ExpectFlown({{"timestretch", 0.1}});
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["simtime"] > 12 || s["restarts"] > 0; }, 45s)) << Flight();
    const State s = Now();
    EXPECT_EQ(0, s["restarts"]) << Flight();
    EXPECT_EQ(1, s["running"]) << Flight();
    EXPECT_LT(s["maxheight"] - s["starty"], 0.05) << "it left the ground: " << Flight();
    EXPECT_GT(s["modelupy"], 0.9) << Flight();
    // The frames were that long, and the flight ran ten times as fast as the clock.
    EXPECT_GT(s["frametime"], 0.09) << Flight();
    EXPECT_LT(s["framerate"], 12) << Flight();
    ExpectFlown({{"timestretch", 0.1}});
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

INSTANTIATE_TEST_SUITE_P(ParameterLimits, FastMotion,
                         ::testing::Values(ShippedModel{"HELI\\TRAINER.PAR", false},
                                           ShippedModel{"FLUGZEUG\\TRAINER.PAR", true},
                                           ShippedModel{"FLUGZEUG\\AKRO.PAR", true}),
                         [](const auto& info) {
                             const std::string p = info.param.parameters;
                             return (info.param.aeroplane ? "Aeroplane" : "Helicopter") +
                                    p.substr(p.find('\\') + 1, p.find('.') - p.find('\\') - 1);
                         });
