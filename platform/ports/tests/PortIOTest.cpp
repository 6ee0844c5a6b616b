/*
 * Checks that the fake reads 0 from an unwritten port, reads back a logged write, and lets a
 * handler answer while still counting every In call.
 */
#include "platform/ports/PortIO.h"

#include <gtest/gtest.h>

TEST(FakePortIO, ReadsBackWritesUnlessAHandlerAnswers) {
    platform::FakePortIO io;
    EXPECT_EQ(io.In(0x379), 0);
    io.Out(0x378, 0x80);
    EXPECT_EQ(io.In(0x378), 0x80);
    ASSERT_EQ(io.writes.size(), 1u);
    EXPECT_EQ(io.writes[0].port, 0x378);

    io.SetInHandler([](std::uint16_t port) { return static_cast<std::uint8_t>(port & 0xFF); });
    EXPECT_EQ(io.In(0x379), 0x79);
    EXPECT_EQ(io.reads, 3u);
}
