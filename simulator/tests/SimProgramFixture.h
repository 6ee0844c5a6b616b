#pragma once
// What the simulator's end-to-end fixtures share: a working folder and an X server of their own, the
// state the program under test writes, and the waits and keys their journeys use.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>

namespace sim_test {

class SimProgramFixture : public ::testing::Test {
  protected:
    using State = ProgramState;
    using ms = std::chrono::milliseconds;

    void WriteIni(const std::string& text) { std::ofstream(home_ / "TALVER.INI", std::ios::binary) << text; }
    State Now() { return ReadState(dir_ / "state"); }
    std::string Output() { return ReadFile(dir_ / "output.txt"); }
    // Waits for the window `caption` and gives it the focus: a window just mapped may not have it
    // yet, and keys to a window a modal dialog blocks are lost.
    std::string Front(const std::string& caption, ms timeout = std::chrono::seconds(30)) {
        const std::string w = x_.WaitWindow(caption, timeout);
        if (!w.empty()) {
            x_.Xdo("windowfocus --sync " + w);
            std::this_thread::sleep_for(ms(200));
        }
        return w;
    }
    bool WaitGone(const std::string& caption) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (x_.WaitWindow(caption, ms(0)).empty()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(ms(100));
        }
    }
    template <class Pred> bool Wait(Pred pred, ms timeout = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (pred(Now())) return true;
            std::this_thread::sleep_for(ms(100));
        }
        return false;
    }
    bool WaitValue(const std::string& key, double value, ms timeout = std::chrono::seconds(60)) {
        return Wait([&](State s) { return s.count(key) && s[key] == value; }, timeout);
    }
    // Keys to the window in front, each a moment apart.
    void Keys(const std::string& keys) {
        std::istringstream each(keys);
        for (std::string k; each >> k;) {
            x_.Xdo("key " + k);
            std::this_thread::sleep_for(ms(400));
        }
    }
    void KeysTo(const std::string& window, const std::string& keys) {
        x_.Xdo("windowfocus --sync " + window);
        std::this_thread::sleep_for(ms(200));
        Keys(keys);
    }

    XServer x_;
    testing_support::TempDir tmp_;
    fs::path dir_, home_;
    pid_t pid_ = -1;
    std::string main_;
};

} // namespace sim_test
