/*
 * Tests language packs against ResourceRegistry. A registry holds German built-in strings, menus
 * and dialog texts. A pack text in [Strings], [menuN] and [DialogN] sections replaces entries by
 * id or by menu position key. A broken pack is refused with a German message that begins "Zeile
 * N:" or names the encoding, and the pack already in force stays. UseBuiltIn brings back the
 * German texts. ListLanguagePacks lists the .lng files of a folder.
 */
#include "platform/ui/Resources.h"

#include "TestApp.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The built-in German texts: strings 61287 and 10; menu 128 with two popups, the second holding a
// nested popup; and the caption and control 1180 of dialog 186.
ResourceRegistry GermanResources() {
    ResourceRegistry r;
    r.AddStrings({{61287, "Bereit."}, {10, "Simulation angehalten."}});
    r.AddMenu({128,
               {MenuItem::Popup("&Datei", {MenuItem::Command(32771, "Simulation &öffnen ..."),
                                           MenuItem::Separator(), MenuItem::Command(57665, "&Beenden")}),
                MenuItem::Popup("&Simulation",
                                {MenuItem::Command(32783, "&Start  \tF4"),
                                 MenuItem::Popup("Bildmodus", {MenuItem::Command(32792, "im Fenster")})})}});
    r.AddDialogTexts(186, {{ResourceRegistry::kCaption, "Sprachauswahl"}, {1180, "Liste"}});
    return r;
}

} // namespace

TEST(LanguagePack, ReplacesStringsMenuTextsAndDialogTexts) {
    ResourceRegistry r = GermanResources();
    // The pack uses CRLF line ends and a lower-case section name. A second line for 61287 is
    // ignored because the first one counts. P0 names the first top-level popup and P1.1 the second
    // item of the second popup, while command items are keyed by their id. Key 0 in a dialog
    // section is the caption.
    const char* pack = "\xEF\xBB\xBF# English\r\n"
                       "[Strings]\r\n"
                       "61287=Ready.\r\n"
                       "61287=ignored, the first line counts\r\n"
                       "7=Line one\\r\\nLine two\\tTab \\\\ back\\q\r\n"
                       "\r\n"
                       "[menu128]\r\n"
                       "P0=&File\r\n"
                       "57665=E&xit\r\n"
                       "32783=&Start\\tF4\r\n"
                       "P1.1=Display mode\r\n"
                       "[Dialog186]\r\n"
                       "0=Language\r\n";
    std::string error;
    ASSERT_TRUE(r.LoadLanguagePackText(pack, &error)) << error;

    EXPECT_EQ(r.String(61287), "Ready.");
    EXPECT_EQ(r.String(10), "Simulation angehalten."); // not in the pack: German stays
    EXPECT_EQ(r.String(7), "Line one\r\nLine two\tTab \\ back\\q");
    // An id that is neither built in nor in the pack gives an empty string.
    EXPECT_EQ(r.String(12345), "");
    EXPECT_TRUE(r.HasString(7));

    // The menu merges both sources: items the pack leaves out, such as "Simulation &öffnen ..."
    // and "im Fenster", keep their German text.
    const MenuResource menu = r.Menu(128);
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0].text, "&File");
    EXPECT_EQ(menu.items[0].items[0].text, "Simulation &öffnen ...");
    EXPECT_EQ(menu.items[0].items[2].text, "E&xit");
    EXPECT_EQ(menu.items[1].text, "&Simulation");
    EXPECT_EQ(menu.items[1].items[0].text, "&Start\tF4");
    EXPECT_EQ(menu.items[1].items[1].text, "Display mode");
    EXPECT_EQ(menu.items[1].items[1].items[0].text, "im Fenster");

    EXPECT_EQ(r.DialogText(186, ResourceRegistry::kCaption), "Language");
    EXPECT_EQ(r.DialogText(186, 1180), "Liste");

    // UseBuiltIn drops the pack, so every text is German again, including the caption asked for by
    // id 0.
    r.UseBuiltIn();
    EXPECT_EQ(r.String(61287), "Bereit.");
    EXPECT_EQ(r.Menu(128).items[0].text, "&Datei");
    EXPECT_EQ(r.DialogText(186, 0), "Sprachauswahl");
}

TEST(LanguagePack, TheBuiltInIdsAreTheKeysAPackReplaces) {
    const ResourceRegistry r = GermanResources();
    // The ids come out ascending even though 61287 was added first. The menu keys follow the menu
    // depth first: popups by their position path (P0, P1, P1.1), commands by their id, and
    // separators get no key.
    EXPECT_EQ(r.StringIds(), (std::vector<int>{10, 61287}));
    EXPECT_EQ(r.MenuIds(), std::vector<int>{128});
    EXPECT_EQ(r.MenuTextKeys(128), (std::vector<std::string>{"P0", "32771", "57665", "P1", "32783", "P1.1", "32792"}));
    EXPECT_TRUE(r.MenuTextKeys(999).empty());
    EXPECT_EQ(r.DialogTextIds(), (std::vector<std::pair<int, int>>{{186, 0}, {186, 1180}}));
}

TEST(LanguagePack, BrokenPackIsRefusedAndChangesNothing) {
    struct Case {
        const char* text;
        const char* error; // start of the message
    };
    // Each case starts from a registry that already holds a pack. The cases cover a key before any
    // section, a missing '=', a non-numeric or too-large id, menu paths that are empty or have an
    // empty part, unknown sections, including [Menu] without an id, a missing ']', and invalid
    // UTF-8. Line numbers count every line, comment lines too.
    const Case cases[] = {
        {"61287=Ready.\n", "Zeile 1: Text vor"},
        {"[Strings]\n61287 Ready.\n", "Zeile 2: '=' fehlt"},
        {"[Strings]\nabc=Ready.\n", "Zeile 2: ungültige Nummer"},
        {"[Strings]\n99999999999=x\n", "Zeile 2: ungültige Nummer"},
        {"[Menu128]\nP=x\n", "Zeile 2: ungültige Nummer"},
        {"[Menu128]\nP1..2=x\n", "Zeile 2: ungültige Nummer"},
        {"# ok\n[Bitmaps]\n1=x\n", "Zeile 2: unbekannter Abschnitt"},
        {"[Menu]\n1=x\n", "Zeile 1: unbekannter Abschnitt"},
        {"[Strings\n", "Zeile 1: ']' fehlt"},
        {"[Strings]\n1=\xC3\x28\n", "Die Sprachdatei ist kein UTF-8"},
        {"[Strings]\n1=\xE0\x80\x80\n", "Die Sprachdatei ist kein UTF-8"}, // overlong
        {"[Strings]\n1=\xE2\x82\n", "Die Sprachdatei ist kein UTF-8"},     // cut short
    };
    for (const Case& c : cases) {
        ResourceRegistry r = GermanResources();
        ASSERT_TRUE(r.LoadLanguagePackText("[Strings]\n61287=Ready.\n"));
        std::string error;
        EXPECT_FALSE(r.LoadLanguagePackText(c.text, &error)) << c.text;
        // rfind with position 0 finds the text only at the start, so the check tests that the
        // message begins with the expected prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        EXPECT_EQ(r.String(61287), "Ready.") << c.text; // the pack in force stays
    }
}

TEST(LanguagePack, LoadsFromFileAndReportsAMissingOne) {
    ui_test::TempDir dir;
    dir.Write("SPRACHEN/English.lng", "[Strings]\n10=Simulation stopped.\n");
    ResourceRegistry r = GermanResources();
    const std::string folder = dir.Path().string();
    // The stored spelling differs in case from the files on disk.
    ASSERT_TRUE(r.LoadLanguagePack(folder + "\\sprachen\\english.lng"));
    EXPECT_EQ(r.String(10), "Simulation stopped.");

    std::string error;
    // A missing file is refused with its name in the message, and the string loaded before keeps
    // its value.
    EXPECT_FALSE(r.LoadLanguagePack(folder + "\\SPRACHEN\\none.lng", &error));
    EXPECT_NE(error.find("none.lng"), std::string::npos);
    EXPECT_EQ(r.String(10), "Simulation stopped.");
}

// Eleven .lng files sit beside readme.txt, a file named only ".lng" and a folder named folder.lng.
// The default listing sorts without regard to case, accepts an upper-case extension, cuts each
// name at its first dot and keeps ten entries, so "zulu" falls off the end.
TEST(LanguagePack, ListingSortsCutsNamesAndStopsAtTen) {
    ui_test::TempDir dir;
    for (const char* name : {"zulu.lng", "Deutsch.lng", "english.LNG", "italian.v2.lng", "a.lng", "b.lng",
                             "c.lng", "d.lng", "e.lng", "f.lng", "g.lng", "readme.txt", ".lng"})
        dir.Write(std::string("SPRACHEN/") + name, "[Strings]\n");
    std::filesystem::create_directories(dir.Path() / "SPRACHEN" / "folder.lng");

    // "Sprachen" differs in case from the SPRACHEN folder on disk, and the listing still finds it.
    const auto packs = ListLanguagePacks(dir.Path().string() + "\\Sprachen");
    std::vector<std::string> names, files;
    for (const auto& p : packs) {
        names.push_back(p.name);
        files.push_back(p.fileName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "Deutsch", "e", "english", "f", "g", "italian"}));
    EXPECT_EQ(files[4], "Deutsch.lng");
    EXPECT_EQ(files[9], "italian.v2.lng"); // the pack is loaded by its file name, not the cut name

    // With a limit of 20 and the cut at the last dot, all eleven real packs are listed, and
    // "italian.v2" keeps its inner dot.
    const auto editorNames = ListLanguagePacks(dir.Path().string() + "\\SPRACHEN", 20, PackNameCut::LastDot);
    ASSERT_EQ(editorNames.size(), 11u); // ".lng" names nothing
    EXPECT_EQ(editorNames[9].name, "italian.v2");

    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListLanguagePacks(dir.Path().string() + "\\missing").empty());
}
