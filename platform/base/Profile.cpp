#include "platform/base/Profile.h"

#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"

#include <cstdint>
#include <optional>

namespace platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// One line of the file as stored (1252 bytes), without its line end.
struct Line {
    std::size_t begin = 0;  // offset of the line in the file
    std::size_t length = 0; // without the line end
    std::size_t next = 0;   // offset of the following line
};

// A line ends at CR LF, LF or a lone CR (some editors save that way).
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find_first_of("\r\n", i);
        Line l;
        l.begin = i;
        if (j == std::string::npos) {
            l.length = text.size() - i;
            l.next = text.size();
        } else {
            l.length = j - i;
            l.next = j + 1;
            if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++l.next;
        }
        lines.push_back(l);
        i = l.next;
    }
    return lines;
}

// "[name]" -> name (1252), or nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// "key=value" -> key (1252), or nothing for blank lines, comments and lines without '='.
std::optional<std::string_view> KeyName(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty() || key.front() == ';') return std::nullopt;
    return key;
}

struct Located {
    std::vector<Line> lines;
    std::optional<std::size_t> section; // line index of the first matching section header
    std::size_t sectionEnd = 0;         // index after the section's last line
    std::optional<std::size_t> key;     // line index of the first matching key in that section
};

Located Locate(const std::string& text, std::string_view section, std::string_view key) {
    Located loc;
    loc.lines = SplitLines(text);
    const std::string sec1252 = Utf8ToCp1252(section);
    const std::string key1252 = Utf8ToCp1252(key);
    for (std::size_t i = 0; i < loc.lines.size(); ++i) {
        const std::string_view line(text.data() + loc.lines[i].begin, loc.lines[i].length);
        if (auto name = SectionName(line)) {
            if (loc.section) {
                loc.sectionEnd = i;
                return loc;
            }
            if (EqualsNoCase(Cp1252ToUtf8(*name), section) || *name == sec1252) loc.section = i;
            continue;
        }
        if (loc.section && !loc.key && !key.empty()) {
            if (auto k = KeyName(line); k && (EqualsNoCase(Cp1252ToUtf8(*k), key) || *k == key1252))
                loc.key = i;
        }
    }
    loc.sectionEnd = loc.lines.size();
    return loc;
}

std::string ValueOf(const std::string& text, const Line& l) {
    const std::string_view line(text.data() + l.begin, l.length);
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return Cp1252ToUtf8(v);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// True when the file's code page holds the text exactly (no character would become '?').
bool Fits1252(std::string_view s) {
    return Cp1252ToUtf8(Utf8ToCp1252(s)) == s;
}

bool Store(const std::string& path, const std::string& text) {
    return WriteFileAtomic(path, text);
}

} // namespace

std::string Profile::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    // Windows drops trailing blanks of the default too.
    while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
    std::string text;
    if (path_.empty() || !ReadFileBytes(path_, text)) return std::string(def);
    const Located loc = Locate(text, section, key);
    if (!loc.key) return std::string(def);
    return ValueOf(text, loc.lines[*loc.key]);
}

int Profile::GetInt(std::string_view section, std::string_view key, int def) const {
    std::string text;
    if (path_.empty() || !ReadFileBytes(path_, text)) return def;
    const Located loc = Locate(text, section, key);
    if (!loc.key) return def;
    const std::string v = ValueOf(text, loc.lines[*loc.key]);
    if (v.empty()) return def;
    std::size_t i = 0;
    while (i < v.size() && IsBlank(v[i]))
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    std::uint32_t n = 0; // wraps as the 32-bit original does on overflow
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(v[i] - '0');
    if (negative) n = 0u - n;
    return static_cast<int>(n);
}

bool Profile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // A line break, or a '=' in a key, would make the file say something else on reading.
    if (path_.empty() || section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || key.find('=') != std::string_view::npos ||
        section.find(']') != std::string_view::npos)
        return false;
    // A character the file cannot hold would come back as '?': refuse rather than store a wrong value.
    if (!Fits1252(section) || !Fits1252(key) || !Fits1252(value)) return false;
    std::string text;
    if (!ReadFileBytes(path_, text) && FileExists(path_)) return false; // exists but unreadable: keep it
    const std::string entry = Utf8ToCp1252(key) + "=" + Utf8ToCp1252(value);
    const Located loc = Locate(text, section, key);
    std::string out;
    if (loc.key) {
        const Line& l = loc.lines[*loc.key];
        out = text.substr(0, l.begin) + entry + text.substr(l.begin + l.length);
    } else if (loc.section) {
        // After the section's last non-blank line.
        std::size_t last = *loc.section;
        for (std::size_t i = *loc.section + 1; i < loc.sectionEnd; ++i) {
            const Line& l = loc.lines[i];
            if (!Trim(std::string_view(text.data() + l.begin, l.length)).empty()) last = i;
        }
        const Line& l = loc.lines[last];
        const bool hasEnd = l.next > l.begin + l.length;
        if (hasEnd) // the new line ends as the one before it does
            out = text.substr(0, l.next) + entry +
                  text.substr(l.begin + l.length, l.next - l.begin - l.length) + text.substr(l.next);
        else
            out = text + "\r\n" + entry + "\r\n";
    } else {
        out = text;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        out += "[" + Utf8ToCp1252(section) + "]\r\n" + entry + "\r\n";
    }
    return Store(path_, out);
}

bool Profile::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool Profile::DeleteKey(std::string_view section, std::string_view key) {
    if (path_.empty()) return false;
    std::string text;
    if (!ReadFileBytes(path_, text)) return !FileExists(path_);
    const Located loc = Locate(text, section, key);
    if (!loc.key) return true;
    const Line& l = loc.lines[*loc.key];
    return Store(path_, text.substr(0, l.begin) + text.substr(l.next));
}

std::vector<std::string> Profile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    std::string text;
    if (path_.empty() || !ReadFileBytes(path_, text)) return keys;
    const Located loc = Locate(text, section, {});
    if (!loc.section) return keys;
    for (std::size_t i = *loc.section + 1; i < loc.sectionEnd; ++i) {
        const Line& l = loc.lines[i];
        auto k = KeyName(std::string_view(text.data() + l.begin, l.length));
        if (!k) continue;
        std::string name = Cp1252ToUtf8(*k);
        bool seen = false;
        for (const auto& have : keys)
            seen = seen || EqualsNoCase(have, name);
        if (!seen) keys.push_back(std::move(name));
    }
    return keys;
}

Profile& AppProfile() {
    static Profile profile;
    return profile;
}

} // namespace platform
