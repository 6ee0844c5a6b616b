// What an import may bring into the model, through the real program on an X server of its own: a model
// file with the largest colour table opened as a model (command line and menu) comes back with its colours
// and exports them again, and an object whose colours or textures the model cannot hold is refused where it
// is inserted, with the counts and the limit, changing nothing. toq_e2e is toq with a state file to poll, a
// file of command ids it runs as menu items and a file of the texts its windows show.
#include "platform/image/tests/PalettePicture.h"
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "modeldata/ProjectFile.h"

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

// A model file whose textures, padded, come to more than a model may hold (two of 2049 x 2049 and one of
// 1025 x 2049 at 32 bits, 42 MB in the file, held as 4096 x 4096 and 2048 x 4096), opened from the command
// line: those the bound leaves no room for whole are brought down and told once. An object whose
// texture the model could not hold beside them whole is brought down to the room left where it is inserted,
// and told; every undo step, and the project saved, are files the editor opens again.
TEST(ToqTextureLimits, AnInsertPastTheRoomLeftIsBroughtDownAndTheProjectOpensAgain) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    // A picture of one opaque colour, `k` its first byte so that no two are alike.
    struct Picture {
        int width, height, k;
    };
    // A part with a triangle for each picture, which an unused texture would not keep. Made in one string
    // of its full size: the larger part is 42 MB, and every copy of it is slow under the sanitizers.
    auto part = [](int k, std::initializer_list<Picture> pictures) {
        std::string text = "FLUGZEUG\nRGBAM 0, 10, 20, 30, 1.00, 50\nP 0,0,0, 0\nP " + std::to_string(k) +
                           ",0,0, 0\nP 0,1,0, 0\n";
        std::size_t size = text.size() + 128 * pictures.size();
        for (const Picture& p : pictures)
            size += 64 + static_cast<std::size_t>(p.width) * p.height * 4;
        text.reserve(size);
        for (const Picture& p : pictures) {
            const std::uint32_t pixels = static_cast<std::uint32_t>(p.width) * p.height * 4;
            text += "TEXDATA " + std::to_string(54 + pixels) + ", " + std::to_string(p.width) + ", " +
                    std::to_string(p.height) + ", 0\n";
            const std::size_t bmp = text.size();
            text.append(54, '\0');
            auto put = [&text, bmp](std::size_t at, std::uint32_t v) {
                for (int i = 0; i < 4; ++i)
                    text[bmp + at + i] = static_cast<char>(v >> (8 * i));
            };
            text[bmp] = 'B', text[bmp + 1] = 'M';
            put(2, 54 + pixels), put(10, 54), put(14, 40), put(18, p.width), put(22, p.height), put(26, 1);
            put(28, 32), put(34, pixels);
            text.append(pixels, '\x7f');
            text[bmp + 54] = static_cast<char>(p.k);
            text += ";\n";
        }
        for (std::size_t t = 0; t < pictures.size(); ++t) {
            const std::string n = std::to_string(t);
            text += "F 3, 0,1,2, 0,-1\nTEX 0,0, " + n + "\nTEX 2048,0, " + n + "\nTEX 0,2048, " + n + "\n";
        }
        return text;
    };
    WriteBytes(home / "Objekte" / "Teil1.mod", part(1, {{2049, 2049, 1}, {2049, 2049, 2}, {1025, 2049, 3}}));
    WriteBytes(home / "Objekte" / "Teil2.mod", part(2, {{2049, 2049, 7}}));
    Editor ed(tmp.Path(), {(home / "Objekte" / "Teil1.mod").string()});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main = ed.WaitWindow("^" + kMainTitle);
    ASSERT_NE(main, 0u) << "no main window";
    State s;
    ASSERT_TRUE(ed.Answer("wurden verkleinert", "Return", 50)) << "the textures brought down were not told";
    EXPECT_TRUE(ed.Said("Zeile 10: 1025 x 2049 auf "));
    EXPECT_FALSE(ed.Said("Zeile 6: 2049 x 2049 auf ")) << "the first texture has room whole";
    EXPECT_FALSE(ed.Said("Zeile 8: 2049 x 2049 auf ")) << "the second texture has room whole";
    ASSERT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("objects") == 1 && st.Int("textures") == 3; }, 30))
        << "the model was not opened with its textures:\n"
        << ed.StateText();
    EXPECT_FALSE(ed.Said("Bytes an Objekttexturen"));
    // The editor's copies of the textures, in its working folder.
    fs::path texFolder;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(ed.Home()))
        if (e.path().filename() == "TEX0.BMP") texFolder = e.path().parent_path();
    ASSERT_FALSE(texFolder.empty()) << "no copy of the textures";
    auto texFiles = [&texFolder] {
        int n = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(texFolder))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(texFiles(), 3);
    ASSERT_TRUE(ed.Command(32860)); // Einfügen an selektiertem Punkt > Objekt...
    ASSERT_TRUE(ed.ChooseInDialog("Objekt importieren", (home / "Objekte" / "Teil2.mod").string()));
    ASSERT_TRUE(ed.Answer("Teil2.mod wurden verkleinert", "Return", 50))
        << "the insert brought down was not told";
    EXPECT_FALSE(ed.Said("Bytes an Objekttexturen")) << "the insert was refused";
    EXPECT_FALSE(ed.Answer("Beim importieren des Objektes", "Return", 2)) << "the insert failed";
    ASSERT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("objects") == 2 && st.Int("textures") == 4; }, 30))
        << "the object was not inserted with its texture:\n"
        << ed.StateText();
    EXPECT_EQ(texFiles(), 4);
    for (const fs::directory_entry& e : fs::directory_iterator(home / "Undo"))
        EXPECT_LE(fs::file_size(e.path()), ProjectFileLimits::kMaxFileBytes)
            << e.path() << " would not open again";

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
    EXPECT_GT(fs::file_size(home / "Teile.mop"), 2u * (64u << 20));
    EXPECT_LE(fs::file_size(home / "Teile.mop"), ProjectFileLimits::kMaxFileBytes);
    ASSERT_TRUE(ed.Command(32789)); // Projekt schließen
    ASSERT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("objects") == 0; }, 60));
    ASSERT_TRUE(ed.Command(32787)); // Projekt öffnen
    ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt öffnen", (home / "Teile.mop").string()));
    EXPECT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("objects") == 2 && st.Int("textures") == 4; }, 30))
        << "the saved project did not open again";
    EXPECT_FALSE(ed.Said("kann nicht gelesen werden"));
    EXPECT_TRUE(ed.CloseAndEnd(main));
}

// A picture wider than a texture can be, named by a model file: opened as the model and inserted as an
// object, each time the editor says once which picture it keeps smaller, from and to what size, and why.
TEST(ToqTextureLimits, APictureKeptSmallerThanItIsIsToldOnceAtEachRead) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    const fs::path file = home / "Objekte" / "Band.mod";
    // An 8192 x 8 bitmap at 24 bits, one grey.
    std::string bmp(54, '\0');
    auto put = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put(2, 54 + 8192 * 3 * 8), put(10, 54), put(14, 40), put(18, 8192), put(22, 8), put(26, 1), put(28, 24);
    bmp.append(8192 * 3 * 8, '\x50');
    WriteBytes(home / "Objekte" / "BAND.BMP", bmp);
    WriteBytes(file, "FLUGZEUG\nRGBAM 0, 10, 20, 30, 1.00, 50\nP 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\n"
                     "TEXTUR \"BAND.BMP\", 0\nF 3, 0,1,2, 0,-1\nTEX 0,0, 0\nTEX 255,0, 0\nTEX 0,255, 0\n");
    Editor ed(tmp.Path(), {file.string()});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main = ed.WaitWindow("^" + kMainTitle);
    ASSERT_NE(main, 0u) << "no main window";
    const std::string told = "BAND.BMP: 8192 x 8 auf 4096 x 4 Pixel, größer als die 4096 x 4096 Pixel";
    for (const char* read : {"opened", "inserted"}) {
        SCOPED_TRACE(read);
        if (std::string(read) == "inserted") {
            ASSERT_TRUE(ed.Command(32860)); // Einfügen an selektiertem Punkt > Objekt...
            ASSERT_TRUE(ed.ChooseInDialog("Objekt importieren", file.string()));
        }
        ASSERT_TRUE(ed.Answer(told, "Return", 60)) << "the smaller picture was not told";
        EXPECT_FALSE(ed.Answer("verkleinert", "Return", 3)) << "told twice";
    }
    State s;
    EXPECT_TRUE(ed.WaitState(s, [](const State& st) {
        return st.Int("objects") == 2 && st.Int("textures") == 2;
    })) << ed.StateText();
    EXPECT_TRUE(ed.CloseAndEnd(main));
}

// The process's peak resident memory in KiB (VmHWM), 0 when it cannot be read.
long PeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}


// Different pictures of 4096 x 4096 at 8 bits a pixel named by a model file of 1 KB were counted as their
// 8-bit copies and held at 32 bits: 24 of them took 4.6 GB and a black window for over a minute. Counted as
// the programs hold them, those the bound does not keep whole are brought down and told once, and the
// editor opens the model within 1.5 GiB (the sanitizers' own included). It is ended as soon as it passes
// that, so that an editor without the bound cannot take the machine. Ten pictures (1.9 GB before) keep the
// sanitizer build, which decodes each unoptimised, within its time; bench/README.md has the 24 in Release.
TEST(ToqTextureLimits, AModelNamingTenLargePalettePicturesOpensWithinTheBoundOfItsTextures) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    constexpr long kBoundKb = 1536L * 1024;
    constexpr int kPictures = 10;
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    const fs::path file = home / "Objekte" / "Bilder.mod";
    fs::create_directories(file.parent_path());
    std::string text = "FLUGZEUG\nRGBAM 0, 10, 20, 30, 1.00, 50\nP 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\n";
    for (int k = 0; k < kPictures; ++k) {
        const std::string name = "BILD" + std::to_string(k) + ".BMP";
        const fs::path picture = file.parent_path() / name;
        ASSERT_TRUE(testing_support::WritePalettePicture(picture.string(), k)) << picture;
        text += "TEXTUR \"" + name + "\", 0\n";
    }
    for (int k = 0; k < kPictures; ++k)
        text += "F 3, 0,1,2, 0,-1\nTEX 0,0, " + std::to_string(k) + "\nTEX 255,0, " + std::to_string(k) +
                "\nTEX 0,255, " + std::to_string(k) + "\n";
    WriteBytes(file, text);
    const auto start = std::chrono::steady_clock::now();
    Editor ed(tmp.Path(), {file.string()});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    long peak = 0;
    bool told = false;
    for (const auto end = start + std::chrono::seconds(50);
         !told && std::chrono::steady_clock::now() < end;) {
        peak = std::max(peak, PeakKb(ed.Run().Pid()));
        if (peak > kBoundKb) break;
        told = ed.Answer("BILD2.BMP: 4096 x 4096 auf ", "Return", 0.3);
    }
    ASSERT_LE(peak, kBoundKb) << "the editor held " << peak / 1024 << " MiB while it read the model";
    ASSERT_TRUE(told) << "the pictures brought down were not told";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Window main = ed.WaitWindow("^" + kMainTitle);
    ASSERT_NE(main, 0u) << "no main window";
    State s;
    EXPECT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("textures") == kPictures; }))
        << ed.StateText();
    peak = std::max(peak, PeakKb(ed.Run().Pid()));
    EXPECT_LE(peak, kBoundKb) << peak / 1024 << " MiB";
    std::printf("peak memory: %ld MiB, model told after %.1f s\n", peak / 1024, seconds);
    EXPECT_TRUE(ed.CloseAndEnd(main));
}

} // namespace
