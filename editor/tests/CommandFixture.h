#pragma once
// An editor with its command set bound, a 3D view on the null backend, scripted pages and views,
// scripted message boxes and file dialogs, in a working folder of its own.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/PageCommands.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"

// The pages as the commands see them: an active page with a selected element, and the actions
// the commands forward (recorded, not run).
class FakePages : public PageHooks, public PageCommands {
  public:
    ModelPage ActivePage() override { return page; }
    int SelectedRow(ModelPage p) override {
        auto it = rows.find(p);
        return it == rows.end() ? -1 : it->second;
    }
    int PointPagePoint() override { return SelectedRow(ModelPage::Point); }
    bool Has(ModelPage) override { return exist; }
    bool Can(PageAction) override { return exist; }
    void Run(PageAction a) override { actions.push_back(a); }
    void Activate(ModelPage p) override { page = p; }
    void Select(ModelPage p, int element) override { rows[p] = element; }
    bool Defining(ModelPage p) override { return defining == p; }
    void EndDefinition(ModelPage p) override {
        ended.push_back(p);
        if (defining == p) defining = ModelPage::None;
    }
    void AddDefinitionPoint(ModelPage p, int point) override { clicks.push_back({p, point}); }
    int DefinitionFunction() override { return rudderFunction; }
    void ResetAnimations(ModelRecord&) override { ++animationResets; }

    ModelPage page = ModelPage::None;
    std::map<ModelPage, int> rows;
    bool exist = true;
    ModelPage defining = ModelPage::None;
    int rudderFunction = 0;
    int animationResets = 0;
    std::vector<PageAction> actions;
    std::vector<ModelPage> ended;
    std::vector<std::pair<ModelPage, int>> clicks;
};

class FakeViews : public ViewsHooks {
  public:
    bool Exists() override { return true; }
    bool HasSelectedIsoline() override { return isoline; }
    bool HasSelectedIsopoint() override { return isopoint; }
    void DeleteSelectedIsoline() override { isoline = false; }
    void DeleteSelectedIsopoint() override { isopoint = false; }
    void MoveOrigins(const Vector3& o) override { origins.push_back(o); }
    bool isoline = false, isopoint = false;
    std::vector<Vector3> origins;
};

class CommandFixture : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    int AddPoint(float x, float y, float z, int function = 0);
    int AddFace(std::initializer_list<int> corners, int colour = 1);
    int AddWheel(int centre);
    // Runs a command as a key or menu item would: only when its update handler enables it.
    bool Run(int id);
    platform::CommandState State(int id);

    testing_support::TempDir tmp;
    platform::ScriptedMessageService messages;
    platform::ScriptedFileDialogService dialogs;
    std::unique_ptr<CEditorApp> app;
    CView3D* view = nullptr;
    FakePages pages;
    FakeViews views;
};
