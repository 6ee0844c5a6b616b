/*
 * Reads language packs into a LanguagePack and keeps a ResourceRegistry of built-in strings, menus
 * and dialog texts, with a loaded pack laid over them at lookup time. A pack is UTF-8 text of
 * key=value lines in [strings], [menuN] and [dialogN] sections. ParseLanguagePack walks the lines
 * and hands each to ReadSectionHeader or AddPackEntry, which share the current section and its
 * number; the first error stops the parse with a German message naming the line. Lookups ask the
 * pack first and then the built-in tables, so UseBuiltIn or a new pack switches language without
 * touching what was registered.
 */
#include "platform/ui/Resources.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/ui/PlatformTexts.h"

#include <charconv>

namespace platform {
namespace {

// Only spaces and tabs are trimmed; a line's '\r' has already been removed by the caller.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool ParseId(std::string_view s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    // from_chars must consume the whole text: "12a" and "+5" fail, "-5" passes, and a value beyond
    // int yields an error code and fails.
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            switch (s[i + 1]) {
            case 'r': out += '\r'; ++i; continue;
            case 'n': out += '\n'; ++i; continue;
            case 't': out += '\t'; ++i; continue;
            case '\\': out += '\\'; ++i; continue;
            default: break; // an unknown escape stays as written
            }
        }
        out += s[i];
    }
    return out;
}

// "P4.4" -> true; the path must be digits separated by single dots.
bool IsPopupKey(std::string_view key) {
    // More examples: "p12" passes; "P4.", "P.4", "P4..4" and "P" fail, since a dot must follow a
    // digit and the key must end on one.
    if (key.size() < 2 || (key[0] != 'P' && key[0] != 'p')) return false;
    bool digit = false;
    for (std::size_t i = 1; i < key.size(); ++i) {
        if (key[i] >= '0' && key[i] <= '9') {
            digit = true;
        } else if (key[i] == '.' && digit) {
            digit = false;
        } else {
            return false;
        }
    }
    return digit;
}

// `lowerPrefix` matched case-insensitively at the start of `name`.
bool HasPrefix(std::string_view name, std::string_view lowerPrefix) {
    if (name.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = name[i];
        // Only the name is folded, and only ASCII letters, so the prefix must be passed in lower
        // case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

// "Menu128" -> 128
bool SectionNumber(std::string_view name, std::string_view lowerPrefix, int& id) {
    // At least one character must follow the prefix, so "Menu" alone is not a numbered section.
    return name.size() > lowerPrefix.size() && HasPrefix(name, lowerPrefix) &&
           ParseId(name.substr(lowerPrefix.size()), id);
}

std::string LineError(int line, std::string_view what) {
    return "Zeile " + std::to_string(line) + ": " + std::string(what);
}

void ApplyMenuTexts(std::vector<MenuItem>& items, const std::map<std::string, std::string>& texts,
                    const std::string& path) {
    // Commands are keyed by their id in decimal, popups by their position path: "P2" for the item
    // at index 2, "P2.0" for the first item inside it. Positions count every item in the list,
    // commands and popups alike. Pack keys are stored with an upper-case P, so either spelling in
    // the file matches.
    for (std::size_t pos = 0; pos < items.size(); ++pos) {
        MenuItem& item = items[pos];
        if (item.kind == MenuItem::Kind::Command) {
            auto it = texts.find(std::to_string(item.id));
            if (it != texts.end()) item.text = it->second;
        } else if (item.kind == MenuItem::Kind::Popup) {
            const std::string key = path.empty() ? "P" + std::to_string(pos) : path + "." + std::to_string(pos);
            auto it = texts.find(key);
            if (it != texts.end()) item.text = it->second;
            ApplyMenuTexts(item.items, texts, key);
        }
    }
}

void CollectMenuKeys(const std::vector<MenuItem>& items, const std::string& path, std::vector<std::string>& out) {
    // Produces the same keys as ApplyMenuTexts, each parent before its children, in menu order;
    // the two must change together or listed keys stop matching the applied ones.
    for (std::size_t pos = 0; pos < items.size(); ++pos) {
        const MenuItem& item = items[pos];
        if (item.kind == MenuItem::Kind::Command) {
            out.push_back(std::to_string(item.id));
        } else if (item.kind == MenuItem::Kind::Popup) {
            const std::string key = path.empty() ? "P" + std::to_string(pos) : path + "." + std::to_string(pos);
            out.push_back(key);
            CollectMenuKeys(item.items, key, out);
        }
    }
}

enum class PackSection { None, Strings, Menu, Dialog };

// A "[name]" line: the section it opens and that section's number.
bool ReadSectionHeader(std::string_view trimmed, int lineNo, PackSection& section, int& sectionId,
                       std::string& error) {
    // The caller passes a trimmed line that starts with '[', so it is never empty. Example:
    // "[Menu128]" opens menu 128; "[]" and "[menu]" are unknown sections.
    if (trimmed.back() != ']') {
        error = LineError(lineNo, "']' fehlt");
        return false;
    }
    const std::string_view name = Trim(trimmed.substr(1, trimmed.size() - 2));
    int id = 0;
    // A length of 7 with this prefix means the name is exactly "strings", in any case; its section
    // number is 0.
    if (name.size() == 7 && HasPrefix(name, "strings")) {
        section = PackSection::Strings;
    } else if (SectionNumber(name, "menu", id)) {
        section = PackSection::Menu;
    } else if (SectionNumber(name, "dialog", id)) {
        section = PackSection::Dialog;
    } else {
        error = LineError(lineNo, "unbekannter Abschnitt [" + std::string(name) + "]");
        return false;
    }
    sectionId = id;
    return true;
}

// A "key=value" line of the current section.
bool AddPackEntry(std::string_view line, int lineNo, PackSection section, int sectionId, LanguagePack& pack,
                  std::string& error) {
    // The first '=' splits the line, so a value may itself contain '='; a missing '=' is reported
    // even before any section.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        error = LineError(lineNo, "'=' fehlt");
        return false;
    }
    if (section == PackSection::None) {
        error = LineError(lineNo, "Text vor dem ersten Abschnitt");
        return false;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    // The key is trimmed but the value is not: spaces after '=' and at the line end are part of
    // the text.
    std::string value = Unescape(line.substr(eq + 1));
    int id = 0;
    // A popup path is stored as text with its 'P' upper-cased, so "p1.2" and "P1.2" are the same
    // key.
    if (section == PackSection::Menu && IsPopupKey(key)) {
        std::string k(key);
        k[0] = 'P';
        pack.menus[sectionId].emplace(std::move(k), std::move(value));
        return true;
    }
    if (!ParseId(key, id)) {
        error = LineError(lineNo, "ungültige Nummer '" + std::string(key) + "'");
        return false;
    }
    switch (section) {
    // emplace keeps the first entry for a key: after "5=a" and "5=b" in [strings], id 5 reads "a".
    case PackSection::Strings: pack.strings.emplace(id, std::move(value)); break;
    case PackSection::Menu: pack.menus[sectionId].emplace(std::to_string(id), std::move(value)); break;
    case PackSection::Dialog: pack.dialogs[sectionId].emplace(id, std::move(value)); break;
    case PackSection::None: break;
    }
    return true;
}

} // namespace

bool ParseLanguagePack(std::string_view text, LanguagePack& out, std::string& error) {
    // The three-byte prefix is dropped before the UTF-8 check, so it never becomes part of the
    // first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!IsValidUtf8(text)) {
        error = "Die Sprachdatei ist kein UTF-8-Text.";
        return false;
    }
    PackSection section = PackSection::None;
    int sectionId = 0;
    LanguagePack pack;
    int lineNo = 0;
    std::size_t pos = 0;
    // `<=` reads the final line even without a trailing newline; after a final newline it reads
    // one empty line, which is skipped. Lines count from 1.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // CRLF files lose their '\r' here, before trimming and before any value is taken.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // Entries get the untrimmed line so the value keeps its spacing; AddPackEntry trims only
        // the key.
        const bool ok = trimmed.front() == '['
                            ? ReadSectionHeader(trimmed, lineNo, section, sectionId, error)
                            : AddPackEntry(line, lineNo, section, sectionId, pack, error);
        if (!ok) return false;
    }
    // `out` is replaced only on success; a failed parse leaves it as it was.
    out = std::move(pack);
    return true;
}
// A later text for an id replaces the earlier one, as in both AddStrings.
void ResourceRegistry::AddString(int id, std::string text) { strings_[id] = std::move(text); }

void ResourceRegistry::AddStrings(std::initializer_list<std::pair<int, const char*>> table) {
    AddStrings(std::span<const std::pair<int, const char*>>(table.begin(), table.size()));
}

void ResourceRegistry::AddStrings(std::span<const std::pair<int, const char*>> table) {
    for (const auto& [id, text] : table) strings_[id] = text;
}

void ResourceRegistry::AddMenu(MenuResource menu) { menus_[menu.id] = std::move(menu); }

void ResourceRegistry::AddDialogTexts(int dialogId, std::initializer_list<std::pair<int, const char*>> texts) {
    // Texts merge into the dialog's existing table, overwriting only the same control ids.
    auto& dialog = dialogs_[dialogId];
    for (const auto& [id, text] : texts) dialog[id] = text;
}

bool ResourceRegistry::LoadLanguagePack(std::string_view windowsPath, std::string* error) {
    std::string bytes;
    // The read is bounded, so an oversized file is refused before parsing; the size in the message
    // is 0 when FileSize cannot tell.
    switch (ReadFileBounded(windowsPath, bytes, kMaxLanguagePackBytes)) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::CannotRead:
        if (error) *error = "Die Sprachdatei " + std::string(windowsPath) + " kann nicht gelesen werden.";
        return false;
    case ReadStatus::TooLarge:
        if (error)
            *error = "Die Sprachdatei " + std::string(windowsPath) + " ist zu groß (" +
                     std::to_string(FileSize(windowsPath).value_or(0)) + " Bytes, höchstens " +
                     std::to_string(kMaxLanguagePackBytes) + ").";
        return false;
    }
    std::string why;
    if (!LoadLanguagePackText(bytes, &why)) {
        // A parse error already names the line; the path is put in front.
        if (error) *error = std::string(windowsPath) + ", " + why;
        return false;
    }
    return true;
}

bool ResourceRegistry::LoadLanguagePackText(std::string_view text, std::string* error) {
    LanguagePack pack;
    std::string why;
    if (!ParseLanguagePack(text, pack, why)) {
        if (error) *error = why;
        return false;
    }
    // The pack replaces the current one only after a full, successful parse, so a broken file
    // leaves the language in force unchanged.
    pack_ = std::move(pack);
    hasPack_ = true;
    return true;
}

void ResourceRegistry::UseBuiltIn() {
    pack_ = {};
    hasPack_ = false;
}

std::string ResourceRegistry::String(int id) const {
    // Pack first, then built-in; an empty result means neither holds the id, which callers such as
    // PlatformText treat as absent.
    if (auto it = pack_.strings.find(id); it != pack_.strings.end()) return it->second;
    if (auto it = strings_.find(id); it != strings_.end()) return it->second;
    return {};
}

std::string ResourceRegistry::FormatString(int id) const {
    auto builtIn = strings_.find(id);
    if (builtIn == strings_.end()) return {}; // nothing to check a pack's text against
    // An id with no pack text returns the built-in text as is; a pack text only comes back through
    // CheckedFormat, given the built-in text alongside.
    auto packed = pack_.strings.find(id);
    return packed == pack_.strings.end() ? builtIn->second : CheckedFormat(packed->second, builtIn->second);
}

bool ResourceRegistry::HasString(int id) const {
    return pack_.strings.count(id) != 0 || strings_.count(id) != 0;
}

MenuResource ResourceRegistry::Menu(int id) const {
    auto it = menus_.find(id);
    if (it == menus_.end()) return MenuResource{id, {}};
    // Texts are applied to a copy, so the registered menu keeps its built-in texts and UseBuiltIn
    // restores them; an unknown id gives an empty menu with that id.
    MenuResource menu = it->second;
    if (auto texts = pack_.menus.find(id); texts != pack_.menus.end())
        ApplyMenuTexts(menu.items, texts->second, {});
    return menu;
}

std::string ResourceRegistry::DialogText(int dialogId, int controlId) const {
    // The pack is checked per control: a pack that names a dialog but not this control still falls
    // back to the built-in text.
    if (auto d = pack_.dialogs.find(dialogId); d != pack_.dialogs.end())
        if (auto t = d->second.find(controlId); t != d->second.end()) return t->second;
    if (auto d = dialogs_.find(dialogId); d != dialogs_.end())
        if (auto t = d->second.find(controlId); t != d->second.end()) return t->second;
    return {};
}

ResourceRegistry& AppResources() {
    // Built once on the first call; the size-text source calls PlatformText each time it runs, so
    // a pack loaded later changes that text too.
    static ResourceRegistry registry = [] {
        ResourceRegistry r;
        RegisterPlatformTexts(r);
        // The size named in a refused file's message follows the program's language.
        SetSizeTextSource([] { return PlatformText(AppResources(), ptext::FileSizeOverCeiling); });
        return r;
    }();
    return registry;
}

std::vector<LanguagePackFile> ListLanguagePacks(std::string_view windowsFolder, std::size_t maxCount,
                                                PackNameCut cut) {
    std::vector<LanguagePackFile> packs;
    for (const FoundFile& f : FindFiles(JoinPath(windowsFolder, "*.lng"))) {
        // The limit counts packs added, not files seen, and folders are skipped. Example for
        // "de.v2.lng": FirstDot gives "de", the other cut gives "de.v2".
        if (packs.size() >= maxCount) break;
        if (f.isFolder) continue;
        std::string name = f.name.substr(0, cut == PackNameCut::FirstDot ? f.name.find('.') : f.name.rfind('.'));
        if (name.empty()) continue; // ".lng" names no language
        packs.push_back({std::move(name), f.name});
    }
    return packs;
}

std::vector<int> ResourceRegistry::StringIds() const {
    // Only built-in ids are listed; ids found only in a loaded pack are left out, and the same
    // holds for the lists below.
    std::vector<int> ids;
    for (const auto& entry : strings_) ids.push_back(entry.first);
    return ids;
}

std::vector<int> ResourceRegistry::MenuIds() const {
    std::vector<int> ids;
    for (const auto& entry : menus_) ids.push_back(entry.first);
    return ids;
}

std::vector<std::string> ResourceRegistry::MenuTextKeys(int menuId) const {
    std::vector<std::string> keys;
    // An unknown menu id yields no keys.
    if (auto it = menus_.find(menuId); it != menus_.end()) CollectMenuKeys(it->second.items, {}, keys);
    return keys;
}

std::vector<std::pair<int, int>> ResourceRegistry::DialogTextIds() const {
    std::vector<std::pair<int, int>> ids;
    for (const auto& [dialog, texts] : dialogs_)
        for (const auto& entry : texts) ids.emplace_back(dialog, entry.first);
    return ids;
}

} // namespace platform
