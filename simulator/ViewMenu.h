#pragma once
// What a right click on the render view opens, from the pick distances of the model, the scenery and
// the windsock (each left at its start value when nothing of it lies under the pointer).
constexpr float kPickModelStart = 1e8f, kPickSceneryStart = 1e8f, kPickWindsockStart = 1.1e8f;

enum class ViewMenuChoice {
    Playback, // menu 173: end the played flight
    Scenery,  // menu 170 (also for empty sky)
    Windsock, // no menu: the wind page of the simulation parameters opens at once
    Model,    // menu 171 (helicopter) or 172 (aeroplane)
};

ViewMenuChoice ChooseViewMenu(float model, float scenery, float windsock, bool playbackRunning);
// The menu resource of a choice; 0 for the windsock.
int ViewMenuId(ViewMenuChoice choice, int modelType);
