/*
 * Exercises the layer that maps Windows-style names onto a case-sensitive POSIX tree. Resolution,
 * folder creation and the write functions match each component case-insensitively against existing
 * entries. FindFiles and WildcardMatch apply DOS wildcards, and SplitPath, MakePath and JoinPath
 * work on backslash strings. Each test makes a TempDir and then uses relative names, which land
 * inside it. Further tests cover atomic writes and their failure reasons, files built from pieces,
 * derived files written only on change, refusal of anything that is not a regular file, and the
 * localized text for an oversized file.
 */
#include "platform/base/Paths.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/FileRead.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace platform;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {
// Reduces FindFiles results to their names, so a whole expected order can be compared in one
// EXPECT_EQ.
std::vector<std::string> Names(const std::vector<FoundFile>& found) {
    std::vector<std::string> names;
    for (const auto& f : found)
        names.push_back(f.name);
    return names;
}
} // namespace

// Two spellings of one name under exact/ force the rule that an exact-case match beats a
// case-insensitive one. Components that do not exist are kept as written, a trailing separator is
// dropped, doubled backslashes collapse, and ".." is passed through without being resolved.
TEST(Paths, ResolveOnAMixedCaseTree) {
    TempDir dir;
    dir.Write("HELI/Trainer.mod", "x");
    dir.Write("HELI/trainer.MOD.bak", "x");
    dir.Write("Szenerie/Wiese/BODEN.bmp", "x");
    dir.Write("exact/File.txt", "x");
    dir.Write("exact/FILE.TXT", "x");
    struct Case {
        const char* windows;
        const char* real;
    };
    const Case cases[] = {
        {"heli\\trainer.mod", "HELI/Trainer.mod"},
        {"C:HELI\\TRAINER.MOD", "HELI/Trainer.mod"}, // drive dropped
        {"Heli/trainer.Mod", "HELI/Trainer.mod"},    // either separator
        {"szenerie\\\\WIESE\\boden.BMP", "Szenerie/Wiese/BODEN.bmp"},
        {"exact\\FILE.TXT", "exact/FILE.TXT"}, // an exact match wins
        {"exact\\File.txt", "exact/File.txt"},
        {"heli\\Neu\\Datei.txt", "HELI/Neu/Datei.txt"}, // missing parts keep their spelling
        {"HELI\\", "HELI"},
        {"heli\\..\\SZENERIE", "HELI/../Szenerie"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.windows), fs::path(c.real)) << c.windows;

    // An absolute path keeps its existing prefix, and only the components below the temp folder
    // are matched by case: heli/TRAINER.mod comes back as HELI/Trainer.mod.
    const fs::path abs = ResolvePath((dir.Path() / "heli" / "TRAINER.mod").string());
    EXPECT_EQ(abs, dir.Path() / "HELI" / "Trainer.mod");
}

// Writing through UNDO must land in the existing Undo folder, since a second folder differing only
// in case would split the data. The final count of 2 (Step.mop and Neu) shows the atomic write
// replaced Step.mop in place and left no temporary file beside it.
TEST(Paths, CreatingBesideAnEntryThatDiffersInCaseReusesIt) {
    TempDir dir;
    dir.Write("Undo/Step.mop", "old");
    ASSERT_TRUE(CreateFolder("UNDO\\Neu"));
    EXPECT_TRUE(fs::is_directory("Undo/Neu"));
    EXPECT_FALSE(fs::exists("UNDO"));
    ASSERT_TRUE(WriteFileAtomic("undo\\STEP.MOP", std::string_view("new")));
    EXPECT_EQ(dir.Read("Undo/Step.mop"), "new");
    EXPECT_FALSE(fs::exists("undo"));
    EXPECT_EQ(std::distance(fs::directory_iterator("Undo"), fs::directory_iterator()), 2);
}

// The expected lists fix the order as names compared without case: A.dll, a.txt, Alias.dll, b.DLL.
// Both "*.*" and "*." accept names with no dot, as DOS does, and an extension must match whole, so
// c.dllx is not a .dll.
TEST(Paths, FindFilesWildcardsAndOrder) {
    TempDir dir;
    for (const char* f : {"b.DLL", "A.dll", "c.dllx", "readme", "Zeta.Dll", "a.txt"})
        dir.Write(f, "12345");
    dir.Write("Undo/1.mop", "");
    dir.Write("Undo/2.MOP", "");
    dir.Write("Undo/2.mopx", "");
    fs::create_directory("Sub.dll");
    // Link.dll points at a folder and Broken.dll at nothing. Neither appears in any expected list,
    // while Alias.dll, a link to a file, does, and so does the real folder Sub.dll.
    fs::create_directory_symlink(dir.Path() / "Undo", "Link.dll");
    fs::create_symlink(dir.Path() / "A.dll", "Alias.dll");
    fs::create_symlink(dir.Path() / "missing", "Broken.dll");

    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.DLL", {"A.dll", "Alias.dll", "b.DLL", "Sub.dll", "Zeta.Dll"}},
        {"*.*", {"A.dll", "a.txt", "Alias.dll", "b.DLL", "c.dllx", "readme", "Sub.dll", "Undo", "Zeta.Dll"}},
        {"undo\\*.mop", {"1.mop", "2.MOP"}},
        {"?.dll", {"A.dll", "b.DLL"}},
        {"readme.*", {"readme"}},
        {"*.", {"readme", "Undo"}},
        {"README", {"readme"}},
        {"nothere\\*.*", {}},
        {"*z*", {"Zeta.Dll"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(FindFiles(c.pattern)), c.names) << c.pattern;

    // In the sorted "*.dll" result, index 0 is A.dll, a 5-byte file, and index 3 is Sub.dll. The
    // flags and stat fields are therefore checked on one file and one folder.
    const auto found = FindFiles("*.dll");
    EXPECT_FALSE(found[0].isFolder);
    EXPECT_EQ(found[0].size, 5u);
    EXPECT_GT(found[0].mtime, 0);
    EXPECT_TRUE(found[3].isFolder);
}

// Matching ignores case also beyond ASCII (Ä against ä), and "*" matches the empty name. "?" needs
// exactly one character, and a pattern must cover the whole name, so "*.mod" rejects x.mod.bak.
TEST(Paths, WildcardMatchEdgeCases) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "", true},           {"*.*", "noext", true},
        {"a*b*c", "aXbYbc", true}, {"a*b*c", "aXbYbd", false},
        {"*.mop", ".mop", true},   {"?", "", false},
        {"Ä*", "äpfel", true},     {"*.mod", "x.mod.bak", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// Every case is rebuilt with MakePath, so SplitPath must lose nothing. The drive keeps its colon
// and dir keeps its separators. Only the last dot starts the extension (Trainer.v2 plus .mod), and
// a lone trailing dot stays as the extension ".".
TEST(Paths, SplitAndMakePath) {
    struct Case {
        const char* path;
        SplitPathParts parts;
    };
    const Case cases[] = {
        {"C:\\Modelle\\Heli.mod", {"C:", "\\Modelle\\", "Heli", ".mod"}},
        {"Heli\\Trainer.v2.mod", {"", "Heli\\", "Trainer.v2", ".mod"}},
        {"name", {"", "", "name", ""}},
        {"a/b/", {"", "a/b/", "", ""}},
        {"file.", {"", "", "file", "."}},
    };
    for (const Case& c : cases) {
        const SplitPathParts p = SplitPath(c.path);
        EXPECT_EQ(p.drive, c.parts.drive) << c.path;
        EXPECT_EQ(p.dir, c.parts.dir) << c.path;
        EXPECT_EQ(p.fname, c.parts.fname) << c.path;
        EXPECT_EQ(p.ext, c.parts.ext) << c.path;
        EXPECT_EQ(MakePath(p), c.path);
    }
    // MakePath supplies a missing colon, directory separator and dot. JoinPath adds a backslash
    // only when the first part is non-empty and does not already end in one.
    EXPECT_EQ(MakePath({"D", "Heli", "x", "mod"}), "D:Heli\\x.mod");
    EXPECT_EQ(JoinPath("a\\b", "c"), "a\\b\\c");
    EXPECT_EQ(JoinPath("a\\b\\", "c"), "a\\b\\c");
    EXPECT_EQ(JoinPath("", "c"), "c");
    EXPECT_EQ(ToWindowsSeparators("/tmp/x/y"), "\\tmp\\x\\y");
}

// Every query goes through case-insensitive resolution. FileExists is false for a folder while
// FolderExists is true, and FileSize gives nullopt for a missing file.
TEST(Paths, FileQueriesAndTimes) {
    TempDir dir;
    dir.Write("Data/Full.bin", "abc");
    dir.Write("Data/Empty.bin", "");
    EXPECT_TRUE(FileExists("data\\full.BIN"));
    EXPECT_FALSE(FileExists("data"));
    EXPECT_TRUE(FolderExists("DATA"));
    EXPECT_TRUE(FileExistsNotEmpty("data\\full.bin"));
    EXPECT_FALSE(FileExistsNotEmpty("data\\empty.bin"));
    EXPECT_FALSE(FileExistsNotEmpty("data\\none.bin"));
    EXPECT_EQ(FileSize("data\\full.bin"), 3u);
    EXPECT_EQ(FileSize("data\\none.bin"), std::nullopt);

    ASSERT_TRUE(SetFileTimeSeconds("data\\full.bin", 1000000000));
    EXPECT_EQ(FileTimeSeconds("DATA\\FULL.BIN"), 1000000000);
    // With the third argument true, an existing target is refused and keeps its bytes; with false,
    // it is overwritten. Either way the copy carries the source's modification time.
    ASSERT_TRUE(CopyFileKeepTime("data\\full.bin", "Data\\Copy.bin", true));
    EXPECT_EQ(FileTimeSeconds("data\\copy.bin"), 1000000000);
    EXPECT_EQ(dir.Read("Data/Copy.bin"), "abc");
    EXPECT_FALSE(CopyFileKeepTime("data\\empty.bin", "data\\COPY.bin", true)); // exists
    EXPECT_EQ(dir.Read("Data/Copy.bin"), "abc");
    EXPECT_TRUE(CopyFileKeepTime("data\\empty.bin", "data\\COPY.bin", false));
    EXPECT_EQ(dir.Read("Data/Copy.bin"), "");
    EXPECT_FALSE(CopyFileKeepTime("data\\none.bin", "data\\x.bin", false));

    std::string bytes;
    EXPECT_TRUE(ReadFileBytes("data\\full.bin", bytes));
    EXPECT_EQ(bytes, "abc");
    // Reading or deleting a folder fails instead of treating it as a file. TempFolder ends in '/',
    // so a name can be appended directly.
    EXPECT_FALSE(ReadFileBytes("data", bytes));
    EXPECT_TRUE(DeleteFileAt("DATA\\COPY.BIN"));
    EXPECT_FALSE(FileExists("data\\copy.bin"));
    EXPECT_FALSE(DeleteFileAt("data"));
    EXPECT_EQ(TempFolder().back(), '/');
}

// A read-only target must make the atomic write fail and fill the error text. The failures for a
// folder target and for a missing parent must remove any temporary file they made, which the
// directory listing checks.
TEST(Paths, FailedAtomicWriteLeavesTheTargetUnchanged) {
    TempDir dir;
    dir.Write("keep.txt", "original");
    ::chmod("keep.txt", 0444);
    std::string error;
    EXPECT_FALSE(WriteFileAtomic("KEEP.TXT", std::string_view("replaced"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Read("keep.txt"), "original");

    fs::create_directory("folder");
    EXPECT_FALSE(WriteFileAtomic("folder", std::string_view("x"), &error));
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_FALSE(WriteFileAtomic("missing\\file.txt", std::string_view("x"), &error));

    // No temporary file is left behind by any of the failures.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("."))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder", "keep.txt"}));

    // A successful write keeps the file's permissions.
    dir.Write("mode.txt", "a");
    ::chmod("mode.txt", 0640);
    // The expected 0640 shows that the replaced file's mode survives the write, rather than the
    // default mode of a freshly created file.
    ASSERT_TRUE(WriteFileAtomic("mode.txt", std::string_view("b")));
    struct stat st;
    ASSERT_EQ(::stat("mode.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Read("mode.txt"), "b");
}

// Each failure is told with the system's own reason: a file whose mode forbids writing is denied, a folder
// is a folder, and a file on a file system mounted read-only is on a read-only file system, not denied.
// The read-only file system is a tmpfs in a mount namespace of a child's own; where the machine gives no
// such namespace that case is skipped.
TEST(Paths, AFailedWriteKeepsTheSystemsReason) {
    TempDir dir;
    dir.Write("locked.txt", "original");
    ::chmod("locked.txt", 0444);
    fs::create_directory("folder");
    // errno is cleared before each call, so the check sees only the value WriteFileAtomic leaves:
    // EACCES for the read-only file and EISDIR for the folder.
    for (const auto& [path, reason] : {std::pair{"LOCKED.TXT", EACCES}, std::pair{"folder", EISDIR}}) {
        errno = 0;
        EXPECT_FALSE(WriteFileAtomic(path, std::string_view("x")));
        EXPECT_EQ(reason, errno) << path << ": " << std::strerror(errno);
    }
    fs::create_directory("ro");
    // The mount work runs in a forked child, so the private namespace and the tmpfs never touch
    // the test process. The child reports by exit status through _exit, which skips the parent's
    // atexit and test-framework teardown. It first tries a plain mount namespace and then one
    // inside a new user namespace, for runs without privilege.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 2: no namespace here; 1: the reason was not the system's; 0: it was.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(2);
        // Marking / as recursively private keeps the tmpfs mount and its remount from propagating
        // outside the child's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "ro", "tmpfs", 0, nullptr) != 0)
            ::_exit(2);
        // The file is created while the tmpfs is still writable and the mount is then remounted
        // read-only. The write therefore meets an existing file on a read-only file system.
        const int fd = ::open("ro/f.txt", O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::close(fd) != 0 ||
            ::mount(nullptr, "ro", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(2);
        errno = 0;
        const bool written = WriteFileAtomic("ro\\f.txt", std::string_view("x"));
        ::_exit(!written && errno == EROFS ? 0 : 1);
    }
    // Any end other than a normal exit fails the ASSERT. Exit 2 means the setup was impossible, so
    // the case is skipped rather than failed.
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace for a read-only file system";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "a read-only file system was told as another reason";
}

// Pieces of held bytes and of files make one file in order; a file past its limit or missing is an empty
// piece, and one that ends before the size it had when opened fails the write, leaving the target as it was.
TEST(Paths, PiecesFromFilesAreWrittenAsTheyWereMeasured) {
    // The second argument of OfFile is a size limit. A.BMP at 4 bytes fits its limit of 4, B.BMP
    // at 8 bytes exceeds 7, and the missing C.BMP counts as 0. The output is therefore
    // head-AAAA-tail.
    TempDir dir;
    dir.Write("tex/A.BMP", "AAAA");
    dir.Write("tex/B.BMP", "BBBBBBBB");
    std::vector<FilePiece> pieces;
    pieces.emplace_back(std::string_view("head-"));
    pieces.push_back(FilePiece::OfFile("TEX\\a.bmp", 4));
    pieces.push_back(FilePiece::OfFile("tex\\B.BMP", 7)); // past its limit
    pieces.push_back(FilePiece::OfFile("tex\\C.BMP", 100)); // not there
    pieces.emplace_back(std::string_view("-tail"));
    EXPECT_EQ(pieces[1].Size(), 4u);
    EXPECT_EQ(pieces[2].Size(), 0u);
    EXPECT_EQ(pieces[3].Size(), 0u);
    ASSERT_TRUE(WriteFileAtomicPieces("OUT.MOP", pieces));
    EXPECT_EQ(dir.Read("OUT.MOP"), "head-AAAA-tail");

    // The piece is measured at 8 bytes before B.BMP is truncated to 3. The write then finds fewer
    // bytes than promised and must fail, leaving the OUT.MOP of the first write intact.
    std::vector<FilePiece> shrunk;
    shrunk.push_back(FilePiece::OfFile("tex\\B.BMP", 100));
    ASSERT_EQ(::truncate("tex/B.BMP", 3), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomicPieces("OUT.MOP", shrunk, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Read("OUT.MOP"), "head-AAAA-tail");
}

// An identical write leaves the inode unchanged, so nothing was replaced. Different content,
// including empty content, is written, and a missing folder yields an error text.
TEST(Paths, DerivedFileIsWrittenOnlyWhenItDiffers) {
    TempDir dir;
    ASSERT_TRUE(WriteDerivedFile("TEX0.BMP", "abc"));
    EXPECT_EQ(dir.Read("TEX0.BMP"), "abc");
    struct stat before, after;
    ASSERT_EQ(::stat("TEX0.BMP", &before), 0);
    ASSERT_TRUE(WriteDerivedFile("TEX0.BMP", "abc"));
    ASSERT_EQ(::stat("TEX0.BMP", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // a rewrite would rename a new file over it
    ASSERT_TRUE(WriteDerivedFile("TEX0.BMP", "abd"));
    EXPECT_EQ(dir.Read("TEX0.BMP"), "abd");
    ASSERT_TRUE(WriteDerivedFile("TEX0.BMP", ""));
    EXPECT_EQ(dir.Read("TEX0.BMP"), "");
    std::string error;
    EXPECT_FALSE(WriteDerivedFile("missing\\TEX1.BMP", "x", &error));
    EXPECT_FALSE(error.empty());
}

// A named pipe, a link to a device and a folder where a file is expected: every read refuses them at
// once. Opening a pipe for reading used to wait for a writer that never comes.
TEST(Paths, WhatIsNotAFileIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo("pipe.PAR", 0600), 0);
    fs::create_symlink("/dev/zero", "device.MOD");
    fs::create_directory("folder.INI");
    dir.Write("real.txt", "bytes");
    // The reads run on another thread, so one blocked on the FIFO cannot hang the test. Each of
    // the six functions must refuse each of the three entries, and every acceptance is recorded by
    // name.
    auto reads = std::async(std::launch::async, [] {
        std::vector<std::string> accepted;
        for (const char* name : {"pipe.PAR", "device.MOD", "folder.INI"}) {
            std::string bytes;
            std::uint64_t size = 0;
            if (ReadFileBounded(name, bytes, 1 << 20) != ReadStatus::CannotRead) accepted.push_back(name);
            if (ReadFilePrefix(name, 16, bytes, size)) accepted.push_back(std::string(name) + " (prefix)");
            if (FileHolds(name, "")) accepted.push_back(std::string(name) + " (compared)");
            if (FilesEqual(name, "real.txt")) accepted.push_back(std::string(name) + " (equal)");
            if (CopyFileKeepTime(name, "copy.txt", false))
                accepted.push_back(std::string(name) + " (copied)");
            if (OpenRegularFile(name) >= 0) accepted.push_back(std::string(name) + " (opened)");
        }
        return accepted;
    });
    // After 30 seconds the failure is recorded. Writers are then opened and closed until the
    // future is ready, so a reader stuck opening the FIFO returns and the result can be collected.
    if (reads.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "a read waited on the named pipe";
        // Let each read that waits on the pipe go on, so the test ends with its failure.
        while (reads.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // With O_NONBLOCK, opening the FIFO for writing fails unless a reader has it open, so
            // this loop never blocks itself.
            const int writer = ::open("pipe.PAR", O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
    }
    EXPECT_EQ(reads.get(), std::vector<std::string>{});
    // A regular file must still open, so the refusals above are not a blanket failure.
    const int fd = OpenRegularFile("real.txt");
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
}

TEST(Paths, TheSizeOfARefusedFileIsNamedInTheProgramsLanguage) {
    TempDir dir;
    dir.Write("big.wlp", std::string(20, 'x'));
    // Restore clears the text source when the test ends, even after a failed expectation, so a
    // custom source never leaks into later tests.
    struct Restore {
        ~Restore() { SetSizeTextSource(nullptr); }
    } restore;
    EXPECT_EQ(SizeOverCeiling("big.wlp", 10), "20 Bytes, höchstens 10"); // no language: German
    SetSizeTextSource([] { return std::string("%s bytes, at most %s"); });
    EXPECT_EQ(SizeOverCeiling("big.wlp", 10), "20 bytes, at most 10");
    // A text of another form is not filled in: the German one is.
    for (const char* hostile : {"%s bytes", "%n%s %s", "%s %s %s", ""}) {
        // The rejected templates have one %s, an added %n, three %s, or nothing at all. Each must
        // give the same German text as having no source.
        SetSizeTextSource([hostile] { return std::string(hostile); });
        EXPECT_EQ(SizeOverCeiling("big.wlp", 10), "20 Bytes, höchstens 10") << hostile;
    }
}
