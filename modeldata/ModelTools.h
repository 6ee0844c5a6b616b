#pragma once
// Model operations the export needs: colour and point use, deleting an unused colour or point
// with every index renumbered, and merging byte-identical object textures.
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "modeldata/ModelRecord.h"

bool ModelIsColourUsed(const ModelRecord& m, int colour);
// The group uses the colour as its colour, a lid, a second colour or a rim colour (255 there is "none").
bool GroupUsesColour(const ModelGroup& g, int colour);
// Deletes a colour: its groups and rotors go, later colours move down (the colours page never
// offers colour 0; the export removes an unused colour 0 too).
void ModelDeleteColour(ModelRecord& m, int colour);
// True when nothing refers to the point (the points page's usage text would be empty).
bool ModelPointIsFree(const ModelRecord& m, int point);
// Removes a point and renumbers every point index of the model.
void ModelDeletePoint(ModelRecord& m, int point);
int CountUnusedColours(const ModelRecord& m); // from index 2 on
int CountUnusedPoints(const ModelRecord& m);
// Drops object texture `slot`: the groups that use it lose their texture, the later records and their TEX
// files move down.
void RemoveObjectTexture(ModelRecord& m, int slot, bool release);
// Drops the object textures whose in-use flag is 0 the same way, each kept file renamed once. When a file
// cannot be renamed the folder and the model stay as they were and the failure is shown (once for the same
// file and reason): false.
bool CompactObjectTextures(ModelRecord& m, bool release);
// Points the groups of each texture in use at the first one whose file holds the same bytes, then drops
// the textures no longer in use.
void MergeDuplicateTextures(ModelRecord& m);
// How a TEX file is renamed; tests put in one that fails. An empty one restores the real rename.
using TextureRename = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to,
                                         std::error_code& ec)>;
void SetTextureRenameForTests(TextureRename rename);
