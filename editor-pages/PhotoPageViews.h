#pragma once
// The defined views of the multi-view bitmap as the face and wheel pages offer them as texture
// sources, and the colour each view gives the faces and wheels textured from it.
#include <string>
#include <utility>
#include <vector>

#include "modeldata/FaceOps.h"

// Code and name of every defined view, in slot order.
std::vector<std::pair<int, std::string>> TextureViewList();
// The name of a texture source as the lists show it: "keine", "Objekttextur" or the view's name.
std::string TextureSourceText(int source);
FaceViewColours FaceTextureColours();
