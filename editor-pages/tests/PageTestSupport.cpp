/*
 * Page tests run on the model-operations fixture, pointing the pages at the test application while
 * a test runs; Qt events are processed on demand.
 */
#include "PageTestSupport.h"

#include <QApplication>

#include <cstdlib>

#include "editor-pages/ModPage.h"
#include "editor/EditorResources.h"
#include "editor/tests/EditorTestApp.h"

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
