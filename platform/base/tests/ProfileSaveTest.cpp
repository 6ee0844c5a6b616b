// A profile file kept in memory: the same bytes as writing it key by key, one write per save, one
// read per load, and nothing another program stored in between is lost.
#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;

namespace {

// The file as the profile functions changed it when every call read, split and rewrote the whole text.
namespace bykey {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
// Strips blanks as well as CR and LF from both ends, so a name or value never keeps a line end.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}
// begin and length cover a line's text without its end, and next is where the following line
// starts. The line has a terminator exactly when next is greater than begin plus length, which
// tells an ended line from a final line without an end.
struct Line {
    std::size_t begin = 0, length = 0, next = 0;
};
// CR LF counts as one break, and a lone CR or LF counts as one each. For "a\r\nb\rc" the lines
// begin at 0, 3 and 5, with next at 3, 5 and 6. Empty text gives no lines, and a trailing break
// adds no empty line.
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
// A header is a trimmed line starting with '['. Its name is the trimmed text up to the first ']',
// and anything after that is ignored, so "[ A ] ; comment" names A. A '[' without a ']' is not a
// header.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}
// The key is the trimmed text before the first '='. An empty key, or one starting with ';', never
// matches, so ";c=1" and "=9" are not keys.
std::optional<std::string_view> KeyName(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty() || key.front() == ';') return std::nullopt;
    return key;
}
// section holds the index of the first matching header. sectionEnd is the index of the next header
// after it, or the line count, and key holds the first matching key line inside that section.
struct Located {
    std::vector<Line> lines;
    std::optional<std::size_t> section;
    std::size_t sectionEnd = 0;
    std::optional<std::size_t> key;
};
// Only the first matching header counts, because the scan stops at the next header after it; a
// later duplicate such as [a] is never searched. A name matches when its 1252 text converted to
// UTF-8 equals the wanted name ignoring case, or when its raw bytes equal the wanted name
// converted to 1252. An empty key only locates the section.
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
// Returns def when the key is missing. Otherwise it returns the trimmed text after the first '=',
// with one pair of matching single or double quotes removed, converted to UTF-8; x= "q" reads as
// q.
std::string Get(const std::string& text, std::string_view section, std::string_view key, std::string_view def) {
    const Located loc = Locate(text, section, key);
    if (!loc.key) return std::string(def);
    const Line& l = loc.lines[*loc.key];
    const std::string_view line(text.data() + l.begin, l.length);
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return Cp1252ToUtf8(v);
}
// An existing key line is replaced in place and keeps its own line end, but takes the key spelling
// of the write. A found section gets the entry after its last non-blank line, so trailing blank
// lines stay after it. With no section, a header and the entry are appended, first adding CR LF if
// the text lacks a final break.
void Write(std::string& text, std::string_view section, std::string_view key, std::string_view value) {
    const std::string entry = Utf8ToCp1252(key) + "=" + Utf8ToCp1252(value);
    const Located loc = Locate(text, section, key);
    std::string out;
    if (loc.key) {
        const Line& l = loc.lines[*loc.key];
        out = text.substr(0, l.begin) + entry + text.substr(l.begin + l.length);
    } else if (loc.section) {
        std::size_t last = *loc.section;
        for (std::size_t i = *loc.section + 1; i < loc.sectionEnd; ++i) {
            const Line& l = loc.lines[i];
            if (!Trim(std::string_view(text.data() + l.begin, l.length)).empty()) last = i;
        }
        const Line& l = loc.lines[last];
        // An anchor line with an end gets the entry after it, copying that same ending, so "x=1\n"
        // becomes "x=1\ny=2\n". An anchor without an end is the last line, and the text gets CR
        // LF, the entry, and CR LF.
        if (l.next > l.begin + l.length)
            out = text.substr(0, l.next) + entry + text.substr(l.begin + l.length, l.next - l.begin - l.length) +
                  text.substr(l.next);
        else
            out = text + "\r\n" + entry + "\r\n";
    } else {
        out = text;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        out += "[" + Utf8ToCp1252(section) + "]\r\n" + entry + "\r\n";
    }
    text = out;
}
// Removes the whole key line including its line end. A missing section or key leaves the text
// untouched.
void Delete(std::string& text, std::string_view section, std::string_view key) {
    const Located loc = Locate(text, section, key);
    if (!loc.key) return;
    const Line& l = loc.lines[*loc.key];
    text = text.substr(0, l.begin) + text.substr(l.next);
}
// Lists the keys of the first matching section in file order, converted to UTF-8, keeping only the
// first of any names equal ignoring case.
std::vector<std::string> Keys(const std::string& text, std::string_view section) {
    std::vector<std::string> keys;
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

} // namespace bykey

// When erase is set the op is a DeleteKey and value is unused; otherwise value is written with
// WriteString.
struct Op {
    bool erase;
    std::string section, key, value; // UTF-8
};

// Every op is one the profile accepts (no line breaks, no '=' in keys, no ']' in sections, 1252 only).
void ApplyByKey(std::string& text, const std::vector<Op>& ops) {
    // Each op splits and rewrites the whole text again, giving the reference that Profile must
    // match byte for byte.
    for (const Op& op : ops) {
        if (op.erase)
            bykey::Delete(text, op.section, op.key);
        else
            bykey::Write(text, op.section, op.key, op.value);
    }
}

// The names the checks read back after the writes.
const std::vector<std::pair<std::string, std::string>> kQueries = {
    {"A", "x"},         {"a", "X"},       {"A", "y"},       {"B", "z"},        {"b", "new"},
    {"Größe", "Maß"},   {"GRÖßE", "MAß"}, {"C", "k"},       {"C", "[k"},       {"Ÿ", "š"},
    {"ÿ", "Š"},         {"A", " x"},      {"A", ";c"},      {"New", "n"},      {"Sim", "Name"},
    {"A", "\xE6\x97\xA5"}, {"\xE6\x97\xA5", "k"}, {"D", "k"}, {"", "Orphan"}, {" A", "x"},
};

// Compares every query and the key lists of seven sections with the reference text. A Profile that
// writes the right bytes but answers from stale memory still fails.
void ExpectSameReads(const Profile& p, const std::string& text, const std::string& label) {
    for (const auto& [s, k] : kQueries)
        EXPECT_EQ(p.GetString(s, k, "(none)"), bykey::Get(text, s, k, "(none)")) << label << " [" << s << "] " << k;
    for (const char* s : {"A", "B", "C", "Größe", "ÿ", "New", "Sim"})
        EXPECT_EQ(p.Keys(s), bykey::Keys(text, s)) << label << " [" << s << "]";
}

// text is the starting file in 1252 bytes, and the ops, in UTF-8, are applied in order.
struct Case {
    const char* name;
    std::string text; // 1252
    std::vector<Op> ops;
};

std::vector<Case> EdgeCases() {
    // The header and key bytes here are 1252, not UTF-8, so every lookup must convert before it
    // compares.
    const std::string umlauts = "[Gr\xF6\xDF"
                                "e]\r\nMa\xDF=1\r\n[\xFF]\r\n\x9A=2\r\n";
    return {
        {"new file", "", {{false, "A", "x", "1"}, {false, "B", "z", "2"}, {false, "a", "y", "3"}}},
        {"rewrite keeps place and line end",
         "; head\r\n[A]\nx = old \ny=2\n[B]\r\nz=3",
         {{false, "a", "X", "new"}, {false, "B", "z", "4"}, {false, "B", "new", "5"}, {false, "A", "n", "6"}}},
        {"append after last non-blank line, blank lines stay after it",
         "[A]\r\nx=1\r\n\r\n  \t\r\n[B]\r\nz=1\r\n\r\n",
         {{false, "A", "y", "2"}, {false, "A", "w", "3"}, {false, "B", "q", "4"}, {false, "C", "k", "5"}}},
        {"no final line end, lone CR, blank tail without end",
         "[A]\rx=1\r[B]\r\nz=1\r\n   ",
         {{false, "A", "y", "2"}, {false, "New", "n", "1"}, {false, "B", "z", "9"}}},
        {"last line without end is the anchor", "[A]\r\nx=1", {{false, "A", "y", "2"}, {false, "A", "w", "3"}}},
        {"header without end", "[A]", {{false, "A", "y", "2"}}},
        {"first duplicate section and key win",
         "[A]\r\nx=1\r\nX=2\r\n[B]\r\nz=1\r\n[a]\r\nx=3\r\ny=4\r\n",
         {{false, "A", "x", "5"}, {false, "A", "y", "6"}, {true, "A", "x", ""}, {false, "A", "x", "7"},
          {true, "A", "X", ""}, {true, "A", "x", ""}, {false, "A", "x", "8"}}},
        {"delete then write goes after the new last line",
         "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\n",
         {{true, "A", "y", ""}, {false, "A", "w", "3"}, {true, "A", "missing", ""}, {true, "Nope", "x", ""}}},
        {"delete the last line without end", "[A]\r\nx=1\r\ny=2", {{true, "A", "y", ""}, {false, "C", "k", "1"}}},
        {"Windows-1252 names fold as Windows folds them", umlauts,
         {{false, "GRÖSSE", "x", "1"}, {false, "GRÖßE", "MAß", "7"}, {false, "Ÿ", "Š", "8"}, {false, "ÿ", "n", "9"}}},
        {"a written key that reads as a section header",
         "[C]\r\n[k=1\r\nk=2\r\n",
         {{false, "C", "[k", "]"}, {false, "C", "k", "3"}, {false, "C", "[x]", "4"}, {false, "C", "k", "5"}}},
        {"keys that are never found again: comments and blanks",
         "[A]\r\n;c=1\r\nx=1\r\n",
         {{false, "A", ";c", "2"}, {false, "A", ";c", "3"}, {false, "A", " x", "4"}, {false, "A", " x", "5"},
          {false, " A", "x", "6"}, {false, " A", "x", "7"}}},
        {"lines before any section and odd headers",
         "Orphan=1\r\n[ A ] ; comment\r\nx=1\r\n[\r\n=novalue\r\n[]\r\nk=1\r\n",
         {{false, "A", "x", "2"}, {false, "A", "Orphan", "3"}, {false, "D", "k", "4"}}},
        {"quotes and blanks in values", "[A]\r\nx= \"q\" \r\n", {{false, "A", "x", " 'v' "}, {false, "A", "y", "\"\""}}},
        {"deletes of names 1252 cannot hold", "[A]\r\nx=1\r\n?=2\r\n?=3\r\n[?]\r\nk=1\r\n",
         {{true, "A", "\xE6\x97\xA5", ""}, {true, "\xE6\x97\xA5", "k", ""}, {false, "A", "x", "4"}}},
    };
}

std::string Read(const TempDir& dir) {
    return dir.Read("t.ini");
}

// Counts what happens to one file of a folder: whole-file replaces and opens.
class FileWatch {
  public:
    // The folder is watched rather than the file, because an atomic replace renames a new file
    // onto the name and a watch on the old file would miss it. IN_MOVED_TO counts replaces and
    // IN_OPEN counts opens.
    FileWatch(const std::string& folder, std::string name) : name_(std::move(name)) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_OPEN | IN_CLOSE_WRITE);
    }
    ~FileWatch() { ::close(fd_); }
    struct Counts {
        int replaced = 0, opened = 0;
    };
    // Reads until the non-blocking descriptor reports no more events, counting only those for the
    // watched name. Each call starts from zero, so a call made just after setup discards the
    // setup's events.
    Counts Take() {
        Counts c;
        alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0 && name_ == e->name) {
                    if (e->mask & IN_MOVED_TO) ++c.replaced;
                    if (e->mask & IN_OPEN) ++c.opened;
                }
                // Events vary in length: each is a header followed by len bytes of padded name.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return c;
    }

  private:
    int fd_ = -1;
    std::string name_;
};

} // namespace

// Every edge case runs twice against the same expected bytes: once with each write saved alone,
// and once inside one Batch.
TEST(ProfileSave, TheSameBytesAsWritingKeyByKey) {
    TempDir dir;
    for (const Case& c : EdgeCases()) {
        std::string want = c.text;
        ApplyByKey(want, c.ops);
        // Key by key, each write its own save.
        dir.Write("t.ini", c.text);
        // An empty case text stands for a missing file rather than an empty one, so the profile
        // must create the file.
        if (c.text.empty()) ::unlink("t.ini");
        Profile one("t.ini");
        for (const Op& op : c.ops)
            EXPECT_TRUE(op.erase ? one.DeleteKey(op.section, op.key) : one.WriteString(op.section, op.key, op.value))
                << c.name;
        EXPECT_EQ(Read(dir), want) << c.name;
        ExpectSameReads(one, want, c.name);
        // All in one save.
        dir.Write("t.ini", c.text);
        if (c.text.empty()) ::unlink("t.ini");
        Profile batch("t.ini");
        {
            // Batch holds the writes until Commit, whose result tells whether the one save
            // succeeded.
            Profile::Batch save(batch);
            for (const Op& op : c.ops)
                EXPECT_TRUE(op.erase ? batch.DeleteKey(op.section, op.key)
                                     : batch.WriteString(op.section, op.key, op.value))
                    << c.name;
            // Within the save the profile answers with what it is about to write.
            ExpectSameReads(batch, want, std::string(c.name) + " (before the save ends)");
            EXPECT_TRUE(save.Commit()) << c.name;
        }
        EXPECT_EQ(Read(dir), want) << c.name;
        ExpectSameReads(batch, want, c.name);
    }
}

// Random files of lines of every kind, and random saves over them.
TEST(ProfileSave, RandomFilesAndSavesMatchKeyByKey) {
    TempDir dir;
    // The fixed seed makes every round reproducible, so a failing round number can be replayed.
    std::mt19937 rng(20261214);
    const std::vector<std::string> lines = {"[A]", "[a]", "[B]", " [ C ] x", "[Gr\xF6\xDF"
                                                                             "e]",
                                            "[\xFF]", "x=1", "X = 2 ", "y=\"q\"", "z=", "k=3", "[k=4", ";c=5",
                                            "; comment", "", "  ", "Ma\xDF=6", "\x9A=7", "new=8", "=9", "[", "[]"};
    // CR LF makes up three of the five choices, so most lines use it while LF and lone CR still
    // occur.
    const std::vector<std::string> eols = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    const std::vector<std::string> sections = {"A", "a", "B", "C", "Größe", "ÿ", "New", "D"};
    const std::vector<std::string> keys = {"x", "X", "y", "z", "k", "[k", "n", "new", "Maß", "Š", ";c"};
    auto pick = [&](const auto& v) { return v[rng() % v.size()]; };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 12);
        // Every line but the last gets an end, and the last gets one in two cases of three, so
        // files without a final line end are common.
        for (int i = 0; i < n; ++i)
            text += pick(lines) + (i + 1 < n || rng() % 3 ? pick(eols) : std::string());
        std::vector<Op> ops;
        const int m = 1 + static_cast<int>(rng() % 8);
        // rng() % 4 == 0 makes about one op in four a delete.
        for (int i = 0; i < m; ++i)
            ops.push_back(Op{rng() % 4 == 0, pick(sections), pick(keys), "v" + std::to_string(rng() % 100)});
        std::string want = text;
        ApplyByKey(want, ops);
        dir.Write("t.ini", text);
        Profile p("t.ini");
        p.GetString("A", "x", ""); // loaded before the save, as a program does
        Profile::Batch save(p);
        for (const Op& op : ops)
            op.erase ? p.DeleteKey(op.section, op.key) : p.WriteString(op.section, op.key, op.value);
        ASSERT_TRUE(save.Commit());
        ASSERT_EQ(Read(dir), want) << "round " << round;
        ExpectSameReads(p, want, "round " + std::to_string(round));
        // Stops at the first failing round so one fault does not flood the output over hundreds of
        // rounds.
        if (HasFailure()) break;
    }
}

// With 2000 keys, reading or writing key by key would show up clearly in the counts.
TEST(ProfileSave, ASaveWritesOnceAndALoadReadsOnce) {
    TempDir dir;
    std::string text = "[Fremd]\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "Schluessel_" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    dir.Write("t.ini", text);
    FileWatch watch(dir.Path().string(), "t.ini");
    watch.Take();

    Profile p("t.ini");
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(p.GetInt("Fremd", "Schluessel_" + std::to_string(i), -1), i);
    EXPECT_EQ(watch.Take().opened, 1) << "every key read from the one reading";

    {
        Profile::Batch save(p);
        for (int i = 0; i < 200; ++i)
            EXPECT_TRUE(p.WriteInt("Allgemein", "Wert_" + std::to_string(i), i));
        EXPECT_TRUE(p.DeleteKey("Fremd", "Schluessel_7"));
        EXPECT_TRUE(save.Commit());
    }
    // The save may open the file at most once and must rename onto the name exactly once.
    const FileWatch::Counts saved = watch.Take();
    EXPECT_EQ(saved.replaced, 1) << "one replace for the whole save";
    EXPECT_LE(saved.opened, 1);
    EXPECT_EQ(p.GetInt("Allgemein", "Wert_199", -1), 199);
    EXPECT_EQ(p.GetInt("Fremd", "Schluessel_7", -1), -1);

    // A save that changes nothing writes nothing; a single write outside a save is its own save.
    {
        // Deleting a key that is already gone leaves the content unchanged, so Commit succeeds
        // without any replace.
        Profile::Batch save(p);
        EXPECT_TRUE(p.DeleteKey("Fremd", "Schluessel_7"));
        EXPECT_TRUE(save.Commit());
    }
    EXPECT_EQ(watch.Take().replaced, 0);
    EXPECT_TRUE(p.WriteString("Allgemein", "Einzeln", "1"));
    EXPECT_EQ(watch.Take().replaced, 1);
}

// The rename gives t.ini a new identity, which the next read must notice. The rewrite in place
// during the batch must also be seen: the expected file keeps y=3 and late=6 from the other
// program, beside x=5 and z=7. z=7 follows fromOther, the last line of section A.
TEST(ProfileSave, WhatAnotherProgramStoredMeanwhileIsKept) {
    TempDir dir;
    dir.Write("t.ini", "[A]\r\nx=1\r\ny=1\r\n");
    Profile p("t.ini");
    EXPECT_EQ(p.GetInt("A", "x", 0), 1);
    // Another program replaces the file between this one's reading and its save.
    dir.Write("other.ini", "[A]\r\nx=1\r\ny=2\r\nfromOther=3\r\n[Other]\r\nk=4\r\n");
    ASSERT_EQ(::rename("other.ini", "t.ini"), 0);
    EXPECT_EQ(p.GetInt("A", "y", 0), 2) << "a changed file is read again";
    {
        Profile::Batch save(p);
        EXPECT_TRUE(p.WriteInt("A", "x", 5));
        // ... and changes it in place during the save.
        dir.Write("t.ini", "[A]\r\nx=1\r\ny=3\r\nfromOther=3\r\n[Other]\r\nk=4\r\nlate=6\r\n");
        EXPECT_TRUE(p.WriteInt("A", "z", 7));
        EXPECT_TRUE(save.Commit());
    }
    EXPECT_EQ(Read(dir), "[A]\r\nx=5\r\ny=3\r\nfromOther=3\r\nz=7\r\n[Other]\r\nk=4\r\nlate=6\r\n");
}

// A Commit that fails must also drop the pending writes from memory, so reads answer what is on
// disk. A value with a line break is refused when the write is made, not at Commit.
TEST(ProfileSave, AFailedSaveChangesNothingAndSaysSo) {
    TempDir dir;
    dir.Write("t.ini", "[A]\r\nx=1\r\n");
    Profile p("t.ini");
    EXPECT_EQ(p.GetInt("A", "x", 0), 1);
    ::chmod("t.ini", 0444);
    {
        Profile::Batch save(p);
        EXPECT_TRUE(p.WriteInt("A", "x", 2));
        EXPECT_FALSE(p.WriteString("A", "bad", "line\r\nbreak")); // refused at once, as alone
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_EQ(Read(dir), "[A]\r\nx=1\r\n");
    EXPECT_EQ(p.GetInt("A", "x", 0), 1) << "what was not written is not answered";

    // A file that cannot be read is left alone.
    ::chmod("t.ini", 0644);
    dir.Write("locked.ini", "[A]\r\nx=1\r\n");
    ::chmod("locked.ini", 0200);
    // Mode 0200 leaves the file writable but not readable, and the case runs only when access
    // confirms it really cannot be read.
    if (::access("locked.ini", R_OK) != 0) { // root reads anything
        Profile locked("locked.ini");
        Profile::Batch save(locked);
        // The write is refused, so the unreadable contents are not replaced by a file holding only
        // the new key. Commit still succeeds because nothing is pending.
        EXPECT_FALSE(locked.WriteInt("A", "x", 2));
        EXPECT_TRUE(save.Commit());
        ::chmod("locked.ini", 0644);
        EXPECT_EQ(dir.Read("locked.ini"), "[A]\r\nx=1\r\n");
    }
}
