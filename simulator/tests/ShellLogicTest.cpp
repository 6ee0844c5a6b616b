// Start-up decisions, the window title, help pages, web links and the path functions.
#include <gtest/gtest.h>

#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"
#include "simulator/ShellLogic.h"

#include <filesystem>
#include <fstream>

namespace {

// Same helper as in the shell action tests: parent folders first, binary mode, no error check.
void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// "switchTo" is an index into the listed packs, with -1 for no switch. For example, no saved
// choice with user "english" gives 1, the position of "english" in the list. A saved "ENGLISH"
// also gives 1, so the match ignores letter case. An unknown saved name with user "deutsch" stays
// on the current pack 0. A saved "deutsch" missing from the list falls back to index 0, the first
// listed pack.
TEST(StartupDecision, Languages) {
    const std::vector<std::string> two{"deutsch", "english"};
    const std::vector<std::string> noGerman{"english", "spanish"};
    struct Case {
        std::vector<std::string> names;
        int current;
        std::string saved, user;
        bool menu, ask;
        int switchTo;
    } cases[] = {
        {{}, -1, "english", "english", false, false, -1},
        {{"english"}, -1, "english", "english", false, false, -1}, // one pack: no menu, no switch
        {two, 0, "", "english", true, false, 1},
        {two, 0, "", "deutsch", true, false, -1},
        {two, 0, "", "francaise", true, true, -1}, // the dialog decides
        {two, 0, "deutsch", "english", true, false, -1},
        {noGerman, -1, "deutsch", "english", true, false, 0}, // first listed pack
        {two, 0, "ENGLISH", "deutsch", true, false, 1},
        {two, 0, "klingon", "deutsch", true, false, -1},
    };
    for (const Case& c : cases) {
        LanguageDecision d = DecideLanguage(c.names, c.current, c.saved, c.user);
        EXPECT_EQ(c.menu, d.insertMenu) << c.saved << "/" << c.user;
        EXPECT_EQ(c.ask, d.askUser) << c.saved << "/" << c.user;
        EXPECT_EQ(c.switchTo, d.switchTo) << c.saved << "/" << c.user;
    }
    // A locale with no pack of its own, such as "nl", falls back to "english".
    EXPECT_EQ("francaise", LanguageForLocale("fr"));
    EXPECT_EQ("english", LanguageForLocale("nl"));
}

TEST(StartupDecision, ChannelAssignmentAndColourDepth) {
    EXPECT_TRUE(NeedsChannelAssignment(9, 1));
    EXPECT_FALSE(NeedsChannelAssignment(8, 1));
    EXPECT_FALSE(NeedsChannelAssignment(12, 0));
    EXPECT_TRUE(ColourDepthUsable(16));
    EXPECT_TRUE(ColourDepthUsable(24)) << "X11 reports 32-bit visuals as depth 24";
    EXPECT_TRUE(ColourDepthUsable(32));
    EXPECT_FALSE(ColourDepthUsable(8));
    EXPECT_FALSE(ColourDepthUsable(15));
}

TEST(WindowTitle, ParameterFileAndPlayback) {
    // The parameter file's path is shown without its first folder ("HELI\\"), and the changed
    // suffix is added only when the flag is set. During playback the playback name replaces the
    // file, with no suffix even when changed is true. A title is cut to 199 characters.
    EXPECT_EQ("TALVER Modellflugsimulation - Trainer\\Heli.PAR (geändert)",
              WindowTitle("TALVER Modellflugsimulation", false, "", "HELI\\Trainer\\Heli.PAR", true,
                          " (geändert)"));
    EXPECT_EQ("T - Alpha.PAR", WindowTitle("T", false, "", "Flugzeug\\Alpha.PAR", false, "!"));
    EXPECT_EQ("T - Rundflug", WindowTitle("T", true, "Rundflug", "HELI\\x.PAR", true, "!"));
    EXPECT_EQ(199u, WindowTitle("T", false, "", std::string(400, 'a'), false, "").size());
}

TEST(PairList, FirstMatchWinsAndFallsBackToTheText) {
    CStringPairList list;
    list.Add("A", "x");
    list.Add("B", "x");
    // FirstOf returns the first pair whose second text matches, so "A" wins over "B". SecondOf
    // returns its argument unchanged when no first text matches it, and the match counts letter
    // case.
    EXPECT_EQ("A", list.FirstOf("x"));
    EXPECT_EQ("Z", list.SecondOf("Z"));
    EXPECT_EQ("x", list.SecondOf("B"));
    EXPECT_EQ("a", list.SecondOf("a")) << "case counts";
    for (int i = 0; i < 3000; ++i)
        list.Add("n", "m");
    EXPECT_EQ(5000, list.Count());
}

TEST(Files, HelpLinksAndModelSearch) {
    testing_support::TempDir dir;
    WriteFile(dir.Path() / "english.hlp" / "ixmodp.htm", "<html>model</html>");
    WriteFile(dir.Path() / "francaise.hlp" / "ixmodp.htm", "");
    WriteFile(dir.Path() / "deutsch.hlp" / "index.htm", "<html>index</html>");
    // The empty French page counts as missing, so the English one is used. An empty language name
    // gives the German folder.
    EXPECT_EQ("english.hlp\\ixmodp.htm", HelpPagePath("francaise", "ixmodp"))
        << "an empty page counts as missing";
    EXPECT_EQ("deutsch.hlp\\index.htm", HelpPagePath("", "index"));
    // The topic exists for French through its English fallback. "ixhwerr" has no page in any
    // language.
    EXPECT_TRUE(HelpTopicExists("francaise", "ixmodp"));
    EXPECT_FALSE(HelpTopicExists("deutsch", "ixhwerr"));

    WriteFile(dir.Path() / "HELI" / "Alpha" / "Alpha.mod", "x");
    WriteFile(dir.Path() / "HELI" / "Alpha" / "b-site.url",
              "[InternetShortcut]\r\nURL=https://b.example/\r\n");
    WriteFile(dir.Path() / "HELI" / "Alpha" / "A-site.url",
              "[InternetShortcut]\r\nURL=https://a.example/\r\n");
    // Of two shortcuts beside the model, the first by name is used, "A-site" before "b-site". The
    // name is the file name without ".url".
    UrlShortcut s = ReadUrlShortcut("HELI\\Alpha\\Alpha.mod");
    EXPECT_EQ("A-site", s.name);
    EXPECT_EQ("https://a.example/", s.url);
    EXPECT_TRUE(ReadUrlShortcut("HELI\\Alpha.mod").name.empty());

    WriteFile(dir.Path() / "HELI" / "Deep" / "More" / "BETA.MOD", "x");
    WriteFile(dir.Path() / "HELI" / "Empty.MOD", "");
    // The model's own subfolder ("Other") is ignored: the file name is looked for, in any letter
    // case, below the type folder, and the path is returned as it is stored on disk.
    EXPECT_EQ("HELI\\Deep\\More\\BETA.MOD", LocateModelFile("Heli\\Other\\beta.mod"));
    EXPECT_EQ("", LocateModelFile("FLUGZEUG\\beta.mod"));
    EXPECT_FALSE(FileExistsNonEmpty("HELI\\Empty.MOD"));
    // A path that exists is returned as it stands, even though the file is empty.
    EXPECT_EQ("HELI\\Empty.MOD", LocateModelFile("HELI\\Empty.MOD")) << "found as it stands, any size";

    // The path helpers work on backslash-separated paths. FileTitlePlus drops the folder and the
    // extension before adding its suffix.
    EXPECT_EQ("x.kal", ReplaceExtension("x.fnc", ".kal"));
    EXPECT_EQ("A\\B\\", FolderOf("A\\B\\c.txt"));
    EXPECT_EQ("c.txt", FileNameOf("A\\B\\c.txt"));
    EXPECT_EQ("c_1", FileTitlePlus("A\\c.txt", "_1"));
}

TEST(ModelFileWatch, ReadsAgainOnlyAfterHalfASecondOfStillness) {
    ModelFileWatch w;
    // Arguments are the stored time, the file's current time and the clock in milliseconds. The
    // change seen at 1000 is first reported at 1950, 500 ms after the last rewrite at 1450. The
    // 1400 and 1900 calls fall short, at 400 and 450 ms.
    EXPECT_FALSE(w.Changed(100, 100, 0));
    EXPECT_FALSE(w.Changed(100, 105, 1000)) << "just changed";
    EXPECT_FALSE(w.Changed(100, 105, 1400));
    EXPECT_FALSE(w.Changed(100, 106, 1450)) << "written again: the wait starts anew";
    EXPECT_FALSE(w.Changed(100, 106, 1900));
    EXPECT_TRUE(w.Changed(100, 106, 1950));
    EXPECT_FALSE(w.Changed(106, 106, 2000)) << "read";
    EXPECT_FALSE(w.Changed(0, 0, 5000)) << "missing, and missing before";
}

// A flown model's file that went missing (its time 0 once the failed read noted it) and comes back is
// read again, after the same half second of stillness.
TEST(ModelFileWatch, AFileThatComesBackIsReadAgain) {
    ModelFileWatch w;
    EXPECT_FALSE(w.Changed(100, 100, 0));
    // The time dropping to 0 at 1000 counts as a change; at 1600, 600 ms later, it is reported.
    EXPECT_FALSE(w.Changed(100, 0, 1000)) << "gone";
    EXPECT_TRUE(w.Changed(100, 0, 1600)) << "gone for half a second: the read reports it";
    EXPECT_FALSE(w.Changed(0, 0, 2000)) << "still gone: not reported again";
    // The file comes back at 3000 with time 110, and it is reported only at 3600, after the same
    // 500 ms of stillness.
    EXPECT_FALSE(w.Changed(0, 110, 3000)) << "back, maybe still being written";
    EXPECT_TRUE(w.Changed(0, 110, 3600)) << "back and still";
}

} // namespace

namespace {

TEST(StatusPane, FlightDataPaneWhileAFlightRunsInTheWindow) {
    const std::string format = "Flugaufzeichnung (%d KBytes).";
    struct Case {
        const char* what;
        bool recording;
        int bytes;
        bool data;
        std::string line;
        std::optional<std::string> shown;
    } cases[] = {
        {"recording start: the header alone", true, 2048, false, "", "Flugaufzeichnung (2 KBytes)."},
        {"kilobytes truncated", true, 2048 + 132 * 100, true, "v=3 m/s", "Flugaufzeichnung (14 KBytes)."},
        {"just below a kilobyte step", true, 3071, false, "", "Flugaufzeichnung (2 KBytes)."},
        {"data display on", false, 0, true, "v=3 m/s", "v=3 m/s"},
        {"data display on, no line yet", false, 0, true, "", std::nullopt},
        {"data display off", false, 0, false, "v=3 m/s", std::nullopt},
    };
    // The size is shown in whole kilobytes, rounded down: 2048 + 13200 = 15248 bytes gives 14, and
    // 3071 gives 2. Without recording, the data line is shown only when the display is on and the
    // line is not empty; otherwise there is no text.
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, FlightDataPaneText(c.recording, c.bytes, c.data, c.line, format)) << c.what;
}

} // namespace

// A model looked for by its name below its type folder is searched as deep as the model lists look, and
// no deeper: the search is the engine sounds' own, and a tree of a thousand levels held up a flight's start.
TEST(Files, TheModelSearchStopsAtTheModelListsDepth) {
    testing_support::TempDir dir;
    std::filesystem::path within = dir.Path() / "HELI", below = dir.Path() / "FLUGZEUG";
    std::string stored = "HELI";
    // Builds a chain exactly kFolderSearchDepth folders deep below HELI: "NEAR.MOD" at its end is
    // found, while "DEEPER.MOD" one level further down is not.
    for (int i = 0; i < platform::kFolderSearchDepth; ++i)
        within /= "d", stored += "\\d";
    // A model 300 levels down below FLUGZEUG lies beyond the search depth and is never found.
    for (int i = 0; i < 300; ++i)
        below /= "d";
    WriteFile(within / "NEAR.MOD", "x");
    WriteFile(within / "d" / "DEEPER.MOD", "x");
    WriteFile(below / "FAR.MOD", "x");
    EXPECT_EQ(LocateModelFile("HELI\\Other\\near.mod"), stored + "\\NEAR.MOD");
    EXPECT_EQ(LocateModelFile("HELI\\deeper.mod"), "");
    EXPECT_EQ(LocateModelFile("FLUGZEUG\\far.mod"), "");
}
