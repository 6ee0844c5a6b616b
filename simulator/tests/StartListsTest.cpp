// The start lists' names: the world's entries without repeats, the panorama's with the runway into the
// wind only where there is more than one runway, and the fallback to the place in front of the pilot.
#include "simulator/StartLists.h"

#include "engine/SimModel.h"
#include "scenery/Pano.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(StartLists, WorldNamesAreListedOnceAndFoundByName) {
    auto world = std::make_unique<SimModel>();
    const struct {
        int kind;
        const char16_t* name;
    } entries[] = {
        {0, u"Graspiste"}, {0, u"Graspiste"}, {1, u"Asphaltpiste"}, {3, u"Helipad Ost"}, {5, u"helipad"}};
    for (const auto& e : entries) {
        WorldStartRecord& r = world->starts[static_cast<std::size_t>(world->startCount++)];
        r.kind = e.kind;
        r.name = e.name;
    }
    // "Helipad Ost" listed begins with "helipad" (case ignored), so that is not listed again.
    EXPECT_EQ(WorldStartNames(*world),
              (std::vector<std::string>{"Graspiste", "Asphaltpiste", "Helipad Ost"}));
    EXPECT_EQ(WorldStartName(*world, 1), "Asphaltpiste");
    EXPECT_EQ(WorldStartName(*world, 7), "");
    int kind = 0;
    WorldStartByName(*world, "helipad", kind);
    EXPECT_EQ(kind, 5);
    WorldStartByName(*world, "nowhere", kind);
    EXPECT_EQ(kind, 5);
}

TEST(StartLists, PanoramaNamesAndTheRunwayIntoTheWind) {
    CDXPano pano;
    auto place = [&](int kind, int heading10) {
        StartPosition s;
        s.kind = kind;
        s.heading10 = heading10;
        pano.file.starts.push_back(s);
    };
    place(1, 9);
    place(3, 0);
    // One runway: no "Piste mit Gegenwind"; a setting asking for it shows the place in front of the pilot
    // and stays.
    std::vector<std::string> names = PanoStartNames(pano);
    ASSERT_EQ(names.size(), 2u);
    int kind = 100, ext = 27;
    EXPECT_EQ(PanoStartName(pano, names, kind, ext), names[1]);
    EXPECT_EQ(kind, 100);
    // Two runways: it comes first; another runway heading finds the nearest end and the setting takes it.
    place(1, 27);
    names = PanoStartNames(pano);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(PanoStartName(pano, names, kind, ext), names[0]);
    kind = 1, ext = 25;
    EXPECT_EQ(PanoStartName(pano, names, kind, ext), names[3]);
    EXPECT_EQ(ext, 27);
    kind = ext = 0;
    PanoStartByName(pano, names[1], kind, ext);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(ext, 9);
    PanoStartByName(pano, names[0], kind, ext);
    EXPECT_EQ(kind, 100);
}

} // namespace
