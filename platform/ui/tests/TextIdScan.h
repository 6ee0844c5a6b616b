#pragma once
// The language-pack checks read the program's own sources: every text id a call passes to one of
// the text functions (a number, or a named constant defined in the scanned sources) must have an
// entry in each language pack, and no message may be shown from a text written into the call.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace program_test {

struct TextIdUse {
    int id = 0;
    std::string where; // "folder/File.cpp:123"
    std::string call;  // the function called
};

struct TextIdScan {
    std::vector<TextIdUse> ids;
    // Calls whose id is a name the scan could not resolve to one number.
    std::vector<std::string> unresolved;
    // Message calls with a text literal where the text of an id belongs ("Message(0, "...")").
    std::vector<std::string> literalMessages;
};

// Scans the .cpp and .h files under `folders` (relative to `sourceRoot`, test folders left out) for
// calls `name(<id>, ...)` and `name(<id>)` of each function in `calls`; a conditional id
// (`name(c ? <id> : <id>)`) gives both.
TextIdScan ScanTextIds(const std::string& sourceRoot, const std::vector<std::string>& folders,
                       const std::vector<std::string>& calls, const std::vector<std::string>& messageCalls);

// Texts written into the sources and given to a widget as they are: a label's, button's, group box's,
// check box's, action's or menu's text, a form row's label, a window title, a list's header, a tooltip. "file:line text"
// for each literal with a word in it; a literal inside a call of a text function (any call but
// QString's conversions and tr) counts as translated. Test folders are left out.
std::vector<std::string> LiteralWidgetTexts(const std::string& sourceRoot, const std::vector<std::string>& folders);

// Every string literal of the .cpp and .h files under `folders` (test folders left out), its escapes
// resolved: the texts a program has written into its code, its built-in German texts among them.
std::set<std::string> SourceLiterals(const std::string& sourceRoot, const std::vector<std::string>& folders);

// The keys a language pack gives twice in one section ("[Strings] 61238"): the first one counts, so
// a second one (often left by a merge) hides a text. Empty when there is none.
std::vector<std::string> DuplicateKeys(const std::string& packText);

} // namespace program_test
