/*
 * Tests several small platform pieces: LineReader's fgets pieces and its text and binary modes,
 * the CR LF helpers, Rand against the C runtime's sequence, the stopwatch on an injected clock,
 * how links, documents and programs reach the launcher, how late the desktop opener's outcome may
 * arrive, which descriptors the opener inherits, and whether large blocks ask for huge pages. The
 * Process tests either replace the launcher or put a script named xdg-open first in PATH, and
 * restore both before they end.
 */
#include "platform/base/Clock.h"
#include "platform/base/Memory.h"
#include "platform/base/Process.h"
#include "platform/base/Rand.h"
#include "platform/base/TextFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace platform;

TEST(TextFile, FgetsReturnsLongLinesInPieces) {
    // With bufSize 4 each piece holds at most 3 bytes: "abcdefg\n" (its CR dropped) gives "abc",
    // "def", "g\n", and the last line, with no newline, gives "las" and "t".
    LineReader r("abcdefg\r\nhi\r\n\r\nlast", LineReader::Mode::Text);
    std::vector<std::string> pieces;
    std::string piece;
    while (r.Fgets(piece, 4))
        pieces.push_back(piece);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "def", "g\n", "hi\n", "\n", "las", "t"}));
    EXPECT_FALSE(r.Fgets(piece, 4));
    // A failed read leaves the piece empty, not holding the previous line.
    EXPECT_TRUE(piece.empty());
}

TEST(TextFile, TextAndBinaryModes) {
    const std::string text = "a\r\nb\rc\n\x1A"
                             "after";
    std::string piece;
    LineReader t(text, LineReader::Mode::Text);
    std::vector<std::string> got;
    while (t.Fgets(piece, 100))
        got.push_back(piece);
    EXPECT_EQ(got, (std::vector<std::string>{"a\n", "b\rc\n"})); // lone CR kept, Ctrl-Z ends the text

    LineReader b(text, LineReader::Mode::Binary);
    got.clear();
    while (b.Fgets(piece, 100))
        got.push_back(piece);
    // Binary mode keeps CR LF and reads on past the Ctrl-Z.
    EXPECT_EQ(got, (std::vector<std::string>{"a\r\n", "b\rc\n",
                                             "\x1A"
                                             "after"}));

    LineReader raw("head\n\x01\x02\x03", LineReader::Mode::Binary);
    ASSERT_TRUE(raw.Fgets(piece, 100));
    std::string bytes;
    // Four bytes asked with three left fails and consumes nothing, so the next read of three still
    // gets them all.
    EXPECT_FALSE(raw.ReadBytes(bytes, 4));
    EXPECT_TRUE(raw.ReadBytes(bytes, 3));
    EXPECT_EQ(bytes, "\x01\x02\x03");
    EXPECT_TRUE(raw.AtEnd());
    LineReader viewed("head\n\x01\x02\x03", LineReader::Mode::Binary);
    ASSERT_TRUE(viewed.Fgets(piece, 100));
    std::string_view block;
    EXPECT_FALSE(viewed.TakeBytes(block, 4));
    EXPECT_TRUE(viewed.TakeBytes(block, 3));
    EXPECT_EQ(block, "\x01\x02\x03");
    EXPECT_TRUE(viewed.AtEnd());
    EXPECT_FALSE(LineReader("x", LineReader::Mode::Text).Fgets(piece, 1)); // no room: no endless empty reads
}

TEST(TextFile, CrLfHelpers) {
    EXPECT_EQ(ToCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(ToCrLf("\n"), "\r\n");
    EXPECT_EQ(ChompLine("x\r\n"), "x");
    EXPECT_EQ(ChompLine("x\n"), "x");
    // A lone trailing CR is no line end and stays.
    EXPECT_EQ(ChompLine("x\r"), "x\r");
    EXPECT_EQ(ChompLine(""), "");
}

TEST(Rand, MatchesTheCRuntimeSequence) {
    Srand(1);
    // From seed 1: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41.
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    Srand(12345);
    int maxSeen = 0;
    for (int i = 0; i < 10000; ++i)
        maxSeen = std::max(maxSeen, Rand());
    EXPECT_LE(maxSeen, RAND_MAX_15);
    // Over 10000 draws the largest value comes close to the 15-bit maximum.
    EXPECT_GT(maxSeen, 32000);
}

TEST(Clock, StopwatchRunsOnTheInjectedClock) {
    FakeClock fake;
    SetCurrentClock(&fake);
    // The stopwatch reads the clock installed just before, so time moves only when the test moves
    // it.
    CStopwatch watch;
    fake.Advance(1.25);
    EXPECT_DOUBLE_EQ(watch.Elapsed(), 1.25);
    fake.Sleep(0.75);
    // Restart returns the whole time since the start, 1.25 + 0.75, and counts again from zero.
    EXPECT_DOUBLE_EQ(watch.Restart(), 2.0);
    EXPECT_DOUBLE_EQ(watch.Elapsed(), 0.0);
    // 4294967.297 s is 4294967297 ms, one past 2^32, so the 32-bit count reads 1.
    fake.Set(4294967.295 + 0.002); // timeGetTime wraps at 2^32 ms
    EXPECT_EQ(TimeGetTime(), 1u);
    SetCurrentClock(nullptr);
    // With nullptr the real clock comes back, and it does not go backwards.
    EXPECT_EQ(&CurrentClock() == &fake, false);
    const double a = CurrentClock().Seconds();
    EXPECT_GE(CurrentClock().Seconds(), a);
}

TEST(Process, LinksOtherThanHttpHttpsMailtoAreRefused) {
    std::vector<std::vector<std::string>> calls;
    SetLauncherForTests([&](const std::string& exe, const std::vector<std::string>& args) {
        std::vector<std::string> call{exe};
        call.insert(call.end(), args.begin(), args.end());
        calls.push_back(call);
        return true;
    });
    struct Case {
        const char* url;
        bool allowed;
    };
    // A blank, a line break, an empty host or any scheme but http, https and mailto is refused;
    // the scheme's case does not matter, and query text such as ";rm" passes as it is.
    const Case cases[] = {
        {"http://example.org/a b", false},
        {"https://example.org/?q=1;rm", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"mailto:info@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"ftp://x", false},
        {"", false},
        {"http://", false},
        {"https://x\n--y", false},
    };
    for (const Case& c : cases) {
        calls.clear();
        std::vector<OpenOutcome::Kind> told;
        OpenUrl(c.url, [&](const OpenOutcome& o) { told.push_back(o.kind); });
        // Each URL gets exactly one outcome, and only an accepted one reaches the launcher, as a
        // single argument after xdg-open.
        const OpenOutcome::Kind want = c.allowed ? OpenOutcome::Kind::Opened : OpenOutcome::Kind::Refused;
        EXPECT_EQ(told, std::vector<OpenOutcome::Kind>{want}) << c.url;
        if (c.allowed)
            EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}})) << c.url;
        else
            EXPECT_TRUE(calls.empty()) << c.url;
    }
    SetLauncherForTests({});
}

TEST(Process, DocumentsAndProgramsGetOneArgumentEach) {
    testing_support::TempDir dir;
    dir.Write("Hilfe/Anleitung mit Leerzeichen.pdf", "%PDF");
    std::vector<std::vector<std::string>> calls;
    SetLauncherForTests([&](const std::string& exe, const std::vector<std::string>& args) {
        std::vector<std::string> call{exe};
        call.insert(call.end(), args.begin(), args.end());
        calls.push_back(call);
        return exe != "fails";
    });
    std::vector<OpenOutcome::Kind> told;
    auto note = [&](const OpenOutcome& o) { told.push_back(o.kind); };
    // Written with backslashes and other case, the name is matched to the file on disk, and the
    // opener gets its real path under the temporary folder.
    OpenDocument("HILFE\\anleitung mit leerzeichen.PDF", note);
    // A missing document is answered Missing without calling the launcher.
    OpenDocument("Hilfe\\none.pdf", note);
    EXPECT_EQ(told, (std::vector<OpenOutcome::Kind>{OpenOutcome::Kind::Opened, OpenOutcome::Kind::Missing}));
    // Each argument reaches the launcher whole: blanks, backslashes and semicolons included.
    EXPECT_TRUE(StartProgram("toq", {"Heli\\a b.mod", "; rm -rf ~"}));
    std::string error;
    // The launcher answers false for this name, and StartProgram reports it with a message.
    EXPECT_FALSE(StartProgram("fails", {}, &error));
    EXPECT_FALSE(error.empty());
    SetLauncherForTests({});
    const std::vector<std::vector<std::string>> want = {
        {"xdg-open", (dir.Path() / "Hilfe" / "Anleitung mit Leerzeichen.pdf").string()},
        {"toq", "Heli\\a b.mod", "; rm -rf ~"},
        {"fails"},
    };
    EXPECT_EQ(calls, want);
}

TEST(Process, RealSpawnReportsAMissingProgram) {
    std::string error;
    EXPECT_FALSE(StartProgram("/nonexistent/talver-no-such-program", {}, &error));
    EXPECT_FALSE(error.empty());
    // A real program that runs is started; its argument is passed and left unused.
    EXPECT_TRUE(StartProgram("true", {"ignored"}, &error)) << error;
}

// The desktop's opener as the machine has it: a stand-in first in PATH that ends only when the test lets
// it, and then not before a while longer than an opener was once given to answer (3 s): its end is told
// whenever it comes, with the exit status or the signal, and nothing waits for it. The three run side by
// side, so the test waits that while once.
TEST(Process, TheOpenersEndIsToldWhenItComesHoweverLate) {
    testing_support::TempDir dir;
    const std::filesystem::path go = dir.Path() / "go";
    const char* oldPath = std::getenv("PATH");
    // Without PATH a default is used, and PathBack puts it back at the end, also when an assertion
    // returns early.
    const std::string saved = oldPath ? oldPath : "/usr/bin:/bin";
    struct PathBack {
        std::string path;
        ~PathBack() { ::setenv("PATH", path.c_str(), 1); }
    } back{saved};
    struct Case {
        const char* what;
        const char* end; // the stand-in's last line
        OpenOutcome::Kind kind;
        int code;
    };
    const Case cases[] = {
        {"it opened", "exit 0", OpenOutcome::Kind::Opened, 0},
        {"no program for it", "exit 3", OpenOutcome::Kind::Failed, 3},
        {"ended by a signal", "kill -TERM $$", OpenOutcome::Kind::Killed, 15},
    };
    constexpr std::size_t kCases = std::size(cases);
    std::mutex m;
    std::condition_variable told;
    std::vector<std::vector<OpenOutcome>> outcomes(kCases);
    for (std::size_t i = 0; i < kCases; ++i) {
        const std::filesystem::path bin = dir.Path() / ("bin" + std::to_string(i));
        // Each script waits for the file go, sleeps 5 s and then ends as its case says; each sits
        // in its own folder, put first in PATH just before its OpenUrl.
        dir.Write(bin / "xdg-open", "#!/bin/sh\nwhile [ ! -e '" + go.string() +
                                        "' ]; do sleep 0.05; done\nsleep 5\n" + cases[i].end + "\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
        // The outcome arrives later, off this thread, so it is recorded under the mutex and the
        // waiter is woken.
        OpenUrl("https://example.org/", [&, i](const OpenOutcome& o) {
            std::lock_guard<std::mutex> lock(m);
            outcomes[i].push_back(o);
            told.notify_all();
        });
        // Back at once: the opener still waits for the test.
        std::lock_guard<std::mutex> lock(m);
        EXPECT_TRUE(outcomes[i].empty()) << cases[i].what;
    }
    // Creating go releases all three scripts at once.
    dir.Write("go", "");
    {
        std::unique_lock<std::mutex> lock(m);
        // 60 s leaves room for the 5 s sleep on a slow machine; a timeout fails the test instead
        // of hanging it.
        ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return !o.empty(); });
        }));
    }
    for (std::size_t i = 0; i < kCases; ++i) {
        std::lock_guard<std::mutex> lock(m);
        // Exactly one outcome each; an end by SIGTERM gives its signal number, 15, as the code.
        ASSERT_EQ(1u, outcomes[i].size()) << cases[i].what;
        EXPECT_EQ(cases[i].kind, outcomes[i][0].kind) << cases[i].what;
        EXPECT_EQ(cases[i].code, outcomes[i][0].code) << cases[i].what;
    }
    // No opener at all: told at once, with the system's reason.
    ::setenv("PATH", (dir.Path() / "empty").string().c_str(), 1);
    std::vector<OpenOutcome> none;
    OpenDocument(dir.Path().string(), [&](const OpenOutcome& o) { none.push_back(o); });
    ASSERT_EQ(1u, none.size());
    EXPECT_EQ(OpenOutcome::Kind::NotStarted, none[0].kind);
    // The reason alone: the program's own words, in its language, say what could not be started.
    EXPECT_EQ(ENOENT, none[0].code);
    EXPECT_EQ(std::strerror(ENOENT), none[0].detail);
}

// The opener lives on as the browser, long after the program's files, sockets and sound device were
// opened: it gets none of them, only the standard streams.
TEST(Process, TheOpenerGetsOnlyTheStandardStreams) {
    testing_support::TempDir dir;
    dir.Write("held", "");
    const std::string held = (dir.Path() / "held").string();
    // Opened without close-on-exec, so only the way the opener is started can keep it from being
    // inherited.
    const int fd = ::open(held.c_str(), O_RDONLY); // as a library opens one: inherited unless closed
    ASSERT_GE(fd, 0);
    int pipeFds[2];
    ASSERT_EQ(0, ::pipe(pipeFds));
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "/usr/bin:/bin";
    struct Back {
        std::string path;
        int fds[3];
        // Restores PATH and closes the three descriptors, also when an assertion returns early.
        ~Back() {
            ::setenv("PATH", path.c_str(), 1);
            for (int f : fds)
                ::close(f);
        }
    } back{saved, {fd, pipeFds[0], pipeFds[1]}};
    // Each descriptor it holds: its number and what it leads to.
    const std::string list = (dir.Path() / "list").string();
    // The script lists each entry of its own /proc/PID/fd with the target it links to; if it
    // cannot enter that folder it exits 9.
    dir.Write("bin/xdg-open", "#!/bin/sh\ncd /proc/$$/fd || exit 9\nfor f in *; do echo \"$f $(readlink $f)\"; "
                              "done > '" + list + "'\n");
    std::filesystem::permissions(dir.Path() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    ::setenv("PATH", ((dir.Path() / "bin").string() + ":" + saved).c_str(), 1);
    std::mutex m;
    std::condition_variable told;
    std::vector<OpenOutcome> outcomes;
    OpenDocument(held, [&](const OpenOutcome& o) {
        std::lock_guard<std::mutex> lock(m);
        outcomes.push_back(o);
        told.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(60), [&] { return !outcomes.empty(); }));
        // On failure the code is printed, so an exit 9 from the script shows.
        ASSERT_EQ(OpenOutcome::Kind::Opened, outcomes[0].kind) << outcomes[0].code;
    }
    // What our three lead to ("pipe:[inode]" for the pipe's ends).
    std::set<std::string> ours;
    // Link targets of the test's three descriptors; both ends of the pipe read as pipe:[inode], so
    // an inherited end of that pipe is caught either way.
    for (int f : back.fds)
        ours.insert(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(f)).string());
    std::set<int> numbers;
    std::istringstream lines(dir.Read("list"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        ASSERT_NE(std::string::npos, blank) << line;
        // Numbers are kept to check below that 0, 1 and 2 are still open in the opener.
        numbers.insert(std::stoi(line.substr(0, blank)));
        EXPECT_EQ(0u, ours.count(line.substr(blank + 1))) << "inherited: " << line;
    }
    for (int standard : {0, 1, 2})
        EXPECT_EQ(1u, numbers.count(standard)) << "standard stream " << standard << " closed";
}

// The mapping that holds `address` in /proc/self/smaps asks for huge pages ("hg" among its flags).
static bool AsksForHugePages(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        // A mapping's header starts with "from-to" and has a blank before any colon; a field line
        // such as "VmFlags:" has its colon first, so it is not taken for a range.
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' '))
            inside = from <= at && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return (" " + line + " ").find(" hg ") != std::string::npos;
    }
    // The address lies in no mapping, or its block has no VmFlags line.
    return false;
}

TEST(Memory, ALargeBlockAsksForHugePagesThroughoutAndKeepsItsContents) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "this system has no huge pages to ask for";
    // 5 MB, and 64 MB plus an odd amount, so the block's end falls off a 2 MB boundary.
    for (const std::size_t bytes : {std::size_t(5) << 20, (std::size_t(64) << 20) + 12345}) {
        std::vector<std::uint8_t> block;
        platform::ResizeLarge(block, bytes);
        ASSERT_EQ(block.size(), bytes);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; }));
        // The first and the last whole 2 MB stretch within the block.
        const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
        // first rounds the start up to a 2 MB boundary, and last is the last boundary with a whole
        // 2 MB before the end: with begin 0x100000 and 5 MB, first is 0x200000 and last is
        // 0x400000.
        const std::uintptr_t huge = 2u << 20, first = (begin + huge - 1) & ~(huge - 1),
                             last = ((begin + bytes) & ~(huge - 1)) - huge;
        ASSERT_LE(first, last) << bytes;
        EXPECT_TRUE(AsksForHugePages(reinterpret_cast<const void*>(first))) << bytes;
        // last + huge - 1 is the final byte of the last stretch.
        EXPECT_TRUE(AsksForHugePages(reinterpret_cast<const void*>(last + huge - 1))) << bytes;
    }
    // A text read whole is reserved, not filled; a block too small for a huge page is made all the same.
    std::string text;
    platform::ReserveLarge(text, 8u << 20);
    EXPECT_GE(text.capacity(), 8u << 20);
    EXPECT_TRUE(text.empty());
    std::vector<std::uint8_t> small;
    // 1000 bytes is far below one huge page, yet the block still gets its full size.
    platform::ResizeLarge(small, 1000);
    EXPECT_EQ(small.size(), 1000u);
}
