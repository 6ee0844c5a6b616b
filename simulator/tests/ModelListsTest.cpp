/*
 * Checks the scans that build the model, sound, parameter-file, sky and raster lists from files
 * written into a temporary folder, which the scans find by relative name. Each test writes files
 * through TempDir, runs one or more scans and compares display texts, stored paths, ordering and
 * which files are left out. Some tests read ModelListFolderReads before and after a scan to count
 * the folders it opened. The last test also saves and reloads settings through the shared app
 * state, so any test that runs after it sees those globals reset and refilled.
 */
#include "simulator/ModelLists.h"

#include "flight/ParamTable.h"
#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"
#include "scenery/SceneryValues.h"
#include "simulator/AppState.h"
#include "simulator/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "modeldata/ModelLimits.h"

namespace {

// Text lookup handed to the scans, which call it by id to title known names. Any other id yields
// "#" and the number, so 5 gives "#5" and would show up plainly in a failed comparison.
std::string Text(int id) {
    switch (id) {
    // Through these ids zweitakt.wav lists as "Zweitakt", Sub/ELEKTRO.WAV as "Sub\Elektro",
    // Sonnig.SKY as "sonnig", and the raster list ends with "Kein Raster".
    case 61284:
        return "Elektro";
    case 61285:
        return "Zweitakt";
    case 61218:
        return "Kein Raster";
    case 61277:
        return "sonnig";
    default:
        return "#" + std::to_string(id);
    }
}

TEST(ModelLists, ModelsAndSounds) {
    testing_support::TempDir dir;
    dir.Write("FLUGZEUG/Trainer.MOD", "x");
    dir.Write("FLUGZEUG/A.B.MOD", "x");
    dir.Write("FLUGZEUG/Marke/Kunstflug/Alpha.Mod", "x");
    dir.Write("HELI/zweitakt.wav", "x");
    dir.Write("HELI/zweitakt_.wav", "x");
    dir.Write("HELI/my_sound.wav", "x");
    dir.Write("HELI/Sub/ELEKTRO.WAV", "x");
    // A file in the type folder itself is shown with the "(TALVER): " prefix, while one in a
    // sub-folder is shown by its relative path with backslashes and no prefix. The extension
    // matches whatever its case, so Alpha.Mod counts.
    auto models = ScanModelFiles("FLUGZEUG");
    // The order is not under test here; after sorting, "(" comes before letters, so both top-level
    // files come first.
    std::sort(models.begin(), models.end());
    ASSERT_EQ(models.size(), 3u);
    // Only the last extension is cut off, so A.B.MOD lists as "A.B".
    EXPECT_EQ(models[0], "(TALVER): A.B");
    EXPECT_EQ(models[1], "(TALVER): Trainer");
    EXPECT_EQ(models[2], "Marke\\Kunstflug\\Alpha");
    // The prefix is removed only where it is present: a sub-folder name passes through unchanged,
    // and ModelDisplayFromName adds the prefix back.
    EXPECT_EQ(ModelNameFromDisplay("(TALVER): Trainer"), "Trainer");
    EXPECT_EQ(ModelNameFromDisplay("Marke\\Kunstflug\\Alpha"), "Marke\\Kunstflug\\Alpha");
    EXPECT_EQ(ModelDisplayFromName("Trainer"), "(TALVER): Trainer");

    // Each pair is (title, file stem). Four files are written, but only three are listed, because
    // zweitakt_.wav does not appear. The order is not sorted, so this checks the scan's own order,
    // with the sub-folder entry first.
    const NamePairs sounds = ScanSoundFiles("HELI", Text);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], (std::pair<std::string, std::string>("Sub\\Elektro", "Sub\\ELEKTRO")));
    EXPECT_EQ(sounds[1], (std::pair<std::string, std::string>("my_sound", "my_sound")));
    EXPECT_EQ(sounds[2], (std::pair<std::string, std::string>("Zweitakt", "zweitakt")));
}

TEST(ModelLists, ParTreeAndLimit) {
    testing_support::TempDir dir;
    dir.Write("FLUGZEUG/Trainer.PAR", "x");
    dir.Write("FLUGZEUG/Marke/Alpha.par", "x");
    dir.Write("FLUGZEUG/Marke/Sub/Beta.PAR", "x");
    std::vector<std::string> paths;
    // The files in the type folder sit under a "(TALVER)" node, and each sub-folder is a node of
    // its own. A leaf's file field indexes into paths.
    const ParTreeNode root = ParFileTree("FLUGZEUG", "Flugzeuge", paths);
    EXPECT_EQ(root.text, "Flugzeuge");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].text, "(TALVER)");
    EXPECT_EQ(root.children[0].children[0].text, "Trainer");
    const ParTreeNode& marke = root.children[1];
    EXPECT_EQ(marke.text, "Marke");
    ASSERT_EQ(marke.children.size(), 2u);
    EXPECT_EQ(marke.children[0].text, "Sub"); // sub-folders before the folder's own files
    EXPECT_EQ(marke.children[1].text, "Alpha");
    // The stored path upper-cases each folder part but keeps the file name as it was written.
    EXPECT_EQ(paths[static_cast<std::size_t>(marke.children[1].file)], "FLUGZEUG\\MARKE\\Alpha.par");
    // More files than the list holds: the rest is left out, and named.
    std::vector<std::string> notKept, beyond;
    // The limit of 2 is below the 3 files. paths still held three entries from the call above, so
    // its size of 2 shows that the call refills the vector rather than appending to it.
    ParFileTree("FLUGZEUG", "F", paths, 2, &notKept, &beyond);
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_TRUE(notKept.empty());
    ASSERT_EQ(beyond.size(), 1u);
    // Which file falls beyond the limit is not fixed, so the kept and the dropped paths are merged
    // and sorted before they are compared.
    std::vector<std::string> all = paths;
    all.push_back(beyond[0]);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"FLUGZEUG\\MARKE\\Alpha.par", "FLUGZEUG\\MARKE\\SUB\\Beta.PAR",
                                             "FLUGZEUG\\Trainer.PAR"}));
}

TEST(ModelLists, SkyAndRasterTitles) {
    testing_support::TempDir dir;
    dir.Write("UMWELT/Sonnig.SKY", "x");
    dir.Write("UMWELT/a.b.sky", "x");
    dir.Write("UMWELT/RASTER/Eigen.bmp", "x");
    // The sky list reads the .SKY files in UMWELT. Each pair is (title, file stem).
    const NamePairs sky = SkyNames(Text);
    ASSERT_EQ(sky.size(), 2u);
    EXPECT_EQ(sky[0], (std::pair<std::string, std::string>("a.b", "a.b"))); // the title up to the last dot
    EXPECT_EQ(sky[1], (std::pair<std::string, std::string>("sonnig", "Sonnig")));
    // FirstOf maps a stem to its title and SecondOf maps a title to its stem. A name found in
    // neither comes back unchanged.
    EXPECT_EQ(FirstOf(sky, "Sonnig"), "sonnig");
    EXPECT_EQ(SecondOf(sky, "sonnig"), "Sonnig");
    EXPECT_EQ(FirstOf(sky, "unbekannt"), "unbekannt");
    // One .bmp in UMWELT/RASTER plus the appended "Kein Raster" entry gives a size of 2.
    const NamePairs raster = RasterNames(Text);
    ASSERT_EQ(raster.size(), 2u);
    EXPECT_EQ(raster.back().second, "Kein Raster");
}

} // namespace

namespace {

// Joins times copies of part, each followed by a backslash, and then last, so Repeat("d", 2, "m")
// gives "d\d\m".
std::string Repeat(const std::string& part, int times, const std::string& last) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += part + "\\";
    return s + last;
}

} // namespace

// A chain of folders deeper than the walks go, each level holding a model, a sound and a parameter
// file: what lies within the bound is listed, nothing below it, and every folder is read once.
TEST(ModelLists, DeepChainStopsAtTheBoundReadingEachFolderOnce) {
    testing_support::TempDir dir;
    // Eight levels beyond the bound make sure the bound, not the files, ends the walk.
    const int levels = kModelListDepth + 8;
    std::string rel = "HELI";
    for (int i = 1; i <= levels; ++i) {
        rel += "/d";
        dir.Write(rel + "/m.MOD", "x");
        dir.Write(rel + "/s.WAV", "x");
        dir.Write(rel + "/p.PAR", "x");
    }
    // HELI itself plus one folder for each level within the bound, which is kModelListDepth + 1
    // reads.
    const auto folders = static_cast<std::size_t>(kModelListDepth) + 1; // the type folder and its levels

    std::size_t before = ModelListFolderReads();
    const auto models = ScanModelFiles("HELI");
    EXPECT_EQ(ModelListFolderReads() - before, folders);
    // HELI holds no files, so levels 1 to kModelListDepth give one model each.
    ASSERT_EQ(models.size(), static_cast<std::size_t>(kModelListDepth));
    EXPECT_EQ(models.front(), Repeat("d", kModelListDepth, "m")); // sub-folders come first
    EXPECT_EQ(models.back(), "d\\m");

    before = ModelListFolderReads();
    const NamePairs sounds = ScanSoundFiles("HELI", Text);
    EXPECT_EQ(ModelListFolderReads() - before, folders);
    ASSERT_EQ(sounds.size(), static_cast<std::size_t>(kModelListDepth));
    EXPECT_EQ(sounds.front().second, Repeat("d", kModelListDepth, "s"));

    before = ModelListFolderReads();
    std::vector<std::string> paths;
    // The type folder is passed in lower case, yet every stored path starts with "HELI\" and
    // upper-case "D" folders.
    const ParTreeNode root = ParFileTree("heli", "Helis", paths);
    EXPECT_EQ(ModelListFolderReads() - before, folders);
    ASSERT_EQ(paths.size(), static_cast<std::size_t>(kModelListDepth));
    EXPECT_EQ(paths.front(), Repeat("D", kModelListDepth, "p.PAR").insert(0, "HELI\\"));
    int depth = 0;
    // The chain is the root's last child. The walk follows the first child of each node and counts
    // the nodes named "d" until it reaches a node without children.
    const ParTreeNode* node = &root.children.back();
    while (node->text == "d") {
        ++depth;
        if (node->children.empty()) break;
        node = &node->children.front();
    }
    EXPECT_EQ(depth, kModelListDepth); // no empty folder node below the bound either
    // Each stored path, backslashes included, must name a file that exists.
    for (const std::string& p : paths)
        EXPECT_TRUE(platform::FileExists(p)) << p;
}

// Linked folders are not followed: neither a loop back up nor a way out of the working folder.
TEST(ModelLists, LinkedFoldersAreNotFollowed) {
    testing_support::TempDir dir;
    dir.Write("HELI/top.MOD", "x");
    dir.Write("HELI/a/x.MOD", "x");
    dir.Write("HELI/a/x.PAR", "x");
    // Three directory links: loop points back up to HELI, out leaves the temporary folder, and
    // self points at HELI itself.
    std::filesystem::create_directory_symlink("..", dir.Path() / "HELI/a/loop");
    std::filesystem::create_directory_symlink(dir.Path().parent_path(), dir.Path() / "HELI/a/out");
    std::filesystem::create_directory_symlink(dir.Path() / "HELI", dir.Path() / "HELI/self");

    const std::size_t before = ModelListFolderReads();
    EXPECT_EQ(ScanModelFiles("HELI"), (std::vector<std::string>{"a\\x", "(TALVER): top"}));
    // Only HELI and a are read. None of the three links is opened.
    EXPECT_EQ(ModelListFolderReads() - before, 2u);
    std::vector<std::string> paths;
    const ParTreeNode root = ParFileTree("HELI", "Helis", paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"HELI\\A\\x.PAR"}));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[1].text, "a");
    EXPECT_EQ(root.children[1].children.size(), 1u); // the file only, no linked folders
}

// A name holding a backslash cannot be named by a stored path (which reads it as a folder
// separator), so it is not listed: everything listed opens.
TEST(ModelLists, NamesHoldingABackslashAreLeftOut) {
    testing_support::TempDir dir;
    dir.Write("HELI/ok.PAR", "x");
    // On this platform a backslash is an ordinary character in a name, so this writes one file
    // literally named a\b.PAR.
    dir.Write("HELI/a\\b.PAR", "x");
    dir.Write("HELI/a\\b.MOD", "x");
    dir.Write("HELI/c\\d.WAV", "x");
    // A folder whose own name holds a backslash drops everything inside it as well.
    dir.Write("HELI/x\\y/z.PAR", "x");
    dir.Write("HELI/x\\y/z.MOD", "x");
    dir.Write("UMWELT/a\\b.SKY", "x");
    dir.Write("UMWELT/RASTER/a\\b.BMP", "x");
    std::vector<std::string> paths;
    const ParTreeNode root = ParFileTree("HELI", "Helis", paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"HELI\\ok.PAR"}));
    EXPECT_EQ(root.children.size(), 1u);
    EXPECT_TRUE(ScanModelFiles("HELI").empty());
    EXPECT_TRUE(ScanSoundFiles("HELI", Text).empty());
    EXPECT_TRUE(SkyNames(Text).empty());
    EXPECT_EQ(RasterNames(Text).size(), 1u); // the "no raster" entry only
}

// The lists offer only what can be opened by the name they hand back: no named pipe (whose opening
// waited for a writer), no link to a device, no model whose list text the dialog cuts short.
TEST(ModelLists, OnlyFilesThatOpenByTheirNameAreOffered) {
    testing_support::TempDir dir;
    dir.Write("HELI/ok.MOD", "x");
    dir.Write("HELI/ok.PAR", "x");
    dir.Write("HELI/ok.WAV", "x");
    std::filesystem::create_symlink("ok.MOD", dir.Path() / "HELI/linked.MOD"); // a link to a file counts
    for (const char* name : {"pipe.MOD", "pipe.PAR", "pipe.WAV"})
        ASSERT_EQ(::mkfifo((dir.Path() / "HELI" / name).c_str(), 0600), 0);
    for (const char* name : {"device.MOD", "device.PAR", "device.WAV"})
        std::filesystem::create_symlink("/dev/zero", dir.Path() / "HELI" / name);
    // fits makes "(TALVER): " plus the name exactly room characters long, and over is one
    // character more. deepFits does the same after the four characters of "sub\".
    const std::size_t room = kModelListTextChars;
    const std::string fits(room - std::string("(TALVER): ").size(), 'a'), over = fits + "a";
    const std::string deepFits(room - 4, 'b'), deepOver = deepFits + "b";
    for (const std::string& name :
         {"HELI/" + fits, "HELI/" + over, "HELI/sub/" + deepFits, "HELI/sub/" + deepOver})
        dir.Write(name + ".MOD", "x");

    auto models = ScanModelFiles("HELI");
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<std::string>{"(TALVER): " + fits, "(TALVER): linked", "(TALVER): ok",
                                                "sub\\" + deepFits}));
    for (const std::string& m : models) {
        // Each display text is turned back into the path a model load would use, and that path
        // must exist within both length limits.
        const std::string path = "HELI\\" + ModelNameFromDisplay(m) + ".MOD";
        EXPECT_LE(m.size(), kModelListTextChars);
        EXPECT_LE(path.size(), ModFileLimits::kMaxPathChars);
        EXPECT_TRUE(platform::FileExists(path)) << path;
    }
    std::vector<std::string> paths;
    ParFileTree("HELI", "Helis", paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"HELI\\ok.PAR"}));
    const NamePairs sounds = ScanSoundFiles("HELI", Text);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].second, "ok");
}

// The lists offer only what the settings keep as it is: a .PAR path within the settings' length, names in
// the settings file's character set, sky and raster titles within theirs. The rest is left out and named.
// What is offered comes back from a saved settings file unchanged.
TEST(ModelLists, OnlyNamesTheSettingsKeepAreOfferedAndTheRestIsNamed) {
    testing_support::TempDir dir;
    const std::string a200(200, 'a'), b200(200, 'b');
    // "HELI\" + 200 + "\" + 200 + "\" + n + "\p.PAR": 511 characters with n = 98.
    const std::string parFits = "HELI/" + a200 + "/" + b200 + "/" + std::string(98, 'c') + "/p.PAR";
    const std::string parOver = "HELI/" + a200 + "/" + b200 + "/" + std::string(99, 'c') + "/p.PAR";
    const std::string parIssue = "HELI/" + a200 + "/" + b200 + "/" + std::string(200, 'd') + "/x.PAR"; // 613
    // "sss…\snd" is 251 + 1 + 3 = 255 characters as stored, and soundOver is 256.
    const std::string soundFits = std::string(255 - 4, 's') + "/" + "snd", soundOver = soundFits + "x";
    // A file to write and whether the scans should offer it.
    struct Case {
        std::string file;
        bool offered;
    };
    const Case cases[] = {
        {"HELI/J\xC3\xBCrgen.PAR", true},      // Jürgen: within Windows-1252
        {"HELI/\xC5\x81o\xC5\x9B.PAR", false}, // Łoś
        {parFits, true},
        {parOver, false},
        {parIssue, false},
        {"HELI/\xC5\x81o\xC5\x9B.MOD", false},
        {"HELI/Gr\xC3\xB6\xC3\x9F"
         "e.MOD",
         true}, // Größe
        {"HELI/\xC5\x81o\xC5\x9B.WAV", false},
        {"HELI/" + soundFits + ".WAV", true},
        {"HELI/" + soundOver + ".WAV", false},
        {"UMWELT/" + std::string(39, 'k') + ".SKY", true},
        {"UMWELT/" + std::string(40, 'l') + ".SKY", false},
        {"UMWELT/\xC5\x81o\xC5\x9B.SKY", false},
        {"UMWELT/RASTER/" + std::string(39, 'r') + ".BMP", true},
        {"UMWELT/RASTER/" + std::string(40, 't') + ".BMP", false},
        {"UMWELT/RASTER/\xC5\x81o\xC5\x9B.BMP", false},
    };
    for (const Case& c : cases)
        dir.Write(c.file, "x");

    std::vector<std::string> leftOut;
    std::vector<std::string> pars;
    // A limit of 500 lies far above the file count, so only the settings rules leave files out.
    // Every scan below appends to the same leftOut.
    ParFileTree("HELI", "Helis", pars, 500, &leftOut);
    const std::vector<std::string> models = ScanModelFiles("HELI", &leftOut);
    const NamePairs sounds = ScanSoundFiles("HELI", Text, &leftOut);
    const NamePairs skies = SkyNames(Text, &leftOut), rasters = RasterNames(Text, &leftOut);
    // Each entry ends with "|", so a search for "path|" matches only where a listed entry ends
    // with that path.
    std::string listed;
    for (const std::string& p : pars)
        listed += p + "|";
    for (const std::string& m : models)
        listed += "HELI\\" + ModelNameFromDisplay(m) + ".MOD|";
    for (const auto& s : sounds)
        listed += "HELI\\" + s.second + ".WAV|";
    for (const auto& s : skies)
        listed += "UMWELT\\" + s.second + ".SKY|";
    for (const auto& r : rasters)
        listed += "UMWELT\\RASTER\\" + r.second + ".BMP|";
    std::string named;
    for (const std::string& l : leftOut)
        named += platform::ToUpper1252(l) + "|";
    for (const Case& c : cases) {
        std::string stored = c.file;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        SCOPED_TRACE(stored.substr(0, 60));
        // The comparison runs on text upper-cased in Windows-1252, because the stored paths
        // upper-case their folder parts.
        const bool isListed =
            platform::ToUpper1252(listed).find(platform::ToUpper1252(stored) + "|") != std::string::npos;
        const bool isNamed = named.find(platform::ToUpper1252(stored) + "|") != std::string::npos;
        EXPECT_EQ(isListed, c.offered);
        EXPECT_EQ(isNamed, !c.offered) << "a file left out is named";
    }
    // The note puts the names in place of %s, and when there are more than a few names it counts
    // the rest after "(+". An empty list gives an empty note.
    const std::string note = LeftOutNote(leftOut, "Not offered:\n%s");
    EXPECT_EQ(note.rfind("Not offered:\n", 0), 0u);
    EXPECT_NE(note.find("(+"), std::string::npos) << "more than a few: the rest counted";
    EXPECT_TRUE(LeftOutNote({}, "%s").empty());

    // What is offered is what a saved settings file gives back.
    ResetAppState();
    ResetSceneryValues();
    // For each offered .PAR, the loop sets the file, sky, raster, model and sound, saves, clears
    // the globals, loads again and expects the same values back.
    for (const std::string& p : pars) {
        Parameterfile = p;
        Himmel = skies.front().second;
        Rastertyp = rasters.front().second;
        SetSlotName(PhysikParamTable[HelSlot::MOD_NAME], ModelNameFromDisplay(models.front()));
        SetSlotName(PhysikParamTable[HelSlot::HELI_SND_NAME], sounds.front().second);
        PhysikParamTable[0].info = ParamInfo{0, 10, 11, 66, 76};
        platform::Profile profile = SettingsProfile(".\\TALVER.INI");
        ASSERT_TRUE(SaveSettings(profile, {})) << p;
        // The names are read back from the slots after saving, so the check compares against what
        // the slots actually hold.
        const std::string mod = SlotName(PhysikParamTable[HelSlot::MOD_NAME]),
                          snd = SlotName(PhysikParamTable[HelSlot::HELI_SND_NAME]);
        // The values are cleared so that only the load can restore them.
        Parameterfile.clear();
        Himmel.clear();
        Rastertyp.clear();
        ASSERT_EQ(platform::ReadStatus::Ok, LoadSettings(profile, true));
        EXPECT_EQ(Parameterfile, p);
        EXPECT_EQ(Himmel, skies.front().second);
        EXPECT_EQ(Rastertyp, rasters.front().second);
        EXPECT_EQ(SlotName(PhysikParamTable[HelSlot::MOD_NAME]), mod);
        EXPECT_EQ(SlotName(PhysikParamTable[HelSlot::HELI_SND_NAME]), snd);
    }
}
