/*
 * Maps Windows-style paths (optional drive, backslashes, any letter case) onto the POSIX file
 * system, and builds listing, wildcard matching, path splitting, file queries, bounded reads and
 * atomic writes on that mapping. ResolvePath is the entry point for nearly every operation: each
 * component is taken as spelled if it exists, else matched case-insensitively in its folder. Reads
 * open through OpenRegularFile, so pipes, devices and folders are refused before any byte is read.
 * Writes go through WriteThroughTemp: a callback fills a uniquely named temporary in the target's
 * folder, which is then renamed over the target. g_tempCounter is the shared state naming those
 * temporaries, and RemoveLeftOverTemporaries deletes temporaries whose writing process has ended.
 */
#include "platform/base/Paths.h"

#include "platform/base/FileRead.h"

#include "platform/base/CodePage.h"
#include "platform/base/Memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

// Only an ASCII letter followed by ':' counts as a drive, and it is dropped entirely: "C:\x"
// becomes "\x", while "1:x" is kept as it is.
std::string_view DropDrive(std::string_view p) {
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
        p.remove_prefix(2);
    return p;
}

// Runs of separators collapse and empty components are never produced: "\\a//b\" gives {"a","b"}.
// The views point into p, so p must outlive the result.
std::vector<std::string_view> SplitComponents(std::string_view p) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && IsSep(p[i]))
            ++i;
        std::size_t j = i;
        while (j < p.size() && !IsSep(p[j]))
            ++j;
        if (j > i) parts.push_back(p.substr(i, j - i));
        i = j;
    }
    return parts;
}

// Names in a folder, without "." and "..".
std::vector<std::string> ListFolder(const fs::path& folder) {
    std::vector<std::string> names;
    // An empty path means the current folder.
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    // A missing or unreadable folder gives an empty list, not an error.
    if (!d) return names;
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

// Deterministic order among names equal but for case: case-insensitive first, then bytes.
bool NameLess(const std::string& a, const std::string& b) {
    // Ties are broken by bytes so the order never depends on the listing order: when CompareNoCase
    // reports "ABC" and "abc" equal, "ABC" sorts first because 'A' (0x41) is below 'a' (0x61).
    const int c = CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

bool StatPath(const fs::path& p, struct stat& st) {
    return ::stat(p.c_str(), &st) == 0;
}

} // namespace

// Returns an open descriptor the caller must close, or -1 when the path cannot be opened or is not
// a regular file.
int OpenRegularFile(std::string_view windowsPath) {
    // Without O_NONBLOCK opening a named pipe waits for a writer; a device or pipe is no file to read.
    const int fd = ::open(ResolvePath(windowsPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // O_NONBLOCK was needed only for the open itself; clearing it lets later reads block normally.
    // A failing fcntl is ignored and the descriptor is still returned.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A component found exactly is kept. Otherwise the folder is listed, sorted with NameLess, and the
// first case-insensitive match is taken, so with both "File.txt" and "file.txt" on disk the same
// one is always chosen. Once a component is not found at all, it and everything after it are
// appended as spelled, giving a path that can be created.
fs::path ResolvePath(std::string_view windowsPath) {
    std::string_view p = DropDrive(windowsPath);
    const bool absolute = !p.empty() && IsSep(p[0]);
    // A path without a leading separator stays relative to the current folder.
    fs::path result = absolute ? fs::path("/") : fs::path();
    bool lookup = true; // false once a component is missing: nothing below it exists
    for (std::string_view comp : SplitComponents(p)) {
        const std::string name(comp);
        // "." and ".." are appended without lookup, so they resolve on the real file system later.
        if (name == "." || name == "..") {
            result /= name;
            continue;
        }
        if (lookup) {
            struct stat st;
            const fs::path exact = result / name;
            // lstat, so a dangling link still counts as an existing name.
            if (::lstat(exact.c_str(), &st) == 0) {
                result = exact;
                continue;
            }
            // While result is still empty (relative path, first component), ListFolder lists ".".
            std::vector<std::string> names = ListFolder(result);
            std::sort(names.begin(), names.end(), NameLess);
            auto it = std::find_if(names.begin(), names.end(),
                                   [&](const std::string& n) { return EqualsNoCase(n, name); });
            if (it != names.end()) {
                result /= *it;
                continue;
            }
            lookup = false;
        }
        result /= name;
    }
    // An empty input, or a relative one with no components, resolves to the current folder.
    if (result.empty()) result = ".";
    return result;
}

// Both strings are case-folded first. '?' matches one character and '*' any run. On a mismatch,
// the match restarts just after the last '*' with one more character swallowed. Trace "a*c"
// against "abbc": 'a' matches, '*' records star=1 and mark=1, then 'c' fails against 'b' twice
// (mark 2, then 3) before matching the final 'c'.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    const std::u32string p = FoldNoCase(pattern), n = FoldNoCase(name);
    // Iterative match with backtracking to the last '*'.
    std::size_t pi = 0, ni = 0, star = std::u32string::npos, mark = 0;
    auto plain = [&]() {
        while (ni < n.size()) {
            if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
                ++pi;
                ++ni;
            } else if (pi < p.size() && p[pi] == U'*') {
                star = pi++;
                mark = ni;
            } else if (star != std::u32string::npos) {
                pi = star + 1;
                ni = ++mark;
            } else {
                return false;
            }
        }
        // Trailing stars match an empty rest, so "abc*" matches "abc".
        while (pi < p.size() && p[pi] == U'*')
            ++pi;
        return pi == p.size();
    };
    if (plain()) return true;
    // Windows: "name.*" also matches "name", and "name." matches a name without a dot.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
    // "abc." also matches "abc" by retrying as "abc", but only when the name has no dot. The ".*"
    // rule above likewise lets "*.*" match dotless names.
    if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string_view::npos)
        return WildcardMatch(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

// Wildcards apply only to the last component; the folder part is resolved like any path. A pattern
// ending in a separator yields nothing, and a folder part made only of separators means the root.
// Results come back in NameLess order.
std::vector<FoundFile> FindFiles(std::string_view windowsPattern) {
    std::vector<FoundFile> found;
    std::string_view p = DropDrive(windowsPattern);
    std::size_t cut = p.size();
    while (cut > 0 && !IsSep(p[cut - 1]))
        --cut;
    const std::string_view last = p.substr(cut);
    if (last.empty()) return found;
    const std::string_view folderPart = p.substr(0, cut);
    fs::path folder;
    if (folderPart.empty())
        folder = ".";
    else if (SplitComponents(folderPart).empty())
        folder = "/";
    else
        folder = ResolvePath(folderPart);

    for (const std::string& name : ListFolder(folder)) {
        if (!WildcardMatch(last, name)) continue;
        const fs::path full = folder / name;
        struct stat lst, st;
        if (::lstat(full.c_str(), &lst) != 0) continue;
        // A dangling link fails StatPath and is skipped.
        if (S_ISLNK(lst.st_mode)) {
            // Symlinked folders are never followed; links to files count as the file.
            if (!StatPath(full, st) || S_ISDIR(st.st_mode)) continue;
        } else {
            st = lst;
        }
        FoundFile f;
        f.name = name;
        f.isFolder = S_ISDIR(st.st_mode);
        // Folders report size 0; mtime keeps whole seconds only.
        f.size = f.isFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
        f.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        found.push_back(std::move(f));
    }
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return NameLess(a.name, b.name); });
    return found;
}

// Splits in the manner of _splitpath. Any character before ':' counts as a drive here, unlike
// DropDrive. dir keeps its trailing separator, and ext starts at the last dot. "C:\a\b.tar.gz"
// gives drive "C:", dir "\a\", fname "b.tar" and ext ".gz"; ".cfg" gives an empty fname and ext
// ".cfg".
SplitPathParts SplitPath(std::string_view windowsPath) {
    SplitPathParts parts;
    std::string_view p = windowsPath;
    if (p.size() >= 2 && p[1] == ':') {
        parts.drive = std::string(p.substr(0, 2));
        p.remove_prefix(2);
    }
    std::size_t cut = p.size();
    while (cut > 0 && !IsSep(p[cut - 1]))
        --cut;
    parts.dir = std::string(p.substr(0, cut));
    const std::string_view file = p.substr(cut);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.fname = std::string(file);
    } else {
        parts.fname = std::string(file.substr(0, dot));
        parts.ext = std::string(file.substr(dot));
    }
    return parts;
}

namespace {

// folder is empty or ends with a separator. The file is looked for here first, then depth-first in
// subfolders in NameLess order, down to kFolderSearchDepth levels. Symlinked folders are not
// entered, because FindFiles drops them.
std::string FindBelow(const std::string& folder, std::string_view fileName, int depth) {
    const std::string here = folder + std::string(fileName);
    // The returned name is the spelling found on disk, not the one asked for.
    if (FileExistsNotEmpty(here)) return folder + ResolvePath(here).filename().string();
    if (depth >= kFolderSearchDepth) return {};
    for (const FoundFile& e : FindFiles(folder + "*.*")) {
        if (!e.isFolder) continue;
        std::string found = FindBelow(folder + e.name + "\\", fileName, depth + 1);
        if (!found.empty()) return found;
    }
    return {};
}

} // namespace

std::string FindFileBelow(std::string_view folder, std::string_view fileName) {
    std::string root(folder);
    // The trailing backslash lets FindBelow build paths by concatenation. An empty folder stays
    // empty and means the current folder.
    if (!root.empty() && !IsSep(root.back())) root += '\\';
    return FindBelow(root, fileName, 0);
}

// Only the drive's first character is used. A separator is added after dir and a dot before ext
// when missing: drive "D", dir "x", fname "f", ext "txt" gives "D:x\f.txt".
std::string MakePath(const SplitPathParts& parts) {
    std::string out;
    if (!parts.drive.empty()) {
        out += parts.drive.substr(0, 1);
        out += ':';
    }
    out += parts.dir;
    if (!parts.dir.empty() && !IsSep(parts.dir.back())) out += '\\';
    out += parts.fname;
    if (!parts.ext.empty() && parts.ext[0] != '.') out += '.';
    out += parts.ext;
    return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !IsSep(out.back())) out += '\\';
    out += name;
    return out;
}

std::string ToWindowsSeparators(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// True for an empty path, an absolute or drive-qualified one, or any component exactly "..". So
// "a\..\b" is true and "a\..b" is false.
bool LeavesFolder(std::string_view path) {
    if (path.empty() || path[0] == '\\' || path[0] == '/') return true;
    if (path.size() >= 2 && path[1] == ':') return true;
    std::size_t start = 0;
    // start may equal size so the final component is examined too, including an empty one after a
    // trailing separator.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// stat follows links, so a link to a regular file counts as that file.
bool FileExists(std::string_view windowsPath) {
    struct stat st;
    return StatPath(ResolvePath(windowsPath), st) && S_ISREG(st.st_mode);
}

bool FileExistsNotEmpty(std::string_view windowsPath) {
    struct stat st;
    return StatPath(ResolvePath(windowsPath), st) && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool FolderExists(std::string_view windowsPath) {
    struct stat st;
    return StatPath(ResolvePath(windowsPath), st) && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> FileSize(std::string_view windowsPath) {
    struct stat st;
    if (!StatPath(ResolvePath(windowsPath), st) || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// No type check here, so folders have a time as well.
std::optional<std::int64_t> FileTimeSeconds(std::string_view windowsPath) {
    struct stat st;
    if (!StatPath(ResolvePath(windowsPath), st)) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

// UTIME_OMIT leaves the access time as it is. Only the modification time is set, to whole seconds,
// on the link's target.
bool SetFileTimeSeconds(std::string_view windowsPath, std::int64_t seconds) {
    const fs::path p = ResolvePath(windowsPath);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, p.c_str(), times, 0) == 0;
}

namespace {

// Reads at most maxBytes: a file whose size says more is refused unread, one that grows while it is
// read is refused too.
ReadStatus ReadOpenFile(int fd, std::string& out, std::uint64_t maxBytes, bool wholeFile) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ReadStatus::CannotRead;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (wholeFile && size > maxBytes) return ReadStatus::TooLarge;
    std::string data;
    try {
        // A file too big for memory is a failed read, not the end of the program.
        ReserveLarge(data, static_cast<std::size_t>(std::min(size, maxBytes)));
        char buf[65536];
        for (;;) {
            // Cannot underflow: data never exceeds maxBytes, because a read larger than room is
            // rejected before it is appended.
            const std::uint64_t room = maxBytes - data.size();
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, wholeFile ? room + 1 : room));
            if (want == 0) break;
            const ssize_t n = ::read(fd, buf, want);
            if (n < 0) {
                if (errno == EINTR) continue;
                return ReadStatus::CannotRead;
            }
            if (n == 0) break;
            if (static_cast<std::uint64_t>(n) > room) return ReadStatus::TooLarge;
            data.append(buf, static_cast<std::size_t>(n));
        }
    } catch (const std::exception&) {
        return ReadStatus::CannotRead;
    }
    out = std::move(data);
    return ReadStatus::Ok;
}

// out is cleared first, so every failure leaves it empty. *fileSize is the size at open, or 0 if
// fstat fails.
ReadStatus ReadAt(std::string_view windowsPath, std::string& out, std::uint64_t maxBytes, bool wholeFile,
                  std::uint64_t* fileSize) {
    out.clear();
    const int fd = OpenRegularFile(windowsPath);
    if (fd < 0) return ReadStatus::CannotRead;
    if (fileSize) {
        struct stat st;
        *fileSize = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    const ReadStatus r = ReadOpenFile(fd, out, maxBytes, wholeFile);
    ::close(fd);
    return r;
}

} // namespace

bool ReadFileBytes(std::string_view windowsPath, std::string& out) {
    // One below the maximum so that room + 1 cannot wrap to 0, which would make the first read ask
    // for nothing and return an empty file.
    return ReadAt(windowsPath, out, UINT64_MAX - 1, true, nullptr) == ReadStatus::Ok;
}

ReadStatus ReadFileBounded(std::string_view windowsPath, std::string& out, std::uint64_t maxBytes) {
    return ReadAt(windowsPath, out, maxBytes, true, nullptr);
}

// Reads at most count bytes, while fileSize receives the whole file's size.
bool ReadFilePrefix(std::string_view windowsPath, std::size_t count, std::string& out, std::uint64_t& fileSize) {
    return ReadAt(windowsPath, out, count, false, &fileSize) == ReadStatus::Ok;
}

namespace {
// Empty until SetSizeTextSource installs a provider.
std::function<std::string()>& SizeTextSource() {
    static std::function<std::string()> source;
    return source;
}
} // namespace

void SetSizeTextSource(std::function<std::string()> source) {
    SizeTextSource() = std::move(source);
}

// The provider's text is used only when it holds exactly two "%s" and no other '%'; otherwise the
// built-in text is used. The first "%s" receives the file's size (0 if unknown) and the second
// receives maxBytes. With size 5000 and maxBytes 4096 the built-in text gives "5000 Bytes,
// höchstens 4096".
std::string SizeOverCeiling(std::string_view windowsPath, std::uint64_t maxBytes) {
    static const std::string german = "%s Bytes, höchstens %s";
    std::string form = SizeTextSource() ? SizeTextSource()() : std::string();
    // Filled in here, not by printf: exactly two "%s" and no other conversion.
    std::size_t first = form.find("%s"),
                second = first == std::string::npos ? first : form.find("%s", first + 2);
    // Counting every '%' keeps out "%%", "%d" and the like, which this plain substitution would
    // leave in place.
    const bool usable = second != std::string::npos && form.find("%s", second + 2) == std::string::npos &&
                        std::count(form.begin(), form.end(), '%') == 2;
    if (!usable) {
        form = german;
        first = form.find("%s");
        second = form.find("%s", first + 2);
    }
    const std::string size = std::to_string(FileSize(windowsPath).value_or(0));
    return form.substr(0, first) + size + form.substr(first + 2, second - first - 2) +
           std::to_string(maxBytes) + form.substr(second + 2);
}

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Retries short writes and EINTR. On failure errno is still the one write set.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Atomic, so concurrent writes within this process never take the same number.
std::atomic<unsigned> g_tempCounter{0};

// The temporary file a write of `base` goes through: ".BASE.tmpPID_N", N counted by the process.
std::string TemporaryName(const std::string& base, unsigned count) {
    return "." + base + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(count);
}

// Decimal digits as std::to_string writes them (no sign, no leading zero), at most `maxDigits`.
bool PlainNumber(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits || (digits[0] == '0' && digits.size() > 1)) return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writing process of a name of TemporaryName's pattern whose target ends in `extension`; 0 for any
// other name.
pid_t TemporaryWriter(std::string_view name, std::string_view extension) {
    const std::size_t tmp = name.rfind(".tmp");
    if (name.size() < 2 || name[0] != '.' || tmp == std::string_view::npos || tmp < 2) return 0;
    const std::string_view base = name.substr(1, tmp - 1), rest = name.substr(tmp + 4);
    const std::size_t underscore = rest.find('_');
    if (underscore == std::string_view::npos || base.size() < extension.size() ||
        !EqualsNoCase(base.substr(base.size() - extension.size()), extension))
        return 0;
    const std::string_view pid = rest.substr(0, underscore), count = rest.substr(underscore + 1);
    // Nine pid digits keep std::stol in range; ten count digits cover every unsigned value.
    if (!PlainNumber(pid, 9) || !PlainNumber(count, 10)) return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

// Only ESRCH counts as gone. A process of another user (EPERM) counts as alive, and this process
// itself is never gone.
bool ProcessGone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

namespace {

// `fill` writes the content into the open temporary file; false (errno set) fails the write.
bool WriteThroughTemp(std::string_view windowsPath, const std::function<bool(int fd)>& fill,
                      std::string* error, bool sync) {
    fs::path target = ResolvePath(windowsPath);
    struct stat st;
    bool exists = false;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Write where the link points, so the link stays a link.
        std::error_code ec;
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    if (::stat(target.c_str(), &st) == 0) {
        exists = true;
        if (!S_ISREG(st.st_mode)) {
            SetError(error, std::string(1, '"').append(target.string()).append("\" is not a file"));
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        // A read-only file stays as it is (checked on the mode too, since root may write anything); where
        // the system refuses the write, its reason is the one told (a read-only file system among them).
        int denied = (st.st_mode & S_IWUSR) == 0 ? EACCES : 0;
        if (denied == 0 && ::access(target.c_str(), W_OK) != 0) denied = errno;
        if (denied != 0) {
            SetError(error, "cannot write \"" + target.string() + "\": " + std::strerror(denied));
            errno = denied;
            return false;
        }
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string base = target.filename().string();
    fs::path temp;
    int fd = -1;
    // Up to 100 names are tried. Only EEXIST moves on to the next number; any other error ends the
    // attempts at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / TemporaryName(base, g_tempCounter++);
        // O_EXCL ensures an existing file, such as another process's temporary, is never reused. A
        // new target gets 0666 minus the umask.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int err = errno;
        SetError(error, "cannot create a file in \"" + folder.string() + "\": " + std::strerror(err));
        errno = err;
        return false;
    }
    // Only the mode bits of the replaced file carry over to the new one.
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    bool ok = fill(fd);
    // Saved at once so that later calls cannot overwrite the reason fill gave.
    int err = errno;
    if (ok && sync && ::fdatasync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // A close failure counts only if nothing failed before, so the first reason is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // Within the same folder, rename swaps the target in one step: readers see either the old
    // content or the new.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, "cannot write \"" + target.string() + "\": " + std::strerror(err));
        errno = err;
    }
    return ok;
}

// The span is captured, not its bytes, so they must stay alive until the returned function has
// run.
std::function<bool(int)> WriteBytes(std::span<const std::uint8_t> bytes) {
    return [bytes](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); };
}

// Copies what is left of `from` to `to` in pieces: a file of any size goes through a small buffer.
bool CopyRest(int from, int to) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!WriteAll(to, reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n)))
            return false;
    }
}

// Reads up to `count` bytes, fewer only at the end of the file.
ssize_t ReadFull(int fd, char* p, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, p + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Owns one descriptor from OpenRegularFile (-1 on failure) and closes it on destruction; copying
// is disabled so it is closed once.
struct OpenFile {
    int fd = -1;
    explicit OpenFile(std::string_view windowsPath) : fd(OpenRegularFile(windowsPath)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // The size of a regular file, else nothing.
    std::optional<std::uint64_t> Size() const {
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
};

} // namespace

// Reads the counter without advancing it, so the name matches the next write of this path only if
// no other write takes a number first and its first attempt succeeds.
std::filesystem::path NextTemporaryPath(std::string_view windowsPath) {
    const fs::path target = ResolvePath(windowsPath);
    return target.parent_path() / TemporaryName(target.filename().string(), g_tempCounter.load());
}

// Returns how many temporaries were deleted; 0 when the folder cannot be opened.
int RemoveLeftOverTemporaries(std::string_view windowsFolder, std::string_view extension) {
    DIR* dir = ::opendir(ResolvePath(windowsFolder).c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t writer = TemporaryWriter(e->d_name, extension);
        struct stat st;
        // Only what this user's writer made: a regular file, never a link, a folder or another's file.
        if (writer <= 0 || ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || !ProcessGone(writer))
            continue;
        // unlinkat relative to the open folder removes the entry just checked, not whatever the
        // path resolves to now.
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool WriteFileAtomic(std::string_view windowsPath, std::span<const std::uint8_t> bytes, std::string* error) {
    return WriteThroughTemp(windowsPath, WriteBytes(bytes), error, true);
}

bool WriteFileAtomicParts(std::string_view windowsPath, std::span<const std::string_view> parts,
                          std::string* error) {
    return WriteThroughTemp(
        windowsPath,
        [parts](int fd) {
            for (std::string_view part : parts)
                if (!WriteAll(fd, reinterpret_cast<const std::uint8_t*>(part.data()), part.size())) return false;
            return true;
        },
        error, true);
}

// The file is kept open only when it is regular and its size at open is at most maxBytes;
// otherwise fd_ is -1 and WriteTo uses bytes_.
FilePiece FilePiece::OfFile(std::string_view windowsPath, std::uint64_t maxBytes) {
    FilePiece piece;
    piece.fd_ = OpenRegularFile(windowsPath);
    struct stat st;
    if (piece.fd_ >= 0 && ::fstat(piece.fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= maxBytes)
        piece.size_ = static_cast<std::uint64_t>(st.st_size);
    else if (piece.fd_ >= 0) {
        ::close(piece.fd_);
        piece.fd_ = -1;
    }
    return piece;
}

// The source gives up its descriptor, so only one destructor closes it.
FilePiece::FilePiece(FilePiece&& other) noexcept : bytes_(other.bytes_), fd_(other.fd_), size_(other.size_) {
    other.fd_ = -1;
}

// The descriptor held so far is closed before the other's is taken.
FilePiece& FilePiece::operator=(FilePiece&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        bytes_ = other.bytes_;
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

FilePiece::~FilePiece() {
    if (fd_ >= 0) ::close(fd_);
}

// With a file, exactly size_ bytes (measured at open) are copied from the current offset through a
// 1 MiB buffer. A file that has shrunk fails with EIO; bytes added after the measurement are not
// copied.
bool FilePiece::WriteTo(int to) const {
    if (fd_ < 0) return WriteAll(to, reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
    std::vector<char> buf(1 << 20);
    for (std::uint64_t left = size_; left > 0;) {
        const ssize_t n = ReadFull(fd_, buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left)));
        if (n <= 0) {
            if (n == 0) errno = EIO; // shorter than it was measured
            return false;
        }
        if (!WriteAll(to, reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::size_t>(n)))
            return false;
        left -= static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteFileAtomicPieces(std::string_view windowsPath, std::span<const FilePiece> pieces, std::string* error) {
    return WriteThroughTemp(
        windowsPath,
        [pieces](int fd) {
            for (const FilePiece& piece : pieces)
                if (!piece.WriteTo(fd)) return false;
            return true;
        },
        error, true);
}

// A missing or non-regular file has no size and so never equals bytes. The content is compared in
// 64 KiB pieces without being read whole.
bool FileHolds(std::string_view windowsPath, std::string_view bytes) {
    OpenFile f(windowsPath);
    if (f.Size() != bytes.size()) return false;
    char buf[65536];
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ReadFull(f.fd, buf, std::min(sizeof buf, bytes.size() - at));
        if (n <= 0 || bytes.compare(at, static_cast<std::size_t>(n), buf, static_cast<std::size_t>(n)) != 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool FilesEqual(std::string_view a, std::string_view b) {
    OpenFile fa(a), fb(b);
    const auto size = fa.Size();
    // Both must be readable regular files of the same size.
    if (!size || fb.Size() != size) return false;
    char bufA[65536], bufB[65536];
    for (std::uint64_t left = *size; left > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bufA, left));
        const ssize_t na = ReadFull(fa.fd, bufA, want), nb = ReadFull(fb.fd, bufB, want);
        // na != nb catches a file that changed length while being compared.
        if (na <= 0 || na != nb || std::memcmp(bufA, bufB, static_cast<std::size_t>(na)) != 0) return false;
        left -= static_cast<std::uint64_t>(na);
    }
    return true;
}

// Equal content is not rewritten, so the file's time and inode stay; *unchanged reports that case.
// A real write skips fdatasync.
bool WriteDerivedFile(std::string_view windowsPath, std::string_view bytes, std::string* error, bool* unchanged) {
    const bool same = FileHolds(windowsPath, bytes);
    if (unchanged) *unchanged = same;
    if (same) return true;
    return WriteThroughTemp(windowsPath,
                            WriteBytes(std::span<const std::uint8_t>(
                                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
                            error, false);
}

// Writes head followed by source's bytes from offset restFrom to its end. restFrom equal to the
// size writes only head. The source is opened before the write, so if it is the target itself, the
// descriptor still reads the old file after the rename.
bool WriteHeadAndRest(std::string_view windowsPath, std::string_view head, std::string_view source,
                      std::uint64_t restFrom, std::string* error) {
    OpenFile src(source);
    const auto size = src.Size();
    if (!size || restFrom > *size || ::lseek(src.fd, static_cast<off_t>(restFrom), SEEK_SET) < 0) {
        SetError(error, "cannot read \"" + ResolvePath(source).string() + "\"");
        return false;
    }
    return WriteThroughTemp(
        windowsPath,
        [&](int fd) {
            return WriteAll(fd, reinterpret_cast<const std::uint8_t*>(head.data()), head.size()) &&
                   CopyRest(src.fd, fd);
        },
        error, true);
}

bool WriteFileAtomic(std::string_view windowsPath, std::string_view bytes, std::string* error) {
    return WriteFileAtomic(
        windowsPath,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        error);
}

// Refuses a source that is not a regular file, and a destination that is the source itself. The
// copy goes through a synced temporary; afterwards the destination gets the source's modification
// time, and a failure to set it does not change the result.
bool CopyFileKeepTime(std::string_view from, std::string_view to, bool failIfExists) {
    const fs::path src = ResolvePath(from);
    struct stat st;
    if (!StatPath(src, st) || !S_ISREG(st.st_mode)) return false;
    const fs::path dst = ResolvePath(to);
    struct stat dst_st;
    if (StatPath(dst, dst_st)) {
        if (failIfExists) return false;
        if (dst_st.st_dev == st.st_dev && dst_st.st_ino == st.st_ino) return false; // onto itself
    }
    OpenFile in(src.string());
    // No size means the source could not be opened as a regular file.
    if (!in.Size()) return false;
    if (!WriteThroughTemp(
            dst.string(), [&](int fd) { return CopyRest(in.fd, fd); }, nullptr, true))
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = st.st_mtim;
    ::utimensat(AT_FDCWD, dst.c_str(), times, 0);
    return true;
}

// lstat, so a link is removed itself and its target is left alone; folders are refused.
bool DeleteFileAt(std::string_view windowsPath) {
    const fs::path p = ResolvePath(windowsPath);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(p.c_str()) == 0;
}

// Creates missing parents too. The result comes from whether a folder exists afterwards, so one
// that already existed is true.
bool CreateFolder(std::string_view windowsPath) {
    const fs::path p = ResolvePath(windowsPath);
    std::error_code ec;
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

// Falls back to /tmp when TMPDIR is unset or empty, and always ends with '/'.
std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string out = (t && *t) ? t : "/tmp";
    if (!IsSep(out.back())) out += '/';
    return out;
}

std::string FullPathOf(std::string_view windowsPath) {
    std::error_code ec;
    const fs::path where = fs::absolute(ResolvePath(windowsPath), ec);
    // On error the input is returned unchanged; otherwise an absolute path against the current
    // folder, with "." and ".." folded lexically.
    return ec ? std::string(windowsPath) : where.lexically_normal().string();
}

// An err of 0 gives the EIO text, so the message never reads as success.
std::string SystemReason(int err) {
    return std::strerror(err != 0 ? err : EIO);
}

} // namespace platform
