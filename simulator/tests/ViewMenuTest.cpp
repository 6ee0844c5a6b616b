// The render view's right click: which menu the pick distances choose.
#include <gtest/gtest.h>

#include "simulator/Commands.h"
#include "simulator/ViewMenu.h"

namespace {

// Each row gives three pick distances and the mode: the nearest hit wins, a model tied with the
// ground gives the scenery, a windsock tied with its scenery gives the windsock, and playback
// overrides every distance.
TEST(ViewMenu, NearestPickedThingChoosesTheMenu) {
    // The start values stand for a miss, so a row using one says nothing of that kind was hit.
    constexpr float M = kPickModelStart, S = kPickSceneryStart, W = kPickWindsockStart;
    struct Case {
        const char* what;
        float model, scenery, windsock;
        bool playback;
        ViewMenuChoice choice;
    } cases[] = {
        {"empty sky: nothing hit", M, S, W, false, ViewMenuChoice::Scenery},
        {"ground only", M, 40, W, false, ViewMenuChoice::Scenery},
        {"model before the ground", 12, 40, W, false, ViewMenuChoice::Model},
        {"model alone against the sky", 12, S, W, false, ViewMenuChoice::Model},
        {"ground before the model", 40, 12, W, false, ViewMenuChoice::Scenery},
        {"model and ground at one distance: the scenery", 20, 20, W, false, ViewMenuChoice::Scenery},
        {"windsock before the ground", M, 60, 30, false, ViewMenuChoice::Windsock},
        {"windsock alone against the sky", M, S, 30, false, ViewMenuChoice::Windsock},
        {"windsock hit with the scenery it hangs in", M, 30, 30, false, ViewMenuChoice::Windsock},
        {"model before the windsock", 10, 60, 30, false, ViewMenuChoice::Model},
        {"playback: whatever lies there", 10, 60, 30, true, ViewMenuChoice::Playback},
    };
    // The row's text is streamed onto a failing expectation, so a failure names its case.
    for (const Case& c : cases)
        EXPECT_EQ(c.choice, ChooseViewMenu(c.model, c.scenery, c.windsock, c.playback)) << c.what;
}

// The second argument changes only the Model menu: 0 gives 171, 1 gives 172, while Scenery gives
// 170 even with 1.
TEST(ViewMenu, MenuResourceOfEachChoice) {
    EXPECT_EQ(173, ViewMenuId(ViewMenuChoice::Playback, 0));
    EXPECT_EQ(170, ViewMenuId(ViewMenuChoice::Scenery, 1));
    EXPECT_EQ(0, ViewMenuId(ViewMenuChoice::Windsock, 0));
    EXPECT_EQ(171, ViewMenuId(ViewMenuChoice::Model, 0)) << "helicopter";
    EXPECT_EQ(172, ViewMenuId(ViewMenuChoice::Model, 1)) << "aeroplane";
    // Each menu exists with the items the view forwards.
    for (int id : {170, 171, 172, 173}) {
        const platform::MenuResource m = ContextMenuResource(id);
        ASSERT_FALSE(m.items.empty()) << id;
        // The first item must itself hold items, so each menu opens onto a non-empty submenu.
        EXPECT_FALSE(m.items[0].items.empty()) << id;
    }
}

} // namespace
