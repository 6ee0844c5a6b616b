#pragma once
// Windows-style paths on a case-sensitive file system. Paths are stored as the system writes them
// (backslashes, mixed case, relative to the working folder) and converted only here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Maps a Windows path ("HELI\\Trainer.mod", "c:\\x" is not supported: drive letters are dropped)
// to the real path: each component matched case-insensitively against the folder's entries,
// an exact-case match first. Components that don't exist keep their spelling, so the result
// is where a new file would be created (beside an entry that differs only in case, that entry is reused).
std::filesystem::path ResolvePath(std::string_view windowsPath);

// FindFirstFile/FindNextFile: the names (not paths) of the entries matching the pattern's last
// component (Windows wildcards * and ?; "*.*" matches names without a dot too), in the folder the
// rest of the pattern names; case-insensitive, sorted case-insensitively, without "." and "..".
struct FoundFile {
    std::string name;
    bool isFolder = false;
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // whole seconds since the epoch
};
std::vector<FoundFile> FindFiles(std::string_view windowsPattern);
// How many folder levels a search for files below a folder goes down (the model lists, the engine sounds):
// deeper folders are neither opened nor searched.
inline constexpr int kFolderSearchDepth = 32;
// The first non-empty file of that name (case ignored) in the folder or below it, depth first: a folder's
// own file before its sub-folders, these in FindFiles' order, at most kFolderSearchDepth levels down,
// linked folders never followed. The path from `folder` on with the names as found; empty when none.
std::string FindFileBelow(std::string_view folder, std::string_view fileName);
bool WildcardMatch(std::string_view pattern, std::string_view name); // case-insensitive

// _splitpath: drive ("" here unless "X:"), dir (with trailing backslash), file title, extension (with dot).
struct SplitPathParts {
    std::string drive, dir, fname, ext;
};
SplitPathParts SplitPath(std::string_view windowsPath);
std::string MakePath(const SplitPathParts& parts);
// "a\\b" + "c" -> "a\\b\\c"
std::string JoinPath(std::string_view folder, std::string_view name);
// Forward slashes to backslashes (for paths that came from the file system or a dialog).
std::string ToWindowsSeparators(std::string_view path);
// For a path read from a file, which must stay below the folder it is taken from: true when it is
// empty, absolute (a leading separator or a drive) or holds a ".." component.
bool LeavesFolder(std::string_view windowsPath);

bool FileExists(std::string_view windowsPath);         // a file (not a folder)
bool FileExistsNotEmpty(std::string_view windowsPath); // exists and size > 0
bool FolderExists(std::string_view windowsPath);
std::optional<std::uint64_t> FileSize(std::string_view windowsPath);
std::optional<std::int64_t> FileTimeSeconds(std::string_view windowsPath);
bool SetFileTimeSeconds(std::string_view windowsPath, std::int64_t seconds);

// The one way files are opened for reading: a descriptor of a regular file (a link to one counts), else -1.
// A named pipe, a device or a folder is refused at once, never waited on.
int OpenRegularFile(std::string_view windowsPath);
bool ReadFileBytes(std::string_view windowsPath, std::string& out);
// Writes through a temporary file in the same folder renamed over the target. On failure the
// target is unchanged, the temporary file removed, `error` (if given) says why and errno holds the
// system's reason (EACCES for a read-only file, EROFS for one on a read-only file system).
bool WriteFileAtomic(std::string_view windowsPath, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
bool WriteFileAtomic(std::string_view windowsPath, std::string_view bytes, std::string* error = nullptr);
// The same, the file's bytes being `parts` one after the other.
bool WriteFileAtomicParts(std::string_view windowsPath, std::span<const std::string_view> parts,
                          std::string* error = nullptr);
// A piece of a file written by WriteFileAtomicPieces: bytes held, or the bytes of a file opened for it (and
// closed with it).
class FilePiece {
  public:
    explicit FilePiece(std::string_view bytes) : bytes_(bytes) {}
    // The file as it is now, measured once; empty when it cannot be read or holds more than `maxBytes`.
    static FilePiece OfFile(std::string_view windowsPath, std::uint64_t maxBytes);
    FilePiece(FilePiece&& other) noexcept;
    FilePiece& operator=(FilePiece&& other) noexcept;
    ~FilePiece();
    std::uint64_t Size() const { return fd_ >= 0 ? size_ : bytes_.size(); }
    // Writes the piece to `to`; false (errno set) when it fails or the file ends before its size.
    bool WriteTo(int to) const;

  private:
    FilePiece() = default;
    std::string_view bytes_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};
// The same as WriteFileAtomicParts, the file's bytes being `pieces` one after the other; a file's piece is
// copied through a small buffer, so that files of hundreds of megabytes are never held whole.
bool WriteFileAtomicPieces(std::string_view windowsPath, std::span<const FilePiece> pieces,
                           std::string* error = nullptr);
// For data made again from its source whenever it is lost (unpacked or cached files): written the same way
// but not synced to disk, and not written at all when the file already holds these bytes.
// `unchanged` (if given) says whether the file held them already.
bool WriteDerivedFile(std::string_view windowsPath, std::string_view bytes, std::string* error = nullptr,
                      bool* unchanged = nullptr);
// True when the file holds exactly these bytes; it is read in pieces, and not at all when its size differs.
bool FileHolds(std::string_view windowsPath, std::string_view bytes);
// True when both files exist with the same content, compared in pieces up to the first difference.
bool FilesEqual(std::string_view a, std::string_view b);
// Writes `head` followed by `source` from byte `restFrom` on, copied in pieces, the way WriteFileAtomic
// writes (`source` may be the target itself).
bool WriteHeadAndRest(std::string_view windowsPath, std::string_view head, std::string_view source,
                      std::uint64_t restFrom, std::string* error = nullptr);
// The temporary files of these writes lie beside their target as ".NAME.tmpPID_N" (PID the writing
// process). The one the next write of `windowsPath` tries first:
std::filesystem::path NextTemporaryPath(std::string_view windowsPath);
// Removes from `windowsFolder` what writes of its files ending in `extension` (case ignored) left there
// when their process was ended in the middle: files of exactly that pattern, regular, this user's, whose
// writing process is gone. Returns how many.
int RemoveLeftOverTemporaries(std::string_view windowsFolder, std::string_view extension);
// CopyFile: keeps the source's modification time; with failIfExists an existing target is an error.
bool CopyFileKeepTime(std::string_view from, std::string_view to, bool failIfExists);
bool DeleteFileAt(std::string_view windowsPath);
bool CreateFolder(std::string_view windowsPath); // true when it exists afterwards
// The user's temporary folder (TMPDIR or /tmp), with a trailing separator.
std::string TempFolder();

// Where a file lies as the user finds it, for a message: the path made absolute and normal (the path as
// given when that cannot be done).
std::string FullPathOf(std::string_view windowsPath);
// The system's text for errno `err`, in the user's language: the reason a message gives for a failed
// write (EIO's when `err` is 0, which says nothing).
std::string SystemReason(int err);

} // namespace platform
