#pragma once
// The panorama's own string-table texts (messages, step texts, start position names).
#include <initializer_list>
#include <string>
#include <vector>

// Our own texts: a panorama that failed gives way to the 3D world.
constexpr int kPanoWorldInstead = 920;
// A panorama that failed at a new resolution stays at the one before ("%d x %d": its size in pixels).
constexpr int kPanoResolutionKept = 921;
// Why a scenery file is refused (each with the byte where the fault lies).
constexpr int kSceneryEndsEarly = 922;
constexpr int kSceneryCountOutOfRange = 923;
constexpr int kSceneryReferenceToNothing = 924;
constexpr int kSceneryValueUnusable = 925;
constexpr int kSceneryPhotoLeavesFolder = 926;
// Start places left out of a scenery (its file named), and why each.
constexpr int kStartPlacesLeftOut = 927;
constexpr int kStartOffTheScenery = 928;
constexpr int kStartDirectionUnusable = 929;
constexpr int kStartNoRoom = 937;
// Stale tiles kept because the photo to cut them again is gone (the photo named), and why each is stale.
constexpr int kTilesKeptWithoutPhoto = 930;
constexpr int kTileOlderThanOverlay = 931;
constexpr int kTileForOtherOverlays = 932;
// Stale tiles kept because the tiles cut again from the photo could not be written (each then with 933).
constexpr int kTilesNotRenewed = 938;
// Why a tile cannot be used.
constexpr int kTileNotWritten = 933;
constexpr int kTileDamaged = 934;
// Textures of the world or the flown model that cannot be used, and why.
constexpr int kTexturesLeftOut = 935;
constexpr int kTextureUnreadable = 936;
// Textures of the flown model (or the world) used smaller than their pictures: each with its sizes and why.
constexpr int kTexturesReduced = 972;
constexpr int kTextureReducedLine = 973;
constexpr int kReducedToLargest = 974;
constexpr int kReducedForRoom = 975;
constexpr int kNamedOnLines = 977; // a picture the model names on more than one line: the name, the lines

// The text of the language in force (the program's string source), else the German one; empty for an
// id the panorama does not own.
std::u16string PanoText(int id);
// The text `id` with its "%s" and "%d" replaced in order by `args`.
std::u16string PanoText(int id, std::initializer_list<std::u16string> args);
std::u16string FillText(std::u16string text, std::initializer_list<std::u16string> args);
std::u16string Utf16Number(long long n);
std::string Utf8(const std::u16string& s);

// A start place of a scenery file left out: its name, where the file puts it and why.
struct StartPlaceLeftOut {
    enum class Why { OffTheScenery, Direction, NoRoom };
    std::u16string name;
    float x = 0, y = 0, z = 0;
    Why why = Why::OffTheScenery;
    int room = 0; // for NoRoom: how many the file may have
};
// The notice that names them, for the file `fileName`.
std::u16string StartPlacesLeftOutText(const std::string& fileName, const std::vector<StartPlaceLeftOut>& places);

// A texture left out: its name (its file, or for one embedded in a model file that file and line) and why.
struct TextureLeftOut {
    std::u16string name;
    std::string sizeText; // too large: "<size> Bytes, höchstens <ceiling>"; empty: no image the rule takes
};
std::u16string TexturesLeftOutText(const std::vector<TextureLeftOut>& textures);
// A texture used smaller: its file, from and to what size, and whether the room the model's other textures
// leave brought it down (else the largest picture a texture has).
struct TextureReduced {
    std::u16string name;
    int fromWidth = 0, fromHeight = 0, toWidth = 0, toHeight = 0;
    bool room = false;
};
// One line a picture, with the count of the lines that name it and the smallest size it is used at.
std::u16string TexturesReducedText(const std::vector<TextureReduced>& textures);
