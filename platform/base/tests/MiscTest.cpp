#include "platform/base/Clock.h"
#include "platform/base/Process.h"
#include "platform/base/Rand.h"
#include "platform/base/TextFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextFile, FgetsReturnsLongLinesInPieces) {
    LineReader r("abcdefg\r\nhi\r\n\r\nlast", LineReader::Mode::Text);
    std::vector<std::string> pieces;
    std::string piece;
    while (r.Fgets(piece, 4))
        pieces.push_back(piece);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "def", "g\n", "hi\n", "\n", "las", "t"}));
    EXPECT_FALSE(r.Fgets(piece, 4));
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
    EXPECT_EQ(got, (std::vector<std::string>{"a\r\n", "b\rc\n",
                                             "\x1A"
                                             "after"}));

    LineReader raw("head\n\x01\x02\x03", LineReader::Mode::Binary);
    ASSERT_TRUE(raw.Fgets(piece, 100));
    std::string bytes;
    EXPECT_FALSE(raw.ReadBytes(bytes, 4));
    EXPECT_TRUE(raw.ReadBytes(bytes, 3));
    EXPECT_EQ(bytes, "\x01\x02\x03");
    EXPECT_TRUE(raw.AtEnd());
    EXPECT_FALSE(LineReader("x", LineReader::Mode::Text).Fgets(piece, 1)); // no room: no endless empty reads
}

TEST(TextFile, CrLfHelpers) {
    EXPECT_EQ(ToCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(ToCrLf("\n"), "\r\n");
    EXPECT_EQ(ChompLine("x\r\n"), "x");
    EXPECT_EQ(ChompLine("x\n"), "x");
    EXPECT_EQ(ChompLine("x\r"), "x\r");
    EXPECT_EQ(ChompLine(""), "");
}

TEST(Rand, MatchesTheCRuntimeSequence) {
    Srand(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    Srand(12345);
    int maxSeen = 0;
    for (int i = 0; i < 10000; ++i)
        maxSeen = std::max(maxSeen, Rand());
    EXPECT_LE(maxSeen, RAND_MAX_15);
    EXPECT_GT(maxSeen, 32000);
}

TEST(Clock, StopwatchRunsOnTheInjectedClock) {
    FakeClock fake;
    SetCurrentClock(&fake);
    CStopwatch watch;
    fake.Advance(1.25);
    EXPECT_DOUBLE_EQ(watch.Elapsed(), 1.25);
    fake.Sleep(0.75);
    EXPECT_DOUBLE_EQ(watch.Restart(), 2.0);
    EXPECT_DOUBLE_EQ(watch.Elapsed(), 0.0);
    fake.Set(4294967.295 + 0.002); // timeGetTime wraps at 2^32 ms
    EXPECT_EQ(TimeGetTime(), 1u);
    SetCurrentClock(nullptr);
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
        std::string error;
        EXPECT_EQ(OpenUrl(c.url, &error), c.allowed) << c.url;
        if (c.allowed) {
            EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}})) << c.url;
        } else {
            EXPECT_TRUE(calls.empty()) << c.url;
            EXPECT_FALSE(error.empty()) << c.url;
        }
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
    EXPECT_TRUE(OpenDocument("HILFE\\anleitung mit leerzeichen.PDF"));
    EXPECT_FALSE(OpenDocument("Hilfe\\none.pdf"));
    EXPECT_TRUE(StartProgram("toq", {"Heli\\a b.mod", "; rm -rf ~"}));
    std::string error;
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
    EXPECT_TRUE(StartProgram("true", {"ignored"}, &error)) << error;
}
