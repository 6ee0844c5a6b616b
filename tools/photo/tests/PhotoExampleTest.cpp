// The shipped photogrammetry example: its projects read, and the calibrated one places the
// helicopter's own points where the bitmap shows them and measures them back.
#include <gtest/gtest.h>

#include <memory>

#include "modeldata/ModFile.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/Views.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

namespace {

// The folder where the build places the generated example; the generator must have run before this
// test, or every read fails.
const std::string kFolder = std::string(TALVER_BUILT_DATA) + "/Fotogrammetrie/";

// Reads the whole file and parses it into m and d; the texture list and error text are thrown
// away, so false means either a missing file or a failed parse.
bool Read(const std::string& name, ModelRecord& m, ProjectData& d) {
    std::string bytes;
    if (!platform::ReadFileBytes(kFolder + name, bytes)) return false;
    std::vector<std::string> tex;
    std::string error;
    return ParseProject(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), m, d,
                        tex, &error);
}

TEST(PhotoExampleTest, CalibratedProjectPlacesTheHelicopter) {
    platform::Image bitmap;
    ASSERT_TRUE(platform::LoadImageFile(kFolder + "Hubschrauber.bmp", bitmap));

    auto plain = std::make_unique<ModelRecord>();
    ClearModel(*plain);
    ProjectData pd;
    ASSERT_TRUE(Read("Hubschrauber.mop", *plain, pd));
    EXPECT_EQ(pd.bitmapName, "Hubschrauber.bmp");

    auto m = std::make_unique<ModelRecord>();
    ClearModel(*m);
    ProjectData d;
    ASSERT_TRUE(Read("Hubschrauber kalibriert.mop", *m, d));
    EXPECT_EQ(m->modelType, 0);
    // The bitmap's real size is set before building CViews, just as the generator set it before
    // building its views.
    m->bitmapWidth = bitmap.width;
    m->bitmapHeight = bitmap.height;
    int flags = 287;
    CViews views(*m, &flags);
    std::string why;
    ASSERT_TRUE(views.LoadFrom(d, &why)) << why;
    ASSERT_EQ(views.CountDefined(), 3);
    EXPECT_EQ(views[0].code, VIEW_LEFT);
    // Slot 0 is the side view, the one that carries the rotor dimension.
    EXPECT_EQ(views.dim.slot, 0);

    auto heli = std::make_unique<ModelRecord>();
    ClearModel(*heli);
    ASSERT_EQ(ReadModFile(*heli, std::string(TALVER_BUILT_DATA) + "/HELI/TRAINER.MOD"), 0);
    ASSERT_GT(heli->pointCount, 10);
    // Every seventh point is checked; with more than 10 points, at least points 0 and 7 are
    // covered.
    for (int i = 0; i < heli->pointCount; i += 7) {
        const Vector3 v{heli->points[i].x, heli->points[i].y, heli->points[i].z};
        for (int s = 0; s < 3; ++s) {
            DPoint p;
            ASSERT_TRUE(views.ProjectPoint(s, v, p)) << "point " << i << " view " << s;
            // The bitmap shows something other than the white background near the point.
            const ViewRect& r = views[s].rect;
            bool drawn = false;
            for (int dy = -3; dy <= 3 && !drawn; ++dy)
                for (int dx = -3; dx <= 3 && !drawn; ++dx) {
                    // p is measured within the view's region, so the region's corner is added; the
                    // 7 x 7 window allows for truncating p to a whole pixel.
                    const int x = r.left + static_cast<int>(p.x) + dx, y = r.top + static_cast<int>(p.y) + dy;
                    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) continue;
                    const std::uint8_t* px = bitmap.Pixel(x, y);
                    drawn = px[0] != 255 || px[1] != 255 || px[2] != 255;
                }
            EXPECT_TRUE(drawn) << "point " << i << " view " << s;
            // The round trip goes from pixel to fraction to model coordinate, checked only on the
            // axes the view shows. At 260 pixels per unit, the 0.01 tolerance is about 2.6 pixels.
            const DPoint f = views.PixelToFrac(s, p);
            const double c[3] = {v.x, v.y, v.z};
            for (int axis = 0; axis < 3; ++axis) {
                if (!ShowsAxis(views[s].code, axis)) continue;
                EXPECT_NEAR(views.GetModelCoord(s, f, axis), c[axis], 0.01) << "point " << i << " view " << s;
            }
        }
    }
}

} // namespace
