#pragma once
// The editor's built-in (German) texts and menus, registered with the program's resources.
#include <string>
#include <vector>

void RegisterEditorResources();
// The built-in German text of a string id ("" when unknown).
std::string BuiltInString(int id);
// Every id of the built-in string table.
std::vector<int> BuiltInStringIds();
