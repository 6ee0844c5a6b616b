#pragma once
// A menu resource as plain data: popups, command items and separators. Texts are UTF-8 with '&'
// before the mnemonic letter and an optional "\t" before the shortcut text ("Start\tF4").
// The programs write their menus with these in code; language packs replace the texts by id.
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct MenuItem {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    int id = 0;                  // command id (Command items only)
    std::string text;            // Command and Popup items
    std::vector<MenuItem> items; // Popup items only

    static MenuItem Command(int id, std::string text) { return {Kind::Command, id, std::move(text), {}}; }
    static MenuItem Separator() { return {Kind::Separator, 0, {}, {}}; }
    static MenuItem Popup(std::string text, std::vector<MenuItem> items) {
        return {Kind::Popup, 0, std::move(text), std::move(items)};
    }
};

// A menu bar or a context menu: the items of the top level.
struct MenuResource {
    int id = 0;
    std::vector<MenuItem> items;
};

} // namespace platform
