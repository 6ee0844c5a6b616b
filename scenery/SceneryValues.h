#pragma once
// The scenery values: program-wide settings of the 3D world and the panorama choice that the scenery
// build and the scenery dialogs read and write; the settings file only stores them.
#include "geometry/Trans.h"

#include <string>

extern std::string Himmel;     // title of the sky file under UMWELT\ (at most 39 characters)
extern int Platzrundenanzeige; // bit 1: asphalt runway circuit, bit 2: grass runway circuit
extern int Bodentexturen;
extern int Windsack;
extern int Wolkenbild;
extern int Dunst;
extern std::string Rastertyp; // title of the raster bitmap under UMWELT\RASTER, or "Kein Raster"
extern int Seitenraster;
extern int Rasterweite;  // 10 to 100
extern std::string Pano; // path of the panorama scenery (.wlp); empty: the 3D world
extern int Panoaufloesung;
extern int PanoramaMode; // 1 when Pano names a panorama

// Written by the sky file (and by a panorama's lighting).
extern float LightScaleOffset;

// The value of "Kein Raster" as the settings store it.
constexpr const char* kNoRaster = "Kein Raster";

// Sets every value to its default.
void ResetSceneryValues();
