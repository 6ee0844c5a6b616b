/*
 * Holds one QApplication on the offscreen platform for the whole gtest run, set up and torn down
 * through a global test environment. WhenModal polls for a modal widget, and TempDir makes a
 * unique folder and removes it.
 */
#include "TestApp.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace ui_test {
namespace {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

  private:
    // These are members because QApplication keeps argc and argv for as long as it lives.
    int argc_ = 1;
    char name_[16] = "platform_ui";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

void WhenModal(std::function<void(QWidget*)> action) {
    // Checks every 5 ms for an active modal widget, or a popup such as a menu. On the first hit
    // the timer stops, schedules its own deletion and runs the action once.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) modal = QApplication::activePopupWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "talver-ui-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace ui_test
