/*
 * Finds a transmitter interface and turns its raw readings into calibrated channel values. The
 * interface is a USB HID box read by a background thread, or a parallel-port box or ISA card
 * polled through port I/O. FindInterface picks one: the TALVER_ADR override, then USB, then the
 * port addresses. It records the choice in the shared atomics InterfaceType, InterfacePort and
 * InterfaceError, which the reader thread also writes when the box is lost. Port interfaces are
 * read synchronously inside GetChannelValue, and each byte read is folded into PortChecksum, which
 * is compared with the device's own checksum about every hundred bytes. Every port helper reads
 * InterfacePort, so it must be set before any Open or Read call.
 */
#include "transmitter/Transmitter.h"

#include "platform/base/Clock.h"
#include "platform/hid/Hid.h"
#include "platform/ports/PortIO.h"
#include "transmitter/Funktion.h"
#include "transmitter/Kalibrierung.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

// Atomic because the USB reader thread may write all three when it loses the box, while the main
// thread reads and writes them.
std::atomic<int> InterfaceType{0};
std::atomic<int> InterfacePort{0};
std::atomic<int> InterfaceError{0};
int InterfaceVariant = 0;
int ChannelCount = 0;
UsbChannelBlock UsbChannels;

void InterfaceWait(float s) {
    platform::Clock& clock = platform::CurrentClock();
    // Remaining time is measured from this start, so an overslept wait ends the loop. For s = 0.6
    // the first sleep is 0.599 s, then 0.1 ms naps follow until more than 0.6 s have passed.
    const double start = clock.Seconds();
    // The bulk in one sleep, the last millisecond in short naps instead of a pure spin: the precision
    // stays well under a millisecond without ten thousand wake-ups a second, and a fake clock
    // advances with them.
    for (double left = s; left >= 0; left = s - (clock.Seconds() - start))
        clock.Sleep(left > 0.002 ? left - 0.001 : 0.0001);
}
ChannelMonitorOverride ChannelMonitor;
PortChecksumState PortChecksum;

namespace {

// Null while port I/O is not permitted: In then reads 0xFF (all bits set) and Out does nothing.
platform::PortIO* portIO = nullptr;
platform::HidBackend* hidBackend = nullptr;
// True after a search that enumerated a matching box but could not open any of them.
bool usbWithoutAccess = false;

// Registers of the parallel port before it was taken over.
std::uint8_t savedStatus = 0, savedControl = 0, savedEcr = 0;

// Calibrated values of the six port channels and the clock time they were read. The -1e9 start
// time makes the first GetChannelValue read at once.
float portCache[6] = {};
double portReadTime = -1.0e9;

// Fixed answers of the parallel-port box's probe commands and the card's identification byte.
struct Probe {
    int command;
    int answer;
    // Whether OpenParallelInterface folds this answer into PortChecksum while probing.
    bool checksummed;
};
// All six answers must match, in order, for OpenParallelInterface to accept the box. The first
// command is also the one read 101 times after acceptance.
constexpr Probe ParallelProbes[6] = {{20, 0x5, true}, {21, 0xA, true},  {22, 0x3, true},
                                     {23, 0xC, true}, {24, 0x6, false}, {25, 0x9, false}};
constexpr int CARD_ID = 0xA5;

// The row is chosen by InterfaceVariant (0 picks the first row), the column by channel; the factor
// scales the assembled 16-bit reading.
constexpr float ParallelFactors[2][6] = {{0.998f, 0.97f, 0.943f, 0.93f, 0.924f, 0.917f},
                                         {1.02f, 1.02f, 1.02f, 1.02f, 1.02f, 1.02f}};
// Applied only when InterfaceVariant is 0; with variant 1 the card's reading is returned unscaled.
constexpr float CardFactors[6] = {0.979f, 0.955f, 0.942f, 0.924f, 0.918f, 0.911f};

// The text may come from a language pack, so it is never used as a printf format: only its
// first %X (or %x, %d) takes the port, "%%" is a percent sign, and any other '%' stays as written.
std::string WithPort(int id, int port) {
    const std::string text = FlightString(id);
    std::string out;
    bool placed = false;
    // Example: "Port %X, 100%%" with port 0x378 becomes "Port 378, 100%", and a later "%X" would
    // be copied as written.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // At the last character next is '\0', so a trailing '%' is copied unchanged.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '%' && next == '%') {
            out += '%';
            ++i;
        } else if (text[i] == '%' && !placed && (next == 'X' || next == 'x' || next == 'd')) {
            char buf[16];
            std::snprintf(buf, sizeof buf, next == 'X' ? "%X" : next == 'x' ? "%x" : "%d", port);
            out += buf;
            placed = true;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::uint8_t In(int port) {
    return portIO ? portIO->In(static_cast<std::uint16_t>(port)) : 0xFF;
}
void Out(int port, int value) {
    if (portIO) portIO->Out(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value));
}

// A port above 1 separates a real base address from 1 (the USB box) and 0 (none).
bool IsPortInterface() {
    const int t = InterfaceType.load();
    return (t == INTERFACE_ISA || t == INTERFACE_PARALLEL) && InterfacePort.load() > 1;
}

// ---- USB box ----

class UsbReader {
  public:
    // Joins the thread, so the function-local reader stops its thread at program exit.
    ~UsbReader() { Stop(); }

    bool Start(std::unique_ptr<platform::HidDevice> device) {
        // Only one reader thread exists at a time. The flags are reset before the thread starts so
        // that Running is true as soon as it exists.
        Stop();
        device_ = std::move(device);
        stop_ = false;
        finished_ = false;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // thread_ stays unjoinable here; the device is dropped and the caller undoes the
            // interface state.
            device_.reset();
            return false;
        }
        return true;
    }

    void Stop() {
        // The thread checks stop_ after each Read, whose timeout argument is 100, so the join
        // waits for at most one such read.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        device_.reset();
    }

    // finished_ starts true, so a reader that never started is not running; a thread that ended on
    // its own is still joinable but counts as stopped.
    bool Running() const { return thread_.joinable() && !finished_; }

  private:
    // Marks the box lost with the same values CheckInterfaceSilence uses.
    void Fail() {
        InterfaceError = 1;
        InterfacePort = 0;
        InterfaceType = 0;
        device_.reset();
    }

    void Run() {
        std::uint8_t buf[64];
        // Also ends when anyone else sets InterfaceError, for example the silence watch.
        while (!stop_ && InterfaceError.load() == 0) {
            const int n = device_->Read(buf, sizeof buf, 100);
            if (n == 0) continue; // timeout: look at the stop flag again
            // Laid out report id first, as DecodeUsbReport expects; with an 8-byte read the id
            // slot stays 0.
            std::uint8_t report[9] = {};
            if (n == 8) {
                // No numbered reports: hidapi leaves out the report id 0.
                std::copy(buf, buf + 8, report + 1);
            } else if (n >= 9) {
                // Longer reads use only their first 9 bytes; a negative result or 1..7 bytes fails
                // the box.
                std::copy(buf, buf + 9, report);
            } else {
                Fail();
                break;
            }
            // Stamped for every report, including ones whose check does not match, because
            // DecodeUsbReport's result is not acted on.
            UsbChannels.lastReportMs = platform::TimeGetTime();
            DecodeUsbReport(report, UsbChannels);
        }
        finished_ = true;
    }

    std::unique_ptr<platform::HidDevice> device_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{true};
};

UsbReader& Reader() {
    static UsbReader reader;
    return reader;
}

// 1 when v has an odd number of set bits: 0x0B has three, giving 1.
int Parity(unsigned v) {
    int p = 0;
    for (; v; v >>= 1)
        p ^= static_cast<int>(v & 1u);
    return p;
}

} // namespace

// Each atomic is loaded separately into a plain int.
InterfaceSnapshot CaptureInterfaceState() {
    InterfaceSnapshot s;
    s.type = InterfaceType;
    s.port = InterfacePort;
    s.error = InterfaceError;
    s.variant = InterfaceVariant;
    s.channelCount = ChannelCount;
    for (int i = 0; i < 8; ++i)
        s.raw[i] = UsbChannels.raw[i];
    s.lastReportMs = UsbChannels.lastReportMs;
    s.transmitterOn = UsbChannels.transmitterOn;
    return s;
}

void RestoreInterfaceState(const InterfaceSnapshot& s) {
    InterfaceType = s.type;
    InterfacePort = s.port;
    InterfaceError = s.error;
    InterfaceVariant = s.variant;
    ChannelCount = s.channelCount;
    for (int i = 0; i < 8; ++i)
        UsbChannels.raw[i] = s.raw[i];
    UsbChannels.lastReportMs = s.lastReportMs;
    UsbChannels.transmitterOn = s.transmitterOn;
}

void SetPortInterfaceAccess(platform::PortIO* io) {
    portIO = io;
    // Cleared so values read through a previous PortIO are not returned.
    ResetPortChannelCache();
}

bool PortInterfacesAvailable() {
    return portIO != nullptr;
}

void SetHidBackend(platform::HidBackend* backend) {
    hidBackend = backend;
}

bool DecodeUsbReport(const std::uint8_t b[9], UsbChannelBlock& block) {
    // Each channel is 10 bits: a data byte plus two bits of b[4] (b[8] for the last pair), offset
    // by 988, so 988..2011. Example: b[3] = 0x2C with b[4] & 3 = 1 gives 988 + 256 + 44 = 1288.
    const int ch0 = 988 + ((b[4] & 0x03) << 8) + b[3];
    const int ch1 = 988 + (((b[4] >> 2) & 0x03) << 8) + b[2];
    const int ch2 = 988 + (((b[4] >> 4) & 0x03) << 8) + b[5];
    const int ch3 = 988 + (((b[4] >> 6) & 0x03) << 8) + b[1];
    const int hiA = 988 + (((b[8] >> 2) & 0x03) << 8) + b[7];
    const int hiB = 988 + ((b[8] & 0x03) << 8) + b[6];
    block.raw[0] = ch0;
    block.raw[1] = ch1;
    block.raw[2] = ch2;
    block.raw[3] = ch3;
    // Bit 6 of b[8] selects whether the last pair fills channels 6–7 or 4–5. Only the 4–5 form
    // carries transmitterOn, in bit 7.
    if (b[8] & 0x40) {
        block.raw[6] = hiA;
        block.raw[7] = hiB;
    } else {
        block.raw[4] = hiA;
        block.raw[5] = hiB;
        block.transmitterOn = (b[8] & 0x80) ? 1 : 0;
    }
    ++block.reports;
    // The box's own check formula is not known here; a guess is only counted, never acted on.
    const int check = (b[8] >> 4) & 0x03;
    // Bit 0 is the parity of b[3], bit 1 the parity of b[8]'s low nibble; they are compared with
    // bits 4–5 of b[8].
    const int guess = Parity(b[3]) | (Parity(b[8] & 0x0F) << 1);
    if (check != guess) {
        ++block.checkMismatches;
        return false;
    }
    return true;
}

void StopUsbReader() {
    Reader().Stop();
}

bool UsbReaderRunning() {
    return Reader().Running();
}

bool UsbBoxWithoutAccess() {
    return usbWithoutAccess;
}

bool FindUsbInterface(bool startReader) {
    StopUsbReader();
    usbWithoutAccess = false;
    platform::HidBackend& backend = hidBackend ? *hidBackend : platform::SystemHidBackend();
    if (!backend.Available()) return false;
    if (startReader) ShowFlightStatus(FlightString(FlightStringId::SearchingUsb));
    for (const platform::HidDeviceInfo& info : backend.Enumerate(USB_VENDOR_ID, USB_PRODUCT_ID)) {
        // Re-checked in case the backend lists other devices as well.
        if (info.vendorId != USB_VENDOR_ID || info.productId != USB_PRODUCT_ID) continue;
        std::unique_ptr<platform::HidDevice> dev = backend.Open(info.path);
        if (!dev) {
            // Stays true only if no later matching device opens.
            usbWithoutAccess = true;
            continue;
        }
        usbWithoutAccess = false;
        InterfaceError = 0;
        UsbChannels.lastReportMs = platform::TimeGetTime();
        // Set before the reader runs: a reader that loses the box at once must find it set, or
        // its "lost" would be overwritten here.
        InterfaceType = INTERFACE_USB;
        InterfacePort = 1;
        ChannelCount = 8;
        if (startReader) {
            ShowFlightStatus(FlightString(FlightStringId::FoundUsb));
            // When the thread cannot start, the state is undone and no further device is tried.
            if (!Reader().Start(std::move(dev))) {
                InterfaceType = 0;
                InterfacePort = 0;
                return false;
            }
        }
        return true;
    }
    return false;
}

bool CheckInterfaceSilence() {
    if (InterfaceType.load() != INTERFACE_USB || InterfacePort.load() == 0) return false;
    // The report's time first: the reader may stamp a report after the clock was read, and an
    // unsigned difference would then take that fresh report for 49 days of silence.
    const std::uint32_t last = UsbChannels.lastReportMs.load();
    // The signed difference also survives the 32-bit millisecond wrap: last 0xFFFFFF00 and now
    // 0x00000100 give 512 ms.
    const auto silent = static_cast<std::int32_t>(platform::TimeGetTime() - last);
    if (silent <= 5000) return false;
    InterfacePort = 0;
    InterfaceType = 0;
    InterfaceError = 1;
    return true;
}

int FindInterface() {
    // Kept before the search overwrites them, so a port interface found earlier is tried first.
    const int knownPort = InterfacePort;
    const int knownType = InterfaceType;

    if (const char* env = std::getenv("TALVER_ADR")) {
        char* end = nullptr;
        // Read as hex: "378" and "0x378" both give 0x378. Unparsable input gives port 0, which
        // matches no address and returns -1.
        const unsigned long v = std::strtoul(env, &end, 16);
        const bool parsed = end != env;
        const int port = parsed && v <= 0xFFFF ? static_cast<int>(v) : 0;
        // Card addresses run from 0x300 to 0x350 inclusive; the parallel box sits at one of three
        // fixed bases.
        const bool card = port >= 0x300 && port <= 0x350;
        const bool parallel = port == 0x378 || port == 0x278 || port == 0x3BC;
        if (!card && !parallel) {
            InterfacePort = 0;
            return -1;
        }
        // Forcing a port interface only means something where port I/O is permitted.
        if (PortInterfacesAvailable()) {
            StopUsbReader();
            InterfacePort = port;
            // The open result is not checked: the forced address is kept and InterfaceError
            // cleared either way. Without port access the code falls through to the normal search.
            if (card) {
                InterfaceType = INTERFACE_ISA;
                OpenInternalInterface();
            } else {
                InterfaceType = INTERFACE_PARALLEL;
                OpenParallelInterface();
            }
            InterfaceError = 0;
            ResetPortChannelCache();
            return port;
        }
    }

    // The USB box is preferred over any port interface.
    if (FindUsbInterface()) return InterfacePort;

    if (PortInterfacesAvailable()) {
        auto tryPort = [](int port, int type) {
            // Set first because the Open functions read InterfacePort.
            InterfacePort = port;
            InterfaceType = type;
            const bool ok = type == INTERFACE_PARALLEL ? OpenParallelInterface() : OpenInternalInterface();
            if (ok) ResetPortChannelCache();
            return ok;
        };
        if (knownPort > 1 && (knownType == INTERFACE_PARALLEL || knownType == INTERFACE_ISA) &&
            tryPort(knownPort, knownType))
            return knownPort;
        for (int port : {0x378, 0x278, 0x3BC})
            if (tryPort(port, INTERFACE_PARALLEL)) return port;
        // 0x350, 0x348, … 0x300: 11 addresses, with a 50 ms wait after each failed one.
        for (int port = 0x350; port >= 0x300; port -= 8) {
            if (tryPort(port, INTERFACE_ISA)) return port;
            InterfaceWait(0.05f);
        }
    }
    InterfacePort = 0;
    return 0;
}

// ---- port interfaces ----

void RestoreParallelPort() {
    if (!PortInterfacesAvailable() || InterfaceType != INTERFACE_PARALLEL) return;
    const int port = InterfacePort;
    if (port <= 1) return;
    Out(port + 1, savedStatus);
    Out(port + 2, savedControl);
    // 0x3BC has no ECR at base + 0x402, matching the skip in OpenParallelInterface.
    if (port != 0x3BC) Out(port + 0x402, savedEcr);
}

int ReadExternalByte(int command) {
    const int port = InterfacePort;
    // Waits up to 1100 reads for the busy bit 7 to clear, then goes on even if it never does.
    for (int i = 0; i < 1100 && (In(port + 1) & 0x80); ++i) {
    }
    // Bits 6–7 set mark the command; writing 0x80 afterwards ends the handshake whether or not the
    // box answered.
    Out(port, command | 0xC0);
    bool answered = false;
    std::int8_t status = 0;
    for (int i = 0; i < 1100; ++i) {
        status = static_cast<std::int8_t>(In(port + 1));
        if (status & 0x80) {
            answered = true;
            break;
        }
    }
    Out(port, 0x80);
    if (!answered) {
        InterfaceError = 1;
        // 0x14 lies outside 0..15, so it never equals a probe answer.
        return 0x14;
    }
    // The answer is status bits 3..6: status 0xA8 gives 5.
    return (status >> 3) & 0x0F;
}

int ReadInternalByte(int command) {
    const int port = InterfacePort;
    const double t0 = platform::CurrentClock().Seconds();
    Out(port, command);
    const std::uint8_t v = In(port);
    // Bounded as well by a read count, so a clock that stands still cannot hang the loop.
    for (int i = 0; i < 100000 && In(port) == v && platform::CurrentClock().Seconds() - t0 <= 0.001; ++i) {
    }
    In(port);
    return In(port);
}

int UpdatePortChecksum(int x) {
    std::uint8_t& c = PortChecksum.checksum;
    const std::uint8_t b = static_cast<std::uint8_t>(x & 0xFF);
    // Bytes 1..4 subtract, xor, or and mask; any other byte is added. With c = 0x10, byte 2 gives
    // 0x12, then byte 4 gives 0x12 & 4 = 0.
    switch (b) {
    case 1:
        c = static_cast<std::uint8_t>(c - b);
        break;
    case 2:
        c ^= b;
        break;
    case 3:
        c |= b;
        break;
    case 4:
        c &= b;
        break;
    default:
        c = static_cast<std::uint8_t>(c + b);
        break;
    }
    // Returns x unchanged so reads can be wrapped in this call.
    return x;
}

void CheckPortChecksum(int received, int computed) {
    PortChecksumState& s = PortChecksum;
    s.byteCounter = 0;
    s.checksum = 0;
    // A match sets the counter to 3, so a mismatch right after a good frame counts as bad. After a
    // bad frame the next three mismatches only advance the counter, and the fourth counts.
    const int f = s.frameCounter++;
    if ((received & 0xFF) == (computed & 0xFF)) {
        s.frameCounter = 3;
        ++s.goodFrames;
    } else if (f + 1 >= 4) {
        s.frameCounter = 0;
        ++s.badFrames;
        const int excess = s.badFrames - 5;
        // No good frame yet: every bad frame beyond the first five is too many.
        if (excess > 0 && (s.goodFrames == 0 || static_cast<double>(excess) / s.goodFrames > 0.002))
            InterfaceError = 2;
    }
}

bool OpenParallelInterface() {
    if (!PortInterfacesAvailable()) return false;
    const int port = InterfacePort;
    ShowFlightStatus(WithPort(FlightStringId::SearchingExternal, port));
    // Saved before the first write so RestoreParallelPort can put them back.
    savedStatus = In(port + 1);
    savedControl = In(port + 2);
    if (port != 0x3BC) {
        savedEcr = In(port + 0x402);
        Out(port + 0x402, 0);
    }
    // Three 0.6 s waits: each parallel address probed takes over 1.8 s.
    InterfaceWait(0.6f);
    Out(port, 0);
    Out(port + 2, 0);
    InterfaceWait(0.6f);
    Out(port, 0x80);
    Out(port + 2, 0x0F);
    InterfaceWait(0.6f);
    for (const Probe& p : ParallelProbes) {
        int answer = ReadExternalByte(p.command);
        if (p.checksummed) UpdatePortChecksum(answer);
        if (answer != p.answer) {
            // Set so RestoreParallelPort, which checks the type, restores this port.
            InterfaceType = INTERFACE_PARALLEL;
            RestoreParallelPort();
            InterfaceError = 0;
            return false;
        }
    }
    ShowFlightStatus(WithPort(FlightStringId::FoundExternal, port));
    InterfaceType = INTERFACE_PARALLEL;
    ChannelCount = 6;
    ReadInterfaceVariant();
    // Warm-up reads; the checksum they build is discarded on the next line.
    for (int i = 0; i < 101; ++i)
        UpdatePortChecksum(ReadExternalByte(ParallelProbes[0].command));
    PortChecksum.checksum = 0;
    // Command 31 is the one ReadExternalChannel reads as the box's checksum.
    ReadExternalByte(31);
    InterfaceError = 0;
    return true;
}

bool OpenInternalInterface() {
    if (!PortInterfacesAvailable()) return false;
    const int port = InterfacePort;
    ShowFlightStatus(WithPort(FlightStringId::SearchingInternal, port));
    // On a mismatch nothing of the interface state has been changed yet.
    if (ReadInternalByte(1) != CARD_ID) return false;
    ShowFlightStatus(WithPort(FlightStringId::FoundInternal, port));
    InterfaceType = INTERFACE_ISA;
    ChannelCount = 6;
    ReadInterfaceVariant();
    for (int i = 0; i < 101; ++i)
        UpdatePortChecksum(ReadInternalByte(1));
    PortChecksum.checksum = 0;
    // Command 14 is the one ReadInternalChannel reads as the card's checksum.
    ReadInternalByte(14);
    InterfaceError = 0;
    return true;
}

int ReadInterfaceVariant() {
    if (!PortInterfacesAvailable() || !IsPortInterface()) return 1;
    const int code = InterfaceType == INTERFACE_PARALLEL ? ReadExternalByte(0) : ReadInternalByte(15);
    // Codes 2 and 4 give variant 0; any other code, including the 0x14 timeout, gives 1.
    InterfaceVariant = (code == 2 || code == 4) ? 0 : 1;
    return InterfaceVariant;
}

int ReadExternalChannel(int i) {
    if (i < 0 || i > 5) return 0;
    const int b4 = UpdatePortChecksum(ReadExternalByte(2 * i + 40));
    const int b8 = UpdatePortChecksum(ReadExternalByte(2 * i + 9));
    const int b0 = UpdatePortChecksum(ReadExternalByte(2 * i + 8));
    const int b12 = UpdatePortChecksum(ReadExternalByte(2 * i + 41));
    // For channel 0, commands 8, 40, 9 and 41 supply bits 0–3, 4–7, 8–11 and 12–15. Nibbles 0, 5,
    // D, C in that high-to-low order make 0x05DC = 1500.
    const int reading = ((b12 & 0x0F) << 12) | ((b8 & 0x0F) << 8) | ((b4 & 0x0F) << 4) | (b0 & 0x0F);
    PortChecksum.byteCounter += 4;
    // Four bytes a read: on the 25th read the count reaches 100 and the box's checksum is
    // compared. CheckPortChecksum resets both the count and the sum.
    if (PortChecksum.byteCounter > 99)
        CheckPortChecksum(ReadExternalByte(31) & 0x0F, PortChecksum.checksum & 0x0F);
    const int variant = InterfaceVariant == 0 ? 0 : 1;
    return static_cast<int>(static_cast<float>(reading) * ParallelFactors[variant][i]);
}

int ReadInternalChannel(int i) {
    if (i < 0 || i > 5) return 0;
    const int hi = UpdatePortChecksum(ReadInternalByte(2 * i + 3));
    const int lo = UpdatePortChecksum(ReadInternalByte(2 * i + 2));
    const int reading = ((hi & 0xFF) << 8) | (lo & 0xFF);
    PortChecksum.byteCounter += 2;
    // Two bytes a read, so the check runs every 50th read, comparing whole bytes.
    if (PortChecksum.byteCounter > 99) CheckPortChecksum(ReadInternalByte(14), PortChecksum.checksum);
    if (InterfaceVariant == 0) return static_cast<int>(static_cast<float>(reading) * CardFactors[i]);
    return reading;
}

void ResetPortChannelCache() {
    for (float& v : portCache)
        v = 0.0f;
    portReadTime = -1.0e9;
}

float GetChannelValue(int channel) {
    if (channel < 0 || channel > 7) return 0.0f;
    // Slider -110..110 becomes -1.1..1.1, ahead of any interface.
    if (ChannelMonitor.open && ChannelMonitor.grabbed[channel])
        return static_cast<float>(ChannelMonitor.slider[channel]) * 0.01f;

    const KalibData& k = KanalKalibrierung;
    const int type = InterfaceType;
    if (type == INTERFACE_USB) {
        // Uncalibrated, switched-off or unusable channels read 0.
        if (!(k.flags[channel] & KAL_CALIBRATED) || !UsbChannels.transmitterOn.load() ||
            !ChannelCalibrationUsable(k.centre[channel], k.range[channel]))
            return 0.0f;
        // Clamped as the port interfaces' values are: a stick never reads beyond 1.8 deflections.
        return std::clamp((static_cast<float>(UsbChannels.raw[channel].load()) - k.centre[channel]) / k.range[channel],
                          -1.8f, 1.8f);
    }
    if (!IsPortInterface()) return 0.0f;

    const double now = platform::CurrentClock().Seconds();
    // All six port channels are read together, at most once per 56 ms; calls in between return the
    // cached values.
    if (now - portReadTime > 0.056) {
        for (int c = 0; c < 6; ++c) {
            if (!PortInterfacesAvailable() || InterfacePort <= 1 || !(k.flags[c] & KAL_CALIBRATED) ||
                !ChannelCalibrationUsable(k.centre[c], k.range[c])) {
                portCache[c] = 0.0f;
                continue;
            }
            const int raw = type == INTERFACE_PARALLEL ? ReadExternalChannel(c) : ReadInternalChannel(c);
            portCache[c] = std::clamp((static_cast<float>(raw) - k.centre[c]) / k.range[c], -1.8f, 1.8f);
        }
        portReadTime = now;
    }
    // Channels 6 and 7 always read 0 on a port interface.
    return channel < 6 ? portCache[channel] : 0.0f;
}
