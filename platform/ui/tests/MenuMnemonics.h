#pragma once
// The language checks' look at a menu's keyboard letters: within one menu (the bar's titles are one menu
// too) no two items may share a letter, or Alt and the letter only moves between them.
#include "platform/ui/MenuDescription.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace program_test {

// The letter after a single '&' ("&&" is a plain '&'), lower-cased; empty when the text has none.
inline QString MnemonicOf(const std::string& text) {
    const QString t = QString::fromStdString(text);
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t.at(i) != QLatin1Char('&')) continue;
        if (t.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return t.at(i + 1).toLower();
    }
    return {};
}

namespace detail {
inline void MnemonicClashesIn(const std::string& where, const std::vector<platform::MenuItem>& items,
                              const std::vector<std::string>& more, std::string& report) {
    std::map<QString, std::string> seen; // letter -> the first item's text
    auto look = [&](const std::string& text) {
        const QString letter = MnemonicOf(text);
        if (letter.isEmpty()) return;
        const auto [at, fresh] = seen.emplace(letter, text);
        if (!fresh)
            report +=
                where + ": '" + at->second + "' and '" + text + "' share " + letter.toStdString() + "\n";
    };
    for (const platform::MenuItem& item : items)
        if (item.kind != platform::MenuItem::Kind::Separator) look(item.text);
    for (const std::string& text : more)
        look(text);
    for (const platform::MenuItem& item : items)
        if (item.kind == platform::MenuItem::Kind::Popup)
            MnemonicClashesIn(where + " > " + item.text, item.items, {}, report);
}
} // namespace detail

// One line per pair of items of one menu that share their keyboard letter; empty when none. `moreTitles`
// are titles the program adds to the bar itself (a language menu).
inline std::string MnemonicClashes(const platform::MenuResource& menu,
                                   const std::vector<std::string>& moreTitles = {}) {
    std::string report;
    detail::MnemonicClashesIn("menu " + std::to_string(menu.id), menu.items, moreTitles, report);
    return report;
}

} // namespace program_test
