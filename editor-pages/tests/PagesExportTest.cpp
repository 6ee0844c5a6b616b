// A model built on the pages (coloured faces, a control surface, a propeller, a wheel and a
// cylinder), exported after each kind of element and read back by the simulator's reader.
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cmath>
#include <memory>

#include "PageTestSupport.h"
#include "editor-pages/ColourPage.h"
#include "editor-pages/ControlSurfacePage.h"
#include "editor-pages/CylinderPage.h"
#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/RotorPage.h"
#include "editor-pages/WheelPage.h"
#include "engine/SimModel.h"
#include "modeldata/FaceOps.h"
#include "modeldata/tests/SimReadBack.h"

namespace {

class PagesExportTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        sim_ = std::make_unique<SimReadBack>(dir_);
        SetSelectedPointSource([this] { return selected_; }, [this] { selected_ = -1; });
    }
    void TearDown() override {
        SetSelectedPointSource(nullptr, nullptr);
        sim_.reset();
        PageTest::TearDown();
    }
    int ExportAndRead() { return sim_->ExportAndRead(); }
    std::unique_ptr<SimReadBack> sim_;
    int selected_ = -1;
};

} // namespace

TEST_F(PagesExportTest, EachKindOfElementAddedOnItsPageReadsBack) {
    model.modelType = 1;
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
        p.push_back(AddPoint(model, x, y, z));

    // A red colour on the colour page, and the faces that use it.
    CModRGB colours;
    colours.UpdateList(-1);
    colours.insert->click();
    const int red = model.colourCount - 1;
    colours.rgb->setText("200 30 30");
    EXPECT_EQ(model.colours[red].r, 200);
    FacePageState faces;
    faces.colour = red;
    FaceDefinition def;
    for (const std::vector<int>& corners :
         {std::vector<int>{p[0], p[1], p[2]}, {p[0], p[2], p[3]}, {p[4], p[5], p[6]}}) {
        ASSERT_GE(StartNewFace(app_, faces, def), 0);
        for (int k : corners)
            AddFacePoint(app_, def, k);
        ASSERT_TRUE(EndNewFace(app_, def));
    }
    ASSERT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->groupCount, 3);

    // The wing's corners 0, 1 and 3 are an aileron; its hinge is clicked on the control-surface page.
    for (int k : {p[0], p[1], p[3]})
        model.points[k].SpecialFunction = 5 << 8;
    CModR rudders;
    rudders.UpdateList(-1);
    ASSERT_EQ(rudders.List()->rowCount(), 1);
    rudders.SelectRow(0);
    rudders.SelectElement(rudders.ElementOfRow(0));
    rudders.define->click();
    rudders.AddAxisPoint(p[0]);
    rudders.AddAxisPoint(p[3]);
    ASSERT_EQ(model.rudders[rudders.ElementOfRow(0)].defined, 1);
    ASSERT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->rudders[4].inUse, 1);

    // A propeller at the nose.
    CModRot rotors;
    selected_ = p[8];
    rotors.UpdateList(-1);
    rotors.insert->click();
    ASSERT_TRUE(model.rotors[0].inUse);
    // A 240 mm propeller tilted 10 degrees to the side, typed on the page.
    const ModelRotor& propeller = model.rotors[0];
    const Vector3 untilted = propeller.axes[0];
    rotors.diameter->setText("240");
    rotors.sideTilt->setText("10");
    ASSERT_FLOAT_EQ(propeller.radius, 0.12f);
    ASSERT_GT(std::fabs(propeller.axes[0].x - untilted.x) + std::fabs(propeller.axes[0].y - untilted.y) +
                  std::fabs(propeller.axes[0].z - untilted.z),
              0.1f)
        << "the tilt moved no axis";
    ASSERT_EQ(ExportAndRead(), 0);
    // The simulator turns it about the nose point with the page's size and axes.
    const SimRotor& read = CurrentModel->rotors[0];
    EXPECT_EQ(read.inUse, 1);
    ASSERT_GE(read.centrePoint, 0);
    ASSERT_LT(read.centrePoint, CurrentModel->pointCount);
    const SimPoint& hub = CurrentModel->points[read.centrePoint];
    EXPECT_NEAR(hub.x, model.points[p[8]].x, 1e-3f);
    EXPECT_NEAR(hub.y, model.points[p[8]].y, 1e-3f);
    EXPECT_NEAR(hub.z, model.points[p[8]].z, 1e-3f);
    EXPECT_NEAR(read.radius, propeller.radius, 1e-3f);
    for (const auto& [readAxis, pageAxis] :
         {std::pair{read.axis1, propeller.axes[0]}, std::pair{read.axis2, propeller.axes[1]}}) {
        EXPECT_NEAR(readAxis.x, pageAxis.x, 2e-3f);
        EXPECT_NEAR(readAxis.y, pageAxis.y, 2e-3f);
        EXPECT_NEAR(readAxis.z, pageAxis.z, 2e-3f);
    }

    // A wheel on the gear point, then a cylinder clicked between two points.
    CModT wheels;
    selected_ = p[7];
    wheels.UpdateList(-1);
    wheels.insert->click();
    ASSERT_EQ(wheels.List()->rowCount(), 1);
    ASSERT_EQ(ExportAndRead(), 0);
    CModZ cylinders;
    cylinders.UpdateList(-1);
    cylinders.define->click();
    cylinders.AddCylinderPoint(p[4]);
    cylinders.AddCylinderPoint(p[6]);
    cylinders.EndNewCylinder();
    ASSERT_EQ(cylinders.List()->rowCount(), 1);
    ASSERT_EQ(ExportAndRead(), 0);
    EXPECT_EQ(CurrentModel->groupCount, model.groupCount);
}
