// A model whose file asks for a hand launch, through the real program on an X server of the test's own with
// the fake box: every way a flight starts throws it from 2 m above its start place, moving, in the 3D world
// and in the panorama; chosen without a start height it is told so.
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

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

// The aeroplane's four functions on channels 1 to 4, its throttle (channel 4) open.
const char* const kPlane = "[Allgemein]\r\nParameterfile=FLUGZEUG\\TRAINER.PAR\r\n[Kanalzuordnung]\r\n"
                           "Funktion_06=0,0\r\nFunktion_07=1,0\r\nFunktion_08=2,0\r\nFunktion_09=3,0\r\n"
                           "[Kalibrierung]\r\nKalibriert=1\r\n[Physikparameter]\r\nINFO=1,6,11,87,97\r\n"
                           "[Simulationsparameter]\r\nV_START=12\r\n";
const std::vector<int> kClimb = {1500, 1500, 1500, 1000, 1500, 1500, 1500, 1500};

class HandLaunch : public SimProgramFixture {
  protected:
    std::string Flight() {
        State s = Now();
        return "time " + std::to_string(s["simtime"]) + ", start y " + std::to_string(s["starty"]) +
               ", above ground " + std::to_string(s["aboveground"]) + ", across " + std::to_string(s["across"]) +
               " m/s, hand launch " + std::to_string(s["handlaunch"]) + ", restarts " +
               std::to_string(s["restarts"]) + ", flights " + std::to_string(s["flights"]);
    }
    // The flight started on the ground: where it starts.
    double GroundStart() {
        const double flights = Now()["flights"];
        KeysTo(main_, "F4");
        EXPECT_TRUE(Wait([&](State s) { return s["running"] == 1 && s["flights"] > flights && s["simtime"] > 0.2; }))
            << Output();
        const State s = Now();
        EXPECT_EQ(0, s["handlaunch"]) << Flight();
        EXPECT_LT(s["aboveground"], 1.0) << "not on the ground: " << Flight();
        KeysTo(main_, "Escape");
        EXPECT_TRUE(WaitValue("running", 0));
        return s["starty"];
    }
    // The model file asks for a hand launch from now on; the program reads it again while no flight runs.
    void AskForAHandLaunch() {
        const double reads = Now()["modelreads"];
        const fs::path model = home_ / "FLUGZEUG" / "TRAINER.MOD";
        std::string text = ReadFile(model);
        ASSERT_FALSE(text.empty());
        std::ofstream(model, std::ios::binary) << "WURFSTART\r\n" << text;
        fs::last_write_time(model, fs::file_time_type::clock::now() + 10s);
        ASSERT_TRUE(Wait([&](State s) { return s["modelreads"] > reads; })) << "the model was not read again";
    }
    // A new flight (after `flights` flights and `restarts` restarts) early in its first second and a half:
    // thrown 2 m above where a ground start begins, moving forward.
    void Thrown(const std::string& how, double groundY, double flights, double restarts) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(Wait([&](State s) {
            return s["running"] == 1 && (s["flights"] > flights || s["restarts"] > restarts) && s["simtime"] < 1.5;
        })) << Flight();
        const State s = Now();
        EXPECT_EQ(1, s["handlaunch"]) << Flight();
        EXPECT_NEAR(groundY + 2.0, s["starty"], 0.1) << Flight();
        EXPECT_GT(s["aboveground"], 1.0) << Flight();
        EXPECT_GT(s["across"], 4.0) << Flight();
    }
    // F4, Delete, F4 in flight, and Escape then F4 all throw the model.
    void EveryStartThrows(double groundY) {
        State s = Now();
        KeysTo(main_, "F4");
        Thrown("F4", groundY, s["flights"], 1e9);
        if (HasFatalFailure()) return;
        s = Now();
        KeysTo(main_, "Delete");
        Thrown("Delete", groundY, 1e9, s["restarts"]);
        if (HasFatalFailure()) return;
        s = Now();
        KeysTo(main_, "F4");
        Thrown("F4 in flight", groundY, 1e9, s["restarts"]);
        if (HasFatalFailure()) return;
        KeysTo(main_, "Escape");
        ASSERT_TRUE(WaitValue("running", 0));
        s = Now();
        KeysTo(main_, "F4");
        Thrown("Escape, then F4", groundY, s["flights"], 1e9);
        if (HasFatalFailure()) return;
        KeysTo(main_, "Escape");
        ASSERT_TRUE(WaitValue("running", 0));
    }
};

} // namespace

TEST_F(HandLaunch, EveryStartThrowsTheModelInTheWorldAndItIsToldWithoutAStartHeight) {
    WriteIni(std::string(kPlane) + "[Szenerie]\r\nPano=\r\n");
    Sticks(true, kClimb);
    const fs::path texts = dir_ / "texts";
    ASSERT_FALSE(Start(false, {"TALVER_E2E_TEXTS=" + texts.string()}).empty()) << Output();
    const double groundY = GroundStart();
    AskForAHandLaunch();
    if (HasFatalFailure()) return;
    EveryStartThrows(groundY);
    if (HasFatalFailure()) return;
    // Chosen without a start height, the model is told to be thrown.
    KeysTo(main_, "F2");
    ASSERT_FALSE(Front("^Modellauswahl", 30s).empty());
    Keys("Return");
    ASSERT_FALSE(Front("^TALVER$", 60s).empty()) << "the hand launch was not told";
    EXPECT_TRUE(Wait([&](State) {
        return ReadFile(texts).find("Das gewählte Modell hat kein Fahrwerk und wird aus einer Höhe von 2 m "
                                    "abgeworfen.") != std::string::npos;
    },
                     20s))
        << ReadFile(texts);
    Keys("Return");
    ASSERT_TRUE(WaitGone("^TALVER$"));
    EXPECT_EQ(0, Close()) << Output();
}

TEST_F(HandLaunch, EveryStartThrowsTheModelInThePanorama) {
    WriteIni(kPlane);
    Sticks(true, kClimb);
    ASSERT_FALSE(Start(true).empty()) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["panorama"] == 1 && s["scenery"] == 1; }, 120s)) << "no panorama";
    const double groundY = GroundStart();
    AskForAHandLaunch();
    if (HasFatalFailure()) return;
    EveryStartThrows(groundY);
    if (HasFatalFailure()) return;
    EXPECT_EQ(0, Close()) << Output();
}
