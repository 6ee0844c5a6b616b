#pragma once
// The program's resources: string table, menus and dialog texts by numeric id, German built in.
// A language pack replaces texts by id; menu structure and dialog layout stay in code.
//
// Language pack: a UTF-8 text file (SPRACHEN\<name>.lng, SPRACHEN.TOQ\<name>.lng):
//   # a comment line
//   [Strings]        <string id>=<text>
//   [Menu128]        <command id>=<text> for a command item of menu 128, or
//                    P<pos>[.<pos>...]=<text> for a popup: its position on each level from 0,
//                    separators counted ("P4.4" is item 4 of the popup at position 4)
//   [Dialog137]      <control id>=<text> for dialog 137; control id 0 is the caption
// The text is everything after the first '='; "\r", "\n", "\t" and "\\" are escapes.
// Blank lines are ignored; for an id given twice the first line counts.
#include "platform/ui/MenuDescription.h"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct LanguagePack {
    std::map<int, std::string> strings;
    std::map<int, std::map<std::string, std::string>> menus; // key: command id as text or "P<path>"
    std::map<int, std::map<int, std::string>> dialogs;
};

// On failure `error` names the line and the fault and `out` is untouched.
bool ParseLanguagePack(std::string_view text, LanguagePack& out, std::string& error);

class ResourceRegistry {
  public:
    static constexpr int kCaption = 0; // control id of a dialog's caption

    void AddString(int id, std::string text);
    void AddStrings(std::initializer_list<std::pair<int, const char*>> table);
    void AddStrings(std::span<const std::pair<int, const char*>> table);
    void AddMenu(MenuResource menu);
    void AddDialogTexts(int dialogId, std::initializer_list<std::pair<int, const char*>> texts);

    // Replaces the pack in force. A file that can't be read or parsed changes nothing.
    bool LoadLanguagePack(std::string_view windowsPath, std::string* error = nullptr);
    bool LoadLanguagePackText(std::string_view text, std::string* error = nullptr);
    void UseBuiltIn(); // back to the German texts
    bool HasLanguagePack() const { return hasPack_; }

    // LoadString: the pack's text, else the built-in one, else "".
    std::string String(int id) const;
    // A text that is filled in as a printf format: the pack's only when it takes the same conversions
    // as the built-in text (a pack's "%s" or "%n" must never reach printf), else the built-in one.
    std::string FormatString(int id) const;
    bool HasString(int id) const;
    // The menu with the pack's texts applied; an unknown id gives an empty menu.
    MenuResource Menu(int id) const;
    bool HasMenu(int id) const { return menus_.count(id) != 0; }
    std::string DialogText(int dialogId, int controlId) const;

    // The built-in texts by id, so a check can tell whether a language pack replaces every one. A
    // menu's keys are those of a pack's [Menu<id>] section: command ids and "P<path>" popups.
    std::vector<int> StringIds() const;
    std::vector<int> MenuIds() const;
    std::vector<std::string> MenuTextKeys(int menuId) const;
    std::vector<std::pair<int, int>> DialogTextIds() const; // (dialog, control)

  private:
    std::map<int, std::string> strings_;
    std::map<int, MenuResource> menus_;
    std::map<int, std::map<int, std::string>> dialogs_;
    LanguagePack pack_;
    bool hasPack_ = false;
};

// The one registry of the running program.
ResourceRegistry& AppResources();

struct LanguagePackFile {
    std::string name;     // the file name cut at a '.', case as found
    std::string fileName; // the file name itself: the pack is loaded by this
};
enum class PackNameCut { FirstDot, LastDot }; // the simulator cuts at the first, the editor at the last
// The packs "<folder>\*.lng", sorted case-insensitively, at most `maxCount`.
std::vector<LanguagePackFile> ListLanguagePacks(std::string_view windowsFolder, std::size_t maxCount = 10,
                                                PackNameCut cut = PackNameCut::FirstDot);

} // namespace platform
