#pragma once
// What the simulator's end-to-end fixtures share: a working folder and an X server of their own, the
// state the program under test writes, the program's start and close, a window manager where window
// places matter, and the waits and keys their journeys use.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sim_test {

// The value of `key` in the settings text ("" when it is missing).
inline std::string IniValue(const std::string& ini, const std::string& key) {
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    }
    return {};
}

// The window's rectangle on the screen, without its frame: x, y, width, height.
std::array<int, 4> ScreenRect(const std::string& display, const std::string& window);

// An X server and a working folder of the test's own, the fake box's sticks centred and switched on.
class SimProgramFolder : public ::testing::Test {
  protected:
    // `screen` as Xvfb takes it: width x height x depth.
    explicit SimProgramFolder(const std::string& screen = "1024x768x24") : x_(screen) {}
    void SetUp() override {
        ASSERT_TRUE(x_.Ok()) << "Xvfb could not be started";
        dir_ = tmp_.Path();
        home_ = dir_ / "home";
        fs::create_directories(home_);
        WriteSticks(dir_ / "sticks", true, std::vector<int>(8, 1500));
    }

    // Until the program `pid` has taken in the keys sent so far and its state file shows what they did
    // (see Settle); false, after `fallback`, while it writes no state after keys yet.
    bool Settled(std::chrono::milliseconds fallback, pid_t pid) {
        return Settle(x_.Name(), dir_ / "state", fallback, pid);
    }
    // The letter for a menu opened by an Alt key: the program takes it once the menu shows.
    void MenuLetter(const std::string& window, const std::string& altKey, const std::string& letter) {
        const int popups = x_.Popups();
        x_.Key(window, altKey);
        x_.WaitPopup(popups, std::chrono::seconds(5));
        x_.Xdo("key " + letter);
    }

    XServer x_;
    testing_support::TempDir tmp_;
    fs::path dir_, home_;
};

class SimProgramFixture : public SimProgramFolder {
  protected:
    using SimProgramFolder::SimProgramFolder;
    using State = ProgramState;
    using ms = std::chrono::milliseconds;

    void TearDown() override {
        if (pid_ > 0) WaitExitCode(pid_, 0);
        if (wm_ > 0) WaitExitCode(wm_, 0);
    }
    void Sticks(bool on, const std::vector<int>& us) { WriteSticks(dir_ / "sticks", on, us); }
    std::string Ini() { return ReadFile(home_ / "TALVER.INI"); }
    // Starts the program and answers what its start asks; the main window. In the shipped panorama the
    // first start cuts the photo into tiles under a dialog titled like the start's notice, so that is
    // answered only once the tiles are there.
    std::string Start(bool panorama = false, const std::vector<std::string>& env = {}) {
        using namespace std::chrono_literals;
        pid_ = StartSimulator(program_, x_, dir_, home_, env);
        if (pid_ <= 0) return {};
        const auto end = std::chrono::steady_clock::now() + (panorama ? 600s : 180s);
        while (std::chrono::steady_clock::now() < end) {
            if (Now()["started"] == 1) return main_ = x_.WaitWindow(mainCaption_, 60s);
            AnswerStartQuestions(x_, dir_ / "texts", !panorama || ShippedPanoramaTiles(home_) != 0);
            std::this_thread::sleep_for(200ms);
        }
        return {};
    }
    int Close() {
        const int code = CloseByMenu(x_, pid_, main_, dir_ / "sticks");
        pid_ = -1;
        return code;
    }
    // A window manager (openbox) on the test's X server; false when it does not announce itself.
    bool StartWindowManager();
    void WriteIni(const std::string& text) { std::ofstream(home_ / "TALVER.INI", std::ios::binary) << text; }
    State Now() { return ReadState(dir_ / "state"); }
    std::string Output() { return ReadFile(dir_ / "output.txt"); }
    // Waits for the window `caption` and gives it the focus: a window just mapped may not have it
    // yet, and keys to a window a modal dialog blocks are lost.
    std::string Front(const std::string& caption, ms timeout = std::chrono::seconds(30)) {
        const std::string w = x_.WaitWindow(caption, timeout);
        if (!w.empty()) {
            x_.Xdo("windowfocus --sync " + w);
            Settled(ms(200));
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
            std::this_thread::sleep_for(ms(25));
        }
        return false;
    }
    bool WaitValue(const std::string& key, double value, ms timeout = std::chrono::seconds(60)) {
        return Wait([&](State s) { return s.count(key) && s[key] == value; }, timeout);
    }
    using SimProgramFolder::Settled;
    bool Settled(ms fallback) { return Settled(fallback, pid_); }
    // Keys to the window in front, each once the program has taken in the one before.
    void Keys(const std::string& keys) {
        std::istringstream each(keys);
        for (std::string k; each >> k;) {
            x_.Xdo("key " + k);
            Settled(ms(400));
        }
    }
    void KeysTo(const std::string& window, const std::string& keys) {
        x_.Xdo("windowfocus --sync " + window);
        Settled(ms(200));
        Keys(keys);
    }
    void Type(const std::string& text) {
        x_.Xdo("type '" + text + "'");
        Settled(ms(300));
    }
    // Tab moves the focus until the widget `id` has it; false when it never comes. Once settled the
    // state is the one after the keys; else the program is given a moment to write it.
    bool FocusOn(int id) {
        for (int i = 0; i < 20; ++i) {
            if (Settled(ms(0)) ? Now()["focus"] == id : WaitValue("focus", id, std::chrono::seconds(1)))
                return true;
            Keys("Tab");
        }
        return false;
    }
    // Ctrl+Tab through the sheet in front until `page` shows.
    bool SheetPage(int page) {
        for (int i = 0; i < 8; ++i) {
            if (Settled(ms(0)) ? Now()["sheetpage"] == page
                               : WaitValue("sheetpage", page, std::chrono::seconds(1)))
                return true;
            Keys("ctrl+Tab");
        }
        return false;
    }

    pid_t pid_ = -1, wm_ = -1;
    std::string main_;
    std::string mainCaption_ = "^TALVER Modellflugsimulation"; // the main window Start waits for
    std::string program_ = TALVER_E2E_HOST; // the program Start runs
};

} // namespace sim_test
