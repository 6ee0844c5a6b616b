#pragma once
// The GL picture fixture with the panorama scenery installed, and taken down again after each test.
#include "GLPictureFixture.h"

#include "engine/DX.h"
#include "scenery/PanoScenery.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"

class PanoPictureFixture : public GLPictureFixture {
  protected:
    using GLPictureFixture::GLPictureFixture;
    void SetUp() override {
        GLPictureFixture::SetUp();
        InstallPanoramaScenery(nullptr);
    }
    void TearDown() override {
        ActivePanoPass = nullptr;
        GLPictureFixture::TearDown();
        SetPanoramaScenery(nullptr);
        PanoramaMode = 0;
    }
};
