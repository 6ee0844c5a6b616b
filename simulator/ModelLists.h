#pragma once
// What the model dialogs list: the model meshes (.MOD) and engine sounds (.WAV) below a type folder
// with their display names, the model parameter files (.PAR) as a folder tree, and the scenery
// options' sky and raster names.
#include "platform/base/Paths.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using NamePairs = std::vector<std::pair<std::string, std::string>>; // (display, file)

// The walks below a type folder go this many folder levels deep; deeper folders are neither
// opened nor listed. Linked folders are never followed, and names holding a backslash (which a
// stored path cannot name) are left out.
inline constexpr int kModelListDepth = platform::kFolderSearchDepth;
// Folders the walks have read so far: each folder once per walk (tests check the walk's cost by it).
std::size_t ModelListFolderReads();

// The longest model-list text the model parameter dialog hands back.
inline constexpr std::size_t kModelListTextChars = 200;
// Every list below offers only what can be chosen and kept: a name the settings (and the parameter file)
// cannot hold as it is, or one beyond its limit, is left out, and its path goes to `leftOut` so the dialog
// can name it.
//
// "(TALVER): Trainer" for a model of the type folder itself, "Marke\Kunstflug\Alpha" below it;
// cut at the last '.'. Only models that can be opened by the name handed back: regular files (or links to
// them) whose list text and path are within the dialog's and the simulator's limits.
std::vector<std::string> ScanModelFiles(const std::string& typeFolder,
                                        std::vector<std::string>* leftOut = nullptr);
// The sounds as (display, file) pairs; "name_" files are the second of a pair and not listed;
// elektro, zweitakt and viertakt show under their string-table names.
NamePairs ScanSoundFiles(const std::string& typeFolder, const std::function<std::string(int)>& text,
                         std::vector<std::string>* leftOut = nullptr);
// The model list's text handed back: ": " becomes "\", "(TALVER)\" goes.
std::string ModelNameFromDisplay(std::string display);
// The display text of a model name of the parameter table.
std::string ModelDisplayFromName(const std::string& name);
std::string SoundFileFromDisplay(std::string display);

// The most parameter files a type folder's tree lists.
inline constexpr std::size_t kParFileListMax = 500;
struct ParTreeNode {
    std::string text;
    int file = -1; // index into the paths, -1 for the root and folders
    std::vector<ParTreeNode> children;
};
// The .PAR tree of a type folder: its own files under "(TALVER)", sub-folders with their files after
// their sub-folders. At most `maxFiles` files; `paths` gets "HELI\SUB\name.PAR" (folder upper-cased).
// The files found after the first `maxFiles` go to `beyondList`, so the dialog can name them too.
ParTreeNode ParFileTree(const std::string& typeFolder, const std::string& rootText,
                        std::vector<std::string>& paths, std::size_t maxFiles = kParFileListMax,
                        std::vector<std::string>* leftOut = nullptr,
                        std::vector<std::string>* beyondList = nullptr);

// The sky ("UMWELT\*.SKY") or raster ("UMWELT\RASTER\*.BMP") names: title up to the last '.' (a sky
// file "a.b.sky" is "a.b"), known titles by their string-table names.
NamePairs SkyNames(const std::function<std::string(int)>& text, std::vector<std::string>* leftOut = nullptr);
NamePairs RasterNames(const std::function<std::string(int)>& text,
                      std::vector<std::string>* leftOut = nullptr);
// The note a dialog shows below its lists for the files left out (empty when none): `format` (text 954, say)
// with the first few paths, or whatever stands for each file (a path and its reason), for its "%s".
std::string LeftOutNote(const std::vector<std::string>& leftOut, const std::string& format);
std::string FirstOf(const NamePairs& pairs, const std::string& second);
std::string SecondOf(const NamePairs& pairs, const std::string& first);
