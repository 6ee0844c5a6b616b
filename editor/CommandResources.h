#pragma once
// The texts, menus and accelerator table of the editor's command set, registered beside the
// shell's resources (German built in; the English pack replaces them by id).
#include <span>
#include <string>
#include <vector>

#include "platform/ui/CommandRegistry.h"

void RegisterCommandResources();
// The built-in German strings of the command set (ids and texts), for the language-pack check.
std::vector<int> CommandStringIds();
std::string CommandBuiltInString(int id);
// Accelerator table 128 without the keys the key filter consumes first (they never reach it).
std::span<const platform::Accelerator> EditorAccelerators();
// The whole table as the resource lists it: (virtual-key text, command id).
struct AcceleratorEntry {
    const char* key;
    int id;
};
std::span<const AcceleratorEntry> AcceleratorTable128();
