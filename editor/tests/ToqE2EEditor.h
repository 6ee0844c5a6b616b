#pragma once
// What the editor's program tests on toq_e2e share: the bytes of the files they prepare and read, the
// values of its state file, and toq_e2e started on an X server of its own with the files it is driven
// through (its state file, a file of command ids it runs as menu items, the texts its windows show).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace toq_test {

inline void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The "key value" lines of toq_e2e's state file.
struct StateValues {
    std::map<std::string, std::string> values;
    int Int(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? -1 : std::atoi(it->second.c_str());
    }
    std::string Text(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

// toq_e2e on an X server of its own, in the working folder `folder`/home.
class E2EEditor {
  public:
    E2EEditor(const std::filesystem::path& folder, const std::vector<std::string>& args)
        : state_(folder / "state"), commands_(folder / "commands"), texts_(folder / "texts") {
        std::filesystem::remove(state_);
        std::filesystem::remove(texts_);
        run_ = StartToq(folder, TOQ_E2E_EXE, args,
                        {"TOQ_E2E_STATE=" + state_.string(), "TALVER_E2E_COMMANDS=" + commands_.string(),
                         "TALVER_E2E_TEXTS=" + texts_.string()});
    }
    program_test::ProgramRun& Run() { return *run_; }
    const std::filesystem::path& Home() const { return run_->Home(); }
    std::string Xdo(const std::string& args) { return toq_test::Xdo(run_->DisplayName(), args); }
    // The first visible window whose name matches the regular expression; 0 when none comes in time.
    Window WaitWindow(const std::string& pattern, double seconds = 60) {
        return WaitVisibleWindow(run_->DisplayName(), pattern, seconds, [this] { return run_->WaitEnd(0); });
    }
    // Runs a command as its menu item does, once the last one was taken.
    bool Command(int id) { return RunCommand(commands_, id); }
    std::string StateText() { return ReadBytes(state_); }

  protected:
    std::filesystem::path state_, commands_, texts_;
    std::unique_ptr<program_test::ProgramRun> run_;
};

} // namespace toq_test
