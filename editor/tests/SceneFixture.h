/*
 * Declares a gtest fixture whose SetUp and TearDown bind a view, SceneServices and TestPages to
 * the global model for each test. It also declares two test doubles. SceneServices forwards the
 * retained-mode release, delete and texture calls to the Scene functions and records every message
 * id. TestPages reports a scripted page and row.
 */
#pragma once
// A model record with a 3D view (drawn or not) and the model data's retained-mode services, and
// small builders of model elements.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "editor/Scene3D.h"
#include "editor/View3D.h"
#include "modeldata/ModelServices.h"

class SceneServices : public ModelServices {
  public:
    void RmRelease(platform::rm::RmObject* o) override { SceneRmRelease(o); }
    void RmDeleteVisual(platform::rm::RmFrame* f, platform::rm::RmVisual* v) override { SceneRmDeleteVisual(f, v); }
    void RmDeleteChildFrame(platform::rm::RmFrame* p, platform::rm::RmFrame* c) override { SceneRmDeleteChildFrame(p, c); }
    bool RmLoadTexture(const std::string& path, bool t, std::uint32_t key, platform::rm::RmTexture** tex) override {
        return SceneRmLoadTexture(path, t, key, tex);
    }
    // The path is ignored: the texture is decoded from the bytes alone.
    bool RmLoadWrittenTexture(const std::string&, std::string_view bytes, bool t, std::uint32_t key,
                              platform::rm::RmTexture** tex) override {
        return SceneRmDecodeTexture(bytes, t, key, tex);
    }
    // This is true only between SetUp, which sets view, and TearDown, which clears it.
    bool View3DExists() override { return view != nullptr; }
    void ReleaseAxes() override {
        if (view) view->ReleaseAxes();
    }
    // The id is recorded before the base class handles the message, so tests can check which
    // messages were raised.
    int Message(int id, const std::string& text, unsigned flags) override {
        messages.push_back(id);
        return ModelServices::Message(id, text, flags);
    }
    CView3D* view = nullptr;
    std::vector<int> messages;
};

// Scripted page state for the build.
class TestPages : public PageHooks {
  public:
    ModelPage ActivePage() override { return page; }
    // Only the scripted page has a selected row; any other page reports -1.
    int SelectedRow(ModelPage p) override { return p == page ? row : -1; }
    ModelPage page = ModelPage::None;
    int row = -1;
};

class SceneFixture : public ::testing::Test {
  public:
    // gfx_ is handed to the CView3D constructor in SetUp; it defaults to false.
    explicit SceneFixture(bool gfx = false) : gfx_(gfx) {}
    void SetUp() override;
    void TearDown() override;

    int AddPoint(float x, float y, float z);
    int AddFace(std::initializer_list<int> corners, int colour = 1);
    int AddCylinder(int a, int b, float radius, int segments, int lid1 = COLOUR_NONE, int lid2 = COLOUR_NONE,
                    int colour = 1);
    int AddTube(std::initializer_list<int> points, float radius, int segments, int colour = 1);
    int AddThickFace(std::initializer_list<int> corners, float thickness, int colour = 1);
    int AddWheel(int centre, float rim, float radius, float width, int colour = 1);
    int AddColour(int r, int g, int b, float alpha = 1.0f, float material = -1.0f);
    // Releases the scene's objects and starts a new model.
    void ResetModel();
    // Rebuilds now.
    void Build();
    RmMesh* SlotMesh(int slot = 0) const;

    std::unique_ptr<CView3D> view;
    SceneServices services;
    TestPages pages;
    // This is the flag set 287 with the face-edge bit cleared; SetUp gives sceneTarget its
    // address.
    int viewFlags = 287 & ~VF_FACE_EDGES;
    bool gfx_;
};
