// The command set on Qt's offscreen platform: enabling and captions by selection, page and undo
// state; commands that stay off without their page; the key filter; the edit commands' effects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "CommandFixture.h"
#include "editor/AppViews.h"
#include "editor/CommandIds.h"
#include "editor/CommandResources.h"
#include "editor/EditorCommands.h"
#include "editor/KeyFilter.h"
#include "editor/View3D.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/FaceOps.h"
#include "modeldata/ViewRecord.h"
#include "modeldata/Views.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/ui/Resources.h"

namespace {

// An empty subclass, so these tests are listed under the CommandSet name while using every helper
// of the fixture.
class CommandSet : public CommandFixture {};

// A quad on the right side (x > 0) with a neighbour sharing an edge.
struct TwoFaces {
    int a, b;
};
TwoFaces MakeTwoFaces(CommandFixture& f) {
    // The quad's corners p0 to p3 lie in z = 0 with x between 0.1 and 0.2; p4 lifts the triangle
    // 0.05 out of that plane, and the triangle shares the edge p3–p2 with the quad.
    const int p0 = f.AddPoint(0.1f, 0, 0), p1 = f.AddPoint(0.2f, 0, 0), p2 = f.AddPoint(0.2f, 0.1f, 0),
              p3 = f.AddPoint(0.1f, 0.1f, 0), p4 = f.AddPoint(0.2f, 0.2f, 0.05f);
    // The quad is added first, so on an empty model a is group 0 and b group 1.
    return {f.AddFace({p0, p1, p2, p3}), f.AddFace({p3, p2, p4})};
}

// Each row: the state made by `setup`, then the command's expected enabling and caption.
struct EnablingRow {
    const char* what;
    // Runs after a fresh SetUp, so each row builds its state on an empty model with default fakes.
    std::function<void(CommandSet&)> setup;
    int id;
    bool enabled;
    const char* caption; // nullptr: not checked
};
std::vector<EnablingRow> EnablingRows() {
    return {
        {"empty model: nothing to delete", [](CommandSet&) {}, ID_DELETE, false, "Objekt &löschen\tEntf"},
        {"isoline before the point",
         [](CommandSet& f) {
             f.AddPoint(0, 0, 0);
             SetSelectedPoint(0);
             // The selected isoline outranks the selected point, so the caption names the isoline.
             f.views.isoline = true;
         },
         ID_DELETE, true, "Isolinie &löschen\tEntf"},
        {"face page shown: the face, not the point",
         [](CommandSet& f) {
             const TwoFaces t = MakeTwoFaces(f);
             // Point 0 is selected too, but a face row on the shown face page wins the caption.
             SetSelectedPoint(0);
             f.pages.page = ModelPage::Face;
             f.pages.rows[ModelPage::Face] = t.a;
         },
         ID_DELETE, true, "Fläche &löschen\tEntf"},
        {"a selected point",
         [](CommandSet& f) {
             f.AddPoint(0, 0, 0);
             SetSelectedPoint(0);
         },
         ID_DELETE, true, "Punkt &löschen\tEntf"},
        {"face row on a hidden page is no selection",
         [](CommandSet& f) {
             const TwoFaces t = MakeTwoFaces(f);
             // The face row exists but the point page is active: only the shown page's row counts
             // as a selection, so delete stays off.
             f.pages.page = ModelPage::Point;
             f.pages.rows[ModelPage::Face] = t.a;
         },
         ID_DELETE, false, "Objekt &löschen\tEntf"},
        {"one-sided face mirrors",
         [](CommandSet& f) {
             const TwoFaces t = MakeTwoFaces(f);
             f.pages.page = ModelPage::Face;
             // The quad has no mirror image yet, so mirror duplication is offered and named for
             // the face.
             f.pages.rows[ModelPage::Face] = t.a;
         },
         ID_MIRROR_DUPLICATE, true, "Fläche spiegelbildlich duplizieren\tF5"},
        {"nothing to mirror", [](CommandSet& f) { MakeTwoFaces(f); }, ID_MIRROR_DUPLICATE, false,
         "Objekt spiegelbildlich duplizieren\tF5"},
        {"import needs an empty model", [](CommandSet& f) { f.AddPoint(0, 0, 0); }, ID_IMPORT_MOD, false,
         nullptr},
        {"import on an empty model", [](CommandSet&) {}, ID_IMPORT_MOD, true, nullptr},
        {"save needs a project path", [](CommandSet& f) { f.AddPoint(0, 0, 0); }, ID_PROJECT_SAVE, false,
         nullptr},
        {"save as with points", [](CommandSet& f) { f.AddPoint(0, 0, 0); }, ID_PROJECT_SAVE_AS, true,
         nullptr},
        {"duplicate point needs a selected point", [](CommandSet& f) { f.AddPoint(0, 0, 0); },
         ID_DUPLICATE_POINT, false, nullptr},
        {"duplicate point without the point page",
         [](CommandSet& f) {
             f.AddPoint(0, 0, 0);
             SetSelectedPoint(0);
             // With exist false both Has and Can answer false, so the command stays off despite
             // the selected point.
             f.pages.exist = false;
         },
         ID_DUPLICATE_POINT, false, nullptr},
        {"duplicate point",
         [](CommandSet& f) {
             f.AddPoint(0, 0, 0);
             SetSelectedPoint(0);
         },
         ID_DUPLICATE_POINT, true, nullptr},
        {"new face needs three points", [](CommandSet& f) { f.AddPoint(0, 0, 0); }, ID_NEW_FACE, false,
         nullptr},
        {"new face without the face page",
         [](CommandSet& f) {
             MakeTwoFaces(f);
             // Enough points exist for a face, yet with no face page the command stays off.
             f.pages.exist = false;
         },
         ID_NEW_FACE, false, nullptr},
        {"edges of a thin face",
         [](CommandSet& f) {
             const TwoFaces t = MakeTwoFaces(f);
             // The face row is set while no page is shown; rounding edges still finds the face.
             f.pages.rows[ModelPage::Face] = t.a;
         },
         ID_EDGES_ROUNDED, true, nullptr},
        {"back face only on the shown face page",
         [](CommandSet& f) {
             const TwoFaces t = MakeTwoFaces(f);
             // Same state as the row before, but back face needs the face page to be the shown
             // one.
             f.pages.rows[ModelPage::Face] = t.a;
         },
         ID_BACK_FACE, false, nullptr},
        {"nudge without a target", [](CommandSet& f) { f.AddPoint(0, 0, 0); }, ID_NUDGE_LEFT, false, nullptr},
        {"nudge the rotor page's rotor",
         [](CommandSet& f) {
             f.AddPoint(0, 0, 0);
             // A rotor in use whose centre is point 0, shown on the rotor page, gives the nudge a
             // target; the lone unselected point of the row before does not.
             model.rotors[0].inUse = 1;
             model.rotors[0].centre = 0;
             f.pages.page = ModelPage::Rotor;
             f.pages.rows[ModelPage::Rotor] = 0;
         },
         ID_NUDGE_LEFT, true, nullptr},
        {"clean-up of colours needs a third", [](CommandSet&) {}, ID_DELETE_UNUSED_COLOURS, false, nullptr},
        {"optimise needs groups", [](CommandSet& f) { f.AddPoint(0, 0, 0); }, ID_OPTIMIZE, false, nullptr},
        {"complete mirror with groups", [](CommandSet& f) { MakeTwoFaces(f); }, ID_COMPLETE_MIRROR, true,
         nullptr},
        {"texture without a clicked texture", [](CommandSet&) {}, ID_EDIT_TEXTURE, false,
         "Textur zum Bearbeiten öffnen\tStrg+E"},
        {"texture of a clicked face", [](CommandSet&) { ClickedTexturePath() = "TEX\\TEX3.BMP"; },
         ID_EDIT_TEXTURE, true, "Textur TEX3.BMP zum Bearbeiten öffnen\tStrg+E"},
        {"photogrammetry is the views' own", [](CommandSet&) {}, ID_BITMAP_OPEN, false, nullptr},
    };
}

} // namespace

// With an empty history the caption is the plain text; after an entry is pushed the caption names
// it, and undoing it moves it to redo.
TEST_F(CommandSet, UndoCaptionFollowsTheHistory) {
    platform::CommandState undo = State(ID_UNDO);
    EXPECT_FALSE(undo.enabled);
    EXPECT_EQ(*undo.text, "Rückgängig\tStrg+Z");
    AddPoint(0.1f, 0, 0);
    // The point was added directly, not by a command, so undoing returns the model to the cleared
    // state SetUp left: zero points.
    app->undo.PushId(61452);
    undo = State(ID_UNDO);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(*undo.text, "Rückgängig: Modell vervollständigen\tStrg+Z");
    EXPECT_FALSE(State(ID_REDO).enabled);
    ASSERT_TRUE(Run(ID_UNDO)); // the reload replaces the scene's record: nothing of it may leak
    EXPECT_EQ(model.pointCount, 0);
    EXPECT_EQ(*State(ID_REDO).text, "Wiederherstellen: Modell vervollständigen\tStrg+Y");
}

TEST_F(CommandSet, EnablingTable) {
    const TwoFaces* none = nullptr;
    (void)none;
    // Each row below is run against its own freshly built editor.
    const std::vector<EnablingRow> rows = EnablingRows();
    for (const EnablingRow& r : rows) {
        // TearDown then SetUp rebuilds the application and clears the model between rows; the
        // fixture still calls TearDown once more after the test.
        TearDown();
        SetUp();
        r.setup(*this);
        const platform::CommandState s = State(r.id);
        EXPECT_EQ(s.enabled, r.enabled) << r.what;
        // Rows with a null caption check only the enabling; the others require a caption to be
        // present and equal.
        if (r.caption) {
            ASSERT_TRUE(s.text.has_value()) << r.what;
            EXPECT_EQ(*s.text, r.caption) << r.what;
        }
    }
}

// Photogrammetry.h names some of CommandIds.h's ids again.
void RegisterPhotoCommands(CEditorApp& app);

// Walks submenus at any depth; only command items add their id, but children of every item are
// still visited.
void CollectIds(const std::vector<platform::MenuItem>& items, std::set<int>& ids) {
    for (const platform::MenuItem& item : items) {
        if (item.kind == platform::MenuItem::Kind::Command) ids.insert(item.id);
        CollectIds(item.items, ids);
    }
}

TEST_F(CommandSet, EveryMenuAndKeyCommandHasItsHandler) {
    // The photogrammetry commands are registered by this separate call; without it their menu ids
    // would count as lacking handlers.
    RegisterPhotoCommands(*app);
    std::set<int> ids;
    // Ids from the four menu resources and from every accelerator entry are merged into one set,
    // so an id listed in both is checked once.
    for (int menu : {128, 136, 137, 138})
        CollectIds(platform::AppResources().Menu(menu).items, ids);
    for (const AcceleratorEntry& e : AcceleratorTable128())
        ids.insert(e.id);
    // The clipboard keys, Shift+F6's own entry and Alt+R: nothing in the editor handles them.
    const std::set<int> unhandled = {57634, 57635, 57637, 57681, 32847};
    // The shell binds these itself.
    const std::set<int> shell = {ID_FILE_NEW,        ID_APP_EXIT,     ID_PROJECT_SAVE,
                                 ID_PROJECT_SAVE_AS, ID_PROJECT_OPEN, ID_PROJECT_CLOSE};
    // Makes sure the collection actually found menu and key entries, so the loop below cannot pass
    // on an empty set.
    ASSERT_TRUE(ids.count(ID_VIEW_SIDE) && ids.count(ID_DEFINE_VIEW_LAST) && ids.count(ID_HOLD_GUIDE_PLANE));
    for (int id : ids) {
        if (shell.count(id)) continue;
        // An id must have a handler exactly when it is not listed as unhandled; the shell's own
        // ids are skipped either way.
        EXPECT_EQ(app->commands.HasHandler(id), !unhandled.count(id)) << id;
    }
}

TEST_F(CommandSet, DisabledCommandsDoNothing) {
    // One point and nothing selected: every listed command lacks what it needs, so each Run must
    // return false.
    AddPoint(0.1f, 0, 0);
    // A copy of the whole record, compared byte for byte below.
    const ModelRecord before = model;
    for (int id : std::initializer_list<int>{ID_NUDGE_RIGHT, ID_DELETE, ID_DUPLICATE_POINT, ID_SET_ORIGIN,
                                             ID_EDGES_ROUNDED, ID_MIRROR_DUPLICATE, 57634, 57637, 32847}) {
        EXPECT_FALSE(Run(id)) << id;
    }
    // Nothing in the model changed, no page action was forwarded and no undo entry was made by any
    // of the refused commands.
    EXPECT_EQ(std::memcmp(&before, &model, sizeof model), 0);
    EXPECT_TRUE(pages.actions.empty());
    EXPECT_FALSE(app->undo.CanUndo());
}

TEST_F(CommandSet, KeyFilterTable) {
    // Per case: the key, Shift, whether a face or a cylinder is being defined, then the expected
    // command (0 for none), whether focus moves to the 3D view, whether the key is consumed, and
    // which definition Return ends; with both a face and a cylinder running, Return ends only the
    // face.
    struct Case {
        int key;
        bool shift, face, cylinder;
        int command;
        bool focus, consumed, endFace, endCylinder;
    } cases[] = {
        {Qt::Key_Backtab, true, false, false, ID_SHIFT_CORNERS, false, true, false, false},
        {Qt::Key_Tab, false, false, false, 0, false, false, false, false},
        {Qt::Key_Return, false, true, true, 0, false, true, true, false},
        {Qt::Key_Return, false, false, true, 0, false, true, false, true},
        {Qt::Key_Return, false, false, false, 0, false, false, false, false},
        {Qt::Key_Escape, false, false, false, ID_ESCAPE, false, false, false, false},
        {Qt::Key_F1, false, false, false, ID_HELP, false, true, false, false},
        {Qt::Key_F2, false, false, false, ID_INSERT_POINT, false, true, false, false},
        {Qt::Key_F3, false, false, false, ID_DUPLICATE_POINT, true, true, false, false},
        {Qt::Key_F3, true, false, false, ID_MIRROR_DUPLICATE_POINT, true, true, false, false},
        {Qt::Key_F4, false, false, false, ID_NEW_FACE, true, true, false, false},
        {Qt::Key_F4, true, false, false, ID_BACK_FACE, false, true, false, false},
        {Qt::Key_F5, false, false, false, 0, false, false, false, false}, // the accelerator's
        {Qt::Key_F6, false, false, false, ID_VIEW_GUIDE_PLANE, false, true, false, false},
        {Qt::Key_F6, true, false, false, ID_VIEW_GUIDE_PLANE, false, true, false, false},
        {Qt::Key_F7, false, false, false, ID_VIEW_POINTS, false, true, false, false},
        {Qt::Key_F8, true, false, false, ID_VIEW_FACE_EDGES, false, true, false, false},
        {Qt::Key_F9, false, false, false, ID_NEW_CYLINDER, true, true, false, false},
        {Qt::Key_F11, false, false, false, ID_EDGES_SHARP, false, true, false, false},
        {Qt::Key_F12, false, false, false, ID_EDGES_ROUNDED, false, true, false, false},
        {Qt::Key_X, false, false, false, 0, false, false, false, false},
    };
    // FilterKey only decides; nothing runs until RunKeyAction performs the result.
    for (const Case& c : cases) {
        const KeyFilterAction a = FilterKey(c.key, c.shift, c.face, c.cylinder);
        EXPECT_EQ(a.command, c.command) << std::hex << c.key << " shift " << c.shift;
        EXPECT_EQ(a.focus3D, c.focus) << std::hex << c.key;
        EXPECT_EQ(a.consumed, c.consumed) << std::hex << c.key;
        EXPECT_EQ(a.endFace, c.endFace) << std::hex << c.key;
        EXPECT_EQ(a.endCylinder, c.endCylinder) << std::hex << c.key;
    }
    // Shift+F6 toggles the guide plane like F6; F while the plane is hidden changes nothing.
    const int flags = app->ViewFlags();
    // Performing the filtered Shift+F6 flips exactly the guide-plane bit.
    RunKeyAction(*app, FilterKey(Qt::Key_F6, true, false, false));
    EXPECT_EQ(app->ViewFlags(), flags ^ VF_GUIDE_PLANE);
    app->ViewFlags() &= ~VF_GUIDE_PLANE;
    const int hidden = app->ViewFlags();
    // Its result is not checked: with the plane hidden the hold may be refused, and the flags must
    // stay as they were.
    Run(ID_HOLD_GUIDE_PLANE);
    EXPECT_EQ(app->ViewFlags(), hidden);
    // Enter ends the running face definition.
    pages.defining = ModelPage::Face;
    // The filtered Return asks to end the face; RunKeyAction ends the defining page, which the
    // fake records in ended.
    EXPECT_TRUE(RunKeyAction(*app, FilterKey(Qt::Key_Return, false, true, false)));
    EXPECT_EQ(pages.ended, std::vector<ModelPage>{ModelPage::Face});
}

// Ten nudges to the right take x from 0.05 to 0.04, one step of 0.001 each, which lowers x; all
// ten form a single undo entry named after the point.
TEST_F(CommandSet, NudgesMakeOneStepPerPoint) {
    AddPoint(0.05f, 0.02f, 0.01f);
    const int other = AddPoint(0.2f, 0.1f, 0.3f);
    SetSelectedPoint(0);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Run(ID_NUDGE_RIGHT));
    EXPECT_NEAR(model.points[0].x, 0.04f, 1e-6f);
    // Repeated nudges of the same point are merged: the history holds one entry, not ten.
    EXPECT_EQ(app->undo.current, 1);
    EXPECT_EQ(app->undo.descriptions[0], "Punkt .0 verschieben");
    // With the rotor page shown, Y moves the rotor's centre, not the selected point.
    model.rotors[1].inUse = 1;
    model.rotors[1].centre = other;
    pages.page = ModelPage::Rotor;
    pages.rows[ModelPage::Rotor] = 1;
    ASSERT_TRUE(Run(ID_NUDGE_DOWN));
    // One step down takes the rotor centre's y from 0.1 to 0.099, while the selected point 0 keeps
    // y 0.02.
    EXPECT_NEAR(model.points[other].y, 0.099f, 1e-6f);
    EXPECT_NEAR(model.points[0].y, 0.02f, 1e-6f);
}

// The selected point (0.1, 0, 0) becomes the origin: each point shifts by −0.1 in x, so point 1
// goes from 0.3 to 0.2 with y still 0.2, and the views get the old origin 0.1 once.
TEST_F(CommandSet, NewOriginMovesPointsAndViews) {
    AddPoint(0.1f, 0, 0);
    AddPoint(0.3f, 0.2f, -0.1f);
    SetSelectedPoint(0);
    ASSERT_TRUE(Run(ID_SET_ORIGIN));
    EXPECT_FLOAT_EQ(model.points[0].x, 0.0f);
    EXPECT_NEAR(model.points[1].x, 0.2f, 1e-6f);
    EXPECT_NEAR(model.points[1].y, 0.2f, 1e-6f);
    ASSERT_EQ(views.origins.size(), 1u);
    EXPECT_FLOAT_EQ(views.origins[0].x, 0.1f);
    EXPECT_EQ(app->undo.descriptions[0], "Koordinatenursprung verschieben");
}

TEST_F(CommandSet, EdgeRoundingNamesTheRow) {
    // Only row b is selected and no page is shown; rounding is set between b and its neighbour a.
    const TwoFaces t = MakeTwoFaces(*this);
    pages.rows[ModelPage::Face] = t.b;
    ASSERT_TRUE(Run(ID_EDGES_ROUNDED));
    EXPECT_EQ(GetEdgeRounding(model, t.a, t.b), 1);
    // The description uses the face's row number from FaceRowOfGroup, not the group index.
    EXPECT_EQ(app->undo.descriptions[0],
              "Fläche F" + std::to_string(FaceRowOfGroup(model, t.b)) + " zu allen Nachbarflächen abrunden");
    // Sharp edges then set the same pair back to 0.
    ASSERT_TRUE(Run(ID_EDGES_SHARP));
    EXPECT_EQ(GetEdgeRounding(model, t.a, t.b), 0);
}

// Delete serves the first source that has something: the selected isopoint before the face row;
// the second delete, with the isopoint gone, forwards DeleteFace to the pages.
TEST_F(CommandSet, DeleteGoesToTheFirstSource) {
    const TwoFaces t = MakeTwoFaces(*this);
    SetSelectedPoint(0);
    pages.page = ModelPage::Face;
    pages.rows[ModelPage::Face] = t.a;
    views.isopoint = true;
    ASSERT_TRUE(Run(ID_DELETE));
    EXPECT_FALSE(views.isopoint);
    EXPECT_TRUE(pages.actions.empty());
    EXPECT_EQ(app->undo.descriptions[0], "Isopunkt löschen");
    ASSERT_TRUE(Run(ID_DELETE));
    EXPECT_EQ(pages.actions, std::vector<PageAction>{PageAction::DeleteFace});
}

// The mirrored face is appended at the old group count, and the face page row moves to it.
TEST_F(CommandSet, MirrorDuplicateSelectsTheNewFace) {
    const TwoFaces t = MakeTwoFaces(*this);
    pages.page = ModelPage::Face;
    pages.rows[ModelPage::Face] = t.a;
    const int groups = model.groupCount;
    ASSERT_TRUE(Run(ID_MIRROR_DUPLICATE));
    EXPECT_EQ(model.groupCount, groups + 1);
    EXPECT_EQ(pages.rows[ModelPage::Face], groups);
    // The undo description is the full menu caption, key text included.
    EXPECT_EQ(app->undo.descriptions[0], "Fläche spiegelbildlich duplizieren\tF5");
}

// Escape during a face definition both ends it and forwards DeleteFace, so the unfinished face
// does not remain.
TEST_F(CommandSet, EscapeDropsTheFaceBeingDefined) {
    pages.defining = ModelPage::Face;
    ASSERT_TRUE(Run(ID_ESCAPE));
    EXPECT_EQ(pages.ended, std::vector<ModelPage>{ModelPage::Face});
    EXPECT_EQ(pages.actions, std::vector<PageAction>{PageAction::DeleteFace});
}

TEST_F(CommandSet, RecentFiles) {
    // Only two entries have files on disk; gone.mop and the bare .mop are left out of the
    // displayed names.
    tmp.Write("Projekte/a.mop", "x");
    tmp.Write("HELI/b.MOD", "x");
    app->recentFiles = {"Projekte\\a.mop", "gone.mop", "HELI\\b.MOD", ".mop"};
    const std::vector<std::string> names = RecentFileDisplayNames(*app);
    EXPECT_EQ(names, (std::vector<std::string>{"Projekte\\a.mop", "HELI\\b.MOD"}));
    EXPECT_TRUE(State(ID_RECENT_FIRST).enabled);
    // The third recent slot lies past the two displayed names, so it is off.
    EXPECT_FALSE(State(ID_RECENT_FIRST + 2).enabled);
    // An entry beginning with its extension opens nothing.
    app->recentFiles.push_back(".mop");
    tmp.Write(".mop", "x");
    AddPoint(0, 0, 0);
    // With modified cleared, closing the model asks no question before the recent entry is tried.
    app->modified = 0;
    OpenRecentFile(*app, 2);
    EXPECT_EQ(model.pointCount, 0); // the model was closed first, then nothing opened
    EXPECT_TRUE(app->projectPath.empty());
}

// The model is modified, so opening a recent file first asks about closing; the queued cancel must
// leave the model, the modified flag and the project path untouched after exactly one message.
TEST_F(CommandSet, RecentFileAsksBeforeReplacingAnUnsavedModel) {
    tmp.Write("Projekte/a.mop", "x");
    app->recentFiles = {"Projekte\\a.mop"};
    AddPoint(0.1f, 0, 0); // no multi-view bitmap: the close's cancel must still stop the opening
    app->modified = 1;
    messages.QueueAnswer(platform::IDCANCEL);
    OpenRecentFile(*app, 0);
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_EQ(model.pointCount, 1);
    EXPECT_EQ(app->modified, 1);
    EXPECT_TRUE(app->projectPath.empty());
}

// Save As opens in the multi-view bitmap's folder and takes no other: the project finds its bitmap
// beside itself.
TEST_F(CommandSet, SaveAsOnlyBesideTheBitmap) {
    // The bitmap lies in Bilder; the first queued path is elsewhere and must be refused with one
    // message that mentions the same folder, after which the dialog opens again and the second
    // path, beside the bitmap, is saved.
    tmp.Write("Bilder/views.bmp", "BM");
    app->data.bitmapName = "Bilder\\views.bmp";
    AddPoint(0.1f, 0, 0);
    dialogs.QueuePath((tmp.Path() / "anderswo.mop").string());
    dialogs.QueuePath((tmp.Path() / "Bilder" / "p.mop").string());
    ASSERT_TRUE(Run(ID_PROJECT_SAVE_AS));
    ASSERT_EQ(dialogs.Calls().size(), 2u) << "no second dialog after the wrong folder";
    // Both dialogs open in the bitmap's folder, written with a trailing backslash.
    for (const platform::FileDialogRequest& r : dialogs.Calls()) {
        EXPECT_EQ(r.title, "Konstruktionsprojekt speichern");
        EXPECT_EQ(r.initialFolder, "Bilder\\");
    }
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_NE(messages.Calls()[0].text.find("im gleichen"), std::string::npos) << messages.Calls()[0].text;
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "anderswo.mop"));
    EXPECT_TRUE(std::filesystem::exists(tmp.Path() / "Bilder" / "p.mop"));
    // After saving beside it, the bitmap is named without its folder, and the new project heads
    // the recent list.
    EXPECT_EQ(app->data.bitmapName, "views.bmp");
    EXPECT_EQ(app->recentFiles.front(), app->projectPath);
}

// The export proposes the opened project's name in the simulator's folder of the model's type.
TEST_F(CommandSet, ExportProposesTheProjectNameInTheModelFolder) {
    // Repeats for type 0 and 1: each round saves, closes and reopens through the open command so
    // that projectPath is set, then checks the proposal for that type.
    for (int type : {0, 1}) {
        AddPoint(0.1f, 0, 0);
        model.modelType = type;
        const std::string saved = (tmp.Path() / "Projekte" / "Segler.mop").string();
        std::filesystem::create_directories(tmp.Path() / "Projekte");
        ASSERT_TRUE(app->SaveAs(saved));
        ASSERT_TRUE(app->CloseProject());
        dialogs.QueuePath(saved);
        ASSERT_TRUE(Run(ID_PROJECT_OPEN));
        ASSERT_EQ(app->projectPath, saved);
        // The cancel lets the export return without writing; only the recorded request is checked.
        dialogs.QueueCancel();
        ASSERT_TRUE(Run(ID_EXPORT_MOD));
        const platform::FileDialogRequest& r = dialogs.Calls().back();
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.initialFolder, type == 1 ? "Flugzeug\\" : "Heli\\");
        EXPECT_EQ(r.fileName, "Segler.mod");
        // The dialog itself opens there with that name.
        std::filesystem::create_directories(tmp.Path() / (type == 1 ? "FLUGZEUG" : "HELI"));
        platform::QtFileDialogService real;
        platform::SetAppFileDialogs(&real);
        QString folder, name;
        // The real dialog blocks inside Run, so a 50 ms timer finds the visible file dialog among
        // the top-level widgets, reads its folder and the file name field, and rejects it so Run
        // can return.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    folder = dialog->directory().absolutePath();
                    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) name = edit->text();
                    dialog->reject();
                }
        });
        poll.start(50);
        ASSERT_TRUE(Run(ID_EXPORT_MOD));
        poll.stop();
        // The scripted dialogs are back before any check can stop the round, so later rounds and
        // TearDown use them.
        platform::SetAppFileDialogs(&dialogs);
        EXPECT_EQ(std::filesystem::path(folder.toStdString()),
                  std::filesystem::weakly_canonical(tmp.Path() / (type == 1 ? "FLUGZEUG" : "HELI")));
        EXPECT_EQ(name.toStdString(), "Segler.mod");
        // Closing leaves an empty model for the next round.
        ASSERT_TRUE(app->CloseProject());
    }
}

// A model without a multi-view bitmap has never been asked its type: the export asks, and the
// folder it proposes and the type it writes follow the answer; backing out exports nothing.
TEST_F(CommandSet, ExportAsksTheTypeOfAModelWithoutAPhoto) {
    // A face of three points and no bitmap: the export must ask the type; the scripted answer
    // backs out (−1) first and chooses 1 the second time.
    AddFace({AddPoint(0.1f, 0, 0), AddPoint(0.1f, 0.1f, 0), AddPoint(0.1f, 0.1f, 0.1f)});
    ASSERT_TRUE(app->data.bitmapName.empty());
    ASSERT_EQ(model.modelType, 0);
    std::vector<int> asked;
    ExportModelTypeQuestion() = [&](int current) {
        asked.push_back(current);
        return asked.size() == 1 ? -1 : 1;
    };
    const std::size_t before = dialogs.Calls().size();
    // Backing out of the question opens no file dialog and keeps the type.
    ASSERT_TRUE(Run(ID_EXPORT_MOD));
    EXPECT_EQ(dialogs.Calls().size(), before) << "backing out of the question still opened the file dialog";
    EXPECT_EQ(model.modelType, 0);
    const std::filesystem::path file = tmp.Path() / "FLUGZEUG" / "FLIEGER.MOD";
    std::filesystem::create_directories(file.parent_path());
    dialogs.QueuePath(file.string());
    ASSERT_TRUE(Run(ID_EXPORT_MOD));
    // Both questions got the current type 0: the backed-out first answer changed nothing.
    ASSERT_EQ(asked, (std::vector<int>{0, 0}));
    ASSERT_GT(dialogs.Calls().size(), before);
    EXPECT_EQ(dialogs.Calls().back().initialFolder, "Flugzeug\\");
    EXPECT_EQ(model.modelType, 1);
    std::ifstream in(file, std::ios::binary);
    // The whole exported file is read as text to look for the type's line.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(std::filesystem::exists(file)) << "nothing exported";
    // The type is looked for as a line of its own, so the search includes the preceding newline.
    EXPECT_NE(text.find("\nFLUGZEUG"), std::string::npos) << "not exported as an aeroplane";
    EXPECT_EQ(text.find("\nHELI"), std::string::npos) << "exported as a helicopter";
    // With a photo the type was asked when it opened: no question.
    app->data.bitmapName = "views.bmp";
    dialogs.QueueCancel();
    ASSERT_TRUE(Run(ID_EXPORT_MOD));
    EXPECT_EQ(asked.size(), 2u);
}

// F1 with no program to open the manual says where the manual lies, once the opener has failed.
TEST_F(CommandSet, HelpWithoutABrowserSaysWhereTheManualIs) {
    tmp.Write("help.de/index.htm", "<html></html>");
    std::vector<std::string> launched;
    platform::SetLauncherForTests([&](const std::string& exe, const std::vector<std::string>& args) {
        launched.push_back(exe + " " + (args.empty() ? std::string() : args.back()));
        return false;
    });
    // The command itself succeeds; the failure is reported only by a message.
    ASSERT_TRUE(Run(ID_HELP));
    platform::SetLauncherForTests({});
    ASSERT_EQ(launched.size(), 1u);
    // The outcome reaches the user-interface thread through its event queue.
    for (int i = 0; i < 100 && messages.Calls().empty(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(messages.Calls().size(), 1u) << "the failure was not told";
    // The message must name the manual page by its absolute, canonical path.
    const std::string want = std::filesystem::weakly_canonical(tmp.Path() / "help.de" / "index.htm").string();
    EXPECT_NE(messages.Calls()[0].text.find(want), std::string::npos) << messages.Calls()[0].text;
    // With a program to open it nothing is said.
    platform::SetLauncherForTests([](const std::string&, const std::vector<std::string>&) { return true; });
    ASSERT_TRUE(Run(ID_HELP));
    platform::SetLauncherForTests({});
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(messages.Calls().size(), 1u);
}

// F1 with the desktop's opener as the machine has it, one that finds no program for the page and
// ends with an error status a while later (here: once the test lets it): the command does not wait
// for it, and its failure is told when it comes, with where the manual is.
TEST_F(CommandSet, HelpWhoseOpenerFailsLaterSaysWhereTheManualIs) {
    tmp.Write("help.de/index.htm", "<html></html>");
    const std::filesystem::path go = tmp.Path() / "go";
    tmp.Write("bin/xdg-open",
              "#!/bin/sh\nwhile [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\nexit 3\n");
    std::filesystem::permissions(tmp.Path() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // PathBack's destructor restores PATH even when an assertion leaves the test early.
    struct PathBack {
        std::string path;
        ~PathBack() { ::setenv("PATH", path.c_str(), 1); }
    } back{oldPath ? oldPath : "/usr/bin:/bin"};
    ::setenv("PATH", ((tmp.Path() / "bin").string() + ":" + back.path).c_str(), 1);
    // Run returns while the script still waits, and ten rounds of events bring no message.
    ASSERT_TRUE(Run(ID_HELP));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(messages.Calls().empty()) << "told before the opener ended";
    // Creating go lets the script end with its error status.
    std::ofstream(go) << "";
    // Generous: the opener's shell may wait for a loaded machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Sleeps and processes events until the message arrives or 60 seconds pass.
    while (messages.Calls().empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QApplication::processEvents();
    }
    ASSERT_EQ(messages.Calls().size(), 1u) << "the opener's failure was not told";
    const std::string want = std::filesystem::weakly_canonical(tmp.Path() / "help.de" / "index.htm").string();
    EXPECT_NE(messages.Calls()[0].text.find(want), std::string::npos) << messages.Calls()[0].text;
}

// Only an existing file inside the working folder is opened: climbing out, an absolute path, a
// missing file and a folder all give an empty path and launch nothing.
TEST_F(CommandSet, TextureOpensOnlyInsideTheWorkingFolder) {
    std::vector<std::string> launched;
    platform::SetLauncherForTests([&](const std::string& exe, const std::vector<std::string>& args) {
        launched.push_back(exe + " " + (args.empty() ? std::string() : args.back()));
        return true;
    });
    tmp.Write("TEX/TEX0.BMP", "BM");
    ClickedTexturePath() = "TEX\\TEX0.BMP";
    ASSERT_TRUE(Run(ID_EDIT_TEXTURE));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(launched[0].find("TEX0.BMP"), std::string::npos);
    for (const char* outside : {"..\\..\\etc\\passwd", "/etc/passwd", "TEX\\missing.bmp", "TEX"}) {
        EXPECT_TRUE(TextureFileToOpen(outside).empty()) << outside;
        ClickedTexturePath() = outside;
        // The result is not checked: with such a path the command may simply be refused.
        Run(ID_EDIT_TEXTURE);
    }
    EXPECT_EQ(launched.size(), 1u);
    platform::SetLauncherForTests({});
}

// The axes toggle flips only its bit, and the checked state follows the new flags, not the old
// ones.
TEST_F(CommandSet, ViewTogglesAndTheOptimisationView) {
    const int flags = app->ViewFlags();
    ASSERT_TRUE(Run(ID_VIEW_AXES));
    EXPECT_EQ(app->ViewFlags(), flags ^ VF_AXES);
    EXPECT_FALSE(*State(ID_VIEW_AXES).checked == ((flags & VF_AXES) != 0));
    app->ViewFlags() &= ~VF_POINTS;
    app->modified = 0;
    // The optimised view turns the points back on, sets its own flag and marks the model modified.
    ASSERT_TRUE(Run(ID_VIEW_OPTIMIZED));
    EXPECT_TRUE(app->ViewFlags() & VF_POINTS);
    EXPECT_TRUE(app->ViewFlags() & VF_OPTIMISED);
    EXPECT_EQ(app->modified, 1);
    // The guide plane's hold works only while the plane is shown and marks nothing modified.
    app->ViewFlags() |= VF_GUIDE_PLANE;
    app->modified = 0;
    // With the plane shown the hold is taken and the modified flag stays 0.
    ASSERT_TRUE(Run(ID_HOLD_GUIDE_PLANE));
    EXPECT_TRUE(app->ViewFlags() & VF_PLANE_HELD);
    EXPECT_EQ(app->modified, 0);
}

// FormatText fills conversions printf-style; a conversion whose type does not match its argument
// leaves the whole text as it is, and %% becomes %.
TEST_F(CommandSet, TextFormattingKeepsMismatchedConversions) {
    EXPECT_EQ(FormatText("Punkt .%d verschieben", {7}), "Punkt .7 verschieben");
    // Width 3 with no decimals pads 12 to " 12".
    EXPECT_EQ(FormatText("dx=%3.0f", {12.0}), "dx= 12");
    EXPECT_EQ(FormatText("%s and %d", {5}), "%s and %d"); // a translated text asking for another type
    EXPECT_EQ(FormatText("100%% %d", {3}), "100% 3");
}

TEST_F(CommandSet, ViewsOfTheApplication) {
    // Makes Views() answer from the application's views, so lookups by name and colour reach the
    // view added here.
    InstallAppViews();
    ViewRecord* right = app->m_Views.AddView(0x0600);
    ASSERT_NE(right, nullptr);
    right->SetName("Seitenansicht rechts");
    right->textureColour = 3;
    EXPECT_EQ(Views().ViewCodeByName("Seitenansicht rechts"), 0x0600);
    // A name of no view gives code 0.
    EXPECT_EQ(Views().ViewCodeByName("Draufsicht"), 0);
    EXPECT_EQ(Views().ColourOf(0x0600), 3);
    const int slot = app->m_Views.SlotOf(right);
    // The application's slot accessors read and write the same view record.
    EXPECT_EQ(app->ViewTextureColour(slot), 3);
    app->SetViewTextureColour(slot, 2);
    EXPECT_EQ(right->textureColour, 2);
    // The next slot holds no view, so its colour is −1.
    EXPECT_EQ(app->ViewTextureColour((slot + 1) % VIEW_SLOT_COUNT), -1);
    EXPECT_FALSE(Views().HasSelectedIsoline());
}
