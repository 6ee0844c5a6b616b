#pragma once
// The fixture of the page tests: Qt on its offscreen platform, the global model in a scratch
// working folder with a fresh undo history, and the pages working on that project.
#include "modeldata/tests/ModelOpsSupport.h"

class PageTest : public ModelOpsTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Lets pending events (focus changes, queued signals) run.
void ProcessEvents();
