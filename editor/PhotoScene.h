#pragma once
// The photogrammetry views as the scene build's texture source: a face or wheel textured from a
// view of the multi-view bitmap gets its texture coordinates by projecting its points into it.
#include "editor/Scene3D.h"

class CViews;

class ViewsSceneSource : public SceneViews {
  public:
    explicit ViewsSceneSource(CViews& views) : views_(views) {}
    bool ViewExists(int viewCode) override;
    bool TexCoord(int viewCode, const Vector3& p, int& u, int& v) override;
    bool TexCoordUV(int viewCode, const Vector3& p, float& tu, float& tv) override;
    bool ProjectPoint(int viewCode, const Vector3& p, float& x, float& y) override;
    void InvalidateBitmapWindow() override;
    void ModelChanged() override;

  private:
    CViews& views_;
};
