#pragma once
// The test side of the language tests: reads what the text probe wrote and finds words of the other
// language in it. A word list per language is enough to tell a text that was never translated.
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace program_test {

enum class Shown { German, English };

// (caption, text) pairs of the visible windows; a window without texts has one pair with an empty text.
using WindowTextList = std::vector<std::pair<std::string, std::string>>;
WindowTextList ReadWindowTexts(const std::string& file);
// The texts of the windows whose caption begins with `captionPrefix` ("TALVER$": exactly that caption).
std::vector<std::string> TextsOf(const WindowTextList& all, const std::string& captionPrefix);
bool HasWindow(const WindowTextList& all, const std::string& captionPrefix);

// The words of `text` that belong to the other language than `shown` ("Abbrechen" in English mode,
// "Cancel" in German mode); words in `allowed` (names such as a model's or a flight's) don't count.
std::vector<std::string> ForeignWords(const std::string& text, Shown shown,
                                      const std::set<std::string>& allowed = {});
// One line per window text holding foreign words: "caption: text [words]"; empty when none.
std::string ForeignTexts(const WindowTextList& all, const std::string& captionPrefix, Shown shown,
                         const std::set<std::string>& allowed = {});

} // namespace program_test
