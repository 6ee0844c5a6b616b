#include "simulator/ModelLists.h"

#include "modeldata/ModelLimits.h"
#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"
#include "simulator/AppState.h"
#include "simulator/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::size_t g_reads = 0;

struct Entry {
    std::string name;
    bool isFolder = false;
};

// One folder of a walk, opened once: by its resolved real path at the top, below that by name
// relative to its open parent, so no stored path is resolved again while descending. A linked
// folder is never opened (O_NOFOLLOW), so the walk stays in the tree and cannot loop.
class WalkFolder {
  public:
    explicit WalkFolder(const std::string& storedPath)
        : fd_(::open(platform::ResolvePath(storedPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        Read();
    }
    WalkFolder(const WalkFolder& parent, const std::string& name)
        : fd_(parent.fd_ < 0
                  ? -1
                  : ::openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
          depth_(parent.depth_ + 1) {
        Read();
    }
    ~WalkFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    WalkFolder(const WalkFolder&) = delete;
    WalkFolder& operator=(const WalkFolder&) = delete;

    const std::vector<Entry>& Entries() const { return entries_; }
    // The sub-folders to descend into: none at the depth bound.
    bool MayDescend() const { return depth_ < kModelListDepth; }

  private:
    void Read() {
        if (fd_ < 0) return;
        ++g_reads;
        const int own = ::dup(fd_); // closedir closes the descriptor it is given
        DIR* d = own < 0 ? nullptr : ::fdopendir(own);
        if (!d) {
            if (own >= 0) ::close(own);
            return;
        }
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // A stored path reads a backslash as a folder separator, so such a name cannot be opened.
            if (name == "." || name == ".." || name.find('\\') != std::string::npos) continue;
            struct stat st;
            if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode)) {
                // Links to files count as the file; linked folders are not followed.
                if (::fstatat(fd_, name.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
            }
            // Only what the programs can open: no pipe, device or socket (nor a link to one).
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            entries_.push_back({name, S_ISDIR(st.st_mode)});
        }
        ::closedir(d);
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            const int c = platform::CompareNoCase(a.name, b.name);
            return c != 0 ? c < 0 : a.name < b.name;
        });
    }

    int fd_ = -1;
    int depth_ = 0;
    std::vector<Entry> entries_;
};

bool IsFile(const Entry& e, const char* pattern) {
    return !e.isFolder && platform::WildcardMatch(pattern, e.name);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string CutAtLastDot(const std::string& s) {
    const auto dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

void EraseAll(std::string& s, const std::string& what) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what))
        s.erase(at, what.size());
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

void LeaveOut(std::vector<std::string>* leftOut, std::string path) {
    if (leftOut) leftOut->push_back(std::move(path));
}

void ScanModels(const std::string& typeFolder, const std::string& folder, const WalkFolder& dir,
                std::vector<std::string>& out, std::vector<std::string>* leftOut) {
    if (dir.MayDescend())
        for (const Entry& e : dir.Entries())
            if (e.isFolder)
                ScanModels(typeFolder, folder + "\\" + e.name, WalkFolder(dir, e.name), out, leftOut);
    for (const Entry& e : dir.Entries()) {
        if (!IsFile(e, "*.MOD")) continue;
        std::string text = folder == typeFolder ? "(TALVER): " + e.name : folder + "\\" + e.name;
        text = CutAtLastDot(text);
        EraseAll(text, typeFolder + "\\");
        // A model the dialog could not hand back whole, whose path the simulator keeps no longer, or whose
        // name the settings cannot keep is not offered (but named): choosing it would name another file.
        const std::string path = folder + "\\" + e.name;
        if (text.size() > kModelListTextChars || path.size() > ModFileLimits::kMaxPathChars ||
            !SettingsCanKeep(ModelNameFromDisplay(text), kNameChars)) {
            LeaveOut(leftOut, path);
            continue;
        }
        out.push_back(text);
    }
}

void ScanSounds(const std::string& typeFolder, const std::string& folder, const WalkFolder& dir,
                const std::function<std::string(int)>& text, NamePairs& out,
                std::vector<std::string>* leftOut) {
    if (dir.MayDescend())
        for (const Entry& e : dir.Entries())
            if (e.isFolder)
                ScanSounds(typeFolder, folder + "\\" + e.name, WalkFolder(dir, e.name), text, out, leftOut);
    for (const Entry& e : dir.Entries()) {
        if (!IsFile(e, "*.WAV")) continue;
        const std::string base = CutAtLastDot(e.name);
        if (!base.empty() && base.back() == '_') continue;
        const std::string lower = Lower(base);
        const std::string word = lower == "elektro"    ? text(61284)
                                 : lower == "zweitakt" ? text(61285)
                                 : lower == "viertakt" ? text(61286)
                                                       : base;
        std::string display = folder + "\\" + word, file = folder + "\\" + base;
        EraseAll(display, typeFolder + "\\");
        EraseAll(file, typeFolder + "\\");
        // The sound is kept by this name in the settings and the parameter file.
        if (!SettingsCanKeep(file, kNameChars)) {
            LeaveOut(leftOut, folder + "\\" + e.name);
            continue;
        }
        out.emplace_back(display, file);
    }
}

// Where the .PAR walk puts the files it does not offer.
struct ParLeftOut {
    std::vector<std::string>* notKept;    // names the settings cannot keep
    std::vector<std::string>* beyondList; // files beyond the most the list holds
};

void AddParFiles(const std::string& folder, const WalkFolder& dir, ParTreeNode& parent,
                 std::vector<std::string>& paths, std::size_t max, const ParLeftOut& leftOut) {
    for (const Entry& e : dir.Entries()) {
        if (!IsFile(e, "*.PAR")) continue;
        // The chosen file is kept as "Parameterfile": one the settings cannot keep whole is not offered.
        std::string path = folder + "\\" + e.name;
        if (!SettingsCanKeep(path, kParameterfileChars)) {
            LeaveOut(leftOut.notKept, std::move(path));
            continue;
        }
        if (paths.size() >= max) {
            LeaveOut(leftOut.beyondList, std::move(path));
            continue;
        }
        paths.push_back(std::move(path));
        parent.children.push_back({CutAtLastDot(e.name), static_cast<int>(paths.size()) - 1, {}});
    }
}

void AddFolder(const std::string& typeFolder, const std::string& folder, const WalkFolder& dir,
               ParTreeNode& parent, std::vector<std::string>& paths, std::size_t max,
               const ParLeftOut& leftOut) {
    if (folder == typeFolder) {
        ParTreeNode own{"(TALVER)", -1, {}};
        AddParFiles(folder, dir, own, paths, max, leftOut);
        parent.children.push_back(std::move(own));
    }
    if (dir.MayDescend())
        for (const Entry& e : dir.Entries()) {
            if (!e.isFolder) continue;
            ParTreeNode sub{e.name, -1, {}};
            AddFolder(typeFolder, folder + "\\" + Upper(e.name), WalkFolder(dir, e.name), sub, paths, max,
                      leftOut);
            parent.children.push_back(std::move(sub));
        }
    if (folder != typeFolder) AddParFiles(folder, dir, parent, paths, max, leftOut);
}

NamePairs TitledFiles(const std::string& folder, const char* pattern, std::size_t maxTitle,
                      const std::vector<std::pair<const char*, int>>& known,
                      const std::function<std::string(int)>& text, std::vector<std::string>* leftOut) {
    NamePairs out;
    for (const auto& f : platform::FindFiles(folder + pattern)) {
        // A name holding a backslash cannot be opened by a stored path.
        if (f.isFolder || f.name.find('\\') != std::string::npos) continue;
        const std::string title = CutAtLastDot(f.name);
        // The choice is kept by its title in the settings.
        if (!SettingsCanKeep(title, maxTitle)) {
            LeaveOut(leftOut, folder + f.name);
            continue;
        }
        std::string display = title;
        for (const auto& [name, id] : known)
            if (Lower(title) == name) display = text(id);
        out.emplace_back(display, title);
    }
    return out;
}

} // namespace

std::size_t ModelListFolderReads() {
    return g_reads;
}

std::vector<std::string> ScanModelFiles(const std::string& typeFolder, std::vector<std::string>* leftOut) {
    std::vector<std::string> out;
    ScanModels(typeFolder, typeFolder, WalkFolder(typeFolder), out, leftOut);
    return out;
}

NamePairs ScanSoundFiles(const std::string& typeFolder, const std::function<std::string(int)>& text,
                         std::vector<std::string>* leftOut) {
    NamePairs out;
    ScanSounds(typeFolder, typeFolder, WalkFolder(typeFolder), text, out, leftOut);
    return out;
}

std::string ModelNameFromDisplay(std::string display) {
    ReplaceAll(display, ": ", "\\");
    EraseAll(display, "(TALVER)\\");
    return display;
}

std::string ModelDisplayFromName(const std::string& name) {
    return name.find('\\') == std::string::npos ? "(TALVER): " + name : name;
}

std::string SoundFileFromDisplay(std::string display) {
    ReplaceAll(display, ": ", "\\");
    return display;
}

ParTreeNode ParFileTree(const std::string& typeFolder, const std::string& rootText,
                        std::vector<std::string>& paths, std::size_t maxFiles,
                        std::vector<std::string>* leftOut, std::vector<std::string>* beyondList) {
    ParTreeNode root{rootText, -1, {}};
    paths.clear();
    const std::string upper = Upper(typeFolder);
    AddFolder(upper, upper, WalkFolder(typeFolder), root, paths, maxFiles, ParLeftOut{leftOut, beyondList});
    return root;
}

NamePairs SkyNames(const std::function<std::string(int)>& text, std::vector<std::string>* leftOut) {
    return TitledFiles("UMWELT\\", "*.SKY", kHimmelChars,
                       {{"nebel", 61275},
                        {"regnerisch", 61276},
                        {"sonnig", 61277},
                        {"wolkig", 61278},
                        {"sonnenuntergang", 61279},
                        {"schwach bewoelkt", 61280}},
                       text, leftOut);
}

NamePairs RasterNames(const std::function<std::string(int)>& text, std::vector<std::string>* leftOut) {
    NamePairs out = TitledFiles("UMWELT\\RASTER\\", "*.BMP", kRastertypChars,
                                {{"gitter", 61281}, {"kreuze", 61282}, {"linien", 61283}}, text, leftOut);
    out.emplace_back(text(61218), "Kein Raster");
    return out;
}

std::string FirstOf(const NamePairs& pairs, const std::string& second) {
    for (const auto& p : pairs)
        if (p.second == second) return p.first;
    return second;
}

std::string SecondOf(const NamePairs& pairs, const std::string& first) {
    for (const auto& p : pairs)
        if (p.first == first) return p.second;
    return first;
}

std::string LeftOutNote(const std::vector<std::string>& leftOut, const std::string& format) {
    if (leftOut.empty()) return {};
    // A few names say which files are meant; a long list would push the dialog off the screen.
    constexpr std::size_t kShown = 8;
    std::string names;
    for (std::size_t i = 0; i < leftOut.size() && i < kShown; ++i)
        names += (i == 0 ? "" : "\n") + leftOut[i];
    if (leftOut.size() > kShown) names += "\n… (+" + std::to_string(leftOut.size() - kShown) + ")";
    std::string out = format;
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, names);
    return out;
}
