#include <gtest/gtest.h>

#include "platform/base/tests/TempDir.h"
#include "scenery/SceneryTree.h"

namespace {
int Find(const SceneryTree& t, const std::string& text) {
    for (std::size_t i = 0; i < t.items.size(); ++i)
        if (t.items[i].text == text) return static_cast<int>(i);
    return -1;
}
} // namespace

TEST(SceneryTree, OneSceneryFolderIsOneEntryOtherFoldersListTheirFiles) {
    testing_support::TempDir dir;
    // One scenery: its .wlp, its photo and an ".AX" folder.
    dir.Write("Umwelt/Wlp/Feld/Feld.wlp", "x");
    dir.Write("Umwelt/Wlp/Feld/feld.jpg", "x");
    dir.Write("Umwelt/Wlp/Feld/.AX/a", "x");
    // The same with a second subfolder: a plain folder whose .wlp is an entry of its own.
    dir.Write("Umwelt/Wlp/Berg/Berg.WLP", "x");
    dir.Write("Umwelt/Wlp/Berg/Alt/readme.txt", "x");
    // Two .wlp files in one folder: a plain folder listing both.
    dir.Write("Umwelt/Wlp/Paar/Eins.wlp", "x");
    dir.Write("Umwelt/Wlp/Paar/Zwei.wlp", "x");
    const SceneryTree t = ScanSceneries("Umwelt\\Wlp", "Szenerien", "3D");
    ASSERT_EQ(t.paths.size(), 4u);
    EXPECT_EQ(t.items[0].data, kSceneryFolderData);
    EXPECT_EQ(t.items[1].data, kWorld3DData);

    const int feld = Find(t, "Feld");
    ASSERT_GE(feld, 0);
    EXPECT_EQ(t.items[feld].parent, 0);
    ASSERT_GE(t.items[feld].data, 0);
    EXPECT_EQ(t.paths[t.items[feld].data], "Umwelt\\Wlp\\Feld\\Feld.wlp");
    EXPECT_EQ(Find(t, "feld"), -1) << "the scenery's file is not listed again";

    const int berg = Find(t, "Berg");
    ASSERT_GE(berg, 0);
    EXPECT_EQ(t.items[berg].data, kSceneryFolderData);
    const int bergFile = Find(t, "berg");
    ASSERT_GE(bergFile, 0);
    EXPECT_EQ(t.items[bergFile].parent, berg);
    EXPECT_EQ(t.paths[t.items[bergFile].data], "Umwelt\\Wlp\\Berg\\Berg.WLP");
    EXPECT_GE(Find(t, "Alt"), 0);

    const int paar = Find(t, "Paar");
    ASSERT_GE(paar, 0);
    EXPECT_EQ(t.items[paar].data, kSceneryFolderData);
    EXPECT_EQ(t.items[Find(t, "eins")].parent, paar);
    EXPECT_EQ(t.items[Find(t, "zwei")].parent, paar);
}

TEST(SceneryTree, ChoiceFollowsTheSelection) {
    testing_support::TempDir dir;
    dir.Write("Umwelt/Wlp/Feld/Feld.wlp", "x");
    dir.Write("Umwelt/Wlp/Mehr/A.wlp", "x");
    dir.Write("Umwelt/Wlp/Mehr/B.wlp", "x");
    const SceneryTree t = ScanSceneries("Umwelt\\Wlp", "Szenerien", "3D");
    const int feld = Find(t, "Feld"), mehr = Find(t, "Mehr");
    SceneryChoice c(t);
    // In a panorama its entry is selected (the path compared without case).
    EXPECT_EQ(c.Init(true, "UMWELT\\WLP\\FELD\\FELD.WLP"), feld);
    EXPECT_EQ(c.Path(), "UMWELT\\WLP\\FELD\\FELD.WLP");
    EXPECT_TRUE(c.OkEnabled());
    // In the 3D world the 3D-world entry, OK enabled.
    EXPECT_EQ(c.Init(false, ""), 1);
    EXPECT_TRUE(c.World());
    EXPECT_TRUE(c.OkEnabled());
    EXPECT_TRUE(c.DoubleClickAccepts());
    // The root and a plain folder: OK disabled, a double click does nothing.
    for (int item : {0, mehr}) {
        c.Select(item, true);
        EXPECT_FALSE(c.OkEnabled());
        EXPECT_FALSE(c.DoubleClickAccepts());
    }
    c.Select(Find(t, "a"), true);
    EXPECT_EQ(c.Path(), "Umwelt\\Wlp\\Mehr\\A.wlp");
    EXPECT_FALSE(c.World());
    EXPECT_TRUE(c.DoubleClickAccepts());
    // A change the program made (not the user) selects nothing.
    c.Select(feld, false);
    EXPECT_FALSE(c.OkEnabled());
}

TEST(SceneryTree, ListsNoMoreSceneriesThanItHasRoomFor) {
    testing_support::TempDir dir;
    for (int i = 0; i < kMaxSceneries + 3; ++i)
        dir.Write("Umwelt/Wlp/Viele/s" + std::to_string(i) + ".wlp", "x");
    const SceneryTree t = ScanSceneries("Umwelt\\Wlp", "Szenerien", "3D");
    EXPECT_EQ(t.paths.size(), static_cast<std::size_t>(kMaxSceneries));
    EXPECT_EQ(t.sceneryItem.size(), t.paths.size());
    for (std::size_t i = 0; i < t.paths.size(); ++i)
        EXPECT_EQ(t.items[t.sceneryItem[i]].data, static_cast<int>(i));
}
