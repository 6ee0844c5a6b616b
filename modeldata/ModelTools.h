#pragma once
// Model operations the export needs: colour and point use, deleting an unused colour or point
// with every index renumbered, and merging byte-identical object textures.
#include <string>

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
// Drops object texture `slot`: the groups that use it lose their texture, later records and their TEX files
// move down.
void RemoveObjectTexture(ModelRecord& m, int slot, bool release);
// Drops the object textures whose in-use flag is 0, moving later records and their TEX files down.
void CompactObjectTextures(ModelRecord& m, bool release);
void MergeDuplicateTextures(ModelRecord& m);
