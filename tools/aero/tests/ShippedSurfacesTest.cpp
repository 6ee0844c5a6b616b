// The shipped aeroplanes as the editor reads them: each control surface has its row on the
// control-surface page with both hinge points, and the editor's check keeps them as they are.
#include <filesystem>

#include "modeldata/ModFile.h"
#include "modeldata/RudderOps.h"
#include "modeldata/tests/ModelOpsSupport.h"

namespace {
class ShippedSurfaces : public ModelOpsTest {
  protected:
    void ExpectSurfaces(const char* file, const std::vector<int>& kinds);
};
} // namespace

TEST_F(ShippedSurfaces, EachAeroplaneHasItsSurfacesWithTheirHinges) {
    struct Case {
        const char* file;
        std::vector<int> kinds;
    };
    // The trainer: rudder, elevator, both ailerons and both flaps (the channel assignment has a flap
    // function); the aerobatic model has no flaps.
    for (const Case& c :
         {Case{"FLUGZEUG/TRAINER.MOD", {1, 3, 5, 6, 7, 8}}, Case{"FLUGZEUG/AKRO.MOD", {1, 3, 5, 6}}})
        ExpectSurfaces(c.file, c.kinds);
}

void ShippedSurfaces::ExpectSurfaces(const char* file, const std::vector<int>& wanted) {
    SCOPED_TRACE(file);
    ClearModel(model);
    ASSERT_EQ(ReadModFile(model, (std::filesystem::path(TALVER_BUILT_DATA) / file).string()), 0);
    const std::vector<int> rows = UpdateRudderRecords(model);
    std::vector<int> kinds;
    for (int record : rows)
        kinds.push_back(model.points[model.rudders[record].trailing].SpecialFunction >> 8);
    EXPECT_EQ(wanted, kinds);
    for (int record : rows) {
        ModelRudder& r = model.rudders[record];
        const int kind = model.points[r.trailing].SpecialFunction >> 8;
        SCOPED_TRACE(kind);
        EXPECT_EQ(1, r.defined);
        EXPECT_NE(" undefiniert", HingeText(model, record, false));
        const int hinge1 = r.hinge1, hinge2 = r.hinge2;
        ASSERT_TRUE(CheckRudder(model, record));
        EXPECT_EQ(hinge1, r.hinge1) << "the check turned the hinge round";
        EXPECT_EQ(hinge2, r.hinge2);
        ComputeRudderAxis(model, record);
        // The hinge runs across the surface's front; the trailing edge lies behind it.
        const ModelPoint &a = model.points[r.hinge1], &b = model.points[r.hinge2],
                         &t = model.points[r.trailing];
        EXPECT_NEAR(a.z, b.z, 0.02f);
        EXPECT_LT(t.z, a.z - 0.01f);
        // Every point of the surface hangs on hinge point 1.
        for (int p = 0; p < model.pointCount; ++p) {
            if (model.points[p].SpecialFunction == (kind << 8)) {
                EXPECT_EQ(r.hinge1, model.points[p].reference) << p;
            }
        }
    }
    // The export's checks find nothing to refuse.
    EXPECT_TRUE(app_.CheckModelForExport());
}
