// A model built through the page operations, exported and read back by the simulator's reader.
#include <filesystem>
#include <fstream>

#include "ModelOpsSupport.h"
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "engine/SimModel.h"
#include "modeldata/ColourOps.h"
#include "modeldata/FaceOps.h"
#include "modeldata/ModFile.h"
#include "modeldata/PointOps.h"
#include "modeldata/RotorOps.h"
#include "modeldata/RudderOps.h"
#include "modeldata/WheelCylinderOps.h"
#include "platform/base/Paths.h"
#include "platform/gfx/NullDevice.h"

namespace {

class SimReadsExportTest : public ModelOpsTest {
  protected:
    void SetUp() override {
        ModelOpsTest::SetUp();
        std::filesystem::create_directories(dir_ / "FLUGZEUG");
        device_ = platform::CreateNullDevice(320, 240);
        Renderer.SetDevice(device_);
        device_->GetDeviceCaps(&Renderer.caps);
        params_.params = ModelBuildParams{};
        SetModelParamSource(&params_);
        CreateModelRecords();
    }
    void TearDown() override {
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        device_->Release();
        ModelOpsTest::TearDown();
    }
    // Exports the editor's model and reads it with the simulator's reader.
    int ExportAndRead() {
        std::string text, error;
        if (!WriteModText(model, "T.MOD", "", text, &error)) return -100;
        std::ofstream(dir_ / "FLUGZEUG" / "T.MOD", std::ios::binary) << text;
        DestroyModelRecords();
        CreateModelRecords();
        return ReadModelText(*CurrentModel, "FLUGZEUG\\T.MOD");
    }
    platform::DeviceBase* device_ = nullptr;
    DefaultModelParamSource params_;
};

TEST_F(SimReadsExportTest, EveryKindOfElementReadsBack) {
    model.modelType = 1;
    // A wing of two faces, a coloured fuselage face, an aileron with its hinge, a propeller, a
    // wheel and a cylinder, each added through the page operations.
    std::vector<int> p;
    for (auto [x, y, z] : std::vector<std::array<float, 3>>{{0.5f, 0, 0},
                                                            {0.5f, 0, -0.2f},
                                                            {0.1f, 0, -0.2f},
                                                            {0.1f, 0, 0},
                                                            {0, 0.1f, 0.3f},
                                                            {0, -0.1f, 0.3f},
                                                            {0, 0, -0.6f},
                                                            {0.2f, -0.15f, 0},
                                                            {0, 0, 0.35f}})
        p.push_back(InsertPoint(app_, {x, y, z}));
    PointPageState points;
    int c = InsertColour(app_);
    ASSERT_TRUE(SetColourRGB(app_, c, "200 30 30"));
    FacePageState page;
    FaceDefinition def;
    for (const std::vector<int>& corners : {std::vector<int>{p[0], p[1], p[2]}, {p[0], p[2], p[3]}}) {
        ASSERT_GE(StartNewFace(app_, page, def), 0);
        for (int k : corners)
            AddFacePoint(app_, def, k);
        ASSERT_TRUE(EndNewFace(app_, def));
    }
    EXPECT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->groupCount, 2);
    page.colour = c;
    ASSERT_GE(StartNewFace(app_, page, def), 0);
    for (int k : {p[4], p[5], p[6]})
        AddFacePoint(app_, def, k);
    ASSERT_TRUE(EndNewFace(app_, def));
    EXPECT_EQ(ExportAndRead(), 0);
    // The aileron: the wing's corners 0, 1 and 3 carry the right-aileron code.
    for (int k : {p[0], p[1], p[3]})
        ASSERT_EQ(SetSpecialFunction(app_, k, 9, points), SpecialFunctionResult::Changed);
    std::vector<int> rows = UpdateRudderRecords(model);
    ASSERT_EQ(rows.size(), 1u);
    RudderAxisDefinition axis;
    ASSERT_TRUE(BeginAxisDefinition(app_, rows[0], axis));
    AddAxisPoint(app_, axis, p[0]);
    ASSERT_TRUE(AddAxisPoint(app_, axis, p[3]));
    EXPECT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->rudders[4].inUse, 1);
    // A propeller at the nose, a wheel and a cylinder.
    ASSERT_EQ(InsertRotor(app_, p[8]), 0);
    EXPECT_EQ(ExportAndRead(), 0);
    ASSERT_GE(InsertWheel(app_, p[7]), 0);
    EXPECT_EQ(ExportAndRead(), 0);
    CylinderPageState cyl;
    CylinderDefinition cdef;
    ASSERT_GE(StartNewCylinder(app_, cyl, cdef), 0);
    AddCylinderPoint(app_, cdef, p[4]);
    AddCylinderPoint(app_, cdef, p[6]);
    EndNewCylinder(app_, cdef);
    EXPECT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->groupCount, model.groupCount);
    EXPECT_GE(CurrentModel->pointCount, model.pointCount); // the reader adds contact points of its own
}

} // namespace
