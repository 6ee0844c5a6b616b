#pragma once
// The test side of the language tests: reads what the text probe wrote and finds words of the other
// language in it. A word list per language is enough to tell a text that was never translated.
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace program_test {

enum class Shown { German, English };

// The texts of the visible windows: each window's caption and kind (its class, "QMessageBox") on an
// entry with an empty text, then one entry per text.
struct WindowText {
    std::string caption, kind, text;
    int window = 0; // counts the windows in the file
};
using WindowTextList = std::vector<WindowText>;
WindowTextList ReadWindowTexts(const std::string& file);
// The texts of the windows whose caption begins with `captionPrefix` ("TALVER$": exactly that
// caption), of one kind when `kind` is given.
std::vector<std::string> TextsOf(const WindowTextList& all, const std::string& captionPrefix,
                                 const std::string& kind = {});
bool HasWindow(const WindowTextList& all, const std::string& captionPrefix, const std::string& kind = {});

// The words of `text` that belong to the other language than `shown` ("Abbrechen" in English mode,
// "Cancel" in German mode); words in `allowed` (names such as a model's or a flight's) don't count.
std::vector<std::string> ForeignWords(const std::string& text, Shown shown,
                                      const std::set<std::string>& allowed = {});
// One line per window text holding foreign words: "caption: text [words]"; empty when none.
std::string ForeignTexts(const WindowTextList& all, const std::string& captionPrefix, Shown shown,
                         const std::set<std::string>& allowed = {}, const std::string& kind = {});

// The texts a program shows in German that its English pack does not give as well: the string
// literals of its sources (`literals`, its built-in German texts among them) that hold a word, less
// every text of the English pack in the file `englishPack` and the names of the packs beside it (the
// language menu's items). Empty when the pack cannot be read.
std::set<std::string> GermanOnlyTexts(const std::set<std::string>& literals, const std::string& englishPack);
// The same for the program whose sources lie in `folders` below `sourceRoot`.
std::set<std::string> GermanOnlyTexts(const std::string& sourceRoot, const std::vector<std::string>& folders,
                                      const std::string& englishPack);
// One line per window text (or caption) that is one of `german` ("caption: text"); empty when none.
// A mnemonic's mark, the space around a text and a closing colon don't count.
std::string GermanTextsShown(const WindowTextList& all, const std::string& captionPrefix,
                             const std::set<std::string>& german, const std::string& kind = {});

// What an English screen must not show: German words, and German texts as a whole (a form's "Himmel"
// holds no word of the list but is one of `german`). Empty when none.
std::string NotEnglishTexts(const WindowTextList& all, const std::string& captionPrefix,
                            const std::set<std::string>& german, const std::string& kind = {});

// One line per text of the windows that the program shows cut ("caption: text"); empty when none.
// Qt's own file dialog lays itself out and is left out.
std::string CutTexts(const WindowTextList& all, const std::string& captionPrefix,
                     const std::string& kind = {});

} // namespace program_test
