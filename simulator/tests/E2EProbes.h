#pragma once
// What the end-to-end host reports beside the run state: where the model and the camera stand, how
// often the model was read, and what the dialog in front shows (sheet page, start lists, the lines
// of the focused parameter list), and how often it asked for a sync to disk. "key value" lines, numbers
// only.
#include <ostream>

// Counts the flown model's reads from now on (chains the program's own hook).
void InstallProbeHooks();
void WriteProbes(std::ostream& out);
