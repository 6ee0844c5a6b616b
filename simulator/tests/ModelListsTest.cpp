#include "simulator/ModelLists.h"

#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string Text(int id) {
    switch (id) {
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
    auto models = ScanModelFiles("FLUGZEUG");
    std::sort(models.begin(), models.end());
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0], "(TALVER): A.B");
    EXPECT_EQ(models[1], "(TALVER): Trainer");
    EXPECT_EQ(models[2], "Marke\\Kunstflug\\Alpha");
    EXPECT_EQ(ModelNameFromDisplay("(TALVER): Trainer"), "Trainer");
    EXPECT_EQ(ModelNameFromDisplay("Marke\\Kunstflug\\Alpha"), "Marke\\Kunstflug\\Alpha");
    EXPECT_EQ(ModelDisplayFromName("Trainer"), "(TALVER): Trainer");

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
    EXPECT_EQ(paths[static_cast<std::size_t>(marke.children[1].file)], "FLUGZEUG\\MARKE\\Alpha.par");
    ParFileTree("FLUGZEUG", "F", paths, 2);
    EXPECT_EQ(paths.size(), 2u); // more files than the list holds: the rest is left out
}

TEST(ModelLists, SkyAndRasterTitles) {
    testing_support::TempDir dir;
    dir.Write("UMWELT/Sonnig.SKY", "x");
    dir.Write("UMWELT/a.b.sky", "x");
    dir.Write("UMWELT/RASTER/Eigen.bmp", "x");
    const NamePairs sky = SkyNames(Text);
    ASSERT_EQ(sky.size(), 2u);
    EXPECT_EQ(sky[0], (std::pair<std::string, std::string>("a.b", "a.b"))); // the title up to the last dot
    EXPECT_EQ(sky[1], (std::pair<std::string, std::string>("sonnig", "Sonnig")));
    EXPECT_EQ(FirstOf(sky, "Sonnig"), "sonnig");
    EXPECT_EQ(SecondOf(sky, "sonnig"), "Sonnig");
    EXPECT_EQ(FirstOf(sky, "unbekannt"), "unbekannt");
    const NamePairs raster = RasterNames(Text);
    ASSERT_EQ(raster.size(), 2u);
    EXPECT_EQ(raster.back().second, "Kein Raster");
}

} // namespace
