#include "platform/base/Profile.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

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

std::string ValueOf(std::string_view line) {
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

// Case folding of 1252 bytes as CompareNoCase folds the characters they stand for.
const std::array<unsigned char, 256>& UpperTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = static_cast<unsigned char>(ToUpper1252(std::string(1, static_cast<char>(b)))[0]);
        return t;
    }();
    return table;
}

// A section (its index) or a key within a section, by its 1252 name, case-insensitively.
struct NameKey {
    std::size_t section;
    std::string_view name;
};
struct NameHash {
    std::size_t operator()(const NameKey& k) const {
        const auto& up = UpperTable();
        std::uint64_t h = 1469598103934665603ull ^ k.section;
        for (char c : k.name)
            h = (h ^ up[static_cast<unsigned char>(c)]) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};
struct NameEqual {
    bool operator()(const NameKey& a, const NameKey& b) const {
        if (a.section != b.section || a.name.size() != b.name.size()) return false;
        const auto& up = UpperTable();
        for (std::size_t i = 0; i < a.name.size(); ++i)
            if (up[static_cast<unsigned char>(a.name[i])] != up[static_cast<unsigned char>(b.name[i])])
                return false;
        return true;
    }
};
constexpr std::size_t kSectionsOf = static_cast<std::size_t>(-1); // NameKey.section of the section index

enum class Eol : std::uint8_t { None, CrLf, Lf, Cr };

std::string_view EolText(Eol e) {
    switch (e) {
    case Eol::CrLf: return "\r\n";
    case Eol::Lf: return "\n";
    case Eol::Cr: return "\r";
    case Eol::None: break;
    }
    return {};
}

// The file as lines grouped by section, with an index of the sections and keys, edited in place.
// The index always says what a fresh reading of the text written out would say.
class Document {
  public:
    explicit Document(std::string text) : text_(std::move(text)) { Parse(); }

    std::string Text() const {
        std::size_t n = 0;
        for (const Section& s : sections_)
            for (const Line& l : s.lines)
                if (!l.erased) n += l.length + EolText(l.eol).size();
        std::string out;
        out.reserve(n);
        for (const Section& s : sections_)
            for (const Line& l : s.lines)
                if (!l.erased) out.append(Content(l)).append(EolText(l.eol));
        return out;
    }

    // The first section of that name (index into sections_; 0, the lines before any section, is none).
    std::optional<std::size_t> FindSection(std::string_view section) const {
        if (Fits1252(section)) {
            const std::string name = Utf8ToCp1252(section);
            const auto it = sectionIndex_.find(NameKey{kSectionsOf, name});
            if (it == sectionIndex_.end()) return std::nullopt;
            return it->second;
        }
        // A name 1252 cannot hold matches as Windows would look it up: folded, or as its '?' form.
        const std::string name1252 = Utf8ToCp1252(section);
        for (std::size_t s = 1; s < sections_.size(); ++s) {
            const std::string_view name = *SectionName(Content(sections_[s].lines[0]));
            if (EqualsNoCase(Cp1252ToUtf8(name), section) || name == name1252) return s;
        }
        return std::nullopt;
    }

    // The first line of the key in the section (index into its lines).
    std::optional<std::size_t> FindKey(std::size_t s, std::string_view key) const {
        if (key.empty()) return std::nullopt;
        if (Fits1252(key)) {
            const std::string name = Utf8ToCp1252(key);
            const auto it = keyIndex_.find(NameKey{s, name});
            if (it == keyIndex_.end()) return std::nullopt;
            return it->second;
        }
        const std::string name1252 = Utf8ToCp1252(key);
        const auto& lines = sections_[s].lines;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].erased) continue;
            if (auto k = KeyName(Content(lines[i])); k && (EqualsNoCase(Cp1252ToUtf8(*k), key) || *k == name1252))
                return i;
        }
        return std::nullopt;
    }

    std::optional<std::string> Value(std::string_view section, std::string_view key) const {
        const auto s = FindSection(section);
        if (!s) return std::nullopt;
        const auto k = FindKey(*s, key);
        if (!k) return std::nullopt;
        return ValueOf(Content(sections_[*s].lines[*k]));
    }

    std::vector<std::string> Keys(std::string_view section) const {
        std::vector<std::string> keys;
        const auto s = FindSection(section);
        if (!s) return keys;
        std::unordered_set<NameKey, NameHash, NameEqual> seen;
        for (std::size_t i = 1; i < sections_[*s].lines.size(); ++i) {
            const Line& l = sections_[*s].lines[i];
            if (l.erased) continue;
            auto k = KeyName(Content(l));
            if (k && seen.insert(NameKey{0, *k}).second) keys.push_back(Cp1252ToUtf8(*k));
        }
        return keys;
    }

    // section, key and value already checked to fit the file.
    void Write(std::string_view section, std::string_view key, std::string_view value) {
        std::string entry = Utf8ToCp1252(key) + "=" + Utf8ToCp1252(value);
        const auto s = FindSection(section);
        if (!s) {
            // A new section at the end; the file's last line gets its line end first.
            for (std::size_t i = sections_.size(); i-- > 0;) {
                const auto last = LastLine(i, false);
                if (!last) continue;
                Line& l = sections_[i].lines[*last];
                if (l.eol == Eol::None) l.eol = Eol::CrLf;
                break;
            }
            sections_.push_back(Section{});
            AddLine(sections_.size() - 1, 0, "[" + Utf8ToCp1252(section) + "]", Eol::CrLf);
            AddLine(sections_.size() - 1, 1, std::move(entry), Eol::CrLf);
            return;
        }
        auto& lines = sections_[*s].lines;
        if (const auto k = FindKey(*s, key)) {
            const Line old = lines[*k];
            lines[*k] = Own(std::move(entry), old.eol);
            // The key keeps its place in the index (it folds to the same name).
            if (SectionName(Content(lines[*k])) || !KeyName(Content(lines[*k]))) Reparse();
            return;
        }
        // After the section's last non-blank line; the new line ends as that one does.
        const std::size_t last = *LastLine(*s, true);
        Eol eol = lines[last].eol;
        if (eol == Eol::None) lines[last].eol = eol = Eol::CrLf;
        AddLine(*s, last + 1, std::move(entry), eol);
    }

    // The most the written keys can add to the file: each at its longest where it is shorter or missing, a
    // missing section's header, and a line end for a last line without one.
    std::uint64_t Room(const ProfileKeys& keys) const {
        std::uint64_t room = 0;
        std::unordered_set<NameKey, NameHash, NameEqual> newSections;
        for (const ProfileKey& k : keys) {
            const std::uint64_t longest = Utf8ToCp1252(k.key).size() + 1 + k.maxValueBytes;
            const auto s = FindSection(k.section);
            if (!s) {
                if (newSections.insert(NameKey{kSectionsOf, k.section}).second)
                    room += Utf8ToCp1252(k.section).size() + 2 + 2;
                room += longest + 2;
                continue;
            }
            const auto line = FindKey(*s, k.key);
            if (!line) {
                room += longest + 2;
                continue;
            }
            const std::uint64_t now = sections_[*s].lines[*line].length;
            if (longest > now) room += longest - now;
        }
        for (std::size_t i = sections_.size(); i-- > 0;) {
            const auto last = LastLine(i, false);
            if (!last) continue;
            if (sections_[i].lines[*last].eol == Eol::None) room += 2;
            break;
        }
        return room;
    }

    // True when there was such a key.
    bool Delete(std::string_view section, std::string_view key) {
        const auto s = FindSection(section);
        if (!s) return false;
        const auto k = FindKey(*s, key);
        if (!k) return false;
        auto& lines = sections_[*s].lines;
        const std::string_view name = *KeyName(Content(lines[*k]));
        lines[*k].erased = true;
        // A later line of the same key now comes first.
        const NameKey indexKey{*s, name};
        const auto indexed = keyIndex_.find(indexKey);
        if (indexed == keyIndex_.end() || indexed->second != *k) return true;
        keyIndex_.erase(indexed);
        for (std::size_t i = *k + 1; i < lines.size(); ++i) {
            if (lines[i].erased) continue;
            if (auto other = KeyName(Content(lines[i])); other && NameEqual{}(NameKey{*s, *other}, indexKey)) {
                keyIndex_.emplace(NameKey{*s, *other}, i);
                break;
            }
        }
        return true;
    }

  private:
    struct Line {
        std::size_t begin = 0;  // in text_, or in owned_ when own
        std::size_t length = 0; // without the line end
        std::size_t own = kText;
        Eol eol = Eol::None;
        bool erased = false;
    };
    static constexpr std::size_t kText = static_cast<std::size_t>(-1);
    // Lines 0.. of a section: its header first (none for section 0, the lines before any header).
    struct Section {
        std::vector<Line> lines;
    };

    std::string_view Content(const Line& l) const {
        if (l.own == kText) return std::string_view(text_).substr(l.begin, l.length);
        return owned_[l.own];
    }

    // A line of new text. Owned texts never change, so the index may point into them.
    Line Own(std::string content, Eol eol) {
        Line l;
        l.length = content.size();
        l.own = owned_.size();
        l.eol = eol;
        owned_.push_back(std::move(content));
        return l;
    }

    void AddLine(std::size_t s, std::size_t at, std::string content, Eol eol) {
        auto& lines = sections_[s].lines;
        // Only blank or erased lines follow the insertion point, so no indexed line moves.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Own(std::move(content), eol));
        const std::string_view text = Content(lines[at]);
        if (at == 0) {
            if (auto name = SectionName(text)) sectionIndex_.emplace(NameKey{kSectionsOf, *name}, s);
            return;
        }
        if (SectionName(text)) {
            Reparse(); // the written line reads as a section header
            return;
        }
        if (auto k = KeyName(text)) keyIndex_.emplace(NameKey{s, *k}, at);
    }

    // The last line of section s that is not erased (and not blank, with nonBlank).
    std::optional<std::size_t> LastLine(std::size_t s, bool nonBlank) const {
        const auto& lines = sections_[s].lines;
        for (std::size_t i = lines.size(); i-- > 0;) {
            if (lines[i].erased) continue;
            if (nonBlank && i > 0 && Trim(Content(lines[i])).empty()) continue;
            return i;
        }
        return std::nullopt;
    }

    // A line ends at CR LF, LF or a lone CR (some editors save that way).
    void Parse() {
        sections_.assign(1, Section{});
        sectionIndex_.clear();
        keyIndex_.clear();
        std::size_t i = 0;
        while (i < text_.size()) {
            const std::size_t j = text_.find_first_of("\r\n", i);
            Line l;
            l.begin = i;
            std::size_t next;
            if (j == std::string::npos) {
                l.length = text_.size() - i;
                next = text_.size();
            } else {
                l.length = j - i;
                next = j + 1;
                l.eol = text_[j] == '\n' ? Eol::Lf : Eol::Cr;
                if (text_[j] == '\r' && j + 1 < text_.size() && text_[j + 1] == '\n') {
                    ++next;
                    l.eol = Eol::CrLf;
                }
            }
            const std::string_view content = Content(l);
            if (auto name = SectionName(content)) {
                sections_.push_back(Section{});
                sectionIndex_.emplace(NameKey{kSectionsOf, *name}, sections_.size() - 1);
            } else if (sections_.size() > 1) {
                if (auto k = KeyName(content))
                    keyIndex_.emplace(NameKey{sections_.size() - 1, *k}, sections_.back().lines.size());
            }
            sections_.back().lines.push_back(l);
            i = next;
        }
    }

    void Reparse() {
        text_ = Text();
        owned_.clear();
        Parse();
    }

    std::string text_;
    std::deque<std::string> owned_;
    std::vector<Section> sections_;
    std::unordered_map<NameKey, std::size_t, NameHash, NameEqual> sectionIndex_, keyIndex_;
};

// What tells a file from the one read before: a replace gives a new inode, a write in place a new time.
struct FileId {
    bool present = false;
    bool regular = false; // a directory or a device where the file should be is present, but no file
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const FileId&) const = default;
};

FileId Identify(const std::string& windowsPath) {
    FileId id;
    struct stat st;
    if (::stat(ResolvePath(windowsPath).c_str(), &st) != 0) return id;
    id.present = true;
    id.regular = S_ISREG(st.st_mode);
    if (!id.regular) return id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

// Why a file that is there but was refused is not written over: what the system says of it.
int RefusalReason(const std::string& windowsPath, ReadStatus read) {
    if (read == ReadStatus::TooLarge) return EFBIG;
    const std::string path = ResolvePath(windowsPath).string();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return EIO;
}

} // namespace

struct Profile::State {
    struct Op {
        bool erase = false;
        std::string section, key, value;
    };
    FileId id;
    ReadStatus read = ReadStatus::Ok; // not Ok: the file is there but cannot be read, and is left alone
    std::uint64_t limit = kMaxSettingsFileBytes; // the largest the file may be to be read
    std::optional<Document> doc;
    std::vector<Op> pending; // the open batch's writes, laid again over a file changed meanwhile
    bool dirty = false;      // the pending writes change the file

    bool Apply(const Op& op) {
        if (!op.erase) {
            doc->Write(op.section, op.key, op.value);
            return true;
        }
        return doc->Delete(op.section, op.key);
    }
};

Profile::Profile() = default;
Profile::Profile(std::string windowsPath) : path_(std::move(windowsPath)) {}
Profile::Profile(std::string windowsPath, const ProfileKeys* writtenKeys)
    : path_(std::move(windowsPath)), writtenKeys_(writtenKeys) {}
Profile::~Profile() = default;
Profile::Profile(const Profile& other) : path_(other.path_), writtenKeys_(other.writtenKeys_) {}
Profile& Profile::operator=(const Profile& other) {
    if (this != &other) {
        path_ = other.path_;
        writtenKeys_ = other.writtenKeys_;
        state_.reset();
        batchDepth_ = 0;
        writeError_ = 0;
    }
    return *this;
}

void Profile::SetPath(std::string windowsPath, const ProfileKeys* writtenKeys) {
    path_ = std::move(windowsPath);
    writtenKeys_ = writtenKeys;
    state_.reset();
    writeError_ = 0;
}

Profile::State& Profile::Current() const {
    if (!state_) state_ = std::make_unique<State>();
    State& st = *state_;
    const FileId now = Identify(path_);
    if (st.doc && now == st.id) return st;
    st.id = now;
    st.read = ReadStatus::Ok;
    st.limit = kMaxSettingsFileBytes;
    std::string text;
    if (now.present) {
        st.read = now.regular ? ReadFileBounded(path_, text, kMaxSettingsFileBytes) : ReadStatus::CannotRead;
        if (st.read != ReadStatus::Ok) text.clear();
    }
    const std::uint64_t bytes = text.size();
    st.doc.emplace(std::move(text));
    if (st.read == ReadStatus::Ok && writtenKeys_) {
        // One ceiling for reading and writing: a file is read only when a save can write it back.
        const std::uint64_t room = st.doc->Room(*writtenKeys_);
        st.limit = room < kMaxSettingsFileBytes ? kMaxSettingsFileBytes - room : 0;
        if (bytes > st.limit) {
            st.read = ReadStatus::TooLarge;
            st.doc.emplace(std::string());
        }
    }
    st.dirty = false;
    for (const State::Op& op : st.pending)
        st.dirty = st.Apply(op) || st.dirty;
    return st;
}

std::string Profile::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    // Windows drops trailing blanks of the default too.
    while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
    if (path_.empty()) return std::string(def);
    auto v = Current().doc->Value(section, key);
    return v ? std::move(*v) : std::string(def);
}

int Profile::GetInt(std::string_view section, std::string_view key, int def) const {
    if (path_.empty()) return def;
    const auto found = Current().doc->Value(section, key);
    if (!found || found->empty()) return def;
    const std::string& v = *found;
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
    if (path_.empty() || section.empty() || key.empty() || key.find('=') != std::string_view::npos ||
        section.find(']') != std::string_view::npos)
        return false;
    // A character the file cannot hold would come back as '?': refuse rather than store a wrong value.
    if (!ProfileCanHold(section) || !ProfileCanHold(key) || !ProfileCanHold(value)) return false;
    Batch save(*this);
    State& st = Current();
    if (st.read != ReadStatus::Ok) { // exists but unreadable: keep it
        writeError_ = RefusalReason(path_, st.read);
        return false;
    }
    st.pending.push_back(State::Op{false, std::string(section), std::string(key), std::string(value)});
    st.Apply(st.pending.back());
    st.dirty = true;
    return save.Commit();
}

bool Profile::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool Profile::DeleteKey(std::string_view section, std::string_view key) {
    if (path_.empty()) return false;
    Batch save(*this);
    State& st = Current();
    if (st.read != ReadStatus::Ok) {
        writeError_ = RefusalReason(path_, st.read);
        return false;
    }
    st.pending.push_back(State::Op{true, std::string(section), std::string(key), {}});
    st.dirty = st.Apply(st.pending.back()) || st.dirty;
    return save.Commit();
}

ReadStatus Profile::Status() const {
    if (path_.empty()) return ReadStatus::Ok;
    return Current().read;
}

std::uint64_t Profile::SizeLimit() const {
    if (path_.empty()) return kMaxSettingsFileBytes;
    return Current().limit;
}

std::vector<std::string> Profile::Keys(std::string_view section) const {
    if (path_.empty()) return {};
    return Current().doc->Keys(section);
}

bool Profile::EndBatch() {
    if (--batchDepth_ > 0) return true;
    if (!state_ || state_->pending.empty()) return true;
    // Laid over the file as it is now.
    State& st = Current();
    bool ok = st.read == ReadStatus::Ok;
    writeError_ = ok ? 0 : RefusalReason(path_, st.read);
    if (ok && st.dirty) {
        // Never a file its readers would refuse: the settings' ceiling holds for the writer too.
        const std::string text = st.doc->Text();
        ok = text.size() <= kMaxSettingsFileBytes && WriteFileAtomic(path_, text);
        if (!ok) writeError_ = text.size() > kMaxSettingsFileBytes ? EFBIG : errno;
    }
    // Read again at the next call: what is on disk now is what counts.
    state_.reset();
    return ok;
}

Profile::Batch::Batch(Profile& profile) : profile_(profile) {
    ++profile_.batchDepth_;
}

Profile::Batch::~Batch() {
    if (open_) (void)profile_.EndBatch();
}

bool Profile::Batch::Commit() {
    if (!open_) return true;
    open_ = false;
    return profile_.EndBatch();
}

Profile& AppProfile() {
    static Profile profile;
    return profile;
}

bool ProfileCanHold(std::string_view value) {
    return !HasLineBreak(value) && Fits1252(value);
}

} // namespace platform
