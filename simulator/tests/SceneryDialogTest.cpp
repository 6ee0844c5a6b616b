// The scenery selection: the dialog's tree and OK button, and the command's fall-backs when a build fails.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

#include <gtest/gtest.h>

#include "flight/ParamTable.h"
#include "platform/base/tests/TempDir.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"
#include "simulator/AppState.h"
#include "simulator/SceneryDialog.h"
#include "simulator/Settings.h"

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
    std::vector<std::string> built;                      // what each build was asked to build
    std::vector<std::optional<ScenerySetting>> previous; // and what it falls back to
    ScenerySelectionServices Services() {
        ScenerySelectionServices s;
        s.runDialog = [this](std::string& p, bool& w) {
            p = path;
            w = world;
            return accept;
        };
        s.buildScenery = [this](const ScenerySetting* before) {
            built.push_back(PanoramaMode ? Pano : "3D");
            previous.push_back(before ? std::optional<ScenerySetting>(*before) : std::nullopt);
            return kSceneryOk;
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

// A scenery whose path the settings cannot keep (outside their character set, or beyond their 509 bytes)
// is not offered, and the dialog names it: chosen, the next start would name a scenery that is not there.
TEST(ScenerySelection, TheDialogNamesTheSceneriesTheSettingsCannotKeep) {
    App();
    testing_support::TempDir dir;
    dir.Write("Umwelt/Wlp/Feld/Feld.wlp", "x");
    dir.Write("Umwelt/Wlp/\xC5\x81o\xC5\x9B/\xC5\x81o\xC5\x9B.wlp", "x"); // Łoś
    const std::string longFolder(250, 'f');
    dir.Write("Umwelt/Wlp/" + longFolder + "/" + std::string(246, 'g') + ".wlp", "x"); // 512 bytes
    const SceneryTree tree = ScanSceneries("Umwelt\\Wlp", "Szenerien", "3D", [](const std::string& path) {
        return SettingsCanKeep(path, kPanoChars);
    });
    EXPECT_EQ(tree.paths, (std::vector<std::string>{"Umwelt\\Wlp\\Feld\\Feld.wlp"}));
    ASSERT_EQ(tree.leftOut.size(), 2u);
    CSzenerieSelDlg d(tree, false, "", {});
    const auto* note = d.findChild<QLabel*>("leftOut");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QString::fromUtf8("\xC5\x81o\xC5\x9B.wlp")));
    EXPECT_TRUE(note->text().contains(QString::fromStdString(std::string(246, 'g') + ".wlp")));
    CSzenerieSelDlg all(ScanSceneries("Umwelt\\Wlp", "Szenerien", "3D"), false, "", {});
    EXPECT_EQ(all.findChild<QLabel*>("leftOut"), nullptr);
}

// The chosen scenery is built once, with the scenery before the choice to fall back to (the build holds
// the fall-backs).
TEST(ScenerySelection, TheChoiceIsBuiltWithThePreviousSceneryToFallBackTo) {
    PanoramaMode = 1;
    Pano = "Umwelt\\Wlp\\Alt\\Alt.wlp";
    Panoaufloesung = 3;
    Switches.HINTERHERFLUG = 1;
    const ScenerySetting old{1, "Umwelt\\Wlp\\Alt\\Alt.wlp", 3};
    Flow f;
    f.path = "Umwelt\\Wlp\\Neu\\Neu.wlp";
    SelectScenery(f.Services());
    EXPECT_EQ(f.built, (std::vector<std::string>{"Umwelt\\Wlp\\Neu\\Neu.wlp"}));
    ASSERT_EQ(f.previous.size(), 1u);
    EXPECT_EQ(f.previous[0], old);
    EXPECT_EQ(Switches.HINTERHERFLUG, 0) << "a panorama switches the chase camera off";
    // The 3D world chosen from a panorama: that panorama is the previous scenery.
    PanoramaMode = 1;
    Pano = old.pano;
    Switches.HINTERHERFLUG = 1;
    Flow w;
    w.world = true;
    SelectScenery(w.Services());
    EXPECT_EQ(w.built, (std::vector<std::string>{"3D"}));
    EXPECT_EQ(w.previous[0], old);
    EXPECT_EQ(Switches.HINTERHERFLUG, 1) << "the 3D world leaves the chase camera as it is";
    EXPECT_TRUE(Pano.empty());
    // Cancelling changes nothing.
    Flow c;
    c.accept = false;
    c.path = "x";
    SelectScenery(c.Services());
    EXPECT_TRUE(c.built.empty());
    EXPECT_EQ(PanoramaMode, 0);
}
