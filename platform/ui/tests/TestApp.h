#pragma once
// Shared by the ui tests: the QApplication (offscreen) lives for the whole run; helpers to spin the
// event loop the way the program's loop does and a temporary folder.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace ui_test {

// Runs a real event loop (one that blocks for events) for `ms` milliseconds.
inline void RunLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, looking after each pass; false when `timeoutMs` went by
// first. The deadline is generous: a loaded machine may give the loop few passes.
inline bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        RunLoop(5);
    }
    return true;
}

// Runs `action` once the next modal loop (dialog, message box, menu) has started.
void WhenModal(std::function<void(QWidget*)> action);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path path_;
};

} // namespace ui_test
