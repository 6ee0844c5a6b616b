// What an import may bring into the model, through the real program on an X server of its own: a model
// file with the largest colour table opened as a model (command line and menu) comes back with its colours
// and exports them again, and an object whose colours or textures the model cannot hold is refused where it
// is inserted, with the counts and the limit, changing nothing. toq_e2e is toq with a state file to poll, a
// file of command ids it runs as menu items and a file of the texts its windows show.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqE2EEditor.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

// The state file of toq_e2e: "key value" lines, the last line "end"; of repeated keys the last.
using State = LastStateValues;

// toq_e2e on an X server of its own, in a working folder prepared by the test.
using Editor = E2EEditor;

// The file's RGBAM lines, in order.
std::vector<std::string> ColourLines(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = file.find("\nRGBAM "); at != std::string::npos; at = file.find("\nRGBAM ", at + 1))
        lines.push_back(file.substr(at + 1, file.find('\n', at + 1) - at - 1));
    return lines;
}

// A model file as the export writes one of a model with 256 colours, each on a face of its own.
std::string ModelOfEveryColour() {
    std::string text = "; TALVER TOQ V2.24 Export.\n; FARBEN.MOD\nFLUGZEUG\nMAXCOLOR 255\n";
    char line[96];
    for (int c = 0; c < 256; ++c) {
        std::snprintf(line, sizeof line, "RGBAM %2d, %3d, %3d, %3d, %3.2f,%3.0f\n", c, c, 7, 255 - c, 1.0,
                      30.0);
        text += line;
    }
    text += "CREASE 100\nP  0.000,  0.000,  0.000, 0         ;p0\nP  0.100,  0.000,  0.000, 0         ;p1\n"
            "P  0.000,  0.100,  0.000, 0         ;p2\n";
    for (int c = 0; c < 256; ++c)
        text += "F 3, 0,1,2, " + std::to_string(c) + ",-1 \n";
    return text + "EDEF 1\n";
}

// The largest colour table the editor holds, in a model file opened as a model from the command line and from
// the menu: every colour comes back (the new model's two give their place), the export writes the same
// colours, and the same file inserted as an object, whose colours the model cannot hold beside its own, is
// refused with the counts and changes nothing.
TEST(ToqColourLimits, TheLargestColourTableOpensAsTheModelAndAnObjectPastItIsRefused) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    const fs::path file = home / "Objekte" / "Farben.mod";
    const std::string text = ModelOfEveryColour();
    WriteBytes(file, text);
    Editor ed(tmp.Path(), {file.string()});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main = ed.WaitWindow("^" + kMainTitle);
    ASSERT_NE(main, 0u) << "no main window";
    State s;
    auto opened = [](const State& st) {
        return st.Int("objects") == 1 && st.Int("colours") == 256 && st.Text("colour") == "255 255 7 0";
    };
    ASSERT_TRUE(ed.WaitState(s, opened, 120)) << "the model file was not opened whole:\n" << ed.StateText();
    EXPECT_FALSE(ed.Said("Farbanzahl"));
    const int points = s.Int("points");

    ASSERT_TRUE(ed.Command(32848)); // .MOD Objekt exportieren
    const Window type = ed.WaitWindow("^Festlegung des Modelltyps$");
    ASSERT_NE(type, 0u) << "the model type was not asked";
    Sleep(500);
    ed.Keys(type, "Return"); // the type it has
    ASSERT_TRUE(ed.ChooseInDialog("Objekt bzw. Modelldarstellung speichern", (home / "WIEDER.MOD").string()))
        << "no export dialog";
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < end && ColourLines(ReadBytes(home / "WIEDER.MOD")).size() < 256)
        Sleep(200);
    EXPECT_EQ(ColourLines(ReadBytes(home / "WIEDER.MOD")), ColourLines(text));

    ASSERT_TRUE(ed.Command(32860)); // Einfügen an selektiertem Punkt > Objekt...
    ASSERT_TRUE(ed.ChooseInDialog("Objekt importieren", file.string())) << "no dialog for the object";
    ASSERT_TRUE(
        ed.Answer("Das Modell hat 256 Farben, das Objekt bringt 256 mit; ein Modell kann höchstens 256 "
                  "Farben haben.",
                  "Return", 120))
        << "the colours were not counted where they are inserted";
    ASSERT_TRUE(ed.Answer("Beim importieren des Objektes", "Return"));
    Sleep(1000);
    ASSERT_TRUE(ed.ReadState(s));
    EXPECT_EQ(s.Int("objects"), 1) << "the refused insert changed the model";
    EXPECT_EQ(s.Int("colours"), 256);
    EXPECT_EQ(s.Int("points"), points);

    ASSERT_TRUE(ed.Command(32789)); // Projekt schließen
    ed.Answer("Änderungen speichern", "n", 10);
    ASSERT_TRUE(
        ed.WaitState(s, [](const State& st) { return st.Int("objects") == 0 && st.Int("points") == 0; }));
    ASSERT_TRUE(ed.Command(32861)); // .MOD Objekt importieren
    ASSERT_TRUE(ed.ChooseInDialog("Öffnen", file.string())) << "no open dialog";
    EXPECT_TRUE(ed.WaitState(s, opened, 120)) << "the menu did not open the model whole:\n" << ed.StateText();
    EXPECT_FALSE(ed.Said("Farbanzahl"));
    EXPECT_TRUE(ed.CloseAndEnd(main));
}

// Objects inserted one after the other, each a triangle with a texture of 4096 x 4096 at 32 bits (a model
// file well within its ceiling): the insert whose texture the model could not hold beside the others is
// refused where it happens, with the sizes, and changes nothing; every undo step, and the project saved, are
// files the editor opens again.
TEST(ToqTextureLimits, AnInsertPastWhatTheModelHoldsIsRefusedAndTheProjectOpensAgain) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    // The picture made whole: header, then 64 MB of one opaque colour.
    const int side = 4096;
    std::string bmp(54, '\0');
    auto put = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put(10, 54), put(14, 40), put(18, side), put(22, side), put(26, 1), put(28, 32);
    put(34, static_cast<std::uint32_t>(side) * side * 4);
    bmp += std::string(static_cast<std::size_t>(side) * side * 4, '\x7f');
    put(2, static_cast<std::uint32_t>(bmp.size()));
    for (int k = 1; k <= 4; ++k) {
        bmp[54] = static_cast<char>(k); // four different pictures
        WriteBytes(home / "Objekte" / ("Teil" + std::to_string(k) + ".mod"),
                   "FLUGZEUG\nRGBAM 0, 10, 20, 30, 1.00, 50\nP 0,0,0, 0\nP " + std::to_string(k) +
                       ",0,0, 0\nP 0,1,0, 0\nF 3, 0,1,2, 0,-1\nTEX 0,0, 0\nTEX 4095,0, 0\nTEX 0,4095, 0\n"
                       "TEXDATA " +
                       std::to_string(bmp.size()) + ", 4096, 4096, 0\n" + bmp + ";\n");
    }
    bmp = std::string();
    Editor ed(tmp.Path(), {(home / "Objekte" / "Teil1.mod").string()});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main = ed.WaitWindow("^" + kMainTitle);
    ASSERT_NE(main, 0u) << "no main window";
    State s;
    ASSERT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("objects") == 1; }, 180))
        << "the first part was not opened";
    for (int k = 2; k <= 3; ++k) {
        ASSERT_TRUE(ed.Command(32860)); // Einfügen an selektiertem Punkt > Objekt...
        ASSERT_TRUE(ed.ChooseInDialog("Objekt importieren",
                                      (home / "Objekte" / ("Teil" + std::to_string(k) + ".mod")).string()))
            << "no dialog for part " << k;
        ASSERT_TRUE(ed.WaitState(
            s, [k](const State& st) { return st.Int("objects") == k; }, 180))
            << "part " << k << " was not inserted";
    }
    const int points = s.Int("points");
    ASSERT_TRUE(ed.Command(32860));
    ASSERT_TRUE(ed.ChooseInDialog("Objekt importieren", (home / "Objekte" / "Teil4.mod").string()));
    ASSERT_TRUE(ed.Answer("Bytes an Objekttexturen", "Return", 180)) << "the limit was not told";
    const std::string texts = ReadBytes(tmp.Path() / "texts");
    EXPECT_NE(texts.find("höchstens 209715200 Bytes halten"), std::string::npos) << "the limit is not named";
    ASSERT_TRUE(ed.Answer("Beim importieren des Objektes", "Return", 60)) << "the refused line was not named";
    Sleep(1000);
    ASSERT_TRUE(ed.ReadState(s));
    EXPECT_EQ(s.Int("objects"), 3) << "the refused insert changed the model";
    EXPECT_EQ(s.Int("points"), points);
    EXPECT_FALSE(fs::exists(home / "TEX" / "TEX3.BMP")) << "the refused texture was unpacked";
    for (const fs::directory_entry& e : fs::directory_iterator(home / "Undo"))
        EXPECT_LE(fs::file_size(e.path()), 256u << 20) << e.path() << " would not open again";

    ASSERT_TRUE(ed.Command(32772)); // Projekt speichern unter
    ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt speichern", (home / "Teile.mop").string()));
    ASSERT_TRUE(ed.WaitState(
        s,
        [](const State& st) {
            return st.Text("title").rfind(kMainTitle + " - Teile.mop", 0) == 0 && st.Int("modified") == 0;
        },
        180))
        << "the project was not saved:\n"
        << ed.StateText();
    EXPECT_GT(fs::file_size(home / "Teile.mop"), 3u * (64u << 20));
    EXPECT_LE(fs::file_size(home / "Teile.mop"), 256u << 20);
    ASSERT_TRUE(ed.Command(32789)); // Projekt schließen
    ASSERT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("objects") == 0; }, 60));
    ASSERT_TRUE(ed.Command(32787)); // Projekt öffnen
    ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt öffnen", (home / "Teile.mop").string()));
    EXPECT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("objects") == 3; }, 180))
        << "the saved project did not open again";
    EXPECT_FALSE(ed.Said("kann nicht gelesen werden"));
    EXPECT_TRUE(ed.CloseAndEnd(main));
}

} // namespace
