#pragma once
// The pilot's journeys through the real program on an X server of the test's own with the fake box: the
// simulator's program fixture with a desktop opener that notes what it is given.
#include "simulator/tests/SimProgramFixture.h"

#include <filesystem>
#include <fstream>
#include <string>

class Pilot : public sim_test::SimProgramFixture {
  protected:
    // A desktop opener that notes what it is given in opened.txt; the environment that puts it first.
    std::string FakeOpener() {
        const std::filesystem::path bin = dir_ / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "xdg-open")
            << "#!/bin/sh\necho \"$1\" >> \"" << (dir_ / "opened.txt").string() << "\"\nexit 0\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        return "PATH=" + bin.string() + ":/usr/bin:/bin";
    }

    void CancelledTrainings(bool panorama);
    void EveryWayOutOfATraining(bool plane);
    void BackFromFullScreen(bool wm);
};
