#include "simulator/DemoFlights.h"
#include "simulator/DemoSpeed.h"

#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DemoSpeed, SliderPositions) {
    struct Case {
        int position, snapped, speed;
        DemoButton pressed;
    };
    const Case cases[] = {
        {0, 0, 0, DemoButton::Pause},
        {22, 23, 23, DemoButton::Play},
        {24, 23, 23, DemoButton::Play},
        {21, 21, 21, DemoButton::None},
        {30, 30, 38, DemoButton::None},
        {35, 35, 64, DemoButton::FastForward},
        {45, 45, 145, DemoButton::FastForward},
        {50, 50, 197, DemoButton::FastForward},
        {-23, -23, -23, DemoButton::ReversePlay},
        {-22, -23, -23, DemoButton::ReversePlay},
        {-45, -45, -145, DemoButton::FastRewind},
        {-30, -30, -38, DemoButton::None},
    };
    for (const Case& c : cases) {
        DemoSlider s;
        s.Reset(1);
        s.Move(c.position);
        EXPECT_EQ(s.Speed(), c.speed) << c.position;
        EXPECT_EQ(s.Position(), c.snapped) << c.position;
        EXPECT_EQ(s.Pressed(), c.pressed) << c.position;
    }
}

TEST(DemoSpeed, Buttons) {
    DemoSlider s;
    s.Reset(40);
    s.Speed();
    s.Move(23); // dragged back to normal: PLAY pressed, FF released
    EXPECT_EQ(s.Speed(), 23);
    EXPECT_EQ(s.Pressed(), DemoButton::Play);
    s.Click(DemoButton::Pause);
    EXPECT_EQ(s.Speed(), 0);
    s.Click(DemoButton::Pause); // second click keeps the pause
    EXPECT_EQ(s.Speed(), 0);
    EXPECT_EQ(s.Pressed(), DemoButton::Pause);
    s.Click(DemoButton::FastForward);
    EXPECT_EQ(s.Speed(), 145);
    s.Click(DemoButton::FastRewind);
    EXPECT_EQ(s.Position(), -45);
    s.Speed();
    s.Click(DemoButton::FastRewind); // already below -34: stays
    EXPECT_EQ(s.Position(), -45);
    s.Click(DemoButton::ReversePlay);
    EXPECT_EQ(s.Speed(), -23);
}

// A version 5000/5006 header with the given fields and `records` bytes after it.
std::string NewHeader(int version, int kind, const char* desc, const char* model, const char* scenery,
                      std::string records = std::string(2 * 132, '\0')) {
    DemoHeaderFields h;
    h.headerSize = 2048;
    h.version = version;
    h.description = desc;
    h.pilot = "Pilot";
    h.recordSize = 132;
    h.modelKind = kind;
    h.model = model;
    h.scenery = scenery;
    h.sound = "zweitakt";
    h.planeValues[2] = 77;
    return DemoHeaderBytes(h) + records;
}

std::string OldHeader(int version, int kind, const char* model) {
    std::string b(2048, '\0');
    auto put32 = [&](std::size_t at, int v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(0, 2048);
    put32(4, version);
    std::memcpy(&b[28], "Altflug", 7);
    put32(88, 132);
    put32(92, kind);
    std::memcpy(&b[version == 4030 ? 116 : 108], model, std::strlen(model));
    return b + std::string(2 * 132, '\0');
}

class Flights : public ::testing::Test {
  protected:
    FlightListServices Services() {
        FlightListServices s;
        s.titleOf = [](const std::string& t) {
            return t == "rundflug" ? std::string("Rundflug am Abend") : t;
        };
        s.modelFound = [](const std::string& m) { return m.find("Missing") == std::string::npos; };
        s.fileExists = [](const std::string& p) { return p.find("gone") == std::string::npos; };
        s.text = [](int id) { return "#" + std::to_string(id); };
        return s;
    }
    testing_support::TempDir dir;
};

TEST_F(Flights, ListsFromHeaders) {
    dir.Write("DEMO/rundflug.DMO", NewHeader(5006, 0, "Rundflug", "HELI\\Trainer.MOD", ""));
    dir.Write("DEMO/Kunst.dmo",
              NewHeader(5006, 1, "Kunst", "FLUGZEUG\\Marke\\Acro.mod", "Umwelt\\Wlp\\Wiese.wlp"));
    dir.Write("DEMO/Alt.DMO", OldHeader(4018, 0, "HELI\\Old.MOD"));
    dir.Write("DEMO/Neu.4030.DMO", OldHeader(4030, 1, "FLUGZEUG\\Missing.MOD"));
    dir.Write("DEMO/gone.DMO", NewHeader(5000, 0, "gone", "HELI\\T.MOD", "Umwelt\\Wlp\\gone.wlp"));
    // Hostile: a header size beyond the file, an unknown version, a file too short for its layout.
    std::string big = NewHeader(5000, 0, "x", "HELI\\T.MOD", "");
    big[1] = 0x7F;
    dir.Write("DEMO/big.DMO", big);
    dir.Write("DEMO/v7.DMO", NewHeader(7000, 0, "x", "m", ""));
    dir.Write("DEMO/short.DMO", NewHeader(5000, 0, "x", "m", "").substr(0, 600));
    // What the player refuses is not offered either: no records to play, a model outside the folder.
    dir.Write("DEMO/empty.DMO", NewHeader(5006, 0, "leer", "HELI\\Trainer.MOD", "", ""));
    dir.Write("DEMO/away.DMO", NewHeader(5006, 0, "weg", "..\\..\\HELI\\Trainer.MOD", ""));
    const auto items = ReadDemoHeaders(Services());
    ASSERT_EQ(items.size(), 5u);
    // The search's order: case-insensitive by name.
    EXPECT_EQ(items[0].fileTitle, "Alt");
    EXPECT_EQ(items[0].scenery, "#61332");
    EXPECT_EQ(items[0].flags, 3);
    EXPECT_EQ(items[0].model, "Old");
    EXPECT_EQ(items[1].fileTitle, "gone");
    EXPECT_EQ(items[1].flags, 1); // scenery missing
    EXPECT_EQ(items[2].model, "Marke\\Acro");
    EXPECT_EQ(items[2].scenery, "Wiese");
    EXPECT_TRUE(items[2].aeroplane);
    EXPECT_EQ(items[3].fileTitle, "Neu");
    EXPECT_EQ(items[3].flags, 2); // model missing
    EXPECT_EQ(items[4].title, "Rundflug am Abend");
    EXPECT_EQ(items[4].pilot, "Pilot");
}

TEST_F(Flights, PlayListAsksForMissingParts) {
    FlightListItem a{"A", "a", "", "", "", 3, false}, b{"B", "b", "", "", "", 2, false},
        c{"C", "c", "", "", "", 3, true};
    const std::vector<const FlightListItem*> sel{&a, &b, &c};
    platform::ScriptedMessageService m;
    m.QueueAnswer(platform::IDOK);
    auto text = [](int id) { return std::string(id == 61355 ? "model '%s'" : "scenery '%s'"); };
    auto list = BuildDemoPlaylist(sel, m, text);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "DEMO\\a.DMO");
    EXPECT_EQ(list[1], "DEMO\\c.DMO");
    ASSERT_EQ(m.Calls().size(), 1u);
    EXPECT_EQ(m.Calls()[0].text, "model 'B'");
    m.QueueAnswer(platform::IDCANCEL);
    EXPECT_TRUE(BuildDemoPlaylist(sel, m, text).empty());
}

TEST_F(Flights, DescriptionsThatCanNameAFile) {
    for (const char* ok : {"Rundflug", "Abend flug 2", "Über dem Platz", "a.b"})
        EXPECT_TRUE(ValidFlightDescription(ok)) << ok;
    for (const char* bad : {"", "..", "a..b", "..\\x", "a/b", "a\\b", "C:x", "tab\there", "a*", "\x7f",
                            "1234567890123456789012345678901234567890"})
        EXPECT_FALSE(ValidFlightDescription(bad)) << bad;
}

TEST_F(Flights, HeaderEditByFileTitleKeepsRecords) {
    dir.Write("DEMO/rundflug.DMO", NewHeader(5006, 1, "Rundflug", "FLUGZEUG\\T.MOD", "", "R1R2R3"));
    DemoHeaderFields h;
    // Opened by its file title, whatever its display title.
    ASSERT_EQ(ReadFlightForEdit("rundflug", h), HeaderEditResult::Ok);
    EXPECT_EQ(h.description, "Rundflug");
    h.description = "Abendflug";
    h.pilot = "Eva";
    ASSERT_EQ(RewriteFlightHeader("rundflug", h), HeaderEditResult::Ok);
    const std::string b = dir.Read("DEMO/Abendflug.DMO");
    ASSERT_EQ(b.size(), 2048u + 6u);
    EXPECT_EQ(b.substr(2048), "R1R2R3");
    DemoHeaderFields back;
    ASSERT_TRUE(ParseDemoHeader(b, back));
    EXPECT_EQ(back.pilot, "Eva");
    EXPECT_EQ(back.planeValues[2], 77);
    EXPECT_FALSE(dir.Read("DEMO/rundflug.DMO").empty()); // the old file stays

    h.description = "..\\..\\evil";
    EXPECT_EQ(RewriteFlightHeader("rundflug", h), HeaderEditResult::InvalidName);
    dir.Write("DEMO/Alt.DMO", OldHeader(4009, 0, "HELI\\x.MOD"));
    EXPECT_EQ(ReadFlightForEdit("Alt", h), HeaderEditResult::NotEditable);
    EXPECT_EQ(ReadFlightForEdit("Nichtda", h), HeaderEditResult::CannotRead);
}

} // namespace
