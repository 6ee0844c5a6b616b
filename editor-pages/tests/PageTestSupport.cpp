#include "PageTestSupport.h"

#include <QApplication>

#include <cstdlib>

#include "editor-pages/ModPage.h"
#include "editor/EditorResources.h"

namespace {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = new QApplication(argc_, argv_);
        RegisterEditorResources();
    }
    void TearDown() override { delete app_; }

  private:
    int argc_ = 1;
    char name_[8] = "toq";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};
const auto* env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

void PageTest::SetUp() {
    ModelOpsTest::SetUp();
    CModPage::SetProject(&app_);
}

void PageTest::TearDown() {
    CModPage::SetProject(nullptr);
    ModelOpsTest::TearDown();
}

void ProcessEvents() {
    QApplication::processEvents();
}
