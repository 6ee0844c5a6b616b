/*
 * Tests the transmitter's input layer: decoding of the USB box's HID reports, the search for the
 * box and the life of its reader thread, the gating of channel values, and the two port interfaces
 * with their checksum bookkeeping. The USB tests use FakeHidBackend and FakeHidDevice, which share
 * one mutex-guarded queue, so reports pushed on the test thread are read on the reader thread. The
 * port tests drive FakePortIO handlers, either through FakeParallelBox's nibble protocol or
 * through inline handlers for the ISA card. Both fixtures install a fake clock and HID backend in
 * SetUp and reset the global interface state in TearDown, so each test starts with no interface
 * found.
 */
#include "transmitter/Transmitter.h"
#include "platform/base/Clock.h"
#include "platform/base/tests/ScopedGlobal.h"
#include "platform/hid/Hid.h"
#include "platform/ports/PortIO.h"
#include "transmitter/Funktion.h"
#include "transmitter/Kalibrierung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// ---- USB box ----

struct Report {
    // Wraps the 9-byte report in a struct so that each test case can brace-initialise it as one
    // member.
    std::uint8_t b[9];
};

TEST(UsbReport, DecodesChannelsAndTheTransmitterFlag) {
    struct Case {
        Report r;
        int raw[8];
        int on;
    };
    // Channels 4 to 7 start at 1111 so that a report leaving them alone shows.
    const Case cases[] = {
        // All readings 0, transmitter on.
        {{{0, 0, 0, 0, 0, 0, 0, 0, 0x80}}, {988, 988, 988, 988, 988, 988, 1111, 1111}, 1},
        // All 10-bit readings at their maximum, transmitter off.
        {{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
         {2011, 2011, 2011, 2011, 2011, 2011, 1111, 1111},
         0},
        // Mixed high bits: ch0 low 0x34 + 0x200, ch1 0x12 + 0x100, ch2 0x56 + 0x300, ch3 0x78 + 0.
        {{{0, 0x78, 0x12, 0x34, 0x36, 0x56, 0x9A, 0xBC, 0x89}},
         {988 + 0x234, 988 + 0x112, 988 + 0x356, 988 + 0x78, 988 + 0x2BC, 988 + 0x19A, 1111, 1111},
         1},
        // Bit 6: channels 6 and 7; channels 4, 5 and the flag stay.
        {{{0, 1, 2, 3, 0, 5, 0x66, 0x77, 0x46}},
         {991, 990, 993, 989, 1111, 1111, 988 + 0x177, 988 + 0x266},
         0},
    };
    for (const Case& c : cases) {
        UsbChannelBlock block;
        for (int i = 0; i < 8; ++i)
            block.raw[i] = 1111;
        block.transmitterOn = 0;
        // The decoder gets the 9-byte layout with a leading byte, and that byte is 0 in every
        // case. In the last case, channel 0 is 991, which is 988 plus b[3]=3, and channel 3 is
        // 989, which is 988 plus b[1]=1.
        DecodeUsbReport(c.r.b, block);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(block.raw[i], c.raw[i]) << "channel " << i;
        EXPECT_EQ(block.transmitterOn, c.on);
    }
}

class FakeHidDevice : public platform::HidDevice {
  public:
    struct Queue {
        std::mutex m;
        std::deque<std::vector<std::uint8_t>> reports;
        bool fail = false;
    };
    // The queue is shared with the backend, so the test can keep pushing reports after Open has
    // handed the device to the reader thread.
    explicit FakeHidDevice(std::shared_ptr<Queue> q) : q_(std::move(q)) {}
    // Returns -1 while fail is set. Otherwise it pops one queued report and returns the number of
    // bytes copied. With nothing queued it sleeps at most 2 ms of real time, whatever the timeout,
    // and returns 0, so an empty poll stays short.
    int Read(std::uint8_t* buf, std::size_t size, int timeoutMs) override {
        {
            std::lock_guard<std::mutex> lock(q_->m);
            if (q_->fail) return -1;
            if (!q_->reports.empty()) {
                auto r = q_->reports.front();
                q_->reports.pop_front();
                // A report longer than the buffer is cut to size, and n is the report length the
                // reader sees.
                const std::size_t n = std::min(size, r.size());
                std::copy(r.begin(), r.begin() + static_cast<long>(n), buf);
                return static_cast<int>(n);
            }
        }
        // The sleep happens after the lock's scope has closed, so Push from the test thread is not
        // blocked while the reader idles.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
        return 0;
    }

  private:
    std::shared_ptr<Queue> q_;
};

// Available and Enumerate return whatever the test put in the fields. Open returns nullptr only
// for the path "locked", which stands for a box that is listed but cannot be opened. Every other
// path gets a device over the same queue.
class FakeHidBackend : public platform::HidBackend {
  public:
    bool Available() override { return available; }
    std::vector<platform::HidDeviceInfo> Enumerate(std::uint16_t, std::uint16_t) override { return devices; }
    std::unique_ptr<platform::HidDevice> Open(const std::string& path) override {
        if (path == "locked") return nullptr;
        return std::make_unique<FakeHidDevice>(queue);
    }
    void Push(std::vector<std::uint8_t> r) {
        std::lock_guard<std::mutex> lock(queue->m);
        queue->reports.push_back(std::move(r));
    }
    bool available = true;
    std::vector<platform::HidDeviceInfo> devices;
    std::shared_ptr<FakeHidDevice::Queue> queue = std::make_shared<FakeHidDevice::Queue>();
};

// Polls up to 2000 times with a 1 ms real sleep, about two seconds in all, because the reader
// thread runs on real time and not on the fake clock. One last check after the loop decides the
// result.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// SetUp turns port access off and clears TALVER_ADR, which PortTest shows can steer the search, so
// any interface these tests find is the USB box.
class UsbBox : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetCurrentClock(&clock);
        SetHidBackend(&hid);
        SetPortInterfaceAccess(nullptr);
        InterfaceType = 0;
        InterfacePort = 0;
        InterfaceError = 0;
        UsbChannels.reports = 0;
        UsbChannels.transmitterOn = 0;
        unsetenv("TALVER_ADR");
    }
    void TearDown() override {
        // The reader is stopped before the backend is removed, because the thread may still be
        // reading a device that backend opened.
        StopUsbReader();
        SetHidBackend(nullptr);
        platform::SetCurrentClock(nullptr);
        InterfaceType = 0;
        InterfacePort = 0;
        InterfaceError = 0;
        ChannelCount = 0;
        unsetenv("TALVER_ADR");
    }
    platform::FakeClock clock;
    FakeHidBackend hid;
};

TEST_F(UsbBox, SearchSkipsOtherDevicesAndUnopenableOnes) {
    // The first device fails on its vendor id and the second fails in Open. The search therefore
    // fails but still records that a matching box was seen.
    hid.devices = {{"other", 0x1234, 0x2A9D}, {"locked", USB_VENDOR_ID, USB_PRODUCT_ID}};
    EXPECT_FALSE(FindUsbInterface());
    EXPECT_EQ(InterfacePort, 0);
    EXPECT_TRUE(UsbBoxWithoutAccess()); // seen but not opened: the shell can say why
    // With the backend unavailable, even a matching device in the list is not found.
    hid.available = false;
    hid.devices = {{"box", USB_VENDOR_ID, USB_PRODUCT_ID}};
    EXPECT_FALSE(FindUsbInterface());

    hid.available = true;
    EXPECT_TRUE(FindUsbInterface(false)); // the installer's search: found, no reader
    EXPECT_FALSE(UsbBoxWithoutAccess());
    EXPECT_EQ(InterfaceType, INTERFACE_USB);
    EXPECT_FALSE(UsbReaderRunning());

    InterfaceType = 0;
    InterfacePort = 0;
    EXPECT_EQ(FindInterface(), 1);
    EXPECT_EQ(InterfaceType, INTERFACE_USB);
    EXPECT_EQ(ChannelCount, 8);
    EXPECT_TRUE(UsbReaderRunning());
}

TEST_F(UsbBox, ReaderTakesReportsWithAndWithoutReportId) {
    hid.devices = {{"box", USB_VENDOR_ID, USB_PRODUCT_ID}};
    // The 0x10 at index 0 of the 8-byte report and the 0x20 at index 1 of the 9-byte one both land
    // in raw[3]. So the reader lines the shorter form up with the report-id layout.
    ASSERT_TRUE(FindUsbInterface());
    // 8 bytes: hidapi left out report id 0.
    hid.Push({0x10, 0, 0, 0, 0, 0, 0, 0x80});
    // The reports counter is the only signal that the reader thread has stored a report, so each
    // step waits for it before checking the channels.
    ASSERT_TRUE(WaitFor([] { return UsbChannels.reports.load() == 1; }));
    EXPECT_EQ(UsbChannels.raw[3], 988 + 0x10);
    EXPECT_EQ(UsbChannels.transmitterOn, 1);
    // 9 bytes: report id first.
    hid.Push({0, 0x20, 0, 0, 0, 0, 0, 0, 0x00});
    ASSERT_TRUE(WaitFor([] { return UsbChannels.reports.load() == 2; }));
    EXPECT_EQ(UsbChannels.raw[3], 988 + 0x20);
    EXPECT_EQ(UsbChannels.transmitterOn, 0);
    EXPECT_EQ(InterfaceError, 0);

    // A short report loses the box; the thread ends by itself and a new search joins it.
    hid.Push({1, 2, 3});
    // The three-byte push is too short for either layout. It sets error 1 and clears both the port
    // and the type.
    ASSERT_TRUE(WaitFor([] { return InterfaceError.load() == 1; }));
    EXPECT_EQ(InterfacePort, 0);
    EXPECT_EQ(InterfaceType, 0);
    // Waits for the thread to end on its own before the new search, which joins it and clears
    // InterfaceError.
    ASSERT_TRUE(WaitFor([] { return !UsbReaderRunning(); }));
    EXPECT_TRUE(FindUsbInterface());
    EXPECT_EQ(InterfaceError, 0);
}

TEST_F(UsbBox, AFailedReadLosesTheBox) {
    hid.devices = {{"box", USB_VENDOR_ID, USB_PRODUCT_ID}};
    ASSERT_TRUE(FindUsbInterface());
    {
        std::lock_guard<std::mutex> lock(hid.queue->m);
        hid.queue->fail = true;
    }
    ASSERT_TRUE(WaitFor([] { return InterfaceError.load() == 1; }));
    EXPECT_EQ(InterfacePort, 0);
}

TEST_F(UsbBox, SilenceOfMoreThanFiveSecondsLosesTheBox) {
    hid.devices = {{"box", USB_VENDOR_ID, USB_PRODUCT_ID}};
    ASSERT_TRUE(FindUsbInterface());
    // At exactly 5.0 s on the fake clock the box is kept; 2 ms later it is dropped. The limit is
    // therefore strictly more than five seconds, and a drop also sets error 1.
    clock.Advance(5.0);
    EXPECT_FALSE(CheckInterfaceSilence());
    EXPECT_EQ(InterfacePort, 1);
    clock.Advance(0.002);
    EXPECT_TRUE(CheckInterfaceSilence());
    EXPECT_EQ(InterfacePort, 0);
    EXPECT_EQ(InterfaceType, 0);
    EXPECT_EQ(InterfaceError, 1);
}

// The reader thread stamps a report between the main loop's look at the clock and its look at the
// stamp: that report is news, not silence.
TEST_F(UsbBox, AReportStampedAfterTheClockWasReadIsNoSilence) {
    hid.devices = {{"box", USB_VENDOR_ID, USB_PRODUCT_ID}};
    ASSERT_TRUE(FindUsbInterface());
    // A stamp 1 ms later than the fake clock's time must read as a fresh report, not as a long
    // silence.
    UsbChannels.lastReportMs = platform::TimeGetTime() + 1;
    EXPECT_FALSE(CheckInterfaceSilence());
    EXPECT_EQ(InterfacePort, 1);
    EXPECT_EQ(InterfaceError, 0);
}

TEST_F(UsbBox, ChannelValuesNeedCalibrationAndTheTransmitter) {
    InterfaceType = INTERFACE_USB;
    InterfacePort = 1;
    ChannelCount = 8;
    // Default calibration maps raw 1940 on channel 2 to 1.0. Each later step breaks one condition
    // (transmitter off, a range that is not finite or not usable, flags 0, an index outside 0..7),
    // and each reads 0.
    SetDefaultCalibration();
    UsbChannels.raw[2] = 1940;
    UsbChannels.transmitterOn = 1;
    EXPECT_FLOAT_EQ(GetChannelValue(2), 1.0f);
    UsbChannels.transmitterOn = 0;
    EXPECT_EQ(GetChannelValue(2), 0.0f);
    UsbChannels.transmitterOn = 1;
    for (float range : {0.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        KanalKalibrierung.range[2] = range; // not calibrated: no division
        EXPECT_EQ(GetChannelValue(2), 0.0f);
    }
    KanalKalibrierung.range[2] = 440.0f;
    KanalKalibrierung.flags[2] = 0;
    EXPECT_EQ(GetChannelValue(2), 0.0f);
    EXPECT_EQ(GetChannelValue(8), 0.0f);
    EXPECT_EQ(GetChannelValue(-1), 0.0f);

    // A grabbed slider in the open channel monitor overrides the reading, with -80 giving -0.8.
    // ChannelMonitor is global, so it is reset at the end.
    ChannelMonitor.open = true;
    ChannelMonitor.grabbed[2] = 1;
    ChannelMonitor.slider[2] = -80;
    EXPECT_FLOAT_EQ(GetChannelValue(2), -0.8f);
    ChannelMonitor = {};
}

// ---- port interfaces ----

// The box's nibble protocol: a command with the two top bits set is answered on status bits 3-6
// with bit 7 set; data 0x80 ends the exchange.
class FakeParallelBox {
  public:
    // A write to the base port with both top bits set stores its low six bits as the pending
    // command; any other write clears it. Reading base+1 gives 0x80 with the answer nibble in bits
    // 3-6, so pending 20 reads 0xA8. Other ports echo their last write, and a silent box or no
    // pending command reads 0.
    explicit FakeParallelBox(int port) : port_(port) {
        io.SetInHandler([this](std::uint16_t p) -> std::uint8_t {
            if (p != port_ + 1) return io.LastWritten(p);
            if (silent || pending_ < 0) return 0x00;
            return static_cast<std::uint8_t>(0x80 | (Answer(pending_) << 3));
        });
        io.SetOutHandler([this](std::uint16_t p, std::uint8_t v) {
            if (p != port_) return;
            pending_ = (v & 0xC0) == 0xC0 ? (v & 0x3F) : -1;
        });
    }
    // Probe commands are checked before the channel range they overlap. For reading 0x1234,
    // command 8 gives 4 (bits 0-3), 9 gives 2 (bits 8-11), 40 gives 3 (bits 4-7) and 41 gives 1
    // (bits 12-15).
    int Answer(int cmd) const {
        static const std::map<int, int> probes = {{20, 0x5}, {21, 0xA}, {22, 0x3},
                                                  {23, 0xC}, {24, 0x6}, {25, 0x9}};
        if (auto it = probes.find(cmd); it != probes.end()) return wrongProbe ? 0 : it->second;
        if (cmd == 0) return variantCode;
        if (cmd == 31) return checksumAnswer;
        if (cmd >= 8 && cmd <= 51) { // channel nibbles
            const bool high = cmd >= 40;
            const int i = ((high ? cmd - 40 : cmd - 8)) / 2;
            const int odd = cmd & 1;
            const int v = reading[i];
            if (high) return odd ? (v >> 12) & 0xF : (v >> 4) & 0xF;
            return odd ? (v >> 8) & 0xF : v & 0xF;
        }
        return 0;
    }
    platform::FakePortIO io;
    int reading[6] = {};
    int variantCode = 2;
    int checksumAnswer = 0;
    bool wrongProbe = false;
    bool silent = false;

  private:
    int port_;
    int pending_ = -1;
};

// The HID backend lists no devices, so a USB fallback in the search never finds a box.
class PortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetCurrentClock(&clock);
        SetHidBackend(&hid);
        InterfaceError = 0;
        PortChecksum = {};
        unsetenv("TALVER_ADR");
    }
    void TearDown() override {
        SetPortInterfaceAccess(nullptr);
        SetHidBackend(nullptr);
        platform::SetCurrentClock(nullptr);
        InterfaceType = 0;
        InterfacePort = 0;
        InterfaceError = 0;
        ChannelCount = 0;
        unsetenv("TALVER_ADR");
    }
    platform::FakeClock clock;
    FakeHidBackend hid; // no USB box
};

TEST_F(PortTest, TalverAdrChoosesTheInterfaceOnlyWherePortsArePermitted) {
    FakeParallelBox box(0x378);
    struct Case {
        const char* value;
        bool ports;
        int result;
        int type;
        int port;
    };
    const Case cases[] = {
        {"378", true, 0x378, INTERFACE_PARALLEL, 0x378},
        {"300", true, 0x300, INTERFACE_ISA, 0x300}, // the probe's result does not matter
        {"123", true, -1, -1, 0},
        {"zz", true, -1, -1, 0},
        {"378", false, 0, -1, 0}, // no port I/O here: the search goes on to the USB box
        {"123", false, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.ports ? " ports" : " no ports"));
        setenv("TALVER_ADR", c.value, 1);
        SetPortInterfaceAccess(c.ports ? &box.io : nullptr);
        InterfaceType = 0;
        // The 0x999 start value shows that every outcome writes InterfacePort. Even without port
        // access, "123" is refused with -1, while "378" returns 0 and the search moves on.
        InterfacePort = 0x999;
        EXPECT_EQ(FindInterface(), c.result);
        EXPECT_EQ(InterfacePort, c.port);
        if (c.type >= 0) {
            EXPECT_EQ(InterfaceType, c.type);
        }
    }
}

TEST_F(PortTest, ParallelBoxProbeVariantAndRestore) {
    FakeParallelBox box(0x278);
    SetPortInterfaceAccess(&box.io);
    InterfaceType = 0;
    InterfacePort = 0;
    // Variant code 7 leads to InterfaceVariant 1 and code 4 reads back as 0. These two mappings
    // are all the test relies on.
    box.variantCode = 7;
    EXPECT_EQ(FindInterface(), 0x278); // nothing answers at 0x378; the box is at 0x278
    EXPECT_EQ(InterfaceType, INTERFACE_PARALLEL);
    EXPECT_EQ(ChannelCount, 6);
    EXPECT_EQ(InterfaceVariant, 1);
    box.variantCode = 4;
    EXPECT_EQ(ReadInterfaceVariant(), 0);

    // A wrong probe answer gives the port its registers back.
    FakeParallelBox wrong(0x378);
    wrong.wrongProbe = true;
    // Fixed values for the control register and base+0x402 let the test check that a failed open
    // writes back exactly what it read there.
    wrong.io.SetInHandler([&](std::uint16_t p) -> std::uint8_t {
        if (p == 0x379) return 0x80 | (0 << 3);
        if (p == 0x37A) return 0x0C;
        if (p == 0x378 + 0x402) return 0x35;
        return 0;
    });
    SetPortInterfaceAccess(&wrong.io);
    InterfacePort = 0x378;
    EXPECT_FALSE(OpenParallelInterface());
    EXPECT_EQ(wrong.io.LastWritten(0x37A), 0x0C);
    EXPECT_EQ(wrong.io.LastWritten(0x378 + 0x402), 0x35);
}

// Only the first %X/%x is filled with the port in hex, and %% becomes %. %s, %n and the second %X
// come out as written.
TEST_F(PortTest, SearchTextsFromALanguagePackAreNoFormats) {
    FakeParallelBox box(0x378);
    SetPortInterfaceAccess(&box.io);
    std::vector<std::string> shown;
    SetFlightStatusSink([&](const std::string& text) { shown.push_back(text); });
    // Restores the global sink even if an expectation above fails.
    ScopeExit noSink([] { SetFlightStatusSink(nullptr); });
    {
        ScopedFlightStringSource pack([](int id) -> std::string {
            if (id == FlightStringId::SearchingExternal) return "%s %n 100%% an %X, %X";
            return id == FlightStringId::FoundExternal ? "an %x gefunden" : "";
        });
        InterfacePort = 0;
        EXPECT_EQ(FindInterface(), 0x378);
    }
    auto was = [&](const char* text) { return std::find(shown.begin(), shown.end(), text) != shown.end(); };
    EXPECT_TRUE(was("%s %n 100% an 378, %X"));
    EXPECT_TRUE(was("an 378 gefunden"));
}

TEST_F(PortTest, ChannelReadingScalingCacheAndClamp) {
    FakeParallelBox box(0x378);
    SetPortInterfaceAccess(&box.io);
    InterfacePort = 0x378;
    ASSERT_TRUE(OpenParallelInterface());
    ASSERT_EQ(InterfaceVariant, 0);
    box.reading[0] = 0x1234;
    box.reading[5] = 6384;
    // Variant 0 scales channel 0 by 0.998, so 0x1234 (4660) becomes 4650. Channel 5 uses 0.917,
    // and variant 1 uses 1.02.
    EXPECT_EQ(ReadExternalChannel(0), static_cast<int>(0x1234 * 0.998f));
    EXPECT_EQ(ReadExternalChannel(5), static_cast<int>(6384 * 0.917f));
    InterfaceVariant = 1;
    EXPECT_EQ(ReadExternalChannel(0), static_cast<int>(0x1234 * 1.02f));

    // A silent box answers 0x14 and is lost.
    box.silent = true;
    EXPECT_EQ(ReadExternalByte(3), 0x14);
    EXPECT_EQ(InterfaceError, 1);
    box.silent = false;
    InterfaceError = 0;

    SetDefaultCalibration();
    KanalKalibrierung.centre[1] = 0.0f;
    KanalKalibrierung.range[1] = 100.0f;
    box.reading[1] = 5000;
    // Drops the cached readings so the next value comes from the new box reading.
    ResetPortChannelCache();
    EXPECT_FLOAT_EQ(GetChannelValue(1), 1.8f); // clamped
    box.reading[0] = 6384;
    // A centre matching the variant 1 scaling of 6384 makes a fresh read give about 0, which sets
    // it apart from the cached value.
    KanalKalibrierung.centre[0] = 6384.0f * 1.02f;
    const unsigned long reads = box.io.reads;
    clock.Advance(0.05);
    GetChannelValue(0); // within 56 ms: the cache
    EXPECT_EQ(box.io.reads, reads);
    clock.Advance(0.007);
    EXPECT_NEAR(GetChannelValue(0), 0.0f, 0.002f);
    EXPECT_GT(box.io.reads, reads);
    EXPECT_EQ(GetChannelValue(6), 0.0f); // port interfaces have six channels
}

TEST_F(PortTest, IsaCardReadsBytesAndScalesVariantZero) {
    // Each command resets the read count. Each read moves the fake clock 1 µs, and the first read
    // after a command gives 0xEE, so the driver has to read again before it takes the value.
    int value = 0;
    std::map<int, int> answers = {{1, 0xA5}, {15, 2}, {2 * 3 + 3, 0x12}, {2 * 3 + 2, 0x34}};
    platform::FakePortIO io;
    // The card's answer shows a moment after the command (each read takes a microsecond).
    int reads = 0;
    io.SetOutHandler([&](std::uint16_t, std::uint8_t cmd) {
        value = answers.count(cmd) ? answers[cmd] : 0;
        reads = 0;
    });
    io.SetInHandler([&](std::uint16_t) -> std::uint8_t {
        clock.Advance(1e-6);
        return static_cast<std::uint8_t>(reads++ == 0 ? 0xEE : value);
    });
    SetPortInterfaceAccess(&io);
    InterfacePort = 0x300;
    ASSERT_TRUE(OpenInternalInterface());
    EXPECT_EQ(InterfaceType, INTERFACE_ISA);
    EXPECT_EQ(InterfaceVariant, 0);
    // Channel 3 uses commands 2*3+3 (high byte 0x12) and 2*3+2 (low byte 0x34). Variant 0 scales
    // the 0x1234 by 0.924, and variant 1 keeps it raw.
    EXPECT_EQ(ReadInternalChannel(3), static_cast<int>(0x1234 * 0.924f));
    InterfaceVariant = 1;
    EXPECT_EQ(ReadInternalChannel(3), 0x1234);

    answers[1] = 0x11; // not the card
    EXPECT_FALSE(OpenInternalInterface());
}

// UpdatePortChecksum returns its byte unchanged. Its low byte picks the operation, so in the last
// case 250+10=260 wraps to 4.
TEST_F(PortTest, ChecksumOperatorsFollowTheByte) {
    struct Case {
        std::vector<int> bytes;
        int result;
    };
    const Case cases[] = {
        {{5, 9}, 14},           // add
        {{5, 1}, 4},            // 1 subtracts itself
        {{6, 2}, 4},            // 2 xors
        {{6, 3}, 7},            // 3 ors
        {{7, 4}, 4},            // 4 ands
        {{0x100 | 250, 10}, 4}, // the low byte counts: wraps at 256
    };
    for (const Case& c : cases) {
        PortChecksum.checksum = 0;
        for (int b : c.bytes)
            EXPECT_EQ(UpdatePortChecksum(b), b);
        EXPECT_EQ(PortChecksum.checksum, c.result);
    }
}

// A mismatch right after a good frame counts at once. Within a run only every fourth counts, and
// counting resets byteCounter without raising an interface error.
TEST_F(PortTest, ChecksumErrorsCountAfterAGoodFrameAndEveryFourthInARun) {
    CheckPortChecksum(1, 1);
    EXPECT_EQ(PortChecksum.goodFrames, 1);
    CheckPortChecksum(1, 2); // right after a good frame: counted
    EXPECT_EQ(PortChecksum.badFrames, 1);
    for (int i = 0; i < 3; ++i)
        CheckPortChecksum(1, 2);
    EXPECT_EQ(PortChecksum.badFrames, 1);
    CheckPortChecksum(1, 2); // the fourth of the run
    EXPECT_EQ(PortChecksum.badFrames, 2);
    EXPECT_EQ(PortChecksum.byteCounter, 0);
    EXPECT_EQ(InterfaceError, 0);
}

TEST_F(PortTest, TooManyBadFramesIsErrorTwoEvenWithoutAGoodOne) {
    struct Case {
        int good;
        int bad;
        int error;
    };
    // After the five forgiven frames, 6 bad against 1000 good leaves 1 (0.1 %), while 8 leaves 3
    // (0.3 %).
    const Case cases[] = {
        {0, 5, 0},    // the first five are forgiven
        {0, 6, 2},    // no good frame yet: an error, not a division by zero
        {1000, 6, 0}, // 1 of 1000 is within 0.2 %
        {1000, 8, 2}, // 3 of 1000 is not
    };
    for (const Case& c : cases) {
        PortChecksum = {};
        InterfaceError = 0;
        PortChecksum.goodFrames = c.good;
        for (int i = 0; i < c.bad; ++i) {
            PortChecksum.frameCounter = 3; // each bad frame counted
            CheckPortChecksum(1, 2);
        }
        EXPECT_EQ(PortChecksum.badFrames, c.bad);
        EXPECT_EQ(InterfaceError, c.error) << c.good << " good, " << c.bad << " bad";
    }
}

} // namespace
