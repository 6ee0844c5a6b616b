// The editor's windows as a model builder meets them: the 3D view's scroll bars, the model-data
// sheet in both languages, the shipped helicopter opened from the command line (window states across
// an undo, help, the recent-file list), the view windows' rectangles, an export, and a language switch.
#include "editor/tests/ToqJourney.h"

namespace toq_journey {

TEST_F(ToqJourney, ZoomedInViewPansWithItsScrollBars) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    Desktop& desk = *desk_;
    const Window w = w_;
    State& s = s_;
    struct Bar {
        int x = 0, y = 0, w = 0, h = 0, value = -1, page = 0, max = 0, enabled = 0;
    };
    auto bar = [](const State& st, const char* key) {
        Bar b;
        auto it = st.values.find(key);
        if (it != st.values.end())
            std::istringstream(it->second) >> b.x >> b.y >> b.w >> b.h >> b.value >> b.page >> b.max >>
                b.enabled;
        return b;
    };
    auto window = [](const State& st) {
        std::array<double, 4> v{-1, -1, -1, -1};
        auto it = st.values.find("view3d");
        if (it != st.values.end()) std::istringstream(it->second) >> v[0] >> v[1] >> v[2] >> v[3];
        return v;
    };
    // Each bar shows its axis of the visible window: position = lower end, page = its width.
    auto agrees = [&](const State& st) {
        const auto v = window(st);
        const Bar h = bar(st, "hscroll"), vb = bar(st, "vscroll");
        return h.value == std::lround(v[0] * 2000) && h.page == std::lround((v[1] - v[0]) * 2000) &&
               h.max == 2000 - h.page && vb.value == std::lround(v[2] * 2000) &&
               vb.page == std::lround((v[3] - v[2]) * 2000) && vb.max == 2000 - vb.page;
    };
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return bar(st, "hscroll").w > 0; }))
        << "the 3D view has no scroll bars";
    EXPECT_EQ(bar(s, "hscroll").enabled, 0) << "the full view can be scrolled";
    EXPECT_EQ(bar(s, "hscroll").page, 2000);

    // Zoom in: the wheel turned toward the user over the middle of the view.
    desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(centre.x()) + " " +
             std::to_string(centre.y()));
    Sleep(200);
    // Quick turns make large steps; a few bursts until the view shows less than 40 % of the range.
    bool zoomed = false;
    for (int burst = 0; burst < 20 && !zoomed; ++burst) {
        desk.Xdo("click --repeat 5 --delay 20 5");
        zoomed = WaitState(
            state, s, [&](const State& st) { return window(st)[1] - window(st)[0] < 0.4 && agrees(st); }, 2);
    }
    ASSERT_TRUE(zoomed) << "the zoom left the scroll bars at page " << bar(s, "hscroll").page;
    // The wheel's last turns have been taken: the window stays the same for a second.
    for (int still = 0, attempt = 0; still < 5 && attempt < 150; ++attempt) {
        const auto last = window(s);
        Sleep(200);
        ReadState(state, s);
        still = window(s) == last ? still + 1 : 0;
    }
    EXPECT_EQ(bar(s, "hscroll").enabled, 1);
    EXPECT_EQ(bar(s, "vscroll").enabled, 1);
    const QImage before = Grab(desk.Dpy(), w);
    auto v0 = window(s);

    // The horizontal bar's right arrow: the window moves by 0.02 of the range.
    Bar h = bar(s, "hscroll");
    desk.Xdo("mousemove " + std::to_string(h.x + h.w - 4) + " " + std::to_string(h.y + h.h / 2) + " click 1");
    EXPECT_TRUE(WaitState(
        state, s,
        [&](const State& st) { return std::fabs(window(st)[0] - (v0[0] + 0.02)) < 1e-6 && agrees(st); }))
        << "the right arrow moved the view from " << v0[0] << " to " << window(s)[0];
    // The picture moved with it.
    QImage after;
    bool moved = false;
    for (int attempt = 0; attempt < 30 && !moved; ++attempt) {
        Sleep(200);
        after = Grab(desk.Dpy(), w);
        moved = after.copy(view) != before.copy(view);
    }
    SavePicture(after, "toq-journey-scrolled.png");
    EXPECT_TRUE(moved) << "the picture stayed where it was";

    // The page area left of the thumb: one page back, no further than the start.
    v0 = window(s);
    h = bar(s, "hscroll");
    desk.Xdo("mousemove " + std::to_string(h.x + 20) + " " + std::to_string(h.y + h.h / 2) + " click 1");
    const double expected = std::max(v0[0] - h.page / 2000.0, 0.0);
    EXPECT_TRUE(WaitState(
        state, s, [&](const State& st) { return std::fabs(window(st)[0] - expected) < 1e-6 && agrees(st); }))
        << "the page click left the view at " << window(s)[0] << ", not " << expected;

    // The vertical bar's lower arrow.
    v0 = window(s);
    const Bar vb = bar(s, "vscroll");
    desk.Xdo("mousemove " + std::to_string(vb.x + vb.w / 2) + " " + std::to_string(vb.y + vb.h - 4) +
             " click 1");
    EXPECT_TRUE(WaitState(
        state, s,
        [&](const State& st) { return std::fabs(window(st)[2] - (v0[2] + 0.02)) < 1e-6 && agrees(st); }))
        << "the lower arrow moved the view from " << v0[2] << " to " << window(s)[2];

    // A double click on empty space brings back the whole view, its bars disabled again.
    desk.Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(view.left() + 12) + " " +
             std::to_string(view.top() + 12) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(WaitState(state, s,
                          [&](const State& st) {
                              const auto v = window(st);
                              return v[0] == 0 && v[1] == 1 && v[2] == 0 && v[3] == 1 && agrees(st) &&
                                     bar(st, "hscroll").enabled == 0;
                          }))
        << "the double click left the view at " << window(s)[0] << " to " << window(s)[1];
}

// The model-data sheet shows all nine tabs and every column heading whole, in German and, after
// the language menu's switch, in English.
TEST_F(ToqJourney, ModelDataSheetShowsEveryTabAndColumnInBothLanguages) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    Desktop& desk = *desk_;
    State& s = s_;
    struct Sheet {
        int width = 0, height = 0, inside = 0, cut = -1, page = -1;
    };
    auto sheet = [](const State& st) {
        Sheet out;
        auto it = st.values.find("sheet");
        if (it != st.values.end())
            std::istringstream(it->second) >> out.width >> out.height >> out.inside >> out.cut >> out.page;
        return out;
    };
    auto everyPage = [&](const std::string& language, const std::string& firstTab) {
        SCOPED_TRACE(language);
        // The whole sheet on the screen, wherever it would stand beside the main window.
        const Window placed = desk.WaitWindow(language == "English" ? "^Model data$" : "^Modelldaten$", 60);
        ASSERT_NE(placed, 0u) << "no sheet";
        desk.Xdo("windowmove --sync " + std::to_string(placed) + " 200 40");
        Sleep(500);
        ASSERT_TRUE(WaitState(state, s,
                              [&](const State& st) {
                                  QPoint at;
                                  return st.lists.count("tab") == 9 && st.Find("tab", firstTab, at);
                              }))
            << "the sheet shows " << s.lists.count("tab") << " tabs";
        std::vector<std::string> names;
        auto [b, e] = s.lists.equal_range("tab");
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int x, y;
            std::string name;
            words >> x >> y;
            std::getline(words, name);
            names.push_back(name.substr(1));
        }
        for (std::size_t t = 0; t < names.size(); ++t) {
            SCOPED_TRACE(names[t]);
            QPoint at;
            ASSERT_TRUE(s.Find("tab", names[t], at));
            desk.Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
            const bool shown = WaitState(
                state, s,
                [&](const State& st) {
                    return sheet(st).page == static_cast<int>(t) && sheet(st).cut == 0 &&
                           sheet(st).inside == 1;
                },
                10);
            if (!shown) {
                const Window w = desk.WaitWindow(language == "English" ? "^Model data$" : "^Modelldaten$", 1);
                if (w) SavePicture(Grab(desk.Dpy(), w), "toq-journey-sheet-" + language + ".png");
            }
            EXPECT_TRUE(shown) << "page " << sheet(s).page << ": tabs inside " << sheet(s).inside << ", "
                               << sheet(s).cut << " headings cut, sheet " << sheet(s).width << "x"
                               << sheet(s).height;
        }
        const Window w = desk.WaitWindow(language == "English" ? "^Model data$" : "^Modelldaten$", 10);
        if (w) SavePicture(Grab(desk.Dpy(), w), "toq-journey-sheet-" + language + "-last.png");
    };
    everyPage("German", "Farbe");
    // "Sprache" stands just before "?": "?" opened by its letter, one to the left, the second item.
    desk.Key(w_, "alt+question Left Down Return");
    everyPage("English", "Colour");
}

TEST_F(ToqJourney, ModelFileStartKeepsWindowsThroughUndoOpensHelpAndRemembersTheFile) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartTheHelicopterWithAnOpener(TOQ_EXE));
    Desktop& desk = *desk_;
    const Window w = w_;
    const Window sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u) << "no model-data sheet";
    // The window manager has taken both windows on once each has its state.
    EXPECT_TRUE(desk.WaitFor([&] { return desk.WmState(w) != 0 && desk.WmState(sheet) != 0; }));
    EXPECT_EQ(desk.WmState(w), 1) << "the start iconified the editor";

    // The builder opens the minimised sheet (activating it, and pressing its button where it has one),
    // again while it stays small: a loaded machine may let an activation or a click go by.
    XWindowAttributes restored{};
    const bool sheetOpened = desk.WaitFor(
        [&] {
            desk.Xdo("windowactivate --sync " + std::to_string(sheet));
            XWindowAttributes now;
            for (int look = 0; look < 10; ++look) {
                if (XGetWindowAttributes(desk.Dpy(), sheet, &now) && now.height >= 100) return true;
                Sleep(200);
            }
            if (XGetWindowAttributes(desk.Dpy(), sheet, &now) && now.height < 100)
                desk.Click(sheet, QPoint(now.width / 2, now.height / 2));
            for (int look = 0; look < 10; ++look) {
                if (XGetWindowAttributes(desk.Dpy(), sheet, &now) && now.height >= 100) return true;
                Sleep(200);
            }
            return false;
        },
        120);
    // The restored sheet opens where it was docked, but whole on the screen.
    int sheetX = 0, sheetY = 0;
    Window child;
    ASSERT_TRUE(XGetWindowAttributes(desk.Dpy(), sheet, &restored));
    XTranslateCoordinates(desk.Dpy(), sheet, DefaultRootWindow(desk.Dpy()), 0, 0, &sheetX, &sheetY, &child);
    EXPECT_TRUE(sheetOpened);
    EXPECT_GT(restored.height, 100) << "the click did not restore the sheet";
    EXPECT_GE(sheetX, 0);
    EXPECT_LE(sheetX + restored.width, DisplayWidth(desk.Dpy(), DefaultScreen(desk.Dpy())))
        << "the restored sheet reaches past the screen's right edge";
    EXPECT_LE(sheetY + restored.height, DisplayHeight(desk.Dpy(), DefaultScreen(desk.Dpy())))
        << "the restored sheet reaches past the screen's bottom edge";
    desk.Xdo("windowactivate --sync " + std::to_string(w));
    Sleep(500);

    // A point nudged, then undone: the editor and its sheet stay on the screen.
    desk.Key(w, "F7");
    Sleep(1500);
    desk.Key(w, "x x");
    bool stepped = false;
    for (int attempt = 0; attempt < 600 && !stepped; ++attempt) {
        Sleep(100);
        stepped = fs::exists(desk.Home() / "Undo" / "Undo1.mop");
    }
    EXPECT_TRUE(stepped) << "the nudges left no undo step";
    desk.Key(w, "ctrl+z");
    Sleep(2500); // what is looked for is that nothing goes: a slow undo only makes the check weaker
    EXPECT_EQ(desk.WmState(w), 1) << "undo iconified the editor";
    EXPECT_TRUE(desk.Viewable(w));
    EXPECT_EQ(desk.WmState(sheet), 1) << "undo iconified the model-data sheet";
    EXPECT_TRUE(desk.Viewable(sheet));
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-after-undo.png");

    // F1: the shipped help's start page goes to the desktop's opener.
    desk.Key(w, "F1");
    const std::string call = FirstOpened(600);
    EXPECT_NE(call.find("help.de/index.htm"), std::string::npos) << call;
    EXPECT_TRUE(fs::is_regular_file(call)) << call;

    // Closing (answering No to the save question) keeps the opened model in the recent-file list.
    RequestClose(desk.Dpy(), w);
    for (int attempt = 0; attempt < 60 && !desk.Ended(); ++attempt) {
        Sleep(500);
        const std::string box =
            NewestWindow(desk.Xdo("search --onlyvisible --name '^TALVER Modellkonstruktion$'"));
        if (!box.empty()) desk.Key(static_cast<Window>(std::stoul(box.substr(0, box.find('\n')))), "n");
    }
    ASSERT_TRUE(desk.WaitEnd(30));
    std::ifstream ini(desk.Home() / "TOQ.INI", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("file1=HELI\\TRAINER.MOD"), std::string::npos) << text;
}

TEST_F(ToqJourney, ViewWindowsOpenAtTheirRectangleAndTheirMovesReachThePointRows) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartTheCalibratedExample());
    Desktop& desk = *desk_;
    const Window w = w_;
    desk.Xdo("windowsize --sync " + std::to_string(w) + " 1250 1000");
    State s;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("views") == 3 && st.viewWindows.size() == 3 && st.values.count("texturewindow");
    })) << "the calibrated project did not open its three view windows";
    Sleep(1000);
    ASSERT_TRUE(ReadState(state, s));
    // The example's windows (picture, 3D view, three views) side by side, as far as the area holds
    // them: its top view, stored reaching below this area, is moved up into it, over the picture's
    // bottom edge.
    EXPECT_EQ(Overlaps(s, "3D-Ansicht") + Overlaps(s, "Seitenansicht links") + Overlaps(s, "Frontansicht"),
              "")
        << "the calibrated example opens with windows over each other";

    // A new view from the menu (the first view not yet defined), drawn on the bitmap window; the
    // model-data sheet stays where it opened.
    const Window sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    // Fotogrammetrie > Ansicht definieren > its first free item.
    desk.Key(w, "alt+f");
    Sleep(400);
    desk.Xdo("key --delay 200 Down Right Return");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 1; }))
        << "the menu started no view definition";
    std::istringstream tex(s.values["texturewindow"]);
    int slot, tx, ty, tw, th;
    tex >> slot >> tx >> ty >> tw >> th;
    ASSERT_GT(tw, 100);
    // The empty lower left part of the example's bitmap.
    const QPoint from(tx + 50, ty + 220), to(tx + 210, ty + 340);
    desk.Drag(w, from, to, 8, 60);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("views") == 4 && st.viewWindows.size() == 4;
    })) << "no view window for the new view";
    Sleep(800);
    ASSERT_TRUE(ReadState(state, s));
    for (const auto& v : s.viewWindows) {
        SCOPED_TRACE("view slot " + std::to_string(v[0]));
        EXPECT_GT(v[3], 50) << "the view window opened without a client area";
        if (v[0] == 3) {
            EXPECT_EQ(v[3], v[5]) << "client width is not the view's rectangle width";
            EXPECT_EQ(v[4], v[6]) << "client height is not the view's rectangle height";
        }
    }
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-newview.png");
    // There is room beside the others: the new view's window covers none of them and does not
    // open under the sheet.
    EXPECT_EQ(Overlaps(s, "Seitenansicht (2)"), "") << "the new view's window opened over another window";
    QRect sheetFrame;
    if (s.values.count("sheetframe")) {
        int x = 0, y = 0, fw = 0, fh = 0;
        std::istringstream(s.values["sheetframe"]) >> x >> y >> fw >> fh;
        sheetFrame = QRect(x, y, fw, fh);
    }
    ASSERT_FALSE(sheetFrame.isEmpty()) << "the sheet does not show";
    for (const auto& v : s.viewWindows)
        if (v[0] == 3) {
            EXPECT_FALSE(QRect(v[1], v[2], v[3], v[4]).intersects(sheetFrame))
                << "the new view's window opened under the model-data sheet";
        }

    // A point inserted by a click in the first view window, then moved there with an arrow key:
    // its row on the point page shows where it is after each.
    std::array<int, 7> front{};
    ASSERT_NO_FATAL_FAILURE(FrontViewWindowOnTop(s, front));
    const QPoint inView(front[1] + front[3] / 2 + 20, front[2] + front[4] / 2);
    desk.Key(w, "F2");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 7; }));
    desk.Click(w, inView);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("points") == 1 && st.Int("editmode") == 0;
    })) << "the click placed no point";
    auto rowMatches = [](const State& st) {
        return st.rows.size() == st.points.size() && !st.rows.empty() && st.rows[0].size() >= 4 &&
               st.rows[0][1] == std::to_string(st.points[0][0]) &&
               st.rows[0][2] == std::to_string(st.points[0][1]) &&
               st.rows[0][3] == std::to_string(st.points[0][2]);
    };
    EXPECT_TRUE(WaitState(state, s, rowMatches, 5)) << "row after the insertion: " << s.rows.size();
    const auto placed = s.points[0];
    // The click on the point selects it in this window and gives it the keyboard.
    desk.Click(w, inView);
    Sleep(500);
    desk.Xdo("key --delay 120 Right Right Up");
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
        return !st.points.empty() && st.points[0] != placed;
    })) << "the arrow keys moved no point";
    Sleep(500);
    ASSERT_TRUE(ReadState(state, s));
    EXPECT_TRUE(rowMatches(s)) << "the point row keeps " << (s.rows.empty() ? "" : s.rows[0][1]) << " for x "
                               << s.points[0][0];

    // In a smaller main window the view windows run past its bottom: the area scrolls to them.
    desk.Xdo("windowsize --sync " + std::to_string(w) + " 900 560");
    int area = 0, shown = 0, scroll = 0;
    EXPECT_TRUE(WaitState(state, s,
                          [&](const State& st) {
                              area = shown = scroll = 0;
                              if (st.values.count("mdiarea"))
                                  std::istringstream(st.values.at("mdiarea")) >> area >> shown >> scroll;
                              return area > 0 && area < 560 && shown == 1 && scroll > 0;
                          }))
        << "windows below the " << area << " pixels of the area cannot be scrolled to";
}

// An export goes through a copy of the project and back: the windows stay as the user arranged them,
// the 3D view maximised, a view window minimised and every other window where it was.
TEST_F(ToqJourney, ExportKeepsTheMaximisedViewAndEveryWindowWhereItWas) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartTheCalibratedExample());
    Desktop& desk = *desk_;
    const Window w = w_;
    desk.Xdo("windowsize --sync " + std::to_string(w) + " 1250 1000");
    State& s = s_;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.viewWindows.size() == 3 && st.values.count("texturewindow") &&
               st.values.count("view3dtitle");
    })) << "the calibrated project did not open its windows";
    // The example has no point yet, and a model without points cannot be exported: one placed in the
    // front view's window.
    std::array<int, 7> front{};
    ASSERT_NO_FATAL_FAILURE(FrontViewWindowOnTop(s, front));
    desk.Key(w, "F2");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 7; }))
        << "F2 started no insertion";
    desk.Click(w, QPoint(front[1] + front[3] / 2 + 20, front[2] + front[4] / 2));
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("points") == 1 && st.Int("editmode") == 0;
    })) << "the click placed no point";
    // One view window minimised by its title bar's first button.
    std::array<int, 7> other{};
    for (const auto& v : s.viewWindows)
        if (v[0] != 2) other = v;
    desk.Click(w, QPoint(other[1] + other[3] - 50, other[2] - 12));
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.viewWindows.size() == 2; }))
        << "the view window was not minimised";
    // The 3D view maximised by a double click on its title bar (left of its buttons).
    std::istringstream title(s.values["view3dtitle"]);
    QPoint bar;
    title >> bar.rx() >> bar.ry();
    desk.Xdo("mousemove " + std::to_string(bar.x() + 40) + " " + std::to_string(bar.y() + 8) +
             " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitState(state, s,
                          [](const State& st) {
                              return st.Int("view3dstate") == 3 && st.values.count("title") &&
                                     st.values.at("title").find("[3D-Ansicht]") != std::string::npos;
                          }))
        << "the double click did not maximise the 3D view: " << s.values["title"];
    const State before = s;
    auto windows = [](const State& st) {
        std::ostringstream out;
        for (const auto& [key, line] : st.lists)
            if (key == "mdichild") out << key << " " << line << "\n";
        for (const auto& v : st.viewWindows)
            out << "viewwindow " << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " " << v[4] << "\n";
        for (const char* key : {"texturewindow", "sheetframe", "view3dstate", "title"})
            out << key << " " << (st.values.count(key) ? st.values.at(key) : "-") << "\n";
        return out.str();
    };

    const fs::path exported = desk.Home() / "HELI" / "KALIBRIERT.MOD";
    ASSERT_NO_FATAL_FAILURE(ExportTo(exported, false, true));
    // The state is written between commands: a new one is written after the export's reload.
    fs::remove(state);
    ASSERT_TRUE(WaitState(state, s, [](const State&) { return true; })) << "no state after the export";
    EXPECT_EQ(s.Int("view3dstate"), 3) << "the export un-maximised the 3D view";
    EXPECT_EQ(windows(s), windows(before)) << "the export moved windows";
}

// A model file started in German, its 3D view maximised and the sheet minimised at the view, the main
// window as wide as the screen: the switch to English and back keeps the windows as they were, the
// title keeps the file, the sheet stays on the screen; F1 in English opens the English manual. A
// context menu leaves the 3D view its picture; the sheet minimised by the window manager leaves the
// editor shown.
TEST_F(ToqJourney, LanguageSwitchKeepsTheWindowsAndMinimisingTheSheetKeepsTheEditor) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    fs::create_directories(tmp_.Path() / "home");
    std::ofstream(tmp_.Path() / "home" / "TOQ.INI", std::ios::binary) << "[Allgemein]\r\nSprache=deutsch\r\n";
    ASSERT_NO_FATAL_FAILURE(StartTheHelicopterWithAnOpener(TOQ_E2E_EXE));
    Desktop& desk = *desk_;
    Window w = w_;
    const int screenWidth = DisplayWidth(desk.Dpy(), DefaultScreen(desk.Dpy()));
    // As wide as the screen, but whole on it (a window reaching past the edge cannot be grabbed).
    desk.Xdo("windowmove --sync " + std::to_string(w) + " 0 0 windowsize --sync " + std::to_string(w) + " " +
             std::to_string(screenWidth - 10) + " 1000");
    State s;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("view3dstate") == 3 && st.Int("sheetminimised") == 1;
    })) << "the model-file start did not maximise the 3D view and minimise the sheet";

    // English from the language menu ("Sprache" just before "?").
    desk.Key(w, "alt+question Left Down Return");
    w = desk.WaitWindow("^TALVER model construction - TRAINER.mod");
    EXPECT_NE(w, 0u) << "the English title lost the model file";
    if (!w) w = desk.WaitWindow("^TALVER model construction");
    ASSERT_NE(w, 0u) << "no English main window";
    Window sheet = desk.WaitWindow("^Model data$");
    ASSERT_NE(sheet, 0u) << "no English model-data sheet";
    Sleep(1500);
    ASSERT_TRUE(ReadState(state, s));
    EXPECT_EQ(s.Int("view3dstate"), 3) << "the switch un-maximised the 3D view";
    EXPECT_EQ(s.Int("sheetminimised"), 1) << "the switch restored the minimised sheet";
    QRect at = ScreenRect(desk.Dpy(), sheet);
    EXPECT_GE(at.left(), 0);
    EXPECT_LE(at.right(), screenWidth) << "the sheet reaches past the screen's right edge";
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-english.png");

    // F1 in English: the one manual, which an English reader can read.
    desk.Key(w, "F1");
    const std::string call = FirstOpened(300);
    ASSERT_NE(call.find("help.de/index.htm"), std::string::npos) << call;
    std::ifstream manual(call, std::ios::binary);
    const std::string manualText((std::istreambuf_iterator<char>(manual)), {});
    EXPECT_NE(manualText.find("The windows"), std::string::npos) << "no English in " << call;
    EXPECT_NE(manualText.find("Die Fenster"), std::string::npos) << "no German in " << call;

    // The sheet opened (its button), then German again: it stays where it was, whole on the screen.
    desk.Xdo("windowactivate --sync " + std::to_string(sheet));
    Sleep(500);
    at = ScreenRect(desk.Dpy(), sheet);
    desk.Click(sheet, QPoint(at.width() / 2, at.height() / 2));
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("sheetminimised") == 0; }))
        << "the click did not open the sheet";
    Sleep(800);
    const QRect open = ScreenRect(desk.Dpy(), sheet);
    desk.Key(w, "alt+question Left Return");
    sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u) << "no German model-data sheet";
    Sleep(1500);
    ASSERT_TRUE(ReadState(state, s));
    const QRect back = ScreenRect(desk.Dpy(), sheet);
    EXPECT_EQ(s.Int("sheetminimised"), 0);
    EXPECT_EQ(s.Int("view3dstate"), 3) << "the switch back un-maximised the 3D view";
    // Where it was, unless the German sheet is wider and had to move left to stay on the screen.
    if (std::abs(back.left() - open.left()) > 2) {
        EXPECT_GE(back.right() + 10, screenWidth)
            << "the switch moved the sheet from " << open.left() << " to " << back.left();
    }
    EXPECT_NEAR(back.top(), open.top(), 2) << "the switch moved the sheet";
    EXPECT_LE(back.right(), screenWidth) << "the sheet reaches past the screen's right edge";

    // A context menu open over the 3D view: beside the menu the view keeps its picture.
    desk.Xdo("windowactivate --sync " + std::to_string(w));
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") == 0; }));
    const QImage before = Grab(desk.Dpy(), w);
    const QRect view = ViewArea(before);
    ASSERT_GE(view.width(), 300) << "no 3D view found";
    desk.Click(w, view.bottomRight() - QPoint(30, 30), 3);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") > 0; }))
        << "no context menu";
    // The menu's items (screen coordinates) give the part of the view it covers.
    QRect menu;
    auto [first, last] = s.lists.equal_range("menuitem");
    for (auto it = first; it != last; ++it) {
        std::istringstream words(it->second);
        int x, y;
        words >> x >> y;
        menu |= QRect(x - 250, y - 20, 500, 40);
    }
    menu.translate(-ScreenRect(desk.Dpy(), w).topLeft());
    auto picture = [&](const QImage& shot) {
        int n = 0;
        for (int y = view.top(); y <= view.bottom(); y += 2)
            for (int x = view.left(); x <= view.right(); x += 2)
                n += !menu.contains(x, y) && !Grey3D(shot.pixel(x, y));
        return n;
    };
    const int shown = picture(before);
    ASSERT_GT(shown, 20) << "the menu covers the whole model";
    QImage during;
    bool kept = false;
    for (int attempt = 0; attempt < 10 && !kept; ++attempt) {
        Sleep(300);
        during = Grab(desk.Dpy(), w);
        kept = picture(during) > shown / 2;
    }
    SavePicture(during, "toq-journey-menu.png");
    EXPECT_TRUE(kept) << "the 3D view lost its picture beside the menu: " << picture(during) << " of "
                      << shown;
    desk.Xdo("key Escape");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") == 0; }));

    // The sheet minimised by the window manager: the editor stays, the sheet docks at the 3D view.
    desk.Xdo("windowminimize " + std::to_string(sheet));
    EXPECT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("sheetminimised") == 1; }))
        << "the sheet is not docked at the 3D view";
    EXPECT_EQ(desk.WmState(w), 1) << "minimising the sheet iconified the editor";
    EXPECT_TRUE(desk.Viewable(w));
    EXPECT_TRUE(desk.Viewable(sheet)) << "the docked sheet is not shown";
}

} // namespace toq_journey
