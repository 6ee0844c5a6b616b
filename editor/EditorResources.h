#pragma once
// The editor's built-in (German) texts and menus, registered with the program's resources.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

void RegisterEditorResources();
// The built-in German text of a string id ("" when unknown).
std::string BuiltInString(int id);
// Every id of the built-in string table.
std::vector<int> BuiltInStringIds();

// The other areas of the editor (the model pages) add their German strings and dialog texts from
// static objects; RegisterEditorResources registers them with the shell's own, and BuiltInString
// knows them, so that a language pack translates their messages too.
bool AddBuiltInStrings(std::initializer_list<std::pair<int, const char*>> strings);
bool AddBuiltInDialogTexts(int dialogId, std::initializer_list<std::pair<int, const char*>> texts);
