#pragma once
// The integer settings kept with the simulation parameters as the flight reads them at every reset.
#include "flight/Sim.h"
#include "scenery/PanoScenery.h"
#include "simulator/AppState.h"

// Start places of the 3D world and of a panorama, collision detection, data display and chase view.
void ApplySwitches(const SimSwitches& switches, SimParams& sp, PanoStartWish& panoStart);
