// The shipped parts of "Objekte" read as the editor imports them, have faces, and are symmetric:
// every point off the middle has its mirror point.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "modeldata/ModFile.h"
#include "modeldata/ModelRecord.h"

TEST(ShippedObjects, ReadAndAreSymmetric) {
    const std::filesystem::path folder = std::filesystem::path(TALVER_BUILT_DATA) / "Objekte";
    for (const char* name : {"RADKASTEN.MOD", "KABINENHAUBE.MOD", "HOEHENLEITWERK.MOD"}) {
        SCOPED_TRACE(name);
        auto m = std::make_unique<ModelRecord>();
        ClearModel(*m);
        ASSERT_EQ(ReadModFile(*m, (folder / name).string()), 0);
        EXPECT_GT(m->groupCount, 0);
        ASSERT_GT(m->pointCount, 2);
        for (int i = 0; i < m->pointCount; ++i) {
            const ModelPoint& p = m->points[i];
            if (std::fabs(p.x) < 0.0001f) continue;
            bool partner = false;
            for (int j = 0; j < m->pointCount && !partner; ++j) {
                const ModelPoint& q = m->points[j];
                partner = std::fabs(p.x + q.x) < 0.0001f && std::fabs(p.y - q.y) < 0.0001f &&
                          std::fabs(p.z - q.z) < 0.0001f;
            }
            EXPECT_TRUE(partner) << "point " << i << " has no mirror point";
        }
    }
}
