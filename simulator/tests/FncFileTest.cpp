/*
 * Tests the channel-assignment file. WriteFncFile writes twelve 4-byte records, one per function:
 * byte 2 holds the channel (0xFF when unassigned) and byte 3 the reverse flag. Beside it goes a
 * calibration file whose name ends in "kal". ReadFncFile accepts 48 bytes or more and loads that
 * calibration when it exists. It refuses short files or an out-of-range channel without changing
 * the table. SaveChannelAssignmentAs reports a failed write once through a message service.
 */
#include "simulator/FncFile.h"

#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "simulator/ShellActions.h"
#include "simulator/SimStrings.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

class Fnc : public ::testing::Test {
  protected:
    // Resets the shared globals before each test; eight channels make channel 8 the first refused
    // value.
    void SetUp() override {
        InitFunktionTable();
        ChannelCount = 8;
        InterfaceType = INTERFACE_USB;
        KanalKalibrierung = {};
        SetDefaultCalibration();
        // Cleared so a test can see that reading a calibration file sets it to 1.
        KalibriertFlag = 0;
    }
    // Zeroes the interface and channel count so no later test inherits them.
    void TearDown() override {
        InterfaceType = 0;
        ChannelCount = 0;
    }
    testing_support::TempDir dir;
};

TEST_F(Fnc, WritesTwelveRecordsInFunctionOrder) {
    // Functions 0 to 5 get channels 5 down to 0, so record 0 holds 5 and record 5 holds 0;
    // functions 6 to 11 stay unassigned and write 0xFF.
    for (int f = 0; f < 6; ++f)
        FunktionTable[f].channel = static_cast<std::uint8_t>(5 - f);
    FunktionTable[1].reverse = 1;
    // The reverse byte is written even for an unassigned function, so record 9 ends in 0x01.
    FunktionTable[9].reverse = 1; // unassigned but reversed
    ASSERT_EQ(WriteFncFile("Sender.FNC"), FncResult::Ok);
    const std::string b = dir.Read("Sender.FNC");
    // Twelve records of four bytes each give 48.
    ASSERT_EQ(b.size(), 48u);
    const std::string expected("\0\0\x05\0"
                               "\0\0\x04\x01"
                               "\0\0\x03\0"
                               "\0\0\x02\0"
                               "\0\0\x01\0"
                               "\0\0\0\0"
                               "\0\0\xFF\0"
                               "\0\0\xFF\0"
                               "\0\0\xFF\0"
                               "\0\0\xFF\x01"
                               "\0\0\xFF\0"
                               "\0\0\xFF\0",
                               48);
    EXPECT_EQ(b, expected);
    // The calibration beside it: the last three characters become "kal".
    EXPECT_FALSE(dir.Read("Sender.kal").empty());
}

TEST_F(Fnc, ReadsRecordsAndTheCalibrationBesideIt) {
    KanalKalibrierung.centre[2] = 1600.0f;
    ASSERT_TRUE(WriteKalFile("x.kal"));
    // The default is restored so the 1600 centre can only come back from x.kal.
    SetDefaultCalibration();
    std::string b(48, '\0');
    for (int f = 0; f < 12; ++f)
        b[4 * f + 2] = static_cast<char>(f < 8 ? f : 255);
    b[4 * 3 + 3] = 1;
    b[0] = 'Z'; // bytes 0 and 1 are not looked at
    dir.Write("x.fnc", b);
    ASSERT_EQ(ReadFncFile("x.fnc"), FncResult::Ok);
    EXPECT_EQ(FunktionTable[7].channel, 7);
    EXPECT_EQ(FunktionTable[8].channel, NO_CHANNEL);
    EXPECT_EQ(FunktionTable[3].reverse, 1);
    EXPECT_FLOAT_EQ(KanalKalibrierung.centre[2], 1600.0f);
    EXPECT_EQ(KalibriertFlag, 1);
}

TEST_F(Fnc, MissingKalKeepsTheCalibration) {
    dir.Write("y.FNC", std::string(48, '\0'));
    ASSERT_EQ(ReadFncFile("y.FNC"), FncResult::Ok);
    // An all-zero file assigns channel 0 to every function.
    EXPECT_EQ(FunktionTable[11].channel, 0);
    EXPECT_FLOAT_EQ(KanalKalibrierung.centre[0], USB_DEFAULT_CENTRE);
    EXPECT_EQ(KalibriertFlag, 0);
}

TEST_F(Fnc, HostileFilesAreRefusedAndChangeNothing) {
    std::string good(48, '\0');
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string channel8 = good, reverse2 = good;
    // Offset 4*11+2 = 46 is the channel byte of the last record.
    channel8[4 * 11 + 2] = 8;
    reverse2[4 * 5 + 3] = 2;
    const Case cases[] = {
        {"empty", ""},
        {"short by one byte", good.substr(0, 47)},
        {"channel 8 in the last record", channel8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Function 0 is set to 4 and function 11 left unassigned, so if they are unchanged
        // afterwards the refused file applied no record at all.
        InitFunktionTable();
        FunktionTable[0].channel = 4;
        dir.Write("bad.FNC", c.bytes);
        EXPECT_EQ(ReadFncFile("bad.FNC"), FncResult::Invalid);
        EXPECT_EQ(FunktionTable[0].channel, 4);
        EXPECT_EQ(FunktionTable[11].channel, NO_CHANNEL);
    }
    EXPECT_EQ(ReadFncFile("missing.FNC"), FncResult::CannotOpen);
    // Any non-zero reverse byte reverses; it is kept as the 1 the settings file takes back.
    dir.Write("rev.FNC", reverse2);
    EXPECT_EQ(ReadFncFile("rev.FNC"), FncResult::Ok);
    EXPECT_EQ(FunktionTable[5].reverse, 1);
    // A longer file: the twelve records count, the rest is not looked at.
    dir.Write("long.FNC", good + "trailing");
    EXPECT_EQ(ReadFncFile("long.FNC"), FncResult::Ok);
}

// A pair that cannot be written whole is told once, with the file that failed and why: a write-protected
// .FNC (nothing is written), and a write-protected .kal beside a .FNC that was written.
TEST_F(Fnc, AFileThatCannotBeWrittenIsToldWithItsNameAndReason) {
    RegisterSimulatorResources(platform::AppResources());
    platform::ScriptedMessageService messages;
    for (const char* name : {"Alt.FNC", "Neu.kal"}) {
        dir.Write(name, "old");
        // With only read permission, opening for writing fails with the EACCES text the message
        // expects.
        std::filesystem::permissions(dir.Path() / name, std::filesystem::perms::owner_read);
    }
    const struct {
        const char* fnc;
        const char* failed;
    } cases[] = {{"Alt.FNC", "Alt.FNC"}, {"Neu.FNC", "Neu.kal"}};
    for (const auto& c : cases) {
        messages.Clear();
        EXPECT_FALSE(SaveChannelAssignmentAs(c.fnc, messages)) << c.fnc;
        ASSERT_EQ(1u, messages.Calls().size()) << c.fnc;
        EXPECT_EQ("Fehler beim Öffnen der Datei !\r\nDie Datei " + (dir.Path() / c.failed).string() +
                      " konnte nicht geschrieben werden (" + std::strerror(EACCES) + ").",
                  messages.Calls()[0].text);
        EXPECT_EQ(platform::MessageIcon::Stop, messages.Calls()[0].icon);
    }
    EXPECT_EQ("old", dir.Read("Alt.FNC"));
    // No Alt.kal means the calibration is written only after the assignment succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Alt.kal")) << "a calibration without its assignment";
    EXPECT_EQ(kFncFileSize, dir.Read("Neu.FNC").size());
    EXPECT_EQ("old", dir.Read("Neu.kal"));
    messages.Clear();
    EXPECT_TRUE(SaveChannelAssignmentAs("Gut.FNC", messages));
    EXPECT_TRUE(messages.Calls().empty());
}

TEST(FncPath, KalCompanion) {
    EXPECT_EQ(KalPathFor("x.FNC"), "x.kal");
    // Only the last three characters are replaced; the folder and the stem keep their case.
    EXPECT_EQ(KalPathFor("C:\\Sender\\mx.fnc"), "C:\\Sender\\mx.kal");
}

} // namespace
