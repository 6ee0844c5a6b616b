#include "platform/hid/Hid.h"

#include <gtest/gtest.h>

// Headless machines have no such device; the search must simply come back empty.
TEST(SystemHid, SearchForAnAbsentDeviceFindsNothing) {
    platform::HidBackend& hid = platform::SystemHidBackend();
    EXPECT_TRUE(hid.Enumerate(0xFFFE, 0xFFFE).empty());
    EXPECT_EQ(hid.Open("/nonexistent/hidraw99"), nullptr);
}
