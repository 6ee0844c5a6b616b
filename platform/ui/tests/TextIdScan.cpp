/*
 * Scans the program's sources for text lookups and literal texts. ReadSources collects every .cpp
 * and .h file under the given folders, leaving out folders named tests, with comments blanked so
 * that line numbers stay right. ScanTextIds resolves the first argument of each listed call to a
 * numeric id, using "Name = digits" definitions found in the same sources. It also records message
 * calls whose second argument is a string literal. LiteralWidgetTexts reports literal texts given
 * to Qt widgets and setters outside resource lookups. SourceLiterals gathers the content of every
 * string literal. DuplicateKeys finds keys that repeat within a section of a pack text.
 */
#include "platform/ui/tests/TextIdScan.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace program_test {
namespace {

namespace fs = std::filesystem;

// One scanned file.
struct Source {
    std::string path; // relative to the root
    std::string text; // comments blanked, line breaks kept
};

// Blanks comments (keeping line breaks, so line numbers stay) without touching string literals.
std::string WithoutComments(const std::string& s) {
    // A small state machine walks the text. Inside literals a backslash skips the next character,
    // so an escaped quote does not end the literal, and a "//" inside a string is left alone. A
    // comment's first character is blanked here and the rest by the Line or Block state, while
    // every newline is kept.
    std::string out = s;
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i], next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/')
                state = Line, out[i] = ' ';
            else if (c == '/' && next == '*')
                state = Block, out[i] = ' ';
            else if (c == '"')
                state = Str;
            else if (c == '\'')
                state = Chr;
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') {
                // Blanks both characters of the closing marker, and the increment steps over the
                // '/'.
                out[i] = out[i + 1] = ' ';
                ++i;
                state = Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case Str:
        case Chr:
            if (c == '\\')
                ++i;
            else if ((state == Str && c == '"') || (state == Chr && c == '\''))
                state = Code;
            break;
        }
    }
    return out;
}

// The walk stops at the first filesystem error in a folder. Paths are stored relative to root,
// which is how they appear in reports.
std::vector<Source> ReadSources(const std::string& root, const std::vector<std::string>& folders) {
    std::vector<Source> sources;
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(fs::path(root) / folder, ec), end; it != end;
             it.increment(ec)) {
            if (ec) break;
            const fs::path& p = it->path();
            if (it->is_directory() && p.filename() == "tests") {
                // The "tests" folder itself is listed, but the iterator does not step into it.
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
            std::ifstream in(p, std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            sources.push_back({fs::relative(p, root).string(), WithoutComments(all.str())});
        }
    }
    return sources;
}

// The text from `start` up to the bracket that closes the one opened just before it (or up to the
// first comma at its depth when `firstOnly`), string literals passed over.
std::string Argument(const std::string& s, std::size_t start, bool firstOnly) {
    // The depth starts at 1 because the opening bracket comes just before start, and any closing
    // bracket lowers it. For "a, (b, c))" it gives "a" when firstOnly is set, otherwise "a, (b,
    // c)".
    int depth = 1;
    std::size_t i = start;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\') ++i;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (--depth == 0) break;
        } else if (c == ',' && depth == 1 && firstOnly) {
            break;
        }
    }
    return s.substr(start, i - start);
}

int LineOf(const std::string& text, std::size_t at) {
    // Counts the newlines before at. Because WithoutComments keeps every newline, the result is
    // the line in the file on disk.
    int line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

} // namespace

TextIdScan ScanTextIds(const std::string& sourceRoot, const std::vector<std::string>& folders,
                       const std::vector<std::string>& calls, const std::vector<std::string>& messageCalls) {
    const std::vector<Source> sources = ReadSources(sourceRoot, folders);
    // Named ids: "Name = 123" in enums and constants of the scanned sources, also as "Scope::Name"
    // after the namespace, enum or class they stand in (the nearest one opened before them).
    std::map<std::string, std::set<int>> named;
    // A value has at most five digits, so std::stoi cannot overflow. The scope given to a name is
    // the last scopeOpen match that starts before it, whether or not that scope has already
    // closed.
    const std::regex definition(R"(\b([A-Za-z_]\w*)\s*=\s*(\d{1,5})\b)");
    const std::regex scopeOpen(R"(\b(?:namespace|enum\s+class|enum|struct|class)\s+([A-Za-z_]\w*)[^;{]*\{)");
    for (const Source& s : sources) {
        std::vector<std::pair<std::size_t, std::string>> scopes;
        for (std::sregex_iterator m(s.text.begin(), s.text.end(), scopeOpen), end; m != end; ++m)
            scopes.emplace_back(m->position(), (*m)[1]);
        for (std::sregex_iterator m(s.text.begin(), s.text.end(), definition), end; m != end; ++m) {
            const int value = std::stoi((*m)[2]);
            // Every value seen for a name is kept, so a name defined with two different values
            // cannot be resolved by that key.
            named[(*m)[1]].insert(value);
            std::string scope;
            for (const auto& [at, name] : scopes)
                if (at < static_cast<std::size_t>(m->position())) scope = name;
            if (!scope.empty()) named[scope + "::" + (*m)[1].str()].insert(value);
        }
    }

    TextIdScan scan;
    std::string alternatives;
    for (const std::string& c : calls)
        alternatives += (alternatives.empty() ? "" : "|") + c;
    // The call names are put into the pattern as they are, so each one is read as regex syntax.
    const std::regex call("\\b(" + alternatives + R"x()\s*\()x");
    const std::regex token(R"(\s*([A-Za-z_][\w:]*|\d{1,5})\s*)");
    // Matches "cond ? A : B" where the condition holds no '?', and captures both A and B.
    const std::regex conditional(R"([^?]+\?\s*([A-Za-z_][\w:]*|\d{1,5})\s*:\s*([A-Za-z_][\w:]*|\d{1,5})\s*)");
    std::string messages;
    for (const std::string& c : messageCalls)
        messages += (messages.empty() ? "" : "|") + c;
    // Matches a message call whose first argument holds no comma, bracket or quote and whose
    // second argument begins with a string literal.
    const std::regex literal("\\b(" + messages + R"x()\s*\(\s*[^,()"]+,\s*")x");
    for (const Source& s : sources) {
        for (std::sregex_iterator m(s.text.begin(), s.text.end(), call), end; m != end; ++m) {
            const std::string where = s.path + ":" + std::to_string(LineOf(s.text, m->position()));
            const std::string function = (*m)[1];
            auto resolve = [&](const std::string& arg) {
                // A numeric argument is recorded as it is, except that 0 or less is dropped.
                if (std::isdigit(static_cast<unsigned char>(arg[0]))) {
                    const int id = std::stoi(arg);
                    if (id > 0) scan.ids.push_back({id, where, function});
                    return;
                }
                // Example: for "Ids::Res::kStart" the name is "kStart". The search tries
                // "Res::kStart" first, then "kStart" alone. A leading "::kStart" makes before
                // npos, so the full text is looked up, and it is not a key.
                const std::size_t colons = arg.rfind("::");
                const std::string name = colons == std::string::npos ? arg : arg.substr(colons + 2);
                // A plain lower-case name is a variable, not an id the sources name.
                const bool constant =
                    colons != std::string::npos || std::isupper(static_cast<unsigned char>(name[0]));
                if (!constant) return;
                // "Scope::Name" by its last scope first, then the name alone.
                auto it = named.end();
                if (colons != std::string::npos) {
                    const std::size_t before = colons == 0 ? std::string::npos : arg.rfind("::", colons - 1);
                    it = named.find(before == std::string::npos ? arg : arg.substr(before + 2));
                }
                // A key holding two or more values counts as not found. The id is recorded only
                // when exactly one value is left, and the call is otherwise reported as unresolved
                // with its place.
                if (it == named.end() || it->second.size() != 1) it = named.find(name);
                if (it != named.end() && it->second.size() == 1)
                    scan.ids.push_back({*it->second.begin(), where, function});
                else
                    scan.unresolved.push_back(where + " " + function + "(" + arg + ")");
            };
            // The first argument: one id, or one of two by a condition; anything else is computed.
            const std::string first = Argument(s.text, m->position() + m->length(), true);
            std::smatch parts;
            // regex_match must cover the whole argument. An argument that is neither a token nor a
            // two-way condition is counted as computed and not reported.
            if (std::regex_match(first, parts, token)) {
                resolve(parts[1]);
            } else if (std::regex_match(first, parts, conditional)) {
                resolve(parts[1]);
                resolve(parts[2]);
            }
        }
        for (std::sregex_iterator m(s.text.begin(), s.text.end(), literal), end; m != end; ++m)
            scan.literalMessages.push_back(s.path + ":" + std::to_string(LineOf(s.text, m->position())));
    }
    return scan;
}

namespace {
// `arg` with the calls in it reduced to their names, except QString's conversions and tr, whose
// arguments stay: the literals left are given as they are.
std::string UntranslatedPart(const std::string& arg) {
    // Calls listed here keep their arguments, processed the same way. Any other call shrinks to
    // "name()", which drops its literals: `QString("Start") + Text(ID_X, "fb")` becomes
    // `QString("Start") + Text()`.
    static const std::set<std::string> kPlain = {"QString",    "QStringLiteral", "fromUtf8", "fromStdString",
                                                 "fromLatin1", "fromLocal8Bit",  "tr",       "QLatin1String",
                                                 "string",     "QStringList",    "arg"};
    std::string out;
    for (std::size_t i = 0; i < arg.size();) {
        if (arg[i] == '"') {
            std::size_t j = i + 1;
            for (; j < arg.size() && arg[j] != '"'; ++j)
                if (arg[j] == '\\') ++j;
            out += arg.substr(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        const bool wordStart = std::isalpha(static_cast<unsigned char>(arg[i])) || arg[i] == '_';
        const bool inWord =
            i > 0 && (std::isalnum(static_cast<unsigned char>(arg[i - 1])) || arg[i - 1] == '_');
        // Acts only at the start of an identifier. Other characters, digits inside words among
        // them, are copied one by one.
        if (wordStart && !inWord) {
            std::size_t j = i;
            while (j < arg.size() && (std::isalnum(static_cast<unsigned char>(arg[j])) || arg[j] == '_'))
                ++j;
            std::size_t k = j;
            while (k < arg.size() && std::isspace(static_cast<unsigned char>(arg[k])))
                ++k;
            const std::string name = arg.substr(i, j - i);
            if (k < arg.size() && arg[k] == '(') {
                const std::string inner = Argument(arg, k + 1, false);
                out += name + (kPlain.count(name) ? "(" + UntranslatedPart(inner) + ")" : "()");
                // Steps past the '(', the inner text and its closing bracket.
                i = k + 1 + inner.size() + 1;
                continue;
            }
            out += name;
            i = j;
            continue;
        }
        out += arg[i++];
    }
    return out;
}
} // namespace

std::vector<std::string> LiteralWidgetTexts(const std::string& sourceRoot,
                                            const std::vector<std::string>& folders) {
    // Every argument of the matched call is scanned, not just the first one.
    const std::regex widget(
        R"(\b(?:QLabel|QPushButton|QGroupBox|QCheckBox|QRadioButton|QToolButton|QAction|QMenu|QTableWidgetItem|QListWidgetItem|QTreeWidgetItem)\s*[({])");
    const std::regex setter(
        R"((?:\.|->)\s*(?:setText|setWindowTitle|setTitle|setToolTip|setStatusTip|setWhatsThis|setPlaceholderText|setHeaderLabel|setHeaderLabels|setHorizontalHeaderLabels|setVerticalHeaderLabels|setTabText|addTab|insertTab|addItem|addItems|insertItem|setItemText|addAction|addMenu|setLabelText|addRow|insertRow|addButton|setButtonText|setInformativeText|setDetailedText|setPrefix|setSuffix|setSpecialValueText)\s*\()");
    const std::regex literal(R"x("((?:[^"\\]|\\.)*)")x");
    // A literal is reported only when it holds at least two letters in a row, so texts like ":" or
    // "%1" are passed over.
    const std::regex word(R"([A-Za-z]{2,})");
    std::vector<std::string> found;
    for (const Source& s : ReadSources(sourceRoot, folders))
        for (const std::regex* rx : {&widget, &setter})
            for (std::sregex_iterator m(s.text.begin(), s.text.end(), *rx), end; m != end; ++m) {
                const std::string given =
                    UntranslatedPart(Argument(s.text, m->position() + m->length(), false));
                for (std::sregex_iterator l(given.begin(), given.end(), literal); l != end; ++l)
                    if (std::regex_search((*l)[1].first, (*l)[1].second, word))
                        found.push_back(s.path + ":" + std::to_string(LineOf(s.text, m->position())) + " " +
                                        (*l)[0].str());
            }
    return found;
}

// Comments are already blanked, so only code literals remain. Character literals are skipped so
// that '"' does not open a string. Adjacent literals are stored one by one, without being joined.
std::set<std::string> SourceLiterals(const std::string& sourceRoot, const std::vector<std::string>& folders) {
    std::set<std::string> literals;
    for (const Source& s : ReadSources(sourceRoot, folders)) {
        const std::string& t = s.text;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\'') { // a character literal, which may be '"'
                for (++i; i < t.size() && t[i] != '\''; ++i)
                    if (t[i] == '\\') ++i;
                continue;
            }
            if (t[i] != '"') continue;
            // A raw string literal is taken as it stands up to its closing delimiter.
            if (i > 0 && t[i - 1] == 'R') {
                const std::size_t open = t.find('(', i);
                // A raw literal with no '(' or closing delimiter ends the scan of this file.
                if (open == std::string::npos) break;
                const std::string close = ")" + t.substr(i + 1, open - i - 1) + "\"";
                const std::size_t end = t.find(close, open);
                if (end == std::string::npos) break;
                literals.insert(t.substr(open + 1, end - open - 1));
                i = end + close.size() - 1;
                continue;
            }
            std::string text;
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                if (t[i] != '\\' || i + 1 >= t.size()) {
                    text += t[i];
                    continue;
                }
                const char e = t[++i];
                text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            }
            literals.insert(text);
        }
    }
    return literals;
}

std::vector<std::string> DuplicateKeys(const std::string& packText) {
    std::vector<std::string> duplicates;
    std::set<std::string> seen;
    std::string section;
    std::istringstream in(packText);
    for (std::string line; std::getline(in, line);) {
        // Drops the '\r' of CRLF line ends. Blank lines and '#' comment lines are skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line[start] == '[') {
            // The whole header line is lower-cased, brackets included, so "[Menu128]" and
            // "[menu128]" count as one section. Keys before any header get an empty section.
            section = line.substr(start);
            for (char& c : section)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        // The key is the text before '=', or the rest of the line when there is no '='. Example: a
        // second "1=b" under "[Strings]" reports "[strings] 1", and each later repeat is reported
        // again.
        const std::string key = section + " " + line.substr(start, line.find('=') - start);
        if (!seen.insert(key).second) duplicates.push_back(key);
    }
    return duplicates;
}

} // namespace program_test
