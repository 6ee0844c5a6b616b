/*
 * Holds the program-wide scenery settings at their start values; ResetSceneryValues writes the
 * same defaults back: sky "sonnig", Bodentexturen, Windsack, Wolkenbild and Dunst at 1, no raster
 * at width 30, no panorama.
 */
#include "scenery/SceneryValues.h"

std::string Himmel = "sonnig";
int Platzrundenanzeige = 0;
int Bodentexturen = 1;
int Windsack = 1;
int Wolkenbild = 1;
int Dunst = 1;
std::string Rastertyp = kNoRaster;
int Seitenraster = 0;
int Rasterweite = 30;
std::string Pano;
int Panoaufloesung = 0;
int PanoramaMode = 0;
float LightScaleOffset = 0;

void ResetSceneryValues() {
    Himmel = "sonnig";
    Platzrundenanzeige = 0;
    Bodentexturen = Windsack = Wolkenbild = Dunst = 1;
    Rastertyp = kNoRaster;
    Seitenraster = 0;
    Rasterweite = 30;
    Pano.clear();
    Panoaufloesung = 0;
    PanoramaMode = 0;
}
