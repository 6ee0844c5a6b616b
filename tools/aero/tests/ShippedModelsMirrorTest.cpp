// The shipped models are symmetric where they are meant to be: completing them by mirroring in
// the editor finds every mirror image and adds nothing, and the export's checks find nothing.
#include <filesystem>

#include "modeldata/MirrorTools.h"
#include "modeldata/ModFile.h"
#include "modeldata/tests/ModelOpsSupport.h"

namespace {
class ShippedModelMirror : public ModelOpsTest {};

int RotorsInUse(const ModelRecord& m) {
    int n = 0;
    for (const ModelRotor& r : m.rotors)
        n += r.inUse ? 1 : 0;
    return n;
}
} // namespace

TEST_F(ShippedModelMirror, CompletingAShippedModelAddsNothing) {
    for (const char* file : {"HELI/TRAINER.MOD", "FLUGZEUG/TRAINER.MOD", "FLUGZEUG/AKRO.MOD"}) {
        ClearModel(model);
        ASSERT_EQ(ReadModFile(model, (std::filesystem::path(TALVER_BUILT_DATA) / file).string()), 0) << file;
        const int points = model.pointCount, groups = model.groupCount, rotors = RotorsInUse(model);
        EXPECT_EQ(0, CompleteMirror(app_)) << file;
        EXPECT_EQ(points, model.pointCount) << file;
        EXPECT_EQ(groups, model.groupCount) << file;
        EXPECT_EQ(rotors, RotorsInUse(model)) << file;
        // No point comes to lie next to a gear point of another leg.
        EXPECT_TRUE(app_.CheckModelForExport()) << file;
        EXPECT_EQ(0, MessagesWithId(61474)) << file;
    }
}
