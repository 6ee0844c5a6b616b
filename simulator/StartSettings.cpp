#include "simulator/StartSettings.h"

// Copies the switches field by field: the world start and display switches go into SimParams
// (SIM_SOUND into SimSound), and the panorama heli and plane start kind and ext go into panoStart.
void ApplySwitches(const SimSwitches& s, SimParams& sp, PanoStartWish& panoStart) {
    sp.HELISTART = s.HELISTART;
    sp.FLUGZEUGSTART = s.FLUGZEUGSTART;
    sp.KOLLISIONSERKENNUNG = s.KOLLISIONSERKENNUNG;
    sp.DATENANZEIGE = s.DATENANZEIGE;
    sp.HINTERHERFLUG = s.HINTERHERFLUG;
    sp.SimSound = s.SIM_SOUND;
    panoStart.heliKind = s.HELISTART_PANO;
    panoStart.heliExt = s.HELISTART_PANO_EXT;
    panoStart.planeKind = s.FLUGZEUGSTART_PANO;
    panoStart.planeExt = s.FLUGZEUGSTART_PANO_EXT;
}
