// Files the editor writes while a definition runs on the calibrated example, through the real program on a
// desktop of its own: the close during a face definition writes no half-made face; every save and
// language switch during a click definition, a rubber band or a hinge definition writes files that read
// back whole.
// Before the journey's header, which brings Xlib and its macros (None).
#include "editor/tests/ToqViewsFixture.h"

namespace toq_journey {

// The close during a face definition: Yes to the save question writes the project without the
// face being defined, and the project opens again without it.
TEST_F(ToqViews, TheCloseDuringAFaceDefinitionSavesNoHalfMadeFace) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_NO_FATAL_FAILURE(PlaceThreePointsByClicks());
    ASSERT_TRUE(Save(ProjectFile()));
    const int groups = s_.Int("groups");
    const int points = s_.Int("points");
    ASSERT_TRUE(Command(32824)); // Neue Fläche rechtsdrehend definieren
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return st.Int("groups") == groups + 1; }))
        << "no face definition";
    ASSERT_NO_FATAL_FAILURE(Close("j"));
    const ReadBack saved = Read(ProjectFile());
    EXPECT_EQ(saved.refused, "");
    EXPECT_EQ(saved.groups, groups) << "the close saved the face being defined";
    ASSERT_NO_FATAL_FAILURE(Restart(kProject));
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    EXPECT_EQ(s_.Int("groups"), groups);
    EXPECT_EQ(s_.Int("points"), points);
}

// Every click definition and rubber band the example offers, each running while the project is
// saved and the language switched (which writes a copy and reads it back): every file written
// reads back whole, and the switch refuses nothing.
TEST_F(ToqViews, EveryFileWrittenDuringADefinitionReadsBack) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_NO_FATAL_FAILURE(PlaceThreePointsByClicks());
    const QPoint inBitmap = bitmap.topLeft() + QPoint(60, 240);
    const auto moveTo = [&](QPoint p) {
        return "mousemove --window " + std::to_string(w_) + " " + std::to_string(p.x()) + " " +
               std::to_string(p.y());
    };
    struct Mode {
        const char* what;
        int command;  // starts it
        int editMode; // the edit mode it runs in
        QPoint drag;  // a band held down from `inBitmap` by this much (0, 0: none)
        bool pressed;
    } modes[] = {
        {"face", 32824, 0, {}, false},
        {"cylinder", 32891, 0, {}, false},
        {"armed view", 32781, 1, {}, false},
        {"band being drawn", 32781, 1, {120, 90}, true},
        {"band of no size being drawn", 32781, 1, {}, true},
    };
    bool english = true;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        const int groups = s_.Int("groups");
        ASSERT_TRUE(Command(m.command));
        ASSERT_TRUE(WaitState(state, s_,
                              [&](const State& st) {
                                  return m.editMode ? st.Int("editmode") == m.editMode
                                                    : st.Int("groups") == groups + 1;
                              }))
            << "the definition did not start: edit mode " << s_.Int("editmode") << ", " << s_.Int("views")
            << " views, " << s_.Int("groups") << " groups; " << Bytes(tmp_.Path() / "program.log");
        if (m.pressed) {
            desk_->Xdo(moveTo(inBitmap) + " mousedown 1");
            Sleep(300);
            if (m.drag != QPoint()) desk_->Xdo(moveTo(inBitmap + m.drag));
            Sleep(300);
        }
        ASSERT_TRUE(Save(ProjectFile()));
        EXPECT_EQ(Read(ProjectFile()).refused, "") << "the saved project";
        const bool toEnglish = english;
        english = !english;
        ASSERT_TRUE(Command(toEnglish ? 32896 : 32895)); // English / deutsch
        EXPECT_TRUE(WaitState(state, s_,
                              [&](const State& st) {
                                  return st.Int("views") == 3 && st.values.count("title") &&
                                         toEnglish == (st.values.at("title").find("Modellkonstruktion") ==
                                                       std::string::npos);
                              }))
            << "the language did not switch: " << s_.values["title"];
        if (m.pressed) desk_->Xdo("mouseup 1");
        EXPECT_FALSE(Said("cannot be read")) << Bytes(texts).substr(0, 2000);
        EXPECT_FALSE(Said("kann nicht gelesen"));
        for (const auto& e : fs::directory_iterator(Home() / "Undo"))
            if (e.path().extension() == ".mop") {
                EXPECT_EQ(Read(e.path()).refused, "") << e.path();
            }
        desk_->Key(w_, "Escape");
        // A late Escape would end the next definition as soon as it starts.
        ASSERT_TRUE(SyncInput()) << "the program took no input";
        EXPECT_TRUE(WaitState(
            state, s_, [&](const State& st) { return st.Int("editmode") != 1 && st.Int("views") == 3; }))
            << "a view is still being defined: edit mode " << s_.Int("editmode") << ", " << s_.Int("views")
            << " views";
    }
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

// A control surface's hinge half clicked while the project is saved and the language switched: the
// definition ends first, and the project and every undo file read back whole.
TEST_F(ToqViews, EveryFileWrittenDuringAHingeDefinitionReadsBack) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    const Window sheet = desk_->WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    desk_->Xdo("windowmove --sync " + std::to_string(sheet) + " 660 30");
    std::vector<QPoint> spots;
    ASSERT_NO_FATAL_FAILURE(PlaceThreeAileronPoints(s_, spots));
    ASSERT_NO_FATAL_FAILURE(ChooseTheRightAileron(s_));
    QPoint at;
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return st.Find("definebutton", "1", at); }));
    desk_->ClickScreen(at);
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("ruddermode") == 12; }))
        << "the define button started no definition";
    // One hinge point of two.
    desk_->Click(w_, spots[1]);
    ASSERT_TRUE(SyncInput()) << "the program took no input";
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("ruddermode") == 12; }))
        << "the first hinge point ended the definition";
    ASSERT_TRUE(Save(ProjectFile()));
    const ReadBack saved = Read(ProjectFile());
    EXPECT_EQ(saved.refused, "") << "the saved project";
    EXPECT_EQ(saved.halfHinges, 0) << "the save wrote the hinge being defined";
    ASSERT_TRUE(Command(32896)); // English
    EXPECT_TRUE(WaitState(state, s_,
                          [](const State& st) {
                              return st.values.count("title") &&
                                     st.values.at("title").find("Modellkonstruktion") == std::string::npos;
                          }))
        << "the language did not switch: " << s_.values["title"];
    EXPECT_FALSE(Said("cannot be read")) << Bytes(texts).substr(0, 2000);
    EXPECT_FALSE(Said("kann nicht gelesen"));
    EXPECT_NE(s_.Int("ruddermode"), 12) << "the hinge is still being defined after the switch";
    for (const auto& e : fs::directory_iterator(Home() / "Undo"))
        if (e.path().extension() == ".mop") {
            EXPECT_EQ(Read(e.path()).refused, "") << e.path();
        }
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

} // namespace toq_journey
