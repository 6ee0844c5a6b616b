#pragma once
// The editor's offscreen application for a whole test program: one QApplication with the editor's
// resources registered, made before the first test and deleted after the last.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "editor/EditorResources.h"

class EditorTestApp : public ::testing::Environment {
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

// Inline: registered once per program however many of its files include this.
inline const auto* const editorTestApp = ::testing::AddGlobalTestEnvironment(new EditorTestApp);
