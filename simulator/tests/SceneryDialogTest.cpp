// The scenery selection: the dialog's tree and OK button, and the command's fall-backs when a build fails.
#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "flight/ParamTable.h"
#include "platform/base/tests/TempDir.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/SceneryDialog.h"

namespace {
QApplication& App() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct Flow {
    std::string path;
    bool world = false, accept = true;
    std::vector<int> results; // what each build returns
    std::vector<std::string> built;
    ScenerySelectionServices Services() {
        ScenerySelectionServices s;
        s.runDialog = [this](std::string& p, bool& w) {
            p = path;
            w = world;
            return accept;
        };
        s.buildScenery = [this] {
            built.push_back(PanoramaMode ? Pano : "3D");
            int r = built.size() <= results.size() ? results[built.size() - 1] : 0;
            return r;
        };
        return s;
    }
};
} // namespace

TEST(ScenerySelection, DialogSelectsTheCurrentSceneryAndEnablesOk) {
    App();
    testing_support::TempDir dir;
    dir.Write("Umwelt/Wlp/Feld/Feld.wlp", "x");
    dir.Write("Umwelt/Wlp/Mehr/A.wlp", "x");
    dir.Write("Umwelt/Wlp/Mehr/B.wlp", "x");
    CSzenerieSelDlg d(ScanSceneries("Umwelt\\Wlp", "Szenerien", "3D"), true, "Umwelt\\Wlp\\Feld\\Feld.wlp",
                      {});
    ASSERT_NE(d.tree->currentItem(), nullptr);
    EXPECT_EQ(d.tree->currentItem()->text(0), "Feld");
    EXPECT_TRUE(d.ok->isEnabled());
    d.tree->setCurrentItem(d.items[0]); // the root
    EXPECT_FALSE(d.ok->isEnabled());
    EXPECT_TRUE(d.SelectedPath().empty());
    d.tree->setCurrentItem(d.items[1]); // the 3D world
    EXPECT_TRUE(d.ok->isEnabled());
    EXPECT_TRUE(d.World3D());
}

TEST(ScenerySelection, FailedBuildsFallBackToThePreviousSceneryThenTheWorld) {
    PanoramaMode = 1;
    Pano = "Umwelt\\Wlp\\Alt\\Alt.wlp";
    Switches.HINTERHERFLUG = 1;
    // The new panorama fails, the previous one loads again.
    Flow f;
    f.path = "Umwelt\\Wlp\\Neu\\Neu.wlp";
    f.results = {kSceneryPanoramaFailed, kSceneryOk};
    SelectScenery(f.Services());
    EXPECT_EQ(f.built, (std::vector<std::string>{"Umwelt\\Wlp\\Neu\\Neu.wlp", "Umwelt\\Wlp\\Alt\\Alt.wlp"}));
    EXPECT_EQ(PanoramaMode, 1);
    EXPECT_EQ(Pano, "Umwelt\\Wlp\\Alt\\Alt.wlp");
    EXPECT_EQ(Switches.HINTERHERFLUG, 0) << "a panorama switches the chase camera off";
    // Both fail: the 3D world.
    Flow g;
    g.path = "Umwelt\\Wlp\\Neu\\Neu.wlp";
    g.results = {kSceneryPanoramaFailed, kSceneryPanoramaFailed, kSceneryOk};
    SelectScenery(g.Services());
    EXPECT_EQ(g.built.size(), 3u);
    EXPECT_EQ(g.built.back(), "3D");
    EXPECT_EQ(PanoramaMode, 0);
    EXPECT_TRUE(Pano.empty());
    // Choosing the 3D world leaves the chase camera as it is; cancelling changes nothing.
    Switches.HINTERHERFLUG = 1;
    Flow w;
    w.world = true;
    SelectScenery(w.Services());
    EXPECT_EQ(Switches.HINTERHERFLUG, 1);
    EXPECT_EQ(w.built.size(), 1u);
    Flow c;
    c.accept = false;
    c.path = "x";
    SelectScenery(c.Services());
    EXPECT_TRUE(c.built.empty());
    EXPECT_EQ(PanoramaMode, 0);
}
