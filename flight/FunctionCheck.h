#pragma once
// Which control functions the loaded model needs and still lacks a channel for (reads the parameter table).
#include "transmitter/Funktion.h"

#include <string>

// Appends the names of the functions the model type needs that have no channel; first = the lowest
// such function in check order, -1 when none.
void ListUnassignedFunctions(int modelType, const FunktionEntry* table, std::string& text, int& first,
                             const HoverHoldView& holds = {});
