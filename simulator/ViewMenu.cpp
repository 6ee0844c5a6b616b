/*
 * Picks what a right click on the render view opens and gives the menu resource id for that
 * choice.
 */
#include "simulator/ViewMenu.h"

#include "simulator/Commands.h"

ViewMenuChoice ChooseViewMenu(float model, float scenery, float windsock, bool playbackRunning) {
    if (playbackRunning) return ViewMenuChoice::Playback;
    // The scenery wins a tie with the model but not one with the windsock. With nothing picked,
    // the start values 1e8, 1e8 and 1.1e8 give Scenery.
    if (scenery <= model && scenery < windsock) return ViewMenuChoice::Scenery;
    if (windsock < model) return ViewMenuChoice::Windsock;
    return ViewMenuChoice::Model;
}

int ViewMenuId(ViewMenuChoice choice, int modelType) {
    switch (choice) {
    case ViewMenuChoice::Playback:
        return kMenuPlayback;
    case ViewMenuChoice::Scenery:
        return kMenuScenery;
    case ViewMenuChoice::Windsock:
        return 0;
    case ViewMenuChoice::Model:
        break;
    }
    // Model type 0 is the helicopter menu, any other value the aeroplane menu.
    return modelType == 0 ? kMenuHeli : kMenuPlane;
}
