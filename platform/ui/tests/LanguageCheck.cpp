/*
 * Helpers for tests that check the language of window texts read from a dump file. ReadWindowTexts
 * parses tab-separated caption and text lines into records, where a text starting with byte 1
 * opens a new window of the named kind; TextsOf, HasWindow and the report functions then filter
 * those records by caption prefix and kind. ForeignWords splits a text into words and flags those
 * on the other language's word list, plus any word with an umlaut when English is shown.
 * GermanOnlyTexts builds the set of source literals that no English pack line matches, and
 * GermanTextsShown reports any of them still on screen. Each report holds one line per hit and is
 * empty when nothing is found.
 */
#include "platform/ui/tests/LanguageCheck.h"

#include "platform/ui/tests/TextIdScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace program_test {
namespace {

// Words found only in German texts (compared lower-cased). Words both languages write alike
// ("Simulation", "Rotor", "Name", "Start", "Material", "an", "was", "will") are left out.
const std::set<std::string>& GermanWords() {
    // Built once on first use; the words are lower-case UTF-8, so every lookup passes through
    // Lower first.
    static const std::set<std::string> words = {
        "abbrechen", "achse",      "alle",         "als",       "ansicht",   "auf",         "aus",
        "auswählen", "bearbeiten", "beenden",      "bei",       "beim",      "bild",        "bitte",
        "dann",      "das",        "datei",        "dateien",   "dateiname", "dem",         "den",
        "der",       "des",        "die",          "diese",     "dieser",    "dieses",      "durch",
        "ein",       "eine",       "einem",        "einen",     "einer",     "eines",       "einstellungen",
        "ende",      "farbe",      "farben",       "fehler",    "fenster",   "flug",        "flugzeug",
        "flugzeuge", "für",        "gibt",         "hat",       "hilfe",     "ist",         "ja",
        "kanal",     "kanäle",     "kein",         "keine",     "keinen",    "lesen",       "mit",
        "modell",    "modelle",    "nach",         "nein",      "neu",       "neue",        "nicht",
        "noch",      "nur",        "oder",         "objekt",    "objekte",   "öffnen",      "punkt",
        "punkte",    "ruder",      "schließen",    "seite",     "sender",    "sie",         "sind",
        "speichern", "suchen",     "szenerie",     "typ",       "über",      "um",          "und",
        "unter",     "vom",        "von",          "vor",       "werden",    "wiederholen", "wird",
        "wurde",     "zu",         "zum",          "zur",       "zylinder",  "fläche",      "flächen",
        "räder",     "fahrwerk",   "hubschrauber", "steuerung", "einfügen",  "löschen",     "wählen",
        "größe",     "zurück",     "weiter",       "ordner",    "ändern",    "geändert",    "aufzeichnen",
    };
    return words;
}

// Words found only in English texts (compared lower-cased). The system's German writes "Helicopter".
const std::set<std::string>& EnglishWords() {
    static const std::set<std::string> words = {
        "aeroplane", "aeroplanes", "all",      "and",       "are",     "back",     "by",      "cancel",
        "change",    "channel",    "channels", "choose",    "close",   "colour",   "colours", "cylinder",
        "cylinders", "date",       "delete",   "directory", "edit",    "error",    "exit",    "face",
        "faces",     "file",       "files",    "flight",    "flights", "folder",   "for",     "from",
        "gear",      "help",       "insert",   "into",      "is",      "landing",  "look",    "model",
        "models",    "modified",   "new",      "no",        "not",     "of",       "on",      "open",
        "or",        "please",     "point",    "points",    "read",    "record",   "retry",   "save",
        "scenery",   "search",     "select",   "settings",  "show",    "size",     "the",     "this",
        "to",        "type",       "view",     "views",     "wheel",   "wheels",   "window",  "with",
        "yes",       "you",        "your",     "flaps",     "rudder",  "elevator",
    };
    return words;
}

// Any umlaut or ß marks a word German whatever the word lists say; the check runs on the word as
// written, so the capitals are listed too.
bool IsUmlaut(const std::string& word) {
    for (const char* u : {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß"})
        if (word.find(u) != std::string::npos) return true;
    return false;
}

// Works byte by byte, so other multibyte letters pass unchanged; the ++i steps over the second
// byte of every C3 pair so it is never read as a lead byte.
std::string Lower(std::string s) {
    // ASCII and the German capitals in UTF-8 (Ä Ö Ü are C3 84/96/9C, their small forms C3 A4/B6/BC).
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') s[i] = static_cast<char>(c - 'A' + 'a');
        if (c == 0xC3 && i + 1 < s.size()) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (d == 0x84 || d == 0x96 || d == 0x9C) s[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return s;
}

// A word is a run of ASCII letters or bytes from 0x80 up, so UTF-8 letters stay inside it, and any
// other character ends it; "&Datei öffnen" gives Datei and öffnen.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    // An absolute path (a file dialog's folder) is the machine's, not a text of either language:
    // a temporary folder's random name may spell "zu" or "um".
    bool path = false;
    char previous = ' ';
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Decided at each token start: a token beginning with a slash is skipped up to the next
        // space, tab or newline, while a slash inside a token, as in a/b, splits words as usual.
        if (previous == ' ' || previous == '\t' || previous == '\n') path = c == '/';
        previous = ch;
        if (path) continue;
        if (c == '&') continue; // a mnemonic inside a word
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) {
            word += ch;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

} // namespace

// Lines without a tab are skipped. A header line's text names the kind for itself and the lines
// after it, raises the window counter and keeps empty text; lines before any header get an empty
// kind and window 0.
WindowTextList ReadWindowTexts(const std::string& file) {
    WindowTextList out;
    std::ifstream in(file, std::ios::binary);
    std::string kind;
    int window = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string text = line.substr(tab + 1);
        if (!text.empty() && text[0] == '\x01') {
            kind = text.substr(1);
            ++window;
            text.clear();
        }
        out.push_back({line.substr(0, tab), kind, text, window});
    }
    return out;
}

namespace {
// "Caption" matches captions that begin with it, "Caption$" only that caption.
bool CaptionMatches(const std::string& caption, const std::string& key) {
    // Key "Edit$" matches only the caption Edit, key "Edit" also "Edit colours"; an empty key
    // matches every caption.
    if (!key.empty() && key.back() == '$') return caption == key.substr(0, key.size() - 1);
    return caption.rfind(key, 0) == 0;
}
bool Matches(const WindowText& t, const std::string& caption, const std::string& kind) {
    // An empty kind accepts windows of any kind.
    return CaptionMatches(t.caption, caption) && (kind.empty() || t.kind == kind);
}
} // namespace

std::vector<std::string> TextsOf(const WindowTextList& all, const std::string& captionPrefix,
                                 const std::string& kind) {
    std::vector<std::string> out;
    // Header lines carry empty text, so only the texts inside matching windows are returned.
    for (const WindowText& t : all)
        if (Matches(t, captionPrefix, kind) && !t.text.empty()) out.push_back(t.text);
    return out;
}

bool HasWindow(const WindowTextList& all, const std::string& captionPrefix, const std::string& kind) {
    return std::any_of(all.begin(), all.end(),
                       [&](const WindowText& t) { return Matches(t, captionPrefix, kind); });
}

// Words in allowed are skipped as written, before lower-casing. With English shown a word is
// foreign when it has an umlaut or is on the German list; with German shown only the English list
// counts.
std::vector<std::string> ForeignWords(const std::string& text, Shown shown,
                                      const std::set<std::string>& allowed) {
    std::vector<std::string> found;
    for (const std::string& word : Words(text)) {
        if (allowed.count(word)) continue;
        const std::string lower = Lower(word);
        const bool foreign = shown == Shown::English ? IsUmlaut(word) || GermanWords().count(lower) != 0
                                                     : EnglishWords().count(lower) != 0;
        if (foreign) found.push_back(word);
    }
    return found;
}

std::string ForeignTexts(const WindowTextList& all, const std::string& captionPrefix, Shown shown,
                         const std::set<std::string>& allowed, const std::string& kind) {
    std::string report;
    for (const auto& [caption, windowKind, text, window] : all) {
        if (!CaptionMatches(caption, captionPrefix) || (!kind.empty() && windowKind != kind)) continue;
        // The caption once, on the window's own line; then each text.
        std::vector<std::string> words = ForeignWords(text.empty() ? caption : text, shown, allowed);
        if (words.empty()) continue;
        // Each hit becomes "caption: text [words]"; for a header line the text part is empty and
        // the words come from the caption.
        report += caption + ": " + text + " [";
        for (std::size_t i = 0; i < words.size(); ++i)
            report += (i ? " " : "") + words[i];
        report += "]\n";
    }
    return report;
}

namespace {
// A text as it reads: without a mnemonic's mark, the space around it and a closing colon.
std::string Plain(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
        else if (text[i] != '&') out += text[i];
    }
    const char* space = " \t\r\n";
    const std::size_t first = out.find_first_not_of(space);
    if (first == std::string::npos) return {};
    out = out.substr(first, out.find_last_not_of(space) + 1 - first);
    if (out.size() > 1 && out.back() == ':') out.pop_back();
    return out;
}
// True once two letters follow each other; any other character resets the count, so "%d" or "A1"
// holds no word while "OK" does.
bool HasWord(const std::string& text) {
    int letters = 0;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        letters = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 ? letters + 1 : 0;
        if (letters >= 2) return true;
    }
    return false;
}
} // namespace

// Reads the English pack as key=value lines, skipping empty lines, # comments, section headers and
// lines without '='; the escapes \n, \r and \t are undone, other escaped characters kept, and
// stray carriage returns dropped. A pack that cannot be opened gives an empty set, so nothing
// counts as German.
std::set<std::string> GermanOnlyTexts(const std::set<std::string>& literals, const std::string& englishPack) {
    std::ifstream in(englishPack, std::ios::binary);
    if (!in) return {};
    std::set<std::string> english;
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
        std::string text;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char e = line[++i];
                text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            } else if (line[i] != '\r') {
                text += line[i];
            }
        }
        english.insert(Plain(text));
    }
    // The language menu lists the packs by their file names, in every language.
    std::error_code ec;
    // The error_code form keeps an unreadable folder from throwing; the loop then simply finds no
    // entries.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(englishPack).parent_path(), ec))
        if (entry.path().extension() == ".lng") english.insert(entry.path().stem().string());
    std::set<std::string> german;
    for (const std::string& literal : literals) {
        const std::string plain = Plain(literal);
        // A literal counts as German when it reads as a word and no English text equals it in the
        // same Plain form.
        if (HasWord(plain) && !english.count(plain)) german.insert(plain);
    }
    return german;
}

std::set<std::string> GermanOnlyTexts(const std::string& sourceRoot, const std::vector<std::string>& folders,
                                      const std::string& englishPack) {
    return GermanOnlyTexts(SourceLiterals(sourceRoot, folders), englishPack);
}

std::string GermanTextsShown(const WindowTextList& all, const std::string& captionPrefix,
                             const std::set<std::string>& german, const std::string& kind) {
    std::string report;
    for (const WindowText& t : all) {
        if (!Matches(t, captionPrefix, kind)) continue;
        std::string text = t.text.empty() ? t.caption : t.text;
        // A leading byte 2 marker is removed first, so a marked text is looked up as it reads.
        if (!text.empty() && text[0] == '\x02') text.erase(0, 1);
        if (german.count(Plain(text))) report += t.caption + ": " + text + "\n";
    }
    return report;
}

std::string NotEnglishTexts(const WindowTextList& all, const std::string& captionPrefix,
                            const std::set<std::string>& german, const std::string& kind) {
    // Word-list hits first, then whole German literals; one text can show up in both parts.
    return ForeignTexts(all, captionPrefix, Shown::English, {}, kind) +
           GermanTextsShown(all, captionPrefix, german, kind);
}

// Lists texts whose first byte is 2, without the marker, and leaves out windows of kind
// QFileDialog.
std::string CutTexts(const WindowTextList& all, const std::string& captionPrefix, const std::string& kind) {
    std::string report;
    for (const WindowText& t : all)
        if (!t.text.empty() && t.text[0] == '\x02' && Matches(t, captionPrefix, kind) &&
            t.kind != "QFileDialog")
            report += t.caption + ": " + t.text.substr(1) + "\n";
    return report;
}

} // namespace program_test
