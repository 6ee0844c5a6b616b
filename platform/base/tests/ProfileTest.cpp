#include "platform/base/Profile.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;
using testing_support::TempDir;

namespace {
const char* kIni = "; comment\r\n"
                   "Orphan=before any section\r\n"
                   "[Sim]\r\n"
                   "Name =  Trainer \r\n"
                   "Quoted=\"  spaced  \"\r\n"
                   "Single='x'\r\n"
                   "Half=\"open\r\n"
                   "Neg=-1\r\n"
                   "Trail=12abc\r\n"
                   "Alpha=abc\r\n"
                   "Blank=\t  12\r\n"
                   "Plus=+7\r\n"
                   "Empty=\r\n"
                   "name=second\r\n"
                   "Umlaut=Gr\xF6\xDF"
                   "e\r\n"
                   "\r\n"
                   "[Other]\r\n"
                   "Name=other\r\n"
                   "[sim]\r\n"
                   "Late=ignored\r\n";
} // namespace

TEST(Profile, ReadSemantics) {
    TempDir dir;
    dir.Write("Talver.ini", kIni);
    const Profile p("TALVER.INI");
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    const Case strings[] = {
        {"SIM", "name", "Trainer"},      // case-insensitive, trimmed, first duplicate wins
        {"sim", "Quoted", "  spaced  "}, // one pair of quotes stripped, inside kept
        {"Sim", "Single", "x"},          {"Sim", "Half", "\"open"},  {"Sim", "Empty", ""},
        {"Sim", "Umlaut", "Größe"},                              // 1252 on disk, UTF-8 here
        {"Sim", "Missing", "def"},       {"Sim", "Late", "def"}, // a second [sim] section is not looked at
        {"Nope", "Name", "def"},         {"Other", "NAME", "other"},
        {"", "Orphan", "def"},
    };
    for (const Case& c : strings)
        EXPECT_EQ(p.GetString(c.section, c.key, "def"), c.want) << c.key;

    struct IntCase {
        const char* key;
        int want;
    };
    const IntCase ints[] = {{"Neg", -1}, {"Trail", 12}, {"Alpha", 0},   {"Blank", 12},
                            {"Plus", 7}, {"Empty", 99}, {"Missing", 99}};
    for (const IntCase& c : ints)
        EXPECT_EQ(p.GetInt("Sim", c.key, 99), c.want) << c.key;

    EXPECT_EQ(p.Keys("SIM"), (std::vector<std::string>{"Name", "Quoted", "Single", "Half", "Neg", "Trail",
                                                       "Alpha", "Blank", "Plus", "Empty", "Umlaut"}));
    EXPECT_EQ(Profile("none.ini").GetString("a", "b", "d  "), "d");
    EXPECT_EQ(Profile("none.ini").GetInt("a", "b", 5), 5);
}

TEST(Profile, WritesKeepEverythingElseByteForByte) {
    TempDir dir;
    dir.Write("Talver.ini", kIni);
    Profile p("talver.ini");
    ASSERT_TRUE(p.WriteString("sim", "NAME", "Neu"));  // rewritten in place
    ASSERT_TRUE(p.WriteString("Other", "Added", "1")); // appended to its section
    ASSERT_TRUE(p.WriteInt("Fresh", "Count", -5));     // new section at the end
    ASSERT_TRUE(p.WriteString("Sim", "Text", "Maß"));
    std::string want = kIni;
    want.replace(want.find("Name =  Trainer "), 16, "NAME=Neu");
    want.replace(want.find("\r\n\r\n[Other]") + 2, 0, "Text=Ma\xDF\r\n");
    want.replace(want.find("Name=other\r\n") + 12, 0, "Added=1\r\n");
    want += "[Fresh]\r\nCount=-5\r\n";
    EXPECT_EQ(dir.Read("Talver.ini"), want);
    EXPECT_EQ(p.GetInt("FRESH", "count", 0), -5);
    EXPECT_EQ(p.GetString("Sim", "Name", ""), "Neu");

    ASSERT_TRUE(p.DeleteKey("SIM", "text"));
    ASSERT_TRUE(p.DeleteKey("Sim", "NotThere"));
    want.erase(want.find("Text=Ma\xDF\r\n"), 10);
    EXPECT_EQ(dir.Read("Talver.ini"), want);
}

TEST(Profile, NewFileAndFilesWithoutFinalLineEnd) {
    TempDir dir;
    Profile p("new.ini");
    ASSERT_TRUE(p.WriteString("A", "k", "v"));
    EXPECT_EQ(dir.Read("new.ini"), "[A]\r\nk=v\r\n");

    dir.Write("unix.ini", "[A]\nx=1");
    Profile u("unix.ini");
    ASSERT_TRUE(u.WriteString("a", "y", "2"));
    ASSERT_TRUE(u.WriteString("B", "z", "3"));
    EXPECT_EQ(dir.Read("unix.ini"), "[A]\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
}

TEST(Profile, EveryLineEndSeparatesLines) {
    TempDir dir;
    for (const char* eol : {"\r", "\n", "\r\n"}) {
        const std::string e = eol;
        const std::string text = "[A]" + e + "x=1" + e + "y=two" + e + "[B]" + e + "z=3" + e;
        dir.Write("t.ini", text);
        Profile p("t.ini");
        EXPECT_EQ(p.GetInt("A", "x", 0), 1) << e.size();
        EXPECT_EQ(p.GetString("A", "y", ""), "two") << e.size();
        EXPECT_EQ(p.GetInt("B", "z", 0), 3) << e.size();
        EXPECT_EQ(p.Keys("A").size(), 2u) << e.size();
        // A write replaces the key in place and adds no second section.
        ASSERT_TRUE(p.WriteInt("A", "x", 5));
        ASSERT_TRUE(p.WriteInt("A", "n", 6));
        EXPECT_EQ(dir.Read("t.ini"), "[A]" + e + "x=5" + e + "y=two" + e + "n=6" + e + "[B]" + e + "z=3" + e);
    }
}

TEST(Profile, RefusedWritesChangeNothing) {
    TempDir dir;
    dir.Write("ro.ini", "[A]\r\nk=v\r\n");
    ::chmod("ro.ini", 0444);
    Profile ro("ro.ini");
    EXPECT_FALSE(ro.WriteString("A", "k", "new"));
    EXPECT_FALSE(ro.DeleteKey("A", "k"));
    EXPECT_EQ(dir.Read("ro.ini"), "[A]\r\nk=v\r\n");

    dir.Write("rw.ini", "[A]\r\nk=v\r\n");
    Profile rw("rw.ini");
    // Line breaks or a '=' in a key would make the file say something else when read back.
    EXPECT_FALSE(rw.WriteString("A", "k", "line\r\n[Evil]"));
    EXPECT_FALSE(rw.WriteString("A", "a=b", "x"));
    EXPECT_FALSE(rw.WriteString("A]", "k", "x"));
    EXPECT_FALSE(rw.WriteString("A", "", "x"));
    EXPECT_FALSE(rw.WriteString("A", "k", "Heli\\\u65E5\u672C.mod")); // would be stored as "??"
    EXPECT_FALSE(rw.WriteString("A", "k", "bad\xC3"));                // malformed UTF-8
    EXPECT_EQ(dir.Read("rw.ini"), "[A]\r\nk=v\r\n");
    EXPECT_FALSE(Profile("missing\\x.ini").WriteString("A", "k", "v"));
    EXPECT_FALSE(Profile().WriteString("A", "k", "v"));
}

// The settings' ceiling holds for the writer as for the reader: no write makes a file that the next
// reading would refuse. A folder or a pipe in the file's place is refused, not read as an empty file.
TEST(Profile, NoWriteTakesAFilePastTheCeilingAndAFolderOrPipeIsNoFile) {
    TempDir dir;
    // 20 bytes short of the ceiling.
    std::string full = "[A]\r\nk=v\r\n";
    while (full.size() + 64 + 20 < kMaxSettingsFileBytes)
        full += "; " + std::string(60, 'x') + "\r\n";
    full += "; " + std::string(kMaxSettingsFileBytes - 20 - full.size() - 4, 'x') + "\r\n";
    ASSERT_EQ(full.size(), kMaxSettingsFileBytes - 20);
    dir.Write("full.ini", full);
    Profile p("full.ini");
    EXPECT_EQ(ReadStatus::Ok, p.Status());
    EXPECT_TRUE(p.WriteString("A", "k", "w")) << "a write that keeps the file within the ceiling";
    EXPECT_FALSE(p.WriteString("A", "long", std::string(40, 'y')));
    EXPECT_EQ(p.GetString("A", "long", "none"), "none");
    full.replace(full.find("k=v"), 3, "k=w");
    EXPECT_EQ(dir.Read("full.ini"), full);
    EXPECT_EQ(ReadStatus::Ok, Profile("full.ini").Status());

    full += std::string(30, ';') + "\r\n"; // grown past it by another program
    dir.Write("full.ini", full);
    EXPECT_EQ(ReadStatus::TooLarge, p.Status());
    EXPECT_EQ(p.GetString("A", "k", "none"), "none");

    // Nor is a folder or a pipe in the file's place: refused unopened, and left in place.
    ASSERT_EQ(0, ::mkdir("folder.ini", 0755));
    ASSERT_EQ(0, ::mkfifo("pipe.ini", 0644));
    for (const char* name : {"folder.ini", "pipe.ini"}) {
        Profile other(name);
        EXPECT_EQ(ReadStatus::CannotRead, other.Status()) << name;
        EXPECT_FALSE(other.WriteString("A", "k", "v")) << name;
    }
    struct stat st {};
    EXPECT_TRUE(::stat("folder.ini", &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_TRUE(::stat("pipe.ini", &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadStatus::Ok, Profile("none.ini").Status()) << "a missing file is an empty one";
}

// A settings file whose writer names its keys is read only when a save can write every one of them at its
// longest within the ceiling: what is read can always be written back, and what is written is read again.
// The room is what the keys may still take, so a file of the same size reads or not by what it holds.
TEST(Profile, AFileIsReadOnlyWhenASaveCanWriteItBack) {
    const ProfileKeys keys{{"A", "k", 10}, {"B", "long", 100}};
    // Every key at its longest, each in its own new section, as a save into an empty file writes them.
    const std::string longest =
        "[A]\r\nk=" + std::string(10, 'v') + "\r\n[B]\r\nlong=" + std::string(100, 'w') + "\r\n";
    auto padded = [](std::string text, std::uint64_t size) {
        // Comment lines of another program up to `size` bytes.
        while (text.size() + 128 < size)
            text += "; " + std::string(60, 'x') + "\r\n";
        text += "; " + std::string(size - text.size() - 4, 'x') + "\r\n";
        return text;
    };
    struct Case {
        const char* what;
        std::string head; // the keys as the file holds them, before the comments
        std::uint64_t room;
    };
    const Case cases[] = {
        {"no key yet", "", longest.size()},
        {"both keys short", "[A]\r\nk=1\r\n[B]\r\nlong=2\r\n", (2 + 10 - 3) + (5 + 100 - 6)},
        {"both keys at their longest", longest, 0},
        {"a key longer than its longest",
         "[A]\r\nk=" + std::string(50, 'v') + "\r\n[B]\r\nlong=" + std::string(100, 'w') + "\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::uint64_t over : {0u, 1u}) {
            TempDir dir;
            const std::uint64_t size = kMaxSettingsFileBytes - c.room + over;
            const std::string text = padded(c.head, size);
            ASSERT_EQ(text.size(), size);
            dir.Write("s.ini", text);
            Profile p("s.ini", &keys);
            EXPECT_EQ(p.SizeLimit(), kMaxSettingsFileBytes - c.room);
            if (over) {
                EXPECT_EQ(ReadStatus::TooLarge, p.Status()) << "read, but a save could not write it back";
                EXPECT_FALSE(p.WriteString("A", "k", "1"));
                EXPECT_EQ(dir.Read("s.ini"), text) << "a refused file is left as it is";
                if (c.room > 0) {
                    EXPECT_EQ(ReadStatus::Ok, Profile("s.ini").Status()) << "a file without a writer's keys";
                }
                continue;
            }
            ASSERT_EQ(ReadStatus::Ok, p.Status());
            {
                Profile::Batch save(p);
                EXPECT_TRUE(p.WriteString("A", "k", std::string(10, 'V')));
                EXPECT_TRUE(p.WriteString("B", "long", std::string(100, 'W')));
                EXPECT_TRUE(save.Commit()) << "what was read is written back";
            }
            EXPECT_LE(dir.Read("s.ini").size(), kMaxSettingsFileBytes);
            const Profile again("s.ini", &keys);
            EXPECT_EQ(ReadStatus::Ok, again.Status()) << "what was written is read again";
            EXPECT_EQ(again.GetString("B", "long", ""), std::string(100, 'W'));
        }
    }
    // A last line without its line end gets one from a save: two bytes of room.
    TempDir dir;
    dir.Write("s.ini", longest + "; end");
    EXPECT_EQ(Profile("s.ini", &keys).SizeLimit(), kMaxSettingsFileBytes - 2);
}
