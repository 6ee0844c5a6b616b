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
#include <sstream>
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

// The main window's title without a project, in German; message boxes are captioned with it too.
inline const std::string kMainTitle = "TALVER Modellkonstruktion";
// Message boxes carry the program's title, in German or English.
inline const std::string kBoxTitle = "TALVER (Modellkonstruktion|model construction)";

// The "key value" lines of toq_e2e's state file; of repeated keys the first.
struct StateValues {
    std::map<std::string, std::string> values;
    // Takes a line of the file; a state that keeps lines otherwise hides this.
    void Take(const std::string& key, const std::string& rest) { values.emplace(key, rest); }
    int Int(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? -1 : std::atoi(it->second.c_str());
    }
    std::string Text(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

// The same, of repeated keys the last.
struct LastStateValues : StateValues {
    void Take(const std::string& key, const std::string& rest) { values[key] = rest; }
};

// toq_e2e on an X server of its own, in the working folder `folder`/home; `more` as StartToq takes it.
class E2EEditor {
  public:
    E2EEditor(const std::filesystem::path& folder, const std::vector<std::string>& args,
              const std::vector<std::string>& more = {})
        : state_(folder / "state"), commands_(folder / "commands"), texts_(folder / "texts") {
        std::filesystem::remove(state_);
        std::filesystem::remove(texts_);
        std::vector<std::string> env = {"TOQ_E2E_STATE=" + state_.string(),
                                        "TALVER_E2E_COMMANDS=" + commands_.string(),
                                        "TALVER_E2E_TEXTS=" + texts_.string()};
        env.insert(env.end(), more.begin(), more.end());
        run_ = StartToq(folder, TOQ_E2E_EXE, args, env);
    }
    virtual ~E2EEditor() = default;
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

    // Reads the state file into `s` once it is complete (its last line "end"), each line through
    // `S::Take`; false (and `s` as it was) while it is not.
    template <class S> bool ReadState(S& s) {
        std::ifstream in(state_);
        S out;
        for (std::string line; std::getline(in, line);) {
            if (line == "end") {
                s = out;
                return true;
            }
            const std::size_t space = line.find(' ');
            out.Take(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
        }
        return false;
    }
    // Waits until the state file is complete and `ok` holds for it.
    template <class S, class Ok> bool WaitState(S& s, Ok ok, double seconds = 60) {
        const auto end = program_test::Clock::now() + std::chrono::duration<double>(seconds);
        while (program_test::Clock::now() < end) {
            WhileWaiting();
            if (ReadState(s) && ok(s)) return true;
            Sleep(100);
        }
        return false;
    }

    void Keys(Window w, const std::string& keys) {
        Xdo("windowfocus --sync " + std::to_string(w));
        Sleep(200);
        Xdo("key --delay 80 " + keys);
    }
    // Waits for the message box (captioned kMainTitle, as is the main window without a project) that
    // says `phrase` and answers it with `key`.
    bool Answer(const std::string& phrase, const std::string& key, double seconds = 60) {
        const auto end = program_test::Clock::now() + std::chrono::duration<double>(seconds);
        const std::string caption = kMainTitle + "\t";
        while (program_test::Clock::now() < end && !run_->WaitEnd(0)) {
            std::istringstream lines(ReadBytes(texts_));
            bool box = false, shown = false;
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind(caption, 0) != 0) continue;
                box = box || line == caption + "\x01QMessageBox";
                shown = shown || line.find(phrase, caption.size()) != std::string::npos;
            }
            const std::string search = "search --onlyvisible --name '^" + kMainTitle + "$'";
            const std::string newest = program_test::NewestWindow(Xdo(search));
            if (box && shown && !newest.empty()) {
                // A loaded machine may map the box before it takes keys: pressed again while it stays.
                for (int tries = 0; tries < 4; ++tries) {
                    Keys(static_cast<Window>(std::stoul(newest)), key);
                    for (int i = 0; i < 15 && Listed(Xdo(search), newest); ++i)
                        Sleep(200);
                    if (!Listed(Xdo(search), newest)) break;
                }
                return true;
            }
            Sleep(200);
        }
        return false;
    }
    // Types a path into the file dialog with this caption and confirms it.
    bool ChooseInDialog(const std::string& caption, const std::string& path) {
        const Window dialog = WaitWindow("^" + caption + "$");
        if (!dialog) return false;
        Sleep(800);
        Keys(dialog, "ctrl+a");
        Xdo("type --delay 20 '" + path + "'");
        Xdo("key Return");
        return true;
    }
    // Closes an editor that has nothing to save (any message box answered No) and waits for its end.
    bool CloseAndEnd(Window main) {
        program_test::RequestClose(run_->Dpy(), main);
        for (int i = 0; i < 120 && !run_->WaitEnd(0.5); ++i)
            Answer("", "n", 0.5);
        return run_->WaitEnd(1);
    }
    // The same, pressing n in the newest window whose title matches `titles`, a box or not.
    bool CloseAndEnd(Window main, const std::string& titles) {
        program_test::RequestClose(run_->Dpy(), main);
        for (int i = 0; i < 120 && !run_->WaitEnd(0.5); ++i) {
            const std::string box =
                program_test::NewestWindow(Xdo("search --onlyvisible --name '^" + titles + "$'"));
            if (!box.empty()) {
                Xdo("windowfocus --sync " + box);
                Xdo("key n");
            }
        }
        return run_->WaitEnd(1);
    }
    // Whether a window shows `phrase` now.
    bool Said(const std::string& phrase) { return ReadBytes(texts_).find(phrase) != std::string::npos; }

  protected:
    static bool Listed(const std::string& ids, const std::string& id) {
        std::istringstream in(ids);
        for (std::string w; in >> w;)
            if (w == id) return true;
        return false;
    }
    // Done in every round of WaitState, before the state is read.
    virtual void WhileWaiting() {}

    std::filesystem::path state_, commands_, texts_;
    std::unique_ptr<program_test::ProgramRun> run_;
};

} // namespace toq_test
