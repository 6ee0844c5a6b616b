#pragma once
// The panorama's hand-over to the scenery build: the active panorama object and the branch that loads it.
#include "scenery/Pano.h"
#include "scenery/WorldSetup.h"

// The simulation slots of the panorama's camera place (height, x, z), fixed by the load.
constexpr int kPanoCameraHeightSlot = 32;
constexpr int kPanoCameraXSlot = 33;
constexpr int kPanoCameraZSlot = 34;

// The start place a flight wants in a panorama (kind and runway heading in tens of degrees, per model
// type); the settings' HELISTART_PANO, HELISTART_PANO_EXT, FLUGZEUGSTART_PANO, FLUGZEUGSTART_PANO_EXT.
struct PanoStartWish {
    int heliKind = 3, heliExt = 27, planeKind = 100, planeExt = 27;
};
extern PanoStartWish PanoStart;

// The active panorama scenery, null while the 3D world is active. The panorama branch owns it; this
// pointer only lends it.
extern CDXPano* ActivePano;

// Installs the panorama branch into the scenery build (SetPanoramaScenery); `host` shows the splitting
// progress and the messages (null: headless, silent).
void InstallPanoramaScenery(PanoHost* host);
// The branch itself (what InstallPanoramaScenery hands to the build).
PanoramaScenery& PanoramaBranch();
